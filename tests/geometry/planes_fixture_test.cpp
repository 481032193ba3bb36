// The shipped bounded planes of the oldest versions in the text form
// (tests/fixtures/planes-v04.json and planes-v06.json): one plane with a loop of a
// line, an arc and a B-curve, at version 4 (rebuilt on its loops mapped into the
// plane's space) and at version 6 (its loop members handed to its edges). Run with
// VARNEL_WRITE_FIXTURES=<folder> to write them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {
using zjhost::rm::Element;
using zjhost::rm::Record;

using varnel::geo::kBplaneIntCode;
using varnel::geo::kBplaneLoopCode;
using varnel::geo::kBplaneRealCode;
using varnel::geo::kFaceFlagsCode;
using varnel::geo::kLoopMemberCode;
constexpr int kMemberBack = 536939073;  // a curve's back-reference to its loop member
constexpr int kRemoved = 67648;         // a record the rebuild removes
constexpr double kPi = 3.141592653589793;

std::string fixture(int version) { return "planes-v0" + std::to_string(version) + ".json"; }

// A plane of kind 1 at offset 2.5 along its normal, bounded by one loop: the line
// from the origin to (2, 0), the half circle about (2, 1) on to (2, 2) and a cubic
// B-curve back to the origin. Each member names a point of its curve in plane
// coordinates and the loop's direction there. At version 6 the plane's old topology
// has an edge per member, in loop order.
tag_t make_part(int version) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(version).fileName("planes.prt");
  revins = version;  // a part saved at that version
  b.entity(22).as("plane").reals(kBplaneRealCode, {2.5}).ints(kBplaneIntCode, {1}).simpleInts(kRemoved, {4});
  b.ints(kFaceFlagsCode, {0, 0, 0b101, 3});
  b.entity(10).as("loop");
  b.entity(3).as("line").entity(5).as("arc").entity(9).as("bcurve");
  if (version >= 5) b.entity(72).as("e1").entity(72).as("e2").entity(72).as("e3");
  b.build();
  const tag_t plane = b.tag("plane"), loop = b.tag("loop");
  zjhost::rm::add_record(plane, kBplaneLoopCode, Record{{Element::Tag(loop)}});
  struct Member {
    const char* curve;
    double a, b, da, db;
  };
  for (const Member& m : {Member{"line", 1, 0, 1, 0}, Member{"arc", 3, 1, 0, 1}, Member{"bcurve", 0.625, 1.75, -1, -1}}) {
    Record r{{Element::Tag(b.tag(m.curve)), Element::Real(m.a), Element::Real(m.b)}};
    for (int k = 4; k <= 9; ++k) r.elements.push_back(Element::Real(0.0));
    r.elements.push_back(Element::Real(m.da));
    r.elements.push_back(Element::Real(m.db));
    r.partner = kMemberBack;
    zjhost::rm::add_record(loop, kLoopMemberCode, std::move(r));
  }
  zjhost::geo::set_analytic_surface(plane, zjhost::geo::AnalyticSurface{});

  zjhost::evc::OldCurve line;
  line.p1[0] = 2.0;
  zjhost::evc::set_old_curve(b.tag("line"), line);
  zjhost::evc::OldCurve arc;
  arc.centre[0] = 2.0;
  arc.centre[1] = 1.0;
  arc.range[0] = -kPi / 2;
  arc.range[1] = kPi / 2;
  zjhost::evc::set_old_curve(b.tag("arc"), arc);
  zjhost::evc::OldCurve bcurve;
  bcurve.order = 4;
  bcurve.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  bcurve.poles = {2, 2, 0, 1, 1, 2.5, 0, 1, 0, 1.5, 0, 1, 0, 0, 0, 1};
  zjhost::evc::set_old_curve(b.tag("bcurve"), bcurve);

  if (version >= 5) {
    zjhost::geo::OldEntity edge;
    edge.next = b.tag("e2");
    zjhost::geo::set_old_entity(b.tag("e1"), edge);
    edge.next = b.tag("e3");
    zjhost::geo::set_old_entity(b.tag("e2"), edge);
    zjhost::geo::OldEntity outer;
    outer.loops = {{1, b.tag("e1")}};
    outer.box[1] = outer.box[3] = 2.0;
    zjhost::geo::set_old_entity(plane, outer);
  }
  return b.part();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlanesFixture, WriteShippedFixtures) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  for (int version : {4, 6}) {
    zjhost::testing::reset();
    std::ofstream(std::string(folder) + "/" + fixture(version)) << zjhost::text_form::write(make_part(version));
  }
}

// Each shipped part is the built one and reads back to itself with its curves' old
// data, which the plane's rebuild maps.
TEST(PlanesFixture, TheShippedPartsAreTheBuiltOnesAndKeepTheirCurves) {
  for (int version : {4, 6}) {
    SCOPED_TRACE(version);
    zjhost::testing::reset();
    const std::string text = slurp(std::string(VARNEL_FIXTURES) + "/" + fixture(version));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(zjhost::text_form::write(make_part(version)), text);
    for (const char* shown : {"\"old_curve\"", "\"poles\"", "\"centre\"", "\"p1\""})
      EXPECT_NE(text.find(shown), std::string::npos) << shown;
    zjhost::testing::reset();
    EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
  }
}

TEST(PlanesFixture, OldCurveDataThatIsNotWellFormedIsRefused) {
  const char* cases[] = {
      R"({"version": 4, "entities": [{"id": 1, "type": 3, "old_geometry": {"old_curve": {"p0": [1, 2]}}}]})",
      R"({"version": 4, "entities": [{"id": 1, "type": 3, "old_geometry": {"old_curve": {"defining": []}}}]})",
      R"({"version": 4, "entities": [{"id": 1, "type": 9, "old_geometry": {"old_curve": {"order": 2,
          "knots": [0, 0, 1, 1], "poles": [0, 0, 0]}}}]})",
      R"({"version": 4, "entities": [{"id": 1, "type": 9, "old_geometry": {"old_curve": {"order": 2,
          "knots": [0, 1], "poles": [0, 0, 0, 1, 1, 0, 0, 1]}}}]})",
      R"({"version": 4, "entities": [{"id": 1, "type": 9, "old_geometry": {"old_curve": {"order": -1}}}]})",
      R"({"version": 4, "entities": [{"id": 1, "type": 5, "old_geometry": {"old_curve": {"a": "one"}}}]})",
  };
  for (const char* text : cases) {
    zjhost::testing::reset();
    EXPECT_THROW(zjhost::text_form::read(text), zjhost::text_form::Error) << text;
  }
}
}  // namespace
