// Record manager: objects that become record-manager entities, the import of one
// record-manager part into another and the kinds of entities a merge may import,
// transform or group, and the entity services of the part merge.
#include "zjhost/rm.h"

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "rm_internal.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

using zjhost::rm::Entity;
using zjhost::rm::detail::delete_one;

// ---------------------------------------------------------------------------
// Objects that become record-manager entities
// ---------------------------------------------------------------------------
namespace {
// Made at first use and never destroyed, so registrations work during static initialisation and
// lookups stay possible while the program shuts down.
std::map<Orv::OM::ClassId, std::pair<int, int>>& class_entity_types() {
  static auto* m = new std::map<Orv::OM::ClassId, std::pair<int, int>>;
  return *m;
}

// The record type and subtype of the object's class; false (a misuse) when none.
bool entity_type_of(const char* fn, Orv::OM::Object* object, std::pair<int, int>* out) {
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null object", fn);
    return false;
  }
  auto it = class_entity_types().find(object->GetClassId());
  if (it == class_entity_types().end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: class %s has no entity type", fn,
                   zjhost::class_name(object->GetClassId()).c_str());
    return false;
  }
  *out = it->second;
  return true;
}
}  // namespace

void zjhost::rm::set_class_entity_type(Orv::OM::ClassId cls, int type, int subtype) {
  // A later registration of the same class replaces the earlier one. Entities already attached
  // keep the type they were given.
  class_entity_types()[cls] = {type, subtype};
}

std::pair<int, int> zjhost::rm::class_entity_type(Orv::OM::ClassId cls) {
  // Uses find rather than the index operator, so asking about an unregistered class gives {0, 0}
  // without adding an entry.
  auto it = class_entity_types().find(cls);
  return it == class_entity_types().end() ? std::pair<int, int>{0, 0} : it->second;
}

void RM_ask_display_data(tag_t entity, logical of_prototype, RM_display_data_t* data) {
  if (zjhost::enter("RM_ask_display_data", entity, of_prototype, static_cast<const void*>(data))) return;
  if (data == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RM_ask_display_data: null data");
    return;
  }
  Entity* e = zjhost::rm::detail::need_entity("RM_ask_display_data", entity);
  // An entity without display data leaves the caller's structure untouched, so callers must not
  // take its contents as an answer in that case.
  if (e == nullptr || !e->display_) return;
  const auto& words = *e->display_;
  // The flags are bytes to the host: a word holding more is refused, as a cell of
  // another kind is, rather than cut to a flag it never held.
  for (std::size_t i = 0; i < 6; ++i)
    if (words[5 + i] < 0 || words[5 + i] > UCHAR_MAX)
      throw Orv::Error::Exception(zjhost::kStrictWrongKind, "RM_ask_display_data: display word " + std::to_string(6 + i) +
                                                                " of entity " + std::to_string(entity) + " holds " +
                                                                std::to_string(words[5 + i]) + ", not a byte");
  // The first five words are the values and the next six the flags. The range check runs over all
  // flags before anything is written, so a refused entity leaves the output unchanged. Words are
  // numbered from 1 in the message: words[5] is reported as word 6.
  for (std::size_t i = 0; i < 5; ++i) data->values[i] = words[i];
  for (std::size_t i = 0; i < 6; ++i) data->flags[i] = static_cast<unsigned char>(words[5 + i]);
}

void RM_set_display_data(tag_t entity, const RM_display_data_t* data) {
  if (zjhost::enter("RM_set_display_data", entity, static_cast<const void*>(data))) return;
  if (data == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RM_set_display_data: null data");
    return;
  }
  Entity* e = zjhost::rm::detail::need_entity("RM_set_display_data", entity);
  if (e == nullptr) return;
  // The display words are allocated at the first set; until then RM_ask_display_data finds none
  // and returns without writing.
  if (!e->display_) e->display_ = std::make_unique<std::array<int, RM_DISPLAY_WORDS>>();
  auto& words = *e->display_;
  for (std::size_t i = 0; i < 5; ++i) words[i] = data->values[i];
  for (std::size_t i = 0; i < 6; ++i) words[5 + i] = data->flags[i];
  zjhost::rm::detail::touch(*e);
}

void RM_init_entity_with_subtype(Orv::OM::Object* object, tag_t part, int subtype) {
  if (zjhost::enter("RM_init_entity_with_subtype", object != nullptr ? object->GetTag() : NULL_TAG, part,
                    subtype))
    return;
  // An object that is an entity already is initialised again: it keeps its type and
  // records and takes the subtype.
  if (object != nullptr) {
    // For an object that is already an entity, the part argument is ignored and the class table is
    // not consulted.
    if (Entity* e = zjhost::rm::detail::lookup(object->GetTag())) {
      e->subtype_ = subtype;
      zjhost::rm::detail::touch(*e);
      return;
    }
  }
  std::pair<int, int> ts;
  // A null object also ends up here and is reported by entity_type_of before its tag is read.
  if (!entity_type_of("RM_init_entity_with_subtype", object, &ts)) return;
  zjhost::rm::attach_entity(object->GetTag(), zjhost::rm_part_of(part), ts.first, subtype);
}

Orv::OM::Object* RM_ask_entity_of_tag(tag_t entity) {
  if (zjhost::enter("RM_ask_entity_of_tag", entity)) return nullptr;
  // The entity check comes first, so a tag of some other object gives null and not that object's
  // pointer.
  if (entity == NULL_TAG || !RM_is_rm_entity(entity)) return nullptr;
  return TAG_ask_pointer_of_tag(entity);
}

// ---------------------------------------------------------------------------
// Part merge: importing one record-manager part into another, entity kinds
// ---------------------------------------------------------------------------
namespace zjhost::rm {
namespace {
// One flag per entity type, indexed by type number. The constructor and the reset hook share
// reset(), so a reset restores the same defaults as a fresh start.
struct KindTables {
  std::array<bool, 256> importable{};
  std::array<bool, 256> transformable{};
  std::array<bool, 256> groupable{};
  KindTables() { reset(); }
  void reset() {
    importable.fill(true);
    transformable.fill(true);
    groupable.fill(true);
    // The two lists overlap only in part: type 27 is off in all three tables, type 101 is merely
    // not importable, and type 11 can be imported but neither transformed nor grouped.
    for (int t : {27, 53, 62, 101, 183, 198, 200, 201, 202, 203}) importable[static_cast<std::size_t>(t)] = false;
    for (int t : {11, 12, 27, 53, 55, 59, 60, 61, 62, 64, 191, 194})
      transformable[static_cast<std::size_t>(t)] = groupable[static_cast<std::size_t>(t)] = false;
  }
};
KindTables& kinds() {
  static KindTables* k = new KindTables;
  return *k;
}
// The comma expression registers the hook during static initialisation; the constant itself only
// gives that call a place to run.
const bool kinds_registered = (register_reset_hook("rm kinds", [] { kinds().reset(); }), true);
bool type_flag(const char* fn, const std::array<bool, 256>& table, tag_t entity) {
  // When enter supplies a value, it is the answer and the entity is not looked up.
  if (auto st = zjhost::enter(fn, entity)) return *st != 0;
  Entity* e = detail::need_entity(fn, entity);
  // An entity that cannot be found counts as false, whatever the table holds.
  return e != nullptr && table[static_cast<std::size_t>(e->type_)];
}
}  // namespace
// The mask keeps the index within the 256 entries, so a number outside the range wraps: 283 sets
// the flag of type 27.
void set_importable_type(int type, bool on) { kinds().importable[static_cast<std::size_t>(type & 255)] = on; }
void set_transformable_type(int type, bool on) { kinds().transformable[static_cast<std::size_t>(type & 255)] = on; }
}  // namespace zjhost::rm

// Moves the entities themselves, with their tags, from the source to the target; no copies are
// made. The caller must provide room for 256 tags in first_new, one per type, where NULL_TAG means
// that no entity of the type was moved. Entry 0 stays null because types start at 1.
void RM_import_part(tag_t target_rm, tag_t source_rm, tag_t* first_new) {
  using namespace zjhost::rm::detail;
  if (auto st = zjhost::enter_j("RM_import_part", target_rm, source_rm)) return;
  if (first_new == nullptr) return;
  for (int t = 0; t < 256; ++t) first_new[t] = NULL_TAG;
  PartData* to = part_data(target_rm);
  PartData* from = part_data(source_rm);
  // The two parts must differ: with one part as both, the loop would empty its lists and index the
  // same entities again.
  if (to == nullptr || from == nullptr || to == from) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RM_import_part: %u or %u is no other record-manager part",
                   target_rm, source_rm);
    return;
  }
  note_moves();
  for (std::size_t t = 1; t < 256; ++t) {
    TypeList moved;
    // The slots are swapped out first, so the source list is already empty while its entities are
    // indexed in the target.
    moved.slots.swap(from->types[t].slots);
    from->types[t].live = 0;
    from->types[t].first = 0;
    // The new epoch invalidates slots remembered by cursors on the source. Such a cursor falls
    // back to the search by sequence number, finds the emptied list and finishes.
    from->types[t].epoch = store().next_epoch++;
    note_type_change(static_cast<int>(t));
    for (Entity* e : moved.slots) {
      if (e == nullptr) continue;
      // Slots are walked in order, so this is the first live entity of the type in the source, and
      // the moved entities keep their order among themselves.
      if (first_new[t] == NULL_TAG) first_new[t] = e->tag_;
      // The part is changed along with the index, because next_by_tag finds the list to continue
      // in through the entity's own part.
      e->rm_part_ = target_rm;
      index_entity(*to, *e);
      touch(*e);
    }
  }
}

logical RM_is_entity(tag_t tag) {
  if (auto st = zjhost::enter("RM_is_entity", tag)) return *st != 0;
  return zjhost::rm::detail::lookup(tag) != nullptr;
}
logical RM_is_object(tag_t tag) {
  if (auto st = zjhost::enter("RM_is_object", tag)) return *st != 0;
  return zjhost::rm::detail::lookup(tag) != nullptr;
}

void RM_condemn_entity(tag_t entity) {
  if (auto st = zjhost::enter_j("RM_condemn_entity", entity)) return;
  // Condemning only marks: the whole state is replaced, while the entity keeps its slot and cycles
  // still return it.
  if (auto* e = zjhost::rm::detail::need_entity("RM_condemn_entity", entity)) e->state_ = RM_STATE_CONDEMNED;
}
void RM_condemn_entity_quick(tag_t entity) {
  if (auto st = zjhost::enter_j("RM_condemn_entity_quick", entity)) return;
  if (auto* e = zjhost::rm::detail::need_entity("RM_condemn_entity_quick", entity)) e->state_ = RM_STATE_CONDEMNED;
}

namespace {
// Finds the next entity from the tag of the previous one, without a cursor; NULL_TAG starts at
// slot 0. The flag by_subtype, not a special subtype value, turns the filter on, so a negative
// subtype is compared as it stands.
tag_t cycle_after(const char* fn, tag_t part, int type, int subtype, bool by_subtype, tag_t previous) {
  using namespace zjhost::rm::detail;
  if (!valid_type(fn, type)) return NULL_TAG;
  PartData* p = part_data(zjhost::rm_part_of(part));
  if (p == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: %u is no part", fn, part);
    return NULL_TAG;
  }
  const TypeList& l = p->types[static_cast<std::size_t>(type)];
  std::size_t pos = 0;
  if (previous != NULL_TAG) {
    Entity* prev = lookup(previous);
    // The slot number alone proves nothing, since an entity of another type or part may have the
    // same one. Only if this list holds that very entity there does it belong here; the bounds
    // test must come before the access. Deleted entities are refused, unlike in next_by_tag.
    if (prev == nullptr || prev->slot_ >= l.slots.size() || l.slots[prev->slot_] != prev) {
      zjhost::misuse(zjhost::kStrictDeletedCursor, "%s: %u is not of type %d in %u", fn, previous, type, part);
      return NULL_TAG;
    }
    pos = prev->slot_ + 1;
  }
  // Null slots left by entities that went are passed over along with those of another subtype.
  for (; pos < l.slots.size(); ++pos) {
    Entity* e = l.slots[pos];
    if (e != nullptr && (!by_subtype || e->subtype_ == subtype)) return e->tag_;
  }
  return NULL_TAG;
}
}  // namespace

tag_t ES_cycle_entities_by_type(tag_t part, int type, tag_t previous) {
  if (auto st = zjhost::enter("ES_cycle_entities_by_type", part, type, previous)) return NULL_TAG;
  return cycle_after("ES_cycle_entities_by_type", part, type, 0, false, previous);
}
tag_t ES_cycle_entities_by_subtype(tag_t part, int type, int subtype, tag_t previous) {
  if (auto st = zjhost::enter("ES_cycle_entities_by_subtype", part, type, subtype, previous)) return NULL_TAG;
  return cycle_after("ES_cycle_entities_by_subtype", part, type, subtype, true, previous);
}

int es0022(const tag_t* entity) {
  if (auto st = zjhost::enter("es0022", entity)) return *st;
  if (entity == nullptr) return 0;
  const Entity* e = zjhost::rm::detail::lookup(*entity);
  // Returns the bare state, without the sleeping bit that rm610 and rm611 add. An unknown tag
  // gives 0 without a report, so 0 does not prove that the entity exists.
  return e == nullptr ? 0 : e->state_;
}
void rm510(const tag_t* entity, int* state) {
  if (auto st = zjhost::enter("rm510", entity)) return;
  if (state == nullptr) return;
  // The entity is looked up even if a queued status will be returned, so that a bad tag is still
  // noticed.
  Entity* e = zjhost::rm::detail::need_entity("rm510", entity);
  // A status a test queued stands for the host's own (the drawing repair's filter).
  *state = static_cast<int>(zjhost::answers().pop_int("rm510", e == nullptr ? 0 : e->state_));
}
void rm504(const tag_t* entity, int* count) {
  if (auto st = zjhost::enter_j("rm504", entity)) return;
  // The count does not depend on the entity: it is a queued answer, or 1 when none is queued.
  if (count != nullptr) *count = static_cast<int>(zjhost::answers().pop_int("rm504", 1));
}
void rm3102(const tag_t* entity, const int* code, const int* record) {
  if (auto st = zjhost::enter("rm3102", entity, code, record)) return;
  delete_one("rm3102", entity, code, record);
}
logical RM_is_entity_importable(tag_t entity) {
  return zjhost::rm::type_flag("RM_is_entity_importable", zjhost::rm::kinds().importable, entity);
}
logical RM_is_entity_transformable(tag_t entity) {
  return zjhost::rm::type_flag("RM_is_entity_transformable", zjhost::rm::kinds().transformable, entity);
}
logical RM_is_entity_groupable(tag_t entity) {
  return zjhost::rm::type_flag("RM_is_entity_groupable", zjhost::rm::kinds().groupable, entity);
}
logical RM_can_entity_be_view_dependent(tag_t entity) {
  if (auto st = zjhost::enter("RM_can_entity_be_view_dependent", entity)) return *st != 0;
  return RM_is_entity_displayable(entity);
}

void RM_set_modified(tag_t entity) {
  if (zjhost::enter("RM_set_modified", entity)) return;
  // Notes the change on the entity's part, not on the entity. An unknown tag is ignored without a
  // misuse report.
  if (const auto* e = zjhost::rm::find_entity(entity)) zjhost::note_part_change(e->rm_part());
}

int RM_ask_out_of_date_state(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_out_of_date_state", entity)) return *st;
  return zjhost::rm::out_of_date_state(entity);
}

namespace {
// Pairs of record-manager part and type whose chain is marked unloaded. The mark only feeds
// RM_entity_chain_is_unloaded; the cycles do not consult it, so entities of such a type are still
// found.
std::set<std::pair<tag_t, int>>& unloaded_chains() {
  static auto* chains = new std::set<std::pair<tag_t, int>>;
  return *chains;
}
[[maybe_unused]] const bool kChainsRegistered =
    (zjhost::register_reset_hook("rm unloaded chains", [] { unloaded_chains().clear(); }), true);
}  // namespace

logical RM_entity_chain_is_unloaded(tag_t rm_part, int type) {
  if (auto st = zjhost::enter("RM_entity_chain_is_unloaded", rm_part, type)) return *st != 0;
  // The tag goes through rm_part_of here just as in set_chain_unloaded. Both sides must build the
  // key the same way, or a mark would not be found again.
  return unloaded_chains().count({zjhost::rm_part_of(rm_part), type}) != 0;
}

// The call is only passed to enter_j; no type index is changed here.
void RM_put_on_type_chain(tag_t entity) { zjhost::enter_j("RM_put_on_type_chain", entity); }

void zjhost::rm::set_chain_unloaded(tag_t rm_part, int type, bool unloaded) {
  // Setting or clearing a mark twice is harmless, because a set holds each pair once and erasing
  // an absent pair does nothing.
  if (unloaded)
    unloaded_chains().insert({zjhost::rm_part_of(rm_part), type});
  else
    unloaded_chains().erase({zjhost::rm_part_of(rm_part), type});
}
