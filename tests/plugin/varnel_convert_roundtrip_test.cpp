// Every shipped part the tool reads (binary part files and the text form, in
// samples/ and tests/fixtures/), and the shipped parts merged as the README shows,
// converted three times: the first conversion writes the part at the current part-file
// version, so the second one finds nothing left to convert and writes the same bytes,
// and so does the third.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

// Parts the second conversion changes once more, each with what it changes: a step of
// the load of every part that, by its own rule, acts only on parts of a later version
// than the one this part was saved at, and so acts for the first time on the written
// part (a current one). Here the drafting fix-up pass gives a cylindrical centerline
// (drafting aid of subtype 19) its class only on parts of version 36 and later. The
// second conversion changes nothing else, and the third writes what the second wrote;
// a part the second conversion no longer changes is taken off the list.
const std::map<std::string, std::string> kChangedOnce = {
    {"kanji-v35.json", "entity 1 -> 1 type 25 subtype 19\n  class: + \"Orv::Annot::CylinderCenterline\"\n"},
    {"sections-v26.json", "entity 2 -> 2 type 25 subtype 19\n  class: + \"Orv::Annot::CylinderCenterline\"\n"},
};

// A first conversion: its name (a part's file name) and its arguments (the part, and
// a merge into it).
struct First {
  std::string name;
  std::string args;
};

void PrintTo(const First& first, std::ostream* out) { *out << first.args; }

// The shipped parts, by path (packages (.xpk) and options files (.xml) are no parts),
// then the shipped merges: a merge brings the source as its own conversion leaves it.
std::vector<First> shipped_parts() {
  std::vector<First> parts;
  for (const char* folder : {VARNEL_SAMPLES, VARNEL_FIXTURES})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".json" || extension == ".prt"))
        parts.push_back({entry.path().filename().string(), entry.path().string()});
    }
  std::sort(parts.begin(), parts.end(), [](const First& a, const First& b) { return a.args < b.args; });
  const std::string samples = std::string(VARNEL_SAMPLES) + "/";
  parts.push_back({"sample.json merged merge-source.json", samples + "sample.json --merge " + samples +
                                                               "merge-source.json"});
  parts.push_back({"sample-v9.prt merged sample.json", samples + "sample-v9.prt --merge " + samples + "sample.json"});
  return parts;
}

// Converts `from` into `to`; the text written, empty when the conversion failed.
std::string converted(const std::string& from, const std::string& to) {
  const Outcome r = convert(from + " -o " + to + " --log " + to + ".log");
  EXPECT_EQ(r.status, 0) << from << ": " << r.err;
  return r.status == 0 ? slurp(to) : std::string();
}

class VarnelConvertTwice : public ::testing::TestWithParam<First> {};

TEST_P(VarnelConvertTwice, TheSecondAndThirdConversionsChangeNothing) {
  const std::string part = GetParam().args;
  const std::string& name = GetParam().name;
  const std::string first = scratch("first.json"), second = scratch("second.json"), third = scratch("third.json");
  const std::string written = converted(part, first);
  ASSERT_FALSE(written.empty());
  EXPECT_NE(written.find("\n \"version\": 48,\n"), std::string::npos) << written.substr(0, 300);
  EXPECT_EQ(written.find("\"revins\""), std::string::npos) << written.substr(0, 300);

  const std::string again = converted(first, second);
  ASSERT_FALSE(again.empty());
  if (const auto known = kChangedOnce.find(name); known != kChangedOnce.end())
    EXPECT_EQ(convert(first + " --diff --log " + scratch("diff.log")).out, known->second)
        << name << ": take it off kChangedOnce when the second conversion changes nothing";
  else
    EXPECT_EQ(again, written) << convert(first + " --diff --log " + scratch("diff.log")).out;
  EXPECT_EQ(converted(second, third), again) << convert(second + " --diff --log " + scratch("diff.log")).out;
}

INSTANTIATE_TEST_SUITE_P(ShippedParts, VarnelConvertTwice, ::testing::ValuesIn(shipped_parts()),
                         [](const ::testing::TestParamInfo<First>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A current part holding a parts-list mode record (a complex record of its own class):
// the record and the object it holds are one thing in the text form, so converting
// the part again and again neither adds objects nor changes a byte, and the diff of a
// conversion lists nothing.
TEST(VarnelConvertAgain, APartsListRecordStaysOneObject) {
  const std::string part = scratch("mode.json");
  std::ofstream(part) << R"({"version": 48, "units": 1, "entities": [
  {"id": 1, "type": 48, "subtype": 0, "state": 3,
   "records": [{"code": 1055654, "records": [{"complex": {"class": 0, "value": 0,
                "attributes": {"RPMODS::stitle": "PARTS LIST"}}, "elements": []}]}]}]})";
  std::string from = part;
  std::string first;
  for (int n = 1; n <= 10; ++n) {
    const std::string to = scratch("conversion" + std::to_string(n) + ".json");
    const std::string text = converted(from, to);
    ASSERT_FALSE(text.empty()) << "conversion " << n;
    if (n == 1) {
      first = text;
      std::size_t titles = 0;
      for (std::size_t at = text.find("\"RPMODS::stitle\""); at != std::string::npos;
           at = text.find("\"RPMODS::stitle\"", at + 1))
        ++titles;
      EXPECT_EQ(titles, 1u) << text;
      EXPECT_EQ(text.find("\"class\": \"RPMODS\""), std::string::npos) << text;
    }
    EXPECT_EQ(text, first) << "conversion " << n;
    from = to;
  }
  const Outcome diff = convert(from + " --diff --log " + scratch("diff.log"));
  EXPECT_EQ(diff.status, 0) << diff.err;
  EXPECT_EQ(diff.out, "");
}

}  // namespace
