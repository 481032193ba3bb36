// Values kept per tag, each made on first use and never moved: an index by tag (tags
// are dense slot numbers, so objects made one after another sit side by side in it)
// and the rows in fixed blocks, so a family holding a value for many objects makes no
// allocation per object and finds one in two indexed loads.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chunked_vector.h"
#include "zjhost/types.h"

namespace zjhost::detail {

template <class T>
class TagRows {
 public:
  // The value of the tag, made (value-initialised) when it has none.
  T& operator[](tag_t tag) {
    if (tag >= index_.size()) index_.resize(std::max<std::size_t>(std::size_t{tag} + 1, 2 * index_.size()), 0);
    std::uint32_t& row = index_[tag];
    if (row == 0) {
      rows_.emplace_back();
      row = static_cast<std::uint32_t>(rows_.size());
    }
    return rows_[row - 1];
  }
  // The value of the tag, null when it has none.
  T* find(tag_t tag) {
    const std::uint32_t row = tag < index_.size() ? index_[tag] : 0;
    return row == 0 ? nullptr : &rows_[row - 1];
  }
  void clear() {
    index_.clear();
    rows_.assign(0, T{});
  }

 private:
  std::vector<std::uint32_t> index_;  // by tag: row + 1, 0 none
  ChunkedVector<T, 8> rows_;
};

}  // namespace zjhost::detail
