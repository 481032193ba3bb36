// Expressions of the host stand-in: scalars.
#include "zjhost/expressions.h"

#include <memory>
#include <unordered_map>

#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {
std::unordered_map<tag_t, double>& scalars() {
  static auto* m = new std::unordered_map<tag_t, double>;
  return *m;
}
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("expressions", [] { scalars().clear(); }), true);
}  // namespace

tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag) {
  if (zjhost::enter("SCALAR_create_double", owner, kind, value, flag)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject");
  tag_t scalar = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  scalars()[scalar] = value;
  return scalar;
}

namespace zjhost::expr {
bool scalar_value(tag_t scalar, double* value) {
  auto it = scalars().find(scalar);
  if (it == scalars().end()) return false;
  *value = it->second;
  return true;
}
}  // namespace zjhost::expr
