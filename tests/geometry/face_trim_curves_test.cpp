// Trim curves of old faces on their kernel surfaces: the loops chained by nearest
// ends, and the self-intersection check along a surface's boundary iso-curves.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/system.h"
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
