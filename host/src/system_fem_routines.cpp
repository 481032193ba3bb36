// Old routines that the FEM module's callers share: error report, zero test, unit
// vector and byte comparison.
#include <cmath>
#include <cstring>
#include <string>

#include "zjhost/system.h"

void tserr(const char* message, const int* length) {
  int n = length == nullptr || *length < 0 ? 0 : *length;
  if (zjhost::enter("tserr", n)) return;
  // The message needs no terminating zero, but n bytes must be readable. Printing through %s stops
  // at the first zero byte.
  std::string text = message == nullptr ? std::string() : std::string(message, static_cast<std::size_t>(n));
  ERROR_lprintf("TSERR %s\n", text.c_str());
}

int eqz(const double* x) {
  if (x == nullptr) return 0;
  // The bound is inclusive for both signs; a NaN fails the comparison and gives 0.
  return std::fabs(*x) <= 1e-9 ? 1 : 0;
}

void vunt3(double* v) {
  if (v == nullptr) return;
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Such vectors stay unchanged; (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  if (len == 0.0 || !std::isfinite(len)) return;
  for (int i = 0; i < 3; ++i) v[i] /= len;
}

int cmbytu(const char* a, const char* b, const int* count) {
  if (a == nullptr || b == nullptr || count == nullptr || *count <= 0) return 0;
  return std::memcmp(a, b, static_cast<std::size_t>(*count)) == 0 ? 1 : 0;
}
