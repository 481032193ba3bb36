// The QJ5 -> QJ6 step of CAM data: the frame and its order, the parameter fixes of the
// per-operation pass, the pre-release save, the geometry rebuild of surface contours,
// the path lock, the dialog items of turning operations and pockets, type-4 tools, the
// setup tree and behaviour under host errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj6_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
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
using cam_test::list_of;

// The values written to one index of an object, in order ("value/unit").
std::vector<std::string> writes(const Orv::PARAM* object, int index) {
  // Reads the journal, not the object, so a test sees intermediate writes that the final value
  // hides. A record holds the object's tag at 0, the index at 1, the value at 3 and the unit at 4;
  // a value 50 with unit 4 comes out as "50/4".
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object->GetTag()) && c.args.at(1) == std::to_string(index)) {
      std::string v = c.args.at(3);
      // Text values are journaled in quotes, which are cut off here. The size check keeps a lone
      // quote character from being taken for both ends.
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(v + "/" + c.args.at(4));
    }
  return out;
}

std::string text_of(const Orv::PARAM* object, int index) {
  // Zero-filled, so an index for which the host writes nothing reads as an empty string and not as
  // stray memory.
  char buffer[CAM_ITEM_TEXT_SIZE] = {};
  object->AskText(index, buffer);
  return buffer;
}

// Holds one work part while a test fills it. The order is: add objects through cam and op, build
// the part, clear the journal, run the step, then check objects and journal. Tests that loop over
// cases call restart for a fresh host, after which every object pointer they took before is stale.
struct Qj6 : ::testing::Test {
  std::unique_ptr<PartBuilder> pb;
  std::unique_ptr<CamPartBuilder> cam;
  Orv::PARAM* program = nullptr;
  void SetUp() override { start({}); }
  // A new work part of version 45 with the save history.
  void start(const std::vector<std::string>& history) {
    pb = std::make_unique<PartBuilder>();
    pb->workPart().version(45);
    if (!history.empty()) pb->history(history);
    cam = std::make_unique<CamPartBuilder>(pb->part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
  }
  // The same after the host forgot everything.
  void restart(const std::vector<std::string>& history = {}) {
    // The CAM builder was made from the part builder's part, so it goes first, and both go before
    // the host state they refer to is reset.
    cam.reset();
    pb.reset();
    zjhost::testing::reset();
    start(history);
  }
  Orv::PARAM* op(Orv::OM::ClassId cls, Orv::OM::ClassId data = Orv::OPR_dataClassId) {
    return cam->operation(cls, data, program);
  }
  // Besides returning the data object, this stores it in the operation's pointer attribute. A test
  // that hangs regions on the data needs that link, as the step has to get from the operation to
  // them.
  Orv::PARAM* data_of(Orv::PARAM* o) {
    auto* data = dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(cam->data_of(o)));
    OM_set_pointer(o, Orv::OPR::oper_dataAttId, data);
    return data;
  }
  void convert() {
    pb->build();
    // Cleared after the build and right before the step, so that the values the test itself set do
    // not show up in writes() as if the step had written them.
    zjhost::journal().clear();
    KQJ6_cam_convert();
  }
};

TEST_F(Qj6, NeedUpdateGoesOffBeforeMappingAndMappingFollowsTheItemRewrites) {
  Orv::PARAM* rough = op(Orv::TROPRClassId);
  cam->items(rough, list_of({6013}));
  pb->build();
  zjhost::journal().clear();
  // These names are put on watch before the step runs, because the order check below depends on
  // finding their records; the mapping calls are read without it.
  for (const char* name : {"PARAM_set_need_update", "ParamMap::SetAllowMapping", "CMEM_private_create_pool"})
    zjhost::journal().watch(name);
  KQJ6_cam_convert();
  std::vector<std::string> order;
  // Reduces the journal to the events whose order matters. Mapping calls count for this operation
  // alone, since groups are mapped too, and pools count only if their name marks them as belonging
  // to the item rewrite.
  for (const auto& c : zjhost::journal().calls()) {
    if (c.name == "PARAM_set_need_update" || c.name == "ParamMap::SetAllowMapping")
      order.push_back(c.name + "(" + c.args.at(0) + ")");
    else if (c.name == "ParamMap::DoDirectMapping" && c.args.at(0) == std::to_string(rough->GetTag()))
      order.push_back("map op");
    else if (c.name == "CMEM_private_create_pool" && c.args.at(0).find("QJ6 UI") != std::string::npos)
      order.push_back("items");
  }
  // Both modes go off before any work and come back on at the end. The item rewrite has to precede
  // the mapping, or the operation would be mapped with its old dialog items.
  const std::vector<std::string> expected{"PARAM_set_need_update(false)", "ParamMap::SetAllowMapping(false)", "items",
                                          "map op", "PARAM_set_need_update(true)", "ParamMap::SetAllowMapping(true)"};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
  EXPECT_EQ(codes_of(rough->GetTag()), (Items{100}));
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(Qj6, APreReleaseSaveKeepsThePlanarMillAndDriveLengthValues) {
  for (bool pre : {false, true}) {
    SCOPED_TRACE(pre ? "saved by a QJ6 build" : "saved by QJ5");
    restart(pre ? std::vector<std::string>{"ZJ QJ 5.0", "ZJ QJ 6.0 pre"}
                : std::vector<std::string>{"ZJ QJ 5.0", "ZJ QJ 4.0"});
    Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    Orv::PARAM* group = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
    cam->intValue(group, 329, 2).supplier(pm, group);
    cam->intValue(pm, zjhost::cam::kProfileKindIndex, 1);
    Orv::PARAM* sc = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    cam->intValue(sc, 291, 120).lengthValue(sc, 265, 7.0, 0).lengthValue(group, 3018, 3.0, 0).supplier(sc, group);
    convert();
    // The supplied 2 is replaced by two writes, first -1 and then 0, and the journal shows both.
    // With a QJ6 save in the history there must be no write at all, not merely an unchanged
    // result.
    EXPECT_EQ(writes(pm, 329), pre ? std::vector<std::string>{} : (std::vector<std::string>{"-1/0", "0/0"}));
    EXPECT_EQ(pm->AskState(5550) == Orv::PARAM_STATE_OWN, !pre);
    // The operation's own 265 is 7.0 and the group supplies 3018 as 3.0. After a QJ5 save the
    // supplied length wins; after a QJ6 save the 7.0 stays.
    EXPECT_DOUBLE_EQ(sc->AskLength(265), pre ? 7.0 : 3.0);
    EXPECT_NE(sc->AskState(3018), Orv::PARAM_STATE_OWN);
  }
}

TEST_F(Qj6, TurningPercentagesBecomeLengthsOnlyBelowOnePlusTheTolerance) {
  // A fraction whose percentage is past the double range: the largest real.
  const std::pair<double, double> cases[] = {{0.5, 50.0}, {1.0, 100.0}, {1.5, 1.5}, {-1e308, -DBL_MAX}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    Orv::PARAM* o = cam->object(Orv::TOPRClassId);
    // The values go straight into the object as plain reals, the form old data has, and are read
    // back below as lengths. The function is called on its own here, with no part build and no
    // frame around it.
    o->values_[273] = Orv::ParamValue{Orv::ParamKind::Real, 0, {in}, {}, {}, {}};
    o->values_[2634] = Orv::ParamValue{Orv::ParamKind::Real, 0, {in}, {}, {}, {}};
    varnel::cam::KQJ6_cam_convert_turning_percentages(o);
    EXPECT_DOUBLE_EQ(o->AskLength(273), out);
    EXPECT_DOUBLE_EQ(o->AskLength(2634), out);
    // (An infinity is one step from the largest real: equal to it for EXPECT_DOUBLE_EQ.)
    EXPECT_TRUE(std::isfinite(o->AskLength(273)) && std::isfinite(o->AskLength(2634)));
  }
}

TEST_F(Qj6, PlungeMillingGetsItem4232AfterThe4190AndAPercentStep) {
  Orv::PARAM* plain = op(Orv::PMOP_plClassId);
  // Two items 4190 show that the new 4232 follows the first one alone. The second operation has
  // its 4232 already, so neither its items nor its own 425 may be touched.
  cam->items(plain, {{1001, "PLUNGE"}, {4190, ""}, {7, ""}, {4190, ""}});
  Orv::PARAM* done = op(Orv::PMOP_plClassId);
  cam->items(done, list_of({4190, 4232})).lengthValue(done, 425, 2.0, 0);
  convert();
  EXPECT_EQ(codes_of(plain->GetTag()), (Items{1001, 4190, 4232, 7, 4190}));
  // The journal's first write for 425 is a plain 0; the 25 percent comes after it. front() needs
  // at least one write, so this line also relies on the step having written the index.
  EXPECT_EQ(writes(plain, 425).front(), "0/0");
  EXPECT_DOUBLE_EQ(plain->AskLength(425), 25.0);
  EXPECT_EQ(plain->AskLengthUnit(425), Orv::PARAM_UNIT_PERCENT);
  EXPECT_EQ(codes_of(done->GetTag()), (Items{4190, 4232}));
  EXPECT_TRUE(writes(done, 425).empty());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(Qj6, RealListsMoveToAbsoluteLengthListsAndRoughTurningMovesItsStepover) {
  Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  Orv::PARAM* rough = op(Orv::TROPRClassId);
  Orv::PARAM* other = op(Orv::TROPRClassId);
  const double reals[] = {1.0, 2.5};
  pm->SetRealList(274, 2, reals);
  rough->SetRealList(2817, 2, reals);
  rough->SetRealList(2936, 1, reals);
  // The two rough operations differ in 2800 alone. For 5 the stepover 0.25 becomes 25 percent and
  // moves to 2811, and the old 273 and 2818 are dropped.
  cam->realValue(rough, 273, 0.25).intValue(rough, 2800, 5).intValue(rough, 2818, 1);
  cam->realValue(other, 273, 0.25).intValue(other, 2800, 3).intValue(other, 2818, 1);
  convert();
  int count = 0;
  double* values = nullptr;
  pm->AskLengthList(1690, &count, &values);
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(values[1], 2.5);
  SM_free(values);
  // The move must leave no second copy: once 1690 holds the lengths, the operation no longer owns
  // the real list 274.
  EXPECT_NE(pm->AskState(274), Orv::PARAM_STATE_OWN);
  for (int index : {1691, 1692}) EXPECT_EQ(rough->AskState(index), Orv::PARAM_STATE_OWN) << index;
  EXPECT_DOUBLE_EQ(rough->AskLength(2811), 25.0);
  EXPECT_EQ(rough->AskLengthUnit(2811), Orv::PARAM_UNIT_PERCENT);
  EXPECT_NE(rough->AskState(273), Orv::PARAM_STATE_OWN);
  EXPECT_NE(rough->AskState(2818), Orv::PARAM_STATE_OWN);
  // Pattern 3 is outside 4 to 7: the stepover stays (as a percentage now).
  EXPECT_DOUBLE_EQ(other->AskLength(273), 25.0);
  EXPECT_EQ(other->AskState(2818), Orv::PARAM_STATE_OWN);
}

TEST_F(Qj6, SmallParameterFixesOfOperations) {
  Orv::PARAM* a = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  Orv::PARAM* group = cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  cam->intValue(group, 386, 5);
  a->SetParent(group);
  cam->intValue(a, 202, 7).intValue(a, 230, 2).intValue(a, 300, 9).intValue(a, 277, 2);
  Orv::PARAM* b2 = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  // The counterpart to the first operation: 202 is 0 already, 230 is 3, 277 is 1, and no parent
  // gives it a 386. None of the four indices may get even one write, which a check of the final
  // values could miss.
  cam->intValue(b2, 202, 0).intValue(b2, 230, 3).intValue(b2, 300, 9).intValue(b2, 277, 1);
  convert();
  EXPECT_EQ(a->AskInt(202), 1);
  EXPECT_EQ(writes(a, 386), (std::vector<std::string>{"-1/0", "0/0"}));
  EXPECT_EQ(writes(a, 279), (std::vector<std::string>{"-1/0", "3/0"}));
  EXPECT_EQ(writes(a, 305), (std::vector<std::string>{"-1/0", "1/0"}));
  for (int index : {202, 386, 279, 305}) EXPECT_TRUE(writes(b2, index).empty()) << index;
}

TEST_F(Qj6, FaceMillingGetsItsStepoverMethodAndAcrossVoidsByItsDriveGeometry) {
  Orv::PARAM* fc = op(Orv::PMOP_fcClassId, Orv::PMOP_pm_dataClassId);
  cam->intValue(fc, 329, 1).intValue(fc, 300, 8);
  Orv::PARAM* data = data_of(fc);
  auto pattern = [](Orv::OM::ClassId cls) {
    Orv::OM::Object* p = OM_create_object(cls);
    // A mark that differs from the 0 the step writes, so that a pattern left alone can be told
    // from one that was changed.
    OM_set_int(p, Orv::PMOP_pat_auto::across_voidsAttId, 7);
    return p;
  };
  std::vector<Orv::OM::Object*> patterns{pattern(Orv::PMOP_pat_zigClassId), pattern(Orv::PMOP_pat_folperClassId)};
  Orv::OM::Object* region = OM_create_object(Orv::PMOP_regionClassId);
  // The array gets its length before pointers are stored into its slots; the data object's region
  // list below is filled in the same order.
  OM_set_array_length(region, Orv::PMOP_region::pattern_listAttId, 2, nullptr, nullptr);
  OM_set_pointers(region, Orv::PMOP_region::pattern_listAttId, 0, 2, patterns.data());
  OM_set_array_length(data, Orv::PMOP_data::db_region_listAttId, 1, nullptr, nullptr);
  OM_set_pointers(data, Orv::PMOP_data::db_region_listAttId, 0, 1, &region);
  convert();
  EXPECT_EQ(fc->AskInt(24), 2);
  // Three writes in a row: -1, then 50 with unit 0, then 50 with unit 4. The last one decides the
  // value; the list pins the whole sequence.
  EXPECT_EQ(writes(fc, 417), (std::vector<std::string>{"-1/0", "50/0", "50/4"}));
  EXPECT_EQ(writes(fc, 375), (std::vector<std::string>{"1/0", "0/0"}));
  EXPECT_EQ(fc->AskInt(347), 0);
  EXPECT_EQ(OM_ask_int(patterns[0], Orv::PMOP_pat_auto::across_voidsAttId), 7);  // no drive geometry: left
  EXPECT_EQ(OM_ask_int(patterns[1], Orv::PMOP_pat_auto::across_voidsAttId), 0);
}

TEST_F(Qj6, SurfaceContourGeometry3008IsRebuiltWhenASupplierGivesIt) {
  Orv::PARAM* sc = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
  sc->type_code_ = 210;
  Orv::PARAM* group = cam->group(Orv::MILL_areaClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  const tag_t old_geometry = cam->oldEntity(111, 9);
  // The geometry sits on the group and reaches both operations through the supplier link. The
  // first must end up with a new entity of its own, while the second, of type 211 with 291 at 100,
  // keeps the supplied one.
  cam->value(group, 3008, Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {old_geometry}, {}}).supplier(sc, group);
  Orv::PARAM* skipped = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
  skipped->type_code_ = 211;
  cam->intValue(skipped, 291, 100).supplier(skipped, group);
  pb->build();
  zjhost::journal().clear();
  zjhost::journal().watch("et0103");
  KQJ6_cam_convert();
  const auto created = zjhost::journal().calls_of("NCGEOM_create_geom_tag_of_type");
  // One creation for two operations: this proves that the second was passed over, and not rebuilt
  // with its result thrown away.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(sc->AskState(3008), Orv::PARAM_STATE_OWN);
  EXPECT_NE(sc->AskTag(3008), old_geometry);
  EXPECT_NE(sc->AskTag(3008), NULL_TAG);
  ASSERT_EQ(zjhost::journal().calls_of("et0103").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("et0103")[0].args.at(0), std::to_string(sc->GetTag()));
  EXPECT_EQ(skipped->AskState(3008), Orv::PARAM_STATE_SUPPLIED);
}

TEST_F(Qj6, OldPathsAreLockedOnlyWhenTheCustomerDefaultAsks) {
  struct Case {
    const char* what;
    bool lock;
    int path_state;
    std::vector<char> record;  // empty: the host's own
    const char* version;
  };
  // Every byte of the record is filled, so there is no null to end the text. The stored version
  // must still be a bounded run of the letter and not carry on into whatever lies behind the
  // record.
  std::vector<char> unterminated(sizeof(ENV_version_s::bytes), 'A');
  const Case cases[] = {
      {"default off", false, 0, {}, nullptr},
      {"path state 2", true, 2, {}, nullptr},
      {"locked", true, 1, {}, "QJ7.5"},
      {"record without terminator", true, 0, unterminated,
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // These settings come after restart, since the reset inside it would wipe them.
    zjhost::set_lock_path_of_old_parts(c.lock);
    zjhost::set_username("machinist");
    zjhost::set_version_record(c.record);
    zjhost::set_local_time({2026, 12, 15, 9, 30, 5});
    Orv::PARAM* o = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    cam->intValue(o, zjhost::cam::kPathStateIndex, c.path_state);
    convert();
    // A null version in the table means that no lock is expected. It covers two cases: the
    // customer default is off, or it is on but the path state is 2. States 0 and 1 are locked.
    if (c.version == nullptr) {
      for (int index : {135, 144, 145, 146, 147}) EXPECT_NE(o->AskState(index), Orv::PARAM_STATE_OWN) << index;
      continue;
    }
    EXPECT_TRUE(o->AskLogical(135));
    EXPECT_EQ(text_of(o, 144), "machinist");
    EXPECT_EQ(text_of(o, 145), c.version);
    // Index 146 holds the local time as six integers from year to second. The first and last are
    // compared, which fixes both ends of the order.
    int count = 0;
    int* time = nullptr;
    o->AskIntList(146, &count, &time);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(time[0], 2026);
    EXPECT_EQ(time[5], 5);
    SM_free(time);
    EXPECT_EQ(o->AskInt(147), 1);
  }
}

TEST_F(Qj6, TurningDialogItemsAreRemappedAndGetTheirBlock) {
  struct Case {
    const char* what;
    // The address of the class id, not its value; it is read further down, at the moment the
    // operation is created.
    Orv::OM::ClassId* cls;
    Items in, out;
  };
  // In these lists 2001, 2009 and 2010 appear exactly where a 6027 does. For the cut-off input 5,
  // 7, the 5 gains its follower 16 and the 7 turns into 6027 with that block. With 5, 16, 11, 4
  // the followers are present and nothing is added. In the first rough case the second 10
  // vanishes, as does the second 18 in the next one.
  const Case cases[] = {
      {"rough: first 10 and block", &Orv::TROPRClassId, {6013, 10, 11, 10}, {100, 6027, 6026, 2001, 2009, 2010}},
      {"rough: 2, 18s, no anchor", &Orv::TROPRClassId, {2, 18, 18, 12}, {109, 6026, 112}},
      {"cut-off: follower and block", &Orv::TCDOPRClassId, {5, 7}, {5, 16, 6027, 2001, 2009, 2010}},
      {"cut-off: followers there", &Orv::TCDOPRClassId, {5, 16, 11, 4}, {5, 16, 11, 4}},
      {"cut-off: 11 gets four", &Orv::TCDOPRClassId, {11, 3}, {11, 15, 4, 13, 14, 3}},
      {"facing: nothing to do", &Orv::TFOPRClassId, {1, 2, 3}, {1, 2, 3}},
      {"facing: remaps, 6017/6018", &Orv::TFOPRClassId, {8, 6017, 11, 6018, 13},
       {112, 104, 6026, 6027, 2001, 2009, 2010, 109}},
      {"teach mode: group edit kept", &Orv::TTMOPRClassId, {2024, 6025, 9}, {2024, 108, 9}},
      {"threading: group edit, anchor 9", &Orv::TTDOPRClassId, {2024, 9}, {2029, 2031, 2030, 6026, 6027, 2001, 2009, 2010}},
  };
  // All operations go into one part and through a single run, so a rewrite that leaked into a
  // neighbour would show. The stored pointers refer to the table above, which outlives this list.
  std::vector<std::pair<const Case*, Orv::PARAM*>> ops;
  for (const Case& c : cases) {
    Orv::PARAM* o = op(*c.cls);
    cam->items(o, list_of(c.in));
    ops.emplace_back(&c, o);
  }
  pb->build();
  zjhost::journal().clear();
  KQJ6_cam_convert();
  for (const auto& [c, o] : ops) {
    SCOPED_TRACE(c->what);
    EXPECT_EQ(codes_of(o->GetTag()), c->out);
  }
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(Qj6, TypeFourToolsTakeTheirNewHolderCodes) {
  // The columns are 1072 before, 1072 after and 1071 after; 1071 starts at 1 for every tool. So 5
  // becomes 2 with 1071 at 23, while 7 has no new code and keeps both values.
  const int cases[][3] = {{3, 0, 23}, {4, 0, 25}, {5, 2, 23}, {6, 2, 25}, {7, 7, 1}};
  std::vector<Orv::PARAM*> tools;
  for (const auto& c : cases) {
    Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, nullptr, 4);
    cam->intValue(tool, 1072, c[0]).intValue(tool, 1071, 1);
    tools.push_back(tool);
  }
  // The same codes on a tool of type 2: its 3 must survive, because the type decides and not the
  // code.
  Orv::PARAM* other = cam->object(Orv::CUTTERClassId, nullptr, 2);
  cam->intValue(other, 1072, 3).intValue(other, 1071, 1);
  convert();
  for (std::size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i]->AskInt(1072), cases[i][1]) << cases[i][0];
    EXPECT_EQ(tools[i]->AskInt(1071), cases[i][2]) << cases[i][0];
  }
  EXPECT_EQ(other->AskInt(1072), 3);
}

TEST_F(Qj6, TheSetupTreeFixesPathsMapsGroupsAndRebuildsPocketItems) {
  Orv::PARAM* machine = cam->root(Orv::CAM_GROUP_MACHINE);
  Orv::PARAM* turret = cam->group(Orv::NCMCT_turretClassId, machine);
  Orv::PARAM* holder = cam->group(Orv::NCMCTClassId, turret);
  // This pocket has a turret two levels up, with a holder in between, while the next one hangs
  // directly under the machine root. That difference decides whether 2033 and 2034 are dropped or
  // kept.
  Orv::PARAM* deep = cam->group(Orv::NCMCT_pocketClassId, holder);
  Orv::PARAM* loose = cam->group(Orv::NCMCT_pocketClassId, machine);
  cam->intValue(deep, 2033, 1).intValue(deep, 2034, 2).intValue(loose, 2033, 1).intValue(loose, 2034, 2);
  cam->items(loose, list_of({9802, 1, 9802}));
  Orv::PARAM* task = cam->group(Orv::NCTASKClassId, program);
  Orv::PARAM* task_object = cam->object(Orv::NCTASKClassId);
  zjhost::cam::set_task_object(task, task_object);
  Orv::PARAM* stale = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  Orv::PARAM* current = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  Orv::PARAM* imported = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  Orv::PARAM* user = op(Orv::UDOPClassId);
  Orv::PARAM* pathless = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  // Four operations share the same kind of old path and differ in one trait each: nothing special,
  // path test value 1, imported, user-defined class. The fifth has no path.
  for (Orv::PARAM* o : {stale, current, imported, user}) o->path_ = cam->oldEntity(129);
  cam->intValue(current, zjhost::cam::kPathTestIndex, 1).intValue(imported, zjhost::cam::kPathImportedIndex, 1);
  convert();
  EXPECT_NE(deep->AskState(2033), Orv::PARAM_STATE_OWN);
  EXPECT_NE(deep->AskState(2034), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(codes_of(deep->GetTag()), (Items{9802, 9803, 9804}));
  EXPECT_EQ(loose->AskInt(2033), 1);
  // The first 9802 is completed by 9803 and 9804, and the rest of the list keeps its order,
  // including a second 9802 that gets no followers. The other pocket had no items and receives
  // just the three.
  EXPECT_EQ(codes_of(loose->GetTag()), (Items{9802, 9803, 9804, 1, 9802}));
  EXPECT_TRUE(stale->AskLogical(6005));
  for (Orv::PARAM* o : {current, imported, user, pathless}) EXPECT_NE(o->AskState(6005), Orv::PARAM_STATE_OWN);
  std::vector<std::string> refreshed;
  for (const auto& c : zjhost::journal().calls_of("OPR_refresh_path")) refreshed.push_back(c.args.at(0));
  // Refreshing and marking are separate: the operation with the path test value is refreshed but
  // does not get 6005. The imported, user-defined and pathless ones get neither.
  EXPECT_EQ(refreshed, (std::vector<std::string>{std::to_string(stale->GetTag()), std::to_string(current->GetTag())}));
  std::vector<std::string> mapped;
  for (const auto& c : zjhost::journal().calls_of("ParamMap::DoDirectMapping")) mapped.push_back(c.args.at(0));
  for (const Orv::PARAM* g : {turret, holder, deep, loose, task, machine})
    EXPECT_EQ(std::count(mapped.begin(), mapped.end(), std::to_string(g->GetTag())), 1) << g->GetTag();
  // Members before their group.
  const auto at = [&mapped](const Orv::PARAM* g) {
    // The position of a group's first mapping call. A group that was never mapped would give the
    // list's size, but the count check above has already reported that.
    return std::find(mapped.begin(), mapped.end(), std::to_string(g->GetTag())) - mapped.begin();
  };
  EXPECT_LT(at(deep), at(holder));
  EXPECT_LT(at(holder), at(turret));
  bool task_refreshed = false;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Refresh"))
    task_refreshed = task_refreshed || c.args.at(0) == std::to_string(task_object->GetTag());
  EXPECT_TRUE(task_refreshed);
}

// A group reached by many paths is walked once: each group is mapped once, the
// operation fixed once, and the walk ends at once however deep the shared levels go.
TEST_F(Qj6, AGroupReachedByManyPathsIsWalkedOnce) {
  // Created without the program root as parent, unlike those from op(), so that the walk has to
  // reach it through the shared groups.
  Orv::PARAM* stale = cam->operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  stale->path_ = cam->oldEntity(129);
  const std::vector<Orv::PARAM*> groups = cam_test::shared_levels(*cam, Orv::MILL_mthdClassId, program, 24, stale);
  pb->build();
  zjhost::journal().clear();
  const auto start = std::chrono::steady_clock::now();
  // Calls the walk alone, without the frame of the whole step, so the time limit and the counts
  // below apply to nothing else. A walk that followed paths instead of groups would repeat its
  // work at every shared level.
  varnel::cam::KQJ6_cam_convert_setup_tree(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  std::map<std::string, int> mapped;
  for (const auto& c : zjhost::journal().calls_of("ParamMap::DoDirectMapping")) ++mapped[c.args.at(0)];
  for (const Orv::PARAM* g : groups) EXPECT_EQ(mapped[std::to_string(g->GetTag())], 1) << g->GetTag();
  EXPECT_EQ(zjhost::journal().calls_of("OPR_refresh_path").size(), 1u);
}

// Host arrays the step was handed are freed once its work is done; a failure to free
// one reaches the caller, with the modes restored.
TEST_F(Qj6, AFailureToFreeAHostArrayReachesTheCaller) {
  // Run once for counting and again after every restart. The same objects have to be made each
  // time, or the nth release in a later run would not match the one counted.
  const auto build = [this] {
    Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    pm->path_ = cam->oldEntity(129);
    Orv::PARAM* rough = op(Orv::TROPRClassId);
    rough->SetRealList(2817, 2, std::vector<double>{1.0, 2.0}.data());
    cam->group(Orv::MILL_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
    pb->build();
  };
  build();
  zjhost::faults().count_calls(true);
  KQJ6_cam_convert();
  auto counts = zjhost::faults().call_counts();
  // If SM_free was never called, the subscript adds a zero entry and the assertion below stops the
  // test, so the loop cannot pass by doing nothing.
  const int frees = counts["SM_free"];
  zjhost::faults().clear();
  ASSERT_GT(frees, 0);
  for (int nth = 1; nth <= frees; ++nth) {
    SCOPED_TRACE(nth);
    restart();
    build();
    // Switched off beforehand, so that the check at the end can tell restoring the caller's mode
    // from simply turning mapping on.
    CAM_session_ask_ParamMap()->SetAllowMapping(false);
    zjhost::faults().raise("SM_free", 5150, nth);
    EXPECT_EQ(zjhost::testing::error_code(KQJ6_cam_convert), 5150);
    zjhost::faults().clear();
    EXPECT_TRUE(zjhost::cam::need_update());
    EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
  }
}

TEST_F(Qj6, AHostErrorAtEachCallPassesOnWithTheModesRestoredAndNoPoolLeft) {
  const char* services[] = {"ParamMap::DoDirectMapping", "CMEM_private_create_pool",
                            "CUTTER_ask_type", "CCD_ask_lock_path_of_old_parts", "ENV_ask_version",
                            "NCGEOM_create_geom_tag_of_type", "OPR_refresh_path", "SETUP_ask_current_setup",
                            "PMOP_is_2d_single_profile"};
  for (const char* service : services) {
    SCOPED_TRACE(service);
    restart();
    // The locking branch has to be active, as the version query on the list above is of use to it
    // alone.
    zjhost::set_lock_path_of_old_parts(true);
    Orv::PARAM* rough = op(Orv::TROPRClassId);
    cam->items(rough, list_of({6013, 11})).realValue(rough, 273, 0.5);
    Orv::PARAM* pm = op(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
    pm->path_ = cam->oldEntity(129);
    Orv::PARAM* sc = op(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    sc->type_code_ = 210;
    Orv::PARAM* group = cam->group(Orv::MILL_areaClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
    cam->value(group, 3008, Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {cam->oldEntity(111, 9)}, {}});
    cam->supplier(sc, group);
    // With this tool the part is complete: turning items need a pool, the old path needs a
    // refresh, the supplied 3008 needs new geometry and the tool gets its type asked. Take one
    // away and its service may no longer be called, so the error set for it would never occur.
    cam->object(Orv::CUTTERClassId, nullptr, 4);
    pb->build();
    cam_test::expect_error_passes(KQJ6_cam_convert, service);
  }
}

}  // namespace
