// Places of one size in aligned blocks, one after another in the order they were
// taken (a freed place is taken again first), so that objects made one after another
// lie together instead of scattered over the heap. Under AddressSanitizer a freed
// place stays poisoned and waits in a quarantine shared by every pool until
// kQuarantineBytes of places were freed after it, as the sanitizer's own heap does:
// a use of it after places of its size were taken again is still reported. Each
// block keeps, per place, the tag the object manager gave the object there: the tag
// of a pooled object's address is found from the block (one probe in a small table
// of blocks and an indexed load) instead of a table of every object. Pools and
// blocks are never destroyed: what they hold may go during static destruction.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "zjhost/sanitizer.h"
#include "zjhost/types.h"

#ifdef ZJHOST_ADDRESS_SANITIZER
#define ZJHOST_POOL_POISON 1
#endif
#define ZJHOST_POOL_HIDE(p, n) zjhost::sanitizer::hide(p, n)
#define ZJHOST_POOL_SHOW(p, n) zjhost::sanitizer::show(p, n)

namespace zjhost::detail {

class PlacePool;

// One block of a pool: its places and the tag of the object in each (0 none); for a
// pool that keeps them, whether each place is taken (1) or free (0).
struct PoolBlock {
  unsigned char* base = nullptr;
  std::size_t place = 0;
  std::vector<tag_t> tags;
  PlacePool* pool = nullptr;
  std::vector<unsigned char> taken;
};

// Blocks are aligned to kPoolBlockBytes, so an address names its block by its high
// bits. Returns the block holding `address`, null when no pool holds it.
constexpr unsigned kPoolBlockBits = 18;
constexpr std::size_t kPoolBlockBytes = std::size_t{1} << kPoolBlockBits;
PoolBlock* pool_block_of(const void* address);
// Registers a new block (pools call it).
void add_pool_block(PoolBlock* block);
// Under AddressSanitizer: the bytes of freed places that wait before they are taken
// again, and the wait (pools call it with each place they give back; the oldest
// places that no longer fit go back to their pools' free places).
constexpr std::size_t kQuarantineBytes = std::size_t{32} << 20;
void quarantine(void* place, std::size_t bytes);

// The tag slot of a pooled object at exactly `address` (a place's start), null when
// the address is no place of a pool.
inline tag_t* pooled_tag_slot(const void* address) {
  PoolBlock* b = pool_block_of(address);
  if (b == nullptr) return nullptr;
  const auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(address) - b->base);
  if (offset % b->place != 0 || offset / b->place >= b->tags.size()) return nullptr;
  return &b->tags[offset / b->place];
}

class PlacePool {
 public:
  // A pool that keeps which places are taken answers `taken` for any address.
  explicit PlacePool(std::size_t place, bool keeps_taken = false)
      : place_((place + 15) / 16 * 16), per_block_(kPoolBlockBytes / place_), keeps_taken_(keeps_taken) {}
  PlacePool(const PlacePool&) = delete;
  PlacePool& operator=(const PlacePool&) = delete;
  std::size_t place_size() const { return place_; }
  void* take() {
    void* place;
    if (!free_.empty()) {
      place = free_.back();
      free_.pop_back();
    } else {
      if (last_ == nullptr || used_ == per_block_) {
        // The new block is made whole and registered before the pool takes it, so that
        // storage refused on the way leaves the pool and the table as they were.
        struct Unregistered {
          PoolBlock* block = new PoolBlock;
          ~Unregistered() {
            if (block == nullptr) return;
            if (block->base != nullptr) ::operator delete(block->base, std::align_val_t(kPoolBlockBytes));
            delete block;
          }
        } made;
        PoolBlock* b = made.block;
        b->base = static_cast<unsigned char*>(::operator new(kPoolBlockBytes, std::align_val_t(kPoolBlockBytes)));
        b->place = place_;
        b->tags.assign(per_block_, NULL_TAG);
        b->pool = this;
        if (keeps_taken_) b->taken.assign(per_block_, 0);
        add_pool_block(b);
        made.block = nullptr;
        ZJHOST_POOL_HIDE(b->base, kPoolBlockBytes);  // a sanitizer sees unused places as freed
        last_ = b;
        used_ = 0;
      }
      place = last_->base + place_ * used_++;
    }
    ZJHOST_POOL_SHOW(place, place_);
    if (keeps_taken_) mark(place, 1);
    return place;
  }
  void give_back(void* place) {
    if (keeps_taken_) mark(place, 0);
    ZJHOST_POOL_HIDE(place, place_);
#ifdef ZJHOST_POOL_POISON
    quarantine(place, place_);
#else
    free_.push_back(place);
#endif
  }
  // A freed place out of the quarantine, free to be taken again.
  void reuse(void* place) { free_.push_back(place); }
  // Whether `address` is the start of a place of this pool that is taken (a pool
  // that keeps which are).
  bool taken(const void* address) const {
    const PoolBlock* b = pool_block_of(address);
    if (b == nullptr || b->pool != this || b->taken.empty()) return false;
    const auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(address) - b->base);
    return offset % place_ == 0 && offset / place_ < b->taken.size() && b->taken[offset / place_] != 0;
  }

 private:
  std::size_t place_;
  std::size_t per_block_;
  PoolBlock* last_ = nullptr;
  std::size_t used_ = 0;  // places taken in the last block
  std::vector<void*> free_;
  bool keeps_taken_;

  void mark(const void* place, unsigned char taken) {
    PoolBlock* b = pool_block_of(place);
    b->taken[static_cast<std::size_t>(static_cast<const unsigned char*>(place) - b->base) / place_] = taken;
  }
};

}  // namespace zjhost::detail
