// Display root services: the DISPLAY_root object of a 53/21 entity and the
// settings of the display root (tolerances, drawing colours, update modes,
// background, random colours, surface analysis, face analysis), its conversion
// data, the walks over cached and displayed views of a layout, the view data the
// curve tolerance reads, parametric views and the block mvcom.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

// Registers the DISPLAY_root class and its attributes, then serves the settings of display roots.
// Settings live in one record per root tag; most DISPLAY_ functions act on the root shown at the
// moment, found through current(), while those given a root object or a handle first turn it into
// a tag. Flags and curve data of views and layouts lie in maps beside the records. The
// initialisers run from top to bottom, so the class is registered before its attributes. A reset
// drops the records and the handles together.
Orv::OM::ClassId DISPLAY_rootClassId = zjhost::register_host_class("DISPLAY_root", "Orv::RM_entity");
Orv::OM::AttributeId DISPLAY_root_atts::show_face_edgesAttId =
    zjhost::attribute_id("DISPLAY_root", "show_face_edges", true);
Orv::OM::AttributeId DISPLAY_root_atts::hidden_face_edgesAttId =
    zjhost::attribute_id("DISPLAY_root", "hidden_face_edges", true);
Orv::OM::AttributeId DISPLAY_root_atts::face_edges_colorAttId =
    zjhost::attribute_id("DISPLAY_root", "face_edges_color", true);
Orv::OM::AttributeId DISPLAY_root_atts::face_edges_displayAttId =
    zjhost::attribute_id("DISPLAY_root", "face_edges_display", true);
Orv::OM::AttributeId DISPLAY_root_atts::hidden_colorAttId = zjhost::attribute_id("DISPLAY_root", "hidden_color", true);

Orv::DISPLAY_old_analysis_record::~DISPLAY_old_analysis_record() = default;

// Opaque handles the display hands out: each stands for its root (or layout).
struct DISPLAY_face_analysis_s {
  // The handle holds the tag instead of a pointer to the settings, so each use looks the record up
  // again and sees it even after it was replaced.
  tag_t root;
};
struct DISPLAY_root_session_s {
  // This handle also serves as the non-null answer for the background and random colour objects of
  // the same root.
  tag_t root;
};
struct DISPLAY_conversion_data_s {
  tag_t root;
};
struct DISPLAY_active_layout_s {
  tag_t layout;
};

namespace {

constexpr int kRootType = 53, kRootSubtype = 21;
// Written by DISPLAY__init_hidden_color; a newly created root starts with -1 instead.
constexpr int kHiddenColorDefault = 0;
// View-dependency records: the code of table index 25.
constexpr int kViewDependencyIndex = 25;

// The defaults, scale 1 and zeros, are what a view reports when it has neither set data nor a
// cache entry.
struct ViewCurveData {
  double scale = 1.0;
  double bounds[4] = {};
  double clip[4] = {};
};

struct DisplayRoots {
  // Keyed by root tag. An entry can also arise under NULL_TAG, when a setting is touched while
  // there is no display root; the saved member skips that one.
  std::map<tag_t, zjhost::views::DisplayRootData> roots;
  // An entry here takes precedence over the cache of the current layout for that view.
  std::map<tag_t, ViewCurveData> curve_data;
  // A view without an entry counts as not parametric.
  std::map<tag_t, bool> parametric;
  // A layout without an entry counts as persistent, so absence means the opposite here from what
  // it means in the map above.
  std::map<tag_t, bool> persistent;
  // Handles stay valid until the reset (one per root or layout).
  std::map<tag_t, std::unique_ptr<DISPLAY_face_analysis_s>> analyses;
  // Owned through unique_ptr so that the address given to callers stays the same while the map
  // grows.
  std::map<tag_t, std::unique_ptr<DISPLAY_root_session_s>> sessions;
  std::map<tag_t, std::unique_ptr<DISPLAY_conversion_data_s>> conversions;
  std::map<tag_t, std::unique_ptr<DISPLAY_active_layout_s>> actives;
  DISPLAY_root_session_s no_root_session{NULL_TAG};
};
// Created on first use and kept to the end of the process, so the static initialisers and the
// reset hook can rely on it.
DisplayRoots& state() {
  static auto* s = new DisplayRoots;
  return *s;
}

std::unique_ptr<Orv::RM_complex_record> make_old_analysis_record() {
  return std::make_unique<Orv::DISPLAY_old_analysis_record>();
}

// The comma operators fix the order: the block, then the complex record factory with its class,
// then the reset hook. The hook's assignment destroys the handles the maps own, so pointers handed
// out earlier end with it.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_block("mvcom", MVCOM_BYTES),
     zjhost::rm::register_complex_factory(
         DISPLAY_OLD_ANALYSIS_CLASS,
         zjhost::register_host_class("Orv::DISPLAY_old_analysis_record", "Orv::RM_complex_record"),
         &make_old_analysis_record),
     zjhost::register_reset_hook("views.display_root", [] { state() = DisplayRoots{}; }), true);

// Asks for the root tag at each call, so a change of display root takes effect at once. With no
// root the tag is NULL_TAG and the settings land in the record under that key, where they do not
// carry over to a root created later.
zjhost::views::DisplayRootData& current() { return zjhost::views::display_root_data(DISPLAY_ask_root_tag()); }

// Gives one handle per key: the first call creates it and later calls return the same pointer, so
// callers can compare handles. T{key} needs a type whose first member is the tag.
template <class T>
T* handle(std::map<tag_t, std::unique_ptr<T>>& map, tag_t key) {
  auto& slot = map[key];
  if (!slot) slot = std::make_unique<T>(T{key});
  return slot.get();
}

// A null object becomes NULL_TAG, which lets the callers pass a missing root on to enter and to
// their lookups without a check of their own.
tag_t root_tag_of(DISPLAY_root* root) { return root == nullptr ? NULL_TAG : OM_ask_object_tag(root); }

// The cached views of a layout by display sequence, then tag.
std::vector<tag_t> cached_views(tag_t layout) {
  // The sequence comes first in the pair, so the default pair order sorts by it and settles ties
  // by tag. With view 40 at sequence 2, view 12 at 2 and view 7 at 3, the result is 12, 40, 7.
  std::vector<std::pair<int, tag_t>> order;
  for (const auto& [view, entry] : zjhost::views::layout(layout).cache) order.emplace_back(entry.sequence, view);
  std::sort(order.begin(), order.end());
  std::vector<tag_t> views;
  for (const auto& item : order) views.push_back(item.second);
  return views;
}

}  // namespace

namespace zjhost::views {
// Creates a default record for an unknown root. Functions that must tell a known root from an
// unknown one use find on the map instead.
DisplayRootData& display_root_data(tag_t root) { return state().roots[root]; }
// Changes the class of an existing object; a tag without an object is left alone.
void make_display_root(tag_t entity) {
  if (auto* object = TAG_ask_pointer_of_tag(entity)) zjhost::set_object_class(object, DISPLAY_rootClassId);
}
// Copies four values from each array, so the caller's arrays need not outlive the call. The data
// holds for the view until it is set again or a reset comes.
void set_view_curve_data(tag_t view, double scale, const double bounds[4], const double clip[4]) {
  auto& d = state().curve_data[view];
  d.scale = scale;
  std::copy(bounds, bounds + 4, d.bounds);
  std::copy(clip, clip + 4, d.clip);
}
void set_parametric(tag_t view, bool on) { state().parametric[view] = on; }
void set_layout_persistent(tag_t layout, bool on) { state().persistent[layout] = on; }
}  // namespace zjhost::views

// Passes the root tag on even when it is NULL_TAG, whereas the quiet form answers null itself in
// that case and looks up through object_of_tag.
DISPLAY_root* DISPLAY__ask_root_object() {
  if (zjhost::enter("DISPLAY__ask_root_object")) return nullptr;
  return TAG_ask_pointer_of_tag(DISPLAY_ask_root_tag());
}
DISPLAY_root* DISPLAY__ask_root_object_quiet() {
  if (zjhost::enter("DISPLAY__ask_root_object_quiet")) return nullptr;
  const tag_t root = DISPLAY_ask_root_tag();
  return root == NULL_TAG ? nullptr : zjhost::object_of_tag(root);
}
// Creates the entity in the RM part of the context's root part, then makes it a display root step
// by step: class, hidden colour, default settings, and last the switch of the display to it.
tag_t DISPLAY_create_root_object() {
  if (zjhost::enter_j("DISPLAY_create_root_object")) return NULL_TAG;
  const tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_root_part());
  const tag_t root = zjhost::rm::create_entity(rm_part, kRootType, kRootSubtype);
  // Leaving here keeps the former display root and its settings in place.
  if (root == NULL_TAG) return NULL_TAG;
  // The class must be set before the attribute below, which belongs to DISPLAY_root and not to the
  // plain entity.
  zjhost::views::make_display_root(root);
  auto* object = TAG_ask_pointer_of_tag(root);
  OM_set_int(object, DISPLAY_root_atts::hidden_colorAttId, -1);
  // Assigns instead of relying on creation at first use, so any settings already stored under this
  // tag are replaced by defaults.
  state().roots[root] = zjhost::views::DisplayRootData{};
  // From here on current() leads to the new record.
  zjhost::views::set_display_root(root);
  return root;
}
// A null root clears the display root, as it turns into NULL_TAG. The part goes to enter_j alone;
// the display root is set for the display as a whole.
void PART_set_dss_root_of_part(tag_t part, DISPLAY_root* root) {
  if (zjhost::enter_j("PART_set_dss_root_of_part", part, root_tag_of(root))) return;
  zjhost::views::set_display_root(root_tag_of(root));
}
tag_t DISPLAY__ask_current_layout(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (zjhost::enter("DISPLAY__ask_current_layout", tag)) return NULL_TAG;
  // The displayed root is answered from the live display, other roots from their stored record.
  // The NULL_TAG test matters because a null root would otherwise equal the tag of an absent
  // display root.
  if (tag != NULL_TAG && tag == DISPLAY_ask_root_tag()) return zjhost::views::display().current_layout;
  auto it = state().roots.find(tag);
  return it == state().roots.end() ? NULL_TAG : it->second.current_layout;
}
logical DISPLAY__ask_root_has_rm_records(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (auto st = zjhost::enter("DISPLAY__ask_root_has_rm_records", tag)) return *st != 0;
  const auto* entity = zjhost::rm::find_entity(tag);
  if (entity == nullptr) return false;
  // A code counts when it has more records than its dead_ number: 3 records with dead_ at 2 answer
  // true, 3 with dead_ at 3 do not. The first such code ends the search.
  for (const auto& code : entity->codes())
    if (code.records.size() > code.dead_) return true;
  return false;
}
int DISPLAY_ask_vseq_of_tag(tag_t layout, tag_t view) {
  if (auto st = zjhost::enter("DISPLAY_ask_vseq_of_tag", layout, view)) return *st;
  // The sequence depends on the view alone; the layout only goes into enter.
  return DSS_VIEW_ask_active_vseq_of_tag(view);
}

void DISPLAY_set_current_layout(tag_t layout) {
  if (zjhost::enter("DISPLAY_set_current_layout", layout)) return;
  // Both places must be written: the record is what gets saved and what answers once another root
  // is displayed, the display is what answers for the root now shown.
  current().current_layout = layout;
  zjhost::views::display().current_layout = layout;
}
void DISPLAY_set_width_display(logical on) {
  if (zjhost::enter("DISPLAY_set_width_display", on)) return;
  current().width_display = on;
}
// Reads the record directly, without going through enter, as DISPLAY_ask_font_mode does too.
logical DISPLAY_ask_width_display() { return current().width_display; }
double DISPLAY_ask_curve_tol() {
  if (zjhost::enter("DISPLAY_ask_curve_tol")) return 0.0;
  return current().curve_tol;
}
void DISPLAY_set_curve_tol(double tol) {
  if (zjhost::enter("DISPLAY_set_curve_tol", tol)) return;
  current().curve_tol = tol;
}
int DISPLAY_ask_font_mode() { return current().font_mode; }
void DISPLAY_set_font_mode(int mode) {
  if (zjhost::enter("DISPLAY_set_font_mode", mode)) return;
  current().font_mode = mode;
}
void DISPLAY_set_analysis_data(const SRFANL_data_s* data) {
  if (zjhost::enter("DISPLAY_set_analysis_data")) return;
  // Copies the whole structure, so data must not be null and may be released afterwards. The flag
  // beside it makes DISPLAY_has_analysis_data answer true and is what the saved record is tied to.
  current().analysis = *data;
  current().has_analysis = true;
}
logical DISPLAY_has_analysis_data() {
  if (auto st = zjhost::enter("DISPLAY_has_analysis_data")) return *st != 0;
  return current().has_analysis;
}
// Hands over the record without looking at has_analysis, so before any write the caller receives
// its initial content. On an early return the caller's structure stays untouched.
void SRFANL_read_rec(SRFANL_data_s* data) {
  if (zjhost::enter("SRFANL_read_rec")) return;
  *data = current().analysis;
}
// Has the same effect as DISPLAY_set_analysis_data and writes the same record, so whichever is
// called last wins.
void SRFANL_write_rec(const SRFANL_data_s* data) {
  if (zjhost::enter("SRFANL_write_rec")) return;
  current().analysis = *data;
  current().has_analysis = true;
}
// The two values go to enter_j and are not kept in the root's settings.
void DISPLAY_set_trans_scalar_data(double r1, double r2) { zjhost::enter_j("DISPLAY_set_trans_scalar_data", r1, r2); }
void DISPLAY_set_drawing_monochrome_display(logical on) {
  if (zjhost::enter("DISPLAY_set_drawing_monochrome_display", on)) return;
  current().monochrome = on;
}
logical DISPLAY_ask_drawing_monochrome_display() {
  if (auto st = zjhost::enter("DISPLAY_ask_drawing_monochrome_display")) return *st != 0;
  return current().monochrome;
}
void DISPLAY_set_drawing_system_color(int color) {
  if (zjhost::enter("DISPLAY_set_drawing_system_color", color)) return;
  current().system_color = color;
}
void DISPLAY_set_drawing_preselection_color(int color) {
  if (zjhost::enter("DISPLAY_set_drawing_preselection_color", color)) return;
  current().preselection_color = color;
}
void DISPLAY_set_drawing_foreground_color(int color) {
  if (zjhost::enter("DISPLAY_set_drawing_foreground_color", color)) return;
  current().foreground_color = color;
}
void DISPLAY_set_drawing_background_color(int color) {
  if (zjhost::enter("DISPLAY_set_drawing_background_color", color)) return;
  current().background_color = color;
}
void DISPLAY_set_drawing_width_display(logical on) {
  if (zjhost::enter("DISPLAY_set_drawing_width_display", on)) return;
  // A setting of its own, apart from width_display, which DISPLAY_set_width_display writes.
  current().drawing_width_display = on;
}
void DISPLAY_set_view_triad_visibility(logical on) {
  if (zjhost::enter("DISPLAY_set_view_triad_visibility", on)) return;
  current().triad_visible = on;
}
void DISPLAY_ask_shaded_tol(double* edge, double* chord, double* angle) {
  const auto& d = current();
  *edge = d.shaded_tol[0];
  *chord = d.shaded_tol[1];
  *angle = d.shaded_tol[2];
  // Called after the outputs are filled and with its result ignored, so the caller gets the stored
  // tolerances whatever enter yields.
  zjhost::enter("DISPLAY_ask_shaded_tol");
}
// There is one set of three tolerances per root. The kind is not part of the key, so a call for
// one kind overwrites what a call for another has set.
void DISPLAY_set_shaded_tol(int kind, double edge, double chord, double angle) {
  if (zjhost::enter_j("DISPLAY_set_shaded_tol", kind, edge, chord, angle)) return;
  auto& d = current();
  d.shaded_tol[0] = edge;
  d.shaded_tol[1] = chord;
  d.shaded_tol[2] = angle;
}
int DISPLAY_ask_adv_vis_update_mode() {
  if (auto st = zjhost::enter("DISPLAY_ask_adv_vis_update_mode")) return *st;
  return current().adv_vis_update_mode;
}
void DISPLAY_set_adv_vis_update_mode(int mode) {
  if (zjhost::enter("DISPLAY_set_adv_vis_update_mode", mode)) return;
  current().adv_vis_update_mode = mode;
}
int DISPLAY_ask_shade_update_mode() {
  if (auto st = zjhost::enter("DISPLAY_ask_shade_update_mode")) return *st;
  return current().shade_update_mode;
}
// The returned pointer is the root's session handle, used as a sign that the object exists, and
// not the background data. Unknown roots give null, and find keeps the question from creating a
// record for them.
void* DISPLAY__ask_background_object(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (zjhost::enter("DISPLAY__ask_background_object", tag)) return nullptr;
  auto it = state().roots.find(tag);
  return it != state().roots.end() && it->second.background_object ? handle(state().sessions, tag) : nullptr;
}
void DISPLAY_set_default_background() {
  if (zjhost::enter_j("DISPLAY_set_default_background")) return;
  // Raises the flag for the displayed root; DISPLAY__ask_background_object answers non-null for
  // that root from then on.
  current().background_object = true;
}
void DISPLAY_set_background_type(int which, int type) {
  if (zjhost::enter_j("DISPLAY_set_background_type", which, type)) return;
  // There are two slots, 0 and 1; any other index is ignored, which keeps the write inside the
  // array.
  if (which >= 0 && which < 2) current().background_type[which] = type;
}
// Works like the background query with its own flag. When both flags are set, the two queries
// return the same pointer, as both use the session handle.
void* DISPLAY__ask_random_color_object(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (zjhost::enter("DISPLAY__ask_random_color_object", tag)) return nullptr;
  auto it = state().roots.find(tag);
  return it != state().roots.end() && it->second.random_color_object ? handle(state().sessions, tag) : nullptr;
}
void DISPLAY_set_default_random_color() {
  if (zjhost::enter_j("DISPLAY_set_default_random_color")) return;
  current().random_color_object = true;
}
void DISPLAY__init_hidden_color() {
  if (zjhost::enter_j("DISPLAY__init_hidden_color")) return;
  // The hidden colour is an attribute of the root object and not part of the settings record, so
  // there has to be an object to write to; without one the call does nothing.
  if (auto* root = DISPLAY__ask_root_object_quiet()) OM_set_int(root, DISPLAY_root_atts::hidden_colorAttId, kHiddenColorDefault);
}
void DISPLAY_set_hidden_color(int color) {
  if (zjhost::enter_j("DISPLAY_set_hidden_color", color)) return;
  if (auto* root = DISPLAY__ask_root_object_quiet()) OM_set_int(root, DISPLAY_root_atts::hidden_colorAttId, color);
}
// This call and the hardware shade, update mode and analysis tolerance calls after it end in
// enter_j: they alter neither the shaded tolerances nor the face analysis of the root.
void DSS_REND_set_hw_shading_tol(int kind, double edge, double chord, double angle) {
  zjhost::enter_j("DSS_REND_set_hw_shading_tol", kind, edge, chord, angle);
}
void DSS_REND_reset_hwshade_scale() { zjhost::enter_j("DSS_REND_reset_hwshade_scale"); }
void DISPLAY_set_shaded_upd_mode_def() { zjhost::enter_j("DISPLAY_set_shaded_upd_mode_def"); }
void DSS_REND_set_analysis_tol(int kind, double edge, double chord, double angle, double width) {
  zjhost::enter_j("DSS_REND_set_analysis_tol", kind, edge, chord, angle, width);
}
void DSS_REND_reset_analysis_scale() { zjhost::enter_j("DSS_REND_reset_analysis_scale"); }

// Answers null unless the root has a record with has_face_analysis set, so callers must test the
// result before passing it to the functions below, which follow the handle without a check.
DISPLAY_face_analysis_s* DISPLAY__ask_face_analysis(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (zjhost::enter("DISPLAY__ask_face_analysis", tag)) return nullptr;
  auto it = state().roots.find(tag);
  if (it == state().roots.end() || !it->second.has_face_analysis) return nullptr;
  return handle(state().analyses, tag);
}
namespace {
// Goes from the handle's tag to the record at each call. The reference is for immediate use, since
// a reset removes the record behind it.
zjhost::views::FaceAnalysis& fa_of(DISPLAY_face_analysis_s* fa) {
  return zjhost::views::display_root_data(fa->root).face_analysis;
}
}  // namespace
int DISPLAY__ask_surf_anal_fineness(DISPLAY_face_analysis_s* fa) {
  // enter comes before the handle is used, so an early return does not touch fa. The other face
  // analysis functions keep this order.
  if (auto st = zjhost::enter("DISPLAY__ask_surf_anal_fineness")) return *st;
  return fa_of(fa).fineness;
}
void DISPLAY__set_surf_anal_fineness(DISPLAY_face_analysis_s* fa, int fineness) {
  if (zjhost::enter("DISPLAY__set_surf_anal_fineness", fineness)) return;
  fa_of(fa).fineness = fineness;
}
void DISPLAY__set_anal_facet_chord_tol(DISPLAY_face_analysis_s* fa, double tol) {
  if (zjhost::enter("DISPLAY__set_anal_facet_chord_tol", tol)) return;
  fa_of(fa).chord_tol = tol;
}
void DISPLAY__set_anal_facet_edge_tol(DISPLAY_face_analysis_s* fa, double tol) {
  if (zjhost::enter("DISPLAY__set_anal_facet_edge_tol", tol)) return;
  fa_of(fa).edge_tol = tol;
}
void DISPLAY__set_anal_facet_angle_tol(DISPLAY_face_analysis_s* fa, double tol) {
  if (zjhost::enter("DISPLAY__set_anal_facet_angle_tol", tol)) return;
  fa_of(fa).angle_tol = tol;
}
void DISPLAY__set_anal_facet_width_tol(DISPLAY_face_analysis_s* fa, double tol) {
  if (zjhost::enter("DISPLAY__set_anal_facet_width_tol", tol)) return;
  fa_of(fa).width_tol = tol;
}
int DISPLAY__ask_analysis_refl_type(DISPLAY_face_analysis_s* fa) {
  if (auto st = zjhost::enter("DISPLAY__ask_analysis_refl_type")) return *st;
  return fa_of(fa).refl_type;
}
void DISPLAY__set_analysis_refl_type(DISPLAY_face_analysis_s* fa, int type) {
  if (zjhost::enter("DISPLAY__set_analysis_refl_type", type)) return;
  fa_of(fa).refl_type = type;
}
void DISPLAY__set_analysis_reflectivity(DISPLAY_face_analysis_s* fa, int reflectivity) {
  if (zjhost::enter("DISPLAY__set_analysis_reflectivity", reflectivity)) return;
  fa_of(fa).reflectivity = reflectivity;
}
void DISPLAY__set_analysis_refl_move_type(DISPLAY_face_analysis_s* fa, int type) {
  if (zjhost::enter("DISPLAY__set_analysis_refl_move_type", type)) return;
  fa_of(fa).refl_move_type = type;
}
void DISPLAY__set_analysis_refl_move_position(DISPLAY_face_analysis_s* fa, int position) {
  if (zjhost::enter("DISPLAY__set_analysis_refl_move_position", position)) return;
  fa_of(fa).refl_move_position = position;
}
void DISPLAY__set_analysis_refl_smooth_lines(DISPLAY_face_analysis_s* fa, int smooth) {
  if (zjhost::enter("DISPLAY__set_analysis_refl_smooth_lines", smooth)) return;
  fa_of(fa).refl_smooth_lines = smooth;
}
void DISPLAY__set_analysis_refl_user_image_name(DISPLAY_face_analysis_s* fa, const char* name) {
  if (zjhost::enter("DISPLAY__set_analysis_refl_user_image_name", name)) return;
  // A null name is taken as empty text, which clears the stored image name.
  const char* text = name == nullptr ? "" : name;
  // A name of exactly the maximum length is accepted. A longer one is reported and dropped whole,
  // not cut, so the former name stays.
  if (std::strlen(text) > static_cast<std::size_t>(DISPLAY_REFL_IMAGE_NAME_MAX)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "DISPLAY__set_analysis_refl_user_image_name: name over %d characters",
                   DISPLAY_REFL_IMAGE_NAME_MAX);
    return;
  }
  fa_of(fa).refl_image_name = text;
}

// Hands out a session for any root, even a null one, which gets the handle kept under NULL_TAG; a
// null result thus comes from enter alone.
DISPLAY_root_session_s* DISPLAY__ask_root_session(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (zjhost::enter("DISPLAY__ask_root_session", tag)) return nullptr;
  return handle(state().sessions, tag);
}
DISPLAY_conversion_data_s* DISPLAY__ask_conversion_data(DISPLAY_root_session_s* session) {
  if (zjhost::enter("DISPLAY__ask_conversion_data") || session == nullptr) return nullptr;
  auto it = state().roots.find(session->root);
  // Either source is enough: the flag in the root's own record, or the HRT conversion data, which
  // is not tied to a root.
  const bool present = (it != state().roots.end() && it->second.conversion_data) ||
                       zjhost::views::hrt_conversion_data().present;
  return present ? handle(state().conversions, session->root) : nullptr;
}
// Clears both sources that DISPLAY__ask_conversion_data looks at; if one were left, that function
// would go on handing out a handle. A handle given out before stays allocated until the reset.
void DISPLAY__delete_conversion_data(DISPLAY_root* root) {
  const tag_t tag = root_tag_of(root);
  if (zjhost::enter_j("DISPLAY__delete_conversion_data", tag)) return;
  zjhost::views::display_root_data(tag).conversion_data = false;
  zjhost::views::hrt_conversion_data() = zjhost::views::HrtConversionData{};
}

void LAYOUT_for_all_cached_views(tag_t layout, LAYOUT_cached_view_fn_t fn, void* data) {
  if (zjhost::enter("LAYOUT_for_all_cached_views", layout)) return;
  // The loop runs over a sorted copy of the tags, so a callback may change the cache without
  // upsetting the walk. A false result from the callback ends it.
  for (tag_t view : cached_views(layout))
    if (!fn(view, data)) break;
}
void DISPLAY_for_all_views_in_layout(tag_t layout, DISPLAY_view_fn_t fn, void* data) {
  if (zjhost::enter("DISPLAY_for_all_views_in_layout", layout)) return;
  const int n = LAYOUT_ask_num_views_in_layout(layout);
  std::vector<tag_t> views;
  // Views are numbered from 1 to n inclusive. The tags are gathered before the first callback,
  // because a callback that adds or removes views could shift the numbering and make the walk skip
  // or repeat one.
  for (int i = 1; i <= n; ++i) views.push_back(LAYOUT_ask_nth_view(layout, i));
  for (tag_t view : views)
    if (!fn(view, data)) break;
}
logical LAYOUT_ask_persistent(tag_t layout) {
  if (auto st = zjhost::enter("LAYOUT_ask_persistent", layout)) return *st != 0;
  auto it = state().persistent.find(layout);
  // Layouts that set_layout_persistent has not named are persistent by default.
  return it == state().persistent.end() ? true : it->second;
}
void DISPLAY_delete_temporary_layout(tag_t layout) { zjhost::enter_j("DISPLAY_delete_temporary_layout", layout); }
void DISPLAY_cleanup_temporary_views(tag_t part) { zjhost::enter_j("DISPLAY_cleanup_temporary_views", part); }
DISPLAY_active_layout_s* DISPLAY__ask_layout_from_tag(DISPLAY_root* root, tag_t layout) {
  if (zjhost::enter("DISPLAY__ask_layout_from_tag", root_tag_of(root), layout)) return nullptr;
  // The current layout is the one layout that has a handle; other tags give null. The root plays
  // no part in the choice.
  if (layout == NULL_TAG || layout != zjhost::views::display().current_layout) return nullptr;
  return handle(state().actives, layout);
}
int DISPLAY_ask_active_layout_num_views(const DISPLAY_active_layout_s* active) {
  if (auto st = zjhost::enter("DISPLAY_ask_active_layout_num_views")) return *st;
  // The handle is tested for null only. The count comes from the display's single active list and
  // not from the layout stored in the handle.
  return active == nullptr ? 0 : static_cast<int>(zjhost::views::display().active.size());
}
void DISPLAY_delete_active_views() {
  if (zjhost::enter_j("DISPLAY_delete_active_views")) return;
  // Empties the list that DISPLAY_ask_active_layout_num_views counts, so that count drops to 0;
  // layout caches are not touched.
  zjhost::views::display().active.clear();
}
int ES_VDG_get_dependent_rtc() {
  if (auto st = zjhost::enter("ES_VDG_get_dependent_rtc")) return *st;
  return zjhost::rm::rtc(kViewDependencyIndex);
}

namespace {
// What the display shows of a view: what a test set, else, for a view cached in the
// current layout, its cache's scale, bounds and clipping, else scale 1 and zeros.
ViewCurveData curve_data_of(tag_t view) {
  auto it = state().curve_data.find(view);
  // Set data is returned as a whole and not mixed with the cache: scale, bounds and clipping come
  // from the same source.
  if (it != state().curve_data.end()) return it->second;
  ViewCurveData d;
  const Orv::LAYOUT_view_cache* cache =
      zjhost::views::detail::view_cache(zjhost::views::display().current_layout, view);
  if (cache == nullptr) return d;
  d.scale = cache->scale;
  std::copy(cache->bounds, cache->bounds + 4, d.bounds);
  std::copy(cache->xy_clip, cache->xy_clip + 4, d.clip);
  return d;
}
}  // namespace

double DSS_VIEW_ask_scale(tag_t view) {
  // Gives 1.0, the same scale an unknown view has, so a caller that divides by it does not meet a
  // zero.
  if (zjhost::enter("DSS_VIEW_ask_scale", view)) return 1.0;
  return curve_data_of(view).scale;
}
// The bounds are copied before enter is called and its result is ignored, so all four values are
// filled in every case. The clipping query below does the same.
void DSS_VIEW_ask_displayed_bounds(tag_t view, double bounds[4]) {
  const ViewCurveData d = curve_data_of(view);
  std::copy(d.bounds, d.bounds + 4, bounds);
  zjhost::enter("DSS_VIEW_ask_displayed_bounds", view);
}
void DSS_VIEW_ask_xy_clipping(tag_t view, double clip[4]) {
  const ViewCurveData d = curve_data_of(view);
  std::copy(d.clip, d.clip + 4, clip);
  zjhost::enter("DSS_VIEW_ask_xy_clipping", view);
}
logical VIEW_is_parametric(tag_t view) {
  if (auto st = zjhost::enter("VIEW_is_parametric", view)) return *st != 0;
  auto it = state().parametric.find(view);
  // Needs both an entry and a true value, so a view that was switched off and one that was not
  // mentioned answer alike.
  return it != state().parametric.end() && it->second;
}
// The shaded and hidden edge calls for a view hand their arguments to enter_j and store nothing
// here.
void VIEW_init_shaded_edge_attributes(tag_t view) { zjhost::enter_j("VIEW_init_shaded_edge_attributes", view); }
void VIEW_set_shaded_edge_style(tag_t view, int style) { zjhost::enter_j("VIEW_set_shaded_edge_style", view, style); }
void VIEW_set_shaded_edge_color(tag_t view, int color) { zjhost::enter_j("VIEW_set_shaded_edge_color", view, color); }
void VIEW_set_hidden_edge_style(tag_t view, int style) { zjhost::enter_j("VIEW_set_hidden_edge_style", view, style); }

// ---- what a saved part keeps of its display roots ---------------------------
namespace {
using zjhost::saved::json;
using zjhost::views::DisplayRootData;
using zjhost::views::FaceAnalysis;
using zjhost::views::detail::read_fields;
using zjhost::views::detail::saved_link;
using zjhost::views::detail::saved_record;
using zjhost::views::detail::saved_value;
using zjhost::views::detail::saved_values;
using zjhost::views::detail::SavedField;
using zjhost::views::detail::write_fields;

// Used for each element of the slots list in the analysis record, in writing and in reading alike.
const std::vector<SavedField<SRFANL_slot_s>>& slot_fields() {
  static const std::vector<SavedField<SRFANL_slot_s>> fields = {
      saved_value("mode", &SRFANL_slot_s::mode),
      saved_value("r1", &SRFANL_slot_s::r1),
      saved_value("r2", &SRFANL_slot_s::r2),
      saved_value("g1", &SRFANL_slot_s::g1),
      saved_value("g2", &SRFANL_slot_s::g2),
      saved_values("extra", &SRFANL_slot_s::extra),
      saved_value("blend_sharp_color", &SRFANL_slot_s::blend_sharp_color),
      saved_value("num_colors", &SRFANL_slot_s::num_colors),
  };
  return fields;
}

// The surface-analysis record: its values, then its nine slots (an empty object for a
// slot of zeros).
const std::vector<SavedField<SRFANL_data_s>>& analysis_fields() {
  static const std::vector<SavedField<SRFANL_data_s>> fields = {
      saved_value("m0", &SRFANL_data_s::m0),
      saved_values("e", &SRFANL_data_s::e),
      saved_values("f", &SRFANL_data_s::f),
      saved_value("g1", &SRFANL_data_s::g1),
      saved_value("g2", &SRFANL_data_s::g2),
      saved_value("r1", &SRFANL_data_s::r1),
      saved_value("r2", &SRFANL_data_s::r2),
      saved_value("t", &SRFANL_data_s::t),
      saved_value("u", &SRFANL_data_s::u),
      saved_values("k", &SRFANL_data_s::k),
      saved_value("w1", &SRFANL_data_s::w1),
      saved_value("mode", &SRFANL_data_s::mode),
      saved_value("blend_sharp_color", &SRFANL_data_s::blend_sharp_color),
      saved_value("num_colors", &SRFANL_data_s::num_colors),
      {"slots",
       [](const SRFANL_data_s& s, const zjhost::saved::Codec& c) -> json {
         // The list is positional: each slot adds one element, and a slot with nothing to write
         // adds an empty object so that later slots keep their index. If just slot 2 has values,
         // the list is two empty objects, the slot, and six more empty objects.
         json out = json::array();
         bool any = false;
         for (const SRFANL_slot_s& slot : s.slots) {
           json v = write_fields(slot, slot_fields(), c);
           any = any || !v.is_null();
           out.push_back(v.is_null() ? json::object() : std::move(v));
         }
         // When no slot wrote anything the result is null instead of nine empty objects.
         return any ? out : json();
       },
       [](SRFANL_data_s& s, const json& j, const zjhost::saved::Codec& c) {
         // The list is requested with a length of 9, matching the fixed loop below, which indexes
         // it by slot number.
         const json& slots = zjhost::saved::as_list(j, 9, "slots");
         for (std::size_t n = 0; n < 9; ++n) read_fields(s.slots[n], slots[n], slot_fields(), c, "a slot");
       }},
      saved_value("x", &SRFANL_data_s::x),
      saved_value("current_slot", &SRFANL_data_s::current_slot),
  };
  return fields;
}

const std::vector<SavedField<FaceAnalysis>>& face_analysis_fields() {
  static const std::vector<SavedField<FaceAnalysis>> fields = {
      saved_value("fineness", &FaceAnalysis::fineness),
      saved_value("chord_tol", &FaceAnalysis::chord_tol),
      saved_value("edge_tol", &FaceAnalysis::edge_tol),
      saved_value("angle_tol", &FaceAnalysis::angle_tol),
      saved_value("width_tol", &FaceAnalysis::width_tol),
      saved_value("refl_type", &FaceAnalysis::refl_type),
      saved_value("reflectivity", &FaceAnalysis::reflectivity),
      saved_value("refl_move_type", &FaceAnalysis::refl_move_type),
      saved_value("refl_move_position", &FaceAnalysis::refl_move_position),
      saved_value("refl_smooth_lines", &FaceAnalysis::refl_smooth_lines),
      {"refl_image_name",
       [](const FaceAnalysis& f, const zjhost::saved::Codec& c) -> json {
         // An empty name is written as null; other names go through the codec's text conversion,
         // which the reader below applies in turn.
         return f.refl_image_name.empty() ? json() : c.text(f.refl_image_name);
       },
       [](FaceAnalysis& f, const json& j, const zjhost::saved::Codec& c) {
         std::string name = c.text(j);
         // Holds a loaded name to the limit of the setter. An embedded zero character is refused
         // because the setter takes a C string and could not have stored one. The check comes
         // before the assignment, so a bad value leaves the name as it was.
         if (name.size() > static_cast<std::size_t>(DISPLAY_REFL_IMAGE_NAME_MAX) || name.find('\0') != std::string::npos)
           throw zjhost::saved::BadValue("refl_image_name is a text of at most 272 characters");
         f.refl_image_name = std::move(name);
       }},
  };
  return fields;
}

// The settings of a display root. The shade update mode is the host's own; the face
// analysis is written when the root has one (an empty object for one of defaults).
const std::vector<SavedField<DisplayRootData>>& root_fields() {
  // current_layout is a tag and so goes through saved_link, unlike the plain values. Each
  // saved_record entry ties a has_ flag to its data and to the table for the nested fields, so a
  // new member of the nested type belongs in that table and not here.
  static const std::vector<SavedField<DisplayRootData>> fields = {
      saved_link("current_layout", &DisplayRootData::current_layout),
      saved_value("curve_tol", &DisplayRootData::curve_tol),
      saved_value("font_mode", &DisplayRootData::font_mode),
      saved_value("width_display", &DisplayRootData::width_display),
      saved_record("analysis", &DisplayRootData::has_analysis, &DisplayRootData::analysis, &analysis_fields),
      saved_values("shaded_tol", &DisplayRootData::shaded_tol),
      saved_value("monochrome", &DisplayRootData::monochrome),
      saved_value("system_color", &DisplayRootData::system_color),
      saved_value("preselection_color", &DisplayRootData::preselection_color),
      saved_value("foreground_color", &DisplayRootData::foreground_color),
      saved_value("background_color", &DisplayRootData::background_color),
      saved_value("drawing_width_display", &DisplayRootData::drawing_width_display),
      saved_value("triad_visible", &DisplayRootData::triad_visible),
      saved_value("adv_vis_update_mode", &DisplayRootData::adv_vis_update_mode),
      saved_value("background_object", &DisplayRootData::background_object),
      saved_values("background_type", &DisplayRootData::background_type),
      saved_value("random_color_object", &DisplayRootData::random_color_object),
      saved_record("face_analysis", &DisplayRootData::has_face_analysis, &DisplayRootData::face_analysis,
                   &face_analysis_fields),
      saved_value("conversion_data", &DisplayRootData::conversion_data),
  };
  return fields;
}

[[maybe_unused]] const bool kSavedRoots = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    zjhost::views::detail::record_member<DisplayRootData>(
        "display_root_data",
        [](tag_t t) -> const DisplayRootData* {
          auto it = state().roots.find(t);
          // The record under NULL_TAG is held back: it arises when settings are used without a
          // display root and belongs to no entity. Looking up with find also keeps saving from
          // creating records.
          return it == state().roots.end() || t == NULL_TAG ? nullptr : &it->second;
        },
        &zjhost::views::display_root_data, &root_fields));
}  // namespace
