// Tabular notes and parts lists as the drafting fix-up pass sees them: tables,
// sections, arrays (rows and columns) and cells, their lists as tag-array members,
// the parts-list relations as stand-in state.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "annotation/annotation_saved_b.h"
#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

// Models tabular notes and parts lists as objects whose rows, columns, sections and members are
// tag-array attributes, while chains, companions, cell texts and preferences sit in a side store
// keyed by tag. The TABNOT and PLIST functions pass enter() or enter_j() and then read or rewrite
// one of the two through read_list and write_list or ts(). The functions in zjhost::annot build
// tables and fill the store for them. Classes are registered first, then attributes, then the
// array declarations that use those attributes, and this order within the file matters. Cell texts
// and preferences are also registered for saving.
Orv::OM::ClassId TABNOTClassId = zjhost::register_host_class("TABNOT", "Orv::RM_entity");
// Registered after its parent TABNOT, so a parts list counts as a tabular note in subclass tests.
Orv::OM::ClassId PLISTClassId = zjhost::register_host_class("PLIST", "TABNOT");
Orv::OM::ClassId TABNOT_sectionClassId = zjhost::register_host_class("TABNOT_section", "Orv::RM_entity");
Orv::OM::ClassId TABNOT_arrayClassId = zjhost::register_host_class("TABNOT_array", "Orv::RM_entity");
// Rows and columns both derive from TABNOT_array, which lets members_of() serve them with one
// attribute.
Orv::OM::ClassId TABNOT_rowClassId = zjhost::register_host_class("TABNOT_row", "TABNOT_array");
Orv::OM::ClassId TABNOT_colClassId = zjhost::register_host_class("TABNOT_col", "TABNOT_array");
Orv::OM::ClassId TABNOT_cellClassId = zjhost::register_host_class("TABNOT_cell", "Orv::RM_entity");
Orv::OM::ClassId TABNOT_ss_cellClassId = zjhost::register_host_class("TABNOT_ss_cell", "TABNOT_cell");
Orv::OM::ClassId XS_spreadsheetClassId = zjhost::register_host_class("XS_spreadsheet", "Orv::RM_entity");
Orv::OM::AttributeId TABNOT_lists::rowsAttId = zjhost::attribute_id("TABNOT", "rows", true);
Orv::OM::AttributeId TABNOT_lists::colsAttId = zjhost::attribute_id("TABNOT", "cols", true);
Orv::OM::AttributeId TABNOT_lists::sectionsAttId = zjhost::attribute_id("TABNOT", "sections", true);
Orv::OM::AttributeId TABNOT_lists::membersAttId = zjhost::attribute_id("TABNOT_array", "members", true);
Orv::OM::AttributeId TABNOT_lists::section_membersAttId = zjhost::attribute_id("TABNOT_section", "members", true);
// The owner is given by name. Its class id variable is set by another source file, and the order
// of static initialisation between files is not fixed.
Orv::OM::AttributeId TABNOT_lists::qty_membersAttId = zjhost::attribute_id("Orv::PLIST_qty_col", "members", true);

namespace {

constexpr int kTableType = 165;
constexpr int kCellType = 218;

// State that has no attribute on the objects themselves. Chains are keyed by row or plist,
// cells_at by the pair of row object and column, and the rest by the object's own tag.
struct TableStore {
  std::map<tag_t, std::vector<tag_t>> row_chains, member_chains, pending;
  std::map<tag_t, tag_t> companions;
  std::map<std::pair<tag_t, tag_t>, tag_t> cells_at;
  // Holds explicit marks; a section without an entry counts as valid.
  std::map<tag_t, bool> section_valid;
  std::map<tag_t, std::string> texts;
  std::map<tag_t, TABNOT_cell_prefs_t> prefs;
  // Raised by TABNOT_cell_ask_prefs and lowered by TABNOT_cell_free_prefs, so that a nonzero rest
  // shows preferences not given back.
  int open_prefs = 0;
};
TableStore& ts() {
  // Created on first use and not destroyed, so it can be used during static initialisation and at
  // program exit, whatever the order.
  static TableStore* s = new TableStore;
  return *s;
}
// The hook clears the side store, including the open_prefs count. The array declarations follow in
// the same expression because they need the attribute ids initialised above.
[[maybe_unused]] const bool kTablesRegistered = (zjhost::register_reset_hook("annotation tables", [] { ts() = TableStore{}; }),
                                                 zjhost::declare_array(TABNOT_lists::rowsAttId, zjhost::ArrayKind::Tags),
                                                 zjhost::declare_array(TABNOT_lists::colsAttId, zjhost::ArrayKind::Tags),
                                                 zjhost::declare_array(TABNOT_lists::sectionsAttId, zjhost::ArrayKind::Tags),
                                                 zjhost::declare_array(TABNOT_lists::membersAttId, zjhost::ArrayKind::Tags),
                                                 zjhost::declare_array(TABNOT_lists::section_membersAttId,
                                                                       zjhost::ArrayKind::Tags),
                                                 zjhost::declare_array(TABNOT_lists::qty_membersAttId,
                                                                       zjhost::ArrayKind::Tags),
                                                 true);

bool is_a(tag_t tag, Orv::OM::ClassId cls) {
  Orv::OM::ClassId c = zjhost::class_of_tag(tag);
  // Class id 0 stands for a tag without a class and is ruled out before the subclass test.
  return c != 0 && OM_IsSubClass(c, cls);
}

// The list member that holds an object's members.
const Orv::OM::AttributeId* members_of(tag_t tag) {
  if (is_a(tag, TABNOT_arrayClassId)) return &TABNOT_lists::membersAttId;
  if (is_a(tag, TABNOT_sectionClassId)) return &TABNOT_lists::section_membersAttId;
  // The quantity column is registered under TaggedObject, not TABNOT_array, so the first test does
  // not catch it and it needs a list attribute of its own.
  if (is_a(tag, Orv::PLIST_qty_colClassId)) return &TABNOT_lists::qty_membersAttId;
  return nullptr;
}

// Gives an empty list when the tag has no object or when members_of() found no attribute, so
// callers can chain the two without checks.
std::vector<tag_t> read_list(tag_t object, const Orv::OM::AttributeId* att) {
  Orv::OM::Object* o = zjhost::object_of_tag(object);
  if (o == nullptr || att == nullptr) return {};
  std::vector<tag_t> out(static_cast<std::size_t>(OM_ask_array_length(o, *att)));
  // The buffer is sized from the array length first; an empty list skips the call, as there is
  // nothing to fill.
  if (!out.empty()) OM_ask_tags(o, *att, 0, static_cast<int>(out.size()), out.data());
  return out;
}
void write_list(tag_t object, const Orv::OM::AttributeId* att, const std::vector<tag_t>& members) {
  Orv::OM::Object* o = zjhost::object_of_tag(object);
  if (o == nullptr || att == nullptr) return;
  // The length is set before the tags so that every index written exists. Going from three members
  // to two also drops the third here.
  OM_set_array_length(o, *att, static_cast<int>(members.size()), nullptr, nullptr);
  if (!members.empty()) OM_set_tags(o, *att, 0, static_cast<int>(members.size()), members.data());
}

void hand(const std::vector<tag_t>& v, int* count, tag_t** out) { zjhost::detail::hand_out(v, count, out); }
void none(int* count, tag_t** out) {
  *count = 0;
  *out = nullptr;
}

// The entity is created in the given part with its type number and is then moved to the wanted
// class, since creation takes no class.
tag_t new_entity(tag_t part, int type, Orv::OM::ClassId cls) {
  tag_t e = zjhost::rm::create_entity(zjhost::rm_part_of(part), type, 0);
  RM_change_entity_class(e, cls, -1, nullptr);
  return e;
}

}  // namespace

void TABNOT_ask_rows(tag_t tabnot, int* count, tag_t** rows) {
  // The outputs are cleared before enter(), so an early return leaves a count of 0 and a null
  // list. The other list queries here do the same.
  none(count, rows);
  if (zjhost::enter("TABNOT_ask_rows", tabnot)) return;
  hand(read_list(tabnot, &TABNOT_lists::rowsAttId), count, rows);
}
void TABNOT_ask_columns(tag_t tabnot, int* count, tag_t** columns) {
  none(count, columns);
  if (zjhost::enter("TABNOT_ask_columns", tabnot)) return;
  hand(read_list(tabnot, &TABNOT_lists::colsAttId), count, columns);
}
void TABNOT_ask_sections(tag_t tabnot, int* count, tag_t** sections) {
  none(count, sections);
  if (zjhost::enter("TABNOT_ask_sections", tabnot)) return;
  hand(read_list(tabnot, &TABNOT_lists::sectionsAttId), count, sections);
}
void TABNOT_array_ask_members(tag_t array, int* count, tag_t** members) {
  none(count, members);
  if (zjhost::enter("TABNOT_array_ask_members", array)) return;
  hand(read_list(array, members_of(array)), count, members);
}
tag_t TABNOT_array_ask_first_member(tag_t array) {
  if (zjhost::enter("TABNOT_array_ask_first_member", array)) return NULL_TAG;
  std::vector<tag_t> m = read_list(array, members_of(array));
  // NULL_TAG can also mean that the first slot is empty, since TABNOT_array_set_member pads
  // skipped positions with it.
  return m.empty() ? NULL_TAG : m.front();
}
void TABNOT_array_set_member(tag_t array, int position, tag_t object) {
  // Positions count from 1. enter_j() comes first in the condition, so it receives the call even
  // when the position is then refused.
  if (zjhost::enter_j("TABNOT_array_set_member", array, position, object) || position < 1) return;
  std::vector<tag_t> m = read_list(array, members_of(array));
  // Grows the list up to the position: setting position 3 in a list of one gives the old member,
  // NULL_TAG and the object. A position within the list overwrites what is there.
  if (m.size() < static_cast<std::size_t>(position)) m.resize(static_cast<std::size_t>(position), NULL_TAG);
  m[static_cast<std::size_t>(position - 1)] = object;
  write_list(array, members_of(array), m);
}
tag_t TABNOT_cell_ask_row(tag_t cell) {
  if (zjhost::enter("TABNOT_cell_ask_row", cell)) return NULL_TAG;
  Orv::OM::Object* o = zjhost::object_of_tag(cell);
  if (o == nullptr) return NULL_TAG;
  // A cell does not store its row; the row is found from the objects that refer to the cell. If
  // several rows hold it, the first one returned is the answer.
  std::vector<tag_t> rows = zjhost::referencing_top_objects(o, TABNOT_rowClassId);
  return rows.empty() ? NULL_TAG : rows.front();
}
logical TABNOT_section_is_valid(tag_t section) {
  if (zjhost::enter("TABNOT_section_is_valid", section)) return false;
  auto it = ts().section_valid.find(section);
  return it == ts().section_valid.end() || it->second;
}
void TABNOT_delete_invalid_section_references(tag_t tabnot) {
  // The sections list stays as it is, so sections marked invalid are still returned by
  // TABNOT_ask_sections.
  zjhost::enter_j("TABNOT_delete_invalid_section_references", tabnot);
}

void PLIST_row_ask_chain(tag_t row, int* count, tag_t** objects) {
  none(count, objects);
  if (zjhost::enter("PLIST_row_ask_chain", row)) return;
  hand(ts().row_chains[row], count, objects);
}
tag_t PLIST_ask_companion(tag_t plist) {
  if (zjhost::enter("PLIST_ask_companion", plist)) return NULL_TAG;
  auto it = ts().companions.find(plist);
  return it == ts().companions.end() ? NULL_TAG : it->second;
}
void PLIST_ask_member_chain(tag_t plist, int* count, tag_t** objects) {
  none(count, objects);
  if (zjhost::enter("PLIST_ask_member_chain", plist)) return;
  hand(ts().member_chains[plist], count, objects);
}
void PLIST_member_refresh(tag_t object, int a, int b) { zjhost::enter_j("PLIST_member_refresh", object, a, b); }
tag_t PLIST_ask_cell_at_row_col(tag_t row_object, tag_t column) {
  if (zjhost::enter("PLIST_ask_cell_at_row_col", row_object, column)) return NULL_TAG;
  // The key is the pair in this order, row object first, just as set_cell_at() stores it.
  auto it = ts().cells_at.find({row_object, column});
  return it == ts().cells_at.end() ? NULL_TAG : it->second;
}
void TABNOT_col_set_layer(tag_t column, int layer, int flag) {
  if (zjhost::enter_j("TABNOT_col_set_layer", column, layer, flag)) return;
  // The flag goes to enter_j() alone and has no effect on the layer.
  ES_set_layer(column, layer);
}
void PLIST_ask_pending_members(tag_t plist, int* count, tag_t** members) {
  none(count, members);
  if (zjhost::enter("PLIST_ask_pending_members", plist)) return;
  hand(ts().pending[plist], count, members);
}
void PLIST_add_qty_column(tag_t plist) {
  if (zjhost::enter_j("PLIST_add_qty_column", plist)) return;
  Orv::OM::Object* column = OM_create_object(Orv::PLIST_qty_colClassId);
  if (column == nullptr) return;
  std::vector<tag_t> cols = read_list(plist, &TABNOT_lists::colsAttId);
  // The new column goes last, after the columns already listed. It starts without members, which
  // are kept under qty_members.
  cols.push_back(OM_ask_object_tag(column));
  write_list(plist, &TABNOT_lists::colsAttId, cols);
}
// Does not change what PLIST_ask_pending_members returns; that list is filled by
// set_pending_members().
void PLIST_add_pending_member(tag_t plist, tag_t member) { zjhost::enter_j("PLIST_add_pending_member", plist, member); }
void ES_set_object_layer(tag_t object, int layer) {
  if (zjhost::enter("ES_set_object_layer", object, layer)) return;
  ES_set_layer(object, layer);
}

void TABNOT_cell_ask_prefs(tag_t cell, TABNOT_cell_prefs_t* prefs) {
  *prefs = TABNOT_cell_prefs_t{};
  if (zjhost::enter("TABNOT_cell_ask_prefs", cell)) return;
  auto it = ts().prefs.find(cell);
  if (it != ts().prefs.end()) *prefs = it->second;
  // Counted even for a cell without stored preferences, since the caller must free the defaults as
  // well. An early return above is not counted.
  ++ts().open_prefs;
}
void TABNOT_cell_free_prefs(TABNOT_cell_prefs_t* prefs) {
  zjhost::releasing("TABNOT_cell_free_prefs", [prefs] {
    // Stops at zero, so freeing preferences that were asked for before a reset does not make the
    // count negative. A null pointer is not counted.
    if (prefs != nullptr && ts().open_prefs > 0) --ts().open_prefs;
  });
}
char* TABNOT_cell_ask_text(tag_t cell) {
  if (zjhost::enter("TABNOT_cell_ask_text", cell)) return nullptr;
  auto it = ts().texts.find(cell);
  // A cell without text yields a copy of an empty text, while nullptr is kept for the early
  // return.
  const std::string t = it == ts().texts.end() ? std::string() : it->second;
  return zjhost::detail::copy_text_or_raise(t);
}
void TABNOT_cell_set_text(tag_t cell, const char* text) {
  if (zjhost::enter_j("TABNOT_cell_set_text", cell, text)) return;
  // A null text is stored as an empty one, because a std::string cannot be assigned from a null
  // pointer.
  ts().texts[cell] = text == nullptr ? "" : text;
}
void TABNOT_replace_cell(tag_t old_cell, tag_t new_cell) {
  if (zjhost::enter_j("TABNOT_replace_cell", old_cell, new_cell)) return;
  Orv::OM::Object* o = zjhost::object_of_tag(old_cell);
  if (o == nullptr) return;
  // A cell usually sits in a row and in a column, and both lists must change together. The old
  // cell's text and preferences are not carried over to the new one.
  for (tag_t array : zjhost::referencing_top_objects(o, TABNOT_arrayClassId)) {
    std::vector<tag_t> m = read_list(array, members_of(array));
    std::replace(m.begin(), m.end(), old_cell, new_cell);
    write_list(array, members_of(array), m);
  }
}
tag_t Orv::TABNOT_cellFactory::object(const TABNOT_cell_prefs_t* prefs) {
  if (zjhost::enter_j("Orv::TABNOT_cellFactory::object")) return NULL_TAG;
  tag_t cell = new_entity(CONTEXT_ask_work_part(), kCellType, TABNOT_cellClassId);
  // The preferences are copied, so the caller keeps its own. Without them the cell has no entry,
  // and asking gives the defaults.
  if (prefs != nullptr) ts().prefs[cell] = *prefs;
  return cell;
}

namespace zjhost::annot {
tag_t make_table_object(tag_t part, Orv::OM::ClassId cls) { return new_entity(part, kTableType, cls); }
tag_t make_cell(tag_t part, const std::string& text, tag_t spreadsheet) {
  // A cell tied to a spreadsheet gets the subclass, so it still passes as a TABNOT_cell.
  tag_t cell = new_entity(part, kCellType, spreadsheet == NULL_TAG ? TABNOT_cellClassId : TABNOT_ss_cellClassId);
  ts().texts[cell] = text;
  // Creates the preferences entry even when the spreadsheet is NULL_TAG, so each cell made here is
  // saved with its preferences.
  ts().prefs[cell].spreadsheet = spreadsheet;
  return cell;
}
void set_table_list(tag_t object, const Orv::OM::AttributeId& list, std::vector<tag_t> members) {
  write_list(object, &list, members);
}
std::vector<tag_t> table_list(tag_t object, const Orv::OM::AttributeId& list) { return read_list(object, &list); }
void set_row_chain(tag_t row, std::vector<tag_t> objects) { ts().row_chains[row] = std::move(objects); }
void set_companion(tag_t plist, tag_t companion) { ts().companions[plist] = companion; }
void set_member_chain(tag_t plist, std::vector<tag_t> objects) { ts().member_chains[plist] = std::move(objects); }
void set_cell_at(tag_t row_object, tag_t column, tag_t cell) { ts().cells_at[{row_object, column}] = cell; }
void set_pending_members(tag_t plist, std::vector<tag_t> members) { ts().pending[plist] = std::move(members); }
void set_section_valid(tag_t section, bool valid) { ts().section_valid[section] = valid; }
int open_cell_prefs() { return ts().open_prefs; }
}  // namespace zjhost::annot

// What a saved part holds of its cells: their texts and preferences.
namespace {
namespace kept = zjhost::annot::kept;
using kept::json;

// The two registrations are joined by &&, so the second one runs only if the first returns true.
[[maybe_unused]] const bool kTablesSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"cell_text",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 auto it = ts().texts.find(t);
                                 // Tests for an entry, not for content: a text set to empty is
                                 // still written, and a null value means that the cell has none.
                                 return it == ts().texts.end() ? json() : c.text(it->second);
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) { ts().texts[t] = c.text(v); }}) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"cell_preferences",
         [](tag_t t, const kept::Codec& c) -> json {
           auto it = ts().prefs.find(t);
           if (it == ts().prefs.end()) return nullptr;
           return json{{"spreadsheet", c.link(it->second.spreadsheet)}, {"style", it->second.style}};
         },
         [](tag_t t, const json& v, const kept::Codec& c) {
           const std::string what = "cell_preferences";
           zjhost::saved::as_object(v, {"spreadsheet", "style"}, what);
           TABNOT_cell_prefs_t p;
           p.spreadsheet = c.tag(kept::at(v, "spreadsheet", what));
           p.style = zjhost::saved::as_int(kept::at(v, "style", what), what + " style");
           // Stored after both members were read, so a value that throws leaves the earlier
           // preferences in place.
           ts().prefs[t] = p;
         }});

}  // namespace
