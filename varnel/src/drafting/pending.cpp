// Placeholders of the steps of drafting, annotation and tolerancing conversion that are not built
// yet: each records its call with its arguments in the host's call journal and returns the
// neutral result. A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/drafting.h"
#include "zjhost/system.h"


void kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result) {
  zjhost::enter_j("kc6068", a, b, c, d, e, result);
}
VARNEL_PENDING(kc6068);

