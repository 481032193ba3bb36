// A host error at a call of the loader's whole path (open, read, section readers,
// ladder, record pass, modeling steps, link repair, update log, text form, and the
// tool's merge and migration) reaches the caller or is handled, and leaves no file or
// stream open, nothing taken that a caller must give back (storage, texts, host
// arrays, kernel lists, evaluators, ...) and the host's modes as they were; after each
// case LeakSanitizer (in a sanitized build) finds no memory lost.
//
// Every shipped sample and every part of the fixtures runs; so do a merge of the
// shipped merge source and migrations of the shipped Sylva item and assembly packages. Each service
// fails at its first and its last call (once per number of calls it makes in a
// case), and a seeded subset of the services of each case at every n-th call as well (VARNEL_ANOMALY_SEED picks another subset; VARNEL_ANOMALY_ALL=1
// fails every call of every service, a long run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "path_cases.h"

namespace {

constexpr int kInjected = 7770001;
// The calls of a sampled service that fail: about this many, evenly spread.
constexpr int kSampledCalls = 12;
// One service in this many is sampled.
constexpr std::uint32_t kSampledShare = 6;

using Case = varnel_test::PathCase;

std::vector<Case> cases() { return varnel_test::path_cases(::testing::TempDir() + "anomaly-migration-report.txt"); }

// The case being run, for the message of a process end.
std::string g_case;

struct Outcome {
  bool raised = false;              // a host error reached the caller
  std::string other;                // an exception of another kind reached the caller
  std::vector<std::string> faults;  // what the run left behind
};

Outcome run_once(const Case& c, const char* service, int nth) {
  zjhost::testing::reset();
  zjhost::set_strict(false);  // misuse logged: the run shows every call the host refuses
  const varnel_test::HostState before;
  const tag_t part = c.prepare();
  if (service != nullptr) zjhost::faults().raise(service, kInjected, nth);
  const varnel_test::Ending end = varnel_test::run_catching([&] { c.run(part); });
  zjhost::faults().clear();
  Outcome out;
  out.raised = end.raised;
  out.other = end.other;
  out.faults = varnel_test::left_behind(before);
  return out;
}

std::uint32_t fnv1a(const std::string& text, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ seed;
  for (unsigned char ch : text) h = (h ^ ch) * 16777619u;
  return h;
}

// The calls of a service that fail in a case: the first and the last, unless an
// earlier case failed them for the same number of calls (the ladder's common steps
// run in every case); for a sampled service every n-th call as well; every call when
// all are asked for.
std::set<int> calls_to_fail(const std::string& name, const std::string& service, int count, std::uint32_t seed,
                            bool all, std::set<std::pair<std::string, int>>& covered) {
  std::set<int> out;
  if (all || covered.emplace(service, count).second) out = {1, count};
  const bool sampled = all || fnv1a(name + ":" + service, seed) % kSampledShare == 0;
  if (sampled) {
    const int step = all ? 1 : std::max(1, count / kSampledCalls);
    for (int n = 1; n <= count; n += step) out.insert(n);
  }
  return out;
}

std::uint32_t env_number(const char* name, std::uint32_t fallback) {
  const char* v = std::getenv(name);
  return v == nullptr || *v == '\0' ? fallback : static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
}

// The cases run in shards, case i in shard i % kShards, so that ctest spreads the
// long run over the machine's cores. Every shard walks all cases' clean runs in order,
// so each case fails the same calls as in one run of all.
constexpr int kShards = 4;

class Anomaly : public ::testing::TestWithParam<int> {};

TEST_P(Anomaly, AHostErrorAtAnyCallReachesTheCallerOrIsHandled) {
  std::set_terminate([] {
    std::fprintf(stderr, "process end while running %s\n", g_case.c_str());
    std::abort();
  });
  const int shard = GetParam();
  const std::uint32_t seed = env_number("VARNEL_ANOMALY_SEED", 27);
  const bool all = env_number("VARNEL_ANOMALY_ALL", 0) != 0;
  int injections = 0;
  std::set<std::pair<std::string, int>> covered;
  const std::vector<Case> all_cases = cases();
  for (std::size_t i = 0; i < all_cases.size(); ++i) {
    const Case& c = all_cases[i];
    const bool own = static_cast<int>(i % kShards) == shard;
    // The clean run, counting the calls of every service.
    zjhost::testing::reset();
    zjhost::set_strict(false);
    g_case = c.name + " without a fault";
    const tag_t part = c.prepare();
    zjhost::faults().count_calls(true);
    c.run(part);
    const std::map<std::string, int, std::less<>> calls = zjhost::faults().call_counts();
    ASSERT_FALSE(calls.empty()) << c.name;
    if (own) {
      Outcome clean = run_once(c, nullptr, 0);
      ASSERT_TRUE(clean.faults.empty()) << c.name << ": " << clean.faults.front();
      ASSERT_TRUE(clean.other.empty()) << c.name << ": " << clean.other;
    }

    for (const auto& [service, count] : calls) {
      for (int n : calls_to_fail(c.name, service, count, seed, all, covered)) {
        if (!own) continue;
        g_case = c.name + ": " + service + " call " + std::to_string(n);
        SCOPED_TRACE(g_case);
        Outcome r = run_once(c, service.c_str(), n);
        ++injections;
        EXPECT_TRUE(r.other.empty()) << r.other;
        for (const std::string& f : r.faults) ADD_FAILURE() << f;
      }
    }
    if (own) {
      zjhost::testing::reset();  // the host gives back what the parts held
      EXPECT_FALSE(varnel_test::leaked()) << c.name << ": memory leaked (LeakSanitizer's report is on standard error)";
    }
  }
  std::printf("host errors injected: %d (seed %u, shard %d of %d)\n", injections, seed, shard, kShards);
  RecordProperty("injections", injections);
}

INSTANTIATE_TEST_SUITE_P(Shards, Anomaly, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "Shard" + std::to_string(info.param); });

}  // namespace
