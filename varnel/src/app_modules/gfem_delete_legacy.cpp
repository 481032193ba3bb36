// Removal of the entities of the old FEM module (GFEM) from parts saved before V16.
// Deletion is deferred: entities are logged with the update log, which removes them
// later. Validation objects of type 44 always stay.
#include <vector>

#include "app_modules/fem.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace vf = varnel::fem;

namespace {

constexpr int kType36 = 36;
constexpr int kType37 = 37;
constexpr int kTypeValidation = 44;
constexpr int kType75 = 75;
constexpr int kType76 = 76;
constexpr int kType77 = 77;
constexpr int kType78 = 78;
constexpr int kType79 = 79;

// The rm calls take addresses, so the by-value parameters double as addressable copies. A count of
// 0 makes the callers' record loops run no passes.
int records_of(tag_t entity, int code) {
  int n = 0;
  rm503(&entity, &code, &n);
  return n;
}

// Element 1 of record r of a link code.
tag_t link_of(tag_t entity, int code, int r) {
  tag_t t = NULL_TAG;
  int one = 1;
  rm407(&entity, &code, &r, &one, &t);
  return t;
}

void delete_record(tag_t entity, int code, int r) { rm310(&entity, &code, &r); }

void delete_code(tag_t entity, int code) { rm221(&entity, &code); }

// Returns false, as the other callbacks here do, because true would end the walk in
// GFEM_cycle_entities_of_type. An entity without an object pointer is logged as well; the null
// test has to come first, since GetClassId is called through that pointer.
bool log_unless_validation(tag_t entity, void*) {
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(entity);
  if (object == nullptr || object->GetClassId() != Orv::VALIDATIONClassId) UPDATE_log_entity_to_delete(entity);
  return false;
}

// The subtype arrives through the untyped data pointer, which must point to a live int for the
// whole walk.
bool log_subtype(tag_t entity, void* data) {
  if (RM_ask_entity_subtype(entity) == *static_cast<const int*>(data)) UPDATE_log_entity_to_delete(entity);
  return false;
}

bool clean_type79(tag_t entity, void*) {
  a406(&entity);
  UPDATE_log_entity_to_delete(entity);
  return false;
}

// The entity is unlinked from the system data before it is logged, so the tag list there does not
// keep a link to something about to be deleted.
bool clean_type76(tag_t entity, void*) {
  GFEM_remove_tag_from_system_data(vf::kTypeSystemData, vf::kSystemDataSubtype, vf::kSystemTagsCode, entity);
  UPDATE_log_entity_to_delete(entity);
  return false;
}

bool clean_old_load(tag_t entity, void*) {
  GFEM_remove_old_load(entity);
  return false;
}

bool clean_type36(tag_t entity, void*) {
  es3690(&entity);
  return false;
}

bool clean_property_set(tag_t entity, void*) {
  const int code = RM__record_type_codes[vf::kPropertyLinkIndex];
  // Runs from the last record down because records are deleted on the way: with 3 records,
  // deleting record 3 leaves 1 and 2 at their numbers.
  for (int r = records_of(entity, code); r >= 1; --r) {
    // The link must be read before delete_record, which removes the only place it is taken from.
    tag_t linked = link_of(entity, code, r);
    if (es0022(&linked) != 3) continue;
    delete_record(entity, code, r);
    const int one = 1;
    es3290(&linked, &one);
  }
  const int one = 1;
  es3393(&entity, &one);
  return false;
}

bool clean_node(tag_t entity, void*) {
  const int one = 1;
  es3290(&entity, &one);
  return false;
}

// An element that still has records under kElementRecordsCode is left in the part.
bool clean_element(tag_t entity, void*) {
  if (records_of(entity, vf::kElementRecordsCode) == 0) UPDATE_log_entity_to_delete(entity);
  return false;
}

bool clean_type81(tag_t entity, void*) {
  es8190(&entity);
  return false;
}

bool clean_master(tag_t entity, void*) {
  GFEM_remove_tag_from_system_data(vf::kTypeSystemData, vf::kMasterSystemDataSubtype, vf::kSystemTagsCode, entity);
  UPDATE_log_entity_to_delete(entity);
  return false;
}

}  // namespace

// Walks the work part when object is null, otherwise the part that owns object. Returns true only
// if a callback stopped the walk; a part without such entities gives false.
bool GFEM_cycle_entities_of_type(tag_t object, int type, bool (*callback)(tag_t entity, void* data), void* data) {
  tag_t part = object == NULL_TAG ? CONTEXT_ask_work_part() : PART_ask_part_of_object(object);
  bool result = false;
  // The current entity is also the position handed to the next call, so a callback should not
  // destroy it at once. Logging it for a later update keeps the walk going.
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(part, type, &e) != NULL_TAG;) {
    result = callback(e, data);
    if (result) break;
  }
  return result;
}

bool log_entity_to_delete_cb(tag_t entity, void*) {
  UPDATE_log_entity_to_delete(entity);
  return false;
}

// Searches the part that owns the tag, not the work part, and drops at most one matching record
// from each system data entity of the given subtype.
void GFEM_remove_tag_from_system_data(int type, int subtype, int code, tag_t tag) {
  tag_t rm_part = PART_ask_rm_part_of_part(PART_ask_part_of_object(tag));
  RM_type_cursor_t cursor;
  tag_t e = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, type, &e, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &e)) {
    if (RM_ask_entity_subtype(e) != subtype) continue;
    // Counting upwards is fine although a record is deleted, because the loop ends right after the
    // deletion and never uses the shifted numbers.
    for (int r = 1; r <= records_of(e, code); ++r) {
      if (link_of(e, code, r) != tag) continue;
      delete_record(e, code, r);
      break;
    }
  }
}

void GFEM_remove_old_load(tag_t load) {
  delete_code(load, RM__record_type_codes[vf::kOldLoadIndexA]);
  // The node list as it stands before its geometry points are taken apart.
  std::vector<tag_t> nodes;
  for (int r = 1; r <= records_of(load, vf::kLoadNodesCode); ++r) nodes.push_back(link_of(load, vf::kLoadNodesCode, r));
  const int entries = RM__record_type_codes[vf::kOldLoadIndexC];
  // Entry k belongs to node k, and the copied list counts from 0, so entry 3 pairs with nodes[2].
  // Going backwards keeps the numbers of the remaining entries valid.
  for (int k = records_of(load, entries); k >= 1; --k) {
    delete_record(load, entries, k);
    // Surplus entries are deleted without a point: with 5 entries and 3 nodes, entries 5 and 4
    // have no partner.
    if (static_cast<std::size_t>(k) > nodes.size()) continue;
    tag_t point = nodes[static_cast<std::size_t>(k) - 1];
    // Only geometry points are taken apart here; the null and entity tests come before the type
    // query.
    if (point == NULL_TAG || !RM_is_rm_entity(point) || RM_ask_entity_type(point) != vf::kTypeGeometryPoint) continue;
    RM_set_sleep_state(point, 0);
    // Each deletion of record 1 is guarded by a count, as a point need not have either record.
    if (records_of(point, vf::kNodeCsysCode) > 0) delete_record(point, vf::kNodeCsysCode, 1);
    if (records_of(point, vf::kOldNodeLinkCode) > 0) delete_record(point, vf::kOldNodeLinkCode, 1);
    UPDATE_log_entity_to_delete(point);
  }
  delete_code(load, RM__record_type_codes[vf::kOldLoadIndexB]);
  delete_code(load, RM__record_type_codes[vf::kOldLoadIndexD]);
  UPDATE_log_entity_to_delete(load);
}

void GFEM_delete_legacy_entities() {
  // The bracket lives until the function returns, so it also covers the early return below.
  varnel::TransientModBracket transient(CONTEXT_ask_work_part());
  if (!GFEM_has_data()) {
    GFEM_cycle_entities_of_type(NULL_TAG, kTypeValidation, log_unless_validation, nullptr);
    return;
  }
  int system_subtype = vf::kSystemDataSubtype, master_subtype = vf::kMasterSystemDataSubtype;
  GFEM_cycle_entities_of_type(NULL_TAG, kType79, clean_type79, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, kType76, clean_type76, nullptr);
  // Follows the type 76 pass, which still edits the records of these system data entities.
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeSystemData, log_subtype, &system_subtype);
  for (int type : {kType75, kType78, kType77}) GFEM_cycle_entities_of_type(NULL_TAG, type, log_entity_to_delete_cb, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, kTypeValidation, log_unless_validation, nullptr);
  // Old loads come before nodes and geometry points, because clean_old_load still reads the load's
  // node list and the types of the points in it.
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeOldLoad, clean_old_load, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, kType36, clean_type36, nullptr);
  // Property sets go before nodes: their callback drops the links to the entities it passes to
  // es3290, the routine that the node pass then calls for each node.
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypePropertySet, clean_property_set, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeNode, clean_node, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeElement, clean_element, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, kType37, log_entity_to_delete_cb, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeGeometryPoint, clean_type81, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeLocalCsys, log_entity_to_delete_cb, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeMaster, clean_master, nullptr);
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kType35, log_entity_to_delete_cb, nullptr);
  // The master system data goes last, since clean_master has to find it to remove each master's
  // tag.
  GFEM_cycle_entities_of_type(NULL_TAG, vf::kTypeSystemData, log_subtype, &master_subtype);
}
