// Kernel-interface routines of the host stand-in.
#include "zjhost/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/system.h"

// Answers kernel queries from in-memory tables or from queued answers taken under the routine's
// name. The setters in zjhost::kernel fill the tables, and a lookup that misses gives NULL_TAG or
// false. Related facts share a struct behind an accessor, and a reset hook puts each struct back
// to its defaults. Where a routine calls zjhost::enter first, a result from it ends the call
// before the tables are read.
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
  // Another request gets ifail 1 before a queued answer is taken, so the queue, number and text
  // stay as they were.
  if (*request != KI_REQUEST_FAILED_ROUTINE) {
    *ifail = 1;
    return;
  }
  std::string name = zjhost::answers().pop_text("KI_oulerr", "");
  // The copy is capped at the size of the text field. A shorter name gets a terminator below; one
  // that fills the field has none, so read text as fixed width.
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
// bodies maps a solid to its body, owners maps a face or edge to its owner, and membership in
// sheets marks a body as a sheet.
struct Solids {
  std::unordered_map<tag_t, tag_t> bodies;
  std::unordered_set<tag_t> sheets;
  std::unordered_map<tag_t, tag_t> owners;
};
Solids& solids() {
  // Left allocated so the tables outlive other static objects at exit.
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
  // This logical routine has no status argument, so a nonzero status from enter comes back as
  // true.
  if (auto st = zjhost::enter("ES_solid_is_a_sheet_body", body)) return *st != 0;
  return solids().sheets.count(body) != 0;
}

void es7009(const tag_t* face_or_edge, tag_t* owner) {
  if (zjhost::enter("es7009", face_or_edge)) return;
  // An object without a recorded owner yields NULL_TAG.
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
  // This default applies until set_number_tolerance is called, and again after a reset.
  double number = 1e-10;
};
Tolerances& tolerances() {
  static Tolerances t;
  return t;
}
[[maybe_unused]] const bool kTolerancesReset =
    (zjhost::register_reset_hook("kernel.tolerances", [] { tolerances() = Tolerances(); }), true);
}  // namespace

double EQ_ask_number_tolerance() { return tolerances().number; }
void zjhost::kernel::set_number_tolerance(double number) { tolerances().number = number; }

namespace {
// surfaces maps a face to its surface; a face is in remap while REMAP_needed should answer true
// for it.
struct FaceData {
  std::unordered_map<tag_t, tag_t> surfaces;
  std::unordered_set<tag_t> remap;
};
FaceData& faces() {
  static FaceData f;
  return f;
}
[[maybe_unused]] const bool kFacesReset = (zjhost::register_reset_hook("kernel.faces", [] { faces() = FaceData(); }), true);
}  // namespace

void es70sf2(const tag_t* face, tag_t* surface) {
  *surface = NULL_TAG;
  // The face is dereferenced for the enter call, so it must not be null.
  if (zjhost::enter("es70sf2", *face)) return;
  auto it = faces().surfaces.find(*face);
  if (it != faces().surfaces.end()) *surface = it->second;
}
void es70sf3(const tag_t* face) { zjhost::enter_j("es70sf3", *face); }
// The tolerance is just passed to enter; error stays 0 unless enter returns a status.
void kfp000(const tag_t* face, const double* tolerance, int* error) {
  *error = 0;
  if (auto st = zjhost::enter("kfp000", *face, *tolerance)) *error = *st;
}
// The answer depends on the face alone; pool and flag are handed to enter and not used further.
logical REMAP_needed(tag_t face, void* pool, int flag) {
  if (zjhost::enter("REMAP_needed", face, pool, flag)) return false;
  return faces().remap.count(face) != 0;
}
void zjhost::kernel::set_face_surface(tag_t face, tag_t surface) { faces().surfaces[face] = surface; }
// Setting the same state twice is harmless, as the set holds a face once and erasing an absent one
// does nothing.
void zjhost::kernel::set_remap_needed(tag_t face, bool on) {
  if (on) {
    faces().remap.insert(face);
  } else {
    faces().remap.erase(face);
  }
}
