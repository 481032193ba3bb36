// Old record layouts of CAM geometry: the setup entity's records, the geometry items and
// boundary members of parts before version 15, the version-16 clean-up and the V10.6
// user-boundary layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "word_image.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Words of an old record with reals stored as word pairs.
struct Words {
  std::vector<int> w;
  explicit Words(int length) : w(static_cast<std::size_t>(length), 0) {}
  // A real fills `word` and the word after it, so `word` can be at most the length minus 2.
  // Copying bytes avoids any demand on the alignment of the int array.
  Words& real(int word, double d) {  // word numbered from 0
    std::memcpy(&w[static_cast<std::size_t>(word)], &d, sizeof d);
    return *this;
  }
  Words& set(int word, int v) {
    w[static_cast<std::size_t>(word)] = v;
    return *this;
  }
};

using cam_test::ints_of;
using cam_test::reals_of;
using cam_test::tag_of;
int count_of(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// An old item record: the tag at item 1, then ints from item 2 and, optionally, more
// ints and reals at given items.
int add_old(tag_t e, int code, tag_t target, const std::vector<int>& words, int int_item = 0, int int_value = 0,
            int real_item = 0, const std::vector<double>& reals = {}) {
  int partner = 0, one = 1, record = 0, item = 2, n = static_cast<int>(words.size());
  rm241(&e, &code, &partner, &one, &target, &record);
  if (n > 0) rm432(&e, &code, &record, &item, &n, words.data());
  if (int_item > 0) rm432(&e, &code, &record, &int_item, &one, &int_value);
  if (!reals.empty()) {
    int m = static_cast<int>(reals.size());
    rm433(&e, &code, &record, &real_item, &m, reals.data());
  }
  return record;
}

// sequence(3, 40.0) gives 40, 41, 42. Whole and half starts are exact in a double, so the tests
// can compare for equality.
std::vector<double> sequence(int n, double start) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(start + i);
  return out;
}

// ---------------------------------------------------------------------------
// The setup entity (type 110)
// ---------------------------------------------------------------------------

// Image of an old setup record: real k (from byte 0) = 100 + k, word w from `first_int`
// on = 1000 + w.
Words setup_image(int words, int first_int) {
  Words img(words);
  // The bound keeps both words of a real below `first_int`: 48 gives reals 0 to 23 (100 to 123),
  // 10 gives five reals, 16 gives eight. The value thus tells which old position an int or real
  // came from.
  for (int k = 0; 2 * k + 1 < first_int; ++k) img.real(2 * k, 100.0 + k);
  for (int w = first_int; w < words; ++w) img.set(w, 1000 + w);
  return img;
}

TEST(CamSetupRecords, EveryOldCodeMigratesToItsNewLayout) {
  PartBuilder b;
  b.workPart().version(14);
  const std::string long_text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  Words r4601024 = setup_image(69, 48);
  // These overwrite words 56 to 61 of the int run, word 56 being byte 224. The last word, 68, is
  // byte 272 and keeps 1068.
  r4601024.real(56, 7.5).real(58, 8.5).real(60, 9.5);
  b.entity(110).as("setup");
  b.ints(4600992, setup_image(44, 10).w).text(394660, long_text);
  b.ints(4601024, r4601024.w).ints(4601056, setup_image(54, 48).w);
  b.ints(3618048, setup_image(51, 48).w).ints(3618080, setup_image(34, 16).w);
  // A second entity of the type with an old record, to show how far the step goes.
  b.entity(110).as("second").ints(3618080, setup_image(34, 16).w);
  b.build();
  cam_migrate_type110_records();
  const tag_t e = b.tag("setup");
  for (int old_code : {4600992, 4601024, 4601056, 3618048, 3618080, 394660}) EXPECT_EQ(count_of(e, old_code), 0);
  EXPECT_EQ(count_of(b.tag("second"), 3618080), 1);  // only the first entity of the type

  // The text, cut to 30 characters; 24 ints from byte 80 and 5 reals.
  {
    int code = 6639206, record = 1, item = 1, capacity = 64, length = 0;
    char text[64] = {};
    rm425(&e, &code, &record, &item, &capacity, text, &length);
    // The 36 characters are cut after "0123". The buffer takes 64, so the cut comes from the
    // stored text and not from this read.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), long_text.substr(0, 30));
    const auto ints = ints_of(e, code, 1, 67, 35);
    // Byte 80 is word 20, hence 1020 to 1043 from the 44-word image; the other 11 ints of the new
    // record are zero.
    for (int k = 0; k < 35; ++k) EXPECT_EQ(ints[k], k < 24 ? 1020 + k : 0) << k;
    const auto reals = reals_of(e, code, 1, 7, 15);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(reals[k], k < 5 ? 100.0 + k : 0.0) << k;
  }
  struct Case {
    // `ints_from` is the first int value expected and `int_runs` how many consecutive ones follow
    // from it; `reals_kept` counts the reals carried over from real 0. `int_count` and
    // `real_count` are the full widths read back, so that the unfilled rest can be checked for
    // zeros.
    int code, int_item, int_count, ints_from, int_runs, real_count, reals_kept;
  };
  const Case cases[] = {{8278018, 97, 30, 1048, 6, 24, 12},
                        {8277858, 97, 30, 1048, 6, 24, 12},
                        {6245922, 81, 15, 1048, 3, 20, 12},
                        {5918530, 61, 30, 1032, 2, 15, 8}};
  for (const auto& c : cases) {
    ASSERT_EQ(count_of(e, c.code), 1) << c.code;
    const auto ints = ints_of(e, c.code, 1, c.int_item, c.int_count);
    for (int k = 0; k < c.int_runs; ++k) EXPECT_EQ(ints[k], c.ints_from + k) << c.code << " int " << k;
    const auto reals = reals_of(e, c.code, 1, 1, c.real_count);
    for (int k = 0; k < c.reals_kept; ++k) EXPECT_EQ(reals[k], 100.0 + k) << c.code << " real " << k;
    // For 8278018 the int after the run, item 97 + 6 = 103, and the three reals after the twelve,
    // items 13 to 15, hold the extra values checked below, so its zero tail begins behind them.
    const int tail_ints = c.code == 8278018 ? c.int_runs + 1 : c.int_runs;
    for (int k = tail_ints; k < c.int_count; ++k) EXPECT_EQ(ints[k], 0) << c.code << " int " << k;
    const int tail_reals = c.code == 8278018 ? c.reals_kept + 3 : c.reals_kept;
    for (int k = tail_reals; k < c.real_count; ++k) EXPECT_EQ(reals[k], 0.0) << c.code << " real " << k;
  }
  // 4601024 also takes the int at byte 272 and three reals from byte 224.
  EXPECT_EQ(ints_of(e, 8278018, 1, 103, 1)[0], 1068);
  EXPECT_EQ(reals_of(e, 8278018, 1, 13, 3), (std::vector<double>{7.5, 8.5, 9.5}));
}

TEST(CamSetupRecords, TextIsBlankWithoutOneTextRecordAndShortImagesReadAsZeros) {
  struct Case {
    int texts;
    const char* want;
  };
  // The text is taken over only when there is exactly one text record; none or two give blanks.
  const Case cases[] = {{0, ""}, {2, ""}, {1, "SHORT"}};
  for (const auto& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(10);
    // With 22 words, only words 20 and 21 of the 24 ints exist, so 1020 and 1021 arrive and the
    // rest read as zero.
    b.entity(110).as("setup").ints(4600992, setup_image(22, 10).w);  // shorter than the words used
    for (int i = 0; i < c.texts; ++i) b.text(394660, c.texts == 1 ? "SHORT" : "TWO");
    b.build();
    cam_migrate_type110_records();
    const tag_t e = b.tag("setup");
    int code = 6639206, record = 1, item = 1, capacity = 64, length = 0;
    char text[64] = {};
    rm425(&e, &code, &record, &item, &capacity, text, &length);
    std::string want = c.want;
    // The stored text is padded with blanks to its full 30 characters, so "SHORT" is followed by
    // 25 of them.
    want.resize(30, ' ');
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), want) << c.texts;
    // A single text record is used up by the migration, while two are left where they were.
    EXPECT_EQ(count_of(e, 394660), c.texts == 1 ? 0 : c.texts);
    const auto ints = ints_of(e, code, 1, 67, 24);
    EXPECT_EQ(ints[0], 1020);
    EXPECT_EQ(ints[1], 1021);
    EXPECT_EQ(ints[2], 0);  // past the old record's end
  }
}

// ---------------------------------------------------------------------------
// Geometry entities before version 15
// ---------------------------------------------------------------------------

class OldGeometry : public ::testing::Test {
 protected:
  // The fault test also calls this directly, after giving `b_` a fresh builder, to rebuild the
  // same part for each service.
  void SetUp() override {
    b_.workPart().version(14);
    b_.entity(RM_TYPE_CAM_GEOMETRY, 1).as("g");
    for (const char* c : {"c1", "c2", "c3"}) b_.entity(3).as(c);
    b_.entity(5).as("a1");
    b_.build();
  }
  tag_t t(const char* label) const { return b_.tag(label); }
  PartBuilder b_;
};

// 60 words: 12 reals (base + k) in words 0..23, ints 48..59 = base * 100 + w.
std::vector<int> member_words(int base) {
  Words w(60);
  for (int k = 0; k < 12; ++k) w.real(2 * k, base + k);
  for (int k = 48; k < 60; ++k) w.set(k, base * 100 + k);
  return w.w;
}

TEST_F(OldGeometry, ItemsLatheMembersUserBoundariesAndPointsTakeTheirNewRecords) {
  const tag_t g = t("g");
  add_old(g, 71120995, t("c1"), member_words(1));
  add_old(g, 71120995, t("c2"), member_words(2));
  Words lathe(30);
  for (int k = 0; k < 6; ++k) lathe.real(2 * k, 10.0 + k);
  for (int k = 24; k < 30; ++k) lathe.set(k, 500 + k);
  // The lathe item's old layout has its ints at items 26 to 31, a single int at item 32 and 15
  // reals from item 33. In the new record the ints start at item 34, the single int moves to 42
  // and the reals to 43.
  add_old(g, 73152547, t("c3"), lathe.w, 32, 77, 33, sequence(15, 40.0));
  Words user(42);
  for (int k = 0; k < 10; ++k) user.real(2 * k, 20.0 + k);
  user.set(40, 4).set(41, 5);
  add_old(g, 69941411, t("a1"), user.w);
  // A point has no words; its four reals sit at items 2 to 5 and move to 4 to 7, behind two ints
  // that come out as zero.
  add_old(g, 68238371, t("c1"), {}, 0, 0, 2, {1.5, 2.5, 3.5, 4.5});
  cam_repair_geometry_records();

  for (int old_code : {71120995, 73152547, 69941411, 68238371}) EXPECT_EQ(count_of(g, old_code), 0) << old_code;
  ASSERT_EQ(count_of(g, 339562467), 2);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(tag_of(g, 339562467, r), t(r == 1 ? "c1" : "c2"));
    EXPECT_EQ(reals_of(g, 339562467, r, 2, 12), sequence(12, r));
    const auto ints = ints_of(g, 339562467, r, 50, 12);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(ints[k], r * 100 + 48 + k);
  }
  // The link pair of the new item: a back-reference on the curve.
  EXPECT_EQ(count_of(t("c1"), 872501217), 1);

  ASSERT_EQ(count_of(g, 342249155), 1);
  EXPECT_EQ(tag_of(g, 342249155, 1), t("c3"));
  // The new layout has room for eight ints and eight reals where the old one supplied six, so the
  // last two of each are zero.
  EXPECT_EQ(ints_of(g, 342249155, 1, 34, 8), (std::vector<int>{524, 525, 526, 527, 528, 529, 0, 0}));
  EXPECT_EQ(reals_of(g, 342249155, 1, 2, 8), (std::vector<double>{10, 11, 12, 13, 14, 15, 0, 0}));
  EXPECT_EQ(ints_of(g, 342249155, 1, 42, 1)[0], 77);
  EXPECT_EQ(reals_of(g, 342249155, 1, 43, 15), sequence(15, 40.0));

  ASSERT_EQ(count_of(g, 338382595), 1);
  EXPECT_EQ(tag_of(g, 338382595, 1), t("a1"));
  EXPECT_EQ(ints_of(g, 338382595, 1, 42, 2), (std::vector<int>{4, 5}));
  EXPECT_EQ(reals_of(g, 338382595, 1, 2, 10), sequence(10, 20.0));

  ASSERT_EQ(count_of(g, 336810275), 1);
  EXPECT_EQ(tag_of(g, 336810275, 1), t("c1"));
  EXPECT_EQ(ints_of(g, 336810275, 1, 2, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(reals_of(g, 336810275, 1, 4, 4), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

TEST_F(OldGeometry, MembersWithoutGeometryAreDroppedWithTheirBackPointers) {
  const tag_t g = t("g");
  const int old = 75118659, back = rtc(901);
  // The literal code and the table entry have to agree, or the records added below would not be
  // the ones the repair looks for.
  ASSERT_EQ(rtc(900), old);
  add_old(g, old, t("c1"), member_words(1), 62, 9, 63, sequence(15, 30.0));
  // The middle member is the invalid one, so the test also shows that the third moves up to record
  // 2 with its own values.
  add_old(g, old, NULL_TAG, member_words(2), 62, 8, 63, sequence(15, 31.0));
  add_old(g, old, t("c2"), member_words(3), 62, 7, 63, sequence(15, 32.0));
  // Back pointers on a line and an arc: two name g, one another geometry.
  add_old(t("c3"), back, g, {});
  // This back pointer names c1 and not g, so it has to survive the repair.
  add_old(t("c3"), back, t("c1"), {});
  add_old(t("a1"), back, g, {});
  zjhost::clear_system_log();
  cam_repair_geometry_records();

  EXPECT_EQ(count_of(g, old), 0);
  const int ring = rtc(1262);
  ASSERT_EQ(count_of(g, ring), 2);
  // Bases and kinds of the surviving members, the first and third added; base 2 with kind 8 is
  // gone.
  const int bases[] = {1, 3}, kinds[] = {9, 7};
  for (int r = 1; r <= 2; ++r) {
    const int base = bases[r - 1];
    EXPECT_EQ(tag_of(g, ring, r), t(r == 1 ? "c1" : "c2"));
    EXPECT_EQ(reals_of(g, ring, r, 2, 12), sequence(12, base));
    EXPECT_EQ(ints_of(g, ring, r, 50, 1)[0], base * 100 + 48);
    // The kind stays at item 62. Item 63, where the old reals began, is now a zero int, and the 15
    // reals start at item 64.
    EXPECT_EQ(ints_of(g, ring, r, 62, 2), (std::vector<int>{kinds[r - 1], 0}));
    // The added sequences start at 30, 31 and 32 for bases 1, 2 and 3, which is 29 + base.
    EXPECT_EQ(reals_of(g, ring, r, 64, 15), sequence(15, 29.0 + base));
  }
  EXPECT_EQ(count_of(t("c3"), back), 1);
  EXPECT_EQ(tag_of(t("c3"), back, 1), t("c1"));
  EXPECT_EQ(count_of(t("a1"), back), 0);
  // The log prints the tag as an unsigned number, so the expected text is built from the same
  // form.
  const unsigned gu = static_cast<unsigned>(g);
  const std::string want = "ka13sc: Geometry tag " + std::to_string(gu) +
                           " had 1 invalid boundary members removed\n"
                           "ka13sc: removing 2 MA13SC corrupt back pointer records for geometry tag " +
                           std::to_string(gu) + "\n";
  // Both lines are searched as one string, so they must also be adjacent and in this order.
  EXPECT_NE(zjhost::system_log().find(want), std::string::npos) << zjhost::system_log();
}

TEST_F(OldGeometry, ValidMembersLogNothingAndAShortOldRecordIsAHostError) {
  const tag_t g = t("g");
  add_old(g, 75118659, t("c1"), member_words(1), 62, 9, 63, sequence(15, 30.0));
  zjhost::clear_system_log();
  cam_repair_geometry_records();
  EXPECT_EQ(zjhost::system_log().find("ka13sc"), std::string::npos);
  EXPECT_EQ(count_of(g, rtc(1262)), 1);

  add_old(g, 71120995, t("c2"), std::vector<int>(10, 0));  // 10 words of the 60
  // The first run has already converted the valid member, so this second run meets just the short
  // record.
  EXPECT_ANY_THROW(cam_repair_geometry_records());
}

TEST_F(OldGeometry, AHostErrorInAnyServiceOfTheRepairReachesTheCaller) {
  // The tags are looked up at each call, because every round of the loop below rebuilds the part.
  auto old_records = [this] {
    const tag_t g = t("g");
    add_old(g, 71120995, t("c1"), member_words(1));
    add_old(g, 75118659, NULL_TAG, member_words(2), 62, 8, 63, sequence(15, 31.0));
    add_old(t("c3"), rtc(901), g, {});
  };
  old_records();
  // Counting starts after the old records are added, so only the repair's own calls are numbered.
  // The faults below are armed at the same point, which makes the call numbers match.
  zjhost::faults().count_calls(true);
  cam_repair_geometry_records();
  const auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  // Guards against an empty or tiny list, with which the loop would pass without testing much.
  ASSERT_GE(counts.size(), 8u);
  for (const auto& [name, calls] : counts) {
    zjhost::testing::reset();
    b_ = PartBuilder();
    SetUp();
    old_records();
    // Raising at the last call lets the earlier calls of that service succeed, so the error comes
    // as late in the repair as that service allows.
    zjhost::faults().raise(name, 4242, calls);  // its last call
    try {
      cam_repair_geometry_records();
      ADD_FAILURE() << name << " call " << calls << " was swallowed";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 4242) << name;
    }
    // An armed fault left over would also hit the rebuilding of the part in the next round.
    zjhost::faults().clear();
  }
}

// ---------------------------------------------------------------------------
// Version 16 clean-up and the V10.6 user-boundary layout
// ---------------------------------------------------------------------------

TEST(CamGeometryV16, CopiesEveryOldCodeAndStopsAtTheFirstConvertedEntity) {
  PartBuilder b;
  b.workPart().version(16);
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("g1");
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("g2");
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("g3");
  b.entity(3).as("c1");
  b.build();
  const tag_t g1 = b.tag("g1"), g2 = b.tag("g2"), g3 = b.tag("g3"), c1 = b.tag("c1");
  struct Case {
    // Old and new records share their item positions, so one set of items serves both writing and
    // reading. An `extra_int` of 0 marks a code without the extra int and its 15 reals.
    int old_code, new_code, int_item, int_count, real_item, real_count, extra_int, extra_real;
  };
  const Case cases[] = {{71127011, 339562467, 50, 12, 2, 12, 0, 0},
                        {73813699, 342249155, 34, 8, 2, 8, 42, 43},
                        {75189987, 343625443, 50, 12, 2, 12, 62, 64},
                        {69947139, 338382595, 42, 2, 2, 10, 0, 0},
                        {68374819, 336810275, 2, 2, 4, 4, 0, 0}};
  for (const auto& c : cases) {
    for (int n = 0; n < 2; ++n) {
      int partner = 0, one = 1, record = 0;
      int code = c.old_code;
      rm241(&g1, &code, &partner, &one, &c1, &record);
      // The last three digits of the old code plus n tell the records apart: 71127011 gives 11 and
      // 12, 73813699 gives 699 and 700.
      std::vector<int> ints(static_cast<std::size_t>(c.int_count), c.old_code % 1000 + n);
      std::vector<double> reals = sequence(c.real_count, n * 0.5);
      rm432(&g1, &code, &record, &c.int_item, &c.int_count, ints.data());
      rm433(&g1, &code, &record, &c.real_item, &c.real_count, reals.data());
      if (c.extra_int != 0) {
        int v = 40 + n, fifteen = 15;
        rm432(&g1, &code, &record, &c.extra_int, &one, &v);
        std::vector<double> extra = sequence(15, 60.0 + n);
        rm433(&g1, &code, &record, &c.extra_real, &fifteen, extra.data());
      }
    }
  }
  // g2 is already converted (new records only); g3 after it keeps its old record.
  add_old(g2, 339562467, c1, {});
  // g3 comes after the converted g2, so a record still in the old code here proves that the step
  // stopped at g2 and did not merely skip it.
  add_old(g3, 71127011, c1, {});
  cam_cleanup_geometry_records_v16();

  for (const auto& c : cases) {
    EXPECT_EQ(count_of(g1, c.old_code), 0) << c.old_code;
    ASSERT_EQ(count_of(g1, c.new_code), 2) << c.new_code;
    // Record numbers start at 1, hence n + 1; the two records of a code must keep the order in
    // which they were added.
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(tag_of(g1, c.new_code, n + 1), c1);
      EXPECT_EQ(ints_of(g1, c.new_code, n + 1, c.int_item, c.int_count),
                std::vector<int>(static_cast<std::size_t>(c.int_count), c.old_code % 1000 + n))
          << c.new_code;
      EXPECT_EQ(reals_of(g1, c.new_code, n + 1, c.real_item, c.real_count), sequence(c.real_count, n * 0.5));
      if (c.extra_int != 0) {
        EXPECT_EQ(ints_of(g1, c.new_code, n + 1, c.extra_int, 1)[0], 40 + n);
        EXPECT_EQ(reals_of(g1, c.new_code, n + 1, c.extra_real, 15), sequence(15, 60.0 + n));
      }
    }
  }
  EXPECT_EQ(count_of(g3, 71127011), 1);
}

TEST(CamGeometryLayout, UserBoundaryItemsTakeTheV106LayoutInOrder) {
  PartBuilder b;
  b.workPart().version(18);
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("g");
  b.entity(3).as("c1");
  b.entity(5).as("a1");
  b.build();
  const tag_t g = b.tag("g");
  for (int n = 0; n < 2; ++n) {
    const tag_t target = b.tag(n == 0 ? "c1" : "a1");
    // The partner code makes rm241 also leave a back-reference on the target, so the test can see
    // that the old link goes as a pair.
    int code = 338382595, partner = 872500993, one = 1, record = 0, two = 2, ten = 10, item42 = 42, item2 = 2;
    rm241(&g, &code, &partner, &one, &target, &record);
    int ints[2] = {10 + n, 20 + n};
    std::vector<double> reals = sequence(10, 5.0 * n);
    rm432(&g, &code, &record, &item42, &two, ints);
    rm433(&g, &code, &record, &item2, &ten, reals.data());
  }
  cam_migrate_geometry_record_layout();
  EXPECT_EQ(count_of(g, 338382595), 0);
  EXPECT_EQ(count_of(b.tag("c1"), 872500993), 0);  // the old back-references went
  ASSERT_EQ(count_of(g, 338518787), 2);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(tag_of(g, 338518787, n + 1), b.tag(n == 0 ? "c1" : "a1"));
    // The record grows from two ints to four: 10, 20 becomes 10, 20, 0, 0, while the reals stay at
    // item 2.
    EXPECT_EQ(ints_of(g, 338518787, n + 1, 42, 4), (std::vector<int>{10 + n, 20 + n, 0, 0}));
    EXPECT_EQ(reals_of(g, 338518787, n + 1, 2, 10), sequence(10, 5.0 * n));
  }
  // The new item brings its own back-reference code on the target in place of the old one.
  EXPECT_EQ(count_of(b.tag("a1"), 872506113), 1);
}

}  // namespace
