// Views, drawings and display services of the host stand-in.
#include "zjhost/views.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// A view's member object with the boundary and segments it owns.
struct MemberData {
  // The boundary pointer inside member is set to the boundary field of this same struct, so a
  // MemberData must keep its address for life. That is why the store holds it through a unique_ptr
  // and never by value.
  Orv::Drawing::ViewMember member;
  Orv::Drawing::ViewBoundary boundary;
  std::vector<std::unique_ptr<Orv::Drawing::ViewBoundarySegment>> segments;
};

struct ViewStore {
  std::unordered_set<tag_t> drafting_members;
  std::unordered_map<tag_t, std::unique_ptr<MemberData>> members;
};

// Built on first use and never deleted, so static initialisers may call it in whatever order they
// run, and nothing is torn down at exit.
ViewStore& store() {
  static ViewStore* s = new ViewStore;
  return *s;
}

// Clearing members also frees each view's member, boundary and segments, so a pointer got from
// GetViewMemberObject or set_view_member must not be kept across a reset.
void reset_views() {
  store().drafting_members.clear();
  store().members.clear();
}

[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("views", &reset_views), true);

}  // namespace

namespace Orv::Drawing {

void ViewBoundarySegment::ConvertBoundarySegmentToQJ75(ViewBoundarySegment* segment) {
  zjhost::enter_j("Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75",
                  segment == nullptr ? 0 : segment->id_);
}

ViewMember* ViewMember::GetViewMemberObject(tag_t view) {
  // A non-empty result from enter ends the call before the store is looked at. Here that gives
  // null, the same as for a view that has no member object.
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

// The mode is passed to enter_j and has no other effect here. A known entity is deleted outright,
// while an unknown tag is reported as misuse and changes nothing.
void ES_VDG_remove(tag_t entity, int mode) {
  if (zjhost::enter_j("ES_VDG_remove", entity, mode)) return;
  if (zjhost::rm::find_entity(entity) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_VDG_remove: tag %u is no entity", entity);
    return;
  }
  zjhost::rm::delete_entity(entity);
}

void ES_remove_display_attributes(tag_t entity) { zjhost::enter_j("ES_remove_display_attributes", entity); }
void ES_convert_translucency(tag_t entity) { zjhost::enter_j("ES_convert_translucency", entity); }
void ES_remove_reflectivity(tag_t entity) { zjhost::enter_j("ES_remove_reflectivity", entity); }
void ES_set_object_blank_status(tag_t entity, int blanked) {
  zjhost::enter_j("ES_set_object_blank_status", entity, blanked);
}

namespace zjhost::views {

void set_drafting_member(tag_t view, bool on) {
  if (on)
    store().drafting_members.insert(view);
  else
    store().drafting_members.erase(view);
}

// A zero id makes a null slot that owns nothing: ids {5, 0, 7} give three entries in segments_,
// the middle one null, and two owned segments. Without a boundary the ids are ignored. A second
// call for the same view frees the earlier member.
Orv::Drawing::ViewMember* set_view_member(tag_t view, bool with_boundary, std::vector<int> segment_ids) {
  auto data = std::make_unique<MemberData>();
  if (with_boundary) {
    data->member.boundary_ = &data->boundary;
    for (int id : segment_ids) {
      Orv::Drawing::ViewBoundarySegment* slot = nullptr;
      if (id != 0) {
        data->segments.push_back(std::make_unique<Orv::Drawing::ViewBoundarySegment>());
        slot = data->segments.back().get();
        slot->id_ = id;
      }
      data->boundary.segments_.push_back(slot);
    }
  }
  // Taken before the move, which hands over the unique_ptr and leaves the object where it is, so
  // the pointer stays valid.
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
