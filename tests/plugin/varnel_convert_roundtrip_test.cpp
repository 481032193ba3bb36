// Every shipped part the tool reads (binary part files and the text form, in
// samples/ and tests/fixtures/) converted twice: the first conversion writes the part
// at the current part-file version, so the second one finds nothing left to convert
// and writes the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

// Parts a second conversion changes, each with the reason: a step that runs at every
// version changes the written part, a current one. The second conversion must still
// succeed; a part it no longer changes is taken off the list.
const std::map<std::string, const char*> kChangedAgain = {
    // The drafting fix-up pass runs at every version, and some of its steps only on
    // parts of a later version than these were saved at: on the written part (at
    // version 48) they run for the first time (centerlines of version 36 and later
    // take their cylinder class, duplicate symbols of version 38 and later go, and what
    // the first pass's old-version steps left for the converted annotations no longer
    // passes the checks of a current part, so some aids and dimensions are deleted).
    {"drafting-v07.json", "drafting fix-up pass of a current part"},
    {"drafting-v14.json", "drafting fix-up pass of a current part"},
    {"sections-v26.json", "drafting fix-up pass of a current part"},
    // The same, and the view fix-up pass (every version) of a current part renames a
    // drawing view whose name another view has ("a@0" -> "a@0#1"), which the name set
    // of an older part's pass left as it was.
    {"kanji-v35.json", "drafting fix-up pass, view names made unique"},
};

// The shipped parts, by path; packages (.xpk) and options files (.xml) are no parts.
std::vector<std::string> shipped_parts() {
  std::vector<std::string> parts;
  for (const char* folder : {VARNEL_SAMPLES, VARNEL_FIXTURES})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".json" || extension == ".prt"))
        parts.push_back(entry.path().string());
    }
  std::sort(parts.begin(), parts.end());
  return parts;
}

class ConvertTwice : public ::testing::TestWithParam<std::string> {};

TEST_P(ConvertTwice, TheSecondConversionChangesNothing) {
  const std::string part = GetParam();
  const std::string name = std::filesystem::path(part).filename().string();
  const std::string first = scratch("first.json"), second = scratch("second.json");
  Outcome r = convert(part + " -o " + first + " --log " + scratch("first.log"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string written = slurp(first);
  EXPECT_NE(written.find("\n \"version\": 48,\n"), std::string::npos) << written.substr(0, 300);
  EXPECT_EQ(written.find("\"revins\""), std::string::npos) << written.substr(0, 300);

  r = convert(first + " -o " + second + " --log " + scratch("second.log"));
  ASSERT_EQ(r.status, 0) << r.err;
  if (const auto known = kChangedAgain.find(name); known != kChangedAgain.end()) {
    EXPECT_NE(slurp(second), written) << name << " converts to the same text now (" << known->second
                                      << "): take it off kChangedAgain";
    return;
  }
  EXPECT_EQ(slurp(second), written);
}

INSTANTIATE_TEST_SUITE_P(ShippedParts, ConvertTwice, ::testing::ValuesIn(shipped_parts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = std::filesystem::path(info.param).filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
