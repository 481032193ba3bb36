// Placeholders of the steps of application-module conversion that are not built yet: each records
// its call with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "support/pending.h"
#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/system.h"

void ROUTE_convert_stocks(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_stocks", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_stocks);

