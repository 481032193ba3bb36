// The bicubic refit of old surfaces, inflections of plane Bézier spans, the nearest
// point of a quadratic span, the arc evaluator record and the ray classification of
// parameter points against a face's outer loop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

// A straight B-curve of order 2 from a to b.
struct Line {
  double knots[4] = {0, 0, 1, 1};
  double poles[8];
  EVC_bcurve_s bcurve;
  ZF_CURVE_struct_s curve;
  Line(std::vector<double> a, std::vector<double> b) {
    for (int i = 0; i < 3; ++i) {
      poles[i] = a[static_cast<std::size_t>(i)];
      poles[4 + i] = b[static_cast<std::size_t>(i)];
    }
    poles[3] = poles[7] = 1.0;
    bcurve.order = 2;
    bcurve.n_poles = 2;
    bcurve.knots = knots;
    bcurve.poles = poles;
    curve.bcurve = &bcurve;
  }
};

// A quarter circle of radius 1 in the plane z = 0, as a rational quadratic.
struct QuarterCircle {
  double knots[6] = {0, 0, 0, 1, 1, 1};
  double poles[12] = {1, 0, 0, 1, std::sqrt(0.5), std::sqrt(0.5), 0, std::sqrt(0.5), 0, 1, 0, 1};
  EVC_bcurve_s bcurve;
  ZF_CURVE_struct_s curve;
  QuarterCircle() {
    bcurve.order = 3;
    bcurve.n_poles = 3;
    bcurve.knots = knots;
    bcurve.poles = poles;
    curve.bcurve = &bcurve;
  }
};

SURF ruled(ZF_CURVE_struct_s* a, ZF_CURVE_struct_s* b) {
  SURF s;
  s.kind = 21;
  s.curves[0] = a;
  s.curves[1] = b;
  return s;
}

TEST(Refit, SurfaceInItsSplineSpaceNeedsNoSplit) {
  Line l1({0, 0, 0}, {2, 0, 0}), l2({0, 1, 1}, {2, 1, 0});
  SURF s = ruled(&l1.curve, &l2.curve);
  const double box[4] = {0, 1, 0, 1};
  int status = 9;
  BSURF_DATA* d = em4355(&s, box, 1e-6, 1e-4, &status);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d->order_u, 4);
  EXPECT_EQ(d->n_u, 4);  // one span: 2·1 + 6 knots, 4 poles
  EXPECT_EQ(d->n_v, 4);
  EXPECT_EQ(std::vector<double>(d->knots_u, d->knots_u + 8), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6, 1.0}) {
      double p[3];
      zjhost::ev::bsurf_point(d, u, v, p);
      EXPECT_NEAR(p[0], 2 * u, 1e-12);
      EXPECT_NEAR(p[1], v, 1e-12);
      EXPECT_NEAR(p[2], v * (1 - u), 1e-12);
    }
  // The work arrays are given back; knots and poles belong to the surface.
  EXPECT_EQ(zjhost::ev::live_blocks("em4355:4"), 0);
  for (const char* label : {"em4355:1", "em4355:2", "em4355:3"}) EXPECT_EQ(zjhost::ev::live_blocks(label), 1);
  ev4350(d);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

TEST(Refit, CurvedSurfaceIsSplitUntilWithinTolerance) {
  QuarterCircle arc;
  Line apex({0, 0, 1}, {0, 0, 1});
  SURF s = ruled(&arc.curve, &apex.curve);
  const double box[4] = {0, 1, 0, 1};
  int status = 9;
  BSURF_DATA* d = em4355(&s, box, 1e-4, 1e-2, &status);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_GT(d->n_u, 4);   // split along the arc
  EXPECT_EQ(d->n_v, 4);   // straight along the rulings
  for (double u : {0.1, 0.45, 0.8}) {
    double p[3];
    zjhost::ev::bsurf_point(d, u, 0.0, p);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-4) << u;
  }
  ev4350(d);
  // No tolerance can be met: the grid fills up and the fit is outside tolerance.
  d = em4355(&s, box, -1.0, -1.0, &status);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 1);
  ev4350(d);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

TEST(Refit, FailuresGiveNoSurfaceAndFreeEverything) {
  Line l1({0, 0, 0}, {1, 0, 0}), l2({0, 1, 0}, {1, 1, 0});
  SURF s = ruled(&l1.curve, &l2.curve);
  const double box[4] = {0, 1, 0, 1};
  int status = 0;
  SURF unknown;
  unknown.kind = 99;
  EXPECT_EQ(em4355(&unknown, box, 1e-6, 1e-4, &status), nullptr);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(em4355(nullptr, box, 1e-6, 1e-4, &status), nullptr);
  // A span too short to split ends with the fit outside tolerance.
  const double thin[4] = {0, 1e-12, 0, 1};
  BSURF_DATA* d = em4355(&s, thin, -1.0, -1.0, &status);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 2);
  ev4350(d);
  // Storage refused is the storage error, never a refit that found no surface.
  for (int nth = 1; nth <= 10; ++nth) {
    zjhost::faults().fail_allocation(nth);
    d = nullptr;
    int code = 0;
    try {
      d = em4355(&s, box, 1e-6, 1e-4, &status);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    zjhost::faults().clear();
    if (d != nullptr) {
      ev4350(d);
      continue;
    }
    EXPECT_EQ(code, SM_ERROR_NO_MEMORY) << nth;
    EXPECT_EQ(status, -1) << nth;
    EXPECT_EQ(zjhost::ev::live_blocks(), 0) << nth;
  }
  zjhost::faults().status("evsrfe", 3, 5);
  EXPECT_EQ(em4355(&s, box, 1e-6, 1e-4, &status), nullptr);
  zjhost::faults().clear();
  EXPECT_EQ(status, -1);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

TEST(Refit, AHostErrorAtAnyCallFreesEveryLabelledBlock) {
  QuarterCircle arc;
  Line apex({0, 0, 1}, {0, 0, 1});
  SURF s = ruled(&arc.curve, &apex.curve);
  const double box[4] = {0, 1, 0, 1};
  int status = 0;
  zjhost::faults().count_calls(true);
  BSURF_DATA* d = em4355(&s, box, 1e-3, 1e-1, &status);
  const auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  ev4350(d);
  for (const auto& [service, n] : counts) {
    if (service == "evfree") continue;
    for (int nth : {1, n}) {
      zjhost::faults().raise(service, 4711, nth);
      EXPECT_EQ(zjhost::testing::error_code([&] { ev4350(em4355(&s, box, 1e-3, 1e-1, &status)); }), 4711)
          << service << " " << nth;
      zjhost::faults().clear();
      EXPECT_EQ(zjhost::ev::live_blocks(), 0) << service << " " << nth;
    }
  }
}

TEST(BezierInflections, SymmetricCubicInflectsAtItsMiddle) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double origin[3] = {0, 0, 0};
  std::vector<double> work(8, -1.0);
  const double s_curve[16] = {0, 0, 0, 1, 1, 1, 0, 1, 2, -1, 0, 1, 3, 0, 0, 1};
  savcrv_load_bezier_span(4, s_curve, identity, origin, work.data());
  ASSERT_EQ(work[0], 1.0);
  EXPECT_NEAR(work[1], 0.5, 1e-7);
  // Weighted poles give the same plane curve.
  double weighted[16];
  for (int i = 0; i < 16; ++i) weighted[i] = s_curve[i] * 2.0;
  savcrv_load_bezier_span(4, weighted, identity, origin, work.data());
  ASSERT_EQ(work[0], 1.0);
  EXPECT_NEAR(work[1], 0.5, 1e-7);
  // A parabola has none; a pole of weight 0 leaves none.
  const double parabola[12] = {0, 0, 0, 1, 1, 2, 0, 1, 2, 0, 0, 1};
  savcrv_load_bezier_span(3, parabola, identity, origin, work.data());
  EXPECT_EQ(work[0], 0.0);
  double broken[16];
  std::copy(s_curve, s_curve + 16, broken);
  broken[7] = 0.0;
  savcrv_load_bezier_span(4, broken, identity, origin, work.data());
  EXPECT_EQ(work[0], 0.0);
  // A straight span has a flat derivative everywhere: nothing, and no endless steps.
  const double line[16] = {0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1};
  savcrv_load_bezier_span(4, line, identity, origin, work.data());
  EXPECT_LE(work[0], 3.0);
}

TEST(QuadraticSpan, NearestPointAndItsParameter) {
  const double start[5] = {2, 0, 0, 1, 0};  // t, point, span values (control point)
  const double x[2] = {2, 0};
  double t = 0, p[2];
  const double point[2] = {1.5, 1};
  span_nearest_point(start, x, 6, point, &t, p);
  EXPECT_NEAR(t, 2 + 4 * 0.75, 1e-12);
  EXPECT_NEAR(p[0], 1.5, 1e-12);
  EXPECT_NEAR(p[1], 0.0, 1e-12);
  // Beyond the end the end wins.
  const double far[2] = {5, 0};
  span_nearest_point(start, x, 6, far, &t, p);
  EXPECT_NEAR(t, 6, 1e-12);
  EXPECT_NEAR(p[0], 2, 1e-12);
  // A curved span: the foot on the parabola through (0,0), (1,1), (2,0).
  const double bent[5] = {0, 0, 0, 1, 2};
  const double top[2] = {1, 5};
  span_nearest_point(bent, x, 1, top, &t, p);
  EXPECT_NEAR(t, 0.5, 1e-9);
  EXPECT_NEAR(p[1], 1.0, 1e-9);
}

TEST(ArcRecord, ReadsMatrixDataLimitsAndEvaluator) {
  zjhost::testing::PartBuilder b;
  b.workPart().entity(5, 0).as("arc");
  b.build();
  const tag_t arc = b.tag("arc");
  zjhost::geo::OldEntity e;
  e.arc[0] = 1;
  e.arc[1] = 2;
  e.arc[3] = 5;
  e.box[1] = 0.5;
  e.defining = {33};
  e.limits[0] = 0.25;
  e.limits[1] = 3.0;
  zjhost::geo::set_old_entity(arc, e);
  ArcEvalRecord r;
  double m[9];
  es_read_arc_def(&arc, &r, m);
  EXPECT_EQ(r.curve_type, 26);
  EXPECT_EQ(r.arc, arc);
  EXPECT_EQ(r.data[3], 5);
  EXPECT_EQ(r.box[1], 0.5);
  EXPECT_EQ(r.defining, 33u);
  EXPECT_EQ(r.limits[0], 0.25);
  EXPECT_EQ(r.limits[1], 3.0);
  EXPECT_EQ(m[0], 1.0);  // an arc without a matrix entity reads the identity
  EXPECT_EQ(r.error, 1);  // no evaluator data for this arc
}

// Boundary curves as 2-D point lists, linked round a loop.
struct Loop : ::testing::Test {
  zjhost::testing::PartBuilder b;
  tag_t face = 0, c1 = 0, c2 = 0;
  void list(const char* name, std::vector<std::vector<double>> points) {
    b.entity(9, 0).as(name);
    double t = 0;
    for (const auto& p : points)
      b.record(varnel::geo::kPointPairCode, {zjhost::rm::Element::Real(t++), zjhost::rm::Element::Real(p[0]),
                                             zjhost::rm::Element::Real(p[1]), zjhost::rm::Element::Real(0),
                                             zjhost::rm::Element::Real(0)});
  }
  void SetUp() override {
    b.workPart();
    b.entity(1, 0).as("face");
    list("c1", {{0, 0}, {4, 0}, {4, 4}});
    list("c2", {{4, 4}, {0, 4}, {0, 0}});
    b.build();
    face = b.tag("face");
    c1 = b.tag("c1");
    c2 = b.tag("c2");
    zjhost::geo::OldEntity e1, e2;
    e1.next = c2;
    e2.next = c1;
    zjhost::geo::set_old_entity(c1, e1);
    zjhost::geo::set_old_entity(c2, e2);
  }
  int classify(double u, double v, const tag_t* first) {
    const double p[2] = {u, v};
    int status = 9, flag = 9;
    double shift[2] = {9, 9};
    es_point_in_outer_loop(p, &face, first, &status, &flag, shift);
    EXPECT_EQ(flag, 0);
    return status;
  }
};

TEST_F(Loop, InsideOutsideAndOnTheBoundary) {
  EXPECT_EQ(classify(2, 2, &c1), 1);
  EXPECT_EQ(classify(1, 3.5, &c2), 1);
  EXPECT_EQ(classify(5, 2, &c1), 0);
  EXPECT_EQ(classify(-1, -1, &c1), 0);
  EXPECT_EQ(classify(2, 0, &c1), -1);
  EXPECT_EQ(classify(0, 2, &c1), -1);
  // Hits at span starts are tested again with the point moved off the vertex.
  zjhost::block("tsgrd1")->set_real(kTsgrd1Limit, 1e-6);
  EXPECT_EQ(classify(2, 2, &c1), 1);
  EXPECT_EQ(classify(6, 0.0000001, &c1), 0);
  zjhost::block("tsgrd1")->set_real(kTsgrd1Limit, 0.0);
}

TEST_F(Loop, ALoopThatNeverComesBackEnds) {
  zjhost::geo::OldEntity e2;
  e2.next = c2;  // c2 points at itself, never back to c1
  zjhost::geo::set_old_entity(c2, e2);
  EXPECT_EQ(classify(2, 2, &c1), 1);
  zjhost::geo::OldEntity none;
  zjhost::geo::set_old_entity(c2, none);  // no next curve at all
  EXPECT_EQ(classify(2, 2, &c1), 1);
}

}  // namespace
