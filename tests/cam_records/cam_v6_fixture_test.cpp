// The shipped version-6 and version-7 lathe parts in the text form, run through the
// steps of ladder groups 18, 26 and 27 directly; expectations written from the tool
// kinds' rules, not from the code's constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

std::vector<tag_t> read_fixture(const char* name) {
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/" + name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tag_t part = zjhost::text_form::read(text);
  std::vector<tag_t> out;
  for (int type : {100, 107, 109}) {
    Orv::Part::TypeIterator it(part, type);
    for (tag_t t = it.Begin(); t != NULL_TAG; t = it.Next()) out.push_back(t);
  }
  return out;
}

double word_pair(tag_t tool, int word) {
  const int code = 4403808, one = 1;
  std::vector<int> w(static_cast<std::size_t>(RM_ask_record_length(tool, code, 1)), 0);
  rm402(&tool, &code, &one, &one, w.data());
  double d = 0;
  std::memcpy(&d, &w[static_cast<std::size_t>(word - 1)], sizeof d);
  return d;
}
std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

TEST(CamOldestFixtures, Version6NamesAndLatheTools) {
  zjhost::testing::reset();
  const std::vector<tag_t> e = read_fixture("cam-v06.json");  // operation, set, tools of kinds 5, 3, 4, 2
  ASSERT_EQ(e.size(), 6u);
  cam_trim_entity_names_v6();
  cam_fix_lathe_tool_angles_v6();
  EXPECT_EQ(name_of(e[0]), "ROUGH1");
  EXPECT_EQ(name_of(e[1]), "PSET");
  EXPECT_EQ(name_of(e[2]), "LATHE5");
  EXPECT_EQ(name_of(e[4]), "T4");
  EXPECT_EQ(name_of(e[5]), "");
  // Kind 5, d = 2, A = B = pi/4: d cot A = 2, d cot B + d cot A = 4.
  EXPECT_NEAR(word_pair(e[2], 19), 2.0, 1e-12);
  EXPECT_NEAR(word_pair(e[2], 13), 4.0, 1e-12);
  EXPECT_NEAR(word_pair(e[3], 19), 1.5 * 3.141592653589793, 1e-12);
  EXPECT_EQ(word_pair(e[4], 19), 0.0);
  EXPECT_EQ(word_pair(e[5], 19), 9.0);
}

TEST(CamOldestFixtures, Version7LatheTools) {
  zjhost::testing::reset();
  const std::vector<tag_t> e = read_fixture("cam-v07.json");  // kinds 3 (word 53 = 2), 3 (= 1), 4, 5
  ASSERT_EQ(e.size(), 4u);
  cam_fix_lathe_tool_angles_v7();
  EXPECT_NEAR(word_pair(e[0], 19), 3.141592653589793, 1e-12);
  EXPECT_NEAR(word_pair(e[1], 19), 1.5 * 3.141592653589793, 1e-12);
  EXPECT_EQ(word_pair(e[2], 19), 0.0);
  EXPECT_EQ(word_pair(e[3], 19), 9.0);
  EXPECT_EQ(name_of(e[0]), "FACE_TOOL");  // names are a version-6 matter
}

}  // namespace
