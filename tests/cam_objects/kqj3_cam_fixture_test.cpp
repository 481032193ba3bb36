// The shipped version-39 CAM part in the text form (surface-contour operations with
// drive methods, a face mill, a cavity mill, a tool with its old length and an old
// track point, a leftover MEOP operation, an empty NC feature and a turret lathe with
// its kinematics), the QJ2, QJ3 and QJ4 steps on it and a host error at every host call
// of those steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v39.json";

tag_t make_part() {
  PartBuilder b;
  b.workPart().version(39).fileName("cam-v39.prt").history({"ZJ V19.0.1"});
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* machine = cam.root(Orv::CAM_GROUP_MACHINE);

  // Surface contouring driven by an area (code 30 and 120) and by a contour method.
  struct Contour {
    const char* name;
    Orv::OM::ClassId drive;
    int code;
  };
  for (const Contour& c : {Contour{"AREA_30", Orv::DPMSAClassId, 30}, Contour{"AREA_120", Orv::DPMSAClassId, 120},
                           Contour{"CONTOUR_METHOD", Orv::DPMCMClassId, 30}}) {
    Orv::PARAM* op = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
    op->type_code_ = 211;
    op->SetName(c.name);
    Orv::OM::Object* data = TAG_ask_pointer_of_tag(cam.data_of(op));
    Orv::PARAM* dpm = cam.object(c.drive);
    OM_set_int(dpm, Orv::DPMSA::data_typeAttId, 6);
    OM_set_int(dpm, Orv::DPMSA::interpolation_methodAttId, 2);
    OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
    OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
    cam.intValue(op, 291, c.code).intValue(op, 1833, 1).intValue(op, 1834, 3).intValue(op, 1836, 0);
  }
  // A face mill that cuts by its faces, a cavity mill with a length to carry over.
  Orv::PARAM* face = cam.operation(Orv::PMOP_fcClassId, Orv::PMOP_fc_dataClassId, program);
  face->type_code_ = 110;
  face->SetName("FACE_MILL");
  cam.intValue(face, zjhost::cam::kPmopCutty, 9);
  Orv::PARAM* cavity = cam.operation(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId, program);
  cavity->type_code_ = 263;
  cavity->SetName("CAVITY_MILL");
  cam.value(cavity, 375, {Orv::ParamKind::Logical, 0, {}, {1}, {}, ""});
  cam.lengthValue(cavity, 258, 4.0, 0).lengthValue(cavity, 42, 1.0, 0);
  cam.operation(Orv::MEOPClassId, 0, program)->SetName("OLD_MEOP");

  Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, machine, 1);
  tool->SetName("MILL_TOOL");
  cam.realValue(tool, 1049, 75.0);
  cam.oldEntity(111, 14);

  // A turret lathe: its tool carrier with a turret, its simulation machine with time
  // settings and a linear axis on its base; an old track point the tool names.
  Orv::PARAM* carrier = cam.object(Orv::NCMCTClassId, machine);
  Orv::PARAM* turret = cam.object(Orv::NCMCT_turretClassId, carrier);
  cam.textValue(turret, 2010, "FRONT_TURRET");
  Orv::PARAM* lathe = cam.object(Orv::NCMACHINEClassId);
  OM_set_pointer(lathe, Orv::NCMACHINE::tool_carrierAttId, carrier);
  Orv::OM::Object* sim = OM_create_object(Orv::SIM_machineClassId);
  OM_set_pointer(lathe, Orv::NCMACHINE::sim_machineAttId, sim);
  OM_set_pointer(sim, Orv::SIM_machine::time_settingsAttId, OM_create_object(Orv::SIM_time_settingsClassId));
  Orv::OM::Object* holder = OM_create_object(Orv::SIM_kim_holderClassId);
  Orv::OM::Object* model = OM_create_object(Orv::SV_KIMClassId);
  OM_set_pointer(sim, Orv::SIM_machine::kim_holderAttId, holder);
  OM_set_pointer(holder, Orv::SIM_kim_holder::modelAttId, model);
  Orv::OM::Object* base = OM_create_object(Orv::SIM_kim_componentClassId);
  Orv::OM::Object* axis = OM_create_object(Orv::SIM_kim_componentClassId);
  OM_set_pointer(model, Orv::SV_KIM::rootAttId, base);
  OM_set_int(base, Orv::SIM_kim_component::kindAttId, 1);
  OM_set_string(base, Orv::SIM_kim_component::nameAttId, "BASE");
  OM_set_pointer(base, Orv::SIM_kim_component::attachedAttId, OM_create_object(Orv::SIM_kim_objectClassId));
  OM_set_array_length(base, Orv::SIM_kim_component::childrenAttId, 1, nullptr, nullptr);
  Orv::OM::Object* const children[1] = {axis};
  OM_set_pointers(base, Orv::SIM_kim_component::childrenAttId, 0, 1, children);
  OM_set_int(axis, Orv::SIM_kim_component::kindAttId, 4);
  OM_set_string(axis, Orv::SIM_kim_component::nameAttId, "X_AXIS");
  OM_set_pointer(axis, Orv::SIM_kim_component::parentAttId, base);
  Orv::PARAM* point = cam.object(Orv::TRACKPOINTClassId);
  OM_set_real(point, Orv::TRACKPOINT::tmp_diameterAttId, 12.0);
  OM_set_tag(point, Orv::TRACKPOINT::ownerAttId, tool->GetTag());
  Orv::OM::UserObjectName::Set(point->GetTag(), "TRACK_POINT");
  cam.value(tool, 1060, {Orv::ParamKind::TagList, 0, {}, {}, {point->GetTag()}, ""});
  return b.build();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamV39Fixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v39.json") << zjhost::text_form::write(make_part());
}

TEST(CamV39Fixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

void run_steps() {
  KQJ2_cam_convert();
  KQJ3_cam_convert();
  KQJ4_cam_convert();
}

// A host error at any host call of the steps reaches the caller, with parameter update
// on, the map's flag as it was, no pool, array or storage left.
TEST(CamV39Fixture, AHostErrorAtAnyCallOfTheStepsLeavesThePartsModesRestored) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  zjhost::text_form::read(text);
  zjhost::faults().count_calls(true);
  run_steps();
  std::map<std::string, int, std::less<>> counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  ASSERT_GT(counts.count("SCOPR_ask_dpm"), 0u);
  ASSERT_GT(counts.count("SIM_kim_object::SetFlag"), 0u);
  counts.erase("SM_free");  // a host array given back records its failure and goes on
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      zjhost::text_form::read(text);
      CAM_session_ask_ParamMap()->SetAllowMapping(false);
      const int arrays = zjhost::carr_live_arrays();
      zjhost::faults().raise(call, 5150, nth);
      const int code = zjhost::testing::error_code(run_steps);
      zjhost::faults().clear();
      if (call.rfind("CMEM_private_delete", 0) != 0 && call != "TEXT_free") {
        EXPECT_EQ(code, 5150);
      }
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      EXPECT_EQ(zjhost::carr_live_arrays(), arrays);
    }
  }
}

}  // namespace
