// Motion and knowledge services of the host: the rule language's start-up for a
// part and the migration of Sylva mechanisms.
#pragma once

#include "zjhost/types.h"

struct PART_sylva_migration_handler_data_s;

// Initialises the rule language for a part (recorded): result 0 and *status 0,
// unless a test queues a result (int answer "KBL_init_part") or a status (int answer
// "KBL_init_part status").
ZJHOST_API int KBL_init_part(tag_t part, int* status);
// Migrates the mechanisms of a migration (recorded; the queued int answer, 0).
ZJHOST_API int KMC_migrate_sylva_mechanism(PART_sylva_migration_handler_data_s* data);
