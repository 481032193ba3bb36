// The V10.6 operation conversion of a part: dispatch by operation subtype, names
// trimmed, templates built and orphan NCM entities removed; a part with a task is
// left as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// This is a record code in itself and goes to the record calls directly, not through rtc() like
// the others.
constexpr int kOldChain = 1275224867;

void add_link(tag_t holder, int code, tag_t target, int value) {
  int partner = 0, one = 1, record = 0, item = 2;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &item, &one, &value);
}
int count(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// Every operation is given data that a converter would change, so what is left afterwards shows
// which converter ran on it. Build must come before any use of t() or name().
class Driver : public ::testing::Test {
 protected:
  // The flag adds a single type-121 entity and changes nothing else, so the two tests that use it
  // differ by the task alone.
  void Build(bool task) {
    b_.workPart();
    struct Op {
      const char* label;
      const char* name;
      int subtype;  // 0: no M102SC
    };
    // The trailing blanks in three of the names are there to be trimmed. They belong to subtypes
    // 220, 240 and 0, so trimming is seen to be independent of whether a converter exists for the
    // subtype.
    for (Op op : {Op{"chain", "CHAIN ", 220}, Op{"chain460", "", 460}, Op{"groove", "GROOVE", 330},
                  Op{"other", "PLAIN  ", 240}, Op{"other310", "", 310}, Op{"bad", "BAD  ", 0}}) {
      b_.entity(100, op.subtype).as(op.label).name(op.name);
    }
    b_.entity(107, 220).as("pset");
    b_.entity(107, 220).as("next");
    b_.entity(RM_TYPE_CAM_GEOMETRY, 3).as("geometry");
    b_.entity(RM_TYPE_SOLID, 2).as("face");
    b_.entity(RM_TYPE_LINE).as("curve");
    b_.entity(120, 10).as("orphan");
    b_.entity(101).as("obsolete");
    if (task) b_.entity(121).as("task");
    b_.build();
    // The operation "bad" is left out, so it has no header record, and the conversion must report
    // it instead of dispatching it.
    for (const char* op : {"chain", "chain460", "groove", "other", "other310"})
      zjhost::cam::add_operation_header(t(op), RM_ask_entity_subtype(t(op)));
    // 220 converts the chains of its parameter set, 460 (no set) its own.
    zjhost::cam::link_parameter_set(t("chain"), t("pset"));
    // The holder is the parameter set and not the operation, so the chain goes away only if the
    // converter follows the link made just above.
    add_link(t("pset"), kOldChain, t("next"), 5);
    add_link(t("chain460"), kOldChain, t("next"), 6);
    // 330 clears the entity link of its first boundary header.
    add_link(t("groove"), rtc(592), t("geometry"), 3);
    tag_t g = t("geometry"), curve = t("curve");
    // The curve is needed: the first header of a 330 geometry loses its link only when the
    // geometry has a member, as the Boundaries330 test shows.
    et0121(&g, &curve);
    add_link(g, rtc(1550), t("face"), 0);
    // The other subtypes would convert this chain if they were dispatched.
    for (const char* op : {"other", "other310", "bad"}) add_link(t(op), kOldChain, t("next"), 7);
  }
  tag_t t(const char* label) const { return b_.tag(label); }
  std::string name(const char* label) const { return Orv::OM::UserObjectName::Get(t(label)); }
  PartBuilder b_;
};

// Runs the conversion and then the deletion, and checks dispatch by what is left of the old data,
// names by their trimmed form, and templates by counting reference sets.
TEST_F(Driver, OperationsAreConvertedByTheirSubtypeAndTheirNamesTrimmed) {
  Build(false);

  K106_cam_convert();
  K106_cam_delete_obsolete_entities();

  // A count of 0 means that the old chain was taken off its holder: the parameter set for subtype
  // 220, the operation itself for 460.
  EXPECT_EQ(count(t("pset"), kOldChain), 0);
  EXPECT_EQ(count(t("chain460"), kOldChain), 0);
  EXPECT_EQ(zjhost::testing::simple_tags(t("geometry"), rtc(1550)), std::vector<tag_t>{NULL_TAG});
  // A count of 1 shows that these three were not dispatched; any chain converter would have
  // removed the record.
  for (const char* op : {"other", "other310", "bad"}) EXPECT_EQ(count(t(op), kOldChain), 1) << op;
  EXPECT_EQ(name("chain"), "CHAIN");
  EXPECT_EQ(name("other"), "PLAIN");
  EXPECT_EQ(name("bad"), "BAD");
  std::vector<std::string> notes;
  for (const auto& n : zjhost::notes()) notes.push_back(n.text);
  // The three blanks after BAD are two from the stored name and one from the message, so the note
  // is written with the untrimmed name although the name itself ends up trimmed.
  EXPECT_EQ(notes, std::vector<std::string>{"Operation BAD   is missing record M102SC and may be corrupt! Submit a PR."});
  // Templates: "CAM-TASK" with the operations, and a set per operation.
  tag_t task_set = NULL_TAG;
  int sets = 0;
  for (tag_t s : zjhost::rm::entities_of_type(zjhost::rm_part_of(b_.part()), RM_TYPE_REFERENCE_SET)) {
    ++sets;
    // Sets made for single operations have the same type, so the task set is picked by subtype 4
    // together with its name.
    if (RM_ask_entity_subtype(s) == 4 && Orv::OM::UserObjectName::Get(s) == "CAM-TASK") task_set = s;
  }
  ASSERT_NE(task_set, NULL_TAG);
  EXPECT_EQ(zjhost::occ::members(task_set).size(), 6u);
  // Six operations give six sets, and the task set makes seven. The operation without a header is
  // counted too.
  EXPECT_EQ(sets, 7);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("orphan")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t("obsolete")));
}

// The same part with a task: each result is the reverse of the one in the test above, from the old
// chain and the trailing blank to the two entities that stay.
TEST_F(Driver, APartWithATaskIsLeftAlone) {
  Build(true);

  K106_cam_convert();
  K106_cam_delete_obsolete_entities();

  EXPECT_EQ(count(t("pset"), kOldChain), 1);
  EXPECT_EQ(zjhost::testing::simple_tags(t("geometry"), rtc(1550)), std::vector<tag_t>{t("face")});
  EXPECT_EQ(name("chain"), "CHAIN ");
  EXPECT_TRUE(zjhost::notes().empty());
  EXPECT_TRUE(zjhost::rm::entities_of_type(zjhost::rm_part_of(b_.part()), RM_TYPE_REFERENCE_SET).empty());
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("orphan")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t("obsolete")));
}

// The first row meets both conditions and each of the other two drops one, so neither the level
// nor the flag is enough alone.
TEST_F(Driver, TheTraceNeedsCheckingLevel2AndTheCamGroupFlag) {
  struct Case {
    int level;
    int flag;
    bool traced;
  };
  for (Case c : {Case{2, 1, true}, Case{1, 1, false}, Case{2, 0, false}}) {
    SCOPED_TRACE(c.level * 10 + c.flag);
    zjhost::testing::reset();
    b_ = PartBuilder();
    b_.workPart();
    b_.build();
    MACH__checking_level = c.level;
    zjhost::set_debug_flag("cam_group", c.flag);
    K106_cam_convert();
    // The text between the bracket and "): " is left unchecked, so the trace is searched in two
    // pieces and the test does not depend on what stands there.
    bool traced = zjhost::system_log().find("varnel/no/ind/k106_cam_oper(") != std::string::npos &&
                  zjhost::system_log().find("): Converting CAM to V10.6\n") != std::string::npos;
    EXPECT_EQ(traced, c.traced);
    // The checking level is a global, so it goes back to 0 before the next row and before later
    // tests.
    MACH__checking_level = 0;
  }
}

}  // namespace

namespace {

// The three steps in ladder order on a small version-22 part: a surface-contour
// operation whose parameter set lacks M0701C gets an area drive pattern with its
// attributes, templates are built, the orphan NCM and obsolete entities go. With a
// task the part comes out unchanged.
TEST(K106Steps, RunInLadderOrder) {
  // The builder is new in each round and the reset empties the log, which is compared as a whole
  // in both branches.
  for (bool task : {false, true}) {
    SCOPED_TRACE(task);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(22);
    b.entity(100, 210).as("op").name("SC1 ");
    b.entity(107, 210).as("pset").name("PS1");
    b.entity(120, 10).as("orphan");
    b.entity(101).as("obsolete");
    if (task) b.entity(121);
    b.build();
    tag_t op = b.tag("op"), pset = b.tag("pset");
    zjhost::cam::add_operation_header(op, 210);
    zjhost::cam::link_parameter_set(op, pset);
    zjhost::GlobalBlock* contup = zjhost::cam::entity_block(pset, "contup");
    // The 3 stored at offset 264 is the value that comes back below as the step-over direction of
    // the new drive pattern.
    contup->set_int(260, 4);
    contup->set_int(264, 3);

    // Parameter sets are converted before the operations that use them, and entities are removed
    // last.
    K106_cam_convert_psets();
    K106_cam_convert();
    K106_cam_delete_obsolete_entities();

    auto dplink = zjhost::testing::simple_tags(pset, rtc(1668));
    // With a task no drive pattern may exist, so the checks on dplink[0] further down cannot apply
    // and the round ends here.
    if (task) {
      EXPECT_TRUE(dplink.empty());
      EXPECT_EQ(zjhost::system_log(), "");
      EXPECT_EQ(Orv::OM::UserObjectName::Get(op), "SC1 ");
      EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("orphan")));
      continue;
    }
    ASSERT_EQ(dplink.size(), 1u);
    EXPECT_EQ(RM_ask_entity_type(dplink[0]), 125);
    EXPECT_EQ(RM_ask_entity_subtype(dplink[0]), 30);
    // The attribute is read from the entity behind the tag, hence the step from tag to entity
    // first.
    EXPECT_EQ(OM_ask_int(RM_ask_entity_of_tag(dplink[0]), Orv::DPSA_om::stepover_directionAttId), 3);
    EXPECT_EQ(zjhost::system_log(), "k106_cam_pset: Parameter Set PS1 had missing record M0701C added\n");
    EXPECT_EQ(Orv::OM::UserObjectName::Get(op), "SC1");
    // One operation gives one set plus the task set, the same rule that gives seven for six
    // operations.
    EXPECT_EQ(zjhost::rm::entities_of_type(zjhost::rm_part_of(b.part()), RM_TYPE_REFERENCE_SET).size(), 2u);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("orphan")));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("obsolete")));
  }
}

}  // namespace

namespace {

// A host error inside a converter ends the step; pools, relationship cycles and the
// current-operation block are as they were.
TEST(K106Steps, AHostErrorInAConverterLeavesNothingOpen) {
  // The operation gets a header, old geometry and an item on a face, enough for its converter to
  // reach the call that is made to fail.
  PartBuilder b;
  b.workPart().version(22);
  b.entity(100, 230).as("op");
  b.entity(RM_TYPE_CAM_GEOMETRY, 2).as("old");
  b.entity(RM_TYPE_SOLID, 2).as("face");
  b.entity(100, 240).as("before");
  b.build();
  tag_t op = b.tag("op"), old = b.tag("old"), face = b.tag("face");
  zjhost::cam::add_operation_header(op, 230);
  add_link(op, rtc(592), old, 2);
  int code = rtc(1278), partner = rtc(1279), one = 1, twelve = 12, item50 = 50, record = 0;
  rm241(&old, &code, &partner, &one, &face, &record);
  int ints[12] = {3};
  rm432(&old, &code, &record, &item50, &twelve, ints);
  revins = 20;
  // The block holds another operation's tag beforehand, so a converter that left its own operation
  // there would be caught by the last check.
  zjhost::block("edblkp")->set_tag(0, b.tag("before"));
  zjhost::faults().raise("kfp000", 4242);

  // The error must pass through to the caller as an exception and not be swallowed by the
  // conversion.
  EXPECT_THROW(K106_cam_convert(), Orv::Error::Exception);

  // The fault is lifted before the state is checked, so it cannot affect these calls or a later
  // test.
  zjhost::faults().clear();
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
  EXPECT_EQ(zjhost::block("edblkp")->get_tag(0), b.tag("before"));
}

}  // namespace
