// Routing library of the host stand-in: design rules, violations, rule functions
// and overrides (entities of type 188).
#include <memory>
#include <new>

#include "routing_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace Orv::Routing {

namespace {
OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

// Registers the class as a child of Orv::RM_entity, then ties it to the constructor for T. The
// size handed over must be that of the same T, since construct<T> builds the object in memory of
// that size, so both come from the one template argument.
template <class T>
OM::ClassId define(const char* name) {
  OM::ClassId cls = zjhost::register_host_class(name, "Orv::RM_entity");
  zjhost::set_host_class_constructor(cls, &zjhost::routing::construct<T>, sizeof(T));
  return cls;
}

std::vector<tag_t> ask_list(const OM::Object* o, const OM::AttributeId& a) { return zjhost::routing::tags_of(o, a); }
// Replaces the whole list, never appends. The range is copied only for a positive count with a
// non-null pointer; otherwise an empty list is stored. So count 2 with tags {10, 11} stores both,
// while count 3 with a null pointer clears the list.
void set_list(OM::Object* o, const OM::AttributeId& a, int count, const tag_t* tags) {
  zjhost::routing::set_tags_of(o, a, count > 0 && tags != nullptr ? std::vector<tag_t>(tags, tags + count)
                                                                   : std::vector<tag_t>{});
}
}  // namespace

// These globals are initialised in the order they are written, so all four classes are registered
// before the attribute ids below look them up by class name. Keep the classes first.
OM::ClassId DesignRuleClassId = define<DesignRule>("Orv::Routing::DesignRule");
OM::ClassId DesignRuleViolationClassId = define<DesignRuleViolation>("Orv::Routing::DesignRuleViolation");
OM::ClassId DesignRuleFunctionClassId = define<DesignRuleFunction>("Orv::Routing::DesignRuleFunction");
OM::ClassId DesignRuleOverrideClassId = define<DesignRuleOverride>("Orv::Routing::DesignRuleOverride");
OM::AttributeId DesignRule::m_functionAttId = att("Orv::Routing::DesignRule", "m_function");
OM::AttributeId DesignRule::objectsAttId = att("Orv::Routing::DesignRule", "objects");
OM::AttributeId DesignRuleViolation::m_overrideAttId = att("Orv::Routing::DesignRuleViolation", "m_override");
OM::AttributeId DesignRuleViolation::objectsAttId = att("Orv::Routing::DesignRuleViolation", "objects");

// Each destructor drops the entity record kept for the tag. GetTag() still works here because the
// base part of the object is destroyed only after this body has run.
DesignRuleFunction::~DesignRuleFunction() { zjhost::rm::forget_entity(GetTag()); }
DesignRuleOverride::~DesignRuleOverride() { zjhost::rm::forget_entity(GetTag()); }
DesignRule::~DesignRule() { zjhost::rm::forget_entity(GetTag()); }
DesignRuleViolation::~DesignRuleViolation() { zjhost::rm::forget_entity(GetTag()); }

// When enter() yields an answer, the call ends there and the stored list stays as it was.
void DesignRule::SetObjects(int count, const tag_t* tags) {
  if (zjhost::enter("Orv::Routing::DesignRule::SetObjects", GetTag(), count)) return;
  set_list(this, objectsAttId, count, tags);
}
// Reads the attribute directly without going through enter(), unlike the setter, and returns the
// list by value.
std::vector<tag_t> DesignRule::AskObjects() const { return ask_list(this, objectsAttId); }
void DesignRuleViolation::SetObjects(int count, const tag_t* tags) {
  if (zjhost::enter("Orv::Routing::DesignRuleViolation::SetObjects", GetTag(), count)) return;
  set_list(this, objectsAttId, count, tags);
}
std::vector<tag_t> DesignRuleViolation::AskObjects() const { return ask_list(this, objectsAttId); }

}  // namespace Orv::Routing

namespace {
// Shared body of the four RULE_tag_to_ functions. NULL_TAG gives nullptr before the class check,
// so passing no object is accepted quietly. For other tags the check against cls runs first, and
// dynamic_cast then gives nullptr if the object is absent or not a T.
template <class T>
T* cast(const char* fn, tag_t tag, Orv::OM::ClassId cls) {
  if (zjhost::enter(fn, tag)) return nullptr;
  if (tag == NULL_TAG) return nullptr;
  OM_check_tag_class(__FILE__, __LINE__, tag, cls);
  return dynamic_cast<T*>(zjhost::object_of_tag(tag));
}
}  // namespace

Orv::Routing::DesignRule* RULE_tag_to_rule(tag_t tag) {
  return cast<Orv::Routing::DesignRule>("RULE_tag_to_rule", tag, Orv::Routing::DesignRuleClassId);
}
Orv::Routing::DesignRuleViolation* RULE_tag_to_violation(tag_t tag) {
  return cast<Orv::Routing::DesignRuleViolation>("RULE_tag_to_violation", tag,
                                                 Orv::Routing::DesignRuleViolationClassId);
}
Orv::Routing::DesignRuleFunction* RULE_tag_to_function(tag_t tag) {
  return cast<Orv::Routing::DesignRuleFunction>("RULE_tag_to_function", tag, Orv::Routing::DesignRuleFunctionClassId);
}
Orv::Routing::DesignRuleOverride* RULE_tag_to_override(tag_t tag) {
  return cast<Orv::Routing::DesignRuleOverride>("RULE_tag_to_override", tag, Orv::Routing::DesignRuleOverrideClassId);
}

namespace zjhost::routing {
// Kinds 0 to 3 select rule, violation, function and override. The part is resolved before anything
// is built, so a bad tag or an unknown kind is reported and returns NULL_TAG with no object
// created.
tag_t create_design_rule(tag_t part_or_rm_part, int kind) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_design_rule: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  // Holds the new object until adopt_object takes it over by move; cls has to be set in the same
  // case so that object and class id match.
  std::unique_ptr<Orv::OM::Object> o;
  Orv::OM::ClassId cls = 0;
  switch (kind) {
    case 0: o = std::make_unique<Orv::Routing::DesignRule>(); cls = Orv::Routing::DesignRuleClassId; break;
    case 1: o = std::make_unique<Orv::Routing::DesignRuleViolation>(); cls = Orv::Routing::DesignRuleViolationClassId; break;
    case 2: o = std::make_unique<Orv::Routing::DesignRuleFunction>(); cls = Orv::Routing::DesignRuleFunctionClassId; break;
    case 3: o = std::make_unique<Orv::Routing::DesignRuleOverride>(); cls = Orv::Routing::DesignRuleOverrideClassId; break;
    default:
      misuse(kStrictBadArgument, "create_design_rule: kind %d", kind);
      return NULL_TAG;
  }
  tag_t tag = adopt_object(std::move(o), cls);
  // Only a violation gets subtype 1. Rules, functions and overrides all share type 188 with
  // subtype 0, so telling those three apart needs the object's class, not the entity type and
  // subtype.
  if (tag != NULL_TAG) rm::attach_entity(tag, rm_part, 188, kind == 1 ? 1 : 0);
  return tag;
}
}  // namespace zjhost::routing
