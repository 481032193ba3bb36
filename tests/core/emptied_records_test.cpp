// A record of an old part that holds fewer elements than a step reads is bad input the
// conversion meets without a fault: every part in the text form (the shipped samples and
// the fixtures) is read with one of its records emptied in turn and converted as
// varnel-convert converts it, the host refusing what it would refuse (strict mode). A
// run may fail with a host error (or the text form's error); it must not end the
// process (a sanitizer report ends it in a sanitized build), let another kind of
// exception out, log a call the host would refuse, or have the text form's writer make
// one on the part the conversion left (the writer runs with misuse logged, so that a
// refused call it catches itself shows as well).
//
// A part with more records than kPerPart gives a fixed subset of them, spread evenly over
// the file. VARNEL_EMPTIED_PARTS=name,name restricts the parts, VARNEL_EMPTIED_PER_PART=n
// takes n records of a part instead (0: all of them), and VARNEL_EMPTIED_TOLERANT=1 runs
// the host as it runs without strict mode, so that every call it would refuse is logged
// and the run goes on (to find every such call of a part, not only the first).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "part_sweep.h"

namespace {

using Json = nlohmann::ordered_json;

// The runs go to the shards in turn, so that ctest spreads them over the cores.
constexpr int kShards = 2;
// The records of one part that are emptied, at most.
constexpr std::size_t kPerPart = 20;

bool tolerant() {
  const char* v = std::getenv("VARNEL_EMPTIED_TOLERANT");
  return v != nullptr && *v == '1';
}

// Where a record lies: its entity, its code among the entity's and its place in the code.
struct RecordAt {
  std::size_t entity, code, record;
};

std::vector<RecordAt> records_of(const Json& part) {
  std::vector<RecordAt> out;
  if (!part.contains("entities")) return out;
  const Json& entities = part["entities"];
  for (std::size_t e = 0; e < entities.size(); ++e) {
    if (!entities[e].contains("records")) continue;
    const Json& codes = entities[e]["records"];
    for (std::size_t c = 0; c < codes.size(); ++c)
      for (std::size_t r = 0; r < codes[c]["records"].size(); ++r) out.push_back({e, c, r});
  }
  return out;
}

// The part with the record at `at` holding no element (a complex record and a partner
// code stay with it). Returns its text and, for the message, the code and what it held.
std::string emptied(Json part, const RecordAt& at, std::string* what) {
  Json& code = part["entities"][at.entity]["records"][at.code];
  Json& record = code["records"][at.record];
  *what = "entity " + part["entities"][at.entity].value("id", Json()).dump() + " code " + code["code"].dump() +
          " record " + std::to_string(at.record + 1) + " " + record.dump().substr(0, 60);
  if (record.is_object())
    record["elements"] = Json::array();
  else
    record = Json::array();
  return part.dump(1);
}

bool refused_call(int code) { return code >= zjhost::kStrictWrongKind && code <= zjhost::kStrictUnknownBlock; }

struct Outcome {
  varnel_test::Ending end;
  std::string misuse;  // the lines of the log that name a refused call
  std::string writer;  // the calls the text form's writer made that the host refused
};

// The lines of a log that name a call the host refused.
std::string refused_lines(const std::string& log) {
  std::string out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find("host misuse") != std::string::npos) out += (out.empty() ? "" : "\n") + line;
  return out;
}

Outcome convert(const std::string& path, const std::string& text) {
  zjhost::testing::reset();
  zjhost::set_strict(!tolerant());  // as varnel-convert runs
  zjhost::clear_system_log();
  Outcome r;
  std::size_t converted = std::string::npos;  // the length of the log when the conversion ended
  r.end = varnel_test::run_catching([&] {
    const tag_t part = varnel_test::read_and_convert(path, text);
    // The writer asks the host for nothing it would refuse: it writes with misuse
    // logged, so that a refused call it would catch itself shows too.
    zjhost::set_strict(false);
    converted = zjhost::system_log().size();
    zjhost::text_form::write(part);
  });
  const std::string log = zjhost::system_log();
  r.misuse = refused_lines(log.substr(0, converted));
  if (converted != std::string::npos) r.writer = refused_lines(log.substr(converted));
  return r;
}

class EmptiedRecords : public ::testing::TestWithParam<int> {};

TEST_P(EmptiedRecords, ConvertWithoutAFault) {
  namespace sweep = varnel_test::sweep;
  sweep::name_the_run_at_a_process_end();
  const int shard = GetParam();
  const std::set<std::string> wanted = sweep::wanted_parts("VARNEL_EMPTIED_PARTS");
  const std::size_t most = sweep::per_part("VARNEL_EMPTIED_PER_PART", kPerPart);
  int runs = 0, refused = 0, failed = 0, converted = 0, index = 0;
  for (const std::string& path : sweep::text_form_parts()) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (!wanted.empty() && wanted.count(name) == 0) continue;
    const Json part = Json::parse(varnel_test::slurp(path));
    bool any = false;
    for (const RecordAt& at : sweep::sampled(records_of(part), most)) {
      if (index++ % kShards != shard) continue;
      any = true;
      std::string what;
      const std::string text = emptied(part, at, &what);
      sweep::current_case() = name + " with " + what + " emptied";
      SCOPED_TRACE(sweep::current_case());
      const Outcome r = convert(path, text);
      ++runs;
      if (!r.end.raised)
        ++converted;
      else if (refused_call(std::atoi(r.end.error.c_str())))
        ++refused;
      else
        ++failed;
      EXPECT_TRUE(r.end.other.empty()) << r.end.other;
      EXPECT_TRUE(r.misuse.empty()) << r.misuse;
      EXPECT_TRUE(r.writer.empty()) << "the text form's writer made a call the host refused: " << r.writer;
    }
    if (any) {
      zjhost::testing::reset();  // the host gives back what the parts held
      EXPECT_FALSE(varnel_test::leaked()) << name << ": memory leaked (LeakSanitizer's report is on standard error)";
    }
  }
  std::printf("records emptied, shard %d of %d: %d runs; %d refused by the host, %d failed with another error, "
              "%d converted\n",
              shard, kShards, runs, refused, failed, converted);
  RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Shards, EmptiedRecords, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "Shard" + std::to_string(info.param); });

}  // namespace
