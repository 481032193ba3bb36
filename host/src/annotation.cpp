// Annotation services of the host stand-in.
#include "zjhost/annotation.h"

#include "zjhost/system.h"

namespace Orv::Annot {
// The id is filled during static initialisation. Initialisers in other translation units have no
// guaranteed order relative to it and must not read it.
OM::ClassId DraftPointClassId = zjhost::register_host_class("Orv::Annot::DraftPoint", "Orv::RM_entity");
}  // namespace Orv::Annot

// The result of enter_j is dropped because no work follows that a returned status would have to
// skip.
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
// Every member has an initialiser, so a parts list that was never written to reads as default
// preferences, a zero position, cleared flags and no objects.
struct Plist {
  PLIST_prefs_s prefs{};
  std::array<double, 3> position{};
  std::array<logical, 3> flags{};
  std::vector<tag_t> objects;
};
struct MergeAnnotation {
  std::map<tag_t, Plist> plists;
  std::map<tag_t, bool> image_flags;
  std::map<tag_t, std::vector<std::pair<int, int>>> tol_settings;
};
// Built on first use and never deleted, so it can be reached from static initialisers and from
// destructors that run at exit.
MergeAnnotation& ma() {
  static MergeAnnotation* m = new MergeAnnotation;
  return *m;
}
// The comma expression performs the registration and yields true, which lets a constant's
// initialiser do the work at load time. The hook replaces the whole state, so references to a
// Plist do not survive a reset.
[[maybe_unused]] const bool kMergeAnnotationRegistered =
    (zjhost::register_reset_hook("annotation merge", [] { ma() = MergeAnnotation{}; }), true);
// Gives the caller its own SM_alloc copy of the vector. An empty vector yields count 0 and a null
// pointer without allocating, so there is nothing to free in that case.
template <class T>
void hand_out(const std::vector<T>& v, int* count, T** out) {
  *count = 0;
  *out = nullptr;
  if (v.empty()) return;
  *out = static_cast<T*>(SM_alloc(sizeof(T) * v.size()));
  std::copy(v.begin(), v.end(), *out);
  *count = static_cast<int>(v.size());
}
}  // namespace

// The caller gets a copy, to be released with PLIST_free_prefs; editing it does not change the
// stored preferences. Null comes back when enter_j returns a status or the allocation fails.
PLIST_prefs_s* PLIST_ask_prefs(tag_t plist) {
  if (zjhost::enter_j("PLIST_ask_prefs", plist)) return nullptr;
  auto* p = static_cast<PLIST_prefs_s*>(SM_alloc(sizeof(PLIST_prefs_s)));
  if (p != nullptr) *p = ma().plists[plist].prefs;
  return p;
}
void PLIST_set_prefs(tag_t plist, const PLIST_prefs_s* prefs) {
  // A null prefs is passed on as -1 in place of its state flag, and then nothing is stored.
  if (zjhost::enter_j("PLIST_set_prefs", plist, prefs == nullptr ? -1 : prefs->state_flag)) return;
  if (prefs != nullptr) ma().plists[plist].prefs = *prefs;
}
void PLIST_free_prefs(PLIST_prefs_s* prefs) {
  if (prefs != nullptr) SM_free(prefs);
}
logical PLIST_update_symbols_with_plist_state_in_on() {
  return recorded_answer("PLIST_update_symbols_with_plist_state_in_on", 0) != 0;
}
// When enter returns a status the output array is left as the caller had it, so callers should
// initialise it first.
void PLIST_ask_position(tag_t plist, double position[3]) {
  if (zjhost::enter("PLIST_ask_position", plist)) return;
  std::copy_n(ma().plists[plist].position.begin(), 3, position);
}
void PLIST_set_position(tag_t plist, const double position[3]) {
  if (zjhost::enter_j("PLIST_set_position", plist, position[0], position[1], position[2])) return;
  std::copy_n(position, 3, ma().plists[plist].position.begin());
}
tag_t PLIST_ask_symbol(tag_t plist) { return static_cast<tag_t>(recorded_answer("PLIST_ask_symbol", 0, plist)); }
void PLIST_ask_flags(tag_t plist, logical flags[3]) {
  if (zjhost::enter("PLIST_ask_flags", plist)) return;
  std::copy_n(ma().plists[plist].flags.begin(), 3, flags);
}
void PLIST_set_flags(tag_t plist, const logical flags[3]) {
  if (zjhost::enter_j("PLIST_set_flags", plist)) return;
  std::copy_n(flags, 3, ma().plists[plist].flags.begin());
}
// The vector starts empty and is handed out on both paths, so count and objects are set even when
// enter returns a status.
void PLIST_ask_objects(tag_t plist, int* count, tag_t** objects) {
  std::vector<tag_t> v;
  if (!zjhost::enter("PLIST_ask_objects", plist)) v = ma().plists[plist].objects;
  hand_out(v, count, objects);
}
void PLIST_reset_columns(tag_t plist) { zjhost::enter_j("PLIST_reset_columns", plist); }
// Uses the same 165 and 11 as PLISTFactory::object but stores no Plist; the list reads as defaults
// until something is set on it.
tag_t PLIST_create_from_legacy_format(tag_t part) {
  if (zjhost::enter_j("PLIST_create_from_legacy_format", part)) return NULL_TAG;
  return zjhost::rm::create_entity(zjhost::rm_part_of(part), 165, 11);
}
void TABNOT_log_for_edit_operation(tag_t tabnot) { zjhost::enter_j("TABNOT_log_for_edit_operation", tabnot); }
tag_t TABNOT_copy(tag_t tabnot, tag_t part) {
  return static_cast<tag_t>(recorded_answer("TABNOT_copy", 0, tabnot, part));
}
// Creates the entity first, because its tag is the key under which position, preferences and flags
// are stored. A null prefs keeps the defaults. The point is read before any check, so it must hold
// three values even if the call is then cut short.
tag_t Orv::PLISTFactory::object(tag_t part, const double point[3], const PLIST_prefs_s* prefs, tag_t occurrence,
                                bool flag1, bool flag2, bool flag3) {
  if (zjhost::enter_j("Orv::PLISTFactory::object", part, point[0], point[1], point[2], prefs == nullptr,
                      occurrence, flag1, flag2, flag3))
    return NULL_TAG;
  tag_t t = zjhost::rm::create_entity(zjhost::rm_part_of(part), 165, 11);
  Plist& p = ma().plists[t];
  std::copy_n(point, 3, p.position.begin());
  if (prefs != nullptr) p.prefs = *prefs;
  p.flags = {flag1, flag2, flag3};
  return t;
}
void Orv::Note::Table::TabnotFixupPmtextReferences(int count, const tag_t* entities) {
  // Only the first entity is passed on, with 0 for a null array. A non-null array must therefore
  // have at least one element, whatever count says.
  zjhost::enter_j("Orv::Note::Table::TabnotFixupPmtextReferences", count, entities == nullptr ? 0u : entities[0]);
}

tag_t ZJFONT_ask_fte_tag_of_part(tag_t part) {
  if (auto st = zjhost::enter("ZJFONT_ask_fte_tag_of_part", part)) return NULL_TAG;
  // The search starts from NULL_TAG and is not continued, so one entity of type 27 at most is
  // returned.
  return ES_cycle_entities_by_type(part, 27, NULL_TAG);
}
// Both outputs are optional. The recorded answer is taken even if neither is wanted, and any
// non-zero answer sets changed. The map is four zeros in a new SM_alloc block that the caller
// owns.
void ZJFONT_add_merged_fonts(tag_t new_table, tag_t target_table, logical* changed, int** map) {
  long long c = recorded_answer("ZJFONT_add_merged_fonts", 0, new_table, target_table);
  if (changed != nullptr) *changed = c != 0;
  if (map != nullptr) {
    *map = static_cast<int*>(SM_alloc(sizeof(int) * 4));
    if (*map != nullptr) std::fill_n(*map, 4, 0);
  }
}
void ZJFONT_map_entity(tag_t entity, const int*) { zjhost::enter_j("ZJFONT_map_entity", entity); }
// Passes 1 as the fallback answer, so the merge step reports true unless an answer says otherwise;
// the symbol queries below pass 0.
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
  long long k = recorded_answer("ANN_TARGET_ask_associativity", 0, target, code);
  // The answer fills the first member only; the tag beside it is NULL_TAG whatever was recorded.
  if (out != nullptr) *out = ANNOT_associativity_s{static_cast<int>(k), NULL_TAG};
}
void ANN_TARGET_reattach_to_view(tag_t target, tag_t view, int code) {
  zjhost::enter_j("ANN_TARGET_reattach_to_view", target, view, code);
}
// Indexing the map adds a false entry for an image not seen before, so an unknown image reads as
// off.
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
  // Pairs are written in list order, so a later pair with the same index overwrites an earlier
  // one. An entity without settings gets an empty list and writes nothing.
  if (b != nullptr && entity != nullptr)
    for (auto [k, v] : ma().tol_settings[*entity]) b->set_int(zjhost::tolcom_int(k), v);
  zjhost::enter_j("es5397", entity);
}

namespace zjhost::annotation {
// Replaces the whole list rather than adding to it, and does not pass through enter.
void set_plist_objects(tag_t plist, std::vector<tag_t> objects) { ma().plists[plist].objects = std::move(objects); }
void set_tolerance_settings(tag_t entity, std::vector<std::pair<int, int>> ints) {
  ma().tol_settings[entity] = std::move(ints);
}
}  // namespace zjhost::annotation
