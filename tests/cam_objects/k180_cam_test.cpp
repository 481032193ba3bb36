// The V17 to V18 CAM step: renumbered dialog items, feed display codes, turning
// angles and coordinate systems, stepovers, old-operation events, smart plane
// directions, tools and the removal of obsolete entities.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/k180_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// A copy of a stored dialog item whose text is a std::string, so it can be compared after the
// host's array is freed.
struct Item {
  int code;
  std::string text;
  bool operator==(const Item& o) const { return code == o.code && text == o.text; }
};
// GoogleTest prints an Item through this operator when a comparison fails; the quotes make an
// empty text visible.
std::ostream& operator<<(std::ostream& os, const Item& i) { return os << i.code << ":\"" << i.text << "\""; }

// Reads the items stored on an entity in their order. Codes and texts are copied out before
// SM_free gives the host's array back.
std::vector<Item> items_of(tag_t entity) {
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &count, &items);
  std::vector<Item> out;
  for (int i = 0; i < count; ++i) out.push_back({items[i].code, items[i].text});
  SM_free(items);
  return out;
}

// The CAM builder works on the part that b makes, so b has to be declared, and thereby
// initialised, first.
struct Part {
  PartBuilder b;
  CamPartBuilder cam{b.workPart().part()};
};

TEST(K180CamRemapDialogItems, RenumbersTheV18ItemsAndWritesOnlyListsThatNeedIt) {
  // A texts list shorter than codes leaves the remaining items with empty text. The rows show 2007
  // becoming 4126, 2008 becoming 4127 and 4078 becoming 4139, while 1001, 5, 6, 9 and 17 stay. The
  // last row is written although its codes do not change, so an unchanged list does not prove that
  // nothing was stored.
  struct Case {
    std::vector<int> codes;
    std::vector<std::string> texts;
    std::vector<Item> expected;
    bool written;
    // The expected value at index 280 of the operation; the row with 2008 and 4078 is the one that
    // sets it to 1.
    int int280;
  };
  const Case cases[] = {
      {{1001, 2007, 17}, {"NAME"}, {{1001, "NAME"}, {4126, ""}, {17, ""}}, true, 0},
      {{5, 6}, {}, {{5, ""}, {6, ""}}, false, 0},
      {{2008, 4078}, {}, {{4127, ""}, {4139, ""}}, true, 1},
      {{4118, 9}, {"T"}, {{4118, "T"}, {9, ""}}, true, 0},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    Orv::PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
    p.cam.storedItems(op->GetTag(), c.codes, c.texts);
    zjhost::journal().clear();
    zjhost::journal().watch("OPER_write_dialog_custom_data");
    // Counting starts after storedItems, so a later count for rm202 comes from the step itself.
    zjhost::faults().count_calls(true);
    K180_cam_remap_dialog_items(op->GetTag());
    // The list is stored through rm202; no entry for that name in the counts means the step wrote
    // nothing.
    const bool written = zjhost::faults().call_counts().count("rm202") != 0;
    zjhost::faults().clear();
    EXPECT_EQ(items_of(op->GetTag()), c.expected);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(op->AskInt(280), c.int280);
    EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  }
  K180_cam_remap_dialog_items(NULL_TAG);  // nothing to do, nothing left
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// Eight feeds with display codes 1 to 8 hang on the method group at indexes 9 to 16. Codes 1 to 7
// are translated by the table below, and 8, just past the range, has to come out unchanged.
TEST(K180CamMapFeedDisplayCodes, MapsCodesOneToSevenOfHeldFeedsOfMethodGroups) {
  Part p;
  Orv::PARAM* method = p.cam.object(Orv::MILL_mthdClassId, nullptr, 0);
  std::map<int, Orv::CPARAM_feed_value*> feeds;
  for (int code = 1; code <= 8; ++code) {
    auto* feed = Orv::CPARAM_feed_valueFactory::object(p.cam.part());
    feed->display_code_ = code;
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Object;
    v.tags = {feed->GetTag()};
    p.cam.value(method, 8 + code, v);  // indexes 9 .. 16
    feeds[code] = feed;
  }
  K180_cam_map_feed_display_codes(method->GetTag());
  const std::map<int, int> expected{{1, 211}, {2, 36}, {3, 31}, {4, 186}, {5, 181}, {6, 42}, {7, 37}, {8, 8}};
  for (const auto& [code, to] : expected) EXPECT_EQ(feeds[code]->AskDisplayCode(), to) << code;
}

// An angle the operation already holds wins, as the last row shows with 45. Otherwise tool type 4
// gives 270, and type 3 gives 0 for the values 3 and 5 but 180 for 9. Type 5 and a missing tool
// give 180 as well.
TEST(K180CamFixTurning, TheAngleOf2835FollowsTheToolKind) {
  struct Case {
    // With 0 the operation's tool_ is left unset, which is the case without a tool.
    int tool_type;  // 0: no tool
    int tla;
    bool held;
    double expected;
  };
  const Case cases[] = {{4, 4, false, 270}, {4, 8, false, 270}, {3, 3, false, 0},  {3, 5, false, 0},
                        {3, 9, false, 180}, {5, 4, false, 180}, {0, 0, false, 180}, {4, 4, true, 45}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    Orv::PARAM* op = p.cam.operation(Orv::TROPRClassId, Orv::OLDOPR_dataClassId);
    if (c.tool_type != 0) {
      Orv::PARAM* tool = p.cam.object(Orv::CUTTERClassId, nullptr, c.tool_type);
      p.cam.intValue(tool, zjhost::cam::kToolTlaIndex, c.tla);
      op->tool_ = tool->GetTag();
    }
    if (c.held) p.cam.realValue(op, 2835, 45);
    p.cam.intValue(op, 2683, 7).lengthValue(op, 3503, 2.5, 0);
    K180_cam_fix_turning(op, 520);
    // Names the failing row by one number: type 3 with value 9 gives 309.
    SCOPED_TRACE(c.tool_type * 100 + c.tla);
    EXPECT_EQ(op->AskReal(2835), c.expected);
    EXPECT_EQ(op->AskLength(3502), 2.5);  // 2590 is 0: 3503 moves
    // Checks just that the operation no longer holds 3503 itself, since its value has moved to
    // 3502.
    EXPECT_NE(op->AskState(3503), Orv::PARAM_STATE_OWN);
  }
}

// Each length hangs on a mode of its own, and the pairs cover both outcomes: 3503 needs mode 0 at
// 2590, while 3514 moves for a 6 at 2591 and 3523 for a 7 at 2592. The tag at 2836 is kept or
// dropped by the type of the entity it names: type 2 is dropped, type 217 stays.
TEST(K180CamFixTurning, Type510MovesLengthsByTheirModesAndDropsAForeignPoint) {
  Part p;
  Orv::PARAM* op = p.cam.operation(Orv::TROPRClassId);
  p.cam.intValue(op, 2590, 1).lengthValue(op, 3503, 1.0, 0);    // mode not 0: stays
  p.cam.intValue(op, 2591, 6).lengthValue(op, 3514, 2.0, 0);    // moves to 3512
  p.cam.intValue(op, 2592, 7).lengthValue(op, 3523, 3.0, 0);    // moves to 3522
  p.cam.intValue(op, 2598, 6).lengthValue(op, 3623, 4.0, 0);    // mode not 7: stays
  Orv::ParamValue point;
  point.kind = Orv::ParamKind::Tag;
  point.tags = {p.cam.oldEntity(2)};
  p.cam.value(op, 2836, point);
  K180_cam_fix_turning(op, 510);
  EXPECT_EQ(op->AskLength(3503), 1.0);
  EXPECT_EQ(op->AskLength(3512), 2.0);
  EXPECT_EQ(op->AskLength(3522), 3.0);
  EXPECT_EQ(op->AskState(3514), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(op->AskLength(3623), 4.0);
  EXPECT_EQ(op->AskState(2836), Orv::PARAM_STATE_NONE);

  // A second operation, because the first has lost its 2836. The value object point is used again
  // with another tag.
  Orv::PARAM* keeps = p.cam.operation(Orv::TROPRClassId);
  point.tags = {p.cam.oldEntity(217)};
  p.cam.value(keeps, 2836, point);
  K180_cam_fix_turning(keeps, 510);
  EXPECT_EQ(keeps->AskState(2836), Orv::PARAM_STATE_OWN);
}

// Four groups cover the ways a system can be found: own holds 59 itself, supplied gets it from its
// supplier, by_other has a supplier without a 59, and done holds a 59 but already has 64 set. The
// first two end with a tag at 63 and a 2 at 64; the others get no 63, and done keeps its 1.
TEST(K180CamConvertTurningMcs, BuildsTheSpindleSystemFromTheGroupOrItsSupplier) {
  Part p;
  const double origin[3] = {1, 2, 3};
  const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  Orv::ParamValue csys;
  csys.kind = Orv::ParamKind::Tag;
  csys.tags = {ES_create_csys(origin, matrix)};
  Orv::PARAM* own = p.cam.object(Orv::NCMCTClassId);
  p.cam.value(own, 59, csys);
  Orv::PARAM* supplied = p.cam.object(Orv::NCMCTClassId);
  Orv::PARAM* geometry = p.cam.object(Orv::MILL_orientClassId);
  p.cam.value(geometry, 59, csys).supplier(supplied, geometry);
  Orv::PARAM* by_other = p.cam.object(Orv::NCMCTClassId);
  p.cam.supplier(by_other, p.cam.object(Orv::NCMCTClassId));  // supplies no 59
  Orv::PARAM* done = p.cam.object(Orv::NCMCTClassId);
  p.cam.value(done, 59, csys).intValue(done, 64, 1);

  for (Orv::PARAM* g : {own, supplied, by_other, done}) K180_cam_convert_turning_mcs(g->GetTag());
  for (Orv::PARAM* g : {own, supplied}) {
    EXPECT_EQ(g->AskInt(64), 2);
    EXPECT_NE(g->AskTag(63), NULL_TAG);
  }
  EXPECT_EQ(by_other->AskState(63), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(done->AskInt(64), 1);
  EXPECT_EQ(done->AskState(63), Orv::PARAM_STATE_NONE);
}

// The number 0.75 does not change, but it goes from a length at 272 to a real at 273 for stepover
// 20 or at 276 for stepover 60. Nothing moves when the drive method holds 273 already, when its
// subtype is 120, or when the stepover is 30.
TEST(K180CamMoveStepover, PercentAndAngleStepoversTakeTheStepDistance) {
  struct Case {
    int subtype, stepover;
    bool holds273;
    int moved_to;  // 0: nothing moves
  };
  const Case cases[] = {{110, 20, false, 273}, {140, 60, false, 276}, {160, 20, true, 0},
                        {120, 20, false, 0},   {110, 30, false, 0}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    Orv::PARAM* op = p.cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
    Orv::PARAM* data = varnel::cam::param_of_tag(p.cam.data_of(op));
    Orv::PARAM* dpm = p.cam.object(Orv::DPMClassId, nullptr, c.subtype);
    // The step is given the operation alone and finds the drive method over these two pointers.
    OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
    OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
    p.cam.intValue(dpm, 270, c.stepover).lengthValue(dpm, 272, 0.75, 0);
    if (c.holds273) p.cam.realValue(dpm, 273, 9);
    K180_cam_move_stepover(op);
    SCOPED_TRACE(c.subtype * 100 + c.stepover);
    if (c.moved_to == 0) {
      // Where nothing moves, 272 has to stay on the drive method as its own value.
      EXPECT_EQ(dpm->AskState(272), Orv::PARAM_STATE_OWN);
    } else {
      EXPECT_EQ(dpm->AskReal(c.moved_to), 0.75);
      EXPECT_EQ(dpm->AskState(272), Orv::PARAM_STATE_NONE);
    }
  }
}

// The way to the events runs from the data object to the listed operation, from there to its
// parameter set, and on to the entities the set refers to. Of the three, marked has records and is
// replaced by a new entity of the same type and subtype, owned by the set; other and plain stay as
// they are.
TEST(K180CamConvertOldoprEvents, EventEntitiesWithRecordsBecomeCopiesOwnedByTheParameterSet) {
  Part p;
  Orv::PARAM* op = p.cam.operation(Orv::OLDOPRClassId, Orv::OLDOPR_dataClassId);
  const tag_t data = p.cam.data_of(op);
  const tag_t listed = p.cam.oldOperation(220);
  const tag_t pset = p.cam.parameterSet("P");
  p.cam.refersTo(listed, pset);
  // The host calls take record codes, counts and record numbers by address, so these values need
  // variables.
  int listed_code = rtc(1586), refs = rtc(1882), marks = rtc(1883), events_code = rtc(1508), none = 0, record = 0;
  rm208(&data, &listed_code, &none, &listed, &record);
  const tag_t other = p.cam.oldEntity(14);
  const tag_t marked = p.cam.oldEntity(116, 3);
  const tag_t plain = p.cam.oldEntity(116, 5);
  int one = 1, value = 7;
  rm202(&marked, &marks, &one, &value);
  rm202(&marked, &events_code, &one, &value);
  for (tag_t t : {marked, other, plain}) rm208(&pset, &refs, &none, &t, &record);

  K180_cam_convert_oldopr_events(data);
  std::vector<tag_t> now = zjhost::testing::simple_tags(pset, refs);
  // The order of the references changes: the set was filled with marked, other, plain and now
  // lists other, the copy, plain. The size is asserted because three elements are read below.
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0], other);
  EXPECT_NE(now[1], marked);
  EXPECT_EQ(RM_ask_entity_type(now[1]), 116);
  EXPECT_EQ(RM_ask_entity_subtype(now[1]), 3);
  EXPECT_EQ(zjhost::cam::event_owner(now[1]), pset);
  EXPECT_EQ(now[2], plain);

  // Data of another class is left alone.
  Orv::PARAM* mill = p.cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  const tag_t mill_data = p.cam.data_of(mill);
  rm208(&mill_data, &listed_code, &none, &listed, &record);
  K180_cam_convert_oldopr_events(mill_data);
  EXPECT_EQ(zjhost::testing::simple_tags(pset, refs), now);
}

// A smart plane direction of an operation and its owner's release marks.
struct Direction {
  tag_t tag = NULL_TAG;
  tag_t plane = NULL_TAG;
};
// Builds a smart direction on a plane with normal (0, 0, 1), owned by the given object. The stored
// vector is set apart from the normal and the flip, so a case can make them disagree: flip 0 gives
// +z from the plane, while stored may say -z.
Direction plane_direction(tag_t owner, int flip, const double stored[3]) {
  Direction d;
  const double origin[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
  d.plane = DIRR_create_doubles(CONTEXT_ask_work_part(), 0, origin, normal);
  d.tag = zjhost::so::make_direction(Orv::DIRR_plane_parmsClassId);
  Orv::SO_parms* parms = SO_ask_parms(d.tag);
  OM_set_tag(parms, Orv::DIRR_plane_parms::planeAttId, d.plane);
  OM_set_int(parms, Orv::DIRR_plane_parms::flipAttId, flip);
  OM_init_tagged_object(zjhost::object_of_tag(d.tag), zjhost::object_of_tag(owner));
  zjhost::so::set_direction_vector(d.tag, stored);
  return d;
}
// Asks for the parameter object anew on each call, because the step may have replaced the one the
// direction had before.
int flip_of(tag_t direction) { return OM_ask_int(SO_ask_parms(direction), Orv::DIRR_plane_parms::flipAttId); }

// The stored direction has to survive the rebuild, so the flip is chosen to reproduce it: flip 0
// with a stored -z becomes 1, and flip 1 with a stored +z becomes 0. An owner is handled when it
// has the V16 mark and neither of the two later ones.
TEST(K180CamFixSmartDirections, PlaneDirectionsOfV16OwnersKeepThePresentDirection) {
  struct Case {
    bool v16, v1701, v18;
    int flip;
    double stored_z;
    bool replaced;
    int new_flip;
  };
  const Case cases[] = {
      {true, false, false, 0, 1, true, 0},    // already right: rebuilt with the same flip
      {true, false, false, 0, -1, true, 1},   // the other way: flip inverted
      {true, false, false, 1, 1, true, 0},
      {true, true, false, 0, -1, false, 0},   // a V17.0.1 owner is left
      {true, false, true, 0, -1, false, 0},   // a V18 owner is left
      {false, false, false, 0, -1, false, 0},
  };
  // Declared once ahead of the loop, whose resets are not followed by another declaration. Type 9
  // goes with the tag stored at 1213.
  zjhost::cam::declare_index(Orv::PMOP_pmClassId, 1213, 9);
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    Orv::PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
    zjhost::so::set_version_marks(op->GetTag(), c.v16, c.v1701, c.v18);
    const double stored[3] = {0, 0, c.stored_z};
    Direction d = plane_direction(op->GetTag(), c.flip, stored);
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {d.tag};
    p.cam.value(op, 1213, v);
    // Kept to compare object identity: a rebuild puts another parameter object on the direction,
    // even when the flip stays the same.
    Orv::SO_parms* before = SO_ask_parms(d.tag);
    zjhost::journal().clear();
    K180_cam_fix_smart_directions(op);
    SCOPED_TRACE(c.flip * 10 + static_cast<int>(c.stored_z));
    EXPECT_EQ(SO_ask_parms(d.tag) != before, c.replaced);
    EXPECT_EQ(flip_of(d.tag), c.replaced ? c.new_flip : c.flip);
    const auto made = zjhost::journal().calls_of("DIRR_create_plane");
    // No plane direction is made for an owner that is left alone, one when the old flip is right,
    // and a second one when the flip has to be inverted.
    EXPECT_EQ(made.size(), !c.replaced ? 0u : c.new_flip != c.flip ? 2u : 1u);
  }
}

// The old-style tool is logged for deletion, and the tool placed under the machine root has its
// item 2007 renumbered. Of the two tools without a parent, the one with a member is hung into the
// NCMCT group, while the one without members is deleted.
TEST(K180CamConvert, ToolsOfOtherClassesGoAndOrphansFindAGroupOrGo) {
  Part p;
  Orv::PARAM* machine = p.cam.root(Orv::CAM_GROUP_MACHINE);
  Orv::PARAM* mct = p.cam.group(Orv::NCMCTClassId, machine);
  Orv::PARAM* placed = p.cam.object(Orv::CUTTERClassId, machine);
  p.cam.items(placed, {{2007, ""}});
  Orv::PARAM* holder_tool = p.cam.object(Orv::CUTTERClassId);
  holder_tool->members_.push_back(p.cam.object(Orv::CUTTERClassId, nullptr)->GetTag());
  Orv::PARAM* orphan = p.cam.object(Orv::CUTTERClassId);
  // Taken before the step, because orphan points to a deleted object afterwards.
  const tag_t orphan_tag = orphan->GetTag();
  const tag_t old_tool = p.cam.oldTool({});
  K180_cam_convert();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old_tool));
  EXPECT_EQ(items_of(placed->GetTag()), (std::vector<Item>{{4126, ""}}));
  EXPECT_EQ(holder_tool->AskParent(), mct);
  EXPECT_EQ(zjhost::object_of_tag(orphan_tag), nullptr);
  EXPECT_TRUE(zjhost::cam::need_update());
}

// Every pool the step takes is given back; a failure to give one back reaches the
// caller, with the modes restored.
TEST(K180CamConvert, AFailureToGiveBackAPoolReachesTheCaller) {
  // Runs the step on a fresh part and returns its error code with the number of pools it gave
  // back. With a fault name the nth call of that function fails with code 5150. The checks on
  // update and on the map's flag are made for the failing runs too.
  const auto run = [](const char* fault, int nth) {
    zjhost::testing::reset();
    Part p;
    Orv::PARAM* group = p.cam.group(Orv::MILL_mthdClassId, p.cam.root(Orv::CAM_GROUP_METHOD));
    p.cam.items(group, {{2007, ""}});
    p.cam.operation(Orv::PMOP_pmClassId);
    CAM_session_ask_ParamMap()->SetAllowMapping(false);
    if (fault != nullptr) zjhost::faults().raise(fault, 5150, nth);
    zjhost::faults().count_calls(true);
    const int code = zjhost::testing::error_code(K180_cam_convert);
    auto counts = zjhost::faults().call_counts();
    // Indexing by a name that was not counted adds it with 0, so the counts are held in a copy
    // that is not const.
    const int deletes = counts["CMEM_private_delete_pool"];
    zjhost::faults().clear();
    EXPECT_TRUE(zjhost::cam::need_update());
    EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
    return std::make_pair(code, deletes);
  };
  // The run without a fault tells how many pools are given back; the loop then lets each of those
  // calls fail in turn. More than one is demanded, so that the failure is tried in more than one
  // place.
  const int deletes = run(nullptr, 0).second;
  ASSERT_GT(deletes, 1);
  for (int nth = 1; nth <= deletes; ++nth) EXPECT_EQ(run("CMEM_private_delete_pool", nth).first, 5150) << nth;
}

TEST(K180CamConvert, ObsoleteEntitiesAndExtraType51SubtypeOneGo) {
  Part p;
  const tag_t obsolete = p.cam.oldEntity(126);
  const tag_t first = p.cam.oldEntity(51, 1);
  const tag_t other = p.cam.oldEntity(51, 2);
  const tag_t second = p.cam.oldEntity(51, 1);
  const tag_t third = p.cam.oldEntity(51, 1);
  zjhost::cam::set_session_param_map(true);
  CAM_session_ask_ParamMap()->SetAllowMapping(false);
  // The journal is emptied and two host calls are watched, so that the comparison of the whole
  // call list below checks the order of the step.
  zjhost::journal().clear();
  zjhost::journal().watch("PARAM_set_need_update");
  zjhost::journal().watch("UPDATE_log_entity_to_delete");
  K180_cam_convert();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(obsolete));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(first));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(other));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(second));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(third));
  // The extra type-51 entities go with parameter update on.
  std::vector<std::string> lines;
  for (const auto& c : zjhost::journal().calls()) lines.push_back(c.line());
  EXPECT_EQ(lines, (std::vector<std::string>{"PARAM_set_need_update(false)",
                                             "UPDATE_log_entity_to_delete(" + std::to_string(obsolete) + ")",
                                             "PARAM_set_need_update(true)",
                                             "UPDATE_log_entity_to_delete(" + std::to_string(second) + ")",
                                             "UPDATE_log_entity_to_delete(" + std::to_string(third) + ")"}));
  EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
}

}  // namespace
