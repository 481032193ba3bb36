// The version ladder f3509 run on stand-in work parts: the journal of each run,
// library steps, host release steps and the host queries the ladder itself makes,
// compared with expected call sequences kept as data under tests/core/ladder/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "support/pending.h"
#include "varnel/core.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/release_steps.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

// The expectations live beside this file; the fixtures' path is absolute, whatever
// directory the test runs in and however the compiler was handed this file's name.
const std::string kDataDir = std::string(VARNEL_FIXTURES) + "/../core/ladder/";

constexpr tag_t kCsysA = 9984;  // the tag at byte 4984 of acom
constexpr tag_t kCsysB = 9952;  // the tag at byte 4952 of acom

using zjhost::testing::ScopedEnv;

// The host queries of the ladder are state-keeping services: watch them.
const char* const kQueries[] = {
    "ZJMGR_is_QJ6_plist_enabled", "ZJMGR_set_QJ6_plist_enabled", "CONTEXT_ask_work_part",
    "CONTEXT_ask_work_part_p",    "ZJ_ask_current_part_revision", "PART_ask_occ_part_of_part",
    "cdUIgetDefault",             "ENV_translate_variable",
};

struct Case {
  const char* file;
  int v;
  int revins;
  bool plist_on = true;
  bool dimetric = false;
  bool fem_found = false;
  const char* kanji = nullptr;  // value of ZJII_FORCE_KANJI_CONVERSION, null for unset
};

class LadderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = zjhost::create_part("ladder.prt");
    CONTEXT_set_work_part(work_);
    occ_ = zjhost::find_part(work_)->occPart();
    zjhost::block("acom")->set_tag(4984, kCsysA);
    zjhost::block("acom")->set_tag(4952, kCsysB);
  }

  // Prepares the host for the case, runs the ladder and returns its journal.
  std::vector<std::string> run(const Case& c) {
    revins = c.revins;
    ZJMGR_set_QJ6_plist_enabled(c.plist_on);
    if (c.dimetric) zjhost::set_default("ZJ_dimetric_views", "1");
    if (c.fem_found) zjhost::fem::set_legacy_data(work_, 7);
    zjhost::journal().clear();  // also forgets what was watched
    for (const char* q : kQueries) zjhost::journal().watch(q);
    f3509(c.v);
    return zjhost::journal().lines();
  }

  std::vector<std::string> expected(const std::string& file) const {
    std::ifstream in(kDataDir + file + ".txt");
    EXPECT_TRUE(in.good()) << "missing " << kDataDir << file << ".txt";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      replace(line, "<work>", std::to_string(work_));
      replace(line, "<occ>", std::to_string(occ_));
      replace(line, "<rm>", std::to_string(PART_ask_rm_part_of_part(work_)));
      lines.push_back(line);
    }
    return lines;
  }

  // Writes this run's journal beside the expectation as <file>.got, its first line
  // the tags that <work>, <occ> and <rm> stand for; scripts/ladder_update.py folds
  // it into the expectation.
  void write_got(const std::string& file, const std::vector<std::string>& got) const {
    std::ofstream out(kDataDir + file + ".got");
    out << "#tags " << work_ << ' ' << occ_ << ' ' << PART_ask_rm_part_of_part(work_) << '\n';
    for (const std::string& line : got) out << line << '\n';
  }

  static void replace(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
      s.replace(at, from.size(), to);
    }
  }

  tag_t work_ = NULL_TAG;
  tag_t occ_ = NULL_TAG;
};

// Every line that differs, with its position, so that a failure shows where the
// ladder left the expected order.
void expect_same_calls(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::size_t n = std::max(want.size(), got.size());
  int shown = 0;
  for (std::size_t i = 0; i < n && shown < 5; ++i) {
    std::string w = i < want.size() ? want[i] : "<none>";
    std::string g = i < got.size() ? got[i] : "<none>";
    if (w != g) {
      ADD_FAILURE() << "call " << i + 1 << ": expected " << w << ", got " << g;
      ++shown;
    }
  }
  EXPECT_EQ(want.size(), got.size());
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  static std::vector<std::string> names;
  names.reserve(64);
  for (int v = 3; v <= 48; ++v) {
    names.push_back((v < 10 ? "v0" : "v") + std::to_string(v));
    cases.push_back({names.back().c_str(), v, v});
  }
  // revins apart from the version: groups 110 to 117 read revins.
  cases.push_back({"v44_revins46", 44, 46});
  cases.push_back({"v46_revins45", 46, 45});
  cases.push_back({"v45_revins47", 45, 47});
  cases.push_back({"v48_revins44", 48, 44});
  // The parts-list mode already off, the dimetric default, the FEM found flag, kanji.
  cases.push_back({"v30_plist_off", 30, 30, false});
  cases.push_back({"v48_dimetric", 48, 48, true, true});
  cases.push_back({"v20_dimetric", 20, 20, true, true});
  cases.push_back({"v12_fem", 12, 12, true, false, true});
  cases.push_back({"v06_fem", 6, 6, true, false, true});
  cases.push_back({"v35_kanji", 35, 35, true, false, false, "1"});
  cases.push_back({"v48_kanji", 48, 48, true, false, false, ""});
  return cases;
}

TEST_F(LadderTest, RunsTheStepsOfEachVersionInOrderWithTheirArguments) {
  for (const Case& c : all_cases()) {
    SCOPED_TRACE(c.file);
    zjhost::testing::reset();
    SetUp();
    ScopedEnv kanji("ZJII_FORCE_KANJI_CONVERSION", c.kanji);
    std::vector<std::string> got = run(c);
    // VARNEL_LADDER_WRITE=1 keeps this run's journal for scripts/ladder_update.py (for
    // a change that really moves steps; review the diff before committing it).
    if (const char* w = std::getenv("VARNEL_LADDER_WRITE"); w != nullptr && *w == '1') write_got(c.file, got);
    expect_same_calls(expected(c.file), got);
    // Whatever the ladder switched, the parts-list mode ends as it began.
    EXPECT_EQ(ZJMGR_is_QJ6_plist_enabled(), c.plist_on);
  }
}

TEST_F(LadderTest, ForcedKanjiConversionIsAnnouncedOncePerProcess) {
  ScopedEnv kanji("ZJII_FORCE_KANJI_CONVERSION", "");
  f3509(48);
  {
    // A change of the variable after the first run has no effect.
    ScopedEnv unset("ZJII_FORCE_KANJI_CONVERSION", nullptr);
    f3509(48);
  }
  const std::string& log = zjhost::system_log();
  std::size_t first = log.find("Converting Kanji objects\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("Converting Kanji objects\n", first + 1), std::string::npos);
  // Group 83 on both runs: the step asks the code set each time.
  EXPECT_EQ(zjhost::journal().count("TEXT_cs_get_codeset"), 2u);
}

TEST_F(LadderTest, UnsetKanjiVariableWritesNothing) {
  ScopedEnv kanji("ZJII_FORCE_KANJI_CONVERSION", nullptr);
  f3509(48);
  EXPECT_EQ(zjhost::system_log().find("Kanji"), std::string::npos);
  EXPECT_EQ(zjhost::journal().count("TEXT_cs_get_codeset"), 0u);
}

constexpr int kStepFailure = 4711;

struct Failure {
  const char* step;
  int v;
  bool plist_on;
  const char* next_step;  // a step that would have run after it
  bool restored;          // the parts-list mode is switched back on after the failure
  int switched_on;        // ZJMGR_set_QJ6_plist_enabled(true) calls in all
};

TEST_F(LadderTest, AFailingStepEndsTheLadderAndRestoresThePartsListMode) {
  const Failure failures[] = {
      {"BC_validate_bcurve_entity", 30, true, "SKET_fixup_reference_set_members", true, 1},    // spline check, mode off
      {"ES_VDE_convert_mods", 10, true, "px_ftn_delete_colent", true, 1},                      // host step
      {"BC_validate_bcurve_entity", 30, false, "SKET_fixup_reference_set_members", false, 0},  // mode was off
      {"PLIST_convert_to_qj6", 45, true, "PLOT_delete_diagram_parm_objects", false,
       1},  // group 109 already switched it on
      {"VALIDATION_convert", 48, true, "FACET_delete_corrupt_facets_of_promotions", false, 0},  // never switched
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(std::string(f.step) + " at " + std::to_string(f.v));
    zjhost::testing::reset();
    SetUp();
    revins = f.v;
    ZJMGR_set_QJ6_plist_enabled(f.plist_on);
    // A spline for the spline check to validate.
    zjhost::rm::create_entity(PART_ask_rm_part_of_part(work_), 9, 0);
    zjhost::journal().clear();
    zjhost::journal().watch("ZJMGR_set_QJ6_plist_enabled");
    zjhost::journal().watch(f.step);
    zjhost::faults().raise(f.step, kStepFailure);
    try {
      f3509(f.v);
      ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), kStepFailure);
    }
    std::vector<zjhost::Call> calls = zjhost::journal().calls();
    EXPECT_EQ(zjhost::journal().count(f.next_step), 0u);
    int switched_on = 0;
    for (const zjhost::Call& call : zjhost::journal().calls_of("ZJMGR_set_QJ6_plist_enabled")) {
      if (call.args == std::vector<std::string>{"true"}) ++switched_on;
    }
    EXPECT_EQ(switched_on, f.switched_on);
    // The restoration comes right after the failing step, and nothing else after it.
    ASSERT_GE(calls.size(), 2u);
    if (f.restored) {
      EXPECT_EQ(calls[calls.size() - 2].name, f.step);
      EXPECT_EQ(calls.back().line(), "ZJMGR_set_QJ6_plist_enabled(true)");
    } else {
      EXPECT_EQ(calls.back().name, f.step);
    }
    EXPECT_EQ(ZJMGR_is_QJ6_plist_enabled(), f.plist_on);
  }
}

TEST_F(LadderTest, AFailingRestorationDoesNotHideTheStepsFailure) {
  revins = 30;
  zjhost::rm::create_entity(PART_ask_rm_part_of_part(work_), 9, 0);
  zjhost::faults().raise("BC_validate_bcurve_entity", kStepFailure);
  // The first call switches the mode off; the second, the restoration, fails.
  zjhost::faults().raise("ZJMGR_set_QJ6_plist_enabled", kStepFailure + 1, 2);
  try {
    f3509(30);
    ADD_FAILURE() << "the failure did not reach the caller";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), kStepFailure);
  }
}

// Which declared steps are still placeholders (listed for the reader; never a failure).
TEST(PendingSteps, ListsThePlaceholders) {
  const std::vector<std::string>& names = varnel::pending_steps();
  std::cout << names.size() << " placeholder steps:";
  for (const std::string& n : names) std::cout << ' ' << n;
  std::cout << '\n';
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

}  // namespace
