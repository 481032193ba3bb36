// Old parameter-set record layouts of parts saved before V10.
#pragma once
#include "zjhost/types.h"

// The real and int counts of the parameters of the entity's operation subtype; (0, 0)
// for a subtype without parameters of its own.
void CAM_ask_old_oper_parm_counts(tag_t entity, int* reals, int* ints);

#include <cstdint>

// Copies `count` bits of `source` from bit `source_bit` to `*target` from bit
// `target_bit` (bit 0 the lowest), replacing those bits of the target. Nothing happens
// for a count of 0 or below or a negative position; bits past 31 are not touched.
void mbt_copy_bits(int count, std::uint32_t source, int source_bit, std::uint32_t* target, int target_bit);
