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

// Keys of the index: a tag, or an object's address (pointers stay below the tag bit).
constexpr std::uint64_t kTagKey = std::uint64_t{1} << 63;
inline std::uint64_t tag_key(tag_t tag) { return kTagKey | tag; }
inline std::uint64_t pointer_key(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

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
};

ReferenceIndex& reference_index();
// The object leaves the index.
void unindex(Object* object);
// Indexes the object's references again.
void reindex(Object* object);
// Indexes again the objects listed as written.
void bring_index_up_to_date();
// Closes up the holder's lists that entries left, and forgets its entries by tag.
void settle(const Object* holder);
// Forgets the entries by tag of an object going.
void forget_places(const Object* holder);
// Sets the cells of other objects that name the object going to name nothing.
void clear_references_to(const Object* object, tag_t tag);

}  // namespace zjhost::om::detail
