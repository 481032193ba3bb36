// Drawings and drawing views of old parts relinked by name: the drawing view of
// drawing SH1 is the view SH1@0. Drawings are woken, given valid defaults and linked
// to their "@0" view (made when missing); condemned drawing views are revived and
// linked back to their drawing, or made model views or deleted when it is gone.
#include <string>
#include <unordered_map>
#include <vector>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using namespace varnel::views;  // NOLINT

constexpr const char* kFile = "varnel/no/ind/pc_dc_util";

bool has_drawing_view_record(tag_t drawing) { return count_of(drawing, kDrawingViewLink) > 0; }

// Whether the drawing repair takes the entity: status 2, or status 3 with display
// value 9 at 0 when it is displayable.
bool accept(tag_t e) {
  int status = 0;
  rm510(&e, &status);
  if (status == 2) return true;
  if (status != 3 || !RM_is_entity_displayable(e)) return false;
  int index = 9, value = 0;
  rmrdsp(&e, &index, &value);
  return value == 0;
}

}  // namespace

// The next entity of the type after *cursor (0 starts) whose status is 2, or 3
// with display value 9 at 0; entities of status 3 that are not displayable are
// skipped. *cursor is 0 at the end.
void dc_util_next_entity(unsigned part, int type, unsigned* cursor) {
  RM_type_cursor_t cycle;
  tag_t e = RM_start_type_cycle_in_part(part, type, &cycle);
  if (*cursor != NULL_TAG) {
    while (e != NULL_TAG && e != *cursor) e = RM_next_entity_by_type(&cycle);
    if (e != NULL_TAG) e = RM_next_entity_by_type(&cycle);
  }
  while (e != NULL_TAG && !accept(e)) e = RM_next_entity_by_type(&cycle);
  *cursor = e;
}

namespace {

// Every entity dc_util_next_entity yields, in order.
std::vector<tag_t> accepted(tag_t part, int type) {
  std::vector<tag_t> out;
  RM_type_cursor_t cycle;
  for (tag_t e = RM_start_type_cycle_in_part(part, type, &cycle); e != NULL_TAG; e = RM_next_entity_by_type(&cycle))
    if (accept(e)) out.push_back(e);
  return out;
}

}  // namespace

int dc_util_count_entities(unsigned part, int type) { return static_cast<int>(accepted(part, type).size()); }

int dc_util_find_by_name(unsigned part, const std::string& name, int type, unsigned* found) {
  *found = NULL_TAG;
  if (name.empty()) return 0;
  for (tag_t e : accepted(part, type)) {
    if (Orv::OM::UserObjectName::Get(e) == name) {
      *found = e;
      return 1;
    }
  }
  return 0;
}

void dc_util_set_drawing_defaults(unsigned drawing) {
  zjhost::GlobalBlock* drawui = zjhost::block("drawui");
  if (drawui == nullptr) return;
  int units = 0, angle = 0;
  if (DWG_ask_units(drawing, &units) != 0 || (units != 1 && units != 2))
    DWG_set_units(drawing, drawui->get_int(DRAWUI_UNITS));
  double value[2] = {};
  if (DWG_ask_size(drawing, value) != 0 || value[0] < 1e-10 || value[1] < 1e-10) {
    double size[2] = {drawui->get_real(DRAWUI_SIZE), drawui->get_real(DRAWUI_SIZE + 8)};
    DWG_set_size(drawing, size);
  }
  if (DWG_ask_scale(drawing, value) != 0 || value[0] < 1e-10 || value[1] < 1e-10) {
    double scale[2] = {drawui->get_real(DRAWUI_SCALE), drawui->get_real(DRAWUI_SCALE + 8)};
    DWG_set_scale(drawing, scale);
  }
  if (DWG_ask_projection_angle(drawing, &angle) != 0 || (angle != 1 && angle != 2))
    DWG_set_projection_angle(drawing, drawui->get_int(DRAWUI_ANGLE));
}

namespace {

// The views dc_util_find_by_name would find, by name (the first in cycle order),
// built once and built again only after the relinking changed a view's state or
// name or made a view, so that relinking many drawings stays linear.
class ViewsByName {
 public:
  explicit ViewsByName(tag_t part) : part_(part) {}
  unsigned find(const std::string& name) {
    if (name.empty()) return NULL_TAG;
    if (!valid_) {
      first_.clear();
      for (tag_t v : accepted(part_, RM_TYPE_VIEW)) first_.emplace(Orv::OM::UserObjectName::Get(v), v);
      valid_ = true;
    }
    auto it = first_.find(name);
    return it == first_.end() ? NULL_TAG : it->second;
  }
  void changed() { valid_ = false; }

 private:
  tag_t part_;
  bool valid_ = false;
  std::unordered_map<std::string, tag_t> first_;
};

}  // namespace

void dc_util_relink_drawings(unsigned part) {
  try {
    // Collected first (a growable list), then relinked in collection order.
    std::vector<tag_t> drawings = accepted(part, RM_TYPE_DRAWING);
    for (tag_t d : drawings) dc_util_set_drawing_defaults(d);
    ViewsByName views(part);
    for (tag_t q : drawings) {
      if ((RM_ask_entity_state(q) & RM_STATE_SLEEPING) != 0)
        RM_set_sleep_state(q, false);
      else if (RM_ask_entity_state(q) == RM_STATE_CONDEMNED)
        RM_uncondemn_entity(q);
      std::string name = Orv::OM::UserObjectName::Get(q) + "@0";
      unsigned view = views.find(name);
      if (view != NULL_TAG) {
        if (RM_ask_entity_state(view) == RM_STATE_CONDEMNED) {
          RM_uncondemn_entity(view);
          views.changed();
        }
        if (!has_drawing_view_record(q)) DWG_attach_work_view(q, view);
      } else if (has_drawing_view_record(q)) {
        Orv::OM::UserObjectName::Set(DWG_ask_drawing_view(q), name);
        views.changed();
      } else {
        views.changed();
        tag_t made = VIEW_create_view(10);
        Orv::OM::UserObjectName::Set(made, name);
        DWG_attach_work_view(q, made);
        tag_t layout = DWG_ask_drawing_layout(q);
        if (layout == NULL_TAG || LAYOUT_ask_num_views_in_layout(layout) == 0) DWG_set_display_state(1);
      }
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, 395);
  }
}

void dc_util(int which) {
  tag_t part = which == 1 ? CONTEXT_ask_work_part() : CONTEXT_ask_root_part();
  try {
    dc_util_relink_drawings(part);
    std::vector<tag_t> condemned;
    for (tag_t v : accepted(part, RM_TYPE_VIEW))
      if (VIEW_ask_type(v) == 10 && RM_ask_entity_state(v) == RM_STATE_CONDEMNED) condemned.push_back(v);
    for (tag_t v : condemned) {
      RM_uncondemn_entity(v);
      std::string name = Orv::OM::UserObjectName::Get(v);
      std::size_t at = name.find('@');
      if (at == std::string::npos) continue;
      unsigned drawing = NULL_TAG;
      if (dc_util_find_by_name(part, name.substr(0, at), RM_TYPE_DRAWING, &drawing) != 0) {
        if (!has_drawing_view_record(drawing)) DWG_attach_work_view(drawing, v);
        continue;
      }
      // The drawing is gone: the drawing layout asked is that of no drawing (tag 0).
      tag_t layout = DWG_ask_drawing_layout(drawing);
      if (layout != NULL_TAG && RM_ask_entity_type(layout) == RM_TYPE_LAYOUT && LAYOUT_ask_work_view(layout) == v)
        DWG_set_display_state(1);
      if (MACH__checking_level > 0) ERROR_lprintf("Condemned drawing view found in dc_util, view %u\n", v);
      int records = 0;
      rm501(&v, &records);
      if (records != 0 || UPDATE_is_entity_logged_to_delete(v))
        ES_fixup_view_make_model(v);
      else
        UPDATE_log_entity_to_delete(v);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, 509);
  }
}
