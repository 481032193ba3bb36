// Section lines in the drafting conversion (V13 to V17): section lines and segments
// take their line-kind and segment-kind classes with associative hinge lines,
// rotation points and attach points; parent views move from records to members;
// aligned sections turn their crosshatch boundaries to the view; hidden sections
// sleep; break-line hatching and pictorial section lines are set up.
#include <cmath>
#include <vector>

#include "drafting/record_access.h"
#include "drafting/sx.h"
#include "drafting/tag_set.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Turns the section-line data of one part from linked records into typed objects with members, in
// steps that a caller runs one by one on a part or a view. The central step is
// SX_convert_section_lines: for a line it changes the class, then turns the association records
// into associative points and a hinge line, deleting the records as they are used up. Association
// 1 is taken by the rotation point first on an aligned line, so the hinge step finds its own
// associations at position 1. The steps share no state but the host's part, and host errors are
// stamped and rethrown by the steps that take a part.
constexpr const char* kSourceFile = "varnel/no/ind/sx_section_lines";

// Record-code indexes.
enum : int {
  kBoundaryMembers = 176,
  // The reverse of kBoundaryMembers: the links from a member back to what holds it. Whoever moves
  // a member has to rewrite both directions together, as SX__convert_aligned_section does.
  kBoundaryMembersBack = 177,
  kSegmentCurve = 1356,
  kSegments = 1358,
  kParentView = 1457,
  // On a line or segment these are its associations; on a crosshatch they are its boundaries.
  kAssoc = 1726,
};

constexpr int kSectionType = 198;
constexpr int kSegmentType = 200;
constexpr int kSectionLineType = 202;
constexpr int kViewType = 60;
// The line kind counted from 1, so it matches the third entry of kLineClasses.
constexpr int kAlignedKind = 3;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;

// The class of a line kind (1 simple ... 7 folded) and of a segment kind (1 arrow,
// 2 cut, 3 bend).
const Orv::OM::ClassId* const kLineClasses[] = {&SX_simple_lineClassId,   &SX_stepped_lineClassId,
                                                &SX_aligned_lineClassId,  &SX_half_lineClassId,
                                                &SX_unfolded_lineClassId, &SX_breaklineClassId,
                                                &SX_folded_lineClassId};
const Orv::OM::ClassId* const kSegmentClasses[] = {&SX_arrow_segmentClassId, &SX_cut_segmentClassId,
                                                   &SX_bend_segmentClassId};

// The tags are listed in full before the first step runs, so a step may change classes, delete
// records or log deletions without disturbing the loop.
template <class Step>
void for_each_of_type(tag_t rm_part, int type, Step step) {
  varnel::HostArray<tag_t> all;
  RM_ask_all_entities_by_type(rm_part, type, all.count_out(), all.out());
  for (int i = 0; i < all.count(); ++i) step(all[i]);
}

// A tag without an object gives 0, so the class comparisons of the callers need no null test of
// their own.
Orv::OM::ClassId class_of(tag_t entity) {
  const Orv::OM::Object* o = RM_ask_entity_of_tag(entity);
  return o == nullptr ? 0 : o->GetClassId();
}

// Field 0 of a section line: its kind (0 when unset).
int line_kind(tag_t line) {
  varnel::HostArray<double> values;
  SX_ask_sxline_field(line, 0, values.count_out(), values.out());
  return values.count() > 0 ? varnel::saturating_int(values[0]) : 0;
}

// Several steps can reach the same entity, for instance a segment met by both the orphan sweep and
// the line conversion; the test keeps it from being logged twice.
void log_once_for_deletion(tag_t entity) {
  if (!UPDATE_is_entity_logged_to_delete(entity)) UPDATE_log_entity_to_delete(entity);
}

// A member write, the object logged for undo first.
void set_tag_member(tag_t entity, const Orv::OM::AttributeId& att, tag_t value) {
  Orv::OM::Object* o = RM_ask_entity_of_tag(entity);
  OM__log(o);
  OM_set_tag(o, att, value);
}
void set_pointer_member(tag_t entity, const Orv::OM::AttributeId& att, void* value) {
  Orv::OM::Object* o = RM_ask_entity_of_tag(entity);
  OM__log(o);
  OM_set_pointer(o, att, value);
}

// The parent view of a line: its [1457] record 1, else the host's answer.
tag_t parent_view_of(tag_t line) {
  // Once SX_convert_parent_view_links has deleted the record, the count is 0 and the host's answer
  // is the one that counts, so this works before and after that step. A line without a view gives
  // NULL_TAG, and the assertion is raised only when checking is on.
  tag_t view = count_of(line, kParentView) > 0 ? entity_link_of(line, kParentView, 1) : SX_ask_parent_view_of_sxline(line);
  if (view == NULL_TAG && MACH__checking_level > 0)
    ERROR_assertion_failed(kSourceFile, __LINE__, "parent_view != NULL_TAG");
  return view;
}

// Takes away association 1 only. A caller that has used two associations calls it twice, and the
// count test makes a surplus call harmless.
void delete_first_assoc(tag_t entity) {
  if (count_of(entity, kAssoc) == 0) return;
  int c = code(kAssoc);
  int first = 1;
  rm310(&entity, &c, &first);
}

// The associative point of a line or segment at the point: mapped into the view when
// there is one.
Orv::OM::Object* associative_point(tag_t point, tag_t view, tag_t owner) {
  ASSOC_point_data_s data{0, 0, point, 0, view};
  return view != NULL_TAG ? ASSOC_view_mapped_pointFactory::create(&data, owner)
                          : ASSOC_annotation_pointFactory::create(&data, owner);
}

}  // namespace

// A segment counts as an orphan when es200s answers 0 for it. It is only logged for deletion here,
// so later steps still have to test for that, as SX_convert_section_segment does.
void SX__delete_orphan_type200_entities() {
  tag_t part = CONTEXT_ask_work_part();
  for (tag_t e = NULL_TAG; ES_cycle_entities_by_type(part, kSegmentType, &e) != NULL_TAG;)
    if (es200s(&e) == 0) log_once_for_deletion(e);
}

// Compares the Z axis of each crosshatch boundary, elements 6 to 8 of its matrix, with that of the
// view, and turns only the boundaries that face exactly the other way. A section without a
// crosshatch is left as it is.
void SX__convert_aligned_section(tag_t view, tag_t section) {
  tag_t crosshatch = SXE_ask_xhatch_of_section(section);
  if (crosshatch == NULL_TAG) return;
  double view_matrix[9];
  VIEW_ask_matrix(view, view_matrix);
  const double tolerance = EQ_ask_number_tolerance();
  const int boundaries = count_of(crosshatch, kAssoc);
  for (int i = 1; i <= boundaries; ++i) {
    tag_t boundary = entity_link_of(crosshatch, kAssoc, i);
    if (boundary == NULL_TAG) continue;
    varnel::HostArray<BOUND_boundary_data_s> data;
    BOUND_ask_boundary_data(boundary, data.out());
    if (data.get() == nullptr) continue;
    double matrix[9];
    ES_ask_matrix_values_of_entity(data[0].matrix, matrix);
    const double* z_view = view_matrix + 6;
    double distance = 0.0;
    for (int k = 0; k < 3; ++k) distance += (matrix[6 + k] - z_view[k]) * (matrix[6 + k] - z_view[k]);
    // Equal axes need no change and axes that aren't parallel can't be turned over, so both are
    // skipped. With a view Z of (0, 0, 1), a boundary Z of (0, 0, -1) gives a squared distance of
    // 4 and is turned, while (0, 0, 1) gives 0 and is not. The distance is squared, hence the
    // squared tolerance.
    if (distance <= tolerance * tolerance || !VEC3_is_parallel(matrix + 6, z_view, tolerance)) continue;
    // The boundary turned over: it takes the view's Z axis and its members run the
    // other way.
    for (int k = 0; k < 3; ++k) matrix[6 + k] = z_view[k];
    const int rows = 3;
    ES_set_matrix_of_entity(boundary, v1100(&rows, matrix));
    const int n = data[0].members;
    int member_code = code(kBoundaryMembers);
    int back_code = code(kBoundaryMembersBack);
    // Swaps the members from both ends towards the middle. With n = 5 it swaps 1 with 5 and 2 with
    // 4, and member 3 stays; with n = 0 or 1 nothing moves.
    for (int o = 1; o <= n / 2; ++o) {
      int other = n - o + 1;
      tag_t first = NULL_TAG;
      tag_t last = NULL_TAG;
      // Both members are read before either position is written, or the first write would lose one
      // of them.
      es1412(&boundary, &o, &first);
      es1412(&boundary, &other, &last);
      es1413(&boundary, &o, &last);
      // The back link goes with the member: after each es1413 write, the link pair is set again
      // for the new position.
      rm434(&boundary, &member_code, &back_code, &o, &last);
      es1413(&boundary, &other, &first);
      rm434(&boundary, &member_code, &back_code, &other, &first);
    }
  }
}

void SX_convert_aligned_section_views(tag_t rm_part) {
  varnel::StorageMark mark;
  try {
    for_each_of_type(rm_part, kSectionType, [](tag_t section) {
      Orv::OM::Object* o = RM_ask_entity_of_tag(section);
      // A section is any object of the section class or a class below it: only the
      // members every section has are read. The exact class tests of this file are
      // those where being of a derived class means something else (a line already of
      // its kind class, a bare record entity).
      if (o == nullptr || !OM_IsSubClass(o->GetClassId(), SXE_sectionClassId)) {
        // An object that isn't a section is expected only when it is already logged for deletion.
        // Anything else raises the assertion when checking is on, and is skipped either way.
        if (MACH__checking_level > 0 && !UPDATE_is_entity_logged_to_delete(section))
          ERROR_assertion_failed(kSourceFile, __LINE__, "UPDATE_is_object_logged_to_delete(section_rm_p)");
        return;
      }
      // Sections that carry a transform are left alone, as are those without a section line or
      // with a line of another kind than aligned.
      if (OM_ask_tag(o, DEDGE_group::xformAttId) != NULL_TAG) return;
      tag_t line = OM_ask_tag(o, SXE_section::sxlineAttId);
      if (line == NULL_TAG || line_kind(line) != kAlignedKind) return;
      tag_t view = SXE_ask_view_of_section(section);
      VWDISP_write(view, 0, 0);
      SX__convert_aligned_section(view, section);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void SX_clear_sxline_fields_v32(tag_t rm_part) {
  try {
    for_each_of_type(rm_part, kSectionLineType, [](tag_t line) {
      int ints[SX_FTN_INTS];
      double reals[SX_FTN_REALS];
      sx_ftn_ask_sxline(line, ints, reals);
      // The positions count from 1, so these are array elements 2, 5, 25 and 28. The whole record
      // is read and written back, which keeps the other reals and the integers as they were.
      for (int k : {3, 6, 26, 29}) reals[k - 1] = 0.0;
      sx_ftn_set_sxline(line, ints, reals);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Finds the hinge associations of a line, starting at position first, which is 2 while association
// 1 still holds the rotation point. Returns 0 when found, 1 when there are too few associations, 2
// when an object is missing, 3 when one is not loaded and 4 without an output struct.
int SX__ask_hinge_assoc(tag_t line, int first, ANN_assoc_line_s* assoc) {
  if (assoc == nullptr) return 4;
  ANN_ASSOC_init_assoc_line(assoc);
  const int n = SX_ASSOC_ask_num_assoc(line);
  if (n < first) return 1;
  int kind = 0;
  // One association left from first on means a single object, two mean a pair of draft points.
  // With first = 2 and n = 3 the kind is 2, and the points come from associations 2 and 3. Another
  // count leaves the kind at 0, and the result is 0 with assoc as initialised.
  if (first == 1) kind = n == 1 ? 1 : n == 2 ? 2 : 0;
  if (first == 2) kind = n == 2 ? 1 : n == 3 ? 2 : 0;
  if (kind == 1) {
    assoc->kind = 1;
    assoc->object = SX_ASSOC_ask_assoc_obj(line, first);
    assoc->type = SX_ASSOC_ask_type(line, first);
    assoc->modifier = SX_ASSOC_ask_modf(line, first);
    if (assoc->object == NULL_TAG) return 2;
    return TAG_ask_tag_loaded(assoc->object) ? 0 : 3;
  }
  if (kind == 2) {
    assoc->kind = 2;
    bool missing = false;
    bool loaded = true;
    // A missing point does not end the loop, so the other point is still filled in. Missing ranks
    // above not loaded in the result.
    for (int k = 0; k < 2; ++k) {
      tag_t point = SX_ASSOC_ask_assoc_obj(line, first + k);
      assoc->points[k] = point;
      if (point == NULL_TAG) {
        missing = true;
        continue;
      }
      ANN_DRFPT_ask_drf_point_info(point, &assoc->info[k]);
      loaded = loaded && TAG_ask_tag_loaded(point);
    }
    if (missing) return 2;
    return loaded ? 0 : 3;
  }
  return 0;
}

// The object is read and its conversion point made before association 1 is deleted. This has to
// run before make_hinge_line, which looks for the hinge from position 1.
void SX_convert_aligned_rotation_point(tag_t line) {
  tag_t object = SX_ASSOC_ask_assoc_obj(line, 1);
  tag_t view = parent_view_of(line);
  tag_t point = POINT_create_conversion_point(object);
  delete_first_assoc(line);
  set_pointer_member(line, SX_aligned_line::rotation_pointAttId, associative_point(point, view, line));
}

// Gives a segment its class and attach point. Returns false when the segment is left to deletion
// instead: it has no curve record, was already logged, or its association names no object.
bool SX_convert_section_segment(tag_t segment, tag_t line) {
  if (count_of(segment, kSegmentCurve) == 0 || UPDATE_is_entity_logged_to_delete(segment)) {
    log_once_for_deletion(segment);
    return false;
  }
  tag_t view = parent_view_of(line);
  tag_t point = NULL_TAG;
  // Without an association the attach point comes from the segment's own curve: its coordinates
  // are mapped from the drawing into the model, and a new point is created there in the segment's
  // part.
  if (SX_ASSOC_ask_num_assoc(segment) < 1) {
    double coordinates[6];
    ES_ask_coordinates_of_line(SX_ask_curve_of_sxseg(segment), coordinates);
    double model[3];
    MAP_drawing_to_model(view, coordinates, model);
    point = ES_create_point_in_part_condemn(PART_ask_part_of_object(segment), model);
  } else {
    tag_t object = SX_ASSOC_ask_assoc_obj(segment, 1);
    if (object == NULL_TAG) {
      log_once_for_deletion(segment);
      return false;
    }
    point = POINT_create_conversion_point(object);
  }
  // The point now stands in for the association, so the record can go. The object it named had to
  // be read first.
  delete_first_assoc(segment);
  SX_sxseg_data_s data;
  SX_ask_sxseg_data(segment, &data);
  Orv::OM::ClassId cls = 0;
  // The subtype counts from 1 and the table from 0: subtype 2 picks entry 1, the cut segment.
  if (data.values[0] >= 1 && data.values[0] <= 3)
    cls = *kSegmentClasses[data.values[0] - 1];
  else
    ERROR_internal(kSourceFile, __LINE__, "Invalid section segment subtype: %u", static_cast<unsigned>(data.values[0]));
  RM_change_entity_class(segment, cls, -1, nullptr);
  // A segment without a curve (no record, or a link that names no entity) has no
  // display to take over.
  tag_t curve = count_of(segment, kSegmentCurve) > 0 ? entity_link_of(segment, kSegmentCurve, 1) : NULL_TAG;
  int retained[3];
  ANN_RETAIN_ask_gbl_cfw(PART_ask_part_of_object(segment), retained);
  RM_display_data_t display{};
  if (curve != NULL_TAG) RM_ask_display_data(curve, false, &display);
  // The segment takes over the state of its point, so a segment on an out-of-date point is out of
  // date as well.
  RM_set_out_of_date_state(segment, RM_ask_out_of_date_state(point) != 0);
  if (data.values[3] != 0) {
    data.values[3] = 0;
    SX_set_sxseg_data(segment, &data);
  }
  // The curve takes the line's true colour only while its display value still equals the first
  // retained value; a curve with another value keeps it.
  if (curve != NULL_TAG && display.values[2] == retained[0]) {
    int word = 2;
    int colour = ES_ask_entity_true_color(line);
    rmwdsp(&curve, &word, &colour);
  }
  set_pointer_member(segment, SX_segment::attach_pointAttId, associative_point(point, view, segment));
  return true;
}

namespace {

// Exact class tests, which serve SX_convert_section_lines as the sign that a part has been through
// the conversion.
bool is_converted_segment(tag_t segment) {
  const Orv::OM::ClassId cls = class_of(segment);
  return cls == SX_cut_segmentClassId || cls == SX_bend_segmentClassId || cls == SX_arrow_segmentClassId;
}

// The line takes the class of its kind; the notes and real members that an old
// generic line held are kept over the class change. Nothing saved, nothing written.
void change_line_class(tag_t line, int kind) {
  const Orv::OM::ClassId cls = class_of(line);
  Orv::OM::Object* o = RM_ask_entity_of_tag(line);
  // Only a line of the generic class, or an unfolded line whose subtype is still 0, has its
  // members carried over by hand.
  const bool save = cls == SX_lineClassId || (cls == SX_unfolded_lineClassId && RM_ask_entity_subtype(line) == 0);
  tag_t notes[2] = {NULL_TAG, NULL_TAG};
  double reals[SX_LINE_REALS] = {};
  if (save) {
    OM_ask_tags(o, SX_line::sxln_notesAttId, 0, 2, notes);
    OM_ask_reals(o, SX_line::realsAttId, 0, SX_LINE_REALS, reals);
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    OM__log(o);
    // The notes are taken off the object before its class changes and put back afterwards from the
    // local copy.
    OM_set_tags(o, SX_line::sxln_notesAttId, 0, 2, none);
  }
  Orv::OM::ClassId target = 0;
  // Kind 3 picks entry 2, the aligned line. Kind 0, which line_kind returns for an unset field, is
  // outside the range and is reported as an error.
  if (kind >= 1 && kind <= 7)
    target = *kLineClasses[kind - 1];
  else
    ERROR_internal(kSourceFile, __LINE__, "Invalid section line subtype: %u", static_cast<unsigned>(kind));
  RM_change_entity_class(line, target, -1, nullptr);
  if (!save) return;
  // The object is asked for again, since the pointer from before the class change can't be relied
  // on.
  o = RM_ask_entity_of_tag(line);
  OM__log(o);
  OM_set_tags(o, SX_line::sxln_notesAttId, 0, 2, notes);
  OM_set_reals(o, SX_line::realsAttId, 0, SX_LINE_REALS, reals);
}

// The hinge line of a line from its first associations: a direction along the
// associated object, through the two draft points, or the cached hinge vector.
tag_t make_hinge_line(tag_t line, const double hinge[2]) {
  ANN_assoc_line_s assoc;
  const int result = SX__ask_hinge_assoc(line, 1, &assoc);
  const double origin[3] = {0, 0, 0};
  const double direction[3] = {hinge[0], hinge[1], 0};
  // Too few associations or a missing object fall back to the fixed direction of the cached
  // vector. Result 3, found but not loaded, goes on and stays associative.
  if (result != 0 && result != 3) return DIRR_create_doubles(line, 2, origin, direction);
  if (assoc.kind == 1) return DIRR_create_line(line, 2, assoc.object, false);
  if (assoc.kind != 2) return NULL_TAG;
  const double length_tolerance = EQ_ask_length_tolerance();
  double distance = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = assoc.info[0].position[k] - assoc.info[1].position[k];
    distance += d * d;
  }
  const bool both = assoc.points[0] != NULL_TAG && assoc.points[1] != NULL_TAG;
  // Two points closer than the length tolerance define no direction. Offsets of 3 and 4 give a
  // squared distance of 25, which is compared with the squared tolerance. Points that coincide get
  // the fixed direction and a warning, and are logged for deletion.
  if (both && distance > length_tolerance * length_tolerance) {
    const tag_t points[2] = {POINT_create_conversion_point(assoc.points[0]),
                             POINT_create_conversion_point(assoc.points[1])};
    return DIRR_create_two_points(line, 2, points);
  }
  tag_t fixed = DIRR_create_doubles(line, 2, origin, direction);
  ERROR_lprintf("WARNING: Some Section Hinge Line Associativity was invalid and not converted.\n");
  for (tag_t point : assoc.points)
    if (point != NULL_TAG) log_once_for_deletion(point);
  return fixed;
}

void convert_section_line(tag_t line) {
  const int kind = line_kind(line);
  varnel::HostArray<double> hinge;
  // The kind and the hinge vector are read before the class changes, and the vector is stored
  // again after it. Components that the field lacks count as 0.
  SX_ask_sxline_field(line, 12, hinge.count_out(), hinge.out());
  const double h[2] = {hinge.count() > 0 ? hinge[0] : 0.0, hinge.count() > 1 ? hinge[1] : 0.0};
  const Orv::OM::ClassId cls = class_of(line);
  if (cls == SX_lineClassId || cls == RM_displayable_entityClassId || RM_ask_entity_subtype(line) == 0)
    change_line_class(line, kind);
  SX_set_cached_hinge_vector(line, h);
  if (kind == kAlignedKind) SX_convert_aligned_rotation_point(line);
  // The segment tags are collected before the first one is converted, so the loop doesn't depend
  // on the record while segments change.
  std::vector<tag_t> segments;
  const int n = count_of(line, kSegments);
  for (int i = 1; i <= n; ++i) segments.push_back(entity_link_of(line, kSegments, i));
  for (tag_t segment : segments)
    if (segment != NULL_TAG) SX_convert_section_segment(segment, line);
  // The result isn't used; the call still raises the assertion for a line without a parent view
  // when checking is on.
  parent_view_of(line);
  if (count_of(line, kAssoc) == 0) return;
  set_tag_member(line, SX_line::hinge_lineAttId, make_hinge_line(line, h));
  // A hinge uses up one or two associations, so up to two are deleted, and only after
  // make_hinge_line has read them.
  delete_first_assoc(line);
  delete_first_assoc(line);
}

}  // namespace

// Converts the lines of a part once. Orphan segments are logged for deletion first, so that the
// line conversion finds them marked.
void SX_convert_section_lines(tag_t rm_part) {
  varnel::StorageMark mark;
  try {
    SX__delete_orphan_type200_entities();
    varnel::HostArray<tag_t> lines;
    RM_ask_all_entities_by_type(rm_part, kSectionLineType, lines.count_out(), lines.out());
    if (lines.count() == 0) return;
    tag_t first = lines[0];
    // The first segment of the first line speaks for the whole part: if it already has a segment
    // class, no line is converted again.
    if (count_of(first, kSegments) > 0 && is_converted_segment(link_of(first, kSegments, 1))) return;
    varnel::drafting::TagSetOwner set;
    for (int i = 0; i < lines.count(); ++i) OM_insert_into_tag_set(set.get(), lines[i]);
    // The set is gone before the first line is converted, and the lines come back in the order
    // they were inserted. If flattening throws, the destructor still deletes the set.
    varnel::HostArray<tag_t> flat = set.flatten_and_delete();
    for (int i = 0; i < flat.count(); ++i) convert_section_line(flat[i]);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// The view is read before its record is deleted and then written to the member. Lines without the
// record are skipped, so a second run changes nothing.
void SX_convert_parent_view_links(tag_t rm_part) {
  try {
    for_each_of_type(rm_part, kSectionLineType, [](tag_t line) {
      if (count_of(line, kParentView) == 0) return;
      tag_t view = entity_link_of(line, kParentView, 1);
      int c = code(kParentView);
      int first = 1;
      rm310(&line, &c, &first);
      set_tag_member(line, SX_line::parent_viewAttId, view);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

namespace {

// A tag without an object counts as a stub too, so callers can skip both with one test.
bool is_stub(tag_t tag) {
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  return o == nullptr || OM_is_stub(o);
}

}  // namespace

// Works in two passes: the first puts hidden sections to sleep with their crosshatch and
// boundaries, the second decides on their edges. Above version 34 nothing is put to sleep, but
// bare entities and sections without a view are still logged for deletion.
void SX_sleep_invisible_sections(tag_t rm_part, int version) {
  varnel::StorageMark mark;
  try {
    std::vector<tag_t> hidden;
    for_each_of_type(rm_part, kSectionType, [&hidden, version](tag_t section) {
      const Orv::OM::ClassId cls = class_of(section);
      if (cls == Orv::RM_entityClassId) {
        log_once_for_deletion(section);
        return;
      }
      // Any section, derived classes included (see SX_convert_aligned_section_views).
      if (RM_ask_entity_subtype(section) != 0 || UPDATE_is_entity_logged_to_delete(section) ||
          !OM_IsSubClass(cls, SXE_sectionClassId))
        return;
      const Orv::OM::Object* o = RM_ask_entity_of_tag(section);
      tag_t view = OM_ask_tag(o, DEDGE_group::viewAttId);
      if (view == NULL_TAG) {
        log_once_for_deletion(section);
        return;
      }
      tag_t solid = OM_ask_tag(o, DEDGE_group::solidAttId);
      if (solid == NULL_TAG || version > 34 || Orv::Drawing::SolidInView::AskVisibilityOfSolid(solid, view)) return;
      hidden.push_back(section);
      tag_t crosshatch = SXE_ask_xhatch_of_section(section);
      if (crosshatch != NULL_TAG) {
        const int boundaries = count_of(crosshatch, kAssoc);
        for (int i = 1; i <= boundaries; ++i) {
          tag_t boundary = entity_link_of(crosshatch, kAssoc, i);
          if (boundary != NULL_TAG && !is_stub(boundary)) RM_set_sleep_state(boundary, true);
        }
        RM_set_sleep_state(crosshatch, true);
      }
      RM_set_sleep_state(section, true);
    });
    // The edges wait until the first pass has ended, because an edge can have several sources. If
    // two sources both go to sleep, a decision made after the first would still find the second
    // awake and keep the edge awake.
    for (tag_t section : hidden) {
      varnel::HostArray<tag_t> edges;
      SX_ask_sxedges_of_section(section, edges.count_out(), edges.out());
      for (int i = 0; i < edges.count(); ++i) {
        tag_t edge = edges[i];
        if (edge == NULL_TAG || is_stub(edge)) continue;
        // An edge whose source is still awake stays awake.
        bool source_awake = false;
        const int sources = count_of(edge, kBoundaryMembersBack);
        // Missing and stub sources don't count as awake, and the search stops at the first one
        // that is. An edge without sources goes to sleep.
        for (int k = 1; k <= sources && !source_awake; ++k) {
          tag_t source = entity_link_of(edge, kBoundaryMembersBack, k);
          source_awake = source != NULL_TAG && !is_stub(source) && !RM_ask_sleep_state(source);
        }
        if (!source_awake) RM_set_sleep_state(edge, true);
      }
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// The hatching part applies to any view with break lines; the pictorial part only to section views
// whose line is pictorial.
void SX_convert_breaklines_and_pictorials(tag_t rm_part) {
  varnel::StorageMark mark;
  try {
    SX__delete_orphan_type200_entities();
    for_each_of_type(rm_part, kViewType, [](tag_t view) {
      varnel::HostArray<tag_t> breaklines;
      if (SX_has_breakline(view, breaklines.count_out(), breaklines.out())) {
        for (int i = 0; i < breaklines.count(); ++i) {
          const Orv::OM::Object* o = RM_ask_entity_of_tag(breaklines[i]);
          if (o == nullptr || OM_ask_int(o, SX_breakline::hl_hatchingAttId) == 0) continue;
          VIEW_set_krnx_hatching(view, 1);
          // One break line with hatching is enough to switch it on for the view.
          break;
        }
      }
      if (!SX_is_sxview(view)) return;
      tag_t line = SX_ask_sxline_of_sxview(view);
      if (line == NULL_TAG || !SX_line_is_pictorial(line)) return;
      SX_line_data_s data;
      // The line data is read before SX_set_pictorial changes the line, and the break lines are
      // then created from that earlier copy.
      SX_ask_line_data(line, &data);
      double matrix[9];
      VIEW_ask_matrix(view, matrix);
      SX_set_pictorial(line, matrix);
      SX__create_break_lines(line, &data);
    });
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
