// Routing design rules: rules and violations kept up to QJ4 as record-manager
// entities (type 188) with their objects, function and override in numbered
// sub-records get them as attributes of the rule and violation objects.
#include <vector>

#include "app_modules/route_records.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"

namespace {

using varnel::route::kTypeDesignRule;

constexpr int kSubtypeRule = 0;
constexpr int kSubtypeViolation = 1;

// Sub-records of design-rule entities, by index into the record-code table.
enum RuleRecord : int { kRuleObjects, kRuleFunction, kViolationOldObjects, kViolationOverride, kViolationObjects };
constexpr int kRuleRecordIndex[] = {1870, 1872, 1874, 1876, 1920};

const int* code_of(RuleRecord r) { return &RM__record_type_codes[kRuleRecordIndex[r]]; }

int count_of(tag_t entity, RuleRecord r) {
  int n = 0;
  rm503(&entity, code_of(r), &n);
  return n;
}

// The first `n` items of the sub-record.
std::vector<tag_t> read_items(tag_t entity, RuleRecord r, int n) {
  std::vector<tag_t> items(static_cast<std::size_t>(n), NULL_TAG);
  const int first = 1;
  if (n > 0) rm407(&entity, code_of(r), &first, &n, items.data());
  return items;
}

// Removes the item at position 1, n times.
void remove_items(tag_t entity, RuleRecord r, int n) {
  const int first = 1;
  for (int i = 0; i < n; ++i) rm310(&entity, code_of(r), &first);
}

// Moves every item of the sub-record into the object's list.
template <class Object>
void move_objects(tag_t entity, RuleRecord r, Object* object) {
  int n = count_of(entity, r);
  if (n < 1) return;
  std::vector<tag_t> items = read_items(entity, r, n);
  remove_items(entity, r, n);
  object->SetObjects(n, items.data());
}

std::vector<tag_t> design_rule_entities(tag_t rm_part) { return varnel::route::entities_of(rm_part, kTypeDesignRule); }
using varnel::route::subtype_of;

void RULE_remove_null_rule_objects(tag_t rm_part) {
  for (tag_t rule : design_rule_entities(rm_part)) {
    if (subtype_of(rule) != kSubtypeRule) continue;
    int n = count_of(rule, kRuleObjects);
    int p = 1;
    for (int i = 0; i < n; ++i) {
      tag_t item = NULL_TAG;
      const int one = 1;
      rm407(&rule, code_of(kRuleObjects), &p, &one, &item);
      if (item == NULL_TAG)
        RM_delete_relationships(rule, *code_of(kRuleObjects), p, 1);  // the next item moves to p
      else
        ++p;
    }
  }
}

void RULE_convert_rule(tag_t tag) {
  Orv::Routing::DesignRule* rule = RULE_tag_to_rule(tag);
  if (rule == nullptr) return;
  move_objects(tag, kRuleObjects, rule);
  // The function sub-record stays in place.
  if (count_of(tag, kRuleFunction) > 0) {
    tag_t function = read_items(tag, kRuleFunction, 1).front();
    OM_set_tag(rule, Orv::Routing::DesignRule::m_functionAttId,
               RULE_tag_to_function(function) == nullptr ? NULL_TAG : function);
  }
}

void RULE_convert_old_violation_objects(tag_t tag) {
  Orv::Routing::DesignRuleViolation* violation = RULE_tag_to_violation(tag);
  if (violation == nullptr) return;
  move_objects(tag, kViolationOldObjects, violation);
}

void RULE_convert_violation(tag_t tag) {
  Orv::Routing::DesignRuleViolation* violation = RULE_tag_to_violation(tag);
  if (violation == nullptr) return;
  move_objects(tag, kViolationObjects, violation);
  if (count_of(tag, kViolationOverride) > 0) {
    tag_t override_tag = read_items(tag, kViolationOverride, 1).front();
    remove_items(tag, kViolationOverride, 1);
    OM_set_tag(violation, Orv::Routing::DesignRuleViolation::m_overrideAttId,
               RULE_tag_to_override(override_tag) == nullptr ? NULL_TAG : override_tag);
  }
}

}  // namespace

void RULE_cm_part_convert(int version) {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  if (version > 44) return;  // rules kept as attributes since QJ5
  RULE_remove_null_rule_objects(rm_part);
  for (tag_t entity : design_rule_entities(rm_part)) {
    switch (subtype_of(entity)) {
      case kSubtypeRule:
        RULE_convert_rule(entity);
        break;
      case kSubtypeViolation:
        if (version <= 33) RULE_convert_old_violation_objects(entity);
        RULE_convert_violation(entity);
        break;
      default:
        break;
    }
  }
}
