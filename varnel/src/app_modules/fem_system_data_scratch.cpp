// The FEM system-data scratch tag array: process-wide, emptied by the test reset.
#include "app_modules/fem_legacy.h"
#include "zjhost/system.h"

namespace varnel::fem {

std::vector<tag_t>& system_data_tags() {
  static auto* tags = new std::vector<tag_t>(35, NULL_TAG);
  return *tags;
}

namespace {
[[maybe_unused]] const bool kScratchReset =
    (zjhost::register_reset_hook("fem system data scratch", [] { system_data_tags().assign(35, NULL_TAG); }), true);
}  // namespace

}  // namespace varnel::fem
