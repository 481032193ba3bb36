// Stand-in internals shared by the simulation sources.
#pragma once
#include <variant>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::sim::detail {
// The value of an object's attribute when it holds a T; the fallback otherwise (no
// object, no such attribute, or a value of another kind).
template <class T>
T value_or(const Orv::OM::Object* o, const Orv::OM::AttributeId& att, T fallback) {
  if (o == nullptr) return fallback;
  auto it = o->attributes_.find(att.id);
  if (it == o->attributes_.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}
// The work part's current solver language (the master's `language`), 0 when none.
tag_t current_language();
}  // namespace zjhost::sim::detail
