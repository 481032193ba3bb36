// The object manager's index of referring objects, and what a deletion does to the
// cells that name the object going (om_references.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flat_map.h"
#include "zjhost/om.h"
#include "zjhost/types.h"

namespace zjhost::om::detail {

using Orv::OM::Object;

// Keys of the index: a tag, an object's address held in a cell, or an object's address
// held outside the cells (pointers stay below both bits). Questions of who refers to
// what read the first two only.
constexpr std::uint64_t kTagKey = std::uint64_t{1} << 63;
constexpr std::uint64_t kOutsideKey = std::uint64_t{1} << 62;
inline std::uint64_t tag_key(tag_t tag) { return kTagKey | tag; }
inline std::uint64_t pointer_key(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }
inline std::uint64_t outside_key(const void* pointer) { return kOutsideKey | pointer_key(pointer); }

// Cells listed one by one as written before the object is read again whole.
constexpr std::size_t kWrittenCellsListed = 16;
// A list of this many entries or more finds the places of a tag from its entries by
// tag; a shorter one is read through.
constexpr std::size_t kLongList = 64;

// The objects holding one key, each with the number of its entries holding it. Most
// keys have a single holder, kept in place: a large session then allocates nothing
// per key.
class Holders {
 public:
  void add(Object* o) {
    if (many_) {
      ++(*many_)[o];
    } else if (one_ == nullptr || one_ == o) {
      one_ = o;
      ++one_count_;
    } else {
      many_ = std::make_unique<std::unordered_map<Object*, std::uint32_t>>();
      many_->emplace(one_, one_count_);
      many_->emplace(o, 1);
      one_ = nullptr;
      one_count_ = 0;
    }
  }
  // One entry of `o` holds the key no more.
  void remove(Object* o) {
    if (many_) {
      auto it = many_->find(o);
      if (it != many_->end() && --it->second == 0) many_->erase(it);
    } else if (one_ == o && --one_count_ == 0) {
      one_ = nullptr;
    }
  }
  bool empty() const { return many_ ? many_->empty() : one_ == nullptr; }
  template <class F>
  void each(F f) const {
    if (many_) {
      for (const auto& [o, n] : *many_) f(o);
    } else if (one_ != nullptr) {
      f(one_);
    }
  }

 private:
  Object* one_ = nullptr;
  std::uint32_t one_count_ = 0;
  std::unique_ptr<std::unordered_map<Object*, std::uint32_t>> many_;
};

// Counts of slots in a row of slots, each in or out (a Fenwick tree): how many are in
// before a slot, and which slot is the n-th in, each at the logarithm of the row's length.
class SlotCounts {
 public:
  // `slots` slots, all in.
  void make(std::size_t slots) {
    tree_.assign(slots + 1, 0);
    for (std::size_t i = 1; i <= slots; ++i) tree_[i] = static_cast<std::uint32_t>(i & (~i + 1));
    top_ = 0;
    for (std::size_t step = 1; step <= slots; step *= 2) top_ = step;
  }
  // The slots in before `slot`.
  std::uint32_t before(std::uint32_t slot) const {
    std::uint32_t n = 0;
    for (std::size_t i = slot; i > 0; i &= i - 1) n += tree_[i];
    return n;
  }
  // The slot that is in with `n` slots in before it (n below the number in).
  std::uint32_t nth(std::uint32_t n) const {
    std::size_t at = 0;
    std::uint32_t left = n + 1;
    for (std::size_t step = top_; step != 0; step >>= 1)
      if (at + step < tree_.size() && tree_[at + step] < left) {
        at += step;
        left -= tree_[at];
      }
    return static_cast<std::uint32_t>(at);
  }
  // The slot (in) goes out.
  void take_out(std::uint32_t slot) {
    for (std::size_t i = std::size_t{slot} + 1; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
  }

 private:
  std::vector<std::uint32_t> tree_;  // 1-based: tree_[i] counts the slots in within (i - (i & -i), i]
  std::size_t top_ = 0;              // the highest power of two within the slots
};

// A long list's places of each tag. The entries are numbered by their places when
// these are made (slots); `first` holds each tag's first slot, `next` each slot's next
// of the same tag. Places taken out and the list closing up keep the slots: `stored`
// counts the slots the list holds (an entry taken out is still held, null, until the
// list closes up), `listed` those it lists (not taken out), so that an entry's place,
// as stored or as the holder's users count it, and the slot of a place cost the
// logarithm of the list's length, and a list closing up makes nothing again.
struct PlacesByTag {
  zjhost::detail::FlatMap first;
  std::vector<std::uint32_t> next;
  SlotCounts stored;
  SlotCounts listed;
};

// A tag list cell as the index last read it.
struct ListSeen {
  int id = 0;
  std::vector<tag_t> seen;           // its entries (null where cleared or taken out)
  std::vector<std::uint32_t> holes;  // places taken out, closed up when the holder settles
  std::unique_ptr<PlacesByTag> by_tag;  // a long list's, made at first need
};

// What the index holds of an object's cells: the key of each cell of one value, each
// tag list as read, and the key of the pointer kept outside the cells.
struct Indexed {
  std::vector<std::pair<int, std::uint64_t>> singles;  // by cell id
  std::vector<ListSeen> lists;                          // by cell id
  std::uint64_t outside = 0;
  bool holes = false;  // a list has places taken out
};

struct ReferenceIndex {
  std::unordered_map<std::uint64_t, Holders> holders;
  std::vector<Object*> written;  // null where a listed object went away
  // The pointer slot an object keeps outside its cells (a complex record's link).
  std::unordered_map<const Object*, Object**> outside;
};

ReferenceIndex& reference_index();
// Lists the object as written (its cells written since, and the pointer it keeps
// outside them, are read again).
void list_as_written(Object* object);
// The object leaves the index.
void unindex(Object* object);
// Reads again the cells of the object written since it was indexed.
void reindex(Object* object);
// Reads again the cells written of every object listed as written.
void bring_index_up_to_date();
// Reads the object's cells written now when it is listed as written (its lists then
// lose the entries naming objects deleted before they were written there).
void index_as_it_stands(Object* object);
// Lists an object that keeps a pointer outside its cells as written: it is handed out,
// and its holder may write the pointer.
void note_handed_out(Object* object);
// Closes up the holder's lists that entries were taken out of.
void settle(const Object* holder);
// Closes up the holder's list of cell `id` when entries were taken out of it (a service
// reads or writes that cell; the holder's other lists wait).
void settle_cell(const Object* holder, int id);
// Writes `count` entries from `first` into the tag list of cell `id` of the object,
// within the list as the index read it, and takes them into the index at once (the
// cell is not listed as written). False (nothing written) when the list is not read
// as it stands, or the entries reach beyond it.
bool write_list_in_place(Object* object, int id, std::size_t first, std::size_t count, const tag_t* values);
// The length of the tag list of cell `id` as the holder's users count it, when entries
// were taken out of that long list and it has not closed up since; -1 otherwise (the
// cell as it stands tells).
std::ptrdiff_t listed_length(const Object* holder, int id);
// Reads `count` entries from `first` of that list as the holder's users count them,
// through its places, without closing it up: a read of a few entries costs those
// entries. False (nothing read) when the list has no places taken out waiting, or the
// entries reach beyond it (the caller closes the list up and reads the cell).
bool read_listed_entries(const Object* holder, int id, std::size_t first, std::size_t count, tag_t* out);
// Forgets the pointer kept outside the cells of an object going.
void forget_places(const Object* holder);
// Sets the cells (and pointers kept outside cells) of other objects that name the
// object going to name nothing, and tells the families' deletion listeners.
void clear_references_to(const Object* object, tag_t tag);

}  // namespace zjhost::om::detail
