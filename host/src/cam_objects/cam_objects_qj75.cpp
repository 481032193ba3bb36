// CAM stand-in services of the QJ7.5 step: generic machines, the machine coordinate
// systems of turning orientation groups, turning tools and their group links, the
// mapping of turning values between orientations and the axes of kinematics models.
#include <cmath>
#include <set>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {

// Reads machine axes and cutters, searches the group tree for coordinate system owners and turning
// groups, and converts turning values between two orientations. Kinematic data is reached through
// attribute ids set up during static initialisation, while tools arrive as tags and pass through
// cutter_at, which rejects other objects. The conversions share map_xy, which takes each 3x3
// matrix as rows of axis vectors. The module keeps no tables of its own; values come from the
// objects passed in or found by tag.
OM::ClassId SIM_kim_axisClassId = zjhost::register_host_class("Orv::SIM_kim_axis", "Orv::OM::TaggedObject");
OM::AttributeId SIM_kim_component::axisAttId = zjhost::attribute_id("Orv::SIM_kim_component", "axis", true);
// These lines supply the ids with the AttId suffix used further down, such as kindAttId and
// rateAttId.
ZJ_CAM_ATT(SIM_kim_axis, kind)
ZJ_CAM_ATT(SIM_kim_axis, has_limits)
ZJ_CAM_ATT(SIM_kim_axis, lower_limit)
ZJ_CAM_ATT(SIM_kim_axis, upper_limit)
ZJ_CAM_ATT(SIM_kim_axis, lower_limit2)
ZJ_CAM_ATT(SIM_kim_axis, upper_limit2)
ZJ_CAM_ATT(SIM_kim_axis, rate)
OM::AttributeId CUTTER::m_turnOrientGroupAttId = zjhost::attribute_id("Orv::CUTTER", "m_turnOrientGroup", true);

PARAM* CUTTER::GetTurnOrientGroup() const {
  if (zjhost::enter("CUTTER::GetTurnOrientGroup", GetTag())) return nullptr;
  // The attribute is optional, so its presence is tested before the pointer is asked for.
  if (!OM_is_opt_att_present(this, m_turnOrientGroupAttId)) return nullptr;
  // The pointer is first cast to Object*, because dynamic_cast needs a pointer to a polymorphic
  // class to start from.
  return dynamic_cast<PARAM*>(static_cast<OM::Object*>(OM_ask_pointer(this, m_turnOrientGroupAttId)));
}

}  // namespace Orv

namespace {

using Orv::OM::Object;

tag_t tag_of(const Object* object) { return object != nullptr ? object->GetTag() : NULL_TAG; }

// Gives null for any object that is not a CUTTER, so callers use it as the class test too.
const Orv::CUTTER* cutter_at(tag_t tool) {
  return tool != NULL_TAG ? dynamic_cast<const Orv::CUTTER*>(TAG_ask_pointer_of_tag(tool)) : nullptr;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The components along the X and Y rows of `to` of the vector x Fx + y Fy of `from`.
void map_xy(const double from[9], const double to[9], double x, double y, double* mx, double* my) {
  // The vector in the space common to both matrices. Its part along the target's Z row is dropped.
  // With `from` the identity and `to` turned 90 degrees about Z, having rows (0,1,0) and (-1,0,0),
  // the input (1, 0) becomes (0, -1).
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = x * from[i] + y * from[3 + i];
  *mx = dot(v, to);
  *my = dot(v, to + 3);
}

// Degrees in one radian: divide by it before sin and cos, multiply after atan2.
constexpr double kDegrees = 57.29577951308235;

}  // namespace

Object* SIM_kim_component_ask_axis(const Object* component) {
  if (zjhost::enter("SIM_kim_component_ask_axis", tag_of(component))) return nullptr;
  if (component == nullptr || !OM_is_opt_att_present(component, Orv::SIM_kim_component::axisAttId)) return nullptr;
  auto* axis = static_cast<Object*>(OM_ask_pointer(component, Orv::SIM_kim_component::axisAttId));
  // An attribute that points to an object of another class counts as no axis, so callers can use
  // the axis attributes on the result.
  return axis != nullptr && Orv::OM::IsSubClass(axis->GetClassId(), Orv::SIM_kim_axisClassId) ? axis : nullptr;
}
int SIM_kim_axis_ask_kind(const Object* axis) {
  if (auto st = zjhost::enter("SIM_kim_axis_ask_kind", tag_of(axis))) return *st;
  return axis != nullptr ? OM_ask_int(axis, Orv::SIM_kim_axis::kindAttId) : 0;
}
bool SIM_kim_axis_has_limits(const Object* axis) {
  if (auto st = zjhost::enter("SIM_kim_axis_has_limits", tag_of(axis))) return *st != 0;
  return axis != nullptr && OM_ask_int(axis, Orv::SIM_kim_axis::has_limitsAttId) != 0;
}
void SIM_kim_axis_set_rate(Object* axis, double rate) {
  if (zjhost::enter_j("SIM_kim_axis::SetRate", tag_of(axis), rate)) return;
  if (axis != nullptr) OM_set_real(axis, Orv::SIM_kim_axis::rateAttId, rate);
}

logical NCMCT_is_generic_machine(const Orv::PARAM* machine) {
  if (auto st = zjhost::enter("NCMCT_is_generic_machine", tag_of(machine))) return *st != 0;
  // The order matters: the generic flag is read only once the object is known to be an NCMCT.
  return machine != nullptr && Orv::OM::IsSubClass(machine->GetClassId(), Orv::NCMCTClassId) &&
         machine->AskInt(zjhost::cam::kGenericMachineIndex) != 0;
}

logical CUTTER_is_turning_tool(tag_t tool) {
  if (auto st = zjhost::enter("CUTTER_is_turning_tool", tool)) return *st != 0;
  // Must come before the subtype test, since an entity that is no cutter could also have subtype 3
  // or 4.
  if (cutter_at(tool) == nullptr) return false;
  const int type = RM_ask_entity_subtype(tool);
  return type == 3 || type == 4;
}
logical CUTTER_Assm_HasPartFile(tag_t tool) {
  if (auto st = zjhost::enter("CUTTER_Assm_HasPartFile", tool)) return *st != 0;
  const Orv::CUTTER* cutter = cutter_at(tool);
  return cutter != nullptr && cutter->AskInt(zjhost::cam::kToolAssmPartFileIndex) != 0;
}
Object* SIM_KIM_find_kim_pocket_of_tool(tag_t tool) {
  if (zjhost::enter("SIM_KIM_find_kim_pocket_of_tool", tool)) return nullptr;
  const Orv::CUTTER* cutter = cutter_at(tool);
  const tag_t pocket = cutter != nullptr ? cutter->AskTag(zjhost::cam::kToolKimPocketIndex) : NULL_TAG;
  return pocket != NULL_TAG ? TAG_ask_pointer_of_tag(pocket) : nullptr;
}

// Finds the nearest ancestor that holds parameter 59 itself. The search starts at the parent, so
// the group is not returned even if it holds one. The set of visited groups ends the loop if the
// parents form a cycle.
Orv::PARAM* MCS_GetMcsOwnerFromTurningParam(const Orv::PARAM* group) {
  if (zjhost::enter("MCS_GetMcsOwnerFromTurningParam", tag_of(group))) return nullptr;
  std::set<const Orv::PARAM*> seen{group};
  for (Orv::PARAM* p = group != nullptr ? group->AskParent() : nullptr; p != nullptr && seen.insert(p).second;
       p = p->AskParent())
    if (p->AskState(59) == Orv::PARAM_STATE_OWN) return p;
  return nullptr;
}

// Searches depth first in member order and does not test the root itself. For a root holding [A,
// B], with A holding [C], the order is A, C, B.
Orv::PARAM* MCS_FirstTurnOrientGroup(const Orv::PARAM* root) {
  if (zjhost::enter("MCS_FirstTurnOrientGroup", tag_of(root))) return nullptr;
  if (root == nullptr) return nullptr;
  std::set<tag_t> seen{root->GetTag()};
  // Members are pushed in reverse because the last element is taken first.
  std::vector<tag_t> pending(root->members_.rbegin(), root->members_.rend());
  while (!pending.empty()) {
    const tag_t t = pending.back();
    pending.pop_back();
    auto* p = dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(t));
    // An object reached a second time is skipped, which also ends the search on cyclic groups.
    if (p == nullptr || !seen.insert(t).second) continue;
    if (Orv::OM::IsSubClass(p->GetClassId(), Orv::TURN_orientClassId)) return p;
    pending.insert(pending.end(), p->members_.rbegin(), p->members_.rend());
  }
  return nullptr;
}

logical MCS_compute_wcs_orientation(const Orv::PARAM* group, double matrix[9]) {
  // Zeroed before anything can return, so the caller has defined numbers even when the answer is
  // false.
  for (int i = 0; i < 9; ++i) matrix[i] = 0.0;
  if (auto st = zjhost::enter("MCS_compute_wcs_orientation", tag_of(group))) return *st != 0;
  if (group == nullptr) return false;
  auto it = group->values_.find(68);
  // At least 12 numbers are needed: the first three are skipped and elements 3 to 11 fill the
  // matrix.
  if (it == group->values_.end() || it->second.reals.size() < 12) return false;
  for (int i = 0; i < 9; ++i) matrix[i] = it->second.reals[static_cast<std::size_t>(3 + i)];
  return true;
}

double TURN_map_angle_c_c(const double from[9], const double to[9], double degrees) {
  if (zjhost::enter("TURN_map_angle_c_c", degrees)) return degrees;
  double x = 0.0, y = 0.0;
  // Treats the angle as a unit vector. With the 90 degree turn described at map_xy, 0 degrees
  // becomes (0, -1), hence -90. Results lie between -180 and 180, so 270 comes back as -90 even
  // when both frames are equal.
  map_xy(from, to, std::cos(degrees / kDegrees), std::sin(degrees / kDegrees), &x, &y);
  // The direction is perpendicular to the target's XY plane and has no angle there, so the input
  // is kept.
  if (std::hypot(x, y) < 1e-12) return degrees;
  return std::atan2(y, x) * kDegrees;
}

// Codes 1 to 9 number a 3x3 grid row by row, with 5 in the centre. Code 3 is (1, -1); the same 90
// degree turn takes it to (-1, -1), which is code 1. Codes outside the grid are returned
// unchanged.
int TURN_map_toolTP_c_c(const double from[9], const double to[9], int code) {
  if (auto st = zjhost::enter("TURN_map_toolTP_c_c", code)) return *st;
  if (code < 1 || code > 9) return code;
  double x = 0.0, y = 0.0;
  map_xy(from, to, (code - 1) % 3 - 1, (code - 1) / 3 - 1, &x, &y);
  // Rounds each component to a column or row from 0 to 2. After a 45 degree turn the corner (1, 1)
  // lies near (1.41, 0), giving column 2, row 1 and code 6.
  const auto cell = [](double v) { return v > 0.5 ? 2 : v < -0.5 ? 0 : 1; };
  return cell(y) * 3 + cell(x) + 1;
}

void TURN_map_toolOffset_c_c(const double from[9], const double to[9], double offsets[2]) {
  // The offsets are read here already, so the array must be filled before the call.
  if (zjhost::enter("TURN_map_toolOffset_c_c", offsets[0], offsets[1])) return;
  double x = 0.0, y = 0.0;
  // Both results go to temporaries, since each depends on both inputs.
  map_xy(from, to, offsets[0], offsets[1], &x, &y);
  offsets[0] = x;
  offsets[1] = y;
}
