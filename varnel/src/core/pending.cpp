// Placeholders of the steps of the conversion core that are not built yet: each records its call
// with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/core.h"
#include "zjhost/system.h"

