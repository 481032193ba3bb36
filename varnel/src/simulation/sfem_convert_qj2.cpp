// The QJ2 simulation step and the QJ2 material step: the languages of the Lorvane
// Suite environment are written with a blank, mesh-geometry information moves into
// handler objects, meshers and mesher properties of recipes are renumbered, scenario
// hard points get their display marker, directions refer to the work part's
// occurrences, loads of the Halvenor Suite environment carry unit types, and
// materials get their specific-heat and fatigue properties.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::kStampQJ2;
using varnel::sim::object_of;
using Orv::OM::Object;

namespace {

// Converts the simulation data of the work part through two entry points: SFEM_convert_qj2 runs
// its passes in a fixed order inside run_step, and SFEM_convert_material_qj2 hands a routine for
// one material to run_material_step. Recipes, loads and boundary conditions are reached by host
// traversals that call back into the sfem_ functions here, so the passes exchange no data directly
// and work on the host objects. Tables at the top drive the renumbering and the unit lookup.
// Several passes recognise finished work by what it left behind, such as a linked handler, a new
// mesher code or a unit index of -1, and leave it alone.
constexpr const char* kCurrentLanguage = "Current Lang.  ";
constexpr const char* kLinearStaticsPlus = "Halvenor Suite/Linear Statics Plus";
constexpr const char* kLorvaneEnvironment = "LorvaneSuite";
constexpr const char* kLorvaneSolver = "Lorvane Suite";

// The languages the Lorvane Suite rename visits, in order.
constexpr const char* kRenamedLanguages[] = {
    kCurrentLanguage,
    "LorvaneSuite/Linear Statics Plus",
    "LorvaneSuite/Linear Statics/Axisymmetric",
    "LorvaneSuite/Steady State Heat Transfer",
    "LorvaneSuite/Steady State Heat Transfer/Axisymmetric",
    "LorvaneSuite/Normal Modes",
    "LorvaneSuite/Nonlinear Statics",
    "LorvaneSuite/Linear Buckling",
    "LorvaneSuite/Linear Buckling/Axisymmetric",
    "LorvaneSuite/Linear Thermal - Structural",
    "LorvaneSuite/Linear Thermal - Structural/Axisymmetric",
};
// The text used to find a language need not be the name stored in it, so
// sfem_fix_language_solver_qj2 compares the stored name again before it writes the solver.
constexpr const char* kSolverFixedLanguages[] = {kCurrentLanguage, kLinearStaticsPlus};

const char* text_or_empty(const char* text) { return text == nullptr ? "" : text; }

// Creates a handler, links it to the owner and moves the owner's mesh-geometry information into
// it. An existing handler means the move is done, which keeps a second run from replacing it. An
// owner without information still gets a handler, an empty one.
logical move_mesh_geom_info(tag_t owner_tag, Orv::OM::ClassId owner_class) {
  Object* owner = object_of(kStampQJ2, __LINE__, owner_tag, owner_class);
  if (owner == nullptr || OM_ask_pointer(owner, Orv::ATT_mesh_geom_handler__SFEM2945) != nullptr) return false;
  Object* handler = sfem_create_mesh_geom_handler();
  sfem_link_mesh_geom_handler(owner, handler);
  Owned<Object*> list;
  // The pointers are copied out first because the owner's array is emptied below; the copy is
  // freed when list goes out of scope.
  const int n = sfem_copy_mesh_geom_info(owner, list.out());
  *list.count_out() = n;
  if (n > 0) OM_set_pointers(handler, Orv::ATT_mesh_geom_info__SFEM3247, 0, n, list.get());
  // Removal runs from the last index down so that the indices still to be removed stay valid: with
  // three entries it removes 2, 1 and 0.
  for (int i = n - 1; i >= 0; --i) OM_remove_elems(owner, Orv::ATT_mesh_geom_info__SFEM3247, i, 1, nullptr, nullptr);
  return false;
}

// Recipe properties by identifier.
SFOM_prop_key_t key_of(int id) { return SFOM_prop_key_t{nullptr, id, 0}; }

// Returns whether the recipe has the property, and gives its tag and value in one lookup. The
// value must be read here, before a caller deletes the property.
bool locate(tag_t recipe, int id, tag_t* property, double* value) {
  const SFOM_prop_key_t key = key_of(id);
  *value = 0.0;
  *property = SFOM_locate_property(recipe, &key, nullptr, value, nullptr, nullptr, nullptr);
  return *property != NULL_TAG;
}

void delete_property(tag_t property) { OM_delete_object(TAG_ask_pointer_of_tag(property)); }

void delete_if_present(tag_t recipe, int id) {
  tag_t property = NULL_TAG;
  double value = 0.0;
  if (locate(recipe, id, &property, &value)) delete_property(property);
}

// The default belongs to the property identifier, not to a recipe, so no recipe is passed.
double default_of(int id) {
  const SFOM_prop_key_t key = key_of(id);
  double value = 0.0;
  SFOM_ask_default_property(&key, nullptr, &value, nullptr, nullptr, nullptr);
  return value;
}

void add_default(tag_t recipe, int id, int type) { sfem_create_generic_property(recipe, key_of(id), type, default_of(id)); }

// The mesher codes and property rows of meshers 11 and 12.
enum class Dim { Any, Two, Three };
// None creates nothing, OldValue carries the deleted property's number over, FlagToEnum maps it to
// 0 or 2, and Default ignores it and asks the host for the new identifier's default.
enum class Rule { None, OldValue, FlagToEnum, Default };
struct RecipeRow {
  Dim when;
  int old_id;  // 0: nothing is deleted, the new property is added
  int new_id;  // 0: the old one is only deleted
  int type;
  Rule rule;
};
// No identifier created by a row is deleted by another, so one row cannot undo another's work;
// keep this when adding rows. A two-dimensional recipe holding -170 loses it and gets -185 with
// the same value, while a three-dimensional one keeps -170 and gains -184 and -183.
constexpr RecipeRow kRecipeRows[] = {
    {Dim::Any, -155, -6, SFOM_FEM_VALUE_SCALAR, Rule::OldValue},
    {Dim::Any, -153, 0, 0, Rule::None},
    {Dim::Any, -152, 0, 0, Rule::None},
    {Dim::Three, -154, 0, 0, Rule::None},
    {Dim::Any, -156, 0, 0, Rule::None},
    {Dim::Any, -25, -181, SFOM_FEM_VALUE_ENUM, Rule::FlagToEnum},
    {Dim::Two, -170, -185, SFOM_FEM_VALUE_SCALAR, Rule::OldValue},
    {Dim::Any, -167, -188, SFOM_FEM_VALUE_SCALAR, Rule::OldValue},
    {Dim::Two, -168, -187, SFOM_FEM_VALUE_SCALAR, Rule::OldValue},
    {Dim::Two, 0, -182, SFOM_FEM_VALUE_SCALAR, Rule::Default},
    {Dim::Three, 0, -184, SFOM_FEM_VALUE_SCALAR, Rule::Default},
    {Dim::Three, 0, -183, SFOM_FEM_VALUE_SCALAR, Rule::Default},
};

// The mesher-0 recipe: withdrawn properties, then the properties added at their defaults.
constexpr int kDefaultMesherWithdrawn[] = {-156, -8, -9, -10, -11};
struct DefaultRow {
  int id;
  int type;
};
// These rows take effect after the withdrawn identifiers are deleted, and none of them is in that
// list.
constexpr DefaultRow kDefaultMesherAdded[] = {{-188, SFOM_FEM_VALUE_SCALAR},
                                              {-185, SFOM_FEM_VALUE_ENUM},
                                              {-187, SFOM_FEM_VALUE_SCALAR},
                                              {-182, SFOM_FEM_VALUE_SCALAR},
                                              {-181, SFOM_FEM_VALUE_ENUM}};

constexpr int kMesherFree = 0;
// The codes cross over: 12 becomes 16 and 11 becomes 17. Neither result is an input code, so a
// converted recipe is not converted again.
constexpr int kMesherTo16 = 12, kMesherTo17 = 11;
constexpr int kMesher16 = 16, kMesher17 = 17;

// Unit names by the class of a load's definition, with the measure code of the
// host's unit lookup.
const char* const kForceUnits[] = {"Newton", "PoundForce"};
// The position in each of these unit arrays is the unit index stored in the load definition, so
// the order must not change: index 2 of a pressure load means "Bar".
const char* const kPressureUnits[] = {"Pascals",    "NewtonPerSquareMilliMeter", "Bar",
                                      "Atmosphere", "PoundForcePerFeetSquared",  "PoundForcePerSquareInch"};
const char* const kGravityUnits[] = {"MeterPerSquareSecond", "MilliMeterPerSquareSecond", "FeetPerSquareSecond",
                                     "InchPerSquareSecond", "g's"};
const char* const kTorqueUnits[] = {"NewtonMeter", "NewtonMilliMeter", "PoundForceFeet", "PoundForceInch"};
// The count bounds the stored index before names is read, so it must equal the length of the array
// the row points to.
struct UnitRow {
  const Orv::OM::ClassId* cls;
  int measure;
  const char* const* names;
  int count;
};
// The first row whose class matches the definition is taken, subclasses included, so a more
// special class would have to stand before its base. The rows hold addresses of class identifiers,
// which are read when a load is tested.
const UnitRow kUnitRows[] = {
    {&Orv::SFEM_LOAD_forceClassId, 10, kForceUnits, 2},
    {&Orv::SFEM_LOAD_bearingClassId, 10, kForceUnits, 2},
    {&Orv::SFEM_LOAD_pressureClassId, 12, kPressureUnits, 6},
    {&Orv::SFEM_LOAD_gravityClassId, 9, kGravityUnits, 5},
    {&Orv::SFEM_LOAD_torqueClassId, 13, kTorqueUnits, 4},
};
// Lies outside the valid indices from 0 to count - 1, so a definition marked with it is turned
// away by the range check and its values are not converted twice.
constexpr int kConvertedUnit = -1;
// Texts of a converted expression value ("%lf"), terminator included.
constexpr int kValueTextSize = 133;

// The material step's delete mark: this step deletes no material.
bool qj2_material_delete_mark = false;

// The property holds a null expression tag: the slot exists but has no value yet. Refused storage
// raises, so callers can store the result unchecked.
Object* new_empty_property() {
  Object* p = OM_create_object(Orv::SFMAT_property_expClassId);
  if (p == nullptr) varnel::no_storage(kStampQJ2, __LINE__, "a material property");
  OM_set_tag(p, Orv::ATT_expression__SFEM6296, NULL_TAG);
  return p;
}

void add_specific_heat(Object* property_object) {
  if (OM_ask_pointer(property_object, Orv::ATT_specific_heat__SFMAT2641) == nullptr)
    OM_set_pointer(property_object, Orv::ATT_specific_heat__SFMAT2641, new_empty_property());
}

}  // namespace

// The lambda captures nothing because run_step takes a plain function pointer, so the work part is
// asked for inside it. Meshers 11 and 12 are renumbered before mesher 0 gets its default; both
// passes end in codes that neither selects, so a recipe is changed by one of them at most.
void SFEM_convert_qj2() {
  varnel::sim::run_step([] {
    const tag_t part = CONTEXT_ask_work_part();
    sfem_rename_solver_languages_qj2();
    SFOM_traverse_mesh_recipes(nullptr, sfem_move_recipe_mesh_geom_info, nullptr);
    SFOM_traverse_loads(nullptr, sfem_move_load_mesh_geom_info, nullptr);
    SFOM_traverse_bcs(nullptr, sfem_move_bc_mesh_geom_info, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_mesh_recipe_qj2, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_set_default_mesher, nullptr);
    sfem_set_hard_point_display_qj2(part);
    sfem_rebind_direction_geometry_qj2(part);
    sfem_convert_load_units_qj2();
  });
}

// ---------------------------------------------------------------------------
// Solver languages
// ---------------------------------------------------------------------------
void sfem_rename_solver_languages_qj2() {
  // A language that is not found comes back as a null tag, which both routines ignore.
  for (const char* name : kRenamedLanguages) sfem_rename_lorvane_language(SFOM_LANG_locate_anl_lang(name));
  for (const char* name : kSolverFixedLanguages) sfem_fix_language_solver_qj2(SFOM_LANG_locate_anl_lang(name));
}

// Splits the stored name at its first slash and rewrites it when the front part is the spelling
// without a blank. "LorvaneSuite/Linear Buckling/Axisymmetric" becomes "Lorvane Suite/Linear
// Buckling/Axisymmetric", with the later slash untouched. A name already renamed no longer
// matches, so it is left alone.
void sfem_rename_lorvane_language(tag_t language) {
  if (language == NULL_TAG) return;
  Object* l = object_of(kStampQJ2, __LINE__, language, Orv::SFEM_FEA_LanguageClassId);
  // A working copy of at most 119 characters.
  char name[SFOM_LANG_NAME_BUFSIZE];
  std::snprintf(name, sizeof name, "%s", text_or_empty(OM_ask_string(l, Orv::ATT_name__SFEM8887)));
  char* slash = std::strchr(name, '/');
  if (slash == nullptr) return;
  *slash = '\0';
  if (std::strcmp(name, kLorvaneEnvironment) != 0) return;
  // A second buffer is needed because slash + 1 still points into name, and snprintf must not read
  // from the buffer it writes.
  char renamed[SFOM_LANG_NAME_BUFSIZE];
  std::snprintf(renamed, sizeof renamed, "Lorvane Suite/%s", slash + 1);
  OM_set_string(l, Orv::ATT_name__SFEM8887, renamed);
  OM_set_string(l, Orv::ATT_solver__SFEM_lang8883, kLorvaneSolver);
}

void sfem_fix_language_solver_qj2(tag_t language) {
  if (language == NULL_TAG) return;
  Object* l = object_of(kStampQJ2, __LINE__, language, Orv::SFEM_FEA_LanguageClassId);
  // The whole name must match, not just the part before the slash; the name itself is not changed
  // here.
  if (std::strcmp(text_or_empty(OM_ask_string(l, Orv::ATT_name__SFEM8887)), kLinearStaticsPlus) == 0)
    OM_set_string(l, Orv::ATT_solver__SFEM_lang8883, kLorvaneSolver);
}

// ---------------------------------------------------------------------------
// Mesh-geometry handlers
// ---------------------------------------------------------------------------
logical sfem_move_recipe_mesh_geom_info(tag_t recipe, void*) {
  return move_mesh_geom_info(recipe, Orv::SFEM_mesh_recipeClassId);
}
logical sfem_move_load_mesh_geom_info(tag_t load, void*) { return move_mesh_geom_info(load, Orv::SFEM_loadClassId); }
logical sfem_move_bc_mesh_geom_info(tag_t bc, void*) { return move_mesh_geom_info(bc, Orv::SFEM_bndcondClassId); }

Object* sfem_create_mesh_geom_handler() {
  Object* handler = OM_create_object(Orv::SFEM_mesh_geom_handlerClassId);
  if (handler == nullptr)
    varnel::no_storage(kStampQJ2, __LINE__, "a mesh-geometry handler");
  // The handler is initialised with the object of the work part's RM part, so the work part must
  // be set when this runs.
  OM_init_tagged_object(handler, TAG_ask_pointer_of_tag(PART_ask_rm_part_of_part(CONTEXT_ask_work_part())));
  return handler;
}

// Serves recipes, loads and boundary conditions alike. An owner that is not a subclass of the lbc
// class is checked as a mesh recipe, so another kind of owner would fail the class check at a
// checking level above 0.
void sfem_link_mesh_geom_handler(Object* owner, Object* handler) {
  const Orv::OM::ClassId cls = OM_IsSubClass(owner->GetClassId(), Orv::SFEM_lbcClassId) ? Orv::SFEM_lbcClassId
                                                                                          : Orv::SFEM_mesh_recipeClassId;
  Object* checked_owner = varnel::sim::checked(kStampQJ2, __LINE__, owner, cls);
  OM_set_pointer(checked_owner, Orv::ATT_mesh_geom_handler__SFEM2945, handler);
}

// The caller owns the returned array and must free it with the storage manager. An empty attribute
// gives 0 and a null list without allocating.
int sfem_copy_mesh_geom_info(Object* owner, Object*** list) {
  *list = nullptr;
  const int n = OM_ask_array_length(owner, Orv::ATT_mesh_geom_info__SFEM3247);
  if (n <= 0) return 0;
  auto* copy = static_cast<Object**>(SM_alloc(static_cast<std::size_t>(n) * sizeof(Object*)));
  if (copy == nullptr)
    varnel::no_storage(kStampQJ2, __LINE__, "%d mesh-geometry information objects",
                n);
  *list = copy;
  // The array is already stored in *list at this point, so an owning caller can free it even if
  // this read raises.
  OM_ask_pointers(owner, Orv::ATT_mesh_geom_info__SFEM3247, 0, n, copy);
  return n;
}

// ---------------------------------------------------------------------------
// Hard points and directions
// ---------------------------------------------------------------------------
void sfem_set_hard_point_display_qj2(tag_t part) {
  constexpr int kHardPointMarker = 4;
  tag_t point = NULL_TAG;
  while (ES_cycle_entities_by_type(part, RM_TYPE_POINT, &point) != NULL_TAG) {
    // An occurrence is replaced by its prototype, because the tests and the marker apply to the
    // point's own parameters. A point reached both ways simply receives the same marker again.
    const tag_t taken = OCC_is_occurrence(point) ? OCC_ask_prototype_of_occ(point) : point;
    if (!SFEM_HPT_is_scenario_hpt(taken) || !SO_is_so(taken)) continue;
    if (Orv::SO_parms* parms = SO_ask_parms(taken))
      OM_set_int(parms, Orv::ATT_point_display_ma__POINT9826, kHardPointMarker);
  }
}

void sfem_rebind_direction_geometry_qj2(tag_t part) {
  constexpr int kDirectionType = 217;
  struct Row {
    const Orv::OM::ClassId* cls;
    const Orv::OM::AttributeId* member;
  };
  // Pairs a parameter class with the attribute that holds its geometry. Three of the classes share
  // the face attribute, so the class decides which attribute may be read.
  const Row rows[] = {{&Orv::DIRR_axis_of_conic_parmsClassId, &Orv::ATT_conic__DIRR596},
                      {&Orv::DIRR_axis_of_surface_parmsClassId, &Orv::ATT_face__DIRR1153},
                      {&Orv::DIRR_line_parmsClassId, &Orv::ATT_line__DIRR5380},
                      {&Orv::DIRR_nor_to_surf_pt_parmsClassId, &Orv::ATT_face__DIRR1153},
                      {&Orv::DIRR_on_curve_parmsClassId, &Orv::ATT_curve__DIRR1963},
                      {&Orv::DIRR_on_surf_parmsClassId, &Orv::ATT_face__DIRR1153}};
  RM_type_cursor_t cursor;
  for (tag_t d = RM_start_type_cycle_in_part(part, kDirectionType, &cursor); d != NULL_TAG;
       d = RM_next_entity_by_type(&cursor)) {
    Object* parms = SO_ask_parms(d);
    if (parms == nullptr) continue;
    parms = varnel::sim::checked(kStampQJ2, __LINE__, parms, Orv::DIRR_parmsClassId);
    for (const Row& row : rows) {
      // The class must be equal, not derived, so a direction of another parameter class passes
      // through the rows unchanged.
      if (parms->GetClassId() != *row.cls) continue;
      const tag_t geometry = OM_ask_tag(parms, *row.member);
      const tag_t occurrence = sfem_ask_occurrence_in_work_part(geometry);
      // The lookup returns the geometry itself when the work part has no occurrence of it, so the
      // attribute is written just when the tag really changes.
      if (occurrence != geometry) OM_set_tag(parms, *row.member, occurrence);
      break;
    }
  }
}

// Takes the first occurrence in the host's order that lies in the work part. Returning the entity
// otherwise lets callers use the result without a null test.
tag_t sfem_ask_occurrence_in_work_part(tag_t entity) {
  Owned<tag_t> occurrences;
  OCC_ask_occurrences_of_entity(entity, occurrences.count_out(), occurrences.out());
  const tag_t work_part = CONTEXT_ask_work_part();
  for (int i = 0; i < occurrences.count(); ++i)
    if (PART_ask_part_of_object(occurrences[i]) == work_part) return occurrences[i];
  // No occurrence in the work part: the entity stays.
  return entity;
}

// ---------------------------------------------------------------------------
// Mesh recipes
// ---------------------------------------------------------------------------
logical sfem_convert_mesh_recipe_qj2(tag_t recipe, void*) {
  int kind = 0, dimension = 0, element_type = 0, mesher = 0, reserved = 0;
  // The whole recipe description is read because the setter takes it as a whole; the other values
  // go back as they were and the mesher alone changes.
  SFOM_ask_mesh_recipe(recipe, &kind, &dimension, &element_type, &mesher, &reserved);
  int new_mesher = 0;
  if (mesher == kMesherTo16)
    new_mesher = kMesher16;
  else if (mesher == kMesherTo17)
    new_mesher = kMesher17;
  else
    return false;
  SFOM_set_mesh_recipe(recipe, kind, dimension, element_type, new_mesher, reserved);
  for (const RecipeRow& row : kRecipeRows) {
    // A recipe whose dimension is neither 2 nor 3 gets the rows marked Any and no others.
    if ((row.when == Dim::Two && dimension != 2) || (row.when == Dim::Three && dimension != 3)) continue;
    double old_value = 0.0;
    if (row.old_id != 0) {
      tag_t property = NULL_TAG;
      // A missing old property skips the whole row, so its successor is not created with a made-up
      // value. Rows with old_id 0 do not come here and add theirs regardless.
      if (!locate(recipe, row.old_id, &property, &old_value)) continue;
      // The old number is already held in old_value, so deleting before creating loses nothing.
      delete_property(property);
    }
    switch (row.rule) {
      case Rule::None: break;
      case Rule::OldValue: sfem_create_generic_property(recipe, key_of(row.new_id), row.type, old_value); break;
      case Rule::FlagToEnum:
        // The fraction is dropped before the test: 1.0 and 1.7 both give 0.0, while 0.0 and 2.0
        // give 2.0.
        sfem_create_generic_property(recipe, key_of(row.new_id), row.type, std::trunc(old_value) == 1.0 ? 0.0 : 2.0);
        break;
      case Rule::Default: add_default(recipe, row.new_id, row.type); break;
    }
  }
  return false;
}

logical sfem_set_default_mesher(tag_t recipe, void*) {
  // Read for every recipe: defined means defined, whatever its value.
  if (ENV_translate_variable("ZJII_ALLOW_VELKOR_MESHER") != nullptr) return false;
  int kind = 0, dimension = 0, element_type = 0, mesher = 0, reserved = 0;
  SFOM_ask_mesh_recipe(recipe, &kind, &dimension, &element_type, &mesher, &reserved);
  // Recipes moved to 16 or 17 by the pass before this one stop here, so they do not get the
  // default properties on top of their converted ones.
  if (mesher != kMesherFree) return false;
  SFOM_set_mesh_recipe(recipe, kind, dimension, element_type, kMesher16, reserved);
  // Identifiers the recipe does not have are passed over.
  for (int id : kDefaultMesherWithdrawn) delete_if_present(recipe, id);
  // Added whether or not the recipe already has properties of these identifiers.
  for (const DefaultRow& row : kDefaultMesherAdded) add_default(recipe, row.id, row.type);
  return false;
}

// ---------------------------------------------------------------------------
// Load units
// ---------------------------------------------------------------------------
void sfem_convert_load_units_qj2() {
  // Starting with an empty name makes the comparison below fail, and the loads stay as they are,
  // if the host writes nothing.
  char name[SFOM_LANG_NAME_BUFSIZE] = "";
  SFOM_LANG_ask_language_name(NULL_TAG, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Forces an end within the buffer, so that strcmp cannot run past it on a name that fills it
  // completely.
  name[sizeof name - 1] = '\0';
  if (std::strcmp(name, kLinearStaticsPlus) == 0) SFOM_traverse_loads(nullptr, sfem_convert_unit_names, nullptr);
}

// Turns a load's unit index into a unit-type link and converts its numbers from base units to that
// unit. A load without a definition, of a class outside kUnitRows or with an index out of range is
// left untouched.
logical sfem_convert_unit_names(tag_t load, void*) {
  Object* l = object_of(kStampQJ2, __LINE__, load, Orv::SFEM_loadClassId);
  auto* definition = static_cast<Object*>(OM_ask_pointer(l, Orv::ATT_load__SFEM9402));
  if (definition == nullptr) return false;
  const UnitRow* row = nullptr;
  for (const UnitRow& r : kUnitRows)
    if (OM_IsSubClass(definition->GetClassId(), *r.cls)) {
      row = &r;
      break;
    }
  if (row == nullptr) return false;
  const int index = OM_ask_int(definition, Orv::ATT_unit__SFEM_lang6052);
  if (index < 0 || index >= row->count) return false;
  const tag_t unit_type = UNITS_ask_unit_type_by_name(row->measure, row->names[index]);
  if (unit_type != NULL_TAG) {
    if (auto* value = static_cast<Object*>(OM_ask_pointer(definition, Orv::ATT_value__SFEM1281))) {
      OM_set_pointer(value, Orv::ATT_unit_type__SFEM205, TAG_ask_pointer_of_tag(unit_type));
      const Orv::OM::ClassId cls = value->GetClassId();
      const tag_t part = CONTEXT_ask_work_part();
      // A vector has its scale and its three coordinates converted; the direction, normal and
      // tangent classes have their scale alone. A value of another class gets the unit type but
      // keeps its numbers.
      const bool vector = OM_IsSubClass(cls, Orv::SFEM_csys_vectorClassId);
      if (vector || OM_IsSubClass(cls, Orv::SFEM_dirrClassId) || OM_IsSubClass(cls, Orv::SFEM_normalClassId) ||
          OM_IsSubClass(cls, Orv::SFEM_tangentClassId))
        sfem_convert_value_to_unit(part, OM_ask_tag(value, Orv::ATT_scale__SFEM8062), unit_type);
      if (vector)
        for (int i = 0; i < 3; ++i) {
          tag_t coordinate = NULL_TAG;
          OM_ask_tags(value, Orv::ATT_coords__SFEM2478, i, 1, &coordinate);
          sfem_convert_value_to_unit(part, coordinate, unit_type);
        }
    }
  }
  // Written after the values so that the index is still there while they are converted. It is also
  // written when the host knows no unit type of that name or the definition has no value object.
  OM_set_int(definition, Orv::ATT_unit__SFEM_lang6052, kConvertedUnit);
  return false;
}

// Converts one scalar in place, by editing its expression if it has one and by setting its number
// otherwise. Calling it twice for one scalar would convert it twice; the unit index set to -1 by
// sfem_convert_unit_names guards against that between runs.
void sfem_convert_value_to_unit(tag_t part, tag_t scalar, tag_t unit_type) {
  if (scalar == NULL_TAG) return;
  if (SO_is_so(scalar)) {
    const tag_t expression = SCALAR_ask_exp(scalar);
    // A smart scalar without an expression falls through to the plain assignment at the end.
    if (expression != NULL_TAG) {
      // The expression services take the expression the scalar holds.
      const double value = UNIT_convert_from_zj_base_unit_value(unit_type, EXP_ask_value_of_exp_tag(expression));
      char text[kValueTextSize];
      const int length = std::snprintf(text, sizeof text, "%lf", value);
      // snprintf returns the length the full text needs without its terminator, so 132 characters
      // still fit. The value 1e124 needs 125 digits, the point and six decimals, which is 132;
      // 1e125 needs 133 and goes to the short form.
      if (length < 0 || length >= kValueTextSize) {
        // "%lf" writes every digit before the point: from about 1e125 the number does
        // not fit the text, and a cut text would be another number. Such a value is
        // written in the shortest form that reads back as the same number, and the
        // system log says so.
        for (int digits = 1; digits <= 17; ++digits) {
          // Seventeen significant digits are enough to restore a finite double, so the loop ends
          // with a text that reads back equal. For 1e125 the first try, "1e+125", already does.
          std::snprintf(text, sizeof text, "%.*g", digits, value);
          if (std::strtod(text, nullptr) == value) break;
        }
        ERROR_note(kStampQJ2, __LINE__, "value %s of expression %u does not fit %d characters with six decimals", text,
                   expression, kValueTextSize - 1);
      }
      // The return that follows keeps the scalar from being set directly as well, so the value is
      // converted once, through its expression.
      EXP_edit_exp_tag(part, expression, text);
      return;
    }
  }
  SCALAR_set_double(scalar, UNIT_convert_from_zj_base_unit_value(unit_type, SCALAR_ask_double(scalar)));
}

// ---------------------------------------------------------------------------
// Material step
// ---------------------------------------------------------------------------
void SFEM_convert_material_qj2() {
  varnel::sim::run_material_step(sfem_add_material_properties_qj2, &qj2_material_delete_mark);
}

// Adds the missing property slots and keeps those that exist, so a repeated run leaves filled
// properties alone. A material without a property object is passed over.
void sfem_add_material_properties_qj2(tag_t material) {
  Object* m = object_of(kStampQJ2, __LINE__, material, Orv::PHYS_materialClassId);
  Object* property_object = PHYS_MAT_ask_property_object(m);
  if (property_object == nullptr) return;
  switch (SFMAT_ask_property_kind(property_object)) {
    case 0: {
      // Comes before the fatigue test, which returns early: a material that already has fatigue
      // data must still get its specific heat.
      add_specific_heat(property_object);
      if (OM_ask_pointer(m, Orv::ATT_fatigue__PHYS_material411) != nullptr) return;
      Object* fatigue = OM_create_object(Orv::SFMAT_material_fatigueClassId);
      if (fatigue == nullptr) varnel::no_storage(kStampQJ2, __LINE__, "fatigue data");
      OM_init_tagged_object(fatigue, m);
      OM_set_pointer(m, Orv::ATT_fatigue__PHYS_material411, fatigue);
      // Each of the four attributes gets a property object of its own, so giving one a value later
      // does not change the others.
      for (const Orv::OM::AttributeId* att :
           {&Orv::ATT_fatigue_strength_c__SFMAT27, &Orv::ATT_fatigue_strength__SFMAT1679,
            &Orv::ATT_fatigue_ductilit__SFMAT6339, &Orv::ATT_fatigue_ductilit__SFMAT6327})
        OM_set_pointer(fatigue, *att, new_empty_property());
      return;
    }
    // These kinds get the specific heat but no fatigue data, and kinds outside 0 to 2 stay
    // unchanged.
    case 1:
    case 2: add_specific_heat(property_object); return;
    default: return;
  }
}
