// The frame every simulation release step runs in, the frame of the material
// steps, class-checked access to simulation objects and the shared routine that
// creates a generic property.
#include <cmath>
#include <limits>
#include <utility>

#include "simulation/sfem.h"
#include "support/support.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::sim {

namespace {
// The application type of parts that carry simulation scenarios.
constexpr int kScenarioApplication = 1;
}  // namespace

// Both tests return before the mark and the uncaching, so for a part of another application type,
// or one without scenario entities, work is not called.
void run_step(void (*work)()) {
  const tag_t part = CONTEXT_ask_work_part();
  if (!AP_is_type(part, kScenarioApplication)) return;
  if (!PART_are_any_scenario_ents(part)) return;
  // Stays in scope until work has returned or thrown, so the whole step runs under it.
  TransientMark transient(part);
  SFOM__uncache_sfem_main();
  work();
}


// Runs in two passes: the materials of the work part are first gathered into a list, then
// converted one by one. A material that convert creates or that is deleted here therefore cannot
// disturb the cycle. Since convert receives just the tag, it reports through the flag delete_mark
// points to, which must be the one it sets.
void run_material_step(void (*convert)(tag_t material), bool* delete_mark) {
  const tag_t part = CONTEXT_ask_work_part();
  TransientMark transient(part);
  Owned<tag_t> materials;
  {
    TagSetOwner set(OM_create_tag_set(nullptr));
    tag_t material = NULL_TAG;
    while (ES_cycle_entities_by_type(part, RM_TYPE_MATERIAL, &material) != NULL_TAG)
      OM_insert_into_tag_set(set.get(), material);
    OM_flatten_tag_set(set.get(), materials.count_out(), materials.out());
  }
  for (int i = 0; i < materials.count(); ++i) {
    *delete_mark = false;
    // The flag is cleared before each call, so a mark set for one material cannot delete the next.
    convert(materials[i]);
    if (*delete_mark) PHYS_MAT_delete_material(materials[i]);
  }
}

// The class check works on the tag, before it is turned into a pointer; at checking level 0 the
// tag is resolved unchecked.
Orv::OM::Object* object_of(const char* stamp, int line, tag_t tag, Orv::OM::ClassId cls) {
  if (MACH__checking_level > 0) tag = OM_check_tag_class(stamp, line, tag, cls);
  return TAG_ask_pointer_of_tag(tag);
}

Orv::OM::Object* checked(const char* stamp, int line, Orv::OM::Object* object, Orv::OM::ClassId cls) {
  if (MACH__checking_level > 0) return OM_check_ptr_class(stamp, line, object, cls);
  return object;
}

}  // namespace varnel::sim

void sfem_create_generic_property(tag_t owner, SFOM_prop_key_t key, int type, double value) {
  if (type != SFOM_FEM_VALUE_SCALAR && type != SFOM_FEM_VALUE_ENUM && type != SFOM_FEM_VALUE_INT) {
    // Another type has no value class: report it and create nothing.
    ERROR_internal(varnel::sim::kStampFrame, __LINE__, "Assertion failed: %s",
                   "type == SFOM_FEM_VALUE_SCALAR || type == SFOM_FEM_VALUE_ENUM || type == SFOM_FEM_VALUE_INT");
    return;
  }
  // Enum and int values share the integer class, so the two differ only in the type passed on when
  // the name is linked.
  const Orv::OM::ClassId value_class =
      type == SFOM_FEM_VALUE_SCALAR ? Orv::SFEM_scalar_valueClassId : Orv::SFEM_int_valueClassId;
  Orv::OM::Object* property = OM_create_object(Orv::SFEM_generic_propertyClassId);
  if (property == nullptr) varnel::no_storage(varnel::sim::kStampFrame, __LINE__, "a generic property");
  const tag_t property_tag = RM_init_entity(property, owner);
  Orv::OM::Object* holder = OM_create_object(value_class);
  // The property already exists here but has no value, so it is deleted before the storage error
  // is raised.
  if (holder == nullptr) {
    OM_delete_object(property);
    varnel::no_storage(varnel::sim::kStampFrame, __LINE__, "the value of a generic property");
  }
  OM_set_pointer(holder, Orv::ATT_definition__SFEM9975, nullptr);
  OM_set_pointer(property, Orv::ATT_value__SFEM1281, holder);
  if (type == SFOM_FEM_VALUE_SCALAR) {
    OM_set_real(holder, Orv::ATT_value__SFEM1281, value);
  } else {
    // Truncated toward zero; values beyond the int range keep the nearest int.
    double whole = std::trunc(value);
    int stored = 0;
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    // Examples: 2.9 stores 2, -2.9 stores -2, 3e9 stores 2147483647.
    if (std::isnan(whole))
      stored = 0;
    else if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
      stored = std::numeric_limits<int>::max();
    else if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
      stored = std::numeric_limits<int>::min();
    else
      stored = static_cast<int>(whole);
    OM_set_int(holder, Orv::ATT_value__SFEM1281, stored);
  }
  // Linked last, once the value is in place.
  SFOM__link_property(property_tag, owner);
  SFOM__link_property_name(property_tag, &key, type);
}
