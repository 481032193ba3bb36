// Old wireframe curves of the stand-in: the defining points of type-8 curves (records
// of the curve), the B-curves made for them and their conversion.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "old_geometry_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
using SavedJson = zjhost::saved::json;
// Real 0 of a defining point is its parameter, reals 1 to 3 its position and reals 4 to 6 the
// derivative there; es0812, es0814 and curve_point all index by this layout.
constexpr int kPointReals = 7;
const int kFirstItem = 1;
const int kSeven = kPointReals;

// The map is allocated once and not deleted, so it stays usable while other static objects are
// being destroyed. The reset hook clears its contents instead.
std::unordered_map<tag_t, zjhost::evc::MadeBcurve>& made() {
  static auto* m = new std::unordered_map<tag_t, zjhost::evc::MadeBcurve>;
  return *m;
}
[[maybe_unused]] const bool kMadeReset = (zjhost::register_reset_hook("made B-curves", [] { made().clear(); }), true);

// A saved part keeps the order, poles (x·w, y·w, z·w, w) and knots of each B-curve
// es0900 made, and its flag word.
SavedJson made_value(tag_t curve, const zjhost::saved::Codec&) {
  // Curves without made data give null. The pole count is not written, since read_made derives it
  // from the length of the pole list.
  auto it = made().find(curve);
  if (it == made().end()) return nullptr;
  const zjhost::evc::MadeBcurve& b = it->second;
  return {{"order", b.order}, {"flag", b.flag}, {"poles", b.poles}, {"knots", b.knots}};
}
// The B-curve is filled in a local object and stored at the end, so a bad value leaves earlier
// data for the curve as it was. The entity must already exist with type 9 when this runs.
void read_made(tag_t curve, const SavedJson& v, const zjhost::saved::Codec&) {
  using namespace zjhost::saved;
  as_object(v, {"order", "flag", "poles", "knots"}, "bcurve_data");
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(curve);
  if (e == nullptr || e->type() != 9) throw BadValue("only a B-curve (type 9) has B-curve data");
  zjhost::evc::MadeBcurve b;
  b.order = as_int(v.value("order", SavedJson()), "order");
  if (b.order < 1) throw BadValue("order must be at least 1");
  b.flag = as_int(v.value("flag", SavedJson()), "flag");
  b.poles = as_reals(v.value("poles", SavedJson()), 0, "poles");
  if (b.poles.empty() || b.poles.size() % 4 != 0) throw BadValue("poles must be groups of four reals");
  b.n_poles = static_cast<int>(b.poles.size() / 4);
  // The knot count has to be order plus poles, the same number es0900 copies: order 4 with 20 pole
  // reals is 5 poles and needs 9 knots.
  b.knots = as_reals(v.value("knots", SavedJson()), static_cast<std::size_t>(b.order) + b.poles.size() / 4,
                     "knots");
  made()[curve] = std::move(b);
}
[[maybe_unused]] const bool kMadeSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"bcurve_data", &made_value, &read_made});

// A count of 0 also serves as a test: curve_range and curve_point take it to mean that the
// geometry comes from somewhere else.
int point_count(const tag_t* curve) {
  const int code = kType8DefiningPoint;
  return rm503(curve, &code, nullptr);
}

// Defining point i (1-based) as its seven reals; false past the end.
bool read_point(const tag_t* curve, int i, double values[kPointReals]) {
  // Zeroing comes before the range check because es0812 ignores the result and relies on zeros for
  // an index past the end.
  std::fill(values, values + kPointReals, 0.0);
  if (i < 1 || i > point_count(curve)) return false;
  const int code = kType8DefiningPoint;
  rm423(curve, &code, &i, &kFirstItem, &kSeven, values);
  return true;
}

tag_t new_entity(int type) {
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  return rm_part == NULL_TAG ? NULL_TAG : zjhost::rm::create_entity(rm_part, type, 0);
}
}  // namespace

// Copying starts at values + 1 to skip the parameter in real 0. An injected status or an index out
// of range gives the origin.
void es0812(const tag_t* curve, const int* i, double point[3]) {
  double values[kPointReals];
  std::fill(values, values + kPointReals, 0.0);
  if (!zjhost::enter("es0812", *curve, *i)) read_point(curve, *i, values);
  std::copy(values + 1, values + 4, point);
}

// Only the parameters of the first and last defining points are returned. One point gives two
// equal ends, and a curve with none keeps both at 0.
void es0814(const tag_t* curve, double ends[2]) {
  ends[0] = ends[1] = 0.0;
  if (zjhost::enter("es0814", *curve)) return;
  double values[kPointReals];
  if (read_point(curve, 1, values)) ends[0] = values[0];
  if (read_point(curve, point_count(curve), values)) ends[1] = values[0];
}

void es0900(const int* order, const int* n_poles, const int* flag, const double* knots, const double* poles,
            tag_t* curve) {
  *curve = NULL_TAG;
  if (zjhost::enter_j("es0900", *order, *n_poles, *flag)) return;
  // Checked before the entity is created, so a refused call leaves no empty B-curve in the part.
  if (*order < 1 || *n_poles < 1) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es0900: order %d with %d poles", *order, *n_poles);
    return;
  }
  *curve = new_entity(9);
  if (*curve == NULL_TAG) return;
  // The caller's arrays are copied under the new tag, four reals to a pole. Order 4 with 6 poles
  // reads 10 knots and 24 pole reals.
  zjhost::evc::MadeBcurve& b = made()[*curve];
  b.order = *order;
  b.n_poles = *n_poles;
  b.flag = *flag;
  b.knots.assign(knots, knots + *order + *n_poles);
  b.poles.assign(poles, poles + 4 * *n_poles);
}

// The status is a queued answer, 0 by default, and a nonzero one leaves new_curve null. The curve
// created on success is a bare type 9 entity without made data, so made_bcurve gives null for it.
void k09003(const tag_t* curve, const int* mode, tag_t* new_curve, int* status) {
  *new_curve = NULL_TAG;
  *status = 0;
  if (auto st = zjhost::enter_j("k09003", *curve, *mode)) {
    *status = *st;
    return;
  }
  *status = static_cast<int>(zjhost::answers().pop_int("k09003", 0));
  if (*status == 0) *new_curve = new_entity(9);
}

namespace zjhost::evc {
const MadeBcurve* made_bcurve(tag_t curve) {
  auto it = made().find(curve);
  return it == made().end() ? nullptr : &it->second;
}
}  // namespace zjhost::evc

// ---------------------------------------------------------------------------
// Bounded planes, their loops and the curves of their boundaries
// ---------------------------------------------------------------------------
namespace {
constexpr int kMatrixLink = 73665;
constexpr int kMatrixLinkPartner = 536944577;
constexpr int kLineType = 3;
constexpr int kArcType = 5;
// Tag 0 of this block is the current curve: e7009 sets it and e7001 reads it.
[[maybe_unused]] const bool kBplaneBlock = (zjhost::register_block("bplane", 64), true);

// Point and first derivative of a curve whose geometry the stand-in knows, and its
// parameter range; false for another curve.
bool curve_range(tag_t curve, double range[2]) {
  // Defining points take precedence over old curve data, hence the count of zero in the test. A
  // line gets the range 0 to 1 whatever its stored range, because curve_point evaluates it as a
  // fraction of the way from p0 to p1.
  if (const zjhost::evc::OldCurve* o = zjhost::geo::find_old_curve(curve); o != nullptr && point_count(&curve) == 0) {
    range[0] = es0001(&curve) == kLineType ? 0.0 : o->range[0];
    range[1] = es0001(&curve) == kLineType ? 1.0 : o->range[1];
    return true;
  }
  if (const zjhost::evc::Conic* c = zjhost::evc::conic(curve)) {
    range[0] = c->start;
    range[1] = c->end;
    return true;
  }
  const int n = point_count(&curve);
  if (n > 0) {
    double first[kPointReals], last[kPointReals];
    read_point(&curve, 1, first);
    read_point(&curve, n, last);
    range[0] = first[0];
    range[1] = last[0];
    return true;
  }
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve);
  range[0] = g.u0;
  range[1] = g.u1;
  return true;
}

// The sources are tried in the same order as in curve_range. Keep the two in step, or a parameter
// from one kind of geometry would be evaluated on another.
void curve_point(tag_t curve, double t, double point[3], double derivative[3]) {
  std::fill(point, point + 3, 0.0);
  std::fill(derivative, derivative + 3, 0.0);
  if (const zjhost::evc::OldCurve* o = zjhost::geo::find_old_curve(curve); o != nullptr && point_count(&curve) == 0) {
    // A line from p0 to p1 over [0, 1]; an arc or ellipse about its centre.
    const bool line = es0001(&curve) == kLineType;
    // An arc uses its radius a along both axes, other curves use b along y. With a = 2 and b = 1,
    // a quarter turn gives the centre plus 1·y and the derivative -2·x.
    const double b = es0001(&curve) == kArcType ? o->a : o->b;
    for (int k = 0; k < 3; ++k) {
      point[k] = line ? o->p0[k] + t * (o->p1[k] - o->p0[k])
                      : o->centre[k] + o->a * std::cos(t) * o->x[k] + b * std::sin(t) * o->y[k];
      derivative[k] = line ? o->p1[k] - o->p0[k] : -o->a * std::sin(t) * o->x[k] + b * std::cos(t) * o->y[k];
    }
    return;
  }
  if (const zjhost::evc::Conic* c = zjhost::evc::conic(curve)) {
    for (int k = 0; k < 3; ++k) {
      point[k] = c->centre[k] + c->along * std::cos(t) * c->x[k] + c->across * std::sin(t) * c->y[k];
      derivative[k] = -c->along * std::sin(t) * c->x[k] + c->across * std::cos(t) * c->y[k];
    }
    return;
  }
  const int n = point_count(&curve);
  if (n > 0) {
    // Cubic Hermite spans between the defining points.
    double a[kPointReals], b[kPointReals];
    // The loop leaves a and b as the points around t. With parameters 0, 1 and 3, t = 2 stops at
    // the third point with a at 1 and b at 3. A t outside the range is extrapolated from the first
    // or the last span.
    read_point(&curve, 1, a);
    int i = 2;
    for (; i <= n; ++i) {
      read_point(&curve, i, b);
      if (t <= b[0] || i == n) break;
      std::copy(b, b + kPointReals, a);
    }
    // With one point the loop never runs and b is unset, so n == 1 must be tested first. Two
    // points at the same parameter would make h zero and the division below fail; the first of
    // them is returned instead.
    if (n == 1 || b[0] == a[0]) {
      std::copy(a + 1, a + 4, point);
      std::copy(a + 4, a + 7, derivative);
      return;
    }
    // The stored derivatives are per unit of parameter while s runs from 0 to 1, so the h10 and
    // h11 terms are scaled by h. At s = 0.5 the weights are h00 = h01 = 0.5, h10 = 0.125 and h11 =
    // -0.125.
    const double h = b[0] - a[0], s = (t - a[0]) / h;
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    // These weights are derivatives by s. Dividing by h turns them into derivatives by t, which
    // cancels the h on the slope terms and leaves it only under the position terms.
    const double d00 = 6 * s * s - 6 * s, d10 = 3 * s * s - 4 * s + 1, d01 = -6 * s * s + 6 * s,
                 d11 = 3 * s * s - 2 * s;
    for (int k = 0; k < 3; ++k) {
      point[k] = h00 * a[1 + k] + h10 * h * a[4 + k] + h01 * b[1 + k] + h11 * h * b[4 + k];
      derivative[k] = (d00 * a[1 + k] + d01 * b[1 + k]) / h + d10 * a[4 + k] + d11 * b[4 + k];
    }
    return;
  }
  // Other curves are taken as the straight line from start to end. A zero span gives the start
  // point and a zero derivative instead of a division by zero.
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve);
  const double span = g.u1 - g.u0;
  const double s = span == 0.0 ? 0.0 : (t - g.u0) / span;
  for (int k = 0; k < 3; ++k) {
    point[k] = g.start[k] + s * (g.end[k] - g.start[k]);
    derivative[k] = span == 0.0 ? 0.0 : (g.end[k] - g.start[k]) / span;
  }
}

// The root is left out because callers only compare distances, and squaring keeps their order.
double distance2(const double a[3], const double b[3]) {
  double d = 0.0;
  for (int k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
  return d;
}

// The parameter of the curve's point nearest to `point`: the best of even samples,
// then narrowed between its neighbours.
double nearest_parameter(tag_t curve, const double point[3]) {
  double range[2];
  curve_range(curve, range);
  constexpr int kSamples = 64;
  double p[3], d[3];
  auto gap = [&](double t) {
    curve_point(curve, t, p, d);
    return distance2(p, point);
  };
  // There are 65 samples for 64 steps, both ends included. On a range of 0 to 6.4 the step is 0.1,
  // and a best sample of 10 narrows the search to 0.9 to 1.1. Among equal gaps the lowest
  // parameter wins.
  const double step = (range[1] - range[0]) / kSamples;
  int best = 0;
  double best_gap = gap(range[0]);
  for (int i = 1; i <= kSamples; ++i) {
    const double g = gap(range[0] + step * i);
    if (g < best_gap) {
      best_gap = g;
      best = i;
    }
  }
  double lo = range[0] + step * std::max(best - 1, 0), hi = range[0] + step * std::min(best + 1, kSamples);
  // Each pass drops a third of the interval, so 60 passes shrink it to about 3e-11 of its width.
  // This finds the nearest point as long as the distance has a single minimum between the
  // neighbouring samples.
  for (int k = 0; k < 60; ++k) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (gap(m1) <= gap(m2))
      hi = m2;
    else
      lo = m1;
  }
  return 0.5 * (lo + hi);
}
}  // namespace

void es2202(const tag_t* plane, const double origin[3], const double* scale) {
  if (zjhost::enter_j("es2202", *plane, origin[0], origin[1], origin[2], *scale)) return;
  std::copy(origin, origin + 3, zjhost::geo::analytic_surface_for_update(*plane).point);
  zjhost::evc::set_plane_scale(*plane, *scale);
}

// The height is the third coordinate that h100 gives for the plane's origin with the plane's
// matrix, so both must be fetched before that call.
void es2216(const tag_t* plane, double* height) {
  *height = 0.0;
  if (zjhost::enter("es2216", *plane)) return;
  double origin[3], matrix[9], in_axes[3];
  es2217(plane, origin);
  es0016(plane, matrix);
  h100(matrix, origin, in_axes);
  *height = in_axes[2];
}

void es7223(const tag_t* curve, const int* sense) {
  if (zjhost::enter("es7223", *curve, *sense)) return;
  zjhost::geo::old_entity_for_update(*curve).sense = *sense;
}

// The search supplies the default, which a queued answer overrides. The point is evaluated from
// the final parameter, so nearest and t agree even when t was queued.
void em36(const tag_t* curve, const double point[3], double nearest[3], double* t) {
  std::fill(nearest, nearest + 3, 0.0);
  *t = 0.0;
  if (zjhost::enter_j("em36", *curve)) return;
  *t = zjhost::answers().pop_real("em36", nearest_parameter(*curve, point));
  double d[3];
  curve_point(*curve, *t, nearest, d);
}

// The curve is not an argument: it is the one the last e7009 call left in the bplane block, so
// e7009 has to run first.
void e7001(const double* t, double tangent[3]) {
  std::fill(tangent, tangent + 3, 0.0);
  if (zjhost::enter("e7001", *t)) return;
  double p[3];
  curve_point(zjhost::block("bplane")->get_tag(0), *t, p, tangent);
}

// The cross product: (1,0,0) with (0,1,0) gives (0,0,1). The output must not be one of the inputs,
// since out[0] is written before a[0] and b[0] are read for the other components.
void vcru3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

namespace zjhost::geo {
void copy_surface_frame(tag_t from, tag_t to) {
  if (const AnalyticSurface* a = find_analytic_surface(from)) analytic_surface_for_update(to) = *a;
  // Starting at 1.0 gives the target a defined scale even if es2218 does not set one.
  double scale = 1.0;
  es2218(&from, &scale);
  zjhost::evc::set_plane_scale(to, scale);
  const tag_t matrix = es7111(&from);
  // A target that already has a matrix keeps it, so the link is added only where there is none.
  // Both surfaces then refer to the same matrix entity; it is not copied.
  if (matrix != NULL_TAG && es7111(&to) == NULL_TAG) {
    zjhost::rm::Record link{{zjhost::rm::Element::Tag(matrix)}};
    link.partner = kMatrixLinkPartner;
    zjhost::rm::add_record(to, kMatrixLink, std::move(link));
  }
}
}  // namespace zjhost::geo
