// The drafting release step of V13 to QJ7.5 parts: its sub-steps under their version
// gates in their order, and what each of its own sub-steps does; the rotation letter
// and the section-line letters of old drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

const std::string kLong = std::string(100, 'A') + " " + std::string(60, 'B');

// A part that gives every sub-step of the release step work.
struct Fixture {
  PartBuilder b;
  tag_t hatch = NULL_TAG;
};

void build_everything(Fixture& f, int version) {
  PartBuilder& b = f.b;
  b.workPart().version(version);
  b.entity(60, 1).as("view").entity(60, 1).as("sxview").entity(60, 7).as("model");
  b.entity(62).as("drawing").link(rtc(178), rtc(179), "view");
  // The lines are those of the text blocks: a note's long first line, a dimension's
  // long line in its second block.
  drafting::TextSpec note_text;
  note_text.lines = {kLong, "SHORT"};
  note_text.line_word = 9;
  b.entity(25, 1).as("note");
  drafting::add_text(b.last(), note_text);
  b.entity(26, 1).as("dim");
  drafting::TextSpec first;
  first.lines = {"SHORT"};
  drafting::add_text(b.last(), first);
  drafting::TextSpec second;
  second.lines = {kLong};
  drafting::add_text(b.last(), second);
  b.entity(53, 16).as("sysdata").record(rtc(88), {zjhost::rm::Element::Tag(0), zjhost::rm::Element::Tag(0),
                                                  zjhost::rm::Element::Tag(0), zjhost::rm::Element::Tag(0)});
  b.entity(3).as("curve").entity(70).as("body").entity(70).as("face");
  b.entity(201).as("sil").ints(rtc(4), {1, 2, 4001, 1}).link(rtc(1356), 0, "curve");
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  b.entity(198).as("section");
  b.entity(202).as("line").link(rtc(1457), 0, "view");
  for (int i = 0; i < 4; ++i) b.entity(200).as("seg" + std::to_string(i));
  b.entity(14).as("boundary").linkTag(rtc(176), 0, NULL_TAG).link(rtc(176), 0, "curve");
  b.entity(63).as("solidview");
  b.entity(25, 6).as("outside");
  b.build();
  tag_t line = b.tag("line");
  for (int i = 0; i < 4; ++i) {
    tag_t seg = b.tag("seg" + std::to_string(i));
    int c = rtc(1358);
    int zero = 0;
    int one = 1;
    int r = 0;
    rm241(&line, &c, &zero, &one, &seg, &r);
  }
  ES_VDG_make_dependent(b.tag("curve"), b.tag("view"));
  zjhost::views::set_sxline_parent(line, b.tag("view"));
  const double sheet[2] = {300, 400};
  DWG_set_size(b.tag("drawing"), sheet);
  ES_VDG_make_dependent(b.tag("outside"), b.tag("view"));
  zjhost::views::set_drafting_member(b.tag("view"), true);
  zjhost::views::set_drafting_member(b.tag("sxview"), true);
  zjhost::views::set_view_member(b.tag("view"), true, {7, 0, 8});
  zjhost::views::set_section_views(line, {b.tag("sxview")});
  zjhost::views::set_display_type(line, 5);
  zjhost::views::set_sxline_style(line, 1);
  zjhost::views::set_sxline_style(NULL_TAG, 7);
  zjhost::views::set_linework(true);
  zjhost::views::set_view_label(b.tag("sxview"), b.tag("curve"), true, true);
  zjhost::views::set_label_table_prefs("ABCR", "XYZ", "R");
  zjhost::views::letter_table();
  zjhost::annot::add_attribute_definition("ZJ$ ANN Drafting Note", "Vertical Orientation");
  zjhost::annot::add_user_attribute(b.tag("note"), "ZJ$ ANN Drafting Note", "Vertical Orientation");
  zjhost::annot::add_attribute_definition("Offset Section Line", "Offset Toggle Value");
  zjhost::annot::add_user_attribute(line, "Offset Section Line", "Offset Toggle Value");
  zjhost::views::set_offset_values(line, 1, 0);
  TEXT_t title = TEXT_init_string("DMV_SX_SHOWN_SOLID");
  ES_add_attribute(b.tag("solidview"), title, ES_ATT_STRING, "YES");
  TEXT_free(title);
  Orv::OM::Object* o = OM_create_object(ANN_HATCHClassId);
  RM_init_entity_with_subtype(o, b.part(), 11);
  f.hatch = o->GetTag();
  auto* hatch = dynamic_cast<ANN_HATCH*>(o);
  hatch->rm_sections_ = {b.tag("section")};
  hatch->rm_maps_ = {b.tag("curve")};
}

// The marking host call of every sub-step, in the step's order, with its gate.
struct Marker {
  std::function<bool(int)> gate;
  std::string prefix;
};
std::vector<Marker> markers(const std::string& rm) {
  const std::string all = "RM_ask_all_entities_by_type(" + rm + ", ";
  return {
      {[](int v) { return v == 32; }, "DRF_split_drafting_text("},
      {[](int v) { return v == 33; }, "ATTR_ask_users(\"ZJ$ ANN Drafting Note\""},
      {[](int v) { return v < 32; }, "DEDGE_create_set("},
      {[](int v) { return v < 32; }, "SXE_convert_to_sxe_parms("},
      {[](int v) { return v < 32; }, "rm414("},
      {[](int v) { return v <= 32; }, all + "198"},
      {[](int v) { return v <= 32; }, "sx_ftn_ask_sxline("},
      {[](int v) { return v <= 33; }, all + "202"},
      {[](int v) { return v <= 33; }, all + "202"},
      {[](int v) { return v <= 34; }, "SL_fixup_pre_v15_sils("},
      {[](int v) { return v <= 34; }, all + "198"},
      {[](int v) { return v <= 36; }, "TABNOT_delete_unused_pre_qj2_cells("},
      {[](int v) { return v <= 36; }, "SX_has_breakline("},
      {[](int v) { return v > 34 && v <= 37; }, "SL_fixup_pre_v18_sils("},
      {[](int v) { return v <= 37; }, "SX_convert_preV18_pictorial_sxlines("},
      {[](int v) { return v <= 38; }, "SX_line_ask_display_type("},
      {[](int v) { return v <= 39; }, "DMV_view_label_get_label_table_prefs("},
      {[](int v) { return v <= 39; }, "rm310("},
      {[](int v) { return v <= 39; }, "SL_fixup_pre_qj2_sils("},
      {[](int v) { return v <= 39; }, "SX_fixup_sxline_vdep_recs("},
      {[](int v) { return v == 40; }, "VIEW_set_sx_foreground("},
      {[](int v) { return v <= 40; }, "DEDGE_cleanup_vde_in_group("},
      {[](int v) { return v <= 40; }, "OM_OM_log("},
      {[](int v) { return v <= 43; }, "SX_fixup_sxline_layer("},
      {[](int v) { return v <= 43; }, "ANN_ask_box_corners("},
      {[](int v) { return v <= 45; }, "ATTR_ask_users(\"Offset Section Line\""},
      {[](int v) { return v <= 45; }, "Orv::Drawing::ViewMember::ConvertQJ5MemberView("},
      {[](int v) { return v <= 45; }, "SX_get_sxlparms("},
      {[](int v) { return v <= 45; }, "Orv::Drawing::DrawingLinks::SetDrawingView("},
      {[](int v) { return v >= 46; }, "Orv::Drawing::Linework::CheckExists("},
      {[](int v) { return v <= 46; }, "SL_fixup_pre_qj7_sils("},
      {[](int v) { return v <= 46; }, "Orv::Annot::HatchUtils::RemoveCorruptCrosshatchMaps("},
      {[](int v) { return v <= 47; }, "ANN_HATCH::RemoveRMSections("},
      {[](int v) { return v <= 47; }, "Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75("},
  };
}

const char* const kWatched[] = {"rm414",  "sx_ftn_ask_sxline", "RM_ask_all_entities_by_type", "SX_has_breakline",
                                "SX_line_ask_display_type", "DMV_view_label_get_label_table_prefs", "rm310",
                                "ANN_ask_box_corners", "SX_get_sxlparms"};

}  // namespace

TEST(DraftConvertPart, EverySubStepRunsUnderItsGateInTheStepOrder) {
  std::vector<int> versions = {20};
  for (int v = 30; v <= 48; ++v) versions.push_back(v);
  for (int v : versions) {
    SCOPED_TRACE("version " + std::to_string(v));
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, v);
    zjhost::journal().clear();
    for (const char* w : kWatched) zjhost::journal().watch(w);
    DRAFT_convert_part(v);
    const std::vector<std::string> lines = zjhost::journal().lines();
    std::size_t at = 0;
    for (const Marker& m : markers(std::to_string(f.b.rmPart()))) {
      const bool runs = m.gate(v);
      std::size_t found = at;
      while (found < lines.size() && lines[found].rfind(m.prefix, 0) != 0) ++found;
      if (runs) {
        EXPECT_LT(found, lines.size()) << "missing after line " << at << ": " << m.prefix;
        if (found < lines.size()) at = found + 1;
      }
    }
    // Gated-off host conversions leave no trace at all.
    auto none = [&lines](const std::string& prefix) {
      for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) return false;
      return true;
    };
    if (v >= 32) {
      EXPECT_TRUE(none("SXE_convert_to_sxe_parms("));
    }
    if (v >= 35) {
      EXPECT_TRUE(none("SL_fixup_pre_v15_sils("));
    }
    if (v >= 48) {
      for (const char* p : {"SL_fixup_pre_qj7_sils(", "ANN_HATCH::", "Orv::Drawing::ViewBoundarySegment::"}) {
        EXPECT_TRUE(none(p)) << p;
      }
    }
    // The transient mark is the step's own.
    EXPECT_EQ(PART_set_transient_mod(f.b.part()), false);
  }
}

TEST(DraftConvertPart, OwnSubStepsChangeWhatTheyShould) {
  // Version 32: a long line of a text block is split at the blank into two records of
  // code 104 of the block's entity, the second after the first with its word 7.
  {
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 32);
    DRAFT_convert_part(32);
    const tag_t note_block = zjhost::testing::simple_tags(f.b.tag("note"), rtc(1202))[0];
    const auto records = zjhost::rm::records(note_block, rtc(104));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].elements[0].as_chars(), std::string(100, 'A'));
    EXPECT_EQ(records[1].elements[0].as_chars(), " " + std::string(60, 'B'));
    EXPECT_EQ(records[1].elements[6].as_int(), 9);
    EXPECT_EQ(records[2].elements[0].as_chars(), "SHORT");
    const std::vector<tag_t> dim_blocks = zjhost::testing::simple_tags(f.b.tag("dim"), rtc(1202));
    ASSERT_EQ(dim_blocks.size(), 2u);
    EXPECT_EQ(zjhost::rm::records(dim_blocks[0], rtc(104)).size(), 1u);
    EXPECT_EQ(zjhost::rm::records(dim_blocks[1], rtc(104)).size(), 2u);
  }
  // Version 31: the system-data record loses its links in words 1, 3 and 4; the
  // type-14 entity its null link; the crosshatch moves its sections and maps.
  {
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 31);
    DRAFT_convert_part(31);
    EXPECT_EQ(zjhost::rm::records(f.b.tag("boundary"), rtc(176)).size(), 1u);
    auto* hatch = dynamic_cast<ANN_HATCH*>(RM_ask_entity_of_tag(f.hatch));
    EXPECT_EQ(hatch->sections_, std::vector<tag_t>{f.b.tag("section")});
    EXPECT_EQ(hatch->maps_, std::vector<tag_t>{f.b.tag("curve")});
    EXPECT_TRUE(hatch->rm_sections_.empty());
    EXPECT_TRUE(hatch->rm_maps_.empty());
    // The section line of display type 5 with four segments takes style 4; its view
    // label with both flags set gets the dash edit.
    EXPECT_EQ(zjhost::views::sxline_style(f.b.tag("line")), 4);
    // The vertical-note attribute is left to version 33; the offset attribute moved.
    EXPECT_FALSE(zjhost::annot::has_attribute_definition("Offset Section Line", "Offset Toggle Value"));
    EXPECT_EQ(OM_ask_int(RM_ask_entity_of_tag(f.b.tag("line")), SX_line_members::offset_toggleAttId), 1);
    EXPECT_TRUE(zjhost::annot::has_attribute_definition("ZJ$ ANN Drafting Note", "Vertical Orientation"));
    // The view member carries the version.
    EXPECT_EQ(Orv::Drawing::ViewMember::GetViewMemberObject(f.b.tag("view"))->version_, 31);
  }
  // Version 48: only the part's default style changes, from 7 to 4.
  {
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 48);
    DRAFT_convert_part(48);
    EXPECT_EQ(zjhost::views::sxline_style(NULL_TAG), 4);
    EXPECT_EQ(zjhost::views::sxline_style(f.b.tag("line")), 1);
  }
}

TEST(DraftConvertPart, VerticalNoteAttributeAnswers) {
  struct Case {
    int answer;
    bool deleted;
    const char* note;
  } cases[] = {{0, true, nullptr},
               {8, true, nullptr},
               {2, false, nullptr},
               {5, false, "Vertical note conversion failed - report a PR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 33);
    zjhost::answers().push_int("ATTR_ask_users", c.answer);
    DRAFT_convert_part(33);
    EXPECT_EQ(!zjhost::annot::has_attribute_definition("ZJ$ ANN Drafting Note", "Vertical Orientation"), c.deleted);
    bool noted = false;
    for (const auto& n : zjhost::notes()) noted |= c.note != nullptr && n.text == c.note;
    EXPECT_EQ(noted, c.note != nullptr);
  }
}

TEST(DraftConvertPart, CrosshatchOutsideTheDrawingIsDeleted) {
  struct Case {
    double corners[2][3];
    bool deleted;
  } cases[] = {{{{-5, 1, 0}, {-1, 2, 0}}, true},    // both x at or below 0
               {{{1, -5, 0}, {2, -1, 0}}, true},    // both y at or below 0
               {{{1, 1, 0}, {2, 2, 0}}, false},     // inside
               {{{500, 1, 0}, {600, 2, 0}}, true}}; // beyond the sheet's width
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 43);
    ANN_set_box_corners(f.b.tag("outside"), c.corners);
    DRAFT_convert_part(43);
    EXPECT_EQ(UPDATE_is_entity_logged_to_delete(f.b.tag("outside")), c.deleted) << c.corners[0][0];
  }
}

TEST(DraftConvertPart, RotationLetterAndSectionLineNotes) {
  // A rotation letter in the first string and not in the second is added to the
  // table; a table without a label for it gives the note and no rotation label.
  zjhost::testing::reset();
  Fixture f;
  build_everything(f, 39);
  zjhost::views::letter_table().labels_["R"] = f.b.tag("curve");
  DRAFT_convert_part(39);
  EXPECT_TRUE(zjhost::views::letter_table().letters_.count("R"));
  EXPECT_EQ(zjhost::views::rotation_label(), f.b.tag("curve"));

  // A letter that is also in the second string is left alone.
  zjhost::testing::reset();
  Fixture g;
  build_everything(g, 39);
  zjhost::views::set_label_table_prefs("ABCR", "RST", "R");
  DRAFT_convert_part(39);
  EXPECT_FALSE(zjhost::views::letter_table().letters_.count("R"));

  // A section line without parent view is reported and left.
  zjhost::testing::reset();
  Fixture h;
  build_everything(h, 38);
  zjhost::views::set_sxline_parent(h.b.tag("line"), NULL_TAG);
  DRAFT_convert_part(38);
  bool invalid = false;
  bool no_parent = false;
  for (const auto& n : zjhost::notes()) {
    invalid |= n.text == "Rotation letter R is an invalid view letter";
    no_parent |= n.text == "Section line has no parent view. Delete section view to clean up the part.";
  }
  EXPECT_TRUE(invalid);
  EXPECT_EQ(zjhost::views::rotation_label(), NULL_TAG);
  EXPECT_TRUE(no_parent);
}

// The letter a section line is fixed with: its first section view's own label, else
// the first label of its label table; a table label without text stops it.
TEST(DraftConvertPart, SectionLineLetterComesFromTheViewLabelOrTheTable) {
  struct Case {
    const char* what;
    bool own_label;
    bool table_label;
    const char* text;    // the label's text, null for none
    const char* letter;  // the letter of the call, null for no call
  };
  const Case cases[] = {
      {"own label with text", true, false, "K", "\"K\""},
      {"own label without text", true, false, nullptr, "\"(none)\""},
      {"table label with text", false, true, "T", "\"T\""},
      {"table label without text", false, true, nullptr, nullptr},
      {"no label", false, false, nullptr, "\"(none)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 38);
    const tag_t label = f.b.tag("boundary");
    const tag_t sxview = f.b.tag("sxview");
    if (c.text != nullptr) zjhost::views::set_label_text(label, c.text);
    if (c.own_label) zjhost::views::set_label_pointer(sxview, label);
    if (c.table_label) {
      const int first = 0;
      OM_set_pointer_elem(RM_ask_entity_of_tag(f.b.tag("line")), SX_line_members::label_in_tableAttId,
                          TAG_ask_pointer_of_tag(label), 1, &first);
    }
    zjhost::journal().clear();
    DRAFT_convert_part(38);
    const std::vector<zjhost::Call> calls = zjhost::journal().calls_of("SX_fixup_prev18_line_letter");
    if (c.letter == nullptr) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line(), "SX_fixup_prev18_line_letter(" + std::to_string(sxview) + ", " + c.letter + ", 0)");
  }
}

int draft_convert_stamps(const Orv::Error::Exception& e) {
  int n = 0;
  for (const auto& place : e.Locations()) n += place.first == "varnel/no/ind/draft_convert" ? 1 : 0;
  return n;
}

// A host error at any call reaches the caller with its code, stamped once at most;
// storage and the transient mark are as they were.
TEST(DraftConvertPart, HostErrorsLeaveStorageAndTheMarkAsTheyWere) {
  constexpr int kError = 737373;
  for (int v : {31, 32, 33, 40, 46}) {
    zjhost::testing::reset();
    Fixture counted;
    build_everything(counted, v);
    zjhost::faults().count_calls(true);
    DRAFT_convert_part(v);
    const std::map<std::string, int, std::less<>> calls = zjhost::faults().call_counts();
    for (const auto& [service, count] : calls) {
      // Giving back and restoring happen in clean-up, where an error is recorded.
      if (service == "SM_free" || service == "SM_free_to_mark" || service == "PART_clear_transient_mod" ||
          service == "OM_delete_set")
        continue;
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::to_string(v) + ": " + service + " call " + std::to_string(n));
        zjhost::testing::reset();
        Fixture f;
        build_everything(f, v);
        const std::size_t blocks = zjhost::live_blocks();
        zjhost::faults().raise(service, kError, n);
        int code = 0;
        int stamps = 0;
        try {
          DRAFT_convert_part(v);
        } catch (const Orv::Error::Exception& e) {
          code = e.askCode();
          stamps = draft_convert_stamps(e);
        }
        zjhost::faults().clear();
        EXPECT_EQ(code, kError);
        EXPECT_LE(stamps, 1);
        EXPECT_EQ(zjhost::live_blocks(), blocks);
        EXPECT_FALSE(PART_set_transient_mod(f.b.part()));
      }
    }
  }
}

// Only the sub-steps that cycle views, section lines, crosshatch and type-14 or type-63
// entities add this file to a passing error; the host's own conversions, the other
// sub-steps and the step's start pass it on unstamped.
TEST(DraftConvertPart, OnlyTheCyclingSubStepsStampAnError) {
  struct Case {
    int version;
    const char* service;
    bool stamped;
  } cases[] = {
      {31, "CONTEXT_ask_work_part", false},
      {31, "SXE_convert_to_sxe_parms", false},
      {31, "rm414", false},  // the system-data fix
      {32, "DRF_split_drafting_text", true},
      {38, "SX_line_ask_display_type", true},
      {39, "DMV_view_label_get_label_table_prefs", true},
      {39, "rm310", true},
      {39, "SL_fixup_pre_qj2_sils", false},
      {40, "VIEW_set_sx_foreground", true},
      {40, "OM_OM_log", true},
      {43, "ANN_ask_box_corners", true},
      {45, "Orv::Drawing::ViewMember::ConvertQJ5MemberView", true},
      {45, "SX_get_sxlparms", false},  // the section-line style-1 flag
      {45, "Orv::Drawing::DrawingLinks::SetDrawingView", false},
      {46, "SL_fixup_pre_qj7_sils", false},
      {47, "ANN_HATCH::RemoveRMSections", false},
      {47, "Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + ": " + c.service);
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, c.version);
    zjhost::faults().raise(c.service, 737373, 1);
    int stamps = -1;
    try {
      DRAFT_convert_part(c.version);
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 737373);
      stamps = draft_convert_stamps(e);
    }
    zjhost::faults().clear();
    EXPECT_EQ(stamps, c.stamped ? 1 : 0);
  }
}

// At checking level 1 or more the style-1 rule asserts that a section line is not a
// simple 3D one; below that it asks nothing and clears the flag.
TEST(DraftConvertPart, StyleOneRuleAssertsNoSimple3DSectionLine) {
  struct Case {
    int level;
    bool simple;
    bool asserted;
  } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.simple ? " simple" : ""));
    zjhost::testing::reset();
    Fixture f;
    build_everything(f, 45);
    const tag_t line = f.b.tag("line");
    zjhost::views::set_simple_3d_section_line(line, c.simple);
    OM_set_int(RM_ask_entity_of_tag(line), SX_line_members::style_one_flagAttId, 1);
    MACH__checking_level = c.level;
    try {
      DRAFT_convert_part(45);
    } catch (const Orv::Error::Exception&) {
    }
    MACH__checking_level = 0;
    bool asserted = false;
    for (const auto& a : zjhost::assertions()) asserted |= a.text == "!sxlinePtr->IsSimple3DSectionLine()";
    EXPECT_EQ(asserted, c.asserted);
    if (!c.asserted) {
      EXPECT_EQ(OM_ask_int(RM_ask_entity_of_tag(line), SX_line_members::style_one_flagAttId), 0);
    }
  }
}

namespace {

// A version-36 drawing: member view "view" (type 0) whose label note holds `label`,
// a second note "other" with `other_text`, and the letter attribute SXLNLT1 of the
// first type-11 entity with `value`.
struct LetterPart {
  PartBuilder b;
  tag_t note() { return b.tag("note"); }
};
void build_letters(LetterPart& p, const std::string& label, const std::string& other_text, const char* value) {
  PartBuilder& b = p.b;
  b.workPart().version(36);
  b.entity(60, 0).as("view").entity(202).as("line");
  b.entity(11).as("holder");
  b.entity(25, 1).as("note").text(rtc(104), label);
  b.entity(25, 1).as("other").text(rtc(104), other_text);
  b.build();
  zjhost::views::set_view_member(b.tag("view"), false)->labelNote_ = b.tag("note");
  zjhost::views::set_section_views(b.tag("line"), {b.tag("view")});
  if (value != nullptr) {
    TEXT_t title = TEXT_init_string("SXLNLT1");
    ES_add_attribute(b.tag("holder"), title, ES_ATT_STRING, value);
    TEXT_free(title);
  }
}
std::string text_of(tag_t note) {
  auto rs = zjhost::rm::records(note, rtc(104));
  return rs.empty() ? std::string() : rs[0].elements[0].as_chars();
}
bool has_letter_attribute(tag_t holder) {
  for (const auto& a : zjhost::rm::attributes_of(holder))
    if (a.title == "SXLNLT1") return true;
  return false;
}

}  // namespace

TEST(DraftConvertViewLetters, ADoubledLetterGivesTheViewItTwiceAndOneReference) {
  zjhost::testing::reset();
  LetterPart p;
  build_letters(p, "SECTION <W@SXLNLT1>-<W@SXLNLT1>", "SEE <W@SXLNLT1> HERE", "A");
  zjhost::journal().clear();
  zjhost::journal().watch("to_locale");
  DRAFT_convert_part(36);
  const tag_t view = p.b.tag("view");
  EXPECT_EQ(zjhost::views::view_letter(view), "A-A");
  ASSERT_NE(zjhost::views::view_label_parms(view), nullptr);
  EXPECT_EQ(zjhost::views::view_label_parms(view)->letter_format, 2);
  EXPECT_STREQ(zjhost::views::view_label_parms(view)->text, "SECTION <W@VWLETTER>");
  EXPECT_EQ(text_of(p.note()), "SECTION <W@VWLETTER>");
  // The other note's reference becomes the letter; the attribute goes.
  EXPECT_EQ(text_of(p.b.tag("other")), "SEE A HERE");
  EXPECT_FALSE(has_letter_attribute(p.b.tag("holder")));
  const std::vector<std::string> lines = zjhost::journal().lines();
  auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("SX_line_create_label(" + std::to_string(p.b.tag("line")) + ", \"A\", true)"));
  EXPECT_TRUE(has("SX_fixup_prev17_line_letter(" + std::to_string(view) + ", \"A\")"));
  // The attribute title is read in the locale's characters.
  EXPECT_TRUE(has("to_locale(\"SXLNLT1\")"));

  // Only the dash right after the first reference goes with the later references.
  zjhost::testing::reset();
  LetterPart q;
  build_letters(q, "VIEW <W@SXLNLT1>-<W@SXLNLT1>-<W@SXLNLT1>", "", "A");
  DRAFT_convert_part(36);
  EXPECT_EQ(text_of(q.note()), "VIEW <W@VWLETTER>-");
}

TEST(DraftConvertViewLetters, FreeStandingEmptyAndUnclosedReferences) {
  // A free-standing letter: every letter reference becomes the view's reference.
  {
    zjhost::testing::reset();
    LetterPart p;
    build_letters(p, "<W@SXLNLT1> - <W@SXLNLT1>", "", "B");
    DRAFT_convert_part(36);
    EXPECT_EQ(zjhost::views::view_letter(p.b.tag("view")), "B");
    EXPECT_EQ(text_of(p.note()), "<W@VWLETTER> - <W@VWLETTER>");
    EXPECT_EQ(zjhost::views::view_label_parms(p.b.tag("view"))->letter_format, 0);
  }
  // An empty value: the references and the attribute go, the view letter stays unset.
  {
    zjhost::testing::reset();
    LetterPart p;
    build_letters(p, "VIEW <W@SXLNLT1>-<W@SXLNLT1>", "SEE <W@SXLNLT1>", "");
    DRAFT_convert_part(36);
    EXPECT_EQ(text_of(p.note()), "VIEW -");
    EXPECT_EQ(text_of(p.b.tag("other")), "SEE ");
    EXPECT_EQ(zjhost::views::view_letter(p.b.tag("view")), "");
    EXPECT_FALSE(has_letter_attribute(p.b.tag("holder")));
  }
  // A reference without its closing ">" leaves the note as it is.
  {
    zjhost::testing::reset();
    LetterPart p;
    build_letters(p, "VIEW <W@SXLNLT1-", "", "C");
    DRAFT_convert_part(36);
    EXPECT_EQ(text_of(p.note()), "VIEW <W@SXLNLT1-");
    EXPECT_EQ(zjhost::views::view_letter(p.b.tag("view")), "");
    EXPECT_TRUE(has_letter_attribute(p.b.tag("holder")));
  }
}
