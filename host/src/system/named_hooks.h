// Hooks that families register by owner when the library loads: one per owner (a
// second registration of an owner replaces its hook), run or asked in the order the
// owners first registered.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace zjhost::detail {

template <class Hook>
class NamedHooks {
 public:
  void add(const char* owner, Hook hook) {
    for (auto& h : hooks_)
      if (h.first == owner) {
        h.second = hook;
        return;
      }
    hooks_.emplace_back(owner, hook);
  }
  auto begin() const { return hooks_.begin(); }
  auto end() const { return hooks_.end(); }

 private:
  std::vector<std::pair<std::string, Hook>> hooks_;
};

}  // namespace zjhost::detail
