// Bound-checked accessors of fixed old CAM records.
#include "cam_records/cam_accessors.h"

#include "cam_records/k106.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"

using namespace varnel::cam;

namespace {

// Reads and writes records of CAM entities after checking the occurrence or entry number against
// what the entity holds. The calls with an error argument set it to 1 first and clear it only
// after the transfer, so an early return already reports failure. The int range calls share two
// helpers bound to a record code, and those count words over all records, not the records
// themselves.
int entry_count(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// Int entries of a plain int record: its records' words in record order, as rm402 and
// rm412 address them (an old record is one image of many words).
long long int_entry_count(tag_t entity, int code) {
  // Two records of 3 and 5 words make 8 entries, numbered 1 to 8 across both.
  long long words = 0;
  for (int record = entry_count(entity, code); record >= 1; --record)
    words += CAM_ask_record_words(&entity, &code, &record);
  return words;
}

void read_int_range(int code, const tag_t* entity, const int* n, const int* m, int* values, int* error) {
  *error = 1;
  if (*n < 1 || *m < 1) return;
  // Added in 64 bits, so large arguments cannot overflow and slip past the check. Entry 3 with 4
  // values ends at entry 6.
  const long long last = static_cast<long long>(*n) + *m - 1;
  if (last > int_entry_count(*entity, code)) return;
  rm402(entity, &code, n, m, values);
  *error = 0;
}

void write_single_int(int code, const tag_t* entity, const int* n, const int* value, int* error) {
  *error = 1;
  // The whole content must be a single word, so a longer record is never partly overwritten.
  if (*n != 1 || int_entry_count(*entity, code) != 1) return;
  const int one = 1;
  rm412(entity, &code, n, &one, value);
  *error = 0;
}

}  // namespace

void cam_read_real_group(const tag_t* operation, const int* n, double out[10], int* error) {
  *error = 1;
  tag_t holder = um0815(operation) > 0 ? et014b(operation) : *operation;
  // Falls back to the operation itself when its parameter set comes back null.
  if (holder == NULL_TAG) holder = *operation;
  const int code = kRealGroupCode;
  if (*n < 1 || *n > entry_count(holder, code)) return;
  // Items 1 to 8 of the occurrence, whatever length the record has.
  double values[8] = {};
  const int item = 1, count = 8;
  rm423(&holder, &code, n, &item, &count, values);
  // The ten outputs are not the eight items in a row: items 1 to 7 go to out[0..6], the filler to
  // out[7] and out[8], and item 8 to out[9].
  for (int i = 0; i < 7; ++i) out[i] = values[i];
  out[7] = out[8] = kRealGroupFiller;
  out[9] = values[7];
  *error = 0;
}

void cam_read_text_group(const tag_t* entity, const int* n, const int* capacity, char* text, int ints[6],
                         double reals[5], int* size_a, int* size_b, int* error) {
  *error = 1;
  const int code = kTextGroupCode;
  if (*n < 1 || *n > entry_count(*entity, code) || *capacity < 0) return;
  const int int_item = 7, int_count = 6, real_item = 13, real_count = 5, text_item = 1;
  rm422(entity, &code, n, &int_item, &int_count, ints);
  rm423(entity, &code, n, &real_item, &real_count, reals);
  // The text goes into the caller's buffer only: rm425's size pair is the capacity it
  // was given and the characters it copied.
  int length = 0;
  rm425(entity, &code, n, &text_item, capacity, text, &length);
  *size_a = length;
  *size_b = *capacity;
  *error = 0;
}

void cam_read_int_range_a(const tag_t* entity, const int* n, const int* m, int* values, int* error) {
  read_int_range(kIntRangeCodeA, entity, n, m, values, error);
}
void cam_read_int_range_b(const tag_t* entity, const int* n, const int* m, int* values, int* error) {
  read_int_range(kIntRangeCodeB, entity, n, m, values, error);
}
void cam_read_int_range_c(const tag_t* entity, const int* n, const int* m, int* values, int* error) {
  read_int_range(kIntRangeCodeC, entity, n, m, values, error);
}
void cam_write_single_int_b(const tag_t* entity, const int* n, const int* value, int* error) {
  write_single_int(kIntRangeCodeB, entity, n, value, error);
}
void cam_write_single_int_c(const tag_t* entity, const int* n, const int* value, int* error) {
  write_single_int(kIntRangeCodeC, entity, n, value, error);
}

void cam_add_packed_record(const tag_t* entity, const int* packed) {
  const int code = kPackedRecordCode;
  int record = 0;
  // Must come first: the writes below address the occurrence by the number it puts in `record`.
  rm206(entity, &code, &record);
  char text[kPackedTextMax] = {};
  int length = 0, ints[kPackedInts] = {};
  double reals[kPackedReals] = {};
  cam_pack_text_record(2, packed, &length, text, ints, reals);
  const int text_item = 1, int_item = 7, real_item = 133, int_count = kPackedInts, real_count = kPackedReals;
  rm435(entity, &code, &record, &text_item, &length, text);
  rm432(entity, &code, &record, &int_item, &int_count, ints);
  rm433(entity, &code, &record, &real_item, &real_count, reals);
}

void es_ask_ref_tag_and_real(const tag_t* entity, tag_t* tag, double* value) {
  *tag = NULL_TAG;
  *value = 0.0;
  const int code = kRefTagRealCode;
  // Both outputs already hold their neutral values, so an entity without the record needs no error
  // flag.
  if (entry_count(*entity, code) < 1) return;
  const int first = 1, one = 1, item = 2;
  rm407(entity, &code, &first, &one, tag);
  rm423(entity, &code, &first, &item, &one, value);
}
