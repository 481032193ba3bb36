// Old post records of V8-era parameter sets: the lathe and milling repairs worked out by
// hand from their layouts, the event slots, old records of other lengths and the
// dispatch by subtype.
#include "cam_records/cam_post_v8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "word_image.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::cam::EventSlot;
using zjhost::testing::PartBuilder;

constexpr int kOldPost = 21640704, kLatheMoves = 6566240, kMillMoves = 6566208, kPacked = 25182054;
constexpr int kFailure = 777001;

using cam_test::Image;
using cam_test::print_entry;
using cam_test::read_image;

int count_of(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// The packed record as the post record's image: its ints hold A bytes 800..999 and
// 2096..2399, its reals the reals at A bytes 0, 16, .. 784 and 1888, 1904, .. 2080.
struct Packed {
  std::vector<int> ints = std::vector<int>(126);
  std::vector<double> reals = std::vector<double>(63);
  explicit Packed(tag_t p) {
    const int code = kPacked, one = 1, int_item = 7, int_count = 126, real_item = 133, real_count = 63;
    rm422(&p, &code, &one, &int_item, &int_count, ints.data());
    rm423(&p, &code, &one, &real_item, &real_count, reals.data());
  }
  int at(int byte) const {
    return ints[static_cast<std::size_t>(byte < 1000 ? (byte - 800) / 4 : 50 + (byte - 2096) / 4)];
  }
  double real_at(int byte) const {
    return reals[static_cast<std::size_t>(byte < 800 ? byte / 16 : 50 + (byte - 1888) / 16)];
  }
};

struct PostSet : ::testing::Test {
  PartBuilder b;
  tag_t p = NULL_TAG;
  void SetUp() override { zjhost::testing::reset(); }
  tag_t make(int subtype) {
    b = PartBuilder();
    b.workPart().version(7);
    b.entity(107, subtype).as("p");
    b.build();
    p = b.tag("p");
    const int header[4] = {0, 0, subtype, 0};
    et0701(&p, header);
    return p;
  }
};

std::vector<EventSlot> used_slots() {
  std::vector<EventSlot> out;
  for (int s = 1; s <= zjhost::cam::kEventSlots; ++s)
    if (zjhost::cam::event_slot(s).used) out.push_back(zjhost::cam::event_slot(s));
  return out;
}

TEST_F(PostSet, ALatheSetWithoutTheOldPostRecordIsLeftAloneWithItsPrintEntries) {
  make(310);
  Image moves(2240);
  moves.set(800, 5).real(112, 3.0);
  moves.add_to(p, kLatheMoves);
  print_entry(0, 1, 802, 3, "TEXT");
  cam_fix_pset_blocks_v8();
  EXPECT_EQ(read_image(p, kLatheMoves).w, moves.w);
  EXPECT_EQ(zjhost::block("postp")->get_int(108), 802);
  EXPECT_EQ(count_of(p, kPacked), 0);
  EXPECT_EQ(zjhost::journal().count("ump061"), 0u);
  EXPECT_TRUE(zjhost::rm::attributes_of(p).empty());
  EXPECT_TRUE(used_slots().empty());
}

TEST_F(PostSet, TheLatheRecordMovesRecordsEventsRepacksAndRenumbers) {
  make(310);
  Image a(7040);
  a.real(72, 1.5).real(296, 2.5).real(304, 3.5);
  // Kind 14's words go to B 800.. where the pass reads them: a vector (0, 2, 0), flag 2.
  a.set(1344, 7001).real(1376, 2.0).set(1776, 1 << 11);
  a.set(288, 41).set(992, 1234).set(996, 1234);  // cleared, and in kind 8's words
  a.real(1856, 2.0).real(1800, 8.0);             // c = 2: kind 8 is recorded as 15
  a.set(1768, 1 << 14);                          // kind 8: flag 1
  a.real(1008, 0.0).real(1024, 0.0).real(1040, 2.0);
  const int slots[10] = {3, 9, 0, 6, 0, 0, 0, 5, 7, 8};
  for (int k = 0; k < 10; ++k) a.set(1648 + 4 * k, slots[k]);
  a.set(1728, 11).set(1732, 12).set(2140, 50);
  a.set(908, 0x80).real(1808, 2.0).real(1816, 504.0);  // v bits 3..8, d bit 1
  a.real(1864, 3.0).real(1872, 117.0).real(1880, 16675.0);
  a.add_to(p, kOldPost);
  Image moves(2240);
  moves.set(100, 77).real(112, 0.0).real(128, -5.0).real(144, 0.0);  // kind 3: a unit vector, no flags
  moves.add_to(p, kLatheMoves);
  print_entry(0, 1, 802, 3, "FIRST TEXT");

  cam_fix_pset_blocks_v8();

  // The lathe set keeps its old post record as it was.
  EXPECT_EQ(read_image(p, kOldPost).w, a.w);
  EXPECT_EQ(zjhost::journal().count("ump061"), 1u);
  ASSERT_EQ(count_of(p, kPacked), 1);
  const Packed packed(p);
  EXPECT_EQ(packed.real_at(672), 1.5);
  EXPECT_EQ(packed.real_at(1920), 2.5);
  EXPECT_EQ(packed.real_at(1936), 3.5);
  EXPECT_EQ(packed.real_at(288), 0.0);
  EXPECT_EQ(packed.at(992), 0);
  EXPECT_EQ(packed.at(996), 0);
  // Bit repacks: bits 3..8 of v into 908 (its own bit 7 went with kind 2's words), bit
  // 14 from d; p and q split into 936, 940, 932 with bit 0 of 856 from bit 14 of q.
  EXPECT_EQ(packed.at(908), 0x403F);
  EXPECT_EQ(packed.at(936), 21 | 0x4000);
  EXPECT_EQ(packed.at(940), 3 | 0x4000);
  EXPECT_EQ(packed.at(932), 0x123);
  EXPECT_EQ(packed.at(856), 1);
  EXPECT_EQ(packed.at(860), 0);
  // Event slots: f = 5 goes to 2148, 6 to 2152, 7 to 2124; values above 5 outside the
  // kept positions move up by 2.
  const int expected[][2] = {{2096, 3},  {2100, 11}, {2104, 0}, {2108, 8}, {2124, 7}, {2128, 0},  {2132, 9},
                             {2136, 10}, {2140, 50}, {2148, 5}, {2152, 6}, {2156, 0}, {2192, 13}, {2196, 14}};
  for (const auto& e : expected) EXPECT_EQ(packed.at(e[0]), e[1]) << "byte " << e[0];
  // Kind 14's and kind 3's words are cleared in B. Events in the order of the pass:
  // kind 8 as 15 under flag 1, kind 14 as 31 under flag 2, kind 3 with a unit vector;
  // kind 10 (no flags, a zero vector) records nothing.
  const Image b = read_image(p, kLatheMoves);
  EXPECT_EQ(b.at(800), 0);
  EXPECT_EQ(b.at(100), 0);
  const std::vector<EventSlot> events = used_slots();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, 15);
  EXPECT_EQ(events[0].flag1, 1);
  EXPECT_EQ(events[0].reals[2], 1.0);
  EXPECT_EQ(events[1].kind, 31);
  EXPECT_EQ(events[1].flag1, 0);
  EXPECT_EQ(events[1].flag2, 1);
  EXPECT_EQ(events[1].reals[1], 1.0);
  EXPECT_EQ(events[2].kind, 3);
  EXPECT_EQ(events[2].flag1, 0);
  EXPECT_EQ(events[2].reals[1], -1.0);
  // Print code 802 became 806 before the entries became attributes of the set.
  EXPECT_EQ(zjhost::block("postp")->get_int(108), 806);
  const auto attributes = zjhost::rm::attributes_of(p);
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes[0].title, "Ppri1806 3");
}

TEST_F(PostSet, OnlyPrintEntriesWithinTheFirst3708BytesGetTheNewPrintCode) {
  make(310);
  Image(7040).add_to(p, kOldPost);
  for (int n = 0; n < 26; ++n) print_entry(n, 1, 802, n, "E");
  cam_fix_pset_blocks_v8();
  const zjhost::GlobalBlock& postp = *zjhost::block("postp");
  EXPECT_EQ(postp.get_int(104 + 144 * 24 + 4), 806);  // entry 25 ends at byte 3704
  EXPECT_EQ(postp.get_int(104 + 144 * 25 + 4), 802);  // entry 26 ends at byte 3848
  const auto attributes = zjhost::rm::attributes_of(p);
  ASSERT_EQ(attributes.size(), 26u);
  EXPECT_EQ(attributes[24].title, "Ppri180624");
  EXPECT_EQ(attributes[25].title, "Ppri180225");
}

TEST_F(PostSet, TheMillingRecordMovesRecordsEventsRepacksAndRenumbers) {
  make(110);
  Image a(3520);
  a.real(136, 1.5).real(304, 3.5).real(144, 9.0);
  a.set(900, 0b10).set(928, 0b100);  // g: only bit 1; h: bit 2
  a.set(884, (1 << 6) | (1 << 14)).set(888, (1 << 6) | (1 << 7));
  a.real(376, 1.0);  // kind 4's vector
  const int slots[12] = {2, 20, 0, 10, 0, 0, 0, 30, 0, 0, 40, 25};
  for (int k = 0; k < 12; ++k) a.set(824 + 4 * k, slots[k]);
  a.set(872, 35).set(876, 1);
  a.set(904, 0b11101).set(908, 5 | (3 << 9));
  a.set(932, 49).set(936, 27 | (85 << 5) | (5 << 12)).set(940, 0x4000 | 100).set(860, 0x100);
  a.add_to(p, kOldPost);
  Image m(1120);
  m.set(4, 55).real(16, 2.0);  // kind 12: both flags
  m.set(328, 515 | (5 << 10)).set(320, -939).set(376, -939).set(380, -939);
  m.add_to(p, kMillMoves);

  cam_fix_pset_blocks_v8();

  EXPECT_EQ(count_of(p, kOldPost), 0);
  ASSERT_EQ(count_of(p, kPacked), 1);
  const Packed packed(p);
  EXPECT_EQ(packed.real_at(704), 1.5);
  EXPECT_EQ(packed.real_at(1936), 3.5);
  EXPECT_EQ(packed.real_at(144), 0.0);
  EXPECT_EQ(packed.at(908), 5 | 0x4000);
  EXPECT_EQ(packed.at(936), 27 | 0x4000);
  EXPECT_EQ(packed.at(940), 85);
  EXPECT_EQ(packed.at(932), 100);
  EXPECT_EQ(packed.at(856), 1);
  EXPECT_EQ(packed.at(860), 5);  // its bit 8 went with bytes 824..879
  const int expected[][2] = {{2096, 2},  {2100, 23}, {2108, 13}, {2124, 35}, {2136, 48}, {2140, 28},
                             {2148, 33}, {2152, 34}, {2156, 36}, {2160, 37}, {2164, 38}, {2172, 10},
                             {2176, 12}, {2180, 11}, {2212, 43}, {2216, 1}};
  for (const auto& e : expected) EXPECT_EQ(packed.at(e[0]), e[1]) << "byte " << e[0];
  const Image mm = read_image(p, kMillMoves);
  EXPECT_EQ(mm.real_at(672), 1.5);  // A 704 among the 12 ints from A 672
  EXPECT_EQ(mm.at(4), 0);
  EXPECT_EQ(mm.at(336), 0x4002);
  EXPECT_EQ(mm.at(332), 0x4000);
  EXPECT_EQ(mm.at(328), 0x5607);
  EXPECT_EQ(mm.at(340), 515 | 0x4000);
  EXPECT_EQ(mm.at(344), 5 | 0x4000);
  // Kind 4 with only bit 1 of g records nothing; kind 8 is recorded with its zero vector
  // under flag 1; kind 12 comes from M with both flags.
  const std::vector<EventSlot> events = used_slots();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, 8);
  EXPECT_EQ(events[0].flag1, 1);
  EXPECT_EQ(events[0].reals[2], 0.0);
  EXPECT_EQ(events[1].kind, 12);
  EXPECT_EQ(events[1].flag2, 1);
  EXPECT_EQ(events[1].reals[1], 1.0);
}

TEST_F(PostSet, SplitWordsChooseTheRecordedKind) {
  struct Case {
    int subtype, kind, word;
    int recorded;  // 0: nothing
  };
  const Case cases[] = {{310, 8, 0b1, 14},     {310, 8, 0b10, 15},     {310, 8, 0b1100, 8},  {310, 8, 0b1000, 16},
                        {310, 8, 0b10000, 0},  {110, 8, 0b100000, 18}, {110, 8, 0, 0},       {110, 4, 0b1, 20},
                        {110, 4, 0b110, 0},    {110, 4, 0b100, 22},    {110, 4, 0b1000, 21}, {110, 4, 0b10000, 4},
                        {110, 4, 0b100000, 0}, {110, 13, 0, 30},       {310, 13, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subtype << " kind " << c.kind << " word " << c.word);
    zjhost::testing::reset();
    make(c.subtype);
    const bool lathe = c.subtype == 310;
    Image a(lathe ? 7040 : 3520);
    const int w = c.kind == 8 ? 125 : c.kind == 4 ? 93 : 157;
    a.real((w + 1) * (lathe ? 8 : 4), 1.0);
    if (lathe) a.real(1856, c.word);
    if (!lathe) a.set(c.kind == 8 ? 928 : 900, c.word);
    a.add_to(p, kOldPost);
    cam_fix_pset_blocks_v8();
    const std::vector<EventSlot> events = used_slots();
    if (c.recorded == 0) {
      EXPECT_TRUE(events.empty());
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].kind, c.recorded);
    }
  }
}

TEST_F(PostSet, AFlaggedEventTakesTheFirstSlotWithoutFlagWhenAllAreTaken) {
  struct Case {
    int free_slot;  // the slot holding an event without flag 1 (0: none)
    int flag1;      // of the new event
    int taken;      // the slot the new event ends in (0: unrecorded)
  };
  const Case cases[] = {{0, 1, 0}, {5, 1, 5}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.free_slot << " " << c.flag1);
    zjhost::testing::reset();
    make(110);
    for (int s = 1; s <= zjhost::cam::kEventSlots; ++s) {
      EventSlot e;
      e.used = true;
      e.kind = 99;
      e.flag1 = s == c.free_slot ? 0 : 1;
      zjhost::cam::set_event_slot(s, e);
    }
    Image a(3520);
    a.real(8, 1.0);  // kind 10, a unit vector
    a.set(888, c.flag1 << 2);
    a.add_to(p, kOldPost);
    cam_fix_pset_blocks_v8();
    for (int s = 1; s <= zjhost::cam::kEventSlots; ++s)
      EXPECT_EQ(zjhost::cam::event_slot(s).kind, s == c.taken ? 10 : 99) << "slot " << s;
  }
}

TEST_F(PostSet, OldRecordsOfOtherLengthsKeepWhatLiesPastTheBuffer) {
  // A milling post record past 3520 bytes: its first 880 words are converted and the
  // log names the words that go with the record.
  make(110);
  Image a(3600);
  a.real(304, 3.5).set(3596, 9);
  a.add_to(p, kOldPost);
  Image m(40);  // a short moves record keeps its length
  m.set(0, 7);
  m.add_to(p, kMillMoves);
  zjhost::clear_system_log();
  cam_fix_pset_blocks_v8();
  EXPECT_EQ(Packed(p).real_at(1936), 3.5);
  EXPECT_NE(zjhost::system_log().find("20 words of its old post record past byte 3520 dropped"), std::string::npos)
      << zjhost::system_log();
  EXPECT_EQ(read_image(p, kMillMoves).w.size(), 10u);
  EXPECT_EQ(read_image(p, kMillMoves).at(0), 0);  // kind 12's words

  // A lathe moves record past 2240 bytes keeps its later words; a short post record
  // reads as zeros past its end.
  zjhost::testing::reset();
  make(320);
  Image short_a(1000);
  short_a.real(72, 1.5);
  short_a.add_to(p, kOldPost);
  Image long_b(2400);
  long_b.set(2300, 61).set(1344, 5);
  long_b.add_to(p, kLatheMoves);
  cam_fix_pset_blocks_v8();
  EXPECT_EQ(Packed(p).real_at(672), 1.5);
  const Image after = read_image(p, kLatheMoves);
  EXPECT_EQ(after.w.size(), 600u);
  EXPECT_EQ(after.at(2300), 61);
  EXPECT_EQ(after.at(1344), 5);
  EXPECT_EQ(after.at(800), 0);
}

TEST_F(PostSet, OldRealsBecomeIntsHeldToTheIntRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double p;
    int w936;
  };
  const Case cases[] = {{nan, 0}, {1e300, 31}, {-1e300, 0}, {21.9, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    zjhost::testing::reset();
    make(13);
    Image a(7040);
    a.real(1872, c.p).real(1856, nan);
    a.add_to(p, kOldPost);
    cam_fix_pset_blocks_v8();
    EXPECT_EQ(Packed(p).at(936), c.w936);
    EXPECT_TRUE(used_slots().empty());
  }
}

TEST_F(PostSet, TheSubtypeChoosesTheLayout) {
  struct Case {
    int subtype;
    int kept;  // 1 lathe (record kept), 0 milling (deleted), -1 untouched
  };
  const Case cases[] = {{13, 1},  {300, 1}, {399, 1}, {461, 1}, {11, 0},  {100, 0},
                        {299, 0}, {400, 0}, {999, 0}, {12, -1}, {50, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    zjhost::testing::reset();
    make(c.subtype);
    Image(7040).set(40, 1).add_to(p, kOldPost);
    cam_fix_pset_blocks_v8();
    EXPECT_EQ(count_of(p, kOldPost), c.kept == 0 ? 0 : 1);
    EXPECT_EQ(count_of(p, kPacked), c.kept == -1 ? 0 : 1);
  }
}

TEST_F(PostSet, HostErrorsReachTheCallerWithTheAttributeFileClosed) {
  for (const char* service : {"ump061", "ump080", "ump081", "at041x", "wf222"}) {
    SCOPED_TRACE(service);
    zjhost::testing::reset();
    make(310);
    for (int s = 1; s <= zjhost::cam::kEventSlots; ++s) {
      EventSlot e;
      e.used = true;
      zjhost::cam::set_event_slot(s, e);
    }
    Image a(7040);
    a.real(1008, 1.0).set(1768, 1 << 14).real(1856, 1.0);
    a.add_to(p, kOldPost);
    print_entry(0, 1, 2, 3, "TEXT");
    zjhost::faults().raise(service, kFailure);
    try {
      cam_fix_pset_blocks_v8();
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), kFailure);
    }
    EXPECT_EQ(zjhost::files::open_work_files(), 0);
  }
  // A milling set that fails before its packed record is written keeps its old record.
  zjhost::testing::reset();
  make(110);
  Image(3520).real(8, 1.0).add_to(p, kOldPost);
  zjhost::faults().raise("ump080", kFailure);
  EXPECT_THROW(cam_fix_pset_blocks_v8(), Orv::Error::Exception);
  EXPECT_EQ(count_of(p, kOldPost), 1);
  EXPECT_EQ(count_of(p, kPacked), 0);
}

}  // namespace
