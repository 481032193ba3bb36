// How deep a part in the text form may nest: a text nested deeper than any shape the
// writer gives is refused with one line while it is parsed, however deep it goes, and
// the deepest shapes the writer gives read back. A long list or an object of many
// members is parsed in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

// `head`, then `n` lists one in another (objects when `objects`), then `tail`.
std::string nested(const std::string& head, std::size_t n, const std::string& tail, bool objects = false) {
  std::string text = head;
  for (std::size_t i = 0; i < n; ++i) text += objects ? "{\"a\": " : "[";
  if (objects) text += "0";
  text.append(n, objects ? '}' : ']');
  return text + tail;
}

// How many lists and objects a value holds one in another (itself included).
int depth(const nlohmann::ordered_json& j) {
  if (!j.is_structured()) return 0;
  int deepest = 0;
  for (const auto& v : j) deepest = std::max(deepest, depth(v));
  return deepest + 1;
}

TEST(TextFormNesting, ATextNestedDeeperThanAPartIsRefusedWithOneLine) {
  const std::string part = R"({"version": 48, "x": )";
  const std::string entity = R"({"version": 48, "entities": [{"id": 1, "type": 60, "view_settings": )";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      // 256 levels with the part's own object: the bound lets it through to the reader
      {nested(part, 255, "}"), "part: unknown member \"x\""},
      {nested(part, 256, "}"), "part: nested deeper than 256 levels at line 1, column 277"},
      {nested(part, 256, "}", true), "part: nested deeper than 256 levels at line 1, column 1552"},
      {nested(part, 100000, ", \"y\": 1}"), "part: nested deeper than 256 levels at line 1, column 277"},
      {nested(entity, 1000000, "}]}"), "part: nested deeper than 256 levels at line 1, column 322"},
      // the first fault met is told: the text cut short deep down, a fault above it
      {nested("{\"version\": 48, \"x\": \"[{\\\"\", \"y\":\n", 1000000, "").substr(0, 500000),
       "part: nested deeper than 256 levels at line 2, column 256"},
      {nested("{\"version\": 48 \"x\": ", 1000000, "}"),
       "not valid JSON at line 1, column 18: a ',' or '}' is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const std::size_t parts_before = zjhost::all_parts().size();
    const auto start = std::chrono::steady_clock::now();
    try {
      zjhost::text_form::read(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const zjhost::text_form::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(zjhost::all_parts().size(), parts_before);
  }
}

// The bound costs nothing per value: a list of 200,000 objects is parsed in one pass,
// where a parse that looked back over the list as each object closed took minutes.
TEST(TextFormNesting, AListOfManyObjectsIsReadInOnePass) {
  std::string text = R"({"version": 48, "x": [{})";
  for (int i = 1; i < 200000; ++i) text += ", {}";
  text += "]}";
  const auto start = std::chrono::steady_clock::now();
  try {
    zjhost::text_form::read(text);
    ADD_FAILURE() << "accepted";
  } catch (const zjhost::text_form::Error& e) {
    EXPECT_EQ(std::string(e.what()), "part: unknown member \"x\"");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// An object's members keep the order given, and a member named twice is refused, naming
// it, in a small object as in one of many members, whose members are found by name
// without a search: 200,000 members took minutes.
TEST(TextFormNesting, AnObjectOfManyMembersKeepsTheirOrderAndReadsInOnePass) {
  // The part's annotation settings: `count` members "s<i>": 0, those at a place of `at`
  // given there instead.
  auto part = [](std::size_t count, const std::map<std::size_t, std::string>& at) {
    std::string text = R"({"version": 48, "annotation_settings": {)";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ", ";
      const auto given = at.find(i);
      text += given != at.end() ? given->second : "\"s" + std::to_string(i) + "\": 0";
    }
    return text + "}}";
  };
  struct Case {
    const char* name;
    std::size_t count;
    std::map<std::size_t, std::string> at;
    std::string message;  // empty: read, setting s7 then holds 2.5
  };
  const Case cases[] = {
      {"the members keep their order", 40, {{25, R"("b": "no")"}, {30, R"("a": "no")"}},
       "annotation_settings: setting b is no number"},
      {"twice, first among the first few", 40, {{3, R"("x": 0)"}, {25, R"("b": "no")"}, {35, R"("x": "no")"}},
       "annotation_settings: member \"x\" given twice"},
      {"twice, first further on", 40, {{20, R"("x": 0)"}, {25, R"("b": "no")"}, {35, R"("x": "no")"}},
       "annotation_settings: member \"x\" given twice"},
      {"twice, the last value sound", 40, {{20, R"("b": "no")"}, {30, R"("b": 1)"}, {35, R"("c": "no")"}},
       "annotation_settings: member \"b\" given twice"},
      {"many members", 200000, {{150000, R"("b": "no")"}, {190000, R"("a": "no")"}, {199999, R"("s5": "no")"}},
       "annotation_settings: member \"s5\" given twice"},
      {"many members, one wrong", 200000, {{150000, R"("b": "no")"}, {190000, R"("a": "no")"}},
       "annotation_settings: setting b is no number"},
      {"many members read", 200000, {{7, R"("s7": 2.5)"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = part(c.count, c.at);
    const auto start = std::chrono::steady_clock::now();
    try {
      const tag_t read = zjhost::text_form::read(text);
      EXPECT_EQ(c.message, "") << "accepted";
      const auto& settings = zjhost::annot::settings(read);
      EXPECT_EQ(settings.size(), c.count);
      EXPECT_EQ(settings.count("s7") == 1 ? settings.at("s7") : 0.0, 2.5);
    } catch (const zjhost::text_form::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

// The deepest shapes the writer gives lie eleven levels down: a record's complex record
// with an attribute of integers or bytes; a kernel body's surface profile lies nine down,
// and the members families keep beside the part no deeper. They read back, far above the
// bound.
TEST(TextFormNesting, TheDeepestShapesTheWriterGivesReadBack) {
  const std::string text = R"({
    "version": 40,
    "entities": [
      {"id": 1, "type": 209, "records": [{"code": "#1750", "records": [
        {"complex": {"class": 1055654, "value": 0, "attributes": {
          "RPMODS::ints": {"ints": [1, 2, 3, 4, 5, 6]}, "RPMODS::stitle": {"bytes": "ff00"}}},
         "elements": []}]}]},
      {"id": 2, "type": 70, "kernel": {"faces": [{"surface": {"class": 4010, "origin": [0, 0, 0],
          "profile": {"class": 3001, "point": [1, 0, 0], "axis": [0, 0, 1]}}}]}}]})";
  const std::string written = zjhost::text_form::write(zjhost::text_form::read(text));
  EXPECT_EQ(depth(nlohmann::ordered_json::parse(written)), 11) << written;
  zjhost::reset_all();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(written)), written);
}

}  // namespace
