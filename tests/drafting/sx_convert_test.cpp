// Section-line steps of the version ladder: the oldest line record and leg numbers,
// segment int records, and the view dependence of section curves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drafting/sx.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::record_text;
using zjhost::testing::rtc;

// Builds the line record in its oldest form: 6 ints (1, 2, 3, 4, 2, 6) followed by 26 reals
// running from 1.5 to 26.5. Apart from int 5 the values follow their positions, so a word that is
// lost or shifted by the conversion shows up in the record text.
std::vector<Element> oldest_record() {
  std::vector<Element> e;
  // Int 5 is 2, which puts segments 1 and 2 on the first leg and segment 3 on the next.
  for (int i = 1; i <= 6; ++i) e.push_back(Element::Int(i == 5 ? 2 : i));
  for (int k = 1; k <= 26; ++k) e.push_back(Element::Real(k + 0.5));
  return e;
}

TEST(SxConvertSectionLineRecordsV16, OldestRecordMovesOnAndSegmentsGetTheirLegs) {
  // Int 5 of the line record names the last segment of the first leg: with 2 and
  // three segments the legs are 1, 1, 2; with 0 every segment is on leg 1.
  for (int last_of_first : {2, 0}) {
    SCOPED_TRACE(last_of_first);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(16);
    // The middle int starts at 0 and is the one the step fills with the leg number; the 7 and the
    // 9 around it must come through unchanged.
    for (const char* s : {"s1", "s2", "s3"}) b.entity(200).as(s).ints(152256, {7, 0, 9});
    b.entity(202).as("line");
    if (last_of_first == 2) {
      b.record(7230178, oldest_record());
    } else {
      // This record already has the newer layout, 7 ints and 26 reals, all zero. Int 5 is
      // therefore 0, and the step has only leg numbers to work out.
      std::vector<Element> e(7, Element::Int(0));
      for (int k = 0; k < 26; ++k) e.push_back(Element::Real(0));
      b.record(7298402, e);
    }
    // The links go on "line", the last entity declared, and their order is the segment order from
    // which the legs are counted.
    for (const char* s : {"s1", "s2", "s3"}) b.link(402740449, 0, s);
    b.build();
    tag_t line = b.tag("line");

    SX_convert_section_line_records_v16();

    EXPECT_TRUE(zjhost::rm::records(line, 7230178).empty());
    // In the zero case the record was there from the start, so a count of 1 also shows that the
    // step adds no second one.
    ASSERT_EQ(zjhost::rm::records(line, 7298402).size(), 1u);
    if (last_of_first == 2) {
      // The first 31 characters cover seven ints and the start of the first real. The old record
      // had six ints, so the expected "i:1" in seventh place is a word added by the conversion,
      // and "r:1" is the beginning of 1.5.
      std::string text = record_text(line, 7298402, 1);
      EXPECT_EQ(text.substr(0, 31), "i:1 i:2 i:3 i:4 i:2 i:6 i:1 r:1");
    }
    // Row 0 holds the legs for int 5 equal to 2, row 1 those for int 5 equal to 0; the columns are
    // s1, s2 and s3.
    const int legs[2][3] = {{1, 1, 2}, {1, 1, 1}};
    int k = 0;
    for (const char* s : {"s1", "s2", "s3"}) {
      EXPECT_EQ(record_text(b.tag(s), 152256, 1),
                "i:7 i:" + std::to_string(legs[last_of_first == 2 ? 0 : 1][k]) + " i:9")
          << s;
      ++k;
    }
  }
}

// The part version is 27 in both rounds, so the outcome can depend only on the global `revins`: at
// 27 the records are converted, at 28 they stay.
TEST(SxConvertType200RecordsV27, OldIntRecordBecomesTheNewOneWhileRevinsIsOld) {
  for (int rev : {27, 28}) {
    SCOPED_TRACE(rev);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(27);
    // Two old records with different values let the test tell which one feeds the new record: the
    // result starts with 5 and 6, from the first.
    b.entity(200).as("segment").ints(rtc(1324), {5, 6, 7, 8}).ints(rtc(1324), {1, 1, 1, 1});
    b.entity(200).as("bare");
    b.build();
    revins = rev;

    SX_convert_type200_records_v27();

    tag_t segment = b.tag("segment");
    if (rev == 27) {
      EXPECT_TRUE(zjhost::rm::records(segment, rtc(1324)).empty());
      // Only the first two ints carry over. The last two come out as 1 and 0, not as the 7 and 8
      // of the old record, and the second old record disappears as well.
      EXPECT_EQ(record_text(segment, rtc(1770), 1), "i:5 i:6 i:1 i:0");
    } else {
      EXPECT_EQ(zjhost::rm::records(segment, rtc(1324)).size(), 2u);
      EXPECT_TRUE(zjhost::rm::records(segment, rtc(1770)).empty());
    }
    // A segment without an old record must not be given a new one at either value of `revins`.
    EXPECT_TRUE(zjhost::rm::records(b.tag("bare"), rtc(1770)).empty());
  }
}

TEST(SxFixSectionMemberDependencies, CurvesWithoutAViewFollowTheirLineOrSection) {
  PartBuilder b;
  b.workPart().version(30);
  b.entity(60).as("view").entity(60).as("other_view");
  // The curves set to condemned here must be alive after the step, including those whose owner has
  // no view to give them.
  b.entity(3).as("free").state(RM_STATE_CONDEMNED);
  b.entity(3).as("placed");
  b.entity(3).as("edge_curve");
  b.entity(3).as("viewless_line_curve").state(RM_STATE_CONDEMNED);
  b.entity(3).as("viewless_edge_curve").state(RM_STATE_CONDEMNED);
  b.entity(200).as("segment").link(rtc(1356), 0, "free");
  b.entity(200).as("segment2").link(rtc(1356), 0, "placed");
  b.entity(200).as("no_curve");
  // The third segment has no curve link, so the step must pass over it and still treat the other
  // members of the line.
  b.entity(202).as("line").link(rtc(1358), 0, "segment").link(rtc(1358), 0, "segment2").link(rtc(1358), 0, "no_curve");
  b.entity(199).as("edge").link(rtc(1356), 0, "edge_curve");
  b.entity(198).as("section").link(rtc(1474), 0, "edge");
  // A line and a section that depend on no view.
  b.entity(200).as("viewless_segment").link(rtc(1356), 0, "viewless_line_curve");
  b.entity(202).as("viewless_line").link(rtc(1358), 0, "viewless_segment");
  b.entity(199).as("viewless_edge").link(rtc(1356), 0, "viewless_edge_curve");
  b.entity(198).as("viewless_section").link(rtc(1474), 0, "viewless_edge");
  b.build();
  // The views are given to the line and the section, not to their curves, so "free" and
  // "edge_curve" can get a view only through their owner. "placed" already has a different view,
  // which it must keep.
  ES_VDG_make_dependent(b.tag("line"), b.tag("view"));
  ES_VDG_make_dependent(b.tag("section"), b.tag("view"));
  ES_VDG_make_dependent(b.tag("placed"), b.tag("other_view"));

  SX_fix_section_member_dependencies();

  // Expected state of each curve after the step. `word5` and `dependent` are kept apart because
  // they can differ: a curve under an owner without a view gets word 5 set to 1 but no view
  // dependence, while "placed" is dependent and keeps word 5 at 0.
  struct Row {
    const char* curve;
    const char* view;  // null: none
    int word5;
    bool dependent;  // an owner without a view gives no dependence
  };
  const Row rows[] = {
      {"free", "view", 1, true},
      {"placed", "other_view", 0, true},
      {"edge_curve", "view", 1, true},
      {"viewless_line_curve", nullptr, 1, false},
      {"viewless_edge_curve", nullptr, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.curve);
    tag_t curve = b.tag(row.curve);
    EXPECT_EQ(ES_VDG_ask_first_view(curve), row.view == nullptr ? NULL_TAG : b.tag(row.view));
    EXPECT_EQ(ES_VDG_is_dependent(curve) != 0, row.dependent);
    int word = 5;
    int value = 0;
    rmrdsp(&curve, &word, &value);
    EXPECT_EQ(value, row.word5);
    // Checked for every row, so it covers both the curves that were condemned and those that were
    // not.
    EXPECT_EQ(RM_ask_entity_state(curve), RM_STATE_ALIVE);
  }
}

// Field 7 is copied to field 12 and field 8 to field 13 when the version passed in is 29; at 30
// both new fields stay empty.
TEST(SxCopySxlineFieldsV29, OldVectorsMoveToTheirNewFieldsBelowVersion30) {
  for (int version : {29, 30}) {
    SCOPED_TRACE(version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    b.entity(202).as("line");
    b.entity(202).as("unset");
    b.build();
    // The two vectors share no value, so a copy into the wrong target field would fail the
    // comparison.
    const double v7[2] = {1.5, -2.0};
    const double v8[2] = {0.25, 4.0};
    SX_set_sxline_field(b.tag("line"), 7, 2, v7);
    SX_set_sxline_field(b.tag("line"), 8, 2, v8);
    // Taken after the part and its fields are set up, so the later comparison counts just the
    // blocks left behind by the step and by the reads below.
    const std::size_t blocks = zjhost::live_blocks();

    SX_copy_sxline_fields_v29(version);

    // Reads a field into a vector. The host hands over an allocated array which the caller must
    // free; without the SM_free the block count at the end of the test would no longer match. An
    // empty field may leave the pointer null with a count of 0, which gives an empty vector.
    auto field = [](tag_t line, int f) {
      int n = 0;
      double* v = nullptr;
      SX_ask_sxline_field(line, f, &n, &v);
      std::vector<double> out(v, v + n);
      if (v != nullptr) SM_free(v);
      return out;
    };
    EXPECT_EQ(field(b.tag("line"), 12), version == 29 ? std::vector<double>({1.5, -2.0}) : std::vector<double>{});
    EXPECT_EQ(field(b.tag("line"), 13), version == 29 ? std::vector<double>({0.25, 4.0}) : std::vector<double>{});
    // A line whose fields 7 and 8 were never set must not gain a new field, even at version 29.
    EXPECT_TRUE(field(b.tag("unset"), 12).empty());
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST(SxConvertSectionLineRecordsV16, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  // The sweep learns which host calls to fail from one run without errors on this part. A branch
  // that the part does not lead the step into is therefore not tested, so a new branch in the step
  // needs matching data here.
  drafting_test::sweep_host_errors(
      [] {
        PartBuilder b;
        b.workPart().version(16);
        b.entity(200).as("s1").ints(152256, {7, 0, 9});
        b.entity(202).as("line").record(7230178, oldest_record()).link(402740449, 0, "s1");
        b.build();
      },
      [] { SX_convert_section_line_records_v16(); });
}

}  // namespace

namespace {

// Returns the texts of the noted reports in the order they were made, and checks on the way that
// each carries the section conversion's file name. A wrong file name fails the calling test but
// does not stop the collection.
std::vector<std::string> note_texts() {
  std::vector<std::string> out;
  for (const zjhost::Report& r : zjhost::notes()) {
    EXPECT_EQ(r.file, "varnel/no/ind/sx_convert");
    out.push_back(r.text);
  }
  return out;
}

// Counts exact matches only, so the leading space in some of the expected notes matters.
std::size_t count_text(const std::vector<std::string>& texts, const std::string& text) {
  std::size_t n = 0;
  for (const std::string& t : texts) n += t == text ? 1 : 0;
  return n;
}

// Section lines: "orphan" without a parent view and three section views (the first
// the work view, shown under sequence 4); "lonely" with neither parent nor section
// view; "nocut" with a parent view that cuts no solid and two section views; "cut"
// with a parent view and a cut solid.
PartBuilder build_validation_part() {
  PartBuilder b;
  b.workPart().version(28);
  // The drawing's link to "sheet_view" marks it as the drawing's own view, the one expected to
  // become the work view once "o1" is gone.
  b.entity(60, 10).as("sheet_view").entity(62).as("drawing").link(rtc(178), rtc(179), "sheet_view");
  b.entity(60, 1).as("parent").entity(70).as("solid");
  for (const char* v : {"o1", "o2", "o3", "n1", "n2", "c1"}) b.entity(60, 6).as(v);
  b.entity(202).as("orphan").entity(202).as("lonely");
  b.entity(202).as("orphan2");
  b.entity(202).as("nocut").link(rtc(1457), 0, "parent");
  b.entity(202).as("cut").link(rtc(1457), 0, "parent").link(rtc(1465), 0, "solid");
  b.build();
  // Section views are assigned after the build because the calls need the tags that it creates.
  zjhost::views::set_section_views(b.tag("orphan"), {b.tag("o1"), b.tag("o2"), b.tag("o3")});
  zjhost::views::set_section_views(b.tag("nocut"), {b.tag("n1"), b.tag("n2")});
  zjhost::views::set_section_views(b.tag("cut"), {b.tag("c1")});
  // A second line without parent sharing a view of the first: the view goes once.
  zjhost::views::set_section_views(b.tag("orphan2"), {b.tag("o2")});
  zjhost::views::set_current_drawing(b.tag("drawing"));
  // Maps each displayed view to its sequence number. "o3" is left out, so the part also has a
  // section view that is deleted without being on display.
  zjhost::views::display().active = {{b.tag("sheet_view"), 1}, {b.tag("o1"), 4}, {b.tag("o2"), 5}};
  // The work view is one that the step removes, which forces it to choose another one.
  zjhost::views::set_work_view(b.tag("o1"));
  return b;
}

}  // namespace

TEST(SxValidateSectionLines, LinesWithoutParentOrViewsGoAndViewsOfUncutLinesAreOutOfDate) {
  zjhost::testing::reset();
  PartBuilder b = build_validation_part();
  // The watch must be set before the step runs so that its delete calls are counted.
  zjhost::journal().watch("UPDATE_log_entity_to_delete");

  SX_validate_section_lines();

  const std::vector<std::string> notes = note_texts();
  // The three lines are "orphan", "lonely" and "orphan2". "lonely" lacks section views too, so it
  // also accounts for the single note checked next.
  EXPECT_EQ(count_text(notes, " A section line was deleted because it had no parent view."), 3u);
  EXPECT_EQ(count_text(notes, " A section line was deleted because it had no section view."), 1u);
  // "orphan" has three views and "orphan2" shares "o2" with it: four assignments, but three views
  // and three notes.
  EXPECT_EQ(count_text(notes, " A section view was deleted because its section line had no parent view."), 3u);
  EXPECT_EQ(count_text(notes, " A section view was marked out of date because the section line did not cut any solids."),
            2u);
  // The line with neither parent nor views and the shared view are logged once.
  EXPECT_EQ(zjhost::journal().count("UPDATE_log_entity_to_delete"), 6u);
  for (const char* gone : {"orphan", "lonely", "orphan2", "o1", "o2", "o3"})
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag(gone))) << gone;
  for (const char* stays : {"nocut", "cut", "n1", "n2", "c1"})
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag(stays))) << stays;
  EXPECT_EQ(SX_ask_status_of_sxview(b.tag("n1")), 1);
  EXPECT_EQ(SX_ask_status_of_sxview(b.tag("n2")), 1);
  // "c1" belongs to the line that has both a parent view and a cut solid, so its status must stay
  // 0.
  EXPECT_EQ(SX_ask_status_of_sxview(b.tag("c1")), 0);
  // The drawing's own view became the work view; the removed views left the display.
  EXPECT_EQ(DSS_VIEW_ask_work_view(), b.tag("sheet_view"));
  // The remaining view keeps its sequence number 1; entries 4 and 5 go with "o1" and "o2".
  EXPECT_EQ(zjhost::views::display().active, (std::map<tag_t, int>{{b.tag("sheet_view"), 1}}));
}

TEST(SxValidateSectionLines, SectionEdgeMembersOfACrosshatchFollowItsSectionView) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(28);
  b.entity(60, 6).as("sxview").entity(60, 1).as("other");
  // The type of the source decides whether a member moves: sources of type 199 count as section
  // edges, while one of type 3 does not.
  b.entity(199).as("edge_source").entity(3).as("plain_source");
  b.entity(3).as("m_edge").link(rtc(1357), 0, "edge_source");
  b.entity(3).as("m_plain").link(rtc(1357), 0, "plain_source");
  b.entity(3).as("m_elsewhere").link(rtc(1357), 0, "edge_source");
  b.entity(3).as("m_none");
  b.entity(14).as("boundary");
  for (const char* m : {"m_edge", "m_plain", "m_elsewhere", "m_none"}) b.link(rtc(176), rtc(177), m);
  // The section view is second in the list, behind an ordinary view, so the step cannot simply
  // take the first view of the crosshatch.
  b.entity(25, 6).as("xhatch").link(rtc(1382), 0, "other").link(rtc(1382), 0, "sxview").link(rtc(1328), 0, "boundary");
  // This crosshatch shares the boundary but lies in no section view. It comes later, so if it were
  // treated too, it could move the members into "other".
  b.entity(25, 6).as("in_model_view").link(rtc(1382), 0, "other").link(rtc(1328), 0, "boundary");
  b.build();
  // This member starts out in another view, to show that an existing dependence is replaced by the
  // section view and not kept.
  ES_VDG_make_dependent(b.tag("m_elsewhere"), b.tag("other"));

  SX_validate_section_lines();

  tag_t member = b.tag("m_edge");
  EXPECT_EQ(ES_VDG_ask_first_view(member), b.tag("sxview"));
  // Display word 5 is the view-dependent mark; it has to be set along with the dependence itself.
  int word = 5;
  int value = 0;
  rmrdsp(&member, &word, &value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ES_VDG_ask_first_view(b.tag("m_elsewhere")), b.tag("sxview"));
  EXPECT_EQ(ES_VDG_ask_first_view(b.tag("m_plain")), NULL_TAG);
  EXPECT_EQ(ES_VDG_ask_first_view(b.tag("m_none")), NULL_TAG);
}

TEST(SxValidateSectionLines, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  drafting_test::sweep_host_errors([] { build_validation_part(); }, [] { SX_validate_section_lines(); });
}

namespace {

// A section of a solid of colour 7 with edges: one without a curve, one whose curve
// has no view link (c1, colour 5), one whose curve names the view (c2, colour 7),
// then c3 (colour 300), c4 (colour -1, erased in the view).
PartBuilder build_edge_part(int solid_colour, bool with_view_link = true) {
  PartBuilder b;
  b.workPart().version(28);
  b.entity(60, 6).as("view");
  b.entity(70).as("solid").display(4, solid_colour);
  b.entity(3).as("c1").display(1, 2).display(2, 3).display(4, 5);
  // "c2" already has colour 7, the solid's colour in the first test, so there is nothing for the
  // step to change on it.
  b.entity(3).as("c2").display(4, 7);
  // The link is attached to "c2", the last entity declared, and is the only one in the part that
  // names the view. Without it the section's view cannot be found.
  if (with_view_link) b.link(rtc(25), rtc(24), "view");
  b.entity(3).as("c3").display(4, 300);
  b.entity(3).as("c4").display(4, -1);
  b.entity(199).as("bare");
  for (const char* c : {"c1", "c2", "c3", "c4"}) b.entity(199).as(std::string("e_") + c).link(rtc(1356), 0, c);
  b.entity(198).as("section").link(rtc(1462), 0, "solid").link(rtc(1474), 0, "bare");
  // The edge without a curve comes first and "c1" comes before "c2". The step must go on past the
  // first, and must know the view from "c2" by the time it edits "c1".
  for (const char* c : {"c1", "c2", "c3", "c4"}) b.link(rtc(1474), 0, std::string("e_") + c);
  b.entity(198).as("no_solid");
  // Two ways of having no solid, a missing link and a link holding the null tag, are expected to
  // give the same note.
  b.entity(198).as("null_solid").linkTag(rtc(1462), 0, NULL_TAG);
  b.build();
  // The two edits differ in every value, so the test can tell which is left: after the step one
  // edit remains and its first value is 1.
  zjhost::views::vde(b.tag("c1"), b.tag("view")).edits = {ES_VDE_edit_s{{1, 2, 3, 4, 5, 6, 7, 1}},
                                                          ES_VDE_edit_s{{9, 9, 9, 9, 9, 9, 9, 0}}};
  zjhost::views::vde(b.tag("c4"), b.tag("view")).erased = true;
  return b;
}

int colour_of(tag_t entity) {
  int word = 4;
  int value = 0;
  rmrdsp(&entity, &word, &value);
  return value;
}

}  // namespace

TEST(SxConvertSectionEdgeDisplay, EdgeCurvesTakeTheSolidColourAndKeepTheirOwnInTheSectionView) {
  zjhost::testing::reset();
  PartBuilder b = build_edge_part(7);
  tag_t view = b.tag("view");

  SX_convert_section_edge_display();

  // The notes are compared in order: the section with edges comes first and reports its bare edge,
  // then each section without a solid gives its own note.
  EXPECT_EQ(note_texts(), (std::vector<std::string>{"Section edge has no associated curve.",
                                                    "Section entity has no associated solid.",
                                                    "Section entity has no associated solid."}));
  EXPECT_EQ(colour_of(b.tag("c1")), 7);
  const zjhost::views::SectionDisplay& d = zjhost::views::vde(b.tag("c1"), view);
  ASSERT_TRUE(d.entire.has_value());
  // The first value, 5, is the colour "c1" had before it took the solid's 7; the view goes on
  // showing the curve in that colour.
  EXPECT_EQ(*d.entire, (std::array<int, 4>{5, 3, 2, 1}));
  ASSERT_EQ(d.edits.size(), 1u);
  EXPECT_EQ(d.edits[0].values[0], 1);
  // Already the solid's colour; a colour outside the palette gets no view edit;
  // erased in the view: untouched.
  EXPECT_FALSE(zjhost::views::vde(b.tag("c2"), view).entire.has_value());
  // The curve takes the solid's colour although its old colour, 300, cannot be kept as a view
  // edit.
  EXPECT_EQ(colour_of(b.tag("c3")), 7);
  EXPECT_FALSE(zjhost::views::vde(b.tag("c3"), view).entire.has_value());
  EXPECT_EQ(colour_of(b.tag("c4")), -1);
}

// Neither round has a view link, but the note about it appears only when the solid has colour 7:
// colour 0 ends the work on the section before the view is looked for.
TEST(SxConvertSectionEdgeDisplay, ColourZeroOrNoViewLinkLeavesTheCurvesAlone) {
  for (bool colour_zero : {true, false}) {
    SCOPED_TRACE(colour_zero);
    zjhost::testing::reset();
    PartBuilder b = build_edge_part(colour_zero ? 0 : 7, false);

    SX_convert_section_edge_display();

    EXPECT_EQ(colour_of(b.tag("c1")), 5);
    EXPECT_EQ(colour_of(b.tag("c3")), 300);
    EXPECT_FALSE(zjhost::views::vde(b.tag("c1"), b.tag("view")).entire.has_value());
    const std::vector<std::string> notes = note_texts();
    // One note stands for the whole section, although none of its four curves has a view link.
    EXPECT_EQ(count_text(notes, "Section edge curve has no view link."), colour_zero ? 0u : 1u);
  }
}

// A link that names no entity (a tag of a damaged part) is no solid and no curve: the
// section is noted as without a solid, the edge as without a curve, and a section-line
// segment whose curve link names nothing is passed over; the host is asked nothing
// about the missing entities (strict mode raises on such a call).
TEST(SxConvertSectionEdgeDisplay, LinksThatNameNoEntityAreNoSolidAndNoCurve) {
  constexpr tag_t kNoEntity = 99991;
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(30);
  b.entity(60, 6).as("view");
  b.entity(70).as("solid").display(4, 7);
  b.entity(199).as("edge").linkTag(rtc(1356), 0, kNoEntity);
  b.entity(198).as("section").link(rtc(1462), 0, "solid").link(rtc(1474), 0, "edge");
  b.entity(198).as("dangling_solid").linkTag(rtc(1462), 0, kNoEntity);
  b.entity(200).as("segment").linkTag(rtc(1356), 0, kNoEntity);
  b.entity(202).as("line").link(rtc(1358), 0, "segment");
  b.build();
  ES_VDG_make_dependent(b.tag("line"), b.tag("view"));
  // Guards the premise of the test: if an entity with this tag existed, the links would not be
  // dangling.
  ASSERT_FALSE(RM_is_entity(kNoEntity));

  SX_convert_section_edge_display();
  // This step meets the dangling curve link of the segment and must add no note, since the list
  // below holds only the two from the edge step.
  SX_fix_section_member_dependencies();

  EXPECT_EQ(note_texts(), (std::vector<std::string>{"Section edge has no associated curve.",
                                                    "Section entity has no associated solid."}));
}

TEST(SxConvertSectionEdgeDisplay, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  drafting_test::sweep_host_errors([] { build_edge_part(7); }, [] { SX_convert_section_edge_display(); });
}

namespace {

// A crosshatch of a section (with a solid on layer 20) lying in the model view and
// then its section view "sv" (a view of drawing "dwg", reference point (1, 1, 0),
// matrix: a quarter turn about z), linked by [25] to the old view, with three
// [1594] and two [798] records, a GENDAT record, one line of two segments, origin
// (3, 5, 0) and box corners (1, 1, 9), (2, 3, 9).
PartBuilder build_xhatch_part(double factor, bool with_moegv = true) {
  PartBuilder b;
  b.workPart().version(26);
  b.entity(55).as("sv_csys");
  b.entity(60, 6).as("sv").link(rtc(6), 0, "sv_csys");
  b.entity(60, 1).as("model").entity(60, 1).as("old");
  b.entity(62).as("dwg");
  b.entity(70).as("solid");
  b.entity(198).as("section").link(rtc(1462), 0, "solid");
  b.entity(3).as("line").reals(rtc(100), {1, 1, 2, 1}).reals(rtc(100), {2, 1, 2, 3});
  b.entity(25, 6).as("xhatch").link(rtc(1461), 0, "section");
  // The order matters: the section view is record 2 of this link, the record that a later test
  // overwrites with the null tag.
  b.link(rtc(1382), 0, "model").link(rtc(1382), 0, "sv");
  if (with_moegv) b.link(rtc(25), rtc(24), "old");
  b.link(rtc(6), 0, "sv_csys");
  for (int i = 0; i < 3; ++i) b.ints(rtc(1594), {i});
  for (int i = 0; i < 2; ++i) b.ints(rtc(798), {i});
  b.ints(rtc(42), {0}).link(rtc(44), 0, "line");
  // A crosshatch with a section but no view links; its one old record makes it visible if the step
  // touches it by mistake.
  b.entity(25, 6).as("no_views").link(rtc(1461), 0, "section").ints(rtc(1594), {1});
  b.build();
  for (const char* v : {"sv", "model", "old"}) zjhost::views::settings(b.tag(v));
  zjhost::rm::set_drawing_views(b.tag("dwg"), {b.tag("sv")});
  zjhost::views::set_part_to_drawing_factor(b.tag("dwg"), factor);
  // Row by row this gives x' = -y and y' = x, the turn that `mapped` uses for the expected points.
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  tag_t matrix = NULL_TAG;
  ES_create_matrix(quarter, &matrix);
  ES_set_matrix_of_entity(b.tag("sv"), matrix);
  // The crosshatch starts with "sv_csys" while the view has just been given the quarter-turn
  // matrix, so equal matrix tags after the step show that the crosshatch took over the view's.
  ES_set_matrix_of_entity(b.tag("xhatch"), b.tag("sv_csys"));
  double* ref = zjhost::views::settings(b.tag("sv")).reference_point;
  ref[0] = ref[1] = 1.0;
  const double origin[3] = {3, 5, 0};
  ANN_BASE_set_mapped_origin(b.tag("xhatch"), origin);
  const double box[2][3] = {{1, 1, 9}, {2, 3, 9}};
  ANN_set_box_corners(b.tag("xhatch"), box);
  return b;
}

// (p f - (1, 1, 0)) turned a quarter about z: (x, y) -> (-y, x).
std::vector<double> mapped(double x, double y, double f) { return {-(y * f - 1), x * f - 1, 0}; }

std::vector<double> as_vector(const double* p) { return {p[0], p[1], p[2]}; }

}  // namespace

TEST(SxConvertXhatch, TheCrosshatchMovesIntoItsSectionView) {
  for (double factor : {2.0, 0.0}) {
    SCOPED_TRACE(factor);
    zjhost::testing::reset();
    PartBuilder b = build_xhatch_part(factor);
    tag_t x = b.tag("xhatch");
    // A part-to-drawing factor of 0 is treated as 1, so the expected points are computed with 1.
    const double f = factor == 0.0 ? 1.0 : factor;

    SX_convert_xhatch();

    // The link to "old" is replaced by one to the section view, which in turn leaves the 1382
    // list, so that only "model" remains there.
    EXPECT_EQ(zjhost::testing::simple_tags(x, rtc(25)), std::vector<tag_t>{b.tag("sv")});
    EXPECT_EQ(zjhost::testing::simple_tags(x, rtc(1382)), std::vector<tag_t>{b.tag("model")});
    EXPECT_TRUE(zjhost::rm::records(x, rtc(1594)).empty());
    EXPECT_TRUE(zjhost::rm::records(x, rtc(798)).empty());
    EXPECT_EQ(ES_ask_blank_status(x), 1);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(x), ES_ask_matrix_tag_of_entity(b.tag("sv")));
    double origin[3];
    ANN_ask_origin(x, origin);
    // With factor 2 the origin (3, 5) scales to (6, 10), becomes (5, 9) relative to the reference
    // point and turns to (-9, 5). With factor 1 it ends at (-4, 2).
    EXPECT_EQ(as_vector(origin), mapped(3, 5, f));
    double box[2][3];
    ANN_ask_box_corners(x, box);
    // The corners were stored with z = 9 but are expected at z = 0. With factor 2 they become (-1,
    // 1) and (-5, 3): each corner is mapped by itself and they are not sorted again into lowest
    // and highest.
    EXPECT_EQ(as_vector(box[0]), mapped(1, 1, f));
    EXPECT_EQ(as_vector(box[1]), mapped(2, 3, f));
    double start[3];
    double end[3];
    ANN_LINE_ask_end_points(x, 1, 2, start, end);
    EXPECT_EQ(as_vector(start), mapped(2, 1, f));
    EXPECT_EQ(as_vector(end), mapped(2, 3, f));
    // The crosshatch without views is left as it was.
    EXPECT_EQ(zjhost::rm::records(b.tag("no_views"), rtc(1594)).size(), 1u);
    // Each point mapped with the zero factor says so.
    const std::vector<std::string> notes = note_texts();
    const std::string text = "Drawing " + std::to_string(b.tag("dwg")) + " has no valid part-to-drawing factor; 1 used.";
    // Seven points are mapped: the origin, two box corners and two end points for each of the two
    // line segments. The point shared by the segments is stored in both and counts twice.
    EXPECT_EQ(count_text(notes, text), factor == 0.0 ? 7u : 0u);
    EXPECT_EQ(notes.size(), count_text(notes, text));
  }
}

TEST(SxConvertXhatch, MissingLinksAreReportedAndLeaveTheCrosshatch) {
  zjhost::testing::reset();
  PartBuilder b = build_xhatch_part(1.0, false);

  SX_convert_xhatch();

  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Wrong MOEGV count in xhatch.");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/sx_convert");
  // Three old records and two view links are what the part was built with, so the step must find
  // the missing link before it changes anything here.
  EXPECT_EQ(zjhost::rm::records(b.tag("xhatch"), rtc(1594)).size(), 3u);
  EXPECT_EQ(zjhost::rm::records(b.tag("xhatch"), rtc(1382)).size(), 2u);
}

TEST(SxConvertXhatch, EachMissingPieceIsReportedByItsOwnText) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"null section view", "Section view not found for the xhatch on drawing."},
      {"view without csys", "CSYS not found for the section view."},
      {"crosshatch without csys", "CSYS not found for the xhatch."},
      {"no gendat", "Missing GENDAT link in xhatch."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b = build_xhatch_part(1.0);
    tag_t x = b.tag("xhatch");
    tag_t sv = b.tag("sv");
    const std::string name = c.name;
    // Removes all records of one code from an entity. The host routine takes its arguments by
    // pointer, hence the local copy of the code.
    auto drop = [](tag_t e, int index) {
      int code = rtc(index);
      rm221(&e, &code);
    };
    // Overwrites record 2, the link to the section view, with the null tag. The record itself
    // stays, so this tests a null link and not a missing one.
    if (name == "null section view") {
      int code = rtc(1382);
      int one_way = 0;
      int record = 2;
      tag_t none = NULL_TAG;
      rm434(&x, &code, &one_way, &record, &none);
    }
    if (name == "view without csys") drop(sv, 6);
    if (name == "crosshatch without csys") drop(x, 6);
    if (name == "no gendat") drop(x, 42);

    SX_convert_xhatch();

    ASSERT_EQ(zjhost::internal_errors().size(), 1u);
    EXPECT_EQ(zjhost::internal_errors()[0].text, c.text);
    EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/sx_convert");
  }
}

TEST(SxConvertXhatch, LayerFollowsTheViewMask) {
  // Layer 3 is shown by the display but not by the view, which shows layer 20 of the
  // section's solid: the crosshatch moves to layer 20. Layer 4, hidden by the display
  // and shown by the view: the crosshatch is blanked.
  for (int layer : {3, 4}) {
    SCOPED_TRACE(layer);
    zjhost::testing::reset();
    PartBuilder b = build_xhatch_part(1.0);
    tag_t x = b.tag("xhatch");
    ES_set_layer(x, layer);
    ES_set_layer(b.tag("solid"), 20);
    // Bit n - 1 of the first word stands for layer n: `1 << 3` is layer 4 and `1 << 19` is layer
    // 20. The display mask below uses `1 << 2`, layer 3.
    const int view_mask[8] = {(1 << 3) | (1 << 19), 0, 0, 0, 0, 0, 0, 0};
    VIEW_set_layer_mask(b.tag("sv"), 8, view_mask);
    zjhost::views::set_current_layer_mask({1 << 2, 0, 0, 0, 0, 0, 0, 0});
    int word = 6;
    int zero = 0;
    rmwdsp(&x, &word, &zero);
    // No old records: only the layer rule can blank it.
    int c = rtc(1594);
    rm221(&x, &c);
    c = rtc(798);
    rm221(&x, &c);

    SX_convert_xhatch();

    // Layer 3 gives way to the solid's layer 20 and the crosshatch stays visible; on layer 4 it
    // keeps its layer and is blanked instead.
    EXPECT_EQ(ES_ask_layer(x), layer == 3 ? 20 : 4);
    EXPECT_EQ(ES_ask_blank_status(x), layer == 3 ? 0 : 1);
  }
}

TEST(SxConvertXhatch, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  drafting_test::sweep_host_errors([] { build_xhatch_part(2.0); }, [] { SX_convert_xhatch(); });
}
