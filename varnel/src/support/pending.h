// Registry of placeholder steps: library steps that are declared with their final
// signatures but whose conversion is not built yet. Each placeholder records its
// call (name and arguments) in the host's call journal, so that a run of the
// version ladder shows library and host steps in one sequence, and returns the
// neutral result. The list tells at run time which steps are still placeholders.
#pragma once
#include <string>
#include <vector>

namespace varnel {

// Names of the placeholder steps linked into this build, in registration order.
const std::vector<std::string>& pending_steps();

struct PendingStep {
  explicit PendingStep(const char* name);
};

}  // namespace varnel

#define VARNEL_PENDING(name) static const ::varnel::PendingStep pending_step_##name{#name}
