// The obsolete CAM record subtypes of record type 125 map to the host's CAM classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/legacy.h"
#include "zjhost/cam_objects.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Runs the registration twice and checks it from two sides: the journal's recorded calls show the
// order and arguments, and the host's lookup shows the resulting mappings.
TEST(ObsoleteCamClasses, EightMappingsInOrder) {
  zjhost::journal().watch("RM_set_type_class_mapping");
  K160_init_obsoleted_om_modules();
  // The order is part of the check: entries are compared by index with the recorded calls, so
  // sorting them by subtype would fail.
  const std::vector<std::pair<int, Orv::OM::ClassId>> expected = {
      {50, Orv::DP_omClassId},   {10, Orv::DPPT_omClassId}, {40, Orv::DPBD_omClassId},
      {70, Orv::DPSP_omClassId}, {60, Orv::DPRC_omClassId}, {20, Orv::DPCV_omClassId},
      {30, Orv::DPSA_omClassId}, {80, Orv::DPUD_omClassId}};
  const auto calls = zjhost::journal().calls_of("RM_set_type_class_mapping");
  // A fatal check, because the loop indexes calls by the expected size and would run past a
  // shorter list.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[i].args, (std::vector<std::string>{"125", std::to_string(expected[i].first),
                                                       std::to_string(expected[i].second), "null"}));
  }
  EXPECT_EQ(zjhost::class_name(zjhost::rm::mapped_class(125, 30)), "Orv::DPSA_om");
  // Subtype 35 lies between the registered 30 and 40 and still gives 0, so lookup needs an exact
  // match.
  EXPECT_EQ(zjhost::rm::mapped_class(125, 35), 0);
  EXPECT_EQ(zjhost::rm::mapped_class(124, 30), 0);

  // Calling again registers the same mappings again.
  K160_init_obsoleted_om_modules();
  // The journal still holds the first run's calls, hence 8 + 8 = 16.
  EXPECT_EQ(zjhost::journal().calls_of("RM_set_type_class_mapping").size(), 2 * expected.size());
  EXPECT_EQ(zjhost::rm::mapped_class(125, 80), Orv::DPUD_omClassId);
}

}  // namespace
