// Kernel-interface routines of the host stand-in.
#include "system/hand_out.h"
#include "zjhost/kernel.h"
#include "kernel_internal.h"
#include "files/files_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/system.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

// An injected status is reported through ifail when that pointer is given, and null arguments are
// misuse. Only the request for the failed routine is answered, from the queued text; another
// request sets ifail to 1 and leaves text and number alone.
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
  // The terminator is added only when the name is shorter than the field. A name of
  // KI_ROUTINE_NAME_BYTES or more fills the field completely and has no terminator, so readers
  // must bound their read by that size.
  if (n < static_cast<std::size_t>(KI_ROUTINE_NAME_BYTES)) text[n] = '\0';
  *number = 0;
  *ifail = 0;
}

// ---------------------------------------------------------------------------
// Solids, bodies and the owners of faces and edges
// ---------------------------------------------------------------------------
namespace {
// The owned map is the inverse of owners and must change together with it, which set_owner does.
// Its ordered sets make walks over a body's faces and edges run in tag order. The bodies map
// stores kernel body numbers as tags when attach_body fills it.
struct Solids {
  std::unordered_map<tag_t, tag_t> bodies;
  std::unordered_set<tag_t> sheets;
  std::unordered_map<tag_t, tag_t> owners;
  std::unordered_map<tag_t, std::set<tag_t>> owned;  // owner -> its faces and edges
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

// An injected status returns before owner is written, so the caller's value stays; an entity
// without an owner gives NULL_TAG.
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
// try_emplace leaves an existing owner alone, so the old one is still readable when the entity is
// taken out of its set. Without that erase, a face moved from body 1 to body 2 would still be
// found under body 1 by es7033 and the owned lists.
void set_owner(tag_t face_or_edge, tag_t owner) {
  auto [it, fresh] = solids().owners.try_emplace(face_or_edge, owner);
  if (!fresh) {
    solids().owned[it->second].erase(face_or_edge);
    it->second = owner;
  }
  solids().owned[owner].insert(face_or_edge);
}
}  // namespace zjhost::kernel
// Unless an answer is queued, the body's tag itself serves as the kernel number.
int ES_solid_ask_kernix_tag(tag_t body) {
  if (auto st = zjhost::enter("ES_solid_ask_kernix_tag", body)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("ES_solid_ask_kernix_tag", static_cast<long long>(body)));
}

namespace {
struct Tolerances {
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
// Both containers are keyed by host tags. The surfaces of kernel faces, keyed by kernel numbers,
// are kept separately in FaceFacts.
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
  if (zjhost::enter("es70sf2", *face)) return;
  auto it = faces().surfaces.find(*face);
  if (it != faces().surfaces.end()) *surface = it->second;
}
void es70sf3(const tag_t* face) { zjhost::enter_j("es70sf3", *face); }
// No geometry is touched here; the error is 0 unless a status was injected.
void kfp000(const tag_t* face, const double* tolerance, int* error) {
  *error = 0;
  if (auto st = zjhost::enter("kfp000", *face, *tolerance)) *error = *st;
}
logical REMAP_needed(tag_t face, void* pool, int flag) {
  if (zjhost::enter("REMAP_needed", face, pool, flag)) return false;
  return faces().remap.count(face) != 0;
}
void zjhost::kernel::set_face_surface(tag_t face, tag_t surface) { faces().surfaces[face] = surface; }
void zjhost::kernel::set_remap_needed(tag_t face, bool on) {
  if (on) {
    faces().remap.insert(face);
  } else {
    faces().remap.erase(face);
  }
}
// ---------------------------------------------------------------------------
// Kernix entities and attributes
// ---------------------------------------------------------------------------
namespace {
// An owner of 0 means none. A face can be listed in the contents of its body and also of groups,
// but its owner remains the body: add_member lists an entity without changing whose it is.
struct KxEntity {
  int class_token = 0;  // 0: a body
  int owner = 0;
  std::vector<int> contents;         // a body's groups, faces and edges; a group's members
  std::map<int, int> attributes;     // definition -> attribute entity
};
// Owner and definition lead back to the entry in the entity's attributes map, so drop_attribute
// can remove both sides knowing only the attribute's number.
struct KxAttribute {
  int owner = 0;
  int definition = 0;
  std::vector<int> values;
};
// Entities, attributes and lists all draw their numbers from next, so one number names one thing,
// and KI_delent can tell from it what to delete. The counter is raised before use: the first
// number given is 1001. The solids map leads from a kernel body to its host solid.
struct Kernix {
  int next = 1000;
  std::map<int, KxEntity> entities;
  std::map<int, KxAttribute> attributes;
  std::vector<int> bodies;
  std::map<std::string, int> definitions;
  std::unordered_map<int, tag_t> solids;
};
Kernix& kx() {
  static Kernix* k = new Kernix;
  return *k;
}
[[maybe_unused]] const bool kKernixRegistered =
    (zjhost::register_reset_hook("kernel-kernix", [] { kx() = Kernix{}; }), true);

// Looking up a name also defines it. emplace keeps the number of a known name; a new one gets the
// current size plus one, so the first name is 1 and the next 2. Single definitions are not
// removed, which keeps the numbers unique until a reset.
int definition_of(const std::string& name) {
  auto [it, fresh] = kx().definitions.emplace(name, static_cast<int>(kx().definitions.size()) + 1);
  (void)fresh;
  return it->second;
}
void drop_attribute(int attribute) {
  auto it = kx().attributes.find(attribute);
  if (it == kx().attributes.end()) return;
  auto owner = kx().entities.find(it->second.owner);
  // The entry in the owner goes first, while the iterator still gives the definition; otherwise
  // the entity would keep pointing at an attribute that no longer exists.
  if (owner != kx().entities.end()) owner->second.attributes.erase(it->second.definition);
  kx().attributes.erase(it);
}
// Dropping a body takes everything in its contents with it, while dropping a group leaves its
// members alone. A number that is already gone is ignored, so repeated entries do no harm.
void drop_entity(int entity) {
  auto it = kx().entities.find(entity);
  if (it == kx().entities.end()) return;
  // Work continues on a copy because the entity is erased before its contents are. With the body
  // already out of the map, a dropped child finds no owner to update, and the loop runs over a
  // list that nothing changes.
  KxEntity e = it->second;
  for (auto [def, att] : e.attributes) kx().attributes.erase(att);
  kx().entities.erase(it);
  if (e.class_token == 0) {
    kx().bodies.erase(std::remove(kx().bodies.begin(), kx().bodies.end(), entity), kx().bodies.end());
    for (int c : e.contents) drop_entity(c);
  } else {
    auto owner = kx().entities.find(e.owner);
    if (owner != kx().entities.end()) {
      auto& c = owner->second.contents;
      c.erase(std::remove(c.begin(), c.end(), entity), c.end());
    }
  }
}
// An attribute that exists keeps its number and only gets new values, so numbers already returned
// by KI_outatt stay valid. The entity must exist: at() throws for an unknown one, and callers
// check first.
void set_values(int entity, int def, std::vector<int> values) {
  auto& e = kx().entities.at(entity);
  auto it = e.attributes.find(def);
  if (it != e.attributes.end()) {
    kx().attributes[it->second].values = std::move(values);
    return;
  }
  int att = ++kx().next;
  kx().attributes[att] = KxAttribute{entity, def, std::move(values)};
  e.attributes[def] = att;
}
}  // namespace

// An unknown name is not a failure, since asking defines it; ifail is nonzero only for an injected
// status.
void KI_idaten(const char* name, int* attdef, int* ifail) {
  if (auto st = zjhost::enter("KI_idaten", name ? name : "")) { *ifail = *st; return; }
  *attdef = definition_of(name ? name : "");
  *ifail = 0;
}

// An existing entity that lacks the attribute gives attribute 0 with ifail 0; an unknown entity
// gives ifail 1.
void KI_outatt(const int* entity, const int* attdef, int* attribute, int* ifail) {
  *attribute = 0;
  if (auto st = zjhost::enter("KI_outatt", *entity, *attdef)) { *ifail = *st; return; }
  auto it = kx().entities.find(*entity);
  if (it == kx().entities.end()) { *ifail = 1; return; }
  auto a = it->second.attributes.find(*attdef);
  if (a != it->second.attributes.end()) *attribute = a->second;
  *ifail = 0;
}

// The count is the attribute's full length, even when max cuts the copy short: five values with
// max 3 give count 5 and write three. Callers must limit their reading to the smaller of the two.
void KI_gtinli(const int* attribute, const int* max, int* count, int* values, int* ifail) {
  *count = 0;
  if (auto st = zjhost::enter("KI_gtinli", *attribute)) { *ifail = *st; return; }
  auto it = kx().attributes.find(*attribute);
  if (it == kx().attributes.end()) { *ifail = 1; return; }
  const auto& v = it->second.values;
  *count = static_cast<int>(v.size());
  for (int i = 0; i < *count && i < *max; ++i) values[i] = v[static_cast<std::size_t>(i)];
  *ifail = 0;
}

bool drop_kernel_list(int list);
// Gives something back: an error injected into it is raised only after the deletion
// (an injected status still skips it), as for the storage services.
void KI_delent(const int* count, const int* entities, int* ifail) {
  std::exception_ptr error;
  std::optional<int> status;
  // The exception is held back so that the deletion below still runs, then thrown again at the
  // end.
  try {
    status = zjhost::enter_j("KI_delent", *count, *count > 0 ? entities[0] : 0);
  } catch (...) {
    error = std::current_exception();
  }
  if (status) {
    *ifail = *status;
    return;
  }
  *ifail = 0;
  // A failed entry sets ifail to 1 but does not stop the loop, so later entries are still deleted.
  // Order matters for geometry: a face followed by its surface removes both, whereas the surface
  // listed first is refused because its face still exists.
  for (int i = 0; i < *count; ++i) {
    // The number is tried as an attribute, then as an entity, then as a list. The test for a
    // surface in use has to come before the plain entity case, or the surface would be dropped
    // from under its face.
    if (kx().attributes.count(entities[i])) drop_attribute(entities[i]);
    else if (kx().entities.count(entities[i]) && zjhost::kernel::detail::surface_in_use(entities[i])) *ifail = 1;
    else if (kx().entities.count(entities[i])) drop_entity(entities[i]);
    else if (drop_kernel_list(entities[i])) continue;
    else *ifail = 1;
  }
  if (error) std::rethrow_exception(error);
}

// Returns the contents of one class. None of that class is a success with count 0 and a null
// array; an unknown entity is ifail 1.
void KI_idcoen(const int* entity, const int* class_token, int* count, int** entities, int* ifail) {
  *count = 0;
  *entities = nullptr;
  if (auto st = zjhost::enter("KI_idcoen", *entity, *class_token)) { *ifail = *st; return; }
  auto it = kx().entities.find(*entity);
  if (it == kx().entities.end()) { *ifail = 1; return; }
  std::vector<int> out;
  for (int c : it->second.contents) {
    auto ce = kx().entities.find(c);
    // Numbers whose entity is gone are passed over. They can occur in a group, because drop_entity
    // takes an entity off its owner's contents and not off the groups that list it.
    if (ce != kx().entities.end() && ce->second.class_token == *class_token) out.push_back(c);
  }
  *ifail = 0;
  if (out.empty()) return;
  zjhost::detail::hand_out(std::vector<int>(out.begin(), out.end()), count, entities);
}

// Here the list is a plain array with its count, indexed from 1; gttgli takes the number of a
// kernel list instead.
void KI_gttgli(const int* list, const int* count, const int* index, int* item, int* ifail) {
  *item = 0;
  if (auto st = zjhost::enter("KI_gttgli", *count, *index)) { *ifail = *st; return; }
  if (list == nullptr || *index < 1 || *index > *count) { *ifail = 1; return; }
  *item = list[*index - 1];
  *ifail = 0;
}

// The number returned by this and the next five routines depends on the order in which names were
// first used since the last reset, so it must be asked for and not assumed.
int CM_ATTR_ask_ptag_attribute() { return definition_of("ptag"); }
int CM_ATTR_ask_dumy_attribute() { return definition_of("dumy"); }
int CM_ATTR_ask_fref_attribute() { return definition_of("fref"); }
int CM_ATTR_ask_eref_attribute() { return definition_of("eref"); }
int CM_ATTR_ask_caps_attribute() { return definition_of("caps"); }
int CM_ATTR_ask_curv_attribute() { return definition_of("curv"); }

// Returns how many values the attribute has, which may be more than the max that were copied. The
// value -1 means an unknown entity or a missing attribute, as opposed to 0 for an attribute
// without values.
int get_int_attribute(int entity, int attdef, int max, int* values) {
  if (auto st = zjhost::enter("get_int_attribute", entity, attdef)) return *st;
  auto it = kx().entities.find(entity);
  if (it == kx().entities.end()) return -1;
  auto a = it->second.attributes.find(attdef);
  if (a == it->second.attributes.end()) return -1;
  const auto& v = kx().attributes[a->second].values;
  for (int i = 0; i < static_cast<int>(v.size()) && i < max; ++i) values[i] = v[static_cast<std::size_t>(i)];
  return static_cast<int>(v.size());
}

// Unknown entities are ignored here, which also keeps set_values from throwing. An attribute of
// the same name has its values replaced.
void put_int_attribute_unconverted(int entity, const char* name, int count, const int* values) {
  if (zjhost::enter("put_int_attribute_unconverted", entity, name, count)) return;
  if (!kx().entities.count(entity)) return;
  set_values(entity, definition_of(name), std::vector<int>(values, values + count));
}

void del_attrs(int entity, const char* name) {
  if (zjhost::enter("del_attrs", entity, name)) return;
  auto it = kx().entities.find(entity);
  if (it == kx().entities.end()) return;
  auto a = it->second.attributes.find(definition_of(name));
  if (a != it->second.attributes.end()) drop_attribute(a->second);
}

// Whether an error is raised depends on the global vkierr and not on the status, which only goes
// into the message. The flag is cleared before raising, so the same condition is not raised again
// by the next call.
void pxerr(int status) {
  zjhost::enter_j("pxerr", status);
  if (vkierr == 14) {
    vkierr = 0;
    ERROR_raise(__FILE__, __LINE__, 900, "kernel interface error %d", status);
  }
}

// Reads the table that set_body_solid and pxadtb fill; a kernel body without a host solid gives
// NULL_TAG.
tag_t pxlook(int body) {
  if (zjhost::enter("pxlook", body)) return NULL_TAG;
  auto it = kx().solids.find(body);
  return it == kx().solids.end() ? NULL_TAG : it->second;
}

void strip_zj_body(int body) {
  if (zjhost::enter_j("strip_zj_body", body)) return;
  drop_entity(body);
}

namespace zjhost::kernel {
// The default class token 0 marks a body. It is also entered in the list of bodies, which is what
// the part loader's body walk receives.
int add_body() {
  int b = ++kx().next;
  kx().entities[b] = KxEntity{};
  kx().bodies.push_back(b);
  return b;
}
// The body must exist already: indexing an unknown number would create an entry that is missing
// from the list of bodies.
int add_entity(int body, int class_token) {
  int e = ++kx().next;
  KxEntity entity;
  entity.class_token = class_token;
  entity.owner = body;
  kx().entities[e] = entity;
  kx().entities[body].contents.push_back(e);
  return e;
}
// The entity is only listed in the group; its owner stays as it was, so dropping the group does
// not drop it.
void add_member(int group, int entity) { kx().entities[group].contents.push_back(entity); }
void set_attribute(int entity, const std::string& name, std::vector<int> values) {
  if (kx().entities.count(entity)) set_values(entity, definition_of(name), std::move(values));
}
bool has_attribute(int entity, const std::string& name) {
  auto it = kx().entities.find(entity);
  return it != kx().entities.end() && it->second.attributes.count(definition_of(name)) != 0;
}
std::vector<int> attribute(int entity, const std::string& name) {
  auto it = kx().entities.find(entity);
  if (it == kx().entities.end()) return {};
  auto a = it->second.attributes.find(definition_of(name));
  return a == it->second.attributes.end() ? std::vector<int>{} : kx().attributes[a->second].values;
}
bool exists(int entity) { return kx().entities.count(entity) != 0; }
std::vector<int> bodies() { return kx().bodies; }
void set_body_solid(int body, tag_t solid) { kx().solids[body] = solid; }
}  // namespace zjhost::kernel

namespace {
// The part loader hands the kernel's bodies to the body walk of a load.
const bool kBodiesHook = (zjhost::files::detail::set_bodies_hook(&zjhost::kernel::bodies), true);
}  // namespace

// ---------------------------------------------------------------------------
// Normals, curve ends and plane projection of the CAM conversion
// ---------------------------------------------------------------------------
namespace {
struct CurveData {
  std::map<tag_t, std::vector<double>> normals;
  std::map<tag_t, std::vector<double>> ends;  // range (2) then ends (6)
};
CurveData& curve_data() {
  static CurveData d;
  return d;
}
[[maybe_unused]] const bool kCurveDataReset =
    (zjhost::register_reset_hook("kernel.curves", [] { curve_data() = CurveData(); }), true);
}  // namespace

void zjhost::kernel::set_face_normal(tag_t face, const double normal[3]) {
  curve_data().normals[face].assign(normal, normal + 3);
}
// Entries 0 and 1 are the range and 2 to 7 the two end points, the layout e7009 takes apart.
// Assigning the range first discards earlier values, so setting a curve twice still leaves eight
// reals.
void zjhost::kernel::set_curve_ends(tag_t curve, const double range[2], const double ends[6]) {
  std::vector<double>& v = curve_data().ends[curve];
  v.assign(range, range + 2);
  v.insert(v.end(), ends, ends + 6);
}

// A status of 1 means a normal was found and 0 that none is set. The point does not influence the
// normal, which is stored per face.
void pxnorm(const tag_t* face, const double point[3], double normal[3], int* status) {
  std::fill(normal, normal + 3, 0.0);
  *status = 0;
  if (zjhost::enter("pxnorm", *face, point[0], point[1], point[2])) return;
  auto it = curve_data().normals.find(*face);
  if (it == curve_data().normals.end()) return;
  std::copy(it->second.begin(), it->second.end(), normal);
  *status = 1;
}

namespace {
// Declared here because e7009 needs it before its definition further down; both are in the same
// unnamed namespace.
std::map<tag_t, int>& curve_types();
// The curve block of the old evaluators: the start of the curve's parameter range at
// byte 0, its curve type at byte 1240.
constexpr std::size_t kCrvdatStart = 0;
constexpr std::size_t kCrvdatType = 1240;
[[maybe_unused]] const bool kCrvdat = (zjhost::register_block("crvdat_x", 2048), true);
}  // namespace

// Besides its results, a call leaves the curve in the bplane block for e7001, even when a status
// is injected. Without one, it also fills savcrv and crvdat_x before looking for the ends, so a
// curve without stored ends returns error 1 with those blocks already written.
void e7009(const tag_t* curve, double range[2], double ends[6], int* error) {
  std::fill(range, range + 2, 0.0);
  std::fill(ends, ends + 6, 0.0);
  *error = 1;
  // The evaluator of the curve: e7001 reads the curve's own geometry through it.
  zjhost::block("bplane")->set_tag(0, *curve);
  if (auto st = zjhost::enter("e7009", *curve)) {
    *error = *st;
    return;
  }
  // The curve's centre (reals 2-4), radius (5) and matrix (6-14, the identity) in
  // savcrv, from its old evaluator data.
  double data[EU42_REALS];
  zjhost::ev::old_data(*curve, data);
  zjhost::GlobalBlock* savcrv = zjhost::block("savcrv");
  // The four reals go to bytes 8, 16, 24 and 32, and the matrix follows from byte 40 to byte 104.
  // Indexes 0, 4 and 8 are the diagonal of a 3 by 3 matrix, hence k % 4 == 0.
  for (std::size_t k = 0; k < 4; ++k) savcrv->set_real(8 * (k + 1), data[k]);
  for (std::size_t k = 0; k < 9; ++k) savcrv->set_real(8 * (k + 5), k % 4 == 0 ? 1.0 : 0.0);
  zjhost::GlobalBlock& crvdat = *zjhost::block("crvdat_x");
  const auto type = curve_types().find(*curve);
  crvdat.set_int(kCrvdatType, type == curve_types().end() ? 0 : type->second);
  // Set to zero before the ends are looked up, so a curve without them does not leave the previous
  // curve's start in the block.
  crvdat.set_real(kCrvdatStart, 0.0);
  auto it = curve_data().ends.find(*curve);
  if (it == curve_data().ends.end()) return;
  std::copy(it->second.begin(), it->second.begin() + 2, range);
  std::copy(it->second.begin() + 2, it->second.end(), ends);
  crvdat.set_real(kCrvdatStart, range[0]);
  *error = 0;
}

// The plane is its origin in reals 0 to 2 and two axes in 3 to 5 and 6 to 8. The offset is
// projected on each: from origin (1,0,0) with the x and y axes, the point (3,4,5) gives (2,4).
// Axes of unit length are needed for uv to be distances.
void ba106(const double point[3], const double plane[9], double uv[2]) {
  uv[0] = uv[1] = 0.0;
  if (zjhost::enter("ba106")) return;
  const double d[3] = {point[0] - plane[0], point[1] - plane[1], point[2] - plane[2]};
  for (int a = 0; a < 2; ++a) {
    const double* axis = plane + 3 + 3 * a;
    uv[a] = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
  }
}

// ---------------------------------------------------------------------------
// Kernel services of the modeling version steps
// ---------------------------------------------------------------------------
namespace {
// These tables add to the entities in Kernix and use numbers from the same counter, but have a
// reset hook of their own.
struct StepKernel {
  std::map<int, std::vector<int>> lists;
  std::map<int, std::vector<double>> boxes;
  std::map<int, int> body_types;
};
StepKernel& sk() {
  static StepKernel* s = new StepKernel;
  return *s;
}
[[maybe_unused]] const bool kStepKernelRegistered =
    (zjhost::register_reset_hook("kernel-steps", [] { sk() = StepKernel{}; }), true);
}  // namespace

// Lists of integers are tried first, then lists of reals. The result says whether the number named
// either, which KI_delent needs to decide on ifail.
bool drop_kernel_list(int list) {
  return sk().lists.erase(list) != 0 || zjhost::kernel::detail::drop_real_list(list);
}

// The values are copied, and a negative count makes an empty list. The token is passed to the
// entry check but not stored with the list.
void KI_crlist(const int* token, const int* count, const int* values, int* list, int* ifail) {
  *list = 0;
  if (auto st = zjhost::enter("KI_crlist", *token, *count)) { *ifail = *st; return; }
  *ifail = 0;
  int l = ++kx().next;
  sk().lists[l] = std::vector<int>(values, values + std::max(*count, 0));
  *list = l;
}
// An entity whose type was not set answers 5601; an unknown one is refused with ifail 1 before the
// types are looked at.
void KI_enbyty(const int* body, int* type, int* ifail) {
  *type = 0;
  if (auto st = zjhost::enter("KI_enbyty", *body)) { *ifail = *st; return; }
  if (!kx().entities.count(*body)) { *ifail = 1; return; }
  *ifail = 0;
  auto it = sk().body_types.find(*body);
  *type = it == sk().body_types.end() ? 5601 : it->second;
}
// Failure and status come from two separate answers, and both are taken on each call, so a test
// that queues statuses has to count the failing calls as well.
void KI_crfasu(const int* face, int* status, int* ifail) {
  *status = 0;
  *ifail = static_cast<int>(zjhost::recorded_answer("KI_crfasu", 0, *face));
  *status = static_cast<int>(zjhost::answers().pop_int("KI_crfasu status", 0));
}
// An entity without a stored box gets zeros with ifail 0, and its existence is not checked.
void KI_enbxen(const int* entity, double box[6], int* ifail) {
  for (int i = 0; i < 6; ++i) box[i] = 0.0;
  if (auto st = zjhost::enter("KI_enbxen", *entity)) { *ifail = *st; return; }
  *ifail = 0;
  auto it = sk().boxes.find(*entity);
  if (it != sk().boxes.end())
    for (int i = 0; i < 6; ++i) box[i] = it->second[static_cast<std::size_t>(i)];
}
void KI_blerem(const int* edge, int* ifail) { *ifail = static_cast<int>(zjhost::recorded_answer("KI_blerem", 0, *edge)); }
void KI_mergen(const int* body, int* ifail) { *ifail = static_cast<int>(zjhost::recorded_answer("KI_mergen", 0, *body)); }
void KI_error_vset_hit_list(const int* value) { zjhost::enter_j("KI_error_vset_hit_list", *value); }
void UNDO_KRNX_cre_partition(int* partition) {
  *partition = static_cast<int>(zjhost::recorded_answer("UNDO_KRNX_cre_partition", 1));
}
namespace zjhost::kernel {
void set_box(int entity, const double box[6]) { sk().boxes[entity] = std::vector<double>(box, box + 6); }
void set_body_type(int body, int type) { sk().body_types[body] = type; }
// An empty result can mean an empty list or an unknown one. Where the difference matters, int_list
// gives null for the unknown.
std::vector<int> list_values(int list) {
  auto it = sk().lists.find(list);
  return it == sk().lists.end() ? std::vector<int>{} : it->second;
}
}  // namespace zjhost::kernel
namespace {
double& modelling_tolerance() {
  static double* t = new double(1e-6);
  return *t;
}
[[maybe_unused]] const bool kModellingToleranceRegistered =
    (zjhost::register_reset_hook("kernel-modelling-tolerance", [] { modelling_tolerance() = 1e-6; }), true);
}  // namespace
// Request 1 is the only one answered; another gives ifail 1 and the value 0.
void KI_oumodp(const int* request, double* value, int* ifail) {
  *value = 0.0;
  if (auto st = zjhost::enter("KI_oumodp", *request)) { *ifail = *st; return; }
  *ifail = *request == 1 ? 0 : 1;
  if (*request == 1) *value = modelling_tolerance();
}
// The owner is returned whatever class the entity has, so a body itself gives 0.
void KI_enbyfa(const int* face, int* body, int* ifail) {
  *body = 0;
  if (auto st = zjhost::enter("KI_enbyfa", *face)) { *ifail = *st; return; }
  auto it = kx().entities.find(*face);
  if (it == kx().entities.end()) { *ifail = 1; return; }
  *ifail = 0;
  *body = it->second.owner;
}
namespace zjhost::kernel {
void set_modelling_tolerance(double value) { modelling_tolerance() = value; }
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Kernel features, the kernel-to-host table and the bulletin board
// ---------------------------------------------------------------------------
int vkierr = 0;
namespace {
// Events wait in queued until KI_oubbev takes them. The kernel_tags map leads from a host entity
// to its kernel number, the opposite direction to the solids map of Kernix.
struct Board {
  std::vector<zjhost::kernel::BoardEvent> queued;
  std::map<tag_t, int> kernel_tags;
};
Board& board() {
  static auto* b = new Board;
  return *b;
}
// The global vkierr is not part of the board, so the hook has to clear it separately.
[[maybe_unused]] const bool kBoardReset = (zjhost::register_reset_hook("kernel board", [] {
  board() = Board{};
  vkierr = 0;
}), true);
// Going through KI_crlist means its entry check applies here too; a status injected there makes
// the result 0.
int make_list(const std::vector<int>& values) {
  const int token = 10001, n = static_cast<int>(values.size());
  int list = 0, ifail = 0;
  KI_crlist(&token, &n, values.data(), &list, &ifail);
  return list;
}
}  // namespace

void cofeat(const int* feature, int* count, int* ifail) {
  *count = 0;
  if (auto st = zjhost::enter("cofeat", *feature)) { *ifail = *st; return; }
  auto it = kx().entities.find(*feature);
  if (it == kx().entities.end()) { *ifail = 1; return; }
  *ifail = 0;
  *count = static_cast<int>(it->second.contents.size());
}
// Each call makes a new list holding a copy of the contents. It does not follow later changes to
// the feature, and it stays until KI_delent deletes it.
void oufeat(const int* feature, int* list, int* ifail) {
  *list = 0;
  if (auto st = zjhost::enter("oufeat", *feature)) { *ifail = *st; return; }
  auto it = kx().entities.find(*feature);
  if (it == kx().entities.end()) { *ifail = 1; return; }
  *ifail = 0;
  *list = make_list(it->second.contents);
}
// Indexes start at 1. An unknown list reads as empty, so each index into it is out of range and
// gives ifail 1.
void gttgli(const int* list, const int* index, int* value, int* ifail) {
  *value = 0;
  if (auto st = zjhost::enter("gttgli", *list, *index)) { *ifail = *st; return; }
  std::vector<int> v = zjhost::kernel::list_values(*list);
  if (*index < 1 || static_cast<std::size_t>(*index) > v.size()) { *ifail = 1; return; }
  *ifail = 0;
  *value = v[static_cast<std::size_t>(*index - 1)];
}
void pxadtb(const int* kernel, const tag_t* host) {
  if (zjhost::enter("pxadtb", *kernel, *host)) return;
  kx().solids[*kernel] = *host;
}
void pxibul() {
  if (zjhost::enter_j("pxibul")) return;
}
// Events are reported once: the swap empties the queue, and a second call finds a count of 0 and
// creates no lists. An injected status returns before the swap and leaves them queued.
void KI_oubbev(int* count, int* kinds, int* entries, int* classes, int* ifail) {
  *count = *kinds = *entries = *classes = 0;
  if (auto st = zjhost::enter("KI_oubbev")) { *ifail = *st; return; }
  *ifail = 0;
  std::vector<zjhost::kernel::BoardEvent> events;
  events.swap(board().queued);
  if (events.empty()) return;
  std::vector<int> k, e, c;
  // The kinds list has one item per event, while entries and classes run on over all events. Two
  // events with 2 and 1 entries give a count of 2, two kinds, and three items in each of the other
  // lists, matched by position.
  for (const auto& ev : events) {
    k.push_back(ev.kind);
    for (const auto& entry : ev.entries) {
      e.push_back(entry.tag);
      c.push_back(entry.class_token);
    }
  }
  *count = static_cast<int>(events.size());
  *kinds = make_list(k);
  *entries = make_list(e);
  *classes = make_list(c);
}
void mergen(const int* body, int* ifail) { KI_mergen(body, ifail); }
void delent(const int* entity, int* ifail) {
  const int one = 1;
  KI_delent(&one, entity, ifail);
}
// A number set for the entity itself comes first. Otherwise the bodies' host solids are searched
// one by one, which also finds a solid known only through pxadtb or set_body_solid. The result is
// 0 when neither knows it.
int es7010(const tag_t* entity) {
  if (auto st = zjhost::enter("es7010", entity)) return *st;
  auto it = board().kernel_tags.find(*entity);
  if (it != board().kernel_tags.end()) return it->second;
  for (const auto& [kernel, host] : kx().solids)
    if (host == *entity) return kernel;
  return 0;
}
// Makes a host entity of type 70, with subtype 3 for an edge and 2 for another class. It gets an
// owner only when its kernel body already has a host solid, so that link has to exist before this
// call for es7033 to find the face.
void es7006(const int* kernel, const int* class_token, tag_t* entity) {
  *entity = NULL_TAG;
  if (zjhost::enter_j("es7006", *kernel, *class_token)) return;
  const int subtype = *class_token == KI_CLASS_EDGE ? 3 : 2;
  *entity = zjhost::rm::create_entity(zjhost::rm_part_of(zjhost::work_part()), 70, subtype);
  auto it = kx().entities.find(*kernel);
  if (it != kx().entities.end()) {
    auto body = kx().solids.find(it->second.owner);
    if (body != kx().solids.end()) zjhost::kernel::set_owner(*entity, body->second);
  }
}
namespace zjhost::kernel {
// Replaces events that were not yet read instead of adding to them.
void queue_board_events(std::vector<BoardEvent> events) { board().queued = std::move(events); }
// The feature is a group owned by the body. Its members keep their own owner, so deleting the
// feature leaves them in the body.
int add_feature(int body, std::vector<int> members) {
  int f = add_entity(body, KI_CLASS_GROUP);
  for (int m : members) kx().entities[f].contents.push_back(m);
  return f;
}
void set_kernel_tag(tag_t host, int kernel) { board().kernel_tags[host] = kernel; }
}  // namespace zjhost::kernel
namespace {
std::map<tag_t, int>& curve_types() {
  static auto* m = new std::map<tag_t, int>;
  return *m;
}
[[maybe_unused]] const bool kCurveTypesReset =
    (zjhost::register_reset_hook("kernel curve types", [] { curve_types().clear(); }), true);
zjhost::kernel::OccurrencePrototypeHook occurrence_prototype_hook = nullptr;  // set at load
}  // namespace
void zjhost::kernel::set_occurrence_prototype_hook(OccurrencePrototypeHook hook) {
  occurrence_prototype_hook = hook;
}
// An occurrence without a number of its own is tried through its prototype, provided the hook is
// set and finds one. Unlike es7010, there is no search through the solids, so the result is 0 for
// a body linked only there.
int es7010_occ(const tag_t* entity) {
  if (auto st = zjhost::enter("es7010_occ", entity)) return *st;
  auto it = board().kernel_tags.find(*entity);
  tag_t prototype = NULL_TAG;
  if (it == board().kernel_tags.end() && occurrence_prototype_hook != nullptr &&
      occurrence_prototype_hook(*entity, &prototype))
    it = board().kernel_tags.find(prototype);
  return it == board().kernel_tags.end() ? 0 : it->second;
}
int PX_curve_ask_type(tag_t curve) {
  if (auto st = zjhost::enter("PX_curve_ask_type", curve)) return *st;
  auto it = curve_types().find(curve);
  return it == curve_types().end() ? 0 : it->second;
}
void zjhost::kernel::set_curve_type(tag_t curve, int type) { curve_types()[curve] = type; }

// ---------------------------------------------------------------------------
// Face queries of the mesh-recipe conversion
// ---------------------------------------------------------------------------
namespace {
// The keys differ: surfaces goes by kernel face numbers, types by host face tags, so the two
// cannot be joined without the kernel tags of the board.
struct FaceFacts {
  std::unordered_map<int, int> surfaces;  // Kernix face -> surface
  std::unordered_map<tag_t, int> types;   // host face -> host face type
  // Surface -> the faces ever put on it (a face that moved on is checked against
  // `surfaces`), so that asking whether a surface is in use looks at its own faces.
  std::unordered_map<int, std::vector<int>> faces_on;
};
FaceFacts& face_facts() {
  static auto* f = new FaceFacts;
  return *f;
}
[[maybe_unused]] const bool kFaceFactsRegistered =
    (zjhost::register_reset_hook("kernel-face-facts", [] { face_facts() = FaceFacts{}; }), true);
}  // namespace

// A surface under a face that still exists is the face's: the kernel keeps it.
bool zjhost::kernel::detail::surface_in_use(int surface) {
  const FaceFacts& f = face_facts();
  auto on = f.faces_on.find(surface);
  if (on == f.faces_on.end()) return false;
  for (int face : on->second) {
    auto s = f.surfaces.find(face);
    if (s != f.surfaces.end() && s->second == surface && kx().entities.count(face) != 0) return true;
  }
  return false;
}

// Looks only at the numbers set for the entity itself, without the search through solids that
// es7010 adds.
int PX_ask_ptag_of_zj_eid(tag_t entity) {
  if (auto st = zjhost::enter("PX_ask_ptag_of_zj_eid", entity)) return *st;
  auto it = board().kernel_tags.find(entity);
  return it == board().kernel_tags.end() ? 0 : it->second;
}

// A face that exists without a surface gives 0 with ifail 0. For the same face idsoff reports
// ifail 1, so the two are not interchangeable.
void KI_face_ask_surf(const int* face, int* surface, int* ifail) {
  *surface = 0;
  *ifail = 0;
  if (auto st = zjhost::enter("KI_face_ask_surf", *face)) {
    *ifail = *st;
    return;
  }
  if (kx().entities.count(*face) == 0) {
    *ifail = 1;
    return;
  }
  auto it = face_facts().surfaces.find(*face);
  if (it != face_facts().surfaces.end()) *surface = it->second;
}

void KI_entity_ask_class(const int* entity, int* class_token, int* ifail) {
  *class_token = 0;
  *ifail = 0;
  if (auto st = zjhost::enter("KI_entity_ask_class", *entity)) {
    *ifail = *st;
    return;
  }
  auto it = kx().entities.find(*entity);
  if (it == kx().entities.end()) {
    *ifail = 1;
    return;
  }
  *class_token = it->second.class_token;
}

int PX_face_ask_type(tag_t face) {
  if (auto st = zjhost::enter("PX_face_ask_type", face)) return *st;
  auto it = face_facts().types.find(face);
  return it == face_facts().types.end() ? 0 : it->second;
}

namespace zjhost::kernel {
// Both maps must be written together: surfaces gives the face's present surface and faces_on the
// candidates that surface_in_use checks against it.
void set_face_surf(int face, int surface) {
  face_facts().surfaces[face] = surface;
  face_facts().faces_on[surface].push_back(face);
}
void set_face_type(tag_t face, int type) { face_facts().types[face] = type; }
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Options, error hit lists and geometry sharing of the V9 face conversion
// ---------------------------------------------------------------------------
namespace {
std::map<int, int>& options() {
  static auto* o = new std::map<int, int>;
  return *o;
}
[[maybe_unused]] const bool kOptionsReset =
    (zjhost::register_reset_hook("kernel.options", [] { options().clear(); }), true);
}  // namespace

// Only the integer is stored; the real goes no further than the entry check, and KI_ouintp
// therefore reports 0.0 for it.
void seintp(const int* option, const int* value, const double* real, int* ifail) {
  if (auto st = zjhost::enter("seintp", option, value, real)) {
    *ifail = *st;
    return;
  }
  options()[*option] = *value;
  *ifail = 0;
}

// An option that was never set reads as 0 with ifail 0, the same as one set to 0.
void KI_ouintp(const int* option, int* value, double* real, int* ifail) {
  *value = 0;
  *real = 0.0;
  if (auto st = zjhost::enter("KI_ouintp", option)) {
    *ifail = *st;
    return;
  }
  auto it = options().find(*option);
  if (it != options().end()) *value = it->second;
  *ifail = 0;
}

void KI_error_set_hit_list(const int* count, const int* codes) {
  zjhost::enter_j("KI_error_set_hit_list", count, codes);
}

void KI_sharen(const int* body, const int* option, int* ifail) {
  *ifail = static_cast<int>(zjhost::recorded_answer("KI_sharen", 0, body, option));
}

// The class token does not steer the search: the result is a face, meaning type 70 with subtype 2,
// whatever token is passed. A body without one leaves NULL_TAG.
void es7033(const tag_t* body, const int* class_token, tag_t* face) {
  *face = NULL_TAG;
  if (zjhost::enter("es7033", body, class_token)) return;
  auto it = solids().owned.find(*body);
  if (it == solids().owned.end()) return;
  for (tag_t entity : it->second) {  // in tag order: the first face is the lowest
    int type = 0, subtype = 0;
    rm515(&entity, &type, &subtype);
    if (type == 70 && subtype == 2) {
      *face = entity;
      return;
    }
  }
}

namespace zjhost::kernel {
int option(int number) {
  auto it = options().find(number);
  return it == options().end() ? 0 : it->second;
}
}  // namespace zjhost::kernel

// ---------------------------------------------------------------------------
// Faces, surfaces and body contents of the V9 face conversion
// ---------------------------------------------------------------------------
namespace zjhost::kernel::detail {
// Unlike add_entity, this does not create a missing owner: the new entity is entered in the
// owner's contents only if the owner exists. An owner of 0 makes a free entity, such as one that
// belongs to no body.
int new_entity(int class_token, int owner) {
  int e = ++kx().next;
  KxEntity entity;
  entity.class_token = class_token;
  entity.owner = owner;
  kx().entities[e] = entity;
  auto it = kx().entities.find(owner);
  if (owner != 0 && it != kx().entities.end()) it->second.contents.push_back(e);
  return e;
}
// On false the caller's class_token is untouched, so it has to be set beforehand, as enenty does.
bool entity_class(int entity, int* class_token) {
  auto it = kx().entities.find(entity);
  if (it == kx().entities.end()) return false;
  *class_token = it->second.class_token;
  return true;
}
int new_int_list() {
  const int l = ++kx().next;
  sk().lists[l] = {};
  return l;
}
// Takes a number from the shared counter for something kept in another table, so that it cannot
// equal that of an entity, attribute or integer list.
int next_tag() { return ++kx().next; }
int face_surface(int face) {
  auto it = face_facts().surfaces.find(face);
  return it == face_facts().surfaces.end() ? 0 : it->second;
}
std::vector<int> contents(int entity) {
  auto it = kx().entities.find(entity);
  return it == kx().entities.end() ? std::vector<int>{} : it->second.contents;
}
int int_list_count() { return static_cast<int>(sk().lists.size()); }
// The pointer gives direct access to the stored values and holds until the list is deleted or the
// tables are reset.
std::vector<int>* int_list(int list) {
  auto it = sk().lists.find(list);
  return it == sk().lists.end() ? nullptr : &it->second;
}
bool list_append(int list, int value) {
  auto it = sk().lists.find(list);
  if (it == sk().lists.end()) return false;
  it->second.push_back(value);
  return true;
}
// Faces are subtype 2 and edges subtype 3 of type 70. The result is in ascending tag order because
// the owner's entities are kept in an ordered set.
std::vector<tag_t> owned(tag_t body, int subtype) {
  std::vector<tag_t> out;
  auto it = solids().owned.find(body);
  if (it == solids().owned.end()) return out;
  for (tag_t entity : it->second) {
    int type = 0, sub = 0;
    rm515(&entity, &type, &sub);
    if (type == 70 && sub == subtype) out.push_back(entity);
  }
  return out;
}
}  // namespace zjhost::kernel::detail

void idsoff(const int* face, int* surface, int* ifail) {
  *surface = 0;
  if (auto st = zjhost::enter("idsoff", *face)) {
    *ifail = *st;
    return;
  }
  // The failure test and the read belong together: ifail 0 implies that the iterator found an
  // entry, so it may be read only then.
  auto it = face_facts().surfaces.find(*face);
  *ifail = kx().entities.count(*face) == 0 || it == face_facts().surfaces.end() ? 1 : 0;
  if (*ifail == 0) *surface = it->second;
}

void enenty(const int* entity, int* class_token, int* ifail) {
  *class_token = 0;
  if (auto st = zjhost::enter("enenty", *entity)) {
    *ifail = *st;
    return;
  }
  *ifail = zjhost::kernel::detail::entity_class(*entity, class_token) ? 0 : 1;
}

namespace {
// Host tags are appended as integers to a list that must exist already. The result counts what was
// really added, so an unknown list or an injected status gives 0.
int append_owned(const char* name, tag_t body, int list, int subtype) {
  if (auto st = zjhost::enter(name, body, list)) return 0;
  int added = 0;
  for (tag_t t : zjhost::kernel::detail::owned(body, subtype))
    if (zjhost::kernel::detail::list_append(list, static_cast<int>(t))) ++added;
  return added;
}
}  // namespace
int PX_body_ask_faces(tag_t body, int list) { return append_owned("PX_body_ask_faces", body, list, 2); }
int PX_body_ask_edges(tag_t body, int list) { return append_owned("PX_body_ask_edges", body, list, 3); }
// Subtype alone is not enough: the entity must also have a recorded owner, so an edge not assigned
// to a body answers false.
logical ES_solid_is_a_edge(tag_t object) {
  if (auto st = zjhost::enter("ES_solid_is_a_edge", object)) return *st != 0;
  if (object == NULL_TAG || solids().owners.count(object) == 0) return false;
  int type = 0, sub = 0;
  rm515(&object, &type, &sub);
  return type == 70 && sub == 3;
}

// ---------------------------------------------------------------------------
// Kernel bodies of host solids, as the text form reads and writes them
// ---------------------------------------------------------------------------
namespace zjhost::kernel {
// A recorded body counts only while its kernel entity exists and is of class 0. A solid whose body
// was deleted therefore answers 0 here, although ES_solid_ask_body still gives the recorded tag.
int attached_body(tag_t solid) {
  auto it = solids().bodies.find(solid);
  if (it == solids().bodies.end()) return 0;
  const int body = static_cast<int>(it->second);
  auto e = kx().entities.find(body);
  return e != kx().entities.end() && e->second.class_token == 0 ? body : 0;
}
// The link is written to three tables because each is read by different routines:
// ES_solid_ask_body uses the first, pxlook the second, and es7010 the third.
void attach_body(tag_t solid, int body) {
  set_solid_body(solid, static_cast<tag_t>(body));
  set_body_solid(body, solid);
  set_kernel_tag(solid, body);
}
int face_surface_of(int face) { return detail::face_surface(face); }
std::vector<double> face_box_of(int face) { return detail::face_box(face); }
// Surfaces are collected first, since the body's faces cannot be listed once it is gone. They are
// dropped after the faces, without the check for use that KI_delent makes; a surface shared by two
// faces is listed twice, and its second drop does nothing. Erasing the solids entry ends the link
// from pxlook.
void discard_body(int body) {
  std::vector<int> surfaces;
  for (int face : body_faces(body))
    if (int s = detail::face_surface(face); s != 0) surfaces.push_back(s);
  drop_entity(body);
  for (int s : surfaces) drop_entity(s);
  kx().solids.erase(body);
}
}  // namespace zjhost::kernel

namespace {
std::map<tag_t, int>& entity_forms() {
  static auto* m = new std::map<tag_t, int>;
  return *m;
}
[[maybe_unused]] const bool kEntityFormsReset =
    (zjhost::register_reset_hook("kernel.entity forms", [] { entity_forms().clear(); }), true);
}  // namespace

void es_solid_set_entity_form(const tag_t* face, const int* form) {
  if (zjhost::enter_j("es_solid_set_entity_form", *face, *form)) return;
  entity_forms()[*face] = *form;
}
int zjhost::kernel::entity_form(tag_t face) {
  auto it = entity_forms().find(face);
  return it == entity_forms().end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Kernel faces of host solid faces, as the text form reads and writes them
// ---------------------------------------------------------------------------
int zjhost::kernel::kernel_face_of(tag_t host) {
  // The linked number must still name an existing entity of the face class. A solid linked by
  // attach_body leads to a body and so gives 0.
  auto it = board().kernel_tags.find(host);
  if (it == board().kernel_tags.end()) return 0;
  auto e = kx().entities.find(it->second);
  return e != kx().entities.end() && e->second.class_token == KI_CLASS_FACE ? it->second : 0;
}

// ---------------------------------------------------------------------------
// What a saved part keeps of the kernel beside the part: the entity form of solid
// faces, and the attributes and groups of the kernel entities the text form names
// (a solid's body and its faces by their place in the body, a solid face's own
// kernel face). Kernel edges are not carried, nor a group holding one.
// ---------------------------------------------------------------------------
namespace {
using SavedJson = zjhost::saved::json;
using zjhost::saved::BadValue;

bool is_solid_face(tag_t t) {
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
  return e != nullptr && e->type() == 70 && e->subtype() == 2;
}

SavedJson entity_form_value(tag_t face, const zjhost::saved::Codec&) {
  // An unset form is saved as null, while a form explicitly set to 0 is written, although
  // entity_form answers 0 for both.
  auto it = entity_forms().find(face);
  return it == entity_forms().end() ? SavedJson() : SavedJson(it->second);
}
// The value is read and the entity checked before anything is stored, so a refused entry changes
// nothing.
void read_entity_form(tag_t face, const SavedJson& v, const zjhost::saved::Codec&) {
  const int form = zjhost::saved::as_int(v, "entity_form");
  if (!is_solid_face(face)) throw BadValue("only a solid face (type 70, subtype 2) has an entity form");
  entity_forms()[face] = form;
}

// An entity's attributes by name, sorted: {name: [values], ...}, or a list of
// [name, [values]] pairs when a name is no plain text; null when it has none.
SavedJson attributes_value(int entity, const zjhost::saved::Codec& codec) {
  auto it = kx().entities.find(entity);
  if (it == kx().entities.end() || it->second.attributes.empty()) return nullptr;
  std::map<std::string, const std::vector<int>*> by_name;
  // Entities know their attributes by definition number only, so the definitions are walked to get
  // the names back.
  for (const auto& [name, def] : kx().definitions) {
    auto a = it->second.attributes.find(def);
    if (a != it->second.attributes.end()) by_name[name] = &kx().attributes[a->second].values;
  }
  // Both forms are built side by side, because only after the last name is it known whether all
  // are plain text and the object form can be used.
  SavedJson named = SavedJson::object(), pairs = SavedJson::array();
  bool plain = true;
  for (const auto& [name, values] : by_name) {
    SavedJson text = codec.text(name);
    plain = plain && text.is_string();
    named[name] = *values;
    pairs.push_back({std::move(text), *values});
  }
  return plain ? named : pairs;
}
using Attributes = std::vector<std::pair<std::string, std::vector<int>>>;
// In the object form the keys are the names themselves; in the pair form each name goes through
// the codec. The result is a plain list, so nothing in the kernel changes while the input is still
// being checked.
Attributes read_attributes(const SavedJson& v, const zjhost::saved::Codec& codec, const std::string& what) {
  Attributes out;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it)
      out.emplace_back(it.key(), zjhost::saved::as_ints(it.value(), 0, what + " " + it.key()));
    return out;
  }
  if (!v.is_array()) throw BadValue(what + " must be an object of attributes or a list of [name, values]");
  for (const SavedJson& a : v) {
    zjhost::saved::as_list(a, 2, what + " entry");
    out.emplace_back(codec.text(a[0]), zjhost::saved::as_ints(a[1], 0, what + " values"));
  }
  return out;
}
// Attributes named in the list are created or overwritten; others the entity already has stay as
// they are.
void put_attributes(int entity, const Attributes& attributes) {
  for (const auto& [name, values] : attributes) set_values(entity, definition_of(name), values);
}

// The place of a face in its body (from 1), 0 when it is none of the body's faces.
int face_number(const std::vector<int>& faces, int face) {
  // With faces 1002 and 1005, face 1005 is place 2, and an edge or another entity is 0. Places
  // start at 1 so that 0 is free for this answer.
  auto it = std::find(faces.begin(), faces.end(), face);
  return it == faces.end() ? 0 : static_cast<int>(it - faces.begin()) + 1;
}

// A kernel face a solid's body holds: written with that solid, not with a face.
bool in_a_solids_body(int face) {
  auto it = kx().entities.find(face);
  if (it == kx().entities.end() || it->second.owner == 0) return false;
  auto solid = kx().solids.find(it->second.owner);
  // The link must agree in both directions: the body names a solid, and that solid still names
  // this body. A body since replaced on its solid fails the test.
  if (solid == kx().solids.end() || zjhost::kernel::attached_body(solid->second) != it->second.owner) return false;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(solid->second);
  return e != nullptr && e->type() == 70;
}

// A solid with a kernel body is tried first, then a solid face. Parts without attributes are left
// out, and when nothing remains the answer is null instead of an empty object.
SavedJson kernel_attributes_value(tag_t t, const zjhost::saved::Codec& codec) {
  SavedJson out = SavedJson::object();
  if (const int body = zjhost::kernel::attached_body(t); body != 0) {
    if (SavedJson a = attributes_value(body, codec); !a.is_null()) out["body"] = std::move(a);
    const std::vector<int> faces = zjhost::kernel::body_faces(body);
    SavedJson face_attributes = SavedJson::array();
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (SavedJson a = attributes_value(faces[i], codec); !a.is_null())
        face_attributes.push_back({{"face", static_cast<int>(i) + 1}, {"attributes", std::move(a)}});
    if (!face_attributes.empty()) out["faces"] = std::move(face_attributes);
    SavedJson groups = SavedJson::array();
    for (int group : zjhost::kernel::detail::contents(body)) {
      auto g = kx().entities.find(group);
      if (g == kx().entities.end() || g->second.class_token != KI_CLASS_GROUP) continue;
      std::vector<int> members;
      // Faces are written by their place in the body, the form in which read_kernel_attributes
      // looks them up. This relies on body_faces giving the same order when the part is read.
      for (int m : g->second.contents) members.push_back(face_number(faces, m));
      if (std::count(members.begin(), members.end(), 0) != 0) continue;  // holds an edge
      SavedJson j = {{"faces", members}};
      if (SavedJson a = attributes_value(group, codec); !a.is_null()) j["attributes"] = std::move(a);
      groups.push_back(std::move(j));
    }
    if (!groups.empty()) out["groups"] = std::move(groups);
  } else if (is_solid_face(t)) {
    const int face = zjhost::kernel::kernel_face_of(t);
    // As the text form carries a solid face's own kernel face: one on a surface.
    if (face != 0 && !in_a_solids_body(face) &&
        zjhost::kernel::surface(zjhost::kernel::face_surface_of(face)) != nullptr)
      if (SavedJson a = attributes_value(face, codec); !a.is_null()) out["face"] = std::move(a);
  }
  return out.empty() ? SavedJson() : out;
}

void read_kernel_attributes(tag_t t, const SavedJson& v, const zjhost::saved::Codec& codec) {
  zjhost::saved::as_object(v, {"body", "faces", "groups", "face"}, "kernel_attributes");
  // The face form stands alone: the entity must be a solid face linked to a kernel face, and no
  // other member may be present.
  if (v.contains("face")) {
    const int face = is_solid_face(t) ? zjhost::kernel::kernel_face_of(t) : 0;
    if (face == 0) throw BadValue("face: only a solid face that stands for a kernel face has its attributes");
    if (v.size() != 1) throw BadValue("a solid face has no body, faces or groups");
    put_attributes(face, read_attributes(v["face"], codec, "face"));
    return;
  }
  const int body = zjhost::kernel::attached_body(t);
  if (body == 0) throw BadValue("only a solid with a kernel body has body attributes");
  const std::vector<int> faces = zjhost::kernel::body_faces(body);
  // Turns a saved place into a kernel face number. In a body of three faces, 1 to 3 are accepted,
  // while 0 and 4 are refused.
  auto need_face = [&faces](const SavedJson& n, const std::string& what) {
    const int i = zjhost::saved::as_int(n, what);
    if (i < 1 || static_cast<std::size_t>(i) > faces.size())
      throw BadValue(what + " must be a face of the body, 1 to " + std::to_string(faces.size()));
    return faces[static_cast<std::size_t>(i - 1)];
  };
  // Everything is read before the kernel is changed.
  const Attributes body_attributes = v.contains("body") ? read_attributes(v["body"], codec, "body") : Attributes{};
  std::vector<std::pair<int, Attributes>> face_attributes;
  if (v.contains("faces"))
    for (const SavedJson& f : zjhost::saved::as_list(v["faces"], 0, "faces")) {
      zjhost::saved::as_object(f, {"face", "attributes"}, "faces entry");
      face_attributes.emplace_back(need_face(f.value("face", SavedJson()), "face"),
                                   read_attributes(f.value("attributes", SavedJson()), codec, "face attributes"));
    }
  std::vector<std::pair<std::vector<int>, Attributes>> groups;
  if (v.contains("groups"))
    for (const SavedJson& g : zjhost::saved::as_list(v["groups"], 0, "groups")) {
      zjhost::saved::as_object(g, {"faces", "attributes"}, "group");
      std::vector<int> members;
      // Kept in a named object so that the list stays alive for the whole loop below, even if
      // as_list returns a reference to its argument.
      const SavedJson listed = g.value("faces", SavedJson());
      for (const SavedJson& n : zjhost::saved::as_list(listed, 0, "group faces"))
        members.push_back(need_face(n, "group face"));
      groups.emplace_back(std::move(members), g.contains("attributes")
                                                  ? read_attributes(g["attributes"], codec, "group attributes")
                                                  : Attributes{});
    }
  put_attributes(body, body_attributes);
  for (const auto& [face, attributes] : face_attributes) put_attributes(face, attributes);
  // Each saved group becomes a new entity at the end of the body's contents, on top of groups the
  // body may already have. Its members remain owned by the body.
  for (const auto& [members, attributes] : groups) {
    const int group = zjhost::kernel::add_entity(body, KI_CLASS_GROUP);
    for (int m : members) zjhost::kernel::add_member(group, m);
    put_attributes(group, attributes);
  }
}

// The operator && runs the second registration only if the first returned true, so
// kernel_attributes depends on entity_form having been registered.
[[maybe_unused]] const bool kKernelSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"entity_form", &entity_form_value, &read_entity_form}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"kernel_attributes", &kernel_attributes_value, &read_kernel_attributes});
}  // namespace
