// The text of a printf format and its arguments, for messages built before they are
// handed to the host.
#pragma once
#include <cstdarg>
#include <string>

namespace varnel {

std::string formatted(const char* format, va_list args);

}  // namespace varnel
