// An allocation that fails at any point of the loader's whole path is a failure that
// reaches the caller: the run fails with a host error (or the text form's error),
// writes the same part as a run without the failure, or logs a line that the clean
// run lacks and that names what failed. In every case it leaves no file open, nothing
// taken that a caller must give back and the host's modes as they were (the checks of
// the anomaly test); after each case LeakSanitizer (in a sanitized build) finds no
// memory lost.
//
// The parts are those of the anomaly test: every shipped sample and every part of the
// fixtures, a merge and two migrations. A clean run of each counts its allocations
// (zjhost::Faults::count_calls); then each allocation, from the first to the clean
// run's last, fails in a run of its own. VARNEL_ALLOC_PARTS=name,name restricts the
// parts (their names as the test prints them); VARNEL_ALLOC_STACK=1 prints, for a
// run that goes on as if nothing failed, where the failing allocation was made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "path_cases.h"
#include "zjhost/sanitizer.h"

namespace {

using Case = varnel_test::PathCase;

// The runs of a case go to the shards in turn, so that ctest spreads them over the
// machine's cores; every shard makes the clean runs of all cases.
constexpr int kShards = 4;

// The case being run, for the message of a process end.
std::string g_case;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct RunResult {
  varnel_test::Ending end;
  std::string part;                // the text form it wrote
  std::string log;                 // the system log
  std::vector<std::string> left;   // what it left behind
  int allocations = 0;             // counted in a clean run
};

// Runs a case with its nth allocation failing (none for 0; a clean run counts them);
// `stack` prints where the failing allocation is made.
RunResult run_once(const Case& c, int nth, bool stack = false) {
  zjhost::testing::reset();
  zjhost::set_strict(false);  // misuse logged: the run shows every call the host refuses
  zjhost::clear_system_log();
  // One clock for every run: a migration stamps its part with the time.
  zjhost::set_local_time(CLOCK_decoded_time_s{2026, 12, 18, 3, 1, 0});
  const varnel_test::HostState before;
  const tag_t part = c.prepare();
  if (nth > 0) zjhost::faults().fail_allocation(nth);
  else zjhost::faults().count_calls(true);
  if (stack) zjhost::faults().on_failed_allocation(&zjhost::sanitizer::print_stack_trace);
  RunResult r;
  r.end = varnel_test::run_catching([&] { r.part = c.run(part); });
  r.allocations = zjhost::faults().allocation_count();
  zjhost::faults().clear();
  r.log = zjhost::system_log();
  r.left = varnel_test::left_behind(before);
  return r;
}

// A line of the run's log that the clean run lacks and that names what failed.
std::string naming_line(const RunResult& r, const std::set<std::string>& clean_log) {
  for (const std::string& line : lines_of(r.log)) {
    if (clean_log.count(line) != 0) continue;
    if (line.find("storage") != std::string::npos || line.find("memory") != std::string::npos) return line;
  }
  return {};
}

// Where two texts of a part first differ: the line and both texts of it.
std::string first_difference(const std::string& clean, const std::string& other) {
  const std::vector<std::string> a = lines_of(clean), b = lines_of(other);
  auto cut = [](const std::string& s) { return s.size() > 160 ? s.substr(0, 160) + "..." : s; };
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(no line)", y = i < b.size() ? b[i] : "(no line)";
    if (x != y) return "line " + std::to_string(i + 1) + ": clean " + cut(x) + " | here " + cut(y);
  }
  return "same lines";
}

// The comma-separated names of an environment variable: VARNEL_ALLOC_PARTS (the parts
// to run) and VARNEL_ALLOC_SKIP=part:n,part:n (runs not made: a run that ends the
// process while a library step is mended).
std::set<std::string> env_list(const char* name) {
  std::set<std::string> out;
  const char* v = std::getenv(name);
  if (v == nullptr) return out;
  std::istringstream in(v);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.insert(item);
  return out;
}

class AllocationFailure : public ::testing::TestWithParam<int> {};

TEST_P(AllocationFailure, ReachesTheCallerOrKeepsThePartOrIsLogged) {
  std::set_terminate([] {
    std::fprintf(stderr, "process end while running %s\n", g_case.c_str());
    std::abort();
  });
  zjhost::sanitizer::on_death([] { std::fprintf(stderr, "process end while running %s\n", g_case.c_str()); });
  const int shard = GetParam();
  const std::set<std::string> wanted = env_list("VARNEL_ALLOC_PARTS");
  const std::set<std::string> skipped = env_list("VARNEL_ALLOC_SKIP");
  const bool stacks = std::getenv("VARNEL_ALLOC_STACK") != nullptr;
  int runs = 0, failed = 0, same = 0, logged = 0, silent = 0;
  for (const Case& c : varnel_test::path_cases(::testing::TempDir() + "alloc-failure-migration-report.txt")) {
    if (!wanted.empty() && wanted.count(c.name) == 0) continue;
    g_case = c.name + " without a failure";
    const RunResult clean = run_once(c, 0);
    ASSERT_TRUE(clean.end.other.empty() && !clean.end.raised) << c.name << ": " << clean.end.other << clean.end.error;
    ASSERT_TRUE(clean.left.empty()) << c.name << ": " << clean.left.front();
    ASSERT_GT(clean.allocations, 0) << c.name;
    const std::vector<std::string> clean_lines = lines_of(clean.log);
    const std::set<std::string> clean_log(clean_lines.begin(), clean_lines.end());
    bool any = false;
    for (int n = 1; n <= clean.allocations; ++n) {
      if (n % kShards != shard || skipped.count(c.name + ":" + std::to_string(n)) != 0) continue;
      any = true;
      g_case = c.name + ": allocation " + std::to_string(n) + " of " + std::to_string(clean.allocations);
      SCOPED_TRACE(g_case);
      const RunResult r = run_once(c, n);
      ++runs;
      EXPECT_TRUE(r.end.other.empty()) << r.end.other;
      for (const std::string& f : r.left) ADD_FAILURE() << f;
      if (r.end.raised) {
        ++failed;
      } else if (r.part == clean.part) {
        ++same;
      } else if (!naming_line(r, clean_log).empty()) {
        ++logged;
      } else {
        ++silent;
        ADD_FAILURE() << "another part and no log line naming the failure: " << first_difference(clean.part, r.part);
        if (stacks) {
          std::fprintf(stderr, "%s: the failing allocation\n", g_case.c_str());
          run_once(c, n, true);
        }
      }
    }
    if (any) {
      zjhost::testing::reset();  // the host gives back what the parts held
      EXPECT_FALSE(varnel_test::leaked()) << c.name << ": memory leaked (LeakSanitizer's report is on standard error)";
    }
  }
  std::printf("allocation failures, shard %d of %d: %d runs; %d failed with an error, %d wrote the same part, "
              "%d logged what failed, %d went on silently\n",
              shard, kShards, runs, failed, same, logged, silent);
  RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Shards, AllocationFailure, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "Shard" + std::to_string(info.param); });

}  // namespace
