// Modeling of the host: sketches and their dimensions, the sketch vertices of the
// constraint solver (CS2), user-defined objects, groups, the curve classes of
// wireframe entities and the attributes of mesh-geometry complex records.
//
// Sketch data the stand-in keeps per entity (tests set it): whether a sketch is a
// drafting sketch, its dimension display behaviour, its dimensions, the sketch an
// object belongs to, and the geometry links of a sketch vertex. CS2_remove_vertex
// deletes the vertex entity at once. The other services are recorded calls.
//
// Concept model: the CM part of a part and its objects (feature records, face, edge
// and body references, transforms, hierarchies, parameter constraints, matrices,
// the parameter objects of features and constraints) and CM lists. Objects are
// host objects with optional attributes; their attribute types (OM_ask_attribute_type)
// are those of the class table in modeling.cpp. A CM part keeps its feature records
// and its other objects by kind, in creation order.
#pragma once
#include <string>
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

namespace Orv {
class PSLOAD_data;
class FEATURE_RECORD;

// A list of the concept model: the nodes in insertion order, each an object (kept
// as its tag), a Kernix tag or an entity tag, by the list's kind.
class ZJHOST_API CM_LIST : public OM::TaggedObject {
 public:
  ~CM_LIST() override;
  enum Kind { kObjects = 0, kKernixTags = 1, kEntities = 2 };
  int kind = kObjects;
  std::vector<long long> nodes;
};

class ZJHOST_API FEATURE_RECORD : public OM::TaggedObject {
 public:
  ~FEATURE_RECORD() override;
};

// The concept-model part.
class ZJHOST_API CM_part : public OM::TaggedObject {
 public:
  ~CM_part() override;
  void SetIsSorted(bool sorted);
  bool IsSorted() const { return sorted_; }
  // Iterators: the objects of each kind, in creation order (copies; removal is safe).
  std::vector<FEATURE_RECORD*> FeatureRecords() const;
  std::vector<OM::Object*> Objects() const;
  std::vector<OM::Object*> BodyReferences() const;
  std::vector<OM::Object*> FaceReferences() const;
  std::vector<OM::Object*> EdgeReferences() const;
  // The Kernix tags the part uses: the feature records' body tags and the members
  // of its body_tag_list, in that order.
  std::vector<int> KernixTags() const;
  // Removal of an object from the part (the object itself lives on).
  void RemoveFeatureRecord(FEATURE_RECORD* frec);
  void RemoveObject(OM::Object* object);
  void RemoveBodyReference(OM::Object* object);
  void RemoveFaceReference(OM::Object* object);
  void RemoveEdgeReference(OM::Object* object);
  // The two reset operations (recorded; their values are kept).
  void ResetFeatureCount(int value);
  void ResetTimeStamp(int value);
  // Converts the listed feature records and boundary references into feature history;
  // the stand-in adds the boundary references queued ("ConvertDataToHistory.new_bref").
  static void ConvertDataToHistory(tag_t cm_part, const std::vector<tag_t>& frecs, const std::vector<tag_t>& brefs);

  bool sorted_ = true;
  std::vector<tag_t> features_, objects_, body_refs_, face_refs_, edge_refs_;
};

// The class id of a concept-model class by name ("Orv::" added), 0 when none.
ZJHOST_API OM::ClassId CM_ask_class_id(const char* name);
}  // namespace Orv

// The CM part of a tag (null when the tag names none).
ZJHOST_API Orv::CM_part* CM__ask_part_ptr_of_tag(tag_t cm_part);
// A new feature record of the CM part (null part: a record of no part).
ZJHOST_API Orv::FEATURE_RECORD* FREC_create_frec(Orv::CM_part* cm_part);
// A new concept-model object of the named class (e.g. "FACE_REFERENCE",
// "BLOCK_PARMS", "CM_matrix"), kept by the CM part (may be null) by kind.
ZJHOST_API Orv::OM::Object* CM_create_object(Orv::CM_part* cm_part, const char* class_name);
// The host's current global feature record (recorded).
ZJHOST_API void FREC_set_global_feature_record(Orv::FEATURE_RECORD* frec);
// The tool body of a feature record (its optional `tool_body`), 0 when none.
ZJHOST_API int FREC_ask_tool_body(Orv::FEATURE_RECORD* frec);
// Whether the feature record labels its faces by tags (its optional `face_index_is_tag`).
ZJHOST_API bool CM__face_index_is_tag(Orv::FEATURE_RECORD* frec);
// The face number a face-labelling object stands for (its optional `face_number`).
ZJHOST_API int CM_convert_tag_to_int(Orv::OM::Object* object);
// The entity id of a concept-model object: its tag.
ZJHOST_API tag_t CM_ask_eid_of_object(Orv::OM::Object* object);
// CM lists: a null *list gets a new list of the kind of the node added.
ZJHOST_API void CM_add_node_to_tail(Orv::CM_LIST** list, void* object);
ZJHOST_API void CM_add_ki_node_to_tail(Orv::CM_LIST** list, int ki_tag);
ZJHOST_API void CM_add_eid_node_to_tail(Orv::CM_LIST** list, tag_t entity);
// Deletes the list object (its nodes' objects live on).
ZJHOST_API void CM_delete_node_list(Orv::CM_LIST* list);
// The host's post-conversion actions on the Kernix data of a CM part (recorded):
// calls `callback` with each old feature-record id a test gave
// (zjhost::modeling::set_post_conv_ids) and keeps the answers.
using CM_post_conv_callback = int (*)(int old_frec_id, Orv::PSLOAD_data* data, void* context);
ZJHOST_API void CM_kernix_post_conv_actions(Orv::CM_part* cm_part, Orv::PSLOAD_data* data,
                                            CM_post_conv_callback callback, void* context);
// Passes a solid entity to the host's feature removal (recorded).
ZJHOST_API void es7077(tag_t solid);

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
// A new CM part (and its tag).
ZJHOST_API tag_t make_cm_part();
// Old feature-record ids CM_kernix_post_conv_actions passes to its callback, and
// what the callback answered for each.
ZJHOST_API void set_post_conv_ids(std::vector<int> ids);
ZJHOST_API const std::vector<int>& post_conv_answers();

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

// ---------------------------------------------------------------------------
// Owning groups of entities
// ---------------------------------------------------------------------------
// The group (type 15) the entity is a member of; 0 when none.
ZJHOST_API tag_t es1506(tag_t member);
// The members of a group in order: an array from SM_alloc (null when none) the caller
// frees with SM_free.
ZJHOST_API void GROUP_ask_members(tag_t group, int* count, tag_t** members);
// Dissolves a group (recorded): its members leave it and the group entity is logged
// for deletion.
ZJHOST_API void es1521(tag_t group);
namespace zjhost::modeling {
ZJHOST_API void clear_group_members(tag_t group);
}  // namespace zjhost::modeling
