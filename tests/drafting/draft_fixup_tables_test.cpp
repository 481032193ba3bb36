// Tabular-note and parts-list repairs of the drafting fix-up pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/draft_fixup.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace vd = varnel::drafting;
namespace annot = zjhost::annot;

// The reset runs before the build, so a test or loop turn works on a part of its own.
tag_t work_part() {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  return b.build();
}

// Searches the journal for a delete call whose single argument is the tag in decimal, so it shows
// that the pass asked for a deletion and not that the object is gone. The tests that use it call
// watch() before the pass.
bool deleted(tag_t object) {
  for (const auto& c : zjhost::journal().calls_of("UPDATE_log_object_to_delete"))
    if (c.args.size() == 1 && c.args[0] == std::to_string(object)) return true;
  return false;
}

void watch() {
  zjhost::journal().watch("UPDATE_log_object_to_delete");
  zjhost::journal().watch("UPDATE_log_object_to_update");
}

// A table with one row and one column holding one cell at (1, 1).
struct Table {
  tag_t tabnot, row, col, cell;
};
// The class id decides whether the layout is a plain tabular note or a parts list. The cell goes
// into the member lists of both its row and its column, so the table starts consistent and a test
// breaks just the links it means to.
Table table(tag_t part, Orv::OM::ClassId cls) {
  Table t;
  t.tabnot = annot::make_table_object(part, cls);
  t.row = annot::make_table_object(part, TABNOT_rowClassId);
  t.col = annot::make_table_object(part, TABNOT_colClassId);
  t.cell = annot::make_cell(part, "X");
  annot::set_table_list(t.tabnot, TABNOT_lists::rowsAttId, {t.row});
  annot::set_table_list(t.tabnot, TABNOT_lists::colsAttId, {t.col});
  annot::set_table_list(t.row, TABNOT_lists::membersAttId, {t.cell});
  annot::set_table_list(t.col, TABNOT_lists::membersAttId, {t.cell});
  return t;
}

// The layer alone separates the two turns: a list with no rows is logged for deletion on layer 0
// and kept on layer 5.
TEST(DraftFixupTables, PartsListWithoutRowsGoesOnlyOnLayerZero) {
  for (int layer : {0, 5}) {
    SCOPED_TRACE(layer);
    tag_t part = work_part();
    tag_t plist = annot::make_table_object(part, PLISTClassId);
    ES_set_layer(plist, layer);
    watch();
    vd::fixup_tables();
    EXPECT_EQ(deleted(plist), layer == 0);
  }
}

TEST(DraftFixupTables, PartsListGivesItsLayerAndBecomesViewIndependent) {
  tag_t part = work_part();
  Table t = table(part, PLISTClassId);
  tag_t object = annot::make_table_object(part, TABNOT_arrayClassId);
  tag_t row_cell = annot::make_cell(part, "Q");
  tag_t section = annot::make_table_object(part, TABNOT_sectionClassId);
  tag_t member = annot::make_table_object(part, TABNOT_arrayClassId);
  tag_t companion = annot::make_table_object(part, TABNOT_arrayClassId);
  // The objects whose layer is checked below hang on different paths: member lies under section,
  // object on the chain of the row, and row_cell where object meets the column.
  annot::set_table_list(t.tabnot, TABNOT_lists::sectionsAttId, {section});
  annot::set_table_list(section, TABNOT_lists::section_membersAttId, {member});
  annot::set_row_chain(t.row, {object});
  annot::set_cell_at(object, t.col, row_cell);
  annot::set_companion(t.tabnot, companion);
  annot::set_member_chain(t.tabnot, {member});
  annot::set_pending_members(t.tabnot, {101, 102});
  ES_set_layer(t.tabnot, 0);
  // Two equal records, so that removing just the first would still fail the count of zero below.
  zjhost::rm::add_record(t.tabnot, rtc(25), {});
  zjhost::rm::add_record(t.tabnot, rtc(25), {});
  int word = 5, one = 1;
  rmwdsp(&t.tabnot, &word, &one);
  // Calls made by the setup must not enter the counts below, so the journal is emptied right
  // before the pass.
  zjhost::journal().clear();
  vd::fixup_tables();
  EXPECT_EQ(zjhost::rm::records(t.tabnot, rtc(25)).size(), 0u);
  // The start value 9 is neither the 1 written above nor the expected 0, so a read that stores
  // nothing fails the test.
  int dependent = 9;
  rmrdsp(&t.tabnot, &word, &dependent);
  EXPECT_EQ(dependent, 0);
  for (tag_t o : {t.row, object, row_cell, t.col, section, member}) EXPECT_EQ(ES_ask_layer(o), 0) << o;
  EXPECT_EQ(zjhost::journal().count("OCC_made_occurrenced"), 3u);  // the list twice, its companion once
  EXPECT_EQ(zjhost::journal().count("PLIST_member_refresh"), 1u);
  EXPECT_EQ(zjhost::journal().count("PLIST_add_qty_column"), 1u);
  const auto pending = zjhost::journal().calls_of("PLIST_add_pending_member");
  ASSERT_EQ(pending.size(), 2u);
  // The members were set as 101, 102 and are added again from the last to the first.
  EXPECT_EQ(pending[0].args[1], "102");
  EXPECT_EQ(pending[1].args[1], "101");
}

// Entry c of a row r and entry r of column c should name the same cell; the pass restores this
// where the two lists disagree.
TEST(DraftFixupTables, CellsAreLinkedBothWaysAgain) {
  tag_t part = work_part();
  Table t = table(part, TABNOTClassId);
  tag_t only_in_row = annot::make_cell(part, "R");
  tag_t only_in_col = annot::make_cell(part, "C");
  tag_t col2 = annot::make_table_object(part, TABNOT_colClassId);
  tag_t row2 = annot::make_table_object(part, TABNOT_rowClassId);
  tag_t stale = annot::make_cell(part, "S");
  annot::set_table_list(t.tabnot, TABNOT_lists::rowsAttId, {t.row, row2});
  annot::set_table_list(t.tabnot, TABNOT_lists::colsAttId, {t.col, col2});
  annot::set_table_list(t.row, TABNOT_lists::membersAttId, {t.cell, only_in_row});
  // At row 1, column 2 the row holds only_in_row and the column holds stale. The row's cell wins
  // there.
  annot::set_table_list(col2, TABNOT_lists::membersAttId, {stale, only_in_col});
  // Row 2 repeats t.cell in its second place, where col2 holds only_in_col. Here the column's cell
  // replaces the repeat, while the first place keeps t.cell.
  annot::set_table_list(row2, TABNOT_lists::membersAttId, {t.cell, t.cell});
  watch();
  vd::fixup_tables();
  EXPECT_EQ(annot::table_list(col2, TABNOT_lists::membersAttId), (std::vector<tag_t>{only_in_row, only_in_col}));
  EXPECT_EQ(annot::table_list(row2, TABNOT_lists::membersAttId), (std::vector<tag_t>{t.cell, only_in_col}));
  EXPECT_FALSE(deleted(only_in_row));
  EXPECT_FALSE(deleted(t.cell));
}

TEST(DraftFixupTables, OrphanCellsAndSpreadsheetCellsOfOtherParts) {
  tag_t part = work_part();
  Table t = table(part, TABNOTClassId);
  tag_t orphan = annot::make_cell(part, "O");
  PartBuilder other;
  // This sheet lives in a second part that is not made the work part, which makes the cell
  // referring to it foreign. own_sheet is created in the part under repair for contrast.
  other.entity(53, 0).as("sheet");
  other.build();
  tag_t foreign_sheet = other.tag("sheet");
  tag_t own_sheet = zjhost::rm::create_entity(zjhost::rm_part_of(part), 53, 0);
  RM_change_entity_class(foreign_sheet, XS_spreadsheetClassId, -1, nullptr);
  RM_change_entity_class(own_sheet, XS_spreadsheetClassId, -1, nullptr);
  tag_t foreign = annot::make_cell(part, "F", foreign_sheet);
  tag_t own = annot::make_cell(part, "W", own_sheet);
  annot::set_table_list(t.row, TABNOT_lists::membersAttId, {t.cell, foreign, own});
  watch();
  vd::fixup_tables();
  EXPECT_TRUE(deleted(orphan));
  EXPECT_FALSE(deleted(own));
  // The foreign cell is replaced and not merely removed: a plain cell with the same text takes
  // index 1, so the list keeps its length and own stays at index 2.
  ASSERT_TRUE(deleted(foreign));
  std::vector<tag_t> members = annot::table_list(t.row, TABNOT_lists::membersAttId);
  ASSERT_EQ(members.size(), 3u);
  tag_t plain = members[1];
  EXPECT_NE(plain, foreign);
  EXPECT_EQ(members[2], own);
  EXPECT_TRUE(OM_IsSubClass(zjhost::class_of_tag(plain), TABNOT_cellClassId));
  EXPECT_FALSE(OM_IsSubClass(zjhost::class_of_tag(plain), TABNOT_ss_cellClassId));
  // The caller owns the returned text and frees it with SM_free after the comparison.
  char* text = TABNOT_cell_ask_text(plain);
  EXPECT_STREQ(text, "F");
  SM_free(text);
  EXPECT_EQ(annot::open_cell_prefs(), 0);
  EXPECT_EQ(zjhost::journal().count("Orv::Note::Table::TabnotFixupPmtextReferences"), 1u);
}

TEST(DraftFixupTables, ArraysWithoutTableOrMembersGo) {
  tag_t part = work_part();
  Table t = table(part, TABNOTClassId);
  // No table lists this array, so it goes. empty_row below is listed by the table but has no
  // members, and goes for that reason.
  tag_t loose = annot::make_table_object(part, TABNOT_arrayClassId);
  int word = 5, one = 1;
  rmwdsp(&loose, &word, &one);
  tag_t empty_row = annot::make_table_object(part, TABNOT_rowClassId);
  annot::set_table_list(t.tabnot, TABNOT_lists::rowsAttId, {t.row, empty_row});
  watch();
  vd::fixup_tables();
  EXPECT_TRUE(deleted(loose));
  EXPECT_TRUE(deleted(empty_row));
  EXPECT_FALSE(deleted(t.row));
  // Word 5 is cleared even on an array that is logged for deletion.
  int dependent = 9;
  rmrdsp(&loose, &word, &dependent);
  EXPECT_EQ(dependent, 0);
}

}  // namespace
