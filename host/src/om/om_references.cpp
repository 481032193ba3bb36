// The object manager's index of referring objects, read again cell by cell as cells
// are written, the places of each tag in long tag lists, and the clearing of the cells
// that name a deleted object.
#include "om_references.h"

#include <algorithm>
#include <utility>

#include "family_services.h"
#include "om_internal.h"

using Orv::OM::AttributeValue;

namespace zjhost::om::detail {

// ---------------------------------------------------------------------------
// Index of referring objects: for each tag and each object pointer that an attribute
// cell holds (alone or in a tag array), the objects holding it, with the number of
// their entries holding it. The index keeps what it read of each object's cells (the
// key of a cell of one value, a copy of each tag list), so a cell written is read
// again alone, and only the entries that changed touch the index: a write to one cell
// of an object holding a long list costs that cell, not the list.
// ---------------------------------------------------------------------------
ReferenceIndex& reference_index() {
  static auto* index = new ReferenceIndex;  // outlives every object
  return *index;
}

static void hold(std::uint64_t key, Object* object) { reference_index().holders[key].add(object); }

// One entry of the object holds the key no more; a key nobody holds leaves the index.
static void release(std::uint64_t key, Object* object) {
  auto& holders = reference_index().holders;
  auto it = holders.find(key);
  if (it == holders.end()) return;
  it->second.remove(object);
  if (it->second.empty()) holders.erase(it);
}

void list_as_written(Object* object) {
  Orv::OM::AttributeCells& cells = object->attributes_;
  if (cells.written_at_ >= 0) return;
  auto& written = reference_index().written;
  cells.written_at_ = static_cast<int>(written.size());
  written.push_back(object);
}

// No longer listed as written (the caller reads it now).
static void unlist(Object* object) {
  Orv::OM::AttributeCells& cells = object->attributes_;
  if (cells.written_at_ >= 0) reference_index().written[static_cast<std::size_t>(cells.written_at_)] = nullptr;
  cells.written_at_ = -1;
}

void unindex(Object* object) {
  Orv::OM::AttributeCells& cells = object->attributes_;
  cells.all_written_ = false;
  cells.written_cells_.clear();
  Indexed* ix = cells.indexed_;
  if (ix == nullptr) return;
  for (const auto& single : ix->singles) release(single.second, object);
  for (const ListSeen& list : ix->lists)
    for (tag_t t : list.seen)
      if (t != NULL_TAG) release(tag_key(t), object);
  if (ix->outside != 0) release(ix->outside, object);
  delete ix;
  cells.indexed_ = nullptr;
}

// The pointer slot the object keeps outside its cells, null when it keeps none.
static Object** outside_slot(const Object* object) {
  const auto& outside = reference_index().outside;
  if (outside.empty()) return nullptr;
  auto it = outside.find(object);
  return it == outside.end() ? nullptr : it->second;
}

static ListSeen* list_seen(Indexed& ix, int id) {
  auto it = std::lower_bound(ix.lists.begin(), ix.lists.end(), id, [](const ListSeen& l, int i) { return l.id < i; });
  return it != ix.lists.end() && it->id == id ? &*it : nullptr;
}

// The key the cell of one value `id` was read holding (0: none) becomes `key`.
static void read_single(Object* object, Indexed& ix, int id, std::uint64_t key) {
  auto& singles = ix.singles;
  auto it = std::lower_bound(singles.begin(), singles.end(), id,
                             [](const std::pair<int, std::uint64_t>& s, int i) { return s.first < i; });
  const bool found = it != singles.end() && it->first == id;
  const std::uint64_t old = found ? it->second : 0;
  if (old == key) return;
  if (key != 0) hold(key, object);
  if (old != 0) release(old, object);
  if (key == 0)
    singles.erase(it);
  else if (found)
    it->second = key;
  else
    singles.insert(it, {id, key});
}

// The places of each tag in a long list, made from its entries as read (each entry's
// slot is its place now).
static PlacesByTag& places_by_tag(ListSeen& list) {
  if (list.by_tag) return *list.by_tag;
  list.by_tag = std::make_unique<PlacesByTag>();
  PlacesByTag& p = *list.by_tag;
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  p.next.assign(list.seen.size(), kNone);
  p.stored.make(list.seen.size());
  p.listed.make(list.seen.size());
  for (std::uint32_t place : list.holes) p.listed.take_out(place);  // taken out before the places were made
  for (std::size_t i = list.seen.size(); i-- > 0;) {
    const tag_t t = list.seen[i];
    if (t == NULL_TAG) continue;
    p.next[i] = p.first.find(t, kNone);
    p.first.set(t, static_cast<std::uint32_t>(i));
  }
  return p;
}

// The entry in `slot` of a list whose places by tag are made no longer holds `tag`.
static void unlink_slot(PlacesByTag& p, tag_t tag, std::uint32_t slot) {
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t at = p.first.find(tag, kNone);
  if (at == slot) {
    if (p.next[slot] == kNone)
      p.first.erase(tag);
    else
      p.first.set(tag, p.next[slot]);
  } else {
    while (at != kNone && p.next[at] != slot) at = p.next[at];
    if (at != kNone) p.next[at] = p.next[slot];
  }
  p.next[slot] = kNone;
}

// The tag written into a list: an object deleted before it was written there is none.
static tag_t live_or_null(tag_t t) { return t != NULL_TAG && t < tags_given() && lookup(t) == nullptr ? NULL_TAG : t; }

// The entry at `place` of the list as read becomes `t`: the index, and the list's
// places by tag when they are made, follow.
static void set_entry(Object* object, ListSeen& list, std::size_t place, tag_t t) {
  const tag_t old = list.seen[place];
  if (old == t) return;
  if (t != NULL_TAG) hold(tag_key(t), object);
  if (old != NULL_TAG) release(tag_key(old), object);
  if (list.by_tag) {
    PlacesByTag& p = *list.by_tag;
    const std::uint32_t at = p.stored.nth(static_cast<std::uint32_t>(place));
    if (old != NULL_TAG) unlink_slot(p, old, at);
    if (t != NULL_TAG) {
      constexpr std::uint32_t kNone = ~std::uint32_t{0};
      p.next[at] = p.first.find(t, kNone);
      p.first.set(t, at);
    }
  }
  list.seen[place] = t;
}

// Reads the tag list of cell `id` again against what was read of it: the entries the
// same at its start and its end are passed over, so a write to a few entries touches
// the index for those only. An entry naming an object deleted before it was written
// there is set to name nothing.
static void read_list(Object* object, Indexed& ix, int id, std::vector<tag_t>& list) {
  ListSeen* seen_list = list_seen(ix, id);
  if (seen_list == nullptr) {
    if (list.empty()) return;
    auto at = std::lower_bound(ix.lists.begin(), ix.lists.end(), id, [](const ListSeen& l, int i) { return l.id < i; });
    seen_list = &*ix.lists.insert(at, ListSeen{});
    seen_list->id = id;
  }
  std::vector<tag_t>& seen = seen_list->seen;
  const std::size_t n_old = seen.size(), n_new = list.size();
  std::size_t lo = 0;
  while (lo < n_old && lo < n_new && seen[lo] == list[lo]) ++lo;
  std::size_t end_old = n_old, end_new = n_new;
  while (end_old > lo && end_new > lo && seen[end_old - 1] == list[end_new - 1]) --end_old, --end_new;
  if (lo == end_old && lo == end_new) return;  // unchanged
  if (n_old == n_new) {  // written in place: each entry changed is taken alone
    for (std::size_t i = lo; i < end_new; ++i) set_entry(object, *seen_list, i, list[i] = live_or_null(list[i]));
    return;
  }
  for (std::size_t i = lo; i < end_new; ++i) list[i] = live_or_null(list[i]);
  for (std::size_t i = lo; i < end_new; ++i)
    if (list[i] != NULL_TAG) hold(tag_key(list[i]), object);
  for (std::size_t i = lo; i < end_old; ++i)
    if (seen[i] != NULL_TAG) release(tag_key(seen[i]), object);
  seen_list->by_tag.reset();  // places moved: made again at the next need
  seen.assign(list.begin(), list.end());
  if (seen.empty()) ix.lists.erase(ix.lists.begin() + (seen_list - ix.lists.data()));
}

// The cell `id` is no tag list (any more).
static void drop_list(Object* object, Indexed& ix, int id) {
  ListSeen* seen_list = list_seen(ix, id);
  if (seen_list == nullptr) return;
  for (tag_t t : seen_list->seen)
    if (t != NULL_TAG) release(tag_key(t), object);
  ix.lists.erase(ix.lists.begin() + (seen_list - ix.lists.data()));
}

// Reads the cell `id` of the object again.
static void read_cell(Object* object, Indexed& ix, int id) {
  const Orv::OM::AttributeCells& cells = object->attributes_;
  auto it = cells.find(id);
  std::uint64_t key = 0;
  std::vector<tag_t>* list = nullptr;
  if (it != cells.end()) {
    const AttributeValue& v = it->second;
    if (const auto* t = std::get_if<tag_t>(&v)) {
      if (*t != NULL_TAG) key = tag_key(*t);
    } else if (auto* p = std::get_if<void*>(&v)) {
      if (*p != nullptr) key = pointer_key(*p);
    } else if (const auto* l = std::get_if<std::vector<tag_t>>(&v)) {
      list = const_cast<std::vector<tag_t>*>(l);  // entries naming deleted objects are cleared in place
    }
  }
  read_single(object, ix, id, key);
  if (list != nullptr)
    read_list(object, ix, id, *list);
  else
    drop_list(object, ix, id);
}

void reindex(Object* object) {
  Orv::OM::AttributeCells& cells = object->attributes_;
  unlist(object);
  if (object->tag_ == NULL_TAG || lookup(object->tag_) != object) {  // not (or no longer) enrolled
    unindex(object);
    return;
  }
  if (cells.indexed_ == nullptr) cells.indexed_ = new Indexed;
  Indexed& ix = *cells.indexed_;
  if (cells.all_written_) {
    static auto& ids = *new std::vector<int>;  // reused: indexing allocates nothing
    ids.clear();
    const Orv::OM::AttributeCells& read = cells;
    for (const auto& cell : read) ids.push_back(cell.first);
    for (const auto& single : ix.singles) ids.push_back(single.first);
    for (const ListSeen& list : ix.lists) ids.push_back(list.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : ids) read_cell(object, ix, id);
  } else {
    for (int id : cells.written_cells_) read_cell(object, ix, id);
  }
  cells.all_written_ = false;
  cells.written_cells_.clear();
  std::uint64_t outside = 0;
  if (Object** slot = outside_slot(object))
    if (*slot != nullptr) outside = outside_key(*slot);
  if (outside != ix.outside) {
    if (outside != 0) hold(outside, object);
    if (ix.outside != 0) release(ix.outside, object);
    ix.outside = outside;
  }
  if (ix.singles.empty() && ix.lists.empty() && ix.outside == 0) {
    delete cells.indexed_;
    cells.indexed_ = nullptr;
  }
}

void bring_index_up_to_date() {
  ReferenceIndex& index = reference_index();
  // Indexing reads the cells only, so it lists nothing new while it runs.
  for (std::size_t i = 0; i < index.written.size(); ++i)
    if (Object* object = index.written[i]) reindex(object);
  index.written.clear();
}

void index_as_it_stands(Object* object) {
  if (object->attributes_.written_at_ >= 0) reindex(object);
}

void note_handed_out(Object* object) {
  if (object == nullptr || object->attributes_.written_at_ >= 0) return;
  if (outside_slot(object) != nullptr) list_as_written(object);  // the pointer is read again, not the cells
}

// ---------------------------------------------------------------------------
// Clearing the entries of one tag. A family taking entries out of a long tag list one
// by one (zjhost::om::remove_from_tag_list), and the deletion of objects a long list
// names, find each entry from the list's places by tag, so that each costs what the
// entries of the tag hold, not the list. An entry taken out keeps its place (NULL_TAG)
// until the holder's cells are next read or written through the object manager: then
// its lists close up, one pass each. Meanwhile the holder stays indexed, less each
// entry taken out.
// ---------------------------------------------------------------------------

// The holder's cell, changed in place: the holder is not listed as written, and the
// caller keeps the index.
static AttributeValue* cell_in_place(const Object* holder, int id) {
  auto it = holder->attributes_.find(id);
  return it == holder->attributes_.end() ? nullptr : const_cast<AttributeValue*>(&it->second);
}

// Sets the entries of `tag` in the list to NULL_TAG, in the cell and as read, and
// records their places as taken out when `take_out`. Answers how many were set.
static std::size_t clear_in_list(Object* holder, ListSeen& list, tag_t tag, bool take_out) {
  AttributeValue* value = cell_in_place(holder, list.id);
  auto* cell = value == nullptr ? nullptr : std::get_if<std::vector<tag_t>>(value);
  std::vector<tag_t>& seen = list.seen;
  std::size_t cleared = 0;
  auto clear_at = [&](std::size_t place) {
    seen[place] = NULL_TAG;
    // The cell stands as read unless it was written through a reference kept across.
    if (cell != nullptr && place < cell->size() && (*cell)[place] == tag) (*cell)[place] = NULL_TAG;
    if (take_out) list.holes.push_back(static_cast<std::uint32_t>(place));
    release(tag_key(tag), holder);
    ++cleared;
  };
  if (seen.size() < kLongList) {
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i] == tag) clear_at(i);
    return cleared;
  }
  PlacesByTag& p = places_by_tag(list);
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  for (std::uint32_t at = p.first.find(tag, kNone); at != kNone;) {
    const std::uint32_t next = p.next[at];
    p.next[at] = kNone;
    if (take_out) p.listed.take_out(at);
    clear_at(p.stored.before(at));
    at = next;
  }
  p.first.erase(tag);
  return cleared;
}

void forget_places(const Object* holder) {
  auto& outside = reference_index().outside;
  if (!outside.empty()) outside.erase(holder);
}

// Closes the list up over the places `holes` (ascending, distinct, within it): the
// entries after the first move down in runs, as a block move each.
static void close_up(std::vector<tag_t>& list, const std::vector<std::uint32_t>& holes) {
  if (holes.empty()) return;
  std::size_t kept = holes.front();
  for (std::size_t k = 0; k < holes.size(); ++k) {
    const std::size_t from = std::size_t{holes[k]} + 1;
    const std::size_t to = k + 1 < holes.size() ? std::size_t{holes[k + 1]} : list.size();
    std::copy(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(to),
              list.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += to - from;
  }
  list.resize(kept);
}

// Closes up one list of the holder over the places taken out of it.
static void settle_list(const Object* holder, ListSeen& list) {
  std::vector<std::uint32_t>& holes = list.holes;
  std::sort(holes.begin(), holes.end());
  holes.erase(std::unique(holes.begin(), holes.end()), holes.end());
  holes.erase(std::lower_bound(holes.begin(), holes.end(), list.seen.size()), holes.end());
  AttributeValue* value = cell_in_place(holder, list.id);
  auto* cell = value == nullptr ? nullptr : std::get_if<std::vector<tag_t>>(value);
  if (cell != nullptr && cell->size() != list.seen.size()) cell = nullptr;  // written through a kept reference
  if (list.by_tag) {
    // The slots of the places taken out, all found before any leaves the list.
    PlacesByTag& p = *list.by_tag;
    static auto& slots = *new std::vector<std::uint32_t>;  // reused: settling allocates nothing
    slots.clear();
    for (std::uint32_t place : holes) slots.push_back(p.stored.nth(place));
    for (std::uint32_t slot : slots) p.stored.take_out(slot);
  }
  close_up(list.seen, holes);
  if (cell != nullptr) close_up(*cell, holes);
  holes.clear();
}

static void drop_empty_lists(Indexed& ix) {
  ix.lists.erase(std::remove_if(ix.lists.begin(), ix.lists.end(), [](const ListSeen& l) { return l.seen.empty(); }),
                 ix.lists.end());
}

void settle(const Object* holder) {
  Indexed* ix = holder->attributes_.indexed_;
  if (ix == nullptr || !ix->holes) return;
  ix->holes = false;
  for (ListSeen& list : ix->lists)
    if (!list.holes.empty()) settle_list(holder, list);
  drop_empty_lists(*ix);
}

void settle_cell(const Object* holder, int id) {
  Indexed* ix = holder->attributes_.indexed_;
  if (ix == nullptr || !ix->holes) return;
  ListSeen* list = list_seen(*ix, id);
  if (list == nullptr || list->holes.empty()) return;
  settle_list(holder, *list);
  ix->holes = std::any_of(ix->lists.begin(), ix->lists.end(), [](const ListSeen& l) { return !l.holes.empty(); });
  drop_empty_lists(*ix);
}

static std::vector<void (*)(tag_t)>& deletion_listeners() {
  static auto* listeners = new std::vector<void (*)(tag_t)>;  // registrations last for the process
  return *listeners;
}

// The cells of other objects that hold the object going, by its tag or its address,
// alone or in a tag list, and the pointers objects keep outside their cells, are set
// to name nothing (a list entry keeps its place): a pointer to a deleted object must
// not name whatever is made later at its address, and its tag names nothing either
// way. The cells written since they were last read are read first (each costs what it
// holds), then each holder's cells of one value, its short lists whole and its long
// lists at the places of the tag: the holders stay indexed, less the object.
void clear_references_to(const Object* object, tag_t tag) {
  for (auto* listener : deletion_listeners()) listener(tag);
  ReferenceIndex& index = reference_index();
  if (index.holders.empty() && index.written.empty()) return;
  bring_index_up_to_date();
  const std::uint64_t by_tag = tag_key(tag), by_pointer = pointer_key(object), by_outside = outside_key(object);
  static auto& holders = *new std::vector<Object*>;  // reused: a deletion allocates nothing
  holders.clear();
  for (std::uint64_t key : {by_tag, by_pointer, by_outside}) {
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
    Indexed* ix = holder->attributes_.indexed_;
    if (ix == nullptr) continue;
    auto& singles = ix->singles;
    for (auto it = singles.begin(); it != singles.end();) {
      if (it->second != by_tag && it->second != by_pointer) {
        ++it;
        continue;
      }
      if (AttributeValue* value = cell_in_place(holder, it->first)) {
        if (auto* t = std::get_if<tag_t>(value); t != nullptr && *t == tag) *t = NULL_TAG;
        if (auto* p = std::get_if<void*>(value); p != nullptr && *p == static_cast<const void*>(object)) *p = nullptr;
      }
      release(it->second, holder);
      it = singles.erase(it);
    }
    for (ListSeen& list : ix->lists) clear_in_list(holder, list, tag, false);
    if (ix->outside == by_outside) {
      if (Object** slot = outside_slot(holder))
        if (*slot == object) *slot = nullptr;
      release(by_outside, holder);
      ix->outside = 0;
    }
  }
}

bool write_list_in_place(Object* object, int id, std::size_t first, std::size_t count, const tag_t* values) {
  Orv::OM::AttributeCells& cells = object->attributes_;
  Indexed* ix = cells.indexed_;
  if (ix == nullptr || cells.all_written_ || object->tag_ == NULL_TAG) return false;
  if (std::find(cells.written_cells_.begin(), cells.written_cells_.end(), id) != cells.written_cells_.end()) return false;
  ListSeen* list = list_seen(*ix, id);
  // A long list with places taken out is written where its users count the entries,
  // without closing it up; any other closes up first.
  if (list != nullptr && !list->holes.empty() && !list->by_tag) {
    settle_cell(object, id);
    list = list_seen(*ix, id);
  }
  if (list == nullptr || first + count > list->seen.size() - list->holes.size()) return false;
  AttributeValue* value = cell_in_place(object, id);
  auto* cell = value == nullptr ? nullptr : std::get_if<std::vector<tag_t>>(value);
  if (cell == nullptr || cell->size() != list->seen.size()) return false;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t place = first + k;
    if (!list->holes.empty()) {
      const PlacesByTag& p = *list->by_tag;
      place = p.stored.before(p.listed.nth(static_cast<std::uint32_t>(place)));
    }
    const tag_t t = live_or_null(values[k]);
    (*cell)[place] = t;
    set_entry(object, *list, place, t);
  }
  return true;
}

// A long list of the holder with entries taken out and not closed up, with its cell as
// read (null when it has none such, or the cell was written through a kept reference).
static ListSeen* list_with_holes(const Object* holder, int id, std::vector<tag_t>*& cell) {
  cell = nullptr;
  Indexed* ix = holder->attributes_.indexed_;
  if (ix == nullptr || !ix->holes) return nullptr;
  ListSeen* list = list_seen(*ix, id);
  if (list == nullptr || list->holes.empty() || !list->by_tag) return nullptr;
  AttributeValue* value = cell_in_place(holder, id);
  cell = value == nullptr ? nullptr : std::get_if<std::vector<tag_t>>(value);
  if (cell == nullptr || cell->size() != list->seen.size()) return cell = nullptr, nullptr;
  return list;
}

std::ptrdiff_t listed_length(const Object* holder, int id) {
  std::vector<tag_t>* cell = nullptr;
  const ListSeen* list = list_with_holes(holder, id, cell);
  return list == nullptr ? -1 : static_cast<std::ptrdiff_t>(list->seen.size() - list->holes.size());
}

bool read_listed_entries(const Object* holder, int id, std::size_t first, std::size_t count, tag_t* out) {
  std::vector<tag_t>* cell = nullptr;
  const ListSeen* list = list_with_holes(holder, id, cell);
  if (list == nullptr || first + count > list->seen.size() - list->holes.size()) return false;
  const PlacesByTag& p = *list->by_tag;
  for (std::size_t k = 0; k < count; ++k)
    out[k] = (*cell)[p.stored.before(p.listed.nth(static_cast<std::uint32_t>(first + k)))];
  return true;
}

}  // namespace zjhost::om::detail

namespace zjhost::om {
using namespace detail;  // NOLINT

bool tag_list_holds(const Object* holder, int att, tag_t tag) {
  if (tag == NULL_TAG || holder == nullptr) return false;
  // Read now (what was written since, not the list), so that the list as read serves.
  if (holder->attributes_.written_at_ >= 0) reindex(const_cast<Object*>(holder));
  Indexed* ix = holder->attributes_.indexed_;
  if (ix != nullptr) {
    ListSeen* list = list_seen(*ix, att);
    if (list == nullptr) return false;
    if (list->seen.size() < kLongList) return std::find(list->seen.begin(), list->seen.end(), tag) != list->seen.end();
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    return places_by_tag(*list).first.find(tag, kNone) != kNone;
  }
  // Not indexed (not enrolled, or no cell naming any object): the cell as it stands.
  auto cell = holder->attributes_.find(att);
  if (cell == holder->attributes_.end()) return false;
  const auto* list = std::get_if<std::vector<tag_t>>(&cell->second);
  return list != nullptr && std::find(list->begin(), list->end(), tag) != list->end();
}

bool remove_from_tag_list(Object* holder, int att, tag_t tag) {
  if (tag == NULL_TAG || holder == nullptr) return false;
  // Read now, so that its lists as read and its cells agree from here.
  if (holder->attributes_.written_at_ >= 0) reindex(holder);
  Indexed* ix = holder->attributes_.indexed_;
  ListSeen* list = ix == nullptr ? nullptr : list_seen(*ix, att);
  if (list == nullptr || clear_in_list(holder, *list, tag, true) == 0) return false;
  ix->holes = true;
  return true;
}

void settle_cells(const Object* holder) {
  if (holder != nullptr) settle(holder);
}

void settle_cells(const Object* holder, int att) {
  if (holder != nullptr) settle_cell(holder, att);
}

void keep_pointer_outside_cells(Object* holder, Object** slot) {
  if (holder == nullptr || slot == nullptr) return;
  reference_index().outside[holder] = slot;
  list_as_written(holder);
}

void add_deletion_listener(void (*listener)(tag_t deleted)) {
  auto& listeners = deletion_listeners();
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

}  // namespace zjhost::om
