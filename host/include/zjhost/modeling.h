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
#include <map>
#include <cstdint>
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
// Curves in general ("Orv::WireFrame::Curve", parent "Orv::RM_entity").
extern ZJHOST_API OM::ClassId CurveClassId;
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
  // The first knowledge link of the part (a tag; 0 when none); the links follow one
  // another through Orv::KLINK::nextAttId.
  static OM::AttributeId klink_chainAttId;
};

// The feature parameters of a rule-language feature; `initializedAttId` is a logical.
class ZJHOST_API RQ_feature_parms : public OM::TaggedObject {
 public:
  ~RQ_feature_parms() override;
  static OM::AttributeId initializedAttId;
};

// The class id of a concept-model class by name ("Orv::" added), 0 when none.
ZJHOST_API OM::ClassId CM_ask_class_id(const char* name);
}  // namespace Orv

// The CM part of a tag (null when the tag names none).
ZJHOST_API Orv::CM_part* CM__ask_part_ptr_of_tag(tag_t cm_part);
// A new feature record of the CM part (null part: a record of no part).
ZJHOST_API Orv::FEATURE_RECORD* FREC_create_frec(Orv::CM_part* cm_part);
// The concept-model part of a part (null when it has none).
ZJHOST_API Orv::CM_part* PART_ask_cm_part_of_part_p(tag_t part);
// Calls `visit` with every feature record of the CM part in creation order until it
// answers true.
ZJHOST_API void FREC_cycle_frecs(Orv::CM_part* cm_part, bool (*visit)(Orv::FEATURE_RECORD* frec));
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
ZJHOST_API void CM_add_node_to_head(Orv::CM_LIST** list, void* object);
ZJHOST_API void CM_add_ki_node_to_tail(Orv::CM_LIST** list, int ki_tag);
ZJHOST_API void CM_add_eid_node_to_tail(Orv::CM_LIST** list, tag_t entity);
// Deletes the list object (its nodes' objects live on).
ZJHOST_API void CM_delete_node_list(Orv::CM_LIST* list);
// The feature parameters of a feature record (an Orv::RQ_feature_parms made on first
// request; null for a null record).
ZJHOST_API Orv::OM::Object* FREC_ask_parms_of_frec(Orv::FEATURE_RECORD* frec);
// Reorders features relative to a feature (recorded as "reorder_feature(<frec>,
// <list tags>, <where>, <flag>)").
ZJHOST_API void reorder_feature(Orv::FEATURE_RECORD* frec, Orv::CM_LIST* list, int where, int flag);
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
// The part that owns a concept-model part (0 when the tag names none).
ZJHOST_API tag_t part_of_cm_part(tag_t cm_part);
// The concept-model part of a part (0 when it has none).
ZJHOST_API tag_t cm_part_of(tag_t part);

ZJHOST_API void set_drafting_sketch(tag_t sketch, bool on);
ZJHOST_API void set_sketch_dimensions(tag_t sketch, std::vector<tag_t> dimensions);
ZJHOST_API void set_sketch_of(tag_t object, tag_t sketch);
ZJHOST_API void set_vertex_geometry(tag_t vertex, std::vector<tag_t> geometry);
// A new CM part (and its tag).
ZJHOST_API tag_t make_cm_part();
// Makes the concept-model part (an object of class "Orv::CM_part") the part's own,
// as CM_ask_cm_part and CM_find_cm_part answer it from then on.
ZJHOST_API void set_cm_part(tag_t part, tag_t cm_part);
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
// Sheet-surface features: the feature record the last concept-model registration
// made (set by tests through zjhost::modeling::set_created_frec), and the fills of an
// SS_PARMS object (recorded: through-curve mesh of a body over u and v curves with a
// kind and three value expressions; offset of a body from a face with two).
ZJHOST_API Orv::FEATURE_RECORD* CM_GBL_ask_created_frec();
ZJHOST_API void set_ssmesh_data(Orv::OM::Object* parms, int body, int n_u, const tag_t* u_curves, int n_v,
                                const tag_t* v_curves, int kind, Orv::OM::Object* const values[3]);
ZJHOST_API void set_ssoffset_data(Orv::OM::Object* parms, int body, tag_t face, Orv::OM::Object* const values[2]);
namespace zjhost::modeling {
ZJHOST_API void set_created_frec(Orv::FEATURE_RECORD* frec);
}  // namespace zjhost::modeling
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
// The old count of sketches an entity is a member of (0 unless a test set one:
// zjhost::sketch::set_old_sketch_count).
ZJHOST_API void es2608(const tag_t* member, int* count);

// Old sketch services of the pre-V15 sketch conversion. Element kind: record 1 of
// code 153536, else item 2 of record 1 of code 134429955; the state, the two geometry
// words and the geometry of an element, a dimension geometry's members (tag, end
// code, end flag), a member's layout word and point tags (up to 10) and a sketch's
// frame are set by tests (zjhost::sketch). es8200 creates a sketch element (type 82,
// subtype 0) of the kind in the sketch's part; estc30 is recorded.
namespace Orv {
extern ZJHOST_API OM::ClassId SKETCH_line_slope_varClassId;
extern ZJHOST_API OM::ClassId SKETCH_arc_radius_varClassId;
extern ZJHOST_API OM::ClassId SKETCH_1_var_equClassId;
extern ZJHOST_API OM::ClassId SKETCH_geo_equClassId;  // entities of type 82, subtype 0
}  // namespace Orv
ZJHOST_API void es8219(const tag_t* element, int* kind, int* state);
ZJHOST_API void es8221(const tag_t* element, const int* state);
ZJHOST_API void es8223(const tag_t* element, int words[2]);
ZJHOST_API void es8217(const tag_t* element, tag_t* geometry);
ZJHOST_API void estc12(const tag_t* sketch, double frame[9]);
ZJHOST_API void estc30(const tag_t* entity, const int* mode);
ZJHOST_API void es8200(const int* kind, const int* a, const tag_t* sketch, const int* b, const int* c,
                       const tag_t* curve, const int* d, const int* e, tag_t* element);
// The members of the current drafting entity (du100's handle): at most `capacity`.
ZJHOST_API void du161(const int* handle, const int* capacity, int* count, tag_t* members, int* end_codes,
                      int* end_flags);
ZJHOST_API void es8319a(const tag_t* member, int* layout);
ZJHOST_API void es8319c(const tag_t* member, int* count, tag_t tags[10]);
// Plane maths of sketches: a point into the sketch plane scaled by the frame value
// (x·c, y·c); the angle difference b - a brought into [0, 2π); 3-D distance; the
// projection of a 2-D point onto the line through a and b; the angle of a 2-D vector.
ZJHOST_API void tol21b(const double point[3], const double* frame_value, double out[2]);
ZJHOST_API double tol53b(const double* a, const double* b);
ZJHOST_API double h201(const double a[3], const double b[3]);
ZJHOST_API void h400(const double point[2], const double a[2], const double b[2], double out[2]);
ZJHOST_API double h053(const double v[2]);
namespace zjhost::sketch {
struct ZJHOST_API Member {
  tag_t tag = NULL_TAG;
  int end_code = 0;
  int end_flag = 0;
};
ZJHOST_API void set_element(tag_t element, int state, int word1, int word2, tag_t geometry);
ZJHOST_API int element_state(tag_t element);
ZJHOST_API void set_members(tag_t geometry, std::vector<Member> members);
ZJHOST_API void set_member_points(tag_t member, int layout, std::vector<tag_t> tags);
ZJHOST_API void set_frame(tag_t sketch, const double frame[9]);
ZJHOST_API void set_old_sketch_count(tag_t member, int count);
}  // namespace zjhost::sketch

// ---------------------------------------------------------------------------
// Grids and feature caches
// ---------------------------------------------------------------------------
// Grid objects: entities of type 52, subtype 1 of three classes, each with its grid
// context word (a 16-bit member). SKELETON_create_grid_objects makes one of each
// class in the part unless it has a live one (recorded). Grid parameters are kept per part and context as the 112-byte
// record SKEL_grid_s (byte 0 shown, 2 snap, int 4 the context's own word, int 8 the
// major-line switch, doubles 48 and 56 the spacings, 88 and 96 the second pair, ints
// 64, 68, 104 and 108 and bytes 40 and 80 further settings); a context never set
// answers the record zjhost::grid::set_parameters gave, else zeros.
namespace Orv {
class ZJHOST_API SKELETON_grid : public OM::TaggedObject {
 public:
  ~SKELETON_grid() override;
  std::int16_t grid_context = 0;
};
extern ZJHOST_API OM::ClassId SKELETON_grid_modelingClassId;
extern ZJHOST_API OM::ClassId SKELETON_grid_drawingClassId;
extern ZJHOST_API OM::ClassId SKELETON_grid_sketcherClassId;
}  // namespace Orv
struct SKEL_grid_s {
  alignas(8) unsigned char bytes[112];
};
ZJHOST_API void SKELETON_create_grid_objects(tag_t rm_part);
ZJHOST_API void SKELETON_GRID_ask_grid_parameters(int context, SKEL_grid_s* record);
ZJHOST_API void SKELETON_GRID_set_grid_parameters(int context, const SKEL_grid_s* record);
namespace zjhost::grid {
ZJHOST_API void set_parameters(int context, const SKEL_grid_s& record);
ZJHOST_API SKEL_grid_s parameters(int context);
}  // namespace zjhost::grid

// Feature caches (type 236, class FEAT_CACHE) and their parameters, one store for
// every family: a cache holds its parameter objects by identifier; a factory makes
// the parameter and puts it under its identifier (a parameter there before stays
// alive, out of the cache).
using FEAT_CACHE_param_ident_t = int;
namespace Orv {
class ZJHOST_API FEAT_CACHE_param : public OM::TaggedObject {
 public:
  ~FEAT_CACHE_param() override;
  FEAT_CACHE_param_ident_t identifier = 0;
};
class ZJHOST_API FEAT_CACHE_param_real : public FEAT_CACHE_param {
 public:
  ~FEAT_CACHE_param_real() override;
  virtual double GetValue() const { return value; }
  double value = 0.0;
};
class ZJHOST_API FEAT_CACHE_param_blend_rad : public FEAT_CACHE_param {
 public:
  virtual void SetValue(double v);
  virtual void SetSwitch(int on);
  double value = 0.0;
  int switched = 0;
};
class ZJHOST_API FEAT_CACHE_param_thd_str : public FEAT_CACHE_param {
 public:
  ~FEAT_CACHE_param_thd_str() override;
};
class ZJHOST_API FEAT_CACHE_param_thd_count : public FEAT_CACHE_param {
 public:
  ~FEAT_CACHE_param_thd_count() override;
};
class ZJHOST_API FEAT_CACHE_param_thd_form : public FEAT_CACHE_param {
 public:
  ~FEAT_CACHE_param_thd_form() override;
};
class ZJHOST_API FEAT_CACHE_param_direct_r : public FEAT_CACHE_param {
 public:
  ~FEAT_CACHE_param_direct_r() override;
  std::string name;
  int condition = 0;
  double value = 0.0;
};
class ZJHOST_API FEAT_CACHE_param_length : public FEAT_CACHE_param {
 public:
  ~FEAT_CACHE_param_length() override;
  int kind = 0;
  int pair[2] = {0, 0};
};
class ZJHOST_API FEAT_CACHE : public OM::TaggedObject {
 public:
  ~FEAT_CACHE() override;
  // Whether the cache has a feature record, and the record.
  virtual bool HasFeatureRecord() const { return frec != NULL_TAG; }
  virtual tag_t AskFeatureRecord() const { return frec; }
  // The parameter under the identifier, null when none.
  virtual FEAT_CACHE_param* AskParameter(FEAT_CACHE_param_ident_t identifier) const;
  tag_t frec = NULL_TAG;
  std::map<FEAT_CACHE_param_ident_t, tag_t> params;
};
extern ZJHOST_API OM::ClassId FEAT_CACHEClassId;
extern ZJHOST_API OM::ClassId FEAT_CACHE_param_realClassId;
struct ZJHOST_API FEAT_CACHE_param_blend_radFactory {
  static FEAT_CACHE_param_blend_rad* object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier);
};
struct ZJHOST_API FEAT_CACHE_param_thd_strFactory {
  static FEAT_CACHE_param_thd_str* object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier);
};
struct ZJHOST_API FEAT_CACHE_param_thd_countFactory {
  static FEAT_CACHE_param_thd_count* object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier);
};
struct ZJHOST_API FEAT_CACHE_param_thd_formFactory {
  static FEAT_CACHE_param_thd_form* object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier);
};
struct ZJHOST_API FEAT_CACHE_param_direct_rFactory {
  static FEAT_CACHE_param_direct_r* conditional_object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier,
                                                      const char* name, int condition, double value);
};
struct ZJHOST_API FEAT_CACHE_param_lengthFactory {
  static FEAT_CACHE_param_length* object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier, int kind,
                                         const int pair[2]);
};
}  // namespace Orv
// The feature type of a feature record (set by tests; 0 unset).
ZJHOST_API int FEAT_ask_FREC_feature_type(tag_t frec);
namespace zjhost::feat_cache {
// A cache entity (type 236) in the part, with its feature record (0: none).
ZJHOST_API tag_t create(tag_t part, tag_t frec);
// An old real parameter under the identifier.
ZJHOST_API tag_t add_real(tag_t cache, FEAT_CACHE_param_ident_t identifier, double value);
ZJHOST_API void set_feature_type(tag_t frec, int type);
}  // namespace zjhost::feat_cache

// Groups: entities of type 15 with their members in order.
ZJHOST_API tag_t ES_create_group(tag_t part);
ZJHOST_API void GROUP_add_member_without_refresh(tag_t group, tag_t member);
// A group of the work part holding the members in order (null tag when there is no
// work part); adding a member: 0, or a status (a member twice: 1).
ZJHOST_API tag_t GROUP_create(int count, const tag_t* members);
ZJHOST_API int GROUP_add_member(tag_t group, tag_t member);
// Group membership of old entities: es6312 the group an entity is in (0 none),
// es6313 takes it out of that group, es6368 commits the removal (recorded), es6301
// puts it into a group.
ZJHOST_API void es6312(const tag_t* entity, tag_t* group);
ZJHOST_API void es6313(const tag_t* entity);
ZJHOST_API void es6368(const tag_t* entity);
ZJHOST_API void es6301(const tag_t* group, const tag_t* entity);
ZJHOST_API void GROUP_refresh_group_and_owner_in_partnav(tag_t group);
ZJHOST_API void at019(const tag_t* entity, const tag_t* group);
ZJHOST_API void at020(const tag_t* entity, const char* name);
// A group's member count, its n-th member (1-based; 0 past the end), and the group
// routine that takes a member out of a group (group and member by address).
ZJHOST_API int ES_count_group_members(tag_t group);
ZJHOST_API tag_t ES_read_group_member(tag_t group, int n);
ZJHOST_API void es1503_(const tag_t* group, const tag_t* member);
// An entity's user name (Orv::OM::UserObjectName) as an SM_alloc copy; null when it
// has none.
ZJHOST_API char* ES_ask_entity_name(tag_t entity);

namespace zjhost::modeling {
ZJHOST_API void add_feature_record(tag_t part, tag_t frec);
ZJHOST_API void add_boundary_reference(tag_t part, tag_t bref);
ZJHOST_API std::vector<tag_t> group_members(tag_t group);
ZJHOST_API void set_sketch_type(tag_t sketch, int type);
}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Concept model: services of the modeling version steps
// ---------------------------------------------------------------------------
// Feature records, references and parameter objects keep their data in attributes
// (modeling.cpp's class table). What the stand-in cannot derive from them is set by
// tests (zjhost::modeling below); the host's own conversions are recorded calls
// whose int answers (errors) a test queues under their names.
namespace Orv::OM {
class TagSet;
}
// The delete-stub feature record of a CM part, null when none.
ZJHOST_API Orv::FEATURE_RECORD* DELETE_CM_ask_delete_stub_frec(Orv::CM_part* cm_part);
// The update operation of a feature's parameter object (recorded).
ZJHOST_API void FEATURE_PARMS_update(Orv::OM::Object* parms);
// Calls `fn` once with each face reference of the record's face_reference_list that
// is not yet in `visited` (and adds it there).
ZJHOST_API void FREC_traverse_frefs_of_frec(Orv::FEATURE_RECORD* frec, Orv::OM::TagSet* visited,
                                            void (*fn)(Orv::OM::Object* fref, void* context), void* context);
// The entity id of a face reference (its zj_eid), and its setter.
ZJHOST_API tag_t FREF_ask_zj_eid_of_fref(Orv::OM::Object* fref);
ZJHOST_API void ASSO_set_zj_eid_of_fref(Orv::OM::Object* fref, tag_t eid);
// The parent body (SubBody) of a face or edge of a solid, 0 when none; the setter
// takes the host's option word (0).
ZJHOST_API tag_t ES_solid_ask_parent_body(tag_t face_or_edge);
ZJHOST_API void ES_solid_set_parent_body(tag_t face_or_edge, tag_t body, int option);
// The expression-like objects of a feature record (its parameter constraints among
// them; set by tests), an SM_alloc array freed by the caller; *error 0 or an
// injected status.
ZJHOST_API void FREC_ask_exps_of_frec(Orv::FEATURE_RECORD* frec, int* count, Orv::OM::Object*** exps, int* error);
// Face data of a face reference: its surface kind (4001 plane, 4002 cylinder, 4003
// cone, ...) and axis direction (set by tests); *status 0 or an injected status.
ZJHOST_API void get_face_ref_data(Orv::OM::Object* fref, int* surface_kind, double axis[3], int* status);
// The feature's transform as a 4 by 4 matrix (row-major; translation in elements 3,
// 7, 11): the elements of its transform's matrix, the identity when it has none.
ZJHOST_API void cm_eval_transform(Orv::FEATURE_RECORD* frec, int with_parents, int with_hierarchy, double matrix[16]);
// The motion of a face label: the transform of the labelled feature record.
ZJHOST_API void CM_ask_motion_of_face_label(Orv::FEATURE_RECORD* frec, int face_index, double matrix[16]);
// The three axis expressions of a feature (its parameters' `axis` elements).
ZJHOST_API void get_axis_tags(Orv::FEATURE_RECORD* frec, Orv::OM::Object* axes[3]);
// The link face-reference list of the module (a kernel-interface list, 0 none): set
// and asked.
ZJHOST_API void CM_misc_set_link_fref_list(int list);
ZJHOST_API int CM_misc_ask_link_fref_list();
// The module root's global feature record.
ZJHOST_API Orv::FEATURE_RECORD* FREC_ask_global_feature_record();
// Recorded modeling operations; *error (or the result) is the answer queued under the name.
ZJHOST_API void create_transform(Orv::FEATURE_RECORD* frec, int kind, int* error);
ZJHOST_API void assign_tool_face_transform(Orv::FEATURE_RECORD* frec, int* error);
ZJHOST_API void convert_to_brep_feature(Orv::FEATURE_RECORD* frec, int* error);
ZJHOST_API void CMP_convert_to_v15_profile(Orv::FEATURE_RECORD* frec, Orv::OM::Object* profile);
ZJHOST_API void OM_error_print_object(Orv::OM::Object* object);
// Calls `fn` with each object the object refers to (its reference attributes and
// reference arrays, in attribute order).
ZJHOST_API void CM_traverse_object(Orv::OM::Object* object, void (*fn)(Orv::OM::Object* sub, void* context),
                                   void* context);
// The visiting form: calls `fn` with the object and each of its tag or pointer
// attributes that holds a reference (single or array, in attribute order) and that
// attribute's property word; `fn` answers true to stop the walk.
using CM_traverse_att_fn = bool (*)(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int property,
                                    void* context);
ZJHOST_API void CM_traverse_object(Orv::OM::Object* object, CM_traverse_att_fn fn, void* context);
// The two-visitor form: each object the object refers to (as the first form) is
// handed to `first`, then to `second`; an answer of true from either ends the walk.
using CM_traverse_obj_fn = bool (*)(Orv::OM::Object* sub, void* context);
ZJHOST_API void CM_traverse_object(Orv::OM::Object* object, CM_traverse_obj_fn first, CM_traverse_obj_fn second,
                                   void* context);
namespace zjhost::modeling {
// The property word CM_traverse_object hands out for an attribute (0 unless set).
ZJHOST_API void set_attribute_property(const Orv::OM::AttributeId& att, int property);
}  // namespace zjhost::modeling
// Whether an object of the class (or a subclass) refers to the object.
ZJHOST_API bool CM_is_object_usedby_class(Orv::OM::Object* object, Orv::OM::ClassId cls);
// The face label of a face reference: its feature_record and face_index.
ZJHOST_API void FREF_ask_face_label_of_fref(Orv::OM::Object* fref, Orv::FEATURE_RECORD** frec, int* face_index);
// Whether an object / Kernix tag is a node of a CM list (null list: no).
ZJHOST_API bool CM_search_node_list(Orv::CM_LIST* list, Orv::OM::Object* object);
ZJHOST_API bool CM_search_ki_node_list(Orv::CM_LIST* list, int ki_tag);
// Deletes an entity-id list.
ZJHOST_API void CM_delete_eid_node_list(Orv::CM_LIST* list);
// Deletes a sub-object of the concept model.
ZJHOST_API void CM_delete_sub_object(Orv::OM::Object* object);
// Whether a Kernix face is a rubber face (set by tests).
ZJHOST_API bool CM_is_a_rubber_face(int face);
// Body references: the one whose target is the body (0 none) and whether it is nested.
ZJHOST_API tag_t BREF_ask_bref_of_target(int body);
ZJHOST_API bool BREF_is_a_nested_bref(tag_t bref);
// The subtype of an entity (record manager).
ZJHOST_API int ES_ask_entity_subtype(tag_t entity);
// Removes a solid body from its collection (recorded).
ZJHOST_API void PX_remove_solid_from_collection(tag_t body);
// The bulletin board of the kernel (recorded).
ZJHOST_API void pxebul();
ZJHOST_API void update_zj_board(int option);
ZJHOST_API void process_zj_board();
// A debug line (to the system log).
ZJHOST_API void debugf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace Orv {
// The (entity, Kernix tag) pairs a CM part keeps, in order, and the removal of one.
struct CM_tag_pair {
  tag_t entity;
  int ki_tag;
};
ZJHOST_API std::vector<CM_tag_pair> CM_part_tag_pairs(CM_part* cm_part);
ZJHOST_API void CM_part_remove_tag(CM_part* cm_part, tag_t entity, int ki_tag);
}  // namespace Orv

namespace zjhost::modeling {
ZJHOST_API void set_delete_stub(tag_t cm_part, tag_t frec);
ZJHOST_API void set_frec_expressions(tag_t frec, std::vector<tag_t> objects);
ZJHOST_API void set_face_ref_data(tag_t fref, int surface_kind, double ax, double ay, double az);
ZJHOST_API void set_parent_body(tag_t face_or_edge, tag_t body);
ZJHOST_API void set_rubber_face(int face, bool on);
ZJHOST_API void add_tag_pair(tag_t cm_part, tag_t entity, int ki_tag);
ZJHOST_API void set_bref_of_target(int body, tag_t bref, bool nested);
}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Concept model: services of the modeling steps on feature parameters and sleepy
// elements. Feature-record kinds (owns features, protected, meta, UDF, instance,
// initial master) are flags tests set; body references, instances of masters and
// the face labels of tool-body faces likewise.
// ---------------------------------------------------------------------------
ZJHOST_API bool FREC_is_a_feat_frec(Orv::FEATURE_RECORD* frec);
ZJHOST_API bool CM_is_a_protected_frec(Orv::FEATURE_RECORD* frec);
ZJHOST_API bool FREC_is_a_meta_frec(Orv::FEATURE_RECORD* frec);
ZJHOST_API bool UDF_frec_is_a_udf(Orv::FEATURE_RECORD* frec);
ZJHOST_API bool ISET_is_an_instance_frec(Orv::FEATURE_RECORD* frec);
ZJHOST_API bool ISET_is_an_initial_master_frec(Orv::FEATURE_RECORD* frec);
// The instance set feature of an instance (its `master_feature_record`).
ZJHOST_API Orv::FEATURE_RECORD* ISET_ask_iset_of_instance(Orv::FEATURE_RECORD* frec);
// The instances of a master (set by tests).
ZJHOST_API std::vector<Orv::FEATURE_RECORD*> ISET_ask_instances_of_master(Orv::FEATURE_RECORD* master);
// The top body references of a record (SM_alloc array) and its body reference (the first; 0 none).
ZJHOST_API void BREF_ask_top_brefs_of_frec(Orv::FEATURE_RECORD* frec, int* count, tag_t** brefs);
ZJHOST_API tag_t FREC_ask_bref(Orv::FEATURE_RECORD* frec);
// The hierarchy object of a body reference (its `hierarchy`), and its setter.
ZJHOST_API Orv::OM::Object* BREF_ask_hobj_of_bref(Orv::OM::Object* bref);
ZJHOST_API void BREF_set_hobj_of_bref(Orv::OM::Object* bref, Orv::OM::Object* hierarchy);
// A new list holding the nodes of the first list, then those of the second.
ZJHOST_API Orv::CM_LIST* CM_concat_node_lists(Orv::CM_LIST* first, Orv::CM_LIST* second);
// Appends the object unless the list holds it already (a null *list gets a new list).
ZJHOST_API void CM_add_unique_node_to_tail(Orv::CM_LIST** list, Orv::OM::Object* object);
// The edge reference of an edge label (the CM part's edge reference whose two
// feature records and face indexes are those given), null when none.
ZJHOST_API Orv::OM::Object* EREF_ask_eref_of_edge_label(Orv::FEATURE_RECORD* frec1, Orv::FEATURE_RECORD* frec2,
                                                       int index1, int index2);
// The two feature records of an edge reference.
ZJHOST_API void EREF_ask_frecs_of_eref(Orv::OM::Object* eref, Orv::FEATURE_RECORD** frec1,
                                       Orv::FEATURE_RECORD** frec2);
ZJHOST_API void EREF_reset_edge_label_of_eref(Orv::OM::Object* eref, Orv::FEATURE_RECORD* frec1,
                                              Orv::FEATURE_RECORD* frec2, int index1, int index2);
ZJHOST_API void FREF_replace_face_label_of_fref(Orv::OM::Object* fref, Orv::FEATURE_RECORD* frec, int index);
// The face label of a kernel face (set by tests or by overwrite_face_label_attrs).
ZJHOST_API void FREF_ask_face_label_of_face(int face, Orv::FEATURE_RECORD** frec, int* index);
ZJHOST_API void overwrite_face_label_attrs(int face, Orv::FEATURE_RECORD* frec, int index);
ZJHOST_API void FREC_set_tool_body(Orv::FEATURE_RECORD* frec, int body);
// The body entity of a feature record (its `body_eid`).
ZJHOST_API tag_t FREC_ask_body_entity(Orv::FEATURE_RECORD* frec);
// Sets an element of the record's expression array (FREC_ask_exps_of_frec).
ZJHOST_API void FEATURE_set_parms(Orv::FEATURE_RECORD* frec, int index, Orv::OM::Object* value);
// Deletes the parameter constraints of the record's expression array (null elements
// stay); the option is the host's (recorded); *error the answer queued.
ZJHOST_API void delete_parm_constraint(Orv::FEATURE_RECORD* frec, int option, int* error);
// Recorded operations with queued answers.
ZJHOST_API void MODL_check_chamfer_parms(int option, int subtype, Orv::OM::Object* parms, int* error);
// A new tool body (a new kernel body unless an int answer is queued under the name).
ZJHOST_API int FMI_invoke_create_body(Orv::FEATURE_RECORD* frec, int option, int* error);
// Sets the record's feature tag from the body's features: the int answer queued (0 none).
ZJHOST_API void FREC_set_frec_feats_of_target(Orv::FEATURE_RECORD* frec, int body);
ZJHOST_API void delete_feature_record(Orv::FEATURE_RECORD* frec);
ZJHOST_API void FREF_delete_fref(Orv::OM::Object* fref);
ZJHOST_API void EREF_delete_eref(Orv::OM::Object* eref);
ZJHOST_API void delete_zj_body(int body);
ZJHOST_API void es7070(tag_t solid);
ZJHOST_API tag_t CM_convert_int_to_tag(int value);
// "<type> (<tag>)".
ZJHOST_API std::string get_proper_feature_name(Orv::FEATURE_RECORD* frec);
// Snapshots of an edge reference (its `snapshot`, chained by `next_snapshot`).
ZJHOST_API void EREF_delete_snapshot(Orv::OM::Object* eref, Orv::OM::Object* snapshot);
// Deletes a transform: 0 or the answer queued.
ZJHOST_API int delete_transform(Orv::OM::Object* transform);
// The record's transform through its hierarchy: the product of the transforms of its
// hierarchy chain (`hierarchy`, then each hierarchy's `parent`) and its own.
ZJHOST_API void CM_eval_trans_use_hier(Orv::FEATURE_RECORD* frec, int a, int b, int c, double matrix[16]);
ZJHOST_API void CM_delete_hier_from_frec(Orv::FEATURE_RECORD* frec);
ZJHOST_API void destroy_exp_refs(Orv::FEATURE_RECORD* frec);
// A copy of the object's attributes owned by `owner` (referenced objects shared).
ZJHOST_API Orv::OM::Object* OM_deep_copy_object(const Orv::OM::Object* object, Orv::OM::Object* owner);
// The dcurve links of an entity (the int answer queued, 0 none).
ZJHOST_API int es_dcurve_ask_num_links(tag_t entity);
ZJHOST_API void MTX4_multiply(const double a[16], const double b[16], double out[16]);
ZJHOST_API bool MTX4_is_identity(const double m[16], double tolerance);
namespace zjhost::modeling {
// Flags: "feat", "protected", "meta", "udf", "instance", "initial_master".
ZJHOST_API void set_frec_flag(tag_t frec, const std::string& flag, bool on);
ZJHOST_API void set_top_brefs(tag_t frec, std::vector<tag_t> brefs);
ZJHOST_API void set_instances(tag_t master, std::vector<tag_t> instances);
ZJHOST_API void set_face_label(int face, tag_t frec, int index);
}  // namespace zjhost::modeling
// Deletes the objects (entities) now; may throw (a test's fault).
ZJHOST_API void UPDATE_delete_objects_immediately(int count, const tag_t* objects);

// ---------------------------------------------------------------------------
// Concept model: the host's release steps that the modeling version-step driver runs.
// Each is a recorded call; those with an error argument set it to the int answer
// queued under their name (0 when none).
// ---------------------------------------------------------------------------
// The part of a CM part (0 when the CM part belongs to none).
ZJHOST_API tag_t CM_ask_part_of_cm_part(tag_t cm_part);
// The CM part's V9 data (the query the driver's V9 block tests), null when it has none.
ZJHOST_API void* CM_part_ask_v9_data(Orv::CM_part* cm_part);
// The root object of a CM part's file (the CM part itself).
ZJHOST_API Orv::OM::Object* OM_ask_root_object(Orv::OM::Object* object);
ZJHOST_API void OM_fixup_reals_in_file(Orv::OM::Object* root);
ZJHOST_API void CM_convert_mbf_data(Orv::CM_part* cm);
ZJHOST_API void FEATURE_RECORD_ResetSlaveTimestamp(Orv::CM_part* current);
ZJHOST_API void SUP_convert_pre160_suppress_flag(Orv::CM_part* cm, int version);
ZJHOST_API void DELETE_CM_add_delete_stub_frec(Orv::CM_part* cm);
ZJHOST_API void ISET_convert_v103_instances(Orv::CM_part* cm);
ZJHOST_API void FMI_convert_parms();
ZJHOST_API void ISET_convert_v105_instances(Orv::CM_part* cm);
ZJHOST_API void BREF_part_convert(Orv::CM_part* cm);
ZJHOST_API void BREF_fix_infinite_density(Orv::CM_part* cm);
ZJHOST_API void BREF_fix_density(Orv::CM_part* cm);
ZJHOST_API void BREF_post_load_actions(Orv::CM_part* cm);
ZJHOST_API void ASSO_populate_krnx_ref_table(Orv::CM_part* cm);
ZJHOST_API void convert_ecrv_to_icrv(int* error);
ZJHOST_API void SWEEP_convert_v090(Orv::CM_part* cm, int* error);
ZJHOST_API void ISET_convert_v90_instances(Orv::CM_part* cm);
ZJHOST_API void CM_post_load_actions(tag_t cm_part);
// The callback of PSLOAD_for_all_bodies that deletes a body's edgr attributes.
ZJHOST_API void CM_delete_edgr_attributes(int body, void* context);
ZJHOST_API void ISET_convert_v102_instances(Orv::CM_part* cm);
ZJHOST_API void TRIM__convert_trim(Orv::CM_part* cm);
ZJHOST_API void ASSO_update_split_faces_edges(Orv::CM_part* cm);
ZJHOST_API void CM_delete_dangling_frecs(bool all, Orv::CM_part* cm);
ZJHOST_API void RPO__convert_ref_dirs_for_v104(Orv::CM_part* cm);
ZJHOST_API void UDF_convert_input_parameters(Orv::CM_part* cm);
ZJHOST_API void SWEEP_convert_v104(Orv::CM_part* cm);
ZJHOST_API void BLEND_convert_v104(Orv::CM_part* cm);
ZJHOST_API void SKIN_convert_v104(Orv::CM_part* cm);
ZJHOST_API void UDF_convert_v103_udfs(Orv::CM_part* cm);
ZJHOST_API void CM_delete_dumy_attributes(Orv::CM_part* cm);
ZJHOST_API void FREC_convert_v105_frecs(Orv::CM_part* cm);
ZJHOST_API void SWEEP_convert_v110(Orv::CM_part* cm, int* error);
ZJHOST_API void CM_datum_convert(Orv::CM_part* cm);
ZJHOST_API void CM_sketch_convert(Orv::CM_part* cm);
ZJHOST_API void ES_delete_unreferenced_solids(tag_t part);
ZJHOST_API void CPROJ_initialize_proj_vec(Orv::CM_part* cm);
ZJHOST_API void FMI_part_convert(int version);
ZJHOST_API void THD_convert_to_thd_data_objects(Orv::CM_part* cm);
ZJHOST_API void MONIKER_CM_part_convert(Orv::CM_part* cm);
ZJHOST_API void SWEEP_part_check_and_convert(Orv::CM_part* cm, int version);
ZJHOST_API void BREF_set_pmark_after_last_frec(Orv::CM_part* cm);
ZJHOST_API void PROD_INT_do_cmod_post_load_actions(tag_t part);
ZJHOST_API void ES_DCURVE_fixup_bad_links(tag_t part);
ZJHOST_API void EXTRACT_convert_has_ip_ref_flag(Orv::CM_part* cm);
namespace zjhost::modeling {
ZJHOST_API void set_v9_data(tag_t cm_part, bool on);
}  // namespace zjhost::modeling
// The CM part of a part when it has one (0 otherwise; nothing is made).
ZJHOST_API tag_t CM_find_cm_part(tag_t part);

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
// Adds a member to a group: the old routine, and the group service that answers 0
// when the member was added (1 when it is already a member).
ZJHOST_API void es1501(tag_t group, tag_t member);
ZJHOST_API int GROUP_add_member_to_group(tag_t group, tag_t member);
namespace zjhost::modeling {
ZJHOST_API void clear_group_members(tag_t group);
}  // namespace zjhost::modeling

// Curve entities made from old geometry, in a record-manager part (a part tag is
// also taken): a line (type 3, class Orv::WireFrame::Line) from two points, an arc
// (type 5, Orv::ARC) from its reals and a matrix entity, a conic (type 6; es0600 with
// kind 2) from thirteen reals and a matrix entity. The reals are the curve's [2]
// record, the matrix its coordinate-system record. A B-curve (type 9, Orv::BCURVE)
// is made empty by OM_create_object and RM_init_entity_with_subtype.
ZJHOST_API tag_t ES_create_line_in_part(tag_t part, const double points[6]);
ZJHOST_API tag_t ES_create_arc(tag_t part, const double reals[6], tag_t matrix);
ZJHOST_API void es0600(const tag_t* part, const int* kind, const double reals[13], const tag_t* matrix, tag_t* conic);
// ---------------------------------------------------------------------------
// The registered foreign-surface converter
// ---------------------------------------------------------------------------
// Whether a foreign-surface converter is registered (recorded; the int answer queued
// under its name, else 0).
ZJHOST_API logical ZF_AIMS_is_convert_registered();
// Converts a foreign surface by its key: the data (a new string from the storage
// manager, freed with SM_free) and its length, the evaluator number and a status.
// Recorded: status the int answer queued under "ZF_AIMS_convert_surface" (else 0),
// data the text answer (else empty), evaluator the int answer under
// "ZF_AIMS_convert_surface.evaluator" (else 1). A failed status gives no data.
ZJHOST_API void ZF_AIMS_convert_surface(tag_t face, int key_type, const char* key, int* data_length, char** data,
                                        int* evaluator, int* status);
// The approximation tolerances: the distance (returned) and the angle in degrees,
// written as the double at byte 8 of the block srfc1. Recorded; the real answers
// queued under "MODL_ask_aprox_tols" (distance, else 0.001) and
// "MODL_ask_aprox_tols.angle" (else 0.5).
ZJHOST_API double MODL_ask_aprox_tols();
// Linear constraints of sketches: objects of class "Orv::LinearConstraint" (an entity
// class) whose line is the one ES_ask_coordinates_of_line reads. A point is on it when
// it lies within the length tolerance of the line mapped to the view
// (MAP_model_point_to_drawing_view).
extern ZJHOST_API Orv::OM::ClassId LinearConstraintClassId;
ZJHOST_API logical CONSTRAINT_is_linear(tag_t object);
ZJHOST_API logical CONSTRAINT_is_point_on_line(tag_t constraint, tag_t view, const double point[3]);

// ---------------------------------------------------------------------------
// Sections and oriented curves of drive curves. See host/src/modeling/README.md, "Sections of drive curves".
// ---------------------------------------------------------------------------
// A section ("Orv::SC_section", a tagged object) holds edges in the order curves were
// added; each edge is a new curve (an entity of type 3 with its parent's geometry)
// made from a parent curve, seeded at a point. An edge runs with its parent when its
// seed is nearer the parent's start than its end, unless the edge was reversed.
namespace Orv {
extern ZJHOST_API OM::ClassId SC_sectionClassId;
class ZJHOST_API SC_edge {
 public:
  virtual ~SC_edge();
  virtual void Reverse();  // journaled
  virtual int AskCurveCount() const;
  virtual tag_t AskCurve(int n) const;  // 0 outside the edge
  tag_t parent_ = NULL_TAG;
  tag_t curve_ = NULL_TAG;
  bool seeded_at_start_ = true;
  bool reversed_ = false;
  int kind_ = 0;
};
class ZJHOST_API SC_section : public OM::TaggedObject {
 public:
  ~SC_section() override;
  virtual void SetOccurrenceFlag(bool flag);  // journaled
  virtual void OrderLoops();                  // journaled
  // Adds an edge for the curve, seeded at the point (journaled).
  virtual void Add(tag_t curve, const double seed[3], int kind);
  virtual void Reverse();  // journaled
  virtual int AskEdgeCount() const;
  virtual SC_edge* AskEdge(int n) const;  // null outside the section
  tag_t part_ = NULL_TAG;
  double tolerances_[3] = {0, 0, 0};
  bool occurrence_ = false;
  bool reversed_ = false;
  std::vector<SC_edge*> edges_;
};
class ZJHOST_API SC_sectionFactory {
 public:
  // A new empty section of the part with two distance tolerances and an angular one
  // (journaled).
  static SC_section* object(tag_t part, double distance1, double distance2, double angular);
};
}  // namespace Orv
// A curve with an orientation flag.
struct ZJHOST_API ZjOrientedCurve {
  ZjOrientedCurve(tag_t curve, bool orientation) : curve_(curve), orientation_(orientation) {}
  tag_t curve_;
  bool orientation_;
};
// An edge being asked about, and its reset to an edge.
struct ZJHOST_API QjTagEdge {
  const Orv::SC_edge* edge = nullptr;
};
ZJHOST_API void ResetQjTagEdge(QjTagEdge* query, const Orv::SC_edge* edge);
namespace GeomEval {
// Whether the edge runs with the geometry (false for a geometry that is not its
// parent).
ZJHOST_API bool AskIsGeomWithQjTag(tag_t geometry, const QjTagEdge& query);
}  // namespace GeomEval
namespace SectionUtils {
// The parent curve of an edge (0 for none).
ZJHOST_API tag_t SectionAskParent(const Orv::SC_edge* edge);
// Whether the section runs as the oriented curves do: its first edge (reversal of the
// section included) against the first curve's flag. False when there is nothing to
// compare (no edge or no curve); *aligned out otherwise.
ZJHOST_API bool AskSectionAlignedWithZjOriented(const Orv::SC_section* section,
                                                const std::vector<ZjOrientedCurve>& curves, bool* aligned);
}  // namespace SectionUtils
// --- Sheet-metal flat-pattern data ---------------------------------------------
// The objects' conversions are recorded as "<class>::<method>(<tag>)" (a prototype's
// with the application's tag too); Callout::RememberLeaderEnd with the drafting aid.
namespace Orv {
class ZJHOST_API SBSM_PREF : public OM::TaggedObject {
 public:
  ~SBSM_PREF() override;
  void PartConvertFPPrefData();
  int context_ = 0;
  tag_t part_ = NULL_TAG;
};
}  // namespace Orv
// The next flat-pattern preference object of the part in an application context after
// `previous` (null: the first); null at the end.
ZJHOST_API Orv::SBSM_PREF* SBSM_PREF_cycle_thru_type(tag_t part, int context, Orv::SBSM_PREF* previous);
namespace Orv::SheetMetal::AutoPopulate {
class TemplateApp;
class ZJHOST_API TemplateProto : public OM::TaggedObject {
 public:
  ~TemplateProto() override;
  void ConvertTypesList(TemplateApp* app);
};
class ZJHOST_API TemplateApp : public OM::TaggedObject {
 public:
  ~TemplateApp() override;
  // The prototype after `previous` (null: the first); null at the end. A deleted
  // prototype is no longer met.
  TemplateProto* IteratePrototypes(TemplateProto* previous);
  std::vector<tag_t> prototypes_;  // by tag: a deleted one names nothing
};
// The applications of a template head: a map with a count and an n-th accessor, of
// the applications that live (a deleted one is neither counted nor answered).
class ZJHOST_API TemplateAppMap {
 public:
  int Count() const;
  TemplateApp* Nth(int i) const;  // 0-based; null outside
  std::vector<tag_t> apps_;  // by tag
};
class ZJHOST_API TemplateHead : public OM::TaggedObject {
 public:
  ~TemplateHead() override;
  // The template head of a part, null when it has none.
  static TemplateHead* FindTemplateHead(tag_t part);
  void ConvertTypesList();
  TemplateAppMap* GetApplications() { return &applications_; }
  TemplateAppMap applications_;
};
// Auto-populate callouts (drafting aids whose object class is exactly this one).
extern ZJHOST_API OM::ClassId CalloutClassId;
class ZJHOST_API Callout {
 public:
  static void RememberLeaderEnd(tag_t callout);
};
}  // namespace Orv::SheetMetal::AutoPopulate
namespace Orv::SheetMetal {
extern ZJHOST_API OM::ClassId FlatPatternClassId;
// The parameters of a flat-pattern feature.
class ZJHOST_API FlatPattern : public OM::TaggedObject {
 public:
  ~FlatPattern() override;
  void PartConvertFPData();
};
}  // namespace Orv::SheetMetal
// The feature class of a feature record and its parameters object (what a test set;
// 0 and null otherwise).
ZJHOST_API Orv::OM::ClassId FEAT_ask_class_of_feature(Orv::FEATURE_RECORD* frec);
ZJHOST_API Orv::OM::Object* FREC_ask_parms(Orv::FEATURE_RECORD* frec);
namespace zjhost::modeling {
ZJHOST_API Orv::SBSM_PREF* make_sbsm_pref(tag_t part, int context);
ZJHOST_API Orv::SheetMetal::AutoPopulate::TemplateHead* make_template_head(tag_t part);
ZJHOST_API Orv::SheetMetal::AutoPopulate::TemplateApp* make_template_app(
    Orv::SheetMetal::AutoPopulate::TemplateHead* head);
ZJHOST_API Orv::SheetMetal::AutoPopulate::TemplateProto* make_template_proto(
    Orv::SheetMetal::AutoPopulate::TemplateApp* app);
ZJHOST_API Orv::SheetMetal::FlatPattern* make_flat_pattern();
ZJHOST_API void set_feature(Orv::FEATURE_RECORD* frec, Orv::OM::ClassId cls, Orv::OM::Object* parms);
}  // namespace zjhost::modeling
