// Views, drawings and display services of the host stand-in.
#include "zjhost/views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "system/hand_out.h"
#include "views_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using Orv::OM::ClassId;

// Static initialisers in one source file run from top to bottom, so each class here is registered
// after the base it names. Since VIEW_canned derives from VIEW_modeling, a canned view also passes
// a subclass test for VIEW_modeling. Code that must tell the two apart has to test for
// VIEW_canned.
ClassId VIEW_baseClassId = zjhost::register_host_class("VIEW_base", "Orv::RM_entity");
ClassId VIEW_modelingClassId = zjhost::register_host_class("VIEW_modeling", "VIEW_base");
ClassId VIEW_cannedClassId = zjhost::register_host_class("VIEW_canned", "VIEW_modeling");
ClassId VIEW_parametric_baseClassId = zjhost::register_host_class("VIEW_parametric_base", "VIEW_base");
ClassId VIEW_drawingClassId = zjhost::register_host_class("VIEW_drawing", "VIEW_parametric_base");
ClassId Orv::Drawing::ViewMemberClassId =
    zjhost::register_host_class("Orv::Drawing::ViewMember", "VIEW_parametric_base");

Orv::OM::AttributeId VIEW_modeling::hwlit_shininess_dataAttId =
    zjhost::attribute_id("VIEW_modeling", "hwlit_shininess_data", true);
Orv::OM::AttributeId VIEW_modeling::display_modeAttId = zjhost::attribute_id("VIEW_modeling", "display_mode", true);
Orv::OM::AttributeId VIEW_modeling::shading_typeAttId = zjhost::attribute_id("VIEW_modeling", "shading_type", true);
Orv::OM::AttributeId VIEW_modeling::two_sided_light_dataAttId =
    zjhost::attribute_id("VIEW_modeling", "two_sided_light_data", true);

Orv::VIEW_old_view_record::~VIEW_old_view_record() = default;
Orv::SHADNG_shade_record::~SHADNG_shade_record() = default;

namespace zjhost::views::detail {
// Never deleted, so the object outlives other statics at exit. First use builds it, which lets
// registrations in other source files reach it during start-up.
ViewStore& store() {
  static ViewStore* s = new ViewStore;
  return *s;
}
}  // namespace zjhost::views::detail

namespace {
using zjhost::views::detail::MemberData;
using zjhost::views::detail::mv;
using zjhost::views::detail::store;

// Clears what the store holds. The free-name hints, the index of views held by drawings and the
// drawing roots are kept outside it and have reset hooks of their own, and the data behind mv() is
// not touched here. A new member of the store needs a line here, or it leaks from one run into the
// next.
void reset_views() {
  store().drafting_members.clear();
  store().members.clear();
  store().settings.clear();
  store().view_data.clear();
  store().matrices.clear();
  store().layouts.clear();
  store().display = zjhost::views::DisplayState{};
  store().sxline_parent.clear();
  store().hinge_lines.clear();
  store().drawings.clear();
}

[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("views", &reset_views), true);

// The factory has to make the concrete record type, because old_view_record finds it again with a
// dynamic_cast that gives null for any other type.
std::unique_ptr<Orv::RM_complex_record> make_old_view_record() {
  return std::make_unique<Orv::VIEW_old_view_record>();
}
std::unique_ptr<Orv::RM_complex_record> make_shade_record() { return std::make_unique<Orv::SHADNG_shade_record>(); }

constexpr int kOldViewRecordCode = 6357410;
constexpr int kShadeRecordCode = 2842694;

// Runs during static initialisation and reads VIEW_baseClassId, so it has to stay below the class
// registrations at the top of the file. Moved above them, it would pass on an id that is still
// zero.
[[maybe_unused]] const bool kComplexFactories = [] {
  // Views are VIEW_base entities from the start.
  zjhost::rm::set_type_class(RM_TYPE_VIEW, VIEW_baseClassId);
  zjhost::rm::register_complex_factory(
      kOldViewRecordCode, zjhost::register_host_class("Orv::VIEW_old_view_record", "Orv::RM_complex_record"),
      &make_old_view_record);
  zjhost::rm::register_complex_factory(
      kShadeRecordCode, zjhost::register_host_class("Orv::SHADNG_shade_record", "Orv::RM_complex_record"),
      &make_shade_record);
  return true;
}();

// Looking a view up this way makes a default entry when there is none, even from a function that
// only asks. Code that must not add entries uses settings_or_default instead.
zjhost::views::ViewSettings& view_of(tag_t view) { return store().settings[view]; }

// Type 7 is left out on purpose of the range 0 to 6, since it stands for the modeling class. Type
// 10 is included, although VIEW_ask_subclass_from_type gives it a class of its own before it gets
// to this test.
bool is_drafting_type(int type) {
  return (type >= 0 && type <= 6) || type == 10 || type == 12 || type == 14 || type == 15;
}

// Zero means that the view has no data object. Callers must test for it before they ask
// IsSubClass. The look-up goes through VIEW_ask_view_data and so through that function's own enter
// check.
ClassId data_class(tag_t view) {
  Orv::OM::Object* o = VIEW_ask_view_data(view);
  return o == nullptr ? 0 : o->GetClassId();
}

// Entities of type 60 of the part that holds `view_or_part`.
std::vector<tag_t> views_of_part(tag_t part) {
  // The given part tag is first turned into the record manager's part. If there is none the list
  // is empty, so callers can loop over it without a check.
  tag_t rm_part = zjhost::rm_part_of(part);
  return rm_part == NULL_TAG ? std::vector<tag_t>{} : zjhost::rm::entities_of_type(rm_part, RM_TYPE_VIEW);
}

// The views of the part bearing a (non-empty) name, in the part's view order, from
// the object manager's index of names.
std::vector<const zjhost::rm::Entity*> views_of_part_named(tag_t part, const std::string& name) {
  std::vector<const zjhost::rm::Entity*> out;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) return out;
  // The index of names covers more than this part's views, so each hit is narrowed down to a live
  // entity of the view type in the same record-manager part.
  for (tag_t t : zjhost::objects_named(name)) {
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
    if (e != nullptr && e->type() == RM_TYPE_VIEW && e->rm_part() == rm_part) out.push_back(e);
  }
  // The index promises no useful order here. Sorting by slot gives the part's own order, which
  // ES_find_existing_view needs for its front() and ES_find_next_view_in_part for stepping
  // forward.
  std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->slot_ < b->slot_; });
  return out;
}

}  // namespace

namespace Orv::Drawing {

// A null segment is passed on as id 0, so the call can be made for the null slots that
// set_view_member leaves for zero ids.
void ViewBoundarySegment::ConvertBoundarySegmentToQJ75(ViewBoundarySegment* segment) {
  zjhost::enter_j("Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75",
                  segment == nullptr ? 0 : segment->id_);
}

ViewMember* ViewMember::GetViewMemberObject(tag_t view) {
  if (zjhost::enter("Orv::Drawing::ViewMember::GetViewMemberObject", view)) return nullptr;
  auto it = store().members.find(view);
  return it == store().members.end() ? nullptr : &it->second->member;
}

void ViewMember::ConvertQJ5MemberView(tag_t view) {
  zjhost::enter_j("Orv::Drawing::ViewMember::ConvertQJ5MemberView", view);
}

void ViewMember::ConvertMemberViewVersion(tag_t view, int version) {
  zjhost::enter_j("Orv::Drawing::ViewMember::ConvertMemberViewVersion", view, version);
}

void SolidInView::ConvertDrawing(tag_t drawing) {
  zjhost::enter_j("Orv::Drawing::SolidInView::ConvertDrawing", drawing);
}

void SolidInView::ConvertSolid(tag_t body) { zjhost::enter_j("Orv::Drawing::SolidInView::ConvertSolid", body); }

}  // namespace Orv::Drawing

logical VIEW_is_drafting_member(tag_t view) {
  if (auto st = zjhost::enter("VIEW_is_drafting_member", view)) return *st != 0;
  return store().drafting_members.count(view) != 0;
}

void ES_VIEW_ortho_normalize(tag_t view) { zjhost::enter_j("ES_VIEW_ortho_normalize", view); }

// The result tells whether the entity had a dependent view on entry or lost a link record. An
// entity of type 52 is deleted whole. Any other one stays and loses only its tie to the given
// view, or all its ties when view is NULL_TAG.
logical ES_VDG_remove(tag_t entity, tag_t view) {
  if (auto st = zjhost::enter_j("ES_VDG_remove", entity, view)) return *st != 0;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(entity);
  if (e == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_VDG_remove: tag %u is no entity", entity);
    return false;
  }
  // Read before anything is changed, because both the deletion and the clearing below would lose
  // the answer that the result is built on.
  tag_t dependent = zjhost::views::dependent_view(entity);
  bool was = dependent != NULL_TAG;
  if (e->type() == 52) {
    zjhost::rm::delete_entity(entity);
    return was;
  }
  if (view == NULL_TAG || dependent == view) zjhost::views::set_dependent_view(entity, NULL_TAG);
  // The view-link records of the view (all of them for no view), from the last down.
  const int code = zjhost::rm::rtc(25);
  std::vector<zjhost::rm::Record> links = zjhost::rm::records(entity, code);
  // Record numbers start at 1, and removing one moves the later ones down. With three matching
  // links the calls use 3, 2 and 1. Counting upwards, removing 1 would turn the old 2 into the new
  // 1 and the next call would hit the wrong record.
  for (int n = static_cast<int>(links.size()); n >= 1; --n) {
    const zjhost::rm::Record& r = links[static_cast<std::size_t>(n - 1)];
    // A record without elements counts as a link to NULL_TAG, so it goes only when no particular
    // view was asked for.
    tag_t linked = r.elements.empty() ? NULL_TAG : r.elements[0].as_tag();
    if (view != NULL_TAG && linked != view) continue;
    was = true;
    rm310(&entity, &code, &n);
  }
  return was;
}

void ES_remove_display_attributes(tag_t entity) { zjhost::enter_j("ES_remove_display_attributes", entity); }
void ES_convert_translucency(tag_t entity) { zjhost::enter_j("ES_convert_translucency", entity); }
void ES_remove_reflectivity(tag_t entity) { zjhost::enter_j("ES_remove_reflectivity", entity); }
void ES_set_object_blank_status(tag_t entity, int blanked) {
  zjhost::enter_j("ES_set_object_blank_status", entity, blanked);
}

// The outputs are cleared before the enter check, so a caller sees an empty list even when the
// call ends there. DWG_ask_views_of_drawing does not do this for itself, which is why the order
// matters.
void DWG_ask_all_views_of_drawing(tag_t drawing, int* count, tag_t** views) {
  *count = 0;
  *views = nullptr;
  if (zjhost::enter("DWG_ask_all_views_of_drawing", drawing)) return;
  DWG_ask_views_of_drawing(drawing, count, views);
}

namespace zjhost::views {

void set_drafting_member(tag_t view, bool on) {
  if (on)
    store().drafting_members.insert(view);
  else
    store().drafting_members.erase(view);
}

// Replaces whatever member the view had, and frees it with its boundary and segments. The returned
// pointer belongs to the store and lasts until the next call for the same view or a reset. Segment
// ids have an effect only together with a boundary.
Orv::Drawing::ViewMember* set_view_member(tag_t view, bool with_boundary, std::vector<int> segment_ids) {
  auto data = std::make_unique<MemberData>();
  if (with_boundary) {
    data->member.boundary_ = &data->boundary;
    for (int id : segment_ids) {
      Orv::Drawing::ViewBoundarySegment* slot = nullptr;
      // A zero id keeps its place in the list as a null pointer, so the positions in segments_
      // match those in segment_ids.
      if (id != 0) {
        data->segments.push_back(std::make_unique<Orv::Drawing::ViewBoundarySegment>());
        slot = data->segments.back().get();
        slot->id_ = id;
      }
      data->boundary.segments_.push_back(slot);
    }
  }
  Orv::Drawing::ViewMember* member = &data->member;
  store().members[view] = std::move(data);
  return member;
}

}  // namespace zjhost::views

void map526(const double* point, const tag_t* drawing, const tag_t* view, double* out) {
  if (zjhost::enter_j("map526", point, drawing, view)) return;
  if (point == nullptr || out == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "map526: null point");
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = zjhost::answers().pop_real("map526", point[i]);
}

namespace {
// A view's settings without making an entry for a view never set.
const zjhost::views::ViewSettings& settings_or_default(tag_t view) {
  // One shared constant serves all views without settings, so the mapping functions can ask about
  // any tag and leave the store as it was.
  static const zjhost::views::ViewSettings kDefault{};
  const zjhost::views::ViewSettings* found = store().settings.find(view);
  return found == nullptr ? kDefault : *found;
}
}  // namespace

// Moves the point by the view's origin: with origin (10, 0, 0) the point (1, 2, 3) becomes (11, 2,
// 3). The plain copy comes first so that out holds the input point when enter ends the call.
// map520 does the opposite step.
void map516(const double* point, const tag_t* view, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = point[i];
  if (zjhost::enter("map516", *view)) return;
  const zjhost::views::ViewSettings& v = settings_or_default(*view);
  for (int i = 0; i < 3; ++i) out[i] = point[i] + v.origin[i];
}

// Turns the point by the view's matrix, stored row by row, and then scales it. With the identity
// and scale 2, (1, 2, 3) becomes (2, 4, 6). The entity only reaches the enter call. Point and out
// must be different arrays, because later rows still read point after out[0] has been written.
void map517(const double* point, const tag_t* entity, const tag_t* view, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = point[i];
  if (zjhost::enter("map517", *entity, *view)) return;
  const zjhost::views::ViewSettings& v = settings_or_default(*view);
  for (int r = 0; r < 3; ++r)
    out[r] = v.scale * (v.matrix[3 * r] * point[0] + v.matrix[3 * r + 1] * point[1] + v.matrix[3 * r + 2] * point[2]);
}

// Subtracts the origin of the target view, so it undoes map516 for that view. The source view is
// passed to enter but takes no part in the sum.
void map520(const double* point, const tag_t* from_view, const tag_t* to_view, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = point[i];
  if (zjhost::enter("map520", *from_view, *to_view)) return;
  const zjhost::views::ViewSettings& v = settings_or_default(*to_view);
  for (int i = 0; i < 3; ++i) out[i] = point[i] - v.origin[i];
}

// ---------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------
void VIEW_init_view(Orv::OM::Object* view, ClassId cls, int flags) {
  if (zjhost::enter("VIEW_init_view", static_cast<const void*>(view), cls, flags)) return;
  if (view == nullptr || zjhost::class_info(cls) == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "VIEW_init_view: no view or unknown class %d", cls);
    return;
  }
  // Gives the view a new data object of the class and drops an earlier one, so pointers to the old
  // data must not be used after this. The flags have no effect beyond the enter call.
  zjhost::views::set_view_data(view->GetTag(), cls);
}

// The order of the tests matters: is_drafting_type also accepts 10, so 10 has to be caught first.
// Type 3 gives ViewMember and type 8 falls through to VIEW_base. Type 7 always gives
// VIEW_modeling, so a canned view has to be given its class separately.
ClassId VIEW_ask_subclass_from_type(int type) {
  if (zjhost::enter("VIEW_ask_subclass_from_type", type)) return 0;
  if (type == 7) return VIEW_modelingClassId;
  if (type == 10) return VIEW_drawingClassId;
  if (is_drafting_type(type)) return Orv::Drawing::ViewMemberClassId;
  return VIEW_baseClassId;
}

// When enter_j ends the call the old type comes back unchanged, so its status is not mistaken for
// a view type.
int VIEW_map_pre_v12_type(int old_type) {
  if (zjhost::enter_j("VIEW_map_pre_v12_type", old_type)) return old_type;
  return static_cast<int>(zjhost::answers().pop_int("VIEW_map_pre_v12_type", old_type));
}

// The store keeps the tag of the data object and not a pointer, and the object is looked up anew
// on each call. A view that was never given data yields null.
Orv::OM::Object* VIEW_ask_view_data(tag_t view) {
  if (zjhost::enter("VIEW_ask_view_data", view)) return nullptr;
  const tag_t data = store().view_data.find(view);
  return data == NULL_TAG ? nullptr : zjhost::object_of_tag(data);
}

// A negative kind stands for no shade data. It is still written to kind when the result is false,
// and kind may be null if only the yes or no is wanted.
logical VIEW_ask_modeling_shade_data_kind(tag_t view, int* kind) {
  if (zjhost::enter("VIEW_ask_modeling_shade_data_kind", view)) return false;
  int k = view_of(view).shade_data_kind;
  if (kind != nullptr) *kind = k;
  return k >= 0;
}

logical VIEW_is_type(tag_t view, ClassId cls) {
  if (zjhost::enter("VIEW_is_type", view, cls)) return false;
  ClassId c = data_class(view);
  return c != 0 && Orv::OM::IsSubClass(c, cls);
}

// Sources are asked in a fixed order: a status from enter, then the merge data, then the subtype
// of the entity. A tag known to none of them gives 0, which is also a valid drafting type, so the
// result alone does not prove that the view exists.
int VIEW_ask_type(tag_t view) {
  if (auto st = zjhost::enter("VIEW_ask_type", view)) return *st;
  // A view whose merge data a test set answers from it.
  auto merged = mv().views.find(view);
  if (merged != mv().views.end()) return merged->second.type;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(view);
  return e == nullptr ? 0 : e->subtype();
}

// A view may live in the merge data, in the record manager or in both, and each place that has it
// is updated. Misuse is reported only when neither does.
void VIEW_change_type(tag_t view, int type) {
  if (zjhost::enter_j("VIEW_change_type", view, type)) return;
  auto merged = mv().views.find(view);
  if (merged != mv().views.end()) merged->second.type = type;
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(view);
  if (object == nullptr || zjhost::rm::find_entity(view) == nullptr) {
    if (merged == mv().views.end()) zjhost::misuse(zjhost::kStrictUnknownTag, "VIEW_change_type: tag %u is no view", view);
    return;
  }
  // The entity's own class is passed back in so that it stays the same while the subtype changes.
  // The class of the separate data object is adjusted below.
  RM_change_entity_class(view, object->GetClassId(), type, nullptr);
  Orv::OM::Object* data = VIEW_ask_view_data(view);
  if (data == nullptr) return;
  // A canned view is itself of type 7, so setting 7 again must not turn it into an ordinary
  // modeling view. Any other type replaces the canned class, for example type 10 makes it
  // VIEW_drawing.
  bool canned = Orv::OM::IsSubClass(data->GetClassId(), VIEW_cannedClassId);
  if (!(canned && type == 7)) zjhost::set_object_class(data, VIEW_ask_subclass_from_type(type));
}

logical VIEW_is_canned(tag_t view) {
  if (zjhost::enter("VIEW_is_canned", view)) return false;
  ClassId c = data_class(view);
  return c != 0 && Orv::OM::IsSubClass(c, VIEW_cannedClassId);
}

// Only the class of the data object changes. The view's name, type and settings stay, and a view
// that is not canned is left alone.
void VIEW_change_canned_to_model(tag_t view) {
  if (zjhost::enter("VIEW_change_canned_to_model", view)) return;
  if (Orv::OM::Object* data = VIEW_ask_view_data(view))
    if (Orv::OM::IsSubClass(data->GetClassId(), VIEW_cannedClassId)) zjhost::set_object_class(data, VIEW_modelingClassId);
}

// Makes a getter and a setter that copy n doubles to or from the named settings member. The #
// operator turns the function's name into the string given to enter, so renaming a function also
// changes the name it is known by there.
#define VIEW_ARRAY_ACCESS(ask, set, member, n)                                      \
  void ask(tag_t view, double out[n]) {                                             \
    if (zjhost::enter(#ask, view)) return;                                          \
    std::copy(view_of(view).member, view_of(view).member + (n), out);               \
  }                                                                                 \
  void set(tag_t view, const double in[n]) {                                        \
    if (zjhost::enter(#set, view, in)) return;       \
    std::copy(in, in + (n), view_of(view).member);                                  \
  }
// Written out instead of made by the macro because the merge data's matrix takes precedence over
// the one in the settings.
void VIEW_ask_matrix(tag_t view, double out[9]) {
  if (zjhost::enter("VIEW_ask_matrix", view)) return;
  auto merged = mv().views.find(view);
  const double* m = merged != mv().views.end() ? merged->second.matrix : view_of(view).matrix;
  std::copy(m, m + 9, out);
}
void VIEW_set_matrix(tag_t view, const double in[9]) {
  if (zjhost::enter("VIEW_set_matrix", view, in)) return;
  // Both copies are written. If only the settings changed, VIEW_ask_matrix would go on giving the
  // old merge matrix.
  std::copy(in, in + 9, view_of(view).matrix);
  auto merged = mv().views.find(view);
  if (merged != mv().views.end()) std::copy(in, in + 9, merged->second.matrix);
}
VIEW_ARRAY_ACCESS(VIEW_ask_origin, VIEW_set_origin, origin, 3)
VIEW_ARRAY_ACCESS(VIEW_ask_reference_point, VIEW_set_reference_point, reference_point, 3)
VIEW_ARRAY_ACCESS(VIEW_ask_xy_clip, VIEW_set_xy_clip, xy_clip, 4)
#undef VIEW_ARRAY_ACCESS

#define VIEW_VALUE_ACCESS(T, ask, set, member)                 \
  T ask(tag_t view) {                                          \
    if (zjhost::enter(#ask, view)) return T{};                 \
    return static_cast<T>(view_of(view).member);               \
  }                                                            \
  void set(tag_t view, T value) {                              \
    if (zjhost::enter(#set, view, value)) return;              \
    view_of(view).member = value;                              \
  }
VIEW_VALUE_ACCESS(double, VIEW_ask_scale, VIEW_set_scale, scale)
VIEW_VALUE_ACCESS(double, VIEW_ask_drawing_scale, VIEW_set_drawing_scale, drawing_scale)
VIEW_VALUE_ACCESS(int, VIEW_ask_display_mode, VIEW_set_display_mode, display_mode)
VIEW_VALUE_ACCESS(int, VIEW_ask_shade_type, VIEW_set_shade_type, shade_type)
VIEW_VALUE_ACCESS(int, VIEW_ask_uv_hatching, VIEW_set_uv_hatching, uv_hatching)
VIEW_VALUE_ACCESS(logical, VIEW_ask_has_manual_bounds, VIEW_set_has_manual_bounds, manual_bounds)
VIEW_VALUE_ACCESS(logical, VIEW_ask_draft_pre_v10_render, VIEW_set_draft_pre_v10_render, pre_v10_render)
#undef VIEW_VALUE_ACCESS

#define VIEW_SETTER(name, T, member)              \
  void name(tag_t view, T value) {                \
    if (zjhost::enter(#name, view, value)) return; \
    view_of(view).member = value;                 \
  }
VIEW_SETTER(VIEW_set_two_sided_light, int, two_sided_light)
VIEW_SETTER(VIEW_set_hwlit_shininess, double, shininess)
VIEW_SETTER(VIEW_set_projection_angle, double, projection_angle)
VIEW_SETTER(VIEW_set_member_view_tolerance, double, member_tolerance)
VIEW_SETTER(VIEW_set_thread_min_pitch, double, thread_min_pitch)
VIEW_SETTER(VIEW_set_thread_method, int, thread_method)
VIEW_SETTER(VIEW_set_thread_true_hidden_line, logical, thread_true_hidden_line)
VIEW_SETTER(VIEW_set_member_view_state, logical, member_view_state)
VIEW_SETTER(VIEW_set_member_view_sils, logical, member_view_sils)
#undef VIEW_SETTER
double VIEW_ask_thread_min_pitch(tag_t view) {
  if (zjhost::enter("VIEW_ask_thread_min_pitch", view)) return 0.0;
  return view_of(view).thread_min_pitch;
}
void VIEW_set_out_of_date_reason(tag_t view, int reason) { zjhost::enter_j("VIEW_set_out_of_date_reason", view, reason); }

// Kept as an int and narrowed to short on the way out, so a mode beyond the range of short does
// not survive the round trip.
short VIEW_ask_fog_mode(tag_t view) {
  if (zjhost::enter("VIEW_ask_fog_mode", view)) return 0;
  return static_cast<short>(view_of(view).fog_mode);
}
void VIEW_set_fog_mode(tag_t view, int mode) {
  if (zjhost::enter("VIEW_set_fog_mode", view, mode)) return;
  view_of(view).fog_mode = mode;
}

// Neither output is written when enter ends the call, so the caller should set both beforehand.
void VIEW_ask_front_clip(tag_t view, logical* on, double* distance) {
  if (zjhost::enter("VIEW_ask_front_clip", view)) return;
  *on = view_of(view).front_on;
  *distance = view_of(view).front;
}
void VIEW_set_front_clip(tag_t view, logical on, double distance) {
  if (zjhost::enter("VIEW_set_front_clip", view, on, distance)) return;
  view_of(view).front_on = on;
  view_of(view).front = distance;
}
void VIEW_ask_back_clip(tag_t view, logical* on, double* distance) {
  if (zjhost::enter("VIEW_ask_back_clip", view)) return;
  *on = view_of(view).back_on;
  *distance = view_of(view).back;
}
void VIEW_set_back_clip(tag_t view, logical on, double distance) {
  if (zjhost::enter("VIEW_set_back_clip", view, on, distance)) return;
  view_of(view).back_on = on;
  view_of(view).back = distance;
}

void VIEW_ask_perspective(tag_t view, DSS_perspective_t* perspective) {
  if (zjhost::enter("VIEW_ask_perspective", view)) return;
  *perspective = view_of(view).perspective;
}
// The fields are read to build the arguments of enter, before any check can end the call, so
// perspective must never be null.
void VIEW_set_perspective(tag_t view, const DSS_perspective_t* perspective) {
  if (zjhost::enter("VIEW_set_perspective", view, perspective->flags, perspective->distance)) return;
  view_of(view).perspective = *perspective;
}

logical VIEW_has_lw_shade_data(tag_t view) {
  if (zjhost::enter("VIEW_has_lw_shade_data", view)) return false;
  return view_of(view).has_lw;
}
void VIEW_create_shade_data(tag_t view) {
  if (zjhost::enter("VIEW_create_shade_data", view)) return;
  auto& v = view_of(view);
  // A second call keeps the slots as they are. Only the first one sets them to their defaults, so
  // it has to come before VIEW_set_lw_shade_data, whose values it would otherwise wipe.
  if (v.has_lw) return;
  v.has_lw = true;
  for (auto& slot : v.lw) slot = VIEW_lw_data_s{};
}
void VIEW_ask_lw_shade_data(tag_t view, VIEW_lw_data_s slots[VIEW_LW_SLOTS]) {
  if (zjhost::enter("VIEW_ask_lw_shade_data", view)) return;
  std::copy(view_of(view).lw, view_of(view).lw + VIEW_LW_SLOTS, slots);
}
// Fills the slots but leaves has_lw alone, so writing slots is not enough to make
// VIEW_has_lw_shade_data true.
void VIEW_set_lw_shade_data(tag_t view, const VIEW_lw_data_s slots[VIEW_LW_SLOTS]) {
  if (zjhost::enter("VIEW_set_lw_shade_data", view)) return;
  std::copy(slots, slots + VIEW_LW_SLOTS, view_of(view).lw);
}

void VIEW_set_solid_display_params(tag_t view, logical b1, logical b2, int i1, int i2, int i3, int i4) {
  if (zjhost::enter("VIEW_set_solid_display_params", view, b1, b2, i1, i2, i3, i4)) return;
  auto& v = view_of(view);
  v.sd_b1 = b1;
  v.sd_b2 = b2;
  v.sd_i[0] = i1;
  v.sd_i[1] = i2;
  v.sd_i[2] = i3;
  v.sd_i[3] = i4;
}
void VIEW_ask_solid_display_params(tag_t view, logical* b1, logical* b2, int* i1, int* i2, int* i3, int* i4) {
  if (zjhost::enter("VIEW_ask_solid_display_params", view)) return;
  const auto& v = view_of(view);
  *b1 = v.sd_b1;
  *b2 = v.sd_b2;
  *i1 = v.sd_i[0];
  *i2 = v.sd_i[1];
  *i3 = v.sd_i[2];
  *i4 = v.sd_i[3];
}

void VIEW_set_layer_mask(tag_t view, int count, const int* words) {
  if (zjhost::enter("VIEW_set_layer_mask", view, count)) return;
  // A count of zero with null words is allowed and empties the mask. A negative count, or words
  // missing for a positive count, is refused before assign would read from them.
  if (count < 0 || (count > 0 && words == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "VIEW_set_layer_mask: %d words", count);
    return;
  }
  view_of(view).layer_mask.assign(words, words + count);
}
std::vector<int> VIEW_ask_layer_mask(tag_t view) {
  if (zjhost::enter("VIEW_ask_layer_mask", view)) return {};
  return view_of(view).layer_mask;
}

void VIEW_set_prune_box(tag_t view, const double box[6]) {
  if (zjhost::enter("VIEW_set_prune_box", view, box)) return;
  std::copy(box, box + 6, view_of(view).prune_box);
}

logical ES_VDE_is_showvw(tag_t view) {
  if (auto st = zjhost::enter("ES_VDE_is_showvw", view)) return *st != 0;
  return view_of(view).showvw;
}

void ANN_THD_ask_default_thd_data(double* min_pitch, int* method) {
  if (zjhost::enter_j("ANN_THD_ask_default_thd_data")) return;
  *min_pitch = zjhost::answers().pop_real("ANN_THD_ask_default_thd_data", 0.0);
  *method = static_cast<int>(zjhost::answers().pop_int("ANN_THD_ask_default_thd_data", 0));
}

tag_t ES_find_existing_view(tag_t part, const std::string& name) {
  if (zjhost::enter("ES_find_existing_view", part, name)) return NULL_TAG;
  // The index of names does not answer for unnamed views, so an empty name finds nothing here.
  // When several views share a name, the first in the part's order wins.
  if (name.empty()) return NULL_TAG;
  std::vector<const zjhost::rm::Entity*> named = views_of_part_named(part, name);
  return named.empty() ? NULL_TAG : named.front()->tag();
}

namespace {
// base, c and the smallest number from 1 that no view of the part bears.
// Per stem (base and separator) and record-manager part: the number from which
// free_view_name looks, every smaller one being taken by a view of the part. Names
// only get taken meanwhile, unless a name of the stem is released (which drops the
// stem) or entities leave a part (which drops every stem).
struct FreeNameHints {
  // The outer key is the base name with its separator, such as "TOP_", and the inner one is the
  // record-manager part, because the same name may be free in one part and taken in another.
  std::unordered_map<std::string, std::unordered_map<tag_t, int>> by_stem;
  // The value of moves_stamp at the time the hints were last known to hold. When it differs,
  // entities may have left a part and freed names that no release reported.
  std::uint64_t moves = 0;
};
FreeNameHints& free_name_hints() {
  static auto* hints = new FreeNameHints;
  return *hints;
}
// A released name `stem` + digits drops the hints of every stem it may belong to.
void release_name_hints(const std::string& name) {
  auto& by_stem = free_name_hints().by_stem;
  if (by_stem.empty()) return;
  // Cuts the trailing digits off one at a time, since the separator itself may be a digit.
  // Releasing "VIEW@12" drops the stems "VIEW@1" and "VIEW@", and stops at the "@".
  for (std::size_t k = name.size(); k > 0 && name[k - 1] >= '0' && name[k - 1] <= '9'; --k)
    by_stem.erase(name.substr(0, k - 1));
}
[[maybe_unused]] const bool kFreeNameHooks =
    (zjhost::add_name_release_listener(&release_name_hints),
     zjhost::register_reset_hook("free view name hints", [] { free_name_hints().by_stem.clear(); }), true);

std::string free_view_name(tag_t part, const std::string& base, char c) {
  FreeNameHints& hints = free_name_hints();
  // Checked before any hint is read. A hint from before a move could skip a number that has become
  // free, and the result would no longer be the smallest.
  if (hints.moves != zjhost::rm::moves_stamp()) {
    hints.by_stem.clear();
    hints.moves = zjhost::rm::moves_stamp();
  }
  const std::string stem = base + c;
  // A new entry starts at 0, which the loop lifts to 1. The reference points into the hint maps,
  // so nothing inside the loop may drop the stem while it is in use.
  int& from = hints.by_stem[stem][zjhost::rm_part_of(part)];
  for (int n = std::max(from, 1);; ++n) {
    std::string candidate = stem + std::to_string(n);
    if (views_of_part_named(part, candidate).empty()) {
      // Keeps n and not n + 1, because the name is only proposed and no view bears it yet. With
      // TOP_1 and TOP_2 taken, TOP_3 is returned each time until some view really gets that name.
      from = n;
      return candidate;
    }
  }
}
}  // namespace

// Only works out the name. Giving it to a view is up to the caller, and until that happens a
// second call returns the same string.
std::string VIEW_increment_view_name(tag_t view, char c) {
  if (zjhost::enter("VIEW_increment_view_name", view, std::string(1, c))) return {};
  return free_view_name(PART_ask_part_of_object(view), Orv::OM::UserObjectName::Get(view), c);
}

// Builds on the name of the drawing that holds the view: a view on drawing "SHT1" gets "SHT1@1" if
// that is free. Without a drawing, or with an unnamed one, the base is "VIEW".
std::string DMV_create_view_name(int kind, tag_t view, int flags) {
  if (zjhost::enter("DMV_create_view_name", kind, view, flags)) return {};
  tag_t drawing = DMV_ask_drawing_of_view(view);
  std::string base = drawing == NULL_TAG ? std::string() : Orv::OM::UserObjectName::Get(drawing);
  return free_view_name(PART_ask_part_of_object(view), base.empty() ? "VIEW" : base, '@');
}

// The whole present name is the base, with no earlier number cut off, so a view called "A@1" is
// offered "A@1@1". The view itself is not renamed here.
std::string DMV_rename_sheet_view(tag_t view) {
  if (zjhost::enter("DMV_rename_sheet_view", view)) return {};
  return free_view_name(PART_ask_part_of_object(view), Orv::OM::UserObjectName::Get(view), '@');
}

std::string DSS_increment_name(tag_t object, const std::string& name, char c) {
  if (zjhost::enter("DSS_increment_name", object, name, std::string(1, c))) return {};
  return free_view_name(PART_ask_part_of_object(object), name, c);
}

// Steps through the views of one name: NULL_TAG starts at the front, and passing each result back
// in gives the next until NULL_TAG comes out. The kind is given to enter but does not filter the
// views.
tag_t ES_find_next_view_in_part(tag_t part, tag_t previous, int kind, const std::string& name) {
  if (zjhost::enter("ES_find_next_view_in_part", part, previous, kind, name)) return NULL_TAG;
  if (name.empty()) {
    // Unnamed views bear the empty name: the one look-up the index of names cannot answer.
    std::vector<tag_t> views = views_of_part(part);
    // If previous is not among the part's views, find gives the end, so the loop below has nothing
    // to visit and the answer is NULL_TAG.
    auto it = views.begin();
    if (previous != NULL_TAG) {
      it = std::find(views.begin(), views.end(), previous);
      if (it != views.end()) ++it;
    }
    for (; it != views.end(); ++it)
      if (Orv::OM::UserObjectName::Get(*it) == name) return *it;
    return NULL_TAG;
  }
  // After `previous` in the part's view order; a `previous` that is no view of the part
  // leaves nothing after it.
  std::size_t after = 0;
  if (previous != NULL_TAG) {
    const zjhost::rm::Entity* p = zjhost::rm::find_entity(previous);
    tag_t rm_part = zjhost::rm_part_of(part);
    if (p == nullptr || rm_part == NULL_TAG || p->type() != RM_TYPE_VIEW || p->rm_part() != rm_part) return NULL_TAG;
    // Slots rise in view order, so the search goes on one past previous. With views of the name in
    // slots 2, 4 and 9 and previous in slot 4, the start is 5 and slot 9 is found. The name of
    // previous itself need not match.
    after = p->slot_ + 1;
  }
  for (const zjhost::rm::Entity* e : views_of_part_named(part, name))
    if (e->slot_ >= after) return e->tag();
  return NULL_TAG;
}

namespace {
// Per record-manager part: the views each drawing holds (its member list and the first
// tag of each #10 record), taken again when the drawing's record stamp moved, and for
// each view the drawings holding it.
struct HeldViews {
  struct Drawing {
    // The entity's record stamp when its views were last read. A different stamp on the entity
    // makes update read that drawing again.
    std::uint64_t stamp = 0;
    std::vector<tag_t> views;
  };
  std::unordered_map<tag_t, Drawing> drawings;
  // The part's drawings in their order, as of type_stamp(RM_TYPE_DRAWING) == seen.
  std::vector<tag_t> order;
  // All bits set serves as "never read", so the first question about a part finds a difference and
  // fills the index.
  std::uint64_t seen = ~std::uint64_t{0};
  // View -> the drawing holding it, by tag (tags are dense); a view that several
  // drawings hold has kSeveral here and its drawings in `several`.
  static constexpr tag_t kSeveral = ~tag_t{0};
  std::vector<tag_t> holder;
  std::unordered_map<tag_t, std::vector<tag_t>> several;

  // A view goes from no holder to one and then to a list. If drawing 7 holds view 100 and drawing
  // 9 is added, several[100] becomes {7, 9} and holder[100] becomes kSeveral. The same drawing
  // must not be added twice for a view, or it would be listed as two holders.
  void add(tag_t v, tag_t d) {
    // Growing to at least twice the size keeps the cost low when tags arrive in rising order. New
    // places hold NULL_TAG, meaning no holder.
    if (v >= holder.size()) holder.resize(std::max<std::size_t>(std::size_t{v} + 1, 2 * holder.size()), NULL_TAG);
    if (holder[v] == NULL_TAG) {
      holder[v] = d;
    } else if (holder[v] != kSeveral) {
      // The list must be made before the next line, which overwrites the only record of the first
      // holder.
      several[v] = {holder[v], d};
      holder[v] = kSeveral;
    } else {
      several[v].push_back(d);
    }
  }
  // The reverse of add, run over the list that was read earlier. When one holder is left, the view
  // goes back to the plain form, so kSeveral always stands for at least two drawings.
  void forget(tag_t d, const Drawing& drawing) {
    for (tag_t v : drawing.views) {
      if (v >= holder.size()) continue;
      if (holder[v] == d) holder[v] = NULL_TAG;
      if (holder[v] != kSeveral) continue;
      std::vector<tag_t>& ds = several[v];
      ds.erase(std::remove(ds.begin(), ds.end(), d), ds.end());
      if (ds.size() > 1) continue;
      // The remaining holder is read before the erase, since ds refers to the list that the erase
      // destroys.
      holder[v] = ds.empty() ? NULL_TAG : ds[0];
      several.erase(v);
    }
  }
  // The drawings holding the view (none, one, or several in no order).
  std::vector<tag_t> holders_of(tag_t v) const {
    if (v >= holder.size() || holder[v] == NULL_TAG) return {};
    if (holder[v] != kSeveral) return {holder[v]};
    return several.at(v);
  }
  void take(const zjhost::rm::Entity& e) {
    Drawing& drawing = drawings[e.tag()];
    // The old views have to be taken out while drawing.views still lists them. After the next line
    // nothing would remember which entries of holder belong to this drawing.
    forget(e.tag(), drawing);
    drawing.views = zjhost::rm::drawing_views(e.tag());
    // Read through codes(), which leaves the stamp as it is.
    for (const zjhost::rm::CodeRecords& list : e.codes()) {
      if (list.code != RM__record_type_codes[10]) continue;
      // Dead records stay in the list and have to be skipped, as do records whose first element is
      // missing or is not a tag.
      for (const zjhost::rm::Record& r : list.records)
        if (!r.dead_ && !r.elements.empty() && r.elements[0].kind() == zjhost::rm::Kind::Tag)
          drawing.views.push_back(r.elements[0].as_tag());
    }
    // A view may appear both in the member list and in a record. Sorting and removing doubles
    // gives each view once, as add requires.
    std::sort(drawing.views.begin(), drawing.views.end());
    drawing.views.erase(std::unique(drawing.views.begin(), drawing.views.end()), drawing.views.end());
    for (tag_t v : drawing.views) add(v, e.tag());
    drawing.stamp = e.stamp_;
  }
  // Brings the index up to the part's drawings, in their order.
  void update(const std::vector<tag_t>& current) {
    for (tag_t d : current) {
      const zjhost::rm::Entity* e = zjhost::rm::find_entity(d);
      auto it = drawings.find(d);
      // Only drawings that are new or whose stamp has moved are read again, so one edited drawing
      // does not cost a pass over the views of all the others.
      if (e != nullptr && (it == drawings.end() || it->second.stamp != e->stamp_)) take(*e);
    }
    // The loop above leaves an entry for each drawing it could find, so equal counts mean that no
    // old entry remains. Otherwise the entries not in the current list are drawings that have
    // gone.
    if (drawings.size() == current.size()) return;
    std::unordered_set<tag_t> present(current.begin(), current.end());
    for (auto it = drawings.begin(); it != drawings.end();) {
      if (present.count(it->first) != 0) {
        ++it;
        continue;
      }
      forget(it->first, it->second);
      it = drawings.erase(it);
    }
  }
};
std::unordered_map<tag_t, HeldViews>& held_views_by_part() {
  static auto* held = new std::unordered_map<tag_t, HeldViews>;
  return *held;
}
[[maybe_unused]] const bool kHeldReset =
    (zjhost::register_reset_hook("views held by drawings", [] { held_views_by_part().clear(); }), true);
}  // namespace

tag_t DMV_ask_drawing_of_view(tag_t view) {
  if (zjhost::enter("DMV_ask_drawing_of_view", view)) return NULL_TAG;
  auto merged = mv().views.find(view);
  // Merge data decides only when it names a drawing. With NULL_TAG there, the question goes on to
  // the drawings of the part.
  if (merged != mv().views.end() && merged->second.drawing != NULL_TAG) return merged->second.drawing;
  tag_t rm_part = zjhost::rm_part_of(PART_ask_part_of_object(view));
  if (rm_part == NULL_TAG) return NULL_TAG;
  HeldViews& held = held_views_by_part()[rm_part];
  // Taken again only when a drawing came, went or may have changed.
  if (std::uint64_t stamp = zjhost::rm::type_stamp(RM_TYPE_DRAWING); stamp != held.seen) {
    held.order = zjhost::rm::entities_of_type(rm_part, RM_TYPE_DRAWING);
    held.update(held.order);
    held.seen = stamp;
  }
  // In the common case of one holder this settles the answer. Only a view held by several drawings
  // needs the walk in part order below, because holders_of gives them in no fixed order.
  const std::vector<tag_t> holders = held.holders_of(view);
  if (holders.empty()) return NULL_TAG;
  if (holders.size() == 1) return holders[0];
  // The first drawing, in the part's order, that holds the view.
  for (tag_t d : held.order)
    if (std::find(holders.begin(), holders.end(), d) != holders.end()) return d;
  return NULL_TAG;
}

// ---------------------------------------------------------------------------
// Matrix entities
// ---------------------------------------------------------------------------
void ES_create_matrix(const double values[9], tag_t* matrix) {
  if (zjhost::enter("ES_create_matrix", values)) return;
  // The new entity goes into the current work part, so one must be set. Without it the call is
  // reported as misuse and matrix becomes NULL_TAG.
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_create_matrix: no work part");
    *matrix = NULL_TAG;
    return;
  }
  *matrix = zjhost::rm::create_entity(rm_part, RM_TYPE_MATRIX, 0);
  // The nine values are kept in the store under the new entity's tag, and
  // ES_ask_matrix_values_of_entity looks for them there first.
  std::copy(values, values + 9, store().matrices[*matrix].begin());
}

void ES_set_matrix_of_entity(tag_t entity, tag_t matrix) {
  if (zjhost::enter("ES_set_matrix_of_entity", entity, matrix)) return;
  if (zjhost::rm::find_entity(entity) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_set_matrix_of_entity: tag %u is no entity", entity);
    return;
  }
  // The record code is registered on first need, since a record can only be added under a code
  // that the record manager knows.
  if (!zjhost::rm::known_code(ES_CSYS_RECORD_CODE)) {
    zjhost::rm::CodeSpec spec;
    spec.name = "CSYS";
    spec.kinds = "t1";
    zjhost::rm::register_code(ES_CSYS_RECORD_CODE, spec);
  }
  int code = ES_CSYS_RECORD_CODE;
  // Earlier records of this code are dropped before the new one is added, because
  // ES_ask_matrix_tag_of_entity reads only the first and would otherwise still see the old matrix.
  rm221(&entity, &code);
  zjhost::rm::Record r;
  r.elements.push_back(zjhost::rm::Element::Tag(matrix));
  zjhost::rm::add_record(entity, code, std::move(r), false);
}

tag_t ES_ask_matrix_tag_of_entity(tag_t entity) {
  if (zjhost::enter("ES_ask_matrix_tag_of_entity", entity)) return NULL_TAG;
  // An entry in the merge data hides any record on the entity, even when that entry is NULL_TAG.
  // ES_replace_matrix_of_entity writes with this order in mind.
  auto merged = mv().matrix_of.find(entity);
  if (merged != mv().matrix_of.end()) return merged->second;
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(entity, ES_CSYS_RECORD_CODE);
  if (rs.empty() || rs[0].elements.empty()) return NULL_TAG;
  return rs[0].elements[0].as_tag();
}

void ES_ask_matrix_values_of_entity(tag_t matrix, double values[9]) {
  if (zjhost::enter("ES_ask_matrix_values_of_entity", matrix)) return;
  const std::array<double, 9>* stored = store().matrices.find(matrix);
  if (stored == nullptr) {
    // A coordinate system a test set, else the identity.
    auto csys = mv().csys.find(matrix);
    // For an unknown matrix the places 0, 4 and 8 get 1 and the rest 0, which is the identity
    // stored row by row, so callers receive usable values for whatever tag they pass.
    for (int i = 0; i < 9; ++i)
      values[i] = csys == mv().csys.end() ? (i % 4 == 0 ? 1.0 : 0.0) : csys->second.second[static_cast<std::size_t>(i)];
    return;
  }
  std::copy(stored->begin(), stored->end(), values);
}

namespace {
// Old geometry reads the values of the matrices kept here.
const bool kMatrixValuesHook = (zjhost::kernel::set_matrix_values_hook(&ES_ask_matrix_values_of_entity), true);
}  // namespace

void VIEW_convert_perspective(tag_t view) { zjhost::enter_j("VIEW_convert_perspective", view); }
void VIEW_migrate_dynamic_section(tag_t view) { zjhost::enter_j("VIEW_migrate_dynamic_section", view); }
void SHDTYP_convert_record(tag_t view) { zjhost::enter_j("SHDTYP_convert_record", view); }

// ---------------------------------------------------------------------------
// Canned views, copies and layouts
// ---------------------------------------------------------------------------
namespace {
const char* const kCannedViewNames[] = {"TOP", "FRONT", "RIGHT", "BOTTOM", "BACK", "LEFT", "TFR-TRI", "TFR-ISO"};

zjhost::views::ViewLayout& layout_of(tag_t layout) { return store().layouts[layout]; }

// Gives the first entry for the view, or end() if there is none. The iterator is good only until
// the layout's list changes.
std::vector<zjhost::views::LayoutView>::iterator find_in(zjhost::views::ViewLayout& l, tag_t view) {
  return std::find_if(l.views.begin(), l.views.end(), [view](const auto& lv) { return lv.view == view; });
}
}  // namespace

void VIEW_create_canned_views(logical only_missing, tag_t part) {
  if (zjhost::enter("VIEW_create_canned_views", only_missing, part)) return;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "VIEW_create_canned_views: tag %u is no part", part);
    return;
  }
  // The list is taken once, before any view is made. The names in the table all differ, so a view
  // made in this loop cannot be the match for a later name.
  std::vector<tag_t> views = views_of_part(part);
  for (const char* name : kCannedViewNames) {
    // Both the name and the canned class must match. An ordinary view called "TOP" does not count,
    // and a canned "TOP" is then made beside it.
    bool present = std::any_of(views.begin(), views.end(), [name](tag_t v) {
      ClassId c = data_class(v);
      return Orv::OM::UserObjectName::Get(v) == name && c != 0 && Orv::OM::IsSubClass(c, VIEW_cannedClassId);
    });
    if (present) continue;
    tag_t v = zjhost::rm::create_entity(rm_part, RM_TYPE_VIEW, 7);
    Orv::OM::UserObjectName::Set(v, name);
    // Has to be set by hand, since type 7 by itself would lead to VIEW_modeling. It is also what
    // makes the view count as present on the next call.
    zjhost::views::set_view_data(v, VIEW_cannedClassId);
  }
}

tag_t VIEW_copy_view(tag_t view) {
  if (zjhost::enter("VIEW_copy_view", view)) return NULL_TAG;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(view);
  if (e == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "VIEW_copy_view: tag %u is no view", view);
    return NULL_TAG;
  }
  tag_t part = zjhost::rm::owner_of_rm_part(e->rm_part());
  // The entity pointer is used for the last time in this call's arguments. Later steps work with
  // tags, so they do not depend on where the record manager keeps its entities once one has been
  // added.
  tag_t copy = zjhost::rm::create_entity(e->rm_part(), RM_TYPE_VIEW, e->subtype());
  // The copy gets the first free number after an underscore, so a copy of "TOP" is "TOP_1" when no
  // view of the part has that name.
  Orv::OM::UserObjectName::Set(copy, free_view_name(part, Orv::OM::UserObjectName::Get(view), '_'));
  // Copied by value first, because view_of(copy) adds an entry to the settings and a reference to
  // the old view's entry might not survive that.
  zjhost::views::ViewSettings settings = view_of(view);
  view_of(copy) = settings;
  ClassId c = data_class(view);
  // The copy of a canned view becomes an ordinary modeling view, and any other class is carried
  // over. A view without a data object gives a copy without one.
  if (c != 0) zjhost::views::set_view_data(copy, Orv::OM::IsSubClass(c, VIEW_cannedClassId) ? VIEW_modelingClassId : c);
  return copy;
}

logical VIEW_is_modeling_type(tag_t view) {
  if (zjhost::enter("VIEW_is_modeling_type", view)) return false;
  // Asks through VIEW_ask_type, so merge data and a status from that call's own enter check count
  // here too. A canned view also passes, as its type is 7.
  return VIEW_ask_type(view) == 7;
}

logical LAYOUT_is_drawing_layout(tag_t layout) {
  if (zjhost::enter("LAYOUT_is_drawing_layout", layout)) return false;
  return layout_of(layout).drawing;
}
void LAYOUT_set_drawing_layout(tag_t layout, logical on) {
  if (zjhost::enter("LAYOUT_set_drawing_layout", layout, on)) return;
  layout_of(layout).drawing = on;
}
logical LAYOUT_is_view_in_layout(tag_t layout, tag_t view) {
  if (zjhost::enter("LAYOUT_is_view_in_layout", layout, view)) return false;
  auto& l = layout_of(layout);
  return find_in(l, view) != l.views.end();
}
void LAYOUT_ask_view_bounds(tag_t layout, tag_t view, double bounds[4]) {
  if (zjhost::enter("LAYOUT_ask_view_bounds", layout, view)) return;
  auto& l = layout_of(layout);
  auto it = find_in(l, view);
  if (it == l.views.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "LAYOUT_ask_view_bounds: view %u not in layout %u", view, layout);
    // Zeros are written besides the misuse report, so the caller never goes on with unset bounds.
    std::fill(bounds, bounds + 4, 0.0);
    return;
  }
  std::copy(it->bounds.begin(), it->bounds.end(), bounds);
}
void LAYOUT_remove_view_from_layout(tag_t layout, tag_t view) {
  if (zjhost::enter("LAYOUT_remove_view_from_layout", layout, view)) return;
  auto& l = layout_of(layout);
  auto it = find_in(l, view);
  if (it != l.views.end()) l.views.erase(it);
}
void LAYOUT_add_view_to_layout(tag_t layout, tag_t view, const double bounds[4]) {
  if (zjhost::enter("LAYOUT_add_view_to_layout", layout, view)) return;
  zjhost::views::LayoutView lv;
  lv.view = view;
  std::copy(bounds, bounds + 4, lv.bounds.begin());
  // Appends without looking for an earlier entry. A view added twice is listed twice, look-ups
  // find the first, and LAYOUT_remove_view_from_layout takes out one at a time.
  layout_of(layout).views.push_back(lv);
}
logical LAYOUT_is_cached(tag_t layout) {
  if (auto st = zjhost::enter("LAYOUT_is_cached", layout)) return *st != 0;
  auto merged = mv().layouts.find(layout);
  // Either source can say yes. That is why LAYOUT_delete_cache has to clear the flag in both the
  // layout and the merge data.
  return layout_of(layout).cached || (merged != mv().layouts.end() && merged->second.cached);
}
logical LAYOUT_is_view_cached(tag_t layout, tag_t view) {
  if (zjhost::enter("LAYOUT_is_view_cached", layout, view)) return false;
  return layout_of(layout).cache.count(view) != 0;
}
void LAYOUT_delete_view_cache(tag_t layout, tag_t view) {
  if (zjhost::enter("LAYOUT_delete_view_cache", layout, view)) return;
  layout_of(layout).cache.erase(view);
}
// A second call for the same view replaces its entry. The layout's cached flag is not raised by
// this, so LAYOUT_is_view_cached and LAYOUT_is_cached can give different answers.
void LAYOUT_add_view_cache(tag_t layout, tag_t view, const double bounds[4], int sequence) {
  if (zjhost::enter("LAYOUT_add_view_cache", layout, view, sequence)) return;
  zjhost::views::LayoutCacheEntry entry;
  std::copy(bounds, bounds + 4, entry.bounds.begin());
  entry.sequence = sequence;
  layout_of(layout).cache[view] = entry;
}
void LAYOUT_delete_cache(tag_t layout) {
  if (zjhost::enter_j("LAYOUT_delete_cache", layout)) return;
  layout_of(layout).cache.clear();
  layout_of(layout).cached = false;
  auto merged = mv().layouts.find(layout);
  if (merged != mv().layouts.end()) merged->second.cached = false;
}
tag_t LAYOUT_ask_work_view(tag_t layout) {
  if (zjhost::enter("LAYOUT_ask_work_view", layout)) return NULL_TAG;
  return layout_of(layout).work_view;
}

tag_t DISPLAY_ask_current_layout() {
  if (zjhost::enter("DISPLAY_ask_current_layout")) return NULL_TAG;
  return store().display.current_layout;
}
int DSS_VIEW_ask_active_vseq_of_tag(tag_t view) {
  if (zjhost::enter("DSS_VIEW_ask_active_vseq_of_tag", view)) return 0;
  // Uses find so that asking does not make the view active. Zero stands for a view that is not
  // active.
  auto it = store().display.active.find(view);
  return it == store().display.active.end() ? 0 : it->second;
}
void DISPLAY_remove_active_view(tag_t layout, tag_t view) {
  if (zjhost::enter("DISPLAY_remove_active_view", layout, view)) return;
  store().display.active.erase(view);
}
// Active views are kept by view alone. The layout only reaches the enter call, so a view has one
// sequence number whatever layout is named, and the latest call sets it.
void DISPLAY_add_view_to_layout(tag_t layout, tag_t view, int sequence) {
  if (zjhost::enter("DISPLAY_add_view_to_layout", layout, view, sequence)) return;
  store().display.active[view] = sequence;
}
logical DISPLAY_is_detached_view(tag_t view) {
  if (zjhost::enter("DISPLAY_is_detached_view", view)) return false;
  return store().display.detached.count(view) != 0;
}
void DISPLAY_remove_detached_view(tag_t view) {
  if (zjhost::enter("DISPLAY_remove_detached_view", view)) return;
  store().display.detached.erase(view);
}

// ---------------------------------------------------------------------------
// Repair services
// ---------------------------------------------------------------------------
ClassId DEDGE_groupClassId = zjhost::register_host_class("DEDGE_group", "Orv::OM::TaggedObject");

void Orv::Drawing::ViewMember::SetModelOfView(tag_t model) {
  if (zjhost::enter("Orv::Drawing::ViewMember::SetModelOfView", model)) return;
  modelOfView_ = model;
}

tag_t Orv::Drawing::ViewAuxiliary::GetHingeLine(tag_t reference_object) {
  if (zjhost::enter("Orv::Drawing::ViewAuxiliary::GetHingeLine", reference_object)) return NULL_TAG;
  auto it = store().hinge_lines.find(reference_object);
  return it == store().hinge_lines.end() ? NULL_TAG : it->second;
}
void Orv::Drawing::ViewAuxiliary::SetHingeLine(tag_t reference_object, tag_t line) {
  if (zjhost::enter("Orv::Drawing::ViewAuxiliary::SetHingeLine", reference_object, line)) return;
  // Setting NULL_TAG removes the entry, which GetHingeLine then reports as NULL_TAG again, so the
  // table does not fill up with empty links.
  if (line == NULL_TAG)
    store().hinge_lines.erase(reference_object);
  else
    store().hinge_lines[reference_object] = line;
}

std::vector<tag_t> Orv::Drawing::SolidInView::GetDraftingBodiesOfView(tag_t view) {
  if (zjhost::enter("Orv::Drawing::SolidInView::GetDraftingBodiesOfView", view)) return {};
  return view_of(view).drafting_bodies;
}

logical VIEW_is_drawing_view(tag_t view) {
  if (zjhost::enter("VIEW_is_drawing_view", view)) return false;
  return VIEW_ask_type(view) == 10;
}

// As with the accessors above, enter ends a getter with the zero value of its type. These return
// the settings member as it is, without a cast.
#define VIEW_TAG_ACCESS(T, ask, set, member)     \
  T ask(tag_t view) {                            \
    if (zjhost::enter(#ask, view)) return T{};   \
    return view_of(view).member;                 \
  }                                              \
  void set(tag_t view, T value) {                \
    if (zjhost::enter(#set, view, value)) return; \
    view_of(view).member = value;                \
  }
VIEW_TAG_ACCESS(tag_t, VIEW_ask_parent, VIEW_set_parent, parent)
VIEW_TAG_ACCESS(int, VIEW_ask_display_on_parent, VIEW_set_display_on_parent, display_on_parent)
VIEW_TAG_ACCESS(int, VIEW_ask_constraints, VIEW_set_constraints, constraints)
VIEW_TAG_ACCESS(tag_t, VIEW_ask_anchor_point, VIEW_set_anchor_point, anchor_point)
#undef VIEW_TAG_ACCESS

int VIEW_ask_circle_on_parent(tag_t view) {
  if (zjhost::enter("VIEW_ask_circle_on_parent", view)) return 0;
  return view_of(view).circle_on_parent;
}
tag_t VIEW_ask_reference_object(tag_t view) {
  if (zjhost::enter("VIEW_ask_reference_object", view)) return NULL_TAG;
  return view_of(view).reference_object;
}

// The caller's array is made from a copy of the list, so later changes to the view's included
// objects do not reach it. An empty list gives count 0 and a null array.
void VIEW_ask_included_objects(tag_t view, int* count, tag_t** objects) {
  if (zjhost::enter("VIEW_ask_included_objects", view)) return;
  const std::vector<tag_t>& in = view_of(view).included;
  *count = static_cast<int>(in.size());
  *objects = nullptr;
  if (in.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(in.begin(), in.end()), count, objects);
}
void VIEW_set_included_objects(tag_t view, int count, const tag_t* objects) {
  if (zjhost::enter("VIEW_set_included_objects", view, count)) return;
  // Zero objects with a null pointer is the way to empty the list. The other combinations refused
  // here would make assign read from memory that is not there.
  if (count < 0 || (count > 0 && objects == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "VIEW_set_included_objects: %d objects", count);
    return;
  }
  view_of(view).included.assign(objects, objects + count);
}

logical SX_is_sxview(tag_t view) {
  if (zjhost::enter("SX_is_sxview", view)) return false;
  return view_of(view).sxview;
}
tag_t SX_ask_sxline_of_sxview(tag_t view) {
  if (zjhost::enter("SX_ask_sxline_of_sxview", view)) return NULL_TAG;
  return view_of(view).sxline;
}
tag_t SX_ask_parent_view_of_sxline(tag_t line) {
  if (zjhost::enter("SX_ask_parent_view_of_sxline", line)) return NULL_TAG;
  auto it = store().sxline_parent.find(line);
  return it == store().sxline_parent.end() ? NULL_TAG : it->second;
}

logical DSS_VIEW_is_displayed(tag_t view) {
  if (zjhost::enter("DSS_VIEW_is_displayed", view)) return false;
  return view_of(view).displayed;
}
void DSS_VIEW_set_front_clip(tag_t view, logical on, double distance) {
  if (zjhost::enter("DSS_VIEW_set_front_clip", view, on, distance)) return;
  // These are separate members from the ones VIEW_set_front_clip writes, so a clip set here does
  // not show up in VIEW_ask_front_clip.
  view_of(view).dss_front_on = on;
  view_of(view).dss_front = distance;
}
void DSS_VIEW_set_back_clip(tag_t view, logical on, double distance) {
  if (zjhost::enter("DSS_VIEW_set_back_clip", view, on, distance)) return;
  view_of(view).dss_back_on = on;
  view_of(view).dss_back = distance;
}

int VWDISP_read(tag_t view, int index) {
  if (zjhost::enter("VWDISP_read", view, index)) return 0;
  // Indexes count from 1 to 27 and are shifted down by one for the array, so index 27 reads
  // vwdisp[26]. Anything outside is reported and read as 0.
  if (index < 1 || index > 27) {
    zjhost::misuse(zjhost::kStrictBadArgument, "VWDISP_read: index %d", index);
    return 0;
  }
  return view_of(view).vwdisp[index - 1];
}
void VWDISP_write(tag_t view, int index, int value) {
  // Index 0 names no slot but asks for the display as a whole, so it has to be caught before the
  // range check, which would report it as misuse.
  if (index == 0) {
    // Writes the view's display as it stands (recorded).
    zjhost::enter_j("VWDISP_write", view, index, value);
    return;
  }
  if (zjhost::enter("VWDISP_write", view, index, value)) return;
  if (index < 1 || index > 27) {
    zjhost::misuse(zjhost::kStrictBadArgument, "VWDISP_write: index %d", index);
    return;
  }
  view_of(view).vwdisp[index - 1] = value;
}

// Makes the rows unit length and square to each other, always right-handed. Rows (2, 0, 0) and (1,
// 3, 0) give (1, 0, 0), (0, 1, 0) and (0, 0, 1). The third input row is ignored, so a mirrored
// matrix loses its mirroring.
logical MTX3_ortho_normalize(double m[9]) {
  if (auto st = zjhost::enter("MTX3_ortho_normalize", m)) return *st != 0;
  // Gram-Schmidt over the rows: x, then y made normal to x, then z = x cross y.
  double x[3] = {m[0], m[1], m[2]}, y[3] = {m[3], m[4], m[5]};
  auto norm = [](double* v) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Stops before a division by almost zero. For the second row this also catches rows that are
    // parallel: (1, 0, 0) and (5, 0, 0) leave nothing once the shared part is taken away.
    if (l < 1e-12) return false;
    for (int i = 0; i < 3; ++i) v[i] /= l;
    return true;
  };
  if (!norm(x)) return false;
  double d = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  // Works only because x already has unit length. With a longer x, d times x would take away too
  // much.
  for (int i = 0; i < 3; ++i) y[i] -= d * x[i];
  if (!norm(y)) return false;
  double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  const double out[9] = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
  // The matrix is written only here, after both checks have passed, so a false result leaves the
  // caller's values unchanged.
  std::copy(out, out + 9, m);
  return true;
}

// Like ES_create_matrix, but in the part given and not in the work part. The kind is passed to
// enter and is not stored with the matrix.
void ES_create_matrix_in_part(tag_t part, const double values[9], int kind, tag_t* matrix) {
  if (zjhost::enter("ES_create_matrix_in_part", part, values, kind)) return;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_create_matrix_in_part: tag %u is no part", part);
    *matrix = NULL_TAG;
    return;
  }
  *matrix = zjhost::rm::create_entity(rm_part, RM_TYPE_MATRIX, 0);
  std::copy(values, values + 9, store().matrices[*matrix].begin());
}

void ES_replace_matrix_of_entity(tag_t entity, tag_t matrix) {
  if (zjhost::enter_j("ES_replace_matrix_of_entity", entity, matrix)) return;
  auto merged = mv().matrix_of.find(entity);
  // If the entity already has a merge entry, a record alone would stay hidden behind it, so the
  // entry is the one to change. A tag that is no entity cannot carry a record and gets its matrix
  // in the merge data as well.
  if (merged != mv().matrix_of.end() || zjhost::rm::find_entity(entity) == nullptr) {
    mv().matrix_of[entity] = matrix;
    return;
  }
  ES_set_matrix_of_entity(entity, matrix);
}

void es6059(const tag_t* view, int* kind) {
  if (zjhost::enter_j("es6059", view)) return;
  if (view == nullptr || kind == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es6059: null argument");
    return;
  }
  *kind = static_cast<int>(zjhost::answers().pop_int("es6059", 0));
}
void ES_ask_solid_display_params(tag_t view, int* p1, int* p2, int* p3) {
  if (zjhost::enter("ES_ask_solid_display_params", view)) return;
  // These three values are a separate member from the ones VIEW_set_solid_display_params fills.
  // ES_set_solid_display_params below passes its values to enter_j and does not change them.
  const int* p = view_of(view).es_display;
  *p1 = p[0];
  *p2 = p[1];
  *p3 = p[2];
}
void ES_set_solid_display_draft(tag_t view, logical on) { zjhost::enter_j("ES_set_solid_display_draft", view, on); }
void ES_set_solid_display_params(tag_t view, int p1, int p2, int p3) {
  zjhost::enter_j("ES_set_solid_display_params", view, p1, p2, p3);
}

[[maybe_unused]] const bool kDrawui = (zjhost::register_block("drawui", DRAWUI_BYTES), true);

// Returns 0 with the units filled in, 1 when none were ever set, or the status that enter gave.
// The output is written only with 0. The other drawing getters below follow the same rule.
int DWG_ask_units(tag_t drawing, int* units) {
  if (auto st = zjhost::enter("DWG_ask_units", drawing)) return *st;
  const auto& d = store().drawings[drawing];
  // The value is optional, so a drawing without units can be told from one whose units are 0.
  if (!d.units) return 1;
  *units = *d.units;
  return 0;
}
void DWG_set_units(tag_t drawing, int units) {
  if (zjhost::enter("DWG_set_units", drawing, units)) return;
  store().drawings[drawing].units = units;
}
int DWG_ask_projection_angle(tag_t drawing, int* angle) {
  if (auto st = zjhost::enter("DWG_ask_projection_angle", drawing)) return *st;
  const auto& d = store().drawings[drawing];
  if (!d.angle) return 1;
  *angle = *d.angle;
  return 0;
}
void DWG_set_projection_angle(tag_t drawing, int angle) {
  if (zjhost::enter("DWG_set_projection_angle", drawing, angle)) return;
  store().drawings[drawing].angle = angle;
}
int DWG_ask_scale(tag_t drawing, double scale[2]) {
  if (auto st = zjhost::enter("DWG_ask_scale", drawing)) return *st;
  const auto& d = store().drawings[drawing];
  if (!d.scale) return 1;
  std::copy(d.scale->begin(), d.scale->end(), scale);
  return 0;
}
void DWG_set_scale(tag_t drawing, const double scale[2]) {
  if (zjhost::enter("DWG_set_scale", drawing, scale)) return;
  store().drawings[drawing].scale = std::array<double, 2>{scale[0], scale[1]};
}
int DWG_ask_size(tag_t drawing, double size[2]) {
  if (auto st = zjhost::enter("DWG_ask_size", drawing)) return *st;
  const auto& d = store().drawings[drawing];
  if (!d.size) return 1;
  std::copy(d.size->begin(), d.size->end(), size);
  return 0;
}
void DWG_set_size(tag_t drawing, const double size[2]) {
  if (zjhost::enter("DWG_set_size", drawing, size)) return;
  store().drawings[drawing].size = std::array<double, 2>{size[0], size[1]};
}

void DWG_attach_work_view(tag_t drawing, tag_t view) {
  if (zjhost::enter("DWG_attach_work_view", drawing, view)) return;
  if (zjhost::rm::find_entity(drawing) == nullptr || zjhost::rm::find_entity(view) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "DWG_attach_work_view: %u or %u is no entity", drawing, view);
    return;
  }
  const int* link = &RM__record_type_codes[178];
  int n = 0;
  // A drawing keeps one link to its drawing view, since DWG_ask_drawing_view reads only the first.
  // The old link is cleared only when the count shows there is one.
  if (rm503(&drawing, link, &n) > 0) rm221(&drawing, link);
  zjhost::rm::Record r;
  r.elements.push_back(zjhost::rm::Element::Tag(view));
  // Naming a partner code makes the record leave a back-reference on the view, which is where
  // DWG_ask_drawing_of_view starts its search.
  r.partner = RM__record_type_codes[179];
  zjhost::rm::add_record(drawing, *link, std::move(r));
}

tag_t DWG_ask_drawing_layout(tag_t drawing) {
  if (zjhost::enter("DWG_ask_drawing_layout", drawing)) return NULL_TAG;
  return store().drawings[drawing].layout;
}
int LAYOUT_ask_num_views_in_layout(tag_t layout) {
  if (auto st = zjhost::enter("LAYOUT_ask_num_views_in_layout", layout)) return *st;
  // When the merge data knows the layout, its list of views is the one counted, and the list kept
  // in the store is not added to it.
  auto merged = mv().layouts.find(layout);
  if (merged != mv().layouts.end()) return static_cast<int>(merged->second.views.size());
  return static_cast<int>(layout_of(layout).views.size());
}
void DWG_set_display_state(int state) { zjhost::enter_j("DWG_set_display_state", state); }

tag_t VIEW_create_view(int type) {
  if (zjhost::enter("VIEW_create_view", type)) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "VIEW_create_view: no work part");
    return NULL_TAG;
  }
  tag_t view = zjhost::rm::create_entity(rm_part, RM_TYPE_VIEW, type);
  // The data object is given right after the entity is made, so the class tests work on the new
  // view at once. Type 10, for example, gives VIEW_drawing.
  zjhost::views::set_view_data(view, VIEW_ask_subclass_from_type(type));
  return view;
}

void PART_cleanup_canned_views(tag_t part) { zjhost::enter_j("PART_cleanup_canned_views", part); }
void DMV_set_pruning_box(tag_t view) { zjhost::enter_j("DMV_set_pruning_box", view); }
void VIEW_fixup_pre_v16_shade_data(tag_t view) { zjhost::enter_j("VIEW_fixup_pre_v16_shade_data", view); }
void VIEW_move_shade_data_to_camera(tag_t view, tag_t layout) {
  zjhost::enter_j("VIEW_move_shade_data_to_camera", view, layout);
}
void VIEW_move_shade_data_to_camera_no_dup_name_check(tag_t view, tag_t layout) {
  zjhost::enter_j("VIEW_move_shade_data_to_camera_no_dup_name_check", view, layout);
}

namespace {
// The tags of the element-1 of every record of the code on the entity.
std::vector<tag_t> record_tags(tag_t entity, int code) {
  std::vector<tag_t> out;
  // A record without elements adds NULL_TAG and is not skipped, so the list has one place for each
  // record and its length is the record count.
  for (const zjhost::rm::Record& r : zjhost::rm::records(entity, code))
    out.push_back(r.elements.empty() ? NULL_TAG : r.elements[0].as_tag());
  return out;
}
// These are positions in RM__record_type_codes and not record codes themselves, so they have to go
// through that table before use.
constexpr int kDrawingViewLinkIndex = 178;
constexpr int kDrawingMembersIndex = 10;
}  // namespace

tag_t DWG_ask_drawing_view(tag_t drawing) {
  if (zjhost::enter("DWG_ask_drawing_view", drawing)) return NULL_TAG;
  std::vector<tag_t> links = record_tags(drawing, RM__record_type_codes[kDrawingViewLinkIndex]);
  return links.empty() ? NULL_TAG : links[0];
}

tag_t DWG_ask_drawing_of_view(tag_t view) {
  if (zjhost::enter("DWG_ask_drawing_of_view", view)) return NULL_TAG;
  // The drawing's link to its drawing view leaves a back-reference on the view.
  for (tag_t d : record_tags(view, RM__record_type_codes[kDrawingViewLinkIndex + 1])) {
    // A back-reference alone is not enough: it must come from a drawing, and the first link of
    // that drawing must still point to this view. This passes over drawings that have since been
    // given another view.
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(d);
    if (e == nullptr || e->type() != RM_TYPE_DRAWING) continue;
    std::vector<tag_t> links = record_tags(d, RM__record_type_codes[kDrawingViewLinkIndex]);
    if (!links.empty() && links[0] == view) return d;
  }
  return NULL_TAG;
}

void DWG_ask_views_of_drawing(tag_t drawing, int* count, tag_t** views) {
  if (zjhost::enter("DWG_ask_views_of_drawing", drawing)) return;
  std::vector<tag_t> members = record_tags(drawing, RM__record_type_codes[kDrawingMembersIndex]);
  *count = static_cast<int>(members.size());
  *views = nullptr;
  if (members.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(members.begin(), members.end()), count, views);
}

namespace zjhost::views {

// Gives direct access to the stored settings and makes an empty entry for a drawing not seen
// before. A change through the reference does not pass through enter.
DrawingSettings& drawing(tag_t drawing) { return store().drawings[drawing]; }

// Switching on replaces the data object with a new one, while switching off keeps the object and
// changes its class. A view that is not canned is left alone when switched off.
void set_canned(tag_t view, bool on) {
  if (on) {
    set_view_data(view, VIEW_cannedClassId);
  } else if (Orv::OM::Object* data = VIEW_ask_view_data(view)) {
    if (Orv::OM::IsSubClass(data->GetClassId(), VIEW_cannedClassId)) zjhost::set_object_class(data, VIEW_modelingClassId);
  }
}
void set_sxline_parent(tag_t line, tag_t view) { store().sxline_parent[line] = view; }
void set_hinge_line(tag_t reference_object, tag_t line) { store().hinge_lines[reference_object] = line; }

ViewLayout& layout(tag_t layout) { return layout_of(layout); }
DisplayState& display() { return store().display; }

ViewSettings& settings(tag_t view) { return view_of(view); }

void set_view_data(tag_t view, ClassId cls) {
  const tag_t old = store().view_data.find(view);
  if (old != NULL_TAG) {
    // The old object goes first, so a view never has two. A pointer from an earlier
    // VIEW_ask_view_data is dead after this, even if the new class is the same.
    zjhost::destroy_object(old);
    store().view_data.erase(view);
  }
  tag_t data = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  // If no object could be adopted the view is left without data, and never with an entry that
  // points to nothing.
  if (data != NULL_TAG) store().view_data.set(view, data);
}

// Gives null when the record is missing or is of another type, so the caller has to check before
// using it.
Orv::VIEW_old_view_record* old_view_record(tag_t view, int record) {
  return dynamic_cast<Orv::VIEW_old_view_record*>(zjhost::rm::complex_record(view, kOldViewRecordCode, record));
}
Orv::SHADNG_shade_record* shade_record(tag_t view, int record) {
  return dynamic_cast<Orv::SHADNG_shade_record*>(zjhost::rm::complex_record(view, kShadeRecordCode, record));
}

}  // namespace zjhost::views

// ---- drawing roots ----------------------------------------------------------
namespace {
std::unordered_map<tag_t, std::unique_ptr<DRAWINGS_root>>& drawing_roots() {
  static auto* roots = new std::unordered_map<tag_t, std::unique_ptr<DRAWINGS_root>>;
  return *roots;
}
[[maybe_unused]] const bool kDrawingRoots =
    (zjhost::register_reset_hook("drawing roots", [] { drawing_roots().clear(); }), true);
}  // namespace

void DRAWINGS_root::Update(bool flag) { zjhost::enter_j("DRAWINGS_root::Update", part, flag); }

DRAWINGS_root* DRAWINGS_ask_root_of_part(tag_t part) {
  if (zjhost::enter("DRAWINGS_ask_root_of_part", part)) return nullptr;
  // Roots are made only for parts the host knows, so a wrong tag gives null and leaves no entry
  // behind.
  if (zjhost::find_part(part) == nullptr) return nullptr;
  auto& root = drawing_roots()[part];
  // Made on the first question and then kept, so later calls for the part return the same pointer
  // until a reset frees it.
  if (!root) {
    root = std::make_unique<DRAWINGS_root>();
    root->part = part;
  }
  return root.get();
}

// Turns the point by the view's matrix only, without the scale used in map517 or the origin used
// in map516. The point is copied first, so model and drawing may be the same array. With no view,
// or when enter ends the call, the model point comes back unchanged.
void MAP_model_point_to_drawing_view(tag_t view, const double model[3], double drawing[3]) {
  double p[3] = {model[0], model[1], model[2]};
  std::copy(p, p + 3, drawing);
  if (zjhost::enter("MAP_model_point_to_drawing_view", view) || view == NULL_TAG) return;
  double m[9];
  VIEW_ask_matrix(view, m);
  for (int r = 0; r < 3; ++r) drawing[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
}
