// Tabular-note and parts-list repairs of the drafting fix-up pass: orphan sections,
// cells and arrays go, parts lists become view independent and give their layer to
// their members, rows, columns and cells are linked both ways again, and spreadsheet
// cells whose spreadsheet is gone or foreign become plain cells.
#include <vector>

#include "drafting/draft_fixup.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/views.h"

namespace varnel::drafting {
namespace {

// Tables, sections and their row and column arrays share this entity type, so class tests tell
// them apart.
constexpr int kTableType = 165;
constexpr int kCellType = 218;
constexpr int kViewDependency = 25;
constexpr int kViewDependentWord = 5;

bool is_of(tag_t tag, Orv::OM::ClassId cls) {
  const Orv::OM::Object* o = tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), cls);
}

// Counts the top objects of the given class that refer to the tag. Zero is how the repairs
// recognise an orphan.
int referencers(tag_t tag, Orv::OM::ClassId cls) {
  HostArray<tag_t> refs;
  OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(tag), cls, refs.count_out(), refs.out());
  return refs.count();
}

// Copies the host's array into a vector and releases the original. Callers can therefore change
// the table while they loop, because they walk a snapshot.
std::vector<tag_t> taken(void (*ask)(tag_t, int*, tag_t**), tag_t tag) {
  HostArray<tag_t> a;
  ask(tag, a.count_out(), a.out());
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}

// Deletes record 1 until the count reads zero, so no record numbers need tracking.
void delete_view_dependency_records(tag_t entity) {
  const int c = code(kViewDependency), first = 1;
  while (count_of(entity, kViewDependency) > 0) rm311(&entity, &c, &first);
}

// The dependency records and the display word must agree, so both are cleared together.
void make_view_independent(tag_t entity) {
  delete_view_dependency_records(entity);
  const int word = kViewDependentWord, zero = 0;
  rmwdsp(&entity, &word, &zero);
  OCC_made_occurrenced(entity);
}

// Places `object` at `position` of `array` when the array holds another object there.
void place(tag_t array, int position, tag_t object) {
  // The members are read anew on each call because an earlier placement may have changed the
  // array. Positions count from 1, and one past the end is ignored.
  const std::vector<tag_t> members = taken(TABNOT_array_ask_members, array);
  if (position > static_cast<int>(members.size())) return;
  tag_t there = members[static_cast<std::size_t>(position - 1)];
  if (there != NULL_TAG && there != object) TABNOT_array_set_member(array, position, object);
}

// Sets deleted only to true, so the caller must start it at false. A deleted list must not be
// relinked afterwards.
void fixup_parts_list(tag_t plist, bool* deleted) {
  const int layer = ES_ask_entity_layer(plist);
  const std::vector<tag_t> rows = taken(TABNOT_ask_rows, plist);
  if (layer == 0 && rows.empty()) {
    UPDATE_log_object_to_delete(plist);
    *deleted = true;
    return;
  }
  make_view_independent(plist);
  if (layer == 0) {
    tag_t companion = PLIST_ask_companion(plist);
    if (companion != NULL_TAG) make_view_independent(companion);
    for (tag_t member : taken(PLIST_ask_member_chain, plist)) PLIST_member_refresh(member, 1, 1);
  }
  const std::vector<tag_t> columns = taken(TABNOT_ask_columns, plist);
  // The layer is handed down from the rows to the objects chained to each row, and from there to
  // the cell of each column.
  for (tag_t row : rows) {
    ES_set_object_layer(row, layer);
    for (tag_t object : taken(PLIST_row_ask_chain, row)) {
      ES_set_object_layer(object, layer);
      for (tag_t column : columns) {
        tag_t cell = PLIST_ask_cell_at_row_col(object, column);
        if (cell != NULL_TAG) ES_set_object_layer(cell, layer);
      }
    }
  }
  bool has_quantity = false;
  for (tag_t column : columns) {
    ES_set_object_layer(column, layer);
    TABNOT_col_set_layer(column, layer, 0);
    // Remembered for the end, where a quantity column is added only if none was met here.
    has_quantity = has_quantity || is_of(column, Orv::PLIST_qty_colClassId);
  }
  for (tag_t group : taken(TABNOT_ask_sections, plist)) {
    for (tag_t member : taken(TABNOT_array_ask_members, group)) ES_set_object_layer(member, layer);
    ES_set_object_layer(group, layer);
  }
  // The layer is asked again instead of reusing the value from the start, and what follows applies
  // to lists on layer 0 only.
  if (ES_ask_entity_layer(plist) != 0) return;
  HostArray<tag_t> pending;
  // The pending members are collected before the quantity column is added, then added from last to
  // first.
  PLIST_ask_pending_members(plist, pending.count_out(), pending.out());
  if (!has_quantity) PLIST_add_qty_column(plist);
  for (int i = pending.count() - 1; i >= 0; --i) PLIST_add_pending_member(plist, pending[i]);
}

// Rows place their cells into the columns and columns theirs into the rows.
void relink_cells(tag_t tabnot) {
  const std::vector<tag_t> rows = taken(TABNOT_ask_rows, tabnot);
  const std::vector<tag_t> columns = taken(TABNOT_ask_columns, tabnot);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const std::vector<tag_t> cells = taken(TABNOT_array_ask_members, rows[j]);
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (cells[k] != NULL_TAG && k < columns.size() && referencers(cells[k], TABNOT_colClassId) == 0)
        place(columns[k], static_cast<int>(j + 1), cells[k]);
  }
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const std::vector<tag_t> cells = taken(TABNOT_array_ask_members, columns[j]);
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (cells[k] != NULL_TAG && k < rows.size() && TABNOT_cell_ask_row(cells[k]) == NULL_TAG)
        place(rows[k], static_cast<int>(j + 1), cells[k]);
  }
}

class CellPrefs {
 public:
  explicit CellPrefs(tag_t cell) { TABNOT_cell_ask_prefs(cell, &prefs_); }
  ~CellPrefs() {
    clean_up("TABNOT_cell_free_prefs", [this] { TABNOT_cell_free_prefs(&prefs_); });
  }
  // The destructor frees what the host put into the preferences, so a copy would free it twice.
  CellPrefs(const CellPrefs&) = delete;
  CellPrefs& operator=(const CellPrefs&) = delete;
  TABNOT_cell_prefs_t& get() { return prefs_; }

 private:
  TABNOT_cell_prefs_t prefs_{};
};

// A cell is replaced when its spreadsheet is a stub or lies in a different part from the cell.
// Otherwise it is left as it is.
void fixup_spreadsheet_cell(tag_t cell) {
  CellPrefs prefs(cell);
  tag_t sheet = prefs.get().spreadsheet;
  if (sheet == NULL_TAG) return;
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(sheet);
  const bool gone = OM_is_stub(o);
  const bool foreign = !gone && o != nullptr && OM_IsSubClass(o->GetClassId(), XS_spreadsheetClassId) &&
                       PART_ask_part_of_object(sheet) != PART_ask_part_of_object(cell);
  if (!gone && !foreign) return;
  // The text is taken before the cell is replaced, because the new cell gets it afterwards.
  HostArray<char> text(TABNOT_cell_ask_text(cell));
  // The new cell is built from the same preferences, so clearing this field is the only difference
  // in them.
  prefs.get().spreadsheet = NULL_TAG;
  tag_t plain = Orv::TABNOT_cellFactory::object(&prefs.get());
  TABNOT_replace_cell(cell, plain);
  TABNOT_cell_set_text(plain, text.get() == nullptr ? "" : text.get());
  UPDATE_log_object_to_update(plain);
  UPDATE_log_object_to_delete(cell);
}

}  // namespace

// The order matters: tables are relinked first, so that a cell's row and column links are restored
// before orphan cells are looked for, and arrays are judged last.
void fixup_tables() {
  const tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  HostArray<tag_t> tables;
  RM_ask_all_entities_by_type(rm_part, kTableType, tables.count_out(), tables.out());
  for (int i = 0; i < tables.count(); ++i) {
    tag_t e = tables[i];
    const bool tabnot = is_of(e, TABNOTClassId);
    if (tabnot) TABNOT_delete_invalid_section_references(e);
    if (is_of(e, PLISTClassId)) {
      bool deleted = false;
      fixup_parts_list(e, &deleted);
      if (deleted) continue;
    }
    // Sections end here, valid or not; only tables go on to be relinked.
    if (!tabnot && is_of(e, TABNOT_sectionClassId)) {
      if (!TABNOT_section_is_valid(e)) UPDATE_log_object_to_delete(e);
      continue;
    }
    if (tabnot) {
      make_view_independent(e);
      relink_cells(e);
    }
  }

  HostArray<tag_t> cells;
  RM_ask_all_entities_by_type(rm_part, kCellType, cells.count_out(), cells.out());
  for (int i = 0; i < cells.count(); ++i) {
    tag_t cell = cells[i];
    if (!is_of(cell, TABNOT_cellClassId)) continue;
    // A single link, to a row or to a column, is enough to keep a cell.
    if (referencers(cell, TABNOT_rowClassId) == 0 && referencers(cell, TABNOT_colClassId) == 0) {
      UPDATE_log_object_to_delete(cell);
      continue;
    }
    if (is_of(cell, TABNOT_ss_cellClassId)) fixup_spreadsheet_cell(cell);
  }
  // The host's one repair of the cells' text references, the one the part merge calls.
  if (cells.count() > 0) Orv::Note::Table::TabnotFixupPmtextReferences(cells.count(), cells.get());

  RM_type_cursor_t cursor{};
  tag_t array = NULL_TAG;
  for (logical more = RM_cycle_entities_by_type(rm_part, kTableType, &array, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &array)) {
    if (!is_of(array, TABNOT_arrayClassId)) continue;
    // An array belongs either to a table or to a section, so it is an orphan only when neither
    // refers to it.
    if (referencers(array, TABNOTClassId) + referencers(array, TABNOT_sectionClassId) == 0)
      UPDATE_log_object_to_delete(array);
    else if (ES_VDG_ask_first_view(array) != NULL_TAG)
      delete_view_dependency_records(array);
    const int word = kViewDependentWord;
    int dependent = 0;
    rmrdsp(&array, &word, &dependent);
    // Covers arrays whose records were just deleted as well as those that had the word set without
    // any record.
    if (dependent == 1 && count_of(array, kViewDependency) == 0) {
      const int zero = 0;
      rmwdsp(&array, &word, &zero);
    }
    // A row or column without a first member is logged for deletion even if a table still refers
    // to it.
    if ((is_of(array, TABNOT_rowClassId) || is_of(array, TABNOT_colClassId)) &&
        TABNOT_array_ask_first_member(array) == NULL_TAG)
      UPDATE_log_object_to_delete(array);
  }
}

}  // namespace varnel::drafting
