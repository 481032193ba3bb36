// A host error at any call of the loader's whole path (open, read, ladder, record
// pass, link repair, update log, text form) reaches the caller or is handled, and
// leaves no file or stream open, no storage taken and the host's modes as they were.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "whole_path.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/release_steps.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

constexpr int kInjected = 7770001;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tool's path on one shipped sample, as varnel-convert runs it.
void convert_sample(const std::string& path, const std::string& text) { varnel_test::convert_part(path, text); }

// The case being run, for the message of a process end.
std::string g_case;

struct Outcome {
  bool raised = false;       // a host error reached the caller
  std::string other;         // an exception of another kind reached the caller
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

Outcome run_once(const std::string& path, const std::string& text, const char* service, int nth) {
  zjhost::testing::reset();
  zjhost::set_strict(false);  // as varnel-convert runs
  const std::size_t blocks_before = zjhost::live_blocks();
  const MachineSettings mach_before = machine_settings();
  if (service != nullptr) zjhost::faults().raise(service, kInjected, nth);
  Outcome out;
  try {
    convert_sample(path, text);
  } catch (const Orv::Error::Exception&) {
    out.raised = true;
  } catch (const zjhost::text_form::Error&) {
    out.raised = true;  // the text form's reader reports a host error as its own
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
  if (zjhost::live_blocks() != blocks_before)
    out.faults.push_back("storage taken and not given back (" + std::to_string(zjhost::live_blocks() - blocks_before) + ")");
  return out;
}

TEST(Anomaly, AHostErrorAtAnyCallReachesTheCallerOrIsHandled) {
  std::set_terminate([] {
    std::fprintf(stderr, "process end while running %s\n", g_case.c_str());
    std::abort();
  });
  const std::string samples = VARNEL_SAMPLES;
  int injections = 0;
  for (const char* name : {"sample-v9.prt", "sample-v9-big-endian.prt", "sample.json"}) {
    const std::string path = samples + "/" + name;
    const std::string text = slurp(path);
    ASSERT_FALSE(text.empty()) << path;

    // The clean run, counting the calls of every service.
    zjhost::testing::reset();
    zjhost::set_strict(false);
    zjhost::faults().count_calls(true);
    g_case = std::string(name) + " without a fault";
    convert_sample(path, text);
    const std::map<std::string, int, std::less<>> calls = zjhost::faults().call_counts();
    ASSERT_FALSE(calls.empty());
    Outcome clean = run_once(path, text, nullptr, 0);
    ASSERT_TRUE(clean.faults.empty()) << name << ": " << clean.faults.front();

    for (const auto& [service, count] : calls) {
      for (int n = 1; n <= count; ++n) {
        g_case = std::string(name) + ": " + service + " call " + std::to_string(n);
        SCOPED_TRACE(g_case);
        Outcome r = run_once(path, text, service.c_str(), n);
        ++injections;
        EXPECT_TRUE(r.other.empty()) << r.other;
        for (const std::string& f : r.faults) ADD_FAILURE() << f;
      }
    }
  }
  std::printf("host errors injected: %d\n", injections);
  RecordProperty("injections", injections);
}

}  // namespace
