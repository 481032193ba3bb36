// The shipped CAM part of version 33: PLM operations on a 2 x 2 region of plane faces
// (one cell turned) and on a region with too few surfaces, turned into surface-contour
// operations over surface-area drives by the V15 step; the host failures of the
// conversion one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "cam_records/k150.h"
#include "cam_records/k150_plm.h"
#include "drive_geometry_fixture.h"
#include "varnel/cam_records.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

const std::string kV33 = std::string(VARNEL_FIXTURES) + "/cam-v33.json";
constexpr const char* kCustomTitle = "CUSTOM RELEASE PART - CORVANTA";

// A PLM operation with its parameter set and region geometry; its old blocks on the
// operation, which holds its own records.
void plm_operation(PartBuilder& pb, const std::string& label, const std::string& name) {
  pb.entity(100, 230).as(label).name(name).entity(107, 230).as(label + "_ps");
  pb.entity(RM_TYPE_CAM_GEOMETRY, 2).as(label + "_g");
  pb.build();
  zjhost::cam::link_parameter_set(pb.tag(label), pb.tag(label + "_ps"));
  const tag_t op = pb.tag(label), g = pb.tag(label + "_g"), pset = pb.tag(label + "_ps");
  const int kind = 2;
  et0103(&op, &g, &kind);
  zjhost::cam::add_operation_header(op, 230);
  const int id[4] = {2, 0, 230, 0};
  et0701(&pset, id);
  zjhost::GlobalBlock& p = *zjhost::cam::entity_block(op, "plmp");
  const double reals[][2] = {{72, 0.01}, {80, 0.05}, {104, 0.25}, {112, 0.5}, {88, 0.5}, {96, 0.25}, {64, -1.0}};
  for (const auto& r : reals) p.set_real(static_cast<std::size_t>(r[0]), r[1]);
  const int ints[][2] = {{244, 5}, {248, 6}, {252, 7}, {256, 1}, {264, 3}, {268, 1}, {272, 1},
                         {276, 1}, {280, 1}, {284, 1}, {288, 2}, {292, 2}, {296, 2}, {300, 2}};
  for (const auto& i : ints) p.set_int(static_cast<std::size_t>(i[0]), i[1]);
  // Machining data with tool-axis type 5 and angle limits below their minimums.
  tag_t set = pset;
  int code = rtc(1272), record = 0, first = 1, reals_n = 125, first_int = 501, ints_n = 50;
  rm206(&set, &code, &record);
  std::vector<double> r(125, 0.0);
  std::vector<int> i(50, 0);
  i[526 - 501] = 5;
  rm433(&set, &code, &record, &first, &reals_n, r.data());
  rm432(&set, &code, &record, &first_int, &ints_n, i.data());
  zjhost::GlobalBlock& m = *zjhost::cam::entity_block(op, "millgp");
  m.set_int(1100, 2);
  m.set_int(1072, 1);
  m.set_int(1064, 1);
  m.set_real(192, 0.5);
}

// Plane faces of unit squares: the face of position (a, b) covers [a - 1, a] x [b - 1, b]
// in z = 0; a turned one runs its u along +y and its v along -x.
tag_t plane_face(PartBuilder& pb, const std::string& label, int a, int b, bool turned) {
  pb.entity(70, 2).as(label);
  pb.build();
  zjhost::kernel::SurfaceShape s;
  if (turned) {
    const double origin[3] = {static_cast<double>(a), b - 1.0, 0}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    std::copy(origin, origin + 3, s.origin);
    std::copy(x, x + 3, s.x);
    std::copy(y, y + 3, s.y);
  } else {
    s.origin[0] = a - 1;
    s.origin[1] = b - 1;
  }
  const double unit[4] = {0.0, 1.0, 0.0, 1.0};
  zjhost::kernel::set_kernel_tag(pb.tag(label), zjhost::kernel::add_face(0, zjhost::kernel::add_surface(s), unit));
  return pb.tag(label);
}

// Version 33: "PLM_GRID" on a 2 x 2 region whose fourth cell is turned, "PLM_SHORT"
// whose geometry holds three surfaces for its 2 x 2 grid, and the custom-release
// attribute of the customer's release.
tag_t make_v33() {
  zjhost::testing::reset();
  PartBuilder pb;
  pb.workPart().version(33).fileName("cam-v33.prt");
  pb.entity(11).as("attributes");
  plm_operation(pb, "grid", "PLM_GRID");
  plm_operation(pb, "short", "PLM_SHORT");
  std::vector<tag_t> faces;
  for (int n = 1; n <= 4; ++n)
    faces.push_back(plane_face(pb, "f" + std::to_string(n), (n - 1) % 2 + 1, (n - 1) / 2 + 1, n == 4));
  for (int n = 1; n <= 4; ++n) {
    // The first cell holds the start point, the last the end point.
    std::vector<int> ints;
    std::vector<double> reals;
    if (n == 1) ints = {0, 0, 230, 0, 1}, reals = {0.25, 0.5};
    if (n == 4) ints = {0, 0, 0, 230}, reals = {0.0, 0.0, 0.5, 0.25};
    const drive_fixture::Item item(faces[static_cast<std::size_t>(n - 1)], ints, reals);
    drive_fixture::add_item(pb.tag("grid_g"), 2, item);
    if (n < 4) drive_fixture::add_item(pb.tag("short_g"), 2, item);
  }
  TEXT_t title = TEXT_init_string(kCustomTitle);
  ES_add_attribute(pb.tag("attributes"), title, ES_ATT_STRING, "KVR 2");
  TEXT_free(title);
  return pb.part();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlmFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v33.json") << zjhost::text_form::write(make_v33());
}

TEST(PlmFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kV33);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_v33()), text);
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

// The operations of the read part by name.
tag_t operation_named(const std::string& name) {
  const int type = 100;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;)
    if (Orv::OM::UserObjectName::Get(op) == name) return op;
  return NULL_TAG;
}

int count(tag_t e, int index) {
  int code = rtc(index);
  return rm503(&e, &code, nullptr);
}
tag_t link(tag_t e, int index) {
  int code = rtc(index), one = 1;
  tag_t t = NULL_TAG;
  if (count(e, index) > 0) rm407(&e, &code, &one, &one, &t);
  return t;
}
std::vector<int> ints(tag_t e, int index, int item, int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  int code = rtc(index), one = 1;
  rm422(&e, &code, &one, &item, &n, v.data());
  return v;
}

// The face of the n-th cell (the faces were made in cell order after the operations).
tag_t face_of_item(int n) {
  const int type = 70;
  tag_t face = NULL_TAG;
  for (int k = 0; k < n; ++k) es0064(&type, &face);
  return face;
}

std::vector<double> reals(tag_t e, int index, int item, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  int code = rtc(index), one = 1;
  rm423(&e, &code, &one, &item, &n, v.data());
  return v;
}

struct Converted {
  tag_t op = NULL_TAG;
  tag_t pset = NULL_TAG;
  Orv::OM::Object* drive = nullptr;
};
Converted converted(const std::string& name) {
  Converted c;
  c.op = operation_named(name);
  const int one = 1;
  c.pset = et0136(&c.op, &one);
  const tag_t drive = link(c.pset, 1668);
  c.drive = drive != NULL_TAG ? TAG_ask_pointer_of_tag(drive) : nullptr;
  return c;
}

TEST(PlmFixture, TheV15StepTurnsPlmOperationsIntoSurfaceContours) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kV33));
  zjhost::journal().clear();
  K150_cam_convert();

  const Converted grid = converted("PLM_GRID");
  ASSERT_NE(grid.drive, nullptr);
  int header[kOperationHeaderInts] = {}, error = 0;
  const int one = 1;
  et0132(&grid.op, &one, header, &error);
  EXPECT_EQ(header[2], 211);
  EXPECT_EQ(TAG_ask_pointer_of_tag(grid.pset)->GetClassId(), Orv::SCOPRClassId);
  EXPECT_EQ(RM_ask_entity_subtype(grid.pset), 211);
  EXPECT_EQ(grid.drive->GetClassId(), Orv::DPSA_omClassId);
  EXPECT_EQ(ints(grid.pset, 774, 2, 3), (std::vector<int>{header[0], header[1], 211}));
  for (int index : {1686, 1272, 1230, 774}) EXPECT_EQ(count(grid.pset, index), 1) << index;
  EXPECT_EQ(ints(grid.pset, 1272, 526, 1)[0], 4);
  EXPECT_EQ(reals(grid.pset, 1272, 78, 2), (std::vector<double>{0.0, -1.0}));
  EXPECT_EQ(ints(grid.pset, 1686, 81, 1)[0], 30);
  EXPECT_EQ(ints(grid.pset, 1230, 144, 1)[0], 3);
  // The non-cutting moves: a new NCM entity linked from the set, the reference released.
  EXPECT_EQ(RM_ask_entity_type(link(grid.pset, 592)), 120);
  EXPECT_EQ(zjhost::cam::ncm_live(), 0);
  EXPECT_EQ(zjhost::cam::conversion_attributes(grid.op), (std::vector<int>{150, 151, 152}));
  EXPECT_EQ(zjhost::journal().count("OPER_id_set_edited_record_to_op"), 2u);
  // The surface items, one per cell in column order, oriented (row, column), in the
  // drive's matrix; the old geometry link is gone and its entity logged for deletion.
  const tag_t matrix = es_ask_entity_matrix(grid.drive->GetTag());
  const tag_t list = link(matrix, 1676);
  ASSERT_EQ(count(list, 1512), 4);
  const int orientations[4][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
  for (int n = 1; n <= 4; ++n) {
    int code = rtc(1512), single = 1, row = 0, column = 0;
    tag_t item = NULL_TAG;
    rm407(&list, &code, &n, &single, &item);
    EXPECT_EQ(RM_ask_entity_of_tag(item)->GetClassId(), Orv::CAMGM_itemClassId);
    EXPECT_EQ(RM_ask_entity_subtype(item), 9);
    EXPECT_EQ(link(item, 1674), face_of_item(n)) << n;
    EXPECT_TRUE(MGAP_read_orientation(item, &row, &column));
    EXPECT_EQ(row, orientations[n - 1][0]) << n;
    EXPECT_EQ(column, orientations[n - 1][1]) << n;
  }
  EXPECT_EQ(count(grid.op, 592), 0);
  // The stepover limits come from the cells' points; the tool side turns (the normal
  // points against the direction).
  EXPECT_EQ(OM_ask_int(grid.drive, Orv::DPSA_om::tool_positionAttId), 4);
  EXPECT_EQ(OM_ask_int(grid.drive, Orv::DPSA_om::cut_directionAttId), 1);
  double percentages[6];
  OM_ask_reals(grid.drive, Orv::DPSA_om::cut_percentagesAttId, 0, 6, percentages);
  // Start (0.25, 0.5) in the first cell and end (0.5, 0.25) in the turned last one:
  // along the rows 0.25 to 1 - 0.25, along the columns 0.5 to 0.5, over two cells each.
  const double want[6] = {0.125, 0.875, 0.125, 0.875, 0.25, 0.75};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(percentages[k], want[k], 1e-12) << k;

  const Converted short_grid = converted("PLM_SHORT");
  ASSERT_NE(short_grid.drive, nullptr);
  EXPECT_EQ(zjhost::cam::conversion_attributes(short_grid.op), (std::vector<int>{150, 151, 152, 154}));
  EXPECT_EQ(es_ask_entity_matrix(short_grid.drive->GetTag()), NULL_TAG);
  EXPECT_EQ(count(short_grid.op, 592), 1);
  EXPECT_EQ(TAG_ask_pointer_of_tag(short_grid.pset)->GetClassId(), Orv::SCOPRClassId);

  EXPECT_TRUE(zjhost::rm::attributes_of([] {
                tag_t cursor = NULL_TAG;
                return ES_cycle_entities_by_type(CONTEXT_ask_work_part(), 11, &cursor);
              }())
                  .empty());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

// Nothing of a conversion may stay behind: pools, texts, files, NCM references.
void expect_nothing_left(const std::string& context) {
  EXPECT_EQ(zjhost::cmem_live_pools(), 0) << context;
  EXPECT_EQ(zjhost::rm::live_texts(), 0) << context;
  EXPECT_EQ(zjhost::files::open_file_count(), 0) << context;
  EXPECT_EQ(zjhost::cam::ncm_live(), 0) << context;
}

bool flagged(const std::string& name) {
  const std::vector<int> attributes = zjhost::cam::conversion_attributes(operation_named(name));
  return std::find(attributes.begin(), attributes.end(), 154) != attributes.end();
}

// A failing grid link ends the side check with "Cannot build grid": the operation is
// flagged, its drive keeps the default tool side and the grid's pool is gone.
TEST(PlmFixture, AGridThatCannotBeBuiltFlagsTheOperation) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kV33));
  zjhost::faults().status("SGRID_add_item", 1, 2);
  K150_cam_convert();
  const Converted grid = converted("PLM_GRID");
  ASSERT_NE(grid.drive, nullptr);
  EXPECT_EQ(zjhost::cam::conversion_attributes(grid.op), (std::vector<int>{150, 151, 152, 154}));
  EXPECT_EQ(OM_ask_int(grid.drive, Orv::DPSA_om::tool_positionAttId), 3);
  EXPECT_NE(es_ask_entity_matrix(grid.drive->GetTag()), NULL_TAG);
  EXPECT_NE(zjhost::system_log().find("error 1460001"), std::string::npos) << zjhost::system_log();
  expect_nothing_left("SGRID_add_item");
}

// A normal along the direction keeps the tool side.
TEST(PlmFixture, ANormalAlongTheDirectionKeepsTheToolSide) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kV33));
  const double down[3] = {0.0, 0.0, -1.0};
  zjhost::cam::script_surface_normal(down);
  K150_cam_convert();
  EXPECT_EQ(OM_ask_int(converted("PLM_GRID").drive, Orv::DPSA_om::tool_positionAttId), 3);
}

// A host error at each host call in turn: it reaches the caller, or (in the region
// set-up and the side check) flags the operation, but for refused storage, which always
// reaches the caller; nothing is left behind either way.
TEST(PlmFixture, HostErrorsReachTheCallerOrFlagTheOperation) {
  struct Case {
    const char* service;
    bool raised;
  };
  const Case cases[] = {{"pe3000", true},
                        {"fm03", false},
                        {"wf101", false},
                        {"m6625", false},
                        {"gmi136", false},
                        {"et1800", true},
                        {"et1131", true},
                        {"m6692", true},
                        {"CMEM_private_create_pool", false},
                        {"CAMGEOM_read", false},
                        {"CAMGEOM_init_item_cutapp", false},
                        {"SGRID_add_item", false},
                        {"SGRID_rearrange_list", false},
                        {"CAMGEOM_eval_surface", false},
                        {"RM_change_entity_class", true},
                        {"et0162", true},
                        {"OPER_id_set_edited_record_to_op", true}};
  for (int code : {4242, SM_ERROR_NO_MEMORY}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.service << " " << code);
      zjhost::testing::reset();
      zjhost::text_form::read(slurp(kV33));
      zjhost::faults().raise(c.service, code);
      bool raised = false;
      try {
        K150_cam_convert();
      } catch (const Orv::Error::Exception& e) {
        raised = true;
        EXPECT_EQ(e.askCode(), code);
      }
      EXPECT_EQ(raised, c.raised || code == SM_ERROR_NO_MEMORY);
      if (!raised) {
        EXPECT_TRUE(flagged("PLM_GRID"));
      }
      expect_nothing_left(c.service);
    }
  }
}

// Grid counts against the surfaces of the region. Counts of 0 with no surfaces match:
// the empty item list replaces the old geometry (which holds nothing to keep), and the
// unusable grid flags the operation. A negative count names no grid even when the
// product matches: the old geometry and its link stay, so its surface is not lost.
// Faces that name the old geometry from back-pointers (with an item of it or, as a part
// saved so may hold, without one) keep none of them once a replaced geometry is deleted.
TEST(PlmFixture, GridCountsOfZeroReplaceTheGeometryAndNegativeOnesKeepIt) {
  struct Case {
    int rows, columns, surfaces, stale;  // stale: faces naming the geometry without an item
    bool replaced;
  };
  const Case cases[] = {{0, 0, 0, 2, true}, {0, 3, 0, 0, true}, {-1, -1, 1, 1, false}, {-2, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart().version(33);
    plm_operation(pb, "op", "PLM_COUNTS");
    zjhost::GlobalBlock& p = *zjhost::cam::entity_block(pb.tag("op"), "plmp");
    p.set_int(296, c.rows);
    p.set_int(300, c.columns);
    const tag_t geometry = pb.tag("op_g");
    std::vector<tag_t> faces;
    for (int n = 1; n <= c.surfaces + c.stale; ++n) {
      faces.push_back(plane_face(pb, "f" + std::to_string(n), n, 1, false));
      if (n <= c.surfaces) {
        drive_fixture::add_item(geometry, 2, drive_fixture::Item(faces.back()));
      } else {
        zjhost::rm::Record back{{zjhost::rm::Element::Tag(geometry)}};
        back.partner = rtc(1278);
        zjhost::rm::add_record(faces.back(), rtc(1279), back, false);
      }
    }
    K150_cam_convert();
    UPDATE_do_update();
    for (tag_t face : faces) EXPECT_EQ(count(face, 1279), c.replaced ? 0 : 1);

    const Converted op = converted("PLM_COUNTS");
    ASSERT_NE(op.drive, nullptr);
    EXPECT_TRUE(flagged("PLM_COUNTS"));
    EXPECT_EQ(TAG_ask_pointer_of_tag(op.pset)->GetClassId(), Orv::SCOPRClassId);
    EXPECT_EQ(count(op.op, 592), c.replaced ? 0 : 1);
    EXPECT_EQ(zjhost::rm::find_entity(geometry) == nullptr, c.replaced);
    const tag_t matrix = es_ask_entity_matrix(op.drive->GetTag());
    EXPECT_EQ(matrix != NULL_TAG, c.replaced);
    if (matrix != NULL_TAG) {
      EXPECT_EQ(count(link(matrix, 1676), 1512), 0);
    }
    expect_nothing_left("counts");
  }
}

}  // namespace
