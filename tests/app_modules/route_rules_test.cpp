// Routing design rules: objects, functions and overrides move from the numbered
// sub-records of type-188 entities onto the rule and violation objects.
#include <gtest/gtest.h>

#include <vector>

#include "varnel/app_modules.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {

using Tags = std::vector<tag_t>;

// Checks the design rule conversion end to end on a fresh work part per test. Each test creates
// entities in that part's RM part, fills their numbered sub-records through add, and runs
// RULE_cm_part_convert with a version number. It then compares what the rule or violation object
// holds with what items still reads from the sub-records. The version passed in decides which
// sub-records are converted, so several tests sit right at a limit.
class RouteRules : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("rules.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }
  static void add(tag_t entity, int index, const Tags& tags) {
    const int zero = 0;
    int n = static_cast<int>(tags.size());
    rm204(&entity, &RM__record_type_codes[index], &zero, &n, tags.data());
  }
  // Asks for the count first so the buffer can be sized, then reads that many tags starting at
  // position 1, not 0. With no items the read is skipped and an empty list comes back.
  static Tags items(tag_t entity, int index) {
    int n = 0;
    rm503(&entity, &RM__record_type_codes[index], &n);
    Tags out(static_cast<std::size_t>(n));
    const int first = 1;
    if (n > 0) rm407(&entity, &RM__record_type_codes[index], &first, &n, out.data());
    return out;
  }
  tag_t point() { return zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0); }
  tag_t part_ = NULL_TAG, rm_ = NULL_TAG;
};

TEST_F(RouteRules, NullObjectsGoAndTheRestMoveOntoTheRuleWithItsFunction) {
  tag_t rule = zjhost::routing::create_design_rule(rm_, 0);
  tag_t function = zjhost::routing::create_design_rule(rm_, 2);
  tag_t a = point(), b = point();
  // Two nulls side by side: both must go, and a and b must keep their order.
  add(rule, 1870, {a, NULL_TAG, NULL_TAG, b});
  add(rule, 1872, {function});
  RULE_cm_part_convert(44);
  auto* r = RULE_tag_to_rule(rule);
  EXPECT_EQ(r->AskObjects(), (Tags{a, b}));
  EXPECT_TRUE(items(rule, 1870).empty());
  EXPECT_EQ(OM_ask_tag(r, Orv::Routing::DesignRule::m_functionAttId), function);
  EXPECT_EQ(items(rule, 1872), Tags{function});  // the function sub-record stays
}

// At 33 the 1874 list {a} is set first and then replaced by {b, a} from 1920, giving two
// SetObjects calls. At 34 the 1874 list stays where it is and only one call is made. The final
// objects are equal, so the call count tells the versions apart.
TEST_F(RouteRules, ViolationsTakeOldObjectsUpToV14ThenTheirObjectsAndOverride) {
  for (int version : {33, 34}) {
    SCOPED_TRACE(version);
    tag_t violation = zjhost::routing::create_design_rule(rm_, 1);
    tag_t override_tag = zjhost::routing::create_design_rule(rm_, 3);
    tag_t a = point(), b = point();
    add(violation, 1874, {a});
    add(violation, 1920, {b, a});
    add(violation, 1876, {override_tag});
    zjhost::journal().clear();
    zjhost::journal().watch("Orv::Routing::DesignRuleViolation::SetObjects");
    RULE_cm_part_convert(version);
    auto* v = RULE_tag_to_violation(violation);
    EXPECT_EQ(v->AskObjects(), (Tags{b, a}));
    EXPECT_EQ(zjhost::journal().count("Orv::Routing::DesignRuleViolation::SetObjects"), version <= 33 ? 2u : 1u);
    EXPECT_EQ(items(violation, 1874).empty(), version <= 33);
    EXPECT_TRUE(items(violation, 1920).empty());
    EXPECT_TRUE(items(violation, 1876).empty());
    EXPECT_EQ(OM_ask_tag(v, Orv::Routing::DesignRuleViolation::m_overrideAttId), override_tag);
    // Gone before the next round, whose conversion runs over the same part.
    UPDATE_log_entity_to_delete(violation);
    UPDATE_do_update();
  }
}

// Version 45 leaves even the null entry in place, while 44 still converts. The same rule then
// converts at 30, so the skipped run did not block a later one.
TEST_F(RouteRules, NothingFromQj5OnAndAtV30TheRulesStillConvert) {
  tag_t rule = zjhost::routing::create_design_rule(rm_, 0);
  tag_t a = point();
  add(rule, 1870, {NULL_TAG, a});
  RULE_cm_part_convert(45);
  EXPECT_EQ(items(rule, 1870), (Tags{NULL_TAG, a}));
  RULE_cm_part_convert(30);
  EXPECT_EQ(RULE_tag_to_rule(rule)->AskObjects(), Tags{a});
}

TEST_F(RouteRules, AnErrorOfTheHostReachesTheCaller) {
  tag_t rule = zjhost::routing::create_design_rule(rm_, 0);
  add(rule, 1870, {point()});
  zjhost::faults().raise("rm310", 4711);
  EXPECT_THROW(RULE_cm_part_convert(40), Orv::Error::Exception);
}

}  // namespace
