// Values kept per tag, each made on first use and never moved: a flat index from tag
// to row and the rows in fixed blocks, so a family holding a value for many objects
// makes no allocation per object and finds one in a probe or two.
#pragma once
#include <cstdint>

#include "chunked_vector.h"
#include "flat_map.h"
#include "zjhost/types.h"

namespace zjhost::detail {

template <class T>
class TagRows {
 public:
  // The value of the tag, made (value-initialised) when it has none.
  T& operator[](tag_t tag) {
    std::uint32_t row = index_.find(tag);
    if (row == 0) {
      rows_.emplace_back();
      row = static_cast<std::uint32_t>(rows_.size());
      index_.set(tag, row);
    }
    return rows_[row - 1];
  }
  // The value of the tag, null when it has none.
  T* find(tag_t tag) {
    const std::uint32_t row = index_.find(tag);
    return row == 0 ? nullptr : &rows_[row - 1];
  }
  void clear() {
    index_.clear();
    rows_.assign(0, T{});
  }

 private:
  FlatMap index_;  // tag -> row + 1
  ChunkedVector<T, 8> rows_;
};

}  // namespace zjhost::detail
