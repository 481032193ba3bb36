// B-spline utilities of the surface converters: the basis, knot vectors (clamped,
// extended, in fraction space, merged for a common degree), interpolation sites
// and the tensor-product grid interpolation with banded systems.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"

namespace {
// The absolute and relative tolerances go together into the tol_ comparisons, so the range check
// on a parameter and the splitting and merging of knots all decide equality alike.
constexpr double kAbs = 1e-10;
constexpr double kRel = 1e-15;
constexpr double kGolden = 0.61803;
constexpr double kMinWeight = 1e-7;
constexpr int kGoldenMaxSteps = 4000;  // a finite interval collapses long before
// This caps the poles of a grid, the sites along one direction and the knots of a merged vector.
// At four doubles a pole, a full grid takes 128,000,000 bytes.
constexpr std::size_t kMaxPoles = 4000000;

constexpr const char* kSource = "varnel/no/ind/bspline";

void push(int number) { merrorpush("", number, 4); }

// A block of `count` values; null (an error on the math stack) for none. Storage the
// host cannot give is the storage error, never a failed fit the caller would refit.
template <class T>
T* take(std::size_t count, const char* what) {
  if (count == 0) {
    push(kBsplErrEmpty);
    return nullptr;
  }
  // The storage is raw and no constructor runs, so T has to be a plain type such as double or
  // BsplKnot, and the caller fills it before reading it.
  void* p = SM_alloc(count * sizeof(T));
  if (p == nullptr) varnel::no_storage(kSource, __LINE__, "the %zu %s", count, what);
  return static_cast<T*>(p);
}

// Context that lets golden_section_max, which knows only a function of x, climb one basis function
// out of the p + s on a knot vector. The knots are borrowed and must outlive the search.
struct BasisAt {
  int p;
  int s;
  const double* knots;
  int index;
};

// Only the p + 1 functions from first on can be nonzero at x, so an index outside that window
// gives 0. A failed evaluation also gives 0, and the caller learns of it from the error level
// alone.
double bspl_basis_at(void* context, double x) {
  const auto* b = static_cast<const BasisAt*>(context);
  std::vector<double> values(static_cast<std::size_t>(b->p + 1));
  int first = 0;
  if (!bspl_eval_basis(b->p, b->s, b->knots, x, &first, values.data())) return 0.0;
  const int k = b->index - first;
  return k >= 0 && k <= b->p ? values[static_cast<std::size_t>(k)] : 0.0;
}

// Moves every homogeneous point of the rows by t.
void translate_rows(double** rows, int n_rows, int n_points, const double t[3]) {
  // With the offset in the fourth column, a product with this matrix adds w times t to the first
  // three components and leaves w alone. For w = 2 and t[0] = 3 the first component grows by 6.
  const double m[16] = {1, 0, 0, t[0], 0, 1, 0, t[1], 0, 0, 1, t[2], 0, 0, 0, 1};
  for (int j = 0; j < n_rows; ++j) h101(m, &n_points, rows[j]);
}
}  // namespace

// Bisects for the index i with knots[i] <= x < knots[i + 1]. A value below the range ends at lo
// and one at or past the last knot ends at hi - 1, so callers that need a span of nonzero width
// must clamp the result.
int bspl_find_span(double x, const double* knots, int lo, int hi) {
  while (lo + 1 < hi) {
    const int mid = (lo + hi) / 2;
    if (x >= knots[mid])
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// Builds the order values that can be nonzero on the span by raising the degree one step at a time
// in place. For order 2, knots 0, 0, 1, 1, span 1 and x = 0.25, left is 0.25 and right 0.75,
// giving values 0.75 and 0.25 with first = 0.
void bspl_basis_values(double x, int order, const double* knots, int span, double* values, int* first) {
  const int p = order - 1;
  *first = span - p;
  if (order < 1) return;
  std::vector<double> left(static_cast<std::size_t>(order)), right(static_cast<std::size_t>(order));
  values[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[static_cast<std::size_t>(j)] = x - knots[span + 1 - j];
    right[static_cast<std::size_t>(j)] = knots[span + j] - x;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double denominator = right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
      // Repeated knots can make the denominator zero; the term is then taken as 0, which keeps a
      // NaN out of the later values.
      const double temp = denominator == 0.0 ? 0.0 : values[r] / denominator;
      values[r] = saved + right[static_cast<std::size_t>(r + 1)] * temp;
      saved = left[static_cast<std::size_t>(j - r)] * temp;
    }
    values[j] = saved;
  }
}

bool bspl_eval_basis(int p, int s, const double* knots, double x, int* first, double* values) {
  // The null test has to come before the range test, which reads the knots. A vector of degree p
  // with s spans holds s + 2p + 1 knots, so s + 2p is its last index.
  if (p < 0 || s < 1 || knots == nullptr || !tol_in_range(x, knots[0], knots[s + 2 * p], kAbs, kRel)) {
    push(kBsplErrOutside);
    return false;
  }
  // A value just below the first knot finds span 0; the span stays where the basis lives.
  const int span = std::clamp(bspl_find_span(x, knots, 0, s + 2 * p), p, p + s - 1);
  // At the upper end of the clamped cubic 0, 0, 0, 0, 1, 1, 1, 1 the search returns 6, and the
  // clamp brings it to 3, the only span with width. The array values must hold p + 1 entries.
  bspl_basis_values(x, p + 1, knots, span, values, first);
  return true;
}

// Writes the 2n + 2 knots of a single span of degree n that covers at least 0 to 1. With lo =
// -0.2, hi = 0.9 and n = 3 it gives four knots of -0.2 and four of 1.
void bspl_clamped_knots(double lo, double hi, double* knots, int n) {
  for (int i = 0; i <= n; ++i) knots[i] = std::min(lo, 0.0);
  for (int i = n + 1; i <= 2 * n + 1; ++i) knots[i] = std::max(hi, 1.0);
}

// Widens a clamped vector to reach lo and hi, replacing *knots and raising *s. Each old end moved
// inside keeps p - 1 copies, which leaves first-derivative continuity there. For p = 3, knots 0,
// 0, 0, 0, 1, 1, 1, 1 and lo = -0.5 the result is four of -0.5, two of 0 and four of 1, so s goes
// from 1 to 3.
bool bspl_extend_knots(double lo, double hi, double** knots, int p, int* s) {
  const int n = *s + 2 * p + 1;
  const double* old = *knots;
  const double first = old[0] - 1e-10;
  const double last = old[n - 1] + 1e-10;
  const bool bottom = !(lo >= first);
  const bool top = !(hi <= last);
  if ((!bottom && !top) || p < 1) return true;
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(n + 2 * p));
  if (bottom) {
    out.insert(out.end(), static_cast<std::size_t>(p + 1), lo);
    out.insert(out.end(), static_cast<std::size_t>(p - 1), old[0]);
  }
  // The p + 1 copies at an extended end are skipped here, because the new end knots and the p - 1
  // inner copies stand in for them.
  const int from = bottom ? p + 1 : 0;
  const int to = top ? *s + p : n;  // exclusive
  for (int i = from; i < to; ++i) out.push_back(old[i]);
  if (top) {
    out.insert(out.end(), static_cast<std::size_t>(p - 1), old[n - 1]);
    out.insert(out.end(), static_cast<std::size_t>(p + 1), hi);
  }
  auto* fresh = take<double>(out.size(), "knots of an extended knot vector");
  if (fresh == nullptr) return false;
  std::copy(out.begin(), out.end(), fresh);
  // The old vector is freed only once the new one is filled, so a failure or a throw before this
  // leaves the caller's vector intact and still the caller's to free. It must have come from
  // SM_alloc.
  SM_free(*knots);
  *knots = fresh;
  *s += (bottom ? p - 1 : 0) + (top ? p - 1 : 0);
  return true;
}

// Maps a curve's knots to fractions of its parameter range, then extends them to cover lo to hi.
// With start 2 and span 4 a knot at 3 becomes 0.25. Returns 0, or -1 with *knots null; on success
// the caller owns the vector, and *s may have grown.
int bspl_curve_fraction_knots(const BsplCurve* curve, double lo, double hi, int p, int* s, int knot_count,
                              const double* spline_knots, double** knots) {
  *knots = nullptr;
  const double* source = nullptr;
  long long count = knot_count;  // a stored pole count and order may sum past the int range
  if (curve != nullptr && curve->kind == 8) {
    source = spline_knots;
  } else if (curve != nullptr && curve->kind == 9 && curve->bcurve != nullptr) {
    source = curve->bcurve->knots;
    count = static_cast<long long>(curve->bcurve->n_poles) + curve->bcurve->order;
  } else {
    push(kBsplErrCurveKind);
    return -1;
  }
  if (curve->span == 0.0 || !std::isfinite(curve->span)) {
    push(kBsplErrZeroSpan);
    return -1;
  }
  if (source == nullptr || p < 0 || *s < 1 || count < *s + 2LL * p + 1) {
    push(kBsplErrEmpty);
    return -1;
  }
  const int n = *s + 2 * p + 1;
  double* out = take<double>(static_cast<std::size_t>(n), "knots of a curve in fraction space");
  if (out == nullptr) return -1;
  // A curve that already runs from 0 to 1 has its knots copied unchanged, which spares them the
  // rounding of the division.
  const bool unit = curve->start == 0.0 && curve->start + curve->span == 1.0;
  for (int i = 0; i < n; ++i) out[i] = unit ? source[i] : (source[i] - curve->start) / curve->span;
  // A negative span turns the order round, and the span search needs ascending knots. With start 1
  // and span -1, knots 0, 1 map to 1, 0 and are reversed to 0, 1.
  if (!unit && curve->span < 0.0) std::reverse(out, out + n);
  bool extended = false;
  try {
    extended = bspl_extend_knots(lo, hi, &out, p, s);
  } catch (...) {
    varnel::clean_up("SM_free", [out] { SM_free(out); });
    throw;
  }
  if (!extended) {
    SM_free(out);
    return -1;
  }
  *knots = out;
  return 0;
}

// Groups equal neighbours into records numbered from 1, slot 0 being left unused. Each repeat of a
// knot costs one order of continuity: in a cubic a simple knot has continuity 2, and an end knot
// held four times has -1.
BsplKnot* bspl_distinct_knots(int p, int s, const double* knots, int* count) {
  *count = 0;
  const int n = s + 2 * p + 1;
  if (n < 1 || knots == nullptr) {
    push(kBsplErrEmpty);
    return nullptr;
  }
  int distinct = 1;
  // This count and the filling loop below must use the same comparison, or the records would run
  // past the block.
  for (int i = 1; i < n; ++i)
    if (tol_greater(knots[i], knots[i - 1], kAbs, kRel)) ++distinct;
  auto* records = take<BsplKnot>(static_cast<std::size_t>(distinct) + 1, "distinct knots of a knot vector");
  if (records == nullptr) return nullptr;
  int r = 1;
  records[r] = {knots[0], 1, p - 1};
  for (int i = 1; i < n; ++i) {
    if (tol_greater(knots[i], knots[i - 1], kAbs, kRel)) {
      records[++r] = {knots[i], 1, p - 1};
    } else {  // equal (an unsorted vector is read as equal, never past the count)
      ++records[r].multiplicity;
      --records[r].continuity;
    }
  }
  *count = distinct;
  return records;
}

// Merges two ascending record lists for a common degree e, numbering the result from 1 as well. An
// empty result returns null.
BsplKnot* bspl_merge_distinct_knots(int count1, const BsplKnot* records1, int count2, const BsplKnot* records2,
                                    int e, int* count) {
  *count = 0;
  std::vector<BsplKnot> all;
  all.reserve(static_cast<std::size_t>(std::max(0, count1) + std::max(0, count2)));
  int i = 1, j = 1;
  while (i <= count1 || j <= count2) {
    if (j > count2 || (i <= count1 && tol_less(records1[i].value, records2[j].value, kAbs, kRel)))
      all.push_back(records1[i++]);
    else
      all.push_back(records2[j++]);
  }
  std::vector<BsplKnot> merged;
  for (std::size_t m = 0; m < all.size();) {
    BsplKnot k = all[m];
    // Each input list holds distinct values, so a knot meets at most one partner and looking one
    // record ahead is enough. The lower continuity wins, since the result must be able to
    // represent both inputs.
    if (m + 1 < all.size() && tol_equal(all[m + 1].value, k.value, kAbs, kRel)) {
      k.continuity = std::min(k.continuity, all[m + 1].continuity);
      m += 2;
    } else {
      m += 1;
    }
    // Raising the degree must not make a knot smoother, so its multiplicity grows instead. A knot
    // of continuity 2 gets 3 copies at degree 5, and an end knot of continuity -1 gets 6.
    k.multiplicity = e - k.continuity;
    merged.push_back(k);
  }
  auto* records = take<BsplKnot>(merged.size() + 1, "distinct knots of a merged knot vector");
  if (records == nullptr || merged.empty()) {
    if (records != nullptr) SM_free(records);
    return nullptr;
  }
  std::copy(merged.begin(), merged.end(), records + 1);
  *count = static_cast<int>(merged.size());
  return records;
}

double* bspl_expand_knots(int count, BsplKnot* records, int e, int* spans) {
  *spans = 0;
  long long total = 0;
  for (int i = 1; i <= count; ++i) {
    // Multiplicities are worked out again from the continuity, so a caller's change to the
    // continuity takes effect; the records are altered in place. A continuity above e yields no
    // copies.
    records[i].multiplicity = e - records[i].continuity;
    total += std::max(0, records[i].multiplicity);
  }
  // Two clamped ends alone need 2e + 2 knots. At e = 3 that is 8 knots, and 8 - 6 - 1 leaves one
  // span.
  if (total < 2LL * e + 2 || total > static_cast<long long>(kMaxPoles)) {
    push(kBsplErrEmpty);
    return nullptr;
  }
  auto* knots = take<double>(static_cast<std::size_t>(total), "knots of a merged knot vector");
  if (knots == nullptr) return nullptr;
  std::size_t k = 0;
  for (int i = 1; i <= count; ++i)
    for (int m = 0; m < records[i].multiplicity; ++m) knots[k++] = records[i].value;
  *spans = static_cast<int>(total) - 2 * e - 1;
  return knots;
}

// Splits both vectors into distinct knots, merges them and writes them out at degree e. Each step
// runs only if the one before gave records, so a failure at any of them ends in -1 with *knots
// null and *spans 0.
int merge_knot_vectors(const double* knots1, int degree1, int spans1, const double* knots2, int degree2,
                       int spans2, int e, double** knots, int* spans) {
  *knots = nullptr;
  *spans = 0;
  int c1 = 0, c2 = 0, c = 0;
  // The knot records are given back on every path, a passing host error included.
  const varnel::HostArray<BsplKnot> r1(bspl_distinct_knots(degree1, spans1, knots1, &c1));
  const varnel::HostArray<BsplKnot> r2(r1.get() == nullptr ? nullptr
                                                           : bspl_distinct_knots(degree2, spans2, knots2, &c2));
  const varnel::HostArray<BsplKnot> merged(
      r2.get() == nullptr ? nullptr : bspl_merge_distinct_knots(c1, r1.get(), c2, r2.get(), e, &c));
  if (merged.get() != nullptr) *knots = bspl_expand_knots(c, merged.get(), e, spans);
  return *knots == nullptr ? -1 : 0;
}

// Narrows lo to hi around the maximum of a function with a single peak, at one new evaluation a
// step. From 0 to 1 the probes are 0.38197 and 0.61803; if the left is higher, hi becomes 0.61803,
// the left probe serves as the right one, and the new left probe is about 0.23607.
void golden_section_max(double (*f)(void*, double), void* context, double lo, double hi, double* x,
                        double* value) {
  const double c = (hi - lo) * kGolden;
  double x1 = hi - c, f1 = f(context, x1);
  double x2 = lo + c, f2 = f(context, x2);
  // The search ends when the probes meet or cross. An interval of zero width starts that way and
  // returns its own end.
  for (int step = 0; x2 > x1 && step < kGoldenMaxSteps; ++step) {
    if (f1 > f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - (hi - lo) * kGolden;
      f1 = f(context, x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + (hi - lo) * kGolden;
      f2 = f(context, x2);
    }
  }
  *x = x1;
  *value = f1;
}

// Gives one site to each of the p + s basis functions: the two ends of the vector, and for the
// others the peak of the function on its support. For knots 0, 0, 0, 1, 1, 1 with p = 2 the sites
// are 0, about 0.5 and 1.
bool bspl_interpolation_sites(int p, int s, const double* knots, double** sites, int* count) {
  *sites = nullptr;
  *count = 0;
  if (p < 0 || s < 1 || static_cast<long long>(p) + s > static_cast<long long>(kMaxPoles)) {
    push(kBsplErrEmpty);
    return false;
  }
  const int n = p + s;
  auto* out = take<double>(static_cast<std::size_t>(n), "interpolation sites of a grid fit");
  if (out == nullptr) return false;
  const int level = merrorlevel();
  out[0] = knots[0];
  for (int i = 1; i < n - 1; ++i) {
    BasisAt b{p, s, knots, i};
    double value = 0.0;
    golden_section_max(bspl_basis_at, &b, knots[i], knots[i + p + 1], &out[i], &value);
  }
  out[n - 1] = knots[s + 2 * p];
  // The search cannot report a failed evaluation, because bspl_basis_at turns it into 0, so the
  // error level is compared with its value on entry.
  if (merrorlevel() > level) {
    SM_free(out);
    return false;
  }
  *sites = out;
  *count = n;
  return true;
}

// Row j holds the basis values at site j, and the matrix comes back already decomposed, ready for
// msolve_banded. On success the caller owns both the matrix and the work block.
bool bspl_collocation_matrix(int p, int s, const double* knots, const double* sites, int count, MBANDED** matrix,
                             double** work) {
  *matrix = nullptr;
  *work = nullptr;
  const int level = merrorlevel();
  MBANDED* m = msetup_banded(count, p);
  if (m == nullptr) {
    // Refused storage (not a size the solver refuses) is the storage error.
    if (merrornum() == MERROR_BANDED_STORAGE)
      varnel::no_storage(kSource, __LINE__, "a banded matrix of %d rows", count);
    return false;
  }
  double* values = nullptr;
  try {
    values = take<double>(static_cast<std::size_t>(p) + 1, "basis values of a collocation matrix");
  } catch (...) {
    varnel::clean_up("mdispose_banded", [m] { mdispose_banded(m); });
    throw;
  }
  if (values == nullptr) {
    mdispose_banded(m);
    return false;
  }
  try {
    // On a clamped vector only the first function is nonzero at the first knot and only the last
    // at the last knot, so the end rows are plain unit rows.
    mset_banded(m, 0, 0, 1.0);
    mset_banded(m, count - 1, count - 1, 1.0);
    for (int j = 1; j < count - 1; ++j) {
      int first = 0;
      if (!bspl_eval_basis(p, s, knots, sites[j], &first, values)) break;
      for (int k = 0; k <= p; ++k) {
        const int column = first + k;
        // Storage reaches only p columns to each side of the diagonal. A site inside the support
        // of its own function keeps its p + 1 values within that band.
        if (column >= 0 && column < count && std::abs(column - j) <= p) mset_banded(m, j, column, values[k]);
      }
    }
    if (merrorlevel() == level) mdecompose_banded(m);
  } catch (...) {  // a host error: the matrix and the basis values go back first
    varnel::clean_up("mdispose_banded", [m] { mdispose_banded(m); });
    varnel::clean_up("SM_free", [values] { SM_free(values); });
    throw;
  }
  if (merrorlevel() > level) {
    mdispose_banded(m);
    SM_free(values);
    return false;
  }
  *matrix = m;
  *work = values;
  return true;
}

namespace {
// The sites and matrices of one grid interpolation, given back in every case.
struct GridWork {
  double* su = nullptr;
  double* sv = nullptr;
  MBANDED* matrix = nullptr;
  double* work = nullptr;
  std::vector<double> column;
  ~GridWork() {
    release_matrix();
    free_quietly(su);
    free_quietly(sv);
  }
  // The members are cleared before anything is given back, so the destructor can run this again
  // after an explicit call without a double release.
  void release_matrix() noexcept {
    MBANDED* m = matrix;
    double* w = work;
    matrix = nullptr;
    work = nullptr;
    if (m != nullptr) varnel::clean_up("mdispose_banded", [m] { mdispose_banded(m); });
    free_quietly(w);
  }
  static void free_quietly(double* p) noexcept {
    if (p != nullptr) varnel::clean_up("SM_free", [p] { SM_free(p); });
  }
};

// Pole rows in labelled blocks (the row pointers and one block of poles), given back
// when a host error passes before they are handed on.
struct HeldPoleRows {
  double** rows = nullptr;
  double* poles = nullptr;
  HeldPoleRows() = default;
  HeldPoleRows(const HeldPoleRows&) = delete;
  HeldPoleRows& operator=(const HeldPoleRows&) = delete;
  ~HeldPoleRows() {
    for (void* p : {static_cast<void*>(poles), static_cast<void*>(rows)})
      if (p != nullptr) varnel::clean_up("evfree", [p] { evfree(p); });
  }
  // Hands over the row pointers alone; the pole block stays reachable through rows[0], where
  // bspl_free_pole_rows finds it.
  double** release() {
    double** out = rows;
    rows = nullptr;
    poles = nullptr;
    return out;
  }
};
}  // namespace

// Samples the surface at every pair of sites, then solves along u for each row and along v for
// each column, which turns the samples into poles in place. Each of the nv rows must hold 4 * nu
// doubles. After a false return the rows hold unfinished values.
bool SURF_fit_grid_banded(BsplSurfaceCallback callback, void* context, int pu, int su, const double* ku, int pv,
                          int sv, const double* kv, double** rows) {
  GridWork g;
  int nu = 0, nv = 0;
  if (!bspl_interpolation_sites(pu, su, ku, &g.su, &nu) || !bspl_interpolation_sites(pv, sv, kv, &g.sv, &nv))
    return false;
  // The systems are solved near the origin: the surface's centre is moved there.
  double centre[3] = {0.0, 0.0, 0.0};
  // Whatever the callback, a context that is not null must be a BsplSurfaceContext, as it is read
  // here as well.
  const auto* ctx = static_cast<const BsplSurfaceContext*>(context);
  if (ctx != nullptr && ctx->eval != nullptr && ctx->eval->surface != nullptr) {
    const double* box = ctx->eval->box;
    const double u = 0.5 * (box[0] + box[1]), v = 0.5 * (box[2] + box[3]);
    const int kind = 7;
    double out[6];
    int error = 0;
    evsrfe(ctx->eval->surface, &kind, &u, &v, out, &error);
    // If the centre cannot be evaluated it stays at the origin and the fit goes on without the
    // shift.
    if (error == 0 && std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]))
      std::copy(out, out + 3, centre);
  }
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) callback(context, g.su[i], g.sv[j], rows[j] + 4 * i);
  const double minus[3] = {-centre[0], -centre[1], -centre[2]};
  // The solves are linear in the samples, so shifting the samples by minus the centre and the
  // poles back by the centre changes the rounding and not the surface.
  translate_rows(rows, nv, nu, minus);

  if (!bspl_collocation_matrix(pu, su, ku, g.su, nu, &g.matrix, &g.work)) return false;
  g.column.resize(static_cast<std::size_t>(std::max(nu, nv)));
  // One decomposition serves every right-hand side, four components to a row. With nu = 6 and nv =
  // 4 this pass makes 16 solves and the one along v 24.
  for (int j = 0; j < nv; ++j)
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i < nu; ++i) g.column[static_cast<std::size_t>(i)] = rows[j][4 * i + c];
      msolve_banded(g.matrix, g.column.data());
      for (int i = 0; i < nu; ++i) rows[j][4 * i + c] = g.column[static_cast<std::size_t>(i)];
    }
  // The u matrix has to go back before the next call, which sets the same two pointers to null at
  // its start and would lose it.
  g.release_matrix();
  if (!bspl_collocation_matrix(pv, sv, kv, g.sv, nv, &g.matrix, &g.work)) return false;
  for (int i = 0; i < nu; ++i)
    for (int c = 0; c < 4; ++c) {
      for (int j = 0; j < nv; ++j) g.column[static_cast<std::size_t>(j)] = rows[j][4 * i + c];
      msolve_banded(g.matrix, g.column.data());
      for (int j = 0; j < nv; ++j) rows[j][4 * i + c] = g.column[static_cast<std::size_t>(j)];
    }
  g.release_matrix();
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      if (!(rows[j][4 * i + 3] >= kMinWeight)) {
        push(kBsplErrWeight);
        return false;
      }
  translate_rows(rows, nv, nu, centre);
  return true;
}

// Allocates the pole grid, fits it and hands it over in *rows, to be freed with
// bspl_free_pole_rows. The header is filled before the checks, so success is told by *rows not
// being null and not by the header.
void get_cntrlpts(const OldSurfaceEval* eval, BsplSurfaceCallback callback, int pu, int su, const double* ku,
                  int pv, int sv, const double* kv, double*** rows, BsplSurfaceHeader* header) {
  *rows = nullptr;
  header->n_u = pu + su;
  header->n_v = pv + sv;
  header->order_u = pu + 1;
  header->order_v = pv + 1;
  header->closed_u = 0;
  header->closed_v = 0;
  const long long nu = header->n_u, nv = header->n_v;
  if (pu < 0 || pv < 0 || su < 1 || sv < 1 || nu * nv > static_cast<long long>(kMaxPoles)) {
    push(kBsplErrEmpty);
    return;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(nv) * sizeof(double*);
  const std::size_t pole_bytes = static_cast<std::size_t>(nu * nv) * 4 * sizeof(double);
  // Owns both blocks until the fit succeeds: a failed fit, or a raise while the second block is
  // allocated, gives back what was taken.
  HeldPoleRows held;
  held.rows = varnel::storage_or_raise(static_cast<double**>(evallo("get_cntrlpts:1", &row_bytes)), kSource,
                                       __LINE__, "the pole rows of a grid fit");
  held.poles = varnel::storage_or_raise(static_cast<double*>(evallz("get_cntrlpts:2", &pole_bytes)), kSource,
                                        __LINE__, "the poles of a grid fit");
  // All rows lie in one block, u running fastest. With nu = 5, row 2 starts at double 40.
  for (long long j = 0; j < nv; ++j) held.rows[j] = held.poles + 4 * nu * j;
  BsplSurfaceContext context{eval, 0};
  if (!SURF_fit_grid_banded(callback, &context, pu, su, ku, pv, sv, kv, held.rows)) return;
  *rows = held.release();
}

void bspl_free_pole_rows(double** rows) {
  if (rows == nullptr) return;
  // rows[0] is the start of the single pole block, so it must be read before the pointer array
  // goes, and the row pointers must not have been reordered.
  evfree(rows[0]);
  evfree(rows);
}
