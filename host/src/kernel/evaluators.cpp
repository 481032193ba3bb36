// Evaluators and numeric routines of the host used by a part merge.
#include "zjhost/evaluators.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>
#include <string>
#include <unordered_map>

#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Does the small matrix and frame arithmetic of a part merge and evaluates curves from data
// recorded per curve tag. The matrices are row-major arrays. Curve routines work through
// heap-allocated evaluators that carry the tag, by which conics, limits and edge points are looked
// up. An evaluator from EVC_initialize or evcrvu has to be released with EVC_free or evcrvf, and a
// shared live count tracks the balance. Reset hooks clear the curve tables and that count.
std::string values_text(const double* v, int n) {
  std::string s;
  for (int i = 0; v != nullptr && i < n; ++i) s += (i ? " " : "") + zjhost::fmt_arg(v[i]);
  return s;
}
}  // namespace

// Writes the product c * m times *scale into the first nine values of block and leaves the rest
// alone. block must not overlap c or m, which are still being read while it is written.
void h929(const double* c, const double* m, const double* scale, double* block) {
  if (zjhost::enter("h929")) return;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      double sum = 0.0;
      for (int j = 0; j < 3; ++j) sum += c[r * 3 + j] * m[j * 3 + k];
      block[r * 3 + k] = sum * *scale;
    }
}

// Reduces the 16-value block to 13 values: the 3x3 matrix, one offset and block[15]. mode and ints
// do not affect the result.
void s864(const int* mode, const int* ints, const double* block, double* legacy) {
  if (zjhost::enter("s864", mode, ints)) return;
  for (int i = 0; i < 9; ++i) legacy[i] = block[i];
  for (int r = 0; r < 3; ++r) {
    double moved = 0.0;
    for (int j = 0; j < 3; ++j) moved += block[r * 3 + j] * block[9 + j];
    // Mapping x to R(x - p) + q equals Rx + (q - Rp), with p at block[9] and q at block[12]. With
    // R the identity, p = (1, 0, 0) and q = (5, 0, 0), the offset is (4, 0, 0).
    legacy[9 + r] = block[12 + r] - moved;
  }
  legacy[12] = block[15];
}

// Returns 1 when the block changes nothing: an identity matrix, two coinciding points and a last
// value of 1, each within 1e-9. A status from enter shares the return value.
int f7051(const double* block) {
  if (auto st = zjhost::enter("f7051")) return *st;
  const double e = 1e-9;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(block[r * 3 + c] - (r == c ? 1.0 : 0.0)) > e) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(block[9 + i] - block[12 + i]) > e) return 0;
  return std::fabs(block[15] - 1.0) <= e ? 1 : 0;
}

// The tolerance is absolute, not relative: 1.0 and 1.0000000005 count as equal. mode is just
// passed to enter.
int h805(const double* a, const double* b, const int* mode) {
  if (auto st = zjhost::enter("h805", a, b, mode)) return *st;
  return std::fabs(*a - *b) <= 1e-9 ? 1 : 0;
}

void MTX4_multiply(const MTX4_s* a, const MTX4_s* b, MTX4_s* out) {
  if (zjhost::enter("MTX4_multiply")) return;
  // The product is built in a local matrix so that out may be the same object as a or b.
  MTX4_s r{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      double s = 0.0;
      for (int j = 0; j < 4; ++j) s += a->m[i * 4 + j] * b->m[j * 4 + k];
      r.m[i * 4 + k] = s;
    }
  *out = r;
}

void MTX4_invert(const MTX4_s* in, MTX4_s* out) {
  if (zjhost::enter("MTX4_invert")) return;
  // Gauss-Jordan with partial pivoting; a singular matrix is a host error.
  double a[4][8];
  // The left half of each row is the input and the right half the identity. The row operations
  // below act on both halves, which turns the right one into the inverse.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? in->m[i * 4 + j] : (j - 4 == i ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // Tested before the row is divided by this pivot. The limit catches columns that are
    // practically zero, not badly conditioned matrices.
    if (std::fabs(a[p][c]) < 1e-300) ERROR_raise(__FILE__, __LINE__, 640001, "MTX4_invert: singular matrix");
    for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[p][j]);
    double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    // Clears the column above and below the pivot, so no back substitution is needed afterwards.
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        // The factor is saved first because the loop overwrites a[r][c] with zero while the later
        // columns still need it.
        double f = a[r][c];
        for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
      }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i * 4 + j] = a[i][4 + j];
}

void s8052() { zjhost::enter_j("s8052"); }
void s8004(const int* index, tag_t* value) {
  if (zjhost::enter("s8004", index)) return;
  if (index == nullptr || value == nullptr) return;
  // Index 0 asks for the count, returned as a tag; positions start at 1. With three entities, 0
  // gives 3, 1 gives the first and 4 gives NULL_TAG. The list is fetched on each call, so a
  // position holds only while the part's entities stay the same.
  auto all = zjhost::rm::entities_of_part(zjhost::rm_part_of(zjhost::work_part()));
  if (*index == 0)
    *value = static_cast<tag_t>(all.size());
  else
    *value = *index >= 1 && static_cast<std::size_t>(*index) <= all.size() ? all[*index - 1] : NULL_TAG;
}
void d7390() { zjhost::enter_j("d7390"); }
void d7391(const tag_t* entity) { zjhost::enter_j("d7391", entity); }
void d7392() { zjhost::enter_j("d7392"); }
int ingrip() { return static_cast<int>(zjhost::recorded_answer("ingrip", 0)); }
void s8300(const int* ints, const double* legacy, const int* zero, int* out) {
  std::string i6;
  // A null array becomes empty text. Otherwise ints must hold six values and legacy thirteen, the
  // number that s864 writes.
  for (int i = 0; ints != nullptr && i < 6; ++i) i6 += (i ? " " : "") + std::to_string(ints[i]);
  if (zjhost::enter_j("s8300", i6, values_text(legacy, 13), zero)) return;
  if (out != nullptr) *out = 0;
}
void trans_free_arrays() { zjhost::enter_j("trans_free_arrays"); }

void h099(const double v[3], double frame[9]) {
  // The identity is stored first, so a stop by enter or a zero vector still leaves a usable frame.
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) frame[i] = kIdentity[i];
  if (zjhost::enter("h099", v[0], v[1], v[2])) return;
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len == 0.0) return;
  double z[3] = {v[0] / len, v[1] / len, v[2] / len};
  double a[3] = {1, 0, 0};
  // The helper axis switches from X to Y when z lies close to X; otherwise almost nothing would
  // remain of it after the projection, and the division by xl would be unstable.
  if (std::fabs(z[0]) > 0.9) a[0] = 0, a[1] = 1;
  double d = a[0] * z[0] + a[1] * z[1] + a[2] * z[2];
  // Removing the part of a along z leaves a vector at right angles to z.
  double x[3] = {a[0] - d * z[0], a[1] - d * z[1], a[2] - d * z[2]};
  double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (double& c : x) c /= xl;
  // y is z cross x, which makes the frame right-handed. For v = (0, 0, 2), z is (0, 0, 1), x is
  // (1, 0, 0) and y is (0, 1, 0). The axes are stored as rows.
  double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  for (int i = 0; i < 3; ++i) {
    frame[i] = x[i];
    frame[3 + i] = y[i];
    frame[6 + i] = z[i];
  }
}

void h636(const double axes[6], const double* offset, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("h636", *offset)) return;
  const double* x = axes;
  const double* y = axes + 3;
  // The normal is the cross product of the two axes and is not normalised, so the offset is a true
  // distance only for perpendicular unit axes. X and Y axes with offset 5 give (0, 0, 5).
  double n[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  for (int i = 0; i < 3; ++i) point[i] = *offset * n[i];
}

// ---------------------------------------------------------------------------
// Curve limits and the stand-in's curve geometry (routing)
// ---------------------------------------------------------------------------
namespace {
std::unordered_map<tag_t, zjhost::evc::CurveGeometry>& curves() {
  static auto* m = new std::unordered_map<tag_t, zjhost::evc::CurveGeometry>;
  return *m;
}
[[maybe_unused]] const bool kCurvesReset =
    (zjhost::register_reset_hook("curve geometry", [] { curves().clear(); }), true);
}  // namespace

void EVC_ask_curve_limits(tag_t curve, double limits[2]) {
  // The range 0 to 1 stands if enter stops the call. An unrecorded curve gets the limits of a
  // default CurveGeometry instead.
  limits[0] = 0.0;
  limits[1] = 1.0;
  if (zjhost::enter("EVC_ask_curve_limits", curve)) return;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve);
  limits[0] = g.u0;
  limits[1] = g.u1;
}

namespace zjhost::evc {
void set_curve(tag_t curve, const CurveGeometry& geometry) { curves()[curve] = geometry; }
CurveGeometry curve(tag_t curve) {
  auto it = curves().find(curve);
  return it == curves().end() ? CurveGeometry{} : it->second;
}
}  // namespace zjhost::evc

// ---------------------------------------------------------------------------
// B-curve evaluation (routing)
// ---------------------------------------------------------------------------
struct EVC_evaluator_s {
  // The evaluator owns copies of the knots and controls, so a later set_bcurve does not alter one
  // already created.
  tag_t curve = NULL_TAG;
  std::vector<double> knots;
  std::vector<double> controls;
};

namespace {
// Both lists are flat runs of triples: control point i occupies positions 3 * i to 3 * i + 2.
struct BCurveData {
  std::vector<double> knots, controls;
};
std::unordered_map<tag_t, BCurveData>& bcurves() {
  static auto* m = new std::unordered_map<tag_t, BCurveData>;
  return *m;
}
int& live_evaluator_count() {
  static int n = 0;
  return n;
}
[[maybe_unused]] const bool kBcurvesReset = (zjhost::register_reset_hook("B-curve data", [] {
                                               bcurves().clear();
                                               // Evaluators still alive are not deleted here, and
                                               // releasing one later would still lower the count,
                                               // so release them before a reset.
                                               live_evaluator_count() = 0;
                                             }),
                                             true);
}  // namespace

EVC_t EVC_initialize(tag_t curve) {
  if (zjhost::enter("EVC_initialize", curve)) return nullptr;
  auto* e = new EVC_evaluator_s;
  e->curve = curve;
  auto it = bcurves().find(curve);
  // A curve without recorded data still gets an evaluator; its lists are empty and its point count
  // is 0.
  if (it != bcurves().end()) {
    e->knots = it->second.knots;
    e->controls = it->second.controls;
  }
  ++live_evaluator_count();
  return e;
}

void EVC_ask_bcurve_data(EVC_t evaluator, EVC_bcurve_data_s* data) {
  data->count = 0;
  if (zjhost::enter("EVC_ask_bcurve_data") || evaluator == nullptr) return;
  // The shorter list decides: 12 knot values and 9 control values give a count of 3.
  data->count = static_cast<int>(std::min(evaluator->knots.size(), evaluator->controls.size()) / 3);
}

void EVC_ask_bcurve_knots(EVC_t evaluator, double* knots) {
  if (zjhost::enter("EVC_ask_bcurve_knots") || evaluator == nullptr) return;
  // Rounds down to whole triples and so copies 3 * count values, with count as reported by
  // EVC_ask_bcurve_data. Size the buffer from that.
  std::size_t n = std::min(evaluator->knots.size(), evaluator->controls.size()) / 3 * 3;
  std::copy(evaluator->knots.begin(), evaluator->knots.begin() + static_cast<std::ptrdiff_t>(n), knots);
}

void EVC_ask_bcurve_control_3(EVC_t evaluator, int i, double xyz[3]) {
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  if (zjhost::enter("EVC_ask_bcurve_control_3", i) || evaluator == nullptr) return;
  // The negative test comes first because the conversion to size_t would turn a negative index
  // into a huge one.
  if (i < 0 || static_cast<std::size_t>(3 * i + 3) > evaluator->controls.size()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "EVC_ask_bcurve_control_3: point %d of %zu", i,
                   evaluator->controls.size() / 3);
    return;
  }
  for (int k = 0; k < 3; ++k) xyz[k] = evaluator->controls[static_cast<std::size_t>(3 * i + k)];
}

// Fills in the point alone; derivatives is passed to enter, and the last argument is ignored.
void EVC_evaluate(EVC_t evaluator, int derivatives, double t, double point[3], void*) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("EVC_evaluate", derivatives, t) || evaluator == nullptr) return;
  // A conic is evaluated as centre + along * cos(t) * x + across * sin(t) * y, so t is an angle in
  // radians. At t = 0 with along = 2 the point lies 2 units from the centre on x. Other curves go
  // to edge_point.
  if (const zjhost::evc::Conic* c = zjhost::evc::conic(evaluator->curve)) {
    for (int k = 0; k < 3; ++k)
      point[k] = c->centre[k] + c->along * std::cos(t) * c->x[k] + c->across * std::sin(t) * c->y[k];
    return;
  }
  zjhost::kernel::edge_point(evaluator->curve, t, point);
}

void EVC_free(EVC_t evaluator) {
  // Null returns before the count is touched, so releasing nothing keeps the balance right.
  if (evaluator == nullptr) return;
  // Journaled while a test watches it (for the order of calls); no faults.
  if (zjhost::hooks_armed != 0 && zjhost::journal().watched("EVC_free")) zjhost::journal().add("EVC_free", {});
  delete evaluator;
  --live_evaluator_count();
}

int em05(const tag_t* object) { return static_cast<int>(zjhost::recorded_answer("em05", 1, *object)); }
void evcrvu(const tag_t* curve, EVC_t* evaluator) {
  *evaluator = nullptr;
  // Unlike EVC_initialize, this copies no knots or controls, so the B-curve queries find no points
  // on such an evaluator.
  if (zjhost::enter("evcrvu", curve)) return;
  *evaluator = new EVC_evaluator_s;
  (*evaluator)->curve = *curve;
  ++live_evaluator_count();
}
void evcrvp(EVC_t evaluator, double range[2]) {
  range[0] = 0.0;
  range[1] = 1.0;
  if (zjhost::enter("evcrvp") || evaluator == nullptr) return;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(evaluator->curve);
  range[0] = g.u0;
  range[1] = g.u1;
}
void evcrvf(EVC_t* evaluator) {
  // The pointer is saved and the caller's handle cleared before the release, so the caller keeps
  // no dangling pointer. The lambda captures the saved copy by value.
  EVC_t e = *evaluator;
  *evaluator = nullptr;
  zjhost::releasing("evcrvf", [e] {
    if (e == nullptr) return;
    delete e;
    --live_evaluator_count();
  });
}

namespace zjhost::evc {
void set_bcurve(tag_t curve, const std::vector<double>& knot_triples, const std::vector<double>& controls) {
  // Replaces the data recorded for the curve; evaluators made by EVC_initialize from now on see
  // it.
  bcurves()[curve] = BCurveData{knot_triples, controls};
}
int live_evaluators() { return live_evaluator_count(); }
}  // namespace zjhost::evc

void MTX4_fixup(const MTX4_s* in, MTX4_s* out) {
  if (zjhost::enter("MTX4_fixup")) return;
  // Orthonormalises the rotation rows in a working copy; the input's third row is read but later
  // replaced.
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = in->m[i * 4 + j];
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto normalise = [&](double* a) {
    double l = std::sqrt(dot(a, a));
    // A row too short to have a reliable direction is reported instead of being divided by a
    // length near zero.
    if (l < 1e-12) return false;
    for (int k = 0; k < 3; ++k) a[k] /= l;
    return true;
  };
  bool ok = normalise(r[0]);
  double d = dot(r[1], r[0]);
  // Removes the part of row 1 along row 0. Row 0 therefore keeps its direction, and row 1 is the
  // one that bends.
  for (int k = 0; k < 3; ++k) r[1][k] -= d * r[0][k];
  ok = ok && normalise(r[1]);
  // Row 2 becomes row 0 cross row 1, so the result is right-handed even if the input was mirrored.
  r[2][0] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
  r[2][1] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
  r[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
  MTX4_s o{};
  for (int i = 0; i < 3; ++i) {
    // If row 0 or row 1 was degenerate, the identity rotation is used, while the fourth column is
    // kept either way.
    for (int j = 0; j < 3; ++j) o.m[i * 4 + j] = ok ? r[i][j] : (i == j ? 1.0 : 0.0);
    o.m[i * 4 + 3] = in->m[i * 4 + 3];
  }
  // With o zero-initialised, this completes the bottom row 0 0 0 1.
  o.m[15] = 1.0;
  *out = o;
}

// ---------------------------------------------------------------------------
// Conic data of the curve evaluator (ruled surface converters)
// ---------------------------------------------------------------------------
int EVC_ask_curve_type(EVC_t evaluator) {
  if (auto st = zjhost::enter("EVC_ask_curve_type")) return *st;
  const zjhost::evc::Conic* c = evaluator == nullptr ? nullptr : zjhost::evc::conic(evaluator->curve);
  // 0 covers both a null evaluator and a curve that has no conic data.
  return c == nullptr ? 0 : c->kind;
}
void EVC_ask_arc_data(EVC_t evaluator, EVC_arc_data_s* data) {
  *data = EVC_arc_data_s{};
  if (zjhost::enter("EVC_ask_arc_data") || evaluator == nullptr) return;
  const zjhost::evc::Conic* c = zjhost::evc::conic(evaluator->curve);
  // A curve without conic data leaves the default-constructed result set above.
  if (c == nullptr) return;
  data->closed = c->closed ? 1 : 0;
  data->start = c->start;
  data->end = c->end;
  for (int k = 0; k < 3; ++k) {
    data->centre[k] = c->centre[k];
    data->x[k] = c->x[k];
    data->y[k] = c->y[k];
  }
  // An arc has one radius, taken from along; across is not consulted.
  data->radius = c->along;
}
void EVC_ask_ellipse_data(EVC_t evaluator, EVC_ellipse_data_s* data) {
  *data = EVC_ellipse_data_s{};
  if (zjhost::enter("EVC_ask_ellipse_data") || evaluator == nullptr) return;
  const zjhost::evc::Conic* c = zjhost::evc::conic(evaluator->curve);
  if (c == nullptr) return;
  data->closed = c->closed ? 1 : 0;
  data->start = c->start;
  data->end = c->end;
  for (int k = 0; k < 3; ++k) {
    data->centre[k] = c->centre[k];
    data->x[k] = c->x[k];
    data->y[k] = c->y[k];
  }
  // The order is across, then along. EVC_evaluate pairs along with x, so semi_axes[1] is the
  // extent in the direction of data->x and semi_axes[0] that of data->y.
  data->semi_axes[0] = c->across;
  data->semi_axes[1] = c->along;
}
