// Expressions of the host: scalars.
#pragma once

#include "zjhost/types.h"

// A scalar of a value (kind 2: a plain number) owned by `owner`; 0 when it cannot
// be made. `flag` is the host's option word (0).
ZJHOST_API tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag);

namespace zjhost::expr {
// The value of a scalar; false when the tag is no scalar.
ZJHOST_API bool scalar_value(tag_t scalar, double* value);
}  // namespace zjhost::expr
