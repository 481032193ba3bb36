// Parameter maps from an old (V9) face onto the face of its kernel sheet: the linear
// maps that carry points, boxes and orientation across.
#include <cmath>
#include <utility>

#include "geometry/v9_faces.h"
#include "zjhost/rm.h"

namespace {
constexpr int kReparamCode = 202376768;   // u start, u end, v start, v end
constexpr int kFractionBoxCode = 202388928;
constexpr int kErrDegenerate = 999;

// s and o of a range [a, b] mapped onto [0, 1]; false when the range is empty.
bool unit_map(double a, double b, double* s, double* o) {
  const double length = b - a;
  if (!(std::isfinite(length) && length != 0.0 && std::isfinite(a))) return false;
  *s = 1.0 / length;
  *o = -*s * a;
  return true;
}
}  // namespace

void kc_map_point_linear(const double* in, const KC_linear_param_map* map, double* out, int* error) {
  *error = 0;
  double u = in[0] * map->su + map->ou;
  double v = in[1] * map->sv + map->ov;
  if (map->swap != 0) std::swap(u, v);
  out[0] = u;
  out[1] = v;
}

void kc_map_box_linear(const double* in, const KC_linear_param_map* map, double* out, int* error) {
  *error = 0;
  double u0 = in[0] * map->su + map->ou, u1 = in[1] * map->su + map->ou;
  double v0 = in[2] * map->sv + map->ov, v1 = in[3] * map->sv + map->ov;
  // A periodic direction keeps the order of the box given.
  auto keep_order = [](double lo_in, double hi_in, double& lo, double& hi) {
    if ((lo_in < hi_in && lo > hi) || (lo_in > hi_in && lo < hi)) std::swap(lo, hi);
  };
  if (map->u_periodic != 0) keep_order(in[0], in[1], u0, u1);
  if (map->v_periodic != 0) keep_order(in[2], in[3], v0, v1);
  if (map->swap != 0) {
    std::swap(u0, v0);
    std::swap(u1, v1);
  }
  out[0] = u0;
  out[1] = u1;
  out[2] = v0;
  out[3] = v1;
}

void kc_ask_linear_map_orientation(const KC_linear_param_map* map, int* swap, int* u_reversed, int* v_reversed,
                                   int* error) {
  *error = 0;
  *swap = map->swap;
  *u_reversed = map->su < 0.0 ? 1 : 0;
  *v_reversed = map->sv < 0.0 ? 1 : 0;
}

int kc_bsurface_param_map(const tag_t* face, KC_linear_param_map* map, int* swap) {
  *swap = 0;
  *map = KC_linear_param_map{};
  const tag_t surface = es7111(face);
  const int one = 1, four = 4;
  double r[4] = {0.0, 0.0, 0.0, 0.0};
  if (surface != NULL_TAG && rm503(&surface, &kReparamCode, nullptr) > 0) {
    rm403(&surface, &kReparamCode, &one, &four, r);
    KC_linear_param_map m;
    if (!unit_map(r[0], r[1], &m.su, &m.ou) || !unit_map(r[2], r[3], &m.sv, &m.ov)) return kErrDegenerate;
    *map = m;
    return 0;
  }
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  if (rm503(face, &kFractionBoxCode, nullptr) > 0)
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
    const double a = std::fmin(box[2 * d], 0.0);
    const double b = std::fmax(box[2 * d + 1], 1.0);
    if (!unit_map(a, b, &s, &o)) return kErrDegenerate;
  }
  *map = m;
  return 0;
}
