// V10.6 boundaries: rings and headers of an old boundary entity become boundary
// entities with members in one boundary geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

std::vector<tag_t> tags(tag_t e, int index) { return zjhost::testing::simple_tags(e, rtc(index)); }

// rm241 makes the link and hands back its record number, and rm432 then writes value into item 2
// of that same record, so the two calls cannot change places.
void add_link(tag_t holder, int code, tag_t target, int value) {
  int partner = 0, one = 1, record = 0, item = 2;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &item, &one, &value);
}

// Tests build the old data in the order link_old, header, ring. A header gets its number from the
// order of the header calls and a ring names its header by that number, so swapping two header
// calls moves the rings to other boundaries.
class Boundaries : public ::testing::Test {
 protected:
  // The tests that loop over cases also call this by hand. Tags taken from the builder before such
  // a call belong to the earlier entities and must be fetched again.
  void SetUp() override {
    b_.workPart();
    b_.entity(100, 110).as("op").name("POCKET");
    b_.entity(RM_TYPE_CAM_GEOMETRY, 1).as("old");
    b_.entity(RM_TYPE_SOLID, 2).as("face");
    b_.entity(RM_TYPE_SOLID, 3).as("edge");
    for (const char* c : {"c1", "c2", "c3", "c4"}) b_.entity(3).as(c);
    b_.build();
  }
  tag_t t(const char* label) const { return b_.tag(label); }
  // The kind goes into item 2 of the link. new_geometry looks for kind 5, so the default of 1
  // keeps the old entity from being taken for a converted one.
  void link_old(int kind = 1) { add_link(t("op"), rtc(592), t("old"), kind); }
  // A ring of boundary b whose member is `object` (0: none).
  void ring(int b, tag_t object, double r6 = 0) {
    // The ring entity is made first, attached to the old boundary entity, and then given its
    // record: rm241 makes the record together with the link to the object, rm206 makes it without
    // any link. The second form is how a test gets an invalid member.
    int kind = 0;
    tag_t ring = NULL_TAG;
    et1800(&kind, &ring);
    tag_t old = t("old");
    et0121(&old, &ring);
    int code = rtc(1262), record = 0, one = 1, twelve = 12, item2 = 2, item50 = 50;
    if (object != NULL_TAG) {
      int partner = rtc(1263);
      rm241(&ring, &code, &partner, &one, &object, &record);
    } else {
      rm206(&ring, &code, &record);
    }
    // Values are written in runs from a first item, so index 4 of the run from item 2 is item 6,
    // and index 1 of the run from item 50 is item 51, the boundary number.
    double reals[12] = {};
    reals[4] = r6;
    int ints[12] = {};
    ints[1] = b;
    rm433(&ring, &code, &record, &item2, &twelve, reals);
    rm432(&ring, &code, &record, &item50, &twelve, ints);
    // The 5 lands in item 62 and comes out of the conversion in the member's text as
    // "tool_position(5)".
    int two = 2, item62 = 62, v[2] = {5, 0};
    rm432(&ring, &code, &record, &item62, &two, v);
    double place[15] = {0.25, 0.75};
    int fifteen = 15, item64 = 64;
    rm433(&ring, &code, &record, &item64, &fifteen, place);
  }
  // Header n (appended in order) linking `entity` with closed flag and face pair.
  void header(tag_t entity, int closed = 1, int p3 = 0, int p4 = 0) {
    // Two headers can link the same entity; what tells them apart is their record number, which
    // rm241 returns and the later writes use.
    tag_t old = t("old");
    int code = rtc(1550), partner = 0, one = 1, record = 0;
    rm241(&old, &code, &partner, &one, &entity, &record);
    int ints[12] = {closed, p3, p4}, twelve = 12, item2 = 2, item14 = 14;
    double reals[12] = {};
    rm432(&old, &code, &record, &item2, &twelve, ints);
    rm433(&old, &code, &record, &item14, &twelve, reals);
    // The first of these five ints, item 62, is the boundary type. It is 1 here, and the sampling
    // test overwrites it with 3.
    int i5[5] = {1, 3, 0, 0, 0}, five = 5, item62 = 62, sixteen = 16, item67 = 67;
    // Indexes are written as item number less 67, so item 74 is r16[7]. Items 71 and 74 come back
    // as reals 0 and 3 of the converted header.
    double r16[16] = {};
    r16[71 - 67] = 0.1;            // trim tolerance
    r16[74 - 67] = 1.0 + 1e-12;    // first axis x, snapped to 1
    r16[78 - 67] = 1.0;            // second axis y
    rm432(&old, &code, &record, &item62, &five, i5);
    rm433(&old, &code, &record, &item67, &sixteen, r16);
  }
  // Walks the operation's geometry from index 1 to the count given by gmi138 and returns the first
  // of kind 5. NULL_TAG means that the conversion made nothing, which the discard test relies on.
  tag_t new_geometry() {
    tag_t op = t("op");
    for (int i = 1; i <= gmi138(&op); ++i) {
      int kind = 0, error = 0;
      tag_t tag = NULL_TAG;
      et0133(&op, &i, &kind, &tag, &error);
      if (kind == 5) return tag;
    }
    return NULL_TAG;
  }
  PartBuilder b_;
};

// Rings 1, 1, 2 must split into two members for the first boundary and one for the second, each
// boundary taking its data from the header of the same number.
TEST_F(Boundaries, RingsOfTwoBoundariesGiveTwoBoundariesWithTheirMembers) {
  link_old();
  header(t("face"), 1, 1, 2);
  header(t("edge"), 0, 1, 0);
  ring(1, t("c1"), 0.5);
  ring(1, t("c2"));
  ring(2, t("c3"));

  K106_cam_convert_boundary(t("op"), 110);

  tag_t geometry = new_geometry();
  ASSERT_NE(geometry, NULL_TAG);
  int number = 0;
  tag_t b1 = K106_cam_nth_boundary(geometry, 1, &number);
  EXPECT_EQ(number, 1);
  tag_t b2 = K106_cam_nth_boundary(geometry, 2, &number);
  // The number is 1 for the second boundary as well, so it is not the ordinal that was passed in.
  EXPECT_EQ(number, 1);
  EXPECT_EQ(tags(b1, 1512).size(), 2u);
  EXPECT_EQ(tags(b2, 1512).size(), 1u);
  // The second member links c2, so members keep the order in which the rings were added.
  EXPECT_EQ(tags(tags(b1, 1512)[1], 1582), std::vector<tag_t>{t("c2")});
  K106BoundaryHeader h1, h2;
  K106_cam_read_header(b1, &h1);
  K106_cam_read_header(b2, &h2);
  EXPECT_EQ(h1.entity, t("face"));
  // Int 2 is 2 for a closed boundary and 1 for an open one. Int 3 is 1 here, where the header
  // linked a face itself.
  EXPECT_EQ(std::vector<int>(h1.ints, h1.ints + 4), (std::vector<int>{1, 1, 2, 1}));
  EXPECT_EQ(h1.reals[0], 0.1);
  // The comparison is exact on purpose: the 1 + 1e-12 written by header() has to arrive as 1.0,
  // not merely close to it.
  EXPECT_EQ(h1.reals[3], 1.0);
  EXPECT_EQ(h1.reals[9], 0.5);  // ring real 6
  // The edge boundary after the face boundary links that face, face kind -2.
  EXPECT_EQ(h2.entity, t("face"));
  EXPECT_EQ(h2.ints[3], -2);
  EXPECT_EQ(h2.ints[2], 1);  // not closed
  // Record 1680 carries the face pair, the 1 and 2 passed to header() as p3 and p4.
  int code = rtc(1680), one = 1, pair[2];
  rm402(&b1, &code, &one, &one, pair);
  EXPECT_EQ(std::vector<int>(pair, pair + 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(zjhost::cam::app_data_text(tags(b1, 1512)[0]), "tool_position(5)");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("old")));
  // The operation's link is replaced, not joined by a second one: the new geometry stands alone in
  // the list.
  EXPECT_EQ(tags(t("op"), 592), std::vector<tag_t>{geometry});
}

// One bad boundary stops the conversion of the whole operation. In the first case both rings name
// boundary 2, so boundary 1 has no ring; in the second the ring for boundary 2 has no header.
TEST_F(Boundaries, ADiscardedBoundaryKeepsTheOldOne) {
  struct Case {
    int first_ring;
    int headers;
  };
  for (Case c : {Case{2, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.first_ring);
    // The log is compared as a whole below, so the line from the first case must be gone before
    // the second runs.
    zjhost::clear_system_log();
    SetUp();
    link_old();
    for (int h = 0; h < c.headers; ++h) header(t("face"));
    ring(c.first_ring, t("c1"));
    ring(2, t("c2"));

    K106_cam_convert_boundary(t("op"), 110);

    EXPECT_EQ(new_geometry(), NULL_TAG);
    EXPECT_EQ(tags(t("op"), 592), std::vector<tag_t>{t("old")});
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("old")));
    EXPECT_EQ(zjhost::system_log(), "k106_cam_bnd: Operation POCKET boundaries not converted, old boundary kept\n");
  }
}

// In the first test the edge boundary borrowed the face of the boundary before it. Here there is
// none to borrow, and the boundary is still converted with face kind -2, its tolerance and its
// member.
TEST_F(Boundaries, AnEdgeBoundaryBeforeAnyFaceKeepsANullLink) {
  link_old();
  header(t("edge"), 0, 1, 0);
  ring(1, t("c1"));
  K106_cam_convert_boundary(t("op"), 110);
  int number = 0;
  tag_t b1 = K106_cam_nth_boundary(new_geometry(), 1, &number);
  ASSERT_NE(b1, NULL_TAG);
  K106BoundaryHeader h;
  K106_cam_read_header(b1, &h);
  EXPECT_EQ(h.entity, NULL_TAG);
  EXPECT_EQ(h.ints[3], -2);
  EXPECT_EQ(h.reals[0], 0.1);
  EXPECT_EQ(tags(b1, 1512).size(), 1u);
}

// Two rings without an object give one log line, not two, and the valid member c1 stays.
TEST_F(Boundaries, InvalidMembersAreDroppedWithOneLine) {
  link_old();
  header(t("face"));
  ring(1, t("c1"));
  ring(1, NULL_TAG);
  ring(1, NULL_TAG);
  K106_cam_convert_boundary(t("op"), 110);
  int number = 0;
  tag_t b1 = K106_cam_nth_boundary(new_geometry(), 1, &number);
  EXPECT_EQ(tags(b1, 1512).size(), 1u);
  EXPECT_EQ(zjhost::system_log(), "k106_cam_bnd: Operation POCKET had invalid boundary members removed\n");
}

// A link of kind 5 marks the operation as converted. Its target here is a plain entity, so the
// kind alone decides, and both links stay in their order.
TEST_F(Boundaries, AnAlreadyConvertedOperationIsLeftAlone) {
  tag_t op = t("op");
  add_link(op, rtc(592), t("c4"), 5);
  link_old();
  header(t("face"));
  ring(1, t("c1"));
  K106_cam_convert_boundary(op, 110);
  EXPECT_EQ(tags(op, 592), (std::vector<tag_t>{t("c4"), t("old")}));
}

TEST_F(Boundaries, OnPartBoundarySidesComeFromSampling) {
  // Unequal sampled values give side 1 and equal ones side 2, while a sleeping member gives 2 even
  // for the pair 1 and -1. A side of 7 stands for a failed sampling that leaves the header alone.
  struct Case {
    bool ok;
    int o1, o2;
    bool sleeping;
    int side;
    bool prototype_asleep = false;  // c2 an occurrence of the sleeping c3
    bool refused = false;           // the sampling meets refused storage, which ends the step
  };
  for (Case c : {Case{true, 1, -1, false, 1}, Case{true, 3, 1, false, 1}, Case{true, 1, 1, false, 2},
                 Case{false, 0, 0, false, 7}, Case{true, 1, -1, true, 2}, Case{true, 1, -1, false, 2, true},
                 Case{true, 1, -1, false, 1, false, true}}) {
    // The trace number does not identify a row: 1 and -1 give 10 - 1 = 9, which four rows share.
    SCOPED_TRACE(c.o1 * 10 + c.o2);
    zjhost::testing::reset();
    b_ = PartBuilder();
    SetUp();
    tag_t op = t("op");
    link_old();
    // Boundary type 3 (not 1), side 7 before.
    header(t("face"));
    {
      tag_t old = t("old");
      int code = rtc(1550), one = 1, item62 = 62, three = 3;
      // This replaces the boundary type that header() has just written as 1, so it has to follow
      // that call.
      rm432(&old, &code, &one, &item62, &one, &three);
    }
    ring(1, t("c1"));
    ring(1, t("c2"));
    if (c.sleeping) RM_set_sleep_state(t("c2"), true);
    // c2 itself stays awake here; that its prototype c3 sleeps must be enough for the same result
    // as a sleeping c2.
    if (c.prototype_asleep) {
      zjhost::occ::set_occurrence(t("c2"), true);
      zjhost::occ::set_prototype(t("c2"), t("c3"));
      RM_set_sleep_state(t("c3"), true);
    }
    zjhost::cam::entity_block(op, "pockep")->set_int(248, 5);
    zjhost::cam::script_sample(c.ok, c.o1, c.o2);
    if (c.refused) {
      // The error has to reach the caller with its own code, and the memory pools must be closed
      // on that way out too. No geometry is read afterwards, hence the continue.
      zjhost::faults().raise("BND_sample", SM_ERROR_NO_MEMORY);
      EXPECT_EQ(zjhost::testing::error_code([&] { K106_cam_convert_boundary(op, 110); }), SM_ERROR_NO_MEMORY);
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      continue;
    }
    // The side before sampling.
    K106_cam_convert_boundary(op, 110);
    int number = 0;
    tag_t b1 = K106_cam_nth_boundary(new_geometry(), 1, &number);
    K106BoundaryHeader h;
    K106_cam_read_header(b1, &h);
    if (c.side == 7) {
      EXPECT_EQ(h.ints[2], 2);  // closed flag: kept as it was
    } else {
      EXPECT_EQ(h.ints[2], c.side);
    }
    // Attribute 5 marks the operation when a member sleeps, directly or through its prototype; in
    // the other rows that get this far the list is empty.
    EXPECT_EQ(zjhost::cam::conversion_attributes(op), c.sleeping || c.prototype_asleep ? std::vector<int>{5} : std::vector<int>{});
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  }
}

}  // namespace

namespace {
// Both headers link the same face, so the result shows which one changed: with a member in the
// geometry the list becomes null, face, and without one both links stay.
TEST(Boundaries330, FirstHeaderLosesItsEntityLink) {
  for (bool members : {true, false}) {
    PartBuilder b;
    b.workPart();
    b.entity(100, 330).as("op");
    b.entity(RM_TYPE_CAM_GEOMETRY, 3).as("geometry");
    b.entity(RM_TYPE_SOLID, 2).as("face");
    b.entity(3).as("curve");
    b.build();
    tag_t op = b.tag("op"), g = b.tag("geometry"), face = b.tag("face"), curve = b.tag("curve");
    add_link(op, rtc(592), g, 3);
    if (members) et0121(&g, &curve);
    add_link(g, rtc(1550), face, 0);
    add_link(g, rtc(1550), face, 0);

    K106_cam_convert_oper_330(op);

    auto headers = tags(g, 1550);
    EXPECT_EQ(headers, members ? (std::vector<tag_t>{NULL_TAG, face}) : (std::vector<tag_t>{face, face}));
  }
}
}  // namespace
