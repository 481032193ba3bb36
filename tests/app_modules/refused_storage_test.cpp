// Storage refused to the routing step, one allocation at a time over its run on the
// routing part of the fixtures: a refusal the step meets ends it with the storage error
// (a multiplier or offset field printed as text), or the step went through and wrote
// what the clean run wrote.
#include <gtest/gtest.h>

#include <vector>

#include "../refused_storage.h"
#include "varnel/app_modules.h"
#include "zjhost/part.h"

namespace {

TEST(RoutingRefusedStorage, EveryRefusalTheStepMeetsEndsTheStepOrChangesNothing) {
  const std::vector<refused_storage::FixtureStep> steps = {
      {"routing-v38.json", "ROUTE_part_convert", [] { ROUTE_part_convert(38); }},
      {"routing-v38.json", "route_convert_routing_lists",
       [] { route_convert_routing_lists(38, PART_ask_rm_part_of_part(CONTEXT_ask_work_part())); }},
  };
  const refused_storage::Tally t = refused_storage::each_fixture_step(steps, refused_storage::fails_or_writes_the_same);
  EXPECT_GT(t.library, 0);
}

}  // namespace
