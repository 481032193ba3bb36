// Tabular notes of QJ3: the old border space factor, the note's layout update and its
// sections' positions, with the computed and proposed positions tests set.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "zjhost/annotation_fixup.h"
#include "zjhost/om.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

// Serves the tabular-note calls on border spacing and section positions from a side store, while
// the sections themselves come from the note's sections list. Callers name a section by note and
// zero-based index; AskSection turns that into a tag, and positions and updates are kept under the
// tag. The setters in zjhost::annot supply the factor and the update results, since nothing here
// computes a layout. A reset empties the store, and positions alone are registered for saving.
Orv::OM::AttributeId Orv::TABNOT::horiz_border_space_factorAttId =
    zjhost::attribute_id("TABNOT", "horiz_border_space_factor");
Orv::OM::AttributeId Orv::TABNOT::vert_border_space_factorAttId =
    zjhost::attribute_id("TABNOT", "vert_border_space_factor");

namespace {
struct SectionUpdate {
  std::array<double, 3> computed{}, proposed{};
};
// factors is keyed by the note's tag, positions and updates by the section's tag.
struct TabnotQj3 {
  std::map<tag_t, float> factors;
  std::map<tag_t, std::array<double, 3>> positions;
  std::map<tag_t, SectionUpdate> updates;
};
TabnotQj3& state() {
  static auto* s = new TabnotQj3;
  return *s;
}
[[maybe_unused]] const bool kTabnotQj3Reset =
    (zjhost::register_reset_hook("annotation.tabnot_qj3", [] { state() = TabnotQj3{}; }), true);

// A null note has no sections, which lets the callers below pass it on without a check.
std::vector<tag_t> sections_of(const Orv::OM::Object* note) {
  return note == nullptr ? std::vector<tag_t>{} : zjhost::annot::table_list(note->GetTag(), TABNOT_lists::sectionsAttId);
}
}  // namespace

float Orv::TABNOT::AskBorderSpaceFactor(const OM::Object* note) {
  // A null note is sent straight to end(), so it gives 0 just like a note whose factor was not
  // set. The two attributes above are not read.
  auto it = note == nullptr ? state().factors.end() : state().factors.find(note->GetTag());
  return it == state().factors.end() ? 0.0f : it->second;
}
void Orv::TABNOT::UpdateLayout(OM::Object* note) {
  zjhost::enter_j("Orv::TABNOT::UpdateLayout", note == nullptr ? NULL_TAG : note->GetTag());
}
int Orv::TABNOT::AskSectionCount(const OM::Object* note) {
  // On an early return the status that enter() gave is returned in place of the count.
  if (auto st = zjhost::enter("Orv::TABNOT::AskSectionCount")) return *st;
  return static_cast<int>(sections_of(note).size());
}
tag_t Orv::TABNOT::AskSection(const OM::Object* note, int i) {
  const std::vector<tag_t> sections = sections_of(note);
  // The index starts at 0. With two sections, 0 and 1 are found, while -1 and 2 give NULL_TAG.
  return i < 0 || static_cast<std::size_t>(i) >= sections.size() ? NULL_TAG : sections[static_cast<std::size_t>(i)];
}
void Orv::TABNOT::AskSectionPosition(const OM::Object* note, int i, double position[3]) {
  // A bad index becomes a lookup of NULL_TAG. SetSectionPosition stores nothing under that tag, so
  // such an index reads as 0, 0, 0.
  const std::array<double, 3> p = zjhost::annot::section_position(AskSection(note, i));
  std::copy(p.begin(), p.end(), position);
}
void Orv::TABNOT::SetSectionPosition(OM::Object* note, int i, const double position[3]) {
  const tag_t section = AskSection(note, i);
  // All three coordinates are read here, before the section is checked, so position must point to
  // three numbers even when the index is bad.
  if (zjhost::enter_j("Orv::TABNOT::SetSectionPosition", section, position[0], position[1], position[2])) return;
  if (section == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "TABNOT::SetSectionPosition: no section %d", i);
    return;
  }
  state().positions[section] = {position[0], position[1], position[2]};
}

void TABNOT_update_section_position(Orv::OM::Object* note, int i, logical flag, double computed[3],
                                    double proposed[3]) {
  // Both outputs are zeroed first and stay so on an early return or when no update was set for the
  // section.
  std::fill(computed, computed + 3, 0.0);
  std::fill(proposed, proposed + 3, 0.0);
  const tag_t section = Orv::TABNOT::AskSection(note, i);
  if (zjhost::enter_j("TABNOT_update_section_position", section, i, flag)) return;
  auto it = state().updates.find(section);
  if (it == state().updates.end()) return;
  // Reports the prepared results only; the stored position does not move until SetSectionPosition
  // or set_section_position is called.
  std::copy(it->second.computed.begin(), it->second.computed.end(), computed);
  std::copy(it->second.proposed.begin(), it->second.proposed.end(), proposed);
}

namespace zjhost::annot {
void set_border_space_factor(tag_t note, float factor) { state().factors[note] = factor; }
void set_section_position(tag_t section, const std::array<double, 3>& position) {
  state().positions[section] = position;
}
std::array<double, 3> section_position(tag_t section) {
  auto it = state().positions.find(section);
  return it == state().positions.end() ? std::array<double, 3>{} : it->second;
}
void set_section_update(tag_t section, const std::array<double, 3>& computed, const std::array<double, 3>& proposed) {
  state().updates[section] = SectionUpdate{computed, proposed};
}
}  // namespace zjhost::annot

// What a saved part holds of a section: its position.
namespace {
using zjhost::saved::json;

[[maybe_unused]] const bool kTabnotQj3Saved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"section_position",
     [](tag_t t, const zjhost::saved::Codec&) -> json {
       auto it = state().positions.find(t);
       return it == state().positions.end() ? json() : json(it->second);
     },
     [](tag_t t, const json& v, const zjhost::saved::Codec&) {
       // Exactly three numbers are asked for, so the indexing below stays in range.
       const std::vector<double> p = zjhost::saved::as_reals(v, 3, "section_position");
       state().positions[t] = {p[0], p[1], p[2]};
     }});

}  // namespace
