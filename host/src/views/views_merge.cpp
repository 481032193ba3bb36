// Views family of the host stand-in, for the part merge: work view and layer, view
// data, view dependence and displays, layouts, cameras, lights, pattern links.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using Orv::OM::ClassId;

namespace zjhost::views::detail {
// Holds the data shared by the queries and the setters of this source. It is made on first use, so
// load-time code can reach it, and is never destroyed. It has external linkage, unlike the helpers
// in the unnamed namespace below.
MergeViews& mv() {
  static MergeViews* m = new MergeViews;
  return *m;
}
}  // namespace zjhost::views::detail

namespace {
using zjhost::recorded_answer;
using zjhost::views::detail::MergeViews;
using zjhost::views::detail::mv;
// The reset swaps in fresh data but leaves the hooks alone, since they are set at load and are not
// part of MergeViews.
[[maybe_unused]] const bool kMergeViewsRegistered =
    (zjhost::register_reset_hook("views merge", [] { mv() = MergeViews{}; }), true);
zjhost::views::ContainerMembersHook container_members_hook = nullptr;  // set at load
// The hook is asked first, and when it answers true its list is final, even if empty. Otherwise
// the dependence map is scanned: with 10 -> 5, 11 -> 6 and 12 -> 5, view 5 gives 10 and 12.
// Members left by a hook that answered false are not used.
std::vector<tag_t> dependents_of(tag_t view) {
  std::vector<tag_t> members;
  if (container_members_hook != nullptr && container_members_hook(view, &members)) return members;
  std::vector<tag_t> out;
  for (auto& [e, v] : mv().dependent)
    if (v == view) out.push_back(e);
  return out;
}
}  // namespace

tag_t DSS_VIEW_ask_work_view() {
  if (auto st = zjhost::enter("DSS_VIEW_ask_work_view")) return NULL_TAG;
  return mv().work_view;
}
void dsp451(int* work_layer) {
  if (zjhost::enter("dsp451")) return;
  if (work_layer != nullptr) *work_layer = mv().work_layer;
}
int ES_ask_layer(tag_t entity) {
  // When enter gives a non-zero status, that value itself is returned as the layer.
  if (auto st = zjhost::enter("ES_ask_layer", entity)) return *st;
  auto it = mv().layers.find(entity);
  // An entity whose layer was never set answers 1. The lookup uses find, so asking does not store
  // that default.
  return it == mv().layers.end() ? 1 : it->second;
}
void ES_set_layer(tag_t entity, int layer) {
  if (zjhost::enter("ES_set_layer", entity, layer)) return;
  mv().layers[entity] = layer;
}
int ES_ask_entity_layer(tag_t entity) {
  if (auto st = zjhost::enter("ES_ask_entity_layer", entity)) return *st;
  // The same map serves both layer questions and both layer setters, so a layer given through
  // ES_set_layer is also seen here.
  auto it = mv().layers.find(entity);
  return it == mv().layers.end() ? 1 : it->second;
}
void ES_layer_move_entity(tag_t entity, int layer) {
  if (zjhost::enter("ES_layer_move_entity", entity, layer)) return;
  mv().layers[entity] = layer;
}
void ES_add_attribute_display(tag_t entity, tag_t view) { zjhost::enter_j("ES_add_attribute_display", entity, view); }
void ES_edit_att_display_location(tag_t entity, tag_t view, const double* origin) {
  zjhost::enter_j("ES_edit_att_display_location", entity, view, origin);
}
tag_t estt32(const tag_t* entity) {
  // enter comes first in the condition, so a call with a null pointer still passes through it
  // before NULL_TAG is returned.
  if (zjhost::enter("estt32", entity) || entity == nullptr) return NULL_TAG;
  auto it = mv().owners.find(*entity);
  return it == mv().owners.end() ? NULL_TAG : it->second;
}
// A plain forward, so enter sees this call under the name estt32.
tag_t es0152(const tag_t* entity) { return estt32(entity); }
int es0009(const tag_t* entity) {
  if (auto st = zjhost::enter("es0009", entity)) return *st;
  // Tests for an entry, not for its value: an entity whose stored owner is NULL_TAG answers 1
  // here, while estt32 gives NULL_TAG for it.
  return entity != nullptr && mv().owners.count(*entity) != 0 ? 1 : 0;
}
void es0150(const tag_t* entity, const tag_t* owner) {
  if (zjhost::enter("es0150", entity, owner) || entity == nullptr || owner == nullptr) return;
  // An entity has one owner, so a second call replaces the first. es0159 removes the entry, after
  // which es0009 answers 0.
  mv().owners[*entity] = *owner;
}
void es0159(const tag_t* entity) {
  if (zjhost::enter("es0159", entity) || entity == nullptr) return;
  mv().owners.erase(*entity);
}
tag_t estt31(const tag_t* sketch) {
  return static_cast<tag_t>(recorded_answer("estt31", 0, sketch));
}
void es0131(const tag_t* entity) {
  if (zjhost::enter_j("es0131", entity) || entity == nullptr) return;
  zjhost::rm::set_state(*entity, RM_STATE_ALIVE);
}
void VIEW_set_view_name_attr(tag_t view) { zjhost::enter_j("VIEW_set_view_name_attr", view); }
// A view's merge data, which a test sets and which then answers for the view; a view
// without it answers as the view itself does. Asking never makes it (a view given
// merge data answers its type and matrix from that data, so data made by a question
// would change those answers).
namespace {
// A view without data shares one constant default record, so callers can read a member without a
// test. The reference leads into the stored data and should not be kept past a reset.
const zjhost::views::ViewData& merge_data_of(tag_t view) {
  static const zjhost::views::ViewData none;
  auto it = mv().views.find(view);
  return it == mv().views.end() ? none : it->second;
}
}  // namespace
void VIEW_set_camera(tag_t view, tag_t camera) {
  if (zjhost::enter_j("VIEW_set_camera", view, camera)) return;
  auto it = mv().views.find(view);
  if (it == mv().views.end()) {
    // Clearing the camera of a view without data must not create data.
    if (camera == NULL_TAG) return;  // what the view answers already
    // Made here, the data answers the view's type and matrix as the view did.
    zjhost::views::ViewData data;
    // Type and matrix have to be asked before the data is stored. Once it is in the map, the view
    // would answer both from the new entry. Later calls for the same view find the entry and
    // change only the camera.
    data.type = VIEW_ask_type(view);
    VIEW_ask_matrix(view, data.matrix);
    it = mv().views.emplace(view, std::move(data)).first;
  }
  it->second.camera = camera;
}
tag_t VIEW_ask_camera(tag_t view) { return merge_data_of(view).camera; }
void VIEW_mark_view_ok_for_delete(tag_t view) { zjhost::enter_j("VIEW_mark_view_ok_for_delete", view); }
int VIEW_count_referencing_sections(tag_t view) {
  if (auto st = zjhost::enter("VIEW_count_referencing_sections", view)) return *st;
  return merge_data_of(view).sections;
}
void VIEW_ask_dedge_groups(tag_t view, int* count, tag_t** groups) {
  std::vector<tag_t> v;
  // A stopped call skips only the lookup. The hand-out below still runs, with an empty list, so
  // count and groups go through the same path either way.
  if (!zjhost::enter("VIEW_ask_dedge_groups", view)) v = merge_data_of(view).dedge_groups;
  zjhost::detail::hand_out(v, count, groups);
}
tag_t ES_find_next_view_in_part(tag_t part, const char* name, int kind, tag_t previous) {
  if (zjhost::enter("ES_find_next_view_in_part", part, name, kind, previous)) return NULL_TAG;
  if (name == nullptr) return NULL_TAG;
  // The search goes on behind previous, so passing the last match back finds the next view of the
  // same name. The name must match exactly. The kind is only passed to enter and does not filter
  // the views.
  for (tag_t v = ES_cycle_entities_by_type(part, 60, previous); v != NULL_TAG;
       v = ES_cycle_entities_by_type(part, 60, v))
    if (Orv::OM::UserObjectName::Get(v) == name) return v;
  return NULL_TAG;
}
void ES_VIEW_copy_vmods(tag_t from, tag_t to) { zjhost::enter_j("ES_VIEW_copy_vmods", from, to); }

void ES_VDG_make_dependent(tag_t entity, tag_t view) {
  if (zjhost::enter_j("ES_VDG_make_dependent", entity, view)) return;
  // One view is held for an entity: making entity 10 dependent in view 5 and then in view 6 leaves
  // only view 6.
  mv().dependent[entity] = view;
}
logical ES_VDG_is_dependent(tag_t entity) {
  if (auto st = zjhost::enter("ES_VDG_is_dependent", entity)) return *st != 0;
  // Only the presence of an entry counts. An entity stored with NULL_TAG as its view, which
  // ES_set_view_dependent can do, is therefore still dependent.
  return mv().dependent.count(entity) != 0;
}
logical ES_VDG_is_dependent_in_view(tag_t entity, tag_t view) {
  auto it = mv().dependent.find(entity);
  // The test against end must come first, because the iterator may not be read when nothing was
  // found. This query does not call enter.
  return it != mv().dependent.end() && it->second == view;
}
void ES_VDG_ask_all_views(tag_t entity, int* count, tag_t** views) {
  std::vector<tag_t> v;
  if (!zjhost::enter("ES_VDG_ask_all_views", entity)) {
    auto it = mv().dependent.find(entity);
    // The map holds one view for an entity, so the list has at most one element.
    if (it != mv().dependent.end()) v.push_back(it->second);
  }
  zjhost::detail::hand_out(v, count, views);
}
void ES_VDE_remove(tag_t entity) { zjhost::enter_j("ES_VDE_remove", entity); }
void ES_set_view_dependent(tag_t entity, logical dependent) {
  if (zjhost::enter_j("ES_set_view_dependent", entity, dependent)) return;
  // Switching dependence off removes the entry, so the entity no longer appears when a view's
  // dependents are gathered from the map.
  if (!dependent) {
    mv().dependent.erase(entity);
    return;
  }
  std::vector<zjhost::rm::Record> links = zjhost::rm::records(entity, zjhost::rm::rtc(25));
  // The view is the first element of the first such record. Without a record or element the entry
  // is still made, holding NULL_TAG, so the entity counts as dependent although its view is not
  // known.
  mv().dependent[entity] = links.empty() || links[0].elements.empty() ? NULL_TAG : links[0].elements[0].as_tag();
}
// Gives the upper end of the range that es0151 accepts. Both gather the list afresh, so a change
// of dependents between the calls can shift the positions.
void es0153(const tag_t* view, int* count) {
  if (zjhost::enter("es0153", view) || view == nullptr || count == nullptr) return;
  *count = static_cast<int>(dependents_of(*view).size());
}
// The position counts from 1: with two dependents, 1 gives d[0], 2 gives d[1], and 0 or 3 gives
// NULL_TAG. The lower bound is tested before the cast, so a negative number cannot turn into a
// huge index.
void es0151(const tag_t* view, const int* n, tag_t* entity) {
  if (zjhost::enter("es0151", view, n) || view == nullptr || n == nullptr || entity == nullptr) return;
  auto d = dependents_of(*view);
  *entity = *n >= 1 && static_cast<std::size_t>(*n) <= d.size() ? d[*n - 1] : NULL_TAG;
}
int es0154(const tag_t* entity, const tag_t* view) {
  return static_cast<int>(recorded_answer("es0154", 0, entity, view));
}
void es0190(const tag_t* entity, int* has_display, tag_t* view, double position[3]) {
  // On a stop or a null entity none of the outputs is written, so the caller should give them
  // values beforehand.
  if (zjhost::enter("es0190", entity) || entity == nullptr) return;
  auto it = mv().displays.find(*entity);
  *has_display = it != mv().displays.end() ? 1 : 0;
  *view = it != mv().displays.end() ? it->second : NULL_TAG;
  position[0] = position[1] = position[2] = 0.0;
}
void es0191(const tag_t* entity, const tag_t* view, const double position[3]) {
  if (zjhost::enter_j("es0191", entity, view, position[0]) || entity == nullptr || view == nullptr) return;
  // An entity has one display view, so a later call replaces the earlier one. es0190 and
  // view_display read the same map.
  mv().displays[*entity] = *view;
}

// A layout's merge data, found without making it: a layout given merge data lists its
// views from that data, so data made by a question would empty its list.
namespace {
// The pointer to member lets both layout questions share one lookup. A layout without merge data
// answers false, and the && keeps the flag from being read through an end iterator.
bool layout_flag(tag_t l, bool zjhost::views::LayoutData::*flag) {
  auto it = mv().layouts.find(l);
  return it != mv().layouts.end() && it->second.*flag;
}
}  // namespace
logical LAYOUT_is_canned(tag_t l) {
  if (auto st = zjhost::enter("LAYOUT_is_canned", l)) return *st != 0;
  return layout_flag(l, &zjhost::views::LayoutData::canned);
}
logical LAYOUT_is_special_layout(tag_t l) {
  if (auto st = zjhost::enter("LAYOUT_is_special_layout", l)) return *st != 0;
  return layout_flag(l, &zjhost::views::LayoutData::special);
}
void LAYOUT_mark_layout_ok_for_delete(tag_t l) { zjhost::enter_j("LAYOUT_mark_layout_ok_for_delete", l); }
tag_t LAYOUT_ask_nth_view(tag_t l, int n) {
  if (zjhost::enter("LAYOUT_ask_nth_view", l, n)) return NULL_TAG;
  // Merge data wins over the layout's own list. The two lists differ in shape: merge data holds
  // plain view tags, while the other holds entries with the view as a member, hence the separate
  // branches.
  auto merged = mv().layouts.find(l);
  if (merged == mv().layouts.end()) {
    // A layout the merge data does not hold: its list of views with bounds.
    auto& lv = zjhost::views::layout(l).views;
    return n >= 1 && static_cast<std::size_t>(n) <= lv.size() ? lv[static_cast<std::size_t>(n - 1)].view : NULL_TAG;
  }
  auto& v = merged->second.views;
  // Positions count from 1: in a list of three, 3 gives index 2, and 0 or 4 gives NULL_TAG.
  // Testing n >= 1 first keeps a negative number out of the cast.
  return n >= 1 && static_cast<std::size_t>(n) <= v.size() ? v[static_cast<std::size_t>(n - 1)] : NULL_TAG;
}
void LAYOUT_replace_nth_view(tag_t l, int n, tag_t view) {
  if (zjhost::enter_j("LAYOUT_replace_nth_view", l, n, view)) return;
  auto merged = mv().layouts.find(l);
  if (merged == mv().layouts.end()) {
    auto& lv = zjhost::views::layout(l).views;
    // Only the view of the entry changes, and its other members stay. A position out of range is
    // ignored without a report.
    if (n >= 1 && static_cast<std::size_t>(n) <= lv.size()) lv[static_cast<std::size_t>(n - 1)].view = view;
    return;
  }
  auto& v = merged->second.views;
  if (n >= 1 && static_cast<std::size_t>(n) <= v.size()) v[static_cast<std::size_t>(n - 1)] = view;
}

void LAYOUT_remove_nth_view(tag_t l, int n) {
  if (zjhost::enter("LAYOUT_remove_nth_view", l, n)) return;
  auto merged = mv().layouts.find(l);
  if (merged == mv().layouts.end()) {
    // A layout the merge data does not hold: its list of views with bounds.
    auto& lv = zjhost::views::layout(l).views;
    // Later views move down one place: removing 2 from views 7, 8, 9 leaves 7, 9, and 9 is now
    // number 2. A caller removing several by position should go from the highest to the lowest. A
    // position out of range changes nothing.
    if (n >= 1 && static_cast<std::size_t>(n) <= lv.size()) lv.erase(lv.begin() + (n - 1));
    return;
  }
  auto& v = merged->second.views;
  if (n >= 1 && static_cast<std::size_t>(n) <= v.size()) v.erase(v.begin() + (n - 1));
}

// Replaces each dot and blank with an underscore, so "Cam 1.2" becomes "Cam_1_2". The length stays
// the same and the caller's string is not changed. Different names can meet: "Cam.1" and "Cam 1"
// both give "Cam_1". The bool has no effect.
std::string Orv::Display::Camera::InsureValidName(const std::string& name, bool) {
  std::string out = name;
  for (char& c : out)
    if (c == '.' || c == ' ') c = '_';
  return out;
}
void Orv::Display::DynamicSectionCut::DeleteNonMergeableCuts(tag_t part) {
  zjhost::enter_j("Orv::Display::DynamicSectionCut::DeleteNonMergeableCuts", part);
}
bool Orv::Display::DynamicSection::MergeSectionRoot(tag_t entity, tag_t target) {
  return recorded_answer("Orv::Display::DynamicSection::MergeSectionRoot", 1, entity, target) != 0;
}

logical ES_LIGHT_merge_dup_light(tag_t part, tag_t existing, tag_t light) {
  return recorded_answer("ES_LIGHT_merge_dup_light", 1, part, existing, light) != 0;
}
void ES_LIGHT_copy_light_links(tag_t part, tag_t light) { zjhost::enter_j("ES_LIGHT_copy_light_links", part, light); }
void HWLIT_reset_hw_light() { zjhost::enter_j("HWLIT_reset_hw_light"); }

tag_t ES_ask_nth_pat_view_link(tag_t entry, int n) {
  if (zjhost::enter("ES_ask_nth_pat_view_link", entry, n)) return NULL_TAG;
  // Held in a variable because rm503 and rm424 take the code by address.
  int code = zjhost::rm::rtc(88);
  int count = 0;
  rm503(&entry, &code, &count);
  // The range is checked against the count from rm503, so rm424 is only asked for a position that
  // exists, counted from 1.
  if (n < 1 || n > count) return NULL_TAG;
  // Preset, so the function answers NULL_TAG if rm424 writes nothing.
  tag_t link = NULL_TAG;
  rm424(&entry, &code, &n, &link);
  return link;
}

logical FACET_is_body(tag_t e) { return recorded_answer("FACET_is_body", 0, e) != 0; }
void FACET_body_post_merge(tag_t b) { zjhost::enter_j("FACET_body_post_merge", b); }
tag_t FACET_ask_model_of_rm_model(tag_t e) {
  return static_cast<tag_t>(recorded_answer("FACET_ask_model_of_rm_model", 0, e));
}
tag_t FACET_ask_root_of_model(tag_t m) { return static_cast<tag_t>(recorded_answer("FACET_ask_root_of_model", 0, m)); }
tag_t HM_env_obj_ask_human(tag_t env) { return static_cast<tag_t>(recorded_answer("HM_env_obj_ask_human", 0, env)); }
void HM_fixup_duplicated_human(tag_t h) { zjhost::enter_j("HM_fixup_duplicated_human", h); }
void TYPE53_SUBTYPE48_post_merge(tag_t e) { zjhost::enter_j("TYPE53_SUBTYPE48_post_merge", e); }
void Orv::JT::Facet::GetBodyOperations(tag_t e) { zjhost::enter_j("Orv::JT::Facet::GetBodyOperations", e); }
void PHYS_MAT_fixup_phys_material_units_after_copy(tag_t m) {
  zjhost::enter_j("PHYS_MAT_fixup_phys_material_units_after_copy", m);
}
void FIELDS_pre_import_part(tag_t t, tag_t s) { zjhost::enter_j("FIELDS_pre_import_part", t, s); }
void FIELDS_post_import_field(tag_t f, tag_t t) { zjhost::enter_j("FIELDS_post_import_field", f, t); }
void REFSET_model_geometry_created(tag_t p, tag_t e) { zjhost::enter_j("REFSET_model_geometry_created", p, e); }
tag_t Orv::MATRIX::FindDuplicateMatrix(tag_t matrix) {
  if (zjhost::enter("Orv::MATRIX::FindDuplicateMatrix", matrix)) return NULL_TAG;
  // No matrices are compared here. The answer is the pair stored through set_duplicate_matrix, and
  // a matrix without one gives NULL_TAG.
  auto it = mv().duplicates.find(matrix);
  return it == mv().duplicates.end() ? NULL_TAG : it->second;
}
logical ES_is_eligible_for_display(tag_t e) {
  if (auto st = zjhost::enter("ES_is_eligible_for_display", e)) return *st != 0;
  // An entity is eligible until it is marked otherwise. The lookup adds a false entry for an
  // unknown entity, which does not change its answer.
  return !mv().ineligible[e];
}
void ES_ask_csys_origin(tag_t csys, double origin[3]) {
  if (zjhost::enter("ES_ask_csys_origin", csys)) return;
  auto it = mv().csys.find(csys);
  // A coordinate system that was never set answers the origin 0, 0, 0. The first member of the
  // stored pair is the origin and the second its matrix. A stopped call leaves the array as it
  // was.
  for (int i = 0; i < 3; ++i) origin[i] = it == mv().csys.end() ? 0.0 : it->second.first[static_cast<std::size_t>(i)];
}

namespace zjhost::views {
// The functions from here on reach the merge data directly, without calling enter.
void set_work_view(tag_t view) { mv().work_view = view; }
void set_work_layer(int layer) { mv().work_layer = layer; }
// NULL_TAG has two meanings here: no entry, or an entry without a known view. ES_VDG_is_dependent
// tells them apart.
tag_t dependent_view(tag_t entity) {
  auto it = mv().dependent.find(entity);
  return it == mv().dependent.end() ? NULL_TAG : it->second;
}
// A null view removes the entry, so dependence without a known view cannot be set this way.
void set_dependent_view(tag_t entity, tag_t view) {
  if (view == NULL_TAG)
    mv().dependent.erase(entity);
  else
    mv().dependent[entity] = view;
}
// Creates the entry when there is none, and from then on the view answers from this data. Use it
// to set data. For a plain question, merge_data_of looks without creating.
ViewData& view_data(tag_t view) { return mv().views[view]; }
void set_owner(tag_t entity, tag_t owner) { mv().owners[entity] = owner; }
void set_view_display(tag_t entity, tag_t view) { mv().displays[entity] = view; }
// On false the output is left untouched, so the return value has to be tested before the view is
// used.
bool view_display(tag_t entity, tag_t* view) {
  auto it = mv().displays.find(entity);
  if (it == mv().displays.end()) return false;
  *view = it->second;
  return true;
}
// Creates the entry if needed, which switches the layout to its merge list: until views are added
// to a new one, LAYOUT_ask_nth_view gives NULL_TAG for any position.
LayoutData& layout_data(tag_t layout) { return mv().layouts[layout]; }
void set_matrix_of(tag_t entity, tag_t matrix) { mv().matrix_of[entity] = matrix; }
void set_duplicate_matrix(tag_t matrix, tag_t existing) { mv().duplicates[matrix] = existing; }
// Reads three values from origin and nine from matrix, so both arrays must be at least that long.
// Setting the same tag again overwrites both.
void set_csys(tag_t csys, const double origin[3], const double matrix[9]) {
  auto& c = mv().csys[csys];
  std::copy_n(origin, 3, c.first.begin());
  std::copy_n(matrix, 9, c.second.begin());
}
// Switching off stores false and keeps the entry, which answers the same as having none.
void set_display_ineligible(tag_t entity, bool on) { mv().ineligible[entity] = on; }
}  // namespace zjhost::views

namespace zjhost::views::detail {
NoteOriginHook note_origin_hook = nullptr;  // set at load
}  // namespace zjhost::views::detail

// Both hooks are replaced together, so a caller that wants to change one must pass the other
// again. A null members hook sends dependents_of back to the dependence map.
void zjhost::views::set_annotation_hooks(NoteOriginHook origin, ContainerMembersHook members) {
  detail::note_origin_hook = origin;
  container_members_hook = members;
}
