// Sweeps a host error through every host call a drafting step makes, one call at a
// time: the error must reach the caller, storage go back to where it was, every tag
// set the step made be deleted and the part's transient mark be left as found.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace drafting_test {

constexpr int kSweepError = 717171;

// `build` makes the part afresh (after a reset); `step` runs the step under test;
// `after`, when given, checks what must hold after each error.
inline void sweep_host_errors(const std::function<void()>& build, const std::function<void()>& step,
                              const std::function<void()>& after = {}) {
  zjhost::testing::reset();
  build();
  zjhost::faults().count_calls(true);
  step();
  const std::map<std::string, int, std::less<>> calls = zjhost::faults().call_counts();
  ASSERT_FALSE(calls.empty());
  for (const auto& [service, count] : calls) {
    // Giving storage back and clearing the transient mark happen in clean-up, where an
    // error is recorded, not raised.
    if (service == "SM_free" || service == "SM_free_to_mark" || service == "PART_clear_transient_mod" ||
        service == "TEXT_free")
      continue;
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(service + " call " + std::to_string(n));
      zjhost::testing::reset();
      build();
      const bool transient = PART_set_transient_mod(CONTEXT_ask_work_part());
      if (!transient) PART_clear_transient_mod(CONTEXT_ask_work_part());
      const std::size_t blocks = zjhost::live_blocks();
      zjhost::journal().watch("OM_create_tag_set");
      zjhost::journal().watch("OM_delete_object");
      zjhost::faults().raise(service, kSweepError, n);
      int code = 0;
      try {
        step();
      } catch (const Orv::Error::Exception& e) {
        code = e.askCode();
      }
      EXPECT_EQ(code, kSweepError);
      EXPECT_EQ(zjhost::live_blocks(), blocks);
      std::size_t made = zjhost::journal().count("OM_create_tag_set");
      if (service == "OM_create_tag_set" && made > 0) --made;
      EXPECT_EQ(zjhost::journal().count("OM_delete_object"), made);
      const bool now = PART_set_transient_mod(CONTEXT_ask_work_part());
      EXPECT_EQ(now, transient);
      if (after) after();
    }
  }
}

}  // namespace drafting_test
