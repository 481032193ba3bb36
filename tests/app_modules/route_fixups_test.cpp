// Routing segment fix-ups: segment ends and fixed-length defining points, points on
// curves, foreign defining points, DCM3 data, interior links, spline path
// extensions, segment parameter updates and shared length scalars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/route_records.h"
#include "varnel/app_modules.h"
#include "zjhost/evaluators.h"
#include "zjhost/expressions.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using Orv::Routing::SegmentFields;
using Tags = std::vector<tag_t>;
using namespace varnel::route;

// Calls single routing steps on small parts and checks them in two ways: by attributes read back
// from the objects, and by the journal of host calls. The helpers make RCPs, segments whose
// parameters can disagree with their RCPs, and fixed-length curves. Where a test counts journal
// entries or compares whole lines, it clears the journal after its set-up, so that the entries
// belong to the steps alone. Calls that must do nothing come before the one that acts, because an
// acting step changes the part that later checks rely on.
class RouteFixups : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("fixups.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }
  static Orv::OM::Object* obj(tag_t t) { return TAG_ask_pointer_of_tag(t); }
  tag_t rcp(std::vector<double> at) {
    tag_t r = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_CONTROL_POINT);
    OM_set_reals(obj(r), Orv::ROUTE_position::positionAttId, 0, 3, at.data());
    return r;
  }
  // A segment curve of the type between the RCPs, its parameters' end points as given.
  tag_t segment(int type, tag_t r0, tag_t r1, std::vector<double> p0, std::vector<double> p1) {
    // The end points are stored apart from the RCP positions, so a test can place a segment end
    // off its RCP by passing different coordinates. Each vector must hold three values.
    tag_t c = zjhost::rm::create_entity(rm_, type, 0);
    tag_t parms = zjhost::routing::make_segment(c, r0, r1);
    OM_set_reals(obj(parms), Orv::Routing::SegmentParms::startAttId, 0, 3, p0.data());
    OM_set_reals(obj(parms), Orv::Routing::SegmentParms::endAttId, 0, 3, p1.data());
    OM_set_real(obj(parms), SegmentFields::t1AttId, 1.0);
    return c;
  }
  // A B-curve with fixed-length parameters over the points.
  Orv::BCURVE_fixed_length_parms* fixed_length(tag_t curve, const Tags& points, bool fixed = true) {
    auto* p = static_cast<Orv::BCURVE_fixed_length_parms*>(OM_create_object(Orv::BCURVE_fixed_length_parmsClassId));
    zjhost::so::set_parms(curve, p->GetTag());
    p->SetPoints(points);
    p->SetFixedLength(fixed);
    return p;
  }
  tag_t point() { return zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0); }
  // Counts the entries under this exact name since the journal was last cleared.
  static size_t calls(const char* name) { return zjhost::journal().count(name); }
  tag_t part_ = NULL_TAG, rm_ = NULL_TAG;
};

TEST_F(RouteFixups, SegmentEndsMoveOntoTheirRcps) {
  tag_t r0 = rcp({0, 0, 0}), r1 = rcp({2, 0, 0});
  // The end is at x = 1 while its RCP is at x = 2, so only the end moves; the start already lies
  // on its RCP and gets no call.
  tag_t line = segment(RM_TYPE_LINE, r0, r1, {0, 0, 0}, {1, 0, 0});
  // This segment already fits its RCPs. The total of one LINE_set_end_point call below shows that
  // it is left alone.
  tag_t near = segment(RM_TYPE_LINE, r0, r1, {0, 0, 0}, {2, 0, 0});
  // Fixed-length B-curve: start off its RCP with t0 = 0 moves, end off with t1 = 0.5 stays.
  tag_t follow = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0);
  tag_t first = point(), last = point();
  fixed_length(follow, {first, last});
  tag_t bcurve = segment(RM_TYPE_B_CURVE, r0, r1, {5, 0, 0}, {7, 0, 0});
  // The defining points belong to the follow curve, not to the segment, so it is the follow curve
  // that must be logged for update after a point moves.
  OM_set_tag(SO_ask_parms(bcurve), SegmentFields::m_followCurveAttId, follow);
  // At 0.5 the segment stops part way along the follow curve. The last defining point is then not
  // the segment's end and must stay, although x = 7 is off the RCP at x = 2.
  OM_set_real(SO_ask_parms(bcurve), SegmentFields::t1AttId, 0.5);
  zjhost::journal().clear();
  ROUTE_snap_line_segment_ends(rm_);
  ROUTE_fix_fixed_length_segment_ends(rm_);
  double pts[6];
  ES_ROUTE_ask_segment_end_pnts(line, pts);
  EXPECT_EQ(pts[3], 2.0);
  EXPECT_EQ(calls("LINE_set_end_point"), 1u);
  EXPECT_EQ(calls("LINE_set_start_point"), 0u);
  EXPECT_EQ(zjhost::journal().calls_of("LINE_set_end_point")[0].args[0], std::to_string(line));
  ES_ROUTE_ask_segment_end_pnts(near, pts);
  EXPECT_EQ(pts[3], 2.0);
  ASSERT_EQ(calls("POINT_set_coordinates"), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("POINT_set_coordinates")[0].args[0], std::to_string(first));
  EXPECT_NE(std::find(zjhost::logged_to_update().begin(), zjhost::logged_to_update().end(), follow),
            zjhost::logged_to_update().end());
}

TEST_F(RouteFixups, PointsOnCurvesAreFixedOncePerPartFromQj3ToQj4) {
  // The part type holds the mark that the fix was done, which is read back from it below.
  tag_t type = zjhost::routing::create_part_type(rm_);
  tag_t curve = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  tag_t p = POINT_create_on_curve(part_, 1, curve, NULL_TAG);
  tag_t r = rcp({0, 0, 0});
  zjhost::so::set_parents(r, 4, {p});
  zjhost::journal().clear();
  // Versions 40 and 45 lie on either side of the range in which the step acts, so neither may
  // touch the point.
  ROUTE_fix_points_on_curves(40, rm_);
  ROUTE_fix_points_on_curves(45, rm_);
  EXPECT_EQ(calls("ROUTE_set_pnt_curve_parms_fixed_t"), 0u);
  ROUTE_fix_points_on_curves(43, rm_);
  EXPECT_EQ(calls("ROUTE_set_pnt_curve_parms_fixed_t"), 1u);
  int value = 0;
  ASSERT_TRUE(ROUTE_ask_charx_int_value(type, "ROUTE_POINT_ON_CURVE_FIX", &value));
  EXPECT_EQ(value, 1);
  // A second run at the same version adds no call, because the mark set by the first run holds it
  // back.
  ROUTE_fix_points_on_curves(43, rm_);
  EXPECT_EQ(calls("ROUTE_set_pnt_curve_parms_fixed_t"), 1u);
}

TEST_F(RouteFixups, ForeignDefiningPointsAreCopiedInWithinTheCurveData) {
  tag_t other = PART_ask_rm_part_of_part(zjhost::create_part("other.prt"));
  tag_t own = point();
  tag_t f0 = zjhost::rm::create_entity(other, RM_TYPE_POINT, 0), f1 = zjhost::rm::create_entity(other, RM_TYPE_POINT, 0);
  tag_t f2 = zjhost::rm::create_entity(other, RM_TYPE_POINT, 0);
  tag_t curve = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0);
  // A point's index in this list also picks its triple of curve data. The own point at 0 is kept,
  // f0 at 1 is replaced by a point at (8, 8, 8), f1 at 2 by one at (7, 7, 7), and f2 at 3 has no
  // triple left.
  auto* fl = fixed_length(curve, {own, f0, f1, f2});
  // Two points of curve data: the third foreign point lies beyond it and stays.
  zjhost::evc::set_bcurve(curve, {0, 0, 0, 1, 2, 3, 4, 5, 6}, {9, 9, 9, 8, 8, 8, 7, 7, 7});
  zjhost::journal().clear();
  ROUTE_localize_fixed_length_curve_points(rm_);
  Tags now = fl->AskPoints();
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[0], own);
  EXPECT_EQ(now[3], f2);
  EXPECT_NE(now[1], f0);
  auto made = zjhost::journal().calls_of("ES_create_point_in_part_condemn");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].args[1], "8");  // control point 1
  EXPECT_EQ(made[1].args[1], "7");
  // With this flag set, positions come from the knot triples and no longer from the control
  // points, so the foreign point at index 0 is copied to x = 0 and not to x = 9.
  OM_set_int(fl, Orv::BCURVE_fixed_length_parms::thruPointsAttId, 1);
  fl->SetPoints({f0});
  zjhost::journal().clear();
  ROUTE_localize_fixed_length_curve_points(rm_);
  EXPECT_EQ(zjhost::journal().calls_of("ES_create_point_in_part_condemn")[0].args[1], "0");  // knot triple 0
  // Both runs must have given back the evaluators they used to read the curve data.
  EXPECT_EQ(zjhost::evc::live_evaluators(), 0);
}

TEST_F(RouteFixups, Dcm3StepsActOnlyUnderTheirGates) {
  tag_t r0 = rcp({0, 0, 0}), r1 = rcp({1, 0, 0});
  tag_t line = segment(RM_TYPE_LINE, r0, r1, {0, 0, 0}, {1, 0, 0});
  OM_set_int(SO_ask_parms(line), SegmentFields::dcm3AttId, 1);
  // The RCP at the end already has a joining constraint with the line, so only r0 is left to be
  // attached.
  zjhost::routing::set_joining_constraints(line, r1, 1);
  tag_t piggy = segment(RM_TYPE_B_CURVE, r0, r1, {0, 0, 0}, {1, 0, 0});
  OM_set_int(SO_ask_parms(piggy), SegmentFields::dcm3AttId, 1);
  // This segment carries the DCM3 flag as well, yet the attach step below makes no call for it;
  // the clear step then takes the flag away.
  zjhost::routing::set_piggy_back(piggy, true);
  tag_t bend = zjhost::routing::create_corner(rm_, kCornerOldBend);
  zjhost::journal().clear();
  // The first two steps act at 45 only, so one version on each side is tried. DCM3 is still
  // inactive here, which means that the loop does not probe the version limits of the third step.
  for (int v : {44, 46}) {
    ROUTE_dcm3_attach_segment_ends(v, rm_);
    ROUTE_clear_piggyback_dcm3(v, rm_);
    ROUTE_dcm3_fix_attachments(v, rm_);
  }
  EXPECT_TRUE(zjhost::journal().lines().empty());
  ROUTE_dcm3_attach_segment_ends(45, rm_);
  ROUTE_clear_piggyback_dcm3(45, rm_);
  ROUTE_dcm3_fix_attachments(45, rm_);  // DCM3 not active
  // The third step needs DCM3 to be active. From here its call at 47 reaches the line and the old
  // bend corner.
  zjhost::routing::set_dcm3_active(part_, true);
  ROUTE_dcm3_fix_attachments(47, rm_);
  // The whole journal is compared, so an extra call or another order fails the test. The single
  // fix-up line for the segment also shows that the call made at 45 without active DCM3 did
  // nothing.
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{
                "ROUTE_dcm3_attach_obj_to_segment(" + std::to_string(r0) + ", " + std::to_string(line) + ", 1)",
                "ROUTE_dcm3_fixup_system_attachments(" + std::to_string(line) + ")",
                "ROUTE_fixup_bend_corner_constraints(" + std::to_string(bend) + ")"}));
  EXPECT_EQ(OM_ask_int(SO_ask_parms(piggy), SegmentFields::dcm3AttId), 0);
  EXPECT_EQ(OM_ask_int(SO_ask_parms(line), SegmentFields::dcm3AttId), 1);
}

TEST_F(RouteFixups, UnconstrainedSplinePathExtensionsGo) {
  tag_t type = zjhost::routing::create_part_type(rm_);
  auto extension = [&](Tags first, Tags second) {
    Orv::OM::Object* e = OM_create_object(Orv::Routing::SplinePathExtensionClassId);
    // Only the first tag of each vector is written, so the helper makes extensions with at most
    // one object per list.
    if (!first.empty()) OM_set_tags(e, Orv::Routing::SplinePathExtension::objects1AttId, 0, 1, first.data());
    if (!second.empty()) OM_set_tags(e, Orv::Routing::SplinePathExtension::objects2AttId, 0, 1, second.data());
    return e->GetTag();
  };
  tag_t free_obj = point(), held = point();
  std::vector<int> counts(14, 0);
  // One count above zero is enough to keep an extension; the other thirteen stay 0.
  counts[13] = 1;
  zjhost::routing::set_constraint_counts(held, counts);
  // The extension to be deleted has its object in the second list and the one to be kept in the
  // first, so a step that read just one list would fail here. The one without objects is kept.
  tag_t gone = extension({}, {free_obj}), kept = extension({held}, {}), empty = extension({}, {});
  zjhost::routing::set_spline_path_extensions(type, {gone, kept, empty});
  ROUTE_dcm3_delete_unconstrained_extensions(45, rm_);
  EXPECT_TRUE(zjhost::logged_to_delete().empty());
  ROUTE_dcm3_delete_unconstrained_extensions(46, rm_);
  EXPECT_EQ(zjhost::logged_to_delete(), Tags{gone});
}

TEST_F(RouteFixups, SegmentParametersGetTheUpdateOfTheirVersion) {
  tag_t r0 = rcp({0, 0, 0}), r1 = rcp({1, 0, 0});
  tag_t arc = segment(RM_TYPE_ARC, r0, r1, {0, 0, 0}, {1, 0, 0});
  tag_t line = segment(RM_TYPE_LINE, r0, r1, {0, 0, 0}, {1, 0, 0});
  zjhost::journal().clear();
  // Version 48 adds nothing to the journal, 47 calls UpdateQJ70 and 46 calls Update with 1.
  ROUTE_update_segment_parms(48, rm_);
  ROUTE_update_segment_parms(47, rm_);
  ROUTE_update_segment_parms(46, rm_);
  std::string pa = std::to_string(SO_ask_parms(arc)->GetTag()), pl = std::to_string(SO_ask_parms(line)->GetTag());
  // The line comes before the arc although the arc was created first, so the step's order does not
  // follow the order of creation.
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{"Orv::Routing::SegmentParms::UpdateQJ70(" + pl + ")",
                                      "Orv::Routing::SegmentParms::UpdateQJ70(" + pa + ")",
                                      "Orv::Routing::SegmentParms::Update(" + pl + ", 1)",
                                      "Orv::Routing::SegmentParms::Update(" + pa + ", 1)"}));
}

TEST_F(RouteFixups, SharedLengthScalarsAreSplitAndMissingOnesClearTheFlag) {
  tag_t scalar = SCALAR_create_double(part_, 2, 12.5, 0);
  tag_t a = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0), b = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0);
  tag_t alone = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0), none = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0);
  auto* pa = fixed_length(a, {});
  auto* pb = fixed_length(b, {});
  pa->SetLengthScalar(scalar);
  // Both curves now share one scalar, so a change of one length would change the other too. The
  // step has to give the first curve its own scalar with the same value, 12.5.
  pb->SetLengthScalar(scalar);
  tag_t own = SCALAR_create_double(part_, 2, 3.0, 0);
  auto* palone = fixed_length(alone, {});
  // This scalar has a single user, so the curve must keep the very same tag and get no copy.
  palone->SetLengthScalar(own);
  // The helper sets the fixed-length flag but no scalar is given. With no length to hold, the step
  // clears the flag.
  auto* pnone = fixed_length(none, {});
  ROUTE_convert_fixed_length_scalars(rm_);
  EXPECT_NE(pa->AskLengthScalar(), scalar);
  EXPECT_NE(pb->AskLengthScalar(), pa->AskLengthScalar());
  EXPECT_DOUBLE_EQ(SCALAR_ask_double(pa->AskLengthScalar()), 12.5);
  EXPECT_EQ(palone->AskLengthScalar(), own);
  EXPECT_FALSE(pnone->IsFixedLength());
  EXPECT_TRUE(palone->IsFixedLength());
}

TEST_F(RouteFixups, InteriorLinksAndFixedLengthPointParametersAndRcpParameters) {
  tag_t r0 = rcp({0, 0, 0}), r1 = rcp({1, 0, 0});
  tag_t line = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  zjhost::routing::set_interior(line, true);
  ES_ROUTE__write_link_values(line, 1, &r0, RM__record_type_codes[kIdxInteriorSegment],
                              RM__record_type_codes[kIdxInteriorSegment + 1]);
  // Version 46 must leave the link in place and 45 removes it, so the calls have to be made in
  // this order.
  ROUTE_clear_interior_segment_links(46, rm_);
  int n = 0;
  tag_t* t = nullptr;
  EXPECT_TRUE(ES_ROUTE__ask_refs_of_proto(line, RM__record_type_codes[kIdxInteriorSegment], &n, &t));
  SM_free(t);
  ROUTE_clear_interior_segment_links(45, rm_);
  EXPECT_FALSE(ES_ROUTE__ask_refs_of_proto(line, RM__record_type_codes[kIdxInteriorSegment], &n, &t));
  // The array is given back after the failed query too, as it is after the successful one.
  SM_free(t);

  tag_t curve = zjhost::rm::create_entity(rm_, RM_TYPE_B_CURVE, 0);
  fixed_length(curve, {});
  tag_t p = POINT_create_on_curve(part_, 1, curve, NULL_TAG);
  tag_t q = POINT_create_on_curve(part_, 1, curve, NULL_TAG);
  zjhost::so::set_parents(curve, 4, {p, q});
  // Both points lie on the curve and are parents of it, but only p is also given the curve as its
  // own parent, which closes a loop. The step removes the parameters of p and leaves those of q.
  zjhost::so::set_parents(p, 20, {curve});
  ROUTE_delete_fixed_length_point_parms(rm_);
  EXPECT_EQ(SO_ask_parms(p), nullptr);
  EXPECT_NE(SO_ask_parms(q), nullptr);

  // RCP parameters under DCM3: an RCP whose segments all carry the flag loses them.
  tag_t seg = segment(RM_TYPE_LINE, r0, r1, {0, 0, 0}, {1, 0, 0});
  zjhost::routing::set_rcp_segments(r0, {seg});
  // The RCP needs a parameter object to lose. The three calls below lift one condition at a time:
  // first DCM3 is inactive, then the segment lacks the flag, and only the third call releases the
  // parameters.
  zjhost::so::set_parms(r0, OM_create_object(Orv::ROUTE_pos_at_pt_parmsClassId)->GetTag());
  ROUTE_dcm3_release_rcp_parms(rm_);
  EXPECT_NE(SO_ask_parms(r0), nullptr);  // DCM3 not active
  zjhost::routing::set_dcm3_active(part_, true);
  ROUTE_dcm3_release_rcp_parms(rm_);
  EXPECT_NE(SO_ask_parms(r0), nullptr);  // its segment lacks the flag
  // This is the RCP's only listed segment, so setting its flag makes the condition hold for the
  // whole list.
  OM_set_int(SO_ask_parms(seg), SegmentFields::dcm3AttId, 1);
  ROUTE_dcm3_release_rcp_parms(rm_);
  EXPECT_EQ(SO_ask_parms(r0), nullptr);
}

}  // namespace
