// Records tying old operations to their tools and setups: obsolete records removed, old
// tool records rewritten, setup records and setup parameters rewritten, tool link
// records of user-defined operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::rm::Record;
using zjhost::testing::PartBuilder;

constexpr int kObsolete = 1074013539;
constexpr int kOldTool = 4403808;
constexpr int kNewTool = 5328966;
constexpr int kTextGroup = 2110950;
constexpr int kRealGroup = 203436736;

// Number of records with this code on the entity; the tests use 0 to show that a record is gone or
// was never made.
int count(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// Reads n values starting at the 1-based item of record 1. Further records with the same code are
// not looked at, so tests check count() separately.
std::vector<int> ints_at(tag_t e, int code, int item, int n) {
  std::vector<int> out(static_cast<std::size_t>(n));
  int record = 1;
  rm422(&e, &code, &record, &item, &n, out.data());
  return out;
}
std::vector<double> reals_at(tag_t e, int code, int item, int n) {
  std::vector<double> out(static_cast<std::size_t>(n));
  int record = 1;
  rm423(&e, &code, &record, &item, &n, out.data());
  return out;
}
// The string is cut at the length rm425 reports, not at a terminator, so trailing blanks stay
// visible to the comparisons.
std::string text_at(tag_t e, int code, int item) {
  char buffer[64];
  int record = 1, capacity = 64, length = 0;
  rm425(&e, &code, &record, &item, &capacity, buffer, &length);
  return std::string(buffer, static_cast<std::size_t>(length));
}

TEST(CamObsoleteRecords, EveryOldRecordGoesAndType104IsLogged) {
  PartBuilder b;
  b.workPart();
  // Three records with the same code, so a removal that stopped after the first would be noticed.
  // The record with the other code, added below, must stay.
  b.entity(100, 1).as("op").ints(kObsolete, {1}).ints(kObsolete, {2}).ints(kObsolete, {3});
  b.entity(104).as("old1");
  b.entity(104).as("old2");
  b.entity(109).as("tool").ints(kObsolete, {4});
  b.build();
  zjhost::rm::add_record(b.tag("op"), kRealGroup, Record{{Element::Real(1.0)}});
  cam_delete_obsolete_records();
  EXPECT_EQ(count(b.tag("op"), kObsolete), 0);
  EXPECT_EQ(count(b.tag("op"), kRealGroup), 1);
  EXPECT_EQ(count(b.tag("tool"), kObsolete), 1) << "only operations lose the record";
  // Comparing the whole list also shows that nothing besides the two entities of type 104 was
  // logged.
  EXPECT_EQ(zjhost::logged_to_delete(), (std::vector<tag_t>{b.tag("old1"), b.tag("old2")}));
}

// An old tool record of `words` words: reals 1..10 at bytes 0..79, the int 168 = 42,
// ints 184..227 = 100..110, the text at 228..247.
std::vector<int> old_tool(std::size_t words, const std::string& text) {
  // Words that are not set stay zero, and anything that would reach past the end of the record is
  // dropped. This lets one function build full, longer and cut-off records.
  std::vector<int> w(words, 0);
  auto* bytes = reinterpret_cast<unsigned char*>(w.data());
  for (int i = 0; i < 10; ++i) {
    const double d = 1.5 + i;
    if (8u * static_cast<unsigned>(i) + 8 <= 4 * words) std::memcpy(bytes + 8 * i, &d, 8);
  }
  auto set_int = [&](std::size_t byte, int v) {
    // With 50 words the record ends at byte 200. The int at byte 196 still fits and the one at 200
    // does not, so 100 to 103 are stored and 104 to 110 are lost.
    if (byte + 4 <= 4 * words) std::memcpy(bytes + byte, &v, 4);
  };
  set_int(168, 42);
  for (int i = 0; i < 11; ++i) set_int(184 + 4 * static_cast<std::size_t>(i), 100 + i);
  // A record of 62 words has 248 bytes, which leaves exactly 20 for the text from byte 228 on.
  for (std::size_t i = 0; i < text.size() && 228 + i < 4 * words; ++i)
    bytes[228 + i] = static_cast<unsigned char>(text[i]);
  return w;
}

TEST(CamToolRecords, OldRecordBecomesTheNewLayout) {
  PartBuilder b;
  b.workPart();
  b.entity(109, 1).as("full").ints(kOldTool, old_tool(62, "MILL 10      END    "));
  // 70 words, so 8 bytes follow the text; they must not disturb the result. The second old record
  // must neither be converted nor removed.
  b.entity(109, 1).as("long").ints(kOldTool, old_tool(70, "BALL 6              ")).ints(kOldTool, old_tool(62, "X"));
  // 50 words: nothing of the text, the ints from byte 184 on missing.
  b.entity(109, 1).as("short").ints(kOldTool, old_tool(50, ""));
  b.entity(109, 1).as("bare");
  b.build();
  cam_add_tool_records();

  // Expected ints of the new record from item 67: the eleven from byte 184 on, then the 42 from
  // byte 168, then three places without an old value, filled with -939. The reals from item 7
  // follow the same pattern, ten old values and five times -939.
  const std::vector<int> ints{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 42, -939, -939, -939};
  std::vector<double> reals;
  for (int i = 0; i < 10; ++i) reals.push_back(1.5 + i);
  for (int i = 0; i < 5; ++i) reals.push_back(-939.0);
  for (const char* label : {"full", "long"}) {
    SCOPED_TRACE(label);
    tag_t t = b.tag(label);
    EXPECT_EQ(count(t, kNewTool), 1);
    EXPECT_EQ(ints_at(t, kNewTool, 67, 15), ints);
    EXPECT_EQ(reals_at(t, kNewTool, 7, 15), reals);
  }
  EXPECT_EQ(text_at(b.tag("full"), kNewTool, 1), "MILL 10      END    ") << "trailing blanks kept";
  EXPECT_EQ(text_at(b.tag("long"), kNewTool, 1), "BALL 6              ");
  EXPECT_EQ(count(b.tag("full"), kOldTool), 0);
  EXPECT_EQ(count(b.tag("long"), kOldTool), 1) << "only occurrence 1 goes";

  tag_t s = b.tag("short");
  EXPECT_EQ(count(s, kOldTool), 0);
  // The short record ends before the text, and the new one gets 20 blanks instead.
  EXPECT_EQ(text_at(s, kNewTool, 1), std::string(20, ' '));
  // Ints missing from the short record come out as 0, not as -939, which marks only places the old
  // layout never had. The 42 at byte 168 lies inside the 200 bytes and is kept.
  EXPECT_EQ(ints_at(s, kNewTool, 67, 15),
            (std::vector<int>{100, 101, 102, 103, 0, 0, 0, 0, 0, 0, 0, 42, -939, -939, -939}));
  EXPECT_EQ(reals_at(s, kNewTool, 7, 15), reals);
  EXPECT_EQ(count(b.tag("bare"), kNewTool), 0);
}

// Seventeen elements: the text, five zeros, the ints base+1 to base+6 and the reals base+0.5 to
// base+2.5. A different base for each record shows in the result which one was read.
Record text_group(const std::string& text, int base) {
  Record r;
  r.elements.push_back(Element::Chars(text));
  for (int i = 2; i <= 6; ++i) r.elements.push_back(Element::Int(0));
  for (int i = 1; i <= 6; ++i) r.elements.push_back(Element::Int(base + i));
  for (int i = 1; i <= 5; ++i) r.elements.push_back(Element::Real(base + 0.5 * i));
  return r;
}

TEST(CamSetupRecords, OldTextGroupBecomesTheSetupRecord) {
  PartBuilder b;
  b.workPart();
  b.entity(100, 1).as("op");
  b.entity(100, 1).as("long");
  b.entity(100, 1).as("none");
  b.build();
  tag_t op = b.tag("op"), lng = b.tag("long");
  zjhost::rm::add_record(op, kTextGroup, text_group("SETUP A", 10));
  // A second group on the same operation. The expected values use base 10, so only the first group
  // may be converted.
  zjhost::rm::add_record(op, kTextGroup, text_group("SETUP B", 20));
  // A text longer than the setup holds is read only as far as the setup's 30 characters.
  zjhost::rm::add_record(lng, kTextGroup, text_group(std::string(50, 'L'), 30));
  // Words of an earlier operation in the cleared part of the block are not carried over.
  zjhost::block("setup")->set_real(136, 77.0);
  zjhost::block("setup")->set_int(248, 77);
  cam_fix_oper_setup_records();

  const int code = zjhost::cam::setup_record_code();
  for (auto [e, base] : {std::pair<tag_t, int>{op, 10}, {lng, 30}}) {
    SCOPED_TRACE(base);
    ASSERT_EQ(count(e, code), 1);
    // The six ints of the group fill the first places and four zeros follow; the five reals are
    // likewise followed by five zeros. For base 10 this gives 11 to 16 and 10.5 to 12.5.
    EXPECT_EQ(ints_at(e, code, 1, 10),
              (std::vector<int>{base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, 0, 0, 0, 0}));
    EXPECT_EQ(reals_at(e, code, 11, 10),
              (std::vector<double>{base + 0.5, base + 1.0, base + 1.5, base + 2.0, base + 2.5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints_at(e, code, 21, 1), std::vector<int>{30});
    // The text of the new record is 30 blanks for both operations, whatever text their groups
    // held.
    EXPECT_EQ(text_at(e, code, 22), std::string(30, ' '));
  }
  EXPECT_EQ(count(op, kTextGroup), 1) << "only occurrence 1 goes";
  EXPECT_EQ(count(lng, kTextGroup), 0);
  EXPECT_EQ(count(b.tag("none"), code), 0);
}

// Eight reals, base+1 to base+8, so each value in the result tells both its source record and its
// position there.
Record real_group(double base) {
  Record r;
  for (int i = 1; i <= 8; ++i) r.elements.push_back(Element::Real(base + i));
  return r;
}

TEST(CamSetupParams, RealGroupBecomesTheSetupParameters) {
  PartBuilder b;
  b.workPart();
  b.entity(100, 1).as("own");
  b.entity(100, 1).as("linked");
  b.entity(107, 1).as("pset");
  b.entity(100, 1).as("none");
  b.build();
  tag_t own = b.tag("own"), linked = b.tag("linked"), pset = b.tag("pset");
  zjhost::rm::add_record(own, kRealGroup, real_group(0));
  zjhost::rm::add_record(linked, kRealGroup, real_group(50));
  zjhost::rm::add_record(pset, kRealGroup, real_group(100));
  // "linked" has a group of its own with base 50, but the parameter set it is linked to has one
  // with base 100, and that one must win.
  zjhost::cam::link_parameter_set(linked, pset);
  cam_fix_opers_v18();

  const int code = zjhost::cam::setup_params_code();
  // Reals 4 to 7 of the group keep their positions and real 8 moves to item 10. Reals 1 to 3 are
  // not carried over; those places and items 8 and 9 hold -939.
  EXPECT_EQ(reals_at(own, code, 1, 10), (std::vector<double>{-939, -939, -939, 4, 5, 6, 7, -939, -939, 8}));
  EXPECT_EQ(reals_at(linked, code, 1, 10),
            (std::vector<double>{-939, -939, -939, 104, 105, 106, 107, -939, -939, 108}));
  EXPECT_EQ(count(own, kRealGroup), 0);
  // Read from the parameter set, removed from the operation: the set keeps its group.
  EXPECT_EQ(count(linked, kRealGroup), 0);
  EXPECT_EQ(count(pset, kRealGroup), 1);
  EXPECT_EQ(count(b.tag("none"), code), 0);
}

TEST(CamUserDefinedOpers, ToolLinkRecordForOperationsWithoutTool) {
  PartBuilder b;
  b.workPart();
  b.entity(109, 1).as("tool");
  // The subtypes that receive the record. Subtype 700, used by "other" below, is outside the list
  // and must get none.
  const int subtypes[] = {800, 1100, 1200, 1300, 1400, 1500};
  for (int s : subtypes) b.entity(100, s).as("u" + std::to_string(s));
  b.entity(100, 800).as("tooled");
  b.entity(100, 700).as("other");
  b.entity(100, 1500).as("failing");
  b.build();
  zjhost::cam::set_operation_link(b.tag("tooled"), 1, b.tag("tool"));
  // The count depends on the order of creation: the six listed subtypes are calls 1 to 6 and
  // "tooled" is call 7. "other" is not asked at all, which makes "failing" the eighth.
  zjhost::faults().status("um0280", 3, 8);  // the 8th operation asked: "failing"
  cam_fix_user_defined_opers();
  zjhost::faults().clear();

  const int code = zjhost::cam::slot_record_code();
  for (int s : subtypes) {
    tag_t op = b.tag("u" + std::to_string(s));
    ASSERT_EQ(count(op, code), 1) << s;
    EXPECT_EQ(ints_at(op, code, 1, 4), (std::vector<int>{14, 1, -1, 0}));
  }
  for (const char* label : {"tooled", "other", "failing"}) EXPECT_EQ(count(b.tag(label), code), 0) << label;
}

TEST(CamLinkOpersToTools, NamedToolsLinkedAndStatusByStamp) {
  zjhost::rm::CodeSpec spec;
  spec.kinds = "i1";
  zjhost::rm::register_code(211168, spec);
  PartBuilder b;
  b.workPart();
  b.entity(109, 1).as("t1").name("T1");
  b.entity(109, 1).as("t2").name("T2");
  // One row per operation, with what the pass should leave on it: the linked tool, if any, and the
  // status value, if one is written.
  struct Case {
    const char* label;
    int kind, s0, s1;  // kind -1: no name record
    const char* name;
    bool blocked;      // has record 211168
    const char* tool;  // linked tool, null: none
    int value;         // status value written, -1: none
  };
  // The comparison stamp starts at the clock (100, 0) and follows each operation read.
  const Case cases[] = {
      {"early", 12, 50, 0, "T1", false, "t1", 2},    // before the clock
      {"later", 12, 60, 0, "T1", false, "t1", 0},    // after "early"'s stamp
      {"noname", -1, 0, 0, "", false, nullptr, 0},   // back to the clock
      {"blocked", 12, 90, 5, "T1", true, "t1", -1},  // earlier, but no status written
      {"second", 12, 99, 9, "T1", false, "t1", 0},   // after "blocked"'s stamp
      {"status0", 12, 1, 0, "T2", false, "t2", 0},   // the tool's status word is not 1
      {"otherkind", 3, 1, 0, "T1", false, nullptr, 0}, {"unknown", 12, 1, 0, "T9", false, nullptr, 0},
  };
  // The operations must be created in table order, because each is compared with the stamp left by
  // the one before. "later" at 60 is before the clock at 100 and would get 2 on its own, but after
  // "early" at 50 it gets 0. In the same way "second" at (99, 9) gets 0 only because "blocked"
  // left (90, 5).
  for (const Case& c : cases) {
    b.entity(100, 1).as(c.label);
    if (c.blocked) b.ints(211168, {1});
  }
  b.build();
  // The tools differ only in the first word. "status0" is earlier than the clock, just as "early"
  // is, and gets 0 instead of 2 because t2 has 0 there.
  const int word1[3] = {1, 0, 0}, word0[3] = {0, 0, 0};
  zjhost::cam::set_update_record(b.tag("t1"), word1);
  zjhost::cam::set_update_record(b.tag("t2"), word0);
  for (const Case& c : cases)
    if (c.kind >= 0) zjhost::cam::set_name_record(b.tag(c.label), c.kind, c.s0, c.s1, c.name);
  zjhost::cam::set_clock(100, 0);
  cam_link_opers_to_tools();

  const int status = zjhost::cam::status_value_code(), slots = zjhost::cam::slot_record_code();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tag_t op = b.tag(c.label), tool = NULL_TAG;
    const int one = 1;
    int error = 0;
    et0145(&op, &one, &tool, &error);
    EXPECT_EQ(tool, c.tool == nullptr ? NULL_TAG : b.tag(c.tool));
    if (c.value < 0) {
      EXPECT_EQ(count(op, status), 0);
    } else {
      EXPECT_EQ(ints_at(op, status, 1, 1), std::vector<int>{c.value});
    }
    // The slot record depends on the name record alone: "otherkind" and "unknown" get one although
    // no tool is linked, and "noname" gets none.
    EXPECT_EQ(count(op, slots), c.kind < 0 ? 0 : 1);
  }
}

// The default name "TOOL_<counter>" is taken twice: each clash moves the counter on by
// one, and the new tool still gets the clashing name.
TEST(CamMissingTools, EveryOperationWithoutToolGetsOne) {
  PartBuilder b;
  b.workPart();
  b.entity(109, 1).as("taken").name("TOOL_0");
  for (const char* label : {"a", "b", "tooled", "d", "failing"}) b.entity(100, 300).as(label);
  b.build();
  zjhost::cam::set_operation_link(b.tag("tooled"), 1, b.tag("taken"));
  // Only "d" has a header, with a subtype unlike the 300 of its entity, so the 260 checked below
  // can only come from that header.
  zjhost::cam::add_operation_header(b.tag("d"), 260);
  // The subtype expected on every tool the step creates.
  zjhost::block("mdcmt")->set_int(124, 5);
  zjhost::faults().status("um0280", 2, 5);  // the fifth operation asked: "failing"
  cam_create_missing_tools();
  zjhost::faults().clear();

  // "a" finds TOOL_0 taken, which moves the counter to 1, and still names its tool TOOL_0. "b"
  // uses TOOL_1 without a clash. "d" meets TOOL_1 again, moves the counter to 2 and keeps the name
  // TOOL_1.
  EXPECT_EQ(zjhost::block("globap")->get_int(540), 2);
  EXPECT_EQ(zjhost::block("globap")->get_int(520), 260) << "the subtype of the last operation given a tool";
  std::vector<std::string> names;
  std::vector<tag_t> tools = zjhost::rm::entities_of_type(b.rmPart(), 109);
  for (tag_t t : tools) names.push_back(Orv::OM::UserObjectName::Get(t));
  EXPECT_EQ(names, (std::vector<std::string>{"TOOL_0", "TOOL_0", "TOOL_1", "TOOL_1"}));
  // Starts at 1 to leave out "taken", which the test itself created with subtype 1.
  for (std::size_t i = 1; i < tools.size(); ++i) EXPECT_EQ(RM_ask_entity_subtype(tools[i]), 5);
  // After the step both blocks still point at the last success, the newest tool and operation "d";
  // the failing operation after it must not replace them.
  EXPECT_EQ(zjhost::block("setup")->get_tag(200), tools.back());
  EXPECT_EQ(zjhost::block("edblkp")->get_tag(0), b.tag("d"));

  const int slots = zjhost::cam::slot_record_code();
  for (const char* label : {"a", "b", "d"}) {
    ASSERT_EQ(count(b.tag(label), slots), 1) << label;
    EXPECT_EQ(ints_at(b.tag(label), slots, 1, 4), (std::vector<int>{14, 1, -1, 300})) << label;
  }
  EXPECT_EQ(count(b.tag("tooled"), slots), 0);
  EXPECT_EQ(count(b.tag("failing"), slots), 0);
}

// A host call that fails leaves the operation without what it would have made.
TEST(CamOperToolFaults, AFailedHostCallMakesNothingOfIt) {
  // Expected state after the failure: number of slot records, status value with -1 for no record,
  // and number of tools, where 1 means that only the tool made here exists.
  struct Case {
    const char* service;
    void (*step)();
    int slot_records, status_value, tools;
  };
  const Case cases[] = {
      {"GMI_create_tool", cam_create_missing_tools, 0, -1, 1},
      {"um0280", cam_create_missing_tools, 0, -1, 1},
      {"et1158", cam_link_opers_to_tools, 1, 0, 1},
      {"et0134", cam_link_opers_to_tools, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(109, 1).as("tool").name("T1");
    b.entity(100, 300).as("op");
    b.build();
    const int word1[3] = {1, 0, 0};
    zjhost::cam::set_update_record(b.tag("tool"), word1);
    // Stamp (1, 0) is before the clock and the tool's first word is 1, a combination that gives
    // status 2 when nothing fails. The 0 expected for both linking cases is therefore an effect of
    // the failure.
    zjhost::cam::set_name_record(b.tag("op"), 12, 1, 0, "T1");
    zjhost::cam::set_clock(100, 0);
    // The service returns status 2 at its first call, and the step is expected to carry on without
    // raising an error.
    zjhost::faults().status(c.service, 2, 1);
    c.step();
    zjhost::faults().clear();
    tag_t op = b.tag("op");
    EXPECT_EQ(count(op, zjhost::cam::slot_record_code()), c.slot_records);
    const int status = zjhost::cam::status_value_code();
    if (c.status_value < 0) {
      EXPECT_EQ(count(op, status), 0);
    } else {
      EXPECT_EQ(ints_at(op, status, 1, 1), std::vector<int>{c.status_value});
    }
    EXPECT_EQ(zjhost::rm::entities_of_type(b.rmPart(), 109).size(), static_cast<std::size_t>(c.tools));
  }
}

}  // namespace
