// The text form's own pieces shared by its reader and writer and its comparison of
// two moments of a part.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zjhost/types.h"

namespace zjhost::text_form::detail {

using json = nlohmann::ordered_json;

// A value on one line as the text form prints it (", " and ": " between items).
std::string one_line(const json& j);

// An entity or object of a snapshot: its host tag, its id in the written form, the
// entry as written (links as ids) and the same entry with links as host tags.
struct SnapshotItem {
  tag_t tag;
  int id;
  json shown;
  json same;
};

struct SnapshotData {
  json part;  // the part's own members as written
  std::vector<SnapshotItem> entities, objects;
};

}  // namespace zjhost::text_form::detail

namespace zjhost::detail {
// The host's current multibyte code set (TEXT_cs_get_codeset when no answer is
// queued): 1 after a reset; a part file's "code_set" sets it.
void set_code_set(int code_set);
}  // namespace zjhost::detail
