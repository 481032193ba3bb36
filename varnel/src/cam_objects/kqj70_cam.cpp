// The QJ7.0 release step of CAM data (parts of version 46 and older): the driver, the
// per-operation pass (flow-cut reference tools, wire-EDM kinds, dwell values of cycle
// events, closed-area engage kinds, in-process-workpiece items, the undercut option)
// and the 2D in-process-workpiece chain of planar mills.
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "cam_objects/kqj7_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace varnel::cam {

namespace {

// Carries the CAM operations of the work part through the QJ7.0 step. The driver first asks
// whether a release build saved the part, opens the step's frame, and then makes two passes. The
// first visits the operations one by one, maps each and hands it to a row of converters that test
// class, type and parameter states themselves and return early when the operation is not theirs.
// The second gathers the operations under the task root into one array and links planar mills to
// their predecessors. The cutter search and the method fix are also called from the QJ7.5 step.
constexpr char kSource[] = "varnel/no/ind/kqj70_cam";

// The -1 goes in first, so the write of the real value is a change even when the object already
// read as that value.
void int_twice(Orv::PARAM* object, int index, int value) {
  object->SetInt(index, -1);
  object->SetInt(index, value);
}

Orv::PARAM* param_at(tag_t tag) { return tag != NULL_TAG ? kqj_param_of(tag) : nullptr; }

// The growable array of the task's operations, freed when its scope ends; a failure to
// free it reaches the caller unless another error is passing.
class OperationArray {
 public:
  OperationArray()
      : array_(CARR_create_array(static_cast<int>(sizeof(Orv::PARAM*)), 100, 5)),
        uncaught_(std::uncaught_exceptions()) {}
  // Destructors are noexcept by default; without noexcept(false) an error thrown by
  // CARR_free_array would end the program instead of reaching the caller.
  ~OperationArray() noexcept(false) {
    CARR_array_t a = array_;
    if (a == nullptr) return;
    // Compares with the count taken at construction, not with zero, so an array made while some
    // other exception was already passing still reports its own failure.
    if (std::uncaught_exceptions() != uncaught_)
      clean_up("CARR_free_array", [a] { CARR_free_array(a); });
    else
      CARR_free_array(a);
  }
  // A copy would hold the same array and free it a second time.
  OperationArray(const OperationArray&) = delete;
  OperationArray& operator=(const OperationArray&) = delete;
  CARR_array_t get() const { return array_; }

 private:
  CARR_array_t array_;
  int uncaught_;
};

Orv::PARAM* operation_at(CARR_array_t operations, int i) {
  auto* slot = static_cast<Orv::PARAM**>(CARR_ask_element(operations, i));
  return slot != nullptr ? *slot : nullptr;
}

// Replaces integer definitions and data of the event's dwell values by real ones;
// true when anything changed.
bool convert_dwell_params(Orv::PATH_ude* event) {
  // The definition and the datum of a value are tested apart, so one event can have either or both
  // replaced.
  bool changed = false;
  const int count = event->AskParamCount();
  for (int n = 0; n < count; ++n) {
    const Orv::PATH_ude_param* p = event->AskParam(n);
    if (p == nullptr || p->name != "dwell_value") continue;
    // Everything needed is copied out of p before the first replacement, because p may belong to
    // the element that is replaced.
    const std::string name = p->name, label = p->label;
    const int toggle = p->toggle;
    const double value = p->number;
    if (p->type == 'i') {
      OM_replace_pointer_elems(event, "PATH_udem::params",
                               n, Orv::PATH_udepmFactory::from_params(name.c_str(), label.c_str(), 'd', "0.0", toggle));
      changed = true;
    }
    if (PATH_ude_is_integer_datum(event, n)) {
      OM_replace_pointer_elems(event, "PATH_ude::data", n, Orv::PATH_udepdFactory::object(toggle, value));
      changed = true;
    }
  }
  return changed;
}

}  // namespace

// A tool of the given diameter made from the operation's tool: an existing tool of the
// same kind and shape when there is one, else the resized cutter given the old tool's
// texts, group and a reference-tool name. 0 when none can be made.
tag_t KQJ7_cam_locate_resized_cutter(tag_t tool, double length, Orv::PARAM* op) {
  const Orv::PARAM* old = tool != NULL_TAG ? kqj_param_of(tool) : nullptr;
  if (old == nullptr) return NULL_TAG;
  // The old tool's 1000 is taken off the wanted length and the operation's 419 is added: with 419
  // at 0.5, a length of 10 and an old 1000 of 6, the value handed to CUTTER_resize is 4.5.
  // Rounding noise just below zero still passes the next test.
  const double diameter = op->AskLength(419) + (length - old->AskLength(1000));
  if (diameter < -1e-10) return NULL_TAG;
  KqjPool pool("Locate Resized Cutter");
  Orv::PARAM* cutter = nullptr;
  const CUTTER_shape_s* shape = CUTTER_resize(tool, diameter, pool.get(), &cutter);
  if (shape == nullptr) return NULL_TAG;
  const int type = CUTTER_ask_type(tool);
  const int subtype = CUTTER_ask_subtype(tool);
  const tag_t made = cutter != nullptr ? cutter->ask_tag() : NULL_TAG;
  tag_t found = NULL_TAG;
  const tag_t part = CONTEXT_ask_work_part();
  tag_t cursor = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &cursor); cursor != NULL_TAG;
       cam_cycle_live_entities(part, kTypeTool, &cursor)) {
    const Orv::PARAM* candidate = kqj_param_of(cursor);
    // Candidates must match in exact class, type and subtype before a shape is built for them in
    // the pool; the shapes are then compared to within 1e-10.
    if (!kqj_is_exactly(candidate, Orv::CUTTERClassId)) continue;
    if (CUTTER_ask_type(cursor) != type || CUTTER_ask_subtype(cursor) != subtype) continue;
    const CUTTER_shape_s* other = CUTTER_create_mill_tool_shape(cursor, pool.get());
    if (other != nullptr && TOOL_is_equal(other, shape, 1e-10)) {
      found = cursor;
      break;
    }
  }
  // The search can come upon the cutter just made; it is then kept and finished below. For a
  // different match the new cutter is deleted, so no duplicate stays in the part.
  if (found != NULL_TAG && found != made) {
    if (cutter != nullptr) cutter->Delete();
    return found;
  }
  if (cutter == nullptr) return NULL_TAG;
  char text[CAM_ITEM_TEXT_SIZE] = {};
  for (int index : {105, 106}) {
    old->AskText(index, text);
    cutter->SetText(index, text);
  }
  if (Orv::PARAM* group = old->AskParent()) group->Add(2, cutter);
  char name[CAM_ITEM_TEXT_SIZE] = {};
  CAM_ask_default_name("MILL_REF", name);
  // Ends the text even if the default name filled the whole buffer.
  name[sizeof name - 1] = '\0';
  cutter->SetName(name);
  for (int index : {1043, 2103, 1067}) cutter->Reset(index);
  return made;
}

void KQJ70_cam_convert_flow_cut_ref_tool(Orv::PARAM* op) {
  if (op == nullptr || op->AskTypeCode() != 210 || SCOPR_ask_fcut(op) == nullptr || op->AskInt(373) != 10) return;
  // An own 415 moves to 344 and is then deleted, before the reference-tool question is asked
  // below.
  if (op->AskState(415) == Orv::PARAM_STATE_OWN) {
    op->SetLength(344, op->AskLength(415));
    PARAM_delete_index(op, 415);
  }
  // Read once and used for both halves, so the tool settings and the dialog items follow the same
  // answer.
  const bool true_ref = SCOPR_is_fcut_using_true_ref_tool(op);
  const tag_t tool = op->AskTool();
  if (op->AskInt(418) == 2 && tool != NULL_TAG) {
    const tag_t ref = OPR_ask_reference_tool(op);
    if (true_ref && ref == NULL_TAG && op->AskState(1000) == Orv::PARAM_STATE_OWN) {
      const tag_t cutter = KQJ7_cam_locate_resized_cutter(tool, op->AskLength(1000), op);
      if (cutter != NULL_TAG) {
        OPR_set_reference_tool(op, cutter);
        // 419 is cleared after the search, which reads it, and only when a cutter was found;
        // otherwise the operation keeps its old values.
        op->SetLength(419, 0.0);
      }
    } else if (!true_ref && ref != NULL_TAG) {
      const Orv::PARAM* r = param_at(ref);
      const double ref_length = r != nullptr ? r->AskLength(1000) : 0.0;
      // Without an own 1000 the operation takes over the reference tool's. With one, 419 receives
      // the difference: a reference of 10 and an own 1000 of 6 give 4.
      if (op->AskState(1000) != Orv::PARAM_STATE_OWN)
        op->SetLength(1000, ref_length);
      else
        op->SetLength(419, ref_length - op->AskLength(1000));
    }
  }
  KqjPool pool("Flow Cut reference tool item changing");
  std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
  // Only the code changes, so an item keeps its place and its other fields. Codes 51 and 52 change
  // whichever way true_ref falls.
  for (CAM_item_id_s& item : items) {
    if (true_ref && item.code == 78)
      item.code = 2026;
    else if (!true_ref && item.code == 2026)
      item.code = 78;
    if (item.code == 51)
      item.code = 4111;
    else if (item.code == 52)
      item.code = 4080;
  }
  cam_write_items(op, items);
}

void KQJ70_cam_convert_wire_edm(Orv::PARAM* op) {
  if (op == nullptr || op->AskTypeCode() != 700 || WEOP__ask_wedm_kind(op) != 2) return;
  // An own value of 300 is left as it is.
  if (op->AskState(300) != Orv::PARAM_STATE_OWN) op->SetInt(300, 10);
}

void KQJ70_cam_convert_dwell_values(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::HMOPClassId) || op->AskState(5208) != Orv::PARAM_STATE_OWN) return;
  auto* cycle = dynamic_cast<Orv::PATH_ud_entity*>(TAG_ask_pointer_of_tag(op->AskTag(5208)));
  auto* first = cycle != nullptr ? dynamic_cast<Orv::PATH_ude*>(PATH_ud_ask_first_event(cycle)) : nullptr;
  if (first != nullptr && convert_dwell_params(first)) {
    const tag_t instance = CAM_KBE_ask_im_instance_of_obj(op, "convert_Cycle_DateType");
    // Taken before the refresh, so that afterwards the instance is unlogged only if the refresh
    // itself logged it.
    const bool was_logged = instance != NULL_TAG && UPDATE_is_object_logged(instance);
    {
      const logical locked = UPDATE_lock();
      // Puts the earlier lock state back at the end of this block, also when a refresh throws.
      ModeGuard unlock([locked] { UPDATE_set_lock_state(locked); });
      OPR_refresh_events(op, 5208);
      OPR_update_events(op, 5208);
    }
    if (instance != NULL_TAG && !was_logged && UPDATE_is_object_logged(instance)) UPDATE_unlog_object(instance, true);
  }
  // The drilling cycles of the operation's own events; they need no refresh.
  Orv::PATH_ud_entity* events = OPR_ask_event_list(op);
  // Ends the walk if the chain of next pointers leads back to an event already visited.
  std::set<const Orv::PATH_event*> seen;
  for (Orv::PATH_event* e = events != nullptr ? PATH_ud_ask_first_event(events) : nullptr;
       e != nullptr && seen.insert(e).second;
       e = static_cast<Orv::PATH_event*>(OM_ask_pointer(e, Orv::PATH_event::nextAttId))) {
    if (!Orv::OM::IsSubClass(e->GetClassId(), Orv::PATH_udc_drillClassId)) continue;
    if (auto* drill = dynamic_cast<Orv::PATH_ude*>(e)) convert_dwell_params(drill);
  }
}

void KQJ70_cam_convert_engage_and_method(Orv::PARAM* op) {
  if (!kqj_is_a(op, Orv::PMOPClassId)) return;
  for (int number : {0, 1}) {
    Orv::Cam::Ncm* set = OPR_ask_ncm(op, number);
    if (set == nullptr) continue;
    Orv::PARAM* engage = set->GetEngageClosed();
    // An own 6129 stays. Otherwise it is derived from kind 6100: 111 gives 0; 500, 600 and 610
    // give 1; other kinds write nothing.
    if (engage == nullptr || engage->AskState(6129) == Orv::PARAM_STATE_OWN) continue;
    // The initial set's engage that takes its kind from a supplier follows it.
    if (number == 1 && engage->AskState(6100) == Orv::PARAM_STATE_SUPPLIED) continue;
    const int kind = engage->AskInt(6100);
    if (kind == 111)
      int_twice(engage, 6129, 0);
    else if (kind == 500 || kind == 600 || kind == 610)
      int_twice(engage, 6129, 1);
  }
  KQJ7_cam_fix_method_params(op);
}

// Acts on exactly three classes, and there only with 300 at 9 and 277 at 2. Own values of 279 and
// 305 are kept, so a repeated call does no harm to them.
void KQJ7_cam_fix_method_params(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId) && !kqj_is_exactly(op, Orv::PMOP_fcClassId) &&
      !kqj_is_exactly(op, Orv::PMOP_cvClassId))
    return;
  if (op->AskInt(300) != 9 || op->AskInt(277) != 2) return;
  if (op->AskState(279) != Orv::PARAM_STATE_OWN) int_twice(op, 279, 3);
  if (op->AskState(305) != Orv::PARAM_STATE_OWN) int_twice(op, 305, 1);
}

void KQJ70_cam_convert_2dipw_items(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId)) return;
  KqjPool pool("2dipw item changing");
  const std::vector<CAM_item_id_s> items = cam_read_items(op, pool.get());
  bool found = false;
  for (const CAM_item_id_s& item : items) found = found || item.code == 23 || item.code == 4082;
  if (!found) return;
  std::vector<CAM_item_id_s> out;
  out.reserve(items.size() * 2);
  // Each 23 becomes an empty 56 followed by a 55 that keeps the old item's other fields, and each
  // 4082 goes: 23, 4082, 7 becomes 56, 55, 7.
  for (const CAM_item_id_s& item : items) {
    if (item.code == 4082) continue;
    if (item.code == 23) {
      CAM_item_id_s first{};
      first.code = 56;
      out.push_back(first);
      CAM_item_id_s second = item;
      second.code = 55;
      out.push_back(second);
      continue;
    }
    out.push_back(item);
  }
  cam_write_items(op, out);
}

void KQJ70_cam_convert_undercut(Orv::PARAM* op) {
  if (!kqj_is_exactly(op, Orv::PMOP_pmClassId) || op->AskState(329) == Orv::PARAM_STATE_OWN) return;
  // An undefined variable and the value "0" both give 0; any other value gives 1.
  const bool allow = kEnvAllowNoUndercutOptionInPm.defined() && !kEnvAllowNoUndercutOptionInPm.equals("0");
  int_twice(op, 329, allow ? 1 : 0);
}

void KQJ70_cam_convert_oprs() {
  kqj_for_each_operation(CONTEXT_ask_work_part(), [](tag_t, Orv::PARAM* op) {
    if (op == nullptr) return;
    // The mapping comes before the converters, so they read the parameters as mapped.
    if (Orv::Cam::ParamMap* map = CAM_session_ask_ParamMap()) map->DoDirectMapping(op);
    KQJ70_cam_convert_flow_cut_ref_tool(op);
    KQJ70_cam_convert_wire_edm(op);
    KQJ70_cam_convert_dwell_values(op);
    KQJ70_cam_convert_engage_and_method(op);
    KQJ70_cam_convert_2dipw_items(op);
    KQJ70_cam_convert_undercut(op);
  });
}

void convert2DIpw(CARR_array_t operations) {
  const int count = operations != nullptr ? CARR_ask_length(operations) : 0;
  if (count < 2) return;
  KqjPool pool("QJ7 2DIpw conversion.");
  try {
    // The in-process lengths as the operations had them before the walk.
    auto* lengths = varnel::storage_or_raise(
        static_cast<double*>(CMEM_private_alloc_in_pool(pool.get(), count, sizeof(double))), kSource, __LINE__,
        "the lengths of the operations");
    // Operations of other classes get 0.0, which keeps the array's indices in step with the
    // operations.
    for (int i = 0; i < count; ++i) {
      const Orv::PARAM* op = operation_at(operations, i);
      lengths[i] = kqj_is_exactly(op, Orv::PMOP_pmClassId) ? op->AskLength(326) : 0.0;
    }
    for (int i = count - 1; i >= 0; --i) {
      Orv::PARAM* op = operation_at(operations, i);
      if (!kqj_is_exactly(op, Orv::PMOP_pmClassId)) continue;
      const bool chained = op->AskState(340) == Orv::PARAM_STATE_OWN && op->AskInt(340) == 1;
      // 351 is already 3 while the previous operation is asked for; it falls back to 0 below if
      // there is none or that one does not own a 340 of 1.
      if (chained) op->SetInt(351, 3);
      const Orv::PARAM* previous = chained ? OPR_ask_previous_ipw_operation(op) : nullptr;
      if (previous == nullptr || previous->AskState(340) != Orv::PARAM_STATE_OWN || previous->AskInt(340) != 1) {
        op->SetInt(351, 0);
        continue;
      }
      int found = -1;
      // Looks only at earlier places in the array. If A, B and C hold 326 values 1, 2 and 3 and
      // each of the last two follows the one before, C gets 2 and B gets 1.
      for (int j = i - 1; j >= 0 && found < 0; --j)
        if (operation_at(operations, j) == previous) found = j;
      if (found >= 0)
        op->SetLength(326, lengths[found]);
      else
        ERROR_internal(kSource, __LINE__, "convert2DIpw: Failed to find previous overlap");
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void KQJ70_cam_convert_ipw(bool pre_release) {
  // Declared outside the try block, so the array outlives the handler and is freed on both the
  // normal and the failing way out.
  OperationArray operations;
  try {
    Orv::PARAM* root = SETUP_ask_task_root(SETUP_ask_current_setup());
    OPR_build_operation_array(root, operations.get());
    // For a part saved by a release build the array is still built, but the chain is left alone.
    if (!pre_release) convert2DIpw(operations.get());
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

}  // namespace varnel::cam

using namespace varnel::cam;

void KQJ70_cam_convert() {
  const bool pre_release = KQJ7_cam_saved_by_release(CONTEXT_ask_work_part());
  // Stays open until the function returns, so both passes run inside it.
  CamStepFrame frame(FrameOrder::UpdateThenMapping);
  KQJ70_cam_convert_oprs();
  KQJ70_cam_convert_ipw(pre_release);
}
