// The shipped V9 surfaces part in the text form (tests/fixtures/surfaces-v12.json):
// its making from the part builder, one old face on each surface type that converts,
// and its round trip with the old geometry. Run with VARNEL_WRITE_FIXTURES=<folder>
// to write it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"
#include "zjhost/views.h"

namespace {
const std::string kFixture = std::string(VARNEL_FIXTURES) + "/surfaces-v12.json";

zjhost::evc::Conic arc(const std::vector<double>& centre, double radius, double start, double end) {
  zjhost::evc::Conic c;
  std::copy(centre.begin(), centre.end(), c.centre);
  c.along = c.across = radius;
  c.start = start;
  c.end = end;
  return c;
}

// Faces of subtype 16 (the cylinder through two arcs), 17 (the cone of a line), 18
// (the sphere of an arc), 19 (the revolution of an arc that crosses its axis once),
// 20 (the extrusion of a line) and 22 (a plane), each on its own old surface.
tag_t make_part() {
  zjhost::testing::PartBuilder b;
  b.workPart().version(12).fileName("surfaces.prt");
  b.entity(5).as("arc16a").entity(5).as("arc16b").entity(16).as("s16");
  b.entity(71, 16).as("f16").link(73665, 536944577, "s16");
  b.entity(3).as("line17").entity(17).as("s17").entity(71, 17).as("f17").link(73665, 536944577, "s17");
  b.entity(5).as("arc18").entity(18).as("s18").entity(71, 18).as("f18").link(73665, 536944577, "s18");
  b.entity(5).as("arc19").entity(19).as("s19").entity(71, 19).as("f19").link(73665, 536944577, "s19");
  b.entity(3).as("line20").entity(20).as("s20").entity(71, 20).as("f20").link(73665, 536944577, "s20");
  b.entity(22).as("s22").entity(71, 22).as("f22").link(73665, 536944577, "s22");
  const tag_t part = b.build();
  auto surface = [&b](const char* name, std::vector<tag_t> defining, std::vector<double> vector = {0, 0, 0}) {
    zjhost::geo::OldEntity e;
    e.defining = std::move(defining);
    std::copy(vector.begin(), vector.end(), e.vector);
    zjhost::geo::set_old_entity(b.tag(name), e);
  };
  const double pi = 3.141592653589793;
  // The ruled surface between two half circles five apart along z.
  zjhost::evc::set_conic(b.tag("arc16a"), arc({0, 0, 0}, 1, 0, pi));
  zjhost::evc::set_conic(b.tag("arc16b"), arc({0, 0, 5}, 1, 0, pi));
  surface("s16", {b.tag("arc16a"), b.tag("arc16b")});
  zjhost::geo::set_analytic_surface(b.tag("s16"), {1, 1.0});
  // The cone about z of the line from (0, 3, 0) to (0, 1, 4).
  zjhost::ev::set_old_data(b.tag("line17"), {0, 3, 0, 0, 1, 4});
  surface("s17", {b.tag("line17")});
  zjhost::geo::AnalyticSurface cone;
  cone.angle = 0.3;
  zjhost::geo::set_analytic_surface(b.tag("s17"), cone);
  // The sphere of radius 1.5 about (1, 2, 3).
  zjhost::evc::set_conic(b.tag("arc18"), arc({1, 2, 3}, 1.5, 0, pi));
  surface("s18", {b.tag("arc18")});
  // The revolution about z of an arc of radius 2 about (1, 0, 0) in the xz plane over
  // [0, 2.5]: it meets the axis at 2 pi / 3.
  zjhost::evc::Conic profile = arc({1, 0, 0}, 2, 0, 0);
  profile.y[1] = 0.0;
  profile.y[2] = 1.0;
  zjhost::evc::set_conic(b.tag("arc19"), profile);
  zjhost::geo::OldEntity range;
  range.range[1] = 2.5;
  zjhost::geo::set_old_entity(b.tag("arc19"), range);
  zjhost::geo::AnalyticSurface arc_plane;
  const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  std::copy(rows, rows + 9, arc_plane.matrix);
  zjhost::geo::set_analytic_surface(b.tag("arc19"), arc_plane);
  surface("s19", {b.tag("arc19")});
  zjhost::geo::set_analytic_surface(b.tag("s19"), zjhost::geo::AnalyticSurface{});
  // The extrusion by (0, 0, 2) of the line from the origin to (3, 0, 0).
  zjhost::ev::set_old_data(b.tag("line20"), {0, 0, 0, 3, 0, 0});
  surface("s20", {b.tag("line20")}, {0, 0, 2});
  // The plane through (0, 0, 1) normal to z.
  zjhost::geo::AnalyticSurface plane;
  plane.point[2] = 1.0;
  zjhost::geo::set_analytic_surface(b.tag("s22"), plane);
  return part;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SurfacesFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  zjhost::testing::reset();
  std::ofstream(std::string(folder) + "/surfaces-v12.json") << zjhost::text_form::write(make_part());
}

TEST(SurfacesFixture, TheShippedPartIsTheBuiltOneAndKeepsItsOldGeometry) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  for (const char* shown : {"\"old_geometry\"", "\"defining\"", "\"conic\"", "\"analytic\"", "\"data\""})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  zjhost::testing::reset();
  const tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

TEST(SurfacesFixture, OldGeometryThatIsNotWellFormedIsRefused) {
  const char* cases[] = {
      R"({"version": 12, "entities": [{"id": 1, "type": 5, "old_geometry": {"shape": 1}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 5, "old_geometry": {"conic": {"kind": 7}}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 5, "old_geometry": {"entity": {"range": [1]}}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 5, "old_geometry": {"entity": {"defining": [{"tag": 9}]}}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 5, "old_geometry": {"data": [1, 2, 3, 4, 5, 6, 7, 8, 9,
          10, 11, 12, 13, 14, 15, 16, 17]}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 5, "old_geometry": {"entity": {"loops": [[1]]}}}]})",
  };
  for (const char* text : cases) {
    zjhost::testing::reset();
    EXPECT_THROW(zjhost::text_form::read(text), zjhost::text_form::Error) << text;
  }
}
}  // namespace
