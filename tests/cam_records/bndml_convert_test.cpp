// Boundary member helpers: the part geometry written back as geometry items, face items
// applied to it, the member range, floor and tool-axis checks, and the pocket and
// cavity block fixes.
#include "cam_records/bndml_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boundary_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using boundary_records::item_entity;
using boundary_records::item_ints;
using boundary_records::items;
using zjhost::testing::PartBuilder;

// Exercises the bndml functions mostly through state they share: named global blocks such as
// mgeom, millgp and pockep, the open part geometry, and the records of the geometry linked to the
// operation. The fixture puts the operation's tag into slot 0 of edblkp; tests that need a part
// geometry open it with bnd000, and TearDown closes it. Converting writes the open boundaries as
// items, and building goes the other way. The range, axis and floor checks report through numbered
// attributes on the operation.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
// gmi136 has no argument for the operation and takes it from slot 0 of edblkp, so this call
// changes that shared slot.
tag_t linked_geometry(tag_t op, int kind) {
  zjhost::block("edblkp")->set_tag(0, op);
  int error = 0;
  tag_t g = NULL_TAG;
  gmi136(&kind, &error, &g);
  return g;
}

class Bndml : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.workPart().version(18);
    b_.entity(100, 110).as("op");
    b_.entity(RM_TYPE_SOLID, 2).as("face");
    for (const char* c : {"e1", "e2", "e3"}) b_.entity(9).as(c);
    b_.build();
    op_ = b_.tag("op");
    zjhost::block("edblkp")->set_tag(0, op_);
  }
  // A part geometry opened by bnd000 outlives the test body, even one stopped by a failed
  // assertion, so it is closed here.
  void TearDown() override {
    if (zjhost::cam::boundary_work_open() != 0) bnd999();
  }
  // A boundary of the open part geometry with data and members of the entities.
  BND_boundary_s* boundary(tag_t entity, int type, std::vector<tag_t> members) {
    BND_part_geom_s* pg = BNDGetCurrentPartGeometry();
    BND_boundary_s* bd = BNDCreateInitBoundaryRing(pg->pool, entity, 1, 1, 0);
    BNDCreateInitBoundaryAppData(bd);
    bd->type = type;
    BNDConnectBoundaryToPartGeom(pg, bd);
    for (tag_t m : members) zjhost::cam::add_part_geometry_member(bd, m);
    return bd;
  }
  // n counts from 1: for 2 the loop steps once from the head. The walk has no end check, so n must
  // not exceed the number of members.
  BND_member_s* member(BND_boundary_s* bd, int n) {
    RING_node_s* node = bd->members->head;
    while (--n > 0) node = node->next;
    return static_cast<BND_member_s*>(node->element);
  }
  tag_t t(const char* label) { return b_.tag(label); }
  PartBuilder b_;
  tag_t op_ = NULL_TAG;
};

// The order of the two calls matters: without a part geometry subtype 260 still returns 1 and
// leaves the error code at 0; once one is open with a member to write, the same subtype returns 0
// and records the error.
TEST_F(Bndml, MembersOfAnInvalidSubtypeReportTheErrorAndWriteNothing) {
  int s = 260;
  EXPECT_EQ(bndml_convert_members(&s, &op_), 1);  // no part geometry: nothing to do
  EXPECT_EQ(zjhost::cam::cam_error_code(), 0);
  bnd000();
  boundary(t("face"), 1, {t("e1")});
  EXPECT_EQ(bndml_convert_members(&s, &op_), 0);
  EXPECT_EQ(zjhost::cam::cam_error_code(), 1);
  EXPECT_EQ(zjhost::cam::cam_error_message(), "Invalid operation type");
  EXPECT_EQ(zjhost::cam::cam_error_source(), "varnel/no/ind/bndml_convert");
  EXPECT_GT(zjhost::cam::cam_error_line(), 0);
  EXPECT_EQ(gmi138(&op_), 0);  // no geometry made or linked
}

TEST_F(Bndml, PartGeometryBecomesHeaderAndMemberItemsOnANewGeometry) {
  int kind = 1, mode = 1, error = 0;
  tag_t old_geometry = NULL_TAG;
  gmib00(&kind, &mode, &old_geometry, &error);
  bnd000();
  BND_part_geom_s* pg = BNDGetCurrentPartGeometry();
  pg->values[0] = 7;
  pg->values[1] = 9;
  BND_boundary_s* first = boundary(t("face"), 1, {t("e1"), t("e2"), t("e3")});
  first->solid_face = true;
  first->value = 4;
  first->plane[8] = 5.0;  // plane through (0, 0, 5) with normal +z: origin 5 below
  first->plane[11] = 1.0;
  member(first, 1)->flags = 1;
  member(first, 1)->tool_position = 5;
  member(first, 2)->extended = true;
  boundary(t("e3"), 1, {});  // no members: not written
  BND_boundary_s* loop = boundary(t("face"), 2, {t("e2")});
  loop->solid_loop = true;
  loop->loop_flag = 1;

  int s = 110;
  ASSERT_EQ(bndml_convert_members(&s, &op_), 1);
  const tag_t g = linked_geometry(op_, 1);
  ASSERT_NE(g, old_geometry);  // the operation now links the new geometry
  // Two headers and three members: face header, e1, e3, loop header, e2. The boundary without
  // members takes no number either, which is why the member in item 5 belongs to boundary 2
  // although its loop was the third one added.
  ASSERT_EQ(items(g), 5);
  // A face header has kind 1 followed by the two values of the part geometry; the loop header in
  // item 4 has kind 2 and then its loop flag.
  EXPECT_EQ(item_ints(g, 1), (std::vector<int>{1, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(item_entity(g, 1), t("face"));
  EXPECT_EQ(item_ints(g, 2)[1], 1);  // member of boundary 1
  EXPECT_EQ(item_entity(g, 2), t("e1"));
  EXPECT_EQ(item_entity(g, 3), t("e3"));  // e2 is an extension
  EXPECT_EQ(item_ints(g, 4), (std::vector<int>{2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(item_ints(g, 5)[1], 2);

  // The image of the last boundary and member loaded.
  bndml_load_boundary(pg, first);
  EXPECT_EQ(blk("mgeom").get_int(504), 4);
  EXPECT_DOUBLE_EQ(blk("mgeom").get_real(168), -5.0);
  const int one = 1;
  bndml_load_member(first->members->head, &one);
  // Flags and tool position share one int, with the position from bit 3 up: 1 | (5 << 3) is 41.
  EXPECT_EQ(blk("mgeom").get_int(500), 1 | (5 << 3));
  EXPECT_EQ(blk("mgeom").get_real(248), 0.0);
  EXPECT_EQ(blk("mgeom").get_real(296), -939.0);
}

TEST_F(Bndml, FaceItemsBuildBoundariesAndAToolPositionGoesToTheFirstMatchingMemberOnly) {
  int kind = 2, mode = 1, error = 0;
  tag_t g = NULL_TAG;
  gmib00(&kind, &mode, &g, &error);
  zjhost::cam::script_face_loops(t("face"), {{t("e1"), t("e2")}, {t("e1")}});
  zjhost::GlobalBlock& m = blk("mgeom");
  m.set_tag(496, g);
  // An item is built in the mgeom image, which gmib01 then stores. Clearing first keeps fields of
  // the previous item out, but it also wipes the geometry tag, so slot 496 has to be set again
  // each time.
  const auto add = [&](int item_kind, tag_t entity, int i448, int i464) {
    m.clear();
    m.set_tag(496, g);
    m.set_tag(488, entity);
    m.set_int(440, item_kind);
    m.set_int(448, i448);
    m.set_int(464, i464);
    int cls = 2, e = 0;
    gmib01(&cls, &e);
  };
  add(10, t("face"), 0, 0);
  add(11, t("face"), 2, 0);
  add(12, t("e1"), 0, 6);
  bnd000();
  int s = 110, v1 = 1, v2 = 0, count = 3;
  bndml_build_part_geometry(&s, &v1, &v2, &g, &count);
  BND_part_geom_s* pg = BNDGetCurrentPartGeometry();
  EXPECT_EQ(pg->values[0], 1);
  ASSERT_EQ(pg->boundaries->count, 2);
  auto* outer = static_cast<BND_boundary_s*>(pg->boundaries->head->element);
  auto* inner = static_cast<BND_boundary_s*>(pg->boundaries->tail->element);
  EXPECT_EQ(outer->type, 2);  // the face side goes to the first boundary of the face
  EXPECT_EQ(outer->loop_flag, 0);
  EXPECT_EQ(inner->type, 1);
  EXPECT_EQ(member(outer, 1)->tool_position, 6);
  EXPECT_EQ(member(outer, 2)->tool_position, 0);
  EXPECT_EQ(member(inner, 1)->tool_position, 0);
  EXPECT_FALSE(UPDATE_ask_lock_state());
}

TEST_F(Bndml, UpdateLockIsRestoredWhenApplyingFaceItemsFails) {
  int kind = 2, mode = 1, error = 0;
  tag_t g = NULL_TAG;
  gmib00(&kind, &mode, &g, &error);
  bnd000();
  int s = 210, v = 0, count = 0;
  // Both starting states are needed: a function that simply released the lock on failure would
  // pass with false and fail with true.
  for (bool held : {false, true}) {
    UPDATE_set_lock_state(held);
    zjhost::faults().raise("BNDTrimBoundariesFromFaceLoops", 4242);
    EXPECT_THROW(bndml_build_part_geometry(&s, &v, &v, &g, &count), Orv::Error::Exception);
    EXPECT_EQ(UPDATE_ask_lock_state(), held);
    zjhost::faults().clear();
  }
  UPDATE_set_lock_state(false);
}

TEST_F(Bndml, MemberRangeAgainstTheCurveRange) {
  const double range[2] = {0.0, 1.0}, ends[6] = {};
  const tag_t g = t("face");  // any geometry
  // The order of the two ends does not matter: {0.8, 0.2} passes like {0.2, 0.8}. One end outside
  // 0 to 1 is enough for flag 1 and attribute 3, on either side and in either position.
  struct Case {
    double a, b;
    int flag;
  } cases[] = {{0.2, 0.8, 0}, {0.8, 0.2, 0}, {1.5, 0.2, 1}, {0.8, -0.5, 1}, {-0.5, 0.8, 1}, {0.2, 1.5, 1}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().entity(100, 110).as("op").entity(9).as("c").entity(5).as("arc");
    b.build();
    const tag_t op = b.tag("op"), curve = b.tag("c"), arc = b.tag("arc");
    zjhost::kernel::set_curve_ends(curve, range, ends);
    const double image[2] = {c.a, c.b};
    int flag = -1;
    bndml_check_member_range(&op, &g, &curve, image, &flag);
    EXPECT_EQ(flag, c.flag) << c.a << " " << c.b;
    EXPECT_EQ(zjhost::cam::conversion_attributes(op), c.flag ? std::vector<int>{3} : std::vector<int>{});
    // In the four out-of-range rows flag is still 1 from the call before, so an entity of type 5
    // must actively set it to 0 for the same image.
    bndml_check_member_range(&op, &g, &arc, image, &flag);  // not a curve of type 9
    EXPECT_EQ(flag, 0);
  }
}

TEST_F(Bndml, ToolAxisAtOneDegreeSetsAttributeOneAndAtPointNineNineDegreeNone) {
  zjhost::GlobalBlock& millgp = blk("millgp");
  const double pi = std::acos(-1.0);
  struct Case {
    double degrees;
    bool attribute;
  } cases[] = {{1.0, true}, {0.99, false}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().entity(100, 110).as("op");
    b.build();
    const tag_t op = b.tag("op");
    millgp.clear();
    millgp.set_int(1100, 1);
    // The floor direction is tilted by this angle from +z towards +x. At 1 degree the cosine is
    // about 0.99985 and attribute 1 is set, so the limit itself already counts as off; 0.99 degree
    // is still accepted.
    const double a = c.degrees * pi / 180.0;
    millgp.set_real(592, std::sin(a));  // floor direction
    millgp.set_real(608, std::cos(a));
    millgp.set_real(336, 1.0);  // reference +z, tool axis +z
    millgp.set_real(408, 1.0);
    int s = 110;
    bndml_check_tool_axis(&op, &s);
    const auto attrs = zjhost::cam::conversion_attributes(op);
    EXPECT_EQ(attrs == std::vector<int>{1}, c.attribute) << c.degrees;
    EXPECT_EQ(blk("globap").get_int(644), 0);
  }
}

TEST_F(Bndml, ReversedFloorSwapsTheCutSidesAndFloorNormalOffAxisSetsAttributeSix) {
  zjhost::GlobalBlock& millgp = blk("millgp");
  zjhost::GlobalBlock& pockep = blk("pockep");
  millgp.set_int(1100, 1);
  // Opposite to the tool axis, an angle of 180 degrees, so attribute 1 of the one-degree check
  // comes along with attribute 2.
  millgp.set_real(608, -1.0);  // floor direction -z
  millgp.set_real(336, 1.0);
  millgp.set_real(408, 1.0);
  millgp.set_int(1032, 1);
  millgp.set_int(1084, 3);
  pockep.set_int(248, 5);
  pockep.set_int(244, 2);
  int s = 110;
  bndml_check_tool_axis(&op_, &s);
  EXPECT_EQ(zjhost::cam::conversion_attributes(op_), (std::vector<int>{1, 2}));
  EXPECT_EQ(millgp.get_int(1032), 2);
  EXPECT_EQ(pockep.get_int(244), 1);

  millgp.set_int(1000, 1);
  millgp.set_real(0, 0.6);  // floor axis at |c| = 0.8 of the floor direction
  millgp.set_real(16, 0.8);
  bndml_check_floor_normal(&op_, &s);
  // Attributes add up on the operation: 6 joins the 1 and 2 of the earlier call. The axis (0.6, 0,
  // 0.8) is a unit vector about 36.9 degrees off the line of the floor direction.
  EXPECT_EQ(zjhost::cam::conversion_attributes(op_), (std::vector<int>{1, 2, 6}));
}

TEST_F(Bndml, CutRegionSettingsOfPocketAndCavity) {
  // An 8 in 1012 or 1060 makes the function copy real 560, here 2.5, to 816 and leave 760 at 1.0;
  // without an 8, as in {4, 0}, 816 stays 0 and 760 is cleared.
  struct Case {
    int w1012, w1060, cut;
    int r1184, r1188;
  } cases[] = {{0, 8, 5, 2, 0}, {8, 3, 5, 0, 3}, {4, 0, 1, 1, 2}};
  for (const Case& c : cases) {
    zjhost::GlobalBlock& millgp = *zjhost::cam::entity_block(op_, "millgp");
    zjhost::GlobalBlock& pockep = *zjhost::cam::entity_block(op_, "pockep");
    millgp.set_int(1012, c.w1012);
    millgp.set_int(1060, c.w1060);
    millgp.set_real(560, 2.5);
    millgp.set_real(760, 1.0);
    millgp.set_real(816, 0.0);
    pockep.set_int(248, c.cut);
    pockep.set_int(304, 0);
    int s = 110;
    bndml_fix_cut_region_settings(&s, &op_);
    EXPECT_EQ(millgp.get_int(1184), c.r1184);
    EXPECT_EQ(millgp.get_int(1188), c.r1188);
    EXPECT_EQ(pockep.get_int(304), 1);
    EXPECT_EQ(millgp.get_real(816), c.w1012 == 8 || c.w1060 == 8 ? 2.5 : 0.0);
    EXPECT_EQ(millgp.get_real(760), c.w1012 != 8 && c.w1060 != 8 ? 0.0 : 1.0);
  }
  zjhost::GlobalBlock& millgp = *zjhost::cam::entity_block(op_, "millgp");
  millgp.set_int(1012, 0);
  millgp.set_int(1060, 0);
  millgp.set_real(760, 1.0);
  // For subtype 260 with 396 set in cavitp, 760 is cleared as well when 1012 and 1060 are both 0.
  zjhost::cam::entity_block(op_, "cavitp")->set_int(396, 1);
  int s = 260;
  bndml_fix_cut_region_settings(&s, &op_);
  EXPECT_EQ(millgp.get_real(760), 0.0);
}

}  // namespace
