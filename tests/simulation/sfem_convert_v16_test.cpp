// The V16 simulation step: edge limits, design variables, constraints, materials
// and property-name spellings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"

namespace {

using Orv::OM::Object;
using simtest::rtc;

// Tests of one conversion step: each builds objects in a test part, runs SFEM_convert_v16 over it
// and reads the same objects back by tag. The helpers either create input or read results.
// constraint() appends to the master's list by itself, while design_variable() returns a loose
// object that the test must pass to set_design_variables before the step. Tests that raise
// MACH__checking_level put it back to 0 afterwards, because it is a global that later tests share.
class V16 : public simtest::SimPart {
 protected:
  // Follows two hops: the chosen end attribute of the limit points to an object, and that object's
  // point attribute holds the tag. The tag is the original point for an unconverted end and a mesh
  // geometry for a converted one.
  tag_t point_of(tag_t limit, const Orv::OM::AttributeId& end) {
    return OM_ask_tag(static_cast<Object*>(OM_ask_pointer(obj(limit), end)), Orv::ATT_point__SFEM5836);
  }
  // The attached entity starts as NULL_TAG, so any other value read after the step was put there
  // by the step. A NULL_TAG recipe is stored as a null pointer, which gives a variable without a
  // recipe.
  tag_t design_variable(const std::string& name, tag_t recipe) {
    Object* d = OM_create_object(Orv::SFEM_des_varClassId);
    OM_set_string(d, Orv::ATT_des_var_name__SFEM624, name.c_str());
    OM_set_pointer(d, Orv::ATT_attached_mesh_rec__SFEM7365, recipe == NULL_TAG ? nullptr : obj(recipe));
    OM_set_tag(d, Orv::ATT_attached_entity_t__SFEM9265, NULL_TAG);
    return d->GetTag();
  }
  // The kind is stored as a scalar property with id -59, next to one property per dimension. For
  // example, kind 5 with ids -60 and -61 gives three properties: -59 with value 5, and -60 and -61
  // with value 1.0 each.
  tag_t section(const char* name, int kind, std::vector<std::pair<int, const char*>> dimensions) {
    Object* s = OM_create_object(Orv::SFEM_sectionClassId);
    OM_set_string(s, Orv::ATT_name__SFEM8887, name);
    zjhost::sim::add_property(s->GetTag(), nullptr, -59, SFOM_FEM_VALUE_SCALAR, kind);
    std::vector<int> ids;
    for (const auto& [id, label] : dimensions) {
      zjhost::sim::add_property(s->GetTag(), label, id, SFOM_FEM_VALUE_SCALAR, 1.0);
      ids.push_back(id);
    }
    // The dimension ids are registered under the kind and not under the section, so the kind
    // passed here has to equal the value stored under -59.
    zjhost::sim::set_section_prop_types(kind, ids);
    return s->GetTag();
  }
  // The result comes from a lookup by numeric id with no name in the key. The array from the first
  // call belongs to the caller and is released before the lookup.
  tag_t dimension(tag_t s, int id) {
    int count = 0;
    tag_t* dims = nullptr;
    sfem_ask_section_dimension_properties_v16(s, &count, &dims);
    SFOM_prop_key_t key{nullptr, id, 0};
    SM_free(dims);
    return SFOM_locate_property(s, &key, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // Copies the host's array before freeing it, so the returned vector outlives the host storage.
  // With a count of 0 the range is empty and so is the result.
  std::vector<tag_t> variables() {
    int count = 0;
    tag_t* list = nullptr;
    SFOM_ask_design_variables(master_, &count, &list);
    std::vector<tag_t> out(list, list + count);
    SM_free(list);
    return out;
  }
  tag_t attached(tag_t d) { return OM_ask_tag(obj(d), Orv::ATT_attached_entity_t__SFEM9265); }
  // Asks the host whether the tag still resolves to an object, so it can be used on tags that the
  // step may have deleted.
  bool alive(tag_t t) { return zjhost::object_of_tag(t) != nullptr; }
  // The type starts at 9, a value that tells a recoded constraint from an untouched one: after the
  // step a recoded one reads 3, and one left alone still reads 9.
  tag_t constraint(int dc, Object* geometry) {
    Object* c = OM_create_object(Orv::SFEM_constraintClassId);
    OM_set_int(c, Orv::ATT_dc__SFEM2799, dc);
    OM_set_int(c, Orv::ATT_dc_type__SFEM6486, 9);
    OM_set_pointer(c, Orv::ATT_geometry__SFEM3830, geometry);
    // The current length is the index just past the last element, so writing there grows the list
    // by one and keeps the order of the calls.
    const int end = OM_ask_array_length(obj(master_), Orv::ATT_constraints__SFEM6874);
    OM_set_pointer_elem(obj(master_), Orv::ATT_constraints__SFEM6874, c, 1, &end);
    return c->GetTag();
  }
};

// Four of the eight limits are expected to change. On the recipe of kind 15 these are the first
// limit on the first geometry added with 3, and the limit on the geometry added with 4. On the
// varying load both limits change.
TEST_F(V16, EdgeLimitsOfKind15RecipesAndVaryingLoadsReferToMeshGeometries) {
  const tag_t g3a = entity(RM_TYPE_LINE), g3b = entity(RM_TYPE_LINE), g4 = entity(RM_TYPE_LINE);
  const tag_t p1 = entity(RM_TYPE_POINT), p2 = entity(RM_TYPE_POINT);
  const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId);
  zjhost::sim::set_recipe_kind(recipe, 15);
  zjhost::sim::add_recipe_geometry(recipe, g3a, 3);
  zjhost::sim::add_recipe_geometry(recipe, g3b, 3);
  zjhost::sim::add_recipe_geometry(recipe, g4, 4);
  const tag_t first = zjhost::sim::add_edge_limit(recipe, g3a, p1, p2);
  const tag_t second = zjhost::sim::add_edge_limit(recipe, g3a, p1, p2);
  const tag_t on_b = zjhost::sim::add_edge_limit(recipe, g3b, p1, p2);
  // The points are swapped here, so its start must become the mesh geometry of p2. That shows each
  // end follows its own point.
  const tag_t on_4 = zjhost::sim::add_edge_limit(recipe, g4, p2, p1);
  const tag_t other = make(Orv::SFEM_mesh_recipeClassId);
  // This recipe repeats g3a with 3 and differs from the first in its kind, so an unchanged limit
  // here is down to the kind 7.
  zjhost::sim::set_recipe_kind(other, 7);
  zjhost::sim::add_recipe_geometry(other, g3a, 3);
  const tag_t untouched = zjhost::sim::add_edge_limit(other, g3a, p1, p2);
  const tag_t varying = make(Orv::SFEM_scalar_var_loadClassId), plain = make(Orv::SFEM_loadClassId);
  // Both loads get the same geometries, which leaves their class as the reason why limits on one
  // change and the limit on the other does not.
  for (tag_t load : {varying, plain}) {
    zjhost::sim::add_load_geometry(load, g3a);
    zjhost::sim::add_load_geometry(load, g4);
  }
  const tag_t v1 = zjhost::sim::add_edge_limit(varying, g3a, p1, p2);
  const tag_t v2 = zjhost::sim::add_edge_limit(varying, g4, p1, p2);
  const tag_t p_limit = zjhost::sim::add_edge_limit(plain, g3a, p1, p2);

  SFEM_convert_v16();

  // Limits that share a point must share its mesh geometry: the starts of first and v1 are both
  // compared with the one found for p1.
  const tag_t mg1 = SFOM__get_mesh_geometry(p1, NULL_TAG), mg2 = SFOM__get_mesh_geometry(p2, NULL_TAG);
  EXPECT_EQ(point_of(first, Orv::ATT_start_pt__SFEM_mglimit3105), mg1);
  EXPECT_EQ(point_of(first, Orv::ATT_end_pt__SFEM_mglimit8812), mg2);
  EXPECT_EQ(point_of(on_4, Orv::ATT_start_pt__SFEM_mglimit3105), mg2);
  EXPECT_EQ(point_of(v1, Orv::ATT_start_pt__SFEM_mglimit3105), mg1);
  EXPECT_EQ(point_of(v2, Orv::ATT_end_pt__SFEM_mglimit8812), mg2);
  // Limits left alone still hold the point p1 itself, not its mesh geometry.
  for (tag_t kept : {second, on_b, untouched, p_limit}) EXPECT_EQ(point_of(kept, Orv::ATT_start_pt__SFEM_mglimit3105), p1);
}

// Removed design variables leave the master's list, whether its builder registered
// the master or the part was read back.
TEST_F(V16, DesignVariablesAttachToTheDimensionTheirNameNames) {
  for (bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered master" : "master of a part read back");
    // Each round builds its part again after a reset, so the second master starts without the
    // variables of the first.
    zjhost::testing::reset();
    make_part(registered);
    const tag_t beam = make(Orv::SFEM_mesh_recipeClassId);
    // The text in parentheses is matched with the start of a label: in "B1(t )" the section is B1,
    // and "t " equals the first two characters of "t - Thickness", which leads to id -60.
    const tag_t b1 = section("B1", 5, {{-60, "t - Thickness"}, {-61, "b - Center"}});
    zjhost::sim::set_sections(beam, {b1});
    const tag_t shell = make(Orv::SFEM_mesh_recipeClassId);
    // The shell has no sections but has a Thickness property. A variable on it is expected to
    // attach there even though its name, "B1(t )", speaks of a section.
    const tag_t thickness = zjhost::sim::add_property(shell, "Thickness", 0, SFOM_FEM_VALUE_SCALAR, 2.0);
    const tag_t bare = make(Orv::SFEM_mesh_recipeClassId);

    const tag_t d1 = design_variable("B1(t )", beam);
    // Same name and recipe as d1, hence the same dimension. The earlier variable in the list keeps
    // the dimension and this one is deleted.
    const tag_t d2 = design_variable("B1(t )", beam);
    // With the parentheses in front, the name does not lead to a section. The variable survives
    // unattached.
    const tag_t d3 = design_variable("(t )B1", beam);
    const tag_t d4 = design_variable("B1(t )", shell);
    // The recipe has neither sections nor a thickness, so there is nothing to attach to and the
    // variable is deleted. Having no recipe at all, as d6 has, leaves a variable alive but
    // unattached.
    const tag_t d5 = design_variable("anything", bare);
    const tag_t d6 = design_variable("B1(b )", NULL_TAG);
    // The name is 146 characters long, 6 that matter and 140 that follow. The tail must not keep
    // it from matching id -61.
    const tag_t d7 = design_variable("B1(b )" + std::string(140, 'x'), beam);
    const tag_t d8 = design_variable("B1(b )", d5);  // names one removed before it: as no recipe
    zjhost::sim::set_design_variables(master_, {d1, d2, d3, d4, d5, d6, d7, d8});
    // Both counts are taken once the input is complete, so a difference afterwards is storage or a
    // hash table that the step left behind.
    const int tables = zjhost::live_hash_tables();
    const std::size_t blocks = zjhost::live_blocks();

    SFEM_convert_v16();

    EXPECT_EQ(zjhost::live_blocks(), blocks);

    EXPECT_EQ(attached(d1), dimension(b1, -60));
    EXPECT_FALSE(alive(d2));
    EXPECT_EQ(attached(d3), NULL_TAG);
    EXPECT_EQ(attached(d4), thickness);
    EXPECT_FALSE(alive(d5));
    EXPECT_EQ(attached(d6), NULL_TAG);
    EXPECT_EQ(attached(d7), dimension(b1, -61));
    EXPECT_EQ(attached(d8), NULL_TAG);
    // The recipe pointer is cleared for a variable that found its dimension and also for d8, whose
    // pointer led to an object deleted earlier in the same run.
    for (tag_t d : {d1, d8}) EXPECT_EQ(OM_ask_pointer(obj(d), Orv::ATT_attached_mesh_rec__SFEM7365), nullptr);
    // Taking d2 and d5 out of the eight leaves six, still in their original order.
    EXPECT_EQ(variables(), (std::vector<tag_t>{d1, d3, d4, d6, d7, d8}));
    EXPECT_EQ(zjhost::live_hash_tables(), tables);
  }
}

// Deleted constraints leave the master's list, whether its builder registered the
// master or the part was read back; a constraint listed twice is visited until it
// goes, and one whose geometry names a constraint deleted before it goes on as one
// without geometry, at every checking level.
TEST_F(V16, ConstraintsAreRecodedOrDeleted) {
  for (bool registered : {true, false})
    for (int level : {0, 1}) {
      // The trace names both loop values, since a failed check would otherwise not tell which of
      // the four combinations it came from.
      SCOPED_TRACE(std::string(registered ? "registered master" : "master of a part read back") +
                   ", checking level " + std::to_string(level));
      zjhost::testing::reset();
      make_part(registered);
      Object* geometry = OM_create_object(Orv::SFEM_mesh_geometryClassId);
      const tag_t c3 = constraint(3, geometry);
      const tag_t c46 = constraint(46, nullptr);
      const tag_t c6 = constraint(6, nullptr);
      const tag_t c30 = constraint(30, nullptr);
      const tag_t c72 = constraint(72, nullptr);
      // Its geometry is the constraint c46, which stands earlier in the list and is already
      // deleted when this one is visited.
      const tag_t on_46 = constraint(4, obj(c46));
      // The list becomes c3, c46, c6, c30, c72, on_46, c46, c3. One repeated entry is a constraint
      // that gets deleted and the other is one that stays.
      for (tag_t twice : {c46, c3}) {
        const int end = OM_ask_array_length(obj(master_), Orv::ATT_constraints__SFEM6874);
        OM_set_pointer_elem(obj(master_), Orv::ATT_constraints__SFEM6874, obj(twice), 1, &end);
      }
      MACH__checking_level = level;
      SFEM_convert_v16();
      MACH__checking_level = 0;
      EXPECT_EQ(ask_int(c3, Orv::ATT_dc_type__SFEM6486), 3);
      // The single geometry pointer is carried over into the array as its one element.
      EXPECT_EQ(ask_tags(c3, Orv::ATT_geometry_array__SFEM232), (std::vector<tag_t>{geometry->GetTag()}));
      EXPECT_EQ(ask_int(c30, Orv::ATT_dc_type__SFEM6486), 9);
      // A constraint without geometry ends with an empty array, not with one that holds a null
      // element.
      EXPECT_EQ(OM_ask_array_length(obj(c30), Orv::ATT_geometry_array__SFEM232), 0);
      EXPECT_EQ(ask_int(on_46, Orv::ATT_dc_type__SFEM6486), 3);
      EXPECT_EQ(OM_ask_pointer(obj(on_46), Orv::ATT_geometry__SFEM3830), nullptr);
      EXPECT_EQ(OM_ask_array_length(obj(on_46), Orv::ATT_geometry_array__SFEM232), 0);
      for (tag_t gone : {c46, c6, c72}) EXPECT_FALSE(alive(gone));
      // Both entries of c46 are gone and both entries of c3 remain, so the list shrinks from eight
      // to four with its order intact.
      EXPECT_EQ(ask_tags(master_, Orv::ATT_constraints__SFEM6874), (std::vector<tag_t>{c3, c30, on_46, c3}));
    }
}

// A design variable listed twice and removed at its first visit is passed by at its
// second, also when the checking level verifies every tag.
TEST_F(V16, ADesignVariableListedTwiceIsRemovedOnce) {
  // A recipe with nothing to attach to makes the step delete d1, while the shell's thickness lets
  // d2 stay.
  const tag_t bare = make(Orv::SFEM_mesh_recipeClassId);
  const tag_t shell = make(Orv::SFEM_mesh_recipeClassId);
  const tag_t thickness = zjhost::sim::add_property(shell, "Thickness", 0, SFOM_FEM_VALUE_SCALAR, 2.0);
  const tag_t d1 = design_variable("D1", bare), d2 = design_variable("D2", shell);
  // The third entry still names d1 after the first visit has deleted it. Level 1 is set because a
  // check of that dead tag would raise an error.
  zjhost::sim::set_design_variables(master_, {d1, d2, d1, d2});
  MACH__checking_level = 1;
  EXPECT_NO_THROW(SFEM_convert_v16());
  MACH__checking_level = 0;
  EXPECT_FALSE(alive(d1));
  EXPECT_EQ(attached(d2), thickness);
  // A second entry of d2 is the same variable again, not a rival for its thickness, so both of its
  // entries stay while both of d1's go.
  EXPECT_EQ(variables(), (std::vector<tag_t>{d2, d2}));
}

TEST_F(V16, MaterialsComeUnderNewMaterialEntities) {
  Object* steel = OM_create_object(Orv::SFMAT_material_isoClassId);
  OM_set_string(steel, Orv::ATT_name__SFEM8887, "Steel");
  OM_set_string(steel, Orv::ATT_library_referenc__SFMAT2607, "lib:steel");
  Object* alu = OM_create_object(Orv::SFMAT_material_isoClassId);
  OM_set_string(alu, Orv::ATT_name__SFEM8887, "Alu");
  // The append order decides the checks below: steel comes first and becomes materials[0], alu
  // becomes materials[1].
  for (Object* m : {steel, alu}) {
    const int end = OM_ask_array_length(obj(master_), Orv::ATT_material_link__SFEM8110);
    OM_set_pointer_elem(obj(master_), Orv::ATT_material_link__SFEM8110, m, 1, &end);
  }
  const tag_t set = make(Orv::SFEM_mat_propertyClassId);
  OM_set_pointer(obj(set), Orv::ATT_material_link__SFEM8110, steel);
  const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId), solid = entity(RM_TYPE_SOLID);
  // Ties both a solid and a recipe to the property set by the same record type. After the step the
  // recipe's record alone should remain.
  for (tag_t owner : {solid, recipe}) {
    const int one = 1;
    int record = 0;
    rm241(&set, &RM__record_type_codes[1804], &RM__record_type_codes[1805], &one, &owner, &record);
  }

  SFEM_convert_v16();

  const auto materials = zjhost::rm::entities_of_type(zjhost::rm_part_of(part_), RM_TYPE_MATERIAL);
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(materials[0]), "Steel");
  EXPECT_EQ(Orv::OM::UserObjectName::Get(materials[1]), "Alu");
  EXPECT_EQ(OM_ask_pointer(obj(materials[0]), Orv::ATT_material__PHYS_material9343), steel);
  // The strain object must exist on the material, but with no expression set.
  auto* strain = static_cast<Object*>(OM_ask_pointer(steel, Orv::ATT_plastic_strain_r__SFMAT1204));
  ASSERT_NE(strain, nullptr);
  EXPECT_EQ(OM_ask_tag(strain, Orv::ATT_expression__SFEM6296), NULL_TAG);
  EXPECT_STREQ(OM_ask_string(steel, Orv::ATT_library_referenc__SFMAT2607), "");
  // The set's direct pointer to the material is replaced by one record of type 1930 that leads to
  // the new entity wrapping it.
  EXPECT_EQ(OM_ask_pointer(obj(set), Orv::ATT_material_link__SFEM8110), nullptr);
  const auto link = zjhost::rm::records(set, rtc(1930));
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(link[0].elements[0].as_tag(), materials[0]);
  const auto owners = zjhost::rm::records(set, rtc(1804));
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0].elements[0].as_tag(), recipe);
  EXPECT_TRUE(alive(set));
  EXPECT_EQ(OM_ask_array_length(obj(master_), Orv::ATT_material_link__SFEM8110), 0);
}

// Above checking level 0 the edge limit and the material property the step takes
// are class-checked (with the step's source file) before their objects are used; an
// object of another class is a host error, not converted as if it were of the class.
TEST_F(V16, EdgeLimitsAndMaterialPropertiesAreClassChecked) {
  // The build member is a function because make_part runs anew for each case, and the checked
  // object has to be created in that new part.
  struct Case {
    const char* what;
    Orv::OM::ClassId cls;
    std::function<tag_t()> build;  // makes the object the step checks
  };
  const Case cases[] = {
      {"edge limit", Orv::SFEM_mglimitClassId,
       [this] {
         const tag_t g = entity(RM_TYPE_LINE), p = entity(RM_TYPE_POINT);
         const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId);
         zjhost::sim::set_recipe_kind(recipe, 15);
         zjhost::sim::add_recipe_geometry(recipe, g, 3);
         return zjhost::sim::add_edge_limit(recipe, g, p, p);
       }},
      {"material property", Orv::SFEM_mat_propertyClassId,
       [this] {
         Object* m = OM_create_object(Orv::SFMAT_material_isoClassId);
         const int zero = 0;
         OM_set_pointer_elem(obj(master_), Orv::ATT_material_link__SFEM8110, m, 1, &zero);
         const tag_t set = make(Orv::SFEM_mat_propertyClassId);
         OM_set_pointer(obj(set), Orv::ATT_material_link__SFEM8110, m);
         return set;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_part();
    const tag_t checked = c.build();
    // Clearing after the build leaves only calls made by the step itself in the journal.
    zjhost::journal().clear();
    zjhost::journal().watch("OM_check_tag_class");
    MACH__checking_level = 1;
    SFEM_convert_v16();
    MACH__checking_level = 0;
    // A call counts when its stamp, object tag and class all agree, so checks of other objects are
    // passed over. Exactly one is expected for each case.
    int seen = 0;
    for (const zjhost::Call& call : zjhost::journal().calls_of("OM_check_tag_class"))
      if (call.args.size() == 4 && call.args[0] == zjhost::fmt_arg(varnel::sim::kStampV16) &&
          call.args[2] == zjhost::fmt_arg(checked) && call.args[3] == zjhost::fmt_arg(c.cls))
        ++seen;
    EXPECT_EQ(seen, 1);
  }

  // An edge limit of another class is reported.
  make_part();
  const tag_t limit = cases[0].build();
  // The object keeps its place as an edge limit of the recipe and only its class changes, so the
  // step still reaches it and the class check has to stop it.
  zjhost::set_object_class(obj(limit), Orv::SFEM_nodeClassId);
  MACH__checking_level = 1;
  try {
    SFEM_convert_v16();
    // Reached only when the step returns normally, which would mean the wrong class went
    // unnoticed.
    ADD_FAILURE() << "no class error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
  }
  MACH__checking_level = 0;
}

// Four names are corrected. The last two must stay as they are, one for its trailing blank and the
// other for its lower-case first letter, which shows that the whole string is compared, case
// included.
TEST_F(V16, MisspeltPropertyNamesAreCorrectedOnExactMatch) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Coeffecient of Static Friction", "Coefficient of Static Friction"},
      {"Coeffecient of Kinetic Friction", "Coefficient of Kinetic Friction"},
      {"Coeffecient of Friction", "Coefficient of Friction"},
      {"Damping Coeffecient", "Damping Coefficient"},
      {"Damping Coeffecient ", "Damping Coeffecient "},
      {"coeffecient of Friction", "coeffecient of Friction"},
  };
  std::vector<tag_t> names;
  for (const auto& c : cases) {
    names.push_back(make(Orv::SFEM_property_nameClassId));
    OM_set_string(obj(names.back()), Orv::ATT_name__SFEM8887, c.first.c_str());
  }
  SFEM_convert_v16();
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ask_string(names[i], Orv::ATT_name__SFEM8887), cases[i].second);
}

// The input gives each part of the step some work, so that failures can strike in all of them:
// limits on a recipe and a load, a section dimension, constraints, a material with its property
// set, and a misspelt name.
TEST_F(V16, AFailingHostCallLeavesNoMarkNoStorageAndNoHashSet) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        const tag_t g = entity(RM_TYPE_LINE), p = entity(RM_TYPE_POINT);
        const tag_t recipe = make(Orv::SFEM_mesh_recipeClassId);
        zjhost::sim::set_recipe_kind(recipe, 15);
        zjhost::sim::add_recipe_geometry(recipe, g, 3);
        zjhost::sim::add_edge_limit(recipe, g, p, p);
        const tag_t load = make(Orv::SFEM_vector_var_loadClassId);
        zjhost::sim::add_load_geometry(load, g);
        zjhost::sim::add_edge_limit(load, g, p, p);
        const tag_t b1 = section("B1", 5, {{-60, "t - Thickness"}});
        zjhost::sim::set_sections(recipe, {b1});
        // Two variables with one name and recipe make the step both attach one and delete the
        // other. Constraints 3 and 46 below do the same for recoding and deleting.
        zjhost::sim::set_design_variables(master_, {design_variable("B1(t )", recipe), design_variable("B1(t )", recipe)});
        constraint(3, nullptr);
        constraint(46, nullptr);
        Object* m = OM_create_object(Orv::SFMAT_material_isoClassId);
        const int zero = 0;
        OM_set_pointer_elem(obj(master_), Orv::ATT_material_link__SFEM8110, m, 1, &zero);
        const tag_t set = make(Orv::SFEM_mat_propertyClassId);
        OM_set_pointer(obj(set), Orv::ATT_material_link__SFEM8110, m);
        const tag_t n = make(Orv::SFEM_property_nameClassId);
        OM_set_string(obj(n), Orv::ATT_name__SFEM8887, "Damping Coeffecient");
      },
      [] { SFEM_convert_v16(); });
}

}  // namespace
