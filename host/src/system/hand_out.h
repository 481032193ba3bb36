// Answers a service gives as a host array (SM_alloc) with its count.
#pragma once
#include <algorithm>
#include <vector>

#include "zjhost/system.h"

namespace zjhost::detail {

// Hands `values` out: the count and a copy from SM_alloc, or 0 and null when there is
// nothing or the allocation fails (an empty answer rather than a wild array). Either
// output may be null; without an array no copy is made.
template <class T>
void hand_out(const std::vector<T>& values, int* count, T** array) {
  if (count != nullptr) *count = 0;
  if (array != nullptr) *array = nullptr;
  if (values.empty()) return;
  if (array != nullptr) {
    auto* out = static_cast<T*>(SM_alloc(values.size() * sizeof(T)));
    if (out == nullptr) return;
    std::copy(values.begin(), values.end(), out);
    *array = out;
  }
  if (count != nullptr) *count = static_cast<int>(values.size());
}

// Gives back an array of texts taken from the storage manager: every text (null ones
// skipped) and the array go, also when freeing one fails; the first failure passes on.
void free_text_array(int count, char** texts);

}  // namespace zjhost::detail
