// The boundary pass of V10-era operations: old member and header records as items,
// face items rebuilt through the boundary work, and user boundaries of pocket
// operations rebuilt through the "USRSTR" work file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boundary_records.h"
#include "cam_records/bndml_convert.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

using namespace boundary_records;

// Shared setup for the boundary tests. The tags in op_ and pset_ mean something only after make()
// has run. A test that loops over cases calls reset() first and make() second, so that no part,
// block or record of one case reaches the next.
class OperBoundaries : public ::testing::Test {
 protected:
  // An operation of the subtype with its parameter set, and `curves` curves c1, c2, ...
  void make(int subtype, int curves = 3) {
    b_ = PartBuilder();
    b_.workPart().version(18);
    b_.entity(107, subtype).as("pset");
    b_.entity(100, subtype).as("op").link(zjhost::cam::pset_link_code(), 0, "pset");
    b_.entity(RM_TYPE_SOLID, 2).as("face");
    for (int i = 1; i <= curves; ++i) b_.entity(9).as("c" + std::to_string(i));
    b_.build();
    op_ = b_.tag("op");
    pset_ = b_.tag("pset");
    zjhost::cam::add_operation_header(op_, subtype);
  }
  // A geometry of the kind linked to the operation.
  tag_t geometry(int kind) {
    // gmib00 is given a kind but no operation, so the operation has to stand in word 0 of "edblkp"
    // before the call. linked() follows the same order.
    zjhost::block("edblkp")->set_tag(0, op_);
    int mode = 1, error = 0;
    tag_t g = NULL_TAG;
    gmib00(&kind, &mode, &g, &error);
    return g;
  }
  // Looks the geometry up again instead of reusing the tag from geometry(), because the pass may
  // leave the operation linked to a different geometry than the one the test filled.
  tag_t linked(int kind) {
    zjhost::block("edblkp")->set_tag(0, op_);
    int error = 0;
    tag_t g = NULL_TAG;
    gmi136(&kind, &error, &g);
    return g;
  }
  zjhost::GlobalBlock& image(tag_t e, const char* name) { return *zjhost::cam::entity_block(e, name); }
  tag_t t(const std::string& label) { return b_.tag(label); }
  PartBuilder b_;
  tag_t op_ = NULL_TAG, pset_ = NULL_TAG;
};

TEST_F(OperBoundaries, UserBoundaryOfAPocketKeepsItsItemsByType) {
  // With types 1 and 2 the numbers 1, 1, 2, 2, 3 leave three items, as many as there are distinct
  // numbers, from c1 to c5. Type 3 keeps all five. Whatever the type was, it reads 3 afterwards,
  // except that a boundary without items ends with type 0.
  struct Case {
    int type;
    std::vector<int> numbers;
    int kept, type_after;
  } cases[] = {{1, {1, 1, 2, 2, 3}, 3, 3}, {2, {1, 1, 2, 2, 3}, 3, 3}, {3, {1, 1, 2, 2, 3}, 5, 3}, {1, {}, 0, 0}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    make(110, 5);
    image(pset_, "pockep").set_int(296, c.type);
    image(pset_, "millgp").set_int(1012, 6);
    const tag_t g4 = geometry(4);
    for (std::size_t i = 0; i < c.numbers.size(); ++i) user_item(g4, t("c" + std::to_string(i + 1)), c.numbers[i]);
    int s = 110;
    cam_convert_pocket_boundaries(&s, &op_);
    EXPECT_EQ(image(pset_, "pockep").get_int(296), c.type_after) << c.type;
    EXPECT_EQ(count_of(g4, kUserBoundary), 0);
    EXPECT_EQ(items(linked(4)), c.kept) << c.type;
    EXPECT_EQ(zjhost::files::open_work_files(), 0);
    int values[3] = {}, error = 0, one = 1;
    et1158(&op_, &one, values, &error);
    // With items left, the geometry stays and the first value from et1158 is 1. Without any, the
    // geometry is logged for deletion and that value is 0.
    if (c.kept > 0) {
      EXPECT_EQ(item_entity(linked(4), 1), t("c1"));
      EXPECT_EQ(item_entity(linked(4), c.kept), t("c5"));
      EXPECT_EQ(image(pset_, "millgp").get_int(1012), 8);
      EXPECT_EQ(values[0], 1);
      EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(g4));
    } else {
      EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(g4));
      EXPECT_EQ(values[0], 0);
    }
    // The floor item: no face on the operation's boundary, so a point and a direction.
    const tag_t floor = linked(2);
    ASSERT_EQ(items(floor), 1);
    EXPECT_EQ(item_ints(floor, 1)[0], 1);
    EXPECT_EQ(item_ints(floor, 1)[1], 2);
  }
}

// Members are expected first, as items 1 to 3 in the order they were added, then the two headers
// as items 4 and 5, which carry no entity. The kinds of the two headers depend on the subtype: 1
// then 2 for 110, but 3 then 1 for 310.
TEST_F(OperBoundaries, OldMembersAndHeadersBecomeItems) {
  struct Case {
    int subtype;
    int first_kind, other_kind;
  } cases[] = {{110, 1, 2}, {210, 1, 2}, {310, 3, 1}, {320, 1, 1}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    make(c.subtype);
    // Subtypes below 300 use milling member records on geometry kind 1, the others lathe member
    // records on kind 3.
    const bool mill = c.subtype < 300;
    const tag_t g = geometry(mill ? 1 : 3);
    old_member(g, mill, t("c1"), 1);
    old_member(g, mill, t("c2"), 1);
    old_member(g, mill, t("c3"), 2);
    old_header(g, 11);
    old_header(g, 12);
    cam_convert_oper_boundaries(op_);
    EXPECT_EQ(count_of(g, mill ? kMillMember : kLatheMember), 0) << c.subtype;
    EXPECT_EQ(count_of(g, kHeader), 0);
    ASSERT_EQ(items(g), 5) << c.subtype;
    EXPECT_EQ(item_entity(g, 3), t("c3"));
    EXPECT_EQ(item_ints(g, 3)[1], 2);
    EXPECT_EQ(item_ints(g, 4)[0], c.first_kind);
    EXPECT_EQ(item_ints(g, 5)[0], c.other_kind);
    EXPECT_EQ(item_entity(g, 4), NULL_TAG);
  }
}

TEST_F(OperBoundaries, AGeometryMarkedConvertedKeepsItsMembersAndARangeProblemIsMarkedOnce) {
  make(110);
  const tag_t g = geometry(1);
  old_member(g, true, t("c1"), 1);
  // The mark is set before the pass runs, so the old member must survive and no item may appear.
  int code = kConverted, record = 0;
  rm206(&g, &code, &record);
  cam_convert_oper_boundaries(op_);
  EXPECT_EQ(count_of(g, kMillMember), 1);
  EXPECT_EQ(items(g), 0);

  zjhost::testing::reset();
  make(110);
  const double range[2] = {0.0, 1.0}, ends[6] = {};
  zjhost::kernel::set_curve_ends(t("c1"), range, ends);
  zjhost::kernel::set_curve_ends(t("c2"), range, ends);
  const tag_t g2 = geometry(1);
  // Both curves run from 0 to 1. The first member, 0.2 to 0.8, fits; the second ends at 1.8,
  // beyond the range; the third starts at -3.0, before it. e7009 is therefore called for the first
  // two only, and all three members still become items.
  old_member(g2, true, t("c1"), 1, 0.2, 0.8);
  old_member(g2, true, t("c2"), 1, 0.2, 1.8);
  old_member(g2, true, t("c2"), 1, -3.0, 0.8);
  zjhost::faults().count_calls(true);
  cam_convert_oper_boundaries(op_);
  EXPECT_EQ(zjhost::faults().call_counts().at("e7009"), 2);  // checks stop at the first problem
  zjhost::faults().clear();
  const auto attrs = zjhost::cam::conversion_attributes(op_);
  EXPECT_EQ(std::count(attrs.begin(), attrs.end(), 3), 1);
  EXPECT_EQ(items(g2), 3);
}

class FaceItems : public OperBoundaries {
 protected:
  void prepare(int flag_word) {
    make(210);
    image(op_, "millgp").set_int(1128, 1);
    image(op_, "millgp").set_int(1144, flag_word);
    // One loop of two curves, which together with its header accounts for the three items expected
    // on the new geometry.
    zjhost::cam::script_face_loops(t("face"), {{t("c1"), t("c2")}});
    old_ = geometry(1);
    old_member(old_, true, t("c3"), 1);
    const tag_t g2 = geometry(2);
    zjhost::GlobalBlock& m = *zjhost::block("mgeom");
    const auto add = [&](int kind, tag_t entity) {
      // gmib01 receives only a class, so geometry, entity and kind travel through "mgeom".
      // Clearing the block first keeps words of the previous item out of the next one.
      m.clear();
      m.set_tag(496, g2);
      m.set_tag(488, entity);
      m.set_int(440, kind);
      int cls = 2, e = 0;
      gmib01(&cls, &e);
    };
    add(14, t("face"));
    add(16, t("c1"));
    add(3, t("c2"));  // not a face item: stays
  }
  tag_t old_ = NULL_TAG;
};

TEST_F(FaceItems, BoundaryFlagFromTheMillingWord) {
  struct Case {
    // The flag is 1 for the word 1 alone. The word 7 has its lowest bit set as well and still
    // gives 0, so this is a comparison of the whole word and not a bit test.
    int word, flag;
  } cases[] = {{1, 1}, {2, 0}, {7, 0}, {0, 0}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    prepare(c.word);
    cam_convert_oper_boundaries(op_);
    const tag_t g1 = linked(1);
    ASSERT_NE(g1, old_);                // the members now sit on a new geometry
    ASSERT_EQ(items(g1), 3) << c.word;  // header, two members of the face's loop
    EXPECT_EQ(item_ints(g1, 1)[0], 1);
    EXPECT_EQ(item_ints(g1, 1)[1], c.flag) << c.word;
    EXPECT_EQ(item_entity(g1, 2), t("c1"));
    ASSERT_EQ(items(linked(2)), 1);  // face items deleted
    EXPECT_EQ(item_ints(linked(2), 1)[0], 3);
    EXPECT_EQ(image(pset_, "millgp").get_int(1128), 0);
    EXPECT_EQ(image(pset_, "millgp").get_int(1144), 0);
    EXPECT_EQ(zjhost::cam::boundary_work_open(), 0);
  }
}

// Every host service the pass calls, failing at its last call, reaches the caller with
// the update lock, the work files and the boundary work given back.
TEST_F(FaceItems, AHostErrorAtAnyCallReachesTheCallerWithEverythingRestored) {
  const auto scenarios = {0, 1};
  for (int scenario : scenarios) {
    // Rebuilds the whole scenario before each run, since a pass changes the part. The counting run
    // and the failing runs start from the same state, so call number nth is the same call in both.
    const auto setup = [this, scenario] {
      zjhost::testing::reset();
      if (scenario == 0) {
        prepare(1);
      } else {
        make(110, 2);
        image(pset_, "pockep").set_int(296, 1);
        const tag_t g4 = geometry(4);
        user_item(g4, t("c1"), 1);
        user_item(g4, t("c2"), 2);
      }
    };
    setup();
    zjhost::faults().count_calls(true);
    cam_convert_oper_boundaries(op_);
    // A copy, because clear() follows before the counts are used.
    auto counts = zjhost::faults().call_counts();
    zjhost::faults().clear();
    // Guards against an empty or nearly empty count, with which the loop below would pass without
    // testing anything.
    ASSERT_GE(counts.size(), 10u);
    counts.erase("SM_free_to_mark");  // a storage mark given back never fails the step
    for (const auto& [name, calls] : counts) {
      // The first call fails before much has been done, the last one when the most has to be given
      // back. For a service called once both values are 1.
      for (int nth : {1, calls}) {
        SCOPED_TRACE(name + " #" + std::to_string(nth));
        setup();
        zjhost::faults().raise(name, 4242, nth);
        EXPECT_EQ(zjhost::testing::error_code([this] { cam_convert_oper_boundaries(op_); }), 4242);
        // Cleared before the state is queried, so that the injected error cannot hit the checks
        // themselves.
        zjhost::faults().clear();
        EXPECT_EQ(zjhost::cam::boundary_work_open(), 0);
        EXPECT_EQ(zjhost::files::open_work_files(), 0);
        EXPECT_EQ(zjhost::cmem_live_pools(), 0);
        EXPECT_FALSE(UPDATE_ask_lock_state());
      }
    }
  }
}

}  // namespace
