// A growing array in fixed blocks: appending never moves what is stored (no copy of
// the whole array when it grows, and no fresh pages for a copy), and an index
// reaches its element in two steps.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace zjhost::detail {

template <class T, std::size_t kBlockBits = 12>
class ChunkedVector {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  T& emplace_back() {
    if ((size_ & (kBlock - 1)) == 0 && (size_ >> kBlockBits) == blocks_.size())
      blocks_.push_back(std::make_unique<T[]>(kBlock));
    T& slot = (*this)[size_++];
    slot = T{};
    return slot;
  }
  // Drops everything and holds `n` copies of `value`.
  void assign(std::size_t n, const T& value) {
    blocks_.clear();
    size_ = 0;
    for (std::size_t i = 0; i < n; ++i) emplace_back() = value;
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace zjhost::detail
