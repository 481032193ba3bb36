// The shipped version-36 CAM part in the text form (wire-EDM operations of each kind,
// turning, surface-contour and hole-making operations, a drive method and a path,
// tools and leftovers of types 14 and 51), and a host error at every host call of the
// V17, V18 and V19 steps on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cam_objects/k180_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v36.json";

tag_t make_part() {
  PartBuilder b;
  b.workPart().version(36).fileName("cam-v36.prt").history({"ZJ V16.0.2"});
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* method = cam.root(Orv::CAM_GROUP_METHOD);
  Orv::PARAM* geometry = cam.root(Orv::CAM_GROUP_GEOMETRY);
  Orv::PARAM* machine = cam.root(Orv::CAM_GROUP_MACHINE);
  Orv::PARAM* wedm_method = cam.group(Orv::WEDM_mthdClassId, method);
  wedm_method->SetName("WEDM_METHOD");

  // Wire-EDM operations of kinds 0 to 4 and 6, each in a geometry group of its kind.
  struct Wire {
    int kind;
    Orv::OM::ClassId group;
    int flag_index;
    int flag;
  };
  const Wire wires[] = {{0, Orv::WEDM_extClassId, zjhost::cam::kWedmCutoffIndex, 0},
                        {1, Orv::WEDM_intClassId, zjhost::cam::kWedmBackburnIndex, 0},
                        {2, Orv::WEDM_nocoreClassId, 0, 0},
                        {3, Orv::WEDM_openClassId, 0, 0},
                        {4, Orv::WEDM_extClassId, zjhost::cam::kWedmCutoffIndex, 1},
                        {6, Orv::WEDM_intClassId, zjhost::cam::kWedmBackburnIndex, 1}};
  for (const Wire& w : wires) {
    Orv::PARAM* group = cam.group(w.group, geometry);
    group->SetName(("WEDM_GEOM_" + std::to_string(w.kind)).c_str());
    if (w.flag_index != 0) cam.intValue(group, w.flag_index, w.flag);
    cam.intValue(group, 930, 5).intValue(group, zjhost::cam::kWedmFinishPassesIndex, 2);
    cam.intValue(group, zjhost::cam::kWedmTabsIndex, 2);
    Orv::ParamValue tabs;
    tabs.kind = Orv::ParamKind::TagList;
    tabs.tags = {cam.oldEntity(2), NULL_TAG};
    cam.value(group, 955, tabs);
    if (w.kind >= 4) cam.storedItems(group->GetTag(), {1001, 4053, 4054}, {"WIRE"});
    Orv::PARAM* op = cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId, program);
    op->SetName(("WIRE_EDM_" + std::to_string(w.kind)).c_str());
    op->type_code_ = 700;
    group->Add(2, op);
    wedm_method->Add(2, op);
    cam.intValue(op, zjhost::cam::kWedmKindIndex, w.kind).textValue(op, 105, "WIRE").textValue(op, 106, "EDM");
    Orv::PARAM* data = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(cam.data_of(op)));
    data->groups_[Orv::CAM_GROUP_GEOMETRY] = group->GetTag();
    data->groups_[Orv::CAM_GROUP_METHOD] = wedm_method->GetTag();
  }

  // Turning: a rough operation with a grooving tool, a teach-mode operation with a sub-operation.
  Orv::PARAM* groove = cam.object(Orv::CUTTERClassId, machine, 4);
  groove->SetName("GROOVE_TOOL");
  cam.intValue(groove, zjhost::cam::kToolTlaIndex, 4);
  Orv::PARAM* rough = cam.operation(Orv::TROPRClassId, Orv::OLDOPR_dataClassId, program);
  rough->SetName("ROUGH_TURN");
  rough->type_code_ = 520;
  rough->tool_ = groove->GetTag();
  cam.intValue(rough, 2590, 4).realValue(rough, 3501, 30).lengthValue(rough, 3503, 1.25, 0);
  Orv::PARAM* teach = cam.operation(Orv::TTMOPRClassId, Orv::OLDOPR_dataClassId, program);
  teach->SetName("TEACH_MODE");
  teach->type_code_ = 510;
  Orv::PARAM* sub = cam.object(Orv::OPRClassId);
  cam.intValue(sub, 3210, 4).intValue(sub, 1809, 4).realValue(sub, 1406, 20);
  teach->members_.push_back(sub->GetTag());

  // A surface contour with an inherited 376 and item lists of the V17 numbering.
  Orv::PARAM* mill = cam.group(Orv::MILL_mthdClassId, method);
  mill->SetName("MILL_METHOD");
  cam.lengthValue(mill, 376, 0.5, 0);
  Orv::PARAM* contour = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  contour->SetName("CONTOUR");
  contour->type_code_ = 210;
  mill->Add(2, contour);
  cam.lengthValue(contour, 294, 3.0, 0).lengthValue(contour, 265, 1.0, 0);
  cam.items(contour, {{1001, "CONTOUR"}, {2007, ""}, {4078, ""}});
  // Its drive method holds the values the V19 step moves onto it; its path is loaded.
  Orv::PARAM* contour_data = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(cam.data_of(contour)));
  Orv::PARAM* drive = cam.object(Orv::DPMClassId, nullptr, 140);
  OM_set_pointer(contour, Orv::OPR::oper_dataAttId, contour_data);
  OM_set_pointer(contour_data, Orv::SCOPR_data::dpmAttId, drive);
  cam.intValue(drive, 270, 30).lengthValue(drive, 272, 1.5, 0).lengthValue(drive, 334, 2.0, 0).lengthValue(drive, 376, 0.2, 0);
  zjhost::cam::make_path(contour->GetTag(), 2, 1);

  // Hole making with items of the V18 numbering.
  Orv::PARAM* holes = cam.operation(Orv::HMOPClassId, Orv::HMOP_dataClassId, program);
  holes->SetName("HOLE_MAKING");
  holes->type_code_ = 600;
  cam.storedItems(cam.data_of(holes), {0, 1001, 7}, {"HOLES"});

  // Tools: one in place, an orphan and an old one; leftovers of types 14 and 51.
  cam.object(Orv::CUTTERClassId, machine, 1)->SetName("MILL_TOOL");
  cam.object(Orv::CUTTERClassId, machine, 5)->SetName("TURN_TOOL");
  cam.object(Orv::CUTTERClassId, nullptr, 1)->SetName("ORPHAN_TOOL");
  cam.oldTool({});
  cam.oldEntity(14);
  cam.oldEntity(51, 1);
  cam.oldEntity(51, 1);
  return b.build();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamV36Fixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v36.json") << zjhost::text_form::write(make_part());
}

TEST(CamV36Fixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

// The V17, V18 and V19 steps in ladder order on the shipped part.
void run_steps() {
  K170_cam_convert();
  K180_cam_convert();
  K190_cam_convert();
}

TEST(CamV36Fixture, TheStepsConvertThePartOnce) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kFixture));
  zjhost::journal().clear();
  run_steps();
  EXPECT_EQ(zjhost::journal().calls_of("PARAM::CopyOperation").size(), 1u);  // the kind-4 trim finish
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  // The V19 step: the contour's drive values, the path, the hole items and the turning tool.
  const std::vector<tag_t> contours = zjhost::objects_named("CONTOUR");
  ASSERT_EQ(contours.size(), 1u);
  auto* contour = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(contours[0]));
  EXPECT_EQ(contour->AskInt(270), 2);
  EXPECT_EQ(contour->AskLength(334), 2.0);
  EXPECT_EQ(zjhost::journal().calls_of("PATH_unload_path").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("CUTTER_set_tool_workspace").size(), 2u);  // grooving and turning
  tag_t hole_data = NULL_TAG;
  tag_t cursor = NULL_TAG;
  const tag_t part = CONTEXT_ask_work_part();
  for (ES_cycle_entities_by_type(part, 115, &cursor); cursor != NULL_TAG; ES_cycle_entities_by_type(part, 115, &cursor))
    if (CSO_ask_object_of_tag(cursor)->GetClassId() == Orv::HMOP_dataClassId) hole_data = cursor;
  int data_count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(hole_data, &data_count, &items);
  ASSERT_EQ(data_count, 3);
  EXPECT_EQ(items[0].code, 4167);
  EXPECT_EQ(items[2].code, 4161);
  SM_free(items);
  // A second run leaves the wire-EDM data as it is.
  const std::string once = zjhost::text_form::write(CONTEXT_ask_work_part());
  zjhost::journal().clear();
  K170_cam_convert();
  EXPECT_TRUE(zjhost::journal().calls_of("PARAM::CopyOperation").empty());
  EXPECT_EQ(zjhost::text_form::write(CONTEXT_ask_work_part()), once);
}

// A host error at any host call of the steps reaches the caller, with parameter update
// on, the map's flag as it was, no pool and no storage left.
TEST(CamV36Fixture, AHostErrorAtAnyCallOfTheStepsLeavesThePartsModesRestored) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  zjhost::text_form::read(text);
  zjhost::faults().count_calls(true);
  run_steps();
  std::map<std::string, int, std::less<>> counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  ASSERT_GT(counts.count("et0148"), 0u);
  ASSERT_GT(counts.count("PARAM::CopyOperation"), 0u);
  ASSERT_GT(counts.count("PATH_unload_path"), 0u);
  counts.erase("SM_free");  // a host array given back records its failure and goes on
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      zjhost::text_form::read(text);
      CAM_session_ask_ParamMap()->SetAllowMapping(false);
      zjhost::faults().raise(call, 5150, nth);
      const int code = zjhost::testing::error_code(run_steps);
      zjhost::faults().clear();
      // A pool the steps fail to give back is an error too.
      EXPECT_EQ(code, 5150);
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      EXPECT_EQ(zjhost::cmem_live_objects(), 0);
    }
  }
}

}  // namespace
