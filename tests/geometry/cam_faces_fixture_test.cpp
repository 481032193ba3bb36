// The shipped V9 face with CAM geometry on it, in the text form
// (tests/fixtures/faces-cam-v12.json): a face on an old plane that a CAM geometry
// entity refers to by a box item and a surface-contour item. Run with
// VARNEL_WRITE_FIXTURES=<folder> to write it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../cam_records/drive_geometry_fixture.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {
const std::string kFixture = std::string(VARNEL_FIXTURES) + "/faces-cam-v12.json";

// A face on the plane through (0, 0, 1) normal to z; the CAM geometry holds a box of
// parameter points (0.1, 0.2) .. (0.4, 0.6) with corner code 1 and a surface-contour
// item (class 211) with side codes 1 and 2, both on the face.
tag_t make_part() {
  zjhost::testing::PartBuilder b;
  b.workPart().version(12).fileName("faces-cam.prt");
  revins = 12;
  b.entity(22).as("plane").entity(71, 22).as("face").link(73665, 536944577, "plane");
  b.entity(111, 2).as("geometry");
  const tag_t part = b.build();
  zjhost::geo::AnalyticSurface plane;
  plane.point[2] = 1.0;
  zjhost::geo::set_analytic_surface(b.tag("plane"), plane);
  const tag_t face = b.tag("face"), geometry = b.tag("geometry");
  drive_fixture::add_item(geometry, 2, {face, {0, 0, 230, 230, 1}, {0.1, 0.2, 0.4, 0.6}});
  drive_fixture::add_item(geometry, 2, {face, {0, 211, 1, 0, 2, 0, 1, 1}});
  return part;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamFacesFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  zjhost::testing::reset();
  std::ofstream(std::string(folder) + "/faces-cam-v12.json") << zjhost::text_form::write(make_part());
}

TEST(CamFacesFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}
}  // namespace
