// The view repair of every load on fixture parts: names and life of views, matrices,
// scales, clipping planes, bounds by version and type (the fall-through of the
// drafting types), model views that drawings refer to, drawing view names, shade
// data moves, duplicate drawing members, and the two guarded calls on an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// `index` is a position in the table of record codes, as in the `rtc` calls that build the
// records.
int count(tag_t entity, int index) {
  int n = 0;
  rm503(&entity, &RM__record_type_codes[index], &n);
  return n;
}

// A view with sound settings, so that only what a test changes is repaired.
void sound(tag_t v) {
  // Both scales lie well above the repair's lower limit of 1e-6.
  settings(v).scale = 1.0;
  settings(v).drawing_scale = 1.0;
  // In the order low and high for x, then low and high for y. Neither pair is flat, so the repair
  // has no cause to widen the clip.
  double clip[4] = {-1, 1, -1, 1};
  std::copy(clip, clip + 4, settings(v).xy_clip);
}

// The repair wakes sleeping views and revives condemned ones, so their names count again. The view
// that was alive keeps FRONT, and the others are numbered after it.
TEST(ViewRepair, SleepingAndCondemnedViewsComeBackWithUniqueNames) {
  PartBuilder b;
  b.workPart().version(46);
  b.entity(60, 7).as("a").name("FRONT");
  b.entity(60, 7).as("sleeper").name("FRONT").sleeping();
  b.entity(60, 7).as("condemned").name("FRONT").state(RM_STATE_CONDEMNED);
  b.build();
  for (const char* l : {"a", "sleeper", "condemned"}) sound(b.tag(l));

  ES_fixup_views(46);

  EXPECT_FALSE(RM_ask_sleep_state(b.tag("sleeper")));
  EXPECT_EQ(RM_ask_entity_state(b.tag("condemned")), RM_STATE_ALIVE);
  EXPECT_EQ(name_of(b.tag("a")), "FRONT");
  EXPECT_EQ(name_of(b.tag("sleeper")), "FRONT#1");
  EXPECT_EQ(name_of(b.tag("condemned")), "FRONT#2");
}

// One view for each kind of damage, each with its own name, so that no renaming mixes into the
// results.
TEST(ViewRepair, MatricesScalesAndClippingPlanesAreRepaired) {
  PartBuilder b;
  b.workPart().version(46);
  b.entity(60, 7).as("zero").name("Z");
  b.entity(60, 7).as("tiny").name("T");
  b.entity(60, 7).as("close").name("C");
  b.entity(60, 7).as("swapped").name("S");
  b.build();
  for (const char* l : {"zero", "tiny", "close", "swapped"}) sound(b.tag(l));
  tag_t zero = b.tag("zero"), tiny = b.tag("tiny"), close = b.tag("close"), swapped = b.tag("swapped");
  // A scale of 0 is raised to the smallest allowed value, 1e-6, and the drawing scale likewise.
  settings(zero).scale = 0.0;
  settings(zero).drawing_scale = 0.0;
  // The rows are neither of unit length nor at right angles. Scaling the first gives (1, 0, 0);
  // taking its part out of the second leaves (0, 1, 0); the third scales to (0, 0, 1).
  double skew[9] = {2, 0, 0, 1, 1, 0, 0, 0, 5};
  std::copy(skew, skew + 9, settings(zero).matrix);
  // Just under 1e-6 but within the tolerance, so it must stay as it is and not be raised.
  settings(tiny).scale = 9.999e-7;
  settings(close).front_on = settings(close).back_on = true;
  settings(close).front = 5.0;
  // The planes are only 0.0005 apart and in the wrong order. The repair leaves the front at 5.001
  // and the back at 4.9995, a gap of 0.0015.
  settings(close).back = 5.0005;
  // Because this view is displayed, the repaired front must reach the display as well, which
  // `dss_front` shows.
  settings(close).displayed = true;
  // The x range is flat at 2 and is widened by 0.0001 to each side. The y range from 0 to 1 is
  // sound and stays.
  double flat[4] = {2, 2, 0, 1};
  std::copy(flat, flat + 4, settings(close).xy_clip);
  settings(swapped).front_on = settings(swapped).back_on = true;
  // The front lies behind the back but far enough from it, so the two values are exchanged without
  // being moved.
  settings(swapped).front = 1.0;
  settings(swapped).back = 3.0;
  double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tag_t old_matrix = NULL_TAG;
  ES_create_matrix(identity, &old_matrix);
  // Already holds the values the view needs. The repair must compare the values and not replace
  // the entity, or the tag would change.
  ES_set_matrix_of_entity(tiny, old_matrix);

  ES_fixup_views(46);

  EXPECT_EQ(settings(zero).scale, 1e-6);
  EXPECT_EQ(settings(zero).drawing_scale, 1e-6);
  EXPECT_EQ(std::vector<double>(settings(zero).matrix, settings(zero).matrix + 9),
            (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  double values[9];
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(zero), values);
  EXPECT_EQ(std::vector<double>(values, values + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(tiny), old_matrix);  // the same values: kept
  EXPECT_EQ(settings(tiny).scale, 9.999e-7);
  EXPECT_DOUBLE_EQ(settings(close).front, 5.001);
  EXPECT_DOUBLE_EQ(settings(close).back, 4.9995);
  EXPECT_DOUBLE_EQ(settings(close).dss_front, 5.001);
  EXPECT_DOUBLE_EQ(settings(close).xy_clip[0], 1.9999);
  EXPECT_DOUBLE_EQ(settings(close).xy_clip[1], 2.0001);
  EXPECT_EQ(settings(close).xy_clip[3], 1.0);
  EXPECT_EQ(settings(swapped).front, 3.0);
  EXPECT_EQ(settings(swapped).back, 1.0);
  EXPECT_FALSE(settings(swapped).dss_front_on);  // not displayed
}

// A type higher up in the switch also gets the steps of the types below it, so a change to one
// case can alter several types. The version then switches single steps on or off.
TEST(ViewRepair, TheDraftingTypesRunOnIntoTheCasesBelowThem) {
  struct Case {
    int type, version;
    bool manual_bounds, constraints_cleared, pruning_box;
  };
  // Type 2 gets manual bounds and a pruning box at version 25 but neither at 30. Type 6 still gets
  // both at 30 and loses only the box at 44. Types 4 and 0 just have their constraints cleared.
  const Case cases[] = {
      {2, 25, true, true, true},   {2, 30, false, true, false}, {6, 30, true, true, true},
      {6, 44, true, true, false},  {4, 25, false, true, false}, {0, 25, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.version));
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.version);
    b.entity(60, c.type).as("v").name("V@1");
    // The drawing lists the view. Without that link the view would become a model view, and the
    // type check at the end would fail.
    b.entity(62, 0).as("d").name("D").link(rtc(10), 0, "v");
    b.build();
    tag_t v = b.tag("v");
    sound(v);
    zjhost::views::set_drafting_member(v, true);
    zjhost::views::set_view_member(v, false)->version_ = 40;
    // Not zero, so that clearing it can be seen.
    settings(v).constraints = 2;
    zjhost::journal().clear();

    ES_fixup_views(c.version);

    EXPECT_EQ(settings(v).manual_bounds, c.manual_bounds);
    EXPECT_EQ(settings(v).constraints == 0, c.constraints_cleared);
    EXPECT_EQ(zjhost::journal().count("DMV_set_pruning_box"), c.pruning_box ? 1u : 0u);
    EXPECT_EQ(VIEW_ask_type(v), c.type);
  }
}

// A loop of parents must be broken without losing more links than needed. A member that no drawing
// lists turns into a model view of type 7.
TEST(ViewRepair, ParentsThatLoopAreCutAndMembersWithoutDrawingBecomeModelViews) {
  PartBuilder b;
  b.workPart().version(46);
  b.entity(60, 4).as("a").name("A@1");
  b.entity(60, 4).as("b").name("B@1");
  b.entity(60, 3).as("orphan").name("O@1");
  // Lists "a" and "b" but not "orphan", so only the latter counts as a member without a drawing.
  b.entity(62, 0).as("d").name("D").link(rtc(10), 0, "a").link(rtc(10), 0, "b");
  b.build();
  tag_t a = b.tag("a"), bv = b.tag("b"), orphan = b.tag("orphan");
  for (tag_t v : {a, bv, orphan}) {
    sound(v);
    zjhost::views::set_drafting_member(v, true);
  }
  settings(a).parent = bv;
  settings(bv).parent = a;
  // A model view has no use for drafting bodies, so the body is expected in the delete log after
  // the change.
  settings(orphan).drafting_bodies = {b.tag("d")};

  ES_fixup_views(46);

  // The loop is cut at the first of the two; the second keeps its parent.
  EXPECT_EQ(settings(a).parent, NULL_TAG);
  EXPECT_EQ(settings(bv).parent, a);
  EXPECT_EQ(VIEW_ask_type(orphan), 7);
  EXPECT_EQ(zjhost::logged_to_delete(), std::vector<tag_t>{b.tag("d")});
}

TEST(ViewRepair, ModelViewsOfDrawingsChangeKindAndMoveTheirShadeData) {
  struct Case {
    int version;
    const char* shade_move;  // the journal line's name, null for none
    bool pre_v16;
  };
  // The versions sit at the limits of the steps: 35 gets the older shade repair and the move
  // without the name check, 44 only that move, 45 the move with the check, and 46 neither.
  const Case cases[] = {{35, "VIEW_move_shade_data_to_camera_no_dup_name_check", true},
                        {44, "VIEW_move_shade_data_to_camera_no_dup_name_check", false},
                        {45, "VIEW_move_shade_data_to_camera", false},
                        {46, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.version);
    b.entity(60, 7).as("member").name("M");
    b.entity(60, 7).as("work").name("W");
    b.entity(60, 7).as("free").name("F");
    // "member" is linked as a view of the drawing and "work" through the other link, so they
    // become types 2 and 10 with the names SH1@1 and SH1@0. "free" is not linked and stays type 7.
    b.entity(62, 0).as("d").name("SH1").link(rtc(10), 0, "member").link(rtc(178), rtc(179), "work");
    b.build();
    for (const char* l : {"member", "work", "free"}) sound(b.tag(l));
    zjhost::journal().clear();

    ES_fixup_views(c.version);

    EXPECT_EQ(VIEW_ask_type(b.tag("member")), 2);
    EXPECT_EQ(name_of(b.tag("member")), "SH1@1");
    EXPECT_EQ(VIEW_ask_type(b.tag("work")), 10);
    EXPECT_EQ(name_of(b.tag("work")), "SH1@0");
    EXPECT_EQ(VIEW_ask_type(b.tag("free")), 7);
    // Once for each of the three views, the free one included.
    EXPECT_EQ(zjhost::journal().count("VIEW_fixup_pre_v16_shade_data"), c.pre_v16 ? 3u : 0u);
    if (c.shade_move != nullptr) {
      ASSERT_EQ(zjhost::journal().count(c.shade_move), 3u);
      EXPECT_EQ(zjhost::journal().calls_of(c.shade_move)[0].args[1], "0");  // no current layout
    }
    // The sum over both forms of the move shows that the form not expected was not called in
    // addition.
    EXPECT_EQ(zjhost::journal().count("VIEW_move_shade_data_to_camera") +
                  zjhost::journal().count("VIEW_move_shade_data_to_camera_no_dup_name_check"),
              c.shade_move != nullptr ? 3u : 0u);
  }
}

// The drawing's own name wins over the view's: a view SH1 on drawing SHEET becomes SHEET@0. An
// unnamed drawing first gets a DWG_ name and passes it on to its view.
TEST(ViewRepair, DrawingViewsAreNamedAfterTheirDrawing) {
  struct Case {
    std::string view_name, drawing_name;
    int taken;  // DWG_1 .. DWG_<taken> borne by other drawings
    std::string want_view, want_drawing;
  };
  // With DWG_1 and DWG_2 taken the next free name is DWG_3. With 100 names taken the search gives
  // up, and both names stay empty.
  const Case cases[] = {
      {"", "", 0, "DWG_1@0", "DWG_1"},       {"@0", "", 2, "DWG_3@0", "DWG_3"},
      {"SH1@0", "SH1", 0, "SH1@0", "SH1"},   {"SH1", "SHEET", 0, "SHEET@0", "SHEET"},
      {"", "", 100, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view_name + "/" + c.drawing_name + "/" + std::to_string(c.taken));
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(46);
    b.entity(60, 10).as("v").name(c.view_name);
    b.entity(62, 0).as("d").name(c.drawing_name).link(rtc(178), rtc(179), "v");
    for (int n = 1; n <= c.taken; ++n) b.entity(62, 0).name("DWG_" + std::to_string(n));
    b.build();
    sound(b.tag("v"));

    ES_fixup_views(46);

    EXPECT_EQ(name_of(b.tag("v")), c.want_view);
    EXPECT_EQ(name_of(b.tag("d")), c.want_drawing);
  }
}

// Repeated links in a drawing's member list are removed, and a model view loses both of its #1466
// records.
TEST(ViewRepair, DuplicateDrawingMembersAndModelViewRecordsGo) {
  PartBuilder b;
  b.workPart().version(46);
  b.entity(60, 3).as("x").name("X@1");
  b.entity(60, 3).as("y").name("Y@1");
  b.entity(60, 7).as("model").name("M").ints(rtc(1466), {1}).ints(rtc(1466), {2});
  b.entity(62, 0).as("d").name("D");
  // The list x, x, y, x must end as x, y: the first entry of each view stays and the order is
  // kept.
  for (const char* l : {"x", "x", "y", "x"}) b.link(rtc(10), 0, l);
  b.build();
  for (const char* l : {"x", "y", "model"}) sound(b.tag(l));
  zjhost::views::set_drafting_member(b.tag("x"), true);
  zjhost::views::set_drafting_member(b.tag("y"), true);

  ES_fixup_views(46);

  int n = 0;
  tag_t members[8] = {};
  tag_t d = b.tag("d");
  tag_t* got = nullptr;
  // The call hands over an array that the caller must release, so the tags are copied out before
  // it is freed.
  DWG_ask_views_of_drawing(d, &n, &got);
  std::copy(got, got + n, members);
  SM_free(got);
  EXPECT_EQ(std::vector<tag_t>(members, members + n), (std::vector<tag_t>{b.tag("x"), b.tag("y")}));
  EXPECT_EQ(count(b.tag("model"), 1466), 0);
}

TEST(ViewRepair, ErrorsInTheGuardedCallsCloseTheirBracketAndCarryTheirLine) {
  // Pairs each failing service with the number expected in the first location of the error.
  const std::pair<const char*, int> faults[] = {{"DMV_set_pruning_box", 1498}, {"VIEW_set_xy_clip", 579}};
  for (const auto& [service, line] : faults) {
    SCOPED_TRACE(service);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(25);
    // A type 6 view at this version gets a pruning box, so the repair reaches the first of the two
    // services.
    b.entity(60, 6).as("v").name("V@1");
    b.entity(62, 0).name("D").link(rtc(10), 0, "v");
    tag_t part = b.build();
    sound(b.tag("v"));
    // `sound` left the low x value at -1, so the x range is now flat and the second service is
    // called too.
    settings(b.tag("v")).xy_clip[1] = -1;  // a flat clip: the repair writes it
    zjhost::views::set_drafting_member(b.tag("v"), true);
    zjhost::faults().raise(service, 4711);
    try {
      ES_fixup_views(25);
      // Only records a failure and throws nothing, so the handler below does not run by mistake
      // when the error is missing.
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 4711);
      // Stops the test here if there is no location, since the next check reads the first one.
      ASSERT_FALSE(e.Locations().empty());
      EXPECT_EQ(e.Locations()[0], (std::pair<std::string, int>{"varnel/no/ind/es_fixup_views", line}));
    }
    // The part is marked as transient only during the guarded call. An error must not leave the
    // mark behind.
    EXPECT_FALSE(zjhost::part_transient(part));
  }
}

TEST(ViewRepair, TracesGoToTheLogOnlyUnderTheDebugFlag) {
  PartBuilder b;
  b.workPart().version(14).entity(60, 7).name("V");
  b.build();
  MACH__checking_level = 1;
  // The checking level alone must not bring out the trace; only the debug flag set below does.
  ES_fixup_views(14);
  EXPECT_EQ(zjhost::system_log().find("Entering ES_fixup_views"), std::string::npos);
  zjhost::set_debug_flag("ES_fixup_views", 1);
  testing::internal::CaptureStdout();
  ES_fixup_views(14);
  // Ends the capture before the checks run, so that their own messages reach the console again.
  std::string out = testing::internal::GetCapturedStdout();
  // The two lines are looked for as one text, so nothing may come between them in the log.
  // Standard output is checked for the first line only.
  EXPECT_NE(zjhost::system_log().find("Entering ES_fixup_views, revision = 14\n   This is a Pre-V10 part!\n"),
            std::string::npos);
  EXPECT_NE(out.find("Entering ES_fixup_views, revision = 14\n"), std::string::npos);
}

}  // namespace
