// Bound-checked accessors of a few fixed old records of CAM entities. Every argument
// goes by pointer; a bad occurrence or entry number sets *error to 1 and touches
// nothing.
#pragma once
#include "zjhost/cam_records.h"
#include "zjhost/types.h"

namespace varnel::cam {
// Old record codes the accessors are bound to.
constexpr int kRealGroupCode = 203436736;
constexpr int kTextGroupCode = 2110950;
constexpr int kIntRangeCodeA = 29505088;
constexpr int kIntRangeCodeB = 6566240;
constexpr int kIntRangeCodeC = 21640704;
constexpr int kPackedRecordCode = 25182054;
constexpr int kRefTagRealCode = 134561443;
// Value of the two reals a real group does not carry.
constexpr double kRealGroupFiller = -939.0;

// Block set `selector` of the operation-kind parameter blocks of `subtype`, read from
// the entity (pe3000, mode 2) or written back to it (pe4000, mode 0).
inline void read_blocks(tag_t entity, int subtype, int selector) {
  int s = subtype, sel = selector, two = 2;
  pe3000(&s, &sel, &entity, &two);
}
inline void write_blocks(tag_t entity, int subtype, int selector) {
  int s = subtype, sel = selector, zero = 0;
  pe4000(&s, &sel, &entity, &zero);
}
}  // namespace varnel::cam

// Occurrence n of the real group of the operation's parameter set (of the operation
// when it has none): values 1 to 7, two fillers, value 8.
void cam_read_real_group(const tag_t* operation, const int* n, double out[10], int* error);
// Occurrence n of the text group: its text (at most *capacity characters), 6 ints from
// item 7, 5 reals from item 13. *size_a gets the characters copied, *size_b the
// capacity the text was read with.
void cam_read_text_group(const tag_t* entity, const int* n, const int* capacity, char* text, int ints[6],
                         double reals[5], int* size_a, int* size_b, int* error);
// The m int entries from entry n (m at least 1, n + m - 1 at most the count). The int
// entries of these records are their words in record order, however many records hold
// them.
void cam_read_int_range_a(const tag_t* entity, const int* n, const int* m, int* values, int* error);
void cam_read_int_range_b(const tag_t* entity, const int* n, const int* m, int* values, int* error);
void cam_read_int_range_c(const tag_t* entity, const int* n, const int* m, int* values, int* error);
// Writes the value when n is 1 and the record has exactly one int entry (one word).
void cam_write_single_int_b(const tag_t* entity, const int* n, const int* value, int* error);
void cam_write_single_int_c(const tag_t* entity, const int* n, const int* value, int* error);
// Adds an occurrence of the packed record and fills it from the packed image
// (kPackedRecordBytes / 4 words): text at item 1, ints from item 7, reals from item 133.
void cam_add_packed_record(const tag_t* entity, const int* packed);
// The tag of the first reference record and its real at item 2; 0 and 0.0 without one.
void es_ask_ref_tag_and_real(const tag_t* entity, tag_t* tag, double* value);
