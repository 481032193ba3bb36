// Kernel services of the drive-curve conversion: the modeling tolerances, a line
// between two points, the kernel curve of a host curve and the parameter of a point
// on it.
#include <cmath>

#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
// Answers tolerance queries from one shared pair of values, makes line entities in the work part,
// and finds the parameter of a point on the straight line between a curve's two ends. A service
// whose zjhost::enter or enter_j call yields an answer returns early. Geometry is kept per curve
// tag: k0390 stores it, and KI_range_curve_vector looks it up again. set_tolerances replaces both
// tolerances until the reset hook restores the defaults.
struct Tolerances {
  double distance = 1e-5;
  double angular = 1e-4;
};
Tolerances& tolerances() {
  static Tolerances t;
  return t;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("kernel.drive_curves", [] { tolerances() = Tolerances{}; }), true);
}  // namespace

double TOLER_ask_distance_tol() {
  if (zjhost::enter("TOLER_ask_distance_tol")) return 0.0;
  return tolerances().distance;
}

double TOLER_ask_angular_tol() {
  if (zjhost::enter("TOLER_ask_angular_tol")) return 0.0;
  return tolerances().angular;
}

tag_t k0390(const double p1[3], const double p2[3]) {
  if (zjhost::enter_j("k0390", p1[0], p1[1], p1[2], p2[0], p2[1], p2[2])) return NULL_TAG;
  const tag_t rm_part = zjhost::rm_part_of(CONTEXT_ask_work_part());
  if (rm_part == NULL_TAG) return NULL_TAG;
  const tag_t line = zjhost::rm::create_entity(rm_part, 3, 0);
  zjhost::evc::CurveGeometry g;
  for (int k = 0; k < 3; ++k) {
    g.start[k] = p1[k];
    g.end[k] = p2[k];
  }
  zjhost::evc::set_curve(line, g);
  return line;
}

// The host tag itself serves as the kernel curve number, which is why KI_range_curve_vector can
// cast it back.
int pxcutc(tag_t curve) {
  if (auto st = zjhost::enter("pxcutc", curve)) return *st;
  return static_cast<int>(curve);
}

void KI_range_curve_vector(const int* curve, const double point[3], const double* hint, int* result,
                           double* parameter, int* ifail) {
  *result = 0;
  *parameter = *hint;
  *ifail = 0;
  if (auto st = zjhost::enter("KI_range_curve_vector", *curve, *hint)) {
    *ifail = *st;
    return;
  }
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(static_cast<tag_t>(*curve));
  double d[3], length2 = 0.0, along = 0.0;
  for (int k = 0; k < 3; ++k) {
    d[k] = g.end[k] - g.start[k];
    length2 += d[k] * d[k];
    along += (point[k] - g.start[k]) * d[k];
  }
  // With start (0,0,0), end (10,0,0) and point (4,0,0), s is 40/100 = 0.4. A zero-length line
  // takes s = 0, avoiding a division by zero.
  const double s = length2 > 0.0 ? std::fmin(1.0, std::fmax(0.0, along / length2)) : 0.0;
  double off2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double e = g.start[k] + s * d[k] - point[k];
    off2 += e * e;
  }
  // This compares squares, so the limit is a distance of 1e-6. A point farther away leaves the
  // result at 0 and the parameter at the hint.
  if (off2 > 1e-12) return;
  *result = KI_RANGE_FOUND;
  *parameter = g.u0 + s * (g.u1 - g.u0);
}

namespace zjhost::kernel {
void set_tolerances(double distance, double angular) { tolerances() = {distance, angular}; }
}  // namespace zjhost::kernel
