// Kernel-interface routines of the host stand-in.
#include "zjhost/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

// ---------------------------------------------------------------------------
// Solids, bodies and the owners of faces and edges
// ---------------------------------------------------------------------------
namespace {
struct Solids {
  std::unordered_map<tag_t, tag_t> bodies;
  std::unordered_set<tag_t> sheets;
  std::unordered_map<tag_t, tag_t> owners;
};
Solids& solids() {
  static auto* s = new Solids;
  return *s;
}
[[maybe_unused]] const bool kSolidsRegistered =
    (zjhost::register_reset_hook("kernel.solids", [] { solids() = Solids(); }), true);
}  // namespace

tag_t ES_solid_ask_body(tag_t solid) {
  if (zjhost::enter("ES_solid_ask_body", solid)) return NULL_TAG;
  auto it = solids().bodies.find(solid);
  return it == solids().bodies.end() ? NULL_TAG : it->second;
}

logical ES_solid_is_a_sheet_body(tag_t body) {
  if (auto st = zjhost::enter("ES_solid_is_a_sheet_body", body)) return *st != 0;
  return solids().sheets.count(body) != 0;
}

void es7009(const tag_t* face_or_edge, tag_t* owner) {
  if (zjhost::enter("es7009", face_or_edge)) return;
  auto it = solids().owners.find(*face_or_edge);
  *owner = it == solids().owners.end() ? NULL_TAG : it->second;
}

namespace zjhost::kernel {
void set_solid_body(tag_t solid, tag_t body) { solids().bodies[solid] = body; }
void set_sheet_body(tag_t body, bool sheet) {
  if (sheet)
    solids().sheets.insert(body);
  else
    solids().sheets.erase(body);
}
void set_owner(tag_t face_or_edge, tag_t owner) { solids().owners[face_or_edge] = owner; }
}  // namespace zjhost::kernel
int ES_solid_ask_kernix_tag(tag_t body) {
  if (auto st = zjhost::enter("ES_solid_ask_kernix_tag", body)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("ES_solid_ask_kernix_tag", static_cast<long long>(body)));
}

namespace {
struct Tolerances {
  double length = 1e-6;
  double number = 1e-10;
};
Tolerances& tolerances() {
  static Tolerances t;
  return t;
}
[[maybe_unused]] const bool kTolerancesReset =
    (zjhost::register_reset_hook("kernel.tolerances", [] { tolerances() = Tolerances(); }), true);
}  // namespace

double EQ_ask_length_tolerance() { return tolerances().length; }
double EQ_ask_number_tolerance() { return tolerances().number; }
void zjhost::kernel::set_tolerances(double length, double number) {
  tolerances().length = length;
  tolerances().number = number;
}
