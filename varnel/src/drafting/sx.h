// Section lines: the record layout step of the drafting fix-up pass and the
// section-line steps of the drafting conversion.
#pragma once
#include "zjhost/types.h"

namespace Orv {
class RM_complex_record;
}

// Rewrites the geometry records of the section lines of the work part (versions 30
// and below, and lines that still carry the old record) into the current layout and
// computes their direction; converts their old link records.
void SX_convert_sxline_records(int version);
// The record `from_code` of a section line copied into a new record `to_code`; the
// old records deleted. Null (with an internal error) when it cannot be done.
Orv::RM_complex_record* sx_cnv_sxline_record(tag_t line, int from_code, int to_code);
// Copies the values of an old section-line record (by its code) into a new one.
void copy_record_elements(Orv::RM_complex_record* old_record, int old_code, Orv::RM_complex_record* new_record);

// The coordinate system of a crosshatch's section view: `matrix` := the view's matrix
// (0 when the crosshatch or the view has none), which also becomes the crosshatch's.
void SX__ask_section_view_csys(tag_t crosshatch, tag_t section_view, tag_t* matrix);
// A drawing point into a view of the drawing, scaled first by the drawing's
// part-to-drawing factor.
void DWG_point_to_view(const double point[3], tag_t drawing, tag_t view, double out[3]);

// Section lines in the drafting conversion (the rm part of the work part): aligned
// section views, the old fields of V13 lines, section lines and segments to their
// classes with hinge lines, rotation and attach points, parent views into members,
// hidden sections asleep, break-line hatching and pictorial lines.
struct ANN_assoc_line_s;
void SX_convert_aligned_section_views(tag_t rm_part);
void SX__convert_aligned_section(tag_t view, tag_t section);
void SX_clear_sxline_fields_v32(tag_t rm_part);
void SX_convert_section_lines(tag_t rm_part);
bool SX_convert_section_segment(tag_t segment, tag_t line);
// The hinge associativity of a line from association `first` on: 0 loaded, 1 fewer
// associations than asked, 2 an object missing, 3 an object not loaded, 4 no output.
int SX__ask_hinge_assoc(tag_t line, int first, ANN_assoc_line_s* assoc);
void SX_convert_aligned_rotation_point(tag_t line);
void SX_convert_parent_view_links(tag_t rm_part);
void SX_sleep_invisible_sections(tag_t rm_part, int version);
void SX_convert_breaklines_and_pictorials(tag_t rm_part);
void SX__delete_orphan_type200_entities();
