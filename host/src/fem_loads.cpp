// Old text routines of the host stand-in: upper-casing and the position of a text.
#include "zjhost/fem_loads.h"

#include <cstring>

#include "zjhost/system.h"

void xlsc(char* text, const int* length) {
  if (zjhost::enter("xlsc", length)) return;
  if (text == nullptr || length == nullptr) return;
  for (int i = 0; i < *length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

int F2C_i_indx(const char* a, const char* b, long la, long lb) {
  if (auto st = zjhost::enter("F2C_i_indx", la, lb)) return *st;
  if (a == nullptr || b == nullptr || la < 0 || lb < 0 || lb > la) return 0;
  for (long i = 0; i + lb <= la; ++i)
    if (std::memcmp(a + i, b, static_cast<std::size_t>(lb)) == 0) return static_cast<int>(i + 1);
  return 0;
}
