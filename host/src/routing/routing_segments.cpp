// Routing library of the host stand-in: old and new segments, routes, and the
// geometry helpers of the segment conversion.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>

#include "system/hand_out.h"
#include "routing_internal.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }
// Attribute ids of the old segment class. The setters and getters below share them, so a value
// written through one function is read back through another under the same id.
const Orv::OM::AttributeId kBranchAngle = att("Orv::ROUTE_segment", "branch_angle");
const Orv::OM::AttributeId kParent = att("Orv::ROUTE_segment", "parent_segment");
const Orv::OM::AttributeId kTerminal = att("Orv::ROUTE_segment", "terminal");
const Orv::OM::AttributeId kUserFollow = att("Orv::ROUTE_segment", "user_defined_follow");
const Orv::OM::AttributeId kFollowParms = att("Orv::ROUTE_segment", "follow_parms");

constexpr int kFollowCurveLink = 67180801;
constexpr int kEndRcpLink = 67180897;
constexpr int kStockSegments = 335617505;
// Added to a link code to form its partner code, for example 67180897 + 536870912 = 604051809.
// Both codes it is added to are below this value, which is a power of two, so the sum just sets
// one more bit.
constexpr int kPartner = 536870912;
constexpr double kLengthTolerance = 1e-4;

// Gate for functions that work only on old segments. An unknown tag and an object of another class
// are both reported under the caller's name fn and give nullptr, so callers must test the result.
// Derived classes pass, because IsSubClass is used and not an exact comparison.
Orv::OM::Object* old_segment(const char* fn, tag_t segment) {
  Orv::OM::Object* o = zjhost::object_of_tag(segment);
  if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_segmentClassId)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: tag %u is no old segment", fn, segment);
    return nullptr;
  }
  return o;
}

// Further entries under the same code are ignored; an entity without such a link gives NULL_TAG.
tag_t first_link(tag_t entity, int code) {
  std::vector<tag_t> v = zjhost::routing::link_entries(entity, code);
  return v.empty() ? NULL_TAG : v.front();
}

// A new curve of the work part like the one given, with the geometry.
tag_t new_curve(tag_t like, const zjhost::evc::CurveGeometry& g) {
  // The curve goes into the current work part, even when the model curve lives elsewhere. Only the
  // entity type is taken from that curve; the subtype is 0. With no work part or no valid type,
  // nothing is created.
  tag_t rm_part = zjhost::rm_part_of(CONTEXT_ask_work_part());
  int type = RM_ask_entity_type(like);
  if (rm_part == NULL_TAG || type <= 0) return NULL_TAG;
  tag_t made = zjhost::rm::create_entity(rm_part, type, 0);
  if (made != NULL_TAG) zjhost::evc::set_curve(made, g);
  return made;
}

// Interpolates on the straight line from start to end, with u measured in the curve's own range u0
// to u1. For u0 = 0, u1 = 10 and x running from 0 to 20, u = 5 gives f = 0.5 and x = 10. Nothing
// is clamped, so u = 15 gives x = 30. An empty range would divide by zero, hence f = 0 and the
// start point.
void point_at(const zjhost::evc::CurveGeometry& g, double u, double xyz[3]) {
  double span = g.u1 - g.u0;
  double f = span == 0.0 ? 0.0 : (u - g.u0) / span;
  for (int i = 0; i < 3; ++i) xyz[i] = g.start[i] + f * (g.end[i] - g.start[i]);
}

}  // namespace

namespace Orv {
OM::ClassId ROUTE_routeClassId = zjhost::register_host_class("Orv::ROUTE_route", "Orv::RM_entity");
OM::AttributeId ROUTE_route::segmentsAttId = att("Orv::ROUTE_route", "segments");
OM::AttributeId ROUTE_route::startAttId = att("Orv::ROUTE_route", "start");
OM::AttributeId ROUTE_route::endAttId = att("Orv::ROUTE_route", "end");
OM::AttributeId ROUTE_route::wiresAttId = att("Orv::ROUTE_route", "wires");
namespace {
// Builds the route in memory supplied by the caller through placement new, so nothing is allocated
// here. Null memory gives nullptr.
OM::Object* construct_route(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) ROUTE_route;
}
// The variable exists for its initialiser: the comma expression installs the constructor at
// start-up and then yields true. It must stay below ROUTE_routeClassId, whose value it uses.
[[maybe_unused]] const bool kRouteClass =
    (zjhost::set_host_class_constructor(ROUTE_routeClassId, &construct_route, sizeof(ROUTE_route)), true);
}  // namespace
ROUTE_route::~ROUTE_route() { zjhost::rm::forget_entity(GetTag()); }

std::vector<tag_t> ROUTE_route::AskSegments() const {
  std::vector<tag_t> out;
  if (zjhost::enter("Orv::ROUTE_route::AskSegments", GetTag())) return out;
  // The vector is sized first because OM_ask_tags fills a buffer of the caller. An empty route
  // skips that call.
  out.resize(static_cast<std::size_t>(OM_ask_array_length(this, segmentsAttId)));
  if (!out.empty()) OM_ask_tags(this, segmentsAttId, 0, static_cast<int>(out.size()), out.data());
  return out;
}

void ROUTE_route::SetSegments(const std::vector<tag_t>& segments) {
  if (zjhost::enter("Orv::ROUTE_route::SetSegments", GetTag(), static_cast<int>(segments.size()))) return;
  // Emptying the array first keeps old tags from surviving behind a shorter list: with five stored
  // and two given, only the two remain. An empty vector therefore clears the route.
  OM_set_array_length(this, segmentsAttId, 0, nullptr, nullptr);
  if (!segments.empty()) OM_set_tags(this, segmentsAttId, 0, static_cast<int>(segments.size()), segments.data());
}

namespace Routing {
// The ids are members of SegmentFields but are looked up under the class name
// Orv::Routing::SegmentParms, so they apply to SegmentParms objects.
OM::AttributeId SegmentFields::m_followCurveAttId = att("Orv::Routing::SegmentParms", "m_followCurve");
OM::AttributeId SegmentFields::m_parentSegmentAttId = att("Orv::Routing::SegmentParms", "m_parentSegment");
OM::AttributeId SegmentFields::t0AttId = att("Orv::Routing::SegmentParms", "t0");
OM::AttributeId SegmentFields::t1AttId = att("Orv::Routing::SegmentParms", "t1");
OM::AttributeId SegmentFields::userDefinedFollowAttId = att("Orv::Routing::SegmentParms", "user_defined_follow");
OM::AttributeId SegmentFields::branchAngleAttId = att("Orv::Routing::SegmentParms", "branch_angle");
OM::AttributeId SegmentFields::terminalAttId = att("Orv::Routing::SegmentParms", "terminal");
OM::AttributeId SegmentFields::subtype1StockAttId = att("Orv::Routing::SegmentParms", "subtype1_stock");
OM::AttributeId SegmentFields::dcm3AttId = att("Orv::Routing::SegmentParms", "dcm3");

void RemoveObsoleteAttributesQJ5(SegmentParms* parms) {
  zjhost::enter_j("Orv::Routing::SegmentParms::RemoveObsoleteAttributesQJ5", parms == nullptr ? NULL_TAG : parms->GetTag());
}
// parms must not be null, since its tag is read before anything is checked.
tag_t GetFollowCurve(const SegmentParms* parms) {
  if (zjhost::enter("Orv::Routing::SegmentParms::GetFollowCurve", parms->GetTag())) return NULL_TAG;
  return OM_ask_tag(parms, SegmentFields::m_followCurveAttId);
}
tag_t GetEndRCP(const SegmentParms* parms, int end) {
  if (zjhost::enter("Orv::Routing::SegmentParms::GetEndRCP", parms->GetTag(), end)) return NULL_TAG;
  // Only ends 0 and 1 exist, and the array may be shorter than two. With one stored entry, end 0
  // is read and end 1 gives NULL_TAG instead of reading past the array.
  if (end < 0 || end > 1 || OM_ask_array_length(parms, SegmentParms::m_endRCPsAttId) <= end) return NULL_TAG;
  tag_t t = NULL_TAG;
  OM_ask_tags(parms, SegmentParms::m_endRCPsAttId, end, 1, &t);
  return t;
}
}  // namespace Routing
}  // namespace Orv

tag_t ES_ROUTE_ask_segment_follow_crv(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_ask_segment_follow_crv", segment)) return NULL_TAG;
  return first_link(segment, kFollowCurveLink);
}

// Gives the same result as ES_ROUTE_ask_segment_follow_crv; only the name passed to enter()
// differs.
tag_t ES_ROUTE_ask_seg_follow_crv_l(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_ask_seg_follow_crv_l", segment)) return NULL_TAG;
  return first_link(segment, kFollowCurveLink);
}

// Handles both kinds of segment. An old one stores its ends as links under the end code and its
// partner code; a new one is a curve whose SegmentParms hold them in m_endRCPs. Other tags are
// left alone without a report. The array ends must have two readable entries, as both are read at
// once.
void ES_ROUTE_set_segment_end_objs(tag_t segment, const tag_t ends[2]) {
  if (zjhost::enter_j("ES_ROUTE_set_segment_end_objs", segment, ends[0], ends[1])) return;
  Orv::OM::Object* o = zjhost::object_of_tag(segment);
  if (o == nullptr) return;
  if (Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_segmentClassId)) {
    ES_ROUTE__write_link_values(segment, 2, ends, kEndRcpLink, kEndRcpLink + kPartner);
    return;
  }
  Orv::SO_parms* parms = SO_ask_parms(segment);
  if (parms != nullptr && Orv::OM::IsSubClass(parms->GetClassId(), Orv::Routing::SegmentParmsClassId))
    OM_set_tags(parms, Orv::Routing::SegmentParms::m_endRCPsAttId, 0, 2, ends);
}

// The defaults are written before any check, so the caller finds defined values in props even when
// the segment is refused or enter() ends the call.
void ES_ROUTE_ask_old_segment_props(tag_t segment, ROUTE_old_segment_props_s* props) {
  *props = {0.0, NULL_TAG, false, false};
  if (zjhost::enter("ES_ROUTE_ask_old_segment_props", segment)) return;
  Orv::OM::Object* o = old_segment("ES_ROUTE_ask_old_segment_props", segment);
  if (o == nullptr) return;
  props->branch_angle = OM_ask_real(o, kBranchAngle);
  props->parent_segment = OM_ask_tag(o, kParent);
  props->terminal = OM_ask_int(o, kTerminal) != 0;
  props->user_defined_follow = OM_ask_int(o, kUserFollow) != 0;
}

// Stores the pair as one array with t0 at index 0 and t1 at index 1, the order in which
// segment_follow_parms returns them.
void ES_ROUTE_set_segment_follow_parms(tag_t segment, double t0, double t1) {
  if (zjhost::enter_j("ES_ROUTE_set_segment_follow_parms", segment, t0, t1)) return;
  if (Orv::OM::Object* o = old_segment("ES_ROUTE_set_segment_follow_parms", segment)) {
    double v[2] = {t0, t1};
    OM_set_reals(o, kFollowParms, 0, 2, v);
  }
}

// Reads the same attribute that ES_ROUTE_ask_old_segment_props reports as parent_segment, so a
// change through ES_ROUTE_set_segment_ref shows in both.
tag_t ES_ROUTE_ask_segment_ref(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_ask_segment_ref", segment)) return NULL_TAG;
  Orv::OM::Object* o = old_segment("ES_ROUTE_ask_segment_ref", segment);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, kParent);
}

// The tag in other is stored without a check; only segment has to be an old segment.
void ES_ROUTE_set_segment_ref(tag_t segment, tag_t other) {
  if (zjhost::enter("ES_ROUTE_set_segment_ref", segment, other)) return;
  if (Orv::OM::Object* o = old_segment("ES_ROUTE_set_segment_ref", segment)) OM_set_tag(o, kParent, other);
}

tag_t ES_ROUTE_ask_segment_bend_crnr(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_ask_segment_bend_crnr", segment)) return NULL_TAG;
  // A link may name an entity that can no longer be found, so existence is tested before type and
  // subtype are asked. The first route corner of subtype 0 wins; other entries are skipped.
  for (tag_t corner : zjhost::routing::link_entries(segment, RM__record_type_codes[375]))
    if (zjhost::rm::find_entity(corner) != nullptr && RM_ask_entity_type(corner) == RM_TYPE_ROUTE_CORNER &&
        RM_ask_entity_subtype(corner) == 0)
      return corner;
  return NULL_TAG;
}

tag_t ES_ROUTE_ask_corner_follow_crv(tag_t corner) {
  if (zjhost::enter("ES_ROUTE_ask_corner_follow_crv", corner)) return NULL_TAG;
  return first_link(corner, kFollowCurveLink);
}

void ES_ROUTE_ask_segment_stock(tag_t segment, int* count, tag_t** stocks) {
  *count = 0;
  *stocks = nullptr;
  if (zjhost::enter("ES_ROUTE_ask_segment_stock", segment)) return;
  // Looks under the partner code, 335617505 + 536870912 = 872488417, not under the plain stock
  // code. Count and list were cleared beforehand, so an early return leaves zero and a null
  // pointer.
  zjhost::detail::hand_out(zjhost::routing::link_entries(segment, kStockSegments + kPartner), count, stocks);
}

// An answer from enter() is used as the result, with nonzero meaning true. Otherwise the class of
// the curve's parms decides, not its entity type, so a plain line without SegmentParms is no
// segment.
bool ROUTE_is_segment(tag_t curve) {
  if (auto st = zjhost::enter("ROUTE_is_segment", curve)) return *st != 0;
  Orv::SO_parms* parms = SO_ask_parms(curve);
  return parms != nullptr && Orv::OM::IsSubClass(parms->GetClassId(), Orv::Routing::SegmentParmsClassId);
}

// Must run before the first ROUTE_next_segment on a cycle, and again to restart it. The state is
// reset before enter() is called, and its answer is ignored, so the cycle is always ready
// afterwards.
void ROUTE_cycle_segments(tag_t rm_part, ROUTE_segment_cycle_s* cycle) {
  cycle->rm_part = rm_part;
  cycle->type_index = 0;
  cycle->pending.clear();
  zjhost::enter("ROUTE_cycle_segments", rm_part);
}

// Returns one segment per call and NULL_TAG at the end. Lines come first, then arcs, then
// B-curves. All progress is kept in the cycle, so separate cycles can run side by side.
tag_t ROUTE_next_segment(ROUTE_segment_cycle_s* cycle) {
  static constexpr int kTypes[] = {RM_TYPE_LINE, RM_TYPE_ARC, RM_TYPE_B_CURVE};
  if (zjhost::enter("ROUTE_next_segment", cycle->rm_part)) return NULL_TAG;
  for (;;) {
    while (!cycle->pending.empty()) {
      tag_t t = cycle->pending.back();
      cycle->pending.pop_back();
      // The list was taken in an earlier step and the caller may have deleted curves since, so
      // each tag is checked again just before it is returned.
      if (zjhost::rm::find_entity(t) != nullptr && ROUTE_is_segment(t)) return t;
    }
    if (cycle->type_index >= 3) return NULL_TAG;
    // Each type is fetched only when its turn comes, and the index moves on at once, so a type
    // without entities just leads to the next pass. Curves added to a type already fetched are not
    // visited in this cycle.
    std::vector<tag_t> all = zjhost::rm::entities_of_type(cycle->rm_part, kTypes[cycle->type_index++]);
    // Stored in reverse because tags are taken from the back: entities 1, 2, 3 are kept as 3, 2, 1
    // and handed out as 1, 2, 3, without shifting the vector.
    cycle->pending.assign(all.rbegin(), all.rend());
  }
}

double ROUTE_ask_length_tolerance() {
  if (zjhost::enter("ROUTE_ask_length_tolerance")) return kLengthTolerance;
  return kLengthTolerance;
}

// Projects the point onto the line from start to end and returns the fraction of its length. From
// (0,0,0) to (10,0,0), the point (4,3,0) gives dp = 40, dd = 100 and so 0.4. Points beyond the
// ends give values below 0 or above 1.
double ROUTE_ask_position_parm(tag_t curve, const double xyz[3]) {
  if (zjhost::enter("ROUTE_ask_position_parm", curve, xyz[0], xyz[1], xyz[2])) return 0.0;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve);
  double d[3], p[3], dd = 0.0, dp = 0.0;
  for (int i = 0; i < 3; ++i) {
    d[i] = g.end[i] - g.start[i];
    p[i] = xyz[i] - g.start[i];
    dd += d[i] * d[i];
    dp += d[i] * p[i];
  }
  // A curve whose start and end coincide has dd = 0; returning 0.0 avoids the division.
  return dd == 0.0 ? 0.0 : dp / dd;
}

// Here u is in the curve's own range, not the fraction that ROUTE_ask_position_parm returns;
// ROUTE_denormalize_parms converts between them. The output is zeroed first, so it is defined on
// an early return.
void ROUTE_ask_position_at_parm(tag_t curve, double u, double xyz[3]) {
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  if (zjhost::enter("ROUTE_ask_position_at_parm", curve, u)) return;
  point_at(zjhost::evc::curve(curve), u, xyz);
}

// Turns fractions into curve parameters in place. With u0 = 2 and u1 = 6, 0.25 becomes 3 and 1
// becomes 6. Calling it twice on the same values would scale them twice.
void ROUTE_denormalize_parms(tag_t curve, double* t0, double* t1) {
  if (zjhost::enter("ROUTE_denormalize_parms", curve, *t0, *t1)) return;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve);
  *t0 = g.u0 + *t0 * (g.u1 - g.u0);
  *t1 = g.u0 + *t1 * (g.u1 - g.u0);
}

// u0 and u1 are in the source curve's own range. Only the two end points are set on the new
// geometry, so its parameter range keeps the defaults of CurveGeometry. The source curve is not
// changed or trimmed.
tag_t ROUTE_create_subcurve(tag_t curve, double u0, double u1) {
  if (zjhost::enter_j("ROUTE_create_subcurve", curve, u0, u1)) return NULL_TAG;
  zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve), sub;
  point_at(g, u0, sub.start);
  point_at(g, u1, sub.end);
  return new_curve(curve, sub);
}

tag_t ROUTE__copy_curve(tag_t curve) {
  if (zjhost::enter_j("ROUTE__copy_curve", curve)) return NULL_TAG;
  return new_curve(curve, zjhost::evc::curve(curve));
}

void ROUTE__copy_display_properties(tag_t from, tag_t to) {
  zjhost::enter_j("ROUTE__copy_display_properties", from, to);
}

// Places a control point of the work part at parameter u, given in the curve's own range. The flag
// is only passed on to enter_j and does not affect the result.
tag_t ROUTE_create_rcp_at_curve_parm(tag_t curve, double u, bool flag) {
  if (zjhost::enter_j("ROUTE_create_rcp_at_curve_parm", curve, u, flag)) return NULL_TAG;
  tag_t rcp = zjhost::routing::create_position(CONTEXT_ask_work_part(), RM_TYPE_ROUTE_CONTROL_POINT);
  double xyz[3];
  point_at(zjhost::evc::curve(curve), u, xyz);
  // The coordinates are written only if the tag leads to an object; the tag is returned either
  // way.
  if (Orv::OM::Object* o = zjhost::object_of_tag(rcp)) OM_set_reals(o, Orv::ROUTE_position::positionAttId, 0, 3, xyz);
  return rcp;
}

// Like ROUTE_create_rcp_at_curve_parm, but the coordinates are stored just as given, with no curve
// involved.
tag_t ROUTE_create_rcp_by_work_pos(const double xyz[3], bool flag) {
  if (zjhost::enter_j("ROUTE_create_rcp_by_work_pos", xyz[0], xyz[1], xyz[2], flag)) return NULL_TAG;
  tag_t rcp = zjhost::routing::create_position(CONTEXT_ask_work_part(), RM_TYPE_ROUTE_CONTROL_POINT);
  if (Orv::OM::Object* o = zjhost::object_of_tag(rcp)) OM_set_reals(o, Orv::ROUTE_position::positionAttId, 0, 3, xyz);
  return rcp;
}

void es0030(tag_t old_segment, tag_t guide_curve) { zjhost::enter_j("es0030", old_segment, guide_curve); }

namespace zjhost::routing {

// Counterpart of ES_ROUTE_ask_old_segment_props: all four values are overwritten, and the two
// flags are stored as the integers 1 and 0 that the reader tests against zero.
void set_old_segment_props(tag_t segment, const ROUTE_old_segment_props_s& props) {
  Orv::OM::Object* o = old_segment("set_old_segment_props", segment);
  if (o == nullptr) return;
  OM_set_real(o, kBranchAngle, props.branch_angle);
  OM_set_tag(o, kParent, props.parent_segment);
  OM_set_int(o, kTerminal, props.terminal ? 1 : 0);
  OM_set_int(o, kUserFollow, props.user_defined_follow ? 1 : 0);
}

void set_old_segment_points(tag_t segment, const double start[3], const double end[3]) {
  Orv::OM::Object* o = old_segment("set_old_segment_points", segment);
  if (o == nullptr) return;
  OM_set_reals(o, Orv::ROUTE_segment::startAttId, 0, 3, start);
  OM_set_reals(o, Orv::ROUTE_segment::endAttId, 0, 3, end);
}

// Returns the pair written by ES_ROUTE_set_segment_follow_parms. A wrong tag or fewer than two
// stored values gives {0, 0}, which cannot be told apart from a stored pair of zeros.
std::pair<double, double> segment_follow_parms(tag_t segment) {
  Orv::OM::Object* o = old_segment("segment_follow_parms", segment);
  if (o == nullptr || OM_ask_array_length(o, kFollowParms) < 2) return {0.0, 0.0};
  auto it = o->attributes_.find(kFollowParms.id);
  // get_if yields null when the attribute holds another kind of value, which is why v is tested
  // before its elements are used.
  const auto* v = std::get_if<std::vector<double>>(&it->second);
  return v == nullptr || v->size() < 2 ? std::pair<double, double>{0.0, 0.0} : std::pair<double, double>{(*v)[0], (*v)[1]};
}

tag_t create_route(tag_t part_or_rm_part, int subtype, std::vector<tag_t> segments) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_route: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  Orv::OM::Object* o = OM_create_object(Orv::ROUTE_routeClassId);
  if (o == nullptr) return NULL_TAG;
  // The route is attached to its part, as type 168 with the given subtype, before its segments are
  // set.
  rm::attach_entity(o->GetTag(), rm_part, 168, subtype);
  // The cast depends on ROUTE_routeClassId being registered with construct_route, which builds a
  // ROUTE_route. Change the two together.
  static_cast<Orv::ROUTE_route*>(o)->SetSegments(segments);
  return o->GetTag();
}

}  // namespace zjhost::routing
