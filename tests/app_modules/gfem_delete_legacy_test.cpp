// Legacy GFEM clean-up: the order of the visits, what each logs for deletion, what
// survives, and the transient mark on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace vf = varnel::fem;

// Counts the records of one code on an entity. rm503 takes its arguments by address and puts the
// result in n, which starts at 0.
int count(tag_t e, int code) {
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}

// Fills one part with an entity for each kind of visit. The creation order differs from the
// visiting order the first test expects (load is created before t36, sys24 after t35), so that
// order cannot come from the order of creation alone.
class GfemCleanUp : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    b_ = PartBuilder{};
    b_.workPart();
    b_.entity(79).as("t79");
    b_.entity(76).as("t76");
    b_.entity(75).as("t75");
    b_.entity(78).as("t78");
    b_.entity(77).as("t77");
    b_.entity(44).as("t44");
    // The point starts asleep with one record under each of two codes; after the run it must be
    // awake and both codes must count 0.
    b_.entity(vf::kTypeGeometryPoint).as("point").sleeping().ints(vf::kNodeCsysCode, {1}).ints(vf::kOldNodeLinkCode, {2});
    b_.entity(vf::kTypeNode).as("node");
    b_.entity(vf::kTypeOldLoad, 3).as("load").ints(rtc(vf::kOldLoadIndexA), {1});
    b_.link(vf::kLoadNodesCode, 0, "point").link(vf::kLoadNodesCode, 0, "node");
    b_.simpleInts(rtc(vf::kOldLoadIndexC), {7, 8}).ints(rtc(vf::kOldLoadIndexB), {1}).ints(rtc(vf::kOldLoadIndexD), {1});
    b_.entity(36).as("t36");
    b_.entity(vf::kTypePropertySet).as("set").link(rtc(vf::kPropertyLinkIndex), 0, "node");
    // The two elements differ by this record alone: kept has it and stays out of the deletion log,
    // bare lacks it and is logged.
    b_.entity(vf::kTypeElement).as("kept").ints(vf::kElementRecordsCode, {1});
    b_.entity(vf::kTypeElement).as("bare");
    b_.entity(37).as("t37");
    b_.entity(vf::kTypeLocalCsys).as("csys");
    b_.entity(vf::kTypeMaster).as("master");
    b_.entity(vf::kType35).as("t35");
    // sys24 lists one entity that gets deleted (t76) and one that does not (node), so the check
    // can tell the removal of one tag from the emptying of the whole list.
    b_.entity(vf::kTypeSystemData, 24).as("sys24").link(vf::kSystemTagsCode, 0, "t76").link(vf::kSystemTagsCode, 0, "node");
    b_.entity(vf::kTypeSystemData, 23).as("sys23").link(vf::kSystemTagsCode, 0, "master");
    b_.entity(vf::kTypeSystemData, 20).as("sys20");
    part_ = b_.build();
    // The validation object is made directly through OM and RM, after the build because it needs
    // part_. The builder has no label for it, which is why label() handles it apart.
    Orv::OM::Object* v = OM_create_object(Orv::VALIDATIONClassId);
    validation_ = RM_init_entity(v, part_);
  }

  // The journal of the run, labels in place of tags.
  std::vector<std::string> run() {
    // Clearing first keeps the calls made while building out of the compared list.
    zjhost::journal().clear();
    zjhost::journal().watch("UPDATE_log_entity_to_delete");
    GFEM_delete_legacy_entities();
    std::vector<std::string> lines;
    for (const zjhost::Call& c : zjhost::journal().calls()) {
      // The first argument is shown as a label and a second one as logged, so a call on node with
      // the argument 1 reads "es3290(node, 1)". A journaled call needs at least one argument here.
      std::string line = c.name + "(" + label(c.args[0]) + (c.args.size() > 1 ? ", " + c.args[1] : "") + ")";
      lines.push_back(line);
    }
    return lines;
  }
  // Turns a logged tag back into its builder label. A tag that matches nothing is returned as its
  // number, so an unexpected entity still shows up in the failure message.
  std::string label(const std::string& tag) const {
    for (const char* l : {"t79", "t76", "t75", "t78", "t77", "t44", "point", "node", "load", "t36", "set", "kept",
                          "bare", "t37", "csys", "master", "t35", "sys24", "sys23", "sys20"})
      if (std::to_string(b_.tag(l)) == tag) return l;
    return tag == std::to_string(validation_) ? "validation" : tag;
  }

  PartBuilder b_;
  tag_t part_ = NULL_TAG;
  tag_t validation_ = NULL_TAG;
};

TEST_F(GfemCleanUp, VisitsTheTypesInOrderAndKeepsValidationsAndElementsWithRecords) {
  zjhost::fem::set_gfem_data(part_, true);
  // Compared entry by entry, so absences count as well: validation, kept and sys20 must not appear
  // at all, and node, set and t36 must not be logged for deletion. sys24 comes directly after t76,
  // while sys23 comes last.
  const std::vector<std::string> want = {
      "a406(t79)",
      "UPDATE_log_entity_to_delete(t79)",
      "UPDATE_log_entity_to_delete(t76)",
      "UPDATE_log_entity_to_delete(sys24)",
      "UPDATE_log_entity_to_delete(t75)",
      "UPDATE_log_entity_to_delete(t78)",
      "UPDATE_log_entity_to_delete(t77)",
      "UPDATE_log_entity_to_delete(t44)",
      "UPDATE_log_entity_to_delete(point)",
      "UPDATE_log_entity_to_delete(load)",
      "es3690(t36)",
      "es3290(node, 1)",
      "es3393(set, 1)",
      "es3290(node, 1)",
      "UPDATE_log_entity_to_delete(bare)",
      "UPDATE_log_entity_to_delete(t37)",
      "es8190(point)",
      "UPDATE_log_entity_to_delete(csys)",
      "UPDATE_log_entity_to_delete(master)",
      "UPDATE_log_entity_to_delete(t35)",
      "UPDATE_log_entity_to_delete(sys23)",
  };
  EXPECT_EQ(run(), want);
  // Tags taken out of the system data, the old load's records and its point.
  EXPECT_EQ(zjhost::testing::simple_tags(b_.tag("sys24"), vf::kSystemTagsCode), std::vector<tag_t>{b_.tag("node")});
  // Its single tag was master, which is deleted, so no record remains.
  EXPECT_EQ(count(b_.tag("sys23"), vf::kSystemTagsCode), 0);
  tag_t load = b_.tag("load");
  for (int index : {vf::kOldLoadIndexA, vf::kOldLoadIndexB, vf::kOldLoadIndexC, vf::kOldLoadIndexD})
    EXPECT_EQ(count(load, rtc(index)), 0) << index;
  tag_t point = b_.tag("point");
  // The point is woken and stripped of its records in the same run that logs it for deletion.
  EXPECT_FALSE(RM_ask_sleep_state(point));
  EXPECT_EQ(count(point, vf::kNodeCsysCode), 0);
  EXPECT_EQ(count(point, vf::kOldNodeLinkCode), 0);
  EXPECT_EQ(count(b_.tag("set"), rtc(vf::kPropertyLinkIndex)), 0);
  EXPECT_FALSE(zjhost::part_transient(part_));
}

TEST_F(GfemCleanUp, WithoutGfemDataOnlyNonValidationType44Goes) {
  // The type 44 entity goes even without GFEM data, but the validation object stays, and none of
  // the other entities is touched.
  EXPECT_EQ(run(), std::vector<std::string>{"UPDATE_log_entity_to_delete(t44)"});
}

TEST_F(GfemCleanUp, TheTransientMarkEndsAsItBeganOnEveryPath) {
  zjhost::fem::set_gfem_data(part_, true);
  // A mark set by the caller before the run must still be there afterwards. It is cleared below so
  // that the fault cases start unmarked.
  PART_set_transient_mod(part_);
  run();
  EXPECT_TRUE(zjhost::part_transient(part_));
  PART_clear_transient_mod(part_);

  // A host error at any visit's call reaches the caller and leaves no mark.
  const std::pair<const char*, int> faults[] = {
      {"GFEM_has_data", 1}, {"a406", 1},   {"UPDATE_log_entity_to_delete", 1}, {"UPDATE_log_entity_to_delete", 9},
      {"es3690", 1},        {"es3290", 1}, {"es3393", 1},                      {"es8190", 1},
      {"ES_cycle_entities_by_type", 5},
  };
  // The part is not rebuilt between cases and has already been through a full run, so each named
  // call must still happen at least nth times on such a part, or no error would be raised.
  for (const auto& [service, nth] : faults) {
    {
      SCOPED_TRACE(std::string(service) + " " + std::to_string(nth));
      // Drops the fault of the previous case, so that the one raised next is the only one waiting.
      zjhost::faults().clear();
      zjhost::faults().raise(service, 4711, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { GFEM_delete_legacy_entities(); }), 4711);
      EXPECT_FALSE(zjhost::part_transient(part_));
    }
  }
}

}  // namespace
