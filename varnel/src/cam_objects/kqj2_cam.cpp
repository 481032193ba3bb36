// The QJ2 release step of CAM data (parts of version 39 and older) and the fix of parts
// an early QJ2 build saved (version 40).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

// Rewrites CAM data of the work part: parameters move to other indexes, units and angles change,
// and obsolete or empty entities are logged for deletion. KQJ2_cam_convert drives the step, first
// over the operations, then over tools, groups and obsolete entities, and last through four passes
// that walk the part themselves. The helpers hand results on through the parameters stored in the
// part, so where two of them write the same index the later call decides.
// KQJ2_cam_fix_generated_params is a separate entry that corrects parameter 278 after asking which
// build generated the operation.
constexpr char kSource[] = "varnel/no/ind/kqj2_cam";
constexpr const char* kGeneratedOn = "GENERATED ON";
constexpr const char* kEarlyQj2Builds[] = {"Velkor QJ 2.0.0", "Velkor QJ 2.0.1", "Velkor QJ 2.0.2",
                                           "Velkor QJ 2.0.3"};

bool begins_with(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

}  // namespace

// Walks the string attributes, numbered from 1, and compares the value of those titled GENERATED
// ON with the listed builds as prefixes, so text after the build number does not matter. A titled
// attribute with another value does not end the search.
bool KQJ2_cam_generated_by_early_qj2(tag_t operation) {
  const int count = ES_find_attribute_count(operation, ES_ATT_STRING);
  for (int seq = 1; seq <= count; ++seq) {
    std::string title;
    {
      KqjText t(ES_read_attribute_title(operation, ES_ATT_STRING, seq));
      title = kqj_locale_text(t.get());
    }
    if (title != kGeneratedOn) continue;
    TEXT_t raw = nullptr;
    ES_read_attribute_value(operation, ES_ATT_STRING, seq, &raw);
    KqjText v(raw);
    const std::string value = kqj_locale_text(v.get());
    for (const char* build : kEarlyQj2Builds)
      if (begins_with(value, build)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The QJ1 -> QJ2 step
// ---------------------------------------------------------------------------
namespace {

using Orv::PARAM;
constexpr int kNone = Orv::PARAM_STATE_NONE;
constexpr int kOwn = Orv::PARAM_STATE_OWN;
constexpr double kZero = 1e-10;
constexpr int kTypeObsolete = 104;
constexpr int kTypeNumericText = 106;
constexpr int kTypeEmptyCheck = 14;
// This and the next constant are positions in RM__record_type_codes, not codes: rm503 and rm424
// get the table's entry.
constexpr int kParentLinks = 1882;
constexpr int kNoRecords = 176;

bool is_turning_tool_type(int type) { return type == 3 || type == 4 || type == 5 || type == 9; }

}  // namespace

// Makes the surface speed mode agree with the units of the part: mode 2 becomes 1 where the units
// are 1, and mode 1 becomes 2 where they are 0. For both surface modes, changed or not, the speed
// of 4005 is then copied to 4012. Other modes leave the operation as it was.
void KQJ2_cam_fix_spindle_mode_units(PARAM* op) {
  const double speed = op->AskReal(4005);
  if (op->AskState(4008) == kNone) return;
  const int mode = op->AskInt(4008);
  const int units = PART_ask_units(CONTEXT_ask_work_part());
  if (mode == 2 && units == 1)
    op->SetInt(4008, 1);
  else if (mode == 1 && units == 0)
    op->SetInt(4008, 2);
  else if (mode != 1 && mode != 2)
    return;
  op->SetReal(4012, speed);
  // A zero speed is still copied to 4012 but leaves the switch 4013 as it is.
  if (std::fabs(speed) > kZero && op->AskState(4013) != kNone) op->SetInt(4013, 1);
}

// Moves 233 and 234 to 1041 and 1108, provided 230 is on and, outside the WEOP class, also own.
// With 233 = 5 and 234 = 1 the result is 1041 = 5 and 1108 = 1. With 234 = 0 the 5 is dropped:
// 1041 stays and 1108 becomes 0. Both sources are reset either way.
void KQJ2_cam_move_engage_params(PARAM* op) {
  const bool weop = kqj_is_a(op, Orv::WEOPClassId);
  if (!weop && !kqj_is_a(op, Orv::PMOPClassId)) return;
  if (op->AskInt(230) == 0 || !(op->AskState(230) == kOwn || weop)) return;
  if (op->AskInt(234) != 0 && op->AskInt(233) != 0) op->SetInt(1041, op->AskInt(233));
  op->Reset(233);
  if (const int v = op->AskInt(234); v != 0) {
    op->SetInt(1108, v);
  } else {
    // Writing 2 first makes the 0 a change of value even where 1108 already reads 0.
    op->SetInt(1108, 2);
    op->SetInt(1108, 0);
  }
  op->Reset(234);
}

// The targets depend on the tool type, so an operation without a tool keeps its parameters. For a
// tool not of type 4, own values 2686 = 1 and 2687 = 7 become 1107 = 1 and 1040 = 7, and both
// sources are reset. The sources 2690 to 2693 are copied without a reset.
void KQJ2_cam_move_tool_offset_params(PARAM* op) {
  const tag_t tool = op->AskTool();
  if (tool == NULL_TAG) return;
  const bool type4 = CUTTER_ask_type(tool) == 4;
  // A switch is read before its own value goes, so that an offset it switches on moves
  // with it.
  auto move = [op](int from, int to, bool remove) {
    if (op->AskState(from) != kOwn || op->AskInt(from) == 0) return;
    op->SetInt(to, op->AskInt(from));
    if (remove) op->Reset(from);
  };
  auto move_switched = [op](bool switch_on, int from, int to, bool remove) {
    // The offset must be own, but its switch need not be: switch_on is the value read whatever the
    // state. An offset of 0 is copied too, unlike a switch of 0.
    if (op->AskState(from) != kOwn || !switch_on) return;
    op->SetInt(to, op->AskInt(from));
    if (remove) op->Reset(from);
  };
  const bool on2686 = op->AskInt(2686) != 0;
  move(2686, type4 ? 1148 : 1107, true);
  move_switched(on2686, 2687, type4 ? 1147 : 1040, true);
  const bool on2688 = op->AskInt(2688) != 0;
  move(2688, type4 ? 1152 : 1108, true);
  move_switched(on2688, 2689, type4 ? 1151 : 1041, true);
  const bool on2690 = op->AskInt(2690) != 0;
  move(2690, 1150, false);
  move_switched(on2690, 2691, 1149, false);
  const bool on2692 = op->AskInt(2692) != 0;
  move(2692, 1154, false);
  move_switched(on2692, 2693, 1153, false);
}

void KQJ2_cam_fix_planar_mill_params(PARAM* op) {
  // Only an associated object that exists and fails the test turns 2401 from 1 to -1; a missing
  // one changes nothing.
  if (RM_ask_entity_subtype(op->ask_tag()) == 110 && op->AskState(341) == kOwn && op->AskInt(341) == 1 &&
      op->AskState(2401) != kNone && op->AskInt(2401) == 1) {
    Orv::OM::Object* associated = PMOP_ask_associated_object(op);
    if (associated != nullptr && !PMOP_test_associated_object(associated)) op->SetInt(2401, -1);
  }
  // Attribute 9 is added when feeds 17 and 18 differ and 18 is above zero: 80 against 100 adds it,
  // 100 against 100 does not.
  if (op->AskInt(300) == 5 && op->AskState(654) != kNone && op->AskInt(654) == 0) {
    const double feed18 = CPARAM_feed_value_ask_value(op->AskObject(18));
    if (feed18 > 0.0) {
      Orv::OM::Object* feed17 = op->AskObject(17);
      if (feed17 != nullptr && std::fabs(CPARAM_feed_value_ask_value(feed17) - feed18) > kZero)
        CAM_add_attr(op->ask_tag(), 9);
    }
  }
}

// Places up to four points at a distance from the spindle origin, the first two rows along x and
// the last two along y. Origin (0, 0, 10), x axis (1, 0, 0) and distance 50 give (50, 0, 10).
void KQJ2_cam_create_spindle_points(PARAM* object) {
  double origin[3], x[3], y[3], z[3];
  TURN_ask_spindleCS(object, origin, x, y, z);
  struct Triple {
    int on, point, distance;
    bool along_y;
  };
  static constexpr Triple kTriples[] = {
      {2561, 2562, 2563, false}, {2564, 2565, 2566, false}, {2555, 2556, 2557, true}, {2558, 2559, 2560, true}};
  for (const Triple& t : kTriples) {
    // A row whose point is already set is skipped, so a second call neither replaces a point nor
    // makes another.
    if (object->AskInt(t.on) == 0 || object->AskTag(t.point) != NULL_TAG) continue;
    const double d = object->AskLength(t.distance);
    const double* axis = t.along_y ? y : x;
    const double at[3] = {origin[0] + d * axis[0], origin[1] + d * axis[1], origin[2] + d * axis[2]};
    object->SetTag(t.point, ES_create_point_condemned(at));
  }
}

void KQJ2_cam_convert_turning_angle(PARAM* op) {
  if (op->AskState(2762) != kOwn || op->AskState(2763) != kOwn) return;
  // Degrees become radians at every checking level: a diagnostic setting must not
  // leave degrees in a radian parameter.
  op->SetReal(2763, op->AskReal(2763) * 0.01745329251994328);
}

// Moves the first item 8023 to the end of its section, which stops before the next item 1011, 8035
// or 8036, or at the end of the list. The codes 8023, 5, 7, 1011 become 5, 7, 8023, 1011.
void KQJ2_cam_move_tool_item_8023(PARAM* tool) {
  KqjPool pool("QJ1->QJ2 UI Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(tool->ask_tag(), pool.get(), &count, &items);
  int at = -1;
  for (int i = 0; i < count && at < 0; ++i)
    if (items[i].code == 8023) at = i;
  if (at < 0) return;
  int to = count - 1;
  for (int i = at + 1; i < count; ++i) {
    if (items[i].code == 1011 || items[i].code == 8035 || items[i].code == 8036) {
      to = i - 1;
      break;
    }
  }
  // The items between move one place forward and keep their order. Where to equals at, the range
  // is a single item and nothing moves.
  std::rotate(items + at, items + at + 1, items + to + 1);
  cam_write_dialog_custom_data(tool->ask_tag(), count, items);
}

// Replaces three values of the tool by a holder object listed in 1062. One own value is enough and
// the others count as 0: a tool with only 1046 = 40 gets diameter 40, height 0 and taper 0.
void KQJ2_cam_create_tool_holder(PARAM* tool) {
  if (!kqj_is_exactly(tool, Orv::CUTTERClassId)) return;
  if (tool->AskState(1046) != kOwn && tool->AskState(1047) != kOwn && tool->AskState(1048) != kOwn) return;
  const double diameter = tool->AskState(1046) == kOwn ? tool->AskLength(1046) : 0.0;
  const double height = tool->AskState(1047) == kOwn ? tool->AskLength(1047) : 0.0;
  const double taper = tool->AskState(1048) == kOwn ? tool->AskReal(1048) : 0.0;
  Orv::HOLDER* holder = Orv::HOLDERFactory::object(tool->ask_tag());
  if (holder == nullptr) return;  // no holder: the tool keeps its values
  holder->SetDiameter(diameter);
  holder->SetHeight(height);
  holder->SetTaperAngle(taper);
  holder->SetCornerRadius(0.0);
  PARAM_append_tag_to_vla(tool, 1062, holder->ask_tag());
  // The sources are reset last, once the holder has their values and the tool lists it.
  tool->Reset(1046);
  tool->Reset(1047);
  tool->Reset(1048);
}

// Gives tools of types 3, 4, 5 and 9 the spindle matrix as workspace; a tool with its own 1050
// keeps what it has.
void KQJ2_cam_set_turning_tool_workspace(PARAM* tool) {
  if (!is_turning_tool_type(CUTTER_ask_type(tool->ask_tag())) || tool->AskState(1050) == kOwn) return;
  double matrix[9];
  TURN_ask_spindleCS_matrix(nullptr, matrix);
  CUTTER_set_tool_workspace(tool->ask_tag(), matrix);
}

// Each pair is a value and its switch. Where the value is present but not the tool's own, a switch
// at 1 goes to 0; with an own value the switch stays.
void KQJ2_cam_reset_library_tool_flags(PARAM* tool) {
  if (!CUTTER_is_library_tool(tool->ask_tag())) return;
  static constexpr int kPairs[][2] = {{1040, 1107}, {1147, 1148}, {1149, 1150}, {1041, 1108}, {1151, 1152}, {1153, 1154}};
  for (const auto& pair : kPairs) {
    const int state = tool->AskState(pair[0]);
    if (state == kOwn || state == kNone) continue;
    if (tool->AskState(pair[1]) != kNone && tool->AskInt(pair[1]) == 1) tool->SetInt(pair[1], 0);
  }
}

// Replaces items 4083 and 0 by a block at the head of the list. The codes 4083, 1000, 12, 0 become
// 4094, 4096, 4097, 4095, 1000, 12. Item 4096 appears only for a removed 4083 and 4097 only for a
// removed 0. A list with neither code is not written.
void KQJ2_cam_convert_tool_boundary_items(tag_t entity) {
  if (!kqj_is_a(CSO_ask_object_of_tag(entity), Orv::PARAMClassId)) return;
  KqjPool pool("QJ1->QJ2 UI_TBND Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(entity, pool.get(), &count, &items);
  std::vector<CAM_item_id_s> rest;
  bool removed_4083 = false, removed_0 = false;
  for (int i = 0; i < count; ++i) {
    const int code = items[i].code;
    if (code != 4083 && code != 0) {
      rest.push_back(items[i]);
      continue;
    }
    (code == 4083 ? removed_4083 : removed_0) = true;
    // An item 1000 straight after a removed item goes with it; the new block ends with a 1000 of
    // its own.
    if (i + 1 < count && items[i + 1].code == 1000) ++i;
  }
  if (!removed_4083 && !removed_0) return;
  std::vector<CAM_item_id_s> list;
  auto add = [&list](int code) {
    CAM_item_id_s item{};
    item.code = code;
    list.push_back(item);
  };
  add(4094);
  if (removed_4083) add(4096);
  if (removed_0) add(4097);
  add(4095);
  add(1000);
  list.insert(list.end(), rest.begin(), rest.end());
  cam_write_dialog_custom_data(entity, static_cast<int>(list.size()), list.data());
}

void KQJ2_cam_convert_fbm_geometry(tag_t part) {
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeGroup, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeGroup, &entity)) {
    if (RM_ask_entity_subtype(entity) != 160) continue;
    auto* geometry = dynamic_cast<Orv::FBM_geom*>(CSO_ask_object_of_tag(entity));
    if (geometry == nullptr || geometry->AskConverted()) continue;
    // The reset comes before the current value is read, so the value list gets what holds after
    // it.
    geometry->ResetGeometry();
    const int current = geometry->AskCurrentValue();
    geometry->SetValueList(1, &current);
    {
      KqjText text(TEXT_init_string("True;"));
      const TEXT_s* texts[1] = {text.get()};
      geometry->SetTextList(1, texts);
    }
    std::vector<Orv::OM::Object*> members;
    std::set<Orv::OM::Object*> seen;
    // Stops at a member already seen, so a ring of members cannot loop. All are gathered before
    // SetMembers writes.
    for (Orv::OM::Object* m = geometry->AskNextMember(nullptr); m != nullptr && seen.insert(m).second;
         m = geometry->AskNextMember(m))
      members.push_back(m);
    if (members.empty()) continue;
    HostArray<Orv::OM::Object*> stored(storage_or_raise(
        static_cast<Orv::OM::Object**>(SM_alloc(members.size() * sizeof(Orv::OM::Object*))), kSource, __LINE__,
        "the members of a feature geometry"));
    std::copy(members.begin(), members.end(), stored.get());
    geometry->SetMembers(0, static_cast<int>(members.size()), stored.get());
  }
}

// Gathers first and logs afterwards, so the cursor does not move over the type while its entities
// are being logged. An entity counts as empty when rm503 reports 0 records; those in a state other
// than 3 or already logged are passed over.
void KQJ2_cam_delete_empty_type14(tag_t part) {
  std::vector<tag_t> empty;
  RM_type_cursor_t cursor{};
  std::set<tag_t> seen;
  for (tag_t entity = RM_start_type_cycle_in_part(part, kTypeEmptyCheck, &cursor);
       entity != NULL_TAG && seen.insert(entity).second; entity = RM_next_entity_by_type(&cursor)) {
    int state = 0;
    rm510(&entity, &state);
    if (state != 3 || UPDATE_is_entity_logged_to_delete(entity)) continue;
    int code = RM__record_type_codes[kNoRecords];
    if (rm503(&entity, &code, nullptr) == 0) empty.push_back(entity);
  }
  for (tag_t e : empty) UPDATE_log_entity_to_delete(e);
}

// Copies text 2020 to the integer 1038 when CAM_isnumeric accepts it with kind 0, so "25" gives
// 25. The text itself stays.
void KQJ2_cam_convert_numeric_text_2020(tag_t part) {
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeNumericText, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeNumericText, &entity)) {
    if (RM_ask_entity_subtype(entity) != 2) continue;
    PARAM* object = kqj_param_of(entity);
    if (object == nullptr) continue;
    char text[CAM_ITEM_TEXT_SIZE] = {};
    object->AskText(2020, text);
    text[CAM_ITEM_TEXT_SIZE - 1] = '\0';
    int kind = -1;
    if (!CAM_isnumeric(text, &kind) || kind != 0) continue;
    const long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, strtol can return more than an int holds: 3000000000 is skipped
    // instead of being cut by the cast. The lower limit is a subtraction because 2147483648 does
    // not fit a 32-bit long.
    if (value < -2147483647L - 1 || value > 2147483647L) continue;  // not an integer parameter value
    object->SetInt(1038, static_cast<int>(value));
  }
}

namespace {

// The caller's data of the parameter-tree walk that replaces a parent.
struct ParentSwap {
  // With 1 the visitor also walks the parameters of the objects that SO_is_so accepts.
  int descend;
  tag_t old_parent;
  tag_t new_parent;
  // Belongs to the caller and is shared by the nested walks, so an object reached along two paths
  // is handled once.
  std::set<const Orv::OM::Object*>* seen;
};

// The first visitor of the walk: it never stops it.
bool kqj2_cam_return_false(Orv::OM::Object*, void*) { return false; }

// Replaces the old parent in each matching object the walk meets, then starts a nested walk with
// the same context. The object enters seen before that, so objects that refer to each other do not
// recurse without end.
bool replace_parent_visitor(Orv::OM::Object* item, void* context) {
  auto* swap = static_cast<ParentSwap*>(context);
  if (item == nullptr || !swap->seen->insert(item).second) return false;
  const tag_t tag = item->GetTag();
  if (SO_is_an_ip_so(tag, false)) SO_replace_parents(tag, swap->old_parent, swap->new_parent, 1);
  if (swap->descend == 1 && SO_is_so(tag)) {
    if (Orv::SO_parms* parms = SO_ask_parms(tag))
      CM_traverse_object(parms, kqj2_cam_return_false, replace_parent_visitor, swap);
  }
  return false;
}

}  // namespace

// Lets parent links name an occurrence in place of the entity itself. A parent that is already a
// light occurrence is only promoted; another parent with exactly one occurrence is exchanged for
// it.
void KQJ2_cam_fix_interpart_parents(tag_t part) {
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &entity)) {
    int code = RM__record_type_codes[kParentLinks];
    const int records = rm503(&entity, &code, nullptr);
    for (int r = 1; r <= records; ++r) {
      tag_t so = NULL_TAG;
      rm424(&entity, &code, &r, &so);
      if (so == NULL_TAG || !SO_is_an_ip_so(so, true)) continue;
      // A set, so a parent listed twice is treated once, and a copy, because the loop below
      // changes the parents.
      std::set<tag_t> parents;
      {
        HostArray<tag_t> list;
        SO_ask_parents(so, 20, list.count_out(), list.out());
        parents.insert(list.get(), list.get() + list.count());
      }
      for (tag_t parent : parents) {
        if (OCC_is_lw_occurrence(parent)) {
          OCC_promote_lwo(parent);
          continue;
        }
        Orv::OM::Object* object = TAG_ask_pointer_of_tag(parent);
        if (object == nullptr || OM_is_stub(object)) continue;
        HostArray<tag_t> occurrences;
        OCC_ask_occurrences_of_entity(parent, occurrences.count_out(), occurrences.out());
        // With no occurrence there is nothing to put in the parent's place, and with two or more
        // the choice is not unique.
        if (occurrences.count() != 1) continue;
        const tag_t occurrence = occurrences[0];
        if (OCC_is_lw_occurrence(occurrence)) OCC_promote_lwo(occurrence);
        Orv::SO_parms* parms = SO_ask_parms(so);
        if (parms == nullptr) continue;
        // New for each parent, because the objects visited for one parent must be visited again
        // for the next.
        std::set<const Orv::OM::Object*> seen;
        ParentSwap swap{1, parent, occurrence, &seen};
        CM_traverse_object(parms, kqj2_cam_return_false, replace_parent_visitor, &swap);
      }
    }
  }
}

}  // namespace varnel::cam

void KQJ2_cam_convert() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  // Both switches are read once per process, the first time the step runs.
  const bool full_tool_change = kEnvUseToolchangeSpindleUde.defined();
  const bool feeds_speeds = kEnvUseFeedsSpeedsData.defined();
  CamStepFrame frame(FrameOrder::MappingThenUpdate);

  kqj_for_each_operation(part, [&](tag_t, Orv::PARAM* op) {
    if (op == nullptr) return;
    // Has to come before the path events: it copies 4005 to 4012, and a maximum speed read from a
    // spindle event must be the later write.
    KQJ2_cam_fix_spindle_mode_units(op);
    KQJ2_cam_convert_path_events(op, full_tool_change, feeds_speeds);
    // Comes before the tool offset step, since both can write 1041 and 1108; for a tool not of
    // type 4 the values from 2688 and 2689 are the ones that remain.
    KQJ2_cam_move_engage_params(op);
    KQJ2_cam_convert_cutcom_events(op);
    KQJ2_cam_move_tool_offset_params(op);
    switch (op->AskTypeCode()) {
      case 110:
        KQJ2_cam_fix_planar_mill_params(op);
        break;
      case 510:
      case 520:
        KQJ2_cam_create_spindle_points(op);
        KQJ2_cam_convert_turning_angle(op);
        break;
      case 530:
        KQJ2_cam_convert_turning_angle(op);
        break;
      default:
        break;
    }
  });

  tag_t tool = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG; cam_cycle_live_entities(part, kTypeTool, &tool)) {
    Orv::PARAM* cutter = kqj_param_of(tool);
    if (!kqj_is_exactly(cutter, Orv::CUTTERClassId)) continue;
    KQJ2_cam_move_tool_item_8023(cutter);
    KQJ2_cam_create_tool_holder(cutter);
    KQJ2_cam_set_turning_tool_workspace(cutter);
    KQJ2_cam_reset_library_tool_flags(cutter);
  }

  tag_t group = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeGroup, &group); group != NULL_TAG;
       cam_cycle_live_entities(part, kTypeGroup, &group)) {
    const int subtype = RM_ask_entity_subtype(group);
    if (subtype == 50) KQJ2_cam_convert_tool_boundary_items(group);
    // Groups of subtype 65 get the same points as operations of types 510 and 520.
    if (subtype == 65)
      if (Orv::PARAM* object = kqj_param_of(group)) KQJ2_cam_create_spindle_points(object);
  }

  tag_t obsolete = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeObsolete, &obsolete); obsolete != NULL_TAG;
       cam_cycle_live_entities(part, kTypeObsolete, &obsolete))
    UPDATE_log_entity_to_delete(obsolete);

  KQJ2_cam_convert_fbm_geometry(part);
  KQJ2_cam_delete_empty_type14(part);
  KQJ2_cam_convert_numeric_text_2020(part);
  KQJ2_cam_fix_interpart_parents(part);
}

// Turns 278 from 0 to 3 in operations of type 110 or 260 that have 300 at 4 and come from an early
// QJ2 build. Once 278 is 3 the test for 0 fails, so a second run changes nothing.
void KQJ2_cam_fix_generated_params() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  CamStepFrame frame(FrameOrder::MappingThenUpdate);
  kqj_for_each_operation(part, [](tag_t, Orv::PARAM* operation) {
    if (operation == nullptr) return;
    const int code = operation->AskTypeCode();
    if (code != 110 && code != 260) return;
    if (operation->AskInt(300) != 4 || operation->AskState(278) == Orv::PARAM_STATE_NONE || operation->AskInt(278) != 0)
      return;
    // Asked last, because it searches the string attributes while the tests before it are plain
    // parameter reads.
    if (KQJ2_cam_generated_by_early_qj2(operation->ask_tag())) operation->SetInt(278, 3);
  });
}
