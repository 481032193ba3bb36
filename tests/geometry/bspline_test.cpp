// B-spline utilities: the basis, knot vectors, interpolation sites, the banded grid
// interpolation, and the linear parameter maps of old faces.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "geometry/v9_faces.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

// Checks the B-spline helpers against small knot vectors, pole grids and parameter maps whose
// results can be worked out by hand. Failures are read back through the return value and
// merrornum(). Tests that allocate finish by checking that the live block and banded matrix
// counters are back at zero, so each result has to be released first. The grid tests run through
// callbacks: get_cntrlpts samples a surface by calling a function of this code, solves for the
// poles and returns them as rows. The map tests build old faces with PartBuilder and compare scale
// and offset.
std::vector<double> vec(const double* p, int n) { return std::vector<double>(p, p + n); }

TEST(BsplBasis, SpansAtTheEndsAndTheToleranceOfTheRange) {
  const double knots[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};  // p = 3, s = 2
  double values[4];
  int first = -1;
  ASSERT_TRUE(bspl_eval_basis(3, 2, knots, 1.0, &first, values));
  EXPECT_EQ(first, 1);  // span p + s - 1 = 4, not the empty span beyond it
  // On a clamped end only the last basis function is non-zero, so it carries the whole sum of 1.
  EXPECT_DOUBLE_EQ(values[3], 1.0);
  ASSERT_TRUE(bspl_eval_basis(3, 2, knots, 0.3, &first, values));
  EXPECT_NEAR(values[0] + values[1] + values[2] + values[3], 1.0, 1e-15);

  // The range has a tolerance: 1e-11 past an end is accepted, while 1e-9 past it is refused below.
  EXPECT_TRUE(bspl_eval_basis(3, 2, knots, 1.0 + 1e-11, &first, values));
  // Just below the first knot the span stays at p: no index below 0.
  ASSERT_TRUE(bspl_eval_basis(3, 2, knots, -1e-11, &first, values));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(merrorlevel(), 0);
  EXPECT_FALSE(bspl_eval_basis(3, 2, knots, 1.0 + 1e-9, &first, values));
  EXPECT_EQ(merrornum(), kBsplErrOutside);
  // Clears the first error, so that the check after the next call sees that call's own error.
  merrorflush();
  EXPECT_FALSE(bspl_eval_basis(3, 2, knots, -1e-9, &first, values));
  EXPECT_EQ(merrornum(), kBsplErrOutside);
}

TEST(BsplKnots, ClampedExtendedAndDistinct) {
  double clamped[6];
  // The start of 0.2 does not appear in the result: the first three knots are 0, while the end
  // keeps 1.5. Degree 2 gives 2 * (2 + 1) = 6 knots.
  bspl_clamped_knots(0.2, 1.5, clamped, 2);
  EXPECT_EQ(vec(clamped, 6), (std::vector<double>{0, 0, 0, 1.5, 1.5, 1.5}));

  const double cubic[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  // The vector grows from 9 to 13 knots, so bspl_extend_knots gets the pointer's address and may
  // replace the block. SM_free at the end releases whichever block k names by then.
  auto* k = static_cast<double*>(SM_alloc(sizeof cubic));
  std::copy(cubic, cubic + 9, k);
  int s = 2;
  ASSERT_TRUE(bspl_extend_knots(0.0, 1.0 + 5e-11, &k, 3, &s));  // already covered
  EXPECT_EQ(s, 2);
  EXPECT_EQ(vec(k, 9), vec(cubic, 9));
  // The old end knot 1 drops from four copies to two, and the new end 2 gets four. s also counts
  // the empty span between the two 1s: 0 to 0.5, 0.5 to 1, 1 to 1, 1 to 2. The vector then has 2 *
  // 3 + 4 + 1 = 11 knots.
  ASSERT_TRUE(bspl_extend_knots(0.0, 2.0, &k, 3, &s));
  EXPECT_EQ(s, 4);
  EXPECT_EQ(vec(k, 11), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 2, 2, 2, 2}));
  ASSERT_TRUE(bspl_extend_knots(-1.0, 2.0, &k, 3, &s));
  EXPECT_EQ(s, 6);
  EXPECT_EQ(vec(k, 13), (std::vector<double>{-1, -1, -1, -1, 0, 0, 0.5, 1, 1, 2, 2, 2, 2}));
  SM_free(k);

  int count = 0;
  // The entries are read from index 1 to count. Continuity is degree minus multiplicity: 3 - 4 =
  // -1 at the ends and 3 - 1 = 2 at 0.5.
  BsplKnot* r = bspl_distinct_knots(3, 2, cubic, &count);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(r[1].multiplicity, 4);
  EXPECT_EQ(r[1].continuity, -1);
  EXPECT_EQ(r[2].value, 0.5);
  EXPECT_EQ(r[2].continuity, 2);
  EXPECT_EQ(r[3].continuity, -1);
  SM_free(r);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}

TEST(BsplKnots, MergingForACommonDegree) {
  const double bezier[] = {0, 0, 0, 0, 1, 1, 1, 1};
  const double split[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  double* k = nullptr;
  int spans = 0;
  ASSERT_EQ(merge_knot_vectors(bezier, 3, 1, bezier, 3, 1, 9, &k, &spans), 0);
  std::vector<double> want(10, 0.0);
  want.insert(want.end(), 10, 1.0);
  EXPECT_EQ(vec(k, 20), want);
  EXPECT_EQ(spans, 1);
  SM_free(k);

  // Raising the degree must keep the continuity of a knot. 0.5 has continuity 3 - 1 = 2, so degree
  // 9 needs it 9 - 2 = 7 times, which makes 7 + 1 = 8 spans with the empty ones counted.
  ASSERT_EQ(merge_knot_vectors(bezier, 3, 1, split, 3, 2, 9, &k, &spans), 0);
  ASSERT_EQ(spans, 8);  // 27 knots: 10 + 7 + 10
  EXPECT_EQ(k[9], 0.0);
  for (int i = 10; i < 17; ++i) EXPECT_EQ(k[i], 0.5) << i;
  EXPECT_EQ(k[17], 1.0);
  SM_free(k);
  // Two curves of different degree: the lower continuity, for the target degree.
  const double quadratic[] = {0, 0, 0, 0.5, 1, 1, 1};  // 0.5 with continuity 1
  ASSERT_EQ(merge_knot_vectors(split, 3, 2, quadratic, 2, 2, 3, &k, &spans), 0);
  EXPECT_EQ(spans, 3);  // 0.5 twice: continuity 1 for degree 3
  SM_free(k);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}

TEST(BsplKnots, FractionKnotsOfACurve) {
  const double knots[] = {2, 2, 3, 4, 4};  // degree 1, two spans, over [2, 4]
  BsplCurve spline{8, 2.0, 2.0, nullptr};
  double* k = nullptr;
  int s = 2;
  // Each knot becomes its fraction of the curve's range, (knot - 2) / 2, so 3 gives 0.5.
  ASSERT_EQ(bspl_curve_fraction_knots(&spline, 0.0, 1.0, 1, &s, 5, knots, &k), 0);
  EXPECT_EQ(vec(k, 5), (std::vector<double>{0, 0, 0.5, 1, 1}));
  SM_free(k);
  // Start 4 and length -2 turn 2, 3, 4 into 1, 0.5, 0. The result must still ascend, so the order
  // is reversed as well.
  BsplCurve reversed{8, 4.0, -2.0, nullptr};
  ASSERT_EQ(bspl_curve_fraction_knots(&reversed, 0.0, 1.0, 1, &s, 5, knots, &k), 0);
  EXPECT_EQ(vec(k, 5), (std::vector<double>{0, 0, 0.5, 1, 1}));
  SM_free(k);
  BsplCurve flat{8, 2.0, 0.0, nullptr};
  EXPECT_EQ(bspl_curve_fraction_knots(&flat, 0.0, 1.0, 1, &s, 5, knots, &k), -1);
  EXPECT_EQ(merrornum(), kBsplErrZeroSpan);
  // An old B-curve whose stored pole count and order sum past the int range: its knots
  // are read as far as the spans need them.
  double stored[] = {2, 2, 3, 4, 4};
  EVC_bcurve_s huge;
  huge.order = INT_MAX;
  huge.n_poles = INT_MAX;
  huge.knots = stored;
  // Kind 9 takes its knots from the curve record, hence the count of 0 and the null knot pointer
  // in the call.
  BsplCurve old{9, 2.0, 2.0, &huge};
  ASSERT_EQ(bspl_curve_fraction_knots(&old, 0.0, 1.0, 1, &s, 0, nullptr, &k), 0);
  EXPECT_EQ(vec(k, 5), (std::vector<double>{0, 0, 0.5, 1, 1}));
  SM_free(k);
  BsplCurve arc{3, 0.0, 1.0, nullptr};
  EXPECT_EQ(bspl_curve_fraction_knots(&arc, 0.0, 1.0, 1, &s, 5, knots, &k), -1);
  EXPECT_EQ(merrornum(), kBsplErrCurveKind);
  // k still held the address of the freed block before this call, so null here shows that a failed
  // call clears its output.
  EXPECT_EQ(k, nullptr);
}

double parabola(void*, double x) { return -(x - 0.3) * (x - 0.3); }

TEST(BsplSites, GoldenSectionAndInterpolationSites) {
  double x = 0, value = 0;
  golden_section_max(parabola, nullptr, 0.0, 1.0, &x, &value);
  EXPECT_NEAR(x, 0.3, 1e-7);
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  double* sites = nullptr;
  int n = 0;
  // There is one site for each basis function, p + s = 3 + 1 = 4, placed where that function is
  // largest. The end sites are compared exactly.
  ASSERT_TRUE(bspl_interpolation_sites(3, 1, knots, &sites, &n));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(sites[0], 0.0);
  EXPECT_NEAR(sites[1], 1.0 / 3.0, 1e-6);  // the maximum of 3x(1-x)^2
  EXPECT_NEAR(sites[2], 2.0 / 3.0, 1e-6);
  EXPECT_EQ(sites[3], 1.0);
  SM_free(sites);
}

TEST(BandedSolver, SolvesWithRowInterchanges) {
  // A tridiagonal system whose first pivot is 0.
  MBANDED* m = msetup_banded(4, 1);
  ASSERT_NE(m, nullptr);
  // The zero pivot forces rows 0 and 1 to change places. Row 1 reaches column 2, so the factors
  // need room beyond the original band.
  const double a[4][4] = {{0, 1, 0, 0}, {2, 1, 1, 0}, {0, 1, 3, 1}, {0, 0, 1, 4}};
  for (int i = 0; i < 4; ++i)
    for (int j = std::max(0, i - 1); j <= std::min(3, i + 1); ++j) mset_banded(m, i, j, a[i][j]);
  mdecompose_banded(m);
  ASSERT_EQ(merrorlevel(), 0);
  // The right side is built from a known solution: a * want = {-2, 3, 7.5, 5}. msolve_banded then
  // overwrites b with the solution.
  const double want[4] = {1, -2, 3, 0.5};
  double b[4];
  for (int i = 0; i < 4; ++i) {
    b[i] = 0;
    for (int j = 0; j < 4; ++j) b[i] += a[i][j] * want[j];
  }
  msolve_banded(m, b);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], want[i], 1e-12);
  mdispose_banded(m);
  // No element is set, so there is no pivot to find. The matrix still has to be disposed of after
  // the failure.
  MBANDED* singular = msetup_banded(2, 1);
  mdecompose_banded(singular);
  EXPECT_EQ(merrornum(), MERROR_BANDED_SINGULAR);
  mdispose_banded(singular);
  EXPECT_EQ(zjhost::ev::live_banded(), 0);
}

// A bicubic B-spline surface with one interior knot each way (5 x 5 poles).
struct SplineSurface {
  double knots[9] = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
  // The first index runs along v and the second along u, the same layout as the pole rows of
  // get_cntrlpts.
  double poles[5][5][3];
  SplineSurface() {
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        // The coordinates differ when i and j are exchanged, so a result with u and v mixed up
        // cannot pass.
        poles[j][i][0] = 10.0 + i + 0.1 * j;
        poles[j][i][1] = 20.0 + j - 0.2 * i * i;
        poles[j][i][2] = std::sin(i + 2.0 * j);
      }
  }
};
// spline_callback ignores its context and reads the surface here. It must be set before
// get_cntrlpts runs and is valid only while the test's local surface lives.
SplineSurface* g_surface = nullptr;

double spline_callback(void*, double u, double v, double point[4]) {
  double bu[4], bv[4];
  int fu = 0, fv = 0;
  bspl_eval_basis(3, 2, g_surface->knots, u, &fu, bu);
  bspl_eval_basis(3, 2, g_surface->knots, v, &fv, bv);
  for (int c = 0; c < 3; ++c) {
    point[c] = 0.0;
    // Only 4 x 4 poles affect a point, starting at the first indices fu and fv that the basis
    // calls return.
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) point[c] += bu[a] * bv[b] * g_surface->poles[fv + b][fu + a][c];
  }
  point[3] = 1.0;
  return 1.0;
}

TEST(GridInterpolation, ReproducesTheSurfaceOfItsSplineSpace) {
  SplineSurface surface;
  g_surface = &surface;
  double** rows = nullptr;
  BsplSurfaceHeader header;
  OldSurfaceEval eval;
  // The sampled surface lies in the same spline space as the result, so interpolation at 5 x 5
  // sites has one solution: the original poles.
  get_cntrlpts(&eval, spline_callback, 3, 2, surface.knots, 3, 2, surface.knots, &rows, &header);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(header.n_u, 5);
  EXPECT_EQ(header.n_v, 5);
  EXPECT_EQ(header.order_u, 4);
  EXPECT_EQ(header.closed_v, 0);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows[j][4 * i + c], surface.poles[j][i][c], 1e-9) << i << "," << j;
      EXPECT_NEAR(rows[j][4 * i + 3], 1.0, 1e-12);
    }
  bspl_free_pole_rows(rows);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
  EXPECT_EQ(zjhost::ev::live_banded(), 0);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}

// A ruled surface between two straight B-curves: the evaluator's surface (kind 21),
// whose centre the interpolation moves to the origin.
struct RuledLines {
  double knots[4] = {0, 0, 1, 1};
  double p1[8] = {100, 0, 0, 1, 110, 0, 0, 1};
  double p2[8] = {100, 5, 1, 1, 110, 5, 3, 1};
  // The curve records point at the arrays of this same object, so a copy of RuledLines would still
  // refer to the original's arrays.
  EVC_bcurve_s b1{2, 2, knots, p1, 0}, b2{2, 2, knots, p2, 0};
  ZF_CURVE_struct_s c1, c2;
  SURF surf;
  RuledLines() {
    c1.bcurve = &b1;
    c2.bcurve = &b2;
    surf.kind = 21;
    surf.curves[0] = &c1;
    surf.curves[1] = &c2;
  }
};

double ruled_callback(void* context, double u, double v, double point[4]) {
  const auto* ctx = static_cast<const BsplSurfaceContext*>(context);
  const int kind = 7;
  double out[6];
  int error = 0;
  // The surface is taken from the context on every call, so the callback evaluates the one
  // get_cntrlpts supplies.
  evsrfe(ctx->eval->surface, &kind, &u, &v, out, &error);
  for (int c = 0; c < 3; ++c) point[c] = out[c];
  point[3] = 1.0;
  return 1.0;
}

double weightless(void*, double, double, double point[4]) {
  point[0] = point[1] = point[2] = point[3] = 0.0;
  return 0.0;
}

TEST(GridInterpolation, BilinearRuledSurfaceAndAWeightError) {
  RuledLines ruled;
  OldSurfaceEval eval;
  eval.surface = &ruled.surf;
  const double k1[] = {0, 0, 1, 1};
  double** rows = nullptr;
  BsplSurfaceHeader header;
  get_cntrlpts(&eval, ruled_callback, 1, 1, k1, 1, 1, k1, &rows, &header);
  ASSERT_NE(rows, nullptr);
  // The poles come back in the original coordinates, with the move to the origin undone. Each row
  // holds four doubles per pole, so rows[1][6] is the z of the second pole on the second curve.
  EXPECT_NEAR(rows[0][0], 100, 1e-9);
  EXPECT_NEAR(rows[0][4], 110, 1e-9);
  EXPECT_NEAR(rows[1][6], 3, 1e-9);
  EXPECT_NEAR(rows[1][5], 5, 1e-9);
  bspl_free_pole_rows(rows);

  // rows still holds the freed result of the first run. A zero weight must leave it null, with all
  // working storage released.
  get_cntrlpts(&eval, weightless, 1, 1, k1, 1, 1, k1, &rows, &header);
  EXPECT_EQ(rows, nullptr);
  EXPECT_EQ(merrornum(), kBsplErrWeight);
  EXPECT_EQ(zjhost::ev::live_blocks(), 0);
  EXPECT_EQ(zjhost::ev::live_banded(), 0);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}

TEST(LinearParamMaps, PointsBoxesAndOrientation) {
  KC_linear_param_map m;
  m.su = 2.0;
  m.ou = 1.0;
  m.sv = -1.0;
  m.ov = 1.0;
  int error = -1;
  const double in[2] = {0.5, 0.25};
  double out[4];
  kc_map_point_linear(in, &m, out, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(out[0], 2.0);
  EXPECT_EQ(out[1], 0.75);
  // The swap comes after scaling: (0.5, 0.25) first becomes (2, 0.75) and then changes places.
  // Swapping first would give 2 * 0.25 + 1 = 1.5 for u.
  m.swap = 1;
  kc_map_point_linear(in, &m, out, &error);
  EXPECT_EQ(out[0], 0.75);
  EXPECT_EQ(out[1], 2.0);

  KC_linear_param_map r;
  r.su = -1.0;
  r.ou = 1.0;
  const double box[4] = {0.2, 0.6, 0.0, 1.0};
  kc_map_box_linear(box, &r, out, &error);
  EXPECT_EQ(vec(out, 4), (std::vector<double>{0.8, 0.4, 0.0, 1.0}));  // reversed
  // With u periodic the ends 0.8 and 0.4 are exchanged, so the lower one stays first.
  r.u_periodic = 1;
  kc_map_box_linear(box, &r, out, &error);
  EXPECT_EQ(vec(out, 4), (std::vector<double>{0.4, 0.8, 0.0, 1.0}));  // the input's order

  KC_linear_param_map o;
  // Only the sign of a scale decides reversal; its size of 2 plays no part.
  o.sv = -2.0;
  int swap = -1, ur = -1, vr = -1;
  kc_ask_linear_map_orientation(&o, &swap, &ur, &vr, &error);
  EXPECT_EQ(swap, 0);
  EXPECT_EQ(ur, 0);
  EXPECT_EQ(vr, 1);
}

TEST(LinearParamMaps, BSurfaceMapFromRecordOrBox) {
  zjhost::testing::PartBuilder pb;
  pb.workPart()
      .entity(24).as("surface").reals(202376768, {2.0, 4.0, -1.0, 1.0})
      .entity(71, 24).as("face").link(73665, 536944577, "surface")
      .entity(23).as("flat").reals(202376768, {2.0, 2.0, 0.0, 1.0})
      .entity(71, 23).as("flat_face").link(73665, 536944577, "flat")
      .entity(21).as("ruled")
      .entity(71, 21).as("box_face").link(73665, 536944577, "ruled").reals(202388928, {-0.5, 0.5, 0.2, 2.0});
  pb.build();
  KC_linear_param_map m;
  int swap = -1;
  tag_t face = pb.tag("face");
  // The record gives u from 2 to 4 and v from -1 to 1. Mapping onto [0, 1] takes scale 1 / length
  // and offset -start / length: 0.5 and -1 for u, 0.5 and 0.5 for v.
  ASSERT_EQ(kc_bsurface_param_map(&face, &m, &swap), 0);
  EXPECT_EQ(swap, 0);
  EXPECT_DOUBLE_EQ(m.su, 0.5);
  EXPECT_DOUBLE_EQ(m.ou, -1.0);
  EXPECT_DOUBLE_EQ(m.sv, 0.5);
  EXPECT_DOUBLE_EQ(m.ov, 0.5);
  tag_t flat = pb.tag("flat_face");
  EXPECT_EQ(kc_bsurface_param_map(&flat, &m, &swap), 999);  // a zero-length range
  tag_t boxed = pb.tag("box_face");
  // Without a range on the surface, the face's box is used, widened to include [0, 1].
  ASSERT_EQ(kc_bsurface_param_map(&boxed, &m, &swap), 0);
  EXPECT_DOUBLE_EQ(m.su, 1.0 / 1.5);  // [-0.5, 1] onto [0, 1]
  EXPECT_DOUBLE_EQ(m.ou, 0.5 / 1.5);
  EXPECT_DOUBLE_EQ(m.sv, 0.5);  // [0, 2]
  EXPECT_DOUBLE_EQ(m.ov, 0.0);
  zjhost::geo::OldEntity closed;
  // For a periodic u the box is not used to stretch the range, and u maps to itself.
  closed.periodic[0] = 1;
  zjhost::geo::set_old_entity(pb.tag("ruled"), closed);
  ASSERT_EQ(kc_bsurface_param_map(&boxed, &m, &swap), 0);
  EXPECT_EQ(m.su, 1.0);
  EXPECT_EQ(m.ou, 0.0);
}

TEST(LinearParamMaps, RecordsCutShortReadAsAbsent) {
  zjhost::testing::PartBuilder pb;
  pb.workPart()
      .entity(24).as("surface").reals(202376768, {2.0, 4.0})
      .entity(71, 24).as("face").link(73665, 536944577, "surface").reals(202388928, {-0.5, 0.5});
  pb.build();
  zjhost::set_strict(true);
  KC_linear_param_map m;
  int swap = -1;
  tag_t face = pb.tag("face");
  // Neither record holds its four values: the face's own box gives the map, and
  // nothing is read past a record's end.
  ASSERT_EQ(kc_bsurface_param_map(&face, &m, &swap), 0);
  // Using the short surface record would give 0.5 here, and the short box 1 / 1.5.
  EXPECT_EQ(m.su, 1.0);
  EXPECT_EQ(m.ou, 0.0);
  // Strict mode is global and would otherwise carry over into later tests.
  zjhost::set_strict(false);
}

}  // namespace
