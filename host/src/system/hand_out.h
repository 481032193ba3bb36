// Answers a service gives as a host array (SM_alloc) with its count, and the storage
// error a service raises when it cannot take the storage for its answer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "zjhost/system.h"
#include "zjhost/types.h"

namespace zjhost::detail {

// What a list of T holds, for the text of the storage error.
template <class T>
constexpr const char* list_kind() {
  if constexpr (std::is_same_v<T, int>) return "an int list";
  else if constexpr (std::is_same_v<T, double>) return "a real list";
  else if constexpr (std::is_same_v<T, tag_t>) return "a tag list";
  else if constexpr (std::is_same_v<T, char*> || std::is_same_v<T, const char*>) return "a text list";
  else if constexpr (std::is_pointer_v<T>) return "a list of objects";
  else return "a list of records";
}

// Raises the host's storage error for storage a service could not take, e.g.
// "no storage for the 12 elements of an int list".
[[noreturn]] inline void raise_no_storage(const char* what, const char* file = __builtin_FILE(),
                                          int line = __builtin_LINE()) {
  ERROR_raise(file, line, SM_ERROR_NO_MEMORY, "no storage for %s", what);
}

// A block of `count` elements of T from SM_alloc (at least one element's room); when
// the storage manager gives none, raises the host's storage error SM_ERROR_NO_MEMORY
// naming `what` ("no storage for <what>") at the caller's place. A failed allocation
// is never an empty answer: the caller gives back what it took before and passes the
// error on.
template <class T>
T* take_or_raise(std::size_t count, const char* what, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) {
  void* block = SM_alloc(std::max<std::size_t>(count, 1) * sizeof(T));
  if (block == nullptr) raise_no_storage(what, file, line);
  return static_cast<T*>(block);
}

// `count` zeroed elements of T in a pool (CMEM_private_alloc_in_pool), or a ring or a
// ring node in it (RING_create_in_pool_private, RING_insert_after): these primitives
// answer null, a service built on them raises the storage error naming `what`. The
// storage goes with the pool. An unknown pool is a misuse the primitive reports.
template <class T>
T* take_in_pool(void* pool, int count, const char* what, const char* file = __builtin_FILE(),
                int line = __builtin_LINE()) {
  void* block = CMEM_private_alloc_in_pool(pool, count, static_cast<int>(sizeof(T)));
  if (block == nullptr && pool != nullptr) raise_no_storage(what, file, line);
  return static_cast<T*>(block);
}
inline RING_list_s* ring_in_pool(int kind, void* pool, const char* file = __builtin_FILE(),
                                 int line = __builtin_LINE()) {
  RING_list_s* ring = RING_create_in_pool_private(kind, pool);
  if (ring == nullptr && pool != nullptr) raise_no_storage("a ring", file, line);
  return ring;
}
inline RING_node_s* ring_insert(RING_list_s* ring, RING_node_s* after, void* element,
                                const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  RING_node_s* node = RING_insert_after(ring, after, element);
  if (node == nullptr && ring != nullptr) raise_no_storage("a ring's node", file, line);
  return node;
}

// Hands `values` out: the count and a copy from SM_alloc, or 0 and null when there is
// nothing. Either output may be null; without an array no copy is made. When the copy
// cannot be had, both outputs stay 0 and null and the host's storage error
// SM_ERROR_NO_MEMORY is raised ("no storage for the 12 elements of an int list"): no
// storage is never answered as an empty list.
template <class T>
void hand_out(const std::vector<T>& values, int* count, T** array, const char* file = __builtin_FILE(),
              int line = __builtin_LINE()) {
  if (count != nullptr) *count = 0;
  if (array != nullptr) *array = nullptr;
  if (values.empty()) return;
  if (array != nullptr) {
    auto* out = static_cast<T*>(SM_alloc(values.size() * sizeof(T)));
    if (out == nullptr)
      ERROR_raise(file, line, SM_ERROR_NO_MEMORY, "no storage for the %zu elements of %s", values.size(),
                  list_kind<T>());
    std::copy(values.begin(), values.end(), out);
    *array = out;
  }
  if (count != nullptr) *count = static_cast<int>(values.size());
}

// A copy of `text` from SM_alloc; raises the storage error when it cannot be had.
inline char* copy_text_or_raise(const std::string& text, const char* file = __builtin_FILE(),
                                int line = __builtin_LINE()) {
  auto* out = static_cast<char*>(SM_alloc(text.size() + 1));
  if (out == nullptr)
    ERROR_raise(file, line, SM_ERROR_NO_MEMORY, "no storage for a text of %zu characters", text.size());
  std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
  return out;
}

// The text a copying service of the storage manager gave (SM_string_copy, SM_sprintf);
// raises the storage error when it gave none.
inline char* copied_or_raise(char* text, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (text == nullptr) raise_no_storage("the copy of a text", file, line);
  return text;
}

// Hands `texts` out as an SM_alloc array of SM_alloc texts with its count (0 and null
// when there are none). When any block cannot be had, the blocks taken so far are
// given back, both outputs stay 0 and null and the storage error is raised.
void hand_out_texts(const std::vector<std::string>& texts, int* count, char*** array,
                    const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Gives back an array of texts taken from the storage manager: every text (null ones
// skipped) and the array go, also when freeing one fails; the first failure passes on.
void free_text_array(int count, char** texts);

}  // namespace zjhost::detail
