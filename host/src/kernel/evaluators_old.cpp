// Old evaluator routines of the host: labelled allocation, B-curve evaluation, the
// Bézier split into bsmxmn and the small numeric helpers of the conic routines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"
#include "old_geometry_internal.h"

namespace {
// Hands out labelled heap blocks and evaluates curves, surfaces, spheres and small plane-geometry
// formulas behind short-named entry points. The usual shape of an entry point is to set its
// outputs to a fallback, ask zjhost::enter, and skip the computation when that reports a status.
// The B-curve, homogeneous and surface routines share one de Boor kernel, while the drafting and
// 2-D curve routines read tables keyed by tag that setters in zjhost::ev must have filled before.
// Blocks stay in a table from evallo or evallz until evfree, and 2-D curves returned here are
// built from such blocks. The tables are process-wide and are emptied by registered reset hooks.
struct Labelled {
  std::unordered_map<void*, std::string> live;
  std::map<std::string, int, std::less<>> made;
};
// Created on first use and not destroyed, so code running during static initialisation or at exit
// can still reach the table.
Labelled& labelled() {
  static auto* l = new Labelled;
  return *l;
}
// Frees the blocks still outstanding before their entries go, so pointers handed out earlier
// dangle after a reset.
void forget_all() {
  for (auto& [p, label] : labelled().live) std::free(p);
  labelled().live.clear();
  labelled().made.clear();
}
// Initialising the constant is what registers the hook; the value itself carries nothing.
[[maybe_unused]] const bool kLabelledReset = (zjhost::register_reset_hook("evaluator labels", forget_all), true);
[[maybe_unused]] const bool kBsmxmn = (zjhost::register_block("bsmxmn", kBsmxmnBytes), true);

// Shared body of evallo and evallz. A null result, whether from bad arguments, the fault setting
// or malloc, leaves both tables as they were.
void* take(const char* label, const std::size_t* bytes, bool zero) {
  if (label == nullptr || bytes == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "evallo: null label or size");
    return nullptr;
  }
  if (zjhost::faults().allocation_fails()) return nullptr;
  // Zero bytes become one, because malloc(0) may return null and that would look like refused
  // storage.
  void* p = std::malloc(*bytes == 0 ? 1 : *bytes);
  if (p == nullptr) return nullptr;
  if (zero) std::memset(p, 0, *bytes);
  labelled().live.emplace(p, label);
  // This total does not fall with evfree; it is what allocations() reports, while live_blocks()
  // counts the live table.
  ++labelled().made[label];
  return p;
}

// The homogeneous point of a B-spline of order k over n poles of `dim` doubles at t
// (de Boor), t clamped to the knot range.
void deboor(int k, int n, const double* knots, const double* poles, int dim, double t, double* out) {
  for (int d = 0; d < dim; ++d) out[d] = 0.0;
  if (k < 1 || n < k || knots == nullptr || poles == nullptr) return;
  // The curve is defined between knots[k - 1] and knots[n]: for order 2 over three poles with
  // knots 0 0 1 2 2, that is 0 to 2. Clamping t keeps the evaluation inside that range.
  const double lo = knots[k - 1], hi = knots[n];
  t = std::min(std::max(t, lo), hi);
  // Finds the last span starting at or before t, but stops at n - 1 so that t = hi falls into the
  // final span. In the example above, t = 1.5 moves span from 1 to 2 and selects poles 1 and 2.
  int span = k - 1;
  while (span < n - 1 && t >= knots[span + 1]) ++span;
  std::vector<double> d(static_cast<std::size_t>(k * dim));
  for (int j = 0; j < k; ++j)
    for (int c = 0; c < dim; ++c) d[static_cast<std::size_t>(j * dim + c)] = poles[(span - k + 1 + j) * dim + c];
  // Blends neighbours in place, with j running down so that entry j - 1 still holds the previous
  // level. In the example i is 2, den is 2 - 1 and a is 0.5, the midpoint of poles 1 and 2.
  for (int r = 1; r < k; ++r)
    for (int j = k - 1; j >= r; --j) {
      const int i = span - k + 1 + j;
      const double den = knots[i + k - r] - knots[i];
      // Repeated knots can make den zero; a = 0 then takes the left neighbour instead of dividing.
      const double a = den == 0.0 ? 0.0 : (t - knots[i]) / den;
      for (int c = 0; c < dim; ++c) {
        double& v = d[static_cast<std::size_t>(j * dim + c)];
        v = (1.0 - a) * d[static_cast<std::size_t>((j - 1) * dim + c)] + a * v;
      }
    }
  for (int c = 0; c < dim; ++c) out[c] = d[static_cast<std::size_t>((k - 1) * dim + c)];
}

// Array lengths cannot be tested here: the caller owes n_poles + order knots and four doubles per
// pole.
bool usable(const EVC_bcurve_s* c) {
  return c != nullptr && c->order >= 1 && c->n_poles >= c->order && c->knots != nullptr && c->poles != nullptr;
}

// Point and derivative of a B-curve (Cartesian).
void point_and_derivative(const EVC_bcurve_s* c, double t, double p[3], double dp[3]) {
  double h[4];
  deboor(c->order, c->n_poles, c->knots, c->poles, 4, t, h);
  // A zero weight counts as 1, so the coordinates pass through undivided.
  const double w = h[3] == 0.0 ? 1.0 : h[3];
  for (int i = 0; i < 3; ++i) p[i] = h[i] / w;
  for (int i = 0; i < 3; ++i) dp[i] = 0.0;
  const int k = c->order, n = c->n_poles;
  if (k < 2) return;
  // The derivative curve of the homogeneous poles: order k - 1 over n - 1 poles.
  std::vector<double> q(static_cast<std::size_t>((n - 1) * 4));
  for (int i = 0; i < n - 1; ++i) {
    // Neighbouring poles are differenced over the knots i + 1 to i + k; an empty interval gives a
    // zero pole instead of a division by zero.
    const double den = c->knots[i + k] - c->knots[i + 1];
    for (int j = 0; j < 4; ++j)
      q[static_cast<std::size_t>(i * 4 + j)] =
          den == 0.0 ? 0.0 : (k - 1) * (c->poles[(i + 1) * 4 + j] - c->poles[i * 4 + j]) / den;
  }
  double dh[4];
  // Dropping the first knot gives the order k - 1 curve the same parameter range as c, so t is
  // clamped alike in both calls.
  deboor(k - 1, n - 1, c->knots + 1, q.data(), 4, t, dh);
  // Quotient rule with p already divided: (h / w)' = (h' - w' p) / w.
  for (int i = 0; i < 3; ++i) dp[i] = (dh[i] - dh[3] * p[i]) / w;
}
}  // namespace

void* evallo(const char* label, const std::size_t* bytes) {
  if (auto st = zjhost::enter("evallo", label)) return nullptr;
  return take(label, bytes, false);
}
void* evallz(const char* label, const std::size_t* bytes) {
  if (auto st = zjhost::enter("evallz", label)) return nullptr;
  return take(label, bytes, true);
}
// Null is ignored. An address not in the live table is reported through misuse and is not passed
// to std::free.
void evfree(void* block) {
  zjhost::releasing(
      "evfree",
      [block] {
        if (block == nullptr) return;
        auto it = labelled().live.find(block);
        if (it == labelled().live.end()) {
          zjhost::misuse(zjhost::kStrictUnknownPointer, "evfree of a block not handed out");
          return;
        }
        // The entry has to go with the block: malloc may return the same address later, and
        // emplace in take would then keep the stale label.
        labelled().live.erase(it);
        std::free(block);
      },
      block);
}

namespace {
// An old spline (kind 8) at t: the cubic Hermite span between the points around t,
// the end tangent's line outside the points (an end point for a single point).
void old_spline_point(const ZF_CURVE_struct_s* c, double t, double p[3]) {
  // Seven doubles per point: t, the position at 1 to 3, the tangent at 4 to 6. Points must ascend
  // in t for the span search.
  const double* q = c->spline->elements;
  const int n = c->spline->count;
  // Written as a negation so that a NaN t also leaves here and does not reach the span search.
  if (n == 1 || !(t > q[0])) {
    for (int i = 0; i < 3; ++i) p[i] = q[1 + i] + (n == 1 ? 0.0 : (t - q[0]) * q[4 + i]);
    return;
  }
  const double* last = q + 7 * (n - 1);
  if (!(t < last[0])) {
    for (int i = 0; i < 3; ++i) p[i] = last[1 + i] + (t - last[0]) * last[4 + i];
    return;
  }
  // Stops at n - 2 at the latest, so the span's second point b exists.
  int k = 0;
  while (k + 2 < n && !(t < q[7 * (k + 1)])) ++k;
  const double* a = q + 7 * k;
  const double* b = a + 7;
  const double h = b[0] - a[0];
  const double s = h > 0.0 ? (t - a[0]) / h : 0.0;
  // Cubic Hermite weights. Tangents are per unit of t and are therefore scaled by h below. For a
  // span from 0 to 2 and t = 0.5, s is 0.25, h00 is 0.84375 and h01 is 0.15625; these two add up
  // to 1.
  const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
  const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
  for (int i = 0; i < 3; ++i) p[i] = h00 * a[1 + i] + h10 * h * a[4 + i] + h01 * b[1 + i] + h11 * h * b[4 + i];
}
}  // namespace

// Kind 8 is evaluated from its spline points, or gives zeros when it has none. Kind 2, and a curve
// without a usable B-curve, return the stored point. t is read before curve is tested, so it must
// be valid even for a null curve.
void ev0800(const ZF_CURVE_struct_s* curve, const double* t, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (auto st = zjhost::enter("ev0800", *t)) return;
  if (curve == nullptr) return;
  if (curve->kind == 8) {
    if (curve->spline != nullptr && curve->spline->elements != nullptr && curve->spline->count > 0)
      old_spline_point(curve, *t, point);
    return;
  }
  if (curve->kind == 2 || !usable(curve->bcurve)) {
    std::copy(curve->point, curve->point + 3, point);
    return;
  }
  double d[3];
  point_and_derivative(curve->bcurve, *t, point, d);
}

// The result is left homogeneous; a Cartesian point needs the division by point[3], which evcrve
// does.
void ev090h(const EVC_bcurve_s* curve, const double* t, double point[4]) {
  point[0] = point[1] = point[2] = point[3] = 0.0;
  if (auto st = zjhost::enter("ev090h", *t)) return;
  if (!usable(curve)) return;
  deboor(curve->order, curve->n_poles, curve->knots, curve->poles, 4, *t, point);
}

// Outside the knot range t is clamped, so both results are those at the nearer end.
void evcrve(const EVC_bcurve_s* curve, const double* t, double point[3], double derivative[3]) {
  for (int i = 0; i < 3; ++i) point[i] = derivative[i] = 0.0;
  if (auto st = zjhost::enter("evcrve", *t)) return;
  if (!usable(curve)) return;
  point_and_derivative(curve, *t, point, derivative);
}

// Cuts a Bézier curve of order n into m pieces of equal parameter length and stores them one after
// another in bsmxmn, n poles of four doubles each. Order 4 with 3 pieces needs 4 * 3 * 4 = 48
// doubles. Status starts at 1, so an early return reports failure with the block untouched.
void em0924(const int* order, const double* poles, const int* pieces, int* status) {
  *status = 1;
  if (auto st = zjhost::enter("em0924", order, pieces)) {
    *status = *st;
    return;
  }
  const int n = *order, m = *pieces;
  zjhost::GlobalBlock* b = zjhost::block("bsmxmn");
  if (b == nullptr || n < 1 || m < 1 || poles == nullptr ||
      static_cast<std::size_t>(n * m * 4) * sizeof(double) > b->size())
    return;
  auto* out = reinterpret_cast<double*>(b->data());
  // Piece j covers [j/m, (j+1)/m]: de Casteljau at the piece's end cuts off its
  // left part, then at the relative start inside it cuts off the right part.
  std::vector<double> work(static_cast<std::size_t>(n * 4));
  for (int j = 0; j < m; ++j) {
    // The de Casteljau passes overwrite their input, so each piece starts again from the caller's
    // poles.
    std::copy(poles, poles + n * 4, work.begin());
    // For m = 4 and j = 1, hi is 0.5 and lo is 0.25, so s below becomes 0.5: the piece starts
    // halfway along [0, hi].
    const double hi = static_cast<double>(j + 1) / m, lo = static_cast<double>(j) / m;
    // Left part [0, hi]: the first poles of each de Casteljau level.
    std::vector<double> left(static_cast<std::size_t>(n * 4));
    for (int c = 0; c < 4; ++c) left[static_cast<std::size_t>(c)] = work[static_cast<std::size_t>(c)];
    for (int r = 1; r < n; ++r) {
      for (int i = 0; i < n - r; ++i)
        for (int c = 0; c < 4; ++c) {
          double& v = work[static_cast<std::size_t>(i * 4 + c)];
          v = (1.0 - hi) * v + hi * work[static_cast<std::size_t>((i + 1) * 4 + c)];
        }
      for (int c = 0; c < 4; ++c) left[static_cast<std::size_t>(r * 4 + c)] = work[static_cast<std::size_t>(c)];
    }
    // Right part of [0, hi] from lo / hi: the last poles of each level.
    const double s = hi == 0.0 ? 0.0 : lo / hi;
    std::vector<double> right(static_cast<std::size_t>(n * 4));
    for (int c = 0; c < 4; ++c)
      right[static_cast<std::size_t>((n - 1) * 4 + c)] = left[static_cast<std::size_t>((n - 1) * 4 + c)];
    // After level r, entry n - 1 - r of left is the last pole of that level and so a pole of the
    // right part. For piece 0, s is 0 and the left part comes through unchanged.
    for (int r = 1; r < n; ++r) {
      for (int i = 0; i < n - r; ++i)
        for (int c = 0; c < 4; ++c) {
          double& v = left[static_cast<std::size_t>(i * 4 + c)];
          v = (1.0 - s) * v + s * left[static_cast<std::size_t>((i + 1) * 4 + c)];
        }
      for (int c = 0; c < 4; ++c)
        right[static_cast<std::size_t>((n - 1 - r) * 4 + c)] = left[static_cast<std::size_t>((n - 1 - r) * 4 + c)];
    }
    std::copy(right.begin(), right.end(), out + j * n * 4);
  }
  *status = 0;
}

// Expresses point in axes placed at origin and turned by the angle. With cosine 0, sine 1 and
// origin (0, 0), the point (0, 1) becomes (1, 0).
void h270(const double point[2], const double origin[2], const double* cos_angle, const double* sin_angle,
          double out[2]) {
  out[0] = out[1] = 0.0;
  if (auto st = zjhost::enter("h270")) return;
  const double x = point[0] - origin[0], y = point[1] - origin[1];
  out[0] = *cos_angle * x + *sin_angle * y;
  out[1] = -*sin_angle * x + *cos_angle * y;
}

// The matrix is read row by row. out is cleared before point is read, so the two must be different
// arrays.
void h100(const double matrix[9], const double point[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = 0.0;
  if (zjhost::enter("h100")) return;
  for (int r = 0; r < 3; ++r)
    out[r] = matrix[3 * r] * point[0] + matrix[3 * r + 1] * point[1] + matrix[3 * r + 2] * point[2];
}

double h200(const double a[2], const double b[2]) {
  if (auto st = zjhost::enter("h200")) return 0.0;
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

namespace zjhost::ev {
int live_blocks() { return static_cast<int>(labelled().live.size()); }
int live_blocks(const std::string& label) {
  int n = 0;
  for (const auto& [p, l] : labelled().live) n += l == label ? 1 : 0;
  return n;
}
void bsurf_point(const BSURF_DATA* surface, double u, double v, double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  if (surface == nullptr || surface->n_u < surface->order_u || surface->n_v < surface->order_v) return;
  // Each row of poles along v at v, then the column of those along u at u.
  std::vector<double> column(static_cast<std::size_t>(surface->n_u * 4));
  // Poles are stored with v running fastest: with n_v = 4, row 2 starts at double 2 * 4 * 4 = 32.
  for (int a = 0; a < surface->n_u; ++a)
    deboor(surface->order_v, surface->n_v, surface->knots_v, surface->poles + a * surface->n_v * 4, 4, v,
           &column[static_cast<std::size_t>(a * 4)]);
  double h[4];
  // The weights stay in through both passes and are divided out only at the end; dividing each
  // row's point first would describe a different surface.
  deboor(surface->order_u, surface->n_u, surface->knots_u, column.data(), 4, u, h);
  for (int i = 0; i < 3; ++i) out[i] = h[3] == 0.0 ? h[i] : h[i] / h[3];
}
int allocations(const std::string& label) {
  auto it = labelled().made.find(label);
  return it == labelled().made.end() ? 0 : it->second;
}
}  // namespace zjhost::ev

// ---------------------------------------------------------------------------
// Old drafting evaluators
// ---------------------------------------------------------------------------
namespace {
// Stored drafting geometry by tag. data may have any length; the two end tables hold six doubles,
// the first point followed by the second.
struct DraftingGeometry {
  std::map<tag_t, std::vector<double>> data;
  std::map<tag_t, std::vector<double>> axis_ends;
  std::map<tag_t, std::vector<double>> display_ends;
};
DraftingGeometry& dg() {
  static auto* g = new DraftingGeometry;
  return *g;
}
[[maybe_unused]] const bool kDraftingGeometryReset =
    (zjhost::register_reset_hook("evaluator drafting geometry", [] { dg() = DraftingGeometry{}; }), true);

// Short records are padded with zeros and long ones cut at EU42_REALS, so the caller gets a full
// array. An unknown tag looks the same as a record of zeros.
void data_of(tag_t object, double data[EU42_REALS]) {
  std::fill(data, data + EU42_REALS, 0.0);
  auto it = dg().data.find(object);
  if (it == dg().data.end()) return;
  std::copy(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min<std::size_t>(it->second.size(), EU42_REALS)),
            data);
}
void ends_of(const std::map<tag_t, std::vector<double>>& m, tag_t object, double first[3], double second[3]) {
  auto it = m.find(object);
  if (it == m.end()) return;
  std::copy(it->second.begin(), it->second.begin() + 3, first);
  // Copies to the end of the vector, so an entry must hold exactly six doubles; the two setters of
  // ends guarantee that.
  std::copy(it->second.begin() + 3, it->second.end(), second);
}
}  // namespace

void eu42(const tag_t* object, double data[EU42_REALS]) {
  std::fill(data, data + EU42_REALS, 0.0);
  if (zjhost::enter("eu42", object) || object == nullptr) return;
  data_of(*object, data);
}
void ES_ask_coordinates_of_line(tag_t line, double coordinates[6]) {
  std::fill(coordinates, coordinates + 6, 0.0);
  if (zjhost::enter("ES_ask_coordinates_of_line", line)) return;
  double data[EU42_REALS];
  // Goes through the public eu42, whose own enter is asked too; if that reports a status, the
  // coordinates stay zero.
  eu42(&line, data);
  std::copy(data, data + 6, coordinates);
}
void em21b(const double data[EU42_REALS], double first[3], double second[3]) {
  for (int i = 0; i < 3; ++i) first[i] = second[i] = 0.0;
  if (zjhost::enter("em21b")) return;
  std::copy(data, data + 3, first);
  std::copy(data + 3, data + 6, second);
}
void em21c(const double data[EU42_REALS], double centre[3]) {
  for (int i = 0; i < 3; ++i) centre[i] = 0.0;
  if (zjhost::enter("em21c")) return;
  std::copy(data, data + 3, centre);
}
// Gives the same points as eu42 followed by em21b, but reads the table directly, so just this
// routine's own enter is asked.
void em20(const tag_t* object, double first[3], double second[3]) {
  for (int i = 0; i < 3; ++i) first[i] = second[i] = 0.0;
  if (zjhost::enter("em20", object) || object == nullptr) return;
  double data[EU42_REALS];
  data_of(*object, data);
  std::copy(data, data + 3, first);
  std::copy(data + 3, data + 6, second);
}
void DAXIS_ask_end_points(tag_t axis, double first[3], double second[3]) {
  for (int i = 0; i < 3; ++i) first[i] = second[i] = 0.0;
  if (zjhost::enter("DAXIS_ask_end_points", axis)) return;
  ends_of(dg().axis_ends, axis, first, second);
}
// Unlike DAXIS_ask_end_points this does not clear its outputs: without stored ends the caller's
// values remain.
void em21d(const tag_t* object, double first[3], double second[3]) {
  if (zjhost::enter("em21d", object) || object == nullptr) return;
  ends_of(dg().display_ends, *object, first, second);
}
// Reads the record as a centre in 0 to 2 and a radius in 3, with the angle in radians in the XY
// plane. A record 1, 2, 0, 5 at angle 0 gives (6, 2, 0).
void e7000(const tag_t* object, const double* angle, double point[3]) {
  for (int i = 0; i < 3; ++i) point[i] = 0.0;
  if (zjhost::enter("e7000", object) || object == nullptr || angle == nullptr) return;
  double data[EU42_REALS];
  data_of(*object, data);
  point[0] = data[0] + data[3] * std::cos(*angle);
  point[1] = data[1] + data[3] * std::sin(*angle);
  point[2] = data[2];
}
void em36(const tag_t* object, const double point[3], double nearest[3]) {
  for (int i = 0; i < 3; ++i) nearest[i] = 0.0;
  if (zjhost::enter("em36", object) || object == nullptr) return;
  double data[EU42_REALS];
  data_of(*object, data);
  const bool arc = data[3] != 0.0 && data[4] == 0.0 && data[5] == 0.0;
  if (arc) {
    double d[3] = {point[0] - data[0], point[1] - data[1], point[2] - data[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) nearest[i] = data[i] + (len == 0.0 ? 0.0 : d[i] / len * data[3]);
    return;
  }
  double d[3] = {data[3] - data[0], data[4] - data[1], data[5] - data[2]};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double t = 0.0;
  // Foot of the perpendicular as a fraction of the segment. For ends (0, 0, 0) and (10, 10, 0) and
  // the point (10, 0, 0), t is 100 / 200 = 0.5 and the result (5, 5, 0). The clamp below keeps it
  // between the ends, and coinciding ends give the first.
  if (dd > 0.0) t = ((point[0] - data[0]) * d[0] + (point[1] - data[1]) * d[1] + (point[2] - data[2]) * d[2]) / dd;
  t = std::clamp(t, 0.0, 1.0);
  for (int i = 0; i < 3; ++i) nearest[i] = data[i] + t * d[i];
}
void h272a(const double first[2], const double second[2], double line[3]) {
  line[0] = line[1] = line[2] = 0.0;
  if (zjhost::enter("h272a")) return;
  const double dx = second[0] - first[0];
  const double dy = second[1] - first[1];
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len == 0.0) return;
  // A unit normal to the left of the direction, then the offset, so that line[0] x + line[1] y +
  // line[2] is a signed distance. The points (0, 1) and (2, 1) give normal (0, 1) and offset -1.
  line[0] = -dy / len;
  line[1] = dx / len;
  line[2] = -(line[0] * first[0] + line[1] * first[1]);
}
// Tests whether point lies on the line, within 1e-6 for mode 1 and exactly otherwise. The value
// compared is a distance just when the normal has unit length, as h272a makes it; the all-zero
// line h272a leaves for coinciding points contains no point.
logical h272b(const double line[3], const double point[2], const int* mode) {
  if (auto st = zjhost::enter("h272b")) return *st != 0;
  if (line[0] == 0.0 && line[1] == 0.0) return false;
  const double d = std::fabs(line[0] * point[0] + line[1] * point[1] + line[2]);
  return mode != nullptr && *mode == 1 ? d <= 1e-6 : d == 0.0;
}

namespace zjhost::ev {
void set_old_data(tag_t object, std::vector<double> data) { dg().data[object] = std::move(data); }
void set_datum_axis_ends(tag_t axis, const double first[3], const double second[3]) {
  dg().axis_ends[axis] = {first[0], first[1], first[2], second[0], second[1], second[2]};
}
void set_display_ends(tag_t object, const double first[3], const double second[3]) {
  dg().display_ends[object] = {first[0], first[1], first[2], second[0], second[1], second[2]};
}
}  // namespace zjhost::ev

// ---------------------------------------------------------------------------
// Old 2-D point tests of the drafting conversion
// ---------------------------------------------------------------------------
int h203(const double a[3], const double b[3], const double p[3]) {
  if (auto st = zjhost::enter("h203")) return *st;
  const double cross = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
  if (std::fabs(cross) <= 1e-9) return 3;
  return cross > 0 ? 1 : 2;
}
// Decides which ends belong together by the smaller sum of planar distances: 1 for a1 with b1, 2
// for the crossed pairing. A tie gives 1.
int h318(const double a1[3], const double a2[3], const double b1[3], const double b2[3]) {
  if (auto st = zjhost::enter("h318")) return *st;
  auto d = [](const double* u, const double* v) { return std::hypot(u[0] - v[0], u[1] - v[1]); };
  return d(a1, b1) + d(a2, b2) <= d(a1, b2) + d(a2, b1) ? 1 : 2;
}
double h301(const double point[3], const double centre[3]) {
  if (zjhost::enter("h301")) return 0.0;
  return std::hypot(point[0] - centre[0], point[1] - centre[1]);
}
// Multiplies by the transpose of the matrix h100 uses, which undoes h100 when the rows are
// orthonormal. out is written before point is fully read, so they must not be the same array.
void h105(const double matrix[9], const double point[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = point[i];
  if (zjhost::enter("h105")) return;
  for (int i = 0; i < 3; ++i) out[i] = matrix[i] * point[0] + matrix[3 + i] * point[1] + matrix[6 + i] * point[2];
}
void h110(const double m[9], double inverse[9]) {
  // The identity (indices 0, 4 and 8) is the answer on a status or a singular matrix. It is
  // written before m is read, so inverse must be a separate array.
  for (int i = 0; i < 9; ++i) inverse[i] = i % 4 == 0 ? 1.0 : 0.0;
  if (zjhost::enter("h110")) return;
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (std::fabs(det) < 1e-300) return;
  // Cofactors over the determinant. For a diagonal of 2, 4, 5 the determinant is 40 and this entry
  // is 20 / 40 = 0.5.
  inverse[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  inverse[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  inverse[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  inverse[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  inverse[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  inverse[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  inverse[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  inverse[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  inverse[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}

namespace zjhost::ev {
// Reads the table without asking enter, unlike eu42.
void old_data(tag_t object, double data[EU42_REALS]) { data_of(object, data); }
}  // namespace zjhost::ev

void h600(const double a[3], const double b[3], const double c[3], const double d[3], double point[3], int* status) {
  *status = 1;
  if (auto st = zjhost::enter("h600")) {
    *status = *st;
    return;
  }
  const double ux = b[0] - a[0], uy = b[1] - a[1];
  const double vx = d[0] - c[0], vy = d[1] - c[1];
  const double cross = ux * vy - uy * vx;
  const double scale = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
  // cross / scale is the sine of the angle between the lines, so the parallel test does not depend
  // on segment lengths. point is left unwritten on this path.
  if (scale == 0.0 || std::fabs(cross) <= 1e-12 * scale) return;
  // t is not limited to 0 to 1: the lines are unbounded, the segments merely define them. For (0,
  // 0) to (2, 0) and (1, -1) to (1, 1), t is 2 / 4 and the point (1, 0).
  const double t = ((c[0] - a[0]) * vy - (c[1] - a[1]) * vx) / cross;
  point[0] = a[0] + t * ux;
  point[1] = a[1] + t * uy;
  point[2] = 0.0;
  *status = 0;
}

void h220(const double from[3], double distance, double angle, double out[3]) {
  out[0] = from[0];
  out[1] = from[1];
  out[2] = from[2];
  if (zjhost::enter("h220")) return;
  out[0] = from[0] + distance * std::cos(angle);
  out[1] = from[1] + distance * std::sin(angle);
}

logical VEC2_unitize(const double v[2], double tolerance, double unit[2]) {
  unit[0] = unit[1] = 0.0;
  if (auto st = zjhost::enter("VEC2_unitize")) return *st != 0;
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  // The negated test also rejects a NaN length; unit stays zero when false is returned.
  if (!(length > tolerance)) return false;
  unit[0] = v[0] / length;
  unit[1] = v[1] / length;
  return true;
}

// ---------------------------------------------------------------------------
// 2-D curves of old edges
// ---------------------------------------------------------------------------
namespace {
std::map<tag_t, std::vector<double>>& spcurves() {
  static auto* m = new std::map<tag_t, std::vector<double>>;
  return *m;
}
[[maybe_unused]] const bool kSpcurvesReset =
    (zjhost::register_reset_hook("evaluator 2-D curves", [] { spcurves().clear(); }), true);

// A curve of three labelled blocks holding the entries (five doubles each); null when
// storage is refused (nothing kept).
SPCURVE* make_spcurve(const char* label, const std::vector<double>& entries) {
  // The value block has room for at least one double even when there are no entries.
  const std::size_t sizes[3] = {sizeof(SPCURVE), sizeof(SPCURVE_data),
                                std::max<std::size_t>(1, entries.size()) * sizeof(double)};
  void* blocks[3] = {nullptr, nullptr, nullptr};
  // Gives back the blocks made so far, for a null result as well as for an exception from evallo,
  // so a half-built curve leaves nothing behind.
  auto give_back = [&blocks](int made) {
    for (int k = 0; k < made; ++k) evfree(blocks[k]);
  };
  for (int i = 0; i < 3; ++i) {
    try {
      blocks[i] = evallo(label, &sizes[i]);
    } catch (...) {
      give_back(i);
      throw;
    }
    if (blocks[i] == nullptr) {
      give_back(i);
      return nullptr;
    }
  }
  // The blocks are raw memory, so the two structures are constructed in place. The caller owns
  // three separate blocks and has to evfree each; freeing the curve alone leaves the data and the
  // values.
  auto* curve = new (blocks[0]) SPCURVE();
  auto* data = new (blocks[1]) SPCURVE_data();
  auto* values = static_cast<double*>(blocks[2]);
  std::copy(entries.begin(), entries.end(), values);
  data->count = static_cast<int>(entries.size() / 5);
  data->order = 2;
  data->entries = values;
  if (data->count > 0) {
    data->range[0] = values[0];
    data->range[1] = values[5 * (data->count - 1)];
  }
  curve->data = data;
  return curve;
}

bool usable(const SPCURVE* c) {
  return c != nullptr && c->data != nullptr && c->data->entries != nullptr && c->data->count >= 1;
}

// (u, v) at t: linear between entries, the end values outside.
void spcurve_at(const SPCURVE* c, double t, double uv[2]) {
  const double* e = c->data->entries;
  const int n = c->data->count;
  if (n == 1 || t <= e[0]) {
    uv[0] = e[1];
    uv[1] = e[2];
    return;
  }
  for (int i = 1; i < n; ++i) {
    const double* a = e + 5 * (i - 1);
    const double* b = e + 5 * i;
    // The first entry at or beyond t closes the span. Between t = 0 at (0, 0) and t = 2 at (4, 2),
    // t = 0.5 gives f = 0.25 and (1, 0.5).
    if (t <= b[0]) {
      const double span = b[0] - a[0];
      const double f = span > 0.0 ? (t - a[0]) / span : 1.0;
      uv[0] = a[1] + f * (b[1] - a[1]);
      uv[1] = a[2] + f * (b[2] - a[2]);
      return;
    }
  }
  uv[0] = e[5 * (n - 1) + 1];
  uv[1] = e[5 * (n - 1) + 2];
}
}  // namespace

namespace zjhost::ev {
void set_spcurve(tag_t curve, std::vector<double> entries) {
  // Drops an incomplete last entry: 12 doubles become 10, two entries of five.
  entries.resize(entries.size() / 5 * 5);
  spcurves()[curve] = std::move(entries);
}
}  // namespace zjhost::ev

void ev07u(const tag_t* curve, SPCURVE** spcurve, int* status) {
  *spcurve = nullptr;
  *status = 1;
  if (auto st = zjhost::enter("ev07u", *curve)) return;
  auto it = spcurves().find(*curve);
  if (it == spcurves().end() || it->second.empty()) return;
  *spcurve = make_spcurve("ev07u", it->second);
  if (*spcurve != nullptr) *status = 0;
}

void em0770(const SPCURVE* curve, const double range[2], SPCURVE** cut, int* status) {
  *cut = nullptr;
  *status = 1;
  if (auto st = zjhost::enter("em0770", range[0], range[1])) return;
  if (!usable(curve) || !(range[0] <= range[1])) return;
  const double* e = curve->data->entries;
  const int n = curve->data->count;
  // The range must lie within the curve, with no tolerance; nothing is extrapolated.
  if (range[0] < e[0] || range[1] > e[5 * (n - 1)]) return;
  std::vector<double> out;
  auto add = [&out, curve](double t) {
    double uv[2];
    spcurve_at(curve, t, uv);
    out.insert(out.end(), {t, uv[0], uv[1], 0.0, 0.0});
  };
  add(range[0]);
  // The original entries strictly inside the range are kept, so the cut follows the same polyline
  // and its ends are not doubled. Entries at 0, 1, 2 cut to 0.5 to 2 give 0.5, 1, 2; a range of
  // zero length gives one entry.
  for (int i = 0; i < n; ++i)
    if (e[5 * i] > range[0] && e[5 * i] < range[1]) add(e[5 * i]);
  if (range[1] > range[0]) add(range[1]);
  *cut = make_spcurve("em0770", out);
  if (*cut != nullptr) *status = 0;
}

void em0771(const SPCURVE* curve, const int* sense, int* n_poles, int* order, int* periodic, double** poles,
            double** knots, int* status) {
  *n_poles = *order = *periodic = 0;
  *poles = *knots = nullptr;
  *status = static_cast<int>(zjhost::recorded_answer("em0771", 0, *sense));
  if (*status != 0) return;
  *status = 1;
  if (!usable(curve) || curve->data->count < 2) return;
  const int n = curve->data->count;
  const double* e = curve->data->entries;
  auto* p = static_cast<double*>(SM_alloc(sizeof(double) * 2 * static_cast<std::size_t>(n)));
  // Order 2 over n poles needs n + 2 knots.
  auto* k = static_cast<double*>(SM_alloc(sizeof(double) * static_cast<std::size_t>(n + 2)));
  if (p == nullptr || k == nullptr) {
    SM_free(p);
    SM_free(k);
    zjhost::detail::raise_no_storage("the poles and knots of a curve");
  }
  const double t0 = e[0], t1 = e[5 * (n - 1)];
  for (int i = 0; i < n; ++i) {
    const int from = *sense < 0 ? n - 1 - i : i;
    p[2 * i] = e[5 * from + 1];
    p[2 * i + 1] = e[5 * from + 2];
    // Reversed, the parameter is mirrored within the same range so that the knots still ascend: 0,
    // 1, 4 becomes 0, 3, 4.
    k[i + 1] = *sense < 0 ? t0 + t1 - e[5 * from] : e[5 * from];
  }
  // Doubling the end knots makes the order 2 curve start and end at its first and last pole.
  k[0] = k[1];
  k[n + 1] = k[n];
  *n_poles = n;
  *order = 2;
  *poles = p;
  *knots = k;
  *status = 0;
}

void ev0700(const SPCURVE* curve, const double* t, double uv[2]) {
  uv[0] = uv[1] = 0.0;
  if (zjhost::enter("ev0700", *t)) return;
  if (usable(curve)) spcurve_at(curve, *t, uv);
}

// ---------------------------------------------------------------------------
// Sphere evaluator of old faces
// ---------------------------------------------------------------------------
void e1800(const double data[4], const double axis[3], const double matrix[9], const double* u, const double* v,
           double point[3]) {
  for (int k = 0; k < 3; ++k) point[k] = data[k];
  if (zjhost::enter("e1800", *u, *v)) return;
  const double la = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (!(la > 0.0) || !std::isfinite(la)) return;
  const double a[3] = {axis[0] / la, axis[1] / la, axis[2] / la};
  double x0[3] = {0.0, 0.0, 0.0};
  // Longitude zero is the first matrix row with a usable part across the axis. With the identity
  // matrix and the axis along x, row 0 leaves nothing and row 1 gives (0, 1, 0).
  for (int row = 0; row < 3; ++row) {
    const double* r = matrix + 3 * row;
    const double d = r[0] * a[0] + r[1] * a[1] + r[2] * a[2];
    double x[3] = {r[0] - d * a[0], r[1] - d * a[1], r[2] - d * a[2]};
    const double lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (lx > 1e-9) {
      for (int k = 0; k < 3; ++k) x0[k] = x[k] / lx;
      break;
    }
  }
  // The axis crossed with x0 completes a right-handed frame, which fixes the direction in which v
  // grows.
  const double y0[3] = {a[1] * x0[2] - a[2] * x0[1], a[2] * x0[0] - a[0] * x0[2], a[0] * x0[1] - a[1] * x0[0]};
  const double cu = std::cos(*u), su = std::sin(*u), cv = std::cos(*v), sv = std::sin(*v);
  for (int k = 0; k < 3; ++k) point[k] = data[k] + data[3] * (cu * (cv * x0[k] + sv * y0[k]) + su * a[k]);
}

// ---------------------------------------------------------------------------
// Old geometry of entities as the text form keeps it
// ---------------------------------------------------------------------------
namespace zjhost::ev {
// Null tells an unknown tag from a stored record of zeros, which data_of cannot. The pointer
// refers into the table and does not outlive a reset.
const std::vector<double>* find_old_data(tag_t object) {
  auto it = dg().data.find(object);
  return it == dg().data.end() ? nullptr : &it->second;
}
}  // namespace zjhost::ev
