// A map from a 64-bit key to a 32-bit value in one flat array: open addressing with
// linear probing, power-of-two capacity, at most half full, and deletion by shifting
// the following entries back (no tombstones). One probe touches one cache line in
// the common case and nothing is allocated per entry, so a table of millions of
// entries costs what its array costs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zjhost::detail {

class FlatMap {
 public:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // the one key never stored

  // The value of `key`, `missing` when absent.
  std::uint32_t find(std::uint64_t key, std::uint32_t missing = 0) const {
    if (size_ == 0) return missing;
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.key == key) return e.value;
      if (e.key == kEmpty) return missing;
    }
  }
  // Sets the value of `key` (added when absent).
  void set(std::uint64_t key, std::uint32_t value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (e.key == key) {
        e.value = value;
        return;
      }
      if (e.key == kEmpty) {
        e = Entry{key, value};
        ++size_;
        return;
      }
    }
  }
  // Removes `key`; false when it was absent.
  bool erase(std::uint64_t key) {
    if (size_ == 0) return false;
    std::size_t i = home(key);
    for (;; i = (i + 1) & mask_) {
      if (slots_[i].key == key) break;
      if (slots_[i].key == kEmpty) return false;
    }
    // Shift back the entries of the probe run after the hole whose home does not
    // lie strictly between the hole and them.
    for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      if (slots_[j].key == kEmpty) break;
      const std::size_t h = home(slots_[j].key);
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = Entry{};
    --size_;
    return true;
  }
  void clear() {
    slots_.clear();
    mask_ = 0;
    size_ = 0;
  }
  std::size_t size() const { return size_; }

 private:
  struct Entry {
    std::uint64_t key = kEmpty;
    std::uint32_t value = 0;
  };
  std::size_t home(std::uint64_t key) const {
    // Fibonacci hashing: the high bits of the product spread pointers and tags alike.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }
  // The larger table is made before the old one is given up, so that storage refused
  // leaves the map as it was.
  void grow() {
    std::vector<Entry> larger(slots_.empty() ? 16 : 2 * slots_.size(), Entry{});
    larger.swap(slots_);
    mask_ = slots_.size() - 1;
    size_ = 0;
    for (const Entry& e : larger)
      if (e.key != kEmpty) set(e.key, e.value);
  }

  std::vector<Entry> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

}  // namespace zjhost::detail
