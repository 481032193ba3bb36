// The QJ4 release step of CAM data (parts of version 41 and older): its pre-release
// save-history test, its conversions of milling data, turning, wire-EDM and
// cavity-milling operations and feature-machining geometry, and the step itself.
#include <cmath>
#include <cstdio>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "support/support.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJ4_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 4", HistoryForm::A); }

namespace {

using Orv::PARAM;
// The conversions mostly act on values that are own or inherited. A supplied value counts in just
// two places: the choice by 2685 in turning_tracking_list and the test of 3006 in
// KQJ4_cam_convert_cavity_mill.
constexpr int kOwn = Orv::PARAM_STATE_OWN;
constexpr int kInherited = Orv::PARAM_STATE_INHERITED;
constexpr int kNone = Orv::PARAM_STATE_NONE;
constexpr int kSupplied = Orv::PARAM_STATE_SUPPLIED;
// Serves two tests in KQJ4_cam_convert_cavity_mill: the kind of a link of the operation data and
// the kind of a record in the geometry list behind that link.
constexpr int kGeometryKind = 5;
// The entity types whose parameter objects lose their invalid indexes, in this order.
constexpr int kInvalidIndexTypes[] = {100, 105, 106, 109, 112, 117, 121, 122, 125, 128, 129};
// Parameter 1074 of a tool counts as zero when its magnitude is at or below this, so rounding
// residue does not trigger a reset.
constexpr double kZeroLength = 1e-10;

// Of these four, turning_tracking_list treats 9 and 4 specially; 3 and 5 get the first tracking
// point alone.
bool is_turning_tool_type(int type) { return type == 3 || type == 4 || type == 5 || type == 9; }

// The tracking-point list 1061 of an operation that uses a turning tool of the type and
// subtype, whose tracking points 1060 are `points` (p the first, q the second or 0).
std::vector<tag_t> turning_tracking_list(const PARAM* tool, int type, int subtype, const PARAM* op,
                                         const std::vector<tag_t>& points) {
  // Missing points become NULL_TAG instead of shortening the result, so the returned list holds
  // one or two tags and is not empty even when the tool has no points.
  const tag_t p = points.empty() ? NULL_TAG : points[0];
  const tag_t q = points.size() >= 2 ? points[1] : NULL_TAG;
  if (type == 9) {
    const int state = op->AskState(2685);
    // Parameter 2685 counts from 1, the vector from 0. With three points, 3 picks points[2]; with
    // two points, 3 gives f = 2, which is out of range and falls back to 0. The saturating
    // subtraction keeps the smallest int from overflowing before the range test.
    int f = state == kOwn || state == kSupplied ? varnel::saturating_sub(op->AskInt(2685), 1) : 0;
    if (f < 0 || f >= static_cast<int>(points.size())) f = 0;  // no such tracking point: the first
    return {points.empty() ? NULL_TAG : points[static_cast<std::size_t>(f)]};
  }
  // Past this line the tool is of type 4, its subtype is not 3 and it has a value for 1132, so the
  // switch below can rely on that value.
  if (type != 4 || subtype == 3 || tool->AskState(1132) == kNone) return {p};
  // With points A and B, 0 gives {A} and 2 gives {B}. Other values give both: {A, B}, or {B, A}
  // when the operation has a non-zero 2683.
  switch (tool->AskInt(1132)) {
    case 0:
      return {p};
    case 2:
      return {q != NULL_TAG ? q : p};
    default:
      if (q == NULL_TAG) return {p};  // a single tracking point serves both sides
      if (op->AskState(2683) != kNone && op->AskInt(2683) != 0) return {q, p};
      return {p, q};
  }
}

// Leaves out the supplied state as well as the absent one, so callers keep their hands off such a
// value or use their default.
bool own_or_inherited(const PARAM* object, int index) {
  const int state = object->AskState(index);
  return state == kOwn || state == kInherited;
}

// The braces zero the fields that are not set here. snprintf cuts a long text to the size of the
// field and still terminates it.
CAM_item_id_s item_of(int code, const char* text = "") {
  CAM_item_id_s item{};
  item.code = code;
  std::snprintf(item.text, sizeof item.text, "%s", text);
  return item;
}

}  // namespace

// An inherited 0 stays as it is; the value changes only where the object itself holds it.
void KQJ4_cam_fix_face_mill_329(PARAM* data) {
  if (data->AskState(329) == kOwn && data->AskInt(329) == 0) data->SetInt(329, 1);
}

// Turns the choice in 390 into the pair of 454 and one value: 0 gives 454 = 0 with the length 391
// copied to 455, and anything else gives 454 = 1 with a real in 456. The value that belongs to the
// other choice is not written. Nothing happens unless 300 is 9, 277 is 2 and both 390 and 454 have
// a state other than none.
void KQJ4_cam_convert_data_454(PARAM* data) {
  if (data->AskInt(300) != 9 || data->AskInt(277) != 2) return;
  if (data->AskState(390) == kNone || data->AskState(454) == kNone) return;
  const int method = data->AskInt(390);
  if (method != 0) {
    data->SetInt(454, 1);
    // Method 1 takes its value from 392; a method of 2 or more, or a negative one, has no source
    // here and gets 20.0.
    data->SetReal(456, method == 1 ? data->AskReal(392) : 20.0);
  } else {
    data->SetInt(454, 0);
    data->SetLength(455, data->AskLength(391));
  }
}

// Parameter 2784 becomes 3 only if 2800 lies in 4 to 7 and 2713 is 1; for instance 2800 = 5 with
// 2713 = 1 gives 3, while 2800 = 8 gives 2. When 2800 is in the range but 2713 is neither own nor
// inherited, 2784 keeps what it had.
void KQJ4_cam_convert_tropr_params(PARAM* op) {
  if (!own_or_inherited(op, 2800)) {
    op->SetInt(2784, 2);
  } else {
    const int kind = op->AskInt(2800);
    if (kind < 4 || kind > 7)
      op->SetInt(2784, 2);
    else if (own_or_inherited(op, 2713))
      op->SetInt(2784, op->AskInt(2713) == 1 ? 3 : 2);
  }
  if (own_or_inherited(op, 2700)) op->SetInt(2787, op->AskInt(2700));
  // Set without a condition, unlike the copies around it, which need an own or inherited source.
  op->SetInt(2770, 2);
  if (own_or_inherited(op, 2721)) op->SetInt(2773, op->AskInt(2721));
}

void KQJ4_cam_convert_tfopr_params(PARAM* op) {
  op->SetInt(2784, 2);
  // Stricter than in KQJ4_cam_convert_tropr_params: an inherited 2700 is not copied for this
  // class.
  if (op->AskState(2700) == kOwn) op->SetInt(2787, op->AskInt(2700));
}

// Each run adds 1 again, so this conversion must run once per part; the release test at the top of
// KQJ4_cam_convert sees to that. The sum stops at the largest int.
void KQJ4_cam_increment_param_30(PARAM* op) {
  if (own_or_inherited(op, 30)) op->SetInt(30, varnel::saturating_add(op->AskInt(30), 1));
}

void KQJ4_cam_copy_length_3535(PARAM* op) {
  // The state tested is that of the target 3535, while the length comes from 2636.
  if (own_or_inherited(op, 3535)) op->SetLength(3535, op->AskLength(2636));
}

void KQJ4_cam_copy_tropr_pairs(PARAM* op) {
  for (int i = 0; i < 5; ++i) {
    // Reals lie at even offsets and their ints right after them. For i = 0 this copies 2662 to
    // 3710 and 2663 to 3711, for i = 4 it copies 2670 to 3718 and 2671 to 3719. The source and
    // target ranges do not overlap, so the order of the pairs is free.
    op->SetReal(3710 + 2 * i, op->AskReal(2662 + 2 * i));
    op->SetInt(3711 + 2 * i, op->AskInt(2663 + 2 * i));
  }
}

// Renumbers the dialog items of the operation data through a table and writes them back in the
// same order and number. A second run would change nothing, because the new codes lie outside 0 to
// 7 except 1, which maps to itself.
void KQJ4_cam_remap_tfopr_items(tag_t data) {
  if (!kqj_is_a(CSO_ask_object_of_tag(data), Orv::PARAMClassId)) return;
  KqjPool pool("QJ3->QJ4 TFOPR Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(data, pool.get(), &count, &items);
  // Indexed by the old code: 0 becomes 6013 and 4 becomes 6018. The table has eight entries, so
  // the range test in the loop must stay at 0 to 7.
  static constexpr int kNewCodes[] = {6013, 1, 6014, 6017, 6018, 6019, 6020, 6021};
  for (int i = 0; i < count; ++i)
    if (items[i].code >= 0 && items[i].code <= 7) items[i].code = kNewCodes[items[i].code];
  cam_write_dialog_custom_data(data, count, items);
}

// Derives 2952 from 2961 and 2955, then rebuilds the dialog items of the data so that the items 11
// and 1000 appear as a pair. The list is built aside and written only at the end, so an early
// return leaves the stored items untouched.
void KQJ4_cam_convert_tcdopr(PARAM* op, tag_t data) {
  int kind = 6;
  // Parameter 2961 wins over 2955: with 2961 = 2 and 2955 = 1 the kind is 7, not 11. With neither
  // at 1 or 2 it stays 6.
  if (op->AskInt(2961) == 1)
    kind = 8;
  else if (op->AskInt(2961) == 2)
    kind = 7;
  else if (op->AskInt(2955) == 1)
    kind = 11;
  else if (op->AskInt(2955) == 2)
    kind = 9;
  // Set before the class test on the data, so the operation gets its kind even when there is no
  // item list to convert.
  op->SetInt(2952, kind);

  if (!kqj_is_a(CSO_ask_object_of_tag(data), Orv::PARAMClassId)) return;
  KqjPool pool("QJ3->QJ4 TCDOPR Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(data, pool.get(), &count, &items);
  bool has_1010 = false;
  for (int i = 0; i < count; ++i) {
    // An item 11 already in the list marks it as converted; without this return a second pair
    // would be added.
    if (items[i].code == 11) return;
    has_1010 = has_1010 || items[i].code == 1010;
  }
  std::vector<CAM_item_id_s> list;
  // Drops a 1000 that would directly follow another 1000. This matters because the new pair ends
  // in 1000 and the next old item may be one too.
  auto write = [&list](const CAM_item_id_s& item) {
    if (item.code == 1000 && !list.empty() && list.back().code == 1000) return;
    list.push_back(item);
  };
  auto write_new_pair = [&write] {
    write(item_of(11));
    write(item_of(1000));
  };
  // Without a 1010 to follow, the pair opens the list; otherwise it goes in right after the first
  // 1010 in the loop below.
  if (!has_1010) write_new_pair();
  bool first_1010 = true;
  for (int i = 0; i < count; ++i) {
    CAM_item_id_s item = items[i];
    // Codes 4 and 10 are left out and 0 becomes 12. The codes 0, 1010, 1000, 4, 7 thus come out as
    // 12, 1010, 11, 1000, 7: the old 1000 falls away behind the one of the new pair.
    if (item.code == 4 || item.code == 10) continue;
    if (item.code == 0) item.code = 12;
    write(item);
    if (item.code == 1010 && first_1010) {
      first_1010 = false;
      write_new_pair();
    }
  }
  cam_write_dialog_custom_data(data, static_cast<int>(list.size()), list.data());
}

// Puts an item 4099 before each item 4089. A list that has a 4099 already, or no 4089, is not
// written at all, so repeating the call is harmless to the list.
void KQJ4_cam_add_item_4099(tag_t operation) {
  KqjPool pool("KQJ4 Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(operation, pool.get(), &count, &items);
  bool has_4089 = false;
  for (int i = 0; i < count; ++i) {
    if (items[i].code == 4099) return;
    has_4089 = has_4089 || items[i].code == 4089;
  }
  if (!has_4089) return;
  std::vector<CAM_item_id_s> list;
  for (int i = 0; i < count; ++i) {
    if (items[i].code != 4089) {
      list.push_back(items[i]);
      continue;
    }
    // The old item keeps its text and other fields under the new code 4099, and a blank 4089
    // follows it. Codes 7, 4089 become 7, 4099, 4089.
    CAM_item_id_s renamed = items[i];
    renamed.code = 4099;
    list.push_back(renamed);
    list.push_back(item_of(4089));
  }
  cam_write_dialog_custom_data(operation, static_cast<int>(list.size()), list.data());
}

// Works in two independent halves: it carries the linked geometry into 3006 of the operation data,
// then adds the dialog item and may add attribute 170 to the operation itself. The second half
// runs even when the data has no parameter object.
void KQJ4_cam_convert_cavity_mill(tag_t operation, tag_t data) {
  if (PARAM* data_object = kqj_param_of(data)) {
    // Links and list records are numbered from 1, hence the loops that run up to and including the
    // count.
    const int links = gmi138(&data);
    for (int i = 1; i <= links; ++i) {
      int kind = 0, error = 0;
      tag_t geometry = NULL_TAG;
      et0133(&data, &i, &kind, &geometry, &error);
      if (kind != kGeometryKind || error != 0) continue;
      const int records = geometry != NULL_TAG ? OPER_ask_count_geom_list_recs(geometry) : 0;
      for (int r = 1; r <= records; ++r) {
        int flag = 0, record_kind = 0;
        tag_t entity = NULL_TAG;
        OPER_read_geom_list_record(geometry, r, &flag, &record_kind, &entity);
        // What is stored is the geometry list itself, not the entity found in it; the entity only
        // decides between the list and NULL_TAG. If several records are of the kind, the last one
        // decides.
        if (record_kind == kGeometryKind) data_object->SetTag(3006, entity != NULL_TAG ? geometry : NULL_TAG);
      }
      // The first link of the kind that reads without error settles the matter, even if its list
      // has no records.
      break;
    }
  }
  KQJ4_cam_add_item_4099(operation);
  PARAM* op = kqj_param_of(operation);
  if (op == nullptr || op->AskState(3006) != kSupplied) return;
  // This 3006 is the operation's own parameter, not the one set on the data above. Attribute 170
  // is added only if another object supplies it and that object is a MILL_area or MILL_bnd.
  const PARAM* supplier = op->AskSupplier(3006);
  if (supplier != nullptr && supplier != op &&
      (kqj_is_a(supplier, Orv::MILL_areaClassId) || kqj_is_a(supplier, Orv::MILL_bndClassId)))
    CAM_add_attr(operation, 170);
}

void KQJ4_cam_reset_fbm_geometry(tag_t group) {
  // The cast gives null for a missing object as well as for one of another class, and both are
  // passed over.
  auto* geometry = dynamic_cast<Orv::FBM_geom*>(CSO_ask_object_of_tag(group));
  if (geometry == nullptr) return;
  geometry->SetText(5225, "temp");
  geometry->SetText(5225, "");
  {
    // The array only borrows the pointer that KqjText holds, so the call that uses it must stay
    // inside this block.
    KqjText text(TEXT_init_string("temp"));
    const TEXT_s* texts[1] = {text.get()};
    geometry->SetTextList(1, texts);
  }
  // Must come after the call with "temp", as the last write decides that the list ends empty, just
  // as with 5225 above.
  geometry->SetTextList(0, nullptr);
}

// Asks each object of the listed types for its invalid indexes and resets those parameters. The
// indexes are gathered in full before the first Reset, so the resets do not disturb the search for
// them.
void KQJ4_cam_remove_invalid_indices(tag_t part) {
  KqjIndexArray indexes;
  for (int type : kInvalidIndexTypes) {
    tag_t entity = NULL_TAG;
    for (cam_cycle_live_entities(part, type, &entity); entity != NULL_TAG;
         cam_cycle_live_entities(part, type, &entity)) {
      PARAM* object = kqj_param_of(entity);
      if (object == nullptr) continue;
      PARAM_set__get_invalid_indices(entity, indexes.get());
      const int count = CARR_ask_length(indexes.get());
      for (int i = 0; i < count; ++i)
        if (const auto* index = static_cast<const int*>(CARR_ask_element(indexes.get(), i))) object->Reset(*index);
    }
  }
}

// Gives tools without an own list 1060 their tracking points, then fills list 1061 of the turning
// operations that are members of the tool, and last renames items of the tool's dialog.
void KQJ4_cam_init_turning_tracking_points(tag_t part) {
  tag_t tool = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG; cam_cycle_live_entities(part, kTypeTool, &tool)) {
    PARAM* cutter = kqj_param_of(tool);
    // A tool with its own list is left alone, including the lists that
    // KQJ4_cam_convert_track_points has just rewritten.
    if (!kqj_is_exactly(cutter, Orv::CUTTERClassId) || cutter->AskState(1060) == kOwn) continue;
    // Has to come before 1060 is read below. It runs for tools of other types too, since the type
    // is tested only afterwards.
    CUTTER__turn_init_tracking_points(tool);
    std::vector<tag_t> points;
    {
      // The list is asked only for its length here; the tags themselves are fetched one by one.
      HostArray<tag_t> list;
      cutter->AskTagList(1060, list.count_out(), list.out());
      for (int i = 0; i < list.count(); ++i) points.push_back(PARAM_ask_tag_vla_nth(cutter, 1060, i));
    }
    const int type = CUTTER_ask_type(tool);
    if (!is_turning_tool_type(type)) continue;
    const int subtype = CUTTER_ask_subtype(tool);
    HostArray<PARAM*> members;
    cutter->AskMembers(members.out(), members.count_out());
    for (int i = 0; i < members.count(); ++i) {
      PARAM* op = members[i];
      if (!kqj_is_a(op, Orv::TOPRClassId)) continue;
      // Computed anew for each operation, because 2683 and 2685 can differ between operations that
      // share the tool.
      const std::vector<tag_t> list = turning_tracking_list(cutter, type, subtype, op, points);
      op->SetTagList(1061, static_cast<int>(list.size()), list.data());
    }
    KqjPool pool("QJ3->QJ4 Turn Tracking Point Part Conversion");
    int count = 0;
    CAM_item_id_s* items = nullptr;
    cam_read_dialog_custom_data(tool, pool.get(), &count, &items);
    for (int i = 0; i < count; ++i)
      if (items[i].code == 8087 || items[i].code == 8088) items[i].code = 8086;
    cam_write_dialog_custom_data(tool, count, items);
  }
}

void KQJ4_cam_reset_turning_tool_1074(tag_t part) {
  tag_t tool = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG; cam_cycle_live_entities(part, kTypeTool, &tool)) {
    PARAM* cutter = kqj_param_of(tool);
    if (!kqj_is_exactly(cutter, Orv::CUTTERClassId)) continue;
    const int type = CUTTER_ask_type(tool);
    // Narrower than is_turning_tool_type: types 5 and 9 keep their 1074.
    if (type != 3 && type != 4) continue;
    if (cutter->AskLogical(1070) || std::fabs(cutter->AskReal(1074)) <= kZeroLength) continue;
    HostArray<PARAM*> members;
    cutter->AskMembers(members.out(), members.count_out());
    for (int i = 0; i < members.count(); ++i) {
      const PARAM* op = members[i];
      // One turning operation with a non-zero 2760 or 2762 is enough. A tool with 1070 off and
      // 1074 = 0.5 then gets 0.0, and the break spares the other members.
      if (!kqj_is_a(op, Orv::TOPRClassId) || (op->AskInt(2760) == 0 && op->AskInt(2762) == 0)) continue;
      cutter->SetReal(1074, 0.0);
      break;
    }
  }
}

// Refreshes the members of the current setup and what hangs below them, each member before its
// descendants. It works from the session's current setup, not from the part passed in, and must
// follow the steps that change parameters.
void KQJ4_cam_update_setup_tree(tag_t /*part*/) {
  Orv::SETUP* setup = SETUP_ask_current_setup();
  if (setup == nullptr) return;
  HostArray<PARAM*> members;
  setup->AskMembers(members.out(), members.count_out());
  for (int i = 0; i < members.count(); ++i) {
    PARAM* member = members[i];
    if (member == nullptr) continue;
    member->Refresh();
    // The cursor holds the place in the walk between calls, so it starts at 0 for each member and
    // must not be reset inside the loop.
    int cursor = 0;
    for (PARAM* d = member->AskNextDescendant(1, &cursor); d != nullptr; d = member->AskNextDescendant(1, &cursor))
      d->Refresh();
  }
}

}  // namespace varnel::cam

namespace {

using varnel::cam::kqj_is_a;
using varnel::cam::kqj_is_exactly;

constexpr int kSubtypeFeatureGeometry = 160;
constexpr int kWireCutType = 2;

// The milling data fixes of an operation-data object.
void convert_operation_data(Orv::PARAM* data) {
  using namespace varnel::cam;
  // Only PMOP_fc_data gets the fix of 329; the conversion of 454 is shared by all three classes.
  if (kqj_is_a(data, Orv::PMOP_fc_dataClassId)) {
    KQJ4_cam_fix_face_mill_329(data);
    KQJ4_cam_convert_data_454(data);
  } else if (kqj_is_a(data, Orv::PMOP_cv_dataClassId) || kqj_is_a(data, Orv::PMOP_pm_dataClassId)) {
    KQJ4_cam_convert_data_454(data);
  }
}

// The conversion of an operation by its own class.
void convert_operation(tag_t operation, Orv::PARAM* op, tag_t data) {
  using namespace varnel::cam;
  // The classes are matched exactly, so an operation of a derived class passes through unchanged.
  // The calls within the first branch read nothing that another of them writes, so their order
  // there is free.
  if (kqj_is_exactly(op, Orv::TROPRClassId)) {
    KQJ4_cam_convert_tropr_params(op);
    KQJ4_cam_increment_param_30(op);
    KQJ4_cam_copy_length_3535(op);
    KQJ4_cam_copy_tropr_pairs(op);
  } else if (kqj_is_exactly(op, Orv::TFOPRClassId)) {
    KQJ4_cam_remap_tfopr_items(data);
    KQJ4_cam_increment_param_30(op);
    KQJ4_cam_convert_tfopr_params(op);
  } else if (kqj_is_exactly(op, Orv::TCDOPRClassId)) {
    KQJ4_cam_convert_tcdopr(op, data);
    KQJ4_cam_increment_param_30(op);
  } else if (kqj_is_exactly(op, Orv::TTDOPRClassId)) {
    KQJ4_cam_increment_param_30(op);
  } else if (kqj_is_exactly(op, Orv::TTMOPRClassId)) {
    KQJ4_cam_increment_param_30(op);
    KQJ4_cam_convert_ttmopr_machine_data(op);
  } else if (kqj_is_exactly(op, Orv::PMOP_cvClassId)) {
    KQJ4_cam_convert_cavity_mill(operation, data);
  } else if (kqj_is_exactly(op, Orv::WEOPClassId)) {
    // Other cut types keep their wire position.
    if (WEOP__ask_cut_type(op) == kWireCutType) WEOP__set_wire_pos(op, 1);
  }
}

}  // namespace

// Converts the operation data and their operations first, then the feature geometry groups, then
// the part as a whole. Track points are replaced before the turning tools are initialised, so that
// the own lists 1060 name the new points by the time that step passes over them. The setup tree is
// refreshed last, when the values are final.
void KQJ4_cam_convert() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  // Leaves before the frame is opened, so a part already saved by the release is not touched.
  // Steps such as KQJ4_cam_increment_param_30 would otherwise apply twice.
  if (KQJ4_cam_saved_by_release(part)) return;
  CamStepFrame frame(FrameOrder::MappingThenUpdate);

  tag_t data = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &data); data != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &data)) {
    convert_operation_data(kqj_param_of(data));
    int position = 1, status = 0;
    tag_t operation = NULL_TAG;
    // Finds the operation that belongs to the data. A non-zero status skips only the operation;
    // the data itself has been converted by then.
    et0148(&data, &position, &operation, &status);
    if (status != 0) continue;
    if (Orv::PARAM* op = kqj_param_of(operation)) convert_operation(operation, op, data);
  }

  tag_t group = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeGroup, &group); group != NULL_TAG;
       cam_cycle_live_entities(part, kTypeGroup, &group))
    if (RM_ask_entity_subtype(group) == kSubtypeFeatureGeometry) KQJ4_cam_reset_fbm_geometry(group);

  KQJ4_cam_convert_machine(part);
  KQJ4_cam_remove_invalid_indices(part);
  KQJ4_cam_convert_track_points(part);
  KQJ4_cam_init_turning_tracking_points(part);
  KQJ4_cam_reset_turning_tool_1074(part);
  KQJ4_cam_trim_event_map_params(part);
  KQJ4_cam_set_simulation_time_display(part);
  KQJ4_cam_update_setup_tree(part);
}
