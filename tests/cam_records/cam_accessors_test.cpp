// Bound-checked accessors of fixed old CAM records.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cam_records/cam_accessors.h"
#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::rm::Element;
using zjhost::rm::Record;
using zjhost::testing::PartBuilder;
namespace vc = varnel::cam;

// Checks that the accessors of old CAM records keep to their bounds: a request outside the stored
// entries or records must raise the error flag, and a valid one must return the stored values in
// their fixed order. A test puts records on an entity under the accessor's code, calls the
// accessor through pointers, then compares the error, the output and, after a write, the words
// read back from the entity. The int tests repeat their cases over both storage shapes, so entry
// numbers must not depend on how the ints are split into records. Outputs are preset to values
// that differ from the expected ones, so a missing write shows.
tag_t one_entity(PartBuilder& b, int type = Orv::RM_TYPE_CAM_OPERATION) {
  b.workPart();
  b.entity(type, 1).as("e");
  b.build();
  return b.tag("e");
}

// The entries of a plain int record, held one record per int or, as old parts hold
// them, as one record of words.
void add_ints(tag_t e, int code, std::initializer_list<int> values, bool one_record) {
  // An empty list adds no record in either shape, which gives the case of a code without entries.
  if (!one_record) {
    for (int v : values) zjhost::rm::add_record(e, code, Record{{Element::Int(v)}});
  } else if (values.size() > 0) {
    const int count = static_cast<int>(values.size());
    rm202(&e, &code, &count, values.begin());
  }
}

// Every word of the code's records, in record order.
std::vector<int> words_of(tag_t e, int code) {
  // Works in two passes: the word counts of the records are summed to size the buffer, then one
  // read from word 1 runs across the record borders. With no words the read is skipped and the
  // result is empty.
  int words = 0;
  for (int r = 1; r <= rm503(&e, &code, nullptr); ++r) words += CAM_ask_record_words(&e, &code, &r);
  std::vector<int> out(static_cast<std::size_t>(words));
  const int first = 1;
  if (words > 0) rm402(&e, &code, &first, &words, out.data());
  return out;
}

using Read = void (*)(const tag_t*, const int*, const int*, int*, int*);
// A request for m entries from entry n, counted from 1. The values are compared only when error is
// 0.
struct ReadCase {
  int n, m, error;
  std::vector<int> values;
};

void expect_read(Read read, tag_t e, const ReadCase& c) {
  SCOPED_TRACE(testing::Message() << "n=" << c.n << " m=" << c.m);
  // The buffer has exactly m places for m from 1 to 7, and one place otherwise, so the case with m
  // = 2147483647 allocates almost nothing. A case that expects success must therefore keep m below
  // 8, or the size comparison fails.
  std::vector<int> out(static_cast<std::size_t>(c.m > 0 && c.m < 8 ? c.m : 1), -7);
  int error = -1;
  read(&e, &c.n, &c.m, out.data(), &error);
  EXPECT_EQ(error, c.error);
  if (c.error == 0) {
    EXPECT_EQ(out, c.values);
  } else {
    EXPECT_EQ(out[0], -7) << "nothing read on an error";
  }
}

TEST(CamIntRange, BoundsOfEveryRangeAccessor) {
  struct Accessor {
    Read read;
    int code;
  };
  const Accessor accessors[] = {{cam_read_int_range_a, vc::kIntRangeCodeA},
                                {cam_read_int_range_b, vc::kIntRangeCodeB},
                                {cam_read_int_range_c, vc::kIntRangeCodeC}};
  // With entries 10, 20, 30, 40, a request for 2 from entry 3 gives 30, 40, while 3 from entry 3
  // would need entry 5 and fails. The last case guards the bound itself: n + m with n = 2 and m =
  // 2147483647 does not fit in an int, so a check that adds them first could let the request
  // through.
  const ReadCase cases[] = {{3, 2, 0, {30, 40}}, {1, 4, 0, {10, 20, 30, 40}}, {3, 3, 1, {}}, {0, 1, 1, {}},
                            {2, 0, 1, {}},       {2, -1, 1, {}},              {5, 1, 1, {}}, {2, 2147483647, 1, {}}};
  for (const Accessor& a : accessors) {
    for (bool one_record : {false, true}) {
      SCOPED_TRACE(testing::Message() << a.code << (one_record ? " one record" : " a record per int"));
      // Each shape gets an entity of its own, since records left from the other shape would add to
      // the entry count.
      PartBuilder b;
      tag_t e = one_entity(b);
      add_ints(e, a.code, {10, 20, 30, 40}, one_record);
      for (const ReadCase& c : cases) expect_read(a.read, e, c);
    }
  }
}

TEST(CamIntRange, SingleIntIsWrittenOnlyIntoAOneEntryRecord) {
  using Write = void (*)(const tag_t*, const int*, const int*, int*);
  struct Case {
    Write write;
    int code;
    // The arrays behind these lists live as long as the cases array, because its elements are
    // initialized in place. A Case copied out of it would not extend their life.
    std::initializer_list<int> entries;
    int n, error;
    std::vector<int> after;
  };
  // A write succeeds only if the code holds exactly one entry and n is 1. Two entries, n = 2 or no
  // entry at all give error 1, and the words must then be the same as before.
  const Case cases[] = {
      {cam_write_single_int_b, vc::kIntRangeCodeB, {5}, 1, 0, {99}},
      {cam_write_single_int_c, vc::kIntRangeCodeC, {5}, 1, 0, {99}},
      {cam_write_single_int_b, vc::kIntRangeCodeB, {5, 6}, 1, 1, {5, 6}},
      {cam_write_single_int_c, vc::kIntRangeCodeC, {5, 6}, 1, 1, {5, 6}},
      {cam_write_single_int_c, vc::kIntRangeCodeC, {5}, 2, 1, {5}},
      {cam_write_single_int_b, vc::kIntRangeCodeB, {}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    for (bool one_record : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.code << " entries=" << c.entries.size() << " n=" << c.n
                                      << (one_record ? " one record" : " a record per int"));
      PartBuilder b;
      tag_t e = one_entity(b);
      add_ints(e, c.code, c.entries, one_record);
      int value = 99, error = -1;
      c.write(&e, &c.n, &value, &error);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(words_of(e, c.code), c.after);
    }
  }
}

// The one-record form of the shipped old part: each record's entries are its words.
TEST(CamIntRange, EntriesOfTheShippedOldRecordsAreTheirWords) {
  zjhost::testing::reset();
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/cam-old-v06.json");
  const tag_t part = zjhost::text_form::read(std::string(std::istreambuf_iterator<char>(in), {}));
  // Finds a parameter set by its user name, and gives NULL_TAG when no entity of type 107 has it.
  // The asserts below stop the test in that case, before an accessor gets the null tag.
  auto named = [&](const char* name) {
    for (tag_t e : zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 107))
      if (Orv::OM::UserObjectName::Get(e) == name) return e;
    return NULL_TAG;
  };
  const tag_t p450 = named("PS_450"), groove = named("PS_GROOVE");
  ASSERT_NE(p450, NULL_TAG);
  ASSERT_NE(groove, NULL_TAG);
  // Record 29505088 of PS_450: 470 words, 55 at word 313 and 99 at word 445.
  for (const ReadCase& c : {ReadCase{313, 1, 0, {55}}, ReadCase{444, 3, 0, {0, 99, 0}}, ReadCase{469, 2, 0, {0, 0}},
                            ReadCase{470, 2, 1, {}}})
    expect_read(cam_read_int_range_a, p450, c);
  // Record 6566240 of PS_GROOVE has 560 words: no single int goes there.
  const int code = vc::kIntRangeCodeB, first = 1, value = 99;
  // The words are copied before the call so that the comparison covers the whole code, and a stray
  // write at some other word would show too.
  const std::vector<int> before = words_of(groove, code);
  int error = -1;
  cam_write_single_int_b(&groove, &first, &value, &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(words_of(groove, code), before);
}

// Eight reals from base + 1 to base + 8, so a value read back tells which record it came from.
Record real_group(double base) {
  Record r;
  for (int i = 1; i <= 8; ++i) r.elements.push_back(Element::Real(base + i));
  return r;
}

TEST(CamRealGroup, ReadsTheParameterSetElseTheOperation) {
  PartBuilder b;
  b.workPart();
  b.entity(Orv::RM_TYPE_CAM_OPERATION, 1).as("plain");
  b.entity(Orv::RM_TYPE_CAM_OPERATION, 1).as("linked");
  b.entity(Orv::RM_TYPE_CAM_OPERATION_DATA, 1).as("pset");
  b.build();
  tag_t plain = b.tag("plain"), linked = b.tag("linked"), pset = b.tag("pset");
  zjhost::rm::add_record(plain, vc::kRealGroupCode, real_group(0));
  zjhost::rm::add_record(plain, vc::kRealGroupCode, real_group(10));
  zjhost::rm::add_record(linked, vc::kRealGroupCode, real_group(50));
  zjhost::rm::add_record(pset, vc::kRealGroupCode, real_group(100));
  // The linked operation keeps a record of its own starting at 51, so reading the operation
  // instead of its parameter set would show in the result.
  zjhost::cam::link_parameter_set(linked, pset);

  double out[10] = {};
  int n = 2, error = -1;
  cam_read_real_group(&plain, &n, out, &error);
  EXPECT_EQ(error, 0);
  // Eight stored reals fill ten places: the first seven go to places 0 to 6, places 7 and 8 get
  // -939.0, and the eighth goes to place 9. For record 2 that is 11 to 17, the two fillers, then
  // 18.
  const std::vector<double> second{11, 12, 13, 14, 15, 16, 17, -939.0, -939.0, 18};
  EXPECT_EQ(std::vector<double>(out, out + 10), second);

  n = 1;
  cam_read_real_group(&linked, &n, out, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(out[0], 101.0);
  EXPECT_EQ(out[9], 108.0);

  // The parameter set has one record, so 2 is already past the end. On an error the caller's array
  // must keep its content.
  for (int bad : {0, 2, -1}) {
    double untouched[10] = {5};
    cam_read_real_group(&linked, &bad, untouched, &error);
    EXPECT_EQ(error, 1) << bad;
    EXPECT_EQ(untouched[0], 5.0);
  }
}

TEST(CamTextGroup, ReadsTextIntsAndRealsBoundedByTheBuffer) {
  PartBuilder b;
  tag_t e = one_entity(b);
  for (const char* text : {"FIRST", "SECOND GROUP"}) {
    Record r;
    r.elements.push_back(Element::Chars(text));
    // Items 2 to 6 are zeros between the text and the ints that are read. The six ints are items 7
    // to 12 and the five reals items 13 to 17, so a read that starts at a wrong item returns a
    // zero or fails.
    for (int i = 2; i <= 6; ++i) r.elements.push_back(Element::Int(0));
    for (int i = 1; i <= 6; ++i) r.elements.push_back(Element::Int(10 * i));
    for (int i = 1; i <= 5; ++i) r.elements.push_back(Element::Real(0.5 * i));
    zjhost::rm::add_record(e, vc::kTextGroupCode, r);
  }
  struct Case {
    int n, capacity, error;
    std::string text;
  };
  for (const Case& c : {Case{2, 40, 0, "SECOND GROUP"}, Case{2, 6, 0, "SECOND"}, Case{1, 40, 0, "FIRST"},
                        Case{3, 40, 1, ""}, Case{0, 40, 1, ""}}) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " capacity=" << c.capacity);
    // One character more than the stated capacity, kept as a guard that must still be '#' after
    // the call, also when the text is cut from "SECOND GROUP" to "SECOND".
    std::vector<char> text(static_cast<std::size_t>(c.capacity) + 1, '#');
    int ints[6] = {}, size_a = -1, size_b = -1, error = -1;
    double reals[5] = {};
    cam_read_text_group(&e, &c.n, &c.capacity, text.data(), ints, reals, &size_a, &size_b, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(text.back(), '#') << "nothing past the buffer";
    if (c.error != 0) continue;
    // The text is taken by its returned length, not up to a terminator. The second size is the
    // capacity passed in, not the length of the text.
    EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(size_a)), c.text);
    EXPECT_EQ(size_b, c.capacity);
    EXPECT_EQ(std::vector<int>(ints, ints + 6), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(std::vector<double>(reals, reals + 5), (std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5}));
  }
}

TEST(CamPackedRecord, AddsAnOccurrenceWithTheUnpackedImage) {
  PartBuilder b;
  tag_t e = one_entity(b);
  std::vector<int> image(vc::kPackedRecordBytes / 4, 0);
  auto* bytes = reinterpret_cast<unsigned char*>(image.data());
  // The two text areas touch: 1000 + 320 = 1320, and 1320 + 568 = 1888, where the next real
  // begins. They are blanked because the rest of the image is zero bytes, which are not blanks.
  std::memset(bytes + 1000, ' ', 320);
  std::memset(bytes + 1320, ' ', 568);
  // The blanks inside the text go as well as those at its end: these eight characters are stored
  // as "ABCD".
  std::memcpy(bytes + 1000, "AB  CD  ", 8);
  const double r0 = 2.5, r50 = -4.0;
  std::memcpy(bytes, &r0, sizeof r0);
  std::memcpy(bytes + 1888, &r50, sizeof r50);
  image[200] = 7;          // int 1 (byte 800)
  image[2096 / 4] = 11;    // int 51

  // Two calls with the same image must give two records, and the values are then checked in the
  // second one.
  cam_add_packed_record(&e, image.data());
  cam_add_packed_record(&e, image.data());

  int code = vc::kPackedRecordCode;
  ASSERT_EQ(rm503(&e, &code, nullptr), 2);
  int record = 2, item = 1, capacity = 40, length = 0;
  char text[40] = {};
  rm425(&e, &code, &record, &item, &capacity, text, &length);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "ABCD");
  // Ints 1 and 51 lie far apart in the image, at bytes 800 and 2096, but in the record they are
  // numbered on without a gap: item 7 for int 1 and 7 + 50 = 57 for int 51. The reals go the same
  // way, 133 for the first and 183 for the one 50 further.
  int ints[2] = {}, two = 2, int_item = 7, int51 = 57, one = 1, v51 = 0;
  rm422(&e, &code, &record, &int_item, &two, ints);
  rm422(&e, &code, &record, &int51, &one, &v51);
  EXPECT_EQ(ints[0], 7);
  EXPECT_EQ(v51, 11);
  double reals[1] = {}, real50 = 0.0;
  int real_item = 133, real_item50 = 183;
  rm423(&e, &code, &record, &real_item, &one, reals);
  rm423(&e, &code, &record, &real_item50, &one, &real50);
  EXPECT_EQ(reals[0], 2.5);
  EXPECT_EQ(real50, -4.0);
}

TEST(CamRefTag, TagAndRealOfTheFirstRecordElseZeros) {
  PartBuilder b;
  b.workPart();
  b.entity(Orv::RM_TYPE_CAM_OPERATION, 1).as("e");
  b.entity(Orv::RM_TYPE_CAM_OPERATION, 1).as("bare");
  b.entity(RM_TYPE_CAM_GEOMETRY, 9).as("target");
  b.build();
  tag_t e = b.tag("e"), bare = b.tag("bare"), target = b.tag("target");
  zjhost::rm::add_record(e, vc::kRefTagRealCode, Record{{Element::Tag(target), Element::Real(0.25)}});
  // A second record with another tag and value, which must not be the one returned.
  zjhost::rm::add_record(e, vc::kRefTagRealCode, Record{{Element::Tag(e), Element::Real(9.0)}});
  tag_t tag = 99;
  double value = -1;
  es_ask_ref_tag_and_real(&e, &tag, &value);
  EXPECT_EQ(tag, target);
  EXPECT_EQ(value, 0.25);
  // Both outputs still hold the values of the first call, so the zeros prove that they are written
  // even when there is no record.
  es_ask_ref_tag_and_real(&bare, &tag, &value);
  EXPECT_EQ(tag, NULL_TAG);
  EXPECT_EQ(value, 0.0);
}

}  // namespace
