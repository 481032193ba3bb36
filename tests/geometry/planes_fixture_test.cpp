// The shipped bounded planes of the oldest versions in the text form
// (tests/fixtures/planes-*.json): one plane with a loop of a line, an arc and a
// B-curve, at version 4 (rebuilt on its loops mapped into the plane's space) and at
// version 6 (its loop members handed to its edges); at version 4 also a plane bounded
// by a full turn of an ellipse and one bounded by a line and a type-8 curve. Run with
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

// A shipped plane: its file, its version and its loop's members.
enum class Loop { kLineArcBcurve, kEllipse, kLineType8 };
struct Shipped {
  const char* file;
  int version;
  Loop loop;
};
const Shipped kShipped[] = {
    {"planes-v04.json", 4, Loop::kLineArcBcurve},
    {"planes-v06.json", 6, Loop::kLineArcBcurve},
    {"planes-ellipse-v04.json", 4, Loop::kEllipse},
    {"planes-type8-v04.json", 4, Loop::kLineType8},
};

// A loop member: its curve's label, the point of the curve it names in plane
// coordinates and the loop's direction there.
struct Member {
  const char* curve;
  double a, b, da, db;
};

// A plane of kind 1 at offset 2.5 along its normal, bounded by one loop. The loop of
// a line, an arc and a B-curve: the line from the origin to (2, 0), the half circle
// about (2, 1) on to (2, 2) and a cubic B-curve back to the origin. The ellipse: a
// full turn about (1, 1) with semi-axes 1.5 along x and 1 along y, from (2.5, 1). The
// line and type-8 curve: the line from the origin to (2, 0) and an arch of three
// defining points through (1, 1.5) back to the origin. At version 6 the plane's old
// topology has an edge per member, in loop order; its edges are plane-space curves
// (type 3, subtype 7), the type a bounded plane's boundary keeps.
tag_t make_part(const Shipped& shipped) {
  const int version = shipped.version;
  zjhost::testing::PartBuilder b;
  b.workPart().version(version).fileName("planes.prt");
  revins = version;  // a part saved at that version
  b.entity(22).as("plane").reals(kBplaneRealCode, {2.5}).ints(kBplaneIntCode, {1}).simpleInts(kRemoved, {4});
  b.ints(kFaceFlagsCode, {0, 0, 0b101, 3});
  b.entity(10).as("loop");
  std::vector<Member> members;
  switch (shipped.loop) {
    case Loop::kLineArcBcurve:
      b.entity(3).as("line").entity(5).as("arc").entity(9).as("bcurve");
      members = {{"line", 1, 0, 1, 0}, {"arc", 3, 1, 0, 1}, {"bcurve", 0.625, 1.75, -1, -1}};
      break;
    case Loop::kEllipse:
      b.entity(6, kOldConicEllipse).as("ellipse");
      members = {{"ellipse", 2.5, 1, 0, 1}};
      break;
    case Loop::kLineType8:
      b.entity(3).as("line").entity(8).as("arch");
      members = {{"line", 1, 0, 1, 0}, {"arch", 1, 1.5, -1, 0}};
      break;
  }
  const std::vector<std::string> edges = {"e1", "e2", "e3"};
  if (version >= 5)
    for (std::size_t i = 0; i < members.size(); ++i) b.entity(3, 7).as(edges[i]);
  b.build();
  const tag_t plane = b.tag("plane"), loop = b.tag("loop");
  zjhost::rm::add_record(plane, kBplaneLoopCode, Record{{Element::Tag(loop)}});
  for (const Member& m : members) {
    Record r{{Element::Tag(b.tag(m.curve)), Element::Real(m.a), Element::Real(m.b)}};
    for (int k = 4; k <= 9; ++k) r.elements.push_back(Element::Real(0.0));
    r.elements.push_back(Element::Real(m.da));
    r.elements.push_back(Element::Real(m.db));
    r.partner = kMemberBack;
    zjhost::rm::add_record(loop, kLoopMemberCode, std::move(r));
  }
  zjhost::geo::set_analytic_surface(plane, zjhost::geo::AnalyticSurface{});

  switch (shipped.loop) {
    case Loop::kLineArcBcurve: {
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
      break;
    }
    case Loop::kEllipse: {
      zjhost::evc::OldCurve ellipse;
      ellipse.centre[0] = ellipse.centre[1] = 1.0;
      ellipse.a = 1.5;
      ellipse.range[1] = 2 * kPi;
      zjhost::evc::set_old_curve(b.tag("ellipse"), ellipse);
      break;
    }
    case Loop::kLineType8: {
      zjhost::evc::OldCurve line;
      line.p1[0] = 2.0;
      zjhost::evc::set_old_curve(b.tag("line"), line);
      zjhost::evc::OldCurve arch;
      arch.defining = {0.0, 2, 0,   0, 0,  2, 0,  //
                       1.0, 1, 1.5, 0, -2, 0, 0,  //
                       2.0, 0, 0,   0, 0,  -2, 0};
      zjhost::evc::set_old_curve(b.tag("arch"), arch);
      break;
    }
  }

  if (version >= 5) {
    zjhost::geo::OldEntity edge;
    for (std::size_t i = 0; i < members.size(); ++i) {
      edge.next = b.tag(edges[(i + 1) % members.size()]);
      zjhost::geo::set_old_entity(b.tag(edges[i]), edge);
    }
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
  for (const Shipped& shipped : kShipped) {
    zjhost::testing::reset();
    std::ofstream(std::string(folder) + "/" + shipped.file) << zjhost::text_form::write(make_part(shipped));
  }
}

// Each shipped part is the built one and reads back to itself with its curves' old
// data, which the plane's rebuild maps.
TEST(PlanesFixture, TheShippedPartsAreTheBuiltOnesAndKeepTheirCurves) {
  for (const Shipped& shipped : kShipped) {
    SCOPED_TRACE(shipped.file);
    zjhost::testing::reset();
    const std::string text = slurp(std::string(VARNEL_FIXTURES) + "/" + shipped.file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(zjhost::text_form::write(make_part(shipped)), text);
    std::vector<const char*> shown = {"\"old_curve\"", "\"centre\""};
    if (shipped.loop == Loop::kLineArcBcurve) shown = {"\"old_curve\"", "\"poles\"", "\"centre\"", "\"p1\""};
    if (shipped.loop == Loop::kLineType8) shown = {"\"old_curve\"", "\"p1\"", "\"code\": 201590848"};
    for (const char* s : shown) EXPECT_NE(text.find(s), std::string::npos) << s;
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
