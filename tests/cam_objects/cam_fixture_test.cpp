// The shipped QJ7.0 CAM part in the text form: its making from the CAM part builder
// and its round trip with values, setup tree and dialog item lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v47.json";

// Used both to write the fixture and to check it, so any change here makes the shipped text differ
// until it is written again.
tag_t make_part() {
  PartBuilder b;
  b.workPart().version(47).fileName("cam-v47.prt").history({"ZJ QJ 7.0.2", "ZJ QJ 6.0.1"});
  CamPartBuilder cam(b.part());
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* mill = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
  mill->SetName("MILL");
  Orv::PARAM* orient = cam.group(Orv::MILL_orientClassId, cam.root(Orv::CAM_GROUP_GEOMETRY));
  Orv::PARAM* tool = cam.object(Orv::CUTTERClassId, cam.root(Orv::CAM_GROUP_MACHINE));
  Orv::PARAM* face = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
  Orv::PARAM* contour = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  // The face operation already sits under the program root. Adding it to the method group as well
  // is what lets it inherit that group's values.
  mill->Add(2, face);
  orient->Add(2, contour);
  face->tool_ = tool->GetTag();
  // Parameter 265 is set on the method group only; the last test asks the face operation for its
  // unit.
  cam.intValue(mill, 278, 3).lengthValue(mill, 265, 50.0, Orv::PARAM_UNIT_PERCENT);
  cam.intValue(face, 291, 120).realValue(face, 400, 0.25).textValue(contour, 12, "ZIG ZAG");
  Orv::ParamValue pair;
  pair.kind = Orv::ParamKind::Pair2;
  pair.reals = {1.5, -2.0};
  cam.value(contour, 3018, pair);
  cam.items(face, {{1001, "FACE_MILLING"}, {129, ""}, {1010, "Floor"}});
  // A list an older release stored in the short layout.
  cam.storedItems(contour->GetTag(), {1001, 1017, 4118}, {"CONTOUR_AREA"});
  // A surface contour with the drive code and the method items of QJ7.0.
  Orv::PARAM* text = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  text->SetName("CONTOUR_TEXT");
  cam.intValue(text, 291, 0).intValue(text, 373, 3).items(text, {{1001, "CONTOUR_TEXT"}, {2, ""}, {3, ""}});
  return b.build();
}

// A file that cannot be opened gives an empty string and no error, so the caller has to check for
// that.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CamObjectsFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  // An ordinary run skips this test, so the fixture is rewritten only when a folder is named in
  // the environment.
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  std::ofstream(std::string(folder) + "/cam-v47.json") << zjhost::text_form::write(make_part());
}

TEST(CamObjectsFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  // Compares the complete text, so the order in which the part is built counts as much as its
  // values.
  EXPECT_EQ(zjhost::text_form::write(make_part()), text);
  // Looks for a few spellings directly. The CONTOUR_AREA list was stored as three codes and one
  // text, yet has to appear as code and text pairs.
  for (const char* shown : {"\"class\": \"Orv::PMOP_pm\"", "\"kind\": \"length\"", "\"unit\": 4",
                            "[1001, \"CONTOUR_AREA\"]", "[1017, \"\"]", "\"cam_setup\""})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  // Drops the part built above, so what follows can come only from the text.
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
  ASSERT_NE(SETUP_ask_current_setup(), nullptr);
  Orv::PARAM* program = SETUP_ask_current_setup()->AskRoot(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM** members = nullptr;
  int count = 0;
  program->AskMembers(&members, &count);
  // The program root holds the three operations in the order they were made, so members[0] is the
  // face operation.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(members[0]->AskInt(291), 120);
  EXPECT_EQ(members[0]->AskLengthUnit(265), Orv::PARAM_UNIT_PERCENT);  // inherited from its method group
  // Releases the array only; the groups and operations it points to stay with the host.
  SM_free(members);
}

}  // namespace
