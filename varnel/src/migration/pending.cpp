// Placeholders of the migration stages that are not built yet: each records its call in the
// host's call journal and returns the neutral result. A stage's placeholder goes when its
// migration lands.

#include "migration/sylva.h"
#include "support/pending.h"
#include "zjhost/system.h"

void PART__sylva_convert_import_packages(int version, Orv::CM_part* cm) {
  zjhost::enter_j("PART__sylva_convert_import_packages", version, cm);
}
VARNEL_PENDING(PART__sylva_convert_import_packages);
