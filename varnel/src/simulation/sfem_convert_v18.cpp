// The V18 simulation step and the material clean-up that runs right before it:
// material properties given by expressions of other parts get expressions of the
// work part; mesh geometries, geometry lists of recipes, loads and boundary
// conditions, the optimisation objective and the design constraints take their V18
// form.
#include <cstdio>
#include <optional>
#include <vector>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::kStampV18;
using varnel::sim::object_of;

namespace {

// The delete mark of the material step: set when the part that holds one of the
// material's expressions cannot be loaded.
bool foreign_load_failed = false;

// The property slots of an isotropic material, in the order they are localised.
enum Slot : int {
  // These values index the slot arrays, and kSlots as the last entry is their count. A new slot
  // goes before it and also needs a case in slot_cell and a place in kWriteBackOrder; the literal
  // 8 in the signature of sfem_read_material has to stay in step too.
  kMassDensity,
  kReferenceTemperature,
  kPlasticStrain,
  kYoungsModulus,
  kPoissonsRatio,
  kShearModulus,
  kThermalCoefficient,
  kThermalConductivity,
  kSlots
};
// The default branch serves kThermalConductivity, so a slot number without its own case would read
// and write the thermal conductivity cell.
const Orv::OM::AttributeId& slot_cell(int slot) {
  switch (slot) {
    case kMassDensity: return Orv::ATT_mass_density__SFMAT2473;
    case kReferenceTemperature: return Orv::ATT_reference_tempera__SFMAT896;
    case kPlasticStrain: return Orv::ATT_plastic_strain_r__SFMAT1204;
    case kYoungsModulus: return Orv::ATT_youngs_modulus__SFMAT3823;
    case kPoissonsRatio: return Orv::ATT_poissons_ratio__SFMAT6634;
    case kShearModulus: return Orv::ATT_shear_modulus__SFMAT2725;
    case kThermalCoefficient: return Orv::ATT_thermal_coeff__SFMAT8821;
    default: return Orv::ATT_thermal_conduct__SFMAT8444;
  }
}
// The order in which the slots are written back.
constexpr int kWriteBackOrder[kSlots] = {kYoungsModulus,      kMassDensity,       kReferenceTemperature,
                                         kPlasticStrain,      kPoissonsRatio,     kShearModulus,
                                         kThermalCoefficient, kThermalConductivity};

// The property set a material hands out.
Orv::OM::Object* property_set_of(tag_t material) {
  // The result is null both when there is no material object and when the material points to no
  // set, so callers test a single pointer.
  Orv::OM::Object* m = object_of(kStampV18, __LINE__, material, Orv::PHYS_materialClassId);
  return m == nullptr ? nullptr : static_cast<Orv::OM::Object*>(OM_ask_pointer(m, Orv::ATT_material__PHYS_material9343));
}

// Classes are matched with their subclasses, and a null set counts as kSetOther, so the caller may
// ask for the kind before it tests the pointer.
int set_kind(const Orv::OM::Object* set) {
  if (set == nullptr) return kSetOther;
  if (OM_IsSubClass(set->GetClassId(), Orv::SFMAT_material_isoClassId)) return kSetIsotropic;
  if (OM_IsSubClass(set->GetClassId(), Orv::SFMAT_material_orthoClassId)) return kSetOrthotropic;
  if (OM_IsSubClass(set->GetClassId(), Orv::SFMAT_material_anisoClassId)) return kSetAnisotropic;
  return kSetOther;
}

}  // namespace

// The runner gets the address of the flag that sfem_expression_part_loaded sets, so a failed load
// is visible outside the conversion of a single material.
void SFEM_convert_material() { varnel::sim::run_material_step(sfem_convert_one_material, &foreign_load_failed); }

// Works in three passes: read all slots, localise their expressions, then write them back. The
// properties are not touched until every expression has been dealt with.
void sfem_convert_one_material(tag_t material) {
  Orv::OM::Object* set = property_set_of(material);
  int kind = kSetOther;
  logical library = false;
  // Every slot starts empty, so a slot the material does not fill is never read.
  sfem_property_slot_t slots[kSlots] = {};
  // False covers a null set and every kind but isotropic, so from here on set is not null.
  if (!sfem_read_material(material, &kind, &library, slots)) return;
  // A slot that cannot be localised keeps the tag it was read with. The write-back then finds the
  // same tag in the property and changes nothing.
  for (sfem_property_slot_t& slot : slots) sfem_localize_property_expression(&slot);
  OM_set_logical(set, Orv::ATT_library_material__SFMAT9427, library);
  for (int s : kWriteBackOrder) {
    // Kind 1 marks a property held as an expression. Empty slots and properties of another class
    // have kind 0 and are left as they are.
    if (slots[s].kind != 1) continue;
    auto* property = static_cast<Orv::OM::Object*>(OM_ask_pointer(set, slot_cell(s)));
    if (property != nullptr) sfem_replace_property_expression(property, slots[s].expression);
  }
}

// Only slots whose property exists are written, so the caller must pass the array zeroed. The kind
// is set even when the result is false; the library flag is set only if there is a property set.
bool sfem_read_material(tag_t material, int* kind, logical* library, sfem_property_slot_t slots[8]) {
  Orv::OM::Object* set = property_set_of(material);
  *kind = set_kind(set);
  if (set == nullptr) return false;
  *library = OM_ask_logical(set, Orv::ATT_library_material__SFMAT9427);
  if (*kind != kSetIsotropic) return false;
  for (int s = 0; s < kSlots; ++s) {
    auto* property = static_cast<Orv::OM::Object*>(OM_ask_pointer(set, slot_cell(s)));
    if (property == nullptr) continue;
    if (OM_IsSubClass(property->GetClassId(), Orv::SFMAT_property_expClassId)) {
      slots[s].kind = 1;
      // The tag may be NULL_TAG when the property has no expression yet;
      // sfem_localize_property_expression passes over such a slot.
      slots[s].expression = OM_ask_tag(property, Orv::ATT_expression__SFEM6296);
    } else {
      slots[s].kind = 0;
    }
  }
  return true;
}

// Replaces the slot's expression of another part by a new one in the work part that holds just the
// present value. A value of 7850.5 gives the text "7850.500000", so the new expression no longer
// follows later changes in the other part.
void sfem_localize_property_expression(sfem_property_slot_t* slot) {
  if (slot->kind != 1 || slot->expression == NULL_TAG || !sfem_expression_part_loaded(slot->expression)) return;
  const double value = EXP_ask_value_of_exp_tag(slot->expression);
  // "%f" of the largest double has 316 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  tag_t made = NULL_TAG;
  // The slot takes the new tag only when creation reports 0; otherwise it keeps the foreign
  // expression.
  if (EXP_create_system_exp_tag(CONTEXT_ask_work_part(), text, &made) == 0) slot->expression = made;
}

// True means two things at once: the expression belongs to another part, and that part is loaded.
// An expression of the work part gives false because it needs no localising, not because anything
// failed.
bool sfem_expression_part_loaded(tag_t expression) {
  tag_t part = PART_ask_part_of_object(expression);
  // One failed load turns off localising for the expressions that follow, for as long as the flag
  // stays set.
  if (foreign_load_failed) return false;
  if (part == CONTEXT_ask_work_part()) return false;
  // The file name is asked for only when the tag leads to no part. The names array merely borrows
  // the text, so file has to live until the load call is over.
  Owned<char> file(part == NULL_TAG ? PART_ask_filename_of_tag(expression) : nullptr);
  const char* names[1] = {file.get() != nullptr ? file.get() : ""};
  int status = 0;
  ZF_PART_load_status_s load{};
  PART_ensure_parts_fully_loaded(0, 1, &part, names, &status, &load);
  // The part tag was passed by address, so it is tested again here: a tag that is still null after
  // the call counts as a failure, just like a failed status.
  if (load.failed || part == NULL_TAG) {
    foreign_load_failed = true;
    return false;
  }
  return true;
}

// The old reference is cleared before the old expression is deleted, so the property never points
// to a deleted expression.
void sfem_replace_property_expression(Orv::OM::Object* property, tag_t expression) {
  const tag_t present = OM_ask_tag(property, Orv::ATT_expression__SFEM6296);
  // This test also protects the expression: without it, an unchanged tag of the work part would be
  // deleted and then set again.
  if (present == expression) return;
  if (present != NULL_TAG) {
    OM_set_tag(property, Orv::ATT_expression__SFEM6296, NULL_TAG);
    // An expression of another part was loaded only to be read: it stays in its part.
    if (PART_ask_part_of_object(present) == CONTEXT_ask_work_part()) EXP_delete_exp_tag(present);
  }
  OM_set_tag(property, Orv::ATT_expression__SFEM6296, expression);
}

namespace {

// This number and the next two are indices into RM__record_type_codes and go through code(),
// whereas kRecipeItemCode is handed to the host as a record code directly.
constexpr int kRecipeGeometries = 1888;  // a mesh recipe's old list of meshed geometries
constexpr int kLoadGeometries = 1800;
constexpr int kBcGeometries = 1798;
constexpr int kRecipeItemCode = 469988867;  // complex record of a recipe's i-th geometry
constexpr int kTinyEdgeKey = -173;

// Returns a reference because the rm calls take the address of the code.
const int& code(int index) { return RM__record_type_codes[index]; }

// The tag of the object a pointer member points to, 0 when none.
tag_t pointed_tag(const Orv::OM::Object* object, const Orv::OM::AttributeId& att) {
  auto* target = static_cast<Orv::OM::Object*>(OM_ask_pointer(object, att));
  return target == nullptr ? NULL_TAG : OM_ask_object_tag(target);
}

// The vector is a snapshot: growing the object's array later does not change what a caller is
// looping over. An empty array gives an empty vector without a second call.
std::vector<Orv::OM::Object*> pointers_of(Orv::OM::Object* object, const Orv::OM::AttributeId& att) {
  std::vector<Orv::OM::Object*> out(static_cast<std::size_t>(OM_ask_array_length(object, att)));
  if (!out.empty()) OM_ask_pointers(object, att, 0, static_cast<int>(out.size()), out.data());
  return out;
}

// The old geometry list of an owner becomes its mesh-geometry information objects.
logical convert_geometry_list(tag_t owner_tag, Orv::OM::ClassId owner_class, int list, Orv::OM::ClassId info_class,
                              bool recipe) {
  // All geometry tags are read first, then the information objects are made, and the old records
  // go last, since the tags could not be read once their records are removed. Every path returns
  // false, which the three traversal callbacks below pass on.
  int n = 0;
  rm503(&owner_tag, &code(list), &n);
  if (n <= 0) return false;
  Owned<tag_t> geometries(static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag_t))), n);
  if (geometries.get() == nullptr)
    varnel::no_storage(kStampV18, __LINE__, "%d meshed geometries", n);
  // Each record holds its geometry in item 1 (a recipe's records carry the item's
  // fields behind it), so the tags are read record by record. A record without item 1
  // names no geometry: it gets no information object, and goes with the others.
  for (int i = 1; i <= n; ++i) {
    // Set beforehand so that a record without item 1 is recognised by its null tag in the loop
    // below.
    geometries[i - 1] = NULL_TAG;
    if (RM_ask_record_length(owner_tag, code(list), i) >= 1) rm424(&owner_tag, &code(list), &i, &geometries[i - 1]);
  }
  Orv::OM::Object* owner = object_of(kStampV18, __LINE__, owner_tag, owner_class);
  // The recipe's complex records are counted first: one past the last is none.
  int items = 0;
  if (recipe) rm503(&owner_tag, &kRecipeItemCode, &items);
  for (int i = 0; i < n; ++i) {
    const tag_t g = geometries[i];
    if (g == NULL_TAG) continue;
    // These defaults hold for loads, boundary conditions and recipe geometries that have no
    // complex record.
    int usage = 0, meshdir = 1;
    if (recipe && i < items) {
      if (Orv::OM::Object* item = RM_ask_complex_record(owner_tag, kRecipeItemCode, i + 1, 0, 1)) {
        usage = OM_ask_int(item, Orv::ATT_usage__RM_complex5737);
        meshdir = OM_ask_int(item, Orv::ATT_meshdir__RM_complex8544);
      }
    }
    // A geometry that already has an information object gets no second one. If it is listed twice,
    // the usage and direction of the later entry win.
    Orv::OM::Object* info = sfem_find_mesh_geom_info(owner, g);
    if (info == nullptr) {
      // The old length is also the index of the new last place: with 2 entries, the array grows to
      // 3 and the new object goes to index 2.
      const int k = OM_ask_array_length(owner, Orv::ATT_mesh_geom_info__SFEM3247);
      const tag_t mesh_geometry = SFOM__get_mesh_geometry(g, owner_tag);
      OM_set_array_length(owner, Orv::ATT_mesh_geom_info__SFEM3247, k + 1, nullptr, nullptr);
      info = OM_create_object(info_class);
      if (info == nullptr) varnel::no_storage(kStampV18, __LINE__, "mesh-geometry information");
      OM_init_tagged_object(info, owner);
      OM_set_pointers(owner, Orv::ATT_mesh_geom_info__SFEM3247, k, 1, &info);
      // The information object points to the mesh geometry that stands for g, not to g itself;
      // sfem_find_mesh_geom_info compares against that same object.
      OM_set_pointer(info, Orv::ATT_geometry__RM_complex3830, TAG_ask_pointer_of_tag(mesh_geometry));
    }
    OM_set_int(info, Orv::ATT_mg_usage__SFEM_mginfo4996, usage);
    OM_set_int(info, Orv::ATT_mg_meshdir__SFEM_mginfo9779, meshdir);
  }
  // Removing the old list never deletes a geometry.
  for (int i = n; i >= 1; --i) {
    const tag_t g = geometries[i - 1];
    // Only a deletion mark caused by the removal is taken back; a geometry that was already marked
    // beforehand stays marked.
    const bool logged_before = UPDATE_is_entity_logged_to_delete(g);
    rm311(&owner_tag, &code(list), &i);
    if (!logged_before && UPDATE_is_entity_logged_to_delete(g)) UPDATE_unlog_entity_from_delete(g);
  }
  return false;
}

// The objective codes up to 4: the new function, type and goal.
struct ObjectiveRow {
  int function, type, goal;
};
// The row index is the old code. Codes 3 and 4 both become function 13 with type 2 and differ only
// in the goal, 0 or 1.
constexpr ObjectiveRow kObjectives[] = {{10, 0, 0}, {11, 0, 0}, {12, 1, 0}, {13, 2, 0}, {13, 2, 1}};

// The category of a constraint up to 4 by its old category; none for category 3,
// whose new category its recipes decide. Every other value (4, or below 0) stays.
std::optional<int> new_category(int old) {
  switch (old) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 12;
    case 3: return std::nullopt;
    // A 4 kept here is the value that sfem_convert_constraints_v19 looks for and resolves through
    // the recipes.
    default: return old;
  }
}

}  // namespace

void SFEM_convert_v18() {
  varnel::sim::run_step([] {
    // Runs before the geometry lists are converted, so mesh geometries that come into being there
    // are not visited by this pass.
    sfem_convert_mesh_geometries_v18();
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_geometry_v18, nullptr);
    SFOM_traverse_loads(nullptr, sfem_convert_load_geometry_v18, nullptr);
    SFOM_traverse_bcs(nullptr, sfem_convert_bc_geometry_v18, nullptr);
    sfem_convert_objective_v18();
    sfem_convert_constraints_v18();
  });
}

void sfem_convert_mesh_geometries_v18() {
  // The tags are gathered before any mesh geometry is changed, so the type cycle is finished by
  // the time the handlers ask for further mesh geometries or remove properties.
  varnel::sim::TagSetOwner set(OM_create_tag_set(nullptr));
  RM_type_cursor_t cursor;
  for (tag_t e = RM_start_type_cycle_in_part(CONTEXT_ask_work_part(), RM_TYPE_SIM_MESH_GEOMETRY, &cursor);
       e != NULL_TAG; e = RM_next_entity_by_type(&cursor))
    OM_insert_into_tag_set(set.get(), e);
  Owned<tag_t> members;
  OM_flatten_tag_set(set.get(), members.count_out(), members.out());
  for (int i = 0; i < members.count(); ++i) {
    const Orv::OM::Object* m = TAG_ask_pointer_of_tag(members[i]);
    if (m == nullptr) continue;
    const Orv::OM::ClassId cls = m->GetClassId();
    if (OM_IsSubClass(cls, Orv::SFEM_MG_composite_edgeClassId) || OM_IsSubClass(cls, Orv::SFEM_MG_composite_faceClassId))
      sfem_set_composite_children_v18(members[i], cls);
    else if (OM_IsSubClass(cls, Orv::SFEM_MG_edgeClassId) || OM_IsSubClass(cls, Orv::SFEM_MG_curveClassId))
      sfem_clear_tiny_edge_v18(members[i]);
  }
}

// Fills the child array of a composite with the mesh geometries of its component edges or faces,
// in the order the host lists them. A composite without geometry or components keeps the array it
// has.
void sfem_set_composite_children_v18(tag_t composite, Orv::OM::ClassId cls) {
  Orv::OM::Object* m = object_of(kStampV18, __LINE__, composite, Orv::SFEM_mesh_geometryClassId);
  const tag_t geometry = pointed_tag(m, Orv::ATT_geometry__RM_complex3830);
  if (geometry == NULL_TAG) return;
  Owned<tag_t> parts;
  if (OM_IsSubClass(cls, Orv::SFEM_MG_composite_edgeClassId))
    SFCOMP_edge_ask_component_edges(geometry, parts.count_out(), parts.out(), 0);
  else
    SFCOMP_face_ask_component_faces(geometry, parts.count_out(), parts.out(), 0);
  if (parts.count() <= 0) return;
  // The array gets its full length first, because the loop writes each child at its own index.
  OM_set_array_length(m, Orv::ATT_child_entities__SFEM_MG4708, parts.count(), nullptr, nullptr);
  for (int i = 0; i < parts.count(); ++i) {
    Orv::OM::Object* child = TAG_ask_pointer_of_tag(SFOM__get_mesh_geometry(parts[i], NULL_TAG));
    OM_set_pointers(m, Orv::ATT_child_entities__SFEM_MG4708, i, 1, &child);
  }
}

// Both the property and the status belong to the geometry behind the mesh geometry. The status is
// set to 0 even when no "Tiny Edge" property was found.
void sfem_clear_tiny_edge_v18(tag_t edge) {
  Orv::OM::Object* m = object_of(kStampV18, __LINE__, edge, Orv::SFEM_mesh_geometryClassId);
  const tag_t geometry = pointed_tag(m, Orv::ATT_geometry__RM_complex3830);
  if (geometry == NULL_TAG) return;
  SFOM_prop_key_t key{"Tiny Edge", kTinyEdgeKey, 0};
  const tag_t property = SFOM_locate_property(geometry, &key, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (property != NULL_TAG) SFOM_remove_property(property);
  SFOM_set_tiny_status(geometry, 0);
}

logical sfem_convert_recipe_geometry_v18(tag_t recipe, void*) {
  return convert_geometry_list(recipe, Orv::SFEM_mesh_recipeClassId, kRecipeGeometries, Orv::SFEM_mr_mg_infoClassId,
                               true);
}
// Loads and boundary conditions share the owner class and differ only in the old list and the
// class of the information object. They pass false because only recipes have complex records with
// usage and direction.
logical sfem_convert_load_geometry_v18(tag_t load, void*) {
  return convert_geometry_list(load, Orv::SFEM_lbcClassId, kLoadGeometries, Orv::SFEM_ld_mg_infoClassId, false);
}
logical sfem_convert_bc_geometry_v18(tag_t bc, void*) {
  return convert_geometry_list(bc, Orv::SFEM_lbcClassId, kBcGeometries, Orv::SFEM_bc_mg_infoClassId, false);
}

// The geometry is first translated to its mesh geometry for this owner, since the information
// objects refer to that. The result is null if either the mesh geometry or a matching information
// object is not there.
Orv::OM::Object* sfem_find_mesh_geom_info(Orv::OM::Object* owner, tag_t geometry) {
  const tag_t mesh_geometry = SFOM__find_mesh_geometry(geometry, OM_ask_object_tag(owner));
  if (mesh_geometry == NULL_TAG) return nullptr;
  for (Orv::OM::Object* info : pointers_of(owner, Orv::ATT_mesh_geom_info__SFEM3247))
    if (info != nullptr && pointed_tag(info, Orv::ATT_geometry__RM_complex3830) == mesh_geometry) return info;
  return nullptr;
}

void sfem_convert_objective_v18() {
  const tag_t master_tag = SFOM_locate_master(nullptr);
  if (master_tag == NULL_TAG) return;
  Orv::OM::Object* master = object_of(kStampV18, __LINE__, master_tag, Orv::SFEM_mainClassId);
  auto* objective = static_cast<Orv::OM::Object*>(OM_ask_pointer(master, Orv::ATT_objectiv_function__SFEM5523));
  if (objective == nullptr) return;
  const int f = OM_ask_int(objective, Orv::ATT_obj_function__SFEM8152);
  // The new function codes start at 10, so an objective that already has its new form is left
  // alone if this runs again.
  if (f > 4) return;
  // Negative codes use the first row. Code 4, for example, becomes function 13, type 2 and goal 1.
  const ObjectiveRow& row = kObjectives[f < 0 ? 0 : f];
  OM_set_int(objective, Orv::ATT_obj_function__SFEM8152, row.function);
  OM_set_int(objective, Orv::ATT_category__SFEM750, 3);
  OM_set_int(objective, Orv::ATT_obj_type__SFEM3470, row.type);
  OM_set_int(objective, Orv::ATT_stress_location__SFEM8544, 0);
  OM_set_int(objective, Orv::ATT_obj_goal__SFEM9903, row.goal);
  OM_set_real(objective, Orv::ATT_target_value__SFEM2459, 0.0);
  OM_set_int(objective, Orv::ATT_geometry_type__SFEM7923, 0);
}

// An old constraint holds two limits. The object itself keeps the first with limit type 0, and a
// twin appended to the master takes the second with limit type 1.
void sfem_convert_constraints_v18() {
  const tag_t master_tag = SFOM_locate_master(nullptr);
  if (master_tag == NULL_TAG) return;
  Orv::OM::Object* master = object_of(kStampV18, __LINE__, master_tag, Orv::SFEM_mainClassId);
  // Only the constraints there now are visited, not those appended below.
  const std::vector<Orv::OM::Object*> constraints = pointers_of(master, Orv::ATT_constraints__SFEM6874);
  const int n = static_cast<int>(constraints.size());
  int appended = 0;
  for (Orv::OM::Object* c : constraints) {
    if (c == nullptr) continue;
    const std::vector<Orv::OM::Object*> geometry = pointers_of(c, Orv::ATT_geometry_array__SFEM232);
    const int k = OM_ask_int(c, Orv::ATT_category__SFEM750);
    // New categories run from 10 to 13, so constraints that have them are not split again.
    if (k > 4) continue;
    const std::optional<int> fixed = new_category(k);
    // Category 3 stays when the recipes give no answer, because sfem_recipe_category leaves the
    // value untouched on false.
    int category = 3;
    if (fixed)
      category = *fixed;
    else
      sfem_recipe_category(c, &category);
    OM_set_int(c, Orv::ATT_category__SFEM750, category);
    const int dc = OM_ask_int(c, Orv::ATT_dc__SFEM2799);
    // Codes 61 to 63 move down by 15 and codes from 64 up by 12: 62 becomes 47, and 64 becomes 52.
    // Codes up to 60 are kept. The else keeps a code from being shifted twice.
    if (dc >= 61 && dc <= 63)
      OM_set_int(c, Orv::ATT_dc__SFEM2799, dc - 15);
    else if (dc >= 64)
      OM_set_int(c, Orv::ATT_dc__SFEM2799, dc - 12);
    double first = 0.0, second = 0.0;
    SFOM_ask_constraint_old_limits(OM_ask_object_tag(c), &first, &second);
    OM_set_real(c, Orv::ATT_limit_value__SFEM7089, first);
    OM_set_int(c, Orv::ATT_limit_type__SFEM3666, 0);

    Orv::OM::Object* twin = OM_create_object(Orv::SFEM_constraintClassId);
    if (twin == nullptr) varnel::no_storage(kStampV18, __LINE__, "a constraint");
    OM_init_tagged_object(twin, master);
    const int ng = static_cast<int>(geometry.size());
    OM_set_array_length(twin, Orv::ATT_geometry_array__SFEM232, ng, nullptr, nullptr);
    // The twin points to the same geometry objects as the original; they are not duplicated.
    if (ng > 0) OM_set_pointers(twin, Orv::ATT_geometry_array__SFEM232, 0, ng, geometry.data());
    // Copied after the original was updated, so the twin receives the new category and the shifted
    // dc code.
    for (const Orv::OM::AttributeId* att : {&Orv::ATT_category__SFEM750, &Orv::ATT_dc_type__SFEM6486,
                                            &Orv::ATT_stress_location__SFEM8544, &Orv::ATT_dc__SFEM2799,
                                            &Orv::ATT_geometry_type__SFEM7923})
      OM_set_int(twin, *att, OM_ask_int(c, *att));
    OM_set_real(twin, Orv::ATT_limit_value__SFEM7089, second);
    OM_set_int(twin, Orv::ATT_limit_type__SFEM3666, 1);
    OM_set_int(twin, Orv::ATT_mode__SFEM9167, OM_ask_int(c, Orv::ATT_mode__SFEM9167));
    ++appended;
    // Only twins are counted, so skipped constraints leave no gap. With 3 constraints at the
    // start, the first twin makes the length 4 and goes to index 3, the second makes it 5 and goes
    // to index 4.
    OM_set_array_length(master, Orv::ATT_constraints__SFEM6874, n + appended, nullptr, nullptr);
    if ((master->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(master);
    OM_set_pointers(master, Orv::ATT_constraints__SFEM6874, n + appended - 1, 1, &twin);
  }
}

// Derives the category from the dimensions of the mesh recipes on the constraint's geometry: 10,
// 11 or 12 for a common dimension of 1, 2 or 3, and 13 for anything else. With no recipe it
// returns false and does not write the category, which both constraint steps rely on.
bool sfem_recipe_category(Orv::OM::Object* constraint, int* category) {
  varnel::sim::TagSetOwner set(OM_create_tag_set(nullptr));
  int count = 0;
  for (Orv::OM::Object* g : pointers_of(constraint, Orv::ATT_geometry_array__SFEM232)) {
    const tag_t t = g == nullptr ? NULL_TAG : OM_ask_object_tag(g);
    if (t == NULL_TAG || RM_ask_entity_type(t) != RM_TYPE_SIM_MESH_GEOMETRY) continue;
    Owned<tag_t> recipes;
    SFOM_locate_mrs_on_mg(t, 4, recipes.count_out(), recipes.out());
    for (int r = 0; r < recipes.count(); ++r) {
      // A recipe that meshes several of the geometries is entered once.
      if (OM_is_member_of_tag_set(set.get(), recipes[r])) continue;
      OM_insert_into_tag_set(set.get(), recipes[r]);
      ++count;
    }
  }
  if (count == 0) return false;
  Owned<tag_t> recipes;
  OM_flatten_tag_set(set.get(), recipes.count_out(), recipes.out());
  if (recipes.count() == 0) return false;
  auto dimension = [](tag_t recipe) {
    return OM_ask_int(object_of(kStampV18, __LINE__, recipe, Orv::SFEM_mesh_recipeClassId), Orv::ATT_dimension__SFEM7094);
  };
  // The value 4 stands for mixed dimensions and cannot be undone: for 2, 3, 2 it goes from 2 to 4
  // and stays there, giving 13, while 2, 2 stays 2 and gives 11.
  int b = dimension(recipes[0]);
  for (int r = 1; r < recipes.count(); ++r)
    if (dimension(recipes[r]) != b) b = 4;
  *category = b == 1 ? 10 : b == 2 ? 11 : b == 3 ? 12 : 13;
  return true;
}
