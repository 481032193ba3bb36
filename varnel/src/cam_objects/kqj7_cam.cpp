// The QJ7.0 and QJ7.5 release steps of CAM data: the QJ7 pre-release save-history test
// and the QJ7.5 fixes of operations: surface-contour drive codes, wire-EDM group-edit
// items and length lists, teach-mode items and sub-operations, turning tracking
// settings, cavity-mill percentages and surface-contouring items.
#include "cam_objects/kqj7_cam.h"

#include <string>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJ7_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 7", HistoryForm::B); }

namespace {

CAM_item_id_s empty_item(int code) {
  CAM_item_id_s item{};
  item.code = code;
  return item;
}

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
  if (op->AskInt(291) == 0 && op->AskInt(373) != 10) op->SetInt(291, 40);
}

void KQJ7_cam_convert_wire_edm(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::WEOPClassId)) return;
  {
    KqjPool pool("QJ6 -> QJ7 Group Edit UI Part Conversion");
    const std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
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
  for (CAM_item_id_s item : items) {
    if (item.code == 0 || item.code == 1) {
      if (had_mode) continue;
      had_mode = true;
      item.code = 4207;
    }
    kept.push_back(item);
  }
  if (!had_mode && !holds(items, {2, 2024})) return;
  cam_write_items(op, replace_blocks(kept, {{2, {6027, 2001, 2009, 2010}}, {2024, {2029, 2031, 2030}}}));
}

void KQJ7_cam_convert_teach_mode_subops(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::TTMOPRClassId) || op->AskState(3200) != Orv::PARAM_STATE_OWN) return;
  HostArray<tag_t> tags;
  op->AskTagList(3200, tags.count_out(), tags.out());
  int count = 0;
  while (count < tags.count() && tags[count] != NULL_TAG) ++count;
  op->SetTagList(7000, count, tags.get());
  for (int i = 0; i < count; ++i) {
    Orv::PARAM* sub = kqj_param_of(tags[i]);
    if (sub == nullptr) continue;
    if (sub->AskParent() == nullptr) sub->SetParent(op);
    // The name is set again whole: a name cut to a buffer would lose its end.
    const std::string name = Orv::OM::UserObjectName::Get(tags[i]);
    sub->SetName(name.c_str());
    if (kqj_is_a(sub, Orv::TTMOPR_linearClassId)) {
      if (sub->AskInt(3210) != 0) {
        sub->SetInt(3213, 0);
        int mapped = 3;
        switch (sub->AskInt(3216)) {
          case 0: mapped = 6; break;
          case 1: mapped = 2; break;
          case 3: mapped = 5; break;
          case 4: mapped = 8; break;
          case 5: mapped = 7; break;
          case 6: mapped = 9; break;
          case 7: mapped = 3; sub->SetInt(1320, 1); break;
          default: break;
        }
        sub->SetInt(3216, mapped);
      } else {
        sub->SetInt(1320, 0);
        sub->Reset(3217);
        sub->Reset(3218);
        sub->SetInt(3216, 1);
      }
    } else if (kqj_is_a(sub, Orv::TTMOPR_profileClassId)) {
      if (sub->AskState(3252) == Orv::PARAM_STATE_OWN) sub->SetInt(3252, sub->AskInt(3252) == 0 ? 1 : 0);
    }
  }
  op->Reset(3200);
}

void KQJ7_cam_fix_turning_tracking(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::TOPRClassId)) return;
  for (const auto& [flag, tag] : {std::pair<int, int>{2610, 2611}, std::pair<int, int>{2613, 2614}}) {
    if (op->AskState(flag) != Orv::PARAM_STATE_OWN || op->AskInt(flag) == 0) continue;
    const tag_t point = op->AskState(tag) == Orv::PARAM_STATE_OWN ? op->AskTag(tag) : NULL_TAG;
    if (point == NULL_TAG) op->SetInt(flag, 2);
  }
}

void KQJ7_cam_fix_cavity_percentage(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::PMOP_cvClassId) && !kqj_is_a(op, Orv::PMOP_zlClassId)) return;
  const int state = op->AskState(5406);
  if (state == Orv::PARAM_STATE_OWN || state == Orv::PARAM_STATE_NONE) return;
  op->SetLength(5406, -1.0);
  op->SetLength(5406, 0.0);
  op->SetLengthUnit(5406, Orv::PARAM_UNIT_PERCENT);
}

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
        op->SetLength(419, 0.0);
      }
    } else if (!true_ref && ref != NULL_TAG && op->AskState(1000) != Orv::PARAM_STATE_OWN) {
      const Orv::PARAM* r = kqj_param_of(ref);
      op->SetLength(1000, r != nullptr ? r->AskLength(1000) : 0.0);
    }
  }
  KqjPool pool("Flow Cut reference tool item changing");
  std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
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

}  // namespace varnel::cam
