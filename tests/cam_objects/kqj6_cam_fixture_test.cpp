// The shipped QJ5 CAM part in the text form: planar mills, a face mill, surface
// contours with a curve drive, turning operations with old dialog items, hole making,
// a type-4 tool and a pocket on a turret; its making from the CAM part builder, its
// round trip and the QJ6 step on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v45.json";

// The order of calls here is part of the contract: the step test reads the program's members by
// position, and the shipped file is compared with this part's text form as a whole. After a change
// here, write the fixture again with WriteShippedFixture.
tag_t make_part() {
  PartBuilder b;
  b.workPart().version(45).fileName("cam-v45.prt").history({"ZJ QJ 5.0.1", "ZJ QJ 4.0.2"});
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* mill = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
  mill->SetName("MILL");
  cam.intValue(mill, 329, 2);
  Orv::PARAM* planar = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
  planar->SetName("PLANAR_PROFILE");
  mill->Add(2, planar);
  // The operation gets no 329 of its own; the 2 set on the method group is what its supplier
  // gives. After the step the test reads 0.
  cam.supplier(planar, mill).intValue(planar, zjhost::cam::kProfileKindIndex, 1).intValue(planar, 300, 9);
  cam.intValue(planar, 277, 2).intValue(planar, 202, 4);
  planar->SetRealList(274, 2, std::vector<double>{1.0, 0.5}.data());
  Orv::PARAM* face = cam.operation(Orv::PMOP_fcClassId, Orv::PMOP_pm_dataClassId, program);
  face->SetName("FACE_MILLING");
  cam.intValue(face, 329, 1).intValue(face, 300, 2);
  Orv::PARAM* plunge = cam.operation(Orv::PMOP_plClassId, Orv::PMOP_pm_dataClassId, program);
  plunge->SetName("PLUNGE_MILLING");
  // Item 4190 stands without a 4232, so the step puts one right behind it: 1001, 4190, 4232, 7.
  cam.items(plunge, {{1001, "PLUNGE_MILLING"}, {4190, ""}, {7, ""}});
  Orv::PARAM* contour = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  contour->SetName("CONTOUR_CURVE");
  contour->type_code_ = 210;
  // The two lengths differ on purpose: 265 starts at 1.0 and must read 2.5, the value of 3018,
  // after the step.
  cam.intValue(contour, 291, 120).lengthValue(contour, 3018, 2.5, 0).lengthValue(contour, 265, 1.0, 0);
  Orv::PARAM* flow = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  flow->SetName("FLOWCUT_SINGLE");
  flow->type_code_ = 211;
  cam.intValue(flow, 291, 10).intValue(flow, 373, 10);
  Orv::PARAM* rough = cam.operation(Orv::TROPRClassId, Orv::OLDOPR_dataClassId, program);
  rough->SetName("ROUGH_TURN_OD");
  cam.items(rough, {{1001, "ROUGH_TURN_OD"}, {2024, ""}, {6013, ""}, {10, ""}, {11, ""}, {10, ""}});
  // The stepover 0.4 is a fraction and becomes 40 percent. Because 2800 is 5, inside the range 4
  // to 7, it also moves from 273 to 2811, where the test looks for 40.0.
  cam.realValue(rough, 273, 0.4).intValue(rough, 2800, 5).intValue(rough, 2818, 1);
  Orv::PARAM* cutoff = cam.operation(Orv::TCDOPRClassId, Orv::OLDOPR_dataClassId, program);
  cutoff->SetName("CENTERLINE_DRILL");
  cam.items(cutoff, {{5, ""}, {7, ""}});
  Orv::PARAM* holes = cam.operation(Orv::HMOPClassId, Orv::HMOP_dataClassId, program);
  holes->SetName("HOLE_MAKING");
  holes->path_ = cam.oldEntity(129);
  Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, nullptr, 4);
  tool->SetName("GROOVE_TOOL");
  cam.intValue(tool, 1072, 5).intValue(tool, 1071, 1);
  Orv::PARAM* turret = cam.group(Orv::NCMCT_turretClassId, cam.root(Orv::CAM_GROUP_MACHINE));
  turret->SetName("TURRET");
  Orv::PARAM* pocket = cam.group(Orv::NCMCT_pocketClassId, turret);
  pocket->SetName("POCKET_01");
  cam.intValue(pocket, 2033, 1).intValue(pocket, 2034, 1).items(pocket, {{9802, "T1"}});
  return b.build();
}

// A file that cannot be opened gives an empty string, not an error, which is why the round-trip
// test first asserts that the text is not empty.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host hands over the item array and the caller has to release it with SM_free; the codes are
// copied out before that.
std::vector<int> codes_of(tag_t entity) {
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &count, &items);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(items[i].code);
  SM_free(items);
  return out;
}

TEST(CamV45Fixture, WriteShippedFixture) {
  // Skipped in a normal run, so the shipped file changes on request alone. The folder named by the
  // variable must exist already, since ofstream creates no directories.
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v45.json") << zjhost::text_form::write(make_part());
}

TEST(CamV45Fixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  // The part just built still lives in the host. Without the reset the text would be read in next
  // to it, and the second comparison would not start from an empty session.
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

TEST(CamV45Fixture, TheStepFixesTheOperationsToolsAndPocket) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kFixture));
  KQJ6_cam_convert();
  Orv::PARAM** ops = nullptr;
  int count = 0;
  Orv::SETUP* setup = SETUP_ask_current_setup();
  setup->AskRoot(Orv::CAM_GROUP_PROGRAM)->AskMembers(&ops, &count);
  // Members come in the order make_part created them: 0 planar, 1 face, 2 plunge, 3 contour, 4
  // flow cut, 5 rough turning, 6 centerline drill, 7 hole making. The assertion also guards the
  // fixed subscripts below.
  ASSERT_EQ(count, 8);
  EXPECT_EQ(ops[0]->AskInt(329), 0);
  EXPECT_FALSE(ops[0]->AskLogical(5550));
  EXPECT_EQ(ops[0]->AskInt(279), 3);
  EXPECT_EQ(ops[0]->AskInt(202), 1);
  EXPECT_EQ(ops[0]->AskState(1690), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(ops[1]->AskInt(24), 2);
  EXPECT_FALSE(ops[1]->AskLogical(375));
  EXPECT_EQ(codes_of(ops[2]->GetTag()), (std::vector<int>{1001, 4190, 4232, 7}));
  EXPECT_DOUBLE_EQ(ops[3]->AskLength(265), 2.5);
  EXPECT_EQ(codes_of(ops[5]->GetTag()), (std::vector<int>{1001, 2029, 2031, 2030, 100, 6027, 6026, 2001, 2009, 2010}));
  EXPECT_DOUBLE_EQ(ops[5]->AskLength(2811), 40.0);
  EXPECT_EQ(codes_of(ops[6]->GetTag()), (std::vector<int>{5, 16, 6027, 2001, 2009, 2010}));
  EXPECT_TRUE(ops[7]->AskLogical(6005));
  SM_free(ops);
  // The item rewrites work in private memory pools; a count above zero means that one of them was
  // not deleted.
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

}  // namespace
