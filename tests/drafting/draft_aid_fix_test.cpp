// The drafting-aid repair of V10 parts on a version-20 fixture with one entity per
// rule, and the text fix of notes and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/pending.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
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

// Codes of the old records, passed to the builder without rtc(). The first two mark the kind of an
// aid and decide whether a subtype-0 aid becomes a label or a note.
constexpr int kOldLabelMark = 3099266;
constexpr int kOldNoteMark = 1460898;
constexpr int kOldText = 608704;
constexpr int kOldTextLink = 1901218;
constexpr int kOldDisplay = 1073807457;
// A string of one character with code 3, which closes the last line of a text.
const std::string kEnd(1, '\x03');

// Deletion by the repair is only logged, so the entity can still be examined after the call.
bool logged(tag_t e) { return UPDATE_is_entity_logged_to_delete(e); }
std::string class_of(tag_t e) { return zjhost::class_name(zjhost::object_of_tag(e)->GetClassId()); }
std::size_t count_of(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }

// The old records a subtype-0 or subtype-2 aid needs, with `mark` as its kind mark.
void old_records(PartBuilder& b, int mark, bool complete = true) {
  // With `complete` false just the text link is missing, which is enough to make the set unusable.
  b.simpleInts(kOldText, {1}).simpleInts(mark, {1}).simpleInts(kOldDisplay, {1});
  if (complete) b.simpleInts(kOldTextLink, {1});
}

void text(tag_t aid, std::vector<std::string> lines) {
  drafting::TextSpec t;
  t.lines = std::move(lines);
  drafting::add_text(aid, t);
}

// ---------------------------------------------------------------------------
// DRAFT_AID_fix_part
// ---------------------------------------------------------------------------

TEST(DraftAidFixPart, SubtypeZeroAidsBecomeNotesOrLabelsOrAreDeleted) {
  // One aid for each outcome. The mark picks note or label, and a missing old record or a missing
  // text leads to deletion.
  PartBuilder b;
  b.workPart().version(20);
  b.entity(25, 0).as("note");
  old_records(b, kOldNoteMark);
  text(b.last(), {"N"});
  b.entity(25, 0).as("label");
  old_records(b, kOldLabelMark);
  text(b.last(), {"L"});
  b.entity(25, 0).as("incomplete");
  old_records(b, kOldNoteMark, false);
  text(b.last(), {"I"});
  b.entity(25, 0).as("textless");
  old_records(b, kOldLabelMark);
  // It has no old records and no text, so the subtype-0 rule would delete it if it were not an
  // occurrence.
  b.entity(25, 0).as("occurrence");  // an occurrence is left alone
  b.build();
  zjhost::occ::set_occurrence(b.tag("occurrence"), true);

  DRAFT_AID_fix_part(20);

  EXPECT_EQ(class_of(b.tag("note")), "Orv::Annot::BasicNote");
  EXPECT_EQ(class_of(b.tag("label")), "Orv::Annot::LabelObject");
  EXPECT_EQ(RM_ask_entity_subtype(b.tag("note")), 0);
  EXPECT_FALSE(logged(b.tag("note")) || logged(b.tag("label")));
  EXPECT_TRUE(logged(b.tag("incomplete")));
  EXPECT_TRUE(logged(b.tag("textless")));
  EXPECT_FALSE(logged(b.tag("occurrence")));
  // One entry each for "incomplete" and "textless". The aids that were converted and the
  // occurrence leave no entry.
  ASSERT_EQ(zjhost::error_table().size(), 2u);
  for (const zjhost::ErrorTableEntry& e : zjhost::error_table()) {
    EXPECT_EQ(e.severity, 1);
    EXPECT_EQ(e.messages, std::vector<std::string>{"Unable to fix up entity 25 subtype 0*Entity is deleted"});
  }
}

// The aid "nine" has nine leaders but ten lines, so the limits for leaders and for lines can be
// told apart. "seven" sits exactly on the limit and must stay as it is.
TEST(DraftAidFixPart, LeaderAidsAreTrimmedToSeven) {
  PartBuilder b;
  b.workPart().version(20);
  std::vector<std::string> lines;
  for (int k = 1; k <= 10; ++k) b.entity(3).as("line" + std::to_string(k));
  b.entity(3).as("target");
  b.entity(25, 3).as("nine");
  for (int k = 1; k <= 9; ++k) {
    b.link(rtc(1330), rtc(1331), "target");
    b.link(rtc(1382), rtc(1383), "target");
    // The x value numbers the leader, so the points that remain show which end was trimmed.
    b.reals(rtc(40), {double(k), 0.0});
  }
  for (int k = 1; k <= 10; ++k) b.link(rtc(44), 0, "line" + std::to_string(k));
  b.entity(25, 3).as("seven");
  for (int k = 1; k <= 7; ++k) b.link(rtc(1330), rtc(1331), "target");
  b.build();
  // Both aids get nine arrows. For "seven" that is more than its leaders, which proves that the
  // number of leaders, not of arrows, starts the trimming.
  for (tag_t aid : {b.tag("nine"), b.tag("seven")})
    for (int k = 1; k <= 9; ++k) drafting::add_arrow(aid, {k, 0, 0}, {0, 0, 0, 0, 0, 0});

  DRAFT_AID_fix_part(20);

  tag_t nine = b.tag("nine");
  EXPECT_EQ(count_of(nine, 1330), 7u);
  EXPECT_EQ(count_of(nine, 44), 8u);  // more lines than leaders: eight stay
  EXPECT_EQ(count_of(nine, 1382), 7u);
  EXPECT_EQ(count_of(nine, 1116), 7u);
  EXPECT_EQ(count_of(nine, 40), 7u);
  EXPECT_EQ(zjhost::testing::simple_reals(nine, rtc(40)).back(), 7.0);  // from the eighth on
  // The lines that are dropped from the aid, the ninth and tenth, are also deleted as entities.
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(logged(b.tag("line" + std::to_string(k))), k > 8) << k;
  EXPECT_EQ(count_of(b.tag("seven"), 1116), 9u);  // exactly seven leaders: nothing trimmed
  EXPECT_FALSE(logged(nine));
}

// Subtype 2 accepts only the label mark, so the note mark counts as missing. Unlike subtype 0,
// these aids are deleted without an entry in the error table.
TEST(DraftAidFixPart, SubtypeTwoAidsNeedTheirOldRecordsAndText) {
  PartBuilder b;
  b.workPart().version(20);
  b.entity(25, 2).as("whole");
  old_records(b, kOldLabelMark);
  text(b.last(), {"W"});
  b.entity(25, 2).as("no_text");
  old_records(b, kOldLabelMark);
  b.entity(25, 2).as("no_mark");
  old_records(b, kOldNoteMark);
  text(b.last(), {"M"});
  b.build();
  DRAFT_AID_fix_part(20);
  EXPECT_FALSE(logged(b.tag("whole")));
  EXPECT_TRUE(logged(b.tag("no_text")));
  EXPECT_TRUE(logged(b.tag("no_mark")));
  EXPECT_TRUE(zjhost::error_table().empty());
}

TEST(DraftAidFixPart, CrosshatchDepthsAndBoundaries) {
  struct Case {
    double depth;
    double want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Depths that are tiny, huge in either direction, infinite or not a number become 0, while
  // ordinary ones keep their value and sign.
  const Case cases[] = {{1e-20, 0.0}, {0.5, 0.5}, {-0.5, -0.5}, {2e19, 0.0}, {-2e19, 0.0}, {nan, 0.0}, {inf, 0.0}};
  PartBuilder b;
  b.workPart().version(20);
  b.entity(3).as("bounded").simpleInts(rtc(174), {1});
  b.entity(3).as("unbounded");
  std::vector<tag_t> hatches;
  for (const Case& c : cases) {
    (void)c;
    // Record 42 is the general data, and the depth is corrected only where it exists. The aid
    // "no_general_data" below goes without it to show this.
    b.entity(25, 6).simpleInts(rtc(42), {1});
    hatches.push_back(b.last());
  }
  // The next three differ in one point each. The boundary of "kept" has record 174. That of "lost"
  // has not, so the hatch is deleted. "sectioned" has the same bad boundary but is spared by its
  // record 1461.
  b.entity(25, 6).as("kept").link(rtc(1328), rtc(1329), "bounded");
  b.entity(25, 6).as("lost").link(rtc(1328), rtc(1329), "unbounded");
  b.entity(25, 6).as("sectioned").link(rtc(1328), rtc(1329), "unbounded").simpleInts(rtc(1461), {1});
  b.entity(25, 6).as("no_general_data");
  b.build();
  for (std::size_t k = 0; k < hatches.size(); ++k) {
    const double origin[3] = {1, 2, cases[k].depth};
    ANN_BASE_set_mapped_origin(hatches[k], origin);
  }
  const double deep[3] = {0, 0, 1e-30};
  ANN_BASE_set_mapped_origin(b.tag("no_general_data"), deep);

  DRAFT_AID_fix_part(20);

  for (std::size_t k = 0; k < hatches.size(); ++k) {
    double origin[3];
    ANN_ask_origin(hatches[k], origin);
    // The wanted value is never a NaN, so plain equality works for the NaN case too. The x value
    // is checked to show that only the depth changes.
    EXPECT_EQ(origin[2], cases[k].want) << cases[k].depth;
    EXPECT_EQ(origin[0], 1.0);
  }
  double origin[3];
  ANN_ask_origin(b.tag("no_general_data"), origin);
  // The depth 1e-30 is smaller than the one set to 0 above, yet it stays.
  EXPECT_EQ(origin[2], 1e-30);
  EXPECT_FALSE(logged(b.tag("kept")));
  EXPECT_TRUE(logged(b.tag("lost")));
  EXPECT_FALSE(logged(b.tag("sectioned")));
}

TEST(DraftAidFixPart, GroupMembersWithLinksBecomeDraftPoints) {
  PartBuilder b;
  b.workPart().version(20);
  // The group comes first: its members are drafting points before the subtype-0
  // rule reaches them, and that rule leaves drafting points alone.
  b.entity(25, 13).as("group").link(rtc(1330), rtc(1331), "linked").link(rtc(1330), rtc(1331), "unlinked");
  b.link(rtc(1330), rtc(1331), "note").link(rtc(1330), rtc(1331), "geom");
  b.entity(3).as("geom");
  b.entity(25, 0).as("linked").link(rtc(38), rtc(39), "geom");
  b.entity(25, 0).as("unlinked");
  // It has the same link as "linked" but subtype 1, so being a linked member of the group is not
  // enough to be converted.
  b.entity(25, 1).as("note").link(rtc(38), rtc(39), "geom");
  b.build();
  DRAFT_AID_fix_part(20);
  EXPECT_EQ(class_of(b.tag("linked")), "Orv::Annot::DraftPoint");
  EXPECT_FALSE(logged(b.tag("linked")));
  EXPECT_EQ(class_of(b.tag("note")), "Orv::RM_entity");
  EXPECT_EQ(class_of(b.tag("geom")), "Orv::RM_entity");
  // The unlinked subtype-0 aid is not a drafting point: the subtype-0 rule deletes it.
  EXPECT_EQ(class_of(b.tag("unlinked")), "Orv::RM_entity");
  EXPECT_TRUE(logged(b.tag("unlinked")));
}

// A dimension whose first associativity is an intersection point of two objects A
// and B; B's associativity that matches the point's reference names the current
// intersection record. Occurrences and dimensions logged for deletion are repaired
// too.
TEST(DraftAidFixPart, StaleIntersectionLinksAreRepointed) {
  for (const char* state : {"plain", "logged for deletion", "occurrence"}) {
    SCOPED_TRACE(state);
    // Each state needs its own fresh part, since the repair changes the links and marks the
    // entities out of date.
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(20);
    b.entity(3).as("A");
    b.entity(3).as("stale");
    b.entity(3).as("fresh");
    b.entity(3).as("other");
    b.entity(3).as("B");
    b.entity(26, 6).as("dim");
    b.build();
    tag_t dim = b.tag("dim");
    tag_t a = b.tag("A");
    tag_t bb = b.tag("B");
    // B: associativity 1 to another object, 2 to A with type bits 4-7 = 5, modifier 7.
    drafting::add_assoc(bb, 38, b.tag("other"), 0x50, 7);
    // Only this association matches the reference in both parts, the object A and the bits 5 with
    // modifier 7. The first one has the same bits and modifier but points to another object, so
    // the object must be compared as well.
    drafting::add_assoc(bb, 38, a, 0x52, 7);
    // These links run parallel to the associations above. The match is the second association, so
    // the second link, "fresh", is the right target.
    drafting::add_link(bb, 1382, b.tag("other"));
    drafting::add_link(bb, 1382, b.tag("fresh"));
    // The modifier sits above the low byte and the type bits in it: (7 << 8) | 5 = 1797.
    const int reference = (7 << 8) | 5;
    // The point's kind and reference are words 2 and 3 of its one record of code 4.
    tag_t point = drafting::add_draft_point(b.part(), {}, {0.0}, {a, bb});
    zjhost::rm::add_record(point, rtc(4),
                           {{zjhost::rm::Element::Int(2), zjhost::rm::Element::Int(11),
                             zjhost::rm::Element::Int(reference)}});
    // Carries the same reference and objects as the other point, so only the type of the
    // dimension's association keeps it from being followed.
    tag_t plain_point = drafting::add_draft_point(b.part(), {2, 11, reference}, {0.0}, {a, bb});
    drafting::add_assoc(dim, 38, point, 0x92, 0);
    drafting::add_assoc(dim, 38, plain_point, 0x91, 0);  // not an intersection type: left alone
    // Both links start out on the same stale target, so a repair that goes by target and not by
    // position would move the two of them.
    drafting::add_link(dim, 1382, b.tag("stale"));
    drafting::add_link(dim, 1382, b.tag("stale"));
    // The two special states are set after the links are in place and just before the repair, so
    // the data is the same in all three rounds.
    if (std::string(state) == "logged for deletion") UPDATE_log_entity_to_delete(dim);
    if (std::string(state) == "occurrence") zjhost::occ::set_occurrence(dim, true);

    DRAFT_AID_fix_part(20);

    // Only the first link belongs to the intersection association, so it alone moves to the fresh
    // target.
    EXPECT_EQ(zjhost::testing::simple_tags(dim, rtc(1382)), (std::vector<tag_t>{b.tag("fresh"), b.tag("stale")}));
    EXPECT_EQ(zjhost::rm::out_of_date_state(dim), 1);
    EXPECT_EQ(zjhost::rm::out_of_date_state(point), 1);
    EXPECT_EQ(zjhost::rm::out_of_date_state(plain_point), 0);
    // The stale target lost the back-reference of the re-pointed record only.
    EXPECT_EQ(zjhost::testing::simple_tags(b.tag("stale"), rtc(1383)), std::vector<tag_t>{dim});
  }
}

TEST(DraftAidFixPart, OutOfRangeWidthsTakeTheDraftingDefaults) {
  PartBuilder b;
  b.workPart().version(20);
  tag_t part = b.build();
  // The defaults for the two widths are deliberately different, 2 for centerlines and 3 for
  // crosshatching, so that taking the wrong one shows.
  zjhost::block("cdcom")->set_int(940, 2);
  zjhost::block("cdcom")->set_int(984, 3);
  struct Case {
    int centerline;
    int xhatch;
    int want_centerline;
    int want_xhatch;
  };
  // Widths 1 and 3 are kept, while 0, 4, 5 and -1 lie outside the range and are replaced by the
  // default of their kind.
  const Case cases[] = {{0, 5, 2, 3}, {1, 3, 1, 3}, {4, -1, 2, 3}};
  for (const Case& c : cases) {
    zjhost::annot::preferences(part).centerline = {7, 8, c.centerline};
    zjhost::annot::preferences(part).xhatch = {9, 10, c.xhatch};
    DRAFT_AID_fix_part(20);
    ANN_GBL_cfw_s cfw;
    ANN_GBL_ask_centerline_cfw(part, &cfw);
    EXPECT_EQ(cfw.width, c.want_centerline);
    // Colour and font must come through unchanged, as only the width is repaired.
    EXPECT_EQ(cfw.colour, 7);
    ANN_GBL_ask_xhatch_cfw(part, &cfw);
    EXPECT_EQ(cfw.width, c.want_xhatch);
    EXPECT_EQ(cfw.font, 10);
  }
}

TEST(DraftAidFixPart, TheRepairAndTheTextFixAreNoLongerPlaceholders) {
  const std::vector<std::string>& pending = varnel::pending_steps();
  for (const char* step : {"DRAFT_AID_fix_part", "DRAFT_AID_fix_text"})
    EXPECT_EQ(std::count(pending.begin(), pending.end(), step), 0) << step;
}

TEST(DraftAidFixPart, PartsAboveVersion20AreLeftAlone) {
  PartBuilder b;
  b.workPart().version(21);
  // The aid has no old records and the width below is 0, so at version 20 both would be repaired.
  // Version 21 is the first to be passed over.
  b.entity(25, 0).as("aid");
  tag_t part = b.build();
  zjhost::annot::preferences(part).centerline.width = 0;
  DRAFT_AID_fix_part(21);
  EXPECT_FALSE(logged(b.tag("aid")));
  EXPECT_EQ(zjhost::annot::preferences(part).centerline.width, 0);
}

// ---------------------------------------------------------------------------
// DRAFT_AID_fix_text
// ---------------------------------------------------------------------------

std::vector<std::string> lines_of(tag_t sub) {
  std::vector<std::string> out;
  // One string for each line record of the text block, in record order, taken from the first item
  // of the record.
  for (const zjhost::rm::Record& r : zjhost::rm::records(sub, rtc(104))) out.push_back(r.elements[0].as_chars());
  return out;
}

TEST(DraftAidFixText, LastLineOfTheLastBlockIsClosedByCharacterThree) {
  struct Case {
    std::string line;
    std::string want;
  };
  // The line is cut at its first newline, carriage returns are dropped, and the closing character
  // is added unless it is already there. "A\rB" with the closing character thus becomes "AB" with
  // a single one, and a line that starts with a newline keeps nothing but the closing character.
  const Case cases[] = {
      {"AB\nCD", "AB" + kEnd},         {"AB", "AB" + kEnd},           {"AB" + kEnd, "AB" + kEnd},
      {"A\rB" + kEnd, "AB" + kEnd},   {"AB" + kEnd + "\nCD", "AB" + kEnd}, {"\nCD", kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(30);
    b.entity(25, 4).as("label");
    tag_t label = b.last();
    b.build();
    // The first block has an embedded newline too, but only the last line of the last block may
    // change. The same holds for "FIRST\n" inside the last block.
    tag_t first = drafting::add_text(label, {{}, {}, {"X", "Y\nZ"}, 0});
    tag_t last = drafting::add_text(label, {{}, {}, {"FIRST\n", c.line}, 9});
    DRAFT_AID_fix_text(30, label);
    EXPECT_EQ(lines_of(last), (std::vector<std::string>{"FIRST\n", c.want}));
    EXPECT_EQ(lines_of(first), (std::vector<std::string>{"X", "Y\nZ"}));
    // The last argument of the text spec is stored as item 7 of the line record and must survive
    // the rewriting of the line.
    EXPECT_EQ(zjhost::rm::records(last, rtc(104))[1].elements[6].as_int(), 9);
  }
}

TEST(DraftAidFixText, ALineTooLongForItsRecordIsSplitAt132Characters) {
  PartBuilder b;
  b.workPart().version(30);
  b.entity(25, 4);
  tag_t label = b.last();
  b.build();
  // One character more than fits: 132 go into the first record and 1 into the second, and each
  // record gets its own closing character.
  const std::string full(133, 'X');
  tag_t sub = drafting::add_text(label, {{}, {}, {full}, 4});
  DRAFT_AID_fix_text(30, label);
  EXPECT_EQ(lines_of(sub), (std::vector<std::string>{std::string(132, 'X') + kEnd, "X" + kEnd}));
  // The record added by the split takes over item 7 from the line it was split from.
  EXPECT_EQ(zjhost::rm::records(sub, rtc(104))[1].elements[6].as_int(), 4);
}

// Here the lines live in separate text objects, so the result is read from these and not from the
// line records. The first object must stay as it was.
TEST(DraftAidFixText, TextObjectLinesAreGivenToTheirTextObject) {
  PartBuilder b;
  b.workPart().version(30);
  b.entity(25, 4);
  tag_t label = b.last();
  b.build();
  tag_t sub = drafting::add_pmtext_block(label, {"ONE", "TWO\nTHREE"});
  // The checking level is global, so it is raised for this one call and put back straight after.
  MACH__checking_level = 1;
  DRAFT_AID_fix_text(30, label);
  MACH__checking_level = 0;
  tag_t second = zjhost::testing::simple_tags(sub, rtc(1774))[1];
  EXPECT_EQ(zjhost::annot::pmtext_text(second), "TWO" + kEnd);
  EXPECT_EQ(zjhost::annot::pmtext_text(zjhost::testing::simple_tags(sub, rtc(1774))[0]), "ONE");
}

TEST(DraftAidFixText, AnAidWithoutTextGetsTheDefaultTextBlock) {
  PartBuilder b;
  b.workPart().version(30);
  // The three aids differ in what they lack: "note" has general data but no frame record, "framed"
  // has the frame record 1070, and "other" has a subtype that gets no text.
  b.entity(25, 1).as("note").simpleInts(rtc(42), {1});
  b.entity(25, 4).as("framed").simpleInts(rtc(1070), {1});
  b.entity(25, 3).as("other");
  tag_t part = b.build();
  zjhost::annot::Preferences& p = zjhost::annot::preferences(part);
  // The preference is in degrees and the record holds radians, so 90 must appear as half of pi.
  p.drafting_aid_angle = 90;
  p.chars = {3.5, 0.6, 1.5, 2.0, 4, 2, 1};
  p.frame_size = 2.5;
  p.grip_composite_gdt = true;
  const double origin[3] = {10, 20, 0};
  ANN_BASE_set_mapped_origin(b.tag("note"), origin);
  // Queues the creation colour that the text record must show. The journal is cleared next, so
  // that the setup does not count among the calls checked at the end.
  zjhost::answers().push_int("ES_ask_creation_display_data", 6);
  zjhost::journal().clear();

  for (const char* label : {"note", "framed", "other"}) DRAFT_AID_fix_text(30, b.tag(label));

  tag_t note = b.tag("note");
  // Must hold before the first text block is fetched by index below.
  ASSERT_EQ(ANN_TEXT_ask_text_block_count(note), 1);
  tag_t sub = zjhost::testing::simple_tags(note, rtc(1202))[0];
  // The default text is empty apart from the closing character.
  EXPECT_EQ(lines_of(sub), std::vector<std::string>{kEnd});
  double sizes[4];
  ANN_TEXT_ask_text_sizes(note, 1, sizes);
  EXPECT_EQ(std::vector<double>(sizes, sizes + 4), (std::vector<double>{3.5, 0.6, 1.5, 2.0}));
  std::vector<zjhost::rm::Record> text = zjhost::rm::records(note, rtc(1202));
  EXPECT_EQ(text[0].elements[6].as_real(), 10.0);                      // origin x
  EXPECT_DOUBLE_EQ(text[0].elements[14].as_real(), M_PI / 2);          // angle
  EXPECT_EQ(text[0].elements[5].as_int(), 6);                          // creation colour
  EXPECT_EQ(text[0].elements[2].as_int(), 4);                          // font
  EXPECT_EQ(ANN_TEXT_ask_text_block_count(b.tag("framed")), 1);
  EXPECT_EQ(ANN_TEXT_ask_text_block_count(b.tag("other")), 0);  // subtype 3 has no text fix
  // Frame settings only for the aid without a frame record.
  EXPECT_EQ(zjhost::journal().calls_of("es2594").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("es2594")[0].line(),
            "es2594(" + std::to_string(note) + ", 1, 0, 2.5, 0)");
}

TEST(DraftAidFixText, DimensionsTakeTheDimensionTextAngle) {
  PartBuilder b;
  b.workPart().version(30);
  b.entity(26, 9);
  tag_t dim = b.last();
  tag_t part = b.build();
  // The two angles differ, so pi in the record proves that the one for dimension text was taken
  // and not the one for drafting aids.
  zjhost::annot::preferences(part).dimension_text_angle = 180;
  zjhost::annot::preferences(part).drafting_aid_angle = 90;
  DRAFT_AID_create_default_text_block(dim);
  std::vector<zjhost::rm::Record> text = zjhost::rm::records(dim, rtc(1202));
  ASSERT_EQ(text.size(), 1u);
  EXPECT_DOUBLE_EQ(text[0].elements[14].as_real(), M_PI);
  EXPECT_EQ(text[0].elements[6].as_real(), 0.0);  // no general data: the origin of coordinates
}

// A note with a zero-width box and one text line of size 2.
tag_t zero_width_note(PartBuilder& b) {
  // No box corners are set, which leaves the width at zero. Real 19 is the text size, the first of
  // the sizes asked for later, and real 35 is the second.
  b.entity(25, 1);
  tag_t note = b.last();
  drafting::TextSpec t;
  t.reals = {{19, 2.0}, {35, 1.0}};
  t.lines = {"NOTE" + kEnd};
  drafting::add_text(note, t);
  return note;
}

// Two identical notes are fixed, but only the first gets a different size from the box
// computation. That shows both the update and the case where nothing needs to be done.
TEST(DraftAidFixText, ZeroWidthNotesGetTheirTextBoxRecomputed) {
  PartBuilder b;
  b.workPart().version(40);
  tag_t note = zero_width_note(b);
  tag_t same = zero_width_note(b);
  b.build();
  zjhost::annot::set_vertical_note(note, true);
  zjhost::annot::set_text_setting(note, 5);
  // A single answer is queued, so the first note takes it and the second gets the size it already
  // has.
  zjhost::answers().push_real("TC_calc_text_box", 3.0);
  zjhost::journal().clear();
  DRAFT_AID_fix_text(40, note);
  DRAFT_AID_fix_text(40, same);  // the box gives the size it has: nothing changes
  double sizes[4];
  ANN_TEXT_ask_text_sizes(note, 1, sizes);
  EXPECT_EQ(sizes[0], 3.0);
  EXPECT_EQ(sizes[1], 1.0);
  ANN_TEXT_ask_text_sizes(same, 1, sizes);
  EXPECT_EQ(sizes[0], 2.0);
  // Only a note whose size really changed is logged for update.
  EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{note});
  EXPECT_EQ(zjhost::journal().calls_of("TC_DRAFT_init_settings")[0].line(),
            "TC_DRAFT_init_settings(" + std::to_string(b.part()) + ", true, 5)");
  // The settings opened for the computation must be closed again in both cases.
  EXPECT_EQ(zjhost::annot::open_text_settings(), 0);
}

// The order of the steps is the point of this test. The switch is kept for the whole process after
// its first reading, so it is approached from the cases that must not read it towards the one that
// does.
TEST(DraftAidFixText, TheSwitchIsReadOnceAtTheFirstZeroWidthNoteOfAnOldPart) {
  ScopedEnv on("ZJII_DRAFT_IGNORE_TEXT_BOX_FIXUP", "TRUE");
  zjhost::journal().watch("ENV_translate_variable");
  {
    // A version-40 part never reads it, and fixes its box.
    PartBuilder b;
    b.workPart().version(40);
    tag_t note = zero_width_note(b);
    b.build();
    DRAFT_AID_fix_text(40, note);
    EXPECT_EQ(zjhost::journal().count("ENV_translate_variable"), 0u);
    EXPECT_EQ(zjhost::journal().count("TC_calc_text_box"), 1u);
  }
  PartBuilder b;
  b.workPart().version(30);
  tag_t first = zero_width_note(b);
  tag_t second = zero_width_note(b);
  tag_t wide_note = zero_width_note(b);
  b.build();
  const double wide[2][3] = {{0, 0, 0}, {5, 1, 0}};
  // Gives the third note a width of 5, so it falls outside the box fix and must not cause the
  // variable to be read.
  zjhost::annot::set_box_corners(wide_note, wide[0], wide[1]);
  zjhost::journal().clear();
  zjhost::journal().watch("ENV_translate_variable");
  DRAFT_AID_fix_text(30, wide_note);
  EXPECT_EQ(zjhost::journal().count("ENV_translate_variable"), 0u);  // only notes without width read it
  // This call does the one reading. The calls after it use the stored value, even while the
  // variable is set to FALSE.
  DRAFT_AID_fix_text(30, first);
  DRAFT_AID_fix_text(30, second);
  {
    ScopedEnv off("ZJII_DRAFT_IGNORE_TEXT_BOX_FIXUP", "FALSE");  // too late: the first value holds
    DRAFT_AID_fix_text(30, second);
  }
  EXPECT_EQ(zjhost::journal().calls_of("ENV_translate_variable").size(), 1u);
  EXPECT_EQ(zjhost::journal().count("TC_calc_text_box"), 0u);
  // Once switched off, the box fix stays off for the rest of the process, for notes
  // of newer parts too.
  PartBuilder later;
  later.workPart().version(40);
  tag_t newer = zero_width_note(later);
  later.build();
  zjhost::journal().clear();
  DRAFT_AID_fix_text(40, newer);
  EXPECT_EQ(zjhost::journal().count("TC_calc_text_box"), 0u);
}

TEST(DraftAidFixText, OnlyTheExactValueTrueSwitchesTheBoxFixOff) {
  for (const char* value : {"true", "TRUE ", ""}) {
    SCOPED_TRACE(value);
    // The reset comes first in every round. The switch is read only once, so a value kept from the
    // round before would hide the one under test.
    zjhost::testing::reset();
    ScopedEnv env("ZJII_DRAFT_IGNORE_TEXT_BOX_FIXUP", value);
    PartBuilder b;
    b.workPart().version(30);
    tag_t note = zero_width_note(b);
    b.build();
    DRAFT_AID_fix_text(30, note);
    EXPECT_EQ(zjhost::journal().count("TC_calc_text_box"), 1u);
  }
}

// The failure strikes after the settings have been opened and before the new size is stored.
// Therefore the settings must be released on the way out, and the note must stay as it was.
TEST(DraftAidFixText, AFailingBoxComputationReleasesTheSettingsAndKeepsTheSizes) {
  PartBuilder b;
  b.workPart().version(40);
  tag_t note = zero_width_note(b);
  b.build();
  zjhost::answers().push_real("TC_calc_text_box", 3.0);
  zjhost::faults().raise("TC_calc_text_box", 4711);
  try {
    DRAFT_AID_fix_text(40, note);
    // Reached only when nothing was thrown; without it the test would pass on a swallowed error.
    ADD_FAILURE() << "the failure did not reach the caller";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
    // back() on an empty list is undefined, so the list is checked first. The last location must
    // be the repair's own module, which shows that the error passed through it.
    ASSERT_FALSE(e.Locations().empty());
    EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/draft_aid_fix");
  }
  EXPECT_EQ(zjhost::annot::open_text_settings(), 0);
  double sizes[4];
  ANN_TEXT_ask_text_sizes(note, 1, sizes);
  // The queued answer 3 must not have been stored, so the size is still the 2 the note was built
  // with.
  EXPECT_EQ(sizes[0], 2.0);
  EXPECT_TRUE(zjhost::logged_to_update().empty());
}

}  // namespace
