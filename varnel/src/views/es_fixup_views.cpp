// The view repair that runs on every load: view names made valid and unique, and
// (below) the repair pass over the views and drawings of the root part.
#include <algorithm>
#include <string>

#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Characters a modeling view's name may not hold, replaced in this order.
constexpr char kInvalidNameChars[] = {'!', '@', '*', '?', '"', ':', '<', '>', '`', '|', '\\'};

bool is_drafting_type(int type) {
  return (type >= 0 && type <= 6) || type == 10 || type == 12 || type == 14 || type == 15;
}

}  // namespace

bool VIEW__trim_view_name(std::string& name) {
  std::size_t end = name.find_last_not_of(' ');
  std::string trimmed = end == std::string::npos ? std::string() : name.substr(0, end + 1);
  if (trimmed == name) return false;
  name = trimmed.empty() ? "bad_view_name" : trimmed;
  return true;
}

bool VIEW__replace_invalid_name_chars(std::string& name) {
  if (name.empty()) return false;
  int first = 0, count = 0;
  if (NAME_validate_name(name, &first, &count) != NAME_ERROR_INVALID_CHARS) return false;
  for (char bad : kInvalidNameChars) std::replace(name.begin(), name.end(), bad, '_');
  return true;
}

void VIEW_make_unique_view_name(unsigned view, ES_name_set_s* set) {
  if (view == NULL_TAG) return;
  tag_t part = PART_ask_part_of_object(view);
  bool known = set != nullptr && ES_lookup_entity_in_name_set(set, view) != NULL_TAG;
  int type = VIEW_ask_type(view);
  std::string name = Orv::OM::UserObjectName::Get(view);
  bool changed = false;
  if (name.empty()) {
    name = "Unnamed";
    changed = true;
  } else {
    changed = VIEW__trim_view_name(name);
  }
  if (type == 7 && VIEW__replace_invalid_name_chars(name)) changed = true;
  if (set != nullptr && !changed && !known) return;

  Orv::Part::UserNameIterator holders(part, RM_TYPE_VIEW, name);
  tag_t first = holders.Begin();
  bool clash = (first != NULL_TAG && first != view) || (first != NULL_TAG && holders.Next() != NULL_TAG);
  if (clash) {
    char separator = is_drafting_type(type) ? '@' : '_';
    if (VIEW_is_drafting_member(view))
      name = DMV_create_view_name(1, view, 0);
    else if (type == 10)
      name = DMV_rename_sheet_view(view);
    else
      name = DSS_increment_name(view, name, separator);
    if (VIEW_is_canned(view)) VIEW_change_canned_to_model(view);
  }
  Orv::Attr::UserName::Set(view, name);
}
