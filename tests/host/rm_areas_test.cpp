// Record manager: record areas as views of an entity's records, link reads, file
// heads, per-type rings and drawing member views.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::simple_tags;

// Looks at an entity's records through record area objects and through the rm and es routines, and
// checks that both show the same data. The codes are registered while the program starts, and the
// fixture then puts records under five of them on a single entity. Tests change records through
// the areas and read them back with simple_tags or rm503, or go the other way. Positions count
// from 0 in the areas' own methods but from 1 in rm506 and es6232.
const auto& ErrorCode = zjhost::testing::error_code;

// A partner of 0 names no back-reference code; otherwise it is the code under which the target
// keeps its reference back.
zjhost::rm::CodeSpec Named(const char* name, int partner = 0) {
  zjhost::rm::CodeSpec s;
  s.name = name;
  s.partner = partner;
  return s;
}
// Has to stand before kOneLink, because constants in one file are initialised in order and
// kOneLink takes this value as its partner.
const int kBack = zjhost::rm::register_code(0x2ABF0101, Named("test back"));
const int kOneLink = zjhost::rm::register_code(0x0ABF0101, Named("test one link", kBack));
const int kLinks = zjhost::rm::register_code(0x0ABF0201, Named("test links"));
const int kForeign = zjhost::rm::register_code(0x0ABF8100, Named("test foreign"));
const int kComplex = zjhost::rm::register_code(0x0ABF0303, Named("test complex links"));
const int kInts = zjhost::rm::register_code(0x0ABF0400, Named("test ints"));

// The two targets are made first, so that their tags exist when the entity of type 70 gets its
// links. The builder is a member and lives as long as the tags are in use.
struct Fixture {
  PartBuilder b;
  tag_t e = NULL_TAG, t1 = NULL_TAG, t2 = NULL_TAG;
  Fixture() {
    b.entity(3).as("t1").entity(5).as("t2");
    t1 = b.tag("t1");
    t2 = b.tag("t2");
    b.entity(70).ints(kInts, {1});
    b.link(kOneLink, kBack, "t1");
    // A null link is still a record, so this code counts three.
    b.linkTag(kLinks, 0, t1).linkTag(kLinks, 0, t2).linkTag(kLinks, 0, NULL_TAG);
    // Five records, with t2 at index 2 and nulls at 1 and 3, which the foreign area's checks rely
    // on.
    for (tag_t t : {t1, NULL_TAG, t2, NULL_TAG, t1}) b.linkTag(kForeign, 0, t);
    // The first complex record has value 1 and links to t1; the second has value 2 and no link.
    b.complex(kComplex, 9, 1, t1).complex(kComplex, 9, 2);
    e = b.last();
  }
  Orv::OM::Object* object() const { return RM_ask_non_null_entity(e); }
};

TEST(RmAreas, ChainFollowsCodeOrderWithTheClassOfEachCode) {
  Fixture f;
  std::vector<std::string> chain;
  for (Orv::RM_record_area* a = RM_ask_first_record_area(f.object()); a != nullptr; a = a->next())
    chain.push_back(std::string(OM_ask_user_class_name(a)) + "/" + std::to_string(a->count()));
  // The areas come in the order in which the fixture gave the codes, each with its record count
  // after the slash.
  EXPECT_EQ(chain, (std::vector<std::string>{"Orv::RM_record_area/1", "Orv::RM_one_link_record_area/1",
                                             "Orv::RM_link_record_area/3", "Orv::RM_one_way_flink_ra/5",
                                             "Orv::RM_complex_record_area/2"}));
  // The same objects come back; they are no part data.
  Orv::RM_record_area* links = RM_find_record_area(f.object(), kLinks);
  EXPECT_EQ(RM_ask_first_record_area(f.object())->next()->next(), links);
  EXPECT_TRUE(zjhost::rm::is_record_area(links->GetTag()));
  // A code without records on the entity gives null and does not raise.
  EXPECT_EQ(RM_find_record_area(f.object(), 0x0ABF0501), nullptr);
}

TEST(RmAreas, AreasReadAndWriteThroughToTheRecords) {
  Fixture f;
  auto* one = dynamic_cast<Orv::RM_one_link_record_area*>(RM_find_record_area(f.object(), kOneLink));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->link(), zjhost::object_of_tag(f.t1));
  EXPECT_EQ(simple_tags(f.t1, kBack), std::vector<tag_t>{f.e});
  // Clearing the link keeps the record: the code still lists one tag, now NULL_TAG, while t1 loses
  // its back-reference.
  one->set_link(nullptr);
  EXPECT_EQ(simple_tags(f.e, kOneLink), std::vector<tag_t>{NULL_TAG});
  EXPECT_TRUE(simple_tags(f.t1, kBack).empty());  // the back-reference went with it

  auto* links = dynamic_cast<Orv::RM_link_record_area*>(RM_find_record_area(f.object(), kLinks));
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->GetValue(1), zjhost::object_of_tag(f.t2));
  // Only the second of the three links becomes null, so the list keeps its length and the others
  // their places.
  links->SetValue(1, nullptr);
  EXPECT_EQ(simple_tags(f.e, kLinks), (std::vector<tag_t>{f.t1, NULL_TAG, NULL_TAG}));

  auto* foreign = dynamic_cast<Orv::RM_one_way_flink_ra*>(RM_find_record_area(f.object(), kForeign));
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->size(), 5);
  EXPECT_EQ(foreign->records(2), f.t2);
  EXPECT_EQ(foreign->records(3), NULL_TAG);

  auto* complex = dynamic_cast<Orv::RM_complex_record_area*>(RM_find_record_area(f.object(), kComplex));
  ASSERT_NE(complex, nullptr);
  EXPECT_EQ(complex->GetValue(0)->link, zjhost::object_of_tag(f.t1));
  EXPECT_EQ(complex->GetValue(1)->value, 2);
  // There are two records, so index 2 is the first one past the end.
  EXPECT_EQ(ErrorCode([&] { complex->GetValue(2); }), zjhost::kStrictNoRecord);
}

TEST(RmAreas, DeletingAnAreaDeletesItsRecordsAndRelinksTheChain) {
  Fixture f;
  Orv::RM_record_area* first = RM_ask_first_record_area(f.object());
  Orv::RM_record_area* one = first->next();
  // The neighbours are fetched before the deletion, since the deleted area can no longer be asked
  // for its next.
  Orv::RM_record_area* after = one->next();
  RM__delete_record_area_object(one);
  EXPECT_EQ(first->next(), after);
  // An area deleted as an object leaves the chain all the same.
  ASSERT_NE(after, nullptr);
  Orv::RM_record_area* later = after->next();
  OM_delete_object(after);
  EXPECT_EQ(first->next(), later);
  // Starts at -1, so the 0 below must have been written by rm503, which counts the records of a
  // code.
  int n = -1;
  rm503(&f.e, &kOneLink, &n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(simple_tags(f.t1, kBack).empty());
  EXPECT_EQ(RM_find_record_area(f.object(), kOneLink), nullptr);

  // A single foreign link area of one record.
  PartBuilder b;
  // The class depends on the count too: one record under this code gives the single-link class,
  // where the fixture's five give RM_one_way_flink_ra.
  b.entity(60).linkTag(kForeign, 0, NULL_TAG);
  Orv::OM::Object* single = RM_ask_non_null_entity(b.last());
  auto* area = RM_ask_first_record_area(single);
  ASSERT_NE(dynamic_cast<Orv::RM_one_one_way_flink_ra*>(area), nullptr);
  EXPECT_EQ(dynamic_cast<Orv::RM_one_one_way_flink_ra*>(area)->record(), NULL_TAG);
  RM__delete_record_area_object(area);
  // With its only area gone the entity has an empty chain, and the first area is null.
  EXPECT_EQ(RM_ask_first_record_area(single), nullptr);
}

TEST(RmLinks, Rm506RaisesForDanglingAndMarkedLinks) {
  Fixture f;
  int one = 1, two = 2, three = 3;
  tag_t link = 0;
  rm506(&f.e, &kLinks, &one, &link);
  EXPECT_EQ(link, f.t1);
  rm506(&f.e, &kComplex, &one, &link);  // the link inside the complex record
  EXPECT_EQ(link, f.t1);
  rm506(&f.e, &kLinks, &three, &link);  // no link at all reads fine
  EXPECT_EQ(link, NULL_TAG);
  zjhost::rm::mark_link(f.e, kLinks, 2, RM_ERROR_INVALID_LINK);
  // The output argument may be left out when only the check of the link matters.
  EXPECT_EQ(ErrorCode([&] { rm506(&f.e, &kLinks, &two); }), RM_ERROR_INVALID_LINK);
  // A code of 0 takes the mark off again, so the error after the deletion comes from the dangling
  // link and not from the mark.
  zjhost::rm::mark_link(f.e, kLinks, 2, 0);
  zjhost::rm::delete_entity(f.t2);  // one-way links to it now dangle
  EXPECT_EQ(ErrorCode([&] { rm506(&f.e, &kLinks, &two); }), RM_ERROR_DANGLING_LINK);

  PartBuilder b;
  b.entity(64).stubLink(kLinks, 0, "other R");
  tag_t s = b.last();
  // A stub link reads without an error and gives the stub's tag, but the stub is no entity, so
  // RM_ask_non_null_entity raises for it.
  rm506(&s, &kLinks, &one, &link);
  EXPECT_TRUE(OM_is_stub(zjhost::object_of_tag(link)));
  EXPECT_EQ(ErrorCode([&] { RM_ask_non_null_entity(link); }), RM_ERROR_NO_ENTITY);
}

TEST(RmLinks, FileHeadsRingsAndDrawingViews) {
  PartBuilder a, b;
  a.entity(60).as("v1").entity(60).as("v2").entity(62).as("dwg").entity(60).as("v3");
  b.entity(3).as("far").stubLink(kLinks, 0, "x.prt");
  Orv::OM::Object* rm_a = zjhost::object_of_tag(a.rmPart());
  EXPECT_EQ(RM_ask_file_head_of_object(zjhost::object_of_tag(a.tag("v1"))), rm_a);
  EXPECT_EQ(RM_ask_file_head_of_object(zjhost::object_of_tag(b.tag("far"))), zjhost::object_of_tag(b.rmPart()));
  tag_t stub = simple_tags(b.tag("far"), kLinks)[0];
  // The stub is reached through part b but belongs to no file, so it has no file head.
  EXPECT_EQ(RM_ask_file_head_of_object(zjhost::object_of_tag(stub)), nullptr);

  // The ring of type 60 is circular; type 0 and unused types are empty.
  Orv::OM::Object* first = RM_ask_first_entity_in_ring(rm_a, 60);
  ASSERT_NE(first, nullptr);
  std::vector<tag_t> ring;
  Orv::OM::Object* o = first;
  do {
    ring.push_back(o->GetTag());
    // Following a circular ring ends on meeting the first entity again; the limit of 10 keeps a
    // ring that never closes from hanging the test.
    o = RM_ask_next_entity_in_ring(o);
  } while (o != first && ring.size() < 10);
  EXPECT_EQ(ring, (std::vector<tag_t>{a.tag("v1"), a.tag("v2"), a.tag("v3")}));
  EXPECT_EQ(RM_ask_first_entity_in_ring(rm_a, 0), nullptr);
  // Type 256 is outside the accepted range and raises, whereas type 0 is accepted and merely
  // empty.
  EXPECT_EQ(ErrorCode([&] { RM_ask_first_entity_in_ring(rm_a, 256); }), zjhost::kStrictBadArgument);

  zjhost::rm::set_drawing_views(a.tag("dwg"), {a.tag("v1"), a.tag("v3")});
  tag_t dwg = a.tag("dwg"), v3 = a.tag("v3"), v2 = a.tag("v2");
  int position = -1;
  // The position among the drawing's views counts from 1, so v3 in {v1, v3} is 2; a view that is
  // not a member gives 0.
  es6232(&dwg, &v3, &position);
  EXPECT_EQ(position, 2);
  es6232(&dwg, &v2, &position);
  EXPECT_EQ(position, 0);
}

}  // namespace
