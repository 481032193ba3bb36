// The QJ3 -> QJ4 step of CAM data: its routines on milling data, turning, cavity-milling
// operations and feature-machining geometry.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Items = std::vector<int>;
using cam_test::codes_of;
using Strings = std::vector<std::string>;

// Returns what was written to one object, as "index=value" strings in call order. In a journaled
// PARAM::Set, argument 0 is the object tag, 1 the index and 3 the value. The journal keeps calls
// until it is cleared, so a test clears it after building its part and before running the
// routines; otherwise earlier writes would be counted too.
Strings sets(tag_t object) {
  Strings out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object)) {
      std::string v = c.args.at(3);
      // Text values stand in double quotes in the journal. One pair is taken off, so "temp"
      // becomes temp and a quoted empty text becomes nothing, which gives "5225=". The size check
      // keeps a lone quote from being cut as if it were a pair.
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(c.args.at(1) + "=" + v);
    }
  return out;
}

// Fixture with a part of version 41 and a CAM builder on it. The builder member is declared after
// the part builder, so it is destroyed first. The CAM builder is made in SetUp because it needs
// the part that b has set up by then.
struct Qj4 : ::testing::Test {
  PartBuilder b;
  std::unique_ptr<CamPartBuilder> cam;
  void SetUp() override {
    b.workPart().version(41);
    cam = std::make_unique<CamPartBuilder>(b.part());
  }
  Orv::PARAM* op(Orv::OM::ClassId cls) {
    return cam->operation(cls, Orv::OPR_dataClassId, cam->root(Orv::CAM_GROUP_PROGRAM));
  }
};

// Checks the item renumbering of both turning kinds on one part. The operations are made first and
// their data tags kept; after the single build, each tag is converted by the routine of its kind
// and its codes are compared in order.
TEST_F(Qj4, TurningDialogItemsTakeTheirNewCodes) {
  struct Case {
    bool tcd;
    Items before, after;
  };
  // In the first row 1 and 8 stay, while 0, 7, 2 and 3 become 6013, 6021, 6014 and 6017 in place.
  // The rows with tcd set also change the order: {1000, 5, 10} ends as {11, 1000, 5}. The last row
  // must come out as it went in, so a second conversion does no harm.
  const std::vector<Case> cases = {
      {false, {1, 8, 0, 7, 2, 3}, {1, 8, 6013, 6021, 6014, 6017}},
      {true, {1010, 0, 4, 1000, 1000}, {1010, 11, 1000, 12, 1000}},
      {true, {1000, 5, 10}, {11, 1000, 5}},
      {true, {0, 11, 4}, {0, 11, 4}},  // already converted
  };
  std::vector<tag_t> data;
  for (const Case& c : cases) {
    Orv::PARAM* o = op(c.tcd ? Orv::TCDOPRClassId : Orv::TFOPRClassId);
    std::vector<std::pair<int, std::string>> items;
    for (int code : c.before) items.emplace_back(code, "");
    // The items are put on the operation's data object, not on the operation, because the
    // conversion routines are given the data tag.
    cam->items(dynamic_cast<Orv::PARAM*>(TAG_ask_pointer_of_tag(cam->data_of(o))), items);
    data.push_back(cam->data_of(o));
  }
  b.build();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // The tcdopr routine wants the parameter object together with its tag, the tfopr routine just
    // the tag; the object is looked up from the tag after the build.
    Orv::PARAM* o = varnel::cam::kqj_param_of(data[i]);
    if (cases[i].tcd)
      varnel::cam::KQJ4_cam_convert_tcdopr(o, data[i]);
    else
      varnel::cam::KQJ4_cam_remap_tfopr_items(data[i]);
    EXPECT_EQ(codes_of(data[i]), cases[i].after);
  }
  // The routines may take memory pools while they rewrite the lists; none may be left when they
  // have returned.
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// Runs the turning parameter routines one after the other on several objects and reads the journal
// for the exact writes. The order of the calls matters for the rough operation, whose writes are
// compared as one sequence.
TEST_F(Qj4, TurningParametersFollowTheirOldSettings) {
  Orv::PARAM* rough = op(Orv::TROPRClassId);
  cam->intValue(rough, 2800, 5).intValue(rough, 2713, 1).intValue(rough, 2700, 4).intValue(rough, 30, 2);
  cam->lengthValue(rough, 3535, 0.0, 0).lengthValue(rough, 2636, 1.5, 0).realValue(rough, 2662, 0.25);
  cam->intValue(rough, 2663, 3);
  Orv::PARAM* parent = cam->group(Orv::TURN_mthdClassId, cam->root(Orv::CAM_GROUP_METHOD));
  cam->intValue(parent, 30, 4);
  // This operation has no value 30 of its own. It reads 4 from its parent, and the increment must
  // write 5 on the operation itself, leaving the parent alone.
  Orv::PARAM* inherits = op(Orv::TTDOPRClassId);
  inherits->SetParent(parent);
  Orv::PARAM* highest = op(Orv::TROPRClassId);  // a count at the top of the range stays there
  // Adding one to INT_MAX would overflow an int, so the value is held at 2147483647. It is still
  // written, which is why one entry is expected for it.
  cam->intValue(highest, 30, INT_MAX);
  Orv::PARAM* tcd = op(Orv::TCDOPRClassId);
  cam->intValue(tcd, 2955, 2);
  Orv::PARAM* data = cam->object(Orv::PMOP_cv_dataClassId);
  cam->intValue(data, 300, 9).intValue(data, 277, 2).intValue(data, 390, 2).intValue(data, 454, 0);
  b.build();
  zjhost::journal().clear();
  using namespace varnel::cam;
  KQJ4_cam_convert_tropr_params(rough);
  KQJ4_cam_increment_param_30(rough);
  KQJ4_cam_copy_length_3535(rough);
  KQJ4_cam_copy_tropr_pairs(rough);
  KQJ4_cam_increment_param_30(inherits);
  KQJ4_cam_increment_param_30(highest);
  // A null data tag is accepted here: the parameter part still runs and turns the 2955 value 2
  // into 2952 = 9.
  KQJ4_cam_convert_tcdopr(tcd, NULL_TAG);
  KQJ4_cam_convert_data_454(data);
  const Strings rough_sets = sets(rough->ask_tag());
  // The next check takes the first seven writes by iterator, which needs at least seven to be
  // there. Writes after the seventh are left open, so more copied pairs would not fail this test.
  ASSERT_GE(rough_sets.size(), 7u);
  // The writes follow the calls: three from the parameter conversion, then 30 raised from 2 to 3,
  // then 3535 taken from 2636 (1.5) in place of its own 0, then the pair 2662 and 2663 copied to
  // 3710 and 3711.
  EXPECT_EQ(Strings(rough_sets.begin(), rough_sets.begin() + 7),
            (Strings{"2784=3", "2787=4", "2770=2", "30=3", "3535=1.5", "3710=0.25", "3711=3"}));
  EXPECT_EQ(sets(inherits->ask_tag()), (Strings{"30=5"}));
  EXPECT_EQ(sets(highest->ask_tag()), (Strings{"30=2147483647"}));
  EXPECT_EQ(sets(tcd->ask_tag()), (Strings{"2952=9"}));
  EXPECT_EQ(sets(data->ask_tag()), (Strings{"454=1", "456=20"}));
}

// Item 4099 goes to the front of the list, ahead of 4089, which stays but loses its text; the
// unrelated item 7 keeps its place. Two items therefore become three. The same test checks that
// the feature geometry loses its text list.
TEST_F(Qj4, CavityMillsGetTheirItem4099AndFeatureGeometryIsEmptied) {
  Orv::PARAM* cavity = op(Orv::PMOP_cvClassId);
  cam->items(cavity, {{4089, "Cut Levels"}, {7, ""}});
  Orv::PARAM* area = cam->group(Orv::MILL_areaClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  // The value 3006 sits on the mill area, and the area is made a supplier of the operation, so the
  // operation gets it from there and not from a value of its own.
  cam->intValue(area, 3006, 1).supplier(cavity, area);
  Orv::PARAM* fbm = cam->group(Orv::FBM_geomClassId, cam->root(Orv::CAM_GROUP_GEOMETRY));
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_convert_cavity_mill(cavity->ask_tag(), cam->data_of(cavity));
  varnel::cam::KQJ4_cam_reset_fbm_geometry(fbm->ask_tag());
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(cavity->ask_tag(), &count, &items);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(items[0].code, 4099);
  EXPECT_EQ(items[1].code, 4089);
  EXPECT_STREQ(items[1].text, "");
  EXPECT_EQ(items[2].code, 7);
  SM_free(items);
  EXPECT_EQ(zjhost::cam::conversion_attributes(cavity->ask_tag()), (std::vector<int>{170}));
  // Two writes are expected on 5225, first a filler text and then the empty one, in this order;
  // the end state is an empty list.
  EXPECT_EQ(sets(fbm->ask_tag()), (Strings{"5225=temp", "5225="}));
  EXPECT_TRUE(dynamic_cast<Orv::FBM_geom*>(fbm)->text_list_.empty());
}

// The first kind-5 geometry list of a cavity mill's data: each of its kind-5 records
// sets 3006 to the list's geometry when the record holds an entity, else to none.
TEST_F(Qj4, CavityMillBoundaryTagIsTheGeometryOfItsFirstKind5List) {
  // Both passes work on the part of the fixture, each with a new operation and new geometry, so
  // nothing from the first pass is looked at in the second.
  for (bool holds_entity : {true, false}) {
    SCOPED_TRACE(holds_entity);
    Orv::PARAM* cavity = op(Orv::PMOP_cvClassId);
    tag_t data = cam->data_of(cavity);
    tag_t geometry = cam->oldEntity(RM_TYPE_CAM_GEOMETRY, 5);
    tag_t member = cam->oldEntity(RM_TYPE_CAM_GEOMETRY, 1);
    zjhost::cam::add_geom_list_record(geometry, holds_entity ? member : NULL_TAG, 5, 1);
    tag_t later = cam->oldEntity(RM_TYPE_CAM_GEOMETRY, 5);  // a second kind-5 list: not looked at
    zjhost::cam::add_geom_list_record(later, member, 5, 1);
    // The order of the two et0103 calls decides which list counts as the first: `geometry` is
    // attached before `later`. Swapping them would make the expected tag wrong.
    int kind = 5;
    et0103(&data, &geometry, &kind);
    et0103(&data, &later, &kind);
    b.build();
    varnel::cam::KQJ4_cam_convert_cavity_mill(cavity->ask_tag(), data);
    Orv::PARAM* data_object = varnel::cam::kqj_param_of(data);
    // The state must be own in both passes. A record without an entity therefore leads to a null
    // tag written on purpose, not to an index that is left unset.
    EXPECT_EQ(data_object->AskState(3006), Orv::PARAM_STATE_OWN);
    EXPECT_EQ(data_object->AskTag(3006), holds_entity ? geometry : NULL_TAG);
  }
}

// The routine gets the part and finds the parameter objects itself, an operation as well as a
// tool. Indexes marked invalid end with no state, and their unmarked neighbours keep their own
// value.
TEST_F(Qj4, InvalidIndexesAreResetOnEveryParameterObject) {
  Orv::PARAM* rough = op(Orv::TROPRClassId);
  cam->intValue(rough, 10, 1).intValue(rough, 11, 2).intValue(rough, 12, 3);
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 1);
  cam->realValue(tool, 5, 2.5).realValue(tool, 6, 1.0);
  b.build();
  zjhost::cam::set_invalid_indexes(rough->ask_tag(), {10, 12});
  zjhost::cam::set_invalid_indexes(tool->ask_tag(), {5});
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_remove_invalid_indices(b.part());
  constexpr int kNone = Orv::PARAM_STATE_NONE, kOwn = Orv::PARAM_STATE_OWN;
  EXPECT_EQ((Items{rough->AskState(10), rough->AskState(11), rough->AskState(12)}), (Items{kNone, kOwn, kNone}));
  EXPECT_EQ((Items{tool->AskState(5), tool->AskState(6)}), (Items{kNone, kOwn}));
  // Two marked indexes on the operation and one on the tool make three resets, so the valid
  // indexes 11 and 6 are not reset and written again.
  EXPECT_EQ(zjhost::journal().calls_of("PARAM::Reset").size(), 3u);
}

TEST_F(Qj4, TurningToolsLoseReal1074WhenAnOperationCutsWithTheirFaceAngles) {
  struct Case {
    int type;
    bool flag_1070;
    double value_1074;
    Orv::OM::ClassId op_class;
    int value_2760, value_2762;
    bool reset;
  };
  // The first two rows meet all conditions: tool type 3 or 4, 1070 off, a 1074 value clearly away
  // from zero of either sign, and a turning operation with a non-zero 2760 or 2762. The other five
  // spoil one condition each. The value 1e-11 counts as zero.
  const Case cases[] = {
      {4, false, 0.5, Orv::TROPRClassId, 1, 0, true},   {3, false, -0.5, Orv::TFOPRClassId, 0, 2, true},
      {5, false, 0.5, Orv::TROPRClassId, 1, 0, false},  {4, true, 0.5, Orv::TROPRClassId, 1, 0, false},
      {4, false, 1e-11, Orv::TROPRClassId, 1, 0, false}, {4, false, 0.5, Orv::PMOP_cvClassId, 1, 1, false},
      {4, false, 0.5, Orv::TROPRClassId, 0, 0, false},
  };
  std::vector<Orv::PARAM*> tools;
  for (const Case& c : cases) {
    Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), c.type);
    cam->realValue(tool, 1074, c.value_1074);
    // Index 1070 is written just for a true flag, so the other rows test a tool on which it is
    // absent.
    if (c.flag_1070) cam->value(tool, 1070, {Orv::ParamKind::Logical, 0, {}, {1}, {}, ""});
    Orv::PARAM* user = cam->operation(c.op_class, Orv::OPR_dataClassId, tool);
    cam->intValue(user, 2760, c.value_2760).intValue(user, 2762, c.value_2762);
    tools.push_back(tool);
  }
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_reset_turning_tool_1074(b.part());
  // An empty list means no write at all on the tool, so writing the old value back would also
  // fail.
  for (std::size_t i = 0; i < tools.size(); ++i)
    EXPECT_EQ(sets(tools[i]->ask_tag()), cases[i].reset ? Strings{"1074=0"} : Strings{}) << "case " << i;
}

// Reads a tag list into a vector and frees the host's array. With a count of zero the range is
// empty, so an object without the list gives an empty vector.
std::vector<tag_t> tags_of(const Orv::PARAM* object, int index) {
  int count = 0;
  tag_t* tags = nullptr;
  object->AskTagList(index, &count, &tags);
  std::vector<tag_t> out(tags, tags + count);
  SM_free(tags);
  return out;
}

// Checks which tracking points of a tool end up in index 1061 of the operation that uses it, and
// in which order, and beside that the item fix on the tools themselves.
TEST_F(Qj4, TurningOperationsTakeTheTrackingPointsOfTheirTool) {
  // Marks an index that is not to be written at all, so that a missing value can be told from a
  // stored 0.
  constexpr int kNo = -1;  // no value
  struct Case {
    int type, subtype, value_1132, points;
    Orv::OM::ClassId op_class;
    int value_2683, value_2685;
    Items expected;  // positions in the tool's tracking points
  };
  // For type 4 and subtype 0, 1132 = 1 gives both points, the second one first when 2683 is 1;
  // 1132 = 2 gives the second, or the single one there is. For type 9, 2685 counts from one: 3
  // picks position 2, while 7, 0 or no value fall back to position 0. Tool type 1 and a cavity
  // mill give an empty list.
  const Case cases[] = {
      {4, 0, 1, 2, Orv::TROPRClassId, 1, kNo, {1, 0}},   {4, 0, 1, 2, Orv::TROPRClassId, 0, kNo, {0, 1}},
      {4, 0, 1, 2, Orv::TFOPRClassId, kNo, kNo, {0, 1}}, {4, 0, 1, 1, Orv::TROPRClassId, 1, kNo, {0}},
      {4, 0, 2, 2, Orv::TROPRClassId, kNo, kNo, {1}},    {4, 0, 2, 1, Orv::TROPRClassId, kNo, kNo, {0}},
      {4, 0, 0, 2, Orv::TROPRClassId, 1, kNo, {0}},      {4, 0, kNo, 2, Orv::TROPRClassId, 1, kNo, {0}},
      {4, 3, 1, 2, Orv::TROPRClassId, 1, kNo, {0}},      {5, 0, 1, 2, Orv::TROPRClassId, 1, kNo, {0}},
      {9, 0, kNo, 3, Orv::TROPRClassId, kNo, 3, {2}},    {9, 0, kNo, 3, Orv::TROPRClassId, kNo, 7, {0}},
      {9, 0, kNo, 3, Orv::TROPRClassId, kNo, 0, {0}},    {9, 0, kNo, 3, Orv::TROPRClassId, kNo, kNo, {0}},
      {1, 0, 1, 2, Orv::TROPRClassId, 1, kNo, {}},       {4, 0, 1, 2, Orv::PMOP_cvClassId, 1, kNo, {}},
  };
  struct Made {
    Orv::PARAM* op;
    std::vector<tag_t> points;
  };
  std::vector<Made> made;
  for (const Case& c : cases) {
    Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), c.type);
    cam->intValue(tool, zjhost::cam::kToolSubtypeIndex, c.subtype);
    if (c.value_1132 != kNo) cam->intValue(tool, 1132, c.value_1132);
    Orv::PARAM* user = cam->operation(c.op_class, Orv::OPR_dataClassId, tool);
    if (c.value_2683 != kNo) cam->intValue(user, 2683, c.value_2683);
    if (c.value_2685 != kNo) cam->intValue(user, 2685, c.value_2685);
    std::vector<tag_t> points;
    for (int i = 0; i < c.points; ++i) points.push_back(cam->oldEntity(178));
    zjhost::cam::set_turn_tracking_points(tool->ask_tag(), points);
    made.push_back({user, points});
  }
  // A tool that already has 1060 counts as done: no initialisation call is made for it and its
  // item 8087 keeps its code.
  Orv::PARAM* ready = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 4);
  cam->value(ready, 1060, {Orv::ParamKind::TagList, 0, {}, {}, {cam->oldEntity(178)}, ""});
  cam->items(ready, {{8087, ""}});
  // This tool has no 1060. Items 8087 and 8088 both become 8086, which leaves the code twice in
  // the list, and item 5 is untouched.
  Orv::PARAM* turning = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 3);
  cam->items(turning, {{8087, "a"}, {8088, ""}, {5, ""}});
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_init_turning_tracking_points(b.part());
  for (std::size_t i = 0; i < made.size(); ++i) {
    std::vector<tag_t> expected;
    for (int position : cases[i].expected) expected.push_back(made[i].points.at(static_cast<std::size_t>(position)));
    EXPECT_EQ(tags_of(made[i].op, 1061), expected) << "case " << i;
  }
  EXPECT_EQ(codes_of(turning->ask_tag()), (Items{8086, 8086, 5}));
  EXPECT_EQ(codes_of(ready->ask_tag()), (Items{8087}));
  for (const auto& c : zjhost::journal().calls_of("CUTTER__turn_init_tracking_points"))
    EXPECT_NE(c.args.at(0), std::to_string(ready->ask_tag()));
  // One call for each of the 16 case tools and one for `turning`, 17 in all; `ready` adds none.
  EXPECT_EQ(zjhost::journal().calls_of("CUTTER__turn_init_tracking_points").size(), made.size() + 1);
}

// Gives the tags of the refreshed objects in call order, so that a test can compare the order of
// the walk and not just its members.
std::vector<std::string> refreshed() {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Refresh")) out.push_back(c.args.at(0));
  return out;
}

TEST_F(Qj4, EveryObjectOfTheSetupTreeIsUpdatedRootFirst) {
  // Nothing has asked the builder for a root at this point. The routine must return without
  // refreshing anything instead of failing on the absent setup.
  varnel::cam::KQJ4_cam_update_setup_tree(b.part());
  EXPECT_TRUE(refreshed().empty());  // no setup yet

  Orv::PARAM* program = cam->root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* group = cam->group(Orv::NCTASKClassId, program);
  Orv::PARAM* drill = cam->operation(Orv::PMOP_cvClassId, Orv::OPR_dataClassId, group);
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 1);
  b.build();
  zjhost::journal().clear();
  varnel::cam::KQJ4_cam_update_setup_tree(b.part());
  auto t = [](const Orv::PARAM* p) { return std::to_string(p->ask_tag()); };
  // The walk goes down one tree before the next: the program root, its group and the operation in
  // it, then the method, geometry and machine roots, the last followed by its tool. A parent comes
  // before its members.
  EXPECT_EQ(refreshed(), (std::vector<std::string>{t(program), t(group), t(drill), t(cam->root(Orv::CAM_GROUP_METHOD)),
                                                   t(cam->root(Orv::CAM_GROUP_GEOMETRY)),
                                                   t(cam->root(Orv::CAM_GROUP_MACHINE)), t(tool)}));
}

}  // namespace
