// The V16 to V17 CAM release step: user-defined event heads, entity subtypes of data
// objects, surface-contour, drilling and turning fixes, the wire-EDM conversion
// (geometry groups, trim-finish operations, tabs and inherited values), mounting
// points and stock offsets of groups, and the removal of empty leftovers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cam_objects/k180_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

constexpr const char* kSource = "varnel/no/ind/k170_cam";
constexpr int kTypeEvents = 116;
constexpr int kTypeGeneral14 = 14;
// A wire-EDM data object converted before holds this as its own length 918.
constexpr double kWedmMarker = -5877.0;
// Kind given to the copy made by add_trim_finish. K170_cam_convert_wedm also looks for it among a
// group's members to recognise a part that was converted before.
constexpr int kTrimFinishKind = 8;

// True just for a value stored on the object itself. Inherited and supplied values do not count,
// so the fixes below leave values that belong to another object alone.
bool holds(const Orv::PARAM* object, int index) { return object->AskState(index) == Orv::PARAM_STATE_OWN; }
// Accepts null and answers false, so a caller may pass a missing geometry group without testing it
// first.
bool is_a(const Orv::OM::Object* object, Orv::OM::ClassId cls) {
  return object != nullptr && Orv::OM::IsSubClass(object->GetClassId(), cls);
}
// Any of the four wire-EDM geometry classes. K170_cam_convert_wedm climbs the parents with it and
// stops at the first group of another class.
bool is_wedm_geometry(const Orv::OM::Object* group) {
  return is_a(group, Orv::WEDM_extClassId) || is_a(group, Orv::WEDM_intClassId) ||
         is_a(group, Orv::WEDM_openClassId) || is_a(group, Orv::WEDM_nocoreClassId);
}
void set_entity_subtype(Orv::OM::Object* object, int subtype) {
  if (object != nullptr) OM_set_int(object, Orv::RM_entity::entity_subtypeAttId, subtype);
}
// A plain int attribute of a parameter object, 0 while the object has none.
int template_int(const Orv::PARAM* object, const Orv::OM::AttributeId& att) {
  return OM_is_opt_att_present(object, att) ? OM_ask_int(object, att) : 0;
}
// Looks up position 1 of the data entity's list. A non-zero status and a tag that is no parameter
// object both come back as null, which the callers take as nothing to convert.
Orv::PARAM* first_operation(tag_t data) {
  int position = 1, status = 0;
  tag_t operation = NULL_TAG;
  et0148(&data, &position, &operation, &status);
  return status == 0 ? param_of_tag(operation) : nullptr;
}
// The operations of a data entity's operation list.
std::vector<Orv::PARAM*> operations_of(tag_t data) {
  // Positions run from 1 to the record count. An entry whose lookup fails or that is no parameter
  // object is passed over, so the result can be shorter than n.
  std::vector<Orv::PARAM*> out;
  int code = RM__record_type_codes[zjhost::cam::kDataOperationsIndex];
  const int n = rm503(&data, &code, nullptr);
  for (int position = 1; position <= n; ++position) {
    int status = 0;
    tag_t operation = NULL_TAG;
    et0148(&data, &position, &operation, &status);
    if (status == 0)
      if (Orv::PARAM* p = param_of_tag(operation)) out.push_back(p);
  }
  return out;
}
tag_t data_entity_of(const Orv::PARAM* operation) {
  // The attribute is optional, so its presence is tested before the pointer is read. An operation
  // without it yields NULL_TAG.
  if (!OM_is_opt_att_present(operation, Orv::OPR::oper_dataAttId)) return NULL_TAG;
  return OM_ask_object_tag(static_cast<Orv::OM::Object*>(OM_ask_pointer(operation, Orv::OPR::oper_dataAttId)));
}

// Copies the group's own value of an index to the data object by its parameter type.
void copy_value(Orv::PARAM* group, Orv::PARAM* data, tag_t data_entity, int index) {
  PARAM_attribute_s description{};
  PARAM_ask_att_by_index(group, index, &description);
  // The type code selects the matching Ask and Set pair. A list goes through a temporary array, so
  // count and elements come from the same read.
  switch (description.type_code) {
    case 0:
      data->SetLogical(index, group->AskLogical(index));
      break;
    case 3:
      data->SetInt(index, group->AskInt(index));
      break;
    case 6:
      data->SetReal(index, group->AskReal(index));
      break;
    case 9: {
      const tag_t value = group->AskTag(index);
      data->SetTag(index, value);
      // Index 962 takes a second step: the same tag is also given to et0103 with the data entity,
      // with kind 7 when the group's axis type is 4 and kind 5 otherwise.
      if (index == 962) {
        const int kind = WEOP__ask_axis_type(group) == 4 ? 7 : 5;
        et0103(&data_entity, &value, &kind);
      }
      break;
    }
    case 14: {
      CamArray<int> values;
      group->AskIntList(index, values.count_out(), values.out());
      data->SetIntList(index, values.count(), values.get());
      break;
    }
    case 15: {
      CamArray<tag_t> values;
      group->AskTagList(index, values.count_out(), values.out());
      data->SetTagList(index, values.count(), values.get());
      break;
    }
    case 16:
      data->SetLength(index, group->AskLength(index));
      break;
    case 19: {
      CamArray<double> values;
      group->AskRealList(index, values.count_out(), values.out());
      data->SetRealList(index, values.count(), values.get());
      break;
    }
    default:
      // A type without a case leaves the data object unchanged and is reported. Indexes 105, 106
      // and 3105 are passed over without a report; the first two are texts, as add_trim_finish
      // shows.
      if (index != 105 && index != 106 && index != 3105) ERROR_note(kSource, __LINE__, "Unexpected param att type.");
      break;
  }
}

std::vector<int> class_indexes(const Orv::PARAM* object) {
  // The host array is released on return, so its elements are copied into a vector the caller can
  // sort and keep.
  CamArray<int> indexes;
  object->AskClassIndexes(indexes.count_out(), indexes.out());
  return std::vector<int>(indexes.get(), indexes.get() + indexes.count());
}

// Adds item 4120 to the dialog list of a kind-4 or kind-6 geometry group; false when
// the group has one already (the part was converted before).
bool add_item_4120(Orv::PARAM* group, int kind, void* pool) {
  const tag_t entity = group->GetTag();
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(entity, pool, &count, &items);
  // An empty dialog list counts as success: there is nothing to extend, and the caller goes on to
  // set its marker.
  if (count <= 0) return true;
  // The new item goes directly before the first 4053 for kind 4 or the first 4054 for kind 6, and
  // to the front when that code is absent. Either way a list converted before shows 4120 before
  // the loop can stop at the insertion code.
  const int insertion_code = kind == 4 ? 4053 : 4054;
  int at = 0;
  for (int i = 0; i < count; ++i) {
    if (items[i].code == 4120) return false;
    if (items[i].code == insertion_code) {
      at = i;
      // For kind 4 the found item is renumbered too: codes {10, 4053, 20} become {10, 4120, 4054,
      // 20}. For kind 6, {10, 4054, 20} becomes {10, 4120, 4054, 20}, so both kinds end with the
      // same pair.
      if (kind == 4) items[i].code = 4054;
      break;
    }
  }
  // Copied after the loop, so the list already carries the code changed there.
  std::vector<CAM_item_id_s> list(items, items + count);
  CAM_item_id_s added{};
  added.code = 4120;
  list.insert(list.begin() + at, added);
  cam_write_dialog_custom_data(entity, static_cast<int>(list.size()), list.data());
  return true;
}

// The trim-finish operation of a kind-4 cutoff operation, beside it in its groups.
void add_trim_finish(Orv::PARAM* operation, Orv::PARAM* geometry) {
  char name[CAM_ITEM_TEXT_SIZE];
  CAM_get_copy_of_name(operation->GetClassId(), "EXTERNAL_TRIM_FINISH", -1, name);
  Orv::PARAM* copy = operation->CopyOperation(name);
  if (copy == nullptr) return;
  // The texts at 106 and 105 are carried over from the operation explicitly, after CopyOperation
  // has given the copy its new name.
  for (int index : {106, 105}) {
    char text[CAM_ITEM_TEXT_SIZE] = {};
    operation->AskText(index, text);
    copy->SetText(index, text);
  }
  copy->LinkTo(operation);
  // The kind must be set on the copy: the check in K170_cam_convert_wedm finds an earlier
  // conversion by this value.
  WEOP__set_wedm_kind(copy, kTrimFinishKind);
  Orv::SETUP* setup = SETUP_ask_current_setup();
  // Program and machine groups are the operation's own and the geometry group is the caller's, but
  // the method group is the root of the current setup. A missing group is skipped, and the copy is
  // then not placed in that view.
  Orv::PARAM* groups[] = {operation->AskGroupOfKind(Orv::CAM_GROUP_PROGRAM),
                          setup != nullptr ? setup->AskRoot(Orv::CAM_GROUP_METHOD) : nullptr, geometry,
                          operation->AskGroupOfKind(Orv::CAM_GROUP_MACHINE)};
  for (Orv::PARAM* group : groups)
    if (group != nullptr) group->AddBeside(operation, copy);
}

// Tabs of a group: int list 968 marks the null tags of its tag list 955.
void mark_open_tabs(Orv::PARAM* group) {
  // Without tabs list 968 is left as it is, rather than being set to an empty list.
  if (WEOP__ask_num_tabs(group) < 1) return;
  CamArray<tag_t> tabs;
  group->AskTagList(955, tabs.count_out(), tabs.out());
  std::vector<int> open(static_cast<std::size_t>(tabs.count()));
  // Both lists stay parallel, one int for each tag: tabs {A, null, B} give {0, 1, 0}.
  for (int i = 0; i < tabs.count(); ++i) open[static_cast<std::size_t>(i)] = tabs[i] == NULL_TAG ? 1 : 0;
  group->SetIntList(968, tabs.count(), open.data());
}

// The geometry group's operations move to its parent, its own values go to the data
// object, and the group goes when it is left empty.
void dissolve_geometry_group(tag_t data_entity, Orv::PARAM* data, Orv::PARAM*& group) {
  // Collected before anything moves, because the same operations are needed again at the end, when
  // the group may already be gone.
  const std::vector<Orv::PARAM*> operations = operations_of(data_entity);
  // With no parent there is nowhere to move the operations, so they stay in the group, and the
  // member test below then keeps the group alive.
  if (Orv::PARAM* parent = group->AskParent()) {
    // The operations of the data entity's list share its data object and so its
    // geometry group; one that hangs in another geometry group (or in none) belongs
    // there: it is neither taken out of that group nor given the parent, and only the
    // operations the group holds move.
    for (Orv::PARAM* operation : operations) {
      // Accept is asked before Remove. An operation the parent refuses therefore keeps its place
      // in the group instead of ending up in neither.
      if (operation->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY) != group || !parent->Accept(operation, nullptr)) continue;
      group->Remove(operation);
      parent->Add(0, operation);
    }
  }
  // The host does not promise an order of a class's index list: sorted here for the search.
  std::vector<int> data_indexes = class_indexes(data);
  std::sort(data_indexes.begin(), data_indexes.end());
  // Runs before the group can be deleted. A value is copied when both classes know the index, the
  // group holds it and the data object does not, so a value the data object already holds wins
  // over the group's.
  for (int index : class_indexes(group)) {
    if (!std::binary_search(data_indexes.begin(), data_indexes.end(), index)) continue;
    if (holds(group, index) && !holds(data, index)) copy_value(group, data, data_entity, index);
  }
  // Read now for the same reason: both flags are merged into the operations after the group may
  // have been deleted.
  const int status = template_int(group, Orv::PARAM::template_statusAttId);
  const int propagate = template_int(group, Orv::PARAM::propagate_templateAttId);
  CamArray<Orv::PARAM*> members;
  group->AskMembers(members.out(), members.count_out());
  // Members are counted after the moves. The group may still hold operations from elsewhere or
  // ones the parent refused, and then it must stay.
  if (members.count() == 0) {
    group->Delete();
    // The pointer is a reference to the caller's variable. Clearing it tells K170_cam_convert_wedm
    // to leave the deleted group out of the pass fixes.
    group = nullptr;
  }
  int codes = RM__record_type_codes[kItemCodesIndex];
  for (Orv::PARAM* operation : operations) {
    const int own_status = template_int(operation, Orv::PARAM::template_statusAttId);
    const int own_propagate = template_int(operation, Orv::PARAM::propagate_templateAttId);
    // The status is set when either side had it, while propagation needs both: group status 1 with
    // operation status 0 gives 1, but group propagation 1 with operation propagation 0 gives 0.
    // This covers the whole list of the data entity, including operations that did not move.
    OM_set_int(operation, Orv::PARAM::template_statusAttId, status != 0 || own_status != 0 ? 1 : 0);
    OM_set_int(operation, Orv::PARAM::propagate_templateAttId, propagate != 0 && own_propagate != 0 ? 1 : 0);
    tag_t entity = operation->GetTag();
    // An operation that has dialog item records gets an empty list written in their place.
    if (rm503(&entity, &codes, nullptr) > 0) cam_write_dialog_custom_data(entity, 0, nullptr);
  }
}

void clean_event_heads(tag_t part) {
  ScopedPool pool("Post set clean up");
  int count = 0;
  // A null cursor starts the walk, and the walk ends by making it null again, so the second pass
  // below starts from the beginning.
  tag_t cursor = NULL_TAG;
  for (ES_cycle_entities_by_type(part, kTypeEvents, &cursor); cursor != NULL_TAG;
       ES_cycle_entities_by_type(part, kTypeEvents, &cursor))
    ++count;
  if (count == 0) return;
  void* in = varnel::storage_or_raise(pool.get(), kSource, __LINE__, "the pool of the post set clean up");
  // The tags are gathered first and cleaned after the walk has finished, so the cleaning cannot
  // disturb the cursor. The first pass only sizes this array.
  auto* heads = varnel::storage_or_raise(static_cast<tag_t*>(CMEM_private_alloc_in_pool(in, count, sizeof(tag_t))),
                                         kSource, __LINE__, "the event lists of the part");
  int n = 0;
  for (ES_cycle_entities_by_type(part, kTypeEvents, &cursor); cursor != NULL_TAG && n < count;
       ES_cycle_entities_by_type(part, kTypeEvents, &cursor)) {
    const Orv::OM::Object* object = CSO_ask_object_of_tag(cursor);
    // The class must match exactly; a subclass is not taken. That is why n can end below count,
    // and the final loop runs to n.
    if (object != nullptr && object->GetClassId() == Orv::PATH_ud_entityClassId) heads[n++] = cursor;
  }
  for (int i = 0; i < n; ++i) PATH_ud_clean_path_head(heads[i]);
}

}  // namespace
}  // namespace varnel::cam

using namespace varnel::cam;

void K170_cam_fix_wedm_passes(Orv::PARAM* object) {
  // The rough count becomes the old count less the finish passes: 5 rough with 2 finish gives 3. A
  // second run would give 1, so an object must pass through here once; the marker at 918 guards
  // that between conversions.
  if (holds(object, 930)) WEOP__set_rough_passes(object, WEOP__ask_rough_passes(object) - WEOP__ask_finish_passes(object));
  // The tag moves to 1215 and the old index is set to null, not reset, so the object still holds
  // 957 as its own. The same is done from 960 to 1216.
  if (holds(object, 957)) {
    object->SetTag(1215, object->AskTag(957));
    object->SetTag(957, NULL_TAG);
  }
  if (holds(object, 960)) {
    object->SetTag(1216, object->AskTag(960));
    object->SetTag(960, NULL_TAG);
  }
  if (holds(object, 961)) WEOP__set_non_tilt_leadin(object, object->AskLogical(961));
}

void K170_cam_attach_wedm_groups(tag_t data_entity) {
  Orv::PARAM* data = param_of_tag(data_entity);
  Orv::PARAM* operation = first_operation(data_entity);
  Orv::SETUP* setup = SETUP_ask_current_setup();
  if (data == nullptr || operation == nullptr || setup == nullptr) return;
  auto attach = [](Orv::PARAM* object, Orv::PARAM* root) {
    if (root != nullptr) object->Attach(root, 2, nullptr);
  };
  // A geometry group that lacks a parent is itself hung under the setup's root and keeps its
  // operations. Only when there is no such group does the operation go directly under the root.
  if (Orv::PARAM* geometry = data->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY)) {
    if (geometry->AskParent() == nullptr) attach(geometry, setup->AskRoot(Orv::CAM_GROUP_GEOMETRY));
  } else {
    attach(operation, setup->AskRoot(Orv::CAM_GROUP_GEOMETRY));
  }
  if (data->AskGroupOfKind(Orv::CAM_GROUP_PROGRAM) == nullptr) attach(operation, setup->AskRoot(Orv::CAM_GROUP_PROGRAM));
  if (data->AskGroupOfKind(Orv::CAM_GROUP_METHOD) == nullptr) attach(operation, setup->AskRoot(Orv::CAM_GROUP_METHOD));
  if (data->AskGroupOfKind(Orv::CAM_GROUP_MACHINE) == nullptr) attach(operation, setup->AskRoot(Orv::CAM_GROUP_MACHINE));
}

bool K170_cam_convert_wedm(tag_t data_entity) {
  ScopedPool pool("V16->V17 Wire EDM Part Conversion", 16);
  Orv::PARAM* data = param_of_tag(data_entity);
  Orv::PARAM* operation = first_operation(data_entity);
  // True lets K170_cam_convert go on with the next data entity; false makes it end the whole step.
  if (data == nullptr || operation == nullptr) return true;  // nothing to convert
  const int kind = WEOP__ask_wedm_kind(operation);
  // Tested before the first change, so a data object that carries the marker is left untouched.
  // The comparison allows 1e-10 because the marker is stored as a length.
  if (holds(data, 918) && std::fabs(data->AskLength(918) - kWedmMarker) <= 1e-10) return false;

  // Must come before the geometry group is asked for, since this call can supply a missing one.
  K170_cam_attach_wedm_groups(data_entity);
  Orv::PARAM* geometry = data->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY);
  // The class is tested first, so each flag is asked only of a group of its own class. Both
  // answers are taken before the group can be dissolved.
  const bool cutoff = is_a(geometry, Orv::WEDM_extClassId) && WEOP__ask_cutoff_flag(geometry) == 1;
  const bool backburn = is_a(geometry, Orv::WEDM_intClassId) && WEOP__ask_backburn_flag(geometry) == 1;

  if (kind == 4 || kind == 6) {
    if (kind == 4 && cutoff) {
      // A member of the trim-finish kind shows that the group was converted before. Looking first
      // prevents a second copy from being added.
      CamArray<Orv::PARAM*> members;
      geometry->AskMembers(members.out(), members.count_out());
      for (int i = 0; i < members.count(); ++i)
        if (is_a(members[i], Orv::WEOPClassId) && WEOP__ask_wedm_kind(members[i]) == kTrimFinishKind) return false;
      add_trim_finish(operation, geometry);
    }
    if ((kind == 4 && cutoff) || (kind == 6 && backburn))
      if (!add_item_4120(geometry, kind, pool.get())) return false;
  } else if (geometry != nullptr) {
    // Done before dissolving, so that list 968 is already among the group's own values when these
    // are copied to the data object.
    if (kind == 0 || kind == 1 || kind == 3) mark_open_tabs(geometry);
    // The group's parents are taken now: the group itself may go below.
    std::vector<Orv::PARAM*> parents;
    // The walk ends at a group met before or after 4096 parents, so a parent chain that loops
    // cannot hang the conversion.
    for (Orv::PARAM* p = geometry->AskParent(); p != nullptr && parents.size() < 4096; p = p->AskParent()) {
      if (std::find(parents.begin(), parents.end(), p) != parents.end()) break;
      parents.push_back(p);
    }
    // Decides whether the geometry group goes: kind 2 in a no-core group, kind 3 in an open one,
    // kind 0 in an external one without cutoff, and kind 1 in an internal one without backburn. An
    // external group with the cutoff flag thus survives for kind 0.
    const bool dissolve = (kind == 2 && is_a(geometry, Orv::WEDM_nocoreClassId)) ||
                          (kind == 3 && is_a(geometry, Orv::WEDM_openClassId)) ||
                          (kind == 0 && is_a(geometry, Orv::WEDM_extClassId) && !cutoff) ||
                          (kind == 1 && is_a(geometry, Orv::WEDM_intClassId) && !backburn);
    if (dissolve) dissolve_geometry_group(data_entity, data, geometry);
    if (kind >= 0 && kind <= 3) {
      // Follows the dissolving on purpose: values just copied from the group are still in the old
      // form and are converted here with the data object's own. In the other order they would stay
      // unconverted.
      K170_cam_fix_wedm_passes(data);
      if (geometry != nullptr) K170_cam_fix_wedm_passes(geometry);
      // Only the unbroken run of wire-EDM groups directly above is fixed; the first parent of
      // another class ends it.
      for (Orv::PARAM* parent : parents) {
        if (!is_wedm_geometry(parent)) break;
        K170_cam_fix_wedm_passes(parent);
      }
    }
  } else if (kind >= 0 && kind <= 3) {
    // Without a geometry group the data object is the only holder of pass values to fix.
    K170_cam_fix_wedm_passes(data);
  }
  // Written last, and for kinds that needed no change as well, so the next run recognises this
  // data object.
  data->SetLength(918, kWedmMarker);
  return true;
}

void K170_cam_fix_scopr_ncm_events(Orv::PARAM* operation) {
  tag_t data = data_entity_of(operation);
  // From here the path goes from the data entity through its single record to the entity called
  // ncm, and from that one's records 3 to 12 to the event entities. Any link that is missing or of
  // another shape ends the fix or skips the record.
  if (data == NULL_TAG || !RM_is_rm_entity(data)) return;
  int moves = RM__record_type_codes[620], events = RM__record_type_codes[1508], items = RM__record_type_codes[1278];
  int one = 1, two = 2, twelve = 12, fifty = 50;
  if (rm503(&data, &moves, nullptr) != 1) return;
  tag_t ncm = NULL_TAG;
  rm424(&data, &moves, &one, &ncm);
  if (ncm == NULL_TAG || !RM_is_rm_entity(ncm) || rm503(&ncm, &events, nullptr) <= 18) return;
  for (int record = 3; record <= 12; ++record) {
    // Elements 1 and 2 are read below, so a shorter record is skipped first.
    if (RM_ask_record_length(ncm, events, record) < 2) continue;
    tag_t event = NULL_TAG;
    int kind = 0;
    rm424(&ncm, &events, &record, &event);
    rm422(&ncm, &events, &record, &two, &one, &kind);
    if (event == NULL_TAG || kind != 100 || !RM_is_rm_entity(event)) continue;
    // The event record holds 12 reals from element 2 and 12 ints from element 50.
    if (rm503(&event, &items, nullptr) < 1 || RM_ask_record_length(event, items, 1) < 61) continue;
    // The length test above covers both blocks: the ints end at element 50 + 12 - 1 = 61 and the
    // reals at 2 + 12 - 1 = 13.
    double reals[12];
    rm423(&event, &items, &one, &two, &twelve, reals);
    if (reals[6] <= 0.0) continue;
    int ints[12];
    rm422(&event, &items, &one, &fifty, &twelve, ints);
    // Slot 6 is element 50 + 6 = 56 of the record. The block is written back whole, so the other
    // eleven ints must be the ones just read.
    ints[6] = 1;
    rm432(&event, &items, &one, &fifty, &twelve, ints);
  }
}

void K170_cam_fix_scopr(Orv::PARAM* operation) {
  if (operation->AskState(376) != Orv::PARAM_STATE_OWN) {
    operation->SetLength(376, -999.0);
    // With 294 at 10 and 265 at 2, 376 becomes 8. This has to precede the reset of 294 below,
    // which gives up the value used here.
    operation->SetLength(376, operation->AskLength(294) - operation->AskLength(265));
  }
  if (holds(operation, 294)) operation->Reset(294);
  Orv::PARAM* dpm = SCOPR_ask_dpm(operation);
  // The subtype is changed only for this class and only from 140 to 110; other drive objects keep
  // theirs.
  if (is_a(dpm, Orv::DPMAMClassId) && RM_ask_entity_subtype(dpm->GetTag()) == 140) set_entity_subtype(dpm, 110);
  K170_cam_fix_scopr_ncm_events(operation);
}

void K170_cam_fix_drilling_feed(Orv::PARAM* operation) {
  const tag_t operation_tag = operation->GetTag();
  const int one = 1;
  const tag_t pset = et0136(&operation_tag, &one);
  if (pset == NULL_TAG) return;
  int ints[kOldBlockInts] = {};
  double reals[kOldBlockReals] = {};
  int error = 0;
  // The block is read whole, changed in memory and written back by et0776 at the end, even when
  // the feed part is skipped.
  et0746(&pset, ints, reals, &error);
  if (error != 0) return;  // no drilling block: nothing to write back
  if (ints[35] >= 3) ints[35] = 1;
  if (ints[13] > 0) {
    // An object of another class gives null here, and the feed is then left alone while the block
    // is still written.
    auto* feed = dynamic_cast<Orv::CPARAM_feed_value*>(operation->AskObject(17));
    if (feed != nullptr && operation->AskState(17) == Orv::PARAM_STATE_INHERITED) {
      // An inherited feed is made the operation's own before it changes.
      feed = Orv::CPARAM_feed_valueFactory::dup(feed);
      if (feed != nullptr) operation->SetObject(17, feed);
    }
    // The value comes from real 13 and its unit argument from int 3 of the block, and is set only
    // when int 13 is positive.
    if (feed != nullptr) feed->SetFeedValue(operation, 17, reals[13], ints[3]);
  }
  et0776(&pset, ints, reals);
}

void K170_cam_fix_turning(Orv::PARAM* operation, Orv::PARAM* data, int type_code) {
  const bool multiple = is_a(operation, Orv::TTMOPRClassId);
  // Operation and data object must change together to subtype 530. A null data object is tolerated
  // by set_entity_subtype.
  if (multiple && type_code == 510) {
    set_entity_subtype(operation, 530);
    set_entity_subtype(data, 530);
  }
  if (is_a(operation, Orv::TROPRClassId) || is_a(operation, Orv::TFOPRClassId)) {
    // The angle is replaced by its supplement: 30 becomes 150. A second run would turn it back to
    // 30, so the fix must not be repeated.
    if (operation->AskInt(2590) == 4) operation->SetReal(3501, 180.0 - operation->AskReal(3501));
    if (operation->AskInt(2596) == 4) operation->SetReal(3601, 180.0 - operation->AskReal(3601));
  }
  if (!multiple) return;
  CamArray<Orv::PARAM*> subops;
  TTMOPR__retrieve_subops(operation, subops.out(), subops.count_out());
  for (int i = 0; i < subops.count(); ++i) {
    Orv::PARAM* sub = subops[i];
    if (sub == nullptr) continue;
    const int mode = sub->AskInt(3210);
    // Each mode has its own switch index: mode 4 looks at 1809 and mode 5 at 1816. Other modes
    // leave the angle at 1406 unchanged.
    if ((mode == 4 && sub->AskInt(1809) == 4) || (mode == 5 && sub->AskInt(1816) == 4))
      sub->SetReal(1406, 180.0 - sub->AskReal(1406));
  }
}

bool K170_cam_class_has_index(const Orv::PARAM* object, int index) {
  // Only the return value matters here; the description is filled and dropped.
  PARAM_attribute_s description{};
  return PARAM_ask_att_by_index(object, index, &description);
}

void K170_cam_set_param_33(Orv::PARAM* operation, tag_t pset) {
  int ints[kMillBlockInts] = {};
  double reals[kMillBlockReals] = {};
  int error = 0;
  et0733(&pset, ints, reals, &error);
  // Both conditions are needed: the block must have been read without error, and the operation's
  // class must know index 33.
  if (error == 0 && K170_cam_class_has_index(operation, 33)) operation->SetInt(33, ints[37]);
}

void K170_cam_fix_mounting_point(tag_t group_tag) {
  Orv::PARAM* group = param_of_tag(group_tag);
  if (group == nullptr) return;
  // An own or supplied value at either index means the group already has a mounting point
  // definition. Everything is then left as it is, including 3401.
  for (int index : {3420, 3421}) {
    const int state = group->AskState(index);
    if (state == Orv::PARAM_STATE_OWN || state == Orv::PARAM_STATE_SUPPLIED) return;
  }
  // Other modes create no point but still lose the value at 3401 below.
  const int mode = group->AskInt(3400);
  if (mode == 0 || mode == 1) {
    double matrix[9], origin[3];
    TURN_ask_spindleCS_matrix(group, matrix);
    TURN_ask_spindleCS_origin(group, origin);
    group->SetInt(3421, 1);
    const double distance = group->AskLength(3401);
    // The point lies at the given distance from the spindle origin along the first three matrix
    // elements: origin (1, 0, 0), distance 50 and direction (0, 0, 1) give (1, 0, 50). The
    // distance must be read before 3401 is reset.
    const double at[3] = {origin[0] + distance * matrix[0], origin[1] + distance * matrix[1],
                          origin[2] + distance * matrix[2]};
    const tag_t point = ES_create_point_condemned(at);
    // The failure is reported only when checking is switched on. A null tag is stored at 3420 in
    // either case.
    if (point == NULL_TAG && MACH__checking_level > 0)
      ERROR_assertion_failed(kSource, __LINE__, "WORKPIECE_MOUNTING_POINT_CREATION_FAILED_IN_PART_CONVERSION");
    group->SetTag(3420, point);
  }
  group->Reset(3401);
}

void K170_cam_apply_stock_offset(tag_t group_tag) {
  Orv::PARAM* group = param_of_tag(group_tag);
  if (group == nullptr || !holds(group, 3000)) return;
  const tag_t geometry = group->AskTag(3000);
  if (geometry == NULL_TAG) return;
  const int records = OPER_ask_count_geom_list_recs(geometry);
  if (records <= 0) return;
  // A group with no value at 3009 adds nothing, so the members' stock alone becomes their offset.
  const double extra = group->AskState(3009) == Orv::PARAM_STATE_NONE ? 0.0 : group->AskLength(3009);
  int rings = RM__record_type_codes[1512], stock_record = RM__record_type_codes[1636], one = 1;
  for (int i = 1; i <= records; ++i) {
    int flag = 0, kind = 0;
    tag_t entity = NULL_TAG;
    OPER_read_geom_list_record(geometry, i, &flag, &kind, &entity);
    if (entity == NULL_TAG || kind != 1) continue;
    const int n = RM_is_rm_entity(entity) ? rm503(&entity, &rings, nullptr) : 0;
    for (int j = 1; j <= n; ++j) {
      tag_t member = et0122(&entity, &j);
      double stock = 0.0;
      if (member == NULL_TAG || !MGAP_read_stock(member, &stock)) continue;
      // Stock 0.5 with an extra of 0.25 is written as offset 0.75. The stock record is removed
      // only after its value has been read and carried over.
      MGAP_write_offset(member, stock + extra);
      if (rm503(&member, &stock_record, nullptr) > 0) rm310(&member, &stock_record, &one);
    }
    break;  // only the first such record
  }
}

void K170_cam_delete_empty_type14() {
  const tag_t part = CONTEXT_ask_work_part();
  int code = RM__record_type_codes[174];
  for_each_live(part, kTypeGeneral14, [&code](tag_t entity) {
    // An entity without a single record of this code counts as empty. It is logged for deletion
    // rather than deleted on the spot.
    if (rm503(&entity, &code, nullptr) == 0) UPDATE_log_entity_to_delete(entity);
  });
}

void K170_cam_convert() {
  const tag_t part = CONTEXT_ask_work_part();
  CamStepFrame frame(FrameOrder::MappingThenUpdate);
  // Runs on its own before the operation loop, since event heads are found by a walk over the part
  // and not through operations.
  clean_event_heads(part);

  tag_t data_entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &data_entity); data_entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &data_entity)) {
    Orv::PARAM* data = param_of_tag(data_entity);
    if (data != nullptr) {
      const Orv::OM::ClassId cls = data->GetClassId();
      // The classes are compared exactly, so data objects of derived classes keep their subtype.
      // This happens before the operation is looked up, so data without an operation is covered
      // too.
      if (cls == Orv::OLDOPR_dataClassId) set_entity_subtype(data, 10);
      else if (cls == Orv::UDMOP_dataClassId) set_entity_subtype(data, 800);
      else if (cls == Orv::UDLOP_dataClassId) set_entity_subtype(data, 1400);
      else if (cls == Orv::UDWOP_dataClassId) set_entity_subtype(data, 1500);
    }
    Orv::PARAM* operation = first_operation(data_entity);
    if (operation == nullptr) continue;
    switch (const int type_code = operation->AskTypeCode()) {
      case 210:
      case 211:
        K170_cam_fix_scopr(operation);
        break;
      case 450:
        K170_cam_fix_drilling_feed(operation);
        break;
      case 510:
      case 520:
      case 530:
        K170_cam_fix_turning(operation, data, type_code);
        break;
      case 700:
        // A part converted before ends the step here (the turning fixes must not run twice).
        if (!K170_cam_convert_wedm(data_entity)) return;
        break;
      default:
        break;
    }
    const int one = 1;
    // Reached for every type code, including those without a case above, as long as the data
    // entity has this parameter set.
    if (const tag_t pset = et0136(&data_entity, &one); pset != NULL_TAG) K170_cam_set_param_33(operation, pset);
  }

  for_each_live(part, kTypeGroup, [](tag_t group) {
    // Groups follow the operations, and the subtype selects the fix: 10 for stock offsets and 50
    // for mounting points.
    switch (RM_ask_entity_subtype(group)) {
      case 10:
        K170_cam_apply_stock_offset(group);
        break;
      case 50:
        K170_cam_fix_mounting_point(group);
        break;
      default:
        break;
    }
  });
  // Switched on before the two clean-ups that log deletions, the same order K180_cam_convert keeps
  // for its last one.
  frame.update_on();
  K180_cam_delete_extra_type51();
  K170_cam_delete_empty_type14();
}
