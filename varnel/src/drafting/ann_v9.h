// Conversion of V9 drafting aids and dimensions (part-file version 14 and below) into
// the V10 record layout: the per-subtype record rewrites, crosshatch and drafting
// defaults, text records and their control codes. Entities are passed as pointers
// to their tags; none of these steps reports errors of its own.
#pragma once
#include <string>

#include "zjhost/types.h"

// The aid's parameter record of its subtype (1 to 5, 8, 9; subtype 10 its link
// record) rewritten into the V10 code with the aid's colour and font added. An aid
// without its old record (link record) keeps its records.
void ann_rewrite_v9_aid_parms(const tag_t* entity, int subtype);

// A V9 crosshatch (subtype 6): material number to material name, line counts and
// pattern lines. A crosshatch without its old record, or of a material outside 1 to
// 8, keeps its old record.
void ann_convert_v9_crosshatch(const tag_t* entity);
// The part's V9 drafting-parameter entity (type 53, subtype 16): the V10 drafting
// defaults loaded into the host's drafting blocks; the entity is logged for deletion.
void ann_apply_v9_drafting_parameter_entity(const tag_t* entity);

// Link records of the entity's texts rewritten into the V10 form, their lines into
// the V10 control-code form.
void ann_convert_v9_text_links(const tag_t* entity);
// The lines (records 460422) of the text linked to the entity, rewritten into the
// control-code form: stacked for kinds 17, 29 and 41, general otherwise.
void ann_convert_v9_text_lines(const tag_t* entity, tag_t text, int kind);
// Moves *high back so that a cut before position *high does not split a bracketed
// control code of the line (an escaped bracket, "$<" or "$>", does not count).
void ann_find_text_split(const std::string& line, int low, int* high);

// Sides (bits 8-15 of the type word) of the entity's line objects and arrows, from
// its geometry and its dimension parameters. Each line object present at the start is
// visited once; a two-segment line that is split is replaced by two one-segment ones.
void ann_set_v9_line_sides(const tag_t* entity);
void ann_set_v9_arrow_sides(const tag_t* entity);
// Ints 1-32 and the 14 reals of the V10 dimension parameter record (zeros without one).
void ann_read_v10_dimension_parms(const tag_t* entity, int ints[32], double reals[14]);

// A V9 associative centerline (subtype 5) into a line centerline associated with a
// draft point at its curve's centre; the segments that run on from its first
// segment become a line object of their own. Non-associative ones stay as they are.
void ann_convert_v9_centerline(const tag_t* entity);
// Marks FAENT record `index` of the entity when its link is a solid (type 70,
// subtype 3) without a kernel body.
void ann_mark_v9_solid_link(const tag_t* entity, int index, tag_t link);

// The ordinate-origin table of one conversion pass: opened in mode 1 (the V9 driver)
// or 2 (the V10 ladder step, member views), the mode standing in "dimspc" int 496
// until it is closed. Closing frees it and sets the mode back to 0.
void ann_open_ordinate_origin_table(const int* mode);
void ann_close_ordinate_origin_table();
// An ordinate dimension (type 26, subtype 13 or 14) linked to an ordinate origin
// (found in the table or made into it) and a new ordinate margin in place of its
// base point and old margin line. Without an origin it keeps its links and records.
void ann_convert_v9_ordinate_dimension(const tag_t* dimension);

// One V9 drafting aid (type 25) / dimension (type 26) of the subtype into the V10
// layout: its subtype's steps, then its texts.
void ann_convert_v9_drafting_aid(const tag_t* entity, int subtype);
void ann_convert_v9_dimension(const tag_t* entity, int subtype);
