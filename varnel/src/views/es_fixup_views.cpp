// The view repair that runs on every load: view names made valid and unique, and
// (below) the repair pass over the views and drawings of the root part.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kFile = "varnel/no/ind/es_fixup_views";

// Traces of the repair: at checking level above 0 with the debug flag
// "ES_fixup_views" on, to the system log and to standard output.
bool tracing() { return MACH__checking_level > 0 && RDEBUG_ask_flag("ES_fixup_views") == 1; }

__attribute__((format(printf, 1, 2))) void trace(const char* format, ...) {
  if (!tracing()) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ERROR_lprintf("%s\n", line);
  std::printf("%s\n", line);
}

void check(bool ok, int line, const char* expression) {
  if (MACH__checking_level > 0 && !ok) ERROR_assertion_failed(kFile, line, expression);
}

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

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

// ---------------------------------------------------------------------------
// Model views that a drawing refers to
// ---------------------------------------------------------------------------
void ES__replace_view_in_layout(unsigned layout, unsigned view) {
  check(layout != NULL_TAG, 601, "layout != NULL_TAG");
  check(view != NULL_TAG, 602, "view_eid != NULL_TAG");
  tag_t root = CONTEXT_ask_root_part();
  tag_t top = Orv::Part::UserNameIterator(root, RM_TYPE_VIEW, "TOP").Begin();
  if (top == NULL_TAG || !VIEW_is_canned(top) || top == view) {
    if (top != NULL_TAG) {
      bool drafting = VIEW_is_drafting_member(top) || VIEW_ask_type(top) == 10;
      Orv::Attr::UserName::Set(top, drafting ? DMV_create_view_name(1, top, 0) : VIEW_increment_view_name(top, '#'));
    } else {
      trace("%s Line %d: Creating missing TOP view", kFile, __LINE__);
    }
    VIEW_create_canned_views(true, root);
    top = Orv::Part::UserNameIterator(root, RM_TYPE_VIEW, "TOP").Begin();
    if (top == NULL_TAG) {
      // The internal error returns: the view stays where it is.
      ERROR_internal(kFile, 655, "Cant find the TOP view");
      return;
    }
  }
  if (tracing()) {
    std::string view_name = name_of(view), layout_name = name_of(layout);
    check(!view_name.empty(), __LINE__, "!nameView.empty()");
    check(!layout_name.empty(), __LINE__, "!nameLayout.empty()");
    trace("%s Line %d:  Replacing view %u [%s] in layout %u [%s]", kFile, __LINE__, view, view_name.c_str(), layout,
          layout_name.c_str());
  }
  if (LAYOUT_is_view_in_layout(layout, top)) top = VIEW_copy_view(top);
  double bounds[4];
  LAYOUT_ask_view_bounds(layout, view, bounds);
  LAYOUT_remove_view_from_layout(layout, view);
  LAYOUT_add_view_to_layout(layout, top, bounds);
  if (!LAYOUT_is_cached(layout)) return;
  if (layout != DISPLAY_ask_current_layout()) {
    LAYOUT_delete_cache(layout);
    return;
  }
  int sequence = DSS_VIEW_ask_active_vseq_of_tag(view);
  if (sequence != 0) {
    DISPLAY_remove_active_view(layout, view);
    DISPLAY_add_view_to_layout(layout, top, sequence);
  }
  if (DISPLAY_is_detached_view(view)) DISPLAY_remove_detached_view(view);
  if (LAYOUT_is_view_cached(layout, view)) {
    LAYOUT_delete_view_cache(layout, view);
    if (sequence != 0) LAYOUT_add_view_cache(layout, top, bounds, sequence);
  }
}

void ES__replace_view_in_layouts(unsigned part, unsigned view) {
  check(PART_ask_part_of_object(view) == part, 746, "(PART_ask_part_of_object(view) == part)");
  Orv::Part::TypeIterator layouts(part, RM_TYPE_LAYOUT);
  for (tag_t layout = layouts.Begin(); layout != NULL_TAG; layout = layouts.Next()) {
    if (LAYOUT_is_drawing_layout(layout) || !LAYOUT_is_view_in_layout(layout, view)) continue;
    if (name_of(layout) == "!DRAWING")
      LAYOUT_set_drawing_layout(layout, true);
    else
      ES__replace_view_in_layout(layout, view);
  }
}

void change_model_view_to_drawing(unsigned part, unsigned drawing, unsigned view) {
  check(VIEW_is_modeling_type(view), 800, "VIEW_is_modeling_type(view)");
  bool canned = VIEW_is_canned(view);
  trace("es_fixup_views: change_model_view_to_drawing:");
  trace("    Model view %u has a DWORKV link to it from drawing %u", view, drawing);
  if (canned) trace("    The view %u is canned!", view);
  VIEW_change_type(view, 10);
  std::string drawing_name = name_of(drawing);
  if (!drawing_name.empty()) {
    std::string name = drawing_name + "@0";
    Orv::Attr::UserName::Set(view, name);
    trace("    View %u renamed to %s", view, name.c_str());
  }
  if (canned) {
    trace("    Recreating the now renamed canned view");
    VIEW_create_canned_views(true, CONTEXT_ask_root_part());
  }
  ES__replace_view_in_layouts(part, view);
}

void change_model_view_to_imported(unsigned part, unsigned drawing, unsigned view) {
  trace("    change_model_view_to_imported:  view %u on drawing %u", view, drawing);
  check(VIEW_is_modeling_type(view), 884, "VIEW_is_modeling_type(view)");
  bool canned = VIEW_is_canned(view);
  VIEW_change_type(view, 2);
  if (name_of(view).find('@') == std::string::npos) {
    trace("    Calling DMV_create_view_name for view %u", view);
    Orv::Attr::UserName::Set(view, DMV_create_view_name(1, view, 0));
  }
  if (canned) {
    trace("    Recreating the now renamed canned view");
    VIEW_create_canned_views(true, CONTEXT_ask_root_part());
  }
  ES__replace_view_in_layouts(part, view);
}
