// The pre-release save-history test of the CAM release steps, forms A and B.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using namespace varnel::cam;
using zjhost::testing::PartBuilder;

// The position in the vector is the entry number the tests rely on, counted from 0.
tag_t part_with(std::vector<std::string> history) {
  PartBuilder b;
  b.workPart().history(std::move(history));
  return b.build();
}

// The entries fetched, from the journal.
std::vector<std::string> fetched() {
  // Takes the second argument of each recorded call, the entry number as text, in call order. This
  // shows which entries were looked at and where the search stopped.
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PART_ask_info_of_nth_history")) out.push_back(c.args.at(1));
  return out;
}

// Form A fetches from entry 0 upwards and stops at the first match, but a match in entry 0 does
// not count. Form B fetches entry 1 and nothing else, so a history with a single entry causes no
// fetch.
TEST(CamSavedByRelease, BothFormsOnTheirEntries) {
  using Test = bool (*)(tag_t);
  struct Case {
    const char* what;
    Test test;
    std::vector<std::string> history;
    bool saved;
    std::vector<std::string> fetched;
  };
  // For QJ 4 the search ends at entry 3, "ZJ QJ 4.0.1". Entry 4 would match too but must not be
  // fetched.
  const std::vector<std::string> five = {"ZJ QJ 3.0", "ZJ QJ 3.1", "ZJ QJ 3.2", "ZJ QJ 4.0.1", "ZJ QJ 4.1"};
  const std::vector<Case> cases = {
      {"A: empty history", KQJ4_cam_saved_by_release, {}, false, {}},
      {"A: one entry, whatever it says", KQJ4_cam_saved_by_release, {"QJ 4"}, false, {"0"}},
      {"A: text only in entry 0", KQJ5_cam_saved_by_release, {"QJ 5", "QJ 3", "old"}, false, {"0", "1", "2"}},
      {"A: text in entry 3 of 5", KQJ4_cam_saved_by_release, five, true, {"0", "1", "2", "3"}},
      {"A: substring inside a longer number", KQJ5_cam_saved_by_release, {"x", "ZJ QJ 55"}, true, {"0", "1"}},
      {"A: case and spacing count", KQJ4_cam_saved_by_release, {"x", "qj 4", "QJ4"}, false, {"0", "1", "2"}},
      {"B: one entry", KQJ6_cam_saved_by_release, {"QJ 6"}, false, {}},
      {"B: entry 1", KQJ6_cam_saved_by_release, {"a", "ZJ QJ 6.0"}, true, {"1"}},
      {"B: text only in entry 2", KQJ7_cam_saved_by_release, {"a", "b", "QJ 7"}, false, {"1"}},
      {"B: template", KQJX_cam_saved_by_release, {"QJ 7", "pre QJ X build"}, true, {"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tag_t part = part_with(c.history);
    // Cleared after the part is built, so that the journal holds only what the call under test
    // does.
    zjhost::journal().clear();
    zjhost::journal().watch("PART_ask_info_of_nth_history");
    zjhost::journal().watch("PART_delete_history_list");
    EXPECT_EQ(c.test(part), c.saved);
    EXPECT_EQ(fetched(), c.fetched);
    // The list is deleted exactly once in every case, the empty history included.
    EXPECT_EQ(zjhost::journal().count("PART_delete_history_list"), 1u);
    EXPECT_EQ(zjhost::live_history_lists(), 0);
  }
}

TEST(CamSavedByRelease, NullPartAnswersWithoutAskingTheHost) {
  zjhost::faults().count_calls(true);
  // Without a part form A answers true and form B false. A caller that may pass NULL_TAG has to
  // allow for this difference.
  EXPECT_TRUE(KQJ4_cam_saved_by_release(NULL_TAG));
  EXPECT_TRUE(KQJ5_cam_saved_by_release(NULL_TAG));
  EXPECT_FALSE(KQJ6_cam_saved_by_release(NULL_TAG));
  EXPECT_FALSE(KQJ7_cam_saved_by_release(NULL_TAG));
  EXPECT_FALSE(KQJX_cam_saved_by_release(NULL_TAG));
  EXPECT_TRUE(zjhost::faults().call_counts().empty());
}

// A fetch that hands out no program text is no match; a host error in any call
// reaches the caller with the list deleted.
TEST(CamSavedByRelease, MissingTextsAndHostErrors) {
  tag_t part = part_with({"a", "QJ 4", "QJ 6"});
  // The second fetch of form A is entry 1, the one holding QJ 4. The search gets no text there,
  // and entry 2 does not match either.
  zjhost::faults().status("PART_ask_info_of_nth_history", 0, 2);
  EXPECT_FALSE(KQJ4_cam_saved_by_release(part));
  zjhost::faults().clear();
  // Form B makes just one fetch, so here entry 1 is the first.
  zjhost::faults().status("PART_ask_info_of_nth_history", 0, 1);
  EXPECT_FALSE(KQJ6_cam_saved_by_release(part));
  zjhost::faults().clear();

  for (const char* call : {"PART_create_history_list", "PART_ask_history_of_part", "PART_ask_number_of_histories",
                           "PART_ask_info_of_nth_history", "PART_delete_history_list"}) {
    // One test of each form. Neither QJ 5 nor QJ 7 occurs in this history, so no early match cuts
    // the search short.
    for (auto test : {KQJ5_cam_saved_by_release, KQJ7_cam_saved_by_release}) {
      SCOPED_TRACE(call);
      zjhost::faults().raise(call, 6100);
      EXPECT_EQ(zjhost::testing::error_code([&] { test(part); }), 6100);
      zjhost::faults().clear();
      // This holds even when PART_delete_history_list is the call that fails.
      EXPECT_EQ(zjhost::live_history_lists(), 0);
    }
  }
}

}  // namespace
