// The V19 simulation step: solver controls and load and boundary-condition groups,
// re-initialised solver languages, V19 meshers and mesher properties of recipes,
// element descriptors of connection and weld recipes, bearing loads in place of
// varying loads, design-constraint categories, post-processing defaults handed back
// to the master as "view_1", the answer display, and no orphan mesh geometries.
#include <cmath>
#include <cstring>
#include <vector>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/evaluators.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::kStampV19;
using varnel::sim::object_of;
using Orv::OM::Object;

namespace {

// The two trailing spaces belong to the text that is passed to the language calls.
constexpr const char* kCurrentLanguage = "Current Lang.  ";
constexpr const char* kNormalModes = "ANSYS/Normal Modes";
constexpr int kElementDefinitions = 3;
// The number of bytes here must match the array length of 2 that
// sfem_convert_element_descriptors_v19 sets before copying them.
constexpr unsigned char kNormalModesTypes[] = {1, 5};
constexpr int kConnectionElement = 22, kWeldElement = 21;
constexpr int kConnectionSubtype = 2, kWeldSubtype = 3;
constexpr int kRecipeMeshes = 4;
// An index into RM__record_type_codes, not a record code itself.
constexpr int kMeshGeometryRecords = 1805;
constexpr int kBearingLoadType = 12;
constexpr double kTwoPi = 6.283185307179586;

// The key carries no name, so such a property is identified by its number alone.
SFOM_prop_key_t key_of(int id) { return SFOM_prop_key_t{nullptr, id, 0}; }

// The owner's property of the identifier with its value type and value; the two texts
// the host hands out are freed.
tag_t locate(tag_t owner, int id, int* type, double* value) {
  // Type and value are reset first, so a caller that reuses its variables does not see the result
  // of an earlier lookup when the property is absent.
  const SFOM_prop_key_t key = key_of(id);
  Owned<char> text, text2;
  *type = 0;
  *value = 0.0;
  return SFOM_locate_property(owner, &key, type, value, text.out(), text2.out(), nullptr);
}

// The tag must not be null, and callers read the value beforehand, since it goes with the object.
void delete_property(tag_t property) { OM_delete_object(TAG_ask_pointer_of_tag(property)); }

double default_of(int id) {
  const SFOM_prop_key_t key = key_of(id);
  double value = 0.0;
  SFOM_ask_default_property(&key, nullptr, &value, nullptr, nullptr, nullptr);
  return value;
}

int mesher_of(tag_t recipe) {
  int mesher = 0;
  SFOM_ask_mesh_recipe(recipe, nullptr, nullptr, nullptr, &mesher, nullptr);
  return mesher;
}

// Writes the mesher code and keeps the recipe's other data.
void set_mesher(tag_t recipe, int mesher) {
  // The setter takes all values together, so the others are fetched first and handed back as they
  // were.
  int kind = 0, dimension = 0, element_type = 0, reserved = 0;
  SFOM_ask_mesh_recipe(recipe, &kind, &dimension, &element_type, nullptr, &reserved);
  SFOM_set_mesh_recipe(recipe, kind, dimension, element_type, mesher, reserved);
}

// Serves recipes and elements alike. The object is logged before the write unless its flag says
// that this has already happened.
void write_element_type(Object* object, int code) {
  if ((object->stateFlags & Object::kLogged) == 0) OM__log(object);
  OM_set_int(object, Orv::SFEM_element_typeAttId, code);
}

// Properties added at their defaults by dimension (value type 2 unless stated).
struct AddedRow {
  int dimension;  // 0: every recipe
  int id;
  int type;
};
// A recipe of dimension 2 gets -186, -188, -185, -187 and -182; one of dimension 3 gets -186,
// -188, -184 and -183; any other gets just the first two.
constexpr AddedRow kMesherAdded[] = {{0, -186, SFOM_FEM_VALUE_SCALAR}, {0, -188, SFOM_FEM_VALUE_SCALAR},
                                     {2, -185, SFOM_FEM_VALUE_ENUM},   {2, -187, SFOM_FEM_VALUE_SCALAR},
                                     {2, -182, SFOM_FEM_VALUE_SCALAR}, {3, -184, SFOM_FEM_VALUE_SCALAR},
                                     {3, -183, SFOM_FEM_VALUE_SCALAR}};
constexpr int kMesherWithdrawn[] = {-120, -121, -122};
// Added to every converted mesher 15 recipe whatever its dimension, and all as scalars.
constexpr int kMesher15Added[] = {-186, -184, -183, -195};

// The mesh-edge display of the answer-display slots 0 to 3.
constexpr int kAnswerMeshEdges[] = {0, 0, 0, 1};

}  // namespace

// The steps share no local data and pass results on through the part, so their order counts.
// Recipes with meshers 14 and 8 are converted before those with mesher 15; none of the former ends
// up as 15, so no recipe goes through both conversions.
void SFEM_convert_v19() {
  varnel::sim::run_step([] {
    sfem_convert_element_descriptors_v19();
    sfem_convert_solver_controls_v19();
    {
      // The language update is off while the languages are re-initialised, and on
      // again on every path.
      SFOM_LANG_set_do_update_switch(0);
      // The guard ends with the inner block, so the update is on again before the nodes and
      // recipes below are visited, and also if the initialisation throws.
      struct UpdateOn {
        ~UpdateOn() { varnel::sim::restore(kStampV19, __LINE__, [] { SFOM_LANG_set_do_update_switch(1); }); }
      } update_on;
      SFOM_LANG_init_lang_in_conversion();
    }
    SFOM_traverse_nodes(nullptr, sfem_refresh_node_v19, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_flag_v19, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_mesher_v19, nullptr);
    SFOM_traverse_meshes(nullptr, sfem_show_mesh_edges_v19, nullptr);
    sfem_convert_constraints_v19();
    sfem_convert_post_defaults_v19();
    sfem_convert_varying_loads_v19();
    sfem_convert_connection_recipes_v19();
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_mesher15_v19, nullptr);
    sfem_convert_answer_display_v19();
    // Comes last, so that mesh geometries left without a reference by the steps above are found as
    // well.
    sfem_delete_orphan_mesh_geometries(CONTEXT_ask_work_part());
  });
}

// Applies only when the language name is exactly kNormalModes; with any other language the
// descriptors stay untouched.
void sfem_convert_element_descriptors_v19() {
  char name[SFOM_LANG_NAME_BUFSIZE] = "";
  SFOM_LANG_ask_language_name(NULL_TAG, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Ends the text inside the buffer even if the host filled it completely, so the comparison
  // cannot run past it.
  name[sizeof name - 1] = '\0';
  if (std::strcmp(name, kNormalModes) != 0) return;
  Owned<tag_t> definitions;
  const int selector = kElementDefinitions;
  SFOM_LANG_ask_elm_defns(kCurrentLanguage, &selector, definitions.count_out(), definitions.out());
  for (int i = 0; i < definitions.count(); ++i) {
    Object* d = object_of(kStampV19, __LINE__, definitions[i], Orv::SFEM_FEA_ElementDescriptorClassId);
    if (d == nullptr) continue;
    // The length is set before the data pointer is fetched, since resizing may move the array, and
    // the copy below needs room for both bytes.
    OM_set_array_length(d, Orv::ATT_atypes__SFEM_lang7268, 2, nullptr, nullptr);
    if ((d->stateFlags & Object::kLogged) == 0) OM__log(d);
    auto* bytes = static_cast<unsigned char*>(OM_ask_array_data(d, Orv::ATT_atypes__SFEM_lang7268));
    if (bytes != nullptr) std::memcpy(bytes, kNormalModesTypes, sizeof kNormalModesTypes);
  }
}

// The coordinates go back exactly as they were read, so the node does not move; null is passed for
// everything else.
logical sfem_refresh_node_v19(tag_t node, void*) {
  double xyz[3] = {0.0, 0.0, 0.0};
  SFOM_ask_node(node, nullptr, nullptr, nullptr, xyz);
  SFOM_set_node(node, nullptr, nullptr, nullptr, xyz);
  return false;
}

// For recipes of dimension 2, property -169 is replaced by -180 with the opposite meaning and the
// same value type. The value is cut to a whole number first: 0 and 0.4 give 1, while 1 or 2 give
// 0.
logical sfem_convert_recipe_flag_v19(tag_t recipe, void*) {
  Object* r = object_of(kStampV19, __LINE__, recipe, Orv::SFEM_mesh_recipeClassId);
  if (r == nullptr || OM_ask_int(r, Orv::ATT_dimension__SFEM7094) != 2) return false;
  int type = 0;
  double value = 0.0;
  const tag_t property = locate(recipe, -169, &type, &value);
  if (property == NULL_TAG) return false;
  delete_property(property);
  sfem_create_generic_property(recipe, key_of(-180), type, std::trunc(value) == 0.0 ? 1.0 : 0.0);
  return false;
}

// Mesher 14 becomes 16 and mesher 8 becomes 17. Any other recipe returns before a property is
// touched, so the changes below apply only to these two.
logical sfem_convert_recipe_mesher_v19(tag_t recipe, void*) {
  int dimension = 0, mesher = 0;
  SFOM_ask_mesh_recipe(recipe, nullptr, &dimension, nullptr, &mesher, nullptr);
  if (mesher == 14)
    set_mesher(recipe, 16);
  else if (mesher == 8)
    set_mesher(recipe, 17);
  else
    return false;
  int type = 0;
  double value = 0.0;
  // The value of -13 lives on unchanged under -6. If -13 is absent, nothing is created, unlike in
  // sfem_replace_property, which then adds the default.
  tag_t property = locate(recipe, -13, &type, &value);
  if (property != NULL_TAG) {
    delete_property(property);
    sfem_create_generic_property(recipe, key_of(-6), SFOM_FEM_VALUE_SCALAR, value);
  }
  property = locate(recipe, -119, &type, &value);
  if (property != NULL_TAG) {
    delete_property(property);
    // Only a whole part of 1 stays 1, and everything else becomes 0, so the flag is carried over
    // and not inverted as it is for -193 in the mesher 15 conversion.
    sfem_create_generic_property(recipe, key_of(-181), SFOM_FEM_VALUE_ENUM, std::trunc(value) == 1.0 ? 1.0 : 0.0);
  }
  // This property is dropped without a successor.
  property = locate(recipe, -156, &type, &value);
  if (property != NULL_TAG) delete_property(property);
  for (const AddedRow& row : kMesherAdded)
    if (row.dimension == 0 || row.dimension == dimension)
      sfem_create_generic_property(recipe, key_of(row.id), row.type, default_of(row.id));
  for (int id : kMesherWithdrawn) {
    property = locate(recipe, id, &type, &value);
    if (property != NULL_TAG) delete_property(property);
  }
  return false;
}

logical sfem_show_mesh_edges_v19(tag_t mesh, void*) {
  SFMESH_VIS_set_edge_visibility(mesh, 1);
  return false;
}

logical sfem_convert_recipe_mesher15_v19(tag_t recipe, void*) {
  if (mesher_of(recipe) != 15) return false;
  {
    // The name is checked before anything is changed, so a recipe of a part that passes this test
    // keeps mesher 15 and all its properties. The text is freed at the end of the block.
    Owned<char> name(SFMOD__ask_display_name(PART_ask_part_of_object(recipe)));
    if (SFMOD__is_halvenor_suite(name.get())) return false;
  }
  // The target is the same mesher that 8 was given, but the old properties have other numbers here
  // and so need their own mapping.
  set_mesher(recipe, 17);
  sfem_replace_property(recipe, -192, -6, nullptr);
  sfem_replace_property(recipe, -193, -181, sfem_invert_flag_value);
  sfem_replace_property(recipe, -194, -188, nullptr);
  for (int id : kMesher15Added) sfem_add_default_property(recipe, id);
  return false;
}

void sfem_add_default_property(tag_t owner, int id) {
  sfem_create_generic_property(owner, key_of(id), SFOM_FEM_VALUE_SCALAR, default_of(id));
}

// Moves a value from the old property to the new one, applying the transform if there is one.
// Without the old property the new one gets its default, which is not transformed. With -193 at 1,
// for example, -193 is deleted and -181 is created with 0.
void sfem_replace_property(tag_t owner, int old_id, int new_id, double (*transform)(double)) {
  int type = 0;
  double value = 0.0;
  const tag_t property = locate(owner, old_id, &type, &value);
  if (property == NULL_TAG) {
    sfem_add_default_property(owner, new_id);
    return;
  }
  delete_property(property);
  if (transform != nullptr) value = transform(value);
  sfem_create_generic_property(owner, key_of(new_id), SFOM_FEM_VALUE_SCALAR, value);
}

// Only whole parts 0 and 1 are swapped: 0.7 gives 1 and 1.2 gives 0. Any other value comes back as
// it was, so 3.5 stays 3.5.
double sfem_invert_flag_value(double value) {
  const double whole = std::trunc(value);
  if (whole == 0.0) return 1.0;
  if (whole == 1.0) return 0.0;
  return value;
}

void sfem_convert_constraints_v19() {
  const tag_t master_tag = SFOM_locate_master(nullptr);
  if (master_tag == NULL_TAG) return;
  Object* master = object_of(kStampV19, __LINE__, master_tag, Orv::SFEM_mainClassId);
  const int n = OM_ask_array_length(master, Orv::ATT_constraints__SFEM6874);
  // Without constraints there is nothing to fetch, and the vector below is never sized from a zero
  // or negative length.
  if (n <= 0) return;
  std::vector<Object*> constraints(static_cast<std::size_t>(n));
  OM_ask_pointers(master, Orv::ATT_constraints__SFEM6874, 0, n, constraints.data());
  for (Object* c : constraints) {
    if (c == nullptr) continue;
    int category = OM_ask_int(c, Orv::ATT_category__SFEM750);
    // Category 4 is resolved through the recipes, so geometry meshed only by recipes of dimension
    // 2 gives 11. If no recipe is found, the value stays 4; other categories are written back
    // unchanged.
    if (category == 4) sfem_recipe_category(c, &category);
    OM_set_int(c, Orv::ATT_category__SFEM750, category);
  }
}

void sfem_convert_post_defaults_v19() {
  const tag_t master_tag = SFOM_locate_master(nullptr);
  if (master_tag == NULL_TAG) return;
  Object* master = object_of(kStampV19, __LINE__, master_tag, Orv::SFEM_mainClassId);
  auto* defaults = static_cast<Object*>(OM_ask_pointer(master, Orv::ATT_post_defaults__SFEM5897));
  if (defaults == nullptr) return;
  // The master lets go of the defaults before it gets the same object back as a view, so it does
  // not hold it in two places.
  OM_set_pointer(master, Orv::ATT_post_defaults__SFEM5897, nullptr);
  SFEM_post_defaults_set_name(defaults, "view_1");
  SFEM_main_add_post_view(master, defaults, 0);
}

void sfem_convert_connection_recipes_v19() {
  Owned<tag_t> recipes;
  SFOM_locate_all_mesh_recipes(recipes.count_out(), recipes.out());
  for (int i = 0; i < recipes.count(); ++i) {
    const tag_t recipe = recipes[i];
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(recipe, &type, &subtype);
    if (type != RM_TYPE_233 || (subtype != kConnectionSubtype && subtype != kWeldSubtype)) continue;
    const bool weld = subtype == kWeldSubtype;
    // The code is passed by address to the descriptor call, which may change it. The recipe and
    // its elements must therefore be written after that call, with the value it leaves.
    int code = weld ? kWeldElement : kConnectionElement;
    const tag_t descriptor = weld ? SFOM_LANG_ask_weld_elm_desc(kCurrentLanguage, &code)
                                  : SFOM_LANG_ask_ef_conn_elm_desc(kCurrentLanguage, &code);
    Object* r = object_of(kStampV19, __LINE__, recipe, Orv::SFEM_mesh_recipeClassId);
    write_element_type(r, code);
    OM_set_tag(r, Orv::ATT_descriptor__SFEM7423, descriptor);
    sfem_set_mesh_element_type_v19(recipe, code);
    // Only weld recipes get this property. It is identified by name with number 0, the reverse of
    // key_of.
    if (weld) sfem_create_generic_property(recipe, SFOM_prop_key_t{"Reverse Ind/Dep Nodes", 0, 0}, SFOM_FEM_VALUE_INT, 0);
  }
}

// Goes from the recipe to its meshes and on to their elements, so that each element carries the
// same type code as the recipe. Elements without an object are passed over.
void sfem_set_mesh_element_type_v19(tag_t recipe, int code) {
  Owned<tag_t> meshes;
  SFOM_locate_mesh(recipe, kRecipeMeshes, meshes.count_out(), meshes.out());
  for (int m = 0; m < meshes.count(); ++m) {
    Owned<tag_t> elements;
    SFOM_locate_element(meshes[m], elements.count_out(), elements.out());
    for (int e = 0; e < elements.count(); ++e)
      if (Object* element = object_of(kStampV19, __LINE__, elements[e], Orv::SFEM_elementClassId))
        write_element_type(element, code);
  }
}

void sfem_convert_answer_display_v19() {
  const tag_t part = CONTEXT_ask_work_part();
  // Only slot 3 shows mesh edges, and slots for which the host reports no defaults are skipped.
  for (int slot = 0; slot < 4; ++slot)
    if (SFOM_ask_answer_display_defaults(part, slot))
      SFOM_set_answer_display_mesh_edges(part, slot, kAnswerMeshEdges[slot]);
}

// A mesh geometry is an orphan when it is awake, no top object refers to it and it has no record
// of the kind at kMeshGeometryRecords. Orphans are collected first and deleted afterwards, so the
// type cycle never has to continue from a deleted entity.
void sfem_delete_orphan_mesh_geometries(tag_t part) {
  std::vector<tag_t> orphans;
  RM_type_cursor_t cursor;
  for (tag_t g = RM_start_type_cycle_in_part(part, RM_TYPE_SIM_MESH_GEOMETRY, &cursor); g != NULL_TAG;
       g = RM_next_entity_by_type(&cursor)) {
    if (RM_ask_sleep_state(g)) continue;
    if (OM_count_referencing_top_objects(g, 0) != 0) continue;
    int records = 0;
    rm503(&g, &RM__record_type_codes[kMeshGeometryRecords], &records);
    if (records == 0) orphans.push_back(g);
  }
  for (tag_t g : orphans) OM_delete_object(TAG_ask_pointer_of_tag(g));
}

// ---------------------------------------------------------------------------
// Bearing loads from varying loads
// ---------------------------------------------------------------------------
void sfem_convert_varying_loads_v19() {
  const tag_t part = CONTEXT_ask_work_part();
  // This variable is the cycle's own position and must be passed unchanged to each call; the load
  // found is the return value.
  tag_t load = NULL_TAG;
  tag_t next = ES_cycle_entities_by_type(part, RM_TYPE_SIM_LOAD, &load);
  while (next != NULL_TAG) {
    // The cycle goes on from the next load: the one converted is deleted.
    const tag_t current = next;
    next = ES_cycle_entities_by_type(part, RM_TYPE_SIM_LOAD, &load);
    if (SFOM_is_load_varying(current)) sfem_convert_varying_load_v19(current);
  }
}

// Reduces the varying load to one direction and one magnitude, both taken at the middle of the
// loaded stretch of the edge, and builds a bearing load from them.
void sfem_convert_varying_load_v19(tag_t load) {
  int kind = 0;
  tag_t field = NULL_TAG;
  tag_t points[2] = {NULL_TAG, NULL_TAG};
  SFOM_ask_load(load, &kind, nullptr, nullptr, nullptr, &field, nullptr, points);
  Owned<tag_t> geometry;
  SFOM_locate_load_geom(load, geometry.count_out(), geometry.out());
  // A varying load without an edge or its two points stays as it is.
  if (geometry.count() < 1 || points[0] == NULL_TAG || points[1] == NULL_TAG) return;
  const tag_t edge = geometry[0];
  EVC_t evaluator = EVC_initialize(edge);
  // Frees the evaluator on every way out, including an exception from one of the host calls below.
  struct Free {
    EVC_t e;
    ~Free() {
      EVC_t gone = e;
      varnel::sim::clean_up(kStampV19, __LINE__, [gone] { EVC_free(gone); });
    }
  } free_evaluator{evaluator};
  // Each of the two points is projected onto the edge to get its parameter there. The routine
  // takes all its arguments by address, hence the named constants for tolerance and mode.
  double t[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    double xyz[3] = {0.0, 0.0, 0.0}, distance = 0.0, foot[3] = {0.0, 0.0, 0.0};
    int status = 0;
    const double tolerance = 0.0;
    const int mode = 0;
    ES_ask_coordinates_of_point(points[i], xyz);
    em0150_(xyz, &edge, &tolerance, &distance, foot, &t[i], &status, &mode);
  }
  double p[3] = {0.0, 0.0, 0.0};
  // The average of the two parameters gives the point halfway between them: 0.5 and 2.5 lead to
  // 1.5. The field is evaluated there, and its length is the magnitude.
  EVC_evaluate(evaluator, 0, (t[0] + t[1]) * 0.5, p, nullptr);
  double v[3] = {0.0, 0.0, 0.0};
  SFOM_evaluate_vector(field, p, v);
  double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  double c[3] = {0.0, 0.0, 0.0}, x[3], y[3], r = 0.0;
  PX_circle_edge_ask(edge, c, x, y, &r);
  // For this kind the magnitude is multiplied by the arc length, which is angle times radius.
  // Parameters 0.5 and 2.5 with magnitude 10 and radius 3 give 2 * 10 * 3 = 60. The absolute value
  // makes the order of the points irrelevant.
  if (kind == 5) {
    // A parameter above a full turn is taken back by one turn, so 7.0 becomes about 0.717.
    for (double& ti : t)
      if (ti > kTwoPi) ti -= kTwoPi;
    m = std::fabs((t[1] - t[0]) * m * r);
  }
  // Points from the middle of the stretch to the centre of the circle: with the centre at the
  // origin and p at (2, 0, 0), the unit vector is (-1, 0, 0).
  const double towards[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
  double d[3] = {0.0, 0.0, 0.0}, length = 0.0;
  VEC3_unitize(towards, 0.0000000001, &length, d);
  const tag_t part = CONTEXT_ask_work_part();
  const tag_t direction = DIRR_create_doubles(part, 2, c, d);
  const tag_t scalar = SCALAR_create_double(part, 2, m, 0);
  // Must be asked while the old load still exists, because the new one joins the same case.
  const tag_t load_case = SFOM_lbc_ask_lbc_case(load);
  // The bearing load is made first; the varying load goes once it exists.
  sfem_create_bearing_load_v19(load_case, direction, edge, scalar);
  SFOM_delete_load(load);
}

void sfem_create_bearing_load_v19(tag_t load_case, tag_t direction, tag_t edge, tag_t scalar) {
  char name[SFOM_LANG_NAME_BUFSIZE] = "";
  SFOM_LANG_ask_language_name(NULL_TAG, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  name[sizeof name - 1] = '\0';
  tag_t definition = NULL_TAG;
  {
    Owned<tag_t> definitions;
    int further = 0;
    SFOM_LANG_ask_load_definitions(name, nullptr, nullptr, nullptr, nullptr, nullptr, definitions.count_out(),
                                   &further, definitions.out());
    // The search stops at the first definition of the bearing type, so the order in which the
    // language lists its definitions decides.
    for (int i = 0; i < definitions.count() && definition == NULL_TAG; ++i) {
      int type = 0;
      SFOM_LANG_ask_load_type(definitions[i], &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
      if (type == kBearingLoadType) definition = definitions[i];
    }
  }
  SFLBC_value_t value{};
  value.value = SFOM_ask_load_value(scalar);
  SFLBC_texts_t texts{};
  tag_t load = NULL_TAG;
  SFLBC_create_load(definition, edge, edge, nullptr, nullptr, &value, &texts, scalar, nullptr, nullptr, &load);
  SFOM_set_dirr_vector(load, direction);
  Object* l = object_of(kStampV19, __LINE__, load, Orv::SFEM_loadClassId);
  // The optional attribute is tested for presence before it is read, and the class test keeps the
  // angle and the distribution type from being written to load data of another kind.
  if (l != nullptr && OM_is_opt_att_present(l, Orv::ATT_load__SFEM9402)) {
    auto* data = static_cast<Object*>(OM_ask_pointer(l, Orv::ATT_load__SFEM9402));
    if (data != nullptr && OM_IsSubClass(data->GetClassId(), Orv::SFEM_LOAD_bearingClassId)) {
      OM_set_real(data, Orv::ATT_region_angle__SFEM_LOAD3788, 180.0);
      OM_set_int(data, Orv::ATT_dist_type__SFEM_LOAD6087, 0);
    }
  }
  Object* group = object_of(kStampV19, __LINE__, load_case, Orv::SFEM_lbc_groupClassId);
  // The load joins its group only after its direction and bearing data have been set.
  if (group != nullptr) SFEM_lbc_group_add_members(group, 1, &load);
  SFOM_display_lbc(load);
}
