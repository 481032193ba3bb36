// Span and boundary routines of the old curve and face converters: inflections of a
// plane Bézier span, the evaluator record of an arc, the nearest point of a quadratic
// span, the ray classification of a parameter point against a face's outer loop, and
// the sheet-surface parameters of mesh and offset features.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>

#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr int kNewtonSteps = 20;
constexpr double kInflectionTolerance = 1e-7;
constexpr int kArcCurveType = 26;

double det3(const double a[3], const double b[3], const double c[3]) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}
}  // namespace

// ---------------------------------------------------------------------------
// Inflections of a plane Bézier span
// ---------------------------------------------------------------------------
void savcrv_load_bezier_span(int n, const double* poles, const double matrix[9], const double origin[3],
                             double* work) {
  int position = 1;
  wf243(&position);
  double* count = work + std::max(position, 1) - 1;
  double* values = count + 1;
  *count = 0.0;
  if (n < 2 || n > kSavcrvMaxOrder || poles == nullptr) return;
  zjhost::GlobalBlock* b = zjhost::block("savcrv");
  if (b == nullptr) return;
  b->set_int(0, n);
  b->set_int(4, n - 1);
  b->set_int(8, 0);
  b->set_int(12, n + 1);
  for (int i = 0; i < 2 * n; ++i) b->set_real(kSavcrvKnots + static_cast<std::size_t>(8 * i), i < n ? 0.0 : 1.0);
  for (int i = 0; i < n; ++i) {
    double uv[2];
    int status = 0;
    h635(poles + 4 * i, matrix, origin, uv, &status);
    if (status != 2) return;
    const double w = poles[4 * i + 3];
    const std::size_t at = kSavcrvPoles + static_cast<std::size_t>(24 * i);
    b->set_real(at, uv[0] * w);
    b->set_real(at + 8, uv[1] * w);
    b->set_real(at + 16, w);
  }
  int stored = 0;
  for (int k = 0; k <= n - 2; ++k) {
    double u = static_cast<double>(k) / (n - 1);
    for (int step = 0; step < kNewtonSteps; ++step) {
      double c[3], c1[3], c2[3], c3[3];
      e0908(&u, c, c1);
      e0902(&u, c2);
      const double g = det3(c, c1, c2);
      if (std::fabs(g) <= kInflectionTolerance) {
        bool known = false;
        for (int i = 0; i < stored; ++i) known = known || std::fabs(values[i] - u) <= kInflectionTolerance;
        if (!known && stored < n) values[stored++] = u;
        break;
      }
      e0903(&u, c3);
      const double dg = det3(c, c1, c3);
      // A flat derivative gives no Newton step: this start value ends.
      if (dg == 0.0) break;
      u = std::min(1.0, std::max(0.0, u - g / dg));
    }
  }
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int i = 0; i + 1 < stored; ++i)
      if (values[i] > values[i + 1]) {
        std::swap(values[i], values[i + 1]);
        exchanged = true;
      }
  }
  *count = stored;
}

// ---------------------------------------------------------------------------
// Evaluator record of an arc
// ---------------------------------------------------------------------------
void es_read_arc_def(const tag_t* arc, ArcEvalRecord* record, double matrix[9]) {
  record->matrix = es7111(arc);
  es7141(&record->matrix, matrix);
  std::copy(matrix + 6, matrix + 9, record->axis);
  es7153(arc, record->box);
  double data[EU42_REALS];
  eu42(arc, data);
  std::copy(data, data + 4, record->data);
  es_read_arc_eval_data(arc, record);
}

void es_read_arc_eval_data(const tag_t* arc, ArcEvalRecord* record) {
  record->curve_type = kArcCurveType;
  record->arc = *arc;
  const int first = 1;
  es1640(arc, &first, &record->defining);
  es1811(arc, &record->limits[0]);
  es1812(arc, &record->limits[1]);
  e7009(arc, record->range, record->ends, &record->error);
}

// ---------------------------------------------------------------------------
// Nearest point of a quadratic span
// ---------------------------------------------------------------------------
void span_nearest_point(const double start[5], const double x[2], double t_end, const double point[2],
                        double* parameter, double out[2]) {
  const double* p0 = start + 1;
  const double* control = start + 3;
  double cubic[4], roots[3];
  int count = 0;
  h0741(p0, control, x, point, cubic);
  h016(cubic, roots, &count);
  // The span's ends stand when no foot lies on it.
  double candidates[5];
  int n = 0;
  for (int i = 0; i < count; ++i) candidates[n++] = std::min(1.0, std::max(0.0, roots[i]));
  if (n == 0) {
    candidates[n++] = 0.0;
    candidates[n++] = 1.0;
  }
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    double p[2];
    h0700(p0, control, x, &candidates[i], p);
    const double d = h200(p, point);
    if (d < best) {
      best = d;
      *parameter = start[0] + (t_end - start[0]) * candidates[i];
      out[0] = p[0];
      out[1] = p[1];
    }
  }
}

// ---------------------------------------------------------------------------
// A parameter point against a face's outer loop
// ---------------------------------------------------------------------------
namespace {
// Tests of one boundary curve; false when the point lies on it.
bool test_curve(tag_t curve, const double point[2]) {
  int kind = 0;
  double alternative[2];
  em7205(&curve, point, &kind, alternative);
  zjhost::GlobalBlock* spc = zjhost::block("spcdat");
  zjhost::GlobalBlock* grid = zjhost::block("tsgrd1");
  const int n = spc->get_int(0);
  if (n < 2) return true;
  const double limit = grid->get_real(kTsgrd1Limit);
  int vertex_hits = 0;
  // A span hit at its start vertex is counted again with the alternative point in
  // place of the first count; the second such hit ends the curve's tests. A curve's
  // last span is not re-tested unless it too is hit at its start vertex: with the
  // count replaced, re-testing every last span with the moved point drops its
  // crossing for a point just below the span's end and misclassifies an outside
  // point as inconsistent (status 2).
  unsigned char before[kTsray1Bytes];
  zjhost::GlobalBlock* ray = zjhost::block("tsray1");
  auto test = [&](void (*span_test)(const double*, double*, int*)) {
    std::memcpy(before, ray->data(), kTsray1Bytes);
    double parameter = 2.0;
    int result = 0;
    span_test(point, &parameter, &result);
    if (result == -1) return -1;
    if (parameter >= limit || parameter > 1.0) return 0;
    if (++vertex_hits > 1) return 2;
    std::memcpy(ray->data(), before, kTsray1Bytes);
    span_test(alternative, &parameter, &result);
    return result == -1 ? -1 : 0;
  };
  if (kind == 1) {
    const int r = test(ts0760);
    if (r == -1) return false;
    if (r == 2) return true;
  }
  for (int i = 1; i <= n - 1; ++i) {
    grid->set_int(kTsgrd1Span, i);
    const int r = test(ts0761);
    if (r == -1) return false;
    if (r == 2) break;
  }
  return true;
}

void es_point_in_outer_loop_result(const double point[2], const int periodic[2], const double periods[2],
                                   int* status, int* shift_flag, double shift[2]) {
  zjhost::GlobalBlock* ray = zjhost::block("tsray1");
  int counter[4];
  for (int i = 0; i < 4; ++i) counter[i] = ray->get_int(static_cast<std::size_t>(4 * i));
  for (int d = 0; d < 2; ++d) {
    if (periodic[d] != 1 || counter[2 * d] == 0 || counter[2 * d + 1] == 0) continue;
    const std::size_t at = kTsray1Bounds + static_cast<std::size_t>(16 * d);
    double lo = ray->get_real(at), hi = ray->get_real(at + 8);
    double period = periods[d];
    int k = 0;
    const double full = hi - (lo + period);
    if (eqz(&full) == 0) h0063(&hi, &lo, &period, &k);
    double x = point[d];
    h0063(&x, &lo, &period, &k);
    if (x > hi) {
      *status = 2;
      return;
    }
    if (k != 0) {
      *shift_flag = 1;
      shift[d] = k * period;
    }
  }
  const bool signs = counter[0] >= 0 && counter[2] >= 0 && counter[1] <= 0 && counter[3] <= 0;
  if (!signs)
    *status = 2;
  else
    *status = counter[0] != 0 || counter[1] != 0 || counter[2] != 0 || counter[3] != 0 ? 1 : 0;
}
}  // namespace

void es_point_in_outer_loop(const double point[2], const tag_t* face, const tag_t* first, int* status,
                            int* shift_flag, double shift[2]) {
  *status = 2;
  *shift_flag = 0;
  shift[0] = shift[1] = 0.0;
  int periodic[2] = {0, 0};
  double periods[2] = {0.0, 0.0};
  es7114(face, &periodic[0], &periods[0], &periodic[1], &periods[1]);
  zjhost::GlobalBlock* grid = zjhost::block("tsgrd1");
  zjhost::GlobalBlock* ray = zjhost::block("tsray1");
  grid->set_int(0, periodic[0]);
  grid->set_int(4, periodic[1]);
  grid->set_real(kTsgrd1Periods, periods[0]);
  grid->set_real(kTsgrd1Periods + 8, periods[1]);
  for (int i = 0; i < 4; ++i) ray->set_int(static_cast<std::size_t>(4 * i), 0);
  // No crossings yet: empty bounds.
  for (int d = 0; d < 2; ++d) {
    ray->set_real(kTsray1Bounds + static_cast<std::size_t>(16 * d), std::numeric_limits<double>::max());
    ray->set_real(kTsray1Bounds + static_cast<std::size_t>(16 * d + 8), -std::numeric_limits<double>::max());
  }
  // Round the loop from the first curve; a loop that never comes back ends at a curve
  // met before or at a missing link.
  std::set<tag_t> seen;
  for (tag_t curve = *first; curve != NULL_TAG && seen.insert(curve).second;) {
    if (!test_curve(curve, point)) {
      *status = -1;
      return;
    }
    tag_t next = NULL_TAG;
    es7216(&curve, &next);
    if (next == *first) break;
    curve = next;
  }
  es_point_in_outer_loop_result(point, periodic, periods, status, shift_flag, shift);
}

// ---------------------------------------------------------------------------
// Sheet-surface parameters of mesh and offset features
// ---------------------------------------------------------------------------
namespace {
// An SS_PARMS object deleted when it goes out of scope.
struct SheetParms {
  Orv::OM::Object* object = nullptr;
  SheetParms() = default;
  SheetParms(const SheetParms&) = delete;
  SheetParms& operator=(const SheetParms&) = delete;
  ~SheetParms() {
    if (object != nullptr) varnel::clean_up("OM_delete_object", [this] { OM_delete_object(object); });
  }
};

// Expression constants of the work part for the values; the first failing status.
// Each value's text is given back also when making its constant raises.
int make_constants(int n, const double* values, Orv::OM::Object** out) {
  const tag_t part = CONTEXT_ask_work_part();
  for (int i = 0; i < n; ++i) {
    const varnel::HostArray<char> text(EXP_format_value(values[i]));
    if (text.get() == nullptr) return SM_ERROR_NO_MEMORY;
    const int status = EXP_create_const(part, text.get(), &out[i]);
    if (status != 0) return status;
  }
  return 0;
}

// Common frame: the concept-model data, the parameter object, the constants, the
// fill, and the hand-over to the feature record just made.
template <class Fill>
void make_sheet_surface(int body, int n_values, const double* values, int* status, Fill fill) {
  *status = 0;
  ui_add_cmod_data(static_cast<tag_t>(body), status);
  if (*status != 0) return;
  SheetParms parms;
  parms.object = CM_create_object(nullptr, "SS_PARMS");
  if (parms.object == nullptr) {
    *status = 1;
    return;
  }
  Orv::OM::Object* constants[3] = {nullptr, nullptr, nullptr};
  *status = make_constants(n_values, values, constants);
  if (*status != 0) return;
  fill(parms.object, constants);
  cm_make_ss_frec(CM_GBL_ask_created_frec(), parms.object, status);
}
}  // namespace

void es_mesh_face_from_curves(const int* body, const int* n_u, const tag_t* u_curves, const int* n_v,
                              const tag_t* v_curves, const int* kind, const double values[3], int* status) {
  make_sheet_surface(*body, 3, values, status, [&](Orv::OM::Object* parms, Orv::OM::Object* const* constants) {
    set_ssmesh_data(parms, *body, *n_u, u_curves, *n_v, v_curves, *kind, constants);
  });
}

void es_offset_face_from_primary(const int* body, const tag_t* face, const double values[2], int* status) {
  make_sheet_surface(*body, 2, values, status, [&](Orv::OM::Object* parms, Orv::OM::Object* const* constants) {
    set_ssoffset_data(parms, *body, *face, constants);
  });
}
