// Record manager: complex records, relationships and the update-list iterator.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;

// Follows complex records, which are objects hanging on single records of an entity, as records
// are added, moved and deleted around them, and checks that their links never outlive the linked
// object. Further tests walk an entity's relationships with a cycle handle and the deletion log
// with an iterator. Both of these are counted while open, and the tests check that the count
// returns to 0 after they end, are aborted or are deleted. Record positions given to the rm
// routines count from 1.
const auto& ErrorCode = zjhost::testing::error_code;

// Sets nothing but the name; the other fields of the spec keep their defaults.
zjhost::rm::CodeSpec Named(const char* name) {
  zjhost::rm::CodeSpec s;
  s.name = name;
  return s;
}
const int kComplexA = zjhost::rm::register_code(0x0ABD0202, Named("test complex a"));
const int kComplexB = zjhost::rm::register_code(0x0ABD0302, Named("test complex b"));
const int kLinkCode = zjhost::rm::register_code(0x0ABD0401, Named("test link"));
const int kOtherLink = zjhost::rm::register_code(0x0ABD0501, Named("test other link"));
const int kInts = zjhost::rm::register_code(0x0ABD0600, Named("test ints"));

TEST(RmComplex, AccessOneReadsAccessZeroCreatesAndTheRecordOwnsIt) {
  PartBuilder b;
  // Both records hold plain integers, so neither has a complex record until one is asked for with
  // access 0.
  b.entity(209).ints(kComplexA, {1}).ints(kComplexA, {2});
  tag_t e = b.last();
  // The record is there but has no complex record, so reading gives null; a position without any
  // record raises instead, as the last check shows.
  EXPECT_EQ(RM_ask_complex_record(e, kComplexA, 1, 268594531, 1), nullptr);
  Orv::RM_complex_record* c = RM_ask_complex_record(e, kComplexA, 2, 268594531, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->complexClass, 268594531);
  EXPECT_EQ(c->stateFlags & Orv::OM::Object::kLogged, 0u);
  c->value = 7;
  EXPECT_EQ(RM_ask_complex_record(e, kComplexA, 2, 268594531, 1), c);
  // With an object already in place, access 0 returns it, even though the class passed here is a
  // different one.
  EXPECT_EQ(RM_ask_complex_record(e, kComplexA, 2, 0, 0), c);  // no second object
  // The tag is kept because the pointer must not be used once the object is deleted.
  tag_t ct = c->GetTag();

  // Deleting record 1 moves record 2 (and its complex record) down.
  int one = 1;
  rm311(&e, &kComplexA, &one);
  EXPECT_EQ(RM_ask_complex_record(e, kComplexA, 1, 0, 1), c);
  EXPECT_EQ(c->value, 7);
  // Deleting its record deletes it.
  rm311(&e, &kComplexA, &one);
  EXPECT_EQ(zjhost::object_of_tag(ct), nullptr);
  EXPECT_EQ(ErrorCode([&] { RM_ask_complex_record(e, kComplexA, 1, 0, 1); }), zjhost::kStrictNoRecord);
}

TEST(RmComplex, GoWithTheirEntityAndSurviveInsertions) {
  PartBuilder b;
  b.entity(233).complex(kComplexA, 469921763, 5).complex(kComplexB, 469988867, 6);
  tag_t e = b.last();
  tag_t a = zjhost::rm::complex_record(e, kComplexA, 1)->GetTag();
  int zero = 0;
  // Inserting after position 0 puts the new record in front, so the old record 1 becomes 2 and
  // takes its complex record along, while the new one has none.
  rm216(&e, &kComplexA, &zero);  // a new record at the front
  EXPECT_EQ(zjhost::rm::complex_record(e, kComplexA, 1), nullptr);
  ASSERT_NE(zjhost::rm::complex_record(e, kComplexA, 2), nullptr);
  EXPECT_EQ(zjhost::rm::complex_record(e, kComplexA, 2)->value, 5);
  tag_t bt = zjhost::rm::complex_record(e, kComplexB, 1)->GetTag();
  zjhost::rm::delete_entity(e);
  EXPECT_EQ(zjhost::object_of_tag(a), nullptr);
  EXPECT_EQ(zjhost::object_of_tag(bt), nullptr);
}

TEST(RmComplex, DeletingTheObjectClearsItsRecord) {
  PartBuilder b;
  b.entity(209).complex(kComplexA, 1, 2);
  tag_t e = b.last();
  // The reverse of deleting the record: the record stays and only its reference to the object is
  // cleared.
  OM_delete_object(zjhost::rm::complex_record(e, kComplexA, 1));
  EXPECT_EQ(zjhost::rm::records(e, kComplexA)[0].complex, NULL_TAG);
  EXPECT_EQ(RM_ask_complex_record(e, kComplexA, 1, 0, 1), nullptr);
}

TEST(RmComplex, EntryGivesTheOffsetOfTheLinkMember) {
  const int* entry = RM__lookup_entry_by_ftn_offset(kComplexA, 1);
  ASSERT_NE(entry, nullptr);
  Orv::RM_complex_record probe;
  // The sixth number of the entry is the byte offset of the link member, so adding it to the
  // object's address must land on link.
  EXPECT_EQ(reinterpret_cast<char*>(&probe) + entry[5], reinterpret_cast<char*>(&probe.link));
  EXPECT_EQ(ErrorCode([&] { RM__lookup_entry_by_ftn_offset(kLinkCode, 1); }), zjhost::kStrictBadArgument);
}

// A complex record's link to an object deleted names nothing afterwards, as a pointer
// cell does, also once objects of the deleted one's class were made (in its place,
// where places are taken again at once): the record holds a null link, rm506 answers
// none and the text form writes none. This holds for a link given when the record was
// made and for one written through the record handed out again after a deletion; a
// link to an object that stays is kept.
TEST(RmComplex, ALinkToADeletedObjectNamesNothing) {
  // A class used by this test alone, so the objects made later are of the same class as the
  // deleted one.
  const Orv::OM::ClassId cls = zjhost::register_host_class("Test::LinkedByComplex", "Orv::OM::TaggedObject");
  Orv::OM::Object* first = OM_create_object(cls);
  Orv::OM::Object* stays = OM_create_object(cls);
  PartBuilder b;
  b.entity(233).complex(kComplexA, 0, 1, first->GetTag()).complex(kComplexA, 0, 2, stays->GetTag());
  tag_t e = b.last();
  b.build();
  // Reads the link as a tag through rm506, whereas the checks on ->link look at the pointer inside
  // the record.
  const auto link_of = [&](int position) {
    tag_t link = NULL_TAG;
    rm506(&e, &kComplexA, &position, &link);
    return link;
  };
  const auto delete_and_make_more = [&](Orv::OM::Object* gone) {
    OM_delete_object(gone);
    // Many new objects make it likely that one takes the freed place; a pointer left behind in the
    // record would then appear to name it.
    for (int i = 0; i < 64; ++i) OM_create_object(cls);
  };
  EXPECT_EQ(link_of(1), first->GetTag());
  delete_and_make_more(first);
  EXPECT_EQ(RM_ask_complex_record(e, kComplexA, 1, 0, 1)->link, nullptr);
  EXPECT_EQ(link_of(1), NULL_TAG);
  EXPECT_EQ(link_of(2), stays->GetTag());

  Orv::OM::Object* second = OM_create_object(cls);
  // This is a plain assignment to the member with no host call, yet the deletion that follows must
  // still clear it.
  RM_ask_complex_record(e, kComplexA, 1, 0, 1)->link = second;
  EXPECT_EQ(link_of(1), second->GetTag());
  delete_and_make_more(second);
  EXPECT_EQ(zjhost::rm::complex_record(e, kComplexA, 1)->link, nullptr);
  EXPECT_EQ(link_of(1), NULL_TAG);
  EXPECT_EQ(zjhost::rm::complex_record(e, kComplexA, 2)->link, stays);

  const nlohmann::json part = nlohmann::json::parse(zjhost::text_form::write(b.part()));
  std::vector<nlohmann::json> links;
  // Each entity's records are grouped by code, and each group has its own list of records. An
  // entity without records may lack the key, hence the empty array as default; plain values are
  // skipped, and a missing link is taken as null.
  for (const nlohmann::json& entity : part["entities"])
    for (const nlohmann::json& code : entity.value("records", nlohmann::json::array()))
      for (const nlohmann::json& record : code["records"])
        if (record.is_object() && record.contains("complex"))
          links.push_back(record["complex"].value("link", nlohmann::json()));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_TRUE(links[0].is_null()) << links[0];
  // The kept link is written as an object with a tag, and 0 stands in when that is absent.
  EXPECT_NE(links[1].value("tag", 0), 0) << links[1];
}

// ---------------------------------------------------------------------------
// Relationships
// ---------------------------------------------------------------------------
TEST(RmRelationships, CycleReportsEachLinkCodeWithKindAndCountThenEnds) {
  PartBuilder b;
  b.entity(85).as("m1").entity(86).as("m2");
  tag_t m1 = b.tag("m1"), m2 = b.tag("m2");
  b.entity(56).ints(kInts, {4}).relationship(kLinkCode, 2, 2, {m1, m2}).linkTag(kOtherLink, 0, m1);
  tag_t e = b.last();

  int codes = -1, rels = -1;
  // Gives 3 codes, with the integers included, and 2 relationships: one per link code, not one per
  // link, as there are three links in all.
  rm517(&e, &codes, &rels);
  EXPECT_EQ(codes, 3);
  EXPECT_EQ(rels, 2);

  RM_relationship_cycle_t cycle = nullptr;
  RM_init_relationship_cycle(e, &cycle);
  ASSERT_NE(cycle, nullptr);
  int code, k1, k2, count;
  // The handle is passed by address so that the call after the last relationship can set it to
  // null.
  RM_cycle_relationships(&cycle, &code, &k1, &k2, &count);
  EXPECT_EQ(code, kLinkCode);
  EXPECT_EQ(k1, 2);
  EXPECT_EQ(k2, 2);
  EXPECT_EQ(count, 2);
  // The members, one at a time and as one run.
  int one = 1, two = 2;
  tag_t member = 0;
  // The third argument is the position to start from and the fourth how many to read: 2 and 1 give
  // m2 alone, 1 and 2 give both members. The output needs room for that many tags.
  rm407(&e, &code, &two, &one, &member);
  EXPECT_EQ(member, m2);
  tag_t both[2] = {0, 0};
  rm407(&e, &code, &one, &two, both);
  EXPECT_EQ(both[0], m1);
  EXPECT_EQ(both[1], m2);

  RM_cycle_relationships(&cycle, &code, &k1, &k2, &count);
  EXPECT_EQ(code, kOtherLink);
  EXPECT_EQ(k1, 2);
  // For links given without kinds, the second kind is taken from bits 29 and 30 of the code.
  EXPECT_EQ(k2, (kOtherLink >> 29) & 3);
  // The end is told by a code of 0; the cycle is then closed and needs no abort.
  RM_cycle_relationships(&cycle, &code, &k1, &k2, &count);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(cycle, nullptr);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);
}

TEST(RmRelationships, OvercountAbortAndNone) {
  PartBuilder b;
  // Looking up the tag inside the chain relies on C++17, which evaluates the calls before
  // relationship() ahead of its arguments, so "m" is already named.
  b.entity(85).as("m").entity(57).relationship(kLinkCode, 2, 2, {b.tag("m")});
  tag_t e = b.last();
  zjhost::rm::set_relationship_overcount(e, 3);
  int codes, rels;
  rm517(&e, &codes, &rels);
  // The entity's one real relationship plus the overcount of 3.
  EXPECT_EQ(rels, 4);
  RM_relationship_cycle_t cycle = nullptr;
  RM_init_relationship_cycle(e, &cycle);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 1);
  // A cycle left before its end must be aborted, which releases it and sets the handle to null.
  RM_abort_relationship_cycle(&cycle);
  EXPECT_EQ(cycle, nullptr);
  EXPECT_EQ(zjhost::rm::open_relationship_cycles(), 0);

  b.entity(58);
  tag_t bare = b.last();
  // An entity without links opens no cycle, so there is nothing to close.
  RM_init_relationship_cycle(bare, &cycle);
  EXPECT_EQ(cycle, nullptr);
  RM_abort_relationship_cycle(&cycle);  // null is fine
}

// ---------------------------------------------------------------------------
// Update-list iterator
// ---------------------------------------------------------------------------
TEST(UpdateListIterator, SnapshotOfTheDeletionLogDeletedByItsCaller) {
  PartBuilder b;
  b.entity(85).as("a").entity(86).as("b");
  UPDATE_log_entity_to_delete(b.tag("a"));
  // The iterator copies the log as it stands now: it holds a, and b logged afterwards does not
  // appear.
  Orv::UPDATE_list_iterator* it = Orv::UPDATE_list_iteratorFactory::object(7);
  ASSERT_NE(it, nullptr);
  UPDATE_log_entity_to_delete(b.tag("b"));  // after the snapshot
  EXPECT_EQ(it->Next(), b.tag("a"));
  EXPECT_EQ(it->Next(), NULL_TAG);
  // Reaching the end does not close the iterator; it counts as open until its caller deletes it.
  EXPECT_EQ(zjhost::open_update_iterators(), 1);
  OM_delete_object(it);
  EXPECT_EQ(zjhost::open_update_iterators(), 0);

  // Asked for with 3, the factory still gives an object, but one that lists nothing although two
  // entities are logged for deletion.
  Orv::UPDATE_list_iterator* other = Orv::UPDATE_list_iteratorFactory::object(3);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Next(), NULL_TAG);
  OM_delete_object(other);
}

}  // namespace
