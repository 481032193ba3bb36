// Pre-V10 16-bit part files: the routines shared by the named-object search, the
// entity reader and their tests. Every read goes through the host's halfword-file
// routines on the file identifier kept in the first int of the host block `pfcom`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zjhost/types.h"

namespace Orv::Part {
class Reader;
}

// Halfwords of the header buffer: the count L and the 269 halfwords after it.
constexpr int PART16_HEADER_HALFWORDS = 270;
// Most halfwords an entity header holds after its count.
constexpr int PART16_MAX_ENTITY_HALFWORDS = 14;
// Halfwords of the buffer one numeric chunk is read into.
constexpr int PART16_CHUNK_HALFWORDS = 2048;

// Results of the 16-bit readers.
constexpr int PART16_BAD_HEADER = -150;
constexpr int PART16_READ_FAILED = -38;

// Old record codes of the 16-bit layout.
constexpr int PART16_DISPLAY_RECORD_CODE = 335234;  // five halfwords of display data
constexpr int PART16_NAME_RECORD_CODE = 410404;
constexpr int PART16_EVENT_TEXT_CODE = 25182054;    // texts passed through the event conversion
constexpr int PART16_DISPLAY_PARM_REALS_CODE = 201588768;
constexpr int PART16_TYPE67_REFERENCE_CODE = 87041;
constexpr int PART16_TYPE67_REALS_CODE = 201610208;
constexpr int PART16_TYPE67_INTS_CODE = 89376;
constexpr int PART16_TYPE67_LINK_CODE = 201415841;
constexpr int PART16_TYPE67_LINK_BACK_CODE = 738286753;

// Error codes of the entity reader.
constexpr int PART16_ERROR_REJECTED_TYPE = 641024;
constexpr int PART16_ERROR_FLOAT_FORMAT = 641121;
// The entity stream ended other than at its end marker.
constexpr int PART16_ERROR_INCOMPLETE = 641122;

// Title of the integer attribute that keeps the V9 id of an entity read from a pre-V10 file.
constexpr const char* KVB_V9_EID = "KVB_V9_EID";

// The file identifier the halfword reads use (first int of `pfcom`).
int* PART16_file_id();

// One record layout of the record manager (rm507).
struct PART16_layout {
  int kind = 0;          // 1 structured items, 0 plain items
  int leading_int = 0;   // above 0: each structured item starts with one integer
  int number_type = 0;
  int text_count = 0;    // texts per item; 0 makes the record numeric
  int halfwords = 0;     // halfwords of numbers per structured item, or per numeric item
};
PART16_layout PART16_ask_layout(int code);

// A name as the file holds it: its count and characters (sized from the count).
struct PART16_name {
  int length = 0;
  std::vector<char> chars;
};

// The host's halfword-file routines on the file in `pfcom`: each sets *status (0, or
// the routine's status); a count of 0 or less reads or skips nothing.
void PART16_read_halfwords(int count, std::int16_t* buffer, int* status);
void PART16_read_words(int count, int* buffer, int* status);
void PART16_read_chars(int count, char* buffer, int* status);
void PART16_skip_chars(int count, int* status);
void PART16_skip_halfwords(int count, int* status);
void PART16_seek(std::int16_t first, std::int16_t second, int* status);

// The file layout's readers.
void PART16_check_header(std::int16_t header[PART16_HEADER_HALFWORDS], int* status);
void PART16_read_index_tables(std::vector<std::int16_t>* table1, std::vector<std::int16_t>* table2, int* status);
// Reads an entity header: header[0] the count n, header[1..14] e1 to e14 (the
// halfwords after en are 0). A count outside 0..14 leaves status -38.
void PART16_read_entity_header(std::int16_t header[PART16_MAX_ENTITY_HALFWORDS + 1], int* status);
void PART16_read_name(PART16_name* name, int* status);
void PART16_find_named_object(const std::int16_t* entity_header, int record_code, PART16_name* name, int* status,
                              int* found);
void PART16_skip_object_data(int code, int items, int* status);
void PART16_skip_text_items(const PART16_layout& layout, int items, int* status);
void PART16_skip_numeric_items(const PART16_layout& layout, int items, int* status);
// Items per chunk of a numeric block of items of `halfwords` halfwords (at least 1).
int PART16_items_per_chunk(int halfwords);

// The entity reader.
void f3502_16bit(const std::int16_t* header, int* status, int* entities_read);
void PART16_adjust_display_words(const std::int16_t* header, std::int16_t* entity_header);
void PART16_make_entity_descriptor(const std::int16_t* entity_header, int descriptor[9]);
void PART16_read_entity_records(int old_id, const std::int16_t type_and_kind[2], int blocks, int* status);
void f3504_16bit(int old_id, int code, int items, int* status);
void PART16_read_text_records(int old_id, int code, int items, int* status);
void PART16_read_file_name_records(int old_id, int code, int items, int* status);
void PART16_read_name_records(int old_id, int code, int items, int* status);
void PART16_check_float_format(tag_t display_parm_entity);

// Repairs that follow the entity stream.
void PART__fix_display_parm_entity(tag_t rm_part);
void PART__convert_pre_v10_type67(tag_t rm_part);
void convert_pre_v10_type67_records(tag_t* entity);

// KVB_V9_EID services.
void ES_set_v9_eid_attr(int* old_id);
int ES_ask_v9_eid_attr(tag_t entity);
void ES_remove_v9_eid_attr(tag_t entity);
