// The QJ6 release step of CAM data (parts of version 45 and older): the driver, the
// per-operation pass with its parameter fixes, the geometry rebuild of surface
// contours and the path lock of old parts.
#include "cam_objects/kqj6_cam.h"

#include <cstring>
#include <string>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJ6_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 6", HistoryForm::B); }

namespace {

bool is_any_of(const Orv::PARAM* object, std::initializer_list<Orv::OM::ClassId> classes) {
  for (Orv::OM::ClassId cls : classes)
    if (kqj_is_a(object, cls)) return true;
  return false;
}

// Writes -1 before the real value, so the second write meets a stored value that differs from it.
// That holds for the values passed here (0, 1 and 3); a caller passing -1 would lose the effect.
void int_twice(Orv::PARAM* object, int index, int value) {
  object->SetInt(index, -1);
  object->SetInt(index, value);
}

// Moves a real list to a length list of absolute values and removes the real list.
void move_real_list(Orv::PARAM* op, int source, int target) {
  CamArray<double> values;
  // The values are read out before the reset at the end, which drops the source list; the order
  // cannot be swapped.
  op->AskRealList(source, values.count_out(), values.out());
  // A new length list holds absolute values (unit kind 0) throughout.
  op->SetLengthList(target, values.count(), values.get());
  op->Reset(source);
}

// A null object or an empty array gives an empty vector, so callers can loop over the result
// without checking the object first. Single entries can still be null.
std::vector<Orv::OM::Object*> pointers_of(const Orv::OM::Object* object, const Orv::OM::AttributeId& att) {
  const int n = object != nullptr ? OM_ask_array_length(object, att) : 0;
  std::vector<Orv::OM::Object*> out(n > 0 ? static_cast<std::size_t>(n) : 0u, nullptr);
  if (n > 0) OM_ask_pointers(object, att, 0, n, out.data());
  return out;
}

// Null when the operation has no data object or when that object is not a PARAM; both callers cope
// with null.
Orv::PARAM* data_object_of(const Orv::PARAM* op) {
  return dynamic_cast<Orv::PARAM*>(static_cast<Orv::OM::Object*>(OM_ask_pointer(op, Orv::OPR::oper_dataAttId)));
}

}  // namespace

void KQJ6_cam_reset_planar_mill_329(Orv::PARAM* op) {
  // An operation that owns a value for 329 keeps it; in any other state the parameter is set to 0.
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId) || op->AskState(329) == Orv::PARAM_STATE_OWN) return;
  int_twice(op, 329, 0);
}

void KQJ6_cam_clear_profile_5550(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId)) return;
  if (PMOP_is_2d_single_profile(op) || PMOP_is_3d_curve_profile(op)) op->SetLogical(5550, false);
}

void KQJ6_cam_convert_plunge_mill(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::PMOP_plClassId)) return;
  KqjPool pool("QJ6 Plunge Milling UI Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(op->ask_tag(), pool.get(), &count, &items);
  // An item 4232 already in the list ends the routine before anything is written, so a second run
  // neither adds another item nor overwrites parameter 425.
  for (int i = 0; i < count; ++i)
    if (items[i].code == 4232) return;
  std::vector<CAM_item_id_s> out;
  out.reserve(static_cast<std::size_t>(count) + 1);
  bool inserted = false;
  for (int i = 0; i < count; ++i) {
    out.push_back(items[i]);
    // The new item goes right behind the first 4190: codes 10, 4190, 20 become 10, 4190, 4232, 20.
    // Later 4190 items get none, and without any 4190 the list is written back as it was, while
    // 425 is still set below.
    if (!inserted && items[i].code == 4190) {
      CAM_item_id_s item{};
      item.code = 4232;
      out.push_back(item);
      inserted = true;
    }
  }
  cam_write_dialog_custom_data(op->ask_tag(), static_cast<int>(out.size()), out.data());
  // As in int_twice, a differing value is written first. The unit follows the value, so the result
  // reads as 25 percent.
  op->SetLength(425, 0.0);
  op->SetLength(425, 25.0);
  op->SetLengthUnit(425, Orv::PARAM_UNIT_PERCENT);
}

void KQJ6_cam_convert_turning_percentages(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::TOPRClassId)) return;
  for (int index : {273, 2634}) {
    if (op->AskState(index) != Orv::PARAM_STATE_OWN) continue;
    // 0.5 becomes 50 and 1.0 becomes 100, because 1.0 is still below one plus the tolerance; 40
    // stays 40. The value is read as a real and stored as a length, the form in which
    // KQJ6_cam_move_length_lists later reads 273.
    const double x = op->AskReal(index);
    // Old parts keep fractions (0.5 for half); values above one are percentages already.
    op->SetLength(index, x >= 1.0 + EQ_ask_number_tolerance() ? x : varnel::saturating_real(x * 100.0));
  }
}

void KQJ6_cam_move_length_lists(Orv::PARAM* op) {
  if (op == nullptr) return;
  if (is_any_of(op, {Orv::PMOPClassId, Orv::SCOPRClassId, Orv::WEOPClassId}) &&
      op->AskState(274) == Orv::PARAM_STATE_OWN)
    move_real_list(op, 274, 1690);
  const bool rough = kqj_is_a(op, Orv::TROPRClassId);
  if (rough && op->AskState(2817) == Orv::PARAM_STATE_OWN) move_real_list(op, 2817, 1691);
  if ((rough || kqj_is_a(op, Orv::TFOPRClassId)) && op->AskState(2936) == Orv::PARAM_STATE_OWN)
    move_real_list(op, 2936, 1692);
  // Applies when the operation owns 273 and 2800 is one of 4 to 7. A 273 that the percentage step
  // turned from 0.5 into 50 then arrives in 2811 as 50 percent.
  if (rough && op->AskState(273) == Orv::PARAM_STATE_OWN && op->AskState(2800) != Orv::PARAM_STATE_NONE) {
    const int pattern = op->AskInt(2800);
    if (pattern >= 4 && pattern <= 7 && op->AskState(2818) != Orv::PARAM_STATE_NONE) {
      if (op->AskInt(2818) == 1) {
        // 273 is a length since the percentage conversion that ran before.
        op->SetLength(2811, op->AskLength(273));
        op->SetLengthUnit(2811, Orv::PARAM_UNIT_PERCENT);
      }
      // Both sources are reset even when 2818 is not 1; in that case 2811 is left alone and the
      // value of 273 is dropped. The resets must follow the copy above.
      op->Reset(2818);
      op->Reset(273);
    }
  }
  if (kqj_is_a(op, Orv::TTDOPRClassId) && op->AskState(3346) == Orv::PARAM_STATE_OWN) move_real_list(op, 3346, 1693);
}

void KQJ6_cam_fix_param_202(Orv::PARAM* op) {
  // Folds every nonzero own value into 1, so 2 and -1 both become 1; an own 0 and values that are
  // not owned stay.
  if (op != nullptr && op->AskState(202) == Orv::PARAM_STATE_OWN && op->AskInt(202) != 0) op->SetInt(202, 1);
}

void KQJ6_cam_fix_param_386(Orv::PARAM* op) {
  if (op == nullptr || op->AskState(230) != Orv::PARAM_STATE_OWN) return;
  // With an own 230 of 1 or 2, an inherited 386 is replaced by an explicit 0. A 386 in any other
  // state is untouched.
  const int option = op->AskInt(230);
  if ((option == 1 || option == 2) && op->AskState(386) == Orv::PARAM_STATE_INHERITED) int_twice(op, 386, 0);
}

void KQJ6_cam_copy_length_3018(Orv::PARAM* op, bool pre_release) {
  if (!kqj_is_a(op, Orv::SCOPRClassId) || op->AskInt(291) != 120) return;
  // With pre_release set, 3018 is copied to 265 only if the operation owns it; otherwise it is
  // copied whatever its state. The reset below runs in both cases, so the copy has to come first.
  if (!pre_release || op->AskState(3018) == Orv::PARAM_STATE_OWN) {
    op->SetLength(265, -1.0);
    op->SetLength(265, op->AskLength(3018));
  }
  op->Reset(3018);
}

void KQJ6_cam_convert_face_mill(Orv::PARAM* op) {
  // An own 417 ends the routine before any of the parameters or patterns below are touched.
  if (!kqj_is_exactly(op, Orv::PMOP_fcClassId) || op->AskState(417) == Orv::PARAM_STATE_OWN) return;
  op->SetInt(24, 2);
  op->SetLength(417, -1.0);
  op->SetLength(417, 50.0);
  op->SetLengthUnit(417, Orv::PARAM_UNIT_PERCENT);
  if (op->AskInt(329) == 1) {
    op->SetLogical(375, true);
    op->SetLogical(375, false);
  }
  const tag_t geometry = op->AskTag(3008);
  // True when 3008 names a geometry list with at least one record; the null test keeps the count
  // call from getting a null tag.
  const bool drive = geometry != NULL_TAG && OPER_ask_count_geom_list_recs(geometry) >= 1;
  const int method = op->AskInt(300);
  // With drive geometry 347 becomes 1. Without it 347 becomes 0, except for methods 1, 2 and 3,
  // which keep what they have.
  if (drive)
    op->SetInt(347, 1);
  else if (method != 1 && method != 2 && method != 3)
    op->SetInt(347, 0);
  if (method != 8) return;
  for (Orv::OM::Object* region : pointers_of(data_object_of(op), Orv::PMOP_data::db_region_listAttId)) {
    for (Orv::OM::Object* pattern : pointers_of(region, Orv::PMOP_region::pattern_listAttId)) {
      // The across_voids attribute written below belongs to PMOP_pat_auto, so patterns outside
      // that class are skipped.
      if (pattern == nullptr || !Orv::OM::IsSubClass(pattern->GetClassId(), Orv::PMOP_pat_autoClassId)) continue;
      const Orv::OM::ClassId cls = pattern->GetClassId();
      // Zig patterns are switched on when there is drive geometry and otherwise keep their
      // setting; the three classes in the next branch are written either way.
      if (Orv::OM::IsSubClass(cls, Orv::PMOP_pat_zigClassId)) {
        if (drive) OM_set_int(pattern, Orv::PMOP_pat_auto::across_voidsAttId, 1);
      } else if (Orv::OM::IsSubClass(cls, Orv::PMOP_pat_folperClassId) ||
                 Orv::OM::IsSubClass(cls, Orv::PMOP_pat_folpartClassId) ||
                 Orv::OM::IsSubClass(cls, Orv::PMOP_pat_profClassId)) {
        OM_set_int(pattern, Orv::PMOP_pat_auto::across_voidsAttId, drive ? 1 : 0);
      }
    }
  }
}

void KQJ6_cam_fix_params_279_305(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId) && !kqj_is_exactly(op, Orv::PMOP_fcClassId) &&
      !kqj_is_exactly(op, Orv::PMOP_cvClassId))
    return;
  // Both conditions are needed: method 9 in 300 together with 2 in 277.
  if (op->AskInt(300) != 9 || op->AskInt(277) != 2) return;
  int_twice(op, 279, 3);
  int_twice(op, 305, 1);
}

void KQJ6_cam_rebuild_geometry_3008(Orv::PARAM* op) {
  if (op == nullptr) return;
  const int type = op->AskTypeCode();
  if (type != 210 && type != 211) return;
  if (SCOPR_ask_method(op) == 10) return;
  const int dpm = SCOPR_ask_dpm_type(op);
  if (dpm == 35 || dpm == 100 || dpm == 120) return;
  if (op->AskState(3008) == Orv::PARAM_STATE_OWN) {
    const tag_t geometry = op->AskTag(3008);
    // The tag was read beforehand, and the data object's 3008 is reset before the geometry itself
    // is deleted.
    if (Orv::PARAM* data = data_object_of(op)) data->Reset(3008);
    if (geometry != NULL_TAG) NCGEOM_delete_geom_of_type_no_update(op, 3008);
  }
  // The state is asked again because the deletion above may have changed it; new geometry of type
  // 9 is made only if 3008 is now in the supplied state.
  if (op->AskState(3008) != Orv::PARAM_STATE_SUPPLIED) return;
  const tag_t created = NCGEOM_create_geom_tag_of_type(9);
  if (created == NULL_TAG) return;
  tag_t holder = op->ask_tag();
  int kind = 9;
  tag_t geometry = created;
  et0103(&holder, &geometry, &kind);
  op->SetTag(3008, created);
}

void KQJ6_cam_lock_old_path(Orv::PARAM* op) {
  // An operation whose 135 is already set keeps its recorded user, version and time.
  if (op == nullptr || op->AskLogical(135)) return;
  const int state = OPR_ask_path_state(op);
  if (state != 0 && state != 1) return;
  if (!CCD_ask_lock_path_of_old_parts()) return;
  op->SetLogical(135, true);
  char user[MACH_USERNAME_SIZE];
  MACH_ask_username(user);
  // Forces a terminator into the last byte, so the text handed on ends within the buffer.
  user[MACH_USERNAME_SIZE - 1] = '\0';
  op->SetText(144, user);
  // The version text starts at a fixed byte of the record; it is taken within the
  // record and ends at its terminator or at the record's end.
  ENV_version_s record{};
  ENV_ask_version(&record);
  constexpr std::size_t kSize = sizeof record.bytes;
  const char* start = record.bytes + ENV_VERSION_TEXT_OFFSET;
  const void* end = std::memchr(start, '\0', kSize - ENV_VERSION_TEXT_OFFSET);
  const std::string version(start, end != nullptr ? static_cast<const char*>(end) - start
                                                  : static_cast<std::ptrdiff_t>(kSize - ENV_VERSION_TEXT_OFFSET));
  op->SetText(145, version.c_str());
  CLOCK_decoded_time_s now{};
  CLOCK_local_decoded_time(&now);
  PARAM_set_time(op, 146, &now);
  op->SetInt(147, 1);
}

// Order matters: the percentage step must precede the length lists, which read 273 as a length.
// Direct mapping follows the parameter fixes, and the geometry rebuild and path lock come after
// it. The first two fixes are left out when pre_release is set.
void KQJ6_cam_convert_oprs(bool pre_release) {
  kqj_for_each_operation(CONTEXT_ask_work_part(), [pre_release](tag_t, Orv::PARAM* op) {
    if (op == nullptr) return;
    if (!pre_release) {
      KQJ6_cam_reset_planar_mill_329(op);
      KQJ6_cam_clear_profile_5550(op);
    }
    KQJ6_cam_convert_plunge_mill(op);
    KQJ6_cam_convert_turning_percentages(op);
    KQJ6_cam_move_length_lists(op);
    KQJ6_cam_fix_param_202(op);
    KQJ6_cam_fix_param_386(op);
    KQJ6_cam_copy_length_3018(op, pre_release);
    KQJ6_cam_convert_face_mill(op);
    KQJ6_cam_fix_params_279_305(op);
    KQJ6_cam_convert_group_edit_items(op);
    KQJ6_cam_convert_turning_items(op);
    if (Orv::Cam::ParamMap* map = CAM_session_ask_ParamMap()) map->DoDirectMapping(op);
    KQJ6_cam_rebuild_geometry_3008(op);
    KQJ6_cam_lock_old_path(op);
  });
}

}  // namespace varnel::cam

using namespace varnel::cam;

void KQJ6_cam_convert() {
  // True when a build of the release already saved the part. It is determined once, before any
  // step runs, and handed to both the operation pass and the setup tree so they decide alike.
  const bool pre_release = KQJ6_cam_saved_by_release(CONTEXT_ask_work_part());
  CamStepFrame frame(FrameOrder::UpdateThenMapping);
  KQJ6_cam_convert_oprs(pre_release);
  KQJ6_cam_convert_type4_tools();
  KQJ6_cam_convert_setup_tree(pre_release);
}
