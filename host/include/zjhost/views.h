// Views, drawings and display of the host: view members with their boundaries,
// the host's own view and drawing release conversions, view-dependent geometry and
// the display attributes of entities.
//
// The view-member objects, boundaries and segments are kept by the stand-in per view
// tag (tests set them up); the release conversions and display services are
// recorded calls. ES_VDG_remove deletes the entity at once.
#pragma once
#include <string>
#include <vector>

#include "zjhost/types.h"

namespace Orv::Drawing {

// One segment of a view boundary; the stand-in names it by an id.
class ZJHOST_API ViewBoundarySegment {
 public:
  // Brings one boundary segment to the form of QJ7.5. Recorded as
  // "Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75(<id>)".
  static void ConvertBoundarySegmentToQJ75(ViewBoundarySegment* segment);
  int id_ = 0;
};

// The boundary of a view member: its array of segments, where a slot may be null.
class ZJHOST_API ViewBoundary {
 public:
  const std::vector<ViewBoundarySegment*>& GetSegments() const { return segments_; }
  std::vector<ViewBoundarySegment*> segments_;
};

// The view-member object of a member view.
class ZJHOST_API ViewMember {
 public:
  // The view-member object of a view, null when it has none.
  static ViewMember* GetViewMemberObject(tag_t view);
  // The member's boundary, null when it has none.
  ViewBoundary* GetBoundary() const { return boundary_; }
  // Release conversions of one member view (recorded calls).
  static void ConvertQJ5MemberView(tag_t view);
  static void ConvertMemberViewVersion(tag_t view, int version);

  ViewBoundary* boundary_ = nullptr;
};

// Conversions of solids in drawings (recorded calls).
class ZJHOST_API SolidInView {
 public:
  static void ConvertDrawing(tag_t drawing);
  static void ConvertSolid(tag_t body);
};

}  // namespace Orv::Drawing

// True when the view is a member view of a drafting drawing (set per view).
ZJHOST_API logical VIEW_is_drafting_member(tag_t view);
// Ortho-normalises the view's matrix (recorded).
ZJHOST_API void ES_VIEW_ortho_normalize(tag_t view);
// Removes a view-dependent geometry entity now (its records and object go).
ZJHOST_API void ES_VDG_remove(tag_t entity, int mode);

// Display attributes of entities (recorded calls).
ZJHOST_API void ES_remove_display_attributes(tag_t entity);
ZJHOST_API void ES_convert_translucency(tag_t entity);
ZJHOST_API void ES_remove_reflectivity(tag_t entity);
ZJHOST_API void ES_set_object_blank_status(tag_t entity, int blanked);
// Maps a point of the view's clip box into the drawing's space (recorded; the point
// comes back as it is unless a test queues three reals under "map526").
ZJHOST_API void map526(const double* point, const tag_t* drawing, const tag_t* view, double* out);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::views {

ZJHOST_API void set_drafting_member(tag_t view, bool on);
// Gives the view a view-member object. With a boundary, the boundary's segment
// array holds one segment per id given; an id of 0 leaves a null slot.
ZJHOST_API Orv::Drawing::ViewMember* set_view_member(tag_t view, bool with_boundary,
                                                     std::vector<int> segment_ids = {});

}  // namespace zjhost::views

// ---------------------------------------------------------------------------
// Palette, canned views and regeneration
// ---------------------------------------------------------------------------
// The label of a palette colour (index 1..216, kind 2): "Color <index>" unless a
// test set another. SM_alloc'ed; null for an index outside the palette.
ZJHOST_API char* COLOR_ask_color_label(int index, int kind);
// Whether a view is one of the host's canned views (set per view).
ZJHOST_API bool VIEW_is_canned(tag_t view);
// Shading type of a view (recorded).
ZJHOST_API void ES_set_shading_type(tag_t view, int type);
// Regenerates the display (recorded).
ZJHOST_API void DSS_REGEN_regenerate_display(int mode, void* data);

namespace zjhost::views {
ZJHOST_API void set_color_label(int index, const std::string& label);
ZJHOST_API void set_canned(tag_t view, bool on);
}  // namespace zjhost::views
