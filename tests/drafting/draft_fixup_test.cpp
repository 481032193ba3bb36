// The drafting fix-up pass as a whole: version gates, retained defaults, invalid
// entities, drawings and their views, the closing log lines, thread pitches and the
// state left after a host error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "step_faults.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/modeling.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::ScopedEnv;

// A part with drafting aids and dimensions of the rules the pass applies.
PartBuilder fixture(int version) {
  // Several tests call this in a loop, so the host is reset first and each turn builds its own
  // part.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(version);
  b.entity(53, 16).as("xhatch");
  // This note lacks the 1194 record that the next one has. Once a test also marks it as converted,
  // the pass deletes it and keeps the other.
  b.entity(25, 1).as("note_no_1194").ints(rtc(42), {1});
  b.entity(25, 1).as("note").ints(rtc(42), {1}).ints(rtc(1194), {1});
  b.entity(25, 5).as("aid_no_42");
  // Neither dimension has a 1576 record, yet subtype 15 is kept and subtype 2 is deleted.
  b.entity(26, 15).as("dim15").ints(rtc(42), {1});
  b.entity(26, 2).as("dim_no_1576").ints(rtc(42), {1});
  b.entity(135, 0).as("margin").reals(rtc(1563), {1}).reals(rtc(1563), {2});
  // The sheet has a name but no link to a view, which makes the pass create one for it.
  b.entity(62, 0).as("sheet").name("SHEET 1");
  b.entity(60, 10).as("drawing_view");
  b.entity(3, 0).as("curve");
  b.entity(25, 4).as("datum").ints(rtc(42), {1}).ints(rtc(1188), {1});
  b.build();
  // A datum arrow on a curve, on a drawing view.
  const tag_t datum = b.tag("datum");
  // The arrow and the association need a datum symbol and a curve by class, so the classes are
  // changed before those are added.
  RM_change_entity_class(datum, GdtSymbolClassId, -1, nullptr);
  RM_change_entity_class(b.tag("curve"), Orv::WireFrame::CurveClassId, -1, nullptr);
  zjhost::testing::drafting::add_arrow(datum, {1, 0, 0}, {1, 1, 0, 0, 0, 0});
  zjhost::testing::drafting::add_assoc(datum, 38, b.tag("curve"), 1, 0);
  zjhost::views::set_dependent_view(datum, b.tag("drawing_view"));
  // A reference to the symbol's own data, so the settings below take effect without being written
  // back.
  zjhost::annot::DatumSymbol& d = zjhost::annot::datum_symbol(datum);
  d.datum_arrow = true;
  d.leader_orientation = 2;
  d.box_width = 2.0;
  d.stub[0][1] = 1.0;
  return b;
}

// The pass logs entities for deletion and leaves them readable, so a test can still ask for the
// records of a logged entity, as it does for the margin.
bool logged(tag_t entity) { return UPDATE_is_entity_logged_to_delete(entity); }

TEST(DraftFixup, InvalidEntitiesMarginsAndDrawingsAtEveryVersion) {
  // The versions lie on both sides of gates in the pass, such as 36/37 and 38/39, to show that
  // these repairs do not depend on them.
  for (int version : {20, 21, 29, 33, 36, 37, 38, 39, 46, 48}) {
    SCOPED_TRACE(version);
    PartBuilder b = fixture(version);
    zjhost::annot::set_converted_to_v16(b.tag("note_no_1194"), true);
    draft_fixup(version);
    EXPECT_TRUE(logged(b.tag("note_no_1194")));
    EXPECT_FALSE(logged(b.tag("note")));
    EXPECT_TRUE(logged(b.tag("aid_no_42")));
    EXPECT_FALSE(logged(b.tag("dim15")));
    EXPECT_TRUE(logged(b.tag("dim_no_1576")));
    EXPECT_TRUE(logged(b.tag("margin")));
    EXPECT_EQ(zjhost::rm::records(b.tag("margin"), rtc(1563)).size(), 0u);
    // The new view hangs on the drawing through record 178, has type 10 and takes the drawing's
    // name with "@0" added.
    std::vector<tag_t> views = zjhost::testing::simple_tags(b.tag("sheet"), rtc(178));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(VIEW_ask_type(views[0]), 10);
    EXPECT_EQ(Orv::OM::UserObjectName::Get(views[0]), "SHEET 1@0");
    // The datum arrow gets its parameters at every version, and is placed below 43.
    EXPECT_NE(ANN_DATUM_ask_any_parms(b.tag("datum")), nullptr);
    double origin[3];
    ANN_ask_origin(b.tag("datum"), origin);
    // Versions 20 to 39 give -1.0, while 46 and 48 are past the limit and leave the origin at 0.0.
    EXPECT_DOUBLE_EQ(origin[0], version < 43 ? -1.0 : 0.0);
  }
}

TEST(DraftFixup, VersionGatedStepsAndRetainedDefaults) {
  // before and after are the three retained values around the pass. At 38 the triple 217, 8, 4
  // becomes 119, 1, 0 but 0, -1, 3 stays; at 39 and 48 the first triple stays as well.
  struct Case {
    int version;
    std::vector<int> before, after;
    bool pmtext;
  };
  const Case cases[] = {
      {38, {217, 8, 4}, {119, 1, 0}, true},
      {38, {0, -1, 3}, {0, -1, 3}, true},
      {39, {217, 8, 4}, {217, 8, 4}, true},
      {48, {217, 8, 4}, {217, 8, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PartBuilder b = fixture(c.version);
    zjhost::annot::set_retained_cfw(b.part(), c.before[0], c.before[1], c.before[2]);
    draft_fixup(c.version);
    int cfw[3];
    ANN_RETAIN_ask_gbl_cfw(b.part(), cfw);
    EXPECT_EQ(std::vector<int>(cfw, cfw + 3), c.after);
    EXPECT_EQ(zjhost::journal().count("PMTEXT_convert_to_qj2"), c.pmtext ? 1u : 0u);
    // The setter is expected only where the values change, so defaults that are already right
    // cause no write.
    EXPECT_EQ(zjhost::journal().count("ANN_RETAIN_set_gbl_cfw"), c.before != c.after ? 1u : 0u);
    // This step ends with version 38, whereas the text conversion counted above still runs at 39
    // and is gone at 48.
    EXPECT_EQ(zjhost::journal().count("ANN_RETAIN_fixup_gde"), c.version <= 38 ? 1u : 0u);
  }
}

TEST(DraftFixup, ClosingLinesOnlyAtCheckingLevelOne) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    PartBuilder b = fixture(29);
    zjhost::annot::set_converted_to_v16(b.tag("note_no_1194"), true);
    MACH__checking_level = level;
    // Cleared after the fixture, so that just the lines of the pass are compared. The 3 deletions
    // match the note, the aid and the dimension, the 1 matches the margin, and the last line
    // counts the view made for the sheet.
    zjhost::clear_system_log();
    draft_fixup(29);
    // The level is a global, so it goes back to 0 here and does not reach later tests.
    MACH__checking_level = 0;
    EXPECT_EQ(zjhost::system_log(), level == 0 ? ""
                                               : "draft_fixup: 3 invalid drafting entity(ies) deleted\n"
                                                 "draft_fixup: 1 invalid drafting entity(ies) deleted\n"
                                                 "draft_fixup: 1  drawing entity(ies) created\n");
  }
}

TEST(DraftFixup, DrawingsThatShareTheirViewAndLongNames) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(48);
  b.entity(60, 10).as("view");
  b.entity(62, 0).as("first").link(rtc(178), rtc(179), "view");
  b.entity(62, 0).as("long").name("A DRAWING NAME OF MORE THAN TWENTY-EIGHT CHARACTERS");
  b.build();
  tag_t view = b.tag("view");
  // The view names another drawing that links it back.
  tag_t second = zjhost::rm::create_entity(zjhost::rm_part_of(b.part()), 62, 0);
  zjhost::rm::Record link;
  // second now points at a view that first already holds. The pass keeps first, takes the link
  // away from second and logs second for deletion.
  link.elements.push_back(zjhost::rm::Element::Tag(view));
  zjhost::rm::add_record(second, rtc(178), std::move(link), false);
  draft_fixup(48);
  EXPECT_FALSE(logged(b.tag("first")));
  EXPECT_TRUE(logged(second));
  EXPECT_EQ(zjhost::rm::records(second, rtc(178)).size(), 0u);
  std::vector<tag_t> views = zjhost::testing::simple_tags(b.tag("long"), rtc(178));
  ASSERT_EQ(views.size(), 1u);
  // The drawing name is cut to 28 characters, here including the space after THAN, before "@0" is
  // added, so the view name has 30.
  EXPECT_EQ(Orv::OM::UserObjectName::Get(views[0]), "A DRAWING NAME OF MORE THAN @0");
}

TEST(DraftFixup, ThreadPitchesFollowTheSwitches) {
  // A null pointer leaves a switch unset. The first switch still works at version 48, where even
  // the value "no" turns it on; the second works at 36 and no longer at 37.
  struct Case {
    const char* any;
    const char* pre_v17;
    int version;
    bool cleared;
  };
  const Case cases[] = {
      {nullptr, nullptr, 20, false},
      {nullptr, "1", 37, false},
      {nullptr, "", 36, true},
      {"no", nullptr, 48, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ScopedEnv any("ZJII_FORCE_THREAD_MIN_PITCH_TO_ZERO", c.any);
    ScopedEnv pre("ZJII_FORCE_PRE_V17_THREAD_MIN_PITCH_TO_ZERO", c.pre_v17);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.version);
    b.entity(60, 1).as("member");
    b.entity(60, 1).as("other");
    b.build();
    // The other view has the same pitch but is no drafting member, which is why it keeps its 0.5
    // in all cases.
    zjhost::views::set_drafting_member(b.tag("member"), true);
    VIEW_set_thread_min_pitch(b.tag("member"), 0.5);
    VIEW_set_thread_min_pitch(b.tag("other"), 0.5);
    draft_fixup(c.version);
    EXPECT_EQ(VIEW_ask_thread_min_pitch(b.tag("member")), c.cleared ? 0.0 : 0.5);
    EXPECT_EQ(VIEW_ask_thread_min_pitch(b.tag("other")), 0.5);
    EXPECT_EQ(zjhost::journal().count("VIEW_set_out_of_date_reason"), c.cleared ? 1u : 0u);
  }
}

TEST(DraftFixup, TextBoxSwitchClearsTheAcomBit) {
  // The value is compared with its case: "TRUE" clears bit 0x10 and turns 0x31 into 0x21, while
  // "true" leaves the word alone.
  for (const char* value : {"TRUE", "true"}) {
    SCOPED_TRACE(value);
    ScopedEnv env("ZJII_DISABLE_V9_TEXT_BOX_DISPLAY", value);
    fixture(30);
    // Written after fixture(), because that call resets the host.
    zjhost::block("acom")->set_int(4940, 0x31);
    draft_fixup(30);
    EXPECT_EQ(zjhost::block("acom")->get_int(4940), std::string(value) == "TRUE" ? 0x21 : 0x31);
  }
}

TEST(DraftFixup, HostErrorsLeaveNoHistoryListAndReachTheCallerStamped) {
  PartBuilder b = fixture(29);
  // The fault is armed after the fixture, so that it strikes inside the pass.
  zjhost::faults().raise("ES_cycle_entities_by_subtype", 4242);
  try {
    draft_fixup(29);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4242);
    // Asserted before the next check because back() on an empty list is undefined.
    ASSERT_FALSE(e.Locations().empty());
    EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/draft_fixup");
  }
  EXPECT_EQ(zjhost::live_history_lists(), 0);
  EXPECT_FALSE(PART_set_transient_mod(b.part()));

  // The sweep gets three steps: build the part, run the pass, and check that no history list is
  // left alive.
  drafting_test::sweep_host_errors([] { fixture(29); }, [] { draft_fixup(29); },
                                   [] { EXPECT_EQ(zjhost::live_history_lists(), 0); });
}

}  // namespace
