// Edge and face evaluators of the kernel stand-in on simple analytic geometry:
// line and arc edges, plane and cylinder faces, set by tests; a face without its own
// answers from the surface of the kernel face it stands for.
#include <array>
#include <cmath>
#include <unordered_map>

#include "kernel_internal.h"
#include "zjhost/kernel.h"
#include "zjhost/system.h"

namespace {

using Vec = std::array<double, 3>;

// A null pointer becomes the zero vector, so the setters below accept missing vectors.
Vec vec(const double* p) { return p == nullptr ? Vec{0, 0, 0} : Vec{p[0], p[1], p[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector comes back unchanged instead of being divided by zero. A line whose ends coincide
// therefore has a zero direction, and each parameter on it gives the start point.
Vec unit(const Vec& a) {
  double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return n == 0.0 ? a : Vec{a[0] / n, a[1] / n, a[2] / n};
}
// A null target is skipped, which makes the vector outputs of callers such as PX_circle_edge_ask
// optional.
void put(const Vec& v, double* out) {
  if (out == nullptr) return;
  for (int i = 0; i < 3; ++i) out[i] = v[static_cast<std::size_t>(i)];
}

// The parameter of a line is the length from a along the unit direction. That of an arc is the
// angle in radians from x towards y. The bounds t0 and t1 use the same measure.
struct Edge {
  bool arc = false;
  Vec a{}, b{};         // line: start and end; arc: centre and (unused)
  Vec x{}, y{};         // arc: in-plane unit axes
  double radius = 0.0;
  double t0 = 0.0, t1 = 0.0;
};
struct Face {
  bool cylinder = false;
  Vec origin{}, x{}, y{};
  double radius = 0.0;
};
struct Geometry {
  std::unordered_map<tag_t, Edge> edges;
  std::unordered_map<tag_t, Face> faces;
};
// The setters at the end write these maps and the evaluators read them, so geometry has to be set
// before a tag is evaluated. The object is allocated once and not destroyed at exit. The reset
// hook empties it in place.
Geometry& geometry() {
  static auto* g = new Geometry;
  return *g;
}
[[maybe_unused]] const bool kGeometryReset =
    (zjhost::register_reset_hook("kernel.evaluators", [] { geometry() = Geometry{}; }), true);

// The result points into the map. Adding other edges leaves it valid, but a reset does not, so use
// it within the call and don't store it. An unknown tag is reported through misuse and gives null,
// which callers must handle.
const Edge* find_edge(tag_t edge, const char* fn) {
  auto it = geometry().edges.find(edge);
  if (it == geometry().edges.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: edge %u has no geometry", fn, edge);
    return nullptr;
  }
  return &it->second;
}
const Face* find_face(tag_t face, const char* fn) {
  auto it = geometry().faces.find(face);
  if (it == geometry().faces.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: face %u has no geometry", fn, face);
    return nullptr;
  }
  return &it->second;
}

// A face without geometry of its own that stands for a kernel face (a solid face read
// from the text form) answers from that face's surface: its point, first derivatives
// and unit normal at uv (zjhost::kernel::shape_evaluate). False for any other face.
bool kernel_face_values(tag_t face, const double* uv, double out[12]) {
  // Geometry set directly on a face takes precedence over the kernel face's surface. On false the
  // callers go on to find_face, which reports a tag that has neither.
  if (geometry().faces.count(face) != 0) return false;
  const int kernel_face = zjhost::kernel::kernel_face_of(face);
  const zjhost::kernel::SurfaceShape* shape =
      kernel_face == 0 ? nullptr : zjhost::kernel::surface(zjhost::kernel::detail::face_surface(kernel_face));
  if (shape == nullptr) return false;
  zjhost::kernel::shape_evaluate(*shape, uv[0], uv[1], out);
  return true;
}

}  // namespace

void PX_ask_p_bounds_of_edge(tag_t edge, double* t0, double* t1) {
  if (zjhost::enter("PX_ask_p_bounds_of_edge", edge)) return;
  const Edge* e = find_edge(edge, "PX_ask_p_bounds_of_edge");
  if (t0 != nullptr) *t0 = e == nullptr ? 0.0 : e->t0;
  if (t1 != nullptr) *t1 = e == nullptr ? 0.0 : e->t1;
}

logical PX_edge_is_closed(tag_t edge) {
  if (auto st = zjhost::enter("PX_edge_is_closed", edge)) return *st != 0;
  const Edge* e = find_edge(edge, "PX_edge_is_closed");
  if (e == nullptr || !e->arc) return false;
  // The absolute values make the test independent of the arc's direction: bounds 0 to 2π and 2π to
  // 0 both count as closed.
  return std::fabs(std::fabs(e->t1 - e->t0) - 2.0 * M_PI) <= 1e-12;
}

// Mode 2 gives the first derivative by the parameter, and other modes give the point. A line's
// derivative has unit length, while an arc's has the length of the radius. With radius 2 and t =
// 0, the point is a + 2x and the derivative is 2y.
void pxpopc(const tag_t* edge, const double* t, const int* mode, double* result) {
  if (zjhost::enter("pxpopc", edge, t, mode)) return;
  if (edge == nullptr || t == nullptr || mode == nullptr || result == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "pxpopc: null argument");
    return;
  }
  const Edge* e = find_edge(*edge, "pxpopc");
  Vec r{0, 0, 0};
  if (e != nullptr && !e->arc) {
    Vec d = unit({e->b[0] - e->a[0], e->b[1] - e->a[1], e->b[2] - e->a[2]});
    if (*mode == 2) {
      r = d;
    } else {
      for (std::size_t i = 0; i < 3; ++i) r[i] = e->a[i] + *t * d[i];
    }
  } else if (e != nullptr) {
    double c = std::cos(*t), s = std::sin(*t);
    for (std::size_t i = 0; i < 3; ++i)
      r[i] = *mode == 2 ? e->radius * (-s * e->x[i] + c * e->y[i]) : e->a[i] + e->radius * (c * e->x[i] + s * e->y[i]);
  }
  put(r, result);
}

namespace {
// Gives the same point as pxpopc does outside mode 2, so that edge_point and em0150_ can evaluate
// without a further zjhost::enter call.
Vec edge_at(const Edge& e, double t) {
  Vec r{0, 0, 0};
  if (!e.arc) {
    Vec d = unit({e.b[0] - e.a[0], e.b[1] - e.a[1], e.b[2] - e.a[2]});
    for (std::size_t i = 0; i < 3; ++i) r[i] = e.a[i] + t * d[i];
  } else {
    const double c = std::cos(t), s = std::sin(t);
    for (std::size_t i = 0; i < 3; ++i) r[i] = e.a[i] + e.radius * (c * e.x[i] + s * e.y[i]);
  }
  return r;
}
}  // namespace

namespace zjhost::kernel {
// Unlike pxpopc, this reports no misuse: an unknown edge gives the origin and false.
bool edge_point(tag_t edge, double t, double point[3]) {
  auto it = geometry().edges.find(edge);
  if (it == geometry().edges.end()) {
    put({0, 0, 0}, point);
    return false;
  }
  put(edge_at(it->second, t), point);
  return true;
}
}  // namespace zjhost::kernel

void PX_circle_edge_ask(tag_t edge, double centre[3], double x[3], double y[3], double* radius) {
  // The outputs are cleared before anything can return, so a line edge, an unknown edge or an
  // early answer leaves zeros and not old values.
  put({0, 0, 0}, centre);
  put({0, 0, 0}, x);
  put({0, 0, 0}, y);
  if (radius != nullptr) *radius = 0.0;
  if (zjhost::enter("PX_circle_edge_ask", edge)) return;
  const Edge* e = find_edge(edge, "PX_circle_edge_ask");
  if (e == nullptr || !e->arc) return;
  put(e->a, centre);
  put(e->x, x);
  put(e->y, y);
  if (radius != nullptr) *radius = e->radius;
}

// Projects a point onto the full line or circle under the edge; the foot may lie beyond the edge's
// bounds. For a line from (0,0,0) to (10,0,0) and the point (12,3,0), the parameter is 12, the
// foot (12,0,0) and the distance 3.
void em0150_(const double point[3], const tag_t* edge, const double*, double* distance, double foot[3],
             double* parameter, int* status, const int*) {
  if (parameter != nullptr) *parameter = 0.0;
  if (status != nullptr) *status = 0;
  if (zjhost::enter("em0150_", edge == nullptr ? NULL_TAG : *edge)) return;
  if (point == nullptr || edge == nullptr || parameter == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "em0150_: null argument");
    return;
  }
  const Edge* e = find_edge(*edge, "em0150_");
  if (e == nullptr) return;
  Vec rel{point[0] - e->a[0], point[1] - e->a[1], point[2] - e->a[2]};
  double t = 0.0;
  if (e->arc) {
    // The dot products with x and y drop the part of the offset perpendicular to the arc's plane,
    // so a point above the plane gets the angle of its projection.
    const double u = rel[0] * e->x[0] + rel[1] * e->x[1] + rel[2] * e->x[2];
    const double v = rel[0] * e->y[0] + rel[1] * e->y[1] + rel[2] * e->y[2];
    // The angle from atan2 lies between -π and π, and the loops shift it by full turns into the
    // turn that starts at t0. With t0 = π, an angle of -π/2 becomes 3π/2. The 1e-12 slack keeps an
    // angle that rounding put just below t0 from jumping a whole turn.
    t = std::atan2(v, u);
    while (t < e->t0 - 1e-12) t += 2.0 * M_PI;
    while (t >= e->t0 + 2.0 * M_PI - 1e-12) t -= 2.0 * M_PI;
  } else {
    Vec d = unit({e->b[0] - e->a[0], e->b[1] - e->a[1], e->b[2] - e->a[2]});
    t = rel[0] * d[0] + rel[1] * d[1] + rel[2] * d[2];
  }
  *parameter = t;
  // The foot is evaluated from the final parameter, so the two always agree.
  const Vec at = edge_at(*e, t);
  put(at, foot);
  if (distance != nullptr)
    *distance = std::sqrt((point[0] - at[0]) * (point[0] - at[0]) + (point[1] - at[1]) * (point[1] - at[1]) +
                          (point[2] - at[2]) * (point[2] - at[2]));
}

void pxpops(const tag_t* face, const double* uv, double* point) {
  if (zjhost::enter("pxpops", face, uv)) return;
  if (face == nullptr || uv == nullptr || point == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "pxpops: null argument");
    return;
  }
  if (double at[12]; kernel_face_values(*face, uv, at)) {
    put(vec(at), point);
    return;
  }
  const Face* f = find_face(*face, "pxpops");
  Vec r{0, 0, 0};
  if (f != nullptr && !f->cylinder) {
    // u and v count in multiples of the stored axes, which set_plane_face does not normalise. With
    // x of length 2, u = 1 moves the point by 2.
    for (std::size_t i = 0; i < 3; ++i) r[i] = f->origin[i] + uv[0] * f->x[i] + uv[1] * f->y[i];
  } else if (f != nullptr) {
    // The axis is x cross y. uv[0] is the angle around it and uv[1] the distance along it, a true
    // length as long as x and y are perpendicular.
    Vec z = cross(f->x, f->y);
    double c = std::cos(uv[0]), s = std::sin(uv[0]);
    for (std::size_t i = 0; i < 3; ++i) r[i] = f->origin[i] + f->radius * (c * f->x[i] + s * f->y[i]) + uv[1] * z[i];
  }
  put(r, point);
}

void pxperp(const tag_t* face, const double* uv, double* normal) {
  if (zjhost::enter("pxperp", face, uv)) return;
  if (face == nullptr || uv == nullptr || normal == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "pxperp: null argument");
    return;
  }
  if (double at[12]; kernel_face_values(*face, uv, at)) {
    // The unit normal is the last of the four triples in the array; the point that pxpops takes is
    // the first.
    put(vec(at + 9), normal);
    return;
  }
  const Face* f = find_face(*face, "pxperp");
  Vec r{0, 0, 0};
  if (f != nullptr && !f->cylinder) {
    r = unit(cross(f->x, f->y));
  } else if (f != nullptr) {
    double c = std::cos(uv[0]), s = std::sin(uv[0]);
    // The normal points away from the cylinder's axis and does not depend on uv[1].
    for (std::size_t i = 0; i < 3; ++i) r[i] = c * f->x[i] + s * f->y[i];
  }
  put(r, normal);
}

namespace zjhost::kernel {

void set_line_edge(tag_t edge, const double* start, const double* end) {
  Edge e;
  e.a = vec(start);
  e.b = vec(end);
  Vec d{e.b[0] - e.a[0], e.b[1] - e.a[1], e.b[2] - e.a[2]};
  // t0 stays 0 and t1 is the length, to match a parameter measured along the unit direction. A
  // line from (0,0,0) to (3,4,0) runs from 0 to 5.
  e.t1 = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  geometry().edges[edge] = e;
}

// The axes are scaled to unit length but not made perpendicular, so the caller must pass
// perpendicular ones to get a circle. The bounds are stored as given.
void set_arc_edge(tag_t edge, const double* centre, const double* x, const double* y, double radius, double t0,
                  double t1) {
  Edge e;
  e.arc = true;
  e.a = vec(centre);
  e.x = unit(vec(x));
  e.y = unit(vec(y));
  e.radius = radius;
  e.t0 = t0;
  e.t1 = t1;
  geometry().edges[edge] = e;
}

void set_plane_face(tag_t face, const double* origin, const double* x, const double* y) {
  geometry().faces[face] = Face{false, vec(origin), vec(x), vec(y), 0.0};
}

void set_cylinder_face(tag_t face, const double* origin, const double* x, const double* y, double radius) {
  geometry().faces[face] = Face{true, vec(origin), unit(vec(x)), unit(vec(y)), radius};
}

}  // namespace zjhost::kernel
