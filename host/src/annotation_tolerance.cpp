// Tolerance features of the stand-in: flag bags and the relations the tolerance-feature
// conversion walks, kept by tag; the tolerancing application's own work is recorded.
#include <map>
#include <set>
#include <vector>

#include "hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

// Keeps tolerance data in maps keyed by tag and answers the TOL_FEAT and FCF calls from them. Each
// of those calls first goes through enter or enter_j, and a true result there ends it early with a
// neutral answer. Reads of object data use view, which leaves the store as it is, while writes
// index the map and so create the record on first use. The functions in zjhost::tol reach the same
// store without passing enter, so data placed through them is what the later calls return.
Orv::OM::ClassId TOL_FEAT_featureClassId = zjhost::register_host_class("TOL_FEAT_feature", "Orv::RM_entity");
// Names the feature class as its parent, so TOL_FEAT_is_tolerance_feature can accept
// specifications through the subclass test as well.
Orv::OM::ClassId TOL_FEAT_specificationClassId =
    zjhost::register_host_class("TOL_FEAT_specification", "TOL_FEAT_feature");

namespace {

// Standards and terminators are keyed by part, apart from the objects map, so setting one for a
// part creates no Object record.
struct ToleranceStore {
  std::map<tag_t, zjhost::tol::Object> objects;
  std::map<tag_t, int> standards;
  std::map<tag_t, tag_t> terminators;
};
// Built on the first call and never deleted, so the store does not depend on the order in which
// static objects are set up or destroyed.
ToleranceStore& ts() {
  static ToleranceStore* s = new ToleranceStore;
  return *s;
}
// The comma expression lets the hook be registered while a constant is initialised. The hook
// replaces the whole store, so references and pointers from object and find do not outlive a
// reset.
[[maybe_unused]] const bool kToleranceRegistered =
    (zjhost::register_reset_hook("annotation tolerance", [] { ts() = ToleranceStore{}; }), true);

// An unknown tag gets one shared default Object instead of a new map entry. A query therefore
// never makes find start returning a record for that tag.
const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  auto it = ts().objects.find(tag);
  return it == ts().objects.end() ? kNone : it->second;
}

void hand_out_tags(const std::vector<tag_t>& tags, int* count, tag_t** out) {
  zjhost::detail::hand_out(tags, count, out);
}

}  // namespace

// Indexing creates a default record when the tag is new; use find to test for existence. The
// reference stays valid while other tags are added, since map nodes do not move.
zjhost::tol::Object& zjhost::tol::object(tag_t tag) { return ts().objects[tag]; }
const zjhost::tol::Object* zjhost::tol::find(tag_t tag) {
  auto it = ts().objects.find(tag);
  return it == ts().objects.end() ? nullptr : &it->second;
}
void zjhost::tol::set_standard(tag_t part, int standard) { ts().standards[part] = standard; }
void zjhost::tol::set_global_terminator(tag_t part, tag_t terminator) { ts().terminators[part] = terminator; }

// Tests membership in a set, so flag is a whole number to look up and not a bit mask.
logical TOL_FEAT_ask_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_ask_status_flag", object, flag)) return false;
  return view(object).flags.count(flag) != 0;
}
void TOL_FEAT_set_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_set_status_flag", object, flag)) return;
  ts().objects[object].flags.insert(flag);
}
// Erasing a flag that is not set does nothing to the set, but the indexing still creates a record
// for a new tag.
void TOL_FEAT_clear_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_clear_status_flag", object, flag)) return;
  ts().objects[object].flags.erase(flag);
}
logical TOL_FEAT_has_update_status(tag_t feature, int code) {
  if (zjhost::enter("TOL_FEAT_has_update_status", feature, code)) return false;
  return view(feature).update_status.count(code) != 0;
}
// Codes form a set, so adding the same code twice leaves one entry.
void TOL_FEAT_add_update_status(tag_t feature, int code) {
  if (zjhost::enter("TOL_FEAT_add_update_status", feature, code)) return;
  ts().objects[feature].update_status.insert(code);
}
void TOL_FEAT_set_attribute_flag(tag_t feature, int flag) {
  if (zjhost::enter("TOL_FEAT_set_attribute_flag", feature, flag)) return;
  // These flags are bits that accumulate, unlike the status flags: adding 4 to a value of 1 gives
  // 5.
  ts().objects[feature].attribute_flags |= flag;
}

logical TOL_FEAT_is_tolerance_feature(tag_t entity) {
  if (zjhost::enter("TOL_FEAT_is_tolerance_feature", entity)) return false;
  // Class 0 is ruled out before the subclass test, so a tag that has no class answers false.
  const Orv::OM::ClassId c = zjhost::class_of_tag(entity);
  return c != 0 && OM_IsSubClass(c, TOL_FEAT_featureClassId);
}
int TOL_FEAT_ask_datum_kind(tag_t feature) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_datum_kind", feature)) return 0;
  return view(feature).datum_kind;
}
int TOL_FEAT_ask_owner_kind(tag_t feature) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_owner_kind", feature)) return 0;
  return view(feature).owner_kind;
}
int TOL_FEAT_ask_feature_type(tag_t feature) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_feature_type", feature)) return 0;
  return view(feature).feature_type;
}
tag_t TOL_FEAT_ask_geometric_definition(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_geometric_definition", feature)) return NULL_TAG;
  return view(feature).geometric_definition;
}
tag_t TOL_FEAT_ask_design(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_design", feature)) return NULL_TAG;
  return view(feature).design;
}
// Count and list are cleared before enter, so the caller has defined outputs even when the call
// ends early. The two list functions below follow the same order.
void TOL_FEAT_ask_fcfs(tag_t feature, int* count, tag_t** fcfs) {
  *count = 0;
  *fcfs = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_fcfs", feature)) return;
  hand_out_tags(view(feature).fcfs, count, fcfs);
}
void TOL_FEAT_ask_instances(tag_t feature, int* count, tag_t** instances) {
  *count = 0;
  *instances = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_instances", feature)) return;
  hand_out_tags(view(feature).instances, count, instances);
}
void TOL_FEAT_ask_feature_datums(tag_t feature, int* count, tag_t** datums) {
  *count = 0;
  *datums = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_feature_datums", feature)) return;
  hand_out_tags(view(feature).datums, count, datums);
}
logical FCF_check(tag_t fcf, int check) {
  if (zjhost::enter("FCF_check", fcf, check)) return false;
  return view(fcf).checks.count(check) != 0;
}

logical TOL_FEAT_is_consistent(tag_t feature) {
  // The early answer is true, so a caller that repairs only inconsistent features has nothing to
  // do.
  if (zjhost::enter("TOL_FEAT_is_consistent", feature)) return true;
  return view(feature).consistent;
}
void TOL_FEAT_repair(tag_t feature) {
  if (zjhost::enter_j("TOL_FEAT_repair", feature)) return;
  // Repair only sets the mark that TOL_FEAT_is_consistent reads; no other field changes.
  ts().objects[feature].consistent = true;
}
logical TOL_FEAT_validate_limits_and_fits(tag_t feature, int* code) {
  *code = 0;
  // Ending early reports valid limits with code 0. Otherwise code and result are read from
  // separate fields, and neither is derived from the other.
  if (zjhost::enter("TOL_FEAT_validate_limits_and_fits", feature)) return true;
  *code = view(feature).limits_code;
  return view(feature).limits_valid;
}

logical TOL_FEAT_MODEL_has_keyword_table(tag_t model) {
  // True on an early end tells the caller that no table has to be created.
  if (zjhost::enter("TOL_FEAT_MODEL_has_keyword_table", model)) return true;
  return view(model).keyword_table;
}
void TOL_FEAT_MODEL_create_keyword_table(tag_t model) {
  if (zjhost::enter_j("TOL_FEAT_MODEL_create_keyword_table", model)) return;
  // The table is represented by this mark alone, so creating it again changes nothing.
  ts().objects[model].keyword_table = true;
}
logical TOL_FEAT_MODEL_has_rules_table(tag_t model) {
  if (zjhost::enter("TOL_FEAT_MODEL_has_rules_table", model)) return true;
  return view(model).rules_table;
}
void TOL_FEAT_MODEL_create_rules_table(tag_t model) {
  if (zjhost::enter_j("TOL_FEAT_MODEL_create_rules_table", model)) return;
  ts().objects[model].rules_table = true;
}
int TOL_FEAT_MODEL_ask_unit(tag_t model) {
  if (auto st = zjhost::enter("TOL_FEAT_MODEL_ask_unit", model)) return 0;
  return view(model).unit;
}
int TOL_FEAT_ask_standard_of_part(tag_t part) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_standard_of_part", part)) return 0;
  auto it = ts().standards.find(part);
  // A part with no standard set answers 0, the same as a part whose standard was set to 0.
  return it == ts().standards.end() ? 0 : it->second;
}
tag_t TOL_FEAT_ask_global_terminator(tag_t part) {
  if (zjhost::enter("TOL_FEAT_ask_global_terminator", part)) return NULL_TAG;
  auto it = ts().terminators.find(part);
  return it == ts().terminators.end() ? NULL_TAG : it->second;
}

// The remaining functions only pass their name and arguments to enter_j and leave the store
// untouched.
void TOL_FEAT_log_all_deleted() { zjhost::enter_j("TOL_FEAT_log_all_deleted"); }
void TOL_FEAT__set_default_gage(tag_t model) { zjhost::enter_j("TOL_FEAT__set_default_gage", model); }
void TOL_FEAT__set_pattern_count_keyword_pos(tag_t model) {
  zjhost::enter_j("TOL_FEAT__set_pattern_count_keyword_pos", model);
}
void TOL_FEAT_thd_delete_usr_attr(tag_t feature) { zjhost::enter_j("TOL_FEAT_thd_delete_usr_attr", feature); }
