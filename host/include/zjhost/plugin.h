// Services of the host's part library that a plug-in calls at start-up, and the
// operating-system service a library's entry point calls when it is loaded.
#pragma once
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv::Part {
// Hands the plug-in's conversion root object to the part library, which keeps it and
// reaches the plug-in's conversion services through its virtual methods from then on.
// The root is an object of the object manager (one without a tag is refused, a
// misuse); the library keeps it with its tag, so a deleted root names nothing.
ZJHOST_API void RegisterConversionRoot(Orv::OM::Object* root);
}  // namespace Orv::Part

// Reasons the loader gives a library's entry point.
enum : unsigned long {
  DLL_PROCESS_DETACH = 0,
  DLL_PROCESS_ATTACH = 1,
  DLL_THREAD_ATTACH = 2,
  DLL_THREAD_DETACH = 3,
};

// Switches the thread attach and detach notifications of a loaded library off.
// `module` is the library's handle (its load address). Returns nonzero on success.
ZJHOST_API int DisableThreadLibraryCalls(void* module);

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost {

// The root object the part library was last given while it lives (null before, once
// it is deleted even when another object took its address, and after a reset, which
// destroys every object).
ZJHOST_API Orv::OM::Object* conversion_root();
// The libraries whose thread notifications were switched off, in call order. This is
// loader state: it outlives the resets of the host, as loaded libraries do.
ZJHOST_API const std::vector<const void*>& thread_calls_disabled_modules();

// Calls one conversion service of the root object the part library was given, as the
// host's libraries reach them: by its place among the root class's own virtual methods
// (0 is the first after those of Orv::OM::TaggedObject), with the object and the old
// tag as arguments. False (nothing called) when there is no root.
ZJHOST_API bool call_conversion_service(int own_slot, void* object, unsigned old_tag);

}  // namespace zjhost
