// Boundary curves mapped into a plane's parameter space, curve type by curve type,
// and the reduction of 2-D point lists to as few quadratic spans as the tolerance
// allows.
#include "geometry/plane_space.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {
constexpr double kPi = 3.141592653589793;
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Entry {
  double t, u, v, su, sv;
};
std::vector<Entry> entries(tag_t list) {
  int n = 0;
  es0730(&list, &n);
  std::vector<Entry> out;
  for (int i = 1; i <= n; ++i) {
    double e[5];
    es0710(&list, &i, e);
    out.push_back({e[0], e[1], e[2], e[3], e[4]});
  }
  return out;
}

// A work part with a new plane and one boundary curve of the type given.
struct Boundary {
  tag_t rm_part = NULL_TAG;
  tag_t plane = NULL_TAG;
  tag_t curve = NULL_TAG;
  tag_t made = NULL_TAG;
  double box[4] = {-1, -1, -1, -1};
  Boundary(int type, int subtype, const zjhost::evc::OldCurve& data) {
    zjhost::testing::PartBuilder b;
    b.workPart().entity(22, 0).as("plane").entity(type, subtype).as("curve");
    const tag_t part = b.build();
    rm_part = zjhost::rm_part_of(part);
    plane = b.tag("plane");
    curve = b.tag("curve");
    zjhost::evc::set_old_curve(curve, data);
  }
  void run(const double transform[9] = kIdentity, double tolerance = 0.01) {
    CURVE_transform_by_type(&curve, transform, &tolerance, &plane, &made, box);
  }
  // Entities made besides the boundary curve: 2-D point lists left behind (type 7,
  // subtype 0) and plane-space curves (type 3, subtype 7).
  std::size_t of_kind(int type, int subtype) const {
    std::size_t n = 0;
    for (tag_t e : zjhost::rm::entities_of_type(rm_part, type))
      n += e != curve && zjhost::rm::find_entity(e)->subtype() == subtype;
    return n;
  }
  std::size_t lists() const { return of_kind(7, 0); }
  std::size_t plane_curves() const { return of_kind(3, 7); }
  std::vector<std::string> made_call() const {
    auto calls = zjhost::journal().calls_of("es7200");
    return calls.empty() ? std::vector<std::string>{} : calls.back().args;
  }
};

zjhost::evc::OldCurve line(double x0, double y0, double x1, double y1) {
  zjhost::evc::OldCurve c;
  c.p0[0] = x0;
  c.p0[1] = y0;
  c.p1[0] = x1;
  c.p1[1] = y1;
  return c;
}
zjhost::evc::OldCurve conic(double a, double b, double t0, double t1) {
  zjhost::evc::OldCurve c;
  c.a = a;
  c.b = b;
  c.range[0] = t0;
  c.range[1] = t1;
  return c;
}
// An S-shaped cubic through (0, 0) and (3, 0): defining points with their tangents.
zjhost::evc::OldCurve s_curve() {
  zjhost::evc::OldCurve c;
  c.defining = {0.0, 0,   0, 0, 1, 2,  0,  //
                1.0, 1.5, 0, 0, 1, -2, 0,  //
                2.0, 3,   0, 0, 1, 2,  0};
  return c;
}
zjhost::evc::OldCurve bezier_bcurve() {
  zjhost::evc::OldCurve c;
  c.order = 4;
  c.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  c.poles = {0, 0, 0, 1, 1, 2, 0, 1, 2, -2, 0, 1, 3, 0, 0, 1};
  return c;
}

TEST(PlaneSpaceCurves, TheMapperTableMakesOneCurveOfTheListEachTypeGives) {
  struct Case {
    const char* what;
    int type, subtype;
    zjhost::evc::OldCurve data;
    int count;               // the list's count word
    double first_t, last_t;  // parameters of the first and last entry
    double range0, range1;   // range given to es7200
    int exact_entries;       // 0: any number of at least 2
  };
  const Case cases[] = {
      {"line", 3, 0, line(0, 0, 2, 0), 1, 0.0, 1.0, 0.0, 1.0, 2},
      {"unknown type as a line", 12, 0, line(0, 0, 0, 3), 1, 0.0, 1.0, 0.0, 1.0, 2},
      {"quarter arc", 5, 0, conic(1, 1, 0, kPi / 2), 1, 0.0, 1.0, 0.0, 1.0, 0},
      {"full turn of an arc", 5, 0, conic(1, 1, 0, 2 * kPi), 2, 0.0, 1.0, 0.0, 1.0, 0},
      {"half ellipse", 6, 2, conic(2, 1, 0, kPi), 1, 0.0, 1.0, 0.0, 1.0, 0},
      {"full ellipse", 6, 1, conic(2, 1, 0, 2 * kPi), 2, 0.0, 1.0, 0.0, 1.0, 0},
      {"parabola", 6, 3, conic(1, 0, -1, 2), 1, -1.0, 2.0, -1.0, 2.0, 2},
      {"hyperbola", 6, 4, conic(1, 1, -0.5, 0.5), 1, -0.5, 0.5, -0.5, 0.5, 0},
      {"type-8 curve", 8, 0, s_curve(), 1, 0.0, 2.0, 0.0, 2.0, 0},
      {"B-curve", 9, 0, bezier_bcurve(), 2, 0.0, 1.0, 0.0, 1.0, 0},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Boundary b(c.type, c.subtype, c.data);
    b.run();
    ASSERT_NE(b.made, NULL_TAG) << c.what;
    const std::vector<Entry> e = entries(b.made);
    ASSERT_GE(e.size(), 2u) << c.what;
    if (c.exact_entries != 0) {
      EXPECT_EQ(e.size(), static_cast<std::size_t>(c.exact_entries)) << c.what;
    }
    EXPECT_EQ(zjhost::evc::list_count(b.made), c.count) << c.what;
    EXPECT_DOUBLE_EQ(e.front().t, c.first_t) << c.what;
    EXPECT_DOUBLE_EQ(e.back().t, c.last_t) << c.what;
    for (std::size_t i = 1; i < e.size(); ++i) EXPECT_LT(e[i - 1].t, e[i].t) << c.what << " entry " << i;
    const std::vector<std::string> args = b.made_call();
    ASSERT_EQ(args.size(), 7u) << c.what;
    EXPECT_EQ(std::stod(args[1]), c.range0) << c.what;
    EXPECT_EQ(std::stod(args[2]), c.range1) << c.what;
    EXPECT_EQ(b.lists(), 0u) << c.what << ": the list is gone";
    EXPECT_EQ(zjhost::files::open_work_files(), 0) << c.what;
    // The box holds every entry's point.
    for (const Entry& x : e) {
      EXPECT_GE(x.u, b.box[0] - 1e-12) << c.what;
      EXPECT_LE(x.u, b.box[1] + 1e-12) << c.what;
      EXPECT_GE(x.v, b.box[2] - 1e-12) << c.what;
      EXPECT_LE(x.v, b.box[3] + 1e-12) << c.what;
    }
  }
}

// Each span keeps to the part of the curve it stands for, so the curve keeps its shape
// and its box holds the whole curve: a full turn of an ellipse is not closed by a short
// span back to its start that lies on the ellipse too.
TEST(PlaneSpaceCurves, SpansOfArcsAndConicsStayOnTheCurveWithinTheTolerance) {
  struct Case {
    const char* what;
    int type, subtype;
    zjhost::evc::OldCurve data;
    double (*residual)(double u, double v);
    double box[4];  // the curve's own box
  };
  const double sec1 = 1.0 / std::cos(1.0), tan1 = std::tan(1.0);
  const Case cases[] = {
      {"full circle", 5, 0, conic(1, 1, 0, 2 * kPi), [](double u, double v) { return std::hypot(u, v) - 1.0; },
       {-1, 1, -1, 1}},
      {"ellipse", 6, 2, conic(2, 1, 0, 1.5 * kPi), [](double u, double v) { return std::hypot(u / 2, v) - 1.0; },
       {-2, 2, -1, 1}},
      {"full ellipse", 6, 2, conic(2, 1, 0, 2 * kPi), [](double u, double v) { return std::hypot(u / 2, v) - 1.0; },
       {-2, 2, -1, 1}},
      {"hyperbola", 6, 4, conic(1, 1, -1.0, 1.0), [](double u, double v) { return std::sqrt(1.0 + v * v) - u; },
       {1, sec1, -tan1, tan1}},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Boundary b(c.type, c.subtype, c.data);
    b.run();
    ASSERT_NE(b.made, NULL_TAG) << c.what;
    const std::vector<Entry> e = entries(b.made);
    EXPECT_GE(e.size(), 3u) << c.what;
    for (std::size_t i = 0; i < e.size(); ++i) {
      EXPECT_NEAR(c.residual(e[i].u, e[i].v), 0.0, 1e-9) << c.what << " point " << i;
      // Span points lie on the curve within the tolerance (the last entry holds the
      // end tangent).
      if (i + 1 < e.size()) {
        EXPECT_NEAR(c.residual(e[i].su, e[i].sv), 0.0, 0.02) << c.what << " span " << i;
      }
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(b.box[k], c.box[k], 0.02) << c.what << " box " << k;
  }
}

TEST(PlaneSpaceCurves, ALineMapsThroughThePlaneFrame) {
  // Plane matrix rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), frame origin (1, 2, 0), scale 2.
  Boundary b(3, 0, line(1, 2, 1, 4));
  zjhost::geo::AnalyticSurface plane;
  plane.point[0] = 1;
  plane.point[1] = 2;
  zjhost::geo::set_analytic_surface(b.plane, plane);
  zjhost::evc::set_plane_scale(b.plane, 2.0);
  const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  b.run(m);
  ASSERT_NE(b.made, NULL_TAG);
  const std::vector<Entry> e = entries(b.made);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_DOUBLE_EQ(e[0].u, 0.0);
  EXPECT_DOUBLE_EQ(e[0].v, 0.0);
  EXPECT_DOUBLE_EQ(e[0].su, 0.5);  // the span point is the chord's middle
  EXPECT_DOUBLE_EQ(e[1].u, 1.0);
  EXPECT_DOUBLE_EQ(e[1].v, 0.0);
  EXPECT_DOUBLE_EQ(e[1].su, 1.0);  // the direction P1 - P0
  EXPECT_DOUBLE_EQ(b.box[0], 0.0);
  EXPECT_DOUBLE_EQ(b.box[1], 1.0);
  EXPECT_DOUBLE_EQ(b.box[2], 0.0);
  EXPECT_DOUBLE_EQ(b.box[3], 0.0);
}

TEST(PlaneSpaceCurves, CurvesThatGiveNoUsableCurveMakeNoneAndLeaveNoList) {
  const double nan = std::nan("");
  zjhost::evc::OldCurve nan_line = line(0, 0, nan, 0);
  zjhost::evc::OldCurve backwards = s_curve();
  backwards.defining[7] = 5.0;  // the second point's parameter passes the third's
  zjhost::evc::OldCurve one_point = s_curve();
  one_point.defining.resize(7);
  zjhost::evc::OldCurve no_bcurve;
  struct Case {
    const char* what;
    int type, subtype;
    zjhost::evc::OldCurve data;
  };
  const Case cases[] = {
      {"point set (type 4)", 4, 0, line(0, 0, 1, 0)},
      {"plane-space curve (type 7)", 7, 0, line(0, 0, 1, 0)},
      {"arc of zero range", 5, 0, conic(1, 1, 1.0, 1.0)},
      {"arc of negative range", 5, 0, conic(1, 1, 1.0, 0.5)},
      {"ellipse of zero range", 6, 2, conic(2, 1, 0.3, 0.3)},
      {"arc of not finite range", 5, 0, conic(1, 1, 0.0, nan)},
      {"arc of not finite radius", 5, 0, conic(nan, nan, 0.0, 1.0)},
      {"line with a not finite end", 3, 0, nan_line},
      {"type-8 curve going back", 8, 0, backwards},
      {"type-8 curve of one point", 8, 0, one_point},
      {"B-curve without data", 9, 0, no_bcurve},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Boundary b(c.type, c.subtype, c.data);
    b.run();
    EXPECT_EQ(b.made, NULL_TAG) << c.what;
    EXPECT_EQ(b.lists() + b.plane_curves(), 0u) << c.what;
    EXPECT_EQ(zjhost::journal().count("es7200"), 0u) << c.what;
    EXPECT_EQ(zjhost::files::open_work_files(), 0) << c.what;
    for (double x : b.box) EXPECT_EQ(x, 0.0) << c.what;
  }
  // A plane of no frame scale takes no curve.
  zjhost::testing::reset();
  Boundary b(3, 0, line(0, 0, 1, 0));
  zjhost::evc::set_plane_scale(b.plane, 0.0);
  b.run();
  EXPECT_EQ(b.made, NULL_TAG);
}

TEST(PlaneSpaceCurves, SpansTheTestsNeverAcceptEndAtTheFloorInsteadOfLooping) {
  // A conic whose tangent pairs are all classed above 2 shrinks every span to the
  // floor; such spans are taken, and a conic made only of them gives no curve.
  {
    Boundary b(6, 4, conic(1, 1, -0.5, 0.5));
    for (int i = 0; i < 65 * 62; ++i) zjhost::answers().push_int("h082", 3);
    b.run();
    EXPECT_EQ(b.made, NULL_TAG);
    EXPECT_EQ(b.lists(), 0u);
    zjhost::answers().clear();
  }
  // An arc whose middle test never holds (a tolerance below 0) takes its first span
  // after 60 shrinks and ends.
  zjhost::testing::reset();
  Boundary b(5, 0, conic(1, 1, 0, kPi));
  const auto start = std::chrono::steady_clock::now();
  b.run(kIdentity, -1.0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(b.lists(), 0u);
  // One span shrunk to the floor is taken, and the conic goes on from its end.
  zjhost::testing::reset();
  Boundary c(6, 2, conic(2, 1, 0, kPi));
  for (int i = 0; i < 61; ++i) zjhost::answers().push_int("h082", 3);
  c.run();
  ASSERT_NE(c.made, NULL_TAG);
  const std::vector<Entry> e = entries(c.made);
  EXPECT_DOUBLE_EQ(e.front().t, 0.0);
  EXPECT_DOUBLE_EQ(e.back().t, 1.0);
}

TEST(PlaneSpaceCurves, AnErrorOfAnyHostCallReachesTheCallerWithTheWorkFileClosedAndNoListLeft) {
  struct Case {
    const char* what;
    int type, subtype;
    zjhost::evc::OldCurve data;
  };
  const Case cases[] = {
      {"line", 3, 0, line(0, 0, 2, 1)},       {"arc", 5, 0, conic(1, 1, 0, kPi)},
      {"ellipse", 6, 2, conic(2, 1, 0, kPi)}, {"parabola", 6, 3, conic(1, 0, -1, 1)},
      {"type-8 curve", 8, 0, s_curve()},      {"B-curve", 9, 0, bezier_bcurve()},
  };
  for (const Case& c : cases) {
    std::map<std::string, int, std::less<>> calls;
    {
      zjhost::testing::reset();
      Boundary b(c.type, c.subtype, c.data);
      zjhost::faults().count_calls(true);
      b.run();
      calls = zjhost::faults().call_counts();
      zjhost::faults().clear();
      ASSERT_NE(b.made, NULL_TAG) << c.what;
    }
    for (const auto& [service, n] : calls) {
      if (service.rfind("rm", 0) == 0 || service == "SM_free") continue;  // record storage underneath
      zjhost::testing::reset();
      Boundary b(c.type, c.subtype, c.data);
      zjhost::faults().raise(service, 820777, n);
      const int code = zjhost::testing::error_code([&] { b.run(); });
      zjhost::faults().clear();
      const std::string where = std::string(c.what) + " / " + service;
      // A close or a delete that fails has done its work: the failure is noted.
      if (service == "wf131" || service == "es0709") {
        EXPECT_EQ(code, 0) << where;
      } else {
        EXPECT_EQ(code, 820777) << where;
        EXPECT_EQ(b.made, NULL_TAG) << where;
        EXPECT_EQ(b.plane_curves(), 0u) << where;
      }
      EXPECT_EQ(b.lists(), 0u) << where;
      EXPECT_EQ(zjhost::files::open_work_files(), 0) << where;
    }
  }
}

// ---------------------------------------------------------------------------
// Reduction
// ---------------------------------------------------------------------------
struct ListPart {
  tag_t plane = NULL_TAG;
  tag_t list = NULL_TAG;
  explicit ListPart(const std::vector<Entry>& e) {
    zjhost::testing::PartBuilder b;
    b.workPart().entity(22, 0).as("plane").entity(7, 0).as("list");
    b.build();
    plane = b.tag("plane");
    list = b.tag("list");
    for (std::size_t i = 0; i < e.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const double p[2] = {e[i].u, e[i].v}, s[2] = {e[i].su, e[i].sv};
      es_write_point_pair_record(&list, &index, &e[i].t, p, s);
    }
  }
  std::vector<Entry> reduce(double tol = 0.01) {
    PT2D_reduce_point_list(&plane, &list, &tol, &tol);
    return entries(list);
  }
};

// Samples of a curve as a mapper lists them: (t, point, span point at the middle),
// the last entry with the end tangent.
std::vector<Entry> samples(int n, void (*at)(double t, double p[2])) {
  std::vector<Entry> e;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, tm = (i + 0.5) / n;
    double p[2], s[2];
    at(t, p);
    at(tm, s);
    if (i == n) {
      double q[2];
      at(t - 1e-6, q);
      s[0] = (p[0] - q[0]) / 1e-6;
      s[1] = (p[1] - q[1]) / 1e-6;
    }
    e.push_back({t, p[0], p[1], s[0], s[1]});
  }
  return e;
}

TEST(PointListReduction, StraightRunsBecomeOneSpanAndShortListsStay) {
  const std::vector<Entry> two = {{0, 0, 0, 0.5, 0}, {1, 1, 0, 1, 0}};
  EXPECT_EQ(ListPart(two).reduce().size(), 2u);

  for (int n : {2, 10, 5000}) {
    ListPart l(samples(n, [](double t, double p[2]) {
      p[0] = 3 * t;
      p[1] = -t;
    }));
    const std::vector<Entry> r = l.reduce();
    ASSERT_EQ(r.size(), 2u) << n;
    EXPECT_DOUBLE_EQ(r[0].t, 0.0);
    EXPECT_NEAR(r[0].su, 1.5, 1e-9) << n;  // the chord's middle
    EXPECT_NEAR(r[0].sv, -0.5, 1e-9) << n;
    EXPECT_DOUBLE_EQ(r[1].t, 1.0);
    EXPECT_DOUBLE_EQ(r[1].u, 3.0);
  }
}

TEST(PointListReduction, ACornerIsKept) {
  // An L: along u to (1, 0), then along v to (1, 1).
  ListPart l(samples(20, [](double t, double p[2]) {
    p[0] = std::min(2 * t, 1.0);
    p[1] = std::max(2 * t - 1, 0.0);
  }));
  const std::vector<Entry> r = l.reduce();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_DOUBLE_EQ(r[1].u, 1.0);
  EXPECT_DOUBLE_EQ(r[1].v, 0.0);
}

TEST(PointListReduction, EveryDroppedPointStaysWithinTheToleranceOfItsSpan) {
  const auto circle = [](double t, double p[2]) {
    p[0] = 10 * std::cos(t * kPi / 2);
    p[1] = 10 * std::sin(t * kPi / 2);
  };
  const std::vector<Entry> original = samples(64, circle);
  ListPart l(original);
  const std::vector<Entry> r = l.reduce();
  EXPECT_LT(r.size(), original.size());
  EXPECT_GE(r.size(), 3u);
  // Every original point lies on the reduced span that covers its parameter.
  for (const Entry& o : original) {
    std::size_t k = 0;
    while (k + 2 < r.size() && r[k + 1].t <= o.t) ++k;
    const double p0[2] = {r[k].u, r[k].v}, p1[2] = {r[k + 1].u, r[k + 1].v};
    const double c[2] = {2 * r[k].su - 0.5 * (p0[0] + p1[0]), 2 * r[k].sv - 0.5 * (p0[1] + p1[1])};
    double w = 0, foot[2];
    const double q[2] = {o.u, o.v};
    h0740(p0, c, p1, q, &w, foot);
    EXPECT_LE(std::hypot(foot[0] - o.u, foot[1] - o.v), 0.01 + 1e-9) << o.t;
  }
}

TEST(PointListReduction, CoincidentAndNotFinitePointsEndTheReductionSoundly) {
  const double nan = std::nan("");
  std::vector<Entry> coincident(6, Entry{0, 1, 1, 1, 1});
  for (std::size_t i = 0; i < coincident.size(); ++i) coincident[i].t = static_cast<double>(i);
  const std::vector<Entry> r = ListPart(coincident).reduce();
  EXPECT_GE(r.size(), 2u);
  EXPECT_LE(r.size(), coincident.size());
  EXPECT_EQ(r.back().t, 5.0);

  std::vector<Entry> with_nan = samples(8, [](double t, double p[2]) {
    p[0] = t;
    p[1] = t * t;
  });
  with_nan[4].u = nan;
  with_nan[5].sv = nan;
  const std::vector<Entry> s = ListPart(with_nan).reduce();
  EXPECT_GE(s.size(), 2u);
  EXPECT_EQ(s.front().t, 0.0);
  EXPECT_EQ(s.back().t, 1.0);
}

}  // namespace
