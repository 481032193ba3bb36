// Shared pieces of the routing stand-in's files.
#pragma once
#include <new>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::routing {
// The entries of the code's link records of the entity, in record order.
std::vector<tag_t> link_entries(tag_t entity, int code);
// The guide curve cell of an old segment.
extern const Orv::OM::AttributeId kGuideCurve;
// A tag-array cell of an object as a vector, and its replacement by one.
std::vector<tag_t> tags_of(const Orv::OM::Object* object, const Orv::OM::AttributeId& att);
void set_tags_of(Orv::OM::Object* object, const Orv::OM::AttributeId& att, const std::vector<tag_t>& tags);
// Builds an object of the family's type in the memory given (a class constructor).
template <class T>
Orv::OM::Object* construct(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) T;
}
}  // namespace zjhost::routing
