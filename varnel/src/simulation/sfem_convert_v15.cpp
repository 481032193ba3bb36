// The V15 simulation step: mesh display colours, load and boundary-condition
// arrows, the V15 property names with the name lists of the property descriptors
// rebuilt, and the old material property sets turned into isotropic materials.
#include <algorithm>
#include <cstring>
#include <string>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::checked;
using varnel::sim::kStampV15;
using varnel::sim::object_of;

namespace {

// Old built-in property identifiers and their V15 names.
struct PropertyName {
  int identifier;
  const char* name;
};
// The material keys used further down, -41, -43 to -50 and -52, have no row here. The name step
// therefore leaves those identifiers in place for the material step, which runs later and searches
// by them.
constexpr PropertyName kPropertyNames[] = {
    {-26, "Thickness"},
    {-27, "Force"},
    {-28, "Normal Pressure"},
    {-29, "Gravity Load"},
    {-30, "Pressure"},
    {-31, "Moment"},
    {-32, "Edge Shear"},
    {-33, "Heat Flux"},
    {-34, "Temperature Load"},
    {-35, "Trans/Rotation"},
    {-36, "Translation"},
    {-37, "Rotation"},
    {-38, "Fixed Temperature"},
    {-39, "Ambient Temp"},
    {-40, "Convection Coeff."},
    {-53, "Bending Coef."},
    {-54, "Trans Shear"},
    {-55, "NSM"},
    {-56, "Z1"},
    {-57, "Z2"},
    {-65, "Section Area(B)"},
    {-66, "MI - Izz(B)"},
    {-67, "MI - Iyy(B)"},
    {-68, "MI - Izy(B)"},
    {-69, "Tor. Const - J(B)"},
    {-71, "Warp Coef(CWB)"},
    {-75, "Stiffness, X Translation"},
    {-76, "Stiffness, Y Translation"},
    {-77, "Stiffness, Z Translation"},
    {-78, "Stiffness, X Rotation"},
    {-79, "Stiffness, Y Rotation"},
    {-80, "Stiffness, Z Rotation"},
    {-81, "Damping, X Translation"},
    {-82, "Damping, Y Translation"},
    {-83, "Damping, Z Translation"},
    {-84, "Damping, X Rotation"},
    {-85, "Damping, Y Rotation"},
    {-86, "Damping, Z Rotation"},
    {-114, "Area"},
    {-115, "Torsional Constant"},
    {-116, "Torsional Stress Coefficient"},
    {-117, "Nonstructural Mass"},
    {-118, "Degrees of freedom-DOF"},
    {-130, "Mass"},
    {-131, "Center of Gravity, X-Offset"},
    {-132, "Center of Gravity, Y-Offset"},
    {-133, "Center of Gravity, Z-Offset"},
    {-134, "Mass Moment of Inertia, Ixx"},
    {-135, "Mass Product of Inertia, Iyx"},
    {-136, "Mass Moment of Inertia, Iyy"},
    {-137, "Mass Product of Inertia, Izx"},
    {-138, "Mass Product of Inertia, Izy"},
    {-139, "Mass Moment of Inertia, Izz"},
    {-140, "X  Translation\nFree\nFixed\n@@NOT@DEFINED = -777777"},
    {-141, "Y  Translation\nFree\nFixed\n@@NOT@DEFINED = -777777"},
    {-142, "Z  Translation\nFree\nFixed\n@@NOT@DEFINED = -777777"},
    {-143, "X  Rotation\nFree\nFixed\n@@NOT@DEFINED = -777777"},
    {-144, "Y  Rotation\nFree\nFixed\n@@NOT@DEFINED = -777777"},
    {-145, "Z  Rotation\nFree\nFixed\n@@NOT@DEFINED = -777777"},
    {-151, "Centrifugal"},
    // Marks the end of the list; never matched.
    {-99999, "**Terminal property name"},
};
constexpr int kTerminator = -99999;

// A null result means "keep the present name", which is what 0 gets as well, so a name that was
// already converted is not renamed again.
const char* v15_name(int identifier) {
  for (const PropertyName& row : kPropertyNames) {
    // Tested before the comparison, so even a stored -99999 gives null and not the text of the end
    // row.
    if (row.identifier == kTerminator) break;
    if (row.identifier == identifier) return row.name;
  }
  return nullptr;
}

// Empties the name lists of every property descriptor the language reaches.
void clear_name_links(tag_t language) {
  // Lists 1 and 2 are the ones V14 reads as load and boundary-condition descriptors; list 0 is
  // emptied too.
  for (int list = 0; list < 3; ++list) {
    Owned<tag_t> descriptors;
    SFOM_LANG_ask_descriptors(language, list, descriptors.count_out(), descriptors.out());
    for (int d = 0; d < descriptors.count(); ++d) {
      Owned<tag_t> properties;
      SFOM_LANG_ask_property_descriptors(descriptors[d], properties.count_out(), properties.out());
      for (int p = 0; p < properties.count(); ++p) {
        Orv::OM::Object* pd =
            object_of(kStampV15, __LINE__, properties[p], Orv::SFEM_FEA_PropertyDescriptorClassId);
        if (pd == nullptr) continue;
        const int n = OM_ask_array_length(pd, Orv::ATT_nNameLink__SFEM_lang8239);
        // The count is read just before the removal, so a descriptor reached a second time,
        // through another list, has length 0 and is left alone.
        if (n > 0) OM_remove_elems(pd, Orv::ATT_nNameLink__SFEM_lang8239, 0, n, nullptr, nullptr);
      }
    }
  }
}

// Appends a property name to its descriptor's name list, writing the new element in place.
void append_name_link(Orv::OM::Object* descriptor, tag_t name) {
  // The old length is also the index of the new element, so it must be read before the array
  // grows: with 3 names the length becomes 4 and the tag goes into links[3].
  const int n = OM_ask_array_length(descriptor, Orv::ATT_nNameLink__SFEM_lang8239);
  OM_set_array_length(descriptor, Orv::ATT_nNameLink__SFEM_lang8239, n + 1, nullptr, nullptr);
  // The element is written through a raw pointer and not through a setter, so the object is logged
  // by hand first, as in write_bytes of V14.
  if ((descriptor->stateFlags & Orv::OM::Object::kLogged) == 0) OM__log(descriptor);
  auto* links = static_cast<tag_t*>(OM_ask_array_data(descriptor, Orv::ATT_nNameLink__SFEM_lang8239));
  if (links != nullptr) links[n] = name;
}

}  // namespace

void SFEM_convert_v15() {
  varnel::sim::run_step([] {
    SFOM_traverse_meshes(nullptr, sfem_copy_mesh_color_v15, nullptr);
    SFOM_traverse_loads(nullptr, sfem_set_lbc_arrows_v15, nullptr);
    SFOM_traverse_bcs(nullptr, sfem_set_lbc_arrows_v15, nullptr);
    // Comes before the material step, which removes property sets and adds new ones.
    sfem_convert_descriptor_names_v15();
    sfem_convert_materials_v15();
  });
}

// Copies the colour of the mesh entity to its display object; a mesh without one is passed over.
// Like the arrow callback, it returns false on every path, whether or not it changed something.
logical sfem_copy_mesh_color_v15(tag_t mesh, void*) {
  const int colour = ES_ask_entity_color(mesh);
  tag_t vis = NULL_TAG;
  SFMESH_VIS_ask_mesh_vis_obj(mesh, &vis);
  if (vis != NULL_TAG) SFMESH_VIS_set_color(vis, colour);
  return false;
}

logical sfem_set_lbc_arrows_v15(tag_t lbc, void*) {
  Orv::OM::Object* object = object_of(kStampV15, __LINE__, lbc, Orv::SFEM_lbcClassId);
  if (object == nullptr) return false;
  const int arrows = OM_ask_int(object, Orv::ATT_arrow_count__SFEM3421);
  // More than one arrow leaves both count and range as they are. A count of 0 becomes 1 and gets
  // an empty range; a count of exactly 1 only has its range reset.
  if (arrows > 1) return false;
  if (arrows < 1) OM_set_int(object, Orv::ATT_arrow_count__SFEM3421, 1);
  const tag_t none = NULL_TAG;
  // The range needs its two slots before elements 0 and 1 can be set; both are then cleared to
  // NULL_TAG.
  OM_set_array_length(object, Orv::ATT_range__SFEM6597, 2, nullptr, nullptr);
  OM_set_tags(object, Orv::ATT_range__SFEM6597, 0, 1, &none);
  OM_set_tags(object, Orv::ATT_range__SFEM6597, 1, 1, &none);
  return false;
}

void sfem_convert_descriptor_names_v15() {
  const tag_t master = SFOM_locate_master(nullptr);
  Orv::OM::Object* master_object = object_of(kStampV15, __LINE__, master, Orv::SFEM_mainClassId);
  // Without a master object there is no language and nothing is emptied, but the names below are
  // still converted.
  const tag_t language =
      master_object == nullptr ? NULL_TAG : OM_ask_tag(master_object, Orv::ATT_language__SFEM3544);
  // Must come before the loop, which only appends: emptying afterwards would lose the new entries,
  // and not emptying would keep the old ones beside them.
  if (language != NULL_TAG) clear_name_links(language);

  const tag_t part = CONTEXT_ask_work_part();
  tag_t name = NULL_TAG;
  while (ES_cycle_entities_by_type(part, RM_TYPE_PROPERTY_NAME, &name) != NULL_TAG) {
    Orv::OM::Object* object = object_of(kStampV15, __LINE__, name, Orv::SFEM_property_nameClassId);
    if (object == nullptr) continue;
    // For -27 the text becomes "Force" and the identifier 0. V14 takes its node types from the old
    // identifiers, so it can no longer do so after this.
    if (const char* renamed = v15_name(OM_ask_int(object, Orv::ATT_internal_type__SFEM8696))) {
      OM_set_int(object, Orv::ATT_internal_type__SFEM8696, 0);
      OM_set_string(object, Orv::ATT_name__SFEM8887, renamed);
    }
    // Names that were not renamed are appended as well, since their descriptor's list was emptied
    // too. The lists end up in the order of the entity cycle.
    const tag_t descriptor = OM_ask_tag(object, Orv::ATT_descriptor__SFEM7423);
    Orv::OM::Object* pd = object_of(kStampV15, __LINE__, descriptor, Orv::SFEM_FEA_PropertyDescriptorClassId);
    if (pd != nullptr) append_name_link(pd, name);
  }
}

// ---------------------------------------------------------------------------
// Material property sets of before V15 become isotropic materials
// ---------------------------------------------------------------------------
namespace {

const int& code(int index) { return RM__record_type_codes[index]; }
constexpr int kUsers = 1804;  // a set's users; its pair's back member is 1805
constexpr int kUsersBack = 1805;
constexpr int kSetRoom = 100;  // the collected array starts with this room and grows by it
// Compared exactly with a stored value; a property that holds it and has no expression of its own
// gets none made.
constexpr double kUndefined = -777777.0;
constexpr int kMaterialSetKey = -52;
constexpr int kNameKey = -41;
constexpr int kCategoryKey = -43;

// The seven expression members of an isotropic material, in the order the
// creation routine takes their tags.
const Orv::OM::AttributeId* const kIsoMembers[7] = {
    &Orv::ATT_youngs_modulus__SFMAT3823, &Orv::ATT_poissons_ratio__SFMAT6634, &Orv::ATT_shear_modulus__SFMAT2725,
    &Orv::ATT_mass_density__SFMAT2473,   &Orv::ATT_thermal_coeff__SFMAT8821,  &Orv::ATT_reference_tempera__SFMAT896,
    &Orv::ATT_thermal_conduct__SFMAT8444,
};
// Old value properties and the member each lands in (-1: none); -50 comes after -46,
// so its density wins.
struct ValueKey {
  int identifier;
  int member;
};
// Members 2 and 5, the shear modulus and the reference temperature, have no old property and keep
// a null expression. -49 is removed from the set without landing anywhere.
constexpr ValueKey kValueKeys[] = {{-44, 0}, {-45, 1}, {-46, 3}, {-47, 4}, {-48, 6}, {-49, -1}, {-50, 3}};

// A text copy in storage taken from the storage manager, with at least `room` bytes.
Owned<char> copy_text(const char* text, std::size_t room) {
  const std::size_t length = std::strlen(text);
  // The larger of the two sizes is taken, so the text always fits: "Steel" with room 0 gets 6
  // bytes, the terminator included.
  Owned<char> copy(static_cast<char*>(SM_alloc(std::max(room, length + 1))));
  if (copy.get() == nullptr) varnel::no_storage(kStampV15, __LINE__, "a text of %zu bytes", std::max(room, length + 1));
  std::memcpy(copy.get(), text, length + 1);
  return copy;
}

// Takes a text property of the set: a copy of its text (none when the set lacks it),
// and removes the property.
Owned<char> take_text_property(tag_t set, int identifier, std::size_t room) {
  // The property is searched by identifier alone, with no name in the key.
  SFOM_prop_key_t key{nullptr, identifier, 0};
  Owned<char> text;
  const tag_t property = SFOM_locate_property(set, &key, nullptr, nullptr, text.out(), nullptr, nullptr);
  if (property == NULL_TAG) return Owned<char>();
  // The copy is made before the property is removed. A property without text is removed too, and
  // the caller then gets the same empty result as for a missing one.
  Owned<char> copy = text.get() != nullptr ? copy_text(text.get(), room) : Owned<char>();
  SFOM_remove_property(property);
  return copy;
}

// The first material property set that refers to the object, or 0.
tag_t referring_set(Orv::OM::Object* object) {
  Owned<tag_t> sets;
  OM_ask_referencing_top_objects(object, Orv::SFEM_mat_propertyClassId, sets.count_out(), sets.out());
  return sets.count() > 0 ? sets[0] : NULL_TAG;
}

void convert_set(tag_t part, tag_t set) {
  Orv::OM::Object* set_object = object_of(kStampV15, __LINE__, set, Orv::SFEM_mat_propertyClassId);
  // A set that already has a material is finished, so running the step again does not convert it
  // twice.
  if (set_object == nullptr || OM_ask_pointer(set_object, Orv::ATT_material_link__SFEM8110) != nullptr) return;
  // The name gets room for the host's longest name, as it may be rewritten in place.
  Owned<char> name = take_text_property(set, kNameKey, SFOM_MAX_NAME_BUFSIZE);
  Owned<char> category = take_text_property(set, kCategoryKey, 0);
  tag_t existing = NULL_TAG;
  if (name.get() != nullptr) {
    // The buffer is rewritten before the lookup, and the same text is later stored as the
    // material's name, so stored and searched names have the same form.
    SFMAT_preprocess_buffer(name.get(), 1);
    existing = sfem_find_material_by_name_v15(name.get());
  }

  // Of two sets with the same name, the first creates the material and enters it in the master's
  // list; the second finds it there and only hands over its recipes. A set without a name always
  // takes this branch.
  if (existing == NULL_TAG) {
    tag_t expressions[7] = {};
    for (const ValueKey& v : kValueKeys) {
      SFOM_prop_key_t key{nullptr, v.identifier, 0};
      double value = 0.0;
      tag_t expression = NULL_TAG;
      const tag_t property = SFOM_locate_property(set, &key, nullptr, &value, nullptr, nullptr, &expression);
      if (property == NULL_TAG) continue;
      // An expression already attached to the property is reused. Only a plain number, such as 0.3
      // without an expression, gets a new system expression.
      if (expression == NULL_TAG && value != kUndefined)
        expression = varnel::sim::system_expression(part, value, kStampV15, __LINE__, "a material value");
      if (v.member >= 0) expressions[v.member] = expression;
      SFOM_remove_property(property);
    }
    tag_t material = NULL_TAG;
    sfem_create_iso_material_v15(name.get(), category.get(), expressions, true, &material);
    if (material == NULL_TAG) return;
    Orv::OM::Object* material_object = TAG_ask_pointer_of_tag(material);
    // The set the creation made for the material gives way to the old one.
    if (Orv::OM::Object* made = TAG_ask_pointer_of_tag(referring_set(material_object))) {
      // The link is cleared first, so the set no longer refers to the material when it is removed.
      OM_set_pointer(made, Orv::ATT_material_link__SFEM8110, nullptr);
      SFOM_remove_property(made->GetTag());
    }
    // The old set keeps its identity and its users, and now leads them to the new material.
    OM_set_pointer(set_object, Orv::ATT_material_link__SFEM8110, material_object);
    return;
  }

  // A material of that name exists: its set takes over the users that are mesh recipes.
  int count = 0;
  rm503(&set, &code(kUsers), &count);
  // Without users there is nothing to hand over, and the function ends before the removal at its
  // end.
  if (count == 0) return;
  Owned<tag_t> users(static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(count) * sizeof(tag_t))), count);
  if (users.get() == nullptr) varnel::no_storage(kStampV15, __LINE__, "%d users of a material property set", count);
  const int first = 1;
  // All the user tags are copied out first, because the loops below still need them after the
  // records are gone.
  rm407(&set, &code(kUsers), &first, &count, users.get());
  // Deleted from the highest number down, so each number as read still names its item.
  for (int i = count; i >= 1; --i)
    if (RM_ask_entity_type(users[i - 1]) == RM_TYPE_233) rm310(&set, &code(kUsers), &i);
  for (int i = 0; i < count; ++i)
    if (RM_ask_entity_type(users[i]) == RM_TYPE_233) sfem_add_material_user_v15(existing, users[i]);
  SFOM_remove_property(set);
}

}  // namespace

void sfem_convert_materials_v15() {
  const tag_t part = CONTEXT_ask_work_part();
  Owned<tag_t> sets;
  // The sets are gathered before any is converted, because convert_set both adds and removes sets
  // and would disturb a cycle still in progress.
  sfem_collect_material_property_sets_v15(sets.count_out(), sets.out());
  for (int i = 0; i < sets.count(); ++i) convert_set(part, sets[i]);
}

// Hands the caller an array to release, or null and 0 when the part has no such set. The results
// are written only at the end, so a failure on the way leaves them empty.
void sfem_collect_material_property_sets_v15(int* count, tag_t** sets) {
  *count = 0;
  *sets = nullptr;
  const tag_t part = CONTEXT_ask_work_part();
  int room = kSetRoom;
  auto* found = static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(room) * sizeof(tag_t)));
  if (found == nullptr) varnel::no_storage(kStampV15, __LINE__, "%d material property sets", room);
  int n = 0;
  try {
    tag_t set = NULL_TAG;
    while (ES_cycle_entities_by_subtype(part, RM_TYPE_SIM_PROPERTY, 2, &set) != NULL_TAG) {
      // Grows only when full: the 101st set raises the room from 100 to 200.
      if (n == room) {
        room += kSetRoom;
        // Kept apart from found, so that if the call returns null the old block is still known and
        // the handler below can release it.
        void* grown = SM_realloc(found, static_cast<std::size_t>(room) * sizeof(tag_t));
        if (grown == nullptr)
          varnel::no_storage(kStampV15, __LINE__, "%d material property sets", room);
        found = static_cast<tag_t*>(grown);
      }
      found[n++] = set;
    }
  } catch (...) {
    varnel::sim::free_storage(found);
    throw;
  }
  if (n == 0) {
    varnel::sim::free_storage(found);
    return;
  }
  *count = n;
  *sets = found;
}

tag_t sfem_find_material_by_name_v15(const char* name) {
  Orv::OM::Object* master =
      object_of(kStampV15, __LINE__, SFOM_locate_master(nullptr), Orv::SFEM_mainClassId);
  if (master == nullptr || name == nullptr) return NULL_TAG;
  const int n = OM_ask_array_length(master, Orv::ATT_material_link__SFEM8110);
  for (int i = 0; i < n; ++i) {
    Orv::OM::Object* material = nullptr;
    OM_ask_pointers(master, Orv::ATT_material_link__SFEM8110, i, 1, &material);
    // The comparison is exact, case included, and the first match in the master's list wins;
    // entries with a null pointer are skipped.
    if (material != nullptr && std::strcmp(OM_ask_string(material, Orv::ATT_name__SFEM8887), name) == 0)
      return OM_ask_object_tag(material);
  }
  return NULL_TAG;
}

// Builds a property set, the material linked to it, an entry in the master's list and seven value
// objects. The material stays NULL_TAG when the set cannot be added, which convert_set checks.
void sfem_create_iso_material_v15(const char* name, const char* category, const tag_t expressions[7],
                                  logical library, tag_t* material) {
  *material = NULL_TAG;
  const tag_t set = SFOM_add_property(NULL_TAG, SFOM_prop_key_t{nullptr, kMaterialSetKey, 0}, 6, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  if (set == NULL_TAG) return;
  Orv::OM::Object* set_object = TAG_ask_pointer_of_tag(set);
  Orv::OM::Object* iso = OM_create_object(Orv::SFMAT_material_isoClassId);
  if (iso == nullptr) varnel::no_storage(kStampV15, __LINE__, "an isotropic material");
  OM_init_tagged_object(iso, set_object);
  OM_set_pointer(set_object, Orv::ATT_material_link__SFEM8110, iso);
  if (Orv::OM::Object* master =
          object_of(kStampV15, __LINE__, SFOM_locate_master(nullptr), Orv::SFEM_mainClassId)) {
    // Elements count from 0, so the present length is the index just past the last one and the
    // material is appended. This entry is what lets a later lookup by name find it.
    const int end = OM_ask_array_length(master, Orv::ATT_material_link__SFEM8110);
    OM_set_pointer_elem(master, Orv::ATT_material_link__SFEM8110, iso, 1, &end);
  }
  if (name != nullptr) OM_set_string(iso, Orv::ATT_name__SFEM8887, name);
  if (category != nullptr) OM_set_string(iso, Orv::ATT_category__SFEM750, category);
  OM_set_logical(iso, Orv::ATT_library_material__SFMAT9427, library);
  // Each member gets its own value object even when its expression is null, so all seven members
  // are filled in every material made here.
  for (int k = 0; k < 7; ++k) {
    Orv::OM::Object* value = OM_create_object(Orv::SFMAT_property_expClassId);
    if (value == nullptr) varnel::no_storage(kStampV15, __LINE__, "a material property");
    OM_set_pointer(iso, *kIsoMembers[k], value);
    OM_set_tag(value, Orv::ATT_expression__SFEM6296, expressions[k]);
  }
  *material = OM_ask_object_tag(iso);
}

void sfem_add_material_user_v15(tag_t material, tag_t user) {
  // Users are recorded on the property set and not on the material, so the set is looked up first;
  // a material that no set refers to gets no user.
  const tag_t set = referring_set(TAG_ask_pointer_of_tag(material));
  if (set == NULL_TAG) return;
  const int one = 1;
  int record = 0;
  // Takes the code of the users member and that of its back member together, so the link is
  // entered as a pair and not on the set alone.
  rm241(&set, &code(kUsers), &code(kUsersBack), &one, &user, &record);
}
