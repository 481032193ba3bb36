// Copy of a part file or pattern file written in a foreign machine representation into
// a temporary file in the local representation, field by field. The copy walks the
// layout of 16-bit part files; each field goes through the host's field copies
// (cvp501 .. cvp507, cvp_copy_byte) from the input file cvp1[0] to the output file
// cvp1[1]. Every step takes the walk's status last and does nothing more once it is
// non-zero.
#pragma once

// Results of the walk.
constexpr int CVP_OK = 0;
constexpr int CVP_NO_LAYOUT = 2;          // a record code without a layout
constexpr int CVP_NO_VARIANT = 670229;    // no field layout applies to the data
constexpr int CVP_SECTION_FAILED = -1;    // a failure inside a concept-model or expression section
constexpr int CVP_FAILED = -38;           // the file cannot be converted (also bad counts in the file)

// Record codes whose items are one 32-bit value each.
constexpr int CVP_WORD_ITEM_CODES[] = {146016, 146560, 148608};
// Structured code of five reals, one 16-bit integer and 86 character halfwords.
constexpr int CVP_PLOT_ITEM_CODE = 7027394;

// Byte offset of the pattern flag in the host block `patern`.
constexpr int CVP_PATERN_FLAG_OFFSET = 972;

// ---------------------------------------------------------------------------
// The copy of one file
// ---------------------------------------------------------------------------
// Converts the file `*input` into a new temporary file; its identifier in *output.
// 0, CVP_FAILED, or the temporary-file service's status mapped to -1 .. -188.
int PART__convert_zj_partfile_to_temp(int* input, int* file_type, bool* pattern, int* output);
// The whole walk from the input to the output file (pattern file: header, pattern data,
// trailer). 0 or the first non-zero status. The output identifier may change (a pattern
// copy is reopened); cvp_ask_file_ids gives the current one.
int cvp_convert_part_file(int* input, bool* pattern, int* output);
void cvp_ask_file_ids(int* input, int* output);

// The steps of the walk.
// Copies the header; section[0..1] the position of the first section ((-1, -1) when
// the file has none). Hands the file revision to the host.
void cvp_convert_header(int* status, int* section);
void cvp_convert_index_table(int* status);
// Index table 2 and the entities up to the end marker.
void cvp_convert_entity_stream(int* status);
// One entity: *end set at the end marker.
void cvp_convert_entity(int* end, int* status);
void cvp_convert_record_block(int* type, int* subtype, int* status);
void cvp_convert_numeric_item(int* layout, int* status);
void cvp_convert_structured_item(int* code, int* status);
void cvp_convert_text(int* status);
void cvp_convert_text_pair(int* status);
void cvp_write_machine_word(int* status);
void cvp_convert_sections(int* status);
void cvp_convert_trailer(int* status);

// ---------------------------------------------------------------------------
// Record layouts of their own
// ---------------------------------------------------------------------------
// Old feature records: the layout class of a code (0 when none).
void cvp_record_layout_of_code(const int* code, int* layout_class);
// The four field counts of an item of an old feature record, and its class.
void cvp_record_field_counts(const int* code, int* c1, int* c2, int* c3, int* c4, int* layout_class);
// Copies one item; counts all 0 give status CVP_NO_LAYOUT.
void cvp_convert_old_feature_item(const int* code, int* status);

// Concept-model (3) or expression (4) section.
void cvp_convert_cm_ess_section(const int* section_code, int* status);
// The field-type table of the sections: allocated once for the process.
int* cvp_alloc_field_type_table();
void cvp_fill_field_types();     // revisions other than 9 and 10
void cvp_fill_field_types_v9();  // revisions 9 and 10
void cvp_ask_field_type(const int* code, const int* field, int* type, int* status);
// Copies `*count` bytes unchanged.
void cvp_copy_bytes(const int* count, int* status);

// Ints of the field-type table.
constexpr int CVP_FIELD_TABLE_INTS = 97493;
constexpr int CVP_FIELD_EXTRA_LIST = 97344;
constexpr int CVP_FIELD_COUNTS = 97352;
constexpr int CVP_FIELD_VALUES = 97368;
constexpr int CVP_GLOBAL_TYPES_CM = 97446;
constexpr int CVP_GLOBAL_TYPES_ESS = 97486;
constexpr int CVP_FIELD_DESCRIPTOR_INTS = 78;

// Pattern data of a pattern file (value of the host's pattern seek): 0, or the
// first negative copy status. Corrupted data (a record of type 0) ends the pattern data
// with success.
int cvp710(int* pattern_value);
// The same for the pattern data inside a section of a part file, where the walk goes on
// after it: corrupted data is a failure there (CVP_FAILED).
int cvp710_part_section(int pattern_value);
// Whether the last pattern copy wrote an odd number of bytes (a pattern file then gets
// one zero byte before its trailer, so that the trailer stays on a halfword).
bool cvp710_wrote_odd_bytes();
