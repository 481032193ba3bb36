// Old curve data and evaluators of boundary curves (lines, arcs, conics, type-8
// curves, B-curves), 2-D point lists and the quadratic span routines with which the
// boundary curves of a bounded plane are sampled into plane space.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "old_geometry_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Keeps old curve data by tag and evaluates it, and builds the 2-D point lists that describe a
// curve in plane space. Conics go through a record filled by e0509 or e0609 and then evaluated,
// whereas a B-curve is first loaded by e0909 into one shared slot that the later calls read.
// Sampled points are gathered as entity records between es0700 and es0709, and es7200 copies them
// into a lasting curve. Neighbouring entries are joined by quadratic spans, each described by its
// point at the middle parameter, and the small 2-D routines compute, measure and test such spans.
constexpr int kPointPairs = 202643200;
// A 2-D point list is a working entity of the old type 7, which the purge of the
// obsolete V9 types (7, 47, 72) later in the load may take. The plane-space curve
// outlives that purge as a bounded plane's boundary: it is a current curve, a
// parameter-space curve (type 3, subtype 7) as the parameter-space lines of es07l are.
constexpr int kPointListType = 7;
constexpr int kPointListSubtype = 0;
constexpr int kPlaneCurveType = 3;
constexpr int kPlaneCurveSubtype = 7;

std::unordered_map<tag_t, zjhost::evc::OldCurve>& curves() {
  static auto* m = new std::unordered_map<tag_t, zjhost::evc::OldCurve>;
  return *m;
}
// A plane without an entry has scale 1, as es2218 reports it.
std::unordered_map<tag_t, double>& plane_scales() {
  static auto* m = new std::unordered_map<tag_t, double>;
  return *m;
}
// Holds the count announced to es0700, which es0701 does not update as it writes records.
std::unordered_map<tag_t, int>& list_counts() {
  static auto* m = new std::unordered_map<tag_t, int>;
  return *m;
}
// The B-curve loaded by e0909: its data and knot range.
struct LoadedBcurve {
  zjhost::evc::OldCurve data;
  double lo = 0.0;
  double hi = 1.0;
};
// One curve is loaded at a time. e0909 replaces it, and e0921, e0918 and e0915 read it, so e0909
// has to be called first.
LoadedBcurve& loaded() {
  static auto* b = new LoadedBcurve;
  return *b;
}
// Registers the reset and also the block crvdat_x, which e0809 and e0909 then use without a null
// test.
[[maybe_unused]] const bool kReset = (zjhost::register_reset_hook("evaluators.plane_curves",
                                                                  [] {
                                                                    curves().clear();
                                                                    plane_scales().clear();
                                                                    list_counts().clear();
                                                                    loaded() = LoadedBcurve{};
                                                                  }),
                                      zjhost::register_block("crvdat_x", kCrvdatBytes), true);

// An unknown tag gives a shared default-constructed curve, so callers need no null test but cannot
// tell it from stored defaults.
const zjhost::evc::OldCurve& curve_of(tag_t curve) {
  static const zjhost::evc::OldCurve none;
  auto it = curves().find(curve);
  return it == curves().end() ? none : it->second;
}

void conic_record(tag_t curve, int kind, OLD_CONIC_EVAL* r) {
  const zjhost::evc::OldCurve& c = curve_of(curve);
  r->kind = kind;
  std::copy(c.centre, c.centre + 3, r->centre);
  std::copy(c.x, c.x + 3, r->x);
  std::copy(c.y, c.y + 3, r->y);
  r->a = c.a;
  // Kind 1 is a circle: with b equal to a, the ellipse formula in conic_at serves for it too.
  r->b = kind == 1 ? c.a : c.b;
}

// Coefficients (along x, along y) of a conic's point and of its derivative at t.
void conic_at(const OLD_CONIC_EVAL& r, double t, double point[3], double tangent[3]) {
  double px = 0, py = 0, dx = 0, dy = 0;
  if (r.kind == kOldConicParabola) {
    // The parabola runs by its y coordinate: with a = 4 and t = 2, px is 4 / 4 = 1 and the slope
    // dx is also 1. A zero a flattens it onto the y direction.
    px = r.a == 0.0 ? 0.0 : t * t / r.a;
    py = t;
    dx = r.a == 0.0 ? 0.0 : 2 * t / r.a;
    dy = 1.0;
  } else if (r.kind == kOldConicHyperbola) {
    const double c = std::cos(t);
    // Secant and tangent satisfy (px / a)^2 - (py / b)^2 = 1. The parameter must stay clear of odd
    // multiples of a quarter turn, where the cosine vanishes.
    px = r.a / c;
    py = r.b * std::tan(t);
    dx = r.a * std::sin(t) / (c * c);
    dy = r.b / (c * c);
  } else {
    px = r.a * std::cos(t);
    py = r.b * std::sin(t);
    dx = -r.a * std::sin(t);
    dy = r.b * std::cos(t);
  }
  for (int k = 0; k < 3; ++k) {
    // Either output may be null, as e0500 wants the point alone and e0501 the tangent. The centre
    // enters the point but not the tangent.
    if (point != nullptr) point[k] = r.centre[k] + px * r.x[k] + py * r.y[k];
    if (tangent != nullptr) tangent[k] = dx * r.x[k] + dy * r.y[k];
  }
}

// De Casteljau on n homogeneous poles: the point and the derivative (homogeneous).
void bezier_homogeneous(int n, const double* poles, double w, double point[4], double derivative[4]) {
  std::vector<double> p(poles, poles + 4 * n);
  for (int m = n - 1; m >= 1; --m) {
    // With two points left, their difference times the degree is the derivative. It has to be
    // taken before the last blend overwrites p[0].
    if (m == 1)
      for (int k = 0; k < 4; ++k) derivative[k] = (n - 1) * (p[4 + k] - p[k]);
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < 4; ++k) p[4 * i + k] = (1 - w) * p[4 * i + k] + w * p[4 * (i + 1) + k];
  }
  // A single pole never enters the loop, so its zero derivative is set here.
  if (n == 1) std::fill(derivative, derivative + 4, 0.0);
  std::copy(p.begin(), p.begin() + 4, point);
}
void cartesian(const double h[4], const double dh[4], double point[3], double derivative[3]) {
  const double w = h[3] == 0.0 ? 1.0 : h[3];
  for (int k = 0; k < 3; ++k) {
    point[k] = h[k] / w;
    // Quotient rule for h / w. The zero weight replaced by 1 above keeps the division defined.
    derivative[k] = (dh[k] * w - h[k] * dh[3]) / (w * w);
  }
}

// A B-spline of order k over knots u and homogeneous poles at t (de Boor; t inside
// the knot range).
void deboor_point(int k, const std::vector<double>& u, const std::vector<double>& poles, double t, double out[4]) {
  const int n = static_cast<int>(poles.size() / 4);
  std::fill(out, out + 4, 0.0);
  // Too few poles or knots give a zero result instead of reading past the arrays.
  if (k < 1 || n < k || static_cast<int>(u.size()) < n + k) return;
  int s = k - 1;
  while (s + 1 < n && t >= u[static_cast<std::size_t>(s + 1)]) ++s;
  std::vector<double> d(static_cast<std::size_t>(4 * k));
  for (int j = 0; j < k; ++j)
    for (int q = 0; q < 4; ++q)
      d[static_cast<std::size_t>(4 * j + q)] = poles[static_cast<std::size_t>(4 * (s - k + 1 + j) + q)];
  // Blends in place with j running down, because entry j - 1 must still hold the previous level
  // when entry j is formed.
  for (int r = 1; r < k; ++r)
    for (int j = k - 1; j >= r; --j) {
      const int i = s - k + 1 + j;
      const double lo = u[static_cast<std::size_t>(i)], hi = u[static_cast<std::size_t>(i + k - r)];
      const double alpha = hi == lo ? 0.0 : (t - lo) / (hi - lo);
      for (int q = 0; q < 4; ++q) {
        double& x = d[static_cast<std::size_t>(4 * j + q)];
        x = (1 - alpha) * d[static_cast<std::size_t>(4 * (j - 1) + q)] + alpha * x;
      }
    }
  std::copy(d.begin() + 4 * (k - 1), d.begin() + 4 * k, out);
}
// Point and derivative (homogeneous) of a B-curve at t, clamped to its knot range: the
// derivative is the B-spline of order k - 1 over the differences of the poles.
void deboor(const zjhost::evc::OldCurve& c, double t, double point[4], double derivative[4]) {
  const int k = c.order, n = static_cast<int>(c.poles.size() / 4);
  std::fill(point, point + 4, 0.0);
  std::fill(derivative, derivative + 4, 0.0);
  if (k < 1 || n < k || static_cast<int>(c.knots.size()) < n + k) return;
  const std::vector<double>& u = c.knots;
  t = std::min(std::max(t, u[static_cast<std::size_t>(k - 1)]), u[static_cast<std::size_t>(n)]);
  deboor_point(k, u, c.poles, t, point);
  if (k < 2) return;
  std::vector<double> q(static_cast<std::size_t>(4 * (n - 1)));
  for (int i = 0; i + 1 < n; ++i) {
    const double span = u[static_cast<std::size_t>(i + k)] - u[static_cast<std::size_t>(i + 1)];
    for (int m = 0; m < 4; ++m)
      q[static_cast<std::size_t>(4 * i + m)] = span == 0.0 ? 0.0
                                                           : (k - 1) *
                                                                 (c.poles[static_cast<std::size_t>(4 * (i + 1) + m)] -
                                                                  c.poles[static_cast<std::size_t>(4 * i + m)]) /
                                                                 span;
  }
  // Without the first and last knot there are enough left for n - 1 poles of order k - 1, and the
  // parameter range is unchanged, so the clamped t remains valid.
  const std::vector<double> inner(u.begin() + 1, u.end() - 1);
  deboor_point(k - 1, inner, q, t, derivative);
}

// Positive when b lies counterclockwise from a, zero when they are parallel.
double cross2(const double a[2], const double b[2]) { return a[0] * b[1] - a[1] * b[0]; }
}  // namespace

namespace zjhost::geo {
// Points into the table: later changes to the entry show through, and a reset ends its validity.
const zjhost::evc::OldCurve* find_old_curve(tag_t curve) {
  auto it = curves().find(curve);
  return it == curves().end() ? nullptr : &it->second;
}
}  // namespace zjhost::geo

namespace zjhost::evc {
void set_old_curve(tag_t curve, const OldCurve& data) {
  curves()[curve] = data;
  // A type-8 curve's defining points are its records.
  if (data.defining.empty()) return;
  // Seven doubles per point: parameter, position, tangent. An incomplete last group is dropped by
  // the division.
  std::vector<zjhost::geo::SplinePoint> points(data.defining.size() / 7);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double* e = data.defining.data() + 7 * i;
    points[i].t = e[0];
    std::copy(e + 1, e + 4, points[i].point);
    std::copy(e + 4, e + 7, points[i].tangent);
  }
  zjhost::geo::set_spline_points(curve, points);
}
void set_plane_scale(tag_t plane, double scale) { plane_scales()[plane] = scale; }
// A source without a scale changes nothing, so the target keeps whatever it had.
void copy_plane_scale(tag_t from, tag_t to) {
  auto it = plane_scales().find(from);
  if (it != plane_scales().end()) plane_scales()[to] = it->second;
}
}  // namespace zjhost::evc

void es0310(const tag_t* line, double p0[3], double p1[3]) {
  const zjhost::evc::OldCurve& c = curve_of(*line);
  std::copy(c.p0, c.p0 + 3, p0);
  std::copy(c.p1, c.p1 + 3, p1);
  // The outputs are filled before enter is called and its result is not used here, so the caller
  // gets the stored ends either way. The range and scale getters below follow the same order.
  zjhost::enter("es0310", *line);
}
void es0511(const tag_t* arc, double* t0, double* t1) {
  const zjhost::evc::OldCurve& c = curve_of(*arc);
  *t0 = c.range[0];
  *t1 = c.range[1];
  zjhost::enter("es0511", *arc);
}
void es0610(const tag_t* conic, double range[2]) {
  std::copy(curve_of(*conic).range, curve_of(*conic).range + 2, range);
  zjhost::enter("es0610", *conic);
}
void es0611(const tag_t* conic, double range[2]) {
  std::copy(curve_of(*conic).range, curve_of(*conic).range + 2, range);
  zjhost::enter("es0611", *conic);
}
void es2218(const tag_t* plane, double* scale) {
  auto it = plane_scales().find(*plane);
  *scale = it == plane_scales().end() ? 1.0 : it->second;
  zjhost::enter("es2218", *plane);
}

// Fills the record that e0500 and e0501 take, so it has to run before them; on a status the record
// is left default-constructed.
void e0509(const tag_t* arc, OLD_CONIC_EVAL* record) {
  *record = OLD_CONIC_EVAL{};
  if (zjhost::enter("e0509", *arc)) return;
  conic_record(*arc, 1, record);
}
void e0500(const OLD_CONIC_EVAL* record, const double* t, double point[3]) {
  std::fill(point, point + 3, 0.0);
  if (zjhost::enter("e0500", *t)) return;
  conic_at(*record, *t, point, nullptr);
}
void e0501(const OLD_CONIC_EVAL* record, const double* t, double tangent[3]) {
  std::fill(tangent, tangent + 3, 0.0);
  if (zjhost::enter("e0501", *t)) return;
  conic_at(*record, *t, nullptr, tangent);
}
void e0609(const tag_t* conic, OLD_CONIC_EVAL* record) {
  *record = OLD_CONIC_EVAL{};
  if (zjhost::enter("e0609", *conic)) return;
  // Subtypes other than parabola and hyperbola are evaluated as ellipses.
  const int subtype = es0002(conic);
  conic_record(*conic, subtype == kOldConicParabola || subtype == kOldConicHyperbola ? subtype : kOldConicEllipse,
               record);
}
void e0600(const OLD_CONIC_EVAL* record, const double* t, double point[3]) {
  std::fill(point, point + 3, 0.0);
  if (zjhost::enter("e0600", *t)) return;
  conic_at(*record, *t, point, nullptr);
}
void e0601(const OLD_CONIC_EVAL* record, const double* t, double tangent[3]) {
  std::fill(tangent, tangent + 3, 0.0);
  if (zjhost::enter("e0601", *t)) return;
  conic_at(*record, *t, nullptr, tangent);
}

// The counters are cleared before enter is asked, so a status does not leave those of an earlier
// curve behind.
void e0809(const tag_t* curve) {
  zjhost::GlobalBlock* b = zjhost::block("crvdat_x");
  b->set_int(kCrvdatListCount, 0);
  b->set_int(kCrvdatPointCount, 0);
  if (zjhost::enter("e0809", *curve)) return;
  const int n = es0830(curve);
  b->set_int(kCrvdatListCount, 1);
  b->set_int(kCrvdatPointCount, n);
}
void e0909(const tag_t* curve) {
  zjhost::GlobalBlock* b = zjhost::block("crvdat_x");
  b->set_int(kCrvdatLastSpan, 0);
  b->set_int(kCrvdatFirstSpan, 0);
  b->set_int(kCrvdatBcurveCount, 0);
  loaded() = LoadedBcurve{};
  if (zjhost::enter("e0909", *curve)) return;
  const zjhost::evc::OldCurve& c = curve_of(*curve);
  const int k = c.order, n = static_cast<int>(c.poles.size() / 4);
  if (k < 1 || n < k || static_cast<int>(c.knots.size()) < n + k) return;
  // A copy, so later changes to the curve table do not affect the loaded curve until e0909 runs
  // again.
  loaded().data = c;
  loaded().lo = c.knots[static_cast<std::size_t>(k - 1)];
  loaded().hi = c.knots[static_cast<std::size_t>(n)];
  // Span i (1-based) runs from knot i - 1 to knot i (0-based knots): the curve's spans
  // are k + 1 .. n + 1, so the first bound is k - 1 and the last n + 1 - 1.
  b->set_int(kCrvdatFirstSpan, k - 1);
  b->set_int(kCrvdatLastSpan, n);
  int spans = 0;
  // Counts the spans of positive length. Order 4 over 6 poles with knots 0 0 0 0 1 2 3 3 3 3 gives
  // i = 4 to 6 and three spans; a repeated inner knot would add nothing.
  for (int i = k; i <= n; ++i) spans += c.knots[static_cast<std::size_t>(i)] > c.knots[static_cast<std::size_t>(i - 1)];
  b->set_int(kCrvdatBcurveCount, spans);
}
void e0921(const int* i, double range[2], int* usable) {
  range[0] = range[1] = 0.0;
  *usable = 0;
  if (zjhost::enter("e0921", *i)) return;
  const LoadedBcurve& l = loaded();
  const std::vector<double>& u = l.data.knots;
  if (*i < 2 || static_cast<std::size_t>(*i) > u.size() || !(l.hi > l.lo)) return;
  // Index i names the interval between u[i - 2] and u[i - 1], so i must be at least 2. With those
  // same knots, i = 5 is the interval 0 to 1, reported as 0 to 1/3 of the whole range, and i = 2
  // is empty and not usable.
  const double a = u[static_cast<std::size_t>(*i - 2)], b = u[static_cast<std::size_t>(*i - 1)];
  if (!(b > a)) return;
  range[0] = (a - l.lo) / (l.hi - l.lo);
  range[1] = (b - l.lo) / (l.hi - l.lo);
  *usable = 1;
}
void e0918(const double* t, double point[3], double tangent[3]) {
  std::fill(point, point + 3, 0.0);
  std::fill(tangent, tangent + 3, 0.0);
  if (zjhost::enter("e0918", *t)) return;
  const LoadedBcurve& l = loaded();
  double h[4], dh[4];
  // The caller's t runs from 0 to 1 over the loaded range, the same scale in which e0921 reports
  // its spans.
  deboor(l.data, l.lo + *t * (l.hi - l.lo), h, dh);
  cartesian(h, dh, point, tangent);
  // Chain rule: the derivative by the knot parameter times the range length is the derivative by
  // the normalised t.
  for (int k = 0; k < 3; ++k) tangent[k] *= l.hi - l.lo;
}
void e0915(const int* file, const double matrix[9], const double origin[3], const int* capacity, double* work) {
  work[0] = 0.0;
  if (zjhost::enter("e0915", *file)) return;
  const LoadedBcurve& l = loaded();
  if (!(l.hi > l.lo)) return;
  // Sign changes of the plane curvature along a fine sampling, refined by bisection.
  auto curvature = [&](double t) {
    double p[3], d[3], d2[3], q[3], e[3];
    // The second derivative is a forward difference of e0918's tangents over this step. Just the
    // sign of the resulting cross product is used, so it is not divided by the speed.
    const double h = 1e-5;
    e0918(&t, p, d);
    double t2 = std::min(1.0, t + h);
    e0918(&t2, q, e);
    for (int k = 0; k < 3; ++k) d2[k] = (e[k] - d[k]) / (t2 - t == 0.0 ? 1.0 : t2 - t);
    double a[3], b[3];
    h100(matrix, d, a);
    h100(matrix, d2, b);
    (void)origin;
    return a[0] * b[1] - a[1] * b[0];
  };
  constexpr int kSamples = 256;
  int stored = 0;
  double prev_t = 0.0, prev_c = curvature(0.0);
  for (int s = 1; s <= kSamples && stored < *capacity; ++s) {
    // The last sample stays one step short of 1, so the forward difference still has a full step
    // ahead of it.
    const double t = std::min(1.0 - 1e-5, static_cast<double>(s) / kSamples);
    const double c = curvature(t);
    if ((c < 0) != (prev_c < 0) && c != 0.0 && prev_c != 0.0) {
      double lo = prev_t, hi = t, clo = prev_c;
      // Keeps the sign change between lo and hi while halving the interval; 40 halvings shrink a
      // gap of 1/256 to about 4e-15.
      for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (lo + hi), cm = curvature(mid);
        if ((cm < 0) == (clo < 0)) {
          lo = mid;
          clo = cm;
        } else {
          hi = mid;
        }
      }
      // Results start at work[1], since work[0] receives their number; work therefore needs room
      // for capacity + 1 doubles.
      work[++stored] = 0.5 * (lo + hi);
    }
    prev_t = t;
    prev_c = c;
  }
  work[0] = stored;
}

// Evaluates a rational cubic given by four homogeneous poles. A status leaves both outputs zero.
void h0908(const double poles[16], const double* w, double point[3], double derivative[3]) {
  std::fill(point, point + 3, 0.0);
  std::fill(derivative, derivative + 3, 0.0);
  if (zjhost::enter("h0908", *w)) return;
  double h[4], dh[4];
  bezier_homogeneous(4, poles, *w, h, dh);
  cartesian(h, dh, point, derivative);
}

void es0700(const tag_t* curve, const int* count, tag_t* list) {
  *list = NULL_TAG;
  if (zjhost::enter("es0700", *curve, *count)) return;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(*curve);
  if (e == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "es0700: the curve is no entity");
    return;
  }
  *list = zjhost::rm::create_entity(e->rm_part(), kPointListType, kPointListSubtype);
  // The list is created in the curve's own part and starts without points; es0701 adds them.
  list_counts()[*list] = *count;
}
void es0701(const tag_t* list, const double* t, const double point[2], const double span[2]) {
  if (zjhost::enter("es0701", *list, *t)) return;
  int record = 0;
  rm206(list, &kPointPairs, &record);
  // The order within a record is parameter, point, span point; k7291 relies on it when it reads
  // the entries back.
  const double values[5] = {*t, point[0], point[1], span[0], span[1]};
  const int first = 1, five = 5;
  rm433(list, &kPointPairs, &record, &first, &five, values);
}
void es0709(const tag_t* list) {
  zjhost::releasing(
      "es0709",
      [&] {
        list_counts().erase(*list);
        // The entity may already be gone, so it is looked up before it is deleted; the count is
        // dropped in both cases.
        if (zjhost::rm::find_entity(*list) != nullptr) zjhost::rm::delete_entity(*list);
      },
      *list);
}
void es7200(const tag_t* curve, const double range[2], const tag_t* list, const double range2[2], const int* zero,
            tag_t* new_curve) {
  *new_curve = NULL_TAG;
  if (auto st = zjhost::enter_j("es7200", *curve, range[0], range[1], *list, range2[0], range2[1], *zero)) return;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(*curve);
  if (e == nullptr || zjhost::rm::find_entity(*list) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "es7200: no curve or list");
    return;
  }
  // The entries are held in a vector of their own before the new entity is created and written.
  // The list itself remains, and es0709 is what deletes it.
  const std::vector<zjhost::rm::Record> entries = zjhost::rm::records(*list, kPointPairs);
  *new_curve = zjhost::rm::create_entity(e->rm_part(), kPlaneCurveType, kPlaneCurveSubtype);
  const int first = 1, five = 5;
  for (const zjhost::rm::Record& r : entries) {
    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    // A record with fewer than five elements is filled up with zeros.
    for (std::size_t k = 0; k < 5 && k < r.elements.size(); ++k) values[k] = r.elements[k].as_real();
    int record = 0;
    rm206(new_curve, &kPointPairs, &record);
    rm433(new_curve, &kPointPairs, &record, &first, &five, values);
  }
  auto it = list_counts().find(*list);
  list_counts()[*new_curve] = it == list_counts().end() ? 0 : it->second;
}
// Bounds the list as u minimum, u maximum, v minimum, v maximum. An empty list gives a box of
// zeros.
void k7291(const tag_t* list, const double range[2], double box[4]) {
  box[0] = box[1] = box[2] = box[3] = 0.0;
  if (zjhost::enter("k7291", *list, range[0], range[1])) return;
  int n = 0;
  es0730(list, &n);
  auto hold = [box](double u, double v) {
    box[0] = std::min(box[0], u);
    box[1] = std::max(box[1], u);
    box[2] = std::min(box[2], v);
    box[3] = std::max(box[3], v);
  };
  double last[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i) {
    double e[5];
    es0710(list, &i, e);
    if (i == 1) {
      // The first point starts the box; otherwise the initial zeros would pull the origin into it.
      box[0] = box[1] = e[1];
      box[2] = box[3] = e[2];
    } else {
      // The quadratic span from the entry before, through its span point: where it
      // turns back in u or v lies between the entries' points.
      const double p0[2] = {last[1], last[2]}, p1[2] = {e[1], e[2]};
      double turn[2] = {p0[0], p0[1]};
      for (int k = 0; k < 2; ++k) {
        // Recovers the control point from the point at the middle parameter, which is (p0 + 2c +
        // p1) / 4. The span point belongs to the span that leaves its entry, hence last and not e.
        const double c = 2.0 * last[3 + k] - 0.5 * (p0[k] + p1[k]);
        const double d = p0[k] - 2.0 * c + p1[k];
        // The derivative of the quadratic vanishes at this w. For p0 = 0, p1 = 0 and span point 1,
        // c is 2, d is -4, w is 0.5 and the turn lies at 1. A zero d has no such point.
        const double w = d != 0.0 ? (p0[k] - c) / d : -1.0;
        if (w > 0.0 && w < 1.0) turn[k] = (1 - w) * (1 - w) * p0[k] + 2 * w * (1 - w) * c + w * w * p1[k];
      }
      // The axes may turn at different w, which is fine for a box. An axis that does not turn
      // contributes the start point, which is already held.
      if (std::isfinite(turn[0]) && std::isfinite(turn[1])) hold(turn[0], turn[1]);
    }
    hold(e[1], e[2]);
    std::copy(e, e + 5, last);
  }
}
namespace zjhost::evc {
int list_count(tag_t list) {
  auto it = list_counts().find(list);
  return it == list_counts().end() ? 0 : it->second;
}
}  // namespace zjhost::evc

// Finds the middle point of the quadratic that leaves p0 along t0 and reaches p1 along t1. Its
// control point is where the two tangent lines meet.
void h07600(const double p0[2], const double t0[2], const double p1[2], const double t1[2], double span[2]) {
  span[0] = 0.5 * (p0[0] + p1[0]);
  span[1] = 0.5 * (p0[1] + p1[1]);
  if (zjhost::enter("h07600")) return;
  // p0 + a t0 = p1 - b t1 (a, b ahead of the start, behind the end).
  const double det = cross2(t0, t1);
  const double scale = std::hypot(t0[0], t0[1]) * std::hypot(t1[0], t1[1]);
  // Parallel or zero tangents have no usable meeting point; the chord's midpoint set above then
  // stands, which makes the span straight.
  if (!(std::fabs(det) > 1e-12 * scale)) return;
  const double d[2] = {p1[0] - p0[0], p1[1] - p0[1]};
  const double a = cross2(d, t1) / det;
  const double c[2] = {p0[0] + a * t0[0], p0[1] + a * t0[1]};
  // For (0, 0) with tangent (1, 1) and (2, 0) with tangent (1, -1), a is 1, the control point (1,
  // 1) and the span point (1, 0.5).
  span[0] = 0.25 * (p0[0] + 2 * c[0] + p1[0]);
  span[1] = 0.25 * (p0[1] + 2 * c[1] + p1[1]);
}
// Weighted sum of three points; with 0.25, 0.5, 0.25 on start, control and end it gives the same
// middle point as h07600.
void h0720(const double coefficients[3], const double a[2], const double b[2], const double c[2], double out[2]) {
  out[0] = out[1] = 0.0;
  if (zjhost::enter("h0720")) return;
  for (int k = 0; k < 2; ++k) out[k] = coefficients[0] * a[k] + coefficients[1] * b[k] + coefficients[2] * c[k];
}
void vunt2(const double v[2], double unit[2]) {
  const double l = std::hypot(v[0], v[1]);
  unit[0] = unit[1] = 0.0;
  if (zjhost::enter("vunt2")) return;
  // A zero or non-finite vector leaves unit at zero. unit is cleared before v is divided, so the
  // two must be different arrays.
  if (l > 0.0 && std::isfinite(l)) {
    unit[0] = v[0] / l;
    unit[1] = v[1] / l;
  }
}
int h082(const double t0[2], const double t1[2]) {
  if (auto st = zjhost::enter("h082")) return *st;
  const long long queued = zjhost::answers().pop_int("h082", -1);
  // A non-negative queued answer replaces the computation; -1 stands for none queued.
  if (queued >= 0) return static_cast<int>(queued);
  const double l0 = std::hypot(t0[0], t0[1]), l1 = std::hypot(t1[0], t1[1]);
  if (!(l0 > 0.0) || !(l1 > 0.0) || !std::isfinite(l0) || !std::isfinite(l1)) return 3;
  // The absolute cross product folds the angle into 0 to pi, so the turning side does not matter.
  // (1, 0) and (1, 1) give pi / 4 and 1, (1, 0) and (0, 1) give 3, and equal directions give 2.
  const double angle = std::atan2(std::fabs(cross2(t0, t1)), t0[0] * t1[0] + t0[1] * t1[1]);
  if (angle <= 1e-9) return 2;
  return angle < 0.5 * M_PI ? 1 : 3;
}
int h202(const double a[2], const double b[2], const double* tolerance) {
  if (auto st = zjhost::enter("h202")) return *st;
  return std::hypot(a[0] - b[0], a[1] - b[1]) <= *tolerance ? 1 : 0;
}
int h204(const double a[2], const double b[2], const double* tolerance) {
  if (auto st = zjhost::enter("h204")) return *st;
  return std::hypot(a[0] - b[0], a[1] - b[1]) <= *tolerance ? 1 : 0;
}
void h0701(const double p0[2], const double c[2], const double p2[2], const double* w, double dir[2]) {
  dir[0] = dir[1] = 0.0;
  if (zjhost::enter("h0701", *w)) return;
  // Derivative of the quadratic at w. For (0, 0), (1, 1), (2, 0) at 0.5 it is (2, 0), so dir
  // becomes (1, 0); where it vanishes, dir stays zero.
  const double d[2] = {2 * (1 - *w) * (c[0] - p0[0]) + 2 * *w * (p2[0] - c[0]),
                       2 * (1 - *w) * (c[1] - p0[1]) + 2 * *w * (p2[1] - c[1])};
  const double l = std::hypot(d[0], d[1]);
  if (l > 0.0 && std::isfinite(l)) {
    dir[0] = d[0] / l;
    dir[1] = d[1] / l;
  }
}
void h0740(const double p0[2], const double c[2], const double p2[2], const double point[2], double* w,
           double foot[2]) {
  *w = 0.0;
  foot[0] = p0[0];
  foot[1] = p0[1];
  if (zjhost::enter("h0740")) return;
  double cubic[4], roots[3];
  int count = 0;
  h0741(p0, c, p2, point, cubic);
  h016(cubic, roots, &count);
  // The ends are candidates from the start, because the nearest point of a bounded span need not
  // be a root of the cubic. Up to three roots fill the remaining places.
  double candidates[5] = {0.0, 1.0};
  int n = 2;
  for (int i = 0; i < count; ++i)
    if (std::isfinite(roots[i])) candidates[n++] = std::min(1.0, std::max(0.0, roots[i]));
  double best = -1.0;
  for (int i = 0; i < n; ++i) {
    double q[2];
    const double s = candidates[i], r = 1 - s;
    for (int k = 0; k < 2; ++k) q[k] = r * r * p0[k] + 2 * s * r * c[k] + s * s * p2[k];
    const double d = std::hypot(q[0] - point[0], q[1] - point[1]);
    // The strict comparison keeps the earlier candidate on a tie, so the start wins over the end.
    if (best < 0.0 || d < best) {
      best = d;
      *w = s;
      foot[0] = q[0];
      foot[1] = q[1];
    }
  }
}
int h804(const double* t, const double range[2]) {
  if (auto st = zjhost::enter("h804", *t)) return *st;
  // The range may be given in either order. For 2 to 0, t = 1 gives 3 (inside), t = 2 gives 2 (at
  // an end) and t = 2.5 gives 1 (outside).
  const double lo = std::min(range[0], range[1]), hi = std::max(range[0], range[1]);
  if (*t > lo + 1e-9 && *t < hi - 1e-9) return 3;
  if (std::fabs(*t - lo) <= 1e-9 || std::fabs(*t - hi) <= 1e-9) return 2;
  return 1;
}
