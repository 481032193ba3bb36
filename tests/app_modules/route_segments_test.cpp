// The routing segment conversion: old segments become their guide curves with
// segment parameters, and whatever referred to them follows; the record-pass
// repair of old segments without two RCPs; follow-curve extracts; the clean-ups
// of degenerate segments, foreign end RCPs and segments that follow segments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/route_records.h"
#include "app_modules/route_segments.h"
#include "varnel/app_modules.h"
#include "zjhost/evaluators.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using Orv::OM::Object;
using Orv::Routing::SegmentFields;
using Orv::Routing::SegmentParms;
using namespace varnel::route;
using Tags = std::vector<tag_t>;

class RouteSegments : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("route.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }

  static Object* obj(tag_t t) { return TAG_ask_pointer_of_tag(t); }
  tag_t curve(int type, std::vector<double> a, std::vector<double> b, double u0 = 0, double u1 = 1) {
    tag_t c = zjhost::rm::create_entity(rm_, type, 0);
    zjhost::evc::CurveGeometry g;
    for (int i = 0; i < 3; ++i) {
      g.start[i] = a[static_cast<std::size_t>(i)];
      g.end[i] = b[static_cast<std::size_t>(i)];
    }
    g.u0 = u0;
    g.u1 = u1;
    zjhost::evc::set_curve(c, g);
    return c;
  }
  tag_t rcp(std::vector<double> at) {
    tag_t r = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_CONTROL_POINT);
    OM_set_reals(obj(r), Orv::ROUTE_position::positionAttId, 0, 3, at.data());
    return r;
  }
  // An old segment from p0 to p1 on the guide curve, with RCPs at both ends (in its
  // RCP list too) and the follow curve when given.
  tag_t old_segment(tag_t guide, std::vector<double> p0, std::vector<double> p1, tag_t follow = NULL_TAG) {
    tag_t r0 = rcp(p0), r1 = rcp(p1);
    tag_t s = zjhost::routing::create_old_segment(rm_, guide, r0, r1);
    zjhost::routing::set_old_segment_points(s, p0.data(), p1.data());
    Tags both{r0, r1};
    ES_ROUTE__write_link_values(s, 2, both.data(), RM__record_type_codes[kIdxOldSegmentRcps], 0);
    if (follow != NULL_TAG) set_links(s, kOldSegmentFollowCurve, {follow});
    return s;
  }
  static void set_links(tag_t entity, int code, Tags tags) {
    ES_ROUTE__write_link_values(entity, static_cast<int>(tags.size()), tags.data(), code, partner_of(code));
  }
  static Tags links(tag_t entity, int code) {
    int n = 0;
    tag_t* a = nullptr;
    ES_ROUTE__ask_refs_of_proto(entity, code, &n, &a);
    Tags out(a, a + n);
    SM_free(a);
    return out;
  }
  static SegmentParms* parms(tag_t curve) {
    Orv::SO_parms* p = SO_ask_parms(curve);
    return p != nullptr && OM_IsSubClass(p->GetClassId(), Orv::Routing::SegmentParmsClassId)
               ? static_cast<SegmentParms*>(p)
               : nullptr;
  }
  static Tags ends_of(SegmentParms* p) {
    Tags t(2);
    OM_ask_tags(p, SegmentParms::m_endRCPsAttId, 0, 2, t.data());
    return t;
  }
  static std::vector<std::string> texts(const std::vector<zjhost::Report>& reports) {
    std::vector<std::string> out;
    for (const auto& r : reports) out.push_back(r.text);
    return out;
  }

  tag_t part_ = 0;
  tag_t rm_ = 0;
};

// Three old segments of a version-38 part: a line without follow curve, an arc
// whose follow parameters run backwards, and an arc without follow curve.
TEST_F(RouteSegments, OldSegmentsBecomeTheirGuideCurves) {
  tag_t line = curve(RM_TYPE_LINE, {0, 0, 0}, {10, 0, 0});
  tag_t s_line = old_segment(line, {0, 0, 0}, {10, 0, 0});
  ROUTE_old_segment_props_s props{0.5, NULL_TAG, true, true};
  zjhost::routing::set_old_segment_props(s_line, props);
  Tags line_ends = links(s_line, kOldSegmentEndRcps);

  tag_t arc = curve(RM_TYPE_ARC, {0, 0, 0}, {0, 10, 0});
  tag_t follow = curve(RM_TYPE_ARC, {0, 0, 0}, {0, 10, 0});
  tag_t s_back = old_segment(arc, {0, 8, 0}, {0, 2, 0}, follow);
  Tags back_ends = links(s_back, kOldSegmentEndRcps);
  tag_t carried = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  set_links(s_back, kOldSegmentCarriedList, {carried});
  set_links(s_back, kOldSegmentConvertedLink, {carried});
  zjhost::routing::set_old_segment_props(s_back, {0, s_line, false, false});

  tag_t bent = curve(RM_TYPE_ARC, {0, 0, 0}, {0, 0, 10}, 2.0, 4.0);
  tag_t s_sub = old_segment(bent, {0, 0, 5}, {0, 0, 10});

  zjhost::journal().clear();
  ROUTE_convert_segments(38, rm_);

  SegmentParms* p = parms(line);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(zjhost::class_name(p->GetClassId()), "Orv::Routing::LineSegmentParms");
  EXPECT_EQ(ends_of(p), line_ends);
  EXPECT_EQ(OM_ask_real(p, SegmentFields::t0AttId), 0.0);
  EXPECT_EQ(OM_ask_real(p, SegmentFields::t1AttId), 1.0);
  EXPECT_EQ(OM_ask_tag(p, SegmentFields::m_followCurveAttId), NULL_TAG);  // no sub-curve for a line
  EXPECT_EQ(OM_ask_real(p, SegmentFields::branchAngleAttId), 0.5);
  EXPECT_EQ(OM_ask_int(p, SegmentFields::terminalAttId), 1);
  EXPECT_EQ(OM_ask_int(p, SegmentFields::userDefinedFollowAttId), 1);

  p = parms(arc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(zjhost::class_name(p->GetClassId()), "Orv::Routing::ArcSegmentParms");
  EXPECT_NEAR(OM_ask_real(p, SegmentFields::t0AttId), 0.2, 1e-12);  // swapped: t0 < t1
  EXPECT_NEAR(OM_ask_real(p, SegmentFields::t1AttId), 0.8, 1e-12);
  EXPECT_EQ(ends_of(p), (Tags{back_ends[1], back_ends[0]}));
  double points[6];
  ES_ROUTE_ask_segment_end_pnts(arc, points);
  EXPECT_EQ(std::vector<double>(points, points + 6), (std::vector<double>{0, 2, 0, 0, 8, 0}));
  EXPECT_EQ(OM_ask_tag(p, SegmentFields::m_followCurveAttId), follow);
  EXPECT_EQ(OM_ask_tag(p, SegmentFields::m_parentSegmentAttId), line);  // the reference followed
  EXPECT_EQ(links(arc, kOldSegmentCarriedList), Tags{carried});
  for (int code : {kOldSegmentEndRcps, kOldSegmentConvertedLink, kOldSegmentFollowCurve, kOldSegmentCarriedList})
    EXPECT_EQ(links(s_back, code), Tags{}) << code;

  // Without a follow curve an arc gets a sub-curve between the points' curve parameters.
  p = parms(bent);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(OM_ask_real(p, SegmentFields::t0AttId), 3.0);
  EXPECT_EQ(OM_ask_real(p, SegmentFields::t1AttId), 4.0);
  EXPECT_NE(OM_ask_tag(p, SegmentFields::m_followCurveAttId), NULL_TAG);
  EXPECT_EQ(zjhost::journal().calls_of("ROUTE_create_subcurve").size(), 1u);

  for (tag_t s : {s_line, s_back, s_sub}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s));
  for (tag_t g : {line, arc, bent}) {
    EXPECT_EQ(zjhost::so::update_option(g), 1);
    EXPECT_EQ(zjhost::so::visibility_option(g), 1);
  }
  EXPECT_EQ(zjhost::journal().calls_of("es0030").size(), 3u);
  EXPECT_EQ(zjhost::journal().calls_of("SO_evaluate").size(), 3u);
  EXPECT_EQ(zjhost::journal().calls_of("Orv::Routing::SegmentParms::RemoveObsoleteAttributesQJ5").size(), 3u);
  EXPECT_EQ(texts(zjhost::notes()), std::vector<std::string>{});
  EXPECT_EQ(texts(zjhost::internal_errors()), std::vector<std::string>{});
}

// Stocks, corners, ports, directions, points and routes that named an old segment
// name its guide curve; what names a segment that has none is reported.
TEST_F(RouteSegments, ReferencesFollowTheGuideCurveOrAreReported) {
  tag_t line = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0});
  tag_t s = old_segment(line, {0, 0, 0}, {1, 0, 0});
  // A segment already logged for deletion maps to nothing.
  tag_t gone = old_segment(curve(RM_TYPE_LINE, {0, 0, 0}, {0, 1, 0}), {0, 0, 0}, {0, 1, 0});
  UPDATE_log_entity_to_delete(gone);

  tag_t stock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0);
  set_links(stock, kStockSegments, {s});
  tag_t bad_stock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0);
  set_links(bad_stock, kStockSegments, {s, gone});
  tag_t miter = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_CORNER, kCornerMiter);
  set_links(miter, kMiterCornerSegments, {s, gone});
  tag_t port = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_PORT);
  ES_ROUTE_derive_data_s at_end{2, 1, s};
  ES_ROUTE_set_rte_derive(port, &at_end);
  tag_t dirr = zjhost::so::make_direction(Orv::DIRR_from_segment_end_parmsClassId);
  DIRR_set_segment_end_segment(dirr, s);
  tag_t point = zjhost::so::make_point(Orv::POINT_at_segment_end_parmsClassId);
  POINT_set_segment_end_segment(point, s);
  tag_t route = zjhost::routing::create_route(rm_, 1, {s, gone});
  // The referencer the conversion does not know of.
  tag_t holder = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  OM_set_tag(obj(holder), zjhost::attribute_id("Orv::RM_entity", "routing_test_ref", true), s);

  zjhost::journal().clear();
  ROUTE_convert_segments(38, rm_);

  EXPECT_EQ(links(stock, kStockSegments), Tags{line});
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(stock));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(bad_stock));
  EXPECT_EQ(links(miter, kMiterCornerSegments), (Tags{line, NULL_TAG}));
  ES_ROUTE_derive_data_s d{};
  ES_ROUTE_ask_rte_derive(port, &d);
  EXPECT_EQ(d.tag, line);
  EXPECT_EQ(d.index, 1);
  EXPECT_EQ(DIRR_ask_segment_end_segment(dirr), line);
  EXPECT_EQ(POINT_ask_segment_end_segment(point), line);
  EXPECT_EQ(static_cast<Orv::ROUTE_route*>(obj(route))->AskSegments(), (Tags{line, gone}));

  const std::string S = std::to_string(s), G = std::to_string(gone);
  EXPECT_EQ(texts(zjhost::notes()),
            (std::vector<std::string>{
                "Segment Part Conversion: Could not locate guide curve for segment " + G + " in stock " +
                    std::to_string(bad_stock),
                "Segment Part Conversion: Segment " + S + " still has 1 referencers",
            }));
  EXPECT_EQ(texts(zjhost::internal_errors()),
            (std::vector<std::string>{
                "Segment Part Conversion: Could not locate guide curve for segment " + G + " referenced by corner " +
                    std::to_string(miter),
                "Segment Part Conversion: Could not locate guide curve for segment " + G +
                    " referenced by ROUTE_route " + std::to_string(route),
            }));
  EXPECT_EQ(zjhost::journal().calls_of("OM_error_print_object").size(), 1u);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s));
}

TEST_F(RouteSegments, UnmappedPortsDirectionsAndPointsAreReportedAndCleared) {
  // Old segments without a guide curve map to nothing.
  tag_t s = old_segment(NULL_TAG, {0, 0, 0}, {1, 0, 0});
  old_segment(curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0}), {0, 0, 0}, {1, 0, 0});
  tag_t port = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_PORT);
  ES_ROUTE_derive_data_s at_end{2, 0, s};
  ES_ROUTE_set_rte_derive(port, &at_end);
  tag_t dirr = zjhost::so::make_direction(Orv::DIRR_from_segment_end_parmsClassId);
  DIRR_set_segment_end_segment(dirr, s);
  tag_t point = zjhost::so::make_point(Orv::POINT_at_segment_end_parmsClassId);
  POINT_set_segment_end_segment(point, s);
  // The map's keys are the segments with guide curves: re-point through a map that
  // holds this one without a value.
  Orv::OM::TagMap* map = OM_create_tag_map();
  OM_insert_into_tag_map(map, s, NULL_TAG);
  ROUTE_remap_guide_curve_references(map);
  OM_delete_object(map);
  const std::string S = std::to_string(s);
  EXPECT_EQ(texts(zjhost::internal_errors()),
            (std::vector<std::string>{
                "Segment Part Conversion: Could not locate guide curve for segment " + S + " referenced by port " +
                    std::to_string(port),
                "Segment Part Conversion: Could not locate guide curve for segment " + S + " referenced by DIRR " +
                    std::to_string(dirr),
                "Segment Part Conversion: Could not locate guide curve for segment " + S + " referenced by point " +
                    std::to_string(point),
            }));
  ES_ROUTE_derive_data_s d{};
  ES_ROUTE_ask_rte_derive(port, &d);
  EXPECT_EQ(d.tag, NULL_TAG);
  EXPECT_EQ(DIRR_ask_segment_end_segment(dirr), NULL_TAG);
  EXPECT_EQ(POINT_ask_segment_end_segment(point), NULL_TAG);
  // The full conversion reports the segment without a guide curve and removes it.
  ROUTE_convert_segments(38, rm_);
  EXPECT_EQ(texts(zjhost::internal_errors()).back(), "Segment Part Conversion: Segment " + S + " has no guide curve");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s));
}

// An old segment is converted whole or removed whole: one that lacks an end RCP
// becomes its guide curve with that end empty; one without a guide curve goes with
// its links. What referred to either never points at a half-converted segment.
TEST_F(RouteSegments, AnOldSegmentIsConvertedWholeOrRemovedWhole) {
  struct Case {
    const char* name;
    bool guide;
    int ends_kept;  // entries left in the end-RCP link
  } cases[] = {{"second end missing", true, 1}, {"no end RCPs", true, 0}, {"no guide curve", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t reported = zjhost::internal_errors().size();
    tag_t line = c.guide ? curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0}) : NULL_TAG;
    tag_t s = old_segment(line, {0, 0, 0}, {1, 0, 0});
    Tags ends = links(s, kOldSegmentEndRcps);
    ends.resize(static_cast<std::size_t>(c.ends_kept));
    set_links(s, kOldSegmentEndRcps, ends);
    tag_t carried = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
    set_links(s, kOldSegmentCarriedList, {carried});
    tag_t stock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0);
    set_links(stock, kStockSegments, {s});
    tag_t route = zjhost::routing::create_route(rm_, 1, {s});

    ROUTE_convert_segments(38, rm_);
    std::vector<std::string> errors = texts(zjhost::internal_errors());
    errors.erase(errors.begin(), errors.begin() + static_cast<long>(reported));

    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s));
    for (int code : {kOldSegmentEndRcps, kOldSegmentCarriedList}) EXPECT_EQ(links(s, code), Tags{}) << code;
    if (c.guide) {
      SegmentParms* p = parms(line);
      ASSERT_NE(p, nullptr);
      ends.resize(2, NULL_TAG);
      EXPECT_EQ(ends_of(p), ends);
      EXPECT_EQ(links(line, kOldSegmentCarriedList), Tags{carried});
      EXPECT_EQ(links(stock, kStockSegments), Tags{line});
      EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(stock));
      EXPECT_EQ(static_cast<Orv::ROUTE_route*>(obj(route))->AskSegments(), Tags{line});
      EXPECT_EQ(errors, std::vector<std::string>{});
    } else {
      EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(stock));
      EXPECT_EQ(static_cast<Orv::ROUTE_route*>(obj(route))->AskSegments(), Tags{s});  // reported, as it was
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front(), "Segment Part Conversion: Segment " + std::to_string(s) + " has no guide curve");
    }
  }
}

// Old segments without two RCPs: a corner's RCP and curve go with it; one RCP at an
// end of an arc follow curve gets a second at the other end; otherwise the segment goes.

// Each kind of referrer is looked for among the objects referring to a segment at the
// time its turn comes: one re-pointed for an earlier segment that no longer refers to a
// later one is not taken again, and one re-pointed onto a later segment (a guide curve
// that is itself a key) is taken again at that segment.
TEST_F(RouteSegments, ReferrersAreThoseReferringWhenTheirTurnComes) {
  const Orv::OM::AttributeId other = zjhost::attribute_id("Orv::RM_entity", "routing_test_ref", true);
  tag_t g1 = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0}), g2 = curve(RM_TYPE_LINE, {1, 0, 0}, {2, 0, 0});
  tag_t k1 = old_segment(g1, {0, 0, 0}, {1, 0, 0}), k2 = old_segment(g2, {1, 0, 0}, {2, 0, 0});
  // Derived from k2, found through k1 first.
  tag_t port = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_PORT);
  ES_ROUTE_derive_data_s from_k2{2, 1, k2};
  ES_ROUTE_set_rte_derive(port, &from_k2);
  OM_set_tag(obj(port), other, k1);
  tag_t dirr = zjhost::so::make_direction(Orv::DIRR_from_segment_end_parmsClassId);
  DIRR_set_segment_end_segment(dirr, k2);
  OM_set_tag(SO_ask_parms(dirr), other, k1);
  tag_t point = zjhost::so::make_point(Orv::POINT_at_segment_end_parmsClassId);
  POINT_set_segment_end_segment(point, k2);
  OM_set_tag(SO_ask_parms(point), other, k1);

  Orv::OM::TagMap* map = OM_create_tag_map();
  OM_insert_into_tag_map(map, k1, g1);
  OM_insert_into_tag_map(map, k2, g2);
  ROUTE_remap_guide_curve_references(map);
  OM_delete_object(map);
  EXPECT_TRUE(zjhost::internal_errors().empty());
  ES_ROUTE_derive_data_s d{};
  ES_ROUTE_ask_rte_derive(port, &d);
  EXPECT_EQ(d.tag, g2);
  EXPECT_EQ(DIRR_ask_segment_end_segment(dirr), g2);
  EXPECT_EQ(POINT_ask_segment_end_segment(point), g2);

  // k1 maps onto k2: what k1 re-points onto k2 is re-pointed again for k2.
  tag_t chained = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_PORT);
  ES_ROUTE_derive_data_s from_k1{2, 0, k1};
  ES_ROUTE_set_rte_derive(chained, &from_k1);
  DIRR_set_segment_end_segment(dirr, k1);
  POINT_set_segment_end_segment(point, k1);
  map = OM_create_tag_map();
  OM_insert_into_tag_map(map, k1, k2);
  OM_insert_into_tag_map(map, k2, g2);
  ROUTE_remap_guide_curve_references(map);
  OM_delete_object(map);
  ES_ROUTE_ask_rte_derive(chained, &d);
  EXPECT_EQ(d.tag, g2);
  EXPECT_EQ(DIRR_ask_segment_end_segment(dirr), g2);
  EXPECT_EQ(POINT_ask_segment_end_segment(point), g2);
}
TEST_F(RouteSegments, SegmentsWithoutTwoRcpsAreRepairedOrRemoved) {
  struct Case {
    const char* name;
    bool corner;
    std::vector<double> rcp_at;  // the one RCP
    int follow_type;
    int kept;  // -1 removed, 0 new RCP first, 1 new RCP second
  } cases[] = {
      {"no corner", false, {0, 0, 0}, RM_TYPE_ARC, -1},
      {"at the arc's start", true, {0, 0, 0}, RM_TYPE_ARC, 1},
      {"at the arc's end", true, {0, 10, 0}, RM_TYPE_ARC, 0},
      {"at neither end", true, {0, 5, 0}, RM_TYPE_ARC, -1},
      {"on a line", true, {0, 0, 0}, RM_TYPE_LINE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tag_t follow = curve(c.follow_type, {0, 0, 0}, {0, 10, 0}, 0.0, 3.0);
    RM_condemn_entity(follow);
    tag_t guide = curve(RM_TYPE_ARC, {0, 0, 0}, {0, 10, 0});
    tag_t one = rcp(c.rcp_at);
    tag_t s = zjhost::routing::create_old_segment(rm_, guide, one, NULL_TAG);
    ES_ROUTE__write_link_values(s, 1, &one, RM__record_type_codes[kIdxOldSegmentRcps], 0);
    set_links(s, kOldSegmentFollowCurve, {follow});
    tag_t corner = NULL_TAG, corner_rcp = NULL_TAG, corner_curve = NULL_TAG;
    if (c.corner) {
      corner = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_CORNER, kCornerOldBend);
      ES_ROUTE__write_link_values(corner, 1, &s, RM__record_type_codes[kIdxOldBendCornerBendSegment],
                                  RM__record_type_codes[kIdxOldBendCornerBendSegment + 1]);
      corner_rcp = rcp({1, 1, 1});
      ES_ROUTE__write_link_values(corner, 1, &corner_rcp, RM__record_type_codes[kIdxCornerRcp],
                                  RM__record_type_codes[kIdxCornerRcp + 1]);
      corner_curve = curve(RM_TYPE_ARC, {0, 0, 0}, {1, 0, 0});
      set_links(corner, kOldSegmentFollowCurve, {corner_curve});
    }
    zjhost::journal().clear();
    ROUTE_check_segment_rcps(39, rm_);
    EXPECT_EQ(zjhost::journal().lines(), std::vector<std::string>{});  // gate: version 38 and older
    ROUTE_check_segment_rcps(38, rm_);
    if (c.corner) {
      for (tag_t t : {corner, corner_rcp, corner_curve}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t));
      EXPECT_EQ(links(corner, RM__record_type_codes[kIdxCornerRcp]), Tags{});
    }
    Tags ends = links(s, kOldSegmentEndRcps);
    // A corner's segment with its one RCP has its follow curve live again, whether or
    // not a second RCP is made; without a corner it is left as it was.
    EXPECT_EQ(static_cast<bool>(RM_ask_condemned_state(follow)), !c.corner);
    if (c.kept < 0) {
      EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s));
      EXPECT_EQ(ends, Tags{});  // no link with a null entry
      EXPECT_EQ(links(s, kOldSegmentFollowCurve), Tags{});
      EXPECT_EQ(zjhost::journal().calls_of("OCC_delete_occurrences").size(), 1u);
    } else {
      EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(s));
      ASSERT_EQ(ends.size(), 2u);
      EXPECT_EQ(ends[c.kept == 0 ? 1 : 0], one);
      tag_t made = ends[c.kept == 0 ? 0 : 1];
      double at[3];
      ES_ROUTE_ask_rte_position(made, at);
      EXPECT_EQ(at[1], c.kept == 0 ? 0.0 : 10.0);
      auto calls = zjhost::journal().calls_of("ROUTE_create_rcp_at_curve_parm");
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].args[1], c.kept == 0 ? "0" : "3");
    }
    zjhost::rm::delete_entity(s);  // out of the next case's loop
  }
}

TEST_F(RouteSegments, DegenerateSegmentsAreLoggedForDeletion) {
  tag_t a = rcp({0, 0, 0}), b = rcp({1, 0, 0});
  struct Case {
    tag_t e0, e1;
    bool degenerate;
  } cases[] = {{a, b, false}, {a, a, true}, {a, NULL_TAG, true}, {NULL_TAG, NULL_TAG, true}};
  Tags curves;
  for (const Case& c : cases) {
    tag_t line = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0});
    zjhost::routing::make_segment(line, c.e0, c.e1);
    curves.push_back(line);
  }
  tag_t plain = curve(RM_TYPE_ARC, {0, 0, 0}, {1, 0, 0});  // no segment
  EXPECT_EQ(ROUTE_delete_degenerate_segments(), 3);
  for (std::size_t i = 0; i < curves.size(); ++i)
    EXPECT_EQ(static_cast<bool>(UPDATE_is_entity_logged_to_delete(curves[i])), cases[i].degenerate) << i;
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(plain));
  EXPECT_EQ(ROUTE_delete_degenerate_segments(), 0);  // logged ones are passed by
}

TEST_F(RouteSegments, FollowCurvesOfOccurrencesAreExtracted) {
  tag_t other = zjhost::create_part("bend.prt");
  tag_t proto_curve = zjhost::rm::create_entity(PART_ask_rm_part_of_part(other), RM_TYPE_ARC, 0);
  CONTEXT_set_work_part(part_);
  tag_t part_occ = zjhost::occ::create_occurrence(zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0), rm_);
  tag_t occ_curve = zjhost::occ::create_occurrence(proto_curve, rm_);
  zjhost::occ::set_parent_occurrence(occ_curve, part_occ);
  tag_t local = curve(RM_TYPE_ARC, {0, 0, 0}, {1, 0, 0});
  tag_t s_occ = old_segment(curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0}), {0, 0, 0}, {1, 0, 0}, occ_curve);
  tag_t s_local = old_segment(curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0}), {0, 0, 0}, {1, 0, 0}, local);
  zjhost::block("srfc1")->set_real(0, 0.25);
  zjhost::journal().clear();
  ROUTE_convert_segment_follow_links(31, rm_);
  EXPECT_EQ(zjhost::journal().lines(), std::vector<std::string>{});  // gate: version 32 and newer
  ROUTE_convert_segment_follow_links(32, rm_);
  auto calls = zjhost::journal().calls_of("CURVE_create_extract");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{std::to_string(occ_curve), "3", std::to_string(proto_curve), "5",
                                                     "-1", calls[0].args[5], "0.25"}));
  Tags follow = links(s_occ, kOldSegmentFollowCurve);
  ASSERT_EQ(follow.size(), 1u);
  EXPECT_NE(follow[0], occ_curve);
  EXPECT_EQ(RM_ask_entity_type(follow[0]), RM_TYPE_ARC);
  EXPECT_EQ(links(s_local, kOldSegmentFollowCurve), Tags{local});
  EXPECT_EQ(zjhost::journal().count("ASSY_ensure_parents_fully_loaded"), 1u);
}

TEST_F(RouteSegments, ForeignEndRcpsAreReplacedAtTheSegmentEnds) {
  tag_t other = zjhost::create_part("other.prt");
  tag_t foreign = zjhost::routing::create_position(other, RM_TYPE_ROUTE_CONTROL_POINT);
  CONTEXT_set_work_part(part_);
  tag_t own = rcp({0, 0, 0});
  tag_t line = curve(RM_TYPE_LINE, {0, 0, 0}, {4, 5, 6});
  tag_t sp = zjhost::routing::make_segment(line, own, foreign);
  double end[3] = {4, 5, 6};
  OM_set_reals(obj(sp), SegmentParms::endAttId, 0, 3, end);
  ROUTE_replace_foreign_segment_end_rcps(38, rm_);
  EXPECT_EQ(ends_of(parms(line)), (Tags{own, foreign}));
  ROUTE_replace_foreign_segment_end_rcps(39, rm_);
  Tags ends = ends_of(parms(line));
  EXPECT_EQ(ends[0], own);
  EXPECT_NE(ends[1], foreign);
  double at[3];
  ES_ROUTE_ask_rte_position(ends[1], at);
  EXPECT_EQ(std::vector<double>(at, at + 3), (std::vector<double>{4, 5, 6}));
}

TEST_F(RouteSegments, LinesFollowingSegmentsAreDetachedUnlessOnAnOverstock) {
  tag_t a = rcp({0, 0, 0}), b = rcp({1, 0, 0});
  ES_ROUTE_derive_data_s at{1, 0, a};
  ES_ROUTE_set_rte_derive(a, &at);
  ES_ROUTE_set_rte_derive(b, &at);
  tag_t followed = curve(RM_TYPE_ARC, {0, 0, 0}, {1, 0, 0});
  zjhost::routing::make_segment(followed, a, b);
  tag_t free_line = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0});
  OM_set_tag(obj(zjhost::routing::make_segment(free_line, a, b)), SegmentFields::m_followCurveAttId, followed);
  tag_t stocked_line = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0});
  OM_set_tag(obj(zjhost::routing::make_segment(stocked_line, a, b)), SegmentFields::m_followCurveAttId, followed);
  tag_t overstock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, kStockOverstock);
  set_links(overstock, kStockSegments, {stocked_line});
  ROUTE_convert_segments(45, rm_);  // flags the segment on the overstock
  EXPECT_EQ(OM_ask_int(parms(stocked_line), SegmentFields::subtype1StockAttId), 1);
  EXPECT_EQ(OM_ask_int(parms(free_line), SegmentFields::subtype1StockAttId), 0);
  ROUTE_detach_segment_follow_segments(rm_);
  EXPECT_EQ(OM_ask_tag(parms(free_line), SegmentFields::m_followCurveAttId), NULL_TAG);
  EXPECT_EQ(OM_ask_tag(parms(stocked_line), SegmentFields::m_followCurveAttId), followed);
  ES_ROUTE_derive_data_s d{};
  ES_ROUTE_ask_rte_derive(a, &d);
  EXPECT_EQ(d.method, 0);
  EXPECT_EQ(d.tag, NULL_TAG);
}

// A host error anywhere in the segment conversion ends the modeling pass stamped,
// with the mode off, and leaves no link array, map or set behind.
TEST_F(RouteSegments, AFailingHostCallLeavesStorageBalanced) {
  const char* services[] = {"OM_ask_referencing_top_objects", "ES_ROUTE__ask_refs_of_proto", "Orv::ROUTE_route::AskSegments",
                            "es0030", "OM_ask_referencing_objects", "SO_evaluate"};
  for (const char* service : services) {
    SCOPED_TRACE(service);
    tag_t line = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0});
    tag_t s = old_segment(line, {0, 0, 0}, {1, 0, 0});
    tag_t stock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0);
    set_links(stock, kStockSegments, {s});
    zjhost::routing::create_route(rm_, 1, {s});
    const std::size_t blocks = zjhost::live_blocks();
    zjhost::faults().clear();
    zjhost::faults().raise(service, 4713);
    try {
      ROUTE_cm_part_convert(38);
      ADD_FAILURE() << "no exception";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 4713);
      ASSERT_FALSE(e.Locations().empty());
      EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/route_varnel");
    }
    zjhost::faults().clear();
    EXPECT_FALSE(IsOXUPartConversion());
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    for (tag_t t : zjhost::all_object_tags()) {
      const std::string cls = zjhost::class_name(obj(t)->GetClassId());
      EXPECT_TRUE(cls != "Orv::OM::TagMap" && cls != "Orv::OM::TagSet") << cls;
    }
    UPDATE_log_entity_to_delete(s);
  }
}

// Up to version 33 a segment at a bend corner gets a follow curve of its own with
// its RCPs at points on it; one that has a follow curve puts it away.
TEST_F(RouteSegments, BendSegmentsOfOldPartsGetAFollowCurve) {
  tag_t guide = curve(RM_TYPE_ARC, {0, 0, 0}, {0, 10, 0});
  tag_t s = old_segment(guide, {0, 0, 0}, {0, 10, 0});
  Tags ends = links(s, kOldSegmentEndRcps);
  tag_t had = curve(RM_TYPE_ARC, {0, 0, 0}, {1, 0, 0});
  tag_t s_had = old_segment(curve(RM_TYPE_ARC, {0, 0, 0}, {1, 0, 0}), {0, 0, 0}, {1, 0, 0}, had);
  for (tag_t seg : {s, s_had}) {
    tag_t corner = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_CORNER, kCornerOldBend);
    ES_ROUTE__write_link_values(corner, 1, &seg, RM__record_type_codes[kIdxOldBendCornerBendSegment],
                                RM__record_type_codes[kIdxOldBendCornerBendSegment + 1]);
  }
  ROUTE_convert_bend_segment_follow_curve(s);
  ROUTE_convert_bend_segment_follow_curve(s_had);
  EXPECT_EQ(ES_ask_layer(had), 258);
  EXPECT_TRUE(RM_ask_condemned_state(had));
  Tags follow = links(s, kOldSegmentFollowCurve);
  ASSERT_EQ(follow.size(), 1u);
  EXPECT_EQ(zjhost::routing::segment_follow_parms(s), (std::pair<double, double>{0.0, 1.0}));
  for (int i = 0; i < 2; ++i) {
    ES_ROUTE_derive_data_s d{};
    ES_ROUTE_ask_rte_derive(ends[static_cast<std::size_t>(i)], &d);
    EXPECT_EQ(d.method, 1);
    EXPECT_EQ(POINT_ask_on_curve(d.tag), follow[0]);
  }
  EXPECT_EQ(zjhost::journal().count("ROUTE_set_pnt_curve_parms_fixed_t"), 2u);
}

// Up to version 36 the slopes and defining points of a terminal segment's follow
// curve are set to update, and those placed in another part are extracted.
TEST_F(RouteSegments, TerminalSlopesOfOldPartsAreExtracted) {
  tag_t other = zjhost::create_part("fitting.prt");
  tag_t proto_port = zjhost::routing::create_position(other, RM_TYPE_ROUTE_PORT);
  CONTEXT_set_work_part(part_);
  tag_t part_occ = zjhost::occ::create_occurrence(zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0), rm_);
  tag_t port_occ = zjhost::occ::create_occurrence(proto_port, rm_);
  zjhost::occ::set_parent_occurrence(port_occ, part_occ);
  tag_t slope = zjhost::so::make_direction(Orv::DIRR_from_port_align_parmsClassId);
  OM_set_tag(SO_ask_parms(slope), Orv::DirrParms::portAttId, port_occ);
  tag_t follow = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0);
  Object* bparms = OM_create_object(Orv::BCURVE_slope_extens_parmsClassId);
  zjhost::so::set_parms(follow, bparms->GetTag());
  OM_set_tag(bparms, Orv::BCURVE_thru_points_parms::start_slopeAttId, slope);
  tag_t p1 = zjhost::so::make_point(Orv::SO_parmsClassId);
  tag_t dumb_point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);  // no smart object: the walk stops
  tag_t p3 = zjhost::so::make_point(Orv::SO_parmsClassId);
  Tags points{p1, dumb_point, p3};
  OM_set_tags(bparms, Orv::BCURVE_thru_points_parms::pointsAttId, 0, 3, points.data());
  tag_t s = old_segment(curve(RM_TYPE_B_CURVE, {0, 0, 0}, {1, 0, 0}), {0, 0, 0}, {1, 0, 0}, follow);
  zjhost::routing::set_old_segment_props(s, {0, NULL_TAG, true, false});
  ROUTE_convert_terminal_segment_slopes(s);
  EXPECT_EQ(zjhost::so::update_option(follow), 1);
  EXPECT_EQ(zjhost::so::update_option(slope), 1);
  EXPECT_EQ(zjhost::so::update_option(p1), 1);
  EXPECT_EQ(zjhost::so::update_option(p3), 0);
  EXPECT_EQ(zjhost::class_name(SO_ask_parms(slope)->GetClassId()), "DIRR_extract_parms");
  EXPECT_EQ(zjhost::journal().calls_of("DIRR_create_from_port_align")[0].args,
            (std::vector<std::string>{std::to_string(port_occ), "1", std::to_string(proto_port), "false"}));
  // A dumb follow curve is left alone.
  zjhost::so::set_update_option(follow, 0);
  zjhost::so::set_dumb(follow, true);
  ROUTE_convert_terminal_segment_slopes(s);
  EXPECT_EQ(zjhost::so::update_option(follow), 0);
}

// A reference set that held an old segment holds its guide curve afterwards; one
// that held a segment the record pass removes holds nothing of it.
TEST_F(RouteSegments, ReferenceSetsSwapTheSegmentForItsGuideCurve) {
  tag_t line = curve(RM_TYPE_LINE, {0, 0, 0}, {1, 0, 0});
  tag_t s = old_segment(line, {0, 0, 0}, {1, 0, 0});
  tag_t lone = zjhost::routing::create_old_segment(rm_, curve(RM_TYPE_LINE, {0, 0, 0}, {0, 1, 0}), NULL_TAG, NULL_TAG);
  tag_t other = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t set = zjhost::occ::create_reference_set(rm_, 0, {other, s, lone});
  ROUTE_check_segment_rcps(38, rm_);
  EXPECT_EQ(zjhost::occ::members(set), (Tags{other, s}));
  ROUTE_convert_segments(38, rm_);
  EXPECT_EQ(zjhost::occ::members(set), (Tags{other, line}));
}

}  // namespace
