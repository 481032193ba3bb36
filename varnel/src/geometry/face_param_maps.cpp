// Parameter maps from an old (V9) face onto the face of its kernel sheet: the linear
// maps and the face maps that carry points, boxes and orientation across, and the
// follow-ups of a converted face (edge records, memberships).
#include <cmath>
#include <initializer_list>
#include <vector>
#include <set>
#include <utility>

#include "geometry/face_param_maps.h"
#include "geometry/v9_faces.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/fem.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "support/support.h"

namespace {
constexpr int kReparamCode = 202376768;   // u start, u end, v start, v end
constexpr int kFractionBoxCode = 202388928;
constexpr int kErrDegenerate = 999;

// Factor from part units to kernel units. Points and lengths taken from the old face are
// multiplied by it before they are compared with kernel geometry.
double part_to_kernel() { return zjhost::block("pxsfac")->get_real(0); }
double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// s and o of a range [a, b] mapped onto [0, 1]; false when the range is empty.
bool unit_map(double a, double b, double* s, double* o) {
  // A descending range is valid and gives a negative scale. [2, 6] gives s = 0.25 and o = -0.5,
  // while [6, 2] gives s = -0.25 and o = 1.5, so the first end goes to 0 either way.
  const double length = b - a;
  if (!(std::isfinite(length) && length != 0.0 && std::isfinite(a))) return false;
  *s = 1.0 / length;
  *o = -*s * a;
  return true;
}
}  // namespace

// Scale and offset belong to the old directions and are applied before the swap. With su = 2, ou =
// 1, sv = 1, ov = 0 and swap set, (3, 5) becomes (7, 5) and leaves as (5, 7). The results are held
// in locals first, so in and out may be the same array.
void kc_map_point_linear(const double* in, const KC_linear_param_map* map, double* out, int* error) {
  *error = 0;
  double u = in[0] * map->su + map->ou;
  double v = in[1] * map->sv + map->ov;
  if (map->swap != 0) std::swap(u, v);
  out[0] = u;
  out[1] = v;
}

// Boxes are ordered u start, u end, v start, v end, both in and out.
void kc_map_box_linear(const double* in, const KC_linear_param_map* map, double* out, int* error) {
  *error = 0;
  double u0 = in[0] * map->su + map->ou, u1 = in[1] * map->su + map->ou;
  double v0 = in[2] * map->sv + map->ov, v1 = in[3] * map->sv + map->ov;
  // A periodic direction keeps the order of the box given.
  auto keep_order = [](double lo_in, double hi_in, double& lo, double& hi) {
    // A negative scale turns the ends round: [0.2, 0.8] with scale -1 and offset 1 gives 0.8, 0.2,
    // which is swapped back to 0.2, 0.8. A direction not marked periodic keeps the reversed order,
    // and equal input ends are left alone.
    if ((lo_in < hi_in && lo > hi) || (lo_in > hi_in && lo < hi)) std::swap(lo, hi);
  };
  if (map->u_periodic != 0) keep_order(in[0], in[1], u0, u1);
  if (map->v_periodic != 0) keep_order(in[2], in[3], v0, v1);
  // The swap comes last because the periodic flags tested above refer to the old directions, not
  // to the kernel's.
  if (map->swap != 0) {
    std::swap(u0, v0);
    std::swap(u1, v1);
  }
  out[0] = u0;
  out[1] = u1;
  out[2] = v0;
  out[3] = v1;
}

// The reversal flags describe the old u and v, whatever the swap says. A scale of exactly zero
// counts as not reversed.
void kc_ask_linear_map_orientation(const KC_linear_param_map* map, int* swap, int* u_reversed, int* v_reversed,
                                   int* error) {
  *error = 0;
  *swap = map->swap;
  *u_reversed = map->su < 0.0 ? 1 : 0;
  *v_reversed = map->sv < 0.0 ? 1 : 0;
}

namespace {
// True when the records of the code hold at least `count` values in all: an old
// record cut short is read as absent, never past its end.
bool holds_values(tag_t entity, int code, int count) {
  // The values may be spread over several records, so their lengths are summed from record 1 until
  // the count is reached.
  const int records = rm503(&entity, &code, nullptr);
  long total = 0;
  for (int r = 1; r <= records && total < count; ++r) total += RM_ask_record_length(entity, code, r);
  return total >= count;
}
}  // namespace

// Returns 0, or kErrDegenerate for an empty range. The result is built in a local map, so on
// failure the caller's map holds its default values and not a half-filled result. This route never
// swaps the directions.
int kc_bsurface_param_map(const tag_t* face, KC_linear_param_map* map, int* swap) {
  *swap = 0;
  *map = KC_linear_param_map{};
  const tag_t surface = es7111(face);
  const int one = 1, four = 4;
  double r[4] = {0.0, 0.0, 0.0, 0.0};
  if (surface != NULL_TAG && holds_values(surface, kReparamCode, 4)) {
    rm403(&surface, &kReparamCode, &one, &four, r);
    KC_linear_param_map m;
    if (!unit_map(r[0], r[1], &m.su, &m.ou) || !unit_map(r[2], r[3], &m.sv, &m.ov)) return kErrDegenerate;
    *map = m;
    return 0;
  }
  // The stored fraction box takes precedence, and the face is asked for its box only when no
  // complete record exists.
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  if (holds_values(*face, kFractionBoxCode, 4))
    rm403(face, &kFractionBoxCode, &one, &four, box);
  else
    es7153(face, box);
  int closed[2] = {0, 0};
  double period[2] = {0.0, 0.0};
  es7114(&surface, &closed[0], &period[0], &closed[1], &period[1]);
  // The fitted B-surface spans the box widened to [0, 1]; a closed direction is kept.
  KC_linear_param_map m;
  for (int d = 0; d < 2; ++d) {
    double& s = d == 0 ? m.su : m.sv;
    double& o = d == 0 ? m.ou : m.ov;
    if (closed[d] != 0) continue;
    // A box of [-0.2, 0.9] is widened to [-0.2, 1], which gives a scale of 1 / 1.2 and an offset
    // of 0.2 / 1.2.
    const double a = std::fmin(box[2 * d], 0.0);
    const double b = std::fmax(box[2 * d + 1], 1.0);
    if (!unit_map(a, b, &s, &o)) return kErrDegenerate;
  }
  *map = m;
  return 0;
}

// ---------------------------------------------------------------------------
// The linear map of an old face onto its kernel surface
// ---------------------------------------------------------------------------
namespace {
constexpr int kRebuildMarkCode = 81280;
constexpr int kTruncatedBoxCode = 201852096;   // fraction box of a truncated profile
constexpr int kTruncatedAngleCode = 201857600;  // angle range of a truncated profile
constexpr int kArcType = 5;
constexpr int kConicType = 6;
constexpr int kSplineType = 8;
constexpr int kRevolutionType = 19;
constexpr int kExtrusionType = 20;
constexpr int kOffsetEvaluator = 65;
constexpr double kTwoPi = 6.283185307179586;
// Absolute tolerance, used both for rounding map coefficients and for recognising a sample on the
// seam.
constexpr double kSnap = 1e-10;

bool has_record(tag_t entity, int code) { return rm503(&entity, &code, nullptr) > 0; }
// On false the values are left untouched, so callers can load a default first and let a complete
// record replace it.
bool read_reals(tag_t entity, int code, int count, double* values) {
  if (!holds_values(entity, code, count)) return false;
  const int one = 1;
  rm403(&entity, &code, &one, &count, values);
  return true;
}

// The first target within the tolerance wins; 6.28318530717 becomes kTwoPi, while 6.2832 is
// returned as it is.
double snap(double value, std::initializer_list<double> targets) {
  for (double t : targets)
    if (std::fabs(value - t) <= kSnap) return t;
  return value;
}

// [a, b] onto [c, d]; false when [a, b] is empty.
bool range_map(double a, double b, double c, double d, double* s, double* o) {
  // [0, 2] onto [1, 5] gives s = 2 and o = 1. The coefficients are checked again at the end
  // because a very short source range can still overflow the division.
  const double length = b - a;
  if (!(std::isfinite(length) && length != 0.0)) return false;
  *s = (d - c) / length;
  *o = c - *s * a;
  return std::isfinite(*s) && std::isfinite(*o);
}

// The map of a surface of revolution or extrusion from its profile curve (u) and its
// sweep (v).
int profile_map(tag_t face, tag_t surface, int type, KC_linear_param_map* map) {
  const int first = 1;
  tag_t profile = NULL_TAG;
  es1640(&surface, &first, &profile);
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  es7153(&face, box);
  const int curve_type = es0001(&profile);
  const bool conic_like = (curve_type == kConicType && es0002(&profile) > 2) || curve_type == kSplineType;
  const bool arc_like = curve_type == kArcType || (curve_type == kConicType && es0002(&profile) <= 2);
  // The range is widened to take in [0, 1]. The arc branch replaces these two values with its own.
  double u0 = std::fmin(box[0], 0.0), u1 = std::fmax(box[1], 1.0);
  bool ok = true;
  if (conic_like) {
    // When em05 returns anything but 1, the u part keeps the values the caller's map started with,
    // and this is not an error.
    if (em05(&profile) == 1) ok = range_map(u0, u1, 0.0, 1.0, &map->su, &map->ou);
  } else if (arc_like) {
    double angles[2];
    // The curve's own angles are the default. The two truncation records are read independently,
    // so either one can replace its part alone. Fractions 0 to 1 over angles 0.5 to 2.0 give su =
    // 1.5 and ou = 0.5.
    es0330(&profile, angles);
    double truncated[4];
    u0 = 0.0;
    u1 = 1.0;
    if (read_reals(surface, kTruncatedBoxCode, 4, truncated)) {
      u0 = truncated[0];
      u1 = truncated[1];
    }
    read_reals(surface, kTruncatedAngleCode, 2, angles);
    ok = range_map(u0, u1, angles[0], angles[1], &map->su, &map->ou);
  } else {
    // The profile's points at the two fractions, in kernel units.
    double range[2], a[3], b[3];
    e0710(&profile, range);
    const double ta = range[0] + u0 * (range[1] - range[0]);
    const double tb = range[0] + u1 * (range[1] - range[0]);
    e0700(&profile, &ta, a);
    e0700(&profile, &tb, b);
    // Here u becomes a distance from the first point. With a unit factor of 1, fractions -0.5 to 1
    // on a straight profile 10 long are 15 apart, so su = 10 and ou = 5: u = -0.5 maps to 0 and u
    // = 1 to 15.
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(dot3(d, d)) * part_to_kernel();
    ok = range_map(u0, u1, 0.0, length, &map->su, &map->ou);
  }
  if (!ok) return kErrDegenerate;
  // For an extrusion v = 1 lands at the full length of the sweep vector in kernel units. For a
  // revolution the v part keeps the map's initial values.
  if (type == kExtrusionType) {
    double vector[3];
    es2011(&surface, vector);
    map->sv = std::sqrt(dot3(vector, vector)) * part_to_kernel();
    map->ov = 0.0;
  }
  return 0;
}

// One sample of the old face's box, moved off a periodic seam.
double sample(double lo, double hi, double f, double fallback, int closed, double period) {
  // With a range of [-0.1, 0.9] and f = 0.1 the sample falls on 0, the seam, where a closed
  // surface has two valid parameters for the same point. The fallback fraction 0.12 gives 0.02
  // instead.
  double x = (1.0 - f) * lo + f * hi;
  if (closed != 1) return x;
  h002(&x, &period);
  if (std::fabs(x) > kSnap) return x;
  x = (1.0 - fallback) * lo + fallback * hi;
  h002(&x, &period);
  return x;
}

// The map sampled at two points of the face: old parameters against the kernel's.
int sampled_map(tag_t face, tag_t surface, int type, int kernel_surface, int entity_form, KC_linear_param_map* map,
                int* swap) {
  // The old face is evaluated at two points, and the kernel surface is asked for the parameters of
  // each. Two pairs per direction are enough to solve for a scale and an offset.
  KC_face_param_map eval;
  e8009(&face, eval.reals, eval.ints);
  double box[4];
  es1650(&face, box);
  // A complete truncation record replaces the box just read; otherwise that box stands.
  read_reals(surface, kTruncatedBoxCode, 4, box);
  int closed[2] = {0, 0};
  double period[2] = {0.0, 0.0};
  es7114(&surface, &closed[0], &period[0], &closed[1], &period[1]);
  *swap = type == 17 || type == 18 || type == kRevolutionType ? 1 : 0;
  const int word = eval.ints[kOldFaceDataWordInt];
  // The data word is a 1-based index into the box, so a word of 2 sets the u end to zero. The test
  // on its range keeps the write inside the array.
  if (eval.ints[kOldFaceKindInt] == kOffsetEvaluator && entity_form == 0 && word >= 1 && word <= 4) box[word - 1] = 0.0;
  const double scale = part_to_kernel();
  double old_uv[2][2], kernel_uv[2][2];
  // Each row holds a fraction and its fallback for the seam. The same fraction serves u and v, so
  // the two samples lie on the box's diagonal and normally differ in both directions.
  const double fractions[2][2] = {{0.1, 0.12}, {0.4, 0.42}};
  for (int k = 0; k < 2; ++k) {
    const double u = sample(box[0], box[1], fractions[k][0], fractions[k][1], closed[0], period[0]);
    const double v = sample(box[2], box[3], fractions[k][0], fractions[k][1], closed[1], period[1]);
    double p[3];
    e8000(eval.reals, eval.ints, &u, &v, p);
    // The kernel surface works in kernel units, so the point must be scaled before it is
    // projected.
    for (double& c : p) c *= scale;
    int error = 0;
    enpaps(&kernel_surface, p, kernel_uv[k], &error);
    if (error != 0) return error;
    old_uv[k][0] = u;
    old_uv[k][1] = v;
  }
  // Without swap the old u goes to the kernel's u; with swap to its v.
  const int to_u = *swap != 0 ? 1 : 0;
  // Without swap, old u of 0.1 and 0.4 against kernel u of 1.2 and 1.8 gives su = -0.6 / -0.3 = 2
  // and ou = 1.8 - 2 * 0.4 = 1.
  const double du = old_uv[0][0] - old_uv[1][0], dv = old_uv[0][1] - old_uv[1][1];
  // Both differences are divisors below; an empty box direction would make one of them zero.
  if (du == 0.0 || dv == 0.0) return kErrDegenerate;
  map->su = (kernel_uv[0][to_u] - kernel_uv[1][to_u]) / du;
  map->ou = kernel_uv[1][to_u] - map->su * old_uv[1][0];
  map->sv = (kernel_uv[0][1 - to_u] - kernel_uv[1][1 - to_u]) / dv;
  map->ov = kernel_uv[1][1 - to_u] - map->sv * old_uv[1][1];
  if (!(std::isfinite(map->su) && std::isfinite(map->ou) && std::isfinite(map->sv) && std::isfinite(map->ov)))
    return kErrDegenerate;
  // The coefficients come from differences of evaluated points and carry rounding noise, so values
  // next to the common exact ones are set to them.
  map->su = snap(map->su, {1.0, -1.0, kTwoPi, -kTwoPi});
  map->sv = snap(map->sv, {1.0, -1.0, kTwoPi, -kTwoPi});
  map->ou = snap(map->ou, {0.0, kTwoPi, -kTwoPi});
  map->ov = snap(map->ov, {0.0, kTwoPi, -kTwoPi});
  return 0;
}
}  // namespace

// Chooses one of four routes: the union box of a marked face, the B-surface map, the profile map
// or the sampled map. The output is reset first and filled only on success, so after an error the
// caller holds a default map and a swap of 0. The periodic flags are not set here.
void kc_build_linear_param_map(const tag_t* face, const int* kernel_surface, const int* entity_form,
                               KC_linear_param_map* map, int* swap, int* error) {
  *error = 0;
  *swap = 0;
  *map = KC_linear_param_map{};
  KC_linear_param_map m;
  // Only the presence of the mark matters; its values are not read. This test comes before any
  // look at the surface type.
  if (has_record(*face, kRebuildMarkCode)) {
    // A rebuilt face's B-surface spans the union of its box and its extent.
    double stored[4], extent[4];
    // With a stored u range of [0, 1] and an extent of [-0.5, 1] the union is 1.5 long, giving su
    // = 2/3 and ou = 1/3.
    es1650(face, stored);
    es7153(face, extent);
    if (!unit_map(std::fmin(stored[0], extent[0]), std::fmax(stored[1], extent[1]), &m.su, &m.ou) ||
        !unit_map(std::fmin(stored[2], extent[2]), std::fmax(stored[3], extent[3]), &m.sv, &m.ov)) {
      *error = kErrDegenerate;
      return;
    }
    *map = m;
    return;
  }
  const tag_t surface = es7111(face);
  const int type = es0001(&surface);
  // The class is asked only for type 16 and for revolutions. It stays 0 for other types, whose
  // branches do not depend on it.
  int kernel_class = 0;
  if (type == 16 || type == kRevolutionType) {
    enenty(kernel_surface, &kernel_class, error);
    if (*error != 0) return;
  }
  const bool on_cylinder = kernel_class == 4002;
  const bool analytic = kernel_class >= 4002 && kernel_class <= 4005;
  if (type == 21 || type == 23 || type == 24 || type == 43 || type == 66 || (type == 16 && !on_cylinder)) {
    *error = kc_bsurface_param_map(face, map, swap);
    map->swap = *swap;
    return;
  }
  // A revolution goes through its profile only when its kernel surface is outside classes 4002 to
  // 4005; inside them the map is sampled.
  if (type == kExtrusionType || (type == kRevolutionType && !analytic)) {
    *error = profile_map(*face, surface, type, &m);
  } else {
    *error = sampled_map(*face, surface, type, *kernel_surface, *entity_form, &m, swap);
  }
  // The sampled route sets the swap before it can fail, so it has to be cleared again here.
  if (*error != 0) {
    *swap = 0;
    return;
  }
  m.swap = *swap;
  *map = m;
}

// ---------------------------------------------------------------------------
// Face parameter maps
// ---------------------------------------------------------------------------
namespace {
constexpr int kEdgeDataCode = 872501217;
constexpr int kPeriodicBound = 13701;
constexpr int kTagList = 10001;


// The old face at (u, v) in kernel units and its closest point's parameters on the
// kernel surface.
void map_through_old_face(const KC_face_param_map* map, double u, double v, double* out, int* error) {
  // The parameters come back in the kernel's own u, v order; applying the swap is left to the
  // callers.
  double p[3];
  e8000(map->reals, map->ints, &u, &v, p);
  const double scale = part_to_kernel();
  for (double& c : p) c *= scale;
  clpten(&map->surface, p, out, error);
}

// The three periodic corrections of one result range of a kind-1 box map.
void correct_periodic_range(double lo_in, double hi_in, double period, double* start, double* end) {
  // The first two steps move only the end, to restore the direction of the input; the later ones
  // shift the whole range. With period 6.28, input [-0.1, 0.2] and results 5.65 and 1.26, the end
  // becomes 7.54 and the range then moves to [-0.63, 1.26].
  if (lo_in < hi_in && *end < *start) *end += period;
  if (lo_in >= hi_in && *end > *start) *end -= period;
  if (lo_in < 0.0 && *start > 0.0) {
    *start -= period;
    *end -= period;
  }
  // Input [1.1, 1.3] with results 0.63 and 1.88 moves up one period to [6.91, 8.16]. A period of 0
  // leaves the range unchanged.
  if (hi_in > 1.0 && *end < period) {
    *start += period;
    *end += period;
  }
}
}  // namespace

// With an old face the map is of kind 1 and works through that face's evaluator. With NULL_TAG it
// is of kind 2 and interpolates in the box of the kernel face. Later calls depend on the kind, so
// this must succeed before the map is used.
void kc_init_face_param_map(tag_t old_face, tag_t new_face, KC_face_param_map* map, int* error) {
  *error = 0;
  const int kernel_face = es7010(&new_face);
  idsoff(&kernel_face, &map->surface, error);
  if (*error != 0) return;
  int surface_class = 0;
  enenty(&map->surface, &surface_class, error);
  if (*error != 0) return;
  map->swap = surface_class >= 4003 && surface_class <= 4005 ? 1 : 0;
  double ranges[4];
  int kinds[4];
  ensupa(&map->surface, ranges, kinds, error);
  if (*error != 0) return;
  // One periodic bound is enough to make the direction periodic. Otherwise the period is 0, which
  // turns the later seam corrections into no-ops.
  map->u_period = kinds[0] == kPeriodicBound || kinds[1] == kPeriodicBound ? ranges[1] - ranges[0] : 0.0;
  map->v_period = kinds[2] == kPeriodicBound || kinds[3] == kPeriodicBound ? ranges[3] - ranges[2] : 0.0;
  if (old_face != NULL_TAG) {
    map->kind = 1;
    e8009(&old_face, map->reals, map->ints);
    const tag_t old_surface = es7111(&old_face);
    int u_flag = 0, v_flag = 0;
    double u_period = 0.0, v_period = 0.0;
    es7114(&old_surface, &u_flag, &u_period, &v_flag, &v_period);
    map->old_u_periodic = u_flag == 1 ? 1 : 0;
    map->old_v_periodic = v_flag == 1 ? 1 : 0;
    return;
  }
  // The old periodic flags and the evaluator blocks are not written on this path; they keep what
  // the caller's map already held.
  map->kind = 2;
  double box[4];
  enpben(&kernel_face, box, error);
  if (*error != 0) return;
  map->u_range[0] = box[0];
  map->u_range[1] = box[1];
  map->v_range[0] = box[2];
  map->v_range[1] = box[3];
  // After this u_range is the range that the incoming u runs over, even when that is the kernel's
  // v. The mapping functions swap their results back into kernel order.
  if (map->swap != 0) {
    std::swap(map->u_range[0], map->v_range[0]);
    std::swap(map->u_range[1], map->v_range[1]);
  }
}

void kc_map_face_point(const double* in, const KC_face_param_map* map, double* out, int* error) {
  *error = 0;
  const double u = in[0], v = in[1];
  // Here u and v are fractions of the ranges: u = 0.25 over [2, 6] gives 0.75 * 2 + 0.25 * 6 = 3.
  if (map->kind != 1) {
    double a = (1.0 - u) * map->u_range[0] + u * map->u_range[1];
    double b = (1.0 - v) * map->v_range[0] + v * map->v_range[1];
    if (map->swap != 0) std::swap(a, b);
    out[0] = a;
    out[1] = b;
    return;
  }
  double uv[2];
  map_through_old_face(map, u, v, uv, error);
  if (*error != 0) return;
  // A periodic old direction at or past its seam stays past the seam on the kernel face.
  if (map->old_u_periodic != 0 && u >= 1.0) {
    double& r = map->swap != 0 ? uv[1] : uv[0];
    const double period = map->swap != 0 ? map->v_period : map->u_period;
    if (r < period) r += period;
  }
  if (map->old_v_periodic != 0 && v >= 1.0) {
    double& r = map->swap != 0 ? uv[0] : uv[1];
    const double period = map->swap != 0 ? map->u_period : map->v_period;
    if (r < period) r += period;
  }
  out[0] = uv[0];
  out[1] = uv[1];
}

void kc_map_face_box(const double* in, const KC_face_param_map* map, double* out, int* error) {
  *error = 0;
  // The reduced copy is used only to evaluate the old face. The original values are still needed
  // afterwards, because they show the direction of the range and on which side of the seam it
  // lies.
  double reduced[4] = {in[0], in[1], in[2], in[3]};
  const double unit = 1.0;
  if (map->old_u_periodic != 0) {
    h002(&reduced[0], &unit);
    h002(&reduced[1], &unit);
  }
  if (map->old_v_periodic != 0) {
    h002(&reduced[2], &unit);
    h002(&reduced[3], &unit);
  }
  if (map->kind != 1) {
    double r[4];
    for (int k = 0; k < 2; ++k) {
      r[k] = (1.0 - in[k]) * map->u_range[0] + in[k] * map->u_range[1];
      r[2 + k] = (1.0 - in[2 + k]) * map->v_range[0] + in[2 + k] * map->v_range[1];
    }
    if (map->swap != 0) {
      std::swap(r[0], r[2]);
      std::swap(r[1], r[3]);
    }
    for (int k = 0; k < 4; ++k) out[k] = r[k];
    return;
  }
  // Only two opposite corners are mapped, start with start and end with end, so the result follows
  // those corners and is not a bounding box of the mapped area.
  double lo[2], hi[2];
  map_through_old_face(map, reduced[0], reduced[2], lo, error);
  if (*error != 0) return;
  map_through_old_face(map, reduced[1], reduced[3], hi, error);
  if (*error != 0) return;
  double r[4] = {lo[0], hi[0], lo[1], hi[1]};
  // With swap the old u range sits in slots 2 and 3 of the result and has to be corrected with the
  // kernel's v period.
  if (map->old_u_periodic != 0) {
    const bool to_v = map->swap != 0;
    correct_periodic_range(in[0], in[1], to_v ? map->v_period : map->u_period, &r[to_v ? 2 : 0], &r[to_v ? 3 : 1]);
  }
  if (map->old_v_periodic != 0) {
    const bool to_u = map->swap != 0;
    correct_periodic_range(in[2], in[3], to_u ? map->u_period : map->v_period, &r[to_u ? 0 : 2], &r[to_u ? 1 : 3]);
  }
  for (int k = 0; k < 4; ++k) out[k] = r[k];
}

void kc_ask_face_map_orientation(const KC_face_param_map* map, int* swap, int* u_reversed, int* v_reversed,
                                 int* error) {
  *error = 0;
  *swap = map->swap;
  if (map->kind != 1) {
    *u_reversed = map->swap;
    *v_reversed = 0;
    return;
  }
  // The first four reals are used as the u and v limits of the evaluator, and the directions are
  // compared at their midpoint.
  const double u = 0.5 * (map->reals[0] + map->reals[1]);
  const double v = 0.5 * (map->reals[2] + map->reals[3]);
  double old_eval[9];
  e8001(map->reals, map->ints, &u, &v, old_eval);
  const double scale = part_to_kernel();
  double p[3] = {old_eval[0] * scale, old_eval[1] * scale, old_eval[2] * scale};
  double uv[2];
  clpten(&map->surface, p, uv, error);
  if (*error != 0) return;
  double kernel_eval[12];
  const int one = 1;
  enpops(&map->surface, uv, &one, kernel_eval, error);
  if (*error != 0) return;
  // Both evaluations hold the point first, then the u and the v derivative. With swap the old u is
  // compared with the kernel's v derivative. Only the sign of the dot product counts, so the old
  // derivatives need no unit scaling.
  const double* kernel_u = map->swap != 0 ? kernel_eval + 6 : kernel_eval + 3;
  const double* kernel_v = map->swap != 0 ? kernel_eval + 3 : kernel_eval + 6;
  *u_reversed = dot3(old_eval + 3, kernel_u) < 0.0 ? 1 : 0;
  *v_reversed = dot3(old_eval + 6, kernel_v) < 0.0 ? 1 : 0;
}

// Returns the number of edges whose records were moved, and 0 at once when es7149 reports nonzero
// for the old face.
int kc_move_edge_records(tag_t old_face, tag_t new_face) {
  if (es7149(&old_face) != 0) return 0;
  KC_face_param_map eval;  // only its evaluator blocks are used
  e8009(&old_face, eval.reals, eval.ints);
  const int inner = 2;
  const int loops = es7130(&old_face, &inner);
  int moved = 0;
  for (int i = 1; i <= loops; ++i) {
    const tag_t first = es7112(&old_face, &inner, &i);
    // A loop that never comes round to its first edge ends at the first edge seen twice.
    std::set<tag_t> seen;
    for (tag_t edge = first; edge != NULL_TAG && seen.insert(edge).second;) {
      if (rm503(&edge, &kEdgeDataCode, nullptr) > 0) {
        const tag_t curve = es7212(&edge);
        double range[2];
        e0710(&curve, range);
        // The edge's curve lies in the parameter plane of the old face: its middle point supplies
        // the u and v at which the face is evaluated, giving a point on the edge.
        const double t = 0.5 * (range[0] + range[1]);
        double uv[3];
        e0700(&curve, &t, uv);
        double point[3];
        e8000(eval.reals, eval.ints, &uv[0], &uv[1], point);
        tag_t target = NULL_TAG;
        PX_get_close_edge_of_face(new_face, point, &target);
        // When no close edge is found, the records stay on the old edge and it is not counted.
        if (target != NULL_TAG) {
          RM_move_records(edge, target, kEdgeDataCode);
          ++moved;
        }
      }
      tag_t next = NULL_TAG;
      es7216(&edge, &next);
      if (next == first) break;
      edge = next;
    }
  }
  return moved;
}

// Builds the linear map, reorients the references to the new face with it, then moves the edge
// records. An error while finding the surface or building the map returns before either face's
// references or records are touched.
void kc_map_face_to_body(const tag_t* old_face, const tag_t* new_face, int* error) {
  *error = 0;
  const int kernel_face = es7010(new_face);
  int surface = 0;
  idsoff(&kernel_face, &surface, error);
  if (*error != 0) return;
  KC_linear_param_map map;
  int swap = 0;
  // A nonzero form keeps the sampled route from zeroing a box entry for an offset evaluator.
  const int entity_form = 1;
  kc_build_linear_param_map(old_face, &surface, &entity_form, &map, &swap, error);
  if (*error != 0) return;
  map.swap = swap;
  const tag_t old_surface = es7111(old_face);
  int u_flag = 0, v_flag = 0;
  double u_period = 0.0, v_period = 0.0;
  es7114(&old_surface, &u_flag, &u_period, &v_flag, &v_period);
  // These flags must be set before the map is handed on, since the linear box mapping uses them to
  // decide whether a reversed range is turned back.
  map.u_periodic = u_flag == 1 ? 1 : 0;
  map.v_periodic = v_flag == 1 ? 1 : 0;
  tag_t face = *new_face;
  cam_reorient_surface_references(&face, &map);
  kc_move_edge_records(*old_face, *new_face);
}

// Passes the body's group, reference sets and es0152 owner on to its faces and edges. The members
// are first copied from the kernel list into a vector, which the later loops run over.
void kc_spread_body_membership(const tag_t* body) {
  int list = 0, ifail = 0;
  const int token = kTagList, none = 0;
  KI_crlist(&token, &none, nullptr, &list, &ifail);
  if (ifail != 0) return;
  // Deletes the list on every way out of the function, including the early return for a missing
  // owner.
  struct ListGuard {
    int list;
    ~ListGuard() {
      varnel::clean_up("KI_delent", [this] {
        int one = 1, fail = 0;
        KI_delent(&one, &list, &fail);
      });
    }
  } guard{list};
  PX_body_ask_faces(*body, list);
  PX_body_ask_edges(*body, list);
  std::vector<tag_t> members;
  // List positions start at 1, and the first failed read ends the loop, so no separate count is
  // needed.
  for (int i = 1;; ++i) {
    int item = 0;
    gttgli(&list, &i, &item, &ifail);
    if (ifail != 0) break;
    members.push_back(static_cast<tag_t>(item));
  }
  tag_t group = NULL_TAG;
  es6312(body, &group);
  if (group != NULL_TAG) {
    for (tag_t m : members) {
      es6313(&m);
      es6301(&group, &m);
    }
  }
  for (tag_t set : Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(*body))
    for (tag_t m : members) es6401(&set, &m);
  const tag_t owner = es0152(body);
  // Without an owner the members are left after the group and reference set steps.
  if (owner == NULL_TAG) return;
  const int one = 1;
  for (tag_t m : members) {
    es0039(&m, &one);
    es0150(&m, &owner);
  }
}
