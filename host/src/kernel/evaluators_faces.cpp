// The old face evaluator: an old face's geometry packed into the evaluator's real
// and integer blocks and evaluated from them; the curves of old edges.
#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>

#include "evaluators_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
std::unordered_map<tag_t, zjhost::ev::OldFaceShape>& faces() {
  static auto* m = new std::unordered_map<tag_t, zjhost::ev::OldFaceShape>;
  return *m;
}
[[maybe_unused]] const bool kFacesReset =
    (zjhost::register_reset_hook("evaluators.old faces", [] { faces().clear(); }), true);

// Block layout after the box: origin, x, y (3 each), radius, half angle, su, ou, sv,
// ov, range (4); ints: class, swap, reversed, kind, data word.
constexpr int kShapeAt = 4;

zjhost::ev::OldFaceShape unpack(const double* r, const int* i) {
  zjhost::ev::OldFaceShape g;
  const double* p = r + kShapeAt;
  std::copy(p, p + 3, g.shape.origin);
  std::copy(p + 3, p + 6, g.shape.x);
  std::copy(p + 6, p + 9, g.shape.y);
  g.shape.radius = p[9];
  g.shape.half_angle = p[10];
  g.su = p[11];
  g.ou = p[12];
  g.sv = p[13];
  g.ov = p[14];
  std::copy(p + 15, p + 19, g.shape.range);
  g.shape.class_token = i[0];
  g.swap = i[1];
  g.shape.reversed = i[2];
  g.kind = i[kOldFaceKindInt];
  g.data_word = i[kOldFaceDataWordInt];
  return g;
}

void evaluate(const double* reals, const int* ints, double u, double v, double out[9]) {
  const zjhost::ev::OldFaceShape g = unpack(reals, ints);
  const double a = g.swap != 0 ? v : u, b = g.swap != 0 ? u : v;
  const double su = g.swap != 0 ? g.sv : g.su, sv = g.swap != 0 ? g.su : g.sv;
  double all[12];
  zjhost::kernel::shape_evaluate(g.shape, a * su + (g.swap != 0 ? g.ov : g.ou), b * sv + (g.swap != 0 ? g.ou : g.ov),
                                 all);
  // Chain rule: the shape's derivatives by the scales, exchanged with swap.
  for (int k = 0; k < 3; ++k) {
    out[k] = all[k];
    const double dU = all[3 + k] * su, dV = all[6 + k] * sv;
    out[3 + k] = g.swap != 0 ? dV : dU;
    out[6 + k] = g.swap != 0 ? dU : dV;
  }
}
}  // namespace

namespace zjhost::ev {
void set_old_face(tag_t face, const OldFaceShape& geometry) { faces()[face] = geometry; }
}  // namespace zjhost::ev

void e8009(const tag_t* face, double* reals, int* ints) {
  std::fill(reals, reals + kOldFaceReals, 0.0);
  std::fill(ints, ints + kOldFaceInts, 0);
  if (zjhost::enter("e8009", *face)) return;
  es7153(face, reals);
  auto it = faces().find(*face);
  const zjhost::ev::OldFaceShape g = it == faces().end() ? zjhost::ev::OldFaceShape{} : it->second;
  double* p = reals + kShapeAt;
  std::copy(g.shape.origin, g.shape.origin + 3, p);
  std::copy(g.shape.x, g.shape.x + 3, p + 3);
  std::copy(g.shape.y, g.shape.y + 3, p + 6);
  p[9] = g.shape.radius;
  p[10] = g.shape.half_angle;
  p[11] = g.su;
  p[12] = g.ou;
  p[13] = g.sv;
  p[14] = g.ov;
  std::copy(g.shape.range, g.shape.range + 4, p + 15);
  ints[0] = g.shape.class_token;
  ints[1] = g.swap;
  ints[2] = g.shape.reversed;
  ints[kOldFaceKindInt] = g.kind;
  ints[kOldFaceDataWordInt] = g.data_word;
}

void e8000(const double* reals, const int* ints, const double* u, const double* v, double point[3]) {
  std::fill(point, point + 3, 0.0);
  if (zjhost::enter("e8000", *u, *v)) return;
  double out[9];
  evaluate(reals, ints, *u, *v, out);
  std::copy(out, out + 3, point);
}

void e8001(const double* reals, const int* ints, const double* u, const double* v, double out[9]) {
  std::fill(out, out + 9, 0.0);
  if (zjhost::enter("e8001", *u, *v)) return;
  evaluate(reals, ints, *u, *v, out);
}

void e0710(const tag_t* curve, double range[2]) {
  range[0] = range[1] = 0.0;
  if (zjhost::enter("e0710", *curve)) return;
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(*curve);
  range[0] = g.u0;
  range[1] = g.u1;
}

void e0700(const tag_t* curve, const double* t, double point[3]) {
  std::fill(point, point + 3, 0.0);
  if (zjhost::enter("e0700", *curve, *t)) return;
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(*curve);
  const double f = g.u1 != g.u0 ? (*t - g.u0) / (g.u1 - g.u0) : 0.0;
  for (int k = 0; k < 3; ++k) point[k] = g.start[k] + f * (g.end[k] - g.start[k]);
}


// ---------------------------------------------------------------------------
// B-surfaces of placeholder sheets, grid crossings, old B-curve checks
// ---------------------------------------------------------------------------
void em4320(const int* n_u, const int* n_v, const double* poles, BSURF_DATA** surface, int* error) {
  *surface = nullptr;
  *error = 1;
  if (auto st = zjhost::enter("em4320", *n_u, *n_v)) {
    *error = *st;
    return;
  }
  if (*n_u < 2 || *n_v < 2) return;
  const int order_u = std::min(*n_u, 4), order_v = std::min(*n_v, 4);
  auto knots = [](int n, int order) {
    const std::size_t bytes = static_cast<std::size_t>(n + order) * sizeof(double);
    auto* k = static_cast<double*>(evallo("em4320:knots", &bytes));
    if (k == nullptr) return k;
    const int spans = n - order + 1;
    for (int i = 0; i < n + order; ++i)
      k[i] = i < order ? 0.0 : i >= n ? 1.0 : static_cast<double>(i - order + 1) / spans;
    return k;
  };
  // The blocks taken so far go back when a later one or ev43p0 fails, each of them
  // also when giving back an earlier one failed; the first error then passes.
  double* ku = nullptr;
  double* kv = nullptr;
  double* p = nullptr;
  auto give_back = [&] { zjhost::ev::evfree_all({ku, kv, p}); };
  BSURF_DATA* data = nullptr;
  try {
    ku = knots(*n_u, order_u);
    kv = knots(*n_v, order_v);
    const std::size_t pole_bytes = static_cast<std::size_t>(4 * *n_u * *n_v) * sizeof(double);
    p = static_cast<double*>(evallo("em4320:poles", &pole_bytes));
    if (ku != nullptr && kv != nullptr && p != nullptr) {
      std::copy(poles, poles + 4 * *n_u * *n_v, p);
      data = ev43p0(&order_u, &order_v, n_u, n_v, ku, kv, p);
    }
  } catch (...) {
    try {
      give_back();
    } catch (...) {
    }
    throw;
  }
  if (data == nullptr) {
    // With poles of a valid grid, only storage it could not take (for the knots, the
    // poles or the surface's record) leaves it without data: that is the storage error.
    *error = SM_ERROR_NO_MEMORY;
    give_back();
    return;
  }
  *surface = data;
  *error = 0;
}

void em7105(const tag_t* face, const tag_t* surface, const double extent[4], const int* n_lines, const int files[5],
            int* error) {
  if (auto st = zjhost::enter("em7105", *face, *surface, *n_lines)) {
    *error = *st;
    return;
  }
  *error = 0;
  const int n = std::max(*n_lines, 0);
  for (int direction = 0; direction < 2; ++direction) {
    const double* along = extent + 2 * direction;      // where the lines stand
    const double* across = extent + 2 * (1 - direction);  // where they cross the face
    for (int i = 1; i <= n; ++i) {
      const int two = 2, one = 1;
      const double at = along[0] + (along[1] - along[0]) * i / (n + 1);
      wf222(&files[direction], &one, &two);
      wf223(&files[direction], &one, &at);
      wf223(&files[direction], &two, across);
    }
  }
}

void kc09fx_old(const tag_t* curve, int* problem) {
  *problem = static_cast<int>(zjhost::recorded_answer("kc09fx_old", 0, *curve));
}
void kc09dg(const tag_t* curve, const double* tolerance, int* problem) {
  *problem = static_cast<int>(zjhost::recorded_answer("kc09dg", 0, *curve, *tolerance));
}
void k0999c(const tag_t* curve, tag_t* copy) {
  *copy = NULL_TAG;
  if (zjhost::enter_j("k0999c", *curve)) return;
  int type = 0, subtype = 0;
  rm515(curve, &type, &subtype);
  const tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part != NULL_TAG && type != 0) *copy = zjhost::rm::create_entity(rm_part, type, subtype);
}
