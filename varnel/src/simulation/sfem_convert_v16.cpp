// The V16 simulation step: edge limits refer to mesh geometries, design variables
// move from mesh recipes to the properties they stand for, design constraints get
// their new form or go, materials come under new PHYS_material entities, and four
// misspelt property names are corrected.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::checked;
using varnel::sim::kStampV16;
using varnel::sim::object_of;

namespace {

// Brings one part's simulation data up to the V16 form by walking its recipes, loads, design
// variables, constraints, materials and property names in turn. SFEM_convert_v16 fixes the order
// of the passes, and each pass finds its objects through the host, so no state passes between them
// in this code. Passes that may delete what they visit work from a list taken beforehand and
// remember the deleted tags, which must be tested before a tag is turned into an object. Host
// arrays are held in Owned, so leaving a pass early still frees them.
const int& code(int index) { return RM__record_type_codes[index]; }
constexpr int kOwners = 1804;        // a property's owner list
constexpr int kMaterialLink = 1930;  // a material property to its PHYS_material entity
constexpr int kMaterialLinkBack = 1931;
constexpr int kEdgeLimitRecipeKind = 15;
constexpr int kSectionKindKey = -59;
// Stands in for a missing or unusable kind value; it is still handed to the section lookup, which
// then decides whether there are any dimensions.
constexpr int kNoSectionKind = -99999;
// Room for 132 characters and the terminator.
constexpr std::size_t kDesignVariableNameBytes = 133;
constexpr int kHashSize = 500;

// Design-variable codes and the dimension labels they stand for, in the order tried.
struct DimensionCode {
  const char* code;
  const char* label;
};
// The blank inside a one-letter code keeps it apart from longer ones: "(b )" does not occur in
// "(b1)". The labels are all different, so a property can match one row at most.
constexpr DimensionCode kDimensionCodes[] = {
    {"(b )", "b - Center"}, {"(r )", "r - Radius"},     {"(h )", "h - Center"},
    {"(t )", "t - Thickness"}, {"(b1)", "b1 - Center"}, {"(tw)", "tw - Thickness"},
};

// Constraint codes whose constraints are deleted.
bool deleted_constraint(int dc) {
  // The caller has already dealt with codes 0 to 5. The default branch covers a closed range: 46
  // and 60 are deleted, while 45 and 61 are kept, as is a negative code.
  switch (dc) {
    case 6: case 7: case 8: case 13: case 14: case 15: case 20: case 21: case 22:
    case 27: case 28: case 29: case 64: case 65: case 68: case 69: case 71: case 72:
      return true;
    default:
      return dc >= 46 && dc <= 60;
  }
}

struct NameFix {
  const char* old_name;
  const char* new_name;
};
// Names are compared whole, so the shorter "Coeffecient of Friction" does not touch the static or
// kinetic variant. No new name equals an old one, so running the pass again changes nothing.
constexpr NameFix kNameFixes[] = {
    {"Coeffecient of Static Friction", "Coefficient of Static Friction"},
    {"Coeffecient of Kinetic Friction", "Coefficient of Kinetic Friction"},
    {"Coeffecient of Friction", "Coefficient of Friction"},
    {"Damping Coeffecient", "Damping Coefficient"},
};

// Updates the first edge limit the owner has on the geometry.
void update_first_edge_limit(tag_t owner, tag_t geometry) {
  Owned<tag_t> limits;
  SFOM_locate_edge_limit(owner, geometry, limits.count_out(), limits.out());
  if (limits.count() > 0) sfem_update_edge_limit_points_v16(limits[0]);
}

// Deletes a hash set on every path.
class HashSet {
 public:
  HashSet() : table_(RT_HASH_create_table(kHashSize)) {}
  ~HashSet() {
    // The handle is copied to a local so that the clean-up lambda holds the table itself and not
    // this object.
    RT_HASH_table_t table = table_;
    varnel::sim::clean_up(kStampV16, __LINE__, [table] { RT_HASH_delete_table(table); });
  }
  // A copy would hold the same table, and two destructors would then delete it twice.
  HashSet(const HashSet&) = delete;
  HashSet& operator=(const HashSet&) = delete;
  RT_HASH_table_t get() const { return table_; }

 private:
  RT_HASH_table_t table_;
};

// The tags of the objects an array member of the master points to, as they stand
// now (0 for an empty element). A pass looks each one up again at its visit, so an
// object that an earlier visit deleted is never reached through a stale pointer.
std::vector<tag_t> snapshot(Orv::OM::Object* master, const Orv::OM::AttributeId& att) {
  // The length is asked first so that one call can fetch the whole array; an empty array skips
  // that call. Order and duplicates are kept, which is why the callers must cope with a tag that
  // comes up twice.
  std::vector<Orv::OM::Object*> pointers(static_cast<std::size_t>(OM_ask_array_length(master, att)));
  if (!pointers.empty()) OM_ask_pointers(master, att, 0, static_cast<int>(pointers.size()), pointers.data());
  std::vector<tag_t> tags;
  tags.reserve(pointers.size());
  for (Orv::OM::Object* p : pointers) tags.push_back(p == nullptr ? NULL_TAG : OM_ask_object_tag(p));
  return tags;
}

// Objects a pass has deleted: a list that names one twice does not lead to it again.
using Deleted = std::unordered_set<tag_t>;

Orv::OM::Object* master_object() {
  return object_of(kStampV16, __LINE__, SFOM_locate_master(nullptr), Orv::SFEM_mainClassId);
}

// Matches a design variable against a section's dimension properties: the last
// property whose label is that of a code occurring behind the section's name.
void match_section(tag_t section, const char* name, Orv::OM::Object* variable, RT_HASH_table_t used) {
  const char* section_name = SFOM_ask_section_name(section);
  // Codes are searched for only after the section's name, so one inside that name does not count.
  // With section "BOX" and variable "BOX(tw)", the text behind is "(tw)", which selects the
  // property labelled "tw - Thickness".
  const char* at = std::strstr(name, section_name);
  if (at == nullptr) return;
  const char* behind = at + std::strlen(section_name);
  Owned<tag_t> dimensions;
  sfem_ask_section_dimension_properties_v16(section, dimensions.count_out(), dimensions.out());
  for (int p = 0; p < dimensions.count(); ++p) {
    if (dimensions[p] == NULL_TAG) continue;
    const std::string label = SFOM_ask_property(dimensions[p]);
    for (const DimensionCode& c : kDimensionCodes) {
      if (std::strstr(behind, c.code) == nullptr || label != c.label) continue;
      OM_set_tag(variable, Orv::ATT_attached_entity_t__SFEM9265, dimensions[p]);
      // Recording the name makes sfem_convert_design_variables_v16 remove a later variable that
      // has the same name and reaches the section search.
      RT_HASH_add_key_quietly(used, name);
      // Leaves only the loop over codes; later properties are still tried and may overwrite the
      // attachment.
      break;
    }
  }
}

}  // namespace

void SFEM_convert_v16() {
  varnel::sim::run_step([] {
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_edge_limits_v16, nullptr);
    SFOM_traverse_loads(nullptr, sfem_convert_load_edge_limits_v16, nullptr);
    sfem_convert_design_variables_v16();
    sfem_convert_constraints_v16();
    sfem_convert_materials_v16();
    sfem_fix_property_names_v16();
  });
}

void sfem_update_edge_limit_points_v16(tag_t edge_limit) {
  Orv::OM::Object* limit = object_of(kStampV16, __LINE__, edge_limit, Orv::SFEM_mglimitClassId);
  if (limit == nullptr) return;
  // Both ends get the same treatment, and an end without a point object is skipped without
  // affecting the other.
  for (const Orv::OM::AttributeId* end : {&Orv::ATT_start_pt__SFEM_mglimit3105, &Orv::ATT_end_pt__SFEM_mglimit8812}) {
    auto* point = checked(kStampV16, __LINE__, static_cast<Orv::OM::Object*>(OM_ask_pointer(limit, *end)),
                          Orv::SFEM_mglimit_pointClassId);
    if (point == nullptr) continue;
    const tag_t old = OM_ask_tag(point, Orv::ATT_point__SFEM5836);
    OM_set_tag(point, Orv::ATT_point__SFEM5836, SFOM__get_mesh_geometry(old, NULL_TAG));
  }
}

logical sfem_convert_recipe_edge_limits_v16(tag_t recipe, void*) {
  if (object_of(kStampV16, __LINE__, recipe, Orv::SFEM_mesh_recipeClassId) == nullptr) return false;
  if (SFOM_ask_mesh_recipe_kind(recipe) != kEdgeLimitRecipeKind) return false;
  // Each selector is looked up separately and only its first geometry counts, so a recipe has at
  // most two edge limits updated.
  for (int kind : {3, 4}) {
    Owned<tag_t> geometries;
    SFOM_locate_geometry(recipe, kind, geometries.count_out(), geometries.out(), nullptr);
    if (geometries.count() > 0) update_first_edge_limit(recipe, geometries[0]);
  }
  return false;
}

logical sfem_convert_load_edge_limits_v16(tag_t load, void*) {
  Orv::OM::Object* object = object_of(kStampV16, __LINE__, load, Orv::SFEM_loadClassId);
  if (object == nullptr) return false;
  const Orv::OM::ClassId cls = object->GetClassId();
  // Only loads of these three classes, or of classes derived from them, are handled.
  if (!OM_IsSubClass(cls, Orv::SFEM_vector_var_loadClassId) && !OM_IsSubClass(cls, Orv::SFEM_scalar_var_loadClassId) &&
      !OM_IsSubClass(cls, Orv::SFEM_axis_var_loadClassId))
    return false;
  Owned<tag_t> geometries;
  SFOM_locate_load_geom(load, geometries.count_out(), geometries.out());
  // Unlike recipes, loads have every geometry visited, with the first edge limit on each one
  // updated.
  for (int g = 0; g < geometries.count(); ++g) update_first_edge_limit(load, geometries[g]);
  return false;
}

void sfem_ask_design_variables_v16(int* count, tag_t** variables) {
  *count = 0;
  *variables = nullptr;
  // Without a master the outputs stay at zero and null, which the caller reads as an empty list.
  const tag_t master = SFOM_locate_master(nullptr);
  if (master != NULL_TAG) SFOM_ask_design_variables(master, count, variables);
}

// Returns storage the caller must free, or null when the tag is null or yields no design variable.
char* sfem_ask_design_variable_name_v16(tag_t variable) {
  if (variable == NULL_TAG) return nullptr;
  Orv::OM::Object* object = object_of(kStampV16, __LINE__, variable, Orv::SFEM_des_varClassId);
  if (object == nullptr) return nullptr;
  auto* name = static_cast<char*>(SM_alloc(kDesignVariableNameBytes));
  if (name == nullptr)
    varnel::no_storage(kStampV16, __LINE__, "a design-variable name");
  // At most 132 characters are kept, whatever the host holds.
  try {
    // The buffer is allocated before the host is asked for the string, so an exception here has to
    // free it before going on.
    std::strncpy(name, OM_ask_string(object, Orv::ATT_des_var_name__SFEM624), kDesignVariableNameBytes - 1);
  } catch (...) {
    varnel::sim::free_storage(name);
    throw;
  }
  // strncpy writes no terminator when the source has 132 characters or more. A 140-character name
  // fills indexes 0 to 131, and this line ends it at index 132.
  name[kDesignVariableNameBytes - 1] = '\0';
  return name;
}

void sfem_ask_section_dimension_properties_v16(tag_t section, int* count, tag_t** properties) {
  *count = 0;
  *properties = nullptr;
  SFOM_prop_key_t kind_key{nullptr, kSectionKindKey, 0};
  double value = 0.0;
  int kind = kNoSectionKind;
  if (SFOM_locate_property(section, &kind_key, nullptr, &value, nullptr, nullptr, nullptr) != NULL_TAG) {
    const double whole = std::trunc(value);
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. A value of 3.7 gives kind 3, while NaN or 1e12 gives kNoSectionKind.
    kind = std::isfinite(whole) && std::fabs(whole) < 2147483647.0 ? static_cast<int>(whole) : kNoSectionKind;
  }
  Owned<SFOM_prop_key_t> keys;
  SFSEC_get_section_prop_types(kind, keys.count_out(), keys.out());
  if (keys.count() == 0) return;
  auto* found = static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(keys.count()) * sizeof(tag_t)));
  if (found == nullptr)
    varnel::no_storage(kStampV16, __LINE__, "%d dimension properties", keys.count());
  // The result runs parallel to the keys, with NULL_TAG where the section lacks a dimension, so
  // callers must test each element. The outputs are set only after every lookup has succeeded;
  // until then this function owns the array.
  try {
    for (int i = 0; i < keys.count(); ++i)
      found[i] = SFOM_locate_property(section, &keys[i], nullptr, nullptr, nullptr, nullptr, nullptr);
  } catch (...) {
    varnel::sim::free_storage(found);
    throw;
  }
  *count = keys.count();
  *properties = found;
}

void sfem_convert_design_variables_v16() {
  HashSet used;
  Deleted removed;
  Owned<tag_t> variables;
  sfem_ask_design_variables_v16(variables.count_out(), variables.out());
  for (int i = 0; i < variables.count(); ++i) {
    // Tested before object_of, because the tag of a removed variable may no longer lead to an
    // object.
    if (removed.count(variables[i]) != 0) continue;
    Orv::OM::Object* variable = object_of(kStampV16, __LINE__, variables[i], Orv::SFEM_des_varClassId);
    if (variable == nullptr) continue;
    auto* recipe = checked(kStampV16, __LINE__,
                           static_cast<Orv::OM::Object*>(OM_ask_pointer(variable, Orv::ATT_attached_mesh_rec__SFEM7365)),
                           Orv::SFEM_mesh_recipeClassId);
    if (recipe == nullptr) continue;
    // The link to the recipe goes whatever happens next; the local pointer still serves to get the
    // recipe's tag.
    OM_set_pointer(variable, Orv::ATT_attached_mesh_rec__SFEM7365, nullptr);
    const tag_t recipe_tag = OM_ask_object_tag(recipe);
    SFOM_prop_key_t thickness{"Thickness", 0, 0};
    const tag_t property = SFOM_locate_property(recipe_tag, &thickness, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A "Thickness" property on the recipe takes precedence over its sections. The variable's name
    // is not recorded as used in this case.
    if (property != NULL_TAG) {
      OM_set_tag(variable, Orv::ATT_attached_entity_t__SFEM9265, property);
      continue;
    }
    Owned<char> name(sfem_ask_design_variable_name_v16(variables[i]));
    if (name.get() == nullptr) continue;
    // A name already matched, or a recipe without sections: the variable goes.
    bool remove = RT_HASH_find_key(used.get(), name.get());
    Owned<tag_t> sections;
    // Sections are resolved only for a name not yet used, since a repeated name already settles
    // that the variable goes.
    if (!remove) {
      SFSEC_resolve_sections_for_mr(recipe_tag, sections.count_out(), sections.out());
      remove = sections.count() == 0;
    }
    if (remove) {
      SFOM_remove_des_var(variables[i]);
      removed.insert(variables[i]);
      continue;
    }
    // Every section is tried, so a later match replaces an earlier one. A variable that matches
    // none stays, with its attached entity unchanged.
    for (int s = 0; s < sections.count(); ++s) match_section(sections[s], name.get(), variable, used.get());
  }
}

void sfem_convert_constraints_v16() {
  Orv::OM::Object* master = master_object();
  if (master == nullptr) return;
  // The constraints as counted before the first visit; a constraint listed twice and
  // deleted at its first visit is passed by at its second.
  Deleted deleted;
  for (tag_t tag : snapshot(master, Orv::ATT_constraints__SFEM6874)) {
    if (tag == NULL_TAG || deleted.count(tag) != 0) continue;
    Orv::OM::Object* constraint = object_of(kStampV16, __LINE__, tag, Orv::SFEM_constraintClassId);
    if (constraint == nullptr) continue;
    // The single geometry is also stored as a one-element array. The array gets its length first
    // so that element 0 exists when the pointer is written.
    if (auto* geometry = static_cast<Orv::OM::Object*>(OM_ask_pointer(constraint, Orv::ATT_geometry__SFEM3830))) {
      OM_set_array_length(constraint, Orv::ATT_geometry_array__SFEM232, 1, nullptr, nullptr);
      OM_set_pointers(constraint, Orv::ATT_geometry_array__SFEM232, 0, 1, &geometry);
    }
    const int dc = OM_ask_int(constraint, Orv::ATT_dc__SFEM2799);
    // Codes 0 to 5 get type 3 and listed codes are deleted; any other code, such as 10 or 61,
    // keeps its type.
    if (dc >= 0 && dc < 6)
      OM_set_int(constraint, Orv::ATT_dc_type__SFEM6486, 3);
    else if (deleted_constraint(dc)) {
      SFOM_delete_dc(tag);
      deleted.insert(tag);
    }
  }
}

void sfem_convert_materials_v16() {
  Orv::OM::Object* master = master_object();
  if (master == nullptr) return;
  const tag_t part = CONTEXT_ask_work_part();
  for (tag_t material_tag : snapshot(master, Orv::ATT_material_link__SFEM8110)) {
    Orv::OM::Object* material = TAG_ask_pointer_of_tag(material_tag);
    if (material == nullptr) continue;
    // Only isotropic materials get an empty plastic strain property and a blank library reference;
    // the steps after this block apply to every material.
    if (OM_IsSubClass(material->GetClassId(), Orv::SFMAT_material_isoClassId)) {
      Orv::OM::Object* strain = OM_create_object(Orv::SFMAT_property_expClassId);
      if (strain == nullptr) varnel::no_storage(kStampV16, __LINE__, "a strain property");
      {
        OM_set_tag(strain, Orv::ATT_expression__SFEM6296, NULL_TAG);
        OM_set_pointer(material, Orv::ATT_plastic_strain_r__SFMAT1204, strain);
      }
      OM_set_string(material, Orv::ATT_library_referenc__SFMAT2607, "");
    }
    Orv::OM::Object* physical = OM_create_object(Orv::PHYS_materialClassId);
    if (physical == nullptr)
      varnel::no_storage(kStampV16, __LINE__, "a material entity");
    const tag_t entity = RM_init_entity(physical, part);
    OM_set_pointer(physical, Orv::ATT_material__PHYS_material9343, material);
    // Copied into a string so that the name and the length passed with it come from the same text.
    const std::string name = OM_ask_string(material, Orv::ATT_name__SFEM8887);
    ES_add_entity_name(entity, name.c_str(), static_cast<int>(name.size()));

    Owned<tag_t> referring;
    OM_ask_referencing_top_objects(material, Orv::SFEM_mat_propertyClassId, referring.count_out(), referring.out());
    // A material that no property refers to still has its new entity; only the relinking below is
    // skipped.
    if (referring.count() == 0) continue;
    const tag_t property = referring[0];
    Orv::OM::Object* property_object = object_of(kStampV16, __LINE__, property, Orv::SFEM_mat_propertyClassId);
    if (property_object == nullptr) continue;
    // The direct pointer to the material is cleared, and the record link made below leads to the
    // new entity instead.
    OM_set_pointer(property_object, Orv::ATT_material_link__SFEM8110, nullptr);
    const int one = 1;
    int record = 0;
    rm241(&property, &code(kMaterialLink), &code(kMaterialLinkBack), &one, &entity, &record);
    // Owners that are not mesh recipes leave the owner list (highest number first).
    int owners = 0;
    rm503(&property, &code(kOwners), &owners);
    // Counting down means that removing a record cannot disturb the numbers still to be visited:
    // with three owners the order is 3, 2, 1.
    for (int i = owners; i >= 1; --i) {
      tag_t owner = NULL_TAG;
      rm424(&property, &code(kOwners), &i, &owner);
      if (RM_ask_entity_type(owner) != RM_TYPE_233) rm310(&property, &code(kOwners), &i);
    }
    // Kept as the release had it: after the removals above this never holds.
    rm503(&property, &code(kOwners), &owners);
    if (owners == 1) {
      tag_t owner = NULL_TAG;
      rm424(&property, &code(kOwners), &one, &owner);
      if (RM_ask_entity_type(owner) != RM_TYPE_233) SFOM_remove_property(property);
    }
  }
  // The master's list is emptied only after the loop, in one call, and this includes entries the
  // loop skipped. From here the new entities hold the pointers to the materials.
  const int left = OM_ask_array_length(master, Orv::ATT_material_link__SFEM8110);
  if (left > 0) OM_vremove_elems(master, Orv::ATT_material_link__SFEM8110, 0, left);
}

void sfem_fix_property_names_v16() {
  const tag_t part = CONTEXT_ask_work_part();
  tag_t name = NULL_TAG;
  // The cursor advances in the loop condition, so skipping an entity without a usable object
  // cannot stall the cycle.
  while (ES_cycle_entities_by_type(part, RM_TYPE_PROPERTY_NAME, &name) != NULL_TAG) {
    Orv::OM::Object* object = object_of(kStampV16, __LINE__, name, Orv::SFEM_property_nameClassId);
    if (object == nullptr) continue;
    // The comparison uses a copy, so writing the corrected name does not change the text being
    // compared.
    const std::string current = OM_ask_string(object, Orv::ATT_name__SFEM8887);
    for (const NameFix& fix : kNameFixes)
      if (current == fix.old_name) OM_set_string(object, Orv::ATT_name__SFEM8887, fix.new_name);
  }
}
