// The V17 to V18 CAM release step: renumbered dialog items of every CAM object kind,
// machine coordinate systems of turning groups, drive-method stepovers, turning angles,
// old-operation event lists, smart plane directions of V16 owners, feed display codes,
// and the removal of obsolete entities and orphan tools.
#include "cam_objects/k180_cam.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {

// The count of exceptions in flight is taken at construction and handed to give_back in the
// destructor, which can compare it to tell normal scope exit from unwinding.
ScopedPool::ScopedPool(const char* label, int granularity)
    : pool_(CMEM_private_create_pool(label, granularity)), uncaught_(std::uncaught_exceptions()) {}
// An error from deleting the pool may leave this destructor, hence noexcept(false). The member is
// cleared before the call, so the pool is given back at most once.
ScopedPool::~ScopedPool() noexcept(false) {
  void* p = std::exchange(pool_, nullptr);
  if (p != nullptr) give_back("CMEM_private_delete_pool", uncaught_, [p] { CMEM_private_delete_pool(p); });
}

// Null stands for a null tag, a tag without an object and an object of another class alike, so one
// test in the caller covers all three.
Orv::PARAM* param_of_tag(tag_t tag) {
  if (tag == NULL_TAG) return nullptr;
  return dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(tag));
}

namespace {

constexpr int kTypeObsolete = 126;
constexpr int kTypeMethodObject = 128;
constexpr int kTypeListedObject = 106;
constexpr int kTypeOldEvents = 116;
constexpr int kTypeGeneral51 = 51;

struct ItemMap {
  int from, to;
};
// No target code is also a source, so the order of the entries does not matter and a renumbered
// item is not mapped again.
constexpr ItemMap kV18Items[] = {{2007, 4126}, {2008, 4127}, {4078, 4139}};

struct CodeMap {
  int from, to;
};
// Here sources run from 1 to 7 and targets start at 31, so the two ranges do not overlap. A code
// outside 1 to 7 is left unchanged.
constexpr CodeMap kFeedDisplayCodes[] = {{1, 211}, {2, 36}, {3, 31}, {4, 186}, {5, 181}, {6, 42}, {7, 37}};

// The smart directions of an operation that V16 owners may hold the wrong way round.
constexpr int kSmartDirectionIndexes[] = {1202, 1209, 1212, 1213, 1214, 1215, 1216};

bool holds(const Orv::PARAM* object, int index) { return object->AskState(index) == Orv::PARAM_STATE_OWN; }

// Length `to` takes length `from` when the object holds `from`, which is given up.
void move_length(Orv::PARAM* object, int from, int to) {
  // An inherited `from` is ignored, so `to` is not overwritten with another object's value. The
  // copy comes before the reset, which gives up the source.
  if (!holds(object, from)) return;
  object->SetLength(to, object->AskLength(from));
  object->Reset(from);
}

// Treats each tool of the part, the walk moving on before the tool is treated (a tool
// may go).
void convert_tools(tag_t part) {
  tag_t next = NULL_TAG;
  cam_cycle_live_entities(part, kTypeTool, &next);
  while (next != NULL_TAG) {
    const tag_t entity = next;
    cam_cycle_live_entities(part, kTypeTool, &next);
    Orv::OM::Object* object = CSO_ask_object_of_tag(entity);
    // Only an exact cutter class is kept; a tool entity with no object or with one of another
    // class is logged for deletion.
    if (object == nullptr || object->GetClassId() != Orv::CUTTERClassId) {
      UPDATE_log_entity_to_delete(entity);
      continue;
    }
    auto* tool = static_cast<Orv::CUTTER*>(object);
    bool has_parent = false;
    const int positions = tool->AskParentCount();
    // A parent position may be empty, so the count alone proves nothing; the search ends at the
    // first real parent.
    for (int i = 0; i < positions && !has_parent; ++i) has_parent = tool->AskParentAt(i) != nullptr;
    if (has_parent) {
      K180_cam_remap_dialog_items(entity);
    } else if (tool->AskMemberCount() != 0) {
      // A tool without a parent that still has members must not be deleted, so it is attached to
      // the group from SETUP_ask_mct_null, provided there is one.
      if (Orv::PARAM* group = SETUP_ask_mct_null()) tool->Attach(group, 2, group->AskParent());
    } else {
      tool->Delete();
    }
  }
}

}  // namespace
}  // namespace varnel::cam

using namespace varnel::cam;

void K180_cam_read_dialog_custom_data(tag_t entity, void* pool, int* count, CAM_item_id_s** items) {
  // Reader and writer pass the same table of text-carrying items. The two must agree, so change
  // the table in both or in neither.
  cam_read_dialog_custom_data(entity, pool, count, items, kV18TextCarryingItems);
}

void K180_cam_write_dialog_custom_data(tag_t entity, int count, const CAM_item_id_s* items) {
  cam_write_dialog_custom_data(entity, count, items, kV18TextCarryingItems);
}

void K180_cam_remap_dialog_items(tag_t entity) {
  ScopedPool pool("V17->V18 Part Conversion");
  Orv::PARAM* object = param_of_tag(entity);
  if (object == nullptr) return;
  int count = 0;
  CAM_item_id_s* items = nullptr;
  K180_cam_read_dialog_custom_data(entity, pool.get(), &count, &items);
  bool write = false;
  for (int i = 0; i < count; ++i) {
    CAM_item_id_s& item = items[i];
    // These three codes keep their number but still force the list to be written again through the
    // V18 writer.
    if (item.code == 1001 || item.code == 4118 || item.code == 4119) write = true;
    for (const ItemMap& m : kV18Items) {
      if (item.code != m.from) continue;
      // Tested before the code is overwritten: an item 4078 becomes 4139 and also sets int 280 of
      // the object to 1.
      if (item.code == 4078) object->SetInt(280, 1);
      item.code = m.to;
      write = true;
      break;
    }
  }
  // An object whose list holds none of the affected codes is not written at all.
  if (write) K180_cam_write_dialog_custom_data(entity, count, items);
}

void K180_cam_delete_type126() {
  const tag_t part = CONTEXT_ask_work_part();
  for_each_live(part, kTypeObsolete, [](tag_t entity) { UPDATE_log_entity_to_delete(entity); });
}

void K180_cam_delete_extra_type51() {
  const tag_t part = CONTEXT_ask_work_part();
  bool first = true;
  for_each_live(part, kTypeGeneral51, [&first](tag_t entity) {
    // Only subtype 1 is thinned out: the first one the walk meets stays and the later ones are
    // logged for deletion.
    if (RM_ask_entity_subtype(entity) != 1) return;
    if (first)
      first = false;
    else
      UPDATE_log_entity_to_delete(entity);
  });
}

void K180_cam_convert_turning_mcs(tag_t group_tag) {
  Orv::PARAM* group = param_of_tag(group_tag);
  // The conversion sets index 64 itself, so a group that went through it before is passed over
  // here.
  if (group == nullptr || group->AskState(64) == Orv::PARAM_STATE_OWN) return;
  // The group's own system, else the one of the geometry group that supplies it.
  Orv::PARAM* source = group;
  if (!holds(group, 59)) {
    source = group->AskSupplier(59);
    if (source == nullptr || !Orv::OM::IsSubClass(source->GetClassId(), Orv::NCGEOMClassId)) return;
  }
  const tag_t csys = source->AskTag(59);
  double origin[3], axes[9];
  // Nothing has been changed up to this point, so a missing system or a failed evaluation leaves
  // the group as it was.
  if (csys == NULL_TAG || TURN__eval_scs_from_mcs_and_wcs(csys, origin, axes) != 1) return;
  group->SetInt(64, 2);
  // The nine axis values are three triples; the first two, at axes and axes + 3, are enough to
  // define the transform.
  const tag_t xform = XFORM_create_doubles(CONTEXT_ask_work_part(), 0, origin, axes, axes + 3, 1.0);
  group->SetTag(63, CSYSTEM_xform_create(xform, 2, NULL_TAG));
}

void K180_cam_move_stepover(Orv::PARAM* operation) {
  Orv::PARAM* dpm = SCOPR_ask_dpm(operation);
  if (dpm == nullptr) return;
  const int subtype = RM_ask_entity_subtype(dpm->GetTag());
  if (subtype != 110 && subtype != 140 && subtype != 160) return;
  const int stepover = dpm->AskInt(270);
  // Stepover 20 sends the value to 273 and stepover 60 to 276; 0 means there is no target and
  // nothing moves.
  const int to = stepover == 20 ? 273 : stepover == 60 ? 276 : 0;
  // A target the object already holds is not overwritten, and 272 is then kept as well.
  if (to == 0 || !holds(dpm, 272) || holds(dpm, to)) return;
  // Stored as a plain real although it is read as a length, so move_length, which writes a length,
  // does not fit here.
  dpm->SetReal(to, dpm->AskLength(272));
  dpm->Reset(272);
}

tag_t K180_cam_dup_event_entity(tag_t owner, tag_t events) {
  return PATH_ud_entity_dup(events, RM_ask_entity_subtype(events), owner);
}

void K180_cam_convert_oldopr_events(tag_t data) {
  Orv::OM::Object* object = CSO_ask_object_of_tag(data);
  if (object == nullptr || !Orv::OM::IsSubClass(object->GetClassId(), Orv::OLDOPR_dataClassId)) return;
  int listed_code = RM__record_type_codes[1586], refs_code = RM__record_type_codes[1882];
  int events_code = RM__record_type_codes[1883];
  const int n = rm503(&data, &listed_code, nullptr);
  for (int position = 1; position <= n; ++position) {
    tag_t listed = NULL_TAG;
    int status = 0, one = 1;
    et1750(&data, &position, &listed, &status);
    if (status != 0) continue;
    tag_t pset = et0136(&listed, &one);
    if (pset == NULL_TAG) continue;
    tag_t first = NULL_TAG, second = NULL_TAG;
    int first_count = 0, second_count = 0;
    // The event heads are read before the references are removed, so they are still at hand to be
    // duplicated and written back below.
    PATH_ud_entity_read(pset, &first, &first_count, &second, &second_count);
    // References to event entities go; a deleted record moves the later ones down.
    for (int record = 1; record <= rm503(&pset, &refs_code, nullptr);) {
      tag_t target = NULL_TAG;
      rm424(&pset, &refs_code, &record, &target);
      if (target != NULL_TAG && RM_is_rm_entity(target) && RM_ask_entity_type(target) == kTypeOldEvents)
        rm310(&pset, &refs_code, &record);
      else
        ++record;
    }
    // The loop holds addresses, so a duplicate replaces `first` or `second` in place and is the
    // one written below. Heads without such records are kept as they are.
    for (tag_t* events : {&first, &second})
      if (*events != NULL_TAG && rm503(events, &events_code, nullptr) > 0)
        *events = K180_cam_dup_event_entity(pset, *events);
    if (first != NULL_TAG || second != NULL_TAG)
      PATH_ud_entity_write(pset, first, first_count, second, second_count);
  }
}

int K180_cam_turn_tool_kind(Orv::PARAM* operation) {
  const tag_t tool = operation->AskTool();
  // The result -1 covers a missing tool and a tool type other than 3 or 4; K180_cam_fix_turning
  // lets it fall into its default angle.
  if (tool == NULL_TAG) return -1;
  TURN_tool_proc_s proc{};
  switch (CUTTER_ask_type(tool)) {
    case 3:
      TURNRF__map_turn_tool_to_proc(tool, 0, 0, &proc);
      break;
    case 4:
      // Type 4 also needs the operation's value at 2683, which is why the whole operation is
      // passed in and not just its tool.
      TURNRF__map_groove_tool_to_proc(tool, 0, 0, operation->AskInt(2683), &proc);
      break;
    default:
      return -1;
  }
  return TURN_acc_tla(&proc);
}

void K180_cam_fix_turning(Orv::PARAM* operation, int type_code) {
  // These two moves apply to both type codes that reach this function; the ones further down are
  // for 510 only.
  if (operation->AskInt(2590) == 0) move_length(operation, 3503, 3502);
  if (operation->AskInt(2596) == 0) move_length(operation, 3603, 3602);
  if (type_code == 520) {
    if (operation->AskState(2835) == Orv::PARAM_STATE_OWN) return;
    const int kind = K180_cam_turn_tool_kind(operation);
    // Kinds 3 and 5 give 0, kinds 4 and 8 give 270, and everything else gives 180, including the
    // -1 for no usable tool.
    const double angle = kind == 3 || kind == 5 ? 0.0 : kind == 4 || kind == 8 ? 270.0 : 180.0;
    operation->SetReal(2835, angle);
    return;
  }
  if (type_code != 510) return;
  if (operation->AskInt(2591) == 6) move_length(operation, 3514, 3512);
  if (operation->AskInt(2592) == 7) move_length(operation, 3523, 3522);
  if (operation->AskInt(2598) == 7) move_length(operation, 3623, 3622);
  if (holds(operation, 2836)) {
    const tag_t target = operation->AskTag(2836);
    // The reference is kept only if it is null, no live entity, or of type 217; an entity of
    // another type is dropped.
    if (target != NULL_TAG && RM_is_rm_entity(target) && RM_ask_entity_type(target) != 217) operation->Reset(2836);
  }
}

void K180_cam_fix_smart_plane_direction(tag_t direction, tag_t part, double tolerance) {
  if (direction == NULL_TAG || !SO_is_so(direction)) return;
  Orv::SO_parms* parms = SO_ask_parms(direction);
  if (parms == nullptr || !Orv::OM::IsSubClass(parms->GetClassId(), Orv::DIRR_plane_parmsClassId)) return;
  const tag_t owner = OM_ask_subobject_owner(direction);
  // Restricts the fix to owners marked V16 and neither V17.01 nor V18. Others hold directions that
  // need no rebuilding.
  if (!SO_is_v16_version_set(owner) || SO_is_v1701_version_set(owner) || SO_is_v18_version_set(owner)) return;
  const tag_t plane = OM_ask_tag(parms, Orv::DIRR_plane_parms::planeAttId);
  const int flip = OM_ask_int(parms, Orv::DIRR_plane_parms::flipAttId);
  tag_t rebuilt = DIRR_create_plane(part, 2, plane, flip);
  double now[3], made[3];
  DIRR_ask_direction(direction, now);
  DIRR_ask_direction(rebuilt, made);
  double squared = 0.0;
  // Squared distance between the stored and the rebuilt vector: (0, 0, 1) against (0, 0, -1) gives
  // 4, far above any small tolerance squared, while equal vectors give 0.
  for (int i = 0; i < 3; ++i) squared += (now[i] - made[i]) * (now[i] - made[i]);
  if (squared > tolerance * tolerance) {
    // The stored direction points the other way: the flip is inverted.
    UPDATE_log_entity_to_delete(rebuilt);
    rebuilt = DIRR_create_plane(part, 2, plane, flip != 0 ? 0 : 1);
  }
  // Reached in both cases: the stored direction takes over the parameters of the rebuilt one,
  // whether or not its flip had to be inverted.
  SO_replace_parms(direction, rebuilt);
}

void K180_cam_fix_smart_directions(Orv::PARAM* operation) {
  const double tolerance = EQ_ask_number_tolerance();
  const tag_t part = RM_ask_current_part();
  varnel::HostArray<int> indexes;
  operation->AskClassIndexes(indexes.count_out(), indexes.out());
  for (int i = 0; i < indexes.count(); ++i) {
    const int index = indexes[i];
    if (std::find(std::begin(kSmartDirectionIndexes), std::end(kSmartDirectionIndexes), index) ==
        std::end(kSmartDirectionIndexes))
      continue;
    PARAM_attribute_s description{};
    // Type 9 is the tag type, as in copy_value of the V17 step; the check must come before AskTag
    // is used on the index.
    if (!PARAM_ask_att_by_index(operation, index, &description) || description.type_code != 9) continue;
    K180_cam_fix_smart_plane_direction(operation->AskTag(index), part, tolerance);
  }
}

void K180_cam_clear_path_display(tag_t entity) {
  Orv::PARAM* object = param_of_tag(entity);
  // Only the object's own display is changed, so one inherited from another object stays as it is.
  if (object == nullptr || !holds(object, 5)) return;
  if (auto* display = dynamic_cast<Orv::CPARAM_display*>(object->AskObject(5))) display->SetSlotValue(10, 0.0);
}

void K180_cam_map_feed_display_code(Orv::PARAM* object, int index) {
  auto* feed = dynamic_cast<Orv::CPARAM_feed_value*>(object->AskObject(index));
  if (feed == nullptr) return;
  const int code = feed->AskDisplayCode();
  for (const CodeMap& m : kFeedDisplayCodes) {
    if (m.from != code) continue;
    feed->SetDisplayCode(object, index, static_cast<short>(m.to));
    // The changed feed is set again at its index after the new code is in place; code 4, for
    // example, is stored as 186.
    object->SetObject(index, feed);
    return;
  }
}

void K180_cam_map_feed_display_codes(tag_t entity) {
  Orv::PARAM* object = param_of_tag(entity);
  if (object == nullptr || !Orv::OM::IsSubClass(object->GetClassId(), Orv::NCMTHDClassId)) return;
  // Covers feed indexes 9 to 19, both included. Inherited feeds are skipped, because changing them
  // here would reach into the object that supplies them.
  for (int index = 9; index <= 19; ++index)
    if (holds(object, index)) K180_cam_map_feed_display_code(object, index);
}

void K180_cam_convert() {
  const tag_t part = CONTEXT_ask_work_part();
  CamStepFrame frame(FrameOrder::MappingThenUpdate);
  K180_cam_delete_type126();
  for_each_live(part, kTypeGroup, [](tag_t group) {
    K180_cam_remap_dialog_items(group);
    if (RM_ask_entity_subtype(group) == 60) K180_cam_convert_turning_mcs(group);
  });
  for_each_live(part, kTypeOperationData, [](tag_t data) {
    // Done before the operation is looked up, so a data object without operations still gets its
    // dialog items renumbered.
    K180_cam_remap_dialog_items(data);
    int position = 1, status = 0;
    tag_t operation_tag = NULL_TAG;
    et0148(&data, &position, &operation_tag, &status);
    if (status != 0) return;
    Orv::PARAM* operation = param_of_tag(operation_tag);
    if (operation == nullptr) return;
    switch (const int type_code = operation->AskTypeCode()) {
      case 210:
      case 211:
        K180_cam_move_stepover(operation);
        break;
      case 220:
      case 461:
        K180_cam_convert_oldopr_events(data);
        break;
      case 510:
      case 520:
        K180_cam_fix_turning(operation, type_code);
        break;
      default:
        break;
    }
    // Runs for all type codes, after the type-specific fixes.
    K180_cam_fix_smart_directions(operation);
  });
  for_each_live(part, kTypeTask, [](tag_t task) { K180_cam_remap_dialog_items(task); });
  for_each_live(part, kTypeMethodObject, [](tag_t entity) {
    K180_cam_remap_dialog_items(entity);
    K180_cam_clear_path_display(entity);
    K180_cam_map_feed_display_codes(entity);
  });
  for_each_live(part, kTypeListedObject, [](tag_t entity) { K180_cam_remap_dialog_items(entity); });
  // Tools come after groups and operations, and only those with a parent get their dialog items
  // renumbered; the rest are attached or removed.
  convert_tools(part);
  frame.update_on();
  K180_cam_delete_extra_type51();
}
