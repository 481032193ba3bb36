// The version-40 fix: operations an early QJ2 build generated get 278 = 3.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Checks when KQJ2_cam_fix_generated_params writes 3 to parameter 278, and that a failing host
// call leaves the modes restored and no text behind. build() turns a Case into a version-40 part
// with one operation; the fix then runs on it and its writes are read back from the host's call
// journal. The journal, the faults and the part are shared host state, so both loops reset before
// they build again.
struct Case {
  const char* what;
  int type_code, i300, i278;  // i278 < 0: no value anywhere
  Attributes attributes;
  int expected;               // 278 afterwards (-1: not written)
};

// The callers use the returned pointer after both builders have gone out of scope, so the
// operation must live in the host's part and not in a builder.
Orv::PARAM* build(const Case& c) {
  PartBuilder b;
  b.workPart().version(40);
  CamPartBuilder cam(b.part());
  Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, cam.root(Orv::CAM_GROUP_PROGRAM));
  op->type_code_ = c.type_code;
  cam.intValue(op, 300, c.i300);
  if (c.i278 >= 0) cam.intValue(op, 278, c.i278);
  for (const auto& [title, value] : c.attributes) {
    TEXT_t t = TEXT_init_string(title.c_str());
    ES_add_attribute(op->ask_tag(), t, ES_ATT_STRING, value.c_str());
    TEXT_free(t);
  }
  b.build();
  return op;
}

TEST(KQJ2CamFixGeneratedParams, SetsTheFlagForOperationsOfAnEarlyQj2Build) {
  // Each row with -1 breaks a single condition, such as 300 being 5 or a blank after the title.
  // The row with two attributes shows that the search goes on past a title that does not match.
  const Case cases[] = {
      {"2.0.3 with more", 110, 4, 0, {{"GENERATED ON", "Velkor QJ 2.0.3 build 7"}}, 3},
      {"2.0.0 cavity mill", 260, 4, 0, {{"GENERATED ON", "Velkor QJ 2.0.0"}}, 3},
      {"second attribute", 110, 4, 0, {{"OWNER", "x"}, {"GENERATED ON", "Velkor QJ 2.0.1 (b)"}}, 3},
      {"2.0.4", 110, 4, 0, {{"GENERATED ON", "Velkor QJ 2.0.4"}}, -1},
      {"trailing blank", 110, 4, 0, {{"GENERATED ON ", "Velkor QJ 2.0.2"}}, -1},
      {"case differs", 110, 4, 0, {{"Generated On", "Velkor QJ 2.0.2"}}, -1},
      {"278 set", 110, 4, 1, {{"GENERATED ON", "Velkor QJ 2.0.2"}}, -1},
      {"278 no value", 110, 4, -1, {{"GENERATED ON", "Velkor QJ 2.0.2"}}, -1},
      {"300 not 4", 110, 5, 0, {{"GENERATED ON", "Velkor QJ 2.0.2"}}, -1},
      {"type code 211", 211, 4, 0, {{"GENERATED ON", "Velkor QJ 2.0.2"}}, -1},
      {"no attribute", 110, 4, 0, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    Orv::PARAM* op = build(c);
    // Counted after the build, so that texts held by the part itself are not taken for a leak of
    // the fix.
    const int texts = zjhost::rm::live_texts();
    zjhost::journal().clear();
    KQJ2_cam_fix_generated_params();
    auto sets = zjhost::journal().calls_of("PARAM::Set");
    if (c.expected < 0) {
      EXPECT_TRUE(sets.empty());
    } else {
      ASSERT_EQ(sets.size(), 1u);
      EXPECT_EQ(sets[0].line(), "PARAM::Set(" + std::to_string(op->ask_tag()) + ", 278, \"int\", \"3\", 0)");
    }
    EXPECT_EQ(zjhost::rm::live_texts(), texts);
    EXPECT_TRUE(zjhost::cam::need_update());
    EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
  }
}

TEST(KQJ2CamFixGeneratedParams, AHostErrorAtAnyCallLeavesModesRestoredAndTextsFreed) {
  const Case c{"", 110, 4, 0, {{"OWNER", "x"}, {"GENERATED ON", "Velkor QJ 2.0.3"}}, 3};
  build(c);
  zjhost::faults().count_calls(true);
  KQJ2_cam_fix_generated_params();
  auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  ASSERT_GT(counts.count("TEXT_to_locale"), 0u);
  counts.erase("SM_free");
  counts.erase("TEXT_free");
  for (const auto& [call, n] : counts) {
    // The first and the last occurrence stand for all n; for a call made once, both turns are the
    // same.
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build(c);
      const int texts = zjhost::rm::live_texts();
      // Armed only after the build, as host calls that make the part could otherwise use up the
      // nth occurrence.
      zjhost::faults().raise(call, 5150, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { KQJ2_cam_fix_generated_params(); }), 5150);
      zjhost::faults().clear();
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::rm::live_texts(), texts);
    }
  }
}

}  // namespace
