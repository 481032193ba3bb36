// Drafting record steps of V7 to V12 parts: the V8 format check, the pre-V8 and
// pre-V10 record rewrites, the V10 defaults with dual units, text links and
// arrowheads, and the pre-V13 point, draft-point and label changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_old_drafting.h"
#include "step_faults.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

constexpr double kScale = 2.0;  // the part's length scale in these tests
// The two arrow angles are compared with exact equality, so their digits must agree with those the
// conversion writes.
constexpr double kWide = 2.09439510230319;
constexpr double kNarrow = 0.33029735482925;

// Puts all ints before all reals, so with n ints the first real is item n + 1. The item numbers in
// the tests below rest on this.
std::vector<Element> mixed(const std::vector<int>& ints, const std::vector<double>& reals) {
  std::vector<Element> out;
  for (int v : ints) out.push_back(Element::Int(v));
  for (double v : reals) out.push_back(Element::Real(v));
  return out;
}
std::vector<int> iota(int n, int from) {
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}
// Steps by one, not by a half: halves(3, 0.5) gives 0.5, 1.5, 2.5. Such values are exact in
// binary, so copied reals can be compared with EXPECT_EQ.
std::vector<double> halves(int n, double from) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}
// Takes a record code as it is. Where a test knows only the table index, it has to apply rtc
// itself.
int count(tag_t e, int c) {
  int n = 0;
  rm503(&e, &c, &n);
  return n;
}
// Record and item both count from one, and n items of the same kind must follow from there.
std::vector<int> ints_of(tag_t e, int c, int record, int item, int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  rm422(&e, &c, &record, &item, &n, v.data());
  return v;
}
std::vector<double> reals_of(tag_t e, int c, int record, int item, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  rm423(&e, &c, &record, &item, &n, v.data());
  return v;
}

// An old text link record: the text, ints 2-5 (20, 30, 40, 50), reals 6-24 (item + 0.5).
std::vector<Element> old_text_link() {
  // Item 1 is the text tag, left null here. The other values follow from the item number, so item
  // 4 holds 40 and item 14 holds 14.5, and a misplaced item shows up at once.
  std::vector<Element> link = {Element::Tag(NULL_TAG)};
  for (int item = 2; item <= 24; ++item) link.push_back(item <= 5 ? Element::Int(item * 10) : Element::Real(item + 0.5));
  return link;
}

// A fresh work part of the version with the length scale set.
PartBuilder fresh(int version) {
  // The reset comes first because it would otherwise undo the scale. Tests that set further block
  // values do so after this call, and they still have to call build on the returned builder.
  zjhost::testing::reset();
  zjhost::block("acom")->set_real(1040, kScale);
  PartBuilder b;
  b.workPart().version(version);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// V8 format check and pre-V8
// ---------------------------------------------------------------------------
TEST(AnnCheckV8DraftingFormat, ConvertsOnlyAnOldFormatParameterEntity) {
  // A count of 36 data ints marks the old format and triggers the conversion. With 37 ints, or
  // with 0, which here means no parameter entity at all, the dimension must stay as it is.
  for (int data_count : {36, 37, 0}) {
    SCOPED_TRACE(data_count);
    PartBuilder b = fresh(8);
    b.entity(26, 1).as("dim").record(3539746, mixed(iota(26, 1), halves(7, 0.5)));
    if (data_count > 0) b.oldParameterEntity(16, std::vector<int>(static_cast<std::size_t>(data_count), 1), {});
    b.build();
    ann_check_v8_drafting_format();
    const bool converted = data_count == 36;
    EXPECT_EQ(count(b.tag("dim"), 3539746), converted ? 0 : 1);
    EXPECT_EQ(count(b.tag("dim"), rtc(1006)), converted ? 1 : 0);
  }
}

// Covers the record rewrite, the length record added for entities with a record of index 94, and
// the removal of the parameter entity.
TEST(AnnConvertPreV8Drafting, DimensionRecordsArrowLengthAndParameterEntity) {
  PartBuilder b = fresh(7);
  b.entity(26, 2).as("dim");
  // Every record gets its own range, ints from 0, 10 and 20 and reals from 0, 100 and 200, so a
  // mix-up between records or a change of order would be noticed.
  for (int k = 0; k < 3; ++k) b.record(3539746, mixed(iota(26, 10 * k), halves(7, 100.0 * k)));
  b.simpleInts(rtc(94), {1});
  b.entity(25, 1).as("aid").simpleInts(rtc(94), {1});
  b.entity(25, 2).as("plain");
  b.oldParameterEntity(16, {1}, {}).as("parms").simpleInts(0x40010581, {4, 5});
  b.build();
  zjhost::journal().clear();

  ann_convert_pre_v8_drafting();

  const tag_t dim = b.tag("dim");
  EXPECT_EQ(count(dim, 3539746), 0);
  ASSERT_EQ(count(dim, rtc(1006)), 3);
  // All three records survive here, in order. Each gains a 27th int with the value 1, which moves
  // its seven reals from item 27 to item 28.
  for (int k = 0; k < 3; ++k) {
    std::vector<int> want = iota(26, 10 * k);
    want.push_back(1);
    EXPECT_EQ(ints_of(dim, rtc(1006), k + 1, 1, 27), want);
    EXPECT_EQ(reals_of(dim, rtc(1006), k + 1, 28, 7), halves(7, 100.0 * k));
  }
  // The value 2.5 goes to the dimension and the aid alike, because both have a record of index 94.
  // The plain aid has none and gets nothing.
  for (const char* label : {"dim", "aid"}) EXPECT_EQ(zjhost::testing::simple_reals(b.tag(label), rtc(1008)), (std::vector<double>{2.5}));
  EXPECT_EQ(count(b.tag("plain"), rtc(1008)), 0);
  EXPECT_EQ(count(b.tag("parms"), 0x40010581), 0);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("parms")));
  EXPECT_EQ(zjhost::journal().count("es5310"), 1u);
}

// ---------------------------------------------------------------------------
// Pre-V10
// ---------------------------------------------------------------------------
TEST(AnnConvertPreV10Drafting, RewritesEachLayoutFromItsRow) {
  // One row per layout: the old code and item counts, the new code, and the items expected after
  // the rewrite. Since old int k holds the value k, the expected list reads as a map of where each
  // int went.
  struct Case {
    int type, subtype, old_code, old_ints, old_reals, new_code;
    bool links;
    std::vector<int> ints;      // with old ints 1, 2, 3, ...
    std::vector<double> reals;  // with old reals 0.5, 1.5, ...
  };
  const std::vector<int> zeros12(12, 0);
  // Appends the twelve zero ints that end the new aid layouts of subtypes 2, 3 and 4.
  auto tail = [&](std::vector<int> head) {
    head.insert(head.end(), zeros12.begin(), zeros12.end());
    return head;
  };
  // For 25/2, old int 7 moves to place 6, the link flag takes place 7 and old int 6 goes to place
  // 8. For 25/3 it is old int 5 that moves to the end, and the third real is absent. The 26/9 row
  // repeats its sixth real, 5.5, as an eighth.
  const std::vector<Case> cases = {
      {25, 2, 1246114, 7, 3, 2114114, true, tail({1, 2, 3, 4, 5, 7, 1, 6}), {0.5, 1.5, 2.5}},
      {25, 2, 1246114, 7, 3, 2114114, false, tail({1, 2, 3, 4, 5, 7, 0, 6}), {0.5, 1.5, 2.5}},
      {25, 4, 1246018, 7, 3, 2114178, true, tail({1, 2, 3, 4, 5, 7, 1, 6}), {0.5, 1.5, 2.5}},
      {25, 3, 983906, 7, 2, 1852002, false, tail({1, 2, 3, 4, 6, 7, 0, 5}), {0.5, 1.5}},
      {25, 5, 1180418, 2, 4, 1458850, false, {1, 2}, {0.5, 1.5, 2.5, 3.5, 0.0}},
      {26, 9, 3620578, 27, 7, 4080162, false, [] {
         std::vector<int> v = iota(27, 1);
         v.insert(v.end(), {0, 22, 1});
         return v;
       }(), {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 5.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype) + (c.links ? " linked" : ""));
    PartBuilder b = fresh(9);
    b.entity(25, 1).as("target");
    b.entity(c.type, c.subtype).as("e");
    b.record(c.old_code, mixed(iota(c.old_ints, 1), halves(c.old_reals, 0.5)));
    // A second record with values from 50 on must vanish: one new record is expected, built from
    // the first. This differs from the earlier step, which keeps every dimension record.
    b.record(c.old_code, mixed(iota(c.old_ints, 50), halves(c.old_reals, 50.5)));
    // The link is what turns the flag at place 7 from 0 to 1. The target entity exists in all
    // cases, so its mere presence has no effect.
    if (c.links) b.link(0x4030263, 0, "target");
    b.build();
    ann_convert_pre_v10_drafting();
    const tag_t e = b.tag("e");
    EXPECT_EQ(count(e, c.old_code), 0);
    ASSERT_EQ(count(e, c.new_code), 1);
    const int n = static_cast<int>(c.ints.size());
    // The reals are read from item n + 1, so a wrong number of ints in the new record would make
    // this check or the next one fail.
    EXPECT_EQ(ints_of(e, c.new_code, 1, 1, n), c.ints);
    EXPECT_EQ(reals_of(e, c.new_code, 1, n + 1, static_cast<int>(c.reals.size())), c.reals);
  }
}

TEST(AnnConvertPreV10Drafting, MiscRecordBecomesFlagsAndDefaultsAreSetInOrder) {
  PartBuilder b = fresh(9);
  // Only the first real, 7.25, is carried over. The 9.0 is there to show that the second is
  // replaced, by 0.002.
  b.entity(26, 1).as("dim").record(0xc043f00, mixed({}, {7.25, 9.0}));
  b.oldParameterEntity(16, {1}, {}).as("parms");
  b.build();
  zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  // The block values are set before the call because the step reads them: int 468 is copied to 520
  // and real 64 to 128, while the 9 in int 500 is reset to 0.
  dimspc.set_int(500, 9);
  dimspc.set_int(468, 2);
  dimspc.set_real(64, 0.75);
  dimspc.set_real(32, 0.125);
  // The order of this list is part of the check. A setter that is added, dropped or moved in the
  // step needs the same change here.
  const std::vector<std::string> setters = {
      "ANN_GBL_set_all_around_symbol", "ANN_GBL_set_gdt_fill_arrowhead", "ANN_GBL_set_arc_length_symbol",
      "ANN_GBL_set_radius_dim_type",   "ANN_GBL_set_gdt_arrow_fill_dist", "ANN_GBL_set_cl_ext_distance",
      "ANN_GBL_set_cl_gap_size",       "ANN_GBL_set_cl_cross_size",      "ANN_GBL_set_cl_angle",
      "ANN_GBL_set_intersection_dist", "ANN_GBL_set_target_point_angle"};
  // Clearing comes before the watches, so that setup calls do not appear among the recorded lines.
  zjhost::journal().clear();
  for (const std::string& s : setters) zjhost::journal().watch(s);

  ann_convert_pre_v10_drafting();

  const tag_t dim = b.tag("dim");
  EXPECT_EQ(count(dim, 0xc043f00), 0);
  ASSERT_EQ(count(dim, 738018), 1);
  EXPECT_EQ(ints_of(dim, 738018, 1, 1, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(reals_of(dim, 738018, 1, 4, 2), (std::vector<double>{7.25, 0.002}));

  std::vector<std::string> called;
  // Keeps the lines that begin with ANN_GBL_ and cuts them at the opening bracket, so names and
  // order are compared but not arguments. The values are checked through the settings instead.
  for (const std::string& line : zjhost::journal().lines())
    if (line.rfind("ANN_GBL_", 0) == 0) called.push_back(line.substr(0, line.find('(')));
  EXPECT_EQ(called, setters);
  auto& settings = zjhost::annot::settings(CONTEXT_ask_work_part());
  EXPECT_EQ(settings["radius_dim_type"], 1.0);
  EXPECT_EQ(settings["gdt_arrow_fill_dist"], 0.002);
  EXPECT_EQ(settings["cl_ext_distance"], 0.25);
  EXPECT_EQ(settings["cl_gap_size"], 0.0625);
  EXPECT_EQ(settings["cl_cross_size"], 0.125);
  EXPECT_EQ(settings["intersection_dist"], 0.125);
  EXPECT_EQ(dimspc.get_int(500), 0);
  EXPECT_EQ(dimspc.get_int(520), 2);
  EXPECT_EQ(dimspc.get_real(128), 0.75);
  EXPECT_EQ(dimspc.get_real(176), 0.25);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("parms")));
}

// ---------------------------------------------------------------------------
// V10 defaults
// ---------------------------------------------------------------------------
TEST(AnnSetV10DraftingDefaults, AidParameterRecordsGetArrowAndTextValues) {
  // One row per aid subtype. The new record is the old one with an int added after its ints and
  // three reals added at its end.
  struct Case {
    int subtype, old_index, old_ints, old_reals, new_index;
    int int3;       // old int 3 where the record has one
    double angle;   // the arrow angle the new record takes
  };
  // Subtype 2 appears twice because int 3 selects the angle: 2 gives the wide one, 1 the narrow
  // one. Subtype 6 also has a 2 in int 3 but expects the narrow angle, so the choice does not
  // apply to it.
  const std::vector<Case> cases = {
      {1, 60, 2, 1, 1110, 0, kNarrow},     {2, 1060, 20, 3, 1108, 2, kWide},  {2, 1060, 20, 3, 1108, 1, kNarrow},
      {3, 1062, 20, 2, 1106, 2, kWide},    {4, 1064, 20, 3, 1104, 3, kNarrow}, {5, 1066, 2, 5, 1102, 0, kNarrow},
      {6, 68, 3, 4, 1114, 2, kNarrow},     {8, 1090, 2, 4, 1100, 0, kNarrow}, {9, 1068, 2, 3, 1112, 0, kNarrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("subtype " + std::to_string(c.subtype) + " int 3 = " + std::to_string(c.int3));
    PartBuilder b = fresh(10);
    std::vector<int> old_ints = iota(c.old_ints, 1);
    // All four low bits are set so that clearing one can be seen. The index is zero-based, so this
    // is int 2 of the record.
    old_ints[1] = 0xf;  // int 2
    if (c.old_ints >= 3) old_ints[2] = c.int3;
    const std::vector<double> old_reals = halves(c.old_reals, 3.0);
    b.entity(25, c.subtype).as("aid").record(rtc(c.old_index), mixed(old_ints, old_reals));
    // The record is stored twice and one new record is expected, so the duplicate has to go.
    b.record(rtc(c.old_index), mixed(old_ints, old_reals));
    b.build();
    ann_set_v10_drafting_defaults();
    const tag_t aid = b.tag("aid");
    EXPECT_EQ(count(aid, rtc(c.old_index)), 0);
    ASSERT_EQ(count(aid, rtc(c.new_index)), 1);
    std::vector<int> want_ints = old_ints;
    // For subtype 2, bit 8 is cleared and bit 4 set: 0xf becomes 7. The other subtypes keep 0xf.
    if (c.subtype == 2) want_ints[1] = (0xf & ~8) | 4;
    want_ints.push_back(2);
    std::vector<double> want_reals = old_reals;
    // The added reals are 0.02 times the scale, so 0.04, then the angle, then a tenth of the first
    // old real, 3.0. Writing 0.1 * 3.0 instead of 0.3 matters, as the two differ in the last bit
    // and the comparison is exact.
    want_reals.insert(want_reals.end(), {0.02 * kScale, c.angle, 0.1 * 3.0});
    const int n = static_cast<int>(want_ints.size());
    EXPECT_EQ(ints_of(aid, rtc(c.new_index), 1, 1, n), want_ints);
    EXPECT_EQ(reals_of(aid, rtc(c.new_index), 1, n + 1, static_cast<int>(want_reals.size())), want_reals);
  }
}

TEST(AnnSetV10DraftingDefaults, DimensionDualUnitsArrowBitsAndTextSize) {
  // Without dual units, reals 2 and 3 are converted and their old values go to reals 9 and 10.
  // With dual units, reals 2 and 3 stay and the converted values go to 9 and 10.
  struct Case {
    int units, dual_units, int15;
    std::vector<double> reals_2_3, reals_9_10;
    int int18;
  };
  // Examples from the rows: 1.0 in unit 2 becomes 39.37, in unit 1 it becomes 0.03937, and 1.0
  // with dual unit 2 gives 0.0254. Int 18 starts as 0x18 and ends as 0x14, or as 0x1c in the row
  // where int 15 is 3.
  const std::vector<Case> cases = {
      {2, 0, 3, {39.37007874015748, 78.74015748031496}, {1.0, 2.0}, 0x10 | 12},
      {1, 0, 1, {0.03937007874015748, 0.07874015748031496}, {1.0, 2.0}, 0x10 | 4},
      {3, 2, 1, {1.0, 2.0}, {0.0254, 0.0508}, 0x10 | 4},
      {4, 1, 1, {1.0, 2.0}, {25.4, 50.8}, 0x10 | 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("units " + std::to_string(c.units));
    PartBuilder b = fresh(10);
    std::vector<int> ints(30, 0);
    // The vector is zero-based and the record one-based, so index 9 is int 10 and index 17 is int
    // 18.
    ints[9] = c.units;
    ints[10] = c.dual_units;
    ints[14] = c.int15;
    ints[17] = 0x10 | 8;
    ints[21] = 2;
    std::vector<double> reals = {5.0, 1.0, 2.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    b.entity(26, 1).as("dim").record(rtc(1058), mixed(ints, reals));
    b.build();
    ann_set_v10_drafting_defaults();
    const tag_t dim = b.tag("dim");
    EXPECT_EQ(count(dim, rtc(1058)), 0);
    ASSERT_EQ(count(dim, rtc(1120)), 1);
    std::vector<int> want_ints = ints;
    want_ints[17] = c.int18;
    want_ints.push_back(2);
    EXPECT_EQ(ints_of(dim, rtc(1120), 1, 1, 31), want_ints);
    // The new record has 31 ints, so its 13 reals start at item 32.
    const std::vector<double> got = reals_of(dim, rtc(1120), 1, 32, 13);
    // The tail after the dual values is the scaled 0.04, the wide angle and 0.5, a tenth of the
    // first real, 5.0.
    const std::vector<double> want = {5.0,           c.reals_2_3[0], c.reals_2_3[1], 4.0,   5.0, 6.0, 7.0, 8.0,
                                      c.reals_9_10[0], c.reals_9_10[1], 0.02 * kScale, kWide, 0.5};
    EXPECT_EQ(got, want);
  }
}

TEST(AnnSetV10DraftingDefaults, TextLinksAndArrowheadsOfEveryAidAndDimension) {
  // The arrowhead's text size is a tenth of the first real of the aid's parameter record, 4.0
  // giving 0.4. Subtype 7 is built without such a record and falls back to 0.0005 times the scale,
  // 0.001.
  for (bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "text size from the record" : "fallback text size");
    PartBuilder b = fresh(10);
    b.entity(25, 0).as("text");
    b.entity(25, sized ? 1 : 7).as("aid");
    if (sized) b.record(rtc(60), mixed({1, 2}, {4.0}));
    b.record(0x4c2105e3, old_text_link());
    b.record(0x4c2105e3, old_text_link());
    // The two arrowheads differ in int 1, 2 against 1, which decides between the wide and the
    // narrow angle below.
    b.record(918082, mixed({2, 7}, {1.5, 2.5, 0, 0, 0, 0, 0, 0, 11.5}));
    b.record(918082, mixed({1, 8}, {3.5, 4.5, 0, 0, 0, 0, 0, 0, 12.5}));
    b.build();
    const tag_t aid = b.tag("aid");
    ann_set_v10_drafting_defaults();

    EXPECT_EQ(count(aid, 0x4c2105e3), 0);
    ASSERT_EQ(count(aid, 0x4c2d45e3), 2);
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(ints_of(aid, 0x4c2d45e3, r, 2, 4), (std::vector<int>{20, 30, 40, 50}));
      EXPECT_EQ(reals_of(aid, 0x4c2d45e3, r, 6, 2), (std::vector<double>{6.5, 7.5}));
      // The items listed here keep their old number and value in the longer record. Items 34, 38
      // and 42 lie beyond the 24 old items and are filled with 1.0.
      for (int item : {14, 18, 22, 23, 24}) EXPECT_EQ(reals_of(aid, 0x4c2d45e3, r, item, 1)[0], item + 0.5);
      for (int item : {34, 38, 42}) EXPECT_EQ(reals_of(aid, 0x4c2d45e3, r, item, 1)[0], 1.0);
    }
    const double text_size = sized ? 0.4 : 0.0005 * kScale;
    EXPECT_EQ(count(aid, 918082), 0);
    ASSERT_EQ(count(aid, 1787330), 2);
    // A third int, 2, is inserted after the two old ones, so each old real moves up by one: the
    // ninth, 12.5 in the second record, is now item 12.
    EXPECT_EQ(ints_of(aid, 1787330, 1, 1, 3), (std::vector<int>{2, 7, 2}));
    EXPECT_EQ(ints_of(aid, 1787330, 2, 1, 3), (std::vector<int>{1, 8, 2}));
    EXPECT_EQ(reals_of(aid, 1787330, 1, 4, 2), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(reals_of(aid, 1787330, 2, 12, 1)[0], 12.5);
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(reals_of(aid, 1787330, r, 16, 1)[0], 0.02 * kScale);
      EXPECT_EQ(reals_of(aid, 1787330, r, 20, 1)[0], r == 1 ? kWide : kNarrow);
      EXPECT_EQ(reals_of(aid, 1787330, r, 24, 1)[0], text_size);
    }
  }
}

// A 25/4 aid without a record of index 1070 gets a frame built from the block values, and one that
// has the record is left alone. The parameter entity leads to the part settings and the derived
// block values.
TEST(AnnSetV10DraftingDefaults, FrameOfGdtAidsAndTheParameterEntity) {
  PartBuilder b = fresh(10);
  b.entity(25, 4).as("gdt");
  b.entity(25, 4).as("framed").record(rtc(1070), mixed({1, 2, 3}, {0.5, 0.5}));
  b.oldParameterEntity(16, {1}, {}).as("parms");
  b.build();
  zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  // These four values are chosen to differ, so the recorded es2594 arguments show both where each
  // came from and in which order they are passed.
  dimspc.set_int(500, 1);
  dimspc.set_int(504, 2);
  dimspc.set_real(112, 0.75);
  dimspc.set_real(120, 0.125);
  dimspc.set_int(468, 2);
  dimspc.set_real(48, 3.0);
  dimspc.set_int(404, 3);
  dimspc.set_int(408, 2);
  dimspc.set_real(8, 1.0);
  dimspc.set_real(16, 2.0);
  zjhost::journal().clear();

  ann_set_v10_drafting_defaults();

  const auto frames = zjhost::journal().calls_of("es2594");
  // Exactly one call, for the unframed aid. A second one would mean that the existing record of
  // the other aid was ignored.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].args, (std::vector<std::string>{std::to_string(b.tag("gdt")), "1", "2", "0.75", "0.125"}));
  auto& settings = zjhost::annot::settings(CONTEXT_ask_work_part());
  EXPECT_EQ(settings["ud_symbol_scale"], 1.0);
  EXPECT_EQ(settings["ud_aspect_ratio"], 1.0);
  EXPECT_EQ(settings["ud_symbol_size_flag"], 1.0);
  EXPECT_EQ(settings["vertical_text_just"], 1.0);
  EXPECT_EQ(settings["filled_arrowhead"], 2.0);
  for (std::size_t at : {264u, 272u, 280u}) EXPECT_EQ(dimspc.get_real(at), 1.0);
  // Derived from the real 3.0 at offset 48 by the same factor of a tenth that the aid records use.
  EXPECT_EQ(dimspc.get_real(224), 0.1 * 3.0);
  EXPECT_EQ(dimspc.get_real(208), 0.02 * kScale);
  EXPECT_EQ(dimspc.get_real(216), kWide);
  // The source real stays at 1.0. The converted values, 1.0 and 2.0 times 0.0254, go to offsets of
  // their own.
  EXPECT_EQ(dimspc.get_real(8), 1.0);
  EXPECT_EQ(dimspc.get_real(192), 0.0254);
  EXPECT_EQ(dimspc.get_real(200), 0.0508);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("parms")));
}

// ---------------------------------------------------------------------------
// Pre-V13
// ---------------------------------------------------------------------------
TEST(AnnConvertPreV13Drafting, PointRecordsAndLabelBits) {
  PartBuilder b = fresh(12);
  // The third real, 9.0, must not reach the new record, which has four reals: the two coordinates
  // followed by zeros.
  b.entity(26, 1).as("dim").record(0xc0846a0, mixed({}, {1.5, 2.5, 9.0}));
  std::vector<int> label(21, 0);
  // Index 1 is int 2, where bit 4 is added to 0x10. Index 4 is int 5, where 0xff is cut to 3. The
  // label keeps its record code, so this is a change in place.
  label[1] = 0x10;
  label[4] = 0xff;
  b.entity(25, 2).as("label").record(2966850, mixed(label, halves(6, 0.5)));
  b.build();
  ann_convert_pre_v13_drafting();
  EXPECT_EQ(count(b.tag("dim"), 0xc0846a0), 0);
  ASSERT_EQ(count(b.tag("dim"), 0xc1055c0), 1);
  EXPECT_EQ(reals_of(b.tag("dim"), 0xc1055c0, 1, 1, 4), (std::vector<double>{1.5, 2.5, 0.0, 0.0}));
  const std::vector<int> got = ints_of(b.tag("label"), 2966850, 1, 1, 21);
  EXPECT_EQ(got[1], 0x14);
  EXPECT_EQ(got[4], 3);
}

TEST(AnnConvertPreV13Drafting, DraftPointCurveFlag) {
  // The flag, the eighth real, is set when data2 is 5, the curve type is 5 or 6 and the flag is
  // still zero.
  struct Case {
    int data2, curve_type;
    double parameter, start, flag, want;
  };
  // The first two rows give 2 for a parameter of 0.75 away from the start, and 1 for 0.25 equal to
  // the start. The others keep their flag: one already holds 3, one has curve type 3 and one has
  // data2 equal to 4.
  const std::vector<Case> cases = {
      {5, 5, 0.75, 0.25, 0.0, 2.0}, {5, 6, 0.25, 0.25, 0.0, 1.0}, {5, 5, 0.75, 0.25, 3.0, 3.0},
      {5, 3, 0.75, 0.25, 0.0, 0.0}, {4, 5, 0.75, 0.25, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.data2) + " " + std::to_string(c.curve_type) + " " + std::to_string(c.flag));
    PartBuilder b = fresh(12);
    b.entity(5, 0).as("curve");
    b.entity(25, 37).as("point").simpleInts(65600, {1, c.data2}).link(0x4030263, 0, "curve");
    b.simpleReals(0xc040020, {0, 0, 0, 0, 0, 0, c.parameter, c.flag});
    b.build();
    // The range and type belong to the curve's tag, so they are set after build. The start of the
    // range is what the parameter is compared with.
    const double range[2] = {c.start, 1.0};
    const double ends[6] = {};
    zjhost::kernel::set_curve_ends(b.tag("curve"), range, ends);
    zjhost::kernel::set_curve_type(b.tag("curve"), c.curve_type);
    ann_convert_pre_v13_drafting();
    EXPECT_EQ(zjhost::testing::simple_reals(b.tag("point"), 0xc040020)[7], c.want);
  }
}

// ---------------------------------------------------------------------------
// Through the ladder, and host errors
// ---------------------------------------------------------------------------
TEST(AnnOldDraftingLadder, AVersionSevenDimensionReachesTheV10Layouts) {
  // Calls the three steps directly and in version order, since each reads the record the one
  // before it has written.
  PartBuilder b = fresh(7);
  std::vector<int> ints = iota(26, 1);
  ints[9] = 2;  // int 10: metres
  b.entity(26, 1).as("dim").record(3539746, mixed(ints, {5.0, 1.0, 2.0, 4.0, 5.0, 6.0, 7.0}));
  b.build();
  ann_convert_pre_v8_drafting();
  ann_convert_pre_v10_drafting();
  ann_set_v10_drafting_defaults();
  const tag_t dim = b.tag("dim");
  ASSERT_EQ(count(dim, rtc(1120)), 1);
  // These five ints trace the path: the 1 comes from the pre-V8 step, the 0, 22 and 1 from the
  // pre-V10 step and the 2 from the V10 defaults.
  EXPECT_EQ(ints_of(dim, rtc(1120), 1, 27, 5), (std::vector<int>{1, 0, 22, 1, 2}));
  EXPECT_EQ(reals_of(dim, rtc(1120), 1, 32, 3), (std::vector<double>{5.0, 39.37007874015748, 78.74015748031496}));
  // Item 39 is the sixth real, 6.0, repeated by the pre-V10 step. Items 40 and 41 hold the lengths
  // in metres as they were before conversion.
  EXPECT_EQ(reals_of(dim, rtc(1120), 1, 39, 4), (std::vector<double>{6.0, 1.0, 2.0, 0.02 * kScale}));
}

TEST(AnnOldDraftingLadder, StepsRunAtTheirVersionsThroughTheLadder) {
  // The versions lie around the limits 8, 9, 10 and 12 tested below, so each step is seen both
  // acting and leaving the part alone.
  for (int v : {4, 5, 7, 8, 9, 10, 12, 13}) {
    SCOPED_TRACE(v);
    PartBuilder b = fresh(v);
    b.entity(26, 1).as("dim").record(0xc0846a0, mixed({}, {1.5, 2.5}));
    b.record(3539746, mixed(iota(26, 1), halves(7, 0.5)));
    // The 36 data ints matter at version 8, where the format check has to recognise the old layout
    // for the 3539746 record to be converted.
    b.oldParameterEntity(16, std::vector<int>(36, 1), {});
    const tag_t part = b.build();
    ASSERT_NO_THROW(f3509(v));
    EXPECT_EQ(count(b.tag("dim"), 0xc1055c0), v <= 12 ? 1 : 0);
    EXPECT_EQ(count(b.tag("dim"), 3539746), v <= 8 ? 0 : 1);
    auto& settings = zjhost::annot::settings(part);
    // A setting that no step has written reads as 0.0, which is how the versions past the limit
    // are told apart.
    EXPECT_EQ(settings["cl_ext_distance"], v <= 9 ? 0.25 : 0.0);
    EXPECT_EQ(settings["ud_symbol_scale"], v <= 10 ? 1.0 : 0.0);
  }
}

TEST(AnnOldDraftingFaults, HostErrorsReachTheCaller) {
  auto build = [] {
    // Sets the scale here instead of calling fresh, so the build does not reset the host in the
    // middle of a sweep.
    zjhost::block("acom")->set_real(1040, kScale);
    PartBuilder b;
    b.workPart().version(7);
    b.entity(25, 2).record(1246114, mixed(iota(7, 1), halves(3, 0.5)));
    b.record(0x4c2105e3, old_text_link());
    b.entity(26, 1).record(3539746, mixed(iota(26, 1), halves(7, 0.5))).simpleInts(rtc(94), {1});
    b.record(918082, mixed({2, 7}, {1.5, 2.5, 0, 0, 0, 0, 0, 0, 11.5}));
    b.oldParameterEntity(16, {1}, {}).simpleInts(0x40010581, {4});
    b.build();
  };
  drafting_test::sweep_host_errors(build, [] {
    // The four steps run as one sequence, so a failing host call in an early step is met before
    // the later ones start, and later steps also see converted records.
    ann_convert_pre_v8_drafting();
    ann_convert_pre_v10_drafting();
    ann_set_v10_drafting_defaults();
    ann_convert_pre_v13_drafting();
  });
}
