// The material clean-up before the V18 step (material properties given by
// expressions of other parts) and the V18 step: mesh geometries, geometry lists,
// the objective and the constraints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/modeling.h"

namespace {

using Orv::OM::Object;
using simtest::rtc;

// Sets up small parts through OM and zjhost calls, runs a conversion on them and reads the stored
// attributes back. Materials covers SFEM_convert_material, and V18 covers the functions behind
// SFEM_convert_v18. Both rest on simtest::SimPart, from which they take the part, the object
// makers and the master object that holds the objective and the constraint list. Where storage is
// checked, the live-block count is taken after the set-up and compared after the conversion, so
// that order has to be kept. Each of the two fixtures ends with a test that passes a set-up and a
// conversion to fail_each_host_call.
class Materials : public simtest::SimPart {
 protected:
  // A material entity whose property set is of the class, with an expression
  // property in each given slot.
  tag_t material(Orv::OM::ClassId cls, std::vector<std::pair<const Orv::OM::AttributeId*, tag_t>> slots) {
    // The chain built here is material entity, property set, property object, expression tag. A
    // slot never holds the expression itself, so expression_in has to follow two pointers before
    // it can read the tag.
    const tag_t m = make(Orv::PHYS_materialClassId);
    Object* set = OM_create_object(cls);
    // Set so that a test can show that the flag survives the conversion.
    OM_set_logical(set, Orv::ATT_library_material__SFMAT9427, true);
    for (const auto& [att, expression] : slots) {
      Object* p = OM_create_object(Orv::SFMAT_property_expClassId);
      OM_set_tag(p, Orv::ATT_expression__SFEM6296, expression);
      OM_set_pointer(set, *att, p);
    }
    OM_set_pointer(obj(m), Orv::ATT_material__PHYS_material9343, set);
    return m;
  }
  static Object* set_of(tag_t m) {
    return static_cast<Object*>(OM_ask_pointer(obj(m), Orv::ATT_material__PHYS_material9343));
  }
  // The slot must hold a property object of the expression class. Ask only for slots that were
  // filled through material(), not for one that is empty or holds a table.
  static tag_t expression_in(tag_t m, const Orv::OM::AttributeId& att) {
    return OM_ask_tag(static_cast<Object*>(OM_ask_pointer(set_of(m), att)), Orv::ATT_expression__SFEM6296);
  }
  // Callers pass NULL_TAG as the part for an expression that set_unloaded then ties to a part by
  // file name.
  static tag_t expression(tag_t part, const char* text) {
    tag_t e = NULL_TAG;
    EXP_create_system_exp_tag(part, text, &e);
    return e;
  }
  // Expected texts carry six decimals, for instance "7.500000" for an expression made from "7.5".
  static std::string formula(tag_t e) {
    std::string text;
    zjhost::expr::expression_text(e, &text);
    return text;
  }
  // Asked through the tag and not through an object pointer, so the question can still be put
  // after the object has been deleted.
  static bool alive(tag_t t) { return zjhost::object_of_tag(t) != nullptr; }
};

// The three expression slots stand for three cases: an expression of another part, one whose part
// must first be loaded, and one that already belongs to the work part.
TEST_F(Materials, ForeignExpressionsBecomeWorkPartExpressionsAndSurviveInTheirParts) {
  const tag_t other = zjhost::create_part("other.prt"), far = zjhost::create_part("far.prt");
  // Set explicitly after the other parts have been created, because the work part decides which
  // expressions count as foreign and which part the new ones belong to.
  CONTEXT_set_work_part(part_);
  const tag_t foreign = expression(other, "7.5"), unloaded = expression(NULL_TAG, "-2");
  // The expression knows its home only by file name, and set_loadable makes that name lead to
  // `far`. The later check that its part is `far` shows that the part was really loaded.
  zjhost::expr::set_unloaded(unloaded, "far.prt");
  zjhost::set_loadable("far.prt", far);
  const tag_t own = expression(part_, "3");
  const tag_t m = material(Orv::SFMAT_material_isoClassId, {{&Orv::ATT_youngs_modulus__SFMAT3823, foreign},
                                                           {&Orv::ATT_mass_density__SFMAT2473, unloaded},
                                                           {&Orv::ATT_poissons_ratio__SFMAT6634, own}});
  // A property that is not an expression goes into a fourth slot. The conversion has to leave this
  // very object in place.
  Object* table = OM_create_object(Orv::SFMAT_property_tableClassId);
  OM_set_pointer(set_of(m), Orv::ATT_shear_modulus__SFMAT2725, table);
  // Counted once the set-up is complete, so a difference afterwards can only come from the
  // conversion.
  const std::size_t blocks = zjhost::live_blocks();

  SFEM_convert_material();

  const tag_t young = expression_in(m, Orv::ATT_youngs_modulus__SFMAT3823);
  EXPECT_EQ(formula(young), "7.500000");
  EXPECT_EQ(PART_ask_part_of_object(young), part_);
  EXPECT_EQ(formula(expression_in(m, Orv::ATT_mass_density__SFMAT2473)), "-2.000000");
  // Compares tags and not texts: an expression of the work part must be kept, not replaced by an
  // equal one.
  EXPECT_EQ(expression_in(m, Orv::ATT_poissons_ratio__SFMAT6634), own);
  EXPECT_EQ(OM_ask_pointer(set_of(m), Orv::ATT_shear_modulus__SFMAT2725), table);
  EXPECT_TRUE(OM_ask_logical(set_of(m), Orv::ATT_library_material__SFMAT9427));
  // The foreign expressions stay in their parts.
  EXPECT_TRUE(alive(foreign));
  EXPECT_TRUE(alive(unloaded));
  EXPECT_EQ(PART_ask_part_of_object(unloaded), far);
  EXPECT_TRUE(alive(m));
  EXPECT_FALSE(zjhost::part_transient(part_));
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

// One slot that cannot be resolved costs the whole isotropic material, but not the expressions it
// referred to. The orthotropic and anisotropic materials keep their tags unchanged, even where
// they use the same unloadable or foreign expression.
TEST_F(Materials, AMaterialWhosePartCannotBeLoadedIsDeletedOthersStay) {
  const tag_t other = zjhost::create_part("other.prt");
  CONTEXT_set_work_part(part_);
  const tag_t foreign = expression(other, "1"), gone = expression(NULL_TAG, "2");
  // Unlike far.prt in the test above, gone.prt gets no set_loadable call, so loading it has to
  // fail.
  zjhost::expr::set_unloaded(gone, "gone.prt");
  // Mass density is localised before Young's modulus fails to load.
  const tag_t lost = material(Orv::SFMAT_material_isoClassId, {{&Orv::ATT_mass_density__SFMAT2473, foreign},
                                                              {&Orv::ATT_youngs_modulus__SFMAT3823, gone}});
  // Shares `foreign` with the material that is lost, so the expression must still be usable after
  // that material has been deleted.
  const tag_t next = material(Orv::SFMAT_material_isoClassId, {{&Orv::ATT_youngs_modulus__SFMAT3823, foreign}});
  const tag_t ortho = material(Orv::SFMAT_material_orthoClassId, {{&Orv::ATT_youngs_modulus__SFMAT3823, gone}});
  const tag_t aniso = material(Orv::SFMAT_material_anisoClassId, {{&Orv::ATT_youngs_modulus__SFMAT3823, foreign}});

  SFEM_convert_material();

  EXPECT_FALSE(alive(lost));
  EXPECT_TRUE(alive(foreign));
  EXPECT_TRUE(alive(gone));
  // The mark is cleared for the next material.
  EXPECT_EQ(formula(expression_in(next, Orv::ATT_youngs_modulus__SFMAT3823)), "1.000000");
  EXPECT_EQ(expression_in(ortho, Orv::ATT_youngs_modulus__SFMAT3823), gone);
  EXPECT_EQ(expression_in(aniso, Orv::ATT_youngs_modulus__SFMAT3823), foreign);
}

// Set-up and conversion are passed as separate functions. The set-up starts with make_part, so it
// does not build on what an earlier run left behind.
TEST_F(Materials, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        const tag_t far = zjhost::create_part("far.prt");
        CONTEXT_set_work_part(part_);
        const tag_t unloaded = expression(NULL_TAG, "4");
        zjhost::expr::set_unloaded(unloaded, "far.prt");
        zjhost::set_loadable("far.prt", far);
        // One unloaded expression and one of the work part, so that the run includes loading a
        // part as well as a slot that needs no change.
        material(Orv::SFMAT_material_isoClassId, {{&Orv::ATT_youngs_modulus__SFMAT3823, unloaded},
                                                  {&Orv::ATT_mass_density__SFMAT2473, expression(part_, "1")}});
      },
      [] { SFEM_convert_material(); });
}

// Most tests call the function for one kind of object alone, so that a failure points to it. Only
// the last one runs SFEM_convert_v18 as a whole.
class V18 : public simtest::SimPart {
 protected:
  tag_t mesh_geometry(Orv::OM::ClassId cls, tag_t geometry) {
    const tag_t m = make(cls);
    OM_set_pointer(obj(m), Orv::ATT_geometry__RM_complex3830, obj(geometry));
    return m;
  }
  // Turns a pointer attribute into a tag, which can then be compared directly with what
  // SFOM__find_mesh_geometry returns.
  static tag_t pointed(const Object* o, const Orv::OM::AttributeId& att) {
    return OM_ask_object_tag(static_cast<Object*>(OM_ask_pointer(o, att)));
  }
  // The vector is sized from the stored length first. With length 0 the read is skipped, since
  // data() of an empty vector need not point to storage.
  std::vector<Object*> infos(tag_t owner) {
    std::vector<Object*> out(static_cast<std::size_t>(OM_ask_array_length(obj(owner), Orv::ATT_mesh_geom_info__SFEM3247)));
    if (!out.empty())
      OM_ask_pointers(obj(owner), Orv::ATT_mesh_geom_info__SFEM3247, 0, static_cast<int>(out.size()), out.data());
    return out;
  }
  // Appends a constraint in the old form, in which a single object has two limits. The dc type and
  // mode are the same for all of them; the mode is later used to show that a twin takes it over.
  Object* constraint(int category, int dc, std::vector<Object*> geometry, double first, double second) {
    Object* c = OM_create_object(Orv::SFEM_constraintClassId);
    OM_set_int(c, Orv::ATT_category__SFEM750, category);
    OM_set_int(c, Orv::ATT_dc__SFEM2799, dc);
    OM_set_int(c, Orv::ATT_dc_type__SFEM6486, 3);
    OM_set_int(c, Orv::ATT_mode__SFEM9167, 2);
    // The array gets its length first and its elements afterwards; for an empty geometry list only
    // the length 0 is set.
    OM_set_array_length(c, Orv::ATT_geometry_array__SFEM232, static_cast<int>(geometry.size()), nullptr, nullptr);
    if (!geometry.empty())
      OM_set_pointers(c, Orv::ATT_geometry_array__SFEM232, 0, static_cast<int>(geometry.size()), geometry.data());
    zjhost::sim::set_old_limits(c->GetTag(), first, second);
    // The present length is the index of the new element, so the constraint goes to the end: the
    // first at 0, the second at 1. The tests read the list back by these positions.
    const int end = OM_ask_array_length(obj(master_), Orv::ATT_constraints__SFEM6874);
    OM_set_pointer_elem(obj(master_), Orv::ATT_constraints__SFEM6874, c, 1, &end);
    return c;
  }
};

// The test makes no mesh geometries for c1 and c2, so the conversion has to provide them and list
// them in component order.
TEST_F(V18, CompositesListTheirComponentsAndEdgesLoseTheirTinyMark) {
  const tag_t g = entity(RM_TYPE_SOLID, 3), c1 = entity(RM_TYPE_SOLID, 3), c2 = entity(RM_TYPE_SOLID, 3);
  const tag_t f = entity(RM_TYPE_SOLID, 2), e = entity(RM_TYPE_SOLID, 3);
  zjhost::sim::set_components(g, {c1, c2});
  const tag_t composite = mesh_geometry(Orv::SFEM_MG_composite_edgeClassId, g);
  // f has no components. The composite over it must not get the optional child attribute at all,
  // not even as an empty array.
  const tag_t bare = mesh_geometry(Orv::SFEM_MG_composite_faceClassId, f);
  const tag_t edge = mesh_geometry(Orv::SFEM_MG_edgeClassId, e);
  // The mark is held in two ways, as property -173 and as a status of the entity. Both must go,
  // while the edge's mesh geometry stays.
  const tag_t tiny = zjhost::sim::add_property(e, "Tiny Edge", -173, SFOM_FEM_VALUE_INT, 1);
  SFOM_set_tiny_status(e, 1);
  const std::size_t blocks = zjhost::live_blocks();

  sfem_convert_mesh_geometries_v18();

  EXPECT_EQ(ask_tags(composite, Orv::ATT_child_entities__SFEM_MG4708),
            (std::vector<tag_t>{SFOM__find_mesh_geometry(c1, NULL_TAG), SFOM__find_mesh_geometry(c2, NULL_TAG)}));
  // Guards the comparison above, which would also succeed if both sides held NULL_TAG.
  EXPECT_NE(SFOM__find_mesh_geometry(c1, NULL_TAG), NULL_TAG);
  EXPECT_FALSE(OM_is_opt_att_present(obj(bare), Orv::ATT_child_entities__SFEM_MG4708));
  EXPECT_EQ(zjhost::object_of_tag(tiny), nullptr);
  EXPECT_EQ(zjhost::sim::tiny_status(e), 0);
  EXPECT_NE(zjhost::object_of_tag(edge), nullptr);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

// Three items over two geometries give two objects, in the order of first mention. For a repeated
// geometry the later item wins: g1 first has 10 and 1, then the third item makes that 0 and 1.
TEST_F(V18, GeometryListsBecomeOneInformationObjectPerMeshGeometry) {
  const tag_t g1 = entity(RM_TYPE_SOLID, 2), g2 = entity(RM_TYPE_SOLID, 2);
  const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId), load = make(Orv::SFEM_loadClassId);
  // The recipe's items: the geometry and a field; the first two with complex records.
  for (tag_t g : {g1, g2, g1}) {
    zjhost::rm::Record item;
    item.elements = {zjhost::rm::Element::Tag(g), zjhost::rm::Element::Int(0)};
    zjhost::rm::add_record(recipe, rtc(1888), item);
  }
  // Items are counted from 1. Each gets values of its own, 10 and 1 or 20 and 2, so that a mix-up
  // between items shows in the result.
  for (int i = 1; i <= 2; ++i) {
    Orv::RM_complex_record* c = RM_ask_complex_record(recipe, rtc(1888), i, 0, 0);
    OM_set_int(c, Orv::MRMGY::usageAttId, 10 * i);
    OM_set_int(c, Orv::MRMGY::meshdirAttId, i);
  }
  link(load, 1800, g2);
  UPDATE_log_entity_to_delete(g2);  // already logged: stays logged
  zjhost::set_dies_with_links(g1);  // logged only by losing its links: taken off again

  // The converters have the form of traversal callbacks, so they are run through the traversals
  // and not called with a tag.
  SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_geometry_v18, nullptr);
  SFOM_traverse_loads(nullptr, sfem_convert_load_geometry_v18, nullptr);

  const std::vector<Object*> r = infos(recipe);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->GetClassId(), Orv::SFEM_mr_mg_infoClassId);
  EXPECT_EQ(pointed(r[0], Orv::ATT_geometry__RM_complex3830), SFOM__find_mesh_geometry(g1, recipe));
  // The third entry names g1 again and has no complex record of its own: 0 and 1.
  EXPECT_EQ(OM_ask_int(r[0], Orv::ATT_mg_usage__SFEM_mginfo4996), 0);
  EXPECT_EQ(OM_ask_int(r[0], Orv::ATT_mg_meshdir__SFEM_mginfo9779), 1);
  EXPECT_EQ(OM_ask_int(r[1], Orv::ATT_mg_usage__SFEM_mginfo4996), 20);
  EXPECT_EQ(OM_ask_int(r[1], Orv::ATT_mg_meshdir__SFEM_mginfo9779), 2);
  const std::vector<Object*> l = infos(load);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0]->GetClassId(), Orv::SFEM_ld_mg_infoClassId);
  // No complex record was filled in for the load's link, so its direction is 1, as for the third
  // recipe item.
  EXPECT_EQ(OM_ask_int(l[0], Orv::ATT_mg_meshdir__SFEM_mginfo9779), 1);
  // The old records must be emptied as well, or the same geometry would be held in two forms.
  EXPECT_TRUE(zjhost::rm::records(recipe, rtc(1888)).empty());
  EXPECT_TRUE(zjhost::rm::records(load, rtc(1800)).empty());
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(g2));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(g1));
}

TEST_F(V18, ObjectiveCodes) {
  // Holds the old code followed by the three values expected from it. Codes 3 and 4 give the same
  // function and type and differ only in the goal, 0 against 1. The negative code -3 gives the
  // same result as 0.
  struct Case {
    int old, function, type, goal;
  };
  for (const Case& c : {Case{-3, 10, 0, 0}, Case{0, 10, 0, 0}, Case{1, 11, 0, 0}, Case{2, 12, 1, 0},
                        Case{3, 13, 2, 0}, Case{4, 13, 2, 1}}) {
    SCOPED_TRACE(c.old);
    Object* objective = OM_create_object(Orv::SFEM_objectiveClassId);
    OM_set_int(objective, Orv::ATT_obj_function__SFEM8152, c.old);
    // Each round replaces the master's pointer, so the conversion finds the new objective and not
    // the one already recoded.
    OM_set_pointer(obj(master_), Orv::ATT_objectiv_function__SFEM5523, objective);
    sfem_convert_objective_v18();
    EXPECT_EQ(OM_ask_int(objective, Orv::ATT_obj_function__SFEM8152), c.function);
    EXPECT_EQ(OM_ask_int(objective, Orv::ATT_obj_type__SFEM3470), c.type);
    EXPECT_EQ(OM_ask_int(objective, Orv::ATT_obj_goal__SFEM9903), c.goal);
    // Category 3 and target 0.0 are expected for every code in the table.
    EXPECT_EQ(OM_ask_int(objective, Orv::ATT_category__SFEM750), 3);
    EXPECT_EQ(OM_ask_real(objective, Orv::ATT_target_value__SFEM2459), 0.0);
  }
  // Code 5 lies above the recoded ones. The objective must then stay entirely as it was, without
  // even a category being added.
  Object* untouched = OM_create_object(Orv::SFEM_objectiveClassId);
  OM_set_int(untouched, Orv::ATT_obj_function__SFEM8152, 5);
  OM_set_pointer(obj(master_), Orv::ATT_objectiv_function__SFEM5523, untouched);
  sfem_convert_objective_v18();
  EXPECT_EQ(OM_ask_int(untouched, Orv::ATT_obj_function__SFEM8152), 5);
  EXPECT_FALSE(OM_is_opt_att_present(untouched, Orv::ATT_category__SFEM750));
}

// Seven constraints go in and all but d are split, which gives 7 + 6 = 13. The originals keep
// their places and the first limit; the twins are appended and take the second.
TEST_F(V18, ConstraintsAreRecodedAndSplitIntoTwoOfOneLimitEach) {
  const tag_t g = entity(RM_TYPE_SOLID, 2), h = entity(RM_TYPE_SOLID, 2);
  const tag_t r2 = make(Orv::SFEM_mesh_recipeClassId), r3 = make(Orv::SFEM_mesh_recipeClassId);
  OM_set_int(obj(r2), Orv::ATT_dimension__SFEM7094, 2);
  OM_set_int(obj(r3), Orv::ATT_dimension__SFEM7094, 3);
  link(r2, 1888, g);
  link(r3, 1888, h);
  // Has to run first: the mesh geometries looked up next come from it, and a constraint names only
  // mesh geometries, through which the dimension of a recipe must be reached.
  SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_geometry_v18, nullptr);
  Object* mg_g = obj(SFOM__find_mesh_geometry(g, r2));
  Object* mg_h = obj(SFOM__find_mesh_geometry(h, r3));
  Object* a = constraint(0, 61, {mg_g}, 1.5, 2.5);
  Object* b = constraint(3, 64, {mg_g, mg_h}, 3.0, 4.0);  // dimension bytes 2 and 3: 13
  Object* c = constraint(3, 60, {}, 0.0, 0.0);            // no recipe: stays 3, still split
  Object* d = constraint(5, 63, {mg_g}, 0.0, 0.0);        // above 4: untouched
  Object* e = constraint(3, 10, {mg_g}, 0.0, 0.0);        // one recipe of byte 2: 11
  Object* f = constraint(-1, 10, {mg_g}, 0.0, 0.0);       // below 0: stays, split
  Object* k = constraint(4, 10, {mg_g}, 0.0, 0.0);        // 4: stays, split

  sfem_convert_constraints_v18();

  const std::vector<tag_t> all = ask_tags(master_, Orv::ATT_constraints__SFEM6874);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(std::vector<tag_t>(all.begin(), all.begin() + 7),
            (std::vector<tag_t>{a->GetTag(), b->GetTag(), c->GetTag(), d->GetTag(), e->GetTag(), f->GetTag(),
                                k->GetTag()}));
  // By position from a to k. The dc codes 61 and 64 become 46 and 52, while 60 and 10 stay as they
  // are; d keeps 5 and 63 because it is skipped as a whole.
  const int categories[] = {10, 13, 3, 5, 11, -1, 4}, dcs[] = {46, 52, 60, 63, 10, 10, 10};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ask_int(all[i], Orv::ATT_category__SFEM750), categories[i]) << i;
    EXPECT_EQ(ask_int(all[i], Orv::ATT_dc__SFEM2799), dcs[i]) << i;
  }
  // A skipped constraint gets no limit type. In a converted pair the type is 0 on the original and
  // 1 on the twin.
  EXPECT_FALSE(OM_is_opt_att_present(d, Orv::ATT_limit_type__SFEM3666));
  EXPECT_EQ(OM_ask_real(a, Orv::ATT_limit_value__SFEM7089), 1.5);
  EXPECT_EQ(OM_ask_int(a, Orv::ATT_limit_type__SFEM3666), 0);
  // The twins follow in the same order: a, b, c, e, f, k.
  const tag_t twins[] = {all[7], all[8], all[9], all[10], all[11], all[12]};
  // The twin carries the recoded category and dc, 10 and 46, and not the old 0 and 61.
  Object* twin_a = obj(twins[0]);
  EXPECT_EQ(OM_ask_real(twin_a, Orv::ATT_limit_value__SFEM7089), 2.5);
  EXPECT_EQ(OM_ask_int(twin_a, Orv::ATT_limit_type__SFEM3666), 1);
  EXPECT_EQ(OM_ask_int(twin_a, Orv::ATT_category__SFEM750), 10);
  EXPECT_EQ(OM_ask_int(twin_a, Orv::ATT_dc__SFEM2799), 46);
  EXPECT_EQ(OM_ask_int(twin_a, Orv::ATT_mode__SFEM9167), 2);
  // The twin refers to the same mesh geometries as its original, in the same order, not to copies
  // of them.
  EXPECT_EQ(ask_tags(twins[1], Orv::ATT_geometry_array__SFEM232), (std::vector<tag_t>{mg_g->GetTag(), mg_h->GetTag()}));
  EXPECT_EQ(ask_int(twins[3], Orv::ATT_category__SFEM750), 11);
  EXPECT_EQ(ask_int(twins[4], Orv::ATT_category__SFEM750), -1);
  EXPECT_EQ(ask_int(twins[5], Orv::ATT_category__SFEM750), 4);
}

// The part holds work for each stage: a composite with a component, geometry linked to a recipe
// and to a boundary condition, an objective and a constraint. Host calls of all these stages can
// therefore be made to fail.
TEST_F(V18, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        const tag_t g = entity(RM_TYPE_SOLID, 3), c1 = entity(RM_TYPE_SOLID, 3);
        zjhost::sim::set_components(g, {c1});
        const tag_t composite = mesh_geometry(Orv::SFEM_MG_composite_edgeClassId, g);
        const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId);
        OM_set_int(obj(recipe), Orv::ATT_dimension__SFEM7094, 1);
        link(recipe, 1888, g);
        link(make(Orv::SFEM_bndcondClassId), 1798, g);
        Object* objective = OM_create_object(Orv::SFEM_objectiveClassId);
        OM_set_int(objective, Orv::ATT_obj_function__SFEM8152, 2);
        OM_set_pointer(obj(master_), Orv::ATT_objectiv_function__SFEM5523, objective);
        constraint(3, 62, {obj(composite)}, 1, 2);
      },
      [] { SFEM_convert_v18(); });
}

}  // namespace
