// Routing corners: the record-pass conversion of old bend, miter, cope and
// discontinuity corners from their link sub-records, the old-bend-corner check and
// the cope features of the modeling pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_modules/route_records.h"
#include "varnel/app_modules.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {

using Orv::Routing::Corner;
using Tags = std::vector<tag_t>;
using namespace varnel::route;

// Builds small routing parts, runs the corner, old-bend and cope steps over them, and checks the
// attributes, deletion log and notes they leave. SetUp gives each test a new work part. A test
// creates corner entities, writes their sub-records with link() or sets attributes directly, and
// then calls the step, which has to find the corners through the part's tag. A deleted corner is
// only logged for deletion, so a test can still read its attributes afterwards. Version arguments
// are chosen around the gates, because the same links give different results on either side.
bool contains(const Tags& v, tag_t t) { return std::find(v.begin(), v.end(), t) != v.end(); }

class RouteCorners : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("corners.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }
  static Corner* obj(tag_t t) { return static_cast<Corner*>(TAG_ask_pointer_of_tag(t)); }
  static void link(tag_t entity, int index, const Tags& tags) {
    // A link is written under two record type codes that sit next to each other in the table, so
    // index must be that of the first code of a pair.
    ES_ROUTE__write_link_values(entity, static_cast<int>(tags.size()), tags.data(), RM__record_type_codes[index],
                                RM__record_type_codes[index + 1]);
  }
  tag_t rcp() { return zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_CONTROL_POINT); }
  // Both vectors must hold three coordinates, since the loop reads indexes 0 to 2 without a check.
  tag_t line(std::vector<double> a, std::vector<double> b) {
    tag_t c = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
    zjhost::evc::CurveGeometry g;
    for (int i = 0; i < 3; ++i) {
      g.start[i] = a[static_cast<std::size_t>(i)];
      g.end[i] = b[static_cast<std::size_t>(i)];
    }
    zjhost::evc::set_curve(c, g);
    return c;
  }
  // A corner of the subtype with its RCP link holding the RCP.
  tag_t corner(int subtype, tag_t at) {
    tag_t c = zjhost::routing::create_corner(rm_, subtype);
    link(c, kIdxCornerRcp, {at});
    return c;
  }
  static bool deleted(tag_t t) { return UPDATE_is_entity_logged_to_delete(t); }
  tag_t part_ = NULL_TAG, rm_ = NULL_TAG;
};

TEST_F(RouteCorners, MiterCornerTakesTheSegmentsOfItsRcpWhenItsLinkIsEmpty) {
  // The two versions lie on either side of a gate. At 38 the old segments are replaced by their
  // guide curves, giving {g1, g2}; at 39 the segments themselves are kept, giving {s1, s2}.
  for (int version : {38, 39}) {
    SCOPED_TRACE(version);
    tag_t r = rcp(), g1 = line({0, 0, 0}, {1, 0, 0}), g2 = line({1, 0, 0}, {1, 1, 0});
    tag_t s1 = zjhost::routing::create_old_segment(rm_, g1, rcp(), r);
    tag_t s2 = zjhost::routing::create_old_segment(rm_, g2, r, rcp());
    // The miter corner gets no segment link of its own, so this list on the RCP is the only place
    // the conversion can take its two objects from.
    zjhost::routing::set_rcp_segments(r, {s1, s2});
    tag_t m = corner(kCornerMiter, r);
    tag_t gone = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
    // What this link names is logged for deletion by the conversion, while the corner that holds
    // the link stays.
    link(m, kIdxMiterCornerDeleted, {gone});
    ROUTE_convert_corners(version, rm_);
    EXPECT_EQ(OM_ask_tag(obj(m), Corner::m_rcpAttId), r);
    EXPECT_EQ(obj(m)->AskObjects(), version < 39 ? (Tags{g1, g2}) : (Tags{s1, s2}));
    EXPECT_TRUE(deleted(gone));
    EXPECT_FALSE(deleted(m));
  }
}

TEST_F(RouteCorners, CornersThatCannotBeConvertedAreDeleted) {
  tag_t r = rcp();
  tag_t three = corner(kCornerMiter, r);
  Tags segs = {line({0, 0, 0}, {1, 0, 0}), line({0, 0, 0}, {0, 1, 0}), line({0, 0, 0}, {0, 0, 1})};
  // Three segments are too many for a miter corner. It is deleted, and the segments it named are
  // logged for update.
  link(three, kIdxMiterCornerSegments, segs);
  tag_t two_rcps = zjhost::routing::create_corner(rm_, kCornerDiscontinuity);
  link(two_rcps, kIdxCornerRcp, {rcp(), rcp()});
  tag_t lone_cope = corner(kCornerCope, r);
  tag_t stock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0);
  // A single stock is not enough for a cope corner: the conversion writes the note checked below,
  // deletes the corner and leaves its object list empty.
  link(lone_cope, kIdxCopeCornerStocks, {stock});
  // This subtype has no RCP link at all and still survives, which shows that the conversion passes
  // over it instead of judging it.
  tag_t skipped = zjhost::routing::create_corner(rm_, kCornerSkipped);
  tag_t disc = corner(kCornerDiscontinuity, r);
  // Puts a stale entry in the object list. Without it the later check for an empty list would also
  // pass if the conversion had never touched this corner.
  OM_set_tags(obj(disc), Corner::objectsAttId, 0, 1, &r);
  ROUTE_convert_corners(44, rm_);
  EXPECT_TRUE(deleted(three));
  for (tag_t s : segs) EXPECT_TRUE(contains(zjhost::logged_to_update(), s));
  EXPECT_TRUE(deleted(two_rcps));
  EXPECT_TRUE(deleted(lone_cope));
  EXPECT_FALSE(deleted(skipped));
  EXPECT_TRUE(obj(disc)->AskObjects().empty());  // an empty link gives an empty list
  // Three corners are deleted but only the cope corner is reported; the miter and the
  // discontinuity corner go without a note.
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text,
            "An invalid cope corner was found that does not reference any stocks! The cope corner with tag " +
                std::to_string(lone_cope) + " will be deleted.");
  EXPECT_TRUE(obj(lone_cope)->AskObjects().empty());
}

TEST_F(RouteCorners, OldBendCornerTakesItsBendSegmentAndFallsWithAnOverfullRcp) {
  tag_t r0 = rcp(), r1 = rcp();
  // Guide and follow curve have the same geometry but different tags, so the test can tell which
  // of them the conversion took for the bend segment.
  tag_t guide = line({0, 0, 0}, {1, 0, 0}), follow = line({0, 0, 0}, {1, 0, 0});
  tag_t s = zjhost::routing::create_old_segment(rm_, guide, r0, r1);
  ES_ROUTE__write_link_values(s, 1, &follow, kOldSegmentFollowCurve, partner_of(kOldSegmentFollowCurve));
  // The radius is put on the follow curve only, so the 2.5 found on the corner must have come from
  // there and not from the guide.
  zjhost::routing::set_arc_radius(follow, 2.5);
  zjhost::routing::set_rcp_segments(r1, {s, line({1, 0, 0}, {2, 0, 0})});
  tag_t c = corner(kCornerOldBend, r0);
  link(c, kIdxOldBendCornerBendSegment, {s});
  ES_ROUTE__write_link_values(c, 1, &s, kOldBendCornerObsolete, partner_of(kOldBendCornerObsolete));
  ROUTE_convert_corners(37, rm_);
  EXPECT_EQ(OM_ask_tag(obj(c), Corner::m_bendSegmentAttId), guide);
  EXPECT_DOUBLE_EQ(OM_ask_real(obj(c), Corner::bendRadiusAttId), 2.5);
  // Starts at -1 so that the 0 expected below can only have been written by the call.
  int n = -1;
  tag_t* t = nullptr;
  ES_ROUTE__ask_refs_of_proto(c, kOldBendCornerObsolete, &n, &t);
  EXPECT_EQ(n, 0);
  SM_free(t);
  EXPECT_FALSE(deleted(c));

  // From here the version is 40, where the segment itself is stored and not its guide curve. The
  // corner is filled before it is logged for deletion, so both can be checked.
  tag_t c40 = corner(kCornerOldBend, r0);
  link(c40, kIdxOldBendCornerBendSegment, {s});
  // Two segments at r1 were accepted above; the third one makes the RCP overfull and the corner
  // falls with it.
  zjhost::routing::set_rcp_segments(r1, {s, line({1, 0, 0}, {2, 0, 0}), line({1, 0, 0}, {1, 2, 0})});
  ROUTE_convert_corners(40, rm_);
  EXPECT_EQ(OM_ask_tag(obj(c40), Corner::m_bendSegmentAttId), s);
  EXPECT_TRUE(deleted(c40));
}

TEST_F(RouteCorners, OldBendCheckDeletesCornersWithoutBendCurveOrTangency) {
  // Bend curve along X from r0 to r1; at r0 a tangent line, at r1 a line along Y.
  tag_t r0 = rcp(), r1 = rcp();
  tag_t bend = line({0, 0, 0}, {1, 0, 0});
  zjhost::routing::make_segment(bend, r0, r1);
  // The first line runs into r0 along X like the bend curve, the second leaves r1 along Y. One end
  // without tangency is enough to delete the corner.
  tag_t in = line({-1, 0, 0}, {0, 0, 0}), up = line({1, 0, 0}, {1, 1, 0});
  zjhost::routing::set_rcp_segments(r0, {in, bend});
  zjhost::routing::set_rcp_segments(r1, {bend, up});
  tag_t none = zjhost::routing::create_corner(rm_, kCornerOldBend);
  tag_t bad = zjhost::routing::create_corner(rm_, kCornerOldBend);
  OM_set_tag(obj(bad), Corner::m_bendSegmentAttId, bend);
  ROUTE_check_old_bend_corners(rm_);
  EXPECT_TRUE(deleted(none));
  EXPECT_TRUE(deleted(bad));
  EXPECT_EQ(OM_ask_tag(obj(bad), Corner::m_bendSegmentAttId), NULL_TAG);

  // With a line along X in place of the one along Y, the bend curve is tangent at both ends and
  // the same kind of corner is now kept.
  zjhost::routing::set_rcp_segments(r1, {bend, line({1, 0, 0}, {2, 0, 0})});
  tag_t good = zjhost::routing::create_corner(rm_, kCornerOldBend);
  OM_set_tag(obj(good), Corner::m_bendSegmentAttId, bend);
  tag_t checked = zjhost::routing::create_corner(rm_, kCornerOldBend);
  OM_set_tag(obj(checked), Corner::m_bendSegmentAttId, bend);
  // The set flag makes the check read the radius again: the stored 3.0 is replaced by 0.0 and the
  // flag goes back to 0.
  OM_set_int(obj(checked), Corner::radiusCheckAttId, 1);
  OM_set_real(obj(checked), Corner::bendRadiusAttId, 3.0);  // the follow arc's radius is 0 here
  ROUTE_check_old_bend_corners(rm_);
  EXPECT_FALSE(deleted(good));
  EXPECT_EQ(OM_ask_tag(obj(good), Corner::m_bendSegmentAttId), bend);
  EXPECT_EQ(OM_ask_int(obj(checked), Corner::radiusCheckAttId), 0);
  EXPECT_DOUBLE_EQ(OM_ask_real(obj(checked), Corner::bendRadiusAttId), 0.0);
  EXPECT_FALSE(deleted(checked));
}

TEST_F(RouteCorners, CopeFeaturesOfThreeStocksUseTheEarlierStocksAsTools) {
  tag_t c = zjhost::routing::create_corner(rm_, kCornerCope);
  Tags stocks, features, copes;
  for (int i = 0; i < 3; ++i) {
    stocks.push_back(zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0));
    features.push_back(zjhost::routing::create_cope_feature(rm_));
    copes.push_back(zjhost::routing::create_cope_feature(rm_));
    zjhost::routing::set_stock_feature(stocks.back(), features.back());
    zjhost::routing::set_stock_cope_feature(stocks.back(), c, copes.back());
    // A start value other than 0 shows whether the step ran: it stays 5 at version 39 and becomes
    // 0 at 38.
    OM_set_int(TAG_ask_pointer_of_tag(copes.back()), Orv::ROUTE_cope::update_stateAttId, 5);
  }
  obj(c)->SetObjects(stocks);
  tag_t old = zjhost::routing::create_corner(rm_, kCornerCope);
  link(old, kIdxCopeCornerOldCope, {stocks[0]});
  // The version that must do nothing has to come first, because the run at 38 changes the state
  // for good.
  ROUTE_convert_cope_features(39, rm_);
  EXPECT_EQ(OM_ask_int(TAG_ask_pointer_of_tag(copes[1]), Orv::ROUTE_cope::update_stateAttId), 5);
  ROUTE_convert_cope_features(38, rm_);
  EXPECT_TRUE(deleted(old));
  auto tools = [](tag_t cope) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(cope);
    Tags t(static_cast<std::size_t>(OM_ask_array_length(o, Orv::ROUTE_cope::tool_featuresAttId)));
    if (!t.empty()) OM_ask_tags(o, Orv::ROUTE_cope::tool_featuresAttId, 0, static_cast<int>(t.size()), t.data());
    return t;
  };
  // Each cope feature takes the features of the stocks listed before its own: the second gets
  // {features[0]}, the third {features[0], features[1]}, and the first gets none.
  EXPECT_EQ(tools(copes[1]), Tags{features[0]});
  EXPECT_EQ(tools(copes[2]), (Tags{features[0], features[1]}));
  EXPECT_EQ(OM_ask_tag(TAG_ask_pointer_of_tag(copes[2]), Orv::ROUTE_cope::target_featureAttId), features[2]);
  EXPECT_EQ(OM_ask_int(TAG_ask_pointer_of_tag(copes[2]), Orv::ROUTE_cope::update_stateAttId), 0);
  EXPECT_TRUE(tools(copes[0]).empty());
}

TEST_F(RouteCorners, ACornerOfAnotherClassIsTheHostCastError) {
  // The generic call makes an entity with the corner's type and subtype but without the Corner
  // object that create_corner gives, so the conversion's cast has to fail.
  tag_t plain = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_CORNER, kCornerMiter);
  link(plain, kIdxCornerRcp, {rcp()});
  try {
    ROUTE_convert_corners(40, rm_);
    // Reached only if the conversion returns normally; without this line a missing error would let
    // the test pass.
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
  }
}

}  // namespace
