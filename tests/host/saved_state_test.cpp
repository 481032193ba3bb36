// Members a family keeps beside the part: the text form writes each that holds
// something, reads it back after every entity is made (so a link may name any of
// them), and refuses a value its reader cannot take, naming the place.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "refusal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::saved::json;

// What a family of this test keeps: per entity a number, a text and a link; per part
// a number.
struct Kept {
  int number = 0;
  std::string label;
  tag_t other = NULL_TAG;
};
// The map lives inside the function, so it is built on the first call and is there for whichever
// hook or codec asks first, whatever the order of static initialisation.
std::map<tag_t, Kept>& kept() {
  static std::map<tag_t, Kept> k;
  return k;
}
std::map<tag_t, int>& part_numbers() {
  static std::map<tag_t, int> p;
  return p;
}

// Forgotten with everything else between tests, as a family's own state is.
const bool kRegistered =
    (zjhost::register_reset_hook("saved state test",
                                 [] {
                                   kept().clear();
                                   part_numbers().clear();
                                 }),
     true) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"test_kept",
         [](tag_t t, const zjhost::saved::Codec& c) -> json {
           // Uses find because operator[] would add an empty entry, and a mere write would then
           // change what is kept. An entity without an entry answers null, so nothing is written
           // for it.
           auto it = kept().find(t);
           if (it == kept().end()) return nullptr;
           return json{{"number", it->second.number}, {"label", c.text(it->second.label)},
                       {"other", c.link(it->second.other)}};
         },
         [](tag_t t, const json& v, const zjhost::saved::Codec& c) {
           // Lists the permitted members, so an extra one such as x in the refusal cases is turned
           // down here; one that is missing makes at() throw on the next line.
           zjhost::saved::as_object(v, {"number", "label", "other"}, "test_kept");
           // Assignment evaluates its right side first, so all three values are read before
           // kept()[t] can add an entry. A reader that throws therefore leaves no half-filled
           // entry behind.
           kept()[t] = {zjhost::saved::as_int(v.at("number"), "number"), c.text(v.at("label")), c.tag(v.at("other"))};
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part,
                              {"test_part_number",
                               [](tag_t t, const zjhost::saved::Codec&) -> json {
                                 auto it = part_numbers().find(t);
                                 return it == part_numbers().end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& v, const zjhost::saved::Codec&) {
                                 part_numbers()[t] = zjhost::saved::as_int(v, "test_part_number");
                               }});

TEST(SavedState, MembersKeptBesideThePartRoundTripWithTheirLinks) {
  ASSERT_TRUE(kRegistered);
  const std::string text = R"({"version": 48, "test_part_number": 7, "entities": [
    {"id": 1, "type": 2, "test_kept": {"number": 5, "label": "A\u0001", "other": {"tag": 2}}},
    {"id": 2, "type": 3}]})";
  tag_t part = zjhost::text_form::read(text);
  ASSERT_EQ(part_numbers()[part], 7);
  ASSERT_EQ(kept().size(), 1u);
  const auto& [first, k] = *kept().begin();
  EXPECT_EQ(k.number, 5);
  EXPECT_EQ(k.label, std::string("A\x01"));
  EXPECT_EQ(zjhost::rm::find_entity(k.other)->type(), 3);
  EXPECT_EQ(zjhost::rm::find_entity(first)->type(), 2);

  const std::string written = zjhost::text_form::write(part);
  EXPECT_NE(written.find("\"test_part_number\": 7"), std::string::npos);
  EXPECT_NE(written.find("\"test_kept\""), std::string::npos);
  tag_t again = zjhost::text_form::read(written);
  // Nothing is reset before the second read, so both parts exist at once and their entities have
  // different tags. Equal text shows that the written form does not depend on the tags of the
  // session.
  EXPECT_EQ(zjhost::text_form::write(again), written);
}

TEST(SavedState, AValueItsReaderCannotTakeIsRefusedWithItsPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id": 1, "type": 2, "test_kept": {"number": "5", "label": "A", "other": {"tag": 0}}})",
       "entity 1 test_kept: number must be an integer"},
      {R"({"id": 1, "type": 2, "test_kept": {"number": 5, "label": 3, "other": {"tag": 0}}})",
       "entity 1 test_kept"},
      {R"({"id": 1, "type": 2, "test_kept": {"number": 5, "label": "A", "other": {"tag": 9}}})",
       "link to id 9, which is not in the part"},
      {R"({"id": 1, "type": 2, "test_kept": {"number": 5, "label": "A", "other": {"tag": 0}, "x": 1}})",
       "unknown member \"x\""},
      {R"({"id": 1, "type": 2, "test_kept_too": 1})", "entity 1: unknown member \"test_kept_too\""},
  };
  for (const auto& [entity, message] : cases) {
    SCOPED_TRACE(entity);
    // Each case is a single entity, completed here to a whole part; the message is then looked for
    // anywhere in the refusal, so a case may give only the piece that matters.
    const std::string why = refusal(std::string(R"({"version": 48, "entities": [)") + entity + "]}");
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

}  // namespace
