// What the record manager, the object manager and the routing library hand the
// host for a part and a saved part keeps beside the part's records and
// attributes: the entries of integer and string-object maps, the owners of
// tagged objects and of the values of two-way pointers, out-of-date marks,
// foreign-surface texts and evaluator numbers, runs, QJ4 run objects with their
// GUIDs, user-defined objects' class names and strings, and part-type
// characteristics. Written in the text form, read back into a new part, and
// written again unchanged.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// Two points (1, 2), a user-defined object (3) and a line (4).
const char* const kPart = R"({"version": 48, "entities": [
  {"id": 1, "type": 2}, {"id": 2, "type": 2}, {"id": 3, "type": 191}, {"id": 4, "type": 3}]})";

// Registered once at static initialization and used on both sides of reset_all, so the test relies
// on the class and the attribute id outliving a reset.
const Orv::OM::ClassId kHolder = zjhost::register_host_class("Test::PointerHolder", "Orv::OM::TaggedObject");
const Orv::OM::AttributeId kPartner = zjhost::attribute_id("Test::PointerHolder", "partner", true);

std::vector<tag_t> of_type(tag_t part, int type) {
  return zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), type);
}
// The live objects of a class, in tag order.
std::vector<Orv::OM::Object*> of_class(const std::string& cls) {
  // Walks the live objects of the whole host, not of one part. The counts below hold only because
  // the host is reset before the part is read back.
  std::vector<Orv::OM::Object*> out;
  for (tag_t t : zjhost::all_object_tags())
    if (Orv::OM::Object* o = zjhost::object_of_tag(t); zjhost::class_name(o->GetClassId()) == cls) out.push_back(o);
  return out;
}
std::string text_of(tag_t entity, int kind) {
  char text[32];
  int length = 0, found = 0;
  const int capacity = sizeof text;
  es7181(&entity, &kind, &capacity, text, &length, &found);
  return found != 0 ? std::string(text, static_cast<std::size_t>(length)) : "<none>";
}
int evaluator_of(tag_t entity, int kind) {
  int number = 0, found = 0;
  es7183(&entity, &kind, &number, &found);
  // -1 stands for no evaluator, so a test using this helper must not store -1 as a number.
  return found != 0 ? number : -1;
}
std::vector<tag_t> runs_of(tag_t part) {
  int count = 0;
  tag_t* runs = nullptr;
  ROUTE_run_ask_runs_in_part(part, &count, &runs);
  // Copies the tags before freeing the array, which the caller owns.
  std::vector<tag_t> out(runs, runs + count);
  SM_free(runs);
  return out;
}

TEST(RmOmRoutingSaved, WhatTheConversionHandsTheHostComesBackFromTheTextForm) {
  zjhost::reset_all();
  tag_t part = zjhost::text_form::read(kPart);
  {
    // The tags and pointers taken here belong to the first part; the block ends their scope before
    // the reset makes them stale.
    const std::vector<tag_t> points = of_type(part, 2);
    const tag_t udo = of_type(part, 191).at(0), line = of_type(part, 3).at(0);
    Orv::OM::Object* rm_part = TAG_ask_pointer_of_tag(PART_ask_rm_part_of_part(part));

    auto* fields = static_cast<Orv::OM::IntMap*>(OM_create_object(OM_int_map_cClassId));
    // The map gets two different owners: the line as its tagged owner here, and the holder through
    // the two-way pointer further down. Both must come back separately.
    OM_init_tagged_object(fields, zjhost::object_of_tag(line));
    OM_int_map_insert(fields, 900, 2);
    OM_int_map_insert(fields, -5, 1);
    Orv::OM::StringObjectMap* table = OM_create_string_object_map();
    OM_init_tagged_object(table, rm_part);
    Orv::OM::Object* gone = OM_create_object(kHolder);
    // C2 goes in before C1 so that a table sorted by key on the way would fail the comparison of
    // entries below.
    RLIST_insert_record_into_hash_of_hash("C2", "J2", table, points[1]);
    // The control character in the second key checks that the text form escapes it and reads it
    // back.
    RLIST_insert_record_into_hash_of_hash("C1", "J\x01", table, points[0]);
    OM_string_object_map_insert(table, "single", udo);
    // The entry is made while the object still lives, since its tag is needed. Deleting the object
    // afterwards must drop both this entry and its owner from what is written.
    RLIST_insert_record_into_hash_of_hash("C3", "J3", table,
                                          gone->GetTag());  // goes: not kept
    OM_init_tagged_object(gone, table);
    OM_delete_object(gone);

    Orv::OM::Object* holder = OM_create_object(kHolder);
    OM_set_two_way_pointer(holder, kPartner, fields);

    // Only the first point is marked; the second shows that an unmarked entity reads back as 0.
    RM_set_out_of_date_state(points[0], 1);
    const int key = -101, data = -102, evaluator = 7;
    es7180(&line, &key, "KEY");
    // An empty text is stored on purpose: it must return as present and empty, not as missing.
    es7180(&line, &data, "");
    // The same variable serves as kind and as number, so kind 7 holds the number 7.
    es7182(&line, &evaluator, &evaluator);

    // No part is passed, so the run goes to the work part; the check after reading back finds it
    // in the written part.
    const tag_t run = ROUTE_run_create_run("R1", "wire", 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(runs_of(CONTEXT_ask_work_part()), std::vector<tag_t>{run});
    const tag_t qj4 = ROUTE_run_create_udo_qj4(part, "GUID-00000001");
    // The leading empty string must keep its place, or "B" would move to the front.
    const char* strings[] = {"", "B"};
    UDOBJ_add_strings(qj4, 2, strings);
    // Made last, after the QJ4 object, which fixes the order in which the user-defined objects are
    // picked out after the read.
    zjhost::routing::create_run_udo(part, "ROUTE_run_udo", "R0", "pipe", {}, {}, {});
    ROUTE_set_charx_int_value(line, "POINT_ON_CURVE", 1);
    ROUTE_set_charx_int_value(line, "A", -3);
  }

  const std::string written = zjhost::text_form::write(part);
  // A reference to the deleted object would be written as a null tag, so none may appear.
  EXPECT_EQ(written.find("{\"tag\": null}"), std::string::npos) << written;
  // Empties the host, so everything checked from here on can only come from the text.
  zjhost::reset_all();
  part = zjhost::text_form::read(written);

  const std::vector<tag_t> points = of_type(part, 2), udos = of_type(part, 191);
  const tag_t line = of_type(part, 3).at(0);
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(udos.size(), 3u);
  // Relies on creation order surviving the round trip: the source's own object 3, then the QJ4
  // object, then the older run object.
  const tag_t udo = udos[0], qj4 = udos[1], old_run = udos[2];

  const std::vector<Orv::OM::Object*> int_maps = of_class("OM_int_map_c");
  const std::vector<Orv::OM::Object*> tables = of_class("OM_string_object_map_c");
  const std::vector<Orv::OM::Object*> holders = of_class("Test::PointerHolder");
  ASSERT_EQ(int_maps.size(), 1u);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(holders.size(), 1u);
  auto* fields = static_cast<Orv::OM::IntMap*>(int_maps[0]);
  auto* table = static_cast<Orv::OM::StringObjectMap*>(tables[0]);
  int value = 0;
  EXPECT_TRUE(OM_int_map_find(fields, 900, &value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(OM_int_map_find(fields, -5, &value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(fields->values.size(), 2u);
  // Insertion order is part of what is kept. An entry inserted under one key carries an empty
  // second key.
  const std::vector<std::pair<std::pair<std::string, std::string>, tag_t>> entries = {
      {{"C2", "J2"}, points[1]}, {{"C1", "J\x01"}, points[0]}, {{"single", ""}, udo}};
  EXPECT_EQ(table->entries, entries);
  EXPECT_EQ(OM_string_object_map_find(table, "single"), udo);
  // A search by one key matches only an entry whose second key is empty; C1 has one, so nothing is
  // found.
  EXPECT_EQ(OM_string_object_map_find(table, "C1"), NULL_TAG);

  EXPECT_EQ(zjhost::tagged_owner(fields->GetTag()), line);
  EXPECT_EQ(zjhost::tagged_owner(table->GetTag()), PART_ask_rm_part_of_part(part));
  EXPECT_EQ(OM_ask_two_way_owner(fields), holders[0]);
  EXPECT_EQ(OM_ask_pointer(holders[0], kPartner), fields);
  // The table has a tagged owner but no two-way pointer holds it, so the two kinds of owner do not
  // mix.
  EXPECT_EQ(OM_ask_two_way_owner(table), nullptr);

  EXPECT_EQ(RM_ask_out_of_date_state(points[0]), 1);
  EXPECT_EQ(RM_ask_out_of_date_state(points[1]), 0);
  EXPECT_EQ(text_of(line, -101), "KEY");
  EXPECT_EQ(text_of(line, -102), "");
  EXPECT_EQ(text_of(points[0], -101), "<none>");
  EXPECT_EQ(evaluator_of(line, 7), 7);
  // Texts and evaluators are kept apart: kind -101 has a text on this line but no evaluator.
  EXPECT_EQ(evaluator_of(line, -101), -1);

  const std::vector<Orv::OM::Object*> runs = of_class("Orv::ROUTE_run");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs_of(part), std::vector<tag_t>{runs[0]->GetTag()});
  EXPECT_EQ(ROUTE_run_find_udo_qj4(part, "GUID-00000001"), qj4);
  // An unknown GUID gives the null tag, not an error.
  EXPECT_EQ(ROUTE_run_find_udo_qj4(part, "GUID-00000002"), NULL_TAG);
  {
    // A GUID made after the part is read is none the part holds.
    char* fresh = ROUTE_run_create_guid();
    EXPECT_STREQ(fresh, "GUID-00000002");
    SM_free(fresh);
  }
  EXPECT_STREQ(UDOBJ_ask_udo_class_name(qj4), "ROUTE_run_udo_qj4");
  EXPECT_STREQ(UDOBJ_ask_udo_class_name(old_run), "ROUTE_run_udo");
  // The object from the source text was never given a class, and its name reads as an empty
  // string, not a null pointer.
  EXPECT_STREQ(UDOBJ_ask_udo_class_name(udo), "");
  EXPECT_EQ(zjhost::routing::udo_strings(qj4), (std::vector<std::string>{"", "B"}));
  EXPECT_TRUE(ROUTE_ask_charx_int_value(line, "POINT_ON_CURVE", &value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(ROUTE_ask_charx_int_value(line, "A", &value));
  EXPECT_EQ(value, -3);
  EXPECT_FALSE(ROUTE_ask_charx_int_value(points[0], "A", &value));

  // Writing the part once more must give the same text, which also covers members that no check
  // above looks at.
  EXPECT_EQ(zjhost::text_form::write(part), written);
}

// Each case: members of the part, of entity 1 (a point unless the case gives a
// type) and of object 2 (of the class the case gives), and the error expected.
struct Malformed {
  // Raw text placed before the "entities" member, so a fragment that is not empty must end with a
  // comma.
  const char* part;
  // Raw text placed after the entity's type, so it must begin with a comma: `, "out_of_date":
  // true` gives {"id": 1, "type": 2, "out_of_date": true}.
  const char* entity;
  // Raw text that closes the object, so it takes no comma at either end; it must name the class,
  // which the frame does not supply.
  const char* object;
  // Looked for as a part of the refusal, so a case may give only the telling words.
  const char* message;
};

TEST(RmOmRoutingSaved, AValueTheHostCannotTakeIsRefusedWithItsPlace) {
  // A well-formed object for the cases whose fault lies in the part or the entity, so that nothing
  // else can cause the refusal.
  const char* const table = R"("class": "OM_string_object_map_c")";
  const Malformed cases[] = {
      {"", "", R"("class": "OM_int_map_c", "int_map_entries": [[1, 2, 3]])",
       "object 1 int_map_entries: an entry must be a list of 2"},
      {"", "", R"("class": "OM_int_map_c", "int_map_entries": [[1, 2], [1, 3]])", "key 1 is given twice"},
      {"", "", R"("class": "OM_int_map_c", "int_map_entries": [[1, 2.5]])", "an entry must be an integer"},
      {"", "", R"("class": "OM_string_object_map_c", "int_map_entries": [])", "only an integer map"},
      {"", "", R"("class": "OM_int_map_c", "string_object_map_entries": [])", "only a string-object map"},
      {"", "", R"("class": "OM_string_object_map_c", "string_object_map_entries": [["a", "b", {"tag": 9}]])",
       "object 1 string_object_map_entries: link to id 9, which is not in the "
       "part"},
      {"", "",
       R"("class": "OM_string_object_map_c", "string_object_map_entries": [["a", "", {"tag": 1}], ["a", "", {"tag": 0}]])",
       "keys \"a\", \"\" are given twice"},
      {"", "", R"("class": "OM_string_object_map_c", "string_object_map_entries": [["a", {"tag": 1}]])",
       "an entry [key 1, key 2, object] must be a list of 3"},
      {R"("om_tagged_owners": [[{"tag": 2}, "part"]], )", "", table,
       "part om_tagged_owners: an owner is a link or \"rm_part\""},
      {R"("om_tagged_owners": [[{"tag": 0}, "rm_part"]], )", "", table,
       "an owned object must be an object of the part"},
      {R"("om_tagged_owners": [[{"tag": 2}, {"tag": 1}], [{"tag": 2}, "rm_part"]], )", "", table,
       "an object is given an owner twice"},
      {R"("om_tagged_owners": [[{"tag": 2}, {"tag": 7}]], )", "", table, "link to id 7, which is not in the part"},
      {"", "", R"("class": "OM_int_map_c", "two_way_owner": {"tag": 0})",
       "object 1 two_way_owner: the owner of a two-way pointer must be a link "
       "to an object"},
      {"", "", R"("class": "OM_int_map_c", "out_of_date": 1)", "only an entity has an out-of-date mark"},
      {"", R"(, "out_of_date": true)", table, "entity 1 out_of_date: out_of_date must be an integer"},
      {"", R"(, "foreign_surface": {"texts": [[-101]]})", table,
       "entity 1 foreign_surface: a text [kind, text] must be a list of 2"},
      {"", R"(, "foreign_surface": {"evaluators": [[7, 1], [7, 2]]})", table, "an evaluator's kind is given twice"},
      {"", R"(, "foreign_surface": {})", table, "foreign_surface holds texts or evaluators"},
      {"", R"(, "foreign_surface": {"texts": [[-101, 5]]})", table, "entity 1 foreign_surface"},
      {R"("route_runs": [{"tag": 2}], )", "", table,
       "part route_runs: a run must be a link to an Orv::ROUTE_run object"},
      {R"("route_qj4_run_objects": [["G", {"tag": 1}]], )", "", table,
       "part route_qj4_run_objects: a QJ4 run object must be a link to a "
       "user-defined object (type 191)"},
      {"", R"(, "user_defined_object": {"class": 3})", table, "entity 1 user_defined_object"},
      {"", R"(, "user_defined_object": {"guid": "G"})", table, "has an unknown member \"guid\""},
      {"", "", R"("class": "OM_int_map_c", "route_characteristics": [["A", 1], ["A", 2]])",
       "object 1 route_characteristics: characteristic \"A\" is given twice"},
      {"", "", R"("class": "OM_int_map_c", "route_characteristics": [["A", "1"]])",
       "the value of A must be an integer"},
  };
  for (const Malformed& c : cases) {
    // The object has id 2 but the messages call it object 1: they give its place in the list,
    // counted from one, not its id.
    const std::string text = std::string(R"({"version": 48, )") + c.part + R"("entities": [{"id": 1, "type": 2)" +
                             c.entity + R"(}], "objects": [{"id": 2, "attributes": {}, )" + c.object + "}]}";
    // Shows the composed text when a case fails, since the table holds only its fragments.
    SCOPED_TRACE(text);
    const std::string why = refusal(text);
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
  }
}

}  // namespace
