// Kernel-interface routines of the host stand-in.
#include "zjhost/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zjhost/system.h"

void KI_oulerr(const int* request, int* number, char* text, int* ifail) {
  if (auto st = zjhost::enter_j("KI_oulerr", request, static_cast<const void*>(number),
                                static_cast<const void*>(text), static_cast<const void*>(ifail))) {
    if (ifail != nullptr) *ifail = *st;
    return;
  }
  if (request == nullptr || number == nullptr || text == nullptr || ifail == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "KI_oulerr: null argument");
    return;
  }
  if (*request != KI_REQUEST_FAILED_ROUTINE) {
    *ifail = 1;
    return;
  }
  std::string name = zjhost::answers().pop_text("KI_oulerr", "");
  std::size_t n = std::min<std::size_t>(name.size(), KI_ROUTINE_NAME_BYTES);
  std::memcpy(text, name.data(), n);
  if (n < static_cast<std::size_t>(KI_ROUTINE_NAME_BYTES)) text[n] = '\0';
  *number = 0;
  *ifail = 0;
}

double EQ_ask_length_tolerance() {
  zjhost::enter("EQ_ask_length_tolerance");
  return 1e-4;
}
