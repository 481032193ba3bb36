// Old evaluator routines of the host: labelled allocation, B-curve evaluation, the
// Bézier split into bsmxmn and the small numeric helpers of the conic routines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/system.h"

namespace {
// Hands out labelled heap blocks and evaluates rational B-curves, B-surfaces and Bézier pieces.
// take records each block in a shared table, evfree removes it again, and the queries in
// zjhost::ev count from that table. Evaluation rests on deboor, which works on homogeneous poles
// of four doubles; callers that want a Cartesian point divide by the weight afterwards. em0924
// uses its own subdivision and leaves its result in the global block bsmxmn, which is registered
// at start-up.
struct Labelled {
  std::unordered_map<void*, std::string> live;
  std::map<std::string, int, std::less<>> made;
};
Labelled& labelled() {
  // Created at the first call and never deleted, so the table does not depend on the order in
  // which static objects are set up or destroyed.
  static auto* l = new Labelled;
  return *l;
}
void forget_all() {
  // A reset frees the blocks callers still hold, so pointers handed out earlier are invalid
  // afterwards. The allocation counts restart as well.
  for (auto& [p, label] : labelled().live) std::free(p);
  labelled().live.clear();
  labelled().made.clear();
}
[[maybe_unused]] const bool kLabelledReset = (zjhost::register_reset_hook("evaluator labels", forget_all), true);
[[maybe_unused]] const bool kBsmxmn = (zjhost::register_block("bsmxmn", kBsmxmnBytes), true);

void* take(const char* label, const std::size_t* bytes, bool zero) {
  if (label == nullptr || bytes == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "evallo: null label or size");
    return nullptr;
  }
  // Lets a simulated allocation failure return null before anything is recorded, so a failed
  // request raises no count.
  if (zjhost::faults().allocation_fails()) return nullptr;
  // A request for zero bytes still gets one byte, so null keeps meaning failure.
  void* p = std::malloc(*bytes == 0 ? 1 : *bytes);
  if (p == nullptr) return nullptr;
  if (zero) std::memset(p, 0, *bytes);
  labelled().live.emplace(p, label);
  // `made` only grows until the next reset, whereas `live` shrinks with each evfree.
  ++labelled().made[label];
  return p;
}

// The homogeneous point of a B-spline of order k over n poles of `dim` doubles at t
// (de Boor), t clamped to the knot range.
void deboor(int k, int n, const double* knots, const double* poles, int dim, double t, double* out) {
  for (int d = 0; d < dim; ++d) out[d] = 0.0;
  if (k < 1 || n < k || knots == nullptr || poles == nullptr) return;
  // The curve is defined from knots[k - 1] to knots[n]; parameters outside are moved to the nearer
  // end.
  const double lo = knots[k - 1], hi = knots[n];
  t = std::min(std::max(t, lo), hi);
  // The search stops at n - 1, so the end parameter belongs to the last span. With k 3, n 4 and
  // knots 0 0 0 0.5 1 1 1, t = 1 gives span 3.
  int span = k - 1;
  while (span < n - 1 && t >= knots[span + 1]) ++span;
  std::vector<double> d(static_cast<std::size_t>(k * dim));
  for (int j = 0; j < k; ++j)
    for (int c = 0; c < dim; ++c) d[static_cast<std::size_t>(j * dim + c)] = poles[(span - k + 1 + j) * dim + c];
  for (int r = 1; r < k; ++r)
    for (int j = k - 1; j >= r; --j) {
      const int i = span - k + 1 + j;
      const double den = knots[i + k - r] - knots[i];
      // Repeated knots can make the denominator zero; the factor is then taken as 0 instead of
      // dividing.
      const double a = den == 0.0 ? 0.0 : (t - knots[i]) / den;
      for (int c = 0; c < dim; ++c) {
        double& v = d[static_cast<std::size_t>(j * dim + c)];
        v = (1.0 - a) * d[static_cast<std::size_t>((j - 1) * dim + c)] + a * v;
      }
    }
  for (int c = 0; c < dim; ++c) out[c] = d[static_cast<std::size_t>((k - 1) * dim + c)];
}

bool usable(const EVC_bcurve_s* c) {
  return c != nullptr && c->order >= 1 && c->n_poles >= c->order && c->knots != nullptr && c->poles != nullptr;
}

// Point and derivative of a B-curve (Cartesian).
void point_and_derivative(const EVC_bcurve_s* c, double t, double p[3], double dp[3]) {
  double h[4];
  deboor(c->order, c->n_poles, c->knots, c->poles, 4, t, h);
  // A zero weight is replaced by 1, so the coordinates come back undivided.
  const double w = h[3] == 0.0 ? 1.0 : h[3];
  for (int i = 0; i < 3; ++i) p[i] = h[i] / w;
  for (int i = 0; i < 3; ++i) dp[i] = 0.0;
  const int k = c->order, n = c->n_poles;
  if (k < 2) return;
  // The derivative curve of the homogeneous poles: order k - 1 over n - 1 poles.
  std::vector<double> q(static_cast<std::size_t>((n - 1) * 4));
  for (int i = 0; i < n - 1; ++i) {
    // For k 2, knots 0 0 1 1 and x poles 0 and 4 of weight 1, the denominator is 1 and the single
    // derivative pole has x = 4.
    const double den = c->knots[i + k] - c->knots[i + 1];
    for (int j = 0; j < 4; ++j)
      q[static_cast<std::size_t>(i * 4 + j)] =
          den == 0.0 ? 0.0 : (k - 1) * (c->poles[(i + 1) * 4 + j] - c->poles[i * 4 + j]) / den;
  }
  double dh[4];
  // The derivative curve drops the first knot, hence knots + 1.
  deboor(k - 1, n - 1, c->knots + 1, q.data(), 4, t, dh);
  // Quotient rule: p is already divided by the weight, so the change of the weight times p is
  // subtracted before dividing.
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
void evfree(void* block) {
  zjhost::releasing(
      "evfree",
      [block] {
        if (block == nullptr) return;
        auto it = labelled().live.find(block);
        // A pointer missing from the table is reported and not freed, and a null pointer is
        // ignored above.
        if (it == labelled().live.end()) {
          zjhost::misuse(zjhost::kStrictUnknownPointer, "evfree of a block not handed out");
          return;
        }
        labelled().live.erase(it);
        std::free(block);
      },
      block);
}

void ev0800(const ZF_CURVE_struct_s* curve, const double* t, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (auto st = zjhost::enter("ev0800", *t)) return;
  if (curve == nullptr) return;
  // Kind 2, or a curve without usable B-curve data, evaluates to the stored point whatever t is.
  if (curve->kind == 2 || !usable(curve->bcurve)) {
    std::copy(curve->point, curve->point + 3, point);
    return;
  }
  double d[3];
  point_and_derivative(curve->bcurve, *t, point, d);
}

void ev090h(const EVC_bcurve_s* curve, const double* t, double point[4]) {
  point[0] = point[1] = point[2] = point[3] = 0.0;
  if (auto st = zjhost::enter("ev090h", *t)) return;
  if (!usable(curve)) return;
  // The result stays homogeneous, with the weight in point[3] not divided out.
  deboor(curve->order, curve->n_poles, curve->knots, curve->poles, 4, *t, point);
}

void evcrve(const EVC_bcurve_s* curve, const double* t, double point[3], double derivative[3]) {
  for (int i = 0; i < 3; ++i) point[i] = derivative[i] = 0.0;
  if (auto st = zjhost::enter("evcrve", *t)) return;
  if (!usable(curve)) return;
  point_and_derivative(curve, *t, point, derivative);
}

void em0924(const int* order, const double* poles, const int* pieces, int* status) {
  *status = 1;
  if (auto st = zjhost::enter("em0924", order, pieces)) {
    *status = *st;
    return;
  }
  const int n = *order, m = *pieces;
  zjhost::GlobalBlock* b = zjhost::block("bsmxmn");
  // The result needs n * m * 4 doubles: order 4 with 2 pieces takes 256 bytes. If the block is too
  // small, nothing is written and the status stays 1.
  if (b == nullptr || n < 1 || m < 1 || poles == nullptr ||
      static_cast<std::size_t>(n * m * 4) * sizeof(double) > b->size())
    return;
  auto* out = reinterpret_cast<double*>(b->data());
  // Piece j covers [j/m, (j+1)/m]: de Casteljau at the piece's end cuts off its
  // left part, then at the relative start inside it cuts off the right part.
  std::vector<double> work(static_cast<std::size_t>(n * 4));
  for (int j = 0; j < m; ++j) {
    // The poles are copied afresh for each piece, since the subdivision overwrites its working
    // copy.
    std::copy(poles, poles + n * 4, work.begin());
    const double hi = static_cast<double>(j + 1) / m, lo = static_cast<double>(j) / m;
    // Left part [0, hi]: the first poles of each de Casteljau level.
    std::vector<double> left(static_cast<std::size_t>(n * 4));
    for (int c = 0; c < 4; ++c) left[static_cast<std::size_t>(c)] = work[static_cast<std::size_t>(c)];
    for (int r = 1; r < n; ++r) {
      for (int i = 0; i < n - r; ++i)
        for (int c = 0; c < 4; ++c) {
          double& v = work[static_cast<std::size_t>(i * 4 + c)];
          // i runs upwards, so the pole at i + 1 still belongs to the previous level.
          v = (1.0 - hi) * v + hi * work[static_cast<std::size_t>((i + 1) * 4 + c)];
        }
      for (int c = 0; c < 4; ++c) left[static_cast<std::size_t>(r * 4 + c)] = work[static_cast<std::size_t>(c)];
    }
    // Right part of [0, hi] from lo / hi: the last poles of each level.
    const double s = hi == 0.0 ? 0.0 : lo / hi;
    // The relative start rescales to the part already cut: for piece 2 of 4, counted from 0, hi is
    // 0.75, lo is 0.5 and s is 2/3. This array fills from its last pole towards its first.
    std::vector<double> right(static_cast<std::size_t>(n * 4));
    for (int c = 0; c < 4; ++c)
      right[static_cast<std::size_t>((n - 1) * 4 + c)] = left[static_cast<std::size_t>((n - 1) * 4 + c)];
    for (int r = 1; r < n; ++r) {
      for (int i = 0; i < n - r; ++i)
        for (int c = 0; c < 4; ++c) {
          double& v = left[static_cast<std::size_t>(i * 4 + c)];
          v = (1.0 - s) * v + s * left[static_cast<std::size_t>((i + 1) * 4 + c)];
        }
      for (int c = 0; c < 4; ++c)
        right[static_cast<std::size_t>((n - 1 - r) * 4 + c)] = left[static_cast<std::size_t>((n - 1 - r) * 4 + c)];
    }
    // Pieces lie one after another: with order 4, piece 1 starts at double 16.
    std::copy(right.begin(), right.end(), out + j * n * 4);
  }
  *status = 0;
}

void h270(const double point[2], const double origin[2], const double* cos_angle, const double* sin_angle,
          double out[2]) {
  out[0] = out[1] = 0.0;
  if (auto st = zjhost::enter("h270")) return;
  const double x = point[0] - origin[0], y = point[1] - origin[1];
  // Gives the coordinates in axes turned by the angle: with cosine 0 and sine 1, the offset (0, 1)
  // becomes (1, 0).
  out[0] = *cos_angle * x + *sin_angle * y;
  out[1] = -*sin_angle * x + *cos_angle * y;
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
  for (int a = 0; a < surface->n_u; ++a)
    deboor(surface->order_v, surface->n_v, surface->knots_v, surface->poles + a * surface->n_v * 4, 4, v,
           &column[static_cast<std::size_t>(a * 4)]);
  double h[4];
  deboor(surface->order_u, surface->n_u, surface->knots_u, column.data(), 4, u, h);
  // The weight is divided out only here, because the pass along u needs homogeneous values from
  // the pass along v.
  for (int i = 0; i < 3; ++i) out[i] = h[3] == 0.0 ? h[i] : h[i] / h[3];
}
int allocations(const std::string& label) {
  // Counts the blocks made under the label since the last reset, including those already freed.
  auto it = labelled().made.find(label);
  return it == labelled().made.end() ? 0 : it->second;
}
}  // namespace zjhost::ev
