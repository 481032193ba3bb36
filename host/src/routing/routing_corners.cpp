// Routing library of the host stand-in: corners (entities of type 228), cope
// features, bend radii, segment end directions and the features of stocks.
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <utility>

#include "routing_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

// Answers are looked up by tag. The set_ functions at the end of the file fill the tables and the
// ES_ and ROUTE_ questions read them with find, so asking about an unknown tag adds no entry.
struct CornerFacts {
  std::map<tag_t, double> arc_radius;
  std::map<tag_t, double> seg_radius;
  std::map<tag_t, tag_t> stock_feature;
  std::map<std::pair<tag_t, tag_t>, tag_t> cope_feature;
};
// The tables are built on the first call, so a static initialiser in another source file can use
// them whatever the initialisation order.
CornerFacts& facts() {
  static CornerFacts f;
  return f;
}
// The comma expression registers the hook during static initialisation and then yields true for
// the constant. The hook assigns a fresh CornerFacts, so all four tables empty together.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("routing corners", [] { facts() = CornerFacts{}; }), true);

using zjhost::routing::construct;
}  // namespace

namespace Orv {
namespace Routing {
// Variables in one source file are initialised from top to bottom, so Corner is registered before
// the four classes that name it as their parent.
OM::ClassId CornerClassId = zjhost::register_host_class("Orv::Routing::Corner", "Orv::RM_entity");
OM::ClassId OldBendCornerClassId = zjhost::register_host_class("Orv::Routing::OldBendCorner", "Orv::Routing::Corner");
OM::ClassId MiterCornerClassId = zjhost::register_host_class("Orv::Routing::MiterCorner", "Orv::Routing::Corner");
OM::ClassId CopeCornerClassId = zjhost::register_host_class("Orv::Routing::CopeCorner", "Orv::Routing::Corner");
OM::ClassId DiscontinuityCornerClassId =
    zjhost::register_host_class("Orv::Routing::DiscontinuityCorner", "Orv::Routing::Corner");
OM::AttributeId Corner::m_rcpAttId = att("Orv::Routing::Corner", "m_rcp");
OM::AttributeId Corner::objectsAttId = att("Orv::Routing::Corner", "objects");
OM::AttributeId Corner::m_bendSegmentAttId = att("Orv::Routing::Corner", "m_bendSegment");
OM::AttributeId Corner::bendRadiusAttId = att("Orv::Routing::Corner", "bend_radius");
OM::AttributeId Corner::bendValueAttId = att("Orv::Routing::Corner", "bend_value");
OM::AttributeId Corner::radiusCheckAttId = att("Orv::Routing::Corner", "radius_check");
namespace {
// This must stay below CornerClassId, whose value it reads during initialisation. It ties the
// class to its constructor and size, and to the entity type that create_corner attaches.
[[maybe_unused]] const bool kCornerClass =
    (zjhost::set_host_class_constructor(CornerClassId, &construct<Corner>, sizeof(Corner)),
     zjhost::rm::set_type_class(RM_TYPE_ROUTE_CORNER, CornerClassId), true);
}  // namespace
// Counterpart of attach_entity in create_corner: the tag is handed over while the object can still
// report it.
Corner::~Corner() { zjhost::rm::forget_entity(GetTag()); }

tag_t Corner::GetRCP() const {
  if (zjhost::enter("Orv::Routing::Corner::GetRCP", GetTag())) return NULL_TAG;
  return OM_ask_tag(this, m_rcpAttId);
}
// The call is entered under the OldBendCorner name although method and attribute belong to Corner,
// so anything matching calls by name has to use that string.
tag_t Corner::GetBendSegment() const {
  if (zjhost::enter("Orv::Routing::OldBendCorner::GetBendSegment", GetTag())) return NULL_TAG;
  return OM_ask_tag(this, m_bendSegmentAttId);
}
std::vector<tag_t> Corner::AskObjects() const {
  if (zjhost::enter("Orv::Routing::Corner::AskObjects", GetTag())) return {};
  return zjhost::routing::tags_of(this, objectsAttId);
}
// Only the number of objects is passed to enter, not their tags.
void Corner::SetObjects(const std::vector<tag_t>& objects) {
  if (zjhost::enter("Orv::Routing::Corner::SetObjects", GetTag(), static_cast<int>(objects.size()))) return;
  zjhost::routing::set_tags_of(this, objectsAttId, objects);
}
}  // namespace Routing

OM::ClassId ROUTE_copeClassId = zjhost::register_host_class("Orv::ROUTE_cope", "Orv::OM::TaggedObject");
OM::AttributeId ROUTE_cope::parentsAttId = att("Orv::ROUTE_cope", "parents");
OM::AttributeId ROUTE_cope::target_featureAttId = att("Orv::ROUTE_cope", "target_feature");
OM::AttributeId ROUTE_cope::tool_featuresAttId = att("Orv::ROUTE_cope", "tool_features");
OM::AttributeId ROUTE_cope::update_stateAttId = att("Orv::ROUTE_cope", "update_state");
namespace {
[[maybe_unused]] const bool kCopeClass =
    (zjhost::set_host_class_constructor(ROUTE_copeClassId, &construct<ROUTE_cope>, sizeof(ROUTE_cope)), true);
}  // namespace
// Unlike Corner there is no entity record to drop, because create_cope_feature attaches none.
ROUTE_cope::~ROUTE_cope() = default;
}  // namespace Orv

// A result of 0.0 can mean an unknown arc, an early return or a radius stored as 0.
double ES_ask_radius_of_arc(tag_t arc) {
  if (zjhost::enter("ES_ask_radius_of_arc", arc)) return 0.0;
  auto it = facts().arc_radius.find(arc);
  return it == facts().arc_radius.end() ? 0.0 : it->second;
}

// The radius depends on the segment alone; bend_value is only passed to enter. After
// set_seg_radius(s, 25.0), any bend value gives 25.0 and status 0.
int ROUTE_ask_seg_radius(tag_t segment, double bend_value, double* radius) {
  if (auto st = zjhost::enter("ROUTE_ask_seg_radius", segment, bend_value)) return *st;
  auto it = facts().seg_radius.find(segment);
  // Status 1 means no radius was stored, and *radius keeps whatever the caller had in it.
  if (it == facts().seg_radius.end()) return 1;
  *radius = it->second;
  return 0;
}

void ROUTE_ask_segment_end_props(tag_t segment, int end, double point[3], double direction[3]) {
  if (zjhost::enter("ROUTE_ask_segment_end_props", segment, end)) return;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(segment);
  // An end of 0 picks the start point and any other value the end point. The direction is end
  // minus start for both ends and is not scaled to unit length: from (0,0,0) to (100,0,0) it is
  // (100,0,0).
  for (int i = 0; i < 3; ++i) {
    point[i] = end == 0 ? g.start[i] : g.end[i];
    direction[i] = g.end[i] - g.start[i];
  }
}

tag_t ES_ROUTE_ask_stock_feature(tag_t stock) {
  if (zjhost::enter("ES_ROUTE_ask_stock_feature", stock)) return NULL_TAG;
  auto it = facts().stock_feature.find(stock);
  return it == facts().stock_feature.end() ? NULL_TAG : it->second;
}

// The key is stock first, then corner. A pair without an entry gives NULL_TAG and does not fall
// back to the feature of the stock alone.
tag_t ES_ROUTE_ask_stock_cope_feature(tag_t stock, tag_t corner) {
  if (zjhost::enter("ES_ROUTE_ask_stock_cope_feature", stock, corner)) return NULL_TAG;
  auto it = facts().cope_feature.find({stock, corner});
  return it == facts().cope_feature.end() ? NULL_TAG : it->second;
}

namespace zjhost::routing {
tag_t create_corner(tag_t part_or_rm_part, int subtype) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_corner: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  using namespace Orv::Routing;
  // The position in this array is the subtype number, so its order and the bound of 4 in the next
  // statement must change together.
  const Orv::OM::ClassId by_subtype[] = {OldBendCornerClassId, MiterCornerClassId, CopeCornerClassId,
                                         DiscontinuityCornerClassId};
  // Subtype 2 gives CopeCornerClassId, while 7 or -1 gives the plain CornerClassId. The C++ object
  // is a Corner in every case; only the class id differs.
  Orv::OM::ClassId cls = subtype >= 0 && subtype < 4 ? by_subtype[subtype] : CornerClassId;
  tag_t tag = adopt_object(std::make_unique<Corner>(), cls);
  // The entity is attached only once the object has a tag, and the subtype is passed on as given,
  // even when it selected no special class.
  if (tag != NULL_TAG) rm::attach_entity(tag, rm_part, RM_TYPE_ROUTE_CORNER, subtype);
  return tag;
}
// The stock questions return the new feature only after set_stock_feature or
// set_stock_cope_feature has linked it to a stock.
tag_t create_cope_feature(tag_t part_or_rm_part) {
  (void)part_or_rm_part;
  return adopt_object(std::make_unique<Orv::ROUTE_cope>(), Orv::ROUTE_copeClassId);
}
// These setters overwrite, so the last value for a key wins until the reset hook clears the
// tables.
void set_arc_radius(tag_t arc, double radius) { facts().arc_radius[arc] = radius; }
void set_seg_radius(tag_t segment, double radius) { facts().seg_radius[segment] = radius; }
void set_stock_feature(tag_t stock, tag_t feature) { facts().stock_feature[stock] = feature; }
void set_stock_cope_feature(tag_t stock, tag_t corner, tag_t feature) {
  facts().cope_feature[{stock, corner}] = feature;
}
}  // namespace zjhost::routing
