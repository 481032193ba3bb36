// The view conversion of a whole part: which views take the old-record conversion,
// the per-view release steps at the versions around their gates, the member-view
// states of drawings, the old lighting attributes, the cached thread default, the
// transient mark on every way out, and the conversion of views loaded later.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/views.h"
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
using zjhost::views::settings;

// Gives the number of records of one type on the entity; the tests use 0 to show that a conversion
// has consumed the record.
int count(tag_t entity, int index) {
  int n = 0;
  rm503(&entity, &RM__record_type_codes[index], &n);
  return n;
}

// A part with one view of each kind the per-view steps look at.
struct Fixture {
  // The builder ends with build(), so the tags are copied out here for the tests to reach the
  // entities by.
  tag_t part, member, model, top, canned, shower, drawing;
};

Fixture build(int version) {
  PartBuilder b;
  b.workPart().version(version);
  b.entity(60, 0).as("member").simpleInts(rtc(1380), {3});                 // old form, drafting member
  b.entity(60, 7).as("model");                                              // converted modeling view
  b.entity(60, 7).as("top").name("TOP");                                    // holds the name TOP
  // Two views want the name TOP. When this one becomes a modeling view, at versions 30 to 35, it
  // has to give way and take TOP#1.
  b.entity(60, 7).as("canned").name("TOP");                                 // a canned view without it
  b.entity(60, 2).as("shower").link(rtc(1957), 0, "shown");                 // shows a condemned view
  b.entity(2, 0).as("shown").state(RM_STATE_CONDEMNED);
  b.entity(62, 0).as("drawing").simpleInts(rtc(990), {0});
  // Initialisers in braces are evaluated from left to right, so b.build() runs before the tags are
  // asked for. Keep part as the first field.
  Fixture f{b.build(), b.tag("member"), b.tag("model"), b.tag("top"), b.tag("canned"), b.tag("shower"),
            b.tag("drawing")};
  // The member state step needs both facts: the view counts as a drafting member, and the drawing
  // lists it at a position that matches an element of its 990 record.
  zjhost::views::set_drafting_member(f.member, true);
  zjhost::rm::set_drawing_views(f.drawing, {f.member});
  zjhost::views::set_view_data(f.model, VIEW_modelingClassId);
  zjhost::views::set_view_data(f.top, VIEW_modelingClassId);
  zjhost::views::set_view_data(f.canned, VIEW_cannedClassId);
  zjhost::views::set_view_data(f.shower, Orv::Drawing::ViewMemberClassId);
  // The modeling view is given fog, shade and light values so that the steps handling them have
  // something to carry over.
  settings(f.model).fog_mode = 7;
  settings(f.model).has_lw = true;
  settings(f.model).shade_data_kind = 2;
  settings(f.model).lw[0].ints[0] = 4;
  settings(f.shower).showvw = true;
  // This writes to the view data object, so it has to come after set_view_data. The value 0.5 lies
  // above the -1e-10 limit and therefore counts as usable.
  OM_set_real(VIEW_ask_view_data(f.model), VIEW_modeling::hwlit_shininess_dataAttId, 0.5);
  zjhost::set_default("Drafting_threadTrueHiddenLine", "1");
  return f;
}

// The setter that marks each step, and the versions it runs for.
struct Gate {
  const char* setter;
  // Both ends are included; -99 and 99 lie outside the versions tried and leave that side open.
  int from, to;
};
const Gate kGates[] = {
    {"VIEW_convert_view_record", -99, 99},  // not a host call: checked by the view data
    {"VIEW_set_uv_hatching", -99, 30},
    {"VIEW_set_thread_true_hidden_line", 41, 44},
    {"VIEW_set_member_view_state", -99, 32},
    {"VIEW_set_fog_mode", -99, 33},
    {"VIEW_create_shade_data", 29, 99},
    {"VIEW_set_lw_shade_data", -99, 36},
    {"VIEW_set_hwlit_shininess", -99, 40},
    {"VIEW_change_canned_to_model", 30, 35},
    {"VIEW_change_type", -99, 45},
};

TEST(ViewDriver, EachPerViewStepRunsOnlyAtItsVersions) {
  // The versions sit on the edges of the gates: 30 is the last with uv hatching and 32 the next
  // one tried, 40 is the last for the shininess and 41 the first for the thread setting. A changed
  // gate needs its edges in this list.
  for (int v : {25, 29, 30, 32, 33, 35, 36, 40, 41, 44, 45, 47}) {
    SCOPED_TRACE(v);
    zjhost::testing::reset();
    Fixture f = build(v);
    zjhost::journal().clear();
    // Watching starts after the fixture is built and the journal cleared, so setup calls are not
    // mistaken for conversion steps.
    for (const Gate& g : kGates) zjhost::journal().watch(g.setter);

    VIEW_convert_views(v);

    EXPECT_NE(VIEW_ask_view_data(f.member), nullptr);
    EXPECT_EQ(count(f.member, 1380), 0);
    // The old-form view takes the old-record conversion; every other the perspective one.
    EXPECT_EQ(zjhost::journal().count("VIEW_convert_perspective"), 4u);
    // All five views take this step: the old-form member and the four that went through the
    // perspective conversion.
    EXPECT_EQ(zjhost::journal().count("VIEW_migrate_dynamic_section"), 5u);
    for (const Gate& g : kGates) {
      if (std::string(g.setter) == "VIEW_convert_view_record") continue;
      // Only whether a setter was called is compared, not how often, because several views can
      // pass the same gate.
      bool on = v >= g.from && v <= g.to;
      // The old-record conversion writes the fog mode and shade data of none of these views.
      EXPECT_EQ(zjhost::journal().count(g.setter) > 0, on) << g.setter;
    }
    // Up to version 32 the drawing's 990 record is deleted as well, once the member view states
    // have been taken from it.
    EXPECT_EQ(count(f.drawing, 990), v <= 32 ? 0 : 1);
    EXPECT_EQ(settings(f.member).uv_hatching, v <= 30 ? 2 : 0);
    EXPECT_EQ(settings(f.member).thread_true_hidden_line, v >= 41 && v <= 44);
    EXPECT_EQ(Orv::OM::UserObjectName::Get(f.canned), v >= 30 && v <= 35 ? "TOP#1" : "TOP");
    // Up to version 45 the view that shows a condemned one changes to type 14. Above that it stays
    // type 2 and has member_view_sils set instead.
    EXPECT_EQ(VIEW_ask_type(f.shower), v <= 45 ? 14 : 2);
    EXPECT_EQ(settings(f.shower).member_view_sils, v > 45);
    EXPECT_EQ(settings(f.model).lw[0].flag, v <= 36);
    EXPECT_FALSE(zjhost::part_transient(f.part));
  }
}

TEST(ViewDriver, NothingHappensAboveVersion47OrWithoutViews) {
  Fixture f = build(48);
  zjhost::journal().clear();
  zjhost::journal().watch("PART_set_transient_mod");
  VIEW_convert_views(48);
  EXPECT_TRUE(zjhost::journal().lines().empty());
  // The old-form view still has no view data, so even the record conversion, which has no version
  // gate of its own, did not run.
  EXPECT_EQ(VIEW_ask_view_data(f.member), nullptr);

  zjhost::testing::reset();
  PartBuilder b;
  // At version 32 a 990 record would normally be deleted. With no view in the part the conversion
  // leaves before that, and before setting the transient mark.
  b.workPart().version(32).entity(62, 0).simpleInts(rtc(990), {1});
  b.build();
  zjhost::journal().watch("PART_set_transient_mod");
  VIEW_convert_views(32);
  EXPECT_EQ(zjhost::journal().count("PART_set_transient_mod"), 0u);
  EXPECT_EQ(count(b.last(), 990), 1);
}

TEST(ViewDriver, TheTransientMarkIsClearedOnlyWhenThisCallSetItAlsoOnAnError) {
  for (bool already : {false, true}) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(std::to_string(already) + std::to_string(fail));
      zjhost::testing::reset();
      PartBuilder b;
      b.workPart().version(32).entity(60, 0);
      tag_t part = b.build();
      if (already) PART_set_transient_mod(part);
      // The error is raised inside the work on a view, after the mark has been set, so the
      // clean-up has to happen on the error path too. The number only has to match the one
      // expected below.
      if (fail) zjhost::faults().raise("VIEW_migrate_dynamic_section", 4711);
      EXPECT_EQ(zjhost::testing::error_code([] { VIEW_convert_views(32); }), fail ? 4711 : 0);
      // The mark must end as it began: a mark set by the caller survives, and one set by the
      // conversion is gone.
      EXPECT_EQ(zjhost::part_transient(part), already);
    }
  }
}

TEST(ViewDriver, MemberViewStateFollowsTheDrawingRecordAtTheViewsPosition) {
  struct Case {
    std::vector<int> states;
    int position;  // 0: not a member of the drawing
    bool set, value;
  };
  // Position 2 of {0, 1} reads 1 and gives false; position 2 of {1, 5} reads 5 and gives true. The
  // list {1} has no second element, and position 0 means no drawing holds the view, so neither of
  // these calls the setter.
  const Case cases[] = {
      {{0, 1}, 2, true, false}, {{1, 5}, 2, true, true}, {{1}, 2, false, false}, {{1, 1}, 0, false, false}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(32).entity(60, 7).as("other").entity(60, 7).as("v");
    b.entity(62, 0).as("d").simpleInts(rtc(990), c.states);
    b.build();
    tag_t v = b.tag("v");
    zjhost::views::set_view_data(v, Orv::Drawing::ViewMemberClassId);
    zjhost::views::set_view_data(b.tag("other"), Orv::Drawing::ViewMemberClassId);
    zjhost::views::set_drafting_member(v, true);
    if (c.position == 2) zjhost::rm::set_drawing_views(b.tag("d"), {b.tag("other"), v});
    // Starts from the opposite of the expected value, so a missing setter call shows up. In the
    // cases without a call this starting value must remain.
    settings(v).member_view_state = !c.value;
    zjhost::journal().watch("VIEW_set_member_view_state");
    VIEW_convert_views(32);
    // Counts only calls whose first argument is the view under test, leaving out any made for the
    // other view.
    std::size_t calls = 0;
    for (const zjhost::Call& call : zjhost::journal().calls_of("VIEW_set_member_view_state"))
      if (call.args[0] == std::to_string(v)) ++calls;
    EXPECT_EQ(calls, c.set ? 1u : 0u);
    EXPECT_EQ(settings(v).member_view_state, c.set ? c.value : !c.value);
  }
}

TEST(ViewDriver, OldLightingAttributesAreAppliedOnlyWithAUsableShininessAndAlwaysRemoved) {
  // The two values lie on either side of the limit: -1e-10 itself is no longer usable, while 0.0
  // is.
  for (double shininess : {-1e-10, 0.0}) {
    SCOPED_TRACE(shininess);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(40).entity(60, 7).as("v");
    b.build();
    tag_t v = b.tag("v");
    zjhost::views::set_view_data(v, VIEW_modelingClassId);
    Orv::OM::Object* data = VIEW_ask_view_data(v);
    OM_set_real(data, VIEW_modeling::hwlit_shininess_dataAttId, shininess);
    OM_set_int(data, VIEW_modeling::display_modeAttId, 3);
    OM_set_int(data, VIEW_modeling::shading_typeAttId, 5);
    OM_set_int(data, VIEW_modeling::two_sided_light_dataAttId, 1);

    // Calls the step directly, so neither the version gate nor the other view steps have a part in
    // the result.
    VIEW__convert_hwlit_attributes(v);

    bool applied = shininess > -1e-10;
    EXPECT_EQ(settings(v).display_mode, applied ? 3 : 0);
    EXPECT_EQ(settings(v).shade_type, applied ? 5 : 0);
    EXPECT_EQ(settings(v).two_sided_light, applied ? 1 : 0);
    for (const Orv::OM::AttributeId* a :
         {&VIEW_modeling::hwlit_shininess_dataAttId, &VIEW_modeling::display_modeAttId,
          &VIEW_modeling::shading_typeAttId, &VIEW_modeling::two_sided_light_dataAttId})
      EXPECT_FALSE(OM_is_opt_att_present(data, *a));
  }
}

// Three runs over one view: the first finds no default and leaves the flag off, the second reads
// "1" and keeps it, and the third no longer notices the change to "0".
TEST(ViewDriver, TheThreadDefaultIsReadAgainWhileUnsetAndKeptOnceFound) {
  PartBuilder b;
  b.workPart().version(41).entity(60, 7).as("v");
  b.build();
  tag_t v = b.tag("v");
  zjhost::views::set_view_data(v, Orv::Drawing::ViewMemberClassId);
  zjhost::views::set_drafting_member(v, true);
  zjhost::journal().watch("cdUIgetDefault");

  VIEW_convert_views(41);
  EXPECT_FALSE(settings(v).thread_true_hidden_line);
  zjhost::set_default("Drafting_threadTrueHiddenLine", "1");
  VIEW_convert_views(41);
  EXPECT_TRUE(settings(v).thread_true_hidden_line);
  zjhost::set_default("Drafting_threadTrueHiddenLine", "0");
  VIEW_convert_views(41);
  EXPECT_TRUE(settings(v).thread_true_hidden_line);
  // Two reads for three runs: an unset default is not remembered, a found one is.
  EXPECT_EQ(zjhost::journal().count("cdUIgetDefault"), 2u);
}

TEST(ViewDriver, PartialsConvertOnlyOldFormViewsLastFirstAndRefuseANullList) {
  PartBuilder b;
  b.workPart().version(40).entity(60, 0).as("a").entity(60, 7).as("done").entity(60, 0).as("c");
  b.build();
  zjhost::views::set_view_data(b.tag("done"), VIEW_modelingClassId);
  unsigned views[3] = {b.tag("a"), b.tag("done"), b.tag("c")};
  zjhost::journal().watch("RM_change_entity_class");

  // A count of 0 does nothing even when the list holds convertible views.
  VIEW_convert_partials(views, 0);
  EXPECT_EQ(zjhost::journal().count("RM_change_entity_class"), 0u);
  VIEW_convert_partials(views, 3);
  std::vector<zjhost::Call> changes = zjhost::journal().calls_of("RM_change_entity_class");
  // An assertion that stops the test, since the next lines index both elements.
  ASSERT_EQ(changes.size(), 2u);
  // The list is walked from its end, so "c" changes class before "a"; "done" already has view data
  // and is passed over.
  EXPECT_EQ(changes[0].args[0], std::to_string(b.tag("c")));
  EXPECT_EQ(changes[1].args[0], std::to_string(b.tag("a")));
  EXPECT_EQ(zjhost::journal().count("VIEW_convert_perspective"), 0u);
  // A null list is refused only when the count says there should be views in it; with a count of 0
  // it is accepted.
  EXPECT_EQ(zjhost::testing::error_code([] { VIEW_convert_partials(nullptr, 2); }), VIEW_ERROR_NO_VIEW_LIST);
  EXPECT_EQ(zjhost::testing::error_code([] { VIEW_convert_partials(nullptr, 0); }), 0);
}

TEST(ViewDriver, ChecksAndReportsAtTheirCheckingLevels) {
  PartBuilder b;
  b.workPart().version(30).entity(60, 7);
  b.build();
  // Level 2 brings the progress report into the system log; the class check further down is tried
  // at level 1.
  MACH__checking_level = 2;
  VIEW_convert_views(30);
  EXPECT_NE(zjhost::system_log().find("VIEW_convert_views: Converting Views for part revision 30....\n"),
            std::string::npos);
  // A view entity whose object is not a view fails the class check with this file's line.
  zjhost::testing::reset();
  PartBuilder c;
  c.workPart().version(30).entity(60, 7);
  c.build();
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(c.last());
  // The entity keeps its view type and is still found as a view, but its object now has the
  // general entity class, so the check raises the wrong-class error.
  zjhost::set_object_class(o, Orv::RM_entityClassId);
  MACH__checking_level = 1;
  EXPECT_EQ(zjhost::testing::error_code([] { VIEW_convert_views(30); }), OM_ERROR_WRONG_CLASS);
}

}  // namespace
