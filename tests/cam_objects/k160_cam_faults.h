// The V16 step under a host error at each host call it makes on a part: the error
// reaches the caller, parameter update is on again, the map's flag is as it was and no
// pool is left.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

// Builds the part, counts the step's host calls and fails each, first and last, in
// turn; returns the calls counted.
inline std::map<std::string, int, std::less<>> expect_host_errors_reach_the_caller(
    const std::function<void()>& build) {
  zjhost::testing::reset();
  build();
  zjhost::faults().count_calls(true);
  K160_cam_convert();
  std::map<std::string, int, std::less<>> counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  counts.erase("SM_free");
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build();
      CAM_session_ask_ParamMap()->SetAllowMapping(false);
      zjhost::faults().raise(call, 5150, nth);
      const int code = zjhost::testing::error_code([] { K160_cam_convert(); });
      zjhost::faults().clear();
      EXPECT_EQ(code, 5150);
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    }
  }
  return counts;
}
