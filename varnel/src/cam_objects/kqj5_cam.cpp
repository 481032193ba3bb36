// The QJ5 release step of CAM data (parts of version 44 and older): the driver, the
// per-operation dispatch, the walk over the setup tree with its dialog item fixes, and
// the turning-feature and avoidance fixes.
#include "cam_objects/kqj5_cam.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::cam {

const char* const kKqj5File = "varnel/no/ind/kqj5_cam";

bool KQJ5_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 5", HistoryForm::A); }

bool kqj5_is_scopr(const Orv::PARAM* object) { return kqj_is_exactly(object, Orv::SCOPRClassId); }

bool kqj5_is_pmop_family(const Orv::PARAM* object) {
  return kqj_is_exactly(object, Orv::PMOP_pmClassId) || kqj_is_exactly(object, Orv::PMOP_pmeClassId) ||
         kqj_is_exactly(object, Orv::PMOP_fcClassId) || kqj_is_exactly(object, Orv::PMOP_cvClassId) ||
         kqj_is_exactly(object, Orv::PMOP_zlClassId);
}

void kqj5_int_twice(Orv::PARAM* object, int index, int value) {
  object->SetInt(index, -1);
  object->SetInt(index, value);
}

void kqj5_length(Orv::PARAM* object, int index, double value, int unit) {
  object->SetLength(index, value);
  if (unit >= 0) object->SetLengthUnit(index, unit);
}

void kqj5_length_twice(Orv::PARAM* object, int index, double value, int unit, int first_unit) {
  kqj5_length(object, index, -1.0, first_unit);
  kqj5_length(object, index, value, unit);
}

// Leading blanks pass, since strtod skips them, but "5 " and "5mm" stop before the end of the text
// and give 0. The words inf and nan do parse to the end, so the finite test has to turn them away.
double kqj5_env_number(OnceEnv& env) {
  const std::string& text = env.value();
  if (text.empty()) return 0.0;
  // strtod sets errno only on a range error and does not clear it, so a value left by an earlier
  // call would make good text read as 0.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return 0.0;
  return v;
}

// Base 10 is fixed, so "0x10" stops at the x and gives 0, as does "1e3". A long can be wider than
// an int, hence the range test before the cast: 3000000000 gives 0, not a wrapped number.
int kqj5_env_int(OnceEnv& env) {
  const std::string& text = env.value();
  if (text.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
  return static_cast<int>(v);
}

namespace {

// Parameter update switched off for a stretch of the step and on again at its end,
// also when an error passes (the error goes on; a failing switch is only recorded).
class UpdateOff {
 public:
  // The count of errors in flight is taken at the start, so the destructor can tell an error
  // raised inside this scope from one that was already passing when the scope opened. The end
  // switches updating on outright and does not restore an earlier state, so an inner scope would
  // turn it on while the outer one still runs.
  UpdateOff() : uncaught_(std::uncaught_exceptions()) { PARAM_set_need_update(false); }
  // A destructor is noexcept by default, and a throw from the switch would then end the program.
  // On the normal path the throw may leave; during unwinding a second one may not, so that path
  // goes through clean_up.
  ~UpdateOff() noexcept(false) {
    if (std::uncaught_exceptions() != uncaught_)
      clean_up("PARAM_set_need_update", [] { PARAM_set_need_update(true); });
    else
      PARAM_set_need_update(true);
  }
  UpdateOff(const UpdateOff&) = delete;
  UpdateOff& operator=(const UpdateOff&) = delete;

 private:
  int uncaught_;
};

bool is_turning_feature_class(const Orv::PARAM* o) {
  return kqj_is_exactly(o, Orv::TROPRClassId) || kqj_is_exactly(o, Orv::TFOPRClassId);
}
bool is_avoidance_only_class(const Orv::PARAM* o) {
  return kqj_is_exactly(o, Orv::TCDOPRClassId) || kqj_is_exactly(o, Orv::TTDOPRClassId) ||
         kqj_is_exactly(o, Orv::TTMOPRClassId);
}

// A null text counts as empty. strncpy leaves no terminator when the text fills the field, so the
// last byte is set by hand and longer text is cut to CAM_ITEM_TEXT_SIZE - 1 characters.
void set_text(CAM_item_id_s& item, const char* text) {
  const char* t = text != nullptr ? text : "";
  std::strncpy(item.text, t, CAM_ITEM_TEXT_SIZE - 1);
  item.text[CAM_ITEM_TEXT_SIZE - 1] = '\0';
}
CAM_item_id_s item_of(int code, const char* text = "") {
  CAM_item_id_s item{};
  item.code = code;
  set_text(item, text);
  return item;
}

bool is_pmop_collapsed_item(int code) {
  return (code >= 5 && code <= 14) || code == 44 || (code >= 2014 && code <= 2016) || code == 4086 || code == 4087 ||
         code == 4148;
}

// Goes depth first. The seen set ends the recursion on a cycle and keeps an object with two
// parents from being converted twice in one walk. Without with_operations the walk stops at an
// operation before any of its items are touched.
void walk_setup_object(Orv::PARAM* object, bool with_operations, std::set<const Orv::PARAM*>& seen) {
  if (object == nullptr || !seen.insert(object).second) return;
  if (!with_operations && kqj_is_a(object, Orv::OPRClassId)) return;
  CamArray<Orv::PARAM*> members;
  object->AskMembers(members.out(), members.count_out());
  KQJ5_cam_convert_group_edit_items(object);
  KQJ5_cam_convert_ui_items(object);
  // The object is both source and target here. With a null distance no automatic plane can be
  // made, so the result is a given plane, one empty entry or no change.
  if (!kqj5_is_scopr(object) && !kqj5_is_pmop_family(object)) KQJ5_cam_convert_clearance(object, object, nullptr);
  for (int i = 0; i < members.count(); ++i) walk_setup_object(members[i], with_operations, seen);
}

// The pre-release pass: true when an operation lacks its default set (the whole part
// then goes through the full conversion).
bool pre_release_pass(tag_t part) {
  bool lacking = false;
  kqj_for_each_operation(part, [&lacking](tag_t, Orv::PARAM* op) {
    if (!kqj5_is_scopr(op) && !kqj5_is_pmop_family(op)) return;
    Orv::Cam::Ncm* set0 = OPR_ask_ncm(op, 0);
    if (set0 == nullptr) {
      // The return leaves only this operation. The walk goes on, so later operations still get
      // their clearance list moved even when the whole part is already due for the full
      // conversion.
      lacking = true;
      return;
    }
    if (!kqj5_is_pmop_family(op) || op->AskState(6113) != Orv::PARAM_STATE_OWN) return;
    // Opened for one operation at a time and only when there is a list to move; updating is on
    // again before the next operation is looked at.
    UpdateOff update_off;
    // Moves the operation's own clearance list to set 0: read it, give it to the set, and only
    // then release it from the operation.
    CamArray<Orv::Cam::Clrgeom*> list;
    CAM_ask_clearance_list(op, list.count_out(), list.out());
    CAM_set_clearance_list(set0, list.count(), list.get());
    OPR_release_clearance_list(op);
  });
  return lacking;
}

}  // namespace

void KQJ5_cam_fix_dpmitp(tag_t part) {
  kqj_for_each_operation(part, [](tag_t, Orv::PARAM* op) {
    if (op == nullptr || op->AskInt(291) != 35) return;
    Orv::PARAM* dpm = SCOPR_ask_dpm(op);
    if (!kqj_is_a(dpm, Orv::Cam::DPMITPClassId)) return;
    // An own value of 3036 is kept, whatever it is; a value in another state is replaced by an own
    // 1.
    if (dpm->AskState(3036) != Orv::PARAM_STATE_OWN) dpm->SetInt(3036, 1);
  });
}

void KQJ5_cam_convert_setup_tree(Orv::SETUP* setup) {
  if (setup == nullptr) return;
  CamArray<Orv::PARAM*> members;
  setup->AskMembers(members.out(), members.count_out());
  // Starting with the setup itself in the set stops a member that leads back to it.
  std::set<const Orv::PARAM*> seen{setup};
  for (int i = 0; i < members.count(); ++i) {
    // Each top-level member walks with a fresh copy, so what one walk has seen does not block the
    // next. Operations are entered under the first member only, which keeps their item fixes to
    // one pass.
    std::set<const Orv::PARAM*> walk_seen = seen;
    walk_setup_object(members[i], i == 0, walk_seen);
  }
}

// Builds a new list beside the old one, because items are dropped, merged and added, and writes it
// back only if something changed. A planar-mill list 5, 6, 1012 becomes 2032, 1019.
void KQJ5_cam_convert_ui_items(Orv::PARAM* object) {
  if (object == nullptr) return;
  KqjPool pool("QJ4 -> QJ5 UI Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(object->ask_tag(), pool.get(), &count, &items);
  const bool pmop = kqj5_is_pmop_family(object);
  const bool pm = kqj_is_exactly(object, Orv::PMOP_pmClassId);
  bool changed = false, collapsed = false;
  std::vector<CAM_item_id_s> out;
  for (int i = 0; i < count; ++i) {
    CAM_item_id_s item = items[i];
    const int code = item.code;
    // The first item of the group is replaced by a single 2032 at its place; later ones vanish,
    // even when other items stand between them.
    if (pmop && is_pmop_collapsed_item(code)) {
      changed = true;
      if (collapsed) continue;
      collapsed = true;
      out.push_back(item_of(2032));
      continue;
    }
    // The two codes cross over: 1012 becomes 1019 and 1013 becomes 1018. Both get the text "More"
    // as nat110 returns it, and the old item's other fields are dropped.
    if (code == 1012 || code == 1013) {
      changed = true;
      out.push_back(item_of(code == 1012 ? 1019 : 1018, nat110("More")));
      continue;
    }
    if (code == 3014 && pm) {
      changed = true;
      continue;
    }
    out.push_back(item);
    // The item stays and gains two followers, so 4003, 1 becomes 4003, 4002, 4229, 1. A second
    // pass over the result would add them again.
    if (code == 4003) {
      changed = true;
      out.push_back(item_of(4002));
      out.push_back(item_of(4229));
    }
  }
  if (changed) cam_write_dialog_custom_data(object->ask_tag(), static_cast<int>(out.size()), out.data());
}

// Replaces each item 2024 by its successors in place: 7, 2024, 9 becomes 7, 2029, 2031, 2030, 9,
// or the same without 2030 for wire EDM. Objects that are not operations, the listed type codes
// and the listed exact classes are left alone.
void KQJ5_cam_convert_group_edit_items(Orv::PARAM* object) {
  if (!kqj_is_a(object, Orv::OPRClassId)) return;
  static constexpr int kSkippedTypes[] = {220, 221, 222, 230, 240, 250, 310, 320, 330, 340, 350, 360, 461};
  const int type = object->AskTypeCode();
  for (int t : kSkippedTypes)
    if (type == t) return;
  for (Orv::OM::ClassId cls : {Orv::TFOPRClassId, Orv::TROPRClassId, Orv::TCDOPRClassId, Orv::TTDOPRClassId,
                               Orv::TTMOPRClassId, Orv::WEOPClassId})
    if (kqj_is_exactly(object, cls)) return;
  KqjPool pool("QJ4 -> QJ5 Group Edit UI Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(object->ask_tag(), pool.get(), &count, &items);
  bool has_2024 = false;
  for (int i = 0; i < count && !has_2024; ++i) has_2024 = items[i].code == 2024;
  if (!has_2024) return;
  // WEOP itself has already returned above, so the second test matters for classes derived from
  // it.
  const bool wire_edm = kqj_is_a(object, Orv::WEMCOPClassId) || kqj_is_a(object, Orv::WEOPClassId);
  std::vector<CAM_item_id_s> out;
  for (int i = 0; i < count; ++i) {
    if (items[i].code != 2024) {
      out.push_back(items[i]);
      continue;
    }
    out.push_back(item_of(2029));
    out.push_back(item_of(2031));
    if (!wire_edm) out.push_back(item_of(2030));
  }
  cam_write_dialog_custom_data(object->ask_tag(), static_cast<int>(out.size()), out.data());
}

// Adds item 8 behind item 6, so 6, 9 becomes 6, 8, 9. A list that already holds an 8 is left as it
// is, which makes a repeated run harmless, for instance through KQJ5_cam_reconvert_opr.
void KQJ5_cam_convert_projection_items(Orv::PARAM* operation) {
  if (!kqj5_is_scopr(operation)) return;
  const int dpm_code = operation->AskInt(291);
  if (operation->AskInt(373) == 10 || dpm_code == 120 || dpm_code == 100) return;
  KqjPool pool("QJ4 -> QJ5 SCOPR projection vector UI Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(operation->ask_tag(), pool.get(), &count, &items);
  bool has_6 = false, has_8 = false;
  for (int i = 0; i < count; ++i) {
    has_6 = has_6 || items[i].code == 6;
    has_8 = has_8 || items[i].code == 8;
  }
  if (!has_6 || has_8) return;
  std::vector<CAM_item_id_s> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(items[i]);
    if (items[i].code == 6) out.push_back(item_of(8));
  }
  cam_write_dialog_custom_data(operation->ask_tag(), static_cast<int>(out.size()), out.data());
}

void KQJ5_cam_fix_turning_feature(Orv::PARAM* object) {
  // Each pair is a status index and the index of the tag that decides it. A nonzero status becomes
  // 1 when the tag is set and 2 when it is not; zero stays, so a second run gives the same result.
  static constexpr int kPairs[][2] = {{2577, 2578}, {2582, 2583}};
  for (const auto& p : kPairs)
    if (object->AskInt(p[0]) != 0) object->SetInt(p[0], object->AskTag(p[1]) != NULL_TAG ? 1 : 2);
}

// Any nonzero status becomes 1, and a zero status becomes 2 if its tag is set. This must run once
// per object: a 0 with a tag turns into 2, and a second run would turn that 2 into 1.
void KQJ5_cam_fix_avoidance(Orv::PARAM* object) {
  static constexpr int kPairs[][2] = {{2512, 2513}, {2518, 2519}};
  for (const auto& p : kPairs) {
    if (object->AskInt(p[0]) != 0)
      object->SetInt(p[0], 1);
    else if (object->AskTag(p[1]) != NULL_TAG)
      object->SetInt(p[0], 2);
    else
      object->SetInt(p[0], 0);
  }
}

void KQJ5_cam_convert_opr(Orv::OPR* operation, tag_t data) {
  // The driver passes the result of a dynamic_cast, so an object that is not an operation arrives
  // as null and is dropped here.
  if (operation == nullptr || data == NULL_TAG) return;
  if (kqj5_is_scopr(operation)) {
    KQJ5_cam_convert_scopr_ncm(operation, data);
    KQJ5_cam_copy_feed_10_to_16(operation);
    KQJ5_cam_convert_rapid_retract(operation);
    KQJ5_cam_convert_projection_items(operation);
    KQJ5_cam_mark_scopr_feeds(operation);
  } else if (kqj5_is_pmop_family(operation)) {
    KQJ5_cam_convert_finish_passes(operation);
    KQJ5_cam_convert_pmop_ncm(operation);
    KQJ5_cam_convert_option_230(operation);
    KQJ5_cam_convert_rapid_retract(operation);
  } else if (is_turning_feature_class(operation)) {
    KQJ5_cam_fix_turning_feature(operation);
    KQJ5_cam_fix_avoidance(operation);
  } else if (is_avoidance_only_class(operation)) {
    KQJ5_cam_fix_avoidance(operation);
  }
  // This test is separate from the branches above, so the feed copy can follow any of them. The
  // parameter conversion then runs last, for every class.
  if (kqj_is_a(operation, Orv::PMOPClassId)) KQJ5_cam_copy_feed_15_to_14(operation);
  KQJ5_cam_convert_opr_params(operation);
}

}  // namespace varnel::cam

using namespace varnel::cam;

void KQJ5_cam_convert() {
  const tag_t part = CONTEXT_ask_work_part();
  Orv::SETUP* setup = SETUP_ask_current_setup();
  CamStepFrame frame(FrameOrder::MappingOnly);
  {
    // This scope closes before the release check, because pre_release_pass opens scopes of its
    // own.
    UpdateOff update_off;
    KQJ5_cam_fix_dpmitp(part);
  }
  // The short circuit matters: pre_release_pass changes operations and runs only on parts saved by
  // QJ 5. If every operation it checks has set 0 the work ends here; one that lacks it sends the
  // part through everything below.
  if (KQJ5_cam_saved_by_release(part) && !pre_release_pass(part)) return;
  UpdateOff update_off;
  // Goes before the operations, so KQJ5_cam_convert_projection_items later reads the item lists
  // the walk has already rewritten.
  KQJ5_cam_convert_setup_tree(setup);
  kqj_for_each_operation(part, [](tag_t data, Orv::PARAM* op) {
    KQJ5_cam_convert_opr(dynamic_cast<Orv::OPR*>(op), data);
  });
  tag_t entity = NULL_TAG;
  // The cycle starts from NULL_TAG and ends when the call hands NULL_TAG back, so the entity must
  // not be reset inside the loop.
  for (cam_cycle_live_entities(part, kTypeGroup, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeGroup, &entity)) {
    Orv::PARAM* object = kqj_param_of(entity);
    if (kqj_is_exactly(object, Orv::TURN_featrClassId)) {
      KQJ5_cam_fix_turning_feature(object);
    } else if (kqj_is_exactly(object, Orv::TURN_avoidanceClassId)) {
      KQJ5_cam_fix_avoidance(object);
      // Regeneration follows the fix so that it works from the new statuses.
      if (RM_ask_entity_subtype(entity) == 65)
        if (auto* avoidance = dynamic_cast<Orv::TURN_avoidance*>(object)) avoidance->Regenerate();
    }
  }
}

// Repeats only the per-operation part of the step; the setup tree and the turning groups are not
// walked again. With set 0 present, index 7024 is deleted before the dispatch runs.
void KQJ5_cam_reconvert_opr(Orv::OPR* opr) {
  if (opr == nullptr || (!kqj5_is_scopr(opr) && !kqj5_is_pmop_family(opr))) return;
  CamStepFrame frame(FrameOrder::MappingOnly);
  if (OPR_ask_ncm(opr, 0) != nullptr) PARAM_delete_index(opr, 7024);
  auto* data = static_cast<Orv::OM::Object*>(OM_ask_pointer(opr, Orv::OPR::oper_dataAttId));
  KQJ5_cam_convert_opr(opr, data != nullptr ? data->GetTag() : NULL_TAG);
}
