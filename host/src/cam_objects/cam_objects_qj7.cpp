// CAM stand-in services of the QJ7.0 step: the task root and its operation array,
// previous in-process workpieces, flow-cut reference tools and resized cutters, event
// parameter definitions and data, event refreshes and knowledge instances.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "cam_objects/cam_objects_classes.h"
#include "cam_objects/cam_objects_internal.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Serves operations, cutters and machining events: it collects the operations under a group,
// follows tags stored at parameter indexes to other objects, makes a cutter with a new diameter
// and edits event parameters. Links are kept as tags, so own_tag reads one from an object and
// param_at turns it into a pointer, with null or NULL_TAG standing for a missing link at each
// stage. Each public service passes through zjhost::enter or enter_j before its main work.
tag_t tag_of(const Orv::OM::Object* object) { return object != nullptr ? object->GetTag() : NULL_TAG; }

// The dynamic_cast also gives null when the tag belongs to an object that is not a PARAM, so
// callers need only one null test.
Orv::PARAM* param_at(tag_t tag) {
  return tag != NULL_TAG ? dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(tag)) : nullptr;
}

// Accepts any state other than PARAM_STATE_NONE, which is wider than the PARAM_STATE_OWN test in
// CUTTER_resize.
tag_t own_tag(const Orv::PARAM* object, int index) {
  return object != nullptr && object->AskState(index) != Orv::PARAM_STATE_NONE ? object->AskTag(index) : NULL_TAG;
}

bool is_operation(const Orv::PARAM* object) {
  return object != nullptr && Orv::OM::IsSubClass(object->GetClassId(), Orv::OPRClassId);
}

}  // namespace

// Walks the tree depth first and keeps member order: a root holding [A, op3], with A holding [op1,
// op2], gives op1, op2, op3. An operation is treated as a leaf and its members are not visited.
// Only groups are checked for repeats, so an operation listed in two groups appears twice.
std::vector<Orv::PARAM*> zjhost::cam::operations_below(const Orv::PARAM* root) {
  std::vector<Orv::PARAM*> out;
  if (root == nullptr) return out;
  // A place in one group's member list. It points at the group's own vector, so member lists must
  // not change during the walk.
  struct Level {
    const std::vector<tag_t>* members;
    std::size_t next;
  };
  // The root counts as seen from the start, so a cycle leading back to it does not walk it again.
  std::set<const Orv::PARAM*> seen{root};
  std::vector<Level> stack{{&root->members_, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.members->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before anything is pushed. A push_back may reallocate the stack and leave
    // `level` dangling, so `level` must not be used after it.
    Orv::PARAM* object = param_at((*level.members)[level.next++]);
    if (object == nullptr) continue;
    if (is_operation(object))
      out.push_back(object);
    else if (seen.insert(object).second)
      stack.push_back({&object->members_, 0});
  }
  return out;
}

Orv::PARAM* SETUP_ask_task_root(const Orv::SETUP* setup) {
  if (zjhost::enter("SETUP_ask_task_root", tag_of(setup))) return nullptr;
  return setup != nullptr ? setup->AskProgramRoot() : nullptr;
}

void OPR_build_operation_array(Orv::PARAM* root, CARR_array_t array) {
  if (zjhost::enter_j("OPR_build_operation_array", tag_of(root))) return;
  if (root == nullptr || array == nullptr) return;
  // The array receives the address of the pointer, so its elements are PARAM pointers and not
  // objects. Elements already in the array are left in place.
  for (Orv::PARAM* operation : zjhost::cam::operations_below(root)) CARR_append_to_array(array, &operation);
}

Orv::PARAM* OPR_ask_previous_ipw_operation(const Orv::PARAM* operation) {
  if (zjhost::enter("OPR_ask_previous_ipw_operation", tag_of(operation))) return nullptr;
  return param_at(own_tag(operation, zjhost::cam::kPrevIpwIndex));
}

logical SCOPR_is_fcut_using_true_ref_tool(const Orv::PARAM* operation) {
  if (auto s = zjhost::enter("SCOPR_is_fcut_using_true_ref_tool", tag_of(operation))) return *s != 0;
  return operation != nullptr && operation->AskInt(zjhost::cam::kTrueRefToolIndex) != 0;
}

tag_t OPR_ask_reference_tool(const Orv::PARAM* operation) {
  if (zjhost::enter("OPR_ask_reference_tool", tag_of(operation))) return NULL_TAG;
  return own_tag(operation, zjhost::cam::kRefToolIndex);
}

void OPR_set_reference_tool(Orv::PARAM* operation, tag_t tool) {
  if (zjhost::enter_j("OPR_set_reference_tool", tag_of(operation), tool)) return;
  // The tool goes into the tag slot of the value, where OPR_ask_reference_tool finds it through
  // AskTag. Passing NULL_TAG stores that tag and does not remove the parameter.
  if (operation != nullptr)
    zjhost::cam::put_value(operation, zjhost::cam::kRefToolIndex,
                           Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {tool}, {}});
}

// Makes a new cutter of the old one's class, type and subtype and leaves the old one unchanged.
// The result describes the new cutter and is taken from the caller's pool. If no cutter could be
// made, the shape is still returned, with NULL_TAG and the requested diameter.
CUTTER_shape_s* CUTTER_resize(tag_t tool, double diameter, void* pool, Orv::PARAM** cutter) {
  // Cleared first, so each early return leaves the caller with null.
  if (cutter != nullptr) *cutter = nullptr;
  if (zjhost::enter_j("CUTTER_resize", tool, diameter)) return nullptr;
  const Orv::PARAM* old = param_at(tool);
  if (old == nullptr || pool == nullptr) return nullptr;
  auto* shape = zjhost::detail::take_in_pool<CUTTER_shape_s>(pool, 1, "a tool's shape");
  Orv::PARAM* made = zjhost::cam::create_object(CONTEXT_ask_work_part(), old->GetClassId(), CUTTER_ask_type(tool));
  if (made != nullptr) {
    zjhost::cam::put_value(made, 1000, Orv::ParamValue{Orv::ParamKind::Length, 0, {diameter}, {}, {}, {}});
    zjhost::cam::put_value(made, zjhost::cam::kToolSubtypeIndex,
                           Orv::ParamValue{Orv::ParamKind::Int, 0, {}, {CUTTER_ask_subtype(tool)}, {}, {}});
    // Carries over only values that the old tool holds itself. One in any other state is left out,
    // so the new cutter does not gain an own value that the old one lacked.
    for (int index : {1043, 2103, 1067})
      if (old->AskState(index) == Orv::PARAM_STATE_OWN) {
        auto it = old->values_.find(index);
        if (it != old->values_.end()) zjhost::cam::put_value(made, index, it->second);
      }
  }
  shape->tool = tag_of(made);
  shape->diameter = diameter;
  if (cutter != nullptr) *cutter = made;
  return shape;
}

// The diameter difference may equal the tolerance: 10.0 and 10.5 match at 0.5. A null shape
// matches nothing, not even another null.
logical TOOL_is_equal(const CUTTER_shape_s* a, const CUTTER_shape_s* b, double tolerance) {
  if (auto s = zjhost::enter("TOOL_is_equal", a != nullptr ? a->tool : NULL_TAG, b != nullptr ? b->tool : NULL_TAG))
    return *s != 0;
  return a != nullptr && b != nullptr && std::fabs(a->diameter - b->diameter) <= tolerance;
}

namespace Orv {
// Null strings become empty ones, since a std::string must not be built from null. The default
// value is kept as text and is not parsed into the number.
PATH_ude_param PATH_udepmFactory::from_params(const char* name, const char* label, char type,
                                              const char* default_value, int toggle) {
  zjhost::enter_j("PATH_udepmFactory::from_params", name != nullptr ? name : "", label != nullptr ? label : "",
                  std::string(1, type), default_value != nullptr ? default_value : "", toggle);
  PATH_ude_param p;
  p.name = name != nullptr ? name : "";
  p.label = label != nullptr ? label : "";
  p.type = type;
  p.toggle = toggle;
  p.text = default_value != nullptr ? default_value : "";
  return p;
}
PATH_ude_param PATH_udepdFactory::object(int toggle, double value) {
  zjhost::enter_j("PATH_udepdFactory::object", toggle, value);
  PATH_ude_param p;
  // Type and datum are both set, so the kind of the datum does not depend on the fallback to type
  // in PATH_ude_is_integer_datum.
  p.type = 'd';
  p.datum = 'd';
  p.toggle = toggle;
  p.number = value;
  return p;
}
}  // namespace Orv

logical PATH_ude_is_integer_datum(const Orv::PATH_ude* event, int n) {
  const Orv::PATH_ude_param* p = event != nullptr ? event->AskParam(n) : nullptr;
  if (p == nullptr || !p->has_value) return false;
  // The datum's own kind decides, and the declared type counts only while that kind is 0. With
  // type 'i' and datum 'd' the answer is false.
  return p->datum == 'i' || (p->datum == 0 && p->type == 'i');
}

// Replaces one of two halves of a parameter. The exact member name "PATH_udem::params" selects the
// definition; any other name, or null, selects the datum.
void OM_replace_pointer_elems(Orv::PATH_ude* event, const char* member, int n, const Orv::PATH_ude_param& replacement) {
  const bool definition = member != nullptr && std::strcmp(member, "PATH_udem::params") == 0;
  // The last argument shows the half being replaced: a definition passes its type as one
  // character, a datum its number as text, so 2.5 becomes "2.500000".
  if (zjhost::enter_j("OM_replace_pointer_elems", tag_of(event), member != nullptr ? member : "", n,
                      definition ? std::string(1, replacement.type) : std::to_string(replacement.number)))
    return;
  // Positions count from 0, and one outside the list changes nothing.
  if (event == nullptr || n < 0 || n >= static_cast<int>(event->params_.size())) return;
  Orv::PATH_ude_param& p = event->params_[static_cast<std::size_t>(n)];
  if (definition) {
    // The datum keeps its kind: a definition alone does not change it.
    if (p.datum == 0) p.datum = p.type == 'i' ? 'i' : 0;
    p.name = replacement.name;
    p.label = replacement.label;
    // Must follow the datum line above, which reads the old type. A parameter of type 'i' with
    // datum 0 gets datum 'i' first, so redefining it as 'd' leaves its present value an integer.
    p.type = replacement.type;
    p.toggle = replacement.toggle;
    // The text holds the default, so it is replaced only while no value has been given.
    if (!p.has_value) p.text = replacement.text;
  } else {
    // Name, label, type and text belong to the definition and stay as they were. Setting has_value
    // lets the integer test above consider this parameter.
    p.datum = replacement.datum;
    p.toggle = replacement.toggle;
    p.number = replacement.number;
    p.has_value = true;
  }
}

Orv::PATH_ud_entity* OPR_ask_event_list(const Orv::PARAM* operation) {
  if (zjhost::enter("OPR_ask_event_list", tag_of(operation))) return nullptr;
  const tag_t list = own_tag(operation, zjhost::cam::kEventListIndex);
  return list != NULL_TAG ? dynamic_cast<Orv::PATH_ud_entity*>(TAG_ask_pointer_of_tag(list)) : nullptr;
}

void OPR_refresh_events(Orv::PARAM* operation, int index) {
  zjhost::enter_j("OPR_refresh_events", tag_of(operation), index);
}

void OPR_update_events(Orv::PARAM* operation, int index) {
  if (zjhost::enter_j("OPR_update_events", tag_of(operation), index)) return;
  const tag_t instance = own_tag(operation, zjhost::cam::kKnowledgeIndex);
  // The object logged for update is the linked knowledge instance, not the operation itself.
  if (instance != NULL_TAG) UPDATE_log_object_to_update(instance);
}

tag_t CAM_KBE_ask_im_instance_of_obj(const Orv::PARAM* operation, const char* name) {
  if (zjhost::enter("CAM_KBE_ask_im_instance_of_obj", tag_of(operation), name != nullptr ? name : "")) return NULL_TAG;
  return own_tag(operation, zjhost::cam::kKnowledgeIndex);
}

namespace Orv {
namespace {
// Fixes the parent class and entity type, so the two registrations below differ only by name.
OM::ClassId subop_class(const char* name) {
  return cam_classes::cam_class(name, "Orv::PARAM", RM_TYPE_CAM_OPERATION);
}
}  // namespace
OM::ClassId TTMOPR_linearClassId = subop_class("Orv::TTMOPR_linear");
OM::ClassId TTMOPR_profileClassId = subop_class("Orv::TTMOPR_profile");
}  // namespace Orv
