// The Optimization Wizard step: old studies become the setup, results and
// optimisation rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using Formulas = std::vector<std::pair<std::string, std::string>>;
namespace kbl = zjhost::kbl;

// The log text begins with this line; a second line with the status of KBL_init_part follows it.
const std::string kFailure = "OPTWIZ_convert_qj5: Failed to initialize KBL, so we are unable to convert preQJ5 Optimization Wizard data.\n";

// Instances are added to one work part, a conversion runs on it, and the helpers read back the
// rules and their formulas. The balance of lists and texts is checked after each test, so the
// paths that fail or raise are covered too.
class OptWiz : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("opt.prt");
    CONTEXT_set_work_part(part_);
  }
  void TearDown() override {
    EXPECT_EQ(kbl::live_lists(), 0);
    EXPECT_EQ(zjhost::rm::live_texts(), texts_before_);
  }
  tag_t add(const std::string& name, const char* cls, Formulas f = {}) { return kbl::add_instance(part_, name, cls, f); }
  // The old study of the Part's example: objective obj, design variables b and a.
  void old_study() {
    add("Root:obj:", "zj_objective");
    // b is added before a, so the sorted list "{Root:a:,Root:b:}" in the setup cannot come from
    // the order of creation.
    add("Root:b:", "zj_design_variable");
    add("Root:a:", "zj_design_variable");
    add("Root:obj:child:", "zj_design_variable");  // not top-level
  }
  // A missing instance gives a formula list that names it. An empty list would look the same as a
  // rule that exists without formulas, which is what the results rule is expected to be.
  Formulas formulas(const std::string& name) {
    const auto* i = kbl::find_instance(part_, name);
    return i == nullptr ? Formulas{{"missing", name}} : i->formulas;
  }
  // Rules that were in the part before the conversion are listed as well, not just new ones, in
  // the order of kbl::instances.
  std::vector<std::string> rule_names() {
    std::vector<std::string> out;
    for (const auto& i : kbl::instances(part_))
      if (i.class_name == "zj_analysis_setup" || i.class_name == "zj_analysis_results" ||
          i.class_name == "zj_hyperopt_optimize")
        out.push_back(i.name + " " + i.class_name);
    return out;
  }
  tag_t part_ = NULL_TAG;
  // The member is initialised when the fixture is constructed, before SetUp() creates the part,
  // and is the baseline for TearDown().
  int texts_before_ = zjhost::rm::live_texts();
};

TEST_F(OptWiz, AnOldStudyBecomesTheThreeRules) {
  old_study();
  zjhost::journal().watch("UPDATE_do_update");
  // This entry point takes a version and no part, so it depends on the work part set in SetUp().
  // Version 44 converts; version 45, tried further down, does not.
  OPTWIZ_convert(44);

  // The optimisation comes last because its formulas name the setup and the results.
  EXPECT_EQ(rule_names(), (std::vector<std::string>{"Root:Opt_Setup: zj_analysis_setup",
                                                     "Root:Opt_Results: zj_analysis_results",
                                                     "Root:Opt_Hyperopt: zj_hyperopt_optimize"}));
  // The child of the objective is a design variable too but is left out, and a study without
  // constraints gets an empty list, not a missing formula.
  EXPECT_EQ(formulas("Root:Opt_Setup:"),
            (Formulas{{"Objective", "Root:obj:"}, {"Design_Variables", "{Root:a:,Root:b:}"}, {"Constraints", "{}"}}));
  EXPECT_EQ(formulas("Root:Opt_Results:"), Formulas{});
  EXPECT_EQ(formulas("Root:Opt_Hyperopt:"), (Formulas{{"Analysis_Setup", "Root:Opt_Setup:"},
                                                      {"Analysis_Results", "Root:Opt_Results:"},
                                                      {"Optimizer_Controls", "{ 0.01, 0.01, 0.01, 20, 0.2 }"},
                                                      {"View_Graph", "TRUE"}}));
  // One update covers all three rules.
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), 1u);
}

// Each name is numbered by itself: Opt_Setup and Opt_Setup1 are taken, so the setup gets 2, the
// results get 1, and the free Opt_Hyperopt stays without a number. The optimisation must refer to
// the numbered names. The constraints are added as c2, c1 and come out sorted.
TEST_F(OptWiz, TakenNamesGetTheNextFreeNumber) {
  old_study();
  add("Root:c2:", "zj_constraint");
  add("Root:c1:", "zj_constraint");
  add("Root:Opt_Setup:", "zj_other");
  add("Root:Opt_Setup1:", "zj_other");
  add("Root:Opt_Results:", "zj_other");
  OPTWIZ_convert_qj5(part_);
  EXPECT_EQ(formulas("Root:Opt_Setup2:")[2], (std::pair<std::string, std::string>{"Constraints", "{Root:c1:,Root:c2:}"}));
  EXPECT_EQ(formulas("Root:Opt_Hyperopt:")[0].second, "Root:Opt_Setup2:");
  EXPECT_EQ(formulas("Root:Opt_Hyperopt:")[1].second, "Root:Opt_Results1:");
}

TEST_F(OptWiz, AnOldOptimisationNamingExactlyTheOldObjectsStopsEverything) {
  // Each case: the setup's formulas and lists, and whether it counts as converted.
  const struct {
    const char* hyperopt_setup;  // the optimisation's "Analysis_Setup" formula
    const char* objective;
    std::vector<std::string> design_variables;
    bool converted;
  } cases[] = {
      {"Root:s:;", "Root:obj:", {"Root:a:", "Root:b:"}, true},
      {"s", "obj", {"b", "Root:a:"}, true},  // short names, another order
      {"Root:s:", "Root:obj:", {"Root:a:"}, false},
      {"Root:s:", "Root:obj:", {"Root:a:", "Root:b:", "Root:x:"}, false},
      {"Root:s:", "Root:other:", {"Root:a:", "Root:b:"}, false},
      {"Root:missing:", "Root:obj:", {"Root:a:", "Root:b:"}, false},
      {"", "Root:obj:", {"Root:a:", "Root:b:"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hyperopt_setup) + " " + c.objective);
    // The reset drops the part of the previous case, and gtest calls SetUp() just once per test,
    // so it is called by hand to get a new work part.
    zjhost::testing::reset();
    SetUp();
    old_study();
    // These two exist so that the cases naming them differ in the comparison and not through a
    // name that leads nowhere.
    add("Root:x:", "zj_other");
    add("Root:other:", "zj_other");
    add("Root:s:", "zj_analysis_setup", {{"Objective", c.objective}});
    // The design variables are held as a list under the setup's own name, while the objective is a
    // plain formula.
    kbl::set_list(part_, "Root:s:Design_Variables:", c.design_variables);
    add("Root:h:", "zj_hyperopt_optimize", {{"Analysis_Setup", c.hyperopt_setup}});
    OPTWIZ_convert_qj5(part_);
    // Without a recognised old optimisation a new setup appears; with one, nothing is created.
    EXPECT_EQ(kbl::find_instance(part_, "Root:Opt_Setup:") == nullptr, c.converted);
  }
}

TEST_F(OptWiz, NothingWithoutRulesOrWithoutOldObjects) {
  // An empty part must not even start the knowledge system. Once the part holds a rule the start
  // is made, but without old objects nothing is created.
  zjhost::journal().clear();
  OPTWIZ_convert_qj5(part_);
  EXPECT_EQ(zjhost::journal().count("KBL_init_part"), 0u);

  add("Root:h:", "zj_hyperopt_optimize", {{"Analysis_Setup", "Root:s:"}});
  OPTWIZ_convert_qj5(part_);
  EXPECT_EQ(zjhost::journal().count("KBL_init_part"), 1u);
  EXPECT_EQ(rule_names(), std::vector<std::string>{"Root:h: zj_hyperopt_optimize"});

  old_study();
  // The optimisation already present names a setup that does not exist, so it would not block the
  // conversion; the version alone does.
  OPTWIZ_convert(45);
  EXPECT_EQ(kbl::find_instance(part_, "Root:Opt_Setup:"), nullptr);
}

TEST_F(OptWiz, AFailedCreationStopsTheChainAndLeavesWhatWasMade) {
  old_study();
  zjhost::journal().watch("UPDATE_do_update");
  // The second creation fails with status 3. The setup from the first call stays, the optimisation
  // is not tried, and the closing update is skipped.
  zjhost::faults().status("KBL_create_child_rule", 3, 2);
  OPTWIZ_convert_qj5(part_);
  EXPECT_EQ(rule_names(), std::vector<std::string>{"Root:Opt_Setup: zj_analysis_setup"});
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), 0u);
}

TEST_F(OptWiz, AFailingKnowledgeStartIsLoggedAtLevel0AndRaisedAtLevel1) {
  old_study();
  zjhost::set_error_text(5, "no licence");
  kbl::set_init_status(part_, 5);
  OPTWIZ_convert_qj5(part_);
  EXPECT_EQ(zjhost::system_log(), kFailure + "                    Error from KBL_init_part = 5, no licence\n");

  zjhost::clear_system_log();
  // No text is registered for status 6, so the log line ends after the number, without the comma
  // and text that status 5 has.
  kbl::set_init_status(part_, 6);
  OPTWIZ_convert_qj5(part_);
  EXPECT_EQ(zjhost::system_log(), kFailure + "                    Error from KBL_init_part = 6\n");
  EXPECT_TRUE(rule_names().empty());

  // The checking level is global, so it goes back to 0 before the checks and does not reach later
  // tests.
  MACH__checking_level = 1;
  kbl::set_init_status(part_, 5);
  const zjhost::testing::RaisedError raised = zjhost::testing::raised_error([this] { OPTWIZ_convert_qj5(part_); });
  MACH__checking_level = 0;
  EXPECT_EQ(raised.code, 5);
  EXPECT_EQ(raised.place, "varnel/no/ind/optwiz_convert_qj5");
  EXPECT_TRUE(rule_names().empty());
}

TEST_F(OptWiz, AtCheckingLevel1ThePartTagMustNameAPart) {
  MACH__checking_level = 1;
  // An instance is a valid tag of the wrong class, so the error comes from the class check and not
  // from a bad tag.
  const tag_t other = kbl::add_instance(part_, "Root:z:", "zj_other");
  const zjhost::testing::RaisedError raised = zjhost::testing::raised_error([other] { OPTWIZ_convert_qj5(other); });
  MACH__checking_level = 0;
  EXPECT_EQ(raised.code, OM_ERROR_WRONG_CLASS);
  EXPECT_EQ(raised.place, "varnel/no/ind/optwiz_convert_qj5");
}

}  // namespace
