// Old weld-symbol groups replaced by weld symbols: the weld data mapped from the
// members' attributes, leaders, preferences and view, the old group removed, failed
// creations that keep the old group, the switch variable, the collector, and the
// state every host error leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "drafting/pmi.h"
#include "drafting/weld_symbol.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::ScopedEnv;
namespace drafting = zjhost::testing::drafting;

constexpr const char* kStamp = "varnel/no/ind/weld_symbol_edit_pc";

void attr(tag_t e, const char* title, const std::string& value) {
  TEXT_t t = TEXT_init_string(title);
  ES_add_attribute(e, t, ES_ATT_STRING, value.c_str());
  TEXT_free(t);
}
void attr(tag_t e, const char* title, int value) {
  TEXT_t t = TEXT_init_string(title);
  ES_add_attribute(e, t, ES_ATT_INTEGER, &value);
  TEXT_free(t);
}

tag_t group(tag_t part, const std::vector<tag_t>& members, const char* type) {
  tag_t g = ES_create_group(part);
  for (tag_t m : members) GROUP_add_member_without_refresh(g, m);
  if (type != nullptr) attr(g, "SG_symbol_type", type);
  return g;
}

bool alive(tag_t e) { return zjhost::rm::find_entity(e) != nullptr; }

struct Leader {
  std::array<double, 2> arrow;
  std::vector<std::array<double, 4>> segments;
};

// A version-37 work part and the pieces of one old weld symbol.
struct Weld {
  tag_t part = NULL_TAG;
  tag_t view = NULL_TAG;
  std::vector<tag_t> leaders;  // weld members (25/7) with arrows and lines
  tag_t text = NULL_TAG;       // weld member with a text block
  tag_t ref_group = NULL_TAG, text_group = NULL_TAG, top = NULL_TAG;
};

Weld make_part(const std::vector<Leader>& leaders, int colour = 6) {
  Weld w;
  PartBuilder b;
  b.workPart().version(37);
  // Records 42 keep the assorted-parts aids valid for the drafting fix-up pass.
  for (std::size_t i = 0; i < leaders.size(); ++i)
    b.entity(25, 7).as("l" + std::to_string(i)).display(1, colour).ints(zjhost::rm::rtc(42), {3});
  b.entity(25, 7).as("text").ints(zjhost::rm::rtc(42), {3});
  b.entity(60).as("view");
  w.part = b.build();
  w.view = b.tag("view");
  for (std::size_t i = 0; i < leaders.size(); ++i) {
    tag_t l = b.tag("l" + std::to_string(i));
    drafting::add_arrow(l, {0, 0, 0}, {leaders[i].arrow[0], leaders[i].arrow[1], 0, 0, 0, 0});
    if (!leaders[i].segments.empty()) drafting::add_line(l, 0, 0, leaders[i].segments);
    w.leaders.push_back(l);
  }
  w.text = b.tag("text");
  drafting::TextSpec t;
  t.lines = {"W"};
  drafting::add_text(w.text, t);
  return w;
}

// The text member's attributes of the usual symbol.
void text_attributes(tag_t member) {
  attr(member, "basic_symbol_type1", 9);
  attr(member, "basic_symbol_type2", 16);
  attr(member, "addnl_symbol_type1", 1);
  attr(member, "addnl_symbol_type2", 2);
  attr(member, "symbol_size", 3);
  attr(member, "a1_text", "s12");
  attr(member, "a2_text", " z 5");
  attr(member, "d1_text", "3");
  attr(member, "e1_text", "5");
  attr(member, "d2_text", "4");
  attr(member, "e2_text", "");
  attr(member, "f3_text", "X");
}

// The whole old symbol: a reference-line group over the leaders and a text group.
Weld make_weld(const std::vector<Leader>& leaders = {{{10, 20}, {{0, 0, 5, 0}, {5, 0, 2, 0}}},
                                                     {{30, 40}, {{50, 50, 40, 50}}}}) {
  Weld w = make_part(leaders);
  w.ref_group = group(w.part, w.leaders, "ws_ref_line");
  attr(w.ref_group, "ref_line_type", 0);
  attr(w.ref_group, "peripheral_status", 1);
  attr(w.ref_group, "flag_status", 1);
  attr(w.ref_group, "stag_status", "2");  // not an int: not used
  attr(w.ref_group, "fork_type", 2);
  w.text_group = group(w.part, {w.text}, "ws_text");
  text_attributes(w.text_group);
  w.top = group(w.part, {w.ref_group, w.text_group}, "ws");
  return w;
}

TEST(WeldSymbols, AnOldGroupBecomesAWeldSymbolWithItsMappedDataAndIsRemoved) {
  Weld w = make_weld();
  zjhost::annot::preferences(w.part).dimension_text_angle = 45.0;
  ES_VDG_make_dependent(w.leaders[0], w.view);
  ANN_TEXT_parms_s parms{5, 0, 0, 30.0, 0.005, 2.0, 0.0, 1.5};
  ANN_TEXT_set_text_parms(w.text, 1, &parms);
  zjhost::answers().push_real("WELD_calculate_stub_length", 2.0);
  zjhost::journal().watch("ANN_GBL_set_dimension_text_angle");

  ann_convert_weld_symbols();

  ASSERT_EQ(zjhost::weld::symbols().size(), 1u);
  const zjhost::weld::Symbol& s = zjhost::weld::symbols()[0];
  const PMI_WELD_data_s& d = s.data;
  EXPECT_EQ(d.ref_line_type, 3);
  EXPECT_EQ(d.peripheral_status, 1);
  EXPECT_EQ(d.flag_status, 1);
  EXPECT_EQ(d.stagger_status, 0);
  EXPECT_EQ(d.fork_type, 2);
  EXPECT_EQ(d.basic_symbol[0], 19);
  EXPECT_EQ(d.basic_symbol[1], 14);
  EXPECT_EQ(d.additional_symbol[0], 2);
  EXPECT_EQ(d.additional_symbol[1], 1);
  EXPECT_DOUBLE_EQ(d.symbol_size, 1.12);
  EXPECT_DOUBLE_EQ(d.symbol_size_factor, 1.0);
  EXPECT_EQ(d.prefix_code[0], 4);
  EXPECT_STREQ(d.value_text[0], "12");
  EXPECT_EQ(d.prefix_code[1], 5);
  EXPECT_STREQ(d.value_text[1], "5");
  EXPECT_STREQ(d.dimension_text[0], "3 (5)");
  EXPECT_STREQ(d.dimension_text[1], "4");
  EXPECT_EQ(s.tails, std::vector<std::string>{"X"});
  EXPECT_STREQ(d.standard, "ISO");
  // Leaders: both arrows; the reference point and direction from the last one's line.
  ASSERT_EQ(s.leader.count, 2);
  EXPECT_EQ(s.leader.leaders[0].origin[0], 10);
  EXPECT_EQ(s.leader.leaders[1].origin[1], 40);
  EXPECT_EQ(s.leader.leaders[1].values[0], 1.0);
  EXPECT_EQ(s.leader.direction, 1);
  EXPECT_EQ(s.leader.peripheral, 1);
  EXPECT_EQ(d.reference_point[0], 50);
  EXPECT_EQ(s.origin[0], 48);  // 50 - stub 2 (the leaders run to smaller x)
  EXPECT_EQ(s.origin[1], 50);

  // The new symbol: preferences and text parameters handed over, shown, in the view.
  ANN_line_arrow_prefs_s prefs{};
  ANN_ask_object_line_arrow_preferences(s.tag, &prefs);
  EXPECT_EQ(prefs.colour[0], 6);
  EXPECT_EQ(prefs.colour[2], 6);
  ANN_TEXT_parms_s applied{};
  ANN_TEXT_ask_text_parms(s.tag, WELD_SYM_TEXT_BLOCKS, &applied);
  EXPECT_EQ(applied.colour, 5);
  EXPECT_EQ(applied.angle, 30.0);
  EXPECT_EQ(applied.char_size, 0.0);  // 0.005 is no size
  EXPECT_EQ(applied.aspect_ratio, 2.0);
  EXPECT_EQ(ES_ask_blank_status(s.tag), 0);
  EXPECT_EQ(ANN_GBL_ask_weld_symbol_std(w.part), 2);
  EXPECT_TRUE(ES_VDG_is_dependent_in_view(s.tag, w.view));
  EXPECT_EQ(zjhost::journal().count("DSS_REGEN_regen_object"), 1u);

  // The old group and its sub-groups are gone, their members logged for deletion.
  EXPECT_FALSE(alive(w.top));
  EXPECT_FALSE(alive(w.ref_group));
  EXPECT_FALSE(alive(w.text_group));
  // (the update after the text group's removal already deleted what the reference
  // line group's removal logged)
  for (tag_t m : {w.leaders[0], w.leaders[1], w.text}) EXPECT_TRUE(!alive(m) || UPDATE_is_entity_logged_to_delete(m));

  // The text angle is 0 while the symbol is made, and as it was afterwards.
  std::vector<zjhost::Call> angles = zjhost::journal().calls_of("ANN_GBL_set_dimension_text_angle");
  ASSERT_EQ(angles.size(), 2u);
  EXPECT_EQ(angles[0].args[1], "0");
  EXPECT_EQ(angles[1].args[1], "45");
  EXPECT_EQ(ANN_GBL_ask_dimension_text_angle(w.part), 45.0);
  EXPECT_FALSE(PART_set_transient_mod(w.part));  // the step cleared the mark it set
}

TEST(WeldSymbols, ValuesOutsideTheTablesLeaveTheWeldDataUnchanged) {
  struct Case {
    const char* title;
    int value;
    int PMI_WELD_data_s::*field;
    int index;  // -1: a plain field
    int want;
  };
  const Case cases[] = {
      {"ref_line_type", 1, &PMI_WELD_data_s::ref_line_type, -1, 1},
      {"ref_line_type", 2, &PMI_WELD_data_s::ref_line_type, -1, 3},
      {"ref_line_type", 3, &PMI_WELD_data_s::ref_line_type, -1, 2},
      {"ref_line_type", 9, &PMI_WELD_data_s::ref_line_type, -1, -7},
      {"basic_symbol_type1", 0, nullptr, 0, 0},
      {"basic_symbol_type1", 17, nullptr, 0, 24},
      {"basic_symbol_type1", 20, nullptr, 0, 22},
      {"basic_symbol_type1", 21, nullptr, 0, -7},
      {"addnl_symbol_type1", 5, nullptr, 2, 5},
      {"addnl_symbol_type1", 7, nullptr, 2, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.value));
    zjhost::testing::reset();
    Weld w = make_part({});
    attr(w.text, c.title, c.value);
    PMI_WELD_data_s d{};
    d.ref_line_type = d.basic_symbol[0] = d.additional_symbol[0] = -7;
    d.symbol_size = -7.0;
    WELD_read_state_s state;
    if (c.field != nullptr) {
      WELD__read_ref_line(w.text, &state, &d);
      EXPECT_EQ(d.*c.field, c.want);
    } else {
      WELD__read_text_member(w.text, &d, &state);
      EXPECT_EQ(c.index == 0 ? d.basic_symbol[0] : d.additional_symbol[0], c.want);
    }
  }
}

TEST(WeldSymbols, PrefixTextsSplitAtTheFirstDigit) {
  struct Case {
    std::string text;
    int code;
    std::string value;
  };
  const Case cases[] = {
      {"s12", 4, "12"},  {" P 3 ", 6, "3 "}, {"a", 1, ""},      {"c", 2, ""},    {"d7", 3, "7"},
      {"q7", -1, "7"},   {"", -1, ""},       {"   ", -1, ""},    {"z\t9x", 5, "9x"},
      {"ss1", -1, "1"},  {"s" + std::string(300, '6'), 4, std::string(131, '6')},  // read cut to 132
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    zjhost::testing::reset();
    Weld w = make_part({});
    attr(w.text, "a2_text", c.text);
    int code = -1;
    char digits[PMI_WELD_TEXT_SIZE];
    WELD__split_prefix_text(w.text, 1, &code, digits);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(std::string(digits), c.value);
  }
}

TEST(WeldSymbols, TrimBlanksLeavesAllBlankTextsAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b ", "a b"}, {"a", "a"}, {"\t\n", "\t\n"}, {"", ""}, {" x", "x"}, {"x ", "x"}};
  for (const auto& [in, want] : cases) {
    std::string buffer = in;
    WELD__trim_blanks(buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), want) << "'" << in << "'";
  }
}

TEST(WeldSymbols, DimensionAndTailTextsFollowTheirRules) {
  struct Case {
    std::vector<std::pair<const char*, std::string>> texts;
    std::string dimension;
    std::vector<std::string> tails;
  };
  const std::string long_d(140, 'd');
  const Case cases[] = {
      {{{"d1_text", "3"}, {"e1_text", "5"}}, "3 (5)", {}},
      {{{"d1_text", "3"}, {"e1_text", ""}}, "3", {}},
      {{{"d1_text", ""}, {"e1_text", "5"}}, "", {}},
      {{{"d1_text", long_d}, {"e1_text", "5"}}, std::string(132, 'd'), {}},
      {{{"f1_text", ""}, {"f2_text", ""}, {"f3_text", "X"}}, "", {"X"}},
      {{{"f1_text", "A"}, {"f3_text", "X"}}, "", {"A"}},
      {{{"f1_text", "A"}, {"f2_text", "B"}, {"f3_text", "X"}}, "", {"A", "B"}},
      {{{"f2_text", "B"}}, "", {"B"}},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Weld w = make_part({});
    for (const auto& [title, value] : c.texts) attr(w.text, title, value);
    std::size_t blocks = zjhost::live_blocks();
    PMI_WELD_data_s d{};
    WELD_read_state_s state;
    WELD__read_text_member(w.text, &d, &state);
    EXPECT_EQ(std::string(d.dimension_text[0]), c.dimension);
    std::vector<std::string> tails;
    for (int i = 0; i < d.tail_count; ++i) tails.emplace_back(d.tail_texts[i]);
    EXPECT_EQ(tails, c.tails);
    WELD__free_tail_texts(&d);
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST(WeldSymbols, OnlyTheFirstSevenArrowedLeadersAreKept) {
  std::vector<Leader> eight;
  for (int i = 0; i < 8; ++i) eight.push_back({{double(i), 0}, {{double(i), 1, double(i) + 5, 1}}});
  Weld w = make_weld(eight);
  ann_convert_weld_symbols();
  ASSERT_EQ(zjhost::weld::symbols().size(), 1u);
  const zjhost::weld::Symbol& s = zjhost::weld::symbols()[0];
  EXPECT_EQ(s.leader.count, 7);
  EXPECT_EQ(s.leader.leaders[6].origin[0], 6);
  EXPECT_EQ(s.data.reference_point[0], 7);  // the eighth leader's line still sets the point
  EXPECT_EQ(s.leader.direction, 0);         // its last segment runs to larger x
  EXPECT_EQ(s.origin[0], 8);                // 7 + stub 1
}

TEST(WeldSymbols, ATextOnlyGroupTakesItsLeadersAndAGroupWithoutLeadersIsDeleted) {
  {
    Weld w = make_part({{{1, 2}, {{4, 4, 3, 4}}}});
    tag_t text_group = group(w.part, {w.leaders[0], w.text}, "ws_text");
    text_attributes(text_group);
    tag_t top = group(w.part, {text_group}, "ws");
    ann_convert_weld_symbols();
    ASSERT_EQ(zjhost::weld::symbols().size(), 1u);
    EXPECT_EQ(zjhost::weld::symbols()[0].leader.count, 1);
    EXPECT_EQ(zjhost::weld::symbols()[0].data.basic_symbol[0], 19);
    EXPECT_FALSE(alive(top));
  }
  zjhost::testing::reset();
  {
    Weld w = make_part({{{1, 2}, {{4, 4, 3, 4}}}});
    tag_t text_group = group(w.part, {w.text}, "ws_text");
    tag_t other = group(w.part, {w.leaders[0]}, "something_else");
    tag_t top = group(w.part, {text_group, other}, "ws");
    ann_convert_weld_symbols();
    EXPECT_TRUE(zjhost::weld::symbols().empty());
    EXPECT_EQ(zjhost::journal().count("WELD_SYM_create_weld_symbol"), 0u);
    EXPECT_FALSE(alive(top));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(w.leaders[0]));
  }
}

// Members logged for deletion before the step (as the drafting fix-up logs invalid
// aids) leave their groups at its first update: the sub-groups it so empties go with
// the old structure; a sub-group that was empty before the step is not the step's.
TEST(WeldSymbols, SubGroupsEmptiedByTheFirstUpdateAreDeletedAndAnEmptyOneStays) {
  Weld w = make_weld();
  tag_t empty = group(w.part, {}, nullptr);
  GROUP_add_member_without_refresh(w.top, empty);
  for (tag_t m : {w.leaders[0], w.leaders[1], w.text}) UPDATE_log_entity_to_delete(m);
  ann_convert_weld_symbols();
  ASSERT_EQ(zjhost::weld::symbols().size(), 1u);
  EXPECT_STREQ(zjhost::weld::symbols()[0].data.dimension_text[0], "3 (5)");
  for (tag_t gone : {w.top, w.ref_group, w.text_group, w.leaders[0], w.leaders[1], w.text})
    EXPECT_FALSE(alive(gone)) << gone;
  EXPECT_TRUE(alive(empty));
}

TEST(WeldSymbols, AFailedCreationKeepsTheOldGroupAndIsLoggedOnceThroughTheLadder) {
  struct Case {
    int code;
    bool make;
    const char* line;
  };
  const Case cases[] = {{17, false, "code 17"}, {0, false, "code 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    zjhost::testing::reset();
    Weld w = make_weld();
    zjhost::weld::script_creation(c.code, c.make);
    zjhost::weld::script_creation(c.code, c.make);  // the ladder's second run
    f3509(37);
    EXPECT_EQ(zjhost::journal().count("WELD_SYM_create_weld_symbol"), 2u);
    EXPECT_TRUE(zjhost::weld::symbols().empty());
    EXPECT_TRUE(alive(w.top));
    EXPECT_EQ(zjhost::modeling::group_members(w.top).size(), 2u);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(w.leaders[0]));
    const std::string line = "Weld symbol group " + std::to_string(w.top) + " not converted (" + c.line +
                             "); old group kept\n";
    const std::string& log = zjhost::system_log();
    std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos);
  }
}

TEST(WeldSymbols, TheSwitchVariableTurnsTheConversionOffOnlyWhenExactlyOn) {
  {
    ScopedEnv on("ZJII_DONT_CONVERT_WELD_SYM", "ON");
    Weld w = make_weld();
    ann_convert_weld_symbols();
    {
      ScopedEnv unset("ZJII_DONT_CONVERT_WELD_SYM", nullptr);
      ann_convert_weld_symbols();  // read once per process: still off
    }
    EXPECT_TRUE(zjhost::weld::symbols().empty());
    EXPECT_TRUE(alive(w.top));
  }
  for (const char* value : {"on", "ON ", ""}) {
    SCOPED_TRACE(value);
    zjhost::testing::reset();
    ScopedEnv lower("ZJII_DONT_CONVERT_WELD_SYM", value);
    Weld w = make_weld();
    ann_convert_weld_symbols();
    EXPECT_EQ(zjhost::weld::symbols().size(), 1u);
    EXPECT_FALSE(alive(w.top));
  }
}

TEST(WeldSymbols, TheCollectorListsEachTopGroupOnceAndCatchesHostErrors) {
  Weld w = make_weld();
  // Not a weld symbol, and a group cycle of a corrupt part.
  tag_t member_a = zjhost::rm::create_entity(zjhost::rm_part_of(w.part), 25, 7);
  tag_t member_b = zjhost::rm::create_entity(zjhost::rm_part_of(w.part), 25, 7);
  tag_t not_weld = group(w.part, {member_a}, "wx");
  tag_t cycle_a = group(w.part, {member_b}, "ws");
  tag_t cycle_b = group(w.part, {cycle_a}, "ws");
  GROUP_add_member_without_refresh(cycle_a, cycle_b);
  ASSERT_NE(not_weld, NULL_TAG);

  int count = 0;
  tag_t* groups = nullptr;
  EXPECT_EQ(WELD_collect_old_weld_symbols(w.part, &count, &groups), 0);
  std::vector<tag_t> found(groups, groups + count);
  SM_free(groups);
  ASSERT_EQ(found.size(), 2u);  // the weld group once for its three weld members
  EXPECT_EQ(found[0], w.top);
  EXPECT_TRUE(found[1] == cycle_a || found[1] == cycle_b);
  EXPECT_TRUE(pmi_tag_in_list(w.top, 1, found.data()));
  EXPECT_FALSE(pmi_tag_in_list(w.top, 0, found.data()));

  zjhost::faults().raise("es1506", 4242, 4);
  EXPECT_EQ(WELD_collect_old_weld_symbols(w.part, &count, &groups), 4242);
  EXPECT_EQ(count, 1);  // what was found before the error
  SM_free(groups);
}

// Each allocation of the step fails in turn: the tail-text list raises the host's
// out-of-memory error and the collector hands out nothing; the step never writes
// through a null list, and the state and the storage are as they were.
TEST(WeldSymbols, AFailedAllocationAtAnyPointLeavesTheStateAsFound) {
  int out_of_memory = 0;
  for (int nth = 1; nth <= 40; ++nth) {
    SCOPED_TRACE(nth);
    zjhost::testing::reset();
    Weld w = make_weld();
    attr(w.text_group, "f1_text", "A");
    attr(w.text_group, "f2_text", "B");
    std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().fail_allocation(nth);
    try {
      ann_convert_weld_symbols();
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), SM_ERROR_NO_MEMORY);
      ++out_of_memory;
    }
    zjhost::faults().clear();
    EXPECT_FALSE(zjhost::part_transient(w.part));
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
  EXPECT_GE(out_of_memory, 1);
  // The collector's own list: refused with the code, a count only with a list.
  bool refused = false;
  for (int nth = 1; nth <= 20 && !refused; ++nth) {
    zjhost::testing::reset();
    Weld w = make_weld();
    int count = 7;
    tag_t* groups = nullptr;
    zjhost::faults().fail_allocation(nth);
    const int code = WELD_collect_old_weld_symbols(w.part, &count, &groups);
    zjhost::faults().clear();
    EXPECT_EQ(count > 0, groups != nullptr) << nth;
    refused = code == SM_ERROR_NO_MEMORY && count == 0;
    if (groups != nullptr) SM_free(groups);
  }
  EXPECT_TRUE(refused);
}

// Every host call of the step fails in turn: the error reaches the caller stamped
// (the collector's own errors are swallowed), and the transient mark, the text angle
// and the storage are as they were.
TEST(WeldSymbols, AHostErrorAtAnyCallLeavesTheStateAsFound) {
  auto prepare = [] {
    zjhost::testing::reset();
    Weld w = make_weld();
    zjhost::annot::preferences(w.part).dimension_text_angle = 12.0;
    return w;
  };
  Weld w = prepare();
  zjhost::journal().clear();
  zjhost::journal().watch_all(true);
  ann_convert_weld_symbols();
  std::vector<zjhost::Call> calls = zjhost::journal().calls();
  zjhost::journal().watch_all(false);
  ASSERT_GT(calls.size(), 20u);

  std::map<std::string, int> seen;
  int raised = 0;
  for (const zjhost::Call& call : calls) {
    int nth = ++seen[call.name];
    SCOPED_TRACE(call.name + " #" + std::to_string(nth));
    w = prepare();
    std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().raise(call.name, 5150, nth);
    try {
      ann_convert_weld_symbols();
    } catch (const Orv::Error::Exception& e) {
      ++raised;
      EXPECT_EQ(e.askCode(), 5150);
      bool stamped = false;
      for (const auto& [file, line] : e.Locations()) stamped = stamped || file == kStamp;
      EXPECT_TRUE(stamped);
    }
    zjhost::faults().clear();
    EXPECT_FALSE(zjhost::part_transient(w.part));
    EXPECT_EQ(ANN_GBL_ask_dimension_text_angle(w.part), 12.0);
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
  EXPECT_GT(raised, 10);
}

}  // namespace
