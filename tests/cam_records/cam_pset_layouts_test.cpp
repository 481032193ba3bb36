// Old parameter-set record layouts: the v6 defaults, the lathe groove setting, the
// repacked records, the subtype-450 texts, the lathe block and the migration of the old
// record codes to their V10 layouts.
#include "cam_records/cam_pset_layouts.h"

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

using cam_test::Image;
using cam_test::read_image;

int int_at(const Image& a, int byte) { return a.w[static_cast<std::size_t>(byte / 4)]; }
// A real covers two 4-byte words of the image, so its bytes are copied out rather than read
// through a cast pointer. The offset must be a multiple of 4 and leave 8 bytes before the end,
// which is not checked here.
double real_at(const Image& a, int byte) {
  double d = 0;
  std::memcpy(&d, &a.w[static_cast<std::size_t>(byte / 4)], sizeof d);
  return d;
}

// Items count from 1 within the record. In the migrated layouts read below a real advances the
// item number by 4, so 125 reals from item 1 put the first int at item 501.
std::vector<int> new_ints(tag_t e, int code, int item, int count, int record = 1) {
  std::vector<int> out(static_cast<std::size_t>(count));
  rm422(&e, &code, &record, &item, &count, out.data());
  return out;
}
std::vector<double> new_reals(tag_t e, int code, int item, int count, int record = 1) {
  std::vector<double> out(static_cast<std::size_t>(count));
  rm423(&e, &code, &record, &item, &count, out.data());
  return out;
}
int count_of(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// As a base class it is constructed before the members of OneSet, so the host is reset before the
// part builder exists and its entities are not wiped afterwards.
struct Reset {
  Reset() { zjhost::testing::reset(); }
};
struct OneSet : Reset {
  PartBuilder b;
  tag_t p;
  // The part version is 6 unless a test asks for another, as the migration tests do with 10.
  explicit OneSet(int subtype, int version = 6) {
    b.workPart().version(version);
    b.entity(107, subtype).as("p");
    b.build();
    p = b.tag("p");
  }
};

// An image whose reals before `int_byte` are 100, 101, ... and whose ints from
// `int_byte` on are 5000, 5001, ...
Image numbered(int bytes, int int_byte) {
  Image a(bytes);
  // A real is written only if all its 8 bytes end at or before int_byte, so the two runs do not
  // overlap: with 200 there are 25 reals, the last at byte 192.
  for (int k = 0; 8 * k + 8 <= int_byte; ++k) a.real(8 * k, 100.0 + k);
  for (int b = int_byte, j = 0; b < bytes; b += 4, ++j) a.set(b, 5000 + j);
  return a;
}

TEST(CamPsetMigration, OldCodesBecomeTheirV10RecordsWithClearingByParameterCounts) {
  struct Case {
    // The target code depends on the old code and the subtype together: 7221248 becomes 10177762
    // for 110 and 230 but 6246498 for 330, 360 and others in the table.
    int subtype, old_code, bytes, int_byte, new_code;
    // The kept values are a prefix of the new record and what follows must be zero. The prefix
    // ends at the parameter count or where the old values run out: subtype 110 allows 25 ints, but
    // the 80 bytes from 360 to 440 supply only 20.
    int real_item, real_count, reals_kept;
    int int_item, int_count, ints_kept;
  };
  // The counts do not cut every record. Subtype 450 has counts of 80 and 79, yet its record
  // 30818432 keeps 90 reals and 85 ints, and 30158784 keeps 100 reals for subtype 110, whose count
  // is 20.
  const Case cases[] = {
      {110, 30158784, 1840, 1680, 36065154, 1, 125, 100, 501, 50, 40},
      {330, 18364000, 1160, 1000, 22630306, 1, 75, 60, 301, 45, 40},
      {110, 7221248, 440, 360, 10177762, 1, 30, 20, 121, 35, 20},
      {230, 7221248, 440, 360, 10177762, 1, 30, 20, 121, 35, 20},
      // Subtype 330 has 27 reals and 14 ints: int 14 goes, all 20 reals stay.
      {330, 7221248, 440, 360, 6246498, 1, 20, 20, 81, 15, 14},
      // Subtype 360 has no parameters of its own: everything is cleared.
      {360, 7221248, 440, 360, 6246498, 1, 20, 0, 81, 15, 0},
      {250, 3944480, 240, 200, 6246498, 1, 20, 10, 81, 15, 2},
      {330, 13119552, 800, 696, 12471586, 1, 40, 27, 161, 30, 14},
      // Subtype 220 (111 reals, 48 ints) keeps every migrated value.
      {220, 13119552, 800, 696, 10177762, 1, 30, 30, 121, 35, 26},
      {999, 13119552, 800, 696, 10177762, 1, 30, 0, 121, 35, 0},
      {450, 30818432, 1820, 1480, 29970222, 13, 90, 90, 373, 85, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subtype << " " << c.old_code);
    OneSet s(c.subtype, 10);
    numbered(c.bytes, c.int_byte).add_to(s.p, c.old_code);
    cam_migrate_pset_records();
    EXPECT_EQ(count_of(s.p, c.old_code), 0);
    ASSERT_EQ(count_of(s.p, c.new_code), 1);
    const std::vector<double> reals = new_reals(s.p, c.new_code, c.real_item, c.real_count);
    // The values are consecutive, so a shift by one place or a wrong cut shows up at the exact
    // index.
    for (int k = 0; k < c.real_count; ++k)
      EXPECT_EQ(reals[static_cast<std::size_t>(k)], k < c.reals_kept ? 100.0 + k : 0.0) << "real " << k;
    const std::vector<int> ints = new_ints(s.p, c.new_code, c.int_item, c.int_count);
    for (int j = 0; j < c.int_count; ++j)
      EXPECT_EQ(ints[static_cast<std::size_t>(j)], j < c.ints_kept ? 5000 + j : 0) << "int " << j;
  }
}

TEST(CamPsetMigration, TextsMovesAndTheEdgeCasesOfTheOldRecords) {
  {
    // Texts of record 30818432: two characters to a word.
    OneSet s(450, 10);
    Image a(1880);
    const std::string t1 = "FIRST TEXT OF THE SE", t2 = "SECOND TEXT ........";
    for (int i = 0; i < 20; ++i) {
      // Even characters go to the low byte and odd ones to the next byte, so "FI" makes word 450
      // equal to 0x4946. Twenty characters fill ten words: the first text takes words 450..459 and
      // the second 460..469.
      a.w[static_cast<std::size_t>(450 + i / 2)] |= static_cast<unsigned char>(t1[i]) << (8 * (i % 2));
      a.w[static_cast<std::size_t>(460 + i / 2)] |= static_cast<unsigned char>(t2[i]) << (8 * (i % 2));
    }
    a.add_to(s.p, 30818432);
    cam_migrate_pset_records();
    char text[32] = {};
    int capacity = 32, length = 0, record = 1, code = 29970222, item = 1;
    rm425(&s.p, &code, &record, &item, &capacity, text, &length);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), t1);
    // The second text is item 7 of the new record. It is read into the same buffer, and the
    // returned length bounds the string.
    item = 7;
    rm425(&s.p, &code, &record, &item, &capacity, text, &length);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), t2);
  }
  for (int old_code : {6566208, 6566240}) {
    OneSet s(250, 10);
    Image a(400);
    for (int k = 0; k < 18; ++k) a.real(8 * k, 1.0 + k);
    // Each word holds its own byte offset, so the migrated ints tell directly which old word they
    // came from.
    for (int b = 296; b < 400; b += 4) a.set(b, b);
    a.add_to(s.p, old_code);
    cam_migrate_pset_records();
    const std::vector<int> ints = new_ints(s.p, 10506178, 121, 40);
    // Both layouts give 19 ints and leave the other 21 zero, but they pick different words:
    // 6566208 takes 300..364, 372 and 380, while 6566240 takes 296..364 and 372.
    std::vector<int> want(40, 0);
    if (old_code == 6566208) {
      for (int j = 0; j < 17; ++j) want[static_cast<std::size_t>(j)] = 300 + 4 * j;
      want[17] = 372;
      want[18] = 380;
    } else {
      for (int j = 0; j < 18; ++j) want[static_cast<std::size_t>(j)] = 296 + 4 * j;
      want[18] = 372;
    }
    EXPECT_EQ(ints, want) << old_code;
    const std::vector<double> reals = new_reals(s.p, 10506178, 1, 30);
    // All 18 old reals arrive, the last being 1.0 + 17, and the next place is zero.
    EXPECT_EQ(reals[17], 18.0);
    EXPECT_EQ(reals[18], 0.0);
    EXPECT_EQ(count_of(s.p, old_code), 0);
  }
  {
    // Two records 30158784: the first migrates and both go.
    OneSet s(110, 10);
    Image(1840).real(0, 1.5).add_to(s.p, 30158784);
    Image(1840).real(0, 2.5).add_to(s.p, 30158784);
    cam_migrate_pset_records();
    EXPECT_EQ(count_of(s.p, 30158784), 0);
    EXPECT_EQ(count_of(s.p, 36065154), 1);
    EXPECT_EQ(new_reals(s.p, 36065154, 1, 1)[0], 1.5);
  }
  {
    // A short record reads as zeros past its end; a long one is read no further than
    // the buffer.
    OneSet s(110, 10);
    Image(8).real(0, 7.5).add_to(s.p, 30158784);
    Image(4000).real(0, 3.5).set(1680, 11).set(3996, 12).add_to(s.p, 18364000);
    cam_migrate_pset_records();
    EXPECT_EQ(new_reals(s.p, 36065154, 1, 2), (std::vector<double>{7.5, 0.0}));
    // Byte 1680 is where the ints of 30158784 start. The other record has 11 at that byte, so a
    // zero here also shows that nothing carries over from one record's read to the other's.
    EXPECT_EQ(new_ints(s.p, 36065154, 501, 1)[0], 0);
    EXPECT_EQ(new_reals(s.p, 22630306, 1, 1)[0], 3.5);
  }
}

// These are the counts that cut the step records in the migration: 27 and 14 for subtype 330 are
// the limits met there. Subtypes without parameters give zeros, not an error.
TEST(CamPsetMigration, ParameterCountsBySubtype) {
  struct Case {
    int subtype, reals, ints;
  };
  for (Case c : {Case{110, 20, 25}, Case{152, 64, 49}, Case{220, 111, 48}, Case{330, 27, 14}, Case{360, 0, 0},
                 Case{450, 80, 79}, Case{460, 10, 10}, Case{461, 0, 0}, Case{0, 0, 0}}) {
    OneSet s(c.subtype);
    // Starting from -1 distinguishes a count set to 0 from an output left unwritten.
    int r = -1, i = -1;
    CAM_ask_old_oper_parm_counts(s.p, &r, &i);
    EXPECT_EQ(r, c.reals) << c.subtype;
    EXPECT_EQ(i, c.ints) << c.subtype;
  }
}

TEST(CamPsetDefaultsV6, SubtypeDefaultsAndPostSettings) {
  {
    OneSet s(110);
    // The length defaults scale with the part's length unit, while 50.0 and 45.0 are stored as
    // they are.
    const double unit = zjhost::block("acom")->get_real(zjhost::kAcomLengthUnit);
    Image cut(1840);
    // The filler 77 separates the words that the defaults write or clear, such as 1416, from those
    // they leave alone, such as 1600.
    for (int b = 1408; b < 1840; b += 4) cut.set(b, 77);
    cut.add_to(s.p, 30158784);
    Image(440).set(368, 4).add_to(s.p, 7221248);
    Image(1000).set(980, 9).add_to(s.p, 21640704);
    cam_init_pset_defaults_v6();
    const Image a = read_image(s.p, 30158784);
    EXPECT_EQ(real_at(a, 1408), 50.0);
    EXPECT_EQ(real_at(a, 1504), 0.1 * unit);
    EXPECT_EQ(real_at(a, 1520), 0.1 * unit);
    EXPECT_EQ(real_at(a, 1536), 45.0);
    EXPECT_EQ(real_at(a, 1552), 0.05 * unit);
    EXPECT_EQ(int_at(a, 1416), 0);
    EXPECT_EQ(int_at(a, 1600), 77);
    EXPECT_EQ((std::vector<int>{int_at(a, 1792), int_at(a, 1796), int_at(a, 1800), int_at(a, 1804), int_at(a, 1808),
                                int_at(a, 1836)}),
              (std::vector<int>{2, 0, 1, 1, 0, 0}));
    // 110 lies in no group of post settings but the one its step record asks for.
    EXPECT_EQ(int_at(read_image(s.p, 21640704), 980), 2);
  }
  {
    OneSet s(211);
    Image step(2400);
    // Again each word holds its byte offset, so a moved value names the place it came from.
    for (int b = 356; b < 448; b += 4) step.set(b, b);
    step.add_to(s.p, 7221248);
    Image(1120).set(308, 31).set(324, 32).add_to(s.p, 6566208);
    Image(1000).add_to(s.p, 21640704);
    cam_init_pset_defaults_v6();
    EXPECT_EQ(count_of(s.p, 7221248), 0);
    const Image a = read_image(s.p, 13119552);
    // The record keeps its full length of 2400 bytes under the new code, including what lies past
    // the moved words.
    ASSERT_EQ(a.w.size(), 600u);
    // The words move up by 336 bytes, 360 to 696 and 436 to 772, and their old place is cleared.
    // The neighbours at 356 and 444 mark the borders of the cleared range and must stay.
    EXPECT_EQ(int_at(a, 356), 356);
    EXPECT_EQ(int_at(a, 360), 0);
    EXPECT_EQ(int_at(a, 440), 0);
    EXPECT_EQ(int_at(a, 444), 444);
    EXPECT_EQ(int_at(a, 696), 360);
    EXPECT_EQ(int_at(a, 772), 436);
    const Image m = read_image(s.p, 6566208);
    // In the moves record 308 is copied to 368 and 324 to 376; the loop below checks the first of
    // these for both moves codes.
    EXPECT_EQ(int_at(m, 368), 31);
    EXPECT_EQ(int_at(m, 376), 32);
    EXPECT_EQ(int_at(read_image(s.p, 21640704), 980), 1);
  }
  struct Post {
    int subtype, setting, moves_code;
  };
  for (Post c : {Post{310, 3, 6566240}, Post{13, 3, 6566240}, Post{11, 2, 6566208}, Post{450, 1, 6566208}}) {
    OneSet s(c.subtype);
    Image(1000).real(928, 5.0).add_to(s.p, 18364000);
    Image(1000).add_to(s.p, 21640704);
    Image(400).set(308, 41).set(324, 42).add_to(s.p, c.moves_code);
    cam_init_pset_defaults_v6();
    EXPECT_EQ(int_at(read_image(s.p, 21640704), 980), c.setting) << c.subtype;
    EXPECT_EQ(int_at(read_image(s.p, c.moves_code), 368), 41) << c.subtype;
    // Only subtype 310 gets -939.0 here. Subtype 13 shares its post setting 3 and its moves code
    // but keeps the 5.0.
    EXPECT_EQ(real_at(read_image(s.p, 18364000), 928), c.subtype == 310 ? -939.0 : 5.0) << c.subtype;
  }
  {
    // Sets without the records keep what they have.
    OneSet s(330);
    cam_init_pset_defaults_v6();
    EXPECT_EQ(count_of(s.p, 21640704), 0);
  }
}

// Byte 748 depends on the old value at 716, so it must be settled before 716 is changed: an old 1
// gives 748 = 1 and turns 716 into 2, while 0 and 2 stay and give 748 = 2. Subtype 320 is left
// untouched.
TEST(CamPsetLathe, GrooveSettingOfSubtype330) {
  struct Case {
    int subtype, at716, want716, want748;
  };
  for (Case c : {Case{330, 1, 2, 1}, Case{330, 0, 0, 2}, Case{330, 2, 2, 2}, Case{320, 1, 1, 0}}) {
    OneSet s(c.subtype);
    Image(800).set(716, c.at716).add_to(s.p, 13119552);
    cam_fix_lathe_psets_v6();
    const Image a = read_image(s.p, 13119552);
    EXPECT_EQ(int_at(a, 716), c.want716);
    EXPECT_EQ(int_at(a, 748), c.want748);
  }
}

TEST(CamPsetRepack, PackRecordsAndTheFirstGeometryEntity) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(7);
  b.entity(107, 220).as("p");
  b.entity(107, 13).as("lathe");
  b.entity(107, 220).as("done");
  b.entity(110, 0).as("g");
  b.entity(110, 0).as("g2");
  b.build();
  tag_t p = b.tag("p"), g = b.tag("g"), g2 = b.tag("g2");
  Image pack(1200);
  for (int k = 0; k < 40; ++k) pack.real(8 * k, 10.0 + k);
  for (int j = 0; j < 34; ++j) pack.set(656 + 4 * j, 600 + j);
  // Bytes 700 and 704 are ints 11 and 12 of the run from 656, since 656 + 4 * 11 = 700. Both get
  // values of their own because the repack spreads this pair over fifteen further ints.
  pack.set(700, 71).set(704, 72);
  for (int i = 0; i < 50; ++i) pack.set(800 + 4 * i, 'A' | ('B' << 8));
  for (tag_t t : {p, b.tag("lathe"), b.tag("done")}) pack.add_to(t, 19674848);
  tag_t d = b.tag("done");
  int ints70[70] = {}, len = 200;
  double reals56[56] = {};
  char text[100] = {};
  // This set already has its new record before the repack runs, which is what makes the repack
  // pass it over.
  et0702(&d, &len, text, ints70, reals56);
  Image ga(248);
  for (int k = 0; k < 15; ++k) ga.real(8 * k, 1.0 + k);
  ga.set(240, 81).set(244, 82);
  ga.add_to(g, 4078656);
  ga.add_to(g2, 4078656);
  Image gb(128);
  // This record has its two ints in front of the reals, whereas the one above has them behind.
  gb.set(0, 91).set(4, 92);
  for (int k = 0; k < 15; ++k) gb.real(8 + 8 * k, 20.0 + k);
  gb.add_to(g, 4078688);

  cam_repack_pset_records();

  EXPECT_EQ(count_of(p, 19674848), 0);
  ASSERT_EQ(count_of(p, 19677190), 1);
  const std::vector<int> ints = new_ints(p, 19677190, 2, 70);
  // Old ints 11 and 12 are the pair at bytes 700 and 704.
  for (int j = 0; j < 34; ++j) EXPECT_EQ(ints[static_cast<std::size_t>(j)], j == 11 ? 71 : j == 12 ? 72 : 600 + j);
  // The pair fills ints 34..48 in a fixed pattern of first and second value, and the last 21 ints
  // are zero. The geometry record further down spreads its pair 81, 82 in the same pattern.
  EXPECT_EQ(std::vector<int>(ints.begin() + 34, ints.begin() + 49),
            (std::vector<int>{72, 71, 71, 72, 71, 71, 71, 71, 72, 72, 72, 72, 72, 72, 72}));
  EXPECT_EQ(std::vector<int>(ints.begin() + 49, ints.end()), std::vector<int>(21, 0));
  const std::vector<double> reals = new_reals(p, 19677190, 72, 56);
  // Forty old reals are carried, the last being 10.0 + 39; the new record has room for 56 and
  // reads zero after them.
  EXPECT_EQ(reals[39], 49.0);
  EXPECT_EQ(reals[40], 0.0);
  char got[120] = {};
  int capacity = 120, length = 0, record = 1, code = 19677190, item = 1;
  rm425(&p, &code, &record, &item, &capacity, got, &length);
  std::string want;
  for (int i = 0; i < 50; ++i) want += "AB";
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(length)), want);
  // Sets of subtype 13 and sets already repacked keep their records.
  EXPECT_EQ(count_of(b.tag("lathe"), 19674848), 1);
  EXPECT_EQ(count_of(b.tag("done"), 19674848), 1);
  EXPECT_EQ(count_of(b.tag("done"), 19677190), 1);
  // Only the first type-110 entity is repacked.
  EXPECT_EQ(count_of(g, 4078656), 0);
  EXPECT_EQ(new_ints(g, 4931618, 1, 15),
            (std::vector<int>{82, 81, 81, 82, 81, 81, 81, 81, 82, 82, 82, 82, 82, 82, 82}));
  EXPECT_EQ(new_reals(g, 4931618, 16, 15)[14], 15.0);
  EXPECT_EQ(count_of(g, 4078688), 0);
  // The two ints change places: 91 and 92 come back as 92 and 91.
  EXPECT_EQ(new_ints(g, 4931650, 1, 2), (std::vector<int>{92, 91}));
  EXPECT_EQ(new_reals(g, 4931650, 16, 15)[0], 20.0);
  EXPECT_EQ(count_of(g2, 4078656), 1);
}

TEST(CamPset450, TextsBlankedThenFiveIntsCleared) {
  OneSet s(450, 8);
  Image a(1880);
  for (int b = 1200; b < 1880; b += 4) a.set(b, 3);
  a.add_to(s.p, 29505088);
  cam_fix_pset450_texts();
  EXPECT_EQ(count_of(s.p, 29505088), 0);
  Image n = read_image(s.p, 30818432);
  EXPECT_EQ(int_at(n, 1244), 3);
  EXPECT_EQ(int_at(n, 1248), 0);
  EXPECT_EQ(int_at(n, 1276), 0);
  EXPECT_EQ(int_at(n, 1280), 3);
  EXPECT_EQ(int_at(n, 1796), 3);
  // 8224 is 0x2020, two blanks in one word, matching the two characters per word of these texts.
  EXPECT_EQ(int_at(n, 1800), 8224);
  EXPECT_EQ(int_at(n, 1876), 8224);
  // This step works on record 30818432, which exists here only because the text step has just
  // replaced 29505088. It clears the five ints at 1776..1792; the 3s at 1772 and 1796 prove that
  // the range is exact.
  cam_clear_pset450_record();
  n = read_image(s.p, 30818432);
  EXPECT_EQ(int_at(n, 1772), 3);
  for (int byte = 1776; byte < 1796; byte += 4) EXPECT_EQ(int_at(n, byte), 0);
  EXPECT_EQ(int_at(n, 1796), 3);
}

TEST(CamPsetLathe, LatheBlockGetsItsNewDefaults) {
  // Subtypes 330 and 461 are converted, while 220 must keep its old record unchanged.
  for (int subtype : {330, 461, 220}) {
    OneSet s(subtype, 12);
    Image a(1160);
    for (int k = 0; k < 60; ++k) a.real(8 * k, 1.0 + k);
    for (int j = 0; j < 40; ++j) a.set(1000 + 4 * j, 300 + j);
    a.add_to(s.p, 18364000);
    cam_add_lathe_pset_block();
    if (subtype == 220) {
      EXPECT_EQ(count_of(s.p, 18364000), 1);
      EXPECT_EQ(count_of(s.p, 22630306), 0);
      continue;
    }
    EXPECT_EQ(count_of(s.p, 18364000), 0);
    const std::vector<double> reals = new_reals(s.p, 22630306, 1, 75);
    // All 60 old reals stay in place, four defaults follow them and the remaining 11 of the 75 are
    // zero.
    EXPECT_EQ(reals[59], 60.0);
    EXPECT_EQ(std::vector<double>(reals.begin() + 60, reals.begin() + 64),
              (std::vector<double>{90.0, -939.0, 45.0, -939.0}));
    EXPECT_EQ(std::vector<double>(reals.begin() + 64, reals.end()), std::vector<double>(11, 0.0));
    const std::vector<int> ints = new_ints(s.p, 22630306, 301, 45);
    // Only the first 30 of the 40 old ints are carried. The values 330..339 are dropped, unlike in
    // the migration of the same record, which keeps all 40.
    EXPECT_EQ(ints[29], 329);
    EXPECT_EQ(std::vector<int>(ints.begin() + 30, ints.end()), std::vector<int>(15, 0));
  }
}

// A failing host write reaches the caller and leaves the old record in place.
TEST(CamPsetFaults, FailingWritesKeepTheOldRecord) {
  // Each step has to write the new record before it deletes the old one; with the order turned
  // round, a failed write would lose the set's data. The migration is tried with two different
  // services failing.
  struct Case {
    const char* service;
    int subtype, old_code;
    void (*step)();
  };
  const Case cases[] = {
      {"et0704", 330, 18364000, cam_add_lathe_pset_block}, {"et0702", 220, 19674848, cam_repack_pset_records},
      {"rm202", 450, 29505088, cam_fix_pset450_texts},     {"rm206", 110, 30158784, cam_migrate_pset_records},
      {"rm433", 110, 30158784, cam_migrate_pset_records},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    OneSet s(c.subtype, 8);
    Image(1880).add_to(s.p, c.old_code);
    zjhost::faults().raise(c.service, 917);
    EXPECT_THROW(c.step(), Orv::Error::Exception);
    // The fault is lifted before the old record is counted, so that the check itself runs on a
    // working host.
    zjhost::faults().clear();
    EXPECT_EQ(count_of(s.p, c.old_code), 1);
  }
}

}  // namespace

namespace {
// The target bits are replaced, not merged: copying 101 over 111 must clear bit 2. Bits outside
// the range keep their value. A count of zero or below, or a negative bit position, leaves the
// target at 5, where a position taken as 0 would have made it 7.
TEST(CamBitFields, CopyBitsReplacesTheTargetBitsUpToBit31) {
  struct Case {
    int count;
    std::uint32_t source;
    int source_bit;
    std::uint32_t target;
    int target_bit;
    std::uint32_t want;
  };
  const Case cases[] = {
      {6, 0x1F8u, 3, 0xFFFF0000u, 0, 0xFFFF003Fu},  // bits 3..8 to bits 0..5
      {3, 0x5u, 0, 0xFFFFFFFFu, 1, 0xFFFFFFFBu},    // 101 over 111 from bit 1
      {16, 0xABCDu, 0, 0x1u, 16, 0xABCD0001u},      // into bit 31
      {4, 0xC0000000u, 30, 0x0u, 0, 0x3u},          // source bits past 31 are not read
      {4, 0xFu, 0, 0x0u, 30, 0xC0000000u},          // target bits past 31 are not written
      {0, 0xFu, 0, 0x5u, 0, 0x5u},
      {-3, 0xFu, 0, 0x5u, 0, 0x5u},
      {2, 0xFu, -1, 0x5u, 0, 0x5u},
      {2, 0xFu, 0, 0x5u, -1, 0x5u},
  };
  for (const Case& c : cases) {
    std::uint32_t target = c.target;
    mbt_copy_bits(c.count, c.source, c.source_bit, &target, c.target_bit);
    EXPECT_EQ(target, c.want) << c.count << " " << c.source_bit << " " << c.target_bit;
  }
}
}  // namespace
