// Object manager of the stand-in: integer maps and string-object maps (routing
// lists), the string hash and the replacement of a range of a tag array.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
// Builds and registers the two map classes, saves and restores their entries, and offers the calls
// that work on them, along with a string hash and a splice for tag arrays. Class ids, constructors
// and saved-state members are set up by static initializers, before any call needs them. A
// string-object map keeps its entries in an ordered list beside a single-key index; lookups
// rebuild the index when its recorded count differs from the list's, and insertion extends both
// together. The saved-state readers fill a local container first and replace the map's entries
// only once all the input is accepted.
template <class T>
Orv::OM::Object* construct(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) T;
}
}  // namespace

Orv::OM::IntMap::~IntMap() = default;
Orv::OM::StringObjectMap::~StringObjectMap() = default;

Orv::OM::ClassId OM_int_map_cClassId = zjhost::register_host_class("OM_int_map_c", "Orv::OM::TaggedObject");
Orv::OM::ClassId OM_string_object_map_cClassId =
    zjhost::register_host_class("OM_string_object_map_c", "Orv::OM::TaggedObject");

namespace {
// Initialized after the two class ids above, since dynamic initialization within a source file
// follows the order of definition; moved ahead of them, it would register constructors under ids
// not yet set.
[[maybe_unused]] const bool kMapClasses =
    (zjhost::set_host_class_constructor(OM_int_map_cClassId, &construct<Orv::OM::IntMap>, sizeof(Orv::OM::IntMap)),
     zjhost::set_host_class_constructor(OM_string_object_map_cClassId, &construct<Orv::OM::StringObjectMap>,
                                        sizeof(Orv::OM::StringObjectMap)),
     true);

// A saved part keeps the entries of its maps: an integer map's [key, value]
// pairs by key, a string-object map's [key 1, key 2, object] in the order they
// were added (an entry whose object is gone is not kept).
using SavedJson = zjhost::saved::json;
using zjhost::saved::BadValue;

// Gives null for an object that is no integer map and for an empty map alike.
SavedJson int_map_value(tag_t t, const zjhost::saved::Codec&) {
  const auto* map = dynamic_cast<const Orv::OM::IntMap*>(zjhost::object_of_tag(t));
  if (map == nullptr || map->values.empty()) return nullptr;
  // Copied into an ordered map because hash order is unspecified; the same entries thus always
  // come out in the same order.
  const std::map<int, int> sorted(map->values.begin(), map->values.end());
  SavedJson out = SavedJson::array();
  for (const auto& [key, value] : sorted) out.push_back({key, value});
  return out;
}
void read_int_map(tag_t t, const SavedJson& v, const zjhost::saved::Codec&) {
  using namespace zjhost::saved;
  auto* map = dynamic_cast<Orv::OM::IntMap*>(zjhost::object_of_tag(t));
  if (map == nullptr) throw BadValue("only an integer map (OM_int_map_c) has integer map entries");
  std::unordered_map<int, int> values;
  for (const SavedJson& e : as_list(v, 0, "int_map_entries")) {
    const std::vector<int> pair = as_ints(e, 2, "an entry");
    // A repeated key is refused rather than overwritten: [[3, 1], [3, 2]] throws at the second
    // pair, and the map keeps its former values.
    if (!values.emplace(pair[0], pair[1]).second) throw BadValue("key " + std::to_string(pair[0]) + " is given twice");
  }
  map->values = std::move(values);
}

SavedJson string_map_value(tag_t t, const zjhost::saved::Codec& codec) {
  const auto* map = dynamic_cast<const Orv::OM::StringObjectMap*>(zjhost::object_of_tag(t));
  if (map == nullptr || map->entries.empty()) return nullptr;
  SavedJson out = SavedJson::array();
  // An entry stored with NULL_TAG is still written; the one dropped is an entry whose tag is set
  // but no longer finds an object.
  for (const auto& [keys, object] : map->entries)
    if (object == NULL_TAG || zjhost::object_of_tag(object) != nullptr)  // a part holds no link to what is gone
      out.push_back({codec.text(keys.first), codec.text(keys.second), codec.link(object)});
  // Dropping entries can leave nothing, which is then saved as null, just as for an empty map.
  return out.empty() ? SavedJson() : out;
}
void read_string_map(tag_t t, const SavedJson& v, const zjhost::saved::Codec& codec) {
  using namespace zjhost::saved;
  auto* map = dynamic_cast<Orv::OM::StringObjectMap*>(zjhost::object_of_tag(t));
  if (map == nullptr)
    throw BadValue(
        "only a string-object map (OM_string_object_map_c) has "
        "string-object map entries");
  decltype(map->entries) entries;
  // Duplicates are judged on both keys together, so ("a", "x") and ("a", "y") may stand side by
  // side.
  std::set<std::pair<std::string, std::string>> seen;
  for (const SavedJson& e : as_list(v, 0, "string_object_map_entries")) {
    as_list(e, 3, "an entry [key 1, key 2, object]");
    std::pair<std::string, std::string> keys{codec.text(e[0]), codec.text(e[1])};
    if (!seen.insert(keys).second)
      throw BadValue("keys \"" + keys.first + "\", \"" + keys.second + "\" are given twice");
    entries.emplace_back(std::move(keys), codec.tag(e[2]));
  }
  map->entries = std::move(entries);
  // The single-key index is rebuilt by the next lookup.
  map->index_.clear();
  // The index is judged by count alone: replacing 3 indexed entries with 3 others would look
  // current without this reset. If the new list is empty, 0 matches its size and the cleared index
  // is already right.
  map->indexed_ = 0;
}

[[maybe_unused]] const bool kMapsSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"int_map_entries", &int_map_value, &read_int_map}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"string_object_map_entries", &string_map_value, &read_string_map});
}  // namespace

void OM_int_map_insert(Orv::OM::IntMap* map, int key, int value) {
  if (zjhost::enter("OM_int_map_insert", key, value)) return;
  if (map == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_int_map_insert: no map");
    return;
  }
  // A key already present takes the new value, unlike in the string-object map, where the first
  // entry stays.
  map->values[key] = value;
}

// Writes the result only when the key is found; otherwise the caller's variable keeps what it had.
// A null map counts as not found and reports no misuse.
bool OM_int_map_find(const Orv::OM::IntMap* map, int key, int* value) {
  if (zjhost::enter("OM_int_map_find", key)) return false;
  if (map == nullptr) return false;
  auto it = map->values.find(key);
  if (it == map->values.end()) return false;
  *value = it->second;
  return true;
}

Orv::OM::StringObjectMap* OM_create_string_object_map() {
  if (zjhost::enter("OM_create_string_object_map")) return nullptr;
  // The cast relies on the constructor registered above for this class id, which builds a
  // StringObjectMap.
  return static_cast<Orv::OM::StringObjectMap*>(OM_create_object(OM_string_object_map_cClassId));
}

void OM_string_object_map_insert(Orv::OM::StringObjectMap* map, const char* key, tag_t object) {
  if (zjhost::enter("OM_string_object_map_insert", key == nullptr ? "" : key, object)) return;
  if (map == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_string_object_map_insert: no map");
    return;
  }
  std::string k = key == nullptr ? "" : key;
  // Besides refusing a key that already has an object, this lookup refreshes a stale index, so the
  // lines below need only add the one new entry and record the new count.
  if (OM_string_object_map_find(map, k.c_str()) != NULL_TAG) return;
  map->entries.push_back({{k, std::string()}, object});
  map->index_.emplace(k, object);
  map->indexed_ = map->entries.size();
}

tag_t OM_string_object_map_find(Orv::OM::StringObjectMap* map, const char* key) {
  if (zjhost::enter("OM_string_object_map_find", key == nullptr ? "" : key)) return NULL_TAG;
  if (map == nullptr) return NULL_TAG;
  if (map->indexed_ != map->entries.size()) {
    map->index_.clear();
    // Entries with a second key stay out of the index, so a restored ("a", "x") is not found under
    // "a". Where a first key repeats, emplace keeps the earliest entry.
    for (const auto& e : map->entries)
      if (e.first.second.empty()) map->index_.emplace(e.first.first, e.second);
    map->indexed_ = map->entries.size();
  }
  auto it = map->index_.find(key == nullptr ? "" : key);
  return it == map->index_.end() ? NULL_TAG : it->second;
}

int OM_hash_string(const char* text) {
  zjhost::enter("OM_hash_string", text == nullptr ? "" : text);
  // FNV-1a over the bytes, folded into a non-negative int.
  unsigned h = 2166136261u;
  for (const char* p = text == nullptr ? "" : text; *p != '\0'; ++p) {
    // The cast stops a byte such as 0xE9 from being sign-extended where char is signed, which
    // would flip the upper bits of the hash as well.
    h ^= static_cast<unsigned char>(*p);
    h *= 16777619u;
  }
  // Clears the top bit only: 0x811c9dc5 becomes 0x011c9dc5.
  return static_cast<int>(h & 0x7fffffffu);
}

void OM_replace_tag_elems(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int first, int n_old, int n_new,
                          const tag_t* tags) {
  if (zjhost::enter("OM_replace_tag_elems", first, n_old, n_new)) return;
  int length = OM_ask_array_length(object, att);
  // A null tags pointer is accepted when n_new is 0, which makes the call a plain removal.
  if (first < 0 || n_old < 0 || n_new < 0 || first + n_old > length || (n_new > 0 && tags == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_replace_tag_elems: range %d+%d of %d", first, n_old, length);
    return;
  }
  std::vector<tag_t> all(static_cast<std::size_t>(length));
  if (length > 0) OM_ask_tags(object, att, 0, length, all.data());
  std::vector<tag_t> out(all.begin(), all.begin() + first);
  out.insert(out.end(), tags, tags + n_new);
  // With length 5, first 1, n_old 2 and n_new 1, the result is old entry 0, the new tag, then old
  // entries 3 and 4.
  out.insert(out.end(), all.begin() + first + n_old, all.end());
  // The array is emptied only after the full result has been built, because its old entries are
  // read from it above.
  OM_set_array_length(object, att, 0, nullptr, nullptr);
  if (!out.empty()) OM_set_tags(object, att, 0, static_cast<int>(out.size()), out.data());
}
