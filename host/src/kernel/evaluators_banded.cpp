// The evaluator library's math error stack, its banded LU solver and the transform
// of homogeneous points.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/system.h"

// Solves square linear systems whose entries lie near the diagonal, by LU factorisation with row
// interchanges, and keeps a stack of math error numbers that the setup and decomposition push to
// on failure. A matrix goes through msetup_banded, mset_banded, mdecompose_banded and
// msolve_banded in that order, then mdispose_banded; the factors overwrite the entries, so entries
// are set before decomposing. Row i is a strip starting at column i - p: with p = 1 and width 4,
// entry (2, 1) is a[8] and (2, 4) is a[11]. Separate helpers transform homogeneous points and
// reduce a value to one period.
struct MBANDED {
  int n = 0;
  int p = 0;
  int width = 0;  // 3p + 1: p below the diagonal, 2p above after interchanges
  std::vector<double> a;
  std::vector<int> pivots;
  bool decomposed = false;
  double& at(int i, int j) { return a[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) + static_cast<std::size_t>(j - i + p)]; }
  double at(int i, int j) const { return a[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) + static_cast<std::size_t>(j - i + p)]; }
};

namespace {
struct MathErrors {
  std::vector<int> numbers;
  int live_matrices = 0;
};
MathErrors& me() {
  static MathErrors m;
  return m;
}
[[maybe_unused]] const bool kMathReset = (zjhost::register_reset_hook("math errors", [] { me() = MathErrors{}; }), true);
}  // namespace

void merrorpush(const char* name, int number, int severity) {
  zjhost::enter("merrorpush", name, number, severity);
  me().numbers.push_back(number);
}
int merrorlevel() { return static_cast<int>(me().numbers.size()); }
int merrornum() { return me().numbers.empty() ? 0 : me().numbers.back(); }
void merrorflush() { me().numbers.clear(); }

MBANDED* msetup_banded(int n, int half_bandwidth) {
  if (auto st = zjhost::enter("msetup_banded", n, half_bandwidth)) {
    merrorpush("", MERROR_BANDED_STORAGE, 4);
    return nullptr;
  }
  if (n < 1 || half_bandwidth < 0 || half_bandwidth > 1000 || n > 1000000) {
    merrorpush("", MERROR_BANDED_SIZE, 4);
    return nullptr;
  }
  if (zjhost::faults().allocation_fails()) {
    merrorpush("", MERROR_BANDED_STORAGE, 4);
    return nullptr;
  }
  auto* m = new MBANDED;
  m->n = n;
  m->p = half_bandwidth;
  m->width = 3 * half_bandwidth + 1;
  m->a.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m->width), 0.0);
  m->pivots.assign(static_cast<std::size_t>(n), 0);
  ++me().live_matrices;
  return m;
}

void mset_banded(MBANDED* m, int row, int column, double value) {
  // at() checks no range: with p = 1, entry (2, 0) would land in a[7], which belongs to row 1.
  if (m == nullptr || row < 0 || column < 0 || row >= m->n || column >= m->n || std::abs(row - column) > m->p) {
    zjhost::misuse(zjhost::kStrictBadArgument, "mset_banded: entry (%d, %d) outside the band", row, column);
    return;
  }
  m->at(row, column) = value;
}

void mdecompose_banded(MBANDED* m) {
  if (auto st = zjhost::enter("mdecompose_banded")) {
    merrorpush("", *st, 4);
    return;
  }
  if (m == nullptr) return;
  const int n = m->n, p = m->p;
  for (int k = 0; k < n; ++k) {
    const int last_row = std::min(n - 1, k + p);
    int r = k;
    for (int i = k + 1; i <= last_row; ++i)
      if (std::abs(m->at(i, k)) > std::abs(m->at(r, k))) r = i;
    m->pivots[static_cast<std::size_t>(k)] = r;
    // The pivot row can come from as far down as k + p and reaches p columns further right, so an
    // interchange can fill row k up to column k + 2p.
    const int last_col = std::min(n - 1, k + 2 * p);
    // Swapping from column k on leaves the multipliers of earlier columns where they are, so
    // msolve_banded has to interleave interchanges and elimination in the same order.
    if (r != k)
      for (int j = k; j <= last_col; ++j) std::swap(m->at(k, j), m->at(r, j));
    const double pivot = m->at(k, k);
    if (pivot == 0.0 || !std::isfinite(pivot)) {
      merrorpush("", MERROR_BANDED_SINGULAR, 4);
      return;
    }
    for (int i = k + 1; i <= last_row; ++i) {
      const double l = m->at(i, k) / pivot;
      m->at(i, k) = l;
      if (l == 0.0) continue;
      for (int j = k + 1; j <= last_col; ++j) m->at(i, j) -= l * m->at(k, j);
    }
  }
  m->decomposed = true;
}

void msolve_banded(const MBANDED* m, double* b) {
  if (m == nullptr || b == nullptr || !m->decomposed) {
    zjhost::misuse(zjhost::kStrictBadArgument, "msolve_banded: matrix not decomposed");
    return;
  }
  const int n = m->n, p = m->p;
  // For rows (1, 2) and (2, 0) with b = (5, 2), the interchange gives b = (2, 5), multiplier 0.5
  // makes it (2, 4), and back substitution yields x = (1, 2).
  for (int k = 0; k < n; ++k) {
    const int r = m->pivots[static_cast<std::size_t>(k)];
    if (r != k) std::swap(b[k], b[r]);
    for (int i = k + 1; i <= std::min(n - 1, k + p); ++i) b[i] -= m->at(i, k) * b[k];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j <= std::min(n - 1, i + 2 * p); ++j) s -= m->at(i, j) * b[j];
    b[i] = s / m->at(i, i);
  }
}

void mdispose_banded(MBANDED* m) {
  if (m == nullptr) return;
  --me().live_matrices;
  delete m;
}

void h101(const double matrix[16], const int* count, double* points) {
  if (matrix == nullptr || count == nullptr || points == nullptr) return;
  for (int k = 0; k < *count; ++k) {
    double* q = points + 4 * k;
    // w scales the matrix's last column, so a point with w = 0 is not translated; q[3] itself
    // stays as it was and nothing is divided by it.
    const double w = q[3];
    double out[3];
    for (int i = 0; i < 3; ++i)
      out[i] = matrix[4 * i] * q[0] + matrix[4 * i + 1] * q[1] + matrix[4 * i + 2] * q[2] + matrix[4 * i + 3] * w;
    for (int i = 0; i < 3; ++i) q[i] = out[i];
  }
}

void h002(double* x, const double* period) {
  if (x == nullptr || period == nullptr || !(*period > 0.0) || !std::isfinite(*x)) return;
  double r = std::fmod(*x, *period);
  if (r < 0.0) r += *period;
  // With period 360, -30 becomes 330, but -1e-20 + 360 rounds to 360 itself; this keeps the result
  // below the period.
  if (r >= *period) r = 0.0;
  *x = r;
}

namespace zjhost::ev {
int live_banded() { return me().live_matrices; }
}  // namespace zjhost::ev
