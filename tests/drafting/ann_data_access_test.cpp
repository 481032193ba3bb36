// The drafting data access on builder-made entities: the object cursor, the
// current-object readers from records and from pattern data, the occurrence rule,
// writers (occurrences refused), bounded copies, associativities and draft points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drafting/ann_data_access.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

// Keeps the journal lines that begin with the prefix, in journal order. A line carries the call's
// arguments too, so a test can compare which call was made and with what, as in
// "pat_sym_block_data(1)".
std::vector<std::string> journal_of(const char* prefix) {
  std::vector<std::string> out;
  // Searching backwards from position 0 can match only at the start of the line, so a prefix found
  // further along does not count.
  for (const std::string& l : zjhost::journal().lines())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// A drafting aid with two lines, no arc, one text of three lines and one arrow.
struct Aid {
  PartBuilder b;
  tag_t aid = NULL_TAG;
  // The sub-entity of the first line, kept so that a test can tell which one the symbol reader
  // left in eddba.
  tag_t line_sub = NULL_TAG;
  Aid() {
    b.workPart().version(20);
    b.entity(25, 2).as("aid");
    aid = b.last();
    // The first word packs the draft type in its low byte: 0x1234 reads back as 0x34. 77 is the
    // attribute. The line has two segments of four coordinates and one symbol with a null link.
    line_sub = drafting::add_line(aid, 0x1234, 77, {{1, 2, 3, 4}, {5, 6, 7, 8}},
                                  {{NULL_TAG, {1, 2, 3}, {0.5, 1.5}}});
    drafting::add_line(aid, 0x0102, 78, {{9, 9, 9, 9}});
    drafting::TextSpec t;
    // The readers pick from these by position: the first is the draft type, taken whole, the third
    // (6) the attribute and the fifth (8) what ann_obj_ask_text_field6 returns.
    t.ints = {0x4321, 5, 6, 7, 8};
    // Pairs of position and value. Every value is different, so a reader that takes the wrong
    // position shows up in the comparison.
    t.reals = {{7, 10.0}, {8, 20.0}, {15, 1.5}, {19, 3.5}, {23, 0.1}, {24, 0.2}, {25, 0.3}, {35, 0.8}, {39, 0.9},
               {43, 1.1}};
    t.lines = {"FIRST", "SECOND", "THIRD"};
    t.line_word = 42;
    drafting::add_text(aid, t);
    // The arrow's first word holds two values: 0x0A05 comes back as type 5 from the low byte and
    // 0x0A from the byte above it.
    drafting::add_arrow(aid, {0x0A05, 11, 12}, {1, 2, 3, 4, 5, 6});
    b.build();
  }
  // The ann_obj_ functions take the address of an integer handle and not the tag itself; du100
  // gives the handle for the tag.
  int handle() {
    int h = 0;
    du100(&aid, &h);
    return h;
  }
};

// Each case replays a whole walk, from ann_obj_start to the step that reports kind 0, and compares
// the kind and all three cursor words at each step.
TEST(DraftingObjects, CursorWalksTheKindsOfAMask) {
  Aid a;
  int h = a.handle();
  struct Case {
    int mask;
    std::vector<std::vector<int>> steps;  // {kind, index, count} after start and each next
  };
  // A mask selects a kind by the bit of that number: 8 is 1 << 3 and gives the text, 4 is 1 << 2
  // and gives the arcs. Kinds come in rising order, and a kind without objects is passed over, as
  // 2 is under the full mask.
  const Case cases[] = {
      {ANN_OBJ_MASK_ALL, {{1, 1, 2}, {1, 2, 2}, {3, 1, 1}, {4, 1, 1}, {0, 0, 0}}},
      {8, {{3, 1, 1}, {0, 0, 0}}},
      {4, {{0, 0, 0}}},  // arcs only: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // Filled with values no step expects, so the start has to write all three words, also when
    // nothing matches and the cursor must become 0, 0, 0.
    int cursor[3] = {9, 9, 9};
    int kind = -1;
    ann_obj_start(&h, cursor, &c.mask, &kind);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // The start already stands on the first object, so next is called only from the second step
      // on.
      if (i > 0) ann_obj_next(&h, cursor, &c.mask, &kind);
      EXPECT_EQ(kind, c.steps[i][0]) << "step " << i;
      EXPECT_EQ((std::vector<int>{cursor[0], cursor[1], cursor[2]}), c.steps[i]) << "step " << i;
    }
  }
}

// The cursors are set by hand as {kind, index, count} and not through ann_obj_start: a reader
// needs only the handle and a cursor that names the object.
TEST(DraftingObjects, ReadersGiveTheFieldsOfTheCurrentObject) {
  Aid a;
  int h = a.handle();
  int line[3] = {1, 1, 2};
  int text[3] = {3, 1, 1};
  int arrow[3] = {4, 1, 1};
  int v = 0;
  ann_obj_ask_draft_type(&h, line, &v);
  EXPECT_EQ(v, 0x34);
  ann_obj_ask_draft_type(&h, text, &v);
  EXPECT_EQ(v, 0x4321);  // the whole word for a text
  ann_obj_ask_draft_type(&h, arrow, &v);
  EXPECT_EQ(v, 0x05);
  ann_obj_ask_attribute(&h, line, &v);
  EXPECT_EQ(v, 77);
  ann_obj_ask_attribute(&h, text, &v);
  EXPECT_EQ(v, 6);
  ann_obj_ask_attribute(&h, arrow, &v);
  EXPECT_EQ(v, 11);
  ann_obj_ask_text_field6(&h, text, &v);
  EXPECT_EQ(v, 8);

  ann_obj_ask_line_segment_count(&h, line, &v);
  EXPECT_EQ(v, 2);
  double segs[8];
  // Segments count from 1. Asking for two from the first fills all eight doubles, four to a
  // segment.
  int first = 1;
  int count = 2;
  ann_obj_ask_line_segments(&h, line, &first, &count, segs);
  EXPECT_EQ(std::vector<double>(segs, segs + 8), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  double data[10];
  ann_obj_ask_text_data(&h, text, data);
  // The output order is not the order of the stored positions: 19 and 15 come first, then 7, 8,
  // 23, 24, 25, 35, 39 and 43.
  EXPECT_EQ(std::vector<double>(data, data + 10),
            (std::vector<double>{3.5, 1.5, 10, 20, 0.1, 0.2, 0.3, 0.8, 0.9, 1.1}));

  int ints[4];
  double doubles[6];
  ann_obj_ask_arrow_data(&h, arrow, ints, doubles);
  // The packed word is split, low byte first, so three stored integers come out as four.
  EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{5, 0x0A, 11, 12}));
  EXPECT_EQ(std::vector<double>(doubles, doubles + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  // The symbol reader leaves the line's sub-entity in eddba word 1.
  ann_obj_ask_symbol_count(&h, line, &v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(zjhost::block("eddba")->get_tag(4), a.line_sub);
  // Starts as a value that is not null, so the check below shows that the reader wrote the null
  // link.
  tag_t link = 99;
  int sym_ints[3];
  double sym_doubles[2];
  int one = 1;
  ann_obj_ask_symbol(&h, line, &one, &link, sym_ints, sym_doubles);
  EXPECT_EQ(link, NULL_TAG);
  EXPECT_EQ(std::vector<int>(sym_ints, sym_ints + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sym_doubles[1], 1.5);
}

// The state pair tells the caller how to go on after the first line: the number of lines and the
// number of the next one, so three lines give 3, 2. A single line leaves nothing to continue and
// gives 0, 0. Records and pattern data must agree on this.
TEST(DraftingObjects, TextLineStateFromRecordsAndPatternData) {
  struct Case {
    std::vector<std::string> lines;
    bool pattern;
    std::vector<int> state;
  };
  const Case cases[] = {
      {{"ONE"}, false, {0, 0}},
      {{"ONE", "TWO", "THREE"}, false, {3, 2}},
      {{"ONE"}, true, {0, 0}},
      {{"ONE", "TWO", "THREE"}, true, {3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines.size()) + (c.pattern ? " pattern" : " records"));
    // Installed pattern data answers in place of the records and stays installed until removed, so
    // a record case must not start with the data of an earlier case.
    zjhost::annot::clear_pattern();
    PartBuilder b;
    b.entity(25, 1);
    tag_t aid = b.last();
    drafting::TextSpec t;
    t.lines = c.lines;
    t.line_word = 5;
    drafting::add_text(aid, t);
    // The pattern repeats the text and the word 5 of the records, so the same expectations hold
    // for both sources.
    if (c.pattern) {
      zjhost::annot::PatternData p;
      for (const std::string& l : c.lines) p.text_lines.push_back({5, l});
      zjhost::annot::install_pattern(p);
    }
    int h = 0;
    du100(&aid, &h);
    int cursor[3] = {3, 1, 1};
    int word = 0;
    int length = 0;
    char chars[ANN_TEXT_LINE_MAX + 1];
    // Minus one is no valid state, so a 0, 0 result proves that the reader wrote both words.
    int state[2] = {-1, -1};
    ann_obj_ask_text_first_line(&h, cursor, &word, &length, chars, state);
    EXPECT_EQ(std::string(chars), "ONE");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(word, 5);
    EXPECT_EQ(std::vector<int>(state, state + 2), c.state);
  }
}

// The pattern holds two sets of angles with different values, so the result tells which was used:
// 1.25 and 1.75 for one segment, 0.25 and 0.75 for two.
TEST(DraftingObjects, PatternArcTakesItsAnglesFromTheSegmentReaderOnlyForOneSegment) {
  Aid a;
  int h = a.handle();
  for (int segments : {1, 2}) {
    SCOPED_TRACE(segments);
    zjhost::annot::PatternData p;
    p.arc_segments = segments;
    p.arc_centre[0] = 1;
    p.arc_centre[1] = 2;
    p.arc_radius = 3;
    p.arc_start = 0.25;
    p.arc_end = 0.75;
    p.arc_angles[0] = 1.25;
    p.arc_angles[1] = 1.75;
    zjhost::annot::install_pattern(p);
    // Cleared in each pass, so the count at the end covers this one read and not the pass before
    // it.
    zjhost::journal().clear();
    // The aid has no arc record. The cursor may still name an arc, because the answer comes from
    // the pattern data.
    int cursor[3] = {2, 1, 1};
    double centre[2];
    double radius = 0;
    double start = 0;
    double end = 0;
    ann_obj_ask_arc(&h, cursor, centre, &radius, &start, &end);
    EXPECT_EQ(centre[1], 2);
    EXPECT_EQ(radius, 3);
    EXPECT_EQ(start, segments == 1 ? 1.25 : 0.25);
    EXPECT_EQ(end, segments == 1 ? 1.75 : 0.75);
    // The values alone would not show a needless call, so the journal is checked too: with two
    // segments the angle reader must not be called at all.
    EXPECT_EQ(zjhost::journal().count("pat_arc_angles"), segments == 1 ? 1u : 0u);
  }
}

// The aid still has its own records, with other values, so each expectation below also shows that
// the records were not consulted.
TEST(DraftingObjects, PatternDataAnswersInsteadOfRecords) {
  Aid a;
  zjhost::annot::PatternData p;
  p.draft_type = 61;
  // A flat list, four numbers to a segment; the second segment is therefore elements 4 to 7, the
  // 20 to 23 read below.
  p.line_points = {10, 11, 12, 13, 20, 21, 22, 23};
  p.text_font = 4;
  p.lns = 1;
  // The first integer is the symbol's link and the other three are its integers, so the reader
  // gives link 7 and then 8, 9, 10.
  p.line_symbols = {{{7, 8, 9, 10}, {0.25, 0.5}}};
  p.symbol_blocks = {{{5, 1, 2, 3, 4}, {0.1, 0.2, 0.3}}};
  zjhost::annot::install_pattern(p);
  int h = a.handle();
  int line[3] = {1, 1, 2};
  int v = 0;
  ann_obj_ask_draft_type(&h, line, &v);
  EXPECT_EQ(v, 61);
  ann_obj_ask_line_segment_count(&h, line, &v);
  EXPECT_EQ(v, 2);
  double segs[4];
  int second = 2;
  int one = 1;
  ann_obj_ask_line_segments(&h, line, &second, &one, segs);
  EXPECT_EQ(std::vector<double>(segs, segs + 4), (std::vector<double>{20, 21, 22, 23}));
  ann_obj_ask_text_font(&h, line, &v);
  EXPECT_EQ(v, 4);
  ann_obj_ask_symbol_count(&h, line, &v);
  EXPECT_EQ(v, 1);
  // Symbols from pattern data belong to no sub-entity, so the slot that holds the line's
  // sub-entity for records is null here.
  EXPECT_EQ(zjhost::block("eddba")->get_tag(4), NULL_TAG);
  tag_t link = 0;
  int ints[3];
  double doubles[2];
  ann_obj_ask_symbol(&h, line, &one, &link, ints, doubles);
  EXPECT_EQ(link, 7u);
  EXPECT_EQ(ints[2], 10);
  EXPECT_EQ(doubles[1], 0.5);
  int block[5];
  double block_doubles[3];
  // This reader takes the entity's tag, unlike the handle readers above, and must also prefer the
  // pattern data.
  ann_ask_symbol_block(&a.aid, &one, block, block_doubles);
  EXPECT_EQ(block[0], 5);
  EXPECT_EQ(block_doubles[2], 0.3);
  EXPECT_EQ(journal_of("pat_sym_block_data"), (std::vector<std::string>{"pat_sym_block_data(1)"}));
}

// ---------------------------------------------------------------------------
// Occurrences
// ---------------------------------------------------------------------------

// A dimension with every record whose values the occurrence rule touches, and an
// occurrence of it scaling lengths by 2 and mapping points by (2x + 10, 2y + 20).
struct OccurrenceFixture {
  PartBuilder b;
  tag_t proto = NULL_TAG;
  tag_t occ = NULL_TAG;
  OccurrenceFixture() {
    b.workPart();
    b.entity(26, 3);
    proto = b.last();
    drafting::add_line(proto, 1, 0, {{1, 1, 2, 2}}, {{NULL_TAG, {1, 2, 3}, {0.5, 1.5}}});
    drafting::add_arc(proto, 1, 0, {3, 4}, 5.0, {{0.0, 1.0}});
    drafting::TextSpec t;
    // The values are all 1.0, here and in most records below, so after the transform a length
    // reads 2.0 and a value that is no length stays 1.0.
    t.reals = {{19, 1.0}, {35, 1.0}, {39, 1.0}, {43, 1.0}};
    t.lines = {"X"};
    drafting::add_text(proto, t);
    b.reals(rtc(40), {1.0, 1.0});
    b.record(rtc(1070), {zjhost::rm::Element::Int(1), zjhost::rm::Element::Int(2), zjhost::rm::Element::Int(3),
                         zjhost::rm::Element::Real(1.0), zjhost::rm::Element::Real(1.0)});
    b.simpleReals(rtc(106), {1.0});
    b.reals(rtc(1372), {1.0, 1.0, 1.0, 1.0});
    // The stored record has 32 integers, while the reader gives 33: the last one travels inside
    // the integer before it.
    std::vector<zjhost::rm::Element> parms;
    for (int i = 0; i < 32; ++i) parms.push_back(zjhost::rm::Element::Int(i));
    for (int i = 0; i < 14; ++i) parms.push_back(zjhost::rm::Element::Real(1.0));
    b.record(rtc(1362), parms);
    b.build();
    zjhost::occ::Transform tr;
    // Points go through the matrix and the translation, lengths through the scale. The scale is a
    // member of its own and has to be set to agree with the matrix.
    tr.m[0] = 2;
    tr.m[3] = 2;
    tr.t[0] = 10;
    tr.t[1] = 20;
    tr.scale = 2;
    occ = drafting::add_occurrence(proto, b.part(), tr);
  }
};

TEST(DraftingOccurrences, OnlyLengthsAndPointsAreCarriedIntoTheOccurrence) {
  OccurrenceFixture f;
  tag_t occ = f.occ;
  int one = 1;
  // Sized for the reader with the most doubles, the 14 of 1362; the other readers reuse the front
  // of it.
  double d[14];
  ann_ask_arc_radius(&occ, &one, d);
  EXPECT_EQ(d[0], 10.0);
  ann_ask_arc_center(&occ, &one, d);
  // The prototype's centre (3, 4) becomes (2*3 + 10, 2*4 + 20) = (16, 28). The radius above is a
  // length, so it is only doubled and not moved.
  EXPECT_EQ(std::vector<double>(d, d + 2), (std::vector<double>{16, 28}));
  ann_ask_aid_point(&occ, &one, d);
  EXPECT_EQ(std::vector<double>(d, d + 2), (std::vector<double>{12, 22}));
  ann_ask_line_segment(&occ, &one, &one, d);
  EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{12, 22, 14, 24}));
  double s19 = 0;
  ann_ask_text_sizes(&occ, &one, &s19, d);
  EXPECT_EQ(s19, 2.0);
  EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{1.0, 2.0, 2.0}));  // 35 is not a length
  int ints[33];
  ann_ask_parms_1070(&occ, ints, d);
  EXPECT_EQ(std::vector<double>(d, d + 2), (std::vector<double>{2, 2}));
  ann_ask_parms_106(&occ, d);
  EXPECT_EQ(d[0], 2.0);
  int count = 0;
  ann_ask_parms_1372(&occ, d, &count);
  // Only the first two of the four are lengths; the others come through as stored.
  EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{2, 2, 1, 1}));
  ann_ask_parms_1362(&occ, ints, d);
  // Of the 14 doubles only the one at index 11 is not a length and keeps its 1.0.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(d[i], i == 11 ? 1.0 : 2.0) << i;

  // Symbols of an occurrence come through the occurrence of the sub-entity.
  tag_t sub = NULL_TAG;
  ann_ask_line_symbol_count(&occ, &one, &sub, &count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(OCC_is_occurrence(sub));
  // Establishing the occurrence of the same sub-entity again must give the tag the reader
  // returned, so there is one occurrence for it and not a second.
  EXPECT_EQ(OCC_establish_occurrence(occ, zjhost::testing::simple_tags(f.proto, rtc(44))[0]), sub);
  tag_t link = 0;
  int sym[3];
  ann_ask_symbol(&sub, &one, &link, sym, d);
  // Both doubles of the symbol are lengths: 0.5 and 1.5 double to 1.0 and 3.0.
  EXPECT_EQ(std::vector<double>(d, d + 2), (std::vector<double>{1.0, 3.0}));

  // A proto reader returns the prototype's values unchanged.
  ann_ask_text_field15(&occ, &one, d);
  EXPECT_EQ(d[0], 0.0);
  ann_ask_object_count(&occ, &one, &count);
  EXPECT_EQ(count, 1);
}

// An occurrence takes its values from its prototype, so a write through it could change the
// prototype. Both entities are therefore dumped before and after, and each writer must raise the
// same error.
TEST(DraftingWriters, WritersRefuseOccurrencesAndChangeNothing) {
  OccurrenceFixture f;
  tag_t occ = f.occ;
  int one = 1;
  const double d[14] = {};
  const int i[33] = {};
  // Not const like the other inputs, because the 1362 writer takes a writable array.
  int i33[33] = {};
  const std::uint64_t bits = 7;
  const tag_t links[2] = {0, 0};
  // Each call is wrapped on its own, so that one refusal does not keep the rest from being tried.
  const std::vector<std::function<void()>> writers = {
      [&] { ann_set_line_segment(&occ, &one, &one, d); },
      [&] { ann_set_arc_center(&occ, &one, d); },
      [&] { ann_set_arc_radius(&occ, &one, d); },
      [&] { ann_set_text_data(&occ, &one, d); },
      [&] { ann_set_arrow_data(&occ, &one, i, d); },
      [&] { ann_set_aid_point(&occ, &one, d); },
      [&] { ann_set_parms_1194(&occ, i, d); },
      [&] { ann_set_parms_1070(&occ, i, d); },
      [&] { ann_set_parms_1176(&occ, &one, &one, i); },
      [&] { ann_set_parms_1218(&occ, &one, "A", i, d); },
      [&] { ann_set_symbol_block(&occ, i, d); },
      [&] { ann_set_parms_1362(&occ, i33, d); },
      [&] { ann_set_parms_1566(&occ, &one, d, d); },
      [&] { ann_set_parms_1366(&occ, d, &bits); },
      [&] { ann_set_parms_1556(&occ, i); },
      [&] { ann_set_parms_46(&occ, &one); },
      [&] { ann_set_parms_62(&occ, d); },
      [&] { ann_set_parms_1372(&occ, d); },
      [&] { ann_add_assoc(&occ, &f.proto, &one, &one); },
      [&] { ann_set_draft_point(&occ, &one, i, &one, d, links); },
  };
  std::string proto_before = zjhost::testing::dump_entity(f.proto);
  std::string occ_before = zjhost::testing::dump_entity(occ);
  for (std::size_t k = 0; k < writers.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(zjhost::testing::error_code(writers[k]), OCC_ERROR_OCCURRENCE_REJECTED);
  }
  EXPECT_EQ(zjhost::testing::dump_entity(f.proto), proto_before);
  EXPECT_EQ(zjhost::testing::dump_entity(occ), occ_before);
}

// ---------------------------------------------------------------------------
// Writers and readers round trip
// ---------------------------------------------------------------------------
using ParmSet = void (*)(const tag_t*, const int*, const double*);
using ParmAsk = void (*)(const tag_t*, int*, double*);

// One table serves all these records because their setters and readers share a signature; only the
// index and the two counts differ.
TEST(DraftingWriters, CreatedParameterRecordsReadBack) {
  struct Case {
    int index;
    int ints;
    int doubles;
    ParmSet set;
    ParmAsk ask;
  };
  const Case cases[] = {
      {1194, 6, 4, ann_set_parms_1194, ann_ask_parms_1194}, {1192, 23, 6, ann_set_parms_1192, ann_ask_parms_1192},
      {1190, 23, 5, ann_set_parms_1190, ann_ask_parms_1190}, {1188, 23, 6, ann_set_parms_1188, ann_ask_parms_1188},
      {1196, 5, 6, ann_set_parms_1196, ann_ask_parms_1196},  {1182, 5, 7, ann_set_parms_1182, ann_ask_parms_1182},
      {1222, 5, 7, ann_set_parms_1222, ann_ask_parms_1222},  {1070, 3, 2, ann_set_parms_1070, ann_ask_parms_1070},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    PartBuilder b;
    b.entity(25, 2);
    tag_t aid = b.last();
    std::vector<int> ints(static_cast<std::size_t>(c.ints));
    std::vector<double> doubles(static_cast<std::size_t>(c.doubles));
    // Each position gets its own value, so two fields swapped between writer and reader would be
    // noticed.
    for (int k = 0; k < c.ints; ++k) ints[static_cast<std::size_t>(k)] = 100 + k;
    for (int k = 0; k < c.doubles; ++k) doubles[static_cast<std::size_t>(k)] = 0.5 + k;
    c.set(&aid, ints.data(), doubles.data());
    // Minus one is never written by the setter, so a position the reader leaves out fails the
    // comparison.
    std::vector<int> got_ints(ints.size(), -1);
    std::vector<double> got_doubles(doubles.size(), -1);
    c.ask(&aid, got_ints.data(), got_doubles.data());
    EXPECT_EQ(got_ints, ints);
    EXPECT_EQ(got_doubles, doubles);
    EXPECT_EQ(zjhost::rm::records(aid, rtc(c.index)).size(), 1u);
  }
}

TEST(DraftingWriters, PackedAndIfNoneRecords) {
  PartBuilder b;
  b.entity(26, 6);
  tag_t dim = b.last();
  // 1362: [32] travels in bits 8-15 of [31]; the caller's [31] is given back clean.
  int ints[33];
  for (int k = 0; k < 33; ++k) ints[k] = k;
  // Bits 0 and 16 are set and bits 8-15 are free for the packed value. With 0x7F there, the stored
  // word is 0x17F01, or 98049.
  ints[31] = 0x10001;
  ints[32] = 0x7F;
  double doubles[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  ann_set_parms_1362(&dim, ints, doubles);
  EXPECT_EQ(ints[31], 0x10001);
  // 32513 is 0x7F01, the packed word without bit 16; finding it would mean that the upper half of
  // the caller's word was lost.
  EXPECT_EQ(zjhost::testing::record_text(dim, rtc(1362), 1).find("i:32513"), std::string::npos);
  int back[33];
  double back_d[14];
  ann_ask_parms_1362(&dim, back, back_d);
  EXPECT_EQ(back[31], 0x10001);
  EXPECT_EQ(back[32], 0x7F);
  EXPECT_EQ(back_d[13], 14.0);
  // A second write goes into the existing record (create-if-none).
  ints[0] = 99;
  ann_set_parms_1362(&dim, ints, doubles);
  EXPECT_EQ(zjhost::rm::records(dim, rtc(1362)).size(), 1u);
  ann_ask_parms_1362(&dim, back, back_d);
  EXPECT_EQ(back[0], 99);

  // 1366: bit for bit into double 5, 0 into double 6; the reader leaves its outputs
  // alone unless there is exactly one record.
  double value = 7;
  std::uint64_t bits = 0;
  int count = -1;
  ann_ask_parms_1366(&dim, &value, &bits, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(value, 7.0);
  const double v = 2.5;
  // This needs 57 bits, more than the 53 a double can hold as a number. Only a copy of the bits
  // brings it back whole; a numeric conversion would round the low end.
  const std::uint64_t b8 = 0x0123456789ABCDEFull;
  ann_set_parms_1366(&dim, &v, &b8);
  ann_ask_parms_1366(&dim, &value, &bits, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(bits, b8);

  // 1566: zeros when none; else the last record.
  int i1 = 5;
  double d2 = 5;
  double d6 = 5;
  ann_ask_parms_1566(&dim, &i1, &d2, &d6);
  EXPECT_EQ(std::vector<double>({double(i1), d2, d6}), std::vector<double>({0, 0, 0}));
  const int si = 3;
  const double s2 = 0.5;
  const double s6 = 0.25;
  ann_set_parms_1566(&dim, &si, &s2, &s6);
  ann_ask_parms_1566(&dim, &i1, &d2, &d6);
  EXPECT_EQ(std::vector<double>({double(i1), d2, d6}), std::vector<double>({3, 0.5, 0.25}));

  // List records, and 0 for a missing 62 or 106.
  double d = 9;
  ann_ask_parms_62(&dim, &d);
  EXPECT_EQ(d, 0.0);
  // Set back to 9 before each read, otherwise the 0 left by the previous reader would pass for an
  // answer.
  d = 9;
  ann_ask_parms_106(&dim, &d);
  EXPECT_EQ(d, 0.0);
  d = 9;
  ann_ask_parms_1368(&dim, &d);
  EXPECT_EQ(d, 0.0);
  const double d1368 = 13.68;
  ann_set_parms_1368(&dim, &d1368);
  ann_ask_parms_1368(&dim, &d);
  EXPECT_EQ(d, d1368);
  const int four[4] = {1, 2, 3, 4};
  ann_set_parms_1556(&dim, four);
  // The writer takes four integers, but the record has five; the last is 0.
  EXPECT_EQ(zjhost::testing::record_text(dim, rtc(1556), 1), "i:1 i:2 i:3 i:4 i:0");
  const int i46 = 46;
  // Unlike the 1362 writer, this one adds a record at each call, so writing the same value twice
  // leaves two.
  ann_set_parms_46(&dim, &i46);
  ann_set_parms_46(&dim, &i46);
  EXPECT_EQ(zjhost::testing::simple_ints(dim, rtc(46)), (std::vector<int>{46, 46}));
  const double d62 = 6.2;
  ann_set_parms_62(&dim, &d62);
  ann_ask_parms_62(&dim, &d);
  EXPECT_EQ(d, 6.2);
}

TEST(DraftingWriters, LongestTextLineAndCrosshatchStringRoundTrip) {
  PartBuilder b;
  b.entity(25, 6);
  tag_t aid = b.last();
  const std::string line(ANN_TEXT_LINE_MAX, 'L');
  drafting::TextSpec t;
  t.lines = {line};
  drafting::add_text(aid, t);
  int one = 1;
  int word = 0;
  int length = 0;
  // One more than the longest line, for the terminating zero, which is not part of the returned
  // length.
  char chars[ANN_TEXT_LINE_MAX + 1];
  ann_ask_text_line(&aid, &one, &one, &word, &length, chars);
  EXPECT_EQ(length, ANN_TEXT_LINE_MAX);
  EXPECT_EQ(std::string(chars), line);

  const std::string hatch(ANN_XHATCH_STRING_MAX, 'H');
  const int ints[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double doubles[13];
  for (int k = 0; k < 13; ++k) doubles[k] = k + 0.5;
  int hatch_length = ANN_XHATCH_STRING_MAX;
  ann_set_parms_1218(&aid, &hatch_length, hatch.c_str(), ints, doubles);
  char got[ANN_XHATCH_STRING_MAX + 1];
  int got_ints[9];
  double got_doubles[13];
  ann_ask_parms_1218(&aid, &length, got, got_ints, got_doubles);
  EXPECT_EQ(length, ANN_XHATCH_STRING_MAX);
  EXPECT_EQ(std::string(got), hatch);
  EXPECT_EQ(got_ints[8], 9);
  EXPECT_EQ(got_doubles[12], 12.5);
  // The record holds no more: a longer string is refused by the host.
  int longer = ANN_XHATCH_STRING_MAX + 1;
  const std::string too_long(static_cast<std::size_t>(longer), 'H');
  EXPECT_EQ(zjhost::testing::error_code([&] { ann_set_parms_1218(&aid, &longer, too_long.c_str(), ints, doubles); }),
            zjhost::kStrictBadArgument);
}

TEST(DraftingWriters, ALongerStoredLineIsCutAtTheBound) {
  PartBuilder b;
  b.entity(25, 1);
  tag_t aid = b.last();
  drafting::TextSpec t;
  t.lines = {"short"};
  tag_t sub = drafting::add_text(aid, t);
  // A damaged part can hold more than the record's size: the copy stops at the bound.
  zjhost::rm::Record r;
  // The reader takes the characters from element 0 and the line's word from element 6, so the
  // record needs seven elements even though the rest are unused.
  r.elements.resize(7);
  r.elements[0] = zjhost::rm::Element::Chars(std::string(200, 'Z'));
  r.elements[6] = zjhost::rm::Element::Int(4);
  zjhost::rm::add_record(sub, rtc(104), r);
  int text = 1;
  // The line added by hand comes after "short", so it is the second line of the text.
  int line = 2;
  int word = 0;
  int length = 0;
  // Two more than the longest line: one place for the terminating zero and one for a mark that
  // must survive the read.
  char chars[ANN_TEXT_LINE_MAX + 2];
  chars[ANN_TEXT_LINE_MAX + 1] = '#';
  ann_ask_text_line(&aid, &text, &line, &word, &length, chars);
  EXPECT_EQ(length, ANN_TEXT_LINE_MAX);
  EXPECT_EQ(chars[ANN_TEXT_LINE_MAX], '\0');
  EXPECT_EQ(chars[ANN_TEXT_LINE_MAX + 1], '#');
}

// ---------------------------------------------------------------------------
// Associativities and draft points
// ---------------------------------------------------------------------------
TEST(DraftingAssociativities, AddedUnderTheCodePairOfTheEntity) {
  struct Case {
    int type;
    int subtype;
    int index;
  };
  // For type 25 the subtype chooses the record: 2, 13 and 17 use 1330, 6 and 12 use 1328, and
  // subtype 5 falls to 38, as does the 26/6 dimension.
  const Case cases[] = {{25, 2, 1330}, {25, 13, 1330}, {25, 17, 1330}, {25, 6, 1328}, {25, 12, 1328},
                        {25, 5, 38},   {26, 6, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
    PartBuilder b;
    // The geometry is made first, so that the last entity of the builder is the annotation under
    // test.
    b.entity(3).as("geom");
    b.entity(c.type, c.subtype);
    tag_t e = b.last();
    tag_t geom = b.tag("geom");
    int count = -1;
    ann_ask_assoc_count(&e, &count);
    EXPECT_EQ(count, 0);
    const int type = 0x92;
    const int modifier = 3;
    ann_add_assoc(&e, &geom, &type, &modifier);
    EXPECT_EQ(zjhost::rm::records(e, rtc(c.index)).size(), 1u);
    ann_ask_assoc_count(&e, &count);
    EXPECT_EQ(count, 1);
    tag_t object = 0;
    int t = 0;
    int m = 0;
    int one = 1;
    ann_ask_nth_assoc(&e, &one, &object, &t, &m);
    EXPECT_EQ(object, geom);
    EXPECT_EQ(t, type);
    EXPECT_EQ(m, modifier);
  }
}

// These dimensions use two places: 1564 holds object, type and modifier, and the list 1562 holds
// objects alone. Reading by number and counting both run over the two together.
TEST(DraftingAssociativities, Subtype18DimensionsKeepTheirObjectsInAList) {
  PartBuilder b;
  b.entity(3).as("a");
  b.entity(3).as("b");
  b.entity(135, 14).as("margin");
  b.entity(26, 18);
  tag_t dim = b.last();
  b.build();
  // Nothing is attached yet, so the reader must replace all three of these nines with zeros.
  tag_t object = 9;
  int type = 9;
  int modifier = 9;
  int one = 1;
  int three = 3;
  ann_ask_nth_assoc(&dim, &one, &object, &type, &modifier);
  EXPECT_EQ(std::vector<int>({int(object), type, modifier}), std::vector<int>({0, 0, 0}));

  tag_t margin = b.tag("margin");
  const int t = 5;
  const int m = 6;
  ann_add_assoc(&dim, &margin, &t, &m);  // an ordinate margin goes to the list only
  EXPECT_EQ(zjhost::rm::records(dim, rtc(1564)).size(), 0u);
  EXPECT_EQ(zjhost::testing::simple_tags(dim, rtc(1562)), std::vector<tag_t>{margin});
  tag_t a = b.tag("a");
  // This is the entity named "b"; the variable is called c because b is the builder.
  tag_t c = b.tag("b");
  ann_add_assoc(&dim, &a, &t, &m);
  ann_add_assoc(&dim, &c, &t, &m);
  ann_ask_nth_assoc(&dim, &one, &object, &type, &modifier);
  EXPECT_EQ(std::vector<int>({int(object), type, modifier}), std::vector<int>({int(a), 5, 6}));
  ann_ask_nth_assoc(&dim, &three, &object, &type, &modifier);
  // The list keeps no type or modifier, so an object read from it comes with zeros for both.
  EXPECT_EQ(std::vector<int>({int(object), type, modifier}), std::vector<int>({int(a), 0, 0}));  // 1562 record 2
  int count = 0;
  ann_ask_assoc_count(&dim, &count);
  // Two records in 1564, for a and b, and three list entries, for the margin, a and b. An object
  // in both places counts twice.
  EXPECT_EQ(count, 2 + 3);
}

TEST(DraftingDraftPoints, ReadsAtMostTheCapacityAndWritesAtMostTheCountsGiven) {
  PartBuilder b;
  b.workPart();
  b.entity(3).as("a");
  b.entity(3).as("b");
  b.build();
  std::vector<int> many_ints;
  std::vector<double> many_doubles;
  for (int k = 0; k < 12; ++k) {
    many_ints.push_back(k + 1);
    many_doubles.push_back(k + 0.5);
  }
  tag_t point = drafting::add_draft_point(b.part(), many_ints, many_doubles, {b.tag("a"), b.tag("b")});
  // One place more than the capacity, holding -7, so a write past the end is seen.
  int ints[ANN_DRAFT_POINT_MAX_INTS + 1];
  ints[ANN_DRAFT_POINT_MAX_INTS] = -7;
  double doubles[ANN_DRAFT_POINT_MAX_DOUBLES + 1];
  doubles[ANN_DRAFT_POINT_MAX_DOUBLES] = -7;
  int ni = 0;
  int nd = 0;
  tag_t links[2];
  ann_ask_draft_point(&point, ints, &ni, doubles, &nd, links);
  EXPECT_EQ(ni, ANN_DRAFT_POINT_MAX_INTS);
  EXPECT_EQ(nd, ANN_DRAFT_POINT_MAX_DOUBLES);
  EXPECT_EQ(ints[ANN_DRAFT_POINT_MAX_INTS], -7);
  EXPECT_EQ(doubles[ANN_DRAFT_POINT_MAX_DOUBLES], -7);
  // The stored first integer is 1, but the point has two links: the reader gives the number of
  // links and not the stored value.
  EXPECT_EQ(ints[0], 2);  // the number of links
  EXPECT_EQ(ints[1], 2);
  EXPECT_EQ(links[1], b.tag("b"));

  // Two values given: two records overwritten, the rest unchanged; links re-pointed.
  const int new_ints[2] = {2, 70};
  const double new_doubles[2] = {7.5, 8.5};
  const tag_t new_links[2] = {b.tag("b"), b.tag("a")};
  const int two = 2;
  ann_set_draft_point(&point, &two, new_ints, &two, new_doubles, new_links);
  std::vector<int> want_ints = many_ints;
  want_ints[0] = 2;
  want_ints[1] = 70;
  EXPECT_EQ(zjhost::testing::simple_ints(point, rtc(4)), want_ints);
  // The third coordinate, 2 + 0.5, lies beyond the two values given and must keep its value.
  EXPECT_EQ(zjhost::testing::simple_reals(point, rtc(2))[2], 2.5);
  EXPECT_EQ(zjhost::testing::simple_tags(point, rtc(38)), (std::vector<tag_t>{b.tag("b"), b.tag("a")}));

  // A new draft point gets its records and one associativity per link.
  tag_t fresh = drafting::add_draft_point(b.part(), {}, {}, {});
  const int one_link[1] = {1};
  const int one = 1;
  // The first integer is the number of links. It is 1 here, so only the first of the two tags in
  // new_links is attached.
  ann_set_draft_point(&fresh, &one, one_link, &two, new_doubles, new_links);
  EXPECT_EQ(zjhost::testing::simple_ints(fresh, rtc(4)), std::vector<int>{1});
  EXPECT_EQ(zjhost::testing::simple_tags(fresh, rtc(38)), std::vector<tag_t>{b.tag("b")});

  // A point whose words and coordinates stand in one record each: all of them are
  // read, and all of them written back.
  tag_t single = drafting::add_draft_point(b.part(), {}, {}, {b.tag("a")});
  using zjhost::rm::Element;
  zjhost::rm::add_record(single, rtc(4), {{Element::Int(1), Element::Int(11), Element::Int(5)}});
  zjhost::rm::add_record(single, rtc(2), {{Element::Real(1.0), Element::Real(2.0), Element::Real(3.0),
                                           Element::Real(4.0), Element::Real(5.0), Element::Real(6.0)}});
  ann_ask_draft_point(&single, ints, &ni, doubles, &nd, links);
  EXPECT_EQ(std::vector<int>(ints, ints + ni), (std::vector<int>{1, 11, 5}));
  EXPECT_EQ(std::vector<double>(doubles, doubles + nd), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  for (int k = 0; k < nd; ++k) doubles[k] += 10.0;
  ann_set_draft_point(&single, &ni, ints, &nd, doubles, links);
  std::vector<double> written(6);
  // Read through the host's record reader and not ann_ask_draft_point, so a fault shared by the
  // draft point's own reader and writer cannot hide.
  const int c2 = rtc(2), first = 1, six = 6;
  rm403(&single, &c2, &first, &six, written.data());
  EXPECT_EQ(written, (std::vector<double>{11, 12, 13, 14, 15, 16}));

  // Not a draft point: nothing read.
  tag_t plain = b.tag("a");
  ann_ask_draft_point(&plain, ints, &ni, doubles, &nd, links);
  // The read before this left a count of 3 and coordinates from 11 up in these buffers, so the
  // zeros show that the reader resets its outputs.
  EXPECT_EQ(ni, 0);
  EXPECT_EQ(doubles[0], 0.0);
}

}  // namespace
