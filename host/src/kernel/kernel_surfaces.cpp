// Kernel surfaces of the stand-in: analytic planes, cylinders, cones, spheres and a
// plane-like B-surface, their faces, parameter ranges, evaluation and the
// parameters of points; the nearest edge of a host face.
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "kernel_internal.h"
#include "zjhost/kernel.h"
#include "zjhost/system.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

// Shared state behind each service here. Surfaces and points are keyed by their own tags, boxes
// and edge lists by the face's. Single entries are not erased, so find_surface, surface_shape and
// encont also ask exists() before they trust one.
struct SurfaceStore {
  std::map<int, zjhost::kernel::SurfaceShape> surfaces;
  std::map<int, std::vector<double>> face_boxes;
  std::map<tag_t, std::vector<tag_t>> face_edges;
  std::map<int, std::vector<double>> points;
};
SurfaceStore& store() {
  // Created on first use and not deleted, so it stays usable during static initialisation and at
  // exit.
  static auto* s = new SurfaceStore;
  return *s;
}
// The hook assigns a fresh store, so a pointer taken from find_surface earlier must not be used
// after a reset.
[[maybe_unused]] const bool kSurfacesReset =
    (zjhost::register_reset_hook("kernel.surfaces", [] { store() = SurfaceStore{}; }), true);

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// Into [start, start + 2 pi).
double into_period(double a, double start) {
  // fmod keeps the sign of its first argument, hence the correction: with a = -pi/2 and start = 0
  // the remainder is -pi/2, which becomes 3 pi/2.
  double r = std::fmod(a - start, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  return start + r;
}

// The result points into a map node. Adding other surfaces leaves it valid; a reset does not.
const zjhost::kernel::SurfaceShape* find_surface(int tag) {
  auto it = store().surfaces.find(tag);
  return it == store().surfaces.end() || !zjhost::kernel::exists(tag) ? nullptr : &it->second;
}

// The service's entry: an injected status, or 1 for a tag that is no surface.
bool surface_call(const char* name, int tag, const zjhost::kernel::SurfaceShape** shape, int* ifail) {
  if (auto st = zjhost::enter(name, tag)) {
    *ifail = *st;
    return false;
  }
  *shape = find_surface(tag);
  *ifail = *shape == nullptr ? 1 : 0;
  return *ifail == 0;
}
}  // namespace

namespace zjhost::kernel {
namespace detail {
// Writable counterpart of find_surface: a change through this pointer alters the stored shape and
// so later evaluations of that surface.
SurfaceShape* surface_shape(int tag) {
  auto it = store().surfaces.find(tag);
  return it == store().surfaces.end() || !exists(tag) ? nullptr : &it->second;
}
// A face without a stored box gets the unit square here, whereas enpben answers ifail 1 for it.
std::vector<double> face_box(int face) {
  auto it = store().face_boxes.find(face);
  return it == store().face_boxes.end() ? std::vector<double>{0.0, 1.0, 0.0, 1.0} : it->second;
}
}  // namespace detail

// Fills out with the point (0-2), the u derivative (3-5), the v derivative (6-8) and the unit
// normal (9-11). Angles are in radians. The axis z is x cross y, so curved classes need unit,
// perpendicular x and y to keep their radius and height true.
void shape_evaluate(const SurfaceShape& s, double u, double v, double out[12]) {
  double z[3];
  cross(s.x, s.y, z);
  double p[3] = {0, 0, 0}, du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    switch (s.class_token) {
      case KI_CLASS_CYLINDER:
        // u is the angle and v the height. With origin 0, the standard x and y axes and radius 2,
        // u = pi/2 and v = 3 give the point (0, 2, 3) and the outward normal (0, 1, 0).
        p[k] = s.origin[k] + s.radius * (std::cos(u) * s.x[k] + std::sin(u) * s.y[k]) + v * z[k];
        du[k] = s.radius * (-std::sin(u) * s.x[k] + std::cos(u) * s.y[k]);
        dv[k] = z[k];
        break;
      case KI_CLASS_CONE: {
        const double t = std::tan(s.half_angle);
        // Here u is the height and v the angle, the reverse of the cylinder. The radius grows with
        // height: radius 1 and a half angle of 45 degrees give r = 3 at u = 2. With this order du
        // x dv points towards the axis while r is positive, unless the surface is reversed.
        const double r = s.radius + u * t;
        p[k] = s.origin[k] + r * (std::cos(v) * s.x[k] + std::sin(v) * s.y[k]) + u * z[k];
        du[k] = t * (std::cos(v) * s.x[k] + std::sin(v) * s.y[k]) + z[k];
        dv[k] = r * (-std::sin(v) * s.x[k] + std::cos(v) * s.y[k]);
        break;
      }
      case KI_CLASS_SPHERE:
        // u is the latitude and v the longitude, so between the poles du x dv points to the centre
        // unless reversed.
        p[k] = s.origin[k] +
               s.radius * (std::cos(u) * std::cos(v) * s.x[k] + std::cos(u) * std::sin(v) * s.y[k] + std::sin(u) * z[k]);
        du[k] = s.radius *
                (-std::sin(u) * std::cos(v) * s.x[k] - std::sin(u) * std::sin(v) * s.y[k] + std::cos(u) * z[k]);
        dv[k] = s.radius * (-std::cos(u) * std::sin(v) * s.x[k] + std::cos(u) * std::cos(v) * s.y[k]);
        break;
      // Every other class is treated as a plane. The axes are used at their own length, so one
      // step in u moves by the length of x.
      default:
        p[k] = s.origin[k] + u * s.x[k] + v * s.y[k];
        du[k] = s.x[k];
        dv[k] = s.y[k];
        break;
    }
  }
  double n[3];
  cross(du, dv, n);
  const double len = std::sqrt(dot(n, n));
  for (int k = 0; k < 3; ++k) {
    out[k] = p[k];
    out[3 + k] = du[k];
    out[6 + k] = dv[k];
    // Reversal flips the normal only; both derivatives keep their direction. Where the derivatives
    // are parallel or zero, as at a cone's apex, the normal is zero instead of a division by zero.
    out[9 + k] = len > 0.0 ? (s.reversed != 0 ? -n[k] : n[k]) / len : 0.0;
  }
}

// Inverse of shape_evaluate for points on the surface. A point off it still gets parameters, since
// the distance from a cylinder, cone or sphere is ignored and a plane takes the foot of the
// perpendicular.
void shape_parameters(const SurfaceShape& s, const double p[3], double uv[2]) {
  double z[3];
  cross(s.x, s.y, z);
  const double d[3] = {p[0] - s.origin[0], p[1] - s.origin[1], p[2] - s.origin[2]};
  const double a = std::atan2(dot(d, s.y), dot(d, s.x));
  switch (s.class_token) {
    case KI_CLASS_CYLINDER:
      // The angle is moved into the turn that begins at the surface's own lower limit. Cone and
      // sphere use range[2] for this, because their angle is v.
      uv[0] = into_period(a, s.range[0]);
      uv[1] = dot(d, z);
      break;
    case KI_CLASS_CONE:
      uv[0] = dot(d, z);
      uv[1] = into_period(a, s.range[2]);
      break;
    case KI_CLASS_SPHERE: {
      const double len = std::sqrt(dot(d, d));
      // Rounding can push the ratio just past 1, where asin would give NaN, hence the clamp. The
      // centre itself has no latitude and gets 0.
      uv[0] = len > 0.0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, dot(d, z) / len))) : 0.0;
      uv[1] = into_period(a, s.range[2]);
      break;
    }
    default: {
      // Plane axes need not be unit or orthogonal: solve the 2 x 2 normal equations.
      const double xx = dot(s.x, s.x), xy = dot(s.x, s.y), yy = dot(s.y, s.y);
      const double bx = dot(d, s.x), by = dot(d, s.y);
      const double det = xx * yy - xy * xy;
      // For x = (2,0,0), y = (1,1,0) and d = (3,1,0), det is 4 * 2 - 2 * 2 = 4, u = (6 * 2 - 4 *
      // 2) / 4 = 1 and v = (4 * 4 - 6 * 2) / 4 = 1. Parallel or zero axes make det 0 and give (0,
      // 0).
      uv[0] = det != 0.0 ? (bx * yy - by * xy) / det : 0.0;
      uv[1] = det != 0.0 ? (by * xx - bx * xy) / det : 0.0;
      break;
    }
  }
}

// Only builds the shape; it has no tag until add_surface stores it. u covers a full turn and v
// runs from v0 to v1.
SurfaceShape cylinder(const double* origin, const double* x, const double* y, double radius, double v0, double v1) {
  SurfaceShape s;
  s.class_token = KI_CLASS_CYLINDER;
  for (int k = 0; k < 3; ++k) {
    s.origin[k] = origin[k];
    s.x[k] = x[k];
    s.y[k] = y[k];
  }
  s.radius = radius;
  s.range[0] = 0.0;
  s.range[1] = kTwoPi;
  s.range[2] = v0;
  s.range[3] = v1;
  s.bounds[0] = s.bounds[1] = KI_BOUND_PERIODIC;
  return s;
}

// Stores a copy, so later changes to the caller's shape have no effect.
int add_surface(const SurfaceShape& shape) {
  const int tag = detail::new_entity(shape.class_token, 0);
  store().surfaces[tag] = shape;
  return tag;
}
const SurfaceShape* surface(int tag) { return find_surface(tag); }

// The box is u low, u high, v low, v high, and is copied. It is not compared with the surface's
// range.
int add_face(int body, int surface_tag, const double box[4]) {
  const int face = detail::new_entity(KI_CLASS_FACE, body);
  set_face_surf(face, surface_tag);
  store().face_boxes[face].assign(box, box + 4);
  return face;
}
// Replaces any earlier list. The order matters: PX_get_close_edge_of_face gives equal distances to
// the earlier edge.
void set_face_edges(tag_t face, std::vector<tag_t> edges) { store().face_edges[face] = std::move(edges); }
}  // namespace zjhost::kernel

void ensupa(const int* surface, double ranges[4], int kinds[4], int* ifail) {
  // Cleared before the lookup, so a failed call leaves zeros instead of old values.
  for (int k = 0; k < 4; ++k) {
    ranges[k] = 0.0;
    kinds[k] = 0;
  }
  const zjhost::kernel::SurfaceShape* s = nullptr;
  if (!surface_call("ensupa", *surface, &s, ifail)) return;
  for (int k = 0; k < 4; ++k) {
    ranges[k] = s->range[k];
    kinds[k] = s->bounds[k];
  }
}

void enpben(const int* face, double box[4], int* ifail) {
  for (int k = 0; k < 4; ++k) box[k] = 0.0;
  if (auto st = zjhost::enter("enpben", *face)) {
    *ifail = *st;
    return;
  }
  // Only the box is needed here, so the face's surface is not looked up, unlike in face_call.
  auto it = store().face_boxes.find(*face);
  *ifail = it == store().face_boxes.end() ? 1 : 0;
  if (*ifail == 0)
    for (int k = 0; k < 4; ++k) box[k] = it->second[static_cast<std::size_t>(k)];
}

namespace {
void surface_point(const char* name, const int* surface, const double uv[2], const int* derivatives, double* out,
                   int* ifail) {
  const zjhost::kernel::SurfaceShape* s = nullptr;
  if (!surface_call(name, *surface, &s, ifail)) return;
  double all[12];
  zjhost::kernel::shape_evaluate(*s, uv[0], uv[1], all);
  // The caller's buffer must hold 12 doubles when derivatives is positive, otherwise 3. On failure
  // out is left untouched.
  const int n = *derivatives > 0 ? 12 : 3;
  for (int k = 0; k < n; ++k) out[k] = all[k];
}
}  // namespace

void enpops(const int* surface, const double uv[2], const int* derivatives, double* out, int* ifail) {
  surface_point("enpops", surface, uv, derivatives, out, ifail);
}
void KI_enpops(const int* surface, const double uv[2], const int* derivatives, double* out, int* ifail) {
  surface_point("KI_enpops", surface, uv, derivatives, out, ifail);
}

void enpaps(const int* surface, const double point[3], double uv[2], int* ifail) {
  uv[0] = uv[1] = 0.0;
  const zjhost::kernel::SurfaceShape* s = nullptr;
  if (!surface_call("enpaps", *surface, &s, ifail)) return;
  // The result is not limited to the surface's range; only the angle is brought into its period.
  zjhost::kernel::shape_parameters(*s, point, uv);
}

void clpten(const int* surface, const double point[3], double uv[2], int* ifail) {
  uv[0] = uv[1] = 0.0;
  const zjhost::kernel::SurfaceShape* s = nullptr;
  if (!surface_call("clpten", *surface, &s, ifail)) return;
  zjhost::kernel::shape_parameters(*s, point, uv);
}

// Compares samples rather than solving for the true foot point, so edges whose distances nearly
// agree may be ranked by where their samples fall. A face with no edges gives NULL_TAG.
void PX_get_close_edge_of_face(tag_t face, const double point[3], tag_t* edge) {
  *edge = NULL_TAG;
  if (zjhost::enter("PX_get_close_edge_of_face", face)) return;
  auto it = store().face_edges.find(face);
  if (it == store().face_edges.end()) return;
  double best = std::numeric_limits<double>::infinity();
  for (tag_t e : it->second) {
    double t0 = 0.0, t1 = 0.0;
    PX_ask_p_bounds_of_edge(e, &t0, &t1);
    constexpr int kSamples = 64;
    // Both ends are included, which makes 65 samples per edge.
    for (int i = 0; i <= kSamples; ++i) {
      double q[3];
      zjhost::kernel::edge_point(e, t0 + (t1 - t0) * i / kSamples, q);
      const double d[3] = {q[0] - point[0], q[1] - point[1], q[2] - point[2]};
      // The squared distance is enough, as only the order counts.
      const double dist = dot(d, d);
      if (dist < best) {
        best = dist;
        *edge = e;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Points, containment and extremes of faces
// ---------------------------------------------------------------------------
namespace {
constexpr int kPointClass = 3501;
constexpr int kInside = 5701;
constexpr int kOutside = 5702;
constexpr int kExtremeSamples = 32;

// The face's surface and box; false (ifail 1) for no face.
bool face_call(const char* name, int face, const zjhost::kernel::SurfaceShape** shape, std::vector<double>* box,
               int* ifail) {
  if (auto st = zjhost::enter(name, face)) {
    *ifail = *st;
    return false;
  }
  auto it = store().face_boxes.find(face);
  *shape = it == store().face_boxes.end() ? nullptr : find_surface(zjhost::kernel::detail::face_surface(face));
  *ifail = *shape == nullptr ? 1 : 0;
  // ifail is 0 only if a box was found, so the iterator may be read here. The caller gets its own
  // copy of the box.
  if (*ifail == 0) *box = it->second;
  return *ifail == 0;
}
}  // namespace

void crcapo(const double point[3], int* kernel_point, int* ifail) {
  *kernel_point = 0;
  if (auto st = zjhost::enter("crcapo", point[0], point[1], point[2])) {
    *ifail = *st;
    return;
  }
  *ifail = 0;
  *kernel_point = zjhost::kernel::detail::new_entity(kPointClass, 0);
  // Kept apart from the entity, for encont to read back by tag.
  store().points[*kernel_point].assign(point, point + 3);
}

void encont(const int* face, const int* kernel_point, int* answer, int* ifail) {
  *answer = 0;
  const zjhost::kernel::SurfaceShape* s = nullptr;
  std::vector<double> box;
  if (!face_call("encont", *face, &s, &box, ifail)) return;
  auto it = store().points.find(*kernel_point);
  if (it == store().points.end() || !zjhost::kernel::exists(*kernel_point)) {
    *ifail = 1;
    return;
  }
  double uv[2];
  // Containment is judged in parameters alone: neither the point's distance from the surface nor
  // the face's edges play a part.
  zjhost::kernel::shape_parameters(*s, it->second.data(), uv);
  constexpr double kSlack = 1e-9;
  // The slack keeps boundary points inside despite rounding: with an upper limit of 1, 1 + 5e-10
  // is inside and 1 + 2e-9 is outside.
  const bool inside = uv[0] >= box[0] - kSlack && uv[0] <= box[1] + kSlack && uv[1] >= box[2] - kSlack &&
                      uv[1] <= box[3] + kSlack;
  *answer = inside ? kInside : kOutside;
}

// Finds the point of the face farthest along first, and among ties the one farthest along second.
// The answer is a point of a 33 by 33 grid over the box, edges included, and is not refined
// further.
void enexen(const int* face, const double first[3], const double second[3], double point[3], int* ifail) {
  point[0] = point[1] = point[2] = 0.0;
  const zjhost::kernel::SurfaceShape* s = nullptr;
  std::vector<double> box;
  if (!face_call("enexen", *face, &s, &box, ifail)) return;
  double best[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (int i = 0; i <= kExtremeSamples; ++i)
    for (int j = 0; j <= kExtremeSamples; ++j) {
      double out[12];
      zjhost::kernel::shape_evaluate(*s, box[0] + (box[1] - box[0]) * i / kExtremeSamples,
                                     box[2] + (box[3] - box[2]) * j / kExtremeSamples, out);
      const double a = dot(out, first), b = dot(out, second);
      constexpr double kTie = 1e-12;
      // Values along first within 1e-12 count as equal, so that rounding does not decide between
      // them. If the best is (5, 1), a sample of (5, 2) replaces it and one of (5, 0) does not.
      if (a > best[0] + kTie || (a >= best[0] - kTie && b > best[1])) {
        best[0] = a;
        best[1] = b;
        for (int k = 0; k < 3; ++k) point[k] = out[k];
      }
    }
}
