// The QJ1 -> QJ2 step of CAM data: its routines on operations, tools and groups, the
// once-per-process switches and its behaviour under host errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Items = std::vector<int>;
using cam_test::codes_of;
using Strings = std::vector<std::string>;

// Checks the version-39 conversion of CAM data, partly through KQJ2_cam_convert as a whole and
// partly through single routines called on one operation. The tests fill a part through the
// builders, finish it with build(), clear the journal where writes matter, run the conversion and
// compare what the host now holds. sets() reduces the journal to "index=value" strings for one
// object in call order, so comparing two lists also checks the order of the writes. The last two
// tests do without the fixture, because they need several parts and resets within one test.
Strings sets(tag_t object, const char* call = "PARAM::Set") {
  Strings out;
  for (const auto& c : zjhost::journal().calls_of(call))
    if (c.args.at(0) == std::to_string(object)) {
      // PARAM::Set carries a type between index and value, as in (tag, 278, "int", "3", 0), so its
      // value is argument 3. A call with only three arguments has its value at position 2.
      std::string v = c.args.size() > 3 ? c.args.at(3) : c.args.at(2);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(c.args.at(1) + "=" + v);
    }
  return out;
}

// Gives each test a version-39 part that is still open: a test adds its objects through op(),
// tool() and cam, and has to call b.build() before it converts. cam works on the part of b, so it
// is made only once b exists and has its version.
struct Step : ::testing::Test {
  PartBuilder b;
  std::unique_ptr<CamPartBuilder> cam;
  Orv::PARAM* program = nullptr;
  void SetUp() override {
    b.workPart().version(39);
    cam = std::make_unique<CamPartBuilder>(b.part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
  }
  Orv::PARAM* op(int type_code, Orv::OM::ClassId cls = Orv::OPRClassId) {
    Orv::PARAM* o = cam->operation(cls, Orv::OPR_dataClassId, program);
    o->type_code_ = type_code;
    return o;
  }
  Orv::PARAM* tool(int type) { return cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), type); }
};

TEST_F(Step, TurningOperationsGetTheirSpindlePointsFirstAndTheAngleInRadiansAtEveryCheckingLevel) {
  Orv::PARAM* face = op(510);
  Orv::PARAM* groove = op(530);
  // Both operations get identical input, so any difference in the result comes from their type
  // codes 510 and 530.
  for (Orv::PARAM* o : {face, groove}) {
    cam->intValue(o, 2561, 1).lengthValue(o, 2563, 5.0, 0).intValue(o, 2555, 1).lengthValue(o, 2557, 2.0, 0);
    cam->realValue(o, 2762, 0.0).realValue(o, 2763, 45.0);
  }
  b.build();
  MACH__checking_level = 1;  // a diagnostic level converts the same
  zjhost::journal().clear();
  KQJ2_cam_convert();
  // The level is a global variable, so it is put back before the checks and does not carry over
  // into later tests.
  MACH__checking_level = 0;
  EXPECT_NE(face->AskTag(2562), NULL_TAG);
  EXPECT_NE(face->AskTag(2556), NULL_TAG);
  // The groove has the same switches and lengths as the face but gets no point; only its angle is
  // converted, 45 degrees becoming pi/4 = 0.7853981...
  EXPECT_EQ(groove->AskTag(2562), NULL_TAG);
  EXPECT_DOUBLE_EQ(face->AskReal(2763), 0.7853981633974476);
  EXPECT_DOUBLE_EQ(groove->AskReal(2763), 0.7853981633974476);
  Strings writes = sets(face->GetTag());
  ASSERT_EQ(writes.size(), 3u);
  // The angle has to be the last of the three writes, after the points. Only the index is
  // compared, as the value was checked above and its printed form does not matter here.
  EXPECT_EQ(writes[2].substr(0, 5), "2763=");
}

// The speed in 4005 is carried to 4012, and 4013 is switched on only for a speed other than zero.
// Units 1 with mode 2 and speed 100 give 4008=1, 4012=100 and 4013=1; units 0 with mode 2 already
// agree, so 4008 is not written. Mode 0 leaves the operation untouched whatever its speed of 100
// says.
TEST_F(Step, SpindleModesFollowThePartUnits) {
  struct Case {
    int units, mode;
    double speed;
    Strings writes;
  } cases[] = {
      {1, 2, 100, {"4008=1", "4012=100", "4013=1"}},
      {0, 1, 100, {"4008=2", "4012=100", "4013=1"}},
      {0, 2, 100, {"4012=100", "4013=1"}},
      {1, 0, 100, {}},
      {0, 1, 0, {"4008=2", "4012=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.units) + "/" + std::to_string(c.mode));
    zjhost::testing::reset();
    // The reset has dropped what SetUp prepared, so each row builds a part of its own and leaves
    // the fixture's b and cam alone.
    PartBuilder pb;
    pb.workPart().units(c.units);
    CamPartBuilder cb(pb.part());
    Orv::PARAM* o = cb.operation(Orv::OPRClassId, Orv::OPR_dataClassId, cb.root(Orv::CAM_GROUP_PROGRAM));
    cb.intValue(o, 4008, c.mode).realValue(o, 4005, c.speed).intValue(o, 4013, 0);
    pb.build();
    zjhost::journal().clear();
    varnel::cam::KQJ2_cam_fix_spindle_mode_units(o);
    EXPECT_EQ(sets(o->GetTag()), c.writes);
  }
}

TEST_F(Step, OffsetsMoveWithTheirSwitchEvenWhenTheSwitchGoesFirst) {
  Orv::PARAM* t = tool(2);
  Orv::PARAM* o = op(110);
  o->tool_ = t->GetTag();
  // The switch 2686 is on, so its value 5 moves from 2687 to 1040; 2688 is off, so the 7 in 2689
  // stays where it is.
  cam->intValue(o, 2686, 1).intValue(o, 2687, 5).intValue(o, 2688, 0).intValue(o, 2689, 7);
  cam->intValue(o, 2690, 3).intValue(o, 2691, 4);
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_move_tool_offset_params(o);
  // The new switch 1107 is written before the value 1040, so the value has to arrive even though
  // its switch has already been moved.
  EXPECT_EQ(sets(o->GetTag()), (Strings{"1107=1", "1040=5", "1150=3", "1149=4"}));
  EXPECT_EQ(o->AskState(2686), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(o->AskState(2687), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(o->AskState(2689), Orv::PARAM_STATE_OWN);  // its switch is off
}

TEST_F(Step, EngageValuesMoveFromPlanarMillsAndWireEdm) {
  Orv::PARAM* pm = op(110, Orv::PMOP_pmClassId);
  Orv::PARAM* we = op(700, Orv::WEOPClassId);
  Orv::PARAM* other = op(210, Orv::SCOPRClassId);
  // The third operation carries the same values as the other two, so its empty list of writes
  // shows that the values alone do not start the move.
  for (Orv::PARAM* o : {pm, we, other}) cam->intValue(o, 230, 1).intValue(o, 233, 4).intValue(o, 234, 0);
  b.build();
  zjhost::journal().clear();
  for (Orv::PARAM* o : {pm, we, other}) varnel::cam::KQJ2_cam_move_engage_params(o);
  // Both writes go to the same index, so their order decides what stays: 0 replaces the 2.
  EXPECT_EQ(sets(pm->GetTag()), (Strings{"1108=2", "1108=0"}));
  EXPECT_EQ(sets(we->GetTag()), (Strings{"1108=2", "1108=0"}));
  EXPECT_TRUE(sets(other->GetTag()).empty());
  EXPECT_EQ(pm->AskState(233), Orv::PARAM_STATE_NONE);
}

TEST_F(Step, ToolsGetTheirItemMovedAHolderAWorkspaceAndLibraryFlags) {
  // Item 8023 ends up directly before 8035, or last if the list has no 8035: {8023, 5, 6} becomes
  // {5, 6, 8023}. The other items keep their order.
  struct ItemCase {
    Items before, after;
  } items[] = {
      {{1001, 8023, 5, 8035, 9}, {1001, 5, 8023, 8035, 9}},
      {{8023, 5, 6}, {5, 6, 8023}},
      {{5, 8023}, {5, 8023}},
      {{5, 6}, {5, 6}},
  };
  std::vector<Orv::PARAM*> tools;
  for (const ItemCase& c : items) {
    Orv::PARAM* t = tool(3);
    std::vector<std::pair<int, std::string>> list;
    for (int code : c.before) list.emplace_back(code, "");
    cam->items(t, list);
    tools.push_back(t);
  }
  // This tool alone has a length to turn into a holder, and it alone has its own 1050. That gives
  // the one holder and, with three of the four tools of type 3 left, the three workspace calls
  // expected below.
  cam->lengthValue(tools[0], 1047, 40.0, 0).intValue(tools[0], 1050, 0);
  cam->intValue(tools[1], 1107, 1).intValue(tools[1], 1040, 0);
  Orv::PARAM* library = tool(2);
  cam->intValue(cam->root(Orv::CAM_GROUP_MACHINE), 1040, 3).intValue(library, 1107, 1);
  zjhost::cam::set_library_tool(library->GetTag(), true);
  b.build();
  zjhost::journal().clear();
  zjhost::journal().watch("rm202");
  KQJ2_cam_convert();
  for (std::size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(codes_of(tools[i]->GetTag()), items[i].after) << i;
  // The list {5, 8023} is written as well, although its order does not change, so three lists are
  // written and not two.
  EXPECT_EQ(zjhost::journal().calls_of("rm202").size(), 3u);  // not for the list without 8023
  ASSERT_EQ(zjhost::journal().calls_of("Orv::HOLDERFactory::object").size(), 1u);
  int count = 0;
  tag_t* holders = nullptr;
  tools[0]->AskTagList(1062, &count, &holders);
  // Stops the test before holders[0] is read from an empty list.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(sets(holders[0], "HOLDER::Set"), (Strings{"1=0", "2=40", "3=0", "4=0"}));
  // The array from AskTagList belongs to the caller, who has to give it back; the holder it names
  // is not affected.
  SM_free(holders);
  // The 40 now lives in the holder, so the old length must not remain on the tool as a second
  // source.
  EXPECT_EQ(tools[0]->AskState(1047), Orv::PARAM_STATE_NONE);
  // Turning tools without an own workspace (1050) get the spindle's.
  EXPECT_EQ(zjhost::journal().calls_of("CUTTER_set_tool_workspace").size(), 3u);
  EXPECT_EQ(sets(library->GetTag()), Strings{"1107=0"});
}

TEST_F(Step, GroupsAndOtherEntities) {
  Orv::PARAM* bnd = cam->object(Orv::TURN_bndClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  // In this list 4083 is replaced in place by 4094, 4096, 4097 and 4095, and the 0 is dropped. The
  // second boundary has no 4083 and has to keep its list as it is.
  cam->items(bnd, {{4083, ""}, {1000, ""}, {7, ""}, {0, ""}, {8, ""}});
  Orv::PARAM* plain = cam->object(Orv::TURN_bndClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  cam->items(plain, {{7, ""}, {1000, ""}});
  auto* fbm = dynamic_cast<Orv::FBM_geom*>(cam->object(Orv::FBM_geomClassId, cam->root(Orv::CAM_GROUP_GEOMETRY)));
  ASSERT_NE(fbm, nullptr);
  fbm->current_ = 6;
  fbm->members_in_ = {bnd->GetTag(), plain->GetTag()};
  tag_t obsolete = cam->oldEntity(104);
  b.build();
  KQJ2_cam_convert();
  EXPECT_EQ(codes_of(bnd->GetTag()), (Items{4094, 4096, 4097, 4095, 1000, 7, 8}));
  EXPECT_EQ(codes_of(plain->GetTag()), (Items{7, 1000}));
  EXPECT_EQ(fbm->value_list_, std::vector<int>{6});
  EXPECT_EQ(fbm->text_list_, Strings{"True;"});
  EXPECT_EQ(fbm->stored_members_, (std::vector<tag_t>{bnd->GetTag(), plain->GetTag()}));
  // The old entity is only logged for deletion at this point, so the test asks for that mark and
  // not for a missing object.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(obsolete));
  EXPECT_EQ(zjhost::rm::live_texts(), 0);
}

TEST(KQJ2CamConvertSwitches, AreReadOncePerProcess) {
  // Builds a fresh part on each call but does not reset, so the second run still sees the switches
  // as the first one read them. It tells whether the operation itself got 1159=0, the value set on
  // the program above it.
  auto run = [] {
    PartBuilder b;
    b.workPart().version(39);
    CamPartBuilder cam(b.part());
    Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
    Orv::PARAM* o = cam.operation(Orv::OPRClassId, Orv::OPR_dataClassId, program);
    o->type_code_ = 110;
    auto* list = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(b.part(), Orv::PATH_ud_entityClassId));
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {list->GetTag()};
    cam.value(o, 114, v).intValue(program, 1159, 0);
    zjhost::cam::add_event(list, "mill_tool_change", "Tool Change", {});
    b.build();
    zjhost::journal().clear();
    KQJ2_cam_convert();
    Strings out = sets(o->GetTag());
    return std::find(out.begin(), out.end(), "1159=0") != out.end();  // the full form
  };
  zjhost::testing::reset();
  EXPECT_FALSE(run());
  setenv("ZJII_CAM_USE_TOOLCHANGE_SPINDLE_UDE", "", 1);
  EXPECT_FALSE(run());  // read already
  zjhost::testing::reset();  // clears the process caches
  EXPECT_TRUE(run());
  unsetenv("ZJII_CAM_USE_TOOLCHANGE_SPINDLE_UDE");
  // Clears the value that was read with the variable set, which later tests in this process would
  // otherwise still see.
  zjhost::testing::reset();
}

// A host error at each call of the step on a part with operations, events, tools and
// groups reaches the caller with the modes restored and no pool or text left.
TEST(KQJ2CamConvertFaults, AHostErrorAtAnyCallLeavesTheModesRestored) {
  // Puts one object for each branch of the step into the part, as a host call that the counting
  // run does not reach is not tested by the sweep either.
  auto build = [] {
    PartBuilder b;
    b.workPart().version(39);
    CamPartBuilder cam(b.part());
    Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
    Orv::PARAM* o = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
    o->type_code_ = 510;
    auto* list = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(b.part(), Orv::PATH_ud_entityClassId));
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {list->GetTag()};
    cam.value(o, 114, v).intValue(o, 2561, 1).realValue(o, 2762, 0).realValue(o, 2763, 90);
    zjhost::cam::add_event(list, "spindle", "Spindle", {});
    zjhost::cam::add_event(list, "mill_tool_change", "Tool Change", {});
    zjhost::cam::add_event(list, "cutcom", "Cutcom", {});
    Orv::PARAM* t = cam.object(Orv::CUTTERClassId, cam.root(Orv::CAM_GROUP_MACHINE), 3);
    cam.items(t, {{8023, ""}, {5, ""}}).lengthValue(t, 1046, 3.0, 0);
    Orv::PARAM* bnd = cam.object(Orv::TURN_bndClassId, cam.root(Orv::CAM_GROUP_GEOMETRY));
    cam.items(bnd, {{4083, ""}, {7, ""}});
    cam.oldEntity(104);
    b.build();
  };
  build();
  zjhost::faults().count_calls(true);
  KQJ2_cam_convert();
  auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  // Markers and holders come from different branches, so these two checks show that the counting
  // run went through both the events and the tools.
  ASSERT_GT(counts.count("Orv::PATH_markerFactory::object"), 0u);
  ASSERT_GT(counts.count("Orv::HOLDERFactory::object"), 0u);
  counts.erase("SM_free");
  counts.erase("TEXT_free");
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build();
      zjhost::faults().raise(call, 5150, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { KQJ2_cam_convert(); }), 5150);
      zjhost::faults().clear();
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      // These counts are compared with zero and not with a value taken before the run, so the
      // build must not leave a pool or a text open either.
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      EXPECT_EQ(zjhost::rm::live_texts(), 0);
    }
  }
}

}  // namespace
