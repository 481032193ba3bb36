// Sketches saved before the first V10 release: re-laid records, recoded references,
// fixed dimension states, and the constraint elements and equations of old curve pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "varnel/geometry.h"
#include "zjhost/files.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

using zjhost::rm::Element;
using zjhost::testing::dump_entity;
using zjhost::testing::simple_ints;
using zjhost::testing::simple_tags;

namespace {

// Record codes shared by the tests. A kOldItem record holds a tag and an int; after the first
// conversion step the int is found under kKind and the kOldItem record is gone. kInts holds an
// entity's plain int list.
constexpr int kInts = 65600, kOldItem = 134429955, kKind = 153536, kExpressionId = 148608;
// A character record that the re-laying adds; text_length measures it, and the tests expect 40
// characters on type 53 and 150 on type 131.
constexpr int kPacked = 394660;

// Both ends are included, so range(1, 200) has 200 values and value k sits at index k - 1. A from
// above to gives an empty list.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// The count is the return value of rm503; what it writes to n is not used. The tests use it to
// tell a record that was removed (0) from one that is there.
int records(tag_t entity, int code) {
  int n = 0;
  return rm503(&entity, &code, &n);
}
// Reads record 1 only. The characters are thrown away and just the length is returned; the longest
// text expected in these tests, 150 characters, fits the buffer of 200. If rm405 does not set the
// length, the answer is 0.
int text_length(tag_t entity, int code) {
  char chars[200];
  int length = 0;
  const int record = 1, capacity = 200;
  rm405(&entity, &code, &record, &capacity, chars, &length);
  return length;
}

// The conversion reads the global revins to decide whether a part is old enough, and the tests
// overwrite it. The fixture saves the value when it is constructed, before the test body runs, and
// TearDown puts it back even after a failed ASSERT, so no test passes its revision on to the next
// one.
struct Sketch : ::testing::Test {
  zjhost::testing::PartBuilder b;
  int saved_revins = revins;
  void TearDown() override { revins = saved_revins; }
  tag_t tag(const char* label) { return b.tag(label); }
};

// Each int is filled with its own record number, so the lists expected afterwards show directly
// which old record ended up at which place. One conversion call handles all the entities, which
// also shows that the short one does not stop the others.
TEST_F(Sketch, OldLayoutsAreReLaidAndShortEntitiesLeftAlone) {
  b.workPart();
  b.entity(53, 34).as("sys200").simpleInts(kInts, range(1, 200));
  b.entity(53, 34).as("sys220").simpleInts(kInts, range(1, 220));
  b.entity(53, 34).as("sys210").simpleInts(kInts, range(1, 210));
  b.entity(131, 0).as("t131").simpleInts(kInts, range(1, 60));
  b.entity(131, 0).as("short131").simpleInts(kInts, range(1, 30));
  // The first int, 7, is the one kept as the expression id and 8 is dropped with it, which leaves
  // 9, 10, 11. The kind is the int in the kOldItem record, here 2.
  b.entity(82, 0).as("kind2").record(kOldItem, {Element::Tag(0), Element::Int(2)}).simpleInts(kInts, {7, 8, 9, 10, 11});
  b.entity(82, 0).as("kind71").record(kOldItem, {Element::Tag(0), Element::Int(71)}).simpleInts(kInts, {1, 2})
      .simpleInts(kExpressionId, {5, 6});
  b.build();
  // Taken before the conversion, because the dump is compared as a whole to show that nothing in
  // the entity moved.
  const std::string short_before = dump_entity(tag("short131"));
  revins = 14;
  SKETCH_pre_v15_convert();

  // 200 records: only the tolerance flags (records 132, 133).
  std::vector<int> want = range(1, 200);
  // Records count from 1 and the vector from 0, so records 132 and 133 are indexes 131 and 132.
  want[131] = want[132] = 1;
  EXPECT_EQ(simple_ints(tag("sys200"), kInts), want);
  // 220 records: 1-5 and 26-200, then 201-220, and 6-15 packed as 40 characters.
  want = range(1, 5);
  // Five values plus the 195 from 26 to 220 make 200 again. Values 16 to 25 are in no expected
  // list of ints.
  for (int i = 26; i <= 220; ++i) want.push_back(i);
  // The flags go in by their place in the new layout: after the shift, records 132 and 133 hold
  // the old values 152 and 153, and these are what 1 replaces. Setting the flags before re-laying
  // would mark the wrong records.
  want[131] = want[132] = 1;
  EXPECT_EQ(simple_ints(tag("sys220"), kInts), want);
  EXPECT_EQ(records(tag("sys220"), kPacked), 1);
  // Ten ints, 6 to 15, in 40 characters: four characters for each int.
  EXPECT_EQ(text_length(tag("sys220"), kPacked), 40);
  // Type 131: 20 ints and 150 characters.
  EXPECT_EQ(simple_ints(tag("t131"), kInts), range(1, 20));
  EXPECT_EQ(text_length(tag("t131"), kPacked), 150);
  // Too few records: not re-laid (the tolerance flags still set), with a line in the
  // system log.
  EXPECT_EQ(dump_entity(tag("short131")), short_before);
  // More than 200 records but fewer than 220: re-laid all the same, the records it
  // lacks as 0.
  want = range(1, 5);
  // 5 + 185 = 190 values are left, so the resize below adds ten zeros to reach the 200 of the new
  // layout.
  for (int i = 26; i <= 210; ++i) want.push_back(i);
  want.resize(200, 0);
  want[131] = want[132] = 1;
  EXPECT_EQ(simple_ints(tag("sys210"), kInts), want);
  EXPECT_EQ(records(tag("sys210"), kPacked), 1);
  EXPECT_EQ(text_length(tag("sys210"), kPacked), 40);
  EXPECT_NE(zjhost::system_log().find("Sketch conversion: entity " + std::to_string(tag("short131")) +
                                      " has too few records, left unchanged\n"),
            std::string::npos);
  // Kind 2 drops its first two ints and keeps the first value as its expression id;
  // kind 71 loses only its expression id (record 1); both get their kind record.
  EXPECT_EQ(simple_ints(tag("kind2"), kInts), (std::vector<int>{9, 10, 11}));
  EXPECT_EQ(simple_ints(tag("kind2"), kExpressionId), std::vector<int>{});  // used up by the recode
  EXPECT_EQ(simple_ints(tag("kind2"), kKind), std::vector<int>{2});
  EXPECT_EQ(simple_ints(tag("kind71"), kInts), (std::vector<int>{1, 2}));
  EXPECT_EQ(simple_ints(tag("kind71"), kExpressionId), std::vector<int>{});
  EXPECT_EQ(zjhost::block("tolcom")->get_int(zjhost::tolcom_int(441)), 1);
  EXPECT_EQ(zjhost::block("tolcom")->get_int(zjhost::tolcom_int(442)), 1);
}

// References are stored under a code on the entity that holds them. The recode changes the code
// and, for some, the side that holds the reference, so the checks look at both ends.
TEST_F(Sketch, ReferencesMoveToTheirNewCodesAndDirection) {
  b.workPart();
  b.entity(83, 0).as("dim");
  b.entity(82, 0).as("elem").record(kOldItem, {Element::Tag(0), Element::Int(47)});
  b.entity(83, 0).as("olddim").link(1073808769, 0, "dim");
  // The same element is linked twice on purpose, to show that duplicates survive. "slope" is named
  // before its entity is declared, so the builder cannot resolve labels before build().
  b.entity(3, 0).as("line").link(134299073, 0, "elem").link(134299073, 0, "elem").link(134299073, 0, "slope");
  b.entity(1, 0).as("slope");
  b.entity(134, 0).as("sketch").link(134299041, 0, "line").link(671169985, 0, "dim");
  b.build();
  revins = 12;
  SKETCH_pre_v15_convert();
  EXPECT_EQ(simple_ints(tag("elem"), kKind), std::vector<int>{47});
  EXPECT_EQ(records(tag("elem"), kOldItem), 0);
  EXPECT_EQ(simple_tags(tag("olddim"), 67196897), std::vector<tag_t>{tag("dim")});
  // The olddim reference is now readable from both ends: olddim names dim, and dim names olddim
  // back under a code of its own.
  EXPECT_EQ(simple_tags(tag("dim"), 604067809), std::vector<tag_t>{tag("olddim")});
  EXPECT_EQ(records(tag("line"), 134299073), 0);
  // One entry for each of the two links, not one for each distinct line.
  EXPECT_EQ(simple_tags(tag("elem"), 335632225), (std::vector<tag_t>{tag("line"), tag("line")}));
  EXPECT_EQ(simple_tags(tag("line"), 872503137), (std::vector<tag_t>{tag("elem"), tag("elem"), tag("slope")}));
  // This reference has turned round: the sketch used to list the line, now the line names its
  // sketch.
  EXPECT_EQ(simple_tags(tag("line"), 67190177), std::vector<tag_t>{tag("sketch")});
  // 134299073 was the old code of the line's element links and is the new code of the sketch's
  // dimension links. A reference under it is therefore not known to be old or new by its code
  // alone; the entity that holds it matters too.
  EXPECT_EQ(simple_tags(tag("sketch"), 134299073), std::vector<tag_t>{tag("dim")});
  // The point entity was reached only through the line's element links, and it has been given a
  // class of its own.
  EXPECT_EQ(zjhost::class_name(TAG_ask_pointer_of_tag(tag("slope"))->GetClassId()), "Orv::SKETCH_line_slope_var");
}

// A null or unknown reference keeps its record (with a null tag), so that an old
// curve-pair element without its dimension is still converted and removed.
TEST_F(Sketch, NullReferencesStillGetTheirRecords) {
  b.workPart();
  b.entity(3, 0).as("l1").entity(3, 0).as("l2");
  b.entity(82, 0).as("kind2").record(kOldItem, {Element::Tag(0), Element::Int(2)}).simpleInts(kInts, {7, 8, 9});
  b.entity(82, 0).as("pair").record(kOldItem, {Element::Tag(0), Element::Int(47)}).link(67190049, 604060961, "l1")
      .link(67190049, 604060961, "l2");
  b.entity(83, 0).as("dim").record(1073808769, {Element::Tag(0)});
  b.build();
  revins = 14;
  SKETCH_pre_v15_convert();
  // A list with one null tag is not the same as an empty list: the record must exist even though
  // it refers to nothing.
  EXPECT_EQ(simple_tags(tag("kind2"), 67196833), std::vector<tag_t>{NULL_TAG});
  EXPECT_EQ(simple_tags(tag("kind2"), 1073857665), std::vector<tag_t>{NULL_TAG});  // id 7 is no expression
  EXPECT_EQ(simple_tags(tag("pair"), 67196833), std::vector<tag_t>{NULL_TAG});
  EXPECT_EQ(simple_tags(tag("dim"), 67196897), std::vector<tag_t>{NULL_TAG});
  EXPECT_EQ(records(tag("dim"), 1073808769), 0);
  // The second step depends on the first: it picks elements by their kKind record, and "pair" has
  // its kind only in the old kOldItem record until the first step has run.
  SKETCH_pre_v15_convert_dims();
  // The element is logged for deletion, not gone yet, so its records can still be read on the next
  // line.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(tag("pair")));
  EXPECT_EQ(records(tag("pair"), 67196833), 0);
}

TEST_F(Sketch, NewerRevisionsChangeNothing) {
  b.workPart();
  b.entity(131, 0).as("t131").simpleInts(kInts, range(1, 60));
  b.entity(82, 0).as("elem").record(kOldItem, {Element::Tag(0), Element::Int(2)}).simpleInts(kInts, {1, 2, 3});
  b.build();
  const std::string before = dump_entity(tag("t131")) + dump_entity(tag("elem"));
  // The entities are of sorts that the other tests see converted at revision 14, so only the
  // revision can be what keeps them unchanged here.
  revins = 16;
  SKETCH_pre_v15_convert();
  EXPECT_EQ(dump_entity(tag("t131")) + dump_entity(tag("elem")), before);
  EXPECT_EQ(zjhost::journal().count("estc30"), 0u);
}

// The second argument of set_element is the state that element_state reads back, and the last is
// the dimension geometry. A state is changed only if the kind has the expected number of ints:
// kind 7 with three ints goes from 5 to 4, while k7long, with four, keeps 5.
TEST_F(Sketch, DimensionStatesOfV10) {
  b.workPart();
  b.entity(134, 0).as("sketch");
  b.entity(3, 0).as("member");
  b.entity(1, 0).as("p1");
  b.entity(1, 0).as("p2");
  b.entity(26, 1).as("geometry");
  b.entity(26, 1).as("loose");
  b.entity(82, 0).as("k7").simpleInts(kKind, {7}).simpleInts(kInts, {0, 0, 0});
  b.entity(82, 0).as("k5").simpleInts(kKind, {5}).simpleInts(kInts, {0, 0, 0, 0});
  // Stores p2 although the member's first point is p1; this mismatch is what sets off the
  // rewriting of the tag and the swap of the state.
  b.entity(82, 0).as("k3").simpleInts(kKind, {3}).simpleInts(kInts, {0, 0, 0}).link(67190113, 604061025, "p2");
  b.entity(82, 0).as("k2").simpleInts(kKind, {2}).simpleInts(kInts, {0, 0, 0});
  b.entity(82, 0).as("k7long").simpleInts(kKind, {7}).simpleInts(kInts, {0, 0, 0, 0});
  b.entity(26, 1).as("cut");
  b.entity(82, 0).as("k3cut").simpleInts(kKind, {3}).simpleInts(kInts, {0, 0, 0}).link(67190113, 604061025, "p2");
  b.build();
  zjhost::sketch::set_element(tag("k7"), 5, 0, 0, NULL_TAG);
  zjhost::sketch::set_element(tag("k5"), 8, 0, 0, NULL_TAG);
  zjhost::sketch::set_element(tag("k3"), 2, 0, 0, tag("geometry"));
  // "loose" is never given a sketch by set_sketch_of, so the element built on it has to come
  // through unchanged.
  zjhost::sketch::set_element(tag("k2"), 4, 0, 0, tag("loose"));
  zjhost::sketch::set_element(tag("k7long"), 5, 0, 0, NULL_TAG);
  zjhost::modeling::set_sketch_of(tag("geometry"), tag("sketch"));
  zjhost::sketch::set_members(tag("geometry"), {{tag("member"), 1, 0}});
  zjhost::sketch::set_member_points(tag("member"), 0, {tag("p1"), tag("p2")});
  // An unknown end code after the first member cuts the point list short at p1.
  zjhost::sketch::set_element(tag("k3cut"), 5, 0, 0, tag("cut"));
  zjhost::modeling::set_sketch_of(tag("cut"), tag("sketch"));
  zjhost::sketch::set_members(tag("cut"), {{tag("member"), 2, 0}, {tag("member"), 9, 0}});
  const std::string loose_before = dump_entity(tag("k2"));
  revins = 10;
  SKETCH_pre_v15_convert();
  EXPECT_EQ(zjhost::sketch::element_state(tag("k7")), 4);
  // The fixed element gains an int: three were stored, four are read back.
  EXPECT_EQ(simple_ints(tag("k7"), kInts).size(), 4u);
  EXPECT_EQ(zjhost::sketch::element_state(tag("k5")), 6);
  // Kind 3: 2 becomes 1, and the first listed point (p1) differs from the stored p2:
  // the tags are rewritten and 1 swaps to 3.
  EXPECT_EQ(zjhost::sketch::element_state(tag("k3")), 3);
  EXPECT_EQ(simple_tags(tag("k3"), 67190113), std::vector<tag_t>{tag("p1")});
  // A point list cut short still fixes the element: 5 becomes 3, the list's p1
  // replaces p2 and 3 swaps to 1.
  EXPECT_EQ(zjhost::sketch::element_state(tag("k3cut")), 1);
  EXPECT_EQ(simple_tags(tag("k3cut"), 67190113), std::vector<tag_t>{tag("p1")});
  EXPECT_EQ(simple_ints(tag("k3cut"), kInts).size(), 4u);
  // Geometry in no sketch, or a kind with another record count: unchanged.
  EXPECT_EQ(dump_entity(tag("k2")), loose_before);
  EXPECT_EQ(zjhost::sketch::element_state(tag("k2")), 4);
  EXPECT_EQ(zjhost::sketch::element_state(tag("k7long")), 5);
}

TEST(SketchDimGeometry, EndCodesAndSelectors) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.entity(134, 0).as("sketch");
  b.entity(5, 0).as("arc");
  b.entity(3, 0).as("line");
  for (const char* p : {"a1", "a2", "a3", "a4", "l1", "l2"}) b.entity(1, 0).as(p);
  // The selectors go with the member's place: the first member uses 2, the second 1.
  b.entity(26, 5).as("geometry");  // subtype 5: selectors (2, 1)
  b.build();
  auto t = [&](const char* l) { return b.tag(l); };
  zjhost::modeling::set_sketch_of(t("geometry"), t("sketch"));
  zjhost::sketch::set_member_points(t("arc"), 0, {t("a1"), t("a2"), t("a3"), t("a4")});
  zjhost::sketch::set_member_points(t("line"), 0, {t("l1"), t("l2")});
  // Each entry is a member, its end code and a flag. The arc appears twice, so points are gathered
  // per entry and not per distinct curve.
  zjhost::sketch::set_members(t("geometry"), {{t("arc"), 1, 1}, {t("line"), 1, 0}, {t("arc"), 3, 0}});
  SketchDimResult r;
  std::vector<tag_t> points;
  const tag_t geometry = t("geometry");
  // Starts at a value that no check expects, so the 0 below must have been written by the call.
  int status = 9;
  es_ask_sketch_dim_geometry(&geometry, &r, &points, &status);
  EXPECT_EQ(status, 0);
  // Arc, selector 2, flag 1: q then p = a3, a2; line, selector 1, flag 0: p = l1;
  // end code 3 on the arc: a1, then a4 (layout not 3).
  EXPECT_EQ(points, (std::vector<tag_t>{t("a3"), t("a2"), t("l1"), t("a1"), t("a4")}));
  // Two points from the first entry, one from the second and two from the third.
  EXPECT_EQ(r.count, 5);
  zjhost::sketch::set_members(t("geometry"), {{t("line"), 2, 0}, {t("line"), 9, 0}});
  es_ask_sketch_dim_geometry(&geometry, &r, &points, &status);
  // End code 9 is unknown and ends the walk with -2, but the point found before it stays in the
  // list. The five points of the earlier call are gone, so the list is replaced, not added to.
  EXPECT_EQ(status, -2);
  EXPECT_EQ(points, std::vector<tag_t>{t("l1")});
  const tag_t loose = t("line");
  es_ask_sketch_dim_geometry(&loose, &r, &points, &status);
  // The line itself belongs to no sketch, which gives -1, a status apart from the -2 of a bad end
  // code.
  EXPECT_EQ(status, -1);
}

// The part is built directly with the new codes and kKind records, so the second step runs alone,
// without the first. The curves differ in how many point tags they carry (four, three, five,
// none), since that count decides which point constraints are made.
TEST_F(Sketch, DimsStepMakesPointConstraintsAndConvertsCurvePairs) {
  b.workPart();
  b.entity(134, 0).as("sketch");
  for (const char* p : {"p1", "p2", "p3", "p4", "q1", "q2", "q3", "q4"}) b.entity(1, 0).as(p);
  b.entity(3, 0).as("line").link(67190177, 604061089, "sketch");
  // link() adds to the entity declared last, here "line". The order of the links matters: the
  // expected elements name points by place, so (1, 3, 4) on this line means p1, p3, p4.
  for (const char* p : {"p1", "p2", "p3", "p4"}) b.link(872503137, 0, p);
  b.entity(3, 0).as("other").link(67190177, 604061089, "sketch");
  for (const char* p : {"q1", "q2", "q3", "q4"}) b.link(872503137, 0, p);
  b.entity(5, 0).as("arc3").link(67190177, 604061089, "sketch");
  for (const char* p : {"p1", "p2", "p3"}) b.link(872503137, 0, p);
  b.entity(5, 0).as("arc5").link(67190177, 604061089, "sketch");
  for (const char* p : {"q1", "q2", "q3", "q4", "p4"}) b.link(872503137, 0, p);
  b.entity(5, 0).as("arc2").link(67190177, 604061089, "sketch");
  b.entity(83, 0).as("dim").simpleInts(81280, {43, 44});
  b.entity(82, 0).as("pair").simpleInts(kKind, {47}).link(67190049, 0, "line").link(67190049, 0, "other")
      .link(67196833, 604067745, "dim");
  b.entity(82, 0).as("equ").simpleInts(kKind, {1});
  b.entity(82, 0).as("k5").simpleInts(kKind, {5}).simpleInts(kInts, {0, 0, 3}).link(872503137, 0, "p1");
  b.entity(82, 0).as("old").simpleInts(kKind, {73});
  b.build();
  SKETCH_pre_v15_convert_dims();
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("pair")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("old")));
  // Of the two values only 43 is removed; 44 stays, so the record is edited and not dropped as a
  // whole.
  EXPECT_EQ(simple_ints(b.tag("dim"), 81280), std::vector<int>{44});
  EXPECT_EQ(records(b.tag("pair"), 67196833), 0);
  EXPECT_EQ(zjhost::class_name(TAG_ask_pointer_of_tag(b.tag("equ"))->GetClassId()), "Orv::SKETCH_1_var_equ");
  // The third int, 3, now stands in the first place as well.
  EXPECT_EQ(simple_ints(b.tag("k5"), kInts), (std::vector<int>{3, 0, 3}));
  EXPECT_EQ(records(b.tag("k5"), 872503137), 0);
  // The new elements, by kind and tags, in creation order.
  std::vector<std::string> made;
  const int type = 82;
  // es0064 steps through the entities of one type: e is both the position and the result, NULL_TAG
  // starts the walk, and a NULL_TAG answer ends it.
  for (tag_t e = NULL_TAG; es0064(&type, &e) != NULL_TAG;) {
    const auto kinds = simple_ints(e, kKind);
    // "old" is the last entity the builder made, so a higher tag means that the conversion created
    // the element. This relies on tags rising in order of creation. Elements without a kind are
    // skipped because kinds[0] is read next.
    if (e <= b.tag("old") || kinds.empty()) continue;
    std::string line = std::to_string(kinds[0]) + ":";
    for (tag_t t : simple_tags(e, 67190113)) line += " " + std::to_string(t);
    made.push_back(line);
  }
  // Writes the tags just as the loop above does, each with a space before it, so that the two
  // lists can be compared as text.
  auto tags = [&](std::vector<const char*> l) {
    std::string s;
    for (const char* x : l) s += " " + std::to_string(b.tag(x));
    return s;
  };
  const std::vector<std::string> want = {
      // Curve pair line / other without a shared point.
      "80:" + tags({"p1", "q1"}), "80:" + tags({"p1", "q1"}), "81:" + tags({"q1"}), "81:" + tags({"q2"}),
      // arc5: 44 on (1, 3, 4) (its tag 5 logged); arc3 has three tags, arc2 none: nothing.
      "44:" + tags({"q1", "q3", "q4"}),
      // Lines: 34, 35, 34 on (1, 3, 4), 35 on (2, 3, 4).
      "34:" + tags({"p1", "p3", "p4"}), "35:" + tags({"p1", "p3", "p4"}), "34:" + tags({"p1", "p3", "p4"}),
      "35:" + tags({"p2", "p3", "p4"}), "34:" + tags({"q1", "q3", "q4"}), "35:" + tags({"q1", "q3", "q4"}),
      "34:" + tags({"q1", "q3", "q4"}), "35:" + tags({"q2", "q3", "q4"})};
  // Thirteen elements, compared as a sequence: the curve pair comes first, then the arcs, then the
  // lines. Repeats count, as with the two equal 80 entries.
  EXPECT_EQ(made, want);
  // p4 is the fifth tag of arc5 and also the fourth point of "line". Being only logged for
  // deletion, it can still be named by the elements made later for that line.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("p4")));
  EXPECT_NE(zjhost::system_log().find("entity " + std::to_string(b.tag("arc2")) + " has too few records"),
            std::string::npos);
}

// The last three reals place the points: G runs along x from (0, 0) to (10, 0), f1 lies above it
// at (2, 3) and h1 below it at (5, -4). That puts F and H on opposite sides of G.
TEST_F(Sketch, CurvePairEquationsTieTheThirdCurve) {
  b.workPart();
  b.entity(134, 0).as("sketch");
  b.entity(1, 0).as("g1").reals(1196006, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  b.entity(1, 0).as("g2").reals(1196006, {0, 0, 0, 0, 0, 0, 10, 0, 0});
  b.entity(1, 0).as("g3").reals(1196006, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  b.entity(1, 0).as("f1").reals(1196006, {0, 0, 0, 0, 0, 0, 2, 3, 0});
  b.entity(1, 0).as("h1").reals(1196006, {0, 0, 0, 0, 0, 0, 5, -4, 0});
  b.entity(1, 0).as("x");
  b.entity(3, 0).as("F").link(67190177, 604061089, "sketch");
  for (const char* p : {"f1", "x", "x"}) b.link(872503137, 0, p);
  b.entity(3, 0).as("G").link(67190177, 604061089, "sketch");
  for (const char* p : {"g1", "g2", "g3"}) b.link(872503137, 0, p);
  b.entity(3, 0).as("H");
  for (const char* p : {"h1", "x", "x"}) b.link(872503137, 0, p);
  b.entity(83, 0).as("dim");
  // The only link between H and G. H is not an argument of the call below, so this element is how
  // the call can find it as the third curve.
  b.entity(82, 0).as("e81").simpleInts(kKind, {81}).simpleInts(kInts, {0, 0}).link(67190049, 604060961, "H")
      .link(67190049, 604060961, "G");
  b.build();
  const tag_t f_tags[3] = {b.tag("f1"), b.tag("x"), b.tag("x")};
  sketch_add_curve_pair_equations(b.tag("dim"), b.tag("F"), 3, f_tags, b.tag("G"), nullptr);
  // One kind-90 equation (F and H on opposite sides of G: 1; directions agree: 0).
  std::vector<tag_t> equations;
  const int type = 82;
  // e81 is of type 82 too, so the class id is needed to pick out the equations.
  for (tag_t e = NULL_TAG; es0064(&type, &e) != NULL_TAG;)
    if (TAG_ask_pointer_of_tag(e)->GetClassId() == Orv::SKETCH_geo_equClassId) equations.push_back(e);
  // Must stop the test on failure, because equations[0] is read next.
  ASSERT_EQ(equations.size(), 1u);
  const tag_t e = equations[0];
  EXPECT_EQ(simple_ints(e, kKind), std::vector<int>{90});
  EXPECT_EQ(simple_tags(e, 67196833), std::vector<tag_t>{b.tag("dim")});
  EXPECT_EQ(simple_tags(e, 67190049), (std::vector<tag_t>{b.tag("F"), b.tag("G"), b.tag("H")}));
  // f1 and h1 are the first points of F and H; of G only its third point, g3, is listed.
  EXPECT_EQ(simple_tags(e, 67190113),
            (std::vector<tag_t>{b.tag("f1"), b.tag("h1"), b.tag("x"), b.tag("x"), b.tag("g3")}));
  EXPECT_EQ(simple_ints(e, kInts), (std::vector<int>{1, 0}));
  EXPECT_EQ(zjhost::testing::simple_reals(e, 201588768), (std::vector<double>{-1.0, 1.0}));
}

}  // namespace

namespace {
// A host error at each call of the dimension step in turn (the first three calls of
// each service): it reaches the caller and the three work files are closed.
TEST(SketchFaults, AHostErrorAtAnyCallClosesTheWorkFiles) {
  // The step changes the part and may be cut off halfway by a fault, so the host is reset and the
  // part built anew before each run.
  auto build = [] {
    zjhost::reset_all();
    zjhost::testing::PartBuilder b;
    b.workPart();
    b.entity(134, 0).as("sketch");
    for (const char* p : {"p1", "p2", "p3", "p4", "q1", "q2", "q3", "q4"}) b.entity(1, 0).as(p);
    b.entity(3, 0).as("line").link(67190177, 604061089, "sketch");
    for (const char* p : {"p1", "p2", "p3", "p4"}) b.link(872503137, 0, p);
    b.entity(5, 0).as("arc").link(67190177, 604061089, "sketch");
    for (const char* p : {"q1", "q2", "q3", "q4"}) b.link(872503137, 0, p);
    b.entity(83, 0).as("dim").simpleInts(81280, {43});
    b.entity(82, 0).as("pair").simpleInts(kKind, {47}).link(67190049, 0, "line").link(67190049, 0, "arc")
        .link(67196833, 604067745, "dim");
    b.entity(82, 0).simpleInts(kKind, {1});
    b.build();
  };
  build();
  // A run without faults records which services the step calls and how often; these counts drive
  // the loop below.
  zjhost::faults().count_calls(true);
  SKETCH_pre_v15_convert_dims();
  const auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  // With no counts the loop would run no case and the test would pass without checking anything.
  ASSERT_FALSE(counts.empty());
  for (const auto& [service, n] : counts) {
    if (service == "wf131") continue;
    // Going past n would ask for a call that never comes, so no error would be raised and the
    // check for 4711 would fail. A service called twice gets two runs, one called ten times gets
    // three.
    for (int nth = 1; nth <= std::min(n, 3); ++nth) {
      build();
      zjhost::faults().raise(service, 4711, nth);
      // The exact code shows that the error arrives as raised, neither swallowed nor replaced by
      // another.
      EXPECT_EQ(zjhost::testing::error_code([] { SKETCH_pre_v15_convert_dims(); }), 4711) << service << " " << nth;
      // The fault has to be cleared before the next build(), which makes host calls of its own.
      zjhost::faults().clear();
      EXPECT_EQ(zjhost::files::open_work_files(), 0) << service << " " << nth;
    }
  }
}
}  // namespace
