// Tolerance features of the annotation family: features, instances, frames and datums,
// their designs, rules and face sets. Part of zjhost/annotation.h, which includes it;
// include that header rather than this one.
#pragma once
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
};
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
};
// Designs, rules, face sets and members.
struct Design {
  tag_t part = NULL_TAG;
  std::vector<tag_t> rules;
  std::vector<tag_t> v17_frecs;
  tag_t counters[2] = {NULL_TAG, NULL_TAG};
  int count = 0;  // what ask_count_fn gives
  tag_t face_set = NULL_TAG;
  std::vector<tag_t> caches;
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
