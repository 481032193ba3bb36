// Tolerance features of the annotation family: features, instances, frames and datums,
// their designs, rules and face sets. Part of zjhost/annotation.h, which includes it;
// include that header rather than this one.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

// ===========================================================================
// Tolerance features: features (entities of type 251, class TOL_FEAT_feature; the
// part's tolerance model is one of them, class TOL_FEAT_specification), instances
// (248), feature control frames (254), reference frames (159) and datums. Each
// tolerance object is a bag of numbered status flags and update-status codes plus
// the relations the conversion walks (zjhost::tol::object); the tolerancing logic
// is the host's, so actions are recorded and queries answer what a test set or
// queued (zjhost::answers(), under the service's name).
// ===========================================================================
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_featureClassId;        // an entity class
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_specificationClassId;  // a TOL_FEAT_feature

// Status flags of any tolerance object (feature, datum, frame, instance).
ZJHOST_API logical TOL_FEAT_ask_status_flag(tag_t object, int flag);
ZJHOST_API void TOL_FEAT_set_status_flag(tag_t object, int flag);
ZJHOST_API void TOL_FEAT_clear_status_flag(tag_t object, int flag);
// Update-status codes of a feature (a set of codes).
ZJHOST_API logical TOL_FEAT_has_update_status(tag_t feature, int code);
ZJHOST_API void TOL_FEAT_add_update_status(tag_t feature, int code);
// Attribute flags of a feature (bits, as 512).
ZJHOST_API void TOL_FEAT_set_attribute_flag(tag_t feature, int flag);

// Queries of a feature.
ZJHOST_API logical TOL_FEAT_is_tolerance_feature(tag_t entity);
ZJHOST_API int TOL_FEAT_ask_datum_kind(tag_t feature);
ZJHOST_API int TOL_FEAT_ask_owner_kind(tag_t feature);
ZJHOST_API int TOL_FEAT_ask_feature_type(tag_t feature);    // 25 thread
ZJHOST_API tag_t TOL_FEAT_ask_geometric_definition(tag_t feature);  // 0 none
ZJHOST_API tag_t TOL_FEAT_ask_design(tag_t feature);        // 0 none
// The feature's feature control frames, instances and datums in order (SM_alloc arrays).
ZJHOST_API void TOL_FEAT_ask_fcfs(tag_t feature, int* count, tag_t** fcfs);
ZJHOST_API void TOL_FEAT_ask_instances(tag_t feature, int* count, tag_t** instances);
ZJHOST_API void TOL_FEAT_ask_feature_datums(tag_t feature, int* count, tag_t** datums);
// Whether a frame is of the metric (check 11) or inch (check 12) kind.
ZJHOST_API logical FCF_check(tag_t fcf, int check);

// The feature's consistency query and its repair (recorded).
ZJHOST_API logical TOL_FEAT_is_consistent(tag_t feature);
ZJHOST_API void TOL_FEAT_repair(tag_t feature);
// Validates the feature's limits and fits; *code is the flag a failure names.
ZJHOST_API logical TOL_FEAT_validate_limits_and_fits(tag_t feature, int* code);

// The tolerance model's tables, unit code and global terminator.
ZJHOST_API logical TOL_FEAT_MODEL_has_keyword_table(tag_t model);
ZJHOST_API void TOL_FEAT_MODEL_create_keyword_table(tag_t model);
ZJHOST_API logical TOL_FEAT_MODEL_has_rules_table(tag_t model);
ZJHOST_API void TOL_FEAT_MODEL_create_rules_table(tag_t model);
ZJHOST_API int TOL_FEAT_MODEL_ask_unit(tag_t model);
ZJHOST_API int TOL_FEAT_ask_standard_of_part(tag_t part);
ZJHOST_API tag_t TOL_FEAT_ask_global_terminator(tag_t part);

// Actions of the conversion's end and of the model (recorded).
ZJHOST_API void TOL_FEAT_log_all_deleted();
ZJHOST_API void TOL_FEAT__set_default_gage(tag_t model);
ZJHOST_API void TOL_FEAT__set_pattern_count_keyword_pos(tag_t model);
ZJHOST_API void TOL_FEAT_thd_delete_usr_attr(tag_t feature);

// Feature designs of tolerance features (class FEAT_design): the design's rules
// (FEAT_feature_rule, FEAT_split_rule), its old feature records (v17_frecs), its named
// counters, face set and feature caches; face sets with their members
// (FACE_SET_member_base, FACE_SET_member) and counts. Designs, rules and members are
// objects whose state the stand-in keeps by tag (zjhost::tol::design and friends).
extern ZJHOST_API Orv::OM::ClassId FEAT_designClassId;
extern ZJHOST_API Orv::OM::ClassId FEAT_feature_ruleClassId;
extern ZJHOST_API Orv::OM::ClassId FEAT_split_ruleClassId;
extern ZJHOST_API Orv::OM::ClassId FACE_SET_member_baseClassId;
extern ZJHOST_API Orv::OM::ClassId FACE_SET_memberClassId;
// The tolerancing application's feature functions for designs.
struct TOL_FEAT_feat_fns_s;
ZJHOST_API const TOL_FEAT_feat_fns_s* TOL_FEAT__ask_feat_fns();
// The design's own rule conversion with those functions (recorded).
ZJHOST_API void FEAT_design_convert_rules(tag_t design, const TOL_FEAT_feat_fns_s* fns);
ZJHOST_API int FEAT_design_ask_num_rules(tag_t design);
ZJHOST_API tag_t FEAT_design_ask_nth_rule(tag_t design, int n);
// The old feature records (entries may be 0), SM_alloc array; emptied by the clear.
ZJHOST_API void FEAT_design_ask_v17_frecs(tag_t design, int* count, tag_t** frecs);
ZJHOST_API void FEAT_design_clear_v17_frecs(tag_t design);
// A rule's feature records (its rule data) and a feature rule's copy of them.
ZJHOST_API logical FEAT_rule_has_data(tag_t rule);
ZJHOST_API void FEAT_feature_rule_set_frecs(tag_t rule, int count, const tag_t* frecs);
// A feature rule's index pairs (ints, two per pair; SM_alloc array) and its own
// operation that takes them in the new form, one packed int per pair (recorded).
ZJHOST_API void FEAT_feature_rule_ask_indices(tag_t rule, int* count, int** indices);
ZJHOST_API void FEAT_feature_rule_set_packed_indices(tag_t rule, int count, const int* packed);
// The face map of a feature record and of a feature rule.
ZJHOST_API tag_t FEAT_frec_ask_face_map(tag_t frec);
ZJHOST_API void FEAT_feature_rule_set_face_map(tag_t rule, tag_t face_map);
// Conversions of a design's rule (answers queued under the name, default true).
ZJHOST_API logical FEAT_convert_rule_to_v19(tag_t design);
ZJHOST_API logical FEAT_convert_rule_to_v1804(tag_t design, logical saved_by_18_0_4_2);
// The rule refreshed against the design as a face set; the design's refresh (recorded).
ZJHOST_API void FEAT_rule_refresh_as_face_set(tag_t rule, tag_t design);
ZJHOST_API void FEAT_design_refresh(tag_t design, int a, int b);
// The design's face set (0 none).
ZJHOST_API tag_t FEAT_design_ask_face_set(tag_t design);
// The part the design belongs to (that of its feature).
ZJHOST_API tag_t FEAT_design_ask_part(tag_t design);
// The design's named counters (which: 0 face_count, 1 frec_count) and its counter
// functions (ask_count_fn gives the next number, set_count_fn stores it).
ZJHOST_API tag_t FEAT_design_ask_counter(tag_t design, int which);
ZJHOST_API int FEAT_design_ask_count(tag_t design);
ZJHOST_API void FEAT_design_set_count(tag_t design, int number);
// A new feature name for the number ("<top name>(<number>)", or the text queued).
ZJHOST_API std::string FEAT_ask_new_name(int number, tag_t top);
// Feature caches of the design (tags of FEAT_CACHE objects, SM_alloc array) and its
// parameter data (an opaque host handle).
ZJHOST_API void FEAT_design_ask_caches(tag_t design, int* count, tag_t** caches);
ZJHOST_API const void* FEAT_design_ask_parameter_data(tag_t design);
ZJHOST_API void FEAT_CACHE_add_length_param(tag_t cache, int ident, const void* parameter_data, double length);
// Face sets: the sizes of the two member lists (-1 absent), every member in order
// (first list, then second), and the set's own add of a face (recorded).
ZJHOST_API void FACE_SET_ask_list_sizes(tag_t set, int sizes[2]);
ZJHOST_API void FACE_SET_ask_members(tag_t set, int* count, tag_t** members);
ZJHOST_API void FACE_SET_add_face(tag_t set, tag_t face);
ZJHOST_API tag_t FACE_SET_member_ask_face(tag_t member);
ZJHOST_API void FACE_SET_member_ask_counts(tag_t member, int* split_count, int* merge_count);
ZJHOST_API void FACE_SET_member_set_counts(tag_t member, int split_count, int merge_count);
// Whether a feature is marked modified; whether it wants a design for the version.
ZJHOST_API logical TOL_FEAT_is_modified(tag_t feature);
ZJHOST_API logical TOL_FEAT_needs_design(tag_t feature, int version);
namespace Orv {
struct ZJHOST_API FEAT_designFactory {
  // A new design of the feature (recorded; the feature's design from now on).
  static tag_t with_subsets(tag_t feature, int design_feature_attribute, const tag_t* feature_attributes, int count,
                            tag_t a, tag_t b, const TOL_FEAT_feat_fns_s* fns);
};
}  // namespace Orv
ZJHOST_API void FEAT_design_initialize(tag_t design, int option);

// Size parameters of a feature (0 none; their class tells opposed points and lines).
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_opposed_pointClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_opposed_lineClassId;
ZJHOST_API tag_t TOL_FEAT_ask_size_parms(tag_t feature);
// GD&T views of the model: the members of its view set (its optional member
// gdt_views), each made a view (the view entity, or the int queued; 0 none) and
// deleted, and the set deleted (recorded).
struct ZJHOST_API TOL_FEAT_specification {
  static Orv::OM::AttributeId gdt_viewsAttId;
  static Orv::OM::AttributeId circle_terminatorAttId;  // tag, optional
};
// A new circle terminator of the part (an object; recorded).
ZJHOST_API tag_t TOL_FEAT_create_circle_terminator(tag_t part);
ZJHOST_API void TOL_FEAT_MODEL_ask_gdt_views(tag_t model, int* count, tag_t** views);
ZJHOST_API tag_t TOL_FEAT_create_view_from_gdt_view(tag_t gdt_view);
ZJHOST_API void TOL_FEAT_delete_gdt_view(tag_t gdt_view);
ZJHOST_API void TOL_FEAT_MODEL_delete_gdt_view_set(tag_t model);
// Names and restraints: the free-state symbols of the annotation root's symbol table,
// tolerance names of a feature, whether a feature has a frame with free state, and
// the model's restraint operation and condition (recorded).
ZJHOST_API void SYMBOL_add_free_state_symbols(Orv::OM::Object* annotation_root);
ZJHOST_API void TOL_FEAT__assign_tol_names_for_feature(tag_t feature);
ZJHOST_API logical TOL_FEAT__ask_feature_has_fcf_with_free_state(tag_t feature);
ZJHOST_API void TOL_FEAT_MODEL_set_restraint(tag_t model, int restraint);
ZJHOST_API void TOL_FEAT__set_restraint_condition(tag_t model);

// Tolerance instances (entities of type 248) by class.
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_instanceClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_feature_instanceClassId;    // an annotation container
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_tolerance_instanceClassId;  // a TOL_FEAT_feature_instance
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_ident_instanceClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_complex_instanceClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_member_instanceClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_dir_ident_instanceClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_target_instanceClassId;

// What instances refer to: the object (of an instance of subtype 1 or 0), the entities
// an instance lists as children, its datum symbol and dimension; their own operations
// (units, slave of the feature, normalised setting) are recorded.
struct ZJHOST_API TOL_FEAT_feature_instance {
  static Orv::OM::AttributeId app_text_text_dataAttId;  // tag, optional
  // The container data of an instance without a member list: whether its dimension is
  // directed, its dimension and its frames (optional; tag, tag, tag array).
  static Orv::OM::AttributeId is_dir_dimAttId, dim_copyAttId, fcf_copiesAttId;
};
struct ZJHOST_API TOL_FEAT_target_instance {
  static Orv::OM::AttributeId target_ball_sizeAttId;  // real, optional
};
ZJHOST_API tag_t TOL_FEAT_instance_ask_object(tag_t instance);
ZJHOST_API void TOL_FEAT_instance_ask_children(tag_t instance, int* count, tag_t** children);
ZJHOST_API tag_t TOL_FEAT_instance_ask_datum_symbol(tag_t instance);
ZJHOST_API tag_t TOL_FEAT_instance_ask_dimension(tag_t instance);
ZJHOST_API void TOL_FEAT_instance_set_units(tag_t instance, int units);
ZJHOST_API void TOL_FEAT__make_it_a_slave(tag_t instance, tag_t feature);
ZJHOST_API logical TOL_FEAT_instance_needs_update(tag_t instance);
ZJHOST_API void TOL_FEAT_instance_normalize(tag_t instance);
ZJHOST_API void TOL_FEAT_complex_instance_ask_members(tag_t instance, int* count, tag_t** members);
// The size values of a target instance (six doubles).
ZJHOST_API void TOL_FEAT_target_instance_ask_size_values(tag_t instance, double values[6]);
// Appended text of instances: colour, font and width of appended text, new text data
// (an object) given colour, font, width and character parameters, stored through the
// annotation root as the instance's app_text_text_data (recorded).
ZJHOST_API void ANN_GBL_ask_appended_text_cfw(tag_t part, int cfw[3]);
ZJHOST_API tag_t TC_DRAFT_init_text_data(int option);
ZJHOST_API void TC_DRAFT_set_text_data(tag_t text_data, const int cfw[3], const ANN_GBL_char_parms_s* parms);
ZJHOST_API void ANNOT_root_set_text_data(Orv::OM::Object* root, tag_t instance, tag_t text_data);
// Size tolerances: the datum-identifier pair of queries, the feature's size tolerance
// (tol_of_size, 0 none), datum symbols of ident instances, the value types of
// dimensions, and the feature's dimension spec (SM_alloc; applied and freed).
ZJHOST_API logical TOL_FEAT_is_datum_ident_feature(tag_t feature);
ZJHOST_API logical TOL_FEAT_has_datum_ident(tag_t feature);
ZJHOST_API tag_t TOL_FEAT_ask_tol_of_size(tag_t feature);
ZJHOST_API logical ANN_DATUM_is_assoc_dim_datum_ident(tag_t symbol);
ZJHOST_API double ANN_DATUM_compute_dim_refpt(tag_t symbol);
ZJHOST_API tag_t ANN_DATUM_ask_ext_line_assoc(tag_t symbol);
ZJHOST_API int TOL_FEAT__ask_dim_value_type(tag_t dimension);
ZJHOST_API int TOL_FEAT_infer_value_type(tag_t feature, logical has_design);  // the int queued, 1 when none
struct TOL_FEAT_dimension_spec_s {
  int kind;  // 1 size, 2 radial, 3 limits and fits tolerance; others are other dimensions
  int value_type;
};
ZJHOST_API void TOL_FEAT_ask_dimension_spec(tag_t feature, TOL_FEAT_dimension_spec_s** spec);
ZJHOST_API void TOL_FEAT_apply_dimension_spec(tag_t feature, const TOL_FEAT_dimension_spec_s* spec);
ZJHOST_API void TOL_FEAT_free_dimension_spec(TOL_FEAT_dimension_spec_s* spec);
// Datum parameters of a datum symbol (class GdtSymbol; recorded).
struct GDT_datum_parms_s {
  int kind;
  double value;
  tag_t association;
  int flag;
};
extern ZJHOST_API Orv::OM::ClassId GdtSymbolClassId;
namespace Orv {
struct ZJHOST_API GdtSymbol {
  static void CreateDatumParms(Orv::OM::Object* symbol, const GDT_datum_parms_s& parms);
  static Orv::OM::AttributeId cached_parmsAttId;  // pointer, optional (the fix-up pass)
};
}  // namespace Orv

// Datum targets: the features of a kind (type-251 entities of the part whose
// zjhost::tol::Object kind is it; SM_alloc array), the target kind (-1: no datum
// target), its up to four defining objects, planarity, its area values, face
// references of a feature and of its datum's spec (ints, SM_alloc arrays), and the
// feature edited with face references and their flags (recorded).
ZJHOST_API void TOL_FEAT_ask_features(tag_t part, int kind, int* count, tag_t** features);
ZJHOST_API logical TOL_FEAT_is_datum_target(tag_t feature);
ZJHOST_API int TOL_FEAT_ask_target_kind(tag_t feature);
ZJHOST_API void TOL_FEAT_ask_target_objects(tag_t feature, int* count, tag_t** objects);
ZJHOST_API logical TOL_FEAT_is_planar_target(tag_t feature);
ZJHOST_API void TOL_FEAT_ask_target_area(tag_t feature, double values[2]);
ZJHOST_API void TOL_FEAT_instance_update_area(tag_t instance);  // recorded
ZJHOST_API void TOL_FEAT_ask_face_refs(tag_t feature, int* count, int** refs);
ZJHOST_API void TOL_FEAT_ask_datum_face_refs(tag_t datum, int* count, int** refs);
ZJHOST_API void TOL_FEAT__edit_feature_atts(tag_t feature, int count, const int* refs, const int* flags);
// V36 features: dimension kind and size of a feature, the face references its
// dimension spec names and the faces of a design (ints, SM_alloc arrays), its directed
// dimension (an object with `origin` and `m_valueType`; angular or not), the V17
// design conversion (the int queued, 1 when none), target leaders, generic datums.
struct ZJHOST_API TOL_FEAT_directed_dim {
  static Orv::OM::AttributeId originAttId;      // tag, optional
  static Orv::OM::AttributeId m_valueTypeAttId;  // int, optional
};
ZJHOST_API int TOL_FEAT_ask_dimension_kind(tag_t feature);
ZJHOST_API logical TOL_FEAT_has_size(tag_t feature);
ZJHOST_API void TOL_FEAT_ask_dim_face_refs(tag_t feature, int* count, int** refs);
ZJHOST_API void FEAT_design_ask_faces(tag_t design, int* count, int** faces);
ZJHOST_API tag_t TOL_FEAT_ask_directed_dimension(tag_t feature);
ZJHOST_API logical TOL_FEAT_is_directed_angular(tag_t dimension);
ZJHOST_API logical FEAT_convert_to_v17(tag_t design);
ZJHOST_API logical TOL_FEAT_need_to_convert_leaders(tag_t instance);
ZJHOST_API void TOL_FEAT_make_leaders_attach_center(tag_t instance);  // recorded
ZJHOST_API logical ANN_DATUM_is_generic_datum(tag_t symbol);
ZJHOST_API double ANN_DATUM_ask_param_percent(tag_t symbol);
ZJHOST_API void ANN_DATUM_destroy(tag_t symbol);  // recorded

// Steps on features: tolerances of a feature and the model's count for an index,
// the object a feature refers to, geometric-definition type and planarity, curve maps
// of cross sections, names of sub-tolerances and faces, size parameters' units,
// validation by rules (sets the feature modified when an int is queued under its
// name: 1 modified, 0 not), instances walked by callback, the feature spec and its
// validation (result: the int queued, 0 when none; the set: the feature's
// `validation_set`), circularity, size checks, opposed parameters, keyword texts.
ZJHOST_API void TOL_FEAT_ask_tolerances(tag_t feature, int* count, tag_t** tolerances);
ZJHOST_API int TOL_FEAT_MODEL_ask_count(tag_t model, int index);
ZJHOST_API tag_t TOL_FEAT_ask_referenced_object(tag_t feature);
ZJHOST_API int TOL_FEAT_ask_geom_def_type(tag_t feature);
ZJHOST_API logical TOL_FEAT_is_planar(tag_t feature);
ZJHOST_API void TOL_FEAT__create_and_set_curve_map(tag_t cross_section, tag_t feature);  // recorded
ZJHOST_API void TOL_FEAT__create_subtol_name(tag_t part, int option);                    // recorded
ZJHOST_API void TOL_FEAT__assign_face_names_for_feature(tag_t feature);                  // recorded
ZJHOST_API void TOL_FEAT_size_parms_set_units(tag_t parms, int units, int version);      // recorded
ZJHOST_API void TOL_FEAT_validate_using_rules(tag_t feature, logical a, logical b, logical c);
ZJHOST_API void TOL_FEAT__for_all_instances(tag_t feature, void (*fn)(tag_t instance, void* data), void* data);
struct TOL_FEAT_feature_spec_s {
  int face_ref_count;
  int output_count;  // its output list
};
ZJHOST_API void TOL_FEAT_ask_feature_spec(tag_t feature, TOL_FEAT_feature_spec_s** spec);  // SM_alloc
ZJHOST_API int TOL_FEAT__validate_feat_spec(TOL_FEAT_feature_spec_s* spec, tag_t feature, void** key, int* count,
                                            tag_t** set);  // key and set from SM_alloc
ZJHOST_API void TOL_FEAT__edit_feature(tag_t feature, const TOL_FEAT_feature_spec_s* spec);  // recorded
ZJHOST_API void TOL_FEAT_free_output_data(TOL_FEAT_feature_spec_s* spec);
ZJHOST_API logical TOL_FEAT_has_circularity(tag_t feature);
ZJHOST_API void TOL_FEAT_break_circular_references(tag_t feature);  // recorded
ZJHOST_API logical TOL_FEAT_size_has_problem(tag_t feature);
ZJHOST_API logical TOL_FEAT_is_oppel_feature(tag_t feature);
ZJHOST_API void TOL_FEAT_ask_opposed_parms(tag_t feature, tag_t parms[2]);
ZJHOST_API std::string TOL_FEAT_ask_keyword_text(tag_t object);
ZJHOST_API void TOL_FEAT_set_keyword_text(tag_t object, const std::string& text);
// The keyword text fixed: the text queued under the name, else the text unchanged.
ZJHOST_API std::string TOL_FEAT_fixup_keyword_text(const std::string& text);

// Feature details: size tolerances become tolerances (a new TOL_FEAT_tolerance object
// takes the old one; the model's subtol_index counts sub-tolerances), feature-cache
// lengths, datum bodies whose feature records are retyped, units of frames, assembly
// rule data and spline-gear rules.
struct ZJHOST_API TOL_FEAT_model_atts {
  static Orv::OM::AttributeId subtol_indexAttId;  // of TOL_FEAT_specification; int, optional
};
namespace Orv {
struct ZJHOST_API TOL_FEAT_toleranceFactory {
  static tag_t create_tolerance(tag_t part);  // recorded
};
}  // namespace Orv
ZJHOST_API void TOL_FEAT_tolerance_take_size_tolerance(tag_t tolerance, tag_t size_tolerance);  // recorded
ZJHOST_API void TOL_FEAT_clear_tol_of_size(tag_t feature);
ZJHOST_API void TOL_FEAT__remove_subfeature_from_set(tag_t feature, tag_t subfeature, int set);  // recorded
ZJHOST_API void TOL_FEAT_add_tolerance(tag_t feature, tag_t tolerance);
ZJHOST_API int TOL_FEAT_ask_subfeature_index(tag_t subfeature);  // -1: none
ZJHOST_API void TOL_FEAT_set_subfeature_index(tag_t subfeature, int index);
ZJHOST_API logical TOL_FEAT_should_convert_fc_length_param(tag_t feature, int* ident);
ZJHOST_API logical TOL_FEAT_ask_size_usr_attr(tag_t feature, double* length);
ZJHOST_API void TOL_FEAT_delete_size_usr_attr(tag_t feature);  // recorded
struct TOL_FEAT_datum_type_s {
  int count;         // entries in bodies
  tag_t bodies[8];
};
struct TOL_FEAT_geom_def_s {
  int type;          // 3: two bodies
  tag_t bodies[2];
};
ZJHOST_API void TOL_FEAT_ask_datum_type(tag_t feature, TOL_FEAT_datum_type_s** data);  // SM_alloc
ZJHOST_API void TOL_FEAT_free_datum_type_data(TOL_FEAT_datum_type_s* data);
ZJHOST_API void TOL_FEAT_ask_geom_def(tag_t feature, TOL_FEAT_geom_def_s** definition);  // SM_alloc, null none
ZJHOST_API void TOL_FEAT_free_geom_def(TOL_FEAT_geom_def_s* definition);
ZJHOST_API void BREF_ask_frecs_of_bref(tag_t bref, int* count, tag_t** frecs);
ZJHOST_API void TOL_FEAT_retype_model_features(int count, const tag_t* frecs);  // recorded
ZJHOST_API int FCF_ask_unit(tag_t fcf);
ZJHOST_API void FCF_set_unit(tag_t fcf, int unit);
ZJHOST_API logical TOL_FEAT_is_assembly_feature(tag_t feature);
ZJHOST_API tag_t TOL_FEAT_thd_ask_parent_feat_of_thread(tag_t feature);
ZJHOST_API tag_t FEAT_design_ask_face_map(tag_t design);
ZJHOST_API tag_t FEAT_feature_rule_ask_face_map(tag_t rule);
ZJHOST_API void FEAT_design_fixup_assy_rule_data(tag_t design, tag_t face_map, int option, logical flag);  // recorded
ZJHOST_API void TOL_FEAT_SPLINE_GEAR_add_rules(tag_t part);  // recorded

// Feature control frames (entities of type 254, class FCF) with up to two frame
// references (FCF_frame_refs: first and second frame), each naming a datum association
// (FCF_datum_assoc) as primary, secondary and tertiary datum and its reference frame
// (an entity of type 159).
extern ZJHOST_API Orv::OM::ClassId FCFClassId;
extern ZJHOST_API Orv::OM::ClassId FCF_frame_refsClassId;
extern ZJHOST_API Orv::OM::ClassId FCF_datum_assocClassId;
struct ZJHOST_API FCF_frame_refs {
  static Orv::OM::AttributeId primaryAttId, secondaryAttId, tertiaryAttId, reference_frameAttId;
};
struct ZJHOST_API FCF_datum_assoc {
  static Orv::OM::AttributeId datumAttId, datum_featuresAttId;
};
// The frame references of a frame (which: 0 first, 1 second; 0 none), its kind, and
// the frame reference's own unit operation (recorded).
ZJHOST_API tag_t FCF_ask_frame_refs(tag_t fcf, int which);
ZJHOST_API int FCF_ask_kind(tag_t fcf);
ZJHOST_API void FCF_frame_refs_set_units(tag_t frame_refs, int units, int version);
// Whether the feature of a datum association has datum features, and their tags
// (SM_alloc array).
ZJHOST_API logical FCF_datum_assoc_ask_datum_features(tag_t assoc, int* count, tag_t** features);
// The part's tolerance units (of its top object).
ZJHOST_API int TOL_ask_part_units(tag_t top);
// Tolerance zones of a frame's callout data (the layout of a zone is the host's).
struct FCF_zone_s {
  int kind;          // 7: the converted kind
  int modifiers[3];
  int projected;
  double value;      // the zone value
  double half;       // half the value once converted
  double extent;
};
struct FCF_callout_data_s {
  int zone_count;  // 0 to 2
  FCF_zone_s zones[2];
};
ZJHOST_API void FCF_ask_data(tag_t fcf, FCF_callout_data_s** data);  // SM_alloc
ZJHOST_API void FCF_change_zones(tag_t fcf, const FCF_callout_data_s* data, logical update);
ZJHOST_API void FCF_free_callout_data(FCF_callout_data_s* data);

// Datum reference frames: the frame data a conversion hands the host (zero-filled,
// from the storage manager), the frames of an owner, matching and creation of frames.
struct PMI_FCF_datum_entry_s {
  tag_t datum;        // the datum's object
  int count;          // number of symbol indexes
  int* indexes;       // SM_alloc array of symbol indexes
  double reserved[4];
};
struct PMI_FCF_frame_data_s {
  int words[2];
  PMI_FCF_datum_entry_s* entries[3];  // primary, secondary, tertiary (null when unset)
  void* reserved;
};
// Frees the frame data, its entries and their index lists.
ZJHOST_API void TOL_FEAT_free_frame_data(PMI_FCF_frame_data_s* data);
ZJHOST_API int SYMBOL_ask_index(tag_t symbol);
ZJHOST_API tag_t TOL_FEAT_ask_feature_of_object(tag_t object);
ZJHOST_API tag_t TOL_FEAT_ask_instance_of_dim_fcf(tag_t feature, tag_t fcf);
ZJHOST_API tag_t TOL_FEAT_instance_ask_frame(tag_t instance, tag_t fcf);
ZJHOST_API tag_t TOL_FEAT_ask_owner(tag_t object);
ZJHOST_API tag_t TOL_FEAT_ask_counterpart(tag_t object);
// The type-159 frames of the part of that kind (SM_alloc array).
ZJHOST_API void TOL_FEAT_ask_datum_ref_frames(tag_t part, int kind, int* count, tag_t** frames);
// Matching frames: the int queued under the name (0 none).
ZJHOST_API tag_t TOL_FEAT_ask_matching_frame_in_set(const PMI_FCF_frame_data_s* data, int a, int b, int count,
                                                    const tag_t* frames);
ZJHOST_API tag_t TOL_FEAT_ask_matching_frame(const PMI_FCF_frame_data_s* data, int a, int b);
// New frames: entities of type 159 of the work part (recorded with the frame data).
ZJHOST_API tag_t TOL_FEAT_convert_create_drf_single(tag_t fcf, const PMI_FCF_frame_data_s* data);
ZJHOST_API tag_t TOL_FEAT_create_drf_composite(tag_t fcf, tag_t first_frame, int tertiary);
// The frame of the component (the int queued, 0 none).
ZJHOST_API tag_t TOL_FEAT_ask_drf_of_component(tag_t feature, tag_t counterpart, tag_t fcf, logical composite);
ZJHOST_API void TOL_FEAT_ask_features_of_frame(tag_t frame, int* count, tag_t** features);
namespace Orv {
struct ZJHOST_API TOL_FEAT_master_model_refFactory {
  static tag_t create_pull_reference(tag_t frame, tag_t owner, tag_t component_frame);  // recorded
};
}  // namespace Orv

namespace zjhost::tol {
// What the stand-in keeps of one tolerance object; tests fill it.
struct Object {
  std::set<int> flags;          // status flags
  std::set<int> update_status;  // update-status codes
  int attribute_flags = 0;
  int datum_kind = 0;
  int owner_kind = 0;
  int feature_type = 0;
  tag_t geometric_definition = NULL_TAG;
  tag_t design = NULL_TAG;
  std::vector<tag_t> fcfs, instances, datums;
  bool consistent = true;
  bool modified = false;
  bool needs_design = false;
  bool free_state_fcf = false;  // TOL_FEAT__ask_feature_has_fcf_with_free_state
  tag_t size_parms = NULL_TAG;
  std::vector<tag_t> gdt_views;  // model: its GD&T views
  bool limits_valid = true;  // TOL_FEAT_validate_limits_and_fits
  int limits_code = 0;
  std::set<int> checks;  // FCF_check answers true for these
  // Model state.
  bool keyword_table = false, rules_table = false;
  int unit = 0;
  // Frames and their relations.
  int kind = 0;                             // FCF_ask_kind
  tag_t frame_refs[2] = {NULL_TAG, NULL_TAG};  // FCF_ask_frame_refs
  std::vector<FCF_zone_s> zones;            // FCF_ask_data
  bool has_datum_features = false;          // of a datum association's feature
  std::vector<tag_t> datum_features;
  tag_t feature = NULL_TAG;                 // TOL_FEAT_ask_feature_of_object
  tag_t instance = NULL_TAG;                // TOL_FEAT_ask_instance_of_dim_fcf
  tag_t frame = NULL_TAG;                   // an instance's frame
  tag_t owner = NULL_TAG, counterpart = NULL_TAG;
  std::vector<tag_t> frame_features;        // TOL_FEAT_ask_features_of_frame
  int symbol_index = 0;                     // SYMBOL_ask_index
  // Instances and size tolerances.
  tag_t refers_to = NULL_TAG;               // TOL_FEAT_instance_ask_object
  std::vector<tag_t> children, members;     // an instance's children; a complex one's members
  tag_t datum_symbol = NULL_TAG, dimension = NULL_TAG;
  bool needs_update = false;
  double size_values[6] = {0, 0, 0, 0, 0, 0};
  bool datum_ident[2] = {false, false};     // the datum-identifier pair of queries
  tag_t tol_of_size = NULL_TAG;
  bool assoc_dim_datum = false;             // a symbol: an associative dimension datum identifier
  double dim_refpt = 0.0;
  tag_t ext_line_assoc = NULL_TAG;
  int dim_value_type = 0;
  int spec_kind = 1, spec_value_type = 0;   // the dimension spec
  // Datum targets and V36 features.
  int target_kind = -1;
  std::vector<tag_t> target_objects;
  bool planar_target = false;
  double target_area[2] = {0, 0};
  std::vector<int> face_refs, dim_face_refs;  // a feature's; a datum's spec's in face_refs
  int dimension_kind = 0;
  bool has_size = false;
  tag_t directed_dimension = NULL_TAG;
  bool directed_angular = false;
  bool convert_leaders = false;
  bool generic_datum = false;
  double param_percent = 0.0;
  // Feature steps.
  std::vector<tag_t> tolerances;
  std::vector<int> model_counts;            // the model's counts by index
  tag_t referenced_object = NULL_TAG;
  int geom_def_type = 0;
  bool planar = false;
  int face_ref_count = 0;                   // of the feature spec
  std::vector<tag_t> validation_set;
  bool circular = false;
  bool size_problem = false;
  bool oppel = false;
  tag_t opposed[2] = {NULL_TAG, NULL_TAG};
  std::string keyword_text;
  // Feature details.
  int subfeature_index = -1;
  int fc_length_ident = -1;                 // -1: no length to convert
  bool has_size_attr = false;
  double size_attr = 0.0;
  std::vector<tag_t> datum_bodies;          // the datum type data's bodies
  tag_t geom_bodies[2] = {NULL_TAG, NULL_TAG};
  std::vector<tag_t> frecs;                 // a boundary reference's feature records
  int fcf_unit = 0;
  bool assembly = false;
  tag_t parent_feature = NULL_TAG;          // of a thread
  tag_t face_map = NULL_TAG;                // of a design
  // Member lists, datums, keywords and GD&T rules.
  std::map<int, tag_t> subfeatures;         // TOL_FEAT_ask_subfeature
  bool tol_feat_dim = false;                // a dimension: already a tolerance-feature dimension
  std::vector<tag_t> messages;              // a feature's update messages
  bool has_label = false;                   // the feature's label query
  std::string label;
  bool wants_types = false;                 // parameters: their datum wants a type list
  std::vector<int> datum_types;             // a datum's type list
  std::vector<tag_t> datum_members;         // a single frame's datum members
  tag_t datum = NULL_TAG;                   // an ident instance's datum
  int pattern_kind = 0;
  std::set<int> allowed_types;              // a rules table: the tolerance types available
  std::vector<std::vector<int>> rules;      // a rules table: its rules by their six values
  std::map<int, std::vector<std::string>> keywords;  // a keyword table: id -> name, text, second text
};
// The part's tolerance units (TOL_ask_part_units; 0 unless set).
ZJHOST_API void set_part_units(tag_t part, int units);
// The frame data as text: "P:<datum>[<index>,...] S:... T:..." (unset entries left out).
ZJHOST_API std::string describe(const PMI_FCF_frame_data_s* data);
// Designs, rules, face sets and members.
struct Design {
  tag_t part = NULL_TAG;
  std::vector<tag_t> rules;
  std::vector<tag_t> v17_frecs;
  tag_t counters[2] = {NULL_TAG, NULL_TAG};
  int count = 0;  // what ask_count_fn gives
  tag_t face_set = NULL_TAG;
  std::vector<tag_t> caches;
  int kind = 0;  // FEAT_design_ask_kind
};
struct Rule {
  std::vector<tag_t> frecs;
  std::vector<int> indices;  // pairs as stored, or packed once converted
  tag_t face_map = NULL_TAG;
};
struct FaceSet {
  bool has_list[2] = {false, false};
  std::vector<tag_t> lists[2];
};
struct Member {
  tag_t face = NULL_TAG;
  int split_count = 0, merge_count = 0;
};
// New objects of the classes (FACE_SET_member when `full`, else FACE_SET_member_base).
ZJHOST_API tag_t new_design(tag_t feature);
ZJHOST_API tag_t new_rule(tag_t design, bool feature_rule);
ZJHOST_API tag_t new_face_set(tag_t design);
ZJHOST_API tag_t new_member(tag_t set, int list, bool full);
// A new object of a class (size parameters and the like).
ZJHOST_API tag_t new_object(Orv::OM::ClassId cls);
ZJHOST_API Design& design(tag_t tag);
ZJHOST_API Rule& rule(tag_t tag);
ZJHOST_API FaceSet& face_set(tag_t tag);
ZJHOST_API Member& member(tag_t tag);
ZJHOST_API void set_frec_face_map(tag_t frec, tag_t face_map);
ZJHOST_API Object& object(tag_t tag);
ZJHOST_API const Object* find(tag_t tag);
// The part's GD&T standard and global terminator.
ZJHOST_API void set_standard(tag_t part, int standard);
ZJHOST_API void set_global_terminator(tag_t part, tag_t terminator);
}  // namespace zjhost::tol

// ===========================================================================
// Member lists of tolerance instances, datums of features, the interrupted keyword
// and pattern tolerance types (annotation_tolerance_datums.cpp).
// ===========================================================================
// Member-list classes of tolerance instances (ANNOT_member_list subclasses) and the
// factories that build a list from container data (members in order; recorded with
// the name of the member-methods function).
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_dir_dim_membersClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_callout_membersClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_complex_membersClassId;
namespace Orv {
struct ZJHOST_API TOL_FEAT_dir_dim_membersFactory {
  static Orv::OM::Object* from_data(int count, const tag_t* members, const char* function);
};
struct ZJHOST_API TOL_FEAT_callout_membersFactory {
  static Orv::OM::Object* from_data(int count, const tag_t* members, const char* function);
};
}  // namespace Orv
// Dimensions of instances: whether one already is a tolerance-feature dimension, its
// conversion into one of the feature (recorded; it is one from then on), and the
// sub-features of a feature by index (0 none).
ZJHOST_API logical TOL_FEAT_DIM_is_tol_feat(tag_t dimension);
ZJHOST_API void TOL_FEAT_DIM_convert_to_tol_feat(tag_t dimension, tag_t feature);
ZJHOST_API tag_t TOL_FEAT_ask_subfeature(tag_t feature, int index);

// Datums of features. A feature's update messages (objects; TOL_FEAT_ref_datum_message
// ones name datums), its parameters (`parms`: TOL_FEAT_datum_ident_parms,
// TOL_FEAT_co_datum_parms, ...), its label and the part's label table of
// FEAT_annotation objects, new datums (TOL_FEAT_datum objects with their own `parms`;
// of kind 126 unless an int is queued under the factory's name) and what the
// conversion asks of them; the frame classes whose references are redirected.
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_ref_datum_messageClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_datum_ident_parmsClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_co_datum_parmsClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_datumClassId;
extern ZJHOST_API Orv::OM::ClassId FEAT_annotationClassId;
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_drf_baseClassId;    // frames (type 159)
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_drf_singleClassId;  // a TOL_FEAT_drf_base
extern ZJHOST_API Orv::OM::ClassId TOL_FEAT_multiple_referenceClassId;
extern ZJHOST_API Orv::OM::ClassId AXIS_ClassId;
struct ZJHOST_API TOL_FEAT_ref_datum_message {
  static Orv::OM::AttributeId datumsAttId;  // tag array
};
struct ZJHOST_API TOL_FEAT_feature {
  static Orv::OM::AttributeId parmsAttId;  // tag, optional
};
struct ZJHOST_API TOL_FEAT_datum {
  static Orv::OM::AttributeId parmsAttId;  // tag, optional
};
ZJHOST_API void TOL_FEAT_ask_update_messages(tag_t feature, int* count, tag_t** messages);  // SM_alloc
ZJHOST_API void TOL_FEAT_delete_update_message(tag_t feature, tag_t message);             // recorded
ZJHOST_API logical TOL_FEAT_has_label(tag_t feature);
ZJHOST_API std::string TOL_FEAT_ask_label(tag_t feature);
ZJHOST_API tag_t TOL_FEAT_ask_label_table(tag_t part);
// The label table's FEAT_annotation of a label (0 none); a new one, replacing `old`
// when given (recorded).
ZJHOST_API tag_t TOL_FEAT_LABEL_TABLE_find(tag_t table, const std::string& label);
ZJHOST_API tag_t TOL_FEAT_LABEL_TABLE_new_label(tag_t table, const std::string& label, tag_t old);
ZJHOST_API void TOL_FEAT_link_user_defined_object(tag_t feature, tag_t object);  // recorded
namespace Orv {
struct ZJHOST_API TOL_FEAT_datumFactory {
  static tag_t create_datum(tag_t part);  // recorded
};
}  // namespace Orv
// Appends a datum to the feature's datums (recorded).
ZJHOST_API void TOL_FEAT_add_datum(tag_t feature, tag_t datum);
// An ident instance's datum (recorded); a datum's type list (recorded) and whether its
// parameters want one.
ZJHOST_API void TOL_FEAT_ident_instance_set_datum(tag_t instance, tag_t datum);
ZJHOST_API logical TOL_FEAT_DATUM_wants_types(tag_t datum);
ZJHOST_API void TOL_FEAT_DATUM_set_types(tag_t datum, int count, const int* types);
// The datums of the part of that kind (SM_alloc array).
ZJHOST_API void TOL_FEAT_ask_datums(tag_t part, int kind, int* count, tag_t** datums);
// The datum members of a single frame (SM_alloc array).
ZJHOST_API void TOL_FEAT_drf_single_ask_datum_members(tag_t frame, int* count, tag_t** members);

// Keyword tables: the model's table (0 none; one table object per model once it has
// one), whether a table has a keyword, a new default table (answers the int queued,
// 0 when none; the table has keyword 20 unless `zjhost::tol::set_default_keywords`
// said otherwise), a keyword's three texts (TEXT_free each), and a keyword added with
// its id callback (recorded; answers the id the callback gave).
constexpr int TOL_FEAT_INTERRUPTED = 20;
ZJHOST_API tag_t TOL_FEAT_MODEL_ask_keyword_table(tag_t model);
ZJHOST_API logical TOL_FEAT_KEYWORD_TABLE_has_keyword(tag_t table, int id);
ZJHOST_API int TOL_FEAT__create_keyword_table(tag_t model, tag_t* table);
ZJHOST_API void TOL_FEAT_KEYWORD_TABLE_ask_keyword(tag_t table, int id, TEXT_t* name, TEXT_t* text, TEXT_t* text2);
using TOL_FEAT_keyword_id_fn = int (*)(tag_t table, const char* name);
ZJHOST_API int TOL_FEAT_KEYWORD_TABLE_add_keyword(tag_t table, TEXT_t name, TEXT_t text, TEXT_t text2,
                                                  TOL_FEAT_keyword_id_fn id_fn);
// The id a keyword of that name has in the default table (-1 none).
ZJHOST_API int TOL_FEAT__ask_keyword_id(tag_t table, const char* name);
// The feature's own keyword refresh (recorded); the kind of a design.
ZJHOST_API void TOL_FEAT_refresh_keywords(tag_t feature);
ZJHOST_API int FEAT_design_ask_kind(tag_t design);

// GD&T rules tables: the model's table (0 none; one per model once it has one), the
// tolerance types available for six values (allowed[t] for t below
// GDT_RULES_TYPE_COUNT), whether a rule exists for six values, and a rule copied with
// another type (recorded). The conversions of a feature's values answer them as they
// are unless an int is queued under their names.
constexpr int GDT_RULES_TYPE_COUNT = 32;
ZJHOST_API tag_t TOL_FEAT_MODEL_ask_rules_table(tag_t model);
ZJHOST_API void GDT_RULES_ask_available_tolerance_types(tag_t table, const int values[6],
                                                        logical allowed[GDT_RULES_TYPE_COUNT]);
ZJHOST_API logical GDT_RULES_has_rule(tag_t table, const int values[6]);
ZJHOST_API void GDT_RULES_copy_rule(tag_t table, const int values[6], int type);
ZJHOST_API int TOL_FEAT_ask_pattern_kind(tag_t feature);
ZJHOST_API int TOL_FEAT_conv_feature_type(int feature_type);
ZJHOST_API int TOL_FEAT_conv_geometric_definition(const TOL_FEAT_geom_def_s* definition);
ZJHOST_API int TOL_FEAT_conv_pattern_type(int pattern_type);

namespace zjhost::tol {
// A new datum of the part of the kind (as the factory makes them).
ZJHOST_API tag_t new_datum(tag_t part, int kind);
// The keywords of the default table from now on (id -> name, text, second text).
ZJHOST_API void set_default_keywords(std::map<int, std::vector<std::string>> keywords);
}  // namespace zjhost::tol
