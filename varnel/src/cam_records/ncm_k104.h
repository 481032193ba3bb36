// Non-cutting moves of a parameter set built from the settings that parts before V10.4
// keep in the old parameter blocks. The caller loads the parameter set into the blocks,
// then runs the three in this order for that set.
#pragma once
#include "support/support.h"
#include "zjhost/types.h"

// Builds the NCM (from the set's NCM entity when it links one, else from the blocks) and
// makes it the host's current NCM reference.
void NCM_K104_read_old_parms(tag_t pset);
// Writes the current NCM as a new NCM entity and links it from the set instead of its
// old ones.
void NCM_K104_write_entity(tag_t pset);
// Releases the current NCM.
void NCM_K104_release();

namespace varnel::cam {
// Releases the current NCM on the way out when an exception leaves before release().
struct NcmReleaseGuard {
  NcmReleaseGuard() = default;
  NcmReleaseGuard(const NcmReleaseGuard&) = delete;
  NcmReleaseGuard& operator=(const NcmReleaseGuard&) = delete;
  ~NcmReleaseGuard() {
    if (!released_) varnel::clean_up("NCM_K104_release", [] { NCM_K104_release(); });
  }
  void release() {
    released_ = true;
    NCM_K104_release();
  }

 private:
  bool released_ = false;
};
}  // namespace varnel::cam
