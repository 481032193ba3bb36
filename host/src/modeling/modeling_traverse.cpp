// The visiting walk over an object's references: each tag or pointer attribute that
// holds a reference is handed to the caller with its property word.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {

// Maps an attribute id to its property word; an attribute without an entry is visited with the
// word 0.
std::map<int, int>& properties() {
  static auto* p = new std::map<int, int>;
  return *p;
}
[[maybe_unused]] const bool kTraverseRegistered =
    (zjhost::register_reset_hook("modeling traverse", [] { properties().clear(); }), true);

// Decides by the stored type: a tag or pointer must not be null and a tag list must not be empty.
// A list holding just null tags still counts, and other value types do not.
bool holds_reference(const Orv::OM::AttributeValue& value) {
  if (const tag_t* t = std::get_if<tag_t>(&value)) return *t != NULL_TAG;
  if (const auto* v = std::get_if<std::vector<tag_t>>(&value)) return !v->empty();
  if (void* const* p = std::get_if<void*>(&value)) return *p != nullptr;
  return false;
}

}  // namespace

void zjhost::modeling::set_attribute_property(const Orv::OM::AttributeId& att, int property) {
  const zjhost::AttributeInfo* info = zjhost::attribute_info(att.id);
  // An id that is known is used directly. Otherwise the class and member names are looked up, and
  // an attribute that resolves to 0 is ignored.
  const int id = info != nullptr ? info->id : zjhost::find_attribute(att.cls ? att.cls : "", att.member ? att.member : "");
  if (id != 0) properties()[id] = property;
}

void CM_traverse_object(Orv::OM::Object* object, CM_traverse_att_fn fn, void* context) {
  if (zjhost::enter("CM_traverse_object", object ? object->tag_ : 0u) || object == nullptr || fn == nullptr) return;
  struct Visit {
    int id;
    std::string cls, member;
  };
  // The visits are gathered before the first callback, so a callback that changes the object's
  // attributes does not disturb the loop over them. The names are copied because the AttributeId
  // passed on points into these strings.
  std::vector<Visit> visits;
  for (const auto& [info, value] : zjhost::object_attributes(object->tag_))
    if (info != nullptr && holds_reference(value)) visits.push_back({info->id, info->cls, info->member});
  for (const Visit& v : visits) {
    const Orv::OM::AttributeId att{v.id, v.cls.c_str(), v.member.c_str()};
    auto it = properties().find(v.id);
    // A true result from the callback ends the walk, leaving the remaining attributes unvisited.
    if (fn(object, att, it == properties().end() ? 0 : it->second, context)) return;
  }
}
