// Palette labels, canned views, shading and display regeneration.
#include <map>
#include <set>
#include <string>

#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Gives palette colours their labels, and passes shading and regeneration calls on to enter_j.
// Labels set through zjhost::views are looked up by colour index, and a reset drops them.
struct PaletteState {
  std::map<int, std::string> labels;
};

PaletteState& ps() {
  static PaletteState* s = new PaletteState;
  return *s;
}

void reset_palette() { ps() = PaletteState{}; }

[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("palette", &reset_palette), true);

}  // namespace

char* COLOR_ask_color_label(int index, int kind) {
  if (zjhost::enter("COLOR_ask_color_label", index, kind)) return nullptr;
  // Indices 1 to 216 have labels; 0 and 217 give null, even if a label was stored for them.
  if (index < 1 || index > 216) return nullptr;
  auto it = ps().labels.find(index);
  if (it != ps().labels.end()) return SM_string_copy(it->second.c_str());
  // Fallback for an index without a label of its own: 17 gives "Color 17".
  return SM_sprintf("Color %d", index);
}

void ES_set_shading_type(tag_t view, int type) { zjhost::enter_j("ES_set_shading_type", view, type); }

void DSS_REGEN_regenerate_display(int mode, void* data) {
  zjhost::enter_j("DSS_REGEN_regenerate_display", mode, static_cast<const void*>(data));
}

namespace zjhost::views {
void set_color_label(int index, const std::string& label) { ps().labels[index] = label; }
}  // namespace zjhost::views
