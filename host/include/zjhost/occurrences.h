// Occurrences and assemblies of the host: the occurrence flag of objects, the
// occurrence instances of an occurrence part with their release conversions, and
// reference sets.
//
// Reference sets are record-manager entities of type 64 whose objects are of class
// "Orv::ES_base_reference_set" (parent "Orv::RM_entity"); each keeps its members in
// order. The automatic-component default of a set is applied through the set's
// method applyAutoAddComponents (a recorded call that keeps the value given).
#pragma once
#include <vector>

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
// `previous` (0 starts), 0 at the end. Traversal 1 is the only one the stand-in
// knows; any other gives 0.
ZJHOST_API tag_t OCC_cycle_instances_of_part(tag_t occ_part, int traversal, tag_t previous);
// The parent (part) occurrence of an occurrence; 0 at the top of the assembly.
ZJHOST_API tag_t OCC_ask_part_occurrence(tag_t occurrence);
// The prototype object of an occurrence (0 when it has none).
ZJHOST_API tag_t OCC_ask_prototype_of_occ(tag_t occurrence);
// Release conversions of one occurrence instance (recorded calls).
ZJHOST_API void OCC__convert_instance_name(tag_t instance);
ZJHOST_API void OCC_convert_instance_pre_suppress_refset(tag_t instance);
ZJHOST_API void OCC_convert_instance_parts_list_inclusion(tag_t instance);

// The members of a reference set in order: an array from SM_alloc (null when the
// count is 0) that the caller frees with SM_free. A tag that is no reference set
// is a misuse (count 0).
ZJHOST_API void ES_ask_members_of_reference_set(tag_t set, int* count, tag_t** members);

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

}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Assemblies and reference sets of migrations
// ---------------------------------------------------------------------------
// What the structure loader keeps for an assembly migration (persistent block the
// migration allocates; OCC_update_init_assy_data prepares it).
struct OCC_update_migrate_assy_data_s {
  int initialised;
  int n_components;
  void* loader_data;
};
ZJHOST_API void OCC_update_init_assy_data(OCC_update_migrate_assy_data_s* data);
// Whether a Sylva migration is in progress (occurrence services read it).
ZJHOST_API void OCC_set_sylva_migration_in_progress(bool on);
ZJHOST_API bool OCC_ask_sylva_migration_in_progress();
// The default reference sets by name and their override (recorded; kept).
ZJHOST_API void ASSY_set_default_ref_sets(int count, const char* const* names);
ZJHOST_API void ASSY_set_ref_set_override(int on);
// Whether a part is a piece part (true unless a test says otherwise).
ZJHOST_API bool ASSY_is_piece_part(tag_t part);
// The part's model reference set (0 when none; a test names it).
ZJHOST_API tag_t REFSET_ask_model(tag_t part);
// Creates a named reference set in a part with a matrix and an origin.
ZJHOST_API tag_t REFSET_create(tag_t part, const char* name, tag_t matrix, const double origin[3]);
// Adds an entity to a reference set (nothing when it is a member already).
ZJHOST_API void OCC_add_to_reference_set(tag_t set, tag_t entity, bool flag);
ZJHOST_API void OCC_remove_from_reference_set(tag_t set, tag_t entity);
// Creates a matrix entity (type 55) in a part from `rows` x `columns` values.
ZJHOST_API tag_t ES_create_matrix_in_part(tag_t part, const double* values, int rows, int columns);

namespace zjhost::occ {
ZJHOST_API void set_piece_part(tag_t part, bool on);
ZJHOST_API void set_model_reference_set(tag_t part, tag_t set);
// The reference set of that name in a part (0 when none).
ZJHOST_API tag_t reference_set_named(tag_t part, const std::string& name);
ZJHOST_API std::vector<tag_t> members(tag_t set);
// The default reference-set names and override last set.
ZJHOST_API std::vector<std::string> default_ref_sets();
ZJHOST_API int ref_set_override();
}  // namespace zjhost::occ
