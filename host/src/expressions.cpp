// Expressions of the host stand-in: scalars.
#include "zjhost/expressions.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {
// Makes scalars and expression objects and hands them out as tags or object pointers.
// SCALAR_create_double keeps the value in a table beside the object, where scalar_value reads it
// until a reset clears the table. The expression classes and their attribute types are registered
// during static initialisation, because the create routines look classes up by name. New objects
// go to adopt_object with a class id, and parts and lists then refer to them by tag, not by
// pointer.
std::unordered_map<tag_t, double>& scalars() {
  static auto* m = new std::unordered_map<tag_t, double>;
  return *m;
}
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("expressions", [] { scalars().clear(); }), true);
}  // namespace

// The class is registered once, on the first call that gets past enter. Owner, kind and flag go to
// enter and are not stored with the scalar.
tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag) {
  if (zjhost::enter("SCALAR_create_double", owner, kind, value, flag)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject");
  tag_t scalar = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  scalars()[scalar] = value;
  return scalar;
}

namespace zjhost::expr {
// When the tag has no entry, *value is left untouched, so callers must test the result before
// using it.
bool scalar_value(tag_t scalar, double* value) {
  auto it = scalars().find(scalar);
  if (it == scalars().end()) return false;
  *value = it->second;
  return true;
}
}  // namespace zjhost::expr

// ---------------------------------------------------------------------------
// Expression system
// ---------------------------------------------------------------------------
namespace {
struct TypedMember {
  const char* cls;
  const char* member;
  int om_type;
};
constexpr TypedMember kValueMembers[] = {
    {"Orv::EXPRESSION", "entype", 7}, {"Orv::EXPRESSION", "eval", 7}, {"Orv::EXPRESSION", "vtype", 7},
    {"Orv::EXPRESSION", "l", 3},      {"Orv::EXPRESSION", "d", 6},    {"Orv::CONST", "unit_power", 3},
    {"Orv::BUILTIN", "fnctn", 3},     {"Orv::VARIABLE", "name", 13},  {"Orv::VARIABLE", "str", 13},
    {"Orv::VARIABLE", "cmnt", 13},    {"Orv::PARAMETER", "str", 13},  {"Orv::UFUNC", "fnctn", 13},
    {"Orv::BUILTIN", "arg_list", 17}, {"Orv::UFUNC", "arg_list", 17}, {"Orv::ESS_part", "immedeval", 0},
    {"Orv::ESS_part", "explist", 17}, {"Orv::ESS_part", "dimension_number", 3},
    {"Orv::ESS_part", "merge_count", 3},
};
constexpr const char* kExpressionClasses[] = {"Orv::ESS_part", "Orv::EXPRESSION", "Orv::CONST", "Orv::VARIABLE",
                                              "Orv::PARAMETER", "Orv::BUILTIN", "Orv::IF_EXP", "Orv::BINOP",
                                              "Orv::UNOP", "Orv::UFUNC"};
bool register_expression_classes() {
  for (const char* name : kExpressionClasses) {
    zjhost::register_host_class(name, "Orv::OM::TaggedObject");
    zjhost::set_class_attribute_defaults(name, 4);
  }
  zjhost::register_host_class("Orv::ESS_LIST", "Orv::OM::TaggedObject");
  // This loop comes last because its entries name classes that the lines above register.
  for (const TypedMember& m : kValueMembers)
    zjhost::set_attribute_type(zjhost::attribute_id(m.cls, m.member, true), m.om_type);
  return true;
}
[[maybe_unused]] const bool kExpressionClassesRegistered = register_expression_classes();
}  // namespace

Orv::ESS_part::~ESS_part() = default;
Orv::ESS_LIST::~ESS_LIST() = default;

Orv::ESS_part* ESS__ask_part(tag_t ess_part) {
  if (zjhost::enter("ESS__ask_part", ess_part)) return nullptr;
  // The cast gives null when the tag belongs to an object that is not an ESS_part.
  return dynamic_cast<Orv::ESS_part*>(zjhost::object_of_tag(ess_part));
}

Orv::OM::Object* ESS_create_object(Orv::ESS_part* part, const char* class_name) {
  if (zjhost::enter("ESS_create_object", part ? part->tag_ : 0u, class_name)) return nullptr;
  // Callers pass the name without its prefix: CONST is looked up as Orv::CONST. A null name looks
  // up the bare prefix.
  Orv::OM::ClassId cls = zjhost::class_id(std::string("Orv::") + (class_name ? class_name : ""));
  if (cls == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ESS_create_object: no class %s", class_name ? class_name : "(null)");
    return nullptr;
  }
  auto object = std::make_unique<Orv::OM::TaggedObject>();
  // The raw pointer must be taken before the move, which leaves object empty.
  Orv::OM::Object* raw = object.get();
  tag_t tag = zjhost::adopt_object(std::move(object), cls);
  if (part != nullptr) part->expressions.push_back(tag);
  return raw;
}

Orv::OM::Object* ESS_create_sub_object(Orv::OM::Object* expression, const char* class_name) {
  if (zjhost::enter("ESS_create_sub_object", expression ? expression->tag_ : 0u, class_name)) return nullptr;
  // Passing no part keeps the sub-object out of every expressions list, and it is not linked to
  // the given expression either.
  return ESS_create_object(nullptr, class_name);
}

tag_t ESS_ask_eid_of_object(Orv::OM::Object* object) {
  if (zjhost::enter("ESS_ask_eid_of_object", object ? object->tag_ : 0u)) return NULL_TAG;
  return object == nullptr ? NULL_TAG : object->tag_;
}

// The first call makes the list and stores it through the caller's pointer; later calls append to
// that same list. A null list argument is ignored.
void ESS_add_node_to_tail(Orv::ESS_LIST** list, void* expression) {
  if (zjhost::enter("ESS_add_node_to_tail", zjhost::tag_of_pointer(expression))) return;
  if (list == nullptr) return;
  if (*list == nullptr) {
    auto fresh = std::make_unique<Orv::ESS_LIST>();
    Orv::ESS_LIST* raw = fresh.get();
    zjhost::adopt_object(std::move(fresh), zjhost::class_id("Orv::ESS_LIST"));
    *list = raw;
  }
  (*list)->nodes.push_back(zjhost::tag_of_pointer(expression));
}

namespace zjhost::expr {
tag_t make_ess_part() {
  return zjhost::adopt_object(std::make_unique<Orv::ESS_part>(), zjhost::class_id("Orv::ESS_part"));
}
}  // namespace zjhost::expr
