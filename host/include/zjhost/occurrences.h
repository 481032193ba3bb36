// Occurrences and assemblies of the host: the occurrence flag of objects, the
// occurrence instances of an occurrence part with their release conversions, and
// reference sets.
//
// Reference sets are record-manager entities of type 64 whose objects are of class
// "Orv::ES_base_reference_set" (parent "Orv::RM_entity"); each keeps its members in
// order. The automatic-component default of a set is applied through the set's
// method applyAutoAddComponents (a recorded call that keeps the value given).
#pragma once
#include <string>
#include <vector>

#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {

// Class identifier of "Orv::ES_base_reference_set".
extern ZJHOST_API OM::ClassId ES_base_reference_setClassId;
// Class identifier of "Orv::OCC_part" (the occurrence part of a part).
extern ZJHOST_API OM::ClassId OCC_partClassId;

class ZJHOST_API ES_base_reference_set : public OM::TaggedObject {
 public:
  ~ES_base_reference_set() override;
  // Applies the host's default of adding components to the set automatically
  // (`on` true) or withdraws it. Recorded as
  // "Orv::ES_base_reference_set::applyAutoAddComponents(<set tag>, <on>)".
  void applyAutoAddComponents(bool on);

  // Stand-in state.
  std::vector<tag_t> members_;
  bool auto_add_components_ = false;
};

}  // namespace Orv

// True when the object is an occurrence (set per object by the stand-in).
ZJHOST_API logical OCC_is_occurrence(tag_t object);
// The occurrences of an entity in a part (as a test sets them): an array from
// SM_alloc (null when none) the caller frees with SM_free.
ZJHOST_API void OCC_ask_occs_of_entity_in_part(tag_t entity, tag_t part, int* count, tag_t** occurrences);
// The occurrence instances of an occurrence part in creation order: the one after
// `previous` (0 starts), 0 at the end. Traversals 1 and 0 give the same
// instances (the stand-in keeps no further kinds); any other gives 0.
ZJHOST_API tag_t OCC_cycle_instances_of_part(tag_t occ_part, int traversal, tag_t previous);
// The parent (part) occurrence of an occurrence; 0 at the top of the assembly.
ZJHOST_API tag_t OCC_ask_part_occurrence(tag_t occurrence);
// The prototype object of an occurrence (0 when it has none).
ZJHOST_API tag_t OCC_ask_prototype_of_occ(tag_t occurrence);
// Release conversions of one occurrence instance (recorded calls).
ZJHOST_API void OCC__convert_instance_name(tag_t instance);
// Tells the occurrence machinery that an object was made view independent and may now
// be occurrenced (recorded).
ZJHOST_API void OCC_made_occurrenced(tag_t object);
ZJHOST_API void OCC_convert_instance_pre_suppress_refset(tag_t instance);
ZJHOST_API void OCC_convert_instance_parts_list_inclusion(tag_t instance);

// The members of a reference set in order: an array from SM_alloc (null when the
// count is 0) that the caller frees with SM_free. A tag that is no reference set
// is a misuse (count 0).
ZJHOST_API void ES_ask_members_of_reference_set(tag_t set, int* count, tag_t** members);

// Prototypes and the transform of an occurrence. Each occurrence entity has its
// prototype and a linear transform of its own (a 2x2 matrix, a translation and a
// length scale; the identity until a test sets one).
// The prototype of an occurrence, the object itself when it is none.
ZJHOST_API tag_t ES__find_prototype_of_occ(tag_t object);
// A length of the prototype as it is in the occurrence: scale times the value.
ZJHOST_API void OCC_transform_length(double value, tag_t occurrence, double* out);
// A 2D point of the prototype (given with the prototype's origin and matrix tag) as
// it is in the occurrence: matrix times point plus translation.
ZJHOST_API void ES__xform_dim_2d_point(const double point[2], tag_t occurrence, const double origin[3],
                                       tag_t matrix, double out[2]);
// The occurrence of a prototype object (such as a sub-entity) within the
// occurrence given: made on first request (an entity of the prototype's type and
// subtype in the occurrence's part, with the occurrence's transform) and the same
// tag afterwards. A null object gives null.
ZJHOST_API tag_t OCC_establish_occurrence(tag_t occurrence, tag_t object);
// Raises host error OCC_ERROR_OCCURRENCE_REJECTED for an occurrence; nothing otherwise.
ZJHOST_API void ES__reject_occurrence(tag_t object);
constexpr int OCC_ERROR_OCCURRENCE_REJECTED = 660012;
// The old-routine forms of the three above (arguments by pointer): whether a tag is
// an occurrence (1 or 0), the prototype of an occurrence, the rejection.
ZJHOST_API int occ_ftn_is_occurrence(const tag_t* object);
ZJHOST_API void es__ftn_find_prototype_of_occ(const tag_t* object, tag_t* prototype);
ZJHOST_API void es__ftn_reject_occurrence(const tag_t* object);
// Classes of lightweight occurrences, and whether an object is one (of either class,
// or marked by a test).
namespace Orv {
extern ZJHOST_API OM::ClassId OCC_light_weight_occClassId;
extern ZJHOST_API OM::ClassId OCC_shadow_light_weight_occClassId;
}  // namespace Orv
ZJHOST_API logical OCC_is_lw_occurrence(tag_t object);
// Shadow occurrences (marked by a test) and the real occurrence each stands for; an
// object that is no shadow is its own real occurrence.
ZJHOST_API logical OCC_is_shadow_occurrence(tag_t object);
ZJHOST_API tag_t OCC_ask_real_occurrence(tag_t object);
// Promotes a lightweight occurrence to a full one (journaled; it is no longer one).
ZJHOST_API void OCC_promote_lwo(tag_t object);
namespace zjhost::occ {
ZJHOST_API void set_lw_occurrence(tag_t object, bool on);
// Makes `shadow` a shadow occurrence of `real` (null real: no longer a shadow).
ZJHOST_API void set_shadow_occurrence(tag_t shadow, tag_t real);
}  // namespace zjhost::occ
// Prepares an entity for reference-set membership (recorded) and adds it to a
// reference set (nothing when it is a member already).
ZJHOST_API void es6468(const tag_t* entity);
ZJHOST_API void es6401(const tag_t* set, const tag_t* entity);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::occ {

// Creates a reference set (entity of type 64 with the subtype given) in a
// record-manager part (or the record-manager part of a part) with its members.
ZJHOST_API tag_t create_reference_set(tag_t part_or_rm_part, int subtype, std::vector<tag_t> members = {});
ZJHOST_API void set_members(tag_t set, std::vector<tag_t> members);
// The set object of a tag, null when the tag is no reference set.
ZJHOST_API Orv::ES_base_reference_set* find_reference_set(tag_t set);

// Adds an occurrence instance (an object of class "Orv::OCC_instance") to an
// occurrence part; returns its tag.
ZJHOST_API tag_t add_instance(tag_t occ_part);
ZJHOST_API std::vector<tag_t> instances(tag_t occ_part);

// Marks an object as an occurrence (or not).
ZJHOST_API void set_occurrence(tag_t object, bool on);
ZJHOST_API void set_occs_in_part(tag_t entity, tag_t part, std::vector<tag_t> occurrences);
// The parent occurrence and the prototype the two queries above answer.
ZJHOST_API void set_parent_occurrence(tag_t occurrence, tag_t parent);
ZJHOST_API void set_prototype(tag_t occurrence, tag_t prototype);

// Transform of an occurrence: out = m * p + t for points (m row-major), scale * l for lengths.
struct Transform {
  double m[4] = {1, 0, 0, 1};
  double t[2] = {0, 0};
  double scale = 1.0;
};
// The transform of an occurrence (OCC_transform_length, ES__xform_dim_2d_point).
ZJHOST_API void set_transform(tag_t occurrence, const Transform& transform);
// Creates an occurrence entity of an entity (same type and subtype, no records) in
// a record-manager part (or the record-manager part of a part): marked an
// occurrence, with the prototype and the transform.
ZJHOST_API tag_t create_occurrence(tag_t prototype, tag_t part_or_rm_part, const Transform& transform = {});
ZJHOST_API void set_matrix_of_entity(tag_t entity, tag_t matrix);

}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Part merge: import of occurrences, constraints, component sets, clearance
// datasets and component moves
// ---------------------------------------------------------------------------

ZJHOST_API void OCC_delete_sequences_in_part(tag_t part);
ZJHOST_API logical OccAskDeleteableMatingConditionsExist(tag_t part, logical flag);
ZJHOST_API logical OccAskAssemblyConstraintsExist(tag_t part);
ZJHOST_API void OccDeleteMatingConditions(tag_t part, logical flag);
ZJHOST_API void COMPOS_delete_all_constraints(tag_t occ_part);
ZJHOST_API void COMPOS_prepare_for_import(tag_t target_occ_part, tag_t source_occ_part);
ZJHOST_API void COMPOS_empty_caches_before_import(tag_t occ_part);
ZJHOST_API void COMPOS_import_part(tag_t occ_part);
ZJHOST_API void COMPOS_post_import_for_displayed_constraints();
// The object map of an occurrence import (a handle the host keeps).
ZJHOST_API tag_t OCC_prepare_for_import(tag_t target_occ_part, tag_t source_occ_part);
// Moves the source's instances to the end of the target's list; returns the first
// imported occurrence (answer "OCC_import_part", default 0).
ZJHOST_API tag_t OCC_import_part(tag_t target_occ_part, tag_t source_occ_part, tag_t object_map);
ZJHOST_API tag_t OCC_next_occ_by_type(tag_t occurrence);
ZJHOST_API void OCC_create_and_log_occs(tag_t entity);
ZJHOST_API void CSET_establish_current_comp_set(tag_t part);
ZJHOST_API void CSET_establish_all_comps_set(tag_t part);
ZJHOST_API void CSET_establish_canned_comp_sets(tag_t part);
// Clearance datasets of a part in order: the one after `previous` (0 starts), 0 at the end.
ZJHOST_API tag_t CLEAR_ask_next_dataset(tag_t part, tag_t previous);
ZJHOST_API void CLEAR_transform_dataset(tag_t dataset, const MTX4_s* matrix, double scale);
// Makes a 4 x 4 matrix from a 3 x 3 matrix (values 0..8, row by row), a
// translation (9..11) and a scale (12): rows of the matrix times the scale with the
// translation as fourth column.
ZJHOST_API void OCC_transform_to_4x4(const double* values, MTX4_s* out);
ZJHOST_API void OCC_move_component(tag_t instance, const MTX4_s* matrix, logical update);
ZJHOST_API tag_t OCC_ask_child_of_instance(tag_t instance);
ZJHOST_API logical OCC_is_occ_part_loaded(tag_t occ_part);

namespace zjhost::occ {
ZJHOST_API tag_t add_clearance_dataset(tag_t part);
// The matrix and scale a dataset was last transformed with (false when never).
ZJHOST_API bool dataset_transform(tag_t dataset, MTX4_s* matrix, double* scale);
// The child occurrence part of an instance and whether that part is loaded.
ZJHOST_API void set_child(tag_t instance, tag_t child_occ_part, bool loaded);
}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Assemblies and reference sets of migrations
// ---------------------------------------------------------------------------
// What the structure loader keeps for an assembly migration (persistent block the
// migration allocates; OCC_update_init_assy_data prepares it).
// The structure loader's results record: the messages the loader, the component
// locator and the fidelity checks add, in order (type 0 and 4 error, 1 warning, 2
// information; context 0 structure, 1 constraints, 2 arrangements, 3 sequences).
struct OCC_update_results_s;
using OCC_update_results_t = OCC_update_results_s*;
struct OCC_update_message_s {
  int type;
  int context;
  const char* text;  // owned by the results record
};
struct OCC_update_migrate_assy_data_s {
  int initialised;
  // Written by the migration before a pass.
  int n_instances;
  int n_product_views;
  int n_motions;
  char** motion_names;  // n_motions storage-manager texts (each may be null), the array from SM_alloc
  int n_mig_constraints;
  int counter;
  bool constraints_wanted;
  bool constraint_names_wanted;
  bool constraints_complete;
  double constraint_tolerance;
  int mode;
  bool second_pass;
  // Filled by the loader.
  OCC_update_results_t results;
  bool failed;
  int n_created_components;  // the count of the loader's map of created components
  bool positioning_constraints;
  int n_suppressed_constraints;  // suppressed for position fidelity
};
// Empties the record and gives it a results record of its own (the host keeps it).
ZJHOST_API void OCC_update_init_assy_data(OCC_update_migrate_assy_data_s* data);
ZJHOST_API void OCC_update_record_message(OCC_update_results_t results, int type, const char* text);
ZJHOST_API void OCC_update_record_message_with_context(OCC_update_results_t results, int type, int context,
                                                       const char* text);
// The messages of a results record in order (valid until the next one is added).
ZJHOST_API int OCC_update_ask_messages(OCC_update_results_t results, const OCC_update_message_s** messages);

// The structure loader's callbacks and its run over a migration's document: the
// stand-in calls the locator for every reference a test scripted (resolve flag
// true), the action callback with "Create" and the occurrence callback for every
// component it makes, then records the scripted messages, the created count, the
// constraint kind and the failure flag (raising first when a test scripted an error).
namespace koraxml60 {
class DocumentBase;
}
using OCC_update_locator_fn = bool (*)(const char* reference, bool resolve, void* user_data);
using OCC_update_action_fn = int (*)(const char* text);
using OCC_update_occ_action_fn = int (*)(tag_t occurrence, bool flag);
ZJHOST_API void EXT2ZJ_load_structure_sdk_data_mig(tag_t part, koraxml60::DocumentBase* document, const char* file,
                                                   OCC_update_locator_fn locator, OCC_update_action_fn action,
                                                   OCC_update_occ_action_fn occ_action,
                                                   OCC_update_migrate_assy_data_s* data);

// The assembly model of a part, as far as a migration's report reads it. Components
// are a count; arrangements, sequences, constraints and mating conditions are
// objects with tags. Names are the object's own texts (valid while it lives).
ZJHOST_API bool PART_is_leaf(tag_t part);
ZJHOST_API void OCC_ask_arrangements(tag_t part, int* count, tag_t** arrangements);  // SM_alloc array
ZJHOST_API const char* OCC_ask_arrangement_name(tag_t arrangement);
ZJHOST_API bool OCC_arrangement_is_active(tag_t arrangement);
ZJHOST_API bool OCC_arrangement_in_sequence(tag_t arrangement);
ZJHOST_API void OCC_ask_seq_motions(tag_t part, int* count, tag_t** sequences);  // SM_alloc array
ZJHOST_API const char* MSEQ_ask_name(tag_t sequence);
ZJHOST_API int MSEQ_ask_number_of_frames(tag_t sequence);
ZJHOST_API tag_t MSEQ_ask_sequence_of_name(tag_t part, const char* name);
// Positioning constraints.
ZJHOST_API void OccRegAskConstraintsInPart(tag_t part, int* count, tag_t** constraints);  // SM_alloc array
ZJHOST_API int GENPOS_ask_num_constraint_types();  // 12
ZJHOST_API int OCC_REG_QJPOS_ask_constraint_type(tag_t constraint);
ZJHOST_API const char* OCC_REG_QJPOS_ask_constraint_type_name(int type);  // "Type <n>"
ZJHOST_API char* OCC_ask_name_for_constraint_report(tag_t constraint);    // SM_alloc'ed
ZJHOST_API bool OccRegIsInheritedConstraint(tag_t constraint);
// Mating conditions and their constraints (mate types 0 .. 11, OCC_FIX the last).
constexpr int OCC_FIX = 11;
ZJHOST_API void OCC_ask_mcs_of_part(tag_t part, int* count, tag_t** mcs);  // SM_alloc array
ZJHOST_API bool OCC_is_override_mc(tag_t mc);
// Whether the override of the mating condition's mated instance is explicit.
ZJHOST_API bool OCC_override_is_explicit(tag_t mc);
ZJHOST_API int OCC_ask_num_constraints_of_mc(tag_t mc);
ZJHOST_API void OCC_ask_constraints_of_mc(tag_t mc, int* count, tag_t** constraints);  // SM_alloc array
ZJHOST_API int OCC_ask_mate_type(tag_t constraint);
ZJHOST_API char* OCC_ask_name_of_constraint(tag_t constraint);  // SM_alloc'ed, null when unnamed
ZJHOST_API const char* ASSY_ask_name_of_mate_type(int type);   // "Mate <n>"
// The occurrence tree of an assembly: the root occurrence of an occurrence part (0
// when none), the children of a part occurrence in order (the one after `previous`,
// 0 starts and ends; traversals 0 and 1 alike), whether an occurrence is a part
// occurrence, and its full name (SM_alloc'ed, the path of names from the root
// joined by "/"). Occurrences are entities of the part, so they bear attributes.
ZJHOST_API tag_t OCC_ask_root_of_occ_part(tag_t occ_part);
ZJHOST_API tag_t OCC_cycle_children_of_part_occ(tag_t part_occ, int traversal, tag_t previous);
ZJHOST_API bool OCC_is_part_occurrence(tag_t occurrence);
ZJHOST_API char* OCC_ask_full_name(tag_t occurrence);
// A component's state in an arrangement: suppressed, and its placement (identity
// unless set; lengths in part units).
ZJHOST_API bool CONFG_ask_suppression_state(tag_t arrangement, tag_t component);
ZJHOST_API void OCC_ask_position_in_arrangement(tag_t arrangement, tag_t component, MTX4_s* placement);
// Frames of a sequence (SM_alloc array), a frame's name, its snapshots (SM_alloc
// array), the components of a snapshot (SM_alloc array, in the order set), and a
// component's placement and visibility in a snapshot.
ZJHOST_API void MSEQ_ask_frames(tag_t sequence, int* count, tag_t** frames);
ZJHOST_API const char* MSEQ_ask_frame_name(tag_t frame);
ZJHOST_API void MSEQ_ask_snapshots(tag_t frame, int* count, tag_t** snapshots);
ZJHOST_API void MSEQ_ask_snapshot_components(tag_t snapshot, int* count, tag_t** components);
ZJHOST_API void MSEQ_ask_component_in_snapshot(tag_t snapshot, tag_t component, MTX4_s* placement, bool* visible);
// Whether a placement is the identity within the tolerance (every element).
ZJHOST_API bool OCC_update_mtx_is_identity(const MTX4_s* matrix, double tolerance);
// Whether a Sylva migration is in progress (occurrence services read it).
ZJHOST_API void OCC_set_sylva_migration_in_progress(bool on);
ZJHOST_API bool OCC_ask_sylva_migration_in_progress();
// The default reference sets by name and their override (recorded; kept).
ZJHOST_API void ASSY_set_default_ref_sets(int count, const char* const* names);
ZJHOST_API void ASSY_set_ref_set_override(int on);
// Whether a part is a piece part (true unless a test says otherwise).
ZJHOST_API bool ASSY_is_piece_part(tag_t part);
// The part's model reference set: the one a test names, else its first reference set
// of subtype 5 (0 when none).
ZJHOST_API tag_t REFSET_ask_model(tag_t part);
// The lightweight reference set of a part: its first reference set of subtype 6.
ZJHOST_API tag_t REFSET_ask_lightweight(tag_t part);
// Creates a named reference set in a part with a matrix and an origin.
ZJHOST_API tag_t REFSET_create(tag_t part, const char* name, tag_t matrix, const double origin[3]);
// Adds an entity to a reference set (nothing when it is a member already).
ZJHOST_API void OCC_add_to_reference_set(tag_t set, tag_t entity, bool flag);
ZJHOST_API void OCC_remove_from_reference_set(tag_t set, tag_t entity);
// Deletes a reference set (its entity; members stay). Journaled.
ZJHOST_API void OCC_delete_ref_set(tag_t set);
// Creates a matrix entity (type 55) in a part from `rows` x `columns` values.
ZJHOST_API tag_t ES_create_matrix_in_part(tag_t part, const double* values, int rows, int columns);

namespace zjhost::occ {
// What the structure loader does on its next run (the test's script).
struct ZJHOST_API LoaderScript {
  std::vector<std::string> references;  // handed to the locator in order
  struct Message {
    int type;
    int context;
    std::string text;
  };
  std::vector<Message> messages;
  int created = 0;
  bool failed = false;
  bool positioning = true;
  int suppressed_constraints = 0;
  int raise = 0;  // a host error the loader raises after calling the locator
};
ZJHOST_API void set_loader_script(LoaderScript script);
// Instead of a script, the loader builds the assembly its document describes
// (zjhost::mig::assembly_outline) in the first pass: a component under the part's root
// occurrence per "Instance" (its "name", else its "id"; the label "hi" and the text
// after the first '-' of its "id"; the locator is called with its "partRef"), an
// arrangement per "ProductView" (the first active) with each occurrence's suppression
// and placement (meters to part units), a sequence per "Motion" with a frame per
// "Frame" whose one snapshot holds every component as the first arrangement places it,
// visible, and a positioning constraint per "MigConstraint"; nothing is suppressed.
ZJHOST_API void set_loader_builds_from_document(bool on);
ZJHOST_API void set_components(tag_t part, int count);
ZJHOST_API tag_t add_arrangement(tag_t part, const std::string& name, bool active, bool in_sequence);
ZJHOST_API tag_t add_sequence(tag_t part, const std::string& name, int frames);
ZJHOST_API tag_t add_constraint(tag_t part, int type, const std::string& name, bool inherited);
ZJHOST_API tag_t add_mating_condition(tag_t part, bool override_mc, bool explicit_override);
ZJHOST_API tag_t add_mate(tag_t mc, int mate_type, const std::string& name);
// The occurrence tree: the root occurrence of a part's occurrence part (made on
// first request), a child occurrence under a part occurrence with its name (a part
// occurrence unless `part_occurrence` is false), and the 4 x 4 identity.
ZJHOST_API tag_t root_occurrence(tag_t part);
ZJHOST_API tag_t add_child_occurrence(tag_t parent, const std::string& name, bool part_occurrence = true);
ZJHOST_API MTX4_s identity();
// A component's state in an arrangement.
ZJHOST_API void set_arrangement_state(tag_t arrangement, tag_t component, bool suppressed, const MTX4_s& placement);
// A frame of a sequence (the sequence's number of frames counts it), a snapshot of a
// frame, and a component of a snapshot with its placement and visibility.
ZJHOST_API tag_t add_frame(tag_t sequence, const std::string& name);
ZJHOST_API tag_t add_snapshot(tag_t frame);
ZJHOST_API void add_snapshot_component(tag_t snapshot, tag_t component, const MTX4_s& placement, bool visible);
ZJHOST_API void set_piece_part(tag_t part, bool on);
ZJHOST_API void set_model_reference_set(tag_t part, tag_t set);
// The reference set of that name in a part (0 when none).
ZJHOST_API tag_t reference_set_named(tag_t part, const std::string& name);
ZJHOST_API std::vector<tag_t> members(tag_t set);
// The default reference-set names and override last set.
ZJHOST_API std::vector<std::string> default_ref_sets();
ZJHOST_API int ref_set_override();
}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Reference sets as the CAM templates use them
// ---------------------------------------------------------------------------
namespace Orv {
// The reference-set object's member operations (on the object behind a set's tag):
// AddMember appends an entity (its caller tests membership first), RemoveMember
// takes it out (nothing when it is none), AskMembers lists the members in order (the
// filter 7 lists all; any other filter lists none).
ZJHOST_API void AddMember(ES_base_reference_set* set, tag_t entity);
ZJHOST_API void RemoveMember(ES_base_reference_set* set, tag_t entity);
ZJHOST_API void AskMembers(const ES_base_reference_set* set, int filter, std::vector<tag_t>* members);
namespace Assy::ReferenceSetUtils {
// The reference sets (of the object's part) that hold the object, in creation order.
ZJHOST_API std::vector<tag_t> GetReferenceSetsOfObject(tag_t object);
}  // namespace Assy::ReferenceSetUtils
}  // namespace Orv
// Creates a reference set of the subtype `kind` named `name` in the part (0: the work
// part) with a matrix entity and an origin; *set is its tag (0 on failure).
ZJHOST_API void ES_create_reference_set(tag_t part, const char* name, tag_t matrix, const double origin[3], int kind,
                                        tag_t* set);
// The sub-entities of an entity (as a test sets them): an array from SM_alloc (null
// when none) the caller frees with SM_free.
ZJHOST_API void ES_ask_sub_entities(tag_t entity, int* count, tag_t** subs);
// The orientation (nine values, row by row) of the work coordinate system: the
// identity unless a test sets another.
ZJHOST_API void v6051(double orientation[9]);
// Creates a matrix entity (type 55) in the work part from an orientation; `kind` 3
// (three rows) is the only kind: another gives 0.
ZJHOST_API tag_t v1100(const int* kind, const double orientation[9]);

namespace zjhost::occ {
ZJHOST_API void set_sub_entities(tag_t entity, std::vector<tag_t> subs);
ZJHOST_API void set_work_orientation(const double orientation[9]);
// The matrix entity and origin a reference set was created with.
ZJHOST_API tag_t reference_set_matrix(tag_t set);
}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Work-part occurrences and parent loading (routing)
// ---------------------------------------------------------------------------
// The work-part occurrence of an occurrence: the one set by
// zjhost::occ::set_work_occurrence, else the occurrence itself.
ZJHOST_API tag_t ASSY_get_occ_in_work_occ(tag_t occurrence);
// Loads the parents of the occurrences fully (recorded with the work part and each
// occurrence).
ZJHOST_API void ASSY_ensure_parents_fully_loaded(tag_t work_part, int count, const tag_t* occurrences);
namespace zjhost::occ {
ZJHOST_API void set_work_occurrence(tag_t occurrence, tag_t work_occurrence);
}  // namespace zjhost::occ
// The occurrences of an entity (those whose prototype it is) in tag order: an
// array from SM_alloc (null when none) the caller frees with SM_free.
ZJHOST_API void OCC_ask_occurrences_of_entity(tag_t entity, int* count, tag_t** occurrences);
// Whether an entity is a member of a reference set.
ZJHOST_API logical OCC_ref_set_member(tag_t set, tag_t entity);
