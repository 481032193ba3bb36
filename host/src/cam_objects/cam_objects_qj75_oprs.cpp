// CAM stand-in services of the QJ7.5 step on operations: planar-milling direction
// queries, planar faces of CAM geometry and of boundaries, engage data of surface
// contours and their engage marks, NC-feature rebuilds.
#include <cstring>
#include <map>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {

// Answers questions about milling operations and their geometry from two sources: parameters and
// attributes on the objects, and tables of planar faces and boundaries that the host fills through
// setters. Requests to rebuild a feature are not carried out on the object but noted in a list
// that can be read back. Outputs are cleared before zjhost::enter is asked, so an early return
// leaves them empty. A reset hook empties both tables and the list together.
tag_t tag_of(const Orv::OM::Object* object) { return object != nullptr ? object->GetTag() : NULL_TAG; }

tag_t own_tag(const Orv::PARAM* object, int index) {
  // The state is tested first, so an index without a value gives NULL_TAG and AskTag is not
  // called.
  return object != nullptr && object->AskState(index) != Orv::PARAM_STATE_NONE ? object->AskTag(index) : NULL_TAG;
}

Orv::PARAM* param_at(tag_t tag) {
  // An object that is not a PARAM also gives null.
  return tag != NULL_TAG ? dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(tag)) : nullptr;
}

// Wraps the array because a plain array cannot be assigned as a map value.
struct Normal {
  double v[3];
};
// Created on first use, so a setter called from another file's static initialiser finds it ready.
// The same holds for the two tables that follow.
std::map<tag_t, Normal>& planar_faces() {
  static std::map<tag_t, Normal> m;
  return m;
}
std::map<tag_t, std::vector<tag_t>>& boundaries() {
  static std::map<tag_t, std::vector<tag_t>> m;
  return m;
}
// Keeps the order of the calls and any repeats.
std::vector<tag_t>& rebuilt() {
  static std::vector<tag_t> v;
  return v;
}
// A table added to this group needs its own clear here, or its entries would survive a reset.
[[maybe_unused]] const bool kQj75Reset = (zjhost::register_reset_hook("cam objects qj7.5 operations",
                                                                      [] {
                                                                        planar_faces().clear();
                                                                        boundaries().clear();
                                                                        rebuilt().clear();
                                                                      }),
                                          true);

// A copy of the tags in an SM_alloc array (null when empty).
void give_tags(const std::vector<tag_t>& tags, int* count, tag_t** out) {
  *count = 0;
  *out = nullptr;
  zjhost::detail::hand_out(tags, count, out);
}

// The id is looked up on the first call and reused by both mark functions.
const Orv::OM::AttributeId& engage_mark_att() {
  static Orv::OM::AttributeId id = zjhost::attribute_id("Orv::PARAM", "engage_mark", true);
  return id;
}

}  // namespace

namespace zjhost::cam {
// Copies the components as given, without scaling them to unit length. A second call for the same
// face replaces the first.
void set_planar_face(tag_t face, const double normal[3]) {
  planar_faces()[face] = Normal{{normal[0], normal[1], normal[2]}};
}
void set_boundaries(tag_t geometry, const std::vector<tag_t>& members) { boundaries()[geometry] = members; }
// Returns a copy, so later rebuilds do not change a list the caller already holds.
std::vector<tag_t> rebuilt_features() { return rebuilt(); }
}  // namespace zjhost::cam

logical PMOP_is_profile_drive_point(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("PMOP_is_profile_drive_point", tag_of(operation))) return *s != 0;
  return operation != nullptr && operation->AskInt(zjhost::cam::kProfileDrivePointIndex) != 0;
}

logical PMOP_is_using_fbm(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("PMOP_is_using_fbm", tag_of(operation))) return *s != 0;
  return operation != nullptr && operation->AskInt(zjhost::cam::kUsingFbmIndex) != 0;
}

tag_t OPR_get_first_planar_face_fbm(const Orv::PARAM* operation) {
  if (zjhost::enter("OPR_get_first_planar_face_fbm", tag_of(operation))) return NULL_TAG;
  return own_tag(operation, zjhost::cam::kFbmPlanarFaceIndex);
}

void CAMGEOM_ask_items(tag_t geometry, int* count, tag_t** items) {
  *count = 0;
  *items = nullptr;
  if (zjhost::enter("CAMGEOM_ask_items", geometry)) return;
  if (geometry == NULL_TAG) return;
  give_tags(zjhost::cam::geom_list_items(geometry), count, items);
}

// Returns 0 when the item leads to an entity and 1 when it does not, including for NULL_TAG. A
// code supplied by enter is returned with the entity still NULL_TAG, even if that code is 0.
int CAMGEOM_read_item_record(tag_t item, tag_t* entity) {
  *entity = NULL_TAG;
  if (auto s = zjhost::enter("CAMGEOM_read_item_record", item)) return *s;
  *entity = item != NULL_TAG ? zjhost::cam::geom_item_entity(item) : NULL_TAG;
  return *entity != NULL_TAG ? 0 : 1;
}

logical PX_get_planar_face_normal(tag_t face, double normal[3]) {
  normal[0] = normal[1] = normal[2] = 0.0;
  if (auto s = zjhost::enter("PX_get_planar_face_normal", face)) return *s != 0;
  // Only faces given to set_planar_face are known. Others yield false and a zero normal.
  auto it = planar_faces().find(face);
  if (it == planar_faces().end()) return false;
  for (int i = 0; i < 3; ++i) normal[i] = it->second.v[i];
  return true;
}

void BND_ask_boundaries(tag_t geometry, int kind, int* count, tag_t** members) {
  *count = 0;
  *members = nullptr;
  if (zjhost::enter("BND_ask_boundaries", geometry, kind)) return;
  // The lookup depends on the geometry alone; an unknown one leaves count 0 and a null array.
  auto it = boundaries().find(geometry);
  if (it != boundaries().end()) give_tags(it->second, count, members);
}

Orv::PARAM* SCOPR_ask_engage_data(const Orv::PARAM* operation, int number) {
  if (zjhost::enter("SCOPR_ask_engage_data", tag_of(operation), number)) return nullptr;
  // The two engage records sit at neighbouring indexes, kScEngageIndex and the next. Any other
  // number would reach an unrelated parameter.
  if (number != 0 && number != 1) return nullptr;
  return param_at(own_tag(operation, zjhost::cam::kScEngageIndex + number));
}

Orv::PARAM* SCOPR_ask_engage_owner(const Orv::PARAM* operation, int* count) {
  *count = 0;
  if (zjhost::enter("SCOPR_ask_engage_owner", tag_of(operation))) return nullptr;
  Orv::PARAM* owner = param_at(own_tag(operation, zjhost::cam::kScEngageOwnerIndex));
  // The operation cannot be null here, since own_tag would have given NULL_TAG and so no owner.
  // Without an owner the count stays 0.
  if (owner != nullptr) *count = operation->AskInt(zjhost::cam::kScEngageOwnerCountIndex);
  return owner;
}

// The mark is an attribute on the object itself, not an entry in the tables above, so their reset
// hook does not touch it. A null object reads as 0.
int CAM_ask_engage_mark(const Orv::PARAM* object) {
  if (auto s = zjhost::enter("CAM_ask_engage_mark", tag_of(object))) return *s;
  return object != nullptr ? OM_ask_int(object, engage_mark_att()) : 0;
}

void CAM_set_engage_mark(Orv::PARAM* object, int mark) {
  if (zjhost::enter_j("CAM_set_engage_mark", tag_of(object), mark)) return;
  if (object != nullptr) OM_set_int(object, engage_mark_att(), mark);
}

void NCFEAT_rebuild(Orv::OM::Object* feature) {
  if (zjhost::enter_j("NCFEAT::Rebuild", tag_of(feature))) return;
  // Stores the tag and not the pointer, so the entry does not refer to the object's memory.
  // Rebuilding one feature twice adds two entries.
  if (feature != nullptr) rebuilt().push_back(tag_of(feature));
}
