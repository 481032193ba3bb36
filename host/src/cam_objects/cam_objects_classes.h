// Registration of the stand-in's CAM classes and of their attributes, shared by the CAM
// object files that define them.
#pragma once

#include <cstddef>
#include <new>

#include "zjhost/om.h"
#include "zjhost/rm.h"

namespace Orv::cam_classes {

// Builds an object of the C++ type T in the memory the object manager hands over.
template <class T>
OM::Object* construct(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) T;
}

// A CAM class: its parent, the record type and subtype of its entities (type 0: none
// of its own), and the C++ type it is built as (when it has one of its own).
inline OM::ClassId cam_class(const char* name, const char* parent, int type = 0, int subtype = 0,
                             OM::CreateCallback create = nullptr, std::size_t size = 0) {
  OM::ClassId id = zjhost::register_host_class(name, parent);
  if (type != 0) zjhost::rm::set_class_entity_type(id, type, subtype);
  if (create != nullptr) zjhost::set_host_class_constructor(id, create, size);
  return id;
}

// An optional attribute of the class that holds an array of tags (pointers).
inline OM::AttributeId tag_array_attribute(const char* cls, const char* member) {
  OM::AttributeId id = zjhost::attribute_id(cls, member, true);
  zjhost::declare_array(id, zjhost::ArrayKind::Tags);
  return id;
}

}  // namespace Orv::cam_classes

// The constructor and size arguments of `cam_class` for the C++ type `cls`.
#define ZJ_CAM_TYPED(cls) ::Orv::cam_classes::construct<cls>, sizeof(cls)
// The definition of `cls::memberAttId`, an optional attribute of "Orv::cls".
#define ZJ_CAM_ATT(cls, member) \
  OM::AttributeId cls::member##AttId = zjhost::attribute_id("Orv::" #cls, #member, true);
