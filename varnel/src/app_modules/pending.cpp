// Placeholders of the steps of application-module conversion that are not built yet: each records
// its call with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/app_modules.h"
#include "zjhost/system.h"

void FEM_convert_legacy_data() {
  zjhost::enter_j("FEM_convert_legacy_data");
}
VARNEL_PENDING(FEM_convert_legacy_data);

void GFEM_delete_legacy_entities() {
  zjhost::enter_j("GFEM_delete_legacy_entities");
}
VARNEL_PENDING(GFEM_delete_legacy_entities);

int ROUTE_delete_degenerate_segments() {
  zjhost::enter_j("ROUTE_delete_degenerate_segments");
  return 0;
}
VARNEL_PENDING(ROUTE_delete_degenerate_segments);

void ROUTE_part_convert(int version) {
  zjhost::enter_j("ROUTE_part_convert", version);
}
VARNEL_PENDING(ROUTE_part_convert);

void ROUTE_cm_part_convert(int version) {
  zjhost::enter_j("ROUTE_cm_part_convert", version);
}
VARNEL_PENDING(ROUTE_cm_part_convert);

void RULE_cm_part_convert(int version) {
  zjhost::enter_j("RULE_cm_part_convert", version);
}
VARNEL_PENDING(RULE_cm_part_convert);

// The host's answer for the part's old FEM data is queued by name in the stand-in.
void FEM_ask_legacy_data(int* found, unsigned* data) {
  if (zjhost::enter_j("FEM_ask_legacy_data", found, data)) return;
  *found = 0;
  *data = static_cast<unsigned>(zjhost::answers().pop_int("FEM_ask_legacy_data", 0));
  if (*data != 0) *found = 1;
}
VARNEL_PENDING(FEM_ask_legacy_data);
