// The V16 to V17 CAM step: surface-contour, drilling and turning fixes, the wire-EDM
// conversion, mounting points, stock offsets and the removal of leftovers.
#include <gtest/gtest.h>

#include <string>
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

// Members are initialised in declaration order, and cam is built from b.workPart().part(), so b
// has to stay above cam.
struct Part {
  PartBuilder b;
  CamPartBuilder cam{b.workPart().part()};
};

// Filters the journal's PARAM::Set calls by object tag and index, both compared as decimal text,
// and returns argument 3, the value, in call order. Text values keep the quotes the journal puts
// around them.
std::vector<std::string> sets_of(tag_t object, int index) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object) && c.args.at(1) == std::to_string(index)) out.push_back(c.args.at(3));
  return out;
}

// The operation inherits 376 from its method, so the step has to give it a value of its own: first
// the text -999, then 3.5, which is the 5.0 held at 294 less the 1.5 held at 265.
TEST(K170CamFixScopr, AnInherited376BecomesTheOperationsOwnAfterThePlaceholder) {
  Part p;
  Orv::PARAM* method = p.cam.group(Orv::MILL_mthdClassId, p.cam.root(Orv::CAM_GROUP_METHOD));
  p.cam.lengthValue(method, 376, 1.0, 0);
  Orv::PARAM* op = p.cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, method);
  p.cam.lengthValue(op, 294, 5.0, 0).lengthValue(op, 265, 1.5, 0);
  Orv::PARAM* data = varnel::cam::param_of_tag(p.cam.data_of(op));
  Orv::PARAM* dpm = p.cam.object(Orv::DPMAMClassId, nullptr, 140);
  // The drive method is reached by two pointers, operation to data object and data object to dpm.
  // The subtype change from 140 to 110 checked below depends on both links.
  OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
  OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
  // Cleared after the fixture is built, so that sets_of sees what the step writes and none of the
  // values set up above.
  zjhost::journal().clear();
  K170_cam_fix_scopr(op);
  EXPECT_EQ(sets_of(op->GetTag(), 376), (std::vector<std::string>{"\"-999\"", "\"3.5\""}));
  EXPECT_EQ(op->AskState(294), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(RM_ask_entity_subtype(dpm->GetTag()), 110);

  // Here 376 is the operation's own from the start, so its 2.0 has to survive.
  Orv::PARAM* own = p.cam.operation(Orv::SCOPRClassId);
  p.cam.lengthValue(own, 376, 2.0, 0);
  K170_cam_fix_scopr(own);
  EXPECT_EQ(own->AskLength(376), 2.0);
}

// The parameter set's old block carries the input: integer 35 has to fall from 5 to 1, and real 13
// of 12.5 has to become the feed value. Index 17 is inherited from the drill method, so the
// operation needs a feed object of its own first; writing to the method's object would change a
// feed that is shared.
TEST(K170CamFixDrillingFeed, CyclesAreLimitedAndAnInheritedFeedIsMadeOwnBeforeItsValue) {
  Part p;
  Orv::PARAM* method = p.cam.group(Orv::DRILL_mthdClassId, p.cam.root(Orv::CAM_GROUP_METHOD));
  auto* feed = Orv::CPARAM_feed_valueFactory::object(p.cam.part());
  Orv::ParamValue v;
  v.kind = Orv::ParamKind::Object;
  v.tags = {feed->GetTag()};
  p.cam.value(method, 17, v);
  Orv::PARAM* op = p.cam.operation(Orv::OLDOPRClassId, Orv::OLDOPR_dataClassId, method);
  const tag_t pset = p.cam.parameterSet();
  p.cam.refersTo(op->GetTag(), pset);
  std::vector<int> ints(40, 0);
  std::vector<double> reals(40, 0.0);
  ints[35] = 5;
  ints[13] = 1;
  ints[3] = 2;
  reals[13] = 12.5;
  zjhost::cam::set_old_block(pset, 746, ints, reals);
  zjhost::journal().clear();
  K170_cam_fix_drilling_feed(op);
  int read_ints[kOldBlockInts];
  double read_reals[kOldBlockReals];
  int error = 0;
  et0746(&pset, read_ints, read_reals, &error);
  EXPECT_EQ(read_ints[35], 1);
  Orv::PARAM* own = op->AskObject(17);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, feed);
  EXPECT_EQ(op->AskState(17), Orv::PARAM_STATE_OWN);
  const auto values = zjhost::journal().calls_of("CPARAM_feed_value::SetFeedValue");
  // The size is asserted because values[0] is read next. A single call, on the operation's own
  // object, also shows that the method's feed got no value.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].args.at(0), std::to_string(own->GetTag()));
  EXPECT_EQ(values[0].args.at(3), "12.5");
}

// In mode 4 the angle is taken from 180, so 30 at 3501 becomes 150. The second pair has mode 1 at
// 2596 and keeps its 30 at 3601.
TEST(K170CamFixTurning, AnglesOfReverseModesAndSubOperations) {
  Part p;
  Orv::PARAM* rough = p.cam.operation(Orv::TROPRClassId);
  p.cam.intValue(rough, 2590, 4).realValue(rough, 3501, 30).intValue(rough, 2596, 1).realValue(rough, 3601, 30);
  K170_cam_fix_turning(rough, nullptr, 520);
  EXPECT_EQ(rough->AskReal(3501), 150);
  EXPECT_EQ(rough->AskReal(3601), 30);

  Orv::PARAM* teach = p.cam.operation(Orv::TTMOPRClassId, Orv::OLDOPR_dataClassId);
  Orv::PARAM* data = varnel::cam::param_of_tag(p.cam.data_of(teach));
  struct Sub {
    int mode, a1809, a1816;
    double expected;
  };
  // Mode 4 looks at 1809 and mode 5 at 1816: where that value is 4, the angle 10 becomes 180 - 10
  // = 170. The third row has its 4 at the index mode 4 does not look at, and the fourth has mode
  // 6, so both keep 10.
  const Sub subs[] = {{4, 4, 0, 170}, {5, 0, 4, 170}, {4, 0, 4, 10}, {6, 4, 4, 10}};
  std::vector<Orv::PARAM*> made;
  for (const Sub& s : subs) {
    Orv::PARAM* sub = p.cam.object(Orv::OPRClassId);
    p.cam.intValue(sub, 3210, s.mode).intValue(sub, 1809, s.a1809).intValue(sub, 1816, s.a1816).realValue(sub, 1406, 10);
    // The member list and made are filled in the order of subs, so that index i pairs a result
    // with its expectation below.
    teach->members_.push_back(sub->GetTag());
    made.push_back(sub);
  }
  K170_cam_fix_turning(teach, data, 510);
  // The operation and its data object both end with subtype 530, although the type passed in is
  // 510.
  EXPECT_EQ(RM_ask_entity_subtype(teach->GetTag()), 530);
  EXPECT_EQ(RM_ask_entity_subtype(data->GetTag()), 530);
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->AskReal(1406), subs[i].expected) << i;
}

// A wire-EDM operation of a kind with its data object and geometry group G of a class.
struct Wedm {
  Orv::PARAM* op = nullptr;
  Orv::PARAM* data = nullptr;
  // The geometry group that holds op. A conversion may delete it, so a test that needs its tag
  // afterwards has to take the tag first.
  Orv::PARAM* group = nullptr;
  tag_t data_tag = NULL_TAG;
};
// Makes a wire-EDM operation that belongs to four groups: it is created under the program root,
// then added to the geometry group, the method root and the machine root. Without a group_parent
// the geometry group hangs under the geometry root.
Wedm wedm(Part& p, int kind, Orv::OM::ClassId group_class, Orv::PARAM* group_parent = nullptr) {
  Wedm w;
  Orv::PARAM* program = p.cam.root(Orv::CAM_GROUP_PROGRAM);
  if (group_parent == nullptr) group_parent = p.cam.root(Orv::CAM_GROUP_GEOMETRY);
  w.group = p.cam.group(group_class, group_parent);
  w.op = p.cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, program);
  w.group->Add(2, w.op);
  p.cam.root(Orv::CAM_GROUP_METHOD)->Add(2, w.op);
  p.cam.root(Orv::CAM_GROUP_MACHINE)->Add(2, w.op);
  w.data_tag = p.cam.data_of(w.op);
  w.data = varnel::cam::param_of_tag(w.data_tag);
  // The result of AskGroupOfKind is dereferenced for kinds 0 to 3, so the Add calls have to come
  // first. The data object then names the same four groups as the operation.
  for (int k = 0; k < 4; ++k) w.data->groups_[k] = w.op->AskGroupOfKind(k)->GetTag();
  p.cam.intValue(w.op, zjhost::cam::kWedmKindIndex, kind);
  return w;
}

// The cutoff flag on the group makes the conversion add a copy of kind 8 behind the operation,
// linked to it and in the same program group. In the group's item list 4053 gives way to the two
// codes 4120 and 4054, and its neighbours 7 and 9 keep their places around them.
TEST(K170CamConvertWedm, AKindFourCutoffGetsItsTrimFinishAndItem4120Once) {
  Part p;
  Wedm w = wedm(p, 4, Orv::WEDM_extClassId);
  p.cam.intValue(w.group, zjhost::cam::kWedmCutoffIndex, 1).textValue(w.op, 105, "tool").textValue(w.op, 106, "note");
  p.cam.storedItems(w.group->GetTag(), {7, 4053, 9}, {});
  // The operation itself takes the plain name, so the name of the new one has to end in _1.
  Orv::OM::UserObjectName::Set(w.op->GetTag(), "EXTERNAL_TRIM_FINISH");
  EXPECT_TRUE(K170_cam_convert_wedm(w.data_tag));
  Orv::PARAM** members = nullptr;
  int count = 0;
  w.group->AskMembers(&members, &count);
  ASSERT_EQ(count, 2);
  Orv::PARAM* trim = members[1];
  // Frees the array alone; the operations it pointed to live on, so trim stays usable.
  SM_free(members);
  EXPECT_EQ(WEOP__ask_wedm_kind(trim), 8);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(trim->GetTag()), "EXTERNAL_TRIM_FINISH_1");
  char text[CAM_ITEM_TEXT_SIZE];
  trim->AskText(105, text);
  EXPECT_STREQ(text, "tool");
  EXPECT_EQ(trim->linked_to_, w.op->GetTag());
  EXPECT_EQ(trim->AskGroupOfKind(Orv::CAM_GROUP_PROGRAM), w.op->AskGroupOfKind(Orv::CAM_GROUP_PROGRAM));
  int n = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(w.group->GetTag(), &n, &items);
  std::vector<int> codes;
  for (int i = 0; i < n; ++i) codes.push_back(items[i].code);
  SM_free(items);
  EXPECT_EQ(codes, (std::vector<int>{7, 4120, 4054, 9}));
  // A finished conversion leaves -5877 at length 918 of the data object; the open-group test
  // expects the same value.
  EXPECT_EQ(w.data->AskLength(918), -5877);
  // The marker ends a second run at once.
  zjhost::journal().clear();
  EXPECT_FALSE(K170_cam_convert_wedm(w.data_tag));
  EXPECT_TRUE(zjhost::journal().calls_of("PARAM::CopyOperation").empty());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// The group already holds an operation of kind 8, which ends K170_cam_convert early. What is left
// undone shows it: the empty type-14 entity is not logged for deletion and the mounting group gets
// no 3421. Update and the map's flag have to be on again in spite of the early end.
TEST(K170CamConvert, AnExistingTrimFinishEndsTheStepWithTheModesRestored) {
  Part p;
  Wedm w = wedm(p, 4, Orv::WEDM_extClassId);
  p.cam.intValue(w.group, zjhost::cam::kWedmCutoffIndex, 1);
  Orv::PARAM* trim = p.cam.operation(Orv::WEOPClassId, 0, w.group);
  p.cam.intValue(trim, zjhost::cam::kWedmKindIndex, 8);
  Orv::PARAM* mounting = p.cam.object(Orv::NCGEOMClassId, nullptr, 50);
  p.cam.intValue(mounting, 3400, 0);
  const tag_t empty14 = p.cam.oldEntity(14);
  zjhost::cam::set_session_param_map(true);
  K170_cam_convert();
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(empty14));  // steps 4 to 6 left out
  EXPECT_EQ(mounting->AskState(3421), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// The list at 968 runs parallel to the tabs at 955: a null tag gives 1 and a present one 0, so
// (entity, null, entity) becomes (0, 1, 0).
TEST(K170CamConvertWedm, TabsMarkTheirNullTags) {
  Part p;
  Wedm w = wedm(p, 1, Orv::WEDM_intClassId);
  p.cam.intValue(w.group, zjhost::cam::kWedmTabsIndex, 3).intValue(w.group, zjhost::cam::kWedmBackburnIndex, 1);
  Orv::ParamValue tabs;
  tabs.kind = Orv::ParamKind::TagList;
  tabs.tags = {p.cam.oldEntity(2), NULL_TAG, p.cam.oldEntity(2)};
  p.cam.value(w.group, 955, tabs);
  EXPECT_TRUE(K170_cam_convert_wedm(w.data_tag));
  int n = 0;
  int* open = nullptr;
  w.group->AskIntList(968, &n, &open);
  EXPECT_EQ(std::vector<int>(open, open + n), (std::vector<int>{0, 1, 0}));
  SM_free(open);
}

TEST(K170CamConvertWedm, AnOpenGroupGivesItsValuesToTheDataAndGoesWhenEmpty) {
  Part p;
  // Types 3, 6 and 16 go with the int, real and length values set below; 99 is a type the
  // conversion does not handle, which brings the note checked further down. The comma joins both
  // declarations into one loop body, so the group side and the data side learn the same indexes.
  for (auto [index, type] : std::vector<std::pair<int, int>>{{920, 3}, {921, 6}, {922, 16}, {923, 99}, {930, 3}})
    zjhost::cam::declare_index(Orv::NCGEOMClassId, index, type), zjhost::cam::declare_index(Orv::OPR_dataClassId, index, type);
  Orv::PARAM* outer = p.cam.group(Orv::WEDM_extClassId, p.cam.root(Orv::CAM_GROUP_GEOMETRY));
  Wedm w = wedm(p, 3, Orv::WEDM_openClassId, outer);
  p.cam.intValue(w.group, 920, 7).realValue(w.group, 921, 0.5).lengthValue(w.group, 922, 2.0, 0);
  // 920 is held on both sides, 7 on the group and 9 on the data object, so it shows which of the
  // two wins.
  p.cam.intValue(w.group, 923, 1).intValue(w.data, 920, 9);
  // 930 has to end at 6 - 2 = 4, the 2 being the finish passes of the same outer group.
  p.cam.intValue(outer, 930, 6).intValue(outer, zjhost::cam::kWedmFinishPassesIndex, 2);
  // Taken ahead of the conversion, which deletes the group; w.group must not be followed after
  // that.
  const tag_t group_tag = w.group->GetTag();
  zjhost::clear_system_log();
  EXPECT_TRUE(K170_cam_convert_wedm(w.data_tag));
  EXPECT_EQ(w.data->AskInt(920), 9);  // its own value stays
  EXPECT_EQ(w.data->AskReal(921), 0.5);
  EXPECT_EQ(w.data->AskLength(922), 2.0);
  bool noted = false;
  for (const auto& n : zjhost::notes()) noted = noted || n.text == "Unexpected param att type.";
  EXPECT_TRUE(noted);
  EXPECT_EQ(zjhost::object_of_tag(group_tag), nullptr);  // emptied and deleted
  EXPECT_EQ(w.op->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY), outer);
  EXPECT_EQ(outer->AskInt(930), 4);  // passes fixed on the remembered parent
  EXPECT_EQ(w.data->AskLength(918), -5877);
}

// Only the operations the geometry group holds move to its parent: another operation of
// the data entity's list that hangs in a geometry group of its own stays there.
TEST(K170CamConvertWedm, OnlyTheGroupsOwnOperationsMoveToItsParent) {
  Part p;
  Orv::PARAM* outer = p.cam.group(Orv::WEDM_extClassId, p.cam.root(Orv::CAM_GROUP_GEOMETRY));
  Wedm w = wedm(p, 2, Orv::WEDM_nocoreClassId, outer);
  // This group hangs under the same outer group, so an operation moved by mistake would turn up in
  // outer. The operation other is in the data entity's list through uses but is no member of
  // w.group, and membership decides the move.
  Orv::PARAM* elsewhere = p.cam.group(Orv::WEDM_extClassId, outer);
  Orv::PARAM* other = p.cam.operation(Orv::WEOPClassId, 0, p.cam.root(Orv::CAM_GROUP_PROGRAM));
  elsewhere->Add(2, other);
  p.cam.uses(w.data_tag, other);
  const tag_t group_tag = w.group->GetTag();
  EXPECT_TRUE(K170_cam_convert_wedm(w.data_tag));
  EXPECT_EQ(w.op->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY), outer);
  EXPECT_EQ(other->AskGroupOfKind(Orv::CAM_GROUP_GEOMETRY), elsewhere);
  EXPECT_EQ(zjhost::object_of_tag(group_tag), nullptr);  // emptied and deleted
}

// The point lies at the origin of the system at 59, moved by the length at 3401 along the first
// row of the matrix: (1, 0, 0) + 4 * (0, 1, 0) = (1, 4, 0). Afterwards 3420 holds the point, 3421
// is 1 and the length is dropped.
TEST(K170CamFixMountingPoint, APointOnTheSpindleAxisOrTheAssertion) {
  Part p;
  const double origin[3] = {1, 0, 0}, matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  Orv::ParamValue csys;
  csys.kind = Orv::ParamKind::Tag;
  csys.tags = {ES_create_csys(origin, matrix)};
  Orv::PARAM* group = p.cam.object(Orv::NCGEOMClassId, nullptr, 50);
  p.cam.value(group, 59, csys).intValue(group, 3400, 1).lengthValue(group, 3401, 4.0, 0);
  K170_cam_fix_mounting_point(group->GetTag());
  EXPECT_EQ(group->AskInt(3421), 1);
  double xyz[3];
  ES_ask_coordinates_of_point(group->AskTag(3420), xyz);
  EXPECT_EQ(xyz[0], 1);
  EXPECT_EQ(xyz[1], 4);
  EXPECT_EQ(group->AskState(3401), Orv::PARAM_STATE_NONE);

  Orv::PARAM* failing = p.cam.object(Orv::NCGEOMClassId, nullptr, 50);
  p.cam.intValue(failing, 3400, 0);
  zjhost::set_strict(false);
  // A global setting, raised for the one call and put back right after it, so that later tests do
  // not run with it.
  MACH__checking_level = 1;
  // Makes the creation of the point report failure. The step then records its assertion and still
  // writes 3420, with a null tag.
  zjhost::faults().status("ES_create_point_condemned", 0);
  K170_cam_fix_mounting_point(failing->GetTag());
  MACH__checking_level = 0;
  ASSERT_FALSE(zjhost::assertions().empty());
  EXPECT_EQ(zjhost::assertions().back().text, "WORKPIECE_MOUNTING_POINT_CREATION_FAILED_IN_PART_CONVERSION");
  EXPECT_EQ(failing->AskState(3420), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(failing->AskTag(3420), NULL_TAG);
}

// An empty type-14 entity goes, while one with a record stays. Of the two type-51 entities of
// subtype 1, the first stays and the second goes. The UDMOP_data object is there for its subtype,
// which becomes 800.
TEST(K170CamConvert, LeftoversGoAfterUpdateIsBackOn) {
  Part p;
  const tag_t empty14 = p.cam.oldEntity(14);
  const tag_t full14 = p.cam.oldEntity(14);
  int code = rtc(174), one = 1, value = 1;
  rm202(&full14, &code, &one, &value);
  const tag_t first51 = p.cam.oldEntity(51, 1);
  const tag_t second51 = p.cam.oldEntity(51, 1);
  Orv::PARAM* data = p.cam.object(Orv::UDMOP_dataClassId);
  K170_cam_convert();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(empty14));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(full14));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(first51));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(second51));
  EXPECT_EQ(RM_ask_entity_subtype(data->GetTag()), 800);
}

}  // namespace
