// Kanji text entities to notes: the two encoders, the note made from an entity, the
// environment switches, the code sets, and the state restored on every path.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "drafting/kanji.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::ScopedEnv;

// The lines an encoder gives, as bytes; the storage freed.
struct Encoded {
  std::vector<std::string> lines;
  int problem = 0;
};

Encoded encode(kanji_converter_t converter, const std::vector<int>& codes) {
  Encoded out;
  // Starting at -1 catches an encoder that returns null without setting the count to 0.
  int count = -1;
  char** lines = converter(static_cast<int>(codes.size()), codes.data(), &count, &out.problem);
  if (lines == nullptr) {
    EXPECT_EQ(count, 0);
    return out;
  }
  for (int i = 0; i < count; ++i) {
    out.lines.emplace_back(lines[i]);
    // The caller owns each line and the array as separate blocks. The lines go first, since their
    // addresses are stored in the array.
    SM_free(lines[i]);
  }
  SM_free(lines);
  return out;
}

TEST(KanjiEncoders, CodesBecomeTheBytesOfEachCodeSet) {
  struct Case {
    int code;
    const char* euc;
    const char* sjis;
  };
  // A code is row times 100 plus cell, both from 1 to 94. EUC adds 0xA0 to each: 1601 is row 16,
  // cell 1, so 0xB0 0xA1. Shift-JIS puts two rows under one lead byte, so 101 and 201 share 0x81.
  // Its second byte skips 0x7F: cell 1 is 0x40 and cell 64 is 0x80, not 0x7F. The lead byte jumps
  // to 0xE0 at row 63.
  const Case cases[] = {
      {1601, "\xB0\xA1", "\x88\x9F"}, {101, "\xA1\xA1", "\x81\x40"}, {201, "\xA2\xA1", "\x81\x9F"},
      {164, "\xA1\xE0", "\x81\x80"},  {6301, "\xDF\xA1", "\xE0\x40"}, {9494, "\xFE\xFE", "\xEF\xFC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The list holds one line of one code; the last 0 stands where the next count would be and
    // ends the list.
    const std::vector<int> list{1, c.code, 0};
    EXPECT_EQ(encode(kanji_codes_to_euc, list).lines, (std::vector<std::string>{c.euc}));
    EXPECT_EQ(encode(kanji_codes_to_sjis, list).lines, (std::vector<std::string>{c.sjis}));
  }
}

TEST(KanjiEncoders, MalformedListsKeepTheWholeLinesAndSayWhy) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::vector<std::string> lines;
    bool problem;
  };
  // Each line is a count followed by that many codes, and a count of 0 ends the list. In {4, 1601,
  // 9501, 1600, 0, 0} the first 0 is still the fourth code of the line; it is skipped together
  // with 9501 (row 95) and 1600 (cell 0), and the second 0 ends the list. A line whose values run
  // out is dropped, while the lines before it are kept.
  const Case cases[] = {
      {"two lines", {1, 1601, 2, 1601, 101, 0}, {"\xB0\xA1", "\xB0\xA1\xA1\xA1"}, false},
      {"last line not ended within the values", {1, 1601, 1, 101}, {"\xB0\xA1"}, true},
      {"count past the values", {5, 1601, 0}, {}, true},
      {"negative count", {-3, 1601, 0}, {}, true},
      {"codes outside the table skipped", {4, 1601, 9501, 1600, 0, 0}, {"\xB0\xA1"}, true},
      {"empty list", {}, {}, false},
      {"list of a 0 only", {0}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied for each case, as this test does not reset the host between them.
    zjhost::clear_system_log();
    Encoded e = encode(kanji_codes_to_euc, c.codes);
    EXPECT_EQ(e.lines, c.lines);
    EXPECT_EQ(e.problem != 0, c.problem);
    if (c.problem) {
      std::string want = "+++ Kanji Entity conversion problem.  Converting " + std::to_string(c.lines.size()) +
                         " lines.\n";
      // For the list with skipped codes just the text lines are looked for, not how the log
      // begins.
      if (std::string(c.what).find("skipped") == std::string::npos) {
        EXPECT_EQ(zjhost::system_log().rfind(want, 0), 0u) << zjhost::system_log();
      }
      for (const std::string& l : c.lines)
        EXPECT_NE(zjhost::system_log().find("+++ Kanji Entity Text: " + l + "\n"), std::string::npos);
    } else {
      EXPECT_EQ(zjhost::system_log(), "");
    }
    // How a list is split into lines must not depend on the code set, so both encoders have to
    // give the same number.
    EXPECT_EQ(encode(kanji_codes_to_sjis, c.codes).lines.size(), c.lines.size());
  }
}

// A Kanji entity: record [2] with the kind, height, angle, origin, a, b, c and codes.
struct Kanji {
  int kind = 1;
  double height = 2.0, angle = 0.0;
  double origin[3] = {10, 20, 0};
  double a = 2.0, b = 3.0, c = 4.0;
  std::vector<int> codes{2, 1601, 101, 0};
};

// The order is fixed, because the elements carry a type but no name: one int, eight reals, then
// the codes from index 9 on.
std::vector<Element> kanji_record(const Kanji& k) {
  std::vector<Element> e{Element::Int(k.kind), Element::Real(k.height), Element::Real(k.angle)};
  for (double o : k.origin) e.push_back(Element::Real(o));
  for (double f : {k.a, k.b, k.c}) e.push_back(Element::Real(f));
  for (int code : k.codes) e.push_back(Element::Int(code));
  return e;
}

struct KanjiPart {
  PartBuilder b;
  tag_t wcs = NULL_TAG;
};

KanjiPart kanji_part(const std::vector<Kanji>& entities, int codeset = 2) {
  KanjiPart p;
  p.b.workPart().version(35);
  p.b.entity(27).as("fonts");
  for (std::size_t i = 0; i < entities.size(); ++i)
    p.b.entity(13).as("k" + std::to_string(i)).record(rtc(2), kanji_record(entities[i]));
  p.b.build();
  // The origin is away from zero so that a work coordinate system left behind by the step can be
  // told from this one.
  const double origin[3] = {1, 2, 3};
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  p.wcs = ES_create_csys(origin, identity);
  WCS_set_tag(p.wcs);
  // One answer is queued, enough for one run of the step. A test that runs it twice has to queue
  // another.
  zjhost::answers().push_int("TEXT_cs_get_codeset", codeset);
  return p;
}

// NULL_TAG both starts the cycle and ends it. Entities of type 25 without note data are passed
// over, so the result holds the notes made by the factory call.
std::vector<const zjhost::annot::NoteFromData*> notes() {
  std::vector<const zjhost::annot::NoteFromData*> out;
  for (tag_t t = ES_cycle_entities_by_type(CONTEXT_ask_work_part(), 25, NULL_TAG); t != NULL_TAG;
       t = ES_cycle_entities_by_type(CONTEXT_ask_work_part(), 25, t))
    if (const auto* n = zjhost::annot::note_from_data(t)) out.push_back(n);
  return out;
}

TEST(KanjiConvertToNotes, EntityBecomesANoteWithTheKanjiFont) {
  zjhost::testing::reset();
  Kanji k;
  // At a quarter turn the up direction (-sin, cos) is (-1, 0), so the shift by the note's height
  // of 4 shows in x alone: 10 becomes 6 and y stays 20.
  k.angle = M_PI / 2;
  KanjiPart p = kanji_part({k});
  const double header[9] = {1, 1, 1, 1, 1, 1, 0.5, 1, 1};
  zjhost::annot::set_font_header(p.b.tag("fonts"), "kanji", header);
  ZJFONT_add_font(p.b.tag("fonts"), "standard");
  // The blocks are counted after the set-up, so the comparison at the end covers the conversion
  // alone.
  const std::size_t blocks = zjhost::live_blocks();

  kanji_convert_to_notes();

  ASSERT_EQ(notes().size(), 1u);
  const zjhost::annot::NoteFromData& n = *notes()[0];
  EXPECT_EQ(n.lines, (std::vector<std::string>{"\xB0\xA1\xA1\xA1"}));
  EXPECT_EQ(n.font, 2);
  EXPECT_DOUBLE_EQ(n.char_height, 4.0);         // a x height
  EXPECT_DOUBLE_EQ(n.line_spacing, 1.5);        // b / a
  EXPECT_DOUBLE_EQ(n.char_width_factor, 4.0);   // c / a / header real 7
  EXPECT_DOUBLE_EQ(n.angle, 90.0);
  EXPECT_NEAR(n.origin[0], 10.0 - 4.0, 1e-12);  // moved one height along the up direction
  EXPECT_NEAR(n.origin[1], 20.0, 1e-12);
  EXPECT_EQ(n.orientation, 1);
  EXPECT_EQ(n.int_92, 1);
  EXPECT_DOUBLE_EQ(n.real_72, 1.0);
  EXPECT_FALSE(n.vertical);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(p.b.tag("k0")));
  // The work coordinate system is the one before; the part's mark is cleared again.
  EXPECT_EQ(WCS_ask_tag(), p.wcs);
  EXPECT_DOUBLE_EQ(zjhost::block("acom")->get_real(1528), 3.0);
  // The result of this call is read as the state of the mark before it, so false means that the
  // step left no mark.
  EXPECT_FALSE(PART_set_transient_mod(CONTEXT_ask_work_part()));
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

TEST(KanjiConvertToNotes, VerticalLongAndShiftJisText) {
  zjhost::testing::reset();
  Kanji k;
  k.kind = 2;
  // The first value is the count of 100, with the codes and the closing 0 added after it.
  k.codes = {100};
  for (int i = 0; i < 100; ++i) k.codes.push_back(1601);
  k.codes.push_back(0);
  kanji_part({k}, 3);

  kanji_convert_to_notes();

  ASSERT_EQ(notes().size(), 1u);
  const zjhost::annot::NoteFromData& n = *notes()[0];
  // 100 characters of two bytes: a piece of 132 bytes and one of 68.
  ASSERT_EQ(n.lines.size(), 2u);
  // 132 bytes are 66 whole characters and 68 bytes are the other 34, so the cut does not fall
  // inside a two-byte character.
  EXPECT_EQ(n.lines[0].size(), 132u);
  EXPECT_EQ(n.lines[1].size(), 68u);
  EXPECT_EQ(n.lines[0].substr(0, 2), "\x88\x9F");
  EXPECT_TRUE(n.vertical);
  EXPECT_EQ(n.orientation, 3);
}

TEST(KanjiConvertToNotes, ZeroFactorsKeepTheCreationDefaults) {
  zjhost::testing::reset();
  Kanji k;
  // Line spacing and width factor are both divided by this value, and the width factor also by the
  // header's seventh real, which is 0 below. Neither division may be carried out, so both stay at
  // 1.0.
  k.a = 0.0;
  KanjiPart p = kanji_part({k});
  const double header[9] = {1, 1, 1, 1, 1, 1, 0.0, 1, 1};
  zjhost::annot::set_font_header(p.b.tag("fonts"), "kanji", header);

  kanji_convert_to_notes();

  ASSERT_EQ(notes().size(), 1u);
  EXPECT_DOUBLE_EQ(notes()[0]->line_spacing, 1.0);
  EXPECT_DOUBLE_EQ(notes()[0]->char_width_factor, 1.0);
  EXPECT_TRUE(std::isfinite(notes()[0]->char_height));
}

// An angle whose degrees are past the double range: the note's angle is the largest real.
TEST(KanjiConvertToNotes, AnAnglePastTheRangeOfDegreesIsTheLargestReal) {
  zjhost::testing::reset();
  Kanji k;
  // In degrees this is about 5.7e309, while the largest double is about 1.8e308.
  k.angle = 1e308;
  kanji_part({k});

  kanji_convert_to_notes();

  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0]->angle, DBL_MAX);
}

// Sizes and an origin moved past the double range from finite factors, heights and
// origins: each is the largest real of its sign.
TEST(KanjiConvertToNotes, SizesAndOriginsPastTheDoubleRangeAreTheLargestReal) {
  struct Case {
    const char* what;
    double height, angle, origin0, origin1, a, b, c, width_unit;
    double want[5];  // height, line spacing, width factor, origin x, y
  };
  const double M = DBL_MAX;
  // In the first row 1e308 times 10 leaves the range, so the height is M; the spacing 1 / 10 is
  // still 0.1, and the origin moved up by that height ends at M as well. In the fourth row 1e308 /
  // 0.5 is 2e308, again past the range. In the origin rows the height is in range and it is the
  // sum, 1e308 + 1e308, that is not.
  const Case cases[] = {
      {"height times a", 1e308, 0, 0, 0, 10, 1, 1, 1, {M, 0.1, 0.1, 0, M}},
      {"negative height times a", -1e308, 0, 0, 0, 10, 1, 1, 1, {-M, 0.1, 0.1, 0, -M}},
      {"b and c over a small a", 1, 0, 0, 0, 1e-3, 1e308, -1e308, 1, {1e-3, M, -M, 0, 1e-3}},
      {"width factor over the font's width unit", 1, 0, 0, 0, 1, 1, 1e308, 0.5, {1, 1, M, 0, 1}},
      {"origin moved one height up", 1e308, 0, 0, 1e308, 1, 1, 1, 1, {1e308, 1, 1, 0, M}},
      {"origin moved one height left", 1e308, M_PI / 2, -1e308, 0, 1, 1, 1, 1,
       {1e308, 1, 1, -M, std::cos(M_PI / 2) * 1e308}},
      {"origin moved one height right", 1e308, -M_PI / 2, 1e308, 0, 1, 1, 1, 1,
       {1e308, 1, 1, M, std::cos(M_PI / 2) * 1e308}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    Kanji k;
    k.height = c.height;
    k.angle = c.angle;
    k.origin[0] = c.origin0;
    k.origin[1] = c.origin1;
    k.a = c.a;
    k.b = c.b;
    k.c = c.c;
    KanjiPart p = kanji_part({k});
    const double header[9] = {1, 1, 1, 1, 1, 1, c.width_unit, 1, 1};
    zjhost::annot::set_font_header(p.b.tag("fonts"), "kanji", header);

    kanji_convert_to_notes();

    ASSERT_EQ(notes().size(), 1u);
    const zjhost::annot::NoteFromData& n = *notes()[0];
    // The order has to be the one of Case::want, as the loop compares the two by index.
    const double got[5] = {n.char_height, n.line_spacing, n.char_width_factor, n.origin[0], n.origin[1]};
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_TRUE(std::isfinite(got[i])) << i;
      // Within a part in 1e15 (a quarter turn's cosine is not quite 0).
      EXPECT_LE(std::fabs(got[i] - c.want[i]), 1e-15 * std::fabs(c.want[i]) + 1e-12) << i << ": " << got[i];
    }
  }
}

// The note's width is the entity's line width plus 1, held to the int range.
TEST(KanjiConvertToNotes, TheLargestLineWidthStaysInTheIntRange) {
  zjhost::testing::reset();
  KanjiPart p = kanji_part({Kanji{}});
  // The first value is the line width. Adding 1 to INT_MAX does not fit an int, so the note is
  // expected to keep INT_MAX.
  RM_display_data_t widest{{INT_MAX, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  RM_set_display_data(p.b.tag("k0"), &widest);

  kanji_convert_to_notes();

  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0]->width, INT_MAX);
}

TEST(KanjiConvertToNotes, RefusedNoteOrNoLinesLeaveTheEntity) {
  zjhost::testing::reset();
  Kanji empty;
  // A list of a 0 only gives no lines, so no note can be made from the second entity and the one
  // refusal queued below meets the first.
  empty.codes = {0};
  KanjiPart p = kanji_part({Kanji{}, empty});
  zjhost::answers().push_int("Orv::Annot::BasicNoteFactory::FromNoteData", 640003);
  const std::size_t blocks = zjhost::live_blocks();

  kanji_convert_to_notes();

  EXPECT_TRUE(notes().empty());
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(p.b.tag("k0")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(p.b.tag("k1")));
  const char* text = ERROR_decode(640003);
  // ERROR_decode may give null, which must not be added to a std::string. The log is compared as a
  // whole, with its messages running on without a line break.
  EXPECT_EQ(zjhost::system_log(), std::string("Unable to convert to note: (640003) ") + (text ? text : "") +
                                      "A null locale string is returned");
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  EXPECT_EQ(WCS_ask_tag(), p.wcs);
}

TEST(KanjiConvertToNotes, EnvironmentAndCodeSetDecide) {
  struct Case {
    const char* what;
    const char* force;
    const char* no;
    int codeset;
    std::size_t notes;
    bool forcing_message;
  };
  // A variable counts as set even when its value is empty: in "both" the "" still asks for no
  // conversion. The force variable wins over the other, and the message appears just when it has
  // something to override. Code sets 2 and 3 are converted, 4 is not.
  const Case cases[] = {
      {"neither", nullptr, nullptr, 2, 1, false},     {"no conversion", nullptr, "1", 2, 0, false},
      {"both", "1", "", 2, 1, true},                  {"force alone", "", nullptr, 3, 1, false},
      {"another code set", nullptr, nullptr, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv force("ZJII_FORCE_KANJI_CONVERSION", c.force);
    ScopedEnv no("ZJII_NO_KANJI_CONVERSION", c.no);
    zjhost::testing::reset();
    kanji_part({Kanji{}}, c.codeset);
    // The second answer is for the second run, as kanji_part() queued one for the first.
    zjhost::answers().push_int("TEXT_cs_get_codeset", c.codeset);

    kanji_convert_to_notes();
    kanji_convert_to_notes();  // the second run converts nothing again

    EXPECT_EQ(notes().size(), c.notes);
    const std::string forcing = "Forcing conversion of Kanji objects due to ZJII_FORCE_KANJI_CONVERSION\n";
    // One message is expected for the two runs together, not one for each.
    EXPECT_EQ(zjhost::system_log(), c.forcing_message ? forcing : "");
  }
}

// The ladder runs the step twice for a version-35 part when the force variable is
// set (its groups 83 and 84): each entity still becomes one note.
TEST(KanjiConvertToNotes, LadderOfAForcedVersion35PartConvertsEachEntityOnce) {
  ScopedEnv force("ZJII_FORCE_KANJI_CONVERSION", "1");
  zjhost::testing::reset();
  kanji_part({Kanji{}, Kanji{}});
  // With the answer from kanji_part() this makes two, one for each run of the step in the ladder.
  zjhost::answers().push_int("TEXT_cs_get_codeset", 2);

  f3509(35);

  // This proves that the step did run twice; without it, two notes could also come from a single
  // run.
  EXPECT_EQ(zjhost::journal().count("TEXT_cs_get_codeset"), 2u);
  EXPECT_EQ(notes().size(), 2u);
}

TEST(KanjiConvertToNotes, ViewsAttributesGroupAndLayerGoToTheNote) {
  zjhost::testing::reset();
  KanjiPart p = kanji_part({Kanji{}});
  const tag_t k = p.b.tag("k0");
  // The part is already built; the view and the group are added to it by the second build() on the
  // same builder.
  p.b.entity(60).as("view");
  p.b.entity(RM_TYPE_GROUP).as("group");
  p.b.build();
  ES_VDG_make_dependent(k, p.b.tag("view"));
  es1501(p.b.tag("group"), k);
  ES_layer_move_entity(k, 7);
  // The 1 that opens the second group of values marks the entity as blanked, and es0007 is
  // expected to give the same 1 for the note.
  RM_display_data_t blanked{{1, 1, 2, 2, 1}, {1, 0, 0, 0, 0, 0}};
  RM_set_display_data(k, &blanked);

  kanji_convert_to_notes();

  ASSERT_EQ(notes().size(), 1u);
  const tag_t note = ES_cycle_entities_by_type(CONTEXT_ask_work_part(), 25, NULL_TAG);
  int count = 0;
  tag_t* views = nullptr;
  ES_VDG_ask_all_views(note, &count, &views);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(views[0], p.b.tag("view"));
  // The array of views belongs to the caller.
  SM_free(views);
  EXPECT_EQ(es1506(note), p.b.tag("group"));
  EXPECT_EQ(ES_ask_entity_layer(note), 7);
  EXPECT_EQ(es0007(note), 1);
  EXPECT_EQ(zjhost::journal().count("ATTR_copy_all_users"), 1u);
}

// A host error at any call: it reaches the caller, storage goes back, the work
// coordinate system and the transient mark are as they were.
TEST(KanjiConvertToNotes, HostErrorsLeaveTheStateAsItWas) {
  const auto build = [] {
    // One entity of each kind is used, so that the calls for horizontal and for vertical text are
    // both met by the errors.
    Kanji vertical;
    vertical.kind = 2;
    kanji_part({Kanji{}, vertical});
  };
  zjhost::testing::reset();
  build();
  // Counting starts after the set-up, so the run that follows lists the calls of the step alone:
  // how often each service is called is the number of places where it can fail.
  zjhost::faults().count_calls(true);
  kanji_convert_to_notes();
  const std::map<std::string, int, std::less<>> calls = zjhost::faults().call_counts();
  ASSERT_FALSE(calls.empty());
  for (const auto& [service, count] : calls) {
    // Giving storage back and clearing the mark happen in clean-up, where an error is
    // recorded, not raised.
    if (service == "SM_free" || service == "SM_free_to_mark" || service == "PART_clear_transient_mod") continue;
    // The calls are numbered from 1. The part is built anew for each round, since call n comes up
    // again only if the step starts from the same state.
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(service + " call " + std::to_string(n));
      zjhost::testing::reset();
      build();
      const tag_t wcs = WCS_ask_tag();
      const std::size_t blocks = zjhost::live_blocks();
      // The error is armed after the set-up and after the state is noted, so it strikes inside the
      // step and not in build().
      zjhost::faults().raise(service, 717171, n);
      // The code stays 0 if no exception arrives, so an error that the step swallows fails the
      // comparison below.
      int code = 0;
      try {
        kanji_convert_to_notes();
      } catch (const Orv::Error::Exception& e) {
        code = e.askCode();
      }
      EXPECT_EQ(code, 717171);
      EXPECT_EQ(zjhost::live_blocks(), blocks);
      EXPECT_EQ(WCS_ask_tag(), wcs);
      EXPECT_FALSE(PART_set_transient_mod(CONTEXT_ask_work_part()));
    }
  }
}

}  // namespace
