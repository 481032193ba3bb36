// Views, drawings and display of the host: view members with their boundaries,
// the host's own view and drawing release conversions, view-dependent geometry and
// the display attributes of entities.
//
// The view-member objects, boundaries and segments are kept by the stand-in per view
// tag (tests set them up); the release conversions and display services are
// recorded calls. ES_VDG_remove deletes a view-dependent geometry entity (type 52) at
// once and removes only the view dependence of any other entity.
#pragma once
#include <string>
#include <vector>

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

// The view-member object of a member view.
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
};

// Conversions of solids in drawings (recorded calls).
class ZJHOST_API SolidInView {
 public:
  static void ConvertDrawing(tag_t drawing);
  static void ConvertSolid(tag_t body);
};

}  // namespace Orv::Drawing

// True when the view is a member view of a drafting drawing (set per view).
ZJHOST_API logical VIEW_is_drafting_member(tag_t view);
// Ortho-normalises the view's matrix (recorded).
ZJHOST_API void ES_VIEW_ortho_normalize(tag_t view);
// Removes the view dependence of an entity; an entity of record type 52 (view-dependent
// geometry) is deleted now. Returns whether the entity was view dependent.
ZJHOST_API logical ES_VDG_remove(tag_t entity, int mode);

// Display attributes of entities (recorded calls).
ZJHOST_API void ES_remove_display_attributes(tag_t entity);
ZJHOST_API void ES_convert_translucency(tag_t entity);
ZJHOST_API void ES_remove_reflectivity(tag_t entity);
ZJHOST_API void ES_set_object_blank_status(tag_t entity, int blanked);
// Maps a point of the view's clip box into the drawing's space (recorded; the point
// comes back as it is unless a test queues three reals under "map526").
ZJHOST_API void map526(const double* point, const tag_t* drawing, const tag_t* view, double* out);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::views {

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
ZJHOST_API void ES_add_attribute_display(tag_t entity, tag_t view);
ZJHOST_API void ES_edit_att_display_location(tag_t entity, tag_t view, const double* origin);

// Owners: estt32 the owner of an entity (a view's sketch, ...), es0152 the owner of
// a dimension, estt31 the view of a sketch.
ZJHOST_API tag_t estt32(const tag_t* entity);
ZJHOST_API tag_t es0152(const tag_t* entity);
ZJHOST_API tag_t estt31(const tag_t* sketch);
ZJHOST_API void es0131(const tag_t* entity);  // revives a condemned entity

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
// Whether a view is one of the host's canned views (set per view).
ZJHOST_API bool VIEW_is_canned(tag_t view);
// Shading type of a view (recorded).
ZJHOST_API void ES_set_shading_type(tag_t view, int type);
// Regenerates the display (recorded).
ZJHOST_API void DSS_REGEN_regenerate_display(int mode, void* data);

namespace zjhost::views {
ZJHOST_API void set_color_label(int index, const std::string& label);
ZJHOST_API void set_canned(tag_t view, bool on);
}  // namespace zjhost::views
