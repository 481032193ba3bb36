// Names and views of merged entities: declashed names, sketch and ordinate-set
// renames, views replaced by equal existing views (with their layouts, dependent
// entities and pattern links), deleted or demoted views, and camera names.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "migration/part_merge.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using namespace merge_test;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

bool gone(tag_t t) { return zjhost::rm::find_entity(t) == nullptr; }
std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

struct Built {
  tag_t target = NULL_TAG;
  tag_t source = NULL_TAG;
  PartBuilder t;
  PartBuilder s;
  Built() {
    t.workPart().fileName("target.prt");
    s.fileName("source.prt");
  }
  void build() {
    target = t.build();
    source = s.build();
  }
  void run(PART_import_modes_s modes = default_modes()) {
    unsigned g = 0;
    PART_merge_part(target, source, "s.prt", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false, false);
  }
};

TEST(MergeNames, ClashingNamesOfLayoutsDimensionsAndDrawings) {
  Built b;
  b.t.entity(61).name("L1").entity(RM_TYPE_DIMENSION, 1).name("D1").entity(RM_TYPE_DRAWING).name("SHEET");
  b.s.entity(61).as("l").name("L1").entity(61).as("free").name("L2");
  b.s.entity(RM_TYPE_DIMENSION, 1).as("d").name("D1");
  b.s.entity(RM_TYPE_DRAWING).as("dwg").name("SHEET");
  b.build();
  PART_import_modes_s modes = default_modes();
  modes.import_drawing_records = true;
  b.run(modes);
  EXPECT_EQ(name_of(b.s.tag("l")), "L1_1");
  EXPECT_EQ(name_of(b.s.tag("free")), "L2");
  EXPECT_EQ(name_of(b.s.tag("d")), "D1_1");
  EXPECT_EQ(name_of(b.s.tag("dwg")), "SHEET_1");
}

TEST(MergeNames, CannedLayoutKeepsItsNameAndIsMarkedDeletable) {
  Built b;
  b.t.entity(61).name("L1");
  b.s.entity(61).as("canned").name("L1");
  b.build();
  zjhost::views::layout_data(b.s.tag("canned")).canned = true;
  zjhost::views::layout_data(b.s.tag("canned")).cached = true;
  b.run();
  EXPECT_EQ(calls("LAYOUT_mark_layout_ok_for_delete").size(), 1u);
  EXPECT_EQ(calls("LAYOUT_delete_cache").size(), 1u);
  EXPECT_TRUE(calls("ES_declash_entity_name").empty());
  EXPECT_TRUE(gone(b.s.tag("canned")));  // the pass deletes canned layouts
}

TEST(MergeNames, OrdinateSetTakesTheFirstFreeNumberAndIsMarkedOutOfDate) {
  Built b;
  b.t.entity(RM_TYPE_DIMENSION, 18).name("ORD").entity(RM_TYPE_DIMENSION, 18).name("ORDINATE1");
  b.s.entity(RM_TYPE_DIMENSION, 18).as("o").name("ORD").entity(RM_TYPE_DIMENSION, 18).as("p").name("NEW");
  b.build();
  b.run();
  EXPECT_EQ(name_of(b.s.tag("o")), "ORDINATE2");
  EXPECT_EQ(name_of(b.s.tag("p")), "NEW");
  EXPECT_EQ(calls("at020").front(), "at020(&" + std::to_string(b.s.tag("o")) + ", \"ORDINATE2\")");
  EXPECT_EQ(calls("RM_set_out_of_date_state").size(), 2u);
  // The mark stays with the entities, to be asked back and saved with the part.
  EXPECT_EQ(RM_ask_out_of_date_state(b.s.tag("o")), 1);
  EXPECT_EQ(RM_ask_out_of_date_state(b.s.tag("p")), 1);
}

TEST(MergeNames, ClashingSketchesGetTheFirstFreeNumberFromZero) {
  Built b;
  b.t.entity(RM_TYPE_SKETCH).name("SK").entity(RM_TYPE_SKETCH).name("OTHER_0");
  b.s.entity(RM_TYPE_SKETCH).as("a").name("SK").entity(RM_TYPE_SKETCH).as("b").name("OTHER");
  b.s.entity(RM_TYPE_SKETCH).as("c").name("OTHER");
  b.build();
  b.run();
  EXPECT_EQ(name_of(b.s.tag("a")), "SK_0");
  EXPECT_EQ(name_of(b.s.tag("b")), "OTHER");  // the first of its name in the part
  EXPECT_EQ(name_of(b.s.tag("c")), "OTHER_1");
}

TEST(MergeNames, LongSketchNamesAreCutToFitAndARenameThatNeverWorksEnds) {
  Built b;
  const std::string long_name(30, 'X');
  b.t.entity(RM_TYPE_SKETCH).name(long_name).entity(RM_TYPE_SKETCH).name("SK");
  b.s.entity(RM_TYPE_SKETCH).as("long").name(long_name).entity(RM_TYPE_SKETCH).as("stuck").name("SK");
  b.build();
  zjhost::answers().push_int("SKET_rename_sketch", 0);
  for (int i = 0; i < 10000; ++i) zjhost::answers().push_int("SKET_rename_sketch", 5);
  b.run();
  EXPECT_EQ(name_of(b.s.tag("long")), std::string(28, 'X') + "_0");
  EXPECT_EQ(name_of(b.s.tag("stuck")), "SK");
  EXPECT_NE(zjhost::system_log().find("Sketch [" + std::to_string(b.s.tag("stuck")) + "] could not be renamed, name kept\n"),
            std::string::npos);
}

// A clashing name is cut by whole characters to fit, and each sketch's clash is
// judged against the names the renames before it left.
TEST(MergeNames, SketchRenamesCutWholeCharactersAndSeeEarlierRenames) {
  std::string accented = "a";
  for (int i = 0; i < 16; ++i) accented += "\xC3\xA9";  // 17 characters, 33 bytes
  {
    Built b;
    b.t.entity(RM_TYPE_SKETCH).name(accented);
    b.s.entity(RM_TYPE_SKETCH).as("sketch").name(accented);
    b.build();
    b.run();
    // 13 characters and "_0" are the most that fit in 30 bytes.
    EXPECT_EQ(name_of(b.s.tag("sketch")), accented.substr(0, 27) + "_0");
  }
  {
    // A name of a single-byte encoding loses one byte a step, also where the cut
    // ends in bytes that would read as a UTF-8 character.
    zjhost::testing::reset();
    const std::string single_byte = std::string(27, 'A') + "\xE2\x82\xAC\xB0";
    Built b;
    b.t.entity(RM_TYPE_SKETCH).name(single_byte);
    b.s.entity(RM_TYPE_SKETCH).as("sketch").name(single_byte);
    b.build();
    b.run();
    EXPECT_EQ(name_of(b.s.tag("sketch")), std::string(27, 'A') + "\xE2_0");
  }
  {
    // B clashes through C's view and goes; then C is the first sketch of the name and
    // owns the view of it.
    zjhost::testing::reset();
    Built b;
    b.s.entity(RM_TYPE_SKETCH).as("B").name("X").entity(RM_TYPE_SKETCH).as("C").name("X");
    b.s.entity(RM_TYPE_VIEW, 1).as("view").name("X");
    b.build();
    zjhost::views::set_owner(b.s.tag("view"), b.s.tag("C"));
    b.run();
    EXPECT_EQ(name_of(b.s.tag("B")), "X_0");
    EXPECT_EQ(name_of(b.s.tag("C")), "X");
  }
}

// The look-up by user name finds no sketch by an empty name, so an unnamed sketch is
// never the first of its name: every unnamed imported sketch clashes and is named, an
// unnamed view of the work part notwithstanding.
TEST(MergeNames, UnnamedSketchesClashAsTheLookUpByNameFindsNone) {
  Built b;
  b.t.entity(RM_TYPE_SKETCH).name("S1").entity(RM_TYPE_VIEW, 1).as("unnamed view");
  b.s.entity(RM_TYPE_SKETCH).as("u1").entity(RM_TYPE_SKETCH).as("u2").entity(RM_TYPE_SKETCH).as("s1").name("S1");
  b.build();
  zjhost::views::set_owner(b.t.tag("unnamed view"), b.s.tag("u1"));
  b.run();
  EXPECT_EQ(name_of(b.s.tag("u1")), "_0");
  EXPECT_EQ(name_of(b.s.tag("u2")), "_1");
  EXPECT_EQ(name_of(b.s.tag("s1")), "S1_0");
}

// The cut of a clashing name is found in one pass however long the name: a name of
// 300,000 characters, of one byte or of three, renames at once.
TEST(MergeNames, VeryLongClashingSketchNamesRenameQuickly) {
  struct Case {
    std::string character;
    std::size_t kept;  // characters that fit in 30 bytes with "_0"
  };
  const Case cases[] = {{"X", 28}, {"\xE2\x82\xAC", 9}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    std::string long_name;
    long_name.reserve(300000 * c.character.size());
    for (int i = 0; i < 300000; ++i) long_name += c.character;
    Built b;
    b.t.entity(RM_TYPE_SKETCH).name(long_name);
    b.s.entity(RM_TYPE_SKETCH).as("long").name(long_name);
    b.build();
    const auto start = std::chrono::steady_clock::now();
    b.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string expected;
    for (std::size_t i = 0; i < c.kept; ++i) expected += c.character;
    EXPECT_EQ(name_of(b.s.tag("long")), expected + "_0");
    EXPECT_LT(seconds, 5.0) << c.character.size() << "-byte characters";
  }
}

TEST(MergeViews, EqualViewReplacesTheImportedOneEverywhere) {
  Built b;
  b.t.entity(RM_TYPE_VIEW, 1).as("top").name("TOP");
  b.s.entity(RM_TYPE_VIEW, 1).as("v").name("TOP");
  b.s.entity(61).as("layout").name("LAY");
  b.s.entity(10, 1).as("pattern").link(rtc(88), 0, "v");
  b.s.entity(RM_TYPE_LINE).as("line");
  b.build();
  const tag_t top = b.t.tag("top"), v = b.s.tag("v");
  zjhost::views::view_data(top).type = 1;
  zjhost::views::view_data(v).type = 1;
  zjhost::views::layout_data(b.s.tag("layout")).views = {v, top};
  zjhost::views::set_dependent_view(b.s.tag("line"), v);
  zjhost::GlobalBlock* patern = zjhost::block("patern");
  patern->set_int(zjhost::kPaternCountOffset, 1);
  patern->set_tag(zjhost::kPaternFirstEntryOffset, b.s.tag("pattern"));
  b.run();
  EXPECT_TRUE(gone(v));
  EXPECT_EQ(zjhost::views::layout_data(b.s.tag("layout")).views, (std::vector<tag_t>{top, top}));
  EXPECT_EQ(zjhost::views::dependent_view(b.s.tag("line")), top);
  EXPECT_EQ(zjhost::testing::simple_tags(b.s.tag("pattern"), rtc(88)), std::vector<tag_t>{top});
  EXPECT_EQ(calls("ES_VIEW_copy_vmods").size(), 1u);
}

TEST(MergeViews, SameNameOtherMatrixIsRenamed) {
  Built b;
  b.t.entity(RM_TYPE_VIEW, 1).as("top").name("TOP");
  b.s.entity(RM_TYPE_VIEW, 1).as("v").name("TOP").entity(RM_TYPE_VIEW, 1).as("w").name("SIDE");
  b.build();
  zjhost::views::view_data(b.t.tag("top")).type = 1;
  zjhost::views::view_data(b.s.tag("v")).type = 1;
  zjhost::views::view_data(b.s.tag("v")).matrix[1] = 0.5;
  zjhost::views::view_data(b.s.tag("w")).type = 20;
  b.run();
  EXPECT_FALSE(gone(b.s.tag("v")));
  EXPECT_EQ(name_of(b.s.tag("v")), "TOP@1");
  EXPECT_EQ(name_of(b.s.tag("w")), "SIDE");
}

TEST(MergeViews, DeletedAndDemotedViews) {
  Built b;
  b.s.entity(RM_TYPE_VIEW, 1).as("drawing_view").name("DV").ints(rtc(1466), {1});
  b.s.entity(RM_TYPE_VIEW, 1).as("type0").name("T0");
  b.s.entity(RM_TYPE_VIEW, 1).as("member").name("MEMBER@2");
  b.s.entity(RM_TYPE_VIEW, 1).as("sheet").name("SHEET");
  b.build();
  zjhost::views::view_data(b.s.tag("drawing_view")).type = 1;
  zjhost::views::view_data(b.s.tag("member")).type = 3;
  zjhost::views::view_data(b.s.tag("member")).dedge_groups = {b.s.tag("type0")};
  zjhost::views::set_drafting_member(b.s.tag("member"), true);
  zjhost::views::view_data(b.s.tag("sheet")).type = 10;
  b.run();
  EXPECT_TRUE(gone(b.s.tag("drawing_view")));  // records of 1466 without drawing records
  EXPECT_TRUE(gone(b.s.tag("type0")));         // view type 0 without records of 1466
  EXPECT_TRUE(gone(b.s.tag("sheet")));         // a sheet view without records of 179
  const tag_t member = b.s.tag("member");
  EXPECT_FALSE(gone(member));
  EXPECT_EQ(VIEW_ask_type(member), 7);
  EXPECT_EQ(name_of(member), "MEMBER_X_");
}

TEST(MergeViews, CamerasGetValidNames) {
  Built b;
  b.s.entity(59).as("cam").name("MY CAM.1").entity(59).as("ok").name("FINE");
  b.build();
  b.run();
  EXPECT_EQ(name_of(b.s.tag("cam")), "MY_CAM_1");
  EXPECT_EQ(name_of(b.s.tag("ok")), "FINE");
  EXPECT_EQ(calls("Orv::Attr::UserName::Set").size(), 1u);
}

TEST(MergeViews, SketchMemberDependenceFollowsItsSketchView) {
  // Code 3: a dimension owned by a sketch in a view follows that view.
  Built b;
  b.t.entity(RM_TYPE_VIEW).as("work");
  b.s.entity(RM_TYPE_SKETCH).as("sketch").entity(RM_TYPE_DIMENSION, 1).as("dim").ints(rtc(986), {1});
  b.build();
  const tag_t dim = b.s.tag("dim"), sketch = b.s.tag("sketch");
  zjhost::views::set_work_view(b.t.tag("work"));
  zjhost::views::set_owner(dim, sketch);
  zjhost::modeling::set_sketch_of(dim, sketch);
  zjhost::answers().push_int("estt31", b.t.tag("work"));
  PART_import_modes_s modes = default_modes();
  modes.import_views = 0;
  b.run(modes);
  EXPECT_EQ(zjhost::views::dependent_view(dim), b.t.tag("work"));
  EXPECT_TRUE(zjhost::internal_errors().empty());
}

}  // namespace
