// Post data of V10-era parameter sets: post-command entities made from the post blocks,
// the two post commands of a set with their resets, the post flags of pocket and cavity
// operations, and the parameter-block fixes of the same pass.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cam_records/post_commands.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;

constexpr int kGeneral = kPostGeneralRecordCode;
constexpr int kMachine = kPostMachineRecordCode;
constexpr int kLinks = kPostCommandLinkCode;

// The blocks are global state shared by the tests and the conversion code, so a value left here is
// seen by the next call until the host is reset. The pointer is not checked, so the name must be
// one the host knows.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// The general post record of a set: `postgp` ints by byte offset (504 to 1004), reals by
// byte offset, the text of the int array at byte 1008.
struct General {
  // Only offsets the record builder visits take effect: multiples of 4 from 504 to 1004 for ints,
  // multiples of 8 from 0 to 496 for reals. A key between or outside them is dropped without an
  // error.
  std::map<int, int> ints;
  std::map<int, double> reals;
  std::string text;
};
// Lays the record out as 195 elements: the text in element 0, five left at their default, 126 ints
// from element 6 and 63 reals from element 132. Offset 652, for example, is i = 37 and lands in
// element 43. Offsets not given become explicit zeros.
std::vector<Element> general_record(const General& g) {
  std::vector<Element> e(195);
  std::string text = g.text;
  // Pads with blanks but also cuts: text past 440 characters, which is byte 1447 of the block, is
  // lost.
  text.resize(440, ' ');
  e[0] = Element::Chars(text);
  for (int i = 0; i < 126; ++i) {
    auto it = g.ints.find(504 + 4 * i);
    e[static_cast<std::size_t>(6 + i)] = Element::Int(it == g.ints.end() ? 0 : it->second);
  }
  for (int i = 0; i < 63; ++i) {
    auto it = g.reals.find(8 * i);
    e[static_cast<std::size_t>(132 + i)] = Element::Real(it == g.reals.end() ? 0.0 : it->second);
  }
  return e;
}
// The machine post record: ints by byte offset (240 to 396).
std::vector<Element> machine_record(const std::map<int, int>& ints) {
  // Elements 0 to 29 are the reals and 120 to 159 the ints; the 90 between stay at their default.
  // Word 252 is i = 3, so it goes to element 123.
  std::vector<Element> e(160);
  // Each real gets a different value, so one read from the wrong place shows up. The real at byte
  // 16 is element 2 and holds 1.0.
  for (int i = 0; i < 30; ++i) e[static_cast<std::size_t>(i)] = Element::Real(0.5 * i);
  for (int i = 0; i < 40; ++i) {
    auto it = ints.find(240 + 4 * i);
    e[static_cast<std::size_t>(120 + i)] = Element::Int(it == ints.end() ? 0 : it->second);
  }
  return e;
}
// The text at `byte` of the array text, blank-filled before it.
std::string text_at(int byte, const std::string& word, std::string before = "") {
  // `byte` must be at least 1008, since a negative difference would turn into a huge size. Byte
  // 1368 gives 360 blanks before the word. A longer `before` would be cut to that length.
  before.resize(static_cast<std::size_t>(byte - 1008), ' ');
  return before + word;
}

struct Set {
  int subtype = 110;
  General general;
  std::map<int, int> machine;
};

// A work part holding the parameter set (label "set").
PartBuilder build(const Set& s) {
  // The reset comes first, so a test must set its global blocks, queued answers and faults after
  // calling build, not before.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(18);
  b.entity(107, s.subtype).as("set");
  // The builder calls apply to the entity opened last, so the header ints and both post records
  // must follow the entity they belong to. The third header number repeats the subtype.
  b.ints(zjhost::cam::m0701c_code(), {2, 0, s.subtype, 0});
  b.record(kGeneral, general_record(s.general));
  b.record(kMachine, machine_record(s.machine));
  b.build();
  return b;
}

int count(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// The post-command link of the set in `slot` (occurrence slot): its tag; -1 when absent.
long long link_in(tag_t set, int slot) {
  // Keeps a missing occurrence apart from an occurrence whose link is empty, which gives 0. As -1
  // is not zero, a test that expects an empty slot fails if the slot was never written.
  if (count(set, kLinks) < slot) return -1;
  tag_t tag = NULL_TAG;
  int kind = 0, word = 0;
  et1650(&set, &slot, &tag, &kind, &word);
  // A link's kind word has to equal the slot it sits in, so each lookup also checks that the links
  // were written in slot order.
  EXPECT_EQ(kind, slot);
  return static_cast<long long>(tag);
}
int image_int(tag_t e, const char* block, int byte) { return zjhost::cam::entity_block(e, block)->get_int(byte); }
std::vector<tag_t> post_commands(const PartBuilder& b) { return zjhost::rm::entities_of_type(b.rmPart(), 116); }

// ---------------------------------------------------------------------------
// Whether the post blocks hold a setting
// ---------------------------------------------------------------------------
TEST(CamPostBlocks, SettingsDecideWhetherAPostCommandIsNeeded) {
  struct Case {
    const char* what;
    // The sign picks the machine block: positive kinds use `postmp`, negative ones `postlp`.
    int kind;
    std::map<int, int> general;
    std::string text;
    std::map<int, int> machine;
    int needed;
    const char* block;  // examined machine block, null: the general block decided
  };
  const std::string stop = text_at(1368, "Stop");
  const std::string halt = text_at(1368, "Halt");
  const std::string opstop = text_at(1408, "Opstop  ");
  // A lone bit 14 or 15 of word 664 is no setting while the text at 1368 or 1408 is the expected
  // word; another text, or the added bit 6 or 7, makes it one. Mode words 1024 and 2048 do not
  // count either, but 4096 does. Once the general block has decided, a null block comes back and
  // the machine block plays no part in the result.
  const Case cases[] = {
      {"all unset, mode 1024, empty milling block", 1, {{652, 1024}}, "", {}, 0, "postmp"},
      {"mode 2048", 2, {{652, 2048}}, "", {}, 0, "postmp"},
      {"mode 4096 is a setting", 1, {{652, 4096}}, "", {}, 1, nullptr},
      {"last setting word", 1, {{1004, 3}}, "", {}, 1, nullptr},
      {"tool-change word", 1, {{508, 1}}, "", {}, 1, nullptr},
      {"flag bit 9", 1, {{664, 0x200}}, "", {}, 1, nullptr},
      {"stop command with its own word", 1, {{664, 0x4000}}, stop, {}, 0, "postmp"},
      {"stop command with another word", 1, {{664, 0x4000}}, halt, {}, 1, nullptr},
      {"stop command with bit 6", 1, {{664, 0x4040}}, stop, {}, 1, nullptr},
      {"optional stop with its own word", 1, {{664, 0x8000}}, opstop, {}, 0, "postmp"},
      {"optional stop with bit 7", 1, {{664, 0x8080}}, opstop, {}, 1, nullptr},
      {"optional stop without its word", 1, {{664, 0x8000}}, stop, {}, 1, nullptr},
      {"milling word 284", 1, {}, "", {{284, 2}}, 1, "postmp"},
      {"lathe word 264", -1, {}, "", {{264, 1}}, 1, "postlp"},
      {"lathe ignores milling word 252", -2, {}, "", {{252, 1}}, 0, "postlp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    for (const auto& [byte, v] : c.general) blk("postgp").set_int(static_cast<std::size_t>(byte), v);
    // The text goes into the block without the blank padding a record gets, so the two blanks that
    // end the optional stop word have to be part of the string.
    std::memcpy(blk("postgp").data() + 1008, c.text.data(), c.text.size());
    for (const auto& [byte, v] : c.machine)
      blk(c.kind > 0 ? "postmp" : "postlp").set_int(static_cast<std::size_t>(byte), v);
    // Starts at a value no case expects, so a call that leaves the result unwritten fails.
    int needed = -1;
    zjhost::GlobalBlock* block = cam_post_blocks_have_settings(c.kind, &needed);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(block == nullptr ? std::string("none") : block->name(), c.block ? c.block : "none");
  }
}

TEST(CamPostBlocks, CreateAndRewriteWriteTheBlocksIntoTheEntity) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.build();
  blk("postgp").set_real(8, 2.5);
  blk("postgp").set_int(508, 64);
  blk("postgp").set_int(1440, 7);
  blk("postlp").set_int(264, 9);
  blk("postlp").set_real(16, 1.25);
  tag_t e = NULL_TAG;
  // The values come from the global blocks, which must be filled before the call. Kind -2 reads
  // the lathe block `postlp`, yet the new entity has the positive subtype 2.
  cam_create_post_command(-2, &e);
  ASSERT_NE(e, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_subtype(e), 2);
  EXPECT_EQ(zjhost::cam::entity_block(e, "postgp")->get_real(8), 2.5);
  EXPECT_EQ(image_int(e, "postgp", 508), 64);
  EXPECT_EQ(image_int(e, "postgp", 1440), 7);
  EXPECT_EQ(image_int(e, "postmp", 264), 9);  // subtype 2 keeps its machine block as milling

  // A post command of an older file carries its lathe kind as a negative subtype.
  tag_t old = zjhost::rm::create_entity(b.rmPart(), 116, -1);
  blk("postlp").set_int(264, 4);
  blk("postgp").set_int(508, 32);
  // Both words were changed after the first entity was made, so finding 4 and 32 here shows that
  // the rewrite took the current blocks.
  cam_rewrite_post_command(old);
  EXPECT_EQ(image_int(old, "postlp", 264), 4);
  EXPECT_EQ(image_int(old, "postgp", 508), 32);
  EXPECT_FALSE(zjhost::cam::has_entity_block(old, "postmp"));
}

// ---------------------------------------------------------------------------
// The post commands of a parameter set
// ---------------------------------------------------------------------------
TEST(CamPsetPostData, SlotsOneAndTwoFromTheBlocks) {
  struct Case {
    const char* what;
    int subtype;
    std::map<int, int> general, machine;
    bool first, second;
  };
  const Case cases[] = {
      {"milling with a setting", 210, {{524, 1}}, {}, true, false},
      {"empty blocks, mode 1024", 210, {{652, 1024}}, {}, false, false},
      {"setup takes a command whatever the blocks", 11, {}, {}, true, false},
      {"lathe word 264", 310, {}, {{264, 2}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set s;
    s.subtype = c.subtype;
    s.general.ints = c.general;
    s.machine = c.machine;
    PartBuilder b = build(s);
    const tag_t set = b.tag("set");
    cam_convert_pset_post_data(set);
    const long long first = link_in(set, 1);
    EXPECT_EQ(first != 0, c.first);
    // A setup set has a single link occurrence. Asking for slot 2 would give -1, which would count
    // as a command in the comparison below, so the number of links is checked instead.
    if (c.subtype == 11) {
      EXPECT_EQ(count(set, kLinks), 1);
    } else {
      EXPECT_EQ(link_in(set, 2) != 0, c.second);
    }
    // Adding the two flags gives the number of entities expected. This also catches a slot that is
    // missing altogether, which the test for nonzero would let through.
    EXPECT_EQ(post_commands(b).size(), static_cast<std::size_t>(c.first) + static_cast<std::size_t>(c.second));
    EXPECT_EQ(count(set, kGeneral), 0);
    EXPECT_EQ(count(set, kMachine), 0);
    EXPECT_EQ(zjhost::journal().count("ump061"), 1u);
  }
}

TEST(CamPsetPostData, ModeWord1024LosesBit10AndTheMachineBlockComesAlong) {
  Set s;
  s.subtype = 210;
  // 1024 is bit 10 and is no setting by itself, so the other words are what call for the command.
  // Clearing that bit leaves 0 in word 652 of the entity, while word 536 arrives unchanged.
  s.general.ints = {{652, 1024}, {536, 5}};
  s.general.reals = {{336, 4.5}};
  s.machine = {{252, 3}};
  PartBuilder b = build(s);
  cam_convert_pset_post_data(b.tag("set"));
  const tag_t command = static_cast<tag_t>(link_in(b.tag("set"), 1));
  ASSERT_NE(command, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_subtype(command), 1);
  EXPECT_EQ(image_int(command, "postgp", 652), 0);
  EXPECT_EQ(image_int(command, "postgp", 536), 5);
  EXPECT_EQ(zjhost::cam::entity_block(command, "postgp")->get_real(336), 4.5);
  EXPECT_EQ(image_int(command, "postmp", 252), 3);
  EXPECT_EQ(zjhost::cam::entity_block(command, "postmp")->get_real(16), 1.0);
}

TEST(CamPsetPostData, ResetsMakeASecondPostCommand) {
  struct Case {
    const char* what;
    int subtype;
    std::map<int, int> general, machine;
    bool second;
    int mode_word, tool_change;  // of the second command
  };
  // Bit 14 flags a word for the reset check; without it the lower bits have no effect. The case
  // texts name the lower bit that is set: `stop | 1 << 5` is 0x4020 and "gives 5".
  const int stop = 1 << 14;
  // A second command is made when the flagged word gives something other than the expected number.
  // For milling word 652 that is 9, or 8 when word 680 is 1; for word 508 it is 6, or 4 when 680
  // is 1. Lathe A reads machine word 264 instead of 652, and lathe B looks only at bit 6 of 508.
  // The second command gets the same fixed word in every such case: 0x4200 (bits 14 and 9) or
  // 0x4040 (bits 14 and 6).
  const Case cases[] = {
      {"milling A: word 652 gives 5", 210, {{652, stop | 1 << 5}}, {}, true, 0x4200, 0},
      {"milling A: 652 gives 9, as expected", 210, {{652, stop | 1 << 9}}, {}, false, 0, 0},
      {"milling A: 680 = 1 and 652 gives 8", 210, {{652, stop | 1 << 8}, {680, 1}}, {}, false, 0, 0},
      {"milling A: 680 = 1 and 652 gives 9", 210, {{652, stop | 1 << 9}, {680, 1}}, {}, true, 0x4200, 0},
      {"milling A: bit 14 clear", 210, {{652, 1 << 5}}, {}, false, 0, 0},
      {"milling B: word 508 gives 3", 210, {{508, stop | 1 << 3}}, {}, true, 0, 0x4040},
      {"milling B: 508 gives 6", 210, {{508, stop | 1 << 6}}, {}, false, 0, 0},
      {"milling B: 680 = 1, 508 gives 4", 210, {{508, stop | 1 << 4}, {680, 1}}, {}, false, 0, 0},
      {"lathe A from word 264", 310, {}, {{264, stop | 1 << 2}}, true, 0x4200, 0},
      {"lathe A: 264 gives 9", 310, {{652, stop | 1 << 3}}, {{264, stop | 1 << 9}}, false, 0, 0},
      {"lathe B: bit 6 clear", 310, {{508, stop | 1 << 3}}, {}, true, 0, 0x4040},
      {"lathe B: bit 6 set", 310, {{508, stop | 1 << 6 | 1 << 2}}, {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set s;
    s.subtype = c.subtype;
    s.general.ints = c.general;
    // Int n of the array sits at byte 700 + 4 * (n - 1), so int 32 is at 824 and int 33 at 828.
    // The marked ints lie on both sides of the limits of what is carried into the second command.
    s.general.ints[700] = 77;           // int 1 of the saved array
    s.general.ints[700 + 4 * 31] = 32;  // int 32
    s.general.ints[700 + 4 * 32] = 33;  // int 33: saved for milling only
    s.general.ints[700 + 4 * 37] = 38;  // int 38: never saved
    s.machine = c.machine;
    PartBuilder b = build(s);
    const tag_t set = b.tag("set");
    cam_convert_pset_post_data(set);
    const tag_t second = static_cast<tag_t>(link_in(set, 2));
    EXPECT_EQ(second != NULL_TAG, c.second);
    EXPECT_EQ(zjhost::journal().count("pe1100"), c.second ? 1u : 0u);
    if (second == NULL_TAG) continue;
    const bool milling = c.subtype < 300;
    EXPECT_EQ(RM_ask_entity_subtype(second), 2);
    EXPECT_EQ(image_int(second, "postgp", 652), c.mode_word);
    EXPECT_EQ(image_int(second, "postgp", 508), c.tool_change);
    EXPECT_EQ(image_int(second, "postgp", 700), 77);
    EXPECT_EQ(image_int(second, "postgp", 700 + 4 * 31), 32);
    // The lathe copy stops after int 32, so int 33 reads 0 there, while milling still carries it.
    EXPECT_EQ(image_int(second, "postgp", 700 + 4 * 32), milling ? 33 : 0);
    EXPECT_EQ(image_int(second, "postgp", 700 + 4 * 37), 0);
    EXPECT_EQ(zjhost::journal().calls_of("pe1100")[0].line(), "pe1100(" + std::to_string(c.subtype) + ", 8)");
  }
}

TEST(CamPsetPostData, AConvertedSetGainsNoSecondPostCommands) {
  Set s;
  s.subtype = 110;
  // Word 524 calls for the first command, and word 652 with bits 14 and 5 for the second, so both
  // slots are filled before the repeat runs.
  s.general.ints = {{524, 1}, {652, (1 << 14) | (1 << 5)}};
  PartBuilder b = build(s);
  const tag_t set = b.tag("set");
  cam_convert_post_and_boundaries();
  ASSERT_EQ(count(set, kLinks), 2);
  ASSERT_EQ(post_commands(b).size(), 2u);
  cam_convert_post_and_boundaries();
  // The pass over the whole part and the conversion of a single set are separate ways in, and
  // neither may add links or entities to a set that has them.
  cam_convert_pset_post_data(set);
  EXPECT_EQ(count(set, kLinks), 2);
  EXPECT_EQ(post_commands(b).size(), 2u);
}

TEST(CamPsetPostData, ASetOfNoKnownMachiningClassKeepsItsOldPostRecords) {
  Set s;
  s.subtype = 110;
  s.general.ints = {{524, 1}};
  PartBuilder b = build(s);
  // Queued after build, because build resets the host. With the answer 0 the conversion must leave
  // before it deletes the old records, or their data would be lost with no command to hold it.
  zjhost::answers().push_int("a9006", 0);
  const tag_t set = b.tag("set");
  cam_convert_pset_post_data(set);
  EXPECT_EQ(count(set, kLinks), 0);
  EXPECT_EQ(count(set, kGeneral), 1);
  EXPECT_EQ(count(set, kMachine), 1);
  EXPECT_TRUE(post_commands(b).empty());
  EXPECT_EQ(zjhost::journal().count("ump061"), 0u);
  // The same through the post-command part alone.
  zjhost::answers().push_int("a9006", 3);
  // Subtype 110 is a valid pocket, but the queued answer 3 still keeps the links from being made,
  // so the subtype passed in does not decide alone.
  cam_convert_post_commands(110, set);
  EXPECT_EQ(count(set, kLinks), 0);
}

// ---------------------------------------------------------------------------
// Post flags of pocket and cavity operations
// ---------------------------------------------------------------------------
TEST(CamPsetPostData, PostFlagsMoveIntoTheMillingParameters) {
  struct Case {
    const char* what;
    int subtype;
    // These go into `postgp` words 516, 520 and 512, in that order.
    int kind_word, flags, value;
    int m1180, m1172, m1176, m1168;
    int kind_after, flags_after, value_after;
    double real_after;
    bool marked;
  };
  const int b3 = 1 << 3;
  // In the first case word 516 is 10 and word 520 has bits 14 and 4. The value 7 moves to `millgp`
  // 1172, 1180 becomes 2, and the command is left with 0x11, 0 and -939. Without bit 14 only bit 3
  // of 516 is exchanged for bit 0: 8 becomes 1 and 12 becomes 5, while 520 and 512 stay as they
  // were.
  const Case cases[] = {
      {"stop flag: all post flags go", 110, b3 | 2, 1 << 14 | 1 << 4, 7, 2, 7, 1, 0, 0x11, 0, -939, -939.0, true},
      {"value -939 is never copied", 260, b3, 1 << 4, -939, 0, 0, 0, 0, 1, 1 << 4, -939, 1.5, true},
      {"bit 6: 1168 set, bit 3 goes", 110, b3 | 4, 1 << 6 | 1 << 2, 5, 0, 0, 0, 1, 5, 1 << 6 | 1 << 2, 5, 1.5, true},
      {"bit 3 of 516 clear: nothing moves", 110, 4, 1 << 14 | 1 << 4, 7, 0, 0, 0, 0, 4, 1 << 14 | 1 << 4, 7, 1.5,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set s;
    s.subtype = c.subtype;
    s.general.ints = {{516, c.kind_word}, {520, c.flags}, {512, c.value}};
    s.general.reals = {{336, 1.5}};
    PartBuilder b = build(s);
    const tag_t set = b.tag("set");
    blk("acom").set_real(1040, 5.0);
    // A nonzero start shows that the conversion clears word 1156. That word, the two reals checked
    // below and word 684 of the command come out the same in every case, even when no flags move.
    zjhost::cam::entity_block(set, "millgp")->set_int(1156, 3);
    cam_convert_pset_post_data(set);
    const zjhost::GlobalBlock& millgp = *zjhost::cam::entity_block(set, "millgp");
    EXPECT_EQ(millgp.get_int(1180), c.m1180);
    EXPECT_EQ(millgp.get_int(1172), c.m1172);
    EXPECT_EQ(millgp.get_int(1176), c.m1176);
    EXPECT_EQ(millgp.get_int(1168), c.m1168);
    EXPECT_EQ(millgp.get_int(1156), 0);
    EXPECT_EQ(millgp.get_real(824), 10.0);
    EXPECT_EQ(millgp.get_real(832), 0.5);
    const tag_t command = static_cast<tag_t>(link_in(set, 1));
    ASSERT_NE(command, NULL_TAG);
    EXPECT_EQ(image_int(command, "postgp", 516), c.kind_after);
    EXPECT_EQ(image_int(command, "postgp", 520), c.flags_after);
    EXPECT_EQ(image_int(command, "postgp", 512), c.value_after);
    EXPECT_EQ(zjhost::cam::entity_block(command, "postgp")->get_real(336), c.real_after);
    EXPECT_EQ(image_int(command, "postgp", 684), 1);
    // The set counts as marked only if the query succeeds and its first status is 1. The case
    // where bit 3 of word 516 is clear must leave it unmarked.
    int one = 1, status[3] = {}, error = 0;
    et1158(&set, &one, status, &error);
    EXPECT_EQ(error == 0 && status[0] == 1, c.marked);
  }
}

TEST(CamPsetPostData, CutSideOfPocketAndCavity) {
  struct Case {
    int current, m1084, m1032, first, second;
    int after1084, after1032;
  };
  // A swap is 3 minus the side, so 1 and 2 change places. If the operation's second word is 1 and
  // its first is 1 or 2, the result is 3 minus that first word and 1032 is ignored: 1032 = 2 with
  // own side 1 gives 2, not 1. Word 1084 goes from 1 to 2 as the mark that stops a second swap. 3
  // - INT_MIN does not fit an int, so the result has to stop at INT_MAX.
  const Case cases[] = {
      {110, 1, 1, 0, 0, 2, 2},  // swapped
      {110, 1, 2, 1, 1, 2, 2},  // the pocket's own side: 3 - 1
      {260, 1, 1, 2, 1, 2, 1},  // the cavity's own side: 3 - 2
      {260, 1, 1, 3, 1, 2, 2},  // a side other than 1 or 2 keeps the swap
      {110, 2, 1, 1, 1, 2, 1},  // converted already
      {210, 1, 1, 1, 1, 1, 1},  // no pocket or cavity
      {110, 1, INT_MIN, 0, 0, 2, INT_MAX},  // a side at the bottom of the range swaps to the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.m1084 << " " << c.first << " " << c.second);
    zjhost::testing::reset();
    blk("globap").set_int(520, c.current);
    blk("millgp").set_int(1084, c.m1084);
    blk("millgp").set_int(1032, c.m1032);
    // The cavity keeps its two words at 360 and 328 of `cavitp`, the pocket at 268 and 248 of
    // `pockep`. The 210 case also fills `pockep`, to show that it is not used there.
    zjhost::GlobalBlock& own = blk(c.current == 260 ? "cavitp" : "pockep");
    own.set_int(c.current == 260 ? 360 : 268, c.first);
    own.set_int(c.current == 260 ? 328 : 248, c.second);
    cam_swap_cut_side();
    EXPECT_EQ(blk("millgp").get_int(1084), c.after1084);
    EXPECT_EQ(blk("millgp").get_int(1032), c.after1032);
  }
}

TEST(CamPsetPostData, StepDirectionAndContourFeedMode) {
  struct Case {
    int subtype, current, steps;
    int c260, c248, g448;
    int g644, c248_after;
  };
  // Word 1108 decides the direction in 644: 1 gives -1, 2 gives 0, and 3 or 4 give 1. A 0 gives -1
  // in the contour case but 0 for the pocket. Word 248 rises from 5 to 6 only in the cases where
  // the current operation is 210 or 211, word 260 is 3 and word 448 is 1.
  const Case cases[] = {
      {210, 210, 1, 3, 5, 1, -1, 6}, {211, 211, 3, 3, 5, 1, 1, 6}, {210, 210, 2, 3, 5, 0, 0, 5},
      {210, 211, 0, 2, 5, 1, -1, 5}, {110, 110, 0, 3, 5, 1, 0, 5}, {13, 13, 4, 3, 5, 1, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subtype << " " << c.current << " " << c.steps);
    Set s;
    s.subtype = c.subtype;
    PartBuilder b = build(s);
    const tag_t set = b.tag("set");
    zjhost::cam::entity_block(set, "globap")->set_int(520, c.current);
    zjhost::cam::entity_block(set, "globap")->set_int(448, c.g448);
    // 9 is not among the expected results, so a direction that was never written is noticed.
    zjhost::cam::entity_block(set, "globap")->set_int(644, 9);
    zjhost::cam::entity_block(set, "millgp")->set_int(1108, c.steps);
    zjhost::cam::entity_block(set, "contup")->set_int(260, c.c260);
    zjhost::cam::entity_block(set, "contup")->set_int(248, c.c248);
    cam_convert_pset_post_data(set);
    EXPECT_EQ(image_int(set, "globap", 644), c.g644);
    EXPECT_EQ(image_int(set, "contup", 248), c.c248_after);
  }
  // A lathe set and setup 11 keep their step direction.
  for (int subtype : {310, 11}) {
    Set s;
    s.subtype = subtype;
    PartBuilder b = build(s);
    zjhost::cam::entity_block(b.tag("set"), "globap")->set_int(644, 9);
    cam_convert_pset_post_data(b.tag("set"));
    EXPECT_EQ(image_int(b.tag("set"), "globap", 644), 9);
  }
}

TEST(CamPsetPostData, M090OnlyForAFlaggedWord) {
  zjhost::testing::reset();
  int out = 0;
  // The result is -1 unless the word has bit 14 set and the second argument is not zero. Then the
  // service decides: bit 3 gives 3, and the queued 8 is passed on as it is.
  m090_if_flagged(1 << 3, 5, 0, 9, &out);
  EXPECT_EQ(out, -1);
  m090_if_flagged((1 << 14) | (1 << 3), 0, 0, 9, &out);
  EXPECT_EQ(out, -1);
  m090_if_flagged((1 << 14) | (1 << 3), 5, 0, 9, &out);
  EXPECT_EQ(out, 3);
  zjhost::answers().push_int("m090", 8);
  m090_if_flagged(1 << 14, 7, 0, 6, &out);
  EXPECT_EQ(out, 8);
}

// ---------------------------------------------------------------------------
// Host errors
// ---------------------------------------------------------------------------
TEST(CamPsetPostData, AHostErrorAtEachCallReachesTheCaller) {
  // The set below has to lead the conversion through each of these services. One that is not
  // reached raises nothing, so `code` stays 0 and the case fails.
  const char* services[] = {"es0064", "et0731", "et0750", "a9006",  "et0751", "ump061", "et0700", "et0720",
                            "et0721", "et1620", "m090",   "pc0000", "pe1100", "pe3000", "et1650", "pc3000",
                            "et0780", "et0781", "et1158", "et1188", "pe4000", "rm221",  "rm503"};
  for (const char* service : services) {
    SCOPED_TRACE(service);
    Set s;
    s.subtype = 110;
    // Word 524 asks for the first command, word 652 for the second with its reset, and words 516,
    // 520 and 512 for moving the post flags.
    s.general.ints = {{524, 1}, {652, (1 << 14) | (1 << 5)}, {516, 1 << 3}, {520, 1 << 4}, {512, 3}};
    PartBuilder b = build(s);
    // Raised only after the part is built, so that the fault strikes the conversion and not the
    // setup.
    zjhost::faults().raise(service, 4711);
    int code = 0;
    try {
      cam_convert_post_and_boundaries();
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    // Cleared before the next round, which builds a new part, since the error may have left this
    // one half converted.
    zjhost::faults().clear();
    EXPECT_EQ(code, 4711);
  }
}

// The old post records read into the post blocks: short records and elements of another
// kind read as zeros, and no more print entries than `postp` holds.
TEST(CamPostRecords, ShortRecordsAndTooManyPrintEntries) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(107, 320).as("set");
  // Element 6 is the first int, at byte 504. The real in element 7 stands where word 508 belongs,
  // and the record ends at element 8, which is word 512.
  b.record(kGeneral, {Element::Chars("ABC"), Element(), Element(), Element(), Element(), Element(), Element::Int(5),
                      Element::Real(1.5), Element::Int(7)});
  // The letter tells the entries apart: k = 1 is filled with B, and k = 26 wraps round to A.
  for (int k = 1; k <= 30; ++k)
    b.record(kGeneral, {Element::Chars(std::string(80, static_cast<char>('A' + k % 26))), Element(), Element(),
                        Element(), Element(), Element(), Element::Int(k), Element::Int(2), Element::Int(3)});
  b.record(kMachine, {Element::Real(0.5), Element::Int(4)});
  b.build();
  const tag_t set = b.tag("set");
  blk("postp").set_int(3844, 99);
  int one = 1, count = 440;
  et0750(&set, &one, &count);
  const zjhost::GlobalBlock& postgp = blk("postgp");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(postgp.data() + 1008), 4), std::string("ABC\0", 4));
  EXPECT_EQ(postgp.get_int(504), 5);
  EXPECT_EQ(postgp.get_int(508), 0);  // a real where an int belongs
  EXPECT_EQ(postgp.get_int(512), 7);
  EXPECT_EQ(postgp.get_int(516), 0);  // past the record's end
  const zjhost::GlobalBlock& postp = blk("postp");
  // Entry k starts at 104 + 144 * (k - 1), with its text 12 bytes further on, cut from 80 to 66
  // characters. The 26th starts at 3704 and its text runs from 3716 to 3781; a 27th would start at
  // 3848 and must not be stored.
  EXPECT_EQ(postp.get_int(104), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(postp.data() + 116), 66), std::string(66, 'B'));
  EXPECT_EQ(postp.get_int(104 + 144 * 25), 26);  // the 26th entry ends the block
  EXPECT_EQ(postp.data()[3781], 'A');            // its text's last character
  EXPECT_EQ(postp.get_int(3844), 0);             // cleared before the entries were read
  et0751(&set, &one);                            // lathe subtype: the lathe block
  EXPECT_EQ(blk("postlp").get_real(0), 0.5);
  // Word 240 is element 120 of the machine record, far past the two elements given, so it reads 0.
  EXPECT_EQ(blk("postlp").get_int(240), 0);
}

}  // namespace
