// Section-line steps of the version ladder (V10 to V12): the oldest section-line
// record and the leg numbers of its segments, the int records of segments, the view
// dependence of the curves of section lines and sections, the validation of section
// lines and their views, the display of section edges and the crosshatch of section
// views moved into its view.
#include <cmath>
#include <vector>

#include "drafting/record_access.h"
#include "drafting/sx.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Passed together with the line number to the error notes and to the exception stamp, so a message
// can be traced to its step.
constexpr const char* kSourceFile = "varnel/no/ind/sx_convert";

// Record-code indexes.
enum : int {
  // These are indexes, not record codes. count_of and entity_link_of take them as they are, but a
  // direct rm call needs the value of code(index).
  kCsys = 6,
  kViewLinkBack = 24,
  kViewLink = 25,
  kGendat = 42,
  kLines = 44,
  kOldXhatchRecord = 798,
  kBoundaries = 1328,
  kMemberSource = 1357,
  kCrosshatchViews = 1382,
  kParentView = 1457,
  kXhatchSection = 1461,
  kSectionSolid = 1462,
  kCutSolids = 1465,
  kOldXhatchRecordToo = 1594,
  kSegmentCurve = 1356,
  kSegments = 1358,
  kOldSegmentInts = 1324,
  kSectionEdges = 1474,
  kSegmentInts = 1770,
};
// These four are record codes themselves and go straight to count_code and the rm calls. Passing
// one through code() would treat a code as an index.
constexpr int kOldestLine = 7230178;
constexpr int kOlderLine = 7298402;
constexpr int kLineSegments = 402740449;
constexpr int kSegmentRecord = 152256;

constexpr int kSectionType = 198;
constexpr int kSectionEdgeSourceType = 199;
constexpr int kCrosshatchSubtype = 6;
constexpr int kSegmentType = 200;
constexpr int kSectionLineType = 202;
constexpr int kViewDependentWord = 5;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_or_null;
using varnel::drafting::entity_link_of;

// Counterpart of count_of for callers that hold a record code instead of an index.
int count_code(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

template <class Step>
void for_each_entity(int type, Step step) {
  // The part is asked once, so a step cannot switch the walk to another part. Each step gets a
  // copy of the cursor and cannot move it.
  tag_t part = CONTEXT_ask_work_part();
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(part, type, &e) != NULL_TAG;) step(e);
}

// The oldest line record (ints 1-6, reals 7-32) into the next layout (ints 1-7 with
// int 7 := 1, reals 8-33).
void move_oldest_record(tag_t line) {
  int from = kOldestLine;
  int to = kOlderLine;
  int record = 1;
  // One slot longer than the old record's six ints. The seventh is filled below, before the new
  // record is written.
  int ints[7] = {};
  double reals[26] = {};
  int item = 1;
  int six = 6;
  rm422(&line, &from, &record, &item, &six, ints);
  // Item numbers start at 1 and run through ints and reals alike. The 26 reals are items 7 to 32
  // of the old record and, after the extra int, items 8 to 33 of the new one.
  item = 7;
  int reals_count = 26;
  rm423(&line, &from, &record, &item, &reals_count, reals);
  ints[6] = 1;
  // Receives the number of the record just made. The writes below must use it, since the new
  // record need not have the number of the old one.
  int made = 0;
  rm206(&line, &to, &made);
  item = 1;
  int seven = 7;
  rm432(&line, &to, &made, &item, &seven, ints);
  item = 8;
  rm433(&line, &to, &made, &item, &reals_count, reals);
  // The old record goes last, once all its values stand in the new one.
  rm311(&line, &from, &record);
}

// Leg numbers of the segments: int 5 of the line record is the last segment of the
// first leg (0: one leg).
void number_legs(tag_t line) {
  int c = kOlderLine;
  int record = 1;
  int ints[7] = {};
  int item = 1;
  int seven = 7;
  rm422(&line, &c, &record, &item, &seven, ints);
  // Item 5 of the record is index 4 here.
  const int last_of_first = ints[4];
  const int segments = count_code(line, kLineSegments);
  int list = kLineSegments;
  int seg_code = kSegmentRecord;
  const int one = 1;
  for (int d = 1; d <= segments; ++d) {
    tag_t segment = NULL_TAG;
    rm407(&line, &list, &d, &one, &segment);
    segment = entity_or_null(segment);
    // A skipped segment still uses up its position d, so the legs of the segments after it do not
    // shift.
    if (segment == NULL_TAG || count_code(segment, kSegmentRecord) == 0) continue;
    // With 3 as the last segment of the first leg and 5 segments, segments 1 to 3 get leg 1 and
    // segments 4 and 5 get leg 2. With 0 the first test fails and all segments get leg 1.
    int leg = last_of_first != 0 && last_of_first < d ? 2 : 1;
    int leg_item = 2;
    int first = 1;
    rm432(&segment, &seg_code, &first, &leg_item, &one, &leg);
  }
}

// A curve that depends on no view is made dependent on the view of its line or
// section, shown as view dependent and brought back to life when condemned. An owner
// without a view gives no dependence (it would name no view), but the curve is still
// marked and revived.
void make_curve_dependent(tag_t curve, tag_t view) {
  // A curve that already depends on some view is left wholly alone: neither its display word nor
  // its state is touched, even if that view is not the owner's.
  if (curve == NULL_TAG || ES_VDG_ask_first_view(curve) != NULL_TAG) return;
  if (view != NULL_TAG) ES_VDG_make_dependent(curve, view);
  int word = kViewDependentWord;
  int on = 1;
  rmwdsp(&curve, &word, &on);
  if (RM_ask_entity_state(curve) == RM_STATE_CONDEMNED) es0131(&curve);
}

// Works for section lines and sections alike: the index names the owner's member list, and each
// member leads to its curve through its first kSegmentCurve link.
void make_members_dependent(tag_t owner, int members_index) {
  tag_t view = ES_VDG_ask_first_view(owner);
  int n = count_of(owner, members_index);
  // All members are read before the first curve is changed, so the changes cannot disturb the
  // reading of the list.
  std::vector<tag_t> members;
  for (int i = 1; i <= n; ++i) members.push_back(entity_link_of(owner, members_index, i));
  for (tag_t member : members)
    if (member != NULL_TAG && count_of(member, kSegmentCurve) > 0)
      make_curve_dependent(entity_link_of(member, kSegmentCurve, 1), view);
}

// Copies section-line field `from` into field `to`; a field never set stays unset.
void copy_field(tag_t line, int from, int to) {
  varnel::HostArray<double> values;
  SX_ask_sxline_field(line, from, values.count_out(), values.out());
  if (values.get() != nullptr) SX_set_sxline_field(line, to, values.count(), values.get());
}

}  // namespace

// Fields 7 and 8 are copied, not moved: they keep their values beside 12 and 13. Parts of version
// 30 and above are left alone, so their fields 12 and 13 are not overwritten.
void SX_copy_sxline_fields_v29(int version) {
  if (version >= 30) return;
  varnel::StorageMark mark;
  try {
    for_each_entity(kSectionLineType, [](tag_t line) {
      copy_field(line, 7, 12);
      copy_field(line, 8, 13);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void SX_convert_section_line_records_v16() {
  try {
    for_each_entity(kSectionLineType, [](tag_t line) {
      // The move must come first. It creates the record that the next test looks for, so a line
      // with the oldest record is moved and numbered in one pass, while a line already in the
      // later layout is just numbered.
      if (count_code(line, kOldestLine) > 0) move_oldest_record(line);
      if (count_code(line, kOlderLine) > 0) number_legs(line);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Answers true when at least one segment still had the old int record and was converted. A part
// above version 27 answers false without being walked.
bool SX_convert_type200_records_v27() {
  bool changed = false;
  try {
    if (revins > 27) return false;
    for_each_entity(kSegmentType, [&changed](tag_t segment) {
      if (count_of(segment, kOldSegmentInts) == 0) return;
      int old_code = code(kOldSegmentInts);
      int new_code = code(kSegmentInts);
      int record = 1;
      int item = 1;
      int four = 4;
      int ints[4] = {};
      rm422(&segment, &old_code, &record, &item, &four, ints);
      // The first two ints are carried over and the last two get fixed values: 5, 2, 9, 9 becomes
      // 5, 2, 1, 0.
      ints[2] = 1;
      ints[3] = 0;
      int made = 0;
      rm206(&segment, &new_code, &made);
      rm432(&segment, &new_code, &made, &item, &four, ints);
      rm221(&segment, &old_code);
      changed = true;
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return changed;
}

// Answers true whether or not a curve was changed, so the result does not tell if there was
// anything to do.
bool SX_fix_section_member_dependencies() {
  try {
    for_each_entity(kSectionLineType, [](tag_t line) { make_members_dependent(line, kSegments); });
    for_each_entity(kSectionType, [](tag_t section) { make_members_dependent(section, kSectionEdges); });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return true;
}

namespace {

// Drafting aids of other subtypes share the entity type, so both tests are needed.
bool is_crosshatch(tag_t aid) {
  return RM_ask_entity_type(aid) == RM_TYPE_DRAFTING_AID && RM_ask_entity_subtype(aid) == kCrosshatchSubtype;
}

template <class Step>
void for_each_of_type(int type, Step step) {
  // The state set by rm610 must be handed unchanged to each rm611. The advance runs after the step
  // and starts from the entity just handled; the steps in use here log entities for deletion and
  // leave the removal itself for later.
  int t = type;
  tag_t e = NULL_TAG;
  int state = 0;
  for (rm610(&t, &e, &state); e != NULL_TAG; rm611(&e, &state)) step(e);
}

// The test matters for a section line with neither parent view nor section view, which reaches
// this twice in one pass of SX_validate_section_lines.
void log_once_for_deletion(tag_t entity) {
  if (!UPDATE_is_entity_logged_to_delete(entity)) UPDATE_log_entity_to_delete(entity);
}

// Removes a section view that lost its line's parent view: the drawing's own view
// becomes the work view when the section view was it, and the section view leaves
// the display before it is logged for deletion.
void remove_orphan_section_view(tag_t view) {
  // The work view has to move to the drawing's view while the section view is still displayed,
  // because the loop below takes away its sequences.
  if (view == DSS_VIEW_ask_work_view()) {
    tag_t drawing = NULL_TAG;
    dsp800(&drawing);
    DSS_VIEW_set_work_vseq(DSS_VIEW_ask_active_vseq_of_tag(DWG_ask_drawing_view(drawing)));
  }
  // A sequence the display does not give up ends the loop.
  for (int last = 0, sequence = DSS_VIEW_ask_active_vseq_of_tag(view); sequence > 0 && sequence != last;
       sequence = DSS_VIEW_ask_active_vseq_of_tag(view)) {
    // The view may be active under several sequences, so it is asked again after each removal.
    // Answers of 4, 7 and 0 remove two sequences; 4 followed by 4 again stops after the first try.
    dsp591(&sequence);
    last = sequence;
  }
  log_once_for_deletion(view);
  ERROR_note(kSourceFile, __LINE__, " A section view was deleted because its section line had no parent view.");
}

// Boundary members derived from section edges are made dependent on the section view
// the crosshatch lies in.
void attach_section_members(tag_t crosshatch) {
  const int views = count_of(crosshatch, kCrosshatchViews);
  if (views == 0) return;
  // The count doubles as the position of the last entry: the last associated view is taken as the
  // one the crosshatch lies in.
  tag_t view = ANN_ASSOC_ask_assoc_view(crosshatch, views);
  if (view == NULL_TAG) return;
  const int view_type = VIEW_ask_type(view);
  if (view_type != 6 && view_type != 0) return;
  const int boundaries = count_of(crosshatch, kBoundaries);
  for (int b = 1; b <= boundaries; ++b) {
    tag_t boundary = entity_link_of(crosshatch, kBoundaries, b);
    if (boundary == NULL_TAG) continue;
    int members = 0;
    es1420(&boundary, &members);
    for (int k = 1; k <= members; ++k) {
      tag_t member = NULL_TAG;
      es1414(&boundary, &k, &member);
      // Members without a source, and those whose first source is not a section edge, keep their
      // dependence as it is.
      if (member == NULL_TAG || count_of(member, kMemberSource) == 0) continue;
      tag_t source = entity_link_of(member, kMemberSource, 1);
      if (source == NULL_TAG || RM_ask_entity_type(source) != kSectionEdgeSourceType) continue;
      // Compares the first view alone. A member whose first view is a different one is still made
      // dependent on this view.
      if (ES_VDG_ask_first_view(member) == view) continue;
      ES_VDG_make_dependent(member, view);
      int word = kViewDependentWord;
      int on = 1;
      rmwdsp(&member, &word, &on);
    }
  }
}

}  // namespace

void SX_validate_section_lines() {
  varnel::StorageMark mark;
  try {
    // Views are collected during the walk and removed after it, so no view disappears while other
    // lines are still being checked.
    std::vector<tag_t> orphan_views;
    for_each_of_type(kSectionLineType, [&orphan_views](tag_t line) {
      const int parents = count_of(line, kParentView);
      // There is no return here: the views of a line without a parent must still be visited below,
      // or they would not be collected as orphans.
      if (parents == 0) {
        log_once_for_deletion(line);
        ERROR_note(kSourceFile, __LINE__, " A section line was deleted because it had no parent view.");
      }
      int views = 0;
      es202vn(&line, &views);
      if (views <= 0) {
        log_once_for_deletion(line);
        ERROR_note(kSourceFile, __LINE__, " A section line was deleted because it had no section view.");
        return;
      }
      const bool cuts_nothing = count_of(line, kCutSolids) == 0;
      for (int i = 1; i <= views; ++i) {
        tag_t view = NULL_TAG;
        es202u(&line, &i, &view);
        // Restricted to lines with a parent, because the views of a line without one are on their
        // way to deletion and need no status.
        if (parents != 0 && cuts_nothing) {
          SX_set_status_of_sxview(view, 1);
          ERROR_note(kSourceFile, __LINE__,
                     " A section view was marked out of date because the section line did not cut any solids.");
        }
        if (parents == 0 && view != NULL_TAG) {
          bool known = false;
          // Two lines can name the same view. It is kept once, so it is removed and reported once.
          for (tag_t v : orphan_views) known = known || v == view;
          if (!known) orphan_views.push_back(view);
        }
      }
    });
    for (tag_t view : orphan_views) remove_orphan_section_view(view);
    for_each_of_type(RM_TYPE_DRAFTING_AID, [](tag_t aid) {
      if (is_crosshatch(aid)) attach_section_members(aid);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

namespace {

// A section-edge curve takes the solid's colour; a curve of a palette colour keeps
// its old colour, font and width in the section's view through a view-dependent
// edit, with its former edits of that view that were set (eighth value 1).
void recolour_edge_curve(tag_t curve, tag_t view, int solid_colour) {
  if (ES_VDE_is_erased_in_view(curve, view)) return;
  RM_display_data_t data{};
  RM_ask_display_data(curve, false, &data);
  // The display values are ordered width, font, colour at indexes 0, 1 and 3. They are copied out
  // before the curve is recoloured, as the view edit needs the old ones.
  const int colour = data.values[3];
  const int font = data.values[1];
  const int width = data.values[0];
  if (colour == solid_colour) return;
  int what = 1;
  int zero = 0;
  es010(&curve, &what, &solid_colour, &zero, &zero);
  // A colour outside 1 to 216 and other than -1, such as 0 or 217, has no old look to keep: the
  // curve takes the solid's colour in the view too.
  if (!((colour >= 1 && colour <= 216) || colour == -1)) return;
  varnel::HostArray<ES_VDE_edit_s> edits;
  // The former edits must be read before the entire edit is written, and put back after it, so
  // that they apply on top of it.
  ES_VDE_get_edits_in_view(curve, view, edits.count_out(), edits.out());
  // The order here is colour, font, width, the reverse of the display values. A curve with colour
  // 36, font 2 and width 1 on a solid of colour 12 becomes 12 itself, with the edit 36, 2, 1, 1 in
  // the view.
  const int entire[4] = {colour, font, width, 1};
  ES_VDE_modify_entire(curve, view, entire);
  for (int i = 0; i < edits.count(); ++i)
    if (edits[i].values[7] == 1) ES_VDE_insert(curve, view, &edits[i]);
}

void convert_section_edges(tag_t section) {
  const tag_t solid = count_of(section, kSectionSolid) == 0 ? NULL_TAG : entity_link_of(section, kSectionSolid, 1);
  if (solid == NULL_TAG) {
    ERROR_note(kSourceFile, __LINE__, "Section entity has no associated solid.");
    return;
  }
  RM_display_data_t data{};
  RM_ask_display_data(solid, false, &data);
  const int solid_colour = data.values[3];
  // A solid with colour 0 gives nothing to pass on, so the section's curves stay unchanged.
  if (solid_colour == 0) return;
  // The curves of the edges, and the view: the view link of the first curve that has one.
  std::vector<tag_t> curves;
  // One view serves all curves of the section. Recolouring waits until every edge is read, since
  // the link may turn up late: if only the third curve has one, the first two use it as well.
  tag_t view = NULL_TAG;
  const int edges = count_of(section, kSectionEdges);
  for (int i = 1; i <= edges; ++i) {
    tag_t edge = entity_link_of(section, kSectionEdges, i);
    if (edge == NULL_TAG || count_of(edge, kSegmentCurve) == 0) {
      ERROR_note(kSourceFile, __LINE__, "Section edge has no associated curve.");
      continue;
    }
    tag_t curve = entity_link_of(edge, kSegmentCurve, 1);
    if (curve == NULL_TAG) {
      ERROR_note(kSourceFile, __LINE__, "Section edge has no associated curve.");
      continue;
    }
    if (view == NULL_TAG && count_of(curve, kViewLink) > 0) view = entity_link_of(curve, kViewLink, 1);
    curves.push_back(curve);
  }
  if (curves.empty()) return;
  if (view == NULL_TAG) {
    // Without the view the old colour could not be kept: the curves stay as they are.
    ERROR_note(kSourceFile, __LINE__, "Section edge curve has no view link.");
    return;
  }
  for (tag_t curve : curves) recolour_edge_curve(curve, view, solid_colour);
}

}  // namespace

bool SX_convert_section_edge_display() {
  varnel::StorageMark mark;
  try {
    for_each_entity(kSectionType, convert_section_edges);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return true;
}

void SX__ask_section_view_csys(tag_t crosshatch, tag_t section_view, tag_t* matrix) {
  *matrix = NULL_TAG;
  if (!is_crosshatch(crosshatch) || count_of(crosshatch, kXhatchSection) == 0 || section_view == NULL_TAG) return;
  if (count_of(section_view, kCsys) == 0) {
    ERROR_internal(kSourceFile, __LINE__, "CSYS not found for the section view.");
  } else {
    *matrix = ES_ask_matrix_tag_of_entity(section_view);
  }
  if (*matrix == NULL_TAG) return;
  // Without a coordinate system of its own the crosshatch has nothing to replace. The caller still
  // gets the view's matrix and can map the geometry with it.
  if (count_of(crosshatch, kCsys) == 0)
    ERROR_internal(kSourceFile, __LINE__, "CSYS not found for the xhatch.");
  else
    ES_replace_matrix_of_entity(crosshatch, *matrix);
}

void DWG_point_to_view(const double point[3], tag_t drawing, tag_t view, double out[3]) {
  double p[3] = {point[0], point[1], point[2]};
  // A null drawing skips the scaling, and the point goes to the mapping as given.
  if (drawing != NULL_TAG) {
    double factor = 0.0;
    DWG_ask_part_to_drawing_factor(drawing, &factor);
    // A factor of 0 gives 1/0, infinite, and then 0; an infinite factor ends up infinite. The test
    // below catches both, as well as a NaN. An ordinary factor such as 0.5 comes back as 0.5.
    double f = 1.0 / (1.0 / factor);
    if (!std::isfinite(f) || f == 0.0) {
      // A zero factor would collapse every point onto the origin.
      ERROR_note(kSourceFile, __LINE__, "Drawing %u has no valid part-to-drawing factor; 1 used.", drawing);
      f = 1.0;
    }
    for (double& c : p) c *= f;
  }
  map_ftn_drawing_to_view(p, &drawing, &view, out);
}

namespace {

bool layer_in(const int mask[LAYER_MASK_WORDS], int layer) {
  // Layers count from 1. The range test keeps the index inside the mask, and a layer outside it
  // counts as not in the mask.
  if (layer < 1 || layer > 32 * LAYER_MASK_WORDS) return false;
  const unsigned word = static_cast<unsigned>(mask[(layer - 1) / 32]);
  // Layer 32 is bit 31 of word 0 and layer 33 is bit 0 of word 1. The word is unsigned so that the
  // shift brings in zeros even when bit 31 is set.
  return ((word >> ((layer - 1) % 32)) & 1u) != 0;
}

// Deletes every record of the code, from the last down; answers whether there were any.
bool delete_all_from_last(tag_t entity, int index) {
  int c = code(index);
  const int n = count_of(entity, index);
  // Going down, the removal of a record cannot shift the numbers of those still to be removed.
  for (int r = n; r >= 1; --r) rm311(&entity, &c, &r);
  return n > 0;
}

// Carries a point from the drawing into the view and then through the view's matrix, in place. The
// matrix must be filled before apply is called; convert_crosshatch starts it at zeros and stops
// before any mapping when there is no matrix.
struct ViewMapping {
  tag_t drawing;
  tag_t view;
  double matrix[9];
  void apply(double point[3]) const {
    double in_view[3];
    DWG_point_to_view(point, drawing, view, in_view);
    h100(matrix, in_view, point);
  }
};

// The crosshatch's annotation origin, box and line segments taken into its view.
void map_crosshatch_geometry(tag_t crosshatch, const ViewMapping& mapping) {
  if (count_of(crosshatch, kGendat) == 0) {
    // The lines below do not depend on this link, so they are mapped even when the origin and box
    // cannot be.
    ERROR_internal(kSourceFile, __LINE__, "Missing GENDAT link in xhatch.");
  } else {
    double origin[3];
    ANN_ask_origin(crosshatch, origin);
    mapping.apply(origin);
    ANN_BASE_set_mapped_origin(crosshatch, origin);
    double corners[2][3];
    ANN_ask_box_corners(crosshatch, corners);
    for (auto& corner : corners) {
      // Box corners and segment ends are flattened to z 0 before the mapping, while the origin
      // goes in with its own z.
      corner[2] = 0.0;
      mapping.apply(corner);
    }
    ANN_set_box_corners(crosshatch, corners);
  }
  const int lines = count_of(crosshatch, kLines);
  for (int m = 1; m <= lines; ++m) {
    const int segments = ANN_LINE_ask_segment_count(crosshatch, m);
    for (int o = 1; o <= segments; ++o) {
      double start[3];
      double end[3];
      ANN_LINE_ask_end_points(crosshatch, m, o, start, end);
      start[2] = end[2] = 0.0;
      mapping.apply(start);
      mapping.apply(end);
      ANN_LINE_rewrite_segment(crosshatch, m, o, start, end);
    }
  }
}

// The crosshatch's layer against the display's and the view's layer masks.
void settle_crosshatch_layer(tag_t crosshatch, tag_t view, const int current_mask[LAYER_MASK_WORDS]) {
  const int layer = ES_ask_layer(crosshatch);
  int view_mask[LAYER_MASK_WORDS];
  int has_mask = 0;
  es6041(&view, view_mask, &has_mask);
  // A view without a layer mask of its own sets no condition, so layer and blank status stay as
  // they are.
  if (has_mask == 0) return;
  const bool in_current = layer_in(current_mask, layer);
  const bool in_view = layer_in(view_mask, layer);
  // The crosshatch was hidden by the display's mask but its layer is on in the view, where it
  // would now appear. Blanking keeps it hidden.
  if (!in_current && in_view) ES_write_blank_status(crosshatch, 1);
  // What goes on from here is the opposite case: a layer on in the display but off in the view,
  // where the crosshatch would vanish. It may move to the layer of its section's solid.
  if (!in_current || in_view) return;
  int atts[2];
  ES_ask_display_atts(crosshatch, atts);
  if (atts[1] != 0) return;
  tag_t section = entity_link_of(crosshatch, kXhatchSection, 1);
  if (section == NULL_TAG || count_of(section, kSectionSolid) == 0) return;
  tag_t solid = entity_link_of(section, kSectionSolid, 1);
  if (solid == NULL_TAG || UPDATE_is_entity_logged_to_delete(solid)) return;
  int solid_atts[2];
  ES_ask_display_atts(solid, solid_atts);
  // The move is made just when the solid's layer is on in the view; otherwise it would gain
  // nothing.
  if (layer_in(view_mask, solid_atts[0])) ES_set_layer(crosshatch, solid_atts[0]);
}

void convert_crosshatch(tag_t crosshatch, const int current_mask[LAYER_MASK_WORDS]) {
  tag_t view = NULL_TAG;
  tag_t drawing = NULL_TAG;
  const int views = count_of(crosshatch, kCrosshatchViews);
  if (views > 0) {
    // The last entry of the list is taken as the section view, and that same entry is deleted once
    // the view link has been set.
    view = entity_link_of(crosshatch, kCrosshatchViews, views);
    if (view == NULL_TAG) {
      ERROR_internal(kSourceFile, __LINE__, "Section view not found for the xhatch on drawing.");
    } else if (count_of(crosshatch, kViewLink) == 0) {
      ERROR_internal(kSourceFile, __LINE__, "Wrong MOEGV count in xhatch.");
    } else {
      drawing = DMV_ask_drawing_of_view(view);
      // A view that is on no drawing leaves the crosshatch entirely as it was, its list entry
      // included.
      if (drawing == NULL_TAG) return;
      int link = code(kViewLink);
      int back = code(kViewLinkBack);
      int first = 1;
      int count = count_of(crosshatch, kViewLink);
      rm417(&crosshatch, &link, &back, &first, &count, &view);
      int list = code(kCrosshatchViews);
      int last = views;
      // Removing the entry also guards against mapping twice: a crosshatch that had one entry has
      // none on a later run and stops at the drawing test.
      rm311(&crosshatch, &list, &last);
    }
  }
  // The drawing is still null when there was no view entry or an error was reported above, so
  // those cases end here with nothing changed.
  if (drawing == NULL_TAG) return;
  ViewMapping mapping{drawing, view, {}};
  tag_t matrix = NULL_TAG;
  SX__ask_section_view_csys(crosshatch, view, &matrix);
  if (matrix != NULL_TAG) ES_ask_matrix_values_of_entity(matrix, mapping.matrix);
  // The two deletions stand in separate statements because joining the calls with || would skip
  // the second whenever the first had found records.
  const bool had_old = delete_all_from_last(crosshatch, kOldXhatchRecordToo);
  const bool had_old_too = delete_all_from_last(crosshatch, kOldXhatchRecord);
  if (had_old || had_old_too) ES_write_blank_status(crosshatch, 1);
  // Without a matrix the new view link and the removal of the old records stand, but coordinates
  // and layer stay as they were.
  if (matrix == NULL_TAG) return;
  map_crosshatch_geometry(crosshatch, mapping);
  settle_crosshatch_layer(crosshatch, view, current_mask);
}

}  // namespace

bool SX_convert_xhatch() {
  varnel::StorageMark mark;
  try {
    int current_mask[LAYER_MASK_WORDS];
    // The display's layer mask is read once and serves all crosshatches of the walk.
    dsp454(current_mask);
    for_each_of_type(RM_TYPE_DRAFTING_AID, [&current_mask](tag_t aid) {
      // The section link tested here is a precondition of settle_crosshatch_layer, which reads its
      // first entry without counting. Crosshatches already logged for deletion are not worth
      // converting.
      if (!is_crosshatch(aid) || UPDATE_is_entity_logged_to_delete(aid) || count_of(aid, kXhatchSection) == 0) return;
      convert_crosshatch(aid, current_mask);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return true;
}
