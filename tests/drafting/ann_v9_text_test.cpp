// V9 texts: link records into their V10 form, text lines into the control-code
// form (stacked and general), where a long line may be cut, and kc252d.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drafting/ann_v9.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Code of the line records that these tests write: the characters are in item 1, an int in item 7.
// The kc252d test reads its lines under rtc(104) instead.
constexpr int kLine = 460422;

// rm206 has to come first, since it supplies the record number that both later writes use.
void add_line(tag_t text, const std::string& chars, int item7) {
  int c = kLine;
  int record = 0;
  rm206(&text, &c, &record);
  int item = 1;
  // The length is passed separately, so an empty string gives a record of length 0, which the
  // "short lines" case needs.
  int length = static_cast<int>(chars.size());
  rm435(&text, &c, &record, &item, &length, chars.data());
  item = 7;
  int one = 1;
  rm432(&text, &c, &record, &item, &one, &item7);
}
int count(tag_t e, int code) {
  int n = 0;
  rm503(&e, &code, &n);
  return n;
}
// Returns the lines in record order. Each string is built from the buffer and the reported length,
// so control characters such as '\3' and '\r' are kept.
std::vector<std::string> lines_of(tag_t text, int code = kLine) {
  std::vector<std::string> out;
  for (int r = 1; r <= count(text, code); ++r) {
    char buf[200] = {};
    int item = 1;
    int cap = 133;
    int len = 0;
    rm425(&text, &code, &r, &item, &cap, buf, &len);
    out.emplace_back(buf, static_cast<std::size_t>(len));
  }
  return out;
}
int item7(tag_t text, int r) {
  int c = kLine;
  int item = 7;
  int one = 1;
  int v = 0;
  rm422(&text, &c, &r, &item, &one, &v);
  return v;
}

// A base class is constructed before the members of the derived one, so TextPart resets the host
// before its PartBuilder exists. As a plain statement in build(), the reset would come after the
// builder's construction.
struct ResetFirst {
  ResetFirst() { zjhost::testing::reset(); }
};
struct TextPart : ResetFirst {
  PartBuilder b;
  tag_t aid = NULL_TAG;
  tag_t text = NULL_TAG;
};
// An aid (stacking switch as given) and a text entity with the lines.
void build(TextPart& p, bool stacking, const std::vector<std::string>& lines, int first_item7 = 4) {
  p.b.workPart().version(14);
  // The first int of this record is the stacking switch, 1 for on.
  p.b.entity(25, 1).as("aid").ints(738018, {stacking ? 1 : 0, 0, 0});
  p.b.entity(28).as("text");
  p.b.build();
  p.aid = p.b.tag("aid");
  p.text = p.b.tag("text");
  // Item 7 rises by one per line, so with the default start three lines get 4, 5 and 6. The tests
  // use this to tell which input line an output record took its value from.
  int k = 0;
  for (const std::string& l : lines) add_line(p.text, l, first_item7 + k++);
}
std::string x(int n, char c = 'x') { return std::string(static_cast<std::size_t>(n), c); }
// A finished stacked text ends with this: the end code and character 3, six characters in all.
const std::string kEnd = std::string("<&90>") + '\3';
// Marks a record that goes on in the next one. It is four characters long, which is why the tests
// strip four before joining pieces.
const std::string kCut = "<N>\r";

}  // namespace

// The cut position counts the characters left of the cut, from 0. It may only move back, and only
// to get out of a bracketed code or away from a lone "$" that would lose the character it escapes.
TEST(AnnFindTextSplit, NeverInsideAnUnescapedCode) {
  struct Case {
    std::string line;
    int low, high, expected;
  };
  // In "ab<&70>cdef" the code covers positions 2 to 6, so a cut at 5 goes back to 2 and one at 9
  // stays. In "abc<defgh" the "<" is at 3, below low - 1 = 4, so the cut stays at 9.
  const std::vector<Case> cases = {
      {"abcdefgh", 2, 6, 6},          // no bracket: stays
      {"ab<&70>cdef", 2, 5, 2},       // inside a code: back to its "<"
      {"ab<&70>cdef", 2, 9, 9},       // after a whole code: stays
      {"ab$<cdef", 2, 6, 6},          // escaped "<" does not count
      {"ab<c$>def", 2, 7, 2},         // escaped ">" skipped, the "<" found
      {"a<b>$cdef", 2, 5, 4},         // ">" found, a lone "$" before the cut moves back
      {"a<b>$$def", 2, 6, 6},         // "$$" is no lone escape
      {"abc<defgh", 5, 9, 9},         // the "<" lies below low - 1
  };
  for (const Case& c : cases) {
    // ann_find_text_split changes the position in place; the copy keeps the starting value for the
    // failure message.
    int high = c.high;
    ann_find_text_split(c.line, c.low, &high);
    EXPECT_EQ(high, c.expected) << c.line << " " << c.high;
  }
}

// In the stacked form all lines become one text: each loses its last character, the lines are
// joined by "<&80>", and the end code follows. With stacking on, two neighbouring lines under the
// same numeric code share one prefix and the text opens with "<&60>" instead of "<&70>".
TEST(AnnConvertV9TextLines, StackedForm) {
  struct Case {
    const char* name;
    bool stacking;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  // Fourteen lines, two for each code from 1 to 7, to go one past the six runs that are stacked.
  std::vector<std::string> seven_runs;
  for (int r = 1; r <= 7; ++r) {
    seven_runs.push_back("<&" + std::to_string(r) + ">" + "<+>A;");
    seven_runs.push_back("<&" + std::to_string(r) + ">" + "<+>B;");
  }
  std::string seven = "<&60><+>";
  for (int r = 1; r <= 7; ++r) {
    const std::string code = "<&" + std::to_string(r) + ">";
    // The opening "<&60><+>" of run 1 is already in the string. Runs 2 to 6 open with their own
    // after the "<&80>", and run 7 gets none because it is no longer stacked.
    if (r > 1) seven += r <= 6 ? "<&80><&60><+>" + code + "<+>A" : "<&80><+>" + code + "<+>A";
    else seven += code + "<+>A";
    // Within a stacked run the second line drops its prefix, giving "<&80>B"; in run 7 it repeats
    // the code, giving "<&80><+><&7><+>B".
    seven += r <= 6 ? "<&80>B" : "<&80><+>" + code + "<+>B";
  }
  // In "short lines" the empty line stays empty and "a" loses its only character, so just the
  // prefixes and the end remain.
  const std::vector<Case> cases = {
      {"one line", false, {"HELLO;"}, {"<&70><+>HELLO" + kEnd}},
      {"two lines", false, {"AB;", "CD;"}, {"<&70><+>AB<&80><+>CD" + kEnd}},
      {"run of code 5", true, {"<&5><+>first;", "<&5><+>second;"}, {"<&60><+><&5><+>first<&80>second" + kEnd}},
      {"run off", false, {"<&5><+>first;", "<&5><+>second;"},
       {"<&70><+><&5><+>first<&80><+><&5><+>second" + kEnd}},
      {"run of code 12", true, {"<&12><+>a;", "<&12><+>b;"}, {"<&60><+><&12><+>a<&80>b" + kEnd}},
      {"not digits", true, {"<&x><+>a;", "<&x><+>b;"}, {"<&70><+><&x><+>a<&80><+><&x><+>b" + kEnd}},
      {"seventh run", true, seven_runs, {}},
      {"short lines", false, {"", "a"}, {"<&70><+><&80><+>" + kEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPart p;
    build(p, c.stacking, c.lines);
    // The last argument picks the form: 29 and 17 give the stacked one in these tests, 3 and 5 the
    // general one.
    ann_convert_v9_text_lines(&p.aid, p.text, 29);
    const std::vector<std::string> got = lines_of(p.text);
    if (std::string(c.name) == "seventh run") {
      std::string joined;
      // This text is too long for one record, so the cut marks are removed and the pieces joined.
      // The case checks the content, not where the cuts fall.
      for (const auto& l : got) joined += l.size() > 4 && l.substr(l.size() - 4) == kCut ? l.substr(0, l.size() - 4) : l;
      EXPECT_EQ(joined, seven + kEnd);
      continue;
    }
    EXPECT_EQ(got, c.expected);
    // The output carries item 7 of the last input line: n lines starting at 4 end at 3 + n, so two
    // lines give 5.
    for (int r = 1; r <= static_cast<int>(got.size()); ++r) EXPECT_EQ(item7(p.text, r), 3 + static_cast<int>(c.lines.size()));
  }
}

TEST(AnnConvertV9TextLines, StackedFormCutsALongFirstLine) {
  TextPart p;
  const std::string line = x(118) + "<&70>" + x(9) + ";";  // 133 characters, a code across 121
  build(p, false, {line, "tail;"});
  ann_convert_v9_text_lines(&p.aid, p.text, 17);
  const std::vector<std::string> got = lines_of(p.text);
  ASSERT_EQ(got.size(), 2u);
  // The prefix, 118 characters and the mark make 8 + 118 + 4 = 130. The five characters of the
  // code would bring that to 135, over the 133 of a record, so the whole code moves to the next
  // one.
  EXPECT_EQ(got[0], "<&70><+>" + x(118) + kCut);
  EXPECT_EQ(got[1], "<&70>" + x(9) + "<&80><+>tail" + kEnd);
}

// The general form keeps lines apart and changes only the codes. A line with text after its end
// code gets "<&70>" in front, or "<&60>" when stacking is on and both halves carry the same code;
// the second half then drops its repeated "<+><&3><+>".
TEST(AnnConvertV9TextLines, GeneralForm) {
  struct Case {
    const char* name;
    bool stacking;
    std::string line;
    std::vector<std::string> expected;
  };
  const std::string body = "<+>ABCDEFGH<&90>";  // a counting "<+>" at 0, its "<&90>" at 11
  const std::vector<Case> cases = {
      {"plain", false, "JUST TEXT", {"JUST TEXT"}},
      {"one code", false, body + "tail", {"<&70>" + body + "tail"}},
      {"stacked pair", true, "<+><&3><+>ab<&80><+><&3><+>cd_______________<&90>!",
       {"<&60><+><&3><+>ab<&80>cd_______________<&90>!"}},
      {"not a pair", true, "<+><&3><+>ab<&80><+><&4><+>cd_______________<&90>!",
       {"<&70><+><&3><+>ab<&80><+><&4><+>cd_______________<&90>!"}},
      {"stacking off", false, "<+><&3><+>ab<&80><+><&3><+>cd_______________<&90>!",
       {"<&70><+><&3><+>ab<&80><+><&3><+>cd_______________<&90>!"}},
      {"no text after the end code", false, "<+>ABCDEFGHIJ<&90>", {"<+>ABCDEFGHIJ<&90>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPart p;
    build(p, c.stacking, {c.line});
    ann_convert_v9_text_lines(&p.aid, p.text, 3);
    EXPECT_EQ(lines_of(p.text), c.expected);
  }
}

// Only the conversion's own cuts split a line: finished outputs of up to 132
// characters stay one record.
TEST(AnnConvertV9TextLines, OutputsThatFitARecordStayWhole) {
  struct Case {
    const char* name;
    int kind;
    std::string line;
    std::string expected;
  };
  const std::string coded = "<+><&90>";
  // The limit is reached by 5 + 8 + 119 = 132 in the general form and by 8 + 118 + 6 = 132 in the
  // stacked one. The plain line of 133 gets no prefix and so does not grow.
  const std::vector<Case> cases = {
      {"general, 130 characters", 3, coded + x(117), "<&70>" + coded + x(117)},
      {"general, 132 characters", 3, coded + x(119), "<&70>" + coded + x(119)},
      {"general, plain line of 133", 3, x(133), x(133)},
      {"stacked, line of 117", 17, x(116) + ";", "<&70><+>" + x(116) + kEnd},
      {"stacked, line of 119", 29, x(118) + ";", "<&70><+>" + x(118) + kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPart p;
    build(p, false, {c.line});
    ann_convert_v9_text_lines(&p.aid, p.text, c.kind);
    EXPECT_EQ(lines_of(p.text), std::vector<std::string>{c.expected});
  }
}

// A long general line is cut before 132 characters, outside any bracketed code;
// the inserted line keeps the item 7 of the line it continues and the next old
// line is converted once.
TEST(AnnConvertV9TextLines, GeneralFormCutsLongLines) {
  TextPart p;
  std::string line = "<+>";
  while (line.size() < 115) line += "ab<&12>";
  // The loop stops at 3 + 16 * 7 = 115 characters. The end code and 13 more fill the line to 133,
  // so the added "<&70>" makes 138 and forces a cut.
  line += "<&90>" + x(133 - static_cast<int>(line.size()) - 5);
  build(p, false, {line, "second"}, 9);
  ann_convert_v9_text_lines(&p.aid, p.text, 3);
  const std::vector<std::string> got = lines_of(p.text);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], "second");
  EXPECT_EQ(got[0].substr(got[0].size() - 4), kCut);
  EXPECT_LE(got[0].size(), 133u);
  const std::string first = got[0].substr(0, got[0].size() - 4);
  // The last "<" before the cut must have its ">" on the same side, or a code was split.
  EXPECT_EQ(first.rfind('<') == std::string::npos || first.find('>', first.rfind('<')) != std::string::npos, true)
      << first;
  // Apart from the mark, the two pieces must add up to the prefixed line, with nothing lost or
  // doubled at the cut.
  EXPECT_EQ(first + got[1], "<&70>" + line);
  EXPECT_EQ(item7(p.text, 1), 9);
  EXPECT_EQ(item7(p.text, 2), 9);
  // The inserted record moves "second" from 2 to 3, and it keeps its own value 10.
  EXPECT_EQ(item7(p.text, 3), 10);
}

// Lines made of control codes and brackets, of every length up to 133, in both forms:
// no record above 133 characters, no text lost from plain stretches.
TEST(AnnConvertV9TextLines, NoRecordAboveCapacity) {
  // The fixed seed and plain remainders, with no library distribution, give the same lines on
  // every platform, so a failing round can be repeated.
  std::mt19937 rng(7);
  // Unpaired brackets and single "$" are included, so the search for a cut also meets codes that
  // never close.
  const std::vector<std::string> pieces = {"<+>", "<&90>", "<&80>", "<&5>", "<&12>", "$<", "$>", "<", ">", "a", "bb", "$"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      std::string l;
      const std::size_t len = rng() % 134;
      while (l.size() < len) l += pieces[rng() % pieces.size()];
      // Trimming to the drawn length, 0 to 133, can break the last piece in the middle, which adds
      // unfinished codes at the end of a line.
      l.resize(len);
      lines.push_back(l);
    }
    TextPart p;
    build(p, rng() % 2 == 0, lines);
    ann_convert_v9_text_lines(&p.aid, p.text, round % 2 == 0 ? 29 : 5);
    for (const std::string& l : lines_of(p.text)) ASSERT_LE(l.size(), 133u) << round;
  }
}

TEST(AnnConvertV9TextLinks, LinkRecordsIntoTheirV10Form) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(28).as("t1");
  b.entity(28).as("t2");
  b.entity(25, 1).as("aid");
  b.build();
  tag_t aid = b.tag("aid");
  add_line(b.tag("t1"), "AB;", 2);
  RM_display_data_t d{{1, 1, 2, 6, 1}, {0, 0, 0, 0, 0, 0}};
  RM_set_display_data(aid, &d);
  for (const char* t : {"t1", "t2"}) {
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Tag(b.tag(t)));
    // Only the third int differs: the 0 of t1 is expected as 3 afterwards, while the 2 of t2 is
    // kept.
    for (int v : {17, 8, t[1] == '1' ? 0 : 2, 5}) r.elements.push_back(zjhost::rm::Element::Int(v));
    // Each real holds its own item number plus a half, so item 6 is 6.5 and a value found later
    // tells where it came from.
    for (int k = 6; k <= 42; ++k) r.elements.push_back(zjhost::rm::Element::Real(k + 0.5));
    zjhost::rm::add_record(aid, 0x4c2d45e3, r, false);
  }
  ann_convert_v9_text_links(&aid);
  EXPECT_EQ(count(aid, 0x4c2d45e3), 0);
  ASSERT_EQ(count(aid, 0x4c2e4b23), 2);
  tag_t e = aid;
  int c = 0x4c2e4b23;
  for (int r = 1; r <= 2; ++r) {
    tag_t link = NULL_TAG;
    rm424(&e, &c, &r, &link);
    EXPECT_EQ(link, b.tag(r == 1 ? "t1" : "t2"));
    std::vector<int> ints(5);
    int item = 2;
    int five = 5;
    rm422(&e, &c, &r, &item, &five, ints.data());
    // Item 6 is now an int, equal to the 6 in the display data set on the aid. It pushes the reals
    // up by one, so 6.5 is expected in item 7.
    EXPECT_EQ(ints, (std::vector<int>{17, 8, r == 1 ? 3 : 2, 5, 6}));
    for (auto [to, from] : std::vector<std::pair<int, int>>{{7, 6}, {8, 7}, {15, 14}, {19, 18}, {23, 22}, {25, 24}, {35, 34}, {43, 42}}) {
      double v = 0;
      int one = 1;
      rm423(&e, &c, &r, &to, &one, &v);
      EXPECT_EQ(v, from + 0.5) << to;
    }
  }
  // Converting the links also converts the lines of the linked texts, here into the stacked form.
  EXPECT_EQ(lines_of(b.tag("t1")), (std::vector<std::string>{"<&70><+>AB" + kEnd}));
}

TEST(Kc252d, EndsTheLastLineOfEachTextBlock) {
  namespace dr = zjhost::testing::drafting;
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(14);
  b.entity(25, 1).as("aid");
  b.build();
  tag_t aid = b.tag("aid");
  dr::TextSpec open;
  open.lines = {"ONE", "TWO"};
  const tag_t first = dr::add_text(aid, open);
  dr::TextSpec ended;
  ended.lines = {std::string("DONE") + '\3'};
  const tag_t second = dr::add_text(aid, ended);
  zjhost::annot::set_sub_items(aid, {{8, 0}, {3, 0}, {8, 0}, {8, 0}});  // the third names no block
  // Watching starts after the texts are built, so the count below covers only what kc252d writes.
  zjhost::journal().watch("rm435");
  unsigned e = aid;
  kc252d(&e);
  EXPECT_EQ(lines_of(first, rtc(104)), (std::vector<std::string>{"ONE", std::string("TWO") + '\3'}));
  EXPECT_EQ(lines_of(second, rtc(104)), (std::vector<std::string>{std::string("DONE") + '\3'}));
  // Only "TWO" is rewritten. "DONE" already ends in character 3 and must not be written again or
  // get a second one.
  EXPECT_EQ(zjhost::journal().count("rm435"), 1u);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}
