// Occurrences, occurrence instances and reference sets of the host stand-in.
#include "system/hand_out.h"
#include "zjhost/occurrences.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "modeling_saved.h"
#include "om/flat_map.h"
#include "zjhost/part.h"
#include "zjhost/views.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
OM::ClassId ES_base_reference_setClassId =
    zjhost::register_host_class("Orv::ES_base_reference_set", "Orv::RM_entity");
OM::ClassId OCC_partClassId = zjhost::register_host_class("Orv::OCC_part", "Orv::OM::TaggedObject");
}  // namespace Orv

namespace {

using zjhost::misuse;

// A function-local static, so the class is registered at first use whatever the order of
// initialisation; kRegistered makes that happen at load time.
Orv::OM::ClassId instance_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("Orv::OCC_instance", "Orv::OM::TaggedObject");
  return id;
}

// Lets the cycle find the next instance without searching. The instance must sit at this index of
// its part's list, so code that moves or reorders a list has to update this too.
struct InstancePlace {
  tag_t occ_part;
  std::size_t index;
};

// The tables are filled independently: being in occurrences, having a prototype and having a
// parent are separate facts. A new occurrence therefore needs several setter calls, as in
// create_occurrence.
struct OccStore {
  std::unordered_map<tag_t, std::vector<tag_t>> instances;  // by occurrence part, creation order
  std::unordered_map<tag_t, InstancePlace> place;           // by instance
  std::unordered_set<tag_t> occurrences;
  std::unordered_map<tag_t, tag_t> parents;
  std::unordered_map<tag_t, tag_t> prototypes;                   // by occurrence
  std::unordered_map<tag_t, zjhost::occ::Transform> transforms;  // by occurrence
  std::map<std::pair<tag_t, tag_t>, tag_t> established;          // (occurrence, object) -> its occurrence
  std::unordered_map<tag_t, tag_t> matrices;                     // by entity
};

OccStore& store() {
  static OccStore* s = new OccStore;  // never destroyed: late object destructors may reach it
  return *s;
}

// Empties the tables in place, so the store itself stays at the same address.
void reset_occurrences() {
  OccStore& s = store();
  s.instances.clear();
  s.place.clear();
  s.occurrences.clear();
  s.parents.clear();
  s.prototypes.clear();
  s.transforms.clear();
  s.established.clear();
  s.matrices.clear();
}

// An occurrence without a transform of its own shares one default Transform. The result is a
// reference, either to that or to the entry in the table, so callers need no null check.
const zjhost::occ::Transform& transform_of(tag_t occurrence) {
  static const zjhost::occ::Transform identity{};
  auto it = store().transforms.find(occurrence);
  return it == store().transforms.end() ? identity : it->second;
}

[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("occurrences", &reset_occurrences), instance_class(), true);

// Looks up a reference set and reports a misuse under the caller's name if the tag is something
// else. It can still return null, so the caller has to test the result.
Orv::ES_base_reference_set* need_set(const char* fn, tag_t set) {
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(set);
  if (s == nullptr) misuse(zjhost::kStrictUnknownTag, "%s: tag %u is no reference set", fn, set);
  return s;
}

}  // namespace

namespace Orv {

// Undoes the attach_entity of create_reference_set, so no rm entity is left behind for a set that
// is gone.
ES_base_reference_set::~ES_base_reference_set() { zjhost::rm::forget_entity(GetTag()); }

void ES_base_reference_set::applyAutoAddComponents(bool on) {
  if (zjhost::enter_j("Orv::ES_base_reference_set::applyAutoAddComponents", GetTag(), on)) return;
  auto_add_components_ = on;
}

}  // namespace Orv

namespace {
std::map<std::pair<tag_t, tag_t>, std::vector<tag_t>>& occs_in_part() {
  static auto* m = new std::map<std::pair<tag_t, tag_t>, std::vector<tag_t>>;
  // The reset hook is registered along with the first use of the table. The lambda can name m
  // without capturing it because m is static.
  static const bool registered = (zjhost::register_reset_hook("occurrences in parts", [] { m->clear(); }), true);
  (void)registered;
  return *m;
}
}  // namespace

// Answers from the table filled by set_occs_in_part and does not derive anything from the
// prototypes. Occurrences made by create_occurrence show up here once they are set for this entity
// and part.
void OCC_ask_occs_of_entity_in_part(tag_t entity, tag_t part, int* count, tag_t** occurrences) {
  if (zjhost::enter("OCC_ask_occs_of_entity_in_part", entity, part)) return;
  *count = 0;
  *occurrences = nullptr;
  auto it = occs_in_part().find({entity, part});
  if (it == occs_in_part().end() || it->second.empty()) return;
  // A fresh vector is passed on, which keeps the stored list apart from what the caller receives.
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, occurrences);
}

// A value from enter takes precedence; otherwise the tag counts as an occurrence when
// set_occurrence has put it in the set.
logical OCC_is_occurrence(tag_t object) {
  if (auto st = zjhost::enter("OCC_is_occurrence", object)) return *st != 0;
  return store().occurrences.count(object) != 0;
}

tag_t OCC_ask_part_occurrence(tag_t occurrence) {
  if (auto st = zjhost::enter("OCC_ask_part_occurrence", occurrence)) return NULL_TAG;
  auto it = store().parents.find(occurrence);
  return it == store().parents.end() ? NULL_TAG : it->second;
}

// Gives null for a tag without a prototype, whereas ES__find_prototype_of_occ returns the tag
// itself in that case.
tag_t OCC_ask_prototype_of_occ(tag_t occurrence) {
  if (auto st = zjhost::enter("OCC_ask_prototype_of_occ", occurrence)) return NULL_TAG;
  auto it = store().prototypes.find(occurrence);
  return it == store().prototypes.end() ? NULL_TAG : it->second;
}

namespace {
// The kernel's look-ups fall back from an occurrence to its prototype.
bool occurrence_prototype(tag_t object, tag_t* prototype) {
  // Goes through the public queries, so an answer supplied to those through enter also applies to
  // the kernel's look-ups. True with a null prototype means an occurrence that has none set.
  if (!OCC_is_occurrence(object)) return false;
  *prototype = OCC_ask_prototype_of_occ(object);
  return true;
}
const bool kOccurrencePrototypeHook = (zjhost::kernel::set_occurrence_prototype_hook(&occurrence_prototype), true);
}  // namespace

// There is no table from prototype to occurrences, so the whole prototypes table is scanned and
// the cost grows with its size.
void OCC_ask_occurrences_of_entity(tag_t entity, int* count, tag_t** occurrences) {
  if (count != nullptr) *count = 0;
  if (occurrences != nullptr) *occurrences = nullptr;
  if (zjhost::enter("OCC_ask_occurrences_of_entity", entity)) return;
  if (count == nullptr || occurrences == nullptr || entity == NULL_TAG) return;
  std::vector<tag_t> found;
  for (const auto& [occurrence, prototype] : store().prototypes)
    if (prototype == entity) found.push_back(occurrence);
  if (found.empty()) return;
  // The hash map has no defined order; sorting by tag makes the result repeatable.
  std::sort(found.begin(), found.end());
  zjhost::detail::hand_out(found, count, occurrences);
}

// Steps through the instances of an occurrence part in creation order, starting from null. For a
// list a, b, c, passing b (index 1) gives c, and passing c gives index 3, past the end, hence
// null.
tag_t OCC_cycle_instances_of_part(tag_t occ_part, int traversal, tag_t previous) {
  if (auto st = zjhost::enter("OCC_cycle_instances_of_part", occ_part, traversal, previous)) return NULL_TAG;
  // Both accepted traversal values walk the same list in the same order; another value gives null.
  if (traversal != 1 && traversal != 0) return NULL_TAG;
  OccStore& s = store();
  auto list = s.instances.find(occ_part);
  if (list == s.instances.end()) return NULL_TAG;
  std::size_t next = 0;
  if (previous != NULL_TAG) {
    auto at = s.place.find(previous);
    // The stored index is meaningful just within the instance's own list. Without this test an
    // instance of another part would continue at an unrelated position.
    if (at == s.place.end() || at->second.occ_part != occ_part) {
      misuse(zjhost::kStrictBadArgument, "OCC_cycle_instances_of_part: %u is no instance of %u", previous,
             occ_part);
      return NULL_TAG;
    }
    next = at->second.index + 1;
  }
  return next < list->second.size() ? list->second[next] : NULL_TAG;
}

void OCC__convert_instance_name(tag_t instance) { zjhost::enter_j("OCC__convert_instance_name", instance); }

void OCC_convert_instance_pre_suppress_refset(tag_t instance) {
  zjhost::enter_j("OCC_convert_instance_pre_suppress_refset", instance);
}

void OCC_convert_instance_parts_list_inclusion(tag_t instance) {
  zjhost::enter_j("OCC_convert_instance_parts_list_inclusion", instance);
}

void ES_ask_members_of_reference_set(tag_t set, int* count, tag_t** members) {
  if (auto st = zjhost::enter("ES_ask_members_of_reference_set", set, static_cast<const void*>(count),
                              static_cast<const void*>(members)))
    return;
  // Null outputs are reported before they are written to, and the set is not looked up then.
  if (count == nullptr || members == nullptr) {
    misuse(zjhost::kStrictBadArgument, "ES_ask_members_of_reference_set: null output");
    return;
  }
  *count = 0;
  *members = nullptr;
  Orv::ES_base_reference_set* s = need_set("ES_ask_members_of_reference_set", set);
  // For an empty set the zero count and null array written above are already the answer.
  if (s == nullptr || s->members_.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(s->members_.begin(), s->members_.end()), count, members);
}

// Returns its argument for an object without a prototype, so callers can pass occurrences and
// plain entities alike.
tag_t ES__find_prototype_of_occ(tag_t object) {
  if (zjhost::enter("ES__find_prototype_of_occ", object)) return object;
  auto it = store().prototypes.find(object);
  return it == store().prototypes.end() ? object : it->second;
}

void OCC_transform_length(double value, tag_t occurrence, double* out) {
  if (zjhost::enter("OCC_transform_length", value, occurrence)) return;
  *out = transform_of(occurrence).scale * value;
}

// Applies the occurrence's 2 by 2 part, stored by rows, and then its translation. With m =
// (0,-1,1,0) and t = (5,0), the point (1,2) becomes (-2+5, 1) = (3,1). The origin and matrix go to
// the enter call and do not affect the result.
void ES__xform_dim_2d_point(const double point[2], tag_t occurrence, const double origin[3], tag_t matrix,
                            double out[2]) {
  if (zjhost::enter("ES__xform_dim_2d_point", point[0], point[1], occurrence, origin[0], origin[1], matrix)) return;
  const zjhost::occ::Transform& t = transform_of(occurrence);
  // Both coordinates are read before out is written, so out may be the same array as point.
  double x = point[0];
  double y = point[1];
  out[0] = t.m[0] * x + t.m[1] * y + t.t[0];
  out[1] = t.m[2] * x + t.m[3] * y + t.t[1];
}

// Gives the occurrence of an object within a given occurrence, making it the first time. Later
// calls with the same pair return the same tag.
tag_t OCC_establish_occurrence(tag_t occurrence, tag_t object) {
  if (zjhost::enter("OCC_establish_occurrence", occurrence, object)) return NULL_TAG;
  if (object == NULL_TAG) return NULL_TAG;
  OccStore& s = store();
  auto it = s.established.find({occurrence, object});
  if (it != s.established.end()) return it->second;
  const zjhost::rm::Entity* occ = zjhost::rm::find_entity(occurrence);
  const zjhost::rm::Entity* proto = zjhost::rm::find_entity(object);
  if (occ == nullptr || proto == nullptr) {
    misuse(zjhost::kStrictUnknownTag, "OCC_establish_occurrence: %u or %u is no entity", occurrence, object);
    return NULL_TAG;
  }
  // The new entity goes into the rm part of the occurrence but takes its type and subtype from the
  // object it stands for.
  tag_t made = zjhost::rm::create_entity(occ->rm_part(), proto->type(), proto->subtype());
  zjhost::occ::set_occurrence(made, true);
  zjhost::occ::set_prototype(made, object);
  // The argument refers into the table that set_transform inserts into. That works because
  // inserting into an unordered_map leaves references to its elements valid.
  zjhost::occ::set_transform(made, transform_of(occurrence));
  s.established[{occurrence, object}] = made;
  return made;
}

// Returns normally for an object that is no occurrence; for an occurrence it raises
// OCC_ERROR_OCCURRENCE_REJECTED.
void ES__reject_occurrence(tag_t object) {
  if (zjhost::enter("ES__reject_occurrence", object)) return;
  if (store().occurrences.count(object) != 0) {
    ERROR_raise(__FILE__, __LINE__, OCC_ERROR_OCCURRENCE_REJECTED, "entity %u is an occurrence", object);
  }
}

// Takes the tag by pointer and answers 1 or 0; a null pointer counts as no occurrence.
int occ_ftn_is_occurrence(const tag_t* object) {
  if (auto st = zjhost::enter("occ_ftn_is_occurrence", object)) return *st;
  return object != nullptr && OCC_is_occurrence(*object) ? 1 : 0;
}
void es__ftn_find_prototype_of_occ(const tag_t* object, tag_t* prototype) {
  if (zjhost::enter("es__ftn_find_prototype_of_occ", object)) return;
  // With either pointer null nothing is written, so the caller's prototype keeps its former value.
  if (object != nullptr && prototype != nullptr) *prototype = ES__find_prototype_of_occ(*object);
}
void es__ftn_reject_occurrence(const tag_t* object) {
  if (zjhost::enter("es__ftn_reject_occurrence", object)) return;
  if (object != nullptr) ES__reject_occurrence(*object);
}
void es6468(const tag_t* entity) { zjhost::enter_j("es6468", entity); }
namespace Orv {
OM::ClassId OCC_light_weight_occClassId = zjhost::register_host_class("Orv::OCC_light_weight_occ", "Orv::RM_entity");
OM::ClassId OCC_shadow_light_weight_occClassId =
    zjhost::register_host_class("Orv::OCC_shadow_light_weight_occ", "Orv::RM_entity");
}  // namespace Orv
namespace {
// Tags marked as light-weight by set_lw_occurrence, which makes an object of another class answer
// true in OCC_is_lw_occurrence.
std::set<tag_t>& lw_marked() {
  static auto* s = new std::set<tag_t>;
  return *s;
}
[[maybe_unused]] const bool kLwReset = (zjhost::register_reset_hook("lw occurrences", [] { lw_marked().clear(); }), true);
}  // namespace
// Two things make an object light-weight: a mark, tested first, or a class equal to one of the two
// registered above. The ids are compared directly, so a class derived from them does not count.
logical OCC_is_lw_occurrence(tag_t object) {
  if (auto st = zjhost::enter("OCC_is_lw_occurrence", object)) return *st != 0;
  if (lw_marked().count(object) != 0) return true;
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
  return o != nullptr && (o->GetClassId() == Orv::OCC_light_weight_occClassId ||
                          o->GetClassId() == Orv::OCC_shadow_light_weight_occClassId);
}
void OCC_promote_lwo(tag_t object) {
  if (zjhost::enter_j("OCC_promote_lwo", object)) return;
  lw_marked().erase(object);
}
namespace {
// Maps a shadow to its real occurrence; having an entry is what makes a tag a shadow.
std::map<tag_t, tag_t>& shadows() {
  static auto* s = new std::map<tag_t, tag_t>;
  return *s;
}
[[maybe_unused]] const bool kShadowReset =
    (zjhost::register_reset_hook("shadow occurrences", [] { shadows().clear(); }), true);
}  // namespace
logical OCC_is_shadow_occurrence(tag_t object) {
  if (auto st = zjhost::enter("OCC_is_shadow_occurrence", object)) return *st != 0;
  return shadows().count(object) != 0;
}
// Follows one step from a shadow to its real occurrence. A tag that is no shadow is its own real
// occurrence and comes back unchanged.
tag_t OCC_ask_real_occurrence(tag_t object) {
  if (auto st = zjhost::enter("OCC_ask_real_occurrence", object)) return NULL_TAG;
  auto it = shadows().find(object);
  return it == shadows().end() ? object : it->second;
}
namespace zjhost::occ {
void set_lw_occurrence(tag_t object, bool on) {
  if (on) lw_marked().insert(object); else lw_marked().erase(object);
}
// A null real occurrence removes the entry, so the tag stops being a shadow instead of mapping to
// null.
void set_shadow_occurrence(tag_t shadow, tag_t real) {
  if (real != NULL_TAG)
    shadows()[shadow] = real;
  else
    shadows().erase(shadow);
}
}  // namespace zjhost::occ
// Adds an entity to a reference set unless it is there already. AddMember does not look for
// duplicates, so the check has to be made here.
void es6401(const tag_t* set, const tag_t* entity) {
  if (zjhost::enter("es6401", set, entity) || set == nullptr || entity == nullptr) return;
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(*set);
  if (s == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "es6401: tag %u is no reference set", *set);
    return;
  }
  std::vector<tag_t> members;
  // 7 is the filter for which AskMembers returns the list; with another value it would come back
  // empty and the test below would find no duplicates.
  Orv::AskMembers(s, 7, &members);
  if (std::find(members.begin(), members.end(), *entity) == members.end()) Orv::AddMember(s, *entity);
}

namespace zjhost::occ {

void set_transform(tag_t occurrence, const Transform& transform) { store().transforms[occurrence] = transform; }

// Makes a new occurrence on every successful call, since it does not consult the established table
// used by OCC_establish_occurrence. The entity takes the prototype's type and subtype, and no
// parent is recorded.
tag_t create_occurrence(tag_t prototype, tag_t part_or_rm_part, const Transform& transform) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  const rm::Entity* proto = rm::find_entity(prototype);
  if (rm_part == NULL_TAG || proto == nullptr) {
    misuse(kStrictUnknownTag, "create_occurrence: %u is no part or %u no entity", part_or_rm_part, prototype);
    return NULL_TAG;
  }
  tag_t occ = rm::create_entity(rm_part, proto->type(), proto->subtype());
  set_occurrence(occ, true);
  set_prototype(occ, prototype);
  set_transform(occ, transform);
  return occ;
}

void set_matrix_of_entity(tag_t entity, tag_t matrix) { zjhost::views::set_matrix_of(entity, matrix); }

// The order matters: the object must be adopted to get a tag, and the tag is needed to attach the
// entity. A tag that leads to no rm part is reported and gives null.
tag_t create_reference_set(tag_t part_or_rm_part, int subtype, std::vector<tag_t> members) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_reference_set: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  auto owned = std::make_unique<Orv::ES_base_reference_set>();
  // Taken before the move, since owned is empty once the host has adopted the object.
  Orv::ES_base_reference_set* s = owned.get();
  tag_t tag = adopt_object(std::move(owned), Orv::ES_base_reference_setClassId);
  if (tag == NULL_TAG) return NULL_TAG;
  rm::attach_entity(tag, rm_part, 64, subtype);
  s->members_ = std::move(members);
  return tag;
}

// Replaces the whole list rather than adding to it; a tag that is no reference set is reported and
// nothing changes.
void set_members(tag_t set, std::vector<tag_t> members) {
  if (Orv::ES_base_reference_set* s = need_set("set_members", set)) s->members_ = std::move(members);
}

// Gives null, without reporting a misuse, for a tag with no object or with one of another class.
// Callers that want the report use need_set or make their own.
Orv::ES_base_reference_set* find_reference_set(tag_t set) {
  return dynamic_cast<Orv::ES_base_reference_set*>(zjhost::object_of_tag(set));
}

tag_t add_instance(tag_t occ_part) {
  if (zjhost::object_of_tag(occ_part) == nullptr) {
    misuse(kStrictUnknownTag, "add_instance: tag %u names no object", occ_part);
    return NULL_TAG;
  }
  tag_t tag = adopt_object(std::make_unique<Orv::OM::TaggedObject>(), instance_class());
  if (tag == NULL_TAG) return NULL_TAG;
  OccStore& s = store();
  std::vector<tag_t>& list = s.instances[occ_part];
  // The size before the append is the index the new instance will get: with two instances present
  // it is 2.
  s.place[tag] = InstancePlace{occ_part, list.size()};
  list.push_back(tag);
  return tag;
}

// Returns a copy, so it does not follow instances added or moved later.
std::vector<tag_t> instances(tag_t occ_part) {
  auto it = store().instances.find(occ_part);
  return it == store().instances.end() ? std::vector<tag_t>{} : it->second;
}

void set_occs_in_part(tag_t entity, tag_t part, std::vector<tag_t> occurrences) {
  occs_in_part()[{entity, part}] = std::move(occurrences);
}

void set_occurrence(tag_t object, bool on) {
  if (on)
    store().occurrences.insert(object);
  else
    store().occurrences.erase(object);
}

}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Part merge: import of occurrences, constraints, component sets, clearance
// datasets and component moves
// ---------------------------------------------------------------------------
namespace {
using zjhost::recorded_answer;
// State of the part merge, kept apart from OccStore and reset by its own hook.
struct MergeOcc {
  std::map<tag_t, std::vector<tag_t>> datasets;  // by part
  std::map<tag_t, std::pair<MTX4_s, double>> transforms;
  std::map<tag_t, std::pair<tag_t, bool>> children;  // instance -> child occ part, loaded
  // Parts are listed here when they are not loaded, so a part nobody has described counts as
  // loaded.
  std::set<tag_t> unloaded_parts;
};
MergeOcc& mo() {
  static MergeOcc* m = new MergeOcc;
  return *m;
}
[[maybe_unused]] const bool kMergeOccRegistered =
    (zjhost::register_reset_hook("occurrences merge", [] { mo() = MergeOcc{}; }), true);
// Writes the sixteen values separated by spaces for the call record; a null matrix gives empty
// text.
std::string matrix_text(const MTX4_s* m) {
  std::string s;
  for (int i = 0; m != nullptr && i < 16; ++i) s += (i ? " " : "") + zjhost::fmt_arg(m->m[i]);
  return s;
}
}  // namespace

void OCC_delete_sequences_in_part(tag_t part) { zjhost::enter_j("OCC_delete_sequences_in_part", part); }
logical OccAskDeleteableMatingConditionsExist(tag_t part, logical flag) {
  return recorded_answer("OccAskDeleteableMatingConditionsExist", 0, part, static_cast<bool>(flag)) != 0;
}
logical OccAskAssemblyConstraintsExist(tag_t part) {
  return recorded_answer("OccAskAssemblyConstraintsExist", 0, part) != 0;
}
void OccDeleteMatingConditions(tag_t part, logical flag) {
  zjhost::enter_j("OccDeleteMatingConditions", part, static_cast<bool>(flag));
}
void COMPOS_delete_all_constraints(tag_t occ_part) { zjhost::enter_j("COMPOS_delete_all_constraints", occ_part); }
void COMPOS_prepare_for_import(tag_t t, tag_t s) { zjhost::enter_j("COMPOS_prepare_for_import", t, s); }
void COMPOS_empty_caches_before_import(tag_t occ_part) {
  zjhost::enter_j("COMPOS_empty_caches_before_import", occ_part);
}
void COMPOS_import_part(tag_t occ_part) { zjhost::enter_j("COMPOS_import_part", occ_part); }
void COMPOS_post_import_for_displayed_constraints() {
  zjhost::enter_j("COMPOS_post_import_for_displayed_constraints");
}
tag_t OCC_prepare_for_import(tag_t t, tag_t s) {
  return static_cast<tag_t>(recorded_answer("OCC_prepare_for_import", 1, t, s));
}
// Moves the instances of the source part to the end of the target's list, keeping their order. The
// return value comes from recorded_answer and does not depend on the move.
tag_t OCC_import_part(tag_t target_occ_part, tag_t source_occ_part, tag_t object_map) {
  long long first = recorded_answer("OCC_import_part", 0, target_occ_part, source_occ_part, object_map);
  OccStore& s = store();
  auto from = s.instances.find(source_occ_part);
  if (from != s.instances.end() && source_occ_part != target_occ_part) {
    std::vector<tag_t> moved;
    // The source list is emptied before the target is looked up, because creating the target's
    // entry may rehash the table and invalidate from.
    moved.swap(from->second);
    std::vector<tag_t>& to = s.instances[target_occ_part];
    for (tag_t i : moved) {
      // The place is rewritten along with the list, or cycling would still tie the instance to the
      // source part. With two instances in the target, three moved ones get indexes 2, 3 and 4.
      s.place[i] = InstancePlace{target_occ_part, to.size()};
      to.push_back(i);
    }
  }
  return static_cast<tag_t>(first);
}
tag_t OCC_next_occ_by_type(tag_t occurrence) {
  return static_cast<tag_t>(recorded_answer("OCC_next_occ_by_type", 0, occurrence));
}
void OCC_create_and_log_occs(tag_t entity) { zjhost::enter_j("OCC_create_and_log_occs", entity); }
void CSET_establish_current_comp_set(tag_t part) { zjhost::enter_j("CSET_establish_current_comp_set", part); }
void CSET_establish_all_comps_set(tag_t part) { zjhost::enter_j("CSET_establish_all_comps_set", part); }
void CSET_establish_canned_comp_sets(tag_t part) { zjhost::enter_j("CSET_establish_canned_comp_sets", part); }

// Walks the clearance datasets of a part in creation order: null gives the first, the last gives
// null. A previous dataset from another part is reported as misuse.
tag_t CLEAR_ask_next_dataset(tag_t part, tag_t previous) {
  if (auto st = zjhost::enter("CLEAR_ask_next_dataset", part, previous)) return NULL_TAG;
  const std::vector<tag_t>& list = mo().datasets[part];
  if (previous == NULL_TAG) return list.empty() ? NULL_TAG : list.front();
  auto it = std::find(list.begin(), list.end(), previous);
  if (it == list.end()) {
    misuse(zjhost::kStrictBadArgument, "CLEAR_ask_next_dataset: %u is no dataset of %u", previous, part);
    return NULL_TAG;
  }
  return ++it == list.end() ? NULL_TAG : *it;
}
void CLEAR_transform_dataset(tag_t dataset, const MTX4_s* matrix, double scale) {
  if (zjhost::enter_j("CLEAR_transform_dataset", dataset, matrix_text(matrix), scale)) return;
  // A new transform replaces the earlier one and is not combined with it. A null matrix is
  // recorded in the call but stores nothing.
  if (matrix != nullptr) mo().transforms[dataset] = {*matrix, scale};
}
// Expects thirteen numbers: nine of a 3 by 3 matrix by rows, three of translation, then a scale.
void OCC_transform_to_4x4(const double* v, MTX4_s* out) {
  if (zjhost::enter("OCC_transform_to_4x4")) return;
  if (v == nullptr || out == nullptr) return;
  for (int r = 0; r < 3; ++r) {
    // The scale multiplies the 3 by 3 part and leaves the translation alone. With v[0] = 1, v[9] =
    // 5 and v[12] = 2, m[0] becomes 2 and m[3] becomes 5.
    for (int c = 0; c < 3; ++c) out->m[r * 4 + c] = v[r * 3 + c] * v[12];
    out->m[r * 4 + 3] = v[9 + r];
  }
  // The bottom row is fixed at 0 0 0 1, so translations sit in the last column at m[3], m[7] and
  // m[11].
  out->m[12] = out->m[13] = out->m[14] = 0.0;
  out->m[15] = 1.0;
}
void OCC_move_component(tag_t instance, const MTX4_s* matrix, logical update) {
  zjhost::enter_j("OCC_move_component", instance, matrix_text(matrix), static_cast<bool>(update));
}
tag_t OCC_ask_child_of_instance(tag_t instance) {
  if (auto st = zjhost::enter("OCC_ask_child_of_instance", instance)) return NULL_TAG;
  auto it = mo().children.find(instance);
  return it == mo().children.end() ? NULL_TAG : it->second.first;
}
// A null part is not loaded; another counts as loaded until set_child marks it otherwise.
logical OCC_is_occ_part_loaded(tag_t occ_part) {
  if (auto st = zjhost::enter("OCC_is_occ_part_loaded", occ_part)) return *st != 0;
  return occ_part != NULL_TAG && mo().unloaded_parts.count(occ_part) == 0;
}

namespace zjhost::occ {
tag_t add_clearance_dataset(tag_t part) {
  tag_t t = adopt_object(std::make_unique<Orv::OM::TaggedObject>(),
                         register_host_class("Orv::CLEAR_dataset", "Orv::OM::TaggedObject"));
  // The append order is the order in which CLEAR_ask_next_dataset returns the datasets.
  mo().datasets[part].push_back(t);
  return t;
}
// Returns false and leaves both outputs untouched for a dataset that was not transformed.
bool dataset_transform(tag_t dataset, MTX4_s* matrix, double* scale) {
  auto it = mo().transforms.find(dataset);
  if (it == mo().transforms.end()) return false;
  *matrix = it->second.first;
  *scale = it->second.second;
  return true;
}
// The loaded state belongs to the child part and not to the instance. If two instances share a
// child, the latest call decides for both.
void set_child(tag_t instance, tag_t child_occ_part, bool loaded) {
  mo().children[instance] = {child_occ_part, loaded};
  if (loaded)
    mo().unloaded_parts.erase(child_occ_part);
  else
    mo().unloaded_parts.insert(child_occ_part);
}
}  // namespace zjhost::occ

namespace zjhost::occ {
void set_parent_occurrence(tag_t occurrence, tag_t parent) { store().parents[occurrence] = parent; }
void set_prototype(tag_t occurrence, tag_t prototype) { store().prototypes[occurrence] = prototype; }
}  // namespace zjhost::occ

// ---------------------------------------------------------------------------
// Reference sets as the CAM templates use them
// ---------------------------------------------------------------------------
namespace {
struct TemplateSets {
  std::map<tag_t, std::vector<tag_t>> subs;
  zjhost::detail::FlatMap matrices;  // set -> its matrix
  // Starts as the identity by rows, which is what v6051 returns until set_work_orientation is
  // called.
  std::vector<double> orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
TemplateSets& template_sets() {
  static TemplateSets t;
  return t;
}
[[maybe_unused]] const bool kTemplateSetsReset =
    (zjhost::register_reset_hook("occurrences.template sets", [] { template_sets() = TemplateSets(); }), true);
}  // namespace

void Orv::AddMember(ES_base_reference_set* set, tag_t entity) {
  if (zjhost::enter("Orv::ES_base_reference_set::AddMember", set != nullptr ? set->GetTag() : NULL_TAG, entity))
    return;
  if (set == nullptr) {
    misuse(zjhost::kStrictBadArgument, "AddMember: null reference set");
    return;
  }
  // Appends without looking for the entity, so a repeated call lists it twice; es6401 checks
  // first.
  set->members_.push_back(entity);
}

void Orv::RemoveMember(ES_base_reference_set* set, tag_t entity) {
  if (zjhost::enter("Orv::ES_base_reference_set::RemoveMember", set != nullptr ? set->GetTag() : NULL_TAG, entity))
    return;
  if (set == nullptr) {
    misuse(zjhost::kStrictBadArgument, "RemoveMember: null reference set");
    return;
  }
  auto& m = set->members_;
  // Removes every copy of the entity and keeps the order of the rest. An entity that is not a
  // member changes nothing.
  m.erase(std::remove(m.begin(), m.end(), entity), m.end());
}

void Orv::AskMembers(const ES_base_reference_set* set, int filter, std::vector<tag_t>* members) {
  // Emptied first, so a null set, a filter other than 7 or an early return leaves no members from
  // an earlier call.
  members->clear();
  if (zjhost::enter("Orv::ES_base_reference_set::AskMembers", set != nullptr ? set->GetTag() : NULL_TAG, filter))
    return;
  if (set == nullptr) {
    misuse(zjhost::kStrictBadArgument, "AskMembers: null reference set");
    return;
  }
  if (filter == 7) *members = set->members_;
}

std::vector<tag_t> Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(tag_t object) {
  if (zjhost::enter("Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject", object)) return {};
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(object);
  // Decides which part is searched: that of the entity, or the work part when the object is no
  // entity. Sets in other parts are not found.
  tag_t rm_part = e != nullptr ? e->rm_part() : zjhost::rm_part_of(zjhost::work_part());
  std::vector<tag_t> out;
  if (rm_part == NULL_TAG) return out;
  for (tag_t set : zjhost::rm::entities_of_type(rm_part, RM_TYPE_REFERENCE_SET)) {
    Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(set);
    if (s != nullptr && std::find(s->members_.begin(), s->members_.end(), object) != s->members_.end())
      out.push_back(set);
  }
  return out;
}

// Creates a named reference set and remembers its matrix in a side table, from which
// reference_set_matrix and the saved form read it. The output stays null when no set was made.
void ES_create_reference_set(tag_t part, const char* name, tag_t matrix, const double origin[3], int kind,
                             tag_t* set) {
  *set = NULL_TAG;
  if (zjhost::enter("ES_create_reference_set", part, name != nullptr ? name : "", matrix,
                    origin != nullptr ? origin[0] : 0.0, kind))
    return;
  tag_t owner = part != NULL_TAG ? part : zjhost::work_part();
  // Tested here because create_reference_set would report a misuse for the same condition; this
  // function just returns with a null set.
  if (zjhost::rm_part_of(owner) == NULL_TAG) return;
  *set = zjhost::occ::create_reference_set(owner, kind);
  if (*set == NULL_TAG) return;
  Orv::OM::UserObjectName::Set(*set, name != nullptr ? name : "");
  template_sets().matrices.set(*set, matrix);
}

void ES_ask_sub_entities(tag_t entity, int* count, tag_t** subs) {
  *count = 0;
  *subs = nullptr;
  if (zjhost::enter("ES_ask_sub_entities", entity)) return;
  auto it = template_sets().subs.find(entity);
  if (it == template_sets().subs.end() || it->second.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, subs);
}

void v6051(double orientation[9]) {
  // Copied before enter, so the caller's nine values are filled whatever enter returns.
  std::copy(template_sets().orientation.begin(), template_sets().orientation.end(), orientation);
  zjhost::enter("v6051");
}

// Makes a matrix in the work part for kind 3; another kind gives null.
tag_t v1100(const int* kind, const double orientation[9]) {
  if (zjhost::enter("v1100", *kind)) return NULL_TAG;
  if (*kind != 3) return NULL_TAG;
  return ES_create_matrix_in_part(zjhost::work_part(), orientation, 3, 3);
}

void zjhost::occ::set_sub_entities(tag_t entity, std::vector<tag_t> subs) {
  template_sets().subs[entity] = std::move(subs);
}
void zjhost::occ::set_work_orientation(const double orientation[9]) {
  template_sets().orientation.assign(orientation, orientation + 9);
}
tag_t zjhost::occ::reference_set_matrix(tag_t set) {
  return template_sets().matrices.find(set, NULL_TAG);
}

// Work-part occurrences and parent loading (routing)
// ---------------------------------------------------------------------------
namespace {
std::unordered_map<tag_t, tag_t>& work_occurrences() {
  static auto* m = new std::unordered_map<tag_t, tag_t>;
  return *m;
}
[[maybe_unused]] const bool kWorkOccReset =
    (zjhost::register_reset_hook("work occurrences", [] { work_occurrences().clear(); }), true);
}  // namespace

// An occurrence without a mapping set by set_work_occurrence is returned as it is.
tag_t ASSY_get_occ_in_work_occ(tag_t occurrence) {
  if (zjhost::enter("ASSY_get_occ_in_work_occ", occurrence)) return NULL_TAG;
  auto it = work_occurrences().find(occurrence);
  return it == work_occurrences().end() ? occurrence : it->second;
}

void ASSY_ensure_parents_fully_loaded(tag_t work_part, int count, const tag_t* occurrences) {
  // Builds the text of the list for the record. A null list gives empty text, while the count is
  // still recorded as passed.
  std::string list;
  for (int i = 0; i < count && occurrences != nullptr; ++i)
    list += (i ? " " : "") + std::to_string(occurrences[i]);
  zjhost::enter_j("ASSY_ensure_parents_fully_loaded", work_part, count, list);
}

namespace zjhost::occ {
void set_work_occurrence(tag_t occurrence, tag_t work_occurrence) { work_occurrences()[occurrence] = work_occurrence; }
}  // namespace zjhost::occ


// A tag that is no reference set simply gives false, with no misuse reported, unlike
// ES_ask_members_of_reference_set.
logical OCC_ref_set_member(tag_t set, tag_t entity) {
  if (auto st = zjhost::enter("OCC_ref_set_member", set, entity)) return *st != 0;
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(set);
  return s != nullptr && std::find(s->members_.begin(), s->members_.end(), entity) != s->members_.end();
}
void OCC_made_occurrenced(tag_t object) { zjhost::enter_j("OCC_made_occurrenced", object); }

// ---------------------------------------------------------------------------
// What a saved part holds of its reference sets and clearance datasets beside their
// entities and objects: the members and matrix of a set, a dataset's transform.
// ---------------------------------------------------------------------------
namespace {
namespace ms = zjhost::modeling_saved;
using ms::json;
using zjhost::saved::Codec;
using zjhost::saved::Scope;

// Creates an empty set in the storage it is given, or returns null for null storage. Members and
// matrix are read separately by the functions below.
Orv::OM::Object* construct_reference_set(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::ES_base_reference_set;
}

// An empty set gives an empty value, the same as a tag that is no reference set.
json write_set_members(tag_t t, const Codec& c) {
  const Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(t);
  return s == nullptr || s->members_.empty() ? json() : ms::links(s->members_, c);
}
void read_set_members(tag_t t, const json& v, const Codec& c) {
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(t);
  // Members can be read just into a reference set that exists already; for another tag the value
  // is rejected by an exception instead of being dropped.
  if (s == nullptr) throw zjhost::saved::BadValue("reference_set_members belong to a reference set");
  s->members_ = ms::read_links(v, "reference_set_members", c);
}

// A null matrix is written as nothing, which reads back the same because the look-up falls back to
// null.
json write_set_matrix(tag_t t, const Codec& c) {
  const tag_t matrix = template_sets().matrices.find(t, NULL_TAG);
  return matrix == NULL_TAG ? json() : c.link(matrix);
}
void read_set_matrix(tag_t t, const json& v, const Codec& c) { template_sets().matrices.set(t, c.tag(v)); }

json write_clearance_transform(tag_t t, const Codec&) {
  auto it = mo().transforms.find(t);
  if (it == mo().transforms.end()) return nullptr;
  return json{{"matrix", ms::reals(it->second.first.m, 16)}, {"scale", it->second.second}};
}
// Reads back what write_clearance_transform wrote: sixteen matrix values and a scale. The entry is
// stored as the pair that dataset_transform returns.
void read_clearance_transform(tag_t t, const json& v, const Codec&) {
  zjhost::saved::as_object(v, {"matrix", "scale"}, "clearance_transform");
  MTX4_s m;
  ms::read_reals(ms::need(v, "matrix", "clearance_transform"), 16, "matrix", m.m);
  mo().transforms[t] = {m, zjhost::saved::as_real(ms::need(v, "scale", "clearance_transform"), "scale")};
}

// The comma list ends in true so that the && chain goes on to the add_member calls; one that
// returned false would keep the later ones from running. The class id used first is initialised
// earlier in this file.
[[maybe_unused]] const bool kSavedOccurrences =
    (zjhost::set_host_class_constructor(Orv::ES_base_reference_setClassId, &construct_reference_set,
                                        sizeof(Orv::ES_base_reference_set)),
     // Known from the load on, so that a part in the text form holding datasets reads back.
     zjhost::register_host_class("Orv::CLEAR_dataset", "Orv::OM::TaggedObject"), true) &&
    zjhost::saved::add_member(Scope::item, {"reference_set_members", write_set_members, read_set_members}) &&
    zjhost::saved::add_member(Scope::item, {"reference_set_matrix", write_set_matrix, read_set_matrix}) &&
    zjhost::saved::add_member(Scope::item, {"clearance_transform", write_clearance_transform, read_clearance_transform});
}  // namespace
