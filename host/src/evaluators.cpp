// Evaluators and maths routines of the host stand-in.
#include "zjhost/evaluators.h"

#include <cmath>

#include "zjhost/system.h"

// Builds an orthonormal frame around a direction, falling back to the identity for a zero vector,
// and places a point along the cross product of two axes.
void h099(const double v[3], double frame[9]) {
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) frame[i] = kIdentity[i];
  if (zjhost::enter("h099", v[0], v[1], v[2])) return;
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len == 0.0) return;
  double z[3] = {v[0] / len, v[1] / len, v[2] / len};
  double a[3] = {1, 0, 0};
  // Near the x axis the y axis becomes the helper; otherwise the projection below would leave
  // almost nothing to divide by.
  if (std::fabs(z[0]) > 0.9) a[0] = 0, a[1] = 1;
  double d = a[0] * z[0] + a[1] * z[1] + a[2] * z[2];
  double x[3] = {a[0] - d * z[0], a[1] - d * z[1], a[2] - d * z[2]};
  double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (double& c : x) c /= xl;
  double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  for (int i = 0; i < 3; ++i) {
    frame[i] = x[i];
    frame[3 + i] = y[i];
    frame[6 + i] = z[i];
  }
}

void h636(const double axes[6], const double* offset, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("h636", *offset)) return;
  const double* x = axes;
  const double* y = axes + 3;
  double n[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  // The cross product is not normalised, so offset is a true distance only for perpendicular unit
  // axes.
  for (int i = 0; i < 3; ++i) point[i] = *offset * n[i];
}
