// V10.6 surface-contour operations: drive-pattern attributes by drive method.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Each test calls make, fills cells of the parameter set's blocks by offset, converts the
// operation and reads the drive object. Cells are written after make, since the blocks belong to a
// parameter set it builds.
class SurfaceContour : public ::testing::Test {
 protected:
  // An operation with its parameter set, linked by DPLINK to a new object of `cls`.
  void make(Orv::OM::ClassId cls, int method) {
    b_.workPart();
    b_.entity(100, 210).as("op").name("SC1");
    b_.entity(107, 210).as("pset");
    b_.build();
    zjhost::cam::link_parameter_set(t("op"), t("pset"));
    Orv::OM::Object* o = OM_create_object(cls);
    RM_init_entity(o, zjhost::work_part());
    dp_ = o->GetTag();
    tag_t pset = t("pset");
    int code = rtc(1668), partner = 0, one = 1, record = 0;
    rm241(&pset, &code, &partner, &one, &dp_, &record);
    // The integer at 260 of contup selects the drive method. It is set apart from the class of the
    // drive object, so a test can make the two disagree.
    contup().set_int(260, method);
  }
  zjhost::GlobalBlock& contup() { return *zjhost::cam::entity_block(t("pset"), "contup"); }
  zjhost::GlobalBlock& millgp() { return *zjhost::cam::entity_block(t("pset"), "millgp"); }
  Orv::OM::Object* dp() { return RM_ask_entity_of_tag(dp_); }
  tag_t t(const char* label) const { return b_.tag(label); }
  // Copies the note texts in recorded order; comparing the whole list also fails on an extra note.
  std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const auto& n : zjhost::notes()) out.push_back(n.text);
    return out;
  }
  PartBuilder b_;
  tag_t dp_ = NULL_TAG;
};

TEST_F(SurfaceContour, MethodFiveIsWrittenAsMethodFour) {
  make(Orv::DPSA_omClassId, 5);
  contup().set_real(0, 0.2);
  contup().set_real(8, 0.3);
  contup().set_real(16, 0.25);
  contup().set_real(64, 0.5);
  contup().set_int(264, 3);
  contup().set_int(296, 7);
  millgp().set_real(552, 0.01);

  K106_cam_convert_oper_210(t("op"));

  using namespace Orv::DPSA_om;
  // Three inputs come through unchanged: 7 from 296, 0.01 from 552 of millgp and 3 from 264.
  EXPECT_EQ(OM_ask_int(dp(), Orv::DP_om::proj_typeAttId), 7);
  EXPECT_EQ(OM_ask_int(dp(), Orv::DP_om::cut_patternAttId), 1);
  EXPECT_EQ(OM_ask_real(dp(), Orv::DP_om::stepover_scallopAttId), 0.01);
  EXPECT_EQ(OM_ask_int(dp(), boundary_methodAttId), 20);
  EXPECT_EQ(OM_ask_int(dp(), stepover_directionAttId), 3);
  EXPECT_EQ(OM_ask_real(dp(), step_intolAttId), 0.25);  // half the double at 64
  EXPECT_EQ(OM_ask_int(dp(), tool_positionAttId), 1);
  // No note also means that method 5 accepts a DPSA object; a class that doesn't fit leaves one,
  // as the next test shows.
  EXPECT_TRUE(notes().empty());
  // The rewritten block is not stored back into the parameter set.
  EXPECT_EQ(contup().get_int(260), 5);
}

TEST_F(SurfaceContour, MismatchedClassGetsOnlyTheCellsItHas) {
  // Method 4 goes with a DPSA object, but this one is DPCV. The mismatch is noted without ending
  // the conversion: the DP_om attributes are still written, and the DPSA_om ones are left off.
  make(Orv::DPCV_omClassId, 4);
  contup().set_int(248, 6);
  K106_cam_convert_oper_210(t("op"));
  EXPECT_EQ(notes(), std::vector<std::string>{"DP type mismatch"});
  // The 6 at 248 becomes 7; the first test leaves that cell unset and gets 1.
  EXPECT_EQ(OM_ask_int(dp(), Orv::DP_om::cut_patternAttId), 7);
  EXPECT_FALSE(OM_is_opt_att_present(dp(), Orv::DPSA_om::boundary_methodAttId));
  EXPECT_EQ(dp()->attributes_.count(zjhost::find_attribute("Orv::DPSA_om", "drive_stock")), 0u);
}

TEST_F(SurfaceContour, BoundaryDriveAttributes) {
  make(Orv::DPBD_omClassId, 3);
  millgp().set_int(1088, 3);
  millgp().set_real(576, 0.4);
  contup().set_int(252, 0);
  contup().set_int(256, 2);
  zjhost::cam::entity_block(t("pset"), "globap")->set_int(448, 3);
  K106_cam_convert_oper_210(t("op"));
  EXPECT_EQ(OM_ask_int(dp(), Orv::DP_om::stepover_typeAttId), 40);
  EXPECT_EQ(OM_ask_real(dp(), Orv::DP_om::stepover_sizeAttId), 0.4);
  EXPECT_EQ(OM_ask_int(dp(), Orv::DP_om::stepover_numberAttId), 0);
  EXPECT_EQ(OM_ask_int(dp(), Orv::DPBD_om::reverse_dirAttId), 1);
  EXPECT_EQ(OM_ask_int(dp(), Orv::DPBD_om::region_connectAttId), 1);
  EXPECT_EQ(OM_ask_int(dp(), Orv::DPBD_om::island_cleanAttId), 0);
  EXPECT_EQ(OM_ask_int(dp(), Orv::DPBD_om::auto_pat_centerAttId), 1);
  EXPECT_TRUE(notes().empty());
}

// Curve drive: the start and end fractions become percentages, held to the largest real
// where they pass the double range.
TEST_F(SurfaceContour, CurveDrivePercentagesPastTheDoubleRangeAreTheLargestReal) {
  make(Orv::DPCV_omClassId, 2);
  // As percentages these would be -1e310 and 1e310, past the largest double of about 1.8e308, so
  // without the limit they would turn infinite.
  contup().set_real(0, -1e308);
  contup().set_real(8, 1e308);
  K106_cam_convert_oper_210(t("op"));
  EXPECT_EQ(OM_ask_real(dp(), Orv::DPCV_om::start_percAttId), -DBL_MAX);
  EXPECT_EQ(OM_ask_real(dp(), Orv::DPCV_om::end_percAttId), DBL_MAX);
}

TEST_F(SurfaceContour, MissingDriveLinkStopsWithANote) {
  // The part is built by hand because make would add the drive link. SC2 has a parameter set but
  // no drive link; SC3 has neither.
  b_.workPart();
  b_.entity(100, 210).as("op").name("SC2");
  b_.entity(107, 210).as("pset");
  b_.entity(100, 210).as("lonely").name("SC3");
  b_.build();
  zjhost::cam::link_parameter_set(t("op"), t("pset"));
  K106_cam_convert_oper_210(t("op"));
  K106_cam_convert_oper_210(t("lonely"));
  // One note per operation, in call order: SC3 stops at the parameter set and never gets to the
  // DPLINK check.
  EXPECT_EQ(notes(), (std::vector<std::string>{
                         "Operation SC2 is missing record DPLINK and may be corrupt! Submit a PR.",
                         "Invalid Parameter Set tag"}));
}

}  // namespace
