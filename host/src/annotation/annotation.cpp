// Annotation services of the host stand-in.
#include "zjhost/annotation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace Orv::Annot {
// These ids are set during static initialisation, each under a parent class named by string.
// ANN_DRFPT_is_draft_point depends on the first and create_pmtext on the PMTEXT one.
OM::ClassId DraftPointClassId = zjhost::register_host_class("Orv::Annot::DraftPoint", "Orv::RM_entity");
OM::ClassId BasicNoteClassId = zjhost::register_host_class("Orv::Annot::BasicNote", "ANNOT_annotation");
OM::ClassId LabelObjectClassId = zjhost::register_host_class("Orv::Annot::LabelObject", "Orv::RM_entity");
}  // namespace Orv::Annot

namespace Orv {
OM::ClassId PMTEXTClassId = zjhost::register_host_class("Orv::PMTEXT", "Orv::OM::TaggedObject");
}  // namespace Orv

// Made by TC_DRAFT_init_settings and deleted by TC_DRAFT_free_settings, which also keep the count
// of open ones. The values are held but not read by TC_calc_text_box.
struct TC_DRAFT_settings_s {
  tag_t part = NULL_TAG;
  bool vertical = false;
  int setting = 0;
};

namespace {

using zjhost::misuse;

// Zero doubles as "not set": readers return zeros for an annotation without an entry, and the
// saved form leaves out an all-zero origin or box.
struct AnnState {
  double origin[3] = {0, 0, 0};
  // Corner 0 is the lower left and corner 1 the upper right, as set_box_corners fills them.
  double box[2][3] = {{0, 0, 0}, {0, 0, 0}};
  bool vertical = false;
  int setting = 0;
};

struct AnnStore {
  std::map<tag_t, AnnState> annotations;
  std::map<tag_t, zjhost::annot::Preferences> preferences;
  // Having an entry here is what makes a tag a PMTEXT for PMTEXT_set_text; create_pmtext adds the
  // entries.
  std::map<tag_t, std::string> pmtexts;
  std::optional<zjhost::annot::PatternData> pattern;
  // Goes up in TC_DRAFT_init_settings and down in TC_DRAFT_free_settings, so a value above zero
  // means settings were not given back.
  int open_settings = 0;
};

AnnStore& store() {
  static AnnStore* s = new AnnStore;  // never destroyed: late object destructors may reach it
  return *s;
}

// Covers AnnStore only. The merge state and the retained colour, font and width live outside it
// and register hooks of their own; state added elsewhere needs its own hook too.
void reset_annotation() {
  AnnStore& s = store();
  s.annotations.clear();
  s.preferences.clear();
  s.pmtexts.clear();
  s.pattern.reset();
  s.open_settings = 0;
}

// Runs once at load time. The eddba block must be registered before du100 or du101 runs, since
// both use the result of the lookup without testing it for null.
[[maybe_unused]] const bool kRegistered = [] {
  zjhost::register_reset_hook("annotation", &reset_annotation);
  zjhost::register_block("eddba", 64);
  zjhost::register_block("cdcom", 1024);
  return true;
}();

// Turns an index into RM__record_type_codes into the code the rm calls expect. There is no range
// check, so pass only indices known to be in the table.
int code_of(int index) { return RM__record_type_codes[index]; }

// The rm routines take every argument by address, hence the local copies. The count starts at
// zero, which is the result if rm503 writes nothing.
int count_of(tag_t entity, int index) {
  int code = code_of(index);
  int n = 0;
  rm503(&entity, &code, &n);
  return n;
}

// Record numbers start at 1, as the callers' loops show. The result stays NULL_TAG if rm424
// supplies no link.
tag_t link_of(tag_t entity, int index, int record) {
  int code = code_of(index);
  tag_t link = NULL_TAG;
  rm424(&entity, &code, &record, &link);
  return link;
}

// The sub-entity of text block `block`, null when the annotation has no such block.
tag_t block_entity(const char* fn, tag_t annotation, int block) {
  // With two text blocks, 1 and 2 pass while 0 and 3 are reported as misuse and give NULL_TAG.
  // Callers must still handle that null.
  if (block < 1 || block > count_of(annotation, 1202)) {
    misuse(zjhost::kStrictBadArgument, "%s: annotation %u has no text block %d", fn, annotation, block);
    return NULL_TAG;
  }
  return link_of(annotation, 1202, block);
}

// Text is stored in one of two ways: directly in records of index 104, or through links of index
// 1774 to PMTEXT objects whose text is in the store. The direct form wins if both exist.
std::string line_text(tag_t sub, int line) {
  if (sub == NULL_TAG) return {};
  if (count_of(sub, 104) > 0) {
    int code = code_of(104);
    // Must equal the size of chars, since rm425 is told this is how much it may fill.
    int capacity = 133;
    char chars[133];
    int length = 0;
    int item = 1;
    rm425(&sub, &code, &line, &item, &capacity, chars, &length);
    // Built from the returned length, so the buffer needs no terminating zero.
    return std::string(chars, static_cast<std::size_t>(length));
  }
  tag_t pmtext = link_of(sub, 1774, line);
  // A missing link or a tag that is no PMTEXT is not found here and reads as an empty line rather
  // than an error.
  auto it = store().pmtexts.find(pmtext);
  return it == store().pmtexts.end() ? std::string() : it->second;
}

// Prefers index 104 just as line_text does, so a line number in range here is looked up in the
// same records there. With three direct lines and two links the answer is 3.
int lines_of(tag_t sub) {
  if (sub == NULL_TAG) return 0;
  int n = count_of(sub, 104);
  return n > 0 ? n : count_of(sub, 1774);
}

// Adds a zeroed entry for an unknown annotation. The setters use it; the ask functions search with
// find instead, so that asking leaves no entry behind.
AnnState& state_of(tag_t annotation) { return store().annotations[annotation]; }

// The pointer refers into the store and is dead after clear_pattern or a reset, so fetch it anew
// in each call.
const zjhost::annot::PatternData* pattern() {
  return store().pattern ? &*store().pattern : nullptr;
}

}  // namespace

void Orv::SI::SC_section_do_part_conversion(tag_t part) {
  zjhost::enter_j("Orv::SI::SC_section_do_part_conversion", part);
}

void DIM_set_skdim_disp_behavior(tag_t dimension, int behavior) {
  zjhost::enter_j("DIM_set_skdim_disp_behavior", dimension, behavior);
}

// ---------------------------------------------------------------------------
// Part merge: parts lists, fonts, annotation and PMI post-merge routines
// ---------------------------------------------------------------------------
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace {
using zjhost::recorded_answer;
// One record per parts list tag, created by the first access that indexes the map. The saved form
// covers every member except objects.
struct Plist {
  PLIST_prefs_s prefs{};
  std::array<double, 3> position{};
  std::array<logical, 3> flags{};
  std::vector<tag_t> objects;
  // Keyed by section number. A section without an entry reads as default preferences.
  std::map<int, PLIST_prefs_s> section_prefs;
};
// Kept apart from AnnStore, with separate maps for parts lists, images and tolerance settings, so
// it needs the reset hook registered below.
struct MergeAnnotation {
  std::map<tag_t, Plist> plists;
  std::map<tag_t, bool> image_flags;
  std::map<tag_t, std::vector<std::pair<int, int>>> tol_settings;
};
MergeAnnotation& ma() {
  static MergeAnnotation* m = new MergeAnnotation;
  return *m;
}
// Assigning a fresh value empties all three maps at once, so a map added to the struct is reset
// without touching this line.
[[maybe_unused]] const bool kMergeAnnotationRegistered =
    (zjhost::register_reset_hook("annotation merge", [] { ma() = MergeAnnotation{}; }), true);
}  // namespace

// Returns a copy that belongs to the caller and goes back through PLIST_free_prefs. The copy is
// filled without a null test, which relies on take_or_raise not returning null.
PLIST_prefs_s* PLIST_ask_prefs(tag_t plist) {
  if (zjhost::enter_j("PLIST_ask_prefs", plist)) return nullptr;
  auto* p = zjhost::detail::take_or_raise<PLIST_prefs_s>(1, "a parts list's preferences");
  *p = ma().plists[plist].prefs;
  return p;
}
void PLIST_set_prefs(tag_t plist, const PLIST_prefs_s* prefs) {
  if (zjhost::enter_j("PLIST_set_prefs", plist, prefs == nullptr ? -1 : prefs->state_flag)) return;
  if (prefs != nullptr) ma().plists[plist].prefs = *prefs;
}
void PLIST_free_prefs(PLIST_prefs_s* prefs) {
  if (prefs != nullptr) SM_free(prefs);
}
// The result starts as defaults and is overwritten only if the section has an entry, so an unknown
// section is no error. The caller owns the copy, as with PLIST_ask_prefs.
PLIST_prefs_s* PLIST_ask_section_prefs(tag_t plist, int section) {
  if (zjhost::enter_j("PLIST_ask_section_prefs", plist, section)) return nullptr;
  auto* p = zjhost::detail::take_or_raise<PLIST_prefs_s>(1, "a parts-list section's preferences");
  *p = PLIST_prefs_s{};
  const std::map<int, PLIST_prefs_s>& sections = ma().plists[plist].section_prefs;
  // Looks up with find so that asking about a section does not add it; an added one would also
  // appear in the saved section_prefs.
  if (auto it = sections.find(section); it != sections.end()) *p = it->second;
  return p;
}
void PLIST_set_section_prefs(tag_t plist, int section, const PLIST_prefs_s* prefs) {
  if (zjhost::enter_j("PLIST_set_section_prefs", plist, section, prefs == nullptr ? -1 : prefs->state_flag)) return;
  // A null prefs changes nothing; it does not remove the section's stored preferences.
  if (prefs != nullptr) ma().plists[plist].section_prefs[section] = *prefs;
}
logical PLIST_update_symbols_with_plist_state_in_on() {
  return recorded_answer("PLIST_update_symbols_with_plist_state_in_on", 0) != 0;
}
void PLIST_ask_position(tag_t plist, double position[3]) {
  // A returned status leaves position unwritten. Otherwise an unknown list gives three zeros.
  if (zjhost::enter("PLIST_ask_position", plist)) return;
  std::copy_n(ma().plists[plist].position.begin(), 3, position);
}
void PLIST_set_position(tag_t plist, const double position[3]) {
  // The three coordinates are read for the call record before anything is decided, so position
  // must not be null.
  if (zjhost::enter_j("PLIST_set_position", plist, position[0], position[1], position[2])) return;
  std::copy_n(position, 3, ma().plists[plist].position.begin());
}
tag_t PLIST_ask_symbol(tag_t plist) { return static_cast<tag_t>(recorded_answer("PLIST_ask_symbol", 0, plist)); }
void PLIST_ask_flags(tag_t plist, logical flags[3]) {
  if (zjhost::enter("PLIST_ask_flags", plist)) return;
  std::copy_n(ma().plists[plist].flags.begin(), 3, flags);
}
void PLIST_set_flags(tag_t plist, const logical flags[3]) {
  // The flag values are not among the arguments given to enter_j, unlike the coordinates in
  // PLIST_set_position.
  if (zjhost::enter_j("PLIST_set_flags", plist)) return;
  std::copy_n(flags, 3, ma().plists[plist].flags.begin());
}
void PLIST_ask_objects(tag_t plist, int* count, tag_t** objects) {
  std::vector<tag_t> v;
  // Skipping the lookup still leaves an empty vector to hand out, so both outputs are written on
  // every path.
  if (!zjhost::enter("PLIST_ask_objects", plist)) v = ma().plists[plist].objects;
  zjhost::detail::hand_out(v, count, objects);
}
void PLIST_reset_columns(tag_t plist) { zjhost::enter_j("PLIST_reset_columns", plist); }
tag_t PLIST_create_from_legacy_format(tag_t part) {
  if (zjhost::enter_j("PLIST_create_from_legacy_format", part)) return NULL_TAG;
  // Only the entity is created. Its preferences, position and flags stay at their defaults until a
  // setter runs.
  return zjhost::rm::create_entity(zjhost::rm_part_of(part), 165, 11);
}
void TABNOT_log_for_edit_operation(tag_t tabnot) { zjhost::enter_j("TABNOT_log_for_edit_operation", tabnot); }
tag_t TABNOT_copy(tag_t tabnot, tag_t part) {
  return static_cast<tag_t>(recorded_answer("TABNOT_copy", 0, tabnot, part));
}
tag_t Orv::PLISTFactory::object(tag_t part, const double point[3], const PLIST_prefs_s* prefs, tag_t occurrence,
                                bool flag1, bool flag2, bool flag3) {
  // Preferences are passed on only as whether the pointer is null; their contents do not appear in
  // the recorded arguments.
  if (zjhost::enter_j("Orv::PLISTFactory::object", part, point[0], point[1], point[2], prefs == nullptr,
                      occurrence, flag1, flag2, flag3))
    return NULL_TAG;
  tag_t t = zjhost::rm::create_entity(zjhost::rm_part_of(part), 165, 11);
  // The reference stays valid while other lists are added, because std::map does not move its
  // elements; only a reset ends it.
  Plist& p = ma().plists[t];
  std::copy_n(point, 3, p.position.begin());
  if (prefs != nullptr) p.prefs = *prefs;
  p.flags = {flag1, flag2, flag3};
  return t;
}
void Orv::Note::Table::TabnotFixupPmtextReferences(int count, const tag_t* entities) {
  zjhost::enter_j("Orv::Note::Table::TabnotFixupPmtextReferences", count, entities == nullptr ? 0u : entities[0]);
}

tag_t ZJFONT_ask_fte_tag_of_part(tag_t part) {
  // The status only matters by being present: its value is dropped and NULL_TAG is returned.
  if (auto st = zjhost::enter("ZJFONT_ask_fte_tag_of_part", part)) return NULL_TAG;
  return ES_cycle_entities_by_type(part, 27, NULL_TAG);
}
// The recorded answer decides changed but has no influence on the map, which is four zeros in
// either case. The map is a new allocation for the caller; passing null for map avoids it.
void ZJFONT_add_merged_fonts(tag_t new_table, tag_t target_table, logical* changed, int** map) {
  long long c = recorded_answer("ZJFONT_add_merged_fonts", 0, new_table, target_table);
  if (changed != nullptr) *changed = c != 0;
  if (map != nullptr) {
    *map = zjhost::detail::take_or_raise<int>(4, "a font map");
    std::fill_n(*map, 4, 0);
  }
}
void ZJFONT_map_entity(tag_t entity, const int*) { zjhost::enter_j("ZJFONT_map_entity", entity); }
// The fallback of 1 makes this and the next function report true when nothing was recorded.
logical ANNOT_root_post_process_merge(tag_t e) { return recorded_answer("ANNOT_root_post_process_merge", 1, e) != 0; }
logical PMI_GLOBALSET_post_process_merge(tag_t e) {
  return recorded_answer("PMI_GLOBALSET_post_process_merge", 1, e) != 0;
}
void PMI_FILTER_post_process_merge(tag_t e) { zjhost::enter_j("PMI_FILTER_post_process_merge", e); }
void TOL_FEAT_post_process_merge(tag_t e) { zjhost::enter_j("TOL_FEAT_post_process_merge", e); }
void ANNOT_annotation_post_merge(tag_t a) { zjhost::enter_j("ANNOT_annotation_post_merge", a); }
void PMTEXT_post_merge(tag_t p) { zjhost::enter_j("PMTEXT_post_merge", p); }
logical ANN_USRSYM_is_unified_symbol_piece(tag_t e) {
  return recorded_answer("ANN_USRSYM_is_unified_symbol_piece", 0, e) != 0;
}
bool Orv::Annot::CustomSymbolUtil::IsTextSymbol(tag_t e) {
  return recorded_answer("Orv::Annot::CustomSymbolUtil::IsTextSymbol", 0, e) != 0;
}
bool Orv::Annot::CustomSymbolUtil::IsSymbolMember(tag_t e) {
  return recorded_answer("Orv::Annot::CustomSymbolUtil::IsSymbolMember", 0, e) != 0;
}
void Orv::Annot::CustomSymbolUtil::MakeAlive(tag_t e) {
  zjhost::enter_j("Orv::Annot::CustomSymbolUtil::MakeAlive", e);
}
bool Orv::Annot::ANASOCandAssociation::HasAssociation(tag_t t) {
  return recorded_answer("Orv::Annot::ANASOCandAssociation::HasAssociation", 0, t) != 0;
}
void ANN_TARGET_ask_associativity(tag_t target, int code, ANNOT_associativity_s* out) {
  // Taken before out is tested, so a call with a null out still uses up its recorded answer.
  long long k = recorded_answer("ANN_TARGET_ask_associativity", 0, target, code);
  if (out != nullptr) *out = ANNOT_associativity_s{static_cast<int>(k), NULL_TAG};
}
void ANN_TARGET_reattach_to_view(tag_t target, tag_t view, int code) {
  zjhost::enter_j("ANN_TARGET_reattach_to_view", target, view, code);
}
// Does not pass through enter. Asking about an unknown image adds a false entry, which has no
// effect on saving because only flags that are on are written.
bool ANNOT_image_ask_flag(tag_t image) { return ma().image_flags[image]; }
void ANNOT_image_set_flag(tag_t image, bool on) {
  if (zjhost::enter_j("ANNOT_image_set_flag", image, on)) return;
  ma().image_flags[image] = on;
}
void Orv::Drawing::SectionLine::FixupLabelsForPartMerge(tag_t e) {
  zjhost::enter_j("Orv::Drawing::SectionLine::FixupLabelsForPartMerge", e);
}
void pat_merge_list_table(tag_t e) { zjhost::enter_j("pat_merge_list_table", e); }
tag_t et9409(const tag_t* e) { return static_cast<tag_t>(recorded_answer("et9409", 0, e)); }
int inq_udf_status(tag_t e) { return static_cast<int>(recorded_answer("inq_udf_status", 0, e)); }
void es5397(const tag_t* entity) {
  // The settings are loaded before the call is counted, so an injected failure
  // leaves tolcom as a host failing half-way would.
  zjhost::GlobalBlock* b = zjhost::block("tolcom");
  // For the pairs (2, 5) and (2, 7) on one entity, the slot tolcom_int(2) ends up holding 7. A
  // null entity loads nothing, but the call is still counted below.
  if (b != nullptr && entity != nullptr)
    for (auto [k, v] : ma().tol_settings[*entity]) b->set_int(zjhost::tolcom_int(k), v);
  zjhost::enter_j("es5397", entity);
}

namespace zjhost::annotation {
// Sets what PLIST_ask_objects returns. Saved parts lists leave these objects out, so they have to
// be supplied again after a load.
void set_plist_objects(tag_t plist, std::vector<tag_t> objects) { ma().plists[plist].objects = std::move(objects); }
void set_tolerance_settings(tag_t entity, std::vector<std::pair<int, int>> ints) {
  ma().tol_settings[entity] = std::move(ints);
}
}  // namespace zjhost::annotation
// Class queries, origin, box, arrows
// ---------------------------------------------------------------------------
logical ANN_DRFPT_is_draft_point(tag_t object) {
  // For functions that return a number or a logical, the status from enter is itself the answer,
  // so the real lookup below is bypassed.
  if (auto st = zjhost::enter("ANN_DRFPT_is_draft_point", object)) return *st != 0;
  Orv::OM::Object* o = zjhost::object_of_tag(object);
  // Classes derived from DraftPoint count as well. A tag without an object gives false.
  return o != nullptr && OM_IsSubClass(o->GetClassId(), Orv::Annot::DraftPointClassId);
}

// An annotation without an entry is not vertical, and the search does not create one.
logical ANN_NOTE_is_vertical_note(tag_t note) {
  if (auto st = zjhost::enter("ANN_NOTE_is_vertical_note", note)) return *st != 0;
  auto it = store().annotations.find(note);
  return it != store().annotations.end() && it->second.vertical;
}

// An unknown annotation has its origin at zero. If enter returns a status, origin is not written
// at all.
void ANN_ask_origin(tag_t annotation, double origin[3]) {
  if (zjhost::enter("ANN_ask_origin", annotation)) return;
  auto it = store().annotations.find(annotation);
  for (int i = 0; i < 3; ++i) origin[i] = it == store().annotations.end() ? 0.0 : it->second.origin[i];
}

void ANN_BASE_set_mapped_origin(tag_t annotation, const double origin[3]) {
  if (zjhost::enter("ANN_BASE_set_mapped_origin", annotation, origin[0], origin[1], origin[2])) return;
  // Creates the annotation's entry if needed, which also gives it a zero box and a zero text
  // setting.
  std::memcpy(state_of(annotation).origin, origin, sizeof(double) * 3);
}

// Differs from ANN_ask_box_corners in one point: when enter returns a status, the corners keep the
// values the caller had in them.
void ANN_BASE_ask_box_corners(tag_t annotation, double corners[2][3]) {
  if (zjhost::enter("ANN_BASE_ask_box_corners", annotation)) return;
  auto it = store().annotations.find(annotation);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) corners[c][i] = it == store().annotations.end() ? 0.0 : it->second.box[c][i];
}

void ANN_ask_box_corners(tag_t annotation, double corners[2][3]) {
  // Cleared before enter is called, so the caller sees zeros and no leftovers even when the call
  // is cut short.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) corners[c][i] = 0.0;
  if (zjhost::enter("ANN_ask_box_corners", annotation)) return;
  auto it = store().annotations.find(annotation);
  if (it == store().annotations.end()) return;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) corners[c][i] = it->second.box[c][i];
}

// Writes the same box that ANN_BASE_set_box_corners writes, so the later of the two calls wins and
// both ask functions see it.
void ANN_set_box_corners(tag_t annotation, const double corners[2][3]) {
  if (zjhost::enter("ANN_set_box_corners", annotation)) return;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) state_of(annotation).box[c][i] = corners[c][i];
}

// The views are numbered from 1. With two views, n of 0 or 3 quietly returns NULL_TAG, whereas a
// wrong text block number is reported as misuse.
tag_t ANN_ASSOC_ask_assoc_view(tag_t annotation, int n) {
  if (zjhost::enter("ANN_ASSOC_ask_assoc_view", annotation, n)) return NULL_TAG;
  int code = zjhost::rm::rtc(1382);
  int count = 0;
  rm503(&annotation, &code, &count);
  if (n < 1 || n > count) return NULL_TAG;
  tag_t view = NULL_TAG;
  rm424(&annotation, &code, &n, &view);
  return view;
}

// Starts from an unchanged copy of the point, which is the result for a null view or a returned
// status. The setting is passed to enter but takes no part in the mapping.
void ANN_map_point(tag_t view, const double point[3], int setting, double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = point[i];
  if (zjhost::enter("ANN_map_point", view, setting) || view == NULL_TAG) return;
  const double* m = zjhost::views::settings(view).matrix;
  // The matrix is stored by rows and no offset is added. With rows (0,-1,0), (1,0,0), (0,0,1), the
  // point (2,3,5) becomes (-3,2,5). The two arrays must not overlap, because out[0] is written
  // before the later rows read point[0].
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * point[0] + m[3 * r + 1] * point[1] + m[3 * r + 2] * point[2];
}

// Takes the first three real elements across all records of the code, skipping other kinds.
// Records (7, 1.5, 2.0) and (3.0, 9.0), where 7 is an integer, give the position 1.5, 2.0, 3.0.
// With fewer reals the remaining coordinates keep their defaults.
void ANN_DRFPT_ask_drf_point_info(tag_t point, ANN_DRFPT_info_s* info) {
  *info = ANN_DRFPT_info_s{};
  if (zjhost::enter("ANN_DRFPT_ask_drf_point_info", point)) return;
  const int code = zjhost::rm::rtc(2);
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(point, code);
  // Counts across record boundaries, so it must stay outside both loops.
  std::size_t k = 0;
  for (const zjhost::rm::Record& r : rs)
    for (const zjhost::rm::Element& e : r.elements)
      if (k < 3 && e.kind() == zjhost::rm::Kind::Real) info->position[k++] = e.as_real();
}

void ANN_ASSOC_init_assoc_line(ANN_assoc_line_s* assoc) {
  // With a status the structure is left uninitialised by this call, so callers cannot count on
  // defaults then.
  if (zjhost::enter("ANN_ASSOC_init_assoc_line")) return;
  *assoc = ANN_assoc_line_s{};
}

namespace {
// Held per part, apart from AnnStore, and never deleted, so it remains usable while other statics
// are being destroyed.
std::map<tag_t, std::array<int, 3>>& retained_cfw() {
  static auto* m = new std::map<tag_t, std::array<int, 3>>;
  return *m;
}
[[maybe_unused]] const bool kRetainedReset =
    (zjhost::register_reset_hook("annotation retained cfw", [] { retained_cfw().clear(); }), true);
}  // namespace

// A part without an entry gives the same three zeros as one set to zeros; the saved form relies on
// this when it leaves out an all-zero triple.
void ANN_RETAIN_ask_gbl_cfw(tag_t part, int cfw[3]) {
  cfw[0] = cfw[1] = cfw[2] = 0;
  if (zjhost::enter("ANN_RETAIN_ask_gbl_cfw", part)) return;
  auto it = retained_cfw().find(part);
  if (it != retained_cfw().end()) std::copy(it->second.begin(), it->second.end(), cfw);
}

void zjhost::annot::set_retained_cfw(tag_t part, int colour, int font, int width) {
  // The order colour, font, width is the order in which ANN_RETAIN_ask_gbl_cfw hands the values
  // out and the saved form lists them.
  retained_cfw()[part] = {colour, font, width};
}

// The number is read from the entity's records on each call; no separate count is kept that could
// fall out of step.
int ANN_ARROW_ask_num_arrows(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_ARROW_ask_num_arrows", annotation)) return *st;
  return count_of(annotation, 1116);
}

int ANN_BASE_ask_text_setting(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_BASE_ask_text_setting", annotation)) return *st;
  auto it = store().annotations.find(annotation);
  return it == store().annotations.end() ? 0 : it->second.setting;
}

// ---------------------------------------------------------------------------
// Text blocks
// ---------------------------------------------------------------------------
int ANN_TEXT_ask_text_block_count(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_TEXT_ask_text_block_count", annotation)) return *st;
  return count_of(annotation, 1202);
}

int ANN_TEXT_ask_line_count(tag_t annotation, int block) {
  if (auto st = zjhost::enter("ANN_TEXT_ask_line_count", annotation, block)) return *st;
  // A wrong block number is reported by block_entity, whose NULL_TAG lines_of then turns into a
  // count of 0.
  return lines_of(block_entity("ANN_TEXT_ask_line_count", annotation, block));
}

// Both outputs are cleared first and set only after block and line have passed their checks. On
// success text is a new copy for the caller.
void ANN_TEXT_ask_text_data(tag_t annotation, int block, int line, tag_t* text_block, char** text) {
  *text_block = NULL_TAG;
  *text = nullptr;
  if (zjhost::enter("ANN_TEXT_ask_text_data", annotation, block, line)) return;
  tag_t sub = block_entity("ANN_TEXT_ask_text_data", annotation, block);
  if (sub == NULL_TAG) return;
  // The block is checked before the line, because the valid line range depends on the block's
  // sub-entity.
  if (line < 1 || line > lines_of(sub)) {
    misuse(zjhost::kStrictBadArgument, "ANN_TEXT_ask_text_data: block %d has no line %d", block, line);
    return;
  }
  *text = zjhost::detail::copy_text_or_raise(line_text(sub, line));
  *text_block = sub;
}

// Stops at the first character that counts as visible, going through the blocks and their lines in
// order. An annotation without blocks gives false.
logical ANN_TEXT_has_displayable_text(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_TEXT_has_displayable_text", annotation)) return *st != 0;
  int blocks = count_of(annotation, 1202);
  for (int b = 1; b <= blocks; ++b) {
    tag_t sub = link_of(annotation, 1202, b);
    int n = lines_of(sub);
    for (int l = 1; l <= n; ++l) {
      // Blanks, line ends and the character with value 3 are not displayable; anything else is, a
      // tab included. A line of two spaces is passed over, while " a" gives true.
      for (char c : line_text(sub, l))
        if (c != ' ' && c != '\n' && c != '\r' && c != 3) return true;
    }
  }
  return false;
}

namespace {
// Positions of character size, aspect ratio, gap size and line spacing within a text block record,
// in the order of the sizes arrays. They must agree with the fields add_text_block writes.
constexpr int kSizeFields[4] = {19, 35, 39, 43};
}

// The sizes are zeroed first, so they are defined even when enter returns a status. The block
// number goes straight to rm423 without the range check of block_entity.
void ANN_TEXT_ask_text_sizes(tag_t annotation, int block, double sizes[4]) {
  for (int i = 0; i < 4; ++i) sizes[i] = 0.0;
  if (zjhost::enter("ANN_TEXT_ask_text_sizes", annotation, block)) return;
  int code = code_of(1202);
  int one = 1;
  for (int i = 0; i < 4; ++i) rm423(&annotation, &code, &block, &kSizeFields[i], &one, &sizes[i]);
}

void ANN_TEXT_set_text_sizes(tag_t annotation, int block, const double sizes[4]) {
  if (zjhost::enter("ANN_TEXT_set_text_sizes", annotation, block, sizes[0], sizes[1], sizes[2], sizes[3])) return;
  int code = code_of(1202);
  int one = 1;
  // The fields are not adjacent, so each of the four is written by a call of its own with a count
  // of one.
  for (int i = 0; i < 4; ++i) rm433(&annotation, &code, &block, &kSizeFields[i], &one, &sizes[i]);
}

void ANN_TEXT_create_text_block(tag_t annotation, const ANN_TEXT_block_data_s* data) {
  if (zjhost::enter("ANN_TEXT_create_text_block", annotation)) return;
  // The work sits in a separate function so that a block can also be added without going through
  // enter.
  zjhost::annot::add_text_block(annotation, *data);
}

// Builds a sub-entity holding the lines, links it to the annotation by a new record of index 1202,
// then fills that record's numbers. An unknown annotation is reported before anything is created,
// so no stray sub-entity is left.
void zjhost::annot::add_text_block(tag_t annotation, const ANN_TEXT_block_data_s& data) {
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(annotation);
  if (e == nullptr) {
    misuse(zjhost::kStrictUnknownTag, "ANN_TEXT_create_text_block: tag %u is no entity", annotation);
    return;
  }
  // Created in the rm part of the annotation itself, so that the link stays within one part.
  tag_t sub = zjhost::rm::create_entity(e->rm_part(), zjhost::annot::kSubEntityType, 0);
  int line_code = code_of(104);
  std::size_t from = 0;
  const std::string& text = data.text;
  // Writes one record per line, and tests for the end only after writing. "A\n\nB" gives the lines
  // "A", "" and "B"; "A\n" gives "A" and ""; an empty text still gives one empty line.
  for (;;) {
    std::size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    int length = static_cast<int>(line.size());
    rm205(&sub, &line_code, &length, line.c_str());
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  int code = code_of(1202);
  int partner = 0;
  int record = 0;
  // Returns the number of the new record, which the rm432 and rm433 calls below need; the link
  // must therefore come before the numbers.
  rm208(&annotation, &code, &partner, &sub, &record);
  // Colour comes last here, unlike the colour, font, width order used elsewhere in the code.
  const int ints[4] = {data.font, data.width, data.justification, data.colour};  // ints 3-6
  int item = 3;
  int four = 4;
  rm432(&annotation, &code, &record, &item, &four, ints);
  // Each pair is a field number and its value. Fields 19, 35, 39 and 43 are those of kSizeFields,
  // so a change here must be made there too. Only two origin coordinates are stored.
  const std::pair<int, double> reals[] = {{7, data.origin[0]}, {8, data.origin[1]},  {15, data.angle},
                                          {19, data.char_size}, {35, data.aspect_ratio},
                                          {39, data.gap_size},  {43, data.line_spacing}};
  int one = 1;
  for (const auto& [field, value] : reals) rm433(&annotation, &code, &record, &field, &one, &value);
}

void PMTEXT_set_text(tag_t pmtext, const char* text) {
  if (zjhost::enter_j("PMTEXT_set_text", pmtext, text)) return;
  // Only existing PMTEXT objects can be changed; any other tag is reported and gets no entry.
  auto it = store().pmtexts.find(pmtext);
  if (it == store().pmtexts.end()) {
    misuse(zjhost::kStrictWrongClass, "PMTEXT_set_text: tag %u is no PMTEXT", pmtext);
    return;
  }
  // A null text is stored as an empty string. Text blocks look the text up when they are read, so
  // every block linked to this PMTEXT shows the change at once.
  it->second = text == nullptr ? "" : text;
}

// ---------------------------------------------------------------------------
// Text-box computation
// ---------------------------------------------------------------------------
void TC_ask_text_data(tag_t annotation, TC_text_data_s* data) {
  *data = TC_text_data_s{};
  if (zjhost::enter_j("TC_ask_text_data", annotation)) return;
  int blocks = count_of(annotation, 1202);
  if (blocks > 0) {
    // The line count comes from the last block, while the sizes below come from the first. With
    // blocks of one and three lines the count is 3.
    data->line_count = lines_of(link_of(annotation, 1202, blocks));
    int code = code_of(1202);
    int block = 1;
    int one = 1;
    for (int i = 0; i < 4; ++i) rm423(&annotation, &code, &block, &kSizeFields[i], &one, &data->sizes[i]);
  }
}

// The result is null when enter_j returns a status. Otherwise the caller owns it and must hand it
// to TC_DRAFT_free_settings exactly once.
TC_DRAFT_settings_s* TC_DRAFT_init_settings(tag_t part, logical vertical, int annotation_setting) {
  if (zjhost::enter_j("TC_DRAFT_init_settings", part, vertical, annotation_setting)) return nullptr;
  auto* s = new TC_DRAFT_settings_s{part, vertical, annotation_setting};
  // Counted after the allocation, so one that throws does not leave the count too high.
  ++store().open_settings;
  return s;
}

void TC_DRAFT_free_settings(TC_DRAFT_settings_s* settings) {
  // Gives the settings back even when the call then fails.
  if (zjhost::journal().recording())
    zjhost::journal().add("TC_DRAFT_free_settings", {zjhost::fmt_arg(static_cast<const void*>(settings))});
  // The release is passed as a function so that zjhost::releasing can run it as part of handling
  // the call.
  zjhost::releasing(
      "TC_DRAFT_free_settings",
      [settings] {
        // Null is accepted and leaves the count of open settings alone.
        if (settings == nullptr) return;
        delete settings;
        --store().open_settings;
      },
      static_cast<const void*>(settings));
}

// Computes nothing from the text: the lines are ignored and the box comes from queued answers. A
// returned status leaves box unwritten.
void TC_calc_text_box(TC_DRAFT_settings_s* settings, const TC_text_data_s* data, int line_count,
                      const char* const* lines, double box[4]) {
  (void)lines;
  if (zjhost::enter_j("TC_calc_text_box", static_cast<const void*>(settings), line_count)) return;
  // Four answers are taken in order under one name. With 10 and 2 queued the box is 10, 2, 0, 0;
  // with none queued it is the first size followed by three zeros.
  box[0] = zjhost::answers().pop_real("TC_calc_text_box", data->sizes[0]);
  for (int i = 1; i < 4; ++i) box[i] = zjhost::answers().pop_real("TC_calc_text_box", 0.0);
}

// ---------------------------------------------------------------------------
// Drafting preferences
// ---------------------------------------------------------------------------
void ANN_GBL_ask_centerline_cfw(tag_t part, ANN_GBL_cfw_s* cfw) {
  // If a status is returned, cfw keeps the caller's values. Otherwise a part not seen before gets
  // an entry with default preferences.
  if (zjhost::enter("ANN_GBL_ask_centerline_cfw", part)) return;
  *cfw = store().preferences[part].centerline;
}
void ANN_GBL_set_centerline_cfw(tag_t part, const ANN_GBL_cfw_s* cfw) {
  if (zjhost::enter("ANN_GBL_set_centerline_cfw", part, cfw->colour, cfw->font, cfw->width)) return;
  // Shares one Preferences record per part with the crosshatch, angle and arrowhead functions
  // below, each of which touches only its own member.
  store().preferences[part].centerline = *cfw;
}
void ANN_GBL_ask_xhatch_cfw(tag_t part, ANN_GBL_cfw_s* cfw) {
  if (zjhost::enter("ANN_GBL_ask_xhatch_cfw", part)) return;
  *cfw = store().preferences[part].xhatch;
}
void ANN_GBL_set_xhatch_cfw(tag_t part, const ANN_GBL_cfw_s* cfw) {
  if (zjhost::enter("ANN_GBL_set_xhatch_cfw", part, cfw->colour, cfw->font, cfw->width)) return;
  // Saved with the part only if it differs from the default, as for the centre line.
  store().preferences[part].xhatch = *cfw;
}
double ANN_GBL_ask_dimension_text_angle(tag_t part) {
  // A status yields 0.0, which need not be the default held in Preferences.
  if (zjhost::enter("ANN_GBL_ask_dimension_text_angle", part)) return 0.0;
  return store().preferences[part].dimension_text_angle;
}
double ANN_GBL_ask_drafting_aid_angle(tag_t part) {
  if (zjhost::enter("ANN_GBL_ask_drafting_aid_angle", part)) return 0.0;
  return store().preferences[part].drafting_aid_angle;
}
void ANN_GBL_ask_drafting_char_parms(tag_t part, ANN_GBL_char_parms_s* parms) {
  // A returned status leaves parms unwritten, so the caller's values remain.
  if (zjhost::enter("ANN_GBL_ask_drafting_char_parms", part)) return;
  *parms = store().preferences[part].chars;
}
logical ANN_GBL_is_grip_composite_gdt(tag_t part) {
  // The status value is the answer here, unlike in the functions returning a double, which ignore
  // it and return 0.0.
  if (auto st = zjhost::enter("ANN_GBL_is_grip_composite_gdt", part)) return *st != 0;
  return store().preferences[part].grip_composite_gdt;
}
logical ANN_GBL_ask_fill_fp_arrowheads(tag_t part) {
  if (auto st = zjhost::enter("ANN_GBL_ask_fill_fp_arrowheads", part)) return *st != 0;
  return store().preferences[part].fill_fp_arrowheads;
}
double ANN_GBL_ask_frame_size(tag_t part) {
  if (zjhost::enter("ANN_GBL_ask_frame_size", part)) return 0.0;
  return store().preferences[part].frame_size;
}
double ANN_GBL_ask_fp_arrow_fill_dist(tag_t part) {
  if (zjhost::enter("ANN_GBL_ask_fp_arrow_fill_dist", part)) return 0.0;
  return store().preferences[part].fp_arrow_fill_dist;
}

void es2594(const tag_t* annotation, const int* grip_composite, const int* fill_arrowheads, const double* frame_size,
            const double* fill_distance) {
  // Records the values behind the pointers rather than the addresses, so all five pointers must be
  // valid.
  zjhost::enter_j("es2594", *annotation, *grip_composite, *fill_arrowheads, *frame_size, *fill_distance);
}

// The outputs start at 1 and then take queued answers in the order colour, font, width. A single
// queued 5 gives 5, 1, 1.
void ES_ask_creation_display_data(int* colour, int* font, int* width) {
  *colour = *font = *width = 1;
  if (zjhost::enter_j("ES_ask_creation_display_data")) return;
  *colour = static_cast<int>(zjhost::answers().pop_int("ES_ask_creation_display_data", 1));
  *font = static_cast<int>(zjhost::answers().pop_int("ES_ask_creation_display_data", 1));
  *width = static_cast<int>(zjhost::answers().pop_int("ES_ask_creation_display_data", 1));
}

// ---------------------------------------------------------------------------
// Old drafting routines and pattern data
// ---------------------------------------------------------------------------
void du100(const tag_t* entity, int* handle) {
  if (zjhost::enter("du100", *entity)) return;
  zjhost::block("eddba")->set_tag(0, *entity);
  *handle = static_cast<int>(*entity);
}

void du101(const int* handle) {
  if (zjhost::enter("du101", *handle)) return;
  zjhost::block("eddba")->set_tag(0, static_cast<tag_t>(*handle));
}

// This and the next three functions return 0 without reporting misuse when no pattern is
// installed, so they can be called at any time; the pat_ readers further down expect one.
int patflg() {
  zjhost::enter_j("patflg");
  return pattern() != nullptr ? pattern()->pat : 0;
}
int lnsflg() {
  zjhost::enter_j("lnsflg");
  return pattern() != nullptr ? pattern()->lns : 0;
}
int arsflg() {
  zjhost::enter_j("arsflg");
  return pattern() != nullptr ? pattern()->ars : 0;
}
int txsflg() {
  zjhost::enter_j("txsflg");
  return pattern() != nullptr ? pattern()->txs : 0;
}

namespace {
// The installed pattern data, or a misuse when a reader runs without one.
const zjhost::annot::PatternData* need_pattern(const char* fn) {
  // Reporting misuse does not replace the null result: each reader still has to give defined
  // outputs when it gets null.
  const zjhost::annot::PatternData* p = pattern();
  if (p == nullptr) misuse(zjhost::kStrictBadArgument, "%s: no pattern data installed", fn);
  return p;
}
}  // namespace

// The output is zeroed first, so it holds 0 if no pattern is installed. The readers below with a
// single output work the same way.
void pat_draft_type(int* type) {
  *type = 0;
  zjhost::enter_j("pat_draft_type");
  if (auto* p = need_pattern("pat_draft_type")) *type = p->draft_type;
}
void pat_line_num_segs(int* count) {
  *count = 0;
  zjhost::enter_j("pat_line_num_segs");
  // Each segment takes four numbers, so 8 numbers are two segments; an incomplete group at the end
  // is not counted.
  if (auto* p = need_pattern("pat_line_num_segs")) *count = static_cast<int>(p->line_points.size() / 4);
}
// Copies count segments beginning with number first, counted from 1; segments past the end become
// zeros. With 12 numbers stored, first 3 and count 2 copy numbers 8 to 11 and then four zeros. The
// points array must have room for four times count.
void pat_line_endpoints(const int* first, const int* count, double* points) {
  zjhost::enter_j("pat_line_endpoints", *first, *count);
  auto* p = need_pattern("pat_line_endpoints");
  for (int s = 0; s < *count; ++s) {
    // For first below 1 this unsigned value wraps, and at + 4 could then wrap back to a small
    // number and pass the size test. The separate test that first is at least 1 prevents that.
    std::size_t at = static_cast<std::size_t>(*first - 1 + s) * 4;
    for (int k = 0; k < 4; ++k)
      points[s * 4 + k] = p != nullptr && *first >= 1 && at + 4 <= p->line_points.size() ? p->line_points[at + k] : 0.0;
  }
}
void pat_arc_num_segs(int* count) {
  *count = 0;
  zjhost::enter_j("pat_arc_num_segs");
  if (auto* p = need_pattern("pat_arc_num_segs")) *count = p->arc_segments;
}
void pat_arc_data(double centre[2], double* radius, double* start, double* end) {
  zjhost::enter_j("pat_arc_data");
  // A default pattern takes the place of a missing one, so all outputs are written without a test
  // for each.
  const zjhost::annot::PatternData none{};
  const auto* p = need_pattern("pat_arc_data");
  if (p == nullptr) p = &none;
  centre[0] = p->arc_centre[0];
  centre[1] = p->arc_centre[1];
  *radius = p->arc_radius;
  *start = p->arc_start;
  *end = p->arc_end;
}
// The segment number is only recorded; the same two angles are returned for every segment.
void pat_arc_angles(const int* segments, double angles[2]) {
  zjhost::enter_j("pat_arc_angles", *segments);
  auto* p = need_pattern("pat_arc_angles");
  angles[0] = p != nullptr ? p->arc_angles[0] : 0.0;
  angles[1] = p != nullptr ? p->arc_angles[1] : 0.0;
}
void pat_text_data(double data[10]) {
  zjhost::enter_j("pat_text_data");
  auto* p = need_pattern("pat_text_data");
  // All ten values are written in either case, so the caller's array must have room for ten.
  for (int i = 0; i < 10; ++i) data[i] = p != nullptr ? p->text_data[i] : 0.0;
}
void pat_text_font(int* font) {
  *font = 0;
  zjhost::enter_j("pat_text_font");
  if (auto* p = need_pattern("pat_text_font")) *font = p->text_font;
}
void pat_text_just(int* justification) {
  *justification = 0;
  zjhost::enter_j("pat_text_just");
  if (auto* p = need_pattern("pat_text_just")) *justification = p->text_just;
}
// Word and length are set to 0 first, and a line number outside 1 to the number of lines leaves
// them so, with chars untouched. A capacity below zero is treated as 0.
void pat_text_string(const int* line, const int* capacity, int* word, int* length, char* chars) {
  *word = 0;
  *length = 0;
  zjhost::enter_j("pat_text_string", *line);
  auto* p = need_pattern("pat_text_string");
  if (p == nullptr || *line < 1 || static_cast<std::size_t>(*line) > p->text_lines.size()) return;
  const zjhost::annot::PatternText& t = p->text_lines[static_cast<std::size_t>(*line - 1)];
  *word = t.word;
  *length = static_cast<int>(std::min<std::size_t>(t.chars.size(), static_cast<std::size_t>(std::max(*capacity, 0))));
  // Copies no more than the capacity and adds no terminating zero, so the caller must go by
  // length. Twelve characters with a capacity of 8 give length 8.
  std::memcpy(chars, t.chars.data(), static_cast<std::size_t>(*length));
}
void pat_text_line_count(int* count) {
  *count = 0;
  zjhost::enter_j("pat_text_line_count");
  if (auto* p = need_pattern("pat_text_line_count")) *count = static_cast<int>(p->text_lines.size());
}
// Writes all four integers and six doubles even without a pattern, as zeros.
void pat_arrow_data(int ints[4], double doubles[6]) {
  zjhost::enter_j("pat_arrow_data");
  auto* p = need_pattern("pat_arrow_data");
  for (int i = 0; i < 4; ++i) ints[i] = p != nullptr ? p->arrow_ints[i] : 0;
  for (int i = 0; i < 6; ++i) doubles[i] = p != nullptr ? p->arrow_doubles[i] : 0.0;
}
// The count is the upper limit for the index taken by pat_lns_sym_block_data, which starts at 1.
void pat_lns_num_syms(int* count) {
  *count = 0;
  zjhost::enter_j("pat_lns_num_syms");
  if (auto* p = need_pattern("pat_lns_num_syms")) *count = static_cast<int>(p->line_symbols.size());
}
void pat_ars_num_syms(int* count) {
  *count = 0;
  zjhost::enter_j("pat_ars_num_syms");
  if (auto* p = need_pattern("pat_ars_num_syms")) *count = static_cast<int>(p->arc_symbols.size());
}

namespace {
// Symbol `index` (1-based) of a list into the outputs; zeros when there is none.
template <class T>
void symbol_of(const std::vector<T>* list, int index, int* ints, double* doubles) {
  // The number of values copied follows from the array sizes in T, so enlarging those arrays also
  // enlarges what the callers' output arrays must hold.
  constexpr std::size_t ni = sizeof(T::ints) / sizeof(int);
  constexpr std::size_t nd = sizeof(T::doubles) / sizeof(double);
  // The index is tested for being at least 1 before it is converted to unsigned, so a negative one
  // cannot pass as a huge number.
  bool ok = list != nullptr && index >= 1 && static_cast<std::size_t>(index) <= list->size();
  const T none{};
  const T& d = ok ? (*list)[static_cast<std::size_t>(index - 1)] : none;
  for (std::size_t i = 0; i < ni; ++i) ints[i] = d.ints[i];
  for (std::size_t i = 0; i < nd; ++i) doubles[i] = d.doubles[i];
}
}  // namespace

void pat_lns_sym_block_data(const int* index, int ints[4], double doubles[2]) {
  zjhost::enter_j("pat_lns_sym_block_data", *index);
  auto* p = need_pattern("pat_lns_sym_block_data");
  // A missing pattern is passed on as a null list, which symbol_of answers with the values of a
  // default symbol.
  symbol_of(p ? &p->line_symbols : nullptr, *index, ints, doubles);
}
void pat_ars_sym_block_data(const int* index, int ints[4], double doubles[2]) {
  zjhost::enter_j("pat_ars_sym_block_data", *index);
  auto* p = need_pattern("pat_ars_sym_block_data");
  symbol_of(p ? &p->arc_symbols : nullptr, *index, ints, doubles);
}
// Reads text_symbol_blocks, while pat_sym_block_data reads the separate symbol_blocks list. An
// index valid for one need not exist in the other.
void pat_txs_sym_block_data(const int* index, int ints[5], double doubles[3]) {
  zjhost::enter_j("pat_txs_sym_block_data", *index);
  auto* p = need_pattern("pat_txs_sym_block_data");
  symbol_of(p ? &p->text_symbol_blocks : nullptr, *index, ints, doubles);
}
void pat_sym_block_data(const int* index, int ints[5], double doubles[3]) {
  zjhost::enter_j("pat_sym_block_data", *index);
  auto* p = need_pattern("pat_sym_block_data");
  symbol_of(p ? &p->symbol_blocks : nullptr, *index, ints, doubles);
}

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::annot {

// Stores a copy, so later changes to the caller's data have no effect until it is installed again.
void install_pattern(const PatternData& data) { store().pattern = data; }
void clear_pattern() { store().pattern.reset(); }

void set_vertical_note(tag_t note, bool on) { state_of(note).vertical = on; }
// Writes the box that the ask functions read, without passing through enter.
void set_box_corners(tag_t annotation, const double lower_left[3], const double upper_right[3]) {
  AnnState& s = state_of(annotation);
  std::memcpy(s.box[0], lower_left, sizeof(double) * 3);
  std::memcpy(s.box[1], upper_right, sizeof(double) * 3);
}
void set_text_setting(tag_t annotation, int setting) { state_of(annotation).setting = setting; }

// Returns the stored record itself, so changes through the reference take effect at once. It holds
// until the next reset clears the map.
Preferences& preferences(tag_t part) { return store().preferences[part]; }

// Ownership of the new object passes to adopt_object, and only the tag is kept here. The text is
// stored only if a tag was given, so there is never an entry under NULL_TAG.
tag_t create_pmtext(const std::string& text) {
  tag_t tag = adopt_object(std::make_unique<Orv::OM::TaggedObject>(), Orv::PMTEXTClassId);
  if (tag != NULL_TAG) store().pmtexts[tag] = text;
  return tag;
}

// An unknown tag and a PMTEXT with no text both give an empty string.
std::string pmtext_text(tag_t pmtext) {
  auto it = store().pmtexts.find(pmtext);
  return it == store().pmtexts.end() ? std::string() : it->second;
}

int open_text_settings() { return store().open_settings; }

}  // namespace zjhost::annot

// --- Annotation transfer into drawing views -----------------------------------------
void ANN_BASE_set_box_corners(tag_t annotation, const double corners[2][3]) {
  if (zjhost::enter("ANN_BASE_set_box_corners", annotation)) return;
  // Shares its storage with ANN_set_box_corners, and creates the annotation's entry if there is
  // none.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) state_of(annotation).box[c][i] = corners[c][i];
}

void DIM_OORIG_move_dimensions_to_view(tag_t dimension, tag_t view) {
  zjhost::enter_j("DIM_OORIG_move_dimensions_to_view", dimension, view);
}

// Reports success unless an answer says otherwise. Both elements of views are read, so the array
// must have two entries.
logical ANN_transfer_object_to_drawing(tag_t object, const tag_t views[2], tag_t drawing, logical a, logical b) {
  return zjhost::recorded_answer("ANN_transfer_object_to_drawing", 1, object, views[0], views[1], drawing, a, b) != 0;
}

logical ANN_transfer_annotation_to_drawing(tag_t annotation, const tag_t views[2], tag_t drawing) {
  return zjhost::recorded_answer("ANN_transfer_annotation_to_drawing", 1, annotation, views[0], views[1], drawing) !=
         0;
}

// ---------------------------------------------------------------------------
// What a saved part keeps of the state above: the origins and boxes of annotations,
// the part's centre-line and crosshatch colour-font-width, text and aid angles and its
// retained colour-font-width, the preferences, positions and flags of parts lists and
// the flags of images.
// ---------------------------------------------------------------------------
namespace {

namespace saved = zjhost::saved;
using saved::json;

// Compares exactly: -0.0 counts as zero, while a tiny rounding remainder does not and is therefore
// saved.
bool all_zero(const double* v, std::size_t n) {
  return std::all_of(v, v + n, [](double d) { return d == 0.0; });
}
json reals_of(const double* v, std::size_t n) { return json(std::vector<double>(v, v + n)); }
// Copies everything as_reals returns, so out must have room for n values.
void read_reals(const json& j, std::size_t n, const std::string& what, double* out) {
  const std::vector<double> v = saved::as_reals(j, n, what);
  std::copy(v.begin(), v.end(), out);
}
// Written as colour, font, width; read_cfw takes the values by position, so the two must change
// together.
json cfw_of(const ANN_GBL_cfw_s& c) { return json::array({c.colour, c.font, c.width}); }
ANN_GBL_cfw_s read_cfw(const json& j, const std::string& what) {
  const std::vector<int> v = saved::as_ints(j, 3, what);
  return ANN_GBL_cfw_s{v[0], v[1], v[2]};
}
bool same_cfw(const ANN_GBL_cfw_s& a, const ANN_GBL_cfw_s& b) {
  return a.colour == b.colour && a.font == b.font && a.width == b.width;
}
// Written as state flag, then style, and read back by position in read_prefs.
json prefs_of(const PLIST_prefs_s& p) { return json::array({p.state_flag, p.style}); }
PLIST_prefs_s read_prefs(const json& j, const std::string& what) {
  const std::vector<int> v = saved::as_ints(j, 2, what);
  return PLIST_prefs_s{v[0], v[1]};
}

// An annotation's origin and box corners, each when not all zero.
[[maybe_unused]] const bool kSavedPlacement = saved::add_member(
    saved::Scope::item,
    {"annotation_placement",
     [](tag_t t, const saved::Codec&) -> json {
       auto it = store().annotations.find(t);
       // A null value means there is nothing to save for this tag. Searching with find keeps
       // saving from adding entries.
       if (it == store().annotations.end()) return nullptr;
       const AnnState& s = it->second;
       json j = json::object();
       if (!all_zero(s.origin, 3)) j["origin"] = reals_of(s.origin, 3);
       // The box is written whole if any of its six numbers is not zero, since the reader expects
       // both corners. Vertical and setting are not part of the saved form.
       if (!all_zero(&s.box[0][0], 6)) j["box"] = json::array({reals_of(s.box[0], 3), reals_of(s.box[1], 3)});
       return j.empty() ? json() : j;
     },
     [](tag_t t, const json& v, const saved::Codec&) {
       saved::as_object(v, {"origin", "box"}, "annotation_placement");
       // Everything is read into locals first, so a value that fails to parse leaves the
       // annotation as it was. A member missing from the saved form ends up as zeros, matching
       // what the writer leaves out.
       double origin[3] = {0, 0, 0};
       double box[2][3] = {{0, 0, 0}, {0, 0, 0}};
       if (v.contains("origin")) read_reals(v["origin"], 3, "origin", origin);
       if (v.contains("box")) {
         const json& b = saved::as_list(v["box"], 2, "box");
         for (std::size_t c = 0; c < 2; ++c) read_reals(b[c], 3, "box corner", box[c]);
       }
       // Copies over origin and box alone, so an existing vertical mark and text setting are kept.
       AnnState& s = state_of(t);
       std::memcpy(s.origin, origin, sizeof origin);
       std::memcpy(s.box, box, sizeof box);
     }});

// The part's drafting preferences the conversion sets, each when not the default.
[[maybe_unused]] const bool kSavedPreferences = saved::add_member(
    saved::Scope::part,
    {"drafting_preferences",
     [](tag_t part, const saved::Codec&) -> json {
       auto it = store().preferences.find(part);
       if (it == store().preferences.end()) return nullptr;
       const zjhost::annot::Preferences& p = it->second;
       // Each value is compared with a default-built Preferences and not with zero, so the saved
       // form stays right if a default is not zero.
       const zjhost::annot::Preferences none;
       json j = json::object();
       if (!same_cfw(p.centerline, none.centerline)) j["centerline_cfw"] = cfw_of(p.centerline);
       if (!same_cfw(p.xhatch, none.xhatch)) j["xhatch_cfw"] = cfw_of(p.xhatch);
       if (p.dimension_text_angle != none.dimension_text_angle) j["dimension_text_angle"] = p.dimension_text_angle;
       if (p.drafting_aid_angle != none.drafting_aid_angle) j["drafting_aid_angle"] = p.drafting_aid_angle;
       return j.empty() ? json() : j;
     },
     [](tag_t part, const json& v, const saved::Codec&) {
       saved::as_object(v, {"centerline_cfw", "xhatch_cfw", "dimension_text_angle", "drafting_aid_angle"},
                        "drafting_preferences");
       // Starts from the part's present preferences, so keys that are absent keep their present
       // values, as do members the saved form does not cover. The store is updated at the end,
       // once all values have been read.
       zjhost::annot::Preferences read = store().preferences[part];
       if (v.contains("centerline_cfw")) read.centerline = read_cfw(v["centerline_cfw"], "centerline_cfw");
       if (v.contains("xhatch_cfw")) read.xhatch = read_cfw(v["xhatch_cfw"], "xhatch_cfw");
       if (v.contains("dimension_text_angle"))
         read.dimension_text_angle = saved::as_real(v["dimension_text_angle"], "dimension_text_angle");
       if (v.contains("drafting_aid_angle"))
         read.drafting_aid_angle = saved::as_real(v["drafting_aid_angle"], "drafting_aid_angle");
       store().preferences[part] = read;
     }});

// The part's retained colour, font and width, when set and not all zero (as unset).
[[maybe_unused]] const bool kSavedRetainedCfw = saved::add_member(
    saved::Scope::part,
    {"retained_annotation_cfw",
     [](tag_t part, const saved::Codec&) -> json {
       auto it = retained_cfw().find(part);
       // Leaving out 0, 0, 0 loses nothing, because asking gives the same three zeros for a part
       // without an entry.
       if (it == retained_cfw().end() || it->second == std::array<int, 3>{0, 0, 0}) return nullptr;
       return json::array({it->second[0], it->second[1], it->second[2]});
     },
     [](tag_t part, const json& v, const saved::Codec&) {
       const std::vector<int> cfw = saved::as_ints(v, 3, "retained_annotation_cfw");
       retained_cfw()[part] = {cfw[0], cfw[1], cfw[2]};
     }});

// A parts list's preferences, position, flags and section preferences, each when set.
// Its objects are what the host finds the list naming, not kept here.
[[maybe_unused]] const bool kSavedPartsList = saved::add_member(
    saved::Scope::item,
    {"parts_list",
     [](tag_t t, const saved::Codec&) -> json {
       auto it = ma().plists.find(t);
       // A list that was merely asked about has an entry full of defaults; it passes this test but
       // ends as an empty object and is not saved either.
       if (it == ma().plists.end()) return nullptr;
       const Plist& p = it->second;
       json j = json::object();
       if (p.prefs.state_flag != 0 || p.prefs.style != 0) j["prefs"] = prefs_of(p.prefs);
       if (!all_zero(p.position.data(), 3)) j["position"] = reals_of(p.position.data(), 3);
       if (p.flags != std::array<logical, 3>{}) j["flags"] = json::array({p.flags[0], p.flags[1], p.flags[2]});
       if (!p.section_prefs.empty()) {
         // One row per section: section 2 with state flag 1 and style 4 becomes [2, 1, 4]. The map
         // is ordered, so rows come out by ascending section number.
         json sections = json::array();
         for (const auto& [section, prefs] : p.section_prefs)
           sections.push_back(json::array({section, prefs.state_flag, prefs.style}));
         j["section_prefs"] = std::move(sections);
       }
       return j.empty() ? json() : j;
     },
     [](tag_t t, const json& v, const saved::Codec&) {
       saved::as_object(v, {"prefs", "position", "flags", "section_prefs"}, "parts_list");
       // Built up separately and starting from defaults, so absent keys reset their members and an
       // error part-way leaves the stored list unchanged.
       Plist read;
       if (v.contains("prefs")) read.prefs = read_prefs(v["prefs"], "prefs");
       if (v.contains("position")) read_reals(v["position"], 3, "position", read.position.data());
       if (v.contains("flags")) {
         const json& f = saved::as_list(v["flags"], 3, "flags");
         for (std::size_t i = 0; i < 3; ++i) read.flags[i] = saved::as_bool(f[i], "flags");
       }
       if (v.contains("section_prefs"))
         for (const json& s : saved::as_list(v["section_prefs"], 0, "section_prefs")) {
           const std::vector<int> n = saved::as_ints(s, 3, "section_prefs entry");
           // A repeated section number is refused, because emplace would otherwise silently keep
           // the first row and drop the second.
           if (!read.section_prefs.emplace(n[0], PLIST_prefs_s{n[1], n[2]}).second)
             throw saved::BadValue("section_prefs names section " + std::to_string(n[0]) + " twice");
         }
       Plist& p = ma().plists[t];
       // The saved form has no objects, so the present ones are carried over; this must come
       // before the assignment below, which would otherwise empty them.
       read.objects = std::move(p.objects);
       p = std::move(read);
     }});

// An image's flag, when on.
[[maybe_unused]] const bool kSavedImageFlag = saved::add_member(
    saved::Scope::item,
    {"annotation_image_flag",
     [](tag_t t, const saved::Codec&) -> json {
       auto it = ma().image_flags.find(t);
       // An entry that is off is treated like no entry at all, so only images with the flag on are
       // written.
       return it != ma().image_flags.end() && it->second ? json(true) : json();
     },
     [](tag_t t, const json& v, const saved::Codec&) {
       // Read with as_bool, so a saved false is accepted too and turns the flag off.
       ma().image_flags[t] = saved::as_bool(v, "annotation_image_flag");
     }});

}  // namespace
