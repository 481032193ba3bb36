// The version ladder runs the real simulation steps on simulation parts of versions
// 32 to 37.
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "varnel/core.h"

namespace {

class SimulationLadder : public simtest::SimPart {};

TEST_F(SimulationLadder, EachVersionPassesThroughTheStepsOfItsGates) {
  struct Case {
    int version;
    bool v14, v15, v16, v17;
  };
  const Case cases[] = {
      {32, true, true, true, true},    {33, false, true, true, true},   {34, false, false, true, true},
      {35, false, false, true, true},  {36, false, false, false, true}, {37, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    zjhost::testing::reset();
    make_part();
    zjhost::set_part_version(part_, c.version);
    const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId);
    OM_set_int(obj(recipe), Orv::ATT_dimension__SFEM7094, 1);
    OM_set_int(obj(recipe), Orv::ATT_mesher__SFEM8606, 0);
    zjhost::rm::Record item;
    item.elements = {zjhost::rm::Element::Tag(NULL_TAG), zjhost::rm::Element::Int(4)};
    zjhost::rm::add_record(recipe, 469988867, item);
    const tag_t load = make(Orv::SFEM_loadClassId);
    OM_set_int(obj(load), Orv::ATT_arrow_count__SFEM3421, 0);
    const tag_t name = make(Orv::SFEM_property_nameClassId);
    OM_set_int(obj(name), Orv::ATT_internal_type__SFEM8696, 0);
    OM_set_string(obj(name), Orv::ATT_name__SFEM8887, "Damping Coeffecient");
    OM_set_tag(obj(name), Orv::ATT_descriptor__SFEM7423, NULL_TAG);
    OM_set_tag(obj(master_), Orv::ATT_language__SFEM3544, NULL_TAG);
    const tag_t glue = make(Orv::SFEM_am_glueClassId);
    OM_set_int(obj(glue), Orv::ATT_seed_mesh_fl__SFEM_mate5756, 5);
    PART_set_transient_mod(part_);
    revins = c.version;
    f3509(c.version);
    EXPECT_EQ(ask_int(recipe, Orv::ATT_mesher__SFEM8606), c.v14 ? 10 : 0);
    EXPECT_EQ(ask_int(load, Orv::ATT_arrow_count__SFEM3421), c.v15 ? 1 : 0);
    EXPECT_EQ(ask_string(name, Orv::ATT_name__SFEM8887), c.v16 ? "Damping Coefficient" : "Damping Coeffecient");
    EXPECT_EQ(OM_is_opt_att_present(obj(glue), Orv::ATT_original_see__SFEM_mate9536), c.v17);
    EXPECT_TRUE(zjhost::part_transient(part_));  // a mark set before stays set
  }
}

}  // namespace
