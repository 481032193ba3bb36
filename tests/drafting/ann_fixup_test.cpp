// V10 drafting record fix-ups: one entity per rule on a version-19 part, the part's
// preference and arrowhead defaults, and the old dimension parameter record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_old_data.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

bool logged(tag_t e) { return UPDATE_is_entity_logged_to_delete(e); }
// Takes the index and turns it into a record code with rtc, so callers must not pass a code that
// has already been through rtc.
std::size_t count_of(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }
// Reads n ints from record 1, starting at item 1, as the host numbers both from one. The record
// has to exist, which is why the test that expects a newly made record asserts its count before
// reading.
std::vector<int> ints_of(tag_t e, int index, int n) {
  std::vector<int> out(static_cast<std::size_t>(n));
  int c = rtc(index), record = 1, item = 1;
  rm422(&e, &c, &record, &item, &n, out.data());
  return out;
}

// The customer defaults: triple words 210 + k hold 100 + k, the default colour 7.
void set_defaults() {
  // Offsets are in bytes: int word 210 sits at 4 * 210 = 840 and the default colour, word 234, at
  // 936. The values 100 + k differ from one another, so an expected 113 can only have come from
  // word 223.
  zjhost::GlobalBlock* cdcom = zjhost::block("cdcom");
  for (int k = 0; k < 18; ++k) cdcom->set_int(840 + 4 * static_cast<std::size_t>(k), 100 + k);
  cdcom->set_int(936, 7);
  // The real at 224 is the default arrowhead angle in radians: the preference test expects 0.5 *
  // 57.2958, about 28.65 degrees.
  cdcom->set_real(216, 0.25);
  cdcom->set_real(224, 0.5);
  // A length scale of 4.0. It differs from 1 so that a default length left unscaled would show in
  // the expected values.
  zjhost::block("acom")->set_real(1040, 4.0);
  zjhost::block("acom")->set_real(184, 0.125);
}

// The old layout is 32 ints followed by 14 reals, so the reals run from item 33 to item 46 with
// the values 0.5 to 7.0.
std::vector<Element> old_dim_parameters() {
  std::vector<Element> e;
  for (int k = 1; k <= 32; ++k) e.push_back(Element::Int(k));
  for (int k = 1; k <= 14; ++k) e.push_back(Element::Real(k * 0.5));
  return e;
}

// The conversion replaces the records of index 1362 with a single one of index 1576. An entity
// without an old record has to come through unchanged.
TEST(AnnConvertDimensionParmRecord, OldParametersBecomeThePreferenceRecord) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(18);
  // The same record is stored twice, so the later count of one shows that duplicates collapse
  // instead of being converted one by one.
  b.entity(26, 1).as("dim").record(rtc(1362), old_dim_parameters()).record(rtc(1362), old_dim_parameters());
  b.entity(26, 1).as("new");
  b.build();
  const tag_t dim = b.tag("dim");
  ann_convert_dimension_parm_record(dim);
  EXPECT_EQ(count_of(dim, 1362), 0u);
  ASSERT_EQ(count_of(dim, 1576), 1u);
  // The 32 old ints keep their places and two zeros are added after them, which makes 34 ints and
  // moves the first real from item 33 to item 35.
  EXPECT_EQ(ints_of(dim, 1576, 34), [] {
    std::vector<int> v;
    for (int k = 1; k <= 32; ++k) v.push_back(k);
    v.push_back(0);
    v.push_back(0);
    return v;
  }());
  double reals[14];
  int c = rtc(1576), record = 1, item = 35, n = 14;
  tag_t d = dim;
  rm423(&d, &c, &record, &item, &n, reals);
  for (int k = 0; k < 14; ++k) EXPECT_EQ(reals[k], (k + 1) * 0.5) << k;
  // The dump has to be taken before the call, since it is the reference for the comparison that
  // follows.
  const std::string untouched = zjhost::testing::dump_entity(b.tag("new"));
  ann_convert_dimension_parm_record(b.tag("new"));
  EXPECT_EQ(zjhost::testing::dump_entity(b.tag("new")), untouched);
}

// Three notes cover the count rule for index 1180: none becomes one, three become one, and the
// text colour of a note is copied into its 1194 record.
TEST(AnnFixupPart, NotesGetOneColourFontWidthRecordAndTheirTextColour) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(19);
  b.entity(25, 1).as("bare");
  // The three records are filled with 1, 2 and 3, so the nine ones expected later prove that the
  // first record is the survivor.
  b.entity(25, 1).as("three").ints(rtc(1180), {1, 1, 1, 1, 1, 1, 1, 1, 1});
  b.ints(rtc(1180), {2, 2, 2, 2, 2, 2, 2, 2, 2}).ints(rtc(1180), {3, 3, 3, 3, 3, 3, 3, 3, 3});
  b.entity(25, 1).as("coloured").ints(rtc(1180), {1, 1, 1, 1, 1, 1, 1, 1, 1});
  b.record(rtc(1194), {Element::Int(1), Element::Int(2), Element::Int(3), Element::Int(4), Element::Int(5),
                       Element::Int(6), Element::Real(0.5), Element::Real(1.5), Element::Real(2.5),
                       Element::Real(3.5)});
  b.build();
  set_defaults();
  drafting::add_text(b.tag("coloured"), drafting::TextSpec{});
  // The struct is zeroed first, so colour is the one field with a value. The 9 differs from the 4
  // stored as int 4 of the 1194 record, which makes the overwrite visible.
  ANN_TEXT_parms_s parms{};
  parms.colour = 9;
  ANN_TEXT_set_text_parms(b.tag("coloured"), 1, &parms);

  ann_fixup_part();

  EXPECT_EQ(count_of(b.tag("bare"), 1180), 1u);
  ASSERT_EQ(count_of(b.tag("three"), 1180), 1u);
  EXPECT_EQ(ints_of(b.tag("three"), 1180, 9), std::vector<int>(9, 1));
  ASSERT_EQ(count_of(b.tag("coloured"), 1194), 1u);
  // Int 4 changes from 4 to 9. The other five ints and the four reals must keep both value and
  // position.
  EXPECT_EQ(zjhost::testing::record_text(b.tag("coloured"), rtc(1194), 1),
            "i:1 i:2 i:3 i:9 i:5 i:6 r:0.5 r:1.5 r:2.5 r:3.5");
}

// For the 25/6 entities the presence of a record of index 42 decides: without one the entity is
// logged to delete, with one it stays. The subtype 11 and 13 entities check duplicate removal and
// the repair of a single int.
TEST(AnnFixupPart, CrosshatchesAndAidsOfSubtypes11To13) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(19);
  b.entity(3).as("target");
  b.entity(25, 6).as("lost");
  // The links attach to the entity added last, which is the one labelled lost. Three identical
  // links are made so that the pass has two to remove.
  for (int k = 0; k < 3; ++k) b.link(rtc(1382), rtc(1383), "target");
  b.entity(25, 6).as("sectioned").ints(rtc(42), {1});
  b.entity(25, 11).as("eleven").ints(rtc(1222), {1, 0, 0, 0, 0}).ints(rtc(1222), {2, 0, 0, 0, 0});
  b.ints(rtc(1222), {3, 0, 0, 0, 0});
  // The three centre entities differ in int 4 alone: 0 and 217 are both replaced by 7, the default
  // colour from set_defaults, while 5 is kept.
  b.entity(25, 13).as("centre0").ints(rtc(1364), {1, 2, 3, 0, 5, 6});
  b.entity(25, 13).as("centre5").ints(rtc(1364), {1, 2, 3, 5, 5, 6});
  b.entity(25, 13).as("centre217").ints(rtc(1364), {1, 2, 3, 217, 5, 6});
  b.build();
  set_defaults();

  ann_fixup_part();

  const tag_t lost = b.tag("lost");
  EXPECT_EQ(count_of(lost, 1382), 1u);
  ASSERT_EQ(count_of(lost, 42), 1u);
  // The entity is given a filled-in default record although it is also logged to delete, so both
  // results are checked. A dash in the text stands for an item that is not an int or a real.
  EXPECT_EQ(zjhost::testing::record_text(lost, rtc(42), 1),
            "i:1 r:0 r:0 r:1 r:1 - - - - - - - - - - - - r:0 r:0 r:0");
  EXPECT_TRUE(logged(lost));
  EXPECT_FALSE(logged(b.tag("sectioned")));
  EXPECT_EQ(count_of(b.tag("eleven"), 1222), 1u);
  EXPECT_EQ(ints_of(b.tag("centre0"), 1364, 6)[3], 7);
  EXPECT_EQ(ints_of(b.tag("centre5"), 1364, 6)[3], 5);
  EXPECT_EQ(ints_of(b.tag("centre217"), 1364, 6)[3], 7);
}

// Zero words are filled in one at a time, so a nonzero word next to a zero keeps its value. Both
// entities also carry surplus 1372 records that must shrink to one.
TEST(AnnFixupPart, ZeroColourFontWidthWordsTakeTheDefaults) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(19);
  // The second triple is all zero and takes 106, 107 and 108. In the third only the middle word is
  // zero, so it becomes 4, 113, 6.
  b.entity(25, 3).as("aid").ints(rtc(1180), {1, 2, 3, 0, 0, 0, 4, 0, 6});
  b.ints(rtc(1372), {1}).ints(rtc(1372), {2}).ints(rtc(1372), {3});
  // Here the 18 words map one to one onto the default words: the zero at position k, counted from
  // 0, becomes 100 + k, for example 101 at position 1 and 117 at position 17.
  b.entity(26, 1).as("dim").ints(rtc(1184), {1, 0, 3, 0, 5, 0, 7, 0, 9, 0, 11, 0, 13, 0, 15, 0, 17, 0});
  b.ints(rtc(1372), {1}).ints(rtc(1372), {2});
  b.build();
  set_defaults();

  ann_fixup_part();

  // The aid's triples take default triples 1, 3 and 5 (ints 210, 216 and 222 on).
  EXPECT_EQ(ints_of(b.tag("aid"), 1180, 9), (std::vector<int>{1, 2, 3, 106, 107, 108, 4, 113, 6}));
  EXPECT_EQ(ints_of(b.tag("dim"), 1184, 18),
            (std::vector<int>{1, 101, 3, 103, 5, 105, 7, 107, 9, 109, 11, 111, 13, 113, 15, 115, 17, 117}));
  EXPECT_EQ(count_of(b.tag("aid"), 1372), 1u);
  EXPECT_EQ(count_of(b.tag("dim"), 1372), 1u);
}

// Most entities come in pairs, one that meets the rule for its type and one that breaks it, so
// that each deletion has a counterpart that must survive.
TEST(AnnFixupPart, DraftPointsSubtypeZeroAidsAndOtherEntities) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(19);
  b.entity(25, 0).as("old");
  b.entity(42, 0).as("general").ints(rtc(102), {1});
  b.entity(53, 16).as("condemned").state(2).ints(rtc(88), {1}).ints(rtc(88), {2});
  b.entity(53, 16).as("alive").ints(rtc(88), {1});
  b.entity(201).as("whole").ints(rtc(1356), {1}).ints(rtc(1458), {1});
  b.entity(201).as("half").ints(rtc(1356), {1});
  b.entity(60).as("view");
  b.entity(60).as("fonted").display(3, 2);
  b.entity(62).as("empty");
  b.entity(62).as("drawing").link(rtc(10), rtc(11), "fonted");
  b.build();
  set_defaults();
  const tag_t orphan = drafting::add_draft_point(CONTEXT_ask_work_part(), {1}, {0, 0, 0}, {});
  const tag_t used = drafting::add_draft_point(CONTEXT_ask_work_part(), {1}, {0, 0, 0}, {});
  // The queued answers are used in order: the first draft point gets 0 and is logged to delete,
  // the second gets 2 and stays. Swapping the two add_draft_point calls or the two answers would
  // turn the result round.
  zjhost::answers().push_int("rm504", 0);
  zjhost::answers().push_int("rm504", 2);
  zjhost::journal().watch("RM_change_entity_class");

  ann_fixup_part();

  EXPECT_TRUE(logged(b.tag("old")));
  EXPECT_TRUE(logged(orphan));
  EXPECT_FALSE(logged(used));
  EXPECT_EQ(count_of(orphan, 1180), 0u);  // a draft point gets no colour-font-width fix
  EXPECT_EQ(zjhost::journal().count("RM_change_entity_class"), 1u);
  EXPECT_EQ(count_of(b.tag("condemned"), 88), 0u);
  EXPECT_TRUE(logged(b.tag("condemned")));
  EXPECT_EQ(count_of(b.tag("alive"), 88), 1u);
  EXPECT_FALSE(logged(b.tag("alive")));
  EXPECT_FALSE(logged(b.tag("whole")));
  EXPECT_TRUE(logged(b.tag("half")));
  // An entity built without display data ends up with line font 1, while the font 2 given to the
  // other one is kept.
  EXPECT_EQ(ES_ask_line_font(b.tag("view")), 1);
  EXPECT_EQ(ES_ask_line_font(b.tag("fonted")), 2);
  EXPECT_TRUE(logged(b.tag("empty")));
  EXPECT_FALSE(logged(b.tag("drawing")));
}

// The first view is dropped when the layout is named !DRAWING and no drawing links to that view.
// The layout L1 holds an unlinked view too, but its name keeps it out of the rule.
TEST(AnnFixupPart, DrawingLayoutsLoseAFirstViewOfNoDrawing) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(19);
  b.entity(60).as("stray");
  b.entity(60).as("sheet");
  b.entity(60).as("other");
  b.entity(62).as("drawing").link(rtc(178), rtc(179), "sheet");
  b.entity(61).as("strays").name("!DRAWING");
  b.entity(61).as("sheets").name("!DRAWING");
  b.entity(61).as("plain").name("L1");
  b.build();
  // The view lists hold tags, which are available once build has run, so they cannot be set while
  // the entities are being described.
  zjhost::views::layout_data(b.tag("strays")).views = {b.tag("stray"), b.tag("other")};
  zjhost::views::layout_data(b.tag("sheets")).views = {b.tag("sheet")};
  zjhost::views::layout_data(b.tag("plain")).views = {b.tag("other")};

  ann_fixup_part();

  EXPECT_EQ(zjhost::views::layout_data(b.tag("strays")).views, std::vector<tag_t>{b.tag("other")});
  EXPECT_TRUE(logged(b.tag("stray")));
  EXPECT_EQ(zjhost::views::layout_data(b.tag("sheets")).views, std::vector<tag_t>{b.tag("sheet")});
  EXPECT_FALSE(logged(b.tag("sheet")));
  EXPECT_FALSE(logged(b.tag("other")));
}

// A value takes its default when it is zero or within a tiny distance of zero, as the 1e-9 and
// 1e-12 case shows; other values stay, apart from the negative fill distance.
TEST(AnnFixupPart, PreferencesAndArrowheadSettingsTakeTheirDefaults) {
  struct Case {
    double arrow, fill, angle;
    double want_arrow, want_fill, want_angle;
  };
  const double default_angle = 0.5 * 57.29577951308235;
  for (const Case& c : {Case{0, 0, 0, 0.5, 1.0, default_angle}, Case{2, 3, 30, 2, 3, 30},
                        Case{-1e-9, 1e-9, 1e-12, 0.5, 1.0, default_angle},
                        // A negative arrow size keeps its size; a negative fill distance takes the default.
                        Case{-2, -5, 30, -2, 1.0, 30}}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(19);
    b.build();
    set_defaults();
    zjhost::GlobalBlock* dmcfwp = zjhost::block("dmcfwp");
    // Even words start at zero and must become 100 + k. Odd words start at 50 + k, for instance 51
    // for k = 1, and must not change.
    for (int k = 0; k < 18; ++k) dmcfwp->set_int(128 + 4 * static_cast<std::size_t>(k), k % 2 == 0 ? 0 : 50 + k);
    // The colour word starts at 300 and is expected to end as the default 7, so this rule replaces
    // some nonzero values as well.
    dmcfwp->set_int(224, 300);
    ANN_GBL_set_symbol_arrow_size(c.arrow);
    ANN_GBL_set_arrowhead_fill_distance(c.fill);
    ANN_GBL_set_arrowhead_angle(c.angle);

    ann_fixup_part();

    for (int k = 0; k < 18; ++k)
      EXPECT_EQ(dmcfwp->get_int(128 + 4 * static_cast<std::size_t>(k)), k % 2 == 0 ? 100 + k : 50 + k) << k;
    EXPECT_EQ(dmcfwp->get_int(224), 7);
    EXPECT_DOUBLE_EQ(ANN_GBL_ask_symbol_arrow_size(), c.want_arrow);
    EXPECT_DOUBLE_EQ(ANN_GBL_ask_arrowhead_fill_distance(), c.want_fill);
    EXPECT_DOUBLE_EQ(ANN_GBL_ask_arrowhead_angle(), c.want_angle);
  }
}

// The build step is passed as a function so that the sweep can set up the part itself. Its
// entities lack records or hold zero words, which leads the pass into its repair branches, where
// host calls can fail.
TEST(AnnFixupPart, HostErrorsReachTheCaller) {
  const auto build = [] {
    PartBuilder b;
    b.workPart().version(19);
    b.entity(26, 1).record(rtc(1362), old_dim_parameters()).ints(rtc(1184), std::vector<int>(18, 0));
    b.entity(25, 1);
    b.entity(25, 6).ints(rtc(1180), std::vector<int>(9, 0));
    b.entity(62);
    b.entity(60);
    b.entity(201);
    b.build();
    set_defaults();
  };
  drafting_test::sweep_host_errors(build, [] { ann_fixup_part(); });
}

}  // namespace
