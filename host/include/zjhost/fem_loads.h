// Old text routines of the host that the conversion of old ANSYS element types uses.
#pragma once

#include "zjhost/types.h"

// Upper-cases `length` characters in place.
ZJHOST_API void xlsc(char* text, const int* length);
// The 1-based position of b (lb characters) in a (la characters), 0 when it does not occur.
ZJHOST_API int F2C_i_indx(const char* a, const char* b, long la, long lb);
