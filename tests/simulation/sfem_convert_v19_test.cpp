// The V19 step: recipes and meshers, element descriptors, connection recipes, post
// defaults, answer display, orphan mesh geometries, solver controls with load and
// boundary-condition groups, and bearing loads from varying loads.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/evaluators.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/smart_objects.h"

namespace {

using Orv::OM::Object;
using P = std::pair<int, double>;

// Runs SFEM_convert_v19 on small parts and reads the result back through host queries; one test
// calls sfem_create_solver_controls_v19 alone. V19 supplies the builders for languages, recipes
// and groups, and the readers for properties, solver controls and load groups. Controls reuses it
// unchanged, while Bearing adds a language with load definitions and loads that vary along a
// circle. Whatever a test needs, the language included, must be in place before the step runs,
// since the step works through the whole part in one call. Tests that go through several variants
// therefore reset the host and build a new part for each.
class V19 : public simtest::SimPart {
 protected:
  // Name and solver are separate inputs. The name decides whether element descriptors get their
  // types, the solver string decides on the controls, which is why some tests can use "X/Y" as the
  // name.
  tag_t language(const std::string& name, const std::string& solver, bool current = true) {
    const tag_t l = zjhost::sim::add_language(name, solver);
    zjhost::sim::add_part_language(l, current);
    return l;
  }
  // Stores every given property as a scalar under its number. An ENUM found after the run was
  // therefore written by the conversion.
  tag_t recipe(int mesher, int dimension, std::vector<std::pair<int, double>> properties = {},
               Orv::OM::ClassId cls = Orv::SFEM_mesh_recipeClassId) {
    const tag_t r = make(cls);
    SFOM_set_mesh_recipe(r, 0, dimension, 0, mesher, 0);
    for (const auto& [id, value] : properties) zjhost::sim::add_property(r, nullptr, id, SFOM_FEM_VALUE_SCALAR, value);
    return r;
  }
  static int mesher_of(tag_t r) {
    int mesher = 0;
    SFOM_ask_mesh_recipe(r, nullptr, nullptr, nullptr, &mesher, nullptr);
    return mesher;
  }
  // Returns value type and value, or {0, 0.0} if there is no such property, so tests compare
  // `.first` with 0 to show that one is gone. A property can also be looked up by name, with 0 as
  // its number.
  static P property(tag_t owner, int id, const char* name = nullptr) {
    SFOM_prop_key_t key{name, id, 0};
    int type = 0;
    double value = 0.0;
    if (SFOM_locate_property(owner, &key, &type, &value, nullptr, nullptr, nullptr) == NULL_TAG) return {0, 0.0};
    return {type, value};
  }
  // A group of the work part with a user name ("" none) and members.
  tag_t group(const std::string& name, std::vector<tag_t> members) {
    const tag_t g = ES_create_group(part_);
    // A group left without a name matters to the conversion: its load group gets a numbered name
    // such as "Load Group 1", while a named group passes its name on.
    if (!name.empty()) Orv::OM::UserObjectName::Set(g, name);
    for (tag_t m : members) GROUP_add_member_without_refresh(g, m);
    return g;
  }
  // The list has a fixed slot per kind of solver, so entries may be null. It is empty if no
  // controls were made.
  std::vector<Object*> controls() const {
    std::vector<Object*> out(static_cast<std::size_t>(OM_ask_array_length(obj(master_), Orv::ATT_solver_controls__SFEM2866)));
    if (!out.empty())
      OM_ask_pointers(obj(master_), Orv::ATT_solver_controls__SFEM2866, 0, static_cast<int>(out.size()), out.data());
    return out;
  }
  // The groups of the controls, in creation order, as (name, members).
  static std::vector<std::pair<std::string, std::vector<tag_t>>> groups() {
    std::vector<std::pair<std::string, std::vector<tag_t>>> out;
    for (tag_t t : zjhost::all_object_tags()) {
      // A tag may no longer have an object, so that is tested before the class is asked for.
      const Object* o = zjhost::object_of_tag(t);
      if (o != nullptr && o->GetClassId() == Orv::SFEM_lbc_groupClassId)
        out.emplace_back(OM_ask_string(o, Orv::ATT_name__SFEM8887), zjhost::sim::group_members(t));
    }
    return out;
  }
  static bool alive(tag_t t) { return zjhost::object_of_tag(t) != nullptr; }
};

TEST_F(V19, MeshersFourteenAndEightTakeTheirV19Properties) {
  // Each default is the number with its sign turned, 186 for -186, so a value read back tells
  // which default it came from.
  for (int id : {-182, -183, -184, -185, -186, -187, -188}) zjhost::sim::set_default_property(id, -id);
  // The six old properties must all disappear. The 2.5 of -13 moves to -6, and the 2 in -119 turns
  // into 0 in -181.
  const tag_t fourteen = recipe(14, 3, {{-13, 2.5}, {-119, 2}, {-156, 1}, {-120, 1}, {-121, 1}, {-122, 1}});
  const tag_t eight = recipe(8, 2, {{-119, 1.7}, {-169, 0}});
  const tag_t flag = recipe(5, 2, {{-169, 3}});
  const tag_t five = recipe(5, 3, {{-13, 1}});
  SFEM_convert_v19();
  EXPECT_EQ(mesher_of(fourteen), 16);
  EXPECT_EQ(property(fourteen, -6), P(SFOM_FEM_VALUE_SCALAR, 2.5));
  EXPECT_EQ(property(fourteen, -181), P(SFOM_FEM_VALUE_ENUM, 0));
  // These four are filled from the defaults. -185, -187 and -182 must not appear here, although
  // the recipe with mesher 8 and dimension 2 does receive them.
  for (int id : {-186, -188, -184, -183}) EXPECT_EQ(property(fourteen, id), P(SFOM_FEM_VALUE_SCALAR, -id)) << id;
  for (int gone : {-13, -119, -156, -120, -121, -122, -185, -187, -182})
    EXPECT_EQ(property(fourteen, gone).first, 0) << gone;
  EXPECT_EQ(mesher_of(eight), 17);
  // The old value 1.7 ends as the whole number 1, since the new property is an ENUM.
  EXPECT_EQ(property(eight, -181), P(SFOM_FEM_VALUE_ENUM, 1));
  EXPECT_EQ(property(eight, -185), P(SFOM_FEM_VALUE_ENUM, 185));
  EXPECT_EQ(property(eight, -187).first, SFOM_FEM_VALUE_SCALAR);
  EXPECT_EQ(property(eight, -182).first, SFOM_FEM_VALUE_SCALAR);
  // The flag is turned round when it moves from -169 to -180: 0 becomes 1, and the 3 of the next
  // recipe becomes 0. This also happens for mesher 5, which keeps its number.
  EXPECT_EQ(property(eight, -180), P(SFOM_FEM_VALUE_SCALAR, 1));
  EXPECT_EQ(property(flag, -180), P(SFOM_FEM_VALUE_SCALAR, 0));
  EXPECT_EQ(property(flag, -169).first, 0);
  // Property -13 is moved only along with a change of mesher. On a recipe that keeps mesher 5 it
  // stays where it was.
  EXPECT_EQ(mesher_of(five), 5);
  EXPECT_EQ(property(five, -13).first, SFOM_FEM_VALUE_SCALAR);
}

TEST_F(V19, AFlagLinkedThroughRecordsKeepsItsSettingUnderItsNewNumber) {
  // The form of parts before V17: the property is linked to its recipe and to its
  // property name through records and carries no value type of its own; its value
  // object is a scalar.
  const tag_t r = recipe(5, 2);
  const tag_t p = make(Orv::SFEM_generic_propertyClassId);
  Object* value = OM_create_object(Orv::SFEM_scalar_valueClassId);
  OM_set_real(value, Orv::ATT_value__SFEM1281, 0.0);
  OM_set_pointer(obj(p), Orv::ATT_value__SFEM1281, value);
  const tag_t name = make(Orv::SFEM_property_nameClassId);
  // The number -169 is stored on the name object alone, so it can be found only by going from
  // recipe to property and on to the name through the two links below.
  OM_set_int(obj(name), Orv::ATT_internal_type__SFEM8696, -169);
  link(r, 1805, p);
  link(p, 1802, name);
  // Checks the set-up before the run: the linked property must be found and read as a scalar, or
  // the results below would say nothing about this form.
  EXPECT_EQ(property(r, -169), P(SFOM_FEM_VALUE_SCALAR, 0));
  SFEM_convert_v19();
  EXPECT_EQ(property(r, -180), P(SFOM_FEM_VALUE_SCALAR, 1));
  EXPECT_EQ(property(r, -169).first, 0);
  // The right values could still come with an error reported on the way, so the error list is
  // checked separately.
  EXPECT_TRUE(zjhost::internal_errors().empty());
}

TEST_F(V19, MesherFifteenBecomesSeventeenOutsideTheHalvenorSuite) {
  zjhost::sim::set_default_property(-6, 0.25);
  // Values move from -193 to -181 and from -194 to -188. The 1 in -193 becomes 0, whereas the 2.5
  // of the second recipe passes unchanged. Nothing given here supplies -6, so it takes the default
  // 0.25.
  const tag_t r = recipe(15, 3, {{-193, 1}, {-194, 4}});
  const tag_t two = recipe(15, 3, {{-193, 2.5}});
  SFEM_convert_v19();
  EXPECT_EQ(mesher_of(r), 17);
  EXPECT_EQ(property(r, -6), P(SFOM_FEM_VALUE_SCALAR, 0.25));
  EXPECT_EQ(property(r, -181), P(SFOM_FEM_VALUE_SCALAR, 0));
  EXPECT_EQ(property(r, -188), P(SFOM_FEM_VALUE_SCALAR, 4));
  for (int id : {-186, -184, -183, -195}) EXPECT_EQ(property(r, id).first, SFOM_FEM_VALUE_SCALAR) << id;
  EXPECT_EQ(property(two, -181).second, 2.5);

  // The display name belongs to the part and the recipes above are already converted, so the
  // exception needs a new host state and a new part.
  zjhost::testing::reset();
  make_part();
  zjhost::sim::set_module_display_name(part_, "Halvenor Suite");
  // Has the mesher and the -193 value of the first recipe above, but under this display name
  // neither the mesher nor the property may change.
  const tag_t kept = recipe(15, 3, {{-193, 1}});
  SFEM_convert_v19();
  EXPECT_EQ(mesher_of(kept), 15);
  EXPECT_EQ(property(kept, -193).first, SFOM_FEM_VALUE_SCALAR);
  EXPECT_EQ(property(kept, -181).first, 0);
}

TEST_F(V19, NormalModesDescriptorsGetTheirTypesAndConnectionRecipesTheirElements) {
  // Only the analysis half of the name differs. The descriptor types depend on it; the results for
  // the connection recipes must be the same in both rounds.
  for (const char* name : {"ANSYS/Normal Modes", "ANSYS/Linear Statics"}) {
    SCOPED_TRACE(name);
    zjhost::testing::reset();
    make_part();
    const tag_t l = language(name, "ANSYS");
    const tag_t d = zjhost::sim::add_descriptor(l, 0, "Beam");
    Object* element_descriptor = OM_create_object(Orv::SFEM_FEA_ElementDescriptorClassId);
    const tag_t weld_descriptor = OM_ask_object_tag(element_descriptor);
    // The weld recipe and its element have to end with this code, and the recipe must also refer
    // to this descriptor.
    zjhost::sim::set_element_code(weld_descriptor, 21);
    zjhost::sim::set_descriptors(l, 0, {d, weld_descriptor});
    const tag_t connection = recipe(5, 1, {}, Orv::SFEM_conn_mesh_recipeClassId);
    const tag_t weld = recipe(5, 1, {}, Orv::SFEM_conn_weld_mesh_recipeClassId);
    const tag_t mesh = make(Orv::SFEM_meshClassId);
    // Ties the element to the weld recipe by way of the mesh. Without this link the conversion
    // could not tell that the element should get the recipe's type.
    zjhost::sim::set_mesh_recipe_of(mesh, weld);
    Object* element = OM_create_object(Orv::SFEM_elementClassId);
    const tag_t e = OM_ask_object_tag(element);
    OM_set_tags(obj(mesh), Orv::ATT_elements__SFEM6635, 0, 1, &e);
    SFEM_convert_v19();
    const bool modes = std::string(name) == "ANSYS/Normal Modes";
    // Two byte-sized entries, 1 and 5, are expected for normal modes. For the other analysis the
    // array must stay empty.
    EXPECT_EQ(OM_ask_array_length(element_descriptor, Orv::ATT_atypes__SFEM_lang7268), modes ? 2 : 0);
    if (modes) {
      auto* bytes = static_cast<unsigned char*>(OM_ask_array_data(element_descriptor, Orv::ATT_atypes__SFEM_lang7268));
      EXPECT_EQ(bytes[0], 1);
      EXPECT_EQ(bytes[1], 5);
    }
    // The plain connection recipe gets type 22 but no descriptor, and no descriptor here was given
    // that code. It also gets no property for reversed nodes, unlike the weld recipe.
    EXPECT_EQ(OM_ask_int(obj(connection), Orv::SFEM_element_typeAttId), 22);
    EXPECT_EQ(OM_ask_tag(obj(connection), Orv::ATT_descriptor__SFEM7423), NULL_TAG);
    EXPECT_EQ(property(connection, 0, "Reverse Ind/Dep Nodes").first, 0);
    EXPECT_EQ(OM_ask_int(obj(weld), Orv::SFEM_element_typeAttId), 21);
    EXPECT_EQ(OM_ask_tag(obj(weld), Orv::ATT_descriptor__SFEM7423), weld_descriptor);
    EXPECT_EQ(OM_ask_int(element, Orv::SFEM_element_typeAttId), 21);
    EXPECT_EQ(property(weld, 0, "Reverse Ind/Dep Nodes"), P(SFOM_FEM_VALUE_INT, 0));
    EXPECT_EQ(zjhost::sim::edge_visibility(mesh), 1);
  }
}

TEST_F(V19, PostDefaultsAnswerDisplayConstraintsAndOrphanMeshGeometries) {
  Object* defaults = OM_create_object(Orv::SFEM_post_defaultsClassId);
  OM_set_pointer(obj(master_), Orv::ATT_post_defaults__SFEM5897, defaults);
  // Slots 0 and 3 have display defaults and slot 1 has none. Afterwards the mesh edge setting is 0
  // for slot 0 and 1 for slot 3, while slot 1 still reads -1.
  for (int slot : {0, 3}) zjhost::sim::set_answer_display_defaults(part_, slot, true);
  Object* constraint = OM_create_object(Orv::SFEM_constraintClassId);
  OM_set_int(constraint, Orv::ATT_category__SFEM750, 4);
  OM_set_pointers(obj(master_), Orv::ATT_constraints__SFEM6874, 0, 1, &constraint);
  // Three mesh geometries separate the conditions for deletion: one awake and unreferenced, one
  // unreferenced but asleep, and one in use. Only the first may go.
  const tag_t orphan = make(Orv::SFEM_MG_edgeClassId);
  const tag_t asleep = make(Orv::SFEM_MG_edgeClassId);
  RM_set_sleep_state(asleep, true);
  const tag_t used = make(Orv::SFEM_MG_faceClassId);
  // This object is what keeps `used` alive: the recipe lists it, and it points to the mesh
  // geometry.
  Object* info = OM_create_object(Orv::SFEM_mr_mg_infoClassId);
  OM_set_pointer(info, Orv::ATT_geometry__RM_complex3830, obj(used));
  const tag_t r = recipe(5, 1);
  OM_set_pointers(obj(r), Orv::ATT_mesh_geom_info__SFEM3247, 0, 1, &info);
  SFEM_convert_v19();
  // The defaults object is moved, not copied. The master's pointer is cleared, and the same object
  // becomes the only post view, under the name "view_1".
  EXPECT_EQ(OM_ask_pointer(obj(master_), Orv::ATT_post_defaults__SFEM5897), nullptr);
  EXPECT_STREQ(OM_ask_string(defaults, Orv::ATT_name__SFEM8887), "view_1");
  ASSERT_EQ(zjhost::sim::post_views(master_).size(), 1u);
  EXPECT_EQ(zjhost::sim::post_views(master_)[0], std::make_pair(OM_ask_object_tag(defaults), 0));
  EXPECT_EQ(zjhost::sim::answer_display_mesh_edges(part_, 0), 0);
  EXPECT_EQ(zjhost::sim::answer_display_mesh_edges(part_, 1), -1);
  EXPECT_EQ(zjhost::sim::answer_display_mesh_edges(part_, 3), 1);
  EXPECT_EQ(OM_ask_int(constraint, Orv::ATT_category__SFEM750), 4);
  EXPECT_FALSE(alive(orphan));
  EXPECT_TRUE(alive(asleep));
  EXPECT_TRUE(alive(used));
  // The step switches language updating off while it works, so it must be found on again
  // afterwards.
  EXPECT_EQ(zjhost::sim::language_update_switch(), 1);
}

// Needs no helpers beyond those of V19; the separate type only groups the tests for solver
// controls and load cases.
class Controls : public V19 {};

TEST_F(Controls, LoadCasesBecomeLoadGroupsAndOneSharedBoundaryConditionGroup) {
  language("NASTRAN/Linear Statics", "NASTRAN");
  const tag_t l1 = make(Orv::SFEM_loadClassId), b1 = make(Orv::SFEM_bndcondClassId);
  const tag_t l2 = make(Orv::SFEM_loadClassId), b2 = make(Orv::SFEM_bndcondClassId);
  // Neither a load nor a boundary condition. In a case it moves along into the load group, but a
  // group made up only of such members, like `points`, is not treated as a case.
  const tag_t other = entity(RM_TYPE_POINT);
  const tag_t b3 = make(Orv::SFEM_bndcondClassId), b4 = make(Orv::SFEM_bndcondClassId);
  const tag_t first = group("", {l1, b1, other});
  const tag_t second = group("", {l2, b2});
  const tag_t pressure = group("Pressure", {b3});
  // A case with the default name and no load is dissolved without getting a load group. The
  // component that refers to it must therefore end with NULL_TAG.
  const tag_t by_default = group("default lbc case", {b4});
  const tag_t empty_default = group("default lbc case", {});
  const tag_t empty = group("Empty", {});
  const tag_t points = group("Points", {other});
  Object* component = OM_create_object(Orv::SFEM_comb_load_case_compClassId);
  OM_set_tag(component, Orv::ATT_clcc_load__SFEM2572, by_default);
  Object* pressure_component = OM_create_object(Orv::SFEM_comb_load_case_compClassId);
  OM_set_tag(pressure_component, Orv::ATT_clcc_load__SFEM2572, pressure);
  const std::size_t blocks = zjhost::live_blocks();

  SFEM_convert_v19();

  EXPECT_EQ(zjhost::live_blocks(), blocks);
  const auto made = groups();
  // The order follows the work: the first unnamed case gives its load group and then, for b1, the
  // boundary condition group. Later cases add to that one group instead of making another, so it
  // ends with b1 to b4.
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0], std::make_pair(std::string("Load Group 1"), std::vector<tag_t>{l1, other}));
  EXPECT_EQ(made[1], std::make_pair(std::string("BC Group"), std::vector<tag_t>{b1, b2, b3, b4}));
  EXPECT_EQ(made[2], std::make_pair(std::string("Load Group 2"), std::vector<tag_t>{l2}));
  // This case held only a boundary condition. Having a name of its own, it still gets a load
  // group, though an empty one, and its component can be pointed there.
  EXPECT_EQ(made[3], std::make_pair(std::string("Pressure"), std::vector<tag_t>{}));
  for (tag_t gone : {first, second, pressure, by_default}) EXPECT_FALSE(alive(gone));
  // Groups without any load or boundary condition stay untouched, even one that has the default
  // name.
  for (tag_t kept : {empty_default, empty, points}) EXPECT_TRUE(alive(kept));
  EXPECT_EQ(OM_ask_tag(component, Orv::ATT_clcc_load__SFEM2572), NULL_TAG);
  const auto c = controls();
  ASSERT_EQ(c.size(), 4u);
  ASSERT_NE(c[0], nullptr);
  EXPECT_EQ(c[0]->GetClassId(), Orv::SFEM_nastran_controlsClassId);
  EXPECT_EQ(c[1], nullptr);
  // The current group is the last one created.
  EXPECT_EQ(OM_ask_tag(c[0], Orv::ATT_curr_lbc_g__SFEM_solver8400),
            OM_ask_tag(pressure_component, Orv::ATT_clcc_load__SFEM2572));
  EXPECT_EQ(OM_ask_int(c[0], Orv::ATT_algorithm__SFEM_solver6399), -1);
  EXPECT_DOUBLE_EQ(OM_ask_real(c[0], Orv::ATT_default_tem__SFEM_solver266), 20.0);
  EXPECT_DOUBLE_EQ(OM_ask_real(c[0], Orv::ATT_upper_limit__SFEM7686), 10000.0);
  EXPECT_EQ(OM_ask_int(c[0], Orv::ATT_modes__SFEM_solver7624), 1);
  EXPECT_FALSE(OM_ask_logical(c[0], Orv::ATT_optimize__SFEM_solver7325));
  EXPECT_NE(OM_ask_pointer(c[0], Orv::ATT_printed_ou__SFEM_solver9024), nullptr);
}

TEST_F(Controls, TheDefaultCaseGetsItsLoadGroupOnlyForALoad) {
  language("NASTRAN/Linear Statics", "NASTRAN");
  const tag_t b = make(Orv::SFEM_bndcondClassId), l = make(Orv::SFEM_loadClassId);
  // The boundary condition comes first among the members, so the shared group is made before the
  // load group. The load l is what makes this default case keep a load group, in contrast to the
  // test above.
  const tag_t old = group("default lbc case", {b, l});
  Object* component = OM_create_object(Orv::SFEM_comb_load_case_compClassId);
  OM_set_tag(component, Orv::ATT_clcc_load__SFEM2572, old);
  SFEM_convert_v19();
  const auto made = groups();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0], std::make_pair(std::string("BC Group"), std::vector<tag_t>{b}));
  EXPECT_EQ(made[1], std::make_pair(std::string("default lbc case"), std::vector<tag_t>{l}));
  // The component held the tag of the old group, which is deleted, so it must have been redirected
  // to the new load group.
  const tag_t load_group = OM_ask_tag(component, Orv::ATT_clcc_load__SFEM2572);
  ASSERT_NE(obj(load_group), nullptr);
  EXPECT_STREQ(OM_ask_string(obj(load_group), Orv::ATT_name__SFEM8887), "default lbc case");
  EXPECT_FALSE(alive(old));
}

TEST_F(Controls, AComponentOfTwoCasesFollowsWhatItStillRefersToWhenTheSecondIsConverted) {
  language("NASTRAN/Linear Statics", "NASTRAN");
  const tag_t first = group("", {make(Orv::SFEM_loadClassId)});
  const tag_t second = group("", {make(Orv::SFEM_loadClassId)});
  // `kept` refers to the second case through another cell and keeps doing so; `left`
  // refers to the second case through its load group only, which the first case replaces.
  Object* kept = OM_create_object(Orv::SFEM_comb_load_case_compClassId);
  OM_set_tag(kept, Orv::ATT_clcc_load__SFEM2572, first);
  OM_set_tag(kept, Orv::ATT_attached_entity_t__SFEM9265, second);
  Object* left = OM_create_object(Orv::SFEM_comb_load_case_compClassId);
  OM_set_tag(left, Orv::ATT_attached_entity_t__SFEM9265, first);
  OM_set_tag(left, Orv::ATT_clcc_load__SFEM2572, second);

  SFEM_convert_v19();

  auto group_name = [](Object* component) {
    return std::string(OM_ask_string(obj(OM_ask_tag(component, Orv::ATT_clcc_load__SFEM2572)), Orv::ATT_name__SFEM8887));
  };
  // Converting the first case sets `kept` to Load Group 1. It still refers to the second case
  // through its other cell, so that conversion sets it to Load Group 2.
  EXPECT_EQ(group_name(kept), "Load Group 2");
  // `left` refers to the first case through the other cell, so its load cell changes from the
  // second case to Load Group 1. Nothing in it then refers to the second case, and it keeps that
  // value.
  EXPECT_EQ(group_name(left), "Load Group 1");
}

TEST_F(Controls, TheSolverChoosesClassSlotAlgorithmAndTemperature) {
  // One row gives the solver, analysis type and part units, followed by the expected slot,
  // algorithm and temperature. A slot of -1 means that no controls may be made.
  struct Case {
    const char* solver;
    int analysis_type;
    int units;
    int slot;
    int algorithm;
    double temperature;
  };
  // In the first five rows the analysis type alone selects the algorithm: 3 gives 7, 5 gives 4, 2
  // gives 2, and 4 and 6 give 1. The temperature follows the units, 20 for 0 and 70 for 1. The
  // solver strings of the last two rows differ only by a space, and only the one without it is
  // recognised.
  const Case cases[] = {{"ANSYS", 3, 0, 1, 7, 20.0},  {"ANSYS", 4, 1, 1, 1, 70.0},  {"ANSYS", 5, 0, 1, 4, 20.0},
                        {"ANSYS", 6, 0, 1, 1, 20.0},  {"ANSYS", 2, 0, 1, 2, 20.0},  {"LorvaneSuite", 0, 1, 3, -1, 70.0},
                        {"Lorvane Suite", 0, 0, -1, 0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.solver) + " " + std::to_string(c.analysis_type));
    zjhost::testing::reset();
    make_part();
    zjhost::set_part_units(part_, c.units);
    zjhost::sim::set_language_analysis_type(language("X/Y", c.solver), c.analysis_type);
    const tag_t load = make(Orv::SFEM_loadClassId);
    const tag_t old = group("", {load});
    SFEM_convert_v19();
    // Without a recognised solver the groups are not converted either: the old group stays, with
    // its load in it.
    if (c.slot < 0) {
      EXPECT_TRUE(controls().empty());
      EXPECT_TRUE(alive(old));
      EXPECT_EQ(zjhost::modeling::group_members(old), std::vector<tag_t>{load});
      continue;
    }
    const auto all = controls();
    // The list has four slots whichever solver is used, and the solver's own slot must be filled.
    ASSERT_EQ(all.size(), 4u);
    Object* made = all[static_cast<std::size_t>(c.slot)];
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(OM_ask_int(made, Orv::ATT_algorithm__SFEM_solver6399), c.algorithm);
    EXPECT_DOUBLE_EQ(OM_ask_real(made, Orv::ATT_default_tem__SFEM_solver266), c.temperature);
    EXPECT_FALSE(alive(old));
  }
}

// Above checking level 0 both new objects are checked as tagged objects and the
// controls as solver controls, stamped with the step's source file.
TEST_F(Controls, NewObjectsAreClassCheckedAboveLevelZero) {
  language("X/Y", "NASTRAN");
  // Must come before the creation call, so that the class checks made during it are in the
  // journal.
  zjhost::journal().watch("OM_check_ptr_class");
  // The level is a global, so it is raised for this one call and put back at once, before an
  // assertion can leave the test.
  MACH__checking_level = 1;
  Object* made = sfem_create_solver_controls_v19();
  MACH__checking_level = 0;
  ASSERT_NE(made, nullptr);
  const auto* printed = static_cast<Object*>(OM_ask_pointer(made, Orv::ATT_printed_ou__SFEM_solver9024));
  ASSERT_NE(printed, nullptr);
  // A set of object and class pairs, because neither the order of the checks nor a repeated check
  // matters here.
  std::set<std::pair<std::string, std::string>> checks;
  for (const zjhost::Call& c : zjhost::journal().calls_of("OM_check_ptr_class")) {
    ASSERT_EQ(c.args.size(), 4u);
    EXPECT_EQ(c.args[0], zjhost::fmt_arg(varnel::sim::kStampSolverControls));
    checks.emplace(c.args[2], c.args[3]);
  }
  const auto check = [](const Object* o, Orv::OM::ClassId cls) {
    return std::make_pair(zjhost::fmt_arg(o->GetTag()), zjhost::fmt_arg(cls));
  };
  for (const auto& expected : {check(made, OM_tagged_objectClassId), check(printed, OM_tagged_objectClassId),
                               check(made, Orv::SFEM_solver_controlsClassId)})
    EXPECT_EQ(checks.count(expected), 1u) << expected.first << " " << expected.second;
}

class Bearing : public V19 {
 protected:
  void SetUp() override {
    V19::SetUp();
    const tag_t l = language("NASTRAN/Linear Statics", "NASTRAN");
    // The step creates a bearing load from each varying load that qualifies, and for that the
    // language needs a definition of this kind. A force definition stands beside it, so the right
    // one has to be chosen.
    zjhost::sim::add_load_definition(l, 3, Orv::SFEM_LOAD_forceClassId);
    zjhost::sim::add_load_definition(l, 12, Orv::SFEM_LOAD_bearingClassId);
  }
  // A circle of radius 10 about (1, 2, 0) in the XY plane whose parameters run from t0.
  tag_t arc(double t0 = 0.0) const {
    const tag_t e = entity(RM_TYPE_SOLID);
    const double c[3] = {1, 2, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // The parameter is the angle itself; t0 only shifts where the full turn begins. With t0 = 1
    // the range is 1 to 1 + 2 pi, so the point at angle 0.5 has the parameter 0.5 + 2 pi.
    zjhost::kernel::set_arc_edge(e, c, x, y, 10.0, t0, t0 + 2 * M_PI);
    return e;
  }
  tag_t point(double angle) const {
    // Uses the centre and radius of arc(), so the point lies on that circle. Angle 0, for example,
    // gives (11, 2, 0).
    const double xyz[3] = {1 + 10 * std::cos(angle), 2 + 10 * std::sin(angle), 0};
    return ES_create_point_in_part_condemn(part_, xyz);
  }
  // `kind` decides how the magnitude is formed. The tests expect the length of the field vector
  // for 1, and that length times the arc length for 5.
  tag_t varying(int kind, tag_t edge, double a0, double a1, const double field[3]) {
    const tag_t l = make(Orv::SFEM_vector_var_loadClassId);
    zjhost::sim::add_load_geometry(l, edge);
    zjhost::sim::set_varying_load(l, kind, zjhost::sim::make_vector_field(field), point(a0), point(a1));
    return l;
  }
  static double magnitude(tag_t load) {
    double m = 0.0;
    zjhost::expr::scalar_value(zjhost::sim::load_scalar(load), &m);
    return m;
  }
  // The loads of the case other than those given.
  static std::vector<tag_t> new_loads(tag_t load_case, std::vector<tag_t> old) {
    // Keeps the order of the group's members, which lets a test match the new loads by index with
    // the varying loads they replace.
    std::vector<tag_t> out;
    for (tag_t m : zjhost::sim::group_members(load_case))
      if (std::find(old.begin(), old.end(), m) == old.end()) out.push_back(m);
    return out;
  }
  tag_t case_of(std::vector<tag_t> loads) {
    // The group given here is only the old form of the case. The load group that replaces it
    // exists after the conversion, so tests find it with only_group.
    group("Bearings", std::move(loads));
    return NULL_TAG;
  }
  static tag_t only_group() {
    // The first load group found is the right one, because the cases in these tests contain loads
    // only and so no boundary condition group is made beside it.
    for (tag_t t : zjhost::all_object_tags()) {
      const Object* o = zjhost::object_of_tag(t);
      if (o != nullptr && o->GetClassId() == Orv::SFEM_lbc_groupClassId) return t;
    }
    return NULL_TAG;
  }
};

TEST_F(Bearing, VaryingLoadsOnArcsBecomeBearingLoadsInTheirCase) {
  const double field[3] = {0, 2, 0}, other[3] = {3, 4, 0};
  // Parameters run from 1: the point at angle 0 lies at exactly 2 pi (not reduced),
  // those at 0.5 and 7.0 at 0.5 + 2 pi and 7.0 (each reduced by 2 pi once).
  const tag_t edge = arc(1.0);
  const tag_t half = varying(5, edge, 0.0, M_PI, field);
  const tag_t wrapped = varying(5, edge, 0.5, 7.0, field);
  const tag_t plain = varying(1, edge, 0.0, M_PI / 2, other);
  const tag_t fixed = make(Orv::SFEM_loadClassId);
  const tag_t lacking = make(Orv::SFEM_vector_var_loadClassId);  // no edge, no points
  case_of({half, wrapped, plain, fixed, lacking});
  const std::size_t blocks = zjhost::live_blocks();
  // Adjacent varying loads all convert, also where a cycle continued from a deleted
  // load would be refused.
  zjhost::set_strict(true);
  SFEM_convert_v19();
  zjhost::set_strict(false);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  EXPECT_EQ(zjhost::evc::live_evaluators(), 0);
  const tag_t load_case = only_group();
  ASSERT_NE(load_case, NULL_TAG);
  for (tag_t gone : {half, wrapped, plain}) EXPECT_FALSE(alive(gone));
  // The plain load and the varying load without edge and points are not converted and must stay in
  // the case.
  EXPECT_TRUE(alive(fixed));
  EXPECT_TRUE(alive(lacking));
  const auto made = new_loads(load_case, {fixed, lacking});
  ASSERT_EQ(made.size(), 3u);
  // The parameters are 2 pi and pi, a span of pi. With radius 10 and a field of length 2 this
  // gives 20 pi, about 62.83.
  EXPECT_NEAR(magnitude(made[0]), 2 * M_PI * 10, 1e-9);
  // 7.0 - 2 pi is about 0.717, and less 0.5 that leaves a span of about 0.217. Times the field
  // length 2 and the radius 10 this is about 4.34.
  EXPECT_NEAR(magnitude(made[1]), std::fabs(7.0 - 2 * M_PI - 0.5) * 2 * 10, 1e-9);
  // Kind 1 ignores the arc length: the vector (3, 4, 0) has length 5.
  EXPECT_NEAR(magnitude(made[2]), 5.0, 1e-12);
  for (tag_t m : made) {
    auto* data = static_cast<Object*>(OM_ask_pointer(obj(m), Orv::ATT_load__SFEM9402));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetClassId(), Orv::SFEM_LOAD_bearingClassId);
    // The region angle is always 180 degrees here, although the three loads cover arcs of
    // different spans.
    EXPECT_DOUBLE_EQ(OM_ask_real(data, Orv::ATT_region_angle__SFEM_LOAD3788), 180.0);
    EXPECT_EQ(OM_ask_int(data, Orv::ATT_dist_type__SFEM_LOAD6087), 0);
    EXPECT_NE(zjhost::sim::load_direction(m), NULL_TAG);
  }
}

TEST_F(Bearing, TheDirectionPointsFromTheMiddleOfTheArcToItsCentre) {
  const double field[3] = {1, 0, 0};
  const tag_t load = varying(1, arc(), 0.0, M_PI, field);
  case_of({load});
  SFEM_convert_v19();
  const auto made = new_loads(only_group(), {});
  ASSERT_EQ(made.size(), 1u);
  const tag_t d = zjhost::sim::load_direction(made[0]);
  const zjhost::so::Direction* dir = zjhost::so::find_direction(d);
  ASSERT_NE(dir, nullptr);
  // The arc from 0 to pi has its middle at (1, 12, 0). From there to the centre (1, 2, 0) is (0,
  // -10, 0), which as a unit vector is (0, -1, 0). The direction starts at the centre, and the
  // field (1, 0, 0) has no part in it.
  EXPECT_NEAR(dir->point[0], 1.0, 1e-12);
  EXPECT_NEAR(dir->point[1], 2.0, 1e-12);
  EXPECT_NEAR(dir->vector[0], 0.0, 1e-12);
  EXPECT_NEAR(dir->vector[1], -1.0, 1e-12);
}

TEST_F(V19, AFailingHostCallLeavesSwitchMarkStorageAndTheVaryingLoad) {
  // Gathers work for many stages in one part: a descriptor, recipes to recode, a weld recipe, an
  // orphan mesh geometry, post defaults, and a case with a varying load and a boundary condition.
  auto build = [&] {
    make_part();
    const tag_t l = language("ANSYS/Normal Modes", "ANSYS");
    zjhost::sim::add_load_definition(l, 12, Orv::SFEM_LOAD_bearingClassId);
    Object* d = OM_create_object(Orv::SFEM_FEA_ElementDescriptorClassId);
    zjhost::sim::set_descriptors(l, 0, {OM_ask_object_tag(d)});
    recipe(14, 2, {{-13, 1}, {-119, 1}});
    recipe(15, 3, {{-192, 1}});
    recipe(5, 1, {}, Orv::SFEM_conn_weld_mesh_recipeClassId);
    make(Orv::SFEM_MG_edgeClassId);
    Object* defaults = OM_create_object(Orv::SFEM_post_defaultsClassId);
    OM_set_pointer(obj(master_), Orv::ATT_post_defaults__SFEM5897, defaults);
    const tag_t edge = entity(RM_TYPE_SOLID);
    const double c[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    zjhost::kernel::set_arc_edge(edge, c, x, y, 1.0, 0.0, 2 * M_PI);
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0}, f[3] = {1, 1, 1};
    const tag_t varying_load = make(Orv::SFEM_vector_var_loadClassId);
    zjhost::sim::add_load_geometry(varying_load, edge);
    zjhost::sim::set_varying_load(varying_load, 5, zjhost::sim::make_vector_field(f),
                                  ES_create_point_in_part_condemn(part_, p0), ES_create_point_in_part_condemn(part_, p1));
    group("", {varying_load, make(Orv::SFEM_bndcondClassId)});
  };
  simtest::fail_each_host_call(
      build,
      [&] {
        // The checks sit in a destructor so that they also run when the conversion leaves by an
        // exception; statements placed after the call would then be skipped.
        struct Check {
          ~Check() {
            EXPECT_EQ(zjhost::sim::language_update_switch(), 1);
            EXPECT_EQ(zjhost::evc::live_evaluators(), 0);
          }
        } check;
        SFEM_convert_v19();
      },
      // Switching the language update on again is restoring a mode.
      [](const std::string& name, int nth) { return name == "SFOM_LANG_set_do_update_switch" && nth == 2; },
      // Properties, cases and orphan mesh geometries are deleted as the step's own work.
      [](const std::string& name, int) { return name == "OM_delete_object"; });
}

TEST_F(Bearing, AFailedCreationLeavesTheVaryingLoad) {
  const double field[3] = {1, 0, 0};
  const tag_t load = varying(1, arc(), 0.0, M_PI, field);
  case_of({load});
  // Makes the creation of the bearing load fail. As the varying load must survive this, it may be
  // deleted only once its replacement exists.
  zjhost::faults().raise("SFLBC_create_load", 4242, 1);
  EXPECT_THROW(SFEM_convert_v19(), Orv::Error::Exception);
  // Cleared before the checks, so that the fault cannot reach any later host call.
  zjhost::faults().clear();
  EXPECT_TRUE(alive(load));
  // Language updating must be on again after a failure too, not only when the step runs to its
  // end.
  EXPECT_EQ(zjhost::sim::language_update_switch(), 1);
}

}  // namespace
