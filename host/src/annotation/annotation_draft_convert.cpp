// Annotation family: what the drafting release conversions use - the split of long
// drafting text lines, crosshatch objects with their old and new sections and maps,
// and the host's own crosshatch and tabular-note repairs.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Constructs the object in memory the caller supplies, so it allocates nothing and passes a null
// block back as null. The two unnamed arguments are not used.
Orv::OM::Object* construct_hatch(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) ANN_HATCH;
}
// Registration comes first because the other two calls need the id. The size goes along with the
// constructor, since the placement new needs a block of at least that many bytes.
Orv::OM::ClassId hatch_class() {
  Orv::OM::ClassId id = zjhost::register_host_class("ANN_HATCH", "Orv::RM_entity");
  zjhost::rm::set_class_entity_type(id, 25, 6);
  zjhost::set_host_class_constructor(id, &construct_hatch, sizeof(ANN_HATCH));
  return id;
}

struct Hatches {
  std::set<tag_t> custom;
};
Hatches& hatches() {
  static auto* h = new Hatches;
  return *h;
}
[[maybe_unused]] const bool kHatchesReset =
    (zjhost::register_reset_hook("annotation crosshatch", [] { hatches() = Hatches{}; }), true);

char* copy_text(const std::string& s) { return zjhost::detail::copy_text_or_raise(s); }

}  // namespace

Orv::OM::ClassId ANN_HATCHClassId = hatch_class();

// Null text or a limit below 1 gives no pieces, while an empty text gives one empty piece. Joined
// together, the pieces give back the original text.
void DRF_split_drafting_text(const char* text, int limit, int* count, char*** pieces) {
  *count = 0;
  *pieces = nullptr;
  if (zjhost::enter_j("DRF_split_drafting_text", text, limit)) return;
  if (text == nullptr || limit <= 0) return;
  std::vector<std::string> parts;
  std::string rest = text;
  const std::size_t max = static_cast<std::size_t>(limit);
  while (rest.size() > max) {
    // The last blank that leaves a piece of at most `limit` bytes; none: 132 bytes.
    std::size_t cut = rest.rfind(' ', max);
    // A blank at position 0 would cut off an empty piece and loop forever. That case is common,
    // since a cut at a blank leaves it at the front of the rest. With limit 200 and no usable
    // blank, the piece is 132 bytes.
    if (cut == std::string::npos || cut == 0) cut = std::min<std::size_t>(132, max);
    parts.push_back(rest.substr(0, cut));
    // The blank stays with the rest. "ab cd ef" with limit 5 is cut at index 5 into "ab cd" and "
    // ef".
    rest = rest.substr(cut);
  }
  parts.push_back(rest);
  zjhost::detail::hand_out_texts(parts, count, pieces);
}

ANN_HATCH::~ANN_HATCH() = default;
void ANN_HATCH::GetRMSections(int* count, tag_t** sections) const {
  *count = 0;
  *sections = nullptr;
  if (zjhost::enter("ANN_HATCH::GetRMSections", GetTag())) return;
  zjhost::detail::hand_out(rm_sections_, count, sections);
}
// Fills the new list and leaves rm_sections_ alone, so GetRMSections still reports the old
// sections until RemoveRMSections is called. The array must hold count tags. SetMaps treats the
// maps the same way.
void ANN_HATCH::SetSections(int count, const tag_t* sections) {
  if (zjhost::enter_j("ANN_HATCH::SetSections", GetTag(), count)) return;
  sections_.assign(sections, sections + count);
}
void ANN_HATCH::RemoveRMSections() {
  if (zjhost::enter_j("ANN_HATCH::RemoveRMSections", GetTag())) return;
  rm_sections_.clear();
}
int ANN_HATCH::GetNumberRMMaps() const {
  if (auto st = zjhost::enter("ANN_HATCH::GetNumberRMMaps", GetTag())) return *st;
  return static_cast<int>(rm_maps_.size());
}
void ANN_HATCH::GetRMMaps(int* count, tag_t** maps) const {
  *count = 0;
  *maps = nullptr;
  if (zjhost::enter("ANN_HATCH::GetRMMaps", GetTag())) return;
  zjhost::detail::hand_out(rm_maps_, count, maps);
}
void ANN_HATCH::SetMaps(int count, const tag_t* maps) {
  if (zjhost::enter_j("ANN_HATCH::SetMaps", GetTag(), count)) return;
  maps_.assign(maps, maps + count);
}
void ANN_HATCH::RemoveRMMaps() {
  if (zjhost::enter_j("ANN_HATCH::RemoveRMMaps", GetTag())) return;
  rm_maps_.clear();
}

bool Orv::Annot::HatchUtils::IsCustomSymbolCrosshatch(tag_t crosshatch) {
  if (auto st = zjhost::enter("Orv::Annot::HatchUtils::IsCustomSymbolCrosshatch", crosshatch)) return *st != 0;
  return hatches().custom.count(crosshatch) != 0;
}
void Orv::Annot::HatchUtils::RemoveCorruptCrosshatchMaps() {
  zjhost::enter_j("Orv::Annot::HatchUtils::RemoveCorruptCrosshatchMaps");
}
void TABNOT_delete_unused_pre_qj2_cells() { zjhost::enter_j("TABNOT_delete_unused_pre_qj2_cells"); }

void ANN_TEXT_ask_text(tag_t note, int* line_count, char*** lines) {
  *line_count = 0;
  *lines = nullptr;
  if (zjhost::enter("ANN_TEXT_ask_text", note)) return;
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(note, zjhost::rm::rtc(104));
  std::vector<std::string> texts;
  texts.reserve(rs.size());
  // A record without elements becomes an empty line, which keeps line numbers in step with the
  // records.
  for (const zjhost::rm::Record& r : rs) texts.push_back(r.elements.empty() ? std::string() : r.elements[0].as_chars());
  zjhost::detail::hand_out_texts(texts, line_count, lines);
}
void ANN_TEXT_ask_referenced_attrs(tag_t note, int* count, char*** titles) {
  *count = 0;
  *titles = nullptr;
  if (zjhost::enter("ANN_TEXT_ask_referenced_attrs", note)) return;
  std::vector<std::string> found;
  for (const zjhost::rm::Record& r : zjhost::rm::records(note, zjhost::rm::rtc(104))) {
    const std::string line = r.elements.empty() ? std::string() : r.elements[0].as_chars();
    // Collects the text between "<W@" and the next ">". In "A<W@NAME>B" at is 1 and end is 8, so 4
    // characters from index 4 give NAME. Repeated titles are kept, in reading order.
    for (std::size_t at = line.find("<W@"); at != std::string::npos; at = line.find("<W@", at + 3)) {
      const std::size_t end = line.find('>', at);
      // An unclosed reference ends the search of this line, and the next record is still read.
      if (end == std::string::npos) break;
      found.push_back(line.substr(at + 3, end - at - 3));
    }
  }
  zjhost::detail::hand_out_texts(found, count, titles);
}
// Builds the form that ANN_TEXT_ask_referenced_attrs looks for. The entity and kind go to enter
// but do not affect the string, and a null title gives "<W@>".
char* PMTEXT_make_attr_ref_string(tag_t entity, const char* title, int kind) {
  if (zjhost::enter("PMTEXT_make_attr_ref_string", entity, title, kind)) return nullptr;
  return copy_text(std::string("<W@") + (title == nullptr ? "" : title) + ">");
}

namespace zjhost::annot {
void set_custom_symbol_crosshatch(tag_t crosshatch, bool on) {
  if (on)
    hatches().custom.insert(crosshatch);
  else
    hatches().custom.erase(crosshatch);
}
}  // namespace zjhost::annot
