// Drawings and their drawing views relinked by name: revived drawings linked to
// their "@0" view or given a new one, drawing defaults, condemned drawing views
// linked back, made model views or logged for deletion, the entity filter, and the
// file and line an error carries out of each pass.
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

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// The tests that run the passes call this after build(). Units 2 and angle 1 differ from the valid
// 1 and 2 that the defaults test puts on its good drawing, so a default applied where it should
// not be shows up there.
void set_defaults() {
  zjhost::GlobalBlock* drawui = zjhost::block("drawui");
  drawui->set_int(DRAWUI_UNITS, 2);
  drawui->set_int(DRAWUI_ANGLE, 1);
  drawui->set_real(DRAWUI_SCALE, 1.0);
  // Scale and size are pairs of reals, the second 8 past the first, so the two size settings come
  // back as {420, 297}.
  drawui->set_real(DRAWUI_SCALE + 8, 1.0);
  drawui->set_real(DRAWUI_SIZE, 420.0);
  drawui->set_real(DRAWUI_SIZE + 8, 297.0);
}

TEST(DrawingRelink, DrawingsAreRevivedAndLinkedToTheirViewsOrGivenNewOnes) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(62, 0).as("sh1").name("SH1").state(RM_STATE_CONDEMNED);
  b.entity(60, 10).as("sh1_view").name("SH1@0").state(RM_STATE_CONDEMNED);
  // With no link and no view called SH2@0 to find, this drawing forces the pass to create one.
  b.entity(62, 0).as("sh2").name("SH2");
  // Already linked, but asleep and to a view with an unrelated name: the pass has to wake the
  // drawing and rename the view to SH3@0, not look for another.
  b.entity(62, 0).as("sh3").name("SH3").sleeping().link(rtc(178), rtc(179), "old_view");
  b.entity(60, 10).as("old_view").name("WRONG");
  b.build();
  set_defaults();

  dc_util(1);

  EXPECT_EQ(RM_ask_entity_state(b.tag("sh1")), RM_STATE_ALIVE);
  EXPECT_EQ(RM_ask_entity_state(b.tag("sh1_view")), RM_STATE_ALIVE);
  EXPECT_EQ(DWG_ask_drawing_view(b.tag("sh1")), b.tag("sh1_view"));
  tag_t made = DWG_ask_drawing_view(b.tag("sh2"));
  ASSERT_NE(made, NULL_TAG);
  EXPECT_EQ(name_of(made), "SH2@0");
  EXPECT_EQ(VIEW_ask_type(made), 10);
  // One call for three drawings: the pass must not make it once per drawing.
  EXPECT_EQ(zjhost::journal().count("DWG_set_display_state"), 1u);
  EXPECT_FALSE(RM_ask_sleep_state(b.tag("sh3")));
  EXPECT_EQ(name_of(b.tag("old_view")), "SH3@0");
}

TEST(DrawingRelink, InvalidDrawingValuesTakeTheDefaults) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(62, 0).as("bad").name("B");
  b.entity(62, 0).as("good").name("G");
  b.build();
  set_defaults();
  auto& bad = zjhost::views::drawing(b.tag("bad"));
  bad.units = 3;
  bad.angle = 0;
  // One zero side spoils the whole pair: {0, 200} becomes {420, 297}, and the 200 is not kept.
  bad.size = std::array<double, 2>{0, 200};
  // A valid scale among three invalid values. It must survive, which shows that each value is
  // judged by itself.
  bad.scale = std::array<double, 2>{2, 2};
  auto& good = zjhost::views::drawing(b.tag("good"));
  good.units = 1;
  good.angle = 2;
  good.size = std::array<double, 2>{100, 50};
  // Its scale is unreadable.

  dc_util_set_drawing_defaults(b.tag("bad"));
  dc_util_set_drawing_defaults(b.tag("good"));

  EXPECT_EQ(*bad.units, 2);
  EXPECT_EQ(*bad.angle, 1);
  EXPECT_EQ(*bad.size, (std::array<double, 2>{420, 297}));
  EXPECT_EQ(*bad.scale, (std::array<double, 2>{2, 2}));
  EXPECT_EQ(*good.units, 1);
  EXPECT_EQ(*good.angle, 2);
  EXPECT_EQ(*good.size, (std::array<double, 2>{100, 50}));
  EXPECT_EQ(*good.scale, (std::array<double, 2>{1, 1}));
}

TEST(DrawingRelink, CondemnedDrawingViewsAreLinkedBackOrRetired) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(62, 0).as("keep").name("KEEP").link(rtc(178), rtc(179), "keep_view");
  b.entity(60, 10).as("keep_view").name("KEEP@0");
  b.entity(62, 0).as("bare").name("BARE").link(rtc(178), rtc(179), "bare_view");
  b.entity(60, 10).as("bare_view").name("BARE@0");
  // The part before the @ names KEEP, which already has a view, so this one is revived without
  // taking over the link.
  b.entity(60, 10).as("lost").name("KEEP@1").state(RM_STATE_CONDEMNED);
  b.entity(60, 10).as("empty").name("OLD@0").state(RM_STATE_CONDEMNED);
  // Differs from OLD@0 in carrying an integer record. Neither has a drawing of its name, and the
  // record decides the outcome: this view is turned into type 7, while the one without it is
  // logged for deletion.
  b.entity(60, 10).as("full").name("GONE@0").state(RM_STATE_CONDEMNED).ints(rtc(1466), {1});
  // Without an @ there is no drawing name to look up, so the view is revived and keeps its type
  // and name.
  b.entity(60, 10).as("plain").name("PLAIN").state(RM_STATE_CONDEMNED);
  b.build();
  set_defaults();
  MACH__checking_level = 1;

  dc_util(0);

  // Even the view logged for deletion is alive here: the pass revives it first and retires it
  // through the deletion log, not by leaving it condemned.
  for (const char* l : {"lost", "empty", "full", "plain"}) EXPECT_EQ(RM_ask_entity_state(b.tag(l)), RM_STATE_ALIVE);
  EXPECT_EQ(DWG_ask_drawing_view(b.tag("keep")), b.tag("keep_view"));  // has its record: not relinked
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("empty")));
  EXPECT_EQ(VIEW_ask_type(b.tag("full")), 7);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("full")));
  EXPECT_EQ(VIEW_ask_type(b.tag("plain")), 10);
  EXPECT_EQ(name_of(b.tag("plain")), "PLAIN");
  const std::string& log = zjhost::system_log();
  // The trailing newline closes the number, so a longer tag that starts with the same digits
  // cannot satisfy the search.
  EXPECT_NE(log.find("Condemned drawing view found in dc_util, view " + std::to_string(b.tag("empty")) + "\n"),
            std::string::npos);
  EXPECT_EQ(log.find("Condemned drawing view found in dc_util, view " + std::to_string(b.tag("plain"))),
            std::string::npos);
}

TEST(DrawingRelink, TheFilterTakesStatusTwoAndDisplayableStatusThreeWithDisplayNine0) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(62, 0).as("a").name("A");
  b.entity(62, 0).as("hidden").name("H").display(9, 1);
  b.entity(62, 0).as("b").name("B");
  tag_t part = b.build();
  unsigned found = 0;
  // Two of the three drawings count. The one with display (9, 1) is left out, and the lookup by
  // name below passes over it too.
  EXPECT_EQ(dc_util_count_entities(part, 62), 2);
  EXPECT_EQ(dc_util_find_by_name(part, "H", 62, &found), 0);
  EXPECT_EQ(dc_util_find_by_name(part, "", 62, &found), 0);
  EXPECT_EQ(dc_util_find_by_name(part, "B", 62, &found), 1);
  EXPECT_EQ(found, b.tag("b"));
  // Queued after the counts and lookups so that it is still there for the step below.
  zjhost::answers().push_int("rm510", 2);  // the hidden one is taken at status 2
  // The cursor goes in as the entity to continue from and comes out as the next one accepted.
  // Without the queued status the step from a would pass over the hidden drawing.
  unsigned cursor = b.tag("a");
  dc_util_next_entity(part, 62, &cursor);
  EXPECT_EQ(cursor, b.tag("hidden"));
  zjhost::rm::set_displayable_type(62, false);  // status 3, not displayable: skipped
  // The count drops from 2 to 0, so the two visible drawings were accepted only because their type
  // is displayable.
  EXPECT_EQ(dc_util_count_entities(part, 62), 0);
  zjhost::rm::set_displayable_type(62, true);  // the table outlives the host's reset
}

TEST(DrawingRelink, AnErrorCarriesTheLineOfEachPass) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(62, 0).name("SH1");
  b.build();
  set_defaults();
  // SH1 has no view, so the pass must create one and runs into this fault.
  zjhost::faults().raise("VIEW_create_view", 4711);
  try {
    dc_util(1);
    // Without this an error swallowed inside the pass would leave the test green, as the checks
    // sit in the handler.
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
    // Compares order and length: the place nearest the failure comes first, then its caller, and
    // an extra or missing entry fails the test.
    EXPECT_EQ(e.Locations(), (std::vector<std::pair<std::string, int>>{{"varnel/no/ind/pc_dc_util", 395},
                                                                       {"varnel/no/ind/pc_dc_util", 509}}));
  }
}

}  // namespace
