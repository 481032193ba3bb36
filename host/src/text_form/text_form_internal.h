// The text form's own pieces shared by its reader and writer and its comparison of
// two moments of a part.
#pragma once
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "zjhost/types.h"

namespace zjhost::text_form::detail {

using json = nlohmann::ordered_json;

// A value on one line as the text form prints it (", " and ": " between items).
std::string one_line(const json& j);

// Empties `j` from its leaves up. The JSON library's destructor takes storage for a
// value that still holds others; a value emptied this way takes none, so a large
// part's values go also when storage ran out while they were built.
inline void dismantle(json& j) noexcept {
  if (j.is_array()) {
    json::array_t& values = j.get_ref<json::array_t&>();
    for (json& v : values) dismantle(v);
    values.clear();
  } else if (j.is_object()) {
    json::object_t& members = j.get_ref<json::object_t&>();
    for (auto& member : members) dismantle(member.second);
    members.clear();
  }
}

// A value of the text form's dismantled as it goes out of scope: always, or (`on_error`)
// only when an error leaves the scope (a value that is returned).
class Dismantled {
 public:
  explicit Dismantled(json& j, bool on_error = false) : j_(j), on_error_(on_error) {}
  Dismantled(const Dismantled&) = delete;
  Dismantled& operator=(const Dismantled&) = delete;
  ~Dismantled() {
    if (!on_error_ || std::uncaught_exceptions() > errors_) dismantle(j_);
  }

 private:
  json& j_;
  bool on_error_;
  int errors_ = std::uncaught_exceptions();
};

// The ids the entities and objects of parts read from the text form had there, by
// part and host tag (the reader notes them, a snapshot of the part shows them).
std::unordered_map<tag_t, std::unordered_map<tag_t, int>>& read_ids();

// Follows a JSON text character by character, telling which characters lie outside
// its strings (a string's quotes lie inside it).
class JsonScan {
 public:
  bool outside(char c) {
    if (in_string_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        in_string_ = false;
      return false;
    }
    if (c == '"') in_string_ = true;
    return !in_string_;
  }

 private:
  bool in_string_ = false, escaped_ = false;
};

// An entity or object of a snapshot: its host tag, its id in the written form, the
// entry as written (links as ids) and the same entry with links as host tags. Of a
// part read from the text form also its id there (`read_id`) and the entry with the
// links as ids there (`read_shown`; an entity or object the text did not hold takes
// an id after the highest there); without one, `read_id` is `id` and `read_shown` null.
struct SnapshotItem {
  tag_t tag;
  int id;
  json shown;
  json same;
  int read_id = 0;
  json read_shown;
};

struct SnapshotData {
  json part;  // the part's own members as written
  std::vector<SnapshotItem> entities, objects;
};

}  // namespace zjhost::text_form::detail

