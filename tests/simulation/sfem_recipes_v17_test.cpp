// The V17 mesh-recipe passes: weld features, default vectors, node parameters,
// element normals, mesher 8 with its new properties, the default of -119 and tiny edges.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/smart_objects.h"

namespace {

using Orv::OM::Object;
using simtest::rtc;

// Each test builds host entities as tags in the fixture's part, runs one or more V17 passes over
// them and reads the outcome back from attributes and relation records. The helpers keep both
// halves in step: what old_property links is what properties_of reads, so a change of record index
// in one must be made in the other.
class Recipes : public simtest::SimPart {
 protected:
  tag_t recipe(int mesher, int kind = 0) {
    const tag_t r = make(Orv::SFEM_mesh_recipeClassId);
    OM_set_int(obj(r), Orv::ATT_mesher__SFEM8606, mesher);
    OM_set_int(obj(r), Orv::ATT_dimension__SFEM7094, 2);
    zjhost::sim::set_recipe_kind(r, kind);
    return r;
  }
  tag_t face() const { return entity(RM_TYPE_SOLID, 2); }
  tag_t edge() const { return entity(RM_TYPE_SOLID, 3); }
  tag_t body(std::vector<tag_t> children) const {
    const tag_t b = entity(RM_TYPE_SOLID, 0);
    zjhost::sim::set_children(b, std::move(children));
    return b;
  }
  static std::vector<tag_t> nodes(int n) {
    std::vector<tag_t> out;
    for (int i = 0; i < n; ++i) out.push_back(make(Orv::SFEM_nodeClassId));
    return out;
  }
  // Stores the nodes straight into the attribute map, so their order is exactly that of the
  // vector. The normals test relies on this when it compares an element with its reversed node
  // list.
  static tag_t element(const std::vector<tag_t>& nodes) {
    const tag_t e = make(Orv::SFEM_elementClassId);
    obj(e)->attributes_[Orv::ATT_nodes__SFEM9065.id] = nodes;
    return e;
  }
  // True only if the host has parameters for this node on this face and both equal -777777.0. A
  // node that kept its own values gives false, and so does a failed lookup.
  static bool reset(tag_t node, tag_t face) {
    double uv[2] = {0, 0};
    return zjhost::sim::node_uv(node, face, uv) && uv[0] == -777777.0 && uv[1] == -777777.0;
  }
  // A property of the recipe in the record form of before V17: linked to the recipe
  // and to its property name.
  tag_t old_property(tag_t owner, int id, int value, bool with_value = true) {
    // With with_value false the value pointer stays unset, which makes a property that has a name
    // and an owner but nothing to read.
    const tag_t p = make(Orv::SFEM_generic_propertyClassId);
    if (with_value) {
      Object* holder = OM_create_object(Orv::SFEM_int_valueClassId);
      OM_set_int(holder, Orv::ATT_value__SFEM1281, value);
      OM_set_pointer(obj(p), Orv::ATT_value__SFEM1281, holder);
    }
    // The two indices name the two ends of one relation: the property finds its recipe under 1804
    // and the recipe its properties under 1805. In the same way 1802 leads from a property to its
    // name.
    link_pair(p, 1804, 1805, owner);
    link_pair(p, 1802, 1803, name(id));
    return p;
  }
  // One name entity per identifier, made on first use and shared afterwards. Tests also call it
  // for its effect alone, because a replacement property gets a name only if that name entity
  // already exists.
  tag_t name(int id) {
    auto it = names_.find(id);
    if (it != names_.end()) return it->second;
    const tag_t n = make(Orv::SFEM_property_nameClassId);
    OM_set_int(obj(n), Orv::ATT_internal_type__SFEM8696, id);
    return names_[id] = n;
  }
  // rm241 takes its arguments by address, hence the locals for the codes and the count. The
  // indices go through rtc first, as they do in linked, so both sides address the same relation.
  static void link_pair(tag_t from, int index, int partner, tag_t to) {
    const int one = 1, code = rtc(index), back = rtc(partner);
    int record = 0;
    rm241(&from, &code, &back, &one, &to, &record);
  }
  // Gives one tag per record and does not drop repeats, so an entity linked twice can show up
  // twice.
  static std::vector<tag_t> linked(tag_t entity, int index) {
    std::vector<tag_t> out;
    for (const auto& r : zjhost::rm::records(entity, rtc(index))) out.push_back(r.elements[0].as_tag());
    return out;
  }
  // The recipe's properties by name identifier, with their value.
  std::map<int, double> properties_of(tag_t r) {
    std::map<int, double> out;
    for (tag_t p : linked(r, 1805)) {
      const std::vector<tag_t> n = linked(p, 1802);
      // A property without a name record is filed under 0 instead of failing on an empty vector.
      const int id = n.empty() ? 0 : OM_ask_int(obj(n[0]), Orv::ATT_internal_type__SFEM8696);
      // The holder is used without a null check, so each property of the recipe must have a value
      // object by the time this is called.
      auto* holder = static_cast<Object*>(OM_ask_pointer(obj(p), Orv::ATT_value__SFEM1281));
      // Integer and real values share one attribute identifier but need different getters. Both
      // end as double, so 1 and 90.0 can be compared in one map. If two properties have the same
      // identifier, the later one wins.
      out[id] = Orv::OM::IsSubClass(holder->GetClassId(), Orv::SFEM_int_valueClassId)
                    ? OM_ask_int(holder, Orv::ATT_value__SFEM1281)
                    : OM_ask_real(holder, Orv::ATT_value__SFEM1281);
    }
    return out;
  }
  // The cached tags belong to the part that was current when they were made, so a test that makes
  // a new part and uses names again has to clear the map.
  std::map<int, tag_t> names_;
};

// One traversal meets weld and ordinary recipes alike. Weld recipes have their features replaced
// one for one, in order; an ordinary recipe gets a vector only if its kind is 6 and it has none
// yet.
TEST_F(Recipes, WeldFeaturesBecomeMeshGeometriesAndKind6GetsADefaultVector) {
  const tag_t weld = make(Orv::SFEM_weld_mesh_recipeClassId), empty = make(Orv::SFEM_weld_mesh_recipeClassId);
  const tag_t features[] = {entity(RM_TYPE_SOLID, 3), entity(RM_TYPE_SOLID, 2), entity(RM_TYPE_SOLID, 3)};
  OM_set_tags(obj(weld), Orv::ATT_feature__SFEM5298, 0, 3, features);
  OM_set_array_length(obj(empty), Orv::ATT_feature__SFEM5298, 0, nullptr, nullptr);
  const tag_t bare = recipe(0, 6), has_vector = recipe(0, 6), other_kind = recipe(0, 5);
  const tag_t earlier = make(Orv::SFEM_csys_vectorClassId);
  SFOM_replace_vector(has_vector, earlier);

  SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_features_and_vectors_v17, nullptr);

  std::vector<tag_t> want;
  // The expected tags are looked up after the pass, one for each original feature. The check
  // against NULL_TAG that follows keeps an array of null tags from passing as a match.
  for (tag_t f : features) want.push_back(SFOM__find_mesh_geometry(f, NULL_TAG));
  EXPECT_NE(want[0], NULL_TAG);
  EXPECT_EQ(ask_tags(weld, Orv::ATT_feature__SFEM5298), want);
  EXPECT_TRUE(ask_tags(empty, Orv::ATT_feature__SFEM5298).empty());
  EXPECT_EQ(SFOM_locate_vector(weld), NULL_TAG);  // nothing else for weld recipes
  EXPECT_EQ(SFOM_locate_vector(has_vector), earlier);
  EXPECT_EQ(SFOM_locate_vector(other_kind), NULL_TAG);
  const tag_t vector = SFOM_locate_vector(bare);
  ASSERT_NE(vector, NULL_TAG);
  const auto member = [](const char* name) { return zjhost::attribute_id("Orv::SFEM_object", name); };
  EXPECT_EQ(ask_int(vector, member("kind")), 3);
  std::vector<double> components;
  // The components are held as scalar entities, not as plain numbers, so each is reached through
  // its tag. The default direction is (0, 1, 0).
  for (const char* c : {"x_component", "y_component", "z_component"})
    components.push_back(SCALAR_ask_double(OM_ask_tag(obj(vector), member(c))));
  EXPECT_EQ(components, (std::vector<double>{0.0, 1.0, 0.0}));
  const tag_t csys = OM_ask_tag(obj(vector), member("csys"));
  const zjhost::so::Xform* xform = zjhost::so::find_xform(OM_ask_tag(obj(csys), member("xform")));
  ASSERT_NE(xform, nullptr);
  EXPECT_EQ(xform->part, part_);
  EXPECT_EQ(xform->option, 2);
  EXPECT_EQ(std::vector<double>(xform->y, xform->y + 3), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(xform->scale, 1.0);
}

// Each mesher is tried on three faces: one with a kernel surface of class 4001, one of face type
// 4004 and one with neither, whose nodes must keep their parameters in every round.
TEST_F(Recipes, NodeParametersAreResetOnPlaneAndType4004FacesByMesher) {
  for (int mesher : {11, 12, 10}) {
    SCOPED_TRACE(mesher);
    // Every round starts from an empty host and a new part, so parameters reset for one mesher
    // cannot be mistaken for the work of the next.
    zjhost::testing::reset();
    make_part();
    const tag_t plane = face(), typed = face(), other = face();
    const int kernel_body = zjhost::kernel::add_body();
    const int kernel_face = zjhost::kernel::add_entity(kernel_body, KI_CLASS_FACE);
    zjhost::kernel::set_face_surf(kernel_face, zjhost::kernel::add_entity(kernel_body, 4001));
    zjhost::kernel::set_kernel_tag(plane, kernel_face);
    zjhost::kernel::set_face_type(typed, 4004);
    std::vector<std::pair<tag_t, tag_t>> all;  // (face, node)
    for (tag_t f : {plane, typed, other}) {
      const std::vector<tag_t> n = nodes(2);
      zjhost::sim::set_nodes_on_geometry(f, n);
      for (tag_t t : n) all.emplace_back(f, t);
    }
    const tag_t r = recipe(mesher);
    zjhost::sim::add_recipe_geometry(r, plane, 1);
    // The type 4004 face is reached only as a child of a body, the plane only by direct listing.
    // That difference is what separates mesher 11 from mesher 12 below.
    zjhost::sim::add_recipe_geometry(r, body({typed, other}), 1);
    // An edge has no surface to examine, so it checks that geometry other than faces and bodies is
    // passed over.
    zjhost::sim::add_recipe_geometry(r, edge(), 1);

    sfem_reset_recipe_node_uvs_v17(r, nullptr);

    for (const auto& [f, n] : all) {
      // Faces listed directly count only for mesher 12.
      const bool want = mesher != 10 && (f == typed || (f == plane && mesher == 12));
      EXPECT_EQ(reset(n, f), want);
    }
    EXPECT_EQ(zjhost::error_handler_depth(), 0);
  }
}

TEST_F(Recipes, ElementNormalsFollowTheFirstElementsCorners) {
  struct Case {
    int nodes, corners;
    bool reversed;
  };
  // The corner count is smaller than the node count when an element has further nodes: 6 nodes are
  // checked by 3 corners and 8 by 4, while 4 and 3 nodes are all corners.
  for (const Case& c : {Case{6, 3, true}, Case{8, 4, true}, Case{4, 4, true}, Case{3, 3, false}}) {
    SCOPED_TRACE(c.nodes);
    zjhost::testing::reset();
    make_part();
    const tag_t f = face(), listed = face();
    const tag_t r = recipe(0);
    zjhost::sim::set_recipe_normal_mode(r, 2);
    zjhost::sim::add_recipe_geometry(r, body({f}), 1);
    const std::vector<tag_t> n = nodes(c.nodes);
    // A reversed element has its whole node list turned round, not just its corners: six nodes n0
    // to n5 become n5 to n0.
    const std::vector<tag_t> reversed(n.rbegin(), n.rend());
    const tag_t e1 = element(n), e2 = element(n);
    zjhost::sim::set_elements_on_geometry(r, f, {e1, e2});
    zjhost::sim::set_normals_reversed(f, c.reversed);
    zjhost::sim::add_recipe_geometry(r, listed, 1);  // a face without elements
    // A recipe of another normal mode is left alone.
    const tag_t other = recipe(0);
    zjhost::sim::add_recipe_geometry(other, f, 1);
    zjhost::sim::set_elements_on_geometry(other, f, {element(n)});

    SFOM_traverse_mesh_recipes(nullptr, sfem_align_recipe_element_normals_v17, nullptr);

    const auto checks = zjhost::journal().calls_of("SF_MM_are_element_normals_reversed");
    // Only the first element of the face is examined, and its answer decides for e2 as well. The
    // listed face without elements and the recipe without normal mode 2 add no check, so the count
    // stays at one.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].args[1], std::to_string(c.corners));
    for (tag_t e : {e1, e2}) EXPECT_EQ(ask_tags(e, Orv::ATT_nodes__SFEM9065), c.reversed ? reversed : n);
    EXPECT_EQ(zjhost::journal().count("SF_MM_cleanup_element_normals"), 2u);  // every face of the recipe
    EXPECT_EQ(zjhost::error_handler_depth(), 0);
  }
}

TEST_F(Recipes, Mesher1BecomesMesher8WithItsNewProperties) {
  // The names of the new properties have to exist before the pass, or the replacements would come
  // out unnamed and properties_of would file them under 0.
  for (int id : {-121, -120, -122, -119}) name(id);
  const tag_t one = recipe(1);
  const tag_t removed = old_property(one, -12, 0), kept = old_property(one, -13, 7);
  // In this recipe -16 with 1 becomes -121 with 1, -17 with 3 becomes -120 with 90.0, and -25 with
  // 1 ends as -119 with 2.
  old_property(one, -16, 1);
  old_property(one, -17, 3);
  old_property(one, -25, 1);
  old_property(one, -40, 4);  // outside -25 to -12: not looked at
  // A recipe entity without a recipe object does not stop the cycle.
  zjhost::rm::create_entity(zjhost::rm_part_of(part_), 233, 0);
  const tag_t five = recipe(1);
  // Here -16 holds 5 instead of 1 and becomes -121 with 0, while -22 with 0 becomes -122 with 1.
  old_property(five, -16, 5);
  old_property(five, -25, 0, false);  // no value object: not 1
  old_property(five, -22, 0);
  // A recipe that already has mesher 8 is not converted, so its -12 survives although the same
  // property is deleted from a mesher 1 recipe.
  const tag_t eight = recipe(8);
  const tag_t untouched = old_property(eight, -12, 0);

  // The order matters: the default pass works on the -119 of mesher 8 recipes, and for these two
  // recipes both the mesher and the property come from the conversion. Run the other way round,
  // five would keep its 0.
  sfem_cycle_entities_v17(NULL_TAG, 233, 0, sfem_convert_recipe_mesh_type_v17, nullptr);
  SFOM_traverse_mesh_recipes(nullptr, sfem_default_recipe_property_v17, nullptr);

  EXPECT_EQ(ask_int(one, Orv::ATT_mesher__SFEM8606), 8);
  EXPECT_EQ(ask_int(five, Orv::ATT_mesher__SFEM8606), 8);
  EXPECT_EQ(zjhost::object_of_tag(removed), nullptr);
  EXPECT_NE(zjhost::object_of_tag(kept), nullptr);
  EXPECT_EQ(properties_of(one), (std::map<int, double>{{-13, 7}, {-40, 4}, {-121, 1}, {-120, 90.0}, {-119, 2}}));
  // -25 without a value gives 0, which the default then makes 2.0.
  EXPECT_EQ(properties_of(five), (std::map<int, double>{{-121, 0}, {-122, 1}, {-119, 2}}));
  EXPECT_NE(zjhost::object_of_tag(untouched), nullptr);
  EXPECT_TRUE(Orv::OM::IsSubClass(obj(linked(one, 1805).back())->GetClassId(), Orv::SFEM_generic_propertyClassId));
}

// A property the recipe lists twice is replaced at its first visit and passed by at
// its second, when it is gone.
TEST_F(Recipes, APropertyListedTwiceIsReplacedOnce) {
  name(-121);
  const tag_t r = recipe(1);
  const tag_t twice = old_property(r, -16, 1);
  // A second record between the same property and recipe makes the recipe list one tag twice.
  link_pair(twice, 1804, 1805, r);
  sfem_convert_recipe_mesh_type_v17(r, nullptr);
  EXPECT_EQ(zjhost::object_of_tag(twice), nullptr);
  EXPECT_EQ(properties_of(r), (std::map<int, double>{{-121, 1}}));
}

// Only the name -22 exists here. The replacement is still made and linked to the recipe, but the
// pass does not create the missing name.
TEST_F(Recipes, AReplacedPropertyWithoutItsNameStaysUnnamed) {
  const tag_t r = recipe(1);
  old_property(r, -22, 0);
  sfem_convert_recipe_mesh_type_v17(r, nullptr);
  const std::vector<tag_t> props = linked(r, 1805);
  ASSERT_EQ(props.size(), 1u);
  EXPECT_TRUE(linked(props[0], 1802).empty());
}

TEST_F(Recipes, TheDefaultOf119AndTinyEdges) {
  // The default applies to mesher 8 alone: 0.4 is raised to 2.0, 2.0 stays, and the mesher 1
  // recipe keeps its 0.0.
  const tag_t zero = recipe(8), two = recipe(8), other = recipe(1);
  zjhost::sim::add_property(zero, nullptr, -119, SFOM_FEM_VALUE_SCALAR, 0.4);
  zjhost::sim::add_property(two, nullptr, -119, SFOM_FEM_VALUE_SCALAR, 2.0);
  zjhost::sim::add_property(other, nullptr, -119, SFOM_FEM_VALUE_SCALAR, 0.0);
  SFOM_traverse_mesh_recipes(nullptr, sfem_default_recipe_property_v17, nullptr);
  const auto value = [](tag_t r) {
    const SFOM_prop_key_t key{nullptr, -119, 0};
    // Starts at a value none of the recipes holds, so a lookup that finds nothing shows up as -1.
    double v = -1;
    SFOM_locate_property(r, &key, nullptr, &v, nullptr, nullptr, nullptr);
    return v;
  };
  EXPECT_EQ(value(zero), 2.0);
  EXPECT_EQ(value(two), 2.0);
  EXPECT_EQ(value(other), 0.0);

  // An edge without nodes is marked however the recipe reaches it: listed itself, through a face,
  // through a body, or through a face of a body. One node on it is enough to prevent the mark.
  const tag_t tiny = edge(), meshed = edge(), plain = edge(), of_face = edge(), of_body = edge(), of_body_face = edge();
  const tag_t f = face(), bf = face();
  zjhost::sim::set_children(f, {of_face});
  zjhost::sim::set_children(bf, {of_body_face});
  const tag_t b = body({bf, of_body});
  SFOM_set_is_tiny_edge(tiny);
  zjhost::sim::set_nodes_on_geometry(meshed, nodes(1));
  const tag_t r = recipe(8);
  for (tag_t g : {tiny, meshed, plain, f, b}) zjhost::sim::add_recipe_geometry(r, g, 0);
  const tag_t listed_elsewhere = edge();
  zjhost::sim::add_recipe_geometry(r, listed_elsewhere, 1);  // another selector
  sfem_mark_recipe_tiny_edges_v17(r, nullptr);
  for (tag_t e : {tiny, plain, of_face, of_body, of_body_face}) EXPECT_TRUE(SFOM_ask_is_tiny_edge(e));
  for (tag_t e : {meshed, listed_elsewhere}) EXPECT_FALSE(SFOM_ask_is_tiny_edge(e));
}

TEST_F(Recipes, AFailingHostCallFreesTheArraysAndEndsTheHandlers) {
  simtest::fail_each_host_call(
      [this] {
        make_part();
        // Tags cached for an earlier part would otherwise be linked into the new one by
        // old_property.
        names_.clear();
        const tag_t f = face();
        zjhost::kernel::set_face_type(f, 4004);
        zjhost::sim::set_nodes_on_geometry(f, nodes(2));
        // Mesher 1, kind 6 and normal mode 2 together bring this one recipe within reach of the
        // conversion, vector and normals passes. The mesher 12 and weld recipes below add the node
        // parameter reset and the feature replacement.
        const tag_t r = recipe(1, 6);
        zjhost::sim::set_recipe_normal_mode(r, 2);
        zjhost::sim::add_recipe_geometry(r, body({f, edge()}), 1);
        zjhost::sim::add_recipe_geometry(r, body({f}), 0);
        zjhost::sim::set_elements_on_geometry(r, f, {element(nodes(3))});
        zjhost::sim::set_normals_reversed(f, true);
        name(-119);
        old_property(r, -25, 1);
        old_property(r, -12, 1);
        const tag_t twelve = recipe(12);
        zjhost::sim::add_recipe_geometry(twelve, f, 1);
        const tag_t weld = make(Orv::SFEM_weld_mesh_recipeClassId);
        const tag_t feature = edge();
        OM_set_tags(obj(weld), Orv::ATT_feature__SFEM5298, 0, 1, &feature);
      },
      [] {
        // Counted after the setup, so that only blocks the conversion itself leaves behind make a
        // difference.
        const std::size_t blocks = zjhost::live_blocks();
        try {
          SFEM_convert_v17();
        } catch (...) {
          EXPECT_EQ(zjhost::error_handler_depth(), 0);
          // The exception is passed on, so fail_each_host_call still sees the failure after the
          // handler depth has been checked.
          throw;
        }
        EXPECT_EQ(zjhost::error_handler_depth(), 0);
        EXPECT_EQ(zjhost::live_blocks(), blocks);
      },
      [](const std::string& name, int nth) {
        return (name == "SFOM_LANG_set_do_update_switch" && nth == 2) || name == "SFOM_LANG_free_string_array";
      });
}

}  // namespace
