// The shipped version-9 drawing part (tests/fixtures/drawing-v09.json): a drawing
// saved before drawings had views of their own, with a model view as its member. Run
// with VARNEL_WRITE_FIXTURES=<folder> to write it anew; what converting it shows is
// checked in tests/plugin/varnel_convert_samples_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

constexpr const char* kFixture = "drawing-v09.json";

// The drawing SH1 as a part of that release holds it: no drawing view of its own, its
// member FRONTAL an orthographic model view, and projection angle 1.
tag_t make_part() {
  PartBuilder b;
  b.workPart().version(9).units(1).fileName("drawing9.prt");
  b.entity(60, 7).as("frontal").name("FRONTAL");
  b.entity(62, 0).as("dwg").name("SH1").link(rtc(10), 0, "frontal");
  b.ints(rtc(1146), {1}).ints(rtc(1148), {1});
  b.build();
  revins = 9;  // saved by the release of its version
  return b.part();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OldDrawingFixture : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
};

TEST_F(OldDrawingFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/" + kFixture) << zjhost::text_form::write(make_part());
}

TEST_F(OldDrawingFixture, TheShippedPartIsTheBuiltOne) {
  EXPECT_EQ(zjhost::text_form::write(make_part()), slurp(std::string(VARNEL_FIXTURES) + "/" + kFixture));
}

}  // namespace
