// Trim curves of old faces on their kernel surfaces: the loops chained by nearest
// ends, and the self-intersection check along a surface's boundary iso-curves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {
const int kOne = 1;

// A straight trimmed curve from a to b (2-D, on the surface's parameter plane).
int segment(double ax, double ay, double bx, double by) {
  return zjhost::kernel::add_trimmed_curve(2, 2, 0, {ax, ay, bx, by}, {0, 0, 1, 1}, 0.0, 1.0);
}

int list_of(int token, const std::vector<int>& items) {
  int list = 0, ifail = 0;
  crlist(&token, &list, &ifail);
  for (int item : items) pttgli(&list, &kOne, &item, &ifail);
  return list;
}

TEST(TrimCurveChain, LoopsAreChainedByTheNearestStart) {
  zjhost::reset_all();
  // Three segments of a triangle out of order, two in any order, three far apart.
  const int a = segment(0, 0, 1, 0), b = segment(0, 1, 0, 0), c = segment(1, 0, 0, 1);
  const int p = segment(5, 5, 6, 5), q = segment(0, 0, 1, 1);
  const int far1 = segment(0, 0, 1e7, 0), far2 = segment(-3e7, 0, 0, 0), far3 = segment(4e7, 0, 9e7, 0);
  const int triangle = list_of(KI_LIST_TAGS, {a, b, c});
  const int pair = list_of(KI_LIST_TAGS, {p, q});
  const int spread = list_of(KI_LIST_TAGS, {far1, far2, far3});
  const int loops = list_of(KI_LIST_LISTS, {triangle, pair, spread});
  int chained = 0, error = -1;
  px_chain_loop_curves(loops, &chained, &error);
  ASSERT_EQ(error, 0);
  const std::vector<int> result = kc_list_items(chained);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(kc_list_items(result[0]), (std::vector<int>{a, c, b}));
  EXPECT_EQ(result[1], pair);  // two curves keep their order and their list
  EXPECT_EQ(kc_list_items(result[1]), (std::vector<int>{p, q}));
  // Starts farther than a million units away are still chosen.
  EXPECT_EQ(kc_list_items(result[2]), (std::vector<int>{far1, far3, far2}));
  // The old lists went; the chained ones hold every curve.
  EXPECT_TRUE(kc_list_items(loops).empty());
  EXPECT_TRUE(kc_list_items(triangle).empty());
  kc_delete_curve_lists(chained);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
}

TEST(TrimCurveChain, AFailureLeavesTheInputAsItWas) {
  zjhost::reset_all();
  const int a = segment(0, 0, 1, 0), b = segment(0, 1, 0, 0);
  int bad = 0, ifail = 0;
  const int d = 2, n = 2, k = 2, periodic = 0;
  const double poles[4] = {0, 0, 1, 1}, knots[4] = {0, 0, 1, 1};
  crspcu(&kOne, &d, &n, &k, &periodic, poles, knots, &bad, &ifail);  // not a trimmed curve
  const int loop = list_of(KI_LIST_TAGS, {a, b, bad});
  const int loops = list_of(KI_LIST_LISTS, {loop});
  int chained = 0, error = 0;
  px_chain_loop_curves(loops, &chained, &error);
  EXPECT_NE(error, 0);
  EXPECT_EQ(chained, 0);
  EXPECT_EQ(kc_list_items(loops), std::vector<int>{loop});
  EXPECT_EQ(kc_list_items(loop), (std::vector<int>{a, b, bad}));
  EXPECT_EQ(zjhost::kernel::live_lists(), 2);
}

int surface_of(int class_token, int bound0 = KI_BOUND_BOUNDED) {
  zjhost::kernel::SurfaceShape shape;
  shape.class_token = class_token;
  shape.bounds[0] = bound0;
  return zjhost::kernel::add_surface(shape);
}

TEST(IsoCurveCheck, AnalyticSurfacesAreNeverCheckedOthersAlongTheirBounds) {
  zjhost::reset_all();
  double point[3] = {9, 9, 9};
  for (int cls : {KI_CLASS_PLANE, KI_CLASS_CYLINDER, KI_CLASS_CONE, KI_CLASS_SPHERE}) {
    zjhost::kernel::queue_check_faults({13805});
    EXPECT_EQ(px_check_srf_iso_curves(surface_of(cls), point), 0) << cls;
    zjhost::reset_all();
  }
  zjhost::reset_all();
  // A B-surface: four iso-curves, the third self-intersects; option 10 comes back.
  int ifail = 0;
  const int option = 10, value = 3;
  const double zero = 0.0;
  seintp(&option, &value, &zero, &ifail);
  zjhost::journal().watch("KI_crcpcu");
  zjhost::kernel::queue_check_faults({});
  zjhost::kernel::queue_check_faults({13700});
  zjhost::kernel::queue_check_faults({13700, 13805});
  EXPECT_EQ(px_check_srf_iso_curves(surface_of(KI_CLASS_BSURFACE), point), 1);
  EXPECT_EQ(zjhost::journal().count("KI_crcpcu"), 3u);
  EXPECT_DOUBLE_EQ(point[0], 0.5);  // the middle of the iso-curve v = 0
  EXPECT_DOUBLE_EQ(point[1], 0.0);
  EXPECT_EQ(zjhost::kernel::option(10), 3);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);

  // Class 4007 has two iso-curves; bound kinds 13733 and 13741 have none.
  zjhost::reset_all();
  zjhost::journal().watch("KI_crcpcu");
  EXPECT_EQ(px_check_srf_iso_curves(surface_of(4007), point), 0);
  EXPECT_EQ(zjhost::journal().count("KI_crcpcu"), 2u);
  zjhost::reset_all();
  zjhost::journal().watch("KI_crcpcu");
  EXPECT_EQ(px_check_srf_iso_curves(surface_of(4007, 13741), point), 0);
  EXPECT_EQ(zjhost::journal().count("KI_crcpcu"), 1u);
}

TEST(IsoCurveCheck, HostErrorsRestoreOptionTenAndOnlySurfaceErrorsAnswerNo) {
  for (int code : {820901, 777}) {
    zjhost::reset_all();
    int ifail = 0;
    const int option = 10, value = 2;
    const double zero = 0.0;
    seintp(&option, &value, &zero, &ifail);
    zjhost::faults().raise("KI_chcken", code, 1);
    double point[3];
    const int surface = surface_of(KI_CLASS_BSURFACE);
    if (code == 777) {
      EXPECT_THROW(px_check_srf_iso_curves(surface, point), Orv::Error::Exception);
    } else {
      EXPECT_EQ(px_check_srf_iso_curves(surface, point), 0);
    }
    EXPECT_EQ(zjhost::kernel::option(10), 2) << code;
    zjhost::faults().clear();
  }
}

}  // namespace

namespace {
// A host face whose kernel face lies on a plane (1:1 parameters) over a box, or on a
// cylinder of radius 1 whose face box runs past the face's real extent.
struct KernelFace {
  tag_t host = 4242;
  int face = 0;
  KernelFace(const zjhost::kernel::SurfaceShape& shape, const double box[4]) {
    face = zjhost::kernel::add_face(0, zjhost::kernel::add_surface(shape), box);
    zjhost::kernel::set_kernel_tag(host, face);
  }
};

TEST(FaceParamBox, UnitPointsMapIntoTheBoxOfTheKernelFace) {
  zjhost::reset_all();
  const double box[4] = {2.0, 6.0, -1.0, 3.0};
  KernelFace f(zjhost::kernel::SurfaceShape{}, box);
  struct Case {
    double s, t, u, v;
  };
  for (const Case& c : {Case{0, 0, 2, -1}, Case{1, 1, 6, 3}, Case{0.25, 0.5, 3, 1}, Case{0.5, 0.5, 4, 1}}) {
    const double unit[2] = {c.s, c.t};
    double param[2];
    EXPECT_DOUBLE_EQ(face_param_from_unit(&f.host, unit, param), c.u);
    EXPECT_DOUBLE_EQ(param[0], c.u);
    EXPECT_DOUBLE_EQ(param[1], c.v);
  }
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
}

TEST(FaceParamBox, ACentreOffTheFaceRebuildsTheBoxFromItsExtremes) {
  zjhost::reset_all();
  // A cylinder face whose box starts three quarters of a turn on and spans a whole
  // turn: its centre lies at a quarter turn, off the box, so the box is rebuilt from
  // the face's extremes; only the exact unit centre asks.
  const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const double pi = 3.141592653589793;
  const double box[4] = {1.5 * pi, 3.5 * pi, 0.0, 1.0};
  KernelFace f(zjhost::kernel::cylinder(origin, x, y, 1.0, 0.0, 1.0), box);
  double u[2], v[2];
  zjhost::journal().watch("encont");
  const double near_centre[2] = {0.5 + 1e-12, 0.5};
  px_face_param_box(&f.host, near_centre, u, v);
  EXPECT_EQ(zjhost::journal().count("encont"), 0u);
  EXPECT_EQ(u[0], 1.5 * pi);
  EXPECT_EQ(u[1], 3.5 * pi);
  const double centre[2] = {0.5, 0.5};
  px_face_param_box(&f.host, centre, u, v);
  EXPECT_EQ(zjhost::journal().count("encont"), 1u);
  EXPECT_GE(u[0], 0.0);
  EXPECT_LE(u[1], 2 * pi + 1e-9);
  EXPECT_LT(u[0], u[1]);
  EXPECT_NE(u[1], 3.5 * pi);
  EXPECT_NEAR(v[0], 0.0, 1e-12);
  EXPECT_NEAR(v[1], 1.0, 1e-12);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
}

TEST(FaceParamBox, KernelErrorsAreReportedAndEndTheBox) {
  zjhost::reset_all();
  const tag_t no_face = 99;
  const double unit[2] = {1.0, 1.0};
  double param[2] = {7, 7};
  zjhost::journal().watch("pxerr");
  face_param_from_unit(&no_face, unit, param);
  EXPECT_EQ(param[0], 0.0);
  EXPECT_EQ(param[1], 0.0);
  EXPECT_EQ(zjhost::journal().count("pxerr"), 1u);
}
}  // namespace

namespace {
// An old face whose loops (the first outer, the others inner) are edges, each with a
// straight 2-D curve from (u0, v0) at 0 to (u1, v1) at 1, cut at t1, and a 3D curve
// that runs the same way on the plane z = lift (the kernel surfaces below map (u, v)
// to (u, v, 0)).
struct EdgeSpec {
  double u0, v0, u1, v1;
  int sense = 1;
  double t1 = 1.0;
  double lift = 0.0;
};
struct LoopFace {
  zjhost::testing::PartBuilder pb;
  tag_t face = NULL_TAG;
  std::vector<tag_t> curves2d;
  explicit LoopFace(const std::vector<std::vector<EdgeSpec>>& loops) {
    pb.workPart().version(12).entity(22).as("s").entity(71, 22).as("f").link(73665, 536944577, "s");
    int n = 0;
    for (const auto& loop : loops)
      for (std::size_t k = 0; k < loop.size(); ++k, ++n) {
        const std::string i = std::to_string(n);
        pb.entity(15).as("e" + i).entity(3).as("p" + i).entity(3).as("c" + i);
      }
    pb.build();
    face = pb.tag("f");
    zjhost::geo::OldEntity f;
    f.untrimmed = 0;
    n = 0;
    for (std::size_t l = 0; l < loops.size(); ++l) {
      const int first = n;
      f.loops.push_back({l == 0 ? 1 : 2, pb.tag("e" + std::to_string(first))});
      for (std::size_t k = 0; k < loops[l].size(); ++k, ++n) {
        const EdgeSpec& s = loops[l][k];
        const std::string i = std::to_string(n);
        const int next = k + 1 < loops[l].size() ? n + 1 : first;
        zjhost::geo::OldEntity e;
        e.second_curve = pb.tag("p" + i);
        e.curve = pb.tag("c" + i);
        e.sense = s.sense;
        e.next = pb.tag("e" + std::to_string(next));
        zjhost::geo::set_old_entity(pb.tag("e" + i), e);
        zjhost::geo::OldEntity p;
        p.range[0] = 0.0;
        p.range[1] = s.t1;
        zjhost::geo::set_old_entity(pb.tag("p" + i), p);
        zjhost::ev::set_spcurve(pb.tag("p" + i), {0.0, s.u0, s.v0, 0.0, 0.0, 1.0, s.u1, s.v1, 0.0, 0.0});
        curves2d.push_back(pb.tag("p" + i));
        zjhost::evc::CurveGeometry g;
        g.start[0] = s.u0;
        g.start[1] = s.v0;
        g.start[2] = s.lift;
        g.end[0] = s.u1;
        g.end[1] = s.v1;
        g.end[2] = s.lift;
        zjhost::evc::set_curve(pb.tag("c" + i), g);
      }
    }
    zjhost::geo::set_old_entity(face, f);
  }
};

int unit_surface(int class_token) {
  zjhost::kernel::SurfaceShape shape;
  shape.class_token = class_token;
  return zjhost::kernel::add_surface(shape);
}

struct Trimmed {
  int surface = 0, loops = 0, error = -1;
};
Trimmed trim(const LoopFace& f, int surface, const KC_linear_param_map& map = {}, int swap = 0) {
  Trimmed t;
  t.surface = surface;
  px_face_trim_curves(&f.face, &t.surface, &map, &swap, &t.loops, &t.error);
  return t;
}

// The end points (u, v) of a trimmed curve on the surface.
std::vector<double> ends(int curve) {
  int basis = 0, ifail = 0;
  double start[3], end[3], t0 = 0, t1 = 0;
  outrcu(&curve, &basis, start, end, &t0, &t1, &ifail);
  return {start[0], start[1], end[0], end[1]};
}

TEST(FaceTrimCurves, LoopsBecomeTrimmedCurvesThroughTheMap) {
  zjhost::reset_all();
  // Outer loop: along u, then up against its loop; one inner loop.
  LoopFace f({{{0, 0, 1, 0}, {1, 1, 1, 0, -1}}, {{0.2, 0.2, 0.4, 0.2}}});
  KC_linear_param_map map;
  map.su = 2.0;
  map.ou = 1.0;
  const Trimmed t = trim(f, unit_surface(KI_CLASS_PLANE), map);
  ASSERT_EQ(t.error, 0);
  const std::vector<int> loops = kc_list_items(t.loops);
  ASSERT_EQ(loops.size(), 2u);
  const std::vector<int> outer = kc_list_items(loops[0]), inner = kc_list_items(loops[1]);
  ASSERT_EQ(outer.size(), 2u);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(ends(outer[0]), (std::vector<double>{1, 0, 3, 0}));
  EXPECT_EQ(ends(outer[1]), (std::vector<double>{3, 0, 3, 1}));  // the reversed edge runs down
  EXPECT_EQ(ends(inner[0]), (std::vector<double>{1.4, 0.2, 1.8, 0.2}));
  kc_delete_curve_lists(t.loops);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);

  // With swap the map's results change places.
  zjhost::reset_all();
  LoopFace g({{{0, 0, 1, 0}}});
  const Trimmed s = trim(g, unit_surface(KI_CLASS_PLANE), map, 1);
  ASSERT_EQ(s.error, 0);
  EXPECT_EQ(ends(kc_list_items(kc_list_items(s.loops)[0])[0]), (std::vector<double>{0, 1, 0, 3}));
  kc_delete_curve_lists(s.loops);
}

TEST(FaceTrimCurves, AFaceWithoutCurvesGetsAFreshSurfaceAndError79) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  for (const Case& c : {Case{"short ranges", [] {}}, Case{"skipped edges", [] {
                                                            zjhost::answers().push_int("em0771", 2);
                                                            zjhost::answers().push_int("em0771", 2);
                                                          }},
                        Case{"degenerate curves", [] {
                               zjhost::faults().status("crtrcu", 1057, 1);
                               zjhost::faults().status("crtrcu", 1057, 1);
                             }}}) {
    zjhost::reset_all();
    const bool short_ranges = std::string(c.what) == "short ranges";
    const double t1 = short_ranges ? 1e-10 : 1.0;
    LoopFace f({{{0, 0, 1, 0, 1, t1}, {1, 0, 1, 1, 1, t1}}});
    const int surface = unit_surface(KI_CLASS_PLANE);
    c.arrange();
    const Trimmed t = trim(f, surface);
    zjhost::faults().clear();
    EXPECT_EQ(t.error, 79) << c.what;
    EXPECT_EQ(t.loops, 0) << c.what;
    EXPECT_NE(t.surface, surface) << c.what;
    ASSERT_NE(zjhost::kernel::surface(t.surface), nullptr) << c.what;
    EXPECT_EQ(zjhost::kernel::live_lists(), 0) << c.what;
    EXPECT_EQ(zjhost::ev::live_blocks(), 0) << c.what;
  }
}

TEST(FaceTrimCurves, MissingSplineDataAndRejectedCurves) {
  zjhost::reset_all();
  {
    LoopFace f({{{0, 0, 1, 0}, {1, 0, 1, 1}}});
    zjhost::answers().push_int("em0771", 1);
    const Trimmed t = trim(f, unit_surface(KI_CLASS_PLANE));
    EXPECT_EQ(t.error, 901);
    kc_delete_curve_lists(t.loops);
  }
  zjhost::reset_all();
  {
    // The second curve fails its check: 999, the first and the rejected one handed over.
    LoopFace f({{{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}}});
    zjhost::kernel::queue_check_faults({});
    zjhost::kernel::queue_check_faults({13700});
    const Trimmed t = trim(f, unit_surface(KI_CLASS_PLANE));
    EXPECT_EQ(t.error, 999);
    ASSERT_EQ(kc_list_items(t.loops).size(), 1u);
    EXPECT_EQ(kc_list_items(kc_list_items(t.loops)[0]).size(), 2u);
    kc_delete_curve_lists(t.loops);
    EXPECT_EQ(zjhost::kernel::live_lists(), 0);
  }
}

TEST(PoleClamp, CoordinatesJustOutsideTheUnitSquareAreClampedAndEveryTouchedPoleRecorded) {
  struct Case {
    double in, out;
    bool touched;
  };
  const std::vector<double> knots{0, 0, 1, 2, 3, 4, 5, 5};
  for (const Case& c : {Case{1.00005, 1.0, true}, Case{1.0002, 1.0002, false}, Case{-0.00005, 0.0, true},
                        Case{-0.0002, -0.0002, false}, Case{1.0, 1.0, false}, Case{0.5, 0.5, false}}) {
    std::vector<double> poles{0.5, 0.5, 0.5, c.in, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    PxClampedSpans spans;
    px_clamp_spcurve_poles(6, poles.data(), static_cast<int>(knots.size()), knots.data(), false, &spans);
    EXPECT_EQ(poles[3], c.out) << c.in;
    ASSERT_EQ(spans.poles.size(), c.touched ? 1u : 0u) << c.in;
    if (!c.touched) continue;
    EXPECT_EQ(spans.poles[0], 1);
    EXPECT_EQ(spans.intervals, (std::vector<double>{0, 3}));  // knot 1 to knot 4
  }
  // A closed curve's interval starts two knots earlier, never before the first; the
  // last interval ends at the last knot.
  std::vector<double> poles{1.00001, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -0.00001};
  PxClampedSpans spans;
  px_clamp_spcurve_poles(6, poles.data(), static_cast<int>(knots.size()), knots.data(), true, &spans);
  EXPECT_EQ(spans.poles, (std::vector<int>{0, 5}));
  EXPECT_EQ(spans.intervals, (std::vector<double>{0, 2, 2, 5}));
  // More than sixty touched poles: every one is recorded.
  std::vector<double> many(2 * 100, 1.00001), many_knots(102, 0.0);
  PxClampedSpans all;
  px_clamp_spcurve_poles(100, many.data(), 102, many_knots.data(), false, &all);
  EXPECT_EQ(all.poles.size(), 100u);
  EXPECT_EQ(all.intervals.size(), 200u);
}

TEST(PoleClamp, ClampedCurvesOnABSurfaceAreVerifiedAgainstTheEdge) {
  struct Case {
    double end_u, lift;
    int error;
  };
  // Clamped and on course; clamped and off course; off course but nothing clamped.
  for (const Case& c : {Case{1.00003, 0.0, 0}, Case{1.00003, 1e-4, 999}, Case{1.0002, 1e-4, 0}}) {
    zjhost::reset_all();
    LoopFace f({{{0, 0.5, c.end_u, 0.5, 1, 1.0, c.lift}}});
    const Trimmed t = trim(f, unit_surface(KI_CLASS_BSURFACE));
    EXPECT_EQ(t.error, c.error) << c.end_u << " " << c.lift;
    kc_delete_curve_lists(t.loops);
    EXPECT_EQ(zjhost::kernel::live_lists(), 0);
  }
}

TEST(RuledFaceTrimCurves, EdgesAreProjectedOntoTheSurface) {
  zjhost::reset_all();
  LoopFace f({{{0, 0, 1, 0}, {1, 0, 1, 1}}, {{0.2, 0.2, 0.4, 0.2}}});
  const int surface = unit_surface(KI_CLASS_PLANE);
  const double tolerance = 0.01;
  int loops = 0, error = -1;
  px_ruled_face_trim_curves(&f.face, &surface, &tolerance, &loops, &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(kc_list_items(loops).size(), 2u);
  EXPECT_EQ(kc_list_items(kc_list_items(loops)[0]).size(), 2u);
  kc_delete_curve_lists(loops);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);

  // A degenerate projection goes; a refused kernel curve ends the face with its error.
  zjhost::faults().status("crtrcu", 1057, 1);
  px_ruled_face_trim_curves(&f.face, &surface, &tolerance, &loops, &error);
  zjhost::faults().clear();
  ASSERT_EQ(error, 0);
  EXPECT_EQ(kc_list_items(kc_list_items(loops)[0]).size(), 1u);
  kc_delete_curve_lists(loops);
  // A loop whose only projection is degenerate keeps its (empty) list.
  zjhost::faults().status("crtrcu", 1057, 3);
  px_ruled_face_trim_curves(&f.face, &surface, &tolerance, &loops, &error);
  zjhost::faults().clear();
  ASSERT_EQ(error, 0);
  ASSERT_EQ(kc_list_items(loops).size(), 2u);
  EXPECT_EQ(kc_list_items(kc_list_items(loops)[0]).size(), 2u);
  EXPECT_TRUE(kc_list_items(kc_list_items(loops)[1]).empty());
  kc_delete_curve_lists(loops);
  zjhost::answers().push_int("pxcptc", 0);
  zjhost::answers().push_int("pxcptc", 5);
  px_ruled_face_trim_curves(&f.face, &surface, &tolerance, &loops, &error);
  EXPECT_EQ(error, 5);
  kc_delete_curve_lists(loops);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
}

TEST(HostFaceTrimCurves, TheFaceStructureGivesTheCurvesTheOldFaceGives) {
  zjhost::reset_all();
  const std::vector<EdgeSpec> specs{{0, 0, 1, 0}, {1, 1, 1, 0, -1}, {0.2, 0.2, 0.4, 0.2}};
  LoopFace old({{specs[0], specs[1]}, {specs[2]}});
  KC_linear_param_map map;
  map.sv = 3.0;
  const Trimmed from_old = trim(old, unit_surface(KI_CLASS_PLANE), map);
  ASSERT_EQ(from_old.error, 0);
  std::vector<std::vector<double>> expected;
  for (int loop : kc_list_items(from_old.loops))
    for (int curve : kc_list_items(loop)) expected.push_back(ends(curve));

  // The same edges as the host hands them over: two in the first array, one in the second.
  std::vector<SPCURVE*> curves(3, nullptr);
  std::vector<ZJEDGE> first(2), second(1);
  for (int i = 0; i < 3; ++i) {
    int status = 0;
    ev07u(&old.curves2d[static_cast<std::size_t>(i)], &curves[static_cast<std::size_t>(i)], &status);
    ZJEDGE& e = i < 2 ? first[static_cast<std::size_t>(i)] : second[0];
    e.curve = curves[static_cast<std::size_t>(i)];
    e.sense = specs[static_cast<std::size_t>(i)].sense;
  }
  first[0].partner = &first[1];
  first[1].partner = &first[0];
  ZJFACE face;
  face.n_edges[0] = 2;
  face.n_edges[1] = 1;
  face.edges[0] = first.data();
  face.edges[1] = second.data();
  int surface = unit_surface(KI_CLASS_PLANE), loops = 0, error = -1, swap = 0;
  pxfctc(&face, &surface, &map, &swap, &loops, &error);
  ASSERT_EQ(error, 0);
  std::vector<std::vector<double>> got;
  for (int list : kc_list_items(loops))
    for (int curve : kc_list_items(list)) got.push_back(ends(curve));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(kc_list_items(loops).size(), 3u);  // one list per edge record
  kc_delete_curve_lists(loops);

  // An edge record without its curve: no spline data.
  second[0].curve = nullptr;
  pxfctc(&face, &surface, &map, &swap, &loops, &error);
  EXPECT_EQ(error, 901);
  kc_delete_curve_lists(loops);
  kc_delete_curve_lists(from_old.loops);
  for (SPCURVE* c : curves) ev07rev_free(c);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
}

// A host error at each host call of the trim curves in turn: the error passes on and
// no list and no evaluator block is left.
TEST(FaceTrimCurves, HostErrorAtEachCallLeavesNothingBehind) {
  auto run = [](bool ruled, int* loops) {
    LoopFace f({{{0, 0, 1, 0}, {1, 1, 1, 0, -1}}, {{0.2, 0.2, 0.4, 0.2}}});
    int surface = unit_surface(ruled ? KI_CLASS_PLANE : KI_CLASS_BSURFACE), error = 0, swap = 0;
    const KC_linear_param_map map;
    const double tolerance = 0.01;
    if (ruled)
      px_ruled_face_trim_curves(&f.face, &surface, &tolerance, loops, &error);
    else
      px_face_trim_curves(&f.face, &surface, &map, &swap, loops, &error);
  };
  for (bool ruled : {false, true}) {
    zjhost::reset_all();
    zjhost::faults().count_calls(true);
    int loops = 0;
    run(ruled, &loops);
    const auto calls = zjhost::faults().call_counts();
    zjhost::faults().clear();
    kc_delete_curve_lists(loops);
    int raised = 0;
    for (const auto& [name, count] : calls) {
      if (name == "delent" || name == "KI_delent" || name == "evfree" || name == "SM_free") continue;
      for (int nth = 1; nth <= count; ++nth) {
        zjhost::reset_all();
        zjhost::faults().raise(name, 777, nth);
        loops = 0;
        try {
          run(ruled, &loops);
        } catch (const Orv::Error::Exception& e) {
          ++raised;
          EXPECT_EQ(e.askCode(), 777) << name << " #" << nth;
        }
        zjhost::faults().clear();
        kc_delete_curve_lists(loops);
        EXPECT_EQ(zjhost::kernel::live_lists(), 0) << name << " #" << nth;
        EXPECT_EQ(zjhost::ev::live_blocks(), 0) << name << " #" << nth;
      }
    }
    EXPECT_GT(raised, 10) << ruled;
  }
}
}  // namespace
