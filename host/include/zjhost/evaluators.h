// Evaluators and numeric routines of the host used by a part merge: matrix
// composition, the legacy transform, identity and equality tests, 4 x 4 matrices,
// and the host's legacy transform machinery.
#pragma once
#include "zjhost/occurrences.h"
#include "zjhost/types.h"

// Composes the merge matrix: block[0..8] = csys * matrix * scale (3 x 3, row by row).
ZJHOST_API void h929(const double* csys_matrix, const double* matrix, const double* scale, double* block);
// Makes the legacy transform (13 doubles: matrix, translation, scale) of a merge
// transform block (16 doubles) for mode 1 and the call ints (9, 0, 0): the matrix is
// the block's, the translation the caller's origin minus the matrix applied to the
// coordinate system's origin, the scale the block's.
ZJHOST_API void s864(const int* mode, const int* ints, const double* block, double* legacy);
// 1 when a merge transform block is the identity (unit matrix, equal origins, scale 1).
ZJHOST_API int f7051(const double* block);
// Non-zero when a and b are equal within the host's tolerance (mode 0: 1e-9).
ZJHOST_API int h805(const double* a, const double* b, const int* mode);
ZJHOST_API void MTX4_invert(const MTX4_s* in, MTX4_s* out);
ZJHOST_API void MTX4_multiply(const MTX4_s* a, const MTX4_s* b, MTX4_s* out);

// The host's legacy transform machinery (recorded; s8004 answers from the work part).
ZJHOST_API void s8052();
// Mode 0: *value receives the number of entities of the work part; mode i >= 1: the i-th entity.
ZJHOST_API void s8004(const int* index, tag_t* value);
ZJHOST_API void d7390();
ZJHOST_API void d7391(const tag_t* entity);
ZJHOST_API void d7392();
ZJHOST_API int ingrip();
ZJHOST_API void s8300(const int* ints, const double* legacy, const int* zero, int* out);
ZJHOST_API void trans_free_arrays();
