// Drafting data access: the small accessors through which the drafting converters
// read and write the records of drafting aids (type 25), dimensions (type 26), their
// draft points and the sub-entities their records link to.
//
// Every accessor takes all its arguments by pointer, as the old numbered routines
// do, and reports no error of its own: a missing record reads as documented (0
// values where stated), and the host's record routines raise their own errors on bad
// tags, codes or record numbers.
//
// Occurrences. Readers marked "proto" read the prototype and return its values as
// they are. Readers marked "occ" read the prototype and carry lengths and 2D points
// into the occurrence. Writers refuse occurrences (the host raises).
//
// Current drafting object. The ann_obj_* readers work on the current drafting
// entity of the host block "eddba" (word 0, set by du100 / du101) and an object
// cursor {kind 1-4 or 0, index (1-based), count of that kind}; where the host's
// pattern data is on (patflg() 1) they read it instead of records. They rely on the
// process-wide eddba block and pattern state, so calls for two drafting entities
// must not interleave. The symbol readers leave the symbols' sub-entity in eddba
// word 1 for the symbol reader that follows.
#pragma once
#include <cstdint>

#include "zjhost/types.h"

// Kinds of drafting objects; bit k (value 2^k) of a kind mask selects kind k.
enum : int { ANN_OBJ_NONE = 0, ANN_OBJ_LINE = 1, ANN_OBJ_ARC = 2, ANN_OBJ_TEXT = 3, ANN_OBJ_ARROW = 4 };
constexpr int ANN_OBJ_MASK_ALL = 30;

// Bounds of the copies into the callers' buffers. A text line is copied with at most
// ANN_TEXT_LINE_MAX characters into a buffer of ANN_TEXT_LINE_MAX + 1 (terminated),
// the crosshatch string with at most ANN_XHATCH_STRING_MAX into one of
// ANN_XHATCH_STRING_MAX + 1; a longer stored string is cut and the copied length given.
constexpr int ANN_TEXT_LINE_MAX = 133;
constexpr int ANN_XHATCH_STRING_MAX = 30;
// The most ints and doubles ann_ask_draft_point reads: callers size their arrays so.
constexpr int ANN_DRAFT_POINT_MAX_INTS = 10;
constexpr int ANN_DRAFT_POINT_MAX_DOUBLES = 10;

// ---------------------------------------------------------------------------
// Current-object readers: handle (from du100) and cursor first
// ---------------------------------------------------------------------------
void ann_obj_start(const int* handle, int cursor[3], const int* mask, int* kind);
void ann_obj_next(const int* handle, int cursor[3], const int* mask, int* kind);
void ann_obj_ask_draft_type(const int* handle, const int cursor[3], int* type);
void ann_obj_ask_attribute(const int* handle, const int cursor[3], int* attribute);
void ann_obj_ask_line_segment_count(const int* handle, const int cursor[3], int* count);
// Segments first .. first+count-1, four doubles each into `points` (count * 4 doubles).
void ann_obj_ask_line_segments(const int* handle, const int cursor[3], const int* first, const int* count,
                               double* points);
void ann_obj_ask_arc(const int* handle, const int cursor[3], double centre[2], double* radius, double* start,
                     double* end);
void ann_obj_ask_text_data(const int* handle, const int cursor[3], double data[10]);
void ann_obj_ask_text_font(const int* handle, const int cursor[3], int* font);
void ann_obj_ask_text_just(const int* handle, const int cursor[3], int* justification);
// Line 1 of the text; line state {number of lines, 2}, or {0, 0} for at most one line.
void ann_obj_ask_text_first_line(const int* handle, const int cursor[3], int* word, int* length,
                                 char chars[ANN_TEXT_LINE_MAX + 1], int state[2]);
void ann_obj_ask_text_sizes(const int* handle, const int cursor[3], double* size19, double* size35,
                            double* size39, double* size43);
void ann_obj_ask_text_field15(const int* handle, const int cursor[3], double* value);
void ann_obj_ask_text_field6(const int* handle, const int cursor[3], int* value);
void ann_obj_ask_arrow_data(const int* handle, const int cursor[3], int ints[4], double doubles[6]);
void ann_obj_ask_symbol_count(const int* handle, const int cursor[3], int* count);
void ann_obj_ask_symbol(const int* handle, const int cursor[3], const int* index, tag_t* link, int ints[3],
                        double doubles[2]);

// ---------------------------------------------------------------------------
// Entity readers
// ---------------------------------------------------------------------------
void ann_ask_object_count(const tag_t* tag, const int* kind, int* count);
void ann_ask_line_segment_count(const tag_t* tag, const int* line, int* count);
void ann_ask_line_segment(const tag_t* tag, const int* line, const int* segment, double points[4]);
void ann_ask_arc_segment_count(const tag_t* tag, const int* arc, int* count);
void ann_ask_arc_center(const tag_t* tag, const int* arc, double centre[2]);
void ann_ask_arc_segment(const tag_t* tag, const int* arc, const int* segment, double angles[2]);
void ann_ask_arc_radius(const tag_t* tag, const int* arc, double* radius);
void ann_ask_text_font(const tag_t* tag, const int* text, int* font);
void ann_ask_text_just(const tag_t* tag, const int* text, int* justification);
void ann_ask_text_line(const tag_t* tag, const int* text, const int* line, int* word, int* length,
                       char chars[ANN_TEXT_LINE_MAX + 1]);
void ann_ask_text_line_count(const tag_t* tag, const int* text, int* count);
void ann_ask_text_sizes(const tag_t* tag, const int* text, double* size19, double sizes[3]);
void ann_ask_text_field15(const tag_t* tag, const int* text, double* value);
void ann_ask_arrow_type(const tag_t* tag, const int* arrow, int* low_byte, int* second_byte);
void ann_ask_line_symbol_count(const tag_t* tag, const int* line, tag_t* sub_entity, int* count);
void ann_ask_arc_symbol_count(const tag_t* tag, const int* arc, tag_t* sub_entity, int* count);
void ann_ask_symbol(const tag_t* sub_entity, const int* index, tag_t* link, int ints[3], double doubles[2]);
// Record 1200 number `record`: the link (as an int) and ints 2-5; doubles 6, 10, 11.
void ann_ask_symbol_block(const tag_t* tag, const int* record, int link_and_ints[5], double doubles[3]);
void ann_ask_aid_point_count(const tag_t* tag, int* count);
void ann_ask_aid_point(const tag_t* tag, const int* point, double xy[2]);
void ann_ask_parms_1194(const tag_t* tag, int ints[6], double doubles[4]);
void ann_ask_parms_1192(const tag_t* tag, int ints[23], double doubles[6]);
void ann_ask_parms_1190(const tag_t* tag, int ints[23], double doubles[5]);
void ann_ask_parms_1188(const tag_t* tag, int ints[23], double doubles[6]);
void ann_ask_parms_1196(const tag_t* tag, int ints[5], double doubles[6]);
void ann_ask_parms_1182(const tag_t* tag, int ints[5], double doubles[7]);
void ann_ask_parms_1222(const tag_t* tag, int ints[5], double doubles[7]);
void ann_ask_parms_1218(const tag_t* tag, int* length, char string[ANN_XHATCH_STRING_MAX + 1], int ints[9],
                        double doubles[13]);
void ann_ask_parms_1070(const tag_t* tag, int ints[3], double doubles[2]);
void ann_ask_parms_1362(const tag_t* tag, int ints[33], double doubles[14]);
void ann_ask_parms_1366(const tag_t* tag, double* value, std::uint64_t* bits, int* count);
void ann_ask_parms_1566(const tag_t* tag, int* value, double* value2, double* value6);
void ann_ask_parms_1556(const tag_t* tag, int ints[4]);
void ann_ask_parms_46(const tag_t* tag, int* value);
void ann_ask_parms_62(const tag_t* tag, double* value);
// Record 1368 (a subtype-17 dimension's real), 0 when none.
void ann_ask_parms_1368(const tag_t* tag, double* value);
void ann_ask_parms_106(const tag_t* tag, double* value);
void ann_ask_parms_1372(const tag_t* tag, double doubles[4], int* count);

// ---------------------------------------------------------------------------
// Entity writers (all refuse occurrences)
// ---------------------------------------------------------------------------
void ann_set_line_segment(const tag_t* tag, const int* line, const int* segment, const double points[4]);
void ann_set_arc_center(const tag_t* tag, const int* arc, const double centre[2]);
void ann_set_arc_radius(const tag_t* tag, const int* arc, const double* radius);
void ann_set_text_data(const tag_t* tag, const int* text, const double data[10]);
void ann_set_arrow_data(const tag_t* tag, const int* arrow, const int ints[3], const double doubles[6]);
void ann_set_aid_point(const tag_t* tag, const int* point, const double xy[2]);
void ann_set_parms_1194(const tag_t* tag, const int ints[6], const double doubles[4]);
void ann_set_parms_1192(const tag_t* tag, const int ints[23], const double doubles[6]);
void ann_set_parms_1190(const tag_t* tag, const int ints[23], const double doubles[5]);
void ann_set_parms_1188(const tag_t* tag, const int ints[23], const double doubles[6]);
void ann_set_parms_1196(const tag_t* tag, const int ints[5], const double doubles[6]);
void ann_set_parms_1182(const tag_t* tag, const int ints[5], const double doubles[7]);
void ann_set_parms_1222(const tag_t* tag, const int ints[5], const double doubles[7]);
void ann_set_parms_1364(const tag_t* tag, const int ints[6], const double doubles[9]);
void ann_set_parms_1070(const tag_t* tag, const int ints[3], const double doubles[2]);
void ann_set_parms_1176(const tag_t* tag, const int* int1, const int* int2, const int ints[20]);
void ann_set_parms_1218(const tag_t* tag, const int* length, const char* string, const int ints[9],
                        const double doubles[13]);
void ann_set_symbol_block(const tag_t* tag, const int link_and_ints[5], const double doubles[3]);
// Packs [32] into bits 8-15 of [31] for the write, then clears those bits of the
// caller's [31].
void ann_set_parms_1362(const tag_t* tag, int ints[33], const double doubles[14]);
void ann_set_parms_1566(const tag_t* tag, const int* value, const double* value2, const double* value6);
void ann_set_parms_1366(const tag_t* tag, const double* value, const std::uint64_t* bits);
void ann_set_parms_1556(const tag_t* tag, const int ints[4]);
void ann_set_parms_46(const tag_t* tag, const int* value);
void ann_set_parms_62(const tag_t* tag, const double* value);
void ann_set_parms_106(const tag_t* tag, const double* value);
void ann_set_parms_1368(const tag_t* tag, const double* value);
void ann_set_parms_1372(const tag_t* tag, const double doubles[4]);

// ---------------------------------------------------------------------------
// Associativities and draft points
// ---------------------------------------------------------------------------
void ann_ask_nth_assoc(const tag_t* tag, const int* n, tag_t* object, int* type, int* modifier);
void ann_ask_assoc_count(const tag_t* tag, int* count);
void ann_add_assoc(const tag_t* tag, const tag_t* object, const int* type, const int* modifier);
// Reads at most ANN_DRAFT_POINT_MAX_INTS records 4 and ANN_DRAFT_POINT_MAX_DOUBLES
// records 2 (the counts read out); ints[0] := the number of links (records 38).
void ann_ask_draft_point(const tag_t* tag, int ints[ANN_DRAFT_POINT_MAX_INTS], int* int_count,
                         double doubles[ANN_DRAFT_POINT_MAX_DOUBLES], int* double_count, tag_t links[2]);
// Writes at most the counts given: never reads past the caller's arrays.
void ann_set_draft_point(const tag_t* tag, const int* int_count, const int* ints, const int* double_count,
                         const double* doubles, const tag_t links[2]);
