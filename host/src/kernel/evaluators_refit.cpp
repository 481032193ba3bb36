// Old evaluator routines of the surface refit and the boundary tests: plane Bézier
// spans in savcrv, ruled-surface evaluation, Hermite patches, span splitting,
// B-surface assembly, quadratic spans of point lists and the span ray tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "evaluators_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// The comma expression runs the four registrations during static initialization; the constant
// exists only to hang that side effect on.
[[maybe_unused]] const bool kBlocks = (zjhost::register_block("savcrv", kSavcrvBytes),
                                       zjhost::register_block("tsgrd1", kTsgrd1Bytes),
                                       zjhost::register_block("tsray1", kTsray1Bytes),
                                       zjhost::register_block("spcdat", kSpcdatBytes), true);

// Multiplies before dividing, so after step i the value is the whole number C(n-k+i, i). For n =
// 4, k = 2 the steps give 3, then 3 * 4 / 2 = 6; k = 0 skips the loop and gives 1.
double binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// The d-th derivative of the homogeneous span in savcrv at u (three doubles).
void savcrv_derivative(double u, int d, double out[3]) {
  // The zeros stand as the answer for an absent block, an order out of range, or a derivative
  // above the degree, which is zero anyway.
  out[0] = out[1] = out[2] = 0.0;
  zjhost::GlobalBlock* b = zjhost::block("savcrv");
  if (b == nullptr) return;
  const int order = b->get_int(0);
  if (order < 1 || order > kSavcrvMaxOrder) return;
  const int deg = order - 1;
  if (d > deg) return;
  // Works on a copy, because the differencing below overwrites the poles and the block has to keep
  // its span for later calls.
  std::vector<double> p(static_cast<std::size_t>(3 * order));
  std::memcpy(p.data(), b->data() + kSavcrvPoles, p.size() * sizeof(double));
  // d rounds of differences times the degree falling.
  double factor = 1.0;
  // Going upwards in i lets each difference read its right neighbour before that one is replaced.
  // For order 4 and d = 2, factor becomes 3 * 2 = 6 and the first two entries hold second
  // differences, the poles of the degree 1 span summed below.
  for (int r = 0; r < d; ++r) {
    factor *= deg - r;
    for (int i = 0; i < order - 1 - r; ++i)
      for (int c = 0; c < 3; ++c)
        p[static_cast<std::size_t>(3 * i + c)] =
            p[static_cast<std::size_t>(3 * (i + 1) + c)] - p[static_cast<std::size_t>(3 * i + c)];
  }
  const int m = deg - d;
  for (int i = 0; i <= m; ++i) {
    // At u = 0 and u = 1 this relies on std::pow(0, 0) being 1, which leaves the end pole with
    // weight 1.
    const double basis = binomial(m, i) * std::pow(u, i) * std::pow(1.0 - u, m - i);
    for (int c = 0; c < 3; ++c) out[c] += factor * basis * p[static_cast<std::size_t>(3 * i + c)];
  }
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross3(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Point and derivative (times the curve's scale) of a curve of an old surface.
void surface_curve(const ZF_CURVE_struct_s* c, double u, double p[3], double d[3]) {
  p[0] = p[1] = p[2] = d[0] = d[1] = d[2] = 0.0;
  if (c == nullptr) return;
  // A curve of kind 2, or one without a B-curve, collapses to its stored point; the derivative
  // stays zero.
  if (c->kind == 2 || c->bcurve == nullptr) {
    std::copy(c->point, c->point + 3, p);
    return;
  }
  // Maps the surface's u to the curve's own parameter. By the chain rule the derivative must then
  // be multiplied by the same scale.
  const double t = c->start + c->scale * u;
  evcrve(c->bcurve, &t, p, d);
  for (int i = 0; i < 3; ++i) d[i] *= c->scale;
}

// Bernstein basis of degree 3 and its derivative at s.
void bernstein3(double s, double b[4], double db[4]) {
  // The four basis values sum to 1 and the four derivatives to 0, which any edit to these formulas
  // has to preserve.
  const double r = 1.0 - s;
  b[0] = r * r * r;
  b[1] = 3 * s * r * r;
  b[2] = 3 * s * s * r;
  b[3] = s * s * s;
  db[0] = -3 * r * r;
  db[1] = 3 * r * r - 6 * s * r;
  db[2] = 6 * s * r - 3 * s * s;
  db[3] = 3 * s * s;
}

// The Bézier poles along one direction of a Hermite cell: index 0..3 of the pole
// along u (i) and v (j) from the corner of (i < 2 ? low : high) u and (j < 2 ? ...) v.
void hermite_to_bezier(const double corners[48], double patch[48]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int cu = i < 2 ? 0 : 1, cv = j < 2 ? 0 : 1;
      // Corners are stored as (low u, low v), (low, high), (high, low), (high, high), 12 doubles
      // each: point, u derivative, v derivative, mixed derivative.
      const double* c = corners + 12 * (2 * cu + cv);
      // A cubic's end derivative is three times the first pole difference, hence the thirds,
      // negative when stepping back from the high end. Derivatives must be taken over a cell
      // parameter running 0 to 1. For i = 1, j = 2 the corner is (low u, high v), with su = 1/3,
      // sv = -1/3 and mixed weight -1/9.
      const double su = i == 1 ? 1.0 / 3 : i == 2 ? -1.0 / 3 : 0.0;
      const double sv = j == 1 ? 1.0 / 3 : j == 2 ? -1.0 / 3 : 0.0;
      for (int k = 0; k < 3; ++k)
        patch[3 * (4 * i + j) + k] = c[k] + su * c[3 + k] + sv * c[6 + k] + su * sv * c[9 + k];
    }
}

// Signed crossings of the rays from `point` with the span a -> b, counted into
// tsray1; the parameter of the first crossing along the span (2 when none).
double cross_span(const double a[2], const double b[2], const double point[2], int* result) {
  *result = 0;
  zjhost::GlobalBlock* ray = zjhost::block("tsray1");
  zjhost::GlobalBlock* grid = zjhost::block("tsgrd1");
  if (ray == nullptr || grid == nullptr) return 2.0;
  // On the span?
  const double du = b[0] - a[0], dv = b[1] - a[1];
  const double len2 = du * du + dv * dv;
  // Projects the point onto the span and clamps to its ends; a span of zero length is treated as
  // its start point. A distance within 1e-9 gives result -1 and skips the counting.
  double s = len2 == 0.0 ? 0.0 : ((point[0] - a[0]) * du + (point[1] - a[1]) * dv) / len2;
  s = std::min(std::max(s, 0.0), 1.0);
  if (std::hypot(a[0] + s * du - point[0], a[1] + s * dv - point[1]) <= 1e-9) {
    *result = -1;
    return s;
  }
  double first = 2.0;
  auto count = [&](int counter, int sign, double at, double where, int bound) {
    // 2.0 lies outside the span's 0 to 1 and so marks "nothing yet". The crossing of the line v =
    // point v is tested first, so its parameter wins if both lines are crossed.
    if (first == 2.0) first = at;
    ray->set_int(static_cast<std::size_t>(4 * counter), ray->get_int(static_cast<std::size_t>(4 * counter)) + sign);
    // Each bound is a low and a high real, 8 bytes apart. They are only widened here, so counts
    // and bounds accumulate over successive spans until something else resets the block.
    const std::size_t lo = kTsray1Bounds + static_cast<std::size_t>(16 * bound);
    ray->set_real(lo, std::min(ray->get_real(lo), where));
    ray->set_real(lo + 8, std::max(ray->get_real(lo + 8), where));
  };
  // Rays along u: the span crosses the line v = point v (half-open in v).
  if ((a[1] <= point[1] && point[1] < b[1]) || (b[1] <= point[1] && point[1] < a[1])) {
    // The half-open test rules out dv = 0, so the division is defined. It also counts a shared
    // vertex once: for point v = 1, the span 0 to 1 is not counted but the following span 1 to 2
    // is.
    const double t = (point[1] - a[1]) / dv;
    const double x = a[0] + t * du;
    const int sign = dv > 0 ? 1 : -1;
    count(x > point[0] ? 0 : 1, sign, t, x, 0);
  }
  // Rays along v: the span crosses the line u = point u.
  if ((a[0] <= point[0] && point[0] < b[0]) || (b[0] <= point[0] && point[0] < a[0])) {
    const double t = (point[0] - a[0]) / du;
    const double y = a[1] + t * dv;
    // The sign is reversed against the u rays so that a counterclockwise loop around the point
    // gives +1 on the rays towards larger u and larger v (counters 0 and 2) and -1 on the opposite
    // ones (1 and 3).
    const int sign = du < 0 ? 1 : -1;
    count(y > point[1] ? 2 : 3, sign, t, y, 1);
  }
  return first;
}

// Built on first use and deliberately not destroyed, so it is usable during static initialization
// and at exit. Its contents are emptied by the reset hook instead.
std::set<tag_t>& closed_curves() {
  static auto* s = new std::set<tag_t>;
  return *s;
}
[[maybe_unused]] const bool kClosedReset =
    (zjhost::register_reset_hook("closed boundary curves", [] { closed_curves().clear(); }), true);

// Takes a zero-based index. The block holds the point count at byte 0, the kind at byte 4 and then
// 16 bytes per point from byte 8, so point 1 sits at 24 and 32.
void spcdat_point(int i, double out[2]) {
  zjhost::GlobalBlock* b = zjhost::block("spcdat");
  out[0] = b->get_real(8 + static_cast<std::size_t>(16 * i));
  out[1] = b->get_real(16 + static_cast<std::size_t>(16 * i));
}
}  // namespace

// Projects a homogeneous pole to plane coordinates using the first two rows of the matrix. Status
// 2 means a result was written, 1 that the weight was zero, and other values come from enter. With
// pole (4, 6, 2, 2), origin (1, 1, 0) and an identity matrix, out is (1, 2).
void h635(const double pole[4], const double matrix[9], const double origin[3], double out[2], int* status) {
  out[0] = out[1] = 0.0;
  *status = 1;
  if (auto st = zjhost::enter("h635")) {
    *status = *st;
    return;
  }
  if (pole[3] == 0.0) return;
  double p[3];
  for (int i = 0; i < 3; ++i) p[i] = pole[i] / pole[3] - origin[i];
  out[0] = dot3(matrix, p);
  out[1] = dot3(matrix + 3, p);
  *status = 2;
}

// Both results stay homogeneous, with no division by the weight. If enter reports a status, the
// outputs are left unwritten.
void e0908(const double* u, double point[3], double first[3]) {
  if (auto st = zjhost::enter("e0908", *u)) return;
  savcrv_derivative(*u, 0, point);
  savcrv_derivative(*u, 1, first);
}
void e0902(const double* u, double second[3]) {
  if (auto st = zjhost::enter("e0902", *u)) return;
  savcrv_derivative(*u, 2, second);
}
// A span of degree below 3 yields zeros here, from the degree check in savcrv_derivative.
void e0903(const double* u, double third[3]) {
  if (auto st = zjhost::enter("e0903", *u)) return;
  savcrv_derivative(*u, 3, third);
}

// The request kind sets how much of out is written: 3 doubles for 0 (point), 6 for 7 (point and
// unit normal), 12 for 19 (point, u, v and mixed derivatives). Error stays 1 for any other kind or
// a surface that is not ruled.
void evsrfe(const SURF* surface, const int* kind, const double* u, const double* v, double* out, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("evsrfe", *kind, *u, *v)) {
    *error = *st;
    return;
  }
  // A ruled surface through a defining record (16) is the ruled surface one level down.
  if (surface != nullptr && surface->kind == 16 && surface->inner != nullptr) surface = surface->inner;
  if (surface == nullptr || surface->kind != 21 || (*kind != 19 && *kind != 7 && *kind != 0)) return;
  double p1[3], d1[3], p2[3], d2[3];
  surface_curve(surface->curves[0], *u, p1, d1);
  surface_curve(surface->curves[1], *u, p2, d2);
  double p[3], su[3], sv[3], suv[3];
  // The surface is linear in v between the two curves, so sv and suv are plain differences and do
  // not depend on v.
  for (int i = 0; i < 3; ++i) {
    p[i] = (1.0 - *v) * p1[i] + *v * p2[i];
    su[i] = (1.0 - *v) * d1[i] + *v * d2[i];
    sv[i] = p2[i] - p1[i];
    suv[i] = d2[i] - d1[i];
  }
  std::copy(p, p + 3, out);
  if (*kind == 0) {
    // The point alone.
  } else if (*kind == 19) {
    std::copy(su, su + 3, out + 3);
    std::copy(sv, sv + 3, out + 6);
    std::copy(suv, suv + 3, out + 9);
  } else {
    double n[3];
    cross3(su, sv, n);
    const double len = std::sqrt(dot3(n, n));
    // Where the derivatives are parallel or one vanishes, as at a curve collapsed to a point, the
    // normal is returned as zero and error still becomes 0.
    for (int i = 0; i < 3; ++i) out[3 + i] = len == 0.0 ? 0.0 : n[i] / len;
  }
  *error = 0;
}

void h7103(const double corners[48], double patch[48]) {
  if (auto st = zjhost::enter("h7103")) return;
  // The poles come out with v running fastest, the order e8024 reads.
  hermite_to_bezier(corners, patch);
}

void e8024(const double patch[48], const double* s, const double* t, double out[6]) {
  // Cleared before enter, so a refused call still returns defined values.
  std::fill(out, out + 6, 0.0);
  if (auto st = zjhost::enter("e8024", *s, *t)) return;
  double bu[4], dbu[4], bv[4], dbv[4];
  bernstein3(*s, bu, dbu);
  bernstein3(*t, bv, dbv);
  double ps[3] = {0, 0, 0}, pt[3] = {0, 0, 0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 3; ++k) {
        // One pass accumulates the point and both partial derivatives; only their cross product,
        // normalized, is returned after the point.
        const double c = patch[3 * (4 * i + j) + k];
        out[k] += bu[i] * bv[j] * c;
        ps[k] += dbu[i] * bv[j] * c;
        pt[k] += bu[i] * dbv[j] * c;
      }
  double n[3];
  cross3(ps, pt, n);
  const double len = std::sqrt(dot3(n, n));
  for (int k = 0; k < 3; ++k) out[3 + k] = len == 0.0 ? 0.0 : n[k] / len;
}

double h061(const double a[3], const double b[3]) {
  if (auto st = zjhost::enter("h061")) return 0.0;
  const double la = std::sqrt(dot3(a, a)), lb = std::sqrt(dot3(b, b));
  if (la == 0.0 || lb == 0.0) return 0.0;
  // Rounding can push the quotient slightly past 1, where acos would give NaN, hence the clamp.
  // The angle is in radians from 0 to pi; a zero vector gives 0, the same as parallel vectors.
  return std::acos(std::min(1.0, std::max(-1.0, dot3(a, b) / (la * lb))));
}

// Halves every flagged interval of n, with n + 1 params and n flags. Answer is 0 when nothing is
// flagged, 1 when split, 2 when capacity is too small, 3 when a flagged interval is narrower than
// 1e-9, or enter's status. Params 0, 1, 3 with flags 0, 1 become 0, 1, 2, 3 with flags 0, 1, 1.
void h7105(int* n, double* params, int* flags, const int* capacity, int* answer) {
  *answer = 0;
  if (auto st = zjhost::enter("h7105", *n)) {
    *answer = *st;
    return;
  }
  int flagged = 0;
  for (int i = 0; i < *n; ++i) {
    if (flags[i] == 0) continue;
    ++flagged;
    if (params[i + 1] - params[i] < 1e-9) {
      *answer = 3;
      return;
    }
  }
  if (flagged == 0) return;
  // Capacity counts intervals, so params needs room for one more entry than that. All checks
  // finish before the first write, leaving the arrays intact on failure.
  if (*n + flagged > *capacity) {
    *answer = 2;
    return;
  }
  // The new lists are built apart because writing in place would overwrite intervals not yet read.
  std::vector<double> p;
  std::vector<int> f;
  for (int i = 0; i < *n; ++i) {
    p.push_back(params[i]);
    if (flags[i] != 0) {
      p.push_back(0.5 * (params[i] + params[i + 1]));
      f.insert(f.end(), {1, 1});
    } else {
      f.push_back(0);
    }
  }
  p.push_back(params[*n]);
  *n = static_cast<int>(f.size());
  std::copy(p.begin(), p.end(), params);
  std::copy(f.begin(), f.end(), flags);
  *answer = 1;
}

void h7109(const int* nu, const int* nv, const double* corners, double* poles) {
  if (auto st = zjhost::enter("h7109", *nu, *nv)) return;
  // Two poles per cell plus the two ends is the pole count of a cubic with double interior knots.
  const int mu = 2 * *nu + 2, mv = 2 * *nv + 2;
  // Pole a along a direction of n cells: (cell, Bézier index).
  auto at = [](int a, int cells, int* cell, int* k) {
    // The corner poles shared by neighbouring cells are skipped. With 2 cells, poles 0 to 5 map to
    // (0,0), (0,1), (0,2), (1,1), (1,2), (1,3).
    if (a == 0) {
      *cell = 0;
      *k = 0;
    } else if (a == 2 * cells + 1) {
      *cell = cells - 1;
      *k = 3;
    } else {
      *cell = (a - 1) / 2;
      *k = (a - 1) % 2 + 1;
    }
  };
  double patch[48];
  for (int a = 0; a < mu; ++a)
    for (int b = 0; b < mv; ++b) {
      int ci = 0, i = 0, cj = 0, j = 0;
      at(a, *nu, &ci, &i);
      at(b, *nv, &cj, &j);
      // Cells are stored with v running fastest, 48 doubles each, and the output poles follow the
      // same order with weight 1.
      hermite_to_bezier(corners + 48 * (ci * *nv + cj), patch);
      double* out = poles + 4 * (a * mv + b);
      for (int k = 0; k < 3; ++k) out[k] = patch[3 * (4 * i + j) + k];
      out[3] = 1.0;
    }
}

// Stores the three array pointers without copying them, so ev4350 later frees them with the
// record. On a null return nothing has been taken over and the arrays remain the caller's.
BSURF_DATA* ev43p0(const int* order_u, const int* order_v, const int* n_u, const int* n_v, double* knots_u,
                   double* knots_v, double* poles) {
  if (auto st = zjhost::enter("ev43p0", *order_u, *order_v, *n_u, *n_v)) return nullptr;
  const std::size_t bytes = sizeof(BSURF_DATA);
  void* block = evallo("ev43p0", &bytes);
  if (block == nullptr) return nullptr;
  auto* s = new (block) BSURF_DATA();
  s->order_u = *order_u;
  s->order_v = *order_v;
  s->n_u = *n_u;
  s->n_v = *n_v;
  s->knots_u = knots_u;
  s->knots_v = knots_v;
  s->poles = poles;
  return s;
}

void ev4350(BSURF_DATA* surface) {
  if (surface == nullptr) return;
  // The array pointers are read into the list before anything is released, so freeing the record
  // in the same call is fine.
  zjhost::ev::evfree_all({surface->knots_u, surface->knots_v, surface->poles, surface});
}

void h0700(const double p0[2], const double c[2], const double p2[2], const double* w, double out[2]) {
  out[0] = out[1] = 0.0;
  if (auto st = zjhost::enter("h0700", *w)) return;
  const double s = *w, r = 1.0 - s;
  // Quadratic Bernstein weights; at w = 0.5 they are 1/4, 1/2 and 1/4.
  for (int i = 0; i < 2; ++i) out[i] = r * r * p0[i] + 2 * s * r * c[i] + s * s * p2[i];
}

// Yields the cubic whose roots are the stationary points of the distance from point to the span,
// highest power first as h016 expects. Roots may be maxima or lie outside 0 to 1, so they still
// need comparing along with the span ends. For p0 = (0,0), c = (1,0), p2 = (2,0) and point (0.5,0)
// it gives 0, 0, 4, -1, with root w = 0.25.
void h0741(const double p0[2], const double c[2], const double p2[2], const double point[2], double cubic[4]) {
  std::fill(cubic, cubic + 4, 0.0);
  if (auto st = zjhost::enter("h0741")) return;
  // B(w) = p0 + 2w·A + w²·B with A = c - p0, B = p2 - 2c + p0; (B(w) - point)·B'(w) = 0.
  for (int i = 0; i < 2; ++i) {
    const double a = c[i] - p0[i], b = p2[i] - 2 * c[i] + p0[i], d = p0[i] - point[i];
    cubic[0] += 2 * b * b;
    cubic[1] += 6 * a * b;
    cubic[2] += 4 * a * a + 2 * d * b;
    cubic[3] += 2 * d * a;
  }
}

void h016(const double cubic[4], double roots[3], int* count) {
  *count = 0;
  if (auto st = zjhost::enter("h016")) return;
  const double a = cubic[0], b = cubic[1], c = cubic[2], d = cubic[3];
  // The threshold scales with the coefficients, so multiplying the equation by a constant does not
  // change which branch is taken.
  const double eps = 1e-14 * (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d));
  if (std::fabs(a) <= eps) {
    // A constant equation reports no roots, even when all coefficients are zero.
    if (std::fabs(b) <= eps) {
      if (std::fabs(c) > eps) roots[(*count)++] = -d / c;
      return;
    }
    const double disc = c * c - 4 * b * d;
    if (disc < 0) return;
    const double q = std::sqrt(disc);
    roots[(*count)++] = (-c + q) / (2 * b);
    // A double root has q = 0 and is reported once.
    if (q > 0) roots[(*count)++] = (-c - q) / (2 * b);
    return;
  }
  // Depressed cubic t³ + p·t + q with x = t - b/(3a).
  const double bn = b / a, cn = c / a, dn = d / a;
  const double p = cn - bn * bn / 3, q = 2 * bn * bn * bn / 27 - bn * cn / 3 + dn;
  const double shift = -bn / 3;
  // The sign decides the case: positive means a single real root, taken with cube roots. Otherwise
  // p cannot be positive, and p = 0 forces q = 0, a triple root.
  const double disc = q * q / 4 + p * p * p / 27;
  if (disc > 0) {
    const double s = std::sqrt(disc);
    roots[(*count)++] = std::cbrt(-q / 2 + s) + std::cbrt(-q / 2 - s) + shift;
  } else if (p == 0.0) {
    roots[(*count)++] = shift;
  } else {
    // Here p is negative, so the square root is real and the roots come from the cosine form; the
    // clamp absorbs rounding. A double root appears twice. For x³ - x, p = -1 and q = 0 give r =
    // 1.1547 and phi = pi/2, hence the roots 1, 0 and -1.
    const double r = 2 * std::sqrt(-p / 3);
    const double phi = std::acos(std::min(1.0, std::max(-1.0, 3 * q / (p * r))));
    for (int k = 0; k < 3; ++k) roots[(*count)++] = r * std::cos((phi - 2 * M_PI * k) / 3) + shift;
  }
}

// Shifts x by k whole periods into the range from lo up to, but not including, lo + period. For x
// = 7, lo = 0, period = 2, the floor gives -4, which lands at -1, so k is raised to -3 and x
// becomes 1.
void h0063(double* x, const double* lo, const double* period, int* k) {
  *k = 0;
  if (auto st = zjhost::enter("h0063", *x)) return;
  // Written as a negation so that a NaN period is also turned away, leaving x unchanged and k at
  // 0.
  if (!(*period > 0.0)) return;
  *k = static_cast<int>(std::floor((*lo - *x) / *period));
  if (*x + *k * *period < *lo) ++*k;
  // Guards the open upper end against rounding in the division.
  if (*x + *k * *period >= *lo + *period) --*k;
  *x += *k * *period;
}

// Loads the curve's points into spcdat for ts0760 and ts0761, so it has to run before them. The
// alternative point, shifted by 1e-7 in both coordinates, is set first and is valid even on an
// early return.
void em7205(const tag_t* curve, const double point[2], int* kind, double alternative[2]) {
  *kind = 0;
  alternative[0] = point[0] + 1e-7;
  alternative[1] = point[1] + 1e-7;
  zjhost::GlobalBlock* b = zjhost::block("spcdat");
  if (b == nullptr) return;
  // Emptied before enter, so after a refused call the span tests find no points rather than those
  // of the previous curve.
  b->set_int(0, 0);
  if (auto st = zjhost::enter("em7205", *curve)) return;
  int n = 0;
  es0730(curve, &n);
  n = std::min(n, kSpcdatMaxPoints);
  // es0710 is called with indices from 1, while the block's slots count from 0.
  for (int i = 1; i <= n; ++i) {
    double e[5];
    es0710(curve, &i, e);
    b->set_real(8 + static_cast<std::size_t>(16 * (i - 1)), e[1]);
    b->set_real(16 + static_cast<std::size_t>(16 * (i - 1)), e[2]);
  }
  b->set_int(0, n);
  // A curve a test marked closed on itself, its last point joined to its first.
  if (n >= 2 && closed_curves().count(*curve) != 0) *kind = 1;
  b->set_int(4, *kind);
}

// Tests the closing span, from the last stored point back to the first. With fewer than two points
// it reports no crossing: parameter 2, result 0.
void ts0760(const double point[2], double* parameter, int* result) {
  *parameter = 2.0;
  *result = 0;
  if (auto st = zjhost::enter("ts0760")) {
    *result = *st;
    return;
  }
  zjhost::GlobalBlock* b = zjhost::block("spcdat");
  const int n = b->get_int(0);
  if (n < 2) return;
  double a[2], c[2];
  spcdat_point(n - 1, a);
  spcdat_point(0, c);
  *parameter = cross_span(a, c, point, result);
}

void ts0761(const double point[2], double* parameter, int* result) {
  *parameter = 2.0;
  *result = 0;
  if (auto st = zjhost::enter("ts0761")) {
    *result = *st;
    return;
  }
  zjhost::GlobalBlock* b = zjhost::block("spcdat");
  const int n = b->get_int(0);
  const int span = zjhost::block("tsgrd1")->get_int(kTsgrd1Span);
  // Span numbers start at 1, and span k joins points k and k + 1. With 4 points the valid numbers
  // are 1 to 3; the closing span is left to ts0760.
  if (span < 1 || span >= n) return;
  double a[2], c[2];
  spcdat_point(span - 1, a);
  spcdat_point(span, c);
  *parameter = cross_span(a, c, point, result);
}

namespace zjhost::ev {
// Must be called before em7205 loads the curve for its kind to become 1. Repeating it has no
// effect, and the mark lasts until the reset hook runs.
void set_closed_curve(tag_t curve) { closed_curves().insert(curve); }
}  // namespace zjhost::ev
