// The QJ6 release step of CAM data: dialog items of turning operations and machine
// pockets, type-4 tools and the walk over the setup tree.
#include <set>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "cam_objects/kqj6_cam.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"

namespace varnel::cam {

namespace {

CAM_item_id_s empty_item(int code) {
  CAM_item_id_s item{};
  item.code = code;
  return item;
}

bool holds(const std::vector<CAM_item_id_s>& items, int code) {
  for (const CAM_item_id_s& item : items)
    if (item.code == code) return true;
  return false;
}

// One item of a turning list while its passes run.
struct TurningItem {
  CAM_item_id_s item;
  bool dropped = false;
  bool anchor = false;
  std::vector<int> followers;
};

// Pass 1, all turning operations: the old codes of the common items; of 6017 and 6018
// only the first stays. True when anything changed.
bool remap_common_items(std::vector<TurningItem>& items) {
  static constexpr int kMap[][2] = {{6013, 100}, {6014, 101}, {6015, 102}, {6016, 103}, {6019, 105},
                                    {6020, 106}, {6021, 107}, {6025, 108}};
  bool changed = false, had_104 = false;
  for (TurningItem& t : items) {
    int code = t.item.code;
    if (code == 6017 || code == 6018) {
      changed = true;
      if (had_104) {
        t.dropped = true;
        continue;
      }
      had_104 = true;
      t.item = empty_item(104);
      continue;
    }
    for (const auto& m : kMap)
      if (code == m[0]) {
        t.item = empty_item(m[1]);
        changed = true;
        break;
      }
  }
  return changed;
}

}  // namespace

void KQJ6_cam_convert_group_edit_items(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::TOPRClassId) || kqj_is_exactly(op, Orv::TTMOPRClassId)) return;
  KqjPool pool("QJ5 -> QJ6 Group Edit UI Part Conversion");
  const std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
  if (!holds(items, 2024)) return;
  std::vector<CAM_item_id_s> out;
  out.reserve(items.size() + 4);
  for (const CAM_item_id_s& item : items) {
    if (item.code != 2024) {
      out.push_back(item);
      continue;
    }
    for (int code : {2029, 2031, 2030}) out.push_back(empty_item(code));
  }
  cam_write_items(op, out);
}

void KQJ6_cam_convert_turning_items(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::TOPRClassId)) return;
  KqjPool pool("QJ6 UI Part Conversion");
  std::vector<TurningItem> items;
  for (const CAM_item_id_s& item : cam_read_items(op, pool.get())) items.push_back(TurningItem{item, false, false, {}});
  bool changed = remap_common_items(items);

  const bool cut_off = kqj_is_exactly(op, Orv::TCDOPRClassId);
  const bool rough = kqj_is_exactly(op, Orv::TROPRClassId);
  int anchor_code = 0;
  std::vector<std::pair<int, int>> remaps;
  if (kqj_is_exactly(op, Orv::TFOPRClassId)) {
    remaps = {{8, 112}, {9, 111}, {12, 110}, {13, 109}};
    anchor_code = 11;
  } else if (rough) {
    remaps = {{2, 109}, {9, 111}, {12, 112}, {13, 110}};
    anchor_code = 11;
  } else if (cut_off) {
    anchor_code = 7;
  } else if (kqj_is_exactly(op, Orv::TTDOPRClassId)) {
    anchor_code = 9;
  }
  // Codes of the old list (before any remap), for the followers' test.
  std::vector<CAM_item_id_s> old_items;
  for (const TurningItem& t : items) old_items.push_back(t.item);
  const auto holds_none = [&old_items](std::initializer_list<int> codes) {
    for (int c : codes)
      if (holds(old_items, c)) return false;
    return true;
  };
  // A list that holds any of the followers has them already.
  const bool add_followers = cut_off && holds_none({16, 15, 4, 13, 14});

  bool made_6026 = false, made_6027 = false;
  TurningItem* anchor = nullptr;
  for (TurningItem& t : items) {
    if (t.dropped) continue;
    const int code = t.item.code;
    if (rough && (code == 10 || code == 18)) {
      bool& made = code == 10 ? made_6027 : made_6026;
      changed = true;
      if (made) {
        t.dropped = true;
      } else {
        made = true;
        t.item = empty_item(code == 10 ? 6027 : 6026);
      }
      continue;
    }
    bool remapped = false;
    for (const auto& m : remaps)
      if (code == m.first) {
        t.item = empty_item(m.second);
        changed = remapped = true;
        break;
      }
    if (remapped) continue;
    if (anchor_code != 0 && code == anchor_code) anchor = &t;
    if (add_followers && code == 5) {
      t.followers = {16};
      changed = true;
    } else if (add_followers && code == 11) {
      t.followers = {15, 4, 13, 14};
      changed = true;
    }
  }
  if (anchor != nullptr) {
    anchor->anchor = true;
    changed = true;
  }
  if (!changed) return;

  std::vector<CAM_item_id_s> out;
  out.reserve(items.size() + 8);
  for (const TurningItem& t : items) {
    if (t.dropped) continue;
    if (t.anchor) {
      if (!made_6026 && !cut_off) out.push_back(empty_item(6026));
      if (!made_6027) out.push_back(empty_item(6027));
      for (int code : {2001, 2009, 2010}) out.push_back(empty_item(code));
    } else {
      out.push_back(t.item);
    }
    for (int code : t.followers) out.push_back(empty_item(code));
  }
  cam_write_items(op, out);
}

void KQJ6_cam_convert_type4_tools() {
  static constexpr int kTable[][3] = {{3, 0, 23}, {4, 0, 25}, {5, 2, 23}, {6, 2, 25}};
  const tag_t part = CONTEXT_ask_work_part();
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeTool, &entity)) {
    Orv::PARAM* tool = kqj_param_of(entity);
    if (!kqj_is_a(tool, Orv::CUTTERClassId) || CUTTER_ask_type(entity) != 4) continue;
    const int old = tool->AskInt(1072);
    for (const auto& row : kTable)
      if (old == row[0]) {
        tool->SetInt(1072, row[1]);
        tool->SetInt(1071, row[2]);
        break;
      }
  }
}

namespace {

void fix_operation(Orv::PARAM* op) {
  if (op->AskPath() == NULL_TAG || OPR_is_path_imported(op)) return;
  for (Orv::OM::ClassId cls : {Orv::UDOPClassId, Orv::MMCOPClassId, Orv::WEMCOPClassId, Orv::LMCOPClassId})
    if (kqj_is_a(op, cls)) return;
  if (!OPR_test_path(op)) op->SetLogical(6005, true);
  OPR_refresh_path(op);
}

void convert_pocket_items(Orv::PARAM* pocket, const Orv::PARAM* machine_root) {
  bool below_turret = false;
  std::set<const Orv::PARAM*> seen{pocket};
  for (Orv::PARAM* p = pocket->AskParent(); p != nullptr && p != machine_root && seen.insert(p).second;
       p = p->AskParent())
    if (kqj_is_a(p, Orv::NCMCT_turretClassId)) {
      below_turret = true;
      break;
    }
  if (below_turret) {
    pocket->Reset(2034);
    pocket->Reset(2033);
  }
  KqjPool pool("QJ5 -> QJ6 Customizable Item Pocket Part Conversion");
  const std::vector<CAM_item_id_s> items = cam_read_items(pocket, pool.get());
  std::vector<CAM_item_id_s> out;
  out.reserve(items.size() + 3);
  bool replaced = false;
  for (const CAM_item_id_s& item : items) {
    if (!replaced && item.code == 9802) {
      // Only the first 9802 takes the new block; any later one stays as it is.
      for (int code : {9802, 9803, 9804}) out.push_back(empty_item(code));
      replaced = true;
      continue;
    }
    out.push_back(item);
  }
  if (!replaced)
    for (int code : {9802, 9803, 9804}) out.push_back(empty_item(code));
  cam_write_items(pocket, out);
}

// The members of a group, in order.
std::vector<Orv::PARAM*> members_of(const Orv::PARAM* group) {
  std::vector<Orv::PARAM*> out;
  {
    CamArray<Orv::PARAM*> members;
    group->AskMembers(members.out(), members.count_out());
    out.assign(members.get(), members.get() + members.count());
  }  // a failure to give the host's array back reaches the caller here, with `out` freed
  return out;
}

// Each group is walked once, however many paths lead to it (a group that holds itself
// below included). The first branch is walked before the others, so every group it
// reaches is walked with its operations. The groups being walked, with the members
// still to come, are kept on a stack of the walk's own, so that the depth of a group
// tree cannot exhaust the call stack.
struct SetupWalk {
  struct Level {
    Orv::PARAM* group;
    std::vector<Orv::PARAM*> members;
    std::size_t next;
  };
  Orv::Cam::ParamMap* map;
  const Orv::PARAM* machine_root;
  std::set<const Orv::PARAM*> seen;
  std::set<const Orv::PARAM*> fixed;
  std::vector<Level> stack;

  // An operation is fixed (once, on the first branch) and not descended into. True
  // when `object` is a group whose members are to be walked.
  bool enter(Orv::PARAM* object, bool first_branch) {
    if (object == nullptr) return false;
    if (kqj_is_a(object, Orv::OPRClassId)) {
      if (first_branch && fixed.insert(object).second) fix_operation(object);
      return false;
    }
    return seen.insert(object).second;
  }
  // A group after its members.
  void leave(Orv::PARAM* object) {
    if (map != nullptr) map->DoDirectMapping(object);
    if (kqj_is_a(object, Orv::NCMCT_pocketClassId)) convert_pocket_items(object, machine_root);
    if (kqj_is_a(object, Orv::NCTASKClassId))
      if (Orv::PARAM* task = NCTASK_ask_task_object(object)) task->Refresh();
  }

  void walk(Orv::PARAM* object, bool first_branch) {
    if (!enter(object, first_branch)) return;
    stack.push_back({object, members_of(object), 0});
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.members.size()) {
        Orv::PARAM* group = level.group;
        stack.pop_back();
        leave(group);
        continue;
      }
      Orv::PARAM* member = level.members[level.next++];
      if (enter(member, first_branch)) stack.push_back({member, members_of(member), 0});
    }
  }
};

}  // namespace

void KQJ6_cam_convert_setup_tree(bool /*pre_release*/) {
  Orv::SETUP* setup = SETUP_ask_current_setup();
  if (setup == nullptr) return;
  SetupWalk walk{CAM_session_ask_ParamMap(), setup->AskRoot(Orv::CAM_GROUP_MACHINE), {setup}, {}, {}};
  CamArray<Orv::PARAM*> members;
  setup->AskMembers(members.out(), members.count_out());
  for (int i = 0; i < members.count(); ++i) walk.walk(members[i], i == 0);
}

}  // namespace varnel::cam
