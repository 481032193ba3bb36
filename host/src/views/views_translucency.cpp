// Translucency of the display, display data and hatching of converted faces.
#include <unordered_map>

#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// Holds the display's current translucency, a translucency per face and the flag for a null
// display root, and answers the calls that ask for them. The faces and the flag are set through
// zjhost::views, the current value through DISPLAY_set_translucency, and a reset returns all three
// to their defaults.
struct Translucency {
  bool root_null = false;
  int current = 0;
  std::unordered_map<tag_t, int> faces;
};
Translucency& state() {
  static auto* t = new Translucency;
  return *t;
}
[[maybe_unused]] const bool kTranslucencyReset =
    (zjhost::register_reset_hook("views.translucency", [] { state() = Translucency{}; }), true);
}  // namespace

logical DISPLAY_is_root_null() {
  if (auto st = zjhost::enter("DISPLAY_is_root_null")) return *st != 0;
  return state().root_null;
}
int DISPLAY_ask_translucency() {
  if (auto st = zjhost::enter("DISPLAY_ask_translucency")) return *st;
  return state().current;
}
void DISPLAY_set_translucency(int translucency) {
  if (zjhost::enter("DISPLAY_set_translucency", translucency)) return;
  state().current = translucency;
}
// The pointer is read at once, so it must not be null. A face never given a value answers 0,
// whatever the current display translucency is.
int es1611(const tag_t* face) {
  if (auto st = zjhost::enter("es1611", *face)) return *st;
  auto it = state().faces.find(*face);
  return it == state().faces.end() ? 0 : it->second;
}
void ES_set_object_display_data(tag_t object, const RM_display_data_t* data) {
  if (zjhost::enter("ES_set_object_display_data", object)) return;
  // Nothing is kept here; the data goes straight to the entity.
  RM_set_display_data(object, data);
}
void ES_remove_hatching(tag_t face) { zjhost::enter_j("ES_remove_hatching", face); }

namespace zjhost::views {
void set_display_root_null(bool on) { state().root_null = on; }
void set_face_translucency(tag_t face, int translucency) { state().faces[face] = translucency; }
}  // namespace zjhost::views
