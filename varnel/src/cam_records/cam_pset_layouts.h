// Old parameter-set record layouts of parts saved before V10.
#pragma once
#include "zjhost/types.h"

// The real and int counts of the parameters of the entity's operation subtype; (0, 0)
// for a subtype without parameters of its own.
void CAM_ask_old_oper_parm_counts(tag_t entity, int* reals, int* ints);
