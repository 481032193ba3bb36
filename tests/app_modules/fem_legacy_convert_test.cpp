// Old finite-element data conversion: which FEM settings each revision writes, the
// node record moves, the element record repair, the system data and the cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::record_text;
using zjhost::testing::rtc;
namespace vf = varnel::fem;

// Runs the old-data conversion on small parts built in memory and reads back what it left in the
// common blocks, the entity records and the call journal. A test builds its part through `b_`,
// puts a revision in the global `revins`, seeds words of `femcom` and `abfem`, and then calls the
// converter, `elm_rm` or a cursor. The blocks and the journal are shared by the whole process, so
// a reset comes before a part is built and the seeding follows the reset.
zjhost::GlobalBlock& femcom() { return *zjhost::block("femcom"); }
zjhost::GlobalBlock& abfem() { return *zjhost::block("abfem"); }

// `rm503` takes its arguments by address and reports through `n`, which starts at 0 so that a call
// that writes nothing counts as no records.
int count(tag_t e, int code) {
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}

class FemLegacy : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    b_ = PartBuilder{};
  }

  // A node with an old node record and old link entries, a second node to link to,
  // and a property set with its old element record (kind 3).
  void build_nodes_and_set() {
    b_.workPart();
    b_.entity(vf::kTypeNode).as("other");
    // The five old items have distinct values so that each can be followed to its new place: 5
    // stays first, 9 becomes item 11 and the three reals become items 12 to 14.
    b_.entity(vf::kTypeNode).as("node").display(1, 1).record(vf::kOldNodeCode, {Element::Int(5), Element::Int(9), Element::Real(1.5),
                                                                   Element::Real(2.5), Element::Real(3.5)});
    // Both entries point at the same node, so the move has to keep duplicates and not merge them.
    b_.link(vf::kOldNodeLinkCode, 0, "other").link(vf::kOldNodeLinkCode, 0, "other");
    b_.entity(vf::kTypePropertySet).as("set").record(rtc(vf::kFemElementIndex), {Element::Tag(0)});
    b_.build();
    tag_t set = b_.tag("set");
    Orv::RM_complex_record* old = RM_ask_complex_record(set, vf::kOldElementRecordCode, 1, 0, 0);
    // 41 and 42 are marks: finding them under the new code shows that the record's contents were
    // carried over.
    old->value = 41;
    old->value2 = 42;
  }

  PartBuilder b_;
};

// One revision with the effects expected of it. A false flag means that the state from before the
// conversion must still be there afterwards.
struct Row {
  int revins;
  bool real960;       // step 11
  bool word2456;      // step 12, R <= 16
  bool bits1764;      // step 12, R <= 18
  bool tolerance592;  // R <= 27
  bool node_record;   // step 9
  bool node_links;    // step 10
  bool element_link;  // elm_rm
};

TEST_F(FemLegacy, EachRevisionWritesItsOwnFieldsAndMovesItsRecords) {
  // The rows stand on both sides of each limit: 12/13 switches from moving the node record to
  // moving the node links, 15/16 ends the links and offset 960, 16/18 ends 2456, 18/27 ends the
  // bits and the element link, and 27/28 ends the tolerance.
  const Row rows[] = {
      {3, true, true, true, true, true, false, true},       {6, true, true, true, true, true, false, true},
      {12, true, true, true, true, true, false, true},      {13, true, true, true, true, false, true, true},
      {15, true, true, true, true, false, true, true},      {16, false, true, true, true, false, false, true},
      {18, false, false, true, true, false, false, true},   {27, false, false, false, true, false, false, false},
      {28, false, false, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.revins);
    // The previous row left its results in the blocks: revision 15 writes 1.0 at offset 960, where
    // revision 16 expects 0.0. The builder is renewed too, so that the names resolve to this row's
    // entities.
    zjhost::testing::reset();
    b_ = PartBuilder{};
    build_nodes_and_set();
    revins = r.revins;
    // Bit 14 is set beforehand to prove that step 12 adds bits 1 and 2 without losing others:
    // 16384 | 6 is 16390. The 99 and 9.0 below must be zeroed up to revision 18 and survive from
    // 27 on.
    femcom().set_int(1764, 1 << 14);
    femcom().set_int(1916, 99);
    femcom().set_real(584, 9.0);
    abfem().set_int(36, 5);
    FEM_convert_legacy_data();

    EXPECT_EQ(femcom().get_real(960), r.real960 ? 1.0 : 0.0);
    EXPECT_EQ(femcom().get_int(2456), r.word2456 ? 3 : 0);
    EXPECT_EQ(femcom().get_int(1764), r.bits1764 ? (1 << 14) | 6 : 1 << 14);
    EXPECT_EQ(femcom().get_int(1916), r.bits1764 ? 0 : 99);
    EXPECT_EQ(femcom().get_real(584), r.bits1764 ? 0.0 : 9.0);
    EXPECT_EQ(femcom().get_real(592), r.tolerance592 ? 0.00001 : 0.0);
    // Step 13 always; steps 4 and 8 only for the oldest form, which this part is not.
    EXPECT_EQ(abfem().get_int(36), 0);
    EXPECT_EQ(femcom().get_real(952), 0.5);
    EXPECT_EQ(femcom().get_int(2408), 7);
    EXPECT_EQ(femcom().get_int(2412), 5);
    // The oldest form would leave 11 here and 0.025 at offset 552, so the zeros show that it did
    // not run, not even at revision 3.
    EXPECT_EQ(femcom().get_int(1796), 0);
    EXPECT_EQ(femcom().get_real(552), 0.0);

    tag_t node = b_.tag("node");
    EXPECT_EQ(count(node, vf::kOldNodeCode), r.node_record ? 0 : 1);
    EXPECT_EQ(count(node, vf::kNodeCode), r.node_record ? 1 : 0);
    if (r.node_record) {
      EXPECT_EQ(record_text(node, vf::kNodeCode, 1), "i:5 i:0 r:0 r:0 - - - - - - i:9 r:1.5 r:2.5 r:3.5");
    }
    EXPECT_EQ(count(node, vf::kOldNodeLinkCode), r.node_links ? 0 : 2);
    if (r.node_links) {
      std::string other = std::to_string(b_.tag("other"));
      // The two old entries end up together in the first new record, one tag after the other.
      EXPECT_EQ(record_text(node, vf::kNodeLinkCode, 1), "t:" + other + " t:" + other + " (partner 671177377)");
    }

    tag_t set = b_.tag("set");
    EXPECT_EQ(count(set, rtc(vf::kFemElementIndex)), r.element_link ? 0 : 1);
    EXPECT_EQ(count(set, rtc(vf::kElementLinkIndex)), r.element_link ? 1 : 0);
    if (r.element_link) {
      Orv::RM_complex_record* moved = zjhost::rm::complex_record(set, vf::kElementLinkCode, 1);
      ASSERT_NE(moved, nullptr);
      EXPECT_EQ(moved->value, 41);
      EXPECT_EQ(moved->value2, 42);
    }
  }
}

TEST_F(FemLegacy, ElementRecordOfAnotherKindStaysAndAMissingRecordIsAnAssertion) {
  build_nodes_and_set();
  revins = 20;
  tag_t set = b_.tag("set");
  // The scripted status makes `es0022` answer 1, so the record does not pass as kind 3 and
  // `elm_rm` must leave it under its old code.
  zjhost::faults().status("es0022", 1);
  elm_rm(&set);
  EXPECT_EQ(count(set, rtc(vf::kFemElementIndex)), 1);
  EXPECT_EQ(count(set, rtc(vf::kElementLinkIndex)), 0);

  // This set gets no element record. `elm_rm` expects exactly one, so at checking level 1 the
  // count of 0 raises the strict assertion whose text is compared below.
  b_.entity(vf::kTypePropertySet).as("bare");
  tag_t bare = b_.last();
  MACH__checking_level = 1;
  EXPECT_EQ(zjhost::testing::error_code([&] { elm_rm(&bare); }), zjhost::kStrictAssertion);
  ASSERT_EQ(zjhost::assertions().size(), 1u);
  EXPECT_EQ(zjhost::assertions()[0].text, "FTN(rm503)(&elm, &FTN_FEMELM_RTC) ==1");
}

TEST_F(FemLegacy, AskLegacyDataReportsThePartsAnswer) {
  b_.workPart();
  tag_t part = b_.build();
  for (unsigned word : {0u, 7u}) {
    zjhost::fem::set_legacy_data(part, word);
    // Neither 5 nor 3 is an expected answer, so both outputs must be written even when the part's
    // word is 0.
    int found = 5;
    unsigned data = 3;
    FEM_ask_legacy_data(&found, &data);
    EXPECT_EQ(found, word != 0 ? 1 : 0);
    EXPECT_EQ(data, word);
  }
}

// The oldest form: a revision-3 part with legacy data and a master without element types.
TEST_F(FemLegacy, OldestFormSetsItsFieldsConvertsLoadSetsAndLinksNodes) {
  b_.workPart();
  b_.entity(vf::kTypeMaster).as("master");
  b_.record(vf::kOldLoadSetCode, {Element::Int(4), Element::Int(12), Element::Real(1), Element::Real(2),
                                  Element::Real(3), Element::Real(4), Element::Real(5), Element::Real(6),
                                  Element::Real(7)});
  b_.entity(vf::kTypeLocalCsys, 1).as("csys").ints(vf::kCsysIdCode, {1});
  b_.entity(vf::kTypeNode).as("node").display(1, 256);
  b_.entity(vf::kType35).as("t35");
  tag_t part = b_.build();
  zjhost::fem::set_legacy_data(part, 1);
  revins = 3;
  // 21 and 22 differ so that the copies can be told apart: offset 1584 feeds 1756 and 1816, offset
  // 1588 feeds the other four.
  femcom().set_int(1584, 21);
  femcom().set_int(1588, 22);
  // Starting with all bits set makes a bit that is wrongly kept or wrongly cleared show in the
  // result.
  femcom().set_int(1764, -1);
  zjhost::block("acom")->set_real(vf::kAcomLengthUnit, 25.4);
  FEM_convert_legacy_data();

  EXPECT_EQ(femcom().get_int(1796), 11);
  EXPECT_EQ(femcom().get_int(1800), 1);
  EXPECT_EQ(femcom().get_int(1220), 4);
  for (int at : {1756, 1816}) EXPECT_EQ(femcom().get_int(at), 21) << at;
  for (int at : {1760, 1748, 1752, 1820}) EXPECT_EQ(femcom().get_int(at), 22) << at;
  // Bits 0 to 3, 14 and 15 cleared in step 8, bits 1 and 2 set again in step 12.
  EXPECT_EQ(femcom().get_int(1764), ~0xC00F | 6);
  EXPECT_EQ(femcom().get_int(1824), 1);
  // A hundredth of the length unit: 25.4 / 100 is 0.254.
  EXPECT_DOUBLE_EQ(femcom().get_real(576), 0.254);
  EXPECT_EQ(femcom().get_real(552), 0.025);

  tag_t master = b_.tag("master");
  // The first 60 characters cover 15 of the 59 items: 4, an inserted 0, 12, the seven reals and
  // five filling zeros.
  EXPECT_EQ(record_text(master, vf::kLoadSetCode, 1).substr(0, 60),
            "i:4 i:0 i:12 r:1 r:2 r:3 r:4 r:5 r:6 r:7 r:0 r:0 r:0 r:0 r:0");
  EXPECT_EQ(zjhost::rm::records(master, vf::kLoadSetCode)[0].elements.size(), 59u);
  std::vector<tag_t> csys = zjhost::testing::simple_tags(b_.tag("node"), vf::kNodeCsysCode);
  EXPECT_EQ(csys, std::vector<tag_t>{b_.tag("csys")});
  ASSERT_EQ(zjhost::journal().calls_of("es0039").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("es0039")[0].line(), "es0039(" + std::to_string(b_.tag("t35")) + ", 0)");
}

TEST_F(FemLegacy, OldestFormIsSkippedWhenTheMasterHasElementTypesUnlessAbridged) {
  b_.workPart();
  b_.entity(vf::kTypeMaster).as("master").text(vf::kElementTypeCode, "Bar");
  tag_t part = b_.build();
  zjhost::fem::set_legacy_data(part, 1);
  revins = 3;
  FEM_convert_legacy_data();
  EXPECT_EQ(femcom().get_int(1796), 0);
  // This word overrides the master's element types. The same part is converted again without a
  // reset, which works because the first run left offset 1796 at 0.
  abfem().set_int(4, 1);
  FEM_convert_legacy_data();
  EXPECT_EQ(femcom().get_int(1796), 11);
}

TEST_F(FemLegacy, SystemDataFillsAScratchBlockSizedFromItsTagsAndClearedPerRun) {
  b_.workPart();
  b_.entity(vf::kTypeNode).as("n");
  b_.entity(vf::kTypeSystemData, 24).as("sys").simpleInts(vf::kSystemIntsCode, {7, 8});
  for (int i = 0; i < 40; ++i) b_.link(vf::kSystemTagsCode, 0, "n");
  // A decoy of another subtype: its 99 must not reach the scratch block, where the first ints stay
  // 7 and 8.
  b_.entity(vf::kTypeSystemData, 20).simpleInts(vf::kSystemIntsCode, {99});
  b_.build();
  revins = 40;
  FEM_convert_legacy_data();
  const vf::SystemScratch& s = vf::system_scratch();
  ASSERT_EQ(s.tags.size(), 40u);
  EXPECT_EQ(s.tags[39], b_.tag("n"));
  EXPECT_EQ(s.ints[0], 7);
  EXPECT_EQ(s.ints[1], 8);
  EXPECT_EQ(s.ints[2], 0);
  ASSERT_EQ(zjhost::journal().calls_of("GFEM_validate_entity_array").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("GFEM_validate_entity_array")[0].args[0], "40");

  // A part without system data reads nothing of the previous one.
  zjhost::testing::reset();
  PartBuilder{}.workPart().build();
  FEM_convert_legacy_data();
  // The list shrinks from 40 to its minimum size and its first entry is cleared, so no tag of the
  // earlier part remains.
  EXPECT_EQ(vf::system_scratch().tags.size(), vf::kMinScratchTags);
  EXPECT_EQ(vf::system_scratch().tags[0], 0u);
  EXPECT_EQ(vf::system_scratch().ints[0], 0);
}

TEST_F(FemLegacy, ListedCursorTakesLiveEntitiesOnMaskedLayersThatAreNotBlanked) {
  zjhost::rm::set_displayable_type(vf::kTypeOldLoad, true);
  b_.workPart();
  b_.entity(vf::kTypeOldLoad).as("on5").display(1, 5);
  b_.entity(vf::kTypeOldLoad).as("off6").display(1, 6);
  b_.entity(vf::kTypeOldLoad).as("blanked").display(1, 5).display(8, 1);
  b_.entity(vf::kTypeOldLoad).as("condemned").display(1, 5).state(RM_STATE_CONDEMNED);
  b_.entity(vf::kTypeOldLoad).as("layer0").display(1, 0);
  b_.entity(vf::kTypeOldLoad).as("layer300").display(1, 300);
  b_.entity(vf::kTypeOldLoad).as("on256").display(1, 256);
  b_.build();
  // The mask holds one bit per layer. 5 and 256 are chosen so that an ordinary layer and the
  // highest accepted one are both covered, while 0 and 300 fall outside the range.
  int mask[vf::kLayerMaskWords] = {};
  for (int layer : {5, 256}) mbtst(mask, &layer);
  auto walk = [&](void (*cursor)(tag_t*, int, const int*)) {
    std::vector<tag_t> seen;
    // A null tag starts the walk, the cursor replaces `t` with the next match, and a null tag
    // coming back ends it.
    for (tag_t t = NULL_TAG;;) {
      cursor(&t, vf::kTypeOldLoad, mask);
      if (t == NULL_TAG) break;
      seen.push_back(t);
    }
    return seen;
  };
  EXPECT_EQ(walk(FEM_next_listed_entity), (std::vector<tag_t>{b_.tag("on5"), b_.tag("on256")}));
  // The two cursors differ in one point: this one also returns the condemned entity. Both skip the
  // blanked one and keep the order in which the entities were built.
  EXPECT_EQ(walk(FEM_next_layer_entity), (std::vector<tag_t>{b_.tag("on5"), b_.tag("condemned"), b_.tag("on256")}));
}

}  // namespace
