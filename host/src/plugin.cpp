/*
 * Holds the root object a plugin registers and the list of modules that asked for no thread calls,
 * both in one static state behind state(). The registering functions write it and the two zjhost
 * accessors read it. A reset nulls the root but leaves the module list as it is.
 */
#include "zjhost/plugin.h"

#include "zjhost/system.h"

namespace {

struct PluginState {
  Orv::OM::Object* root = nullptr;
  std::vector<const void*> quiet_modules;
};

PluginState& state() {
  static PluginState s;
  return s;
}

// Objects do not outlive a reset, so neither does the part library's root.
struct RegisterReset {
  RegisterReset() {
    zjhost::register_reset_hook("plugin", [] { state().root = nullptr; });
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
  state().root = root;
}

}  // namespace Orv::Part

int DisableThreadLibraryCalls(void* module) {
  if (auto st = zjhost::enter_j("DisableThreadLibraryCalls", static_cast<const void*>(module))) return *st;
  // Not checked for repeats: a module passed twice is listed twice.
  state().quiet_modules.push_back(module);
  return 1;
}

namespace zjhost {

Orv::OM::Object* conversion_root() { return state().root; }

const std::vector<const void*>& thread_calls_disabled_modules() { return state().quiet_modules; }

}  // namespace zjhost
