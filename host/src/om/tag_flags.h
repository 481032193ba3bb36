// A set of tags held as one bit per tag. Tags are small dense integers (the index of
// the object's slot), so membership costs one indexed load however many objects the
// session holds, where a hashed set costs a cache miss once it outgrows the cache.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "zjhost/types.h"

namespace zjhost {

class TagFlags {
 public:
  bool count(tag_t tag) const { return tag < bits_.size() && bits_[tag]; }
  // True when the tag was not yet in the set.
  bool insert(tag_t tag) {
    if (tag >= bits_.size()) bits_.resize(std::max<std::size_t>(std::size_t{tag} + 1, 2 * bits_.size()));
    if (bits_[tag]) return false;
    bits_[tag] = true;
    return true;
  }
  void erase(tag_t tag) {
    if (tag < bits_.size()) bits_[tag] = false;
  }
  void clear() { bits_.clear(); }

 private:
  std::vector<bool> bits_;
};

}  // namespace zjhost
