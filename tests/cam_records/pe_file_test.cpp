// Tools and parameter entities of V4 and V5 parts: old tools rebuilt as tools, old
// parameter entities copied through the work file "PEFILE" and re-created per kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "varnel/core.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// The tests compare angles with EXPECT_EQ, so this literal has to give the same double as the
// factor the conversion uses. It differs from pi / 180 in the last digits, and swapping in a
// computed value could break the exact comparisons.
constexpr double kDegree = 0.01745329251994328;

// Collects the tags before a test touches them, in the order the iterator gives them. It reads the
// current work part, so the part must have been built first.
std::vector<tag_t> entities(int type) {
  std::vector<tag_t> out;
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), type);
  for (tag_t t = it.Begin(); t != NULL_TAG; t = it.Next()) out.push_back(t);
  return out;
}
// Status 3 is the only one that counts as alive. Entities waiting for deletion are asked about
// through UPDATE_is_entity_logged_to_delete instead.
bool alive(tag_t e) { return es0022(&e) == 3; }

// Values 1000 * which + n at index n - 1, so every old value is recognisable.
std::vector<int> ints(int which, int count) {
  std::vector<int> v;
  for (int n = 1; n <= count; ++n) v.push_back(1000 * which + n);
  return v;
}
// The added half keeps reals apart from ints of the same position: reals(2, 11) holds 2007.5 at
// index 6, while ints would hold 2007 there.
std::vector<double> reals(int which, int count) {
  std::vector<double> v;
  for (int n = 1; n <= count; ++n) v.push_back(1000.0 * which + n + 0.5);
  return v;
}
// Expected value by the 1-based number the conversion rules use: R(2, 7) is 2007.5, which reals(2,
// 11) stores at index 6.
double R(int which, int n) { return 1000.0 * which + n + 0.5; }
int I(int which, int n) { return 1000 * which + n; }

// The second argument is a byte offset into the named block, not an element index, so neighbouring
// reals lie 8 apart.
double block_real(const char* block, std::size_t byte) { return zjhost::block(block)->get_real(byte); }
int block_int(const char* block, std::size_t byte) { return zjhost::block(block)->get_int(byte); }
// Copies the bytes out instead of casting the pointer, since the buffer is plain bytes. There is
// no bounds check: m must hold at least byte + 8 bytes.
double tool_real(const std::vector<unsigned char>& m, std::size_t byte) {
  double d = 0;
  std::memcpy(&d, m.data() + byte, sizeof d);
  return d;
}
int tool_int(const std::vector<unsigned char>& m, std::size_t byte) {
  int i = 0;
  std::memcpy(&i, m.data() + byte, sizeof i);
  return i;
}

TEST(OldCamTools, BecomeToolsOfKindOneOrTwo) {
  PartBuilder b;
  b.workPart().version(4);
  b.oldTool({10.0, 99.0, 0.0, 4.0, 30.0}).as("wide").name("T1");  // r5 > 20, r3 = 0: kind 2
  b.oldTool({6.0, 0.0, 0.5, 1.0, 30.0}).as("flat").name("T2");    // r3 not 0: kind 1
  b.oldTool({6.0, 0.0, 0.0, 9.0, 20.0}).as("steep");               // r5 not above 20: kind 1
  b.build();
  // The watch has to be set before the step runs, or its calls would not be counted.
  zjhost::journal().watch("UPDATE_do_update");
  convert_old_tools();
  // Three old tools still cost a single update: the step gathers its changes and runs the update
  // once for the whole batch.
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), 1u);

  for (const char* old : {"wide", "flat", "steep"}) EXPECT_FALSE(alive(b.tag(old))) << old;
  const std::vector<tag_t> tools = entities(109);
  ASSERT_EQ(tools.size(), 3u);

  // Kind 2: element 2 the angle in radians; element 3 (default 2.03) above element 0.
  int t1 = 0;
  int t2 = 0;
  EXPECT_EQ(RM_ask_entity_type(tools[0]), 109);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(tools[0]), "T1");
  auto m = zjhost::cam::tool_block(tools[0]);
  // Stops the test before any read past the end: the last int read below starts at byte 144 and
  // ends exactly at 148.
  ASSERT_EQ(m.size(), 148u);
  rm515(&tools[0], &t1, &t2);
  EXPECT_EQ(t2, 2);
  // The first old real goes to byte 0, the third to byte 8 and the fourth to element 0 at byte 16.
  // Element k lies at 16 + 8 * k. The second real, 99, is expected in none of these places.
  EXPECT_EQ(tool_real(m, 0), 10.0);
  EXPECT_EQ(tool_real(m, 8), 0.0);
  EXPECT_EQ(tool_real(m, 16), 4.0);
  EXPECT_EQ(tool_real(m, 16 + 8 * 2), 30.0 * kDegree);
  EXPECT_EQ(tool_real(m, 16 + 8 * 1), 2.01);  // the default stays
  EXPECT_EQ(tool_real(m, 16 + 8 * 3), 2.03);
  EXPECT_EQ(tool_int(m, 140), -939);
  EXPECT_EQ(tool_int(m, 144), 102);

  // Kind 1: element 1 the angle; element 5 limited to element 0.
  m = zjhost::cam::tool_block(tools[1]);
  rm515(&tools[1], &t1, &t2);
  EXPECT_EQ(t2, 1);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(tools[1]), "T2");
  EXPECT_EQ(tool_real(m, 8), 0.5);
  EXPECT_EQ(tool_real(m, 16 + 8 * 1), 30.0 * kDegree);
  // Element 0 is 1.0 here, below the default of 1.05, so element 5 is lowered to 1.0. The next
  // tool has 9.0 in element 0 and keeps 1.05.
  EXPECT_EQ(tool_real(m, 16 + 8 * 5), 1.0);

  m = zjhost::cam::tool_block(tools[2]);
  rm515(&tools[2], &t1, &t2);
  EXPECT_EQ(t2, 1);
  EXPECT_EQ(tool_real(m, 16 + 8 * 1), 20.0 * kDegree);
  EXPECT_EQ(tool_real(m, 16 + 8 * 5), 1.05);  // element 0 (9) is not below it
}

// The five reals are read whichever way the records split them; fewer reals read as 0.
TEST(OldCamTools, ReadTheRealsTheRecordsHold) {
  // Each inner vector becomes one record of the same old entity, so a case describes both the
  // values and how they are split.
  struct Case {
    std::vector<std::vector<double>> records;
    int kind;
    double angle;  // element `kind` of the tool, in degrees
  };
  // The first three cases split the same five reals over one, five and two records. The fourth has
  // a sixth real, which must be ignored. The last has four, so the fifth reads as 0, is not above
  // 20, and gives kind 1 with angle 0.
  const Case cases[] = {
      {{{10.0, 99.0, 0.0, 4.0, 30.0}}, 2, 30.0},
      {{{10.0}, {99.0}, {0.0}, {4.0}, {30.0}}, 2, 30.0},
      {{{10.0, 99.0}, {0.0, 4.0, 30.0}}, 2, 30.0},
      {{{10.0, 99.0, 0.0, 4.0, 30.0, 7.0}}, 2, 30.0},
      {{{10.0, 99.0, 0.0, 4.0}}, 1, 0.0},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(4);
    // Builds the type 41 entity by hand instead of through oldTool, because the test must control
    // how the reals are spread over the records.
    b.entity(41);
    for (const auto& record : c.records) b.reals(202639744, record);
    b.build();
    convert_old_tools();
    const std::vector<tag_t> tools = entities(109);
    ASSERT_EQ(tools.size(), 1u);
    tag_t tool = tools[0];
    int type = 0, kind = 0;
    rm515(&tool, &type, &kind);
    EXPECT_EQ(kind, c.kind) << c.records.size();
    const auto m = zjhost::cam::tool_block(tool);
    EXPECT_EQ(tool_real(m, 0), 10.0);
    EXPECT_EQ(tool_real(m, 16), 4.0);
    // The angle sits in the element whose number equals the kind, so c.kind serves as the index
    // too.
    EXPECT_EQ(tool_real(m, 16 + 8 * static_cast<std::size_t>(c.kind)), c.angle * kDegree) << c.records.size();
  }
}

// The old tool's part climbs every release step; the machining task the V16 step walks
// has no operations (strict mode: nothing is asked of the host that is not there).
TEST(OldCamTools, AVersionFourPartWithAnOldToolClimbsTheWholeLadder) {
  PartBuilder b;
  b.workPart().version(4);
  b.oldTool({10.0, 99.0, 0.0, 4.0, 30.0}).name("T1");
  b.build();
  try {
    f3509(4);
  } catch (const Orv::Error::Exception& e) {
    FAIL() << "host error " << e.askCode() << ": " << e.askText();
  }
  std::vector<std::string> kept;
  for (tag_t tool : entities(109))
    if (!UPDATE_is_entity_logged_to_delete(tool)) kept.push_back(Orv::OM::UserObjectName::Get(tool));
  EXPECT_EQ(kept, std::vector<std::string>{"T1"});
}

TEST(OldCamTools, APartWithoutOldToolsRunsNoUpdate) {
  PartBuilder b;
  b.workPart().version(5);
  b.build();
  zjhost::journal().watch("UPDATE_do_update");
  convert_old_tools();
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), 0u);
}

// A part with every kind of global data, a Profile entity, a subtype-12 entity, a
// subtype-3 entity one int short and an entity of subtype 16 the step does not take.
PartBuilder old_parameter_part() {
  PartBuilder b;
  b.workPart().version(5);
  b.oldParameterEntity(1, ints(1, 13), reals(1, 6)).as("global");
  b.oldParameterEntity(2, ints(2, 4), reals(2, 11)).as("lathe");
  b.oldParameterEntity(8, ints(8, 21), reals(8, 28)).as("mill");
  b.oldParameterEntity(9, ints(9, 20), reals(9, 53)).as("profile");
  b.oldParameterEntity(12, ints(12, 12), reals(12, 49)).as("s12");
  b.oldParameterEntity(3, ints(3, 50), reals(3, 32)).as("short");
  b.oldParameterEntity(16, ints(16, 40), reals(16, 52)).as("other");
  b.build();
  // The builder is returned so that tests can look up the old tags by label after the step has
  // run.
  return b;
}

TEST(OldParameterEntities, GlobalsAreCopiedAndEntitiesRecreated) {
  PartBuilder b = old_parameter_part();
  zjhost::journal().watch("pe0000");
  zjhost::journal().watch("um0031");
  convert_parameter_entity_file();
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
  EXPECT_EQ(zjhost::files::open_work_files(), 0);

  // Global data (kind 50): R2 and R3.
  EXPECT_EQ(block_real("globap", 200), R(1, 2));
  EXPECT_EQ(block_real("globap", 208), R(1, 3));
  EXPECT_EQ(zjhost::journal().count("um0031"), 1u);
  // Lathe global (kind 300): R7 over R4 in the first slot, R11 over R8 likewise.
  EXPECT_EQ(block_int("globap", 508), I(2, 2));
  EXPECT_EQ(block_int("lathep", 612), I(2, 3));
  EXPECT_EQ(block_int("lathep", 652), I(2, 4));
  // All three possible divisors R4, R5 and R6 are nonzero here, and the first one wins: 2007.5 /
  // 2004.5 goes to byte 312 and the next slot stays 0.
  EXPECT_EQ(block_real("lathep", 312), R(2, 7) / R(2, 4));
  EXPECT_EQ(block_real("lathep", 320), 0.0);
  EXPECT_EQ(block_real("lathep", 152), R(2, 11) / R(2, 8));
  EXPECT_EQ(block_real("lathep", 160), 0.0);
  // Mill global (kind 100), after the lathe global: globap 512 and 152..168 are its.
  EXPECT_EQ(block_int("globap", 512), I(8, 5));
  EXPECT_EQ(block_real("globap", 152), R(8, 13));
  EXPECT_EQ(block_real("globap", 168), R(8, 15));
  EXPECT_EQ(block_int("millgp", 1000), I(8, 4));
  EXPECT_EQ(block_real("millgp", 0), R(8, 1));
  EXPECT_EQ(block_real("millgp", 40), R(8, 6));
  EXPECT_EQ(block_real("millgp", 216), R(8, 7));
  EXPECT_EQ(block_real("millgp", 256), R(8, 12));
  EXPECT_EQ(block_int("millgp", 1104), 2);

  // The Profile entity: kind 110, named, globat naming fields.
  const std::vector<tag_t> made = entities(107);
  // Only the profile yields an entity. Subtype 12 is accepted and deleted without one, and the
  // short subtype 3 entity is dropped for its count.
  ASSERT_EQ(made.size(), 1u);
  int type = 0, kind = 0;
  rm515(&made[0], &type, &kind);
  EXPECT_EQ(kind, 110);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(made[0]), "Profile");
  EXPECT_EQ(block_int("globat", 196), 2);
  EXPECT_EQ(block_int("globat", 200), 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(zjhost::block("globat")->data() + 280), 7), "Profile");

  // Defaults loaded with selectors 1, 2, 2 and 12, the entity made with selector 15.
  std::vector<std::string> calls;
  for (const auto& c : zjhost::journal().calls())
    if (c.name == "pe0000") calls.push_back(c.args[0] + "/" + c.args[1] + "/" + c.args[2]);
  // The order matters as well as the arguments: the three global loads come first, then the
  // defaults of kind 110, and only then is the entity made.
  EXPECT_EQ(calls, (std::vector<std::string>{"1/50/1", "1/300/2", "1/100/2", "1/110/12", "2/110/15"}));

  for (const char* gone : {"global", "lathe", "mill", "profile", "s12", "short"}) EXPECT_FALSE(alive(b.tag(gone))) << gone;
  EXPECT_TRUE(alive(b.tag("other")));
}

TEST(OldParameterEntities, WithoutGlobalDataOnlyWrongCountsGo) {
  PartBuilder b;
  b.workPart().version(4);
  b.oldParameterEntity(8, ints(8, 21), reals(8, 28)).as("mill");
  b.oldParameterEntity(9, ints(9, 20), reals(9, 53)).as("profile");
  b.oldParameterEntity(3, ints(3, 50), reals(3, 32)).as("short");
  b.build();
  convert_parameter_entity_file();
  // Without a subtype 1 entity, valid old entities stay untouched. The short one has 50 ints where
  // 51 are needed, and is logged for deletion all the same.
  EXPECT_TRUE(alive(b.tag("mill")));
  EXPECT_TRUE(alive(b.tag("profile")));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("short")));
  EXPECT_TRUE(entities(107).empty());
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

TEST(OldParameterEntities, ProfileWithoutMillGlobalIsNotMadeButDeleted) {
  PartBuilder b;
  b.workPart().version(4);
  b.oldParameterEntity(1, ints(1, 13), reals(1, 6)).as("global");
  b.oldParameterEntity(9, ints(9, 20), reals(9, 53)).as("profile");
  b.build();
  convert_parameter_entity_file();
  EXPECT_TRUE(entities(107).empty());
  // The old profile goes even though nothing replaces it, so its values are not kept for a later
  // run.
  EXPECT_FALSE(alive(b.tag("profile")));
}

TEST(OldParameterEntities, OfTwoWithOneSubtypeTheLaterIsConverted) {
  PartBuilder b;
  b.workPart().version(4);
  b.oldParameterEntity(1, ints(1, 13), reals(1, 6)).as("first");
  b.oldParameterEntity(1, ints(7, 13), reals(7, 6)).as("later");
  b.build();
  convert_parameter_entity_file();
  // The later entity carries marker 7, so 7002.5 shows that its values won; the first would have
  // given 1002.5.
  EXPECT_EQ(block_real("globap", 200), R(7, 2));
  EXPECT_TRUE(alive(b.tag("first")));
  EXPECT_FALSE(alive(b.tag("later")));
}

TEST(OldParameterEntities, ARatioWithoutDivisorOrNumeratorIsZero) {
  struct Case {
    double r4, r5, r6, r7;
    double want[3];
  };
  // The first nonzero of r4, r5 and r6 divides r7 and picks the slot. In the first case r4 is 0,
  // so 8 / 2 = 4 lands in slot 1 and r6 is not used. With no divisor, or with r7 = 0, all three
  // slots are 0.
  const Case cases[] = {{0, 2, 4, 8, {0, 4, 0}}, {0, 0, 4, 8, {0, 0, 2}}, {0, 0, 0, 8, {0, 0, 0}}, {1, 2, 4, 0, {0, 0, 0}}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(4);
    b.oldParameterEntity(1, ints(1, 13), reals(1, 6));
    std::vector<double> r = reals(2, 11);
    // Indices 3 to 6 hold the reals numbered 4 to 7.
    r[3] = c.r4, r[4] = c.r5, r[5] = c.r6, r[6] = c.r7;
    b.oldParameterEntity(2, {5, 0, 6, 7}, r);
    b.build();
    convert_parameter_entity_file();
    EXPECT_EQ(block_int("globap", 508), 1);  // I2 = 0 becomes 1
    for (int k = 0; k < 3; ++k) EXPECT_EQ(block_real("lathep", 312 + 8 * static_cast<std::size_t>(k)), c.want[k]) << c.r4 << " " << k;
  }
}

// A fault at any host call reaches the caller, and the work file is closed.
TEST(OldParameterEntities, AFaultAtAnyHostCallClosesTheWorkFile) {
  // A run without faults first records which host services the step calls. The loop below then
  // repeats the step once per recorded service, with a fault raised in it.
  std::vector<std::string> services;
  {
    // The returned builder is dropped; the part it built remains the work part, which is all the
    // step needs.
    old_parameter_part();
    zjhost::faults().count_calls(true);
    convert_parameter_entity_file();
    for (const auto& [name, n] : zjhost::faults().call_counts())
      if (name != "wf131") services.push_back(name);
    zjhost::faults().clear();
  }
  // Guards against an empty or shrunken list, with which the loop below would pass while testing
  // little or nothing.
  for (const char* must : {"wf101", "wf242", "wf241", "wf222", "wf223", "wf212", "wf213", "pe0000", "rm402", "es0064"})
    EXPECT_NE(std::find(services.begin(), services.end(), must), services.end()) << must;
  for (const std::string& service : services) {
    zjhost::testing::reset();
    old_parameter_part();
    // Raised only after the part is built, so that the fault hits the conversion and not the
    // builder's own host calls.
    zjhost::faults().raise(service, 4711);
    EXPECT_ANY_THROW(convert_parameter_entity_file()) << service;
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::files::open_file_count(), 0) << service;
    EXPECT_EQ(zjhost::files::open_work_files(), 0) << service;
  }
}

TEST(OldCamTools, AFaultAtAnyHostCallReachesTheCaller) {
  // This list is fixed, unlike the recorded one above, so a host call added to the tool step is
  // covered only once it is named here.
  for (const char* service : {"um0262", "tool_ftn_init_defaults", "GMI_create_tool", "rm403", "UPDATE_do_update"}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(4);
    b.oldTool({10.0, 99.0, 0.0, 4.0, 30.0});
    b.build();
    zjhost::faults().raise(service, 4711);
    EXPECT_ANY_THROW(convert_old_tools()) << service;
    zjhost::faults().clear();
  }
}

}  // namespace
