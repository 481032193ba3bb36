/*
 * Collects step names in a function-local static, built on first use, so registration during
 * static initialization works.
 */
#include "support/pending.h"

namespace varnel {

namespace {
std::vector<std::string>& registry() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

const std::vector<std::string>& pending_steps() { return registry(); }

PendingStep::PendingStep(const char* name) { registry().emplace_back(name); }

}  // namespace varnel
