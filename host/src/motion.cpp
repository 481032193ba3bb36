// Motion and knowledge services of the host.
#include "zjhost/motion.h"

#include "zjhost/system.h"

// The status output is optional. It is zeroed before enter_j, so a call answered there still
// leaves 0 in it.
int KBL_init_part(tag_t part, int* status) {
  if (status != nullptr) *status = 0;
  if (auto st = zjhost::enter_j("KBL_init_part", part)) return *st;
  // The status answer is popped only when the caller passed a pointer; a null status leaves that
  // answer unused.
  if (status != nullptr) *status = static_cast<int>(zjhost::answers().pop_int("KBL_init_part status", 0));
  return static_cast<int>(zjhost::answers().pop_int("KBL_init_part", 0));
}

int KMC_migrate_sylva_mechanism(PART_sylva_migration_handler_data_s* data) {
  if (auto st = zjhost::enter_j("KMC_migrate_sylva_mechanism", static_cast<const void*>(data))) return *st;
  return static_cast<int>(zjhost::answers().pop_int("KMC_migrate_sylva_mechanism", 0));
}
