// Ruled and blend surfaces of V9 faces rebuilt as B-surfaces: the degrees and knots
// come exactly from the defining curves (the ruled surface between two B-curves, or a
// B-curve and a point; the blend over three old splines), and the poles from grid
// interpolation of the old surface.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"

namespace {
constexpr int kRuledKind = 21;
constexpr int kRuledThroughRecord = 16;
constexpr int kBlendKind = 23;
constexpr int kPointCurve = 2;
constexpr int kOldSpline = 8;
constexpr int kBcurveData = 9;
constexpr int kBlendDegree = 9;
constexpr int kSplineDegree = 3;
constexpr int kBlendVDegree = 2;
constexpr int kBlendRetries = 3;
constexpr double kSameParameter = 1e-7;
// Poles a rebuilt surface may have, as the grid interpolation allows.
constexpr long long kMaxPoles = 4000000;
constexpr const char* kSource = "varnel/no/ind/ruled_blend_bsurfaces";

// The ruled surface's own evaluation as the grid interpolation calls it.
double ruled_surface_grid_cb(void* context, double u, double v, double point[4]) {
  const auto* ctx = static_cast<const BsplSurfaceContext*>(context);
  ruled_surface_eval_cb(ctx->eval->surface, &u, &v, point);
  return 1.0;
}
double blend_surface_grid_cb(void* context, double u, double v, double point[4]) {
  const auto* ctx = static_cast<const BsplSurfaceContext*>(context);
  blend_surface_eval_cb(ctx->eval->surface, &u, &v, point);
  return 1.0;
}

// A labelled block given back when it goes out of scope unless handed on; a failing
// give-back is recorded and goes no further.
class LabelledBlock {
 public:
  explicit LabelledBlock(void* block = nullptr) : block_(block) {}
  ~LabelledBlock() { reset(); }
  LabelledBlock(const LabelledBlock&) = delete;
  LabelledBlock& operator=(const LabelledBlock&) = delete;
  void* get() const { return block_; }
  void* release() {
    void* out = block_;
    block_ = nullptr;
    return out;
  }
  void reset() noexcept {
    void* p = release();
    if (p != nullptr) varnel::clean_up("evfree", [p] { evfree(p); });
  }

 private:
  void* block_ = nullptr;
};

// Pole rows from the grid interpolation, given back on every path.
class HeldRows {
 public:
  HeldRows() = default;
  ~HeldRows() {
    if (rows_ == nullptr) return;
    LabelledBlock poles(rows_[0]);
    LabelledBlock rows(rows_);
  }
  HeldRows(const HeldRows&) = delete;
  HeldRows& operator=(const HeldRows&) = delete;
  double*** out() { return &rows_; }
  double** get() const { return rows_; }

 private:
  double** rows_ = nullptr;
};

// A labelled copy of n doubles; the storage error when the storage is refused.
double* labelled_copy(const char* label, const double* values, int n) {
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
  auto* out = varnel::storage_or_raise(static_cast<double*>(evallo(label, &bytes)), kSource, __LINE__,
                                       "the knots of a rebuilt B-surface");
  std::copy(values, values + n, out);
  return out;
}

// The poles of rows[v][4 u + c] (nu along u, nv rows) as B-surface data wants them,
// v fastest, in a labelled block; the storage error when the storage is refused.
double* poles_v_fastest(const char* label, double* const* rows, int nu, int nv) {
  const std::size_t bytes = static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv) * 4 * sizeof(double);
  auto* out = varnel::storage_or_raise(static_cast<double*>(evallo(label, &bytes)), kSource, __LINE__,
                                       "the poles of a rebuilt B-surface");
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j)
      for (int c = 0; c < 4; ++c)
        out[4 * (static_cast<std::size_t>(i) * static_cast<std::size_t>(nv) + static_cast<std::size_t>(j)) +
            static_cast<std::size_t>(c)] = rows[j][4 * i + c];
  return out;
}

// B-surface data over the knots and pole rows given (copied into labelled blocks that
// pass to the data); the storage error when any storage is refused (nothing kept then).
BSURF_DATA* assemble(const char* const labels[3], int pu, int pv, int nu, int nv, const double* ku,
                     const double* kv, double* const* rows) {
  LabelledBlock knots_u(labelled_copy(labels[0], ku, nu + pu + 1));
  LabelledBlock knots_v(labelled_copy(labels[1], kv, nv + pv + 1));
  LabelledBlock poles(poles_v_fastest(labels[2], rows, nu, nv));
  const int order_u = pu + 1, order_v = pv + 1;
  BSURF_DATA* data = varnel::storage_or_raise(
      ev43p0(&order_u, &order_v, &nu, &nv, static_cast<double*>(knots_u.get()), static_cast<double*>(knots_v.get()),
             static_cast<double*>(poles.get())),
      kSource, __LINE__, "the data of a rebuilt B-surface");
  // The data own the blocks now.
  knots_u.release();
  knots_v.release();
  poles.release();
  return data;
}

// Scratch arrays of the storage manager, given back at the end of a routine.
struct Scratch {
  std::vector<double*> blocks;
  double* keep(double* p) {
    if (p != nullptr) blocks.push_back(p);
    return p;
  }
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    for (double* p : blocks) varnel::clean_up("SM_free", [p] { SM_free(p); });
  }
};

bool is_bcurve(const ZF_CURVE_struct_s* c) { return c != nullptr && c->kind == kBcurveData && c->bcurve != nullptr; }

// A B-curve's degree, spans and knots in its fraction space over the u range; false
// (an error on the math stack) when they cannot be had.
bool fraction_knots(const ZF_CURVE_struct_s* c, double lo, double hi, int* degree, int* spans, double** knots,
                    Scratch* scratch) {
  *degree = c->bcurve->order - 1;
  *spans = c->bcurve->n_poles - *degree;
  BsplCurve curve;
  curve.kind = kBcurveData;
  curve.start = c->start;
  curve.span = c->scale;
  curve.bcurve = c->bcurve;
  if (bspl_curve_fraction_knots(&curve, lo, hi, *degree, spans, 0, nullptr, knots) != 0) return false;
  scratch->keep(*knots);
  return true;
}
}  // namespace

double ruled_surface_eval_old_cb(void* context, double u, double v, double point[4]) {
  const auto* ctx = static_cast<const BsplSurfaceContext*>(context);
  double out[12] = {};
  int error = 0;
  evsrfe(ctx->eval->surface, &ctx->derivatives, &u, &v, out, &error);
  std::copy(out, out + 3, point);
  point[3] = 1.0;
  return 1.0;
}

namespace {
// The old surface with the box and closed flags of its evaluator record.
OldSurfaceEval evaluator_of(const SURF* surface) {
  OldSurfaceEval eval;
  eval.surface = surface;
  if (surface != nullptr) {
    std::copy(surface->box, surface->box + 4, eval.box);
    std::copy(surface->closed, surface->closed + 2, eval.closed);
  }
  return eval;
}
}  // namespace

// ---------------------------------------------------------------------------
// Ruled surface
// ---------------------------------------------------------------------------
BSURF_DATA* ruled_bsurf(SURF* surface, int* status) {
  *status = 0;
  merrorflush();
  const OldSurfaceEval whole = evaluator_of(surface);
  const OldSurfaceEval* eval = &whole;
  const SURF* s = eval->surface;
  if (s == nullptr || (s->kind != kRuledKind && s->kind != kRuledThroughRecord) || eval->closed[0] != 0 ||
      eval->closed[1] != 0) {
    *status = 3;
    return nullptr;
  }
  const SURF* ruled = s->kind == kRuledKind || s->inner == nullptr ? s : s->inner;
  const double* box = eval->box;
  const bool beyond = box[0] < 0.0 || box[1] > 1.0;
  const double lo = beyond ? box[0] : 0.0, hi = beyond ? box[1] : 1.0;
  const double kv[4] = {std::min(box[2], 0.0), std::min(box[2], 0.0), std::max(box[3], 1.0), std::max(box[3], 1.0)};

  const ZF_CURVE_struct_s* c1 = ruled->curves[0];
  const ZF_CURVE_struct_s* c2 = ruled->curves[1];
  Scratch scratch;
  BsplSurfaceCallback callback = nullptr;
  int degree = 0, spans = 0;
  const double* ku = nullptr;
  bool knots_made = false;
  if (is_bcurve(c1) && is_bcurve(c2)) {
    const bool polynomial = c1->polynomial == 1 && c2->polynomial == 1;
    int p1 = 0, s1 = 0, p2 = 0, s2 = 0;
    double *k1 = nullptr, *k2 = nullptr, *merged = nullptr;
    // Two rational curves share their weight: the degrees add.
    degree = polynomial ? std::max(c1->bcurve->order, c2->bcurve->order) - 1
                        : c1->bcurve->order + c2->bcurve->order - 2;
    callback = polynomial ? ruled_surface_eval_old_cb : ruled_surface_grid_cb;
    knots_made = fraction_knots(c1, lo, hi, &p1, &s1, &k1, &scratch) &&
                 fraction_knots(c2, lo, hi, &p2, &s2, &k2, &scratch) &&
                 merge_knot_vectors(k1, p1, s1, k2, p2, s2, degree, &merged, &spans) == 0;
    ku = scratch.keep(merged);
  } else if ((is_bcurve(c1) && c2 != nullptr && c2->kind == kPointCurve) ||
             (is_bcurve(c2) && c1 != nullptr && c1->kind == kPointCurve)) {
    const ZF_CURVE_struct_s* b = is_bcurve(c1) ? c1 : c2;
    callback = b->polynomial == 1 ? ruled_surface_eval_old_cb : ruled_surface_grid_cb;
    double* k = nullptr;
    knots_made = fraction_knots(b, lo, hi, &degree, &spans, &k, &scratch);
    ku = k;
  } else {
    *status = 4;
    merrorflush();
    return nullptr;
  }

  BSURF_DATA* data = nullptr;
  if (knots_made) {
    HeldRows rows;
    BsplSurfaceHeader header;
    get_cntrlpts(eval, callback, degree, spans, ku, 1, 1, kv, rows.out(), &header);
    if (rows.get() != nullptr && merrorlevel() == 0) {
      static const char* const kLabels[3] = {"ruled_bsurf:1", "ruled_bsurf:2", "ruled_bsurf:3"};
      data = assemble(kLabels, degree, 1, header.n_u, header.n_v, ku, kv, rows.get());
    }
  }
  if (data == nullptr) {
    *status = 2;
    merrorflush();
  }
  return data;
}

// ---------------------------------------------------------------------------
// Blend surface
// ---------------------------------------------------------------------------
namespace {
// The status of a failed knot step from the math error number.
int status_of_error(int number) {
  if (number < 2000) return 1;
  if (number < 3000) return 2;
  if (number < 4000) return 3;
  return 4;
}

// The cubic knot vector of an old spline's points: its first and last parameter four
// times, every interior one twice unless it lies within 1e-7 of the next. Empty when
// the spline has fewer than two points (it bounds no span).
std::vector<double> spline_knots(const ZF_CURVE_struct_s* c) {
  std::vector<double> knots;
  const int n = c->spline != nullptr ? c->spline->count : 0;
  if (n < 2 || c->spline->elements == nullptr) return knots;
  const double* t = c->spline->elements;
  knots.assign(4, t[0]);
  for (int i = 1; i + 1 < n; ++i) {
    const double x = t[7 * i];
    if (std::fabs(t[7 * (i + 1)] - x) <= kSameParameter) continue;
    knots.push_back(x);
    knots.push_back(x);
  }
  knots.insert(knots.end(), 4, t[7 * (n - 1)]);
  return knots;
}

// Pole rows of a blend fit: nv rows of nu homogeneous poles in one block.
struct PoleRows {
  double** rows = nullptr;
  // The storage error when the storage is refused.
  void take(int nu, int nv) {
    const std::size_t row_bytes = static_cast<std::size_t>(nv) * sizeof(double*);
    const std::size_t pole_bytes = static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv) * 4 * sizeof(double);
    LabelledBlock held_rows(
        varnel::storage_or_raise(evallo("fillet:1", &row_bytes), kSource, __LINE__, "the pole rows of a blend fit"));
    LabelledBlock held_poles(
        varnel::storage_or_raise(evallz("fillet:2", &pole_bytes), kSource, __LINE__, "the poles of a blend fit"));
    rows = static_cast<double**>(held_rows.release());
    auto* poles = static_cast<double*>(held_poles.release());
    for (int j = 0; j < nv; ++j) rows[j] = poles + static_cast<std::size_t>(4) * static_cast<std::size_t>(nu) * static_cast<std::size_t>(j);
  }
  void give_back() noexcept {
    double** r = rows;
    rows = nullptr;
    if (r == nullptr) return;
    LabelledBlock poles(r[0]);
    LabelledBlock row_pointers(r);
  }
  ~PoleRows() { give_back(); }
};
}  // namespace

BSURF_DATA* fillet(SURF* surface, int* status) {
  *status = 0;
  merrorflush();
  const OldSurfaceEval whole = evaluator_of(surface);
  const OldSurfaceEval* eval = &whole;
  const SURF* s = eval->surface;
  if (s == nullptr || s->kind != kBlendKind || eval->closed[0] != 0 || eval->closed[1] != 0) {
    *status = 3;
    return nullptr;
  }
  for (const ZF_CURVE_struct_s* c : s->curves)
    if (c == nullptr || c->kind != kOldSpline) {
      *status = 4;
      return nullptr;
    }
  const double* box = eval->box;
  Scratch scratch;
  auto give_up = [&](int st) -> BSURF_DATA* {
    *status = st;
    merrorflush();
    return nullptr;
  };

  // v: quadratic over one span.
  std::vector<double> kv(2 * kBlendVDegree + 2);
  bspl_clamped_knots(box[2], box[3], kv.data(), kBlendVDegree);
  const double v_lo = kv.front(), v_hi = kv.back();
  int v_spans = 1;

  // u: each spline's cubic knots in its fraction space over [umin, umax], merged.
  double* knots[3] = {nullptr, nullptr, nullptr};
  int spans[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const ZF_CURVE_struct_s* c = s->curves[k];
    const std::vector<double> own = spline_knots(c);
    spans[k] = static_cast<int>(own.size()) - 2 * kSplineDegree - 1;
    // A spline of fewer than two points bounds no span: left to the general refit.
    if (spans[k] < 1) return give_up(2);
    BsplCurve curve;
    curve.kind = kOldSpline;
    curve.start = c->start;
    curve.span = c->scale;
    if (bspl_curve_fraction_knots(&curve, box[0], box[1], kSplineDegree, &spans[k], static_cast<int>(own.size()),
                                  own.data(), &knots[k]) != 0)
      return give_up(status_of_error(merrornum()));
    scratch.keep(knots[k]);
  }
  double *first_two = nullptr, *ku = nullptr;
  int first_spans = 0, u_spans = 0;
  if (merge_knot_vectors(knots[0], kSplineDegree, spans[0], knots[1], kSplineDegree, spans[1], kBlendDegree,
                         &first_two, &first_spans) != 0)
    return give_up(2);
  scratch.keep(first_two);
  if (merge_knot_vectors(first_two, kBlendDegree, first_spans, knots[2], kSplineDegree, spans[2], kBlendDegree, &ku,
                         &u_spans) != 0)
    return give_up(2);
  scratch.keep(ku);
  const int nu = u_spans + kBlendDegree;

  BsplSurfaceContext context{eval, 0};
  PoleRows rows;
  for (int retry = 0;; ++retry) {
    const int nv = v_spans + kBlendVDegree;
    if (static_cast<long long>(nu) * nv > kMaxPoles) return give_up(1);
    rows.take(nu, nv);
    if (SURF_fit_grid_banded(blend_surface_grid_cb, &context, kBlendDegree, u_spans, ku, kBlendVDegree, v_spans,
                             kv.data(), rows.rows)) {
      static const char* const kLabels[3] = {"fillet:3", "fillet:4", "fillet:5"};
      return assemble(kLabels, kBlendDegree, kBlendVDegree, nu, nv, ku, kv.data(), rows.rows);
    }
    rows.give_back();
    // A pole weight below 1e-7: refit with m interior double knots in v, m = 1, 2, 3.
    if (merrornum() != kBsplErrWeight || retry == kBlendRetries) return give_up(2);
    merrorflush();
    const int m = retry + 1;
    std::vector<double> refined;
    refined.insert(refined.end(), kBlendVDegree + 1, v_lo);
    for (int l = 1; l <= m; ++l) refined.insert(refined.end(), 2, v_lo + (v_hi - v_lo) * l / (m + 1));
    refined.insert(refined.end(), kBlendVDegree + 1, v_hi);
    kv.swap(refined);
    v_spans = 2 * m + 1;
  }
}
