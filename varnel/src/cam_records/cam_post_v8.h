// Old post records of V8-era parameter sets: the per-layout repairs the ladder step
// cam_fix_pset_blocks_v8 runs for each lathe and each milling parameter set.
#pragma once
#include "zjhost/types.h"

void cam_fix_lathe_post_record(tag_t pset);
void cam_fix_mill_post_record(tag_t pset);
