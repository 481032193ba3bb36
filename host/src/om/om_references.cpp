// The object manager's index of referring objects, the entries of long tag lists kept
// by tag, and the clearing of the cells that name a deleted object.
#include "om_references.h"

#include <algorithm>
#include <map>
#include <utility>

#include "family_services.h"
#include "om_internal.h"

using Orv::OM::AttributeValue;

namespace zjhost::om::detail {

// ---------------------------------------------------------------------------
// Index of referring objects: for each tag and each object pointer that an attribute
// cell holds (alone or in a tag array), the objects holding it. Objects whose cells
// may have been written are listed and indexed again before the next question, so
// the index costs nothing per write and a question costs what its answer holds.
// ---------------------------------------------------------------------------
ReferenceIndex& reference_index() {
  static auto* index = new ReferenceIndex;  // outlives every object
  return *index;
}

// The object no longer holds the key; a key nobody holds leaves the index.
static void drop_holder(std::uint64_t key, Object* object) {
  auto& holders = reference_index().holders;
  auto it = holders.find(key);
  if (it == holders.end()) return;
  it->second.erase(object);
  if (it->second.empty()) holders.erase(it);
}

// The object is no longer indexed in part: the keys of its cells of one value indexed
// beyond `indexed_` leave the index.
static void forget_partial(Object* object) {
  auto& partial = reference_index().partial;
  if (partial.empty()) return;
  auto it = partial.find(object);
  if (it == partial.end()) return;
  for (std::uint64_t key : it->second) drop_holder(key, object);
  partial.erase(it);
}

void unindex(Object* object) {
  forget_partial(object);
  for (std::uint64_t key : object->attributes_.indexed_) drop_holder(key, object);
  object->attributes_.indexed_.clear();
}

// The pointer slot the object keeps outside its cells, null when it keeps none.
static Object** outside_slot(const Object* object) {
  const auto& outside = reference_index().outside;
  if (outside.empty()) return nullptr;
  auto it = outside.find(object);
  return it == outside.end() ? nullptr : it->second;
}

// Adds the keys of the object's cells of one value, and of the pointer it keeps
// outside its cells.
static void single_value_keys(const Object* object, std::vector<std::uint64_t>& keys) {
  for (const auto& cell : object->attributes_) {
    const AttributeValue& v = cell.second;
    if (auto* t = std::get_if<tag_t>(&v)) {
      if (*t != NULL_TAG) keys.push_back(tag_key(*t));
    } else if (auto* p = std::get_if<void*>(&v)) {
      if (*p != nullptr) keys.push_back(pointer_key(*p));
    }
  }
  if (Object** slot = outside_slot(object))
    if (*slot != nullptr) keys.push_back(outside_key(*slot));
}

// Indexes the object's references again. Most writes change no reference: only the
// keys it gained or lost touch the index, which a large session holds far apart.
void reindex(Object* object) {
  object->attributes_.written_at_ = -1;
  forget_partial(object);
  if (object->tag_ == NULL_TAG || lookup(object->tag_) != object) {  // not (or no longer) enrolled
    unindex(object);
    return;
  }
  static auto& keys = *new std::vector<std::uint64_t>;  // reused: indexing allocates nothing
  keys.clear();
  single_value_keys(object, keys);
  const Orv::OM::AttributeCells& cells = object->attributes_;
  for (const auto& cell : cells) {
    if (auto* ts = std::get_if<std::vector<tag_t>>(&cell.second)) {
      for (tag_t& t : const_cast<std::vector<tag_t>&>(*ts)) {
        if (t == NULL_TAG) continue;
        if (lookup(t) == nullptr && t < tags_given()) {
          t = NULL_TAG;  // its object was deleted while the holder waited to be indexed
          continue;
        }
        keys.push_back(tag_key(t));
      }
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::uint64_t>& indexed = object->attributes_.indexed_;
  if (keys == indexed) return;
  // Both sorted: a key only in the old list is lost, one only in the new gained.
  auto& holders = reference_index().holders;
  std::size_t i = 0, j = 0;
  while (i < indexed.size() || j < keys.size()) {
    if (j == keys.size() || (i < indexed.size() && indexed[i] < keys[j])) {
      drop_holder(indexed[i++], object);
    } else if (i == indexed.size() || keys[j] < indexed[i]) {
      holders[keys[j++]].insert(object);
    } else {
      ++i;
      ++j;
    }
  }
  indexed.assign(keys.begin(), keys.end());
}

void bring_index_up_to_date() {
  ReferenceIndex& index = reference_index();
  // Indexing reads the cells only, so it lists nothing new while it runs.
  for (Object* object : index.written)
    if (object != nullptr) reindex(object);
  index.written.clear();
  while (!index.partial.empty()) reindex(index.partial.begin()->first);  // each leaves the list
}

void index_as_it_stands(Object* object) {
  ReferenceIndex& index = reference_index();
  Orv::OM::AttributeCells& cells = object->attributes_;
  if (cells.written_at_ >= 0) {
    index.written[static_cast<std::size_t>(cells.written_at_)] = nullptr;
    reindex(object);
  } else if (!index.partial.empty() && index.partial.count(object) != 0) {
    reindex(object);
  }
}

void note_handed_out(Object* object) {
  if (object == nullptr || object->attributes_.written_at_ >= 0) return;
  if (outside_slot(object) != nullptr) object->attributes_.note_written();
}

// ---------------------------------------------------------------------------
// Entries of a holder's tag cells by tag. A family taking entries out of a long tag
// list one by one (zjhost::om::remove_from_tag_list), and the deletion of objects a
// long list names, find each entry from the holder's entries kept by tag, so that
// each costs what the entries of the tag hold, not the list. An entry taken out keeps
// its place (NULL_TAG) until the holder's cells are next read or written through the
// object manager: then its lists close up, one pass each. Meanwhile the holder stays
// indexed, less each key none of its cells holds any more.
// ---------------------------------------------------------------------------
struct TagPlace {
  tag_t tag = NULL_TAG;
  int cell = 0;             // 0: no longer there
  std::uint32_t place = 0;  // kAlone for a cell holding one tag
};
constexpr std::uint32_t kAlone = ~std::uint32_t{0};
static bool tag_before(const TagPlace& a, const TagPlace& b) { return a.tag < b.tag; }

struct Places {
  std::vector<TagPlace> by_tag;                     // sorted by tag
  std::map<int, std::vector<std::uint32_t>> holes;  // list cell -> places taken out
  std::vector<std::uint64_t> dropped;               // keys left since (still in indexed_)
};

static std::unordered_map<const Object*, Places>& places() {
  static auto* p = new std::unordered_map<const Object*, Places>;  // outlives every object
  return *p;
}

// The holder's cell, changed in place: the holder is not listed as written, and the
// caller keeps its index entries.
static AttributeValue& cell_in_place(const Object* holder, int id) {
  return const_cast<AttributeValue&>(holder->attributes_.find(id)->second);
}

void forget_places(const Object* holder) {
  if (!places().empty()) places().erase(holder);
  auto& outside = reference_index().outside;
  if (!outside.empty()) outside.erase(holder);
}

// Closes up the holder's lists and forgets its entries by tag.
void settle(const Object* holder) {
  auto& all = places();
  if (all.empty()) return;
  auto it = all.find(holder);
  if (it == all.end()) return;
  Places& p = it->second;
  for (auto& [id, holes] : p.holes) {
    if (holder->attributes_.find(id) == holder->attributes_.end()) continue;
    auto* list = std::get_if<std::vector<tag_t>>(&cell_in_place(holder, id));
    if (list == nullptr) continue;
    std::sort(holes.begin(), holes.end());
    std::size_t kept = 0, next = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (next < holes.size() && holes[next] == i) {
        ++next;
        continue;
      }
      (*list)[kept++] = (*list)[i];
    }
    list->resize(kept);
  }
  if (!p.dropped.empty()) {
    std::sort(p.dropped.begin(), p.dropped.end());
    std::vector<std::uint64_t>& indexed = const_cast<Object*>(holder)->attributes_.indexed_;
    indexed.erase(std::remove_if(indexed.begin(), indexed.end(),
                                 [&](std::uint64_t k) { return std::binary_search(p.dropped.begin(), p.dropped.end(), k); }),
                  indexed.end());
  }
  all.erase(it);
}

// The holder's entries by tag, listed now when they are not. The holder must not be
// listed as written (its index entries are those of its cells as they stand, or of its
// lists as they stood when it is indexed in part).
static Places& places_of(const Object* holder) {
  auto [it, made] = places().try_emplace(holder);
  if (!made) return it->second;
  std::vector<TagPlace>& by_tag = it->second.by_tag;
  for (const auto& [id, value] : holder->attributes_) {
    if (const auto* one = std::get_if<tag_t>(&value)) {
      if (*one != NULL_TAG) by_tag.push_back({*one, id, kAlone});
    } else if (const auto* many = std::get_if<std::vector<tag_t>>(&value)) {
      for (std::size_t i = 0; i < many->size(); ++i)
        if ((*many)[i] != NULL_TAG) by_tag.push_back({(*many)[i], id, static_cast<std::uint32_t>(i)});
    }
  }
  std::stable_sort(by_tag.begin(), by_tag.end(), tag_before);
  return it->second;
}

// Sets the entries of the tag to NULL_TAG: those of list `list` only (and records
// their places as taken out), or all of them when `list` is 0. Answers whether one
// was set, and whether another cell still holds the tag.
static std::pair<bool, bool> clear_entries(const Object* holder, Places& p, tag_t tag, int list) {
  auto range = std::equal_range(p.by_tag.begin(), p.by_tag.end(), TagPlace{tag, 0, 0}, tag_before);
  bool cleared = false, held = false;
  for (auto e = range.first; e != range.second; ++e) {
    if (e->cell == 0) continue;
    if (list != 0 && (e->cell != list || e->place == kAlone)) {
      held = true;
      continue;
    }
    AttributeValue& value = cell_in_place(holder, e->cell);
    if (e->place == kAlone)
      std::get<tag_t>(value) = NULL_TAG;
    else
      std::get<std::vector<tag_t>>(value)[e->place] = NULL_TAG;
    if (list != 0) p.holes[list].push_back(e->place);
    e->cell = 0;
    cleared = true;
  }
  return {cleared, held};
}

// The holder holds the key no more: it leaves the key's holders at once, and its own
// list of keys when it settles.
static void drop_key(const Object* holder, Places& p, std::uint64_t key) {
  const std::vector<std::uint64_t>& indexed = holder->attributes_.indexed_;
  if (!std::binary_search(indexed.begin(), indexed.end(), key)) return;
  p.dropped.push_back(key);
  drop_holder(key, const_cast<Object*>(holder));
}

// Whether the holder's entries are worth keeping by tag: a holder of a few is read
// whole each time.
static bool many_entries(const Object* holder) {
  std::size_t n = 0;
  for (const auto& cell : holder->attributes_)
    if (const auto* many = std::get_if<std::vector<tag_t>>(&cell.second)) n += many->size();
  return n >= 64;
}

// Indexes the cells of one value of a holder of many list entries listed as written,
// and the pointer it keeps outside its cells, and no longer lists it: its lists stay
// indexed as they stood (until the next question, or until it is read whole). A
// deletion thus reads a long list only when the list holds the object going.
static void index_single_values(Object* holder) {
  holder->attributes_.written_at_ = -1;
  static auto& keys = *new std::vector<std::uint64_t>;  // reused: a deletion allocates nothing
  keys.clear();
  single_value_keys(holder, keys);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const std::vector<std::uint64_t>& indexed = holder->attributes_.indexed_;
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [&](std::uint64_t k) { return std::binary_search(indexed.begin(), indexed.end(), k); }),
             keys.end());
  ReferenceIndex& index = reference_index();
  std::vector<std::uint64_t>& beyond = index.partial[holder];
  for (std::uint64_t key : beyond)
    if (!std::binary_search(keys.begin(), keys.end(), key)) drop_holder(key, holder);
  for (std::uint64_t key : keys) index.holders[key].insert(holder);
  beyond.assign(keys.begin(), keys.end());
}

// Indexes the objects listed as written before a deletion: a holder of a few entries
// whole, one of many its cells of one value only. Each is then no longer listed, so a
// deletion reads an object once per time it was written, not at every deletion.
static void index_written_for_deletion() {
  ReferenceIndex& index = reference_index();
  for (Object* o : index.written) {
    if (o == nullptr) continue;
    if (many_entries(o))
      index_single_values(o);
    else
      reindex(o);
  }
  index.written.clear();
}

// Sets a cell of the holder that names the object to name nothing.
static void clear_cell(const Object* holder, int id, const Object* object, tag_t tag, bool lists) {
  AttributeValue& value = cell_in_place(holder, id);
  if (auto* t = std::get_if<tag_t>(&value)) {
    if (*t == tag) *t = NULL_TAG;
  } else if (auto* p = std::get_if<void*>(&value)) {
    if (*p == static_cast<const void*>(object)) *p = nullptr;
  } else if (auto* ts = std::get_if<std::vector<tag_t>>(&value)) {
    if (lists) std::replace(ts->begin(), ts->end(), tag, NULL_TAG);
  }
}

static std::vector<void (*)(tag_t)>& deletion_listeners() {
  static auto* listeners = new std::vector<void (*)(tag_t)>;  // registrations last for the process
  return *listeners;
}

// The cells of other objects that hold the object going, by its tag or its address,
// alone or in a tag list, and the pointers objects keep outside their cells, are set
// to name nothing (a list entry keeps its place): a pointer to a deleted object must
// not name whatever is made later at its address, and its tag names nothing either
// way. The holders stay indexed, less the object. A holder of many list entries
// written since it was last indexed whole has its cells of one value cleared now, and
// its list entries when it is next indexed whole (its entries naming the deleted
// object's tag, which no object takes again, name nothing meanwhile).
void clear_references_to(const Object* object, tag_t tag) {
  for (auto* listener : deletion_listeners()) listener(tag);
  ReferenceIndex& index = reference_index();
  if (index.holders.empty() && index.written.empty()) return;
  index_written_for_deletion();
  const std::uint64_t keys[] = {tag_key(tag), pointer_key(object), outside_key(object)};
  static auto& holders = *new std::vector<Object*>;  // reused: a deletion allocates nothing
  holders.clear();
  for (std::uint64_t key : keys) {
    auto it = index.holders.find(key);
    if (it != index.holders.end())
      it->second.each([&](Object* h) {
        if (h != object) holders.push_back(h);
      });
  }
  if (holders.empty()) return;
  std::sort(holders.begin(), holders.end());
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
  for (Object* holder : holders) {
    auto part = index.partial.find(holder);
    const bool few = places().count(holder) == 0 && part == index.partial.end() && !many_entries(holder);
    for (const auto& cell : static_cast<const Object*>(holder)->attributes_)
      clear_cell(holder, cell.first, object, tag, few);
    if (Object** slot = outside_slot(holder))
      if (*slot == object) *slot = nullptr;
    if (few) {
      std::vector<std::uint64_t>& indexed = holder->attributes_.indexed_;
      for (std::uint64_t key : keys) {
        auto pos = std::lower_bound(indexed.begin(), indexed.end(), key);
        if (pos == indexed.end() || *pos != key) continue;
        indexed.erase(pos);
        drop_holder(key, holder);
      }
      continue;
    }
    Places& p = places_of(holder);
    clear_entries(holder, p, tag, 0);
    for (std::uint64_t key : keys) drop_key(holder, p, key);
    if (part != index.partial.end()) {
      std::vector<std::uint64_t>& beyond = part->second;
      for (std::uint64_t key : keys) {
        auto pos = std::find(beyond.begin(), beyond.end(), key);
        if (pos == beyond.end()) continue;
        beyond.erase(pos);
        drop_holder(key, holder);
      }
    }
  }
}

}  // namespace zjhost::om::detail

namespace zjhost::om {
using namespace detail;  // NOLINT

bool tag_list_holds(const Object* holder, int att, tag_t tag) {
  if (tag == NULL_TAG || holder == nullptr) return false;
  if (holder->attributes_.written_at_ < 0) {  // not written since indexed: its entries by tag serve
    const Places& p = places_of(holder);
    auto range = std::equal_range(p.by_tag.begin(), p.by_tag.end(), TagPlace{tag, 0, 0}, tag_before);
    return std::any_of(range.first, range.second, [&](const TagPlace& e) { return e.cell == att && e.place != kAlone; });
  }
  auto cell = holder->attributes_.find(att);
  if (cell == holder->attributes_.end()) return false;
  const auto* list = std::get_if<std::vector<tag_t>>(&cell->second);
  return list != nullptr && std::find(list->begin(), list->end(), tag) != list->end();
}

bool remove_from_tag_list(Object* holder, int att, tag_t tag) {
  if (tag == NULL_TAG || holder == nullptr) return false;
  Orv::OM::AttributeCells& cells = holder->attributes_;
  if (cells.written_at_ >= 0) {
    // Indexed now, so that its entries by tag and its index entries agree from here.
    reference_index().written[static_cast<std::size_t>(cells.written_at_)] = nullptr;
    reindex(holder);
  }
  Places& p = places_of(holder);
  const auto [taken, held] = clear_entries(holder, p, tag, att);
  if (taken && !held) drop_key(holder, p, tag_key(tag));
  return taken;
}

void settle_cells(const Object* holder) {
  if (holder != nullptr) settle(holder);
}

void keep_pointer_outside_cells(Object* holder, Object** slot) {
  if (holder == nullptr || slot == nullptr) return;
  reference_index().outside[holder] = slot;
  holder->attributes_.note_written();
}

void add_deletion_listener(void (*listener)(tag_t deleted)) {
  auto& listeners = deletion_listeners();
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

}  // namespace zjhost::om
