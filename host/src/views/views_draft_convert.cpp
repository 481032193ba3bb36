// Views family: what the drafting release conversions use - section-line parameters
// and members, view labels and letters, the letter table of the drawing root, member
// views and drawings, and the host's own section-line and silhouette repairs.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using Orv::OM::AttributeId;

// Holds the section-line and view-label state that drafting conversions work on in one
// process-wide Labels record, keyed mostly by entity tag. An entry point passes its name, and
// usually its arguments, to zjhost::enter or zjhost::enter_j; where the stateful ones get a value
// back, they return early without using the record. Several conversions consist of that call alone
// and change nothing here. The functions in zjhost::views fill and read the same record without
// that step. At the end, label pointers, label parameters, letters and the rotation label are
// registered for saving; the other members of the record are not.
AttributeId SX_line_members::label_in_tableAttId = zjhost::attribute_id("SX_line", "label_in_table", true);
AttributeId SX_line_members::offset_toggleAttId = zjhost::attribute_id("SX_line", "offset_toggle", true);
AttributeId SX_line_members::offset_backgroundAttId = zjhost::attribute_id("SX_line", "offset_background", true);
AttributeId SX_line_members::style_one_flagAttId = zjhost::attribute_id("SX_line", "style_one_flag", true);

namespace {

// Defaults of the members mean "nothing set", because the reset hook assigns a fresh Labels over
// the old one. Pointers into the record, such as the letter table or the preference texts, must
// not be used after a reset.
struct Labels {
  std::map<tag_t, SXLINETYP> parms;  // 0: the part's defaults
  std::map<tag_t, int> display_types;
  std::set<tag_t> simple_3d;
  std::map<tag_t, std::pair<int, int>> offsets;
  // View to its label and that label's two flags. This is separate from label_pointers: setting
  // one does not change the other, and each has its own query.
  std::map<tag_t, std::pair<tag_t, std::pair<bool, bool>>> view_labels;
  std::map<tag_t, tag_t> label_pointers;
  std::map<tag_t, std::string> label_texts;
  std::map<tag_t, std::vector<tag_t>> origin_notes;
  std::string first, second, rotation;
  // Null until letter_table() is first called.
  std::unique_ptr<ANNOT_label_table> table;
  tag_t rotation_label = NULL_TAG;
  std::map<tag_t, tag_t> sketches;
  bool linework = false;
  // Pointers are only compared here, never followed or freed.
  std::set<const Orv::Drawing::ViewMember*> logged;
  // An entry with an empty text differs from no entry when saving, although view_letter() returns
  // an empty string for both.
  std::map<tag_t, std::string> letters;
  std::map<tag_t, VIEW_LABEL_prefs_s> label_parms;
  std::set<tag_t> associated;
};
// Built on first use, so the static initialisers that reach it need no particular order between
// source files. The object is never deleted, so it also stays usable while other statics are
// destroyed at exit.
Labels& lb() {
  static auto* l = new Labels;
  return *l;
}
// The comma expression runs the registration during static initialisation and leaves true as the
// value; the constant itself carries no information.
[[maybe_unused]] const bool kLabelsReset =
    (zjhost::register_reset_hook("views drafting release", [] { lb() = Labels{}; }), true);

// Finds or creates the entry, so even a read leaves a value-initialised one behind. A line without
// its own entry does not inherit what is stored under key 0. The reference survives insertions for
// other lines, since map nodes do not move, but not a reset.
SXLINETYP& parms_of(tag_t line) {
  auto it = lb().parms.find(line);
  if (it == lb().parms.end()) it = lb().parms.emplace(line, SXLINETYP{}).first;
  return it->second;
}

}  // namespace

void SX_get_sxlparms(tag_t line, SXLINETYP* parms) {
  // Cleared before the entry check, so a call that ends early still gives the caller zeros instead
  // of whatever the buffer held.
  std::memset(parms, 0, sizeof(SXLINETYP));
  if (zjhost::enter("SX_get_sxlparms", line)) return;
  *parms = parms_of(line);
}
void SX_set_sxlparms(tag_t line, const SXLINETYP* parms) {
  if (zjhost::enter_j("SX_set_sxlparms", line)) return;
  parms_of(line) = *parms;
}

// From here through DEDGE_cleanup_vde_in_group the conversions only report their call through
// enter_j; no stored section-line or label data changes.
void SXE_convert_to_sxe_parms(int version, tag_t rm_part) { zjhost::enter_j("SXE_convert_to_sxe_parms", version, rm_part); }
void SL_fixup_pre_v15_sils(tag_t rm_part, int version) { zjhost::enter_j("SL_fixup_pre_v15_sils", rm_part, version); }
void SL_fixup_pre_v18_sils(tag_t rm_part) { zjhost::enter_j("SL_fixup_pre_v18_sils", rm_part); }
void SL_fixup_pre_qj2_sils(tag_t rm_part) { zjhost::enter_j("SL_fixup_pre_qj2_sils", rm_part); }
void SL_fixup_pre_qj7_sils(tag_t rm_part) { zjhost::enter_j("SL_fixup_pre_qj7_sils", rm_part); }
void SX_fixup_sxline_vdep_recs() { zjhost::enter_j("SX_fixup_sxline_vdep_recs"); }
void SX_fixup_sxline_layer() { zjhost::enter_j("SX_fixup_sxline_layer"); }
void SX_convert_preV18_pictorial_sxlines() { zjhost::enter_j("SX_convert_preV18_pictorial_sxlines"); }
void DEDGE_cleanup_vde_in_group() { zjhost::enter_j("DEDGE_cleanup_vde_in_group"); }

// In a flat 3x3 matrix the diagonal sits at indexes 0, 4 and 8, which is what i % 4 == 0 selects.
// A deviation equal to the tolerance still passes: with 0.001, a matrix[4] of 1.0005 is accepted
// and a matrix[1] of 0.002 is refused.
logical MTX3_is_identity(const double matrix[9], double tolerance) {
  for (int i = 0; i < 9; ++i)
    if (std::fabs(matrix[i] - (i % 4 == 0 ? 1.0 : 0.0)) > tolerance) return false;
  return true;
}

int SX_line_ask_display_type(tag_t line) {
  // When the entry check yields a value, that value becomes the answer and the stored type is not
  // consulted. The other queries that return a number or a truth value follow the same pattern.
  if (auto st = zjhost::enter("SX_line_ask_display_type", line)) return *st;
  auto it = lb().display_types.find(line);
  return it == lb().display_types.end() ? 0 : it->second;
}
int SX_ask_num_sxsegs_of_sxline(tag_t line) {
  if (auto st = zjhost::enter("SX_ask_num_sxsegs_of_sxline", line)) return *st;
  // Counted from the records on each call instead of being kept in Labels, so there is no stored
  // number to update when segments change.
  return static_cast<int>(zjhost::rm::records(line, zjhost::rm::rtc(1358)).size());
}
logical SX_line_is_simple_3d_section_line(tag_t line) {
  if (auto st = zjhost::enter("SX_line_is_simple_3d_section_line", line)) return *st != 0;
  return lb().simple_3d.count(line) != 0;
}
// Toggle and background are stored as one pair by set_offset_values, so setting either replaces
// both. A line without a pair reports 0 here and in SX_GetOffsetBackground.
int SX_GetOffsetToggle(tag_t line) {
  if (auto st = zjhost::enter_j("SX_GetOffsetToggle", line)) return *st;
  auto it = lb().offsets.find(line);
  return it == lb().offsets.end() ? 0 : it->second.first;
}
int SX_GetOffsetBackground(tag_t line) {
  if (auto st = zjhost::enter_j("SX_GetOffsetBackground", line)) return *st;
  auto it = lb().offsets.find(line);
  return it == lb().offsets.end() ? 0 : it->second.second;
}

tag_t DMV_ask_view_label_of_view(tag_t view) {
  if (zjhost::enter("DMV_ask_view_label_of_view", view)) return NULL_TAG;
  auto it = lb().view_labels.find(view);
  return it == lb().view_labels.end() ? NULL_TAG : it->second.first;
}
void DMV_view_label_ask_label_flags(tag_t label, logical* first, logical* second) {
  *first = false;
  *second = false;
  if (zjhost::enter("DMV_view_label_ask_label_flags", label)) return;
  // The map is keyed by view, so finding a label means scanning it. If views 10 and 20 both carry
  // the label, the flags of view 10 are returned, because the map runs in ascending tag order. A
  // label no view carries leaves both flags false.
  for (const auto& [view, l] : lb().view_labels)
    if (l.first == label) {
      *first = l.second.first;
      *second = l.second.second;
      return;
    }
}
// Only reports the call: flags kept in view_labels stay as they were, so
// DMV_view_label_ask_label_flags answers the same before and after.
void DMV_view_label_edit_label_force_dash(tag_t view, logical first, logical second) {
  zjhost::enter_j("DMV_view_label_edit_label_force_dash", view, first, second);
}
tag_t VIEW_ask_label_pointer(tag_t view) {
  if (zjhost::enter("VIEW_ask_label_pointer", view)) return NULL_TAG;
  auto it = lb().label_pointers.find(view);
  return it == lb().label_pointers.end() ? NULL_TAG : it->second;
}
// Later saved with the part as view_label_pointer; a second call for the same view replaces the
// first label.
void VIEW_set_label_pointer(tag_t view, tag_t label) {
  if (zjhost::enter_j("VIEW_set_label_pointer", view, label)) return;
  lb().label_pointers[view] = label;
}
// Null means that the entry check ended the call or that the label has no stored text. A stored
// empty text is not treated as missing and still goes to copy_text_or_raise.
char* VIEW_view_label_ask_label(tag_t label) {
  if (zjhost::enter("VIEW_view_label_ask_label", label)) return nullptr;
  auto it = lb().label_texts.find(label);
  if (it == lb().label_texts.end()) return nullptr;
  return zjhost::detail::copy_text_or_raise(it->second);
}
void VIEW_set_sx_foreground(tag_t view, logical on) { zjhost::enter_j("VIEW_set_sx_foreground", view, on); }
void VIEW_set_adjacent_blends(tag_t view, logical on) { zjhost::enter_j("VIEW_set_adjacent_blends", view, on); }
void VIEW_set_view_scale_attr(tag_t view) { zjhost::enter_j("VIEW_set_view_scale_attr", view); }
// Remembers the object's address, not a tag. member_logged() finds it again only if
// GetViewMemberObject returns that same address for the view, and logging one member twice leaves
// a single entry.
void OM_OM_log(Orv::Drawing::ViewMember* member) {
  if (zjhost::enter_j("OM_OM_log")) return;
  lb().logged.insert(member);
}

void SX_origin_on_sxline_ask_notes(tag_t line, int* count, tag_t** notes) {
  *count = 0;
  *notes = nullptr;
  // The outputs are already cleared here, so both an early end and a line without notes give count
  // 0 and a null array.
  if (zjhost::enter("SX_origin_on_sxline_ask_notes", line)) return;
  auto it = lb().origin_notes.find(line);
  if (it != lb().origin_notes.end()) zjhost::detail::hand_out(it->second, count, notes);
}
void SX_fixup_prev18_line_letter(tag_t view, const char* letter, int count, const tag_t* /*notes*/) {
  // A null letter is reported as the text "(none)". Of the notes only their count is passed on.
  zjhost::enter_j("SX_fixup_prev18_line_letter", view, letter == nullptr ? "(none)" : letter, count);
}

// Any output may be null and is then skipped. The third text is always empty and both integers are
// always 0. The other texts point into the record itself: the caller must not free them, and must
// copy them before set_label_table_prefs or a reset replaces the strings.
void DMV_view_label_get_label_table_prefs(const char** first, const char** second, const char** third,
                                          const char** rotation, int* i1, int* i2) {
  // The list copies the four pointers, but writing through them still reaches the caller's
  // variables.
  for (const char** out : {first, second, third, rotation})
    if (out != nullptr) *out = "";
  if (i1 != nullptr) *i1 = 0;
  if (i2 != nullptr) *i2 = 0;
  if (zjhost::enter("DMV_view_label_get_label_table_prefs")) return;
  if (first != nullptr) *first = lb().first.c_str();
  if (second != nullptr) *second = lb().second.c_str();
  if (rotation != nullptr) *rotation = lb().rotation.c_str();
}

ANNOT_label_table::~ANNOT_label_table() = default;
// Looks at letters_ alone; a letter that has only an entry in status_ does not count as being in
// the table.
bool ANNOT_label_table::IsLetterInTable(const char* letter) const {
  if (auto st = zjhost::enter("ANNOT_label_table::IsLetterInTable", letter)) return *st != 0;
  return letters_.count(letter) != 0;
}
// An explicit status wins, even for a letter in the table. Without one, a letter in the table
// gives 0 and any other gives ANNOT_LETTER_STATUS_FREE.
int ANNOT_label_table::AskLetterStatus(const char* letter) const {
  if (auto st = zjhost::enter("ANNOT_label_table::AskLetterStatus", letter)) return *st;
  auto it = status_.find(letter);
  return it != status_.end() ? it->second : letters_.count(letter) != 0 ? 0 : ANNOT_LETTER_STATUS_FREE;
}
// Erasing the explicit status makes AskLetterStatus report 0 for the letter afterwards. The result
// of the insert is not examined, so adding a letter already present also returns true; false comes
// only from the entry check. No label is attached here.
bool ANNOT_label_table::AddLetter(const char* letter) {
  if (auto st = zjhost::enter_j("ANNOT_label_table::AddLetter", letter)) return false;
  letters_.insert(letter);
  status_.erase(letter);
  return true;
}
tag_t ANNOT_label_table::AskLetterLabel(const char* letter) const {
  if (zjhost::enter("ANNOT_label_table::AskLetterLabel", letter)) return NULL_TAG;
  auto it = labels_.find(letter);
  return it == labels_.end() ? NULL_TAG : it->second;
}
// Ownership stays with the record. Null is a normal answer until letter_table() has created the
// table.
ANNOT_label_table* DRAWINGS_root_ask_letter_table() {
  if (zjhost::enter("DRAWINGS_root_ask_letter_table")) return nullptr;
  return lb().table.get();
}
void DRAWINGS_root_set_rotation_label(tag_t label) {
  if (zjhost::enter_j("DRAWINGS_root_set_rotation_label", label)) return;
  lb().rotation_label = label;
}

tag_t Orv::Drawing::MemberView::AskSketchOfView(tag_t view) {
  if (zjhost::enter_j("Orv::Drawing::MemberView::AskSketchOfView", view)) return NULL_TAG;
  auto it = lb().sketches.find(view);
  return it == lb().sketches.end() ? NULL_TAG : it->second;
}
void Orv::Drawing::DrawingLinks::SetDrawingView(tag_t entity, tag_t view) {
  zjhost::enter_j("Orv::Drawing::DrawingLinks::SetDrawingView", entity, view);
}
void Orv::Drawing::DrawingLinks::SetDrawingViewSketch(tag_t entity, tag_t sketch) {
  zjhost::enter_j("Orv::Drawing::DrawingLinks::SetDrawingViewSketch", entity, sketch);
}
bool Orv::Drawing::Linework::CheckExists() {
  if (auto st = zjhost::enter_j("Orv::Drawing::Linework::CheckExists")) return *st != 0;
  return lb().linework;
}

void DMV_view_label_ask_view_parms(int kind, VIEW_LABEL_prefs_s* prefs) {
  // Zeroing and the kind come before the entry call, whose result is ignored, so the caller gets
  // the same contents either way.
  std::memset(prefs, 0, sizeof *prefs);
  prefs->kind = kind;
  zjhost::enter("DMV_view_label_ask_view_parms", kind);
}
// Writes only the text field and leaves the kind, format and line number as the caller had them. A
// null line becomes an empty text.
void DMV_convert_view_label_to_label_parms(const char* line, VIEW_LABEL_prefs_s* prefs) {
  if (zjhost::enter_j("DMV_convert_view_label_to_label_parms", line)) return;
  // Copies at most one byte less than the buffer; strncpy adds no terminator when the source fills
  // that length, hence the explicit one after it. A longer line is cut without notice.
  std::strncpy(prefs->text, line == nullptr ? "" : line, sizeof prefs->text - 1);
  prefs->text[sizeof prefs->text - 1] = '\0';
}
// The prefs pointer is read for the entry call already, so it must be valid even when that call
// ends the function. The struct is copied into the record.
void VIEW_set_view_label_parms(tag_t view, const VIEW_LABEL_prefs_s* prefs) {
  if (zjhost::enter_j("VIEW_set_view_label_parms", view, prefs->letter_format)) return;
  lb().label_parms[view] = *prefs;
}
// Cuts a line into tags and the text between them, keeping the brackets, so joining the tokens
// gives the line back. "A<B>C" becomes "A", "<B>" and "C". Null and empty lines give no tokens.
void DMV_view_label_create_tokens(const char* line, int* count, char*** tokens) {
  *count = 0;
  *tokens = nullptr;
  if (zjhost::enter("DMV_view_label_create_tokens", line) || line == nullptr) return;
  std::vector<std::string> out;
  std::string rest = line;
  while (!rest.empty()) {
    // A piece starting with '<' runs to the next '>'; any other runs up to the next '<'.
    std::size_t cut = rest[0] == '<' ? rest.find('>') : rest.find('<');
    // Without a closing bracket or a further tag, the whole rest is one token: "<B" stays "<B".
    // The cut is always at least 1, because plain text does not start with '<' and a tag includes
    // its '>', so the loop ends.
    cut = cut == std::string::npos ? rest.size() : rest[0] == '<' ? cut + 1 : cut;
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
  }
  zjhost::detail::hand_out_texts(out, count, tokens);
}
// A null letter is stored as an empty text, not as a removal, so the view keeps an entry and is
// still saved with one.
void VIEW_set_view_letter_attr(tag_t view, const char* letter) {
  if (zjhost::enter_j("VIEW_set_view_letter_attr", view, letter)) return;
  lb().letters[view] = letter == nullptr ? "" : letter;
}
void SX_line_create_label(tag_t line, const char* letter, logical flag) {
  zjhost::enter_j("SX_line_create_label", line, letter, flag);
}
void SX_fixup_prev17_line_letter(tag_t view, const char* letter) {
  zjhost::enter_j("SX_fixup_prev17_line_letter", view, letter);
}
logical SX_line_is_note_associated(tag_t note) {
  if (auto st = zjhost::enter("SX_line_is_note_associated", note)) return *st != 0;
  return lb().associated.count(note) != 0;
}
// View and position serve only the entry call. The hook receives the note and the zeroed offset;
// with no hook installed the offset stays zero.
void DMV__ask_note_to_vw_boundry_offset(tag_t note, tag_t view, int position, double offset[3]) {
  offset[0] = offset[1] = offset[2] = 0.0;
  if (zjhost::enter("DMV__ask_note_to_vw_boundry_offset", note, view, position)) return;
  if (zjhost::views::detail::note_origin_hook != nullptr) zjhost::views::detail::note_origin_hook(note, offset);
}
void DMV_set_label_view(tag_t note, tag_t view, const double origin[3], const double offset[3]) {
  zjhost::enter_j("DMV_set_label_view", note, view, origin[0], origin[1], offset[0], offset[1]);
}

namespace zjhost::views {
std::string view_letter(tag_t view) {
  auto it = lb().letters.find(view);
  return it == lb().letters.end() ? std::string() : it->second;
}
// Points at the stored entry, so a later VIEW_set_view_label_parms for the view changes what the
// caller sees, and a reset ends its life.
const VIEW_LABEL_prefs_s* view_label_parms(tag_t view) {
  auto it = lb().label_parms.find(view);
  return it == lb().label_parms.end() ? nullptr : &it->second;
}
void set_note_associated(tag_t note, bool on) {
  if (on)
    lb().associated.insert(note);
  else
    lb().associated.erase(note);
}
// The style sits inside a raw byte block, so memcpy reads it without relying on alignment. Asking
// about an unknown line creates its entry.
int sxline_style(tag_t line) {
  int style = 0;
  std::memcpy(&style, parms_of(line).bytes + SXLINETYP_STYLE_OFFSET, sizeof style);
  return style;
}
// Overwrites only the style bytes; the rest of the block, as last set by SX_set_sxlparms, is kept.
void set_sxline_style(tag_t line, int style) {
  std::memcpy(parms_of(line).bytes + SXLINETYP_STYLE_OFFSET, &style, sizeof style);
}
void set_display_type(tag_t line, int type) { lb().display_types[line] = type; }
void set_simple_3d_section_line(tag_t line, bool simple) {
  if (simple)
    lb().simple_3d.insert(line);
  else
    lb().simple_3d.erase(line);
}
void set_offset_values(tag_t line, int toggle, int background) { lb().offsets[line] = {toggle, background}; }
void set_view_label(tag_t view, tag_t label, bool first, bool second) {
  lb().view_labels[view] = {label, {first, second}};
}
void set_label_pointer(tag_t view, tag_t label) { lb().label_pointers[view] = label; }
void set_label_text(tag_t label, const std::string& text) { lb().label_texts[label] = text; }
void set_origin_notes(tag_t line, std::vector<tag_t> notes) { lb().origin_notes[line] = std::move(notes); }
void set_label_table_prefs(std::string first, std::string second, std::string rotation) {
  lb().first = std::move(first);
  lb().second = std::move(second);
  lb().rotation = std::move(rotation);
}
// Creates the table on demand; from then until a reset DRAWINGS_root_ask_letter_table returns the
// same object.
ANNOT_label_table& letter_table() {
  if (!lb().table) lb().table = std::make_unique<ANNOT_label_table>();
  return *lb().table;
}
tag_t rotation_label() { return lb().rotation_label; }
void set_sketch_of_view(tag_t view, tag_t sketch) { lb().sketches[view] = sketch; }
void set_linework(bool exists) { lb().linework = exists; }
bool member_logged(tag_t view) {
  return lb().logged.count(Orv::Drawing::ViewMember::GetViewMemberObject(view)) != 0;
}
}  // namespace zjhost::views

// What a saved part keeps of the labels: per view its label pointer, label parameters
// and letter, and the part's rotation label (of the part that holds the label).
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

// Registration happens during static initialisation, in this order, and && stops at the first one
// that returns false. Each member pairs a writer, which returns a null json when there is no
// entry, with a reader that fills the same map.
[[maybe_unused]] const bool kLabelsSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"view_label_pointer",
                               [](tag_t t, const Codec& c) -> json {
                                 auto it = lb().label_pointers.find(t);
                                 return it == lb().label_pointers.end() ? json() : c.link(it->second);
                               },
                               [](tag_t t, const json& v, const Codec& c) { lb().label_pointers[t] = c.tag(v); }}) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"view_label_parms",
         [](tag_t t, const Codec& c) -> json {
           auto it = lb().label_parms.find(t);
           if (it == lb().label_parms.end()) return nullptr;
           const VIEW_LABEL_prefs_s& p = it->second;
           // The length is bounded by the buffer, so a text without a terminator is not read past
           // its end.
           return zjhost::views::detail::object_of("kind", p.kind, "letter_format", p.letter_format, "line", p.line,
                                                   "text", c.text(std::string(p.text, strnlen(p.text, sizeof p.text))));
         },
         [](tag_t t, const json& v, const Codec& c) {
           const std::string what = "view label parameters";
           zjhost::saved::as_object(v, {"kind", "letter_format", "line", "text"}, what);
           // Filled as a local and stored last, so a value refused halfway leaves the view's
           // previous parameters untouched.
           VIEW_LABEL_prefs_s p{};
           p.kind = zjhost::saved::as_int(zjhost::saved::need(v, "kind", what), "kind");
           p.letter_format = zjhost::saved::as_int(zjhost::saved::need(v, "letter_format", what), "letter_format");
           p.line = zjhost::saved::as_int(zjhost::saved::need(v, "line", what), "line");
           const std::string text = c.text(zjhost::saved::need(v, "text", what));
           // One byte is reserved for the terminator, so a text as long as the buffer is refused
           // instead of cut. An embedded null is refused because the stored text would end there
           // when read back.
           if (text.size() >= sizeof p.text || text.find('\0') != std::string::npos)
             throw BadValue("text must be a text of at most " + std::to_string(sizeof p.text - 1) +
                            " characters without a null");
           std::memcpy(p.text, text.c_str(), text.size() + 1);
           lb().label_parms[t] = p;
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"view_letter",
                               [](tag_t t, const Codec& c) -> json {
                                 auto it = lb().letters.find(t);
                                 return it == lb().letters.end() ? json() : c.text(it->second);
                               },
                               [](tag_t t, const json& v, const Codec& c) { lb().letters[t] = c.text(v); }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part,
                              {"drawings_rotation_label",
                               [](tag_t, const Codec& c) -> json {
                                 if (lb().rotation_label == NULL_TAG) return nullptr;
                                 // The key is checked with contains first, because indexing a
                                 // non-const json object with a missing key would insert a null
                                 // and make the label look foreign.
                                 json link = c.link(lb().rotation_label);
                                 // A label of another part is that part's.
                                 return link.contains("tag") && link["tag"].is_null() ? json() : std::move(link);
                               },
                               [](tag_t, const json& v, const Codec& c) { lb().rotation_label = c.tag(v); }});

}  // namespace
