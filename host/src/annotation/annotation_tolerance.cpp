// Tolerance features of the stand-in: flag bags and the relations the tolerance-feature
// conversion walks, kept by tag; the tolerancing application's own work is recorded.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <type_traits>
#include <memory>
#include <string>
#include <unordered_map>
#include <set>
#include <vector>

#include "annotation/annotation_saved_b.h"
#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

// Holds tolerance features, and the designs, rules and face sets that belong to them, as plain
// records keyed by tag. Most functions pass enter() and then read or change one record; others
// just hand their arguments to enter_j() and change nothing. Feature records live in ts() and read
// as defaults when absent, whereas design records live in ds() and an unknown tag there is
// reported through known(). The zjhost::tol functions create and fill both stores. At the end, a
// table of named fields and a set of save members turn the records into JSON and back, with links
// in place of tags.
Orv::OM::ClassId TOL_FEAT_featureClassId = zjhost::register_host_class("TOL_FEAT_feature", "Orv::RM_entity");
// Derives from the feature class, so a specification also passes TOL_FEAT_is_tolerance_feature.
Orv::OM::ClassId TOL_FEAT_specificationClassId =
    zjhost::register_host_class("TOL_FEAT_specification", "TOL_FEAT_feature");

namespace {

// Standards and global terminators are kept per part, apart from the objects, and the save members
// below do not write them.
struct ToleranceStore {
  std::unordered_map<tag_t, zjhost::tol::Object> objects;
  std::map<tag_t, int> standards;
  std::map<tag_t, tag_t> terminators;
};
ToleranceStore& ts() {
  // Not destroyed at exit, so the store can be used at any point of static initialisation or
  // shutdown.
  static ToleranceStore* s = new ToleranceStore;
  return *s;
}
// The hook covers this store alone; the designs have a hook of their own further down. References
// obtained from object() or find() do not survive a reset.
[[maybe_unused]] const bool kToleranceRegistered =
    (zjhost::register_reset_hook("annotation tolerance", [] { ts() = ToleranceStore{}; }), true);

// Reads a record without creating one: an unknown tag gets a shared default object. Queries use
// this, while functions that change something index ts().objects and so create the record.
const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  auto it = ts().objects.find(tag);
  return it == ts().objects.end() ? kNone : it->second;
}

void hand_out_tags(const std::vector<tag_t>& tags, int* count, tag_t** out) {
  zjhost::detail::hand_out(tags, count, out);
}

}  // namespace

// Creates a default record for a new tag. The reference stays valid while other tags are added,
// because an unordered_map does not move its elements when it grows.
zjhost::tol::Object& zjhost::tol::object(tag_t tag) { return ts().objects[tag]; }
// Unlike object(), leaves the store unchanged and gives nullptr for an unknown tag.
const zjhost::tol::Object* zjhost::tol::find(tag_t tag) {
  auto it = ts().objects.find(tag);
  return it == ts().objects.end() ? nullptr : &it->second;
}
void zjhost::tol::set_standard(tag_t part, int standard) { ts().standards[part] = standard; }
void zjhost::tol::set_global_terminator(tag_t part, tag_t terminator) { ts().terminators[part] = terminator; }

logical TOL_FEAT_ask_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_ask_status_flag", object, flag)) return false;
  return view(object).flags.count(flag) != 0;
}
void TOL_FEAT_set_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_set_status_flag", object, flag)) return;
  // Flags form a set of numbers, not a bit mask, so setting one twice is the same as setting it
  // once and clearing it once removes it.
  ts().objects[object].flags.insert(flag);
}
void TOL_FEAT_clear_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_clear_status_flag", object, flag)) return;
  // Clearing a flag that is not set does nothing to the set, though a record is created if the tag
  // had none.
  ts().objects[object].flags.erase(flag);
}
logical TOL_FEAT_has_update_status(tag_t feature, int code) {
  if (zjhost::enter("TOL_FEAT_has_update_status", feature, code)) return false;
  return view(feature).update_status.count(code) != 0;
}
void TOL_FEAT_add_update_status(tag_t feature, int code) {
  if (zjhost::enter("TOL_FEAT_add_update_status", feature, code)) return;
  ts().objects[feature].update_status.insert(code);
}
void TOL_FEAT_set_attribute_flag(tag_t feature, int flag) {
  if (zjhost::enter("TOL_FEAT_set_attribute_flag", feature, flag)) return;
  // Here the flag is a bit mask, unlike the status flags: adding 4 and then 1 leaves 5. Bits set
  // earlier are kept.
  ts().objects[feature].attribute_flags |= flag;
}

logical TOL_FEAT_is_tolerance_feature(tag_t entity) {
  if (zjhost::enter("TOL_FEAT_is_tolerance_feature", entity)) return false;
  const Orv::OM::ClassId c = zjhost::class_of_tag(entity);
  // Goes by the object's class and not by the store, so a feature without a record still answers
  // true. Class id 0 means that the tag has no class.
  return c != 0 && OM_IsSubClass(c, TOL_FEAT_featureClassId);
}
int TOL_FEAT_ask_datum_kind(tag_t feature) {
  // An early return gives 0 and not the status, so the status cannot be mistaken for a kind.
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
void TOL_FEAT_ask_fcfs(tag_t feature, int* count, tag_t** fcfs) {
  *count = 0;
  *fcfs = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_fcfs", feature)) return;
  // The list is handed out from the record; an unknown feature gives an empty one. The instance
  // and datum queries below work the same way.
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
  // The answer is whether the number is in the checks set, so an fcf without a record answers
  // false to every check.
  return view(fcf).checks.count(check) != 0;
}

logical TOL_FEAT_is_consistent(tag_t feature) {
  // Answers true on an early return, so a caller that repairs inconsistent features leaves this
  // one alone.
  if (zjhost::enter("TOL_FEAT_is_consistent", feature)) return true;
  return view(feature).consistent;
}
void TOL_FEAT_repair(tag_t feature) {
  if (zjhost::enter_j("TOL_FEAT_repair", feature)) return;
  // Repairing means setting the mark: afterwards TOL_FEAT_is_consistent answers true, and nothing
  // else in the record changes.
  ts().objects[feature].consistent = true;
}
logical TOL_FEAT_validate_limits_and_fits(tag_t feature, int* code) {
  *code = 0;
  // An early return reports valid limits with code 0, which was set before the call to enter().
  if (zjhost::enter("TOL_FEAT_validate_limits_and_fits", feature)) return true;
  *code = view(feature).limits_code;
  // The code and the result are two separate fields, so whoever prepares a record must set them to
  // agree.
  return view(feature).limits_valid;
}

logical TOL_FEAT_MODEL_has_keyword_table(tag_t model) {
  // On an early return the table counts as present, so a caller that creates missing tables has
  // nothing to do. The rules table query follows the same rule.
  if (zjhost::enter("TOL_FEAT_MODEL_has_keyword_table", model)) return true;
  return view(model).keyword_table;
}
void TOL_FEAT_MODEL_create_keyword_table(tag_t model) {
  if (zjhost::enter_j("TOL_FEAT_MODEL_create_keyword_table", model)) return;
  // The table is just a mark on the model's record, which TOL_FEAT_MODEL_has_keyword_table then
  // reports.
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
  // 0 stands for a part whose standard was not set, and it is also the answer on an early return.
  return it == ts().standards.end() ? 0 : it->second;
}
tag_t TOL_FEAT_ask_global_terminator(tag_t part) {
  if (zjhost::enter("TOL_FEAT_ask_global_terminator", part)) return NULL_TAG;
  auto it = ts().terminators.find(part);
  return it == ts().terminators.end() ? NULL_TAG : it->second;
}

// This function and the next three pass their arguments to enter_j() and leave the store
// unchanged.
void TOL_FEAT_log_all_deleted() { zjhost::enter_j("TOL_FEAT_log_all_deleted"); }
void TOL_FEAT__set_default_gage(tag_t model) { zjhost::enter_j("TOL_FEAT__set_default_gage", model); }
void TOL_FEAT__set_pattern_count_keyword_pos(tag_t model) {
  zjhost::enter_j("TOL_FEAT__set_pattern_count_keyword_pos", model);
}
void TOL_FEAT_thd_delete_usr_attr(tag_t feature) { zjhost::enter_j("TOL_FEAT_thd_delete_usr_attr", feature); }

// --- Feature designs, rules and face sets ----------------------------------------------

Orv::OM::ClassId FEAT_designClassId = zjhost::register_host_class("FEAT_design", "Orv::OM::TaggedObject");
Orv::OM::ClassId FEAT_feature_ruleClassId = zjhost::register_host_class("FEAT_feature_rule", "Orv::OM::TaggedObject");
Orv::OM::ClassId FEAT_split_ruleClassId = zjhost::register_host_class("FEAT_split_rule", "Orv::OM::TaggedObject");
// Must come before FACE_SET_member, which names it as parent. Members of either class have the
// same kind of record.
Orv::OM::ClassId FACE_SET_member_baseClassId =
    zjhost::register_host_class("FACE_SET_member_base", "Orv::OM::TaggedObject");
Orv::OM::ClassId FACE_SET_memberClassId = zjhost::register_host_class("FACE_SET_member", "FACE_SET_member_base");
namespace {
// Registered on the first call and kept in a local static, so a caller in any static initialiser
// gets a finished id.
Orv::OM::ClassId face_set_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("FACE_SET", "Orv::OM::TaggedObject");
  return id;
}
}  // namespace

// Completed here so that one instance can exist. The functions in this file pass its address on
// and do not read the id.
struct TOL_FEAT_feat_fns_s {
  int id;
};

namespace {

// Ordered maps, one per kind of record. Adding an entry does not move the others, so pointers
// returned by known() last until the entry is removed or the store is reset.
struct DesignStore {
  std::map<tag_t, zjhost::tol::Design> designs;
  std::map<tag_t, zjhost::tol::Rule> rules;
  std::map<tag_t, zjhost::tol::FaceSet> sets;
  std::map<tag_t, zjhost::tol::Member> members;
  // Filled by set_frec_face_map() and not covered by the save members below.
  std::map<tag_t, tag_t> frec_face_maps;
};
DesignStore& ds() {
  static DesignStore* s = new DesignStore;
  return *s;
}
[[maybe_unused]] const bool kDesignsRegistered =
    (zjhost::register_reset_hook("annotation tolerance designs", [] { ds() = DesignStore{}; }), true);

// Looks up without creating. An unknown tag is reported with the name of the calling function and
// gives nullptr, so each caller must test the result before using it.
template <class T>
T* known(std::map<tag_t, T>& store, const char* fn, tag_t tag) {
  auto it = store.find(tag);
  if (it != store.end()) return &it->second;
  zjhost::misuse(zjhost::kStrictUnknownTag, "%s: tag %u is not known", fn, tag);
  return nullptr;
}

}  // namespace

tag_t zjhost::tol::new_design(tag_t feature) {
  tag_t d = new_object(FEAT_designClassId);
  ds().designs[d].part = PART_ask_part_of_object(feature);
  // Links the feature to its design. A second design for the same feature takes over this link,
  // while the first one keeps its record and is still saved with the part.
  if (feature != NULL_TAG) ts().objects[feature].design = d;
  return d;
}
tag_t zjhost::tol::new_rule(tag_t design, bool feature_rule) {
  tag_t r = new_object(feature_rule ? FEAT_feature_ruleClassId : FEAT_split_ruleClassId);
  // Naming the entry is enough to create a default rule. Without it known() would report the new
  // tag as unknown. The face set and member functions do the same.
  ds().rules[r];
  // Rules are appended, so the order of creation is the index order that FEAT_design_ask_nth_rule
  // uses. A design tag without a record gets one here.
  ds().designs[design].rules.push_back(r);
  return r;
}
tag_t zjhost::tol::new_face_set(tag_t design) {
  tag_t set = new_object(face_set_class());
  ds().sets[set];
  // A design has one face set, so a new one replaces the link. The record of the earlier set stays
  // in the store.
  ds().designs[design].face_set = set;
  return set;
}
// list must be 0 or 1, as it indexes the two lists without a check.
tag_t zjhost::tol::new_member(tag_t set, int list, bool full) {
  tag_t m = new_object(full ? FACE_SET_memberClassId : FACE_SET_member_baseClassId);
  ds().members[m];
  FaceSet& s = ds().sets[set];
  // Marks the list as present, which FACE_SET_ask_list_sizes needs to tell an empty list from a
  // missing one.
  s.has_list[list] = true;
  s.lists[list].push_back(m);
  return m;
}
tag_t zjhost::tol::new_object(Orv::OM::ClassId cls) {
  // A bare TaggedObject carries the class id; what the object holds lives in the stores above.
  return zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
}
// These four accessors create a default record when the tag has none, and a tag looked up this way
// counts as known from then on.
zjhost::tol::Design& zjhost::tol::design(tag_t tag) { return ds().designs[tag]; }
zjhost::tol::Rule& zjhost::tol::rule(tag_t tag) { return ds().rules[tag]; }
zjhost::tol::FaceSet& zjhost::tol::face_set(tag_t tag) { return ds().sets[tag]; }
zjhost::tol::Member& zjhost::tol::member(tag_t tag) { return ds().members[tag]; }
void zjhost::tol::set_frec_face_map(tag_t frec, tag_t face_map) { ds().frec_face_maps[frec] = face_map; }

const TOL_FEAT_feat_fns_s* TOL_FEAT__ask_feat_fns() {
  // A single static instance, so the pointer is the same on each call and is not the caller's to
  // free.
  static const TOL_FEAT_feat_fns_s kFns{1};
  if (zjhost::enter("TOL_FEAT__ask_feat_fns")) return nullptr;
  return &kFns;
}
void FEAT_design_convert_rules(tag_t design, const TOL_FEAT_feat_fns_s* fns) {
  zjhost::enter_j("FEAT_design_convert_rules", design, static_cast<const void*>(fns));
}
int FEAT_design_ask_num_rules(tag_t design) {
  // An early return passes the status on as the result, while an unknown design gives 0.
  if (auto st = zjhost::enter("FEAT_design_ask_num_rules", design)) return *st;
  auto* d = known(ds().designs, "FEAT_design_ask_num_rules", design);
  return d == nullptr ? 0 : static_cast<int>(d->rules.size());
}
tag_t FEAT_design_ask_nth_rule(tag_t design, int n) {
  if (zjhost::enter("FEAT_design_ask_nth_rule", design, n)) return NULL_TAG;
  auto* d = known(ds().designs, "FEAT_design_ask_nth_rule", design);
  // Rules are numbered from 0: a design with two rules accepts 0 and 1. For an unknown design,
  // known() reports the tag first and this branch then reports the rule as well.
  if (d == nullptr || n < 0 || n >= static_cast<int>(d->rules.size())) {
    zjhost::misuse(zjhost::kStrictBadArgument, "FEAT_design_ask_nth_rule: no rule %d", n);
    return NULL_TAG;
  }
  return d->rules[static_cast<std::size_t>(n)];
}
void FEAT_design_ask_v17_frecs(tag_t design, int* count, tag_t** frecs) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, frecs);
  if (zjhost::enter("FEAT_design_ask_v17_frecs", design)) return;
  // An unknown design leaves the empty list from above in place.
  if (auto* d = known(ds().designs, "FEAT_design_ask_v17_frecs", design)) zjhost::detail::hand_out(d->v17_frecs, count, frecs);
}
void FEAT_design_clear_v17_frecs(tag_t design) {
  if (zjhost::enter("FEAT_design_clear_v17_frecs", design)) return;
  // Empties the design's list alone; rules that hold the same frecs keep them.
  if (auto* d = known(ds().designs, "FEAT_design_clear_v17_frecs", design)) d->v17_frecs.clear();
}
logical FEAT_rule_has_data(tag_t rule) {
  if (zjhost::enter("FEAT_rule_has_data", rule)) return false;
  auto* r = known(ds().rules, "FEAT_rule_has_data", rule);
  // Data means at least one frec. Indices or a face map alone do not count.
  return r != nullptr && !r->frecs.empty();
}
void FEAT_feature_rule_set_frecs(tag_t rule, int count, const tag_t* frecs) {
  if (zjhost::enter("FEAT_feature_rule_set_frecs", rule, count)) return;
  // Replaces the earlier list with a copy, so the caller keeps its array. The array must hold at
  // least count tags, and a count of 0 empties the list.
  if (auto* r = known(ds().rules, "FEAT_feature_rule_set_frecs", rule)) r->frecs.assign(frecs, frecs + count);
}
void FEAT_feature_rule_ask_indices(tag_t rule, int* count, int** indices) {
  zjhost::detail::hand_out(std::vector<int>{}, count, indices);
  if (zjhost::enter("FEAT_feature_rule_ask_indices", rule)) return;
  if (auto* r = known(ds().rules, "FEAT_feature_rule_ask_indices", rule)) zjhost::detail::hand_out(r->indices, count, indices);
}
void FEAT_feature_rule_set_packed_indices(tag_t rule, int count, const int* packed) {
  if (zjhost::enter_j("FEAT_feature_rule_set_packed_indices", rule, count)) return;
  // The numbers are stored as passed in, without unpacking, and FEAT_feature_rule_ask_indices
  // hands back the same values.
  if (auto* r = known(ds().rules, "FEAT_feature_rule_set_packed_indices", rule)) r->indices.assign(packed, packed + count);
}
tag_t FEAT_frec_ask_face_map(tag_t frec) {
  if (zjhost::enter("FEAT_frec_ask_face_map", frec)) return NULL_TAG;
  // A frec without a face map is an ordinary case: it gives NULL_TAG and is not reported, unlike
  // the lookups made through known().
  auto it = ds().frec_face_maps.find(frec);
  return it == ds().frec_face_maps.end() ? NULL_TAG : it->second;
}
void FEAT_feature_rule_set_face_map(tag_t rule, tag_t face_map) {
  if (zjhost::enter("FEAT_feature_rule_set_face_map", rule, face_map)) return;
  if (auto* r = known(ds().rules, "FEAT_feature_rule_set_face_map", rule)) r->face_map = face_map;
}
logical FEAT_convert_rule_to_v19(tag_t design) {
  // The result is whatever recorded_answer() returns, with nonzero read as true. The design's
  // rules are not touched.
  return zjhost::recorded_answer("FEAT_convert_rule_to_v19", 1, design) != 0;
}
logical FEAT_convert_rule_to_v1804(tag_t design, logical saved_by_18_0_4_2) {
  return zjhost::recorded_answer("FEAT_convert_rule_to_v1804", 1, design, static_cast<bool>(saved_by_18_0_4_2)) != 0;
}
void FEAT_rule_refresh_as_face_set(tag_t rule, tag_t design) {
  zjhost::enter_j("FEAT_rule_refresh_as_face_set", rule, design);
}
void FEAT_design_refresh(tag_t design, int a, int b) { zjhost::enter_j("FEAT_design_refresh", design, a, b); }
tag_t FEAT_design_ask_face_set(tag_t design) {
  if (zjhost::enter("FEAT_design_ask_face_set", design)) return NULL_TAG;
  auto* d = known(ds().designs, "FEAT_design_ask_face_set", design);
  return d == nullptr ? NULL_TAG : d->face_set;
}
tag_t FEAT_design_ask_part(tag_t design) {
  if (zjhost::enter("FEAT_design_ask_part", design)) return NULL_TAG;
  auto* d = known(ds().designs, "FEAT_design_ask_part", design);
  return d == nullptr ? NULL_TAG : d->part;
}
tag_t FEAT_design_ask_counter(tag_t design, int which) {
  if (zjhost::enter("FEAT_design_ask_counter", design, which)) return NULL_TAG;
  auto* d = known(ds().designs, "FEAT_design_ask_counter", design);
  // There are two counters, 0 and 1. Another number gives NULL_TAG without a report.
  return d == nullptr || which < 0 || which > 1 ? NULL_TAG : d->counters[which];
}
int FEAT_design_ask_count(tag_t design) {
  if (auto st = zjhost::enter("FEAT_design_ask_count", design)) return *st;
  auto* d = known(ds().designs, "FEAT_design_ask_count", design);
  // Asking raises the count and returns the new value, so each call yields a fresh number: after
  // FEAT_design_set_count with 5, two calls give 6 and 7. An extra call therefore skips a number.
  return d == nullptr ? 0 : ++d->count;
}
void FEAT_design_set_count(tag_t design, int number) {
  if (zjhost::enter("FEAT_design_set_count", design, number)) return;
  // Sets the last number used, not the next one, because FEAT_design_ask_count adds one before it
  // answers.
  if (auto* d = known(ds().designs, "FEAT_design_set_count", design)) d->count = number;
}
std::string FEAT_ask_new_name(int number, tag_t top) {
  if (zjhost::enter_j("FEAT_ask_new_name", number, top)) return {};
  // Passes the usual name along with the request, for example FEATURE(7) for number 7. The name
  // does not depend on top.
  return zjhost::answers().pop_text("FEAT_ask_new_name", "FEATURE(" + std::to_string(number) + ")");
}
void FEAT_design_ask_caches(tag_t design, int* count, tag_t** caches) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, caches);
  if (zjhost::enter("FEAT_design_ask_caches", design)) return;
  if (auto* d = known(ds().designs, "FEAT_design_ask_caches", design)) zjhost::detail::hand_out(d->caches, count, caches);
}
const void* FEAT_design_ask_parameter_data(tag_t design) {
  if (zjhost::enter("FEAT_design_ask_parameter_data", design)) return nullptr;
  auto* d = known(ds().designs, "FEAT_design_ask_parameter_data", design);
  // The address of the design's own record serves as an opaque handle. It belongs to the store and
  // is not valid after a reset.
  return d;
}
void FEAT_CACHE_add_length_param(tag_t cache, int ident, const void* parameter_data, double length) {
  zjhost::enter_j("FEAT_CACHE_add_length_param", cache, ident, parameter_data, length);
}
void FACE_SET_ask_list_sizes(tag_t set, int sizes[2]) {
  // -1 means that the list is missing, and it remains for both on an early return or an unknown
  // set.
  sizes[0] = sizes[1] = -1;
  if (zjhost::enter("FACE_SET_ask_list_sizes", set)) return;
  if (auto* s = known(ds().sets, "FACE_SET_ask_list_sizes", set))
    for (int k = 0; k < 2; ++k) sizes[k] = s->has_list[k] ? static_cast<int>(s->lists[k].size()) : -1;
}
void FACE_SET_ask_members(tag_t set, int* count, tag_t** members) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, members);
  if (zjhost::enter("FACE_SET_ask_members", set)) return;
  if (auto* s = known(ds().sets, "FACE_SET_ask_members", set)) {
    // Joined in a copy, list 0 first and then list 1, so the stored lists stay separate. A caller
    // can split the result again with the sizes from FACE_SET_ask_list_sizes.
    std::vector<tag_t> all = s->lists[0];
    all.insert(all.end(), s->lists[1].begin(), s->lists[1].end());
    zjhost::detail::hand_out(all, count, members);
  }
}
// No member is created for the face, so the set's lists and sizes stay the same; members come from
// new_member().
void FACE_SET_add_face(tag_t set, tag_t face) { zjhost::enter_j("FACE_SET_add_face", set, face); }
tag_t FACE_SET_member_ask_face(tag_t member) {
  if (zjhost::enter("FACE_SET_member_ask_face", member)) return NULL_TAG;
  auto* m = known(ds().members, "FACE_SET_member_ask_face", member);
  return m == nullptr ? NULL_TAG : m->face;
}
void FACE_SET_member_ask_counts(tag_t member, int* split_count, int* merge_count) {
  *split_count = *merge_count = 0;
  if (zjhost::enter("FACE_SET_member_ask_counts", member)) return;
  if (auto* m = known(ds().members, "FACE_SET_member_ask_counts", member)) {
    *split_count = m->split_count;
    *merge_count = m->merge_count;
  }
}
void FACE_SET_member_set_counts(tag_t member, int split_count, int merge_count) {
  if (zjhost::enter("FACE_SET_member_set_counts", member, split_count, merge_count)) return;
  // Both counts are replaced together. An unknown member is reported and nothing is stored.
  if (auto* m = known(ds().members, "FACE_SET_member_set_counts", member)) {
    m->split_count = split_count;
    m->merge_count = merge_count;
  }
}
logical TOL_FEAT_is_modified(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_modified", feature)) return false;
  return view(feature).modified;
}
logical TOL_FEAT_needs_design(tag_t feature, int version) {
  if (zjhost::enter("TOL_FEAT_needs_design", feature, version)) return false;
  // The version does not enter into the answer, which is the mark on the feature's record.
  return view(feature).needs_design;
}
tag_t Orv::FEAT_designFactory::with_subsets(tag_t feature, int design_feature_attribute, const tag_t* /*attributes*/,
                                            int count, tag_t a, tag_t b, const TOL_FEAT_feat_fns_s* fns) {
  if (zjhost::enter_j("Orv::FEAT_designFactory::with_subsets", feature, design_feature_attribute, count, a, b,
                      static_cast<const void*>(fns)))
    return NULL_TAG;
  // The feature alone shapes the new design, which starts without rules or a face set. The
  // remaining arguments go to enter_j(), apart from the attributes array, which is not used.
  return zjhost::tol::new_design(feature);
}
void FEAT_design_initialize(tag_t design, int option) { zjhost::enter_j("FEAT_design_initialize", design, option); }

// --- Size parameters, GD&T views, names and restraints ----------------------------------

Orv::OM::ClassId TOL_FEAT_opposed_pointClassId =
    zjhost::register_host_class("TOL_FEAT_opposed_point", "Orv::OM::TaggedObject");
Orv::OM::ClassId TOL_FEAT_opposed_lineClassId =
    zjhost::register_host_class("TOL_FEAT_opposed_line", "Orv::OM::TaggedObject");
Orv::OM::AttributeId TOL_FEAT_specification::gdt_viewsAttId =
    zjhost::attribute_id("TOL_FEAT_specification", "gdt_views", true);

tag_t TOL_FEAT_ask_size_parms(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_size_parms", feature)) return NULL_TAG;
  return view(feature).size_parms;
}
void TOL_FEAT_MODEL_ask_gdt_views(tag_t model, int* count, tag_t** views) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, views);
  if (zjhost::enter("TOL_FEAT_MODEL_ask_gdt_views", model)) return;
  // Read from the model's record and not from the gdt_views attribute defined above.
  zjhost::detail::hand_out(view(model).gdt_views, count, views);
}
tag_t TOL_FEAT_create_view_from_gdt_view(tag_t gdt_view) {
  // No view is created here: the tag is the number that recorded_answer() returns.
  return static_cast<tag_t>(zjhost::recorded_answer("TOL_FEAT_create_view_from_gdt_view", 0, gdt_view));
}
// The view stays in its model's list; TOL_FEAT_MODEL_delete_gdt_view_set is what empties that
// list.
void TOL_FEAT_delete_gdt_view(tag_t gdt_view) { zjhost::enter_j("TOL_FEAT_delete_gdt_view", gdt_view); }
void TOL_FEAT_MODEL_delete_gdt_view_set(tag_t model) {
  if (zjhost::enter_j("TOL_FEAT_MODEL_delete_gdt_view_set", model)) return;
  // Removes the links to the views, not the view objects themselves.
  ts().objects[model].gdt_views.clear();
}
void SYMBOL_add_free_state_symbols(Orv::OM::Object* annotation_root) {
  zjhost::enter_j("SYMBOL_add_free_state_symbols", static_cast<const void*>(annotation_root));
}
void TOL_FEAT__assign_tol_names_for_feature(tag_t feature) {
  zjhost::enter_j("TOL_FEAT__assign_tol_names_for_feature", feature);
}
logical TOL_FEAT__ask_feature_has_fcf_with_free_state(tag_t feature) {
  if (zjhost::enter("TOL_FEAT__ask_feature_has_fcf_with_free_state", feature)) return false;
  return view(feature).free_state_fcf;
}
void TOL_FEAT_MODEL_set_restraint(tag_t model, int restraint) {
  zjhost::enter_j("TOL_FEAT_MODEL_set_restraint", model, restraint);
}
void TOL_FEAT__set_restraint_condition(tag_t model) { zjhost::enter_j("TOL_FEAT__set_restraint_condition", model); }

// What a saved part holds of its tolerance features: each tolerance object's state
// (the values that differ from a new object's, by name), the designs of the part with
// their rules, face sets and members.
namespace {
namespace kept = zjhost::annot::kept;
using kept::json;
using zjhost::tol::Object;

// One value of a tolerance object: written when it differs from a new object's.
struct Field {
  // The key in the saved object. It must be unique, since reading takes the first match, and
  // renaming it makes data saved under the old name unreadable.
  const char* name;
  std::function<json(const Object&, const kept::Codec&)> write;  // null for the default
  // The last argument names the value in error texts, for instance "tolerance unit".
  std::function<void(Object&, const json&, const kept::Codec&, const std::string&)> read;
};

// The default to compare with when writing. Reading starts from a default Object too, so a value
// left out on writing comes back unchanged.
const Object& fresh() {
  static const Object kFresh;
  return kFresh;
}

// Builds the field for a member that is plain data. The member's type picks the reader at compile
// time, and a type with no branch stops the build at the static_assert.
template <typename T>
Field plain(const char* name, T Object::*m) {
  // The lambdas capture the member pointer by value, since they outlive this call inside the
  // table.
  return {name,
          [m](const Object& o, const kept::Codec&) -> json { return o.*m == fresh().*m ? json() : json(o.*m); },
          [m](Object& o, const json& v, const kept::Codec&, const std::string& what) {
            if constexpr (std::is_same_v<T, int>) o.*m = zjhost::saved::as_int(v, what);
            else if constexpr (std::is_same_v<T, bool>) o.*m = zjhost::saved::as_bool(v, what);
            else if constexpr (std::is_same_v<T, double>) o.*m = zjhost::saved::as_real(v, what);
            else if constexpr (std::is_same_v<T, std::vector<int>>) o.*m = zjhost::saved::as_ints(v, 0, what);
            else if constexpr (std::is_same_v<T, std::set<int>>) {
              const std::vector<int> list = zjhost::saved::as_ints(v, 0, what);
              // Saved as a list and read back as a set, so order and repeats do not matter: 4, 4,
              // 2 becomes the set of 2 and 4.
              o.*m = std::set<int>(list.begin(), list.end());
            } else {
              static_assert(std::is_same_v<T, std::vector<std::vector<int>>>);
              (o.*m).clear();
              // Each inner list may have any length, as may the outer one. The member is cleared
              // first because the values are appended.
              for (const json& x : zjhost::saved::as_list(v, 0, what)) (o.*m).push_back(zjhost::saved::as_ints(x, 0, what));
            }
          }};
}
// Leaves out an empty text, whatever the default is, and sends the others through the codec in
// both directions.
Field text(const char* name, std::string Object::*m) {
  return {name,
          [m](const Object& o, const kept::Codec& c) -> json { return (o.*m).empty() ? json() : c.text(o.*m); },
          [m](Object& o, const json& v, const kept::Codec& c, const std::string&) { o.*m = c.text(v); }};
}
// Tags are not written as they are: the codec turns them into links and back. NULL_TAG is the
// value left out.
Field link(const char* name, tag_t Object::*m) {
  return {name,
          [m](const Object& o, const kept::Codec& c) -> json { return o.*m == NULL_TAG ? json() : c.link(o.*m); },
          [m](Object& o, const json& v, const kept::Codec& c, const std::string&) { o.*m = c.tag(v); }};
}
Field links(const char* name, std::vector<tag_t> Object::*m) {
  return {name,
          [m](const Object& o, const kept::Codec& c) -> json { return (o.*m).empty() ? json() : kept::links(o.*m, c); },
          [m](Object& o, const json& v, const kept::Codec& c, const std::string& what) { o.*m = kept::tags(v, c, what); }};
}
Field link_pair(const char* name, tag_t (Object::*m)[2]) {
  return {name,
          [m](const Object& o, const kept::Codec& c) -> json {
            // Left out only when both are NULL_TAG. If one is set, both are written, so that the
            // position still tells which is which.
            if ((o.*m)[0] == NULL_TAG && (o.*m)[1] == NULL_TAG) return nullptr;
            return json::array({c.link((o.*m)[0]), c.link((o.*m)[1])});
          },
          [m](Object& o, const json& v, const kept::Codec& c, const std::string& what) {
            // The length of 2 is required here, which makes the two reads below valid.
            const std::vector<tag_t> t = kept::tags(v, c, what, 2);
            (o.*m)[0] = t[0];
            (o.*m)[1] = t[1];
          }};
}
template <typename T, std::size_t N>
Field numbers(const char* name, T (Object::*m)[N]) {
  return {name,
          [m](const Object& o, const kept::Codec&) -> json {
            // Compared as a whole: if one element differs from the default, all N are written, and
            // the reader can then insist on exactly N.
            if (std::equal(std::begin(o.*m), std::end(o.*m), std::begin(fresh().*m))) return nullptr;
            return kept::numbers(o.*m);
          },
          [m](Object& o, const json& v, const kept::Codec&, const std::string& what) {
            if constexpr (std::is_same_v<T, double>) {
              kept::read_reals(v, o.*m, what);
            } else {
              // Arrays of double and of bool are supported. Another element type needs its own
              // branch here.
              static_assert(std::is_same_v<T, bool>);
              const json& list = zjhost::saved::as_list(v, N, what);
              for (std::size_t i = 0; i < N; ++i) (o.*m)[i] = zjhost::saved::as_bool(list[i], what);
            }
          }};
}

// A zone is saved by position and not by name: kind, modifiers, projected, value, half, extent.
// zone_of() reads the same order, so the two must be changed together, along with the length of 6
// that it expects.
json zone_json(const FCF_zone_s& z) {
  return json::array({z.kind, kept::numbers(z.modifiers), z.projected, z.value, z.half, z.extent});
}
FCF_zone_s zone_of(const json& v, const std::string& what) {
  const json& l = zjhost::saved::as_list(v, 6, what);
  // Value-initialised, so a member of the struct that is not saved reads as zero.
  FCF_zone_s z{};
  z.kind = zjhost::saved::as_int(l[0], what);
  kept::read_ints(l[1], z.modifiers, what);
  z.projected = zjhost::saved::as_int(l[2], what);
  z.value = zjhost::saved::as_real(l[3], what);
  z.half = zjhost::saved::as_real(l[4], what);
  z.extent = zjhost::saved::as_real(l[5], what);
  return z;
}

// The one list of what is saved of a tolerance object, used for writing and for reading. A member
// added to Object is lost on saving until it has a row here. The table is built on the first call
// and then shared.
const std::vector<Field>& fields() {
  static const std::vector<Field> kFields = [] {
    std::vector<Field> f{
        plain("flags", &Object::flags),
        plain("update_status", &Object::update_status),
        plain("attribute_flags", &Object::attribute_flags),
        plain("datum_kind", &Object::datum_kind),
        plain("owner_kind", &Object::owner_kind),
        plain("feature_type", &Object::feature_type),
        link("geometric_definition", &Object::geometric_definition),
        link("design", &Object::design),
        links("fcfs", &Object::fcfs),
        links("instances", &Object::instances),
        links("datums", &Object::datums),
        plain("consistent", &Object::consistent),
        plain("modified", &Object::modified),
        plain("needs_design", &Object::needs_design),
        plain("free_state_fcf", &Object::free_state_fcf),
        link("size_parms", &Object::size_parms),
        links("gdt_views", &Object::gdt_views),
        plain("limits_valid", &Object::limits_valid),
        plain("limits_code", &Object::limits_code),
        plain("checks", &Object::checks),
        plain("keyword_table", &Object::keyword_table),
        plain("rules_table", &Object::rules_table),
        plain("unit", &Object::unit),
        plain("kind", &Object::kind),
        link_pair("frame_refs", &Object::frame_refs),
        {"zones",
         [](const Object& o, const kept::Codec&) -> json {
           if (o.zones.empty()) return nullptr;
           json out = json::array();
           // The order of the zones is kept, as they are appended again one by one on reading.
           for (const FCF_zone_s& z : o.zones) out.push_back(zone_json(z));
           return out;
         },
         [](Object& o, const json& v, const kept::Codec&, const std::string& what) {
           o.zones.clear();
           for (const json& z : zjhost::saved::as_list(v, 0, what)) o.zones.push_back(zone_of(z, what));
         }},
        plain("has_datum_features", &Object::has_datum_features),
        links("datum_features", &Object::datum_features),
        link("feature", &Object::feature),
        link("instance", &Object::instance),
        link("frame", &Object::frame),
        link("owner", &Object::owner),
        link("counterpart", &Object::counterpart),
        links("frame_features", &Object::frame_features),
        plain("symbol_index", &Object::symbol_index),
        link("refers_to", &Object::refers_to),
        links("children", &Object::children),
        links("members", &Object::members),
        link("datum_symbol", &Object::datum_symbol),
        link("dimension", &Object::dimension),
        plain("needs_update", &Object::needs_update),
        numbers("size_values", &Object::size_values),
        numbers("datum_ident", &Object::datum_ident),
        link("tol_of_size", &Object::tol_of_size),
        plain("assoc_dim_datum", &Object::assoc_dim_datum),
        plain("dim_refpt", &Object::dim_refpt),
        link("ext_line_assoc", &Object::ext_line_assoc),
        plain("dim_value_type", &Object::dim_value_type),
        plain("spec_kind", &Object::spec_kind),
        plain("spec_value_type", &Object::spec_value_type),
        plain("target_kind", &Object::target_kind),
        links("target_objects", &Object::target_objects),
        plain("planar_target", &Object::planar_target),
        numbers("target_area", &Object::target_area),
        plain("face_refs", &Object::face_refs),
        plain("dim_face_refs", &Object::dim_face_refs),
        plain("dimension_kind", &Object::dimension_kind),
        plain("has_size", &Object::has_size),
        link("directed_dimension", &Object::directed_dimension),
        plain("directed_angular", &Object::directed_angular),
        plain("convert_leaders", &Object::convert_leaders),
        plain("generic_datum", &Object::generic_datum),
        plain("param_percent", &Object::param_percent),
        links("tolerances", &Object::tolerances),
        plain("model_counts", &Object::model_counts),
        link("referenced_object", &Object::referenced_object),
        plain("geom_def_type", &Object::geom_def_type),
        plain("planar", &Object::planar),
        plain("face_ref_count", &Object::face_ref_count),
        links("validation_set", &Object::validation_set),
        plain("circular", &Object::circular),
        plain("size_problem", &Object::size_problem),
        plain("oppel", &Object::oppel),
        link_pair("opposed", &Object::opposed),
        text("keyword_text", &Object::keyword_text),
        plain("subfeature_index", &Object::subfeature_index),
        plain("fc_length_ident", &Object::fc_length_ident),
        plain("has_size_attr", &Object::has_size_attr),
        plain("size_attr", &Object::size_attr),
        links("datum_bodies", &Object::datum_bodies),
        link_pair("geom_bodies", &Object::geom_bodies),
        links("frecs", &Object::frecs),
        plain("fcf_unit", &Object::fcf_unit),
        plain("assembly", &Object::assembly),
        link("parent_feature", &Object::parent_feature),
        link("face_map", &Object::face_map),
        {"subfeatures",
         [](const Object& o, const kept::Codec& c) -> json {
           if (o.subfeatures.empty()) return nullptr;
           json out = json::array();
           // Written as pairs of index and link, because the keys of a JSON object are texts and
           // the index is a number.
           for (const auto& [index, feature] : o.subfeatures) out.push_back(json::array({index, c.link(feature)}));
           return out;
         },
         [](Object& o, const json& v, const kept::Codec& c, const std::string& what) {
           o.subfeatures.clear();
           for (const json& x : zjhost::saved::as_list(v, 0, what)) {
             const json& pair = zjhost::saved::as_list(x, 2, what);
             // If an index occurs twice, the later pair replaces the earlier one.
             o.subfeatures[zjhost::saved::as_int(pair[0], what)] = c.tag(pair[1]);
           }
         }},
        plain("tol_feat_dim", &Object::tol_feat_dim),
        links("messages", &Object::messages),
        plain("has_label", &Object::has_label),
        text("label", &Object::label),
        plain("wants_types", &Object::wants_types),
        plain("datum_types", &Object::datum_types),
        links("datum_members", &Object::datum_members),
        link("datum", &Object::datum),
        plain("pattern_kind", &Object::pattern_kind),
        plain("allowed_types", &Object::allowed_types),
        plain("rules", &Object::rules),
        {"keywords",
         [](const Object& o, const kept::Codec& c) -> json {
           if (o.keywords.empty()) return nullptr;
           json out = json::array();
           for (const auto& [id, texts] : o.keywords) {
             // Each keyword is one flat list with its id first: id 5 with the texts A and B
             // becomes 5, A, B. An id without texts is written as a list of one.
             json one = json::array({id});
             for (const std::string& t : texts) one.push_back(c.text(t));
             out.push_back(std::move(one));
           }
           return out;
         },
         [](Object& o, const json& v, const kept::Codec& c, const std::string& what) {
           o.keywords.clear();
           for (const json& x : zjhost::saved::as_list(v, 0, what)) {
             const json& one = zjhost::saved::as_list(x, 0, what);
             // The list must hold at least the id. This is tested before element 0 is read below.
             if (one.empty()) throw kept::BadValue(what + ": a keyword is its id and its texts");
             std::vector<std::string> texts;
             // Starts at 1 to skip the id. With a list of one the loop does not run, and the
             // keyword gets no texts.
             for (std::size_t i = 1; i < one.size(); ++i) texts.push_back(c.text(one[i]));
             o.keywords[zjhost::saved::as_int(one[0], what)] = std::move(texts);
           }
         }},
    };
    return f;
  }();
  return kFields;
}

// Lists of links sorted by the ids they name, so that the order does not hang on tags.
json sorted_links(json list) {
  std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
    const json& x = a["tag"];
    const json& y = b["tag"];
    // Null ids go last, and two nulls compare as equal, which keeps the ordering valid for the
    // sort. The ids 7, null and 3 come out as 3, 7, null.
    if (x.is_null() || y.is_null()) return !x.is_null() && y.is_null();
    return x.get<long long>() < y.get<long long>();
  });
  return list;
}

// Calling face_set_class() first registers that class at load, before saved data could name it.
// The registrations are chained with &&, so each one runs only if those before it returned true.
[[maybe_unused]] const bool kToleranceSaved =
    (face_set_class(), true) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"tolerance",
         [](tag_t t, const kept::Codec& c) -> json {
           auto it = ts().objects.find(t);
           if (it == ts().objects.end()) return nullptr;
           json out = json::object();
           for (const Field& f : fields())
             if (json v = f.write(it->second, c); !v.is_null()) out[f.name] = std::move(v);
           // A record whose values are all defaults is treated like no record, so one created
           // merely by access leaves no trace in the saved form.
           return out.empty() ? json() : out;
         },
         [](tag_t t, const json& v, const kept::Codec& c) {
           if (!v.is_object()) throw kept::BadValue("tolerance must be an object");
           // Filled from defaults and moved into the store at the end. A bad value that throws
           // leaves the old record whole, and members not named in the input return to their
           // defaults.
           Object o;
           for (auto it = v.begin(); it != v.end(); ++it) {
             auto f = std::find_if(fields().begin(), fields().end(),
                                   [&](const Field& x) { return it.key() == x.name; });
             // An unknown name is refused and not skipped, so no saved value is dropped without
             // notice.
             if (f == fields().end()) throw kept::BadValue("tolerance has an unknown member \"" + it.key() + "\"");
             f->read(o, it.value(), c, "tolerance " + it.key());
           }
           ts().objects[t] = std::move(o);
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part,
                              {"feature_designs",
                               [](tag_t part, const kept::Codec& c) -> json {
                                 json out = json::array();
                                 // A part has no list of its designs, so all of them are scanned
                                 // for those that name this part.
                                 for (const auto& [d, design] : ds().designs)
                                   if (design.part == part) out.push_back(c.link(d));
                                 return out.empty() ? json() : sorted_links(std::move(out));
                               },
                               [](tag_t part, const json& v, const kept::Codec& c) {
                                 for (tag_t d : kept::tags(v, c, "feature_designs")) {
                                   const Orv::OM::ClassId cls = zjhost::class_of_tag(d);
                                   // Checked before the entry is made, so a link to an object of
                                   // another class does not create a design record for it.
                                   if (cls == 0 || !OM_IsSubClass(cls, FEAT_designClassId))
                                     throw kept::BadValue("feature_designs must name designs");
                                   // Sets the part and nothing else. The feature_design member
                                   // fills the rest of the same entry, and either of the two may
                                   // come first.
                                   ds().designs[d].part = part;
                                 }
                               }}) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"feature_design",
         [](tag_t t, const kept::Codec& c) -> json {
           auto it = ds().designs.find(t);
           if (it == ds().designs.end()) return nullptr;
           const zjhost::tol::Design& d = it->second;
           // Unlike the tolerance objects, a design is written in full, defaults included, and the
           // reader requires each of these members.
           return json{{"rules", kept::links(d.rules, c)},
                       {"v17_frecs", kept::links(d.v17_frecs, c)},
                       {"counters", json::array({c.link(d.counters[0]), c.link(d.counters[1])})},
                       {"count", d.count},
                       {"face_set", c.link(d.face_set)},
                       {"caches", kept::links(d.caches, c)},
                       {"kind", d.kind}};
         },
         [](tag_t t, const json& v, const kept::Codec& c) {
           const std::string what = "feature_design";
           zjhost::saved::as_object(v, {"rules", "v17_frecs", "counters", "count", "face_set", "caches", "kind"}, what);
           // Filled in place: storing a fresh Design would wipe a part that had already been set.
           zjhost::tol::Design& d = ds().designs[t];  // its part comes with the part's feature_designs
           d.rules = kept::tags(kept::at(v, "rules", what), c, what + " rules");
           d.v17_frecs = kept::tags(kept::at(v, "v17_frecs", what), c, what + " v17_frecs");
           // Exactly two counters are required, matching the fixed pair in the record.
           const std::vector<tag_t> counters = kept::tags(kept::at(v, "counters", what), c, what + " counters", 2);
           d.counters[0] = counters[0];
           d.counters[1] = counters[1];
           d.count = zjhost::saved::as_int(kept::at(v, "count", what), what + " count");
           d.face_set = c.tag(kept::at(v, "face_set", what));
           d.caches = kept::tags(kept::at(v, "caches", what), c, what + " caches");
           d.kind = zjhost::saved::as_int(kept::at(v, "kind", what), what + " kind");
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"feature_rule",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 auto it = ds().rules.find(t);
                                 if (it == ds().rules.end()) return nullptr;
                                 // Written for feature rules and split rules alike, as both keep
                                 // their records in this map. The class of the object tells them
                                 // apart.
                                 return json{{"frecs", kept::links(it->second.frecs, c)},
                                             {"indices", it->second.indices},
                                             {"face_map", c.link(it->second.face_map)}};
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) {
                                 const std::string what = "feature_rule";
                                 zjhost::saved::as_object(v, {"frecs", "indices", "face_map"}, what);
                                 // Built apart and stored last, so a missing or bad member does
                                 // not leave a half-read rule behind.
                                 zjhost::tol::Rule r;
                                 r.frecs = kept::tags(kept::at(v, "frecs", what), c, what + " frecs");
                                 r.indices = zjhost::saved::as_ints(kept::at(v, "indices", what), 0, what + " indices");
                                 r.face_map = c.tag(kept::at(v, "face_map", what));
                                 ds().rules[t] = std::move(r);
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"face_set_lists",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 auto it = ds().sets.find(t);
                                 if (it == ds().sets.end()) return nullptr;
                                 json out = json::array();
                                 for (int k = 0; k < 2; ++k)
                                   out.push_back(it->second.has_list[k] ? kept::links(it->second.lists[k], c) : json());
                                 return out;
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) {
                                 // Two entries are required, one for each list, because the
                                 // position says which list it is.
                                 const json& lists = zjhost::saved::as_list(v, 2, "face_set_lists");
                                 zjhost::tol::FaceSet s;
                                 for (std::size_t k = 0; k < 2; ++k) {
                                   // Null marks a missing list and is tested first, since it
                                   // cannot be read as a list of links.
                                   s.has_list[k] = !lists[k].is_null();
                                   if (s.has_list[k]) s.lists[k] = kept::tags(lists[k], c, "face_set_lists list");
                                 }
                                 ds().sets[t] = std::move(s);
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"face_set_member",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 auto it = ds().members.find(t);
                                 if (it == ds().members.end()) return nullptr;
                                 // Full members and base members are written alike; which of the
                                 // two an object is follows from its class.
                                 return json{{"face", c.link(it->second.face)},
                                             {"split_count", it->second.split_count},
                                             {"merge_count", it->second.merge_count}};
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) {
                                 const std::string what = "face_set_member";
                                 zjhost::saved::as_object(v, {"face", "split_count", "merge_count"}, what);
                                 zjhost::tol::Member m;
                                 m.face = c.tag(kept::at(v, "face", what));
                                 m.split_count = zjhost::saved::as_int(kept::at(v, "split_count", what), what + " split_count");
                                 m.merge_count = zjhost::saved::as_int(kept::at(v, "merge_count", what), what + " merge_count");
                                 // The record is replaced as a whole, after all three values have
                                 // been read.
                                 ds().members[t] = m;
                               }});

}  // namespace
