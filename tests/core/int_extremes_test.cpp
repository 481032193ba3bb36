// An integer of an old part at either end of the int range is converted without a
// fault: every part in the text form (the shipped samples and the fixtures) is read
// with one of its integers set in turn to -2147483648 and to 2147483647 and converted
// as varnel-convert converts it. A run may fail with a host error (or the text form's
// error); it must not end the process (a sanitizer report ends it in a sanitized
// build), let another kind of exception out, or log a call the host would refuse.
//
// A part with more integers than kPerPart gives a fixed subset of them, spread evenly
// over the file. VARNEL_EXTREMES_PARTS=name,name restricts the parts, and
// VARNEL_EXTREMES_PER_PART=n takes n integers of a part instead (0: all of them), for a
// deeper sweep than the one the suite can afford.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "part_sweep.h"

namespace {

// The runs go to the shards in turn, so that ctest spreads them over the cores.
constexpr int kShards = 4;
// The integers of one part that are set to the ends, at most.
constexpr std::size_t kPerPart = 40;

// Where the integers of a text-form part lie: the numbers outside strings that have no
// fraction and no exponent.
std::vector<std::pair<std::size_t, std::size_t>> integer_spans(const std::string& text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::size_t n = text.size();
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < n && text[i] != '"'; i += text[i] == '\\' ? 2 : 1) {
      }
      ++i;
      continue;
    }
    if (c != '-' && !digit(c)) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool whole = true;
    for (; j < n && (digit(text[j]) || text[j] == '.' || text[j] == 'e' || text[j] == 'E' || text[j] == '+' ||
                     text[j] == '-');
         ++j)
      if (!digit(text[j])) whole = false;
    if (whole && j > i + (c == '-' ? 1 : 0)) out.emplace_back(i, j);
    i = j;
  }
  return out;
}

struct Outcome {
  varnel_test::Ending end;
  std::string misuse;  // the first line of the log that names a refused call
};

Outcome convert(const std::string& path, const std::string& text) {
  zjhost::testing::reset();
  zjhost::set_strict(false);  // misuse logged: the run shows every call the host refuses
  zjhost::clear_system_log();
  Outcome r;
  r.end = varnel_test::run_catching([&] { varnel_test::convert_part(path, text); });
  std::istringstream log(zjhost::system_log());
  for (std::string line; std::getline(log, line);)
    if (line.find("host misuse") != std::string::npos) {
      r.misuse = line;
      break;
    }
  return r;
}

class IntegerExtremes : public ::testing::TestWithParam<int> {};

TEST_P(IntegerExtremes, ConvertWithoutAFault) {
  namespace sweep = varnel_test::sweep;
  sweep::name_the_run_at_a_process_end();
  const int shard = GetParam();
  const std::set<std::string> wanted = sweep::wanted_parts("VARNEL_EXTREMES_PARTS");
  const std::size_t most = sweep::per_part("VARNEL_EXTREMES_PER_PART", kPerPart);
  int runs = 0, failed = 0, converted = 0, index = 0;
  for (const std::string& path : sweep::text_form_parts()) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (!wanted.empty() && wanted.count(name) == 0) continue;
    const std::string text = varnel_test::slurp(path);
    bool any = false;
    for (const auto& [from, to] : sweep::sampled(integer_spans(text), most)) {
      for (const char* end : {"-2147483648", "2147483647"}) {
        if (index++ % kShards != shard) continue;
        any = true;
        sweep::current_case() = name + " with " + text.substr(from, to - from) + " at byte " + std::to_string(from) + " set to " + end;
        SCOPED_TRACE(sweep::current_case());
        const Outcome r = convert(path, text.substr(0, from) + end + text.substr(to));
        ++runs;
        (r.end.raised ? failed : converted)++;
        EXPECT_TRUE(r.end.other.empty()) << r.end.other;
        EXPECT_TRUE(r.misuse.empty()) << r.misuse;
      }
    }
    if (any) {
      zjhost::testing::reset();  // the host gives back what the parts held
      EXPECT_FALSE(varnel_test::leaked()) << name << ": memory leaked (LeakSanitizer's report is on standard error)";
    }
  }
  std::printf("integers at the ends of the range, shard %d of %d: %d runs; %d failed with an error, %d converted\n",
              shard, kShards, runs, failed, converted);
  RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Shards, IntegerExtremes, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "Shard" + std::to_string(info.param); });

}  // namespace
