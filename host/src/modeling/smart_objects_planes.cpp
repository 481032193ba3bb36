// Plane directions, direction vectors, sub-object owners and the release marks of
// smart objects that the CAM release steps read.
#include <array>
#include <cstring>
#include <map>

#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace Orv {
// Registered as a child of Orv::SO_parms; DIRR_ask_direction compares against this id before it
// reads the plane and flip attributes.
OM::ClassId DIRR_plane_parmsClassId = zjhost::register_host_class("Orv::DIRR_plane_parms", "Orv::SO_parms");
OM::AttributeId DIRR_plane_parms::planeAttId = zjhost::attribute_id("Orv::DIRR_plane_parms", "plane", true);
OM::AttributeId DIRR_plane_parms::flipAttId = zjhost::attribute_id("Orv::DIRR_plane_parms", "flip", true);
OM::AttributeId SO_parms::algorithm_versionAttId = zjhost::attribute_id("Orv::SO_parms", "algorithm_version", true);
}  // namespace Orv

namespace {
// All marks default to false, so an object that was never marked answers false to every version
// query.
struct Marks {
  bool v16 = false, v1701 = false, v18 = false;
};
struct PlaneFacts {
  std::map<tag_t, Marks> marks;
  std::map<tag_t, std::array<double, 3>> vectors;
};
// Built on first use, so code running during static initialisation can call it whatever the order,
// and never deleted.
PlaneFacts& facts() {
  static auto* f = new PlaneFacts;
  return *f;
}
// The comma expression registers the hook while statics are initialised and then yields true. The
// hook empties both maps, so marks and vectors don't carry over a reset to objects that get the
// same tags.
[[maybe_unused]] const bool kPlaneReset = (zjhost::register_reset_hook("smart objects planes", [] {
                                             facts().marks.clear();
                                             facts().vectors.clear();
                                           }),
                                           true);
// Looks up with find rather than operator[], so asking about an unmarked object adds no entry.
Marks marks_of(tag_t object) {
  auto it = facts().marks.find(object);
  return it == facts().marks.end() ? Marks{} : it->second;
}
// The normal of a plane: a direction's vector, a coordinate system's z axis.
bool plane_normal(tag_t plane, double n[3]) {
  // A vector stored by set_direction_vector wins over the one held by the direction or coordinate
  // system itself.
  auto it = facts().vectors.find(plane);
  if (it != facts().vectors.end()) {
    std::memcpy(n, it->second.data(), 3 * sizeof(double));
    return true;
  }
  if (const zjhost::so::Direction* d = zjhost::so::find_direction(plane)) {
    std::memcpy(n, d->vector, 3 * sizeof(double));
    return true;
  }
  if (const zjhost::so::Csys* c = zjhost::so::find_csys(plane)) {
    // Elements 6 to 8 of the matrix hold the z axis.
    std::memcpy(n, c->matrix + 6, 3 * sizeof(double));
    return true;
  }
  // On failure n is left as it was; DIRR_ask_direction relies on this to keep its zero vector.
  return false;
}
}  // namespace

bool SO_is_v16_version_set(tag_t object) {
  // When enter supplies a result, that answers the call and the stored mark isn't consulted.
  if (auto st = zjhost::enter("SO_is_v16_version_set", object)) return *st != 0;
  return marks_of(object).v16;
}
bool SO_is_v1701_version_set(tag_t object) {
  if (auto st = zjhost::enter("SO_is_v1701_version_set", object)) return *st != 0;
  return marks_of(object).v1701;
}
bool SO_is_v18_version_set(tag_t object) {
  if (auto st = zjhost::enter("SO_is_v18_version_set", object)) return *st != 0;
  return marks_of(object).v18;
}

void DIRR_ask_direction(tag_t direction, double vector[3]) {
  // Zeroed before anything else, so every early return below leaves a zero vector as the sign that
  // no direction was found.
  vector[0] = vector[1] = vector[2] = 0.0;
  if (zjhost::enter("DIRR_ask_direction", direction)) return;
  if (plane_normal(direction, vector)) return;  // made or set with a vector
  Orv::SO_parms* parms = SO_ask_parms(direction);
  // The class check must come before the attribute reads, because plane and flip belong to
  // DIRR_plane_parms and other parms lack them.
  if (parms == nullptr || !Orv::OM::IsSubClass(parms->GetClassId(), Orv::DIRR_plane_parmsClassId)) return;
  if (!plane_normal(OM_ask_tag(parms, Orv::DIRR_plane_parms::planeAttId), vector)) return;
  // Flip applies only to a direction derived from its plane: a normal of (0, 0, 1) comes back
  // pointing along -z. A vector found directly has already been returned unflipped.
  if (OM_ask_int(parms, Orv::DIRR_plane_parms::flipAttId) != 0)
    for (int i = 0; i < 3; ++i) vector[i] = -vector[i];
}

tag_t OM_ask_subobject_owner(tag_t object) {
  if (zjhost::enter("OM_ask_subobject_owner", object)) return NULL_TAG;
  // The owner recorded for the tagged object takes precedence; the creation record is the
  // fallback.
  if (tag_t owner = zjhost::tagged_owner(object); owner != NULL_TAG) return owner;
  return zjhost::so::made_of(object).owner;
}

namespace zjhost::so {
// Replaces all three marks at once, so passing only v18 as true also clears an earlier v16 or
// v1701.
void set_version_marks(tag_t object, bool v16, bool v1701, bool v18) { facts().marks[object] = Marks{v16, v1701, v18}; }
void set_direction_vector(tag_t direction, const double vector[3]) {
  facts().vectors[direction] = {vector[0], vector[1], vector[2]};
}
}  // namespace zjhost::so
