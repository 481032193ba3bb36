// Regions and cut patterns of planar milling, machine data of geometry groups and
// operations, NC features and bad parameter indexes of the QJ3 step of CAM data.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "cam_objects/cam_objects_classes.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
using cam_classes::cam_class;
using cam_classes::tag_array_attribute;

// Registers the classes and attributes of planar milling regions, cut patterns, machine data lists
// and NC features, and answers queries on them. Simple operation queries go through ask_int,
// ask_real or ask_list, which make the entry call and then read the operation's parameter at a
// fixed index. Pattern and feature queries read object attributes through the ids defined here and
// hand out arrays. Bad parameter indexes come from a separate map by entity, filled by
// set_bad_indexes and emptied by the reset hook.
OM::ClassId PMOP_regionClassId = cam_class("Orv::PMOP_region", "Orv::OM::TaggedObject");
// Base of the zig, folper, folpart and prof patterns below. The stepover attributes that
// PMOP_pat_ask_stepover reads are declared on this class, so those four share them.
OM::ClassId PMOP_pat_autoClassId = cam_class("Orv::PMOP_pat_auto", "Orv::OM::TaggedObject");
OM::ClassId PMOP_pat_zigClassId = cam_class("Orv::PMOP_pat_zig", "Orv::PMOP_pat_auto");
OM::ClassId PMOP_pat_folperClassId = cam_class("Orv::PMOP_pat_folper", "Orv::PMOP_pat_auto");
OM::ClassId PMOP_pat_folpartClassId = cam_class("Orv::PMOP_pat_folpart", "Orv::PMOP_pat_auto");
OM::ClassId PMOP_pat_profClassId = cam_class("Orv::PMOP_pat_prof", "Orv::PMOP_pat_auto");
// Derives from TaggedObject directly, like PMOP_pat_none, so neither is a PMOP_pat_auto nor has
// its attributes.
OM::ClassId PMOP_pat_mnClassId = cam_class("Orv::PMOP_pat_mn", "Orv::OM::TaggedObject");
OM::ClassId PMOP_pat_noneClassId = cam_class("Orv::PMOP_pat_none", "Orv::OM::TaggedObject");
OM::ClassId CGAP_listClassId = cam_class("Orv::CGAP_list", "Orv::OM::TaggedObject");
OM::ClassId CGAP_itemClassId = cam_class("Orv::CGAP_item", "Orv::OM::TaggedObject");
OM::ClassId NCFEATClassId = cam_class("Orv::NCFEAT", "Orv::RM_entity", 111, 14);
// Carries the same two numbers as its parent NCFEAT, so they cannot tell the two classes apart,
// while the class id can.
OM::ClassId NCFEAT_LISTClassId = cam_class("Orv::NCFEAT_LIST", "Orv::NCFEAT", 111, 14);

OM::AttributeId PMOP::region_listAttId = tag_array_attribute("Orv::PMOP", "region_list");
OM::AttributeId PMOP_data::db_region_listAttId = tag_array_attribute("Orv::PMOP_data", "db_region_list");
ZJ_CAM_ATT(PMOP_region, name)
ZJ_CAM_ATT(PMOP_region, number)
ZJ_CAM_ATT(PMOP_region, level)
ZJ_CAM_ATT(PMOP_region, pattern_type)
ZJ_CAM_ATT(PMOP_pat_auto, zig_cut_type)
ZJ_CAM_ATT(PMOP_pat_auto, cut_angle_type)
ZJ_CAM_ATT(PMOP_pat_auto, cut_angle_value)
ZJ_CAM_ATT(PMOP_pat_auto, cut_angle_direction)
ZJ_CAM_ATT(PMOP_pat_auto, wall_cleanup)
ZJ_CAM_ATT(PMOP_pat_auto, across_voids)
ZJ_CAM_ATT(PMOP_pat_auto, min_traverse_distance)
ZJ_CAM_ATT(PMOP_pat_auto, region_connection)
ZJ_CAM_ATT(PMOP_pat_auto, boundary_approximation)
ZJ_CAM_ATT(PMOP_pat_auto, island_cleanup)
ZJ_CAM_ATT(PMOP_pat_auto, progression)
ZJ_CAM_ATT(PMOP_pat_auto, follow_check_geom)
ZJ_CAM_ATT(PMOP_pat_auto, traverse_pattern)
ZJ_CAM_ATT(PMOP_pat_auto, additional_passes)
ZJ_CAM_ATT(PMOP_pat_auto, stepover_kind)
ZJ_CAM_ATT(PMOP_pat_auto, stepover_values)
ZJ_CAM_ATT(PMOP_pat_auto, stepover_counts)
ZJ_CAM_ATT(CGAP_list, entity)
ZJ_CAM_ATT(CGAP_item, member)
ZJ_CAM_ATT(CGAP_item, mode)
OM::AttributeId PMOP_region::pattern_listAttId = tag_array_attribute("Orv::PMOP_region", "pattern_list");
OM::AttributeId NCGEOM::list_machine_dataAttId = tag_array_attribute("Orv::NCGEOM", "list_machine_data");
// The constant sits in OPR_machine_data, but the attribute itself is declared on the class
// Orv::OPR.
OM::AttributeId OPR_machine_data::list_machine_dataAttId = tag_array_attribute("Orv::OPR", "list_machine_data");
OM::AttributeId CGAP_list::itemsAttId = tag_array_attribute("Orv::CGAP_list", "items");
OM::AttributeId NCFEAT::geometry_groupsAttId = tag_array_attribute("Orv::NCFEAT", "geometry_groups");

// The owner only goes to the entry call. The new list is not tied to it here, so a caller that
// needs the link has to make it.
OM::Object* CGAP_listFactory::object(tag_t owner) {
  if (zjhost::enter_j("Orv::CGAP_listFactory::object", owner)) return nullptr;
  return OM_create_object(CGAP_listClassId);
}

// As with the list, the root is not changed: the item is not added to the root's items attribute
// here.
OM::Object* CGAP_itemFactory::object(OM::Object* root) {
  if (zjhost::enter_j("Orv::CGAP_itemFactory::object", root != nullptr ? root->GetTag() : NULL_TAG)) return nullptr;
  return OM_create_object(CGAP_itemClassId);
}

}  // namespace Orv

namespace {

// Indexes by entity tag, held in a function's static so that the map exists whenever it is first
// asked for.
std::map<tag_t, std::vector<int>>& bad_indexes() {
  static std::map<tag_t, std::vector<int>> m;
  return m;
}
[[maybe_unused]] const bool kQj3Reset =
    (zjhost::register_reset_hook("cam objects qj3", [] { bad_indexes().clear(); }), true);

// Lets the entry calls take a null object, which they see as NULL_TAG.
tag_t tag_of(const Orv::OM::Object* object) { return object != nullptr ? object->GetTag() : NULL_TAG; }

// Shared path of the integer queries. The caller passes its own public name for the entry call,
// and a status set there becomes the answer itself. A null operation gives 0, which a caller
// cannot tell from a stored 0.
int ask_int(const char* fn, const Orv::PARAM* op, int index) {
  if (auto st = zjhost::enter(fn, tag_of(op))) return *st;
  return op != nullptr ? op->AskInt(index) : 0;
}
// Unlike ask_int, a status set by the entry call is not passed on as the value: the answer is then
// 0.0, as it is for a null operation.
double ask_real(const char* fn, const Orv::PARAM* op, int index) {
  if (zjhost::enter(fn, tag_of(op))) return 0.0;
  return op != nullptr ? op->AskReal(index) : 0.0;
}
// Hands a vector's values out as a plain array. An empty vector gives null, so callers can take a
// null result to mean that there are no values.
template <class T>
T* copy_out(const std::vector<T>& values) {
  if (values.empty()) return nullptr;
  T* out = nullptr;
  zjhost::detail::hand_out(values, nullptr, &out);
  return out;
}

}  // namespace

namespace zjhost::cam {
// Replaces the entity's earlier indexes. Storing an empty list reads back the same as having no
// entry.
void set_bad_indexes(tag_t entity, const std::vector<int>& indexes) { bad_indexes()[entity] = indexes; }
}  // namespace zjhost::cam

int OPR_ask_machine_data_mode(const Orv::PARAM* operation) {
  return ask_int("OPR_ask_machine_data_mode", operation, zjhost::cam::kMachineDataModeIndex);
}

void CGAP_item_set(Orv::OM::Object* item, int mode, tag_t member) {
  if (zjhost::enter_j("CGAP_item::Set", tag_of(item), mode, member) || item == nullptr) return;
  OM_set_int(item, Orv::CGAP_item::modeAttId, mode);
  // NULL_TAG leaves the member attribute as it is, so an item set before keeps its old member
  // while its mode changes.
  if (member != NULL_TAG) OM_set_tag(item, Orv::CGAP_item::memberAttId, member);
}

tag_t NCGEOM_ask_geom_tag_of_type(const Orv::PARAM* object, int type) {
  if (zjhost::enter("NCGEOM_ask_geom_tag_of_type", tag_of(object), type)) return NULL_TAG;
  // Each geometry type has its own tag parameter, found by offset: type 2 is read at
  // kGeomOfTypeBase + 2. The type is not range-checked here.
  return object != nullptr ? object->AskTag(zjhost::cam::kGeomOfTypeBase + type) : NULL_TAG;
}

// Both outputs are cleared before the entry call, so an early return, an unknown feature and an
// empty list look alike: count 0 and a null array. The count is set only once the array has been
// handed out, so a count above 0 comes with an array.
void MFM_ask_list_of_geometry_groups(tag_t feature, int* count, tag_t** groups) {
  *count = 0;
  *groups = nullptr;
  if (zjhost::enter("MFM_ask_list_of_geometry_groups", feature)) return;
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(feature);
  if (object == nullptr) return;
  const int n = OM_ask_array_length(object, Orv::NCFEAT::geometry_groupsAttId);
  if (n <= 0) return;
  std::vector<tag_t> tags(static_cast<std::size_t>(n));
  OM_ask_tags(object, Orv::NCFEAT::geometry_groupsAttId, 0, n, tags.data());
  *groups = copy_out(tags);
  *count = *groups != nullptr ? n : 0;
}

void PARAM_set__find_bad_index(tag_t entity, CARR_array_s* indexes) {
  if (zjhost::enter("PARAM_set__find_bad_index", entity)) return;
  // Emptied first, so the result replaces what the caller's array held, and an entity without an
  // entry gives an empty array.
  zjhost::carr_clear(indexes);
  const auto it = bad_indexes().find(entity);
  if (it == bad_indexes().end()) return;
  for (int index : it->second) CARR_append_to_array(indexes, &index);
}

void PMOP_region_update(Orv::OM::Object* region) { zjhost::enter_j("PMOP_region_update", tag_of(region)); }

// Returns the stepover kind and hands out two parallel arrays, where counts[i] belongs to
// values[i]. The outputs are cleared first, and a pattern without values still returns its kind,
// with count 0 and null arrays.
int PMOP_pat_ask_stepover(const Orv::OM::Object* pattern, int* count, double** values, int** counts) {
  *count = 0;
  *values = nullptr;
  *counts = nullptr;
  if (auto st = zjhost::enter("PMOP_pat_ask_stepover", tag_of(pattern))) return *st;
  if (pattern == nullptr) return 0;
  // The length comes from the values alone and is used for the counts too, so both attributes have
  // to be kept at the same length. Values 5.0 and 2.5 with counts 1 and 3 give a count of 2.
  const int n = OM_ask_array_length(pattern, Orv::PMOP_pat_auto::stepover_valuesAttId);
  if (n > 0) {
    std::vector<double> v(static_cast<std::size_t>(n));
    std::vector<int> c(static_cast<std::size_t>(n));
    OM_ask_reals(pattern, Orv::PMOP_pat_auto::stepover_valuesAttId, 0, n, v.data());
    OM_ask_ints(pattern, Orv::PMOP_pat_auto::stepover_countsAttId, 0, n, c.data());
    *values = copy_out(v);
    *counts = copy_out(c);
    *count = n;
  }
  return OM_ask_int(pattern, Orv::PMOP_pat_auto::stepover_kindAttId);
}

namespace {
// Shared path of the list queries. The member pointer picks AskRealList or AskIntList, so one body
// serves both element types, and the outputs are cleared before the entry call so that an early
// return leaves an empty list.
template <class T>
void ask_list(const char* fn, const Orv::PARAM* op, int index, int* count, T** values,
              void (Orv::PARAM::*ask)(int, int*, T**) const) {
  *count = 0;
  *values = nullptr;
  if (zjhost::enter(fn, tag_of(op)) || op == nullptr) return;
  (op->*ask)(index, count, values);
}
}  // namespace

int PMOP_ask_cutty(const Orv::PARAM* op) { return ask_int("PMOP_ask_cutty", op, zjhost::cam::kPmopCutty); }
// Writes the index that PMOP_ask_faceml reads, so the two have to change together.
void PMOP_set_faceml(Orv::PARAM* op, int value) {
  if (zjhost::enter_j("PMOP_set_faceml", tag_of(op), value) || op == nullptr) return;
  op->SetInt(zjhost::cam::kPmopFaceml, value);
}
int PMOP_ask_faceml(const Orv::PARAM* op) { return ask_int("PMOP_ask_faceml", op, zjhost::cam::kPmopFaceml); }
int PMOP_ask_stpfl(const Orv::PARAM* op) { return ask_int("PMOP_ask_stpfl", op, zjhost::cam::kPmopStpfl); }
double PMOP_ask_step(const Orv::PARAM* op) { return ask_real("PMOP_ask_step", op, zjhost::cam::kPmopStep); }
double PMOP_ask_scalp(const Orv::PARAM* op) { return ask_real("PMOP_ask_scalp", op, zjhost::cam::kPmopScalp); }
double PMOP_ask_stpper(const Orv::PARAM* op) { return ask_real("PMOP_ask_stpper", op, zjhost::cam::kPmopStpper); }
// Reads two parallel lists in two passes, so the entry call is made twice under the same name. The
// returned count is that of the values, and the length of the counts list only goes into the local
// n for the check below.
void PMOP_ask_stpsz(const Orv::PARAM* op, int* count, double** values, int** counts) {
  int n = 0;
  ask_list("PMOP_ask_stpsz", op, zjhost::cam::kPmopStpszValues, count, values, &Orv::PARAM::AskRealList);
  ask_list("PMOP_ask_stpsz", op, zjhost::cam::kPmopStpszCounts, &n, counts, &Orv::PARAM::AskIntList);
  if (n < *count && *count > 0) {  // counts missing: zeros
    // A counts list that is too short is dropped whole and not padded: three values with counts 4
    // and 1 come back with counts 0, 0, 0. The short array is freed before its pointer is
    // overwritten.
    SM_free(*counts);
    *counts = nullptr;
    zjhost::detail::hand_out(std::vector<int>(static_cast<std::size_t>(*count), 0), nullptr, counts);
  }
}
void PMOP_ask_vstep(const Orv::PARAM* op, int* count, double** values) {
  ask_list("PMOP_ask_vstep", op, zjhost::cam::kPmopVstep, count, values, &Orv::PARAM::AskRealList);
}
// The counts are a list of their own, with their own length. Nothing here compares it with the
// length PMOP_ask_vstep returns.
void PMOP_ask_vrep(const Orv::PARAM* op, int* count, int** counts) {
  ask_list("PMOP_ask_vrep", op, zjhost::cam::kPmopVrep, count, counts, &Orv::PARAM::AskIntList);
}
int PMOP_ask_optan(const Orv::PARAM* op) { return ask_int("PMOP_ask_optan", op, zjhost::cam::kPmopOptan); }
double PMOP_ask_cutan(const Orv::PARAM* op) { return ask_real("PMOP_ask_cutan", op, zjhost::cam::kPmopCutan); }
void PMOP_ask_zigcut(const Orv::PARAM* op, double direction[3]) {
  // Zeroed before the entry call, so an early return or a null operation gives the zero vector,
  // which is no direction. A caller should check for it before normalising.
  direction[0] = direction[1] = direction[2] = 0.0;
  if (zjhost::enter("PMOP_ask_zigcut", tag_of(op)) || op == nullptr) return;
  op->AskVector(zjhost::cam::kPmopZigcut, direction);
}
int PMOP_ask_sclrmv(const Orv::PARAM* op) { return ask_int("PMOP_ask_sclrmv", op, zjhost::cam::kPmopSclrmv); }
int PMOP_ask_across_voids_method(const Orv::PARAM* op) {
  return ask_int("PMOP_ask_across_voids_method", op, zjhost::cam::kPmopAcrossVoids);
}
// Gives 0.0 for a null operation, the same as for a stored distance of zero.
double PMOP_ask_min_traversal_distance(const Orv::PARAM* op) {
  return ask_real("PMOP_ask_min_traversal_distance", op, zjhost::cam::kPmopMinTraversal);
}
int PMOP_ask_analy(const Orv::PARAM* op) { return ask_int("PMOP_ask_analy", op, zjhost::cam::kPmopAnaly); }
int PMOP_ask_bnd_approximation(const Orv::PARAM* op) {
  return ask_int("PMOP_ask_bnd_approximation", op, zjhost::cam::kPmopBndApprox);
}
int PMOP_ask_islcln(const Orv::PARAM* op) { return ask_int("PMOP_ask_islcln", op, zjhost::cam::kPmopIslcln); }
int PMOP_ask_follow_check_geom(const Orv::PARAM* op) {
  return ask_int("PMOP_ask_follow_check_geom", op, zjhost::cam::kPmopFollowCheck);
}
int PMOP_ask_cut_traverse(const Orv::PARAM* op) {
  return ask_int("PMOP_ask_cut_traverse", op, zjhost::cam::kPmopCutTraverse);
}
// Like the other queries built on ask_int, it reads one fixed index, and a new query of this kind
// needs only its name and its index.
int PMOP_ask_npass(const Orv::PARAM* op) { return ask_int("PMOP_ask_npass", op, zjhost::cam::kPmopNpass); }
