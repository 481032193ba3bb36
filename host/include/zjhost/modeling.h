// Modeling of the host: sketches and their dimensions, the sketch vertices of the
// constraint solver (CS2), user-defined objects, groups, the curve classes of
// wireframe entities and the attributes of mesh-geometry complex records.
//
// Sketch data the stand-in keeps per entity (tests set it): whether a sketch is a
// drafting sketch, its dimension display behaviour, its dimensions, the sketch an
// object belongs to, and the geometry links of a sketch vertex. CS2_remove_vertex
// deletes the vertex entity at once. The other services are recorded calls.
#pragma once
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {
// Class identifiers of curve entities (parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId ARCClassId;
extern ZJHOST_API OM::ClassId BCURVEClassId;
namespace WireFrame {
extern ZJHOST_API OM::ClassId LineClassId;
}  // namespace WireFrame

// Attributes of the mesh-geometry complex records: the usage and the mesh direction.
namespace MRMGY {
extern ZJHOST_API OM::AttributeId usageAttId;
extern ZJHOST_API OM::AttributeId meshdirAttId;
}  // namespace MRMGY
}  // namespace Orv

// Sketches.
namespace Orv::Sketch {
ZJHOST_API bool IsDraftingSketch(tag_t sketch);
// Sets the sleep state of the object and of everything that depends on it (recorded).
ZJHOST_API void SetAndPropagateSleepState(tag_t object, bool sleeping);
}  // namespace Orv::Sketch
// Marks a curve as a sketch reference (recorded).
ZJHOST_API void SKET_set_ref_bit_state(tag_t curve, logical on);
// The sketch an object belongs to, 0 when none.
ZJHOST_API tag_t SKET_ask_sketch_of_anything(tag_t object);
// The dimension display behaviour of a sketch (0 when never set); the setter keeps it.
ZJHOST_API int sket_ask_dim_display_behavior(tag_t sketch);
ZJHOST_API void sket_set_dim_display_behavior(tag_t sketch, int behavior);
// The dimensions of a sketch: an array from SM_alloc (null when the count is 0) that
// the caller frees with SM_free.
ZJHOST_API void ES_read_sketch_dim_members(tag_t sketch, int* count, tag_t** dimensions);

// Sketch vertices of the constraint solver.
ZJHOST_API int CS2_ask_geom_blcount_of_vertex(tag_t vertex);
// The n-th (from 1) geometry linked to the vertex, 0 past the end.
ZJHOST_API tag_t CS2_ask_geom_blink_of_vertex(tag_t vertex, int n);
// Removes the vertex entity now.
ZJHOST_API void CS2_remove_vertex(tag_t vertex);

// User-defined objects (recorded).
ZJHOST_API void UDOBJ_convert_pre_v102_ge(tag_t object);
ZJHOST_API void UDOBJ_convert_ge_to_udo(tag_t object);

// Groups (recorded).
ZJHOST_API void ES_convert_group_v10_4(tag_t group);
ZJHOST_API void ES_move_layer_0_group(tag_t group);
ZJHOST_API void GROUP_clean_group_member(tag_t group);

// Geometry entities (recorded).
ZJHOST_API void ES_fix_conic_subtype(tag_t conic);
ZJHOST_API void MATRIX_ortho_normalize_single(tag_t matrix, int version);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::modeling {

ZJHOST_API void set_drafting_sketch(tag_t sketch, bool on);
ZJHOST_API void set_sketch_dimensions(tag_t sketch, std::vector<tag_t> dimensions);
ZJHOST_API void set_sketch_of(tag_t object, tag_t sketch);
ZJHOST_API void set_vertex_geometry(tag_t vertex, std::vector<tag_t> geometry);

}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Part merge: concept-model part flags, feature records and boundary references,
// solids, sketches, groups
// ---------------------------------------------------------------------------
// The concept-model part of a part (made on first use), its no-history flag byte
// and its second flag byte (set while its history-free state is rebuilt).
ZJHOST_API tag_t CM_ask_cm_part(tag_t part);
ZJHOST_API logical CM_part_ask_no_history(tag_t cm_part);
ZJHOST_API void CM_part_set_no_history(tag_t cm_part, logical on);
ZJHOST_API logical CM_part_ask_rebuild_flag(tag_t cm_part);
ZJHOST_API void CM_part_set_rebuild_flag(tag_t cm_part, logical on);
// The concept-model part's own operation that rebuilds its history-free state.
ZJHOST_API void CM_part_rebuild_history_free(tag_t cm_part);
ZJHOST_API tag_t CM__set_current_part_ptr(tag_t cm_part);  // returns the previous one
ZJHOST_API tag_t CM__ask_current_part_ptr();
// Moves the source's feature records and boundary references into the target;
// returns the root feature record (answer "CM_import_part", default 0).
ZJHOST_API tag_t CM_import_part(tag_t target_cm, tag_t source_cm, OM_tag_int_map_t map);

namespace Orv {
// Iterators over a concept-model part's feature records or boundary references.
class ZJHOST_API CM_iterator {
 public:
  explicit CM_iterator(std::vector<tag_t> items) : items_(std::move(items)) {}
  tag_t Next() { return pos_ < items_.size() ? items_[pos_++] : NULL_TAG; }

 private:
  std::vector<tag_t> items_;
  std::size_t pos_ = 0;
};
struct ZJHOST_API CM_feature_record_iteratorFactory {
  static CM_iterator object(tag_t cm_part);
};
struct ZJHOST_API CM_object_iteratorFactory {
  // kind "BREF": the boundary references.
  static CM_iterator object(tag_t cm_part, const char* kind);
};
// The concept-model part (the stand-in keeps its state by tag).
class ZJHOST_API CM_part {
 public:
  // Converts the listed feature records and boundary references into feature history;
  // the stand-in adds the boundary references queued ("ConvertDataToHistory.new_bref").
  static void ConvertDataToHistory(tag_t cm_part, const std::vector<tag_t>& frecs, const std::vector<tag_t>& brefs);
};
}  // namespace Orv

ZJHOST_API tag_t BREF_ask_zjeid_of_bref(tag_t bref);
ZJHOST_API tag_t BREF_ask_bref_of_eidbody(tag_t body);
ZJHOST_API tag_t BREF_ask_root_frec_of_bref(tag_t bref);
ZJHOST_API logical SUP_is_feature_suppressed(tag_t frec);
ZJHOST_API logical xform_is_bref_scalable(tag_t bref);
ZJHOST_API logical cm_zj_solid(tag_t body);
ZJHOST_API void ui_add_cmod_data(tag_t body, int* status);
ZJHOST_API tag_t frec_by_eid(tag_t entity);
ZJHOST_API logical FREC_in_frec_copy_mode();
ZJHOST_API logical SX_is_special_solid_object(tag_t body);
ZJHOST_API void ES_solid_set_body_id(tag_t body, int id);

// Sketches.
ZJHOST_API int SKET_is_a_member_view_sketch(tag_t sketch);
ZJHOST_API tag_t SKET_ask_drawing(tag_t sketch);
ZJHOST_API void SKET_create_and_attach_datums(int count, const tag_t* sketches, tag_t frec, logical member_view);
ZJHOST_API tag_t SKET_ask_parent_sketch(tag_t member);
// Renames a sketch: 0 on success (the user name changes), else a host code
// (answers queued under "SKET_rename_sketch").
ZJHOST_API int SKET_rename_sketch(tag_t sketch, const char* name);
ZJHOST_API int SKET_ask_sketch_type(tag_t sketch);
// The sketches an entity is a member of (SM_alloc array).
ZJHOST_API void ES_find_sketch_of_member(tag_t member, int* count, tag_t** sketches);

// Groups: entities of type 15 with their members in order.
ZJHOST_API tag_t ES_create_group(tag_t part);
ZJHOST_API void GROUP_add_member_without_refresh(tag_t group, tag_t member);
ZJHOST_API void GROUP_refresh_group_and_owner_in_partnav(tag_t group);
ZJHOST_API void at019(const tag_t* entity, const tag_t* group);
ZJHOST_API void at020(const tag_t* entity, const char* name);

namespace zjhost::modeling {
ZJHOST_API void add_feature_record(tag_t part, tag_t frec);
ZJHOST_API void add_boundary_reference(tag_t part, tag_t bref);
ZJHOST_API std::vector<tag_t> group_members(tag_t group);
ZJHOST_API void set_sketch_type(tag_t sketch, int type);
}  // namespace zjhost::modeling
