// Occurrences, occurrence instances and reference sets of the host stand-in.
#include "zjhost/occurrences.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
OM::ClassId ES_base_reference_setClassId =
    zjhost::register_host_class("Orv::ES_base_reference_set", "Orv::RM_entity");
OM::ClassId OCC_partClassId = zjhost::register_host_class("Orv::OCC_part", "Orv::OM::TaggedObject");
}  // namespace Orv

namespace {

using zjhost::misuse;

// The class is registered once, on the first call, and later calls reuse the id.
Orv::OM::ClassId instance_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("Orv::OCC_instance", "Orv::OM::TaggedObject");
  return id;
}

// Position of an instance inside its part's list. The index stays valid because lists only grow at
// the end until a reset clears everything.
struct InstancePlace {
  tag_t occ_part;
  std::size_t index;
};

// The instances and place maps describe the same data from two sides: place[t].index is where t
// sits in instances[place[t].occ_part]. Whatever changes one must change the other.
struct OccStore {
  std::unordered_map<tag_t, std::vector<tag_t>> instances;  // by occurrence part, creation order
  std::unordered_map<tag_t, InstancePlace> place;           // by instance
  std::unordered_set<tag_t> occurrences;
  std::unordered_map<tag_t, tag_t> parents;
  std::unordered_map<tag_t, tag_t> prototypes;
};

OccStore& store() {
  static OccStore* s = new OccStore;  // never destroyed: late object destructors may reach it
  return *s;
}

// Clears instances and place together; a leftover place entry would point into a list that no
// longer exists.
void reset_occurrences() {
  OccStore& s = store();
  s.instances.clear();
  s.place.clear();
  s.occurrences.clear();
  s.parents.clear();
  s.prototypes.clear();
}

// Calling instance_class() here registers the instance class during static initialisation instead
// of at the first add_instance.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("occurrences", &reset_occurrences), instance_class(), true);

// Reports a misuse and still returns null for a tag that is no reference set, so callers have to
// test the result.
Orv::ES_base_reference_set* need_set(const char* fn, tag_t set) {
  Orv::ES_base_reference_set* s = zjhost::occ::find_reference_set(set);
  if (s == nullptr) misuse(zjhost::kStrictUnknownTag, "%s: tag %u is no reference set", fn, set);
  return s;
}

}  // namespace

namespace Orv {

// Drops the record that create_reference_set made through rm::attach_entity, so it doesn't outlive
// the object.
ES_base_reference_set::~ES_base_reference_set() { zjhost::rm::forget_entity(GetTag()); }

void ES_base_reference_set::applyAutoAddComponents(bool on) {
  // If enter_j answers the call, the flag keeps its previous value.
  if (zjhost::enter_j("Orv::ES_base_reference_set::applyAutoAddComponents", GetTag(), on)) return;
  auto_add_components_ = on;
}

}  // namespace Orv

namespace {
// Keyed by (entity, part). The map has its own reset hook, registered on first use; until then
// there is nothing to clear. The lambda needs no capture because m is static.
std::map<std::pair<tag_t, tag_t>, std::vector<tag_t>>& occs_in_part() {
  static auto* m = new std::map<std::pair<tag_t, tag_t>, std::vector<tag_t>>;
  static const bool registered = (zjhost::register_reset_hook("occurrences in parts", [] { m->clear(); }), true);
  (void)registered;
  return *m;
}
}  // namespace

void OCC_ask_occs_of_entity_in_part(tag_t entity, tag_t part, int* count, tag_t** occurrences) {
  if (zjhost::enter("OCC_ask_occs_of_entity_in_part", entity, part)) return;
  *count = 0;
  *occurrences = nullptr;
  auto it = occs_in_part().find({entity, part});
  // An unknown pair and a pair stored with an empty list look the same to the caller: count 0 and
  // a null array.
  if (it == occs_in_part().end() || it->second.empty()) return;
  auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * it->second.size()));
  if (out == nullptr) return;
  // The caller gets its own SM_alloc copy, not a view of the stored list. The outputs are filled
  // in only after the allocation succeeded, so a failed one reads as count 0 with a null array.
  std::copy(it->second.begin(), it->second.end(), out);
  *count = static_cast<int>(it->second.size());
  *occurrences = out;
}

logical OCC_is_occurrence(tag_t object) {
  if (auto st = zjhost::enter("OCC_is_occurrence", object)) return *st != 0;
  // Membership comes solely from set_occurrence; having a parent or a prototype doesn't make an
  // object an occurrence here.
  return store().occurrences.count(object) != 0;
}

tag_t OCC_ask_part_occurrence(tag_t occurrence) {
  if (auto st = zjhost::enter("OCC_ask_part_occurrence", occurrence)) return NULL_TAG;
  auto it = store().parents.find(occurrence);
  return it == store().parents.end() ? NULL_TAG : it->second;
}

tag_t OCC_ask_prototype_of_occ(tag_t occurrence) {
  if (auto st = zjhost::enter("OCC_ask_prototype_of_occ", occurrence)) return NULL_TAG;
  auto it = store().prototypes.find(occurrence);
  return it == store().prototypes.end() ? NULL_TAG : it->second;
}

// Steps through the instances in creation order, with the previous result as the cursor. For
// instances 11 and 12, NULL_TAG gives 11, 11 gives 12, and 12 gives NULL_TAG, which ends the loop.
tag_t OCC_cycle_instances_of_part(tag_t occ_part, int traversal, tag_t previous) {
  if (auto st = zjhost::enter("OCC_cycle_instances_of_part", occ_part, traversal, previous)) return NULL_TAG;
  // Only traversal 1 yields instances; any other value ends the cycle at once.
  if (traversal != 1) return NULL_TAG;
  OccStore& s = store();
  auto list = s.instances.find(occ_part);
  if (list == s.instances.end()) return NULL_TAG;
  std::size_t next = 0;
  if (previous != NULL_TAG) {
    auto at = s.place.find(previous);
    // The stored index is meaningful only in the list of the instance's own part, so a cursor from
    // another part is reported and ends the cycle instead of indexing the wrong list.
    if (at == s.place.end() || at->second.occ_part != occ_part) {
      misuse(zjhost::kStrictBadArgument, "OCC_cycle_instances_of_part: %u is no instance of %u", previous,
             occ_part);
      return NULL_TAG;
    }
    next = at->second.index + 1;
  }
  // Instances added during a cycle are still reached, since they go to the end and the size is
  // read afresh on each call.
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
  // Must come before the outputs are zeroed, which dereferences both pointers.
  if (count == nullptr || members == nullptr) {
    misuse(zjhost::kStrictBadArgument, "ES_ask_members_of_reference_set: null output");
    return;
  }
  *count = 0;
  *members = nullptr;
  Orv::ES_base_reference_set* s = need_set("ES_ask_members_of_reference_set", set);
  // An unknown set, already reported by need_set, and an empty set both return count 0 and a null
  // array.
  if (s == nullptr || s->members_.empty()) return;
  auto* out = static_cast<tag_t*>(SM_alloc(s->members_.size() * sizeof(tag_t)));
  if (out == nullptr) return;
  std::copy(s->members_.begin(), s->members_.end(), out);
  *count = static_cast<int>(s->members_.size());
  *members = out;
}

namespace zjhost::occ {

tag_t create_reference_set(tag_t part_or_rm_part, int subtype, std::vector<tag_t> members) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_reference_set: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  auto owned = std::make_unique<Orv::ES_base_reference_set>();
  // The raw pointer is taken before the move, which leaves owned empty; it is needed afterwards to
  // fill in the members.
  Orv::ES_base_reference_set* s = owned.get();
  tag_t tag = adopt_object(std::move(owned), Orv::ES_base_reference_setClassId);
  // Returns before attach_entity, so a set that got no tag leaves no entity record behind.
  if (tag == NULL_TAG) return NULL_TAG;
  rm::attach_entity(tag, rm_part, 64, subtype);
  s->members_ = std::move(members);
  return tag;
}

void set_members(tag_t set, std::vector<tag_t> members) {
  // Replaces the whole member list; for a tag that is no reference set nothing changes beyond the
  // report.
  if (Orv::ES_base_reference_set* s = need_set("set_members", set)) s->members_ = std::move(members);
}

Orv::ES_base_reference_set* find_reference_set(tag_t set) {
  // The dynamic_cast gives null both for a tag without an object and for an object of another
  // type.
  return dynamic_cast<Orv::ES_base_reference_set*>(zjhost::object_of_tag(set));
}

tag_t add_instance(tag_t occ_part) {
  // The part must be a live object, though its class isn't checked.
  if (zjhost::object_of_tag(occ_part) == nullptr) {
    misuse(kStrictUnknownTag, "add_instance: tag %u names no object", occ_part);
    return NULL_TAG;
  }
  tag_t tag = adopt_object(std::make_unique<Orv::OM::TaggedObject>(), instance_class());
  if (tag == NULL_TAG) return NULL_TAG;
  OccStore& s = store();
  std::vector<tag_t>& list = s.instances[occ_part];
  // The size is read before push_back, so it equals the position the new tag is about to take: the
  // third instance gets index 2.
  s.place[tag] = InstancePlace{occ_part, list.size()};
  list.push_back(tag);
  return tag;
}

// Returns a copy, so a caller may add instances while looping over the result.
std::vector<tag_t> instances(tag_t occ_part) {
  auto it = store().instances.find(occ_part);
  return it == store().instances.end() ? std::vector<tag_t>{} : it->second;
}

void set_occs_in_part(tag_t entity, tag_t part, std::vector<tag_t> occurrences) {
  // Overwrites any earlier list for the same pair; it doesn't append.
  occs_in_part()[{entity, part}] = std::move(occurrences);
}

// Repeating a call with the same value has no further effect.
void set_occurrence(tag_t object, bool on) {
  if (on)
    store().occurrences.insert(object);
  else
    store().occurrences.erase(object);
}

}  // namespace zjhost::occ

namespace zjhost::occ {
// Overwrites the earlier parent. Storing NULL_TAG reads back the same as having no entry.
void set_parent_occurrence(tag_t occurrence, tag_t parent) { store().parents[occurrence] = parent; }
void set_prototype(tag_t occurrence, tag_t prototype) { store().prototypes[occurrence] = prototype; }
}  // namespace zjhost::occ
