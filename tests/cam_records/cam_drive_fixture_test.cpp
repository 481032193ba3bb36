// The shipped CAM parts of versions 14 and 16 in the text form: surface-contour, PLM
// and region-box items on solid faces, their making, their round trip, and the drive
// geometry steps of their versions run on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drive_geometry_fixture.h"
#include "varnel/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using namespace drive_fixture;
using zjhost::testing::PartBuilder;

const std::string kV14 = std::string(VARNEL_FIXTURES) + "/cam-v14.json";
const std::string kV16 = std::string(VARNEL_FIXTURES) + "/cam-v16.json";

// An operation of the subtype named `name`, with its parameter set and CAM geometry.
void operation(PartBuilder& pb, const std::string& label, int subtype, const std::string& name) {
  pb.entity(100, subtype).as(label).name(name).entity(107, subtype).as(label + "_ps");
  pb.entity(RM_TYPE_CAM_GEOMETRY, 2).as(label + "_g");
  pb.build();
  zjhost::cam::link_parameter_set(pb.tag(label), pb.tag(label + "_ps"));
  const tag_t op = pb.tag(label), g = pb.tag(label + "_g"), pset = pb.tag(label + "_ps");
  const int kind = 2;
  et0103(&op, &g, &kind);
  zjhost::cam::add_operation_header(op, subtype);
  const int id[4] = {2, 0, subtype, 0};
  et0701(&pset, id);
}

// A solid face (type 70, subtype 2) on a kernel face of its own over `box`: a plane, or
// a cone of half angle 0 about Z, whose parameters count as swapped and reversed
// against the old face's.
tag_t solid_face(PartBuilder& pb, const std::string& label, bool turned, const double box[4]) {
  pb.entity(70, 2).as(label);
  pb.build();
  zjhost::kernel::SurfaceShape k;
  if (turned) {
    k.class_token = KI_CLASS_CONE;
    k.radius = 1.0;
    k.range[2] = 0.0;
    k.range[3] = kTwoPi;
    k.bounds[2] = k.bounds[3] = KI_BOUND_PERIODIC;
  }
  zjhost::kernel::set_kernel_tag(pb.tag(label), zjhost::kernel::add_face(0, zjhost::kernel::add_surface(k), box));
  return pb.tag(label);
}

zjhost::GlobalBlock& block(PartBuilder& pb, const std::string& label, const char* name) {
  return *zjhost::cam::entity_block(pb.tag(label + "_ps"), name);
}

void contour(PartBuilder& pb, const std::string& label, int method) {
  zjhost::GlobalBlock& c = block(pb, label, "contup");
  c.set_int(256, 1);
  c.set_int(260, method);
  c.set_int(264, 3);
  c.set_int(296, 9);
}

// Ints of an item from byte 440 with the direction-use flags at 476 and 480.
std::vector<int> kind(int k, int u_flag = 0, int v_flag = 0) { return {k, 0, 0, 0, 0, 0, 0, 0, 0, u_flag, v_flag}; }

void plm(PartBuilder& pb, const std::string& label, int rows, int columns, const int start[3], const int end[2]) {
  zjhost::GlobalBlock& p = block(pb, label, "plmp");
  p.set_real(104, 0.25);
  p.set_real(112, 0.5);
  p.set_real(88, 0.75);
  p.set_real(96, 1.0);
  p.set_int(276, start[2]);
  p.set_int(280, start[0]);
  p.set_int(284, start[1]);
  p.set_int(288, end[0]);
  p.set_int(292, end[1]);
  p.set_int(296, rows);
  p.set_int(300, columns);
}

// Version 14: two surface-contour operations (drive methods 2 and 4) with items on a
// face whose parameter space is swapped and reversed, on a line and on nothing, and a
// 1 x 2 PLM region on that face beside region boxes on it and on a plane face.
tag_t make_v14() {
  zjhost::testing::reset();
  PartBuilder pb;
  pb.workPart().version(14).fileName("cam-v14.prt");
  pb.entity(3).as("line");
  const double cone_box[4] = {0.0, 4.0, 0.0, 3.0};
  const double plane_box[4] = {0.0, 2.0, 0.0, 4.0};
  const tag_t turned = solid_face(pb, "turned", true, cone_box);
  const tag_t flat = solid_face(pb, "flat", false, plane_box);
  operation(pb, "drive", 210, "CONTOUR_DRIVE");
  operation(pb, "area", 211, "CONTOUR_AREA");
  operation(pb, "plm", 230, "PLM_REGION");
  const tag_t line = pb.tag("line");

  contour(pb, "drive", 2);
  const tag_t g1 = pb.tag("drive_g");
  add_item(g1, 2, {turned, kind(13)});
  add_item(g1, 2, {NULL_TAG, kind(13)});
  add_item(g1, 2, {NULL_TAG, kind(3)});
  add_item(g1, 2, {line, kind(3, 1, 0)});

  contour(pb, "area", 4);
  const tag_t g2 = pb.tag("area_g");
  add_item(g2, 2, {turned, kind(13)});
  add_item(g2, 2, {line, kind(3)});
  add_item(g2, 2, {turned, kind(13, 1, 1), {0.5}});

  const int start[3] = {1, 1, 3}, end[2] = {1, 2};
  plm(pb, "plm", 1, 2, start, end);
  const tag_t g3 = pb.tag("plm_g");
  add_item(g3, 2, {turned, {0}});
  add_item(g3, 2, {turned, {0}});
  add_item(g3, 8, {turned, {0}, {0.1, 0.4, 0.2, 0.6}});
  add_item(g3, 8, {flat, {0}, {0.1, 0.4, 0.2, 0.6}});
  add_item(g3, 8, {turned, {0}, {0.5, 0.9, 0.0, 1.0}});
  return pb.part();
}

// Version 16: a 2 x 2 PLM region on a plane face without start cell or corner code,
// whose 3D start point lies in corner 6, and a drive-method-5 surface contour.
tag_t make_v16() {
  zjhost::testing::reset();
  PartBuilder pb;
  pb.workPart().version(16).fileName("cam-v16.prt");
  const double plane_box[4] = {0.0, 2.0, 0.0, 4.0};
  const tag_t flat = solid_face(pb, "flat", false, plane_box);
  operation(pb, "plm", 230, "PLM_NO_CORNER");
  operation(pb, "drive", 210, "CONTOUR_RADIAL");

  const int start[3] = {0, 0, 0}, end[2] = {2, 2};
  plm(pb, "plm", 2, 2, start, end);
  block(pb, "plm", "plmp").set_real(120, 1.8);
  block(pb, "plm", "plmp").set_real(128, 2.4);
  for (int k = 0; k < 4; ++k) add_item(pb.tag("plm_g"), 2, {flat, {0}});

  contour(pb, "drive", 5);
  add_item(pb.tag("drive_g"), 2, {flat, kind(13, 1, 1)});
  add_item(pb.tag("drive_g"), 2, {NULL_TAG, kind(3)});
  return pb.part();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamDriveFixtures, WriteShippedFixtures) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v14.json") << zjhost::text_form::write(make_v14());
  std::ofstream(std::string(folder) + "/cam-v16.json") << zjhost::text_form::write(make_v16());
}

TEST(CamDriveFixtures, TheShippedPartsAreTheBuiltOnesAndComeBackWhole) {
  for (const auto& [path, make] : {std::pair{kV14, &make_v14}, std::pair{kV16, &make_v16}}) {
    SCOPED_TRACE(path);
    const std::string text = slurp(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(zjhost::text_form::write(make()), text);
    zjhost::testing::reset();
    const tag_t part = zjhost::text_form::read(text);
    EXPECT_EQ(zjhost::text_form::write(part), text);
  }
}

// The operations of the read part by name, and their geometry entities.
tag_t geometry_of(const std::string& name) {
  const int type = 100, one = 1;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;) {
    if (Orv::OM::UserObjectName::Get(op) != name) continue;
    int kind = 0, error = 0;
    tag_t geometry = NULL_TAG;
    et0133(&op, &one, &kind, &geometry, &error);
    return geometry;
  }
  return NULL_TAG;
}
std::vector<int> ints(tag_t g, int item_class, int i, int n) {
  EXPECT_TRUE(read_item(g, item_class, i));
  std::vector<int> out;
  for (int k = 0; k < n; ++k) out.push_back(image().get_int(440 + 4 * static_cast<std::size_t>(k)));
  return out;
}
std::vector<double> reals(tag_t g, int item_class, int i) {
  EXPECT_TRUE(read_item(g, item_class, i));
  return {image().get_real(248), image().get_real(256), image().get_real(264), image().get_real(272)};
}

TEST(CamDriveFixtures, TheVersion14PartThroughTheDriveGeometryStep) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kV14));
  cam_convert_drive_geometry_v10();

  // Method 2: the two items without entity are gone, the others carry the drive words;
  // on the turned face (swap with u reversal) the u flag alone permutes nothing.
  const tag_t g1 = geometry_of("CONTOUR_DRIVE");
  ASSERT_EQ(item_count(g1, 2), 2);
  EXPECT_EQ(ints(g1, 2, 1, 6), (std::vector<int>{13, 210, 1, 2, 3, 9}));
  EXPECT_EQ(ints(g1, 2, 2, 6), (std::vector<int>{3, 210, 1, 2, 3, 9}));

  // Method 4: one item appended, on the face of the first qualifying item, its
  // directions permuted with both flags (1 -> 4, 3 -> 1).
  const tag_t g2 = geometry_of("CONTOUR_AREA");
  ASSERT_EQ(item_count(g2, 2), 4);
  EXPECT_EQ(ints(g2, 2, 4, 8), (std::vector<int>{13, 212, 4, 4, 1, 9, 1, 1}));
  EXPECT_EQ(ints(g2, 2, 1, 2), (std::vector<int>{13, 0}));

  // PLM: the start and end points mapped, the strip's corner code mapped; each box on
  // the turned face mapped once (marked), the one on the plane face left.
  const tag_t g3 = geometry_of("PLM_REGION");
  EXPECT_EQ(ints(g3, 2, 1, 7)[2], 230);
  EXPECT_EQ(ints(g3, 2, 2, 4)[3], 230);
  const std::vector<double> start = reals(g3, 2, 1), end = reals(g3, 2, 2);
  EXPECT_NE(start[0], 0.25);
  EXPECT_NE(end[2], 0.75);
  for (int i : {1, 3}) {
    EXPECT_EQ(ints(g3, 8, i, 1)[0], 1) << i;
    EXPECT_NE(reals(g3, 8, i), (std::vector<double>{0.1, 0.4, 0.2, 0.6})) << i;
  }
  EXPECT_EQ(ints(g3, 8, 2, 1)[0], 0);
  EXPECT_EQ(reals(g3, 8, 2), (std::vector<double>{0.1, 0.4, 0.2, 0.6}));
}

TEST(CamDriveFixtures, TheVersion16PartGetsItsStartCorner) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kV16));
  cam_fix_contour_geometry_v16();
  const int type = 107;
  tag_t pset = NULL_TAG;
  int corner = 0;
  for (es0064(&type, &pset); pset != NULL_TAG; es0064(&type, &pset)) {
    if (zjhost::cam::has_entity_block(pset, "plmp")) corner = zjhost::cam::entity_block(pset, "plmp")->get_int(276);
  }
  EXPECT_EQ(corner, 6);
  const tag_t g = geometry_of("CONTOUR_RADIAL");
  EXPECT_EQ(ints(g, 2, 1, 6), (std::vector<int>{13, 210, 1, 5, 3, 9}));
  EXPECT_EQ(item_count(g, 2), 2);
}

}  // namespace
