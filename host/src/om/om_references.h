// The object manager's index of referring objects, and what a deletion does to the
// cells that name the object going (om_references.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The objects holding one key. Most keys have a single holder, kept in place: a
// large session then allocates no set per key.
class Holders {
 public:
  void insert(Object* o) {
    if (many_) {
      many_->insert(o);
    } else if (one_ == nullptr || one_ == o) {
      one_ = o;
    } else {
      many_ = std::make_unique<std::unordered_set<Object*>>();
      many_->insert(one_);
      many_->insert(o);
      one_ = nullptr;
    }
  }
  void erase(Object* o) {
    if (many_)
      many_->erase(o);
    else if (one_ == o)
      one_ = nullptr;
  }
  bool empty() const { return many_ ? many_->empty() : one_ == nullptr; }
  template <class F>
  void each(F f) const {
    if (many_) {
      for (Object* o : *many_) f(o);
    } else if (one_ != nullptr) {
      f(one_);
    }
  }

 private:
  Object* one_ = nullptr;
  std::unique_ptr<std::unordered_set<Object*>> many_;
};

struct ReferenceIndex {
  std::unordered_map<std::uint64_t, Holders> holders;
  std::vector<Object*> written;  // null where a listed object went away
  // Holders of many list entries whose lists are indexed as they stood before their
  // last write, and their cells of one value as they stand: the keys of those indexed
  // beyond the holder's `indexed_` (never one of its keys there).
  std::unordered_map<Object*, std::vector<std::uint64_t>> partial;
  // The pointer slot an object keeps outside its cells (a complex record's link).
  std::unordered_map<const Object*, Object**> outside;
};

ReferenceIndex& reference_index();
// The object leaves the index.
void unindex(Object* object);
// Indexes the object's references again.
void reindex(Object* object);
// Indexes again the objects listed as written and those indexed in part.
void bring_index_up_to_date();
// Indexes the object as its cells stand now when it is listed as written or indexed
// in part (its lists then lose the entries naming objects deleted since).
void index_as_it_stands(Object* object);
// Lists an object that keeps a pointer outside its cells as written: it is handed out,
// and its holder may write the pointer.
void note_handed_out(Object* object);
// Closes up the holder's lists that entries left, and forgets its entries by tag.
void settle(const Object* holder);
// Forgets the entries by tag and the pointer kept outside the cells of an object going.
void forget_places(const Object* holder);
// Sets the cells (and pointers kept outside cells) of other objects that name the
// object going to name nothing, and tells the families' deletion listeners.
void clear_references_to(const Object* object, tag_t tag);

}  // namespace zjhost::om::detail
