// Views in the old record form converted one by one: the old view record and its
// defaults, the matrix entity, the class choice (canned names, old types, drawing
// membership), the small old records and what each view kind takes of them, shade
// records beyond the six slots, short records, and the check of converted views.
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

std::vector<double> to_vec(const double* v, int n) { return std::vector<double>(v, v + n); }

// `index` is a position in the table of record codes, not a code itself. The host call takes its
// arguments by address, and the tests read a count of 0 as "record deleted".
int count(tag_t entity, int index) {
  int n = 0;
  const int* c = &RM__record_type_codes[index];
  rm503(&entity, c, &n);
  return n;
}

// A view without a data object gives an empty string, so a failed conversion shows as a mismatch
// and not as a null access.
std::string data_class(tag_t view) {
  Orv::OM::Object* data = VIEW_ask_view_data(view);
  return data == nullptr ? "" : zjhost::class_name(data->GetClassId());
}

// With neither an old view record nor an old type, the view becomes a modeling view of type 7. The
// matrix entity is made even though there were no values to take over.
TEST(ViewRecord, AViewWithoutOldRecordTakesTheDefaultsAndAnIdentityMatrixEntity) {
  PartBuilder b;
  b.workPart().version(25).entity(60, 0).as("v");
  b.build();
  tag_t v = b.tag("v");

  VIEW_convert_view_record(v);

  EXPECT_EQ(data_class(v), "VIEW_modeling");
  EXPECT_EQ(VIEW_ask_type(v), 7);
  EXPECT_EQ(count(v, 26), 0);
  tag_t m = ES_ask_matrix_tag_of_entity(v);
  ASSERT_NE(m, NULL_TAG);
  double values[9];
  ES_ask_matrix_values_of_entity(m, values);
  EXPECT_EQ(to_vec(values, 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(settings(v).scale, 1.0);
  // The default clip is {1, 1, -1, -1}. A record that is cut short before its clip values gets the
  // same four.
  EXPECT_EQ(to_vec(settings(v).xy_clip, 4), (std::vector<double>{1, 1, -1, -1}));
  EXPECT_EQ(to_vec(settings(v).origin, 3), (std::vector<double>{0, 0, 0}));
  EXPECT_FALSE(settings(v).back_on);
  EXPECT_FALSE(settings(v).front_on);
}

TEST(ViewRecord, OldValuesReachTheViewAndAShortRecordTakesDefaultsForTheRest) {
  PartBuilder b;
  b.workPart().version(25);
  // The old type 3 in record #1380 makes this view a drawing member. The other view has no such
  // record.
  b.entity(60, 0).as("member").complex(rtc(26), 0, 0).simpleInts(rtc(1380), {3});
  // A link that is already there keeps the conversion from making a matrix entity. It leads to a
  // view and not to a matrix, so the null tag checked below shows that nothing was put in its
  // place.
  b.entity(60, 0).as("model").complex(rtc(26), 0, 0).link(rtc(6), 0, "member");
  b.build();
  tag_t member = b.tag("member"), model = b.tag("model");
  // The reals are read by position: 9 for the matrix, 3 origin, 1 scale, 3 perspective, 4 clip, 3
  // reference point and 1 drawing scale, 24 in all. A value left out would shift those after it.
  zjhost::views::old_view_record(member)->reals = {0, 1, 0, -1, 0, 0, 0, 0, 1,  // matrix
                                                   5, 6, 7,                      // origin
                                                   2.5,                          // scale
                                                   0, 0, 4,                      // perspective vector
                                                   -3, 3, -2, 2,                 // xy clip
                                                   8, 9, 10,                     // reference point
                                                   0.5};                         // drawing scale
  // 11 reals: the full matrix and two of the three origin values. The third becomes 0, while scale
  // and clip take their defaults.
  zjhost::views::old_view_record(model)->reals = {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 4};  // origin cut short

  VIEW_convert_view_record(member);
  VIEW_convert_view_record(model);

  EXPECT_EQ(data_class(member), "Orv::Drawing::ViewMember");
  EXPECT_EQ(VIEW_ask_type(member), 3);
  double m[9];
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(member), m);
  EXPECT_EQ(to_vec(m, 9), (std::vector<double>{0, 1, 0, -1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(to_vec(settings(member).origin, 3), (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(settings(member).scale, 2.5);
  EXPECT_EQ(to_vec(settings(member).xy_clip, 4), (std::vector<double>{-3, 3, -2, 2}));
  EXPECT_EQ(settings(member).perspective.flags & 1, 1);
  // The perspective vector (0, 0, 4) gives a distance of 1/4, and the lowest flag bit tells that
  // perspective is on.
  EXPECT_DOUBLE_EQ(settings(member).perspective.distance, 0.25);
  EXPECT_EQ(to_vec(settings(member).reference_point, 3), (std::vector<double>{8, 9, 10}));
  EXPECT_EQ(settings(member).drawing_scale, 0.5);
  EXPECT_EQ(count(member, 26), 0);
  EXPECT_EQ(count(member, 1380), 0);

  // A matrix link already present: no new matrix entity.
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(model), NULL_TAG);
  EXPECT_EQ(to_vec(settings(model).origin, 3), (std::vector<double>{4, 4, 0}));
  EXPECT_EQ(settings(model).scale, 1.0);
  EXPECT_EQ(to_vec(settings(model).xy_clip, 4), (std::vector<double>{1, 1, -1, -1}));
}

// A view becomes canned only if it holds the canned name alone. Otherwise its name is incremented,
// and its records decide the class.
TEST(ViewRecord, ACannedNameHeldByAnotherViewIsIncrementedAndTheViewTypedByItsRecords) {
  PartBuilder b;
  b.workPart().version(25);
  b.entity(60, 0).as("first").name("FRONT");
  b.entity(60, 0).as("second").name("FRONT").simpleInts(rtc(1380), {2});
  b.build();

  // "second" goes first, while "first" still bears FRONT, so it becomes FRONT#1 and a member of
  // type 2. Then FRONT belongs to "first" alone, which becomes the canned view.
  VIEW_convert_view_record(b.tag("second"));
  VIEW_convert_view_record(b.tag("first"));

  EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("second")), "FRONT#1");
  EXPECT_EQ(data_class(b.tag("second")), "Orv::Drawing::ViewMember");
  EXPECT_EQ(VIEW_ask_type(b.tag("second")), 2);
  EXPECT_EQ(data_class(b.tag("first")), "VIEW_canned");
  EXPECT_EQ(VIEW_ask_type(b.tag("first")), 7);
}

TEST(ViewRecord, PreV10ViewsAreTypedByTheirMarksAndDrawingMembership) {
  PartBuilder b;
  b.workPart().version(9);
  b.entity(60, 0).as("drawing_view").simpleInts(rtc(179), {0});
  b.entity(60, 0).as("old1").simpleInts(rtc(1380), {1});
  b.entity(60, 0).as("old5").simpleInts(rtc(1380), {5});
  b.entity(60, 0).as("listed");
  b.entity(60, 0).as("alone");
  // The list is built with one empty entry, which is filled in after the build, once the tag of
  // "listed" is known.
  b.entity(62, 0).as("dwg").record(rtc(10), {zjhost::rm::Element::Tag(0)});
  b.build();
  tag_t listed = b.tag("listed");
  tag_t dwg = b.tag("dwg");
  const int* members = &RM__record_type_codes[10];
  int first = 1, one = 1;
  // `first` and `one` are both 1: one element, counted from 1, takes the tag of "listed".
  rm414(&dwg, members, &first, &one, &listed);

  // A #179 mark gives type 10, the old type 1 gives 4 and 5 gives 2. Without either record,
  // membership in a drawing decides: 2 for a listed view, 7 for one that stands alone.
  const std::pair<const char*, int> cases[] = {
      {"drawing_view", 10}, {"old1", 4}, {"old5", 2}, {"listed", 2}, {"alone", 7}};
  for (const auto& [label, type] : cases) {
    SCOPED_TRACE(label);
    // Asked before any conversion, because converting deletes the old type that the answer rests
    // on.
    EXPECT_EQ(VIEW__ask_old_view_type(b.tag(label)), type);
  }
  // The #179 mark stays; the old type goes.
  VIEW_convert_view_record(b.tag("drawing_view"));
  VIEW_convert_view_record(b.tag("old1"));
  EXPECT_EQ(count(b.tag("drawing_view"), 179), 1);
  EXPECT_EQ(count(b.tag("old1"), 1380), 0);
}

TEST(ViewRecord, SolidDisplayBitsMapToTheParametersOfParametricViews) {
  struct Case {
    std::vector<int> bits;  // empty: no record
    bool b1, b2;
    int i4;
    bool render;
  };
  // Bits 0x80 turn both switches on with a last integer of 1; 0x3E turns them off with 8. Without
  // a record the switches and the integer come out as for 0x80, but the render flag is off.
  const Case cases[] = {
      {{0x80}, true, true, 1, true},
      {{0x3E}, false, false, 8, false},
      {{}, true, true, 1, false},
  };
  for (const Case& c : cases) {
    // -1 stands for the case without a record, so its trace differs from those with bits.
    SCOPED_TRACE(c.bits.empty() ? -1 : c.bits[0]);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(25).entity(60, 0).as("v").simpleInts(rtc(1380), {3});
    if (!c.bits.empty()) b.simpleInts(rtc(948), c.bits);
    b.build();
    tag_t v = b.tag("v");
    // Starts as the opposite of the wanted value, so the conversion has to write the flag in each
    // case, even where there is no record.
    settings(v).pre_v10_render = !c.render;
    VIEW_convert_view_record(v);
    EXPECT_EQ(settings(v).sd_b1, c.b1);
    EXPECT_EQ(settings(v).sd_b2, c.b2);
    // Only the last of the four integers depends on the bits; the first three are 0 in each case.
    EXPECT_EQ((std::vector<int>(settings(v).sd_i, settings(v).sd_i + 4)), (std::vector<int>{0, 0, 0, c.i4}));
    EXPECT_EQ(settings(v).pre_v10_render, c.render);
    EXPECT_EQ(count(v, 948), 0);
  }
}

// Both views carry records #490, #492 and #1478, but each kind takes only those meant for it. The
// rest are deleted without a setter call, so the test checks the calls as well as the values.
TEST(ViewRecord, EachViewKindTakesItsOwnOldRecordsAndLosesTheOthersWithoutASetter) {
  PartBuilder b;
  b.workPart().version(25);
  b.entity(60, 0).as("model").ints(rtc(490), {2, 9}).ints(rtc(492), {3, 1}).simpleReals(rtc(1478), {30.0});
  b.simpleReals(rtc(8), {-5.0}).simpleReals(rtc(16), {5.0}).ints(rtc(152), {7, 0, 1});
  b.entity(60, 0).as("member").simpleInts(rtc(1380), {3}).ints(rtc(490), {2}).ints(rtc(492), {3, 1});
  b.simpleReals(rtc(1478), {60.0}).reals(rtc(1718), {1, 2, 3}).simpleReals(rtc(146), {0.01});
  b.simpleInts(rtc(1378), {0});
  b.build();
  tag_t model = b.tag("model"), member = b.tag("member");
  zjhost::views::set_drafting_member(member, true);
  // Queued answers of the service for default thread data. They reach the member as its smallest
  // pitch, 0.75, and its method, 2.
  zjhost::answers().push_real("ANN_THD_ask_default_thd_data", 0.75);
  zjhost::answers().push_int("ANN_THD_ask_default_thd_data", 2);
  // Cleared after the setup, so the counts below hold only calls made by the conversions.
  zjhost::journal().clear();
  for (const char* w : {"VIEW_set_fog_mode", "VIEW_set_display_mode", "VIEW_set_shade_type",
                        "VIEW_set_projection_angle", "VIEW_set_prune_box"})
    zjhost::journal().watch(w);

  VIEW_convert_view_record(model);
  VIEW_convert_view_record(member);

  EXPECT_EQ(settings(model).fog_mode, 1);
  EXPECT_EQ(settings(model).shade_type, 3);
  EXPECT_EQ(settings(model).display_mode, 1);
  EXPECT_TRUE(settings(model).back_on);
  EXPECT_EQ(settings(model).back, -5.0);
  // Record #8 gives the back plane at -5 and #16 the front plane at 5. Both lie on the model view.
  EXPECT_EQ(settings(model).front, 5.0);
  EXPECT_EQ(settings(model).layer_mask, (std::vector<int>{7, 0, 1}));
  EXPECT_EQ(settings(member).projection_angle, 60.0);
  // The record holds three of the six values of the box; the missing ones become 0.
  EXPECT_EQ(to_vec(settings(member).prune_box, 6), (std::vector<double>{1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(settings(member).member_tolerance, 0.01);
  EXPECT_TRUE(settings(member).manual_bounds);
  EXPECT_EQ(settings(member).thread_min_pitch, 0.75);
  EXPECT_EQ(settings(member).thread_method, 2);
  // One setter call each for the model's fog and shading; none for the member's,
  // nor a projection angle for the model.
  EXPECT_EQ(zjhost::journal().count("VIEW_set_fog_mode"), 1u);
  EXPECT_EQ(zjhost::journal().count("VIEW_set_shade_type"), 1u);
  // Both views have a record #1478, but only the member's 60 is set. The model's 30 goes away
  // unused.
  EXPECT_EQ(zjhost::journal().count("VIEW_set_projection_angle"), 1u);
  for (tag_t v : {model, member})
    for (int index : {8, 16, 152, 490, 492, 1378, 1478, 1718, 146}) EXPECT_EQ(count(v, index), 0) << index;
}

TEST(ViewRecord, SixShadeRecordsFillTheSlotsAndFurtherOnesAreDeleted) {
  PartBuilder b;
  b.workPart().version(25).entity(60, 0).as("v");
  // Eight records for six slots, so the last two have no place to go.
  for (int i = 0; i < 8; ++i) b.complex(rtc(1540), 0, 0);
  b.build();
  tag_t v = b.tag("v");
  // The host counts shade records from 1 and the slots count from 0, so record i belongs in slot i
  // - 1.
  for (int i = 1; i <= 8; ++i) {
    Orv::SHADNG_shade_record* r = zjhost::views::shade_record(v, i);
    r->bgfile = "bg" + std::to_string(i);
    // Eight reals, all equal to the record's number, so the last one, `reals[7]`, shows which
    // record filled the slot.
    r->reals.assign(8, i);
    r->ints = {i, i + 1};  // a short record: the remaining ints stay as they were
  }

  VIEW_convert_view_record(v);

  ASSERT_TRUE(settings(v).has_lw);
  for (int i = 1; i <= 6; ++i) {
    const VIEW_lw_data_s& slot = settings(v).lw[i - 1];
    EXPECT_EQ(std::string(slot.file_name), "bg" + std::to_string(i));
    EXPECT_EQ(slot.reals[7], i);
    EXPECT_EQ(slot.ints[0], i);
    EXPECT_EQ(slot.ints[1], i + 1);
    // The record held two integers only, so this one keeps the 0 it had before.
    EXPECT_EQ(slot.ints[4], 0);
  }
  // All eight are gone, including the two that found no slot.
  EXPECT_EQ(count(v, 1540), 0);
}

// A record the conversion does not know stays on the view. The check then writes a line to the
// system log and adds a note that names the view by its tag.
TEST(ViewRecord, TheCheckReportsOldRecordsLeftOnAConvertedView) {
  // This code is not taken from the code table, so it is made known to the host before a record
  // with it is built.
  zjhost::rm::register_code(73376, {});
  PartBuilder b;
  b.workPart().version(25);
  b.entity(60, 0).as("clean");
  b.entity(60, 0).as("stale").ints(73376, {1});
  b.build();
  // Set before the first conversion, so that the clean view is checked as well and the empty notes
  // mean something.
  MACH__checking_level = 1;

  VIEW_convert_view_record(b.tag("clean"));
  EXPECT_TRUE(zjhost::notes().empty());
  VIEW_convert_view_record(b.tag("stale"));

  EXPECT_NE(zjhost::system_log().find("     +++ Obsolete record type found on view!\n"), std::string::npos);
  // The notes were empty after the clean view, so this one belongs to the stale view.
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "View " + std::to_string(b.tag("stale")) + " not properly converted!");
}

}  // namespace
