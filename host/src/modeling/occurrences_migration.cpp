// Assembly and reference-set services a migration uses.
#include <algorithm>
#include <map>
#include <string>

#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Holds one process-wide record of assembly settings and answers queries from it, while reference
// sets themselves are found, changed and deleted through zjhost::occ and zjhost::rm. Except for
// the in-progress query, the functions outside the namespace first call enter or enter_j, and a
// true result ends the call before any state is touched. The zjhost::occ functions skip that step
// and work on the same record, so what they store decides what the later queries return.
struct AssyState {
  bool in_progress = false;
  std::vector<std::string> defaults;
  int override_on = 0;
  std::map<tag_t, bool> piece;
  std::map<tag_t, tag_t> model;
  std::map<tag_t, std::map<std::string, tag_t>> named;
};

// Built on first use, so static initializers in other files can call it, and never deleted, so it
// also outlives static destruction.
AssyState& as() {
  static AssyState* s = new AssyState;
  return *s;
}

// Assigns over the existing object, so references from as() stay valid, but iterators into its
// maps do not.
void reset_assy() { as() = AssyState{}; }

// The comma expression registers the hook during static initialization and then yields true; the
// constant exists only to trigger that.
[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("assemblies", &reset_assy), true);

}  // namespace

void OCC_set_sylva_migration_in_progress(bool on) {
  if (zjhost::enter("OCC_set_sylva_migration_in_progress", on)) return;
  as().in_progress = on;
}
bool OCC_ask_sylva_migration_in_progress() { return as().in_progress; }

void ASSY_set_default_ref_sets(int count, const char* const* names) {
  if (zjhost::enter_j("ASSY_set_default_ref_sets", count)) return;
  as().defaults.clear();
  // A null entry is kept as an empty string so later names hold their positions: {"A", null} with
  // count 2 stores "A" and "".
  for (int i = 0; i < count && names != nullptr; ++i) as().defaults.emplace_back(names[i] ? names[i] : "");
}
void ASSY_set_ref_set_override(int on) {
  if (zjhost::enter_j("ASSY_set_ref_set_override", on)) return;
  as().override_on = on;
}
bool ASSY_is_piece_part(tag_t part) {
  // When enter supplies a value, that is the answer and the stored map is not consulted.
  if (auto st = zjhost::enter("ASSY_is_piece_part", part)) return *st != 0;
  auto it = as().piece.find(part);
  // A part with no entry counts as a piece part; only a stored false changes that.
  return it == as().piece.end() ? true : it->second;
}
tag_t REFSET_ask_model(tag_t part) {
  if (zjhost::enter("REFSET_ask_model", part)) return NULL_TAG;
  auto it = as().model.find(part);
  // A stored entry wins even when it is NULL_TAG, which suppresses the search below.
  if (it != as().model.end()) return it->second;
  // Without one set by a migration, the part's first reference set of subtype 5.
  return zjhost::rm::is_rm_part(zjhost::rm_part_of(part)) ? ES_cycle_entities_by_subtype(part, 64, 5, NULL_TAG)
                                                           : NULL_TAG;
}
tag_t REFSET_ask_lightweight(tag_t part) {
  if (zjhost::enter("REFSET_ask_lightweight", part)) return NULL_TAG;
  return ES_cycle_entities_by_subtype(part, 64, 6, NULL_TAG);
}
tag_t REFSET_create(tag_t part, const char* name, tag_t matrix, const double origin[3]) {
  if (zjhost::enter_j("REFSET_create", part, name, matrix, origin ? origin[0] : 0.0, origin ? origin[1] : 0.0,
                      origin ? origin[2] : 0.0))
    return NULL_TAG;
  tag_t set = zjhost::occ::create_reference_set(part, 0);
  if (set == NULL_TAG) return NULL_TAG;
  std::string n = name == nullptr ? "" : name;
  Orv::OM::UserObjectName::Set(set, n);
  // Reusing a name in the same part redirects the lookup to the newer set.
  as().named[part][n] = set;
  return set;
}
void OCC_add_to_reference_set(tag_t set, tag_t entity, bool flag) {
  if (zjhost::enter("OCC_add_to_reference_set", set, entity, flag)) return;
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(set);
  if (s == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "OCC_add_to_reference_set: %u is no reference set", set);
    return;
  }
  // Keeps members unique and in insertion order: adding 7 to {5, 7} changes nothing.
  if (std::find(s->members_.begin(), s->members_.end(), entity) == s->members_.end()) s->members_.push_back(entity);
}
void OCC_remove_from_reference_set(tag_t set, tag_t entity) {
  if (zjhost::enter("OCC_remove_from_reference_set", set, entity)) return;
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(set);
  if (s == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "OCC_remove_from_reference_set: %u is no reference set", set);
    return;
  }
  s->members_.erase(std::remove(s->members_.begin(), s->members_.end(), entity), s->members_.end());
}
tag_t ES_create_matrix_in_part(tag_t part, const double* values, int rows, int columns) {
  if (zjhost::enter("ES_create_matrix_in_part", part, rows, columns)) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG || values == nullptr || rows <= 0 || columns <= 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_create_matrix_in_part: bad part or values");
    return NULL_TAG;
  }
  return zjhost::rm::create_entity(rm_part, RM_TYPE_MATRIX, 0);
}

namespace zjhost::occ {
void set_piece_part(tag_t part, bool on) { as().piece[part] = on; }
void set_model_reference_set(tag_t part, tag_t set) { as().model[part] = set; }
// Uses find rather than operator[], so asking about an unknown part or name adds no empty entries.
tag_t reference_set_named(tag_t part, const std::string& name) {
  auto it = as().named.find(part);
  if (it == as().named.end()) return NULL_TAG;
  auto jt = it->second.find(name);
  return jt == it->second.end() ? NULL_TAG : jt->second;
}
// Returns a copy, so a caller can change the set while looping over the result. An unknown set
// looks the same as an empty one.
std::vector<tag_t> members(tag_t set) {
  Orv::ES_base_reference_set* s = find_reference_set(set);
  return s == nullptr ? std::vector<tag_t>{} : s->members_;
}
std::vector<std::string> default_ref_sets() { return as().defaults; }
int ref_set_override() { return as().override_on; }
}  // namespace zjhost::occ

void OCC_delete_ref_set(tag_t set) {
  if (zjhost::enter_j("OCC_delete_ref_set", set)) return;
  // Checked first so that a tag of some other entity is reported and not deleted.
  if (zjhost::occ::find_reference_set(set) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "OCC_delete_ref_set: %u is no reference set", set);
    return;
  }
  zjhost::rm::delete_entity(set);
}
