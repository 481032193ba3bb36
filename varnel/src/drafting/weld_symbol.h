// Conversion of old weld-symbol groups (a type-15 group of plain drafting objects
// marked with "SG_symbol_type" attributes) into weld-symbol objects, and the
// routines the conversion is made of.
#pragma once
#include "zjhost/annotation.h"
#include "zjhost/types.h"

// The old weld-symbol groups of a part: every top group of a weld member (a drafting
// aid of subtype 7) whose "SG_symbol_type" is "ws", once each. The list (from
// SM_alloc, null when empty) is the caller's to free. Host errors are caught: their
// code is returned and what was found before stays in the list.
int WELD_collect_old_weld_symbols(tag_t part, int* count, tag_t** groups);
// Replaces one old group by a weld symbol. Returns 0, or the host's creation code;
// a group whose symbol could not be made is kept (one system-log line per group and
// part). `data` is reset first; its tail list is the caller's to free afterwards.
int WELD_convert_old_weld_symbol(tag_t group, PMI_WELD_data_s* data, tag_t* symbol);

// What WELD__read_members gathers of a group besides the weld data.
struct WELD_read_state_s {
  int leader_flag = 0;
  WELD_SYM_leader_data_s leader{};
  ANN_line_arrow_prefs_s prefs{};
  bool have_prefs = false;
  ANN_TEXT_parms_s text{};
  bool have_text = false;
};
void WELD__read_members(tag_t group, WELD_read_state_s* state, PMI_WELD_data_s* data);
void WELD__read_ref_line(tag_t member, WELD_read_state_s* state, PMI_WELD_data_s* data);
void WELD__read_leaders(tag_t member, WELD_read_state_s* state, PMI_WELD_data_s* data);
void WELD__read_text_member(tag_t member, PMI_WELD_data_s* data, WELD_read_state_s* state);
// "a1_text" (side 0) or "a2_text" (side 1): the text from its first digit on goes to
// `digits` (PMI_WELD_TEXT_SIZE bytes, cut and terminated); the blank-trimmed text
// before it, matched against "a", "c", "d", "s", "z", "P", gives *code 1..6 (no match
// leaves *code). A text without a digit is all prefix, with an empty value text.
void WELD__split_prefix_text(tag_t member, int side, int* code, char* digits);
// Removes leading and trailing white space in place; an all-blank text stays as it is.
void WELD__trim_blanks(char* text);
// "f1_text", "f2_text" (the non-empty ones), else a non-empty "f3_text": a list from
// SM_alloc of texts from SM_alloc (null when empty).
void WELD__read_tail_texts(tag_t member, int* count, char*** texts);
bool WELD__ask_member_view(tag_t group, tag_t* view);
void WELD__apply_text_parms(tag_t symbol, const ANN_line_arrow_prefs_s* prefs, const ANN_TEXT_parms_s* text);
void WELD__delete_old_group(tag_t group);
void WELD__ask_symbol_size(tag_t member, double* size, double* second);
// Frees the tail list of the weld data and forgets it.
void WELD__free_tail_texts(PMI_WELD_data_s* data);
