// Surface fix-ups of the oldest revisions: each old surface type replaced by a new
// entity with the completion and periodicity its shape calls for, the record move
// onto the replacement, spline closing, the two unshare steps, bounded planes of
// versions 5 to 7, and the rebuild flag given back whatever a host call does.
#include "geometry/fixsrf.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "varnel/core.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;

namespace {

// Each pair holds the code read on the surface or edge and the code counted on the curve for the
// same link. In all four pairs here the second number is the first plus 536870912, so a changed
// code needs its partner changed by the same amount.
constexpr int kDefining = 67489, kDefiningUsers = 536938401;
constexpr int kMeshU = 67713, kMeshUUsers = 536938625;
constexpr int kMeshV = 67681, kMeshVUsers = 536938593;
constexpr int kEdgeCurve = 1342775267, kEdgeCurveUsers = 1879646179;
constexpr int kKept = 67616;   // describes the old surface: stays with it
constexpr int kMoved = 68032;  // any other record: goes to the replacement
constexpr int kObsolete = 132928;
constexpr int kPeriodicity = 663458;
constexpr int kDisplay = 335234;
const double kTwoPi = 6.283185307179586;

// The host functions take their arguments by address, so the by-value parameters double as the
// storage those addresses point to.
int count(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }
// The index i counts from 1, as in link(s1, kDefining, 2) for the second curve. The tag is preset
// so that the result is defined even if the lookup writes nothing.
tag_t link(tag_t entity, int code, int i) {
  tag_t t = NULL_TAG;
  rm424(&entity, &code, &i, &t);
  return t;
}
// After range(): setting a curve's old geometry resets its evaluator data.
void ends(tag_t curve, std::vector<double> start_end) { zjhost::ev::set_old_data(curve, std::move(start_end)); }
// Starts from a default OldEntity, so whatever else a test wants in that record has to be set in
// the same object and not by a second helper call.
void range(tag_t curve, double t0, double t1) {
  zjhost::geo::OldEntity e;
  e.range[0] = t0;
  e.range[1] = t1;
  zjhost::geo::set_old_entity(curve, e);
}
// Takes u limits first, then v limits, which is also the order in which the expected es7100 lines
// print them.
void box(tag_t surface, double u0, double u1, double v0, double v1) {
  zjhost::geo::OldEntity e;
  e.box[0] = u0;
  e.box[1] = u1;
  e.box[2] = v0;
  e.box[3] = v1;
  zjhost::geo::set_old_entity(surface, e);
}
// Both vectors are copied whole, so they must have no more elements than the point and axis
// arrays; the callers pass three each. Fields such as orientation keep their defaults.
void axis(tag_t surface, std::vector<double> point, std::vector<double> direction) {
  zjhost::geo::AnalyticSurface a;
  std::copy(point.begin(), point.end(), a.point);
  std::copy(direction.begin(), direction.end(), a.axis);
  zjhost::geo::set_analytic_surface(surface, a);
}

// The alive entities of a type.
std::vector<tag_t> alive(int type) {
  // The type's cycle can also yield condemned entities, so the state has to be tested. Both low
  // bits set (3) counts as alive, while a condemned surface shows 2 and is left out.
  std::vector<tag_t> out;
  int state = 0;
  tag_t t = NULL_TAG;
  for (rm610(&type, &t, &state); t != NULL_TAG; rm611(&t, &state))
    if ((state & 3) == 3) out.push_back(t);
  return out;
}

// Picks the host calls whose names start with k72 out of the journal, in call order and with their
// arguments. Comparing the whole list therefore also catches a second completion call or a missing
// one.
std::vector<std::string> completion_calls() {
  std::vector<std::string> out;
  for (const zjhost::Call& c : zjhost::journal().calls())
    if (c.name.rfind("k72", 0) == 0) out.push_back(c.line());
  return out;
}

// An old surface of the type with its defining curves (record types given), a record
// that stays, one that moves, an obsolete one and a display record.
struct OldSurface {
  // The builder is kept so that tags can still be looked up by name after construction.
  PartBuilder b;
  tag_t s = NULL_TAG;
  std::vector<tag_t> curves;
  OldSurface(int type, int subtype, std::vector<int> curve_types) {
    b.workPart().version(3);
    // Curves are created before the surface because a link is added to the entity built last.
    // Curve i gets the name "c1", "c2" and so on, matching the numbering from 1 that link() uses.
    for (std::size_t i = 0; i < curve_types.size(); ++i) b.entity(curve_types[i], 1).as("c" + std::to_string(i + 1));
    b.entity(type, subtype).as("s");
    // The order of these links decides which curve is defining curve 1, 2 or 3, so it has to
    // follow curve_types.
    for (std::size_t i = 0; i < curve_types.size(); ++i) b.link(kDefining, kDefiningUsers, "c" + std::to_string(i + 1));
    // simpleInts makes one record for each value, which is why the moved code is expected twice
    // later on. The display data is one record of five words, 4 to 8.
    b.simpleInts(kKept, {7}).simpleInts(kMoved, {8, 9}).simpleInts(kObsolete, {1}).ints(kDisplay, {4, 5, 6, 7, 8});
    b.build();
    s = b.tag("s");
    for (std::size_t i = 0; i < curve_types.size(); ++i) curves.push_back(b.tag("c" + std::to_string(i + 1)));
    // A default range of 0 to 1 for each curve; a case that needs another one overrides it in its
    // prepare step, which runs after this constructor.
    for (tag_t c : curves) range(c, 0.0, 1.0);
  }
};

// One table row: how to build the old surface, what the evaluator answers, and what the
// replacement must look like. An empty completion means that no completion call may occur.
struct Case {
  const char* name;
  int type;
  int subtype;
  std::vector<int> curve_types;
  std::function<void(OldSurface&)> prepare;
  // In the rows that queue answers, 1 goes with an open curve and 2 with a closed one. A point
  // curve gets no answer: the ruled surface from a point to a closed curve queues a single 2.
  std::vector<long long> kinds;  // em05 answers in call order
  // The completion call, with C1.. the surface's own curves and N the replacement.
  std::string completion;
  // Two pairs of an integer and a real, the first pair for u and the second for v. A cone turned
  // only through 1.5 still expects 1 and two pi in its second pair, so that pair does not depend
  // on how far the surface turns.
  std::vector<double> periodicity;
};

// Tags are known only after the run, so the table uses placeholders. With N = 105 and curves 101
// and 102, "k72211(C1, C2, 2, N)" becomes "k72211(101, 102, 2, 105)". C1 would also match the
// start of C10, so this works for fewer than ten curves.
std::string expand(std::string text, tag_t n, const std::vector<tag_t>& curves) {
  auto put = [&text](const std::string& key, tag_t t) {
    // Ends because each pass removes one key and inserts only digits, which can contain neither N
    // nor C.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), std::to_string(t));
  };
  put("N", n);
  for (std::size_t i = 0; i < curves.size(); ++i) put("C" + std::to_string(i + 1), curves[i]);
  return text;
}

TEST(SurfaceFixups, EachOldTypeIsReplacedWithItsCompletionAndPeriodicity) {
  const std::vector<Case> cases = {
      {"ruled, straight rulings, second curve runs back",
       16,
       0,
       {3, 3},
       [](OldSurface& o) {
         // Joining start to start gives (0,0,0)-(0,1,0) and end to end gives (1,0,0)-(1,1,0).
         // These rulings are parallel, so the backward second range is used as it is.
         range(o.curves[1], 1.0, 0.0);
         ends(o.curves[0], {0, 0, 0, 1, 0, 0});
         ends(o.curves[1], {0, 1, 0, 1, 1, 0});
       },
       {1, 1},
       "k72211(C1, C2, 2, N)",
       {0, 1, 0, 1}},
      {"ruled, crossed rulings reverse the second range",
       16,
       0,
       {3, 3},
       [](OldSurface& o) {
         // Here the start points (0,0,0)-(1,1,0) and the end points (1,0,0)-(0,1,0) are joined by
         // lines that cross at (0.5, 0.5, 0). That is the sign that the second curve has to be
         // taken the other way round.
         range(o.curves[1], 1.0, 0.0);
         range(o.curves[0], 1.0, 0.0);
         ends(o.curves[0], {0, 0, 0, 1, 0, 0});
         ends(o.curves[1], {1, 1, 0, 0, 1, 0});
       },
       {1, 1},
       "k72211(C1, C2, 3, N)",
       {0, 1, 0, 1}},
      {"ruled, two closed curves", 16, 0, {5, 5}, nullptr, {2, 2}, "k72212(C1, C2, 1, N)", {1, 1, 0, 1}},
      {"cone, line from the apex, full turn",
       17,
       0,
       {3},
       [](OldSurface& o) {
         // The line starts at the origin, on the axis. That start gives the 2 before N and the -3
         // in the periodicity, while the v span of two pi selects k72194 instead of the k72193 of
         // a partial turn.
         box(o.s, 0, 1, 0, kTwoPi);
         axis(o.s, {0, 0, 0}, {0, 0, 1});
         ends(o.curves[0], {0, 0, 0, 1, 0, 1});
       },
       {},
       "k72194(0, 1, 0, 6.2831853071795862, 2, N)",
       {-3, 1, 1, kTwoPi}},
      {"cone, line to the apex, partial turn",
       17,
       0,
       {3},
       [](OldSurface& o) {
         // The mirror of the case before: the line ends on the axis, which turns the 2 into 1 and
         // the -3 into -4.
         box(o.s, 0, 1, 0, 1.5);
         axis(o.s, {0, 0, 0}, {0, 0, 1});
         ends(o.curves[0], {1, 0, 1, 0, 0, 0});
       },
       {},
       "k72193(0, 1, 0, 1.5, 1, N)",
       {-4, 1, 1, kTwoPi}},
      {"cone, frustum",
       17,
       0,
       {3},
       [](OldSurface& o) {
         box(o.s, 0, 1, 0, kTwoPi);
         ends(o.curves[0], {1, 0, 1, 2, 0, 2});
       },
       {},
       "k72192(0, 1, 0, 6.2831853071795862, N)",
       {0, 1, 1, kTwoPi}},
      {"sphere, meridian from pole to pole, full turn",
       18,
       0,
       {5},
       [](OldSurface& o) {
         // Both ends lie on the axis, so there is no single end to name and k72196 takes no end
         // argument. The limits passed are the curve's 0 to 1 and the full turn.
         box(o.s, 0, 1, 0, kTwoPi);
         axis(o.s, {0, 0, 0}, {0, 0, 1});
         ends(o.curves[0], {0, 0, -1, 0, 0, 1});
       },
       {},
       "k72196(0, 1, 0, 6.2831853071795862, N)",
       {-2, 3.141592653589793, 1, kTwoPi}},
      {"sphere, arc from the equator, partial",
       18,
       0,
       {5},
       [](OldSurface& o) {
         // Only the end (0,0,1) is on the axis, so the call is the same k72193 with 1 that a cone
         // ending at its apex gets. The periodicity stays at -2 and pi, as for the full sphere.
         box(o.s, 0, 1, 0, 2);
         axis(o.s, {0, 0, 0}, {0, 0, 1});
         ends(o.curves[0], {1, 0, 0, 0, 0, 1});
       },
       {},
       "k72193(0, 1, 0, 2, 1, N)",
       {-2, 3.141592653589793, 1, kTwoPi}},
      {"revolution, closed profile, full turn: no completion",
       19,
       0,
       {5},
       [](OldSurface& o) { box(o.s, 0.2, 0.7, 0, kTwoPi); },
       {2},
       "",
       {1, 1, 1, kTwoPi}},
      {"revolution, closed profile, partial",
       19,
       0,
       {5},
       [](OldSurface& o) { box(o.s, 0.2, 0.7, 0, 3); },
       {2},
       "k72197(0, 1, 0, 3, N)",
       {1, 1, 1, kTwoPi}},
      {"revolution, profile starting on the axis",
       19,
       0,
       {3},
       [](OldSurface& o) {
         // The profile starts at (0,0,5), away from the axis point but still on the axis line. The
         // distance to the line counts, not to the point, and the result has the same 2 and -3 as
         // a cone starting at its apex.
         box(o.s, 0, 1, 0, 3);
         axis(o.s, {0, 0, 0}, {0, 0, 1});
         ends(o.curves[0], {0, 0, 5, 1, 0, 5});
       },
       {1},
       "k72193(0, 1, 0, 3, 2, N)",
       {-3, 1, 1, kTwoPi}},
      {"extrusion, open profile",
       20,
       0,
       {3},
       [](OldSurface& o) {
         // The record is set a second time because box() cannot carry the vector. The vector shows
         // up as the 0, 0, 2 before N, and the v limits 0 to 3 give the period 3.
         box(o.s, 0.5, 0.9, 0, 3);
         zjhost::geo::OldEntity e;
         e.box[2] = 0;
         e.box[3] = 3;
         e.vector[2] = 2.0;
         zjhost::geo::set_old_entity(o.s, e);
       },
       {1},
       "k72201(C1, 0, 1, 0, 3, 0, 0, 2, N)",
       {0, 1, 0, 3}},
      {"extrusion, closed profile",
       20,
       0,
       {5},
       [](OldSurface& o) { box(o.s, 0, 1, 0, 1); },
       {2},
       "k72202(C1, 0, 1, 0, 1, 0, 0, 0, N)",
       {1, 1, 0, 1}},
      {"fitted ruled from a point to a closed curve",
       21,
       0,
       {2, 5},
       [](OldSurface& o) {
         // The orientation is passed on as the second argument of k72215. The curve given there is
         // C2, since the first defining entity is the point.
         zjhost::geo::AnalyticSurface a;
         a.orientation = 3;
         zjhost::geo::set_analytic_surface(o.s, a);
       },
       {2},
       "k72215(C2, 3, N)",
       {1, 1, 3, 1}},
      {"fitted ruled from a point to an open curve", 21, 0, {2, 3}, nullptr, {1}, "k72214(C1, C2, 0, N)", {0, 0, 3, 1}},
      {"fitted ruled between two closed curves", 21, 0, {5, 5}, nullptr, {2, 2}, "k72212(C1, C2, 0, N)", {1, 1, 0, 0}},
      {"fitted ruled between open curves", 21, 0, {3, 5}, nullptr, {1, 2}, "k72211(C1, C2, 0, N)", {0, 0, 0, 0}},
      {"blend, equal values and a subtype-2 first curve",
       23,
       0,
       {9, 9, 9},
       [](OldSurface& o) {
         zjhost::geo::OldSurfaceFields f;
         f.blend[0] = f.blend[1] = 0.5;
         zjhost::geo::set_old_surface_fields(o.s, f);
         // The curve's own class is passed back unchanged, so that only its subtype becomes 2.
         RM_change_entity_class(o.curves[0], zjhost::class_of_tag(o.curves[0]), 2, nullptr);
       },
       {},
       "k72231(C1, N)",
       {1, 1, 0, 0}},
      {"blend, different values",
       23,
       0,
       {9, 9, 9},
       [](OldSurface& o) {
         zjhost::geo::OldSurfaceFields f;
         f.blend[1] = 0.5;
         zjhost::geo::set_old_surface_fields(o.s, f);
       },
       {},
       "k72232(C1, N)",
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows share a type, so without a reset alive() would also find the replacements of
    // earlier rows, and leftover evaluator answers or journal lines would spill into this one.
    zjhost::reset_all();
    OldSurface o(c.type, c.subtype, c.curve_types);
    if (c.prepare) c.prepare(o);
    // Answers are queued before the run, because the conversion uses them up in the order in which
    // it asks about the curves.
    for (long long k : c.kinds) zjhost::answers().push_int("em05", k);
    // A value other than 0 or 1 shows that the flag is put back to what it was, and not merely
    // cleared or set.
    zjhost::block("acom")->set_int(4820, 5);
    int current = 47, revision = 3;
    fixsrf_convert_surfaces(&current, &revision);

    EXPECT_EQ(zjhost::block("acom")->get_int(4820), 5);
    EXPECT_EQ(RM_ask_entity_state(o.s) & 3, 2);
    const std::vector<tag_t> news = alive(c.type);
    // Stops the test here if there is not exactly one replacement, because the next line indexes
    // the list.
    ASSERT_EQ(news.size(), 1u);
    const tag_t n = news[0];
    EXPECT_NE(n, o.s);
    // Every live defining curve got a private copy, which stays named on the old surface.
    std::vector<tag_t> own;
    for (std::size_t i = 1; i <= o.curves.size(); ++i) {
      // Read from the old surface after the run: the completion call must name these copies and
      // not the curves that the builder made.
      own.push_back(link(o.s, kDefining, static_cast<int>(i)));
      EXPECT_NE(own.back(), o.curves[i - 1]);
    }
    // A row without a completion needs an empty list here; a list holding one empty string would
    // not compare equal to it.
    EXPECT_EQ(completion_calls(), c.completion.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{expand(c.completion, n, own)});
    const std::vector<zjhost::rm::Record> p = zjhost::rm::records(n, kPeriodicity);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].elements[0].as_int(), c.periodicity[0]);
    EXPECT_DOUBLE_EQ(p[0].elements[1].as_real(), c.periodicity[1]);
    EXPECT_EQ(p[0].elements[2].as_int(), c.periodicity[2]);
    EXPECT_DOUBLE_EQ(p[0].elements[3].as_real(), c.periodicity[3]);
    // Records: kept ones stay, obsolete ones are gone, the rest moved.
    EXPECT_EQ(count(o.s, kKept), 1);
    EXPECT_EQ(count(n, kKept), 0);
    EXPECT_EQ(count(o.s, kMoved) + count(o.s, kObsolete) + count(n, kObsolete), 0);
    EXPECT_EQ(count(n, kMoved), 2);
    EXPECT_EQ(count(o.s, kDisplay), 0);
    for (int w = 1; w <= 5; ++w) {
      int value = 0;
      // Words count from 1, so word 1 must read 4 and word 5 must read 8. This shows that all five
      // display words reached the replacement, in order.
      rmrdsp(&n, &w, &value);
      EXPECT_EQ(value, w + 3);
    }
  }
}

TEST(SurfaceFixups, ReplacementCarriesBoxSenseAndFlagsOfTheOldSurface) {
  OldSurface o(17, 4, {3});
  box(o.s, 0, 1, 0, 2);
  zjhost::geo::OldSurfaceFields f;
  f.value14 = 9;
  f.flag15 = 1;
  zjhost::geo::set_old_surface_fields(o.s, f);
  int current = 47, revision = 3;
  fixsrf_convert_surfaces(&current, &revision);
  const std::vector<zjhost::Call> created = zjhost::journal().calls_of("es7100");
  ASSERT_EQ(created.size(), 1u);
  // The box appears as 0, 1, 0, 2 and value14 as the 9. The subtype 4 is not part of this call, so
  // it is read back from the replacement separately.
  EXPECT_EQ(created[0].line(), "es7100(" + std::to_string(o.s) + ", 17, 0, 1, 0, 2, false, 1, 9, 14, 1, 0)");
  const std::vector<tag_t> news = alive(17);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(es0002(&news[0]), 4);
}

// A condemned surface that the type's cycle still hands out gets no replacement.
TEST(SurfaceFixups, CondemnedSurfaceIsNotBroughtBack) {
  OldSurface o(17, 4, {3});
  box(o.s, 0, 1, 0, 2);
  RM_condemn_entity(o.s);
  int current = 47, revision = 3;
  fixsrf_convert_surfaces(&current, &revision);
  EXPECT_EQ(zjhost::journal().count("es7100"), 0u);
  EXPECT_TRUE(alive(17).empty());
  // Both moved-type records are still on the condemned surface, so the conversion passes it over
  // entirely and does not just skip the creation.
  EXPECT_EQ(count(o.s, kMoved), 2);
}

TEST(SurfaceFixups, SphereWritesItsPeriodicityBeforeTheCompletion) {
  OldSurface o(18, 0, {5});
  box(o.s, 0, 1, 0, 1);
  // Has to come before the run, so that the es7104 call can be placed against the completion call
  // in one journal.
  zjhost::journal().watch("es7104");
  int current = 47, revision = 3;
  fixsrf_convert_surfaces(&current, &revision);
  std::vector<std::string> order;
  for (const zjhost::Call& c : zjhost::journal().calls())
    if (c.name == "es7104" || c.name.rfind("k72", 0) == 0) order.push_back(c.name);
  // The v span of 1 is a partial turn, hence k72195. The comparison is on the order of the two
  // calls as well as on there being one of each.
  EXPECT_EQ(order, (std::vector<std::string>{"es7104", "k72195"}));
}

TEST(SurfaceFixups, SurfaceWithoutItsDefiningCurveStaysAndIsLogged) {
  PartBuilder b;
  // A surface of type 16 needs two defining curves but gets one here, so the lookup of number 2 is
  // the one that fails.
  b.workPart().entity(3, 1).as("c1").entity(16).as("s").link(kDefining, kDefiningUsers, "c1").simpleInts(kMoved, {1});
  b.build();
  const tag_t s = b.tag("s");
  zjhost::block("acom")->set_int(4820, 0);
  int current = 47, revision = 2;
  fixsrf_convert_surfaces(&current, &revision);
  EXPECT_EQ(zjhost::system_log(), "Surface [" + std::to_string(s) + "] has no defining curve 2, not converted\n");
  // Nothing may be half done for such a surface: it stays alive, keeps its record, and no
  // replacement is created for it.
  EXPECT_EQ(RM_ask_entity_state(s) & 3, 3);
  EXPECT_EQ(count(s, kMoved), 1);
  EXPECT_EQ(alive(16), std::vector<tag_t>{s});
  EXPECT_EQ(zjhost::journal().count("es7100"), 0u);
  EXPECT_EQ(zjhost::block("acom")->get_int(4820), 0);
}

TEST(SurfaceFixups, CurveMeshGetsItsBoundaryLoopAndShiftedNet) {
  PartBuilder b;
  b.workPart();
  for (const char* c : {"u1", "u2", "u3", "v1", "v2"}) b.entity(9, 1).as(c);
  b.entity(24).as("s");
  // The net is described twice, through these links and through the curve lists of the old entity
  // below. Both must name the same curves in the same order, as the test later compares link i
  // with list entry i - 1.
  for (const char* c : {"u1", "u2", "u3"}) b.link(kMeshU, kMeshUUsers, c);
  for (const char* c : {"v1", "v2"}) b.link(kMeshV, kMeshVUsers, c);
  b.build();
  const tag_t s = b.tag("s");
  zjhost::geo::OldEntity e;
  e.u_curves = {b.tag("u1"), b.tag("u2"), b.tag("u3")};
  e.v_curves = {b.tag("v1"), b.tag("v2")};
  zjhost::geo::set_old_entity(s, e);
  // Neither parameter list starts at 0, so the shift can be seen: subtracting the first value
  // turns 2, 2.5, 4 into 0, 0.5, 2 and 1, 3 into 0, 2.
  zjhost::geo::set_mesh_params(s, {2.0, 2.5, 4.0}, {1.0, 3.0});
  zjhost::geo::set_mesh_derivatives(s, 1, 1, -1.0, 1.0);  // edge 1 runs back
  zjhost::geo::set_mesh_derivatives(s, 3, 2, 1.0, -1.0);  // edge 2 runs back
  int current = 47, revision = 3;
  fixsrf_convert_surfaces(&current, &revision);

  const std::vector<tag_t> news = alive(24);
  ASSERT_EQ(news.size(), 1u);
  const tag_t n = news[0];
  std::vector<std::string> lines;
  for (const zjhost::Call& c : zjhost::journal().calls_of("es07l")) lines.push_back(c.line());
  // The last two arguments go round the unit square: (0,0), (1,0), (1,1), (0,1). That is one
  // corner for each edge, in loop order.
  EXPECT_EQ(lines, (std::vector<std::string>{"es07l(1, 0, 0, 0)", "es07l(1, 1, 1, 0)", "es07l(0, 1, 1, 1)",
                                             "es07l(0, 0, 0, 1)"}));
  std::vector<std::string> senses;
  for (const zjhost::Call& c : zjhost::journal().calls_of("es7200")) senses.push_back(c.args[2]);
  // Edges 1 and 2 give -1 because of the two negative derivatives set above, so all four senses
  // come out alike.
  EXPECT_EQ(senses, (std::vector<std::string>{"-1", "-1", "-1", "-1"}));
  // One outer loop of four edges, closed, on copies of the four boundary curves.
  const int outer = 1;
  ASSERT_EQ(es7130(&n, &outer), 1);
  // The constant 1 serves twice here, once as the kind of loop and once as the position in the
  // list.
  tag_t edge = es7112(&n, &outer, &outer);
  std::vector<tag_t> curves;
  // Collects the curve of each edge and steps on to the next. After four steps the walk must be
  // back at the first edge, which is what shows that the ring is closed.
  for (int k = 0; k < 4; ++k) {
    curves.push_back(es7215(&edge));
    tag_t next = NULL_TAG;
    es7216(&edge, &next);
    edge = next;
  }
  EXPECT_EQ(edge, es7112(&n, &outer, &outer));
  // The curve u2 is not in this list because it lies inside the net and bounds no edge.
  for (tag_t c : curves)
    for (const char* old : {"u1", "u3", "v1", "v2"}) EXPECT_NE(c, b.tag(old));
  EXPECT_EQ(zjhost::geo::mesh_u_params(n), (std::vector<double>{0.0, 0.5, 2.0}));
  EXPECT_EQ(zjhost::geo::mesh_v_params(n), (std::vector<double>{0.0, 2.0}));
  // Every live net curve has a private copy on the old surface.
  for (int i = 1; i <= 3; ++i) EXPECT_NE(link(s, kMeshU, i), e.u_curves[static_cast<std::size_t>(i - 1)]);
  const std::vector<zjhost::rm::Record> p = zjhost::rm::records(n, kPeriodicity);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].elements[0].as_int(), 0);
  EXPECT_EQ(p[0].elements[3].as_real(), 1.0);
}

TEST(SurfaceFixups, BlendSplineClosesOnlyWhenItsEndsMeet) {
  struct Row {
    double gap;
    int points;
    bool closed;
  };
  // The rows put the closing tolerance between 5e-5 and 2e-4. A single point has a gap of 0 to
  // itself, yet must not be turned into a closed spline.
  for (const Row& r : {Row{5e-5, 3, true}, Row{2e-4, 3, false}, Row{0.0, 1, false}}) {
    SCOPED_TRACE(r.gap);
    zjhost::reset_all();
    PartBuilder b;
    b.workPart().entity(9, 1).as("c");
    b.build();
    const tag_t c = b.tag("c");
    std::vector<zjhost::geo::SplinePoint> pts(static_cast<std::size_t>(r.points));
    for (int i = 0; i < r.points; ++i) {
      pts[static_cast<std::size_t>(i)].t = i;
      // The tangents are 1, 2 and 3, so a last tangent of 1 after closing can only have come from
      // the first point.
      pts[static_cast<std::size_t>(i)].tangent[0] = 1.0 + i;
    }
    // Moves the middle point away from the ends. With one point the remainder is 0, which keeps
    // the index inside the vector.
    pts[1 % pts.size()].point[1] = 3.0;
    pts.back().point[0] = r.gap;
    zjhost::geo::set_spline_points(c, pts);
    const Orv::OM::ClassId before = zjhost::class_of_tag(c);
    fixsrf_close_spline(c);
    const auto after = zjhost::geo::spline_points(c);
    EXPECT_EQ(zjhost::class_of_tag(c) == Orv::ES_geom_tr_spline_closedClassId, r.closed);
    if (r.closed) {
      EXPECT_EQ(after.back().point[0], 0.0);
      EXPECT_EQ(after.back().tangent[0], 1.0);
      EXPECT_EQ(after.back().t, 2.0);  // the last point keeps its parameter
    } else {
      EXPECT_EQ(zjhost::class_of_tag(c), before);
      EXPECT_EQ(after.back().point[0], r.gap);
    }
  }
}

// A part of revision 4: nothing is replaced, but a curve that two surfaces use ends
// as two curves, one each; a curve used once stays.
TEST(SurfaceFixups, Revision4OnlyUnsharesCurves) {
  PartBuilder b;
  b.workPart().version(4);
  b.entity(3, 1).as("shared").entity(3, 1).as("single").entity(3, 1).as("other");
  b.entity(16).as("s1").link(kDefining, kDefiningUsers, "shared").link(kDefining, kDefiningUsers, "single");
  b.entity(20).as("s2").link(kDefining, kDefiningUsers, "shared");
  b.entity(20).as("s3").link(kDefining, kDefiningUsers, "other");
  b.build();
  // fixsrf() takes no arguments and reads the revision from this global, so it has to be set
  // before the call.
  revins = 4;
  fixsrf();
  const tag_t shared = b.tag("shared"), s1 = b.tag("s1"), s2 = b.tag("s2");
  EXPECT_EQ(zjhost::journal().count("es7100"), 0u);
  EXPECT_EQ(alive(16), std::vector<tag_t>{s1});
  const tag_t c1 = link(s1, kDefining, 1), c2 = link(s2, kDefining, 1);
  EXPECT_NE(c1, c2);
  // Which surface keeps the original is left open. As the two tags differ, exactly one of them may
  // be the old curve.
  EXPECT_TRUE(c1 == shared || c2 == shared);
  EXPECT_EQ(count(c1, kDefiningUsers), 1);
  EXPECT_EQ(count(c2, kDefiningUsers), 1);
  EXPECT_EQ(link(s1, kDefining, 2), b.tag("single"));
  EXPECT_EQ(link(b.tag("s3"), kDefining, 1), b.tag("other"));
  // Three curves were built and only the shared one is copied, which makes four. A needless copy
  // of "single" or "other" would raise the number.
  EXPECT_EQ(alive(3).size(), 4u);
}

TEST(SurfaceFixups, UnsharingOfMeshNetCurves) {
  PartBuilder b;
  b.workPart();
  // State 2 makes "cross" not alive, so it is not copied for being the first curve of a net and
  // only its double use can cause a copy. "u1" is the opposite: used once, but alive and first.
  b.entity(9, 1).as("u1").entity(9, 1).as("u2").entity(9, 1).as("cross").state(2);
  b.entity(24)
      .as("m1")
      .link(kMeshU, kMeshUUsers, "u1")
      .link(kMeshU, kMeshUUsers, "u2")
      .link(kMeshV, kMeshVUsers, "cross");
  b.entity(24).as("m2").link(kMeshU, kMeshUUsers, "cross");
  b.build();
  fixsrf_unshare_defining_curves();
  const tag_t m1 = b.tag("m1"), m2 = b.tag("m2");
  EXPECT_NE(link(m1, kMeshU, 1), b.tag("u1"));     // the first u curve, alive
  EXPECT_EQ(link(m1, kMeshU, 2), b.tag("u2"));     // used once
  EXPECT_NE(link(m1, kMeshV, 1), b.tag("cross"));  // also a u curve of m2
  // Meshes are handled in order. Once m1 has its own copy, m2 is the last user of "cross", and as
  // that curve is not alive it may stay where it is.
  EXPECT_EQ(link(m2, kMeshU, 1), b.tag("cross"));  // m1 let go of it first
}

TEST(SurfaceFixups, BoundaryCurvesOfBlendAndMeshFacesAreUnshared) {
  PartBuilder b;
  b.workPart();
  b.entity(3, 1).as("used").entity(3, 1).as("free").entity(3, 1).as("net");
  b.entity(23).as("blend").link(kDefining, kDefiningUsers, "used");
  b.entity(24).as("mesh").link(kMeshV, kMeshVUsers, "net");
  // Four situations: "used" also defines the blend, "free" belongs to no surface, and "net" is a
  // mesh curve that appears on an edge of the mesh face and on an edge of a type 16 face.
  b.entity(72).as("e1").link(kEdgeCurve, kEdgeCurveUsers, "used");
  b.entity(72).as("e2").link(kEdgeCurve, kEdgeCurveUsers, "free");
  b.entity(72).as("e3").link(kEdgeCurve, kEdgeCurveUsers, "net");
  b.entity(72).as("e4").link(kEdgeCurve, kEdgeCurveUsers, "net");
  b.entity(71, 23).as("f23");
  b.entity(71, 24).as("f24");
  b.entity(71, 16).as("f16");
  b.build();
  // Chains the edges into a ring and gives the face its first edge. The remainder sends the last
  // edge back to the first, so a ring of one edge points to itself.
  auto ring = [&](const char* face, std::vector<const char*> edges) {
    for (std::size_t i = 0; i < edges.size(); ++i) {
      zjhost::geo::OldEntity e;
      e.next = b.tag(edges[(i + 1) % edges.size()]);
      zjhost::geo::set_old_entity(b.tag(edges[i]), e);
    }
    zjhost::geo::OldEntity f;
    f.loops = {{1, b.tag(edges[0])}};
    zjhost::geo::set_old_entity(b.tag(face), f);
  };
  ring("f23", {"e1", "e2"});
  ring("f24", {"e3"});
  ring("f16", {"e4"});
  fixsrf_unshare_boundary_curves();
  const tag_t e1 = link(b.tag("e1"), kEdgeCurve, 1), e3 = link(b.tag("e3"), kEdgeCurve, 1);
  EXPECT_NE(e1, b.tag("used"));
  EXPECT_EQ(count(e1, kEdgeCurveUsers), 1);
  // The edge was moved to the copy and not merely given a second link, so the original has no edge
  // user left.
  EXPECT_EQ(count(b.tag("used"), kEdgeCurveUsers), 0);
  EXPECT_EQ(link(b.tag("e2"), kEdgeCurve, 1), b.tag("free"));
  EXPECT_NE(e3, b.tag("net"));
  EXPECT_EQ(link(b.tag("e4"), kEdgeCurve, 1), b.tag("net"));  // not a blend or mesh face
}

TEST(BoundedPlaneV5, LoopMembersGoToTheEdgesAndThePlaneIsReplaced) {
  PartBuilder b;
  b.workPart();
  b.entity(3, 1).as("m1").entity(3, 1).as("m2");
  b.entity(72).as("e1").entity(72).as("e2");
  b.entity(10).as("loop").link(varnel::geo::kLoopMemberCode, 0, "m1").link(varnel::geo::kLoopMemberCode, 0, "m2");
  b.entity(22)
      .as("p")
      .link(varnel::geo::kBplaneLoopCode, 0, "loop")
      .simpleInts(67648, {6})
      .ints(varnel::geo::kFaceFlagsCode, {0, 0, 0b101, 3})
      .simpleInts(kMoved, {1})
      .simpleInts(201588768, {2});
  b.build();
  const tag_t p = b.tag("p"), loop = b.tag("loop");
  zjhost::geo::OldEntity e1;
  // The loop's members are handed out along this chain, so m1 goes to e1 and m2 to e2.
  e1.next = b.tag("e2");
  zjhost::geo::set_old_entity(b.tag("e1"), e1);
  zjhost::geo::OldEntity pe;
  pe.loops = {{1, b.tag("e1")}};
  // Only this limit is set; the others keep their defaults, and the box is expected as 0, 1, 0, 4.
  pe.box[3] = 4.0;
  zjhost::geo::set_old_entity(p, pe);
  int version = 6;
  tag_t n = NULL_TAG;
  zjhost::block("acom")->set_int(4820, 0);
  bplane_convert_v5_to_v7(p, NULL_TAG, &version, &n);
  ASSERT_NE(n, NULL_TAG);
  EXPECT_EQ(zjhost::block("acom")->get_int(4820), 0);
  const tag_t e1_tag = b.tag("e1"), e2_tag = b.tag("e2");
  EXPECT_EQ(es7215(&e1_tag), b.tag("m1"));
  EXPECT_EQ(es7215(&e2_tag), b.tag("m2"));
  EXPECT_EQ(RM_ask_entity_state(loop) & 3, 2);
  EXPECT_EQ(RM_ask_entity_state(p) & 3, 2);
  // Although condemned, the old plane must also have been given the class of a bounded plane.
  EXPECT_EQ(zjhost::class_of_tag(p), Orv::ES_geom_tr_bnd_planeClassId);
  EXPECT_EQ(count(p, varnel::geo::kBplaneLoopCode) + count(p, 67648) + count(p, varnel::geo::kFaceFlagsCode), 0);
  EXPECT_EQ(count(n, kMoved), 1);
  EXPECT_EQ(count(p, 201588768), 1);  // stays with the old plane
  // The new plane carries the old one's loop of the same edges; the old one keeps none.
  const int outer = 1, every = 3, first = 1;
  EXPECT_EQ(es7130(&n, &outer), 1);
  EXPECT_EQ(es7112(&n, &outer, &first), e1_tag);
  // Asks with 3 instead of 1 so that loops of other kinds would be counted too.
  EXPECT_EQ(es7130(&p, &every), 0);
  const std::vector<zjhost::Call> created = zjhost::journal().calls_of("es7100");
  ASSERT_EQ(created.size(), 1u);
  // Box, matrix, the record value, flags (bits 0 and 2), translucency and the face int.
  EXPECT_EQ(created[0].line(), "es7100(" + std::to_string(p) + ", 22, 0, 1, 0, 4, true, 1, 6, 5, 0, 3)");

  // The versions on either side of the range 5 to 7 must do nothing. The output starts as 99, so a
  // null tag afterwards proves that the function wrote it.
  for (int v : {4, 8}) {
    tag_t none = 99;
    bplane_convert_v5_to_v7(n, NULL_TAG, &v, &none);
    EXPECT_EQ(none, NULL_TAG);
  }
}

// A surface or bounded plane that the host makes no replacement for raises an
// internal error placed at the file's stamp.
TEST(SurfaceFixups, AReplacementTheHostDoesNotMakeRaisesAtTheStamp) {
  const std::vector<std::pair<const char*, std::function<void()>>> runs = {
      {"surface",
       [] {
         OldSurface o(17, 4, {3});
         box(o.s, 0, 1, 0, 2);
         int current = 47, revision = 3;
         fixsrf_convert_surfaces(&current, &revision);
       }},
      {"bounded plane", [] {
         PartBuilder b;
         b.workPart().entity(22).as("p").simpleInts(67648, {6});
         b.build();
         int version = 5;
         tag_t n = NULL_TAG;
         bplane_convert_v5_to_v7(b.tag("p"), NULL_TAG, &version, &n);
       }}};
  for (const auto& [what, run] : runs) {
    SCOPED_TRACE(what);
    zjhost::reset_all();
    // The host reports a status here and does not throw, so the raised error must come from the
    // conversion itself. It is set before the run, which does its own building.
    zjhost::faults().status("es7100", 5);
    const zjhost::testing::RaisedError raised = zjhost::testing::raised_error(run);
    // Cleared straight after the run, so that the injected status does not outlast this scenario.
    zjhost::faults().clear();
    EXPECT_EQ(raised.code, ERROR_INTERNAL_RAISED);
    EXPECT_EQ(raised.place, "varnel/no/ind/fixsrf");
  }
}

// Whichever host call fails, the error reaches the caller and the rebuild flag is
// what it was: each member kind, the spline closing, the bounded plane and the
// unsharing.
TEST(SurfaceFixups, HostErrorsReachTheCallerWithTheRebuildFlagRestored) {
  auto convert = [] {
    int current = 47, revision = 3;
    fixsrf_convert_surfaces(&current, &revision);
  };
  using Setup = std::function<std::function<void()>()>;
  // Each setup builds its part and returns the action to run. The two are kept apart so that calls
  // are counted, and faults injected, only in the conversion and not while the part is being
  // built.
  const std::vector<std::pair<const char*, Setup>> scenarios = {
      {"ruled",
       [&] {
         // This object is gone by the time the returned action runs. The action needs nothing from
         // it, because it finds the surfaces in the part by itself.
         OldSurface o(16, 0, {3, 3});
         ends(o.curves[0], {0, 0, 0, 1, 0, 0});
         ends(o.curves[1], {0, 1, 0, 1, 1, 0});
         return convert;
       }},
      {"blend closing a spline",
       [&] {
         OldSurface o(23, 0, {9, 9, 9});
         // Both points have the same position, so the ends meet and the closing step is among the
         // calls that can fail.
         std::vector<zjhost::geo::SplinePoint> pts(2);
         pts[0].tangent[0] = pts[1].tangent[0] = 1.0;
         zjhost::geo::set_spline_points(o.curves[0], pts);
         return convert;
       }},
      {"curve mesh",
       [&] {
         PartBuilder b;
         b.workPart();
         for (const char* c : {"u1", "u2", "v1", "v2"}) b.entity(9, 1).as(c);
         b.entity(24).as("s").link(kMeshU, kMeshUUsers, "u1").link(kMeshU, kMeshUUsers, "u2");
         b.link(kMeshV, kMeshVUsers, "v1").link(kMeshV, kMeshVUsers, "v2");
         b.build();
         zjhost::geo::OldEntity e;
         e.u_curves = {b.tag("u1"), b.tag("u2")};
         e.v_curves = {b.tag("v1"), b.tag("v2")};
         zjhost::geo::set_old_entity(b.tag("s"), e);
         return convert;
       }},
      {"bounded plane",
       [] {
         PartBuilder b;
         b.workPart().entity(3, 1).as("m1").entity(72).as("e1");
         b.entity(10).as("loop").link(varnel::geo::kLoopMemberCode, 0, "m1");
         b.entity(22).as("p").link(varnel::geo::kBplaneLoopCode, 0, "loop").simpleInts(67648, {6});
         b.ints(varnel::geo::kFaceFlagsCode, {0, 0, 1, 3}).simpleInts(kMoved, {1}).ints(kDisplay, {1, 2, 3, 4, 5});
         b.build();
         const tag_t p = b.tag("p");
         zjhost::geo::OldEntity pe;
         pe.loops = {{1, b.tag("e1")}};
         zjhost::geo::set_old_entity(p, pe);
         // The tag is captured by value because the builder no longer exists when the action runs.
         return std::function<void()>([p] {
           int version = 5;
           tag_t n = NULL_TAG;
           bplane_convert_v5_to_v7(p, NULL_TAG, &version, &n);
         });
       }},
      {"unsharing at revision 4",
       [] {
         PartBuilder b;
         // One part feeds several unsharing steps: "c" defines two surfaces and lies on an edge of
         // a blend face, and "n" is both a u and a v curve of the same mesh.
         b.workPart().entity(3, 1).as("c").entity(9, 1).as("n");
         b.entity(16)
             .as("s1")
             .link(kDefining, kDefiningUsers, "c")
             .entity(23)
             .as("s2")
             .link(kDefining, kDefiningUsers, "c");
         b.entity(24).as("m").link(kMeshU, kMeshUUsers, "n").link(kMeshV, kMeshVUsers, "n");
         b.entity(72).as("e").link(kEdgeCurve, kEdgeCurveUsers, "c").entity(71, 23).as("f");
         b.build();
         zjhost::geo::OldEntity f;
         f.loops = {{1, b.tag("e")}};
         zjhost::geo::set_old_entity(b.tag("f"), f);
         return std::function<void()>([] {
           revins = 4;
           fixsrf();
         });
       }},
  };
  for (const auto& [what, setup] : scenarios) {
    SCOPED_TRACE(what);
    std::map<std::string, int, std::less<>> calls;
    zjhost::reset_all();
    {
      auto run = setup();
      zjhost::block("acom")->set_int(4820, 7);
      // A first run without faults counts the calls made to each host function. These counts then
      // set how many positions the loops below have to try.
      zjhost::faults().count_calls(true);
      run();
      calls = zjhost::faults().call_counts();
      zjhost::faults().clear();
    }
    int raised = 0;
    for (const auto& [name, n] : calls) {
      for (int nth = 1; nth <= n; ++nth) {
        // The part is rebuilt for each fault, since the run before may have stopped halfway and
        // left condemned or partly converted entities.
        zjhost::reset_all();
        auto run = setup();
        zjhost::block("acom")->set_int(4820, 7);
        // Makes the nth call of this one function raise 777. If a function was called three times
        // in the counting run, it gets three separate runs.
        zjhost::faults().raise(name, 777, nth);
        try {
          run();
        } catch (const Orv::Error::Exception& e) {
          ++raised;
          EXPECT_EQ(e.askCode(), 777) << name << " #" << nth;
        }
        // Done before the flag is read, so that the injected fault cannot hit the check itself.
        zjhost::faults().clear();
        // Checked whether or not the run threw, so the flag must read 7 on the normal way out as
        // well.
        EXPECT_EQ(zjhost::block("acom")->get_int(4820), 7) << name << " #" << nth;
      }
    }
    // Guards against a scenario that passes without testing anything: at least eleven of its
    // injected errors must have come out as exceptions.
    EXPECT_GT(raised, 10);
  }
}

}  // namespace
