// The frame of the simulation steps: the gate, the transient mark, the material
// frame, class checks and the shared generic-property routine.
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"

namespace {

using simtest::SimPart;
using Orv::OM::Object;

// Drives run_step and run_material_step with small callbacks, and calls object_of and
// sfem_create_generic_property directly. What a callback saw comes back through the globals
// work_runs, visited and delete_mark, so a test clears the counter or list it uses before the run.
// The frame tests compare the transient mark, storage blocks and object tags before and after a
// step, because a step must leave these as it found them whether it succeeds, is held back by its
// gate or throws.
class StepFrame : public SimPart {};

int work_runs = 0;
void count_work() { ++work_runs; }

TEST_F(StepFrame, RunsOnlyOnScenarioPartsOfApplicationTypeOne) {
  struct Case {
    int application;
    bool scenario;
    bool mark_before;
    bool runs;
  };
  // Only application type 1 together with a scenario part runs the work. The mark varies on both
  // sides of the gate, to show that a step held back leaves it alone too.
  const Case cases[] = {
      {1, true, false, true}, {1, true, true, true}, {2, true, false, false},
      {0, true, true, false}, {1, false, false, false}, {1, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.application) + (c.scenario ? " scenario" : "") + (c.mark_before ? " marked" : ""));
    zjhost::set_application_type(part_, c.application);
    zjhost::set_scenario_part(part_, c.scenario);
    // The part is shared by the rows, so both states are set explicitly; otherwise the mark of the
    // second row would carry over into the third.
    if (c.mark_before) PART_set_transient_mod(part_);
    else PART_clear_transient_mod(part_);
    zjhost::journal().clear();
    work_runs = 0;
    varnel::sim::run_step(count_work);
    EXPECT_EQ(work_runs, c.runs ? 1 : 0);
    EXPECT_EQ(zjhost::journal().count("SFOM__uncache_sfem_main"), c.runs ? 1u : 0u);
    EXPECT_EQ(zjhost::part_transient(part_), c.mark_before);
  }
}

TEST_F(StepFrame, AHostErrorInsideAStepRestoresTheMarkAndPassesOnUnchanged) {
  for (bool mark_before : {false, true}) {
    // The loop has to begin with false: the mark is set here and not cleared again, so the reverse
    // order would run the unmarked round on a marked part.
    if (mark_before) PART_set_transient_mod(part_);
    try {
      varnel::sim::run_step([] {
        EXPECT_TRUE(zjhost::part_transient(zjhost::work_part()));
        throw Orv::Error::Exception(777, "inside");
      });
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 777);
      EXPECT_EQ(e.askText(), "inside");
      EXPECT_TRUE(e.Locations().empty());
    }
    EXPECT_EQ(zjhost::part_transient(part_), mark_before);
  }
}

TEST_F(StepFrame, AFailingRestorationIsRecordedAndTheStepsErrorGoesOn) {
  // The part starts unmarked, so run_step has to clear its mark on the way out. This fault makes
  // that call fail while error 777 is already under way.
  zjhost::faults().raise("PART_clear_transient_mod", 778);
  try {
    varnel::sim::run_step([] { throw Orv::Error::Exception(777, "inside"); });
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 777);
  }
  EXPECT_NE(zjhost::system_log().find("clean-up call failed with host error 778"), std::string::npos);
}

bool delete_mark = false;
std::vector<tag_t> visited;
void convert_material(tag_t material) {
  visited.push_back(material);
  // The flag is assigned on each visit, false included. Three materials give false, true, false;
  // setting it only to true would delete the third one as well.
  delete_mark = visited.size() == 2;  // the second material goes
}

TEST_F(StepFrame, MaterialFrameVisitsEveryMaterialAndDeletesThoseMarked) {
  const tag_t a = entity(RM_TYPE_MATERIAL), b = entity(RM_TYPE_MATERIAL), c = entity(RM_TYPE_MATERIAL);
  // An entity of another type, which must not turn up in the visited list.
  entity(RM_TYPE_SOLID);
  zjhost::set_application_type(part_, 0);  // the material frame has no gate
  visited.clear();
  const std::size_t blocks = zjhost::live_blocks();
  varnel::sim::run_material_step(convert_material, &delete_mark);
  EXPECT_EQ(visited, (std::vector<tag_t>{a, b, c}));
  EXPECT_NE(zjhost::rm::find_entity(a), nullptr);
  EXPECT_EQ(zjhost::rm::find_entity(b), nullptr);
  EXPECT_NE(zjhost::rm::find_entity(c), nullptr);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  EXPECT_FALSE(zjhost::part_transient(part_));
}

TEST_F(StepFrame, MaterialFrameOnAPartWithoutMaterialsMakesAndDeletesAnEmptySet) {
  const auto before = zjhost::all_object_tags();
  zjhost::journal().watch("OM_create_tag_set");
  zjhost::journal().watch("OM_delete_object");
  visited.clear();
  varnel::sim::run_material_step(convert_material, &delete_mark);
  EXPECT_TRUE(visited.empty());
  EXPECT_EQ(zjhost::journal().count("OM_create_tag_set"), 1u);
  EXPECT_EQ(zjhost::journal().count("OM_delete_object"), 1u);
  EXPECT_EQ(zjhost::all_object_tags(), before);
}

TEST_F(StepFrame, MaterialFrameFailuresFreeTheSetAndTheArray) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        entity(RM_TYPE_MATERIAL);
        entity(RM_TYPE_MATERIAL);
      },
      [] {
        // convert_material marks by the length of this list. Without clearing it, a later run
        // would start above two entries and mark nothing, and the deletion would go untested.
        visited.clear();
        const std::size_t objects = zjhost::all_object_tags().size();
        try {
          varnel::sim::run_material_step(convert_material, &delete_mark);
        } catch (...) {
          // The set is gone: only the material the converter marked may be missing.
          EXPECT_LE(zjhost::all_object_tags().size(), objects);
          // The error must travel on, since fail_each_host_call checks its code and reports a
          // failure when the step returns normally.
          throw;
        }
      });
}

TEST_F(StepFrame, ClassChecksActAboveLevelZero) {
  const tag_t load = make(Orv::SFEM_loadClassId);
  EXPECT_EQ(varnel::sim::object_of(varnel::sim::kStampV14, 1, load, Orv::SFEM_bndcondClassId), obj(load));
  MACH__checking_level = 1;
  try {
    varnel::sim::object_of(varnel::sim::kStampV14, 12, load, Orv::SFEM_bndcondClassId);
    ADD_FAILURE() << "no class error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
  }
  // A load also passes as SFEM_lbc at level 1, so the check accepts more than the exact class of
  // the object.
  EXPECT_EQ(varnel::sim::object_of(varnel::sim::kStampV14, 1, load, Orv::SFEM_lbcClassId), obj(load));
  MACH__checking_level = 0;
}

TEST_F(StepFrame, GenericPropertyHoldsOneValueOfItsType) {
  struct Case {
    int type;
    double value;
    Orv::OM::ClassId value_class;
    double stored;
  };
  // Int and enum values drop the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2, where
  // rounding down would give -3. A scalar keeps 2.9.
  const Case cases[] = {
      {SFOM_FEM_VALUE_INT, 2.9, Orv::SFEM_int_valueClassId, 2},
      {SFOM_FEM_VALUE_INT, -2.9, Orv::SFEM_int_valueClassId, -2},
      {SFOM_FEM_VALUE_ENUM, 4.5, Orv::SFEM_int_valueClassId, 4},
      {SFOM_FEM_VALUE_SCALAR, 2.9, Orv::SFEM_scalar_valueClassId, 2.9},
  };
  int id = -100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const tag_t owner = make(Orv::SFEM_mesh_recipeClassId);
    // The id is lowered before use, so the rows take -101 to -104, and the key built next finds
    // the property just made.
    sfem_create_generic_property(owner, SFOM_prop_key_t{nullptr, --id, 0}, c.type, c.value);
    SFOM_prop_key_t key{nullptr, id, 0};
    int type = 0;
    double value = 0;
    const tag_t property = SFOM_locate_property(owner, &key, &type, &value, nullptr, nullptr, nullptr);
    ASSERT_NE(property, NULL_TAG);
    EXPECT_EQ(zjhost::rm::find_entity(property)->type(), RM_TYPE_SIM_PROPERTY);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(value, c.stored);
    Object* holder = static_cast<Object*>(OM_ask_pointer(obj(property), Orv::ATT_value__SFEM1281));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetClassId(), c.value_class);
    EXPECT_EQ(OM_ask_pointer(holder, Orv::ATT_definition__SFEM9975), nullptr);
  }
}

TEST_F(StepFrame, GenericPropertyOfAnotherTypeIsReportedAndNotMade) {
  for (int level : {0, 1}) {
    MACH__checking_level = level;
    const tag_t owner = make(Orv::SFEM_mesh_recipeClassId);
    // Counted after the owner is made, so an equal count later means that no property or value
    // object was created.
    const std::size_t objects = zjhost::all_object_tags().size();
    sfem_create_generic_property(owner, SFOM_prop_key_t{nullptr, -5, 0}, 3, 1.0);
    EXPECT_EQ(zjhost::all_object_tags().size(), objects);
    ASSERT_FALSE(zjhost::internal_errors().empty());
    EXPECT_EQ(zjhost::internal_errors().back().text,
              "Assertion failed: type == SFOM_FEM_VALUE_SCALAR || type == SFOM_FEM_VALUE_ENUM || "
              "type == SFOM_FEM_VALUE_INT");
  }
  MACH__checking_level = 0;
}

}  // namespace
