// The V14 simulation step: meshers and mesh directions of one-dimensional recipes,
// node types of boundary conditions and loads, NASTRAN descriptor classes and the
// load type "Centrifugal".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/modeling.h"

namespace {

using simtest::rtc;
using zjhost::rm::Element;
using Orv::OM::Object;

// The record code under which item() stores a recipe's items. direction() and the preset lookup
// further down ask with the same code, so builder and checks stay in step through this constant.
constexpr int kItemCode = 469988867;

// The builders follow the order in which the objects depend on each other: recipe() first, then
// item(), which returns the mesh geometry, then node(), which needs that geometry, and last
// mesh(), which hangs the nodes under the recipe. A node reaches an item of the recipe through the
// mesh geometry that both of them name.
class V14 : public simtest::SimPart {
 protected:
  tag_t recipe(int dimension, int mesher) {
    const tag_t r = make(Orv::SFEM_mesh_recipeClassId);
    OM_set_int(obj(r), Orv::ATT_dimension__SFEM7094, dimension);
    OM_set_int(obj(r), Orv::ATT_mesher__SFEM8606, mesher);
    return r;
  }
  // An item of the recipe on a mesh geometry that stands for `cad`; returns the mesh geometry.
  tag_t item(tag_t r, tag_t cad, int field1) {
    const tag_t mg = make(Orv::SFEM_mesh_geometryClassId);
    // With NULL_TAG the geometry stays without a CAD object, which is a case of its own: such an
    // item gets no complex record from the step.
    if (cad != NULL_TAG) link(mg, 1782, cad);
    zjhost::rm::Record rec;
    // Element 0 is the mesh geometry and element 1 is the field the tests call field 1, where the
    // value 4 makes the step change mesher 7 to 10.
    rec.elements = {Element::Tag(mg), Element::Int(field1)};
    zjhost::rm::add_record(r, kItemCode, rec);
    return mg;
  }
  // Item numbers count from 1 in the order of the item() calls. A missing complex record reads as
  // -1, which cannot be mistaken for the directions 1 to 3 that the step writes.
  int direction(tag_t r, int item_number) {
    Orv::RM_complex_record* c = zjhost::rm::complex_record(r, kItemCode, item_number);
    return c == nullptr ? -1 : OM_ask_int(c, Orv::MRMGY::meshdirAttId);
  }
  // A mesh for the recipe whose one element has these nodes.
  void mesh(tag_t r, const std::vector<tag_t>& nodes) {
    const tag_t m = make(Orv::SFEM_meshClassId);
    // The link is what lets the step find the mesh from the recipe; a recipe for which mesh() is
    // not called has no nodes to look at.
    link(r, 1792, m);
    Object* element = OM_create_object(Orv::SFEM_elementClassId);
    std::vector<Object*> ptrs;
    for (tag_t n : nodes) ptrs.push_back(obj(n));
    // The order of the nodes matters, because the step reads the first two nodes of the element
    // and not the third.
    OM_set_pointers(element, Orv::ATT_nodes__SFEM9065, 0, static_cast<int>(ptrs.size()), ptrs.data());
    OM_set_pointers(obj(m), Orv::ATT_elements__SFEM6635, 0, 1, &element);
  }
  // A node with one parameter on the mesh geometry (an edge parameter when `edge`).
  tag_t node(tag_t mg, bool edge, double parameter) {
    const tag_t n = make(Orv::SFEM_nodeClassId);
    Object* p = OM_create_object(edge ? Orv::SFEM_edge_node_paramClassId : Orv::SFEM_node_paramClassId);
    OM_set_tag(p, zjhost::attribute_id("Orv::SFEM_object", "mesh_geometry"), mg);
    // The parameter is stored for edge nodes alone, so the value passed along with edge == false
    // has no effect.
    if (edge) OM_set_real(p, zjhost::attribute_id("Orv::SFEM_object", "edge_parameter"), parameter);
    zjhost::sim::set_node_params(n, {p->GetTag()});
    return n;
  }
  tag_t lbc(Orv::OM::ClassId cls, int identifier) {
    const tag_t l = make(cls);
    // 99 is a node type that the step does not produce in these tests, so finding it afterwards
    // shows that the object was left untouched.
    OM_set_int(obj(l), Orv::ATT_ntype__SFEM3072, 99);
    // Identifier 0 stands for an object without any property name, not for a name whose internal
    // type is 0.
    if (identifier != 0) {
      const tag_t name = make(Orv::SFEM_property_nameClassId);
      OM_set_int(obj(name), Orv::ATT_internal_type__SFEM8696, identifier);
      link(l, 1802, name);
    }
    return l;
  }
  tag_t language(const char* name) {
    const tag_t l = make(Orv::SFEM_FEA_LanguageClassId);
    OM_set_string(obj(l), Orv::ATT_name__SFEM8887, name);
    return l;
  }
  tag_t descriptor(Orv::OM::ClassId cls, int node_type) {
    Object* d = OM_create_object(cls);
    OM_set_int(d, Orv::ATT_ntype__SFEM3072, node_type);
    return d->GetTag();
  }
  // Reads a byte array attribute as ints, so that it can be compared with a plain list and a
  // mismatch prints numbers instead of characters. An empty array returns before the data pointer
  // is used.
  static std::vector<int> bytes(tag_t d, const Orv::OM::AttributeId& att) {
    const int n = OM_ask_array_length(obj(d), att);
    auto* data = static_cast<unsigned char*>(OM_ask_array_data(obj(d), att));
    return n == 0 ? std::vector<int>{} : std::vector<int>(data, data + n);
  }
};

TEST_F(V14, OneDimensionalRecipesGetMesherAndItemDirections) {
  // The last argument is the subtype, and for RM_TYPE_SOLID it decides the case: 0 is a body, 2 a
  // face and 3 an edge. Bodies and faces end with direction 1, edges go by their nodes like lines
  // do.
  const tag_t point = entity(RM_TYPE_POINT), line = entity(RM_TYPE_LINE), face = entity(RM_TYPE_SOLID, 2);
  const tag_t body = entity(RM_TYPE_SOLID, 0), sheet_edge = entity(RM_TYPE_SOLID, 3);

  // Value 4 in field 1 of an item: mesher 10, and edge nodes at parameter 1.0 give direction 3.
  const tag_t a = recipe(1, 7);
  // The six items of this recipe are checked by number below, so adding or moving one shifts the
  // expected directions.
  item(a, point, 3);
  const tag_t a_line = item(a, line, 4);
  item(a, face, 0);
  item(a, body, 0);
  const tag_t a_edge = item(a, sheet_edge, 0);
  const tag_t far_node = node(a_edge, true, 0.5);
  // The first node names no mesh geometry and matches no item. The second matches the line item at
  // 1.0 and gives it direction 3. The third belongs to the sheet edge, which therefore falls back
  // to direction 2.
  mesh(a, {node(NULL_TAG, false, 0), node(a_line, true, 1.0), far_node});
  // The third node of the element is not looked at.
  item(a, NULL_TAG, 0);

  // No item with 4: the mesher stays and so does a node's parameter 1.0 unused.
  const tag_t b = recipe(1, 7);
  const tag_t b_line = item(b, line, 3);
  // The same node would give direction 3 under mesher 10, as recipe d shows; here the mesher stays
  // 7 and the line gets 2.
  mesh(b, {node(b_line, true, 1.0)});
  const tag_t b_preset = item(b, point, 0);
  (void)b_preset;
  // Asking for the complex record of item 2 before the step makes it possible to set a direction
  // in advance. A point gets 1 in recipe a, so a 2 that survives here proves that an existing
  // direction is not overwritten.
  Orv::RM_complex_record* preset = RM_ask_complex_record(b, kItemCode, 2, 0, 0);
  OM_set_int(preset, Orv::MRMGY::meshdirAttId, 2);

  // Mesher 10 with a recipe without a mesh, and an element of one node.
  const tag_t c = recipe(1, 10);
  item(c, line, 0);
  const tag_t d = recipe(1, 10);
  const tag_t d_line = item(d, line, 0);
  // One node is enough for direction 3, so the step has to cope with an element that has no second
  // node.
  mesh(d, {node(d_line, true, 1.0)});

  // Other dimensions are left alone.
  const tag_t e = recipe(2, 7);
  // In a one-dimensional recipe the value 4 would switch the mesher to 10. With dimension 2 the
  // mesher stays 7 and the item gets no complex record.
  item(e, line, 4);

  // Counted after the scene is built, so that an equal count after the step means its working
  // storage was given back.
  const std::size_t blocks = zjhost::live_blocks();
  SFEM_convert_v14();

  EXPECT_EQ(zjhost::live_blocks(), blocks);
  EXPECT_EQ(ask_int(a, Orv::ATT_mesher__SFEM8606), 10);
  EXPECT_EQ(direction(a, 1), 1);  // point
  EXPECT_EQ(direction(a, 2), 3);  // edge node at 1.0
  EXPECT_EQ(direction(a, 3), 1);  // face
  EXPECT_EQ(direction(a, 4), 1);  // solid body
  EXPECT_EQ(direction(a, 5), 2);  // its node is the element's third
  EXPECT_EQ(direction(a, 6), -1);  // no CAD object: no complex record
  EXPECT_EQ(ask_int(b, Orv::ATT_mesher__SFEM8606), 7);
  EXPECT_EQ(direction(b, 1), 2);
  EXPECT_EQ(direction(b, 2), 2);  // already set
  EXPECT_EQ(direction(c, 1), 2);
  EXPECT_EQ(direction(d, 1), 3);
  EXPECT_EQ(ask_int(e, Orv::ATT_mesher__SFEM8606), 7);
  EXPECT_EQ(direction(e, 1), -1);
  EXPECT_FALSE(zjhost::part_transient(part_));
}

TEST_F(V14, NodeTypesComeFromThePropertyNamesIdentifier) {
  struct Case {
    Orv::OM::ClassId cls;
    int identifier;
    int node_type;
  };
  // The mapping depends on the class: -35 becomes 1 on a boundary condition but stays -35 on a
  // load. An identifier without a node type of its own is written through unchanged, as with -39,
  // and the rows with 0 keep the 99 set by lbc().
  const Case cases[] = {
      {Orv::SFEM_bndcondClassId, -35, 1}, {Orv::SFEM_bndcondClassId, -38, 4}, {Orv::SFEM_bndcondClassId, -39, -39},
      {Orv::SFEM_bndcondClassId, -40, 5}, {Orv::SFEM_bndcondClassId, 0, 99},  {Orv::SFEM_loadClassId, -27, 1},
      {Orv::SFEM_loadClassId, -29, 4},    {Orv::SFEM_loadClassId, -34, 9},    {Orv::SFEM_loadClassId, -151, 10},
      {Orv::SFEM_loadClassId, -35, -35},  {Orv::SFEM_loadClassId, 0, 99},
  };
  std::vector<tag_t> made;
  for (const Case& c : cases) made.push_back(lbc(c.cls, c.identifier));
  SFEM_convert_v14();
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(cases[i].identifier);
    EXPECT_EQ(ask_int(made[i], Orv::ATT_ntype__SFEM3072), cases[i].node_type);
  }
}

TEST_F(V14, NastranDescriptorsGetTheirClassesAndMscNastranItsLoadType) {
  const tag_t nastran = language("NASTRAN");
  const tag_t msc = language("MSC/Nastran");
  const tag_t bc1 = descriptor(Orv::SFEM_FEA_BCDescriptorClassId, 1);
  const tag_t bc6 = descriptor(Orv::SFEM_FEA_BCDescriptorClassId, 6);
  std::vector<tag_t> loads;
  for (int nt : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) loads.push_back(descriptor(Orv::SFEM_FEA_LoadDescriptorClassId, nt));
  // Node type 3 starts with a class list of its own, the single byte 9. The expected list for it
  // is still {9}, so the step fills empty lists and leaves existing ones alone.
  OM_set_array_length(obj(loads[2]), Orv::ATT_load_class__SFEM_lang9779, 1, nullptr, nullptr);
  static_cast<unsigned char*>(OM_ask_array_data(obj(loads[2]), Orv::ATT_load_class__SFEM_lang9779))[0] = 9;
  // The second argument picks the kind of descriptor: 2 holds the boundary conditions and 1 the
  // loads.
  zjhost::sim::set_descriptors(nastran, 2, {bc1, bc6});
  zjhost::sim::set_descriptors(nastran, 1, loads);

  SFEM_convert_v14();

  EXPECT_EQ(bytes(bc1, Orv::ATT_bc_class__SFEM_lang8714), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(bytes(bc6, Orv::ATT_bc_class__SFEM_lang8714).empty());
  // Entry i belongs to node type i + 1, and the order within a list counts, so {3, 2} is not the
  // same as {2, 3}. Type 11 has no classes and stays empty, as boundary condition type 6 does.
  const std::vector<std::vector<int>> want = {{1, 2, 3, 6}, {3, 2},    {9},          {4}, {3, 2, 6}, {2, 6},
                                              {2},          {2, 3, 6}, {1, 2, 3, 6}, {5}, {}};
  for (std::size_t i = 0; i < loads.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(bytes(loads[i], Orv::ATT_load_class__SFEM_lang9779), want[i]);
  }
  ASSERT_EQ(zjhost::journal().count("SFOM_LANG_add_load_type"), 1u);
  // The whole call is compared as text, and its last argument must be the tag of the MSC/Nastran
  // language, not that of NASTRAN.
  EXPECT_EQ(zjhost::journal().calls_of("SFOM_LANG_add_load_type")[0].line(),
            "SFOM_LANG_add_load_type(10, 4, \"{1,2,3,4}\", 1, \"{5}\", 2, 1, \"Centrifugal\", " +
                std::to_string(msc) + ")");
}

TEST_F(V14, WithoutTheLanguagesTheDescriptorPassesDoNothing) {
  const tag_t other = language("ANSYS");
  // Load node type 1 would get {1, 2, 3, 6} under NASTRAN, so an empty list here comes from the
  // name of the language and not from the node type.
  const tag_t d = descriptor(Orv::SFEM_FEA_LoadDescriptorClassId, 1);
  zjhost::sim::set_descriptors(other, 1, {d});
  SFEM_convert_v14();
  EXPECT_TRUE(bytes(d, Orv::ATT_load_class__SFEM_lang9779).empty());
  // "Centrifugal" is still added, with a null language.
  EXPECT_EQ(zjhost::journal().calls_of("SFOM_LANG_add_load_type")[0].args.back(), "0");
}

TEST_F(V14, AFailingHostCallLeavesNoMarkAndNoStorage) {
  simtest::fail_each_host_call(
      [this] {
        // The scene is built anew from make_part() and holds something for each pass of the step:
        // a recipe with a mesh, a load, a boundary condition and NASTRAN descriptors of both
        // kinds.
        make_part();
        const tag_t r = recipe(1, 10);
        const tag_t mg = item(r, entity(RM_TYPE_LINE), 4);
        mesh(r, {node(mg, true, 1.0)});
        lbc(Orv::SFEM_loadClassId, -27);
        lbc(Orv::SFEM_bndcondClassId, -35);
        const tag_t nastran = language("NASTRAN");
        zjhost::sim::set_descriptors(nastran, 1, {descriptor(Orv::SFEM_FEA_LoadDescriptorClassId, 1)});
        zjhost::sim::set_descriptors(nastran, 2, {descriptor(Orv::SFEM_FEA_BCDescriptorClassId, 1)});
      },
      [] { SFEM_convert_v14(); });
}

}  // namespace
