// Post commands and PPRINT texts of parts up to V10.2 into machine-control-event lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/mce_part_conversion.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_events.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;


// A null third argument asks `rm503` for the bare number of records; `rtc` first turns the index
// into the record type code that the host calls take.
int count(tag_t e, int index) {
  int code = rtc(index);
  return rm503(&e, &code, nullptr);
}

// The post-command image of an entity: sequence numbers by slot and `postgp` words.
struct Image {
  // Slot s keeps its number at byte 700 + 4 * s, so {3, 1} puts 1 at byte 712. The number gives
  // the command's place in the order of conversion, not its slot.
  std::vector<std::pair<int, int>> sequence;  // (slot, sequence number)
  std::vector<std::pair<int, int>> words;     // (byte, value)
};
void set_image(tag_t entity, const Image& image) {
  // The block is reached through the entity's tag, so the entity must be built before its image is
  // set.
  zjhost::GlobalBlock* g = zjhost::cam::entity_block(entity, "postgp");
  for (auto [slot, number] : image.sequence) g->set_int(700 + 4 * static_cast<std::size_t>(slot), number);
  for (auto [byte, value] : image.words) g->set_int(static_cast<std::size_t>(byte), value);
}

// A print entry of `postp` (entry n from 0): its code and text.
void set_print_entry(tag_t entity, int n, int code, const std::string& text) {
  zjhost::GlobalBlock* p = zjhost::cam::entity_block(entity, "postp");
  // Entries follow a head of 26 words and take 36 words each: entry 0 starts at byte 104, entry 1
  // at 248. The text begins 12 bytes in, which leaves it 132 bytes before the next entry; no
  // terminator is written here.
  const std::size_t at = 26 * 4 + 36 * 4 * static_cast<std::size_t>(n);
  p->set_int(at, 1);
  p->set_int(at + 4, code);
  for (std::size_t i = 0; i < text.size(); ++i) p->data()[at + 12 + i] = static_cast<unsigned char>(text[i]);
}

// The title text belongs to this helper and is freed once the attribute is added, so a later count
// of live texts is not raised by the set-up.
void add_string(tag_t entity, const std::string& title, const std::string& value) {
  TEXT_t t = TEXT_init_string(title.c_str());
  ES_add_attribute(entity, t, ES_ATT_STRING, value.c_str());
  TEXT_free(t);
}

// The event text of the set's start list (its last post-command link of kind 1).
std::string start_list(tag_t pset) {
  std::string out;
  // Links count from 1. A later link of kind 1 overwrites the text of an earlier one, and a set
  // without such a link gives an empty string.
  for (int i = 1, n = count(pset, 1508); i <= n; ++i) {
    tag_t tag = NULL_TAG;
    int kind = 0, word = 0;
    et1650(&pset, &i, &tag, &kind, &word);
    if (kind == 1) out = zjhost::cam::entity_event_text(tag);
  }
  return out;
}

// The kind depends on type, machine and slot together: milling slot 4 gives 226 for type 0 but 500
// for type 2. A kind of 0 is expected for slot 1 of type 3 and for slot 38 of type 0.
TEST(MceSlots, TheTableByMachineAndType) {
  struct Case {
    int type, machine, slot, kind;
  };
  const Case cases[] = {{0, MCE_MACHINE_MILL, 4, 226},  {2, MCE_MACHINE_MILL, 4, 500},  {2, MCE_MACHINE_MILL, 9, 226},
                        {1, MCE_MACHINE_MILL, 9, 225},  {2, MCE_MACHINE_MILL, 15, 225}, {0, MCE_MACHINE_MILL, 15, 500},
                        {0, MCE_MACHINE_LATHE, 4, 209}, {7, MCE_MACHINE_LATHE, 25, 227}, {0, MCE_MACHINE_LATHE, 33, 500},
                        {0, MCE_MACHINE_MILL, 37, 227}, {3, MCE_MACHINE_MILL, 1, 0},    {0, MCE_MACHINE_MILL, 38, 0}};
  for (const Case& c : cases) {
    const int* table = nullptr;
    EXPECT_EQ(MCE__ask_slot_event_kind(c.type, c.machine, c.slot, &table), c.kind)
        << c.type << " " << c.machine << " " << c.slot;
  }
}

class MceEntity : public ::testing::Test {
 protected:
  // Builds one command entity whose subtype carries the kind, negative for lathe. The old records
  // (one of 1014, two of 1276) are what makes the conversion take it up; with `old_data` false the
  // image alone is there.
  tag_t make(int subtype, const Image& image, bool old_data = true) {
    b.workPart().version(20);
    b.entity(116, subtype).as("pc");
    if (old_data) b.ints(rtc(1014), {1}).ints(rtc(1276), {2}).ints(rtc(1276), {3});
    b.build();
    tag_t pc = b.tag("pc");
    set_image(pc, image);
    return pc;
  }
  PartBuilder b;
};

TEST_F(MceEntity, MillingStartCommandsBecomeEventsInSequenceOrder) {
  // Slot 3 tool change first, then slot 1 origin; slot 10 repeats number 1 and slot 8 has
  // none; slot 7 coolant on, marked for moving; slot 30 a text slot.
  tag_t pc = make(1, {{{3, 1}, {1, 2}, {10, 1}, {8, 0}, {7, 3}, {30, 4}}, {{680, 0}, {524, 1}, {508, 0x2000}}});
  MCE_convert_post_commands();
  // Both types of old record must be gone afterwards, the two of 1276 included, or a second run
  // would find the entity still unconverted.
  EXPECT_EQ(count(pc, 1014), 0);
  EXPECT_EQ(count(pc, 1276), 0);
  // Expected order: by number the slots come as 3, 1, 7, 30. Slot 10 repeats a number already
  // taken and slot 8 has 0, so neither leaves an event. A pair of gotos with 1 and then 0 brackets
  // each command that stays in the main list, and the moved coolant event has none.
  EXPECT_EQ(RM_ask_entity_subtype(pc), 1);
  // The origin (later in sequence) goes to the front with the list marker after it; the
  // coolant event goes under a start node.
  EXPECT_EQ(zjhost::cam::entity_event_text(pc),
            "202 0 goto 1 1 1\n206 0 origin 4\n202 0 goto 1 0 1\n200 0 \n"
            "202 0 goto 3 1 1\n205 0 tool_change 4 1\n202 0 goto 3 0 1\n"
            "202 0 goto 30 1 1\n227 0 text 20\n202 0 goto 30 0 1\n"
            "231 0 \n  213 0 coolant_on\n232 0 \n");
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(MceEntity, LatheEndSpindleGoesUnderAGohomeNodeAndGotoNumbersFollowTheLatheRule) {
  // Lathe end: slot 5 spindle (on, flagged), slot 17 (500: settex), 18 (selecttex),
  // 31 and 32 text slots.
  tag_t pc = make(-2, {{{5, 1}, {17, 2}, {18, 3}, {31, 4}, {32, 5}}, {{520, 1}, {508, 0x1000}}});
  MCE_convert_post_commands();
  // The sign of the subtype is dropped on conversion: -2 becomes 2.
  EXPECT_EQ(RM_ask_entity_subtype(pc), 2);
  // Lathe gotos do not repeat the slot number: 17 becomes 19, 18 becomes 23 and 31 becomes 36,
  // while 32 stays. The text events carry slot minus 10, so 31 gives 21. The spindle has sequence
  // number 1 yet comes last, because its node is put after the main list.
  EXPECT_EQ(zjhost::cam::entity_event_text(pc),
            "202 0 goto 19 1 2\n212 0 settex\n202 0 goto 19 0 2\n"
            "202 0 goto 23 1 2\n212 0 selecttex\n202 0 goto 23 0 2\n"
            "202 0 goto 36 1 2\n227 0 text 21\n202 0 goto 36 0 2\n"
            "202 0 goto 32 1 2\n227 0 text 22\n202 0 goto 32 0 2\n"
            "234 0 \n  211 0 spindle_on_lathe 4 1\n");
}

TEST_F(MceEntity, OnlyEntitiesWithOldDataAndAValidKindAreConverted) {
  // A valid kind without old records: the image is ignored and no event list is written.
  tag_t pc = make(1, {{{1, 1}}, {}}, false);
  MCE_convert_post_commands();
  EXPECT_EQ(zjhost::cam::entity_event_text(pc), "");

  PartBuilder other;
  other.workPart().version(20);
  other.entity(116, 7).as("bad").ints(rtc(1014), {1});
  other.build();
  MCE_convert_post_commands();
  // A refused kind keeps its old record, so its data is not lost.
  EXPECT_EQ(count(other.tag("bad"), 1014), 1);
  // The kind is refused, and so is the read into no structure.
  EXPECT_EQ(zjhost::cam::cam_error_message(), "Invalid pointer to post command structure");
  EXPECT_EQ(zjhost::cam::entity_event_text(other.tag("bad")), "");
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(MceEntity, AnOriginTakesItsPprintEventsToTheFrontBeforeTheListMarker) {
  tag_t pc = make(3, {{{2, 1}, {1, 2}}, {{680, 1}}});
  // Codes of print entries are not event numbers: 408 ties a text to the origin, while 206 leaves
  // it behind the list marker, although 206 is the origin's own number in the event text.
  set_print_entry(pc, 0, 408, "ORIGIN NOTE");
  set_print_entry(pc, 1, 206, "SEQNO NOTE");
  set_print_entry(pc, 2, 408, "SECOND ORIGIN NOTE");
  MCE_convert_post_commands();
  // Slot 2 has the lower number, yet the origin of slot 1 leads. Entries 0 and 2 follow it in
  // their own order, then the marker, then the remaining text ahead of the seqno command.
  EXPECT_EQ(zjhost::cam::entity_event_text(pc),
            "202 0 goto 1 1 0\n206 0 origin 4\n202 0 goto 1 0 0\n228 1 ORIGIN NOTE\n228 1 SECOND ORIGIN NOTE\n"
            "200 0 \n228 1 SEQNO NOTE\n202 0 goto 2 1 0\n207 0 seqno\n202 0 goto 2 0 0\n");
}

TEST_F(MceEntity, DwellDataOfLatheSetsFromTheirLastStartCommand) {
  b.workPart().version(20);
  b.entity(107, 320).as("lathe").entity(107, 110).as("mill");
  b.entity(116, -1).as("first").ints(rtc(1014), {1});
  b.entity(116, -1).as("last").ints(rtc(1276), {1});
  b.entity(116, -2).as("end").ints(rtc(1014), {1});
  b.build();
  for (const char* set : {"lathe", "mill"})
    for (const char* c : {"first", "last", "end"}) {
      tag_t p = b.tag(set), t = b.tag(c);
      // The end command is linked last but with kind 2, so it must not be picked. Of the two start
      // commands the later link wins, which is "last".
      const int kind = std::string(c) == "end" ? 2 : 1;
      et1620(&p, &t, &kind);
    }
  zjhost::journal().watch("pc3000");
  MCE_convert_dwell(b.tag("lathe"));
  MCE_convert_dwell(b.tag("mill"));
  auto calls = zjhost::journal().calls_of("MCE_convert_dwell_data");
  // One call for two sets: the set of subtype 110 is passed over, and its commands are not read
  // either, as the single `pc3000` call shows.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{std::to_string(b.tag("lathe")), "320"}));
  ASSERT_EQ(zjhost::journal().calls_of("pc3000").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("pc3000")[0].args[0], std::to_string(b.tag("last")));
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// The operation "op" shares the parameter set, so its texts land in the set's list; "lonely" has
// no set to receive any.
class McePprint : public ::testing::Test {
 protected:
  void SetUp() override {
    b.workPart().version(20);
    b.entity(107, 110).as("pset").entity(100, 110).as("op").entity(100, 110).as("lonely");
    b.build();
    pset = b.tag("pset");
    zjhost::cam::link_parameter_set(b.tag("op"), pset);
  }
  PartBuilder b;
  tag_t pset = NULL_TAG;
};

TEST_F(McePprint, TitlesOfSixToEightCharactersWithAPositiveNumberBecomeEventsInNumberOrder) {
  add_string(pset, "PPRINT10", "ten");
  add_string(pset, "pprint2", std::string(80, 'x'));
  add_string(pset, "PPRINT02", "two again");
  add_string(pset, "PPRINT100", "too long a title");
  add_string(pset, "PPRINT", "no number");
  add_string(pset, "PPRINT-1", "not positive");
  add_string(pset, "PPRINTX", "no digits");
  add_string(pset, "REMARK", "other");
  add_string(b.tag("op"), "PPRINT1", "from the operation");
  add_string(b.tag("lonely"), "PPRINT1", "no parameter set");
  // Taken after the attributes are added, so the comparison sees just the texts that the
  // conversion itself makes and must free.
  const int texts = zjhost::rm::live_texts();
  MCE_convert_pprint_attributes();
  EXPECT_EQ(zjhost::rm::live_texts(), texts);
  // The operation's text comes second and so lands in front; two titles of number 2 both
  // count, in attribute order; 66 characters at most, upper case.
  EXPECT_EQ(start_list(pset), "228 1 FROM THE OPERATION\n228 1 " + std::string(66, 'X') +
                                  "\n228 1 TWO AGAIN\n228 1 TEN\n200 0 \n");
  int numbers[4] = {};
  MCE_list_s* start = nullptr;
  MCE_list_s* end = nullptr;
  // The caller supplies the pool for the read and deletes it. After that `end` is merely compared
  // with null and never followed.
  void* pool = CMEM_private_create_pool("test", 8);
  MCE_read_parm_entity(pset, pool, &start, &end, numbers);
  CMEM_private_delete_pool(pool);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ((std::vector<int>(numbers, numbers + 4)), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(count(b.tag("lonely"), 1508), 0);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(McePprint, ValuesAreCutToCharactersNotBytes) {
  std::string wide;
  // The value has 72 characters in 142 bytes. The cut at 66 characters keeps "ab" and 64 accented
  // letters, 130 bytes; a cut at 66 bytes would keep 32 of them. Upper case changes "ab" but
  // leaves the two-byte letters as they are.
  for (int i = 0; i < 70; ++i) wide += "\xC3\xA9";  // e acute, two bytes each
  add_string(pset, "PPRINT3", "ab" + wide);
  MCE_convert_pprint_attributes();
  std::string kept = "AB";
  for (int i = 0; i < 64; ++i) kept += "\xC3\xA9";
  EXPECT_EQ(start_list(pset), "228 1 " + kept + "\n200 0 \n");
}

// A "PPRINT" title without a usable number adds no text, yet its entity's lists are
// written in the event form; titles of other names leave the entity alone.
TEST_F(McePprint, APprintTitleWithoutANumberStillWritesTheLists) {
  add_string(pset, "PPRINT", "no number");
  add_string(pset, "pprintx", "no digits");
  add_string(b.tag("op"), "REMARK", "other");
  MCE_convert_pprint_attributes();
  EXPECT_EQ(start_list(pset), "200 0 \n");
  // One link means a start list alone: no end list is made when there is nothing for it.
  EXPECT_EQ(count(pset, 1508), 1);
  EXPECT_EQ(count(b.tag("op"), 1508), 0);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(McePprint, AnExistingStartListKeepsItsEventsAndItsOldLinksGo) {
  PartBuilder more;
  more.entity(116, 1).as("start").entity(116, 2).as("end");
  more.build();
  tag_t start = more.tag("start"), end = more.tag("end");
  void* pool = CMEM_private_create_pool("test", 8);
  MCE_list_s* list = MCE_create_list(pool);
  // The same list is written to both entities, after which its pool can go, since the entities
  // hold the events themselves.
  CEVENT_set_item(list, MCE_convert_goto(pool, 3, 1, 1), nullptr, 0);
  MCE_write_event_list(start, list);
  MCE_write_event_list(end, list);
  CMEM_private_delete_pool(pool);
  const int one = 1, two = 2;
  et1620(&pset, &start, &one);
  et1620(&pset, &end, &two);
  add_string(pset, "PPRINT7", "seven");
  MCE_convert_pprint_attributes();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(start));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(end));
  // Two links again, not four: new start and end lists take the place of the old ones. The new
  // text and the marker stand before the event that was already there.
  EXPECT_EQ(count(pset, 1508), 2);
  EXPECT_EQ(start_list(pset), "228 1 SEVEN\n200 0 \n202 0 goto 3 1 1\n");
}

// A fault at each host call on the way: the error reaches the caller stamped with this
// file, and no pool or array is left.
TEST(MceFaults, EveryHostCallFailingLeavesNothingBehind) {
  // The names cover both conversions, so the part below needs something for each: slots 1 and 2, a
  // print entry, a PPRINT title and an existing start link on the set.
  const char* const calls[] = {"pc0001", "pc3000", "MCE_convert_goto", "MCE_convert_origin", "MCE_convert_pprint",
                               "MCE_write_event_list", "RM_init_entity_with_subtype", "rm222",
                               "ES_read_attribute_value", "xlsin", "MCE_read_parm_entity", "MCE_write_parm_entity",
                               "et1650", "rm310"};
  for (const char* call : calls) {
    PartBuilder b;
    b.workPart().version(20);
    b.entity(107, 110).as("pset").entity(116, 1).as("pc").ints(rtc(1014), {1});
    b.build();
    tag_t pset = b.tag("pset"), pc = b.tag("pc");
    set_image(pc, {{{1, 1}, {2, 2}}, {}});
    set_print_entry(pc, 0, 408, "NOTE");
    add_string(pset, "PPRINT1", "one");
    const int one = 1;
    et1620(&pset, &pc, &one);
    // The mark comes after the set-up, so that blocks of the part itself do not count as left
    // behind.
    const SM_mark_t mark = SM_set_mark();
    zjhost::faults().raise(call, 4711);
    bool raised = false;
    try {
      MCE_convert_post_commands();
      MCE_convert_pprint_attributes();
    } catch (const Orv::Error::Exception& e) {
      raised = true;
      EXPECT_EQ(e.askCode(), 4711) << call;
      // The list must hold an entry before `front()` may be used on it.
      ASSERT_FALSE(e.Locations().empty()) << call;
      EXPECT_EQ(e.Locations().front().first, "varnel/no/ind/mce_part_conversion") << call;
    }
    EXPECT_TRUE(raised) << call;
    // Clears the fault before the next round builds its part through the same host.
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::cmem_live_pools(), 0) << call;
    EXPECT_EQ(zjhost::live_blocks_since(mark), 0u) << call;
  }
}

}  // namespace
