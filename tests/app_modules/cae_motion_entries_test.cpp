// The CAE and motion release entries: which host converters run, in which order and
// under which versions, written out here from the host's lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using Lines = std::vector<std::string>;

// The order is part of the expectation, since the tests compare the whole journal line by line.
// The same holds for the two lists below.
const Lines kQj5 = {
    "KMC_convert_motion_preferences_QJ5()", "KMC_convert_marker_objects_QJ5()",
    "KMC_convert_fixed_joint_objects()",    "KMC_convert_joint_objects_QJ5()",
    "KMC_convert_link_objects_QJ5()",       "KMC_convert_function_objects_QJ5()",
    "KMC_convert_3d_contact_objects_QJ5()", "KMC_convert_2d_contact_objects_QJ5()",
    "KMC_convert_interference_objects_QJ5()",
};
const Lines kQj6 = {
    "KMC_convert_marker_QJ6()",       "KMC_convert_scalar_force_QJ6()", "KMC_convert_scalar_torque_QJ6()",
    "KMC_convert_vector_force_QJ6()", "KMC_convert_vector_torque_QJ6()", "KMC_convert_spring_QJ6()",
    "KMC_convert_damper_QJ6()",       "KMC_convert_bushing_QJ6()",      "KMC_convert_solution_QJ6()",
    "KMC_convert_joint_QJ6()",        "KMC_convert_driver_QJ6()",       "KMC_convert_3d_contact_objects_QJ6()",
};
// The converters expected after KMC_convert_create_main, which is not listed here because its line
// carries the part and a flag.
const Lines kQj4After = {
    "KMC_convert_motion_preferences()",         "KMC_convert_marker_objects()",
    "KMC_convert_packaging_objects()",          "KMC_convert_motion_objects_for_grouping()",
    "KMC_convert_function_objects()",           "KMC_convert_motion_driver_objects()",
    "KMC_convert_3d_contact_friction_option()", "KMC_convert_old_contacts()",
    "KMC_convert_damper_objects()",             "KMC_convert_spring_objects()",
    "KMC_convert_link_objects()",               "KMC_convert_name_component_part()",
};

// Joins the lists in the order given, so that an expected journal can be put together from whole
// release steps.
Lines cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class CaeMotionEntries : public ::testing::Test {
 protected:
  // The journal is cleared last, so nothing logged while the part is set up shows in a comparison.
  // Tests that loop over cases call this again after a reset to get a fresh part.
  void SetUp() override {
    part_ = zjhost::create_part("motion.prt");
    CONTEXT_set_work_part(part_);
    zjhost::journal().clear();
  }
  std::string p() const { return std::to_string(part_); }
  tag_t part_ = NULL_TAG;
};

// One run of CAE_part_convert: the part's version, the current migrator version, the versions
// whose migrator is null, and the journal expected.
struct MigratorCase {
  int version;
  int current;
  std::vector<int> nulls;
  Lines expected;  // with <p> for the part
};

TEST_F(CaeMotionEntries, MigratorsOfLaterVersionsRunInOrderThenTheSimulationConversion) {
  // Migrators run from the version after the part's up to the current one, so 45 with current 48
  // gives 46, 47 and 48. Version 41 gets none although later ones exist, while 42 does. A null
  // migrator is asked for but not run, and the versions after it still follow. RS_part_convert
  // comes last in each case, with the part's own version.
  const std::vector<MigratorCase> cases = {
      {41, 48, {}, {"RS_part_convert(41)"}},
      {45, 48, {}, {"CaeFem::MigratorFactory::CreateMigrator(46, <p>)", "CaeFem::PartMigrator::DoIt(46, <p>)",
                    "CaeFem::MigratorFactory::CreateMigrator(47, <p>)", "CaeFem::PartMigrator::DoIt(47, <p>)",
                    "CaeFem::MigratorFactory::CreateMigrator(48, <p>)", "CaeFem::PartMigrator::DoIt(48, <p>)",
                    "RS_part_convert(45)"}},
      {45, 48, {47}, {"CaeFem::MigratorFactory::CreateMigrator(46, <p>)", "CaeFem::PartMigrator::DoIt(46, <p>)",
                      "CaeFem::MigratorFactory::CreateMigrator(47, <p>)",
                      "CaeFem::MigratorFactory::CreateMigrator(48, <p>)", "CaeFem::PartMigrator::DoIt(48, <p>)",
                      "RS_part_convert(45)"}},
      {48, 48, {}, {"RS_part_convert(48)"}},
      {47, 45, {}, {"RS_part_convert(47)"}},
      {42, 43, {}, {"CaeFem::MigratorFactory::CreateMigrator(43, <p>)", "CaeFem::PartMigrator::DoIt(43, <p>)",
                    "RS_part_convert(42)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    zjhost::testing::reset();
    // The reset comes between cases, so the part is created anew and p() must be read afterwards
    // to match the journal.
    SetUp();
    zjhost::motion::set_current_migrator_version(c.current);
    for (int n : c.nulls) zjhost::motion::set_null_migrator(n);
    CAE_part_convert(c.version);
    Lines expected;
    for (std::string line : c.expected) {
      auto at = line.find("<p>");
      if (at != std::string::npos) line.replace(at, 3, p());
      expected.push_back(line);
    }
    EXPECT_EQ(zjhost::journal().lines(), expected);
    // Each migrator created must be gone again once the conversion returns.
    EXPECT_EQ(zjhost::motion::live_migrators(), 0);
  }
}

TEST_F(CaeMotionEntries, AMigratorThatRaisesIsDeletedAndTheErrorPassesOn) {
  zjhost::faults().raise("CaeFem::PartMigrator::DoIt", 4711, 2);
  try {
    CAE_part_convert(45);
    FAIL() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
  }
  // Even when the error leaves the conversion early, no migrator may stay alive, and the
  // simulation conversion that normally comes last must not have run.
  EXPECT_EQ(zjhost::motion::live_migrators(), 0);
  EXPECT_EQ(zjhost::journal().count("RS_part_convert"), 0u);
}

// The flag is what SFEM_convert_qj4 is made to answer; it should reappear as the second argument
// of KMC_convert_create_main.
struct Qj4Case {
  int version;
  bool motion_part;
  bool flag;
  Lines expected;
};

TEST_F(CaeMotionEntries, TheQj4StepRunsTheMotionConvertersOfMotionPartsInsideTheBracket) {
  const Lines motion_part = cat({{"SFEM_convert_qj4()", "KMC_convert_create_main(<p>, true)"}, kQj4After});
  // Version 41 is the last one converted, and 42 leaves the journal empty. A part that is not a
  // motion part gets only the SFEM step. The last case turns the flag off to show that it is
  // passed on.
  const std::vector<Qj4Case> cases = {
      {42, true, true, {}},
      {41, false, true, {"SFEM_convert_qj4()"}},
      {41, true, true, motion_part},
      {30, true, false, cat({{"SFEM_convert_qj4()", "KMC_convert_create_main(<p>, false)"}, kQj4After})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    zjhost::testing::reset();
    SetUp();
    zjhost::motion::set_qj4_motion_part(part_, c.motion_part);
    zjhost::answers().push_int("SFEM_convert_qj4", c.flag ? 1 : 0);
    // The two bracket calls are watched so that their place among the converters can be checked
    // too.
    zjhost::journal().watch("PART_set_transient_mod");
    zjhost::journal().watch("PART_clear_transient_mod");
    CAE_part_convert_to_qj4(c.version);
    Lines expected;
    for (std::string line : c.expected) {
      auto at = line.find("<p>");
      if (at != std::string::npos) line.replace(at, 3, p());
      expected.push_back(line);
    }
    if (c.motion_part && c.version <= 41) {
      // The bracket wraps every motion converter.
      expected.insert(expected.begin() + 1, "PART_set_transient_mod(" + p() + ")");
      expected.push_back("PART_clear_transient_mod(" + p() + ")");
    }
    EXPECT_EQ(zjhost::journal().lines(), expected);
    EXPECT_FALSE(zjhost::part_transient(part_));
  }
}

TEST_F(CaeMotionEntries, TheQj4BracketIsRestoredWhenAConverterRaisesAndAMarkSetBeforeStays) {
  // Each converter fails once in turn, so the bracket is checked at every point where an error can
  // leave it. The thirteen are the main creation and the twelve of kQj4After.
  std::vector<std::string> converters = {"KMC_convert_create_main"};
  // Faults are set by function name, so the argument list is cut off at the bracket.
  for (const std::string& line : kQj4After) converters.push_back(line.substr(0, line.find('(')));
  ASSERT_EQ(converters.size(), 13u);
  for (const std::string& failing : converters) {
    SCOPED_TRACE(failing);
    zjhost::testing::reset();
    SetUp();
    zjhost::motion::set_qj4_motion_part(part_, true);
    zjhost::faults().raise(failing, 77);
    EXPECT_THROW(CAE_motion_convert_qj4(false), Orv::Error::Exception);
    EXPECT_FALSE(zjhost::part_transient(part_));
  }

  // A mark that was already set before the conversion belongs to the caller, so it must still be
  // there afterwards.
  PART_set_transient_mod(part_);
  CAE_motion_convert_qj4(true);
  EXPECT_TRUE(zjhost::part_transient(part_));
}

struct MotionCase {
  int version;
  Lines expected;
};

TEST_F(CaeMotionEntries, MotionReleaseStepsAreCumulativeForMotionParts) {
  const Lines flag = {"KMC_set_post_convert_flag(true)"};
  const Lines qj7 = {"KMC_convert_3d_contact_objects_QJ7()"};
  const Lines qj75 = {"KMC_convert_motion_objects_QJ75()"};
  const Lines main5 = {"KMC_convert_motion_main_QJ5(<p>)"};
  // Each case drops the steps the part's version has already passed: 45 leaves out QJ5, 46 also
  // QJ6, and 47 also QJ7. At 48 no converter is left, but the flag is still set.
  const std::vector<MotionCase> cases = {
      {30, cat({main5, kQj5, kQj6, qj7, qj75, flag})},
      {44, cat({main5, kQj5, kQj6, qj7, qj75, flag})},
      {45, cat({kQj6, qj7, qj75, flag})},
      {46, cat({qj7, qj75, flag})},
      {47, cat({qj75, flag})},
      {48, flag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    zjhost::testing::reset();
    SetUp();
    // The steps run only for parts of the motion application; the next test covers the opposite
    // case.
    zjhost::set_application_type(part_, AP_TYPE_MOTION);
    MOTION_part_convert(c.version);
    Lines expected;
    for (std::string line : c.expected) {
      auto at = line.find("<p>");
      if (at != std::string::npos) line.replace(at, 3, p());
      expected.push_back(line);
    }
    EXPECT_EQ(zjhost::journal().lines(), expected);
    EXPECT_TRUE(zjhost::motion::post_convert_flag());
  }
}

TEST_F(CaeMotionEntries, APartOfAnotherApplicationGetsNothingNotEvenTheFlag) {
  zjhost::set_application_type(part_, 2);
  // Version 30 would run all the steps for a motion part, so an empty journal here can only come
  // from the application type.
  MOTION_part_convert(30);
  EXPECT_TRUE(zjhost::journal().lines().empty());
  EXPECT_FALSE(zjhost::motion::post_convert_flag());
}

}  // namespace
