// Shared by the view converters: the record codes of views and drawings, and the
// steps one converter family lends another.
#pragma once

#include "zjhost/types.h"

namespace varnel::views {

// Indexes into the host's record-code table of the records of views and drawings.
enum CodeIndex : int {
  kMatrixLink = 6,          // a view's matrix link
  kBackClip = 8,            // old back clipping distance
  kDrawingMembers = 10,     // a drawing's member views, one tag per record
  kFrontClip = 16,          // old front clipping distance
  kOldView = 26,            // old view record (its complex record holds the values)
  kMemberTolerance = 146,   // old member view tolerance
  kLayerMask = 152,         // old layer mask
  kDrawingViewLink = 178,   // a drawing's link to its drawing view
  kDrawingViewMark = 179,   // a drawing view's back link to its drawing
  kFog = 490,               // old fog mode
  kShading = 492,           // old shade type and display mode
  kSolidDisplayBits = 948,  // old solid-display bit fields
  kMemberViewState = 990,   // a drawing's member-view states (parts up to version 32)
  kOldSolidDisplay = 1354,  // older solid-display record (literal 349344)
  kManualBounds = 1378,     // old manual bounds mark
  kOldType = 1380,          // old view type
  kModelViewRecord = 1466,  // records of model views removed by the repair pass
  kProjectionAngle = 1478,  // old projection angle
  kShadeRecords = 1540,     // old shade records (complex records 2842694)
  kSolidDisplay = 1572,     // solid-display record: eight ints
  kPruneBox = 1718,         // old prune box: six reals
  kShowViewLink = 1957,     // an imported view's link to the view it shows
};

// The code at an index of the table (as the record routines take it).
const int* code(int index);
// Number of records of the code on the entity.
int count_of(tag_t entity, int index);
// Deletes every record of the code (nothing when there is none).
void delete_all(tag_t entity, int index);

}  // namespace varnel::views

// Turns a view into a model view: its type, a valid unique name, and its drafting
// bodies and edge groups logged for deletion (the view repair; drawing relinking).
void ES_fixup_view_make_model(unsigned view);

namespace varnel::views {

}  // namespace varnel::views

namespace Orv {
class LAYOUT_cache;
}
// Layouts of parts before V12 and their internal steps (the display-root rebuild
// runs the old layout conversion too).
void LAYOUT_v12_convert_layouts();
void LAYOUT__convert_layout(unsigned layout);
void LAYOUT__convert_vdata();
void LAYOUT__convert_old_view_list(unsigned layout);
void LAYOUT__remove_view_occs(unsigned layout);
void AssignLayoutName(unsigned layout);
void LAYOUT__convert_cached_data(int version);
void LAYOUT__convert_cached_perspective(unsigned view, unsigned layout, Orv::LAYOUT_cache* cache);
void LAYOUT__delete_extra_canned_layouts();
void LAYOUT__add_top_view_to_empty_layouts();
void LAYOUT__delete_replacement_layouts();


// One view sequence's transform made relative to the work view (pre-V10.6 parts).
void DSS__normalize_member_view_transforms(int sequence);
