// The shipped CAM part of version 43 in the text form (tests/fixtures/cam-v43.json):
// two surface contours, one driven by code 120 whose dialog items 129 and 130 the
// version-43 fix renumbers, one driven by code 30 that keeps them. Run with
// VARNEL_WRITE_FIXTURES=<folder> to write it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "zjhost/cam_objects.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v43.json";

tag_t make_part() {
  PartBuilder b;
  b.workPart().version(43).fileName("cam-v43.prt").history({"ZJ QJ 4.0.0", "ZJ QJ 3.0.1"});
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  const std::pair<const char*, int> contours[] = {{"CONTOUR_BOUNDARY", 120}, {"CONTOUR_AREA", 30}};
  for (const auto& [name, drive] : contours) {
    Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
    op->SetName(name);
    op->type_code_ = 211;
    cam.intValue(op, 291, drive);
    cam.items(varnel::cam::kqj_param_of(cam.data_of(op)), {{1001, name}, {129, ""}, {5, ""}, {130, ""}});
  }
  return b.build();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamV43Fixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  zjhost::testing::reset();
  std::ofstream(std::string(folder) + "/cam-v43.json") << zjhost::text_form::write(make_part());
}

TEST(CamV43Fixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

}  // namespace
