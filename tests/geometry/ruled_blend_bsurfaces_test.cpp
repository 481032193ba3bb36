// Ruled and blend surfaces rebuilt as B-surfaces: their degrees and knots, the fitted
// surface against the old one, the statuses of what cannot be rebuilt, and the blend's
// refits in v when a pole weight goes below its floor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {
// A B-curve of `order` over the knots given, with homogeneous poles.
struct Bcurve {
  std::vector<double> knots, poles;
  EVC_bcurve_s b;
  ZF_CURVE_struct_s c;
  Bcurve(int order, std::vector<double> k, std::vector<double> p, bool polynomial) : knots(k), poles(p) {
    b.order = order;
    b.n_poles = static_cast<int>(poles.size() / 4);
    b.knots = knots.data();
    b.poles = poles.data();
    c.kind = 9;
    c.bcurve = &b;
    c.polynomial = polynomial ? 1 : 0;
  }
};

// An old spline along x through points at the parameters given, at height (y, z).
struct OldSpline {
  std::vector<double> points;
  ZF_CURVE_elements_s elements;
  ZF_CURVE_struct_s c;
  OldSpline(std::vector<double> t, double y, double z) {
    for (double x : t) points.insert(points.end(), {x, x, y, z, 1.0, 0.0, 0.0});
    c.kind = 8;
    elements.count = static_cast<int>(t.size());
    elements.elements = points.data();
    c.spline = &elements;
  }
};

struct Fresh : ::testing::Test {
  void SetUp() override { zjhost::reset_all(); }
  void TearDown() override { zjhost::reset_all(); }
  static bool released(const char* routine) {
    for (int i = 1; i <= 14; ++i)
      if (zjhost::ev::live_blocks(std::string(routine) + ":" + std::to_string(i)) != 0) return false;
    return true;
  }
};

double cartesian_gap(const BSURF_DATA* data, const SURF* surface, double u, double v,
                     void (*eval)(const SURF*, const double*, const double*, double*)) {
  double fitted[3], h[4];
  zjhost::ev::bsurf_point(data, u, v, fitted);
  eval(surface, &u, &v, h);
  return std::hypot(fitted[0] - h[0] / h[3], fitted[1] - h[1] / h[3], fitted[2] - h[2] / h[3]);
}

using RuledBsurf = Fresh;

TEST_F(RuledBsurf, TwoPolynomialCubicsGiveDegreeThreeByOneAndTheRuledSurface) {
  const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
  Bcurve c1(4, k, {0, 0, 0, 1, 1, 2, 0, 1, 2, -1, 0, 1, 3, 0, 0, 1}, true);
  Bcurve c2(4, k, {0, 0, 5, 1, 1, 1, 5, 1, 2, 1, 6, 1, 3, 0, 5, 1}, true);
  SURF s;
  s.kind = 21;
  s.curves[0] = &c1.c;
  s.curves[1] = &c2.c;
  int status = -1;
  BSURF_DATA* data = ruled_bsurf(&s, &status);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(data->order_u, 4);
  EXPECT_EQ(data->order_v, 2);
  EXPECT_EQ(data->n_u, 4);
  EXPECT_EQ(data->n_v, 2);
  EXPECT_EQ(std::vector<double>(data->knots_u, data->knots_u + 8), k);
  EXPECT_EQ(std::vector<double>(data->knots_v, data->knots_v + 4), (std::vector<double>{0, 0, 1, 1}));
  for (double u : {0.0, 0.3, 0.8, 1.0})
    for (double v : {0.0, 0.4, 1.0}) EXPECT_LT(cartesian_gap(data, &s, u, v, ruled_surface_eval_cb), 1e-9);
  ev4350(data);
  EXPECT_TRUE(released("ruled_bsurf"));
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

TEST_F(RuledBsurf, RationalQuadraticAndCubicGiveDegreeFiveInU) {
  // A quarter circle (weights 1, 1/sqrt 2, 1) and a cubic.
  const double w = std::sqrt(0.5);
  Bcurve c1(3, {0, 0, 0, 1, 1, 1}, {1, 0, 0, 1, w, w, 0, w, 0, 1, 0, 1}, false);
  Bcurve c2(4, {0, 0, 0, 0, 1, 1, 1, 1}, {2, 0, 3, 1, 2, 1, 3, 1, 1, 2, 3, 1, 0, 2, 3, 1}, true);
  SURF s;
  s.kind = 21;
  s.curves[0] = &c1.c;
  s.curves[1] = &c2.c;
  int status = -1;
  BSURF_DATA* data = ruled_bsurf(&s, &status);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(data->order_u, 6);
  EXPECT_EQ(data->n_u, 6);
  for (double u : {0.0, 0.25, 0.7, 1.0})
    for (double v : {0.0, 0.5, 1.0}) EXPECT_LT(cartesian_gap(data, &s, u, v, ruled_surface_eval_cb), 1e-8);
  ev4350(data);
}

TEST_F(RuledBsurf, APointAndACurveKeepTheCurvesKnotsAndABoxPastOneExtendsThemAtTheTop) {
  Bcurve curve(4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1, 3, 1, 0, 1, 4, 0, 0, 1},
               true);
  ZF_CURVE_struct_s apex;
  apex.kind = 2;
  apex.point[2] = 4.0;
  SURF s;
  s.kind = 16;  // through a defining record: the ruled surface one level down
  SURF inner;
  inner.kind = 21;
  inner.curves[0] = &apex;
  inner.curves[1] = &curve.c;
  s.inner = &inner;
  s.box[0] = 0.2;
  s.box[1] = 0.9;
  int status = -1;
  BSURF_DATA* data = ruled_bsurf(&s, &status);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->order_u, 4);
  EXPECT_EQ(std::vector<double>(data->knots_u, data->knots_u + 9), curve.knots);
  for (double u : {0.1, 0.5, 0.9}) EXPECT_LT(cartesian_gap(data, &s, u, 0.5, ruled_surface_eval_cb), 1e-9);
  ev4350(data);

  s.box[1] = 1.5;
  data = ruled_bsurf(&s, &status);
  ASSERT_NE(data, nullptr);
  const int n = data->n_u + data->order_u;
  EXPECT_EQ(data->knots_u[0], 0.0);  // inside at the bottom: kept
  EXPECT_EQ(data->knots_u[n - 1], 1.5);
  EXPECT_EQ(data->knots_u[n - 4], 1.5);
  EXPECT_EQ(data->knots_u[n - 5], 1.0);
  ev4350(data);
}

TEST_F(RuledBsurf, WhatCannotBeRebuiltGivesItsStatusAndLeavesNothing) {
  const std::vector<double> k = {0, 0, 1, 1};
  Bcurve line(2, k, {0, 0, 0, 1, 1, 0, 0, 1}, true);
  ZF_CURVE_struct_s apex, spline;
  apex.kind = 2;
  spline.kind = 8;
  struct Case {
    int kind;
    int closed_v;
    ZF_CURVE_struct_s* first;
    ZF_CURVE_struct_s* second;
    const char* fault;
    int status;
  } cases[] = {
      {23, 0, &line.c, &line.c, nullptr, 3},   {21, 1, &line.c, &line.c, nullptr, 3},
      {21, 0, &apex, &apex, nullptr, 4},       {21, 0, &line.c, &spline, nullptr, 4},
      {21, 0, &line.c, nullptr, nullptr, 4},
      // Storage refused for the pole rows or the data is the storage error, no status.
      {21, 0, &line.c, &line.c, "ev43p0", -1}, {21, 0, &apex, &line.c, "evallo", -1},
  };
  for (const Case& c : cases) {
    SURF s;
    s.kind = c.kind;
    s.curves[0] = c.first;
    s.curves[1] = c.second;
    s.closed[1] = c.closed_v;
    if (c.fault != nullptr) zjhost::faults().status(c.fault, 1);
    merrorpush("", 2900, 1);  // left over from before: cleared
    int status = -1;
    int code = 0;
    try {
      EXPECT_EQ(ruled_bsurf(&s, &status), nullptr);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    zjhost::faults().clear();
    EXPECT_EQ(code, c.status == -1 ? SM_ERROR_NO_MEMORY : 0) << c.kind << " " << (c.fault ? c.fault : "");
    if (c.status != -1) {
      EXPECT_EQ(status, c.status) << c.kind << " " << (c.fault ? c.fault : "");
    }
    EXPECT_EQ(merrorlevel(), 0);
    EXPECT_TRUE(released("ruled_bsurf"));
    EXPECT_EQ(zjhost::ev::live_blocks(), 0);
    EXPECT_EQ(zjhost::live_blocks(), 0u);
  }
}

TEST_F(RuledBsurf, TheOldSurfaceCallbackAnswersThePointWithWeightOne) {
  const std::vector<double> k = {0, 0, 1, 1};
  Bcurve c1(2, k, {0, 0, 0, 1, 2, 0, 0, 1}, true);
  Bcurve c2(2, k, {0, 4, 0, 1, 2, 4, 0, 1}, true);
  SURF s;
  s.kind = 21;
  s.curves[0] = &c1.c;
  s.curves[1] = &c2.c;
  OldSurfaceEval eval;
  eval.surface = &s;
  BsplSurfaceContext context{&eval, 0};
  double p[4];
  EXPECT_EQ(ruled_surface_eval_old_cb(&context, 0.5, 0.25, p), 1.0);
  EXPECT_EQ(std::vector<double>(p, p + 4), (std::vector<double>{1, 1, 0, 1}));
}

// A blend over the corner A (0, 0) between B (1, 0) and C (0, 2) in y and z, swept
// along x: a conic whose pole weights stay positive (C at (0, 1) puts its middle
// weight at 0).
struct Blend {
  OldSpline a, b, c;
  SURF s;
  Blend(std::vector<double> t, double c_y = 0.0, double c_z = 2.0) : a(t, 0, 0), b(t, 1, 0), c(t, c_y, c_z) {
    s.kind = 23;
    s.curves[0] = &a.c;
    s.curves[1] = &b.c;
    s.curves[2] = &c.c;
  }
};

using Fillet = Fresh;

TEST_F(Fillet, ThreeSplinesGiveDegreeNineByTwoThroughTheBlend) {
  Blend blend({0, 0.5, 1});
  int status = -1;
  BSURF_DATA* data = fillet(&blend.s, &status);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(data->order_u, 10);
  EXPECT_EQ(data->order_v, 3);
  // Each spline: 2·3 + 4 knots, 3 spans; 0.5 is a double knot (C1), so C1 in degree 9.
  EXPECT_EQ(data->n_u, 18);
  EXPECT_EQ(data->n_v, 3);
  EXPECT_EQ(std::vector<double>(data->knots_v, data->knots_v + 6), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(data->knots_u[10], 0.5);
  EXPECT_EQ(data->knots_u[17], 0.5);
  for (double u : {0.0, 0.3, 0.5, 1.0})
    for (double v : {0.0, 0.3, 0.5, 1.0}) EXPECT_LT(cartesian_gap(data, &blend.s, u, v, blend_surface_eval_cb), 1e-8);
  ev4350(data);
  EXPECT_TRUE(released("fillet"));
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

TEST_F(Fillet, APointAtTheNextPointsParameterGivesNoKnotOfItsOwn) {
  Blend blend({0, 0.3, 0.3 + 5e-8, 1});
  int status = -1;
  BSURF_DATA* data = fillet(&blend.s, &status);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->n_u, 18);  // one interior double knot, as for three points
  EXPECT_DOUBLE_EQ(data->knots_u[10], 0.3 + 5e-8);
  ev4350(data);
}

TEST_F(Fillet, WhatCannotBeRebuiltGivesItsStatusAndLeavesNothing) {
  struct Case {
    std::vector<double> t;
    int kind, closed_u, other_kind;
    const char* fault;
    int status;
  } cases[] = {
      {{0, 1}, 21, 0, 8, nullptr, 3},    {{0, 1}, 23, 1, 8, nullptr, 3},   {{0, 1}, 23, 0, 9, nullptr, 4},
      {{0.5}, 23, 0, 8, nullptr, 2},     {{}, 23, 0, 8, nullptr, 2},
      // Storage refused for the blend's poles or its data is the storage error, no status.
      {{0, 1}, 23, 0, 8, "ev43p0", -1},  {{0, 1}, 23, 0, 8, "evallo", -1},
  };
  for (const Case& c : cases) {
    Blend blend(c.t);
    blend.s.kind = c.kind;
    blend.s.closed[0] = c.closed_u;
    blend.c.c.kind = c.other_kind;
    if (c.fault != nullptr) zjhost::faults().status(c.fault, 1);
    int status = -1;
    int code = 0;
    try {
      EXPECT_EQ(fillet(&blend.s, &status), nullptr);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    zjhost::faults().clear();
    EXPECT_EQ(code, c.status == -1 ? SM_ERROR_NO_MEMORY : 0) << c.t.size() << " " << c.kind;
    if (c.status != -1) {
      EXPECT_EQ(status, c.status) << c.t.size() << " " << c.kind;
    }
    EXPECT_EQ(merrorlevel(), 0);
    EXPECT_TRUE(released("fillet"));
    EXPECT_EQ(zjhost::ev::live_blocks(), 0);
    EXPECT_EQ(zjhost::live_blocks(), 0u);
  }
}

TEST_F(Fillet, AWeightBelowItsFloorIsRefittedInVUpToThreeTimes) {
  {
    // A middle pole weight of 0 over one span: one interior double knot mends it.
    Blend blend({0, 1}, 0.0, 1.0);
    int status = -1;
    BSURF_DATA* data = fillet(&blend.s, &status);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data->n_v, 5);
    EXPECT_EQ(std::vector<double>(data->knots_v, data->knots_v + 8),
              (std::vector<double>{0, 0, 0, 0.5, 0.5, 1, 1, 1}));
    for (double v : {0.2, 0.5, 0.9}) EXPECT_LT(cartesian_gap(data, &blend.s, 0.5, v, blend_surface_eval_cb), 1e-8);
    ev4350(data);
    EXPECT_EQ(merrorlevel(), 0);
  }
  zjhost::reset_all();
  // C on B: the blend's weight vanishes at v = 1/2, whatever knots v gets.
  Blend blend({0, 1}, 1.0, 0.0);
  int status = -1;
  EXPECT_EQ(fillet(&blend.s, &status), nullptr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(zjhost::ev::allocations("fillet:1"), 4);  // the fit and its three refits
  EXPECT_EQ(merrorlevel(), 0);
  EXPECT_TRUE(released("fillet"));
}
}  // namespace
