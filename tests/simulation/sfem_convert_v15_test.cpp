// The V15 simulation step: mesh colours, arrows, V15 property names and name lists,
// and the material property sets of before V15.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/testing/part_builder.h"

namespace {

using Orv::OM::Object;
using simtest::rtc;

// Builders shared by all V15 tests, including the material tests that derive from this class. The
// step takes the language from the master object, so a test calls set_language() before it runs
// the step, with NULL_TAG when property descriptors play no part.
class V15 : public simtest::SimPart {
 protected:
  tag_t lbc(Orv::OM::ClassId cls, int arrows, std::vector<tag_t> range) {
    const tag_t l = make(cls);
    OM_set_int(obj(l), Orv::ATT_arrow_count__SFEM3421, arrows);
    // An empty range leaves the attribute unset instead of writing an array of length 0, which
    // gives the step an object that has had no range before.
    if (!range.empty()) OM_set_tags(obj(l), Orv::ATT_range__SFEM6597, 0, static_cast<int>(range.size()), range.data());
    return l;
  }
  tag_t property_name(int internal_type, const char* name, tag_t descriptor) {
    const tag_t n = make(Orv::SFEM_property_nameClassId);
    OM_set_int(obj(n), Orv::ATT_internal_type__SFEM8696, internal_type);
    OM_set_string(obj(n), Orv::ATT_name__SFEM8887, name);
    // The name points at its descriptor, while the descriptor's own list of names is left as it
    // was; bringing the two together is the work of the step.
    OM_set_tag(obj(n), Orv::ATT_descriptor__SFEM7423, descriptor);
    return n;
  }
  tag_t property_descriptor(std::vector<tag_t> links) {
    Object* pd = OM_create_object(Orv::SFEM_FEA_PropertyDescriptorClassId);
    // The list is given length 0 first, so a descriptor built without links still has an empty
    // array that the step can append to.
    OM_set_array_length(pd, Orv::ATT_nNameLink__SFEM_lang8239, 0, nullptr, nullptr);
    if (!links.empty()) OM_set_tags(pd, Orv::ATT_nNameLink__SFEM_lang8239, 0, static_cast<int>(links.size()), links.data());
    return pd->GetTag();
  }
  void set_language(tag_t language) { OM_set_tag(obj(master_), Orv::ATT_language__SFEM3544, language); }
};

TEST_F(V15, MeshDisplayObjectsTakeTheMeshColour) {
  const tag_t shown = make(Orv::SFEM_meshClassId), hidden = make(Orv::SFEM_meshClassId);
  const int word = 1, colour = 7;
  // Colour 7 goes to the shown mesh alone, and its display object must have the same value after
  // the step.
  rmwdsp(&shown, &word, &colour);
  const tag_t vis = OM_create_object(Orv::SFEM_mesh_visClassId)->GetTag();
  zjhost::sim::set_mesh_vis(shown, vis);
  set_language(NULL_TAG);
  SFEM_convert_v15();
  EXPECT_EQ(OM_ask_int(obj(vis), zjhost::attribute_id("Orv::SFEM_object", "color")), 7);
  // Starts as a value other than NULL_TAG, so the check proves that the call wrote it and that the
  // step made no display object for a mesh without one.
  tag_t none = 1;
  SFMESH_VIS_ask_mesh_vis_obj(hidden, &none);
  EXPECT_EQ(none, NULL_TAG);
}

TEST_F(V15, LoadsAndBoundaryConditionsGetOneArrowAndAnEmptyRange) {
  struct Case {
    Orv::OM::ClassId cls;
    int arrows;
    std::vector<tag_t> range;
    int arrows_after;
    std::vector<tag_t> range_after;
  };
  // Counts of 0, 1 and -2 all end as one arrow with a range of two zeros, whatever the range was
  // before: unset, three tags or one. A count of 3 is kept together with its range {5}.
  const std::vector<Case> cases = {
      {Orv::SFEM_loadClassId, 0, {}, 1, {0, 0}},
      {Orv::SFEM_loadClassId, 1, {5, 6, 7}, 1, {0, 0}},
      {Orv::SFEM_bndcondClassId, -2, {9}, 1, {0, 0}},
      {Orv::SFEM_bndcondClassId, 3, {5}, 3, {5}},
  };
  std::vector<tag_t> made;
  for (const Case& c : cases) made.push_back(lbc(c.cls, c.arrows, c.range));
  set_language(NULL_TAG);
  SFEM_convert_v15();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].arrows);
    EXPECT_EQ(ask_int(made[i], Orv::ATT_arrow_count__SFEM3421), cases[i].arrows_after);
    EXPECT_EQ(ask_tags(made[i], Orv::ATT_range__SFEM6597), cases[i].range_after);
  }
}

TEST_F(V15, PropertyNamesGetTheirV15NamesAndAreListedOnceInCycleOrder) {
  // A tag that belongs to no property name. Where it is still in a list after the step, that list
  // was appended to and not rebuilt.
  const tag_t stale = 4711;
  const tag_t reachable = property_descriptor({stale});
  const tag_t apart = property_descriptor({stale});
  const tag_t language = make(Orv::SFEM_FEA_LanguageClassId);
  Object* load_descriptor = OM_create_object(Orv::SFEM_FEA_LoadDescriptorClassId);
  zjhost::sim::set_descriptors(language, 1, {load_descriptor->GetTag()});
  // The chain from the language over the load descriptor to its property descriptor is what makes
  // the first descriptor reachable. The other one is put under no descriptor, so the step meets it
  // through a property name alone.
  zjhost::sim::set_property_descriptors(load_descriptor->GetTag(), {reachable});
  set_language(language);

  const tag_t nsm = property_name(-55, "old", reachable);
  const tag_t density = property_name(-41, "Density", reachable);
  // Without a descriptor the name is still converted, but it turns up in neither of the two lists.
  const tag_t choice = property_name(-140, "old", NULL_TAG);
  const tag_t terminal = property_name(-99999, "kept", apart);
  const tag_t plain = property_name(0, "plain", reachable);
  // The first name was listed before the step already.
  OM_set_tags(obj(reachable), Orv::ATT_nNameLink__SFEM_lang8239, 0, 1, &nsm);

  SFEM_convert_v15();

  EXPECT_EQ(ask_string(nsm, Orv::ATT_name__SFEM8887), "NSM");
  // The internal type is cleared along with the renaming for -55, while -41 and -99999 keep
  // theirs.
  EXPECT_EQ(ask_int(nsm, Orv::ATT_internal_type__SFEM8696), 0);
  EXPECT_EQ(ask_string(density, Orv::ATT_name__SFEM8887), "Density");
  EXPECT_EQ(ask_int(density, Orv::ATT_internal_type__SFEM8696), -41);
  // A name with choices is a single string of several lines: the label, the choices and a closing
  // line with the value -777777.
  EXPECT_EQ(ask_string(choice, Orv::ATT_name__SFEM8887), "X  Translation\nFree\nFixed\n@@NOT@DEFINED = -777777");
  EXPECT_EQ(ask_string(terminal, Orv::ATT_name__SFEM8887), "kept");
  EXPECT_EQ(ask_int(terminal, Orv::ATT_internal_type__SFEM8696), -99999);
  // The names stand in the order in which they were made.
  EXPECT_EQ(ask_tags(reachable, Orv::ATT_nNameLink__SFEM_lang8239), (std::vector<tag_t>{nsm, density, plain}));
  // A descriptor the language does not reach is only appended to.
  EXPECT_EQ(ask_tags(apart, Orv::ATT_nNameLink__SFEM_lang8239), (std::vector<tag_t>{stale, terminal}));
}

TEST_F(V15, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        lbc(Orv::SFEM_loadClassId, 0, {});
        const tag_t pd = property_descriptor({});
        const tag_t language = make(Orv::SFEM_FEA_LanguageClassId);
        const tag_t d = OM_create_object(Orv::SFEM_FEA_DescriptorClassId)->GetTag();
        // Kind 0 with the plain descriptor class, where the test above uses kind 1 with a load
        // descriptor; the property descriptor hangs under it in the same way.
        zjhost::sim::set_descriptors(language, 0, {d});
        zjhost::sim::set_property_descriptors(d, {pd});
        set_language(language);
        property_name(-55, "old", pd);
        const tag_t set = make(Orv::SFEM_mat_propertyClassId);
        // A material set with a name and one value takes the failing calls through the material
        // conversion too, not just through arrows and names.
        zjhost::sim::add_property(set, nullptr, -41, SFOM_FEM_VALUE_TEXT, 0, "Steel");
        zjhost::sim::add_property(set, nullptr, -44, SFOM_FEM_VALUE_SCALAR, 7.5);
      },
      [] { SFEM_convert_v15(); });
}

// ---------------------------------------------------------------------------
// Material property sets
// ---------------------------------------------------------------------------
class V15Materials : public V15 {
 protected:
  // Builds a set as it was before V15, with its name under -41 and its category under -43. An
  // empty argument leaves the property out altogether, so old_set("", "") is a set without a name
  // and not one whose name is an empty text.
  tag_t old_set(const std::string& name, const std::string& category = "Metal") {
    const tag_t s = make(Orv::SFEM_mat_propertyClassId);
    if (!name.empty()) zjhost::sim::add_property(s, nullptr, -41, SFOM_FEM_VALUE_TEXT, 0, name);
    if (!category.empty()) zjhost::sim::add_property(s, nullptr, -43, SFOM_FEM_VALUE_TEXT, 0, category);
    return s;
  }
  void user(tag_t set, tag_t entity) {
    const int one = 1;
    int record = 0;
    // One call ties both sides: the set lists the user under 1804, and the user has a record under
    // 1805.
    rm241(&set, &RM__record_type_codes[1804], &RM__record_type_codes[1805], &one, &entity, &record);
  }
  std::vector<tag_t> users(tag_t set) {
    std::vector<tag_t> out;
    // Keeps the order of the records, because the tests also check the order in which recipes are
    // handed over.
    for (const auto& r : zjhost::rm::records(set, rtc(1804))) out.push_back(r.elements[0].as_tag());
    return out;
  }
  Object* material_of(tag_t set) {
    return static_cast<Object*>(OM_ask_pointer(obj(set), Orv::ATT_material_link__SFEM8110));
  }
  // Tells two cases apart: 9999 means that the material has no value object for the attribute,
  // NULL_TAG that the object is there but has no expression.
  tag_t expression_of(Object* material, const Orv::OM::AttributeId& att) {
    auto* value = static_cast<Object*>(OM_ask_pointer(material, att));
    return value == nullptr ? 9999 : OM_ask_tag(value, Orv::ATT_expression__SFEM6296);
  }
  std::string formula(tag_t expression) {
    std::string text;
    zjhost::expr::expression_text(expression, &text);
    return text;
  }
  // The material conversion needs no language, so it is set to NULL_TAG here for all tests that
  // use this helper.
  void run() {
    set_language(NULL_TAG);
    SFEM_convert_v15();
  }
  std::vector<tag_t> sets() {
    std::vector<tag_t> out;
    // Entities of this type are narrowed to subtype 2, and the tags come back in the order of the
    // part's list, which the comparisons rely on.
    for (tag_t t : zjhost::rm::entities_of_type(zjhost::rm_part_of(part_), RM_TYPE_SIM_PROPERTY))
      if (zjhost::rm::find_entity(t)->subtype() == 2) out.push_back(t);
    return out;
  }
};

TEST_F(V15Materials, TheFirstSetOfANameGetsAMaterialTheSecondHandsOverItsRecipes) {
  const tag_t first = old_set("Steel");
  tag_t given = NULL_TAG;
  EXP_create_system_exp_tag(part_, "p*2", &given);
  zjhost::sim::add_property(first, nullptr, -44, SFOM_FEM_VALUE_SCALAR, 210000);
  // This value brings its own expression, and the material must take over that very tag. The value
  // before it has none, so the step makes a new expression with the text "210000".
  zjhost::sim::add_property(first, nullptr, -45, SFOM_FEM_VALUE_SCALAR, 0.3, {}, given);
  zjhost::sim::add_property(first, nullptr, -46, SFOM_FEM_VALUE_SCALAR, 1.5);
  zjhost::sim::add_property(first, nullptr, -47, SFOM_FEM_VALUE_SCALAR, -777777);
  zjhost::sim::add_property(first, nullptr, -49, SFOM_FEM_VALUE_SCALAR, 4);
  zjhost::sim::add_property(first, nullptr, -50, SFOM_FEM_VALUE_SCALAR, 7.85);
  // The same name as the first set, so the step finds the material already made and moves the
  // users over instead of making another one.
  const tag_t second = old_set("Steel");
  const tag_t r1 = make(Orv::SFEM_mesh_recipeClassId), solid = entity(RM_TYPE_SOLID);
  const tag_t r2 = make(Orv::SFEM_mesh_recipeClassId);
  // The solid stands between the two recipes on purpose: it must drop out without disturbing the
  // order of r1 and r2.
  for (tag_t u : {r1, solid, r2}) user(second, u);
  const std::size_t blocks = zjhost::live_blocks();

  run();

  Object* steel = material_of(first);
  ASSERT_NE(steel, nullptr);
  EXPECT_EQ(steel->GetClassId(), Orv::SFMAT_material_isoClassId);
  EXPECT_STREQ(OM_ask_string(steel, Orv::ATT_name__SFEM8887), "Steel");
  EXPECT_STREQ(OM_ask_string(steel, Orv::ATT_category__SFEM750), "Metal");
  EXPECT_TRUE(OM_ask_logical(steel, Orv::ATT_library_material__SFMAT9427));
  EXPECT_EQ(formula(expression_of(steel, Orv::ATT_youngs_modulus__SFMAT3823)), "210000");
  EXPECT_EQ(expression_of(steel, Orv::ATT_poissons_ratio__SFMAT6634), given);
  EXPECT_EQ(formula(expression_of(steel, Orv::ATT_mass_density__SFMAT2473)), "7.85");
  // These four value objects exist but hold no expression; a missing object would read as 9999 and
  // fail the check.
  EXPECT_EQ(expression_of(steel, Orv::ATT_thermal_coeff__SFMAT8821), NULL_TAG);
  EXPECT_EQ(expression_of(steel, Orv::ATT_shear_modulus__SFMAT2725), NULL_TAG);
  EXPECT_EQ(expression_of(steel, Orv::ATT_reference_tempera__SFMAT896), NULL_TAG);
  EXPECT_EQ(expression_of(steel, Orv::ATT_thermal_conduct__SFMAT8444), NULL_TAG);
  EXPECT_EQ(ask_tags(master_, Orv::ATT_material_link__SFEM8110), (std::vector<tag_t>{steel->GetTag()}));
  // All eight properties are removed from the set, including those whose numbers did not end up in
  // an expression of the material.
  for (int id : {-41, -43, -44, -45, -46, -47, -49, -50}) {
    SFOM_prop_key_t key{nullptr, id, 0};
    EXPECT_EQ(SFOM_locate_property(first, &key, nullptr, nullptr, nullptr, nullptr, nullptr), NULL_TAG) << id;
  }
  // The second set is gone; its recipes joined the first set in list order.
  EXPECT_EQ(sets(), (std::vector<tag_t>{first}));
  EXPECT_EQ(users(first), (std::vector<tag_t>{r1, r2}));
  // The solid is not handed over, so its record of the deleted set must be gone as well.
  EXPECT_TRUE(zjhost::rm::records(solid, rtc(1805)).empty());
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

TEST_F(V15Materials, SkippedAndKeptSets) {
  const tag_t linked = old_set("Linked");
  Object* other = OM_create_object(Orv::SFMAT_material_isoClassId);
  // A set that already has a material is passed over, which shows below in its name property still
  // being there.
  OM_set_pointer(obj(linked), Orv::ATT_material_link__SFEM8110, other);
  const tag_t first = old_set("Alu");
  const tag_t unused = old_set("Alu");  // finds the material, has no users: stays
  const std::size_t blocks = zjhost::live_blocks();

  run();

  SFOM_prop_key_t name{nullptr, -41, 0};
  EXPECT_NE(SFOM_locate_property(linked, &name, nullptr, nullptr, nullptr, nullptr, nullptr), NULL_TAG);
  EXPECT_NE(material_of(first), nullptr);
  // The set is not linked to the material it found, yet its old properties are removed all the
  // same.
  EXPECT_EQ(material_of(unused), nullptr);
  EXPECT_EQ(SFOM_locate_property(unused, &name, nullptr, nullptr, nullptr, nullptr, nullptr), NULL_TAG);
  EXPECT_EQ(sets(), (std::vector<tag_t>{linked, first, unused}));
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

TEST_F(V15Materials, LongNamesAndSetsWithoutNames) {
  // Two long names, one character apart in length, must both reach their materials uncut.
  const std::string n132(132, 'a'), n133(133, 'b');
  const tag_t a = old_set(n132), b = old_set(n133), c = old_set("", "");
  run();
  EXPECT_EQ(std::string(OM_ask_string(material_of(a), Orv::ATT_name__SFEM8887)), n132);
  EXPECT_EQ(std::string(OM_ask_string(material_of(b), Orv::ATT_name__SFEM8887)), n133);
  ASSERT_NE(material_of(c), nullptr);
  EXPECT_STREQ(OM_ask_string(material_of(c), Orv::ATT_name__SFEM8887), "");
  // Three different names, counting the missing one, give three materials on the master object.
  EXPECT_EQ(ask_tags(master_, Orv::ATT_material_link__SFEM8110).size(), 3u);
}

// A material made from a set without a name has no name at all; a later named set
// compares its name with it and still gets a material of its own.
TEST_F(V15Materials, AnUnnamedSetBeforeANamedOneConvertsBoth) {
  const tag_t unnamed = old_set("", ""), named = old_set("Steel");
  run();
  ASSERT_NE(material_of(unnamed), nullptr);
  ASSERT_NE(material_of(named), nullptr);
  EXPECT_NE(material_of(unnamed), material_of(named));
  EXPECT_STREQ(OM_ask_string(material_of(named), Orv::ATT_name__SFEM8887), "Steel");
  // Two entries mean that the missing name was not taken as a match for "Steel".
  EXPECT_EQ(ask_tags(master_, Orv::ATT_material_link__SFEM8110).size(), 2u);
}

TEST_F(V15Materials, ManySetsAreAllCollected) {
  for (int i = 0; i < 250; ++i) make(Orv::SFEM_mat_propertyClassId);
  int count = 0;
  tag_t* collected = nullptr;
  sfem_collect_material_property_sets_v15(&count, &collected);
  EXPECT_EQ(count, 250);
  // Compared with the part's own list, so the order must agree as well as the number.
  EXPECT_EQ(std::vector<tag_t>(collected, collected + count), sets());
  // The caller owns the collected array and has to free it.
  SM_free(collected);
  // Starts over with a part that has no sets. Both variables still hold the results of the first
  // call, so 0 and a null pointer must come from the second.
  zjhost::testing::reset();
  make_part();
  sfem_collect_material_property_sets_v15(&count, &collected);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(collected, nullptr);
}

// A value the host refuses an expression for fails the step with the host's status:
// the set keeps the value's property and gets no material without it.
TEST_F(V15Materials, ARefusedExpressionFailsAndTheValueStays) {
  const tag_t set = old_set("Steel");
  zjhost::sim::add_property(set, nullptr, -44, SFOM_FEM_VALUE_SCALAR, 210000);
  // The host call will report status 7, and the same number has to arrive in the raised error.
  zjhost::faults().status("EXP_create_system_exp_tag", 7);
  const zjhost::testing::RaisedError raised = zjhost::testing::raised_error([this] { run(); });
  // Cleared before the checks, so that the fault cannot touch the host calls they make.
  zjhost::faults().clear();
  EXPECT_EQ(raised.code, 7);
  EXPECT_EQ(raised.place, varnel::sim::kStampV15);
  SFOM_prop_key_t young{nullptr, -44, 0};
  // Starts at 0, so the 210000 checked below can only have been read from the property that
  // stayed.
  double value = 0.0;
  EXPECT_NE(SFOM_locate_property(set, &young, nullptr, &value, nullptr, nullptr, nullptr), NULL_TAG);
  EXPECT_EQ(value, 210000.0);
  EXPECT_EQ(material_of(set), nullptr);
}

TEST_F(V15Materials, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        const tag_t first = old_set("Steel");
        zjhost::sim::add_property(first, nullptr, -44, SFOM_FEM_VALUE_SCALAR, 210000);
        // A second set of the same name with a recipe and a solid as users brings in the hand-over
        // and the deletion of the set, which a single set would not reach.
        const tag_t second = old_set("Steel");
        user(second, make(Orv::SFEM_mesh_recipeClassId));
        user(second, entity(RM_TYPE_SOLID));
      },
      [this] { run(); });
}

}  // namespace
