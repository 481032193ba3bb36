// The registry of the members a family keeps beside the part, and the checked reads
// their readers share.
#include "zjhost/saved_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zjhost::saved {

namespace {
// Two separate lists, one per scope, each sorted by name. They are made on first use and never
// destroyed, so members can be added from static initialisers in whatever order these run, and
// read while the process is ending.
std::vector<Member>& registry(Scope scope) {
  static auto* items = new std::vector<Member>;
  static auto* parts = new std::vector<Member>;
  return scope == Scope::item ? *items : *parts;
}
}  // namespace

// Keeps the list sorted by name, which find_member's binary search depends on. A second member of
// the same name replaces the first. The result is always true, so a call can initialise a static
// constant. An insertion may move the list, which ends pointers that find_member gave out for this
// scope.
bool add_member(Scope scope, Member member) {
  std::vector<Member>& list = registry(scope);
  auto at = std::lower_bound(list.begin(), list.end(), member.name,
                             [](const Member& m, const std::string& name) { return m.name < name; });
  if (at != list.end() && at->name == member.name)
    *at = std::move(member);
  else
    list.insert(at, std::move(member));
  return true;
}

const std::vector<Member>& members(Scope scope) { return registry(scope); }

const Member* find_member(Scope scope, const std::string& name) {
  const std::vector<Member>& list = registry(scope);
  auto at = std::lower_bound(list.begin(), list.end(), name,
                             [](const Member& m, const std::string& n) { return m.name < n; });
  // lower_bound gives the first name not less than the wanted one, so the name must still be
  // compared.
  return at != list.end() && at->name == name ? &*at : nullptr;
}

// The number is read in its own 64-bit form and range-checked before it is narrowed: 2147483648 is
// refused instead of wrapping to a negative int. A number stored as a real, such as 3.0, is
// refused too.
int as_int(const json& j, const std::string& what) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(v);
    } else {
      const auto v = j.get<std::int64_t>();
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
    }
  }
  throw BadValue(what + " must be an integer of the int range");
}

// Integers are accepted and converted to double.
double as_real(const json& j, const std::string& what) {
  if (!j.is_number()) throw BadValue(what + " must be a number");
  const double v = j.get<double>();
  if (!std::isfinite(v)) throw BadValue(what + " must be a finite number");
  return v;
}

bool as_bool(const json& j, const std::string& what) {
  if (!j.is_boolean()) throw BadValue(what + " must be true or false");
  return j.get<bool>();
}

// Checks only; the result is j itself. An n of 0 means a list of whatever length.
const json& as_list(const json& j, std::size_t n, const std::string& what) {
  if (!j.is_array()) throw BadValue(what + " must be a list");
  if (n != 0 && j.size() != n) throw BadValue(what + " must be a list of " + std::to_string(n));
  return j;
}

// The key is looked for first because reading a missing key of a const json object is undefined.
const json& need(const json& j, const char* key, const std::string& what) {
  if (!j.is_object() || !j.contains(key)) throw BadValue(what + " needs \"" + key + "\"");
  return j[key];
}

// Refuses members outside names, so a misspelt one is reported. A listed member may be missing;
// need is the check for that.
const json& as_object(const json& j, std::initializer_list<const char*> names, const std::string& what) {
  if (!j.is_object()) throw BadValue(what + " must be an object");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::none_of(names.begin(), names.end(), [&](const char* n) { return it.key() == n; }))
      throw BadValue(what + " has an unknown member \"" + it.key() + "\"");
  return j;
}

// One bad element throws, so the caller gets the full list or none of it.
std::vector<double> as_reals(const json& j, std::size_t n, const std::string& what) {
  std::vector<double> out;
  for (const json& v : as_list(j, n, what)) out.push_back(as_real(v, what));
  return out;
}

std::vector<int> as_ints(const json& j, std::size_t n, const std::string& what) {
  std::vector<int> out;
  for (const json& v : as_list(j, n, what)) out.push_back(as_int(v, what));
  return out;
}

}  // namespace zjhost::saved
