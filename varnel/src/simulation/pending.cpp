// Placeholders of the steps of simulation data conversion that are not built yet: each records
// its call with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "support/pending.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/system.h"

void SFEM_convert_v19() {
  zjhost::enter_j("SFEM_convert_v19");
}
VARNEL_PENDING(SFEM_convert_v19);

