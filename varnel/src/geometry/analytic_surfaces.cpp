// Analytic surfaces of V9 faces: the cone of a line (old surface type 17), the sphere
// of an arc (18), the surface of revolution of a profile (19), cut where the profile crosses its axis, the
// extrusion of a profile (20) and the plane (22), which can also be built as a
// bounded sheet from the face's loops. Each new surface gets its parameter origin
// where the old surface had it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kUnitTolerance = 1e-10;
constexpr int kFractionBoxCode = 202388928;
constexpr int kTruncatedBoxCode = 201852096;
constexpr int kTruncatedAnglesCode = 201857600;
constexpr int kLineType = 3;
constexpr int kArcType = 5;
constexpr int kConicType = 6;
constexpr int kEllipseSubtype = 2;
constexpr int kOutOfMemory = 901;
constexpr int kRejected = 999;
constexpr int kNoMemoryWord = 12;
constexpr int kRevolutionOptions[2] = {16201, 16202};
constexpr int kGeneralRevolution = KI_CLASS_REVOLVED;
constexpr int kPlaneClass = KI_CLASS_PLANE;
constexpr int kGeneralCurveClass = 3005;
constexpr int kDroppedCrossing = -939;

double part_to_kernel() { return zjhost::block("pxsfac")->get_real(0); }
double coincidence_tolerance() { return zjhost::block("pxsfac")->get_real(8) * 1e-8; }

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double distance(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot(d, d));
}
void scale3(double* v, double s) {
  for (int k = 0; k < 3; ++k) v[k] *= s;
}

tag_t old_surface_of(unsigned face) {
  const tag_t f = face;
  return es7111(&f);
}
// The surface's first defining curve; 0 when it has none that exists.
tag_t defining_curve(tag_t surface) {
  tag_t curve = NULL_TAG;
  const int first = 1;
  es1640(&surface, &first, &curve);
  return curve != NULL_TAG && es0001(&curve) != 0 ? curve : NULL_TAG;
}
// A face whose old surface has no defining curve has nothing to convert.
constexpr int kNoDefiningCurve = 1;

// The kind of a profile: line, arc, ellipse or any other curve.
enum class Profile { kLine, kArc, kEllipse, kGeneral };
Profile profile_kind(tag_t curve) {
  if (curve == NULL_TAG) return Profile::kGeneral;
  const int type = es0001(&curve);
  if (type == kLineType) return Profile::kLine;
  if (type == kArcType) return Profile::kArc;
  if (type == kConicType && es0002(&curve) == kEllipseSubtype) return Profile::kEllipse;
  return Profile::kGeneral;
}
bool is_conic(Profile p) { return p == Profile::kArc || p == Profile::kEllipse; }

// The old profile's point at one of its parameters (unscaled): a line from its start
// (0) to its end (1), any other curve through the curve evaluator.
void old_profile_point(tag_t curve, Profile kind, double t, double point[3]) {
  if (kind == Profile::kLine) {
    double c[6];
    ES_ask_coordinates_of_line(curve, c);
    for (int k = 0; k < 3; ++k) point[k] = c[k] + t * (c[3 + k] - c[k]);
    return;
  }
  const CurveEvaluator e(curve);
  e.point(t, point);
}

// The face's fraction box: its record 202388928 when it has one, else its extent.
void fraction_box(unsigned face, double box[4]) {
  const tag_t f = face;
  const int code = kFractionBoxCode;
  int count = 0;
  rm503(&f, &code, &count);
  if (count >= 1) {
    const int first = 1;
    es0915(&f, &first, box);
  } else {
    es7153(&f, box);
  }
}

// The part of a profile's range [a, b] that the face uses, unless the surface is
// closed in u.
void narrow_profile_range(tag_t surface, const double box[4], double* a, double* b) {
  int u_flag = 0, v_flag = 0;
  double u_period = 0.0, v_period = 0.0;
  es7114(&surface, &u_flag, &u_period, &v_flag, &v_period);
  if (u_flag == 1) return;
  const double lo = (1.0 - box[0]) * *a + box[0] * *b;
  const double hi = (1.0 - box[1]) * *a + box[1] * *b;
  *a = lo;
  *b = hi;
}

// The kernel reals of a list, read until it ends.
std::vector<double> real_items(int list) {
  std::vector<double> out;
  for (int i = 1;; ++i) {
    double v = 0.0;
    int ifail = 0;
    gtrlli(&list, &i, &v, &ifail);
    if (ifail != 0) break;
    out.push_back(v);
  }
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Cone
// ---------------------------------------------------------------------------
void kc17sh(unsigned face, int* surface, int* error) {
  *surface = 0;
  *error = 0;
  tag_t old = old_surface_of(face);
  const tag_t line = defining_curve(old);
  if (line == NULL_TAG) {
    *error = kNoDefiningCurve;
    return;
  }
  double axis[3], axis_point[3], half_angle = 0.0, ends[6];
  es1711(&old, axis);
  es1712(&old, axis_point);
  es1713(&old, &half_angle);
  ES_ask_coordinates_of_line(line, ends);
  double feet[2][3], d[2];
  for (int i = 0; i < 2; ++i) h431(ends + 3 * i, axis_point, axis, feet[i], &d[i]);
  // The base is the end farther from the axis (the start on a tie).
  const int base = d[1] <= d[0] ? 0 : 1, other = 1 - base;
  const double span[3] = {feet[other][0] - feet[base][0], feet[other][1] - feet[base][1],
                          feet[other][2] - feet[base][2]};
  double a[3];
  VEC3_unitize(span, kUnitTolerance, nullptr, a);
  double reference[3];
  for (int k = 0; k < 3; ++k) reference[k] = ends[3 * base + k] - feet[base][k];
  const double s = part_to_kernel();
  double centre[3] = {feet[base][0], feet[base][1], feet[base][2]};
  scale3(centre, s);
  const double radius = d[base] * s;
  KcKernelEntity cone;
  crcosu(centre, a, &radius, &half_angle, cone.out(), error);
  if (*error != 0) return;
  const double origin[2] = {0.0, 0.0};
  *error = kc_align_parameter_origin(cone.get(), origin, centre, a, reference);
  if (*error == 0) *surface = cone.release();
}

// ---------------------------------------------------------------------------
// Sphere
// ---------------------------------------------------------------------------
// The sphere of the face's arc, turned about its centre so that its local axes are
// those of the old sphere: X towards its parameter origin, Y a quarter turn on about
// its axis, Z = X x Y.
void kc18sh(unsigned face, int* surface, int* error) {
  *surface = 0;
  *error = 0;
  const tag_t old = old_surface_of(face);
  const tag_t arc = defining_curve(old);
  if (arc == NULL_TAG) {
    *error = kNoDefiningCurve;
    return;
  }
  double arc_data[6], m[9];
  ES_ask_data_of_arc_transformed(arc, arc_data);
  ES_ask_matrix_values_of_entity(arc, m);
  double c[3] = {arc_data[2], arc_data[3], arc_data[4]};
  double r = arc_data[5];
  // The old sphere's evaluator record: its axis the arc's second axis, turned to agree
  // with the axis the record had; its centre (and radius) the arc's.
  const tag_t f = face;
  ArcEvalRecord record;
  double matrix[9];
  es_read_arc_def(&f, &record, matrix);
  const double* row2 = m + 3;
  const double sign = dot(record.axis, row2) < 0.0 ? -1.0 : 1.0;
  for (int k = 0; k < 3; ++k) {
    record.axis[k] = sign * row2[k];
    record.data[k] = c[k];
  }
  record.data[3] = r;
  const double u = 0.0, v0 = 0.0, v1 = kPi / 2.0;
  double p0[3], p1[3];
  e1800(record.data, record.axis, matrix, &u, &v0, p0);
  e1800(record.data, record.axis, matrix, &u, &v1, p1);
  const double tol = EQ_ask_length_tolerance();
  const double d0[3] = {p0[0] - c[0], p0[1] - c[1], p0[2] - c[2]};
  const double d1[3] = {p1[0] - c[0], p1[1] - c[1], p1[2] - c[2]};
  double x[3], y[3], lx = 0.0, ly = 0.0;
  VEC3_unitize(d0, tol, &lx, x);
  VEC3_unitize(d1, tol, &ly, y);
  // A sphere without extent has no axes: it fails as the kernel's check would fail it.
  if (!(lx > tol) || !(ly > tol)) {
    *error = kRejected;
    return;
  }
  const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};

  const double s = part_to_kernel();
  scale3(c, s);
  r *= s;
  KcKernelEntity sphere;
  crspsu(c, &r, sphere.out(), error);
  if (*error != 0) return;
  // Turned about its centre: columns X, Y, Z and the translation c - R c.
  const double rows[9] = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
  double n[9], moved[3];
  h110(rows, n);
  const double minus_c[3] = {-c[0], -c[1], -c[2]};
  h100(n, minus_c, moved);
  const double t[16] = {x[0], y[0], z[0], c[0] + moved[0],  //
                        x[1], y[1], z[1], c[1] + moved[1],  //
                        x[2], y[2], z[2], c[2] + moved[2],  //
                        0.0,  0.0,  0.0,  1.0};
  KcKernelEntity transform;
  cretfm(t, transform.out(), error);
  if (*error != 0) return;
  apptra(sphere.ptr(), transform.ptr(), error);
  transform.reset();
  if (*error != 0) return;
  *surface = sphere.release();
}

// ---------------------------------------------------------------------------
// Surface of revolution
// ---------------------------------------------------------------------------
void kc19sh_shift_into_range(double value, double start, double end, double period, int* inside, int* periods) {
  *inside = 0;
  *periods = 0;
  if (start <= value && value <= end) {
    *inside = 1;
    return;
  }
  const double c = (end - value) / period, s = (start - value) / period;
  if (!std::isfinite(c) || !std::isfinite(s)) return;
  if (c > 0.0) {
    *periods = static_cast<int>(std::trunc(std::min(c, 1e9)));
    *inside = *periods > s ? 1 : 0;
  } else if (s < 0.0) {
    *periods = static_cast<int>(std::trunc(std::max(s, -1e9)));
    *inside = *periods < c ? 1 : 0;
  }
}

void kc19sh_check_half_profile(unsigned face, int* half) {
  *half = 0;
  const tag_t f = face;
  tag_t old = old_surface_of(face);
  const tag_t curve = defining_curve(old);
  const Profile kind = profile_kind(curve);
  if (curve == NULL_TAG || kind == Profile::kGeneral) return;
  double box[4];
  es1650(&f, box);
  if (!(box[3] - box[2] + 1e-5 >= kPi)) return;
  double range[2], axis[3], axis_point[3];
  es0330(&curve, range);
  es1911(&old, axis);
  es1912(&old, axis_point);
  double ps[3], pe[3], pm[3];
  old_profile_point(curve, kind, range[0], ps);
  old_profile_point(curve, kind, range[1], pe);
  old_profile_point(curve, kind, (range[0] + range[1]) / 2.0, pm);
  const double tol = coincidence_tolerance();
  double fs[3], fe[3], ds = 0.0, de = 0.0;
  h431(ps, axis_point, axis, fs, &ds);
  h431(pe, axis_point, axis, fe, &de);
  if (std::fabs(ds - de) > tol || distance(fs, fe) > tol) return;
  if (h311(fs, ps, pe) == 0 || h310(pm, axis_point, axis) == 0) return;
  const int untrimmed = 1;
  es7151(&f, &untrimmed);
  const double whole[4] = {0.0, 1.0, box[2], box[2] + kTwoPi};
  es7154(&f, whole);
  *half = 1;
}

int kc19sh_profile_in_axis_plane(unsigned surface) {
  tag_t old = surface;
  const tag_t curve = defining_curve(old);
  const Profile kind = profile_kind(curve);
  double axis[3], axis_point[3];
  es1911(&old, axis);
  es1912(&old, axis_point);
  if (kind == Profile::kLine) {
    double c[6];
    ES_ask_coordinates_of_line(curve, c);
    const double dir[3] = {c[3] - c[0], c[4] - c[1], c[5] - c[2]};
    const int cls = h632(axis_point, axis, c, dir);
    return cls == 1 || cls == 4 ? 1 : 0;
  }
  if (kind != Profile::kArc) return 0;
  double m[9], e1[3], e2[3];
  es0016(&curve, m);
  const double ahead[3] = {axis_point[0] + axis[0], axis_point[1] + axis[1], axis_point[2] + axis[2]};
  h100(m, axis_point, e1);
  h100(m, ahead, e2);
  const double diff[3] = {e2[0] - e1[0], e2[1] - e1[1], e2[2] - e1[2]};
  const double tol = EQ_ask_number_tolerance();
  const double len = std::sqrt(dot(diff, diff));
  if (!(len > tol) || std::fabs(diff[2] / len) > tol) return 0;
  double data[4];
  es0510(&curve, data);
  return std::fabs(e1[2] - data[2]) <= tol ? 1 : 0;
}

void kc19sh_align_analytic(unsigned face, const double* fractions, const double* axis_point, const double* axis,
                           unsigned surface, int* error) {
  *error = 0;
  std::vector<double> reals(static_cast<std::size_t>(kOldFaceReals));
  std::vector<int> ints(static_cast<std::size_t>(kOldFaceInts));
  const tag_t f = face;
  e8009(&f, reals.data(), ints.data());
  const double u = (fractions[0] + fractions[1]) / 2.0, v = 0.0;
  double q[3];
  e8000(reals.data(), ints.data(), &u, &v, q);
  scale3(q, part_to_kernel());
  const int s = static_cast<int>(surface);
  double uv[2];
  enpaps(&s, q, uv, error);
  if (*error != 0) return;
  double foot[3], d = 0.0;
  h431(q, axis_point, axis, foot, &d);
  const double reference[3] = {q[0] - foot[0], q[1] - foot[1], q[2] - foot[2]};
  const double at[2] = {0.0, uv[1]};
  *error = kc_align_parameter_origin(s, at, foot, axis, reference);
}

namespace {
// The cut of the working range [l, h] where the profile crosses the axis.
void cut_at_crossings(std::vector<double> v, bool periodic, double period, double* l, double* h) {
  if (v.size() == 1) {
    double x = v[0];
    if (periodic && x < *l) x += period;
    if (*l < x && x < *h) {
      if (x - *l >= *h - x)
        *h = x;
      else
        *l = x;
    }
  } else if (v.size() == 2) {
    if (periodic && v[0] < *l) {
      v[0] += period;
      v[1] += period;
    }
    if (*l < v[0] && v[0] < *h) *l = v[0];
    if (*l < v[1] && v[1] < *h) *h = v[1];
  } else if (v.size() >= 3) {
    double prev = *l, best_lo = *l, best_hi = *l;
    for (double x : v) {
      if (x - prev > best_hi - best_lo) {
        best_lo = prev;
        best_hi = x;
      }
      prev = x;
    }
    if (1.0 - prev > best_hi - best_lo) {
      best_lo = prev;
      best_hi = 1.0;
    }
    *l = best_lo;
    *h = best_hi;
  }
}
}  // namespace

double kc19sh(unsigned face, double* tolerances, int* surface, int* error, int* box_from_surface, int* truncated) {
  *surface = 0;
  *error = 0;
  *box_from_surface = 0;
  *truncated = 0;
  int half = 0;
  kc19sh_check_half_profile(face, &half);
  double box[4];
  fraction_box(face, box);
  double f0 = box[0], f1 = box[1];
  tag_t old = old_surface_of(face);
  const tag_t curve = defining_curve(old);
  if (curve == NULL_TAG) {
    *error = kNoDefiningCurve;
    return 0.0;
  }
  const Profile kind = profile_kind(curve);
  double range[2], axis[3], e[3];
  es0330(&curve, range);
  es1911(&old, axis);
  es1912(&old, e);
  const double s = part_to_kernel();
  scale3(e, s);
  if (std::fabs(e[0]) > 500.0 || std::fabs(e[1]) > 500.0 || std::fabs(e[2]) > 500.0) {
    const double origin[3] = {0.0, 0.0, 0.0};
    double foot[3], d = 0.0;
    h431(origin, e, axis, foot, &d);
    for (int k = 0; k < 3; ++k) e[k] = foot[k];
  }
  double a = range[0], b = range[1];
  narrow_profile_range(old, box, &a, &b);
  const double used[2] = {a, b};
  KcKernelEntity profile;
  double start[3], end[3];
  pxcvex(&curve, used, tolerances, profile.out(), start, end, error);
  if (*error != 0) return 0.0;

  // The working range in the kernel curve's parameters. An arc or ellipse is worked
  // over the angles of the whole arc, whatever part of it the face uses: the cut
  // fractions below are then fractions of the whole arc, as the face's own u is, and
  // the face's parameter map reads them so against the angles written with them.
  double l = 0.0, h = 1.0;
  if (kind == Profile::kLine) {
    h = distance(start, end);
  } else if (is_conic(kind)) {
    const double period = kTwoPi;
    l = range[0];
    h = range[1];
    h002(&l, &period);
    h002(&h, &period);
    if (h <= l) h += kTwoPi;
  }
  const double full_l = l, full_h = h;
  if (half != 0) h = (l + h) / 2.0;

  // The axis as a line bounded by the kernel's box.
  KcKernelEntity axis_line;
  crlicu(e, axis, axis_line.out(), error);
  if (*error != 0) return 0.0;
  const double ahead[3] = {e[0] + axis[0], e[1] + axis[1], e[2] + axis[2]};
  int pairs = 0;
  double t[2];
  hp6357(e, ahead, &pairs, t);
  const double axis_length = std::sqrt(dot(axis, axis));
  const double segment[2] = {(pairs == 1 ? t[0] : -10.0) * axis_length, (pairs == 1 ? t[1] : 10.0) * axis_length};
  double hints[6] = {start[0], start[1], start[2], end[0], end[1], end[2]};
  if (is_conic(kind)) {
    const double at = 0.123 * (full_h - full_l);
    const int point_only = 0;
    enpopc(profile.ptr(), &at, &point_only, hints, error);
    if (*error != 0) return 0.0;
    std::copy(hints, hints + 3, hints + 3);
  }
  KcKernelEntity crossings;
  incucu(profile.ptr(), axis_line.ptr(), segment, hints, crossings.out(), error);
  axis_line.reset();
  if (*error != 0) return 0.0;
  std::vector<double> v = real_items(crossings.get());
  if (is_conic(kind)) {
    for (double& x : v) {
      int inside = 0, periods = 0;
      kc19sh_shift_into_range(x, l, h, kTwoPi, &inside, &periods);
      x = inside != 0 ? x + periods * kTwoPi : kDroppedCrossing;
    }
    v.erase(std::remove(v.begin(), v.end(), static_cast<double>(kDroppedCrossing)), v.end());
    if (v.size() == 2 && v[1] < v[0]) std::swap(v[0], v[1]);
  }
  if (!v.empty()) {
    double curve_range[2];
    int kinds[2];
    encupa(profile.ptr(), curve_range, kinds, error);
    if (*error != 0) return 0.0;
    const bool periodic = kinds[0] == KI_BOUND_PERIODIC || kinds[1] == KI_BOUND_PERIODIC;
    const double period = curve_range[1] - curve_range[0];
    // A profile range of no length is not cut.
    if (full_h - full_l != 0.0) {
      cut_at_crossings(v, periodic, period, &l, &h);
      f0 = (l - full_l) / (full_h - full_l);
      f1 = (h - full_l) / (full_h - full_l);
      if (periodic && period <= l) {
        l -= period;
        h -= period;
        if (l >= h) h += period;
      }
    }
  }
  crossings.reset();

  // The surface: two option tokens when the profile lies in a plane of the axis, one
  // when that gives no surface the converter can use.
  int options = kc19sh_profile_in_axis_plane(old) == 1 ? 2 : 1;
  for (;;) {
    KcKernelEntity range_list;
    const int reals = KI_LIST_REALS, two = 2;
    crlist(&reals, range_list.out(), error);
    const double lh[2] = {l, h};
    if (*error == 0) ptrlli(range_list.ptr(), &two, lh, error);
    KcKernelEntity made;
    if (*error == 0)
      crrvsu(profile.ptr(), e, axis, &options, kRevolutionOptions, range_list.ptr(), made.out(), error);
    range_list.reset();
    if (*error != 0) return 0.0;
    if (half != 0) {
      f1 = std::min(f1, 0.5);
      *box_from_surface = 1;
    }
    int cls = 0;
    enenty(made.ptr(), &cls, error);
    if (*error != 0) return 0.0;
    bool accepted = false;
    if (cls == kGeneralRevolution) {
      accepted = kind == Profile::kGeneral;
      if (!accepted) {
        int kept = 0, kept_class = 0;
        ourvsu(made.ptr(), &kept, error);
        if (*error == 0) enenty(&kept, &kept_class, error);
        if (*error != 0) return 0.0;
        accepted = kept_class != kGeneralCurveClass;
      }
    } else if (cls != kPlaneClass) {
      const double fractions[2] = {f0, f1};
      int align_error = 0;
      kc19sh_align_analytic(face, fractions, e, axis, static_cast<unsigned>(made.get()), &align_error);
      accepted = align_error == 0;
      if (accepted) profile.reset();
    }
    if (accepted) {
      *surface = made.release();
      profile.release();
      break;
    }
    made.reset();
    if (options == 2) {
      options = 1;
      int copy = 0;
      copyen(profile.ptr(), &copy, error);
      if (*error != 0) return 0.0;
      profile.reset(copy);
      continue;
    }
    *error = kRejected;
    return 0.0;
  }

  if (l == full_l && h == full_h) return 0.0;
  *box_from_surface = 1;
  const double truncated_box[4] = {f0, f1, box[2], box[3]};
  const int four = 4, two = 2;
  const int box_code = kTruncatedBoxCode;
  rm203(&old, &box_code, &four, truncated_box);
  if (is_conic(kind)) {
    const int angles_code = kTruncatedAnglesCode;
    const double lh[2] = {l, h};
    rm203(&old, &angles_code, &two, lh);
  }
  // Did the cut move an end of the profile further than the tolerance? The fractions
  // are of the whole arc for an arc or ellipse, of the face's part otherwise.
  double p_old[3], p_new[3];
  const double old_start = is_conic(kind) ? range[0] : a, old_end = is_conic(kind) ? range[1] : b;
  const double new_start = old_start + f0 * (old_end - old_start), new_end = old_start + f1 * (old_end - old_start);
  old_profile_point(curve, kind, old_start, p_old);
  old_profile_point(curve, kind, new_start, p_new);
  const double moved_start = distance(p_old, p_new);
  old_profile_point(curve, kind, old_end, p_old);
  old_profile_point(curve, kind, new_end, p_new);
  const double moved_end = distance(p_old, p_new);
  if (moved_start > tolerances[0] || moved_end > tolerances[0]) {
    *truncated = 1;
    int code = 17;
    unsigned f = face;
    kcdebug(&code, &f);
  }
  return 0.0;
}

// ---------------------------------------------------------------------------
// Extrusion
// ---------------------------------------------------------------------------
void kc20sh(unsigned face, double* tolerances, int* surface, int* error) {
  *surface = 0;
  *error = 0;
  double box[4];
  fraction_box(face, box);
  tag_t old = old_surface_of(face);
  const tag_t curve = defining_curve(old);
  if (curve == NULL_TAG) {
    *error = kNoDefiningCurve;
    return;
  }
  double range[2];
  es0330(&curve, range);
  narrow_profile_range(old, box, &range[0], &range[1]);
  KcKernelEntity profile;
  double start[3], end[3];
  pxcvex(&curve, range, tolerances, profile.out(), start, end, error);
  if (*error != 0) return;
  double direction[3];
  es2011(&old, direction);
  const int option = 0;
  crexsu(profile.ptr(), direction, &option, surface, error);
  if (*error != 0) {
    *surface = 0;
    return;
  }
  profile.release();
}

// ---------------------------------------------------------------------------
// Plane and bounded plane
// ---------------------------------------------------------------------------
// The face's loops as boundary edge records (SM_alloc; null with *loop_count 0 when
// the face has none, or when an edge has no curve: *missing_curve 1; null with
// *loop_count above 0 when the table could not be allocated).
PX_plane_edge_s* kc22sh_collect_loops(unsigned face, int* loop_count, int** edges_per_loop, int* missing_curve) {
  *edges_per_loop = nullptr;
  *missing_curve = 0;
  const tag_t f = face;
  const int every = 3;
  *loop_count = es7130(&f, &every);
  if (*loop_count <= 0) {
    *loop_count = 0;
    return nullptr;
  }
  // The edges of each loop, from its first edge until it comes round again.
  std::vector<std::vector<tag_t>> loops(static_cast<std::size_t>(*loop_count));
  std::size_t total = 0;
  for (int i = 1; i <= *loop_count; ++i) {
    const tag_t first = es7138(&f, &i);
    auto& loop = loops[static_cast<std::size_t>(i - 1)];
    for (tag_t edge = first; edge != NULL_TAG;) {
      loop.push_back(edge);
      tag_t next = NULL_TAG;
      es7216(&edge, &next);
      // A ring that never comes back to its first edge ends at a repeated edge.
      if (next == first || std::find(loop.begin(), loop.end(), next) != loop.end()) break;
      edge = next;
    }
    // A loop without edges bounds nothing: the face is left to the trimming.
    if (loop.empty()) {
      *missing_curve = 1;
      *loop_count = 0;
      return nullptr;
    }
    total += loop.size();
  }
  int* counts = static_cast<int*>(SM_alloc(static_cast<std::size_t>(*loop_count) * sizeof(int)));
  auto* records = static_cast<PX_plane_edge_s*>(SM_alloc(std::max<std::size_t>(total, 1) * sizeof(PX_plane_edge_s)));
  auto give_back = [&] {
    if (counts != nullptr) varnel::clean_up("SM_free", [counts] { SM_free(counts); });
    if (records != nullptr) varnel::clean_up("SM_free", [records] { SM_free(records); });
  };
  if (counts == nullptr || records == nullptr) {
    give_back();
    return nullptr;
  }
  try {
    std::size_t n = 0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
      counts[i] = static_cast<int>(loops[i].size());
      for (tag_t edge : loops[i]) {
        tag_t curve = es7215(&edge);
        if (curve == NULL_TAG) {
          give_back();
          *missing_curve = 1;
          *loop_count = 0;
          return nullptr;
        }
        PX_plane_edge_s& r = records[n++];
        r = PX_plane_edge_s{};
        r.curve = curve;
        es0330(&curve, r.range);
        r.sense = es7213(&edge);
        EVC_t e = nullptr;
        evcrvu(&curve, &e);
        double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
        if (e != nullptr) {
          EVC_evaluate(e, 0, r.range[0], p0, nullptr);
          EVC_evaluate(e, 0, r.range[1], p1, nullptr);
          evcrvf(&e);
        }
        const bool forward = r.sense == 1;
        for (int k = 0; k < 3; ++k) {
          r.start[k] = forward ? p0[k] : p1[k];
          r.end[k] = forward ? p1[k] : p0[k];
        }
      }
    }
  } catch (...) {
    give_back();
    throw;
  }
  *edges_per_loop = counts;
  return records;
}

// Each loop of three or more edges in chain order: from its first edge on, the next
// is the unplaced edge whose start lies nearest to the end of the last (the one
// stored first on a tie). The ordered records come back in a new array and the input
// is freed; 901 when the new array cannot be had (the input is then kept).
PX_plane_edge_s* kc22sh_chain_loop_edges(PX_plane_edge_s* edges, int loop_count, const int* edges_per_loop,
                                         int* error) {
  *error = 0;
  std::size_t total = 0;
  for (int i = 0; i < loop_count; ++i) total += static_cast<std::size_t>(edges_per_loop[i]);
  auto* ordered = static_cast<PX_plane_edge_s*>(SM_alloc(std::max<std::size_t>(total, 1) * sizeof(PX_plane_edge_s)));
  if (ordered == nullptr) {
    *error = kOutOfMemory;
    return edges;
  }
  std::size_t first = 0;
  for (int i = 0; i < loop_count; ++i) {
    const auto n = static_cast<std::size_t>(edges_per_loop[i]);
    PX_plane_edge_s* in = edges + first;
    PX_plane_edge_s* out = ordered + first;
    if (n <= 2) {
      std::copy(in, in + n, out);
    } else {
      std::vector<bool> placed(n, false);
      out[0] = in[0];
      placed[0] = true;
      for (std::size_t k = 1; k < n; ++k) {
        std::size_t best = n;
        double best_distance = INFINITY;
        for (std::size_t j = 0; j < n; ++j) {
          if (placed[j]) continue;
          const double d = distance(in[j].start, out[k - 1].end);
          if (d < best_distance || best == n) {
            best = j;
            best_distance = d;
          }
        }
        out[k] = in[best];
        placed[best] = true;
      }
    }
    first += n;
  }
  varnel::clean_up("SM_free", [edges] { SM_free(edges); });
  return ordered;
}

double kc22sh(unsigned face, double offset, int* surface, int* body, int* error) {
  *surface = 0;
  *body = 0;
  *error = 0;
  tag_t old = old_surface_of(face);
  double origin[3], m[9];
  es2217(&old, origin);
  es0016(&old, m);
  scale3(origin, part_to_kernel());
  const double* normal = m + 6;
  KcKernelEntity plane;
  crplsu(origin, normal, plane.out(), error);
  if (*error != 0) return 0.0;
  const double at[2] = {1.0, 0.0};
  *error = kc_align_parameter_origin(plane.get(), at, origin, normal, m);
  if (*error != 0) return 0.0;
  KcKernelEntity offset_plane;
  if (offset != 0.0) {
    crofsu(plane.ptr(), &offset, offset_plane.out(), error);
    if (*error != 0) return 0.0;
  }
  // Without a bounded sheet the plane goes back un-offset: the face-to-sheet
  // conversion applies the offset of its face itself.
  auto plane_only = [&] {
    offset_plane.reset();
    *surface = plane.release();
    return 0.0;
  };
  const tag_t f = face;
  const int every = 3;
  if (es7130(&f, &every) == 0) return plane_only();
  int loops = 0, missing = 0;
  int* counts = nullptr;
  PX_plane_edge_s* records = kc22sh_collect_loops(face, &loops, &counts, &missing);
  if (missing != 0) return plane_only();
  if (records == nullptr) {
    vkierr = kNoMemoryWord;
    *error = kOutOfMemory;
    return 0.0;
  }
  auto give_back = [&] {
    if (counts != nullptr) varnel::clean_up("SM_free", [counts] { SM_free(counts); });
    if (records != nullptr) varnel::clean_up("SM_free", [records] { SM_free(records); });
  };
  try {
    int chain_error = 0;
    records = kc22sh_chain_loop_edges(records, loops, counts, &chain_error);
    if (chain_error == kOutOfMemory) {
      give_back();
      *error = kOutOfMemory;
      return 0.0;
    }
    int made = 0, word = 0;
    const int kernel_surface = offset_plane.get() != 0 ? offset_plane.get() : plane.get();
    pxbpln(&kernel_surface, &loops, counts, records, &made, &word);
    give_back();
    if (made == 0) {
      if (offset_plane.get() == 0) return plane_only();
      // No sheet on the offset surface: a copy of the plane goes back and the offset
      // surface goes.
      KcKernelEntity copy;
      copyen(plane.ptr(), copy.out(), error);
      if (*error != 0) return 0.0;
      offset_plane.reset();
      *surface = copy.release();
      return 0.0;
    }
    *body = made;
    // The sheet lies on the offset surface when there is one; the plane goes.
    *surface = offset_plane.get() != 0 ? offset_plane.release() : plane.release();
  } catch (...) {
    give_back();
    throw;
  }
  return 0.0;
}
