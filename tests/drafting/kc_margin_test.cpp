// Old margins (type 29) to lines: names, re-pointed dimensions, the dimension flag
// and the acom bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

constexpr int kMargin = 29;
constexpr int kLinks = 0x24010261;

// The margin flag of a dimension: int 33 of its [1576] record 1.
int flag_of(tag_t dimension) { return zjhost::rm::records(dimension, rtc(1576)).at(0).elements.at(32).as_int(); }

// Int 33 needs a record at least that long. The filler 7 is neither 0 nor 1, so a flag written
// either way can be told from one left alone. The record goes to the entity added last, so this
// call has to follow its entity() directly.
PartBuilder& parameters(PartBuilder& b) { return b.ints(rtc(1576), std::vector<int>(34, 7)); }

// A margin's geometry record: the line, then offset and kind.
std::vector<Element> margin_geometry(double offset) {
  // The first six reals are the end points (0, 0, 0) and (10, 0, 0), and the seventh is the
  // offset, which decides whether the margin can become a line.
  return {Element::Real(0), Element::Real(0), Element::Real(0), Element::Real(10),
          Element::Real(0), Element::Real(0), Element::Real(offset), Element::Real(1)};
}

// The test for converted margins uses the bit of value 2 in this word.
int acom_flags() { return zjhost::block("acom")->get_int(4940); }

// Margins can carry the same name as the lines made from them, so the objects found are filtered
// by type 3.
std::vector<tag_t> lines_named(const std::string& name) {
  std::vector<tag_t> out;
  for (tag_t t : zjhost::objects_named(name))
    if (RM_ask_entity_type(t) == 3) out.push_back(t);
  return out;
}

// The host reports the dimensions linked to a margin as its relationship of code
// 0x24010261 (state 2, kind 2): one one-way record of that code per linked dimension.
void count_links(tag_t margin, int extra = 0) {
  // The links are read from the built part, so build() has to come first. Extra entries repeat the
  // first link, which needs at least one linked dimension, and push the reported count above the
  // number of real links.
  std::vector<tag_t> linked = zjhost::testing::simple_tags(margin, rtc(39));
  for (int i = 0; i < extra; ++i) linked.push_back(linked.front());
  for (tag_t d : linked) zjhost::rm::add_record(margin, kLinks, zjhost::rm::Record{{Element::Tag(d)}}, false);
  if (!linked.empty()) zjhost::rm::set_relationship_kind(margin, kLinks, 2, 2);
}

TEST(KcMargin, MarginWithoutLinksBecomesANamedLineAndIsDeleted) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(21);
  // This margin holds the name MARGIN1, so the numbering for unnamed margins has to step over it.
  b.entity(kMargin).as("taken").name("MARGIN1").record(rtc(2), margin_geometry(0));
  b.entity(kMargin).as("plain").record(rtc(2), margin_geometry(0));
  b.entity(kMargin).as("named").name("EDGE").record(rtc(2), margin_geometry(0));
  b.entity(RM_TYPE_GROUP).as("group");
  b.build();
  // Only the plain margin is put in the group, and its line must then turn up in the same group.
  es1501(b.tag("group"), b.tag("plain"));

  kc_margin();

  // The named margin gives its name; the first unnamed one finds MARGIN1 taken.
  ASSERT_EQ(lines_named("MARGIN2").size(), 1u);
  // The ASSERT lines come first because the code below takes element 0 of the list.
  ASSERT_EQ(lines_named("EDGE").size(), 1u);
  ASSERT_EQ(lines_named("MARGIN1").size(), 1u);  // the line of the margin named MARGIN1
  const tag_t line = lines_named("MARGIN2")[0];
  // The line keeps the six coordinates and drops the offset and kind that followed them.
  EXPECT_EQ(zjhost::testing::record_text(line, rtc(2), 1), "r:0 r:0 r:0 r:10 r:0 r:0");
  EXPECT_EQ(es1506(line), b.tag("group"));
  // Margins are blanked first (the bit was clear) and the lines take that.
  EXPECT_EQ(es0007(b.tag("plain")), 1);
  EXPECT_EQ(es0007(line), 1);
  for (const char* m : {"taken", "plain", "named"}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag(m))) << m;
  // The bit is set once the margins are converted, and the next test shows what it changes.
  EXPECT_EQ(acom_flags() & 2, 2);
  EXPECT_EQ(zjhost::journal().count("es0030"), 3u);
}

TEST(KcMargin, ConvertedBitKeepsMarginsUnblankedAndTheCounterStartsAfresh) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(21);
  b.entity(kMargin).as("m").record(rtc(2), margin_geometry(0));
  b.build();
  // With the bit already set, the blanking step is skipped, so both the margin and its line stay
  // at 0 instead of 1.
  zjhost::block("acom")->set_int(4940, 2);

  kc_margin();

  EXPECT_EQ(es0007(b.tag("m")), 0);
  // The number starts at 1 on every call. A counter kept between calls could give a later number
  // when another test has run first.
  ASSERT_EQ(lines_named("MARGIN1").size(), 1u);
  EXPECT_EQ(es0007(lines_named("MARGIN1")[0]), 0);
}

// A margin with two subtype-4 dimensions linked through their FAENT links.
PartBuilder linked_part(double offset, bool other_link = false, int extra_links = 0) {
  // Each record or link applies to the entity just added, so the order of these statements is part
  // of the data. The reset is left to the caller.
  PartBuilder b;
  b.workPart().version(21);
  b.entity(2).as("point");
  b.entity(kMargin).as("m").record(rtc(2), margin_geometry(offset));
  if (other_link) b.link(rtc(38), 0, "point");
  b.entity(RM_TYPE_DRAFTING_AID, 3).as("aid");
  b.entity(RM_TYPE_DIMENSION, 4).as("d1");
  parameters(b).link(rtc(38), rtc(39), "m");
  b.entity(RM_TYPE_DIMENSION, 4).as("d2");
  // Here the margin is the second link, behind an aid, so re-pointing has to find it by its tag
  // and not by its position.
  parameters(b).link(rtc(38), rtc(39), "aid").link(rtc(38), rtc(39), "m");
  b.build();
  // The link records need tags, so they are added after build().
  count_links(b.tag("m"), extra_links);
  if (other_link) zjhost::rm::set_relationship_kind(b.tag("m"), rtc(38), 2, 6);
  return b;
}

TEST(KcMargin, DimensionsAreRepointedToTheLineAndFlagged) {
  zjhost::testing::reset();
  PartBuilder b = linked_part(0);

  kc_margin();

  ASSERT_EQ(lines_named("MARGIN1").size(), 1u);
  const tag_t line = lines_named("MARGIN1")[0];
  EXPECT_EQ(zjhost::testing::simple_tags(b.tag("d1"), rtc(38)), (std::vector<tag_t>{line}));
  // The line takes the margin's place in the list, and the aid before it keeps its own.
  EXPECT_EQ(zjhost::testing::simple_tags(b.tag("d2"), rtc(38)), (std::vector<tag_t>{b.tag("aid"), line}));
  EXPECT_EQ(flag_of(b.tag("d1")), 1);
  EXPECT_EQ(flag_of(b.tag("d2")), 1);
  // The other ints of the parameter record are written back as read.
  EXPECT_EQ(zjhost::rm::records(b.tag("d1"), rtc(1576)).at(0).elements.at(31).as_int(), 7);
  // The back links on the margin must be gone too, as a deleted margin may not keep pointing at
  // its dimensions.
  EXPECT_TRUE(zjhost::rm::records(b.tag("m"), rtc(39)).empty());
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("m")));
}

TEST(KcMargin, MarginWithAnOffsetStaysAndFlagsItsDimensions) {
  zjhost::testing::reset();
  // An offset other than zero cannot be expressed by a plain line, so no line is made and the
  // links stay, yet both flags are still set to 1.
  PartBuilder b = linked_part(0.5);

  kc_margin();

  EXPECT_TRUE(lines_named("MARGIN1").empty());
  EXPECT_EQ(flag_of(b.tag("d1")), 1);
  EXPECT_EQ(flag_of(b.tag("d2")), 1);
  EXPECT_EQ(zjhost::testing::simple_tags(b.tag("d1"), rtc(38)), (std::vector<tag_t>{b.tag("m")}));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("m")));
}

// A first link to an aid of subtype 19 or 20 gives 1. If it is another aid, the second link
// decides. If the first link is null the flag is 0, even with a subtype-19 aid in second place.
TEST(KcMargin, DimensionFlagFollowsTheFirstFaentLink) {
  struct Case {
    const char* what;
    int first_subtype;   // -1: no first link
    int second_subtype;  // -1: no second link
    int flag;
  };
  const Case cases[] = {
      {"first link a subtype-19 aid", 19, -1, 1},
      {"first link a subtype-20 aid", 20, -1, 1},
      {"first another aid, second subtype 19", 3, 19, 1},
      {"first another aid, no second", 3, -1, 0},
      {"no first link, second subtype 19", -1, 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(21);
    // A case without a link still builds the entity, with subtype 1, and simply does not link it.
    b.entity(RM_TYPE_DRAFTING_AID, c.first_subtype < 0 ? 1 : c.first_subtype).as("first");
    b.entity(RM_TYPE_DRAFTING_AID, c.second_subtype < 0 ? 1 : c.second_subtype).as("second");
    b.entity(RM_TYPE_DIMENSION, 4).as("d");
    parameters(b);
    // A missing first link is stored as a null tag, not left out. Otherwise the second link would
    // move up and be read as the first.
    if (c.first_subtype >= 0)
      b.link(rtc(38), rtc(39), "first");
    else
      b.record(rtc(38), {Element::Tag(NULL_TAG)});
    if (c.second_subtype >= 0) b.link(rtc(38), rtc(39), "second");
    b.build();

    kc_margin();

    // The part has no margin at all, so this also shows that the flag is written for dimensions on
    // their own.
    EXPECT_EQ(flag_of(b.tag("d")), c.flag);
  }
}

TEST(KcMargin, OtherLinksAreReportedAndKeepTheMargin) {
  zjhost::testing::reset();
  PartBuilder b = linked_part(0, true);
  const tag_t m = b.tag("m");
  MACH__checking_level = 1;

  kc_margin();
  MACH__checking_level = 0;

  EXPECT_EQ(zjhost::system_log(),
            "kc_margin, There are 1 incorrect link(s) to margin id " + std::to_string(m) + "\n");
  // The line is still made, but the margin stays because something other than a dimension points
  // to it.
  ASSERT_EQ(lines_named("MARGIN1").size(), 1u);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(m));
}

TEST(KcMargin, LinkCountAboveTheRecordsIsWalkedOnlyOverTheRecords) {
  // Offset 0 takes the path that converts the margin and 0.5 the path that keeps it. Both have to
  // cope with a count of five for two linked dimensions.
  for (double offset : {0.0, 0.5}) {
    SCOPED_TRACE(offset);
    zjhost::testing::reset();
    PartBuilder b = linked_part(offset, false, 3);
    kc_margin();
    EXPECT_EQ(flag_of(b.tag("d1")), 1);
    EXPECT_EQ(flag_of(b.tag("d2")), 1);
  }
}

TEST(KcMargin, HostErrorsReachTheCaller) {
  // The part is built in the first callable, so the second holds nothing but the call under test.
  drafting_test::sweep_host_errors([] { linked_part(0); }, [] { kc_margin(); });
}

}  // namespace
