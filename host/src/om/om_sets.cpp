// Object manager of the host stand-in: the part merge's tag maps, auto sets, name sets
// and files, and the routing conversion's tag maps, referencers and object printing.
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "system/hand_out.h"
#include "tag_flags.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

using Orv::OM::ClassId;
using Orv::OM::Object;

namespace {
// A null object gives NULL_TAG, so an entry point can pass its argument to enter before
// check_object has looked at it.
tag_t tag_of(const Object* object) { return object == nullptr ? NULL_TAG : object->tag_; }
Object* lookup(tag_t tag) { return zjhost::object_of_tag(tag); }
// When misuse returns, false tells the caller to leave with its empty answer; the caller must not
// go on to use the pointer.
bool check_object(const char* fn, const Object* object) {
  if (object != nullptr) return true;
  zjhost::misuse(zjhost::kStrictBadArgument, "%s: null object", fn);
  return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// Part merge: tag maps, auto sets, name sets, names, files
// ---------------------------------------------------------------------------
struct OM_tag_int_map_s {
  std::unordered_map<tag_t, int> values;
};
struct ES_name_set_s {
  std::unordered_set<std::string> names;
  zjhost::TagFlags entities;  // entities entered (the view repair's sets)
};

void ES_insert_entity_into_name_set(ES_name_set_s* set, tag_t entity) {
  if (zjhost::enter("ES_insert_entity_into_name_set", entity)) return;
  if (set != nullptr) set->entities.insert(entity);
}
// A name set knows an entity by its name: the entity itself when it was entered, else
// the first entity entered (lowest tag) that bears the same name now. An unnamed entity
// is known only when entered.
tag_t ES_lookup_entity_in_name_set(const ES_name_set_s* set, tag_t entity) {
  if (zjhost::enter("ES_lookup_entity_in_name_set", entity)) return NULL_TAG;
  if (set == nullptr) return NULL_TAG;
  if (set->entities.count(entity)) return entity;
  const std::string name = Orv::OM::UserObjectName::Get(entity);
  if (name.empty()) return NULL_TAG;
  tag_t known = NULL_TAG;
  // Nothing is assumed about the order of the objects found: with 40 and 12 both entered under the
  // name, asking for 90 answers 12 whichever comes first. Bearers of the name that were never
  // entered are passed over.
  for (tag_t t : zjhost::objects_named(name))
    if (set->entities.count(t) && (known == NULL_TAG || t < known)) known = t;
  return known;
}

namespace {
struct MergeOm {
  std::unordered_map<std::string, int> array_lengths;  // "tag attribute" -> length
  int open_maps = 0;
  int open_name_sets = 0;
};
// Made at first use and never destroyed, so registrations running during static initialization and
// calls made late at exit both find it usable.
MergeOm& merge_om() {
  static MergeOm* m = new MergeOm;
  return *m;
}
// A reset forgets the array lengths only. The open counts stay, because maps and name sets belong
// to their callers: zeroing a count while one map is open would take it to -1 when that map is
// deleted.
[[maybe_unused]] const bool kMergeOmRegistered =
    (zjhost::register_reset_hook("om merge", [] { merge_om().array_lengths.clear(); }), true);
}  // namespace

OM_tag_int_map_t OM_create_tag_int_map() {
  if (zjhost::enter_j("OM_create_tag_int_map")) return nullptr;
  ++merge_om().open_maps;
  return new OM_tag_int_map_s;
}
void OM_tag_int_map_insert(OM_tag_int_map_t map, tag_t tag, int value) {
  if (map != nullptr) map->values[tag] = value;
}
int OM_tag_int_map_size(OM_tag_int_map_t map) { return map == nullptr ? 0 : static_cast<int>(map->values.size()); }
void OM_delete_tag_int_map(OM_tag_int_map_t map) {
  // A service that gives something back reports an error only after its work.
  std::optional<int> status;
  // Holds what enter_j throws until the map is freed; letting it out at once would leak the map
  // and leave the count one too high.
  std::exception_ptr error;
  try {
    status = zjhost::enter_j("OM_delete_tag_int_map");
  } catch (...) {
    error = std::current_exception();
  }
  // No status means that enter_j either let the call through or threw, and the map goes in both
  // cases. A status that was returned leaves the map alive and counted.
  if (!status && map != nullptr) {
    --merge_om().open_maps;
    delete map;
  }
  if (error) std::rethrow_exception(error);
}

int zjhost::live_tag_int_maps() { return merge_om().open_maps; }

Orv::OM::AutoSet* Orv::OM::AutoSetFactory::create() {
  if (zjhost::enter_j("Orv::OM::AutoSetFactory::create")) return nullptr;
  return OM_create_tag_set(nullptr);
}
Orv::OM::AutoSet* OM_create_auto_set() {
  if (zjhost::enter_j("OM_create_auto_set")) return nullptr;
  return OM_create_tag_set(nullptr);
}
void OM_ask_auto_set_members(Orv::OM::AutoSet* set, int* count, tag_t** members) {
  *count = 0;
  *members = nullptr;
  // The outputs are already cleared here, so each early return leaves a count of 0 and a null
  // array. Neither output pointer may be null.
  if (zjhost::enter("OM_ask_auto_set_members", tag_of(set))) return;
  if (!check_object("OM_ask_auto_set_members", set)) return;
  // Tags whose objects are gone are left out of the answer but stay in the set, so the count can
  // be smaller than the set's own. The order of the members is kept.
  std::vector<tag_t> live;
  for (tag_t t : set->members)
    if (lookup(t) != nullptr) live.push_back(t);
  if (live.empty()) return;
  zjhost::detail::hand_out(live, count, members);
}
bool OM_is_in_tag_set(const Orv::OM::TagSet* set, tag_t tag) { return set != nullptr && set->index.count(tag) != 0; }
// A status from enter is itself the answer, any nonzero value reading as true; the set is
// consulted only without one. A null set has no members.
logical OM_is_member_of_tag_set(Orv::OM::TagSet* set, tag_t tag) {
  if (auto st = zjhost::enter("OM_is_member_of_tag_set", tag)) return *st != 0;
  return OM_is_in_tag_set(set, tag);
}

void OM_merge_rogs(tag_t target_occ_part, tag_t source_occ_part) {
  zjhost::enter_j("OM_merge_rogs", target_occ_part, source_occ_part);
}
void TAG_apply_to_tags_in_file(tag_t rm_part, TAG_visitor_t visitor, void* data) {
  if (zjhost::enter_j("TAG_apply_to_tags_in_file", rm_part)) return;
  // The visitor returns true to go on and false to stop, the opposite of the callback of
  // OM_for_all_in_tag_set.
  if (visitor == nullptr) return;
  for (tag_t t : zjhost::rm::entities_of_part(rm_part))
    if (!visitor(t, data)) break;
}
int TAG_ask_sub_file_id_of_tag(tag_t tag) {
  if (auto st = zjhost::enter("TAG_ask_sub_file_id_of_tag", tag)) return *st;
  return 0;
}
void PN_notify_object_created(tag_t object) { zjhost::enter_j("PN_notify_object_created", object); }
int OM_count_referencing_top_objects(tag_t object, Orv::OM::ClassId cls) {
  if (auto st = zjhost::enter("OM_count_referencing_top_objects", object, cls)) return *st;
  const Orv::OM::Object* o = lookup(object);
  if (o == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "OM_count_referencing_top_objects: tag %u names no object", object);
    return 0;
  }
  return static_cast<int>(zjhost::referencing_top_objects(o, cls).size());
}
void OM_set_two_way_tag(tag_t object, const char* attribute, tag_t value) {
  zjhost::enter_j("OM_set_two_way_tag", object, attribute, value);
}

namespace {
// Owners of the values of two-way pointers: value tag -> owner tag.
std::unordered_map<tag_t, tag_t>& two_way_owners() {
  // Both sides are tags rather than pointers, so an owner deleted meanwhile is noticed when its
  // tag no longer looks up to an object, and no pointer is left dangling.
  static auto* m = new std::unordered_map<tag_t, tag_t>;
  return *m;
}
[[maybe_unused]] const bool kTwoWayRegistered =
    (zjhost::register_reset_hook("om two-way pointers", [] { two_way_owners().clear(); }), true);

// A saved part keeps the owner of the value of each two-way pointer (the pointer
// itself is one of the owner's attributes): a link on the value.
zjhost::saved::json two_way_owner_value(tag_t value, const zjhost::saved::Codec& codec) {
  // A null value stands for no owner: none recorded, or one whose object is gone.
  auto it = two_way_owners().find(value);
  if (it == two_way_owners().end() || lookup(it->second) == nullptr) return nullptr;
  zjhost::saved::json link = codec.link(it->second);
  // An owner outside the part is none the part can name again.
  return link["tag"].is_null() ? zjhost::saved::json() : link;
}
void read_two_way_owner(tag_t value, const zjhost::saved::json& v, const zjhost::saved::Codec& codec) {
  // The owner is checked before the map is touched, so a bad link throws without leaving an entry
  // for the value.
  const tag_t owner = codec.tag(v);
  if (owner == NULL_TAG) throw zjhost::saved::BadValue("the owner of a two-way pointer must be a link to an object");
  two_way_owners()[value] = owner;
}
[[maybe_unused]] const bool kTwoWaySaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item, {"two_way_owner", &two_way_owner_value, &read_two_way_owner});
}  // namespace

void OM_set_two_way_pointer(Orv::OM::Object* object, const Orv::OM::AttributeId& att, Orv::OM::Object* value) {
  // The arguments are worked out before the null check below, so each pointer needs its own guard
  // here.
  if (zjhost::enter_j("OM_set_two_way_pointer", object != nullptr ? object->GetTag() : NULL_TAG,
                      att.member != nullptr ? att.member : "", value != nullptr ? value->GetTag() : NULL_TAG))
    return;
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_set_two_way_pointer: null object");
    return;
  }
  OM_set_pointer(object, att, value);
  // A value has one owner at a time: if A and then B point to the same value, B is the owner
  // recorded.
  if (value != nullptr) two_way_owners()[value->GetTag()] = object->GetTag();
}
Orv::OM::Object* OM_ask_two_way_owner(const Orv::OM::Object* value) {
  if (value == nullptr) return nullptr;
  auto it = two_way_owners().find(value->GetTag());
  return it == two_way_owners().end() ? nullptr : lookup(it->second);
}
void OM_vset_array_length(tag_t object, const char* attribute, int length) {
  if (zjhost::enter_j("OM_vset_array_length", object, attribute, length)) return;
  // The key joins the tag and the attribute with a space, as in "57 points"; a null attribute
  // shares the key of an empty one. OM_ask_array_length must build the key in the same way to find
  // the length.
  merge_om().array_lengths[std::to_string(object) + " " + (attribute == nullptr ? "" : attribute)] = length;
}
int OM_ask_array_length(tag_t object, const char* attribute) {
  auto& m = merge_om().array_lengths;
  auto it = m.find(std::to_string(object) + " " + (attribute == nullptr ? "" : attribute));
  // -1 means that no length was set, which keeps it apart from a stored length of 0.
  return it == m.end() ? -1 : it->second;
}
void TAG_establish_file(tag_t file, const char* name) { zjhost::enter_j("TAG_establish_file", file, name); }
void OM_import_file(tag_t root, tag_t old_root) { zjhost::enter_j("OM_import_file", root, old_root); }
void OM_set_file_head(tag_t object, tag_t head) { zjhost::enter_j("OM_set_file_head", object, head); }
void OM_delete_imported_root_object(tag_t root) { zjhost::enter_j("OM_delete_imported_root_object", root); }
logical SO_is_subclass(tag_t object) {
  if (auto st = zjhost::enter("SO_is_subclass", object)) return *st != 0;
  Object* o = lookup(object);
  // Compares the start of the class name only, so a name with this text further in does not count.
  return o != nullptr && zjhost::class_name(o->class_id_).find("Orv::SO_") == 0;
}

ES_name_set_t ES_create_name_set() {
  if (zjhost::enter("ES_create_name_set")) return nullptr;
  ++merge_om().open_name_sets;
  return new ES_name_set_s;
}
void ES_add_to_name_set(ES_name_set_t set, const char* name) {
  if (set != nullptr && name != nullptr && *name != '\0') set->names.insert(name);
}
logical ES_exists_in_name_set(ES_name_set_t set, const char* name) {
  return set != nullptr && name != nullptr && set->names.count(name) != 0;
}
void ES_delete_name_set(ES_name_set_t set) {
  if (set == nullptr) return;
  --merge_om().open_name_sets;
  delete set;
}
// Makes the entity's name unique within the set and enters it there. An unnamed entity is left
// alone and enters nothing.
void ES_declash_entity_name(tag_t entity, ES_name_set_t set, char separator, const char* string) {
  if (zjhost::enter_j("ES_declash_entity_name", entity, std::string(1, separator), string)) return;
  if (set == nullptr || string == nullptr) return;
  std::string name = Orv::OM::UserObjectName::Get(entity);
  if (name.empty()) return;
  // When the string is just the separator, a free name is kept as it is, and a taken one always
  // gets a number. Any other string is added even if the name itself is free.
  bool plain = std::string(1, separator) == string;
  if (plain && set->names.count(name) == 0) {
    set->names.insert(name);
    return;
  }
  // The base ends at the first separator, or is the whole name if there is none. With '_' and "_",
  // a taken "rib_3" gives the base "rib" and then tries "rib_1", "rib_2" and so on.
  std::string base = name.substr(0, name.find(separator));
  std::string candidate = base + string;
  // In the plain case the loop runs at least once, so a bare "rib_" is never used. With "_old",
  // "rib" becomes "rib_old" if that is free, else "rib_old1".
  for (int k = 1; plain || set->names.count(candidate) != 0; ++k) {
    candidate = base + string + std::to_string(k);
    if (set->names.count(candidate) == 0) break;
  }
  // Entered so that the next entity declashed against this set finds the name taken.
  set->names.insert(candidate);
  Orv::OM::UserObjectName::Set(entity, candidate);
}

void Orv::Attr::UserName::Set(tag_t object, const std::string& name) {
  if (zjhost::enter_j("Orv::Attr::UserName::Set", object, name)) return;
  Orv::OM::UserObjectName::Set(object, name);
}
// Replaces one character by one, so the length stays the same, but different names can meet: "a b"
// and "a/b" both give "a_b".
std::string Orv::TemporaryFileNameUString(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == ' ' || c == '/' || c == '\\' || c == ':') c = '_';
  return out;
}
bool Orv::TemporaryNameLength(const std::string& name, int limit) {
  // Counts bytes, not characters, and the limit itself still fits.
  return static_cast<int>(name.size()) <= limit;
}
std::string Orv::TemporaryNameUString(const char* buffer) { return buffer == nullptr ? std::string() : buffer; }
void TemporaryNameString::Write(const std::string& name, char* buffer, int size) {
  // A size of 0 must stop here: size - 1 would turn into a huge unsigned length below.
  if (buffer == nullptr || size <= 0) return;
  // One byte is kept for the terminator. The bytes 6E C3 A9 with size 3 give n = 2; the byte
  // there, A9, continues a sequence, so n drops to 1 and only 6E is written, not half a character.
  std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
  // Never end inside a UTF-8 sequence: step back over continuation bytes.
  if (n < name.size())
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
}

void OM_check_world() { zjhost::enter_j("OM_check_world"); }

// ---------------------------------------------------------------------------
// Tag maps, referencers and object printing (routing)
// ---------------------------------------------------------------------------
Orv::OM::TagMap::~TagMap() = default;

namespace {
ClassId tag_map_class() {
  // The class is registered once, by whichever comes first: the constant below at startup or a map
  // created earlier during static initialization.
  static const ClassId cls = zjhost::register_host_class("Orv::OM::TagMap", "Orv::OM::TaggedObject");
  return cls;
}
[[maybe_unused]] const ClassId kTagMapClass = tag_map_class();
}  // namespace

Orv::OM::TagMap* OM_create_tag_map() {
  if (zjhost::enter("OM_create_tag_map")) return nullptr;
  auto map = std::make_unique<Orv::OM::TagMap>();
  // Taken before the move, which leaves the unique_ptr null; the object manager owns the map from
  // then on.
  Orv::OM::TagMap* raw = map.get();
  zjhost::adopt_object(std::move(map), tag_map_class());
  return raw;
}

void OM_insert_into_tag_map(Orv::OM::TagMap* map, tag_t key, tag_t value) {
  if (zjhost::enter("OM_insert_into_tag_map", tag_of(map), key, value)) return;
  if (!check_object("OM_insert_into_tag_map", map)) return;
  // A key is listed only when it is new, so keys holds each one once in order of first insertion.
  // Inserting 5 to 9, 3 to 9, then 5 to 1 leaves the keys 5, 3 and the value 1 for 5.
  if (map->values.emplace(key, value).second)
    map->keys.push_back(key);
  else
    map->values[key] = value;
}

tag_t OM_lookup_in_tag_map(const Orv::OM::TagMap* map, tag_t key) {
  if (zjhost::enter("OM_lookup_in_tag_map", tag_of(map), key)) return NULL_TAG;
  if (!check_object("OM_lookup_in_tag_map", map)) return NULL_TAG;
  auto it = map->values.find(key);
  // NULL_TAG answers both for a missing key and for a key stored with that value.
  return it == map->values.end() ? NULL_TAG : it->second;
}

void OM_flatten_tag_map_keys(const Orv::OM::TagMap* map, int* count, tag_t** keys) {
  *count = 0;
  *keys = nullptr;
  if (zjhost::enter("OM_flatten_tag_map_keys", tag_of(map))) return;
  if (!check_object("OM_flatten_tag_map_keys", map)) return;
  zjhost::detail::hand_out(map->keys, count, keys);
}

void OM_ask_referencing_objects(const Object* object, int* count, tag_t** tags) {
  // Either output may be null here, unlike in OM_flatten_tag_map_keys.
  if (count != nullptr) *count = 0;
  if (tags != nullptr) *tags = nullptr;
  if (zjhost::enter("OM_ask_referencing_objects", tag_of(object))) return;
  OM_ask_referencing_top_objects(object, 0, count, tags);
}

void OM_error_print_object(const Object* object) {
  zjhost::enter_j("OM_error_print_object", tag_of(object));
}

void OM_for_all_in_tag_set(Orv::OM::TagSet* set, OM_tag_set_fn fn, void* data) {
  if (zjhost::enter("OM_for_all_in_tag_set") || set == nullptr) return;
  // With the copy, members the callback removes are still visited and those it adds are not.
  const std::vector<tag_t> members = set->members;  // the callback may change the set
  for (tag_t member : members)
    if (fn(member, data)) return;
}
