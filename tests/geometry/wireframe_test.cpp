// The oldest wireframe: type-8 curves replaced by new curves, and bounded planes
// rebuilt on their loops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/bounded_planes.h"
#include "geometry/old_curves.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {
constexpr int kParameterReference = -1275000063;
constexpr std::size_t kRebuildWord = 4820;

int acom_word() { return zjhost::block("acom")->get_int(kRebuildWord); }

// Type-8 curves given by (first parameter, last parameter) and their defining points
// along x; curve "c<i>" holds one parameter reference to "t<i>".
struct Type8Part {
  zjhost::testing::PartBuilder pb;
  std::vector<tag_t> curves, targets;
  explicit Type8Part(const std::vector<std::pair<double, double>>& ranges) {
    pb.workPart();
    for (std::size_t i = 0; i < ranges.size(); ++i) pb.entity(3).as("t" + std::to_string(i));
    for (std::size_t i = 0; i < ranges.size(); ++i)
      pb.entity(8).as("c" + std::to_string(i)).record(kParameterReference, {zjhost::rm::Element::Tag(NULL_TAG)});
    pb.build();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      tag_t c = pb.tag("c" + std::to_string(i)), t = pb.tag("t" + std::to_string(i));
      curves.push_back(c);
      targets.push_back(t);
      const auto [t0, t1] = ranges[i];
      const double x = static_cast<double>(i);
      zjhost::geo::set_spline_points(c, {{t0, {1.0 + x, 2.0, 3.0}, {1, 0, 0}}, {t1, {4.0 + x, 2.0, 3.0}, {1, 0, 0}}});
    }
  }
};

std::vector<std::string> calls_named(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& line : zjhost::journal().lines())
    for (const std::string& n : names)
      if (line.rfind(n + "(", 0) == 0) out.push_back(line);
  return out;
}

TEST(Type8Curves, EachCurveIsReplacedOrDeletedAndLoggedOnlyOnceTheCycleMovedOn) {
  zjhost::reset_all();
  // A curve of no length, an ordinary one, one the conversion refuses, one already
  // on its way out.
  Type8Part p({{2.0, 2.0}, {1.0, 3.0}, {0.0, 5.0}, {0.0, 1.0}});
  UPDATE_log_entity_to_delete(p.curves[3]);
  zjhost::answers().push_int("k09003", 0);
  zjhost::answers().push_int("k09003", 7);
  zjhost::journal().watch("UPDATE_log_entity_to_delete");
  zjhost::clear_system_log();
  zjhost::block("acom")->set_int(kRebuildWord, 5);
  convert_type8_curves();
  EXPECT_EQ(acom_word(), 5);
  for (tag_t c : p.curves) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(c)) << c;

  // The curve of no length: an order-2 B-curve on two equal poles at its first point.
  const std::vector<zjhost::Call> links = zjhost::journal().calls_of("es0044");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].args[0], zjhost::fmt_arg(p.curves[0]));
  const tag_t point_curve = static_cast<tag_t>(std::stoul(links[0].args[1]));
  const zjhost::evc::MadeBcurve* b = zjhost::evc::made_bcurve(point_curve);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->order, 2);
  EXPECT_EQ(b->n_poles, 2);
  EXPECT_EQ(b->flag, 0);
  EXPECT_EQ(b->knots, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(b->poles, (std::vector<double>{1, 2, 3, 1, 1, 2, 3, 1}));
  const int code = kParameterReference;
  EXPECT_EQ(rm503(&point_curve, &code, nullptr), 1);

  // The ordinary curve goes through the conversion and hands its records over.
  EXPECT_EQ(links[1].args[0], zjhost::fmt_arg(p.curves[1]));
  const tag_t converted = static_cast<tag_t>(std::stoul(links[1].args[1]));
  EXPECT_EQ(es0001(&converted), 9);
  EXPECT_EQ(rm503(&converted, &code, nullptr), 1);
  EXPECT_EQ(rm503(&p.curves[1], &code, nullptr), 0);

  // The refused curve keeps its records, is deleted all the same and is reported.
  EXPECT_EQ(rm503(&p.curves[2], &code, nullptr), 1);
  EXPECT_NE(zjhost::system_log().find("Curve [" + std::to_string(p.curves[2]) +
                                      "] could not be converted (status 7) and was deleted\n"),
            std::string::npos)
      << zjhost::system_log();
  EXPECT_EQ(zjhost::journal().count("k09003"), 2u);  // none for the curve already logged

  // Each curve is logged after the next one's work began, the last after the cycle.
  const std::vector<std::string> order = calls_named({"k09003", "es0900", "UPDATE_log_entity_to_delete"});
  const std::vector<std::string> expected = {"es0900(2, 2, 0)",
                                             "UPDATE_log_entity_to_delete(" + zjhost::fmt_arg(p.curves[0]) + ")",
                                             "k09003(" + zjhost::fmt_arg(p.curves[1]) + ", 1)",
                                             "UPDATE_log_entity_to_delete(" + zjhost::fmt_arg(p.curves[1]) + ")",
                                             "k09003(" + zjhost::fmt_arg(p.curves[2]) + ", 1)",
                                             "UPDATE_log_entity_to_delete(" + zjhost::fmt_arg(p.curves[2]) + ")"};
  EXPECT_EQ(order, expected);
}

// Runs a step once to list the host services it calls, then once per service with a
// host error raised at its first call: the error reaches the caller (but for services
// that give something back), and the rebuild flag is as it was.
template <class Make, class Run>
void each_service_fails(Make make, Run run) {
  zjhost::reset_all();
  auto part = make();
  zjhost::faults().count_calls(true);
  run();
  std::vector<std::string> services;
  for (const auto& [name, n] : zjhost::faults().call_counts()) services.push_back(name);
  zjhost::faults().clear();
  ASSERT_GT(services.size(), 5u);
  for (const std::string& service : services) {
    SCOPED_TRACE(service);
    zjhost::reset_all();
    auto again = make();
    zjhost::block("acom")->set_int(kRebuildWord, 0);
    zjhost::faults().raise(service, 4711);
    int code = 0;
    try {
      run();
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    // A service that gives something back (a text, a point list, a work file) has its
    // error recorded and the step goes on.
    const bool gives_back = service == "TEXT_free" || service == "es0709" || service == "wf131";
    EXPECT_EQ(code, gives_back ? 0 : 4711);
    EXPECT_EQ(acom_word(), 0);
  }
}

TEST(Type8Curves, AHostErrorAtAnyCallLeavesTheRebuildFlagAsItWas) {
  each_service_fails(
      [] {
        return std::make_unique<Type8Part>(std::vector<std::pair<double, double>>{{2.0, 2.0}, {1.0, 3.0}});
      },
      [] { convert_type8_curves(); });
}

constexpr int kLoop = 68065;
constexpr int kMember = 1116739;
constexpr int kMemberBack = 536939073;
constexpr int kOffset = 201591200;
constexpr int kKind = 68032;
constexpr int kRemoved = 67648;
using zjhost::rm::Element;
using zjhost::rm::Record;

int count(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// A bounded plane at offset 2.5 along its normal (its axes turned about z), kind 1,
// with two loops. Members name their curve by label: each gets a member record
// (point (a, b) and direction (da, db)).
struct PlanePart {
  zjhost::testing::PartBuilder pb;
  tag_t plane = NULL_TAG;
  std::vector<tag_t> loops;
  struct Member {
    std::string curve;
    double a, b, da, db;
  };
  PlanePart(const std::vector<std::pair<std::string, std::pair<int, int>>>& curves,
            const std::vector<std::vector<Member>>& members) {
    pb.workPart().entity(kPlaneType).as("plane");
    pb.reals(kOffset, {2.5}).ints(kKind, {1}).ints(kRemoved, {4}).ints(kRemoved, {5});
    for (std::size_t i = 0; i < members.size(); ++i) pb.entity(kLoopType).as("loop" + std::to_string(i));
    for (const auto& [label, type_state] : curves) pb.entity(type_state.first).as(label).state(type_state.second);
    pb.build();
    plane = pb.tag("plane");
    zjhost::geo::AnalyticSurface frame;
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(turned, turned + 9, frame.matrix);
    zjhost::geo::set_analytic_surface(plane, frame);
    for (std::size_t i = 0; i < members.size(); ++i) {
      const tag_t loop = pb.tag("loop" + std::to_string(i));
      loops.push_back(loop);
      zjhost::rm::add_record(plane, kLoop, Record{{Element::Tag(loop)}});
      for (const Member& m : members[i]) {
        Record r{{Element::Tag(pb.tag(m.curve)), Element::Real(m.a), Element::Real(m.b)}};
        for (int k = 4; k <= 9; ++k) r.elements.push_back(Element::Real(0.0));
        r.elements.push_back(Element::Real(m.da));
        r.elements.push_back(Element::Real(m.db));
        r.partner = kMemberBack;
        zjhost::rm::add_record(loop, kMember, std::move(r));
      }
    }
  }
  static constexpr int kPlaneType = 22;
  static constexpr int kLoopType = 10;
};

// A plane of a version-4 part: its frame is set from its offset, its old records
// go, the curves that another user shares are copied first, and the new plane is
// made of its kind. Members that map to no curve (points) leave their loop empty:
// it is not added, yet its records are consumed and the loop entity condemned.
TEST(BoundedPlanes, AVersion4PlaneIsRebuiltOnANewPlaneAndItsOldLoopsGo) {
  zjhost::reset_all();
  PlanePart p({{"alone", {4, 3}}, {"shared", {7, 2}}, {"kept", {4, 2}}},
              {{{"alone", 0, 0, 1, 0}, {"shared", 1, 0, 0, 1}}, {{"shared", 1, 0, 0, 1}, {"kept", 0, 1, 1, 0}}});
  const tag_t shared = p.pb.tag("shared"), kept = p.pb.tag("kept");
  zjhost::block("cdcom")->set_int(524, 77);
  zjhost::block("acom")->set_int(kRebuildWord, 3);
  zjhost::journal().watch("es2202");
  zjhost::journal().watch("es7104");
  zjhost::journal().watch("k7410");
  int revision = 4, version = 4;
  convert_bounded_planes(&revision, &version);
  EXPECT_EQ(zjhost::block("acom")->get_int(4872), 77);
  EXPECT_EQ(acom_word(), 3);

  // The alive curve and the condemned one of two loops are copied, the condemned
  // curve of one member alone is taken over; the shared curve is copied once, as
  // its second member is then its only user.
  const std::vector<zjhost::Call> copies = zjhost::journal().calls_of("k7410");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].args[0], zjhost::fmt_arg(p.pb.tag("alone")));
  EXPECT_EQ(copies[1].args[0], zjhost::fmt_arg(shared));
  EXPECT_EQ(es0022(&kept), 2);

  // Frame: the offset along the plane's normal, scale 1.
  const std::vector<zjhost::Call> frame = zjhost::journal().calls_of("es2202");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].args, (std::vector<std::string>{zjhost::fmt_arg(p.plane), "0", "0", "2.5", "1"}));

  // The new plane: unit box, no matrix, the plane's sense, the kind record's second
  // word, flag bits 0 (kind 1) and 2, then 1 and 0.
  const std::vector<zjhost::Call> made = zjhost::journal().calls_of("es7100");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].args[1], "22");
  EXPECT_EQ(std::vector<std::string>(made[0].args.begin() + 6, made[0].args.end()),
            (std::vector<std::string>{"false", "1", "0", "5", "1", "0"}));
  const std::vector<zjhost::Call> periodic = zjhost::journal().calls_of("es7104");
  ASSERT_EQ(periodic.size(), 1u);
  EXPECT_EQ(periodic[0].args[0], zjhost::fmt_arg(p.plane));

  for (int code : {kLoop, kOffset, kKind, kRemoved}) EXPECT_EQ(count(p.plane, code), 0) << code;
  for (tag_t loop : p.loops) {
    EXPECT_EQ(es0022(&loop), 2);
    EXPECT_EQ(count(loop, kMember), 0);
  }
}

// Lines round a square make the outer loop and two lines an inner one: each member
// becomes a plane-space curve chained after the one before, the last back to the
// first, with the sense its direction gives against the curve's tangent (+1 turning
// counter-clockwise onto it); a point member takes no place; the plane's box holds
// every curve's. The curves are current ones: the purge of the obsolete types that
// follows in the same load leaves them alive.
TEST(BoundedPlanes, MembersBecomeChainedPlaneCurvesWithTheirSenses) {
  zjhost::reset_all();
  PlanePart p(
      {{"l1", {3, 3}}, {"l2", {3, 3}}, {"l3", {3, 3}}, {"l4", {3, 3}}, {"dot", {4, 3}}, {"i1", {3, 3}}, {"i2", {3, 3}}},
      {{{"l1", 1, 0, 0, 1}, {"l2", 2, 1, -1, 0}, {"dot", 2, 2, 1, 0}, {"l3", 1, 2, 0, -1}, {"l4", 0, 1, 1, 0}},
       {{"i1", 0.5, 0.5, 0, 1}, {"i2", 1.5, 0.5, 0, -1}}});
  const double ends[][6] = {{0, 0, 0, 2, 0, 0}, {2, 0, 0, 2, 2, 0},         {2, 2, 0, 0, 2, 0},
                            {0, 2, 0, 0, 0, 0}, {0.5, 0.5, 0, 1.5, 0.5, 0}, {1.5, 0.5, 0, 1.5, 1.5, 0}};
  const char* lines[] = {"l1", "l2", "l3", "l4", "i1", "i2"};
  for (int i = 0; i < 6; ++i) {
    zjhost::evc::OldCurve line;
    std::copy(ends[i], ends[i] + 3, line.p0);
    std::copy(ends[i] + 3, ends[i] + 6, line.p1);
    zjhost::evc::set_old_curve(p.pb.tag(lines[i]), line);
  }
  zjhost::geo::AnalyticSurface flat;  // the plane's own axes
  zjhost::geo::set_analytic_surface(p.plane, flat);
  // The offset (2.5) moves the frame along the normal only: the box is in plane axes.
  int revision = 4, version = 4;
  convert_bounded_planes(&revision, &version);
  purge_v9_obsolete_types();
  tag_t new_plane = NULL_TAG;
  const int plane_type = 22;
  int state = 0;
  for (rm610(&plane_type, &new_plane, &state); new_plane == p.plane; rm611(&new_plane, &state)) {
  }
  ASSERT_NE(new_plane, NULL_TAG);
  const int every = 3, outer = 1, inner = 2, first = 1;
  ASSERT_EQ(es7130(&new_plane, &every), 2);
  ASSERT_EQ(es7130(&new_plane, &outer), 1);
  ASSERT_EQ(es7130(&new_plane, &inner), 1);
  // Walk a loop from its first curve: the senses in member order, and its length.
  auto walk = [](tag_t start) {
    std::vector<int> senses;
    tag_t c = start;
    do {
      EXPECT_EQ(es0001(&c), 3);
      EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(c));
      senses.push_back(es7213(&c));
      tag_t next = NULL_TAG;
      es7216(&c, &next);
      c = next;
    } while (c != start && c != NULL_TAG && senses.size() < 10);
    EXPECT_EQ(c, start);
    return senses;
  };
  EXPECT_EQ(walk(es7112(&new_plane, &outer, &first)), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(walk(es7112(&new_plane, &inner, &first)), (std::vector<int>{1, -1}));
  double box[4];
  es7153(&new_plane, box);
  EXPECT_NEAR(box[0], 0.0, 1e-9);
  EXPECT_NEAR(box[1], 2.0, 1e-9);
  EXPECT_NEAR(box[2], 0.0, 1e-9);
  EXPECT_NEAR(box[3], 2.0, 1e-9);
}

// Versions 5 to 7 go through the rebuild of their own (no frame from an offset), and
// a version-8 plane is left as it is.
TEST(BoundedPlanes, TheVersionDecidesWhoRebuildsAPlane) {
  for (int version : {5, 7, 8}) {
    SCOPED_TRACE(version);
    zjhost::reset_all();
    PlanePart p({{"c", {4, 3}}}, {{{"c", 0, 0, 1, 0}}});
    zjhost::journal().watch("es2202");
    int revision = version;
    convert_bounded_planes(&revision, &version);
    EXPECT_EQ(zjhost::journal().count("es2202"), 0u);
    EXPECT_EQ(zjhost::journal().count("es7100"), version == 8 ? 0u : 1u);
    EXPECT_EQ(es0022(&p.plane), version == 8 ? 3 : 2);
    if (version == 8) {
      for (int code : {kLoop, kOffset, kKind}) EXPECT_EQ(count(p.plane, code), 1) << code;
    }
  }
}

TEST(BoundedPlanes, AHostErrorAtAnyCallLeavesTheRebuildFlagAsItWas) {
  each_service_fails(
      [] {
        auto p = std::make_unique<PlanePart>(
            std::vector<std::pair<std::string, std::pair<int, int>>>{{"l1", {3, 3}}, {"l2", {3, 2}}, {"dot", {4, 3}}},
            std::vector<std::vector<PlanePart::Member>>{{{"l1", 0, 0, 0, 1}, {"dot", 1, 0, 1, 0}, {"l2", 1, 0, 0, 1}}});
        zjhost::evc::OldCurve line;
        zjhost::evc::set_old_curve(p->pb.tag("l1"), line);
        zjhost::evc::set_old_curve(p->pb.tag("l2"), line);
        return p;
      },
      [] {
        int revision = 4, version = 4;
        convert_bounded_planes(&revision, &version);
      });
}

}  // namespace
