// Storage refused to the simulation steps, one allocation at a time over each step's
// run on the simulation parts of the fixtures: a refusal the step meets ends it with the
// storage error (the users and texts of material property sets, the collected sets,
// links, meshed geometries, groups and their members), or the step went through and
// wrote what the clean run wrote.
#include <gtest/gtest.h>

#include <vector>

#include "../refused_storage.h"
#include "varnel/simulation.h"

namespace {

TEST(SimulationRefusedStorage, EveryRefusalTheStepsMeetEndsTheStepOrChangesNothing) {
  const std::vector<refused_storage::FixtureStep> steps = {
      {"simulation-v32.json", "SFEM_convert_v14", &SFEM_convert_v14},
      {"simulation-v32.json", "SFEM_convert_v15", &SFEM_convert_v15},
      {"simulation-v32.json", "SFEM_convert_v16", &SFEM_convert_v16},
      {"simulation-v36.json", "SFEM_convert_v17", &SFEM_convert_v17},
      {"simulation-v36.json", "SFEM_convert_material", &SFEM_convert_material},
      {"simulation-v36.json", "SFEM_convert_v18", &SFEM_convert_v18},
      {"simulation-v38.json", "SFEM_convert_v19", &SFEM_convert_v19},
      {"simulation-v39.json", "SFEM_convert_material_qj2", &SFEM_convert_material_qj2},
      {"simulation-v39.json", "SFEM_convert_qj2", &SFEM_convert_qj2},
  };
  const refused_storage::Tally t = refused_storage::each_fixture_step(steps, refused_storage::fails_or_writes_the_same);
  EXPECT_GT(t.library, 0);
}

}  // namespace
