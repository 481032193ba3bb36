// Annotation containers and their member lists in the host stand-in, and the
// function-valued members of objects.
#include <map>
#include <utility>

#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Registers the class under its parent and, when the type is not 0, ties it to that entity type.
// ANNOT_container passes 0 and stays without one, while CALLOUT is tied to 154.
Orv::OM::ClassId container_class(const char* name, const char* parent, int type) {
  Orv::OM::ClassId c = zjhost::register_host_class(name, parent);
  if (type != 0) zjhost::rm::set_class_entity_type(c, type, 0);
  return c;
}
}  // namespace

// The definitions from here on run in the order they stand, so each parent class of this family is
// registered before the classes that name it. Keep a new class below its parent.
Orv::OM::ClassId ANNOT_container_c = container_class("ANNOT_container", "Orv::RM_entity", 0);
Orv::OM::ClassId CALLOUT_c = container_class("CALLOUT", "ANNOT_container", 154);
Orv::OM::ClassId ANNOT_member_list_c = zjhost::register_host_class("ANNOT_member_list", "Orv::OM::TaggedObject");
Orv::OM::ClassId ANNOT_base_member_list_c =
    zjhost::register_host_class("ANNOT_base_member_list", "ANNOT_member_list");
Orv::OM::ClassId CALLOUT_member_list_c = zjhost::register_host_class("CALLOUT_member_list", "ANNOT_base_member_list");
Orv::OM::AttributeId ANNOT_container::listAttId = zjhost::attribute_id("ANNOT_container", "list", true);
Orv::OM::AttributeId ANNOT_base_member_list::membersAttId =
    zjhost::attribute_id("ANNOT_base_member_list", "members", true);
Orv::OM::AttributeId ANNOT_member_list::m_ask_member_methodsAttId =
    zjhost::attribute_id("ANNOT_member_list", "m_ask_member_methods", true);

namespace {

// Keyed by object tag and attribute cell id, so one object can hold a function in several members.
// Being a local static, the map exists at its first use, whichever initialiser comes first.
std::map<std::pair<tag_t, int>, OM_function_t>& functions() {
  static auto* f = new std::map<std::pair<tag_t, int>, OM_function_t>;  // never destroyed
  return *f;
}
void reset_lists() { functions().clear(); }

// Reads membersAttId, so it has to stay below that definition.
[[maybe_unused]] const bool kRegistered = [] {
  zjhost::register_reset_hook("annotation_lists", &reset_lists);
  zjhost::declare_array(ANNOT_base_member_list::membersAttId, zjhost::ArrayKind::Tags);
  return true;
}();

// An id of 0 or less counts as unresolved and is looked up by class and member name. The setter
// and the getter both come through here, so they agree on the key.
int cell(const Orv::OM::AttributeId& att) {
  return att.id > 0 ? att.id : zjhost::attribute_id(att.cls, att.member, true).id;
}

}  // namespace

// The value is emptied first, so the caller gets an empty function when the call is refused or
// nothing was set.
void OM_ask_function(const Orv::OM::Object* object, const Orv::OM::AttributeId& att, OM_function_t* value) {
  *value = OM_function_t{};
  if (zjhost::enter("OM_ask_function", OM_ask_object_tag(object))) return;
  auto it = functions().find({OM_ask_object_tag(object), cell(att)});
  if (it != functions().end()) *value = it->second;
}

void OM_set_function(Orv::OM::Object* object, const Orv::OM::AttributeId& att, const OM_function_t* value) {
  if (zjhost::enter("OM_set_function", OM_ask_object_tag(object))) return;
  // The object is logged before its entry changes; one already flagged kLogged is not logged
  // again.
  if ((object->stateFlags & Orv::OM::Object::kLogged) == 0) OM__log(object);
  functions()[{OM_ask_object_tag(object), cell(att)}] = *value;
}

// A null object is reported as misuse and answers class 0.
Orv::OM::ClassId OM_ask_object_class(const Orv::OM::Object* object) {
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_ask_object_class: null object");
    return 0;
  }
  return object->GetClassId();
}

bool OM_is_subclass(Orv::OM::ClassId cls, Orv::OM::ClassId parent) { return Orv::OM::IsSubClass(cls, parent); }

Orv::OM::Object* ANNOT_container_ask_member_list(const Orv::OM::Object* container) {
  if (zjhost::enter("ANNOT_container_ask_member_list", OM_ask_object_tag(container))) return nullptr;
  return static_cast<Orv::OM::Object*>(OM_ask_pointer(container, ANNOT_container::listAttId));
}
