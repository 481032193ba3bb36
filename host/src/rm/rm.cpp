// Record manager: entities with their per-type index, records by code, links with
// back-references, and the numbered record routines.
#include "zjhost/rm.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <unordered_map>

#include "rm_internal.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace zjhost::rm {

// The first stamp handed out is 1, so 0 is free: it is what an untouched type shows, and what
// note_type_change takes as the request for a new stamp.
std::uint64_t next_record_stamp() {
  static std::uint64_t last = 0;  // never reset: a stamp is never given twice
  return ++last;
}

namespace {
std::array<std::uint64_t, 256>& type_stamps() {
  static std::array<std::uint64_t, 256> stamps{};
  return stamps;
}
}  // namespace

// The mask keeps the index inside the 256 slots for whatever value comes in. The valid types 1 to
// 255 map to themselves, while 256 would share the slot of 0.
std::uint64_t type_stamp(int type) { return type_stamps()[static_cast<std::size_t>(type) & 255]; }

namespace {
// Counts up with each note_moves call, for instance when a record part is destroyed. A holder of
// an older value can tell from the difference that what it remembered may have moved.
std::uint64_t moves = 0;
}  // namespace
std::uint64_t moves_stamp() { return moves; }

namespace detail {
void note_moves() { ++moves; }
// A non-zero stamp is taken over as it is, which lets raw_area give an entity and its type the
// same one. With 0 the type gets a new stamp of its own.
void note_type_change(int type, std::uint64_t stamp) {
  type_stamps()[static_cast<std::size_t>(type) & 255] = stamp != 0 ? stamp : next_record_stamp();
}
}  // namespace detail

namespace detail {

using Orv::OM::ClassId;

Store& store() {
  // Never destroyed: objects destroyed late still find it.
  static Store* s = new Store;
  return *s;
}

// Storage for entities. Places taken here go back through release_entity, which runs the
// destructor by hand, so an entity must not be deleted in the ordinary way.
PlacePool& entity_pool() {
  static auto* pool = new PlacePool(sizeof(Entity));  // never destroyed, like the store
  return *pool;
}

namespace {
PlacePool& entity_object_pool() {
  static auto* pool = new PlacePool(sizeof(EntityObject));
  return *pool;
}
}  // namespace

// A class derived from EntityObject inherits this operator and may be larger than a pool place, so
// larger requests go to the global heap.
void* EntityObject::operator new(std::size_t size) {
  if (size > entity_object_pool().place_size()) return ::operator new(size);
  return entity_object_pool().take();
}

void EntityObject::operator delete(void* place, std::size_t size) noexcept {
  if (place == nullptr) return;
  // This must be the same size test as in operator new. If the two differed, heap memory would end
  // up in the pool's free places, or a pool place would be handed to the global delete.
  if (size > entity_object_pool().place_size()) {
    ::operator delete(place);
    return;
  }
  entity_object_pool().give_back(place);
}

ClassId entity_class() {
  static ClassId id = register_host_class("Orv::RM_entity", "Orv::OM::TaggedObject");
  return id;
}
ClassId rm_part_class() {
  static ClassId id = register_host_class("Orv::RM_part", "Orv::OM::TaggedObject");
  return id;
}

void reset_rm() {
  Store& s = store();
  s.by_tag.clear();
  s.parts.clear();
  s.part_order.clear();
  s.gone.clear();
  // Entry 0 is a filler that no link uses, because the chains of link ends use id 0 as their end.
  // The table therefore starts with one entry, not empty.
  s.ends.assign(1, LinkEnd{});
  s.free_ends.clear();
  s.waiting.clear();
  // Sequence numbers begin again, but next_epoch is deliberately not part of this list of resets:
  // an epoch seen before the reset is not handed out again after it.
  s.next_seq = 1;
  reset_complex();
  reset_load16();
  reset_areas();
}

// Asking for both classes here registers them during static initialization, not at the first
// entity or part.
[[maybe_unused]] const bool kRegistered =
    (register_reset_hook("rm", &reset_rm), entity_class(), rm_part_class(), true);

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------
Entity* lookup(tag_t tag) {
  Store& s = store();
  return tag < s.by_tag.size() ? s.by_tag[tag].get() : nullptr;
}

PartData* part_data(tag_t rm_part) {
  Store& s = store();
  auto it = s.parts.find(rm_part);
  return it == s.parts.end() ? nullptr : it->second.get();
}

// The block is made on first use. Code that merely wants to know something tests `extra_`
// directly, as read_element does, since calling this would allocate a block for an entity that
// needs none.
EntityExtra& extra(Entity& e) {
  if (!e.extra_) e.extra_ = std::make_shared<EntityExtra>();
  return *e.extra_;
}

// Common entry check of the record routines. A null pointer, a deleted entity and a tag that was
// not an entity get different messages, the deleted ones being known from the `gone` table that
// drop_entity fills. On null the caller has to stop, as misuse may return.
Entity* need_entity(const char* fn, const tag_t* tag) {
  if (tag == nullptr) {
    misuse(kStrictBadArgument, "%s: null entity argument", fn);
    return nullptr;
  }
  Entity* e = lookup(*tag);
  if (e == nullptr) {
    if (store().gone.find(*tag) != nullptr)
      misuse(kStrictUnknownTag, "%s: entity %u was deleted", fn, *tag);
    else
      misuse(kStrictUnknownTag, "%s: tag %u is no entity", fn, *tag);
  }
  return e;
}

Entity* need_entity(const char* fn, tag_t tag) { return need_entity(fn, &tag); }

// Just a null pointer gives false. An unknown code is reported and the result is still true, so
// when misuse returns the call goes on with a code that has no layout.
bool need_code(const char* fn, const int* code) {
  if (code == nullptr) {
    misuse(kStrictBadArgument, "%s: null code argument", fn);
    return false;
  }
  if (!known_code(*code)) misuse(kStrictUnknownCode, "%s: unknown record code %d", fn, *code);
  return true;
}

bool need_args(const char* fn, std::initializer_list<const void*> args) {
  for (const void* a : args)
    if (a == nullptr) {
      misuse(kStrictBadArgument, "%s: null argument", fn);
      return false;
    }
  return true;
}

// Zero passes, so callers that cannot work with an empty run test for it themselves. The upper
// limit bounds the buffers that are cleared or filled by count.
bool need_count(const char* fn, int count) {
  if (count < 0 || count > kMaxElements) {
    misuse(kStrictBadArgument, "%s: bad count %d", fn, count);
    return false;
  }
  return true;
}

// A run of `count` records or elements from `start`: the count is sane and the
// last position does not overflow.
bool need_run(const char* fn, int start, int count) {
  if (!need_count(fn, count)) return false;
  // Written as a subtraction because start + count could itself overflow. With a count of 10 the
  // largest start accepted is INT_MAX - 10. A start below 1 is not caught here; the callers test
  // for it.
  if (start > INT_MAX - count) {
    misuse(kStrictNoRecord, "%s: run from %d of %d out of range", fn, start, count);
    return false;
  }
  return true;
}

// Clears an output buffer of `count` values before anything can fail.
template <class T>
void clear_out(T* out, const int* count) {
  // This runs before the count has been checked, so it checks it itself: with a null, negative or
  // oversized count the buffer is left alone.
  if (out != nullptr && count != nullptr && *count > 0 && *count <= kMaxElements) std::fill(out, out + *count, T{});
}

// Gives the area as it is stored, dead records included, so an index into it is not yet a record
// number. Code that needs positions uses area_of. The pointer holds until an area is added or
// removed.
CodeRecords* raw_area(Entity& e, int code) {
  // Every access that can change records passes here (reads too: they may write).
  e.stamp_ = next_record_stamp();
  note_type_change(e.type_, e.stamp_);
  for (auto& a : e.codes_)
    if (a.code == code) return &a;
  return nullptr;
}

// Moves the live records of the area together, keeping their order, and tells the
// link ends of the records that moved where they are now.
void compact(Entity& e, CodeRecords& a) {
  // Live records slide down over the dead ones. With A, a dead record and B, A stays at 0, B moves
  // from 2 to 1, and the list shrinks to two.
  if (a.dead_ == 0) return;
  Store& s = store();
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    if (a.records[i].dead_) continue;
    if (i != j) {
      a.records[j] = std::move(a.records[i]);
      // A link end finds its record by slot number. Without this walk along the record's chain,
      // ends would keep naming the old slot, which may now hold another record or lie past the
      // end.
      for (std::uint32_t id = a.records[j].ends_; id != 0; id = s.ends[id].next)
        s.ends[id].slot = static_cast<std::uint32_t>(j);
    }
    ++j;
  }
  a.records.resize(j);
  e.dead_ -= a.dead_;
  a.dead_ = 0;
  // The run of one-element records was counted over the old positions. Starting again from 0 is
  // correct at any time, and seq_find builds it up anew.
  a.ones_ = 0;
}

// Areas left without records are removed after the compaction, so a code with nothing in it does
// not show in codes_. This can shift the remaining areas, and pointers to areas taken earlier are
// then void.
void settle_dead(Entity& e) {
  for (auto& a : e.codes_) compact(e, a);
  e.codes_.erase(std::remove_if(e.codes_.begin(), e.codes_.end(), [](const CodeRecords& a) { return a.records.empty(); }),
                 e.codes_.end());
}

// Settling has to come first: it moves records and may remove whole areas, so a pointer fetched
// before it could be left pointing at the wrong area. After this call index + 1 is the record
// number.
CodeRecords* area_of(Entity& e, int code) {
  settle(e);
  return raw_area(e, code);
}

// Adding an area can reallocate the list, so references to the entity's other areas do not survive
// this call. The new area has no records, no dead ones and no known run.
CodeRecords& make_area(Entity& e, int code) {
  if (CodeRecords* a = area_of(e, code)) return *a;
  e.codes_.push_back(CodeRecords{code, {}, 0, 0});
  return e.codes_.back();
}

// The number of live records: an area with 5 stored and 2 dead counts as 3. It equals what area_of
// would show after settling, without moving anything.
int record_count(Entity& e, int code) {
  // Counting needs no positions: dead records are left for the next reader.
  CodeRecords* a = raw_area(e, code);
  return a == nullptr ? 0 : static_cast<int>(a->records.size() - a->dead_);
}

// Record numbers start at 1 and count live records, since the area is settled first. The returned
// pointer is good until records of this code are added, removed or moved.
Record* need_record(const char* fn, Entity& e, int code, int record) {
  CodeRecords* a = area_of(e, code);
  int n = a == nullptr ? 0 : static_cast<int>(a->records.size());
  if (record < 1 || record > n) {
    misuse(kStrictNoRecord, "%s: entity %u has no record %d of code %d (%d present)", fn, e.tag_, record, code, n);
    return nullptr;
  }
  return &a->records[static_cast<std::size_t>(record - 1)];
}

// Marks the part modified unless the entity was set not to for this change.
void touch(Entity& e) {
  // The flag is used up by one change: this call clears it, and the next change marks the part
  // again. Routines that write several values therefore touch once, at the end.
  if (e.dont_mark_) {
    e.dont_mark_ = false;
    return;
  }
  note_part_change(e.rm_part_);
}

std::vector<std::pair<int, Record>> plain_record_copies(const Entity& e) {
  std::vector<std::pair<int, Record>> copied;
  for (const CodeRecords& a : e.codes())
    for (const Record& r : a.records) {
      // Records with a partner or a complex record are left out. A complex record names one owning
      // entity and code (see add_record), so a copied record could not refer to it as well.
      if (r.dead_ || r.partner != 0 || r.complex != NULL_TAG) continue;
      Record c;
      // Just the elements are carried over. The link chain and the other fields keep their
      // defaults, because they belong to the stored record.
      c.elements = r.elements;
      copied.emplace_back(a.code, std::move(c));
    }
  return copied;
}

// Kind::None means that the layout does not restrict the position: the code is unknown, the
// position lies past the layout, or the layout itself leaves it open.
Kind layout_kind(int code, int pos) {
  const CodeInfo* c = code_info(code);
  if (c == nullptr || pos < 1 || static_cast<std::size_t>(pos) > c->kinds.size()) return Kind::None;
  return c->kinds[static_cast<std::size_t>(pos - 1)];
}

// A code with a layout gets one zero element for each kind in it. Without a layout the record
// stays empty, and seq_size then counts it as one open element.
Record new_record(int code) {
  Record r;
  if (const CodeInfo* c = code_info(code)) {
    r.elements.reserve(c->kinds.size());
    for (Kind k : c->kinds) r.elements.push_back(Element::Zero(k));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Element access
// ---------------------------------------------------------------------------
const Element* read_element(const char* fn, Entity& e, int code, int record, const Record& r, int pos, Kind want) {
  if (pos < 1 || static_cast<std::size_t>(pos) > r.elements.size()) {
    misuse(kStrictNoRecord, "%s: entity %u code %d record %d has no element %d (%zu present)", fn, e.tag_, code,
           record, pos, r.elements.size());
    return nullptr;
  }
  const Element& el = r.elements[static_cast<std::size_t>(pos - 1)];
  // The 16-bit load path keeps every word as an int (it cannot tell a link from a
  // number); a tag read of such an entity takes the int as the tag it holds.
  if (want == Kind::Tag && el.kind() == Kind::Int && e.extra_ && e.extra_->old_id != 0) return &el;
  // An element without a kind passes for whichever kind is asked for. A record made from an open
  // layout can thus be read before it is written.
  if (el.kind() != Kind::None && el.kind() != want) {
    misuse(kStrictWrongKind, "%s: entity %u code %d record %d element %d holds a %s, read as %s", fn, e.tag_, code,
           record, pos, kind_name(el.kind()), kind_name(want));
    return nullptr;
  }
  return &el;
}

// A position outside 1..kMaxElements ends the write. A wrong kind is reported, against the layout
// first and otherwise against the element held, but if misuse returns the value is still stored
// with its own kind.
void write_element(const char* fn, Entity& e, int code, int record, Record& r, int pos, Element value) {
  if (pos < 1 || pos > kMaxElements) {
    misuse(kStrictNoRecord, "%s: element %d out of range", fn, pos);
    return;
  }
  Kind fixed = layout_kind(code, pos);
  if (fixed != Kind::None && fixed != value.kind()) {
    misuse(kStrictWrongKind, "%s: entity %u code %d element %d is a %s, written as %s", fn, e.tag_, code, pos,
           kind_name(fixed), kind_name(value.kind()));
  } else if (static_cast<std::size_t>(pos) <= r.elements.size()) {
    Kind held = r.elements[static_cast<std::size_t>(pos - 1)].kind();
    // The int a 16-bit load kept for a link (see read_element) takes a tag in its place.
    const bool loaded_link = held == Kind::Int && value.kind() == Kind::Tag && e.extra_ && e.extra_->old_id != 0;
    if (held != Kind::None && held != value.kind() && !loaded_link)
      misuse(kStrictWrongKind, "%s: entity %u code %d record %d element %d holds a %s, written as %s", fn, e.tag_,
             code, record, pos, kind_name(held), kind_name(value.kind()));
  }
  // Must come before the new value is stored, since afterwards the element being replaced can no
  // longer be seen.
  release_element(r, static_cast<std::size_t>(pos - 1));
  if (r.elements.size() < static_cast<std::size_t>(pos)) {
    if (pos > 1)
      if (CodeRecords* a = raw_area(e, code)) {
        // The record now holds several elements: the known run of one-element
        // records ends before it.
        auto i = static_cast<std::size_t>(&r - a->records.data());
        // If the run covered 5 records and the record at index 2 grows to three elements, the run
        // ends at 2. Left at 5, seq_find would take positions 3 to 5 for records of their own.
        if (i < a->records.size()) a->ones_ = std::min(a->ones_, i);
      }
    r.elements.reserve(static_cast<std::size_t>(pos));
    // Positions between the old end and `pos` are filled with zero elements of the layout's kinds.
    // Writing element 3 of an empty record adds three, and the last is then replaced by the value.
    while (r.elements.size() < static_cast<std::size_t>(pos))
      r.elements.push_back(Element::Zero(layout_kind(code, static_cast<int>(r.elements.size()) + 1)));
  }
  r.elements[static_cast<std::size_t>(pos - 1)] = std::move(value);
}

int get_int(const Element* el) { return el == nullptr ? 0 : el->as_int(); }
double get_real(const Element* el) { return el == nullptr ? 0.0 : el->as_real(); }
tag_t get_tag(const Element* el) {
  if (el == nullptr) return NULL_TAG;
  // read_element can hand out an int where a tag was wanted, for entities from the 16-bit load, so
  // the int is converted here.
  return el->kind() == Kind::Int ? static_cast<tag_t>(el->as_int()) : el->as_tag();
}

// The record to write into; a record just past the end is appended when tolerated.
Record* writable_record(const char* fn, Entity& e, int code, int record) {
  if (Record* r = need_record(fn, e, code, record)) return r;
  // Reached when misuse has returned after need_record reported the record as missing. With 3
  // records present, number 4 is appended from the layout, while 5 gives null.
  if (record == record_count(e, code) + 1) {
    make_area(e, code).records.push_back(new_record(code));
    return &area_of(e, code)->records.back();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Per-type index
// ---------------------------------------------------------------------------
bool valid_type(const char* fn, int type) {
  if (type < 1 || type > 255) {
    misuse(kStrictBadArgument, "%s: record type %d outside 1..255", fn, type);
    return false;
  }
  return true;
}

// Remembers the entity's place in the list so that unindex_entity can clear it without a search.
// New entities go to the end, which keeps a type's entities in order of enrolment.
void index_entity(PartData& p, Entity& e) {
  TypeList& l = p.types[static_cast<std::size_t>(e.type_)];
  e.slot_ = l.slots.size();
  l.slots.push_back(&e);
  ++l.live;
  note_type_change(e.type_);
}

void unindex_entity(Entity& e) {
  PartData* p = part_data(e.rm_part_);
  if (p == nullptr) return;
  TypeList& l = p->types[static_cast<std::size_t>(e.type_)];
  // An entity that is not, or no longer, at its noted slot is left alone, so taking it out twice
  // does not lower the live count twice.
  if (e.slot_ >= l.slots.size() || l.slots[e.slot_] != &e) return;
  // The slot is emptied, not erased, so the slots of the other entities and positions held by
  // someone walking the list stay valid.
  l.slots[e.slot_] = nullptr;
  --l.live;
  while (l.first < l.slots.size() && l.slots[l.first] == nullptr) ++l.first;
  note_type_change(e.type_);
  // Closing the gaps is put off until the list is long and less than half used: at 64 slots it
  // happens with 31 live entities, not with 32. This spreads the cost of moving over many
  // removals.
  if (l.slots.size() >= 64 && l.live < l.slots.size() / 2) {
    std::size_t j = 0;
    for (Entity* x : l.slots)
      if (x != nullptr) {
        x->slot_ = j;
        l.slots[j++] = x;
      }
    l.slots.resize(j);
    l.first = 0;
    // Positions noted before the gaps were closed now mean other entities. The changed epoch is
    // the sign of that.
    l.epoch = store().next_epoch++;
  }
}

// The first occupied slot at or after `pos`, or null at the end. Starting at `first` skips the run
// of emptied slots at the front, which would otherwise be walked anew by each scan.
Entity* next_from(const TypeList& l, std::size_t pos) {
  for (pos = std::max(pos, l.first); pos < l.slots.size(); ++pos)
    if (l.slots[pos] != nullptr) return l.slots[pos];
  return nullptr;
}

// Destroys a dropped entity and gives its place back to the pool. Giving a place back
// takes storage (the pool's list of free places, or its quarantine in the checking
// build): refused, it leaves here as std::bad_alloc, with the place left unused,
// instead of from the entity pointer's destructor, which cannot pass it on. While
// another error leaves (`leaving`), a refusal is not passed on: that error is.
static void release_entity(EntityPtr& owned, bool leaving) {
  // Ownership is taken away from the smart pointer first; otherwise its destructor would give the
  // same place back a second time.
  Entity* e = owned.release();
  e->~Entity();
  try {
    entity_pool().give_back(e);
  } catch (const std::bad_alloc&) {
    if (!leaving) throw;
  }
}

// Removes the entity's data: back-references of its links and on it, its index entry.
void drop_entity(tag_t tag) {
  Store& s = store();
  Entity* e = lookup(tag);
  if (e == nullptr) return;
  // The entity leaves the table before the cleanup starts, so lookups made while its links are
  // released no longer find it. The local owner keeps it alive until the end and also covers the
  // path of an error.
  EntityPtr owned = std::move(s.by_tag[tag]);
  try {
    for (CodeRecords& a : owned->codes_)
      for (Record& r : a.records) {
        // Dead records still stand in the area, because the areas are walked here without
        // settling.
        if (r.dead_) continue;
        if (r.ends_ != 0) release_ends(*owned, r, true);
        if (r.complex != NULL_TAG) release_complex(r);
      }
    release_areas(*owned);
    release_waiting_on(tag);
    if (owned->extra_ && owned->extra_->old_id != 0)
      if (PartData* p = part_data(owned->rm_part_)) {
        auto it = p->by_old_id.find(owned->extra_->old_id);
        // The entry is removed just when it still leads to this tag. Another entity may have taken
        // over the same old id, and its entry has to stay.
        if (it != p->by_old_id.end() && it->second == tag) p->by_old_id.erase(it);
      }
    unindex_entity(*owned);
    // Keeps part, type and sequence number of the entity. need_entity uses this entry to report a
    // later use of the tag as "was deleted" and not as an unknown tag.
    s.gone.set(tag, Gone{owned->rm_part_, owned->type_, owned->seq_});
    // Has to run while the entity exists, since it reads the entity's part and its one-time flag
    // that suppresses the marking.
    touch(*owned);
  } catch (...) {
    release_entity(owned, true);
    throw;
  }
  release_entity(owned, false);
}

// The callers must have checked that the part exists and the type is valid: the part's data is
// used without a test below, and the type indexes its lists.
Entity& enroll(tag_t tag, tag_t rm_part, int type, int subtype, int state) {
  Store& s = store();
  // The table at least doubles, so ascending tags do not make it grow each time. At size 100, tag
  // 100 gives 200 entries, and tag 500 gives 501.
  if (s.by_tag.size() <= tag) s.by_tag.resize(std::max<std::size_t>(tag + 1, s.by_tag.size() * 2));
  EntityPtr e(new_entity());
  e->tag_ = tag;
  e->rm_part_ = rm_part;
  e->type_ = type;
  e->subtype_ = subtype;
  e->state_ = state;
  e->seq_ = s.next_seq++;
  // The reference stays good after the pointer moves into the table, because the entity itself
  // does not move, not even when the table is resized.
  Entity& ref = *e;
  s.by_tag[tag] = std::move(e);
  index_entity(*part_data(rm_part), ref);
  return ref;
}

// Position of element `pos` (1-based) of a code's element sequence: the record
// (1-based) and the element in it. Each record gives its elements in order, an empty
// record one open element. Past the end, the record is one past the last and the
// element counts on from 1 (`over` tells how far past the end the position lies).
struct SeqPos {
  int record = 1;
  int elem = 1;
  long long over = 0;
};

// An empty record counts as one position. That lets a sequential write land in it and makes each
// step through the sequence advance.
std::size_t seq_size(const Record& r) { return r.elements.empty() ? 1 : r.elements.size(); }

// `pos` must be at least 1. With records of 1, 1 and 3 elements, position 4 passes the first two
// (leaving 2) and ends at record 3, element 2. The walk notes a run of two on its way, so position
// 2 is then answered without one.
SeqPos seq_find(CodeRecords* a, long long pos) {
  SeqPos p;
  long long left = pos;
  std::size_t n = a == nullptr ? 0 : a->records.size();
  std::size_t i = 0;
  if (a != nullptr) {
    // Records of one element each need no walk: the known run of them is skipped,
    // and the walk extends it, so reading a simple code record by record stays
    // linear over the code.
    if (static_cast<unsigned long long>(pos) <= a->ones_) {
      p.record = static_cast<int>(pos);
      return p;
    }
    i = a->ones_;
    left -= static_cast<long long>(a->ones_);
  }
  for (; i < n; ++i) {
    long long sz = static_cast<long long>(seq_size(a->records[i]));
    // The run grows only by the record directly behind it, so it stays an unbroken stretch from
    // the first record.
    if (sz == 1 && i == a->ones_) a->ones_ = i + 1;
    if (left <= sz) {
      p.record = static_cast<int>(i) + 1;
      p.elem = static_cast<int>(left);
      return p;
    }
    left -= sz;
  }
  p.record = static_cast<int>(n) + 1;
  p.elem = 1;
  // With five elements present, position 6 gives 1 and position 8 gives 3. simple_write takes 1 as
  // "append here" and larger values as out of range.
  p.over = left;
  return p;
}

// Moves one element on: within the record while it has more, else to element 1 of the next.
// Leaving the last record sets `over` to 1, and further steps keep counting it up.
void seq_next(const CodeRecords* a, SeqPos& p) {
  if (a != nullptr && static_cast<std::size_t>(p.record) <= a->records.size() &&
      static_cast<std::size_t>(p.elem) < seq_size(a->records[static_cast<std::size_t>(p.record - 1)])) {
    ++p.elem;
    return;
  }
  if (p.over > 0) ++p.over;
  ++p.record;
  p.elem = 1;
  if (a != nullptr && static_cast<std::size_t>(p.record) > a->records.size() && p.over == 0) p.over = 1;
}

// `out` must really point to values of the type that `kind` names: the index is scaled by that
// type, and a mismatch would write at the wrong addresses.
void put_value(void* out, std::size_t k, Kind kind, const Element* el) {
  switch (kind) {
    case Kind::Int: static_cast<int*>(out)[k] = get_int(el); break;
    case Kind::Real: static_cast<double*>(out)[k] = get_real(el); break;
    default: static_cast<tag_t*>(out)[k] = get_tag(el); break;
  }
}

bool whole_code(int code) {
  const CodeInfo* c = code_info(code);
  return c != nullptr && c->whole;
}

// For a whole-record code `first` and `count` number records; for other codes they number elements
// across the records. In the first case `out` needs room for the elements of those records: two
// records of three elements fill six values.
void simple_read(const char* fn, const tag_t* entity, const int* code, const int* first, const int* count,
                 void* out, Kind kind) {
  if (!need_args(fn, {first, count, out})) return;
  if (kind == Kind::Int) clear_out(static_cast<int*>(out), count);
  if (kind == Kind::Real) clear_out(static_cast<double*>(out), count);
  if (kind == Kind::Tag) clear_out(static_cast<tag_t*>(out), count);
  Entity* e = need_entity(fn, entity);
  // Evaluated before the entity is tested, so a bad code or range is reported even when the entity
  // is unknown too.
  bool ok = need_code(fn, code) && need_run(fn, *first, *count);
  if (!ok || e == nullptr || *count == 0) return;
  if (whole_code(*code)) {
    // Records first .. first + count - 1, each read whole into consecutive values.
    std::size_t k = 0;
    for (int rec = *first; rec < *first + *count; ++rec) {
      Record* r = need_record(fn, *e, *code, rec);
      // A missing record ends the read. Values from the records before it stay in the buffer.
      if (r == nullptr) return;
      for (std::size_t i = 0; i < r->elements.size(); ++i, ++k)
        put_value(out, k, kind, read_element(fn, *e, *code, rec, *r, static_cast<int>(i) + 1, kind));
    }
    return;
  }
  if (*first < 1) {
    misuse(kStrictNoRecord, "%s: element %d of code %d out of range", fn, *first, *code);
    return;
  }
  CodeRecords* a = area_of(*e, *code);
  SeqPos p = seq_find(a, *first);
  for (int k = 0; k < *count; ++k, seq_next(a, p)) {
    if (a == nullptr || static_cast<std::size_t>(p.record) > a->records.size()) {
      misuse(kStrictNoRecord, "%s: entity %u has no element %d of code %d", fn, e->tag_, *first + k, *code);
      return;
    }
    Record& r = a->records[static_cast<std::size_t>(p.record - 1)];
    const Element* el = nullptr;
    // An empty record passes null on and so reads as zero, without a report of a missing element.
    if (!r.elements.empty()) el = read_element(fn, *e, *code, p.record, r, p.elem, kind);
    put_value(out, static_cast<std::size_t>(k), kind, el);
  }
}

// Counterpart of simple_read with the same two ways of counting. `make` builds an element from a
// plain value; it is not used for tags, which take another path.
template <class T>
void simple_write(const char* fn, const tag_t* entity, const int* code, const int* first, const int* count,
                  const T* values, Element (*make)(T)) {
  if (!need_args(fn, {first, count, values})) return;
  Entity* e = need_entity(fn, entity);
  if (e == nullptr || !need_code(fn, code) || !need_run(fn, *first, *count)) return;
  constexpr bool kTags = std::is_same_v<T, tag_t>;
  auto put = [&](int rec, int pos, T v) {
    // Tags go through write_tag, which takes the record by number. Plain values fetch the record
    // afresh for each value, so no pointer is kept across the calls that add records.
    if constexpr (kTags) {
      write_tag(fn, *e, *code, rec, pos, v);
    } else {
      if (Record* r = need_record(fn, *e, *code, rec)) write_element(fn, *e, *code, rec, *r, pos, make(v));
    }
  };
  if (whole_code(*code)) {
    // Records first .. first + count - 1, each written whole from consecutive values
    // (a record sized by the code's layout, or of one element without one).
    std::size_t k = 0;
    for (int rec = *first; rec < *first + *count; ++rec) {
      Record* r = writable_record(fn, *e, *code, rec);
      // Leaves the loop but not the function: records written before this one have changed the
      // entity, so the part must still be marked.
      if (r == nullptr) break;
      // An existing record takes as many values as it holds now, an empty one takes one. `values`
      // must be long enough for the sum over the records.
      std::size_t n = seq_size(*r);
      for (std::size_t i = 0; i < n; ++i, ++k) put(rec, static_cast<int>(i) + 1, values[k]);
    }
    touch(*e);
    return;
  }
  if (*first < 1) {
    misuse(kStrictNoRecord, "%s: element %d of code %d out of range", fn, *first, *code);
    return;
  }
  SeqPos p = seq_find(area_of(*e, *code), *first);
  for (int k = 0; k < *count; ++k) {
    // Just past the end, a record is appended (sized by the code's layout); further
    // out is a misuse.
    if (p.over > 1 || writable_record(fn, *e, *code, p.record) == nullptr) {
      if (p.over > 1)
        misuse(kStrictNoRecord, "%s: entity %u has no element %d of code %d", fn, e->tag_, *first + k, *code);
      break;
    }
    // The record exists by now, so the position is no longer past the end. With two one-element
    // records and a write of two values from 3, record 3 is appended, seq_next sets `over` to 1
    // again, and record 4 can follow. Without the reset it would reach 2 and be refused.
    p.over = 0;
    put(p.record, p.elem, values[k]);
    // The area is looked up again because the write may have just created it, or moved the list of
    // areas.
    seq_next(area_of(*e, *code), p);
  }
  touch(*e);
}

// Reads a run of elements inside one record and does not go on into the next. Elements that are
// missing or of the wrong kind come out as 0, and the remaining ones are still read.
template <class T>
void item_read(const char* fn, const tag_t* entity, const int* code, const int* record, const int* item,
               const int* count, T* out, Kind kind) {
  if (!need_args(fn, {record, item, count, out})) return;
  clear_out(out, count);
  Entity* e = need_entity(fn, entity);
  if (!need_code(fn, code) || !need_run(fn, *item, *count)) return;
  Record* r = e == nullptr ? nullptr : need_record(fn, *e, *code, *record);
  for (int k = 0; k < *count; ++k) {
    const Element* el = r == nullptr ? nullptr : read_element(fn, *e, *code, *record, *r, *item + k, kind);
    if constexpr (std::is_same_v<T, double>)
      out[k] = get_real(el);
    else
      out[k] = get_int(el);
  }
}

// Writes a run of elements inside one record, which is appended first when it is the one just past
// the end. The record grows as needed, with zero elements filling a gap before the first item
// written.
template <class T>
void item_write(const char* fn, const tag_t* entity, const int* code, const int* record, const int* item,
                const int* count, const T* values, Element (*make)(T)) {
  if (!need_args(fn, {record, item, count, values})) return;
  Entity* e = need_entity(fn, entity);
  if (e == nullptr || !need_code(fn, code) || !need_run(fn, *item, *count)) return;
  // One fetch serves the whole loop: write_element changes the record's elements but adds and
  // moves no records.
  Record* r = writable_record(fn, *e, *code, *record);
  if (r == nullptr) return;
  for (int k = 0; k < *count; ++k) write_element(fn, *e, *code, *record, *r, *item + k, make(values[k]));
  touch(*e);
}

// Copies without a closing NUL; `length` alone tells where the text ends. It stays 0 when the
// record or a text element is missing.
void text_read(const char* fn, const tag_t* entity, const int* code, const int* record, int item,
               const int* capacity, char* chars, int* length) {
  if (!need_args(fn, {record, capacity, chars, length})) return;
  *length = 0;
  Entity* e = need_entity(fn, entity);
  if (e == nullptr || !need_code(fn, code)) return;
  if (*capacity < 0) {
    misuse(kStrictBadArgument, "%s: negative capacity %d", fn, *capacity);
    return;
  }
  Record* r = need_record(fn, *e, *code, *record);
  if (r == nullptr) return;
  const Element* el = read_element(fn, *e, *code, *record, *r, item, Kind::Chars);
  if (el == nullptr) return;
  const std::string& s = el->as_chars();
  // A longer text is cut without a report. Ten characters with a capacity of 4 give four
  // characters and a length of 4.
  std::size_t n = std::min(s.size(), static_cast<std::size_t>(*capacity));
  std::memcpy(chars, s.data(), n);
  *length = static_cast<int>(n);
}

// A null `chars` is accepted for length 0 and stores an empty text. The characters are counted,
// not ended by NUL, so the text may contain NULs.
void text_write(const char* fn, const tag_t* entity, const int* code, const int* record, int item,
                const int* length, const char* chars) {
  if (!need_args(fn, {record, length})) return;
  Entity* e = need_entity(fn, entity);
  if (e == nullptr || !need_code(fn, code)) return;
  if (*length < 0 || (*length > 0 && chars == nullptr)) {
    misuse(kStrictBadArgument, "%s: bad text length %d", fn, *length);
    return;
  }
  // A capacity of 0 means that the code sets no limit. A text that is too long is refused whole,
  // not cut, so the record keeps what it had.
  if (int cap = zjhost::rm::text_capacity(*code); cap > 0 && *length > cap) {
    misuse(kStrictBadArgument, "%s: a text of %d characters in a record of code %d (at most %d)", fn, *length,
           *code, cap);
    return;
  }
  Record* r = writable_record(fn, *e, *code, *record);
  if (r == nullptr) return;
  write_element(fn, *e, *code, *record, *r, item,
                Element::Chars(std::string(chars == nullptr ? "" : chars, static_cast<std::size_t>(*length))));
  touch(*e);
}

void delete_one(const char* fn, const tag_t* entity, const int* code, const int* record) {
  if (!need_args(fn, {record})) return;
  Entity* e = need_entity(fn, entity);
  if (e == nullptr || !need_code(fn, code)) return;
  const Record* r = need_record(fn, *e, *code, *record);
  if (r == nullptr) return;
  // The link targets are gathered beforehand because the erase ends the record that `r` points to.
  // They are notified at the end, when the record is already gone and the change is marked.
  std::vector<tag_t> targets;
  for (const Element& el : r->elements)
    if (el.as_tag() != NULL_TAG) targets.push_back(el.as_tag());
  erase_record(*e, *code, *record);
  touch(*e);
  for (tag_t t : targets) note_link_removed(t);
}

Element make_int(int v) { return Element::Int(v); }
Element make_real(double v);

// Appends `count` records of one value each; for a whole-record code, records sized
// by the code's layout (one element without one), filled whole from the values.
template <class T>
void append_values(const char* fn, Entity& e, int code, int count, const T* values, Element (*make)(T)) {
  CodeRecords& a = make_area(e, code);
  const bool whole = whole_code(code);
  std::size_t k = 0;
  for (int n = 0; n < count; ++n) {
    // `count` is a number of records, so a whole-record code uses up more values than that: two
    // records of a three-element layout take six.
    Record r = whole ? new_record(code) : Record{};
    if (r.elements.empty()) {
      r.elements.push_back(make(values[k++]));
    } else {
      for (Element& el : r.elements) {
        // A kind that does not fit stops the appending. The record under construction is dropped,
        // and those appended before it stay.
        if (el.kind() != Kind::None && el.kind() != make(values[k]).kind()) {
          misuse(kStrictWrongKind, "%s: code %d holds a %s where a %s is written", fn, code, kind_name(el.kind()),
                 kind_name(make(values[k]).kind()));
          return;
        }
        el = make(values[k++]);
      }
    }
    a.records.push_back(std::move(r));
  }
}
Element make_real(double v) { return Element::Real(v); }
Element make_tag(tag_t v) { return Element::Tag(v); }

RmPartObject::~RmPartObject() {
  Store& s = store();
  auto it = s.parts.find(GetTag());
  // After reset_rm the table of parts is empty. A part object destroyed later finds no entry and
  // has nothing to undo.
  if (it == s.parts.end()) return;
  for (auto& l : it->second->types)
    for (Entity* e : l.slots)
      if (e != nullptr) e->rm_part_ = NULL_TAG;
  // The entities of a part can be of many types, so the stamps of all types are renewed instead of
  // finding out which were present.
  for (int t = 0; t < 256; ++t) note_type_change(t);
  note_moves();
  s.parts.erase(it);
  s.part_order.erase(std::remove(s.part_order.begin(), s.part_order.end(), GetTag()), s.part_order.end());
}

}  // namespace detail
using namespace detail;  // NOLINT


const CodeRecords* Entity::find(int code) const {
  // Entities are made only by the record manager, never const: settling one here
  // only drops records already removed.
  return area_of(const_cast<Entity&>(*this), code);
}

// The reference shows live records only, and just until the next change: a later removal, once
// settled, shifts records and areas in it.
const std::vector<CodeRecords>& Entity::codes() const {
  settle(const_cast<Entity&>(*this));
  return codes_;
}

// Words that were not written read as 0; the array is allocated by the first rmwdsp.
std::array<int, RM_DISPLAY_WORDS> Entity::display() const {
  std::array<int, RM_DISPLAY_WORDS> out{};
  if (display_) out = *display_;
  return out;
}

// ---------------------------------------------------------------------------
// Parts and entities (stand-in API)
// ---------------------------------------------------------------------------
tag_t create_rm_part(tag_t owner_part) {
  tag_t tag = adopt_object(std::make_unique<RmPartObject>(), rm_part_class());
  if (tag == NULL_TAG) return NULL_TAG;
  auto p = std::make_unique<PartData>();
  p->tag = tag;
  p->owner = owner_part;
  Store& s = store();
  s.parts[tag] = std::move(p);
  s.part_order.push_back(tag);
  return tag;
}

bool is_rm_part(tag_t tag) { return part_data(tag) != nullptr; }

tag_t owner_of_rm_part(tag_t rm_part) {
  PartData* p = part_data(rm_part);
  return p == nullptr ? NULL_TAG : p->owner;
}

std::vector<tag_t> rm_parts() { return store().part_order; }

namespace {
// Object classes for types that use one of their own. reset_rm does not clear this map, so a class
// set with set_type_class stays in force across resets.
std::map<int, Orv::OM::ClassId>& type_classes() {
  static auto* m = new std::map<int, Orv::OM::ClassId>;
  return *m;
}
}  // namespace

// Part and type are checked before the object is adopted, so a refused call leaves no object
// behind without entity data. Types without an entry in type_classes get the general entity class.
tag_t create_entity(tag_t rm_part, int type, int subtype, int state) {
  if (part_data(rm_part) == nullptr) {
    misuse(kStrictUnknownTag, "create_entity: tag %u is no record-manager part", rm_part);
    return NULL_TAG;
  }
  if (!valid_type("create_entity", type)) return NULL_TAG;
  Orv::OM::ClassId cls = entity_class();
  auto own = type_classes().find(type);
  if (own != type_classes().end()) cls = own->second;
  tag_t tag = adopt_object(std::make_unique<EntityObject>(), cls);
  if (tag == NULL_TAG) return NULL_TAG;
  enroll(tag, rm_part, type, subtype, state);
  return tag;
}

void set_type_class(int type, Orv::OM::ClassId cls) { type_classes()[type] = cls; }

// Gives entity data to an object that already exists, under the object's own tag. An object can
// carry one entity, so a second attachment is refused; otherwise it would replace the first
// without releasing its links and index entry.
void attach_entity(tag_t object, tag_t rm_part, int type, int subtype) {
  if (part_data(rm_part) == nullptr) {
    misuse(kStrictUnknownTag, "attach_entity: tag %u is no record-manager part", rm_part);
    return;
  }
  if (!valid_type("attach_entity", type)) return;
  if (object == NULL_TAG || TAG_ask_pointer_of_tag(object) == nullptr) {
    misuse(kStrictUnknownTag, "attach_entity: tag %u names no object", object);
    return;
  }
  if (lookup(object) != nullptr) {
    misuse(kStrictBadArgument, "attach_entity: %u is an entity already", object);
    return;
  }
  enroll(object, rm_part, type, subtype, RM_STATE_ALIVE);
}

// Removes the entity data and leaves the object in place, which makes it the opposite of
// attach_entity. delete_entity destroys the object as well.
void forget_entity(tag_t entity) { drop_entity(entity); }

void delete_entity(tag_t entity) {
  if (lookup(entity) == nullptr) return;
  // The data goes first, so links, index entry and part mark are dealt with while the object still
  // exists.
  drop_entity(entity);
  destroy_object(entity);
}

void set_state(tag_t entity, int state) {
  if (Entity* e = need_entity("set_state", entity)) e->state_ = state;
}

const Entity* find_entity(tag_t tag) { return lookup(tag); }

// Sorted by type, and within a type by enrolment. The tags are copied, so the caller may delete
// entities while going through them.
std::vector<tag_t> entities_of_part(tag_t rm_part) {
  std::vector<tag_t> out;
  PartData* p = part_data(rm_part);
  if (p == nullptr) return out;
  for (const TypeList& l : p->types)
    for (const Entity* e : l.slots)
      if (e != nullptr) out.push_back(e->tag_);
  return out;
}

std::vector<tag_t> entities_of_type(tag_t rm_part, int type) {
  std::vector<tag_t> out;
  PartData* p = part_data(rm_part);
  if (p == nullptr || type < 1 || type > 255) return out;
  for (const Entity* e : p->types[static_cast<std::size_t>(type)].slots)
    if (e != nullptr) out.push_back(e->tag_);
  return out;
}

// Appends a ready-made record and returns its number, counted from 1, or 0 when the entity is
// unknown.
int add_record(tag_t entity, int code, Record record, bool back_references) {
  Entity* e = need_entity("add_record", entity);
  if (e == nullptr) return 0;
  if (!known_code(code)) misuse(kStrictUnknownCode, "add_record: unknown record code %d", code);
  // A record that was copied from elsewhere may still carry the head of another record's link
  // chain. Kept, two records would share one chain, and releasing either would break the other.
  record.ends_ = 0;
  record.dead_ = false;
  if (record.complex != NULL_TAG) {
    // The record takes over the complex record it is given.
    if (auto* c = dynamic_cast<Orv::RM_complex_record*>(object_of_tag(record.complex))) {
      c->entity_ = entity;
      c->code_ = code;
    } else {
      misuse(kStrictWrongClass, "add_record: tag %u is no complex record", record.complex);
      record.complex = NULL_TAG;
    }
  }
  CodeRecords& a = make_area(*e, code);
  a.records.push_back(std::move(record));
  // Two ways of counting meet here: link ends use the slot from 0, callers the number from 1, so
  // the first record has slot 0 and number 1.
  std::size_t slot = a.records.size() - 1;
  int number = static_cast<int>(a.records.size());
  if (back_references) {
    const Record& r = a.records[slot];
    int partner = r.partner;
    // Positions and tags are gathered first, so link_element does not work on the elements while
    // they are being walked.
    std::vector<std::pair<std::size_t, tag_t>> tags;
    for (std::size_t i = 0; i < r.elements.size(); ++i)
      if (r.elements[i].kind() == Kind::Tag) tags.emplace_back(i, r.elements[i].as_tag());
    for (const auto& [i, t] : tags) link_element(*e, code, slot, i, partner, t);
  } else {
    pair_restored(*e, code, slot);
  }
  touch(*e);
  return number;
}

std::vector<Record> records(tag_t entity, int code) {
  const Entity* e = lookup(entity);
  if (e == nullptr) return {};
  const CodeRecords* a = e->find(code);
  if (a == nullptr) return {};
  std::vector<Record> out = a->records;
  // A copy with the chain head left in could otherwise be added again or released as if it owned
  // those ends.
  for (Record& r : out) r.ends_ = 0;  // link ends belong to the stored records
  return out;
}

}  // namespace zjhost::rm

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------
using namespace zjhost::rm;  // NOLINT
using zjhost::misuse;

// The result comes back twice, as return value and through `count`, which may be null here. An
// entity without records of the code gives 0 and no report.
int rm503(const tag_t* entity, const int* code, int* count) {
  if (auto st = zjhost::enter("rm503", entity, code, static_cast<const void*>(count))) return 0;
  if (count != nullptr) *count = 0;
  Entity* e = need_entity("rm503", entity);
  if (!need_code("rm503", code) || e == nullptr) return 0;
  int n = record_count(*e, *code);
  if (count != nullptr) *count = n;
  return n;
}

void rm501(const tag_t* entity, int* count) {
  if (auto st = zjhost::enter("rm501", entity, static_cast<const void*>(count))) return;
  if (!need_args("rm501", {count})) return;
  *count = 0;
  Entity* e = need_entity("rm501", entity);
  if (e == nullptr) return;
  // Settling first makes the plain sizes below equal to the live counts, so no dead records have
  // to be subtracted.
  settle(*e);
  for (const auto& a : e->codes_) *count += static_cast<int>(a.records.size());
}

// Numbers the entity's records across its codes, area by area, and gives the code of the i-th.
// With areas of 3 and 2 records, i = 4 leaves 1 after the first area and yields the second one's
// code. Together with rm501 this lists all codes.
void rm502(const tag_t* entity, const int* i, int* code) {
  if (auto st = zjhost::enter("rm502", entity, i, static_cast<const void*>(code))) return;
  if (!need_args("rm502", {i, code})) return;
  *code = 0;
  Entity* e = need_entity("rm502", entity);
  if (e == nullptr) return;
  settle(*e);
  long left = *i;
  if (left >= 1) {
    for (const auto& a : e->codes_) {
      if (left <= static_cast<long>(a.records.size())) {
        *code = a.code;
        return;
      }
      left -= static_cast<long>(a.records.size());
    }
  }
  misuse(zjhost::kStrictNoRecord, "rm502: entity %u has no record %d", e->tag_, *i);
}

void rm402(const tag_t* entity, const int* code, const int* first, const int* count, int* values) {
  if (auto st = zjhost::enter("rm402", entity, code, first, count, static_cast<const void*>(values))) return;
  // Codes stored in words are addressed by word and not by element, so they take their own path.
  // The null test comes first because the code is dereferenced here, ahead of need_code.
  if (code != nullptr && word_code(*code)) {
    if (!need_args("rm402", {first, count, values}) || !need_run("rm402", *first, *count)) return;
    clear_out(values, count);
    Entity* e = need_entity("rm402", entity);
    if (e == nullptr || *count == 0) return;
    if (*first < 1) {
      misuse(zjhost::kStrictNoRecord, "rm402: word %d of code %d out of range", *first, *code);
      return;
    }
    word_read("rm402", *e, *code, *first, *count, values);
    return;
  }
  simple_read("rm402", entity, code, first, count, values, Kind::Int);
}
void rm403(const tag_t* entity, const int* code, const int* first, const int* count, double* values) {
  if (auto st = zjhost::enter("rm403", entity, code, first, count, static_cast<const void*>(values))) return;
  simple_read("rm403", entity, code, first, count, values, Kind::Real);
}
void rm404(const tag_t* entity, const int* code, const int* first, const int* count, tag_t* values) {
  if (auto st = zjhost::enter("rm404", entity, code, first, count, static_cast<const void*>(values))) return;
  simple_read("rm404", entity, code, first, count, values, Kind::Tag);
}
void rm412(const tag_t* entity, const int* code, const int* first, const int* count, const int* values) {
  if (auto st = zjhost::enter("rm412", entity, code, first, count, static_cast<const void*>(values))) return;
  if (code != nullptr && word_code(*code)) {
    if (!need_args("rm412", {first, count, values}) || !need_run("rm412", *first, *count)) return;
    Entity* e = need_entity("rm412", entity);
    if (e == nullptr || *count == 0) return;
    if (*first < 1) {
      misuse(zjhost::kStrictNoRecord, "rm412: word %d of code %d out of range", *first, *code);
      return;
    }
    word_write("rm412", *e, *code, *first, *count, values);
    return;
  }
  simple_write("rm412", entity, code, first, count, values, make_int);
}
void rm413(const tag_t* entity, const int* code, const int* first, const int* count, const double* values) {
  if (auto st = zjhost::enter("rm413", entity, code, first, count, static_cast<const void*>(values))) return;
  simple_write("rm413", entity, code, first, count, values, make_real);
}
void rm414(const tag_t* entity, const int* code, const int* first, const int* count, const tag_t* values) {
  if (auto st = zjhost::enter("rm414", entity, code, first, count, static_cast<const void*>(values))) return;
  simple_write("rm414", entity, code, first, count, values, make_tag);
}

void rm422(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
           int* values) {
  if (auto st = zjhost::enter("rm422", entity, code, record, item, count, static_cast<const void*>(values))) return;
  item_read("rm422", entity, code, record, item, count, values, Kind::Int);
}
void rm423(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
           double* values) {
  if (auto st = zjhost::enter("rm423", entity, code, record, item, count, static_cast<const void*>(values))) return;
  item_read("rm423", entity, code, record, item, count, values, Kind::Real);
}
void rm432(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
           const int* values) {
  if (auto st = zjhost::enter("rm432", entity, code, record, item, count, static_cast<const void*>(values))) return;
  item_write("rm432", entity, code, record, item, count, values, make_int);
}
void rm433(const tag_t* entity, const int* code, const int* record, const int* item, const int* count,
           const double* values) {
  if (auto st = zjhost::enter("rm433", entity, code, record, item, count, static_cast<const void*>(values))) return;
  item_write("rm433", entity, code, record, item, count, values, make_real);
}

// Reads the first element of the record. An unknown record or an element that holds no tag leaves
// NULL_TAG.
void rm424(const tag_t* entity, const int* code, const int* record, tag_t* link) {
  if (auto st = zjhost::enter("rm424", entity, code, record, static_cast<const void*>(link))) return;
  if (!need_args("rm424", {record, link})) return;
  *link = NULL_TAG;
  Entity* e = need_entity("rm424", entity);
  if (e == nullptr || !need_code("rm424", code)) return;
  if (Record* r = need_record("rm424", *e, *code, *record))
    *link = get_tag(read_element("rm424", *e, *code, *record, *r, 1, Kind::Tag));
}

void rm407(const tag_t* entity, const int* code, const int* record, const int* count, tag_t* tags) {
  if (auto st = zjhost::enter("rm407", entity, code, record, count, static_cast<const void*>(tags))) return;
  if (!need_args("rm407", {record, count, tags}) || !need_count("rm407", *count)) return;
  std::fill(tags, tags + *count, NULL_TAG);
  Entity* e = need_entity("rm407", entity);
  if (e == nullptr || !need_code("rm407", code)) return;
  // Tags past the end of the record are read on from the following records, so a
  // relationship of one tag per record reads as one run.
  int rec = *record;
  Record* r = need_record("rm407", *e, *code, rec);
  int pos = 1;
  // With one tag in each record, record 2 and a count of 3 read records 2, 3 and 4. An empty
  // record is not stepped over: reading its first element is reported as missing.
  for (int k = 0; k < *count && r != nullptr; ++k, ++pos) {
    if (static_cast<std::size_t>(pos) > r->elements.size() && !r->elements.empty()) {
      r = need_record("rm407", *e, *code, ++rec);
      pos = 1;
      // The tags not reached keep the NULL_TAG they were filled with above.
      if (r == nullptr) return;
    }
    tags[k] = get_tag(read_element("rm407", *e, *code, rec, *r, pos, Kind::Tag));
  }
}

// Points a run of consecutive records at one and the same tag: `tag` is a single value and not a
// list. The part is marked once for the whole run.
void rm417(const tag_t* entity, const int* code, const int* partner, const int* record, const int* count,
           const tag_t* tag) {
  if (auto st = zjhost::enter("rm417", entity, code, partner, record, count, tag)) return;
  if (!need_args("rm417", {partner, record, count, tag}) || !need_run("rm417", *record, *count)) return;
  Entity* e = need_entity("rm417", entity);
  if (e == nullptr || !need_code("rm417", code)) return;
  for (int k = 0; k < *count; ++k) repoint("rm417", *e, *code, *partner, *record + k, *tag);
  touch(*e);
}

void rm434(const tag_t* entity, const int* code, const int* partner, const int* record, const tag_t* tag) {
  if (auto st = zjhost::enter("rm434", entity, code, partner, record, tag)) return;
  if (!need_args("rm434", {partner, record, tag})) return;
  Entity* e = need_entity("rm434", entity);
  if (e == nullptr || !need_code("rm434", code)) return;
  repoint("rm434", *e, *code, *partner, *record, *tag);
  touch(*e);
}

void rm405(const tag_t* entity, const int* code, const int* record, const int* capacity, char* chars,
           int* length) {
  if (auto st = zjhost::enter("rm405", entity, code, record, capacity, static_cast<const void*>(chars),
                              static_cast<const void*>(length)))
    return;
  text_read("rm405", entity, code, record, 1, capacity, chars, length);
}

void rm415(const tag_t* entity, const int* code, const int* record, const int* length, const char* chars) {
  if (auto st = zjhost::enter("rm415", entity, code, record, length, static_cast<const void*>(chars))) return;
  text_write("rm415", entity, code, record, 1, length, chars);
}

void rm425(const tag_t* entity, const int* code, const int* record, const int* item, const int* capacity,
           char* chars, int* length) {
  if (auto st = zjhost::enter("rm425", entity, code, record, item, capacity, static_cast<const void*>(chars),
                              static_cast<const void*>(length)))
    return;
  // The code is dereferenced in the call below, before text_read has a chance to check it. `item`
  // is a word position, which element_of_word turns into an element position.
  if (!need_args("rm425", {item, code})) return;
  text_read("rm425", entity, code, record, element_of_word(*code, *item), capacity, chars, length);
}

void rm435(const tag_t* entity, const int* code, const int* record, const int* item, const int* length,
           const char* chars) {
  if (auto st = zjhost::enter("rm435", entity, code, record, item, length, static_cast<const void*>(chars))) return;
  if (!need_args("rm435", {item, code})) return;
  text_write("rm435", entity, code, record, element_of_word(*code, *item), length, chars);
}

void rm202(const tag_t* entity, const int* code, const int* count, const int* values) {
  if (auto st = zjhost::enter("rm202", entity, code, count, static_cast<const void*>(values))) return;
  if (!need_args("rm202", {count, values}) || !need_count("rm202", *count)) return;
  Entity* e = need_entity("rm202", entity);
  if (e == nullptr || !need_code("rm202", code)) return;
  if (word_code(*code)) {
    word_append("rm202", *e, *code, *count, values);
    return;
  }
  append_values("rm202", *e, *code, *count, values, make_int);
  touch(*e);
}

void rm203(const tag_t* entity, const int* code, const int* count, const double* values) {
  if (auto st = zjhost::enter("rm203", entity, code, count, static_cast<const void*>(values))) return;
  if (!need_args("rm203", {count, values}) || !need_count("rm203", *count)) return;
  Entity* e = need_entity("rm203", entity);
  if (e == nullptr || !need_code("rm203", code)) return;
  append_values("rm203", *e, *code, *count, values, make_real);
  touch(*e);
}

// Makes one record for each tag. rm241 instead puts all its tags into a single record, so the two
// differ in how the links are numbered afterwards.
void rm204(const tag_t* entity, const int* code, const int* partner, const int* count, const tag_t* tags) {
  if (auto st = zjhost::enter("rm204", entity, code, partner, count, static_cast<const void*>(tags))) return;
  if (!need_args("rm204", {partner, count, tags}) || !need_count("rm204", *count)) return;
  Entity* e = need_entity("rm204", entity);
  if (e == nullptr || !need_code("rm204", code)) return;
  for (int k = 0; k < *count; ++k) append_link(*e, *code, *partner, &tags[k], 1);
  touch(*e);
}

void rm205(const tag_t* entity, const int* code, const int* length, const char* chars) {
  if (auto st = zjhost::enter("rm205", entity, code, length, static_cast<const void*>(chars))) return;
  if (!need_args("rm205", {length})) return;
  Entity* e = need_entity("rm205", entity);
  if (e == nullptr || !need_code("rm205", code)) return;
  if (*length < 0 || (*length > 0 && chars == nullptr)) {
    misuse(zjhost::kStrictBadArgument, "rm205: bad text length %d", *length);
    return;
  }
  // The record is built by hand with a single text element and not from the code's layout.
  Record r;
  r.elements.push_back(Element::Chars(std::string(chars == nullptr ? "" : chars, static_cast<std::size_t>(*length))));
  make_area(*e, *code).records.push_back(std::move(r));
  touch(*e);
}

// Appends a record shaped by the layout and reports its number, so that the caller can fill it
// with the item or text writers.
void rm206(const tag_t* entity, const int* code, int* record) {
  if (auto st = zjhost::enter("rm206", entity, code, static_cast<const void*>(record))) return;
  if (!need_args("rm206", {record})) return;
  *record = 0;
  Entity* e = need_entity("rm206", entity);
  if (e == nullptr || !need_code("rm206", code)) return;
  CodeRecords& a = make_area(*e, *code);
  a.records.push_back(new_record(*code));
  *record = static_cast<int>(a.records.size());
  touch(*e);
}

// Inserts a new record behind the given one; 0 puts it at the front. With three records and record
// 1, the new one becomes number 2, and the old 2 and 3 become 3 and 4.
void rm216(const tag_t* entity, const int* code, const int* record) {
  if (auto st = zjhost::enter("rm216", entity, code, record)) return;
  if (!need_args("rm216", {record})) return;
  Entity* e = need_entity("rm216", entity);
  if (e == nullptr || !need_code("rm216", code)) return;
  int n = record_count(*e, *code);
  if (*record < 0 || *record > n) {
    misuse(zjhost::kStrictNoRecord, "rm216: entity %u has no record %d of code %d (%d present)", e->tag_, *record,
           *code, n);
    return;
  }
  // Settles the area as well, so the number given matches a position in the list before the
  // insertion.
  CodeRecords& a = make_area(*e, *code);
  a.records.insert(a.records.begin() + *record, new_record(*code));
  // The new record may hold several elements, so the known run of one-element records can reach no
  // further than the records in front of it.
  a.ones_ = std::min(a.ones_, static_cast<std::size_t>(*record));
  // The records after it moved up: their link ends learn their new slots.
  for (std::size_t i = static_cast<std::size_t>(*record) + 1; i < a.records.size(); ++i)
    for (std::uint32_t id = a.records[i].ends_; id != 0; id = store().ends[id].next)
      store().ends[id].slot = static_cast<std::uint32_t>(i);
  touch(*e);
}

void rm208(const tag_t* entity, const int* code, const int* partner, const tag_t* tag, int* record) {
  if (auto st = zjhost::enter("rm208", entity, code, partner, tag, static_cast<const void*>(record))) return;
  if (!need_args("rm208", {partner, tag, record})) return;
  *record = 0;
  Entity* e = need_entity("rm208", entity);
  if (e == nullptr || !need_code("rm208", code)) return;
  *record = append_link(*e, *code, *partner, tag, 1);
  touch(*e);
}

void rm241(const tag_t* entity, const int* code, const int* partner, const int* count, const tag_t* tags,
           int* record) {
  if (auto st = zjhost::enter("rm241", entity, code, partner, count, static_cast<const void*>(tags),
                              static_cast<const void*>(record)))
    return;
  if (!need_args("rm241", {partner, count, tags, record}) || !need_count("rm241", *count)) return;
  *record = 0;
  Entity* e = need_entity("rm241", entity);
  if (e == nullptr || !need_code("rm241", code)) return;
  *record = append_link(*e, *code, *partner, tags, *count);
  touch(*e);
}

void rm221(const tag_t* entity, const int* code) {
  if (auto st = zjhost::enter("rm221", entity, code)) return;
  Entity* e = need_entity("rm221", entity);
  if (e == nullptr || !need_code("rm221", code)) return;
  erase_all(*e, *code);
  touch(*e);
}

void RM_delete_all_relationships(tag_t entity, int code) {
  if (auto st = zjhost::enter("RM_delete_all_relationships", entity, code)) return;
  Entity* e = need_entity("RM_delete_all_relationships", &entity);
  if (e == nullptr || !need_code("RM_delete_all_relationships", &code)) return;
  // Without records nothing changes, and the part is not marked as modified.
  if (record_count(*e, code) == 0) return;
  while (record_count(*e, code) > 0) erase_record(*e, code, 1);
  touch(*e);
}

void RM_delete_relationships(tag_t entity, int code, int first, int count) {
  if (auto st = zjhost::enter("RM_delete_relationships", entity, code, first, count)) return;
  if (!need_count("RM_delete_relationships", count)) return;
  Entity* e = need_entity("RM_delete_relationships", &entity);
  if (e == nullptr || !need_code("RM_delete_relationships", &code) || count == 0) return;
  if (need_record("RM_delete_relationships", *e, code, first) == nullptr) return;
  CodeRecords* a = area_of(*e, code);
  // Cut to the records present: with five records, first 4 and count 10, the end is min(5, 13) =
  // 5, so records 4 and 5 go. The sum is formed in size_t, where two large ints do not overflow.
  std::size_t end = std::min(a->records.size(), static_cast<std::size_t>(first - 1) + static_cast<std::size_t>(count));
  // Marking leaves the records where they are, so the indexes of the loop stay right. The single
  // settle afterwards closes all gaps in one pass.
  for (std::size_t i = static_cast<std::size_t>(first - 1); i < end; ++i) tombstone(*e, *a, i);
  settle(*e);
  touch(*e);
}

void rm222(const tag_t* entity, const int* code, const int* first, const int* count) {
  if (auto st = zjhost::enter("rm222", entity, code, first, count)) return;
  if (!need_args("rm222", {first, count}) || !need_count("rm222", *count)) return;
  Entity* e = need_entity("rm222", entity);
  if (e == nullptr || !need_code("rm222", code)) return;
  if (*count == 0) return;
  // Checks the first record alone, which also proves that the area exists before it is used below.
  if (need_record("rm222", *e, *code, *first) == nullptr) return;
  // A count above the records present deletes those present.
  CodeRecords* a = area_of(*e, *code);
  std::size_t end = std::min(a->records.size(), static_cast<std::size_t>(*first - 1) + static_cast<std::size_t>(*count));
  for (std::size_t i = static_cast<std::size_t>(*first - 1); i < end; ++i) tombstone(*e, *a, i);
  settle(*e);
  touch(*e);
}

void rm310(const tag_t* entity, const int* code, const int* record) {
  if (auto st = zjhost::enter("rm310", entity, code, record)) return;
  delete_one("rm310", entity, code, record);
}
void rm311(const tag_t* entity, const int* code, const int* record) {
  if (auto st = zjhost::enter("rm311", entity, code, record)) return;
  delete_one("rm311", entity, code, record);
}
void rm312(const tag_t* entity, const int* code, const int* record) {
  if (auto st = zjhost::enter("rm312", entity, code, record)) return;
  delete_one("rm312", entity, code, record);
}

void rm515(const tag_t* entity, int* type, int* subtype) {
  if (auto st = zjhost::enter("rm515", entity, static_cast<const void*>(type), static_cast<const void*>(subtype)))
    return;
  if (!need_args("rm515", {type, subtype})) return;
  *type = 0;
  *subtype = 0;
  if (Entity* e = need_entity("rm515", entity)) {
    *type = e->type_;
    *subtype = e->subtype_;
  }
}

// Words are numbered from 1. An entity without display words reads as 0, which looks the same as a
// stored 0.
void rmrdsp(const tag_t* entity, const int* index, int* value) {
  if (auto st = zjhost::enter("rmrdsp", entity, index, static_cast<const void*>(value))) return;
  if (!need_args("rmrdsp", {index, value})) return;
  *value = 0;
  Entity* e = need_entity("rmrdsp", entity);
  if (e == nullptr) return;
  if (*index < 1 || *index > RM_DISPLAY_WORDS) {
    misuse(zjhost::kStrictBadArgument, "rmrdsp: display word %d outside 1..%d", *index, RM_DISPLAY_WORDS);
    return;
  }
  if (e->display_) *value = (*e->display_)[static_cast<std::size_t>(*index - 1)];
}

void rmwdsp(const tag_t* entity, const int* index, const int* value) {
  if (auto st = zjhost::enter("rmwdsp", entity, index, value)) return;
  if (!need_args("rmwdsp", {index, value})) return;
  Entity* e = need_entity("rmwdsp", entity);
  if (e == nullptr) return;
  if (*index < 1 || *index > RM_DISPLAY_WORDS) {
    misuse(zjhost::kStrictBadArgument, "rmwdsp: display word %d outside 1..%d", *index, RM_DISPLAY_WORDS);
    return;
  }
  // The new array starts with zeros, so words that are not written yet read as 0.
  if (!e->display_) e->display_ = std::make_unique<std::array<int, RM_DISPLAY_WORDS>>();
  (*e->display_)[static_cast<std::size_t>(*index - 1)] = *value;
  touch(*e);
}

// `entity` and `code` are dereferenced before any check and must not be null, and `words` must
// have room for RM_DISPLAY_WORDS values. Elements that are not ints leave a 0 at their place.
void rm406(const tag_t* entity, const int* code, int words[27]) {
  constexpr int kDisplayRecord = 335234;  // five halfwords of display data
  constexpr int kDisplayHalfwords = 5;
  std::fill(words, words + RM_DISPLAY_WORDS, 0);
  if (zjhost::enter("rm406", *entity, *code)) return;
  Entity* e = need_entity("rm406", entity);
  if (e == nullptr || *code != kDisplayRecord || record_count(*e, *code) < 1) return;
  const std::vector<Record> r = zjhost::rm::records(*entity, *code);
  for (std::size_t k = 0; k < r[0].elements.size() && k < static_cast<std::size_t>(kDisplayHalfwords); ++k)
    if (r[0].elements[k].kind() == Kind::Int) words[k] = r[0].elements[k].as_int();
}

int RM_ask_entity_type(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_entity_type", entity)) return 0;
  Entity* e = need_entity("RM_ask_entity_type", entity);
  return e == nullptr ? 0 : e->type_;
}

int RM_ask_entity_subtype(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_entity_subtype", entity)) return 0;
  Entity* e = need_entity("RM_ask_entity_subtype", entity);
  return e == nullptr ? 0 : e->subtype_;
}

void RM_ask_entity_type_and_subtype(tag_t entity, int* type, int* subtype) {
  if (auto st = zjhost::enter("RM_ask_entity_type_and_subtype", entity, static_cast<const void*>(type),
                              static_cast<const void*>(subtype)))
    return;
  if (!need_args("RM_ask_entity_type_and_subtype", {type, subtype})) return;
  *type = 0;
  *subtype = 0;
  if (Entity* e = need_entity("RM_ask_entity_type_and_subtype", entity)) {
    *type = e->type_;
    *subtype = e->subtype_;
  }
}

int RM_ask_entity_state(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_entity_state", entity)) return 0;
  Entity* e = need_entity("RM_ask_entity_state", entity);
  if (e == nullptr) return 0;
  // Sleeping is kept apart from the state and mixed in as a bit here, so comparing the result with
  // a single state fails for a sleeping entity.
  return e->state_ | (e->sleeping_ ? RM_STATE_SLEEPING : 0);
}

// Changes class and subtype but not the type, so the index by type needs no update. A negative
// subtype keeps the present one.
void RM_change_entity_class(tag_t entity, Orv::OM::ClassId cls, int subtype, RM_change_class_cb_t callback) {
  if (auto st = zjhost::enter("RM_change_entity_class", entity, cls, subtype,
                              reinterpret_cast<const void*>(callback)))
    return;
  Entity* e = need_entity("RM_change_entity_class", entity);
  if (e == nullptr || cls == 0) return;
  if (zjhost::class_info(cls) == nullptr) {
    misuse(zjhost::kStrictBadArgument, "RM_change_entity_class: unknown class %d", cls);
    return;
  }
  if (Orv::OM::Object* o = TAG_ask_pointer_of_tag(entity)) zjhost::set_object_class(o, cls);
  if (subtype >= 0) e->subtype_ = subtype;
  touch(*e);
  // Called last, so it sees the new class and subtype with the part already marked. It may delete
  // the entity, as the entity is not used after it.
  if (callback != nullptr) callback(entity);
}

void RM_uncondemn_entity(tag_t entity) {
  if (auto st = zjhost::enter("RM_uncondemn_entity", entity)) return;
  Entity* e = need_entity("RM_uncondemn_entity", entity);
  // Other states are left as they are, so a call for an entity that is not condemned has no
  // effect.
  if (e != nullptr && e->state_ == RM_STATE_CONDEMNED) e->state_ = RM_STATE_ALIVE;
}

int RM_ask_record_length(tag_t entity, int code, int record) {
  if (auto st = zjhost::enter("RM_ask_record_length", entity, code, record)) return *st;
  Entity* e = need_entity("RM_ask_record_length", entity);
  if (e == nullptr) return 0;
  CodeRecords* a = area_of(*e, code);
  // A record number out of range gives 0 without a report, unlike the routines that go through
  // need_record. An empty record gives 0 too.
  if (a == nullptr || record < 1 || static_cast<std::size_t>(record) > a->records.size()) return 0;
  return static_cast<int>(a->records[static_cast<std::size_t>(record - 1)].elements.size());
}

logical RM_ask_condemned_state(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_condemned_state", entity)) return *st != 0;
  Entity* e = need_entity("RM_ask_condemned_state", entity);
  return e != nullptr && e->state_ == RM_STATE_CONDEMNED;
}

logical RM_ask_sleep_state(tag_t entity) {
  if (auto st = zjhost::enter("RM_ask_sleep_state", entity)) return false;
  Entity* e = need_entity("RM_ask_sleep_state", entity);
  return e != nullptr && e->sleeping_;
}

namespace {
// Holds plain tags of objects, which need not be entities: neither setting nor asking looks the
// tag up.
std::set<tag_t>& hidden_objects() {
  static std::set<tag_t>* s = new std::set<tag_t>;
  return *s;
}
[[maybe_unused]] const bool kHiddenRegistered =
    (zjhost::register_reset_hook("rm hidden", [] { hidden_objects().clear(); }), true);
}  // namespace

logical RM_is_hidden(tag_t object) {
  if (auto st = zjhost::enter("RM_is_hidden", object)) return *st != 0;
  return hidden_objects().count(object) != 0;
}
void zjhost::rm::set_hidden(tag_t object, bool on) {
  if (on) hidden_objects().insert(object);
  else hidden_objects().erase(object);
}

// Sets the flag without marking the part as modified.
void RM_set_sleep_state(tag_t entity, logical sleeping) {
  if (auto st = zjhost::enter("RM_set_sleep_state", entity, sleeping)) return;
  if (Entity* e = need_entity("RM_set_sleep_state", entity)) e->sleeping_ = sleeping;
}

// Takes effect for the next change that reaches touch and is then gone, so it has to be set again
// before each change that should not mark the part.
void RM_set_dont_mark_as_modified(tag_t entity) {
  if (auto st = zjhost::enter("RM_set_dont_mark_as_modified", entity)) return;
  if (Entity* e = need_entity("RM_set_dont_mark_as_modified", entity)) e->dont_mark_ = true;
}

namespace Orv {
OM::ClassId RM_entityClassId = zjhost::register_host_class("Orv::RM_entity", "Orv::OM::TaggedObject");
OM::ClassId RM_partClassId = zjhost::register_host_class("Orv::RM_part", "Orv::OM::TaggedObject");
OM::AttributeId RM_entity::entity_subtypeAttId = [] {
  OM::AttributeId att = zjhost::attribute_id("Orv::RM_entity", "entity_subtype", true);
  // Writing this attribute is passed on to RM_change_entity_class with the object's present class,
  // so the subtype changes in the entity data and the part is marked. An object without entity
  // data is skipped.
  zjhost::set_int_write_hook(att, [](OM::Object* object, int subtype) {
    const tag_t tag = object->GetTag();
    if (zjhost::rm::find_entity(tag) != nullptr) RM_change_entity_class(tag, object->GetClassId(), subtype, nullptr);
  });
  return att;
}();
}  // namespace Orv
