// Routing corners: old bend, miter, cope and discontinuity corners kept their RCP
// and their segments or stocks in link sub-records up to QJ4; the record pass moves
// them onto the corner objects. The modeling pass checks old bend corners against
// their bend curves and links the cope features of stocks that meet at a corner.
#include <cmath>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using Orv::Routing::Corner;
using Orv::Routing::OldBendCorner;
using namespace varnel::route;

// Serves both for making directions unit length and for comparing them.
constexpr double kUnitTolerance = 1e-10;

// The corner object of the subtype, class-checked (host error 580014 on another class).
Corner* corner_object(tag_t corner, Orv::OM::ClassId cls, const char* class_name) {
  return checked_object<Corner>(kRouteFile, __LINE__, corner, cls, class_name);
}
Corner* any_corner(tag_t c) { return corner_object(c, Orv::Routing::CornerClassId, "Orv::Routing::Corner"); }
Corner* old_bend_corner(tag_t c) {
  return corner_object(c, Orv::Routing::OldBendCornerClassId, "Orv::Routing::OldBendCorner");
}
Corner* miter_corner(tag_t c) { return corner_object(c, Orv::Routing::MiterCornerClassId, "Orv::Routing::MiterCorner"); }
Corner* cope_corner(tag_t c) { return corner_object(c, Orv::Routing::CopeCornerClassId, "Orv::Routing::CopeCorner"); }
Corner* discontinuity_corner(tag_t c) {
  return corner_object(c, Orv::Routing::DiscontinuityCornerClassId, "Orv::Routing::DiscontinuityCorner");
}

void log_all_for_delete(const std::vector<tag_t>& tags) {
  for (tag_t t : tags) UPDATE_log_entity_to_delete(t);
}

// Segments of versions before QJ2 are old segments: their guide curves take their place.
std::vector<tag_t> as_guide_curves(int version, std::vector<tag_t> segments) {
  // Version 38 still has its segments replaced, 39 does not. Each tag is replaced in place, so
  // count and order stay the same. The list is a copy, and the caller's own vector keeps the
  // original segments.
  if (version < 39)
    for (tag_t& s : segments) s = ES_ROUTE_ask_segment_guide_crv(s);
  return segments;
}

std::vector<tag_t> rcp_segments(tag_t rcp) {
  varnel::HostArray<tag_t> a;
  ES_ROUTE_ask_rcp_segments(rcp, a.count_out(), a.out());
  // Copied out because the host array is released on return.
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}

using CornerStep = void (*)(int version, tag_t corner);
// The cope conversion needs no version; this adapter gives it the signature the table requires.
void cope_step(int, tag_t corner) { ROUTE_convert_cope_corner(corner); }
// Conversion by corner subtype; subtype 4 corners are skipped before the table.
constexpr CornerStep kCornerSteps[] = {
    ROUTE_convert_old_bend_corner,        // 0 old bend
    ROUTE_convert_miter_corner,           // 1 miter
    cope_step,                            // 2 cope
    ROUTE_convert_discontinuity_corner,   // 3 discontinuity
};

// The follow arc's radius of a bend curve (a new segment), 0 when it has no follow curve.
tag_t follow_curve_of_segment(tag_t curve) {
  // The result is the tag of the follow curve, or NULL_TAG when the curve has no parameters or
  // they are not segment parameters. The class test must come before the cast.
  Orv::SO_parms* p = SO_ask_parms(curve);
  if (p == nullptr || !OM_IsSubClass(p->GetClassId(), Orv::Routing::SegmentParmsClassId)) return NULL_TAG;
  return Orv::Routing::GetFollowCurve(static_cast<Orv::Routing::SegmentParms*>(p));
}

// Takes end 0 or 1 of the curve. A NULL_TAG result makes the tangency test fail for that end.
tag_t end_rcp_of_segment(tag_t curve, int end) {
  Orv::SO_parms* p = SO_ask_parms(curve);
  if (p == nullptr || !OM_IsSubClass(p->GetClassId(), Orv::Routing::SegmentParmsClassId)) return NULL_TAG;
  return Orv::Routing::GetEndRCP(static_cast<Orv::Routing::SegmentParms*>(p), end);
}

void unit_direction(tag_t curve, int end, double unit[3]) {
  double point[3], direction[3];
  // The point is required by the call but not used; only the direction matters here.
  ROUTE_ask_segment_end_props(curve, end, point, direction);
  VEC3_unitize(direction, kUnitTolerance, nullptr, unit);
}

// Whether the segments at the RCP are the bend curve and one other that is tangent
// to one of the bend's end directions.
bool rcp_is_tangent(tag_t rcp, tag_t bend, const double bend_dirs[2][3]) {
  if (rcp == NULL_TAG) return false;
  std::vector<tag_t> segments = rcp_segments(rcp);
  // A free end, with the bend alone, and a branch of three or more segments both count as not
  // tangent.
  if (segments.size() != 2) return false;
  tag_t other = segments[0] == bend ? segments[1] : segments[0];
  double dir[3];
  unit_direction(other, 0, dir);
  // Either bend direction will do, so the caller need not know which end of the bend lies at this
  // RCP.
  return VEC3_is_parallel(dir, bend_dirs[0], kUnitTolerance) || VEC3_is_parallel(dir, bend_dirs[1], kUnitTolerance);
}

// The radius check attribute selects one of two tests. When it is set, a differing radius is
// corrected and the corner stays. When it is 0, the bend must meet a tangent neighbour at both
// ends, or the corner is deleted.
void check_old_bend_corner(tag_t tag) {
  auto* corner = old_bend_corner(tag);
  tag_t bend = corner->GetBendSegment();
  if (bend == NULL_TAG) {
    // Without a bend curve there is nothing to check against: the corner goes.
    UPDATE_log_entity_to_delete(tag);
    return;
  }
  const double tolerance = ROUTE_ask_length_tolerance();
  if (OM_ask_int(corner, Corner::radiusCheckAttId) != 0) {
    double reference = OM_ask_real(corner, Corner::bendRadiusAttId);
    double seg_radius = 0.0;
    // Status 0 means a radius could be worked out from the bend value, and it replaces the stored
    // one as reference. Otherwise the stored radius is compared.
    if (ROUTE_ask_seg_radius(bend, OM_ask_real(corner, Corner::bendValueAttId), &seg_radius) == 0)
      reference = seg_radius;
    double arc_radius = ES_ask_radius_of_arc(follow_curve_of_segment(bend));
    // The arc wins over the reference: with reference 50, arc 60 and a tolerance of 0.01, the
    // stored radius becomes 60 and the check is switched off. A later call would then use the
    // tangency test for this corner.
    if (std::fabs(reference - arc_radius) > tolerance) {
      OM_set_int(corner, Corner::radiusCheckAttId, 0);
      OM_set_real(corner, Corner::bendRadiusAttId, arc_radius);
    }
    return;
  }
  double dirs[2][3];
  unit_direction(bend, 0, dirs[0]);
  unit_direction(bend, 1, dirs[1]);
  for (int end = 0; end < 2; ++end) {
    if (!rcp_is_tangent(end_rcp_of_segment(bend, end), bend, dirs)) {
      // The corner gives up its bend segment before it is logged for deletion. Returning at the
      // first failing end avoids logging it twice.
      OM_set_tag(corner, Corner::m_bendSegmentAttId, NULL_TAG);
      UPDATE_log_entity_to_delete(tag);
      return;
    }
  }
}

}  // namespace

void ROUTE_convert_corners(int version, tag_t rm_part) {
  if (version > 44) return;
  for (tag_t corner : entities_of(rm_part, RM_TYPE_ROUTE_CORNER)) {
    int subtype = subtype_of(corner);
    // Corners already logged for deletion are not converted.
    if (logged_for_delete(corner) || subtype == kCornerSkipped) continue;
    // A corner sits at exactly one RCP; none or several make it unusable, and it is deleted before
    // any subtype step runs.
    std::vector<tag_t> rcps = link_refs(corner, table_code(kIdxCornerRcp));
    if (rcps.size() != 1) {
      UPDATE_log_entity_to_delete(corner);
      continue;
    }
    // Must precede the subtype step, because the miter conversion reads this RCP when its own link
    // holds no segments.
    OM_set_tag(any_corner(corner), Corner::m_rcpAttId, rcps.front());
    // The subtype is the index into the table, so the table order must follow the subtype numbers:
    // 2 runs the cope step. The range test keeps other values from indexing outside it.
    if (subtype >= kCornerOldBend && subtype <= kCornerDiscontinuity) kCornerSteps[subtype](version, corner);
  }
}

void ROUTE_convert_old_bend_corner(int version, tag_t tag) {
  auto* corner = old_bend_corner(tag);
  // Read before the link is cleared on the next line, since the link is the source of the segment.
  std::vector<tag_t> segments = link_refs(tag, table_code(kIdxOldBendCornerBendSegment));
  clear_table_link(tag, kIdxOldBendCornerBendSegment);
  if (segments.size() != 1) {
    UPDATE_log_entity_to_delete(tag);
    return;
  }
  // This stays the original segment, even when the corner receives its guide curve below version
  // 39. The radius update and the end query further down work on the original.
  tag_t segment = segments.front();
  OM_set_tag(corner, Corner::m_bendSegmentAttId, as_guide_curves(version, segments).front());
  if (version >= 36 && version <= 38) {
    ROUTE_clear_bend_corner_link(tag);
    ROUTE_update_bend_radius(segment, corner);
  }
  if (version <= 41) {
    tag_t ends[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_segment_end_objs(segment, ends);
    // More than two segments at either end means the bend meets a branch, so the corner goes. Two
    // at both ends, the bend and one neighbour, are accepted.
    if (rcp_segments(ends[0]).size() > 2 || rcp_segments(ends[1]).size() > 2) UPDATE_log_entity_to_delete(tag);
  }
}

void ROUTE_clear_bend_corner_link(tag_t corner) { clear_literal_link(corner, kOldBendCornerObsolete); }

void ROUTE_update_bend_radius(tag_t segment, OldBendCorner* corner) {
  tag_t follow = ES_ROUTE_ask_segment_follow_crv(segment);
  if (follow == NULL_TAG) {
    UPDATE_log_object_to_delete(corner->GetTag());
    return;
  }
  double radius = ES_ask_radius_of_arc(follow);
  // The stored value is rewritten only when it differs from the arc by more than the length
  // tolerance.
  if (std::fabs(OM_ask_real(corner, Corner::bendRadiusAttId) - radius) > ROUTE_ask_length_tolerance())
    OM_set_real(corner, Corner::bendRadiusAttId, radius);
}

void ROUTE_convert_miter_corner(int version, tag_t tag) {
  auto* corner = miter_corner(tag);
  std::vector<tag_t> segments = link_refs(tag, table_code(kIdxMiterCornerSegments));
  clear_table_link(tag, kIdxMiterCornerSegments);
  // With an empty link the segments are taken from the RCP, which the caller has already set on
  // the corner.
  if (segments.empty()) segments = rcp_segments(corner->GetRCP());
  // A miter joins at most two segments. With three or more, the segments are logged for update and
  // the corner is deleted, without storing objects or handling the leftovers.
  if (segments.size() >= 3) {
    for (tag_t s : segments) UPDATE_log_entity_to_update(s);
    UPDATE_log_entity_to_delete(tag);
    return;
  }
  corner->SetObjects(as_guide_curves(version, segments));
  std::vector<tag_t> leftovers = link_refs(tag, table_code(kIdxMiterCornerDeleted));
  if (leftovers.empty()) return;
  clear_table_link(tag, kIdxMiterCornerDeleted);
  log_all_for_delete(leftovers);
}

void ROUTE_convert_cope_corner(tag_t tag) {
  auto* corner = cope_corner(tag);
  std::vector<tag_t> stocks = link_refs(tag, table_code(kIdxCopeCornerStocks));
  clear_table_link(tag, kIdxCopeCornerStocks);
  // A cope needs at least two stocks, so a corner with a single stock is deleted just like one
  // with none.
  if (stocks.size() > 1) {
    corner->SetObjects(stocks);
    return;
  }
  UPDATE_log_entity_to_delete(tag);
  ERROR_note(kRouteFile, __LINE__,
             "An invalid cope corner was found that does not reference any stocks! The cope corner with tag %u will "
             "be deleted.",
             tag);
}

void ROUTE_convert_discontinuity_corner(int version, tag_t tag) {
  auto* corner = discontinuity_corner(tag);
  std::vector<tag_t> segments = link_refs(tag, table_code(kIdxDiscontinuityCornerSegments));
  clear_table_link(tag, kIdxDiscontinuityCornerSegments);
  // There is no condition on the number of segments; an empty link gives the corner an empty list.
  corner->SetObjects(as_guide_curves(version, segments));
}

// Relies on the bend segment that the record pass stores on the corner, so it has to run after
// that pass. Corners which that pass logged for deletion are skipped.
void ROUTE_check_old_bend_corners(tag_t rm_part) {
  for (tag_t corner : entities_of(rm_part, RM_TYPE_ROUTE_CORNER))
    if (subtype_of(corner) == kCornerOldBend && !logged_for_delete(corner)) check_old_bend_corner(corner);
}

void ROUTE_convert_cope_features(int version, tag_t rm_part) {
  if (version > 38) return;
  for (tag_t corner : entities_of(rm_part, RM_TYPE_ROUTE_CORNER))
    if (subtype_of(corner) == kCornerCope) ROUTE_convert_cope_corner_features(corner);
}

void ROUTE_convert_cope_corner_features(tag_t tag) {
  varnel::HostArray<tag_t> old;
  // A reference to an old cope means the corner is dropped: its link is cleared and no features
  // are linked.
  if (ES_ROUTE__ask_refs_of_proto(tag, table_code(kIdxCopeCornerOldCope), old.count_out(), old.out())) {
    clear_table_link(tag, kIdxCopeCornerOldCope);
    UPDATE_log_entity_to_delete(tag);
    return;
  }
  // These are the stocks the record pass stored, and their order decides which stock cuts which.
  std::vector<tag_t> stocks = cope_corner(tag)->AskObjects();
  if (stocks.empty()) return;
  // The first stock is only a tool. For stocks A, B and C, the cope of B gets target B and tool A,
  // and the cope of C gets target C and tools A and B.
  std::vector<tag_t> tools{ES_ROUTE_ask_stock_feature(stocks.front())};
  for (std::size_t i = 1; i < stocks.size(); ++i) {
    tag_t cope = ES_ROUTE_ask_stock_cope_feature(stocks[i], tag);
    tag_t feature = ES_ROUTE_ask_stock_feature(stocks[i]);
    // A stock without a cope feature is passed over and does not become a tool either: if B has
    // none, C is linked to A alone.
    if (cope == NULL_TAG) continue;
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(cope);
    OM_set_array_length(o, Orv::ROUTE_cope::parentsAttId, 0, nullptr, nullptr);
    OM_set_tag(o, Orv::ROUTE_cope::target_featureAttId, feature);
    // Emptied first, so no earlier tools remain behind the ones written from index 0.
    OM_set_array_length(o, Orv::ROUTE_cope::tool_featuresAttId, 0, nullptr, nullptr);
    OM_set_tags(o, Orv::ROUTE_cope::tool_featuresAttId, 0, static_cast<int>(tools.size()), tools.data());
    // Added only after its own cope is written, so a stock is not its own tool.
    tools.push_back(feature);
    OM_set_int(o, Orv::ROUTE_cope::update_stateAttId, 0);
  }
}
