// The drafting fix-up pass and its parts: the annotation text fixes (option words,
// release tests of the save history, the line records of a drafting entity, the
// rewriting of control sequences and the splitting of long lines).
#pragma once
#include <string>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

namespace varnel::drafting {

inline constexpr const char* kDraftFixupFile = "varnel/no/ind/draft_fixup";

// ---------------------------------------------------------------------------
// Annotation text fixes
// ---------------------------------------------------------------------------
constexpr int kTextFixFlags = 8;

// The fix flags a part of this version gets from the process-wide settings (read once
// from ZJII_USE_ANNOTATION_FIXES); answers whether any is on.
bool ann_text_fix_flags(int version, bool flags[kTextFixFlags]);

// Parses the release numbers out of a save record's program text; answers how many of
// the five it stored (0 without the product word or the "V").
int ann_text_parse_release(const char* program, int numbers[5]);

// Whether the text of an object created with part-file version `created` comes from a
// release that ended multi-line texts without a size reset (false without a history).
bool ann_text_created_by_old_release(int created, PART_history_list_t history);

// The text fixes of one drafting aid or dimension.
void ann_text_fix(int version, PART_history_list_t history, tag_t tag);

// Sets the V11.1 extension-line flag (bit 8 of word 23 of record 1576) of a dimension
// of a version-29 part saved by an early V11.1 build.
void ann_text_fix_v29_history(int version, PART_history_list_t history, tag_t dimension);

// One text line of a drafting entity while the fixes run.
struct AnnTextLine {
  TEXT_t text = nullptr;       // owned by the line
  tag_t text_block = NULL_TAG;
  int line_index = 0;          // from 1 within its block
  int length = 0;              // bytes
  int text_type = 0;
  bool modified = false;
};

// Frees the texts of the lines.
void ann_text_free_lines(std::vector<AnnTextLine>& lines) noexcept;

// Rewrites the control sequences of the lines by the flags (the tag is the entity's,
// for the label rule) and writes every changed line back.
void ann_text_rewrite_lines(std::vector<AnnTextLine>& lines, const bool flags[kTextFixFlags], tag_t tag,
                            int version);

// Writes line i back into its record 104, split when too long for a record: the pieces
// go into consecutive records (word 7 copied) and later lines of its block move down.
void ann_text_write_line(std::vector<AnnTextLine>& lines, std::size_t i);

// The pieces a line is written as: the line itself when it fits a record, else its
// pieces split at control-sequence boundaries (each ended by "<N>" and a line feed but
// the last), and, where no such point exists, at 132 bytes.
std::vector<std::string> ann_text_split_line(const std::string& line);

// ---------------------------------------------------------------------------
// Entity repairs
// ---------------------------------------------------------------------------
// The part's crosshatch angle and distance made usable from the customer defaults.
void fixup_crosshatch_defaults();
// Members of the letter table that nothing references are deleted.
void fixup_labels_without_references();
// Sketch-dimension link records (1318, 1352) removed; with the sketch test, not from
// a sketch member or an RPO dimension.
void fixup_sketch_links(tag_t entity, bool sketch_test);
// The objects linked by records 1815 lose their view dependency.
void fixup_assoc_view_links(tag_t entity);
// The offset point of a relative origin loses its view dependency.
void fixup_relative_origin(tag_t entity);
// Records 1372 reduced to one holding the entity's view-plane data (before 38).
void fixup_record_1372(tag_t entity, int version);
// The character height of a surface-finish symbol raised by one (39 and below).
void fixup_finish_char_height(tag_t entity, int version);
// Repeated embedded symbols (records 1128) of the sub-entities of lines and arcs removed.
void fixup_duplicate_symbols(tag_t entity);
// The cached display objects of a dimension deleted.
void fixup_cached_display_data(tag_t dimension);
// An annotation listed more than once by a container is listed once.
void fixup_container_membership(tag_t annotation);
// The plane check: snaps an origin onto its plane or deletes the entity; answers
// whether the entity is (now) logged for deletion.
bool fixup_plane_check(tag_t entity);
// Whether a condemned drafting aid holds the records of an old drafting point.
bool is_old_draft_point(tag_t entity);
// The curve parameter of a drafting point made relative to its curve's range.
void fixup_draft_point_parameter(tag_t point);
// Associativities whose view lies on another drawing re-pointed to the entity's view.
void fixup_drawing_view_links(tag_t entity);
// The view fixes of perpendicular and base dimensions on drawings.
void fixup_perpendicular_dim_views(tag_t dimension);
void fixup_base_dim_views(tag_t dimension);

// A datum feature symbol (a drafting aid of subtype 2 or 4 whose object is a
// GdtSymbol; any other object is left alone) brought to the current datum model:
// datum parameters, offset on a dimension, parameter on a linear feature, stub
// direction and text position.
void fixup_datum_symbol(tag_t symbol, int version);

// ---------------------------------------------------------------------------
// Tabular notes and parts lists
// ---------------------------------------------------------------------------
// The tables, parts lists, cells and arrays of the work part repaired.
void fixup_tables();

}  // namespace varnel::drafting
