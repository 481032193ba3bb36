// The QJ7.0 and QJ7.5 release steps of CAM data: the QJ7 pre-release save-history test
// and the QJ7.5 fixes of operations: surface-contour drive codes, wire-EDM group-edit
// items and length lists, teach-mode items and sub-operations, turning tracking
// settings, cavity-mill percentages and surface-contouring items; traverse kinds against
// the clearance plane, the engage data of surface contours, the per-operation pass and
// the step's driver.
#include "cam_objects/kqj7_cam.h"

#include <cmath>
#include <string>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "cam_objects/kqj5_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJ7_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 7", HistoryForm::B); }

namespace {

// Value-initialized, so every field other than the code starts out zero or empty.
CAM_item_id_s empty_item(int code) {
  CAM_item_id_s item{};
  item.code = code;
  return item;
}

// True when at least one item has at least one of the codes; an empty list gives false.
bool holds(const std::vector<CAM_item_id_s>& items, std::initializer_list<int> codes) {
  for (const CAM_item_id_s& item : items)
    for (int code : codes)
      if (item.code == code) return true;
  return false;
}

// Items rewritten by code: each item of a code in the table becomes its block of new
// items with empty texts; the others stay as they are.
struct ItemBlock {
  int code;
  std::vector<int> block;
};
// New items are not looked up again, so a block may contain codes that the table also lists. With
// 2024 mapped to 2029 and 2031, the list 7, 2024, 7 becomes 7, 2029, 2031, 7. The old item's texts
// are not carried into its block.
std::vector<CAM_item_id_s> replace_blocks(const std::vector<CAM_item_id_s>& items,
                                          const std::vector<ItemBlock>& table) {
  std::vector<CAM_item_id_s> out;
  out.reserve(items.size() + 4);
  for (const CAM_item_id_s& item : items) {
    const ItemBlock* hit = nullptr;
    for (const ItemBlock& b : table)
      if (b.code == item.code) hit = &b;
    if (hit == nullptr) {
      out.push_back(item);
      continue;
    }
    for (int code : hit->block) out.push_back(empty_item(code));
  }
  return out;
}

}  // namespace

// Copies first and resets 274 last, so the old list is still there if writing the new one throws.
// An object without an own 274 is left untouched.
void KQJ7_cam_move_wire_edm_lengths(Orv::PARAM* object) {
  if (object == nullptr || object->AskState(274) != Orv::PARAM_STATE_OWN) return;
  HostArray<double> values;
  object->AskRealList(274, values.count_out(), values.out());
  // A new length list holds absolute values (unit kind 0) throughout.
  object->SetLengthList(1690, values.count(), values.get());
  object->Reset(274);
}

void KQJ7_cam_fix_drive_code(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::SCOPRClassId) || op->AskState(291) != Orv::PARAM_STATE_OWN) return;
  // A drive code of 0 becomes 40, except where 373 is 10; other codes stay.
  if (op->AskInt(291) == 0 && op->AskInt(373) != 10) op->SetInt(291, 40);
}

void KQJ7_cam_convert_wire_edm(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::WEOPClassId)) return;
  {
    KqjPool pool("QJ6 -> QJ7 Group Edit UI Part Conversion");
    const std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
    // The list is written back only when an old code is present; the length list below is moved
    // either way.
    if (holds(items, {2024, 4034}))
      cam_write_items(op, replace_blocks(items, {{2024, {2029, 2031}}, {4034, {2009, 2010}}}));
  }
  KQJ7_cam_move_wire_edm_lengths(op);
}

void KQJ7_cam_convert_teach_mode_items(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::TTMOPRClassId)) return;
  KqjPool pool("QJ7.5 Teachmode UI Part Conversion");
  std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
  // The first item 0 or 1 becomes the new mode item; later ones go.
  bool had_mode = false;
  std::vector<CAM_item_id_s> kept;
  kept.reserve(items.size());
  // Taken by value, so changing the code leaves the list read above as it was, and the new 4207
  // keeps the remaining fields of the item it came from.
  for (CAM_item_id_s item : items) {
    if (item.code == 0 || item.code == 1) {
      if (had_mode) continue;
      had_mode = true;
      item.code = 4207;
    }
    kept.push_back(item);
  }
  // A mode item that was renamed is reason enough to write; without one, only a 2 or a 2024 is.
  if (!had_mode && !holds(items, {2, 2024})) return;
  // The items 0, 1, 2 end as 4207, 6027, 2001, 2009, 2010.
  cam_write_items(op, replace_blocks(kept, {{2, {6027, 2001, 2009, 2010}}, {2024, {2029, 2031, 2030}}}));
}

void KQJ7_cam_convert_teach_mode_subops(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::TTMOPRClassId) || op->AskState(3200) != Orv::PARAM_STATE_OWN) return;
  HostArray<tag_t> tags;
  op->AskTagList(3200, tags.count_out(), tags.out());
  int count = 0;
  while (count < tags.count() && tags[count] != NULL_TAG) ++count;
  // Only the leading run of tags is carried over: the count stops at the first null tag, and
  // whatever follows it is dropped.
  op->SetTagList(7000, count, tags.get());
  for (int i = 0; i < count; ++i) {
    Orv::PARAM* sub = kqj_param_of(tags[i]);
    if (sub == nullptr) continue;
    // An existing parent is kept; only a sub-operation without one is placed under this operation.
    if (sub->AskParent() == nullptr) sub->SetParent(op);
    // The name is set again whole: a name cut to a buffer would lose its end.
    const std::string name = Orv::OM::UserObjectName::Get(tags[i]);
    sub->SetName(name.c_str());
    if (kqj_is_a(sub, Orv::TTMOPR_linearClassId)) {
      if (sub->AskInt(3210) != 0) {
        sub->SetInt(3213, 0);
        // The fallback for old codes without a case of their own, 2 among them.
        int mapped = 3;
        switch (sub->AskInt(3216)) {
          case 0: mapped = 6; break;
          case 1: mapped = 2; break;
          case 3: mapped = 5; break;
          case 4: mapped = 8; break;
          case 5: mapped = 7; break;
          case 6: mapped = 9; break;
          // Shares 3 with the fallback; 1320 set to 1 tells the two apart.
          case 7: mapped = 3; sub->SetInt(1320, 1); break;
          default: break;
        }
        sub->SetInt(3216, mapped);
      } else {
        // With 3210 at zero the old 3216 is not looked at: the sub-operation gets the fixed value
        // 1, and 3217 and 3218 are reset.
        sub->SetInt(1320, 0);
        sub->Reset(3217);
        sub->Reset(3218);
        sub->SetInt(3216, 1);
      }
    } else if (kqj_is_a(sub, Orv::TTMOPR_profileClassId)) {
      // Inverts the flag: 0 becomes 1 and anything else becomes 0. A value that is not its own is
      // left alone.
      if (sub->AskState(3252) == Orv::PARAM_STATE_OWN) sub->SetInt(3252, sub->AskInt(3252) == 0 ? 1 : 0);
    }
  }
  // The own state of 3200 is what lets this conversion run. It must not run twice on the same
  // sub-operations: 3252 would flip back, and a 3216 mapped from 4 to 8 would next fall to 3.
  op->Reset(3200);
}

void KQJ7_cam_fix_turning_tracking(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::TOPRClassId)) return;
  // Each pair is a flag and the tag of its point. A flag that is set while its point is missing or
  // not the operation's own becomes 2; a flag of 0 stays.
  for (const auto& [flag, tag] : {std::pair<int, int>{2610, 2611}, std::pair<int, int>{2613, 2614}}) {
    if (op->AskState(flag) != Orv::PARAM_STATE_OWN || op->AskInt(flag) == 0) continue;
    const tag_t point = op->AskState(tag) == Orv::PARAM_STATE_OWN ? op->AskTag(tag) : NULL_TAG;
    if (point == NULL_TAG) op->SetInt(flag, 2);
  }
}

void KQJ7_cam_fix_cavity_percentage(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::PMOP_cvClassId) && !kqj_is_a(op, Orv::PMOP_zlClassId)) return;
  // An own value stays, and an operation that does not have the parameter at all is skipped; what
  // remains is a value that comes from elsewhere.
  const int state = op->AskState(5406);
  if (state == Orv::PARAM_STATE_OWN || state == Orv::PARAM_STATE_NONE) return;
  // The -1 makes the following 0 a change of value even where 0 was already read; the unit is set
  // after the number.
  op->SetLength(5406, -1.0);
  op->SetLength(5406, 0.0);
  op->SetLengthUnit(5406, Orv::PARAM_UNIT_PERCENT);
}

// Narrower than the QJ7.0 conversion of the same operations: 415 is not moved, an own 1000 is left
// without adjusting 419, and at most one item changes its code.
void KQJ7_cam_convert_flow_cut_ref_tool(Orv::PARAM* op) {
  if (op == nullptr || op->AskTypeCode() != 210 || SCOPR_ask_fcut(op) == nullptr || op->AskInt(373) != 10) return;
  const bool true_ref = SCOPR_is_fcut_using_true_ref_tool(op);
  const tag_t tool = op->AskTool();
  if (op->AskInt(418) == 2 && tool != NULL_TAG) {
    const tag_t ref = OPR_ask_reference_tool(op);
    if (true_ref && ref == NULL_TAG && op->AskState(1000) == Orv::PARAM_STATE_OWN) {
      const tag_t cutter = KQJ7_cam_locate_resized_cutter(tool, op->AskLength(1000), op);
      if (cutter != NULL_TAG) {
        OPR_set_reference_tool(op, cutter);
        // The search above reads 419, so it is cleared afterwards, and only if a cutter was set.
        op->SetLength(419, 0.0);
      }
    } else if (!true_ref && ref != NULL_TAG && op->AskState(1000) != Orv::PARAM_STATE_OWN) {
      const Orv::PARAM* r = kqj_param_of(ref);
      op->SetLength(1000, r != nullptr ? r->AskLength(1000) : 0.0);
    }
  }
  KqjPool pool("Flow Cut reference tool item changing");
  std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
  // The last item of each code is remembered, and it is renamed only if the other code is absent.
  // With a true reference tool 78, 5, 78 becomes 78, 5, 2026, while a list that holds both codes
  // keeps them.
  int last_2026 = -1, last_78 = -1;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[static_cast<std::size_t>(i)].code == 2026) last_2026 = i;
    if (items[static_cast<std::size_t>(i)].code == 78) last_78 = i;
  }
  if (true_ref && last_2026 < 0 && last_78 >= 0)
    items[static_cast<std::size_t>(last_78)].code = 2026;
  else if (!true_ref && last_2026 >= 0 && last_78 < 0)
    items[static_cast<std::size_t>(last_2026)].code = 78;
  cam_write_items(op, items);
}

void KQJ7_cam_convert_surface_contour_items(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::SCOPRClassId)) return;
  KqjPool pool("QJ7.5 Surface Contouring UI Part Conversion");
  const std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
  if (!holds(items, {2, 3})) return;
  std::vector<CAM_item_id_s> out;
  out.reserve(items.size());
  // The first 2 or 3 becomes an empty 4037 in its place and later ones are dropped: 3, 7, 2
  // becomes 4037, 7.
  bool first = true;
  for (const CAM_item_id_s& item : items) {
    if (item.code == 2 || item.code == 3) {
      if (first) out.push_back(empty_item(4037));
      first = false;
      continue;
    }
    out.push_back(item);
  }
  cam_write_items(op, out);
}

namespace {

constexpr int kTraverseKind = 6100;
constexpr int kTraverseClearance = 710;
constexpr int kTraverseToPlane = 770;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void set_vector(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Clears components within the length tolerance, so that rounding noise does not tilt a direction
// that lies along an axis.
void drop_small_components(double v[3]) {
  const double tolerance = EQ_ask_length_tolerance();
  for (int i = 0; i < 3; ++i)
    if (std::fabs(v[i]) <= tolerance) v[i] = 0.0;
}

// The Z axis of the operation's machine coordinate system, (0, 0, 1) without one.
void mcs_direction(const Orv::PARAM* op, double d[3]) {
  const tag_t csys = op->AskTag(59);
  if (csys == NULL_TAG) return set_vector(d, 0.0, 0.0, 1.0);
  double matrix[9] = {}, origin[3] = {};
  v6062(&csys, matrix, origin);
  // The last three of the nine matrix values are the Z axis.
  set_vector(d, matrix[6], matrix[7], matrix[8]);
}

// The normal of the first planar face of the operation's floor geometry: through the
// feature geometry or the geometry's items, else through its boundaries.
bool floor_normal(const Orv::PARAM* op, double d[3]) {
  const tag_t geometry = NCGEOM_get_tag_of_geom_index(op, 3008);
  // With feature geometry the items of the floor geometry are not read, but a failure there still
  // goes on to the boundaries below, provided there is a geometry.
  if (PMOP_is_using_fbm(op)) {
    const tag_t face = OPR_get_first_planar_face_fbm(op);
    if (face != NULL_TAG && PX_get_planar_face_normal(face, d)) return true;
  } else if (geometry != NULL_TAG) {
    HostArray<tag_t> items;
    CAMGEOM_ask_items(geometry, items.count_out(), items.out());
    for (int i = 0; i < items.count(); ++i) {
      tag_t face = NULL_TAG;
      if (CAMGEOM_read_item_record(items[i], &face) == 0 && face != NULL_TAG && PX_get_planar_face_normal(face, d))
        return true;
    }
  }
  if (geometry == NULL_TAG) return false;
  HostArray<tag_t> members;
  BND_ask_boundaries(geometry, 1, members.count_out(), members.out());
  for (int i = 0; i < members.count(); ++i) {
    int ints[4] = {};
    double reals[4] = {};
    // Starts as a failure, so a boundary counts only when the call itself reports 0.
    int status = 1;
    et1850(&members[i], ints, reals, &status);
    const auto face = static_cast<tag_t>(ints[0]);
    if (status == 0 && face != NULL_TAG && PX_get_planar_face_normal(face, d)) return true;
  }
  // The caller must not use d after false, since a failed query may have written to it.
  return false;
}

// The copy of the operation's engage settings into one engage-data object.
void copy_engage_data(const Orv::PARAM* op, Orv::PARAM* g) {
  if (g == nullptr) return;
  const int a = op->AskInt(1713);
  const int drive = op->AskInt(418);
  // 0 forces 1713 to 2, 1 and 2 pass on the operation's own value, and any other drive leaves the
  // object's 1713 as it is.
  if (drive == 0)
    kqj5_int_twice(g, 1713, 2);
  else if (drive == 1 || drive == 2)
    kqj5_int_twice(g, 1713, a);
  // Copies a value only if the operation owns it, so inherited values do not turn into own ones on
  // the engage data.
  const auto same = [op, g](int index) {
    if (op->AskState(index) == Orv::PARAM_STATE_OWN) g->SetInt(index, op->AskInt(index));
  };
  same(405);
  // The length travels with its unit, and 270 is set to 1 along with it.
  if (op->AskState(272) == Orv::PARAM_STATE_OWN) {
    kqj5_int_twice(g, 270, 1);
    g->SetLength(272, op->AskLength(272));
    g->SetLengthUnit(272, op->AskLengthUnit(272));
  }
  same(420);
  if (op->AskState(423) == Orv::PARAM_STATE_OWN) {
    const int value = op->AskInt(423);
    kqj5_int_twice(g, 423, value);
    // Comes after the write of 1713 above because it overrides it: on an object with mark 1, an
    // operation with 1713 at 7 and 423 at 2 ends with 2, not 7.
    if (CAM_ask_engage_mark(g) == 1 && (value == 1 || value == 2) && (a == 1 || a == 7)) g->SetInt(1713, 2);
  }
  same(421);
}

// What each engage kind 424 does: the condition on the operation's 423, the engage-data
// object (0 or 1; -1 none) whose 1713 is written first, that value and whether it
// follows the placeholder, and the objects the operation's settings are copied into.
enum class On423 { Any, OneOrTwo, Other };
struct EngageCase {
  int kind;
  On423 when;
  int written, value;
  bool placeholder;
  std::vector<int> copies;
};
// Built on the first call and shared afterwards. The two rows of kind 0 split on 423 and between
// them cover every value, so their order does not matter.
const std::vector<EngageCase>& engage_cases() {
  static const std::vector<EngageCase> table = {
      {0, On423::OneOrTwo, -1, 0, false, {0, 1}},
      {0, On423::Other, 1, 23, false, {0}},
      {1, On423::Any, 0, 0, false, {1}},
      {2, On423::Any, 1, 0, true, {0}},
  };
  return table;
}

}  // namespace

// Starts from the machine coordinate system's Z axis, which stands unless 280 selects another
// source: 1 a direction object, 2 the geometry at 3007, 3 the floor's normal. Other values keep
// the Z axis.
void KQJ7_cam_operation_direction(const Orv::PARAM* op, double d[3]) {
  double mcs[3];
  mcs_direction(op, mcs);
  set_vector(d, mcs[0], mcs[1], mcs[2]);
  switch (op->AskInt(280)) {
    case 1: {
      const tag_t direction = op->AskTag(1202);
      if (direction != NULL_TAG)
        DIRR_ask_direction(direction, d);
      else
        set_vector(d, 0.0, 0.0, 1.0);
      break;
    }
    case 2:
      // A profile drive point keeps the Z axis set above.
      if (!PMOP_is_profile_drive_point(op)) {
        CAM_GEOMETRY_TYPE_ask_direction(NCGEOM_get_tag_of_geom_index(op, 3007), d);
        drop_small_components(d);
        // Turns the direction to the side of the Z axis: with Z at (0, 0, 1), a direction of (0,
        // 0, -1) becomes (0, 0, 1).
        if (dot(d, mcs) < -1e-10) set_vector(d, -d[0], -d[1], -d[2]);
      }
      break;
    case 3:
      // The Z axis is written again because the failed search may have changed d.
      if (!floor_normal(op, d)) set_vector(d, mcs[0], mcs[1], mcs[2]);
      break;
    default:
      break;
  }
  drop_small_components(d);
}

void KQJ7_cam_fix_traverse_planes(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::PMOPClassId)) return;
  double d[3];
  KQJ7_cam_operation_direction(op, d);
  const bool planar = kqj_is_exactly(op, Orv::PMOP_pmClassId) || kqj_is_exactly(op, Orv::PMOP_pmeClassId);
  for (int number : {0, 4, 1, 2}) {
    const Orv::Cam::Ncm* set = OPR_ask_ncm(op, number);
    Orv::PARAM* traverse = set != nullptr ? set->GetTraverse() : nullptr;
    // Traverses of any other kind are not touched.
    if (traverse == nullptr || traverse->AskInt(kTraverseKind) != kTraverseClearance) continue;
    // Only a clearance plane gives an angle to test; any other clearance keeps the kind.
    const Orv::Cam::Ncm* default_set = OPR_ask_ncm(op, 0);
    if (default_set == nullptr) continue;
    HostArray<Orv::Cam::Clrgeom*> list;
    // The clearance comes from set 0 whichever set's traverse is being tested, and only the first
    // entry of the list counts.
    CAM_ask_clearance_list(default_set, list.count_out(), list.out());
    const auto* plane = list.count() > 0 ? dynamic_cast<const Orv::Cam::ClrgeomPlane*>(list[0]) : nullptr;
    const tag_t plane_object = plane != nullptr ? plane->GetPlane() : NULL_TAG;
    if (plane_object == NULL_TAG) continue;
    double normal[3];
    XFORM_ask_z_direction(plane_object, normal);
    if (dot(normal, d) < -1e-6) set_vector(normal, -normal[0], -normal[1], -normal[2]);
    const double c = std::fabs(dot(normal, d));
    // For unit vectors c is the cosine of the angle between normal and direction; the limits lie
    // near 89 degrees for the planar classes and 47 for the rest. At 60 degrees c is 0.5, so a
    // planar mill keeps its kind and the others change to 770.
    if (planar ? c <= 0.017452406 : c < 0.68199836006) traverse->SetInt(kTraverseKind, kTraverseToPlane);
  }
  KQJ7_cam_fix_method_params(op);
}

void KQJ7_cam_convert_engage_data(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::SCOPRClassId) || SCOPR_ask_method(op) != 10) return;
  // Either object may be null; the write below and the copy both test for that.
  Orv::PARAM* data[2] = {SCOPR_ask_engage_data(op, 0), SCOPR_ask_engage_data(op, 1)};
  int count = 0;
  if (Orv::PARAM* owner = SCOPR_ask_engage_owner(op, &count)) {
    // The owner is logged before its mark changes, unless it is logged already.
    if ((owner->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(owner);
    CAM_set_engage_mark(owner, 1);
  }
  const int kind = op->AskInt(424);
  const int v423 = op->AskInt(423);
  const bool one_or_two = v423 == 1 || v423 == 2;
  for (const EngageCase& c : engage_cases()) {
    if (c.kind != kind || (c.when == On423::OneOrTwo && !one_or_two) || (c.when == On423::Other && one_or_two))
      continue;
    // This object is never one of the row's copy targets, so the copies do not overwrite the
    // value. For kind 0 with 423 at 3, object 1 gets 23 and object 0 the operation's settings.
    if (c.written >= 0 && data[c.written] != nullptr) {
      if (c.placeholder)
        kqj5_int_twice(data[c.written], 1713, c.value);
      else
        data[c.written]->SetInt(1713, c.value);
    }
    for (int target : c.copies) copy_engage_data(op, data[target]);
    break;
  }
  if (op->AskState(436) != Orv::PARAM_STATE_OWN) op->SetInt(436, 1);
  // Written last, after the old kind has chosen its row. No row has kind -1, so a further call
  // would copy nothing; a kind outside the table also ends here.
  op->SetInt(424, -1);
}

void KQJ7_cam_convert_oprs() {
  kqj_for_each_operation(CONTEXT_ask_work_part(), [](tag_t, Orv::PARAM* op) {
    if (op == nullptr) return;
    // Runs ahead of the fixes, which then see the mapped parameters. Fixes that rewrite the same
    // item list each read it afresh, so one builds on the other's result.
    if (Orv::Cam::ParamMap* map = CAM_session_ask_ParamMap()) map->DoDirectMapping(op);
    KQJ7_cam_fix_drive_code(op);
    KQJ7_cam_fix_traverse_planes(op);
    KQJ7_cam_convert_wire_edm(op);
    KQJ7_cam_convert_teach_mode_items(op);
    KQJ7_cam_convert_teach_mode_subops(op);
    KQJ7_cam_fix_turning_tracking(op);
    KQJ7_cam_fix_cavity_percentage(op);
    KQJ7_cam_convert_flow_cut_ref_tool(op);
    KQJ7_cam_convert_engage_data(op);
    KQJ7_cam_convert_surface_contour_items(op);
  });
}

}  // namespace varnel::cam

using namespace varnel::cam;

void KQJ7_cam_convert() {
  const tag_t part = CONTEXT_ask_work_part();
  // Decides only the tail of the step: operations, setup tree, turning tools and machine axes are
  // converted either way, and the NC features are rebuilt only when no release build saved the
  // part.
  const bool pre_release = KQJ7_cam_saved_by_release(part);
  CamStepFrame frame(FrameOrder::UpdateThenMapping);
  Orv::SETUP* setup = SETUP_ask_current_setup();
  KQJ7_cam_convert_oprs();
  KQJ7_cam_convert_setup_tree(pre_release, setup);
  KQJ7_cam_orient_turning_tools(setup);
  KQJ7_cam_convert_machine_axes(part, setup);
  if (pre_release) return;
  // The NC features rebuild themselves from their converted geometry.
  tag_t feature = NULL_TAG;
  // The cursor starts at null to get the first entity and comes back null after the last.
  for (ES_cycle_entities_by_subtype(part, 111, 14, &feature); feature != NULL_TAG;
       ES_cycle_entities_by_subtype(part, 111, 14, &feature)) {
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(feature);
    if (object != nullptr && Orv::OM::IsSubClass(object->GetClassId(), Orv::NCFEATClassId)) NCFEAT_rebuild(object);
  }
}
