// Parts, the work part, part flags, save history and the update log.
#include "system/hand_out.h"
#include "zjhost/part.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "om/tag_flags.h"
#include "system/named_hooks.h"
#include "zjhost/system.h"

// The two vectors are matched by index, but they are set on a part separately, so versions may be
// shorter than entries. PART_ask_info_of_nth_history checks each length on its own.
struct PART_history_list_s {
  std::vector<std::string> entries;
  std::vector<int> versions;
};

namespace zjhost {
namespace {

using Orv::OM::ClassId;

// The session state behind the part, update-log and coordinate-system calls below. reset_parts
// must bring every field back to the value given here, so a new field needs a line there too, or
// its value carries over into the next session.
struct PartStore {
  // Plain pointers that own nothing: create_part hands the objects to the object manager, and the
  // destructor of PART_part takes its own entry out, so no entry outlives its part.
  std::unordered_map<tag_t, Orv::PART_part*> parts;
  // The same tags as the map's keys, in order of creation. LoadScope and the look-up of occurrence
  // parts walk this list.
  std::vector<tag_t> order;
  tag_t work = NULL_TAG;
  int current_revision = 48;
  // In step with logged: a tag is in this list once exactly while its flag is set there. The list
  // gives the order of deletion, the flags a quick test for repeats.
  std::vector<tag_t> to_delete;
  zjhost::TagFlags logged;
  // Entities that note_link_removed logs for deletion once a link to them goes.
  zjhost::TagFlags dies_with_links;
  std::map<std::string, tag_t> loadable;  // file -> the part loading it gives
  // Unlike to_delete this may hold a tag several times; the unlog calls take out every copy.
  std::vector<tag_t> to_update;
  tag_t root = NULL_TAG;  // set apart from the work part by tests; 0: the work part
  tag_t wcs = NULL_TAG;
  bool lightweight = false;
  bool refset_auto_add = false;
  std::string display_name;
  int open_iterators = 0;
  std::map<tag_t, std::pair<int, int>> tag_versions;  // created, modified
};

PartStore& parts() {
  // Never destroyed: part objects destroyed late still find it.
  static PartStore* s = new PartStore;
  return *s;
}

ClassId part_class() {
  static ClassId id = register_host_class("Orv::PART_part", "Orv::OM::TaggedObject");
  return id;
}
ClassId occ_part_class() {
  static ClassId id = register_host_class("Orv::OCC_part", "Orv::OM::TaggedObject");
  return id;
}

// Empties the tables without destroying the part objects. A part destroyed after this finds no
// entry of its own in the map, and its destructor then leaves the rest of the store alone.
void reset_parts() {
  PartStore& s = parts();
  s.parts.clear();
  s.order.clear();
  s.work = NULL_TAG;
  s.current_revision = 48;
  s.to_delete.clear();
  s.logged.clear();
  s.dies_with_links.clear();
  s.loadable.clear();
  s.to_update.clear();
  s.root = NULL_TAG;
  s.wcs = NULL_TAG;
  s.lightweight = false;
  s.refset_auto_add = false;
  s.display_name.clear();
  s.open_iterators = 0;
  s.tag_versions.clear();
}

ClassId update_iterator_class() {
  static ClassId id = register_host_class("Orv::UPDATE_list_iterator", "Orv::OM::TaggedObject");
  return id;
}

// The comma expression does its work while the library loads: it registers the reset hook and the
// three classes before a first call needs them. The bool exists only to carry that initialiser.
[[maybe_unused]] const bool kRegistered =
    (register_reset_hook("part", &reset_parts), part_class(), occ_part_class(), update_iterator_class(), true);

// The reporting look-up: an unknown tag is a misuse, where find_part just gives null. Callers test
// the result for null all the same, so that a misuse that returns ends in a skipped write or a
// default answer.
Orv::PART_part* need_part(const char* fn, tag_t part) {
  Orv::PART_part* p = find_part(part);
  if (p == nullptr) misuse(kStrictUnknownTag, "%s: tag %u is no part", fn, part);
  return p;
}

}  // namespace

// Makes the part object, then its record-manager part and its occurrence part, and enters it in
// the store last. A failure on the way therefore leaves no entry for a half-made part.
tag_t create_part(const std::string& file_name) {
  auto owned = std::make_unique<Orv::PART_part>();
  // Taken before the move below empties the owner; the fields are filled in through it once the
  // object manager holds the object.
  Orv::PART_part* p = owned.get();
  // Adoption comes first because it yields the tag that the record-manager part is created for.
  // Without a tag nothing further is made.
  tag_t tag = adopt_object(std::move(owned), part_class());
  if (tag == NULL_TAG) return NULL_TAG;
  p->file_name_ = file_name;
  p->rm_part_ = rm::create_rm_part(tag);
  // The occurrence part is a bare tagged object with no link back, so PART_ask_part_of_object
  // finds its part by searching all parts.
  p->occ_part_ = adopt_object(std::make_unique<Orv::OM::TaggedObject>(), occ_part_class());
  PartStore& s = parts();
  s.parts[tag] = p;
  s.order.push_back(tag);
  return tag;
}

Orv::PART_part* find_part(tag_t part) {
  PartStore& s = parts();
  auto it = s.parts.find(part);
  return it == s.parts.end() ? nullptr : it->second;
}

// A copy, so a caller may create or drop parts while walking the result.
std::vector<tag_t> all_parts() { return parts().order; }

tag_t work_part() { return parts().work; }

// Takes either kind of tag: a record-manager part is its own answer, a part gives the one made
// with it, and anything else gives NULL_TAG with no misuse reported.
tag_t rm_part_of(tag_t part_or_rm_part) {
  if (rm::is_rm_part(part_or_rm_part)) return part_or_rm_part;
  Orv::PART_part* p = find_part(part_or_rm_part);
  return p == nullptr ? NULL_TAG : p->rm_part_;
}

// Like the setters below that go through need_part, this reports an unknown tag and writes
// nothing.
void set_part_version(tag_t part, int version) {
  if (auto* p = need_part("set_part_version", part)) p->version_ = version;
}
int part_version(tag_t part) {
  auto* p = need_part("part_version", part);
  return p == nullptr ? 0 : p->version_;
}
void set_part_units(tag_t part, int units) {
  if (auto* p = need_part("set_part_units", part)) p->units_ = units;
}
void set_application_type(tag_t part, int type) {
  if (auto* p = need_part("set_application_type", part)) p->application_type_ = type;
}
void set_scenario_part(tag_t part, bool on) {
  if (auto* p = need_part("set_scenario_part", part)) p->scenario_ = on;
}
double length_unit(tag_t part) {
  auto* p = need_part("length_unit", part);
  return p != nullptr && p->units_ != 0 ? 25.4 : 1.0;
}
// Copies the unit into the block as it is now. A later set_part_units changes only the part, so
// this has to be called again for the block to follow. Without an acom block nothing happens.
void load_length_unit(tag_t part) {
  if (GlobalBlock* acom = block("acom")) acom->set_real(kAcomLengthUnit, length_unit(part));
}
void set_partially_loaded(tag_t part, bool on) {
  if (auto* p = need_part("set_partially_loaded", part)) p->partially_loaded_ = on;
}
void set_part_file_name(tag_t part, const std::string& name) {
  if (auto* p = need_part("set_part_file_name", part)) p->file_name_ = name;
}
void set_save_history(tag_t part, std::vector<std::string> program_texts) {
  if (auto* p = need_part("set_save_history", part)) p->history_ = std::move(program_texts);
}
// Set apart from the texts and not compared with them in length; a text without a version reads as
// version 0.
void set_save_history_versions(tag_t part, std::vector<int> versions) {
  if (auto* p = need_part("set_save_history_versions", part)) p->history_versions_ = std::move(versions);
}
// Neither the object nor the numbers are checked, and a second call for the same object replaces
// the first pair.
void set_tag_versions(tag_t object, int created, int modified) {
  parts().tag_versions[object] = {created, modified};
}
// This and part_modified answer false for a tag that is no part and report nothing, so they can be
// asked about any tag.
bool part_transient(tag_t part) {
  auto* p = find_part(part);
  return p != nullptr && p->transient_mod_;
}
bool part_modified(tag_t part) {
  auto* p = find_part(part);
  return p != nullptr && p->modified_;
}
void set_part_modified(tag_t part, bool on) {
  if (auto* p = need_part("set_part_modified", part)) p->modified_ = on;
}
void set_current_part_revision(int revision) { parts().current_revision = revision; }

// Takes the record-manager part, not the part, and goes through its owner. A change made while the
// part is in transient modification does not mark it modified; set_part_modified and
// PART_set_modified write the flag regardless of that state.
void note_part_change(tag_t rm_part) {
  Orv::PART_part* p = find_part(rm::owner_of_rm_part(rm_part));
  if (p != nullptr && !p->transient_mod_) p->modified_ = true;
}

void set_lightweight_enabled(bool on) { parts().lightweight = on; }
void set_refset_auto_add_default(bool on) { parts().refset_auto_add = on; }
int open_update_iterators() { return parts().open_iterators; }

const std::vector<tag_t>& logged_to_delete() { return parts().to_delete; }
const std::vector<tag_t>& logged_to_update() { return parts().to_update; }

// PART_ensure_parts_fully_loaded looks here for the part of a file name that came without a tag.
// The name must match character for character.
void set_loadable(const std::string& file_name, tag_t part) { parts().loadable[file_name] = part; }

void set_dies_with_links(tag_t entity, bool on) {
  if (on)
    parts().dies_with_links.insert(entity);
  else
    parts().dies_with_links.erase(entity);
}

// Logs the target for deletion if it was marked by set_dies_with_links and still names an object.
// Nothing is deleted here: that waits for the next UPDATE_do_update or UPDATE_do_delete_no_update.
// Whether other links to the target remain is not looked at.
void note_link_removed(tag_t target) {
  auto& s = parts();
  if (target == NULL_TAG || !s.dies_with_links.count(target) || TAG_ask_pointer_of_tag(target) == nullptr) return;
  // insert is true only for the first log of a tag, so an entity that loses three links still
  // stands in to_delete once.
  if (s.logged.insert(target)) s.to_delete.push_back(target);
}

}  // namespace zjhost

// ---------------------------------------------------------------------------
// The part object and its type iterator
// ---------------------------------------------------------------------------
namespace Orv {

// Takes the part out of the store, so that neither the map nor the order is left with a dead part.
// The record-manager and occurrence parts are not touched here; drop_part destroys them.
PART_part::~PART_part() {
  zjhost::PartStore& s = zjhost::parts();
  tag_t tag = GetTag();
  // Nothing was erased when the part never got as far as the store or a reset has emptied it. The
  // work and root tags then belong to others and must stay.
  if (s.parts.erase(tag) == 0) return;
  s.order.erase(std::remove(s.order.begin(), s.order.end(), tag), s.order.end());
  if (s.work == tag) s.work = NULL_TAG;
  // With the root cleared, CONTEXT_ask_root_part falls back to the work part.
  if (s.root == tag) s.root = NULL_TAG;
}

namespace {
// Counts the iterators alive so tests can see that callers delete theirs.
class CountedIterator : public UPDATE_list_iterator {
 public:
  CountedIterator() { ++zjhost::parts().open_iterators; }
  ~CountedIterator() override { --zjhost::parts().open_iterators; }
};
}  // namespace

UPDATE_list_iterator::~UPDATE_list_iterator() = default;

// NULL_TAG marks the end, and further calls keep giving it because the position no longer moves.
tag_t UPDATE_list_iterator::Next() {
  if (auto st = zjhost::enter("Orv::UPDATE_list_iterator::Next", GetTag())) return NULL_TAG;
  return pos_ < items_.size() ? items_[pos_++] : NULL_TAG;
}

// Gives an iterator over the tags logged for deletion when the event is 7, and an empty one for
// any other event. The object manager holds the iterator; the pointer returned does not own it.
UPDATE_list_iterator* UPDATE_list_iteratorFactory::object(int event) {
  if (auto st = zjhost::enter("Orv::UPDATE_list_iteratorFactory::object", event)) return nullptr;
  auto owned = std::make_unique<CountedIterator>();
  // A copy of the log as it stands: tags logged or unlogged afterwards do not change what this
  // iterator gives, and running the update does not disturb it.
  if (event == 7) owned->items_ = zjhost::parts().to_delete;
  UPDATE_list_iterator* it = owned.get();
  if (zjhost::adopt_object(std::move(owned), zjhost::update_iterator_class()) == NULL_TAG) return nullptr;
  return it;
}

namespace Part {

TypeIterator::TypeIterator(tag_t part, int type) : part_(part), type_(type) {}

tag_t TypeIterator::Begin() {
  if (auto st = zjhost::enter("Orv::Part::TypeIterator::Begin", part_, type_)) return NULL_TAG;
  return RM_start_type_cycle_in_part(part_, type_, &cursor_);
}

// May be called without Begin: the first call starts the cycle itself.
tag_t TypeIterator::Next() {
  if (auto st = zjhost::enter("Orv::Part::TypeIterator::Next", part_, type_)) return NULL_TAG;
  // A cursor with no record-manager part and state 0 is one that has not been started.
  if (cursor_.rm_part == NULL_TAG && cursor_.state == 0) return Begin();
  return RM_next_entity_by_type(&cursor_);
}

UserNameIterator::UserNameIterator(tag_t part, int type, std::string name)
    : part_(part), type_(type), name_(std::move(name)) {}

// Looks the name up once and keeps the tags of the entities that bear it and have the wanted type
// and part. Begin runs it every time, Next only when no look-up has been made since construction
// or ResetUserName.
void UserNameIterator::Collect() {
  found_.clear();
  next_ = 0;
  // Set before the early returns, so that after an empty name or an unknown part Next answers
  // NULL_TAG from the empty list instead of repeating the look-up and its misuse report.
  started_ = true;
  if (name_.empty()) return;
  tag_t rm_part = zjhost::rm_part_of(part_);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "UserNameIterator: tag %u is no part", part_);
    return;
  }
  std::vector<const zjhost::rm::Entity*> bearers;
  // The name look-up is not limited to a part or type: objects that are no entities, and entities
  // of another type or part, are sorted out here.
  for (tag_t t : zjhost::objects_named(name_)) {
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
    if (e != nullptr && e->type() == type_ && e->rm_part() == rm_part) bearers.push_back(e);
  }
  // Puts the bearers in ascending seq_, so the order does not depend on how objects_named lists
  // them.
  std::sort(bearers.begin(), bearers.end(), [](const auto* a, const auto* b) { return a->seq_ < b->seq_; });
  // Tags are kept rather than pointers, because an entity may be deleted between two calls of the
  // iterator. Next can find out from a tag that it is gone.
  for (const zjhost::rm::Entity* e : bearers) found_.push_back(e->tag_);
}

// Always looks the name up afresh, so calling it again restarts the iteration with the names as
// they are now. The first tag needs no second check, as Next gives its tags, because it was found
// a moment ago.
tag_t UserNameIterator::Begin() {
  if (auto st = zjhost::enter("Orv::Part::UserNameIterator::Begin", name_)) return NULL_TAG;
  Collect();
  return next_ < found_.size() ? found_[next_++] : NULL_TAG;
}

tag_t UserNameIterator::Next() {
  if (auto st = zjhost::enter("Orv::Part::UserNameIterator::Next", name_)) return NULL_TAG;
  if (!started_) return Begin();
  // An entity renamed or deleted since the look-up no longer counts.
  while (next_ < found_.size()) {
    // The position moves on before the check, so a tag that is passed over is not met again.
    tag_t t = found_[next_++];
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
    if (e != nullptr && Orv::OM::UserObjectName::Get(t) == name_) return t;
  }
  return NULL_TAG;
}

// Only forgets the old result; the look-up for the new name waits for the next Begin or Next.
void UserNameIterator::ResetUserName(std::string name) {
  if (auto st = zjhost::enter("Orv::Part::UserNameIterator::ResetUserName", name)) return;
  name_ = std::move(name);
  found_.clear();
  next_ = 0;
  started_ = false;
}

}  // namespace Part
}  // namespace Orv

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------
using zjhost::misuse;

tag_t CONTEXT_ask_work_part() {
  if (auto st = zjhost::enter("CONTEXT_ask_work_part")) return NULL_TAG;
  return zjhost::parts().work;
}

Orv::PART_part* CONTEXT_ask_work_part_p() {
  if (auto st = zjhost::enter("CONTEXT_ask_work_part_p")) return nullptr;
  return zjhost::find_part(zjhost::parts().work);
}

// NULL_TAG is accepted and leaves the session without a work part. A tag that is no part is
// reported and the former work part stays. The root part follows the work part unless it has been
// set apart.
void CONTEXT_set_work_part(tag_t part) {
  if (auto st = zjhost::enter("CONTEXT_set_work_part", part)) return;
  if (part != NULL_TAG && zjhost::need_part("CONTEXT_set_work_part", part) == nullptr) return;
  zjhost::parts().work = part;
}

namespace {
// Kept out of PartStore on purpose of lifetime: reset_parts does not touch the hooks, so they stay
// in force from one session to the next.
struct PartHooks {
  zjhost::detail::NamedHooks<zjhost::PartOfObjectHook> part_of_object;
  zjhost::UnloadedFileHooks unloaded;
  zjhost::CsysFrameHook csys_frame = nullptr;
  zjhost::PartReaderHook reader = nullptr;
};
PartHooks& part_hooks() {
  static auto* hooks = new PartHooks;  // registered once, when the library loads
  return *hooks;
}
}  // namespace

void zjhost::register_part_of_object_hook(const char* owner, PartOfObjectHook hook) {
  part_hooks().part_of_object.add(owner, hook);
}
// This and the two setters below replace whatever was set before, and each caller of such a hook
// tests it for null first.
void zjhost::set_unloaded_file_hooks(UnloadedFileHooks hooks) { part_hooks().unloaded = hooks; }
void zjhost::set_csys_frame_hook(CsysFrameHook hook) { part_hooks().csys_frame = hook; }
void zjhost::set_part_reader_hook(PartReaderHook hook) { part_hooks().reader = hook; }

tag_t PART_ask_rm_part_of_part(tag_t part) {
  if (auto st = zjhost::enter("PART_ask_rm_part_of_part", part)) return NULL_TAG;
  auto* p = zjhost::need_part("PART_ask_rm_part_of_part", part);
  return p == nullptr ? NULL_TAG : p->rm_part_;
}

// Tries the kinds of object in turn and stops at the first match: a part, a record-manager part,
// an entity, an occurrence part, then the registered hooks. An unknown tag gives NULL_TAG without
// a misuse report.
tag_t PART_ask_part_of_object(tag_t object) {
  if (auto st = zjhost::enter("PART_ask_part_of_object", object)) return NULL_TAG;
  if (zjhost::find_part(object) != nullptr) return object;
  if (zjhost::rm::is_rm_part(object)) return zjhost::rm::owner_of_rm_part(object);
  if (const auto* e = zjhost::rm::find_entity(object)) return zjhost::rm::owner_of_rm_part(e->rm_part());
  // A search over all parts. The pointer needs no null test, since the order and the map hold the
  // same tags.
  for (tag_t t : zjhost::parts().order)
    if (zjhost::find_part(t)->occ_part_ == object) return t;
  // The concept model's parts and system expressions know their parts (an expression
  // none while its part is not loaded).
  for (const auto& hook : part_hooks().part_of_object)
    if (tag_t part = hook.second(object)) return part;
  // An object of no part, or a tag that names no object: no part.
  return NULL_TAG;
}

// Gives a newly allocated copy, unlike PART_ask_filename_of_part, which points into the part
// itself. Null means that neither the hook nor a part knows a file for the object.
char* PART_ask_filename_of_tag(tag_t object) {
  if (zjhost::enter("PART_ask_filename_of_tag", object)) return nullptr;
  const auto file_of = part_hooks().unloaded.file_of;
  // The hook for unloaded files is asked first, because an object whose part is not loaded has no
  // part to take a name from. The name goes through a %s format, so a percent sign in it is copied
  // as it stands.
  if (const std::string* file = file_of != nullptr ? file_of(object) : nullptr) return zjhost::detail::copied_or_raise(SM_sprintf("%s", file->c_str()));
  const tag_t part = PART_ask_part_of_object(object);
  const Orv::PART_part* p = zjhost::find_part(part);
  return p == nullptr ? nullptr : zjhost::detail::copied_or_raise(SM_sprintf("%s", p->file_name_.c_str()));
}

// Settles each entry by itself, so one that fails does not stop the ones after it. Loading here
// means finding the part, by tag or by its entry in loadable, and clearing its partially loaded
// flag; no file is read.
void PART_ensure_parts_fully_loaded(int options, int count, tag_t* parts, const char* const* file_names,
                                    int* statuses, ZF_PART_load_status_s* load_status) {
  // Done before the entry check, so that the caller finds a cleared status even when the call ends
  // early.
  if (load_status != nullptr) PART_init_load_status(load_status);
  if (zjhost::enter("PART_ensure_parts_fully_loaded", options, count)) return;
  if (count < 0 || (count > 0 && (parts == nullptr || file_names == nullptr))) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PART_ensure_parts_fully_loaded: bad arguments");
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Only an entry without a tag is looked up by name, and the tag found is written back into the
    // caller's array. An entry that has a tag keeps it, even if it names no part.
    if (parts[i] == NULL_TAG && file_names[i] != nullptr) {
      auto it = zjhost::parts().loadable.find(file_names[i]);
      if (it != zjhost::parts().loadable.end()) {
        parts[i] = it->second;
        // Tells the hook only of parts found by name in this call, not of those the caller already
        // had a tag for.
        if (part_hooks().unloaded.part_loaded != nullptr) part_hooks().unloaded.part_loaded(file_names[i], parts[i]);
      }
    }
    Orv::PART_part* p = zjhost::find_part(parts[i]);
    if (p != nullptr) {
      p->partially_loaded_ = false;
      if (statuses != nullptr) statuses[i] = 0;
      continue;
    }
    // The same code PART_load adds for a file it cannot load.
    if (statuses != nullptr) statuses[i] = 641110;
    if (load_status != nullptr) {
      load_status->failed = true;
      // The status holds at most 16 codes. With 20 failing entries the caller's statuses array
      // gets all 20, while load_status stops at 16 with its failed flag set.
      if (load_status->n_statuses < 16) load_status->statuses[load_status->n_statuses++] = 641110;
    }
  }
}

// When the entry check yields a value, that value is returned in place of the release number; 0 is
// the answer for an unknown part.
int PART_ask_release_number(tag_t part) {
  if (auto st = zjhost::enter("PART_ask_release_number", part)) return *st;
  auto* p = zjhost::need_part("PART_ask_release_number", part);
  return p == nullptr ? 0 : p->version_;
}

namespace {
// Held apart from PartStore, which is why it needs a reset hook of its own below.
std::set<tag_t>& parts_being_loaded() {
  static std::set<tag_t>* s = new std::set<tag_t>;
  return *s;
}
[[maybe_unused]] const bool kBeingLoadedRegistered =
    (zjhost::register_reset_hook("part being loaded", [] { parts_being_loaded().clear(); }), true);
}  // namespace

// Plain membership: a tag that is no part answers false and is not reported, unlike in
// PART_partially_loaded.
logical PART_is_being_loaded(tag_t part) {
  if (auto st = zjhost::enter("PART_is_being_loaded", part)) return *st != 0;
  return parts_being_loaded().count(part) != 0;
}
void zjhost::set_being_loaded(tag_t part, bool on) {
  if (on) parts_being_loaded().insert(part);
  else parts_being_loaded().erase(part);
}

logical PART_partially_loaded(tag_t part) {
  if (auto st = zjhost::enter("PART_partially_loaded", part)) return false;
  auto* p = zjhost::need_part("PART_partially_loaded", part);
  return p != nullptr && p->partially_loaded_;
}

// 0 is a valid unit as well as the answer for an unknown part or an early exit, so the result
// alone does not tell these apart.
int PART_ask_units(tag_t part) {
  if (auto st = zjhost::enter("PART_ask_units", part)) return 0;
  auto* p = zjhost::need_part("PART_ask_units", part);
  return p == nullptr ? 0 : p->units_;
}

tag_t PART_ask_occ_part_of_part(tag_t part) {
  if (zjhost::enter("PART_ask_occ_part_of_part", part)) return NULL_TAG;
  const Orv::PART_part* p = zjhost::find_part(part);
  return p != nullptr ? p->occPart() : NULL_TAG;
}

// The pointer leads into the part's own string: it holds until the part is renamed or destroyed.
// On failure it is an empty string, not null.
const char* PART_ask_filename_of_part(tag_t part) {
  if (auto st = zjhost::enter("PART_ask_filename_of_part", part)) return "";
  auto* p = zjhost::need_part("PART_ask_filename_of_part", part);
  return p == nullptr ? "" : p->file_name_.c_str();
}

namespace {
// Lists created and not yet deleted. reset_parts does not zero it, because lists belong to their
// callers and outlive a reset.
int& live_history_lists_count() {
  static int n = 0;
  return n;
}
}  // namespace

int zjhost::live_history_lists() { return live_history_lists_count(); }

// The caller owns the list and gives it up with PART_delete_history_list, which keeps the count of
// live lists right.
PART_history_list_t PART_create_history_list() {
  if (auto st = zjhost::enter("PART_create_history_list")) return nullptr;
  ++live_history_lists_count();
  return new PART_history_list_s;
}

// Replaces what the list held with copies of the part's history, so the list stays readable after
// the part has gone. An unknown part leaves it empty. The list passed in is returned on every
// path.
PART_history_list_t PART_ask_history_of_part(tag_t part, PART_history_list_t list) {
  if (auto st = zjhost::enter("PART_ask_history_of_part", part, static_cast<const void*>(list))) return list;
  if (list == nullptr) {
    misuse(zjhost::kStrictBadArgument, "PART_ask_history_of_part: null list");
    return list;
  }
  auto* p = zjhost::need_part("PART_ask_history_of_part", part);
  // Filling a list again ends the life of the text pointers PART_ask_info_of_nth_history gave out
  // from it.
  list->entries = p == nullptr ? std::vector<std::string>{} : p->history_;
  list->versions = p == nullptr ? std::vector<int>{} : p->history_versions_;
  return list;
}

int PART_ask_number_of_histories(PART_history_list_t list) {
  if (auto st = zjhost::enter("PART_ask_number_of_histories", static_cast<const void*>(list))) return 0;
  if (list == nullptr) {
    misuse(zjhost::kStrictBadArgument, "PART_ask_number_of_histories: null list");
    return 0;
  }
  return static_cast<int>(list->entries.size());
}

// Entries count from 0, and each output pointer may be null. Only the program text and int1 carry
// data; text2, text3, int2 and int3 are left at null and 0.
void PART_ask_info_of_nth_history(PART_history_list_t list, int n, const char** program, const char** text2,
                                  int* int1, int* int2, int* int3, const char** text3) {
  if (auto st = zjhost::enter("PART_ask_info_of_nth_history", static_cast<const void*>(list), n)) return;
  // The outputs are cleared before the index is checked, so a caller that ignores the misuse still
  // reads defined values.
  if (program != nullptr) *program = nullptr;
  if (text2 != nullptr) *text2 = nullptr;
  if (text3 != nullptr) *text3 = nullptr;
  if (int1 != nullptr) *int1 = 0;
  if (int2 != nullptr) *int2 = 0;
  if (int3 != nullptr) *int3 = 0;
  // The negative case is tested before the cast, which would turn -1 into a huge index.
  if (list == nullptr || n < 0 || static_cast<std::size_t>(n) >= list->entries.size()) {
    misuse(zjhost::kStrictBadArgument, "PART_ask_info_of_nth_history: no entry %d", n);
    return;
  }
  // Points into the list's own string, so it must not be used after the list is refilled or
  // deleted.
  if (program != nullptr) *program = list->entries[static_cast<std::size_t>(n)].c_str();
  // With three texts and two versions, entry 2 gives its text and leaves int1 at 0.
  if (int1 != nullptr && static_cast<std::size_t>(n) < list->versions.size())
    *int1 = list->versions[static_cast<std::size_t>(n)];
}

// Both output pointers must be valid, as they are written before anything is checked. An object
// with no recorded versions gives 0 and 0 and is not a misuse.
void PART_ask_tag_cre_mod_vers(tag_t object, int* created, int* modified) {
  *created = 0;
  *modified = 0;
  if (zjhost::enter("PART_ask_tag_cre_mod_vers", object)) return;
  auto& versions = zjhost::parts().tag_versions;
  auto it = versions.find(object);
  if (it == versions.end()) return;
  *created = it->second.first;
  *modified = it->second.second;
}

void PART_delete_history_list(PART_history_list_t list) {
  // The list is freed even when the call reports an error.
  zjhost::releasing(
      "PART_delete_history_list",
      [list] {
        // Deleting a null list changes nothing, so the count of live lists goes down only for a
        // list that existed.
        if (list == nullptr) return;
        --live_history_lists_count();
        delete list;
      },
      static_cast<const void*>(list));
}

logical AP_is_type(tag_t part, AP_type_t type) {
  if (auto st = zjhost::enter("AP_is_type", part, type)) return *st != 0;
  auto* p = zjhost::need_part("AP_is_type", part);
  return p != nullptr && p->application_type_ == type;
}

logical PART_is_scenario_part(tag_t part) {
  if (auto st = zjhost::enter("PART_is_scenario_part", part)) return *st != 0;
  auto* p = zjhost::need_part("PART_is_scenario_part", part);
  return p != nullptr && p->scenario_;
}

// Answers from the same flag as PART_is_scenario_part; the part's entities are not looked at.
logical PART_are_any_scenario_ents(tag_t part) {
  if (auto st = zjhost::enter("PART_are_any_scenario_ents", part)) return *st != 0;
  auto* p = zjhost::need_part("PART_are_any_scenario_ents", part);
  return p != nullptr && p->scenario_;
}

void PART_ensure_this_part_fully_loaded(tag_t part) {
  if (zjhost::enter_j("PART_ensure_this_part_fully_loaded", part)) return;
  if (auto* p = zjhost::find_part(part)) p->partially_loaded_ = false;
}

// Returns the former state, so that nested users can tell who switched it on: the first call gives
// false, a second gives true. The state is not counted, so a single PART_clear_transient_mod ends
// it for both. While it is on, note_part_change leaves the part unmarked.
logical PART_set_transient_mod(tag_t part) {
  if (auto st = zjhost::enter("PART_set_transient_mod", part)) return false;
  auto* p = zjhost::need_part("PART_set_transient_mod", part);
  if (p == nullptr) return false;
  bool was = p->transient_mod_;
  p->transient_mod_ = true;
  return was;
}

void PART_clear_transient_mod(tag_t part) {
  if (auto st = zjhost::enter("PART_clear_transient_mod", part)) return;
  if (auto* p = zjhost::need_part("PART_clear_transient_mod", part)) p->transient_mod_ = false;
}

int ZJ_ask_current_part_revision() {
  if (auto st = zjhost::enter("ZJ_ask_current_part_revision")) return *st;
  return zjhost::parts().current_revision;
}

// Only records the wish; the entity lives on until UPDATE_do_update or UPDATE_do_delete_no_update
// runs. Logging it again has no effect, and UPDATE_unlog_entity_from_delete takes it back.
void UPDATE_log_entity_to_delete(tag_t entity) {
  if (auto st = zjhost::enter("UPDATE_log_entity_to_delete", entity)) return;
  // A tag that names no object has nothing to delete or update.
  if (entity == NULL_TAG || TAG_ask_pointer_of_tag(entity) == nullptr) return;
  auto& s = zjhost::parts();
  if (s.logged.insert(entity)) s.to_delete.push_back(entity);
}

// Shares its log with UPDATE_log_entity_to_delete, so an object logged through both is still
// deleted once.
void UPDATE_log_object_to_delete(tag_t object) {
  if (auto st = zjhost::enter("UPDATE_log_object_to_delete", object)) return;
  if (object == NULL_TAG || TAG_ask_pointer_of_tag(object) == nullptr) return;
  auto& s = zjhost::parts();
  if (s.logged.insert(object)) s.to_delete.push_back(object);
}

logical UPDATE_is_entity_logged_to_delete(tag_t entity) {
  if (auto st = zjhost::enter("UPDATE_is_entity_logged_to_delete", entity)) return false;
  return zjhost::parts().logged.count(entity) != 0;
}

void UPDATE_unlog_entity_from_delete(tag_t entity) {
  if (auto st = zjhost::enter("UPDATE_unlog_entity_from_delete", entity)) return;
  auto& s = zjhost::parts();
  // The flag spares a search through the list for a tag that was not logged.
  if (!s.logged.count(entity)) return;
  s.logged.erase(entity);
  // Flag and list entry have to go together: a tag left in the list would still be deleted. The
  // other tags keep their order.
  s.to_delete.erase(std::remove(s.to_delete.begin(), s.to_delete.end(), entity), s.to_delete.end());
}

// Repeats are kept here, as the update list has no set of flags beside it.
void UPDATE_log_entity_to_update(tag_t entity) {
  if (auto st = zjhost::enter("UPDATE_log_entity_to_update", entity)) return;
  // A tag that names no object has nothing to delete or update.
  if (entity == NULL_TAG || TAG_ask_pointer_of_tag(entity) == nullptr) return;
  zjhost::parts().to_update.push_back(entity);
}

void UPDATE_unlog_entity(tag_t entity) {
  if (auto st = zjhost::enter("UPDATE_unlog_entity", entity)) return;
  auto& u = zjhost::parts().to_update;
  u.erase(std::remove(u.begin(), u.end(), entity), u.end());
}

// Stores nothing: the entry call is all that happens with the numbers.
void UPDATE_log_entity_int_app_data(tag_t entity, int first, int second) {
  zjhost::enter_j("UPDATE_log_entity_int_app_data", entity, first, second);
}

// Deletes everything logged for deletion, in the order it was logged, and empties the update list.
// Entities go through the record manager, other objects through the object manager.
int UPDATE_do_update() {
  if (auto st = zjhost::enter("UPDATE_do_update")) return *st;
  auto& s = zjhost::parts();
  std::vector<tag_t> doomed;
  // The list is taken out before the first deletion, because deleting may log further tags. Those
  // go into the now empty list and wait for the next update, and the loop below walks a vector
  // nobody else changes.
  doomed.swap(s.to_delete);
  // Cleared along with the list and before the deletions; a flag left set would keep its tag from
  // ever being logged again.
  s.logged.clear();
  s.to_update.clear();
  for (tag_t t : doomed) {
    if (zjhost::rm::find_entity(t) != nullptr)
      zjhost::rm::delete_entity(t);
    else
      zjhost::destroy_object(t);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Root part, display names, record-pass services
// ---------------------------------------------------------------------------
tag_t CONTEXT_ask_root_part() {
  if (auto st = zjhost::enter("CONTEXT_ask_root_part")) return NULL_TAG;
  auto& s = zjhost::parts();
  return s.root != NULL_TAG ? s.root : s.work;
}

// Creates a part and makes it both the work part and the root part. The output is nulled first, so
// a call that ends early or raises leaves no stale tag in it.
void BASE_new_display_part(const char* name, bool inch, tag_t* part) {
  if (part != nullptr) *part = NULL_TAG;
  if (zjhost::enter_j("BASE_new_display_part", name, inch)) return;
  // Has to come before create_part, which builds a std::string from the name and cannot take a
  // null pointer.
  if (name == nullptr || name[0] == '\0') ERROR_raise("zjhost/part", __LINE__, 641018, "%s", "no part name");
  tag_t made = zjhost::create_part(name);
  zjhost::find_part(made)->units_ = inch ? 1 : 0;
  CONTEXT_set_work_part(made);
  // Sets the root explicitly, so a later change of work part no longer moves it.
  zjhost::parts().root = made;
  if (part != nullptr) *part = made;
}

// NULL_TAG removes the separate root, after which CONTEXT_ask_root_part answers with the work part
// again.
void CONTEXT_set_root_part(tag_t part) {
  if (auto st = zjhost::enter("CONTEXT_set_root_part", part)) return;
  if (part != NULL_TAG && zjhost::need_part("CONTEXT_set_root_part", part) == nullptr) return;
  zjhost::parts().root = part;
}

// The result lives in the store and is overwritten by the next call, so a caller that needs two
// names must copy the first.
const char* PART_name_for_display(const char* name, int mode) {
  if (auto st = zjhost::enter("PART_name_for_display", name, mode)) return "";
  auto& s = zjhost::parts();
  if (name == nullptr) {
    misuse(zjhost::kStrictBadArgument, "PART_name_for_display: null name");
    s.display_name.clear();
    return s.display_name.c_str();
  }
  // Another mode is reported, but the name is then worked out in the same way.
  if (mode != 0) misuse(zjhost::kStrictBadArgument, "PART_name_for_display: mode %d", mode);
  std::string full(name);
  std::size_t slash = full.find_last_of('/');
  // Everything after the last slash: "/a/b/c.prt" gives "c.prt", a name without a slash is kept
  // whole, and "a/" gives an empty string. A backslash does not separate here, unlike in
  // PART_get_stripped_leaf.
  s.display_name = slash == std::string::npos ? full : full.substr(slash + 1);
  return s.display_name.c_str();
}

void PART__save_bounding_box(tag_t part, tag_t body) { zjhost::enter_j("PART__save_bounding_box", part, body); }

void MASSPR_set_uos_from_defaults(tag_t part_record) {
  zjhost::enter_j("MASSPR_set_uos_from_defaults", part_record);
}

logical cdUIQJ75LightWeightEnabled() {
  if (auto st = zjhost::enter("cdUIQJ75LightWeightEnabled")) return *st != 0;
  return zjhost::parts().lightweight;
}

logical REFSET_auto_add_comps_default() {
  if (auto st = zjhost::enter("REFSET_auto_add_comps_default")) return *st != 0;
  return zjhost::parts().refset_auto_add;
}

// The tag is stored unchecked. wcs_frame copes with one that has no frame by falling back to the
// identity.
void WCS_set_tag(tag_t wcs) {
  if (auto st = zjhost::enter("WCS_set_tag", wcs)) return;
  zjhost::parts().wcs = wcs;
}

tag_t WCS_ask_tag() {
  if (auto st = zjhost::enter("WCS_ask_tag")) return NULL_TAG;
  return zjhost::parts().wcs;
}

namespace {
// The coordinate system's frame; the identity at the origin when it has none.
void wcs_frame(double matrix[9], double origin[3]) {
  // Indices 0, 4 and 8 are the diagonal of the 3 by 3 matrix, so this writes the identity.
  for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
  for (int i = 0; i < 3; ++i) origin[i] = 0.0;
  const tag_t wcs = zjhost::parts().wcs;
  if (wcs == NULL_TAG) return;
  // Filled with zeros so that a missing hook, or one that writes nothing, can be told from a real
  // frame: no rotation matrix is all zeros. The outputs keep the identity and zero origin in that
  // case.
  double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, o[3] = {0, 0, 0};
  if (part_hooks().csys_frame != nullptr) part_hooks().csys_frame(&wcs, m, o);
  if (std::all_of(m, m + 9, [](double v) { return v == 0.0; })) return;
  std::copy(m, m + 9, matrix);
  std::copy(o, o + 3, origin);
}
}  // namespace

// The frame is read as a whole and the matrix thrown away, so origin and matrix always come from
// the same rule. An early exit still fills in the zero origin.
void WCS_ask_origin(double origin[3]) {
  double matrix[9];
  if (zjhost::enter("WCS_ask_origin")) {
    for (int i = 0; i < 3; ++i) origin[i] = 0.0;
    return;
  }
  wcs_frame(matrix, origin);
}

void WCS_ask_matrix(double matrix[9]) {
  double origin[3];
  if (zjhost::enter("WCS_ask_matrix")) {
    for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
    return;
  }
  wcs_frame(matrix, origin);
}

namespace Orv {
// Initialisers in one source file run in order of definition, so part_class() has already
// registered this name, with the same parent, when this line runs.
OM::ClassId PART_partClassId = zjhost::register_host_class("Orv::PART_part", "Orv::OM::TaggedObject");
}  // namespace Orv

// ---------------------------------------------------------------------------
// Loading a part for a merge, the update lock, callback lists, merge services
// ---------------------------------------------------------------------------
struct CALLBACK_list_s {
  // Each function with the client pointer it is to be given back, in order of registration. The
  // list does not own the client data.
  std::vector<std::pair<CALLBACK_function_t, void*>> functions;
};

namespace zjhost {
namespace {
struct MergeState {
  bool update_locked = false;
};
MergeState& merge_state() {
  static MergeState* s = new MergeState;
  return *s;
}
CALLBACK_list_s merge_part_list;
CALLBACK_list_s merge_instance_list;
// Also releases the update lock, which clear_callbacks leaves as it is.
void reset_merge_services() {
  merge_state() = MergeState{};
  merge_part_list.functions.clear();
  merge_instance_list.functions.clear();
}
const bool merge_registered = (register_reset_hook("part merge services", &reset_merge_services), true);

// Runs a recorded service and returns the int answer a test queued.
template <class... A>
long long answer(const char* name, long long fallback, const A&... args) {
  if (auto st = enter_j(name, args...)) return *st;
  return answers().pop_int(name, fallback);
}

// The part goes with its entities, its record-manager part and its occurrence part.
void drop_part(tag_t part) {
  Orv::PART_part* p = find_part(part);
  if (p == nullptr) return;
  // Both tags are read now because p dangles once the part is destroyed below.
  const tag_t rm_part = p->rm_part_;
  const tag_t occ_part = p->occ_part_;
  for (tag_t e : rm::entities_of_part(rm_part)) rm::delete_entity(e);
  // The part's destructor takes it out of the store and clears the work and root tags if they name
  // it.
  destroy_object(part);
  destroy_object(rm_part);
  destroy_object(occ_part);
}

// A part file loaded for a merge: on every way out the work part and the current
// revision are as they were, and a part the reader made is dropped unless it is the
// one loaded.
class LoadScope {
 public:
  // Notes the parts present now; any part found later that is not in this copy counts as made
  // during the load.
  LoadScope() : work_(parts().work), revision_(revins), loaded_(parts().order) {}
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;
  ~LoadScope() {
    // Collected before any is dropped, because drop_part shrinks the very list being walked.
    std::vector<tag_t> made;
    for (tag_t p : parts().order)
      if (p != kept_ && std::find(loaded_.begin(), loaded_.end(), p) == loaded_.end()) made.push_back(p);
    // Newest first, so a part goes before the ones that were there when it was made.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      // An exception leaving a destructor would end the program, so each drop is guarded, and one
      // that fails does not keep the others from being tried.
      try {
        drop_part(*it);
      } catch (...) {  // the load's own failure is the one the caller hears of
      }
    }
    // Comes after the drops, since destroying a part that is the work part clears the tag. Written
    // directly, without the checks and entry call of CONTEXT_set_work_part.
    parts().work = work_;
    revins = revision_;
  }
  // Without this call every part made within the scope is dropped. Keeping a part does not make it
  // the work part: that is restored either way.
  void keep(tag_t part) { kept_ = part; }

 private:
  tag_t work_;
  int revision_;
  std::vector<tag_t> loaded_;
  tag_t kept_ = NULL_TAG;
};
}  // namespace
void clear_callbacks() {
  merge_part_list.functions.clear();
  merge_instance_list.functions.clear();
}
}  // namespace zjhost

// Handles to the two static lists. CALLBACK_call_list recognises a list by comparing against these
// addresses.
CALLBACK_list_t PART_merge_part_reason = &zjhost::merge_part_list;
CALLBACK_list_t PART_merge_instance_reason = &zjhost::merge_instance_list;

// Registering the same pair twice makes it run twice, and a reset or clear_callbacks removes it.
void CALLBACK_register(CALLBACK_list_t list, CALLBACK_function_t function, void* client) {
  if (list == nullptr || function == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CALLBACK_register: null list or function");
    return;
  }
  list->functions.emplace_back(function, client);
}

void CALLBACK_call_list(CALLBACK_list_t list, void* data) {
  const char* name = list == PART_merge_part_reason      ? "PART_merge_part_reason"
                     : list == PART_merge_instance_reason ? "PART_merge_instance_reason"
                                                          : "other";
  if (auto st = zjhost::enter_j("CALLBACK_call_list", name)) return;
  if (list == nullptr) return;
  // Growing the vector would invalidate the loop's position, so a copy is walked; a function
  // registered meanwhile runs from the next call on.
  auto functions = list->functions;  // a callback may register further ones
  for (auto& f : functions) f.first(data, f.second);
}

void PART_init_load_status(ZF_PART_load_status_s* status) {
  if (status == nullptr) return;
  *status = ZF_PART_load_status_s{};
}

// Gives the part already loaded under this file name, or else reads the file through the reader
// hook. A failed load still returns 0: the caller learns of it from the status and a NULL_TAG
// part. The status is added to, not cleared, so PART_init_load_status has to come first.
int PART_load(const char* file_name, int options, tag_t* part, ZF_PART_load_status_s* status) {
  if (auto st = zjhost::enter_j("PART_load", file_name, options)) return *st;
  if (part == nullptr || status == nullptr || file_name == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PART_load: null argument");
    return 0;
  }
  *part = NULL_TAG;
  auto add_code = [&](int code) {
    // Codes beyond the sixteenth are dropped without notice.
    if (status->n_statuses < 16) status->statuses[status->n_statuses++] = code;
  };
  for (tag_t p : zjhost::all_parts()) {
    const Orv::PART_part* pp = zjhost::find_part(p);
    // Names are compared as they are written, so two spellings of one path count as two files. If
    // several parts bear the name, the last created is taken.
    if (pp != nullptr && pp->file_name_ == file_name) *part = p;
  }
  if (*part == NULL_TAG) {
    // Loading for a merge leaves the session's work part, current revision and loaded
    // parts as they were, whether the reader gives a part, refuses the file or raises
    // (a source whose conversion on load fails): a part it made is then dropped.
    zjhost::LoadScope scope;
    std::ifstream in(file_name, std::ios::binary);
    // (Read block by block: storage refused on the way leaves as std::bad_alloc, where a
    // copy of the stream's buffer would stop short and pass for the whole file.)
    std::string text;
    char block[1 << 16];
    // The last block is usually short, which puts the stream in a failed state although bytes
    // arrived; gcount lets them through. A file of 100000 bytes comes as 65536 and then 34464, and
    // the loop ends on the next test.
    while (in && (in.read(block, sizeof block) || in.gcount() > 0))
      text.append(block, static_cast<std::size_t>(in.gcount()));
    std::string error, detail;
    if (in.bad() || !in.is_open())
      error = "cannot read the file";
    else if (part_hooks().reader == nullptr)
      error = "no reader of part files";
    else
      *part = part_hooks().reader(text, &error, &detail);
    if (*part != NULL_TAG) {
      // Recorded so that the next load of the same name finds this part instead of reading the
      // file again.
      if (Orv::PART_part* pp = zjhost::find_part(*part)) pp->file_name_ = file_name;
      // Needed before the scope ends, or the part just loaded would be dropped with the rest.
      scope.keep(*part);
    } else {
      status->failed = 1;
      add_code(641110);
      ERROR_lprintf("PART_load: %s: %s\n", file_name, error.c_str());
      // The JSON parser's own wording, when it found the fault, on a line of its own.
      if (!detail.empty()) ERROR_lprintf("PART_load: %s: in detail: %s\n", file_name, detail.c_str());
    }
  }
  // Takes queued codes until a 0, which is also what an empty queue gives.
  for (long long c; (c = zjhost::answers().pop_int("PART_load.status", 0)) != 0;) add_code(static_cast<int>(c));
  if (zjhost::answers().pop_int("PART_load.failed", 0) != 0) status->failed = 1;
  // Hides the part from the caller only: the scope has ended by now, so a part that was loaded
  // stays in the session.
  if (zjhost::answers().pop_int("PART_load.no_part", 0) != 0) *part = NULL_TAG;
  return 0;
}

void PART_process_load_status(const char* file_name, int mode, ZF_PART_load_status_s* status) {
  zjhost::enter_j("PART_process_load_status", file_name, mode, status == nullptr ? 0 : status->n_statuses);
}

// No part is made: the output is set to NULL_TAG on every path and only the yes or no comes from
// the queue.
logical PART__load_foreign_part_for_merge(Orv::Part::Foreign::MergeData* data, tag_t* part) {
  long long a = zjhost::answer("PART__load_foreign_part_for_merge", 0, data == nullptr ? nullptr : data->file_name);
  if (part != nullptr) *part = NULL_TAG;
  return a != 0;
}


logical PART_ask_enforce_piece_part(tag_t part) {
  return zjhost::answer("PART_ask_enforce_piece_part", 0, part) != 0;
}

// The queued number decides the outcome: 3 gives three families, 0 none, and -5 returns 5 as a
// failure with the count 0 and the array null.
int PART_ask_families(tag_t part, int* count, tag_t** families) {
  long long n = zjhost::answer("PART_ask_families", 0, part);
  *count = 0;
  *families = nullptr;
  if (n < 0) return static_cast<int>(-n);  // a queued negative count is a failure code
  if (n > 0) {
    *families = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * static_cast<std::size_t>(n)));
    if (*families == nullptr) return SM_ERROR_NO_MEMORY;
    // Consecutive made-up tags that match no created family; a count of 3 gives 900000, 900001 and
    // 900002.
    for (long long i = 0; i < n; ++i) (*families)[i] = static_cast<tag_t>(900000 + i);
    *count = static_cast<int>(n);
  }
  return 0;
}

void FAM_delete_family(tag_t family) { zjhost::enter_j("FAM_delete_family", family); }
void PART_del_incomplete_all_mod_data(tag_t part) { zjhost::enter_j("PART_del_incomplete_all_mod_data", part); }
void PART_set_modified(tag_t part) {
  if (auto st = zjhost::enter_j("PART_set_modified", part)) return;
  if (Orv::PART_part* p = zjhost::find_part(part)) p->modified_ = true;
}
void PART_merge_latent_bodies(tag_t target, tag_t source) {
  zjhost::enter_j("PART_merge_latent_bodies", target, source);
}
void PART__delete_foreign_part(tag_t part) { zjhost::enter_j("PART__delete_foreign_part", part); }
// Gives the tag back unchanged when it names a part; otherwise it reports the misuse and gives
// NULL_TAG.
tag_t PART__ask_non_null_part(tag_t part) {
  if (auto st = zjhost::enter("PART__ask_non_null_part", part)) return NULL_TAG;
  return zjhost::need_part("PART__ask_non_null_part", part) == nullptr ? NULL_TAG : part;
}
void PART__delete_part_object(tag_t part) {
  if (auto st = zjhost::enter_j("PART__delete_part_object", part)) return;
  if (zjhost::need_part("PART__delete_part_object", part) != nullptr) zjhost::drop_part(part);
}
void PART_set_merged_part_mesw(int units) { zjhost::enter_j("PART_set_merged_part_mesw", units); }

// The file name without directory and last extension, as a new copy: "/w/a.b.prt" gives "a.b".
// Both kinds of slash separate. A null name gives null.
char* PART_get_stripped_leaf(const char* file_name) {
  if (auto st = zjhost::enter_j("PART_get_stripped_leaf", file_name)) return nullptr;
  if (file_name == nullptr) return nullptr;
  std::string s = file_name;
  std::size_t slash = s.find_last_of("/\\");
  // The directory goes first, so that a dot in it is not taken for an extension: "/v1.2/part"
  // gives "part".
  if (slash != std::string::npos) s = s.substr(slash + 1);
  std::size_t dot = s.rfind('.');
  // A dot in first place starts the name rather than an extension, so ".prt" stays whole.
  if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
  return zjhost::detail::copied_or_raise(SM_string_copy(s.c_str()));
}
int ZJMGR_patt_part_for_display(const char* name) {
  return static_cast<int>(zjhost::answer("ZJMGR_patt_part_for_display", 0, name));
}
void PART_foreign_wipe_jt_association(tag_t entity) { zjhost::enter_j("PART_foreign_wipe_jt_association", entity); }
void PART_PMI_post_process_merge(tag_t entity) { zjhost::enter_j("PART_PMI_post_process_merge", entity); }
// The name is made from the kind alone, such as "partition_3" for kind 3, whatever tag the queue
// answers with.
tag_t PART_create_partition(tag_t part, int kind, char** name) {
  long long file = zjhost::answer("PART_create_partition", 0, part, kind);
  if (name != nullptr) *name = zjhost::detail::copied_or_raise(SM_sprintf("partition_%d", kind));
  return static_cast<tag_t>(file);
}
void MASSPR_part_changed(tag_t part) { zjhost::enter_j("MASSPR_part_changed", part); }

// Returns the former state for the caller to hand to UPDATE_set_lock_state afterwards. The lock is
// a flag and not a count, so an inner user that simply unlocks would also unlock for the outer
// one.
logical UPDATE_lock() {
  if (auto st = zjhost::enter("UPDATE_lock")) return false;
  bool was = zjhost::merge_state().update_locked;
  zjhost::merge_state().update_locked = true;
  return was;
}
logical UPDATE_ask_lock_state() {
  if (auto st = zjhost::enter("UPDATE_ask_lock_state")) return false;
  return zjhost::merge_state().update_locked;
}
void UPDATE_set_lock_state(logical locked) {
  if (auto st = zjhost::enter("UPDATE_set_lock_state", static_cast<bool>(locked))) return;
  zjhost::merge_state().update_locked = locked;
}
// Deletes as UPDATE_do_update does, but leaves the list of objects to update untouched for a later
// update.
void UPDATE_do_delete_no_update() {
  if (auto st = zjhost::enter_j("UPDATE_do_delete_no_update")) return;
  auto& s = zjhost::parts();
  std::vector<tag_t> doomed;
  doomed.swap(s.to_delete);
  s.logged.clear();
  for (tag_t t : doomed) {
    if (zjhost::rm::find_entity(t) != nullptr)
      zjhost::rm::delete_entity(t);
    else
      zjhost::destroy_object(t);
  }
}
// Takes any tag, without the test for a living object that UPDATE_log_entity_to_update makes, and
// adds it to the same list.
void UPDATE_log_object_to_update(tag_t object) {
  if (auto st = zjhost::enter("UPDATE_log_object_to_update", object)) return;
  zjhost::parts().to_update.push_back(object);
}

// ---------------------------------------------------------------------------
// The update log's object queries of the QJ7.0 step.
// ---------------------------------------------------------------------------
logical UPDATE_is_object_logged(tag_t object) {
  // Asks about the update list only; an object logged for deletion is found by
  // UPDATE_is_entity_logged_to_delete.
  if (auto st = zjhost::enter("UPDATE_is_object_logged", object)) return *st != 0;
  const auto& list = zjhost::parts().to_update;
  return std::find(list.begin(), list.end(), object) != list.end();
}

// Takes out every copy of the object, as UPDATE_unlog_entity does. The flag is passed to the entry
// call and does not change what is removed.
void UPDATE_unlog_object(tag_t object, logical flag) {
  if (zjhost::enter_j("UPDATE_unlog_object", object, flag)) return;
  auto& list = zjhost::parts().to_update;
  list.erase(std::remove(list.begin(), list.end(), object), list.end());
}
