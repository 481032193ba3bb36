// Palette labels, canned views, shading and display regeneration.
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/part.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Holds only what departs from the default palette. Slots without a colour fall back to
// cube_colour and slots without a label to the text "Color n".
struct PaletteState {
  std::map<int, std::string> labels;
  std::map<int, std::array<double, 3>> colours;  // slots set since the reset
  std::set<int> named;                            // slots UICO_set_color named
  tag_t part = NULL_TAG;  // the part whose palette the set slots are (the work part then)
};

constexpr int kSlots = 216;

// Slots run through a 6 by 6 by 6 cube in steps of 0.2, the third component fastest. Slot 1 is 0,
// 0, 0; slot 44 gives i = 43 and so 1, 1, 1 steps, or 0.2 each; slot 216 is 1, 1, 1.
std::array<double, 3> cube_colour(int index) {
  int i = index - 1;
  return {(i / 36) * 0.2, ((i / 6) % 6) * 0.2, (i % 6) * 0.2};
}

PaletteState& ps() {
  static PaletteState* s = new PaletteState;
  return *s;
}

void reset_palette() { ps() = PaletteState{}; }

[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("palette", &reset_palette), true);

}  // namespace

char* COLOR_ask_color_label(int index, int kind) {
  if (zjhost::enter("COLOR_ask_color_label", index, kind)) return nullptr;
  if (index < 1 || index > 216) return nullptr;
  auto it = ps().labels.find(index);
  // A label that is set but empty is returned as an empty text, whereas UICO_ask_color leaves the
  // name null for it.
  if (it != ps().labels.end()) return zjhost::detail::copied_or_raise(SM_string_copy(it->second.c_str()));
  return zjhost::detail::copied_or_raise(SM_sprintf("Color %d", index));
}

// Does not check the index; callers must keep it within 1 to kSlots for the cube formula to hold.
static std::array<double, 3> slot_colour(int index) {
  auto it = ps().colours.find(index);
  return it != ps().colours.end() ? it->second : cube_colour(index);
}

// Picks the slot with the smallest squared distance over the three components, set colours
// included. A null rgb gives slot 1.
int UICO_ask_closest_color(int kind, const double rgb[3], int flag) {
  if (auto st = zjhost::enter("UICO_ask_closest_color", kind, flag)) return *st;
  if (rgb == nullptr) return 1;
  int best = 1;
  double best_d = 0;
  for (int i = 1; i <= kSlots; ++i) {
    std::array<double, 3> c = slot_colour(i);
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (c[k] - rgb[k]) * (c[k] - rgb[k]);
    // Slot 1 is always taken first, so best_d needs no large start value. The strict comparison
    // keeps the lowest slot on a tie.
    if (i == 1 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Either output may be null. For a slot outside the palette, name is set to null and rgb is left
// untouched.
void UICO_ask_color(int index, int kind, char** name, double rgb[3]) {
  if (name != nullptr) *name = nullptr;
  if (zjhost::enter("UICO_ask_color", index, kind)) return;
  if (index < 1 || index > kSlots) return;
  if (rgb != nullptr) {
    std::array<double, 3> c = slot_colour(index);
    for (int k = 0; k < 3; ++k) rgb[k] = c[k];
  }
  if (name == nullptr) return;
  auto it = ps().labels.find(index);
  if (it == ps().labels.end())
    *name = zjhost::detail::copied_or_raise(SM_sprintf("Color %d", index));
  else if (!it->second.empty())
    *name = zjhost::detail::copied_or_raise(SM_string_copy(it->second.c_str()));
}

// Colour and name are set independently: a null rgb or a null name leaves that half of the slot as
// it was.
void UICO_set_color(int index, int kind, const char* name, const double rgb[3]) {
  if (zjhost::enter_j("UICO_set_color", index, kind, name)) return;
  if (index < 1 || index > kSlots) {
    zjhost::misuse(zjhost::kStrictBadArgument, "UICO_set_color: slot %d outside the palette", index);
    return;
  }
  if (rgb != nullptr) ps().colours[index] = {rgb[0], rgb[1], rgb[2]};
  if (name != nullptr) {
    ps().labels[index] = name;
    ps().named.insert(index);
  }
  // The first set after a reset ties the slots to the work part of that moment; later calls do not
  // move them.
  if (ps().part == NULL_TAG) ps().part = zjhost::work_part();
}

void ES_set_shading_type(tag_t view, int type) { zjhost::enter_j("ES_set_shading_type", view, type); }

void DSS_REGEN_regenerate_display(int mode, void* data) {
  zjhost::enter_j("DSS_REGEN_regenerate_display", mode, static_cast<const void*>(data));
}

namespace zjhost::views {
// Does not enter the slot in named, so a label given this way is shown but not saved with the
// part, unlike one from UICO_set_color.
void set_color_label(int index, const std::string& label) { ps().labels[index] = label; }
std::vector<double> palette_colour(int index) {
  std::array<double, 3> c = slot_colour(index);
  return {c[0], c[1], c[2]};
}
}  // namespace zjhost::views

// A saved part keeps the palette slots set in it (by a migration of its colour table):
// per slot its colour and name, those set.
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

[[maybe_unused]] const bool kPaletteSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::part,
    {"palette_colours",
     [](tag_t part, const Codec& c) -> json {
       // The palette belongs to one part, so every other part saves nothing.
       if (part != ps().part || part == NULL_TAG) return nullptr;
       // Slots with a name and slots with a colour are merged into one ordered set, so a slot
       // having both is written once.
       std::set<int> slots(ps().named);
       for (const auto& [index, rgb] : ps().colours) slots.insert(index);
       json list = json::array();
       for (int index : slots) {
         json slot = json::object();
         slot.get_ref<json::object_t&>().reserve(3);  // (see object_of in views_internal.h)
         slot["index"] = index;
         if (auto it = ps().colours.find(index); it != ps().colours.end()) slot["rgb"] = it->second;
         // Tests named and not labels, which keeps labels from set_color_label out of the saved
         // part.
         if (ps().named.count(index) != 0) slot["name"] = c.text(ps().labels[index]);
         list.push_back(std::move(slot));
       }
       return list.empty() ? json() : std::move(list);
     },
     [](tag_t part, const json& v, const Codec& c) {
       for (const json& slot : zjhost::saved::as_list(v, 0, "palette colours")) {
         zjhost::saved::as_object(slot, {"index", "rgb", "name"}, "a palette slot");
         if (!slot.contains("index")) throw BadValue("a palette slot needs \"index\"");
         const int index = zjhost::saved::as_int(slot["index"], "index");
         // Checked before anything of this slot is stored, since slot_colour and the label calls
         // count on 1 to kSlots.
         if (index < 1 || index > kSlots) throw BadValue("index must be a palette slot 1.." + std::to_string(kSlots));
         if (slot.contains("rgb")) {
           const std::vector<double> rgb = zjhost::saved::as_reals(slot["rgb"], 3, "rgb");
           ps().colours[index] = {rgb[0], rgb[1], rgb[2]};
         }
         if (slot.contains("name")) {
           ps().labels[index] = c.text(slot["name"]);
           ps().named.insert(index);
         }
       }
       // Ties the slots to the part just read; without it the writer would not save them again.
       ps().part = part;
     }});
}  // namespace
