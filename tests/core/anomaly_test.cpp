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
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// LeakSanitizer comes with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define ANOMALY_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ANOMALY_LEAK_CHECK 1
#endif
#endif
#ifdef ANOMALY_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include "whole_path.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/migration.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/release_steps.h"
#include "zjhost/routing.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"
#include "zjhost/views_sections.h"
#include "zjhost/text_form.h"

namespace {

constexpr int kInjected = 7770001;
// The calls of a sampled service that fail: about this many, evenly spread.
constexpr int kSampledCalls = 12;
// One service in this many is sampled.
constexpr std::uint32_t kSampledShare = 6;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A run of the tool's path: its name, what it does first without a fault (a part
// whose conversion another case covers), and what it does with the faults.
struct Case {
  std::string name;
  std::function<tag_t()> prepare;
  std::function<void(tag_t)> run;
};

// Reads and converts the part in `path` as varnel-convert does.
Case part_case(const std::string& path) {
  const std::string text = slurp(path);
  return {std::filesystem::path(path).filename().string(), [] { return NULL_TAG; },
          [path, text](tag_t) { varnel_test::convert_part(path, text); }};
}

std::vector<Case> cases() {
  const std::string samples = VARNEL_SAMPLES;
  std::vector<Case> out;
  for (const char* name : {"sample-v9.prt", "sample-v9-big-endian.prt", "sample.json"})
    out.push_back(part_case(samples + "/" + name));
  std::vector<std::string> fixtures;
  for (const auto& entry : std::filesystem::directory_iterator(VARNEL_FIXTURES)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".json" || ext == ".prt")) fixtures.push_back(entry.path().string());
  }
  std::sort(fixtures.begin(), fixtures.end());
  for (const std::string& path : fixtures) out.push_back(part_case(path));

  // The merge and the migration run on a part converted as its own case converts it.
  const std::string target = samples + "/sample.json", target_text = slurp(target);
  out.push_back({"--merge merge-source.json", [=] { return varnel_test::read_and_convert(target, target_text); },
                 [=](tag_t part) {
                   varnel_test::merge_part(part, samples + "/merge-source.json");
                   zjhost::text_form::write(part);
                 }});
  const std::string old = samples + "/sample-v9.prt", old_text = slurp(old);
  const std::string report = ::testing::TempDir() + "anomaly-migration-report.txt";
  out.push_back({"--migrate sylva-item.xpk", [=] { return varnel_test::read_and_convert(old, old_text); },
                 [=](tag_t part) {
                   varnel_test::migrate_part(part, samples + "/sylva-item.xpk", samples + "/sylva-options.xml",
                                             report);
                   zjhost::text_form::write(part);
                 }});
  const std::string fixtures_dir = VARNEL_FIXTURES;
  out.push_back({"--migrate sylva-assembly.xpk", [=] { return varnel_test::read_and_convert(old, old_text); },
                 [=](tag_t part) {
                   varnel_test::migrate_part(part, fixtures_dir + "/sylva-assembly.xpk",
                                             fixtures_dir + "/sylva-assembly-options.xml", report);
                   zjhost::text_form::write(part);
                 }});
  return out;
}

// The case being run, for the message of a process end.
std::string g_case;

struct Outcome {
  bool raised = false;              // a host error reached the caller
  std::string other;                // an exception of another kind reached the caller
  std::vector<std::string> faults;  // what the run left behind
};

// The representations the number conversion reads from and writes to.
using MachineSettings = std::array<int, 2>;
MachineSettings machine_settings() {
  MachineSettings m{};
  mach_ftn_get_source(&m[0]);
  mach_ftn_get_dest(&m[1]);
  return m;
}

// What the host holds for a caller that must give it back, by what it is.
using Held = std::vector<std::pair<const char*, long long>>;
Held held() {
  return {{"storage", static_cast<long long>(zjhost::live_blocks())},
          {"texts", zjhost::rm::live_texts()},
          {"host arrays", zjhost::carr_live_arrays()},
          {"hash tables", zjhost::live_hash_tables()},
          {"timers", zjhost::live_timers()},
          {"documents", zjhost::mig::live_documents()},
          {"knowledge lists", zjhost::kbl::live_lists()},
          {"rule values", zjhost::kbl::live_values()},
          {"migrators", zjhost::motion::live_migrators()},
          {"memory pools", zjhost::cmem_live_pools()},
          {"memory-pool objects", zjhost::cmem_live_objects()},
          {"tag maps", zjhost::live_tag_int_maps()},
          {"kernel lists", zjhost::kernel::live_lists()},
          {"curve evaluators", zjhost::evc::live_evaluators()},
          {"evaluator blocks", zjhost::ev::live_blocks()},
          {"banded matrices", zjhost::ev::live_banded()},
          {"surface evaluator records", zjhost::ev::live_surface_records()},
          {"old curve evaluators", zjhost::ev::live_curve_evaluators()},
          {"spline structures", zjhost::spline::live_structures()},
          {"save-history lists", zjhost::live_history_lists()},
          {"routing path arrays", zjhost::routing::live_path_arrays()},
          {"done lists", zjhost::views::live_done_lists()},
          {"edge sets", zjhost::views::live_sets()}};
}

void compare(const Held& before, const Held& after, std::vector<std::string>& faults) {
  for (std::size_t i = 0; i < before.size(); ++i)
    if (after[i].second != before[i].second)
      faults.push_back(std::string(before[i].first) + " taken and not given back (" +
                       std::to_string(after[i].second - before[i].second) + ")");
}

// Memory no longer reachable after a case, found by LeakSanitizer where the build has
// it (otherwise it only looks at each program's exit, after every case).
bool leaked() {
#ifdef ANOMALY_LEAK_CHECK
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

Outcome run_once(const Case& c, const char* service, int nth) {
  zjhost::testing::reset();
  zjhost::set_strict(false);  // as varnel-convert runs
  const Held held_before = held();
  const MachineSettings mach_before = machine_settings();
  const tag_t part = c.prepare();
  if (service != nullptr) zjhost::faults().raise(service, kInjected, nth);
  Outcome out;
  try {
    c.run(part);
  } catch (const Orv::Error::Exception&) {
    out.raised = true;
  } catch (const zjhost::text_form::Error&) {
    out.raised = true;  // the text form's reader reports a host error as its own
  } catch (const zjhost::StructuredException&) {
    out.raised = true;
  } catch (const std::exception& e) {
    out.other = e.what();
  } catch (...) {
    out.other = "an exception of no known type";
  }
  zjhost::faults().clear();
  if (zjhost::files::open_file_count() != 0) out.faults.push_back("a file left open");
  if (zjhost::files::live_stream_count() != 0) out.faults.push_back("a part-file stream left alive");
  if (zjhost::rm::load_state()) out.faults.push_back("the load state left on");
  if (zjhost::rm::bit16_flag()) out.faults.push_back("the 16-bit flag left on");
  if (!ZJMGR_is_QJ6_plist_enabled()) out.faults.push_back("the parts-list mode left off");
  for (tag_t part : zjhost::all_parts())
    if (zjhost::part_transient(part)) out.faults.push_back("a part left transiently modified");
  if (machine_settings() != mach_before) out.faults.push_back("the machine-representation settings changed");
  compare(held_before, held(), out.faults);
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
      EXPECT_FALSE(leaked()) << c.name << ": memory leaked (LeakSanitizer's report is on standard error)";
    }
  }
  std::printf("host errors injected: %d (seed %u, shard %d of %d)\n", injections, seed, shard, kShards);
  RecordProperty("injections", injections);
}

INSTANTIATE_TEST_SUITE_P(Shards, Anomaly, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "Shard" + std::to_string(info.param); });

}  // namespace
