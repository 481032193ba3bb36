// The QJ2 step (languages of the Lorvane Suite environment, mesh-geometry handlers,
// recipes, hard points, directions, load units) and the QJ2 material step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/occurrences.h"
#include "zjhost/smart_objects.h"

namespace {

using Orv::OM::Object;

// Checks the QJ2 step and the QJ2 material step on small parts, each holding just the objects one
// conversion looks for. The steps take no arguments and work on what the part contains, so a test
// creates objects, keeps their tags, runs the step and reads the same tags again. Load units
// depend on the current language, and the Units fixture therefore adds a suitable one before each
// test. Materials have a separate fixture because their step is a separate call. Several tests run
// the step twice or count live blocks around it, to show that it repeats without effect and leaves
// no storage.
class QJ2 : public simtest::SimPart {
 protected:
  // The environment belongs to the whole process, so a test that stops while the variable is set
  // would otherwise change how later tests convert mesher 0.
  void TearDown() override { unsetenv("ZJII_ALLOW_VELKOR_MESHER"); }

  tag_t language(const std::string& name, const std::string& solver, bool current = false) {
    const tag_t l = zjhost::sim::add_language(name, solver);
    zjhost::sim::add_part_language(l, current);
    return l;
  }
  // A recipe of the mesher and dimension with generic properties (identifier, value).
  tag_t recipe(int mesher, int dimension, std::vector<std::pair<int, double>> properties = {}) {
    const tag_t r = make(Orv::SFEM_mesh_recipeClassId);
    // The third argument is the dimension and the fifth the mesher; mesher_of() reads the mesher
    // back from the same position.
    SFOM_set_mesh_recipe(r, 0, dimension, 0, mesher, 0);
    // Every property goes in as a scalar, so an ENUM type found after the step shows that the step
    // created the property itself.
    for (const auto& [id, value] : properties) zjhost::sim::add_property(r, nullptr, id, SFOM_FEM_VALUE_SCALAR, value);
    return r;
  }
  static int mesher_of(tag_t r) {
    int mesher = 0;
    SFOM_ask_mesh_recipe(r, nullptr, nullptr, nullptr, &mesher, nullptr);
    return mesher;
  }
  // The value and type of a property, or type 0 when the recipe has none.
  static std::pair<int, double> property(tag_t owner, int id) {
    SFOM_prop_key_t key{nullptr, id, 0};
    int type = 0;
    double value = 0.0;
    if (SFOM_locate_property(owner, &key, &type, &value, nullptr, nullptr, nullptr) == NULL_TAG) return {0, 0.0};
    return {type, value};
  }
  // The stand-in's list of an owner's properties and a property's value object.
  const Orv::OM::AttributeId kProperties = zjhost::attribute_id("Orv::SFEM_object", "properties");
  static Object* value_of(tag_t property) {
    return static_cast<Object*>(OM_ask_pointer(obj(property), Orv::ATT_value__SFEM1281));
  }
  static std::vector<tag_t> infos(const Object* o) {
    std::vector<Object*> p(static_cast<std::size_t>(OM_ask_array_length(o, Orv::ATT_mesh_geom_info__SFEM3247)));
    // The list is read only when it has entries. Tags come back in list order, so comparing two
    // results also compares the order.
    if (!p.empty()) OM_ask_pointers(o, Orv::ATT_mesh_geom_info__SFEM3247, 0, static_cast<int>(p.size()), p.data());
    std::vector<tag_t> out;
    for (Object* i : p) out.push_back(OM_ask_object_tag(i));
    return out;
  }
  static Object* handler_of(tag_t owner) {
    return static_cast<Object*>(OM_ask_pointer(obj(owner), Orv::ATT_mesh_geom_handler__SFEM2945));
  }
  static std::string text(tag_t language, const Orv::OM::AttributeId& att) {
    // A null string becomes an empty one, since constructing a std::string from null is undefined.
    const char* t = OM_ask_string(obj(language), att);
    return t == nullptr ? "" : t;
  }
};

TEST_F(QJ2, LorvaneSuiteLanguagesAreWrittenWithABlankAndOthersKeepTheirNames) {
  const tag_t modes = language("LorvaneSuite/Normal Modes", "LorvaneSuite");
  const tag_t buckling = language("LorvaneSuite/Linear Buckling/Axisymmetric", "LorvaneSuite");
  // This name stays as it is, but the solver is still rewritten to "Lorvane Suite": name and
  // solver are converted independently.
  const tag_t plus = language(
      "Halvenor Suite/Linear Statics Plus", "Halvenor Suite");
  // Begins with the same 12 letters, but an X follows where the slash should be. A bare prefix
  // comparison would wrongly rename it.
  const tag_t other = language("LorvaneSuiteX/Normal Modes", "X", true);  // current: still not renamed
  // The solver text "kept" would be replaced if a name that already has the blank were treated as
  // an old one.
  const tag_t blank = language("Lorvane Suite/Nonlinear Statics", "kept");
  SFEM_convert_qj2();
  EXPECT_EQ(text(modes, Orv::ATT_name__SFEM8887), "Lorvane Suite/Normal Modes");
  EXPECT_EQ(text(modes, Orv::ATT_solver__SFEM_lang8883), "Lorvane Suite");
  EXPECT_EQ(text(buckling, Orv::ATT_name__SFEM8887), "Lorvane Suite/Linear Buckling/Axisymmetric");
  EXPECT_EQ(text(plus, Orv::ATT_name__SFEM8887), "Halvenor Suite/Linear Statics Plus");
  EXPECT_EQ(text(plus, Orv::ATT_solver__SFEM_lang8883), "Lorvane Suite");
  EXPECT_EQ(text(other, Orv::ATT_name__SFEM8887), "LorvaneSuiteX/Normal Modes");
  EXPECT_EQ(text(other, Orv::ATT_solver__SFEM_lang8883), "X");
  EXPECT_EQ(text(blank, Orv::ATT_solver__SFEM_lang8883), "kept");
}

TEST_F(QJ2, LongCurrentLanguageNamesAreCutAt119Characters) {
  for (std::size_t length : {119u, 120u, 300u}) {
    SCOPED_TRACE(length);
    zjhost::testing::reset();
    make_part();
    // The prefix with its slash is 13 characters, so the whole name has exactly the given length.
    // The inserted blank adds one: 119 becomes 120 and is cut back to 119, just as 121 and 301
    // are.
    const std::string name = "LorvaneSuite/" + std::string(length - 13, 'a');
    const tag_t l = language(name, "LorvaneSuite", true);
    SFEM_convert_qj2();
    const std::string renamed = text(l, Orv::ATT_name__SFEM8887);
    EXPECT_EQ(renamed.size(), 119u);
    // The cut takes characters from the end, so the new prefix is complete.
    EXPECT_EQ(renamed.substr(0, 15), "Lorvane Suite/a");
  }
}

TEST_F(QJ2, MeshGeometryInformationMovesIntoAHandlerOnce) {
  const tag_t r = recipe(5, 3);
  std::vector<tag_t> held;
  for (int i = 0; i < 3; ++i) {
    Object* info = OM_create_object(Orv::SFEM_mr_mg_infoClassId);
    OM_init_tagged_object(info, obj(r));
    // Index i with a count of one appends a single entry, which makes the list order the order of
    // held.
    OM_set_pointers(obj(r), Orv::ATT_mesh_geom_info__SFEM3247, i, 1, &info);
    held.push_back(OM_ask_object_tag(info));
  }
  const tag_t load = make(Orv::SFEM_loadClassId), bc = make(Orv::SFEM_bndcondClassId);
  const std::size_t blocks = zjhost::live_blocks();
  SFEM_convert_qj2();
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  Object* h = handler_of(r);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetClassId(), Orv::SFEM_mesh_geom_handlerClassId);
  // The same tags in the same order: the information objects are moved, not copied.
  EXPECT_EQ(infos(h), held);
  EXPECT_TRUE(infos(obj(r)).empty());
  // Loads and boundary conditions get a handler even though they had no information to move; it is
  // simply empty.
  for (tag_t owner : {load, bc}) {
    ASSERT_NE(handler_of(owner), nullptr);
    EXPECT_TRUE(infos(handler_of(owner)).empty());
  }
  // A second run changes nothing.
  SFEM_convert_qj2();
  // The handler must be the same object. A second one would replace it and lose the three entries,
  // because the recipe's own list is empty by now.
  EXPECT_EQ(handler_of(r), h);
  EXPECT_EQ(infos(h), held);
}

TEST_F(QJ2, MeshersElevenAndTwelveTakeTheirNewProperties) {
  // The defaults are derived from the ids, so each can be recognised: -182 gives 18.2, -183 gives
  // 18.3 and -184 gives 18.4.
  for (int id : {-182, -183, -184}) zjhost::sim::set_default_property(id, -id / 10.0);
  // Each number is distinct where it is carried over, so the moves can be followed: -155 to -6,
  // -170 to -185, -167 to -188 and -168 to -187. The value of -25 goes to -181 lowered by one, and
  // -153 is dropped.
  const tag_t twelve = recipe(12, 2, {{-155, 4.5}, {-25, 1}, {-170, 0.3}, {-167, 7}, {-153, 1}, {-168, 2.5}});
  const tag_t three = recipe(12, 2, {{-25, 3}});
  // 1.7 must end as 0: the lowered value is a whole number, not 0.7.
  const tag_t fraction = recipe(12, 2, {{-25, 1.7}});
  // Dimension 3 follows other rows than dimension 2: -170 stays where it is, and the defaults
  // taken are those of -183 and -184 instead of -182.
  const tag_t eleven = recipe(11, 3, {{-154, 1}, {-170, 9}});
  // A mesher outside the converted ones keeps its number and its -155, which the same step removes
  // from mesher 12.
  const tag_t five = recipe(5, 2, {{-155, 1}});
  SFEM_convert_qj2();
  EXPECT_EQ(mesher_of(twelve), 16);
  using P = std::pair<int, double>;
  EXPECT_EQ(property(twelve, -6), P(SFOM_FEM_VALUE_SCALAR, 4.5));
  EXPECT_EQ(property(twelve, -181), P(SFOM_FEM_VALUE_ENUM, 0));
  EXPECT_EQ(property(twelve, -185), P(SFOM_FEM_VALUE_SCALAR, 0.3));
  EXPECT_EQ(property(twelve, -188), P(SFOM_FEM_VALUE_SCALAR, 7));
  EXPECT_EQ(property(twelve, -187), P(SFOM_FEM_VALUE_SCALAR, 2.5));
  EXPECT_EQ(property(twelve, -182), P(SFOM_FEM_VALUE_SCALAR, 18.2));
  // Five of these were carried over and -153 dropped. The last, -184, was never in the recipe and
  // shows that dimension 2 does not take that default.
  for (int gone : {-155, -25, -170, -167, -153, -168, -184}) EXPECT_EQ(property(twelve, gone).first, 0) << gone;
  EXPECT_EQ(property(three, -181).second, 2);
  EXPECT_EQ(property(fraction, -181).second, 0);
  EXPECT_EQ(mesher_of(eleven), 17);
  EXPECT_EQ(property(eleven, -154).first, 0);
  EXPECT_EQ(property(eleven, -170), P(SFOM_FEM_VALUE_SCALAR, 9));  // a dimension-2 row only
  EXPECT_EQ(property(eleven, -184).second, 18.4);
  EXPECT_EQ(property(eleven, -183).second, 18.3);
  EXPECT_EQ(property(eleven, -182).first, 0);
  EXPECT_EQ(mesher_of(five), 5);
  EXPECT_EQ(property(five, -155).first, SFOM_FEM_VALUE_SCALAR);
}

// Properties the recipes lose leave nothing behind: no entry of a recipe's list
// names a deleted property, and their value objects go with them.
TEST_F(QJ2, DeletedPropertiesLeaveNoEntriesAndNoValues) {
  const tag_t eleven = recipe(11, 3, {{-155, 4.5}, {-153, 1}, {-154, 2}});
  const tag_t zero = recipe(0, 2, {{-8, 1}, {-20, 4}});
  std::vector<tag_t> old_values;
  for (tag_t r : {eleven, zero})
    for (tag_t p : ask_tags(r, kProperties)) old_values.push_back(OM_ask_object_tag(value_of(p)));
  SFEM_convert_qj2();
  for (tag_t r : {eleven, zero}) {
    const std::vector<tag_t> listed = ask_tags(r, kProperties);
    EXPECT_FALSE(listed.empty());
    // A list entry whose tag no longer resolves would be a reference to a deleted property.
    for (tag_t p : listed) EXPECT_NE(obj(p), nullptr) << p;
  }
  int kept = 0;
  for (tag_t v : old_values) kept += obj(v) != nullptr ? 1 : 0;
  EXPECT_EQ(kept, 1);  // the value of -20, which the recipe keeps
}

TEST_F(QJ2, MesherZeroBecomesSixteenUnlessTheVelkorMesherIsAllowed) {
  // Only -188 has a default here, so its value is checked, while the other added properties are
  // checked by type alone.
  zjhost::sim::set_default_property(-188, 3.5);
  const tag_t r = recipe(0, 2, {{-156, 1}, {-8, 1}, {-9, 1}, {-10, 1}, {-11, 1}, {-20, 4}});
  SFEM_convert_qj2();
  EXPECT_EQ(mesher_of(r), 16);
  for (int gone : {-156, -8, -9, -10, -11}) EXPECT_EQ(property(r, gone).first, 0) << gone;
  EXPECT_EQ(property(r, -20).second, 4);
  EXPECT_EQ(property(r, -188), std::make_pair(int{SFOM_FEM_VALUE_SCALAR}, 3.5));
  EXPECT_EQ(property(r, -185).first, SFOM_FEM_VALUE_ENUM);
  EXPECT_EQ(property(r, -187).first, SFOM_FEM_VALUE_SCALAR);
  EXPECT_EQ(property(r, -182).first, SFOM_FEM_VALUE_SCALAR);
  EXPECT_EQ(property(r, -181).first, SFOM_FEM_VALUE_ENUM);

  // Defined means defined, whatever the value; read for every recipe.
  for (const char* value : {"0", ""}) {
    // An empty string and "0" both count as set, so the step has to test for presence and not
    // interpret the text.
    setenv("ZJII_ALLOW_VELKOR_MESHER", value, 1);
    const tag_t kept = recipe(0, 2, {{-8, 1}});
    SFEM_convert_qj2();
    EXPECT_EQ(mesher_of(kept), 0);
    EXPECT_EQ(property(kept, -8).first, SFOM_FEM_VALUE_SCALAR);
  }
  unsetenv("ZJII_ALLOW_VELKOR_MESHER");
  // With the variable removed, the next run converts again; an answer remembered from the runs
  // above would leave this recipe at mesher 0.
  const tag_t later = recipe(0, 3);
  SFEM_convert_qj2();
  EXPECT_EQ(mesher_of(later), 16);
}

TEST_F(QJ2, ScenarioHardPointsGetTheMarkerOnTheirPrototypes) {
  const tag_t plain = zjhost::so::make_point(Orv::POINT_on_curve_parmsClassId);
  const tag_t prototype = zjhost::so::make_point(Orv::POINT_on_curve_parmsClassId);
  const tag_t occurrence = entity(RM_TYPE_POINT);
  zjhost::occ::set_occurrence(occurrence, true);
  zjhost::occ::set_prototype(occurrence, prototype);
  const tag_t other = zjhost::so::make_point(Orv::POINT_on_curve_parmsClassId);
  zjhost::sim::set_scenario_hpt(plain, true);
  zjhost::sim::set_scenario_hpt(prototype, true);
  SFEM_convert_qj2();
  // The marker is stored on the point's parameter object, not on the point, hence the extra step
  // through SO_ask_parms.
  auto marker = [](tag_t p) { return OM_ask_int(SO_ask_parms(p), Orv::ATT_point_display_ma__POINT9826); };
  EXPECT_EQ(marker(plain), 4);
  EXPECT_EQ(marker(prototype), 4);
  EXPECT_EQ(marker(other), 0);
}

TEST_F(QJ2, DirectionsReferToTheWorkPartsOccurrenceOfTheirGeometry) {
  const tag_t component = zjhost::create_part("component.prt"), elsewhere = zjhost::create_part("else.prt");
  // The expected results depend on which part is the work part, so it is set explicitly after the
  // two other parts are created.
  CONTEXT_set_work_part(part_);
  const tag_t face = zjhost::rm::create_entity(zjhost::rm_part_of(component), RM_TYPE_SOLID, 0);
  const tag_t lonely = zjhost::rm::create_entity(zjhost::rm_part_of(component), RM_TYPE_SOLID, 0);
  auto occurrence_in = [&](tag_t part, tag_t of) {
    const tag_t o = zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_SOLID, 0);
    zjhost::occ::set_occurrence(o, true);
    zjhost::occ::set_prototype(o, of);
    return o;
  };
  // Made before the occurrence in the work part, so that simply taking the first occurrence of the
  // face would give the wrong one.
  occurrence_in(elsewhere, face);
  const tag_t here = occurrence_in(part_, face);
  // The only occurrence of this geometry is in another part, which must not be used as a
  // substitute.
  occurrence_in(elsewhere, lonely);
  // Already lies in the work part and has no occurrence, so the direction on it has nothing to
  // change to.
  const tag_t own = entity(RM_TYPE_SOLID);
  auto direction = [&](Orv::OM::ClassId cls, const Orv::OM::AttributeId& att, tag_t geometry) {
    const tag_t d = zjhost::so::make_direction(cls);
    zjhost::rm::attach_entity(d, zjhost::rm_part_of(part_), 217, 0);
    OM_set_tag(SO_ask_parms(d), att, geometry);
    return d;
  };
  const tag_t on_face = direction(Orv::DIRR_on_surf_parmsClassId, Orv::ATT_face__DIRR1153, face);
  const tag_t on_own = direction(Orv::DIRR_axis_of_surface_parmsClassId, Orv::ATT_face__DIRR1153, own);
  const tag_t on_lonely = direction(Orv::DIRR_nor_to_surf_pt_parmsClassId, Orv::ATT_face__DIRR1153, lonely);
  // The curve attribute is handled like the face attribute; the same geometry serves for both, and
  // so the same occurrence is expected.
  const tag_t on_curve = direction(Orv::DIRR_on_curve_parmsClassId, Orv::ATT_curve__DIRR1963, face);
  const std::size_t blocks = zjhost::live_blocks();
  SFEM_convert_qj2();
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  auto member = [](tag_t d, const Orv::OM::AttributeId& att) { return OM_ask_tag(SO_ask_parms(d), att); };
  EXPECT_EQ(member(on_face, Orv::ATT_face__DIRR1153), here);
  EXPECT_EQ(member(on_curve, Orv::ATT_curve__DIRR1963), here);
  EXPECT_EQ(member(on_own, Orv::ATT_face__DIRR1153), own);
  // No occurrence in the work part: the direction stays on its geometry.
  EXPECT_EQ(member(on_lonely, Orv::ATT_face__DIRR1153), lonely);
}

class Units : public QJ2 {
 protected:
  void SetUp() override {
    // The base set-up comes first because language() adds to the part, which must exist by then.
    QJ2::SetUp();
    language("Halvenor Suite/Linear Statics Plus", "Halvenor Suite", true);
  }
  // A load whose definition is of the class with the unit index and the value object.
  tag_t load(Orv::OM::ClassId definition_class, int unit, Object* value) {
    const tag_t l = make(Orv::SFEM_loadClassId);
    Object* d = OM_create_object(definition_class);
    OM_set_int(d, Orv::ATT_unit__SFEM_lang6052, unit);
    // Without a value object the attribute is left unset, which is the case of a load that has a
    // unit but no number.
    if (value != nullptr) OM_set_pointer(d, Orv::ATT_value__SFEM1281, value);
    OM_set_pointer(obj(l), Orv::ATT_load__SFEM9402, d);
    return l;
  }
  static Object* value(Orv::OM::ClassId cls, tag_t scale) {
    Object* v = OM_create_object(cls);
    OM_set_tag(v, Orv::ATT_scale__SFEM8062, scale);
    return v;
  }
  static Object* definition(tag_t l) { return static_cast<Object*>(OM_ask_pointer(obj(l), Orv::ATT_load__SFEM9402)); }
  // Hides the function of the same name in QJ2: this one starts from a load and goes through its
  // definition to the value object.
  static Object* value_of(tag_t l) { return static_cast<Object*>(OM_ask_pointer(definition(l), Orv::ATT_value__SFEM1281)); }
  static int unit(tag_t l) { return OM_ask_int(definition(l), Orv::ATT_unit__SFEM_lang6052); }
  static Object* unit_type(const Object* v) { return static_cast<Object*>(OM_ask_pointer(v, Orv::ATT_unit_type__SFEM205)); }
  tag_t scalar(double v) const { return SCALAR_create_double(part_, 2, v, 0); }
};

TEST_F(Units, UnitIndexesBecomeUnitTypesWithTheirNumbersConverted) {
  const tag_t atmosphere = zjhost::expr::add_unit_type(12, "Atmosphere", 0.5);
  const tag_t gs = zjhost::expr::add_unit_type(9, "g's", 0.1);
  const tag_t pound = zjhost::expr::add_unit_type(10, "PoundForce", 2.0);
  zjhost::expr::add_unit_type(13, "PoundForceInch", 3.0);
  const tag_t pressure_scale = scalar(8.0);
  Object* dirr = value(Orv::SFEM_dirrClassId, pressure_scale);
  // Index 3 of the pressure units is the atmosphere with factor 0.5, so the scale of 8 becomes 4
  // and the index -1.
  const tag_t pressure = load(Orv::SFEM_LOAD_pressureClassId, 3, dirr);
  // A plain scalar value receives the unit type, but its number stays 5 and is not multiplied by
  // 0.1.
  Object* other = value(Orv::SFEM_scalar_valueClassId, scalar(5.0));
  const tag_t gravity = load(Orv::SFEM_LOAD_gravityClassId, 4, other);
  const tag_t vs[3] = {scalar(1), scalar(2), scalar(3)};
  Object* vector = value(Orv::SFEM_csys_vectorClassId, scalar(10.0));
  // A vector is converted in its scale and its coordinates alike: with factor 2 the scale 10
  // becomes 20, and 1, 2, 3 become 2, 4, 6.
  OM_set_tags(vector, Orv::ATT_coords__SFEM2478, 0, 3, vs);
  const tag_t force = load(Orv::SFEM_LOAD_forceClassId, 1, vector);
  // Index 4 is valid for gravity but not for torque, so the limit belongs to each kind of load.
  const tag_t torque = load(Orv::SFEM_LOAD_torqueClassId, 4, value(Orv::SFEM_dirrClassId, scalar(1.0)));
  const tag_t unknown = load(Orv::SFEM_LOAD_pressureClassId, 5, value(Orv::SFEM_dirrClassId, scalar(6.0)));
  const tag_t bare = load(Orv::SFEM_LOAD_forceClassId, 0, nullptr);
  const tag_t negative = load(Orv::SFEM_LOAD_forceClassId, -1, nullptr);
  // The step has to pass over this load without reading a definition through a null pointer.
  make(Orv::SFEM_loadClassId);  // without a definition

  SFEM_convert_qj2();

  EXPECT_EQ(unit_type(dirr), obj(atmosphere));
  EXPECT_DOUBLE_EQ(SCALAR_ask_double(pressure_scale), 4.0);
  EXPECT_EQ(unit(pressure), -1);
  EXPECT_EQ(unit_type(other), obj(gs));
  EXPECT_EQ(unit(gravity), -1);
  EXPECT_DOUBLE_EQ(SCALAR_ask_double(OM_ask_tag(other, Orv::ATT_scale__SFEM8062)), 5.0);  // not a vector value
  EXPECT_EQ(unit_type(vector), obj(pound));
  EXPECT_DOUBLE_EQ(SCALAR_ask_double(OM_ask_tag(vector, Orv::ATT_scale__SFEM8062)), 20.0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(SCALAR_ask_double(vs[i]), 2.0 * (i + 1));
  EXPECT_EQ(unit(force), -1);
  // Index 4 is past the torque row: nothing changes.
  EXPECT_EQ(unit(torque), 4);
  // A unit the host does not know: converted index, nothing else.
  EXPECT_EQ(unit(unknown), -1);
  EXPECT_DOUBLE_EQ(SCALAR_ask_double(OM_ask_tag(value_of(unknown), Orv::ATT_scale__SFEM8062)), 6.0);
  EXPECT_EQ(unit_type(value_of(unknown)), nullptr);
  EXPECT_EQ(unit(bare), -1);
  EXPECT_EQ(unit(negative), -1);
}

TEST_F(Units, AnExpressionScaleBecomesTheConvertedNumberWithSixDecimals) {
  zjhost::expr::add_unit_type(12, "Pascals", 2.5);
  tag_t e = NULL_TAG;
  EXP_create_system_exp_tag(part_, "5", &e);
  // The scale takes its number from the expression, so the conversion has to rewrite the formula:
  // 5 times 2.5 is written as "12.500000".
  const tag_t s = SCALAR_create_exp(part_, 2, e, 0);
  load(Orv::SFEM_LOAD_pressureClassId, 0, value(Orv::SFEM_normalClassId, s));
  SFEM_convert_qj2();
  std::string formula;
  ASSERT_TRUE(zjhost::expr::expression_text(e, &formula));
  EXPECT_EQ(formula, "12.500000");
}

// A converted number that "%lf" cannot write in 132 characters is written in the
// shortest form that reads back as the same number, and the system log says so.
TEST_F(Units, AnExpressionScaleTooLongForSixDecimalsKeepsItsNumber) {
  // Doubling a binary floating-point number does not round, so the results can be compared for
  // exact equality with the constants in the table.
  zjhost::expr::add_unit_type(12, "Pascals", 2.0);
  const struct {
    const char* formula;
    double converted;
    const char* text;  // null: "%lf" of the number
  } cases[] = {{"5e123", 1e124, nullptr}, {"1e125", 2e125, "2e+125"}, {"5e199", 1e200, "1e+200"},
               {"-0.5e130", -1e130, "-1e+130"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    tag_t e = NULL_TAG;
    EXP_create_system_exp_tag(part_, c.formula, &e);
    load(Orv::SFEM_LOAD_pressureClassId, 0, value(Orv::SFEM_normalClassId, SCALAR_create_exp(part_, 2, e, 0)));
    // The log keeps growing from row to row; searching from this position finds only what the
    // coming run adds.
    const std::size_t log = zjhost::system_log().size();
    SFEM_convert_qj2();
    std::string formula;
    ASSERT_TRUE(zjhost::expr::expression_text(e, &formula));
    // Compared only in the row without a text of its own. The longest number would not fit this
    // buffer, but snprintf cuts it and no check uses it.
    char lf[200];
    std::snprintf(lf, sizeof lf, "%lf", c.converted);
    EXPECT_EQ(formula, c.text != nullptr ? c.text : lf);
    EXPECT_EQ(std::strtod(formula.c_str(), nullptr), c.converted);
    EXPECT_EQ(zjhost::system_log().find("does not fit 132 characters", log) != std::string::npos, c.text != nullptr);
  }
}

TEST_F(QJ2, LoadsOfOtherLanguagesKeepTheirUnits) {
  // Everything else matches a load that would be converted: index 0 and a known unit. Only the
  // current language differs, so the index must stay 0 and not become -1.
  language("Lorvane Suite/Linear Statics Plus", "Lorvane Suite", true);
  zjhost::expr::add_unit_type(10, "Newton", 2.0);
  const tag_t l = make(Orv::SFEM_loadClassId);
  Object* d = OM_create_object(Orv::SFEM_LOAD_forceClassId);
  OM_set_int(d, Orv::ATT_unit__SFEM_lang6052, 0);
  OM_set_pointer(obj(l), Orv::ATT_load__SFEM9402, d);
  SFEM_convert_qj2();
  EXPECT_EQ(OM_ask_int(d, Orv::ATT_unit__SFEM_lang6052), 0);
}

class MaterialsQJ2 : public simtest::SimPart {
 protected:
  tag_t material(Orv::OM::ClassId cls) {
    const tag_t m = make(Orv::PHYS_materialClassId);
    // Class 0 gives a material without a property set, for which set_of() returns null.
    if (cls != 0) OM_set_pointer(obj(m), Orv::ATT_material__PHYS_material9343, OM_create_object(cls));
    return m;
  }
  static Object* set_of(tag_t m) {
    return static_cast<Object*>(OM_ask_pointer(obj(m), Orv::ATT_material__PHYS_material9343));
  }
  static void expect_empty(const void* p) {
    // ASSERT leaves this helper only, not the calling test, so after a null pointer the caller
    // goes on with its remaining checks.
    ASSERT_NE(p, nullptr);
    auto* o = static_cast<const Object*>(p);
    EXPECT_EQ(o->GetClassId(), Orv::SFMAT_property_expClassId);
    // Empty means that the property object exists but has no expression yet.
    EXPECT_EQ(OM_ask_tag(o, Orv::ATT_expression__SFEM6296), NULL_TAG);
  }
};

TEST_F(MaterialsQJ2, MaterialsGainSpecificHeatAndIsotropicOnesFatigueData) {
  const tag_t iso = material(Orv::SFMAT_material_isoClassId);
  const tag_t with_fatigue = material(Orv::SFMAT_material_isoClassId);
  // Left without any attributes, so the test can see that existing fatigue data is neither
  // replaced nor filled in.
  Object* fatigue = OM_create_object(Orv::SFMAT_material_fatigueClassId);
  OM_set_pointer(obj(with_fatigue), Orv::ATT_fatigue__PHYS_material411, fatigue);
  const tag_t ortho = material(Orv::SFMAT_material_orthoClassId);
  const tag_t aniso = material(Orv::SFMAT_material_anisoClassId);
  Object* heat = OM_create_object(Orv::SFMAT_property_expClassId);
  // Specific heat that is already there must survive, which the pointer comparison at the end
  // shows.
  OM_set_pointer(set_of(aniso), Orv::ATT_specific_heat__SFMAT2641, heat);
  const tag_t bare = material(0);
  const std::size_t blocks = zjhost::live_blocks();

  SFEM_convert_material_qj2();

  EXPECT_EQ(zjhost::live_blocks(), blocks);
  expect_empty(OM_ask_pointer(set_of(iso), Orv::ATT_specific_heat__SFMAT2641));
  auto* made = static_cast<Object*>(OM_ask_pointer(obj(iso), Orv::ATT_fatigue__PHYS_material411));
  ASSERT_NE(made, nullptr);
  for (const Orv::OM::AttributeId* att : {&Orv::ATT_fatigue_strength_c__SFMAT27, &Orv::ATT_fatigue_strength__SFMAT1679,
                                          &Orv::ATT_fatigue_ductilit__SFMAT6339, &Orv::ATT_fatigue_ductilit__SFMAT6327})
    expect_empty(OM_ask_pointer(made, *att));
  EXPECT_EQ(OM_ask_pointer(obj(with_fatigue), Orv::ATT_fatigue__PHYS_material411), fatigue);
  EXPECT_FALSE(OM_is_opt_att_present(fatigue, Orv::ATT_fatigue_strength__SFMAT1679));
  // Having fatigue data does not exempt a material from the other addition; the two are decided
  // separately.
  expect_empty(OM_ask_pointer(set_of(with_fatigue), Orv::ATT_specific_heat__SFMAT2641));
  expect_empty(OM_ask_pointer(set_of(ortho), Orv::ATT_specific_heat__SFMAT2641));
  EXPECT_EQ(OM_ask_pointer(obj(ortho), Orv::ATT_fatigue__PHYS_material411), nullptr);
  EXPECT_EQ(OM_ask_pointer(set_of(aniso), Orv::ATT_specific_heat__SFMAT2641), heat);
  // No material is deleted.
  for (tag_t m : {iso, with_fatigue, ortho, aniso, bare}) EXPECT_NE(obj(m), nullptr);
}

TEST_F(MaterialsQJ2, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        // The isotropic material takes both additions and the orthotropic one only specific heat,
        // so failures are tried on either course.
        material(Orv::SFMAT_material_isoClassId);
        material(Orv::SFMAT_material_orthoClassId);
      },
      [] { SFEM_convert_material_qj2(); });
}

TEST_F(QJ2, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        language("LorvaneSuite/Normal Modes", "LorvaneSuite");
        // Must be the current language, or the step would leave the load below alone and its unit
        // calls would never be made to fail.
        language("Halvenor Suite/Linear Statics Plus", "Halvenor Suite", true);
        // With mesher 12 and two old properties this recipe exercises moving and deleting; the
        // recipe with mesher 0 below covers the other replacement.
        const tag_t r = recipe(12, 2, {{-155, 1}, {-25, 1}});
        Object* info = OM_create_object(Orv::SFEM_mr_mg_infoClassId);
        OM_set_pointers(obj(r), Orv::ATT_mesh_geom_info__SFEM3247, 0, 1, &info);
        recipe(0, 3);
        make(Orv::SFEM_bndcondClassId);
        const tag_t p = zjhost::so::make_point(Orv::POINT_on_curve_parmsClassId);
        zjhost::sim::set_scenario_hpt(p, true);
        const tag_t d = zjhost::so::make_direction(Orv::DIRR_on_surf_parmsClassId);
        zjhost::rm::attach_entity(d, zjhost::rm_part_of(part_), 217, 0);
        OM_set_tag(SO_ask_parms(d), Orv::ATT_face__DIRR1153, entity(RM_TYPE_SOLID));
        zjhost::expr::add_unit_type(10, "Newton", 2.0);
        const tag_t l = make(Orv::SFEM_loadClassId);
        Object* def = OM_create_object(Orv::SFEM_LOAD_forceClassId);
        // Index 0 stands for the Newton added above, so the unit is found and the conversion goes
        // on to the number.
        OM_set_int(def, Orv::ATT_unit__SFEM_lang6052, 0);
        Object* v = OM_create_object(Orv::SFEM_dirrClassId);
        OM_set_tag(v, Orv::ATT_scale__SFEM8062, SCALAR_create_double(part_, 2, 1.0, 0));
        OM_set_pointer(def, Orv::ATT_value__SFEM1281, v);
        OM_set_pointer(obj(l), Orv::ATT_load__SFEM9402, def);
      },
      [] { SFEM_convert_qj2(); }, {},
      // Properties a recipe loses are deleted as the step's own work.
      [](const std::string& name, int) { return name == "OM_delete_object"; });
}

}  // namespace
