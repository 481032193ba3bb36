// Simulation object model of the host stand-in, the services the QJ2 form needs:
// the host's property defaults and the property object of a material with its kind.
#include <unordered_map>

#include "zjhost/om.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

struct QJ2State {
  std::unordered_map<int, double> defaults;  // property identifier -> default value
};
QJ2State& state() {
  static auto* s = new QJ2State;
  return *s;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("simulation QJ2 facts", [] { state() = QJ2State{}; }),
     zjhost::declare_array(zjhost::attribute_id("SFEM", "coords"), zjhost::ArrayKind::Tags), true);

}  // namespace

void SFOM_ask_default_property(const SFOM_prop_key_t* key, void*, double* value, void*, void*, void*) {
  if (value != nullptr) *value = 0.0;
  if (zjhost::enter("SFOM_ask_default_property", key == nullptr ? 0 : key->id)) return;
  if (key == nullptr || value == nullptr) return;
  auto it = state().defaults.find(key->id);
  if (it != state().defaults.end()) *value = it->second;
}

Orv::OM::Object* PHYS_MAT_ask_property_object(Orv::OM::Object* material) {
  if (zjhost::enter("PHYS_MAT_ask_property_object", OM_ask_object_tag(material))) return nullptr;
  if (material == nullptr || !OM_IsSubClass(material->GetClassId(), Orv::PHYS_materialClassId)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "PHYS_MAT_ask_property_object: no material");
    return nullptr;
  }
  // A material without a property object answers null.
  if (!OM_is_opt_att_present(material, Orv::ATT_material__PHYS_material9343)) return nullptr;
  return static_cast<Orv::OM::Object*>(OM_ask_pointer(material, Orv::ATT_material__PHYS_material9343));
}

int SFMAT_ask_property_kind(const Orv::OM::Object* property_object) {
  if (zjhost::enter("SFMAT_ask_property_kind", OM_ask_object_tag(property_object))) return -1;
  if (property_object == nullptr) return -1;
  const Orv::OM::ClassId cls = property_object->GetClassId();
  if (OM_IsSubClass(cls, Orv::SFMAT_material_isoClassId)) return 0;
  if (OM_IsSubClass(cls, Orv::SFMAT_material_orthoClassId)) return 1;
  if (OM_IsSubClass(cls, Orv::SFMAT_material_anisoClassId)) return 2;
  return -1;
}

namespace zjhost::sim {
void set_default_property(int id, double value) { state().defaults[id] = value; }
}  // namespace zjhost::sim
