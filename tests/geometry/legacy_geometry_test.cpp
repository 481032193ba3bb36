// The numeric routines of the old curve and surface converters: tolerance
// comparisons, Bézier step counts, spline parameter curves, blend and ruled
// surfaces, conic feet and 2-D point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

TEST(ToleranceRules, TableOfCases) {
  struct Case {
    const char* what;
    bool (*fn)(double, double, double, double);
    double a, b, abs, rel;
    bool want;
  };
  const Case cases[] = {
      {"equal by relative tolerance", tol_equal, 1000.0, 1000.5, 0.1, 1e-3, true},
      {"unequal beyond both", tol_equal, 0.0, 0.2, 0.1, 0.5, false},
      {"equal within absolute", tol_equal, 1.0, 1.05, 0.1, 0.0, true},
      {"less: same value", tol_less, 1.0, 1.0, 0.1, 1e-3, false},
      {"less: within absolute", tol_less, 1.0, 1.05, 0.1, 1e-3, false},
      {"less: clearly below", tol_less, 1.0, 2.0, 0.1, 1e-3, true},
      {"less: above", tol_less, 2.0, 1.0, 0.1, 1e-3, false},
      {"less: beyond absolute, within relative", tol_less, 1000.0, 1000.5, 0.1, 1e-3, false},
      {"greater: same value", tol_greater, 1.0, 1.0, 0.1, 1e-3, false},
      {"greater: clearly above", tol_greater, 2.0, 1.0, 0.1, 1e-3, true},
      {"greater: below", tol_greater, 1.0, 2.0, 0.1, 1e-3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.a, c.b, c.abs, c.rel), c.want) << c.what;
  EXPECT_TRUE(tol_in_range(0.5, 0.0, 1.0, 0.0, 0.0));
  EXPECT_TRUE(tol_in_range(1.05, 0.0, 1.0, 0.1, 0.0));   // just past hi, within absolute
  EXPECT_TRUE(tol_in_range(-0.05, 0.0, 1.0, 0.1, 0.0));  // just below lo
  EXPECT_FALSE(tol_in_range(1.5, 0.0, 1.0, 0.1, 1e-3));
}

// Homogeneous poles with weight 1 from Cartesian points.
std::vector<double> poles(const std::vector<std::vector<double>>& points) {
  std::vector<double> out;
  for (const auto& p : points) out.insert(out.end(), {p[0], p[1], p[2], 1.0});
  return out;
}

TEST(BezierSteps, LowOrdersNeedTheMinimumAndCubicsTheCubeRoot) {
  auto quad = poles({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
  EXPECT_EQ(bezier_third_difference_bound(3, quad.data()), 0.0);
  EXPECT_EQ(bezier_step_count(3, quad.data(), 1e-6), 2);
  // Third difference of (0, 0, 0, 1): 3·2·1 = 6.
  auto cubic = poles({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
  EXPECT_DOUBLE_EQ(bezier_third_difference_bound(4, cubic.data()), 6.0);
  EXPECT_EQ(bezier_step_count(4, cubic.data(), 1e-3), static_cast<int>(std::cbrt(24.0 / 0.162)));
  // Weights are divided out before differencing.
  auto weighted = cubic;
  for (double& v : weighted) v *= 2.0;
  EXPECT_DOUBLE_EQ(bezier_third_difference_bound(4, weighted.data()), 6.0);
  // A tolerance of 0 or less answers the minimum instead of dividing by it.
  EXPECT_EQ(bezier_step_count(4, cubic.data(), 0.0), 2);
  EXPECT_EQ(bezier_step_count(4, cubic.data(), -1.0), 2);
}

TEST(BezierSteps, HighOrdersAreSplitAndTheirPiecesAdded) {
  zjhost::journal().watch("em0924");
  for (int n : {7, 13, 19}) {
    std::vector<std::vector<double>> pts;
    for (int i = 0; i < n; ++i) pts.push_back({i == n - 1 ? 1.0 : 0.0, 0, 0});
    auto p = poles(pts);
    const int whole = static_cast<int>(std::cbrt(4.0 * bezier_third_difference_bound(n, p.data()) / (162.0 * 1e-9)));
    const int split = bezier_step_count(n, p.data(), 1e-9);
    EXPECT_GE(split, 2);
    EXPECT_LT(split, whole) << "pieces bend less than the whole span, order " << n;
  }
  const auto calls = zjhost::journal().calls_of("em0924");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].args[1], "&2");
  EXPECT_EQ(calls[1].args[1], "&4");
  EXPECT_EQ(calls[2].args[1], "&8");
}

// A spline parameter curve of n entries held in test storage.
struct Curve {
  std::vector<double> entries;
  SPCURVE_data data;
  SPCURVE curve;
  explicit Curve(std::vector<double> e) : entries(std::move(e)) {
    data.count = static_cast<int>(entries.size() / 5);
    data.entries = entries.data();
    curve.kind = 7;
    curve.words[0] = 11;
    curve.words[1] = 12;
    curve.trailing = 2.5;
    curve.data = &data;
  }
};

TEST(SplineParameterCurves, RemapSwapsAndMapsBothPairs) {
  Curve c({0, 1, 2, 3, 4, 1, 5, 6, 7, 8});
  const double identity[4] = {1, 0, 1, 0};
  SPCURVE_remap_parameters(&c.curve, identity, true);
  EXPECT_EQ(c.entries, (std::vector<double>{0, 2, 1, 4, 3, 1, 6, 5, 8, 7}));
  const double map[4] = {2, 1, -1, 10};
  SPCURVE_remap_parameters(&c.curve, map, false);
  EXPECT_EQ(c.entries, (std::vector<double>{0, 5, 9, 9, 7, 1, 13, 5, 17, 3}));
}

TEST(SplineParameterCurves, ReversalMirrorsParametersAndShiftsSpans) {
  // Entries (t, u, v, su, sv).
  Curve c({1, 10, 11, 12, 13, 2, 20, 21, 22, 23, 4, 40, 41, 42, 43});
  SPCURVE* r = ev07rev(&c.curve);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, 7);
  EXPECT_EQ(r->words[0], 11);
  EXPECT_EQ(r->words[1], 12);
  EXPECT_EQ(r->trailing, 2.5);
  ASSERT_EQ(r->data->count, 3);
  std::vector<double> got(r->data->entries, r->data->entries + 15);
  // f = 4 + 1: entry j = (f - t, point of old n-1-j, spans of old n-2-j); last = (f - t0, first point, spans of old 1).
  EXPECT_EQ(got, (std::vector<double>{1, 40, 41, 22, 23, 3, 20, 21, 12, 13, 4, 10, 11, 22, 23}));
  // Only the result's three blocks stay; the work arrays are given back.
  EXPECT_EQ(zjhost::ev::live_blocks(), 3);
  for (const char* label : {"ev07rev:4", "ev07rev:5", "ev07rev:6"}) {
    EXPECT_EQ(zjhost::ev::allocations(label), 1) << label;
    EXPECT_EQ(zjhost::ev::live_blocks(label), 0) << label;
  }
  ev07rev_free(r);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

TEST(SplineParameterCurves, ReversalRefusesShortCurvesAndFailedStorage) {
  Curve one({1, 10, 11, 12, 13});
  EXPECT_EQ(ev07rev(&one.curve), nullptr);
  Curve none({});
  EXPECT_EQ(ev07rev(&none.curve), nullptr);
  EXPECT_EQ(zjhost::ev::allocations("ev07rev:1"), 0);
  Curve two({0, 1, 1, 1, 1, 1, 2, 2, 2, 2});
  for (int nth = 1; nth <= 6; ++nth) {
    zjhost::faults().fail_allocation(nth);
    int code = 0;
    try {
      ev07rev(&two.curve);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    EXPECT_EQ(code, SM_ERROR_NO_MEMORY) << "allocation " << nth;
    EXPECT_EQ(zjhost::ev::live_blocks(), 0) << "allocation " << nth;
    zjhost::faults().clear();
  }
}

ZF_CURVE_struct_s point_curve(double x, double y, double z) {
  ZF_CURVE_struct_s c;
  c.kind = 2;
  c.point[0] = x;
  c.point[1] = y;
  c.point[2] = z;
  return c;
}

TEST(SurfaceEvaluation, BlendPassesThroughItsThreeSplines) {
  ZF_CURVE_struct_s a = point_curve(1, 1, 0), b = point_curve(0, 0, 0), c = point_curve(2, 0, 0);
  SURF s;
  s.kind = 22;
  s.curves[0] = &a;
  s.curves[1] = &b;
  s.curves[2] = &c;
  struct At {
    double v;
    ZF_CURVE_struct_s* want;
  };
  for (At at : {At{0.0, &b}, At{0.5, &a}, At{1.0, &c}}) {
    double p[4];
    const double u = 0.3;
    blend_surface_eval_cb(&s, &u, &at.v, p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i] / p[3], at.want->point[i], 1e-12) << "v " << at.v;
  }
  // w = |C - B|² / (4 |A - B|²) = 4 / 8.
  double p[4];
  blend_surface_eval(&s, 0.0, 0.5, p);
  EXPECT_DOUBLE_EQ(p[3], 0.5);
  // Coincident A and B: the weight is 1.
  ZF_CURVE_struct_s a2 = b;
  s.curves[0] = &a2;
  blend_surface_eval(&s, 0.0, 0.5, p);
  EXPECT_DOUBLE_EQ(p[3], 1.0);
}

TEST(SurfaceEvaluation, RuledInterpolatesAndExtendsBeyondTheKnots) {
  // First curve: a rational line from (0,0,0) to (2,0,0) with weights 2; second: the point (0,4,0).
  std::vector<double> knots = {0, 0, 1, 1};
  std::vector<double> homogeneous = {0, 0, 0, 2, 4, 0, 0, 2};
  EVC_bcurve_s line;
  line.order = 2;
  line.n_poles = 2;
  line.knots = knots.data();
  line.poles = homogeneous.data();
  ZF_CURVE_struct_s first;
  first.kind = 1;
  first.bcurve = &line;
  ZF_CURVE_struct_s second = point_curve(0, 4, 0);
  SURF ruled;
  ruled.kind = 21;
  ruled.curves[0] = &first;
  ruled.curves[1] = &second;
  SURF over;  // a surface one level up
  over.kind = 30;
  over.inner = &ruled;
  double p[4];
  const double u = 0.5, v = 0.25;
  ruled_surface_eval_cb(&over, &u, &v, p);
  EXPECT_NEAR(p[0] / p[3], 0.75, 1e-12);  // 0.75·1 + 0.25·0
  EXPECT_NEAR(p[1] / p[3], 1.0, 1e-12);   // 0.25·4
  // Parameter 1.5 lies beyond the knots: with the extension flag the line goes on.
  first.scale = 1.5;
  line.extend = 1;
  const double u1 = 1.0, v0 = 0.0;
  ruled_surface_eval_cb(&ruled, &u1, &v0, p);
  EXPECT_NEAR(p[0] / p[3], 3.0, 1e-9);
}

TEST(ConicFoot, NearestPointsOfEllipseParabolaAndHyperbola) {
  const double origin[2] = {0, 0};
  double out[2];
  // A point on the ellipse comes back unchanged.
  const double on[2] = {2 * std::cos(0.7), std::sin(0.7)};
  conic_distance_estimate(1, origin, 2, 1, 1, 0, on, out);
  EXPECT_EQ(out[0], on[0]);
  EXPECT_EQ(out[1], on[1]);
  // The unit circle and (2, 0): (1, 0).
  const double p[2] = {2, 0};
  conic_distance_estimate(1, origin, 1, 1, 1, 0, p, out);
  EXPECT_NEAR(out[0], 1.0, 1e-4);
  EXPECT_NEAR(out[1], 0.0, 1e-4);
  // A circle of radius 1 about (5, 5), turned by 90 degrees: (5, 8) → (5, 6).
  const double centre[2] = {5, 5}, q[2] = {5, 8};
  conic_distance_estimate(1, centre, 1, 1, 0, 1, q, out);
  EXPECT_NEAR(out[0], 5.0, 1e-3);
  EXPECT_NEAR(out[1], 6.0, 1e-3);
  // Parabola x = y²: the point (-1, 0) is nearest to the vertex.
  const double left[2] = {-1, 0};
  conic_distance_estimate(3, origin, 1, 0, 1, 0, left, out);
  EXPECT_NEAR(out[0], 0.0, 1e-3);
  EXPECT_NEAR(out[1], 0.0, 1e-3);
  // Hyperbola x² - y² = 1 and (3, 0): d² = 2x² - 6x + 8 is least at x = 1.5.
  const double right[2] = {3, 0};
  conic_distance_estimate(4, origin, 1, 1, 1, 0, right, out);
  EXPECT_NEAR(out[0], 1.5, 1e-3);
  EXPECT_NEAR(std::fabs(out[1]), std::sqrt(1.25), 1e-3);
}

TEST(ConicFoot, DegenerateConicsAnswerThePointItself) {
  const double origin[2] = {0, 0}, p[2] = {2, 3};
  double out[2];
  for (int kind : {1, 3, 4}) {
    conic_distance_estimate(kind, origin, 0, 1, 1, 0, p, out);  // a = 0
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 3.0);
  }
  conic_distance_estimate(1, origin, 1, 0, 1, 0, p, out);  // ellipse with b = 0
  EXPECT_EQ(out[0], 2.0);
  const double axis[2] = {0, 3};
  conic_distance_estimate(4, origin, 1, 1, 1, 0, axis, out);  // hyperbola point with x = 0
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 3.0);
}

TEST(PlaneOffset, LengthThroughTheFirstDerivatives) {
  SurfaceFoot foot;
  foot.u = 1;
  foot.v = 2;
  foot.su[0] = 3;
  foot.sv[1] = 4;
  const double point[2] = {2, 3};
  EXPECT_DOUBLE_EQ(plane_offset_length(point, foot), 5.0);
}

TEST(PointPairs, TranslationMovesPointsAndSpansAndKeepsParameters) {
  zjhost::testing::PartBuilder b;
  b.workPart().entity(9, 0).as("list");
  b.record(varnel::geo::kPointPairCode, {zjhost::rm::Element::Real(0), zjhost::rm::Element::Real(1),
                                         zjhost::rm::Element::Real(2), zjhost::rm::Element::Real(3),
                                         zjhost::rm::Element::Real(4)});
  b.record(varnel::geo::kPointPairCode, {zjhost::rm::Element::Real(1), zjhost::rm::Element::Real(5),
                                         zjhost::rm::Element::Real(6), zjhost::rm::Element::Real(7),
                                         zjhost::rm::Element::Real(8)});
  b.build();
  const tag_t list = b.tag("list");
  const double offset[2] = {10, 100};
  es_translate_point_pairs(&list, offset);
  EXPECT_EQ(zjhost::testing::record_text(list, varnel::geo::kPointPairCode, 1), "r:0 r:11 r:102 r:13 r:104");
  EXPECT_EQ(zjhost::testing::record_text(list, varnel::geo::kPointPairCode, 2), "r:1 r:15 r:106 r:17 r:108");
  // Writing one entry past the end appends it; deleting removes it again.
  const int three = 3;
  const double t = 2, point[2] = {1, 1}, span[2] = {0, 0};
  es_write_point_pair_record(&list, &three, &t, point, span);
  int n = 0;
  es0730(&list, &n);
  EXPECT_EQ(n, 3);
  es_delete_point_pair_record(&list, &three);
  es0730(&list, &n);
  EXPECT_EQ(n, 2);
}

}  // namespace
