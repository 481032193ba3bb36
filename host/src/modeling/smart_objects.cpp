// Smart objects of the host stand-in.
#include "system/hand_out.h"
#include "zjhost/smart_objects.h"
#include "zjhost/evaluators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "zjhost/expressions.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

#include "zjhost/system.h"
#include "zjhost/views.h"
#include "modeling_saved.h"

namespace {
// What the associative objects were made of (defined with them, below).
std::map<tag_t, zjhost::so::MadeOf>& made();
}  // namespace

namespace Orv {
// The parent class is named by string, and initializers within one source file run from top to
// bottom. Orv::SO_parms is therefore registered before XFORM_dynamic_offset_parms names it as its
// parent, and the hooks further down find both ids set. Keep a parent above its subclasses when
// adding one.
OM::ClassId SO_parmsClassId = zjhost::register_host_class("Orv::SO_parms", "Orv::OM::TaggedObject");
OM::ClassId XFORM_dynamic_offset_parmsClassId =
    zjhost::register_host_class("Orv::XFORM_dynamic_offset_parms", "Orv::SO_parms");

SO_parms::~SO_parms() = default;
XFORM_dynamic_offset_parms::~XFORM_dynamic_offset_parms() = default;

void XFORM_dynamic_offset_parms::ConvertQJ6Data() {
  zjhost::enter_j("Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data", GetTag());
}
}  // namespace Orv

namespace {

// A value per tag, held in a vector indexed by tag: tags are small dense integers
// (the index of the object's slot), so a look-up is one indexed load however many
// objects the session holds, where a hashed map costs a cache miss or two once it
// outgrows the cache. A tag never set reads as the zero value.
//
// A table that grows covers at once every tag the tables of this file have met (the
// tags of new parameter objects among them, the newest objects of the session), so
// that it is copied a few times a session rather than once per doubling of the tags
// met: each reallocation of a large block costs the allocator a sweep of its freed
// small blocks.
std::size_t& tags_met() {
  static std::size_t n = 0;  // one more than the largest tag met since the last reset
  return n;
}
// The tag is widened to size_t before one is added, so with a 64-bit size_t the largest tag does
// not wrap to zero.
void meet_tag(tag_t tag) { tags_met() = std::max(tags_met(), std::size_t{tag} + 1); }

template <class T>
class TagValues {
 public:
  T get(tag_t tag) const { return tag < values_.size() ? values_[tag] : T{}; }
  void set(tag_t tag, T value) {
    if (tag >= values_.size()) {
      // A tag beyond the end already reads as the zero value, so storing zero there would only
      // grow the table for nothing. Clearing an option or a parameter link on an object never met
      // thus costs no memory.
      if (value == T{}) return;
      meet_tag(tag);
      // The new size covers the largest tag met by any table here, and at least doubles the old
      // size. With tags_met() at 1000, an empty table asked to set tag 40 grows to 1000 at once.
      // Setting tag 1500 next raises tags_met() to 1501, and the table grows to 2000, the larger
      // of 1501 and twice 1000.
      values_.resize(std::max(tags_met(), 2 * values_.size()), T{});
    }
    values_[tag] = value;
  }
  // Swapping with an empty vector gives the block back, where vector::clear would keep the
  // capacity of the largest session so far.
  void clear() { std::vector<T>().swap(values_); }

 private:
  std::vector<T> values_;
};

// The parameters of smart objects whose class keeps them in no cell of its own
// (0: none).
TagValues<tag_t>& parms_of() {
  // Built at the first call, so load-time initializers may use it whatever their order, and never
  // deleted, so code that runs at exit still finds it. The other table accessors below follow the
  // same pattern.
  static auto* m = new TagValues<tag_t>;
  return *m;
}

// Values of smart objects that are held beside the objects, keyed by tag. The csys map also holds
// the frames of transformations, which make_csys_entity stores under the transformation's tag. The
// parents map is keyed by object and mode together, so one object may have a different list of
// parents for each mode.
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

// The count of tags goes back to zero together with the tables it sizes; left high, it would make
// the first entry of the next session allocate a table as large as the last one. The facts, dumb
// states, transforms and made-of records are cleared by hooks of their own, so a new table needs
// either a line here or its own hook.
void reset_smart_objects() {
  tags_met() = 0;
  parms_of().clear();
  associations().clear();
  geometry() = Geometry();
}

// Record code of a point's coordinates.
constexpr int kPointCoordinates = 0xC0C1060;

// The object is built in storage supplied by the caller, so nothing is allocated here and null
// storage gives null. The size registered beside this function must be that of the very class it
// constructs.
Orv::OM::Object* create_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::SO_parms;
}
Orv::OM::Object* create_offset_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::XFORM_dynamic_offset_parms;
}

// The comma expression runs the registrations while the file loads and ends in true merely to give
// the constant a value. It reads the two class ids, so it must stay below their definitions.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("smart_objects", &reset_smart_objects),
     zjhost::set_host_class_constructor(Orv::SO_parmsClassId, &create_parms, sizeof(Orv::SO_parms)),
     zjhost::set_host_class_constructor(Orv::XFORM_dynamic_offset_parmsClassId, &create_offset_parms,
                                        sizeof(Orv::XFORM_dynamic_offset_parms)),
     true);

// Known from the load on, so that a part in the text form holding such objects reads back.
[[maybe_unused]] const Orv::OM::ClassId kDirectionClass =
    zjhost::register_host_class("Orv::DIRR", "Orv::OM::TaggedObject");
}  // namespace

// Parameters live in one of two places: an attribute cell of the object when its class has one
// registered, otherwise the parms_of() table. The cell decides alone, so an empty cell does not
// fall through to the table. A linked object that is no SO_parms comes back as null through the
// dynamic_cast.
Orv::SO_parms* SO_ask_parms(tag_t smart_object) {
  // A result that tests true from enter ends the call before any table is read. Functions that
  // return a number or a bool hand back the value it holds, as SO_is_so and SO_ask_update_option
  // do.
  if (zjhost::enter("SO_ask_parms", smart_object)) return nullptr;
  if (const Orv::OM::AttributeId* cell = zjhost::so::parms_cell_of(smart_object)) {
    // This object cannot be null, because parms_cell_of finds a cell only after it has found the
    // object and its class.
    Orv::OM::Object* o = zjhost::object_of_tag(smart_object);
    return dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(OM_ask_tag(o, *cell)));
  }
  const tag_t parms = parms_of().get(smart_object);
  if (parms == NULL_TAG) return nullptr;
  return dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(parms));
}

namespace zjhost::so {

// Chooses between cell and table exactly as SO_ask_parms does; the two must agree, or parameters
// set here would not be found there. It changes the link alone and deletes no former parameter
// object, which is left to SO_delete_parms and SO_replace_parms.
void set_parms(tag_t smart_object, tag_t parms) {
  if (const Orv::OM::AttributeId* cell = parms_cell_of(smart_object)) {
    Orv::OM::Object* o = zjhost::object_of_tag(smart_object);
    // Clearing removes the attribute rather than storing a zero tag in it.
    if (parms == NULL_TAG)
      OM_remove_opt_att(o, *cell);
    else
      OM_set_tag(o, *cell, parms);
    return;
  }
  if (parms == NULL_TAG) {
    parms_of().set(smart_object, NULL_TAG);
    return;
  }
  // The table branch accepts parameter objects only, and a refused tag leaves the former link in
  // place. The cell branch above makes no such check.
  if (dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(parms)) == nullptr) {
    misuse(kStrictBadArgument, "set_parms: tag %u is no smart-object parameter object", parms);
    return;
  }
  // This has to come before the set, which sizes a growing table by the tags met. For object 10
  // with parameters 11, an empty table grows to 12 entries instead of 11 and so already covers the
  // parameter object's own tag.
  meet_tag(parms);
  parms_of().set(smart_object, parms);
}

}  // namespace zjhost::so

Orv::OM::ClassId POINT_ClassId = zjhost::register_host_class("POINT", "Orv::RM_entity");
Orv::OM::ClassId POINT_two_curves_parmsClassId = zjhost::register_host_class("POINT_two_curves_parms", "Orv::SO_parms");

// Three kinds count as smart objects: one whose class has a parameter cell and whose cell is
// filled, a scalar, and one with parameters in the table. An object with an empty cell is answered
// false at once, without the later tests.
logical SO_is_so(tag_t object) {
  if (auto st = zjhost::enter("SO_is_so", object)) return *st != 0;
  if (const Orv::OM::AttributeId* cell = zjhost::so::parms_cell_of(object))
    return OM_ask_tag(zjhost::object_of_tag(object), *cell) != NULL_TAG;
  // Scalars are smart objects of their own kind.
  static const Orv::OM::ClassId scalar = zjhost::register_host_class("Orv::SCALAR", "Orv::OM::TaggedObject");
  if (const Orv::OM::Object* o = zjhost::object_of_tag(object); o != nullptr && o->GetClassId() == scalar) return true;
  return parms_of().get(object) != NULL_TAG;
}

void SO_filter_associativities(tag_t smart_object, tag_t view, SO_filter_t filter, void* data) {
  if (zjhost::enter("SO_filter_associativities", smart_object, view)) return;
  auto it = associations().find(smart_object);
  if (it == associations().end() || filter == nullptr) return;
  // The filter's answer replaces each entry in place, so the list keeps its length and order, and
  // a NULL_TAG answer stays in it as an entry. The loop walks the stored list by reference, so the
  // filter must not set the associativities of this same object meanwhile.
  for (tag_t& t : it->second) t = filter(t, data);
}

namespace zjhost::so {
void set_associativities(tag_t smart_object, std::vector<tag_t> objects) {
  associations()[smart_object] = std::move(objects);
}
// Returns a copy, so a caller may change the associations while walking it. An object without a
// record and one with an empty list look the same.
std::vector<tag_t> associativities(tag_t smart_object) {
  auto it = associations().find(smart_object);
  return it == associations().end() ? std::vector<tag_t>{} : it->second;
}
}  // namespace zjhost::so

// The magnitude is the true length even when the vector is too short to unitize, in which case the
// unit vector is zero. The comparison is strict, so with a tolerance of 0 a zero vector gives
// zeros instead of a division by zero. For (0, 3, 4) the magnitude is 5 and the unit vector (0,
// 0.6, 0.8). The result may overwrite the input, since the length is taken first.
void VEC3_unitize(const double v[3], double tolerance, double* magnitude, double unit[3]) {
  const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (magnitude != nullptr) *magnitude = m;
  for (int i = 0; i < 3; ++i) unit[i] = m > tolerance ? v[i] / m : 0.0;
}

bool VEC3_is_parallel(const double a[3], const double b[3], double tolerance) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // The length of the cross product is la times lb times the sine of the angle, so the tolerance
  // bounds that sine, whatever the lengths, without a division. Opposite vectors count as
  // parallel, and so does a zero vector with anything, because both sides are then 0.
  return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) <= tolerance * la * lb;
}

// Measures the turn from one vector to the other about the axis, counter-clockwise as seen against
// it, as a value from zero up to a full turn. From (1, 0, 0) to (0, -1, 0) about (0, 0, 1) the
// sine term is -1 and the cosine term 0, so atan2 gives minus a quarter turn and the result is
// three quarters of a turn. A zero axis gives 0.
double VEC3_angle_between(const double from[3], const double to[3], const double axis[3]) {
  double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (n == 0.0) return 0.0;
  const double z[3] = {axis[0] / n, axis[1] / n, axis[2] / n};
  auto cross = [](const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  double c[3];
  cross(from, to, c);
  // Both terms describe the vectors as projected on the plane square to the axis: the triple
  // product ignores parts along z, and subtracting the product of the z parts removes them from
  // the dot product. Both carry the same factor of the projected lengths, so atan2 needs no unit
  // vectors.
  double angle = std::atan2(dot(c, z), dot(from, to) - dot(from, z) * dot(to, z));
  const double two_pi = 2.0 * std::acos(-1.0);
  return angle < 0.0 ? angle + two_pi : angle;
}

// The direction's values go into the geometry() table and not onto the object, which carries no
// parameters. The vector is kept as given, not unitized, so a reader that needs unit length has to
// see to it. The object itself is handed to adopt_object together with its ownership.
tag_t DIRR_create_doubles(tag_t part, int option, const double point[3], const double direction[3]) {
  if (auto st = zjhost::enter("DIRR_create_doubles", part, option)) return NULL_TAG;
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::DIRR", "Orv::OM::TaggedObject");
  tag_t tag = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  zjhost::so::Direction d;
  d.part = part;
  d.option = option;
  std::memcpy(d.point, point, sizeof d.point);
  std::memcpy(d.vector, direction, sizeof d.vector);
  geometry().directions[tag] = d;
  return tag;
}

namespace {
// A condemned point of the part at the position; 0 (a misuse) without a part.
tag_t condemned_point(const char* fn, tag_t part, const double xyz[3], int state = RM_STATE_CONDEMNED) {
  // The part is resolved before anything is created, so a call without one leaves no half-made
  // point behind.
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: no part", fn);
    return NULL_TAG;
  }
  tag_t point = zjhost::rm::create_entity(rm_part, RM_TYPE_POINT, 0, state);
  // The coordinates are one record of three reals in the order x, y, z, which is the layout
  // ES_ask_coordinates_of_point reads back. The state passed in is the sole difference between
  // ES_create_point and the condemned variants.
  zjhost::rm::Record r;
  for (int i = 0; i < 3; ++i) r.elements.push_back(zjhost::rm::Element::Real(xyz[i]));
  zjhost::rm::add_record(point, kPointCoordinates, std::move(r));
  return point;
}
}  // namespace

tag_t ES_create_point_condemned(const double xyz[3]) {
  if (auto st = zjhost::enter("ES_create_point_condemned")) return NULL_TAG;
  return condemned_point("ES_create_point_condemned", zjhost::work_part(), xyz);
}

tag_t ES_create_point(const double xyz[3]) {
  if (zjhost::enter_j("ES_create_point", xyz[0], xyz[1], xyz[2])) return NULL_TAG;
  return condemned_point("ES_create_point", zjhost::work_part(), xyz, RM_STATE_ALIVE);
}

tag_t ES_create_point_in_part_condemn(tag_t part, const double xyz[3]) {
  if (auto st = zjhost::enter_j("ES_create_point_in_part_condemn", part, xyz[0], xyz[1], xyz[2])) return NULL_TAG;
  return condemned_point("ES_create_point_in_part_condemn", part, xyz);
}

void POINT_set_coordinates(tag_t point, const double xyz[3]) {
  zjhost::enter_j("POINT_set_coordinates", point, xyz[0], xyz[1], xyz[2]);
}

void ES_ask_coordinates_of_point(tag_t point, double xyz[3]) {
  // Zeroed before anything else, so the caller reads (0, 0, 0) on each early return below.
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  if (zjhost::enter("ES_ask_coordinates_of_point", point)) return;
  // A point on a face at two parameter scalars lies at (u, v, 0).
  if (auto it = made().find(point); it != made().end() && it->second.maker == "POINT_create_on_surface") {
    // POINT_create_on_surface lists face, u and v in that order, hence indexes 1 and 2. The count
    // is tested because made-of data read from a saved part may hold any number of tags; with
    // another count the point stays at zero.
    if (it->second.tags.size() == 3) {
      xyz[0] = SCALAR_ask_double(it->second.tags[1]);
      xyz[1] = SCALAR_ask_double(it->second.tags[2]);
    }
    return;
  }
  if (zjhost::rm::find_entity(point) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_ask_coordinates_of_point: tag %u is no entity", point);
    return;
  }
  // Just the first coordinate record counts, because of the break. A missing element, or one that
  // is not a real, leaves its coordinate at 0.
  for (const zjhost::rm::Record& r : zjhost::rm::records(point, kPointCoordinates)) {
    for (std::size_t i = 0; i < 3 && i < r.elements.size(); ++i)
      if (r.elements[i].kind() == zjhost::rm::Kind::Real) xyz[i] = r.elements[i].as_real();
    break;
  }
}

void SO_ask_children(tag_t smart_object, int mode, int* count, tag_t** children) {
  *count = 0;
  *children = nullptr;
  if (zjhost::enter("SO_ask_children", smart_object, mode)) return;
  // The children are the objects that have the smart object among their parents (any mode).
  std::vector<tag_t> out;
  for (const auto& [key, parents] : geometry().parents)
    if (std::find(parents.begin(), parents.end(), smart_object) != parents.end()) out.push_back(key.first);
  // One object may list the same parent under several modes and is then found once per mode.
  // Sorting brings the repeats together for unique, so 7, 7, 9 becomes 7, 9 and the caller gets
  // ascending tags.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.empty()) return;
  zjhost::detail::hand_out(out, count, children);
}

tag_t ES_create_csys(const double origin[3], const double matrix[9]) {
  if (auto st = zjhost::enter("ES_create_csys")) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_create_csys: no work part");
    return NULL_TAG;
  }
  // The entity carries no frame of its own here: origin and matrix are copied to the geometry()
  // table under its tag, where find_csys and v6062 look them up.
  tag_t csys = zjhost::rm::create_entity(rm_part, RM_TYPE_COORDINATE_SYSTEM, 0);
  zjhost::so::Csys c;
  std::memcpy(c.origin, origin, sizeof c.origin);
  std::memcpy(c.matrix, matrix, sizeof c.matrix);
  geometry().csys[csys] = c;
  return csys;
}

void ES_ask_elements_of_matrix(tag_t matrix, double elements[9]) {
  if (zjhost::enter("ES_ask_elements_of_matrix", matrix)) return;
  auto it = geometry().matrices.find(matrix);
  if (it == geometry().matrices.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_ask_elements_of_matrix: tag %u is no matrix", matrix);
    for (int i = 0; i < 9; ++i) elements[i] = 0.0;
    return;
  }
  // The index stays in range because set_matrix, which fills this table, stores exactly nine
  // values. The order is the one they were given in.
  for (int i = 0; i < 9; ++i) elements[i] = it->second[static_cast<std::size_t>(i)];
}

void SO_ask_parents(tag_t smart_object, int mode, int* count, tag_t** parents) {
  *count = 0;
  *parents = nullptr;
  if (zjhost::enter("SO_ask_parents", smart_object, mode)) return;
  // The mode must match exactly here, while SO_ask_children looks through the lists of all modes.
  // An empty list is answered like a missing one, with count 0 and a null array.
  auto it = geometry().parents.find({smart_object, mode});
  if (it == geometry().parents.end() || it->second.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, parents);
}

namespace zjhost::so {

// The pointer leads into the table. It survives the adding of other directions, because an
// unordered_map does not move its elements, but not a reset, which replaces the whole table. The
// same holds for find_csys.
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
// Replaces the whole list for this object and mode and leaves its lists for other modes alone.
void set_parents(tag_t smart_object, int mode, std::vector<tag_t> parents) {
  geometry().parents[{smart_object, mode}] = std::move(parents);
}

}  // namespace zjhost::so

// ---------------------------------------------------------------------------
// Parameters, options, extracts and the point and direction parameters routing uses
// ---------------------------------------------------------------------------
namespace {

// The cells are filled by load-time initializers, which run once per process, so clearing them at
// a reset would send the parameters of points and directions to the wrong place from then on. The
// remaining members belong to the session and are cleared by the hook below.
struct SoFacts {
  std::vector<std::pair<Orv::OM::ClassId, const Orv::OM::AttributeId*>> cells;  // kept over resets
  std::unordered_map<tag_t, bool> ip_so;
  std::unordered_map<tag_t, tag_t> extracts;
  std::unordered_map<tag_t, std::pair<bool, bool>> xforms;  // fully loaded, dumb
  TagValues<int> update, visibility;  // 0 when never set
};
SoFacts& facts() {
  static auto* f = new SoFacts;
  return *f;
}
[[maybe_unused]] const bool kFactsReset = (zjhost::register_reset_hook("smart object facts", [] {
                                             SoFacts& f = facts();
                                             f.ip_so.clear();
                                             f.extracts.clear();
                                             f.xforms.clear();
                                             f.update.clear();
                                             f.visibility.clear();
                                           }),
                                           true);

Orv::OM::Object* create_bcurve_parms(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::BCURVE_fixed_length_parms;
}

// A new smart point in the part of `owner` (the work part when it has none) with
// fresh parameters of the class.
// Points made here are objects of class "POINT" that keep their parameters in a
// cell of their own.
class PointObject : public Orv::OM::TaggedObject {
 public:
  // make_point attaches an entity under this object's own tag, so the entity has to go with the
  // object, or it would stay registered for a tag whose object is gone. GetTag still works here
  // because the base part is destroyed after this body.
  ~PointObject() override { zjhost::rm::forget_entity(GetTag()); }
};
Orv::OM::Object* create_point_object(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) PointObject;
}

// Picks the part of the owner or else the work part, creates the point, attaches an entity under
// the same tag and links fresh parameters. The parms output is set just before the successful
// return, so callers can test it alone: when it is null, the returned tag is NULL_TAG too.
tag_t make_point(tag_t owner, Orv::OM::ClassId parms_class, Orv::OM::Object** parms) {
  *parms = nullptr;
  tag_t part = PART_ask_part_of_object(owner);
  if (part == NULL_TAG) part = CONTEXT_ask_work_part();
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) return NULL_TAG;
  Orv::OM::Object* made = OM_create_object(POINT_ClassId);
  if (made == nullptr) return NULL_TAG;
  tag_t point = made->GetTag();
  // The object already has its tag from OM_create_object, so the entity is attached to that tag
  // instead of being created with one of its own. One tag then serves both the object and the
  // entity look-ups.
  zjhost::rm::attach_entity(point, rm_part, RM_TYPE_POINT, 0);
  Orv::OM::Object* p = OM_create_object(parms_class);
  if (p == nullptr) return NULL_TAG;
  zjhost::so::set_parms(point, p->GetTag());
  *parms = p;
  return point;
}

}  // namespace

namespace Orv {
OM::ClassId XFORM_ClassId = zjhost::register_host_class("XFORM", "Orv::OM::TaggedObject");
OM::ClassId DIRR_ClassId = zjhost::register_host_class("Orv::DIRR", "Orv::OM::TaggedObject");
OM::ClassId POINT_at_route_pos_parmsClassId = zjhost::register_host_class("POINT_at_route_pos_parms", "Orv::SO_parms");
OM::ClassId POINT_on_curve_parmsClassId = zjhost::register_host_class("POINT_on_curve_parms", "Orv::SO_parms");
OM::ClassId POINT_center_of_conic_parmsClassId =
    zjhost::register_host_class("POINT_center_of_conic_parms", "Orv::SO_parms");
OM::ClassId POINT_extract_parmsClassId = zjhost::register_host_class("POINT_extract_parms", "Orv::SO_parms");
OM::ClassId DIRR_from_port_align_parmsClassId =
    zjhost::register_host_class("DIRR_from_port_align_parms", "Orv::SO_parms");
OM::ClassId BCURVE_fixed_length_parmsClassId =
    zjhost::register_host_class("BCURVE_fixed_length_parms", "Orv::SO_parms");
OM::AttributeId PointParms::parmsAttId = zjhost::attribute_id("POINT", "parms", true);
// The ids below are shared by the different kinds of point parameters, and DIRR_create_extract
// uses base and xform for a direction as well. Which kind a parameter object is shows in its
// class, not in the attributes it holds, so test the class before reading one.
OM::AttributeId PointParms::routeAttId = zjhost::attribute_id("POINT_parms", "route", true);
OM::AttributeId PointParms::curveAttId = zjhost::attribute_id("POINT_parms", "curve", true);
OM::AttributeId PointParms::baseAttId = zjhost::attribute_id("POINT_parms", "base", true);
OM::AttributeId PointParms::xformAttId = zjhost::attribute_id("POINT_parms", "xform", true);
OM::AttributeId DirrParms::parmsAttId = zjhost::attribute_id("Orv::DIRR", "parms", true);
OM::AttributeId DirrParms::portAttId = zjhost::attribute_id("DIRR_from_port_align_parms", "port", true);
OM::AttributeId DirrParms::flipAttId = zjhost::attribute_id("DIRR_from_port_align_parms", "flip", true);
OM::AttributeId BCURVE_fixed_length_parms::pointsAttId = zjhost::attribute_id("BCURVE_fixed_length_parms", "points", true);
OM::AttributeId BCURVE_fixed_length_parms::directionsAttId =
    zjhost::attribute_id("BCURVE_fixed_length_parms", "directions", true);
OM::AttributeId BCURVE_fixed_length_parms::secondAttId = zjhost::attribute_id("BCURVE_fixed_length_parms", "second", true);
OM::AttributeId BCURVE_fixed_length_parms::thirdAttId = zjhost::attribute_id("BCURVE_fixed_length_parms", "third", true);

namespace {
// From here on directions and points keep their parameters in their own parms attribute, and
// objects of other classes use the parms_of() table. The cells are registered by address, so the
// attribute ids must be static members that live as long as the process.
[[maybe_unused]] const bool kBcurveParms =
    (zjhost::set_host_class_constructor(BCURVE_fixed_length_parmsClassId, &create_bcurve_parms,
                                        sizeof(BCURVE_fixed_length_parms)),
     zjhost::so::set_parms_cell(DIRR_ClassId, &DirrParms::parmsAttId),
     zjhost::so::set_parms_cell(POINT_ClassId, &PointParms::parmsAttId),
     zjhost::set_host_class_constructor(POINT_ClassId, &create_point_object, sizeof(PointObject)),
     true);

// Reads one element of an integer array and gives 0 when the attribute is absent, has another type
// or is too short. The index must not be negative, which AskEndDirection checks before it calls.
int elem_int(const OM::Object* o, const OM::AttributeId& att, int i) {
  auto it = o->attributes_.find(att.id);
  if (it == o->attributes_.end()) return 0;
  const auto* v = std::get_if<std::vector<int>>(&it->second);
  return v != nullptr && i < static_cast<int>(v->size()) ? (*v)[static_cast<std::size_t>(i)] : 0;
}
}  // namespace

BCURVE_fixed_length_parms::~BCURVE_fixed_length_parms() = default;

OM::AttributeId BCURVE_fixed_length_parms::thruPointsAttId =
    zjhost::attribute_id("BCURVE_fixed_length_parms", "thru_points", true);
OM::AttributeId BCURVE_fixed_length_parms::fixedLengthAttId =
    zjhost::attribute_id("BCURVE_fixed_length_parms", "fixed_length", true);
OM::AttributeId BCURVE_fixed_length_parms::lengthScalarAttId =
    zjhost::attribute_id("BCURVE_fixed_length_parms", "length_scalar", true);

std::vector<tag_t> BCURVE_fixed_length_parms::AskPoints() const {
  std::vector<tag_t> out;
  if (zjhost::enter("BCURVE_fixed_length_parms::AskPoints", GetTag())) return out;
  out.resize(static_cast<std::size_t>(OM_ask_array_length(this, pointsAttId)));
  // The array is read in one call into storage already sized to its length. An empty array skips
  // the call, as there is then no storage to pass.
  if (!out.empty()) OM_ask_tags(this, pointsAttId, 0, static_cast<int>(out.size()), out.data());
  return out;
}
void BCURVE_fixed_length_parms::SetPoints(const std::vector<tag_t>& points) {
  if (zjhost::enter("BCURVE_fixed_length_parms::SetPoints", GetTag(), static_cast<int>(points.size()))) return;
  // The length goes to zero first, so nothing of a longer former list remains: three points set
  // over five leave three. An empty list just clears the array.
  OM_set_array_length(this, pointsAttId, 0, nullptr, nullptr);
  if (!points.empty()) OM_set_tags(this, pointsAttId, 0, static_cast<int>(points.size()), points.data());
}
bool BCURVE_fixed_length_parms::IsThroughPoints() const {
  if (zjhost::enter("BCURVE_fixed_length_parms::IsThroughPoints", GetTag())) return false;
  return OM_ask_int(this, thruPointsAttId) != 0;
}
bool BCURVE_fixed_length_parms::IsFixedLength() const {
  if (zjhost::enter("BCURVE_fixed_length_parms::IsFixedLength", GetTag())) return false;
  return OM_ask_int(this, fixedLengthAttId) != 0;
}
void BCURVE_fixed_length_parms::SetFixedLength(bool on) {
  if (zjhost::enter("BCURVE_fixed_length_parms::SetFixedLength", GetTag(), on)) return;
  OM_set_int(this, fixedLengthAttId, on ? 1 : 0);
}
tag_t BCURVE_fixed_length_parms::AskLengthScalar() const {
  if (zjhost::enter("BCURVE_fixed_length_parms::AskLengthScalar", GetTag())) return NULL_TAG;
  return OM_ask_tag(this, lengthScalarAttId);
}
void BCURVE_fixed_length_parms::SetLengthScalar(tag_t scalar) {
  if (zjhost::enter("BCURVE_fixed_length_parms::SetLengthScalar", GetTag(), scalar)) return;
  OM_set_tag(this, lengthScalarAttId, scalar);
}

int BCURVE_fixed_length_parms::AskPointCount() const { return OM_ask_array_length(this, pointsAttId); }

void BCURVE_fixed_length_parms::AskEndDirection(int point, tag_t* direction, int* second, int* third) const {
  *direction = NULL_TAG;
  *second = *third = 0;
  if (zjhost::enter_j("Orv::BCURVE_fixed_length_parms::AskEndDirection", GetTag(), point)) return;
  // The range is taken from the directions array alone. The other two arrays may be shorter, and
  // elem_int then gives 0 for the missing element. An index out of range leaves NULL_TAG and
  // zeros, without a misuse.
  if (point < 0 || point >= OM_ask_array_length(this, directionsAttId)) return;
  OM_ask_tags(this, directionsAttId, point, 1, direction);
  *second = elem_int(this, secondAttId, point);
  *third = elem_int(this, thirdAttId, point);
}

void BCURVE_fixed_length_parms::SetEndDirection(int point, tag_t direction, int second, int third) {
  if (zjhost::enter_j("Orv::BCURVE_fixed_length_parms::SetEndDirection", GetTag(), point, direction, second, third))
    return;
  if (point < 0) return;
  // Direction, second and third are parallel arrays joined by the point index, so they are written
  // together. Setting one without the others would pair a direction with the numbers of an earlier
  // one.
  OM_set_tags(this, directionsAttId, point, 1, &direction);
  OM_set_int_elem(this, secondAttId, point, second);
  OM_set_int_elem(this, thirdAttId, point, third);
}
}  // namespace Orv

namespace zjhost::so {
void set_parms_cell(Orv::OM::ClassId cls, const Orv::OM::AttributeId* cell) {
  facts().cells.emplace_back(cls, cell);
}
const Orv::OM::AttributeId* parms_cell_of(tag_t smart_object) {
  if (facts().cells.empty()) return nullptr;
  Orv::OM::Object* o = zjhost::object_of_tag(smart_object);
  if (o == nullptr) return nullptr;
  // The first registered class that the object belongs to wins. If both a class and its subclass
  // are ever given a cell, the subclass has to be registered first to be found.
  for (const auto& [cls, cell] : facts().cells)
    if (Orv::OM::IsSubClass(o->GetClassId(), cls)) return cell;
  return nullptr;
}
void set_ip_so(tag_t smart_object, bool on) { facts().ip_so[smart_object] = on; }
void set_extract(tag_t smart_object, tag_t xform) { facts().extracts[smart_object] = xform; }
void set_xform_state(tag_t xform, bool fully_loaded, bool dumb) { facts().xforms[xform] = {fully_loaded, dumb}; }
int update_option(tag_t smart_object) { return facts().update.get(smart_object); }
int visibility_option(tag_t smart_object) { return facts().visibility.get(smart_object); }
void set_update_option(tag_t smart_object, int option) { facts().update.set(smart_object, option); }
}  // namespace zjhost::so

// A null pointer clears the link. The parameters linked before are not deleted here; use
// SO_delete_parms or SO_replace_parms when they should go too.
void SO_set_parms(tag_t smart_object, Orv::SO_parms* parms) {
  if (zjhost::enter("SO_set_parms", smart_object, parms == nullptr ? NULL_TAG : parms->GetTag())) return;
  zjhost::so::set_parms(smart_object, parms == nullptr ? NULL_TAG : parms->GetTag());
}

// The order matters: the parameters are looked up while the link still exists, then unlinked, and
// deleted last, so the smart object never names a deleted object.
void SO_delete_parms(tag_t smart_object) {
  if (zjhost::enter_j("SO_delete_parms", smart_object)) return;
  Orv::SO_parms* parms = SO_ask_parms(smart_object);
  zjhost::so::set_parms(smart_object, NULL_TAG);
  if (parms != nullptr) OM_delete_object(parms);
}

// Moves the parameters instead of copying them: the source ends up with none, and the target's
// former ones are deleted. A source without parameters ends the call before the target is touched.
void SO_replace_parms(tag_t target, tag_t source) {
  if (zjhost::enter_j("SO_replace_parms", target, source)) return;
  Orv::SO_parms* old_parms = SO_ask_parms(target);
  Orv::SO_parms* parms = SO_ask_parms(source);
  if (parms == nullptr) return;
  zjhost::so::set_parms(source, NULL_TAG);
  zjhost::so::set_parms(target, parms->GetTag());
  // With target and source the same object, both look-ups give the same parameters, which are
  // unlinked and linked again above. The comparison keeps them from being deleted while in use.
  if (old_parms != nullptr && old_parms != parms) OM_delete_object(old_parms);
}

void SO_set_update_option(tag_t smart_object, int option) {
  if (zjhost::enter("SO_set_update_option", smart_object, option)) return;
  facts().update.set(smart_object, option);
}
void SO_set_visibility_option(tag_t smart_object, int option) {
  if (zjhost::enter("SO_set_visibility_option", smart_object, option)) return;
  facts().visibility.set(smart_object, option);
}
int SO_ask_update_option(tag_t smart_object) {
  if (auto st = zjhost::enter("SO_ask_update_option", smart_object)) return *st;
  return zjhost::so::update_option(smart_object);
}

int SO__ask_current_status_of_parents(tag_t smart_object, int mode) {
  if (auto st = zjhost::enter("SO__ask_current_status_of_parents", smart_object, mode)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("SO__ask_current_status_of_parents", 0));
}

bool SO_is_an_ip_so(tag_t smart_object, bool flag) {
  if (auto st = zjhost::enter("SO_is_an_ip_so", smart_object, flag)) return *st != 0;
  auto it = facts().ip_so.find(smart_object);
  return it != facts().ip_so.end() && it->second;
}

void SO_replace_parents(tag_t smart_object, tag_t old_parent, tag_t new_parent, int flag) {
  if (zjhost::enter_j("SO_replace_parents", smart_object, old_parent, new_parent, flag)) return;
  // Goes through the object's lists for all modes and swaps each occurrence in place, so the order
  // and length of a list stay as they were. An old parent that is not listed changes nothing.
  for (auto& [key, parents] : geometry().parents)
    if (key.first == smart_object) std::replace(parents.begin(), parents.end(), old_parent, new_parent);
}

bool IP_ask_data_of_extract_so(tag_t smart_object, tag_t* xform) {
  if (xform != nullptr) *xform = NULL_TAG;
  if (zjhost::enter("IP_ask_data_of_extract_so", smart_object)) return false;
  auto it = facts().extracts.find(smart_object);
  // Being an extract means having an entry, not having a transform. An extract made with a
  // NULL_TAG transform still answers true, so callers must test the result and not the xform.
  if (it == facts().extracts.end()) return false;
  if (xform != nullptr) *xform = it->second;
  return true;
}

tag_t XFORM_assy_context_parms_create(tag_t work_occurrence, tag_t occurrence, int mode) {
  if (zjhost::enter_j("XFORM_assy_context_parms_create", work_occurrence, occurrence, mode)) return NULL_TAG;
  // A smart object of the work part (record type 219).
  tag_t rm_part = zjhost::rm_part_of(CONTEXT_ask_work_part());
  // Checked before the object is created, so that a session without a work part leaves no stray
  // transformation object.
  if (rm_part == NULL_TAG) return NULL_TAG;
  Orv::OM::Object* x = OM_create_object(Orv::XFORM_ClassId);
  if (x == nullptr) return NULL_TAG;
  zjhost::rm::attach_entity(x->GetTag(), rm_part, RM_TYPE_SMART_OBJECT, 0);
  return x->GetTag();
}

bool XFORM_assy_context_is_fully_loaded(tag_t xform) {
  if (auto st = zjhost::enter("XFORM_assy_context_is_fully_loaded", xform)) return *st != 0;
  auto it = facts().xforms.find(xform);
  // A transform whose state was never set counts as fully loaded, while XFORM_is_assy_context_dumb
  // answers false for it. The two tests of the iterator are therefore opposite on purpose.
  return it == facts().xforms.end() || it->second.first;
}

bool XFORM_is_assy_context_dumb(tag_t xform) {
  if (auto st = zjhost::enter("XFORM_is_assy_context_dumb", xform)) return *st != 0;
  auto it = facts().xforms.find(xform);
  return it != facts().xforms.end() && it->second.second;
}

tag_t POINT_create_at_route_pos(tag_t owner, int mode, tag_t route, tag_t xform) {
  if (zjhost::enter_j("POINT_create_at_route_pos", owner, mode, route, xform)) return NULL_TAG;
  Orv::OM::Object* parms = nullptr;
  tag_t point = make_point(owner, Orv::POINT_at_route_pos_parmsClassId, &parms);
  if (parms != nullptr) {
    OM_set_tag(parms, Orv::PointParms::routeAttId, route);
    // The attribute is left absent when there is no transform, rather than stored as a zero tag.
    if (xform != NULL_TAG) OM_set_tag(parms, Orv::PointParms::xformAttId, xform);
  }
  return point;
}

tag_t POINT_create_on_curve(tag_t owner, int mode, tag_t curve, tag_t base) {
  if (zjhost::enter_j("POINT_create_on_curve", owner, mode, curve, base)) return NULL_TAG;
  Orv::OM::Object* parms = nullptr;
  tag_t point = make_point(owner, Orv::POINT_on_curve_parmsClassId, &parms);
  if (parms != nullptr) {
    OM_set_tag(parms, Orv::PointParms::curveAttId, curve);
    OM_set_tag(parms, Orv::PointParms::baseAttId, base);
  }
  return point;
}

tag_t POINT_create_center_of_conic(tag_t owner, int mode, tag_t conic) {
  if (zjhost::enter_j("POINT_create_center_of_conic", owner, mode, conic)) return NULL_TAG;
  Orv::OM::Object* parms = nullptr;
  tag_t point = make_point(owner, Orv::POINT_center_of_conic_parmsClassId, &parms);
  // The conic goes into the base attribute that points on a curve use as well, so the class of the
  // parameters has to be known before base is read.
  if (parms != nullptr) OM_set_tag(parms, Orv::PointParms::baseAttId, conic);
  return point;
}

tag_t POINT_create_extract(tag_t point, int mode, tag_t xform) {
  if (zjhost::enter_j("POINT_create_extract", point, mode, xform)) return NULL_TAG;
  Orv::OM::Object* parms = nullptr;
  tag_t made = make_point(CONTEXT_ask_work_part(), Orv::POINT_extract_parmsClassId, &parms);
  if (parms != nullptr) {
    OM_set_tag(parms, Orv::PointParms::baseAttId, point);
    OM_set_tag(parms, Orv::PointParms::xformAttId, xform);
    // The transform is now held twice: as an attribute of the parameters and in the extract table,
    // from which IP_ask_data_of_extract_so answers. Code that changes one has to change the other.
    facts().extracts[made] = xform;
  }
  return made;
}

tag_t POINT_ask_on_curve(tag_t point) {
  if (zjhost::enter("POINT_ask_on_curve", point)) return NULL_TAG;
  Orv::SO_parms* parms = SO_ask_parms(point);
  // The class is tested before the attribute is read, so a point of another kind answers NULL_TAG
  // instead of being searched for a curve it was not made on.
  if (parms == nullptr || !Orv::OM::IsSubClass(parms->GetClassId(), Orv::POINT_on_curve_parmsClassId)) return NULL_TAG;
  return OM_ask_tag(parms, Orv::PointParms::curveAttId);
}

void LINE_set_end_points(tag_t line, const double start[3], const double end[3]) {
  zjhost::enter_j("LINE_set_end_points", line, start[0], start[1], start[2], end[0], end[1], end[2]);
}

void LINE_set_start_point(tag_t line, const double xyz[3]) {
  if (zjhost::enter_j("LINE_set_start_point", line, xyz[0], xyz[1], xyz[2])) return;
  // The whole geometry is read, changed and written back, because set_curve takes a complete
  // record; starting from a fresh one would lose the end point. LINE_set_end_point keeps the start
  // point in the same way.
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(line);
  for (int i = 0; i < 3; ++i) g.start[i] = xyz[i];
  zjhost::evc::set_curve(line, g);
}

void LINE_set_end_point(tag_t line, const double xyz[3]) {
  if (zjhost::enter_j("LINE_set_end_point", line, xyz[0], xyz[1], xyz[2])) return;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(line);
  for (int i = 0; i < 3; ++i) g.end[i] = xyz[i];
  zjhost::evc::set_curve(line, g);
}

// ---------------------------------------------------------------------------
// Segment-end and extract parameters, curve extracts (routing segments)
// ---------------------------------------------------------------------------
namespace Orv {
OM::ClassId DIRR_from_segment_end_parmsClassId =
    zjhost::register_host_class("DIRR_from_segment_end_parms", "Orv::SO_parms");
OM::ClassId POINT_at_segment_end_parmsClassId =
    zjhost::register_host_class("POINT_at_segment_end_parms", "Orv::SO_parms");
OM::ClassId DIRR_extract_parmsClassId = zjhost::register_host_class("DIRR_extract_parms", "Orv::SO_parms");
OM::ClassId BCURVE_slope_extens_parmsClassId =
    zjhost::register_host_class("BCURVE_slope_extens_parms", "Orv::SO_parms");
// One attribute id serves both the direction and the point parameters at a segment end; the
// getters and setters below tell the two apart by class.
OM::AttributeId SegmentEndParms::segmentAttId = zjhost::attribute_id("segment_end_parms", "segment", true);
OM::AttributeId BCURVE_thru_points_parms::start_slopeAttId =
    zjhost::attribute_id("Orv::BCURVE_thru_points_parms", "start_slope", true);
OM::AttributeId BCURVE_thru_points_parms::end_slopeAttId =
    zjhost::attribute_id("Orv::BCURVE_thru_points_parms", "end_slope", true);
OM::AttributeId BCURVE_thru_points_parms::pointsAttId =
    zjhost::attribute_id("Orv::BCURVE_thru_points_parms", "points", true);
}  // namespace Orv

namespace {
std::unordered_map<tag_t, bool>& dumb_objects() {
  static auto* m = new std::unordered_map<tag_t, bool>;
  return *m;
}
[[maybe_unused]] const bool kDumbReset =
    (zjhost::register_reset_hook("smart object dumb state", [] { dumb_objects().clear(); }), true);

// Gives the parameters only when they are of the class asked for or a subclass of it. Through this
// the segment getters answer NULL_TAG, and the setters do nothing, for an object without
// parameters or with parameters of another kind.
Orv::SO_parms* parms_if(tag_t smart_object, Orv::OM::ClassId cls) {
  Orv::SO_parms* p = SO_ask_parms(smart_object);
  return p != nullptr && Orv::OM::IsSubClass(p->GetClassId(), cls) ? p : nullptr;
}
}  // namespace

namespace zjhost::so {
void set_dumb(tag_t smart_object, bool on) { dumb_objects()[smart_object] = on; }
tag_t make_point(Orv::OM::ClassId parms_class) {
  Orv::OM::Object* parms = nullptr;
  // The leading colons are needed: inside this namespace the plain name would find the
  // one-argument function itself and hide the helper of the same name. The parameters are not
  // returned, so a caller gets them with SO_ask_parms.
  return ::make_point(CONTEXT_ask_work_part(), parms_class, &parms);
}
// Unlike make_point, this attaches no entity to the new object, so a direction made here exists as
// an object with linked parameters alone. Nothing is linked unless both objects could be created.
tag_t make_direction(Orv::OM::ClassId parms_class) {
  Orv::OM::Object* d = OM_create_object(Orv::DIRR_ClassId);
  Orv::OM::Object* p = OM_create_object(parms_class);
  if (d == nullptr || p == nullptr) return NULL_TAG;
  set_parms(d->GetTag(), p->GetTag());
  return d->GetTag();
}
}  // namespace zjhost::so

tag_t DIRR_ask_segment_end_segment(tag_t direction) {
  if (zjhost::enter("DIRR_ask_segment_end_segment", direction)) return NULL_TAG;
  Orv::SO_parms* p = parms_if(direction, Orv::DIRR_from_segment_end_parmsClassId);
  return p == nullptr ? NULL_TAG : OM_ask_tag(p, Orv::SegmentEndParms::segmentAttId);
}
void DIRR_set_segment_end_segment(tag_t direction, tag_t segment) {
  if (zjhost::enter("DIRR_set_segment_end_segment", direction, segment)) return;
  if (Orv::SO_parms* p = parms_if(direction, Orv::DIRR_from_segment_end_parmsClassId))
    OM_set_tag(p, Orv::SegmentEndParms::segmentAttId, segment);
}
tag_t POINT_ask_segment_end_segment(tag_t point) {
  if (zjhost::enter("POINT_ask_segment_end_segment", point)) return NULL_TAG;
  Orv::SO_parms* p = parms_if(point, Orv::POINT_at_segment_end_parmsClassId);
  return p == nullptr ? NULL_TAG : OM_ask_tag(p, Orv::SegmentEndParms::segmentAttId);
}
void POINT_set_segment_end_segment(tag_t point, tag_t segment) {
  if (zjhost::enter("POINT_set_segment_end_segment", point, segment)) return;
  if (Orv::SO_parms* p = parms_if(point, Orv::POINT_at_segment_end_parmsClassId))
    OM_set_tag(p, Orv::SegmentEndParms::segmentAttId, segment);
}

void SO_evaluate(tag_t smart_object) { zjhost::enter_j("SO_evaluate", smart_object); }

bool RM_ask_got_dumb_state(tag_t smart_object) {
  if (auto st = zjhost::enter("RM_ask_got_dumb_state", smart_object)) return *st != 0;
  auto it = dumb_objects().find(smart_object);
  return it != dumb_objects().end() && it->second;
}

tag_t CURVE_create_extract(tag_t curve, int mode, tag_t prototype, int type, int flag, tag_t xform, double tolerance) {
  if (zjhost::enter_j("CURVE_create_extract", curve, mode, prototype, type, flag, xform, tolerance)) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(CONTEXT_ask_work_part());
  if (rm_part == NULL_TAG || type < 1 || type > 255) return NULL_TAG;
  tag_t made = zjhost::rm::create_entity(rm_part, type, 0);
  // The test keeps a failed creation from entering NULL_TAG as a key, which would make
  // IP_ask_data_of_extract_so report the null tag as an extract.
  if (made != NULL_TAG) facts().extracts[made] = xform;
  return made;
}

tag_t DIRR_create_from_port_align(tag_t port, int mode, tag_t prototype, bool flip) {
  if (zjhost::enter_j("DIRR_create_from_port_align", port, mode, prototype, flip)) return NULL_TAG;
  tag_t d = zjhost::so::make_direction(Orv::DIRR_from_port_align_parmsClassId);
  if (Orv::SO_parms* p = SO_ask_parms(d)) {
    OM_set_tag(p, Orv::DirrParms::portAttId, prototype);
    OM_set_int(p, Orv::DirrParms::flipAttId, flip ? 1 : 0);
  }
  return d;
}

tag_t DIRR_create_extract(tag_t owner, int mode, tag_t direction, tag_t xform) {
  if (zjhost::enter_j("DIRR_create_extract", owner, mode, direction, xform)) return NULL_TAG;
  tag_t d = zjhost::so::make_direction(Orv::DIRR_extract_parmsClassId);
  // make_direction returns only the tag, so the parameters are fetched back through the link it
  // has just set. The same test skips the filling, and the extract record, when no direction was
  // made.
  if (Orv::SO_parms* p = SO_ask_parms(d)) {
    OM_set_tag(p, Orv::PointParms::baseAttId, direction);
    OM_set_tag(p, Orv::PointParms::xformAttId, xform);
    facts().extracts[d] = xform;
  }
  return d;
}

namespace {
// Holds the definition of transformations: origin, axes, scale and option. It is not the xforms
// member of facts(), which holds their loaded and dumb flags.
std::unordered_map<tag_t, zjhost::so::Xform>& xforms() {
  static auto* m = new std::unordered_map<tag_t, zjhost::so::Xform>;
  return *m;
}
[[maybe_unused]] const bool kXformsRegistered =
    (zjhost::register_reset_hook("smart-object transforms", [] { xforms().clear(); }), true);
}  // namespace

const zjhost::so::Xform* zjhost::so::find_xform(tag_t xform) {
  auto it = xforms().find(xform);
  return it == xforms().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Coordinate systems and transformations of the CAM conversion
// ---------------------------------------------------------------------------
namespace {
// Transformations are entities of type 219.
constexpr int kTypeTransformation = 219;

tag_t make_csys_entity(tag_t part, const double origin[3], const double matrix[9], int type) {
  // A NULL_TAG part means the work part. Coordinate systems and transformations both come through
  // here and differ in the entity type alone.
  tag_t rm_part = zjhost::rm_part_of(part != NULL_TAG ? part : zjhost::work_part());
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "coordinate system: no part");
    return NULL_TAG;
  }
  tag_t csys = zjhost::rm::create_entity(rm_part, type, 0);
  zjhost::so::Csys c;
  std::memcpy(c.origin, origin, sizeof c.origin);
  std::memcpy(c.matrix, matrix, sizeof c.matrix);
  geometry().csys[csys] = c;
  return csys;
}
}  // namespace

namespace Orv {
OM::ClassId CSYSTEMClassId = zjhost::register_host_class("Orv::CSYSTEM", "Orv::RM_entity");
}  // namespace Orv

tag_t ES_create_csys_in_wkpt(tag_t matrix, const double origin[3], int flag) {
  if (zjhost::enter("ES_create_csys_in_wkpt", matrix, flag)) return NULL_TAG;
  double values[9];
  // The frame gets a copy of the matrix values, and the matrix entity is linked separately below.
  // A later change of the matrix entity therefore does not reach the stored frame.
  ES_ask_matrix_values_of_entity(matrix, values);
  tag_t csys = make_csys_entity(NULL_TAG, origin, values, RM_TYPE_COORDINATE_SYSTEM);
  if (csys != NULL_TAG && matrix != NULL_TAG) ES_set_matrix_of_entity(csys, matrix);
  return csys;
}

// Gives the stored frame of a coordinate system or transformation. An unknown tag gives an
// all-zero matrix, not the identity, and no misuse, so callers must not take the result for a
// rotation unchecked. The tag comes by pointer because this function also serves as the hook for
// the work coordinate system's frame, registered further down.
void v6062(const tag_t* csys, double matrix[9], double origin[3]) {
  std::fill(matrix, matrix + 9, 0.0);
  std::fill(origin, origin + 3, 0.0);
  if (zjhost::enter("v6062", *csys)) return;
  auto it = geometry().csys.find(*csys);
  if (it == geometry().csys.end()) return;
  std::memcpy(matrix, it->second.matrix, sizeof it->second.matrix);
  std::memcpy(origin, it->second.origin, sizeof it->second.origin);
}

void v6063(const tag_t* csys, const double origin[3]) {
  if (zjhost::enter_j("v6063", *csys, origin[0], origin[1], origin[2])) return;
  auto it = geometry().csys.find(*csys);
  // Only the origin changes and the matrix stays; a tag without a stored frame is ignored.
  if (it != geometry().csys.end()) std::memcpy(it->second.origin, origin, sizeof it->second.origin);
}

tag_t CSYSTEM_xform_create(tag_t xform, int option, tag_t old) {
  if (zjhost::enter_j("CSYSTEM_xform_create", xform, option, old)) return NULL_TAG;
  auto it = geometry().csys.find(xform);
  if (it == geometry().csys.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "CSYSTEM_xform_create: tag %u is no transformation", xform);
    return NULL_TAG;
  }
  // The frame is copied first, so that the pointers passed on do not lead into the table to which
  // make_csys_entity adds the new entry. The new coordinate system goes to the part of the
  // transformation and keeps no link to it, so a later change to either leaves the other alone.
  zjhost::so::Csys c = it->second;
  return make_csys_entity(PART_ask_part_of_object(xform), c.origin, c.matrix, RM_TYPE_COORDINATE_SYSTEM);
}

tag_t XFORM_create_doubles(tag_t part, int option, const double origin[3], const double x_axis[3],
                           const double y_axis[3], double scale) {
  if (zjhost::enter_j("XFORM_create_doubles", part, option, origin[0], origin[1], origin[2], x_axis[0], x_axis[1],
                      x_axis[2], y_axis[0], y_axis[1], y_axis[2], scale))
    return NULL_TAG;
  // The rows are x, y and their cross product, so x (1, 0, 0) and y (0, 1, 0) give a third row of
  // (0, 0, 1). The axes are used as given, neither unitized nor squared up, and the scale is not
  // worked into the matrix.
  double m[9] = {x_axis[0], x_axis[1], x_axis[2], y_axis[0], y_axis[1], y_axis[2],
                 x_axis[1] * y_axis[2] - x_axis[2] * y_axis[1], x_axis[2] * y_axis[0] - x_axis[0] * y_axis[2],
                 x_axis[0] * y_axis[1] - x_axis[1] * y_axis[0]};
  const tag_t tag = make_csys_entity(part, origin, m, kTypeTransformation);
  if (tag == NULL_TAG) return NULL_TAG;
  // A second record under the same tag: the stored frame has no place for the option, the scale or
  // the axes as given. XFORM_ask_z_direction and XFORM_ask_point read this one, while the
  // coordinate-system functions read the frame.
  zjhost::so::Xform& f = xforms()[tag];
  // This is the part as passed in, so it stays NULL_TAG even when the entity went to the work
  // part.
  f.part = part;
  f.option = option;
  std::memcpy(f.origin, origin, sizeof f.origin);
  std::memcpy(f.x, x_axis, sizeof f.x);
  std::memcpy(f.y, y_axis, sizeof f.y);
  f.scale = scale;
  return tag;
}

// Builds a right-handed frame of unit rows x, y, z from a z direction of any length. A zero vector
// is taken as (0, 0, 1). For z = (0, 0, 2) the unit z is (0, 0, 1), axis 0 is chosen, x becomes
// (1, 0, 0) and y (0, 1, 0), so the result is the identity.
void MTX3_init_z(const double z[3], double matrix[9]) {
  double len = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  double zu[3] = {0, 0, 1};
  if (len > 0) zu[0] = z[0] / len, zu[1] = z[1] / len, zu[2] = z[2] / len;
  // X: the unit axis of the smallest Z component, made square to Z.
  int k = 0;
  // The smallest component of a unit vector is at most 1 over the square root of 3. The x found
  // below thus has a squared length of at least 2/3, and the division by xl cannot meet zero. On a
  // tie the lower index stays, which keeps the result repeatable.
  for (int i = 1; i < 3; ++i)
    if (std::fabs(zu[i]) < std::fabs(zu[k])) k = i;
  double e[3] = {0, 0, 0};
  e[k] = 1;
  double d = e[0] * zu[0] + e[1] * zu[1] + e[2] * zu[2];
  double x[3] = {e[0] - d * zu[0], e[1] - d * zu[1], e[2] - d * zu[2]};
  double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (double& v : x) v /= xl;
  // The cross product of two unit vectors square to each other has unit length already, so y needs
  // no division.
  double y[3] = {zu[1] * x[2] - zu[2] * x[1], zu[2] * x[0] - zu[0] * x[2], zu[0] * x[1] - zu[1] * x[0]};
  const double rows[9] = {x[0], x[1], x[2], y[0], y[1], y[2], zu[0], zu[1], zu[2]};
  std::copy(rows, rows + 9, matrix);
}

// The tolerance applies to single elements and not to their sum, and a difference equal to it
// still counts as equal.
bool MTX3_is_equal(const double a[9], const double b[9], double tolerance) {
  for (int i = 0; i < 9; ++i)
    if (std::fabs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Associative objects of the section-line conversion
// ---------------------------------------------------------------------------
namespace {
std::map<tag_t, zjhost::so::MadeOf>& made() {
  static auto* m = new std::map<tag_t, zjhost::so::MadeOf>;
  return *m;
}
[[maybe_unused]] const bool kMadeReset = (zjhost::register_reset_hook("smart objects made of", [] { made().clear(); }), true);
// Known from the load on, so that a part in the text form holding such objects reads back.
[[maybe_unused]] const bool kMadeClasses =
    (zjhost::register_host_class("POINT_conversion_point", "Orv::OM::TaggedObject"),
     zjhost::register_host_class("ASSOC_view_mapped_point", "Orv::OM::TaggedObject"),
     zjhost::register_host_class("ASSOC_annotation_point", "Orv::OM::TaggedObject"),
     zjhost::register_host_class("POINT_on_surface", "Orv::OM::TaggedObject"),
     zjhost::register_host_class("XFORM_point_xz_dirs", "Orv::OM::TaggedObject"), true);

// The maker string is more than a label: ES_ask_coordinates_of_point and XFORM_ask_z_direction
// compare it to recognise their objects and then pick tags by position. Saved parts hold both as
// well. Renaming a maker or reordering its tags therefore means changing those readers, and parts
// already saved would no longer match.
tag_t make_object(const char* cls_name, const char* maker, tag_t owner, std::vector<tag_t> tags) {
  const Orv::OM::ClassId cls = zjhost::register_host_class(cls_name, "Orv::OM::TaggedObject");
  tag_t tag = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  made()[tag] = {maker, owner, std::move(tags)};
  return tag;
}
}  // namespace

tag_t POINT_create_conversion_point(tag_t object) {
  if (zjhost::enter_j("POINT_create_conversion_point", object)) return NULL_TAG;
  return make_object("POINT_conversion_point", "POINT_create_conversion_point", NULL_TAG, {object});
}
tag_t DIRR_create_line(tag_t owner, int option, tag_t line, bool reverse) {
  if (zjhost::enter_j("DIRR_create_line", owner, option, line, reverse ? 1 : 0)) return NULL_TAG;
  return make_object("Orv::DIRR", "DIRR_create_line", owner, {line});
}
tag_t DIRR_create_two_points(tag_t owner, int option, const tag_t points[2]) {
  if (zjhost::enter_j("DIRR_create_two_points", owner, option, points[0], points[1])) return NULL_TAG;
  return make_object("Orv::DIRR", "DIRR_create_two_points", owner, {points[0], points[1]});
}
Orv::OM::Object* ASSOC_view_mapped_pointFactory::create(const ASSOC_point_data_s* data, tag_t owner) {
  // The fields of data are read as arguments before enter_j runs, so data must not be null, even
  // for a call that ends right there.
  if (zjhost::enter_j("ASSOC_view_mapped_pointFactory::create", owner, data->point, data->view)) return nullptr;
  return zjhost::object_of_tag(
      make_object("ASSOC_view_mapped_point", "ASSOC_view_mapped_pointFactory::create", owner, {data->point, data->view}));
}
Orv::OM::Object* ASSOC_annotation_pointFactory::create(const ASSOC_point_data_s* data, tag_t owner) {
  if (zjhost::enter_j("ASSOC_annotation_pointFactory::create", owner, data->point)) return nullptr;
  return zjhost::object_of_tag(
      make_object("ASSOC_annotation_point", "ASSOC_annotation_pointFactory::create", owner, {data->point}));
}

// An object not made by make_object gives a default record, and the result is a copy, so changing
// it does not change the table.
zjhost::so::MadeOf zjhost::so::made_of(tag_t object) {
  auto it = made().find(object);
  return it == made().end() ? MadeOf{} : it->second;
}

namespace Orv {
OM::ClassId DIRR_parmsClassId = zjhost::register_host_class("DIRR_parms", "Orv::SO_parms");
// The parent named here is the class registered just above, so that line has to stay first; the
// same goes for the other direction kinds below.
OM::ClassId DIRR_axis_of_conic_parmsClassId = zjhost::register_host_class("DIRR_axis_of_conic_parms", "DIRR_parms");
OM::ClassId DIRR_axis_of_surface_parmsClassId =
    zjhost::register_host_class("DIRR_axis_of_surface_parms", "DIRR_parms");
OM::ClassId DIRR_line_parmsClassId = zjhost::register_host_class("DIRR_line_parms", "DIRR_parms");
OM::ClassId DIRR_nor_to_surf_pt_parmsClassId = zjhost::register_host_class("DIRR_nor_to_surf_pt_parms", "DIRR_parms");
OM::ClassId DIRR_on_curve_parmsClassId = zjhost::register_host_class("DIRR_on_curve_parms", "DIRR_parms");
OM::ClassId DIRR_on_surf_parmsClassId = zjhost::register_host_class("DIRR_on_surf_parms", "DIRR_parms");
OM::AttributeId ATT_conic__DIRR596 = zjhost::attribute_id("DIRR", "conic", true);
OM::AttributeId ATT_face__DIRR1153 = zjhost::attribute_id("DIRR", "face", true);
OM::AttributeId ATT_line__DIRR5380 = zjhost::attribute_id("DIRR", "line", true);
OM::AttributeId ATT_curve__DIRR1963 = zjhost::attribute_id("DIRR", "curve", true);
OM::AttributeId ATT_point_display_ma__POINT9826 = zjhost::attribute_id("POINT", "point_display_ma", true);
}  // namespace Orv
tag_t POINT_create_on_surface(tag_t owner, int option, tag_t face, tag_t u, tag_t v) {
  if (zjhost::enter_j("POINT_create_on_surface", owner, option, face, u, v)) return NULL_TAG;
  return make_object("POINT_on_surface", "POINT_create_on_surface", owner, {face, u, v});
}
tag_t DIRR_create_plane(tag_t owner, int option, tag_t plane, int flip) {
  if (zjhost::enter_j("DIRR_create_plane", owner, option, plane, flip)) return NULL_TAG;
  // The plane is recorded in the made-of table at once and again in the parameters below. If no
  // parameter object can be created, the direction is still returned, known by its made-of record
  // alone.
  tag_t direction = make_object("Orv::DIRR", "DIRR_create_plane", owner, {plane});
  // Its parameters name the plane and the flip (DIRR_ask_direction reads them).
  if (Orv::OM::Object* parms = OM_create_object(Orv::DIRR_plane_parmsClassId)) {
    OM_set_tag(parms, Orv::DIRR_plane_parms::planeAttId, plane);
    OM_set_int(parms, Orv::DIRR_plane_parms::flipAttId, flip);
    zjhost::so::set_parms(direction, parms->GetTag());
  }
  return direction;
}
tag_t XFORM_create_point_xz_dirs(tag_t owner, int option, tag_t point, tag_t x_direction, tag_t z_direction) {
  if (zjhost::enter_j("XFORM_create_point_xz_dirs", owner, option, point, x_direction, z_direction)) return NULL_TAG;
  return make_object("XFORM_point_xz_dirs", "XFORM_create_point_xz_dirs", owner, {point, x_direction, z_direction});
}
void XFORM_ask_z_direction(tag_t xform, double z[3]) {
  z[0] = z[1] = z[2] = 0.0;
  if (zjhost::enter("XFORM_ask_z_direction", xform)) return;
  // A transformation at a point with x and z directions: the vector of its z direction.
  if (auto it = made().find(xform); it != made().end() && it->second.maker == "XFORM_create_point_xz_dirs") {
    // The tags are point, x direction and z direction, so index 2 is the z direction, and its
    // vector is passed on as DIRR_ask_direction gives it. With another number of tags z stays
    // zero.
    if (it->second.tags.size() == 3) DIRR_ask_direction(it->second.tags[2], z);
    return;
  }
  const zjhost::so::Xform* f = zjhost::so::find_xform(xform);
  if (f == nullptr) return;
  // The record keeps only x and y, so z is computed again with the product XFORM_create_doubles
  // uses for its third row. It is not unitized: x (2, 0, 0) and y (0, 1, 0) give (0, 0, 2).
  z[0] = f->x[1] * f->y[2] - f->x[2] * f->y[1];
  z[1] = f->x[2] * f->y[0] - f->x[0] * f->y[2];
  z[2] = f->x[0] * f->y[1] - f->x[1] * f->y[0];
}
void XFORM_ask_point(tag_t xform, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("XFORM_ask_point", xform)) return;
  if (const zjhost::so::Xform* f = zjhost::so::find_xform(xform)) std::memcpy(point, f->origin, sizeof f->origin);
}

namespace {
// The work coordinate system's frame is its coordinate-system entity's.
const bool kCsysFrameHook = (zjhost::set_csys_frame_hook(&v6062), true);
}  // namespace

// ---------------------------------------------------------------------------
// What a saved part holds of its smart objects beside their attributes: the geometry
// of directions, coordinate systems and transformations, what associative objects
// were made of, the parameters of objects that keep them in no cell of their own,
// extract transforms and the update and visibility options.
// ---------------------------------------------------------------------------
namespace {
namespace ms = zjhost::modeling_saved;
using ms::json;
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::Scope;

// The writers here share one pattern: a null value when the table has nothing for the tag,
// otherwise the values under the names the matching reader asks for. A field added to one must be
// added to the other and to the reader's list of names.
json write_direction(tag_t t, const Codec&) {
  auto it = geometry().directions.find(t);
  if (it == geometry().directions.end()) return nullptr;
  const zjhost::so::Direction& d = it->second;
  return json{{"option", d.option}, {"point", ms::reals(d.point, 3)}, {"vector", ms::reals(d.vector, 3)}};
}
// The part a direction was made in is not written: a part links to nothing outside it.
void read_direction(tag_t t, const json& v, const Codec&) {
  zjhost::saved::as_object(v, {"option", "point", "vector"}, "so_direction");
  zjhost::so::Direction d;
  d.option = zjhost::saved::as_int(ms::need(v, "option", "so_direction"), "option");
  ms::read_reals(ms::need(v, "point", "so_direction"), 3, "point", d.point);
  ms::read_reals(ms::need(v, "vector", "so_direction"), 3, "vector", d.vector);
  // Stored only after all values have been read, so a value that throws on the way leaves no
  // half-filled direction. The other geometry readers do the same.
  geometry().directions[t] = d;
}

json write_csys(tag_t t, const Codec&) {
  auto it = geometry().csys.find(t);
  if (it == geometry().csys.end()) return nullptr;
  return json{{"origin", ms::reals(it->second.origin, 3)}, {"matrix", ms::reals(it->second.matrix, 9)}};
}
void read_csys(tag_t t, const json& v, const Codec&) {
  zjhost::saved::as_object(v, {"origin", "matrix"}, "so_csys");
  zjhost::so::Csys c;
  ms::read_reals(ms::need(v, "origin", "so_csys"), 3, "origin", c.origin);
  ms::read_reals(ms::need(v, "matrix", "so_csys"), 9, "matrix", c.matrix);
  geometry().csys[t] = c;
}

// A transformation is an entity of the part it was made in.
json write_xform(tag_t t, const Codec&) {
  const zjhost::so::Xform* f = zjhost::so::find_xform(t);
  if (f == nullptr) return nullptr;
  return json{{"option", f->option}, {"origin", ms::reals(f->origin, 3)}, {"x", ms::reals(f->x, 3)},
              {"y", ms::reals(f->y, 3)}, {"scale", f->scale}};
}
void read_xform(tag_t t, const json& v, const Codec&) {
  zjhost::saved::as_object(v, {"option", "origin", "x", "y", "scale"}, "so_xform");
  zjhost::so::Xform f;
  // The part is not in the saved values, so it is taken from the entity that now holds the tag.
  // The frame of the same transformation is not rebuilt here; it is written and read separately as
  // so_csys.
  f.part = PART_ask_part_of_object(t);
  f.option = zjhost::saved::as_int(ms::need(v, "option", "so_xform"), "option");
  ms::read_reals(ms::need(v, "origin", "so_xform"), 3, "origin", f.origin);
  ms::read_reals(ms::need(v, "x", "so_xform"), 3, "x", f.x);
  ms::read_reals(ms::need(v, "y", "so_xform"), 3, "y", f.y);
  f.scale = zjhost::saved::as_real(ms::need(v, "scale", "so_xform"), "scale");
  xforms()[t] = f;
}

json write_made_of(tag_t t, const Codec& c) {
  auto it = made().find(t);
  if (it == made().end()) return nullptr;
  return json{{"maker", c.text(it->second.maker)}, {"owner", c.link(it->second.owner)},
              {"tags", ms::links(it->second.tags, c)}};
}
void read_made_of(tag_t t, const json& v, const Codec& c) {
  zjhost::saved::as_object(v, {"maker", "owner", "tags"}, "so_made_of");
  zjhost::so::MadeOf m;
  m.maker = c.text(ms::need(v, "maker", "so_made_of"));
  m.owner = c.tag(ms::need(v, "owner", "so_made_of"));
  // The number of tags is not checked against the maker, which is why the functions that pick tags
  // by position test the count themselves.
  m.tags = ms::read_links(ms::need(v, "tags", "so_made_of"), "tags", c);
  made()[t] = std::move(m);
}

// Only the parameters kept in no cell: those in a cell are the object's attribute.
json write_parms(tag_t t, const Codec& c) {
  const tag_t parms = parms_of().get(t);
  if (parms == NULL_TAG || zjhost::so::parms_cell_of(t) != nullptr) return nullptr;
  return c.link(parms);
}
void read_parms(tag_t t, const json& v, const Codec& c) {
  const tag_t parms = c.tag(v);
  if (parms == NULL_TAG) return;
  // The same condition as in set_parms, but bad saved data is thrown as BadValue instead of being
  // reported as a misuse. The parameter object must already exist when this runs.
  if (dynamic_cast<Orv::SO_parms*>(zjhost::object_of_tag(parms)) == nullptr)
    throw BadValue("so_parms must link to a parameter object");
  // An entry in the table would be lost for such an object, because SO_ask_parms looks in the cell
  // alone.
  if (zjhost::so::parms_cell_of(t) != nullptr) throw BadValue("so_parms: the object keeps its parameters in a cell");
  meet_tag(parms);
  parms_of().set(t, parms);
}

json write_extract(tag_t t, const Codec& c) {
  auto it = facts().extracts.find(t);
  return it == facts().extracts.end() ? json() : c.link(it->second);
}
void read_extract(tag_t t, const json& v, const Codec& c) { facts().extracts[t] = c.tag(v); }

json write_options(tag_t t, const Codec&) {
  const int update = facts().update.get(t), visibility = facts().visibility.get(t);
  // 0 is what an option never set reads as, so only other values are written. An update option of
  // 2 with visibility 0 gives an object with just update, and the reader leaves a missing name at
  // 0.
  if (update == 0 && visibility == 0) return nullptr;
  json out = json::object();
  if (update != 0) out["update"] = update;
  if (visibility != 0) out["visibility"] = visibility;
  return out;
}
void read_options(tag_t t, const json& v, const Codec&) {
  zjhost::saved::as_object(v, {"update", "visibility"}, "so_options");
  if (v.contains("update")) facts().update.set(t, zjhost::saved::as_int(v.at("update"), "update"));
  if (v.contains("visibility")) facts().visibility.set(t, zjhost::saved::as_int(v.at("visibility"), "visibility"));
}

// The members are added from left to right, and the chain stops at the first one that add_member
// answers false for, leaving those after it unregistered.
[[maybe_unused]] const bool kSavedSmartObjects =
    zjhost::saved::add_member(Scope::item, {"so_direction", write_direction, read_direction}) &&
    zjhost::saved::add_member(Scope::item, {"so_csys", write_csys, read_csys}) &&
    zjhost::saved::add_member(Scope::item, {"so_xform", write_xform, read_xform}) &&
    zjhost::saved::add_member(Scope::item, {"so_made_of", write_made_of, read_made_of}) &&
    zjhost::saved::add_member(Scope::item, {"so_parms", write_parms, read_parms}) &&
    zjhost::saved::add_member(Scope::item, {"so_extract", write_extract, read_extract}) &&
    zjhost::saved::add_member(Scope::item, {"so_options", write_options, read_options});
}  // namespace
