// Smart objects of the host stand-in.
#include "zjhost/smart_objects.h"

#include <new>
#include <unordered_map>

#include "zjhost/system.h"

namespace Orv {
OM::ClassId SO_parmsClassId = zjhost::register_host_class("Orv::SO_parms", "Orv::OM::TaggedObject");
OM::ClassId XFORM_dynamic_offset_parmsClassId =
    zjhost::register_host_class("Orv::XFORM_dynamic_offset_parms", "Orv::SO_parms");

SO_parms::~SO_parms() = default;
XFORM_dynamic_offset_parms::~XFORM_dynamic_offset_parms() = default;

void XFORM_dynamic_offset_parms::ConvertQJ6Data() {
  zjhost::enter_j("Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data", GetTag());
}
}  // namespace Orv

namespace {

std::unordered_map<tag_t, tag_t>& parms_of() {
  static auto* m = new std::unordered_map<tag_t, tag_t>;
  return *m;
}

Orv::OM::Object* create_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::SO_parms;
}
Orv::OM::Object* create_offset_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::XFORM_dynamic_offset_parms;
}

std::unordered_map<tag_t, std::vector<tag_t>>& associations() {
  static auto* m = new std::unordered_map<tag_t, std::vector<tag_t>>;
  return *m;
}

[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("smart_objects", [] { parms_of().clear(); associations().clear(); }),
     zjhost::set_host_class_constructor(Orv::SO_parmsClassId, &create_parms, sizeof(Orv::SO_parms)),
     zjhost::set_host_class_constructor(Orv::XFORM_dynamic_offset_parmsClassId, &create_offset_parms,
                                        sizeof(Orv::XFORM_dynamic_offset_parms)),
     true);

}  // namespace

Orv::SO_parms* SO_ask_parms(tag_t smart_object) {
  if (zjhost::enter("SO_ask_parms", smart_object)) return nullptr;
  auto it = parms_of().find(smart_object);
  if (it == parms_of().end()) return nullptr;
  return dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(it->second));
}

namespace zjhost::so {

void set_parms(tag_t smart_object, tag_t parms) {
  if (parms == NULL_TAG) {
    parms_of().erase(smart_object);
    return;
  }
  if (dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(parms)) == nullptr) {
    misuse(kStrictBadArgument, "set_parms: tag %u is no smart-object parameter object", parms);
    return;
  }
  parms_of()[smart_object] = parms;
}

}  // namespace zjhost::so

Orv::OM::ClassId POINT_ClassId = zjhost::register_host_class("POINT", "Orv::RM_entity");
Orv::OM::ClassId POINT_two_curves_parmsClassId = zjhost::register_host_class("POINT_two_curves_parms", "Orv::SO_parms");

logical SO_is_so(tag_t object) {
  if (auto st = zjhost::enter("SO_is_so", object)) return *st != 0;
  return parms_of().count(object) != 0;
}

void SO_filter_associativities(tag_t smart_object, tag_t view, SO_filter_t filter, void* data) {
  if (zjhost::enter("SO_filter_associativities", smart_object, view)) return;
  auto it = associations().find(smart_object);
  if (it == associations().end() || filter == nullptr) return;
  for (tag_t& t : it->second) t = filter(t, data);
}

namespace zjhost::so {
void set_associativities(tag_t smart_object, std::vector<tag_t> objects) {
  associations()[smart_object] = std::move(objects);
}
std::vector<tag_t> associativities(tag_t smart_object) {
  auto it = associations().find(smart_object);
  return it == associations().end() ? std::vector<tag_t>{} : it->second;
}
}  // namespace zjhost::so
