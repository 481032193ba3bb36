#include "zjhost/plugin.h"

#include <cstdint>
#include <cstring>

#include "om/family_services.h"
#include "zjhost/system.h"

namespace {

struct PluginState {
  // Kept with its tag: once the root is deleted it names nothing, not the object made
  // in its place.
  zjhost::om::KeptObject<Orv::OM::Object> root;
  std::vector<const void*> quiet_modules;
};

PluginState& state() {
  static PluginState s;
  return s;
}

// Objects do not outlive a reset, so neither does the part library's root.
struct RegisterReset {
  RegisterReset() {
    zjhost::register_reset_hook("plugin", [] { state().root = {}; });
  }
} register_reset;

}  // namespace

namespace Orv::Part {

void RegisterConversionRoot(Orv::OM::Object* root) {
  if (zjhost::enter_j("Orv::Part::RegisterConversionRoot", static_cast<const void*>(root))) return;
  if (root == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "Orv::Part::RegisterConversionRoot given a null object");
    return;
  }
  if (root->GetTag() == NULL_TAG || zjhost::object_of_tag(root->GetTag()) != root) {
    zjhost::misuse(zjhost::kStrictBadArgument, "Orv::Part::RegisterConversionRoot given no object of the object manager");
    return;
  }
  state().root = zjhost::om::KeptObject(root);
}

}  // namespace Orv::Part

int DisableThreadLibraryCalls(void* module) {
  if (auto st = zjhost::enter_j("DisableThreadLibraryCalls", static_cast<const void*>(module))) return *st;
  state().quiet_modules.push_back(module);
  return 1;
}

namespace zjhost {

Orv::OM::Object* conversion_root() { return state().root.live(); }

const std::vector<const void*>& thread_calls_disabled_modules() { return state().quiet_modules; }

}  // namespace zjhost

namespace zjhost {
namespace {
// A class that adds one virtual method to the root's base class: the place of that
// method in the virtual table is the place of the root's first own method.
struct FirstOwnSlot : Orv::OM::TaggedObject {
  virtual void first_own();
};
void FirstOwnSlot::first_own() {}

std::size_t first_own_slot() {
  void (FirstOwnSlot::*method)() = &FirstOwnSlot::first_own;
  // A pointer to a virtual method holds 1 + the byte offset of its table entry.
  std::uintptr_t raw = 0;
  std::memcpy(&raw, &method, sizeof raw);
  return (raw - 1) / sizeof(void*);
}
}  // namespace

bool call_conversion_service(int own_slot, void* object, unsigned old_tag) {
  Orv::OM::Object* root = state().root.live();
  if (root == nullptr || own_slot < 0) return false;
  static const std::size_t first = first_own_slot();
  using Service = void (*)(Orv::OM::Object*, void*, unsigned);
  void* const* table = *reinterpret_cast<void* const* const*>(root);
  auto service = reinterpret_cast<Service>(table[first + static_cast<std::size_t>(own_slot)]);
  service(root, object, old_tag);
  return true;
}

}  // namespace zjhost
