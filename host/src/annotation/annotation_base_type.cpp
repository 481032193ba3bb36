// Type-155 subtype-4 objects: their base type text, kind text and int property.
#include <map>
#include <string>

#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
// Keeps one record per object tag, holding two texts and an int, in a single process-wide map. The
// BaseTypeObject methods read and write it after an entry check, the two zjhost::annot functions
// reach it directly, and the saved-state member turns records into JSON and back. The map is built
// on first use and never deleted, so static registrations and late callers can both rely on it.
std::map<tag_t, zjhost::annot::BaseTypeData>& base_types() {
  static auto* m = new std::map<tag_t, zjhost::annot::BaseTypeData>;
  return *m;
}
// The comma expression runs the registration during static initialization and then yields true.
[[maybe_unused]] const bool kBaseTypesReset =
    (zjhost::register_reset_hook("base type objects", [] { base_types().clear(); }), true);

// What a saved object keeps: its base type and kind texts and its value, each when set.
[[maybe_unused]] const bool kSavedBaseTypes = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"base_type_data",
     [](tag_t t, const zjhost::saved::Codec& codec) -> zjhost::saved::json {
       auto it = base_types().find(t);
       if (it == base_types().end()) return nullptr;
       const zjhost::annot::BaseTypeData& d = it->second;
       zjhost::saved::json j = zjhost::saved::json::object();
       if (!d.base_type.empty()) j["base_type"] = codec.text(d.base_type);
       if (!d.kind.empty()) j["kind"] = codec.text(d.kind);
       if (d.value != 0) j["value"] = d.value;
       // A record with nothing set gives null, the same as no record. The Ask methods can create
       // such records just by reading.
       return j.empty() ? zjhost::saved::json() : j;
     },
     [](tag_t t, const zjhost::saved::json& v, const zjhost::saved::Codec& codec) {
       zjhost::saved::as_object(v, {"base_type", "kind", "value"}, "base_type_data");
       zjhost::annot::BaseTypeData d;
       if (v.contains("base_type")) d.base_type = codec.text(v["base_type"]);
       if (v.contains("kind")) d.kind = codec.text(v["kind"]);
       if (v.contains("value")) d.value = zjhost::saved::as_int(v["value"], "value");
       // Replaces the whole record, so a key missing from the saved JSON ends up at its
       // BaseTypeData default, not at an earlier value.
       base_types()[t] = std::move(d);
     }});
}  // namespace

namespace Orv::Annot {
TEXT_t BaseTypeObject::AskBaseType() const {
  if (auto st = zjhost::enter("BaseTypeObject::AskBaseType", object_)) return nullptr;
  // Indexing with [] inserts a default record for an unknown tag, so this const read can grow the
  // map.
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
  // The status comes back through the same int as the value, unlike the text getters, which return
  // nullptr here.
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
  // Uses find so that looking up an unknown tag returns defaults without adding a record.
  auto it = base_types().find(object);
  return it == base_types().end() ? BaseTypeData{} : it->second;
}
}  // namespace zjhost::annot
