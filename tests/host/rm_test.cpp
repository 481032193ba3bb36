// Record manager of the host stand-in: codes, records, links, deletions and cycles.
#include <gtest/gtest.h>

#include <cstring>

#include <array>
#include <chrono>
#include <climits>
#include <functional>
#include <set>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::rm::Element;
using zjhost::rm::Kind;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::simple_ints;
using zjhost::testing::simple_tags;

const auto& ErrorCode = zjhost::testing::error_code;

// Codes of the tests' own, without a layout.
zjhost::rm::CodeSpec Plain(const char* name) {
  zjhost::rm::CodeSpec s;
  s.name = name;
  return s;
}
const int kIntCode = zjhost::rm::register_code(0x0ABC0011, Plain("test ints"));
const int kRealCode = zjhost::rm::register_code(0x0ABC0021, Plain("test reals"));
const int kTextCode = zjhost::rm::register_code(0x0ABC0031, Plain("test texts"));

// ---------------------------------------------------------------------------
// Record-code table
// ---------------------------------------------------------------------------
TEST(RmCodes, TableHoldsLiteralsAndDistinctSyntheticCodesClearOfLiterals) {
  EXPECT_EQ(rtc(1354), 349344);                 // a stated index-to-literal equality
  EXPECT_EQ(rtc(1330), 0x14035323);             // a literal pair at a table pair
  EXPECT_EQ(rtc(1331), 0x34015321);
  std::vector<int> lits = zjhost::rm::literal_codes();
  std::set<int> literals(lits.begin(), lits.end());
  std::set<int> seen;
  for (int i = 0; i < RM_RECORD_TYPE_CODE_COUNT; ++i) {
    int c = RM__record_type_codes[i];
    ASSERT_NE(c, 0) << i;
    ASSERT_TRUE(seen.insert(c).second) << "index " << i << " repeats code " << c;
    const zjhost::rm::CodeInfo* info = zjhost::rm::code_info(c);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->index, i);
    bool synthetic = (c & 0x10000000) != 0 && ((c >> 16) & 0xFFF) == i;
    if (synthetic) {
      ASSERT_EQ(literals.count(c), 0u) << i;
    }
  }
}

TEST(RmCodes, PartnersAreStoredAsGivenAndLinkFlagsFollowTheKind) {
  // The literal pair breaks the +2^29 rule; it is kept as given.
  EXPECT_EQ(zjhost::rm::code_info(0x14035323)->partner, 0x34015321);
  EXPECT_EQ(zjhost::rm::code_info(0x34015321)->partner, 0x14035323);
  // Table link pair N, N+1: both carry the link bit, the back one bit 29 too.
  EXPECT_EQ(zjhost::rm::code_info(rtc(178))->partner, rtc(179));
  EXPECT_EQ(zjhost::rm::code_info(rtc(179))->partner, rtc(178));
  EXPECT_EQ(rtc(178) & (zjhost::rm::kCodeLink | zjhost::rm::kCodeBackLink), zjhost::rm::kCodeLink);
  EXPECT_NE(rtc(179) & zjhost::rm::kCodeBackLink, 0);
  EXPECT_EQ(rtc(300) & (zjhost::rm::kCodeLink | zjhost::rm::kCodeComplex | zjhost::rm::kCodeForeignLink), 0);
  EXPECT_STREQ(RM_ask_rtc_name(rtc(178)), "rtc[178]");
}

TEST(RmCodes, LayoutsAndElementKinds) {
  int layout[5] = {-1, -1, -1, -1, -1};
  const int unknown = 0x7654321;
  rm507(&unknown, layout);
  EXPECT_EQ(std::vector<int>(layout, layout + 5), (std::vector<int>{0, 1, 3, 0, 2}));
  const zjhost::rm::CodeInfo* info = zjhost::rm::code_info(rtc(1590));
  ASSERT_EQ(info->kinds.size(), 89u);
  EXPECT_EQ(info->kinds[10], Kind::Int);
  EXPECT_EQ(info->kinds[11], Kind::Real);
  EXPECT_EQ(info->kinds[86], Kind::Real);
  EXPECT_EQ(info->kinds[87], Kind::Int);
  std::vector<Kind> kinds;
  EXPECT_FALSE(zjhost::rm::parse_kinds("i2 q3", &kinds));
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
class RmRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.workPart().entity(60, 1).as("e").entity(60, 2).as("f").entity(62).as("g");
    e_ = b_.tag("e");
    f_ = b_.tag("f");
    g_ = b_.tag("g");
  }
  PartBuilder b_;
  tag_t e_ = 0, f_ = 0, g_ = 0;
};

TEST_F(RmRecords, SimpleCodesAppendCountReadAndOverwriteByRecord) {
  const int ints[] = {10, 20, 30, 40};
  const double reals[] = {1.5, 2.5};
  int n4 = 4, n2 = 2, two = 2, first = 1, count = 0;
  rm202(&e_, &kIntCode, &n4, ints);
  rm203(&e_, &kRealCode, &n2, reals);
  EXPECT_EQ(rm503(&e_, &kIntCode, &count), 4);
  EXPECT_EQ(count, 4);
  int out[2];
  rm402(&e_, &kIntCode, &two, &n2, out);
  EXPECT_EQ(out[0], 20);
  EXPECT_EQ(out[1], 30);
  const int upd[] = {7, 8};
  rm412(&e_, &kIntCode, &two, &n2, upd);
  EXPECT_EQ(simple_ints(e_, kIntCode), (std::vector<int>{10, 7, 8, 40}));
  double r[2];
  rm403(&e_, &kRealCode, &first, &n2, r);
  EXPECT_EQ(r[1], 2.5);
  // All records of the entity, codes in first-write order.
  rm501(&e_, &count);
  EXPECT_EQ(count, 6);
  int i = 5, code = 0;
  rm502(&e_, &i, &code);
  EXPECT_EQ(code, kRealCode);
}

TEST_F(RmRecords, SimpleCodesAddressOneElementSequenceOverMultiElementRecords) {
  zjhost::rm::CodeSpec triple = Plain("test int triples");
  triple.kinds = "i3";
  const int code = zjhost::rm::register_code(0x0ABC0041, triple);
  // Two records of three ints: the sequence is 1 2 3 | 4 5 6.
  const int six[] = {1, 2, 3, 4, 5, 6};
  int first = 1, n6 = 6, made = 0;
  rm206(&e_, &code, &made);
  rm206(&e_, &code, &made);
  rm412(&e_, &code, &first, &n6, six);
  int count = 0;
  EXPECT_EQ(rm503(&e_, &code, &count), 2);
  int out[4] = {};
  int two = 2, four = 4;
  rm402(&e_, &code, &two, &four, out);  // runs across the record boundary
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{2, 3, 4, 5}));
  const int upd[] = {30, 40};
  int third = 3, n2 = 2;
  rm412(&e_, &code, &third, &n2, upd);
  int rec = 2, item = 1, got = 0, one = 1;
  rm422(&e_, &code, &rec, &item, &one, &got);
  EXPECT_EQ(got, 40);
  // Past the end of the sequence is a misuse, not a read of another record.
  int seventh = 7;
  EXPECT_EQ(ErrorCode([&] { rm402(&e_, &code, &seventh, &one, out); }), zjhost::kStrictNoRecord);

  // A code read whole: first and count address records, each read or written whole.
  zjhost::rm::CodeSpec image = Plain("test record image");
  image.kinds = "i8";
  image.whole = true;
  const int whole = zjhost::rm::register_code(0x0ABC0051, image);
  const int words[] = {11, 12, 13, 14, 15, 16, 17, 18};
  rm202(&e_, &whole, &one, words);  // creates one record, whole
  EXPECT_EQ(rm503(&e_, &whole, &count), 1);
  int back[8] = {};
  rm402(&e_, &whole, &first, &one, back);
  EXPECT_EQ(std::vector<int>(back, back + 8), std::vector<int>(words, words + 8));
  back[4] = 99;
  rm412(&e_, &whole, &first, &one, back);
  rm422(&e_, &whole, &first, &item, &one, &got);
  EXPECT_EQ(got, 11);
  int fifth = 5;
  rm422(&e_, &whole, &first, &fifth, &one, &got);
  EXPECT_EQ(got, 99);
}

TEST_F(RmRecords, WordImageAddressesRecordsAsThirtyTwoBitWords) {
  zjhost::rm::CodeSpec spec = Plain("test word image");
  spec.kinds = "i1 r1 i1 c1";
  spec.words = true;
  const int code = zjhost::rm::register_code(0x0ABC0052, spec);
  // rm202 builds one record by the kinds: an int, a real (two words), an int.
  const double half = 0.5;
  int image[4] = {7, 0, 0, 9};
  std::memcpy(&image[1], &half, sizeof half);
  int four = 4, one = 1, count = 0;
  rm202(&e_, &code, &four, image);
  EXPECT_EQ(rm503(&e_, &code, &count), 1);
  double real = 0.0;
  int two = 2;
  rm423(&e_, &code, &one, &two, &one, &real);
  EXPECT_EQ(real, 0.5);
  // A second record ending in a text: five characters are three words (words 9 to 11).
  using zjhost::rm::Element;
  zjhost::rm::add_record(e_, code,
                         zjhost::rm::Record{{Element::Int(1), Element::Real(2.0), Element::Int(3), Element::Chars("ABCDE")}});
  int words[11] = {};
  int eleven = 11;
  rm402(&e_, &code, &one, &eleven, words);
  EXPECT_EQ(words[0], 7);
  EXPECT_EQ(words[3], 9);
  EXPECT_EQ(words[4], 1);
  EXPECT_EQ(std::memcmp(&words[8], "AB  ", 4), 0);
  EXPECT_EQ(std::memcmp(&words[10], "E   ", 4), 0);
  // Words over an int and part of a text are written back into their elements.
  int patched[3] = {42, 0, 0};
  std::memcpy(&patched[1], "XY  ", 4);
  std::memcpy(&patched[2], "Z   ", 4);
  int eighth = 8, three = 3, second = 2;
  rm412(&e_, &code, &eighth, &three, patched);
  int got = 0, item3 = 3;
  rm422(&e_, &code, &second, &item3, &one, &got);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(zjhost::rm::records(e_, code)[1].elements[3].as_chars(), "XYZ E");  // a word holds two characters
  // Past the image's end is a misuse.
  int twelfth = 12, back[2] = {-1, -1};
  EXPECT_EQ(ErrorCode([&] { rm402(&e_, &code, &eleven, &two, back); }), zjhost::kStrictNoRecord);
  EXPECT_EQ(ErrorCode([&] { rm412(&e_, &code, &twelfth, &one, back); }), zjhost::kStrictNoRecord);
}

TEST_F(RmRecords, OneElementSpacePerRecordFollowsTheLayout) {
  const int code = rtc(1590);
  int rec = 0;
  rm206(&e_, &code, &rec);
  ASSERT_EQ(rec, 1);
  int ints[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  double reals[18];
  for (int k = 0; k < 18; ++k) reals[k] = 0.5 * k;
  int one = 1, eleven = 11, twelve = 12, eighteen = 18, pos84 = 84, pos88 = 88, cnt1 = 1;
  double unit = 1.0;
  int flag[2] = {0, 5};
  int two = 2;
  rm432(&e_, &code, &rec, &one, &eleven, ints);
  rm433(&e_, &code, &rec, &twelve, &eighteen, reals);
  rm433(&e_, &code, &rec, &pos84, &cnt1, &unit);
  rm432(&e_, &code, &rec, &pos88, &two, flag);
  int back[2];
  double rback[2];
  int pos10 = 10;
  rm422(&e_, &code, &rec, &pos10, &two, back);
  EXPECT_EQ(back[0], 10);
  EXPECT_EQ(back[1], 11);
  int pos28 = 28;
  rm423(&e_, &code, &rec, &pos28, &two, rback);
  EXPECT_EQ(rback[0], 8.0);
  EXPECT_EQ(rback[1], 8.5);
  rm422(&e_, &code, &rec, &pos88, &two, back);
  EXPECT_EQ(back[1], 5);
  const zjhost::rm::Entity* ent = zjhost::rm::find_entity(e_);
  EXPECT_EQ(ent->find(code)->records[0].elements.size(), 89u);  // sized by the layout
}

TEST_F(RmRecords, MisusesRaiseInStrictModeAndReadZerosWhenTolerated) {
  const int code = rtc(1590);
  int rec = 0;
  rm206(&e_, &code, &rec);
  int one = 1, two = 2, twelve = 12, ninety = 90;
  int iv = 0;
  double rv = 0;
  tag_t none = 12345678;
  const int unknown = 0x7654321;
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  const std::vector<Case> cases = {
      {"int read of a real position", [&] { rm422(&e_, &code, &rec, &twelve, &one, &iv); }, zjhost::kStrictWrongKind},
      {"real read of an int position", [&] { rm423(&e_, &code, &rec, &one, &one, &rv); }, zjhost::kStrictWrongKind},
      {"real written at an int position", [&] { rm433(&e_, &code, &rec, &one, &one, &rv); },
       zjhost::kStrictWrongKind},
      {"element past the end", [&] { rm422(&e_, &code, &rec, &ninety, &one, &iv); }, zjhost::kStrictNoRecord},
      {"record past the end", [&] { rm422(&e_, &code, &two, &one, &one, &iv); }, zjhost::kStrictNoRecord},
      {"run past the largest int", [&] { int big = INT_MAX; int pair[2]; rm422(&e_, &code, &rec, &big, &two, pair); },
       zjhost::kStrictNoRecord},
      {"delete of a missing record", [&] { rm311(&e_, &code, &two); }, zjhost::kStrictNoRecord},
      {"unknown code", [&] { int n; rm503(&e_, &unknown, &n); }, zjhost::kStrictUnknownCode},
      {"unknown entity", [&] { int n; rm503(&none, &code, &n); }, zjhost::kStrictUnknownTag},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorCode(c.call), c.code) << c.what;
  zjhost::set_strict(false);
  iv = 99;
  rm422(&e_, &code, &rec, &ninety, &one, &iv);
  EXPECT_EQ(iv, 0);  // never a stale buffer
}

TEST_F(RmRecords, PositionWithoutLayoutTakesTheKindOfItsFirstWrite) {
  int rec = 0, three = 3, one = 1, v = 4;
  double rv = 0;
  rm206(&e_, &kIntCode, &rec);
  rm432(&e_, &kIntCode, &rec, &three, &one, &v);
  EXPECT_EQ(ErrorCode([&] { rm423(&e_, &kIntCode, &rec, &three, &one, &rv); }), zjhost::kStrictWrongKind);
  // An open position below it reads as zero.
  int two = 2, out = -1;
  rm422(&e_, &kIntCode, &rec, &two, &one, &out);
  EXPECT_EQ(out, 0);
}

TEST_F(RmRecords, DeletionsMoveLaterRecordsDown) {
  struct Case {
    const char* what;
    std::function<void(int*)> del;
    std::vector<int> left;
  };
  const std::vector<Case> cases = {
      {"one record", [&](int* c) { int r = 2; rm311(&e_, c, &r); }, {1, 3, 4, 5}},
      {"a run", [&](int* c) { int f = 2, n = 2; rm222(&e_, c, &f, &n); }, {1, 4, 5}},
      {"a run past the end", [&](int* c) { int f = 4, n = 9; rm222(&e_, c, &f, &n); }, {1, 2, 3}},
      {"all", [&](int* c) { rm221(&e_, c); }, {}},
      {"insert after 1", [&](int* c) { int r = 1; rm216(&e_, c, &r); }, {1, 0, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    int code = kIntCode;
    rm221(&e_, &code);
    const int vals[] = {1, 2, 3, 4, 5};
    int five = 5;
    rm202(&e_, &code, &five, vals);
    c.del(&code);
    std::vector<int> got;
    for (const auto& r : zjhost::rm::records(e_, code))
      got.push_back(r.elements.empty() ? 0 : r.elements[0].as_int());
    EXPECT_EQ(got, c.left) << c.what;
  }
}

TEST_F(RmRecords, TextsAreCutAtTheCapacityAndSitAtTheirItem) {
  const int code = kTextCode;
  const char text[] = "HELLO WORLD";
  int len = 11, cap = 5, got = 0, one = 1;
  rm205(&e_, &code, &len, text);
  char buf[16] = {};
  rm405(&e_, &code, &one, &cap, buf, &got);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(std::string(buf, 5), "HELLO");
  int seven = 7, w = 42, item = 1, len2 = 2;
  rm432(&e_, &code, &one, &seven, &one, &w);
  rm435(&e_, &code, &one, &item, &len2, "AB");
  cap = 16;
  rm425(&e_, &code, &one, &item, &cap, buf, &got);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), "AB");
  EXPECT_EQ(zjhost::testing::record_text(e_, code, 1), "c:\"AB\" - - - - - i:42");
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
TEST_F(RmRecords, LinkRecordsKeepBackReferencesUnderTheGivenPartner) {
  const int fwd = 0x14035323, back = 0x34015321;
  int rec = 0;
  rm208(&e_, &fwd, &back, &f_, &rec);
  EXPECT_EQ(rec, 1);
  EXPECT_EQ(simple_tags(f_, back), std::vector<tag_t>{e_});
  tag_t link = 0;
  rm424(&e_, &fwd, &rec, &link);
  EXPECT_EQ(link, f_);
  // Re-pointing moves the back-reference.
  rm434(&e_, &fwd, &back, &rec, &g_);
  EXPECT_TRUE(simple_tags(f_, back).empty());
  EXPECT_EQ(simple_tags(g_, back), std::vector<tag_t>{e_});
  // Re-pointing to null removes it; deleting a link removes its back-reference.
  const tag_t null_tag = NULL_TAG;
  int one = 1;
  rm417(&e_, &fwd, &back, &rec, &one, &null_tag);
  EXPECT_TRUE(simple_tags(g_, back).empty());
  const tag_t targets[] = {f_, g_};
  int two = 2;
  rm204(&e_, &fwd, &back, &two, targets);
  EXPECT_EQ(simple_tags(e_, fwd), (std::vector<tag_t>{NULL_TAG, f_, g_}));
  int second = 2;
  rm311(&e_, &fwd, &second);
  EXPECT_TRUE(simple_tags(f_, back).empty());
  EXPECT_EQ(simple_tags(g_, back), std::vector<tag_t>{e_});
  // A one-way link (partner 0) leaves the target alone; rm241 keeps several tags.
  const int none = 0, lcode = rtc(1668);
  int three = 2;
  rm241(&e_, &lcode, &none, &three, targets, &rec);
  tag_t both[2] = {};
  rm407(&e_, &lcode, &rec, &three, both);
  EXPECT_EQ(both[1], g_);
  EXPECT_EQ(zjhost::rm::find_entity(f_)->codes().size(), 0u);
}

// Every tag element of a partnered record has exactly one mirror element on its
// target (the same pair of codes the other way round), and no mirror is left over.
void ExpectLinksPaired(const std::vector<tag_t>& entities) {
  std::multiset<std::array<long long, 4>> ends, mirrors;
  for (tag_t t : entities) {
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
    if (e == nullptr) continue;
    for (const auto& a : e->codes())
      for (const auto& r : a.records) {
        if (r.partner == 0) continue;
        for (const auto& el : r.elements) {
          if (el.kind() != Kind::Tag || el.as_tag() == NULL_TAG) continue;
          ends.insert({t, a.code, el.as_tag(), r.partner});
          mirrors.insert({el.as_tag(), r.partner, t, a.code});
        }
      }
  }
  EXPECT_EQ(ends, mirrors);
}

// Tags of every record of the code, record by record.
std::vector<std::vector<tag_t>> LinkRecords(tag_t entity, int code) {
  std::vector<std::vector<tag_t>> out;
  for (const auto& r : zjhost::rm::records(entity, code)) {
    out.emplace_back();
    for (const auto& el : r.elements) out.back().push_back(el.as_tag());
  }
  return out;
}

TEST_F(RmRecords, LinkPairsSurviveDeletionFromEitherSideAndRepointing) {
  using Tags = std::vector<std::vector<tag_t>>;
  const int fwd = 0x14035323, back = 0x34015321;
  struct Case {
    const char* name;
    int tags;                                // 1: rm208 e -> f; 2: rm241 e -> [f, g]
    std::function<void(tag_t, tag_t, tag_t)> act;  // (e, f, g)
    std::function<Tags(tag_t, tag_t, tag_t)> links;  // e's records of fwd afterwards
    std::function<Tags(tag_t, tag_t, tag_t)> on_g;   // g's back-references afterwards
  };
  auto log_delete = [](tag_t t) {
    UPDATE_log_entity_to_delete(t);
    UPDATE_do_update();
  };
  auto delete_back_of = [&](tag_t target) {
    int one = 1;
    rm310(&target, &back, &one);
  };
  const Case cases[] = {
      {"target of a two-tag record deleted: its element nulls in place", 2,
       [&](tag_t, tag_t f, tag_t) { log_delete(f); },
       [](tag_t, tag_t, tag_t g) { return Tags{{NULL_TAG, g}}; },
       [](tag_t e, tag_t, tag_t) { return Tags{{e}}; }},
      {"back-reference of one tag of two deleted: only that element goes", 2,
       [&](tag_t, tag_t f, tag_t) { delete_back_of(f); },
       [](tag_t, tag_t, tag_t g) { return Tags{{NULL_TAG, g}}; },
       [](tag_t e, tag_t, tag_t) { return Tags{{e}}; }},
      {"after a target's deletion the other back-reference still removes its own tag", 2,
       [&](tag_t, tag_t f, tag_t g) {
         log_delete(f);
         delete_back_of(g);
       },
       [](tag_t, tag_t, tag_t) { return Tags{{NULL_TAG, NULL_TAG}}; },
       [](tag_t, tag_t, tag_t) { return Tags{}; }},
      {"link record deleted: both back-references go", 2,
       [&](tag_t e, tag_t, tag_t) {
         int one = 1;
         rm310(&e, &fwd, &one);
       },
       [](tag_t, tag_t, tag_t) { return Tags{}; },
       [](tag_t, tag_t, tag_t) { return Tags{}; }},
      {"source deleted through the update log: back-references go", 2,
       [&](tag_t e, tag_t, tag_t) { log_delete(e); },
       [](tag_t, tag_t, tag_t) { return Tags{}; },
       [](tag_t, tag_t, tag_t) { return Tags{}; }},
      {"rm414 re-points the second tag: the pair moves", 2,
       [&](tag_t e, tag_t f, tag_t) {
         int second = 2, one = 1;
         rm414(&e, &fwd, &second, &one, &f);
       },
       [](tag_t, tag_t f, tag_t) { return Tags{{f, f}}; },
       [](tag_t, tag_t, tag_t) { return Tags{}; }},
      {"one-tag link: target deleted leaves the record with the null tag", 1,
       [&](tag_t, tag_t f, tag_t) { log_delete(f); },
       [](tag_t, tag_t, tag_t) { return Tags{{NULL_TAG}}; },
       [](tag_t, tag_t, tag_t) { return Tags{}; }},
      {"one-tag link: deleting its back-reference deletes the record", 1,
       [&](tag_t, tag_t f, tag_t) { delete_back_of(f); },
       [](tag_t, tag_t, tag_t) { return Tags{}; },
       [](tag_t, tag_t, tag_t) { return Tags{}; }},
      {"one-tag link: rm414 to g moves the back-reference", 1,
       [&](tag_t e, tag_t, tag_t g) {
         int one = 1;
         rm414(&e, &fwd, &one, &one, &g);
       },
       [](tag_t, tag_t, tag_t g) { return Tags{{g}}; },
       [](tag_t e, tag_t, tag_t) { return Tags{{e}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartBuilder b;
    b.workPart().entity(60, 1).as("e").entity(60, 2).as("f").entity(62).as("g");
    tag_t e = b.tag("e"), f = b.tag("f"), g = b.tag("g");
    int rec = 0;
    if (c.tags == 1) {
      rm208(&e, &fwd, &back, &f, &rec);
    } else {
      const tag_t both[] = {f, g};
      int two = 2;
      rm241(&e, &fwd, &back, &two, both, &rec);
    }
    ExpectLinksPaired({e, f, g});
    c.act(e, f, g);
    EXPECT_EQ(LinkRecords(e, fwd), c.links(e, f, g));
    EXPECT_EQ(LinkRecords(g, back), c.on_g(e, f, g));
    ExpectLinksPaired({e, f, g});
  }
}

TEST_F(RmRecords, RemovingLinksToAHotTargetKeepsTheOrderOfTheRest) {
  const int fwd = 0x14035323, back = 0x34015321;
  std::vector<tag_t> sources;
  for (int k = 0; k < 300; ++k) {
    tag_t s = zjhost::rm::create_entity(b_.rmPart(), 60, 0);
    int rec = 0;
    rm208(&s, &fwd, &back, &f_, &rec);
    sources.push_back(s);
  }
  // Remove every third link, from both sides and by re-pointing, between reads.
  std::vector<tag_t> want;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    tag_t s = sources[k];
    int one = 1;
    if (k % 3 == 0) {
      rm310(&s, &fwd, &one);
    } else if (k % 3 == 1 && k % 2 == 0) {
      rm434(&s, &fwd, &back, &one, &g_);
    } else {
      want.push_back(s);
    }
    if (k % 50 == 0) {
      EXPECT_EQ(simple_tags(f_, back).size(), want.size() + (sources.size() - k - 1));
    }
  }
  EXPECT_EQ(simple_tags(f_, back), want);
  // A back-reference deleted on the target removes the link of that source only.
  int third = 3;
  rm311(&f_, &back, &third);
  tag_t gone = want[2];
  want.erase(want.begin() + 2);
  EXPECT_EQ(simple_tags(f_, back), want);
  EXPECT_TRUE(simple_tags(gone, fwd).empty());
  std::vector<tag_t> all = sources;
  all.insert(all.end(), {e_, f_, g_});
  ExpectLinksPaired(all);
}

TEST_F(RmRecords, RecordsRestoredWithBothSidesPairUp) {
  const int fwd = 0x14035323, back = 0x34015321;
  zjhost::rm::Record link;
  link.elements = {Element::Tag(f_), Element::Tag(g_)};
  link.partner = back;
  zjhost::rm::Record to_e;
  to_e.elements = {Element::Tag(e_)};
  to_e.partner = fwd;
  // One back-reference stored before its link, one after.
  zjhost::rm::add_record(f_, back, to_e, false);
  zjhost::rm::add_record(e_, fwd, link, false);
  zjhost::rm::add_record(g_, back, to_e, false);
  UPDATE_log_entity_to_delete(f_);
  UPDATE_do_update();
  EXPECT_EQ(LinkRecords(e_, fwd), (std::vector<std::vector<tag_t>>{{NULL_TAG, g_}}));
  int one = 1;
  rm310(&g_, &back, &one);
  EXPECT_EQ(LinkRecords(e_, fwd), (std::vector<std::vector<tag_t>>{{NULL_TAG, NULL_TAG}}));
  ExpectLinksPaired({e_, g_});
}

// A record stored without its mirror (a part saved with one side of a pair only) keeps
// no tag of a deleted entity: a back-reference to it goes, as the back-references of a
// pair do, and a link element to it becomes the null tag in place.
TEST(RmLinks, RecordsRestoredWithoutTheirMirrorNameNoDeletedEntity) {
  using Tags = std::vector<std::vector<tag_t>>;
  const int fwd = 0x14035323, back = 0x34015321, fwd2 = 0x14035303, back2 = 0x34015301;
  auto stored = [](tag_t on, int code, int partner, std::vector<tag_t> tags) {
    zjhost::rm::Record r;
    for (tag_t t : tags) r.elements.push_back(Element::Tag(t));
    r.partner = partner;
    zjhost::rm::add_record(on, code, r, false);
  };
  struct Case {
    const char* name;
    char deleted;
    // (e, g): f's back-references, e's links and g's back-references afterwards
    std::function<Tags(tag_t, tag_t)> on_f, on_e, on_g;
  };
  auto none = [](tag_t, tag_t) { return Tags{}; };
  const Case cases[] = {
      {"the entity the back-references name is deleted: they go, the paired one too", 'e', none, none, none},
      {"a link target without back-reference is deleted: its element nulls in place", 'f', none,
       [](tag_t, tag_t g) { return Tags{{NULL_TAG, g}}; }, [](tag_t e, tag_t) { return Tags{{e}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartBuilder b;
    b.workPart().entity(60, 1).as("e").entity(60, 2).as("f").entity(62).as("g");
    tag_t e = b.tag("e"), f = b.tag("f"), g = b.tag("g");
    // f names e from a back-reference whose link e does not hold; e links f and g, of
    // which only g holds the back-reference.
    stored(f, back2, fwd2, {e});
    stored(e, fwd, back, {f, g});
    stored(g, back, fwd, {e});
    UPDATE_log_entity_to_delete(b.tag(std::string(1, c.deleted)));
    UPDATE_do_update();
    if (c.deleted != 'f') {
      EXPECT_EQ(LinkRecords(f, back2), c.on_f(e, g));
    }
    if (c.deleted != 'e') {
      EXPECT_EQ(LinkRecords(e, fwd), c.on_e(e, g));
    }
    EXPECT_EQ(LinkRecords(g, back), c.on_g(e, g));
    ExpectLinksPaired({e, f, g});
  }
}

// An entity that one record names in many elements goes in time linear in them,
// whether each element is paired with a back-reference or was stored without its
// mirror: every element naming it becomes the null tag, the others stay paired.
TEST(RmLinks, AnEntityNamedManyTimesByOneRecordGoesInLinearTime) {
  constexpr int kNamed = 60000;
  const int fwd = 0x14035323, back = 0x34015321;
  for (bool paired : {true, false}) {
    SCOPED_TRACE(paired ? "elements paired with back-references" : "elements stored without their mirror");
    PartBuilder b;
    b.workPart().entity(60, 1).as("e").entity(60, 2).as("f").entity(62).as("g");
    const tag_t e = b.tag("e"), f = b.tag("f"), g = b.tag("g");
    zjhost::rm::Record r;
    std::vector<Element> named(kNamed, Element::Tag(f));
    named.push_back(Element::Tag(g));
    r.elements = named;
    r.partner = back;
    zjhost::rm::add_record(e, fwd, r, paired);
    if (!paired) zjhost::rm::add_record(g, back, zjhost::rm::Record{{Element::Tag(e)}, fwd}, false);
    const auto start = std::chrono::steady_clock::now();
    UPDATE_log_entity_to_delete(f);
    UPDATE_do_update();
    // Under the sanitizers a walk of the record's ends per element takes minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    std::vector<tag_t> left(kNamed, NULL_TAG);
    left.push_back(g);
    EXPECT_EQ(LinkRecords(e, fwd), std::vector<std::vector<tag_t>>{left});
    ExpectLinksPaired({e, g});
  }
}

// Elements stored without their mirror wait for it oldest first, whichever record
// they lie in: a record removed between others takes its elements out of the wait,
// and a mirror stored afterwards pairs with the oldest element still waiting, so
// removing that mirror nulls it.
TEST(RmLinks, ElementsWaitingForTheirMirrorPairInTheOrderStored) {
  const int fwd = 0x14035323, back = 0x34015321;
  PartBuilder b;
  b.workPart().entity(60, 1).as("e").entity(60, 2).as("f");
  const tag_t e = b.tag("e"), f = b.tag("f");
  for (int count : {2, 2, 2}) {
    zjhost::rm::Record r;
    r.elements = std::vector<Element>(static_cast<std::size_t>(count), Element::Tag(f));
    r.partner = back;
    zjhost::rm::add_record(e, fwd, r, false);
  }
  int second = 2;
  rm310(&e, &fwd, &second);
  for (int i = 0; i < 3; ++i) zjhost::rm::add_record(f, back, zjhost::rm::Record{{Element::Tag(e)}, fwd}, false);
  int third = 3;
  rm310(&f, &back, &third);
  EXPECT_EQ(LinkRecords(e, fwd), (std::vector<std::vector<tag_t>>{{f, f}, {NULL_TAG, f}}));
  EXPECT_EQ(LinkRecords(f, back), (std::vector<std::vector<tag_t>>{{e}, {e}}));
}

// An entity whose records name another many times, stored without their mirror, goes
// in time linear in them however many records they lie in: each element leaves the
// wait for its mirror without a search.
TEST(RmLinks, AnEntityWhoseRecordsWaitForManyMirrorsGoesInLinearTime) {
  constexpr std::size_t kPerRecord = 50000;
  const int fwd = 0x14035323, back = 0x34015321;
  PartBuilder b;
  b.workPart().entity(60, 1).as("e").entity(60, 2).as("f");
  const tag_t e = b.tag("e"), f = b.tag("f");
  for (int i = 0; i < 2; ++i) {
    zjhost::rm::Record r;
    r.elements = std::vector<Element>(kPerRecord, Element::Tag(f));
    r.partner = back;
    zjhost::rm::add_record(e, fwd, r, false);
  }
  const auto start = std::chrono::steady_clock::now();
  UPDATE_log_entity_to_delete(e);
  UPDATE_do_update();
  // A search of the waiting elements per element took minutes under the sanitizers.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(RM_ask_entity_state(f), 3);
}

// ---------------------------------------------------------------------------
// Entities and cycles
// ---------------------------------------------------------------------------
TEST_F(RmRecords, EntityStateSleepAndClass) {
  EXPECT_EQ(RM_ask_entity_state(e_), 3);
  zjhost::rm::set_state(e_, RM_STATE_CONDEMNED);
  RM_set_sleep_state(e_, true);
  EXPECT_EQ(RM_ask_entity_state(e_), 6);  // condemned and sleeping
  RM_uncondemn_entity(e_);
  EXPECT_EQ(RM_ask_entity_state(e_), 7);  // alive and sleeping
  int type = 0, subtype = 0;
  rm515(&f_, &type, &subtype);
  EXPECT_EQ(type, 60);
  EXPECT_EQ(subtype, 2);
  Orv::OM::ClassId cls = zjhost::register_host_class("Test::RmView", "Orv::RM_entity");
  RM_change_entity_class(f_, cls, 7, nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(f_)->GetClassId(), cls);
  EXPECT_EQ(RM_ask_entity_subtype(f_), 7);
  int word = 5, value = 1, out = 0;
  rmwdsp(&f_, &word, &value);
  rmrdsp(&f_, &word, &out);
  EXPECT_EQ(out, 1);
  int bad = 28;
  EXPECT_EQ(ErrorCode([&] { rmrdsp(&f_, &bad, &out); }), zjhost::kStrictBadArgument);
}

TEST_F(RmRecords, DisplayDataAreDisplayWordsOneToElevenAndKeepPresetsWithoutThem) {
  RM_display_data_t data{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  RM_ask_display_data(e_, false, &data);  // no display words yet: presets stay
  EXPECT_EQ(data.values[3], 2);
  RM_display_data_t set{{3, 4, 5, 6, 7}, {1, 0, 0, 0, 0, 9}};
  RM_set_display_data(e_, &set);
  int word = 4, out = 0;
  rmrdsp(&e_, &word, &out);
  EXPECT_EQ(out, 6);
  word = 11;
  rmrdsp(&e_, &word, &out);
  EXPECT_EQ(out, 9);
  RM_ask_display_data(e_, false, &data);
  EXPECT_EQ(data.values[4], 7);
  EXPECT_EQ(data.flags[0], 1);
  EXPECT_EQ(ErrorCode([&] { RM_ask_display_data(NULL_TAG, false, &data); }), zjhost::kStrictUnknownTag);
  // A flag word holding more than a byte is refused, not cut to another flag, and
  // nothing of the answer is written.
  for (int held : {256, -1, 65537}) {
    word = 6;
    rmwdsp(&e_, &word, &held);
    RM_display_data_t before{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
    data = before;
    EXPECT_EQ(ErrorCode([&] { RM_ask_display_data(e_, false, &data); }), zjhost::kStrictWrongKind) << held;
    EXPECT_EQ(data.values[4], 1) << held;
    EXPECT_EQ(data.flags[0], 0) << held;
  }
}

TEST_F(RmRecords, TagCyclesWalkOneTypeOfTheWorkPartInCreationOrder) {
  const int type = 60;
  std::vector<tag_t> seen;
  tag_t t = 0;
  while (es0064(&type, &t) != NULL_TAG) seen.push_back(t);
  EXPECT_EQ(seen, (std::vector<tag_t>{e_, f_}));
  int state = 0;
  tag_t r = 0;
  rm610(&type, &r, &state);
  EXPECT_EQ(r, e_);
  EXPECT_EQ(state, 3);
  rm611(&r, &state);
  EXPECT_EQ(r, f_);
  rm611(&r, &state);
  EXPECT_EQ(r, NULL_TAG);
  int count = 0;
  tag_t* all = nullptr;
  RM_ask_all_entities_by_type(b_.rmPart(), type, &count, &all);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(all[1], f_);
  SM_free(all);
}

TEST(RmCycles, CursorCycleToleratesRemovalOfTheCurrentEntity) {
  PartBuilder b;
  b.workPart();
  std::vector<tag_t> made;
  for (int k = 0; k < 200; ++k) made.push_back(b.entity(70, k).last());
  b.entity(71);  // another type stays out of the cycle
  std::vector<tag_t> seen;
  RM_type_cursor_t cursor;
  tag_t t = 0;
  for (bool more = RM_cycle_entities_by_type(b.rmPart(), 70, &t, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &t)) {
    seen.push_back(t);
    zjhost::rm::delete_entity(t);  // compacts the index on the way
  }
  EXPECT_EQ(seen, made);
  EXPECT_TRUE(zjhost::rm::entities_of_type(b.rmPart(), 70).empty());
  // The same through the part-tag form.
  for (int k = 0; k < 3; ++k) b.entity(70, k);
  tag_t first = RM_start_type_cycle_in_part(b.part(), 70, &cursor);
  UPDATE_log_entity_to_delete(first);
  UPDATE_do_update();
  EXPECT_NE(RM_next_entity_by_type(&cursor), NULL_TAG);
  EXPECT_NE(RM_next_entity_by_type(&cursor), NULL_TAG);
  EXPECT_EQ(RM_next_entity_by_type(&cursor), NULL_TAG);
}

TEST(RmCycles, ContinuingFromADeletedTagIsAStrictError) {
  PartBuilder b;
  b.workPart().entity(53).as("a").entity(53).as("b").entity(53).as("c");
  tag_t a = b.tag("a");
  zjhost::rm::delete_entity(a);
  const int type = 53;
  tag_t t = a;
  EXPECT_EQ(ErrorCode([&] { es0064(&type, &t); }), zjhost::kStrictDeletedCursor);
  t = a;
  EXPECT_EQ(ErrorCode([&] { es0079(&type, &t); }), zjhost::kStrictDeletedCursor);
  int state = 0;
  t = a;
  EXPECT_EQ(ErrorCode([&] { rm611(&t, &state); }), zjhost::kStrictDeletedCursor);
  zjhost::set_strict(false);
  t = a;
  EXPECT_EQ(es0064(&type, &t), b.tag("b"));  // tolerated: goes on after it
}

TEST(RmFaults, InjectedErrorReachesTheCaller) {
  PartBuilder b;
  b.entity(60);
  tag_t e = b.last();
  const int code = rtc(300);
  int n = 0;
  zjhost::faults().raise("rm503", 630017);
  EXPECT_EQ(ErrorCode([&] { rm503(&e, &code, &n); }), 630017);
  EXPECT_EQ(ErrorCode([&] { rm503(&e, &code, &n); }), 0);
}

}  // namespace
