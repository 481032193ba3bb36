// Tolerance features of the stand-in: flag bags and the relations the tolerance-feature
// conversion walks, kept by tag; the tolerancing application's own work is recorded.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <set>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

Orv::OM::ClassId TOL_FEAT_featureClassId = zjhost::register_host_class("TOL_FEAT_feature", "Orv::RM_entity");
Orv::OM::ClassId TOL_FEAT_specificationClassId =
    zjhost::register_host_class("TOL_FEAT_specification", "TOL_FEAT_feature");

namespace {

struct ToleranceStore {
  std::unordered_map<tag_t, zjhost::tol::Object> objects;
  std::map<tag_t, int> standards;
  std::map<tag_t, tag_t> terminators;
};
ToleranceStore& ts() {
  static ToleranceStore* s = new ToleranceStore;
  return *s;
}
[[maybe_unused]] const bool kToleranceRegistered =
    (zjhost::register_reset_hook("annotation tolerance", [] { ts() = ToleranceStore{}; }), true);

const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  auto it = ts().objects.find(tag);
  return it == ts().objects.end() ? kNone : it->second;
}

void hand_out_tags(const std::vector<tag_t>& tags, int* count, tag_t** out) {
  zjhost::detail::hand_out(tags, count, out);
}

}  // namespace

zjhost::tol::Object& zjhost::tol::object(tag_t tag) { return ts().objects[tag]; }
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
  ts().objects[object].flags.insert(flag);
}
void TOL_FEAT_clear_status_flag(tag_t object, int flag) {
  if (zjhost::enter("TOL_FEAT_clear_status_flag", object, flag)) return;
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
  ts().objects[feature].attribute_flags |= flag;
}

logical TOL_FEAT_is_tolerance_feature(tag_t entity) {
  if (zjhost::enter("TOL_FEAT_is_tolerance_feature", entity)) return false;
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
  if (zjhost::enter("TOL_FEAT_is_consistent", feature)) return true;
  return view(feature).consistent;
}
void TOL_FEAT_repair(tag_t feature) {
  if (zjhost::enter_j("TOL_FEAT_repair", feature)) return;
  ts().objects[feature].consistent = true;
}
logical TOL_FEAT_validate_limits_and_fits(tag_t feature, int* code) {
  *code = 0;
  if (zjhost::enter("TOL_FEAT_validate_limits_and_fits", feature)) return true;
  *code = view(feature).limits_code;
  return view(feature).limits_valid;
}

logical TOL_FEAT_MODEL_has_keyword_table(tag_t model) {
  if (zjhost::enter("TOL_FEAT_MODEL_has_keyword_table", model)) return true;
  return view(model).keyword_table;
}
void TOL_FEAT_MODEL_create_keyword_table(tag_t model) {
  if (zjhost::enter_j("TOL_FEAT_MODEL_create_keyword_table", model)) return;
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
  return it == ts().standards.end() ? 0 : it->second;
}
tag_t TOL_FEAT_ask_global_terminator(tag_t part) {
  if (zjhost::enter("TOL_FEAT_ask_global_terminator", part)) return NULL_TAG;
  auto it = ts().terminators.find(part);
  return it == ts().terminators.end() ? NULL_TAG : it->second;
}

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
Orv::OM::ClassId FACE_SET_member_baseClassId =
    zjhost::register_host_class("FACE_SET_member_base", "Orv::OM::TaggedObject");
Orv::OM::ClassId FACE_SET_memberClassId = zjhost::register_host_class("FACE_SET_member", "FACE_SET_member_base");
namespace {
Orv::OM::ClassId face_set_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("FACE_SET", "Orv::OM::TaggedObject");
  return id;
}
}  // namespace

struct TOL_FEAT_feat_fns_s {
  int id;
};

namespace {

struct DesignStore {
  std::map<tag_t, zjhost::tol::Design> designs;
  std::map<tag_t, zjhost::tol::Rule> rules;
  std::map<tag_t, zjhost::tol::FaceSet> sets;
  std::map<tag_t, zjhost::tol::Member> members;
  std::map<tag_t, tag_t> frec_face_maps;
};
DesignStore& ds() {
  static DesignStore* s = new DesignStore;
  return *s;
}
[[maybe_unused]] const bool kDesignsRegistered =
    (zjhost::register_reset_hook("annotation tolerance designs", [] { ds() = DesignStore{}; }), true);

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
  if (feature != NULL_TAG) ts().objects[feature].design = d;
  return d;
}
tag_t zjhost::tol::new_rule(tag_t design, bool feature_rule) {
  tag_t r = new_object(feature_rule ? FEAT_feature_ruleClassId : FEAT_split_ruleClassId);
  ds().rules[r];
  ds().designs[design].rules.push_back(r);
  return r;
}
tag_t zjhost::tol::new_face_set(tag_t design) {
  tag_t set = new_object(face_set_class());
  ds().sets[set];
  ds().designs[design].face_set = set;
  return set;
}
tag_t zjhost::tol::new_member(tag_t set, int list, bool full) {
  tag_t m = new_object(full ? FACE_SET_memberClassId : FACE_SET_member_baseClassId);
  ds().members[m];
  FaceSet& s = ds().sets[set];
  s.has_list[list] = true;
  s.lists[list].push_back(m);
  return m;
}
tag_t zjhost::tol::new_object(Orv::OM::ClassId cls) {
  return zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
}
zjhost::tol::Design& zjhost::tol::design(tag_t tag) { return ds().designs[tag]; }
zjhost::tol::Rule& zjhost::tol::rule(tag_t tag) { return ds().rules[tag]; }
zjhost::tol::FaceSet& zjhost::tol::face_set(tag_t tag) { return ds().sets[tag]; }
zjhost::tol::Member& zjhost::tol::member(tag_t tag) { return ds().members[tag]; }
void zjhost::tol::set_frec_face_map(tag_t frec, tag_t face_map) { ds().frec_face_maps[frec] = face_map; }

const TOL_FEAT_feat_fns_s* TOL_FEAT__ask_feat_fns() {
  static const TOL_FEAT_feat_fns_s kFns{1};
  if (zjhost::enter("TOL_FEAT__ask_feat_fns")) return nullptr;
  return &kFns;
}
void FEAT_design_convert_rules(tag_t design, const TOL_FEAT_feat_fns_s* fns) {
  zjhost::enter_j("FEAT_design_convert_rules", design, static_cast<const void*>(fns));
}
int FEAT_design_ask_num_rules(tag_t design) {
  if (auto st = zjhost::enter("FEAT_design_ask_num_rules", design)) return *st;
  auto* d = known(ds().designs, "FEAT_design_ask_num_rules", design);
  return d == nullptr ? 0 : static_cast<int>(d->rules.size());
}
tag_t FEAT_design_ask_nth_rule(tag_t design, int n) {
  if (zjhost::enter("FEAT_design_ask_nth_rule", design, n)) return NULL_TAG;
  auto* d = known(ds().designs, "FEAT_design_ask_nth_rule", design);
  if (d == nullptr || n < 0 || n >= static_cast<int>(d->rules.size())) {
    zjhost::misuse(zjhost::kStrictBadArgument, "FEAT_design_ask_nth_rule: no rule %d", n);
    return NULL_TAG;
  }
  return d->rules[static_cast<std::size_t>(n)];
}
void FEAT_design_ask_v17_frecs(tag_t design, int* count, tag_t** frecs) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, frecs);
  if (zjhost::enter("FEAT_design_ask_v17_frecs", design)) return;
  if (auto* d = known(ds().designs, "FEAT_design_ask_v17_frecs", design)) zjhost::detail::hand_out(d->v17_frecs, count, frecs);
}
void FEAT_design_clear_v17_frecs(tag_t design) {
  if (zjhost::enter("FEAT_design_clear_v17_frecs", design)) return;
  if (auto* d = known(ds().designs, "FEAT_design_clear_v17_frecs", design)) d->v17_frecs.clear();
}
logical FEAT_rule_has_data(tag_t rule) {
  if (zjhost::enter("FEAT_rule_has_data", rule)) return false;
  auto* r = known(ds().rules, "FEAT_rule_has_data", rule);
  return r != nullptr && !r->frecs.empty();
}
void FEAT_feature_rule_set_frecs(tag_t rule, int count, const tag_t* frecs) {
  if (zjhost::enter("FEAT_feature_rule_set_frecs", rule, count)) return;
  if (auto* r = known(ds().rules, "FEAT_feature_rule_set_frecs", rule)) r->frecs.assign(frecs, frecs + count);
}
void FEAT_feature_rule_ask_indices(tag_t rule, int* count, int** indices) {
  zjhost::detail::hand_out(std::vector<int>{}, count, indices);
  if (zjhost::enter("FEAT_feature_rule_ask_indices", rule)) return;
  if (auto* r = known(ds().rules, "FEAT_feature_rule_ask_indices", rule)) zjhost::detail::hand_out(r->indices, count, indices);
}
void FEAT_feature_rule_set_packed_indices(tag_t rule, int count, const int* packed) {
  if (zjhost::enter_j("FEAT_feature_rule_set_packed_indices", rule, count)) return;
  if (auto* r = known(ds().rules, "FEAT_feature_rule_set_packed_indices", rule)) r->indices.assign(packed, packed + count);
}
tag_t FEAT_frec_ask_face_map(tag_t frec) {
  if (zjhost::enter("FEAT_frec_ask_face_map", frec)) return NULL_TAG;
  auto it = ds().frec_face_maps.find(frec);
  return it == ds().frec_face_maps.end() ? NULL_TAG : it->second;
}
void FEAT_feature_rule_set_face_map(tag_t rule, tag_t face_map) {
  if (zjhost::enter("FEAT_feature_rule_set_face_map", rule, face_map)) return;
  if (auto* r = known(ds().rules, "FEAT_feature_rule_set_face_map", rule)) r->face_map = face_map;
}
logical FEAT_convert_rule_to_v19(tag_t design) {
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
  return d == nullptr || which < 0 || which > 1 ? NULL_TAG : d->counters[which];
}
int FEAT_design_ask_count(tag_t design) {
  if (auto st = zjhost::enter("FEAT_design_ask_count", design)) return *st;
  auto* d = known(ds().designs, "FEAT_design_ask_count", design);
  return d == nullptr ? 0 : ++d->count;
}
void FEAT_design_set_count(tag_t design, int number) {
  if (zjhost::enter("FEAT_design_set_count", design, number)) return;
  if (auto* d = known(ds().designs, "FEAT_design_set_count", design)) d->count = number;
}
std::string FEAT_ask_new_name(int number, tag_t top) {
  if (zjhost::enter_j("FEAT_ask_new_name", number, top)) return {};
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
  return d;
}
void FEAT_CACHE_add_length_param(tag_t cache, int ident, const void* parameter_data, double length) {
  zjhost::enter_j("FEAT_CACHE_add_length_param", cache, ident, parameter_data, length);
}
void FACE_SET_ask_list_sizes(tag_t set, int sizes[2]) {
  sizes[0] = sizes[1] = -1;
  if (zjhost::enter("FACE_SET_ask_list_sizes", set)) return;
  if (auto* s = known(ds().sets, "FACE_SET_ask_list_sizes", set))
    for (int k = 0; k < 2; ++k) sizes[k] = s->has_list[k] ? static_cast<int>(s->lists[k].size()) : -1;
}
void FACE_SET_ask_members(tag_t set, int* count, tag_t** members) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, members);
  if (zjhost::enter("FACE_SET_ask_members", set)) return;
  if (auto* s = known(ds().sets, "FACE_SET_ask_members", set)) {
    std::vector<tag_t> all = s->lists[0];
    all.insert(all.end(), s->lists[1].begin(), s->lists[1].end());
    zjhost::detail::hand_out(all, count, members);
  }
}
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
  return view(feature).needs_design;
}
tag_t Orv::FEAT_designFactory::with_subsets(tag_t feature, int design_feature_attribute, const tag_t* /*attributes*/,
                                            int count, tag_t a, tag_t b, const TOL_FEAT_feat_fns_s* fns) {
  if (zjhost::enter_j("Orv::FEAT_designFactory::with_subsets", feature, design_feature_attribute, count, a, b,
                      static_cast<const void*>(fns)))
    return NULL_TAG;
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
  zjhost::detail::hand_out(view(model).gdt_views, count, views);
}
tag_t TOL_FEAT_create_view_from_gdt_view(tag_t gdt_view) {
  return static_cast<tag_t>(zjhost::recorded_answer("TOL_FEAT_create_view_from_gdt_view", 0, gdt_view));
}
void TOL_FEAT_delete_gdt_view(tag_t gdt_view) { zjhost::enter_j("TOL_FEAT_delete_gdt_view", gdt_view); }
void TOL_FEAT_MODEL_delete_gdt_view_set(tag_t model) {
  if (zjhost::enter_j("TOL_FEAT_MODEL_delete_gdt_view_set", model)) return;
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
