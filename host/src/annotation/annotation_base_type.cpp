// Type-155 subtype-4 objects: their base type text, kind text and int property.
#include <map>
#include <string>

#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
std::map<tag_t, zjhost::annot::BaseTypeData>& base_types() {
  static auto* m = new std::map<tag_t, zjhost::annot::BaseTypeData>;
  return *m;
}
[[maybe_unused]] const bool kBaseTypesReset =
    (zjhost::register_reset_hook("base type objects", [] { base_types().clear(); }), true);
}  // namespace

namespace Orv::Annot {
TEXT_t BaseTypeObject::AskBaseType() const {
  if (auto st = zjhost::enter("BaseTypeObject::AskBaseType", object_)) return nullptr;
  return TEXT_init_string(base_types()[object_].base_type.c_str());
}
void BaseTypeObject::SetBaseType(TEXT_t text) {
  if (auto st = zjhost::enter_j("BaseTypeObject::SetBaseType", object_, TEXT_ask_chars(text))) return;
  base_types()[object_].base_type = TEXT_ask_chars(text);
}
TEXT_t BaseTypeObject::AskKind() const {
  if (auto st = zjhost::enter("BaseTypeObject::AskKind", object_)) return nullptr;
  return TEXT_init_string(base_types()[object_].kind.c_str());
}
void BaseTypeObject::SetKind(TEXT_t text) {
  if (auto st = zjhost::enter_j("BaseTypeObject::SetKind", object_, TEXT_ask_chars(text))) return;
  base_types()[object_].kind = TEXT_ask_chars(text);
}
int BaseTypeObject::AskValue() const {
  if (auto st = zjhost::enter("BaseTypeObject::AskValue", object_)) return *st;
  return base_types()[object_].value;
}
void BaseTypeObject::SetValue(int value) {
  if (auto st = zjhost::enter_j("BaseTypeObject::SetValue", object_, value)) return;
  base_types()[object_].value = value;
}
}  // namespace Orv::Annot

namespace zjhost::annot {
void set_base_type_data(tag_t object, const BaseTypeData& data) { base_types()[object] = data; }
BaseTypeData base_type_data(tag_t object) {
  auto it = base_types().find(object);
  return it == base_types().end() ? BaseTypeData{} : it->second;
}
}  // namespace zjhost::annot
