// The V9 face conversion's settings of a run (the V9 surface defaults and the 3D-trim
// mode) and the copy of foreign-surface data onto converted faces.
#include <cstring>
#include <vector>

#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr int kFaceClass = 4000;
constexpr int kKeyKind = -101;
constexpr int kDataKind = -102;
constexpr int kEvaluatorKind = -2;
constexpr int kStringCapacity = 1 << 16;

struct V9Defaults {
  int mesh_curve_layer = 0;
  int mesh_curve_blank = 0;
  int bsurface_rebuild = 0;
};
V9Defaults& defaults() {
  static V9Defaults d;
  return d;
}
[[maybe_unused]] const bool kDefaultsReset =
    (zjhost::register_reset_hook("varnel V9 surface defaults", [] { defaults() = V9Defaults{}; }), true);

void copy_string(tag_t from, tag_t to, int kind) {
  std::vector<char> text(static_cast<std::size_t>(kStringCapacity) + 1, '\0');
  int length = 0, found = 0;
  es7181(&from, &kind, &kStringCapacity, text.data(), &length, &found);
  if (found == 0) return;
  text[static_cast<std::size_t>(length)] = '\0';
  es7180(&to, &kind, text.data());
}
}  // namespace

void kc_load_v9_surface_defaults() {
  int values[3] = {0, 0, 0};
  cdUIaskV9SURFdefaults(values);
  defaults() = V9Defaults{values[0], values[1], values[2]};
}
int kc_ask_v9_mesh_curve_layer() { return defaults().mesh_curve_layer; }
int kc_ask_v9_mesh_curve_blank() { return defaults().mesh_curve_blank; }
int kc_ask_v9_bsurface_rebuild() { return defaults().bsurface_rebuild; }

void kc_ask_v9_3dtrim(int* mode) {
  const char* value = ENV_translate_variable("ZJII_V9_3DTRIM");
  *mode = value != nullptr && std::strcmp(value, "0") != 0 ? 1 : 0;
}

void kc7115(unsigned* old_face, unsigned* body) {
  int code = 13;
  kcdebug(&code, old_face);
  const tag_t body_tag = *body;
  tag_t new_face = NULL_TAG;
  es7033(&body_tag, &kFaceClass, &new_face);
  const tag_t face = *old_face;
  const tag_t surface = es7111(&face);
  copy_string(surface, new_face, kKeyKind);
  copy_string(surface, new_face, kDataKind);
  int evaluator = 0, found = 0;
  es7183(&surface, &kEvaluatorKind, &evaluator, &found);
  if (found != 0) es7182(&new_face, &kEvaluatorKind, &evaluator);
  code = 14;
  kcdebug(&code, body);
}
