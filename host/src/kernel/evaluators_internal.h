// What the evaluator services share inside the stand-in.
#pragma once
#include <exception>
#include <initializer_list>

#include "zjhost/evaluators.h"

namespace zjhost::ev {

// Gives back every labelled block of the list (null ones skipped), also when giving
// back one of them fails; the first error then passes.
inline void evfree_all(std::initializer_list<void*> blocks) {
  std::exception_ptr first;
  for (void* block : blocks) {
    try {
      evfree(block);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace zjhost::ev
