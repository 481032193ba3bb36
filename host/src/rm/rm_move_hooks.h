// Hooks that RM_move_records runs after it moved the records of a code from one
// entity to another, for a family that keeps data of an entity beside its records
// which the host keeps in records of its own and so moves with them. One hook per
// owner, run in the order registered.
#pragma once
#include "zjhost/rm.h"

namespace zjhost::rm::detail {
using MoveHook = void (*)(tag_t from, tag_t to, int code);
void register_move_hook(const char* owner, MoveHook hook);
}  // namespace zjhost::rm::detail
