// CAM objects of the host stand-in, QJ5 data model: non-cutting-move sets and their
// sub-objects, clearance geometry and clearance lists, interpolation drive methods,
// turning features and avoidance objects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "system/hand_out.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace Orv {

using cam_classes::cam_class;

// Registered with nullptr and 0 where the neighbouring classes pass a C++ type, so this entry
// supplies a class name and parent but no type of its own.
OM::ClassId TURN_featrClassId = cam_class("Orv::TURN_featr", "Orv::NCGEOM", 105, 62, nullptr, 0);
OM::ClassId TURN_avoidanceClassId =
    cam_class("Orv::TURN_avoidance", "Orv::NCGEOM", 105, 65, ZJ_CAM_TYPED(TURN_avoidance));
namespace Cam {
OM::ClassId NcmClassId = cam_class("Orv::Cam::Ncm", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(Ncm));
// EngRetData, AppDepData and TravData all use the plain PARAM type. A dynamic_cast can't tell them
// apart; only their class ids differ.
OM::ClassId EngRetDataClassId = cam_class("Orv::Cam::EngRetData", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(PARAM));
OM::ClassId AppDepDataClassId = cam_class("Orv::Cam::AppDepData", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(PARAM));
OM::ClassId TravDataClassId = cam_class("Orv::Cam::TravData", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(PARAM));
OM::ClassId ClrgeomClassId = cam_class("Orv::Cam::Clrgeom", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(Clrgeom));
// Auto plane, point, sphere and cylinder geometries share the C++ type Clrgeom and differ by class
// id alone. Only the plane kind has a derived type, because it adds GetPlane.
OM::ClassId ClrgeomAutoPlaneClassId =
    cam_class("Orv::Cam::ClrgeomAutoPlane", "Orv::Cam::Clrgeom", 0, 0, ZJ_CAM_TYPED(Clrgeom));
OM::ClassId ClrgeomPlaneClassId =
    cam_class("Orv::Cam::ClrgeomPlane", "Orv::Cam::Clrgeom", 0, 0, ZJ_CAM_TYPED(ClrgeomPlane));
OM::ClassId ClrgeomPointClassId = cam_class("Orv::Cam::ClrgeomPoint", "Orv::Cam::Clrgeom", 0, 0, ZJ_CAM_TYPED(Clrgeom));
OM::ClassId ClrgeomSphereClassId =
    cam_class("Orv::Cam::ClrgeomSphere", "Orv::Cam::Clrgeom", 0, 0, ZJ_CAM_TYPED(Clrgeom));
OM::ClassId ClrgeomCylinderClassId =
    cam_class("Orv::Cam::ClrgeomCylinder", "Orv::Cam::Clrgeom", 0, 0, ZJ_CAM_TYPED(Clrgeom));
OM::ClassId DPMITPClassId = cam_class("Orv::Cam::DPMITP", "Orv::DPM", 125, 210, nullptr, 0);

// These six attributes hold pointers from a set to its sub-objects. Each getter below reads
// exactly one of them, so the strings must match the attribute names used wherever the pointers
// are stored.
OM::AttributeId Ncm::m_engageAttId = zjhost::attribute_id("Orv::Cam::Ncm", "m_engage", true);
OM::AttributeId Ncm::m_retractAttId = zjhost::attribute_id("Orv::Cam::Ncm", "m_retract", true);
OM::AttributeId Ncm::m_engageClosedAttId = zjhost::attribute_id("Orv::Cam::Ncm", "m_engageClosed", true);
OM::AttributeId Ncm::m_approachAttId = zjhost::attribute_id("Orv::Cam::Ncm", "m_approach", true);
OM::AttributeId Ncm::m_departureAttId = zjhost::attribute_id("Orv::Cam::Ncm", "m_departure", true);
OM::AttributeId Ncm::m_traverseAttId = zjhost::attribute_id("Orv::Cam::Ncm", "m_traverse", true);
}  // namespace Cam

TURN_avoidance::~TURN_avoidance() = default;
void TURN_avoidance::Regenerate() { zjhost::enter_j("TURN_avoidance::Regenerate", GetTag()); }

namespace Cam {
Clrgeom::~Clrgeom() = default;
ClrgeomPlane::~ClrgeomPlane() = default;
Ncm::~Ncm() = default;

tag_t ClrgeomPlane::GetPlane() const { return plane_; }

namespace {
// Reads one sub-object pointer of a set. The static_cast to OM::Object comes first because the
// dynamic_cast needs a polymorphic class to start from. The result is null when the attribute is
// empty or the object is not a PARAM.
PARAM* sub_object(const Ncm* set, const OM::AttributeId& att) {
  return dynamic_cast<PARAM*>(static_cast<OM::Object*>(OM_ask_pointer(set, att)));
}
// Creates an object from its class id and checks that it really has the C++ type T. A class
// registered with another type gives null, so callers test the result before they set fields.
template <class T = PARAM>
T* make(OM::ClassId cls) {
  return dynamic_cast<T*>(OM_create_object(cls));
}
}  // namespace

PARAM* Ncm::GetEngage() const { return sub_object(this, m_engageAttId); }
PARAM* Ncm::GetRetract() const { return sub_object(this, m_retractAttId); }
PARAM* Ncm::GetEngageClosed() const { return sub_object(this, m_engageClosedAttId); }
PARAM* Ncm::GetApproach() const { return sub_object(this, m_approachAttId); }
PARAM* Ncm::GetDeparture() const { return sub_object(this, m_departureAttId); }
PARAM* Ncm::GetTraverse() const { return sub_object(this, m_traverseAttId); }

// Creates an empty set, with no sub-objects attached here. The part goes only into the entry
// calls; the object is created from the class id alone.
Ncm* NcmFactory::Create(tag_t part) {
  if (zjhost::enter("Cam::NcmFactory::Create", part)) return nullptr;
  Ncm* set = make<Ncm>(NcmClassId);
  // A second entry call reports the new tag, which doesn't exist until the object is made. Its
  // result is dropped, so the set is returned whatever it says.
  if (set != nullptr) zjhost::enter_j("Cam::NcmFactory::Create", part, set->GetTag());
  return set;
}
// Generates the Create method of one sub-object factory. The name is pasted into the factory
// class, the reported text and the class id, so all three must follow the same spelling: TravData
// needs TravDataFactory and TravDataClassId.
#define ZJ_SUB_FACTORY(name)                                                         \
  PARAM* name##Factory::Create(tag_t part) {                                         \
    if (zjhost::enter("Cam::" #name "Factory::Create", part)) return nullptr;        \
    PARAM* object = make(name##ClassId);                                             \
    if (object != nullptr) zjhost::enter_j("Cam::" #name "Factory::Create", part, object->GetTag()); \
    return object;                                                                   \
  }
ZJ_SUB_FACTORY(EngRetData) ZJ_SUB_FACTORY(AppDepData) ZJ_SUB_FACTORY(TravData)
#undef ZJ_SUB_FACTORY

Clrgeom* ClrgeomAutoPlaneFactory::Create(tag_t part, double distance) {
  if (zjhost::enter_j("Cam::ClrgeomAutoPlaneFactory::Create", part, distance)) return nullptr;
  Clrgeom* g = make<Clrgeom>(ClrgeomAutoPlaneClassId);
  // The distance is kept as given, without a range check. A distance of 0.0 is the same as an
  // unset one when the geometry is saved.
  if (g != nullptr) g->distance_ = distance;
  return g;
}
ClrgeomPlane* ClrgeomPlaneFactory::Create(tag_t part, tag_t plane) {
  if (zjhost::enter_j("Cam::ClrgeomPlaneFactory::Create", part, plane)) return nullptr;
  ClrgeomPlane* g = make<ClrgeomPlane>(ClrgeomPlaneClassId);
  if (g != nullptr) g->plane_ = plane;
  return g;
}
Clrgeom* ClrgeomPointFactory::Create(tag_t part, tag_t point) {
  if (zjhost::enter_j("Cam::ClrgeomPointFactory::Create", part, point)) return nullptr;
  Clrgeom* g = make<Clrgeom>(ClrgeomPointClassId);
  if (g != nullptr) g->point_ = point;
  return g;
}
Clrgeom* ClrgeomSphereFactory::Create(tag_t part, tag_t point, double radius) {
  if (zjhost::enter_j("Cam::ClrgeomSphereFactory::Create", part, point, radius)) return nullptr;
  Clrgeom* g = make<Clrgeom>(ClrgeomSphereClassId);
  // The comma operator keeps both assignments under the one null check. Split into two statements
  // without braces, the second would run on a null object.
  if (g != nullptr) g->point_ = point, g->radius_ = radius;
  return g;
}
Clrgeom* ClrgeomCylinderFactory::Create(tag_t part, tag_t point, tag_t direction, double radius) {
  if (zjhost::enter_j("Cam::ClrgeomCylinderFactory::Create", part, point, direction, radius)) return nullptr;
  Clrgeom* g = make<Clrgeom>(ClrgeomCylinderClassId);
  // Three assignments hang on this single if through comma operators, as for the sphere. The point
  // and direction are stored as tags, so their coordinates are not read here.
  if (g != nullptr) g->point_ = point, g->direction_ = direction, g->radius_ = radius;
  return g;
}
}  // namespace Cam
}  // namespace Orv

namespace {
// Index of the operation parameter that holds the tag list of non-cutting-move sets. OPR_ask_ncm
// and OPR_set_ncms must use the same index to find each other's data.
constexpr int kNcmSetsIndex = 7024;

// Clearance lists by owner tag (an entry 0 is an empty entry).
std::unordered_map<tag_t, std::vector<tag_t>>& clearance_lists() {
  // Built on first use, so static initialisers can call it, and never deleted, so it also stays
  // usable while the program shuts down.
  static auto* m = new std::unordered_map<tag_t, std::vector<tag_t>>;
  return *m;
}
// The comma expression registers the hook as a side effect of initialising the constant, then
// yields true. Without the hook, lists keyed by old tags would outlive a reset.
[[maybe_unused]] const bool kQj5Reset =
    (zjhost::register_reset_hook("cam_objects.qj5", [] { clearance_lists().clear(); }), true);

using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

// A saved part holds the clearance list of an operation, group or set, links to its
// clearance geometries (0 for an empty entry) ...
[[maybe_unused]] const bool kClearanceSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_clearance",
     [](tag_t t, const Codec& c) -> json {
       auto it = clearance_lists().find(t);
       // A tag without a list gives null instead of an empty array. An object with no list and one
       // whose list was cleared therefore look the same.
       if (it == clearance_lists().end()) return nullptr;
       json list = json::array();
       for (tag_t g : it->second) list.push_back(c.link(g));
       return list;
     },
     [](tag_t t, const json& v, const Codec& c) {
       // Only a CAM object can own a clearance list, so the owner is checked before any link is
       // read.
       if (dynamic_cast<const Orv::PARAM*>(zjhost::object_of_tag(t)) == nullptr)
         throw BadValue("belongs to a CAM object");
       std::vector<tag_t> list;
       for (const json& link : zjhost::saved::as_list(v, 0, "a clearance list")) {
         const tag_t g = c.tag(link);
         const Orv::OM::Object* o = zjhost::object_of_tag(g);
         // A link that resolves to no object is accepted, because an empty entry is a valid part
         // of the list. Only an existing object of another class is rejected.
         if (o != nullptr && dynamic_cast<const Orv::Cam::Clrgeom*>(o) == nullptr)
           throw BadValue("a clearance list links to clearance geometries");
         list.push_back(g);
       }
       // The map is changed only after every link has passed, so a BadValue leaves the earlier
       // state alone. An empty list gets no entry, the same rule as in CAM_set_clearance_list.
       if (!list.empty()) clearance_lists()[t] = std::move(list);
     }});

// ... and a clearance geometry's distance, plane, point, direction and radius (those
// set).
[[maybe_unused]] const bool kClearanceGeometrySaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_clearance_geometry",
     [](tag_t t, const Codec& c) -> json {
       const auto* g = dynamic_cast<const Orv::Cam::Clrgeom*>(zjhost::object_of_tag(t));
       if (g == nullptr) return nullptr;
       // Only fields that differ from zero are written. A sphere with point 40 and radius 5.0
       // gives just "point" and "radius"; a geometry with nothing set gives null.
       json j = json::object();
       if (g->distance_ != 0.0) j["distance"] = g->distance_;
       if (g->plane_ != NULL_TAG) j["plane"] = c.link(g->plane_);
       if (g->point_ != NULL_TAG) j["point"] = c.link(g->point_);
       if (g->direction_ != NULL_TAG) j["direction"] = c.link(g->direction_);
       if (g->radius_ != 0.0) j["radius"] = g->radius_;
       return j.empty() ? json() : j;
     },
     [](tag_t t, const json& v, const Codec& c) {
       auto* g = dynamic_cast<Orv::Cam::Clrgeom*>(zjhost::object_of_tag(t));
       if (g == nullptr) throw BadValue("belongs to a clearance geometry");
       // Names the keys a saved geometry may have. A field added to the writer above must be added
       // here and to the reads below as well.
       zjhost::saved::as_object(v, {"distance", "plane", "point", "direction", "radius"}, "a clearance geometry");
       // A key that is absent leaves its field as it was. That fits the writer, which leaves out
       // zero values, as long as the object starts with zeros.
       if (v.contains("distance")) g->distance_ = zjhost::saved::as_real(v["distance"], "distance");
       if (v.contains("radius")) g->radius_ = zjhost::saved::as_real(v["radius"], "radius");
       if (v.contains("plane")) g->plane_ = c.tag(v["plane"]);
       if (v.contains("point")) g->point_ = c.tag(v["point"]);
       if (v.contains("direction")) g->direction_ = c.tag(v["direction"]);
     }});

// Looks up a tag and casts to T. The result is null both for a tag without an object and for an
// object of another type, so callers need only one check.
template <class T>
T* object_of(tag_t tag) {
  return dynamic_cast<T*>(zjhost::object_of_tag(tag));
}
}  // namespace

// Returns one of the operation's six sets, numbered 0 to 5. The sets are stored as tags in a
// parameter, so each call looks the object up again.
Orv::Cam::Ncm* OPR_ask_ncm(const Orv::PARAM* operation, int number) {
  if (zjhost::enter("OPR_ask_ncm", operation != nullptr ? operation->GetTag() : NULL_TAG, number)) return nullptr;
  if (operation == nullptr || number < 0 || number > 5) return nullptr;
  auto it = operation->values_.find(kNcmSetsIndex);
  // Tags are read only from a value of the TagList kind; another kind under this index counts as
  // no sets.
  if (it == operation->values_.end() || it->second.kind != Orv::ParamKind::TagList) return nullptr;
  const auto& tags = it->second.tags;
  // The stored list may be shorter than six. With three tags, number 2 is looked up and number 3
  // gives null instead of reading past the end.
  return static_cast<std::size_t>(number) < tags.size() ? object_of<Orv::Cam::Ncm>(tags[number]) : nullptr;
}

// Replaces all six sets at once. The array must have six entries, but single entries may be null.
void OPR_set_ncms(Orv::PARAM* operation, Orv::Cam::Ncm* const sets[6]) {
  if (operation == nullptr || sets == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OPR_set_ncms: no operation or no sets");
    return;
  }
  tag_t tags[6];
  // A null set becomes NULL_TAG instead of being skipped, so every later set keeps its number for
  // OPR_ask_ncm.
  for (int i = 0; i < 6; ++i) tags[i] = sets[i] != nullptr ? sets[i]->GetTag() : NULL_TAG;
  operation->SetTagList(kNcmSetsIndex, 6, tags);
}

void CAM_ask_clearance_list(const Orv::PARAM* object, int* count, Orv::Cam::Clrgeom*** list) {
  *count = 0;
  *list = nullptr;
  // Count and list are cleared before this call, so every early return hands the caller an empty
  // result.
  if (zjhost::enter("CAM_ask_clearance_list", object != nullptr ? object->GetTag() : NULL_TAG)) return;
  if (object == nullptr) return;
  auto it = clearance_lists().find(object->GetTag());
  if (it == clearance_lists().end()) return;
  std::vector<Orv::Cam::Clrgeom*> out;
  // An entry that is empty or no longer resolves to a clearance geometry becomes a null pointer
  // but keeps its place. Callers must check each element.
  for (tag_t t : it->second) out.push_back(object_of<Orv::Cam::Clrgeom>(t));
  zjhost::detail::hand_out(out, count, list);
}

void CAM_set_clearance_list(Orv::PARAM* object, int count, Orv::Cam::Clrgeom* const* list) {
  std::vector<tag_t> tags;
  // Null elements are kept as NULL_TAG. A null list or a count of 0 or less gives no tags, which
  // further down removes the stored list.
  for (int i = 0; i < count && list != nullptr; ++i) tags.push_back(list[i] != nullptr ? list[i]->GetTag() : NULL_TAG);
  std::string text;
  // Joins the tags with single spaces for the entry report: 12, an empty entry and 15 become "12 0
  // 15". This has to happen before the entry call, hence also before the null check on the object.
  for (tag_t t : tags) text += (text.empty() ? "" : " ") + std::to_string(t);
  if (zjhost::enter_j("CAM_set_clearance_list", object != nullptr ? object->GetTag() : NULL_TAG, text)) return;
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CAM_set_clearance_list: null object");
    return;
  }
  // No entry is kept for an empty list, so a lookup that succeeds means at least one element,
  // possibly an empty one.
  if (tags.empty())
    clearance_lists().erase(object->GetTag());
  else
    clearance_lists()[object->GetTag()] = std::move(tags);
}

void OPR_release_clearance_list(Orv::PARAM* operation) {
  const tag_t tag = operation != nullptr ? operation->GetTag() : NULL_TAG;
  // The lambda captures the tag by value and never touches the operation pointer. It drops only
  // the list; the clearance geometries themselves are not deleted.
  zjhost::releasing_j("OPR_release_clearance_list", [tag] {
    if (tag != NULL_TAG) clearance_lists().erase(tag);
  }, tag);
}

// Builds a transform with its origin at the point and its Z axis along the direction. Both tags
// must resolve first; otherwise the result is NULL_TAG and nothing is created.
tag_t XFORM_create_point_z_dir(tag_t part, int option, tag_t point, tag_t direction) {
  if (zjhost::enter_j("XFORM_create_point_z_dir", part, option, point, direction)) return NULL_TAG;
  const zjhost::so::Direction* d = zjhost::so::find_direction(direction);
  if (d == nullptr || zjhost::rm::find_entity(point) == nullptr) return NULL_TAG;
  double origin[3];
  ES_ask_coordinates_of_point(point, origin);
  double m[9];
  MTX3_init_z(d->vector, m);
  // The first two triples of the matrix, m and m + 3, are passed on as the axes; the third follows
  // from them.
  return XFORM_create_doubles(part, option, origin, m, m + 3, 1.0);
}

// The answer starts as (0, 0, 1) and changes only if the operation stores at least three reals. A
// null operation or a missing or short value thus yields the Z axis.
void PMOP_ask_tool_axis(const Orv::PARAM* operation, double axis[3]) {
  axis[0] = axis[1] = 0.0;
  axis[2] = 1.0;
  if (zjhost::enter("PMOP_ask_tool_axis", operation != nullptr ? operation->GetTag() : NULL_TAG)) return;
  if (operation == nullptr) return;
  auto it = operation->values_.find(zjhost::cam::kToolAxisIndex);
  if (it == operation->values_.end() || it->second.reals.size() < 3) return;
  for (int i = 0; i < 3; ++i) axis[i] = it->second.reals[static_cast<std::size_t>(i)];
}

int PMOP_ask_lift(const Orv::PARAM* operation) {
  // When the entry call returns a status, that value itself is the result. Other functions here
  // that return pointers or tags give null instead.
  if (auto st = zjhost::enter("PMOP_ask_lift", operation != nullptr ? operation->GetTag() : NULL_TAG)) return *st;
  return operation != nullptr ? operation->AskInt(zjhost::cam::kLiftIndex) : 0;
}

// Reverses a direction in place: (0.6, 0, 0.8) becomes (-0.6, 0, -0.8). The tag stays the same, so
// whatever refers to it by tag now finds the reversed vector.
void DIRR_flip_direction(tag_t direction) {
  if (zjhost::enter_j("DIRR_flip_direction", direction)) return;
  double v[3];
  DIRR_ask_direction(direction, v);
  const double flipped[3] = {-v[0], -v[1], -v[2]};
  zjhost::so::set_direction_vector(direction, flipped);
}

namespace {
// Maps a member name to its attribute id. All three ids are obtained on the first call and then
// kept. Any name other than "value" or "unit" selects "third", so a misspelt name is not reported.
const Orv::OM::AttributeId& feed_att(const char* member) {
  static Orv::OM::AttributeId value = zjhost::attribute_id("Orv::CPARAM_feed_value", "value", true);
  static Orv::OM::AttributeId unit = zjhost::attribute_id("Orv::CPARAM_feed_value", "unit", true);
  static Orv::OM::AttributeId third = zjhost::attribute_id("Orv::CPARAM_feed_value", "third", true);
  return std::strcmp(member, "value") == 0 ? value : std::strcmp(member, "unit") == 0 ? unit : third;
}

// Owns every shape handed out. Each one is allocated separately, so the raw pointers given to
// callers stay valid when the vector grows and moves its elements.
struct ToolShapes {
  std::vector<std::unique_ptr<TOOL_shape_s>> shapes;
};
ToolShapes& tool_shapes() {
  static auto* s = new ToolShapes;
  return *s;
}
// Clearing the vector deletes the shapes, so a shape pointer must not be used after a reset.
[[maybe_unused]] const bool kToolShapesReset =
    (zjhost::register_reset_hook("cam_objects.qj5 shapes", [] { tool_shapes().shapes.clear(); }), true);
}  // namespace

int CPARAM_feed_value_ask_unit(const Orv::OM::Object* feed) {
  if (zjhost::enter("CPARAM_feed_value_ask_unit", feed != nullptr ? feed->GetTag() : NULL_TAG)) return 0;
  return feed != nullptr ? OM_ask_int(feed, feed_att("unit")) : 0;
}
int CPARAM_feed_value_ask_third(const Orv::OM::Object* feed) {
  if (zjhost::enter("CPARAM_feed_value_ask_third", feed != nullptr ? feed->GetTag() : NULL_TAG)) return 0;
  return feed != nullptr ? OM_ask_int(feed, feed_att("third")) : 0;
}
// Sets value and unit together, so the number is never left with the unit of an earlier value. The
// third member is not touched; it has its own setter.
void CPARAM_feed_value_set(Orv::OM::Object* feed, double value, int unit) {
  if (zjhost::enter_j("CPARAM_feed_value_set", feed != nullptr ? feed->GetTag() : NULL_TAG, value, unit)) return;
  if (feed == nullptr) return;
  OM_set_real(feed, feed_att("value"), value);
  OM_set_int(feed, feed_att("unit"), unit);
}
void CPARAM_feed_value_set_third(Orv::OM::Object* feed, int third) {
  if (zjhost::enter_j("CPARAM_feed_value_set_third", feed != nullptr ? feed->GetTag() : NULL_TAG, third)) return;
  if (feed != nullptr) OM_set_int(feed, feed_att("third"), third);
}

// Takes a snapshot of the cutter: its length is read once, and later changes to the tool don't
// reach the shape. The caller must not delete the result, which the list above owns. Whether a
// pool was given is only reported.
TOOL_shape_s* CUTTER_create_mill_tool_proc_shape(tag_t tool, void* pool) {
  if (zjhost::enter_j("CUTTER_create_mill_tool_proc_shape", tool, pool != nullptr)) return nullptr;
  auto* cutter = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(tool));
  if (cutter == nullptr) return nullptr;
  tool_shapes().shapes.push_back(std::make_unique<TOOL_shape_s>(TOOL_shape_s{cutter->AskLength(1000)}));
  return tool_shapes().shapes.back().get();
}
double TOOL_get_percent_stepover(const TOOL_shape_s* shape, double percent) {
  if (zjhost::enter_j("TOOL_get_percent_stepover", percent)) return 0.0;
  // The percentage is taken of the diameter: 40 percent of a diameter of 20 gives 20 * 40 / 100 =
  // 8.
  return shape != nullptr ? shape->diameter * percent / 100.0 : 0.0;
}
double TOOL_get_stepover_on_plane(const TOOL_shape_s* shape, const double[3], const double[9], double percent,
                                  double length) {
  if (zjhost::enter_j("TOOL_get_stepover_on_plane", percent, length)) return 0.0;
  if (shape == nullptr) return 0.0;
  // A positive percentage wins over the length. With diameter 10, percent 50 and length 3 the
  // result is 5; with percent 0 it is 3. The point and matrix are unnamed because they don't
  // affect the result.
  return percent > 0.0 ? shape->diameter * percent / 100.0 : length;
}

// Reads the coordinates of the object and creates a new point there in the given part. Only the
// position is carried over, so the new point has no link back to the source.
tag_t PARAM_copy_smart_object(tag_t object, tag_t part) {
  if (zjhost::enter_j("PARAM_copy_smart_object", object, part)) return NULL_TAG;
  if (zjhost::rm::find_entity(object) == nullptr) return NULL_TAG;
  double xyz[3];
  ES_ask_coordinates_of_point(object, xyz);
  return ES_create_point_in_part_condemn(part, xyz);
}

// Represents the plane as a transform: the point is its origin and the direction its Z axis. Both
// arrays are read for the entry report, so neither may be null.
tag_t CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(tag_t part, const double point[3],
                                                               const double direction[3]) {
  if (zjhost::enter_j("CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction", part, point[0], point[1], point[2],
                      direction[0], direction[1], direction[2]))
    return NULL_TAG;
  double m[9];
  MTX3_init_z(direction, m);
  return XFORM_create_doubles(part, 2, point, m, m + 3, 1.0);
}

Orv::PATH_ud_entity* OPR_ask_start_of_path(const Orv::PARAM* operation) {
  if (zjhost::enter("OPR_ask_start_of_path", operation != nullptr ? operation->GetTag() : NULL_TAG)) return nullptr;
  if (operation == nullptr) return nullptr;
  auto it = operation->values_.find(114);
  if (it == operation->values_.end() || it->second.tags.empty()) return nullptr;
  // Only the first tag counts. If it names something other than a PATH_ud_entity, the cast gives
  // null.
  return object_of<Orv::PATH_ud_entity>(it->second.tags[0]);
}

int OPR_ask_status_of_start(const Orv::PARAM* operation) {
  if (auto st = zjhost::enter("OPR_ask_status_of_start", operation != nullptr ? operation->GetTag() : NULL_TAG))
    return *st;
  if (operation == nullptr) return 0;
  auto it = operation->values_.find(zjhost::cam::kStartStatusIndex);
  // A missing value and an empty one both read as 0, so callers can't tell them from a stored 0.
  return it == operation->values_.end() || it->second.ints.empty() ? 0 : it->second.ints[0];
}

void PATH_ud_ask_cevent_list(const Orv::PATH_ud_entity* list, void* pool, int* count, Orv::PATH_event*** events) {
  *count = 0;
  *events = nullptr;
  if (zjhost::enter_j("PATH_ud_ask_cevent_list", list != nullptr ? list->GetTag() : NULL_TAG)) return;
  std::vector<Orv::PATH_event*> out;
  // Follows the next links from the first event. The limit ends the walk even if the links form a
  // loop; a longer list is cut after 100000 events.
  for (Orv::PATH_event* e = PATH_ud_ask_first_event(list); e != nullptr && out.size() < 100000;
       e = static_cast<Orv::PATH_event*>(OM_ask_pointer(e, Orv::PATH_event::nextAttId)))
    out.push_back(e);
  if (out.empty()) return;
  // The events are collected first because the pool needs the final size. If no array comes back,
  // count and events keep the empty values set at the start.
  auto** array = zjhost::detail::take_in_pool<Orv::PATH_event*>(pool, static_cast<int>(out.size()), "a path's events");
  if (array == nullptr) return;
  std::copy(out.begin(), out.end(), array);
  *count = static_cast<int>(out.size());
  *events = array;
}

// A motion reports the type stored in it, and a PATH_ude a fixed number. Anything else gives 0,
// including null, since a dynamic_cast of null is null.
int PATH_event_ask_type(const Orv::PATH_event* event) {
  if (const auto* motion = dynamic_cast<const Orv::PATH_motion*>(event)) return motion->type_;
  return dynamic_cast<const Orv::PATH_ude*>(event) != nullptr ? 244 : 0;
}

void ZJ_STRING_upper_case(char* text) {
  if (text == nullptr) return;
  for (char* c = text; *c != '\0'; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

// ---------------------------------------------------------------------------
// Motion events of a tool path and their motion records (QJ5 step)
// ---------------------------------------------------------------------------
namespace Orv {
OM::ClassId PATH_motionClassId = cam_class("Orv::PATH_motion", "Orv::PATH_event", 0, 0, ZJ_CAM_TYPED(PATH_motion));
PATH_motion::~PATH_motion() = default;
}  // namespace Orv

// A detached copy of a motion event that shares no memory with it. Name and data are copied in
// both directions, so the event and the record can change or go away independently.
struct CEVENT_s {
  int type = 0;
  int first = 0;
  int second = 0;
  std::string name;
  std::vector<unsigned char> data;
  // Tells a feed of 0.0 that was given from no feed at all; feed is 0.0 in both cases.
  bool has_feed = false;
  double feed = 0.0;
};

namespace {
const Orv::OM::AttributeId& path_events_att() {
  static Orv::OM::AttributeId id = zjhost::attribute_id("Orv::PATH_entity", "events", true);
  return id;
}
const Orv::OM::AttributeId& first_event_att() {
  static Orv::OM::AttributeId id = zjhost::attribute_id("Orv::PATH_ud_entity", "first_event", true);
  return id;
}
const Orv::OM::AttributeId& last_event_att() {
  static Orv::OM::AttributeId id = zjhost::attribute_id("Orv::PATH_ud_entity", "last_event", true);
  return id;
}
// Number of records made and not yet freed. PATH_entity_event_to_cevent adds one and CEVENT_free
// takes one away, so both must stay in step.
int& cevents_alive() {
  static int n = 0;
  return n;
}
}  // namespace

Orv::PATH_ud_entity* PATH_entity_ask_event_list(const Orv::PATH_entity* path) {
  if (zjhost::enter("PATH_entity_ask_event_list", path != nullptr ? path->GetTag() : NULL_TAG)) return nullptr;
  return path != nullptr ? dynamic_cast<Orv::PATH_ud_entity*>(
                               static_cast<Orv::OM::Object*>(OM_ask_pointer(path, path_events_att())))
                         : nullptr;
}

void PATH_event_ask_classification(const Orv::PATH_event* event, int* first, int* second) {
  *first = 0;
  *second = 0;
  if (zjhost::enter("PATH_event_ask_classification", event != nullptr ? event->GetTag() : NULL_TAG)) return;
  // Only motions carry a classification. Other events, and null, leave both numbers at the 0 set
  // above.
  if (const auto* motion = dynamic_cast<const Orv::PATH_motion*>(event)) {
    *first = motion->class_first_;
    *second = motion->class_second_;
  }
}

bool OPR_ask_event_feed(const Orv::PARAM* operation, const Orv::PATH_event* event, double* feed) {
  if (zjhost::enter("OPR_ask_event_feed", operation != nullptr ? operation->GetTag() : NULL_TAG,
                    event != nullptr ? event->GetTag() : NULL_TAG))
    return false;
  // The feed comes from the operation, so every event of one operation gets the same value; the
  // event is only reported. When the result is false, *feed is left unwritten.
  const Orv::PARAM* object = operation != nullptr ? operation->AskObject(zjhost::cam::kEventFeedIndex) : nullptr;
  if (object == nullptr) return false;
  *feed = CPARAM_feed_value_ask_value(object);
  return true;
}

// Makes a record that the caller owns and must give to CEVENT_free. Events other than motions give
// null. The feed comes from the argument, not from the motion's own feed fields.
CEVENT_s* PATH_entity_event_to_cevent(const Orv::PATH_event* event, const double* feed) {
  if (zjhost::enter_j("PATH_entity_event_to_cevent", event != nullptr ? event->GetTag() : NULL_TAG,
                      feed != nullptr ? *feed : -1.0))
    return nullptr;
  const auto* motion = dynamic_cast<const Orv::PATH_motion*>(event);
  if (motion == nullptr) return nullptr;
  auto* made = new CEVENT_s;
  made->type = motion->type_;
  made->first = motion->class_first_;
  made->second = motion->class_second_;
  made->name = motion->name_;
  made->data = motion->data_;
  made->has_feed = feed != nullptr;
  made->feed = feed != nullptr ? *feed : 0.0;
  ++cevents_alive();
  return made;
}

// Returns the record's own buffer, not a copy. It is valid until CEVENT_free, and bytes changed
// through it end up in an event made later from the same record.
unsigned char* CEVENT_ask_data(CEVENT_s* cevent, int kind, int* size) {
  *size = 0;
  if (zjhost::enter("CEVENT_ask_data", kind)) return nullptr;
  if (cevent == nullptr || kind != 100 || cevent->data.empty()) return nullptr;
  *size = static_cast<int>(cevent->data.size());
  return cevent->data.data();
}

// Creates a new motion from a record. The motion is not linked into any event list here, and the
// record still belongs to the caller, who must free it.
Orv::PATH_event* PATH_entity_cevent_to_event(const CEVENT_s* cevent) {
  if (zjhost::enter_j("PATH_entity_cevent_to_event", cevent != nullptr ? cevent->name.c_str() : "")) return nullptr;
  if (cevent == nullptr) return nullptr;
  auto* made = dynamic_cast<Orv::PATH_motion*>(OM_create_object(Orv::PATH_motionClassId));
  if (made == nullptr) return nullptr;
  made->name_ = cevent->name;
  made->type_ = cevent->type;
  made->class_first_ = cevent->first;
  made->class_second_ = cevent->second;
  made->data_ = cevent->data;
  made->has_feed_ = cevent->has_feed;
  made->feed_ = cevent->feed;
  return made;
}

void CEVENT_free(CEVENT_s* cevent) {
  // Null is ignored before the counter is touched, so freeing null doesn't upset the count.
  if (cevent == nullptr) return;
  --cevents_alive();
  delete cevent;
}

namespace zjhost::cam {

// Returns the path's event list and creates it on first need. The new list is stored on the path
// at once, so the next call finds it instead of making another.
Orv::PATH_ud_entity* path_event_list(Orv::PATH_entity* path) {
  if (path == nullptr) return nullptr;
  if (Orv::PATH_ud_entity* list = PATH_entity_ask_event_list(path)) return list;
  auto* list = dynamic_cast<Orv::PATH_ud_entity*>(OM_create_object(Orv::PATH_ud_entityClassId));
  if (list != nullptr) OM_set_pointer(path, path_events_att(), list);
  return list;
}

// Appends a motion to the end of a doubly linked list. In an empty list the new motion A becomes
// both first and last event; adding B then sets A's next to B, B's previous to A and the last
// event to B.
Orv::PATH_motion* add_motion(Orv::PATH_ud_entity* list, const std::string& name, int type, int first, int second,
                             std::vector<unsigned char> data) {
  if (list == nullptr) return nullptr;
  auto* motion = dynamic_cast<Orv::PATH_motion*>(OM_create_object(Orv::PATH_motionClassId));
  if (motion == nullptr) return nullptr;
  motion->name_ = name;
  motion->type_ = type;
  motion->class_first_ = first;
  motion->class_second_ = second;
  motion->data_ = std::move(data);
  // The old last event must be read before the list's last pointer is moved below; otherwise the
  // motion would be linked to itself. It is null for an empty list, which then also becomes the
  // motion's previous link.
  Orv::PATH_event* last = PATH_ud_ask_last_event(list);
  OM_set_pointer(motion, Orv::PATH_event::prevAttId, last);
  if (last != nullptr)
    OM_set_pointer(last, Orv::PATH_event::nextAttId, motion);
  else
    OM_set_pointer(list, first_event_att(), motion);
  OM_set_pointer(list, last_event_att(), motion);
  return motion;
}

int cevent_live() { return cevents_alive(); }

}  // namespace zjhost::cam
