// The CAM step frame, the walk over live entities and the dialog item lists.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using namespace varnel::cam;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Gathers the entities in the order the cycle hands them out. NULL_TAG is both the start value of
// the cursor and the sign that the walk is over.
std::vector<tag_t> walk(tag_t part, int type) {
  std::vector<tag_t> out;
  tag_t cursor = NULL_TAG;
  for (cam_cycle_live_entities(part, type, &cursor); cursor != NULL_TAG; cam_cycle_live_entities(part, type, &cursor))
    out.push_back(cursor);
  return out;
}

TEST(CamCycle, SkipsEntitiesLoggedForDeletionAlsoDuringTheWalk) {
  PartBuilder b;
  b.workPart();
  for (const char* l : {"a", "b", "c", "d"}) b.entity(kTypeOperation).as(l);
  b.entity(kTypeTool).as("tool");
  tag_t part = b.build();
  UPDATE_log_entity_to_delete(b.tag("a"));
  EXPECT_EQ(walk(part, kTypeOperation), (std::vector<tag_t>{b.tag("b"), b.tag("c"), b.tag("d")}));

  // This loop is written out instead of calling walk because the deletion has to fall between two
  // calls of the cycle.
  std::vector<tag_t> seen;
  tag_t cursor = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperation, &cursor); cursor != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperation, &cursor)) {
    seen.push_back(cursor);
    // c is logged while the cursor stands on b, so the next call must step over an entity that was
    // live when the walk began and go on to d.
    if (cursor == b.tag("b")) UPDATE_log_entity_to_delete(b.tag("c"));
  }
  EXPECT_EQ(seen, (std::vector<tag_t>{b.tag("b"), b.tag("d")}));

  // With a and c logged already, these two leave no live operation. The tool must still be found,
  // as only operations were logged.
  UPDATE_log_entity_to_delete(b.tag("b"));
  UPDATE_log_entity_to_delete(b.tag("d"));
  EXPECT_TRUE(walk(part, kTypeOperation).empty());
  EXPECT_EQ(walk(part, kTypeTool), std::vector<tag_t>{b.tag("tool")});
}

// An entity with a dialog item list as stored in the part.
struct Stored {
  std::vector<int> codes;
  std::vector<std::string> texts;
};
// Builds a new part with one operation. The codes go in as one integer list and each text as a
// record of its own, in order. With no codes the list is not written at all, while the texts still
// are, which gives a text record without a list.
tag_t entity_with(const Stored& s) {
  PartBuilder b;
  b.workPart();
  b.entity(kTypeOperation).as("op");
  if (!s.codes.empty()) b.simpleInts(rtc(kItemCodesIndex), s.codes);
  for (const std::string& t : s.texts) b.text(rtc(kItemTextsIndex), t);
  b.build();
  return b.tag("op");
}

struct Item {
  int code;
  std::string text;
  // Lets EXPECT_EQ compare whole vectors of items; the stream operator below makes a mismatch
  // readable.
  bool operator==(const Item& o) const { return code == o.code && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const Item& i) { return os << i.code << ":\"" << i.text << "\""; }

// Reads through a pool of its own and copies every text into a std::string before that pool is
// deleted, so the result does not depend on pool memory.
std::vector<Item> read(tag_t entity, const ItemCodeSet& set = kTextCarryingItems) {
  void* pool = CMEM_private_create_pool("test", 8);
  int count = -1;
  // Starts as a non-null address, so the nullptr check below passes only if the reader itself
  // cleared the pointer for an empty list.
  CAM_item_id_s* items = reinterpret_cast<CAM_item_id_s*>(&count);
  cam_read_dialog_custom_data(entity, pool, &count, &items, set);
  std::vector<Item> out;
  if (count == 0) {
    EXPECT_EQ(items, nullptr);
  }
  for (int i = 0; i < count; ++i) out.push_back({items[i].code, items[i].text});
  CMEM_private_delete_pool(pool);
  return out;
}

// Reads the raw text records without going through the dialog item reader, so a test can tell what
// was stored from what the reader makes of it.
std::vector<std::string> stored_texts(tag_t entity) {
  std::vector<std::string> out;
  int code = rtc(kItemTextsIndex), n = 0;
  rm503(&entity, &code, &n);
  // Record numbers start at 1, so the loop runs up to and including n.
  for (int r = 1; r <= n; ++r) {
    char buffer[200];
    int capacity = sizeof buffer, length = 0;
    rm405(&entity, &code, &r, &capacity, buffer, &length);
    // Built from the returned length, so an empty record gives an empty string and no terminator
    // is needed.
    out.emplace_back(buffer, static_cast<std::size_t>(length));
  }
  return out;
}

TEST(CamDialogItems, ReadsBothLayouts) {
  const std::string long_text(140, 'x');
  struct Case {
    const char* what;
    Stored stored;
    std::vector<Item> expected;
  };
  // The stored data does not name its layout. In these cases the short one applies when there are
  // as many texts as 1001 codes: two 1001 codes with A and B give A to the first and B to the
  // last. One 1001 code with three texts is the full layout, where each carrier takes the next
  // text in order and code 5, no carrier, takes none.
  const std::vector<Case> cases = {
      {"no list", {{}, {"stray"}}, {}},
      {"short layout: texts on the 1001 items only",
       {{1001, 1010, 1017, 4118, 1001}, {"A", "B"}},
       {{1001, "A"}, {1010, ""}, {1017, ""}, {4118, ""}, {1001, "B"}}},
      {"full layout: texts on every text-carrying item",
       {{1001, 5, 1010, 4119}, {"A", "B", "C"}},
       {{1001, "A"}, {5, ""}, {1010, "B"}, {4119, "C"}}},
      {"full layout, fewer texts than carriers: the rest empty",
       {{1010, 1011, 1018, 1019, 1001}, {"P", "Q"}},
       {{1010, "P"}, {1011, "Q"}, {1018, ""}, {1019, ""}, {1001, ""}}},
      {"full layout: one blank (or tab) reads empty", {{1001, 1010}, {" ", "\t"}}, {{1001, ""}, {1010, ""}}},
      {"short layout: one blank stays", {{1001, 1010}, {" "}}, {{1001, " "}, {1010, ""}}},
      {"surplus text records are ignored", {{1010, 7}, {"P", "Q", "R"}}, {{1010, "P"}, {7, ""}}},
      {"a long text keeps 131 characters", {{1010}, {long_text}}, {{1010, long_text.substr(0, 131)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(entity_with(c.stored)), c.expected);
  }
  // The V18 set carries no text on 1017: its text goes to the next carrier.
  EXPECT_EQ(read(entity_with({{1017, 1010, 1001}, {"A", "B"}}), kV18TextCarryingItems),
            (std::vector<Item>{{1017, ""}, {1010, "A"}, {1001, "B"}}));
  // The read helper deletes its pool on every call, so none may remain after all the cases.
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// Turns test items into the host's fixed-size records and passes them to the writer. An empty
// vector goes in as count 0 with a pointer that may be null.
void write(tag_t entity, const std::vector<Item>& items) {
  std::vector<CAM_item_id_s> raw(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    raw[i].code = items[i].code;
    // Zeroing first terminates any text shorter than the field. A text that fills the field gets
    // no terminator, since the copy below stops at CAM_ITEM_TEXT_SIZE.
    std::memset(raw[i].text, 0, sizeof raw[i].text);
    std::memcpy(raw[i].text, items[i].text.data(), std::min<std::size_t>(items[i].text.size(), CAM_ITEM_TEXT_SIZE));
  }
  cam_write_dialog_custom_data(entity, static_cast<int>(raw.size()), raw.data());
}

TEST(CamDialogItems, WritesTheFullLayoutAndReadsBackAlike) {
  // A list read in the short layout comes back with a text record per carrier.
  tag_t op = entity_with({{1001, 1010, 1001}, {"A", "B"}});
  std::vector<Item> list = read(op);
  write(op, list);
  EXPECT_EQ(zjhost::testing::simple_ints(op, rtc(kItemCodesIndex)), (std::vector<int>{1001, 1010, 1001}));
  // Three texts now stand against two 1001 codes, so the list no longer reads as the short layout.
  // The empty middle record is what keeps B on the third item.
  EXPECT_EQ(stored_texts(op), (std::vector<std::string>{"A", "", "B"}));
  EXPECT_EQ(read(op), list);
  // One write makes a stable list.
  write(op, read(op));
  EXPECT_EQ(stored_texts(op), (std::vector<std::string>{"A", "", "B"}));

  // The host's own reader and the object's item list read the same records.
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(op, &count, &items);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(items[2].text, "B");
  // The host's reader took no pool, so its array is released separately here.
  SM_free(items);

  // An unterminated text is taken up to its field's end only.
  CAM_item_id_s full{1010, {}};
  std::memset(full.text, 'z', sizeof full.text);
  cam_write_dialog_custom_data(op, 1, &full);
  // A write replaces the whole list: the three earlier texts are gone and one record is left.
  EXPECT_EQ(stored_texts(op), std::vector<std::string>{std::string(CAM_ITEM_TEXT_SIZE, 'z')});

  // Count 0 removes both records.
  cam_write_dialog_custom_data(op, 0, &full);
  EXPECT_TRUE(zjhost::testing::simple_ints(op, rtc(kItemCodesIndex)).empty());
  EXPECT_TRUE(stored_texts(op).empty());
  EXPECT_TRUE(read(op).empty());
  EXPECT_EQ(zjhost::cmem_live_objects(), 0);
}

TEST(CamDialogItems, ErrorsReachTheCallerWithoutLeftovers) {
  tag_t op = entity_with({{1001, 1010}, {"A", "B"}});
  // The writer's host call fails with a number unlike the one used for the reader below, so the
  // two errors cannot be mistaken for each other.
  zjhost::faults().raise("rm205", 4242);
  std::vector<Item> list{{1001, "A"}, {1010, "B"}};
  EXPECT_EQ(zjhost::testing::error_code([&] { write(op, list); }), 4242);
  EXPECT_EQ(zjhost::cmem_live_objects(), 0);

  // A new entity keeps the reader's half independent of whatever the failed write left behind.
  op = entity_with({{1001, 1010}, {"A", "B"}});
  zjhost::faults().raise("rm405", 4343);
  // The pool is made here and not through the read helper, because an error would leave that
  // helper before its delete and the pool count below would not be zero.
  void* pool = CMEM_private_create_pool("test", 8);
  int count = 0;
  CAM_item_id_s* items = nullptr;
  EXPECT_EQ(zjhost::testing::error_code([&] { cam_read_dialog_custom_data(op, pool, &count, &items); }), 4343);
  CMEM_private_delete_pool(pool);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// ---------------------------------------------------------------------------
// The step frame
// ---------------------------------------------------------------------------
const char* const kFrameCalls[] = {"CAM_session_ask_ParamMap", "ParamMap::GetAllowMapping",
                                   "ParamMap::SetAllowMapping", "PARAM_set_need_update",
                                   "CMEM_private_create_pool", "CMEM_private_delete_pool"};
void watch_frame() {
  for (const char* name : kFrameCalls) zjhost::journal().watch(name);
}

// The three ways out of a scope: reaching its end, returning and throwing. The frame has to undo
// its work alike in each.
enum class Exit { Normal, Early, HostError };

// A step in the frame that makes a pool and leaves as told.
void run_step(FrameOrder order, Exit exit) {
  // The step has no clean-up code of its own, so every restore seen afterwards comes from the end
  // of this object's life.
  CamStepFrame frame(order);
  frame.pool("step pool");
  if (exit == Exit::Early) return;
  if (exit == Exit::HostError) throw Orv::Error::Exception(777);
}

TEST(CamStepFrame, SwitchesOffInTheStepsOrderAndRestoresOnEveryExit) {
  // The flag is asked for before it is set to false, because the old value is needed for the
  // restore.
  const std::vector<std::string> map_off = {"CAM_session_ask_ParamMap()", "ParamMap::GetAllowMapping()",
                                            "ParamMap::SetAllowMapping(false)"};
  const std::string update_off = "PARAM_set_need_update(false)";
  // The clean-up order is the same whichever mode went off first: pool, update, mapping. That
  // mirrors the switch-off for MappingThenUpdate, but for UpdateThenMapping update comes first
  // both ways.
  const std::vector<std::string> tail = {"CMEM_private_create_pool(\"step pool\", 8)", "CMEM_private_delete_pool(ptr)",
                                         "PARAM_set_need_update(true)", "ParamMap::SetAllowMapping(true)"};
  struct Case {
    FrameOrder order;
    std::vector<std::string> calls;
  };
  std::vector<std::string> mapping_first = map_off, update_first = {update_off}, mapping_only = map_off;
  mapping_first.push_back(update_off);
  update_first.insert(update_first.end(), map_off.begin(), map_off.end());
  mapping_first.insert(mapping_first.end(), tail.begin(), tail.end());
  update_first.insert(update_first.end(), tail.begin(), tail.end());
  // Leaves out tail[2], the switch back to update on, because a MappingOnly frame never switched
  // it off.
  mapping_only.insert(mapping_only.end(), {tail[0], tail[1], tail[3]});
  const std::vector<Case> cases = {{FrameOrder::MappingThenUpdate, mapping_first},
                                   {FrameOrder::UpdateThenMapping, update_first},
                                   {FrameOrder::MappingOnly, mapping_only}};
  for (const Case& c : cases) {
    for (Exit exit : {Exit::Normal, Exit::Early, Exit::HostError}) {
      SCOPED_TRACE(static_cast<int>(exit));
      // The checks at the end of a pass ask for the map and its flag again, so the journal is
      // emptied before the next pass compares all its lines.
      zjhost::journal().clear();
      watch_frame();
      int code = zjhost::testing::error_code([&] { run_step(c.order, exit); });
      EXPECT_EQ(code, exit == Exit::HostError ? 777 : 0);
      EXPECT_EQ(zjhost::journal().lines(), c.calls);
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    }
  }
}

TEST(CamStepFrame, KeepsAFlagThatWasOffAndWorksWithoutAMap) {
  // The flag is off before the frame starts, so the frame must put back the value it found and not
  // simply switch mapping on.
  CAM_session_ask_ParamMap()->SetAllowMapping(false);
  { CamStepFrame frame(FrameOrder::MappingThenUpdate); }
  EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());

  zjhost::cam::set_session_param_map(false);
  // Watching starts only now, which keeps the calls of the first half out of the lines compared
  // below.
  watch_frame();
  {
    CamStepFrame frame(FrameOrder::UpdateThenMapping);
    // Without a map the frame has no flag to read or set, so asking for the map is the only
    // mapping call expected in the journal.
    EXPECT_EQ(frame.map(), nullptr);
    EXPECT_FALSE(zjhost::cam::need_update());
    // Update comes back on early here. The journal below holds a single switch to true, so the end
    // of the frame must not repeat it.
    frame.update_on();  // clean-ups that need update on run before the frame ends
    EXPECT_TRUE(zjhost::cam::need_update());
  }
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{"PARAM_set_need_update(false)", "CAM_session_ask_ParamMap()",
                                      "PARAM_set_need_update(true)"}));
}

// A host error in any call of the frame reaches the caller unchanged, with update
// on, the flag as it was and no pool left.
TEST(CamStepFrame, AHostErrorInTheFramesOwnCallsLeavesTheModesRestored) {
  for (FrameOrder order : {FrameOrder::MappingThenUpdate, FrameOrder::UpdateThenMapping, FrameOrder::MappingOnly}) {
    for (const char* call : kFrameCalls) {
      // For the two calls that set a mode, the first occurrence is the switch-off and the second
      // is the restore, so errors from both ends of the frame are covered.
      for (int nth : {1, 2}) {
        SCOPED_TRACE(std::string(call) + " #" + std::to_string(nth));
        zjhost::testing::reset();
        zjhost::faults().raise(call, 9100, nth);
        int code = zjhost::testing::error_code([&] { run_step(order, Exit::Normal); });
        // Must come before the checks, which ask for the map and its flag themselves. A fault set
        // for the second CAM_session_ask_ParamMap would otherwise still be waiting and go off in
        // the test's own call.
        zjhost::faults().clear();
        // Tells whether the frame makes this call an nth time at all. MappingOnly never touches
        // update, and asking for the map, reading the flag and the two pool calls happen once per
        // frame. So SetAllowMapping #2 gives 9100, while CMEM_private_create_pool #2 is never
        // reached and gives 0.
        bool reached = !(order == FrameOrder::MappingOnly && std::string(call) == "PARAM_set_need_update") &&
                       !(nth == 2 && (std::string(call) == "CAM_session_ask_ParamMap" ||
                                      std::string(call) == "ParamMap::GetAllowMapping" ||
                                      std::string(call).rfind("CMEM", 0) == 0));
        EXPECT_EQ(code, reached ? 9100 : 0);
        EXPECT_TRUE(zjhost::cam::need_update());
        EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
        EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      }
    }
  }
}

TEST(CamStepFrame, AnErrorWhileRestoringDoesNotHideTheStepsOwnError) {
  // The second call is the restore, which here runs while the 777 is already unwinding the stack.
  // An exception leaving a destructor at that point would end the program through std::terminate,
  // so the frame has to hold it back.
  zjhost::faults().raise("PARAM_set_need_update", 9200, 2);
  EXPECT_EQ(zjhost::testing::error_code([] { run_step(FrameOrder::MappingThenUpdate, Exit::HostError); }), 777);
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
}

TEST(CamTask, TheTaskConverterMakesNoHostCall) {
  // Journal and call counter are both switched on, so a host call would show in either of them.
  zjhost::journal().watch_all(true);
  zjhost::faults().count_calls(true);
  K160_cam_convert_task(nullptr, 42);
  EXPECT_TRUE(zjhost::journal().lines().empty());
  EXPECT_TRUE(zjhost::faults().call_counts().empty());
}

}  // namespace

namespace {

// A step in each frame order that reads, writes and reads an operation's list and
// asks both forms of the save-history test.
void list_and_history_step(FrameOrder order, tag_t op, tag_t part) {
  // Declared before anything else, so the pool and the modes are put right however a later call
  // leaves the step.
  CamStepFrame frame(order);
  void* pool = frame.pool("lists");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(op, pool, &count, &items);
  // The items still lie in the pool, which lives until the frame ends, so they can be handed
  // straight to the writer.
  cam_write_dialog_custom_data(op, count, items);
  cam_read_dialog_custom_data(op, pool, &count, &items);
  // The answers are dropped, as only the host calls made on the way matter here.
  KQJ5_cam_saved_by_release(part);
  KQJ7_cam_saved_by_release(part);
}

TEST(CamStepFrame, AHostErrorAtAnyCallOfReaderWriterAndHistoryReachesTheCaller) {
  auto build = [] {
    PartBuilder b;
    b.workPart().history({"ZJ QJ 4", "ZJ QJ 5", "ZJ QJ 7"});
    // One 1001 code and two texts make this the full layout: A goes to 1001, B to 1010 and 4119
    // stays empty.
    b.entity(kTypeOperation).as("op").simpleInts(rtc(kItemCodesIndex), {1001, 1010, 4119});
    b.text(rtc(kItemTextsIndex), "A").text(rtc(kItemTextsIndex), "B");
    b.build();
    return std::make_pair(b.tag("op"), b.part());
  };
  for (FrameOrder order : {FrameOrder::MappingThenUpdate, FrameOrder::UpdateThenMapping, FrameOrder::MappingOnly}) {
    zjhost::testing::reset();
    auto [op, part] = build();
    // A first run without faults counts the host calls by name. The loops below then fail each of
    // them, so a host call added to the step is covered without a list to maintain.
    zjhost::faults().count_calls(true);
    list_and_history_step(order, op, part);
    std::map<std::string, int, std::less<>> counts = zjhost::faults().call_counts();
    zjhost::faults().clear();
    // Guards against an empty count, with which the loop below would pass without testing
    // anything.
    ASSERT_GT(counts.count("rm405"), 0u);
    for (const auto& [call, n] : counts) {
      // Fails the first and the last occurrence of the call; with n = 1 the same pass simply runs
      // twice.
      for (int nth : {1, n}) {
        SCOPED_TRACE(call + " #" + std::to_string(nth));
        zjhost::testing::reset();
        auto [op2, part2] = build();
        zjhost::faults().raise(call, 5250, nth);
        // The tags are copied into new names because C++17 does not let a lambda capture
        // structured bindings directly.
        EXPECT_EQ(zjhost::testing::error_code([&, o = op2, p = part2] { list_and_history_step(order, o, p); }), 5250);
        zjhost::faults().clear();
        EXPECT_TRUE(zjhost::cam::need_update());
        EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
        EXPECT_EQ(zjhost::cmem_live_pools(), 0);
        EXPECT_EQ(zjhost::cmem_live_objects(), 0);
        EXPECT_EQ(zjhost::live_history_lists(), 0);
      }
    }
  }
}

}  // namespace

namespace {

TEST(CamDialogItems, AWriterWithoutStorageLeavesTheListWhole) {
  tag_t op = entity_with({{1001, 1010}, {"A", "B"}});
  // Makes the allocation hand out nothing. The old list can survive this only if the writer gets
  // its storage before it removes the stored records.
  zjhost::faults().status("CMEM_private_alloc_persistent", 0);
  CAM_item_id_s item{1001, "NEW"};
  EXPECT_EQ(zjhost::testing::error_code([&] { cam_write_dialog_custom_data(op, 1, &item); }), SM_ERROR_NO_MEMORY);
  EXPECT_EQ(read(op), (std::vector<Item>{{1001, "A"}, {1010, "B"}}));
}

}  // namespace
