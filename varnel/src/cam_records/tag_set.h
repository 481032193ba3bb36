// A set of tags in one flat table (open addressing with linear probing): a member
// costs no allocation of its own, a look-up touches one run of neighbouring slots,
// and dropping the set frees one block, however many members it holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zjhost/types.h"

namespace varnel::cam {

class TagSet {
 public:
  TagSet() = default;
  // Room for `members` tags before the table grows.
  explicit TagSet(std::size_t members) { reserve(members); }

  // True when the tag was not a member yet.
  bool insert(tag_t tag) {
    if (tag == NULL_TAG) return !std::exchange(has_null_, true);
    if ((size_ + 1) * 2 > slots_.size()) grow((size_ + 1) * 2);
    std::size_t i = home(tag);
    while (slots_[i] != NULL_TAG) {
      if (slots_[i] == tag) return false;
      i = (i + 1) & mask();
    }
    slots_[i] = tag;
    ++size_;
    return true;
  }

  bool contains(tag_t tag) const {
    if (tag == NULL_TAG) return has_null_;
    if (slots_.empty()) return false;
    for (std::size_t i = home(tag);; i = (i + 1) & mask()) {
      if (slots_[i] == tag) return true;
      if (slots_[i] == NULL_TAG) return false;
    }
  }

  // True when the tag was a member. The members after it in its run move back, so
  // that no look-up stops early at the freed slot.
  bool erase(tag_t tag) {
    if (tag == NULL_TAG) return std::exchange(has_null_, false);
    if (slots_.empty()) return false;
    std::size_t i = home(tag);
    while (slots_[i] != tag) {
      if (slots_[i] == NULL_TAG) return false;
      i = (i + 1) & mask();
    }
    for (std::size_t j = (i + 1) & mask(); slots_[j] != NULL_TAG; j = (j + 1) & mask()) {
      // The member at j may move to the hole at i when its home is not in (i, j].
      const std::size_t h = home(slots_[j]);
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = NULL_TAG;
    --size_;
    return true;
  }

  std::size_t size() const { return size_ + (has_null_ ? 1 : 0); }
  bool empty() const { return size() == 0; }

  void reserve(std::size_t members) {
    if (members * 2 > slots_.size()) grow(members * 2);
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }
  // Fibonacci hashing: neighbouring tags land far apart, the high bits pick the slot.
  std::size_t home(tag_t tag) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(tag) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void grow(std::size_t at_least) {
    std::size_t capacity = 16;
    unsigned bits = 4;
    while (capacity < at_least) {
      capacity *= 2;
      ++bits;
    }
    std::vector<tag_t> old(capacity, NULL_TAG);
    old.swap(slots_);
    shift_ = 64 - bits;
    for (tag_t t : old) {
      if (t == NULL_TAG) continue;
      std::size_t i = home(t);
      while (slots_[i] != NULL_TAG) i = (i + 1) & mask();
      slots_[i] = t;
    }
  }

  std::vector<tag_t> slots_;
  std::size_t size_ = 0;  // members other than the null tag
  unsigned shift_ = 64;
  bool has_null_ = false;
};

}  // namespace varnel::cam
