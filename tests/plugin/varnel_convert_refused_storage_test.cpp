// varnel-convert with the process's own storage refused: varnel-convert-refusing is the
// tool with operator new replaced (tests/refusing_tool), which refuses the n-th
// allocation made from main on (VARNEL_CONVERT_REFUSE_NEW=n) and counts them
// (VARNEL_CONVERT_COUNT_NEW=file). Whoever meets the refusal, the tool, the stand-in, or
// the plug-in (its set-up while it is loaded too), the run ends with exit 3 and the one
// line, and every output as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert_runner.h"
#include "zjhost/sanitizer.h"

namespace {

using varnel_test::scratch;
using varnel_test::slurp;

constexpr const char* kOneLine = "varnel-convert: storage ran out: the run was given up and no file was written\n";

// (The stand-in's objects that a run given up holds at its end are not what is
// checked here.)
const std::string kEnvironment = "ASAN_OPTIONS=detect_leaks=0 ";

// The allocations a run of the refusing tool with `args` (and the outputs as the
// refused runs give them) makes from main on.
long allocations_of(const std::string& args) {
  const std::string count = scratch("count"), folder = scratch("counted");
  std::filesystem::create_directories(folder);
  const std::string cmd = "cd " + folder + " && env " + kEnvironment + "VARNEL_CONVERT_COUNT_NEW=" + count + " " +
                          VARNEL_CONVERT_REFUSING_PATH + " " + args +
                          " -o out.json --log log --journal journal >/dev/null 2>&1";
  (void)std::system(cmd.c_str());
  return std::atol(slurp(count).c_str());
}

// What a run with one allocation refused ended with.
struct Refused {
  long nth;
  int status;
  std::string err;
  std::string out, log, journal;
  std::vector<std::string> files;  // what its folder holds
};

// Runs `part` once for each allocation of `nths` refused, eight at a time, each in a
// folder of its own where -o, --log and --journal hold "earlier".
// `env` is added to their environment.
std::vector<Refused> refused_runs(const std::string& part, const std::vector<long>& nths, const std::string& env = "") {
  const std::string root = scratch("runs");
  std::filesystem::create_directories(root);
  std::vector<Refused> runs;
  for (std::size_t first = 0; first < nths.size(); first += 8) {
    std::string script;
    for (std::size_t k = first; k < nths.size() && k < first + 8; ++k) {
      const std::string folder = root + "/" + std::to_string(nths[k]);
      std::filesystem::create_directories(folder);
      for (const char* name : {"out.json", "log", "journal"}) std::ofstream(folder + "/" + name) << "earlier\n";
      script += "(cd " + folder + " && env " + kEnvironment + env + " VARNEL_CONVERT_REFUSE_NEW=" + std::to_string(nths[k]) +
                " " + VARNEL_CONVERT_REFUSING_PATH + " " + part +
                " -o out.json --log log --journal journal >../" + std::to_string(nths[k]) + ".stdout 2>../" +
                std::to_string(nths[k]) + ".stderr; echo $? >../" + std::to_string(nths[k]) + ".rc) &\n";
    }
    script += "wait\n";
    std::ofstream(root + "/batch.sh") << script;
    (void)std::system(("sh " + root + "/batch.sh").c_str());
    for (std::size_t k = first; k < nths.size() && k < first + 8; ++k) {
      const std::string at = root + "/" + std::to_string(nths[k]);
      Refused r{nths[k], std::atoi(slurp(at + ".rc").c_str()), slurp(at + ".stderr"),
                slurp(at + "/out.json"), slurp(at + "/log"), slurp(at + "/journal"), {}};
      for (const auto& entry : std::filesystem::directory_iterator(at))
        r.files.push_back(entry.path().filename().string());
      std::sort(r.files.begin(), r.files.end());
      runs.push_back(std::move(r));
    }
  }
  return runs;
}

void expect_given_up(const std::vector<Refused>& runs) {
  for (const Refused& r : runs) {
    SCOPED_TRACE("allocation " + std::to_string(r.nth) + " refused");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, kOneLine);
    EXPECT_EQ(r.out, "earlier\n");
    EXPECT_EQ(r.log, "earlier\n");
    EXPECT_EQ(r.journal, "earlier\n");
    EXPECT_EQ(r.files, (std::vector<std::string>{"journal", "log", "out.json"})) << "a temporary file stayed";
  }
}

// From main to the end of the plug-in's load: the options read (the option parser's
// own lookups among them), the customer defaults, the plug-in's set-up while the
// system loads it (its static initialisers, the class registration) and the host's
// start-up call. Every allocation around the load is refused in turn, one in nine
// before it. Each of these passes the refusal on to main: the tool's last resort for a
// refusal met where it cannot be passed on (STRICT_TERMINATE) is off.
TEST(VarnelConvertRefusedStorage, ARefusalUpToThePlugInsLoadEndsWithTheOneLine) {
  const std::string sample = std::string(VARNEL_SAMPLES) + "/sample-v9.prt";
  // A library that cannot be opened stops the run at its load; an empty part just after.
  const long before_load = allocations_of(sample + " --library " + scratch("no-such-library.so"));
  const std::string empty = scratch("empty.prt");
  std::ofstream(empty).flush();
  const long loaded = allocations_of(empty);
  ASSERT_GT(before_load, 100);
  ASSERT_GT(loaded, before_load + 10) << "the plug-in's load makes allocations of its own";
  std::vector<long> nths;
  for (long n = 1; n < before_load - 20; n += 9) nths.push_back(n);
  for (long n = std::max(1L, before_load - 20); n <= loaded; ++n) nths.push_back(n);
  expect_given_up(refused_runs(sample, nths, "VARNEL_CONVERT_STRICT_TERMINATE=1"));
}

// The conversion and the writing of the outputs of a part, sampled. (The JSON
// library's destructor takes storage: a refusal met there ends the run through the
// tool's last resort.)
TEST(VarnelConvertRefusedStorage, ARefusalInTheConversionOrTheWritingEndsWithTheOneLine) {
  const std::string part = std::string(VARNEL_FIXTURES) + "/routing-v38.json";
  const long all = allocations_of(part);
  ASSERT_GT(all, 1000);
  std::vector<long> nths;
  for (long n = all / 10; n < all; n += 97) nths.push_back(n);
  expect_given_up(refused_runs(part, nths));
}

// The sample's update and writing with the tool's last resort off (STRICT_TERMINATE):
// the entities the update deletes give their places back to their pool, and the text
// form builds its values (links, records, the views' and motion records) and drops
// them, each passing a refusal on. (The JSON library takes storage to drop a value
// that holds others, in a destructor: a value built from a list of pairs, or a map of
// members that grows, copying its values and dropping the old ones, met a refusal
// there that could not be passed on.) Sampled over the update and the writing.
TEST(VarnelConvertRefusedStorage, ARefusalInTheSamplesUpdateOrWritingIsPassedOn) {
  const std::string part = std::string(VARNEL_SAMPLES) + "/sample.json";
  const long all = allocations_of(part);
  ASSERT_GT(all, 1000);
  std::vector<long> nths;
  for (long n = all * 30 / 100; n < all * 70 / 100; n += 67) nths.push_back(n);
  expect_given_up(refused_runs(part, nths, "VARNEL_CONVERT_STRICT_TERMINATE=1"));
}

// A part of 300,000 entities (39 MB) under a limit of the address space: storage runs
// out where it runs out, in the reader, the conversion or the writer, and the run passes
// the refusal on to main (STRICT_TERMINATE: no last resort), which ends it with the one
// line. (Under AddressSanitizer, whose shadow takes more address space than these
// limits, no program can start: skipped there.)
TEST(VarnelConvertRefusedStorage, ALargePartUnderALimitOfTheAddressSpaceEndsWithTheOneLine) {
  if (zjhost::sanitizer::kAddress) GTEST_SKIP() << "AddressSanitizer cannot run under a limit of the address space";
  const std::string part = scratch("large.json");
  {
    std::ofstream out(part);
    out << "{\"version\": 18, \"units\": 1, \"entities\": [\n";
    for (int id = 1; id <= 300000; ++id)
      out << (id > 1 ? ",\n" : "") << "{\"id\": " << id << ", \"type\": 85, \"records\": [{\"code\": \"#326\", "
          << "\"records\": [[" << id << ", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.125, 0.25, 0.5]]}]}";
    out << "\n]}\n";
  }
  for (const char* limit : {"400000", "600000"}) {
    SCOPED_TRACE(std::string("ulimit -v ") + limit);
    const std::string folder = scratch(std::string("limit-") + limit);
    std::filesystem::create_directories(folder);
    for (const char* name : {"out.json", "log", "journal"}) std::ofstream(folder + "/" + name) << "earlier\n";
    const std::string cmd = "cd " + folder + " && ulimit -v " + limit + " && VARNEL_CONVERT_STRICT_TERMINATE=1 " +
                            VARNEL_CONVERT_PATH + " " + part +
                            " -o out.json --log log --journal journal >stdout 2>stderr; echo $? >rc";
    (void)std::system(cmd.c_str());
    EXPECT_EQ(slurp(folder + "/rc"), "3\n");
    EXPECT_EQ(slurp(folder + "/stderr"), kOneLine);
    for (const char* name : {"out.json", "log", "journal"}) EXPECT_EQ(slurp(folder + "/" + name), "earlier\n") << name;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"journal", "log", "out.json", "rc", "stderr", "stdout"}));
  }
}

}  // namespace
