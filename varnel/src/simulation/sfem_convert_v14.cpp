// The V14 simulation step: one-dimensional mesh recipes get their mesher and the
// mesh direction of each item, boundary conditions and loads their node type from
// their property name, the NASTRAN descriptors their class lists, and the language
// "MSC/Nastran" the load type "Centrifugal".
#include <algorithm>
#include <array>
#include <initializer_list>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::kStampV14;
using varnel::sim::object_of;

namespace {

// Returns a reference rather than a value because the rm calls take the address of a record code,
// so &code(i) points into the global table itself.
const int& code(int index) { return RM__record_type_codes[index]; }
constexpr int kRecipeItems = 1888;     // per item: mesh geometry (element 1), integer fields (from element 2)
constexpr int kRecipeMesh = 1792;      // the recipe's mesh
constexpr int kGeometryObject = 1782;  // the CAD object a mesh geometry stands for
constexpr int kPropertyName = 1802;    // the property name of a load or boundary condition
// Record code of the complex records of recipe items.
constexpr int kRecipeItemComplex = 469988867;
// The integer field of an item that tells a one-dimensional recipe's mesher.
constexpr int kItemField1 = 2;
// Written to a recipe's mesher and tested again when directions are set, where it decides whether
// a node is looked up at all.
constexpr int kMesherOneDimensional = 10;

// Node types by the identifier of a property name; other identifiers keep their value.
struct NodeType {
  int identifier;
  int node_type;
};
// The results run from 1 to 5, the same range that sfem_set_bc_descriptor_classes_v14 tests for; a
// row with another node type needs that test changed too.
constexpr NodeType kBcNodeTypes[] = {{-35, 1}, {-36, 2}, {-37, 3}, {-38, 4}, {-40, 5}};
// No identifier leads to node type 3, and kLoadClasses has no row for 3 either.
constexpr NodeType kLoadNodeTypes[] = {{-27, 1}, {-28, 2}, {-29, 4}, {-30, 5},  {-31, 6},
                                       {-32, 7}, {-33, 8}, {-34, 9}, {-151, 10}};

// Taking the table by reference keeps its length N, so one search serves both tables. With the
// load table -29 gives 4, while 7 has no row and comes back as 7, so a value that is already
// positive passes through unchanged.
template <std::size_t N>
int node_type_of(const NodeType (&table)[N], int identifier) {
  for (const NodeType& row : table)
    if (row.identifier == identifier) return row.node_type;
  return identifier;
}

// Load-class lists of NASTRAN load descriptors by node type; node types without a
// row keep their list.
struct LoadClasses {
  int node_type;
  std::initializer_list<unsigned char> classes;
};
// An initializer_list only points at its bytes, so the rows have to stay objects of static
// lifetime; each node type has one row, which lets the caller scan without stopping at a match.
const LoadClasses kLoadClasses[] = {
    {1, {1, 2, 3, 6}}, {2, {3, 2}},    {4, {4}}, {5, {3, 2, 6}}, {6, {2, 6}},
    {7, {2}},          {8, {2, 3, 6}}, {9, {1, 2, 3, 6}},        {10, {5}},
};
const std::initializer_list<unsigned char> kBcClasses = {1, 2, 3, 4};

// Sets a byte-array member: length first, then each byte written in place, the
// object logged before a write unless it is logged already.
void write_bytes(Orv::OM::Object* object, const Orv::OM::AttributeId& att, std::initializer_list<unsigned char> bytes) {
  // The array needs one slot per byte before the indexed writes below: {3, 2} makes the length 2,
  // then sets data[0] to 3 and data[1] to 2.
  OM_set_array_length(object, att, static_cast<int>(bytes.size()), nullptr, nullptr);
  std::size_t i = 0;
  for (unsigned char b : bytes) {
    if ((object->stateFlags & Orv::OM::Object::kLogged) == 0) OM__log(object);
    // Asked for again on each pass and after the log call, so no data pointer is held across a
    // call that works on the object.
    auto* data = static_cast<unsigned char*>(OM_ask_array_data(object, att));
    if (data == nullptr) return;
    data[i++] = b;
  }
}

// The callers use a count of 0 to mean that the link is absent, and test it before they call
// first_link.
int record_count(tag_t entity, int index) {
  int count = 0;
  rm503(&entity, &code(index), &count);
  return count;
}

// Records are numbered from 1. The result stays NULL_TAG if the call writes no link.
tag_t first_link(tag_t entity, int index) {
  const int first = 1;
  tag_t link = NULL_TAG;
  rm424(&entity, &code(index), &first, &link);
  return link;
}

// Whether the node-parameter entry names the mesh geometry.
bool names(tag_t param, tag_t mesh_geometry) { return SFOM_ask_node_param_geometry(param) == mesh_geometry; }

// Sets the node type of every entity of the type that has a property name.
template <std::size_t N>
void convert_node_types(int type, Orv::OM::ClassId cls, const NodeType (&table)[N]) {
  const tag_t part = CONTEXT_ask_work_part();
  tag_t entity = NULL_TAG;
  // The cycle takes its position from the entity it returned last, so the variable starts as
  // NULL_TAG and must not be changed inside the loop.
  while (ES_cycle_entities_by_type(part, type, &entity) != NULL_TAG) {
    if (record_count(entity, kPropertyName) == 0) continue;
    Orv::OM::Object* object = object_of(kStampV14, __LINE__, entity, cls);
    Orv::OM::Object* name =
        object_of(kStampV14, __LINE__, first_link(entity, kPropertyName), Orv::SFEM_property_nameClassId);
    if (object == nullptr || name == nullptr) continue;
    // The identifier sits on the property name, the node type on the load or condition. V15 sets
    // this identifier to 0 for all the values in both tables, so the conversion here has to come
    // before that step.
    OM_set_int(object, Orv::ATT_ntype__SFEM3072, node_type_of(table, OM_ask_int(name, Orv::ATT_internal_type__SFEM8696)));
  }
}

}  // namespace

void SFEM_convert_v14() {
  varnel::sim::run_step([] {
    sfem_convert_recipe_meshers_v14();
    sfem_convert_bc_node_types_v14();
    sfem_convert_load_node_types_v14();
  });
}

void sfem_convert_recipe_meshers_v14() {
  const tag_t part = CONTEXT_ask_work_part();
  tag_t recipe = NULL_TAG;
  while (ES_cycle_entities_by_type(part, RM_TYPE_233, &recipe) != NULL_TAG) {
    Orv::OM::Object* object = object_of(kStampV14, __LINE__, recipe, Orv::SFEM_mesh_recipeClassId);
    // Recipes of other dimensions are passed over entirely, so their items get no mesh direction
    // here either.
    if (object == nullptr || OM_ask_int(object, Orv::ATT_dimension__SFEM7094) != 1) continue;
    const int items = record_count(recipe, kRecipeItems);
    for (int i = 1; i <= items; ++i) {
      const int one = 1;
      int value = 0;
      // Reads one integer from record i, at element 2, because element 1 of the record holds the
      // mesh geometry.
      rm422(&recipe, &code(kRecipeItems), &i, &kItemField1, &one, &value);
      // One item with the value 4 settles the mesher for the whole recipe, so the search ends
      // there; without such an item the mesher keeps its stored value.
      if (value == 4) {
        OM_set_int(object, Orv::ATT_mesher__SFEM8606, kMesherOneDimensional);
        break;
      }
    }
    // Has to follow the search above, because the direction step reads the mesher back from the
    // recipe to decide whether it needs a node.
    sfem_set_recipe_mesh_directions_v14(recipe);
  }
}

void sfem_set_recipe_mesh_directions_v14(tag_t recipe) {
  Orv::OM::Object* object = object_of(kStampV14, __LINE__, recipe, Orv::SFEM_mesh_recipeClassId);
  if (object == nullptr) return;
  const int items = record_count(recipe, kRecipeItems);
  for (int i = 1; i <= items; ++i) {
    tag_t mesh_geometry = NULL_TAG;
    rm424(&recipe, &code(kRecipeItems), &i, &mesh_geometry);
    // An item without a mesh geometry, or whose geometry has no CAD object record, keeps the
    // direction it has.
    if (mesh_geometry == NULL_TAG || record_count(mesh_geometry, kGeometryObject) == 0) continue;
    // Uses the same 1-based item number as the link read above, so the direction lands on the item
    // whose geometry was examined.
    Orv::RM_complex_record* complex = RM_ask_complex_record(recipe, kRecipeItemComplex, i, 0, 0);
    const tag_t cad_object = first_link(mesh_geometry, kGeometryObject);
    // The search walks the mesh elements, so it runs only for mesher 10; other recipes pass
    // NULL_TAG and can get direction 1 or 2, but not 3.
    const tag_t node = OM_ask_int(object, Orv::ATT_mesher__SFEM8606) == kMesherOneDimensional
                           ? sfem_find_node_on_mesh_geometry_v14(recipe, mesh_geometry)
                           : NULL_TAG;
    sfem_set_item_mesh_direction_v14(complex, cad_object, mesh_geometry, node);
  }
}

// Walks mesh, elements, nodes and node parameters, and returns the first node with a parameter on
// the given geometry. A recipe without a mesh, or a mesh without such a node, gives NULL_TAG,
// which the direction step accepts.
tag_t sfem_find_node_on_mesh_geometry_v14(tag_t recipe, tag_t mesh_geometry) {
  if (record_count(recipe, kRecipeMesh) == 0) return NULL_TAG;
  Orv::OM::Object* mesh = object_of(kStampV14, __LINE__, first_link(recipe, kRecipeMesh), Orv::SFEM_meshClassId);
  if (mesh == nullptr) return NULL_TAG;
  const int elements = OM_ask_array_length(mesh, Orv::ATT_elements__SFEM6635);
  for (int e = 0; e < elements; ++e) {
    Orv::OM::Object* element = nullptr;
    OM_ask_pointers(mesh, Orv::ATT_elements__SFEM6635, e, 1, &element);
    element = varnel::sim::checked(kStampV14, __LINE__, element, Orv::SFEM_elementClassId);
    // A pointer that fails the class check is skipped, not treated as the end of the search; the
    // same holds for nodes below.
    if (element == nullptr) continue;
    // The first two nodes, or fewer when the element has fewer.
    const int nodes = std::min(2, OM_ask_array_length(element, Orv::ATT_nodes__SFEM9065));
    for (int n = 0; n < nodes; ++n) {
      Orv::OM::Object* node = nullptr;
      OM_ask_pointers(element, Orv::ATT_nodes__SFEM9065, n, 1, &node);
      node = varnel::sim::checked(kStampV14, __LINE__, node, Orv::SFEM_nodeClassId);
      if (node == nullptr) continue;
      const tag_t node_tag = OM_ask_object_tag(node);
      Owned<tag_t> params;
      SFOM_ask_node_params(node_tag, params.count_out(), params.out());
      for (int p = 0; p < params.count(); ++p)
        if (names(params[p], mesh_geometry)) return node_tag;
    }
  }
  return NULL_TAG;
}

void sfem_set_item_mesh_direction_v14(Orv::OM::Object* complex_record, tag_t cad_object, tag_t mesh_geometry,
                                      tag_t node) {
  // Only a direction of 0 is filled in, so a value set earlier survives and a repeated run changes
  // nothing.
  if (complex_record == nullptr || OM_ask_int(complex_record, Orv::ATT_meshdir__RM_complex8544) != 0) return;
  int type = 0;
  int subtype = 0;
  if (cad_object != NULL_TAG) RM_ask_entity_type_and_subtype(cad_object, &type, &subtype);
  // The default 2 stays unless a rule below applies. A point, or a solid of subtype 0 or 2, gives
  // 1 whatever the node says; a node whose edge parameter is exactly 1.0 gives 3; a parameter of
  // 0.0 leaves 2.
  int direction = 2;
  if (type == RM_TYPE_POINT || (type == RM_TYPE_SOLID && (subtype == 0 || subtype == 2))) {
    direction = 1;
  } else if (node != NULL_TAG) {
    Owned<tag_t> params;
    SFOM_ask_node_params(node, params.count_out(), params.out());
    for (int p = 0; p < params.count(); ++p) {
      // Parameters for other geometries are ignored. The first one that names this geometry
      // decides, and the loop ends there even when it is not an edge parameter.
      if (!names(params[p], mesh_geometry)) continue;
      Orv::OM::Object* param = TAG_ask_pointer_of_tag(params[p]);
      if (param != nullptr && OM_IsSubClass(param->GetClassId(), Orv::SFEM_edge_node_paramClassId) &&
          SFOM_ask_edge_node_param(params[p]) == 1.0)
        direction = 3;
      break;
    }
  }
  OM_set_int(complex_record, Orv::ATT_meshdir__RM_complex8544, direction);
}

void sfem_convert_bc_node_types_v14() {
  convert_node_types(RM_TYPE_SIM_BNDCOND, Orv::SFEM_bndcondClassId, kBcNodeTypes);
  sfem_set_bc_descriptor_classes_v14();
}

void sfem_convert_load_node_types_v14() {
  const tag_t language = SFOM_LANG_locate_anl_lang("MSC/Nastran");
  const int classes[] = {1, 2, 3, 4};
  const int node_types[] = {5};
  tag_t descriptor = NULL_TAG;
  // The counts 4 and 1 must match the lengths of the two arrays. The leading 10 equals the node
  // type that kLoadNodeTypes gives to -151, the identifier V15 names "Centrifugal".
  SFOM_LANG_add_load_type(10, 4, classes, 1, node_types, 2, 1, "Centrifugal", language, &descriptor);
  convert_node_types(RM_TYPE_SIM_LOAD, Orv::SFEM_loadClassId, kLoadNodeTypes);
  sfem_set_load_descriptor_classes_v14();
}

void sfem_ask_nastran_descriptors_v14(int kind, int* count, tag_t** descriptors) {
  *count = 0;
  // Both results are cleared before the language lookup, so without that language the callers see
  // a count of 0 and their loops do nothing.
  if (descriptors != nullptr) *descriptors = nullptr;
  const tag_t language = SFOM_LANG_locate_anl_lang("NASTRAN");
  if (language == NULL_TAG) return;
  // Kind 1 asks for the load descriptors; any other value is passed on as 2, which the
  // boundary-condition caller uses.
  SFOM_LANG_ask_descriptors(language, kind == 1 ? 1 : 2, count, descriptors);
}

void sfem_set_bc_descriptor_classes_v14() {
  Owned<tag_t> descriptors;
  sfem_ask_nastran_descriptors_v14(2, descriptors.count_out(), descriptors.out());
  for (int i = 0; i < descriptors.count(); ++i) {
    Orv::OM::Object* d = object_of(kStampV14, __LINE__, descriptors[i], Orv::SFEM_FEA_BCDescriptorClassId);
    if (d == nullptr) continue;
    const int node_type = OM_ask_int(d, Orv::ATT_ntype__SFEM3072);
    // All five node types share one list, so a range test replaces the table that loads need.
    if (node_type >= 1 && node_type <= 5) write_bytes(d, Orv::ATT_bc_class__SFEM_lang8714, kBcClasses);
  }
}

void sfem_set_load_descriptor_classes_v14() {
  Owned<tag_t> descriptors;
  sfem_ask_nastran_descriptors_v14(1, descriptors.count_out(), descriptors.out());
  for (int i = 0; i < descriptors.count(); ++i) {
    Orv::OM::Object* d = object_of(kStampV14, __LINE__, descriptors[i], Orv::SFEM_FEA_LoadDescriptorClassId);
    if (d == nullptr) continue;
    const int node_type = OM_ask_int(d, Orv::ATT_ntype__SFEM3072);
    // A descriptor of node type 7 ends with the single class 2; one of node type 3 meets no row
    // and is not written.
    for (const LoadClasses& row : kLoadClasses)
      if (row.node_type == node_type) write_bytes(d, Orv::ATT_load_class__SFEM_lang9779, row.classes);
  }
}
