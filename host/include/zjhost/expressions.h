// Expressions of the host: scalars.
#pragma once

#include <string>

#include "zjhost/types.h"

// A scalar of a value (kind 2: a plain number) owned by `owner`; 0 when it cannot
// be made. `flag` is the host's option word (0).
ZJHOST_API tag_t SCALAR_create_double(tag_t owner, int kind, double value, int flag);

// The text of a number as an expression formula ("%.15g"), taken with SM_alloc and
// freed by the caller with SM_free; null when storage fails.
ZJHOST_API char* EXP_format_value(double value);
// A new system expression of the part with the formula `text`; 0 ok, with its tag.
ZJHOST_API int EXP_create_system_exp_tag(tag_t part, const char* text, tag_t* expression);

namespace zjhost::expr {
// The formula of a system expression; false when the tag is none.
ZJHOST_API bool expression_text(tag_t expression, std::string* text);
// The value of a scalar; false when the tag is no scalar.
ZJHOST_API bool scalar_value(tag_t scalar, double* value);
}  // namespace zjhost::expr
