// The runs of the tool's path that the whole-path fault tests make (every shipped
// sample and every part of the fixtures, a merge of the shipped merge source and
// migrations of the shipped Sylva item and assembly packages), and what a run must
// leave as it found it: no file or stream open, nothing taken that a caller must give
// back, the host's modes as they were.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
#include "zjhost/sanitizer.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"
#include "zjhost/views.h"
#include "zjhost/views_sections.h"

namespace varnel_test {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A run of the tool's path: its name, what it does first without a fault (a part
// whose conversion another case covers), and what it does then: the text form of the
// part it wrote.
struct PathCase {
  std::string name;
  std::function<tag_t()> prepare;
  std::function<std::string(tag_t)> run;
};

// Reads and converts the part in `path` as varnel-convert does.
inline PathCase part_case(const std::string& path) {
  const std::string text = slurp(path);
  return {std::filesystem::path(path).filename().string(), [] { return NULL_TAG; },
          [path, text](tag_t) { return convert_part(path, text); }};
}

// Every shipped sample, every part of the fixtures (by name), the merge and the two
// migrations; `report` is where the migrations write their report.
// A migration that does not succeed fails the run as the tool fails it (exit 3): its
// result reaches the caller as a host error of that code.
inline void migrated(int result) {
  if (result != 0) throw Orv::Error::Exception(result, "the migration failed");
}

inline std::vector<PathCase> path_cases(const std::string& report) {
  const std::string samples = VARNEL_SAMPLES;
  std::vector<PathCase> out;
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
  out.push_back({"--merge merge-source.json", [=] { return read_and_convert(target, target_text); },
                 [=](tag_t part) {
                   merge_part(part, samples + "/merge-source.json");
                   return zjhost::text_form::write(part);
                 }});
  const std::string old = samples + "/sample-v9.prt", old_text = slurp(old);
  out.push_back({"--migrate sylva-item.xpk", [=] { return read_and_convert(old, old_text); },
                 [=](tag_t part) {
                   migrated(migrate_part(part, samples + "/sylva-item.xpk", samples + "/sylva-options.xml", report));
                   return zjhost::text_form::write(part);
                 }});
  const std::string fixtures_dir = VARNEL_FIXTURES;
  out.push_back({"--migrate sylva-assembly.xpk", [=] { return read_and_convert(old, old_text); },
                 [=](tag_t part) {
                   migrated(migrate_part(part, fixtures_dir + "/sylva-assembly.xpk",
                                         fixtures_dir + "/sylva-assembly-options.xml", report));
                   return zjhost::text_form::write(part);
                 }});
  return out;
}

// The representations the number conversion reads from and writes to.
using MachineSettings = std::array<int, 2>;
inline MachineSettings machine_settings() {
  MachineSettings m{};
  mach_ftn_get_source(&m[0]);
  mach_ftn_get_dest(&m[1]);
  return m;
}

// What the host holds for a caller that must give it back, by what it is.
using Held = std::vector<std::pair<const char*, long long>>;
inline Held held() {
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

// The host's state before a run, to which the run must bring it back.
struct HostState {
  Held held = varnel_test::held();
  MachineSettings machine = machine_settings();
};

// What a run left behind that it should not have: files and streams open, modes left
// on or off, storage and other things taken and not given back.
inline std::vector<std::string> left_behind(const HostState& before) {
  std::vector<std::string> faults;
  if (zjhost::files::open_file_count() != 0) faults.push_back("a file left open");
  if (zjhost::files::live_stream_count() != 0) faults.push_back("a part-file stream left alive");
  if (zjhost::rm::load_state()) faults.push_back("the load state left on");
  if (zjhost::rm::bit16_flag()) faults.push_back("the 16-bit flag left on");
  if (!ZJMGR_is_QJ6_plist_enabled()) faults.push_back("the parts-list mode left off");
  for (tag_t part : zjhost::all_parts())
    if (zjhost::part_transient(part)) faults.push_back("a part left transiently modified");
  if (machine_settings() != before.machine) faults.push_back("the machine-representation settings changed");
  const Held after = held();
  for (std::size_t i = 0; i < before.held.size(); ++i)
    if (after[i].second != before.held[i].second)
      faults.push_back(std::string(before.held[i].first) + " taken and not given back (" +
                       std::to_string(after[i].second - before.held[i].second) + ")");
  return faults;
}

// How a run ended: a host error reached the caller (the text form's reader reports a
// host error as its own), an exception of another kind did, or it ran through.
struct Ending {
  bool raised = false;
  std::string error;  // the host error's code and text
  std::string other;  // an exception of another kind
};

template <class Body>
Ending run_catching(Body&& body) {
  Ending out;
  try {
    body();
  } catch (const Orv::Error::Exception& e) {
    out.raised = true;
    out.error = std::to_string(e.askCode()) + " " + e.askText();
  } catch (const zjhost::text_form::Error& e) {
    out.raised = true;
    out.error = e.what();
  } catch (const zjhost::StructuredException&) {
    out.raised = true;
    out.error = "a structured exception";
  } catch (const std::exception& e) {
    out.other = e.what();
  } catch (...) {
    out.other = "an exception of no known type";
  }
  return out;
}

// Memory no longer reachable after a case, found by LeakSanitizer where the build has
// it (otherwise it only looks at each program's exit, after every case).
inline bool leaked() { return zjhost::sanitizer::leak_found(); }

}  // namespace varnel_test
