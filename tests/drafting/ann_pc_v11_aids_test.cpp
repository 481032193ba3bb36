// V11 drafting aids: draft-point links, line renumbering, the modifier of angular
// dimensions on offset aids, and the two geometric helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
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
using zjhost::testing::simple_ints;

// A line record of an aid: its line entity, item 2 and item 3.
void line_record(PartBuilder& b, const std::string& line, int item2, int item3 = 0) {
  // Appends to the entity described last, so a test calls this straight after the aid's entity()
  // line. The line itself must have been named before that, because its tag is looked up here.
  b.record(rtc(44), {Element::Tag(b.tag(line)), Element::Int(item2), Element::Int(item3)});
}
// An old link record naming an entity with its associativity type and modifier.
void link_record(PartBuilder& b, const std::string& target, int type, int modifier) {
  // An empty target stands for a link to nothing and is stored as NULL_TAG, which lets a test
  // build the null links that the conversion has to cope with.
  b.record(rtc(38), {Element::Tag(target.empty() ? NULL_TAG : b.tag(target)), Element::Int(type), Element::Int(modifier)});
}
std::string items(tag_t e, int record) { return record_text(e, rtc(44), record); }
std::string line_text(tag_t line, int item2, int item3) {
  return "t:" + std::to_string(line) + " i:" + std::to_string(item2) + " i:" + std::to_string(item3);
}
// Reads item 3 of one link record through rm422, which takes its inputs by address. Records count
// from 1 in the order in which the test added them, so record 2 is the second link_record() of
// that entity.
int modifier_of(tag_t e, int record) {
  int c = rtc(38);
  int item = 3;
  int one = 1;
  int m = 0;
  rm422(&e, &c, &record, &item, &one, &m);
  return m;
}

// A back-link [39] of the aid to the entity that links to it.
void back_link(PartBuilder& b, const std::string& aid, const std::string& from) {
  // The aids are described before the dimensions that link to them, so this record is added after
  // build(), when both tags can be looked up.
  zjhost::rm::Record r;
  r.elements = {Element::Tag(b.tag(from))};
  zjhost::rm::add_record(b.tag(aid), rtc(39), r, false);
}

// Aid line numbers 1 to n as their second byte holds them (low 8 bits).
std::vector<int> numbered_lines(int n) {
  // Numbers above 255 wrap: 255 stays 255, 256 becomes 0. A list of 256 entries therefore ends in
  // 0, which is the edge case two of the tests depend on.
  std::vector<int> numbers;
  for (int i = 1; i <= n; ++i) numbers.push_back(i & 0xff);
  return numbers;
}

}  // namespace

// Builds one part with an example of each conversion, runs the step once and then checks each
// entity, so a rule that spills over to a neighbouring kind of entity shows up as well.
TEST(AnnPcV11ConvertDraftingAids, DraftPointsLinesAndOldRecords) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(26);
  b.entity(70, 2).as("face");
  for (const char* l : {"l1", "l2"}) b.entity(3).as(l);
  b.entity(25, 37).as("dp_null");
  // A draft point linked to nothing: the conversion is expected to drop this record and turn the
  // leading 1 of the integers below into 0, leaving the 7 alone.
  link_record(b, "", 1, 0);
  b.simpleInts(rtc(4), {1, 7});
  b.entity(25, 37).as("dp_face");
  link_record(b, "face", 1, 0);
  // Here the link names a face, so the leading 1 must survive while the second integer goes from 5
  // to 14.
  b.simpleInts(rtc(4), {1, 5});
  // Two records of the same code, so that removing just the first of them would fail the test.
  b.entity(25, 7).as("aid7").ints(rtc(1180), {1, 2, 3}).ints(rtc(1180), {4, 5, 6});
  b.entity(25, 9).as("aid9");
  // 0x0305 has 3 in its second byte and 5 in its low byte. For this subtype the 3 is expected to
  // move into item 3, which leaves 0x0005 in item 2.
  line_record(b, "l1", 0x0305);
  b.entity(25, 19).as("numbered");
  // The second bytes, 1 and 2, already equal the record positions. Such an aid has to stay as it
  // is, including the 4 in item 3, which a renumbering would set to 0.
  line_record(b, "l1", 0x0107, 4);
  line_record(b, "l2", 0x0207, 4);
  b.entity(25, 20).as("unnumbered");
  // The second byte is 0 where record 1 should hold 1, and this is what triggers the renumbering:
  // 0x0007 becomes 0x0107. The next record already holds its right number and keeps it.
  line_record(b, "l1", 0x0007);
  line_record(b, "l2", 0x0207);
  b.entity(26, 6).as("angular");
  // Three links with the same starting modifier 2: to an aid left alone, to a renumbered aid and
  // to a plain line. Only the middle one may change, so the checks can tell a per-link decision
  // from one made for the whole dimension.
  link_record(b, "numbered", 1, 2);
  link_record(b, "unnumbered", 1, 2);
  link_record(b, "l1", 1, 2);
  b.entity(26, 1).as("linear");
  link_record(b, "unnumbered", 1, 2);
  b.build();
  // The subtype alone does not give these entities the draft point class. It is set here, after
  // build(), because the call needs real tags.
  for (const char* dp : {"dp_null", "dp_face"})
    RM_change_entity_class(b.tag(dp), Orv::Annot::DraftPointClassId, -1, nullptr);
  // Both aids point back to both dimensions, although the linear one has no link to "numbered".
  // The conversion thus also meets a back-link without a matching link record.
  for (const char* aid : {"numbered", "unnumbered"})
    for (const char* dim : {"angular", "linear"}) {
      back_link(b, aid, dim);
    }

  ann_pc_v11_convert_drafting_aids();

  EXPECT_TRUE(zjhost::rm::records(b.tag("dp_null"), rtc(38)).empty());
  EXPECT_EQ(simple_ints(b.tag("dp_null"), rtc(4)), (std::vector<int>{0, 7}));
  EXPECT_EQ(simple_ints(b.tag("dp_face"), rtc(4)), (std::vector<int>{1, 14}));
  EXPECT_TRUE(zjhost::rm::records(b.tag("aid7"), rtc(1180)).empty());
  EXPECT_EQ(items(b.tag("aid9"), 1), line_text(b.tag("l1"), 0x0005, 3));
  EXPECT_EQ(items(b.tag("numbered"), 1), line_text(b.tag("l1"), 0x0107, 4));
  EXPECT_EQ(items(b.tag("numbered"), 2), line_text(b.tag("l2"), 0x0207, 4));
  EXPECT_EQ(items(b.tag("unnumbered"), 1), line_text(b.tag("l1"), 0x0107, 0));
  EXPECT_EQ(items(b.tag("unnumbered"), 2), line_text(b.tag("l2"), 0x0207, 0));
  // Only the angular dimension's link to the renumbered aid takes modifier 1.
  tag_t angular = b.tag("angular");
  EXPECT_EQ(modifier_of(angular, 1), 2);
  EXPECT_EQ(modifier_of(angular, 2), 1);
  EXPECT_EQ(modifier_of(angular, 3), 2);
  EXPECT_EQ(modifier_of(b.tag("linear"), 1), 2);
}

// Covers the point where a record number no longer fits into the one byte that holds it.
TEST(AnnPcV11ConvertDraftingAids, LineRecordsFrom256OnAreRenumbered) {
  // Records 1 to 255 carry their own number; record 256 carries 0, its number's low
  // byte, which still differs from the number.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(26);
  b.entity(3).as("l");
  b.entity(25, 19).as("aid");
  // Item 3 starts at 9 so that a rewritten record can be recognised: renumbering sets it to 0.
  for (int number : numbered_lines(256)) line_record(b, "l", (number << 8) | 0x07, 9);
  b.entity(26, 6).as("angular");
  link_record(b, "aid", 1, 2);
  b.build();
  back_link(b, "aid", "angular");

  ann_pc_v11_convert_drafting_aids();

  EXPECT_EQ(items(b.tag("aid"), 255), line_text(b.tag("l"), 0xff07, 9));
  // Record 256 compares its stored 0 with 256 and is rewritten, but the low byte of 256 is 0
  // again, so item 2 looks the same before and after. The change of item 3 from 9 to 0 is the
  // visible trace.
  EXPECT_EQ(items(b.tag("aid"), 256), line_text(b.tag("l"), 0x0007, 0));
  // The aid counts as renumbered although no stored number changed, so the dimension's modifier
  // still goes from 2 to 1.
  EXPECT_EQ(modifier_of(b.tag("angular"), 1), 1);
}

namespace {

// An offset aid (subtype 18) whose lines carry the numbers given; line 2 runs along
// y = 0. An angular dimension links to it; its own dimension lines (low byte 3) and
// arrow pairs are the values given.
struct OffsetCase {
  const char* name;
  // One entry per line record of the aid, in record order. Entry i belongs to record i + 1, and a
  // mismatch between the two makes the conversion renumber.
  std::vector<int> aid_numbers;
  std::vector<std::vector<double>> dimension_lines;
  std::vector<std::vector<double>> pairs;
  // The modifier expected afterwards. The link is built with 0, so 0 here means that neither the
  // link nor the aid's numbers were touched.
  int modifier;
};

PartBuilder build_offset_part(const OffsetCase& c) {
  PartBuilder b;
  b.workPart().version(26);
  for (std::size_t i = 0; i < c.aid_numbers.size(); ++i)
    b.entity(3).as("l" + std::to_string(i + 1)).reals(rtc(100), {i == 1 ? 0.0 : 1.0, i == 1 ? 0.0 : 7.0, 10, 0});
  for (std::size_t i = 0; i < c.dimension_lines.size(); ++i)
    b.entity(3).as("d" + std::to_string(i + 1)).reals(rtc(100), c.dimension_lines[i]);
  b.entity(3).as("other_line").reals(rtc(100), {0, 0, 0, 0});
  b.entity(25, 18).as("aid");
  for (std::size_t i = 0; i < c.aid_numbers.size(); ++i) line_record(b, "l" + std::to_string(i + 1), c.aid_numbers[i] << 8);
  b.entity(26, 7).as("dim");
  link_record(b, "aid", 1, 0);
  // This line sits at the origin and hence on the reference, but its low byte is 1 instead of 3.
  // It must be ignored: if it counted, the case with nothing on the reference would yield 2
  // instead of 1.
  line_record(b, "other_line", 0x0101);
  for (std::size_t i = 0; i < c.dimension_lines.size(); ++i) line_record(b, "d" + std::to_string(i + 1), 0x0203);
  for (const std::vector<double>& p : c.pairs) b.reals(rtc(1116), p);
  b.build();
  back_link(b, "aid", "dim");
  return b;
}

// In {1, 5} record 2 holds 5 instead of 2, in {1, 2, 7} record 3 holds 7, and in {4} record 1
// holds 4, so these aids are renumbered. {1, 2} matches and is left alone. The error sweep below
// picks a row by its index, so insert new rows with care.
const OffsetCase kOffsetCases[] = {
    {"first dimension line on the reference", {1, 5}, {{3, 0, 9, 9}}, {}, 2},
    {"first change at line 3: line 2 read directly", {1, 2, 7}, {{3, 0, 9, 9}}, {}, 2},
    {"second pair on the reference", {1, 5}, {}, {{1, 1}, {4, 0}}, 2},
    {"first pair on the reference", {1, 5}, {}, {{4, 0}, {1, 1}}, 2},
    {"nothing on the reference", {1, 5}, {}, {}, 1},
    {"second of two dimension lines", {1, 5}, {{1, 1, 0, 0}, {5, 0, 0, 0}}, {{4, 0}}, 2},
    {"one line only: no reference line", {4}, {{3, 0, 9, 9}}, {}, 1},
    {"already numbered: not touched", {1, 2}, {{1, 1, 9, 9}}, {}, 0},
    {"line 256 can hold only 0: renumbered from there", numbered_lines(256), {{3, 0, 9, 9}}, {}, 2},
};

}  // namespace

TEST(AnnPcV11Offset, AngularDimensionsOnTheReferenceLineTakeModifier2) {
  for (const OffsetCase& c : kOffsetCases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    // This is a global, so it is set back to 0 at the end of each round to keep later tests from
    // running with checking on.
    MACH__checking_level = 1;
    PartBuilder b = build_offset_part(c);

    ann_pc_v11_convert_drafting_aids();

    EXPECT_EQ(modifier_of(b.tag("dim"), 1), c.modifier);
    for (std::size_t i = 0; i < c.aid_numbers.size(); ++i) {
      int item2 = 0;
      tag_t aid = b.tag("aid");
      int code = rtc(44);
      int record = static_cast<int>(i + 1);
      int item = 2;
      int one = 1;
      rm422(&aid, &code, &record, &item, &one, &item2);
      // The shift drops the low byte and leaves the line number. A renumbered aid must hold each
      // record's position, cut to 8 bits: record 2 of {1, 5} now holds 2, and record 256 holds 0.
      EXPECT_EQ(item2 >> 8, c.modifier == 0 ? c.aid_numbers[i] : static_cast<int>(i + 1) & 0xff) << i;
    }
    // The spelling "associtivity" is part of the logged text, so correcting it here would break
    // the match.
    const bool warned = zjhost::system_log().find("the associtivity modifier is assumed to be 1") != std::string::npos;
    // The case with a single line also ends with modifier 1 but must stay silent. The warning
    // belongs to the case where a reference line exists and nothing was found on it.
    EXPECT_EQ(warned, std::string(c.name) == "nothing on the reference");
    if (warned) {
      // Compares the whole log, which also proves that the warning came once and that nothing else
      // was written.
      EXPECT_EQ(zjhost::system_log(), "***WARNING***\n  ann_pc_v11_offset: entity " + std::to_string(b.tag("dim")) +
                                          " --- FAENT link to " + std::to_string(b.tag("aid")) +
                                          ", the associtivity modifier is assumed to be 1\n");
    }
    MACH__checking_level = 0;
  }
}

TEST(AnnPcV11ConvertDraftingAids, AHostErrorAtAnyCallReachesTheCallerCleanly) {
  // Row 2 has its match in the second arrow pair, so the swept run includes the renumbering, the
  // reference line and the pairs.
  drafting_test::sweep_host_errors([] { build_offset_part(kOffsetCases[2]); },
                                   [] { ann_pc_v11_convert_drafting_aids(); });
}

TEST(AnnPconK266a, PointsByObjectAndAssociativityType) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(26);
  b.entity(29).as("old_line").entity(3).as("line").entity(5).as("arc").entity(196).as("axis").entity(197).as("plane");
  // Two vectors in one record, (1, 2, 3) and (10, 20, 30). Their sum is (11, 22, 33), which the
  // quarter turn takes to (-22, 11, 33).
  b.entity(25, 37).as("dp").simpleReals(rtc(2), {1, 2, 3, 10, 20, 30});
  b.entity(25, 37).as("bare_dp");
  b.build();
  zjhost::ev::set_old_data(b.tag("old_line"), {1, 2, 3, 4, 5, 6});
  zjhost::ev::set_old_data(b.tag("line"), {1, 0, 0, 5, 0, 0});
  // Centre (1, 1, 0) and radius 2, as the rows below show: type 2 gives the centre, and type 3
  // with modifier 25 gives (1, 3, 0), a quarter of the way round, before the turn.
  zjhost::ev::set_old_data(b.tag("arc"), {1, 1, 0, 2});
  const double a0[3] = {0, 0, 0}, a1[3] = {0, 0, 9}, d0[3] = {0, 0, -1}, d1[3] = {0, 0, 8};
  zjhost::ev::set_datum_axis_ends(b.tag("axis"), a0, a1);
  zjhost::ev::set_display_ends(b.tag("plane"), d0, d1);
  // A quarter turn about z: (x, y, z) -> (-y, x, z).
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* object;
    int type, modifier;
    std::vector<double> point;
  };
  // For objects with two ends, modifier 0 takes the first and 1 the second: the line's second end
  // (5, 0, 0) turns to (0, 5, 0). Type 2 on a line and type 4 on an arc have no point to offer and
  // yield zeros.
  const Case cases[] = {
      {"old_line", 7, 0, {1, 2, 3}},  // type 29: its old points, not turned, type ignored
      {"old_line", 7, 1, {4, 5, 6}},
      {"dp", 5, 0, {-22, 11, 33}},     // a draft point: the sum of its vectors, turned
      {"bare_dp", 1, 0, {0, 0, 0}},
      {"line", 1, 0, {0, 1, 0}},
      {"line", 9, 1, {0, 5, 0}},
      {"axis", 1, 1, {0, 0, 9}},
      {"plane", 1, 0, {0, 0, -1}},
      {"arc", 2, 0, {-1, 1, 0}},
      {"line", 2, 0, {0, 0, 0}},
      {"arc", 3, 25, {-3, 1, 0}},      // a quarter of the full angle: (1, 3, 0), turned
      {"arc", 4, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " type " + std::to_string(c.type));
    tag_t object = b.tag(c.object);
    // Starts at a value that no row expects, so the rows with a zero result prove that the
    // function writes the point itself.
    double point[3] = {7, 7, 7};
    ann_pcon_k266a(&object, quarter, &c.type, &c.modifier, point);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(point[i], c.point[static_cast<std::size_t>(i)], 1e-12) << i;
  }
  // The invalid type is logged only when checking.
  EXPECT_EQ(zjhost::system_log(), "");
  MACH__checking_level = 1;
  // Repeats the last row of the table, now with checking on. The same call was silent above, so
  // the message depends on the checking level alone.
  tag_t arc = b.tag("arc");
  const int bad = 4;
  const int zero = 0;
  double point[3];
  ann_pcon_k266a(&arc, quarter, &bad, &zero, point);
  EXPECT_EQ(zjhost::system_log(), "ann_pcon_k266a: associtivity type 4 is invalid\n");
  MACH__checking_level = 0;
}

TEST(AnnPickNearerAssoc, TheSecondWinsOnlyWhenStrictlyNearer) {
  struct Case {
    const char* name;
    int subtype;
    std::vector<std::string> objects;
    double x;
    const char* expected;
  };
  // With a at x = 0 and b at x = 10, x = 9 lies 9 from a and 1 from b, so b wins, while x = 5 is a
  // tie that stays with a. At x = 20 the point sits right on c, yet b wins, as c is the third
  // association.
  const Case cases[] = {
      {"second nearer", 1, {"a", "b"}, 9, "b"},
      {"equal distances", 1, {"a", "b"}, 5, "a"},
      {"first nearer", 1, {"a", "b", "c"}, 1, "a"},
      {"a third one is never looked at", 1, {"a", "b", "c"}, 20, "b"},
      {"one association", 1, {"b"}, 0, "b"},
      {"none", 1, {}, 0, ""},
      {"subtype 12: nearest points", 12, {"a", "b"}, 8, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(26);
    b.entity(3).as("a").entity(3).as("b").entity(3).as("c");
    b.entity(25, c.subtype).as("label");
    for (const std::string& o : c.objects) link_record(b, o, 1, 0);
    b.build();
    // Points designated (first ends): a at (0, 0), b at (10, 0), c at (20, 0).
    zjhost::ev::set_old_data(b.tag("a"), {0, 0, 0, 0, 1, 0});
    zjhost::ev::set_old_data(b.tag("b"), {10, 0, 0, 10, 1, 0});
    zjhost::ev::set_old_data(b.tag("c"), {20, 0, 0, 20, 1, 0});
    tag_t label = b.tag("label");
    const double point[3] = {c.x, 0, 0};
    // A non-zero start value, so that the case without associations shows NULL_TAG being written
    // and not merely left over.
    tag_t out = 7;
    ann_pick_nearer_assoc(&label, point, &out);
    EXPECT_EQ(out, std::string(c.expected).empty() ? NULL_TAG : b.tag(c.expected));
  }
}
