// Numeric routines of the old curve and surface converters: tolerance comparisons,
// Bézier step analysis, spline parameter curves, blend and ruled surfaces, conics.
#include "geometry/legacy_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "support/support.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// ---------------------------------------------------------------------------
// Tolerance comparisons: each routine is a list of rules tried in order; the first
// rule whose test holds gives the answer.
// ---------------------------------------------------------------------------
enum class Test { kAbove, kBelow, kWithinAbsolute, kBeyondRelative, kAlways };
struct Rule {
  Test test;
  bool answer;
};
// The absolute test comes first, so two values near zero are equal however large their relative
// difference. With tolerances 0.1 and 0.001, 1000 and 1000.5 are equal: 0.5 exceeds 0.1 but not
// 1.0005.
constexpr Rule kEqualRules[] = {
    {Test::kWithinAbsolute, true}, {Test::kBeyondRelative, false}, {Test::kAlways, true}};
// A pair that passes neither tolerance test ends at the last rule, the one that makes it equal in
// kEqualRules. So 1000 is not less than 1000.5 under those same tolerances, but it is less than
// 1002.
constexpr Rule kLessRules[] = {{Test::kAbove, false},
                               {Test::kWithinAbsolute, false},
                               {Test::kBeyondRelative, true},
                               {Test::kAlways, false}};
constexpr Rule kGreaterRules[] = {{Test::kBelow, false},
                                  {Test::kWithinAbsolute, false},
                                  {Test::kBeyondRelative, true},
                                  {Test::kAlways, false}};

template <std::size_t N>
bool apply(const Rule (&rules)[N], double a, double b, double absolute, double relative) {
  const double d = std::fabs(a - b);
  // The relative tolerance scales with the larger magnitude, so swapping a and b does not change
  // the distance tests.
  const double m = std::max(std::fabs(a), std::fabs(b));
  for (const Rule& r : rules) {
    bool holds = false;
    switch (r.test) {
      case Test::kAbove: holds = a > b; break;
      case Test::kBelow: holds = a < b; break;
      case Test::kWithinAbsolute: holds = d <= absolute; break;
      case Test::kBeyondRelative: holds = d > m * relative; break;
      case Test::kAlways: holds = true; break;
    }
    if (holds) return r.answer;
  }
  // Each of the three tables ends in kAlways, so control does not get here with them; a new table
  // should end the same way.
  return false;
}

double norm3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Steps of one Bézier span below order 7: the cube root of 4·D / (162·tol).
// More steps than this a span never takes (a bound that is not finite, or one too
// large for the count, takes this many).
constexpr double kMaxSpanSteps = 1e8;
// Rounds down and may return 0; bezier_step_count raises the sum to its minimum. A bound of 50
// with a tolerance of 0.001 gives a cube root of about 10.7, hence 10 steps.
int span_steps(int n, const double* poles, double tolerance) {
  const double d = bezier_third_difference_bound(n, poles);
  const double steps = std::cbrt(4.0 * d / (162.0 * tolerance));
  if (std::isnan(steps)) return 0;
  // The limit is applied before the conversion, because converting a double too large for an int
  // is undefined.
  return static_cast<int>(std::min(steps, kMaxSpanSteps));
}

}  // namespace

bool tol_equal(double a, double b, double absolute, double relative) {
  return apply(kEqualRules, a, b, absolute, relative);
}
bool tol_less(double a, double b, double absolute, double relative) {
  return apply(kLessRules, a, b, absolute, relative);
}
bool tol_greater(double a, double b, double absolute, double relative) {
  return apply(kGreaterRules, a, b, absolute, relative);
}
// Within the range, or equal within tolerance to one of its ends.
bool tol_in_range(double value, double lo, double hi, double absolute, double relative) {
  // Expects lo <= hi; with the ends reversed, just values close to one of them would pass.
  if (lo <= value && value <= hi) return true;
  return tol_equal(value, lo, absolute, relative) || tol_equal(value, hi, absolute, relative);
}

// ---------------------------------------------------------------------------
// Bézier spans
// ---------------------------------------------------------------------------
double bezier_third_difference_bound(int n, const double* poles) {
  // Fewer than four poles make a curve of degree two at most, whose third derivative is zero.
  if (n < 4 || poles == nullptr) return 0.0;
  std::vector<double> p(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    // The coordinates are stored multiplied by the weight, so dividing gives the point in space. A
    // zero weight leaves them as they are instead of dividing by zero.
    const double w = poles[4 * i + 3];
    for (int c = 0; c < 3; ++c)
      p[static_cast<std::size_t>(3 * i + c)] = w == 0.0 ? poles[4 * i + c] : poles[4 * i + c] / w;
  }
  // Three rounds of differences, scaled by (n - 1), (n - 2), (n - 3).
  int m = n;
  // For a cubic, n = 4, the factors are 3, 2 and 1, so the one remaining vector is six times the
  // third difference, which is the third derivative.
  for (int round = 1; round <= 3; ++round) {
    for (int i = 0; i + 1 < m; ++i)
      for (int c = 0; c < 3; ++c) {
        // Differences overwrite their own input. This works because i rises and entry i + 1 still
        // holds the value of the previous round.
        double& v = p[static_cast<std::size_t>(3 * i + c)];
        v = (p[static_cast<std::size_t>(3 * (i + 1) + c)] - v) * (n - round);
      }
    --m;
  }
  double d = 0.0;
  // The n - 3 vectors left are the control points of the third derivative, and a Bézier curve
  // stays within the hull of its control points, so the longest one is the bound.
  for (int i = 0; i < m; ++i) d = std::max(d, norm3(&p[static_cast<std::size_t>(3 * i)]));
  return d;
}

// Adds up the steps of the pieces a span is split into, at least 2 in total. Higher orders are
// split first, which gives each piece a bound of its own in place of one for the whole span.
int bezier_step_count(int n, const double* poles, double tolerance) {
  // A tolerance of 0 or less would divide by zero: the least number of steps then.
  if (!(tolerance > 0.0) || n < 1 || poles == nullptr) return 2;
  int steps = 0;
  // Up to 6 poles stay whole, 7 to 12 give two pieces, 13 to 18 four, and more give eight.
  const int pieces = n < 7 ? 1 : n <= 12 ? 2 : n <= 18 ? 4 : 8;
  if (pieces == 1) {
    steps = span_steps(n, poles, tolerance);
  } else {
    int status = 1;
    em0924(&n, poles, &pieces, &status);
    if (status != 0) {
      // If the split fails, the whole span is measured instead.
      steps = span_steps(n, poles, tolerance);
    } else {
      // em0924 leaves its pieces in this shared block, so they have to be read before another call
      // of it.
      const auto* split = reinterpret_cast<const double*>(zjhost::block("bsmxmn")->data());
      std::vector<double> piece(static_cast<std::size_t>(n) * 4);
      for (int j = 0; j < pieces; ++j) {
        // Each piece has n poles of four reals: with n = 8, piece 1 covers reals 32 to 63.
        std::copy(split + j * n * 4, split + (j + 1) * n * 4, piece.begin());
        // Eight pieces at the limit of 1e8 add up to 8e8, which still fits an int.
        steps += span_steps(n, piece.data(), tolerance);
      }
    }
  }
  return std::max(steps, 2);
}

// ---------------------------------------------------------------------------
// Spline parameter curves
// ---------------------------------------------------------------------------
void SPCURVE_remap_parameters(SPCURVE* curve, const double map[4], bool swap) {
  // An entry is five reals: a parameter, which stays, and two u, v pairs at 1 and 3. The change is
  // made in place, so a second call would map the values again.
  if (curve == nullptr || curve->data == nullptr || curve->data->entries == nullptr) return;
  const double a = map[0], b = map[1], c = map[2], d = map[3];
  for (int i = 0; i < curve->data->count; ++i) {
    double* e = curve->data->entries + 5 * i;
    for (int pair = 1; pair <= 3; pair += 2) {
      // Both values are computed before either is stored, since a swap writes each into the
      // other's slot. With the map {2, 1, 1, 0} and a swap, the pair (3, 5) is stored as (5, 7).
      const double u = a * e[pair] + b, v = c * e[pair + 1] + d;
      e[pair] = swap ? v : u;
      e[pair + 1] = swap ? u : v;
    }
  }
}

namespace {
// The labelled blocks of one reversal, given back unless kept.
struct RevBlocks {
  // The first three blocks form the returned curve: its head, its data and its entries.
  // keep_result spares just these, and an error halfway through gives back whatever was obtained.
  void* block[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  bool keep_result = false;
  ~RevBlocks() {
    for (int i = 0; i < 6; ++i) {
      if (keep_result && i < 3) continue;
      void* p = block[i];
      if (p != nullptr) varnel::clean_up("evfree", [p] { evfree(p); });
    }
  }
};
}  // namespace

// Returns a new curve that runs the other way, to be released with ev07rev_free. Null means there
// was nothing to reverse, while a lack of storage is raised as an error.
SPCURVE* ev07rev(const SPCURVE* curve) {
  // Fewer than two entries have nothing to reverse (and no span values to shift).
  if (curve == nullptr || curve->data == nullptr || curve->data->entries == nullptr || curve->data->count < 2)
    return nullptr;
  const int n = curve->data->count;
  const double* old = curve->data->entries;
  const auto un = static_cast<std::size_t>(n);
  const std::size_t sizes[6] = {sizeof(SPCURVE),           sizeof(SPCURVE_data),
                                un * 5 * sizeof(double),   (un - 1) * sizeof(double),
                                (un - 1) * 4 * sizeof(double), (un - 1) * 12 * sizeof(double)};
  const char* labels[6] = {"ev07rev:1", "ev07rev:2", "ev07rev:3", "ev07rev:4", "ev07rev:5", "ev07rev:6"};
  RevBlocks blocks;
  for (int i = 0; i < 6; ++i) {
    blocks.block[i] = i == 3 ? evallz(labels[i], &sizes[i]) : evallo(labels[i], &sizes[i]);
    if (blocks.block[i] == nullptr)
      varnel::no_storage("varnel/no/ind/legacy_geometry", __LINE__, "a reversed curve of %d entries", n);
  }
  auto* rev = new (blocks.block[0]) SPCURVE();
  auto* data = new (blocks.block[1]) SPCURVE_data();
  auto* entries = static_cast<double*>(blocks.block[2]);
  rev->kind = curve->kind;
  rev->words[0] = curve->words[0];
  rev->words[1] = curve->words[1];
  rev->trailing = curve->trailing;
  rev->data = data;
  data->count = n;
  data->order = curve->data->order;
  data->entries = entries;
  // Subtracting each parameter from first plus last keeps the range and the rising order: 0, 1, 4
  // become 0, 3, 4.
  const double f = old[5 * (n - 1)] + old[0];
  for (int j = 0; j < n - 1; ++j) {
    // The point comes from the mirrored entry, but the span values come from the entry before it,
    // because they belong to the stretch between the two. With three entries, new entry 0 takes
    // the point of old entry 2 and the span values of old entry 1.
    const double* from = old + 5 * (n - 1 - j);
    const double* span = old + 5 * (n - 2 - j);
    double* to = entries + 5 * j;
    to[0] = f - from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = span[3];
    to[4] = span[4];
  }
  double* last = entries + 5 * (n - 1);
  last[0] = f - old[0];
  last[1] = old[1];
  last[2] = old[2];
  // No span follows the last entry, so it takes the span values of old entry 1. That entry exists
  // because curves with fewer than two were turned away above.
  last[3] = old[5 + 3];
  last[4] = old[5 + 4];
  // Set once the curve is complete; from here the caller owns it.
  blocks.keep_result = true;
  return rev;
}

// Goes from the inside out, since the head and the data hold the pointers to the blocks below
// them.
void ev07rev_free(SPCURVE* curve) {
  if (curve == nullptr) return;
  SPCURVE_data* data = curve->data;
  if (data != nullptr) {
    evfree(data->entries);
    evfree(data);
  }
  evfree(curve);
}

// ---------------------------------------------------------------------------
// Blend and ruled surfaces
// ---------------------------------------------------------------------------
void blend_surface_eval(const SURF* surface, double u, double v, double point[4]) {
  // A missing surface or curve leaves all four values at zero, so a weight of 0 tells the caller
  // that there is no point.
  point[0] = point[1] = point[2] = point[3] = 0.0;
  if (surface == nullptr) return;
  double p[3][3];
  for (int k = 0; k < 3; ++k) {
    const ZF_CURVE_struct_s* c = surface->curves[k];
    if (c == nullptr) return;
    // The three curves share u, but each maps it to its own parameter.
    const double t = c->start + c->scale * u;
    ev0800(c, &t, p[k]);
  }
  const double* a = p[0];
  const double* b = p[1];
  const double* c = p[2];
  double ab = 0.0, cb = 0.0;
  for (int i = 0; i < 3; ++i) {
    ab += (a[i] - b[i]) * (a[i] - b[i]);
    cb += (c[i] - b[i]) * (c[i] - b[i]);
  }
  // The section runs from b at v = 0 through a at v = 0.5 to c at v = 1, and w shapes it. When a
  // coincides with b, w is 1 instead of a division by zero.
  const double w = 4.0 * ab < 1e-10 ? 1.0 : cb / (4.0 * ab);
  // For b = (1, 0), a = (0, 1), c = (-1, 0) w is 0.5. At v = 0.25 the factors g, f, e are 0.375,
  // -0.125, 0.375, which gives (0.5, 0.375) with weight 0.625, that is (0.8, 0.6) on the unit
  // circle.
  const double g = 2 * v * v - 3 * v + 1, f = 2 * v * v - v, e = (4 * v - 4 * v * v) * w;
  for (int i = 0; i < 3; ++i) point[i] = e * a[i] + g * b[i] + f * c[i];
  // The coordinates are still multiplied by this weight; the caller has to divide by it.
  point[3] = e + g + f;
}

void blend_surface_eval_cb(const SURF* surface, const double* u, const double* v, double point[4]) {
  blend_surface_eval(surface, *u, *v, point);
}

namespace {
// A homogeneous point of a ruled surface's defining curve at surface parameter u.
void ruled_curve_point(const ZF_CURVE_struct_s* c, double u, double h[4]) {
  h[0] = h[1] = h[2] = 0.0;
  h[3] = 1.0;
  if (c == nullptr) return;
  const double t = c->start + c->scale * u;
  const EVC_bcurve_s* b = c->bcurve;
  // A curve of kind 2, or one without a usable spline, is a fixed point for each u, so the rulings
  // meet there.
  if (c->kind == 2 || b == nullptr || b->knots == nullptr || b->order < 1 || b->n_poles < b->order) {
    std::copy(c->point, c->point + 3, h);
    return;
  }
  // The spline is defined between these two knots: with order 4 and 6 poles, from knots[3] to
  // knots[6].
  const double lo = b->knots[b->order - 1], hi = b->knots[b->n_poles];
  // Outside that range an extendable curve continues straight along the tangent at the nearer end.
  // The weight stays 1, as preset above.
  if ((t < lo || t > hi) && b->extend == 1) {
    const double end = t < lo ? lo : hi;
    double p[3], d[3];
    evcrve(b, &end, p, d);
    for (int i = 0; i < 3; ++i) h[i] = p[i] + (t - end) * d[i];
    return;
  }
  ev090h(b, &t, h);
}
}  // namespace

void ruled_surface_eval_cb(const SURF* surface, const double* u, const double* v, double point[4]) {
  point[0] = point[1] = point[2] = point[3] = 0.0;
  if (surface == nullptr) return;
  // A surface of another kind is evaluated through its inner surface if it has one, with u and v
  // unchanged.
  const SURF* s = surface->kind == 21 || surface->inner == nullptr ? surface : surface->inner;
  double p1[4], p2[4];
  ruled_curve_point(s->curves[0], *u, p1);
  ruled_curve_point(s->curves[1], *u, p2);
  // Weighted so that the Cartesian point is (1 - v)·first + v·second.
  for (int i = 0; i < 3; ++i) point[i] = (1.0 - *v) * p1[i] * p2[3] + *v * p2[i] * p1[3];
  // The product of both weights is the common denominator of the sum above, so curves of different
  // weights can be combined.
  point[3] = p1[3] * p2[3];
}

// ---------------------------------------------------------------------------
// Nearest point of a conic
// ---------------------------------------------------------------------------
namespace {
// Kinds below 3 are ellipses, 3 is the parabola x = y * y / a, and higher ones are hyperbolas.
// at() gives the point and its derivative by t in the conic's own axes; a must not be zero.
struct Conic {
  int kind;
  double a, b;
  void at(double t, double c[2], double d[2]) const {
    if (kind < 3) {
      c[0] = a * std::cos(t);
      c[1] = b * std::sin(t);
      d[0] = -a * std::sin(t);
      d[1] = b * std::cos(t);
    } else if (kind == 3) {
      c[0] = t * t / a;
      c[1] = t;
      d[0] = 2 * t / a;
      d[1] = 1.0;
    } else {
      const double ct = std::cos(t);
      c[0] = a / ct;
      c[1] = b * std::tan(t);
      d[0] = a * std::sin(t) / (ct * ct);
      d[1] = b / (ct * ct);
    }
  }
};
bool zero(double x) {
  const double z = 0.0;
  const int mode = 0;
  return h805(&x, &z, &mode) != 0;
}
constexpr int kConicSearches = 5;
// A point has at most four normals to a conic, so there are no more feet than this to keep.
constexpr int kConicFeet = 4;
constexpr int kConicSteps = 2000;  // a search that finds no foot in this many steps ends
}  // namespace

void conic_distance_estimate(int kind, const double origin[2], double a, double b, double cos_angle,
                             double sin_angle, const double point[2], double out[2]) {
  // Each early return below, and a search that finds nothing, therefore hands back the given
  // point.
  out[0] = point[0];
  out[1] = point[1];
  // Degenerate conics would divide by zero: the point stands for itself.
  if (zero(a) || (kind != 3 && zero(b))) return;
  double p[2];
  h270(point, origin, &cos_angle, &sin_angle, p);
  const double x = p[0], y = p[1];
  // The start values of a hyperbola divide a by x.
  if (kind > 3 && zero(x)) return;
  double residual = 0.0;
  if (kind < 3)
    residual = x * x / (a * a) + y * y / (b * b) - 1.0;
  else if (kind == 3)
    residual = x - y * y / a;
  else
    residual = x * x / (a * a) - y * y / (b * b) - 1.0;
  // The point already lies on the conic, so it is its own nearest point.
  if (zero(residual)) return;

  double c = 0.0, s = 0.0;
  if (kind < 3) {
    // A fifth of a full turn, so the five searches start 72 degrees apart.
    s = 1.2566370614359172;
  } else if (kind == 3) {
    if (residual > 0) {
      // The parabola reaches the height x at y = r. With x = 4, a = 1 and y = 1, r is 2 and the
      // searches start at 0, 0.4, 0.8, 1.2 and 1.6; for a negative y they run from -r to -0.2r.
      const double r = std::sqrt(std::fabs(x * a));
      c = y >= 0 ? 0.0 : -r;
      s = 0.2 * r;
    } else {
      c = y >= 0 ? 0.0 : y;
      s = 0.2 * std::fabs(y);
    }
  } else {
    const double q = a / x;
    if (residual >= 0 && q >= 0) {
      // This is the angle whose cosine is q, where the hyperbola has the same x as the point: a =
      // 1 and x = 2 give 60 degrees. fabs keeps the root real if q exceeds 1.
      const double r = std::atan(std::sqrt(std::fabs(1.0 - q * q)) / q);
      c = y >= 0 ? 0.0 : -r;
      s = 0.2 * r;
    } else {
      const double r = std::atan(y / b);
      c = r >= 0 ? 0.0 : r;
      s = 0.2 * std::fabs(r);
    }
  }

  const Conic conic{kind, a, b};
  // At a foot the line to the point is perpendicular to the curve, so its product with the tangent
  // is zero. The normalised value is the cosine of the angle between them and does not depend on
  // size.
  auto foot_condition = [&](double t, double* normalised) {
    double cp[2], d[2];
    conic.at(t, cp, d);
    const double px = p[0] - cp[0], py = p[1] - cp[1];
    const double l = px * d[0] + py * d[1];
    const double scale = std::hypot(px, py) * std::hypot(d[0], d[1]);
    *normalised = scale == 0.0 ? 0.0 : l / scale;
    return l;
  };
  double feet[kConicFeet][2];
  int found = 0;
  for (int j = 0; j < kConicSearches && found < kConicFeet; ++j) {
    double t = c + j * s, step = s, normalised = 0.0;
    double l = foot_condition(t, &normalised);
    bool have = false;
    for (int k = 0; k < kConicSteps; ++k) {
      if (std::fabs(l) <= 1e-4 || zero(normalised)) {
        have = true;
        break;
      }
      if (zero(step)) break;
      double next_normalised = 0.0;
      const double next = foot_condition(t + step, &next_normalised);
      // A step that would change the sign is halved and tried again, so t moves up to the root
      // from one side. From 0 with step 1 and a root at 0.3, the steps 1 and 0.5 are refused and
      // 0.25 is taken. An exact zero is accepted as a step.
      if ((next < 0) != (l < 0) && next != 0.0) {
        step *= 0.5;
      } else {
        t += step;
        l = next;
        normalised = next_normalised;
      }
    }
    if (!have) continue;
    double cp[2], d[2];
    conic.at(t, cp, d);
    // Neighbouring searches can end at the same foot; comparing with the last one recorded drops
    // such a repeat.
    if (found > 0 && zero(h200(cp, feet[found - 1]))) continue;
    feet[found][0] = cp[0];
    feet[found][1] = cp[1];
    ++found;
  }
  if (found == 0) return;
  int best = 0;
  for (int i = 1; i < found; ++i)
    if (h200(feet[i], p) < h200(feet[best], p)) best = i;
  const double fx = feet[best][0], fy = feet[best][1];
  // Turns the foot back from the conic's axes and moves it to the origin given.
  out[0] = origin[0] + cos_angle * fx - sin_angle * fy;
  out[1] = origin[1] + sin_angle * fx + cos_angle * fy;
}

// Length in space of a parameter offset from the foot, measured in the plane of the two
// derivatives: du = 0.5 along an su of length 2 gives 1. The derivatives need not be
// perpendicular.
double plane_offset_length(const double point[2], const SurfaceFoot& foot) {
  const double du = point[0] - foot.u, dv = point[1] - foot.v;
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = du * foot.su[i] + dv * foot.sv[i];
  return norm3(v);
}

// Rewrites each record under its own number, counted from 1, and keeps its parameter e[0]. Both
// pairs are positions, so both take the full offset.
void es_translate_point_pairs(const tag_t* list, const double offset[2]) {
  int n = 0;
  es0730(list, &n);
  for (int i = 1; i <= n; ++i) {
    double e[5];
    es0710(list, &i, e);
    const double point[2] = {e[1] + offset[0], e[2] + offset[1]};
    const double span[2] = {e[3] + offset[0], e[4] + offset[1]};
    es_write_point_pair_record(list, &i, &e[0], point, span);
  }
}
