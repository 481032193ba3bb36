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
std::unordered_map<tag_t, std::string>& formulas() {
  static auto* m = new std::unordered_map<tag_t, std::string>;
  return *m;
}
[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("expressions",
                                                                       [] {
                                                                         scalars().clear();
                                                                         formulas().clear();
                                                                       }),
                                           true);
}  // namespace

tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag) {
  if (zjhost::enter("SCALAR_create_double", owner, kind, value, flag)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject");
  tag_t scalar = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  scalars()[scalar] = value;
  return scalar;
}

char* EXP_format_value(double value) {
  if (zjhost::enter("EXP_format_value", value)) return nullptr;
  return SM_sprintf("%.15g", value);
}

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
  Orv::OM::TaggedObject* raw = object.get();
  tag_t tag = zjhost::adopt_object(std::move(object), cls);
  raw->attributes_[formula.id] = std::string(text);
  formulas()[tag] = text;
  *expression = tag;
  return 0;
}

namespace zjhost::expr {
bool expression_text(tag_t expression, std::string* text) {
  auto it = formulas().find(expression);
  if (it == formulas().end()) return false;
  *text = it->second;
  return true;
}

bool scalar_value(tag_t scalar, double* value) {
  auto it = scalars().find(scalar);
  if (it == scalars().end()) return false;
  *value = it->second;
  return true;
}
}  // namespace zjhost::expr
