// Old routines that the FEM module's callers share: error report, zero test, unit
// vector, byte comparison, upper-casing, decimal texts and the position of a text.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "zjhost/system.h"

// Each routine takes its arguments by pointer, Fortran style, and texts come with a length instead
// of a terminator. Null or unusable input ends a routine early, with a zero result or the caller's
// data left as it was. The routines share no state; several ask zjhost::enter first and stop when
// it yields a value.
void tserr(const char* message, const int* length) {
  int n = length == nullptr || *length < 0 ? 0 : *length;
  if (zjhost::enter("tserr", n)) return;
  std::string text = message == nullptr ? std::string() : std::string(message, static_cast<std::size_t>(n));
  ERROR_lprintf("TSERR %s\n", text.c_str());
}

// The bound is absolute and inclusive, so 1e-9 counts as zero and 2e-9 does not; NaN gives 0.
int eqz(const double* x) {
  if (x == nullptr) return 0;
  return std::fabs(*x) <= 1e-9 ? 1 : 0;
}

void vunt3(double* v) {
  if (v == nullptr) return;
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero or non-finite length leaves the vector untouched, so callers must not assume unit
  // length.
  if (len == 0.0 || !std::isfinite(len)) return;
  for (int i = 0; i < 3; ++i) v[i] /= len;
}

int cmbytu(const char* a, const char* b, const int* count) {
  if (a == nullptr || b == nullptr || count == nullptr || *count <= 0) return 0;
  return std::memcmp(a, b, static_cast<std::size_t>(*count)) == 0 ? 1 : 0;
}

void xlsc(char* text, const int* length) {
  if (zjhost::enter("xlsc", length)) return;
  if (text == nullptr || length == nullptr) return;
  for (int i = 0; i < *length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void xlsin(const char* chars, const int* start, const int* length, int* value, int* error) {
  *value = 0;
  *error = 1;
  if (auto st = zjhost::enter("xlsin", *start, *length)) {
    *error = *st;
    return;
  }
  if (chars == nullptr || *start < 0 || *length <= 0) return;
  const char* p = chars + *start;
  const char* end = p + *length;
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return;
  long long v = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return;
    v = v * 10 + (*p - '0');
    // The limit admits 2147483648 so that "-2147483648" still parses; stopping here also keeps v
    // far from overflow.
    if (v > 2147483648LL) return;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return;
  *value = static_cast<int>(v);
  *error = 0;
}

// The position counts from 1 and 0 means not found: "cd" in "abcd" gives 3, and an empty b matches
// at 1.
int F2C_i_indx(const char* a, const char* b, long la, long lb) {
  if (auto st = zjhost::enter("F2C_i_indx", la, lb)) return *st;
  if (a == nullptr || b == nullptr || la < 0 || lb < 0 || lb > la) return 0;
  for (long i = 0; i + lb <= la; ++i)
    if (std::memcmp(a + i, b, static_cast<std::size_t>(lb)) == 0) return static_cast<int>(i + 1);
  return 0;
}

void xlis(const int* value, char text[8]) {
  if (text == nullptr) return;
  std::memset(text, ' ', 8);
  if (zjhost::enter("xlis", value)) return;
  if (value == nullptr) return;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", *value);
  // Eight columns hold -1234567, while 123456789 turns into eight asterisks.
  if (n < 0 || n > 8) {
    std::memset(text, '*', 8);
    return;
  }
  std::memcpy(text + (8 - n), digits, static_cast<std::size_t>(n));
}
