// Fitted spline surfaces of V9 faces: the old ruled, blend, curve-mesh, B- and foreign
// surfaces become kernel B-surfaces (or the host's foreign surface), a rejected offset
// surface is rebuilt as a B-surface, a converted mesh face keeps or drops its net
// curves, and foreign surfaces get their closing pass.
//
// Every B-surface converter ends in one finishing pipeline: knot normalisation, a
// trial sheet, pole diagnosis when the trial shows a fault, the creation in one piece
// or with split counts, and the restriction to the face's box when the kernel finds a
// bad fault in the result.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/old_curves.h"
#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "core/pre_v10.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr int kOffsetSubtype = 65;
constexpr int kForeignType = 66;
constexpr int kSplineType = 8;
constexpr int kArcType = 5;
constexpr int kConicType = 6;
constexpr int kFittedConicSubtype = 4;
constexpr int kPointCurve = 2;
constexpr int kOldSplineCurve = 8;
constexpr int kBcurveData = 9;
constexpr int kAlive = 3;
constexpr int kBadData = 999;
constexpr int kForeignNoData = 1023;
constexpr int kFractionBoxCode = 202388928;
constexpr int kReparamCode = 202376768;
constexpr int kRebuildMarkCode = 81280;
constexpr int kRebuildMark = 43;
constexpr int kForeignOldCode = 87041;
constexpr int kForeignCode = 201415841;
constexpr int kForeignBackCode = 738286753;
constexpr int kTrialLevel = 10;
constexpr int kTrialOption = 16610;
constexpr int kRestrictLevel = 3;
constexpr int kRestrictOption = 16602;
constexpr int kFaultRejected1 = 13806;
constexpr int kFaultRejected2 = 13808;
constexpr int kMaxFitPoints = 1000;
constexpr int kMeshKind = 3;
// Slack for comparing parameters against 0, 1 or each other. It also serves as the smallest
// accepted pole weight and as the threshold below which a pole coordinate counts as zero.
constexpr double kUnit = 1e-10;
// A named constant because the es and rm routines take their integers by pointer, so a literal
// could not be passed.
constexpr int kOne = 1;

// Internal tolerances: t for the continuity check, 10 t for the pole diagnosis.
double continuity_tolerance() { return zjhost::block("pxsfac")->get_real(8) * 1e-8; }

// The face's evaluator record, released on every path.
class SurfaceRecord {
 public:
  // For an offset face, used_ points at the base surface's record inside record_. It is a view,
  // not a second allocation: release() frees record_ alone, and both stay null when evsrfu gives
  // no record.
  explicit SurfaceRecord(tag_t face) {
    const bool offset = es0002(&face) == kOffsetSubtype;
    record_ = used_ = evsrfu(&face);
    if (record_ != nullptr && offset && record_->inner != nullptr) used_ = record_->inner;
  }
  ~SurfaceRecord() { release(); }
  SurfaceRecord(const SurfaceRecord&) = delete;
  SurfaceRecord& operator=(const SurfaceRecord&) = delete;
  // The record of the face's surface (the base surface's for an offset face).
  SURF* get() const { return used_; }
  // The offset's own record, needed when the offset surface itself is to be sampled, as
  // kc_rebuild_bsurface does.
  SURF* top() const { return record_; }
  // Both pointers are cleared before the record is freed, so a second release or the destructor
  // does nothing. A SURF* taken earlier from get() or top() dangles from here on.
  void release() {
    SURF* r = record_;
    record_ = used_ = nullptr;
    if (r != nullptr) varnel::clean_up("evsrff", [r] { evsrff(r); });
  }

 private:
  SURF* record_ = nullptr;
  SURF* used_ = nullptr;
};

// B-surface data, freed unless handed on.
class BsurfaceData {
 public:
  BsurfaceData() = default;
  explicit BsurfaceData(BSURF_DATA* data) : data_(data) {}
  ~BsurfaceData() { reset(); }
  BsurfaceData(const BsurfaceData&) = delete;
  BsurfaceData& operator=(const BsurfaceData&) = delete;
  BSURF_DATA* get() const { return data_; }
  // The new pointer is stored before the old data are freed. Because an argument is evaluated
  // before the call, data.reset(em4341(d, ...)) may still read the old data while building the
  // new; raw copies such as d must be fetched again afterwards.
  void reset(BSURF_DATA* data = nullptr) noexcept {
    BSURF_DATA* d = data_;
    data_ = data;
    if (d != nullptr) varnel::clean_up("ev4350", [d] { ev4350(d); });
  }

 private:
  BSURF_DATA* data_ = nullptr;
};

// B-curve data, freed unless an evaluator took them.
class BcurveData {
 public:
  explicit BcurveData(EVC_bcurve_s* data) : data_(data) {}
  ~BcurveData() {
    EVC_bcurve_s* d = data_;
    if (d != nullptr) varnel::clean_up("ev0952", [d] { ev0952(d); });
  }
  BcurveData(const BcurveData&) = delete;
  BcurveData& operator=(const BcurveData&) = delete;
  // Called once ev09p1 has built an evaluator on the data, which then belong to that evaluator;
  // freeing them here as well would leave it with dangling poles and knots.
  void release() { data_ = nullptr; }

 private:
  EVC_bcurve_s* data_ = nullptr;
};

bool has_record(tag_t entity, int code) {
  int count = 0;
  rm503(&entity, &code, &count);
  return count >= 1;
}

// The face's fraction box: its record 202388928 when it has one, else its extent.
void face_fraction_box(tag_t face, double box[4]) {
  if (has_record(face, kFractionBoxCode)) {
    es0915(&face, &kOne, box);
  } else {
    es7153(&face, box);
  }
}

// A record 202388928 on the face replaces the evaluator's box.
void apply_fraction_box(tag_t face, SURF* record) {
  // This changes the box of the loaded evaluator record in memory, so it must run before the box
  // is used to choose a fitting or trimming range.
  if (has_record(face, kFractionBoxCode)) es0915(&face, &kOne, record->box);
}

// [0, 1] widened to values that reach beyond it by more than 1e-10.
void widen_unit(double lo, double hi, double out[2]) {
  // For example, lo = -0.2 and hi = 0.7 give [-0.2, 1.0]. The result covers at least the unit
  // range, and an overshoot such as lo = -5e-11 is taken as rounding and becomes 0.
  out[0] = lo < -kUnit ? lo : 0.0;
  out[1] = hi > 1.0 + kUnit ? hi : 1.0;
}

// Replaces the surface's reparameterisation records by one holding the values.
void write_reparam_record(tag_t surface, const double values[4]) {
  int count = 0;
  rm503(&surface, &kReparamCode, &count);
  // Deleting from the last index down keeps the lower indices valid while records disappear.
  for (int i = count; i >= 1; --i) rm310(&surface, &kReparamCode, &i);
  const int four = 4;
  rm203(&surface, &kReparamCode, &four, values);
}

// Makes the surface of B-surface data: split counts from the continuity check unless
// given (given ones always split); a positive u count, or v count when `v_alone`,
// selects the split creation.
int make_bsurface(const BSURF_DATA* data, const int* given, bool v_alone, int* surface) {
  // With `given` null the counts come from kc43ck; otherwise that check is skipped. Counts {0, 3}
  // split when v_alone is true but make one piece when it is false, and {0, 0} makes one piece in
  // both cases.
  int cu = 0, cv = 0, error = 0;
  if (given != nullptr) {
    cu = given[0];
    cv = given[1];
  } else {
    const double t = continuity_tolerance();
    kc43ck(data, &t, &cu, &cv);
  }
  *surface = 0;
  if (cu > 0 || (v_alone && cv > 0)) {
    pxbss2(data, &cu, &cv, surface, &error);
  } else {
    pxbss1(data, surface, &error);
  }
  // The kernel may report an error and still return a surface. It is deleted and the output set to
  // 0, so that callers get no surface together with an error.
  if (error != 0 && *surface != 0) {
    const int made = *surface;
    *surface = 0;
    varnel::clean_up("delent", [made] {
      int ifail = 0;
      delent(&made, &ifail);
    });
  }
  return error;
}

// How a converter runs the finishing pipeline.
struct Finishing {
  bool normalise = false;      // knot normalisation first
  bool repair = false;         // knot repair before the trial sheet (its result unused)
  bool trial = true;           // trial sheet and pole diagnosis
  bool count_test = false;     // reject a diagnosis count of 2 to 9 or above 10
  bool closed_single = false;  // closed data always in one piece
  bool ruled = false;          // given u count split without v; else a u count alone selects
  const int* given = nullptr;  // split counts as the converter says
};

// The outcome of a converter's pipeline: the surface (0: none), error and poles flag.
struct Finished {
  int surface = 0;
  int error = 0;
  int poles = 0;
  bool rejected = false;
};

// Reduces the kind found by kc43dg to the converters' flag: 2, 20 and 22 give 2; 3, 30 and 33 give
// 3; another positive kind gives 1; zero or less gives 0.
int poles_flag_of(int kind) {
  if (kind == 2 || kind == 20 || kind == 22) return 2;
  if (kind == 3 || kind == 30 || kind == 33) return 3;
  return kind > 0 ? 1 : 0;
}

// Works on the data in place and leaves them owned by the caller. Knots are normalised and
// repaired first, so that the trial sheet, the diagnosis and the final creation all see the same
// data. On every error return the surface stays 0.
Finished finish(tag_t face, BsurfaceData& data, const Finishing& how) {
  Finished out;
  BSURF_DATA* d = data.get();
  if (how.normalise) {
    // A knot vector holds order + pole count values, so order 4 with 6 poles has 10 knots to
    // rescale.
    const int nu = d->order_u + d->n_u, nv = d->order_v + d->n_v;
    h0910(&d->order_u, &nu, d->knots_u);
    h0910(&d->order_v, &nv, d->knots_v);
  }
  if (how.repair) {
    int unused = 0;
    kc43fx(d, &unused);
  }
  if (how.trial) {
    const int faulty = kc_test_bsurface_sheet(d, &out.error);
    // An error here means the kernel refused to make the trial surface at all; a surface that was
    // made but shows the fault goes on to the diagnosis instead.
    if (out.error != 0) return out;
    if (faulty == 1) {
      const double tolerance = 10.0 * continuity_tolerance();
      int count = 0, kind = 0;
      kc43dg(d, &tolerance, &count, &kind);
      // Counts 0, 1 and exactly 10 pass and go on to the poles flag; 2 to 9 and 11 upwards end the
      // conversion with error 999.
      if (how.count_test && (count > 10 || (count > 1 && count < 10))) {
        out.error = kBadData;
        out.rejected = true;
        return out;
      }
      out.poles = poles_flag_of(kind);
    }
  }
  const bool closed = d->closed_u != 0 || d->closed_v != 0;
  int made = 0;
  if (how.closed_single && closed) {
    pxbss1(d, &made, &out.error);
  } else if (how.ruled) {
    // Given {2, 0} calls the split creation with 2 and 0. Given {0, 0} passes null, so the
    // continuity check decides, and a result of 0 in u and 3 in v still makes one piece because
    // v_alone is false.
    const int split[2] = {how.given != nullptr ? how.given[0] : 0, 0};
    out.error = make_bsurface(d, split[0] != 0 ? split : nullptr, false, &made);
  } else {
    out.error = make_bsurface(d, how.given, !how.ruled, &made);
  }
  // The holder owns the new surface from here until it is released, so the error return below does
  // not leave one behind in the kernel.
  KcKernelEntity held(made);
  if (out.error != 0) return out;
  int current = held.get();
  // The restriction may delete the surface and put another in `current`. The holder still has the
  // first tag, so it must be released, not destroyed, and `current` is the one to hand over.
  kc_restrict_to_face_box(face, d, &current);
  held.release();
  out.surface = current;
  return out;
}

// Hands a pipeline's outcome to the converter's outputs (the data are freed).
void hand_over(const Finished& f, BsurfaceData& data, int* surface, int* status, int* error, int* poles_flag) {
  // The spline data are no longer needed once the surface exists. Status becomes 0 for a surface
  // and 1 for an error; the -1 that converters set at their start survives on returns that never
  // reach this point.
  data.reset();
  *surface = f.surface;
  *error = f.error;
  *status = f.error != 0 ? 1 : 0;
  if (poles_flag != nullptr) *poles_flag = f.poles;
}
}  // namespace

// ---------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------
int curve_struct_params_ascending(const ZF_CURVE_struct_s* curve) {
  // The first double of each spline element is its parameter. Missing data, fewer than two
  // elements or equal end parameters give 0. A step back of up to 1e-10 is tolerated: 0, 0.5, 0.5,
  // 1 passes, while 0, 0.6, 0.5, 1 fails.
  if (curve == nullptr || curve->spline == nullptr || curve->spline->elements == nullptr) return 0;
  const int n = curve->spline->count;
  if (n < 2) return 0;
  const double* e = curve->spline->elements;
  auto param = [e](int i) { return e[static_cast<std::size_t>(kZfCurveElementDoubles) * static_cast<std::size_t>(i)]; };
  if (std::fabs(param(0) - param(n - 1)) <= kUnit) return 0;
  for (int i = 1; i < n; ++i)
    if (param(i - 1) - kUnit > param(i)) return 0;
  return 1;
}

// Makes a temporary one-piece surface from the data, has the kernel check it and returns 1 when
// fault 13806 is listed. *error reports a failed creation only; a check that itself fails counts
// as no fault, so the conversion goes on.
int kc_test_bsurface_sheet(const BSURF_DATA* data, int* error) {
  *error = 0;
  KcKernelEntity trial;
  pxbss1(data, trial.out(), error);
  if (*error != 0) return 0;
  int faults = 0, check_error = 0;
  KcKernelEntity list;
  const int one = 1;
  chcken(trial.ptr(), &kTrialLevel, &one, &kTrialOption, &faults, list.out(), &check_error);
  if (check_error != 0) return 0;
  for (int i = 1; i <= faults; ++i) {
    int value = 0, ifail = 0;
    gtinli(list.ptr(), &i, &value, &ifail);
    if (ifail != 0) break;
    // Fault 13808 does not matter at this stage, whereas kc_restrict_to_face_box acts on both
    // codes.
    if (value == kFaultRejected1) return 1;
  }
  return 0;
}

// Replaces the surface by one cut to the face's box when the check finds a bad fault. Every
// failure on the way returns with *surface untouched, so the caller keeps a usable tag whatever
// happens; there is no error to report.
void kc_restrict_to_face_box(unsigned face, const BSURF_DATA* data, int* surface) {
  const tag_t f = face;
  if (es7149(&f) != 0) return;
  int faults = 0, check_error = 0;
  bool bad = false;
  {
    // The inner block lets go of the fault list before the surface it was made for can be
    // replaced.
    KcKernelEntity list;
    const int one = 1;
    chcken(surface, &kRestrictLevel, &one, &kRestrictOption, &faults, list.out(), &check_error);
    if (check_error != 0) return;
    for (int i = 1; i <= faults && !bad; ++i) {
      int value = 0, ifail = 0;
      gtinli(list.ptr(), &i, &value, &ifail);
      if (ifail != 0) break;
      bad = value == kFaultRejected1 || value == kFaultRejected2;
    }
  }
  if (!bad) return;
  double box[4], clamped[4];
  es7153(&f, box);
  // Evaluation outside the data's unit domain is avoided: a box u range of -0.1 to 0.6 is cut as 0
  // to 0.6.
  for (int k = 0; k < 4; ++k) clamped[k] = std::min(std::max(box[k], 0.0), 1.0);
  BsurfaceData restricted(em4341(data, clamped));
  if (restricted.get() == nullptr) return;
  const BSURF_DATA* r = restricted.get();
  int made = 0, error = 0;
  // Closed data are made in one piece; for the rest the continuity check chooses the split, with a
  // v count alone enough to split.
  if (r->closed_u != 0 || r->closed_v != 0) {
    pxbss1(r, &made, &error);
  } else {
    error = make_bsurface(r, nullptr, true, &made);
  }
  KcKernelEntity fresh(made);
  restricted.reset();
  // Nothing has been changed up to here. The record on the old surface and the deletion of the
  // previous kernel surface follow only once the replacement exists.
  if (error != 0 || made == 0) return;
  write_reparam_record(es7111(&f), box);
  {
    KcKernelEntity previous(*surface);
  }
  *surface = fresh.release();
}

// Samples the face's surface into new spline data. It loads its own evaluator record, so kc21sh
// can call it after changing the curves of the record it held. *fit_flag is raised to 1 but not
// cleared, and the caller owns the result, which may be null.
BSURF_DATA* kc_refit_face_surface(unsigned face, double* tolerances, int* fit_flag) {
  SurfaceRecord record(face);
  SURF* s = record.get();
  if (s == nullptr) return nullptr;
  apply_fraction_box(face, s);
  // v is stretched to contain [0, 1] in every case, u only when it is open; a closed u keeps the
  // box as recorded. Unlike widen_unit, this keeps even tiny overshoots.
  double box[4] = {s->box[0], s->box[1], std::min(s->box[2], 0.0), std::max(s->box[3], 1.0)};
  if (s->closed[0] == 0) {
    box[0] = std::min(box[0], 0.0);
    box[1] = std::max(box[1], 1.0);
  }
  int fit = 0;
  BSURF_DATA* data = em4355(s, box, tolerances[0], tolerances[1], &fit);
  record.release();
  if (fit > 0) *fit_flag = 1;
  return data;
}

// ---------------------------------------------------------------------------
// Ruled surfaces between two curves
// ---------------------------------------------------------------------------
EVC_bcurve_s* kc21sh_fit_ruling_curve(const ZF_CURVE_struct_s* curve, int sense, double* tolerances, int* status) {
  *status = 0;
  // A reversed curve has a negative scale: start 1 and scale -1 run from 1 to 0. crvfit gets the
  // ascending range 0 to 1, and the direction lost by that ordering is passed separately through
  // `sense`.
  const double range[2] = {curve->start, curve->start + curve->scale};
  double ordered[2] = {std::min(range[0], range[1]), std::max(range[0], range[1])};
  EVC_bcurve_s* data = crvfit(curve, evugcrv, ordered, tolerances, &kMaxFitPoints, status);
  if (data != nullptr && sense < 0) em0919(data);
  return data;
}

// Counts the pole values, four per pole, that differ from zero by more than 1e-10. One B-curve
// with at most one such value makes the answer 1; otherwise it is 2. Null curves and curves of
// other kinds are skipped, so two of those also give 2.
int kc21sh_ask_split_count(const ZF_CURVE_struct_s* first, const ZF_CURVE_struct_s* second) {
  for (const ZF_CURVE_struct_s* c : {first, second}) {
    if (c == nullptr || c->kind != kBcurveData || c->bcurve == nullptr || c->bcurve->poles == nullptr) continue;
    const int n = 4 * c->bcurve->n_poles;
    int away = 0;
    for (int i = 0; i < n; ++i)
      if (std::fabs(c->bcurve->poles[i]) > kUnit) ++away;
    if (away <= 1) return 1;
  }
  return 2;
}

// Turns both defining curves into B-curve evaluators inside the loaded record and lets ruled_bsurf
// join them; when that is not possible the whole face is sampled by kc_refit_face_surface. A
// return with status -1 and error 0 means that no surface was made and the kernel reported
// nothing.
void kc21sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* fit_flag, int* poles_flag,
            int* knots_flag) {
  *surface = 0;
  *status = -1;
  *error = *fit_flag = *poles_flag = *knots_flag = 0;
  const tag_t f = face;
  SurfaceRecord record(f);
  SURF* s = record.get();
  if (s == nullptr) return;
  const tag_t old_surface = es7111(&f);
  int code = 1;
  es1617(&old_surface, &code);
  // Code 1 reverses neither curve, 2 the second, 3 the first and 4 both.
  const bool reversed[2] = {code == 3 || code == 4, code == 2 || code == 4};
  bool marked[2] = {false, false};
  int types[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const int index = i + 1;
    tag_t defining = NULL_TAG;
    es1640(&old_surface, &index, &defining);
    types[i] = es0001(&defining);
    marked[i] = types[i] == kConicType && es0002(&defining) == kFittedConicSubtype;
  }
  // When one curve is a marked conic and the other an arc or conic, both go through
  // kc21sh_fit_ruling_curve, so the two sides of the ruling are approximated by the same method.
  for (int i = 0; i < 2; ++i)
    if (marked[1 - i] && (types[i] == kArcType || types[i] == kConicType)) marked[i] = true;

  apply_fraction_box(f, s);
  double range[2] = {0.0, 1.0};
  // A closed u direction keeps [0, 1], since there is nothing beyond a full turn to extend to.
  if (s->closed[0] == 0) widen_unit(s->box[0], s->box[1], range);
  const bool extended = range[0] != 0.0 || range[1] != 1.0;

  // Tested before any curve is changed: a spline whose parameters do not ascend ends the
  // conversion with error 999.
  for (const ZF_CURVE_struct_s* c : s->curves) {
    if (c != nullptr && c->kind == kOldSplineCurve && curve_struct_params_ascending(c) == 0) {
      *status = 1;
      *error = kBadData;
      return;
    }
  }

  BsurfaceData data;
  int given[2] = {0, 0};
  bool refit = false;
  for (int i = 0; i < 2 && !refit; ++i) {
    ZF_CURVE_struct_s* c = s->curves[i];
    if (c == nullptr) return;
    if (c->kind != kPointCurve && extended) {
      // With start 2, scale 4 and range [-0.1, 1] the curve is trimmed to 1.6 and 6, or to 6 and
      // 1.6 when reversed.
      double trim[2] = {c->start + range[0] * c->scale, c->start + range[1] * c->scale};
      if (reversed[i]) std::swap(trim[0], trim[1]);
      ZF_CURVE_struct_s* trimmed = crvtrm_edit_curve(c, trim);
      if (trimmed == nullptr) return;
      s->curves[i] = c = trimmed;
    } else if (reversed[i]) {
      // Reverses without trimming: start 2 and scale 4 become start 6 and scale -4, so fraction 0
      // now lies at the former end.
      c->start += c->scale;
      c->scale = -c->scale;
    }
    if (c->kind == kPointCurve) continue;
    const int sense = reversed[i] ? -1 : 1;
    int fit_status = 0;
    EVC_bcurve_s* curve_data = marked[i] ? kc21sh_fit_ruling_curve(c, sense, tolerances, &fit_status)
                                         : em0961(c, &sense, tolerances, &fit_status);
    // A status of 1 or more means the curve could not be converted but the face can still be
    // sampled as a whole; a lower one ends the conversion with nothing made.
    if (curve_data == nullptr) {
      if (fit_status < 1) return;
      refit = true;
      break;
    }
    // Frees the curve data if ev09p1 fails; after success the evaluator has them.
    BcurveData held(curve_data);
    ZF_CURVE_struct_s* evaluator = ev09p1(curve_data);
    if (evaluator == nullptr) return;
    held.release();
    s->curves[i] = evaluator;
  }

  if (refit) {
    // The curves in this record may already be trimmed or reversed, so it is dropped and the refit
    // starts from a freshly loaded one.
    record.release();
    data.reset(kc_refit_face_surface(face, tolerances, fit_flag));
  } else {
    // The curves were trimmed to the extended range themselves, so the surface between them now
    // spans exactly 0 to 1 in u. Leaving the old box would apply the extension twice.
    s->box[0] = 0.0;
    s->box[1] = 1.0;
    if (s->closed[0] != 0) {
      // A closed surface is built as an open one, and the split count is handed to the creation in
      // place of the closed flag.
      given[0] = kc21sh_ask_split_count(s->curves[0], s->curves[1]);
      s->closed[0] = 0;
    }
    for (const ZF_CURVE_struct_s* c : {s->curves[0], s->curves[1]}) {
      if (c == nullptr || c->kind != kBcurveData || c->bcurve == nullptr) continue;
      if (em0929(&c->bcurve->order, &c->bcurve->n_poles, c->bcurve->knots, c->bcurve->poles) != 0) return;
    }
    int ruled_status = 0;
    data.reset(ruled_bsurf(s, &ruled_status));
    if (ruled_status == 1) return;
    // Status 1 gives up; other failures, with or without data, fall through to sampling the face.
    if (data.get() != nullptr && ruled_status == 0) {
      int repaired = 0;
      kc43fx_old(data.get(), &repaired);
      if (repaired == -1) return;
      if (repaired == 1) *knots_flag = 2;
    } else {
      data.reset();
      record.release();
      data.reset(kc_refit_face_surface(face, tolerances, fit_flag));
      // The count belonged to the ruled construction. At 0, the continuity check chooses the split
      // of the sampled data.
      given[0] = 0;
    }
  }
  record.release();
  // No data could be fitted: nothing made.
  if (data.get() == nullptr) return;
  Finishing how;
  how.normalise = true;
  how.count_test = true;
  how.ruled = true;
  how.given = given;
  const Finished done = finish(f, data, how);
  hand_over(done, data, surface, status, error, poles_flag);
}

// ---------------------------------------------------------------------------
// Blend and curve-mesh surfaces
// ---------------------------------------------------------------------------
void kc23sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* poles_flag) {
  *surface = 0;
  *status = -1;
  *error = *poles_flag = 0;
  const tag_t f = face;
  SurfaceRecord record(f);
  SURF* s = record.get();
  if (s == nullptr) return;
  apply_fraction_box(f, s);
  int given[2] = {0, 0};
  // Each closed direction is opened and gets a split count of 2. Closed in v alone gives {0, 2},
  // which still splits because this converter lets a v count act by itself.
  for (int k = 0; k < 2; ++k)
    if (s->closed[k] != 0) {
      given[k] = 2;
      s->closed[k] = 0;
    }
  int blend_status = 0;
  BsurfaceData data(fillet(s, &blend_status));
  if (data.get() == nullptr) {
    // Status 1 ends the conversion; for other statuses the blend is sampled through the same
    // record, with its closed flags already cleared, and the split is left to the continuity
    // check.
    if (blend_status == 1) return;
    given[0] = given[1] = 0;
    const double box[4] = {std::min(s->box[0], 0.0), std::max(s->box[1], 1.0), std::min(s->box[2], 0.0),
                           std::max(s->box[3], 1.0)};
    int fit = 0;
    data.reset(em4355(s, box, tolerances[0], tolerances[1], &fit));
    if (data.get() == nullptr) {
      if (fit > 0) *status = 2;
      return;
    }
  }
  record.release();
  Finishing how;
  how.normalise = true;
  how.repair = true;
  // Left null when both counts are 0: a non-null pointer would suppress the continuity check and
  // force one piece.
  if (given[0] != 0 || given[1] != 0) how.given = given;
  const Finished done = finish(f, data, how);
  hand_over(done, data, surface, status, error, poles_flag);
}

void kc24sh(unsigned face, double* tolerances, int* surface, int* status, int* error, int* fit_flag, int* poles_flag) {
  *surface = 0;
  *status = -1;
  *error = *fit_flag = *poles_flag = 0;
  const tag_t f = face;
  SurfaceRecord record(f);
  SURF* s = record.get();
  if (s == nullptr) return;
  apply_fraction_box(f, s);
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  // Only open directions are extended; a closed one is fitted over its unit range.
  if (s->closed[0] == 0) widen_unit(s->box[0], s->box[1], box);
  if (s->closed[1] == 0) widen_unit(s->box[2], s->box[3], box + 2);
  int fit = 0;
  BsurfaceData data(em4355(s, box, tolerances[0], tolerances[1], &fit));
  record.release();
  if (fit == -1 || data.get() == nullptr) return;
  if (fit != 0) *fit_flag = 1;
  // The defaults apply: a trial sheet with diagnosis, no knot normalisation and no rejection by
  // count.
  Finishing how;
  const Finished done = finish(f, data, how);
  hand_over(done, data, surface, status, error, poles_flag);
}

// ---------------------------------------------------------------------------
// Old B-surfaces
// ---------------------------------------------------------------------------
int kc43sh_check_weights(const BSURF_DATA* data) {
  // Each pole takes four doubles with the weight last. The negated comparison also rejects a
  // weight that is not a number.
  const std::size_t n = static_cast<std::size_t>(data->n_u) * static_cast<std::size_t>(data->n_v);
  for (std::size_t i = 0; i < n; ++i)
    if (!(data->poles[4 * i + 3] >= kUnit)) return kBadData;
  return 0;
}

void kc43sh_normalise_domain(unsigned face, double box[4], BSURF_DATA* data) {
  const tag_t f = face;
  double record[4] = {0.0, 1.0, 0.0, 1.0};
  bool changed = false;
  struct Direction {
    int closed;
    int order;
    int n;
    double* knots;
  } dirs[2] = {{data->closed_u, data->order_u, data->n_u, data->knots_u},
               {data->closed_v, data->order_v, data->n_v, data->knots_v}};
  for (int k = 0; k < 2; ++k) {
    const Direction& d = dirs[k];
    if (d.closed != 0) continue;
    // The usable domain runs from knot order - 1 to knot n. Both ends are read before h0910
    // rescales the knots in place; the box and the record below depend on the old values.
    const double start = d.knots[d.order - 1], end = d.knots[d.n];
    if (std::fabs(start) <= kUnit && std::fabs(end - 1.0) <= kUnit) continue;
    if (!(end - start > 0.0)) continue;  // an empty domain is left for the kernel to reject
    const int count = d.order + d.n;
    h0910(&d.order, &count, d.knots);
    // With a domain of 2 to 6, a box range of 3 to 5 becomes 0.25 to 0.75, and the record keeps 2
    // and 6. A direction left alone keeps 0 and 1 in the record.
    box[2 * k] = (box[2 * k] - start) / (end - start);
    box[2 * k + 1] = (box[2 * k + 1] - start) / (end - start);
    record[2 * k] = start;
    record[2 * k + 1] = end;
    changed = true;
  }
  if (!changed) return;
  // The face's box must move together with the knots, or it would select another part of the
  // surface. This writes to the face and its old surface, and stays in effect even if the
  // conversion fails later.
  es7154(&f, box);
  const tag_t surface = es7111(&f);
  const int four = 4;
  rm203(&surface, &kReparamCode, &four, record);
}

void kc43sh_clamp_box(double box[4]) {
  for (int k = 0; k < 2; ++k) {
    double& upper = box[2 * k + 1];
    const double width = 1.0 - box[2 * k];
    // The excess is measured against the width from the lower bound to 1. For -1 to 1 + 1.5e-10
    // the ratio is 7.5e-11, so the upper bound becomes 1. After widen_unit this takes effect only
    // when the lower bound is below 0.
    if (upper > 1.0 && width > 0.0 && (upper - 1.0) / width <= kUnit) upper = 1.0;
  }
}

void kc43sh(unsigned face, int* surface, int* status, int* error, int* knots_flag, int* poles_flag) {
  *surface = 0;
  *status = -1;
  *error = *knots_flag = *poles_flag = 0;
  const tag_t f = face;
  const tag_t old_surface = es7111(&f);
  double box[4];
  face_fraction_box(f, box);
  BsurfaceData data(es4350(&old_surface));
  BSURF_DATA* d = data.get();
  if (d == nullptr) return;
  // Counts that leave no valid knot range are bad data, as the kernel would find.
  if (d->order_u < 1 || d->order_v < 1 || d->n_u < d->order_u || d->n_v < d->order_v || d->poles == nullptr ||
      d->knots_u == nullptr || d->knots_v == nullptr || kc43sh_check_weights(d) != 0) {
    *status = 1;
    *error = kBadData;
    return;
  }
  // Must come before the extent is computed, because `box` is expressed in the normalised domain
  // from here on.
  kc43sh_normalise_domain(face, box, d);
  int repaired = 0;
  kc43fx(d, &repaired);
  if (repaired == -1) return;
  // 2: the repair changed the knots; 1: bad knots it left as they were.
  if (repaired == 1 || repaired == 2) *knots_flag = repaired;
  kc43fx_old(d, &repaired);
  // A repair that gives up ends the conversion and withdraws the flag set by the first repair.
  if (repaired == -1) {
    *knots_flag = 0;
    return;
  }
  if (repaired == 1) *knots_flag = 2;

  {
    // Trial and diagnosis run here on the complete data, before they are cut or extended to the
    // face; finish() is therefore told to skip its own trial.
    int faulty = kc_test_bsurface_sheet(d, error);
    if (*error != 0) {
      *status = 1;
      return;
    }
    if (faulty == 1) {
      const double tolerance = 10.0 * continuity_tolerance();
      int count = 0, kind = 0;
      kc43dg(d, &tolerance, &count, &kind);
      if (count > 10 || (count > 1 && count < 10)) {
        *status = 1;
        *error = kBadData;
        return;
      }
      *poles_flag = poles_flag_of(kind);
    }
  }
  double extent[4] = {0.0, 1.0, 0.0, 1.0};
  if (d->closed_u == 0) widen_unit(box[0], box[1], extent);
  if (d->closed_v == 0) widen_unit(box[2], box[3], extent + 2);
  if (extent[0] != 0.0 || extent[1] != 1.0 || extent[2] != 0.0 || extent[3] != 1.0) {
    kc43sh_clamp_box(extent);
    data.reset(em4341(d, extent));
    // The earlier data were freed by the reset, so the pointer must be fetched again.
    d = data.get();
    if (d == nullptr) return;
  }
  Finishing how;
  how.trial = false;
  how.closed_single = true;
  // With its trial off, finish() reports a poles flag of 0, so the value found above is kept and
  // the outcome's flag is not handed over.
  const int poles = *poles_flag;
  const Finished done = finish(f, data, how);
  hand_over(done, data, surface, status, error, nullptr);
  *poles_flag = poles;
}

// ---------------------------------------------------------------------------
// Foreign surfaces
// ---------------------------------------------------------------------------
void kc66sh_move_surface_records(tag_t surface) {
  int count = 0;
  rm503(&surface, &kForeignOldCode, &count);
  // Each record's value is rewritten under the new code before the old record is deleted; going
  // from the last index down keeps the remaining ones valid.
  for (int i = count; i >= 1; --i) {
    tag_t value = NULL_TAG;
    rm404(&surface, &kForeignOldCode, &i, &kOne, &value);
    rm204(&surface, &kForeignCode, &kForeignBackCode, &kOne, &value);
    rm310(&surface, &kForeignOldCode, &i);
  }
}

void kc66sh(unsigned face, int* surface, int* status, int* error) {
  *surface = 0;
  *status = -1;
  *error = 0;
  const tag_t f = face;
  // The records are moved before the data are examined, so this happens even for a face whose
  // conversion then fails.
  kc66sh_move_surface_records(es7111(&f));
  std::vector<double> reals(kOldFaceReals, 0.0);
  std::vector<int> ints(kOldFaceInts, 0);
  e8009(&f, reals.data(), ints.data());
  const int kind = ints[kOldFaceKindInt], word = ints[kOldFaceDataWordInt];
  // A foreign face with data word 0, or an offset face with data word 1, has nothing to convert:
  // status -2 and error 1023 tell this apart from a kernel error, which gives status 1.
  if ((kind == kForeignType && word == 0) || (kind == kOffsetSubtype && word == 1)) {
    *status = -2;
    *error = kForeignNoData;
    return;
  }
  int work = 0, made = 0;
  pxfgsu(&f, &made, &work, error);
  if (*error != 0) {
    KcKernelEntity gone(made);
    *status = 1;
    return;
  }
  *surface = made;
  *status = 0;
}

void kc_finish_foreign_surfaces() {
  const int type = kForeignType;
  tag_t entity = NULL_TAG;
  int state = 0;
  // Walks all entities of type 66, with `state` carrying the position between calls, and closes
  // those for which es6732 gives a positive value.
  for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state))
    if (es6732(&entity) > 0) es6734(&entity, &kOne);
}

// ---------------------------------------------------------------------------
// Rebuilt offset surfaces
// ---------------------------------------------------------------------------
void kc_rebuild_bsurface(unsigned face, double* tolerances, int* surface, int* status, int* error) {
  *surface = 0;
  *status = -1;
  *error = 0;
  const tag_t f = face;
  SurfaceRecord record(f);
  SURF* s = record.top();
  if (s == nullptr) return;
  // Both the offset's record and its base surface's record are switched to rebuild before anything
  // is sampled from them.
  s->rebuild = 1;
  if (s->inner != nullptr) s->inner->rebuild = 1;
  double box[4];
  es1650(&f, box);
  for (int k = 0; k < 2; ++k) {
    if (s->closed[k] != 0) continue;
    // In open directions the box grows to the evaluator's own where that reaches further by more
    // than 1e-10; closed directions keep the face's box.
    if (s->box[2 * k] < box[2 * k] - kUnit) box[2 * k] = s->box[2 * k];
    if (s->box[2 * k + 1] > box[2 * k + 1] + kUnit) box[2 * k + 1] = s->box[2 * k + 1];
  }
  int fit = 0;
  BsurfaceData data(em4355(s, box, tolerances[0], tolerances[1], &fit));
  record.release();
  // Failed sampling returns before the mark below is written. Otherwise status is 2 when the fit
  // reported a positive value, 0 when it did not, and 1 if the creation then fails.
  if (fit < 0 || data.get() == nullptr) return;
  *status = fit > 0 ? 2 : 0;
  int made = 0;
  *error = make_bsurface(data.get(), nullptr, true, &made);
  data.reset();
  if (*error != 0) {
    *status = 1;
  } else {
    *surface = made;
  }
  const int mark = kRebuildMark;
  // The face is marked whether or not the kernel accepted the surface.
  rm202(&f, &kRebuildMarkCode, &kOne, &mark);
}

// ---------------------------------------------------------------------------
// Net curves of a converted mesh face
// ---------------------------------------------------------------------------
void kc24sh_finish_curve_mesh(unsigned* face, unsigned* body, double* tolerances, double* unused, int* error) {
  (void)unused;
  *error = 0;
  const tag_t f = *face;
  const int layer_default = kc_ask_v9_mesh_curve_layer();
  // A layer setting of 0 means that the net curves are not kept: the body gets its data and the
  // curves are deleted. They are deleted even when adding the data failed, which is reported as
  // error 1.
  if (layer_default == 0) {
    int failed = 0;
    ui_add_cmod_data(static_cast<tag_t>(ES_solid_ask_kernix_tag(*body)), &failed);
    if (failed != 0) *error = 1;
    kc_delete_mesh_curves(&f);
    return;
  }
  // A negative setting keeps the curves but becomes 0, so the layer assignment in the loop is
  // skipped for them.
  const int layer = std::max(layer_default, 0);
  tag_t group = NULL_TAG;
  es1500(&group);
  const tag_t surface = es7111(&f);
  // The counts come from the file: the lists grow as the curves are read.
  std::vector<tag_t> curves[2];
  const int counts[2] = {es2430(&surface), es2431(&surface)};
  const bool blank = kc_ask_v9_mesh_curve_blank() != 0;
  for (int d = 0; d < 2; ++d) {
    for (int i = 1; i <= counts[d]; ++i) {
      tag_t curve = d == 0 ? es2411(&surface, &i) : es2412(&surface, &i);
      // An old spline is replaced by its remade curve, which takes over the dependent records
      // before the old one is deleted. If none could be made, the old curve is used as it is.
      if (es0001(&curve) == kSplineType) {
        tag_t remade = NULL_TAG;
        k09003(&curve, &remade);
        if (remade != NULL_TAG) {
          ES_remove_v9_eid_attr(curve);
          curve_move_dependent_records_and_delete(curve, remade);
          curve = remade;
        }
      }
      if (es0022(&curve) != kAlive) es0131(&curve);
      es0044(&f, &curve);
      if (layer > 0) es0033(&curve, &layer);
      if (blank) ES_write_blank_status(curve, 1);
      es1502(&group, &curve);
      curves[d].push_back(curve);
    }
  }
  const tag_t body_tag = *body;
  const int kernel_body = es7010(&body_tag);
  // The sizes are taken from the filled lists, so they match the arrays passed to
  // es_mesh_face_from_curves.
  const int nu = static_cast<int>(curves[0].size()), nv = static_cast<int>(curves[1].size());
  // The third value has a floor: a tolerance of 1e-6 is passed as 1e-5, while 1e-3 stays as it is.
  const double values[3] = {tolerances[0], 0.0, std::max(tolerances[0], 1e-5)};
  int failed = 0;
  es_mesh_face_from_curves(&kernel_body, &nu, curves[0].data(), &nv, curves[1].data(), &kMeshKind, values, &failed);
  if (failed != 0) *error = 1;
}
