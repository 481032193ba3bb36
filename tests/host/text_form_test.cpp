// The text form of a part: exact round trips and clear errors on bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// Streams the whole sample file into one string. The directory comes from a macro that the build
// must define. A file that cannot be opened gives an empty text, so that failure shows in the
// reader and not here.
std::string read_sample() {
  std::ifstream in(std::string(VARNEL_SAMPLES) + "/sample.json");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The round trip goes read, write, reset, read, write, and the two written texts are compared with
// each other, not with the sample file. The writer sets its own layout and numbers ids in output
// order, so a sample laid out by hand need not match what is written from it. Other tests here
// follow the same pattern.
TEST(TextForm, SampleRoundTripsExactly) {
  tag_t part = zjhost::text_form::read(read_sample());
  // Besides returning the tag, reading makes the new part the host's work part and sets the global
  // revins, so code under test that looks at either sees the part just read.
  EXPECT_EQ(CONTEXT_ask_work_part(), part);
  EXPECT_EQ(zjhost::part_version(part), 30);
  EXPECT_EQ(revins, 30);
  std::string first = zjhost::text_form::write(part);

  // The reset drops the first part with its objects, so the second read has to rebuild them from
  // the text alone. Tags taken before it, such as part, must not be used after it.
  zjhost::reset_all();
  tag_t again = zjhost::text_form::read(first);
  EXPECT_EQ(zjhost::text_form::write(again), first);
}

// The routing fixture carries a concept-model part with its feature records and table
// records with typed fields; both come back as they were.
TEST(TextForm, ConceptModelPartAndTableRecordsRoundTrip) {
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/routing-v38.json");
  std::ostringstream text;
  text << in.rdbuf();
  tag_t part = zjhost::text_form::read(text.str());
  // NULL_TAG is the answer for a part without a concept-model part. The two ASSERT lines stop the
  // test there, since the calls below would otherwise work on a null tag or pointer.
  const tag_t cm = CM_find_cm_part(part);
  ASSERT_NE(cm, NULL_TAG);
  auto* cm_part = CM__ask_part_ptr_of_tag(cm);
  ASSERT_NE(cm_part, nullptr);
  EXPECT_EQ(cm_part->FeatureRecords().size(), 2u);
  std::string first = zjhost::text_form::write(part);
  // The round trip alone would also pass if the reader or writer dropped these members both times,
  // so the written text is searched for them. A typed field is a list of its type and its value:
  // [4, "C1"] is a text field, [1, 2.5] a field of type 1 with its one value.
  EXPECT_NE(first.find("\"of_part\": true"), std::string::npos);
  EXPECT_NE(first.find("[4, \"C1\"]"), std::string::npos);
  EXPECT_NE(first.find("[1, 2.5]"), std::string::npos);

  // The tags of the concept-model part and cm_part end here with the first part; the second half
  // works only on what the text carried.
  zjhost::reset_all();
  tag_t again = zjhost::text_form::read(first);
  EXPECT_EQ(zjhost::text_form::write(again), first);
}

// Covers the plain members in one small part: header values that differ from their defaults, a
// sleeping entity with a name, and one record holding an element of each kind that a list can
// give: integer, real, text, nothing and link.
TEST(TextForm, ReadsRecordsLinksNamesAndHeader) {
  // Entity 7 links to entity 9, which stands after it in the list, so a link cannot be resolved at
  // the moment it is met. The ids 7 and 9 also have a gap and do not start at 1, which shows that
  // they are only names within the text.
  tag_t part = zjhost::text_form::read(R"({
    "version": 20, "revins": 22, "units": 1, "partially_loaded": true, "file_name": "a.prt",
    "save_history": ["V10.0"],
    "entities": [
      {"id": 7, "type": 60, "subtype": 3, "state": 2, "name": "TOP", "sleeping": true,
       "records": [{"code": 1590, "records": [[1, 2.5, "a, \"b\\\\\": c", null, {"tag": 9}]]}]},
      {"id": 9, "type": 70, "records": []}]})");
  // The text gives version 20 and revins 22. The global takes the member's own value when there is
  // one; a text without it, as in the round trips above, leaves revins equal to the version.
  EXPECT_EQ(revins, 22);
  EXPECT_EQ(PART_ask_units(part), 1);
  EXPECT_TRUE(PART_partially_loaded(part));
  // The entities come in the order read here, so ents[0] is id 7 and ents[1] is id 9. The size is
  // asserted first because the lines below index both places.
  std::vector<tag_t> ents = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  ASSERT_EQ(ents.size(), 2u);
  const zjhost::rm::Entity* view = zjhost::rm::find_entity(ents[0]);
  EXPECT_EQ(view->type(), 60);
  EXPECT_EQ(view->subtype(), 3);
  EXPECT_EQ(view->state(), 2);
  EXPECT_TRUE(view->sleeping());
  EXPECT_EQ(Orv::OM::UserObjectName::Get(ents[0]), "TOP");
  auto recs = zjhost::rm::records(ents[0], 1590);
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_EQ(recs[0].elements.size(), 5u);
  EXPECT_EQ(recs[0].elements[0].as_int(), 1);
  EXPECT_DOUBLE_EQ(recs[0].elements[1].as_real(), 2.5);
  // The same text is escaped twice, by JSON rules in the raw string above and by C++ rules here.
  // Both stand for a comma, a quote, b, two backslashes, a quote and a colon with letters round
  // them, the characters that would mislead a writer or reader that looked for separators inside a
  // text.
  EXPECT_EQ(recs[0].elements[2].as_chars(), "a, \"b\\\\\": c");
  // A null keeps its place as an element of kind None and is not skipped, which is why five
  // elements are counted above and the link is still at index 4.
  EXPECT_EQ(recs[0].elements[3].kind(), zjhost::rm::Kind::None);
  // The file's id 9 has become the host's tag of the second entity. Nothing in the host keeps the
  // number 9, and the text written below gives the same link as id 2.
  EXPECT_EQ(recs[0].elements[4].as_tag(), ents[1]);

  std::string text = zjhost::text_form::write(part);
  // The writer gives revins a member of its own here because it differs from the version, 22
  // against 20. Without it the second read would fall back to 20 and the last comparison would
  // fail.
  EXPECT_NE(text.find("\"revins\": 22"), std::string::npos);
  EXPECT_NE(text.find("\"tag\": 2"), std::string::npos);  // ids renumbered in output order
  zjhost::reset_all();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

// A complex record is an object hanging on a table record. The test reaches it through its holder,
// checks its value and link, and then makes sure the writer puts it inside that record and nowhere
// else.
TEST(TextForm, ComplexRecordsTravelWithTheirRecord) {
  const std::string text = R"({
    "version": 40,
    "entities": [
      {"id": 1, "type": 209, "records": [{"code": "#1750", "records": [
        {"complex": {"class": 268594531, "value": 7, "link": {"tag": 2}}, "elements": [{"tag": 2}]}]}]},
      {"id": 2, "type": 70}]})";
  tag_t part = zjhost::text_form::read(text);
  tag_t rm_part = PART_ask_rm_part_of_part(part);
  tag_t holder = zjhost::rm::entities_of_type(rm_part, 209).at(0);
  tag_t body = zjhost::rm::entities_of_type(rm_part, 70).at(0);
  // A code written as "#1750" is an index that the host turns into a number, and rtc(1750) makes
  // the same step, so both sides name one code. The class 268594531 has to equal the one in the
  // text for the record to be found.
  Orv::RM_complex_record* c = RM_ask_complex_record(holder, zjhost::rm::rtc(1750), 1, 268594531, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->value, 7);
  // In the text the link is the id of entity 2; in the host's record it is a pointer to the
  // object, so the body's tag is turned into its object before the two are compared.
  EXPECT_EQ(c->link, zjhost::object_of_tag(body));
  std::string written = zjhost::text_form::write(part);
  EXPECT_EQ(written.find("Orv::RM_complex_record"), std::string::npos);  // not listed as a loose object
  zjhost::reset_all();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(written)), written);
}

// Texts of old parts are in the encodings of their time: any bytes a part holds
// are written so that reading them back gives the same bytes.
TEST(TextForm, AnyByteStringRoundTrips) {
  // The length is passed because the third byte is zero: built from the bare literal, the string
  // would end after two bytes and the test would miss what follows an embedded zero.
  const std::string odd("\xB8\x41\x00\x42", 4);
  const std::string kanji("\x8A\xBF\x8E\x9A", 4);  // double-byte text of an old encoding
  // The text gives odd bytes in several places: the file name, the save history, a name, record
  // elements, an attribute of a complex record and the name of a loose object. Each goes through
  // its own code path for strings, so a new member that holds text deserves a line here too.
  tag_t part = zjhost::text_form::read(R"({
    "version": 40, "file_name": {"bytes": "ff2e707274"}, "save_history": ["V10", {"bytes": "00"}],
    "entities": [
      {"id": 1, "type": 209, "name": {"bytes": "b8410042"}, "records": [
        {"code": 1590, "records": [["caf\u00e9", {"bytes": "8abf8e9a"}, {"bytes": ""}, "tab\there"]]},
        {"code": "#1750", "records": [{"complex": {"class": 268594531, "value": 1,
            "attributes": {"Test::Label::text": {"bytes": "C0AF"}}}, "elements": []}]}]}],
    "objects": [{"id": 2, "class": "Orv::RM_entity", "name": {"bytes": "7f"}, "attributes": {}}]})");
  tag_t rm_part = PART_ask_rm_part_of_part(part);
  tag_t holder = zjhost::rm::entities_of_type(rm_part, 209).at(0);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(holder), odd);
  // The hex digits pair up into bytes: ff 2e 70 72 74 is the byte FF followed by ".prt". For the
  // history entry below, "00" gives a string of length one holding a zero byte, which is not the
  // same as an empty string.
  EXPECT_EQ(zjhost::find_part(part)->file_name_, "\xFF.prt");
  EXPECT_EQ(zjhost::find_part(part)->history_.at(1), std::string(1, '\0'));
  auto recs = zjhost::rm::records(holder, 1590);
  ASSERT_EQ(recs.at(0).elements.size(), 4u);
  EXPECT_EQ(recs[0].elements[0].as_chars(), "caf\xC3\xA9");
  EXPECT_EQ(recs[0].elements[1].as_chars(), kanji);
  EXPECT_EQ(recs[0].elements[2].as_chars(), "");

  const std::string written = zjhost::text_form::write(part);
  // B8 cannot start a character in UTF-8, so this name cannot stand as a JSON string and goes out
  // as hex. The digits are written in lower case: the attribute read from "C0AF" comes back as
  // "c0af", and C0 AF is no valid UTF-8 either.
  EXPECT_NE(written.find(R"("name": {"bytes": "b8410042"})"), std::string::npos) << written;
  EXPECT_NE(written.find(R"({"bytes": "c0af"})"), std::string::npos) << written;  // attribute of a complex record
  EXPECT_NE(written.find("\"caf\xC3\xA9\""), std::string::npos);                  // valid UTF-8 stays a string
  // A tab is a control character, yet JSON has a short escape for it, so it stays a readable
  // string. The raw literal here looks for a backslash and a t, not for a tab byte.
  EXPECT_NE(written.find(R"("tab\there")"), std::string::npos);
  // The byte 7F is valid UTF-8 and JSON would allow it unescaped, but the writer still gives it as
  // bytes. A writer that only asked whether the text is valid UTF-8 would fail here.
  EXPECT_NE(written.find(R"("name": {"bytes": "7f"})"), std::string::npos);
  zjhost::reset_all();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(written)), written);
}

// Reading a text may add entries to tables of the host that outlive one part: record codes and
// attribute names it did not know. The test shows that reset_all takes back what came in with a
// part and leaves what was registered by a call.
TEST(TextForm, CodesAndAttributesAPartBringsGoWithTheReset) {
  zjhost::text_form::read(R"({"version": 40, "entities": [
    {"id": 1, "type": 209, "records": [
      {"code": 987654, "records": [[1]]},
      {"code": "#1750", "records": [{"complex": {"class": 268594531, "value": 1,
          "attributes": {"Test::Brought::text": "x"}}, "elements": []}]}]}]})");
  // Reading alone made the code and the attribute known, as no call here registers them. An
  // attribute that is not found has the number 0, so 0 after the reset means the name is gone.
  EXPECT_TRUE(zjhost::rm::known_code(987654));
  EXPECT_NE(zjhost::find_attribute("Test::Brought", "text"), 0);
  zjhost::reset_all();
  EXPECT_FALSE(zjhost::rm::known_code(987654));
  EXPECT_EQ(zjhost::find_attribute("Test::Brought", "text"), 0);

  // What the host or a family asked for itself stays.
  zjhost::text_form::read(R"({"version": 40, "entities": [{"id": 1, "type": 209, "records": [
      {"code": 987655, "records": [[1]]}]}]})");
  // The code is first brought in by the part and only then registered by a call. The later
  // registration has to take over the entry, otherwise the reset would still count it as the
  // part's own and remove it.
  zjhost::rm::register_code(987655, zjhost::rm::CodeSpec{});
  zjhost::reset_all();
  EXPECT_TRUE(zjhost::rm::known_code(987655));
}

// Runs a table of broken texts through the reader and checks three things for each: that it throws
// its own Error, that the message holds the expected words, and that the number of parts is as it
// was. A new check in the reader gets a new row.
TEST(TextForm, BadInputGivesClearErrorsAndLeavesNoPart) {
  struct Case {
    // A message here is a piece that must occur in the error, not the whole line. Rows may
    // therefore leave out the line number, or the entity a fault belongs to, where another row has
    // shown it already.
    const char* text;
    const char* message;
  };
  // Lines and columns count from 1, and a text that ends early is told one column past its last
  // character, so the single brace gives column 2. Columns count bytes. The literal with \xff is
  // split in two because a hex escape swallows the hex digits after it: \xffb would be read as one
  // character.
  const Case cases[] = {
      // JSON that is not valid: the place and the reason in plain words
      {"{", "not valid JSON at line 1, column 2: the text ends early"},
      {"{\n \"version\": 30,\n \"units\": ]}", "not valid JSON at line 3, column 11: a value is missing"},
      {"{\"version\": 30, \"file_name\": \"a.prt", "not valid JSON at line 1, column 36: a text is not closed"},
      {"{\"version\": 30, \"entities\": [{\"id\": 1, \"type\": 6", "column 49: the text ends early"},
      {"{\"version\": 30, \"units\": x}", "column 26: an unexpected character"},
      {"{\"version\": 30, \"units\": tru}", "column 29: an unexpected character"},
      {"{\"version\": 30, \"units\": 1e999}", "column 30: a number out of range"},
      {"{\"version\": 30, \"units\": -}", "column 27: an invalid number"},
      {"{\"version\": 30, \"file_name\": \"a\\qb\"}", "column 33: an invalid escape in a text"},
      {"{\"version\": 30, \"file_name\": \"\\ud800\"}", "column 37: an invalid escape in a text"},
      {"{\"version\": 30, \"file_name\": \"a\tb\"}", "column 32: a control character in a text"},
      {"{\"version\": 30, \"file_name\": \"a\xff" "b\"}", "column 32: a text that is no valid UTF-8"},
      {"{\"version\": 30 \"units\": 0}", "column 22: a ',' or '}' is missing"},
      {"{\"version\": 30, \"save_history\": [\"a\" \"b\"]}", "column 40: a ',' or ']' is missing"},
      {"{\"version\": 30, }", "column 17: a member name is missing"},
      {"{\"version\" 30}", "column 13: a ':' is missing"},
      {"{\"version\": 30} {}", "column 17: more text after the end"},
      {"[]", "part: not a JSON object"},
      // members the text form does not know, named
      {R"({"version": 30, "entites": []})", "part: unknown member \"entites\""},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "nmae": "TOP"}]})", "entity 1: unknown member \"nmae\""},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::CM_part", "atributes": {}}]})",
       "object 1: unknown member \"atributes\""},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "records": [{"code": 5, "record": []}]}]})",
       "unknown member \"record\""},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "records": [{"code": 5, "records": [
          {"elements": [], "partnr": 6}]}]}]})",
       "unknown member \"partnr\""},
      // bytes of the part reach a message with their control bytes escaped
      {"{\"version\": 30, \"objects\": [{\"id\": 1, \"class\": \"\\u001b[2J\\u009b\"}]}",
       "object 1: unknown class \"\\x1b[2J\\xc2\\x9b\""},
      {"{\"version\": 30, \"entities\": [{\"id\": 1, \"type\": 60, \"records\": [{\"code\": \"#\\u0007\", \"records\": []}]}]}",
       "bad record code \"#\\x07\""},
      {"{\"version\": 30, \"\\u001b]0;x\\u0007\": 1}", "part: unknown member \"\\x1b]0;x\\x07\""},
      {R"({"entities": []})", "missing \"version\""},
      {R"({"version": "30"})", "expected an integer"},
      {R"({"version": 30, "units": 2})", "expected 0 (metric) or 1 (inch)"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 256}]})", "record type outside 1..255"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "state": 5}]})", "state must be 3 or 2"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60}, {"id": 1, "type": 61}]})", "used twice"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "records": [{"code": 5, "records": [[{"tag": 4}]]}]}]})",
       "not in the part"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "records": [{"code": "#x", "records": []}]}]})",
       "bad record code"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "records": [{"code": "#99999", "records": []}]}]})",
       "index out of range"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "No::Such"}]})", "unknown class"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "display": [1, 2]}]})", "27 integers"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "name": {"bytes": "abc"}}]})", "two hex digits"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "name": {"bytes": "zz"}}]})", "two hex digits"},
      {R"({"version": 30, "file_name": {"bytes": 7}})", "expected a string"},
      // revins gates the conversion steps as the version does
      {R"({"version": 30, "revins": 0})", "revins: 0 is outside 1..48"},
      {R"({"version": 30, "revins": 1000})", "revins: 1000 is outside 1..48"},
      // integers outside their type's range, never wrapped
      {R"({"version": 18446744073709551615})", "integer outside"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "records": [{"code": 5, "records": [[2147483648]]}]}]})",
       "integer outside"},
      {R"({"version": 30, "fem_legacy_data": -1})", "integer outside 0..4294967295"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "entity_attributes": [{"title": "T", "value": [1]}]}]})",
       "an attribute value is an integer, a real or a text"},
      // a value of another kind than its member holds
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::SFEM_generic_property",
          "attributes": {"Orv::SFEM_object::owner": 1}}]})",
       "attribute \"Orv::SFEM_object::owner\" holds a link, not an integer"},
      // a concept-model part's feature records and a table record's typed fields
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::TBL_record", "of_part": true}]})",
       "belong to an Orv::CM_part"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::CM_part", "feature_records": [1]}]})",
       "must be an Orv::FEATURE_RECORD"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::CM_part", "of_part": true},
          {"id": 2, "class": "Orv::CM_part", "of_part": true}]})",
       "has a concept-model part already"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::CM_part", "fields": []}]})",
       "belong to an Orv::TBL_record"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::TBL_record", "fields": [[1]]}]})",
       "a field of type 1 has one value"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::TBL_record", "fields": [[2, 0]]}]})",
       "a field of type 2 has no value"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::TBL_record", "fields": [[4, 7]]}]})",
       "a field of type 4 holds a text"},
      {R"({"version": 30, "objects": [{"id": 1, "class": "Orv::TBL_record", "fields": [[5, {"tag": 9}]]}]})",
       "not in the part"},
      // kernel bodies of solids
      {R"({"version": 30, "entities": [{"id": 1, "type": 60, "kernel": {"faces": []}}]})",
       "a kernel body belongs to a solid (type 70)"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4005}}]}}]})",
       "a surface class is 4001, 4002, 4003, 4004, 4007, 4010 or 4011"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001,
          "profile": {"class": 3001}}}]}}]})",
       "a profile belongs to an extruded surface (4007) or a surface of revolution (4010)"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4010,
          "profile": {"class": 4001}}}]}}]})",
       "a profile's class is 3001, 3002, 3003 or 3005"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70,
          "kernel": {"faces": [{"surface": {"class": 4001}, "box": [0, 1, 0]}]}}]})",
       "expected a list of 4 reals"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70,
          "kernel": {"faces": [{"surface": {"class": 4001, "colour": 3}}]}}]})",
       "unknown member \"colour\""},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "kernel": {"faces": [{"box": [0, 1, 0, 1]}]}}]})",
       "missing \"surface\""},
      // kernel faces of solid faces
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "kernel_face": {"surface": {"class": 4001}}}]})",
       "a kernel face belongs to a solid face (type 70, subtype 2)"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "subtype": 2,
          "kernel_face": {"surface": {"class": 4001}, "box": [0, 1]}}]})",
       "expected a list of 4 reals"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "subtype": 2, "kernel_face": {"box": [0, 1, 0, 1]}}]})",
       "missing \"surface\""},
      // a solid face on a face of a solid's body
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "body_face": {"solid": {"tag": 1}, "face": 1}}]})",
       "a kernel face belongs to a solid face (type 70, subtype 2)"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "subtype": 2, "body_face": {"solid": {"tag": 1}, "face": 1}}]})",
       "expected a link to a solid with a kernel body"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "subtype": 2, "body_face": {"solid": {"tag": 2}, "face": 2}},
          {"id": 2, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}]}}]})",
       "the solid's body has 1 faces"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "subtype": 2, "body_face": {"solid": {"tag": 2}, "face": 0}},
          {"id": 2, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}]}}]})",
       "faces of a body count from 1"},
      {R"({"version": 30, "entities": [{"id": 1, "type": 70, "subtype": 2, "kernel_face": {"surface": {"class": 4001}},
          "body_face": {"solid": {"tag": 2}, "face": 1}},
          {"id": 2, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}]}}]})",
       "a solid face stands for one kernel face"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The count is taken afresh for each row because parts of earlier tests may still be there.
    // Only the difference matters, so the table needs no reset between rows.
    std::size_t parts_before = zjhost::all_parts().size();
    try {
      zjhost::text_form::read(c.text);
      // ADD_FAILURE records the failure and goes on, so a text that is wrongly accepted also
      // reaches the count below. An exception of any other type is not caught and fails the whole
      // test.
      ADD_FAILURE() << "accepted";
    } catch (const zjhost::text_form::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // nlohmann's own messages carry the mark "json.exception". Its absence shows that the reader
      // worded the fault itself and did not pass the library's text on.
      EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
    }
    // Several rows fail only after the reader has met good members and entities, for example the
    // id used twice in a second entity. The count proves that whatever was begun by then has been
    // taken away again.
    EXPECT_EQ(zjhost::all_parts().size(), parts_before);
  }
  // The line is all there is to tell; the same words for any JSON text, valid or not.
  try {
    // The text has 15 characters, the comma being the last, so the place told is column 16. Here
    // the whole message is compared, which the table above does only in part.
    zjhost::text_form::read("{\"version\": 30,");
    ADD_FAILURE() << "accepted";
  } catch (const zjhost::text_form::Error& e) {
    EXPECT_EQ(std::string(e.what()), "not valid JSON at line 1, column 16: the text ends early");
    EXPECT_EQ(e.detail(), "");
  }
  EXPECT_EQ(zjhost::text_form::json_fault("{\"a\": [1,\n 2 3]}"),
            "not valid JSON at line 2, column 4: a ',' or ']' is missing");
  EXPECT_EQ(zjhost::text_form::json_fault("[1, {\"a\": null}]"), "");
}

// The CAM data a conversion keeps on items goes with them: the application data (kinds
// in the order written, tags as links to the entities), the conversion attribute numbers
// and the status word. A kind with a count its writer never gives, or a link where a
// number goes (or the other way round), is refused.
TEST(TextForm, CamDataOfItemsRoundTrips) {
  // Three bare entities serve as the item and the two targets of its links. The data is put on by
  // the host's calls and not read from a text, so the test first checks what the writer makes of
  // it and then what the reader gives back.
  tag_t part = zjhost::text_form::read(R"({"version": 48, "entities": [
      {"id": 1, "type": 111, "subtype": 9}, {"id": 2, "type": 123}, {"id": 3, "type": 170}]})");
  const tag_t rm_part = zjhost::rm_part_of(part);
  const tag_t item = zjhost::rm::entities_of_type(rm_part, 111).at(0);
  const tag_t link = zjhost::rm::entities_of_type(rm_part, 123).at(0);
  const tag_t event = zjhost::rm::entities_of_type(rm_part, 170).at(0);
  MGAP_write_tolerances(item, 0.1, 0.2);
  // The same call is made twice on purpose. Application data is a list and not a map: both entries
  // must come back, in their places between the others, so a reader or writer that keyed them by
  // kind would lose one. The kind is built from the arguments, 100 and 30 giving engret30_100.
  MGAP_write_engage_retract(item, link, 100, 30);
  MGAP_write_engage_retract(item, link, 100, 30);
  const int ints[3] = {4, 5, 6};
  // One call gives one entry of five values: the link, the three integers and the real. The
  // integers are kept as reals and therefore appear as 4.0, 5.0 and 6.0 in the text.
  MGAP_write_mce_links(item, event, ints, 1.5);
  // The numbers are added as 7, then 3, and are expected as [3, 7] both in the text and after
  // reading, so the order of adding does not survive. For application data it does.
  CAM_add_attr(item, 7);
  CAM_add_attr(item, 3);
  // Bits count from 0: bit 2 is the value 4 and bit 31 is 0x80000000, together 0x80000004. The top
  // bit is set so that a writer or reader that handled the word as a signed integer would show a
  // negative number.
  for (const int bit : {2, 31}) umi178(&item, &bit);
  const std::string text = zjhost::text_form::write(part);
  // Both sides are parsed before they are compared, so spacing and line breaks in the written text
  // do not matter here. The exact text is compared further down, after the second read.
  EXPECT_EQ(nlohmann::json::parse(text)["entities"][0]["app_data"],
            nlohmann::json::parse(R"([["tolerances", [0.1, 0.2]], ["engret30_100", [{"tag": 2}]],
                                      ["engret30_100", [{"tag": 2}]], ["mce_links", [{"tag": 3}, 4.0, 5.0, 6.0, 1.5]]])"))
      << text;
  EXPECT_EQ(nlohmann::json::parse(text)["entities"][0]["cam_attributes"], nlohmann::json::parse("[3, 7]"));
  EXPECT_EQ(nlohmann::json::parse(text)["entities"][0]["cam_status"], 0x80000004u);

  zjhost::reset_all();
  part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
  const tag_t again = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 111).at(0);
  double intol = 0, outtol = 0;
  ASSERT_TRUE(MGAP_read_tolerances(again, &intol, &outtol));
  EXPECT_EQ(intol, 0.1);
  EXPECT_EQ(outtol, 0.2);
  const std::vector<zjhost::cam::AppDatum> data = zjhost::cam::app_data(again);
  ASSERT_EQ(data.size(), 4u);
  // App data holds its values as reals, a tag among them, so it is cast back before comparing. It
  // must equal the tag of the entity in the new part: the reader has to translate the id in the
  // text and cannot keep the old tag.
  EXPECT_EQ(static_cast<tag_t>(data[1].values.at(0)), zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 123).at(0));
  EXPECT_EQ(static_cast<tag_t>(data[3].values.at(0)), zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 170).at(0));
  EXPECT_EQ(zjhost::cam::conversion_attributes(again), (std::vector<int>{3, 7}));
  EXPECT_EQ(zjhost::cam::status_word(again), 0x80000004u);

  // Each row is a member put into a sound entity and a piece of the message it must raise. The
  // counts are fixed by kind: tolerances needs two values and mce_links five, so one and four are
  // refused. For the status word, 4294967296 is 2 to the power 32, the first number that no longer
  // fits.
  const char* const refused[][2] = {
      {R"("app_data": {"stock": [1.0]})", "app_data must be a list"},
      {R"("app_data": [["tolerances", [0.1]]])", "app data \"tolerances\" of 1 values is none the host writes"},
      {R"("app_data": [["colour", [1.0]]])", "app data \"colour\" of 1 values"},
      {R"("app_data": [["engret30_", [{"tag": 2}]]])", "app data \"engret30_\" of 1 values"},
      {R"("app_data": [["mce_links", [{"tag": 2}, 1, 2, 3]]])", "app data \"mce_links\" of 4 values"},
      {R"("app_data": [["engret30_100", [2]]])", "expected {\"tag\": id}"},
      {R"("app_data": [["engret30_100", [{"tag": 9}]]])", "not in the part"},
      {R"("app_data": [["stock", [{"tag": 2}]]])", "finite numbers"},
      {R"("app_data": [["stock"]])", "app data is [kind, values]"},
      {R"("cam_attributes": [1.5])", "expected an integer"},
      {R"("cam_attributes": 4)", "cam_attributes must be a list"},
      {R"("cam_status": -1)", "cam_status is a 32-bit word"},
      {R"("cam_status": 4294967296)", "cam_status is a 32-bit word"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c[0]);
    // The member is pasted into entity 1, while entity 2 is there so that a link to id 2 can be
    // resolved. Rows with id 2 thus fail for the reason they name, and the row with id 9 for the
    // missing target.
    const std::string bad = std::string(R"({"version": 48, "entities": [{"id": 1, "type": 111, )") + c[0] +
                            R"(}, {"id": 2, "type": 123}]})";
    try {
      zjhost::text_form::read(bad);
      ADD_FAILURE() << "accepted";
    } catch (const zjhost::text_form::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c[1]), std::string::npos) << e.what();
    }
  }
}

// The objects of a type (and of the class, when given), in the order made.
template <class T>
std::vector<T*> objects_of(Orv::OM::ClassId cls = 0) {
  // Goes over the tags of the whole host, not of one part, so a caller that expects an exact count
  // needs a reset before the part is read. A class of 0 leaves the class open; giving one matters
  // for a base type such as Orv::PARAM, which objects of several classes share.
  std::vector<T*> out;
  for (tag_t t : zjhost::all_object_tags())
    if (auto* o = dynamic_cast<T*>(zjhost::object_of_tag(t)); o != nullptr && (cls == 0 || o->GetClassId() == cls))
      out.push_back(o);
  return out;
}

// What CAM objects keep beyond their records goes with them: a non-cutting-move set
// (an object, no entity) with its values and clearance list (an empty entry included),
// the clearance geometries' placement, the owner, kind, extra value and converted
// commands of user-defined event lists (made by the factory or as a copy), and a
// teach-mode profile's machine data, one entry per setter call.
TEST(TextForm, CamObjectStateRoundTrips) {
  // Builds the state through the host's calls, writes it, reads it after a reset and looks at it
  // piece by piece. At the end the members used are broken one at a time. The entity subtypes are
  // chosen so that each list can be found again by type and subtype.
  tag_t part = zjhost::text_form::read(R"({"version": 48, "entities": [
      {"id": 1, "type": 116, "subtype": 1}, {"id": 2, "type": 107}, {"id": 3, "type": 111, "subtype": 9},
      {"id": 4, "type": 123}]})");
  const tag_t rm_part = zjhost::rm_part_of(part);
  const tag_t events = zjhost::rm::entities_of_type(rm_part, 116).at(0);
  const tag_t pset = zjhost::rm::entities_of_type(rm_part, 107).at(0);
  const tag_t boundary = zjhost::rm::entities_of_type(rm_part, 111).at(0);
  const tag_t member = zjhost::rm::entities_of_type(rm_part, 123).at(0);
  Orv::Cam::Ncm* set = Orv::Cam::NcmFactory::Create(part);
  set->SetInt(6100, 111);
  // The middle place is null by design. The list keeps three places, and the cylinder must come
  // back at index 2; a writer that skipped empty entries would move it to index 1.
  Orv::Cam::Clrgeom* const clearance[3] = {Orv::Cam::ClrgeomAutoPlaneFactory::Create(part, 6.0), nullptr,
                                           Orv::Cam::ClrgeomCylinderFactory::Create(part, boundary, member, 2.5)};
  CAM_set_clearance_list(set, 3, clearance);
  Orv::PARAM* profile = zjhost::cam::create_object(part, Orv::TTMOPR_profileClassId);
  // Two more event lists are made beside the one read: a copy with subtype 3 owned by the
  // parameter set, and one from the factory with subtype 0 owned by the profile. With the first of
  // subtype 1, the three entities of type 116 stay distinct after the reset.
  PATH_ud_entity_dup(events, 3, pset);
  Orv::PATH_ud_entity* made = Orv::PATH_ud_entityFactory::object(profile->GetTag(), 2, 0);
  made->SetExtraValue(42);
  const int commands[3] = {5, 6, 7};
  PATH_ude_convert_list(made, 3, commands, 210);
  GM_APP_machine_data_s own{}, of_member{};
  // The initialising call comes before the fields are set, and its second argument is what appears
  // as "flag 1" in the lines checked below. A field left alone, such as the end event, then reads
  // as 0 in them.
  GM_APP_init_machine_data(&own, 1);
  own.stock_present = 1, own.stock = 0.125, own.feed_present = 1, own.feed_kind = 3, own.feed = 250.5;
  GM_APP_init_machine_data(&of_member, 1);
  of_member.start_count = 2, of_member.start_events = events, of_member.start_record = 4;
  // Each setter call adds one entry to the profile: the first names only the boundary, the second
  // the boundary and a member of it. The expected list at the end has the two in this order.
  TTMOPR_profile_set_bnd_machine_data(profile, boundary, &own);
  TTMOPR_profile_set_member_machine_data(profile, boundary, member, &of_member);
  const std::string text = zjhost::text_form::write(part);

  zjhost::reset_all();
  part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
  // The entity of the part read of a type and subtype.
  auto entity = [rm = zjhost::rm_part_of(part)](int type, int subtype) {
    // Takes the first entity that matches, in the host's order, and NULL_TAG when there is none,
    // so a failed lookup shows as a tag that does not match instead of a crash.
    for (tag_t t : zjhost::rm::entities_of_type(rm, type))
      if (zjhost::rm::find_entity(t)->subtype() == subtype) return t;
    return NULL_TAG;
  };
  // The set is an object and no entity, so it cannot be found through the part's entity lists. The
  // size is checked before sets[0] is used, and one is also the proof that it was not written
  // twice.
  const std::vector<Orv::Cam::Ncm*> sets = objects_of<Orv::Cam::Ncm>();
  ASSERT_EQ(sets.size(), 1u) << text;
  EXPECT_EQ(sets[0]->AskInt(6100), 111);
  int count = 0;
  Orv::Cam::Clrgeom** list = nullptr;
  // The host allocates the array and hands it over; SM_free gives it back once the entries have
  // been looked at. Only the array is freed here, not the objects its entries point to.
  CAM_ask_clearance_list(sets[0], &count, &list);
  ASSERT_EQ(count, 3) << text;
  ASSERT_NE(list[0], nullptr);
  EXPECT_EQ(list[0]->GetClassId(), Orv::Cam::ClrgeomAutoPlaneClassId);
  EXPECT_EQ(list[0]->distance_, 6.0);
  EXPECT_EQ(list[1], nullptr);
  ASSERT_NE(list[2], nullptr);
  EXPECT_EQ(list[2]->GetClassId(), Orv::Cam::ClrgeomCylinderClassId);
  // The geometry's point and direction are tags of entities. They are compared with entities
  // looked up in the new part, as the tags called boundary and member belong to the part before
  // the reset.
  EXPECT_EQ(list[2]->point_, entity(111, 9));
  EXPECT_EQ(list[2]->direction_, entity(123, 0));
  EXPECT_EQ(list[2]->radius_, 2.5);
  SM_free(list);

  // The copy comes back as an object of the event-list class, which the cast proves; an entity of
  // the right type but without its class would give null here. Its owner is then the new part's
  // parameter set.
  const auto* copy = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::object_of_tag(entity(116, 3)));
  ASSERT_NE(copy, nullptr) << text;
  EXPECT_EQ(zjhost::cam::event_owner(copy->GetTag()), entity(107, 0));
  const std::vector<Orv::PARAM*> profiles = objects_of<Orv::PARAM>(Orv::TTMOPR_profileClassId);
  ASSERT_EQ(profiles.size(), 1u);
  const auto* listed = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::object_of_tag(entity(116, 0)));
  ASSERT_NE(listed, nullptr) << text;
  EXPECT_EQ(listed->owner_, profiles[0]->GetTag());
  EXPECT_EQ(listed->kind_, 2);
  EXPECT_EQ(listed->extra_, 42);
  EXPECT_EQ(listed->type_code_converted_, 210);
  EXPECT_EQ(listed->commands_, (std::vector<int>{5, 6, 7}));

  // The machine data is read back as lines that contain tags as numbers. The expected lines are
  // therefore built from the tags of the new part. The stock 0.125 and the feed 250.5 have exact
  // binary values, so their text needs no rounding.
  const std::string b = std::to_string(entity(111, 9)), m = std::to_string(entity(123, 0));
  EXPECT_EQ(zjhost::cam::profile_machine_data(profiles[0]),
            (std::vector<std::string>{"bnd " + b + " flag 1 stock 1 0.125 0 feed 1 3 250.5 start 0 0 0 end 0 0 0",
                                      "member " + b + " " + m + " flag 1 stock 0 0 0 feed 0 0 0 start 2 " +
                                          std::to_string(entity(116, 1)) + " 4 end 0 0 0"}));

  // A member on an item of the wrong kind, of the wrong form or linking to the wrong
  // thing is refused, naming the item and the member.
  struct Refused {
    int item;  // 0, 1 the entities, 2, 3 the objects
    const char* member;
    const char* message;
  };
  // The number in a message is the place in its list, counted from 1, and not the id: item 2 has
  // the id 3 but is told as "object 1". Several rows put a sound member on the wrong item, the
  // others a broken member on the right one.
  const Refused refused[] = {
      {2, R"("cam_clearance": [{"tag": 2}])", "object 1 cam_clearance: a clearance list links to clearance geometries"},
      {2, R"("cam_clearance": {"tag": 4})", "object 1 cam_clearance: a clearance list must be a list"},
      {1, R"("cam_clearance": [{"tag": 4}])", "entity 2 cam_clearance: belongs to a CAM object"},
      {2, R"("cam_clearance_geometry": {"distance": 1.0})", "object 1 cam_clearance_geometry: belongs to a clearance"},
      {3, R"("cam_clearance_geometry": {"radius": "2"})", "radius must be a number"},
      {3, R"("cam_clearance_geometry": {"point": {"tag": 9}})", "link to id 9, which is not in the part"},
      {3, R"("cam_clearance_geometry": {"centre": [0, 0, 0]})", "unknown member \"centre\""},
      {1, R"("cam_event_list": {"owner": {"tag": 1}})", "entity 2 cam_event_list: belongs to a user-defined event"},
      {0, R"("cam_event_list": {"commands": [1, 2.5]})", "entity 1 cam_event_list: commands must be an integer"},
      {0, R"("cam_event_list": {"owner": 3})", "entity 1 cam_event_list"},
      {1, R"("cam_machine_data": [])", "entity 2 cam_machine_data: belongs to a CAM object"},
      {2, R"("cam_machine_data": [{"boundary": {"tag": 2}, "flag": 1, "stock": [1, 0.5], "feed": [0, 0, 0.0],
            "start": [0, {"tag": 0}, 0], "end": [0, {"tag": 0}, 0]}])",
       "stock [present, value, kind] must be a list of 3"},
      {2, R"("cam_machine_data": [{"boundary": {"tag": 2}, "flag": 1, "stock": [1, 0.5, 0], "feed": [0, 0, "fast"],
            "start": [0, {"tag": 0}, 0], "end": [0, {"tag": 0}, 0]}])", "feed value must be a number"},
      {2, R"("cam_machine_data": [{"boundary": {"tag": 2}, "flag": 1, "stock": [1, 0.5, 0], "feed": [0, 0, 0.0],
            "start": [0, {"tag": 9}, 0], "end": [0, {"tag": 0}, 0]}])", "link to id 9, which is not in the part"},
      {2, R"("cam_machine_data": [{"boundary": {"tag": 2}, "flag": 1, "stock": [1, 0.5, 0], "feed": [0, 0, 0.0],
            "start": [0, {"tag": 0}, 0]}])", "machine data need \"end\""},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.member);
    // The four items are left without their closing brace so that a member can be added at the
    // end; the braces follow when the text is put together. Items 0 and 1 go into the entities, 2
    // and 3 into the objects, which the numbers in the rows rely on.
    std::string items[4] = {R"({"id": 1, "type": 116, "class": "Orv::PATH_ud_entity")", R"({"id": 2, "type": 107)",
                            R"({"id": 3, "class": "Orv::Cam::Ncm")", R"({"id": 4, "class": "Orv::Cam::ClrgeomPoint")"};
    items[c.item] += std::string(", ") + c.member;
    const std::string bad = R"({"version": 48, "entities": [)" + items[0] + "}, " + items[1] + R"(}], "objects": [)" +
                            items[2] + "}, " + items[3] + "}]}";
    try {
      zjhost::text_form::read(bad);
      ADD_FAILURE() << "accepted";
    } catch (const zjhost::text_form::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A solid's kernel body: its faces with their surfaces and parameter boxes come back
// as they were, the solid sees its body, and a part refused leaves no body behind.
TEST(TextForm, KernelBodiesOfSolidsRoundTrip) {
  // The first face gives nearly every value and a box, the second only a class, an angle and a
  // direction, so the defaults are tested beside the given values.
  const std::string text = R"({"version": 12, "entities": [{"id": 1, "type": 70, "kernel": {"faces": [
      {"surface": {"class": 4002, "origin": [1, 2, 3], "x": [1, 0, 0], "y": [0, 0, 1], "radius": 5.0,
                   "range": [0, 6.25, -1, 1], "bounds": [13701, 13701, 13735, 13735]}, "box": [0, 3, 0, 1]},
      {"surface": {"class": 4003, "half_angle": 0.25, "reversed": true}}]}}]})";
  const tag_t part = zjhost::text_form::read(text);
  const tag_t solid = zjhost::rm::entities_of_part(zjhost::rm_part_of(part)).front();
  const int body = zjhost::kernel::attached_body(solid);
  ASSERT_NE(body, 0);
  // The link between solid and body is kept in both directions, and both are asked: the body gives
  // its solid, and the solid gives its body. A reader that set only one of them would pass half of
  // this.
  EXPECT_EQ(pxlook(body), solid);
  EXPECT_EQ(es7010(&solid), body);
  const std::vector<int> faces = zjhost::kernel::body_faces(body);
  ASSERT_EQ(faces.size(), 2u);
  const zjhost::kernel::SurfaceShape* cylinder = zjhost::kernel::surface(zjhost::kernel::face_surface_of(faces[0]));
  ASSERT_NE(cylinder, nullptr);
  EXPECT_EQ(cylinder->class_token, KI_CLASS_CYLINDER);
  EXPECT_EQ(cylinder->radius, 5.0);
  EXPECT_EQ(cylinder->origin[2], 3.0);
  // The box read is the face's own, 0 to 3 by 0 to 1, although its surface has the wider range 0
  // to 6.25 by -1 to 1. The box limits the face and leaves the surface as it is.
  EXPECT_EQ(zjhost::kernel::face_box_of(faces[0]), (std::vector<double>{0, 3, 0, 1}));
  // A face without a box takes its surface's range.
  EXPECT_EQ(zjhost::kernel::face_box_of(faces[1]), (std::vector<double>{0, 1, 0, 1}));
  const std::string written = zjhost::text_form::write(part);
  // The round trip cannot show a value that is lost both times, so the text is also searched. The
  // angle belongs to the second face alone and must appear with its value there.
  EXPECT_NE(written.find("\"kernel\": {"), std::string::npos) << written;
  EXPECT_NE(written.find("\"half_angle\": 0.25"), std::string::npos) << written;
  EXPECT_EQ(written.find("\"half_angle\": 0.0"), std::string::npos) << written;  // a cylinder has none
  zjhost::reset_all();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(written)), written);

  // A body made for a part that is then refused goes with it.
  zjhost::reset_all();
  // The first entity is sound and gets its body before the second is refused for its surface
  // class. This order matters: with the bad entity first there might be no body yet that has to be
  // taken away.
  EXPECT_THROW(zjhost::text_form::read(R"({"version": 12, "entities": [
      {"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}]}},
      {"id": 2, "type": 70, "kernel": {"faces": [{"surface": {"class": 1}}]}}]})"),
               zjhost::text_form::Error);
  EXPECT_TRUE(zjhost::kernel::bodies().empty());
}

// A solid made from a kernel body with its host faces: each face's surface is written
// once, in the body, and the solid face names its face of the body; reading it back
// makes the solid face stand for the body's face again, whichever comes first. A text
// form that carries the surface once more on the solid face still reads, the solid
// face then on a face of its own.
TEST(TextForm, ASolidFaceOfABodyNamesItsFaceOfTheBody) {
  // Builds a solid through the host's calls, since the link from a solid face to a face of the
  // body is made by them. The written text is then read back, as is a second one with the entities
  // the other way round.
  zjhost::reset_all();
  const tag_t part = zjhost::create_part("solid.prt");
  CONTEXT_set_work_part(part);
  const int body = zjhost::kernel::add_body();
  zjhost::kernel::SurfaceShape plane;
  plane.class_token = KI_CLASS_PLANE;
  const double box[4] = {0, 1, 0, 2};
  // Both faces get the same plane and the same box, so nothing but its number tells one from the
  // other. If the writer matched faces by shape, the second solid face could be written as face 1.
  zjhost::kernel::add_face(body, zjhost::kernel::add_surface(plane), box);
  zjhost::kernel::add_face(body, zjhost::kernel::add_surface(plane), box);
  const int form = 0;
  tag_t solid = NULL_TAG;
  es7003(&body, &form, &solid);
  // The value starts at 1 so that the 0 checked below must have been set by the call that makes
  // the solid's host faces, and cannot be left over from here.
  int ifail = 1;
  pxsubb(&solid, &body, &ifail);
  ASSERT_EQ(ifail, 0);
  const std::string written = zjhost::text_form::write(part);
  EXPECT_EQ(written.find("\"kernel_face\""), std::string::npos) << written;
  std::size_t surfaces = 0;
  // Counts the quoted member name, stepping one character on after each find so that the loop
  // moves forward and ends. Two faces in the body must give two surfaces; if the solid faces
  // carried theirs as well, there would be four.
  for (std::size_t at = written.find("\"surface\""); at != std::string::npos; at = written.find("\"surface\"", at + 1))
    ++surfaces;
  EXPECT_EQ(surfaces, 2u) << written;
  // The solid is written first and has the id 1, and the second of its faces counts as 2 because
  // faces are numbered from 1. The literal includes the writer's line breaks and indents, so a
  // change of layout has to be made here too.
  EXPECT_NE(written.find("\"body_face\": {\n    \"solid\": {\"tag\": 1},\n    \"face\": 2\n   }"), std::string::npos)
      << written;

  const std::string solid_last = R"({"version": 48, "entities": [
      {"id": 1, "type": 70, "subtype": 2, "body_face": {"solid": {"tag": 3}, "face": 1}},
      {"id": 2, "type": 70, "subtype": 2, "body_face": {"solid": {"tag": 3}, "face": 2}},
      {"id": 3, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}}, {"surface": {"class": 4002}}]}}]})";
  // The first pass reads the writer's own order, with the solid ahead of its faces. The second
  // reads faces that link to a solid further down, whose body does not exist yet when they are
  // met, so the reader has to settle these links after the entities.
  for (const bool last : {false, true}) {
    const std::string& text = last ? solid_last : written;
    SCOPED_TRACE(text);
    zjhost::reset_all();
    const tag_t read = zjhost::text_form::read(text);
    // The solid and its two faces, in the order read.
    std::vector<tag_t> solids, faces_of_solid;
    // The subtype tells the two apart: 2 is a solid face, anything else here the solid. The
    // expression in brackets picks the list that the tag is pushed to.
    for (tag_t t : zjhost::rm::entities_of_part(zjhost::rm_part_of(read)))
      (zjhost::rm::find_entity(t)->subtype() == 2 ? faces_of_solid : solids).push_back(t);
    ASSERT_EQ(solids.size(), 1u);
    ASSERT_EQ(faces_of_solid.size(), 2u);
    const std::vector<int> faces = zjhost::kernel::body_faces(zjhost::kernel::attached_body(solids[0]));
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(zjhost::kernel::kernel_face_of(faces_of_solid[0]), faces[0]);
    EXPECT_EQ(zjhost::kernel::kernel_face_of(faces_of_solid[1]), faces[1]);
    // Only the writer's own text can come back exactly. The other one lists the solid last and
    // leaves defaults out, so writing it would not give the same characters.
    if (!last) {
      EXPECT_EQ(zjhost::text_form::write(read), written);
    }
  }

  // The surface carried twice: the solid face gets a face of no body.
  zjhost::reset_all();
  const tag_t twice = zjhost::text_form::read(R"({"version": 48, "entities": [
      {"id": 1, "type": 70, "kernel": {"faces": [{"surface": {"class": 4001}, "box": [0, 1, 0, 2]}]}},
      {"id": 2, "type": 70, "subtype": 2, "kernel_face": {"surface": {"class": 4001}, "box": [0, 1, 0, 2]}}]})");
  const std::vector<tag_t> old = zjhost::rm::entities_of_part(zjhost::rm_part_of(twice));
  // Face 0 would mean that the solid face stands for nothing. The face must exist, must not be the
  // body's face although surface and box are equal, and must have the box given with it.
  const int face = zjhost::kernel::kernel_face_of(old[1]);
  ASSERT_NE(face, 0);
  EXPECT_NE(face, zjhost::kernel::body_faces(zjhost::kernel::attached_body(old[0])).front());
  EXPECT_EQ(zjhost::kernel::face_box_of(face), (std::vector<double>{0, 1, 0, 2}));
}

// An extruded surface and a surface of revolution come back with their profile curves.
TEST(TextForm, SurfacesOfExtrusionAndRevolutionKeepTheirProfiles) {
  // Sweeps a line and a circle into surfaces, puts them on a body as its two faces and sends the
  // solid through the text form. The profile is a curve of its own in the kernel, so the surface's
  // numbers alone would not bring it back.
  zjhost::reset_all();
  const tag_t part = zjhost::create_part("swept.prt");
  CONTEXT_set_work_part(part);
  const double origin[3] = {1, 2, 3}, along[3] = {0, 0, 1}, up[3] = {0, 1, 0}, radius = 4.0;
  int line = 0, circle = 0, extruded = 0, revolved = 0, range = 0, ifail = 0;
  // The line runs through the origin along z and is extruded along y; the circle of radius 4 has y
  // as its axis and is turned about z. Different profiles make a mix-up of the two surfaces
  // visible.
  KI_crlicu(origin, along, &line, &ifail);
  KI_crcicu(origin, up, &radius, &circle, &ifail);
  const int option = 0, reals = KI_LIST_REALS, two = 2, none = 0;
  const double limits[2] = {0.5, 1.5};
  crexsu(&line, up, &option, &extruded, &ifail);
  // The kernel takes the range of the revolved surface as a list of its own: a list of reals is
  // made, the two limits are put into it, and its tag goes to the call. The upper limit, 1.5, is
  // looked up at the end.
  crlist(&reals, &range, &ifail);
  ptrlli(&range, &two, limits, &ifail);
  crrvsu(&circle, origin, along, &none, nullptr, &range, &revolved, &ifail);
  ASSERT_EQ(ifail, 0);
  const int body = zjhost::kernel::add_body();
  const double box[4] = {0, 1, 0, 1};
  zjhost::kernel::add_face(body, extruded, box);
  zjhost::kernel::add_face(body, revolved, box);
  const int form = 0;
  tag_t solid = NULL_TAG;
  es7003(&body, &form, &solid);
  pxsubb(&solid, &body, &ifail);
  ASSERT_EQ(ifail, 0);
  const std::string written = zjhost::text_form::write(part);
  EXPECT_NE(written.find("\"class\": 4007"), std::string::npos) << written;
  // Curve class 3002 is the circle, so this finds the profile of the revolved surface. The deep
  // indent is that of a member within a surface within a face, and it is part of what is compared.
  EXPECT_NE(written.find("\"profile\": {\n        \"class\": 3002"), std::string::npos) << written;

  zjhost::reset_all();
  const tag_t again = zjhost::text_form::read(written);
  EXPECT_EQ(zjhost::text_form::write(again), written);
  const tag_t read_solid = zjhost::rm::entities_of_type(zjhost::rm_part_of(again), 70).at(0);
  const std::vector<int> faces = zjhost::kernel::body_faces(zjhost::kernel::attached_body(read_solid));
  ASSERT_EQ(faces.size(), 2u);
  // The revolved surface was added second and so is faces[1]. Its profile is asked for through the
  // kernel's own call, which also shows that the surface read back is whole enough for the host to
  // use.
  const int surface = zjhost::kernel::face_surface_of(faces[1]);
  int profile = 0;
  ourvsu(&surface, &profile, &ifail);
  ASSERT_EQ(ifail, 0);
  const zjhost::kernel::CurveShape* c = zjhost::kernel::curve_shape(profile);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->class_token, KI_CLASS_CIRCLE);
  // A circle keeps its radius in major, and its centre is the origin given above, so the third
  // coordinate is 3. Together with the upper range limit these are numbers that no default of the
  // shape would give.
  EXPECT_EQ(c->major, 4.0);
  EXPECT_EQ(c->point[2], 3.0);
  EXPECT_EQ(zjhost::kernel::surface(surface)->range[1], 1.5);
}

// What a conversion does to a solid's body shows face by face.
TEST(TextForm, DiffShowsTheFacesOfAKernelBody) {
  // Takes a snapshot, adds a face to the body behind the solid and compares. The entity itself has
  // not changed in any other member, so the face must be the only line under it.
  const tag_t part = zjhost::text_form::read(R"({"version": 12, "entities": [{"id": 1, "type": 70,
      "kernel": {"faces": [{"surface": {"class": 4001}, "box": [0, 1, 0, 1]}]}}]})");
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  const tag_t solid = zjhost::rm::entities_of_part(zjhost::rm_part_of(part)).front();
  // Only the class is set; origin, axes, radius, range and bounds in the expected text are the
  // defaults of the shape. Whoever changes one of these has to change the text below as well.
  zjhost::kernel::SurfaceShape sphere;
  sphere.class_token = KI_CLASS_SPHERE;
  const double box[4] = {0, 1, 0, 2};
  zjhost::kernel::add_face(zjhost::kernel::attached_body(solid), zjhost::kernel::add_surface(sphere), box);
  // Face 1 is the same before and after and is not listed, while face 2 stands with a plus as new.
  // The break within the bounds comes from the writer, which wraps a long list, and is part of the
  // result.
  EXPECT_EQ(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)),
            "entity 1 -> 1 type 70 subtype 0\n"
            "  kernel face 2: + {\"surface\": {\"class\": 4004, \"origin\": [0.0, 0.0, 0.0], \"x\": [1.0, 0.0, 0.0], "
            "\"y\": [0.0, 1.0, 0.0], \"radius\": 1.0, \"range\": [0.0, 1.0, 0.0, 1.0], \"bounds\": [13735, 13735, 13735,\n"
            "      13735]}, \"box\": [0.0, 1.0, 0.0, 2.0]}\n");
}

// The host's title of an entity attribute goes back whether the host takes the
// attribute or refuses it.
TEST(TextForm, AnEntityAttributeTitleIsGivenBackWhenTheHostRefusesIt) {
  // Two attributes let the fault strike at the first, before anything was added, and at the
  // second, when one has been taken already.
  const std::string text = R"({"version": 30, "entities": [{"id": 1, "type": 60,
      "entity_attributes": [{"title": "A", "value": 1}, {"title": "B", "value": "b"}]}]})";
  // The number of live texts is noted before the first read and expected again after each one,
  // whether it succeeds or fails. A title that was not given back would raise it and show at the
  // first comparison that follows.
  const int texts = zjhost::rm::live_texts();
  zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::rm::live_texts(), texts);
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    // Makes the nth call of ES_add_attribute fail. The fault is cleared after the read, so a later
    // read in this test or another cannot run into it.
    zjhost::faults().raise("ES_add_attribute", 7770001, nth);
    EXPECT_THROW(zjhost::text_form::read(text), zjhost::text_form::Error);
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::rm::live_texts(), texts);
  }
}

// Entities keep their identity though a new one ahead of them moves their ids: only
// what changed in each is listed, under its ids before and after.
TEST(TextForm, DiffPairsEntitiesByIdentity) {
  // Sets up one entity that keeps its records, one that gets a name, one that is deleted, and an
  // object whose attribute changes. Entity 1 has two records that link to entity 2, whose id will
  // move.
  tag_t part = zjhost::text_form::read(R"({"version": 30, "entities": [
      {"id": 1, "type": 60, "name": "KEEP", "records": [{"code": 5, "records": [[1, {"tag": 2}], [2, {"tag": 2}]]}]},
      {"id": 2, "type": 60, "records": [{"code": 6, "records": [[7]]}]},
      {"id": 3, "type": 61, "name": "GONE"}],
    "objects": [{"id": 4, "class": "Orv::SFEM_generic_property", "attributes": {"Orv::SFEM_object::key_id": 1}}]})");
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  const std::vector<tag_t> old = zjhost::rm::entities_of_part(zjhost::rm_part_of(part));
  ASSERT_EQ(old.size(), 3u);
  const tag_t object = zjhost::all_object_tags().back();  // the part's one object, made last
  zjhost::rm::create_entity(zjhost::rm_part_of(part), 55, 2);  // written first: every id moves
  Orv::OM::UserObjectName::Set(old[1], "NEW");
  zjhost::rm::Record third;
  // The new record links to the entity that becomes id 3. Its line in the result shows the new id,
  // while the two older records with the same link are not listed: links are compared by what they
  // point to, not by the number written.
  third.elements = {zjhost::rm::Element::Int(3), zjhost::rm::Element::Tag(old[1])};
  zjhost::rm::add_record(old[0], 5, std::move(third), false);
  zjhost::rm::delete_entity(old[2]);
  zjhost::set_object_attribute(object, zjhost::find_attribute("Orv::SFEM_object", "key_id"), 2);
  // The version moves to 48 while revins stays at 30. It equalled the version before and was not
  // written; now it differs and appears as a new member, which is the last line of the result.
  zjhost::set_part_version(part, 48);
  // The created entity takes id 1, so 1 becomes 2 and 2 becomes 3. The object stays at 4 because
  // one entity came and one went. Entity 2 is shown without a name on its left side, as it had
  // none before.
  EXPECT_EQ(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)),
            "entity created -> 1 type 55 subtype 2\n"
            "  state: + 3\n"
            "entity 1 \"KEEP\" -> 2 type 60 subtype 0\n"
            "  record 5 changed\n"
            "    + [3, {\"tag\": 3}]\n"
            "entity 2 -> 3 \"NEW\" type 60 subtype 0\n"
            "  name: + \"NEW\"\n"
            "entity 3 \"GONE\" -> deleted type 61 subtype 0\n"
            "  state: - 3\n"
            "  name: - \"GONE\"\n"
            "object 4 -> 4 class Orv::SFEM_generic_property\n"
            "  attribute Orv::SFEM_object::key_id: 1 -> 2\n"
            "part version: 30 -> 48\n"
            "part revins: + 30\n");
  // A snapshot compared with itself gives an empty string, without any heading, so a caller can
  // test for no change with that alone.
  const zjhost::text_form::Snapshot now = zjhost::text_form::snapshot(part);
  EXPECT_EQ(zjhost::text_form::diff(now, now), "");
}

// The ids before are those of the text read (not the written order, which goes by
// record type), names stand beside the ids, what came with a merge is marked, a code
// shows the name registered for it, and CAM values and block bytes show one by one.
TEST(TextForm, DiffShowsTheIdsReadNamesMergesAndSingleValues) {
  // The name is registered before the part is read and appears in brackets behind the code in the
  // result. Code 5, which gets no name here, is shown by its number only.
  zjhost::rm::register_code(987701, zjhost::rm::CodeSpec{"test table"});
  // The ids are tens and the types are out of order, so the ids read, the order read and the order
  // written all differ. A result that used the wrong one of them would be seen at once.
  const tag_t part = zjhost::text_form::read(R"({"version": 47, "entities": [
      {"id": 10, "type": 60, "name": "TOP", "records": [{"code": 987701, "records": [[1, {"tag": 30}]]}]},
      {"id": 20, "type": 60, "name": "FRONT", "records": [{"code": 5, "records": [[7, {"tag": 10}]]}]},
      {"id": 30, "type": 25, "subtype": 2},
      {"id": 40, "type": 100, "subtype": 110, "class": "Orv::PMOP_pm", "cam": {"values": [
          {"index": 291, "kind": "int", "value": [120]}, {"index": 400, "kind": "real", "value": [0.25]}]}},
      {"id": 50, "type": 107, "subtype": 210, "blocks": {"contup": [[256, "010000000200000003"]]}}]})");
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  // The entities are looked up before anything changes. Within a type they come in the order read,
  // so TOP is at 0 and FRONT at 1; the calls below would move the places.
  const tag_t rm_part = zjhost::rm_part_of(part);
  const tag_t top = zjhost::rm::entities_of_type(rm_part, 60).at(0), front = zjhost::rm::entities_of_type(rm_part, 60).at(1);
  const tag_t old = zjhost::rm::entities_of_type(rm_part, 25).at(0);
  // The conversion: a record added, an entity gone, one made, a CAM value and block bytes changed.
  zjhost::rm::Record added;
  added.elements = {zjhost::rm::Element::Int(2), zjhost::rm::Element::Tag(old)};
  zjhost::rm::add_record(top, 987701, std::move(added), false);
  zjhost::rm::delete_entity(front);
  zjhost::rm::create_entity(rm_part, 55, 0);
  auto* op = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(zjhost::rm::entities_of_type(rm_part, 100).at(0)));
  ASSERT_NE(op, nullptr);
  // This is a copy, so changing it does nothing to the object until put_value stores it. Only
  // value 291 is touched, and 400 must not turn up in the result.
  Orv::ParamValue value = op->values_.at(291);
  value.ints = {40};
  zjhost::cam::put_value(op, 291, value);
  zjhost::GlobalBlock* block = zjhost::cam::entity_block(zjhost::rm::entities_of_type(rm_part, 107).at(0), "contup");
  // The diff shows a block in rows of eight bytes, named by the offset of the first. Byte 260 is
  // the fifth of row 256, where 02 becomes 2a; byte 340 is the fifth of row 336, where 00 becomes
  // ff. Byte 264 holds 03 before and after, so row 264 is left out.
  block->data()[260] = 0x2a;
  block->data()[340] = 0xff;
  // The merge.
  const zjhost::text_form::Snapshot before_merge = zjhost::text_form::snapshot(part);
  const tag_t merged = zjhost::rm::create_entity(rm_part, 56, 0);
  Orv::OM::UserObjectName::Set(merged, "M");

  const std::string diff = zjhost::text_form::diff(before, zjhost::text_form::snapshot(part), before_merge);
  // Entities that are there now come first, in written order, and the deleted one follows. Links
  // are shown with the ids of their own side: the added record points to id 1, which was 30 when
  // read, and the removed record still points to 10.
  EXPECT_EQ(diff,
            "entity created -> 2 type 55 subtype 0\n"
            "  state: + 3\n"
            "entity merged -> 3 \"M\" type 56 subtype 0\n"
            "  state: + 3\n"
            "  name: + \"M\"\n"
            "entity 10 \"TOP\" -> 4 type 60 subtype 0\n"
            "  record 987701 (test table) changed\n"
            "    + [2, {\"tag\": 1}]\n"
            "entity 40 -> 5 type 100 subtype 110\n"
            "  cam 291: 120 -> 40\n"
            "entity 50 -> 6 type 107 subtype 210\n"
            "  block contup 256: 0100000002000000 -> 010000002a000000\n"
            "  block contup 336: 0000000000000000 -> 00000000ff000000\n"
            "entity 20 \"FRONT\" -> deleted type 60 subtype 0\n"
            "  state: - 3\n"
            "  name: - \"FRONT\"\n"
            "  class: - \"VIEW_base\"\n"
            "  record 5 removed\n"
            "    - [7, {\"tag\": 10}]\n")
      << diff;
  // Without the snapshot of the merge, what is new is created.
  EXPECT_NE(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)).find("entity created -> 3 \"M\""),
            std::string::npos);
}

// Of an entity created or deleted only the members that hold something show: a display
// word of 0 does not.
TEST(TextForm, DiffOfACreatedOrDeletedEntityShowsOnlyWhatItHolds) {
  // The reader wants exactly 27 display words. The text starts with two of them and the loop adds
  // the 25 from word 3 to word 27, so only word 2 holds something.
  std::string words = "[0, 5";
  for (int w = 3; w <= 27; ++w) words += ", 0";
  words += "]";
  const tag_t part = zjhost::text_form::read(R"({"version": 30, "entities": [{"id": 1, "type": 2, "name": "GONE",
      "display": )" + words + "}]}");
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  zjhost::rm::delete_entity(zjhost::rm::entities_of_part(zjhost::rm_part_of(part)).at(0));
  // Words count from 1, so the 5 in second place is word 2. The other 26 are 0 and give no line,
  // though they are present in the snapshot of the entity.
  EXPECT_EQ(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)),
            "entity 1 \"GONE\" -> deleted type 2 subtype 0\n"
            "  state: - 3\n"
            "  name: - \"GONE\"\n"
            "  display word 2: - 5\n");
}

// A CAM object's dialog item list is written only from records that hold it whole: a
// text record without its text, or a code that is no integer, shows no list, and the
// writer asks the host for nothing it would refuse (nothing is logged as a misuse).
TEST(TextForm, DialogItemListOnlyFromWholeRecords) {
  // Each row gives the text records and the code records of one dialog list. Two rows are broken
  // in a different half each; the third shows that the same setup does give a list when both
  // halves are whole.
  const char* cases[][2] = {
      {"[[]]", "[[1001], [2007]]"},             // the text record is empty
      {"[[\"A\"]]", "[[1001], [\"B\"]]"},   // a code is a text
      {"[[\"A\"]]", "[[1001], [2007]]"},      // whole: the list is written
  };
  for (const auto& [texts, codes] : cases) {
    SCOPED_TRACE(std::string(texts) + " " + codes);
    // A misuse is looked for in the system log, so the log is emptied for each row. Without that,
    // a line left by an earlier row or test would fail this one.
    zjhost::testing::reset();
    zjhost::set_strict(false);
    zjhost::clear_system_log();
    const tag_t part = zjhost::text_form::read(std::string(R"({"version": 48, "entities": [{"id": 1, "type": 100,
        "subtype": 210, "class": "Orv::SCOPR", "cam": {"type_code": 210}, "records": [{"code": "#1712", "records": )") +
                                               texts + R"(}, {"code": "#1710", "records": )" + codes + "}]}]}");
    const std::string written = zjhost::text_form::write(part);
    EXPECT_EQ(zjhost::system_log().find("host misuse"), std::string::npos) << zjhost::system_log();
    // The list must be there exactly when both halves are those of the whole row. The values are
    // wrapped in std::string because they are bare character pointers, which would otherwise be
    // compared by address.
    EXPECT_EQ(written.find("\"items\"") != std::string::npos, std::string(codes) == "[[1001], [2007]]" &&
                                                                    std::string(texts) == "[[\"A\"]]")
        << written;
  }
}

// This form of diff takes two plain texts and works line by line. The changed line b gives its old
// form, then its new one, d is only added, and the equal lines a and c are left out, with no
// context shown round a change.
TEST(TextForm, DiffShowsOnlyChangedLines) {
  EXPECT_EQ(zjhost::text_form::diff("a\nb\nc\n", "a\nb\nc\n"), "");
  EXPECT_EQ(zjhost::text_form::diff("a\nb\nc\n", "a\nx\nc\nd\n"), "-b\n+x\n+d\n");
}

}  // namespace
