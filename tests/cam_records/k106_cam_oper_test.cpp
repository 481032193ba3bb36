// V10.6 operation geometry members: items in groups of one matrix geometry, cut
// levels of subtype 260 and linked-entity chains.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_objects_qj4_qj7.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/kernel.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

std::vector<tag_t> tags(tag_t e, int index) { return zjhost::testing::simple_tags(e, rtc(index)); }

// rm241 makes the link record and hands its number back through record, which rm432 needs to write
// the value at item 2 of that same record. Further calls on one holder add further records, so the
// order of calls is the order of the links.
void add_link(tag_t holder, int code, tag_t target, int value) {
  int partner = 0, one = 1, record = 0, item = 2;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &item, &one, &value);
}

// One old member record: tag, reals 2..13, ints 50..61 (given by item number).
void add_member(tag_t old, tag_t member, std::vector<std::pair<int, int>> ints,
                std::vector<std::pair<int, double>> reals = {}) {
  int code = rtc(1278), partner = 0, one = 1, record = 0;
  rm241(&old, &code, &partner, &one, &member, &record);
  double r[12] = {};
  int i[12] = {};
  // Callers name items by number, so real item 2 lands in r[0], int item 52 in i[2] and int item
  // 56 in i[6]. The range is not checked: real items must lie in 2 to 13 and int items in 50 to
  // 61, or the write leaves the array. Items not named stay zero.
  for (auto [item, v] : reals) r[item - 2] = v;
  for (auto [item, v] : ints) i[item - 50] = v;
  int twelve = 12, ritem = 2, iitem = 50;
  rm433(&old, &code, &record, &ritem, &twelve, r);
  rm432(&old, &code, &record, &iitem, &twelve, i);
}

// The ints (a, b, 0) of an item.
std::vector<int> item_ints(tag_t item) {
  int code = rtc(1674), one = 1, item14 = 14, three = 3, v[3];
  rm422(&item, &code, &one, &item14, &three, v);
  return {v[0], v[1], v[2]};
}

// The operation reaches the old kind-2 geometry through its parameter set. A test fills that
// geometry with member records, sets the drive method in contup at 260 and then runs the
// conversion, which reads both.
class Members : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.workPart();
    b_.entity(100, 210).as("op").name("OP1");
    b_.entity(107, 210).as("pset");
    b_.entity(RM_TYPE_CAM_GEOMETRY, 2).as("old");
    for (const char* f : {"f1", "f2", "f3", "f4"}) b_.entity(RM_TYPE_SOLID, 2).as(f);
    b_.build();
    zjhost::cam::link_parameter_set(t("op"), t("pset"));
    add_link(t("pset"), rtc(592), t("old"), 2);
  }
  tag_t t(const char* label) const { return b_.tag(label); }
  // The matrix the holder links with kind 9 and its groups by number.
  std::vector<tag_t> groups_of_matrix() {
    // Link numbers start at 1. The walk stops at the first kind-9 link; without one the result is
    // empty, which the method-four test uses to show that no matrix is left on the parameter set.
    tag_t pset = t("pset");
    int n = gmi138(&pset);
    for (int i = 1; i <= n; ++i) {
      int kind = 0, error = 0;
      tag_t tag = NULL_TAG;
      et0133(&pset, &i, &kind, &tag, &error);
      if (kind == 9) return tags(tag, 1676);
    }
    return {};
  }
  PartBuilder b_;
};

TEST_F(Members, KindsGoToTheirGroupsAndSecondaryLinks) {
  zjhost::block("contup")->set_int(260, 3);
  // kind 1; kind 12 with b = 2; kind 22 becomes its secondary link; kind 11 with b = 1;
  // kind 21 after it is dropped; kind 7 is skipped.
  add_member(t("old"), t("f1"), {{50, 1}});
  // Int 56 is 1 here but 0 in the kind-11 record below. This item takes the kind-22 record that
  // follows it as its secondary link, while the kind-11 item gets none from the kind-21 record.
  // The order of these calls is therefore part of the test.
  add_member(t("old"), t("f2"), {{50, 12}, {56, 1}, {52, 2}});
  add_member(t("old"), t("f3"), {{50, 22}});
  add_member(t("old"), t("f4"), {{50, 11}, {52, 1}});
  add_member(t("old"), t("f1"), {{50, 21}});
  add_member(t("old"), t("f2"), {{50, 7}});

  EXPECT_EQ(K106_cam_convert_members(t("op"), 210), NULL_TAG);  // no third group for method 3

  auto groups = groups_of_matrix();
  ASSERT_EQ(groups.size(), 2u);
  // Six old records end as three items: the kinds 1 and 11 in the first group, the kind 12 in the
  // second, with int 52 kept as the middle int of the item.
  auto g1 = tags(groups[0], 1512), g2 = tags(groups[1], 1512);
  ASSERT_EQ(g1.size(), 2u);
  ASSERT_EQ(g2.size(), 1u);
  EXPECT_EQ(tags(g1[0], 1674), std::vector<tag_t>{t("f1")});
  EXPECT_EQ(item_ints(g1[1]), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(item_ints(g2[0]), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(tags(g2[0], 1644), std::vector<tag_t>{t("f3")});
  EXPECT_TRUE(tags(g1[1], 1644).empty());
  EXPECT_EQ(RM_ask_entity_of_tag(g1[0])->GetClassId(), Orv::CAMGM_itemClassId);
  EXPECT_EQ(RM_ask_entity_subtype(g1[0]), 9);
  // The old link is gone and the old geometry entity logged for deletion.
  EXPECT_EQ(tags(t("pset"), 592).size(), 1u);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("old")));
}

TEST_F(Members, DefaultEngageRetractSlotsWriteNothing) {
  zjhost::block("contup")->set_int(260, 4);
  add_member(t("old"), t("f1"), {{50, 1}});
  add_member(t("old"), t("f2"), {{50, 2}, {52, 5}});
  // Six slots per member: defaults 240, 240, 250, 250, 230, 230 for member 1; member 2's
  // slots 7..12 hold other types in its kind-2 pair (11, 12).
  for (int type : {240, 240, 250, 250, 230, 230, 240, 240, 250, 250, 231, 232}) add_link(t("old"), rtc(592), t("f3"), type);

  K106_cam_convert_members(t("op"), 210);

  auto groups = groups_of_matrix();
  ASSERT_EQ(groups.size(), 2u);
  tag_t item1 = tags(groups[0], 1512)[0], item2 = tags(groups[1], 1512)[0];
  EXPECT_EQ(zjhost::cam::app_data_text(item1), "");
  // Member n owns slots 6(n-1)+1 to 6n, so member 2's last pair is slots 11 and 12. Their types
  // 231 and 232 differ from the default 230 and are written with the tag they link; its 240 and
  // 250 pairs are defaults and leave no text. The 5 is the member's int 52.
  EXPECT_EQ(zjhost::cam::app_data_text(item2), "avoidance(5) engret30_231(" + std::to_string(t("f3")) +
                                                   ") engret30_232(" + std::to_string(t("f3")) + ")");
  // Slots written out are cleared.
  auto slots = tags(t("old"), 592);
  // A cleared slot keeps its record with a null tag, so later indices do not shift: index 10 is
  // slot 11. Slot 1 held a default type and keeps its link.
  EXPECT_EQ(slots[10], NULL_TAG);
  EXPECT_EQ(slots[0], t("f3"));
}

TEST_F(Members, MethodFourMakesAThirdGroupForFaceMembers) {
  zjhost::block("contup")->set_int(260, 4);
  add_member(t("old"), t("f1"), {{50, 3}, {55, 3}});
  // A kind-13 record makes no item. Its ints 52, 54 and 55 (7, 8 and 2) are expected in contup at
  // 256, 264 and 296 instead.
  add_member(t("old"), t("f2"), {{50, 13}, {51, 212}, {52, 7}, {54, 8}, {55, 2}});
  tag_t g3 = K106_cam_convert_members(t("op"), 210);
  ASSERT_NE(g3, NULL_TAG);
  auto items = tags(g3, 1512);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(item_ints(items[0]), (std::vector<int>{1, 0, 0}));
  // The feed rate index is int 55 less one: 3 becomes 2.
  EXPECT_EQ(zjhost::cam::app_data_text(items[0]), "feedrate(2,0) orientation(1,1)");
  zjhost::GlobalBlock* cu = zjhost::block("contup");
  EXPECT_EQ(cu->get_int(256), 7);
  EXPECT_EQ(cu->get_int(264), 8);
  EXPECT_EQ(cu->get_int(296), 2);
  // Both other groups are empty: no group list, the matrix is logged for deletion.
  EXPECT_TRUE(groups_of_matrix().empty());
}

// The index is normally lowered by one, which would overflow a signed int at INT_MIN, so the
// conversion has to keep that value as it is. The read-back index starts at 0 to show that the
// reader really filled it.
TEST_F(Members, AFeedRateIndexAtTheBottomOfTheRangeStaysThere) {
  zjhost::block("contup")->set_int(260, 4);
  add_member(t("old"), t("f1"), {{50, 3}, {55, INT_MIN}});
  tag_t g3 = K106_cam_convert_members(t("op"), 210);
  ASSERT_NE(g3, NULL_TAG);
  auto items = tags(g3, 1512);
  ASSERT_EQ(items.size(), 1u);
  int index = 0;
  double value = -1.0;
  ASSERT_TRUE(MGAP_read_feedrate(items[0], &index, &value));
  EXPECT_EQ(index, INT_MIN);
}

// The record count is the top plus one per level, with the levels capped at ten: 0 gives 1, 2
// gives 3 and 99 gives 11. An operation that already links a kind-11 geometry gets no records
// added, hence 0.
TEST(CutLevels, TopAndEachLevelUpToTheBlocksTen) {
  struct Case {
    int levels;
    bool existing;
    int records;
  };
  for (Case c : {Case{0, false, 1}, Case{2, false, 3}, Case{99, false, 11}, Case{2, true, 0}}) {
    SCOPED_TRACE(c.levels);
    PartBuilder b;
    b.workPart();
    b.entity(100, 260).as("op");
    b.entity(RM_TYPE_CAM_GEOMETRY, 11).as("levels");
    b.build();
    tag_t op = b.tag("op");
    if (c.existing) add_link(op, rtc(592), b.tag("levels"), 11);
    zjhost::GlobalBlock* cav = zjhost::cam::entity_block(op, "cavitp");
    cav->set_int(388, c.levels);
    cav->set_real(256, 10.0);
    // Level n has its depth at 80 + 8(n-1) and a second value at 160 + 8(n-1), so 88 and 168
    // belong to level 2. Ten reals fit between 80 and 160.
    cav->set_real(80, 1.0);
    cav->set_real(88, 2.5);
    cav->set_real(168, 0.7);
    zjhost::cam::entity_block(op, "millgp")->set_real(608, 1.0);

    K106_cam_convert_oper_260(op);

    int kind = 11, error = 0;
    tag_t levels = NULL_TAG;
    // gmi136 takes no holder argument, so the operation has to be set in edblkp first.
    zjhost::block("edblkp")->set_tag(0, op);
    gmi136(&kind, &error, &levels);
    int code = rtc(1672), one = 1, two = 2, item2 = 2, four = 4;
    EXPECT_EQ(rm503(&levels, &code, nullptr), c.records);
    if (c.records < 3) continue;
    double p[4];
    rm423(&levels, &code, &two, &item2, &four, p);
    // Record 1 is the top, so level n is record n + 1. Depths count from the top at 10 along +z,
    // not from the level before: 10 - 1 = 9 here, and 10 - 2.5 = 7.5 for the next one.
    EXPECT_EQ(std::vector<double>(p, p + 4), (std::vector<double>{0, 0, 9.0, 0}));
    int three = 3;
    rm423(&levels, &code, &three, &item2, &four, p);
    EXPECT_EQ(std::vector<double>(p, p + 4), (std::vector<double>{0, 0, 7.5, 0.7}));
    int header = rtc(1756);
    EXPECT_EQ(rm503(&levels, &header, nullptr), 1);
    (void)one;
  }
}

// With 50000 linked sets, a walk that nested one call per link could exhaust the stack. Checking
// the last link is enough to show that the walk got to the end of the chain.
TEST(LinkedChains, ALongChainIsRewrittenWhole) {
  PartBuilder b;
  b.workPart();
  b.build();
  tag_t rm = zjhost::rm_part_of(b.part());
  std::vector<tag_t> chain;
  for (int i = 0; i < 50000; ++i) chain.push_back(zjhost::rm::create_entity(rm, 107, 220));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) add_link(chain[i], 1275224867, chain[i + 1], 5);

  K106_cam_convert_linked_chains(chain[0]);

  EXPECT_EQ(tags(chain[chain.size() - 2], 1586), std::vector<tag_t>{chain.back()});
  int old = 1275224867;
  EXPECT_EQ(rm503(&chain[chain.size() - 2], &old, nullptr), 0);
}

TEST(LinkedChains, RewrittenAtEveryDepthAndCyclesEnd) {
  PartBuilder b;
  b.workPart();
  for (const char* e : {"a", "b", "c", "d"}) b.entity(107, 220).as(e);
  b.build();
  tag_t a = b.tag("a"), bb = b.tag("b"), c = b.tag("c"), d = b.tag("d");
  add_link(a, 1275224867, bb, 5);
  add_link(bb, 1275224867, c, 6);
  add_link(c, 1275224867, d, 7);
  // Without a stop at sets already handled, this link would keep the walk going round. It must
  // still be rewritten itself, as the check on d shows.
  add_link(d, 1275224867, a, 8);  // back to the start

  K106_cam_convert_linked_chains(a);

  for (tag_t e : {a, bb, c, d}) {
    int old = 1275224867;
    EXPECT_EQ(rm503(&e, &old, nullptr), 0);
  }
  EXPECT_EQ(tags(a, 1586), std::vector<tag_t>{bb});
  EXPECT_EQ(tags(c, 1586), std::vector<tag_t>{d});
  EXPECT_EQ(tags(d, 1586), std::vector<tag_t>{a});
  // Each link was given its own value, so reading 7 on c shows that the value moved with its own
  // link.
  int code = rtc(1586), one = 1, item = 2, v = 0;
  rm422(&c, &code, &one, &item, &one, &v);
  EXPECT_EQ(v, 7);
}

}  // namespace

namespace {
// The holder is marked with attribute 110 when a face needs remapping and revins is 20. The other
// cases change one condition each: revins 21, no remap needed, or a failing kfp000.
TEST(FaceCheck, RemappedFacesOfOldPartsMarkTheHolder) {
  struct Case {
    int revins;
    bool remap;
    int fail;  // status injected into kfp000
    bool marked;
  };
  for (Case c : {Case{20, true, 0, true}, Case{21, true, 0, false}, Case{20, false, 0, false},
                 Case{20, true, 3, false}}) {
    SCOPED_TRACE(c.revins * 10 + c.fail);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(100, 230).as("op");
    b.entity(RM_TYPE_CAM_GEOMETRY, 2).as("old");
    b.entity(RM_TYPE_SOLID, 2).as("face");
    b.entity(RM_TYPE_SOLID, 3).as("edge");
    b.build();
    tag_t op = b.tag("op"), old = b.tag("old");
    add_link(op, rtc(592), old, 2);
    add_member(old, b.tag("face"), {{50, 3}});
    add_member(old, b.tag("edge"), {{50, 3}});
    revins = c.revins;
    zjhost::kernel::set_remap_needed(b.tag("face"), c.remap);
    // The edge needs remapping in all cases, yet the third case expects no mark, so a member of
    // solid subtype 3 must not count.
    zjhost::kernel::set_remap_needed(b.tag("edge"), true);
    if (c.fail != 0) zjhost::faults().status("kfp000", c.fail);

    K106_cam_convert_oper_230(op);

    EXPECT_EQ(zjhost::cam::conversion_attributes(op), c.marked ? std::vector<int>{110} : std::vector<int>{});
    // Memory pools must be released on the failing path too.
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  }
}
}  // namespace
