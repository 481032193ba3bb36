// The version ladder runs the real simulation steps on simulation parts of versions
// 32 to 40.
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "varnel/core.h"
#include "zjhost/expressions.h"

namespace {

using Orv::OM::Object;

// Builds one part holding an input for each conversion step of interest, gives it a version, runs
// f3509 on it and reads the same objects back. The table says which steps are expected to act at
// each version, so a wrong gate shows up as a changed object at one version and not at its
// neighbour. The part's version, the global revins and the argument of f3509 are set to the same
// number before each run. Objects without a tag are kept as pointers and read through them
// afterwards.
class SimulationLadder : public simtest::SimPart {};

TEST_F(SimulationLadder, EachVersionPassesThroughTheStepsOfItsGates) {
  struct Case {
    int version;
    bool v14, v15, v16, v17, v18, qj2;
  };
  // Each flag turns false once and stays false. v14 last holds at 32, v15 at 33, v16 at 35, v17 at
  // 36, v18 at 37 and qj2 at 39, so version 40 must leave the inputs as they were built.
  const Case cases[] = {
      {32, true, true, true, true, true, true},     {33, false, true, true, true, true, true},
      {34, false, false, true, true, true, true},   {35, false, false, true, true, true, true},
      {36, false, false, false, true, true, true},  {37, false, false, false, false, true, true},
      {38, false, false, false, false, false, true}, {39, false, false, false, false, false, true},
      {40, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The reset drops the part and master of the previous round, so make_part has to follow it
    // before anything uses part_ or master_.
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
    // The misspelling is the input of the V16 step, which corrects it up to version 35; correcting
    // it here would leave that check nothing to detect.
    OM_set_string(obj(name), Orv::ATT_name__SFEM8887, "Damping Coeffecient");
    OM_set_tag(obj(name), Orv::ATT_descriptor__SFEM7423, NULL_TAG);
    OM_set_tag(obj(master_), Orv::ATT_language__SFEM3544, NULL_TAG);
    const tag_t glue = make(Orv::SFEM_am_glueClassId);
    OM_set_int(obj(glue), Orv::ATT_seed_mesh_fl__SFEM_mate5756, 5);
    Object* objective = OM_create_object(Orv::SFEM_objectiveClassId);
    OM_set_int(objective, Orv::ATT_obj_function__SFEM8152, 1);
    OM_set_pointer(obj(master_), Orv::ATT_objectiv_function__SFEM5523, objective);
    // A material whose expression lies in a part that cannot be loaded goes.
    tag_t far = NULL_TAG;
    EXP_create_system_exp_tag(NULL_TAG, "1", &far);
    zjhost::expr::set_unloaded(far, "gone.prt");
    const tag_t material = make(Orv::PHYS_materialClassId);
    Object* iso = OM_create_object(Orv::SFMAT_material_isoClassId);
    Object* young = OM_create_object(Orv::SFMAT_property_expClassId);
    OM_set_tag(young, Orv::ATT_expression__SFEM6296, far);
    OM_set_pointer(iso, Orv::ATT_youngs_modulus__SFMAT3823, young);
    OM_set_pointer(obj(material), Orv::ATT_material__PHYS_material9343, iso);
    // A beam section of V16 and a mesher-1 recipe (V17).
    const tag_t section = make(Orv::SFEM_sect_propertyClassId);
    zjhost::sim::add_property(section, nullptr, -59, SFOM_FEM_VALUE_SCALAR, 5.0);
    zjhost::sim::add_property(section, nullptr, -128, SFOM_FEM_VALUE_SCALAR, 2.5);
    const tag_t fine = make(Orv::SFEM_mesh_recipeClassId);
    OM_set_int(obj(fine), Orv::ATT_dimension__SFEM7094, 2);
    OM_set_int(obj(fine), Orv::ATT_mesher__SFEM8606, 1);
    // Post-processing defaults (V19 hands them to the master).
    OM_set_pointer(obj(master_), Orv::ATT_post_defaults__SFEM5897, OM_create_object(Orv::SFEM_post_defaultsClassId));
    // An orthotropic material (QJ2: it gains a specific heat).
    const tag_t ortho = make(Orv::PHYS_materialClassId);
    Object* ortho_set = OM_create_object(Orv::SFMAT_material_orthoClassId);
    OM_set_pointer(obj(ortho), Orv::ATT_material__PHYS_material9343, ortho_set);
    PART_set_transient_mod(part_);
    revins = c.version;
    f3509(c.version);
    // The recipe starts with mesher 0: version 32 ends at 10, versions 33 to 39 end at 16, and 40
    // keeps 0.
    EXPECT_EQ(ask_int(recipe, Orv::ATT_mesher__SFEM8606), c.v14 ? 10 : c.qj2 ? 16 : 0);
    EXPECT_EQ(OM_ask_pointer(ortho_set, Orv::ATT_specific_heat__SFMAT2641) != nullptr, c.qj2);
    EXPECT_EQ(ask_int(load, Orv::ATT_arrow_count__SFEM3421), c.v15 ? 1 : 0);
    EXPECT_EQ(ask_string(name, Orv::ATT_name__SFEM8887), c.v16 ? "Damping Coefficient" : "Damping Coeffecient");
    EXPECT_EQ(OM_is_opt_att_present(obj(glue), Orv::ATT_original_see__SFEM_mate9536), c.v17);
    EXPECT_EQ(OM_ask_pointer(obj(section), Orv::ATT_properties__SFEM1695) != nullptr, c.v17);
    // V17 gives mesher 8, which V19 renumbers.
    EXPECT_EQ(ask_int(fine, Orv::ATT_mesher__SFEM8606), c.v17 ? 17 : 1);
    // V19 has no column in the table, so its gate is written out: at 38 the defaults leave the
    // master, at 39 they stay.
    EXPECT_EQ(OM_ask_pointer(obj(master_), Orv::ATT_post_defaults__SFEM5897) == nullptr, c.version <= 38);
    EXPECT_EQ(OM_ask_int(objective, Orv::ATT_obj_function__SFEM8152), c.v18 ? 11 : 1);
    // A null object means that the material was deleted, which is expected up to version 37.
    EXPECT_EQ(zjhost::object_of_tag(material) == nullptr, c.v18);
    EXPECT_TRUE(zjhost::part_transient(part_));  // a mark set before stays set
  }
}

}  // namespace
