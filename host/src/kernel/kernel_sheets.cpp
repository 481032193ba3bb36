// Sheets of the face-to-sheet conversion: kernel lists of reals, sheet bodies made
// from surfaces, copies and reversal, the kernel check with queued faults, kernel
// curves of trim loops, the 3D trim's kernel steps, B-surfaces and the host solid of
// a new body.
#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "kernel_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Keeps the lists of reals, kernel curves, loop counts and queued check faults in one shared
// Sheets object, and answers the sheet and curve services from it. Entities, integer lists and
// tags come from zjhost::kernel::detail, so a curve has both an entity there and a record here
// under the same tag. Services clear their outputs, pass through zjhost::enter or a recorded
// answer, then check their inputs and report failure through ifail. The evaluation helpers near
// the end follow a curve's record to its points and range.
constexpr int kSplineCurve = 3005;
constexpr int kTrimmedCurve = 3010;
constexpr int kGoodSheet = 16401;

// One record serves three kinds of curve. A nonzero basis marks a trimmed curve, a nonzero
// iso_surface an iso-curve, and otherwise the record is a spline with its own poles and knots.
// Code that reads a record must test in that order, as curve_point and curve_range do.
struct KernelCurve {
  int basis = 0;
  double t0 = 0.0, t1 = 0.0;
  int dimension = 0, order = 0, periodic = 0;
  std::vector<double> poles, knots;
  // An iso-curve: the surface, the kind (13715 constant first parameter, 13716
  // constant second) and the constant value.
  int iso_surface = 0, iso_kind = 0;
  double iso_value = 0.0;
};
// The maps are keyed by kernel tag. A curve's record can outlast its entity, which is why readers
// also ask whether the entity still exists.
struct Sheets {
  std::map<int, std::vector<double>> real_lists;
  std::map<int, KernelCurve> curves;
  std::map<int, int> loops;  // face -> loop count (1 unless set)
  // First in, first out: a check that gets as far as the queue takes one entry. An empty entry
  // stands for one check without faults.
  std::deque<std::vector<int>> check_faults;
};
Sheets& sheets() {
  static auto* s = new Sheets;
  return *s;
}
[[maybe_unused]] const bool kSheetsReset = (zjhost::register_block("pswrld", 16),
                                            zjhost::register_reset_hook("kernel.sheets", [] { sheets() = Sheets{}; }),
                                            true);

using zjhost::kernel::detail::entity_class;

bool is_surface(int tag) { return zjhost::kernel::detail::surface_shape(tag) != nullptr; }
bool is_body(int tag) {
  // The start value of -1 keeps an unset class from passing for class 0, the class of a body.
  int cls = -1;
  return entity_class(tag, &cls) && cls == 0;
}

// A sheet body with one face on the surface over the box.
int make_sheet(int surface, const double box[4]) {
  const int body = zjhost::kernel::add_body();
  zjhost::kernel::add_face(body, surface, box);
  return body;
}

// Callers make sure that the entity is a surface or a body, because whatever is not a surface is
// treated as a body. A body's copy gets new faces with the same boxes, made on the surfaces of the
// original faces.
int copy_of(int entity) {
  if (const zjhost::kernel::SurfaceShape* s = zjhost::kernel::detail::surface_shape(entity))
    return zjhost::kernel::add_surface(*s);
  const int body = zjhost::kernel::add_body();
  for (int face : zjhost::kernel::body_faces(entity)) {
    const std::vector<double> box = zjhost::kernel::detail::face_box(face);
    const int copy = zjhost::kernel::add_face(body, zjhost::kernel::detail::face_surface(face), box.data());
    auto it = sheets().loops.find(face);
    // Only an explicitly set loop count is carried over; a face without an entry counts as having
    // one loop in both bodies.
    if (it != sheets().loops.end()) sheets().loops[copy] = it->second;
  }
  return body;
}

int int_answer(const char* name, int fallback) {
  return static_cast<int>(zjhost::answers().pop_int(name, fallback));
}
}  // namespace

namespace zjhost::kernel {
namespace detail {
bool drop_real_list(int list) { return sheets().real_lists.erase(list) != 0; }
}  // namespace detail
void queue_check_faults(std::vector<int> faults) { sheets().check_faults.push_back(std::move(faults)); }
std::vector<double> real_list(int list) {
  auto it = sheets().real_lists.find(list);
  return it == sheets().real_lists.end() ? std::vector<double>{} : it->second;
}
void set_loop_count(int face, int loops) { sheets().loops[face] = loops; }
// Filters the body's direct contents by class and keeps their order, so front() in the callers is
// the first face in the body.
std::vector<int> body_faces(int body) {
  std::vector<int> out;
  for (int c : detail::contents(body)) {
    int cls = 0;
    if (entity_class(c, &cls) && cls == KI_CLASS_FACE) out.push_back(c);
  }
  return out;
}
// Lists of integers and of reals are stored apart, so the total adds both. Services that return a
// list, such as idcoen, raise it until that list is dropped.
int live_lists() { return detail::int_list_count() + static_cast<int>(sheets().real_lists.size()); }
// Makes two entities: a spline that holds the poles and knots, and a trimmed curve that refers to
// it with the bounds t0 and t1. Only the trimmed curve is returned; outrcu gives the way back to
// the spline.
int add_trimmed_curve(int dimension, int order, int periodic, std::vector<double> poles, std::vector<double> knots,
                      double t0, double t1) {
  KernelCurve spline;
  spline.dimension = dimension;
  spline.order = order;
  spline.periodic = periodic;
  spline.poles = std::move(poles);
  spline.knots = std::move(knots);
  const int basis = detail::new_entity(kSplineCurve, 0);
  sheets().curves[basis] = spline;
  KernelCurve trimmed;
  trimmed.basis = basis;
  trimmed.t0 = t0;
  trimmed.t1 = t1;
  const int curve = detail::new_entity(kTrimmedCurve, 0);
  sheets().curves[curve] = trimmed;
  return curve;
}
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
void crlist(const int* token, int* list, int* ifail) {
  *list = 0;
  if (auto st = zjhost::enter("crlist", *token)) {
    *ifail = *st;
    return;
  }
  *ifail = 0;
  // Lists of reals are kept in this file under a tag drawn from the kernel's numbering. Any other
  // token gives an integer list, which takes its tag from new_int_list.
  if (*token == KI_LIST_REALS) {
    *list = zjhost::kernel::detail::next_tag();
    sheets().real_lists[*list] = {};
  } else {
    *list = zjhost::kernel::detail::new_int_list();
  }
}

void ptrlli(const int* list, const int* count, const double* values, int* ifail) {
  if (auto st = zjhost::enter("ptrlli", *list, *count)) {
    *ifail = *st;
    return;
  }
  auto it = sheets().real_lists.find(*list);
  *ifail = it == sheets().real_lists.end() ? 1 : 0;
  // Values are added after those already in the list. A negative count is treated as 0.
  if (*ifail == 0) it->second.insert(it->second.end(), values, values + std::max(*count, 0));
}

void pttgli(const int* list, const int* count, const int* values, int* ifail) {
  if (auto st = zjhost::enter("pttgli", *list, *count)) {
    *ifail = *st;
    return;
  }
  std::vector<int>* l = zjhost::kernel::detail::int_list(*list);
  *ifail = l == nullptr ? 1 : 0;
  if (l != nullptr) l->insert(l->end(), values, values + std::max(*count, 0));
}

void gtinli(const int* list, const int* index, int* value, int* ifail) {
  *value = 0;
  if (auto st = zjhost::enter("gtinli", *list, *index)) {
    *ifail = *st;
    return;
  }
  // The index counts from 1. In a list {7, 8}, index 2 gives 8, while 0 and 3 set ifail to 1 and
  // leave the value at 0.
  const std::vector<int>* l = zjhost::kernel::detail::int_list(*list);
  *ifail = l == nullptr || *index < 1 || static_cast<std::size_t>(*index) > l->size() ? 1 : 0;
  if (*ifail == 0) *value = (*l)[static_cast<std::size_t>(*index - 1)];
}

// ---------------------------------------------------------------------------
// Copies, reversal, checks
// ---------------------------------------------------------------------------
void copyen(const int* entity, int* copy, int* ifail) {
  *copy = 0;
  if (auto st = zjhost::enter("copyen", *entity)) {
    *ifail = *st;
    return;
  }
  // A curve of the surface converters copies as a curve.
  if (zjhost::kernel::detail::copy_converter_curve(*entity, copy)) {
    *ifail = 0;
    return;
  }
  *ifail = is_surface(*entity) || is_body(*entity) ? 0 : 1;
  if (*ifail == 0) *copy = copy_of(*entity);
}

// Accepts surfaces and bodies only; the converter curves that copyen tries first are refused here
// with ifail 1.
void KI_copyen(const int* entity, int* copy, int* ifail) {
  *copy = 0;
  if (auto st = zjhost::enter("KI_copyen", *entity)) {
    *ifail = *st;
    return;
  }
  *ifail = is_surface(*entity) || is_body(*entity) ? 0 : 1;
  if (*ifail == 0) *copy = copy_of(*entity);
}

void negent(const int* entity, int* ifail) {
  if (auto st = zjhost::enter("negent", *entity)) {
    *ifail = *st;
    return;
  }
  *ifail = 0;
  if (zjhost::kernel::SurfaceShape* s = zjhost::kernel::detail::surface_shape(*entity)) {
    // Reversal is a flag on the surface and moves no geometry, so a second call restores the first
    // state. A body has no flag of its own here and is reversed through the surfaces of its faces.
    s->reversed = s->reversed != 0 ? 0 : 1;
  } else if (is_body(*entity)) {
    for (int face : zjhost::kernel::body_faces(*entity))
      if (zjhost::kernel::SurfaceShape* fs =
              zjhost::kernel::detail::surface_shape(zjhost::kernel::detail::face_surface(face)))
        fs->reversed = fs->reversed != 0 ? 0 : 1;
  } else {
    *ifail = 1;
  }
}

void chcken(const int* entity, const int* level, const int* n_options, const int* options, int* n_faults,
            int* faults, int* ifail) {
  (void)options;
  *n_faults = 0;
  *faults = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("chcken", 0, *entity, *level, *n_options));
  // A recorded failure returns before the queue is touched, so the queued faults wait for the next
  // check.
  if (*ifail != 0) return;
  // Kernel curves are checked too (the trim curves of a face).
  if (!is_surface(*entity) && !is_body(*entity) && sheets().curves.count(*entity) == 0) {
    *ifail = 1;
    return;
  }
  if (sheets().check_faults.empty()) return;
  std::vector<int> found = std::move(sheets().check_faults.front());
  // The entry is removed before the test for emptiness, so an empty entry uses up its turn. With
  // {} and {5} queued, the first check reports no fault and the second reports one.
  sheets().check_faults.pop_front();
  if (found.empty()) return;
  *faults = zjhost::kernel::detail::new_int_list();
  *zjhost::kernel::detail::int_list(*faults) = found;
  *n_faults = static_cast<int>(found.size());
}

// ---------------------------------------------------------------------------
// Offsets and sheets
// ---------------------------------------------------------------------------
void crofsu(const int* surface, const double* distance, int* offset, int* ifail) {
  *offset = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("crofsu", 0, *surface, *distance));
  if (*ifail != 0) return;
  // The distance takes part only in the recorded call. The offset surface is a plain copy with the
  // same shape.
  if (!is_surface(*surface)) {
    *ifail = 1;
    return;
  }
  *offset = copy_of(*surface);
}

void crtsfa(const int* surface, const int* loops, const int* n_options, const int* options, const double* tolerance1,
            const double* tolerance2, int* body, int* state, int* ifail) {
  (void)options;
  *body = 0;
  *state = 0;
  *ifail = static_cast<int>(
      zjhost::recorded_answer("crtsfa", 0, *surface, *loops, *n_options, *tolerance1, *tolerance2));
  if (*ifail != 0) return;
  const zjhost::kernel::SurfaceShape* s = zjhost::kernel::detail::surface_shape(*surface);
  if (s == nullptr) {
    *ifail = 1;
    return;
  }
  *state = int_answer("crtsfa.state", kGoodSheet);
  *body = make_sheet(*surface, s->range);
  // The number of loops is the length of the list, but at least 1. A list of three loops gives 3;
  // an empty or unknown list gives 1. The count belongs to the sheet's only face, which make_sheet
  // has just added, so front() is valid. idcoen reads it later.
  const std::vector<int>* l = zjhost::kernel::detail::int_list(*loops);
  const int count = l == nullptr ? 1 : std::max(1, static_cast<int>(l->size()));
  sheets().loops[zjhost::kernel::body_faces(*body).front()] = count;
}

void crbyge(const int* surface, const int* n_options, const int* options, const int* u_range, const int* v_range,
            int* body, int* ifail) {
  (void)options;
  *body = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("crbyge", 0, *surface, *n_options, *u_range, *v_range));
  if (*ifail != 0) return;
  const zjhost::kernel::SurfaceShape* s = zjhost::kernel::detail::surface_shape(*surface);
  if (s == nullptr) {
    *ifail = 1;
    return;
  }
  // The box holds the two u bounds, then the two v bounds, and starts as the surface's full range.
  // A list with at least two values replaces its pair. For the range 0 to 1 both ways and a u list
  // {0.2, 0.8} with an unknown v list, the box is {0.2, 0.8, 0, 1}.
  double box[4] = {s->range[0], s->range[1], s->range[2], s->range[3]};
  const std::vector<double> u = zjhost::kernel::real_list(*u_range), v = zjhost::kernel::real_list(*v_range);
  if (u.size() >= 2) std::copy(u.begin(), u.begin() + 2, box);
  if (v.size() >= 2) std::copy(v.begin(), v.begin() + 2, box + 2);
  *body = make_sheet(*surface, box);
}

void idcoen(const int* entity, const int* class_token, int* count, int* list, int* ifail) {
  *count = 0;
  *list = 0;
  if (auto st = zjhost::enter("idcoen", *entity, *class_token)) {
    *ifail = *st;
    return;
  }
  int cls = -1;
  if (!entity_class(*entity, &cls)) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  std::vector<int> found;
  // Loops are not stored as entities. A face's loops are given as fresh tags, so two calls return
  // the same count but different tags, and the tags can't be compared between calls. An entity
  // that is not a face has none.
  if (*class_token == KI_CLASS_LOOP) {
    auto it = sheets().loops.find(*entity);
    const int loops = cls != KI_CLASS_FACE ? 0 : it == sheets().loops.end() ? 1 : it->second;
    for (int i = 0; i < loops; ++i) found.push_back(zjhost::kernel::detail::next_tag());
  } else {
    // Only direct contents are searched, not the contents of those.
    for (int c : zjhost::kernel::detail::contents(*entity)) {
      int child = 0;
      if (entity_class(c, &child) && child == *class_token) found.push_back(c);
    }
  }
  *list = zjhost::kernel::detail::new_int_list();
  *zjhost::kernel::detail::int_list(*list) = found;
  *count = static_cast<int>(found.size());
}

// ---------------------------------------------------------------------------
// Kernel curves
// ---------------------------------------------------------------------------
void outrcu(const int* curve, int* basis, double* t0, double* t1, int* ifail) {
  *basis = 0;
  *t0 = *t1 = 0.0;
  if (auto st = zjhost::enter("outrcu", *curve)) {
    *ifail = *st;
    return;
  }
  auto it = sheets().curves.find(*curve);
  // The record alone is not enough: an entity that has been deleted is refused too.
  if (it == sheets().curves.end() || !zjhost::kernel::exists(*curve)) {
    *ifail = 1;
    return;
  }
  int cls = 0;
  entity_class(*curve, &cls);
  // A curve that exists but is not trimmed gets its own code, 22, so a caller can tell it from a
  // tag that is no curve at all.
  if (cls != kTrimmedCurve) {
    *ifail = 22;
    return;
  }
  *ifail = 0;
  *basis = it->second.basis;
  *t0 = it->second.t0;
  *t1 = it->second.t1;
}

void ouspcu(const int* curve, int* dimension, int* n_poles, int* order, int* periodic, double* poles, double* knots,
            int* ifail) {
  *dimension = *n_poles = *order = *periodic = 0;
  if (auto st = zjhost::enter("ouspcu", *curve)) {
    *ifail = *st;
    return;
  }
  auto it = sheets().curves.find(*curve);
  int cls = 0;
  if (it == sheets().curves.end() || !entity_class(*curve, &cls) || cls != kSplineCurve) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  // The pole count is derived from the stored coordinates: 6 numbers in dimension 3 make 2 poles.
  // An iso-curve has the spline class too but dimension 0, so it reports 0 poles.
  const KernelCurve& c = it->second;
  *dimension = c.dimension;
  *order = c.order;
  *periodic = c.periodic;
  *n_poles = c.dimension > 0 ? static_cast<int>(c.poles.size()) / c.dimension : 0;
  // A caller can pass null arrays to learn the counts first, then call again with arrays that are
  // large enough; no size is checked here.
  if (poles != nullptr) std::copy(c.poles.begin(), c.poles.end(), poles);
  if (knots != nullptr) std::copy(c.knots.begin(), c.knots.end(), knots);
}

void crspcu(const int* surface, const int* dimension, const int* n_poles, const int* order, const int* periodic,
            const double* poles, const double* knots, int* curve, int* ifail) {
  *curve = 0;
  if (auto st = zjhost::enter("crspcu", *surface, *n_poles, *order)) {
    *ifail = *st;
    return;
  }
  if (*dimension < 1 || *n_poles < 1 || *order < 1) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  KernelCurve c;
  c.dimension = *dimension;
  c.order = *order;
  c.periodic = *periodic;
  c.poles.assign(poles, poles + static_cast<std::size_t>(*dimension) * static_cast<std::size_t>(*n_poles));
  // A non-periodic spline has poles plus order knots, a periodic one poles plus 1. With 5 poles
  // and order 4 that is 9 or 6, and the caller's array must hold that many.
  const std::size_t n_knots =
      static_cast<std::size_t>(*n_poles) + static_cast<std::size_t>(*periodic != 0 ? 1 : *order);
  c.knots.assign(knots, knots + n_knots);
  *curve = zjhost::kernel::detail::new_entity(kSplineCurve, 0);
  sheets().curves[*curve] = std::move(c);
}

void crtrcu(const int* basis, const double* t0, const double* t1, int* curve, int* ifail) {
  *curve = 0;
  if (auto st = zjhost::enter("crtrcu", *basis, *t0, *t1)) {
    *ifail = *st;
    return;
  }
  // The basis needs both a record and a live entity. It may itself be a trimmed curve, since
  // curve_point follows the chain. The bounds are stored as given, without sorting or a check
  // against the basis range.
  if (sheets().curves.count(*basis) == 0 || !zjhost::kernel::exists(*basis)) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  KernelCurve c;
  c.basis = *basis;
  c.t0 = *t0;
  c.t1 = *t1;
  *curve = zjhost::kernel::detail::new_entity(kTrimmedCurve, 0);
  sheets().curves[*curve] = std::move(c);
}

// ---------------------------------------------------------------------------
// Trims
// ---------------------------------------------------------------------------
void trimsh(const int* body, const int* n_curves, const int* curves, const int* point, const int* n_options,
            const int* options, int* ifail) {
  (void)curves;
  (void)options;
  *ifail = static_cast<int>(zjhost::recorded_answer("trimsh", 0, *body, *n_curves, *point, *n_options));
}

// Reports one edge per curve unless a recorded answer gives another number. The body is not
// changed and ifail is always 0.
void KI_imprint_curves_on_sheet(const int* body, const int* n_curves, const int* curves, const double* tolerance,
                                int* n_edges, int* ifail) {
  (void)curves;
  *ifail = 0;
  *n_edges = static_cast<int>(zjhost::recorded_answer("KI_imprint_curves_on_sheet", *n_curves, *body, *n_curves,
                                                      *tolerance));
}

void KI_rayfir(const int* body, const double point[3], const double direction[3], int* n_hits, int* first_face,
               int* ifail) {
  (void)point;
  (void)direction;
  *ifail = 0;
  *first_face = 0;
  *n_hits = static_cast<int>(zjhost::recorded_answer("KI_rayfir", 1, *body));
  const std::vector<int> faces = zjhost::kernel::body_faces(*body);
  // The face reported is the first one in the body, whatever the ray. A body without faces leaves
  // it at 0 even when the hit count is 1.
  if (*n_hits > 0 && !faces.empty()) *first_face = faces.front();
}

void KI_trim_sheet_to_face(const int* body, const int* face, int* ifail) {
  *ifail = static_cast<int>(zjhost::recorded_answer("KI_trim_sheet_to_face", 0, *body, *face));
}

// The kernel curve is always based on the line from (0,0,0) to (1,0,0) with knots 0, 0, 1, 1. Only
// the trim bounds come from the caller.
void pxcptc(const tag_t* curve, const double* t0, const double* t1, int* kernel_curve, int* ifail) {
  *kernel_curve = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("pxcptc", 0, *curve, *t0, *t1));
  if (*ifail != 0) return;
  *kernel_curve = zjhost::kernel::add_trimmed_curve(3, 2, 0, {0, 0, 0, 1, 0, 0}, {0, 0, 1, 1}, *t0, *t1);
}

// ---------------------------------------------------------------------------
// B-surfaces and host solids
// ---------------------------------------------------------------------------
namespace zjhost::kernel::detail {
// The stand-in's B-surface: the plane through the first, last-in-u and last-in-v poles.
int bsurface_shape(const BSURF_DATA* data) {
  // Poles are four numbers each, with the v index running fastest. With n_v = 3, pole (1, 2) is
  // number 5 and starts at offset 20. The coordinates are divided by the fourth number, the
  // weight, unless it is 0, when they are taken as they are.
  auto pole = [data](int i, int j, double* p) {
    const double* h = data->poles + 4 * (i * data->n_v + j);
    for (int k = 0; k < 3; ++k) p[k] = h[3] != 0.0 ? h[k] / h[3] : h[k];
  };
  SurfaceShape s;
  s.class_token = KI_CLASS_BSURFACE;
  double pu[3], pv[3];
  pole(0, 0, s.origin);
  pole(data->n_u - 1, 0, pu);
  pole(0, data->n_v - 1, pv);
  // The axes are differences of poles and keep their length, so x spans the whole distance to the
  // last pole in u, and y that in v.
  for (int k = 0; k < 3; ++k) {
    s.x[k] = pu[k] - s.origin[k];
    s.y[k] = pv[k] - s.origin[k];
  }
  return add_surface(s);
}
}  // namespace zjhost::kernel::detail

void pxbss1(const BSURF_DATA* data, int* surface, int* ifail) {
  *surface = 0;
  if (auto st = zjhost::enter("pxbss1")) {
    *ifail = *st;
    return;
  }
  if (data == nullptr || data->n_u < 2 || data->n_v < 2 || data->poles == nullptr) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  *surface = zjhost::kernel::detail::bsurface_shape(data);
}

void es7003(const int* body, const int* entity_form, tag_t* solid) {
  *solid = NULL_TAG;
  if (zjhost::enter_j("es7003", *body, *entity_form)) return;
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return;
  *solid = zjhost::rm::create_entity(rm_part, 70, 0);
}

void pxsubb(const tag_t* solid, const int* body, int* ifail) {
  *ifail = static_cast<int>(zjhost::recorded_answer("pxsubb", 0, *solid, *body));
  if (*ifail != 0) return;
  // The body is checked before any link is made, so a failed call leaves the solid untouched.
  if (!is_body(*body)) {
    *ifail = 1;
    return;
  }
  // Solid and body are linked in both directions, and the solid also gets the body as its kernel
  // tag. The loop then makes one host face per kernel face, owned by the solid and tied to its
  // kernel face in the same way.
  zjhost::kernel::set_solid_body(*solid, static_cast<tag_t>(*body));
  zjhost::kernel::set_body_solid(*body, *solid);
  zjhost::kernel::set_kernel_tag(*solid, *body);
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  for (int face : zjhost::kernel::body_faces(*body)) {
    const tag_t host_face = zjhost::rm::create_entity(rm_part, 70, 2);
    zjhost::kernel::set_owner(host_face, *solid);
    zjhost::kernel::set_kernel_tag(host_face, face);
  }
}

void undo_krnx_ftn_cre_partition() { zjhost::enter_j("undo_krnx_ftn_cre_partition"); }

// ---------------------------------------------------------------------------
// Curve points, parameter ranges, iso-curves and the curve check
// ---------------------------------------------------------------------------
namespace {
constexpr int kIsoFirst = 13715;

// The point of a spline by de Boor's algorithm (the span clamped into the knots; a
// 2-D spline's points lie in z = 0).
void spline_point(const KernelCurve& c, double t, double p[3]) {
  p[0] = p[1] = p[2] = 0.0;
  const int d = c.dimension, k = c.order;
  const int n = d > 0 ? static_cast<int>(c.poles.size()) / d : 0;
  // The recurrence needs at least poles plus order knots and at most three coordinates. Any other
  // spline gives its first pole, or zeros if it has none.
  if (n < 1 || k < 1 || static_cast<long long>(c.knots.size()) < static_cast<long long>(n) + k || d > 3) {
    for (int j = 0; j < d && j < 3 && n > 0; ++j) p[j] = c.poles[static_cast<std::size_t>(j)];
    return;
  }
  const std::vector<double>& u = c.knots;
  // The search starts at the first full span and stops at the last. With order 2, three poles and
  // knots {0, 0, 1, 2, 2}, t = 1.5 passes the knot 1 and gives span 2. A t outside the knots uses
  // the nearest end span, whose formula then extrapolates.
  int span = k - 1;
  while (span < n - 1 && t >= u[static_cast<std::size_t>(span + 1)]) ++span;
  std::vector<double> w(static_cast<std::size_t>(k * 3), 0.0);
  for (int j = 0; j < k; ++j)
    for (int q = 0; q < d; ++q)
      w[static_cast<std::size_t>(3 * j + q)] = c.poles[static_cast<std::size_t>((span - k + 1 + j) * d + q)];
  // Each round blends neighbouring points in place. j runs downwards so that row j - 1 still holds
  // the value of the previous round. With order 2, poles (0,0,0) and (1,0,0), knots {0, 0, 1, 1}
  // and t = 0.25, the single step has lo 0, hi 1 and a = 0.25, giving (0.25, 0, 0).
  for (int r = 1; r < k; ++r)
    for (int j = k - 1; j >= r; --j) {
      const int i = span - k + 1 + j;
      const double lo = u[static_cast<std::size_t>(i)], hi = u[static_cast<std::size_t>(i + k - r)];
      // Repeated knots make lo equal to hi; a = 0 then avoids a division by zero.
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
      for (int q = 0; q < 3; ++q)
        w[static_cast<std::size_t>(3 * j + q)] =
            (1.0 - a) * w[static_cast<std::size_t>(3 * (j - 1) + q)] + a * w[static_cast<std::size_t>(3 * j + q)];
    }
  // The last row holds the result after the final round.
  for (int q = 0; q < 3; ++q) p[q] = w[static_cast<std::size_t>(3 * (k - 1) + q)];
}

// Gives false for an unknown or deleted curve, or for an iso-curve whose surface is gone, and then
// leaves p as it was.
bool curve_point(int tag, double t, double p[3]) {
  auto it = sheets().curves.find(tag);
  if (it == sheets().curves.end() || !zjhost::kernel::exists(tag)) return false;
  const KernelCurve& c = it->second;
  // The parameter passes to the basis unchanged, because a trimmed curve shares its parameter. It
  // is not limited to t0 and t1.
  if (c.basis != 0) return curve_point(c.basis, t, p);
  if (c.iso_surface != 0) {
    const zjhost::kernel::SurfaceShape* shape = zjhost::kernel::surface(c.iso_surface);
    if (shape == nullptr) return false;
    double out[12];
    // One surface parameter is held at the stored value while t runs along the other. Any kind
    // other than kIsoFirst holds the second.
    if (c.iso_kind == kIsoFirst) zjhost::kernel::shape_evaluate(*shape, c.iso_value, t, out);
    else zjhost::kernel::shape_evaluate(*shape, t, c.iso_value, out);
    for (int q = 0; q < 3; ++q) p[q] = out[q];
    return true;
  }
  spline_point(c, t, p);
  return true;
}

bool curve_range(int tag, double range[2]) {
  auto it = sheets().curves.find(tag);
  if (it == sheets().curves.end() || !zjhost::kernel::exists(tag)) return false;
  const KernelCurve& c = it->second;
  if (c.basis != 0) {
    range[0] = c.t0;
    range[1] = c.t1;
  } else if (c.iso_surface != 0) {
    const zjhost::kernel::SurfaceShape* shape = zjhost::kernel::surface(c.iso_surface);
    if (shape == nullptr) return false;
    // An iso-curve runs over the parameter that is not fixed. With the first one constant, its
    // range is the second pair, range[2] and range[3].
    const int first = c.iso_kind == kIsoFirst ? 2 : 0;
    range[0] = shape->range[first];
    range[1] = shape->range[first + 1];
  } else {
    const int n = c.dimension > 0 ? static_cast<int>(c.poles.size()) / c.dimension : 0;
    if (n < 1 || c.order < 1 || static_cast<int>(c.knots.size()) <= n) return false;
    // The usable interval leaves out the outer knots. With order 4, 5 poles and 9 knots it runs
    // from knots[3] to knots[5].
    range[0] = c.knots[static_cast<std::size_t>(c.order - 1)];
    range[1] = c.knots[static_cast<std::size_t>(n)];
  }
  return true;
}
}  // namespace

// Adds the end points to the shorter overload, which does the checks and the recording. The points
// are evaluated on the basis at t0 and t1, and stay zero if the call fails.
void outrcu(const int* curve, int* basis, double start[3], double end[3], double* t0, double* t1, int* ifail) {
  for (int q = 0; q < 3; ++q) start[q] = end[q] = 0.0;
  outrcu(curve, basis, t0, t1, ifail);
  if (*ifail != 0) return;
  curve_point(*basis, *t0, start);
  curve_point(*basis, *t1, end);
}

void encupa(const int* curve, double range[2], int* ifail) {
  range[0] = range[1] = 0.0;
  if (auto st = zjhost::enter("encupa", *curve)) {
    *ifail = *st;
    return;
  }
  *ifail = curve_range(*curve, range) ? 0 : 1;
}

void KI_enenty(const int* entity, int* class_token, int* ifail) { enenty(entity, class_token, ifail); }
void KI_ensupa(const int* surface, double ranges[4], int kinds[4], int* ifail) { ensupa(surface, ranges, kinds, ifail); }

void KI_crcpcu(const int* surface, const int* kind, const double* value, int* curve, int* ifail) {
  *curve = 0;
  if (auto st = zjhost::enter("KI_crcpcu", *surface, *kind, *value)) {
    *ifail = *st;
    return;
  }
  if (!is_surface(*surface)) {
    *ifail = 1;
    return;
  }
  *ifail = 0;
  // Only the surface, kind and value are stored. Points are worked out on each evaluation, so they
  // follow the surface as it is at that time.
  KernelCurve c;
  c.iso_surface = *surface;
  c.iso_kind = *kind;
  c.iso_value = *value;
  *curve = zjhost::kernel::detail::new_entity(kSplineCurve, 0);
  sheets().curves[*curve] = std::move(c);
}

void KI_chcken(const int* entity, const int* n_options, const int* options, int* n_faults, int* faults,
               double point[3], int* ifail) {
  (void)options;
  for (int q = 0; q < 3; ++q) point[q] = 0.0;
  *n_faults = 0;
  *faults = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("KI_chcken", 0, *entity, *n_options));
  if (*ifail != 0) return;
  double range[2];
  // For an entity that is neither surface nor body, curve_range doubles as the test: a curve must
  // have a usable parameter range, not just a record as in chcken.
  if (!is_surface(*entity) && !is_body(*entity) && !curve_range(*entity, range)) {
    *ifail = 1;
    return;
  }
  if (sheets().check_faults.empty()) return;
  std::vector<int> found = std::move(sheets().check_faults.front());
  sheets().check_faults.pop_front();
  if (found.empty()) return;
  *faults = zjhost::kernel::detail::new_int_list();
  *zjhost::kernel::detail::int_list(*faults) = found;
  *n_faults = static_cast<int>(found.size());
  // For a curve, the fault point is the one at the middle of its range: for 0 to 2, the point at t
  // = 1. For a surface or a body curve_range fails and the point stays zero.
  if (curve_range(*entity, range)) curve_point(*entity, 0.5 * (range[0] + range[1]), point);
}

// ---------------------------------------------------------------------------
// Projection of curves onto surfaces
// ---------------------------------------------------------------------------
void crsptc(const int* surface, const int* curve, const double* tolerance, const int* sense, int* n_curves,
            int* curves, int* ifail) {
  (void)tolerance;
  *n_curves = 0;
  *curves = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("crsptc", 0, *surface, *curve, *sense));
  if (*ifail != 0) return;
  const zjhost::kernel::SurfaceShape* shape = zjhost::kernel::surface(*surface);
  auto it = sheets().curves.find(*curve);
  if (shape == nullptr || it == sheets().curves.end() || !zjhost::kernel::exists(*curve)) {
    *ifail = 1;
    return;
  }
  // A trimmed curve is replaced by its basis, one level deep. Its bounds are not applied, so the
  // whole basis curve is projected.
  const KernelCurve* from = &it->second;
  if (from->basis != 0) {
    auto basis = sheets().curves.find(from->basis);
    if (basis == sheets().curves.end()) {
      *ifail = 1;
      return;
    }
    from = &basis->second;
  }
  // Only a spline with 3-D poles passes. An iso-curve has dimension 0 and is refused.
  if (from->dimension != 3 || from->poles.size() < 3 || from->knots.empty()) {
    *ifail = 1;
    return;
  }
  KernelCurve c;
  c.dimension = 2;
  c.order = from->order;
  c.periodic = from->periodic;
  // The poles are projected one by one to surface parameters and become the poles of a 2-D spline
  // with the same order. The points between them are not projected.
  const std::size_t n = from->poles.size() / 3;
  for (std::size_t i = 0; i < n; ++i) {
    // A negative sense takes the poles from last to first, so the new curve runs the other way.
    const std::size_t at = *sense < 0 ? n - 1 - i : i;
    double uv[2];
    zjhost::kernel::shape_parameters(*shape, &from->poles[3 * at], uv);
    c.poles.push_back(uv[0]);
    c.poles.push_back(uv[1]);
  }
  c.knots = from->knots;
  if (*sense < 0) {
    // Reversed poles need mirrored knots. {0, 0, 1, 3, 3} has the sum 3, is reversed to {3, 3, 1,
    // 0, 0} and becomes {0, 0, 2, 3, 3}, which rises again and covers the same range.
    const double sum = c.knots.front() + c.knots.back();
    std::reverse(c.knots.begin(), c.knots.end());
    for (double& k : c.knots) k = sum - k;
  }
  const int made = zjhost::kernel::detail::new_entity(kSplineCurve, 0);
  sheets().curves[made] = std::move(c);
  *curves = zjhost::kernel::detail::new_int_list();
  zjhost::kernel::detail::int_list(*curves)->push_back(made);
  *n_curves = 1;
}
