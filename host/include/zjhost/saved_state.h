// What a family keeps of a part's entities and objects, or of the part itself, beside
// the part's own structures (its records, attributes and objects) and a saved part
// holds: each family registers it once as a named member, and the text form writes
// every member that holds something and reads it back, so that a converted part
// keeps every value the conversion handed the host.
#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zjhost/types.h"

namespace zjhost::saved {

using json = nlohmann::ordered_json;

// How the text form writes and reads the links and texts of a member's value.
class Codec {
 public:
  virtual ~Codec() = default;
  // A link as the text form writes it: {"tag": id} for an entity or object of the
  // part, {"tag": 0} for none, {"tag": null} for one outside the part.
  virtual json link(tag_t t) const = 0;
  // The tag a link names (NULL_TAG for none); BadValue for a link that is malformed or
  // names an id the part does not hold.
  virtual tag_t tag(const json& link) const = 0;
  // A text as the text form writes it (a string, or its bytes in hex when it is no
  // plain text), and back (BadValue for anything else).
  virtual json text(const std::string& s) const = 0;
  virtual std::string text(const json& j) const = 0;
};

// A value a member's reader cannot take; the text form adds the place.
class ZJHOST_API BadValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checked reads of plain values; BadValue names `what` and what it must be.
ZJHOST_API int as_int(const json& j, const std::string& what);
ZJHOST_API double as_real(const json& j, const std::string& what);
ZJHOST_API bool as_bool(const json& j, const std::string& what);
// A list of exactly n values (of any length when n is 0).
ZJHOST_API const json& as_list(const json& j, std::size_t n, const std::string& what);
// The member `key` of an object value, which it must hold.
ZJHOST_API const json& need(const json& j, const char* key, const std::string& what);
// An object whose members are all among `names`.
ZJHOST_API const json& as_object(const json& j, std::initializer_list<const char*> names, const std::string& what);
ZJHOST_API std::vector<double> as_reals(const json& j, std::size_t n, const std::string& what);
ZJHOST_API std::vector<int> as_ints(const json& j, std::size_t n, const std::string& what);

// Where a member belongs: to each entity and object (item), or to the part.
enum class Scope { item, part };

struct Member {
  std::string name;  // its name in the text form, unique within its scope
  // The value kept for `t` (an entity or object, or the part), null when nothing.
  std::function<json(tag_t t, const Codec&)> write;
  // Gives `t` back a value `write` gave; BadValue for one it cannot take. Runs once
  // every entity and object of the part is made and holds its records and attributes.
  std::function<void(tag_t t, const json& value, const Codec&)> read;
};

// Registers a member while the library loads (a name registered twice in one scope
// replaces the first); true, so that it can initialise a constant.
ZJHOST_API bool add_member(Scope scope, Member member);
// The members of a scope, by name.
ZJHOST_API const std::vector<Member>& members(Scope scope);
ZJHOST_API const Member* find_member(Scope scope, const std::string& name);

}  // namespace zjhost::saved
