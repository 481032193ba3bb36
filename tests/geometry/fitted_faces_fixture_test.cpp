// The shipped V9 faces on fitted surfaces, in the text form
// (tests/fixtures/faces-fitted-v12.json): a face on a ruled surface (type 21) between
// two straight B-curves and a face on a blend surface (type 23) over three old
// splines, each with its old evaluator record. Run with VARNEL_WRITE_FIXTURES=<folder>
// to write it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {
const std::string kFixture = std::string(VARNEL_FIXTURES) + "/faces-fitted-v12.json";

// A straight B-curve of order 2 from a to b, not rational.
struct Line {
  double knots[4] = {0, 0, 1, 1};
  double poles[8];
  EVC_bcurve_s bcurve;
  ZF_CURVE_struct_s curve;
  Line(double ax, double ay, double bx, double by) : poles{ax, ay, 0.0, 1.0, bx, by, 0.0, 1.0} {
    bcurve.order = 2;
    bcurve.n_poles = 2;
    bcurve.knots = knots;
    bcurve.poles = poles;
    curve.kind = 9;
    curve.bcurve = &bcurve;
    curve.polynomial = 1;
  }
};

// An old spline along x through points at the parameters 0, 0.5 and 1, at (y, z).
struct OldSpline {
  std::vector<double> points;
  ZF_CURVE_elements_s elements;
  ZF_CURVE_struct_s curve;
  OldSpline(double y, double z) {
    for (double x : {0.0, 0.5, 1.0}) points.insert(points.end(), {x, x, y, z, 1.0, 0.0, 0.0});
    curve.kind = 8;
    elements.count = 3;
    elements.elements = points.data();
    curve.spline = &elements;
  }
};

// Each face on a surface of its type whose defining curves are B-curve entities.
tag_t make_part() {
  zjhost::testing::PartBuilder b;
  b.workPart().version(12).fileName("faces-fitted.prt");
  revins = 12;
  b.entity(9).as("c1").entity(9).as("c2").entity(9).as("c3");
  b.entity(21).as("ruled").entity(71, 21).as("ruled_face").link(73665, 536944577, "ruled");
  b.entity(23).as("blend").entity(71, 23).as("blend_face").link(73665, 536944577, "blend");
  const tag_t part = b.build();
  zjhost::geo::OldEntity ruled;
  ruled.defining = {b.tag("c1"), b.tag("c2")};
  zjhost::geo::set_old_entity(b.tag("ruled"), ruled);
  zjhost::geo::OldEntity blend;
  blend.defining = {b.tag("c1"), b.tag("c2"), b.tag("c3")};
  zjhost::geo::set_old_entity(b.tag("blend"), blend);

  // The ruled surface between two lines 10 apart: a plane.
  Line l1(0, 0, 10, 0), l2(0, 10, 10, 10);
  SURF ruled_record;
  ruled_record.kind = 21;
  ruled_record.curves[0] = &l1.curve;
  ruled_record.curves[1] = &l2.curve;
  zjhost::ev::set_old_surface(b.tag("ruled_face"), ruled_record);
  // The blend over the corner (0, 0) between (1, 0) and (0, 2) in y and z, along x.
  OldSpline a(0, 0), s(1, 0), c(0, 2);
  SURF blend_record;
  blend_record.kind = 23;
  blend_record.curves[0] = &a.curve;
  blend_record.curves[1] = &s.curve;
  blend_record.curves[2] = &c.curve;
  zjhost::ev::set_old_surface(b.tag("blend_face"), blend_record);
  return part;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FittedFacesFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  zjhost::testing::reset();
  std::ofstream(std::string(folder) + "/faces-fitted-v12.json") << zjhost::text_form::write(make_part());
}

// The shipped part is the built one and reads back to itself, the faces' evaluator
// records with it.
TEST(FittedFacesFixture, TheShippedPartIsTheBuiltOneAndKeepsItsRecords) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  for (const char* shown : {"\"old_surface\"", "\"elements\"", "\"polynomial\""})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

TEST(FittedFacesFixture, EvaluatorRecordsThatAreNotWellFormedAreRefused) {
  const char* cases[] = {
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": []}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": [{"box": [0, 1, 0, 1]}]}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": [{"kind": 21,
          "curves": [[3, {"kind": 2}]]}]}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": [{"kind": 21,
          "curves": [[0, {"kind": 2}], [0, {"kind": 2}]]}]}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": [{"kind": 21,
          "curves": [[0, {"kind": 9, "order": 2, "knots": [0, 1], "poles": [0, 0, 0, 1, 1, 0, 0, 1]}]]}]}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": [{"kind": 21,
          "curves": [[0, {"kind": 9, "knots": [0, 1]}]]}]}}]})",
      R"({"version": 12, "entities": [{"id": 1, "type": 71, "old_geometry": {"old_surface": [{"kind": 23,
          "curves": [[0, {"kind": 8, "elements": [0, 1, 2]}]]}]}}]})",
  };
  for (const char* text : cases) {
    zjhost::testing::reset();
    EXPECT_THROW(zjhost::text_form::read(text), zjhost::text_form::Error) << text;
  }
}
}  // namespace
