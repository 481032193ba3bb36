// Section lines in the drafting conversion: line and segment classes with hinge
// lines, rotation and attach points; aligned sections; hidden sections; parent views,
// old fields, break lines and pictorial lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drafting/sx.h"
#include "step_faults.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

void set_kind(tag_t line, double kind) { SX_set_sxline_field(line, 0, 1, &kind); }
void set_class(tag_t entity, Orv::OM::ClassId cls) { RM_change_entity_class(entity, cls, -1, nullptr); }
Orv::OM::ClassId class_of(tag_t entity) { return RM_ask_entity_of_tag(entity)->GetClassId(); }
void set_segment_kind(tag_t segment, int kind, int fourth = 0) {
  SX_sxseg_data_s d{{kind, 0, 0, fourth, 0, 0}};
  SX_set_sxseg_data(segment, &d);
}
tag_t made_object(Orv::OM::Object* o) { return o == nullptr ? NULL_TAG : OM_ask_object_tag(o); }
std::size_t records(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }

// "aligned" (kind 3) with a parent view, a rotation object and a hinge object and
// three segments: "cut" (curve, no association, kind 2, flag 5), "bare" (no curve)
// and "arrow" (curve in the retained colour, associated to "target", kind 1).
// "stepped" (kind 2, no parent view) has two draft points at one place; "odd" has
// kind 9; "simple" is already a simple line of subtype 0 with notes; "generic" an
// old generic line with notes and reals.
PartBuilder build_lines_part() {
  PartBuilder b;
  b.workPart().version(33);
  b.entity(60, 1).as("view");
  b.entity(2).as("rotation").entity(3).as("hinge").entity(2).as("target").entity(2).as("note");
  // The second display value is the colour: 9 on "c_arrow" is the value made the retained colour
  // further down, which is what lets the conversion recolour it.
  b.entity(3).as("c_cut").entity(3).as("c_arrow").display(3, 9);
  // Both points lie at (1, 1, 0), so the difference between them is zero and gives no direction
  // for a hinge line.
  b.entity(25, 37).as("p1").simpleReals(rtc(2), {1, 1, 0}).entity(25, 37).as("p2").simpleReals(rtc(2), {1, 1, 0});
  b.entity(200).as("cut").link(rtc(1356), 0, "c_cut");
  b.entity(200).as("bare");
  b.entity(200).as("arrow").link(rtc(1356), 0, "c_arrow").link(rtc(1726), rtc(1727), "target");
  b.entity(202).as("aligned").display(4, 44).link(rtc(1457), 0, "view");
  // The order of these two links matters: the first association is expected to become the rotation
  // point and the second the hinge line.
  b.link(rtc(1726), rtc(1727), "rotation").link(rtc(1726), rtc(1727), "hinge");
  for (const char* s : {"cut", "bare", "arrow"}) b.link(rtc(1358), 0, s);
  b.entity(202).as("stepped").link(rtc(1726), rtc(1727), "p1").link(rtc(1726), rtc(1727), "p2");
  b.entity(202).as("odd");
  b.entity(202).as("simple");
  b.entity(202).as("generic");
  b.build();
  set_kind(b.tag("aligned"), 3);
  set_kind(b.tag("stepped"), 2);
  set_kind(b.tag("odd"), 9);
  set_kind(b.tag("simple"), 1);
  set_kind(b.tag("generic"), 4);
  const double h[2] = {0.5, -0.25};
  // These two reals are the fallback for the stepped line, whose draft points coincide; they come
  // back as the direction (0.5, -0.25, 0).
  SX_set_sxline_field(b.tag("stepped"), 12, 2, h);
  set_segment_kind(b.tag("cut"), 2, 5);
  set_segment_kind(b.tag("bare"), 2);
  set_segment_kind(b.tag("arrow"), 1);
  // The first three values are the curve's start, (4, 5, 0), where the attach point of "cut" is
  // expected; (6, 5, 0) must not turn up there.
  zjhost::ev::set_old_data(b.tag("c_cut"), {4, 5, 0, 6, 5, 0});
  zjhost::annot::set_retained_cfw(b.part(), 9, 1, 1);
  const tag_t notes[2] = {b.tag("note"), b.tag("note")};
  const double reals[SX_LINE_REALS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (const char* l : {"simple", "generic"}) {
    // "simple" starts in the class that its kind 1 leads to, while "generic" starts in the general
    // line class and still has to move to the class for its kind 4.
    set_class(b.tag(l), std::string(l) == "simple" ? SX_simple_lineClassId : SX_lineClassId);
    Orv::OM::Object* o = RM_ask_entity_of_tag(b.tag(l));
    OM__log(o);
    OM_set_tags(o, SX_line::sxln_notesAttId, 0, 2, notes);
    OM_set_reals(o, SX_line::realsAttId, 0, SX_LINE_REALS, reals);
  }
  return b;
}

}  // namespace

TEST(SxConvertSectionLines, LinesAndSegmentsTakeTheirClassesAndAssociativePoints) {
  zjhost::testing::reset();
  PartBuilder b = build_lines_part();
  tag_t aligned = b.tag("aligned");

  SX_convert_section_lines(b.rmPart());

  EXPECT_EQ(class_of(aligned), SX_aligned_lineClassId);
  EXPECT_EQ(class_of(b.tag("stepped")), SX_stepped_lineClassId);
  EXPECT_EQ(class_of(b.tag("cut")), SX_cut_segmentClassId);
  EXPECT_EQ(class_of(b.tag("arrow")), SX_arrow_segmentClassId);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("bare")));
  // The rotation point stands for the first association, mapped into the parent
  // view; the hinge runs along the second; both associations are gone.
  Orv::OM::Object* line = RM_ask_entity_of_tag(aligned);
  const zjhost::so::MadeOf rotation = zjhost::so::made_of(made_object(
      static_cast<Orv::OM::Object*>(OM_ask_pointer(line, SX_aligned_line::rotation_pointAttId))));
  EXPECT_EQ(rotation.maker, "ASSOC_view_mapped_pointFactory::create");
  ASSERT_EQ(rotation.tags.size(), 2u);
  // The factory's first input is itself a made object; asking made_of again shows that it was
  // built from "rotation" and nothing else.
  EXPECT_EQ(zjhost::so::made_of(rotation.tags[0]).tags, std::vector<tag_t>{b.tag("rotation")});
  EXPECT_EQ(rotation.tags[1], b.tag("view"));
  const zjhost::so::MadeOf hinge = zjhost::so::made_of(OM_ask_tag(line, SX_line::hinge_lineAttId));
  EXPECT_EQ(hinge.maker, "DIRR_create_line");
  EXPECT_EQ(hinge.tags, std::vector<tag_t>{b.tag("hinge")});
  EXPECT_EQ(records(aligned, 1726), 0u);
  // The cut segment is attached at a new condemned point at its curve's start in the
  // model; its flag is cleared. The arrow segment's curve in the retained colour takes
  // the line's colour.
  const zjhost::so::MadeOf cut_point = zjhost::so::made_of(made_object(static_cast<Orv::OM::Object*>(
      OM_ask_pointer(RM_ask_entity_of_tag(b.tag("cut")), SX_segment::attach_pointAttId))));
  ASSERT_EQ(cut_point.tags.size(), 2u);
  EXPECT_EQ(RM_ask_entity_state(cut_point.tags[0]), RM_STATE_CONDEMNED);
  EXPECT_EQ(zjhost::testing::record_text(cut_point.tags[0], 0xC0C1060, 1), "r:4 r:5 r:0");
  SX_sxseg_data_s data;
  SX_ask_sxseg_data(b.tag("cut"), &data);
  EXPECT_EQ(data.values[3], 0);
  tag_t curve = b.tag("c_arrow");
  // Word 2 selects the colour; the curve started with 9 and should now have 44, the colour of
  // "aligned", which links to the segment.
  int word = 2;
  int colour = 0;
  rmrdsp(&curve, &word, &colour);
  EXPECT_EQ(colour, 44);
  EXPECT_EQ(records(b.tag("arrow"), 1726), 0u);
  // Two draft points at one place: the cached vector, a warning, both points go.
  const zjhost::so::Direction* fixed =
      zjhost::so::find_direction(OM_ask_tag(RM_ask_entity_of_tag(b.tag("stepped")), SX_line::hinge_lineAttId));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(std::vector<double>(fixed->vector, fixed->vector + 3), (std::vector<double>{0.5, -0.25, 0}));
  EXPECT_EQ(zjhost::views::cached_hinge_vector(b.tag("stepped")), (std::vector<double>{0.5, -0.25}));
  EXPECT_NE(zjhost::system_log().find("WARNING: Some Section Hinge Line Associativity was invalid and not converted.\n"),
            std::string::npos);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("p1")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("p2")));
  // An invalid kind is reported and leaves the class; notes and reals are kept.
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Invalid section line subtype: 9");
  EXPECT_EQ(class_of(b.tag("odd")), Orv::RM_entityClassId);
  EXPECT_EQ(class_of(b.tag("generic")), SX_half_lineClassId);
  for (const char* l : {"simple", "generic"}) {
    tag_t notes[2] = {};
    double reals[SX_LINE_REALS] = {};
    OM_ask_tags(RM_ask_entity_of_tag(b.tag(l)), SX_line::sxln_notesAttId, 0, 2, notes);
    OM_ask_reals(RM_ask_entity_of_tag(b.tag(l)), SX_line::realsAttId, 0, SX_LINE_REALS, reals);
    EXPECT_EQ(notes[1], b.tag("note")) << l;
    EXPECT_EQ(reals[9], 10.0) << l;
  }
}

// A kind that is a real beyond the ints, or no number, is an invalid kind like any other.
TEST(SxConvertSectionLines, AKindBeyondTheIntsIsInvalid) {
  struct Case {
    double kind;
    const char* error;
  };
  // 1e300 is held at the largest int and a NaN counts as 0, so both are reported with a definite
  // number; 1.75 loses its fraction and becomes kind 1.
  for (const Case& c : {Case{1e300, "Invalid section line subtype: 2147483647"},
                        Case{std::nan(""), "Invalid section line subtype: 0"},
                        Case{1.75, nullptr}}) {
    zjhost::testing::reset();
    PartBuilder b = build_lines_part();
    // Replaces the 9 from the fixture, so the fixture's own error disappears and the count depends
    // on this case alone.
    set_kind(b.tag("odd"), c.kind);
    SX_convert_section_lines(b.rmPart());
    ASSERT_EQ(zjhost::internal_errors().size(), c.error != nullptr ? 1u : 0u) << c.kind;
    if (c.error != nullptr) {
      EXPECT_EQ(zjhost::internal_errors()[0].text, c.error);
      EXPECT_EQ(class_of(b.tag("odd")), Orv::RM_entityClassId);
    } else {
      EXPECT_EQ(class_of(b.tag("odd")), SX_simple_lineClassId);  // truncated to 1
    }
  }
}

TEST(SxConvertSectionLines, AConvertedPartIsLeftAlone) {
  zjhost::testing::reset();
  PartBuilder b = build_lines_part();
  // One segment that already has its new class is enough to mark the part as converted, although
  // the lines still have their kinds and associations.
  set_class(b.tag("cut"), SX_cut_segmentClassId);
  // The watch starts after the fixture, whose own set_class calls go through the same function and
  // would otherwise be counted.
  zjhost::journal().watch("RM_change_entity_class");

  SX_convert_section_lines(b.rmPart());

  EXPECT_EQ(zjhost::journal().count("RM_change_entity_class"), 0u);
  EXPECT_EQ(records(b.tag("aligned"), 1726), 2u);
}

TEST(SxAskHingeAssoc, ResultsByCountLoadStateAndStart) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;  // "" a null link, "stub" an unloaded object
    // `first` counts from 1. The kind is the number of objects from `first` to the end if that is
    // 1 or 2, else 0: three objects from 2 give 2, three from 1 give 0.
    int first;
    // Results: 0 found, 1 fewer objects than `first` asks for, 2 a null object, 3 an object that
    // is not loaded; 4, for a null line, is checked after the loop.
    int result, kind;
  };
  const Case cases[] = {
      {"fewer than asked", {"a"}, 2, 1, 0},        {"one object", {"a"}, 1, 0, 1},
      {"two points", {"a", "b"}, 1, 0, 2},         {"three from first 1", {"a", "b", "c"}, 1, 0, 0},
      {"second of two", {"a", "b"}, 2, 0, 1},      {"two from first 2", {"a", "b", "c"}, 2, 0, 2},
      {"null object", {""}, 1, 2, 1},              {"a point missing", {"a", ""}, 1, 2, 2},
      {"not loaded", {"stub"}, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(33);
    for (const char* o : {"a", "b", "c"}) b.entity(25, 37).as(o);
    b.entity(202).as("line");
    for (const std::string& o : c.objects) {
      // A stub link names another part, and an empty name writes a record whose tag is null, so
      // that the record still counts: {"a", ""} has kind 2 although the result is a failure.
      if (o == "stub")
        b.stubLink(rtc(1726), 0, "elsewhere.prt");
      else if (o.empty())
        b.record(rtc(1726), {Element::Tag(NULL_TAG)});
      else
        b.link(rtc(1726), 0, o);
    }
    b.build();
    ANN_assoc_line_s assoc;
    EXPECT_EQ(SX__ask_hinge_assoc(b.tag("line"), c.first, &assoc), c.result);
    // The kind is compared on failures too, so it has to be set whatever the result.
    EXPECT_EQ(assoc.kind, c.kind);
  }
  EXPECT_EQ(SX__ask_hinge_assoc(NULL_TAG, 1, nullptr), 4);
}

TEST(SxConvertSectionLines, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  // The sweep takes the fixture and the conversion as two callables; the builder is dropped, so
  // the second one finds the part through the current work part.
  drafting_test::sweep_host_errors([] { build_lines_part(); },
                                   [] { SX_convert_section_lines(PART_ask_rm_part_of_part(CONTEXT_ask_work_part())); });
}

namespace {

// An aligned section (its line of kind 3, no transform) in a view looking down z; its
// crosshatch's boundaries: "turned" (z pointing away, members m1..m4) and "level".
PartBuilder build_aligned_part() {
  PartBuilder b;
  b.workPart().version(32);
  b.entity(60, 6).as("view").entity(202).as("line");
  for (const char* m : {"m1", "m2", "m3", "m4"}) b.entity(3).as(m);
  b.entity(14).as("turned");
  for (const char* m : {"m1", "m2", "m3", "m4"}) b.link(rtc(176), rtc(177), m);
  b.entity(14).as("level").link(rtc(176), rtc(177), "m1").link(rtc(176), rtc(177), "m2");
  b.entity(25, 6).as("xhatch").link(rtc(1726), 0, "turned").link(rtc(1726), 0, "level");
  b.entity(198).as("section");
  // This section is logged for deletion below and gets neither a line nor a view, so the
  // conversion meets a section it cannot take those from.
  b.entity(198).as("old_section");
  b.build();
  set_kind(b.tag("line"), 3);
  tag_t section = b.tag("section");
  set_class(section, SXE_sectionClassId);
  Orv::OM::Object* o = RM_ask_entity_of_tag(section);
  OM__log(o);
  OM_set_tag(o, SXE_section::sxlineAttId, b.tag("line"));
  OM_set_tag(o, DEDGE_group::viewAttId, b.tag("view"));
  zjhost::views::set_xhatch_of_section(section, b.tag("xhatch"));
  // The rows are the axes: this is a half turn about x, so the z row is (0, 0, -1), while the
  // matrix below is the identity and agrees with the view.
  const double away[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  const double down[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tag_t m = NULL_TAG;
  ES_create_matrix(away, &m);
  ES_set_matrix_of_entity(b.tag("turned"), m);
  ES_create_matrix(down, &m);
  ES_set_matrix_of_entity(b.tag("level"), m);
  UPDATE_log_entity_to_delete(b.tag("old_section"));
  return b;
}

}  // namespace

TEST(SxConvertAlignedSectionViews, TurnedBoundariesTakeTheViewAxisAndReverseTheirMembers) {
  zjhost::testing::reset();
  PartBuilder b = build_aligned_part();
  // The run must leave no recorded assertions with checking on. The level is global, so it is set
  // back right after the conversion and does not carry over to other tests.
  MACH__checking_level = 1;
  tag_t level_matrix = ES_ask_matrix_tag_of_entity(b.tag("level"));
  tag_t turned_matrix = ES_ask_matrix_tag_of_entity(b.tag("turned"));
  zjhost::journal().watch("v1100");

  SX_convert_aligned_section_views(b.rmPart());

  MACH__checking_level = 0;
  EXPECT_TRUE(zjhost::assertions().empty());
  // The turned boundary has a new matrix (the view's Z row, made by v1100).
  EXPECT_NE(ES_ask_matrix_tag_of_entity(b.tag("turned")), turned_matrix);
  EXPECT_EQ(zjhost::journal().count("v1100"), 1u);
  // Turning z over makes the same loop run the other way round, so m1 to m4 must come back as m4
  // to m1.
  EXPECT_EQ(zjhost::testing::simple_tags(b.tag("turned"), rtc(176)),
            (std::vector<tag_t>{b.tag("m4"), b.tag("m3"), b.tag("m2"), b.tag("m1")}));
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(b.tag("level")), level_matrix);
  EXPECT_EQ(zjhost::testing::simple_tags(b.tag("level"), rtc(176)), (std::vector<tag_t>{b.tag("m1"), b.tag("m2")}));
}

TEST(SxSleepInvisibleSections, HiddenSectionsSleepUpToVersion34) {
  // Version 34 is the last one at which hidden sections are put to sleep, so the loop runs the
  // same part on both sides of the limit.
  for (int version : {34, 35}) {
    SCOPED_TRACE(version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    b.entity(60, 6).as("view").entity(70).as("solid").entity(70).as("awake_source");
    b.entity(14).as("boundary").entity(25, 6).as("xhatch").link(rtc(1726), 0, "boundary");
    // This edge also refers to a solid that is not hidden, and for that reason it has to stay
    // awake, though its section goes to sleep.
    b.entity(199).as("kept_edge").link(rtc(177), 0, "awake_source");
    b.entity(199).as("edge");
    b.entity(198).as("hidden").link(rtc(1474), 0, "kept_edge").link(rtc(1474), 0, "edge");
    b.entity(198).as("viewless");
    b.entity(198).as("bare");
    b.build();
    for (const char* s : {"hidden", "viewless"}) set_class(b.tag(s), SXE_sectionClassId);
    Orv::OM::Object* o = RM_ask_entity_of_tag(b.tag("hidden"));
    OM__log(o);
    OM_set_tag(o, DEDGE_group::viewAttId, b.tag("view"));
    OM_set_tag(o, DEDGE_group::solidAttId, b.tag("solid"));
    zjhost::views::set_xhatch_of_section(b.tag("hidden"), b.tag("xhatch"));
    zjhost::views::set_solid_visibility(b.tag("solid"), b.tag("view"), false);

    SX_sleep_invisible_sections(b.rmPart(), version);

    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("viewless")));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("bare")));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("hidden")));
    const bool sleeps = version == 34;
    // Sleep spreads from the section to its crosshatch, the crosshatch's boundary and the edge
    // without an awake source.
    for (const char* e : {"hidden", "xhatch", "boundary", "edge"})
      EXPECT_EQ(RM_ask_sleep_state(b.tag(e)), sleeps) << e;
    EXPECT_FALSE(RM_ask_sleep_state(b.tag("kept_edge")));
  }
}

TEST(SxSectionLineSteps, ParentViewsOldFieldsBreakLinesAndPictorials) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(36);
  b.entity(60, 1).as("parent").entity(60, 6).as("sxview").entity(60, 1).as("plain");
  // Both links use the same record index; the first moves into the parent view attribute and the
  // second stays behind as a link.
  b.entity(202).as("line").link(rtc(1457), 0, "parent").link(rtc(1457), 0, "plain");
  b.entity(202).as("hatched").entity(202).as("unhatched");
  b.entity(200).as("orphan_segment");
  b.build();
  tag_t line = b.tag("line");
  int ints[SX_FTN_INTS] = {1, 2, 3, 4, 5, 6, 7, 8};
  double reals[SX_FTN_REALS];
  // Each real holds its own number counted from 1, so a cleared or shifted field is easy to see.
  for (int k = 0; k < SX_FTN_REALS; ++k) reals[k] = k + 1;
  sx_ftn_set_sxline(line, ints, reals);
  set_class(b.tag("hatched"), SX_breaklineClassId);
  Orv::OM::Object* hatched = RM_ask_entity_of_tag(b.tag("hatched"));
  OM__log(hatched);
  OM_set_int(hatched, SX_breakline::hl_hatchingAttId, 1);
  zjhost::views::set_breaklines(b.tag("plain"), {b.tag("unhatched"), b.tag("hatched")});
  zjhost::views::set_breaklines(b.tag("sxview"), {b.tag("unhatched")});
  zjhost::views::settings(b.tag("sxview")).sxview = true;
  zjhost::views::settings(b.tag("sxview")).sxline = line;
  // A quarter turn about z, different from the identity, so a default matrix cannot be mistaken
  // for the one taken from the view.
  const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  VIEW_set_matrix(b.tag("sxview"), matrix);
  zjhost::views::set_pictorial(line, SX_line_data_s{{}, 4});
  zjhost::journal().watch("VIEW_set_krnx_hatching");
  zjhost::journal().watch("SX__create_break_lines");

  SX_clear_sxline_fields_v32(b.rmPart());
  SX_convert_parent_view_links(b.rmPart());
  SX_convert_breaklines_and_pictorials(b.rmPart());

  sx_ftn_ask_sxline(line, ints, reals);
  // k counts from 1, so field 26 is reals[25]; fields 3, 6, 26 and 29 are cleared and the rest
  // keep their number.
  for (int k = 1; k <= SX_FTN_REALS; ++k)
    EXPECT_EQ(reals[k - 1], (k == 3 || k == 6 || k == 26 || k == 29) ? 0.0 : k) << k;
  EXPECT_EQ(OM_ask_tag(RM_ask_entity_of_tag(line), SX_line::parent_viewAttId), b.tag("parent"));
  EXPECT_EQ(zjhost::testing::simple_tags(line, rtc(1457)), std::vector<tag_t>{b.tag("plain")});
  // Two views have break lines and "unhatched" is in both, so the single call goes with the one
  // hatched line.
  EXPECT_EQ(zjhost::journal().count("VIEW_set_krnx_hatching"), 1u);
  EXPECT_EQ(zjhost::views::pictorial_matrix(line), std::vector<double>(matrix, matrix + 9));
  EXPECT_EQ(zjhost::journal().count("SX__create_break_lines"), 1u);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("orphan_segment")));
}
