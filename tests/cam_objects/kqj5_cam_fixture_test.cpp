// The shipped QJ4 CAM part in the text form: surface contours with old non-cutting-move
// records, planar mills, a turning operation and groups; its making from the CAM part
// builder, its round trip and the QJ5 step on it.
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

// VARNEL_FIXTURES is a string macro that the build must define as the folder of the fixtures; the
// make and read tests below compare against this one file.
const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v44.json";

// Builds the part that the fixture file holds. Its text is compared as a whole with the file, so
// any change here, even in the order of the calls, may require the file to be written anew. The
// four operations are added to the program as contour, face, cavity and turning, and the last test
// finds them by that order.
tag_t make_part() {
  PartBuilder b;
  b.workPart().version(44).fileName("cam-v44.prt").history({"ZJ QJ 4.0.2", "ZJ QJ 3.0.1"});
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* mill = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
  mill->SetName("MILL");
  cam.items(mill, {{4003, ""}, {1012, ""}});
  Orv::PARAM* contour = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  contour->SetName("CONTOUR_AREA");
  cam.items(contour, {{1001, "CONTOUR_AREA"}, {6, ""}});
  // An old move record has 19 elements, each a record tag with a kind; unused ones stay null with
  // kind 0. The vector counts from zero, so elements[8] is element 9.
  std::vector<std::pair<tag_t, int>> elements(19, {NULL_TAG, 0});
  elements[8] = {cam.moveRecord({20, 0, 21, 40}, {0.5, 0.25, 0, 0, 0, 3.0, 1.0}), 100};
  // Kind 300 without a record: the retract falls back to type 2000, which the last test checks on
  // set 0.
  elements[9] = {NULL_TAG, 300};
  elements[17] = {cam.moveRecord({20, 20, 0, 10, 0, 0, 0, 1}, {0, 0, 0, 4.0}), 100};
  elements[18] = {cam.moveRecord({10}, {1, 2, 3}), 0};
  cam.oldNcm(cam.data_of(contour), elements);
  Orv::PARAM* face = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
  face->SetName("FACE_MILLING");
  // The face mill is also made a member of the method group, beside its place under the program.
  mill->Add(2, face);
  cam.intValue(face, 240, 8).intValue(face, 241, 0).intValue(face, 300, 7).intValue(face, 304, 2);
  cam.lengthValue(face, 259, 3.0, 0).lengthValue(face, 258, 2.0, 0).intValue(face, 5700, 2);
  cam.items(face, {{1001, "FACE_MILLING"}, {5, ""}, {9, ""}, {3014, ""}});
  Orv::PARAM* cavity = cam.operation(Orv::PMOP_cvClassId, Orv::PMOP_cv_dataClassId, program);
  cavity->SetName("CAVITY_MILL");
  cam.intValue(cavity, 240, 1).intValue(cavity, 241, 3).lengthValue(cavity, 244, 5.0, 0).intValue(cavity, 221, 4);
  Orv::PARAM* turning = cam.operation(Orv::TROPRClassId, Orv::OLDOPR_dataClassId, program);
  turning->SetName("ROUGH_TURN");
  cam.intValue(turning, 2577, 3).intValue(turning, 2512, 4);
  return b.build();
}

// Reads the whole file as text. A file that cannot be opened gives an empty string, which the test
// below catches with its own check before comparing.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs just when the variable names a folder; otherwise it is skipped, so a normal test run does
// not touch the shipped file.
TEST(CamV44Fixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v44.json") << zjhost::text_form::write(make_part());
}

TEST(CamV44Fixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  // The host is emptied before the text is read, so the second comparison sees the part that came
  // from the file and not the one built a moment ago.
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
}

// Converts the part as read from the file, which shows that the text form carries enough for the
// whole step. The members of the program come back in the order in which make_part added them.
TEST(CamV44Fixture, TheStepGivesTheOperationsTheirSetsAndMarks) {
  zjhost::testing::reset();
  zjhost::text_form::read(slurp(kFixture));
  KQJ5_cam_convert();
  Orv::PARAM** ops = nullptr;
  int count = 0;
  SETUP_ask_current_setup()->AskRoot(Orv::CAM_GROUP_PROGRAM)->AskMembers(&ops, &count);
  ASSERT_EQ(count, 4);
  EXPECT_NE(OPR_ask_ncm(ops[0], 5), nullptr);
  EXPECT_EQ(OPR_ask_ncm(ops[0], 0)->GetRetract()->AskInt(6100), 2000);
  // The length 4.0 is the fourth real of the approach record in elements[17].
  EXPECT_DOUBLE_EQ(OPR_ask_ncm(ops[0], 0)->GetApproach()->AskLength(6102), 4.0);
  EXPECT_TRUE(OPR_ask_ncm(ops[0], 0)->AskLogical(5550));
  // A planar mill has a set 4 but no set 3, while the contour above has sets up to 5.
  EXPECT_NE(OPR_ask_ncm(ops[1], 4), nullptr);
  EXPECT_EQ(OPR_ask_ncm(ops[1], 3), nullptr);
  EXPECT_EQ(OPR_ask_ncm(ops[1], 0)->GetEngage()->AskInt(6100), 200);
  // Engage type 110 comes from 240 = 1 with 241 = 3. It is read through set 1, where the value may
  // be the set's own or inherited.
  EXPECT_EQ(OPR_ask_ncm(ops[2], 1)->GetEngage()->AskInt(6100), 110);
  // On the turning operation 2577 goes from 3 to 2 and 2512 from 4 to 1.
  EXPECT_EQ(ops[3]->AskInt(2577), 2);
  EXPECT_EQ(ops[3]->AskInt(2512), 1);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  SM_free(ops);
}

}  // namespace
