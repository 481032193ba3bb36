// Record manager: the 16-bit load path, entity attributes, texts and descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::record_text;

// Runs a callable and hands back the error code it raised as a value, so a test can compare a
// refused call with a kStrict constant and carry on.
const auto& ErrorCode = zjhost::testing::error_code;

// Copies the list into the spec without checking its length, so callers must pass no more than the
// layout holds; they pass five. As the descriptor tests show, the third value is the number type
// and the fifth counts halfwords per item.
zjhost::rm::CodeSpec Layout(const char* name, std::initializer_list<int> layout) {
  zjhost::rm::CodeSpec s;
  s.name = name;
  std::copy(layout.begin(), layout.end(), s.layout);
  return s;
}
// Registered during static initialization, so the codes exist before a test body runs. Three
// halfwords of type 1 are three numbers, two of type 3 are one 32-bit value, and four of type 4
// are one real.
const int kInt16s = zjhost::rm::register_code(0x0ABE0100, Layout("test int16 x3", {0, 0, 1, 0, 3}));
const int kInt32 = zjhost::rm::register_code(0x0ABE0200, Layout("test int32", {0, 0, 3, 0, 2}));
const int kReal = zjhost::rm::register_code(0x0ABE0300, Layout("test real", {0, 0, 4, 0, 4}));
// Structured items: a leading integer, two texts, two int16 numbers.
const int kItems = zjhost::rm::register_code(0x0ABE0400, Layout("test items", {1, 1, 1, 2, 2}));

// A new part made current, with one entity of old id `old_id` created by rm070.
struct Loaded {
  // Built by its initializer before the constructor body, which needs the tag at once to create
  // the record-manager part.
  tag_t part = zjhost::create_part("old.prt");
  tag_t rm = NULL_TAG;
  explicit Loaded(int type = 20, int old_id = 301) {
    rm = RM_create_part(part, nullptr, false);
    // rm070 below is given no part, so the new one must be made current first.
    RM_set_current_part(rm);
    // Type and subtype lead. The values 11, 12, 13 come back as the first three display words and
    // 3, 7 as the fourth and fifth, so the block's order is not the display order.
    int d[9] = {type, 4, 3, 7, 11, 12, 13, 0, 0};
    rm070(d, &old_id);
  }
};

TEST(RmLoad16, CreatePartAndEntitiesUnderOldIds) {
  Loaded l;
  EXPECT_EQ(PART_ask_rm_part_of_part(l.part), l.rm);
  EXPECT_EQ(RM_ask_current_part(), l.rm);
  RM_set_load_state(true);
  RM_set_16bit_flag(true);
  EXPECT_TRUE(zjhost::rm::load_state());
  EXPECT_TRUE(zjhost::rm::bit16_flag());
  RM_clear_load_state();
  EXPECT_FALSE(zjhost::rm::load_state());

  tag_t e = RM_ask_new_tag_of_entity(301);
  ASSERT_NE(e, NULL_TAG);
  // An old id that was not loaded gives the null tag here, not an error.
  EXPECT_EQ(RM_ask_new_tag_of_entity(302), NULL_TAG);
  EXPECT_EQ(zjhost::rm::old_id_of(e), 301);
  EXPECT_EQ(RM_ask_entity_type(e), 20);
  EXPECT_EQ(RM_ask_entity_subtype(e), 4);
  auto d = zjhost::rm::find_entity(e)->display();
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4]}), (std::vector<int>{11, 12, 13, 3, 7}));
  EXPECT_TRUE(RM_is_entity_displayable(e));
  // The switch belongs to the type, not to this entity, so it is turned on again below for
  // whatever uses type 20 next.
  zjhost::rm::set_displayable_type(20, false);
  EXPECT_FALSE(RM_is_entity_displayable(e));
  zjhost::rm::set_displayable_type(20, true);
}

TEST(RmLoad16, HalfwordsDecodeByTheNumberType) {
  Loaded l;
  int old_id = 301, two = 2, one = 1;
  tag_t e = RM_ask_new_tag_of_entity(old_id);

  const short shorts[6] = {-1, 2, 3, 4, -5, 6};
  // The count is in records, not halfwords: two records of three numbers use up all six shorts.
  rm232_16(&old_id, &kInt16s, &two, shorts);
  EXPECT_EQ(record_text(e, kInt16s, 1), "i:-1 i:2 i:3");
  EXPECT_EQ(record_text(e, kInt16s, 2), "i:4 i:-5 i:6");

  // The high halfword comes first and the low one must join without its sign: 0x8001 and 0xFFFE
  // give 0x8001FFFE, which is -2147352578. A sign-extended low half would overwrite the high one.
  const short words[2] = {static_cast<short>(0x8001), static_cast<short>(0xFFFE)};
  rm232_16(&old_id, &kInt32, &one, words);
  EXPECT_EQ(zjhost::testing::simple_ints(e, kInt32), std::vector<int>{static_cast<int>(0x8001FFFEu)});

  double v = 2.5;
  short real_halfwords[4];
  // A real's halfwords are taken in the memory order of the double, unlike the high-first order of
  // the 32-bit value above.
  std::memcpy(real_halfwords, &v, sizeof v);
  rm232_16(&old_id, &kReal, &one, real_halfwords);
  EXPECT_EQ(zjhost::testing::simple_reals(e, kReal), std::vector<double>{2.5});

  int missing = 999;
  // Unlike the plain lookup of an old id, a write to an unknown one is an error.
  EXPECT_EQ(ErrorCode([&] { rm232_16(&missing, &kInt16s, &one, shorts); }), zjhost::kStrictUnknownTag);
}

TEST(RmLoad16, StructuredItemsTakeTheirIntegerTextsAndNumbers) {
  Loaded l;
  int old_id = 301, two = 2, item = 2, field = 0, first = 1;
  tag_t e = RM_ask_new_tag_of_entity(old_id);
  // Creates both items already shaped by the layout, with zeros and empty texts, so the calls
  // below fill places that exist.
  rm207(&e, &kItems, &two);
  EXPECT_EQ(record_text(e, kItems, 1), "i:0 c:\"\" c:\"\" i:0 i:0");

  short lead = static_cast<short>(0xFFFF);  // widened without sign
  // The 16-bit calls name the entity by its old id, while rm207, rm435 and rm425 take its new tag.
  // Field 0 is the leading integer.
  rm434_16(&old_id, &kItems, &field, &item, &lead);
  // Texts at word positions 2 and 8 (each text takes six words).
  int w2 = 2, w8 = 8, n1 = 3, n2 = 10;
  rm435(&e, &kItems, &item, &w2, &n1, "ABC");
  rm435(&e, &kItems, &item, &w8, &n2, "..Unknown.");
  const short numbers[2] = {-7, 8};
  // The numbers keep their sign, unlike the leading integer: -7 stays -7, where 0xFFFF became
  // 65535.
  rm416_16(&old_id, &kItems, &item, &first, numbers);
  EXPECT_EQ(record_text(e, kItems, 2), "i:65535 c:\"ABC\" c:\"..Unknown.\" i:-7 i:8");

  char buf[16];
  int cap = 16, len = 0;
  rm425(&e, &kItems, &item, &w8, &cap, buf, &len);
  // The string is built from the returned length, so the test does not depend on a terminating
  // zero in the buffer.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), "..Unknown.");
  int bad_field = 1;
  EXPECT_EQ(ErrorCode([&] { rm434_16(&old_id, &kItems, &bad_field, &item, &lead); }), zjhost::kStrictBadArgument);
}

// A link the 16-bit load kept as an int is read as the tag it holds and takes a tag
// written in its place; on an entity made otherwise, an int stays an int.
TEST(RmLoad16, ALinkKeptAsAnIntTakesATagInItsPlace) {
  Loaded l(71, 5);
  int old_id = 5, one = 1;
  const tag_t face = RM_ask_new_tag_of_entity(old_id);
  const tag_t surface = zjhost::rm::create_entity(l.rm, 22, 0);
  const tag_t other = zjhost::rm::create_entity(l.rm, 22, 0);
  const auto held = static_cast<std::uint32_t>(surface);
  // Splits the tag high halfword first, the order in which rm232_16 joins a 32-bit value.
  const short words[2] = {static_cast<short>(held >> 16), static_cast<short>(held & 0xFFFF)};
  rm232_16(&old_id, &kInt32, &one, words);
  tag_t read = NULL_TAG;
  rm404(&face, &kInt32, &one, &one, &read);
  EXPECT_EQ(read, surface);
  rm414(&face, &kInt32, &one, &one, &other);
  rm404(&face, &kInt32, &one, &one, &read);
  EXPECT_EQ(read, other);
  // The write changed the element's kind as well as its value: it now prints as a tag, not as an
  // int.
  EXPECT_EQ(record_text(face, kInt32, 1), "t:" + std::to_string(other));

  const int number = 7;
  rm202(&surface, &kInt32, &one, &number);
  EXPECT_EQ(ErrorCode([&] { rm414(&surface, &kInt32, &one, &one, &other); }), zjhost::kStrictWrongKind);
}

// A descriptor derived from a structured layout keeps every halfword of the item's
// numbers, whatever their number type: reals in a negative run, the rest 16-bit.
TEST(RmLoad16, DescriptorsFromLayoutsKeepEveryNumberType) {
  struct Case {
    std::initializer_list<int> layout;
    std::vector<int> want;  // d0, d1, runs, 0
  };
  // A real takes four halfwords, so eight give the run -2, while six give -1 for one real and then
  // 2 for the halfwords left over.
  const Case cases[] = {
      {{1, 1, 1, 2, 2}, {1, 2, 2, 0}},     // 16-bit integers
      {{1, 0, 3, 1, 4}, {0, 1, 4, 0}},     // two 32-bit values, four halfwords
      {{1, 1, 4, 1, 8}, {1, 1, -2, 0}},    // two reals
      {{1, 1, 4, 1, 6}, {1, 1, -1, 2, 0}}, // a real and two halfwords left over
      {{1, 1, 2, 1, 3}, {1, 1, 3, 0}},     // another number type: 16-bit halfwords
      {{1, 1, 1, 1, 0}, {1, 1, 0}},        // no numbers
  };
  int code = 0x0ABE0500;
  for (const Case& c : cases) {
    // Each case gets a code of its own, from 0x0ABE0501 up, so no layout is registered over
    // another.
    zjhost::rm::register_code(++code, Layout("test descriptor", c.layout));
    int d[ST000_MAX];
    // The filler makes a missing closing 0 show up as -99; entries after the expected ones are not
    // compared.
    std::fill(std::begin(d), std::end(d), -99);
    st000(&code, d);
    EXPECT_EQ(std::vector<int>(d, d + c.want.size()), c.want) << "layout number type " << c.layout.begin()[2];
  }
}

TEST(RmLoad16, DescriptorsV10CodesAndNameConversions) {
  int d[ST000_MAX];
  st000(&kItems, d);
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}), (std::vector<int>{1, 2, 2, 0}));
  st000(&kInt32, d);
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2]}), (std::vector<int>{0, 0, 0}));
  // A descriptor set explicitly replaces the one derived from the layout and comes back as given.
  // The empty list below takes it away again.
  zjhost::rm::set_item_descriptor(kInt32, {1, 0, 3, -2, 0});
  st000(&kInt32, d);
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4]}), (std::vector<int>{1, 0, 3, -2, 0}));
  zjhost::rm::set_item_descriptor(kInt32, {});

  EXPECT_EQ(RM__ask_v10_rtc_of_rtc(kInt16s), kInt16s);
  zjhost::rm::set_v10_code(kInt16s, kInt32);
  EXPECT_EQ(RM__ask_v10_rtc_of_rtc(kInt16s), kInt32);
  // A code without a mapping answers itself, so mapping it to itself restores the starting state.
  zjhost::rm::set_v10_code(kInt16s, kInt16s);

  char name[8] = {'a', 'b', 'c', 'd', 0, 0, 0, 0};
  int n = 4;
  // With no answer queued the name stays as it was.
  et9130(&n, name);
  EXPECT_EQ(std::string(name, 4), "abcd");
  zjhost::answers().push_text("et9130", "XYZXYZXYZ");  // longer than the text: cut
  et9130(&n, name);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(name, 4), "XYZX");
  // The length is both input and output, so a shorter answer lowers it from 4 to 1.
  zjhost::answers().push_text("mce_ftn_convert_9_to_10", "Q");
  mce_ftn_convert_9_to_10(name, &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(zjhost::journal().count("et9130"), 2u);
}

TEST(EsAttributes, IntegerAttributeRoundTripByTitle) {
  Loaded l(8, 5);
  tag_t e = RM_ask_new_tag_of_entity(5);
  TEXT_t title = TEXT_init_string("KVB_V9_EID");
  // Zero means not found; sequence numbers start at 1 and are counted within one attribute type.
  EXPECT_EQ(ES_find_att_seq_number(e, ES_ATT_INTEGER, title), 0);
  int id = 5;
  ES_add_attribute(e, title, ES_ATT_INTEGER, &id);
  TEXT_t other = TEXT_init_string("OTHER");
  double r = 1.5;
  ES_add_attribute(e, other, ES_ATT_REAL, &r);
  ES_add_attribute(e, other, ES_ATT_STRING, "text");
  EXPECT_EQ(ES_find_attribute_count(e, ES_ATT_INTEGER), 1);
  int seq = ES_find_att_seq_number(e, ES_ATT_INTEGER, title);
  ASSERT_EQ(seq, 1);
  int value = 0;
  ES_read_attribute_value(e, ES_ATT_INTEGER, seq, &value);
  EXPECT_EQ(value, 5);
  TEXT_t s = nullptr;
  // A string attribute is written from plain characters but read as a text object, which the
  // caller must free.
  ES_read_attribute_value(e, ES_ATT_STRING, 1, &s);
  EXPECT_STREQ(TEXT_ask_chars(s), "text");
  TEXT_free(s);
  ES_remove_attribute(e, ES_ATT_INTEGER, title);
  EXPECT_EQ(ES_find_att_seq_number(e, ES_ATT_INTEGER, title), 0);
  EXPECT_EQ(zjhost::rm::attributes_of(e).size(), 2u);
  // With the only integer attribute removed, its old sequence number is an error, though the real
  // and the string remain.
  EXPECT_EQ(ErrorCode([&] { ES_read_attribute_value(e, ES_ATT_INTEGER, 1, &value); }), zjhost::kStrictNoRecord);
  TEXT_free(title);
  TEXT_free(other);
}

}  // namespace
