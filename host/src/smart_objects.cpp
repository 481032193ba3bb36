// Smart objects of the host stand-in.
#include "zjhost/smart_objects.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "zjhost/part.h"
#include "zjhost/rm.h"

#include "zjhost/system.h"

namespace Orv {
// Both class ids are initialised before kRegistered further down, because dynamic initialisation
// within one source file runs from top to bottom. Keep them above it, since it passes them on when
// it sets the constructors.
OM::ClassId SO_parmsClassId = zjhost::register_host_class("Orv::SO_parms", "Orv::OM::TaggedObject");
OM::ClassId XFORM_dynamic_offset_parmsClassId =
    zjhost::register_host_class("Orv::XFORM_dynamic_offset_parms", "Orv::SO_parms");

SO_parms::~SO_parms() = default;
XFORM_dynamic_offset_parms::~XFORM_dynamic_offset_parms() = default;

// Converts no data: the call and the object's tag go to enter_j, and its result is not used.
void XFORM_dynamic_offset_parms::ConvertQJ6Data() {
  zjhost::enter_j("Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data", GetTag());
}
}  // namespace Orv

namespace {

// Maps a smart object's tag to the tag of its parameter object. The map is allocated on first use
// and never deleted, so it can be used by initialisers that run early and by code that runs during
// static destruction.
std::unordered_map<tag_t, tag_t>& parms_of() {
  static auto* m = new std::unordered_map<tag_t, tag_t>;
  return *m;
}

// Side tables for geometry, keyed by tag. Parents are keyed by object and mode together, so one
// object can have a different list for each mode; that table is a std::map because std::pair has
// no standard hash.
struct Geometry {
  std::unordered_map<tag_t, zjhost::so::Direction> directions;
  std::unordered_map<tag_t, zjhost::so::Csys> csys;
  std::unordered_map<tag_t, std::vector<double>> matrices;
  std::map<std::pair<tag_t, int>, std::vector<tag_t>> parents;
};
Geometry& geometry() {
  static auto* g = new Geometry;
  return *g;
}
std::unordered_map<tag_t, std::vector<tag_t>>& associations() {
  static auto* m = new std::unordered_map<tag_t, std::vector<tag_t>>;
  return *m;
}

// Assigning a fresh Geometry empties its four tables at once. Pointers obtained earlier from
// find_direction or find_csys are invalid afterwards.
void reset_smart_objects() {
  parms_of().clear();
  associations().clear();
  geometry() = Geometry();
}

// Record code of a point's coordinates.
constexpr int kPointCoordinates = 0xC0C1060;

// Builds the object in storage the caller supplies, which must hold at least the size registered
// with this function in kRegistered. Null storage gives null.
Orv::OM::Object* create_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::SO_parms;
}
Orv::OM::Object* create_offset_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::XFORM_dynamic_offset_parms;
}

// The comma expression exists for its side effects during static initialisation; the value is
// always true and nothing needs to read it.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("smart_objects", &reset_smart_objects),
     zjhost::set_host_class_constructor(Orv::SO_parmsClassId, &create_parms, sizeof(Orv::SO_parms)),
     zjhost::set_host_class_constructor(Orv::XFORM_dynamic_offset_parmsClassId, &create_offset_parms,
                                        sizeof(Orv::XFORM_dynamic_offset_parms)),
     true);

}  // namespace

// Null can mean that enter supplied a result, that no parameters are recorded, or that the
// recorded tag no longer leads to an SO_parms.
Orv::SO_parms* SO_ask_parms(tag_t smart_object) {
  if (zjhost::enter("SO_ask_parms", smart_object)) return nullptr;
  auto it = parms_of().find(smart_object);
  if (it == parms_of().end()) return nullptr;
  return dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(it->second));
}

namespace zjhost::so {

void set_parms(tag_t smart_object, tag_t parms) {
  if (parms == NULL_TAG) {
    parms_of().erase(smart_object);
    return;
  }
  // The check comes before the store, so a rejected tag leaves an earlier entry for this smart
  // object in place.
  if (dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(parms)) == nullptr) {
    misuse(kStrictBadArgument, "set_parms: tag %u is no smart-object parameter object", parms);
    return;
  }
  parms_of()[smart_object] = parms;
}

}  // namespace zjhost::so

Orv::OM::ClassId POINT_ClassId = zjhost::register_host_class("POINT", "Orv::RM_entity");
Orv::OM::ClassId POINT_two_curves_parmsClassId = zjhost::register_host_class("POINT_two_curves_parms", "Orv::SO_parms");

logical SO_is_so(tag_t object) {
  // A value supplied by enter takes precedence over the table, and any nonzero one counts as true.
  if (auto st = zjhost::enter("SO_is_so", object)) return *st != 0;
  return parms_of().count(object) != 0;
}

void SO_filter_associativities(tag_t smart_object, tag_t view, SO_filter_t filter, void* data) {
  if (zjhost::enter("SO_filter_associativities", smart_object, view)) return;
  auto it = associations().find(smart_object);
  if (it == associations().end() || filter == nullptr) return;
  // The filter's answers overwrite the stored list, so the next call starts from them. With {5, 7}
  // and a filter turning 7 into 0, the list becomes {5, 0}: its length stays the same. The filter
  // must not replace this object's list while the loop runs.
  for (tag_t& t : it->second) t = filter(t, data);
}

namespace zjhost::so {
void set_associativities(tag_t smart_object, std::vector<tag_t> objects) {
  associations()[smart_object] = std::move(objects);
}
std::vector<tag_t> associativities(tag_t smart_object) {
  auto it = associations().find(smart_object);
  return it == associations().end() ? std::vector<tag_t>{} : it->second;
}
}  // namespace zjhost::so

// For v = (3, 0, 4) and tolerance 0.001, the magnitude is 5 and the unit vector (0.6, 0, 0.8). A
// length at or below the tolerance gives a zero vector, though the true length is still reported.
// A tolerance of zero or more keeps the division away from a zero length.
void VEC3_unitize(const double v[3], double tolerance, double* magnitude, double unit[3]) {
  const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (magnitude != nullptr) *magnitude = m;
  for (int i = 0; i < 3; ++i) unit[i] = m > tolerance ? v[i] / m : 0.0;
}

// The tagged object carries no geometry itself; point and vector go into the directions table
// under its tag, where find_direction reads them. The vector is stored as given, without being
// unitized.
tag_t DIRR_create_doubles(tag_t part, int option, const double point[3], const double direction[3]) {
  if (auto st = zjhost::enter("DIRR_create_doubles", part, option)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::DIRR", "Orv::OM::TaggedObject");
  tag_t tag = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  zjhost::so::Direction d;
  d.part = part;
  d.option = option;
  // The size is taken from the member because the array parameter is really a pointer, whose
  // sizeof would be that of a pointer.
  std::memcpy(d.point, point, sizeof d.point);
  std::memcpy(d.vector, direction, sizeof d.vector);
  geometry().directions[tag] = d;
  return tag;
}

tag_t ES_create_point_condemned(const double xyz[3]) {
  if (auto st = zjhost::enter("ES_create_point_condemned")) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_create_point_condemned: no work part");
    return NULL_TAG;
  }
  tag_t point = zjhost::rm::create_entity(rm_part, RM_TYPE_POINT, 0, RM_STATE_CONDEMNED);
  zjhost::rm::Record r;
  // The coordinates form one record of three real elements, in the order x, y, z.
  for (int i = 0; i < 3; ++i) r.elements.push_back(zjhost::rm::Element::Real(xyz[i]));
  zjhost::rm::add_record(point, kPointCoordinates, std::move(r));
  return point;
}

tag_t ES_create_csys(const double origin[3], const double matrix[9]) {
  if (auto st = zjhost::enter("ES_create_csys")) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_create_csys: no work part");
    return NULL_TAG;
  }
  tag_t csys = zjhost::rm::create_entity(rm_part, RM_TYPE_COORDINATE_SYSTEM, 0);
  zjhost::so::Csys c;
  std::memcpy(c.origin, origin, sizeof c.origin);
  std::memcpy(c.matrix, matrix, sizeof c.matrix);
  // Unlike a point's coordinates, origin and matrix are not added as a record but kept in the side
  // table that find_csys reads.
  geometry().csys[csys] = c;
  return csys;
}

void ES_ask_elements_of_matrix(tag_t matrix, double elements[9]) {
  if (zjhost::enter("ES_ask_elements_of_matrix", matrix)) return;
  auto it = geometry().matrices.find(matrix);
  if (it == geometry().matrices.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_ask_elements_of_matrix: tag %u is no matrix", matrix);
    // An unknown tag still gives defined output, nine zeros; when enter ends the call earlier, the
    // elements are left untouched.
    for (int i = 0; i < 9; ++i) elements[i] = 0.0;
    return;
  }
  // Nine elements are certain here, as set_matrix is the table's only writer and stores exactly
  // nine.
  for (int i = 0; i < 9; ++i) elements[i] = it->second[static_cast<std::size_t>(i)];
}

void SO_ask_parents(tag_t smart_object, int mode, int* count, tag_t** parents) {
  *count = 0;
  *parents = nullptr;
  // Both outputs are cleared before this point, so each early return leaves a count of 0 and a
  // null array.
  if (zjhost::enter("SO_ask_parents", smart_object, mode)) return;
  auto it = geometry().parents.find({smart_object, mode});
  if (it == geometry().parents.end() || it->second.empty()) return;
  *parents = static_cast<tag_t*>(SM_alloc(it->second.size() * sizeof(tag_t)));
  if (*parents == nullptr) return;
  // The caller gets a copy, so a later set_parents does not change an array already given out.
  std::memcpy(*parents, it->second.data(), it->second.size() * sizeof(tag_t));
  *count = static_cast<int>(it->second.size());
}

namespace zjhost::so {

// The pointer leads into the table itself. It survives later insertions, since unordered_map keeps
// its elements in place when it rehashes, but not a reset.
const Direction* find_direction(tag_t direction) {
  auto it = geometry().directions.find(direction);
  return it == geometry().directions.end() ? nullptr : &it->second;
}
const Csys* find_csys(tag_t csys) {
  auto it = geometry().csys.find(csys);
  return it == geometry().csys.end() ? nullptr : &it->second;
}
void set_matrix(tag_t matrix, const double elements[9]) {
  geometry().matrices[matrix] = std::vector<double>(elements, elements + 9);
}
// Replaces the list for this mode only; lists under the object's other modes stay.
void set_parents(tag_t smart_object, int mode, std::vector<tag_t> parents) {
  geometry().parents[{smart_object, mode}] = std::move(parents);
}

}  // namespace zjhost::so
