// Views, drawings and display of the host: view members with their boundaries,
// the host's own view and drawing release conversions, view-dependent geometry and
// the display attributes of entities.
//
// The view-member objects, boundaries and segments are kept by the stand-in per view
// tag (tests set them up); the release conversions and display services are
// recorded calls. ES_VDG_remove deletes a view-dependent geometry entity (type 52) at
// once; any other entity only loses its dependence on the view given (all views for
// none) and stays.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

namespace Orv::Drawing {

// One segment of a view boundary; the stand-in names it by an id.
class ZJHOST_API ViewBoundarySegment {
 public:
  // Brings one boundary segment to the form of QJ7.5. Recorded as
  // "Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75(<id>)".
  static void ConvertBoundarySegmentToQJ75(ViewBoundarySegment* segment);
  int id_ = 0;
};

// The boundary of a view member: its array of segments, where a slot may be null.
class ZJHOST_API ViewBoundary {
 public:
  const std::vector<ViewBoundarySegment*>& GetSegments() const { return segments_; }
  std::vector<ViewBoundarySegment*> segments_;
};

// The view-member object of a member view (its view-data class is
// ViewMemberClassId, a subclass of VIEW_parametric_base).
extern ZJHOST_API OM::ClassId ViewMemberClassId;
class ZJHOST_API ViewMember {
 public:
  // The view-member object of a view, null when it has none.
  static ViewMember* GetViewMemberObject(tag_t view);
  // The member's boundary, null when it has none.
  ViewBoundary* GetBoundary() const { return boundary_; }
  // Release conversions of one member view (recorded calls).
  static void ConvertQJ5MemberView(tag_t view);
  static void ConvertMemberViewVersion(tag_t view, int version);

  ViewBoundary* boundary_ = nullptr;
  std::uint16_t version_ = 0;   // the member object's own version
  tag_t modelOfView_ = NULL_TAG;  // m_modelOfViewAttId
  tag_t labelNote_ = NULL_TAG;    // the note of the member's view label (0 none)
  // Sets the two-way model-of-view reference (0 clears it).
  void SetModelOfView(tag_t model);
};

// Auxiliary views: the hinge line of a view's reference object (kept per object).
class ZJHOST_API ViewAuxiliary {
 public:
  static tag_t GetHingeLine(tag_t reference_object);
  // Sets the two-way reference m_hingeLineAttId (0 clears it).
  static void SetHingeLine(tag_t reference_object, tag_t line);
};

// Conversions of solids in drawings (recorded calls).
class ZJHOST_API SolidInView {
 public:
  // The release step of a part's solids in views (release_steps.h).
  static void ConvertPart();
  // The drafting bodies of a view (set per view).
  static std::vector<tag_t> GetDraftingBodiesOfView(tag_t view);
  static void ConvertDrawing(tag_t drawing);
  static void ConvertSolid(tag_t body);
  // Whether the solid shows in the view (zjhost::views::set_solid_visibility).
  static bool AskVisibilityOfSolid(tag_t solid, tag_t view);
};

}  // namespace Orv::Drawing

// True when the view is a member view of a drafting drawing (set per view).
ZJHOST_API logical VIEW_is_drafting_member(tag_t view);
// Ortho-normalises the view's matrix (recorded).
ZJHOST_API void ES_VIEW_ortho_normalize(tag_t view);
// Removes the dependence of an entity on a view (every view when `view` is null): an
// entity of record type 52 (view-dependent geometry) is deleted now; any other entity
// stays and loses only its view-link records (code index 25) to that view (all of them
// for no view). Returns whether the entity was view dependent.
ZJHOST_API logical ES_VDG_remove(tag_t entity, tag_t view);

// Display attributes of entities (recorded calls).
ZJHOST_API void ES_remove_display_attributes(tag_t entity);
ZJHOST_API void ES_convert_translucency(tag_t entity);
ZJHOST_API void ES_remove_reflectivity(tag_t entity);
ZJHOST_API void ES_set_object_blank_status(tag_t entity, int blanked);
// Maps a point of the view's clip box into the drawing's space (recorded; the point
// comes back as it is unless a test queues three reals under "map526").
ZJHOST_API void map526(const double* point, const tag_t* drawing, const tag_t* view, double* out);
// Old drafting mappings between model, views and drawing (out may not alias point).
// map517: a model point into the view's plane: the view's matrix (rows) times the
// point, times the view's scale (the entity is accepted and not used). map516: a
// point of the view's plane onto the drawing: plus the view's origin. map520: a point
// of the drawing (seen in `from_view`, not used) into the member view `to_view`: minus
// its origin. A view never set has the identity matrix, scale 1 and origin 0.
ZJHOST_API void map516(const double* point, const tag_t* view, double* out);
ZJHOST_API void map517(const double* point, const tag_t* entity, const tag_t* view, double* out);
ZJHOST_API void map520(const double* point, const tag_t* from_view, const tag_t* to_view, double* out);

// ---------------------------------------------------------------------------
// Views (type 60)
// ---------------------------------------------------------------------------
// A view entity's object takes class VIEW_base (RM_change_entity_class); its view type
// is the entity's subtype (VIEW_ask_type, VIEW_change_type). A view that
// is converted carries a view-data object of a VIEW_base subclass, which
// VIEW_init_view attaches; the stand-in keeps every view setting beside it, per view.
// The view types and the classes VIEW_ask_subclass_from_type gives: 7 VIEW_modeling,
// 10 VIEW_drawing, the drafting types 0 to 6, 12, 14 and 15 the member view class,
// any other type VIEW_base.
extern ZJHOST_API Orv::OM::ClassId VIEW_baseClassId;
extern ZJHOST_API Orv::OM::ClassId VIEW_modelingClassId;
extern ZJHOST_API Orv::OM::ClassId VIEW_cannedClassId;  // a VIEW_modeling
extern ZJHOST_API Orv::OM::ClassId VIEW_parametric_baseClassId;
extern ZJHOST_API Orv::OM::ClassId VIEW_drawingClassId;  // a VIEW_parametric_base

// Optional attributes of a modeling view's view-data object (old lighting settings).
struct ZJHOST_API VIEW_modeling {
  static Orv::OM::AttributeId hwlit_shininess_dataAttId;  // real
  static Orv::OM::AttributeId display_modeAttId;          // int
  static Orv::OM::AttributeId shading_typeAttId;          // int
  static Orv::OM::AttributeId two_sided_light_dataAttId;  // int
};

// Perspective of a view: bit 0 of the flag word on, and its distance.
struct DSS_perspective_t {
  int flags = 0;
  double distance = 0.0;
};

// One lightweight shade record: background file, 8 reals, 5 ints (the first is the
// record's kind) and the flag that follows them.
struct VIEW_lw_data_s {
  char file_name[133] = {};
  double reals[8] = {};
  int ints[5] = {};
  logical flag = false;
};
constexpr int VIEW_LW_SLOTS = 6;

namespace Orv {
// The old view record's complex record (code 6357410): 24 reals (matrix 9, origin 3,
// scale, perspective vector 3, xy clip 4, reference point 3, drawing scale) and one
// int. An old record may hold fewer values than that.
class ZJHOST_API VIEW_old_view_record : public RM_complex_record {
 public:
  ~VIEW_old_view_record() override;
  std::vector<double> reals;
  std::vector<int> ints;
};
// An old shade record's complex record (code 2842694): the background file
// (Orv::SHADNG::bgfileAttId), then reals and ints (8 and 5 in a whole record).
class ZJHOST_API SHADNG_shade_record : public RM_complex_record {
 public:
  ~SHADNG_shade_record() override;
  std::string bgfile;
  std::vector<double> reals;
  std::vector<int> ints;
};
}  // namespace Orv

// Class and view data.
ZJHOST_API void VIEW_init_view(Orv::OM::Object* view, Orv::OM::ClassId cls, int flags);
ZJHOST_API Orv::OM::ClassId VIEW_ask_subclass_from_type(int type);
// The view type of an old (pre-V12) type: a queued answer, else the old type.
ZJHOST_API int VIEW_map_pre_v12_type(int old_type);
// The view-data object of a view, null while the view is in the old record form
// (the stand-in's accessor of what the host's view object holds).
ZJHOST_API Orv::OM::Object* VIEW_ask_view_data(tag_t view);
// The kind of a modeling view's own shade-data object; false when it has none.
ZJHOST_API logical VIEW_ask_modeling_shade_data_kind(tag_t view, int* kind);
ZJHOST_API logical VIEW_is_type(tag_t view, Orv::OM::ClassId cls);
ZJHOST_API int VIEW_ask_type(tag_t view);
ZJHOST_API void VIEW_change_type(tag_t view, int type);
ZJHOST_API logical VIEW_is_canned(tag_t view);
ZJHOST_API void VIEW_change_canned_to_model(tag_t view);

// Geometry and clipping.
ZJHOST_API void VIEW_ask_matrix(tag_t view, double matrix[9]);
ZJHOST_API void VIEW_set_matrix(tag_t view, const double matrix[9]);
ZJHOST_API void VIEW_ask_origin(tag_t view, double origin[3]);
ZJHOST_API void VIEW_set_origin(tag_t view, const double origin[3]);
ZJHOST_API double VIEW_ask_scale(tag_t view);
ZJHOST_API void VIEW_set_scale(tag_t view, double scale);
ZJHOST_API double VIEW_ask_drawing_scale(tag_t view);
ZJHOST_API void VIEW_set_drawing_scale(tag_t view, double scale);
ZJHOST_API void VIEW_ask_reference_point(tag_t view, double point[3]);
ZJHOST_API void VIEW_set_reference_point(tag_t view, const double point[3]);
ZJHOST_API void VIEW_ask_xy_clip(tag_t view, double clip[4]);
ZJHOST_API void VIEW_set_xy_clip(tag_t view, const double clip[4]);
ZJHOST_API void VIEW_ask_front_clip(tag_t view, logical* on, double* distance);
ZJHOST_API void VIEW_set_front_clip(tag_t view, logical on, double distance);
ZJHOST_API void VIEW_ask_back_clip(tag_t view, logical* on, double* distance);
ZJHOST_API void VIEW_set_back_clip(tag_t view, logical on, double distance);
ZJHOST_API void VIEW_ask_perspective(tag_t view, DSS_perspective_t* perspective);
ZJHOST_API void VIEW_set_perspective(tag_t view, const DSS_perspective_t* perspective);

// Shading.
ZJHOST_API short VIEW_ask_fog_mode(tag_t view);
ZJHOST_API void VIEW_set_fog_mode(tag_t view, int mode);
ZJHOST_API int VIEW_ask_display_mode(tag_t view);
ZJHOST_API void VIEW_set_display_mode(tag_t view, int mode);
ZJHOST_API int VIEW_ask_shade_type(tag_t view);
ZJHOST_API void VIEW_set_shade_type(tag_t view, int type);
ZJHOST_API void VIEW_set_two_sided_light(tag_t view, int on);
ZJHOST_API void VIEW_set_hwlit_shininess(tag_t view, double value);
ZJHOST_API logical VIEW_has_lw_shade_data(tag_t view);
// Gives a modeling view its lightweight shade data (six empty slots) when it has none.
ZJHOST_API void VIEW_create_shade_data(tag_t view);
ZJHOST_API void VIEW_ask_lw_shade_data(tag_t view, VIEW_lw_data_s slots[VIEW_LW_SLOTS]);
ZJHOST_API void VIEW_set_lw_shade_data(tag_t view, const VIEW_lw_data_s slots[VIEW_LW_SLOTS]);
ZJHOST_API void VIEW_set_solid_display_params(tag_t view, logical b1, logical b2, int i1, int i2, int i3, int i4);
ZJHOST_API void VIEW_ask_solid_display_params(tag_t view, logical* b1, logical* b2, int* i1, int* i2, int* i3,
                                              int* i4);
ZJHOST_API void VIEW_set_draft_pre_v10_render(tag_t view, logical on);
ZJHOST_API logical VIEW_ask_draft_pre_v10_render(tag_t view);

// Member settings.
ZJHOST_API void VIEW_set_layer_mask(tag_t view, int count, const int* words);
ZJHOST_API std::vector<int> VIEW_ask_layer_mask(tag_t view);
ZJHOST_API logical VIEW_ask_has_manual_bounds(tag_t view);
ZJHOST_API void VIEW_set_has_manual_bounds(tag_t view, logical on);
ZJHOST_API void VIEW_set_projection_angle(tag_t view, double angle);
ZJHOST_API void VIEW_set_prune_box(tag_t view, const double box[6]);
ZJHOST_API void VIEW_set_member_view_tolerance(tag_t view, double tolerance);
ZJHOST_API void VIEW_set_thread_min_pitch(tag_t view, double pitch);
ZJHOST_API double VIEW_ask_thread_min_pitch(tag_t view);
// Marks a view out of date for the reason (recorded).
ZJHOST_API void VIEW_set_out_of_date_reason(tag_t view, int reason);
ZJHOST_API void VIEW_set_thread_method(tag_t view, int method);
ZJHOST_API void VIEW_set_thread_true_hidden_line(tag_t view, logical on);
ZJHOST_API int VIEW_ask_uv_hatching(tag_t view);
ZJHOST_API void VIEW_set_uv_hatching(tag_t view, int value);
ZJHOST_API void VIEW_set_member_view_state(tag_t view, logical on);
ZJHOST_API void VIEW_set_member_view_sils(tag_t view, logical on);
// True for an imported view that shows another view (set per view).
ZJHOST_API logical ES_VDE_is_showvw(tag_t view);
// Default thread data of drafting (queued answers "ANN_THD_ask_default_thd_data":
// a real, then an int; 0.0 and 0 otherwise).
ZJHOST_API void ANN_THD_ask_default_thd_data(double* min_pitch, int* method);

// Names: the first view of the part (type 60) with the name; a name made unique
// by appending c and the smallest number from 1 that no view of the part bears.
ZJHOST_API tag_t ES_find_existing_view(tag_t part, const std::string& name);
ZJHOST_API std::string VIEW_increment_view_name(tag_t view, char c);

// Solid display of views: the view kind (queued answers "es6059", else 0), the three
// display parameters (kept per view, zjhost::views::ViewSettings::es_display) and
// two recorded setters.
ZJHOST_API void es6059(const tag_t* view, int* kind);
ZJHOST_API void ES_ask_solid_display_params(tag_t view, int* p1, int* p2, int* p3);
ZJHOST_API void ES_set_solid_display_draft(tag_t view, logical on);
ZJHOST_API void ES_set_solid_display_params(tag_t view, int p1, int p2, int p3);

// Repair services of views and drawings.
ZJHOST_API logical VIEW_is_drawing_view(tag_t view);
ZJHOST_API tag_t VIEW_ask_parent(tag_t view);
ZJHOST_API void VIEW_set_parent(tag_t view, tag_t parent);
// The included objects of a view: an array from SM_alloc (null when none).
ZJHOST_API void VIEW_ask_included_objects(tag_t view, int* count, tag_t** objects);
ZJHOST_API void VIEW_set_included_objects(tag_t view, int count, const tag_t* objects);
ZJHOST_API int VIEW_ask_circle_on_parent(tag_t view);
ZJHOST_API int VIEW_ask_display_on_parent(tag_t view);
ZJHOST_API void VIEW_set_display_on_parent(tag_t view, int value);
ZJHOST_API int VIEW_ask_constraints(tag_t view);
ZJHOST_API void VIEW_set_constraints(tag_t view, int value);
ZJHOST_API tag_t VIEW_ask_reference_object(tag_t view);
ZJHOST_API tag_t VIEW_ask_anchor_point(tag_t view);
ZJHOST_API void VIEW_set_anchor_point(tag_t view, tag_t point);
ZJHOST_API logical SX_is_sxview(tag_t view);
ZJHOST_API tag_t SX_ask_sxline_of_sxview(tag_t view);
ZJHOST_API tag_t SX_ask_parent_view_of_sxline(tag_t line);
// Numbered fields of a section line (0 its kind, 7 and 8 its old vectors, 12 and 13
// their new places ...): each a list of reals kept per line and field. The ask hands
// out an array from SM_alloc (null and count 0 for a field never set) that the caller
// frees with SM_free.
ZJHOST_API void SX_ask_sxline_field(tag_t line, int field, int* count, double** values);
ZJHOST_API void SX_set_sxline_field(tag_t line, int field, int count, const double* values);
ZJHOST_API logical DSS_VIEW_is_displayed(tag_t view);
ZJHOST_API void DSS_VIEW_set_front_clip(tag_t view, logical on, double distance);
ZJHOST_API void DSS_VIEW_set_back_clip(tag_t view, logical on, double distance);
// Display words of a view (index 1..27); VWDISP_write with index 0 writes the view's
// display as it stands (a recorded call).
ZJHOST_API int VWDISP_read(tag_t view, int index);
ZJHOST_API void VWDISP_write(tag_t view, int index, int value);
// Ortho-normalises a 3x3 matrix in place (rows); false for a singular one.
ZJHOST_API logical MTX3_ortho_normalize(double matrix[9]);
ZJHOST_API void ES_create_matrix_in_part(tag_t part, const double values[9], int kind, tag_t* matrix);
ZJHOST_API void ES_replace_matrix_of_entity(tag_t entity, tag_t matrix);
extern ZJHOST_API Orv::OM::ClassId DEDGE_groupClassId;
// Recorded calls of the repair.
ZJHOST_API void PART_cleanup_canned_views(tag_t part);
ZJHOST_API void DMV_set_pruning_box(tag_t view);
ZJHOST_API void VIEW_fixup_pre_v16_shade_data(tag_t view);
ZJHOST_API void VIEW_move_shade_data_to_camera(tag_t view, tag_t layout);
ZJHOST_API void VIEW_move_shade_data_to_camera_no_dup_name_check(tag_t view, tag_t layout);

// Drawings: the drawing view of a drawing (its #178 link), the drawing whose drawing
// view a view is, and a drawing's member views (its #10 records, one tag each; an
// array from SM_alloc, null when none).
ZJHOST_API tag_t DWG_ask_drawing_view(tag_t drawing);
ZJHOST_API tag_t DWG_ask_drawing_of_view(tag_t view);
ZJHOST_API void DWG_ask_views_of_drawing(tag_t drawing, int* count, tag_t** views);
// All views of a drawing: its member views as DWG_ask_views_of_drawing gives them.
ZJHOST_API void DWG_ask_all_views_of_drawing(tag_t drawing, int* count, tag_t** views);

// Drawing settings, kept per drawing; an ask of a value never set fails (returns
// non-zero) as an unreadable one does. Drawing defaults are the block "drawui"
// (40 bytes): units (int, byte 0), projection angle (int, 4), scale (two reals, 8),
// size (two reals, 24).
ZJHOST_API int DWG_ask_units(tag_t drawing, int* units);
ZJHOST_API void DWG_set_units(tag_t drawing, int units);
ZJHOST_API int DWG_ask_projection_angle(tag_t drawing, int* angle);
ZJHOST_API void DWG_set_projection_angle(tag_t drawing, int angle);
ZJHOST_API int DWG_ask_scale(tag_t drawing, double scale[2]);
ZJHOST_API void DWG_set_scale(tag_t drawing, const double scale[2]);
ZJHOST_API int DWG_ask_size(tag_t drawing, double size[2]);
ZJHOST_API void DWG_set_size(tag_t drawing, const double size[2]);
// Links the drawing to its drawing view (the #178/#179 pair, replacing any).
ZJHOST_API void DWG_attach_work_view(tag_t drawing, tag_t view);
// The layout a drawing is shown in (kept per drawing).
ZJHOST_API tag_t DWG_ask_drawing_layout(tag_t drawing);
ZJHOST_API int LAYOUT_ask_num_views_in_layout(tag_t layout);
// The drawing display state (recorded).
ZJHOST_API void DWG_set_display_state(int state);
// A new view of the type in the work part, with view data of its class.
ZJHOST_API tag_t VIEW_create_view(int type);
constexpr int DRAWUI_UNITS = 0, DRAWUI_ANGLE = 4, DRAWUI_SCALE = 8, DRAWUI_SIZE = 24, DRAWUI_BYTES = 40;

// Name sets (om.h) also keep the entities entered into them.
ZJHOST_API void ES_insert_entity_into_name_set(ES_name_set_s* set, tag_t entity);
// The entity when the set holds it, else null.
ZJHOST_API tag_t ES_lookup_entity_in_name_set(const ES_name_set_s* set, tag_t entity);
// The next view of the part after `previous` (0: the first) bearing the name; kind 4
// is a comparison of user names. 0 at the end.
ZJHOST_API tag_t ES_find_next_view_in_part(tag_t part, tag_t previous, int kind, const std::string& name);

// New names no view of the view's part bears, all by the same rule: a base, a
// separator and the smallest number from 1 that makes the name free.
//   DMV_create_view_name(1, view, 0): the base is the name of the view's member
//     drawing (DMV_ask_drawing_of_view), "VIEW" without one; separator '@'.
//   DMV_rename_sheet_view(view): the view's own name; separator '@'.
//   DSS_increment_name(object, name, c): the name given; separator c.
ZJHOST_API std::string DMV_create_view_name(int kind, tag_t view, int flags);
ZJHOST_API std::string DMV_rename_sheet_view(tag_t view);
ZJHOST_API std::string DSS_increment_name(tag_t object, const std::string& name, char c);

// Canned views: "TOP", "FRONT", "RIGHT", "BOTTOM", "BACK", "LEFT", "TFR-TRI",
// "TFR-ISO". VIEW_create_canned_views makes, in the part, each canned view that no
// canned view of the part bears the name of (a modeling view of class VIEW_canned).
ZJHOST_API void VIEW_create_canned_views(logical only_missing, tag_t part);
// A copy of a view in its part: its type, settings and a modeling (not canned) view
// data; named as DSS_increment_name(view, name, '_') names it.
ZJHOST_API tag_t VIEW_copy_view(tag_t view);
ZJHOST_API logical VIEW_is_modeling_type(tag_t view);

// Layouts (type 61): their views with bounds (x0, x1, y0, y1) in order, the drawing
// mark, and the cache of a loaded layout (per view its bounds and display sequence).
ZJHOST_API logical LAYOUT_is_drawing_layout(tag_t layout);
ZJHOST_API void LAYOUT_set_drawing_layout(tag_t layout, logical on);
ZJHOST_API logical LAYOUT_is_view_in_layout(tag_t layout, tag_t view);
ZJHOST_API void LAYOUT_ask_view_bounds(tag_t layout, tag_t view, double bounds[4]);
ZJHOST_API void LAYOUT_remove_view_from_layout(tag_t layout, tag_t view);
ZJHOST_API void LAYOUT_add_view_to_layout(tag_t layout, tag_t view, const double bounds[4]);
ZJHOST_API logical LAYOUT_is_cached(tag_t layout);
ZJHOST_API logical LAYOUT_is_view_cached(tag_t layout, tag_t view);
ZJHOST_API void LAYOUT_delete_view_cache(tag_t layout, tag_t view);
ZJHOST_API void LAYOUT_add_view_cache(tag_t layout, tag_t view, const double bounds[4], int sequence);
ZJHOST_API void LAYOUT_delete_cache(tag_t layout);
ZJHOST_API tag_t LAYOUT_ask_work_view(tag_t layout);
// The displayed layout and its active views (display sequence of each, 0 none) and
// detached views.
ZJHOST_API tag_t DISPLAY_ask_current_layout();
ZJHOST_API int DSS_VIEW_ask_active_vseq_of_tag(tag_t view);
ZJHOST_API void DISPLAY_remove_active_view(tag_t layout, tag_t view);
ZJHOST_API void DISPLAY_add_view_to_layout(tag_t layout, tag_t view, int sequence);
ZJHOST_API logical DISPLAY_is_detached_view(tag_t view);
ZJHOST_API void DISPLAY_remove_detached_view(tag_t view);

// Drawings: the drawing whose member views (zjhost::rm::set_drawing_views) list
// the view, null when none.
ZJHOST_API tag_t DMV_ask_drawing_of_view(tag_t view);

// Matrix entities (type 55): created in the work part with nine values; an entity's
// matrix is held in its coordinate-system record (code 1073807457, one tag).
ZJHOST_API void ES_create_matrix(const double values[9], tag_t* matrix);
ZJHOST_API void ES_set_matrix_of_entity(tag_t entity, tag_t matrix);
ZJHOST_API tag_t ES_ask_matrix_tag_of_entity(tag_t entity);
ZJHOST_API void ES_ask_matrix_values_of_entity(tag_t matrix, double values[9]);
constexpr int ES_CSYS_RECORD_CODE = 1073807457;

// The host's own view conversions (recorded calls).
ZJHOST_API void VIEW_convert_perspective(tag_t view);
ZJHOST_API void VIEW_migrate_dynamic_section(tag_t view);
ZJHOST_API void SHDTYP_convert_record(tag_t view);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::views {
// What views ask of the annotation family, which stands above them; it registers
// both hooks. The origin of a note (DMV__ask_note_to_vw_boundry_offset: without the
// hook, 0) and the members of an annotation container, which the part merge takes as
// the dependents of a view (false when the tag is no container; without the hook no
// tag is one).
using NoteOriginHook = void (*)(tag_t note, double origin[3]);
using ContainerMembersHook = bool (*)(tag_t tag, std::vector<tag_t>* members);
ZJHOST_API void set_annotation_hooks(NoteOriginHook origin, ContainerMembersHook members);
}  // namespace zjhost::views

namespace zjhost::views {

// Settings of a view that the library's steps change, for tests to read back.
struct ZJHOST_API ViewSettings {
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double origin[3] = {};
  double scale = 1.0, drawing_scale = 1.0;
  double reference_point[3] = {};
  double xy_clip[4] = {};
  bool front_on = false, back_on = false;
  double front = 0.0, back = 0.0;
  DSS_perspective_t perspective;
  int fog_mode = 0, display_mode = 0, shade_type = 0, two_sided_light = 0;
  double shininess = 0.0;
  bool has_lw = false;
  VIEW_lw_data_s lw[VIEW_LW_SLOTS];
  int shade_data_kind = -1;  // the modeling view's shade-data object; -1 none
  bool sd_b1 = false, sd_b2 = false;
  int sd_i[4] = {};
  bool pre_v10_render = false;
  std::vector<int> layer_mask;
  bool manual_bounds = false;
  double projection_angle = 0.0, prune_box[6] = {}, member_tolerance = 0.0;
  double thread_min_pitch = 0.0;
  int thread_method = 0;
  bool thread_true_hidden_line = false;
  int uv_hatching = 0;
  bool member_view_state = false, member_view_sils = true, showvw = false;
  tag_t parent = NULL_TAG, reference_object = NULL_TAG, anchor_point = NULL_TAG;
  std::vector<tag_t> included;
  int circle_on_parent = 0, display_on_parent = 0, constraints = 0;
  bool sxview = false;
  tag_t sxline = NULL_TAG;
  bool displayed = false;
  bool dss_front_on = false, dss_back_on = false;
  double dss_front = 0.0, dss_back = 0.0;
  int vwdisp[27] = {};
  std::vector<tag_t> drafting_bodies;
  int es_display[3] = {};
};
// The settings of a drawing (unset values are unreadable).
struct ZJHOST_API DrawingSettings {
  std::optional<int> units, angle;
  std::optional<std::array<double, 2>> scale, size;
  tag_t layout = NULL_TAG;
};
ZJHOST_API DrawingSettings& drawing(tag_t drawing);
// The parent view of a section line; the hinge line of a reference object.
ZJHOST_API void set_sxline_parent(tag_t line, tag_t view);
ZJHOST_API void set_hinge_line(tag_t reference_object, tag_t line);

// A layout's data and the display's state, for tests to set up and read back.
struct ZJHOST_API LayoutView {
  tag_t view = NULL_TAG;
  std::array<double, 4> bounds{};
};
struct ZJHOST_API LayoutCacheEntry {
  std::array<double, 4> bounds{};
  int sequence = 0;
};
struct ZJHOST_API ViewLayout {
  std::vector<LayoutView> views;
  bool drawing = false;
  bool cached = false;
  std::map<tag_t, LayoutCacheEntry> cache;
  tag_t work_view = NULL_TAG;
};
ZJHOST_API ViewLayout& layout(tag_t layout);
struct ZJHOST_API DisplayState {
  tag_t current_layout = NULL_TAG;
  std::map<tag_t, int> active;  // view -> display sequence
  std::set<tag_t> detached;
};
ZJHOST_API DisplayState& display();

// The settings of a view (created on first use).
ZJHOST_API ViewSettings& settings(tag_t view);
// Gives a view its view-data object of a class, as a converted view has.
ZJHOST_API void set_view_data(tag_t view, Orv::OM::ClassId cls);
// The old view record and a shade record of a view's record, typed (null when the
// record has no complex record of that kind).
ZJHOST_API Orv::VIEW_old_view_record* old_view_record(tag_t view, int record = 1);
ZJHOST_API Orv::SHADNG_shade_record* shade_record(tag_t view, int record);

ZJHOST_API void set_drafting_member(tag_t view, bool on);
// Gives the view a view-member object. With a boundary, the boundary's segment
// array holds one segment per id given; an id of 0 leaves a null slot.
ZJHOST_API Orv::Drawing::ViewMember* set_view_member(tag_t view, bool with_boundary,
                                                     std::vector<int> segment_ids = {});

}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Part merge: work view and layer, view data, view dependence and displays,
// layouts, cameras, lights, pattern links
// ---------------------------------------------------------------------------
ZJHOST_API tag_t DSS_VIEW_ask_work_view();
ZJHOST_API void dsp451(int* work_layer);
// Layer of an entity (1 when never set).
ZJHOST_API int ES_ask_layer(tag_t entity);
ZJHOST_API void ES_set_layer(tag_t entity, int layer);
// The same layer as the entity services of converted entities ask and move it.
ZJHOST_API int ES_ask_entity_layer(tag_t entity);
ZJHOST_API void ES_layer_move_entity(tag_t entity, int layer);
ZJHOST_API void ES_add_attribute_display(tag_t entity, tag_t view);
ZJHOST_API void ES_edit_att_display_location(tag_t entity, tag_t view, const double* origin);

// Owners: estt32 the owner of an entity (a view's sketch, ...), es0152 the owner of
// a dimension, estt31 the view of a sketch.
ZJHOST_API tag_t estt32(const tag_t* entity);
ZJHOST_API tag_t es0152(const tag_t* entity);
ZJHOST_API tag_t estt31(const tag_t* sketch);
ZJHOST_API void es0131(const tag_t* entity);  // revives a condemned entity
// Owners of solid faces and edges: es0009 answers 1 when the entity has an owner (0
// otherwise), es0150 makes `owner` the entity's owner, es0159 takes it away.
ZJHOST_API int es0009(const tag_t* entity);
ZJHOST_API void es0150(const tag_t* entity, const tag_t* owner);
ZJHOST_API void es0159(const tag_t* entity);

ZJHOST_API int VIEW_ask_type(tag_t view);
ZJHOST_API void VIEW_change_type(tag_t view, int type);
ZJHOST_API void VIEW_ask_matrix(tag_t view, double matrix[9]);
ZJHOST_API void VIEW_set_view_name_attr(tag_t view);
ZJHOST_API tag_t DMV_ask_drawing_of_view(tag_t view);
ZJHOST_API void VIEW_set_camera(tag_t view, tag_t camera);
ZJHOST_API tag_t VIEW_ask_camera(tag_t view);
ZJHOST_API void VIEW_mark_view_ok_for_delete(tag_t view);
// Number of section objects (Orv::SXE_section) that reference the view.
ZJHOST_API int VIEW_count_referencing_sections(tag_t view);
// The Orv::DEDGE_group objects that reference the view (SM_alloc array).
ZJHOST_API void VIEW_ask_dedge_groups(tag_t view, int* count, tag_t** groups);
// The next view of the part after `previous` (0 starts) with the name (kind 4: by name).
ZJHOST_API tag_t ES_find_next_view_in_part(tag_t part, const char* name, int kind, tag_t previous);
ZJHOST_API void ES_VIEW_copy_vmods(tag_t from, tag_t to);

// View dependence: the view an entity depends on (0 none).
ZJHOST_API void ES_VDG_make_dependent(tag_t entity, tag_t view);
ZJHOST_API logical ES_VDG_is_dependent(tag_t entity);
ZJHOST_API logical ES_VDG_is_dependent_in_view(tag_t entity, tag_t view);
ZJHOST_API void ES_VDG_ask_all_views(tag_t entity, int* count, tag_t** views);
// Makes an entity view dependent (in the view of its first record 25) or independent.
ZJHOST_API void ES_set_view_dependent(tag_t entity, logical dependent);
ZJHOST_API void ES_VDE_remove(tag_t entity);
// The entities dependent on a view: es0153 their number, es0151 the n-th (1-based).
ZJHOST_API void es0153(const tag_t* view, int* count);
ZJHOST_API void es0151(const tag_t* view, const int* n, tag_t* entity);
// 0 when the entity may be made dependent on the view.
ZJHOST_API int es0154(const tag_t* entity, const tag_t* view);
// The view display of an entity: whether it has one, its view and position.
ZJHOST_API void es0190(const tag_t* entity, int* has_display, tag_t* view, double position[3]);
ZJHOST_API void es0191(const tag_t* entity, const tag_t* view, const double position[3]);

// Layouts (record type 61).
ZJHOST_API logical LAYOUT_is_canned(tag_t layout);
ZJHOST_API logical LAYOUT_is_special_layout(tag_t layout);
ZJHOST_API logical LAYOUT_is_cached(tag_t layout);
ZJHOST_API void LAYOUT_delete_cache(tag_t layout);
ZJHOST_API void LAYOUT_mark_layout_ok_for_delete(tag_t layout);
ZJHOST_API int LAYOUT_ask_num_views_in_layout(tag_t layout);
ZJHOST_API tag_t LAYOUT_ask_nth_view(tag_t layout, int n);  // 1-based
ZJHOST_API void LAYOUT_replace_nth_view(tag_t layout, int n, tag_t view);
ZJHOST_API void LAYOUT_remove_nth_view(tag_t layout, int n);  // 1-based; later views move up

// Cameras: a valid name for a camera's name ('.' and blanks become '_').
namespace Orv::Display::Camera {
ZJHOST_API std::string InsureValidName(const std::string& name, bool flag);
}  // namespace Orv::Display::Camera
namespace Orv::Display::DynamicSectionCut {
ZJHOST_API void DeleteNonMergeableCuts(tag_t part);
}  // namespace Orv::Display::DynamicSectionCut
namespace Orv::Display::DynamicSection {
ZJHOST_API bool MergeSectionRoot(tag_t entity, tag_t target);
}  // namespace Orv::Display::DynamicSection

// Lights (record type 182).
ZJHOST_API logical ES_LIGHT_merge_dup_light(tag_t part, tag_t existing, tag_t light);
ZJHOST_API void ES_LIGHT_copy_light_links(tag_t part, tag_t light);
ZJHOST_API void HWLIT_reset_hw_light();

// The first view link (record n of the code at table index 88) of a pattern entry.
ZJHOST_API tag_t ES_ask_nth_pat_view_link(tag_t entry, int n);

// Further post-merge routines of displayed objects (recorded).
ZJHOST_API logical FACET_is_body(tag_t entity);
ZJHOST_API void FACET_body_post_merge(tag_t body);
ZJHOST_API tag_t FACET_ask_model_of_rm_model(tag_t entity);
ZJHOST_API tag_t FACET_ask_root_of_model(tag_t model);
ZJHOST_API tag_t HM_env_obj_ask_human(tag_t env);
ZJHOST_API void HM_fixup_duplicated_human(tag_t human);
ZJHOST_API void TYPE53_SUBTYPE48_post_merge(tag_t entity);
namespace Orv::JT::Facet {
ZJHOST_API void GetBodyOperations(tag_t entity);
}  // namespace Orv::JT::Facet
ZJHOST_API void PHYS_MAT_fixup_phys_material_units_after_copy(tag_t material);
ZJHOST_API void FIELDS_pre_import_part(tag_t target, tag_t source);
ZJHOST_API void FIELDS_post_import_field(tag_t field, tag_t target);
ZJHOST_API void REFSET_model_geometry_created(tag_t part, tag_t entity);
namespace Orv::MATRIX {
ZJHOST_API tag_t FindDuplicateMatrix(tag_t matrix);
}  // namespace Orv::MATRIX
ZJHOST_API tag_t ES_ask_matrix_tag_of_entity(tag_t entity);
ZJHOST_API void ES_replace_matrix_of_entity(tag_t entity, tag_t matrix);
ZJHOST_API logical ES_is_eligible_for_display(tag_t entity);
ZJHOST_API void ES_ask_csys_origin(tag_t csys, double origin[3]);
ZJHOST_API void ES_ask_matrix_values_of_entity(tag_t csys, double matrix[9]);

namespace zjhost::views {
ZJHOST_API void set_work_view(tag_t view);
ZJHOST_API void set_work_layer(int layer);
ZJHOST_API tag_t dependent_view(tag_t entity);
ZJHOST_API void set_dependent_view(tag_t entity, tag_t view);
struct ZJHOST_API ViewData {
  int type = 0;
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tag_t owner = NULL_TAG;
  tag_t drawing = NULL_TAG;
  int sections = 0;
  std::vector<tag_t> dedge_groups;
  tag_t camera = NULL_TAG;
};
ZJHOST_API ViewData& view_data(tag_t view);
ZJHOST_API void set_owner(tag_t entity, tag_t owner);
ZJHOST_API void set_view_display(tag_t entity, tag_t view);
ZJHOST_API bool view_display(tag_t entity, tag_t* view);
struct ZJHOST_API LayoutData {
  bool canned = false;
  bool special = false;
  bool cached = false;
  std::vector<tag_t> views;
};
ZJHOST_API LayoutData& layout_data(tag_t layout);
ZJHOST_API void set_matrix_of(tag_t entity, tag_t matrix);
ZJHOST_API void set_duplicate_matrix(tag_t matrix, tag_t existing);
ZJHOST_API void set_csys(tag_t csys, const double origin[3], const double matrix[9]);
ZJHOST_API void set_display_ineligible(tag_t entity, bool on);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Palette, canned views and regeneration
// ---------------------------------------------------------------------------
// The label of a palette colour (index 1..216, kind 2): "Color <index>" unless a
// test set another. SM_alloc'ed; null for an index outside the palette.
ZJHOST_API char* COLOR_ask_color_label(int index, int kind);
// Palette colours: 216 slots whose red, green and blue (each 0 to 1) start as the
// steps 0, 0.2, ... 1 of a colour cube (slot 1 black, slot 216 white: slot - 1 =
// 36 red step + 6 green step + blue step) and whose names start as their labels.
// The slot nearest a colour (kind 0; the first of equal distances; flag ignored).
ZJHOST_API int UICO_ask_closest_color(int kind, const double rgb[3], int flag);
// A slot's name (SM_alloc'ed, null when the slot has none or is outside the
// palette) and colour.
ZJHOST_API void UICO_ask_color(int index, int kind, char** name, double rgb[3]);
// Sets a slot's name (its label too) and colour; a null name keeps the slot's own.
ZJHOST_API void UICO_set_color(int index, int kind, const char* name, const double rgb[3]);
// Shading type of a view (recorded).
ZJHOST_API void ES_set_shading_type(tag_t view, int type);
// Regenerates the display (recorded).
ZJHOST_API void DSS_REGEN_regenerate_display(int mode, void* data);

namespace zjhost::views {
ZJHOST_API void set_color_label(int index, const std::string& label);
// A slot's colour as it stands.
ZJHOST_API std::vector<double> palette_colour(int index);
// Makes a view canned (view data of class VIEW_canned) or a modeling view again.
ZJHOST_API void set_canned(tag_t view, bool on);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Display properties of solid bodies and their faces
// ---------------------------------------------------------------------------
// Encodings: colour 0x7fff inherited; translucency 254 inherited; partial shading
// 1 on, 2 inherited; face analysis 2 on, 1 inherited.
ZJHOST_API int ES_ask_color_with_inheritance(tag_t face);
ZJHOST_API int ES_read_solid_color(tag_t body);
ZJHOST_API void ES_write_face_color_inherit_conv(tag_t face);
// 1 when *value is valid (a test can make it answer 0), else 0.
ZJHOST_API int ES_ask_translucency_with_inheritance(tag_t face, int* value);
ZJHOST_API void ES_write_translucency_inherit_conv(tag_t face);
ZJHOST_API void ES_write_translucency_conv(tag_t body, int value);
ZJHOST_API int ES_read_translucency(tag_t body, int* value);
ZJHOST_API int ES_ask_partial_shading_with_inheritance(tag_t face);
ZJHOST_API void ES_set_partial_shading_with_inheritance(tag_t face, int value);
ZJHOST_API void ES_write_shaded(tag_t body, int value);
ZJHOST_API int ES_read_shaded(tag_t body);
ZJHOST_API int ES_ask_face_analysis_with_inheritance(tag_t face);
ZJHOST_API void ES_set_face_analysis_with_inheritance(tag_t face, int value);
ZJHOST_API void ES_write_srfanl(tag_t body, int value);
ZJHOST_API int ES_read_srfanl(tag_t body);
ZJHOST_API void ES_read_grid_counts(tag_t entity, int counts[2]);
ZJHOST_API void ES_write_grid_counts(tag_t entity, const int counts[2]);
// Faces of a body (kind 1: all): an array from SM_alloc (null when none).
ZJHOST_API void ES_solid_ask_faces(tag_t body, int kind, int* count, tag_t** faces);
// Brings the facet display of a body in line with its properties (recorded).
ZJHOST_API void FACET_synchronize_display_props(tag_t body, int mode);
namespace zjhost::views {
struct ZJHOST_API DisplayProps {
  int color = 0;
  int translucency = 0;
  int translucency_valid = 1;
  int partial_shading = 0;
  int face_analysis = 0;
  int grid[2] = {0, 0};
  int shaded = 0;  // bodies
  int srfanl = 0;  // bodies
};
ZJHOST_API DisplayProps& display_props(tag_t entity);
ZJHOST_API void set_body_faces(tag_t body, std::vector<tag_t> faces);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// The drawing root of a part (drawing import)
// ---------------------------------------------------------------------------
// The root of a part's drawings; its update runs after a drawing import (recorded
// as "DRAWINGS_root::Update(<part>, <flag>)").
namespace Orv::Drawing {
class ViewSpecialties;
}
class ZJHOST_API DRAWINGS_root {
 public:
  void Update(bool flag);
  // The view-specialties object of the drawings root, null when it has none.
  Orv::Drawing::ViewSpecialties* GetSpecialtiesObject() const;
  tag_t part = NULL_TAG;
  tag_t specialties = NULL_TAG;
};
// The drawing root of a part (made on first request; null for a tag that is no part).
ZJHOST_API DRAWINGS_root* DRAWINGS_ask_root_of_part(tag_t part);

// ---------------------------------------------------------------------------
// Section lines, sections and crosshatch of the V10 to V12 steps
// ---------------------------------------------------------------------------
// The section views of a section line, as a test listed them
// (zjhost::views::set_section_views); es202u gives the n-th (1-based, 0 past the end).
ZJHOST_API void es202vn(const tag_t* line, int* count);
ZJHOST_API void es202u(const tag_t* line, const int* n, tag_t* view);
// The status of a section view (1 out of date; kept per view).
ZJHOST_API void SX_set_status_of_sxview(tag_t view, int status);
ZJHOST_API int SX_ask_status_of_sxview(tag_t view);
// The current drawing of the display (zjhost::views::display().current_drawing).
ZJHOST_API void dsp800(tag_t* drawing);
// Makes the view shown under the display sequence the work view; removes a display
// sequence (the view shown under it leaves the active views).
ZJHOST_API void DSS_VIEW_set_work_vseq(int sequence);
ZJHOST_API void dsp591(const int* sequence);
// Layer masks: 256 layers, layer l is bit (l-1) % 32 of word (l-1) / 32. dsp454
// gives the display's current mask (every layer until a test sets one); es6041 the
// view's own mask (VIEW_set_layer_mask) and whether it has one.
constexpr int LAYER_MASK_WORDS = 8;
ZJHOST_API void dsp454(int mask[LAYER_MASK_WORDS]);
ZJHOST_API void es6041(const tag_t* view, int mask[LAYER_MASK_WORDS], int* has_mask);
// Display attributes of an entity: its layer (ES_ask_layer) and its display word 12.
ZJHOST_API void ES_ask_display_atts(tag_t entity, int atts[2]);
// Gives an entity a display value: what 1 is its colour (display word 4); the last
// two values are accepted and not used.
ZJHOST_API void es010(const tag_t* entity, const int* what, const int* value, const int* a, const int* b);
// View-dependent edits of an entity, kept per entity and view: its erased flag, its
// edit list (eight values each) and its whole-entity display {colour, font, width,
// flag}. The list handed out comes from SM_alloc (null when empty).
struct ES_VDE_edit_s {
  int values[8];
};
ZJHOST_API logical ES_VDE_is_erased_in_view(tag_t entity, tag_t view);
ZJHOST_API void ES_VDE_get_edits_in_view(tag_t entity, tag_t view, int* count, ES_VDE_edit_s** edits);
ZJHOST_API void ES_VDE_modify_entire(tag_t entity, tag_t view, const int display[4]);
ZJHOST_API void ES_VDE_insert(tag_t entity, tag_t view, const ES_VDE_edit_s* edit);
// Boundary members: the entity's link records of table index 176, one tag each.
ZJHOST_API void es1420(const tag_t* boundary, int* count);
ZJHOST_API void es1414(const tag_t* boundary, const int* n, tag_t* member);
// The part-to-drawing factor of a drawing (1 until a test sets one).
ZJHOST_API void DWG_ask_part_to_drawing_factor(tag_t drawing, double* factor);
// A drawing point into the view's space: (p - the view's reference point) divided by
// its drawing scale (1 when the scale is 0).
ZJHOST_API void map_ftn_drawing_to_view(const double point[3], const tag_t* drawing, const tag_t* view,
                                        double out[3]);

namespace zjhost::views {
struct ZJHOST_API SectionDisplay {
  bool erased = false;
  std::vector<ES_VDE_edit_s> edits;
  std::optional<std::array<int, 4>> entire;
};
// The view-dependent edits of an entity in a view (created on first use).
ZJHOST_API SectionDisplay& vde(tag_t entity, tag_t view);
// The section views of a line, in order; each view's section line becomes the line.
ZJHOST_API void set_section_views(tag_t line, std::vector<tag_t> views);
ZJHOST_API void set_current_drawing(tag_t drawing);
ZJHOST_API void set_current_layer_mask(std::vector<int> words);
ZJHOST_API void set_part_to_drawing_factor(tag_t drawing, double factor);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Section lines, segments and sections of the V13 to V17 model
// ---------------------------------------------------------------------------
// Entity classes: RM_displayable_entity (an Orv::RM_entity); SX_line and its seven
// kinds, SX_segment and its three kinds (all displayable entities); SXE_section (a
// DEDGE_group). Their members are optional attribute cells (zero until set).
extern ZJHOST_API Orv::OM::ClassId RM_displayable_entityClassId;
extern ZJHOST_API Orv::OM::ClassId SX_lineClassId, SX_simple_lineClassId, SX_stepped_lineClassId,
    SX_aligned_lineClassId, SX_half_lineClassId, SX_unfolded_lineClassId, SX_breaklineClassId, SX_folded_lineClassId;
extern ZJHOST_API Orv::OM::ClassId SX_segmentClassId, SX_arrow_segmentClassId, SX_cut_segmentClassId,
    SX_bend_segmentClassId;
extern ZJHOST_API Orv::OM::ClassId SXE_sectionClassId;
struct ZJHOST_API SX_line {
  static Orv::OM::AttributeId parent_viewAttId;  // tag
  static Orv::OM::AttributeId hinge_lineAttId;   // tag of a direction
  static Orv::OM::AttributeId sxln_notesAttId;   // two tags
  static Orv::OM::AttributeId realsAttId;        // the ten real members
};
constexpr int SX_LINE_REALS = 10;
struct ZJHOST_API SX_aligned_line {
  static Orv::OM::AttributeId rotation_pointAttId;  // pointer to an associative point
};
struct ZJHOST_API SX_segment {
  static Orv::OM::AttributeId attach_pointAttId;  // pointer to an associative point
};
struct ZJHOST_API SX_breakline {
  static Orv::OM::AttributeId hl_hatchingAttId;  // int
};
struct ZJHOST_API DEDGE_group {
  static Orv::OM::AttributeId viewAttId, solidAttId, xformAttId;  // tags
};
struct ZJHOST_API SXE_section {
  static Orv::OM::AttributeId sxlineAttId;  // tag
};

// The old arrays of a section line (kept per line; zeros until set).
constexpr int SX_FTN_INTS = 8, SX_FTN_REALS = 32;
ZJHOST_API void sx_ftn_ask_sxline(tag_t line, int ints[SX_FTN_INTS], double reals[SX_FTN_REALS]);
ZJHOST_API void sx_ftn_set_sxline(tag_t line, const int ints[SX_FTN_INTS], const double reals[SX_FTN_REALS]);
// The hinge vector a line caches (kept per line).
ZJHOST_API void SX_set_cached_hinge_vector(tag_t line, const double vector[2]);
// Associations of a line or segment: its [1726] records (item 1 the object, item 2
// the type, item 3 the modifier; n from 1; 0 for a missing record or item).
ZJHOST_API int SX_ASSOC_ask_num_assoc(tag_t entity);
ZJHOST_API tag_t SX_ASSOC_ask_assoc_obj(tag_t entity, int n);
ZJHOST_API int SX_ASSOC_ask_type(tag_t entity, int n);
ZJHOST_API int SX_ASSOC_ask_modf(tag_t entity, int n);
// Segment data (kept per segment; es200s answers 1 once a segment has it): the first
// value the segment kind, the fourth a flag.
struct SX_sxseg_data_s {
  int values[6];
};
ZJHOST_API void SX_ask_sxseg_data(tag_t segment, SX_sxseg_data_s* data);
ZJHOST_API void SX_set_sxseg_data(tag_t segment, const SX_sxseg_data_s* data);
ZJHOST_API int es200s(const tag_t* segment);
// The curve of a segment: its [1356] record 1 (0 without).
ZJHOST_API tag_t SX_ask_curve_of_sxseg(tag_t segment);
// The segment a curve belongs to (the back-reference [1357] of the segment's [1356],
// 0 without) and the section line a segment belongs to (the back-reference [1359] of
// the line's [1358], 0 without).
ZJHOST_API tag_t SX_ask_sxseg_of_curve(tag_t curve);
ZJHOST_API tag_t SX_ask_sxline_of_sxseg(tag_t segment);
// A section's view (its DEDGE_group::view), its crosshatch (set by a test) and its
// section edges (its [1474] records; SM_alloc array, null when none).
ZJHOST_API tag_t SXE_ask_view_of_section(tag_t section);
ZJHOST_API tag_t SXE_ask_xhatch_of_section(tag_t section);
ZJHOST_API void SX_ask_sxedges_of_section(tag_t section, int* count, tag_t** edges);
// The break lines of a view (set by a test; SM_alloc array); whether it has any.
ZJHOST_API logical SX_has_breakline(tag_t view, int* count, tag_t** breaklines);
// Pictorial section lines (set by a test), their line data and the recorded setters.
struct SX_line_data_s {
  double matrix[9];
  int kind;
};
ZJHOST_API logical SX_line_is_pictorial(tag_t line);
ZJHOST_API void SX_ask_line_data(tag_t line, SX_line_data_s* data);
ZJHOST_API void SX_set_pictorial(tag_t line, const double matrix[9]);
ZJHOST_API void SX__create_break_lines(tag_t line, const SX_line_data_s* data);
// Recorded: the view's kernel hatching switch.
ZJHOST_API void VIEW_set_krnx_hatching(tag_t view, int on);
// A boundary's data: its matrix (ES_ask_matrix_tag_of_entity) and member count
// (es1420). SM_alloc'ed; the caller frees it.
struct BOUND_boundary_data_s {
  tag_t matrix;
  int members;
};
ZJHOST_API void BOUND_ask_boundary_data(tag_t boundary, BOUND_boundary_data_s** data);
// Member o of a boundary (es1412 reads its [176] record o as es1414 does; es1413 is
// the recorded write of a member into place o, the records being the caller's).
ZJHOST_API void es1412(const tag_t* boundary, const int* o, tag_t* member);
ZJHOST_API void es1413(const tag_t* boundary, const int* o, const tag_t* member);
// The parameter record `index` of an entity that stores curve parameters: nine reals,
// the first two the parameters on the curve (es1412 reads, es1413 writes). The
// stand-in keeps them as real records of its own code ES_CURVE_PARAMETER_CODE; a
// record that does not exist reads as zeros and is not written.
constexpr int ES_CURVE_PARAMETER_CODE = 1275000065;
ZJHOST_API void es1412(const tag_t* entity, const int* index, double values[9]);
ZJHOST_API void es1413(const tag_t* entity, const int* index, const double values[9]);
// A drawing point into model space in a view: the view's matrix transposed times it.
ZJHOST_API void MAP_drawing_to_model(tag_t view, const double in[3], double out[3]);
// The colour of an entity (display word 4).
ZJHOST_API int ES_ask_entity_true_color(tag_t entity);

namespace zjhost::views {
ZJHOST_API void set_xhatch_of_section(tag_t section, tag_t crosshatch);
ZJHOST_API void set_breaklines(tag_t view, std::vector<tag_t> breaklines);
ZJHOST_API void set_pictorial(tag_t line, const SX_line_data_s& data);
// What SX_set_cached_hinge_vector and SX_set_pictorial were given (empty when never).
ZJHOST_API std::vector<double> cached_hinge_vector(tag_t line);
ZJHOST_API std::vector<double> pictorial_matrix(tag_t line);
}  // namespace zjhost::views

namespace zjhost::views {
// What SolidInView::AskVisibilityOfSolid answers for the pair (true until set).
ZJHOST_API void set_solid_visibility(tag_t solid, tag_t view, bool visible);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Silhouettes: groups, parameter objects, the keyed group set, copies onto the
// current layer and the curves of old silhouette groups
// ---------------------------------------------------------------------------
// SL_group: a silhouette group, an entity of type 201 (subtype 0) of class SL_group
// (below DEDGE_group, so DEDGE_group::solid / view are its members). SL_parms and
// ANN_THD_sl_parms: the classes a silhouette curve takes (DEDGE_convert_to_so).
extern ZJHOST_API Orv::OM::ClassId SL_groupClassId, SL_parmsClassId, ANN_THD_sl_parmsClassId;
class ZJHOST_API SL_group : public Orv::OM::TaggedObject {
 public:
  ~SL_group() override;
  // Adds a silhouette curve; recorded as "SL_group::AddCurve(<group>, <curve>)".
  virtual void AddCurve(tag_t curve);
  // Completes the group; recorded as "SL_group::Finish(<group>)".
  virtual void Finish();
  std::vector<tag_t> curves_;
  bool finished_ = false;
};
// The curve's class becomes `cls` (recorded).
ZJHOST_API void DEDGE_convert_to_so(tag_t curve, Orv::OM::ClassId cls);
// The silhouette data of a converted curve (kept per curve, recorded).
struct SL_data_s {
  tag_t face;
  int type, style, extra1, extra2;
};
ZJHOST_API void SL_set_data(tag_t curve, tag_t face, int type, int style, int extra1, int extra2);
// A set of groups keyed by (view, body). The stand-in hands out a handle; the set
// lives until OM_delete_set (a test reset forgets every set).
using DEDGE_set_t = int;
ZJHOST_API DEDGE_set_t DEDGE_create_set();
ZJHOST_API tag_t OM_lookup_in_set(DEDGE_set_t set, tag_t view, tag_t body);
ZJHOST_API void OM_insert_into_set(DEDGE_set_t set, tag_t view, tag_t body, tag_t group);
// Calls `fn` on every group of the set, in insertion order.
ZJHOST_API void OM_for_all_in_set(DEDGE_set_t set, void (*fn)(tag_t group, void* data), void* data);
ZJHOST_API void OM_delete_set(DEDGE_set_t set);

// Copies onto the current layer: between begin and end, ES_copy_entity_onto_layer
// makes a new entity of the same type, subtype and records (links made anew with
// their back-references) in the entity's part, on the layer (-1: the current work
// layer), and puts the pair on the list of copied entities (the list of the host's
// whole copy operation: it keeps its pairs until the test reset).
ZJHOST_API void ES_begin_copy_to_layer();
ZJHOST_API tag_t ES_copy_entity_onto_layer(tag_t entity, int layer);
ZJHOST_API void ES_end_copy_to_layer_normal();
ZJHOST_API void ES_end_copy_to_layer_upon_error();
ZJHOST_API logical LM_is_entity_on_list(tag_t entity);
ZJHOST_API tag_t LM_ask_related_entity(tag_t entity);

// Display words of an entity: es0011 the width (word 2), es0012 the font (word 3);
// ES_write_color / font / width write words 4, 3 and 2.
ZJHOST_API void es0011(const tag_t* entity, int* width);
ZJHOST_API void es0012(const tag_t* entity, int* font);
ZJHOST_API void ES_write_color(tag_t entity, int color);
ZJHOST_API void ES_write_font(tag_t entity, int font);
// The line font of an entity (display word 3, as es0012).
ZJHOST_API int ES_ask_line_font(tag_t entity);
ZJHOST_API void ES_write_width(tag_t entity, int width);
// The number of views an entity depends on (0 or 1 in the stand-in).
ZJHOST_API int ES_VDG_ask_view_count(tag_t entity);
// Copies the view-dependent edits of `from` in the view to `to` (recorded).
ZJHOST_API void ES_VDE_copy(tag_t from, tag_t view, tag_t to);
// Makes `geometry` the entity's geometry (kept per entity, recorded).
ZJHOST_API void eswgeo(const tag_t* entity, const tag_t* geometry);

namespace zjhost::views {
// What SL_set_data and eswgeo kept (null / 0 when never); whether a copy-to-layer
// bracket is open; puts a pair on the list of copied entities.
ZJHOST_API const SL_data_s* sl_data(tag_t curve);
ZJHOST_API tag_t geometry_of(tag_t entity);
ZJHOST_API bool copy_to_layer_open();
ZJHOST_API void put_on_copy_list(tag_t entity, tag_t copy);
// Sets in use (created and not deleted).
ZJHOST_API int live_sets();
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Drafting release conversions: section-line parameters, labels and letters, the
// host's own section-line and silhouette repairs, drawings and member views
// ---------------------------------------------------------------------------
// Section-line parameters: the host record SXLINETYP (kept per line; the null tag
// names the work part's defaults). The section-line style is the int at byte 140.
struct SXLINETYP {
  unsigned char bytes[256];
};
constexpr int SXLINETYP_STYLE_OFFSET = 140;
ZJHOST_API void SX_get_sxlparms(tag_t line, SXLINETYP* parms);
ZJHOST_API void SX_set_sxlparms(tag_t line, const SXLINETYP* parms);
// The host's own conversions (recorded).
ZJHOST_API void SXE_convert_to_sxe_parms(int version, tag_t rm_part);
ZJHOST_API void SL_fixup_pre_v15_sils(tag_t rm_part, int version);
ZJHOST_API void SL_fixup_pre_v18_sils(tag_t rm_part);
ZJHOST_API void SL_fixup_pre_qj2_sils(tag_t rm_part);
ZJHOST_API void SL_fixup_pre_qj7_sils(tag_t rm_part);
ZJHOST_API void SX_fixup_sxline_vdep_recs();
ZJHOST_API void SX_fixup_sxline_layer();
ZJHOST_API void SX_convert_preV18_pictorial_sxlines();
ZJHOST_API void DEDGE_cleanup_vde_in_group();
// Whether every element of the 3x3 matrix is within `tolerance` of the identity.
ZJHOST_API logical MTX3_is_identity(const double matrix[9], double tolerance);
// A section line's display type (set by a test, 0), its number of segments (its
// [1358] records) and its first section view (zjhost::views::set_section_views).
ZJHOST_API int SX_line_ask_display_type(tag_t line);
ZJHOST_API int SX_ask_num_sxsegs_of_sxline(tag_t line);
ZJHOST_API tag_t SX_line_sxview_of_sxline(tag_t line);
// Members of a section line: its labels in the label table (pointers), the offset
// toggle and background (ints) and the flag its style-1 rule clears (int).
struct ZJHOST_API SX_line_members {
  static Orv::OM::AttributeId label_in_tableAttId;
  static Orv::OM::AttributeId offset_toggleAttId;
  static Orv::OM::AttributeId offset_backgroundAttId;
  static Orv::OM::AttributeId style_one_flagAttId;
};
// The offset toggle and background an old section line keeps in its attributes (set
// by a test, 0).
ZJHOST_API int SX_GetOffsetToggle(tag_t line);
ZJHOST_API int SX_GetOffsetBackground(tag_t line);
// Whether a section line is a simple 3D section line (zjhost::views::set_simple_3d_section_line).
ZJHOST_API logical SX_line_is_simple_3d_section_line(tag_t line);
// Whether a crosshatch is the crosshatch of a section (zjhost::views::set_xhatch_of_section).
ZJHOST_API logical SXE_is_xhatch_of_section(tag_t crosshatch);
// View labels: a view's label (set by a test), the label's two flags, the dash edit
// (recorded); a view's label pointer and the text of a label (SM_alloc copy, null
// when none).
ZJHOST_API tag_t DMV_ask_view_label_of_view(tag_t view);
ZJHOST_API void DMV_view_label_ask_label_flags(tag_t label, logical* first, logical* second);
ZJHOST_API void DMV_view_label_edit_label_force_dash(tag_t view, logical first, logical second);
ZJHOST_API tag_t VIEW_ask_label_pointer(tag_t view);
ZJHOST_API void VIEW_set_label_pointer(tag_t view, tag_t label);
ZJHOST_API char* VIEW_view_label_ask_label(tag_t label);
// View settings of the release conversions (recorded).
ZJHOST_API void VIEW_set_sx_foreground(tag_t view, logical on);
ZJHOST_API void VIEW_set_adjacent_blends(tag_t view, logical on);
ZJHOST_API void VIEW_set_view_scale_attr(tag_t view);
// Logs a view-member object for change (recorded; the member keeps the mark).
ZJHOST_API void OM_OM_log(Orv::Drawing::ViewMember* member);
// Section lines and their letters: the section views of a line (SM_alloc array), the
// notes on its origin (set by a test; SM_alloc array) and the host's letter fix-ups
// (recorded).
ZJHOST_API void SX_ask_sxviews_of_sxline(tag_t line, int* count, tag_t** views);
ZJHOST_API void SX_origin_on_sxline_ask_notes(tag_t line, int* count, tag_t** notes);
ZJHOST_API void SX_fixup_prev18_line_letter(tag_t view, const char* letter, int count, const tag_t* notes);
// The label-table preferences: four texts (the host's own; a null output is skipped)
// and two ints.
ZJHOST_API void DMV_view_label_get_label_table_prefs(const char** first, const char** second, const char** third,
                                                     const char** rotation, int* i1, int* i2);
// The drawing root's letter table; its four operations by role.
class ZJHOST_API ANNOT_label_table {
 public:
  virtual ~ANNOT_label_table();
  virtual bool IsLetterInTable(const char* letter) const;
  virtual int AskLetterStatus(const char* letter) const;
  virtual bool AddLetter(const char* letter);
  virtual tag_t AskLetterLabel(const char* letter) const;
  std::map<std::string, int> status_;   // letter -> status (1820004 when absent)
  std::map<std::string, tag_t> labels_;  // letter -> label once added
  std::set<std::string> letters_;
};
// Null until a test makes one (zjhost::views::letter_table).
ZJHOST_API ANNOT_label_table* DRAWINGS_root_ask_letter_table();
ZJHOST_API void DRAWINGS_root_set_rotation_label(tag_t label);
constexpr int ANNOT_LETTER_STATUS_FREE = 1820004;

// View-label parameters (kind 3 from DMV_view_label_ask_view_parms; kept per view
// by VIEW_set_view_label_parms): the letter format, the line member and the label
// text DMV_convert_view_label_to_label_parms copied in (at most 132 bytes).
struct VIEW_LABEL_prefs_s {
  int kind;
  int letter_format;
  int line;
  char text[133];
};
ZJHOST_API void DMV_view_label_ask_view_parms(int kind, VIEW_LABEL_prefs_s* prefs);
ZJHOST_API void DMV_convert_view_label_to_label_parms(const char* line, VIEW_LABEL_prefs_s* prefs);
ZJHOST_API void VIEW_set_view_label_parms(tag_t view, const VIEW_LABEL_prefs_s* prefs);
// The tokens of a label line: each "<...>" reference one token, the text between
// references one token each (SM_alloc array of SM_alloc strings).
ZJHOST_API void DMV_view_label_create_tokens(const char* line, int* count, char*** tokens);
// The view's letter attribute (kept per view), the section-line label made with a
// letter and the letter fix-up of pre-V17 lines (recorded).
ZJHOST_API void VIEW_set_view_letter_attr(tag_t view, const char* letter);
ZJHOST_API void SX_line_create_label(tag_t line, const char* letter, logical flag);
ZJHOST_API void SX_fixup_prev17_line_letter(tag_t view, const char* letter);
// Whether a note is associated to a section line (set by a test, false).
ZJHOST_API logical SX_line_is_note_associated(tag_t note);
// Label placement: the note's offset to the view boundary at a position (the
// difference of the note's origin and the view's reference point) and the recorded
// placement of the label on the view.
ZJHOST_API void DMV__ask_note_to_vw_boundry_offset(tag_t note, tag_t view, int position, double offset[3]);
ZJHOST_API void DMV_set_label_view(tag_t note, tag_t view, const double origin[3], const double offset[3]);

namespace Orv::Drawing {
class ZJHOST_API MemberView {
 public:
  // The sketch of a view (set by a test, 0).
  static tag_t AskSketchOfView(tag_t view);
};
// The two setters of a drawing's links (recorded).
class ZJHOST_API DrawingLinks {
 public:
  static void SetDrawingView(tag_t entity, tag_t view);
  static void SetDrawingViewSketch(tag_t entity, tag_t sketch);
};
class ZJHOST_API Linework {
 public:
  // Whether the drafting add-on exists (false until a test says so).
  static bool CheckExists();
};
}  // namespace Orv::Drawing

namespace zjhost::views {
ZJHOST_API int sxline_style(tag_t line);
ZJHOST_API void set_sxline_style(tag_t line, int style);
ZJHOST_API void set_display_type(tag_t line, int type);
ZJHOST_API void set_simple_3d_section_line(tag_t line, bool simple);
ZJHOST_API void set_offset_values(tag_t line, int toggle, int background);
ZJHOST_API void set_view_label(tag_t view, tag_t label, bool first, bool second);
ZJHOST_API void set_label_pointer(tag_t view, tag_t label);
ZJHOST_API void set_label_text(tag_t label, const std::string& text);
ZJHOST_API void set_origin_notes(tag_t line, std::vector<tag_t> notes);
ZJHOST_API void set_label_table_prefs(std::string first, std::string second, std::string rotation);
ZJHOST_API ANNOT_label_table& letter_table();
ZJHOST_API tag_t rotation_label();
ZJHOST_API void set_sketch_of_view(tag_t view, tag_t sketch);
ZJHOST_API void set_linework(bool exists);
ZJHOST_API bool member_logged(tag_t view);
ZJHOST_API std::string view_letter(tag_t view);
ZJHOST_API const VIEW_LABEL_prefs_s* view_label_parms(tag_t view);
ZJHOST_API void set_note_associated(tag_t note, bool on);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Translucency, display data and hatching of the V9 face conversion
// ---------------------------------------------------------------------------
// Whether the display root is null (false unless a test sets it), and the current
// translucency that new bodies take over (0 at start).
ZJHOST_API logical DISPLAY_is_root_null();
ZJHOST_API int DISPLAY_ask_translucency();
ZJHOST_API void DISPLAY_set_translucency(int translucency);
// The translucency of an old face (0 unless a test sets it).
ZJHOST_API int es1611(const tag_t* face);
// Writes an object's display data (as RM_set_display_data).
ZJHOST_API void ES_set_object_display_data(tag_t object, const RM_display_data_t* data);
// Removes the hatching of a face (recorded).
ZJHOST_API void ES_remove_hatching(tag_t face);
namespace zjhost::views {
ZJHOST_API void set_display_root_null(bool on);
ZJHOST_API void set_face_translucency(tag_t face, int translucency);
}  // namespace zjhost::views
// A model point seen in a view: the view's matrix (rows its axes) applied to it.
ZJHOST_API void MAP_model_point_to_drawing_view(tag_t view, const double model[3], double drawing[3]);

// ---------------------------------------------------------------------------
// Layout conversion: old layouts, layout caches, the display root, layers
// ---------------------------------------------------------------------------
// The display root entity of the work part (0 when none; zjhost::views::set_display_root).
ZJHOST_API tag_t DISPLAY_ask_root_tag();
// True when the entity has a user name.
ZJHOST_API logical ES_is_entity_named(tag_t entity);
// The layout's object brought to the layout class (recorded).
ZJHOST_API void LAYOUT_repair_class(tag_t layout);
// Appends a view at the bounds, as LAYOUT_add_view_to_layout.
ZJHOST_API void LAYOUT__add_view_to_layout(tag_t layout, tag_t view, const double bounds[4]);
ZJHOST_API void LAYOUT_set_current_work_view(tag_t layout, tag_t view);

namespace Orv {
// The per-view cache of a cached layout. Members in the host's declaration order;
// the perspective setting, the layer mask (int array) and the old perspective
// vector (optional, three reals) are attribute cells.
class ZJHOST_API LAYOUT_view_cache : public OM::TaggedObject {
 public:
  ~LAYOUT_view_cache() override;
  double scale = 0.0;
  double xy_clip[4] = {};
  double center[3] = {};
  double front_clip = 0.0;
  double back_clip = 0.0;
  double clip_flags = 0.0;
  double bounds[4] = {};
  double box_min[6] = {};
  double box_max[6] = {};
  double origin[3] = {};
  double matrix[9] = {};
  int q = 0;
  int p = 0;
  static OM::AttributeId perspective_settingAttId;  // pointer
  static OM::AttributeId layer_maskAttId;           // int array
  static OM::AttributeId perspectiveAttId;          // optional, three reals
};
// A layout's cache: its view caches keyed by view tag.
class ZJHOST_API LAYOUT_cache : public OM::TaggedObject {
 public:
  ~LAYOUT_cache() override;
  std::map<tag_t, LAYOUT_view_cache*> views;
};
// A relative perspective setting of a view cache, set through its own setters.
class ZJHOST_API VIEW_perspective_relative : public OM::TaggedObject {
 public:
  ~VIEW_perspective_relative() override;
  void SetOn(bool on);
  void SetFactor(double factor);
  void SetVector(const double vector[3]);
  bool on = false;
  double factor = 0.0;
  double vector[3] = {};
  std::vector<std::string> calls;  // the setters in the order called
};
}  // namespace Orv
// Makes the layout cached with an empty cache (the cache object, also kept).
ZJHOST_API Orv::LAYOUT_cache* LAYOUT_create_cache(tag_t layout);
// The layout's cache, null when it has none.
ZJHOST_API Orv::LAYOUT_cache* LAYOUT_ask_cache(tag_t layout);
// A new view cache of the view in the layout's cache (LAYOUT_is_view_cached true).
ZJHOST_API Orv::LAYOUT_view_cache* LAYOUT__create_view_cache(tag_t layout, tag_t view);
// The view cache of the key in a layout's cache, null when none.
ZJHOST_API Orv::OM::Object* OM_lookup_in_set(Orv::LAYOUT_cache* cache, tag_t key);
// The cached views of a layout (SM_alloc array, null when none).
ZJHOST_API void LAYOUT_ask_num_cached_views(tag_t layout, int* count, tag_t** views);
// The perspective of a view as a layout shows it (kept per layout and view).
ZJHOST_API void LAYOUT_ask_view_perspective(tag_t layout, tag_t view, DSS_perspective_t* perspective);
ZJHOST_API void LAYOUT_set_view_perspective(tag_t layout, tag_t view, const DSS_perspective_t* perspective);
ZJHOST_API Orv::OM::Object* VIEW_perspective_relativeFactory();
// The smallest display sequence 1..50 no active view holds (0 when all are taken).
ZJHOST_API int DSS_LYT_find_available_vseq();
// The display's open state (0 at start).
ZJHOST_API int DSS_ask_open_state();
ZJHOST_API void DSS_set_open_state(int state);
// Recorded calls.
ZJHOST_API void VLL_update_all();
ZJHOST_API void DSS_LYT_load_layout(tag_t layout, int sequence, logical regenerate, logical fit);
ZJHOST_API void DSS_VIEW_delete(tag_t view);
// The global work layer (as dsp451 gives it).
ZJHOST_API int LAYER_ask_global_work();
// Block "laycom": SELLAY words 0..16, VISLAY words 17..33 (ints). Block "canlay":
// the canned-layout bounds, four reals from byte 0.
constexpr int LAYCOM_MASK_WORDS = 17, LAYCOM_SELLAY = 0, LAYCOM_VISLAY = 68, LAYCOM_BYTES = 136;
constexpr int CANLAY_BOUNDS = 0, CANLAY_BYTES = 64;
namespace zjhost::views {
ZJHOST_API void set_display_root(tag_t root);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Pre-V10.6 view transforms: the display root's HRT conversion data, the HRT
// store of the 50 view sequences, the display device and old display routines
// ---------------------------------------------------------------------------
constexpr int DSS_VIEW_SEQUENCES = 50;
// Whether the display root holds HRT conversion data (the argument is not read).
ZJHOST_API logical DISPLAY_has_conversion_hrt_data(void* root);
// The conversion data, 50 entries each in sequence order: identity flags,
// modification statuses, rotations (9 reals each), translations (3), scales.
ZJHOST_API void DISPLAY_ask_conversion_hidflg(logical flags[DSS_VIEW_SEQUENCES]);
ZJHOST_API void DISPLAY_ask_conversion_hmodif(logical statuses[DSS_VIEW_SEQUENCES]);
ZJHOST_API void DISPLAY_ask_conversion_hrotat(double rotations[DSS_VIEW_SEQUENCES * 9]);
ZJHOST_API void DISPLAY_ask_conversion_htrans(double translations[DSS_VIEW_SEQUENCES * 3]);
ZJHOST_API void DISPLAY_ask_conversion_hscale(double scales[DSS_VIEW_SEQUENCES]);
ZJHOST_API void DISPLAY_delete_HRT_conversion_data();
// The display device: whether it is of the CGPV2 kind (true unless a test says
// otherwise) and its logical capabilities (each on until switched off).
ZJHOST_API logical DSS_DVC_is_cgpv2();
ZJHOST_API void DSS_DVC_set_logical_cap(int capability, logical on);
ZJHOST_API logical DSS_DVC_ask_logical_cap(int capability);
// The HRT store, per sequence 1..50 (another sequence is a misuse). A sequence
// starts initialised: identity rotation, zero translation, scale 1, flags false;
// HRT_initialize_view brings it back to that transform (its flags stay).
ZJHOST_API void HRT_set_id_flag(int sequence, logical on);
ZJHOST_API void HRT_set_mod_status(int sequence, logical on);
ZJHOST_API void HRT_set_rotation(int sequence, const double rotation[9]);
ZJHOST_API void HRT_set_translation(int sequence, const double translation[3]);
ZJHOST_API void HRT_set_scale(int sequence, double scale);
ZJHOST_API logical HRT_ask_id_flag(int sequence);
ZJHOST_API logical HRT_ask_mod_status(int sequence);
ZJHOST_API double HRT_ask_scale(int sequence);
ZJHOST_API void HRT_ask_translation(int sequence, double translation[3]);
ZJHOST_API void HRT_ask_rotation(int sequence, double rotation[9]);
ZJHOST_API void HRT_initialize_view(int sequence);
// The view active at a display sequence (0 when none; zjhost::views::display()).
ZJHOST_API tag_t DISPLAY_ask_tag_of_active_vseq(int sequence);
// Whether the sequence shows an active member view (the sequences a test set).
ZJHOST_API int DSS_BNDS_is_act_member_view(int sequence);
// The sequences a list selector gives (the list a test set; SM_alloc, null when empty).
ZJHOST_API void DSS_VIEW_ask_list_of_any_vsn(int selector, int* count, int** sequences);
// Old display routines: dsp801 the work view sequence (queued answers "dsp801", else
// 0), dsp429 a sequence's status (queued answers "dsp429", else 0); the others recorded.
ZJHOST_API void dsp801(int* sequence);
ZJHOST_API void dsp429(const int* sequence, int* status);
ZJHOST_API void gt081(const int* sequence);
ZJHOST_API void gt088();
ZJHOST_API void gt092();
ZJHOST_API void DISPLAY_set_view_expstat_uxpmod(logical on);
ZJHOST_API void DSS_LYT_recalc_all_amvs(tag_t drawing);
namespace zjhost::views {
struct ZJHOST_API HrtConversionData {
  bool present = false;
  bool id_flag[DSS_VIEW_SEQUENCES] = {};
  bool mod_status[DSS_VIEW_SEQUENCES] = {};
  double rotation[DSS_VIEW_SEQUENCES][9] = {};
  double translation[DSS_VIEW_SEQUENCES][3] = {};
  double scale[DSS_VIEW_SEQUENCES] = {};
};
ZJHOST_API HrtConversionData& hrt_conversion_data();
ZJHOST_API void set_cgpv2(bool on);
ZJHOST_API void set_active_member_sequences(std::vector<int> sequences);
ZJHOST_API void set_vsn_list(std::vector<int> sequences);
// Called at the start of each HRT_set_id_flag (a probe of what holds during the step).
ZJHOST_API void set_hrt_probe(void (*probe)());
}  // namespace zjhost::views
// --- Annotation transfer into drawing views ---------------------------------------
// Maps a model point into the drawing's space through the view (recorded; the point
// comes back as it is unless a test queues three reals under "map525").
ZJHOST_API void map525(const double* point, const tag_t* drawing, const tag_t* view, double* out);
// The product of two 3x3 matrices given by rows: out = a b (out may alias neither).
ZJHOST_API void MTX3_multiply(const double a[9], const double b[9], double out[9]);

// ---------------------------------------------------------------------------
// Display root and display settings: the DISPLAY_root object of a 53/21 entity,
// its settings, tolerances, face analysis, surface-analysis record, face-edge
// options, conversion data and the block mvcom
// ---------------------------------------------------------------------------
// A display root is the object of an entity of type 53, subtype 21 whose class is
// DISPLAY_root; the host's own type is the entity's object.
using DISPLAY_root = Orv::OM::Object;
extern ZJHOST_API Orv::OM::ClassId DISPLAY_rootClassId;
// Optional attributes of the display root: the old face-edge options and the
// hidden colour (-1 unset; a root made by DISPLAY_create_root_object has -1).
struct ZJHOST_API DISPLAY_root_atts {
  static Orv::OM::AttributeId show_face_edgesAttId;     // logical
  static Orv::OM::AttributeId hidden_face_edgesAttId;   // int
  static Orv::OM::AttributeId face_edges_colorAttId;    // int
  static Orv::OM::AttributeId face_edges_displayAttId;  // logical
  static Orv::OM::AttributeId hidden_colorAttId;        // int
};

// The host's surface-analysis record. Slots in the order of the analysis types
// 1, 3, 2, 4, 5, 8, 9, 6, 7; a slot's extra values are three (type 6) or six (type 7).
struct SRFANL_slot_s {
  int mode;
  double r1, r2, g1, g2;
  double extra[6];
  int blend_sharp_color;
  int num_colors;
};
struct SRFANL_data_s {
  int m0;
  double e[6];
  double f[3];
  double g1, g2;
  double r1, r2;
  int t, u;
  int k[3];
  int w1, mode;
  int blend_sharp_color, num_colors;
  SRFANL_slot_s slots[9];
  int x, current_slot;
};
// An old analysis record's complex record (class 4129826 of code #66).
namespace Orv {
class ZJHOST_API DISPLAY_old_analysis_record : public RM_complex_record {
 public:
  ~DISPLAY_old_analysis_record() override;
  int a0 = 0;
  double a[9] = {};
  double r1 = 0, r2 = 0, g1 = 0, g2 = 0;
  int i[7] = {};
};
}  // namespace Orv
constexpr int DISPLAY_OLD_ANALYSIS_CLASS = 4129826;

// The face analysis of a display root (null when it has none).
struct DISPLAY_face_analysis_s;
// The display session of a root and its conversion data (null when none).
struct DISPLAY_root_session_s;
struct DISPLAY_conversion_data_s;
// The active form of a layout the display holds (null when the display shows another).
struct DISPLAY_active_layout_s;

ZJHOST_API DISPLAY_root* DISPLAY__ask_root_object();
ZJHOST_API DISPLAY_root* DISPLAY__ask_root_object_quiet();
// A new display root entity (53/21, class DISPLAY_root) in the root part; it becomes
// the part's display root.
ZJHOST_API tag_t DISPLAY_create_root_object();
ZJHOST_API void PART_set_dss_root_of_part(tag_t part, DISPLAY_root* root);
ZJHOST_API tag_t DISPLAY__ask_current_layout(DISPLAY_root* root);
ZJHOST_API logical DISPLAY__ask_root_has_rm_records(DISPLAY_root* root);
ZJHOST_API int DISPLAY_ask_vseq_of_tag(tag_t layout, tag_t view);

// Settings of the display root (the current one).
ZJHOST_API void DISPLAY_set_current_layout(tag_t layout);
ZJHOST_API void DISPLAY_set_width_display(logical on);
ZJHOST_API logical DISPLAY_ask_width_display();
ZJHOST_API double DISPLAY_ask_curve_tol();
ZJHOST_API void DISPLAY_set_curve_tol(double tol);
ZJHOST_API int DISPLAY_ask_font_mode();
ZJHOST_API void DISPLAY_set_font_mode(int mode);
ZJHOST_API void DISPLAY_set_analysis_data(const SRFANL_data_s* data);
ZJHOST_API logical DISPLAY_has_analysis_data();
ZJHOST_API void SRFANL_read_rec(SRFANL_data_s* data);
ZJHOST_API void SRFANL_write_rec(const SRFANL_data_s* data);
ZJHOST_API void DISPLAY_set_trans_scalar_data(double r1, double r2);  // recorded
ZJHOST_API void DISPLAY_set_drawing_monochrome_display(logical on);
ZJHOST_API logical DISPLAY_ask_drawing_monochrome_display();
ZJHOST_API void DISPLAY_set_drawing_system_color(int color);
ZJHOST_API void DISPLAY_set_drawing_preselection_color(int color);
ZJHOST_API void DISPLAY_set_drawing_foreground_color(int color);
ZJHOST_API void DISPLAY_set_drawing_background_color(int color);
ZJHOST_API void DISPLAY_set_drawing_width_display(logical on);
ZJHOST_API void DISPLAY_set_view_triad_visibility(logical on);
ZJHOST_API void DISPLAY_ask_shaded_tol(double* edge, double* chord, double* angle);
ZJHOST_API void DISPLAY_set_shaded_tol(int kind, double edge, double chord, double angle);
ZJHOST_API int DISPLAY_ask_adv_vis_update_mode();
ZJHOST_API void DISPLAY_set_adv_vis_update_mode(int mode);
ZJHOST_API int DISPLAY_ask_shade_update_mode();
ZJHOST_API void* DISPLAY__ask_background_object(DISPLAY_root* root);
ZJHOST_API void DISPLAY_set_default_background();
ZJHOST_API void DISPLAY_set_background_type(int which, int type);
ZJHOST_API void* DISPLAY__ask_random_color_object(DISPLAY_root* root);
ZJHOST_API void DISPLAY_set_default_random_color();
ZJHOST_API void DISPLAY__init_hidden_color();
ZJHOST_API void DISPLAY_set_hidden_color(int color);
// Recorded rendering calls.
ZJHOST_API void DSS_REND_set_hw_shading_tol(int kind, double edge, double chord, double angle);
ZJHOST_API void DSS_REND_reset_hwshade_scale();
ZJHOST_API void DISPLAY_set_shaded_upd_mode_def();
ZJHOST_API void DSS_REND_set_analysis_tol(int kind, double edge, double chord, double angle, double width);
ZJHOST_API void DSS_REND_reset_analysis_scale();

// Face analysis.
ZJHOST_API DISPLAY_face_analysis_s* DISPLAY__ask_face_analysis(DISPLAY_root* root);
ZJHOST_API int DISPLAY__ask_surf_anal_fineness(DISPLAY_face_analysis_s* fa);
ZJHOST_API void DISPLAY__set_surf_anal_fineness(DISPLAY_face_analysis_s* fa, int fineness);
ZJHOST_API void DISPLAY__set_anal_facet_chord_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API void DISPLAY__set_anal_facet_edge_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API void DISPLAY__set_anal_facet_angle_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API void DISPLAY__set_anal_facet_width_tol(DISPLAY_face_analysis_s* fa, double tol);
ZJHOST_API int DISPLAY__ask_analysis_refl_type(DISPLAY_face_analysis_s* fa);
ZJHOST_API void DISPLAY__set_analysis_refl_type(DISPLAY_face_analysis_s* fa, int type);
ZJHOST_API void DISPLAY__set_analysis_reflectivity(DISPLAY_face_analysis_s* fa, int reflectivity);
ZJHOST_API void DISPLAY__set_analysis_refl_move_type(DISPLAY_face_analysis_s* fa, int type);
ZJHOST_API void DISPLAY__set_analysis_refl_move_position(DISPLAY_face_analysis_s* fa, int position);
ZJHOST_API void DISPLAY__set_analysis_refl_smooth_lines(DISPLAY_face_analysis_s* fa, int smooth);
// The name is at most 272 characters (a longer one is a misuse).
constexpr int DISPLAY_REFL_IMAGE_NAME_MAX = 272;
ZJHOST_API void DISPLAY__set_analysis_refl_user_image_name(DISPLAY_face_analysis_s* fa, const char* name);

// Conversion data of a root's session.
ZJHOST_API DISPLAY_root_session_s* DISPLAY__ask_root_session(DISPLAY_root* root);
ZJHOST_API DISPLAY_conversion_data_s* DISPLAY__ask_conversion_data(DISPLAY_root_session_s* session);
ZJHOST_API void DISPLAY__delete_conversion_data(DISPLAY_root* root);

// Layouts, cached and active views.
using LAYOUT_cached_view_fn_t = bool (*)(tag_t view, void* data);  // false stops
ZJHOST_API void LAYOUT_for_all_cached_views(tag_t layout, LAYOUT_cached_view_fn_t fn, void* data);
using DISPLAY_view_fn_t = bool (*)(tag_t view, void* data);  // false stops
ZJHOST_API void DISPLAY_for_all_views_in_layout(tag_t layout, DISPLAY_view_fn_t fn, void* data);
ZJHOST_API logical LAYOUT_ask_persistent(tag_t layout);
ZJHOST_API void DISPLAY_delete_temporary_layout(tag_t layout);
ZJHOST_API void DISPLAY_cleanup_temporary_views(tag_t part);
ZJHOST_API DISPLAY_active_layout_s* DISPLAY__ask_layout_from_tag(DISPLAY_root* root, tag_t layout);
ZJHOST_API int DISPLAY_ask_active_layout_num_views(const DISPLAY_active_layout_s* active);
ZJHOST_API void DISPLAY_delete_active_views();
// The record code of view-dependency records (the view links ES_VDG_remove drops).
ZJHOST_API int ES_VDG_get_dependent_rtc();

// The view data the curve tolerance reads (per view; scale 1 and zeros until set).
ZJHOST_API double DSS_VIEW_ask_scale(tag_t view);
ZJHOST_API void DSS_VIEW_ask_displayed_bounds(tag_t view, double bounds[4]);
ZJHOST_API void DSS_VIEW_ask_xy_clipping(tag_t view, double clip[4]);
// Views: parametric views and their shaded-edge settings (recorded).
ZJHOST_API logical VIEW_is_parametric(tag_t view);
ZJHOST_API void VIEW_init_shaded_edge_attributes(tag_t view);
ZJHOST_API void VIEW_set_shaded_edge_style(tag_t view, int style);
ZJHOST_API void VIEW_set_shaded_edge_color(tag_t view, int color);
ZJHOST_API void VIEW_set_hidden_edge_style(tag_t view, int style);

// Block "mvcom" (8 bytes): int 0 the drawing-view switch, int 4 its display sequence.
constexpr int MVCOM_SWITCH = 0, MVCOM_DSEQ = 4, MVCOM_BYTES = 8;

namespace zjhost::views {
struct ZJHOST_API FaceAnalysis {
  int fineness = 0;
  double chord_tol = 0, edge_tol = 0, angle_tol = 0, width_tol = 0;
  int refl_type = 0, reflectivity = 0, refl_move_type = 0, refl_move_position = 0, refl_smooth_lines = 0;
  std::string refl_image_name;
};
struct ZJHOST_API DisplayRootData {
  tag_t current_layout = NULL_TAG;
  double curve_tol = 0.0;
  int font_mode = 0;
  bool width_display = false;
  bool has_analysis = false;
  SRFANL_data_s analysis{};
  double shaded_tol[3] = {};
  bool monochrome = false;
  int system_color = 0, preselection_color = 0, foreground_color = 0, background_color = 0;
  bool drawing_width_display = false;
  bool triad_visible = false;
  int adv_vis_update_mode = -1;
  int shade_update_mode = 0;
  bool background_object = false;
  int background_type[2] = {0, 0};
  bool random_color_object = false;
  bool has_face_analysis = false;
  FaceAnalysis face_analysis;
  bool conversion_data = false;
};
// The data of a display root (created on first use; tag 0: a root-less display).
ZJHOST_API DisplayRootData& display_root_data(tag_t root);
// Makes an entity's object a DISPLAY_root.
ZJHOST_API void make_display_root(tag_t entity);
// View data the curve tolerance reads.
ZJHOST_API void set_view_curve_data(tag_t view, double scale, const double bounds[4], const double clip[4]);
ZJHOST_API void set_parametric(tag_t view, bool on);
ZJHOST_API void set_layout_persistent(tag_t layout, bool on);
}  // namespace zjhost::views

// --- Drawing views of pre-V10 drawings and the small view, layout and camera steps ---
// The bounds of view n (1-based) of a layout's list of views (zeros past its end).
ZJHOST_API void LAYOUT_ask_nth_view_bounds(tag_t layout, int n, double bounds[4]);
// The host's repair of a layout's type before its views change (recorded).
ZJHOST_API void layout_ftn_fixup_type(tag_t layout);
// The first layout (type 61) of the work part bearing the name, 0 when none.
ZJHOST_API tag_t ES_find_layout_from_name(const char* name);
// The display's database brought up to date from its cache for a view (recorded).
ZJHOST_API void DSS_VIEW_update_db_from_cache(int sequence, tag_t view);
// The display root's conversion flags of special member views, one per sequence
// 1..50 (zjhost::views::set_conversion_spmemv; all false by default).
ZJHOST_API void DISPLAY_ask_conversion_spmemv(logical flags[DSS_VIEW_SEQUENCES]);
// The drawing active in view sequence 1..50 of the old display, 0 when none.
ZJHOST_API tag_t DSS_VIEW_ask_active_dwg_of_vseq(int sequence);
// Old display routine on a sequence number (recorded; the number is left).
ZJHOST_API void dsp813(int* sequence);
// Adds a drawing's member view of a sequence to a layout (recorded).
ZJHOST_API void DSS_LYT_add_member_view(tag_t layout, tag_t drawing, int sequence, logical flag1, logical flag2);
// Compares two n x n matrices (by rows): *same 1 when every entry agrees within
// 1e-12, else 0.
ZJHOST_API void v1103(const int* n, const double* a, const double* b, int* same);
// out = a b^T for 3x3 matrices given by rows (out may alias neither).
ZJHOST_API void MTX3_multiply_t(const double a[9], const double b[9], double out[9]);
// The do-it-in-view flag of drafting (queued answer "DC_read_doiv_flag", else 0).
ZJHOST_API int DC_read_doiv_flag();
// Removes a view's layer mask (VIEW_ask_layer_mask is empty afterwards).
ZJHOST_API void VIEW_delete_layer_mask(tag_t view);
// A drafting member copy of a model view in the view's part: a new view of the type
// with the view's settings, marked a drafting member; not named (the caller names it).
ZJHOST_API tag_t DMV_copy_model_view(int type, tag_t view, logical flag);
// Copies the objects of one view into another on a drawing (recorded).
ZJHOST_API void DMV_copy_view_objects(tag_t drawing, tag_t from, tag_t to, logical f1, logical f2, logical f3,
                                      logical f4, logical f5);
// Carries the view-dependent edits of one view over to another (recorded).
ZJHOST_API void es6065(const tag_t* from, const tag_t* to);
// Done lists: a new list's id, an entity marked done on it, the test, the end of the
// list (an unknown id is a misuse).
ZJHOST_API void lm_newlst(int* list);
ZJHOST_API void lm_mkdone(const int* list, const tag_t* entity);
ZJHOST_API logical lm_isdone(const int* list, const tag_t* entity);
ZJHOST_API void lm_endlst(const int* list);
// Specialty drafting views and the objects a view shows.
ZJHOST_API logical VIEW_is_specialty_view(tag_t view);
// The objects a view shows: an array from SM_alloc (null when none).
ZJHOST_API void ES_VDE_ask_showvw(tag_t view, int* count, tag_t** objects);
namespace zjhost::views {
ZJHOST_API void set_conversion_spmemv(std::vector<int> sequences);
ZJHOST_API void set_active_drawing(int sequence, tag_t drawing);
ZJHOST_API void set_specialty_view(tag_t view, bool on);
ZJHOST_API void set_shown_objects(tag_t view, std::vector<tag_t> objects);
// Done lists not ended yet.
ZJHOST_API int live_done_lists();
}  // namespace zjhost::views
// --- View specialties and the sheet-metal flat-pattern views of drawings ---------
namespace Orv::Drawing {
// One specialty of a view; the host's kinds derive from it.
class ZJHOST_API ViewSpecialty {
 public:
  virtual ~ViewSpecialty();
  int id_ = 0;  // names the specialty in the journal
};
// The view specialties of a drawings root or of a specialty view: its list of
// specialties, which may be absent.
class ZJHOST_API ViewSpecialties : public OM::TaggedObject {
 public:
  ~ViewSpecialties() override;
  bool HasList() const { return has_list_; }
  int AskCount() const { return static_cast<int>(items_.size()); }
  // Specialty i (0-based) of the list; null outside it.
  ViewSpecialty* AskNth(int i) const;
  bool has_list_ = false;
  std::vector<std::unique_ptr<ViewSpecialty>> items_;
};
}  // namespace Orv::Drawing
namespace Orv::SheetMetal::AutoPopulate {
// A flat-pattern view of a drawing; its conversions are recorded as
// "Orv::SheetMetal::AutoPopulate::DrawingFPView::PartConvertFPData(<id>)" and
// "...::ConvertVisibilityData(<id>)".
class ZJHOST_API DrawingFPView : public Drawing::ViewSpecialty {
 public:
  ~DrawingFPView() override;
  void PartConvertFPData();
  void ConvertVisibilityData();
};
}  // namespace Orv::SheetMetal::AutoPopulate
// The parametrics object of a view: it holds the view's specialties object.
class ZJHOST_API VIEW_parametrics {
 public:
  Orv::Drawing::ViewSpecialties* GetSpecialtiesObject() const;
  tag_t specialties = NULL_TAG;
};
// The parametrics object of a view, null when it has none.
ZJHOST_API VIEW_parametrics* VIEW_ask_parametrics_object(tag_t view);
// The drawings root of a part, null when the part has none (zjhost::views::set_drawings_root).
ZJHOST_API DRAWINGS_root* DRAWINGS_ask_root_of_specific_part(tag_t part);
namespace zjhost::views {
// A view-specialties object (with or without a list) owned by the object manager.
ZJHOST_API Orv::Drawing::ViewSpecialties* make_view_specialties(bool with_list);
// Gives the part a drawings root (its specialties object may be null).
ZJHOST_API void set_drawings_root(tag_t part, Orv::Drawing::ViewSpecialties* specialties);
// Gives a view a parametrics object holding the specialties object (may be null).
ZJHOST_API void set_view_parametrics(tag_t view, Orv::Drawing::ViewSpecialties* specialties);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Environment cube of a modeling view and the shading environment folders
// ---------------------------------------------------------------------------
// One wall of the cube (two edge directions and a corner), its texture frame (normal,
// direction, far corner) and its display settings; the host's other fields are
// not part of these records.
struct VIEW_env_wall_rec_t {
  double d0[3] = {};
  double d1[3] = {};
  double p[3] = {};
};
struct VIEW_wall_tex_rec_t {
  double n[3] = {};
  double d1[3] = {};
  double q[3] = {};
};
struct VIEW_wall_info_t {
  int image_kind = 0;
  std::int64_t image = 0;
  int tile = 0, mirror = 0, visible = 0, lit = 0;
  double size = 0.0;
};
constexpr int VIEW_ENV_WALLS = 6;
// Folder and file names the shading services hand out are written into buffers of
// this size (a name that does not fit is written as the empty name).
constexpr int SH_ENV_NAME_SIZE = 272;

// Whether the view carries showroom environment data (set per view by tests).
ZJHOST_API logical VIEW_has_environment_showroom_data(tag_t view);
// Gives the view its environment cube (recorded with the view, list file, size and
// the four settings; the cube is kept per view for tests).
ZJHOST_API void VIEW_update_env_cube_info(tag_t view, const char* list_file, const double matrix[9],
                                          const double origin[3], double size, int a, int b, int c, logical d,
                                          const VIEW_wall_info_t infos[VIEW_ENV_WALLS],
                                          const VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS],
                                          const VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS]);
// The default and the user environment folders (null when the host has none).
ZJHOST_API const char* SH_get_default_env_path();
ZJHOST_API const char* SH_get_udf_env_path();
// Creates a new empty list file in the folder ("<folder>\udf_<n>.lst", the smallest
// n from 1 not taken) and writes its name (the empty name when none could be made).
ZJHOST_API void SH_create_new_udf_lst_filename(const char* folder, char name[SH_ENV_NAME_SIZE]);
// The text after the last "/" or "\" (SM_alloc'ed; null for a null name).
ZJHOST_API char* SH_get_leaf_name(const char* name);
// The user list file of an image: "<user folder>\<leaf>.lst" (empty without a folder).
ZJHOST_API void SH_get_udf_file_name(const char* leaf, char name[SH_ENV_NAME_SIZE], const char* none);
// Non-zero when the user list file exists as a file of the folder; its name is
// then written into `found`.
ZJHOST_API int SH_get_lst_file_in_dir(const char* user_file, char found[SH_ENV_NAME_SIZE], const char* folder);
// Appends the image name as a line of the existing list file; non-zero when done.
ZJHOST_API int SH_copy_udf_lst_entry(const char* list_file, const char* name);
namespace zjhost::views {
// The cube a view was last given (VIEW_update_env_cube_info).
struct ZJHOST_API EnvCube {
  std::string list_file;
  double matrix[9] = {};
  double origin[3] = {};
  double size = 0.0;
  int a = 0, b = 0, c = 0;
  bool d = false;
  VIEW_wall_info_t infos[VIEW_ENV_WALLS];
  VIEW_wall_tex_rec_t textures[VIEW_ENV_WALLS];
  VIEW_env_wall_rec_t walls[VIEW_ENV_WALLS];
};
ZJHOST_API const EnvCube* env_cube(tag_t view);
ZJHOST_API void set_showroom_data(tag_t view, bool on);
// The folders SH_get_default_env_path and SH_get_udf_env_path give (nullopt: none).
ZJHOST_API void set_env_folders(std::optional<std::string> default_folder, std::optional<std::string> user_folder);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Light sources (type 182) of modeling views and the old light orientation
// ---------------------------------------------------------------------------
// A light description: the name, the type (1 distant, 0 ambient), a second int, ten
// doubles (intensity, three further values, a direction and a position), three
// ints, a double, an int and three doubles.
struct SH_light_t {
  UString name;
  int type = 0;
  int on = 0;
  double intensity = 0.0;
  double colour[3] = {};
  double direction[3] = {};
  double position[3] = {};
  int ints[3] = {};
  double scale = 0.0;
  int flag = 0;
  double cone[3] = {};
};
constexpr int RM_TYPE_LIGHT_SOURCE = 182;
// Reads a light source into the description.
ZJHOST_API void ES_read_light_source(tag_t light, SH_light_t* out);
// Creates a light source in the part (0: the work part) from the description's
// members by group: name, type, second int, the ten doubles, the three ints, the
// double, the int, the last three doubles. The name becomes the light's user name.
ZJHOST_API tag_t ES_create_light_source(tag_t part, const UString& name, int type, int on,
                                        const double doubles[10], const int ints[3], double scale, int flag,
                                        const double cone[3]);
// The light sources a view is linked to, in link order (SM_alloc'ed; null when none).
ZJHOST_API void ES_read_view_light_sources(tag_t view, int* count, tag_t** lights);
ZJHOST_API void ES_clear_light_source_links(tag_t view);
ZJHOST_API void ES_link_light_source(tag_t view, tag_t light);
ZJHOST_API void ES_read_light_source_name(tag_t light, UString* name);
ZJHOST_API double VIEW_ask_hwlit_shininess(tag_t view);
// The display's old light orientation: three angles (radians) about X, Y and Z.
ZJHOST_API void dsp535(double angles[3]);
// The rotation by `angle` (radians) about a unit axis, as a row-major 3x3 matrix.
ZJHOST_API void h923(const double axis[3], const double* angle, double matrix[9]);
namespace zjhost::views {
ZJHOST_API void set_old_light_angles(double a, double b, double c);
// The light sources a view is linked to, in link order.
ZJHOST_API std::vector<tag_t> light_links(tag_t view);
}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Shading materials (type 180) and textures (type 181): their records, their
// assignment to objects, the standard materials and textures and combined names
// ---------------------------------------------------------------------------
// A material entity's object is of class Orv::Display::Material (a compiled-effect
// material: Orv::Display::CgfxMaterial), a texture's of Orv::Display::Texture; the
// record members are attributes of those objects and the name is the entity's user
// name. An object's links to materials and textures are kept in link order; the
// objects of a material or texture are listed in the order their links were made,
// an object linked twice listed twice.
constexpr int RM_TYPE_SHADING_MATERIAL = 180;
constexpr int RM_TYPE_SHADING_TEXTURE = 181;
// Size of the name member of both records (a longer name is cut to fit).
constexpr int SH_MATTEX_NAME_SIZE = 128;
struct SH_material_s {
  char name[SH_MATTEX_NAME_SIZE] = {};
  int type = 0;
  int flags = 0;  // the flag word
  int mask = 0;   // the mask word
};
struct SH_texture_s {
  char name[SH_MATTEX_NAME_SIZE] = {};
  int type = 0;
  double mode = 0.0;
  int mask[4] = {};  // w1..w4
  int space = 0;     // the texture space
};
namespace Orv::Display {
extern ZJHOST_API OM::ClassId MaterialClassId;      // "Orv::Display::Material", an Orv::RM_entity
extern ZJHOST_API OM::ClassId CgfxMaterialClassId;  // "Orv::Display::CgfxMaterial", a Material
extern ZJHOST_API OM::ClassId TextureClassId;       // "Orv::Display::Texture", an Orv::RM_entity
struct ZJHOST_API Material {
  static OM::AttributeId typeAttId;   // int
  static OM::AttributeId flagsAttId;  // int
  static OM::AttributeId maskAttId;   // int
};
struct ZJHOST_API CgfxMaterial {
  static OM::AttributeId flagAttId;  // int: 0 while the effect's settings are unset
};
struct ZJHOST_API Texture {
  static OM::AttributeId typeAttId;   // int
  static OM::AttributeId modeAttId;   // real
  static OM::AttributeId masksAttId;  // four ints
  static OM::AttributeId spaceAttId;  // int
};
}  // namespace Orv::Display
// The records of a material or texture (a tag of the other kind is a misuse).
ZJHOST_API void MATTEX_read_material(tag_t material, SH_material_s* record);
ZJHOST_API void MATTEX_update_material(tag_t material, const SH_material_s* record);
ZJHOST_API void MATTEX_read_texture(tag_t texture, SH_texture_s* record);
ZJHOST_API void MATTEX_update_texture(tag_t texture, const SH_texture_s* record);
// The first material of the work part (in creation order) bearing the name; 0 when none.
ZJHOST_API tag_t MATTEX_find_material_by_name(const char* name);
// Assignment links of an object (a body, face or occurrence).
ZJHOST_API void ES_link_material(tag_t object, tag_t material);
ZJHOST_API void ES_link_texture(tag_t object, tag_t texture);
ZJHOST_API void ES_clear_material_links(tag_t object);
ZJHOST_API void ES_clear_texture_links(tag_t object);
// The objects of a material or texture: `list` 0 gives the count only, 1 also the
// array (SM_alloc'ed, null when none; on a storage failure null with the count).
ZJHOST_API void ES_read_material_objects(tag_t material, int list, int* count, tag_t** objects);
ZJHOST_API void ES_read_texture_objects(tag_t texture, int list, int* count, tag_t** objects);
// The materials or textures of an object in link order (SM_alloc'ed, null when none;
// on a storage failure null with the count).
ZJHOST_API void ES_read_object_material(tag_t object, int* count, tag_t** materials);
ZJHOST_API void ES_read_object_texture(tag_t object, int* count, tag_t** textures);
// A copy of a material or texture in the work part: its records and its name, no links.
ZJHOST_API tag_t ES_copy_material_object(tag_t material_or_texture);
// Takes the user name off an entity.
ZJHOST_API void ES_remove_entity_name(tag_t entity);
// The standard materials and textures of the host: the callback gets each one's name
// and record (zjhost::views::set_standard_materials, set_standard_textures).
using SH_MATTEX_std_material_fn = void (*)(const char* name, const SH_material_s* data);
using SH_MATTEX_std_texture_fn = void (*)(const char* name, const SH_texture_s* data);
ZJHOST_API void SH_MATTEX_delete_std_materials(SH_MATTEX_std_material_fn callback);
ZJHOST_API void SH_MATTEX_delete_std_textures(SH_MATTEX_std_texture_fn callback);
// Whether a part's material or texture differs from the standard one (recorded; the
// records' members other than the name are compared).
ZJHOST_API logical SH_MATTEX_has_different_material_attrs(const SH_material_s* standard, const SH_material_s* part);
ZJHOST_API logical SH_MATTEX_has_different_texture_attrs(const SH_texture_s* standard, const SH_texture_s* part);
// Converts an unassigned material or texture to the combined form (recorded).
ZJHOST_API void SH_MATTEX_convert_to_mattex_material(int mode, tag_t material, void* reserved, const char* name);
ZJHOST_API void SH_MATTEX_convert_to_mattex_texture(int mode, tag_t texture, void* reserved, const char* name);
// The combined name of a material/texture pair: "<material>/<texture>", cut to fit.
ZJHOST_API void SH_MATTEX_construct_combined_name(const char* material, const char* texture,
                                                  char name[SH_MATTEX_NAME_SIZE]);
// A new material or texture of the name in the work part, with zero records.
ZJHOST_API tag_t SH_MATTEX_create_new_material(const char* name);
ZJHOST_API tag_t SH_MATTEX_create_new_texture(const char* name);
// Tells the lightweight display that a material/texture pair replaced another (recorded).
ZJHOST_API void SH_lwrt_replace_old_tag(tag_t old_material, tag_t new_material, tag_t old_texture, tag_t new_texture);
namespace zjhost::views {
// A material or texture in a part (its record's name becomes the user name).
ZJHOST_API tag_t create_material(tag_t part, const SH_material_s& record, bool cgfx = false, int cgfx_flag = 0);
ZJHOST_API tag_t create_texture(tag_t part, const SH_texture_s& record);
ZJHOST_API void set_standard_materials(std::vector<SH_material_s> materials);
ZJHOST_API void set_standard_textures(std::vector<SH_texture_s> textures);
// The materials or textures an object is linked to, in link order.
ZJHOST_API std::vector<tag_t> material_links(tag_t object);
ZJHOST_API std::vector<tag_t> texture_links(tag_t object);
// The objects of a material or texture in link order.
ZJHOST_API std::vector<tag_t> mattex_objects(tag_t material_or_texture);
}  // namespace zjhost::views
