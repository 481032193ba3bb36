// Expressions of the host stand-in: scalars, expression parts, expressions and their references.
#include "zjhost/expressions.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "system/hand_out.h"
#include "zjhost/saved_state.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace {
// Allocated at the first call and never deleted, so it is usable from static initialisers in other
// files and while statics are being destroyed. A tag counts as a scalar exactly when it has an
// entry here.
std::unordered_map<tag_t, double>& scalars() {
  static auto* m = new std::unordered_map<tag_t, double>;
  return *m;
}
// The expression of each scalar made of one.
std::unordered_map<tag_t, tag_t>& scalar_exps() {
  // An entry can outlive its expression: EXP_delete_exp_tag does not touch this table, so
  // SCALAR_ask_exp checks formulas() before it answers.
  static auto* m = new std::unordered_map<tag_t, tag_t>;
  return *m;
}
// Found by measure and name together. Nothing keeps that pair unique, so two tags may carry the
// same pair. The factor turns a base-unit value into this unit by multiplication.
struct UnitType {
  int measure;
  std::string name;
  double factor;
};
std::unordered_map<tag_t, UnitType>& unit_types() {
  static auto* m = new std::unordered_map<tag_t, UnitType>;
  return *m;
}
std::unordered_map<tag_t, std::string>& formulas() {
  static auto* m = new std::unordered_map<tag_t, std::string>;
  return *m;
}
// The part of each system expression, and the file of those whose part is not loaded.
struct ExpressionHomes {
  // NULL_TAG as the value marks an expression whose part is not loaded; set_unloaded writes it and
  // part_loaded replaces it.
  std::unordered_map<tag_t, tag_t> parts;
  // The entry stays after the part has loaded. Whether the file still matters is decided by the
  // part entry, see unloaded_file_of.
  std::unordered_map<tag_t, std::string> files;
};
ExpressionHomes& homes() {
  static auto* m = new ExpressionHomes;
  return *m;
}
// The comma expression runs the registration during static initialisation and yields true for the
// constant. The hook empties the lookup tables only; it destroys no tagged objects itself.
[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("expressions",
                                                                       [] {
                                                                         scalars().clear();
                                                                         scalar_exps().clear();
                                                                         unit_types().clear();
                                                                         formulas().clear();
                                                                         homes() = ExpressionHomes{};
                                                                       }),
                                           true);
// Known from the load on, so that a part in the text form holding such objects reads back.
[[maybe_unused]] const bool kClassesKnown =
    (zjhost::register_host_class("Orv::EXP", "Orv::OM::TaggedObject"),
     zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject"), true);
}  // namespace

// A result from enter that tests true ends the call before anything is made, here with NULL_TAG;
// the other entry points follow the same pattern. Owner, kind and flag are passed to enter and
// have no further effect.
tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag) {
  if (zjhost::enter("SCALAR_create_double", owner, kind, value, flag)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject");
  tag_t scalar = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  scalars()[scalar] = value;
  return scalar;
}

// A tag that is no scalar answers 0.0 without a misuse report, so the caller cannot tell it from a
// scalar holding zero. Use scalar_value where that matters.
double SCALAR_ask_double(tag_t scalar) {
  if (zjhost::enter("SCALAR_ask_double", scalar)) return 0.0;
  auto it = scalars().find(scalar);
  return it == scalars().end() ? 0.0 : it->second;
}

// The scalar takes the number at the start of the expression's text as it stands now: "12.5" gives
// 12.5, "3*4" gives 3 and "p1+2" gives 0. Later edits reach it through the link stored at the end.
tag_t SCALAR_create_exp(tag_t owner, int kind, tag_t expression, int flag) {
  if (zjhost::enter_j("SCALAR_create_exp", owner, kind, expression, flag)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject");
  tag_t scalar = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  std::string text;
  double value = 0.0;
  // An unknown expression is not refused: the value stays 0.0, and a tag other than NULL_TAG is
  // still linked.
  if (zjhost::expr::expression_text(expression, &text)) value = std::strtod(text.c_str(), nullptr);
  scalars()[scalar] = value;
  if (expression != NULL_TAG) scalar_exps()[scalar] = expression;
  return scalar;
}

tag_t SCALAR_ask_exp(tag_t scalar) {
  if (zjhost::enter("SCALAR_ask_exp", scalar)) return NULL_TAG;
  auto it = scalar_exps().find(scalar);
  // The second test hides a link whose expression has been deleted, since deletion removes the
  // formula but leaves the link in place.
  return it == scalar_exps().end() || formulas().count(it->second) == 0 ? NULL_TAG : it->second;
}

// Gives the scalar a value of its own. Unlike the asking function, it reports an unknown tag as
// misuse and does not create an entry for it.
void SCALAR_set_double(tag_t scalar, double value) {
  if (zjhost::enter("SCALAR_set_double", scalar, value)) return;
  auto it = scalars().find(scalar);
  if (it == scalars().end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "SCALAR_set_double: tag %u is no scalar", scalar);
    return;
  }
  it->second = value;
  // The link has to go with the old value; otherwise the next EXP_edit_exp_tag on that expression
  // would overwrite the value just set.
  scalar_exps().erase(scalar);
}

// Keeps three copies of the formula in step: the table that answers queries, the object's
// "formula" attribute, and the values of linked scalars. A null text is reported with the same
// misuse as an unknown tag, and nothing is changed.
void EXP_edit_exp_tag(tag_t part, tag_t expression, const char* text) {
  if (zjhost::enter("EXP_edit_exp_tag", part, expression, text)) return;
  auto it = formulas().find(expression);
  if (it == formulas().end() || text == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "EXP_edit_exp_tag: tag %u is no expression", expression);
    return;
  }
  it->second = text;
  static const Orv::OM::AttributeId formula = zjhost::attribute_id("Orv::EXP", "formula");
  // read_scalar rebuilds the table from this attribute, so an edit that skipped it would be lost
  // when the part is read back.
  if (Orv::OM::Object* o = zjhost::object_of_tag(expression)) o->attributes_[formula.id] = std::string(text);
  // Scalars of the expression follow its value.
  for (const auto& [scalar, exp] : scalar_exps())
    if (exp == expression) scalars()[scalar] = std::strtod(text, nullptr);
}

namespace Orv {
OM::ClassId UNIT_typeClassId = zjhost::register_host_class("Orv::UNIT_type", "Orv::OM::TaggedObject");
}  // namespace Orv

// Needs an exact match of measure and name. The table has no defined order, so the lowest matching
// tag is chosen to make the answer repeatable: with matches at tags 52 and 40 it is 40 whichever
// comes first.
tag_t UNITS_ask_unit_type_by_name(int measure, const char* name) {
  if (zjhost::enter("UNITS_ask_unit_type_by_name", measure, name)) return NULL_TAG;
  if (name == nullptr) return NULL_TAG;
  tag_t found = NULL_TAG;
  for (const auto& [tag, unit] : unit_types())
    if (unit.measure == measure && unit.name == name && (found == NULL_TAG || tag < found)) found = tag;
  return found;
}

// With a factor of 0.5, a value of 10 becomes 5. An unknown unit type is reported and the value
// comes back unconverted, while a call stopped by enter answers 0.0.
double UNIT_convert_from_zj_base_unit_value(tag_t unit_type, double value) {
  if (zjhost::enter("UNIT_convert_from_zj_base_unit_value", unit_type, value)) return 0.0;
  auto it = unit_types().find(unit_type);
  if (it == unit_types().end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "UNIT_convert_from_zj_base_unit_value: tag %u is no unit type",
                   unit_type);
    return value;
  }
  return value * it->second.factor;
}

namespace zjhost::expr {
// Makes a new tag at each call, even for a measure and name already present; the lookup by name
// then answers the older one if its tag is lower.
tag_t add_unit_type(int measure, const std::string& name, double factor) {
  tag_t tag = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), Orv::UNIT_typeClassId);
  unit_types()[tag] = UnitType{measure, name, factor};
  return tag;
}
}  // namespace zjhost::expr

// Fifteen significant digits keep decimal input readable: 0.1 prints as "0.1" and 2.0 as "2". They
// are not enough to restore each double bit for bit.
char* EXP_format_value(double value) {
  if (zjhost::enter("EXP_format_value", value)) return nullptr;
  return zjhost::detail::copied_or_raise(SM_sprintf("%.15g", value));
}

// Returns 0 on success, 1 for a null argument, or the status from enter. The output is cleared
// before anything can fail, so a caller that passes a pointer finds NULL_TAG after each failure.
int EXP_create_system_exp_tag(tag_t part, const char* text, tag_t* expression) {
  if (expression != nullptr) *expression = NULL_TAG;
  if (auto st = zjhost::enter("EXP_create_system_exp_tag", part, text)) return *st;
  if (text == nullptr || expression == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "EXP_create_system_exp_tag: null argument");
    return 1;
  }
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::EXP", "Orv::OM::TaggedObject");
  static const Orv::OM::AttributeId formula = zjhost::attribute_id("Orv::EXP", "formula");
  auto object = std::make_unique<Orv::OM::TaggedObject>();
  // adopt_object takes over the unique_ptr, so the plain pointer is kept to set the attribute
  // afterwards.
  Orv::OM::TaggedObject* raw = object.get();
  tag_t tag = zjhost::adopt_object(std::move(object), cls);
  raw->attributes_[formula.id] = std::string(text);
  formulas()[tag] = text;
  // The part is recorded as given, without a check. With NULL_TAG, part_of answers the same as for
  // an unknown expression.
  homes().parts[tag] = part;
  *expression = tag;
  return 0;
}

// Reads the number at the start of the formula and evaluates nothing further, so "3*4" answers 3.
// Text that does not start with a number answers 0.
double EXP_ask_value_of_exp_tag(tag_t expression) {
  if (auto st = zjhost::enter("EXP_ask_value_of_exp_tag", expression)) return 0.0;
  auto it = formulas().find(expression);
  if (it == formulas().end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "EXP_ask_value_of_exp_tag: tag %u is no expression", expression);
    return 0.0;
  }
  return std::strtod(it->second.c_str(), nullptr);
}

// Erasing the formula doubles as the test that the tag is an expression, so a second delete is
// reported and goes no further. Linked scalars keep their last value.
void EXP_delete_exp_tag(tag_t expression) {
  if (zjhost::enter("EXP_delete_exp_tag", expression)) return;
  if (formulas().erase(expression) == 0) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "EXP_delete_exp_tag: tag %u is no expression", expression);
    return;
  }
  homes().parts.erase(expression);
  homes().files.erase(expression);
  // Comes after the table entries are gone, so code run by the destruction no longer finds the tag
  // as an expression.
  zjhost::destroy_object(expression);
}

namespace zjhost::expr {
// NULL_TAG covers two cases: an unknown expression and one whose part is not loaded.
// unloaded_file_of tells them apart.
tag_t part_of(tag_t expression) {
  auto it = homes().parts.find(expression);
  return it == homes().parts.end() ? NULL_TAG : it->second;
}
// Answers a file name only while the expression has no part. The pointer leads into the table and
// holds until the entry is erased, replaced by a reset, or changed by set_unloaded.
const std::string* unloaded_file_of(tag_t expression) {
  auto it = homes().files.find(expression);
  return it == homes().files.end() || part_of(expression) != NULL_TAG ? nullptr : &it->second;
}
// Overwrites a part recorded earlier, so the expression counts as unloaded from here on even if it
// had a home before.
void set_unloaded(tag_t expression, const std::string& file_name) {
  homes().parts[expression] = NULL_TAG;
  homes().files[expression] = file_name;
}
// Gives the part to the expressions noted under exactly this file name. File entries are kept, so
// a later load of the same file moves its expressions to the new part.
void part_loaded(const std::string& file_name, tag_t part) {
  for (auto& [expression, file] : homes().files)
    if (file == file_name) homes().parts[expression] = part;
}
// Leaves the caller's string untouched when it returns false. The pointer must not be null.
bool expression_text(tag_t expression, std::string* text) {
  auto it = formulas().find(expression);
  if (it == formulas().end()) return false;
  *text = it->second;
  return true;
}

// Tells an unknown scalar from one holding 0, and leaves the output untouched for the unknown one.
// It does not go through enter, so it suits internal callers.
bool scalar_value(tag_t scalar, double* value) {
  auto it = scalars().find(scalar);
  if (it == scalars().end()) return false;
  *value = it->second;
  return true;
}
}  // namespace zjhost::expr

// ---------------------------------------------------------------------------
// Expression parts, expressions and the expression steps of a part merge
// ---------------------------------------------------------------------------
namespace {
// Record of an expression listed under an expression part. These are apart from the system
// expressions above: add_expression writes no formula, so the EXP_..._exp_tag functions do not
// know them.
struct Expr {
  tag_t tag;
  bool constant;
  std::vector<tag_t> referencers;
};
// Reached in two steps: from a part to the tag of its expression part, and from there to the
// records in the order added.
struct ExpStore {
  std::map<tag_t, tag_t> exp_part_of_part;
  std::map<tag_t, std::vector<Expr>> by_exp_part;
};
ExpStore& store() {
  static ExpStore* s = new ExpStore;
  return *s;
}
Orv::OM::ClassId exp_part_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("Orv::ESS_part", "Orv::OM::TaggedObject");
  return id;
}
[[maybe_unused]] const bool kExpressionsRegistered =
    (zjhost::register_reset_hook("expressions of parts", [] { store() = ExpStore{}; }), true);

// Makes the expression part at the first request and answers the same tag afterwards until a
// reset. The part's tag itself is not checked.
tag_t exp_part(tag_t part) {
  auto& m = store().exp_part_of_part;
  auto it = m.find(part);
  if (it != m.end()) return it->second;
  tag_t ep = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), exp_part_class());
  m[part] = ep;
  return ep;
}
}  // namespace

namespace Orv {
OM::ClassId EXPRESSIONClassId = zjhost::register_host_class("Orv::EXPRESSION", "Orv::OM::TaggedObject");
}  // namespace Orv

tag_t EXP__ask_exp_part_of_part(tag_t part) {
  if (auto st = zjhost::enter("EXP__ask_exp_part_of_part", part)) return NULL_TAG;
  return exp_part(part);
}
// hand_out runs on both paths, with an empty list when enter stops the call or nothing matches.
// Asking about an unknown expression part leaves an empty entry for it in the store.
void EXP_ask_const_exps(tag_t ep, int* count, tag_t** exps) {
  std::vector<tag_t> out;
  if (!zjhost::enter_j("EXP_ask_const_exps", ep))
    for (const Expr& e : store().by_exp_part[ep])
      if (e.constant) out.push_back(e.tag);
  zjhost::detail::hand_out(out, count, exps);
}
void EXP_ask_exps(tag_t ep, int* count, tag_t** exps) {
  std::vector<tag_t> out;
  if (!zjhost::enter_j("EXP_ask_exps", ep))
    for (const Expr& e : store().by_exp_part[ep]) out.push_back(e.tag);
  zjhost::detail::hand_out(out, count, exps);
}
// The expression's own part is not known here, so the lists of all expression parts are searched.
// A class of 0 accepts referencers of any class; otherwise subclasses of the class count too.
void EXP_ask_refs_of_exp(tag_t exp, Orv::OM::ClassId cls, int* count, tag_t** refs) {
  std::vector<tag_t> out;
  if (!zjhost::enter("EXP_ask_refs_of_exp", exp, cls))
    for (auto& [ep, list] : store().by_exp_part)
      for (const Expr& e : list)
        if (e.tag == exp)
          for (tag_t r : e.referencers) {
            // A referencer deleted since it was recorded has no object any more and is left out.
            Orv::OM::Object* o = TAG_ask_pointer_of_tag(r);
            if (o != nullptr && (cls == 0 || OM_IsSubClass(o->GetClassId(), cls))) out.push_back(r);
          }
  zjhost::detail::hand_out(out, count, refs);
}
void EXP_rq_init_part(tag_t ep) { zjhost::enter_j("EXP_rq_init_part", ep); }
void EXP_rename_imported_exps(tag_t target, tag_t source, EXP_declash_mode_e mode) {
  zjhost::enter_j("EXP_rename_imported_exps", target, source, static_cast<int>(mode));
}
// Moves the records: they are appended after the target's own and the source list is emptied. The
// declash mode is only passed to enter_j; no names are compared or changed.
void EXP_import_part(tag_t target, tag_t source, EXP_declash_mode_e mode) {
  if (zjhost::enter_j("EXP_import_part", target, source, static_cast<int>(mode))) return;
  auto& m = store().by_exp_part;
  auto& from = m[source];
  // This lookup may insert an entry, but a std::map keeps references to its other elements valid,
  // so "from" can still be used.
  auto& to = m[target];
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
}
void KLINK_delete_rq_data(tag_t part) { zjhost::enter_j("KLINK_delete_rq_data", part); }
void UNIT_copy_custom_units_from_part(tag_t target, tag_t source) {
  zjhost::enter_j("UNIT_copy_custom_units_from_part", target, source);
}
void DUC_import_part(tag_t target, tag_t source) { zjhost::enter_j("DUC_import_part", target, source); }

namespace zjhost::exp {
// Takes the part, not the expression part, and makes the latter when it is missing. The class
// argument of EXP_ask_refs_of_exp is later matched against these referencers.
tag_t add_expression(tag_t part, bool constant, std::vector<tag_t> referencers) {
  tag_t t = adopt_object(std::make_unique<Orv::OM::TaggedObject>(), Orv::EXPRESSIONClassId);
  store().by_exp_part[exp_part(part)].push_back(Expr{t, constant, std::move(referencers)});
  return t;
}
std::vector<tag_t> expressions(tag_t part) {
  std::vector<tag_t> out;
  for (const Expr& e : store().by_exp_part[exp_part(part)]) out.push_back(e.tag);
  return out;
}
}  // namespace zjhost::exp

// ---------------------------------------------------------------------------
// Expression system
// ---------------------------------------------------------------------------
namespace {
struct TypedMember {
  const char* cls;
  const char* member;
  int om_type;
};
// Members that do not hold an object reference. A class in the list below gets type 4 as its
// default, and the entries here set another type for single members.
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
// Classes come first, because each class named in kValueMembers must exist before its attributes
// are looked up. A class added to that table therefore also belongs in kExpressionClasses.
bool register_expression_classes() {
  for (const char* name : kExpressionClasses) {
    zjhost::register_host_class(name, "Orv::OM::TaggedObject");
    zjhost::set_class_attribute_defaults(name, 4);
  }
  zjhost::register_host_class("Orv::ESS_LIST", "Orv::OM::TaggedObject");
  for (const TypedMember& m : kValueMembers)
    zjhost::set_attribute_type(zjhost::attribute_id(m.cls, m.member, true), m.om_type);
  return true;
}
[[maybe_unused]] const bool kExpressionClassesRegistered = register_expression_classes();
}  // namespace

Orv::ESS_part::~ESS_part() = default;
Orv::ESS_LIST::~ESS_LIST() = default;

namespace {
// Separate from the store above: a part can have one object from EXP__ask_exp_part_of_part and a
// different one from ESS_ask_part_of_part, and expressions put in one do not show up in the other.
std::map<tag_t, tag_t>& ess_parts_of_parts() {
  static auto* m = new std::map<tag_t, tag_t>;
  return *m;
}
[[maybe_unused]] const bool kEssPartsRegistered =
    (zjhost::register_reset_hook("ESS parts of parts", [] { ess_parts_of_parts().clear(); }), true);
}  // namespace

// The remembered tag is checked again at each call. If its object has been deleted or is no
// ESS_part, a new one is made and takes its place in the table.
tag_t ESS_ask_part_of_part(tag_t part) {
  if (auto st = zjhost::enter("ESS_ask_part_of_part", part)) return NULL_TAG;
  auto& parts = ess_parts_of_parts();
  auto it = parts.find(part);
  if (it != parts.end() && dynamic_cast<Orv::ESS_part*>(zjhost::object_of_tag(it->second)) != nullptr)
    return it->second;
  tag_t ess = zjhost::expr::make_ess_part();
  parts[part] = ess;
  return ess;
}

Orv::ESS_part* ESS__ask_part(tag_t ess_part) {
  if (zjhost::enter("ESS__ask_part", ess_part)) return nullptr;
  return dynamic_cast<Orv::ESS_part*>(zjhost::object_of_tag(ess_part));
}

// Takes the class name without its prefix, so "CONST" becomes "Orv::CONST". An unknown class is
// reported and answers null. A null part is allowed; the object is then listed in no part.
Orv::OM::Object* ESS_create_object(Orv::ESS_part* part, const char* class_name) {
  if (zjhost::enter("ESS_create_object", part ? part->tag_ : 0u, class_name)) return nullptr;
  Orv::OM::ClassId cls = zjhost::class_id(std::string("Orv::") + (class_name ? class_name : ""));
  if (cls == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ESS_create_object: no class %s", class_name ? class_name : "(null)");
    return nullptr;
  }
  // Whatever the class, the C++ object is a plain TaggedObject. Its class lives in the id given to
  // adopt_object, so test it by class id and not by dynamic_cast.
  auto object = std::make_unique<Orv::OM::TaggedObject>();
  Orv::OM::Object* raw = object.get();
  tag_t tag = zjhost::adopt_object(std::move(object), cls);
  if (part != nullptr) part->expressions.push_back(tag);
  return raw;
}

// Passes a null part on purpose of the call below: the sub-object does not enter the part's
// expression list. The parent is only reported and no link to it is stored.
Orv::OM::Object* ESS_create_sub_object(Orv::OM::Object* expression, const char* class_name) {
  if (zjhost::enter("ESS_create_sub_object", expression ? expression->tag_ : 0u, class_name)) return nullptr;
  return ESS_create_object(nullptr, class_name);
}

tag_t ESS_ask_eid_of_object(Orv::OM::Object* object) {
  if (zjhost::enter("ESS_ask_eid_of_object", object ? object->tag_ : 0u)) return NULL_TAG;
  return object == nullptr ? NULL_TAG : object->tag_;
}

// The first node creates the list and sets the caller's pointer, so a caller starts with a null
// list pointer. Nodes hold tags rather than pointers.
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

// ---------------------------------------------------------------------------
// Expression values and edits of the modeling version steps
// ---------------------------------------------------------------------------
#include <cstdlib>

#include "zjhost/part.h"

namespace {
// The value sits in attribute "d" of the expression object, apart from the formula table. Looked
// up at first use and then kept.
const Orv::OM::AttributeId& value_att() {
  static const Orv::OM::AttributeId att = zjhost::attribute_id("Orv::EXPRESSION", "d", true);
  return att;
}
}  // namespace

// Null answers 0.0. The number comes from the object's attribute, so edits through
// EXP_edit_exp_tag are not seen here.
double EXP_ask_value(Orv::OM::Object* expression) {
  if (zjhost::enter("EXP_ask_value", expression ? expression->tag_ : 0u) || expression == nullptr) return 0.0;
  return OM_ask_real(expression, value_att());
}
// Writes only the value attribute; the formula table and linked scalars are left alone. Returns 1
// for a null expression or text.
int EXP_edit_exp_no_update(tag_t part, Orv::OM::Object* expression, const char* text) {
  if (auto st = zjhost::enter("EXP_edit_exp_no_update", part, expression ? expression->tag_ : 0u, text)) return *st;
  if (expression == nullptr || text == nullptr) return 1;
  OM_set_real(expression, value_att(), std::strtod(text, nullptr));
  return 0;
}
// The output must not be null, as it is cleared first. Finds or makes the part's ESS_part, creates
// the object in its list and sets the value; a null text gives 0.0. The calls in the chain each
// pass through enter themselves.
int EXP_create_const(tag_t part, const char* text, Orv::OM::Object** expression) {
  *expression = nullptr;
  if (auto st = zjhost::enter("EXP_create_const", part, text)) return *st;
  Orv::OM::Object* e = ESS_create_object(ESS__ask_part(ESS_ask_part_of_part(part)), "EXPRESSION");
  if (e == nullptr) return 1;
  OM_set_real(e, value_att(), text == nullptr ? 0.0 : std::strtod(text, nullptr));
  *expression = e;
  return 0;
}
// Takes the tag out of the list of each ESS_part that holds it before the object is deleted;
// afterwards expression->tag_ could no longer be read. The search runs over all objects, so its
// cost grows with their number.
void EXP_delete_exp(Orv::OM::Object* expression) {
  if (zjhost::enter("EXP_delete_exp", expression ? expression->tag_ : 0u)) return;
  if (expression == nullptr) return;
  for (tag_t t : zjhost::all_object_tags())
    if (auto* owner = dynamic_cast<Orv::ESS_part*>(zjhost::object_of_tag(t))) {
      auto& list = owner->expressions;
      list.erase(std::remove(list.begin(), list.end(), expression->tag_), list.end());
    }
  OM_delete_object(expression);
}
// Both outputs are set before enter can stop the call. A null expression is no error here: the
// value is 0 and the error stays 0.
void get_length_value(Orv::OM::Object* expression, double* value, int* error) {
  *value = 0.0;
  *error = 0;
  if (auto st = zjhost::enter("get_length_value", expression ? expression->tag_ : 0u)) {
    *error = *st;
    return;
  }
  *value = EXP_ask_value(expression);
}
// Reads three components one by one; a null component counts as 0. It makes no enter call of its
// own, so three EXP_ask_value calls are what gets reported.
void get_direction_values(Orv::OM::Object* const direction[3], double values[3]) {
  for (int i = 0; i < 3; ++i) values[i] = EXP_ask_value(direction[i]);
}

namespace {
// The part services find the parts of concept-model parts and of system expressions
// here (in that order), and the files of expressions whose parts are not loaded.
const bool kPartHooksRegistered =
    (zjhost::register_part_of_object_hook("concept model", &zjhost::modeling::part_of_cm_part),
     zjhost::register_part_of_object_hook("expressions", &zjhost::expr::part_of),
     zjhost::set_unloaded_file_hooks({&zjhost::expr::unloaded_file_of, &zjhost::expr::part_loaded}), true);
}  // namespace

// ---------------------------------------------------------------------------
// What a saved part holds of its scalars: the value, and the expression the scalar
// follows.
// ---------------------------------------------------------------------------
namespace {
using zjhost::saved::json;

// Answers a JSON null for a tag that is no scalar. The current value is written even when the
// scalar follows an expression, because read_scalar takes it from there and does not work it out
// again.
json write_scalar(tag_t t, const zjhost::saved::Codec& c) {
  auto it = scalars().find(t);
  if (it == scalars().end()) return nullptr;
  json out{{"value", it->second}};
  if (auto e = scalar_exps().find(t); e != scalar_exps().end()) out["expression"] = c.link(e->second);
  return out;
}
// The two scalar tables are written last, after the value and the link have been read, so an
// exception on the way leaves no half-read scalar behind.
void read_scalar(tag_t t, const json& v, const zjhost::saved::Codec& c) {
  zjhost::saved::as_object(v, {"value", "expression"}, "scalar");
  if (!v.contains("value")) throw zjhost::saved::BadValue("scalar must hold \"value\"");
  const double value = zjhost::saved::as_real(v.at("value"), "value");
  tag_t expression = NULL_TAG;
  if (v.contains("expression")) {
    expression = c.tag(v.at("expression"));
    // An expression read from the part answers its formula (its attribute) as one made here.
    static const Orv::OM::AttributeId formula = zjhost::attribute_id("Orv::EXP", "formula");
    const Orv::OM::Object* o = zjhost::object_of_tag(expression);
    // Fills in the formula only when the table has none, so text already known is not replaced.
    // Without this entry SCALAR_ask_exp would answer NULL_TAG for the restored link.
    if (o != nullptr && formulas().count(expression) == 0) {
      auto f = o->attributes_.find(formula.id);
      if (f != o->attributes_.end())
        if (const auto* text = std::get_if<std::string>(&f->second)) formulas()[expression] = *text;
    }
  }
  scalars()[t] = value;
  if (expression != NULL_TAG) scalar_exps()[t] = expression;
}

// Puts the scalar under the key "scalar" of a saved item, with the pair of functions above to
// write and read it.
[[maybe_unused]] const bool kSavedScalars =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"scalar", write_scalar, read_scalar});
}  // namespace
