// The view repair that runs on every load: view names made valid and unique, and
// (below) the repair pass over the views and drawings of the root part.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Repairs the views of the root part after a load. ES_fixup_views takes a fixed list of the views,
// passes them one by one to fix_view, and then drops repeated members from the drawings. fix_view
// first mends what is common to the views (sleep state, name, matrix, scales), then branches on
// the view type as it was at entry. A modeling view that a drawing links to gets a drafting type,
// and its place in the model layouts goes to the canned TOP view. For parts up to version 45 a
// name set, filled as the views pass, tells which names are already used.
constexpr const char* kFile = "varnel/no/ind/es_fixup_views";

// Traces of the repair: at checking level above 0 with the debug flag
// "ES_fixup_views" on, to the system log and to standard output.
bool tracing() { return MACH__checking_level > 0 && RDEBUG_ask_flag("ES_fixup_views") == 1; }

// The format attribute lets the compiler check the arguments against the format string. Text
// beyond 511 characters is cut off by vsnprintf, so long names cannot overrun the buffer.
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

// Reports at checking level above 0 and does nothing at level 0, so the code after a call cannot
// count on the condition holding. The caller evaluates the condition at either level.
void check(bool ok, int line, const char* expression) {
  if (MACH__checking_level > 0 && !ok) ERROR_assertion_failed(kFile, line, expression);
}

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// Characters a modeling view's name may not hold, replaced in this order.
constexpr char kInvalidNameChars[] = {'!', '@', '*', '?', '"', ':', '<', '>', '`', '|', '\\'};

// Type 7, the modeling type, is outside this set. The answer picks the separator for a renamed
// view and decides whether fix_view deletes the kModelViewRecord records.
bool is_drafting_type(int type) {
  return (type >= 0 && type <= 6) || type == 10 || type == 12 || type == 14 || type == 15;
}

}  // namespace

// Cuts trailing blanks and returns true when the name was altered. "TOP  " becomes "TOP", and a
// name of blanks alone becomes "bad_view_name". Leading blanks stay, and an empty name is left
// empty with false returned, so the caller has to deal with that case itself.
bool VIEW__trim_view_name(std::string& name) {
  std::size_t end = name.find_last_not_of(' ');
  std::string trimmed = end == std::string::npos ? std::string() : name.substr(0, end + 1);
  if (trimmed == name) return false;
  name = trimmed.empty() ? "bad_view_name" : trimmed;
  return true;
}

// Acts when the validator reports invalid characters; a name that fails for another reason is left
// as it is. Once reported, "A:B*" becomes "A_B_". Two different names can end up equal this way,
// so the caller looks for clashes afterwards.
bool VIEW__replace_invalid_name_chars(std::string& name) {
  if (name.empty()) return false;
  int first = 0, count = 0;
  if (NAME_validate_name(name, &first, &count) != NAME_ERROR_INVALID_CHARS) return false;
  for (char bad : kInvalidNameChars) std::replace(name.begin(), name.end(), bad, '_');
  return true;
}

// Cleans the view's name and then renames the view if another one in its part bears the result.
// With a name set, a view whose name needed no cleaning and is not in the set returns early. With
// a null set the part is searched in every case.
void VIEW_make_unique_view_name(unsigned view, ES_name_set_s* set) {
  if (view == NULL_TAG) return;
  tag_t part = PART_ask_part_of_object(view);
  // Looked up under the name the view has now, before the cleaning below can change it.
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

  // Searches for the cleaned name, since trimming or replacing characters may have made it equal
  // to that of another view.
  Orv::Part::UserNameIterator holders(part, RM_TYPE_VIEW, name);
  tag_t first = holders.Begin();
  // The view itself can be among the holders. If the first holder is another view, that is a
  // clash; if the first is this view, a second holder is needed. With holders {view} there is
  // none, with {view, B} there is.
  bool clash = (first != NULL_TAG && first != view) || (first != NULL_TAG && holders.Next() != NULL_TAG);
  if (clash) {
    char separator = is_drafting_type(type) ? '@' : '_';
    if (VIEW_is_drafting_member(view))
      name = DMV_create_view_name(1, view, 0);
    else if (type == 10)
      name = DMV_rename_sheet_view(view);
    else
      name = DSS_increment_name(view, name, separator);
    // Reached after a clash: the view is about to lose the name it had as a canned view, so it is
    // turned into a model view.
    if (VIEW_is_canned(view)) VIEW_change_canned_to_model(view);
  }
  // Also runs when no clash was found, which stores a trimmed or corrected name.
  Orv::Attr::UserName::Set(view, name);
}

// ---------------------------------------------------------------------------
// Model views that a drawing refers to
// ---------------------------------------------------------------------------
void ES__replace_view_in_layout(unsigned layout, unsigned view) {
  check(layout != NULL_TAG, 601, "layout != NULL_TAG");
  check(view != NULL_TAG, 602, "view_eid != NULL_TAG");
  // The substitute has to be a canned view named TOP that is not the view being replaced.
  tag_t root = CONTEXT_ask_root_part();
  tag_t top = Orv::Part::UserNameIterator(root, RM_TYPE_VIEW, "TOP").Begin();
  if (top == NULL_TAG || !VIEW_is_canned(top) || top == view) {
    // Some view holds the name but cannot serve: it is not canned, or it is the one to be
    // replaced. It is renamed first, which frees "TOP" for the view created below.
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
  // The layout already holds TOP, so a copy goes in rather than the same view a second time.
  if (LAYOUT_is_view_in_layout(layout, top)) top = VIEW_copy_view(top);
  // The bounds are read while the view is still in the layout, and the substitute is added with
  // them, so it fills the same area.
  double bounds[4];
  LAYOUT_ask_view_bounds(layout, view, bounds);
  LAYOUT_remove_view_from_layout(layout, view);
  LAYOUT_add_view_to_layout(layout, top, bounds);
  if (!LAYOUT_is_cached(layout)) return;
  // For a layout that is not the current one the whole cache is dropped. The current layout keeps
  // its cache, and the steps below exchange just the entries of this view.
  if (layout != DISPLAY_ask_current_layout()) {
    LAYOUT_delete_cache(layout);
    return;
  }
  // The sequence is fetched before the view is taken off the display, because the substitute is to
  // go into the same one. Zero means the view is not active; its cache entry is then deleted
  // without a successor.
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

// Takes the view out of the model layouts of the part. Drawing layouts are skipped. A layout named
// "!DRAWING" that lacks the drawing flag gets the flag and keeps the view, as it is not a model
// layout.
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

// For a modeling view that is the work view of a drawing. It becomes type 10 and is named after
// the drawing, so for a drawing "SH1" the view is "SH1@0"; with an unnamed drawing the view keeps
// its name. The rename comes before the canned views are created again, which frees the old canned
// name, and the layouts come last because they need a canned TOP.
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

// For a modeling view that is a member of a drawing. It becomes type 2; a name that already
// contains '@' is kept, any other is replaced by a generated one. As above, a canned view is
// created anew after the rename and before the layouts are treated.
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

// ---------------------------------------------------------------------------
// The repair pass
// ---------------------------------------------------------------------------
namespace {

using namespace varnel::views;  // NOLINT

// The bodies are logged for deletion by the update and not deleted here.
void delete_solviews(tag_t view) {
  trace("delete_solviews:");
  for (tag_t body : Orv::Drawing::SolidInView::GetDraftingBodiesOfView(view)) {
    trace("    Passing view %u to UPDATE_log_entity_to_delete", view);
    UPDATE_log_entity_to_delete(body);
  }
}

void ES__delete_edge_groups_of_view(tag_t view) {
  varnel::HostArray<tag_t> groups;
  OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(view), DEDGE_groupClassId, groups.count_out(), groups.out());
  for (int i = 0; i < groups.count(); ++i) UPDATE_log_object_to_delete(groups[i]);
}

void ensure_view_name_is_unique(tag_t view, tag_t part) {
  std::string name = name_of(view);
  if (name.empty()) return;
  // Searches on from the last hit and steps over the view itself. The loop ends with another view
  // of the same name or with NULL_TAG, which means the name is unique.
  tag_t other = NULL_TAG;
  do {
    other = ES_find_next_view_in_part(part, other, 4, name);
  } while (other == view);
  if (other == NULL_TAG) return;
  trace("ensure_view_name_is_unique:");
  trace("   Found duplicate view name %s", name.c_str());
  Orv::Attr::UserName::Set(view, VIEW_increment_view_name(view, '#'));
}

bool in_other_part(tag_t object, tag_t view) {
  return PART_ask_part_of_object(object) != PART_ask_part_of_object(view);
}

bool is_stub(tag_t object) {
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
  return o != nullptr && OM_is_stub(o);
}

// Clears links to objects that are stubs or lie in another part. The hinge line applies to type 5
// views and is held by the view's reference object, so it is cleared there; the anchor point is
// also cleared when it is an occurrence.
void fix_hinge_line_and_anchor_point(tag_t view) {
  if (VIEW_ask_type(view) == 5) {
    tag_t reference = VIEW_ask_reference_object(view);
    tag_t hinge = reference == NULL_TAG ? NULL_TAG : Orv::Drawing::ViewAuxiliary::GetHingeLine(reference);
    if (hinge != NULL_TAG && (is_stub(hinge) || in_other_part(hinge, view))) {
      trace("fix_hinge_line_and_anchor_point:");
      trace("    Passing view %u to SetHingeLine", view);
      Orv::Drawing::ViewAuxiliary::SetHingeLine(reference, NULL_TAG);
    }
  }
  tag_t anchor = VIEW_ask_anchor_point(view);
  if (anchor != NULL_TAG && (OCC_is_occurrence(anchor) || is_stub(anchor) || in_other_part(anchor, view))) {
    trace("fix_hinge_line_and_anchor_point:");
    trace("    Passing view %u to VIEW_set_anchor_point", view);
    VIEW_set_anchor_point(view, NULL_TAG);
  }
}

// An associated object of another part is replaced by its first occurrence in the
// point's part, when it has one.
tag_t occurrence_in_point_part(tag_t associated, void* data) {
  // The data pointer is the address of the point's tag, as passed by ES__fix_point_assocs_of_view.
  // Returning the associated object unchanged covers null, stubs, objects of the same part and
  // those without an occurrence there.
  tag_t point = *static_cast<tag_t*>(data);
  if (associated == NULL_TAG || is_stub(associated) || !in_other_part(associated, point)) return associated;
  varnel::HostArray<tag_t> occurrences;
  OCC_ask_occs_of_entity_in_part(associated, PART_ask_part_of_object(point), occurrences.count_out(),
                                 occurrences.out());
  return occurrences.count() > 0 ? occurrences[0] : associated;
}

void ES__fix_point_assocs_of_view(tag_t view) {
  varnel::HostArray<tag_t> objects;
  VIEW_ask_included_objects(view, objects.count_out(), objects.out());
  for (int i = 0; i < objects.count(); ++i) {
    tag_t point = objects[i];
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(point);
    // Only smart points defined by two curves go on to the filter; the other included objects are
    // passed over.
    if (o == nullptr || !SO_is_so(point) || !Orv::OM::IsSubClass(o->GetClassId(), POINT_ClassId)) continue;
    Orv::SO_parms* parms = SO_ask_parms(point);
    if (parms == nullptr || !Orv::OM::IsSubClass(parms->GetClassId(), POINT_two_curves_parmsClassId)) continue;
    SO_filter_associativities(point, view, &occurrence_in_point_part, &point);
  }
}

// Keeps the front plane ahead of the back plane and gives the xy clip a width on both axes. The
// plane distances are compared when both planes are on; with one off, neither is touched.
void ES__fix_clipping_planes(tag_t part, tag_t view) {
  try {
    varnel::TransientModBracket transient(part);
    logical front_on = false, back_on = false;
    double front = 0.0, back = 0.0;
    VIEW_ask_front_clip(view, &front_on, &front);
    VIEW_ask_back_clip(view, &back_on, &back);
    if (front_on && back_on) {
      bool set = false;
      // Planes in the wrong order are swapped: front 2 and back 8 become 8 and 2. Planes within
      // 0.001 of each other are spread instead: front 5 and back 5.0004 become 5.001 and 4.9994.
      // Even at a difference of -0.001 the spread leaves front ahead by 0.001.
      if (std::fabs(front - back) > 0.001 && front < back) {
        std::swap(front, back);
        set = true;
      } else if (std::fabs(front - back) <= 0.001) {
        std::string name = name_of(view);
        if (!name.empty()) {
          trace("%s [%d] Fixing clipping planes", kFile, __LINE__);
          trace("    of view %u, named %s,", view, name.c_str());
          trace("    which were almost the same");
        } else {
          trace("%s [%d] Fixing clipping planes of", kFile, __LINE__);
          trace("view %u which were almost the same", view);
        }
        front += 0.001;
        back -= 0.001;
        check(front > back, 525, "front_clip_dist > back_clip_dist");
        set = true;
      }
      if (set) {
        VIEW_set_front_clip(view, front_on, front);
        VIEW_set_back_clip(view, back_on, back);
        // A displayed view has its own copy of the planes in the display, which has to get the
        // same values.
        if (DSS_VIEW_is_displayed(view)) {
          DSS_VIEW_set_front_clip(view, front_on, front);
          DSS_VIEW_set_back_clip(view, back_on, back);
        }
      }
    }
    double clip[4];
    VIEW_ask_xy_clip(view, clip);
    bool changed = false;
    // The array holds low and high for the first axis, then low and high for the second. An empty
    // range such as 3 to 3 becomes 2.9999 to 3.0001.
    for (int axis = 0; axis < 2; ++axis) {
      double& lo = clip[2 * axis];
      double& hi = clip[2 * axis + 1];
      if (std::fabs(hi - lo) <= 1e-10) {
        lo -= 1e-4;
        hi += 1e-4;
        changed = true;
      }
    }
    if (changed) VIEW_set_xy_clip(view, clip);
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, 579);
  }
}

void set_pruning_box(tag_t view) {
  try {
    varnel::TransientModBracket transient(PART_ask_part_of_object(view));
    DMV_set_pruning_box(view);
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, 1498);
  }
}

int included_count(tag_t view) {
  varnel::HostArray<tag_t> objects;
  VIEW_ask_included_objects(view, objects.count_out(), objects.out());
  return objects.count();
}

bool is_drafting_member_view(tag_t view) { return view != NULL_TAG && VIEW_is_drafting_member(view); }

// Step 7's cases by view type; the drafting cases run on into the next one listed.
void imported_case(tag_t v) {
  if (is_drafting_member_view(VIEW_ask_parent(v))) VIEW_set_parent(v, NULL_TAG);
}

// Manual bounds and included objects are meant to exclude each other. A view with neither gets
// manual bounds, if it is of type 6 or the version is at most 29; a view with both loses its
// included objects and keeps the manual bounds.
void bounds_case(tag_t v, int type, int version) {
  bool manual = VIEW_ask_has_manual_bounds(v);
  int included = included_count(v);
  if ((version <= 29 || type == 6) && !manual && included == 0) {
    trace("   Setting manual bounds for view %u", v);
    VIEW_set_has_manual_bounds(v, true);
  } else if (manual && included > 0) {
    trace("   Setting # included objects to 0 for view %u", v);
    VIEW_set_included_objects(v, 0, nullptr);
  }
  // The flag is asked again, as the step above may just have set it.
  if (version <= 43 && VIEW_ask_has_manual_bounds(v)) set_pruning_box(v);
  if (version < 44 && type == 6 && VIEW_ask_circle_on_parent(v) == 0 && VIEW_ask_display_on_parent(v) != 0)
    VIEW_set_display_on_parent(v, 0);
}

// Breaks parent loops of two views. If A and B name each other, handling A clears its parent; when
// B is handled, A no longer points back, so B keeps A. The loop can also run through a section
// line: the parent is a section view whose line lies in this view.
void parent_case(tag_t v) {
  tag_t p = VIEW_ask_parent(v);
  if (!is_drafting_member_view(p)) return;
  if (VIEW_ask_parent(p) == v) {
    VIEW_set_parent(v, NULL_TAG);
  } else if (SX_is_sxview(p)) {
    tag_t line = SX_ask_sxline_of_sxview(p);
    if (line != NULL_TAG && SX_ask_parent_view_of_sxline(line) == v) VIEW_set_parent(v, NULL_TAG);
  }
}

void member_case(tag_t root, tag_t v, int type, tag_t member_drawing) {
  Orv::Drawing::ViewMember* member = Orv::Drawing::ViewMember::GetViewMemberObject(v);
  if (member != nullptr && member->version_ <= 40 && VIEW_ask_constraints(v) > 0) VIEW_set_constraints(v, 0);
  if (member_drawing == NULL_TAG) {
    trace("    Drawing member view %u, type %d, has no drawing", v, type);
    trace("    Making it a model view.");
    // The view becomes a model view, so the member repairs below are skipped. model_case is not
    // run for it in this pass, because the type was read earlier.
    ES_fixup_view_make_model(v);
    return;
  }
  ES__replace_view_in_layouts(root, v);
  fix_hinge_line_and_anchor_point(v);
  // bounds_case does this for types 2 and 6 alone, so it is repeated here for the others. It comes
  // before the point repair, which walks the included objects.
  if (VIEW_ask_has_manual_bounds(v) && included_count(v) > 0) VIEW_set_included_objects(v, 0, nullptr);
  if (VIEW_ask_parent(v) == v) VIEW_set_parent(v, NULL_TAG);
  ES__fix_point_assocs_of_view(v);
}

void model_case(tag_t root, tag_t v, int version, tag_t member_drawing, tag_t work_drawing) {
  // Membership in a drawing takes precedence over being a work view. A view with neither link is a
  // true model view and must not keep drafting bodies or edge groups.
  if (member_drawing != NULL_TAG) {
    change_model_view_to_imported(root, member_drawing, v);
  } else if (work_drawing != NULL_TAG) {
    change_model_view_to_drawing(root, work_drawing, v);
  } else {
    delete_solviews(v);
    ES__delete_edge_groups_of_view(v);
  }
  if (version < 36) VIEW_fixup_pre_v16_shade_data(v);
  // Later versions need no shade data move. Version 45 takes the first call below, and 44 or less
  // the one without the duplicate name check.
  if (version > 45) return;
  tag_t layout = DISPLAY_ask_current_layout();
  if (layout == NULL_TAG) {
    trace("currentLayout is NULL_TAG");
  } else if (!LAYOUT_is_view_cached(layout, v)) {
    trace("view %u is not cached in current_layout", v);
    // The layout is handed on only if the view is cached in it; otherwise the move gets NULL_TAG.
    layout = NULL_TAG;
  } else {
    trace("view %u is cached in currentLayout %u", v, layout);
  }
  if (version > 44) {
    trace("An QJ 5.0 part: call VIEW_move_shade_data_to_camera");
    VIEW_move_shade_data_to_camera(v, layout);
  } else {
    trace("Calling VIEW_move_shade_data_to_camera_no_dup_name_check");
    VIEW_move_shade_data_to_camera_no_dup_name_check(v, layout);
  }
}

// The first "DWG_<n>" (n from 1 to 100) that no drawing of the work part bears;
// empty when all are taken.
std::string free_drawing_name() {
  tag_t work = CONTEXT_ask_work_part();
  for (int n = 1; n <= 100; ++n) {
    // Large enough for the longest name tried, "DWG_100", with its terminator.
    char name[11];
    std::snprintf(name, sizeof name, "DWG_%d", n);
    if (Orv::Part::UserNameIterator(work, RM_TYPE_DRAWING, name).Begin() == NULL_TAG) return name;
  }
  return {};
}

void drawing_view_case(tag_t v, tag_t work_drawing) {
  if (work_drawing == NULL_TAG) {
    trace("    View %u [a drawing work view] has no DWORKV link", v);
    trace("    Making it a model view.");
    ES_fixup_view_make_model(v);
    return;
  }
  std::string name = name_of(v);
  // A name that holds "@0" with something else, such as "SH1@0", is kept. A bare "@0", an empty
  // name or one like "SH1" is replaced by the drawing's name plus "@0".
  if (!name.empty() && name != "@0" && name.find("@0") != std::string::npos) return;
  std::string drawing_name = name_of(work_drawing);
  if (drawing_name.empty()) {
    drawing_name = free_drawing_name();
    // With every DWG_ name taken the drawing and its view keep their names: a view
    // named after another drawing would be linked to it by name.
    if (drawing_name.empty()) {
      trace("    No free name for drawing %u", work_drawing);
      return;
    }
    trace("   Adding a name for drawing %u", work_drawing);
    Orv::Attr::UserName::Set(work_drawing, drawing_name);
  } else {
    trace("    Appending @0 to existing name %s for drawing %u", drawing_name.c_str(), work_drawing);
  }
  Orv::Attr::UserName::Set(v, drawing_name + "@0");
}

// Repairs one view. The steps up to the clipping planes are general; the switch then applies the
// cases for the type read here, even if a case changes the type.
void fix_view(tag_t root, tag_t v, int version, ES_name_set_s* names) {
  int type = VIEW_ask_type(v);
  int state = RM_ask_entity_state(v);
  if ((state & RM_STATE_SLEEPING) != 0) {
    trace("    Making sleeping view %u alive", v);
    RM_set_sleep_state(v, false);
    // A revived view may meet another that took its name meanwhile, so it is checked against the
    // part directly and is not entered in the name set.
    ensure_view_name_is_unique(v, root);
  } else if (state == RM_STATE_CONDEMNED) {
    trace("    Making condemned view %u alive", v);
    RM_uncondemn_entity(v);
    ensure_view_name_is_unique(v, root);
  } else if (names != nullptr) {
    VIEW_make_unique_view_name(v, names);
    // Entered after the rename, so a later view is compared with the final name.
    ES_insert_entity_into_name_set(names, v);
  } else if (VIEW_is_drawing_view(v)) {
    ensure_view_name_is_unique(v, root);
  }

  double matrix[9];
  VIEW_ask_matrix(v, matrix);
  if (MTX3_ortho_normalize(matrix)) VIEW_set_matrix(v, matrix);
  // The orientation is also held as a separate matrix entity. If that is absent or any of its nine
  // values differs by more than 1e-10, a new entity is created from the normalized matrix and
  // linked to the view.
  tag_t entity = ES_ask_matrix_tag_of_entity(v);
  bool same = entity != NULL_TAG;
  if (same) {
    double values[9];
    ES_ask_matrix_values_of_entity(entity, values);
    for (int i = 0; i < 9; ++i)
      if (std::fabs(values[i] - matrix[i]) > 1e-10) same = false;
  }
  if (!same) {
    tag_t m = NULL_TAG;
    ES_create_matrix_in_part(root, matrix, 3, &m);
    if (entity != NULL_TAG)
      ES_replace_matrix_of_entity(v, m);
    else
      ES_set_matrix_of_entity(v, m);
  }

  bool member = VIEW_is_drafting_member(v);
  std::string name = name_of(v);
  // Raises a zero, negative or tiny scale to 1e-6. The limit lies just below that value, so a view
  // already set to 1e-6 is not changed again at the next load.
  if (VIEW_ask_scale(v) < 9.999e-7) {
    VIEW_set_scale(v, 1e-6);
    if (!name.empty())
      trace("    Setting view scale of view %u, named %s, which was almost zero, to 1.0e-6.", v, name.c_str());
    else
      trace("    Setting view scale of view %u, which was almost zero, to 1.0e-6.", v);
  }
  if ((type == 7 || member) && VIEW_ask_drawing_scale(v) < 9.999e-7) {
    VIEW_set_drawing_scale(v, 1e-6);
    if (!name.empty())
      trace("    Setting drawing scale of view %u, named %s, which was almost zero, to 1.0e-6", v, name.c_str());
    else
      trace("    Setting drawing scale of view %u, which was almost zero, to 1.0e-6", v);
  }
  if (type == 7 || type == 10 || member) ES__fix_clipping_planes(root, v);

  if (count_of(v, kSolidDisplay) > 0 && version >= 15) {
    logical b1 = false, b2 = false;
    int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
    VIEW_ask_solid_display_params(v, &b1, &b2, &i1, &i2, &i3, &i4);
    // The other parameters are written back as read; only the last one changes to 1.
    if (i4 != 1 && !VIEW_ask_draft_pre_v10_render(v)) {
      trace("    Calling VIEW_set_solid_display_params for view %u", v);
      VIEW_set_solid_display_params(v, b1, b2, i1, i2, i3, 1);
    }
  }

  if (member) {
    if (VWDISP_read(v, 6) > 2) {
      trace("    Calling VWDISP_write with original VWDISP_WIDTH for view %u", v);
      VWDISP_write(v, 6, -1);
    }
    Orv::Drawing::ViewMember* m = Orv::Drawing::ViewMember::GetViewMemberObject(v);
    // A link to a model view that is a mere stub is cleared.
    if (m != nullptr && m->modelOfView_ != NULL_TAG && is_stub(m->modelOfView_)) m->SetModelOfView(NULL_TAG);
  }

  tag_t member_drawing = DMV_ask_drawing_of_view(v);
  tag_t work_drawing = DWG_ask_drawing_of_view(v);
  // Type 2 runs through the imported, bounds, parent and member cases; type 6 joins at bounds, 4
  // and 5 at parent, and 0, 1 and 3 at member. The order of the labels therefore matters.
  switch (type) {
    case 2:
      imported_case(v);
      [[fallthrough]];
    case 6:
      bounds_case(v, type, version);
      [[fallthrough]];
    case 4:
    case 5:
      parent_case(v);
      [[fallthrough]];
    case 0:
    case 1:
    case 3:
      member_case(root, v, type, member_drawing);
      break;
    case 7:
      model_case(root, v, version, member_drawing, work_drawing);
      break;
    case 10:
      drawing_view_case(v, work_drawing);
      break;
    case 14:
      delete_solviews(v);
      break;
    default:
      break;
  }

  // The type is asked anew, so a modeling view that became a drafting view above keeps its
  // records. They are deleted from the last to the first, which leaves the numbers of the
  // remaining ones valid.
  if (!is_drafting_type(VIEW_ask_type(v)))
    for (int n = count_of(v, kModelViewRecord); n >= 1; --n) rm310(&v, code(kModelViewRecord), &n);
}

// Keeps the first entry of each member. For A, B, A the third record goes, because A stands
// earlier. Going backwards keeps the lower record numbers in step with the list, which is read
// once per drawing.
void ES__remove_duplicate_drawing_views() {
  Orv::Part::TypeIterator drawings(CONTEXT_ask_root_part(), RM_TYPE_DRAWING);
  for (tag_t d = drawings.Begin(); d != NULL_TAG; d = drawings.Next()) {
    varnel::HostArray<tag_t> members;
    DWG_ask_views_of_drawing(d, members.count_out(), members.out());
    for (int i = members.count(); i >= 2; --i) {
      bool earlier = false;
      for (int j = 1; j < i && !earlier; ++j) earlier = members[j - 1] == members[i - 1];
      if (earlier) rm310(&d, code(kDrawingMembers), &i);
    }
  }
}

}  // namespace

void ES_fixup_view_make_model(unsigned view) {
  trace("ES_fixup_view_make_model:  Changing view %u [%s] to Model", view, name_of(view).c_str());
  VIEW_change_type(view, 7);
  // Follows the type change, so the name is held to the rules for modeling views. The null set
  // forces the search for a clash in the part.
  if (!name_of(view).empty()) VIEW_make_unique_view_name(view, nullptr);
  delete_solviews(view);
  ES__delete_edge_groups_of_view(view);
}

void ES_fixup_views(int version) {
  trace("Entering ES_fixup_views, revision = %d", version);
  if (version < 15) trace("   This is a Pre-V10 part!");
  tag_t root = CONTEXT_ask_root_part();
  PART_cleanup_canned_views(root);
  struct NameSet {
    ES_name_set_s* set = nullptr;
    ~NameSet() {
      // As a destructor it frees the set on an error exit as well as on a normal return.
      if (set != nullptr) varnel::clean_up("ES_delete_name_set", [this] { ES_delete_name_set(set); });
    }
  } names;
  // For later versions the set stays null, and fix_view then checks the names of drawing views
  // alone.
  if (version <= 45) {
    trace("  Calling ES_create_name_set for this QJ2 or older part");
    names.set = ES_create_name_set();
  }
  RM_fix_record_for_view(root, RM_TYPE_VIEW, *code(kMatrixLink));
  // The views as they are before any change.
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  Orv::OM::Object* set_object = set;
  varnel::ModeGuard delete_set([set_object] { OM_delete_object(set_object); });
  Orv::Part::TypeIterator views(root, RM_TYPE_VIEW);
  for (tag_t v = views.Begin(); v != NULL_TAG; v = views.Next()) OM_insert_into_tag_set(set, v);
  // The repairs create views, such as a new TOP or a copy of it, so the loop runs over this copied
  // list; views added on the way are not visited.
  varnel::HostArray<tag_t> list;
  OM_flatten_tag_set(set, list.count_out(), list.out());
  for (int i = 0; i < list.count(); ++i) fix_view(root, list[i], version, names.set);
  ES__remove_duplicate_drawing_views();
}
