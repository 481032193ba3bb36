// Evaluators and maths routines of the host.
#pragma once
#include "zjhost/types.h"

// An orthonormal frame (three rows X, Y, Z) whose third row is the direction of v:
// X is the first of the axes (1,0,0), (0,1,0) not nearly parallel to v made
// perpendicular to it, Y = Z x X. A zero v gives the identity.
ZJHOST_API void h099(const double v[3], double frame[9]);

// The point of a plane: `offset` along the plane's normal (first axis x second axis,
// from the six values of the two axes).
ZJHOST_API void h636(const double axes[6], const double* offset, double point[3]);
