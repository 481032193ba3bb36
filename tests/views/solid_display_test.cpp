// Solid-display records of views: created from the display parameters, converted
// from the older record, left alone when present, drawing members made imported
// views, and the version-20 and version-27 corrections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/views.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Joins the elements of all records of that type into one list. An entity without such a record
// gives an empty list, which the tests use as proof that it is absent.
std::vector<int> words(tag_t view, int index) {
  std::vector<int> out;
  for (const zjhost::rm::Record& r : zjhost::rm::records(view, rtc(index)))
    for (const zjhost::rm::Element& e : r.elements) out.push_back(e.as_int());
  return out;
}

TEST(SolidDisplay, RecordsAreCreatedConvertedOrLeft) {
  PartBuilder b;
  b.workPart().version(18);
  // With a 1572 record present, the older 1354 one is deleted and its nines are not carried over.
  b.entity(60, 7).as("both").ints(rtc(1572), {1, 2, 3, 4, 5, 6, 7, 8}).ints(rtc(1354), {9, 9, 9, 9, 9});
  b.entity(60, 7).as("old").ints(rtc(1354), {4, 5, 6, 7, 8});
  b.entity(60, 7).as("short").ints(rtc(1354), {4, 5});
  b.entity(60, 7).as("new");
  b.entity(60, 7).as("draft");
  b.entity(60, 7).as("kind7");
  b.build();
  zjhost::views::settings(b.tag("new")).es_display[0] = 1;
  zjhost::views::settings(b.tag("new")).es_display[1] = 9;
  zjhost::views::settings(b.tag("new")).es_display[2] = 3;
  zjhost::views::settings(b.tag("draft")).es_display[2] = 2;

  for (const char* l : {"both", "old", "short"}) VIEW_convert_solid_display_record(b.tag(l), false);
  // Each answer is queued directly before the conversion that takes it, so the pairs of answer and
  // view must stay together when cases are added.
  zjhost::answers().push_int("es6059", 3);
  VIEW_convert_solid_display_record(b.tag("new"), false);
  zjhost::answers().push_int("es6059", 6);
  VIEW_convert_solid_display_record(b.tag("draft"), true);
  zjhost::answers().push_int("es6059", 7);
  VIEW_convert_solid_display_record(b.tag("kind7"), false);

  EXPECT_EQ(words(b.tag("both"), 1572), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(words(b.tag("both"), 1354).empty());
  // The words are rearranged: from 4, 5, 6, 7, 8 the fifth goes first and the fourth second, two
  // ones follow, then 4, 5, 6 and a closing 0.
  EXPECT_EQ(words(b.tag("old"), 1572), (std::vector<int>{8, 7, 1, 1, 4, 5, 6, 0}));
  EXPECT_TRUE(words(b.tag("old"), 1354).empty());
  // Words missing from a short record count as 0: with only 4 and 5 given, the first two places
  // and the seventh become 0.
  EXPECT_EQ(words(b.tag("short"), 1572), (std::vector<int>{0, 0, 1, 1, 4, 5, 0, 0}));
  EXPECT_EQ(words(b.tag("new"), 1572), (std::vector<int>{1, 1, 1, 1, 0, 2, -1, 1}));
  EXPECT_EQ(words(b.tag("draft"), 1572), (std::vector<int>{1, 1, 0, 1, 0, 0, -1, 1}));
  // The answer 7 yields no record, and the list of setter calls below shows that no display setter
  // ran for this view either.
  EXPECT_TRUE(words(b.tag("kind7"), 1572).empty());
  std::vector<std::string> set_calls;
  // Calls are gathered setter by setter, so the list is grouped by name and says nothing about the
  // order in time between the two.
  for (const char* name : {"ES_set_solid_display_params", "ES_set_solid_display_draft"})
    for (const zjhost::Call& c : zjhost::journal().calls_of(name)) set_calls.push_back(c.line());
  EXPECT_EQ(set_calls, (std::vector<std::string>{
                           "ES_set_solid_display_params(" + std::to_string(b.tag("new")) + ", 1, 9, 1)",
                           "ES_set_solid_display_draft(" + std::to_string(b.tag("draft")) + ", true)"}));
}

TEST(SolidDisplay, AMemberViewOfAKindBelowOneBecomesAnImportedViewWithoutARecord) {
  PartBuilder b;
  b.workPart().version(14);
  b.entity(60, 7).as("member");
  b.entity(60, 7).as("loose");
  // This link makes "member" a view of the drawing. Both views start as type 7, so the link alone
  // accounts for their different outcome.
  b.entity(62, 0).link(rtc(10), 0, "member");
  b.build();

  VIEW_convert_solid_display_records(true);

  EXPECT_EQ(VIEW_ask_type(b.tag("member")), 2);
  EXPECT_EQ(VIEW_ask_type(b.tag("loose")), 7);
  EXPECT_TRUE(words(b.tag("member"), 1572).empty());
  // One view at a time builds and drops its own set.
  VIEW_change_type(b.tag("member"), 7);
  VIEW_convert_solid_display_record(b.tag("member"), false);
  // The type was put back to 7 just before, so the 2 seen here comes from the single-view call and
  // not from the whole-part run.
  EXPECT_EQ(VIEW_ask_type(b.tag("member")), 2);
}

TEST(SolidDisplay, OldWordsAreCorrected) {
  // Both results start from the same words, each with one correction applied alone.
  struct Case {
    std::vector<int> before, v20, v27;
  };
  // In the first row version 20 turns the last word from 9 into 11, and version 27 turns the third
  // from 0 into 1. Neither correction touches the second row.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 2, -1, 9}, {1, 0, 0, 1, 0, 2, -1, 11}, {1, 0, 1, 1, 0, 2, -1, 9}},
      {{1, 1, 0, 1, 0, 2, -1, 10}, {1, 1, 0, 1, 0, 2, -1, 10}, {1, 1, 0, 1, 0, 2, -1, 10}},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(20);
    b.entity(60, 7).as("a").ints(rtc(1572), c.before);
    b.entity(60, 7).as("b").ints(rtc(1572), c.before);
    b.entity(60, 7).as("none");
    b.build();
    VIEW_fix_solid_display_record_v20(b.tag("a"));
    VIEW_fix_solid_display_flags_v27(b.tag("b"));
    EXPECT_EQ(words(b.tag("a"), 1572), c.v20);
    EXPECT_EQ(words(b.tag("b"), 1572), c.v27);
    // The whole-part steps reach every view and leave one without a record alone.
    VIEW_fix_solid_display_records_v20();
    VIEW_fix_all_solid_display_flags_v27();
    // By now each view has had both corrections, so its words may match neither full list. Only
    // the word that the other correction owns is compared: the last for "b", the third for "a".
    EXPECT_EQ(words(b.tag("b"), 1572)[7], c.v20[7]);
    EXPECT_EQ(words(b.tag("a"), 1572)[2], c.v27[2]);
    EXPECT_TRUE(words(b.tag("none"), 1572).empty());
  }
}

}  // namespace
