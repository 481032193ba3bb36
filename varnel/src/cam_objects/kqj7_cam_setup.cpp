// The QJ7.5 step of CAM data on the setup tree, the turning tools and the machine: the
// walk of the setup tree (generic machine defaults, orientation codes of turning
// orientation groups, wire-EDM length lists, direct mapping of every group), the link
// of every turning tool to a turning orientation group with the re-mapping of its
// angles and tracking points, and the rapid rates and limits of the machine's axes.
#include <set>
#include <vector>

#include "cam_objects/kqj7_cam.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/smart_objects.h"

namespace varnel::cam {

namespace {

using Orv::PARAM;
using Orv::OM::Object;

constexpr double kDegreesPerRadian = 57.29577951308235;
constexpr double kRadiansPerDegree = 0.01745329251994328;
// Two axis vectors are the same (or opposite) within this squared distance.
constexpr double kSameAxis = 1.0000000000000002e-10;
// Tool and group orientations that agree element by element within this are equal.
constexpr double kSameOrientation = 1e-5;
// A code written to 81 or 82 before the value 0, so that the 0 counts as a change.
constexpr int kCodePlaceholder = 4711;

bool inch_part(tag_t part) { return PART_ask_units(part) == 1; }

bool same(const double* a, const double* b, double sign) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double e = a[i] - sign * b[i];
    d += e * e;
  }
  return d <= kSameAxis;
}

// The twelve reals of a group's own frame (origin, then its matrix); false when the
// group does not hold them all.
bool read_frame(const PARAM* group, double origin[3], double matrix[9]) {
  HostArray<double> reals;
  group->AskRealList(68, reals.count_out(), reals.out());
  if (reals.count() < 12) return false;
  for (int i = 0; i < 3; ++i) origin[i] = reals[i];
  for (int i = 0; i < 9; ++i) matrix[i] = reals[3 + i];
  return true;
}

bool is_wire_edm_object(const Object* object) {
  for (Orv::OM::ClassId cls :
       {Orv::WEOPClassId, Orv::WEDM_extClassId, Orv::WEDM_intClassId, Orv::WEDM_openClassId, Orv::WEDM_nocoreClassId})
    if (kqj_is_a(object, cls)) return true;
  return false;
}

// The nine reals of a tool's own orientation 1050; false when it has no own value.
bool tool_orientation(const PARAM* tool, double matrix[9]) {
  if (tool->AskState(1050) != Orv::PARAM_STATE_OWN) return false;
  HostArray<double> reals;
  tool->AskRealList(1050, reals.count_out(), reals.out());
  if (reals.count() < 9) return false;
  for (int i = 0; i < 9; ++i) matrix[i] = reals[i];
  return true;
}

// The members of a group, in order.
std::vector<PARAM*> members_of(const PARAM* group) {
  HostArray<PARAM*> members;
  group->AskMembers(members.out(), members.count_out());
  return std::vector<PARAM*>(members.get(), members.get() + members.count());
}

// A group of a walk with the members still to be walked after it. The walks keep these
// on a stack of their own, so that the depth of a group tree cannot exhaust the call
// stack.
struct Level {
  PARAM* group;
  std::vector<PARAM*> members;
  std::size_t next = 0;
};

// The first turning orientation group below `root`, depth first in member order, that
// `accept` takes.
template <typename Accept>
PARAM* find_group(const PARAM* root, Accept&& accept, std::set<const PARAM*>& seen) {
  // A group already searched, on this path (a group that holds itself below) or on
  // another, holds nothing new.
  if (!seen.insert(root).second) return nullptr;
  std::vector<Level> stack;
  stack.push_back({nullptr, members_of(root), 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.members.size()) {
      stack.pop_back();
      continue;
    }
    PARAM* member = level.members[level.next++];
    if (member == nullptr) continue;
    if (kqj_is_a(member, Orv::TURN_orientClassId) && accept(member)) return member;
    if (seen.insert(member).second) stack.push_back({member, members_of(member), 0});
  }
  return nullptr;
}

void link_tool(PARAM* tool, PARAM* group) { OM_set_two_way_pointer(tool, Orv::CUTTER::m_turnOrientGroupAttId, group); }

// An orientation mapped from T to W: radians in, radians out.
double map_angle(const double t[9], const double w[9], double radians) {
  return TURN_map_angle_c_c(t, w, varnel::saturating_real(radians * kDegreesPerRadian)) * kRadiansPerDegree;
}

void log_unless_logged(Object* object) {
  if ((object->stateFlags & Object::kLogged) == 0) Orv::OM::OM__log(object);
}

class AxisRates : public SIM_kim_visitor {
 public:
  explicit AxisRates(tag_t part) : part_(part) {}
  bool Visit(Object* component) override {
    Object* axis = SIM_kim_component_ask_axis(component);
    if (axis == nullptr) return false;
    switch (SIM_kim_axis_ask_kind(axis)) {
      case 2:
        if (SIM_kim_axis_has_limits(axis) && OM_ask_real(axis, Orv::SIM_kim_axis::lower_limit2AttId) == 0.0 &&
            OM_ask_real(axis, Orv::SIM_kim_axis::upper_limit2AttId) == 0.0) {
          const double lower = OM_ask_real(axis, Orv::SIM_kim_axis::lower_limitAttId);
          const double upper = OM_ask_real(axis, Orv::SIM_kim_axis::upper_limitAttId);
          log_unless_logged(axis);
          OM_set_real(axis, Orv::SIM_kim_axis::lower_limit2AttId, lower);
          log_unless_logged(axis);
          OM_set_real(axis, Orv::SIM_kim_axis::upper_limit2AttId, upper);
        }
        SIM_kim_axis_set_rate(axis, 3600.0);
        break;
      case 1:
        SIM_kim_axis_set_rate(axis, inch_part(part_) ? 400.0 : 10000.0);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  tag_t part_;
};

// Each group is walked once, however many paths lead to it (a group that holds itself
// below included). The first branch is walked before the others, so every group it
// reaches is walked with its operations.
struct SetupTreeWalk {
  Orv::Cam::ParamMap* map;
  std::set<const PARAM*> seen;
  std::vector<Level> stack;

  // An operation is updated (on the first branch) and not descended into; a group is
  // treated before its members and mapped after them. True when `object` is a group
  // whose members are to be walked.
  bool enter(PARAM* object, bool first_branch) {
    if (object == nullptr) return false;
    if (kqj_is_a(object, Orv::OPRClassId)) {
      if (first_branch) object->Refresh();
      return false;
    }
    if (!seen.insert(object).second) return false;
    if (NCMCT_is_generic_machine(object)) KQJ7_cam_set_generic_machine_defaults(object);
    object->Refresh();
    if (kqj_is_a(object, Orv::TURN_orientClassId)) KQJ7_cam_set_orientation_codes(object);
    if (is_wire_edm_object(object)) KQJ7_cam_move_wire_edm_lengths(object);
    return true;
  }
  void leave(PARAM* object) {
    if (map != nullptr) map->DoDirectMapping(object);
  }

  void walk(PARAM* object, bool first_branch) {
    if (!enter(object, first_branch)) return;
    stack.push_back({object, members_of(object), 0});
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.members.size()) {
        PARAM* group = level.group;
        stack.pop_back();
        leave(group);
        continue;
      }
      PARAM* member = level.members[level.next++];
      if (enter(member, first_branch)) stack.push_back({member, members_of(member), 0});
    }
  }
};

}  // namespace

bool KQJ7_cam_compare_orientation(const double group[9], const double mcs[9], bool spindle_along_z, int codes[2]) {
  const double* a = spindle_along_z ? mcs + 6 : mcs;
  const double* b = spindle_along_z ? mcs : mcs + 3;
  const double* gx = group;
  const double* gy = group + 3;
  // Rows of G against A and B (and their opposites), first match wins.
  struct Case {
    const double* first;   // the row compared with `x`
    const double* second;  // the row compared with `y`
    const double* x;
    double sx;
    const double* y;
    double sy;
    int c1, c2;
  };
  const Case cases[] = {
      {gx, gy, a, 1, b, 1, 0, 0},   {gx, gy, b, 1, a, -1, 2, 3}, {gx, gy, a, -1, b, -1, 1, 1},
      {gx, gy, b, -1, a, 1, 3, 2},  {gy, gx, a, 1, b, 1, 2, 2},  {gy, gx, b, 1, a, -1, 1, 0},
      {gy, gx, a, -1, b, -1, 3, 3}, {gy, gx, b, -1, a, 1, 0, 1},
  };
  for (const Case& c : cases)
    if (same(c.first, c.x, c.sx) && same(c.second, c.y, c.sy)) {
      codes[0] = c.c1;
      codes[1] = c.c2;
      return true;
    }
  return false;
}

void KQJ7_cam_set_generic_machine_defaults(PARAM* machine) {
  if (machine->AskState(2120) != Orv::PARAM_STATE_OWN) machine->SetReal(2120, 12.0);
  if (machine->AskState(2121) == Orv::PARAM_STATE_OWN) return;
  const tag_t part = CONTEXT_ask_work_part();
  Orv::CPARAM_feed_value* feed = Orv::CPARAM_feed_valueFactory::object(part);
  if (feed == nullptr) return;
  machine->SetObject(2121, feed);
  CPARAM_feed_value_set(feed, inch_part(part) ? 400.0 : 10000.0, 1);
}

void KQJ7_cam_set_orientation_codes(PARAM* group) {
  if (group->AskState(81) != Orv::PARAM_STATE_INHERITED) return;
  PARAM* owner = MCS_GetMcsOwnerFromTurningParam(group);
  if (owner == nullptr) return;
  const tag_t csys = owner->AskTag(59);
  if (csys == NULL_TAG) return;
  double m[9], m_origin[3];
  v6062(&csys, m, m_origin);
  const bool spindle_along_z = owner->AskInt(64) == 1;

  int codes[2] = {0, 0};
  double origin[3] = {0.0, 0.0, 0.0}, g[9];
  const int state = group->AskState(68);
  bool found = (state == Orv::PARAM_STATE_OWN || state == Orv::PARAM_STATE_SUPPLIED) && read_frame(group, origin, g) &&
               KQJ7_cam_compare_orientation(g, m, spindle_along_z, codes);
  if (!found) {
    WCS_ask_origin(origin);
    WCS_ask_matrix(g);
    found = KQJ7_cam_compare_orientation(g, m, spindle_along_z, codes);
  }
  double offset = 0.0;
  if (found) {
    const double* axis = spindle_along_z ? m + 6 : m;
    for (int i = 0; i < 3; ++i) offset += (origin[i] - m_origin[i]) * axis[i];
  } else {
    codes[0] = codes[1] = 0;
  }
  for (int k = 0; k < 2; ++k) {
    if (codes[k] == 0) group->SetInt(81 + k, kCodePlaceholder);
    group->SetInt(81 + k, codes[k]);
  }
  group->SetLength(80, offset);
}

void KQJ7_cam_remap_turning_tool(PARAM* tool, const double t[9], const PARAM* group) {
  double w[9];
  if (tool->AskState(1050) != Orv::PARAM_STATE_OWN || !MCS_compute_wcs_orientation(group, w)) return;
  tool->SetReal(1074, map_angle(t, w, tool->AskReal(1074)));
  const bool facing = t[6] * w[6] + t[7] * w[7] + t[8] * w[8] >= 0.0;
  // Each angle goes to degrees on its own before they are added.
  // (Degrees beyond the double range are held to the largest real.)
  double h = varnel::saturating_real(tool->AskReal(1025) * kDegreesPerRadian);
  if (!facing && CUTTER_ask_type(tool->GetTag()) == 3)
    h = varnel::saturating_real(h + tool->AskReal(1113) * kDegreesPerRadian);
  tool->SetReal(1025, TURN_map_angle_c_c(t, w, h) * kRadiansPerDegree);
  if (!facing) tool->SetInt(1045, varnel::saturating_sub(3, tool->AskInt(1045)));
  HostArray<tag_t> points;
  tool->AskTagList(1060, points.count_out(), points.out());
  for (int i = 0; i < points.count(); ++i) {
    PARAM* point = kqj_param_of(points[i]);
    if (point == nullptr) continue;
    point->SetInt(zjhost::cam::kTrackPointCodeIndex,
                  TURN_map_toolTP_c_c(t, w, point->AskInt(zjhost::cam::kTrackPointCodeIndex)));
    double offsets[2];
    point->AskPair(zjhost::cam::kTrackPointOffsetsIndex, offsets);
    TURN_map_toolOffset_c_c(t, w, offsets);
    point->SetPair(zjhost::cam::kTrackPointOffsetsIndex, offsets);
  }
}

void KQJ7_cam_convert_setup_tree(bool /*pre_release*/, Orv::SETUP* setup) {
  if (setup == nullptr) return;
  SetupTreeWalk walk{CAM_session_ask_ParamMap(), {setup}, {}};
  HostArray<PARAM*> members;
  setup->AskMembers(members.out(), members.count_out());
  for (int i = 0; i < members.count(); ++i) walk.walk(members[i], i == 0);
}

void KQJ7_cam_orient_turning_tools(Orv::SETUP* setup) {
  const tag_t part = CONTEXT_ask_work_part();
  tag_t tool = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG;
       cam_cycle_live_entities(part, kTypeTool, &tool)) {
    auto* cutter = dynamic_cast<Orv::CUTTER*>(kqj_param_of(tool));
    if (cutter == nullptr || CUTTER_ask_subtype(tool) != 0 || !CUTTER_is_turning_tool(tool)) continue;
    if (cutter->GetTurnOrientGroup() != nullptr) continue;
    PARAM* root = setup != nullptr ? SETUP_ask_geom_root(setup) : nullptr;
    if (root == nullptr) continue;
    if (SIM_KIM_find_kim_pocket_of_tool(tool) != nullptr && CUTTER_Assm_HasPartFile(tool)) continue;

    double t[9];
    if (tool_orientation(cutter, t)) {
      std::set<const PARAM*> path;
      PARAM* equal = find_group(
          root,
          [&t](PARAM* g) {
            double w[9];
            return MCS_compute_wcs_orientation(g, w) && MTX3_is_equal(w, t, kSameOrientation);
          },
          path);
      if (equal != nullptr) {
        link_tool(cutter, equal);
        continue;
      }
      path.clear();
      PARAM* turned = find_group(
          root,
          [&t](PARAM* g) {
            double w[9];
            int codes[2];
            return MCS_compute_wcs_orientation(g, w) && KQJ7_cam_compare_orientation(w, t, false, codes);
          },
          path);
      if (turned != nullptr) {
        link_tool(cutter, turned);
        KQJ7_cam_remap_turning_tool(cutter, t, turned);
        continue;
      }
    }
    if (PARAM* first = MCS_FirstTurnOrientGroup(root)) link_tool(cutter, first);
  }
}

void KQJ7_cam_convert_machine_axes(tag_t part, Orv::SETUP* setup) {
  Object* holder = nullptr;
  if (Object* builder = SV_MTB_find_in_part(part)) {
    holder = SV_MTB_ask_kim_holder(builder);
  } else if (PARAM* machine = setup != nullptr ? setup->AskRoot(Orv::CAM_GROUP_MACHINE) : nullptr) {
    if (Object* sim_machine = NCMACHINE_ask_sim_machine(machine)) holder = SIM_machine_ask_kim_holder(sim_machine);
  }
  Object* model = holder != nullptr ? SIM_kim_holder_ask_model(holder) : nullptr;
  if (model == nullptr) return;
  AxisRates visitor(part);
  SIM_kim_component_accept(SIM_KIM_ask_machine_root_component(model), &visitor);
}

}  // namespace varnel::cam
