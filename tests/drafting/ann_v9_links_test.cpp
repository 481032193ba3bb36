// V9 centerlines, FAENT links to solids without a body, and old link records.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "drafting/ann_data_access.h"
#include "drafting/ann_v9.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

namespace dr = zjhost::testing::drafting;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::simple_reals;

// The by-value parameters give rm503 addressable copies, as every argument goes in by pointer. The
// result is also the upper bound for record numbers, which start at 1.
int count(tag_t e, int code) {
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}
// Reads two ints in one call, starting at item 2 of the given record, so a converted line can be
// compared as a pair such as {0x102, 55}.
std::array<int, 2> line_items(tag_t e, int line) {
  std::array<int, 2> items{};
  int c = rtc(44);
  int item = 2;
  int two = 2;
  rm422(&e, &c, &line, &item, &two, items.data());
  return items;
}
// Each record holds four reals from item 1, a start point and an end point: {0, 0, 1, 0} runs from
// (0, 0) to (1, 0). Record order is kept, so the comparisons also check the order of segments.
std::vector<std::array<double, 4>> segments(tag_t sub) {
  std::vector<std::array<double, 4>> out;
  for (int s = 1; s <= count(sub, rtc(100)); ++s) {
    std::array<double, 4> v{};
    int c = rtc(100);
    int item = 1;
    int four = 4;
    rm423(&sub, &c, &s, &item, &four, v.data());
    out.push_back(v);
  }
  return out;
}
// Takes the index before rtc, unlike count, which takes the finished code. NULL_TAG is what the
// solid link test expects for a link that was nulled.
tag_t link(tag_t e, int index, int r) {
  int c = rtc(index);
  tag_t t = NULL_TAG;
  rm424(&e, &c, &r, &t);
  return t;
}

}  // namespace

// Three segments of which only the second continues the first: the old line keeps
// segment 3, a new line object holds segments 1 and 2; the draft point stands at the
// curve's centre and the centerline is associated with it.
TEST(AnnConvertV9Centerline, DraftPointAndContinuingSegments) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(5).as("arc");
  b.entity(25, 5).as("cl");
  b.build();
  tag_t cl = b.tag("cl");
  // The first three values are the centre and must come back as the draft point's reals {3, 4, 0}.
  zjhost::ev::set_old_data(b.tag("arc"), {3, 4, 0, 2});
  dr::add_assoc(cl, 38, b.tag("arc"), 1, 0);
  // Segment 3 starts at (2, 0), where segment 2 ends, but turns from the x direction to the y
  // direction. A shared end point is therefore not enough to continue a line, and segment 3 is
  // expected on its own.
  const tag_t old_sub = dr::add_line(cl, 0x0702, 55, {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 2, 1}});
  ann_convert_v9_centerline(&cl);

  EXPECT_EQ(zjhost::class_of_tag(cl), Orv::Annot::LineCenterlineClassId);
  int n = 0;
  ann_ask_assoc_count(&cl, &n);
  ASSERT_EQ(n, 1);
  const int first = 1;
  tag_t point = NULL_TAG;
  int type = 0;
  int modifier = 0;
  ann_ask_nth_assoc(&cl, &first, &point, &type, &modifier);
  EXPECT_TRUE(ANN_DRFPT_is_draft_point(point));
  EXPECT_EQ((std::vector<int>{type, modifier}), (std::vector<int>{1, 0}));
  EXPECT_EQ(simple_reals(point, rtc(2)), (std::vector<double>{3, 4, 0}));
  // The conversion also leaves the associated curve's tag in this shared block, so the slot is
  // part of the checked result.
  EXPECT_EQ(zjhost::block("tniopg")->get_tag(64), b.tag("arc"));

  ASSERT_EQ(count(cl, rtc(44)), 2);
  EXPECT_EQ(line_items(cl, 1), (std::array<int, 2>{0x102, 55}));
  // Both records keep the low byte 0x02 of the old 0x0702 and the attribute 55; only the higher
  // bits tell the kept line (0x102) from the added one (0x6502).
  EXPECT_EQ(line_items(cl, 2), (std::array<int, 2>{0x6502, 55}));
  // old_sub was saved before the conversion, so this shows that the same entity was cut down to
  // segment 3 and not replaced.
  EXPECT_EQ(segments(old_sub), (std::vector<std::array<double, 4>>{{2, 0, 2, 1}}));
  EXPECT_EQ(segments(link(cl, 44, 2)), (std::vector<std::array<double, 4>>{{0, 0, 1, 0}, {1, 0, 2, 0}}));
}

TEST(AnnConvertV9Centerline, NonAssociativeUntouchedUnassociatedAtTheOrigin) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(25, 5).as("fixed");
  b.entity(25, 5).as("free");
  b.build();
  tag_t fixed = b.tag("fixed");
  tag_t free = b.tag("free");
  zjhost::annot::set_assoc_mode(fixed, 0);
  // The dump is taken after the mode is set, so a difference can only come from the conversion.
  const std::string before = zjhost::testing::dump_entity(fixed);
  ann_convert_v9_centerline(&fixed);
  EXPECT_EQ(zjhost::testing::dump_entity(fixed), before);
  EXPECT_NE(zjhost::class_of_tag(fixed), Orv::Annot::LineCenterlineClassId);

  // A non-zero value is left in the shared block on purpose: the point of the unassociated
  // centerline must still be {0, 0, 0}.
  zjhost::block("tniopg")->set_real(16, 9.0);
  ann_convert_v9_centerline(&free);
  const int first = 1;
  tag_t point = NULL_TAG;
  int type = 0;
  int modifier = 0;
  ann_ask_nth_assoc(&free, &first, &point, &type, &modifier);
  EXPECT_EQ(simple_reals(point, rtc(2)), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(count(free, rtc(44)), 0);
}

// FAENT links to a solid of type 70 subtype 3 without a kernel body are nulled on
// the record that holds them: the aid's own, or the draft point's it links through.
TEST(AnnConvertV9SolidLinks, MarksBodilessSolidLinks) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(70, 3).as("bare");
  b.entity(70, 3).as("body");
  b.entity(70, 2).as("other");
  b.entity(25, 2).as("aid");
  b.entity(26, 1).as("dim");
  b.build();
  tag_t dp = dr::add_draft_point(CONTEXT_ask_work_part(), {1}, {0, 0, 0}, {b.tag("bare")});
  // The order of this list fixes the record numbers checked below: bare is 1, body is 2 and other
  // is 3.
  for (const char* t : {"bare", "body", "other"}) dr::add_link(b.tag("aid"), 38, b.tag(t));
  dr::add_link(b.tag("dim"), 38, dp);
  dr::add_link(b.tag("dim"), 38, b.tag("bare"));
  // Queues 0, 5, 0. The answers carry no tag, so they must stand in the order in which the solids
  // are asked about; 0 means no kernel body.
  for (int k = 0; k < 3; ++k) zjhost::answers().push_int("ES_solid_ask_kernix_tag", k == 1 ? 5 : 0);
  // In the order asked: aid's bare (0), aid's body (5), dim's draft point's bare (0) ...
  ann_convert_v9_solid_links();
  EXPECT_EQ(link(b.tag("aid"), 38, 1), NULL_TAG);
  EXPECT_EQ(link(b.tag("aid"), 38, 2), b.tag("body"));
  EXPECT_EQ(link(b.tag("aid"), 38, 3), b.tag("other"));
  EXPECT_EQ(link(dp, 38, 1), NULL_TAG);
  // The dimension still points to the draft point, because the null belongs on the draft point's
  // record and not on the dimension's.
  EXPECT_EQ(link(b.tag("dim"), 38, 1), dp);
}

TEST(AnnConvertV9LinkRecords, SplitIntoTheSubtypePairs) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(3).as("l");
  for (int s : {3, 6, 7}) b.entity(25, s).as("aid" + std::to_string(s));
  b.build();
  for (int s : {3, 6, 7}) {
    tag_t aid = b.tag("aid" + std::to_string(s));
    for (int k = 0; k < 2; ++k) {
      // The two records differ only in their second item, 4 and then 5, which lets the text check
      // below prove that the second one stayed second.
      zjhost::rm::Record r;
      r.elements = {zjhost::rm::Element::Tag(b.tag("l")), zjhost::rm::Element::Int(4 + k),
                    zjhost::rm::Element::Int(9)};
      zjhost::rm::add_record(aid, 0x4030263, r, false);
    }
  }
  ann_convert_v9_link_records();
  // Subtype 3 moves to 0x14035323 and subtype 6 to 0x14035303, while subtype 7 keeps its records
  // under the old code.
  EXPECT_EQ(count(b.tag("aid3"), 0x4030263), 0);
  EXPECT_EQ(count(b.tag("aid3"), 0x14035323), 2);
  EXPECT_EQ(count(b.tag("aid6"), 0x14035303), 2);
  EXPECT_EQ(count(b.tag("aid7"), 0x4030263), 2);
  EXPECT_EQ(zjhost::testing::record_text(b.tag("aid6"), 0x14035303, 2),
            "t:" + std::to_string(b.tag("l")) + " i:5 i:9 (partner " + std::to_string(0x34015301) + ")");
}
