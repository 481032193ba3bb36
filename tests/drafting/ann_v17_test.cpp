// V17 conversion of annotations: appended texts re-typed and re-classed by their
// placement, ID symbols re-classed with their members and records, notes related
// to drawing member views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

std::size_t count_of(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }
// Yields "<gone>" for a tag whose object no longer exists, so a test can assert that an entity was
// replaced with a plain string compare, without dereferencing a null object.
std::string class_of(tag_t e) {
  Orv::OM::Object* o = zjhost::object_of_tag(e);
  return o == nullptr ? "<gone>" : zjhost::class_name(o->GetClassId());
}
// Reads the tag held by one link record. rm424 takes its arguments by address, so the index is
// first turned into a record code in a local. Records count from 1, and link starts as NULL_TAG so
// that the result is defined even if the call writes nothing.
tag_t link_of(tag_t e, int index, int record) {
  int c = rtc(index);
  tag_t link = NULL_TAG;
  rm424(&e, &c, &record, &link);
  return link;
}
// Appends a text, then sets the type of the block whose number equals the count after the append,
// so the type lands on the new last block. The returned tag is that of the text sub-object, not of
// the owning entity.
tag_t add_text_block(tag_t entity, int type, std::vector<std::string> lines = {"T"}) {
  drafting::TextSpec t;
  t.lines = std::move(lines);
  tag_t sub = drafting::add_text(entity, t);
  zjhost::annot::set_text_type(entity, ANN_TEXT_ask_text_block_count(entity), type);
  return sub;
}

struct TextRow {
  int subtype, placement, old_type;
  const char* old_class;  // class the text sub-object already has (null: a plain entity)
  int new_type;
  const char* new_class;  // null: the sub-object stays as it was
};

// For the appended types of subtype 0, placements 1 to 4 name the side directly: 1 gives type 51,
// 2 gives 53, 3 gives 50 and 4 gives 52. Placements 5 and 6 also need the old type: under 5, type
// 30 becomes 53 and type 6 becomes 52; under 6, type 42 becomes 50 and type 43 becomes 51.
TEST(AnnV17, AppendedTextsByPlacement) {
  const TextRow rows[] = {
      {0, 1, 6, nullptr, 51, "ANN_TEXT_app_text_below"},
      {0, 2, 42, nullptr, 53, "ANN_TEXT_app_text_after"},
      {0, 3, 30, nullptr, 50, "ANN_TEXT_app_text_above"},
      {0, 4, 43, nullptr, 52, "ANN_TEXT_app_text_before"},
      {0, 5, 30, nullptr, 53, "ANN_TEXT_app_text_after"},
      {0, 5, 6, nullptr, 52, "ANN_TEXT_app_text_before"},
      {0, 6, 42, nullptr, 50, "ANN_TEXT_app_text_above"},
      {0, 6, 43, nullptr, 51, "ANN_TEXT_app_text_below"},
      {0, 7, 6, nullptr, 6, nullptr},                                             // unknown placement: unchanged
      {0, 5, 30, "ANN_TEXT_app_text_after", 53, nullptr},                         // already of the class
      {0, 3, 44, nullptr, 18, nullptr},                                           // old other text
      {0, 3, 18, nullptr, 18, nullptr},
      {15, 3, 6, nullptr, 18, "ANN_TEXT_other_text"},                             // subtype 15: other text
      {15, 3, 43, nullptr, 18, nullptr},
      {15, 3, 30, nullptr, 30, nullptr},
  };
  for (const TextRow& r : rows) {
    // Each row needs a fresh host, because the check at the end of the loop expects one
    // ANN_BASE_prepare_for_replace call per row.
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(36);
    b.entity(26, r.subtype).as("dim");
    b.build();
    tag_t dim = b.tag("dim");
    // This filler takes position 1, so the text under test is block 2 in the checks below. It must
    // still have type 18 afterwards, which shows that the conversion changed the right block.
    add_text_block(dim, 18);  // a block of another type before it
    tag_t old_text = add_text_block(dim, r.old_type, {"A", "B"});
    // With the target class already in place, the row expects the type to go from 30 to 53 while
    // the sub-object keeps its tag.
    if (r.old_class != nullptr) RM_change_entity_class(old_text, zjhost::class_id(r.old_class), -1, nullptr);
    Orv::OM::Object* old_object = zjhost::object_of_tag(old_text);
    OM_set_int(old_object, ANN_SUBENT::colorAttId, 5);
    const double origin[3] = {1, 2, 3};
    OM_set_reals(old_object, ANN_SUBENT_text::originAttId, 0, 3, origin);
    zjhost::annot::set_old_appended_text_placement(dim, r.placement);
    std::string was = class_of(old_text);

    ann_convert_drafting_to_v17(36);

    std::string row = std::to_string(r.subtype) + "/" + std::to_string(r.placement) + "/" + std::to_string(r.old_type);
    EXPECT_EQ(ANN_TEXT_ask_type(dim, 2), r.new_type) << row;
    EXPECT_EQ(ANN_TEXT_ask_type(dim, 1), 18) << row;
    tag_t text = link_of(dim, 1202, 2);
    // Without a new class the sub-object must survive under its old tag, even where its type
    // changed, as in 44 to 18. The checks after this branch assume a replacement and would not
    // hold here.
    if (r.new_class == nullptr) {
      EXPECT_EQ(text, old_text) << row;
      EXPECT_EQ(class_of(text), was) << row;
      continue;
    }
    // A change of class makes a new object under a new tag, so the colour 5, the origin and the
    // two lines have to be carried over from the old one.
    EXPECT_NE(text, old_text) << row;
    EXPECT_EQ(class_of(text), r.new_class) << row;
    EXPECT_EQ(class_of(old_text), "<gone>") << row;
    EXPECT_EQ(count_of(text, 104), 2u) << row;  // the lines went with the text
    EXPECT_EQ(ANN_TEXT_ask_line_count(dim, 2), 2) << row;
    Orv::OM::Object* now = zjhost::object_of_tag(text);
    EXPECT_EQ(OM_ask_int(now, ANN_SUBENT::colorAttId), 5) << row;
    double moved[3];
    OM_ask_reals(now, ANN_SUBENT_text::originAttId, 0, 3, moved);
    EXPECT_EQ(moved[2], 3.0) << row;
    EXPECT_EQ(zjhost::journal().count("ANN_BASE_prepare_for_replace"), 1u) << row;
  }
}

// The note holds three blocks. The first already has the other-text class, so it keeps its tag and
// goes from type 6 to 18; the second has type 6 without that class and is replaced; the third
// keeps type 42. The occurrence keeps type 6, the type that is converted on the note.
TEST(AnnV17, OtherTextOfDraftingAidsAndTheRoot) {
  PartBuilder b;
  b.workPart().version(35);
  b.entity(25, 1).as("note");
  b.entity(25, 1).as("occurrence");
  b.entity(26, 6).as("angular");
  b.build();
  tag_t other = add_text_block(b.tag("note"), 6);
  RM_change_entity_class(other, ANN_TEXT_other_text_c, -1, nullptr);
  tag_t plain = add_text_block(b.tag("note"), 6);
  add_text_block(b.tag("note"), 42);  // 42 stays on a drafting aid
  add_text_block(b.tag("occurrence"), 6);
  zjhost::occ::set_occurrence(b.tag("occurrence"), true);
  Orv::OM::Object* root = zjhost::annot::make_root();
  OM_set_int(root, ANNOT_root::angular_suppress_zerosAttId, 2);
  // The root's angular tolerance format is expected to take this 4 from the part settings, while
  // its zero suppression keeps the 2 set above.
  zjhost::annot::settings(b.part())["angular_units"] = 4;
  zjhost::answers().push_int("DIM_ANG_ask_angular_units", 2);

  ann_convert_drafting_to_v17(35);

  tag_t note = b.tag("note");
  EXPECT_EQ(ANN_TEXT_ask_type(note, 1), 18);
  EXPECT_EQ(link_of(note, 1202, 1), other);
  EXPECT_EQ(ANN_TEXT_ask_type(note, 2), 18);
  EXPECT_EQ(class_of(link_of(note, 1202, 2)), "ANN_TEXT_other_text");
  EXPECT_NE(link_of(note, 1202, 2), plain);
  EXPECT_EQ(ANN_TEXT_ask_type(note, 3), 42);
  EXPECT_EQ(ANN_TEXT_ask_type(b.tag("occurrence"), 1), 6);
  EXPECT_EQ(OM_ask_int(root, ANNOT_root::angular_tolerance_formatAttId), 4);
  EXPECT_EQ(OM_ask_int(root, ANNOT_root::angular_suppress_zerosAttId), 2);
  EXPECT_EQ(zjhost::annot::own_setting(b.tag("angular"), "DIM_ANG_set_angular_units"), 2.0);
  EXPECT_FALSE(zjhost::part_transient(b.part()));
}

// ID symbols: the class their text stands for, members and records carried over.
TEST(AnnV17, IdSymbolsAreReclassed) {
  // The star class derives from IdSymbol and is accepted as a target. The other derives from
  // Orv::RM_entity, so text subtype 3 leads to a class that is no ID symbol, and that row expects
  // a logged deletion. Both ids are used again after each reset.
  Orv::OM::ClassId star = zjhost::register_host_class("Orv::Annot::StarIdSymbol", "Orv::Annot::IdSymbol");
  Orv::OM::ClassId unrelated = zjhost::register_host_class("Orv::Annot::NotASymbol", "Orv::RM_entity");
  struct Row {
    int version;
    int subtype;         // text subtype of the element (0: no element)
    const char* cls;     // expected class, null: logged for deletion
    std::size_t lines;   // lines of the type-15 text afterwards
  };
  // The first two rows differ in version alone: from 35 the symbol keeps its three lines, from 36
  // it is cut to one.
  const Row rows[] = {
      {35, 1, "Orv::Annot::CircleIdSymbol", 3}, {36, 1, "Orv::Annot::CircleIdSymbol", 1},
      {36, 2, "Orv::Annot::StarIdSymbol", 1},   {36, 3, nullptr, 3},
      {36, 0, nullptr, 3},
  };
  for (const Row& r : rows) {
    // The checking level must not alter the conversion itself; it decides whether a failed symbol
    // also leaves an internal error.
    for (int level : {0, 1}) {
      zjhost::testing::reset();
      MACH__checking_level = level;
      zjhost::annot::set_idsym_text_class(1, Orv::Annot::CircleIdSymbolClassId);
      zjhost::annot::set_idsym_text_class(2, star);
      zjhost::annot::set_idsym_text_class(3, unrelated);
      PartBuilder b;
      b.workPart().version(r.version);
      b.entity(3).as("leader");
      b.entity(25, 3).as("symbol").display(4, 7).simpleInts(rtc(1180), {9});
      b.build();
      tag_t sym = b.tag("symbol");
      add_text_block(sym, 15, {"1", "2", "3"});
      if (r.subtype != 0) zjhost::annot::add_element(sym, {3, r.subtype});
      Orv::OM::Object* old_object = zjhost::object_of_tag(sym);
      OM_set_tag(old_object, ANNOT_annotation::originAttId, b.tag("leader"));
      OM_set_array_length(old_object, ANNOT_annotation_members::leadersAttId, 2, nullptr, nullptr);
      // One element of the two is filled, so the later checks of the length and of element 1 show
      // that both size and position were carried over.
      OM_set_tag_elem(old_object, ANNOT_annotation_members::leadersAttId, 1, b.tag("leader"));
      zjhost::journal().clear();

      ann_convert_drafting_to_v17(r.version);
      std::string row = std::to_string(r.version) + "/" + std::to_string(r.subtype) + "/" + std::to_string(level);
      if (r.cls == nullptr) {
        EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(sym)) << row;
        EXPECT_EQ(zjhost::internal_errors().size(), level > 0 ? 1u : 0u) << row;
        if (level > 0) {
          EXPECT_EQ(zjhost::internal_errors()[0].text,
                    "Unable to properly convert ID Symbol " + std::to_string(sym) + " to V17!");
        }
        continue;
      }
      EXPECT_EQ(class_of(sym), "<gone>") << row;
      // The old tag is gone by now, so the new symbol is found by type and subtype; it is the sole
      // 25/3 entity of the part.
      tag_t now = ES_cycle_entities_by_subtype(b.part(), 25, 3, NULL_TAG);
      ASSERT_NE(now, NULL_TAG) << row;
      EXPECT_EQ(class_of(now), r.cls) << row;
      EXPECT_EQ(count_of(now, 1180), 1u) << row;
      EXPECT_EQ(ANN_TEXT_ask_line_count(now, 1), static_cast<int>(r.lines)) << row;
      RM_display_data_t data{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
      RM_ask_display_data(now, false, &data);
      EXPECT_EQ(data.values[3], 7) << row;
      Orv::OM::Object* o = zjhost::object_of_tag(now);
      EXPECT_EQ(OM_ask_tag(o, ANNOT_annotation::originAttId), b.tag("leader")) << row;
      ASSERT_EQ(OM_ask_array_length(o, ANNOT_annotation_members::leadersAttId), 2) << row;
      tag_t leader = NULL_TAG;
      OM_ask_tags(o, ANNOT_annotation_members::leadersAttId, 1, 1, &leader);
      EXPECT_EQ(leader, b.tag("leader")) << row;
      EXPECT_TRUE(zjhost::internal_errors().empty()) << row;
    }
  }
  // The level is a global, so it is put back for the tests that follow.
  MACH__checking_level = 0;
}

// The fix-up pass reaches ID symbols of versions 37 and 38 directly.
TEST(AnnV17, IdSymbolsOfVersions37And38AreReclassedAndKeepTheirLines) {
  for (int version : {37, 38, 39}) {
    zjhost::testing::reset();
    zjhost::annot::set_idsym_text_class(1, Orv::Annot::HexagonIdSymbolClassId);
    PartBuilder b;
    b.workPart().version(version);
    b.entity(25, 3).as("symbol");
    b.build();
    tag_t sym = b.tag("symbol");
    add_text_block(sym, 15, {"1", "2"});
    zjhost::annot::add_element(sym, {3, 1});
    ann_idsym_convert_by_version(sym, version);
    tag_t now = ES_cycle_entities_by_subtype(b.part(), 25, 3, NULL_TAG);
    // Versions 37 and 38 are re-classed and 39 is left as a plain entity. Both lines stay in each
    // case, unlike the cut to one line for version 36.
    EXPECT_EQ(class_of(now), version <= 38 ? "Orv::Annot::HexagonIdSymbol" : "Orv::RM_entity") << version;
    EXPECT_EQ(ANN_TEXT_ask_line_count(now, 1), 2) << version;
  }
}

// A note with a single view record loses it, whatever the view; it is related to the view just
// when that is a drafting member. So on_member and retained are related, model_view and null_view
// merely lose their record, and two, with two records, is left alone.
TEST(AnnV17, NotesRelatedToDrawingMemberViews) {
  PartBuilder b;
  b.workPart().version(36);
  b.entity(60, 10).as("sheet");
  b.entity(60, 3).as("member");
  b.entity(60, 7).as("model");
  b.entity(25, 1).as("on_member");
  b.entity(25, 1).as("retained");
  b.entity(25, 1).as("model_view");
  b.entity(25, 1).as("two");
  b.entity(25, 1).as("null_view");
  b.build();
  zjhost::views::set_drafting_member(b.tag("member"), true);
  auto view_record = [&](const char* note, const char* view) {
    // A null name still adds a record, one that holds NULL_TAG, which is a different case from a
    // note without a view record.
    drafting::add_link(b.tag(note), 1890, view == nullptr ? NULL_TAG : b.tag(view));
  };
  for (const char* n : {"on_member", "retained", "two"}) {
    view_record(n, "member");
    ES_VDG_make_dependent(b.tag(n), b.tag("sheet"));
  }
  view_record("two", "member");
  view_record("model_view", "model");
  ES_VDG_make_dependent(b.tag("model_view"), b.tag("sheet"));
  view_record("null_view", nullptr);
  ANN_RETAIN_force_retain(b.tag("retained"));
  zjhost::journal().clear();

  ann_relate_notes_to_views_v17(36);

  std::vector<std::string> related;
  for (const zjhost::Call& c : zjhost::journal().calls_of("ANN_ORIGIN_relate_to_view")) related.push_back(c.args[0]);
  EXPECT_EQ(related, (std::vector<std::string>{std::to_string(b.tag("on_member")), std::to_string(b.tag("retained"))}));
  // Relating the note to its view also ends the retention forced above.
  EXPECT_FALSE(ANN_RETAIN_is_retained(b.tag("retained")));
  for (const char* n : {"on_member", "retained", "model_view", "null_view"}) EXPECT_EQ(count_of(b.tag(n), 1890), 0u) << n;
  EXPECT_EQ(count_of(b.tag("two"), 1890), 2u);
  EXPECT_FALSE(zjhost::part_transient(b.part()));
}

TEST(AnnV17, LabelTextAboveLeaderByVersion) {
  PartBuilder b;
  b.workPart().version(35);
  b.entity(25, 2).as("with_parms");
  b.entity(25, 2).as("plain");
  b.build();
  zjhost::annot::attach_old_parameters(b.tag("with_parms"), 0xfffe);
  ANN_LABEL_set_text_above_leader(b.tag("plain"), 3);
  ANN_LABEL_set_text_above_leader(b.tag("with_parms"), 9);
  EXPECT_EQ(ann_label_ask_text_above_leader(b.tag("with_parms"), 33), 0);
  // Read as a signed 16-bit value, the old parameter 0xfffe is 65534 - 65536 = -2. Version 33
  // gives 0 instead, and version 36 gives the label's own 9. The plain label has no old
  // parameters, so its own 3 is returned at version 35.
  EXPECT_EQ(ann_label_ask_text_above_leader(b.tag("with_parms"), 34), -2);
  EXPECT_EQ(ann_label_ask_text_above_leader(b.tag("with_parms"), 36), 9);
  EXPECT_EQ(ann_label_ask_text_above_leader(b.tag("plain"), 35), 3);
}

TEST(AnnV17, HostErrorLeavesTheMarkAsFound) {
  for (bool preset : {false, true}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(36);
    b.entity(26, 0).as("dim");
    b.build();
    add_text_block(b.tag("dim"), 6);
    // Type 6 under placement 1 needs a replacement of the text object, which brings the conversion
    // to the record move that is made to fail below.
    zjhost::annot::set_old_appended_text_placement(b.tag("dim"), 1);
    if (preset) PART_set_transient_mod(b.part());
    zjhost::faults().raise("RM_move_all_records", 77);
    EXPECT_THROW(ann_convert_drafting_to_v17(36), Orv::Error::Exception);
    // The transient mark must come out as it went in, so a mark set by the caller beforehand is
    // not cleared when the error passes through.
    EXPECT_EQ(zjhost::part_transient(b.part()), preset);
  }
}

}  // namespace
