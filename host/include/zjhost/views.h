// Views, drawings and display of the host: view members with their boundaries,
// the host's own view and drawing release conversions, view-dependent geometry and
// the display attributes of entities.
//
// The view-member objects, boundaries and segments are kept by the stand-in per view
// tag (tests set them up); the release conversions and display services are
// recorded calls. ES_VDG_remove deletes a view-dependent geometry entity (type 52) at
// once; any other entity only loses its dependence on the view given (all views for
// none) and stays.
//
// Section lines and silhouettes (views_sections.h), the display root and layouts
// (views_display.h) and the shading of modeling views (views_shading.h) have headers
// of their own, which this one includes at its end.
#pragma once
#include <array>
#include <map>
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

#include "zjhost/views_sections.h"
#include "zjhost/views_display.h"
#include "zjhost/views_shading.h"
