// The QJ7.5 fixes of operations: surface-contour drive codes, wire-EDM group-edit items
// and length lists, teach-mode items and sub-operations, turning tracking settings,
// cavity-mill percentages and surface-contouring items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cam_objects/kqj7_cam.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Items = std::vector<int>;
using cam_test::codes_of;
using cam_test::list_of;

// Calls CAM conversion functions directly on objects built in memory and compares the item codes,
// parameters and errors they leave. Each test starts from a new part of version 47: objects come
// from object(), their old state is written through the builder, and the result is read back from
// the converted object. The flow-cut tests share one starting state, an operation linked through
// its data object to an FCUT object.
struct Qj75 : ::testing::Test {
  PartBuilder pb;
  // Created in SetUp because it needs the part of pb; as the later member it is also destroyed
  // before pb.
  std::unique_ptr<CamPartBuilder> cam;
  void SetUp() override {
    pb.workPart().version(47);
    cam = std::make_unique<CamPartBuilder>(pb.part());
  }
  Orv::PARAM* object(Orv::OM::ClassId cls) { return cam->object(cls); }
};

// In the wire EDM row 2024 becomes 2029 and 2031, 5 stays between, and 4034 becomes 2009 and 2010.
// In the surface contour row {3, 8, 2, 3} ends as {4037, 8}: the first 3 is replaced where it
// stands, while 2 and the repeated 3 leave nothing. A TOPR object keeps its 1, so the teach-mode
// fix goes by class.
TEST_F(Qj75, ItemListsOfTeachModeWireEdmAndSurfaceContours) {
  struct Case {
    const char* what;
    Orv::OM::ClassId cls;
    void (*fix)(Orv::PARAM*);
    Items in, out;
  } cases[] = {
      {"teach mode", Orv::TTMOPRClassId, varnel::cam::KQJ7_cam_convert_teach_mode_items, {1, 0, 2},
       {4207, 6027, 2001, 2009, 2010}},
      {"teach mode group edit", Orv::TTMOPRClassId, varnel::cam::KQJ7_cam_convert_teach_mode_items, {7, 2024},
       {7, 2029, 2031, 2030}},
      {"teach mode unchanged", Orv::TTMOPRClassId, varnel::cam::KQJ7_cam_convert_teach_mode_items, {7, 5}, {7, 5}},
      {"teach mode subclass only", Orv::TOPRClassId, varnel::cam::KQJ7_cam_convert_teach_mode_items, {1}, {1}},
      {"wire EDM", Orv::WEOPClassId, varnel::cam::KQJ7_cam_convert_wire_edm, {2024, 5, 4034}, {2029, 2031, 5, 2009, 2010}},
      {"surface contour", Orv::SCOPRClassId, varnel::cam::KQJ7_cam_convert_surface_contour_items, {3, 8, 2, 3},
       {4037, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Orv::PARAM* o = object(c.cls);
    cam->items(o, list_of(c.in));
    c.fix(o);
    EXPECT_EQ(codes_of(o->GetTag()), c.out);
  }
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

TEST_F(Qj75, TeachModeTextOfTheModeItemIsKept) {
  Orv::PARAM* o = object(Orv::TTMOPRClassId);
  cam->items(o, {{1, "MODE"}, {0, "OTHER"}});
  varnel::cam::KQJ7_cam_convert_teach_mode_items(o);
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(o->GetTag(), &count, &items);
  // The 0 item leaves nothing behind, so {1, 0} shrinks to the single code 4207; the assertion
  // guards the read of items[0] below.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(items[0].code, 4207);
  SM_free(items);
}

TEST_F(Qj75, TeachModeSubOperationsGetTheirLinksNamesAndMotionCodes) {
  Orv::PARAM* op = object(Orv::TTMOPRClassId);
  // Old state and expected result of one linear sub-operation: on goes to 3210, motion to 3216.
  // The pair {1, 7} must give motion 3 and turn 1320 from 5 into 1, which rapid marks; {1, 2}
  // gives 3 too but keeps 1320 at 5. With on at 0 the motion becomes 1, 1320 becomes 0 and 3217 is
  // no longer an own value.
  struct Linear {
    int on, motion, expected;
    bool rapid;
  } linears[] = {{1, 2, 3, false}, {1, 7, 3, true}, {1, 0, 6, false}, {1, 4, 8, false}, {0, 5, 1, false}};
  std::vector<tag_t> tags;
  std::vector<Orv::PARAM*> subs;
  for (const Linear& l : linears) {
    Orv::PARAM* s = object(Orv::TTMOPR_linearClassId);
    cam->intValue(s, 3210, l.on).intValue(s, 3216, l.motion).intValue(s, 1320, 5).intValue(s, 3217, 1);
    subs.push_back(s);
    tags.push_back(s->GetTag());
  }
  Orv::PARAM* profile = object(Orv::TTMOPR_profileClassId);
  cam->intValue(profile, 3252, 0);
  const std::string long_name(80, 'N');
  Orv::OM::UserObjectName::Set(profile->GetTag(), long_name);
  tags.push_back(profile->GetTag());
  // The null tag ends the list for the fix: of the eight entries only the five linears and the
  // first profile, six in all, reach list 7000.
  tags.push_back(NULL_TAG);
  tags.push_back(object(Orv::TTMOPR_profileClassId)->GetTag());  // after the end mark
  cam->value(op, 3200, Orv::ParamValue{Orv::ParamKind::TagList, 0, {}, {}, tags, {}});
  varnel::cam::KQJ7_cam_convert_teach_mode_subops(op);
  for (std::size_t i = 0; i < subs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(subs[i]->AskInt(3216), linears[i].expected);
    EXPECT_EQ(subs[i]->AskInt(1320), linears[i].rapid ? 1 : (linears[i].on != 0 ? 5 : 0));
    EXPECT_EQ(subs[i]->AskState(3217) == Orv::PARAM_STATE_OWN, linears[i].on != 0);
    EXPECT_EQ(subs[i]->AskParent(), op);
  }
  EXPECT_EQ(profile->AskInt(3252), 1);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(profile->GetTag()), long_name);
  int count = 0;
  tag_t* list = nullptr;
  op->AskTagList(7000, &count, &list);
  EXPECT_EQ(count, 6);
  SM_free(list);
  // The links have moved to 7000, so the old list 3200 must not stay on the operation as its own
  // value.
  EXPECT_NE(op->AskState(3200), Orv::PARAM_STATE_OWN);
}

TEST_F(Qj75, DriveCodesTrackingCavityPercentagesAndWireEdmLengths) {
  Orv::PARAM* sc = object(Orv::SCOPRClassId);
  // Both operations start with 291 at 0 and differ only in 373: with 3 the code becomes 40, with
  // 10 it stays 0.
  cam->intValue(sc, 291, 0).intValue(sc, 373, 3);
  Orv::PARAM* flow = object(Orv::SCOPRClassId);
  cam->intValue(flow, 291, 0).intValue(flow, 373, 10);
  varnel::cam::KQJ7_cam_fix_drive_code(sc);
  varnel::cam::KQJ7_cam_fix_drive_code(flow);
  EXPECT_EQ(sc->AskInt(291), 40);
  EXPECT_EQ(flow->AskInt(291), 0);

  Orv::PARAM* turn = object(Orv::TROPRClassId);
  cam->intValue(turn, 2610, 1).intValue(turn, 2613, 1);
  cam->value(turn, 2614, Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {cam->oldEntity(2)}, {}});
  varnel::cam::KQJ7_cam_fix_turning_tracking(turn);
  EXPECT_EQ(turn->AskInt(2610), 2);
  EXPECT_EQ(turn->AskInt(2613), 1);

  Orv::PARAM* group = object(Orv::MILL_mthdClassId);
  Orv::PARAM* cavity = object(Orv::PMOP_cvClassId);
  // The cavity operation is given no 5406 of its own and gets the group's 30 through the supplier
  // link. The fix must give it 0 percent, while the 30 that the other operation holds itself
  // stays.
  cam->lengthValue(group, 5406, 30.0, 0).supplier(cavity, group);
  Orv::PARAM* own = object(Orv::PMOP_zlClassId);
  cam->lengthValue(own, 5406, 30.0, 0);
  varnel::cam::KQJ7_cam_fix_cavity_percentage(cavity);
  varnel::cam::KQJ7_cam_fix_cavity_percentage(own);
  EXPECT_DOUBLE_EQ(cavity->AskLength(5406), 0.0);
  EXPECT_EQ(cavity->AskLengthUnit(5406), Orv::PARAM_UNIT_PERCENT);
  EXPECT_DOUBLE_EQ(own->AskLength(5406), 30.0);

  Orv::PARAM* wire = object(Orv::WEOPClassId);
  const double reals[] = {1.5, 2.5};
  // The two reals of list 274 have to arrive as lengths in list 1690, and 274 must then no longer
  // be an own value.
  wire->SetRealList(274, 2, reals);
  varnel::cam::KQJ7_cam_convert_wire_edm(wire);
  int count = 0;
  double* values = nullptr;
  wire->AskLengthList(1690, &count, &values);
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(values[1], 2.5);
  SM_free(values);
  EXPECT_NE(wire->AskState(274), Orv::PARAM_STATE_OWN);
}

TEST_F(Qj75, FlowCutItemsChangeOnlyWhenOneOfTheTwoIsMissing) {
  // A repeated code makes room for the missing one: with the true reference tool on, the second 78
  // of {78, 5, 78} becomes 2026, and with it off the second 2026 of {2026, 5, 2026} becomes 78.
  // The first occurrence stays, and a list that already has both is left alone.
  struct Case {
    bool true_ref;
    Items in, out;
  } cases[] = {{true, {78, 5, 78}, {78, 5, 2026}},
               {true, {2026, 78}, {2026, 78}},
               {false, {2026, 5, 2026}, {2026, 5, 78}},
               {false, {2026, 78}, {2026, 78}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.true_ref);
    Orv::PARAM* fc = object(Orv::SCOPRClassId);
    fc->type_code_ = 210;
    Orv::PARAM* data = object(Orv::SCOPR_dataClassId);
    OM_set_pointer(fc, Orv::OPR::oper_dataAttId, data);
    OM_set_pointer(data, Orv::SCOPR_data::fcutAttId, object(Orv::FCUTClassId));
    cam->intValue(fc, 373, 10).intValue(fc, zjhost::cam::kTrueRefToolIndex, c.true_ref ? 1 : 0);
    cam->items(fc, list_of(c.in));
    varnel::cam::KQJ7_cam_convert_flow_cut_ref_tool(fc);
    EXPECT_EQ(codes_of(fc->GetTag()), c.out);
  }
}

// A list that cannot be read for lack of storage is no empty list: both flow-cut fixes
// stop with an error at either allocation of the reader, and the list stays whole.
TEST_F(Qj75, AFlowCutWhoseListCannotBeReadKeepsItAndTheFixFails) {
  struct Fix {
    const char* step;
    void (*convert)(Orv::PARAM*);
  } fixes[] = {{"QJ7.5", varnel::cam::KQJ7_cam_convert_flow_cut_ref_tool},
               {"QJ7.0", varnel::cam::KQJ70_cam_convert_flow_cut_ref_tool}};
  for (const Fix& fix : fixes) {
    for (int nth : {1, 2}) {
      SCOPED_TRACE(std::string(fix.step) + ", allocation " + std::to_string(nth));
      Orv::PARAM* fc = object(Orv::SCOPRClassId);
      fc->type_code_ = 210;
      Orv::PARAM* data = object(Orv::SCOPR_dataClassId);
      OM_set_pointer(fc, Orv::OPR::oper_dataAttId, data);
      OM_set_pointer(data, Orv::SCOPR_data::fcutAttId, object(Orv::FCUTClassId));
      cam->intValue(fc, 373, 10).intValue(fc, zjhost::cam::kTrueRefToolIndex, 1);
      cam->items(fc, {{1001, "FLOW_CUT"}, {78, ""}, {5, ""}});
      zjhost::faults().status("CMEM_private_alloc_in_pool", 1, nth);
      EXPECT_EQ(zjhost::testing::error_code([&] { fix.convert(fc); }), SM_ERROR_NO_MEMORY);
      // The fault has to be cleared before the list is read back, so that the check itself runs
      // without it.
      zjhost::faults().clear();
      int count = 0;
      CAM_item_id_s* items = nullptr;
      OPER_read_dialog_custom_data(fc->GetTag(), &count, &items);
      ASSERT_EQ(count, 3);
      EXPECT_EQ(items[0].code, 1001);
      EXPECT_STREQ(items[0].text, "FLOW_CUT");
      EXPECT_EQ(items[1].code, 78);
      EXPECT_EQ(items[2].code, 5);
      SM_free(items);
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
    }
  }
}

TEST_F(Qj75, AFlowCutWithoutItsOwnDiameterTakesTheReferenceTools) {
  Orv::PARAM* fc = object(Orv::SCOPRClassId);
  fc->type_code_ = 210;
  Orv::PARAM* data = object(Orv::SCOPR_dataClassId);
  OM_set_pointer(fc, Orv::OPR::oper_dataAttId, data);
  OM_set_pointer(data, Orv::SCOPR_data::fcutAttId, object(Orv::FCUTClassId));
  // The operation's own tool t is given no value for 1000, so the 4.0 expected on the operation
  // points to ref as its source.
  Orv::PARAM* t = object(Orv::CUTTERClassId);
  Orv::PARAM* ref = object(Orv::CUTTERClassId);
  cam->lengthValue(ref, 1000, 4.0, 0).intValue(fc, 373, 10).intValue(fc, 418, 2).lengthValue(fc, 419, 1.5, 0);
  cam->value(fc, zjhost::cam::kRefToolIndex, Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {ref->GetTag()}, {}});
  fc->tool_ = t->GetTag();
  varnel::cam::KQJ7_cam_convert_flow_cut_ref_tool(fc);
  EXPECT_DOUBLE_EQ(fc->AskLength(1000), 4.0);
  EXPECT_DOUBLE_EQ(fc->AskLength(419), 1.5);
}

}  // namespace
