// Shared CAM record helpers: matrix entities, the packed post record, duplicate
// boundary links and the application data of boundaries and members.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/testing/part_builder.h"

namespace {

using varnel::cam::BoundaryWorkingCopy;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// A link-list record of the holder: the tag and the link kind at int element 2.
void add_link(tag_t holder, int code_index, tag_t target, int kind) {
  // The record number starts at 0 and is filled in by rm241; rm432 then needs it to put the kind
  // into that same record, so the two calls cannot change places.
  int code = rtc(code_index), partner = 0, one = 1, record = 0, item = 2;
  rm241(&holder, &code, &partner, &one, &target, &record);
  rm432(&holder, &code, &record, &item, &one, &kind);
}

// Tags come in record order, and a record with a null tag still counts as an entry, which the
// event test below relies on.
std::vector<tag_t> links(tag_t holder, int code_index) { return zjhost::testing::simple_tags(holder, rtc(code_index)); }

TEST(EntityMatrix, GroupGoesIntoTheOneMatrixTheEntityLinks) {
  PartBuilder b;
  b.workPart();
  b.entity(RM_TYPE_CAM_GEOMETRY, 9).as("matrix");
  b.entity(15).as("group");
  b.entity(125, 30).as("dp");
  b.build();
  tag_t dp = b.tag("dp"), matrix = b.tag("matrix"), group = b.tag("group");
  add_link(dp, 592, matrix, 0);

  // The entity already links one matrix, so no new one may be made: the group is added to the
  // existing matrix, and the group gets a record pointing back.
  es_link_to_entity_matrix(dp, group);

  EXPECT_EQ(es_ask_entity_matrix(dp), matrix);
  EXPECT_EQ(links(matrix, 1676), std::vector<tag_t>{group});
  // rfind with position 0 is a starts-with test: the record must begin with the group's tag
  // followed by the int 0, whatever comes after.
  EXPECT_EQ(zjhost::testing::record_text(matrix, rtc(1676), 1).rfind("t:" + std::to_string(group) + " i:0 ", 0), 0u);
  EXPECT_EQ(links(group, 1677), std::vector<tag_t>{matrix});
}

TEST(EntityMatrix, NewMatrixOfTheKindTheSubtypeCallsFor) {
  struct Case {
    int subtype;
    int links_before;  // link-list records the entity already has
    int kind;
  };
  // Subtype 10 gives kind 4, 40 and 60 give 5, 30 and 20 give 9. The last case starts with two
  // links, which is as ambiguous as having none, so a new matrix is made there too.
  for (Case c : {Case{10, 0, 4}, Case{40, 0, 5}, Case{60, 0, 5}, Case{30, 0, 9}, Case{20, 2, 9}}) {
    SCOPED_TRACE(c.subtype);
    PartBuilder b;
    b.workPart();
    b.entity(125, c.subtype).as("dp");
    b.entity(15).as("group");
    b.entity(RM_TYPE_CAM_GEOMETRY, 9).as("other");
    b.build();
    tag_t dp = b.tag("dp");
    for (int i = 0; i < c.links_before; ++i) add_link(dp, 592, b.tag("other"), 1);
    EXPECT_EQ(es_ask_entity_matrix(dp), NULL_TAG);

    es_link_to_entity_matrix(dp, b.tag("group"));

    auto list = links(dp, 592);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(c.links_before + 1));
    // The new link is appended behind the existing ones, so the last entry is the new matrix: with
    // two earlier links it is the third.
    tag_t matrix = list.back();
    EXPECT_NE(matrix, b.tag("other"));
    EXPECT_EQ(RM_ask_entity_type(matrix), RM_TYPE_CAM_GEOMETRY);
    EXPECT_EQ(RM_ask_entity_subtype(matrix), c.kind);
    EXPECT_EQ(links(matrix, 1676), std::vector<tag_t>{b.tag("group")});
  }
  EXPECT_EQ(es_ask_entity_matrix(NULL_TAG), NULL_TAG);
}

// The count of link-list records decides alone: one of them answers with its link,
// also when that link is gone; only otherwise does the one group list answer.
TEST(EntityMatrix, TheOneLinkListRecordAnswersEvenWithoutItsLink) {
  struct Case {
    std::vector<const char*> link_list;  // tags of the entity's 592 records ("" the null tag)
    const char* expected;
  };
  // One record answers with its own tag, even a null one. Two records or none fall through to the
  // group list, so the expected answer there is the group and neither matrix.
  const Case cases[] = {{{""}, ""}, {{"matrix"}, "matrix"}, {{"matrix", "other"}, "group"}, {{}, "group"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link_list.size());
    PartBuilder b;
    b.workPart();
    b.entity(RM_TYPE_CAM_GEOMETRY, 9).as("matrix");
    b.entity(RM_TYPE_CAM_GEOMETRY, 9).as("other");
    b.entity(15).as("group");
    b.entity(125, 30).as("dp");
    b.build();
    auto tag_of = [&](const char* name) { return *name == '\0' ? NULL_TAG : b.tag(name); };
    const tag_t dp = b.tag("dp");
    for (const char* name : c.link_list)
      zjhost::rm::add_record(dp, rtc(592), zjhost::rm::Record{{zjhost::rm::Element::Tag(tag_of(name)),
                                                                zjhost::rm::Element::Int(0)}});
    // The group list is filled in every case, so the null answer of the first case cannot come
    // from a missing group.
    add_link(dp, 1676, b.tag("group"), 0);
    EXPECT_EQ(es_ask_entity_matrix(dp), tag_of(c.expected));
  }
}

// A packed record image: blank texts, ints and reals at their byte offsets.
struct PackedImage {
  // The areas follow each other without gaps: 50 reals of 16 bytes each from byte 0, 50 ints from
  // 800, 222 text words from 1000, 13 more reals from 1888 and 76 ints from 2096. A shift in one
  // area would move all that follow it.
  std::vector<int> words = std::vector<int>(varnel::cam::kPackedRecordBytes / 4);
  PackedImage() {
    for (int w = 0; w < 222; ++w) put_chars(w, "  ");
  }
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.data()); }
  // Text word w of the whole text (0..79 first half, 80..221 second half).
  void put_chars(int w, const char* two) {
    // The two halves adjoin: word 79 lies at 1000 + 316 = 1316 and word 80 at 1320.
    unsigned char* word = bytes() + (w < 80 ? 1000 + 4 * w : 1320 + 4 * (w - 80));
    word[0] = static_cast<unsigned char>(two[0]);
    word[1] = static_cast<unsigned char>(two[1]);
    word[2] = 'x';  // the last two bytes of a text word are not text
    word[3] = 'y';
  }
};

TEST(PackedRecord, TextLengthFromTheLastNonBlankWord) {
  struct Case {
    int word;  // non-blank text word, -1 none
    int length;
  };
  // The length is two characters for each word up to the last non-blank one, so word 100 gives 2 *
  // 101 = 202 and word 221 gives the full 444. Wholly blank text still has length 2, the same as
  // text in word 0 only.
  for (Case c : {Case{-1, 2}, Case{0, 2}, Case{79, 160}, Case{80, 162}, Case{221, 444}, Case{100, 202}}) {
    SCOPED_TRACE(c.word);
    PackedImage image;
    if (c.word >= 0) image.put_chars(c.word, "AB");
    // A mark in the first word shows that the blank words between it and the last one are kept and
    // not squeezed out.
    if (c.word > 0) image.put_chars(0, "Z ");
    int length = 0, ints[varnel::cam::kPackedInts];
    char text[varnel::cam::kPackedTextMax];
    double reals[varnel::cam::kPackedReals];
    cam_pack_text_record(2, image.words.data(), &length, text, ints, reals);
    ASSERT_EQ(length, c.length);
    // The string is built from the returned length because nothing here promises a terminating
    // zero in the buffer.
    std::string got(text, static_cast<std::size_t>(length));
    if (c.word < 0) {
      EXPECT_EQ(got, "  ");
    } else {
      // The substring runs to the end of the text, so this also proves that nothing follows the
      // last word and that its filler bytes x and y were dropped.
      EXPECT_EQ(got.substr(static_cast<std::size_t>(2 * c.word)), "AB");
    }
    if (c.word > 0) {
      EXPECT_EQ(got.substr(0, 2), "Z ");
    }
  }
}

TEST(PackedRecord, IntsAndRealsInRecordOrder) {
  PackedImage image;
  for (int i = 0; i < 50; ++i) {
    double r = 1.5 + i;
    std::memcpy(image.bytes() + 16 * i, &r, sizeof r);
    std::memcpy(image.bytes() + 16 * i + 8, &r, sizeof r);  // the second half of each 16 bytes is not read
    // Word 200 is byte 800, directly behind the 50 reals of 16 bytes.
    image.words[200 + i] = 100 + i;
  }
  for (int i = 0; i < 13; ++i) {
    double r = -2.5 - i;
    std::memcpy(image.bytes() + 1888 + 16 * i, &r, sizeof r);
  }
  // Word 524 is byte 2096, where the 13 reals end: 1888 + 13 * 16.
  for (int i = 0; i < 76; ++i) image.words[524 + i] = 1000 + i;
  int length = 0, ints[varnel::cam::kPackedInts];
  char text[varnel::cam::kPackedTextMax];
  double reals[varnel::cam::kPackedReals];
  cam_pack_text_record(2, image.words.data(), &length, text, ints, reals);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ints[i], 100 + i);
    EXPECT_EQ(reals[i], 1.5 + i);
  }
  // The two areas of each type come out joined in one array: ints 0..49 and then 50..125, reals
  // 0..49 and then 50..62.
  for (int i = 0; i < 76; ++i) EXPECT_EQ(ints[50 + i], 1000 + i);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(reals[50 + i], -2.5 - i);
}

TEST(DuplicateLinks, OnlyRepeatedBoundaryLinksGo) {
  PartBuilder b;
  b.workPart();
  b.entity(100, 110).as("op");
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("A");
  b.entity(RM_TYPE_CAM_GEOMETRY, 3).as("B");
  b.entity(RM_TYPE_CAM_GEOMETRY, 2).as("C");
  b.build();
  tag_t op = b.tag("op"), a = b.tag("A"), bb = b.tag("B"), c = b.tag("C");
  // (1:A) (3:B) (1:A) (2:C) (2:C) (3:B): the third and the last go; kind 2 repeats stay.
  add_link(op, 592, a, 1);
  add_link(op, 592, bb, 3);
  add_link(op, 592, a, 1);
  add_link(op, 592, c, 2);
  add_link(op, 592, c, 2);
  add_link(op, 592, bb, 3);

  K106_cam_remove_duplicate_links(op);

  // The first link of each repeated pair survives and the order stays. Kinds 1 and 3 are thinned
  // out, while the repeated link of kind 2 is kept.
  EXPECT_EQ(links(op, 592), (std::vector<tag_t>{a, bb, c, c}));
  std::vector<int> kinds;
  // Link numbers start at 1. The kinds are read back as well, since the tags alone would not show
  // that each survivor kept its own kind.
  for (int i = 1; i <= gmi138(&op); ++i) {
    int kind = 0, error = 0;
    tag_t tag = NULL_TAG;
    et0133(&op, &i, &kind, &tag, &error);
    kinds.push_back(kind);
  }
  EXPECT_EQ(kinds, (std::vector<int>{1, 3, 2, 2}));
}

TEST(BoundaryAppData, FlagsChooseWhatIsWritten) {
  BoundaryWorkingCopy copy;
  K106_cam_reset_working_copy(&copy, 110);
  copy.header_int(5) = 1;
  copy.header_real(14) = 0.1;
  copy.header_real(15) = 0.2;
  // The 9 stored next is a value without its flag: it must not show up in the text, so the flag
  // decides and not the number.
  copy.header_int(6) = 0;  // no stock
  copy.header_real(16) = 9;
  copy.header_int(7) = 1;
  copy.header_int(8) = 3;
  copy.header_real(17) = 250;
  K106_cam_write_boundary_appdata(77, copy);
  EXPECT_EQ(zjhost::cam::app_data_text(77), "tolerances(0.1,0.2) feedrate(3,250)");

  copy.ring_int(53) = 0;
  copy.ring_int(54) = 1;
  copy.ring_real(4) = 0.5;
  copy.ring_int(55) = 2;  // only 1 means set
  // The test stores no 4 in the copy; the 4 in tool_position is the one passed as the last
  // argument.
  K106_cam_write_member_appdata(78, copy, 4);
  EXPECT_EQ(zjhost::cam::app_data_text(78), "tool_position(4) stock(0.5)");

  // The copy is reused on purpose: int 5 was 1 and ring real 4 was 0.5, so the zeros below show
  // that a reset wipes earlier values and does not only set the subtype.
  K106_cam_reset_working_copy(&copy, 210);
  EXPECT_EQ(copy.subtype, 210);
  EXPECT_EQ(copy.header_int(5), 0);
  EXPECT_EQ(copy.ring_real(4), 0.0);
}

TEST(MemberAppData, EventsMoveFromTheRingsEventEntity) {
  PartBuilder b;
  b.workPart();
  b.entity(116).as("events");
  b.entity(100).as("member");
  for (const char* e : {"e1", "e2"}) b.entity(116).as(e);
  b.build();
  tag_t events = b.tag("events"), member = b.tag("member"), e1 = b.tag("e1"), e2 = b.tag("e2");
  tag_t none = NULL_TAG;
  int k5 = 5, k6 = 6, k7 = 7;
  et1620(&events, &e1, &k5);
  // An event without a linked entity sits between two that have one, so the move has to step over
  // it and carry on.
  et1620(&events, &none, &k6);
  et1620(&events, &e2, &k7);

  BoundaryWorkingCopy copy;
  K106_cam_reset_working_copy(&copy, 110);
  // The ring holds the event entity's tag as a plain int, hence the cast. This item tells the
  // member writer where to fetch events from.
  copy.ring_item63 = static_cast<int>(events);
  K106_cam_write_member_appdata(member, copy, 1);

  // Moved last to first; the null link stays on the event entity.
  EXPECT_EQ(links(events, 1508), std::vector<tag_t>{NULL_TAG});
  EXPECT_EQ(links(member, 1508), (std::vector<tag_t>{e2, e1}));
  tag_t tag = NULL_TAG;
  int kind = 0, word = 0, first = 1;
  et1650(&member, &first, &tag, &kind, &word);
  // The first record of the member is now e2, and it still carries the 7 it was given on the event
  // entity.
  EXPECT_EQ(kind, 7);
}

}  // namespace

namespace {
TEST(CamCodes, GeometryItemsAreTheLiteralsTheirReadersUse) {
  // Pins the translation from index to record code to fixed numbers, so a changed table fails here
  // and not later as a record that cannot be found.
  EXPECT_EQ(rtc(1278), 339562467);
  EXPECT_EQ(rtc(1279), 872501217);
  EXPECT_EQ(rtc(1298), 336810275);
  EXPECT_EQ(rtc(1299), 872501537);
}
}  // namespace
