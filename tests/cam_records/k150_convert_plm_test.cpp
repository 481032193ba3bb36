// PLM operations to surface contouring: the surface-area drive's settings from the old
// PLM blocks, the tool axis of record 1272, SCDATA and record 1230.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cam_records/k150_plm.h"
#include "varnel/cam_records.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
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

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

std::vector<double> get_reals(tag_t e, int index, int item, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  int code = rtc(index), one = 1;
  rm423(&e, &code, &one, &item, &n, v.data());
  return v;
}
std::vector<int> get_ints(tag_t e, int index, int item, int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  int code = rtc(index), one = 1;
  rm422(&e, &code, &one, &item, &n, v.data());
  return v;
}

tag_t pset() {
  PartBuilder b;
  b.workPart();
  b.entity(107, 230).as("pset");
  b.build();
  return b.tag("pset");
}

// A set with record 1272 holding the tool-axis type and the pair (reals 78, 79).
tag_t machining_set(int axis, double r78, double r79) {
  const tag_t p = pset();
  tag_t e = p;
  int code = rtc(1272), one = 1, record = 0, item = 1, n = 125, first_int = 501, ni = 50;
  rm206(&e, &code, &record);
  std::vector<double> r(125, 0.0);
  std::vector<int> i(50, 0);
  r[77] = r78;
  r[78] = r79;
  r[116] = 0.01;  // real 117, too small: becomes 6
  r[117] = 0.5;   // real 118 kept
  i[25] = axis;
  rm433(&e, &code, &one, &item, &n, r.data());
  rm432(&e, &code, &one, &first_int, &ni, i.data());
  return p;
}

TEST(PlmToSurfaceContour, StdirDirectionsAndDriveDirections) {
  PartBuilder b;
  b.workPart();
  b.build();
  const int want_pairs[8][4] = {{1, 0, 0, 1},   {0, 1, 1, 0},   {-1, 0, 0, 1},  {0, 1, -1, 0},
                                {-1, 0, 0, -1}, {0, -1, -1, 0}, {1, 0, 0, -1},  {0, -1, 1, 0}};
  const int want_dirs[8][2] = {{1, 3}, {3, 1}, {2, 3}, {3, 2}, {2, 4}, {4, 2}, {1, 4}, {4, 1}};
  for (int s = 0; s <= 9; ++s) {
    int a[2] = {9, 9}, c[2] = {9, 9};
    K150__stdir_directions(s, a, c);
    Orv::OM::Object* d = OM_create_object(Orv::DPSA_omClassId);
    RM_init_entity(d, zjhost::work_part());
    blk("plmp").set_int(276, s);
    K150__set_surface_area_drive(d);
    const int cut = OM_ask_int(d, Orv::DPSA_om::cut_directionAttId);
    const int over = OM_ask_int(d, Orv::DPSA_om::stepover_directionAttId);
    if (s >= 1 && s <= 8) {
      EXPECT_EQ(std::vector<int>({a[0], a[1], c[0], c[1]}), std::vector<int>(want_pairs[s - 1], want_pairs[s - 1] + 4));
      EXPECT_EQ(cut, want_dirs[s - 1][0]) << s;
      EXPECT_EQ(over, want_dirs[s - 1][1]) << s;
    } else {
      EXPECT_EQ(std::vector<int>({a[0], a[1], c[0], c[1]}), std::vector<int>({9, 9, 9, 9}));
      EXPECT_EQ(cut, 0);
      EXPECT_EQ(over, 0);
    }
  }
}

TEST(PlmToSurfaceContour, DriveSettingsAndCutPercentages) {
  PartBuilder b;
  b.workPart();
  b.build();
  zjhost::GlobalBlock& p = blk("plmp");
  p.set_int(240, 2);
  p.set_int(256, 1);
  p.set_int(272, 3);
  p.set_int(244, 5);
  p.set_int(248, 6);
  p.set_int(252, 7);
  p.set_int(264, 9);
  p.set_int(268, 1);
  p.set_real(72, 0.01);
  p.set_real(80, 0.002);
  const double old[6] = {5e-9, 99.999999999, 20.0, 80.0, 0.0, 100.0};
  for (std::size_t k = 0; k < 6; ++k) p.set_real(8 * k, old[k]);
  blk("millgp").set_real(192, 0.25);
  Orv::OM::Object* d = OM_create_object(Orv::DPSA_omClassId);
  RM_init_entity(d, zjhost::work_part());
  K150__set_surface_area_drive(d);
  EXPECT_EQ(OM_ask_int(d, Orv::DP_om::cut_patternAttId), 7);
  EXPECT_EQ(OM_ask_int(d, Orv::DP_om::stepover_typeAttId), 50);
  EXPECT_EQ(OM_ask_int(d, Orv::DP_om::stepover_numberAttId), 7);
  EXPECT_EQ(OM_ask_int(d, Orv::DPSA_om::boundary_methodAttId), 10);
  EXPECT_EQ(OM_ask_int(d, Orv::DPSA_om::step_methodAttId), 10);
  EXPECT_EQ(OM_ask_int(d, Orv::DPSA_om::gouge_checkAttId), 9);
  EXPECT_EQ(OM_ask_int(d, Orv::DPSA_om::tool_positionAttId), 3);
  EXPECT_DOUBLE_EQ(OM_ask_real(d, Orv::DPSA_om::drive_stockAttId), 0.25);
  EXPECT_DOUBLE_EQ(OM_ask_real(d, Orv::DPSA_om::step_intolAttId), 0.01);
  int points[5];
  OM_ask_ints(d, Orv::DPSA_om::step_pointsAttId, 0, 5, points);
  EXPECT_EQ(std::vector<int>(points, points + 5), std::vector<int>({5, 6, 7, 10, 10}));
  double cut[6];
  OM_ask_reals(d, Orv::DPSA_om::cut_percentagesAttId, 0, 6, cut);
  const double want[6] = {0.0, 1.0, 0.2, 0.8, 0.0, 1.0};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(cut[k], want[k]) << k;
  // Boundary type 4 ignores the old values.
  p.set_int(272, 4);
  p.set_real(16, 30.0);
  K150__set_surface_area_drive(d);
  OM_ask_reals(d, Orv::DPSA_om::cut_percentagesAttId, 0, 6, cut);
  EXPECT_EQ(std::vector<double>(cut, cut + 6), std::vector<double>({0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(OM_ask_int(d, Orv::DPSA_om::boundary_methodAttId), 20);
}

TEST(PlmToSurfaceContour, ToolAxisByTypeAndGrid) {
  struct Case {
    int axis;
    double r78, r79;
    int rows, columns;
    double third_pair;  // plmp 32 and 40
    int want_axis;
    double want78, want79;
  };
  const Case cases[] = {
      {2, 0, 0, 2, 2, 0, 16, 0, 0},   {7, 0, 0, 2, 2, 0, 19, 0, 0},   {8, 0, 0, 2, 2, 0, 20, 0, 0},
      {5, 0, 0, 1, 1, 0, 4, 0, -1},   {4, 0, 1, 1, 1, 0, 4, 0, 1},    {3, 0, 0, 1, 3, 0, 4, 0, 1},
      {6, 0, 0, 3, 1, 0.5, 4, 0, -1}, {3, 0, 0, 2, 2, 0, 4, 0, -1},   {9, 0.3, 0.4, 2, 2, 0, 9, 0.3, 0.4},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    const tag_t p = machining_set(c.axis, c.r78, c.r79);
    blk("plmp").set_int(296, c.rows);
    blk("plmp").set_int(300, c.columns);
    blk("plmp").set_real(32, c.third_pair);
    blk("plmp").set_real(40, c.third_pair);
    K150__fix_tool_axis(p);
    EXPECT_EQ(get_ints(p, 1272, 526, 1)[0], c.want_axis) << c.axis;
    const std::vector<double> r = get_reals(p, 1272, 1, 125);
    EXPECT_EQ(r[77], c.want78) << c.axis;
    EXPECT_EQ(r[78], c.want79) << c.axis;
    EXPECT_EQ(r[7], 3.141592653589791);
    EXPECT_NE(r[7], 3.141592653589793);
    EXPECT_EQ(r[72], 100.0);
    EXPECT_EQ(r[116], 6.0);
    EXPECT_EQ(r[117], 0.5);
  }
  // A set without record 1272 gets none.
  zjhost::testing::reset();
  const tag_t bare = pset();
  K150__fix_tool_axis(bare);
  int code = rtc(1272);
  tag_t e = bare;
  EXPECT_EQ(rm503(&e, &code, nullptr), 0);
}

TEST(PlmToSurfaceContour, ScdataAndRecord1230) {
  for (const bool metric : {true, false}) {
    zjhost::testing::reset();
    const tag_t p = pset();
    blk("acom").set_int(4988, metric ? 1 : 0);
    blk("millgp").set_real(88, 0.4);
    blk("millgp").set_real(192, 0.3);
    blk("millgp").set_real(560, 0.1);
    blk("globap").set_real(216, 7.0);
    blk("plmp").set_real(80, 0.05);
    blk("plmp").set_int(264, 12);
    K150__write_scdata(p);
    K150__write_record_1230(p);
    const std::vector<double> s = get_reals(p, 1686, 1, 20);
    const double want[20] = {60, 0, 0, metric ? 0.6 : 0.02, 6, metric ? 0.02 : 0.001, metric ? 0.02 : 0.001,
                             0.1, 0.3, 0.4, 7, 2.356194490192343, 0, 0, 0.7853981633974477, 0, 0, 0, 0, 0};
    EXPECT_EQ(s, std::vector<double>(want, want + 20)) << metric;
    EXPECT_EQ(get_ints(p, 1686, 81, 10), std::vector<int>({30, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<double> r = get_reals(p, 1230, 1, 30);
    for (int k = 1; k <= 30; ++k) {
      const double w = k == 11 || k == 29 ? 1.5707963267948966 : k == 21 || k == 22 ? 0.05 : 0.0;
      EXPECT_EQ(r[static_cast<std::size_t>(k - 1)], w) << k;
    }
    const std::vector<int> i = get_ints(p, 1230, 121, 35);
    for (int k = 121; k <= 155; ++k) {
      const int w = k == 137 ? 12 : k == 144 ? 3 : k == 153 ? 1 : 0;
      EXPECT_EQ(i[static_cast<std::size_t>(k - 121)], w) << k;
    }
    // Written again, the set keeps one SCDATA record.
    K150__write_scdata(p);
    int code = rtc(1686);
    tag_t e = p;
    EXPECT_EQ(rm503(&e, &code, nullptr), 1);
  }
}

// Region cells in work unit 2 as the region set-up leaves them: a cell's surface,
// parameter box (umin, umax, vmin, vmax) and orientation, the grid's first count `rows`.
void region_cells(int rows, const std::vector<std::vector<double>>& boxes,
                  const std::vector<std::vector<int>>& orientations) {
  zjhost::GlobalBlock& m = blk("mscom1");
  m.set_int(0, 2);
  m.set_int(4, 42);
  m.set_int(2068, rows);
  int unit = 2, kind = 42, word = 0, ints = 9, reals = 48, description = 0, status = 0, three = 3, four = 4;
  fm03(&unit, &kind, &word, &ints, &reals, &description, &status);
  ASSERT_EQ(status, 0);
  for (std::size_t n = 0; n < boxes.size(); ++n) {
    const int record = static_cast<int>(n) + 1, surface[3] = {0, 0, 0};
    fm06(&unit, &record);
    fm21(&unit, &three, surface);
    fm22(&unit, &four, boxes[n].data());
    fm21(&unit, &four, orientations[n].data());
  }
  fm02(&unit);
}

// The cut percentages from the start and end cells: the direction pairs mapped through
// each cell, the points normalised in the cell's box, over the grid counts the start
// direction's parity picks; degenerate boxes, empty counts and other boundary types or
// start directions leave no number that is not one.
TEST(PlmToSurfaceContour, CutPercentagesFromTheStartAndEndCells) {
  struct Case {
    const char* what;
    int boundary, stdir, rows, columns;
    std::vector<double> end_box;
    std::vector<int> end_orientation;
    double want[6];
    double points[4] = {0.25, 0.5, 0.75, 0.75};  // start u, v and end u, v
  };
  const std::vector<double> unit = {0, 1, 0, 1};
  const std::vector<int> identity = {0, 0, 1, 0}, turned = {0, 1, 0, 0};
  const Case cases[] = {
      {"plain", 1, 1, 1, 1, unit, identity, {25, 75, 25, 75, 50, 75}},
      {"boundary type 3", 3, 1, 1, 1, unit, identity, {25, 75, 25, 75, 50, 75}},
      {"two rows", 1, 1, 2, 1, unit, identity, {12.5, 87.5, 12.5, 87.5, 50, 75}},
      {"even stdir takes the columns first", 1, 2, 2, 1, unit, identity, {50, 75, 50, 75, 12.5, 87.5}},
      {"turned end cell", 1, 1, 2, 1, unit, turned, {12.5, 62.5, 12.5, 62.5, 50, 75}},
      {"degenerate end box in u", 1, 1, 2, 1, {0.5, 0.5, 0, 1}, identity, {0, 62.5, 0, 62.5, 50, 75}},
      {"no rows", 1, 1, 0, 1, unit, identity, {7, 7, 7, 7, 7, 7}},
      {"no columns", 1, 2, 1, 0, unit, identity, {7, 7, 7, 7, 7, 7}},
      {"bad stdir", 1, 9, 1, 1, unit, identity, {7, 7, 7, 7, 7, 7}},
      {"boundary type 2", 2, 1, 1, 1, unit, identity, {7, 7, 7, 7, 7, 7}},
      // Points past the double range over the grid: the largest real of their sign.
      {"start u", 1, 1, 1, 1, unit, identity, {-DBL_MAX, 75, -DBL_MAX, 75, 50, 75}, {-1e308, 0.5, 0.75, 0.75}},
      {"end u", 1, 1, 1, 1, unit, identity, {25, DBL_MAX, 25, DBL_MAX, 50, 75}, {0.25, 0.5, 1e308, 0.75}},
      {"start v", 1, 1, 1, 1, unit, identity, {25, 75, 25, 75, -DBL_MAX, 75}, {0.25, -1e308, 0.75, 0.75}},
      {"end v", 1, 1, 1, 1, unit, identity, {25, 75, 25, 75, 50, DBL_MAX}, {0.25, 0.5, 0.75, 1e308}},
      // Ends whose fraction of a small end box is past the double range, over grids of
      // several cells: the largest real of the end's sign.
      {"end u in a small box over three rows", 1, 1, 3, 1, {0, 1e-3, 0, 1}, identity,
       {0.25 / 3 * 100, DBL_MAX, 0.25 / 3 * 100, DBL_MAX, 50, 75}, {0.25, 0.5, 1e308, 0.75}},
      {"start and end u far below over three rows", 1, 1, 3, 1, {0, 1e-3, 0, 1}, identity,
       {-DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX, 50, 75}, {-1e308, 0.5, -1e308, 0.75}},
      {"end v in a small box over three columns", 1, 1, 1, 3, {0, 1, 0, 1e-3}, identity,  // one cell, start and end
       {25, 75, 25, 75, 0.5 / 1e-3 / 3 * 100, DBL_MAX}, {0.25, 0.5, 0.75, 1e308}},
      // An end and the box's low end far out on either side of 0: the fraction is a number.
      {"end u and box start far apart", 1, 1, 1, 1, {-1e308, 0.7e308, 0, 1}, identity,
       {1e308 / 1.7e308 * 100, 2e2 * (1e308 / 1.7e308), 1e308 / 1.7e308 * 100, 2e2 * (1e308 / 1.7e308), 50, 75},
       {0.25, 0.5, 1e308, 0.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.build();
    const int rows = std::max(c.rows, 1);
    std::vector<std::vector<double>> boxes(static_cast<std::size_t>(rows), unit);
    std::vector<std::vector<int>> orientations(static_cast<std::size_t>(rows), identity);
    boxes.back() = c.end_box;
    orientations.back() = c.end_orientation;
    region_cells(rows, boxes, orientations);
    zjhost::GlobalBlock& p = blk("plmp");
    for (std::size_t k = 0; k < 6; ++k) p.set_real(8 * k, 7.0);
    p.set_int(272, c.boundary);
    p.set_int(276, c.stdir);
    p.set_int(296, c.rows);
    p.set_int(300, c.columns);
    p.set_int(280, 1);
    p.set_int(284, 1);
    p.set_int(288, rows);
    p.set_int(292, 1);
    p.set_real(104, c.points[0]);
    p.set_real(112, c.points[1]);
    p.set_real(88, c.points[2]);
    p.set_real(96, c.points[3]);
    int a[2] = {0, 0}, d[2] = {0, 0};
    K150__stdir_directions(c.stdir, a, d);
    K150__bind_plm_blocks();
    K150__compute_cut_percentages(a, d);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(p.get_real(8 * k), c.want[k], 1e-12) << k;
    EXPECT_EQ(zjhost::files::open_file_count(), 0);
  }
}

// The shipped PLM part with the step tolerance and scallop height of its 2 x 2 grid
// operation set so that their sum is past the double range: the grid links its cells
// with the largest real.
TEST(PlmToSurfaceContour, GridToleranceOfTolerancesPastTheDoubleRangeIsTheLargestReal) {
  zjhost::testing::reset();
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/cam-v33.json");
  zjhost::text_form::read(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  const int type = 100;
  tag_t grid = NULL_TAG;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;)
    if (Orv::OM::UserObjectName::Get(op) == "PLM_GRID") grid = op;
  ASSERT_NE(grid, NULL_TAG);
  zjhost::GlobalBlock& p = *zjhost::cam::entity_block(grid, "plmp");
  p.set_real(72, 1e308);
  p.set_real(80, 1e308);
  zjhost::journal().clear();
  zjhost::journal().watch("SGRID_add_item");  // the links keep their grid's state

  K150_cam_convert();

  const std::vector<zjhost::Call> links = zjhost::journal().calls_of("SGRID_add_item");
  ASSERT_FALSE(links.empty());
  for (const zjhost::Call& call : links) EXPECT_EQ(call.args.back(), zjhost::fmt_arg(DBL_MAX)) << call.line();
}

}  // namespace

// At checking level 1 with the debug flag "cam_surf_cont" the conversion notes a bad
// start direction, a bad tool-axis type and an SCDATA record that was already there;
// without the flag it notes nothing.
TEST(PlmToSurfaceContour, NotesUnderTheDebugFlag) {
  for (const bool flag : {true, false}) {
    zjhost::testing::reset();
    MACH__checking_level = 1;
    zjhost::set_debug_flag("cam_surf_cont", flag ? 1 : 0);
    const tag_t p = pset();
    int a[2] = {}, c[2] = {};
    K150__stdir_directions(9, a, c);
    Orv::OM::Object* d = OM_create_object(Orv::DPSA_omClassId);
    RM_init_entity(d, zjhost::work_part());
    blk("plmp").set_int(276, 0);
    K150__set_surface_area_drive(d);
    K150__fix_tool_axis(machining_set(9, 0.0, 0.0));
    K150__write_scdata(p);
    K150__write_scdata(p);
    std::vector<std::string> notes;
    for (const auto& n : zjhost::notes()) notes.push_back(n.text);
    MACH__checking_level = 0;
    if (flag)
      EXPECT_EQ(notes, (std::vector<std::string>{"Bad stdir", "Bad stdir in PLM operation",
                                                 "Bad tool-axis type in PLM operation", "Extra SCDATA record"}));
    else
      EXPECT_TRUE(notes.empty());
  }
}

// An operation without a parameter set has nowhere to take the records and the class
// change: it is left as it is, with a note, and nothing of the conversion starts.
TEST(PlmToSurfaceContour, AnOperationWithoutParameterSetIsLeftAsItIs) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(100, 230).as("op");
  b.build();
  const tag_t op = b.tag("op");
  K150__bind_plm_blocks();
  int header[kOperationHeaderInts] = {1, 2, 230};
  zjhost::journal().clear();
  K150_convert_plm_to_scopr(op, header);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "PLM operation " + std::to_string(op) + " has no parameter set");
  for (const char* call : {"pe3000", "fm03", "RM_init_entity", "RM_change_entity_class", "et0162"})
    EXPECT_TRUE(zjhost::journal().calls_of(call).empty()) << call;
  EXPECT_TRUE(zjhost::rm::entities_of_type(zjhost::rm_part_of(zjhost::work_part()), 125).empty()) << "no drive";
  EXPECT_EQ(header[2], 230);
}
