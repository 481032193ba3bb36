// Kernel services of the ruled and analytic surface converters: analytic surfaces
// and curves made from data, rotations and transforms, kernel points, topology from
// class lists with attached geometry; the conic data of the curve evaluator and the
// old surface records these converters read.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "kernel_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "old_geometry_internal.h"

namespace {
using zjhost::kernel::CurveShape;
using zjhost::kernel::SurfaceShape;
using zjhost::kernel::TopologyEntity;

// Side tables behind the converter services, keyed by kernel tag or, for conics and old_surfaces,
// by old tag. Entries are not erased when a kernel entity dies, so lookups of kernel tags pair the
// find with exists(); the tables shrink only when the reset hook replaces the whole struct.
struct Converters {
  std::map<int, CurveShape> curves;
  std::map<int, std::vector<double>> points;
  std::map<int, std::vector<double>> transforms;
  // Holds the last matrix applied to an entity, not the product of several.
  std::map<int, std::vector<double>> applied;
  std::map<int, std::vector<TopologyEntity>> topologies;  // by body
  std::map<int, int> profiles;                            // surface of revolution -> profile
  // Filled by set_conic and read by the arc queries and pxcvex, which treat a curve without an
  // entry as not being a conic.
  std::map<tag_t, zjhost::evc::Conic> conics;
  std::map<tag_t, zjhost::geo::AnalyticSurface> old_surfaces;
  // Tags created through these services, dead ones included; live_entities filters them.
  std::set<int> made;
};
// Built on first use, so the order in which static objects of different files start does not
// matter, and never destroyed, so it can still be reached while the program exits.
Converters& cv() {
  static auto* c = new Converters;
  return *c;
}
// The comma expression registers the hook during static initialisation; the bool exists only to
// carry that call. A reset empties the tables, so pointers from curve_shape, point_of or conic
// must not be kept across it.
[[maybe_unused]] const bool kConvertersReset =
    (zjhost::register_reset_hook("kernel.converters", [] { cv() = Converters{}; }), true);

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// Returns false and leaves u untouched when v has no usable length; h431 relies on that. The
// negated test also refuses NaN, and components near 1e-170 fail too because their squares
// underflow to zero.
bool unit(const double* v, double* u) {
  const double len = std::sqrt(dot(v, v));
  if (!(len > 1e-300)) return false;
  for (int k = 0; k < 3; ++k) u[k] = v[k] / len;
  return true;
}
// The first two rows of h099's frame of the axis.
void frame_of(const double* axis, double* x, double* y) {
  double f[9];
  h099(axis, f);
  for (int k = 0; k < 3; ++k) {
    x[k] = f[k];
    y[k] = f[3 + k];
  }
}
// Hands the tag back so that a creating call can be wrapped in place.
int made(int tag) {
  cv().made.insert(tag);
  return tag;
}
// The service's entry: an injected status ends it with nothing made.
template <typename... A>
bool begin(const char* name, int* out, int* ifail, const A&... args) {
  // The output is cleared before the status is looked at, so a refused call leaves 0 there. On
  // success ifail is already 0, and callers set it again only when they fail.
  if (out != nullptr) *out = 0;
  if (auto st = zjhost::enter(name, args...)) {
    *ifail = *st;
    return false;
  }
  *ifail = 0;
  return true;
}
int surface_of(const SurfaceShape& s) { return made(zjhost::kernel::add_surface(s)); }

// Row-major 4 x 4 transform applied to a point (w = 1) or a direction (w = 0).
void transform_point(const std::vector<double>& m, const double* p, double* out, double w) {
  // The fourth column is the translation and counts only as far as w lets it; the bottom row is
  // not read, so there is no perspective division. The input and output must not be the same
  // array, because out[r] is written while p is still needed for the next row.
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + w * m[4 * r + 3];
}
// The temporary makes the in-place change possible: transform_point would otherwise read
// components it had already overwritten.
void transform3(const std::vector<double>& m, double* v, double w) {
  double o[3];
  transform_point(m, v, o, w);
  for (int k = 0; k < 3; ++k) v[k] = o[k];
}
// Copies the list, so the caller's values stay fixed while further kernel entities and lists are
// made.
bool is_list_of(int list, std::vector<int>* values) {
  const std::vector<int>* l = zjhost::kernel::detail::int_list(list);
  if (l == nullptr) return false;
  *values = *l;
  return true;
}
}  // namespace

namespace zjhost::kernel {
// Null means either that the tag was never a curve here or that its entity is gone. The pointer
// refers into a std::map, so adding other curves does not move it.
const CurveShape* curve_shape(int tag) {
  auto it = cv().curves.find(tag);
  return it == cv().curves.end() || !exists(tag) ? nullptr : &it->second;
}
// Registers the entity first, since the kernel hands out the tag under which the shape is stored.
int add_curve(const CurveShape& shape) {
  const int tag = made(detail::new_entity(shape.class_token, 0));
  cv().curves[tag] = shape;
  return tag;
}
// The second in-plane direction is axis x x, so the sense of axis decides the sense of travel.
// With axis (0,0,1) and x (1,0,0), y becomes (0,1,0), and a circle of radius r about the origin is
// at (0,r,0) for t = pi/2. Any class other than line, 3005 and circle is evaluated as an ellipse.
void curve_point(const CurveShape& s, double t, double point[3]) {
  double y[3];
  cross(s.axis, s.x, y);
  for (int k = 0; k < 3; ++k) {
    // A line's axis has unit length, so t is a distance. For class 3005 pxcvex stores the full
    // chord as axis, so t = 1 lands on the chord's end.
    if (s.class_token == KI_CLASS_LINE || s.class_token == 3005)
      point[k] = s.point[k] + t * s.axis[k];
    else if (s.class_token == KI_CLASS_CIRCLE)
      point[k] = s.point[k] + s.major * (std::cos(t) * s.x[k] + std::sin(t) * y[k]);
    else
      point[k] = s.point[k] + s.major * std::cos(t) * s.x[k] + s.minor * std::sin(t) * y[k];
  }
}
// Points to three coordinates recorded by KI_crcapo, or is null when the point is unknown or no
// longer exists.
const double* point_of(int kernel_point) {
  auto it = cv().points.find(kernel_point);
  return it == cv().points.end() || !exists(kernel_point) ? nullptr : it->second.data();
}
// Returned by value, so a later KI_attgeo does not show up in a result already taken. A body not
// built by KI_crtoby gives an empty vector.
std::vector<TopologyEntity> topology(int body) {
  auto it = cv().topologies.find(body);
  return it == cv().topologies.end() ? std::vector<TopologyEntity>{} : it->second;
}
// Empty means that no transform has been applied to the entity.
std::vector<double> applied_transform(int entity) {
  auto it = cv().applied.find(entity);
  return it == cv().applied.end() ? std::vector<double>{} : it->second;
}
// Tag 0 stands for no recorded profile or a surface that is gone.
int profile_of(int surface) {
  auto it = cv().profiles.find(surface);
  return it == cv().profiles.end() || !exists(surface) ? 0 : it->second;
}
void set_profile(int surface, int curve) { cv().profiles[surface] = curve; }
int live_entities() {
  int n = 0;
  // A tag is counted once however often it was passed to made(), because the container is a set.
  for (int tag : cv().made) n += exists(tag) ? 1 : 0;
  return n;
}
}  // namespace zjhost::kernel

void KI_crcysu(const double centre[3], const double axis[3], const double* radius, int* surface, int* ifail) {
  if (!begin("KI_crcysu", surface, ifail, *radius)) return;
  double a[3], x[3], y[3];
  // Writing the radius test as a negation refuses NaN together with zero and negative values.
  if (!unit(axis, a) || !(*radius > 0.0)) {
    *ifail = 1;
    return;
  }
  frame_of(a, x, y);
  *surface = surface_of(zjhost::kernel::cylinder(centre, x, y, *radius, -1e6, 1e6));
}

void crcosu(const double base[3], const double axis[3], const double* radius, const double* half_angle, int* surface,
            int* ifail) {
  if (!begin("crcosu", surface, ifail, *radius, *half_angle)) return;
  double a[3];
  // Zero is a valid radius here, unlike for the cylinder: the base point is then the apex.
  if (!unit(axis, a) || *radius < 0.0) {
    *ifail = 1;
    return;
  }
  // The cylinder only supplies a filled record. The axis passed twice is a placeholder for the
  // frame directions, which frame_of overwrites just below, and the class and ranges are replaced
  // as well.
  SurfaceShape s = zjhost::kernel::cylinder(base, a, a, *radius, -1e6, 1e6);
  s.class_token = KI_CLASS_CONE;
  frame_of(a, s.x, s.y);
  s.half_angle = *half_angle;
  // A cone is periodic in v.
  s.range[0] = -1e6;
  s.range[1] = 1e6;
  // Ranges are stored as u low, u high, v low, v high: u runs along the axis with finite limits
  // and v makes one full turn. The bounds array follows the same order.
  s.range[2] = 0.0;
  s.range[3] = 6.283185307179586;
  s.bounds[0] = s.bounds[1] = KI_BOUND_BOUNDED;
  s.bounds[2] = s.bounds[3] = KI_BOUND_PERIODIC;
  *surface = surface_of(s);
}

void crspsu(const double centre[3], const double* radius, int* surface, int* ifail) {
  if (!begin("crspsu", surface, ifail, *radius)) return;
  if (!(*radius > 0.0)) {
    *ifail = 1;
    return;
  }
  SurfaceShape s;
  s.class_token = KI_CLASS_SPHERE;
  for (int k = 0; k < 3; ++k) s.origin[k] = centre[k];
  s.radius = *radius;
  // Here u goes from pole to pole, -pi/2 to pi/2, and v goes once round. Only the v bounds are
  // set; those of u, and the frame directions, keep the defaults of SurfaceShape.
  s.range[0] = -1.5707963267948966;
  s.range[1] = 1.5707963267948966;
  s.range[2] = 0.0;
  s.range[3] = 6.283185307179586;
  s.bounds[2] = s.bounds[3] = KI_BOUND_PERIODIC;
  *surface = surface_of(s);
}

void crplsu(const double origin[3], const double normal[3], int* surface, int* ifail) {
  if (!begin("crplsu", surface, ifail)) return;
  double n[3];
  if (!unit(normal, n)) {
    *ifail = 1;
    return;
  }
  // The class token is not assigned, so the plane depends on the default that SurfaceShape gives
  // it.
  SurfaceShape s;
  for (int k = 0; k < 3; ++k) s.origin[k] = origin[k];
  frame_of(n, s.x, s.y);
  // The plane gets large but finite limits, the same 1e6 as the cylinder and cone, in both
  // directions.
  s.range[0] = s.range[2] = -1e6;
  s.range[1] = s.range[3] = 1e6;
  *surface = surface_of(s);
}

void crexsu(const int* curve, const double direction[3], const int* option, int* surface, int* ifail) {
  if (!begin("crexsu", surface, ifail, *curve, *option)) return;
  const CurveShape* c = zjhost::kernel::curve_shape(*curve);
  // A curve that exists in the kernel but has no shape in these tables is accepted; the surface
  // then keeps its default origin. Only a tag that does not exist is refused.
  if (c == nullptr && !zjhost::kernel::exists(*curve)) {
    *ifail = 1;
    return;
  }
  SurfaceShape s;
  s.class_token = KI_CLASS_EXTRUDED;
  if (c != nullptr)
    for (int k = 0; k < 3; ++k) s.origin[k] = c->point[k];
  // The extrusion direction is stored with the length the caller gave it, not as a unit vector.
  for (int k = 0; k < 3; ++k) s.y[k] = direction[k];
  *surface = surface_of(s);
  // Extruded surfaces share this table with surfaces of revolution, so profile_of and ourvsu
  // answer for both.
  cv().profiles[*surface] = *curve;
}

void crrvsu(const int* profile, const double point[3], const double axis[3], const int* n_options, const int* options,
            const int* range, int* surface, int* ifail) {
  (void)options;
  if (!begin("crrvsu", surface, ifail, *profile, *n_options)) return;
  std::vector<double> r = zjhost::kernel::real_list(*range);
  double a[3];
  // The range list must hold exactly two reals, the low and high limits along the profile; an axis
  // without length is refused too.
  if (!zjhost::kernel::exists(*profile) || r.size() != 2 || !unit(axis, a)) {
    *ifail = 1;
    return;
  }
  // The kernel's class of the surface: a test may answer another (an analytic one).
  SurfaceShape s;
  // A scripted class changes only the token: frame, ranges and profile are filled in the same way
  // for either class.
  s.class_token = static_cast<int>(zjhost::answers().pop_int("crrvsu.class", KI_CLASS_REVOLVED));
  for (int k = 0; k < 3; ++k) s.origin[k] = point[k];
  frame_of(a, s.x, s.y);
  s.range[0] = r[0];
  s.range[1] = r[1];
  s.range[2] = 0.0;
  s.range[3] = 6.283185307179586;
  *surface = surface_of(s);
  cv().profiles[*surface] = *profile;
}

void ourvsu(const int* surface, int* profile, int* ifail) {
  if (!begin("ourvsu", profile, ifail, *surface)) return;
  // The table is searched directly instead of through profile_of, so that a missing entry becomes
  // status 1.
  auto it = cv().profiles.find(*surface);
  if (it == cv().profiles.end() || !zjhost::kernel::exists(*surface)) {
    *ifail = 1;
    return;
  }
  *profile = it->second;
}

namespace {
// Shared body of both rotation services; name is what each of them presents to enter.
void make_rotation(const char* name, const double point[3], const double axis[3], const double* angle, int* transform,
                   int* ifail) {
  if (!begin(name, transform, ifail, *angle)) return;
  double a[3];
  if (!unit(axis, a)) {
    *ifail = 1;
    return;
  }
  // Rodrigues' rotation, then the translation that keeps the point fixed.
  const double c = std::cos(*angle), s = std::sin(*angle), t = 1.0 - c;
  const double r[9] = {t * a[0] * a[0] + c,        t * a[0] * a[1] - s * a[2], t * a[0] * a[2] + s * a[1],
                       t * a[0] * a[1] + s * a[2], t * a[1] * a[1] + c,        t * a[1] * a[2] - s * a[0],
                       t * a[0] * a[2] - s * a[1], t * a[1] * a[2] + s * a[0], t * a[2] * a[2] + c};
  std::vector<double> m(16, 0.0);
  // Copies the rotation into the upper left 3 x 3 and sets the last column to point - R * point. A
  // quarter turn about z through (1,0,0) takes that point to (0,1,0), so the translation is
  // (1,-1,0) and the sum brings it back to (1,0,0).
  for (int i = 0; i < 3; ++i) {
    double moved = 0.0;
    for (int j = 0; j < 3; ++j) {
      m[static_cast<std::size_t>(4 * i + j)] = r[3 * i + j];
      moved += r[3 * i + j] * point[j];
    }
    m[static_cast<std::size_t>(4 * i + 3)] = point[i] - moved;
  }
  // With the zeros the vector started with, this completes the bottom row 0 0 0 1.
  m[15] = 1.0;
  *transform = made(zjhost::kernel::detail::new_entity(KI_CLASS_TRANSFORM, 0));
  cv().transforms[*transform] = m;
}
}  // namespace
void KI_crerot(const double point[3], const double axis[3], const double* angle, int* transform, int* ifail) {
  make_rotation("KI_crerot", point, axis, angle, transform, ifail);
}
void crerot(const double point[3], const double axis[3], const double* angle, int* transform, int* ifail) {
  make_rotation("crerot", point, axis, angle, transform, ifail);
}
void cretfm(const double matrix[16], int* transform, int* ifail) {
  if (!begin("cretfm", transform, ifail)) return;
  *transform = made(zjhost::kernel::detail::new_entity(KI_CLASS_TRANSFORM, 0));
  // The sixteen values are stored as given, in the row-major order that transform_point reads;
  // nothing tests whether they form a rotation.
  cv().transforms[*transform].assign(matrix, matrix + 16);
}

namespace {
// Moves a surface or curve in place. Positions take the translation and directions do not; radii,
// half angle and ranges keep their values. Anything that is neither a surface nor a curve of these
// tables ends with status 1.
void apply_transform(const char* name, const int* entity, const int* transform, int* ifail) {
  if (auto st = zjhost::enter(name, *entity, *transform)) {
    *ifail = *st;
    return;
  }
  // The matrix must still belong to a live transform entity: the table keeps the values after the
  // entity is gone.
  auto t = cv().transforms.find(*transform);
  if (t == cv().transforms.end() || !zjhost::kernel::exists(*transform)) {
    *ifail = 1;
    return;
  }
  const std::vector<double>& m = t->second;
  *ifail = 0;
  if (SurfaceShape* s = zjhost::kernel::detail::surface_shape(*entity)) {
    transform3(m, s->origin, 1.0);
    transform3(m, s->x, 0.0);
    transform3(m, s->y, 0.0);
  } else if (cv().curves.count(*entity) != 0 && zjhost::kernel::exists(*entity)) {
    // The entry is known to exist from the test above, so indexing does not create an empty curve.
    CurveShape& c = cv().curves[*entity];
    transform3(m, c.point, 1.0);
    transform3(m, c.axis, 0.0);
    transform3(m, c.x, 0.0);
  } else {
    *ifail = 1;
    return;
  }
  // Repeated calls accumulate in the geometry, while this record is replaced each time. It is
  // reached only when something was actually moved.
  cv().applied[*entity] = m;
}
}  // namespace
void KI_apptra(const int* entity, const int* transform, int* ifail) {
  apply_transform("KI_apptra", entity, transform, ifail);
}
void apptra(const int* entity, const int* transform, int* ifail) { apply_transform("apptra", entity, transform, ifail); }

void KI_crcicu(const double centre[3], const double normal[3], const double* radius, int* curve, int* ifail) {
  if (!begin("KI_crcicu", curve, ifail, *radius)) return;
  CurveShape c;
  c.class_token = KI_CLASS_CIRCLE;
  // The unit normal is written straight into the shape, which is local, so a refusal leaves
  // nothing behind in the tables.
  if (!unit(normal, c.axis) || !(*radius > 0.0)) {
    *ifail = 1;
    return;
  }
  for (int k = 0; k < 3; ++k) c.point[k] = centre[k];
  double y[3];
  // The frame's first direction fixes where parameter 0 lies on the circle. The second is dropped
  // because curve_point derives it again from axis and x.
  frame_of(c.axis, c.x, y);
  c.major = c.minor = *radius;
  *curve = zjhost::kernel::add_curve(c);
}

// The caller chooses the direction of the first half axis, and with it parameter 0. It is brought
// to unit length but not turned into the plane, so x has to be perpendicular to the normal for
// along_x and across to be the true half axes.
void KI_crelcu(const double centre[3], const double normal[3], const double* along_x, const double x[3],
               const double* across, int* curve, int* ifail) {
  if (!begin("KI_crelcu", curve, ifail, *along_x, *across)) return;
  CurveShape c;
  c.class_token = KI_CLASS_ELLIPSE;
  if (!unit(normal, c.axis) || !unit(x, c.x) || !(*along_x > 0.0) || !(*across > 0.0)) {
    *ifail = 1;
    return;
  }
  for (int k = 0; k < 3; ++k) c.point[k] = centre[k];
  c.major = *along_x;
  c.minor = *across;
  *curve = zjhost::kernel::add_curve(c);
}

namespace {
void make_line(const char* name, const double point[3], const double direction[3], int* curve, int* ifail) {
  if (!begin(name, curve, ifail)) return;
  CurveShape c;
  c.class_token = KI_CLASS_LINE;
  // Bringing the direction to unit length makes the line's parameter a distance from its point.
  if (!unit(direction, c.axis)) {
    *ifail = 1;
    return;
  }
  for (int k = 0; k < 3; ++k) c.point[k] = point[k];
  *curve = zjhost::kernel::add_curve(c);
}
}  // namespace
void KI_crlicu(const double point[3], const double direction[3], int* curve, int* ifail) {
  make_line("KI_crlicu", point, direction, curve, ifail);
}
void crlicu(const double point[3], const double direction[3], int* curve, int* ifail) {
  make_line("crlicu", point, direction, curve, ifail);
}

void enpopc(const int* curve, const double* t, const int* derivatives, double* out, int* ifail) {
  // Zeroed first, so both an injected status and an unknown curve leave the origin in out.
  out[0] = out[1] = out[2] = 0.0;
  if (auto st = zjhost::enter("enpopc", *curve, *t, *derivatives)) {
    *ifail = *st;
    return;
  }
  const CurveShape* c = zjhost::kernel::curve_shape(*curve);
  *ifail = c == nullptr ? 1 : 0;
  if (c != nullptr) zjhost::kernel::curve_point(*c, *t, out);
}

void KI_crcapo(const double point[3], int* kernel_point, int* ifail) {
  if (!begin("KI_crcapo", kernel_point, ifail)) return;
  // The kernel's own crcapo creates the point and reports its status; the coordinates are recorded
  // only after it succeeds, for point_of to find.
  crcapo(point, kernel_point, ifail);
  if (*ifail != 0) return;
  made(*kernel_point);
  cv().points[*kernel_point].assign(point, point + 3);
}

// Appends behind whatever the list already holds. A count of zero succeeds and changes nothing; a
// negative count or an unknown list gives status 1.
void KI_ptinli(const int* list, const int* count, const int* values, int* ifail) {
  if (auto st = zjhost::enter("KI_ptinli", *list, *count)) {
    *ifail = *st;
    return;
  }
  std::vector<int>* l = zjhost::kernel::detail::int_list(*list);
  *ifail = l == nullptr || *count < 0 ? 1 : 0;
  if (*ifail == 0) l->insert(l->end(), values, values + *count);
}
// Same append as KI_ptinli, presented to enter under its own name.
void KI_pttgli(const int* list, const int* count, const int* values, int* ifail) {
  if (auto st = zjhost::enter("KI_pttgli", *list, *count)) {
    *ifail = *st;
    return;
  }
  std::vector<int>* l = zjhost::kernel::detail::int_list(*list);
  *ifail = l == nullptr || *count < 0 ? 1 : 0;
  if (*ifail == 0) l->insert(l->end(), values, values + *count);
}

// Builds a body from three parallel lists: the class of each entity, its identifier, and the tag
// of a list of its children. The checks come before the first entity is made, so bad input leaves
// no partial body, and results receives a list of the new tags.
void KI_crtoby(const int* option, const int* classes, const int* identifiers, const int* relations, int* results,
               int* ifail) {
  if (!begin("KI_crtoby", results, ifail, *option)) return;
  std::vector<int> cls, ids, rel;
  *ifail = 1;
  if (!is_list_of(*classes, &cls) || !is_list_of(*identifiers, &ids) || !is_list_of(*relations, &rel)) return;
  const std::size_t n = cls.size();
  // The lists must be equally long and not empty, and the first entry must be the body.
  if (n == 0 || ids.size() != n || rel.size() != n || cls[0] != KI_TOPOLOGY_BODY) return;
  std::vector<std::vector<int>> children(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Identifiers have to run 1, 2, 3 and so on in list order, which lets a child number serve
    // directly as a position. A second body is refused.
    if (ids[i] != static_cast<int>(i) + 1 || (i > 0 && cls[i] == KI_TOPOLOGY_BODY)) return;
    if (!is_list_of(rel[i], &children[i])) return;
    // A child is a signed identifier whose sign is kept. With five entities, 2 to 5 and -2 to -5
    // pass, while 0, 1, -1 and 6 are refused; 1 is the body, which cannot be a child. Widening to
    // long long keeps the absolute value of the smallest int from overflowing.
    for (int c : children[i])
      if (c == 0 || std::llabs(c) > static_cast<long long>(n) || std::llabs(c) == 1) return;
  }
  const int body = made(zjhost::kernel::add_body());
  std::vector<TopologyEntity> topo(n);
  std::vector<int> tags(n);
  tags[0] = body;
  // The body comes first because the other entities are created under its tag.
  for (std::size_t i = 1; i < n; ++i) tags[i] = made(zjhost::kernel::detail::new_entity(cls[i], body));
  for (std::size_t i = 0; i < n; ++i) {
    topo[i].tag = tags[i];
    topo[i].class_token = cls[i];
    topo[i].children = children[i];
  }
  cv().topologies[body] = topo;
  *results = zjhost::kernel::detail::new_int_list();
  // Tags go out in the order of the input classes, so the k-th result belongs to identifier k.
  for (int t : tags) zjhost::kernel::detail::list_append(*results, t);
  *ifail = 0;
}

void KI_attgeo(const int* entity, const int* geometry, const int* sense, int* ifail) {
  if (auto st = zjhost::enter("KI_attgeo", *entity, *geometry, *sense)) {
    *ifail = *st;
    return;
  }
  *ifail = 1;
  // The status was set to 1 beforehand, so this return and a search that finds no matching entity
  // both report failure.
  if (!zjhost::kernel::exists(*geometry)) return;
  for (auto& [body, topo] : cv().topologies)
    for (TopologyEntity& e : topo)
      if (e.tag == *entity && zjhost::kernel::exists(*entity)) {
        // A later attachment replaces the earlier one.
        e.geometry = *geometry;
        // For a face the kernel's own face record must learn its surface as well; other classes
        // keep their geometry only in the topology.
        if (e.class_token == KI_CLASS_FACE) zjhost::kernel::set_face_surf(*entity, *geometry);
        *ifail = 0;
        return;
      }
}

void KI_pierce(const int* face, int* ifail) {
  *ifail = static_cast<int>(zjhost::recorded_answer("KI_pierce", 0, *face));
}

// ---------------------------------------------------------------------------
// Conics of the curve evaluator, the old surface records, angles and coincidence
// ---------------------------------------------------------------------------
namespace zjhost::evc {
// Setting a curve again replaces its data in place, which a pointer obtained earlier from conic()
// will see.
void set_conic(tag_t curve, const Conic& c) { cv().conics[curve] = c; }
const Conic* conic(tag_t curve) {
  auto it = cv().conics.find(curve);
  return it == cv().conics.end() ? nullptr : &it->second;
}
}  // namespace zjhost::evc

namespace zjhost::geo {
void set_analytic_surface(tag_t surface, const AnalyticSurface& data) { cv().old_surfaces[surface] = data; }
// Creates a default record when the surface has none, after which lookups find it;
// find_analytic_surface answers null instead and adds nothing.
AnalyticSurface& analytic_surface_for_update(tag_t surface) { return cv().old_surfaces[surface]; }
}  // namespace zjhost::geo

void es1617(const tag_t* surface, int* code) {
  *code = 0;
  // There is no status argument, so an injected status and an unknown surface look the same to the
  // caller: the value stays 0.
  if (zjhost::enter("es1617", *surface)) return;
  auto it = cv().old_surfaces.find(*surface);
  if (it != cv().old_surfaces.end()) *code = it->second.orientation;
}
void es1613(const tag_t* surface, double* value) {
  *value = 0.0;
  if (zjhost::enter("es1613", *surface)) return;
  auto it = cv().old_surfaces.find(*surface);
  if (it != cv().old_surfaces.end()) *value = it->second.value;
}
// Fills start, end, the three centre coordinates and the size along the first axis, in that order.
// Six zeros mean that the curve has no conic data.
void ES_ask_data_of_arc_transformed(tag_t arc, double data[6]) {
  for (int k = 0; k < 6; ++k) data[k] = 0.0;
  if (zjhost::enter("ES_ask_data_of_arc_transformed", arc)) return;
  const zjhost::evc::Conic* c = zjhost::evc::conic(arc);
  if (c == nullptr) return;
  data[0] = c->start;
  data[1] = c->end;
  for (int k = 0; k < 3; ++k) data[2 + k] = c->centre[k];
  data[5] = c->along;
}

// Signed angle that turns from into to about axis, between -pi and pi. Both vectors are first
// projected onto the plane across the axis. From (1,0,0) to (0,1,0) about (0,0,1) gives atan2(1,
// 0) = pi/2; about (0,0,-1) it gives -pi/2.
double h060(const double from[3], const double to[3], const double axis[3]) {
  if (zjhost::enter("h060")) return 0.0;
  double a[3];
  if (!unit(axis, a)) return 0.0;
  double f[3], t[3];
  const double df = dot(from, a), dt = dot(to, a);
  for (int k = 0; k < 3; ++k) {
    f[k] = from[k] - df * a[k];
    t[k] = to[k] - dt * a[k];
  }
  // A vector parallel to the axis leaves no direction in the plane, so the angle is reported as 0.
  if (dot(f, f) <= 1e-300 || dot(t, t) <= 1e-300) return 0.0;
  double c[3];
  cross(f, t, c);
  // Both arguments carry the same factor, the product of the projected lengths, so f and t need
  // not be unit vectors.
  return std::atan2(dot(c, a), dot(f, t));
}

int h302(const double a[3], const double b[3]) {
  if (zjhost::enter("h302")) return 0;
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  // The limit is inclusive: points exactly one tolerance apart count as coincident.
  return std::sqrt(dot(d, d)) <= EQ_ask_length_tolerance() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Analytic surface records, axis geometry, profiles, intersections and bounded planes
// ---------------------------------------------------------------------------
namespace {
// An unknown entity gets a shared default record, so the queries below need no null test and a
// query never adds an entry.
const zjhost::geo::AnalyticSurface& analytic(tag_t entity) {
  static const zjhost::geo::AnalyticSurface kNone;
  auto it = cv().old_surfaces.find(entity);
  return it == cv().old_surfaces.end() ? kNone : it->second;
}
void copy3(const double* from, double* to) {
  for (int k = 0; k < 3; ++k) to[k] = from[k];
}
std::vector<PX_plane_edge_s>& last_plane_edges() {
  static auto* v = new std::vector<PX_plane_edge_s>;
  return *v;
}
// The edges live outside Converters, so they need a reset hook of their own to avoid carrying
// over.
[[maybe_unused]] const bool kPlaneEdgesReset =
    (zjhost::register_reset_hook("kernel.plane_edges", [] { last_plane_edges().clear(); }), true);
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

// The answer is written before enter is called and its result is dropped, so an injected status
// does not change the data. The record queries from here to es0016 work the same way.
void es1711(const tag_t* surface, double axis[3]) {
  copy3(analytic(*surface).axis, axis);
  zjhost::enter("es1711", *surface);
}
void es1712(const tag_t* surface, double point[3]) {
  copy3(analytic(*surface).point, point);
  zjhost::enter("es1712", *surface);
}
void es1713(const tag_t* surface, double* half_angle) {
  *half_angle = analytic(*surface).angle;
  zjhost::enter("es1713", *surface);
}
void es1911(const tag_t* surface, double axis[3]) {
  copy3(analytic(*surface).axis, axis);
  zjhost::enter("es1911", *surface);
}
void es1912(const tag_t* surface, double point[3]) {
  copy3(analytic(*surface).point, point);
  zjhost::enter("es1912", *surface);
}
void es2217(const tag_t* surface, double origin[3]) {
  copy3(analytic(*surface).point, origin);
  zjhost::enter("es2217", *surface);
}
// Also used by es0510 with an arc's tag, so the records are not limited to surfaces; an entity
// without one gets the default matrix.
void es0016(const tag_t* entity, double matrix[9]) {
  for (int i = 0; i < 9; ++i) matrix[i] = analytic(*entity).matrix[i];
  zjhost::enter("es0016", *entity);
}
void es0915(const tag_t* face, const int* record, double box[4]) {
  for (int k = 0; k < 4; ++k) box[k] = 0.0;
  if (zjhost::enter("es0915", *face, *record)) return;
  const std::vector<zjhost::rm::Record> rs = zjhost::rm::records(*face, 202388928);
  // Record numbers start at 1. A number outside the records of the face leaves the box at zeros.
  if (*record < 1 || static_cast<std::size_t>(*record) > rs.size()) return;
  const auto& r = rs[static_cast<std::size_t>(*record - 1)];
  // A record with fewer than four elements fills the front of the box and leaves the rest zero.
  for (std::size_t k = 0; k < 4 && k < r.elements.size(); ++k) box[k] = r.elements[k].as_real();
}
void es0510(const tag_t* arc, double data[4]) {
  for (int k = 0; k < 4; ++k) data[k] = 0.0;
  if (zjhost::enter("es0510", *arc)) return;
  const zjhost::evc::Conic* c = zjhost::evc::conic(*arc);
  if (c == nullptr) return;
  double m[9];
  es0016(arc, m);
  // h100 receives the arc's matrix and centre and fills the first three values; the size along the
  // first axis follows as the fourth.
  h100(m, c->centre, data);
  data[3] = c->along;
}

// Drops a perpendicular from point onto the axis. For (3,4,5) and the z axis through the origin, t
// is 5, the foot is (0,0,5) and the distance is 5.
void h431(const double point[3], const double axis_point[3], const double axis[3], double foot[3], double* distance) {
  double a[3] = {0, 0, 0};
  // The result can be ignored because a starts as zero: for an axis without length the foot is
  // then axis_point, and the distance is measured to it.
  unit(axis, a);
  const double d[3] = {point[0] - axis_point[0], point[1] - axis_point[1], point[2] - axis_point[2]};
  const double t = dot(d, a);
  for (int k = 0; k < 3; ++k) foot[k] = axis_point[k] + t * a[k];
  const double r[3] = {point[0] - foot[0], point[1] - foot[1], point[2] - foot[2]};
  *distance = std::sqrt(dot(r, r));
  zjhost::enter("h431");
}
int h310(const double point[3], const double axis_point[3], const double axis[3]) {
  // An injected status is returned as the answer itself, since there is no separate status
  // argument; h311 and h632 do the same.
  if (auto st = zjhost::enter("h310")) return *st;
  double foot[3], distance = 0.0;
  h431(point, axis_point, axis, foot, &distance);
  return distance <= EQ_ask_length_tolerance() ? 1 : 0;
}
// Tests whether the point lies on the segment from a to b, ends included, within the length
// tolerance.
int h311(const double point[3], const double a[3], const double b[3]) {
  if (auto st = zjhost::enter("h311")) return *st;
  const double tol = EQ_ask_length_tolerance();
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double ap[3] = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
  const double len2 = dot(ab, ab);
  // Clamping t to 0..1 makes the nearest point an end when the foot falls outside. With a (0,0,0),
  // b (10,0,0) and point (12,0,0), t goes from 1.2 to 1 and the distance is 2. When a and b
  // coincide, t is 0 and the distance to a counts.
  double t = len2 > 0.0 ? dot(ap, ab) / len2 : 0.0;
  t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
  const double off[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
  return std::sqrt(dot(off, off)) <= tol ? 1 : 0;
}
// Classifies two infinite lines: 1 when they meet in a point, 2 when parallel and apart, 3 when
// skew or when a direction has no length, 4 when they are the same line.
int h632(const double point1[3], const double dir1[3], const double point2[3], const double dir2[3]) {
  if (auto st = zjhost::enter("h632")) return *st;
  const double tol = EQ_ask_length_tolerance();
  double u1[3], u2[3], c[3];
  if (!unit(dir1, u1) || !unit(dir2, u2)) return 3;
  cross(u1, u2, c);
  const double d[3] = {point2[0] - point1[0], point2[1] - point1[1], point2[2] - point1[2]};
  // Both directions are unit vectors, so the length of their cross product is the sine of the
  // angle between them. Parallel lines have no common normal, so the distance from one line's
  // point to the other line decides.
  if (std::sqrt(dot(c, c)) <= 1e-12) {
    double foot[3], distance = 0.0;
    h431(point2, point1, u1, foot, &distance);
    return distance <= tol ? 4 : 2;
  }
  double n[3];
  unit(c, n);
  // The offset measured along the common normal is the shortest distance between the lines. The x
  // axis and a line along y through (0,0,2) are 2 apart, hence skew unless the tolerance is that
  // large.
  return std::fabs(dot(d, n)) <= tol ? 1 : 3;
}
// Clips the infinite line through a and b against the cube from -500 to 500 on each axis and
// returns the entry and exit parameters, where a is 0 and b is 1. For a (0,0,0) and b (100,0,0)
// they are -5 and 5, so they may lie outside 0..1.
void hp6357(const double a[3], const double b[3], int* pairs, double t[2]) {
  *pairs = 0;
  t[0] = t[1] = 0.0;
  if (zjhost::enter("hp6357")) return;
  double lo = -1e300, hi = 1e300;
  for (int k = 0; k < 3; ++k) {
    const double d = b[k] - a[k];
    // A line parallel to this pair of faces has no crossing to divide for: it either misses the
    // cube or is not limited on this axis.
    if (std::fabs(d) < 1e-300) {
      if (a[k] < -500.0 || a[k] > 500.0) return;
      continue;
    }
    double t0 = (-500.0 - a[k]) / d, t1 = (500.0 - a[k]) / d;
    // For a negative direction the line reaches the upper face first, so the two are put in
    // ascending order before the interval is narrowed.
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  // Equal limits still count: the line then touches the cube in a single point.
  if (lo > hi) return;
  *pairs = 1;
  t[0] = lo;
  t[1] = hi;
}

void gtrlli(const int* list, const int* index, double* value, int* ifail) {
  *value = 0.0;
  if (auto st = zjhost::enter("gtrlli", *list, *index)) {
    *ifail = *st;
    return;
  }
  // Positions in the list start at 1; an index outside it gives status 1 and leaves the value 0.
  const std::vector<double> values = zjhost::kernel::real_list(*list);
  *ifail = *index < 1 || static_cast<std::size_t>(*index) > values.size() ? 1 : 0;
  if (*ifail == 0) *value = values[static_cast<std::size_t>(*index - 1)];
}

void encupa(const int* curve, double range[2], int kinds[2], int* ifail) {
  range[0] = range[1] = 0.0;
  kinds[0] = kinds[1] = KI_BOUND_BOUNDED;
  if (auto st = zjhost::enter("encupa", *curve)) {
    *ifail = *st;
    return;
  }
  const CurveShape* c = zjhost::kernel::curve_shape(*curve);
  if (c == nullptr) {
    // A curve without a shape in these tables goes to the three-argument overload, which sets
    // range and status; the kinds stay bounded as preset above.
    encupa(curve, range, ifail);
    return;
  }
  *ifail = 0;
  if (c->class_token == KI_CLASS_LINE) {
    range[0] = -1e6;
    range[1] = 1e6;
  } else {
    range[1] = kTwoPi;
    kinds[0] = kinds[1] = KI_BOUND_PERIODIC;
  }
}

void pxcvex(const tag_t* curve, const double range[2], const double* tolerances, int* kernel_curve, double start[3],
            double end[3], int* ifail) {
  (void)tolerances;
  for (int k = 0; k < 3; ++k) start[k] = end[k] = 0.0;
  if (!begin("pxcvex", kernel_curve, ifail, *curve, range[0], range[1])) return;
  // Scale factor from old lengths to kernel lengths. It multiplies positions and sizes but not the
  // unit directions of a conic.
  const double s = zjhost::block("pxsfac")->get_real(0);
  CurveShape shape;
  if (const zjhost::evc::Conic* c = zjhost::evc::conic(*curve)) {
    shape.class_token = c->kind == EVC_CURVE_ELLIPSE ? KI_CLASS_ELLIPSE : KI_CLASS_CIRCLE;
    for (int k = 0; k < 3; ++k) {
      shape.point[k] = c->centre[k] * s;
      shape.x[k] = c->x[k];
    }
    // Taking the axis as x cross y makes curve_point arrive at the same y again, so old parameters
    // keep their sense and can be passed on unchanged.
    cross(c->x, c->y, shape.axis);
    shape.major = c->along * s;
    // A circle has one size, so along serves for both half axes.
    shape.minor = (c->kind == EVC_CURVE_ELLIPSE ? c->across : c->along) * s;
    *kernel_curve = zjhost::kernel::add_curve(shape);
    zjhost::kernel::curve_point(shape, range[0], start);
    zjhost::kernel::curve_point(shape, range[1], end);
    return;
  }
  tag_t t = *curve;
  const int type = es0001(&t);
  double coords[6];
  ES_ask_coordinates_of_line(t, coords);
  for (int k = 0; k < 6; ++k) coords[k] *= s;
  const double d[3] = {coords[3] - coords[0], coords[4] - coords[1], coords[5] - coords[2]};
  if (type == 3) {
    // An old line runs from its start (parameter 0) to its end (1).
    shape.class_token = KI_CLASS_LINE;
    // The range is a fraction of the line's length. For a line from (0,0,0) to (10,0,0), a scale
    // of 1 and a range of 0.25 to 0.75, start is (2.5,0,0) and end is (7.5,0,0).
    for (int k = 0; k < 3; ++k) {
      start[k] = coords[k] + range[0] * d[k];
      end[k] = coords[k] + range[1] * d[k];
    }
    // The kernel line begins at the trimmed start, so its parameter 0 is start and further values
    // are distances from there.
    copy3(start, shape.point);
    if (!unit(d, shape.axis)) {
      *ifail = 1;
      return;
    }
    *kernel_curve = zjhost::kernel::add_curve(shape);
    return;
  } else {
    // A general profile: a spline class over [0, 1] along the chord.
    shape.class_token = 3005;
    copy3(coords, shape.point);
    copy3(d, shape.axis);
  }
  *kernel_curve = zjhost::kernel::add_curve(shape);
  // The range plays no part for a general profile: start and end are the ends of the whole chord.
  copy3(coords, start);
  copy3(coords + 3, end);
}

void incucu(const int* curve, const int* line, const double range[2], const double hints[6], int* parameters,
            int* ifail) {
  (void)hints;
  if (!begin("incucu", parameters, ifail, *curve, *line)) return;
  std::vector<double> found;
  // A scripted count, zero included, replaces the computation; that many reals are then taken as
  // the parameters. The default -1 means that nothing was scripted.
  const long long scripted = zjhost::answers().pop_int("incucu", -1);
  if (scripted >= 0) {
    for (long long i = 0; i < scripted; ++i) found.push_back(zjhost::answers().pop_real("incucu", 0.0));
  } else {
    const CurveShape* c = zjhost::kernel::curve_shape(*curve);
    const CurveShape* l = zjhost::kernel::curve_shape(*line);
    if (c == nullptr || l == nullptr) {
      *ifail = 1;
      return;
    }
    // Parameters are computed for circles and ellipses; another class of curve yields an empty
    // list with status 0.
    if (c->class_token == KI_CLASS_CIRCLE || c->class_token == KI_CLASS_ELLIPSE) {
      // The line in the conic's plane: a crossing where the line passes through the
      // plane, within the conic; sampled and refined.
      constexpr int kSamples = 3600;
      // Gives the distance of a conic point from the line and the position of its foot along the
      // line, counted from the line's point. The latter is compared with range.
      auto off = [&](double t) {
        double p[3];
        zjhost::kernel::curve_point(*c, t, p);
        double foot[3], distance = 0.0;
        h431(p, l->point, l->axis, foot, &distance);
        const double along = dot(l->axis, foot) - dot(l->axis, l->point);
        return std::make_pair(distance, along);
      };
      // Signed side of the line within the conic's plane.
      double side_dir[3];
      // This direction lies in the conic's plane and is perpendicular to the line, so side()
      // changes sign where the conic crosses the line. For a unit circle about the origin in the
      // xy plane and the x axis as line, side(t) is sin t, with crossings at 0 and pi. A range of
      // 0 to 5 on the line keeps only 0, because pi lies at -1.
      cross(c->axis, l->axis, side_dir);
      auto side = [&](double t) {
        double p[3];
        zjhost::kernel::curve_point(*c, t, p);
        const double d[3] = {p[0] - l->point[0], p[1] - l->point[1], p[2] - l->point[2]};
        return dot(d, side_dir);
      };
      double prev = side(0.0);
      for (int i = 1; i <= kSamples; ++i) {
        const double t0 = kTwoPi * (i - 1) / kSamples, t1 = kTwoPi * i / kSamples;
        const double cur = side(t1);
        if (prev == 0.0 || (prev < 0.0) != (cur < 0.0)) {
          double a = t0, b = t1, fa = prev;
          // A sample lying exactly on the line is the crossing itself; the empty interval skips
          // the bisection.
          if (prev == 0.0) b = t0;
          // Each pass keeps the half in which the sign changes. The interval starts at about
          // 0.0017, so some 41 halvings reach 1e-15; the cap ends the loop if rounding stops it
          // from shrinking.
          for (int k = 0; k < 100 && b - a > 1e-15; ++k) {
            const double m = (a + b) / 2.0, fm = side(m);
            if ((fa < 0.0) == (fm < 0.0)) {
              a = m;
              fa = fm;
            } else {
              b = m;
            }
          }
          const double t = prev == 0.0 ? t0 : (a + b) / 2.0;
          const auto [distance, along] = off(t);
          // The change of sign alone does not prove a meeting, since the line may pass above or
          // below the conic's plane; the distance test settles that.
          if (distance <= 1e-6 && along >= range[0] - 1e-9 && along <= range[1] + 1e-9) found.push_back(t);
        }
        prev = cur;
      }
    }
  }
  const int reals = KI_LIST_REALS;
  // The list is made even when nothing was found, so a caller gets an empty list and status 0
  // instead of a missing one.
  crlist(&reals, parameters, ifail);
  const int n = static_cast<int>(found.size());
  if (*ifail == 0 && n > 0) ptrlli(parameters, &n, found.data(), ifail);
}

void pxbpln(const int* surface, const int* loops, const int* edges_per_loop, const PX_plane_edge_s* edges, int* body,
            int* ifail) {
  *body = 0;
  int total = 0;
  // The edges of the loops lie one after another in a single array: loops of 4 and 1 edges mean 5
  // entries to read.
  for (int i = 0; i < *loops; ++i) total += edges_per_loop[i];
  if (auto st = zjhost::enter_j("pxbpln", *surface, *loops, total)) {
    *ifail = *st;
    return;
  }
  // Recorded before the scripted status is taken, so plane_edges also shows the input of a call
  // that then fails. Each call replaces the edges of the one before.
  last_plane_edges().assign(edges, edges + total);
  *ifail = static_cast<int>(zjhost::answers().pop_int("pxbpln", 0));
  if (*ifail != 0) return;
  *body = made(zjhost::kernel::add_body());
  // The face gets a unit parameter box whatever the edges describe; the edges themselves are
  // available only through plane_edges.
  const double box[4] = {0.0, 1.0, 0.0, 1.0};
  made(zjhost::kernel::add_face(*body, *surface, box));
}

namespace zjhost::kernel {
std::vector<PX_plane_edge_s> plane_edges() { return last_plane_edges(); }
namespace detail {
// Returns false and leaves copy alone for an entity that is not a live curve of these tables, so
// the caller can try another kind.
bool copy_converter_curve(int entity, int* copy) {
  const CurveShape* c = curve_shape(entity);
  if (c == nullptr) return false;
  // Copied by value, so the new curve is independent and a later transform of one does not move
  // the other.
  const CurveShape shape = *c;
  *copy = add_curve(shape);
  return true;
}
}  // namespace detail
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Old geometry of entities as the text form keeps it
// ---------------------------------------------------------------------------
namespace zjhost::geo {
// Null tells a missing record apart from one with default values, which analytic() does not.
const AnalyticSurface* find_analytic_surface(tag_t entity) {
  auto it = cv().old_surfaces.find(entity);
  return it == cv().old_surfaces.end() ? nullptr : &it->second;
}
}  // namespace zjhost::geo
