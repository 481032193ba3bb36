// Views: the mappings and matrix maths of the annotation transfer into drawing views.
#include "zjhost/system.h"
#include "zjhost/views.h"

// Maps a point into a drawing view and multiplies 3 by 3 matrices. map525 takes each coordinate
// from the answers, passing the input coordinate along; MTX3_multiply computes its product
// directly.
void map525(const double* point, const tag_t* drawing, const tag_t* view, double* out) {
  if (zjhost::enter_j("map525", point, drawing, view)) return;
  if (point == nullptr || out == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "map525: null point");
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = zjhost::answers().pop_real("map525", point[i]);
}

void MTX3_multiply(const double a[9], const double b[9], double out[9]) {
  if (zjhost::enter("MTX3_multiply", a, b)) return;
  // Row-major, so out[5] is a[3]*b[2] + a[4]*b[5] + a[5]*b[8]. The output must not overlap a or b.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}
