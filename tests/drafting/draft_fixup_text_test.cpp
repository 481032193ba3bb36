// The annotation text fixes of the drafting fix-up pass: option words, release tests
// on the save history, control-sequence rewriting per flag, and the splitting of lines
// grown past a text record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drafting/draft_fixup.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::ScopedEnv;
namespace drafting = zjhost::testing::drafting;
namespace vd = varnel::drafting;

// Writes flag 0 leftmost, so "00000011" means flags 6 and 7. It also checks that the return value
// is true exactly when at least one flag is set.
std::string flag_string(int version) {
  bool flags[vd::kTextFixFlags];
  bool any = vd::ann_text_fix_flags(version, flags);
  std::string s;
  for (bool f : flags) s.push_back(f ? '1' : '0');
  EXPECT_EQ(any, s.find('1') != std::string::npos);
  return s;
}

// The lines of every text block of an entity, block after block.
std::vector<std::string> lines_of(tag_t tag) {
  // Blocks and lines are both numbered from 1.
  std::vector<std::string> out;
  int blocks = ANN_TEXT_ask_text_block_count(tag);
  for (int b = 1; b <= blocks; ++b) {
    int n = ANN_TEXT_ask_line_count(tag, b);
    for (int l = 1; l <= n; ++l) {
      tag_t block = NULL_TAG;
      char* text = nullptr;
      ANN_TEXT_ask_text_data(tag, b, l, &block, &text);
      // A null text counts as an empty line. The string takes its copy before SM_free releases the
      // text.
      out.emplace_back(text == nullptr ? "" : text);
      SM_free(text);
    }
  }
  return out;
}

// Owns the history list for one scope, so it is released even when a failed ASSERT leaves the test
// early.
struct History {
  PART_history_list_t list = nullptr;
  explicit History(tag_t part) { list = PART_ask_history_of_part(part, PART_create_history_list()); }
  ~History() { PART_delete_history_list(list); }
};

TEST(DraftFixupText, OptionWordsAndVersionRulesGiveTheFlags) {
  // With no option, version 20 gives flags 0, 2 and 7 and version 34 just flag 7. Some words
  // depend on the version too: remove_tabs sets flag 6 at 34 but not at 20, and n_in_control_char
  // sets flag 3 at 20 but not at 34.
  struct Case {
    const char* value;  // null: unset
    const char* at20;
    const char* at34;
  };
  // Words match in upper or lower case but must stand alone between separators such as a comma,
  // space or tab, so xremove_tabs and _remove_tabs give nothing. A failed match does not end the
  // search: remove_tabs after foo_remove_tabs still sets flag 6.
  const Case cases[] = {
      {nullptr, "10100001", "00000001"},
      {"Remove_Tabs,n_in_control_char", "10110001", "00000011"},
      {"xremove_tabs", "10100001", "00000001"},
      {"_remove_tabs n_in_control_charx", "10100001", "00000001"},
      {"foo_remove_tabs remove_tabs", "10100001", "00000011"},
      {"V13_2_LINE_SPACING\tomit_txtyp_17_fix, omit_v16_under_over_fix", "11101101", "00001101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    ScopedEnv env("ZJII_USE_ANNOTATION_FIXES", c.value);
    // The caches are reset after each change of the variable, so that the flags come from the new
    // option.
    varnel::reset_process_caches();
    EXPECT_EQ(flag_string(20), c.at20);
    EXPECT_EQ(flag_string(34), c.at34);
  }
  ScopedEnv env("ZJII_USE_ANNOTATION_FIXES", "remove_tabs");
  varnel::reset_process_caches();
  EXPECT_EQ(flag_string(36), "00000011");
  EXPECT_EQ(flag_string(37), "00000001");
  EXPECT_EQ(flag_string(48), "00000000");
}

TEST(DraftFixupText, ReleaseNumbersOfProgramTexts) {
  // A number counts only if another character follows it, so "V10.5.2" at the end of the text
  // gives 2 and not 3. At most five numbers are read, one too large for an int counts but is
  // stored as 0, and another program name gives a count of 0.
  struct Case {
    const char* program;
    int count;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"Velkor V11.0.3.1 built", 4, {11, 0, 3, 1, 0}},
      {"Velkor V10.5.2.7.9.3 x", 5, {10, 5, 2, 7, 9}},
      {"Velkor V10.5.2", 2, {10, 5, 0, 0, 0}},
      {"Other V11.0.1 ", 0, {0, 0, 0, 0, 0}},
      {"Velkor", 0, {0, 0, 0, 0, 0}},
      {"Velkor V99999999999999999999.1 ", 2, {0, 1, 0, 0, 0}},
      {"Velkor V-2147483648.7 ", 2, {-2147483648, 7, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The 9s show that the parser sets all five places, even those it finds no number for.
    int numbers[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(vd::ann_text_parse_release(c.program, numbers), c.count);
    EXPECT_EQ(std::vector<int>(numbers, numbers + 5), c.numbers);
  }
}

TEST(DraftFixupText, CreationReleaseTestReadsTheSaveHistory) {
  struct Case {
    std::vector<std::string> programs;
    std::vector<int> versions;
    int created;
    bool expected;
  };
  const Case cases[] = {
      {{"Velkor V10.5.1.0 "}, {25}, 25, true},
      {{"Velkor V10.5.2.7 ", "Velkor V10.5.1.0 "}, {24, 25}, 25, false},
      {{"Velkor V10.5.2.5 ", "Velkor V10.5.1.0 "}, {24, 25}, 25, true},
      {{"Velkor V10.5.3.5.1.0"}, {25}, 25, true},
      {{"Velkor V10.5.3.5 "}, {25}, 25, false},
      {{"Velkor V10.4.0.0 "}, {25}, 25, false},
      {{"Velkor V10.3.0 "}, {25}, 25, true},
      {{"Velkor V11.0.3.1 "}, {26}, 26, true},
      {{"Velkor V11.0.3.2 "}, {26}, 26, false},
      {{"Velkor V11.0.0 "}, {26}, 26, true},
      {{"Velkor V11.1.0 "}, {26}, 26, false},
      {{"Velkor V11.-1.0 "}, {26}, 26, false},
      {{"Velkor V11.-1.0 ", "Velkor V10.3.0 "}, {26, 26}, 26, true},
      {{"Velkor V12.0.0 ", "Velkor V10.3.0 "}, {26, 26}, 26, true},
      {{"Velkor V10.3.0 "}, {25}, 26, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programs.front());
    zjhost::reset_all();
    PartBuilder b;
    b.workPart().version(26).history(c.programs);
    tag_t part = b.build();
    // One version for each program, in the same order. A history with just version 25 gives false
    // for something created at 26.
    zjhost::set_save_history_versions(part, c.versions);
    History h(part);
    EXPECT_EQ(vd::ann_text_created_by_old_release(c.created, h.list), c.expected);
  }
  EXPECT_FALSE(vd::ann_text_created_by_old_release(25, nullptr));
}

TEST(DraftFixupText, Version29HistorySetsTheExtensionLineBit) {
  struct Case {
    const char* program;
    int version;
    bool set;
  };
  const Case cases[] = {
      {"Velkor V11.1.1 ", 29, true},  {"Velkor V11.1.3.2 ", 29, true}, {"Velkor V11.1.3.3 ", 29, false},
      {"Velkor V11.1.4 ", 29, false}, {"Velkor V11.1.2 ", 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    zjhost::reset_all();
    PartBuilder b;
    b.workPart().version(c.version).history({"Velkor V11.0.0 ", c.program});
    // 23 zeros, so that item 23, the one read below, exists and starts with no bit set.
    b.entity(26, 6).as("dim").ints(rtc(1576), std::vector<int>(23, 0));
    tag_t part = b.build();
    zjhost::set_save_history_versions(part, {0, 1});  // the last entry's version is count - 1
    History h(part);
    vd::ann_text_fix_v29_history(c.version, h.list, b.tag("dim"));
    tag_t dim = b.tag("dim");
    int code = rtc(1576);
    int record = 1;
    int item = 23;
    int one = 1;
    int word = 0;
    rm422(&dim, &code, &record, &item, &one, &word);
    // Bit 8 is 256. Comparing the whole word also shows that no other bit was set.
    EXPECT_EQ(word, c.set ? 1 << 8 : 0);
  }
}

TEST(DraftFixupText, LinesAreRewrittenPerFlag) {
  struct Case {
    const char* option;
    int version;
    int text_type;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // A "$" before "<" makes a code plain text, so $<T1> is not rewritten and $<C2> is no size
  // change. Marks such as <*!TT17> go in front of the first line only. Fixes combine: at version
  // 32 line one gets <*!2LS> and line two the "!" of flag 2.
  const Case cases[] = {
      // flag 2: "!" before the closing ">" of live Q, R, T and V codes
      {nullptr, 33, 0, {"<T1>ab", "$<T1>", "<t2!>", "<$s>", "<V1<$q>>"}, {"<T1!>ab", "$<T1>", "<t2!>", "<$s>", "<V1<$q>>"}},
      // flag 7: new-line codes leave the last line
      {nullptr, 38, 0, {"AB<N>", "CD<N><n>"}, {"AB<N>", "CD"}},
      {"remove_tabs", 36, 0, {"A\tB\t", "C"}, {"AB", "C"}},
      {"omit_txtyp_17_fix", 35, 17, {"X", "Y"}, {"<*!TT17>X", "Y"}},
      {"omit_txtyp_17_fix", 35, 18, {"X", "Y"}, {"X", "Y"}},
      {"omit_v16_under_over_fix", 35, 0, {"A", "B<u1>"}, {"<*!V16UA>A", "B<u1>"}},
      {"v13_2_line_spacing", 32, 0, {"A", "<T1>B"}, {"<*!2LS>A", "<T1!>B"}},
      // flag 0: "<Z1>" ends the line before a size change unless a reset came first
      {nullptr, 20, 0, {"AB", "<C2>CD"}, {"AB<Z1>", "<C2>CD"}},
      {nullptr, 20, 0, {"AB\n", "<C2>CD"}, {"AB<Z1>\n", "<C2>CD"}},
      {nullptr, 20, 0, {"AB<N>", "<C2>CD"}, {"AB<Z1><N>", "<C2>CD"}},
      {nullptr, 20, 0, {"<Z>A", "<C2>B"}, {"<Z>A", "<C2>B"}},
      {nullptr, 20, 0, {"AB", "$<C2>CD"}, {"AB", "$<C2>CD"}},
      // flag 3: a new-line code nested in a size code ends the line
      {"n_in_control_char", 33, 0, {"<C2<N", ">text<N>more<Z1>"}, {"<C2><N>", "text<Z1>\n"}},
      // codes cut off at the line end stay as they are
      {nullptr, 33, 0, {"ab<", "ab<T", "$", "<$"}, {"ab<", "ab<T", "$", "<$"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.front() + " at version " + std::to_string(c.version));
    zjhost::reset_all();
    ScopedEnv env("ZJII_USE_ANNOTATION_FIXES", c.option);
    varnel::reset_process_caches();
    PartBuilder b;
    b.workPart().version(c.version);
    b.entity(25, 1).as("note");
    b.build();
    drafting::TextSpec t;
    t.lines = c.in;
    drafting::add_text(b.tag("note"), t);
    ANN_TEXT_set_type(b.tag("note"), 1, c.text_type);
    // No history is passed, so the flag 0 cases at version 20 show that the version alone sets
    // that flag there.
    vd::ann_text_fix(c.version, nullptr, b.tag("note"));
    EXPECT_EQ(lines_of(b.tag("note")), c.out);
  }
}

TEST(DraftFixupText, FlagZeroFollowsTheCreatingRelease) {
  // Both turns use a part at version 26 with text made at 24, so the release in the history makes
  // the difference: 10.3.0 brings the <Z1> and 10.4.0 does not.
  for (bool old_release : {true, false}) {
    zjhost::reset_all();
    PartBuilder b;
    b.workPart().version(26).history({old_release ? "Velkor V10.3.0 " : "Velkor V10.4.0 "});
    b.entity(25, 1).as("note");
    tag_t part = b.build();
    zjhost::set_save_history_versions(part, {24});
    drafting::TextSpec t;
    t.lines = {"AB", "<C2>CD"};
    tag_t block = drafting::add_text(b.tag("note"), t);
    // The version goes on the text block, not on the note, and equals that of the single history
    // entry.
    zjhost::set_tag_versions(block, 24, 24);
    History h(part);
    vd::ann_text_fix(26, h.list, b.tag("note"));
    EXPECT_EQ(lines_of(b.tag("note")).front(), old_release ? "AB<Z1>" : "AB");
  }
}

TEST(DraftFixupText, EntitiesWithoutTextOrLoggedForDeletionAreLeft) {
  PartBuilder b;
  b.workPart().version(33);
  b.entity(25, 1).as("gone");
  b.entity(25, 1).as("bare");
  b.build();
  drafting::TextSpec t;
  // At version 33 a live <T1> becomes <T1!>, so finding it unchanged proves that the logged entity
  // was skipped.
  t.lines = {"<T1>"};
  drafting::add_text(b.tag("gone"), t);
  UPDATE_log_entity_to_delete(b.tag("gone"));
  vd::ann_text_fix(33, nullptr, b.tag("gone"));
  vd::ann_text_fix(33, nullptr, b.tag("bare"));
  EXPECT_EQ(lines_of(b.tag("gone")), std::vector<std::string>{"<T1>"});
  EXPECT_TRUE(lines_of(b.tag("bare")).empty());
}

TEST(DraftFixupText, SplitLinesLandAsConsecutiveRecords) {
  PartBuilder b;
  b.workPart().version(33);
  b.entity(25, 1).as("note");
  b.build();
  drafting::TextSpec t;
  std::string grown = "<T1>" + std::string(128, 'a');  // 132 bytes, 133 with the "!"
  t.lines = {grown, "tail"};
  // The lines start with word 5 and the first is then given 9, so the words tell after the split
  // which line a record came from.
  t.line_word = 5;
  tag_t block = drafting::add_text(b.tag("note"), t);
  int code = rtc(104);
  int record = 1;
  int item = 7;
  int one = 1;
  int word = 9;
  rm432(&block, &code, &record, &item, &one, &word);

  vd::ann_text_fix(33, nullptr, b.tag("note"));

  // The added "!" makes 133 bytes, one more than a record takes. The first 127 bytes and the four
  // of "<N>\n" fill a record of 131, and the last 6 bytes form the next.
  std::string bang = "<T1!>" + std::string(128, 'a');
  std::vector<std::string> expected = {bang.substr(0, 127) + "<N>\n", bang.substr(127), "tail"};
  EXPECT_EQ(lines_of(b.tag("note")), expected);
  std::vector<int> words;
  for (int r = 1; r <= 3; ++r) {
    rm422(&block, &code, &r, &item, &one, &word);
    words.push_back(word);
  }
  // Both halves carry the 9 of their line, and "tail" keeps its 5 although it moved from record 2
  // to record 3.
  EXPECT_EQ(words, (std::vector<int>{9, 9, 5}));
}

TEST(DraftFixupText, LongLinesSplitAtCodeBoundariesOrAt132Bytes) {
  // A failed split is reported only with the checking level on; the end of the test repeats a
  // failing line at level 0 and expects no report.
  MACH__checking_level = 1;
  struct Case {
    std::string line;
    std::vector<std::string> pieces;
    bool error;
  };
  std::string a132(132, 'a');
  std::string code133 = "<" + std::string(131, 'x') + ">";
  // A single code has no boundary to split at, so these 140 bytes are cut at 132, leaving 8, and
  // the failure is reported.
  std::string code140 = "<" + std::string(138, 'x') + ">";
  // A new-line code already sits at bytes 128 to 130, so the line is cut at 132 with no further
  // code added, and 8 bytes remain.
  std::string at_new_line = std::string(127, 'a') + "<N>" + std::string(10, 'b');
  // The code takes bytes 126 to 129, so the cut moves back to 125 and the code opens the next
  // piece whole.
  std::string coded = std::string(125, 'a') + "<C2>" + std::string(20, 'b');  // the code spans 127
  const Case cases[] = {
      {a132, {a132}, false},
      {code133, {code133}, true},
      {code140, {code140.substr(0, 132), code140.substr(132)}, true},
      {at_new_line, {at_new_line.substr(0, 132), at_new_line.substr(132)}, false},
      {coded, {std::string(125, 'a') + "<N>\n", "<C2>" + std::string(20, 'b')}, false},
      {std::string(300, 'c'),
       {std::string(127, 'c') + "<N>\n", std::string(127, 'c') + "<N>\n", std::string(46, 'c')},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 12) + " of " + std::to_string(c.line.size()));
    // The error list is not emptied between cases, so each one is measured against the size it
    // started with.
    std::size_t before = zjhost::internal_errors().size();
    EXPECT_EQ(vd::ann_text_split_line(c.line), c.pieces);
    ASSERT_EQ(zjhost::internal_errors().size(), before + (c.error ? 1u : 0u));
    if (c.error) {
      EXPECT_EQ(zjhost::internal_errors().back().text, "Unable to split drafting text :" + c.line + ":\n");
    }
  }
  MACH__checking_level = 0;
  std::size_t before = zjhost::internal_errors().size();
  vd::ann_text_split_line(code140);
  EXPECT_EQ(zjhost::internal_errors().size(), before);
}

TEST(DraftFixupText, MultibyteLinesSplitIntoPiecesThatFitARecord) {
  std::string line;
  // Byte 127 is the first half of the 64th character, so the usual cut after 127 bytes would fall
  // inside a character.
  for (int i = 0; i < 100; ++i) line += "\xC3\xA9";  // 100 characters, 200 bytes
  std::vector<std::string> pieces = vd::ann_text_split_line(line);
  ASSERT_GE(pieces.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The limit counts bytes and includes the four of the added "<N>\n".
    EXPECT_LE(pieces[i].size(), 132u);
    std::string p = pieces[i];
    if (i + 1 < pieces.size()) {
      ASSERT_EQ(p.substr(p.size() - 4), "<N>\n");
      p.resize(p.size() - 4);
    }
    joined += p;
  }
  // With the added endings taken off, the pieces must give back the line byte for byte.
  EXPECT_EQ(joined, line);
}

}  // namespace
