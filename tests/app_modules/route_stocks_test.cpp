// Routing stocks: stock data linked to their stocks, cross sections, obsolete QJ6
// attributes, and route sweeps relinked with the sweep tolerance of the process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app_modules/route_records.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using Tags = std::vector<tag_t>;
using namespace varnel::route;
using zjhost::testing::ScopedEnv;

// The shared fixture builds routing entities in a fresh part and hands them to the conversion
// steps one at a time, without the drivers. A test writes attributes and links straight into the
// objects, calls a step with a version just inside or just outside its gate, then reads the result
// back from the attributes, the deletion or condemned state, or the journal of host calls. The
// journal accumulates, so tests clear it after their set-up wherever they compare or count calls.
class RouteStocks : public ::testing::Test {
 protected:
  // The part is made the work part before its record part is fetched; rm_ is where the tests
  // create their entities. The tolerance test calls this again by hand after each reset, since the
  // tags held here belong to the state that was dropped.
  void SetUp() override {
    part_ = zjhost::create_part("stocks.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }
  tag_t stock() { return zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0); }
  // A route sweep of the stock with the guides.
  Orv::FEATURE_RECORD* sweep(tag_t of_stock, const Tags& guides) {
    Orv::FEATURE_RECORD* f = FREC_create_frec(CM__ask_part_ptr_of_tag(CM_ask_cm_part(part_)));
    OM_set_int(f, Orv::SweepFields::routeSweepAttId, 1);
    OM_set_tag(f, Orv::SweepFields::stockAttId, of_stock);
    // Without guides the attribute is left unset, so a sweep made with {} carries no guide array
    // at all instead of an empty one.
    if (!guides.empty()) OM_set_tags(f, Orv::SweepFields::guidesAttId, 0, static_cast<int>(guides.size()), guides.data());
    return f;
  }
  // Scans the attributes present on the object instead of asking for the value, so an unset
  // tolerance can be told from a stored one. When it returns false, *value is left as the caller
  // set it.
  static bool has_tolerance(Orv::FEATURE_RECORD* f, double* value) {
    for (auto& [info, v] : zjhost::object_attributes(f->GetTag()))
      if (info->id == Orv::SweepFields::toleranceAttId.id) {
        *value = std::get<double>(v);
        return true;
      }
    return false;
  }
  tag_t part_ = NULL_TAG, rm_ = NULL_TAG;
};

TEST_F(RouteStocks, StockDataFindTheirStocksAndStocksWithoutDataGo) {
  tag_t data = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK_DATA, 0);
  tag_t a = stock(), b = stock(), none = stock();
  const Tags users = {a, b};
  // The link is written from the stock data's side and names a and b only. The stocks themselves
  // do not answer with their data until the step at version 37 has run, which is what the checks
  // below rely on.
  ES_ROUTE__write_link_values(data, 2, users.data(), kStockDataStocks, partner_of(kStockDataStocks));
  zjhost::journal().clear();
  ROUTE_convert_stock_data(38, rm_);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(a), NULL_TAG);  // linked only before V19
  ROUTE_convert_stock_data(37, rm_);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(a), data);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(b), data);
  // Two calls match the two linked stocks. The count stays at two after the run at 39, which shows
  // that the later version converts nothing again.
  EXPECT_EQ(zjhost::journal().count("ES_ROUTE_convert_stock_data"), 2u);
  ROUTE_convert_stock_data(39, rm_);
  EXPECT_EQ(zjhost::journal().count("ES_ROUTE_convert_stock_data"), 2u);
  // This gate points the other way: 38 leaves the stock alone and 39 deletes it. Stock a survives
  // the same call only because the conversion at 37 gave it its data, so the two steps have to run
  // in this order here.
  ROUTE_delete_stocks_without_data(38, rm_);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(none));
  ROUTE_delete_stocks_without_data(39, rm_);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(none));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(a));
}

TEST_F(RouteStocks, CrossCurvesAndTheirExtractsAreCondemnedWithoutAPartType) {
  tag_t cross = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_CROSS_SECTION, 0);
  tag_t curve = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  OM_set_tags(TAG_ask_pointer_of_tag(cross), Orv::CrossSectionFields::curvesAttId, 0, 1, &curve);
  // Builds a line whose parameters object is of the given class. Both extracts refer to the same
  // curve, so the class is the only thing that can make the step treat them differently.
  auto extract = [&](Orv::OM::ClassId cls) {
    tag_t e = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
    zjhost::so::set_parms(e, OM_create_object(cls)->GetTag());
    OM_set_tag(TAG_ask_pointer_of_tag(e), Orv::PointParms::baseAttId, curve);  // the extract refers to the curve
    return e;
  };
  tag_t exact = extract(Orv::WireFrame::CurveExtractParmsClassId);
  tag_t other = extract(Orv::BCURVE_slope_extens_parmsClassId);
  ROUTE_convert_cross_sections(40, rm_);
  EXPECT_FALSE(RM_ask_condemned_state(curve));
  ROUTE_convert_cross_sections(39, rm_);
  EXPECT_TRUE(RM_ask_condemned_state(curve));
  EXPECT_TRUE(RM_ask_condemned_state(exact));
  // This line refers to the condemned curve as well, but its parameters are not of the curve
  // extract class, so it must stay.
  EXPECT_FALSE(RM_ask_condemned_state(other));
  // The count covers both runs: the one at 40 made no such call and the one at 39 made one, for
  // the single cross section.
  EXPECT_EQ(zjhost::journal().count("ES_ROUTE_convert_cross"), 1u);

  // The first curve is already condemned and could prove nothing more, so a fresh one takes its
  // slot. Version 39 condemned the first curve; with a part type present the same version must
  // spare this one.
  tag_t kept = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  OM_set_tags(TAG_ask_pointer_of_tag(cross), Orv::CrossSectionFields::curvesAttId, 0, 1, &kept);
  zjhost::routing::create_part_type(rm_);
  ROUTE_convert_cross_sections(39, rm_);
  EXPECT_FALSE(RM_ask_condemned_state(kept));
}

TEST_F(RouteStocks, ObsoleteQj6AttributesGoUpToQj6) {
  tag_t s = stock();
  tag_t def = zjhost::routing::create_sweep_def(s, {});
  tag_t xform = zjhost::rm::create_entity(rm_, RM_TYPE_SMART_OBJECT, 0);
  Orv::OM::Object* parms = OM_create_object(Orv::ROUTE_stock_xform_parmsClassId);
  zjhost::so::set_parms(xform, parms->GetTag());
  zjhost::journal().clear();
  // Version 46 runs first and the whole journal is compared afterwards, so a call made by it would
  // show up as an extra line. The expected lines also fix the order: sweep definitions before
  // transform parameters, the latter named by the tag of the parameters object and not of the
  // smart object.
  ROUTE_remove_obsolete_stock_attributes_qj6(46, rm_);
  ROUTE_remove_obsolete_stock_attributes_qj6(45, rm_);
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{
                "Orv::ROUTE_sweep_def::RemoveObsoleteAttributesQJ6(" + std::to_string(def) + ")",
                "Orv::ROUTE_stock_xform_parms::RemoveObsoleteAttributesQJ6(" + std::to_string(parms->GetTag()) + ")"}));
}

TEST_F(RouteStocks, RouteSweepsLoseStocksThatDoNotListThemAndTakeTheTolerance) {
  struct Case {
    const char* value;  // null: unset
    bool set;
    double tolerance;
  };
  // Blanks around the number are accepted and so is a value as small as 1e-15, while zero, 20,
  // plain text and a number with a trailing letter all count as no tolerance.
  const Case cases[] = {{nullptr, false, 0}, {"abc", false, 0}, {"20", false, 0}, {"0", false, 0},
                        {"0.5", true, 0.5}, {" 1e-15 ", true, 1e-15}, {"0.5x", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    // The tolerance is cached on first use, so without a reset each case would get the answer of
    // the first one. The variable must also be set before the first sweep cycle below.
    zjhost::testing::reset();
    SetUp();
    ScopedEnv env("ZJII_ROUTE_SWEEP_TOL", c.value);
    tag_t listed = stock(), unlisted = stock(), bare = stock();
    tag_t smart = POINT_create_on_curve(part_, 1, zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0), NULL_TAG);
    tag_t dumb = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
    // The four sweeps differ in whether their stock lists them and in their guides: kept is
    // listed, lost has a stock whose definition is empty, and orphan and all_smart share a stock
    // without a definition.
    Orv::FEATURE_RECORD* kept = sweep(listed, {dumb});
    Orv::FEATURE_RECORD* lost = sweep(unlisted, {smart, dumb});
    Orv::FEATURE_RECORD* orphan = sweep(bare, {dumb});
    Orv::FEATURE_RECORD* all_smart = sweep(bare, {smart});
    zjhost::routing::create_sweep_def(listed, {kept->GetTag()});
    zjhost::routing::create_sweep_def(unlisted, {});
    ROUTE_cycle_route_sweeps(rm_);
    EXPECT_EQ(ROUTE_sweep_ask_stock(kept), listed);
    EXPECT_EQ(ROUTE_sweep_ask_stock(lost), NULL_TAG);
    EXPECT_EQ(ROUTE_sweep_ask_stock(orphan), NULL_TAG);
    // Its stock does not list it either, but its only guide is a point on a curve, so it keeps the
    // stock. One plain line among the guides is enough to lose it, as lost shows with one guide of
    // each kind.
    EXPECT_EQ(ROUTE_sweep_ask_stock(all_smart), bare);
    // The tolerance does not depend on the stock link: the sweeps that lost their stock get it as
    // well.
    for (Orv::FEATURE_RECORD* f : {kept, lost, orphan, all_smart}) {
      double t = 0;
      EXPECT_EQ(has_tolerance(f, &t), c.set);
      if (c.set) {
        EXPECT_EQ(t, c.tolerance);
      }
    }
    // The variable is read once per process: a new value changes nothing.
    ScopedEnv later("ZJII_ROUTE_SWEEP_TOL", "2");
    Orv::FEATURE_RECORD* next = sweep(listed, {});
    ROUTE_cycle_route_sweeps(rm_);
    double t = 0;
    EXPECT_EQ(has_tolerance(next, &t), c.set);
  }
}

// The per-stock ladder of the modeling pass.
class StockLadder : public RouteStocks {
 protected:
  // Clears what the part set-up left in the journal, so counts in these tests start from zero.
  void SetUp() override {
    RouteStocks::SetUp();
    zjhost::journal().clear();
  }
  static Orv::OM::Object* obj(tag_t t) { return TAG_ask_pointer_of_tag(t); }
  // A stock whose one segment joins the two RCPs, with a sweep definition listing one sweep.
  tag_t full_stock(tag_t r0, tag_t r1) {
    tag_t s = stock();
    tag_t curve = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
    zjhost::routing::make_segment(curve, r0, r1);
    ES_ROUTE__write_link_values(s, 1, &curve, kStockSegments, partner_of(kStockSegments));
    // The listed sweep is a plain point entity; it only makes the list non-empty and is no feature
    // record.
    zjhost::routing::create_sweep_def(s, {zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0)});
    OM_set_tag(obj(s), Orv::StockFields::stockDataAttId, zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK_DATA, 0));
    return s;
  }
  tag_t rcp() { return zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_CONTROL_POINT); }
  // Returns the calls in the order they were made, each as text with its arguments, so a test can
  // check both order and arguments.
  std::vector<std::string> calls(const char* name) {
    std::vector<std::string> out;
    for (const auto& c : zjhost::journal().calls_of(name)) out.push_back(c.line());
    return out;
  }
};

TEST_F(StockLadder, EachStepRunsUnderItsOwnGate) {
  SetOXUPartConversion(true);
  tag_t r0 = rcp(), r1 = rcp();
  tag_t s = full_stock(r0, r1);
  // The loop stays at 39 and above so that the conversion for older versions does not run yet and
  // s still has its initial update state for the run at 38. The fix runs up to 40 and the merge up
  // to 39, while the removal of unused stock data runs once per pass at each version.
  for (int v : {39, 40, 41}) {
    SCOPED_TRACE(v);
    zjhost::journal().clear();
    ROUTE_convert_stocks(v, rm_);
    EXPECT_EQ(zjhost::journal().count("ROUTE_fix_pr_1306342"), v <= 40 ? 1u : 0u);
    EXPECT_EQ(zjhost::journal().count("ROUTE_set_default_length_tol"), v <= 39 ? 1u : 0u);  // the merge
    EXPECT_EQ(zjhost::journal().count("ROUTE_stock_convert_prev19"), 0u);
    EXPECT_EQ(zjhost::journal().count("ROUTE_remove_unused_stock_data"), 1u);
  }
  // Before V19 the stock of version 0 is converted and marked.
  zjhost::journal().clear();
  ROUTE_convert_stocks(38, rm_);
  EXPECT_EQ(zjhost::journal().count("ROUTE_stock_convert_prev19"), 1u);
  EXPECT_EQ(ROUTE_stock_ask_stock_update_state(s), 2);
  // A stock flagged with 4 goes; from QJ6 on the flag of a kept one is cleared.
  OM_set_int(obj(s), Orv::StockFields::updateStateAttId, 4 | 1);
  ROUTE_convert_stocks(45, rm_);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s));
  tag_t kept = full_stock(r0, r1);
  OM_set_int(obj(kept), Orv::StockFields::updateStateAttId, 4 | 1);
  ROUTE_clear_stock_update_flag(kept);
  EXPECT_EQ(ROUTE_stock_ask_stock_update_state(kept), 1);
  SetOXUPartConversion(false);
}

TEST_F(StockLadder, MergeExaminesTheJunctionsOfItsCandidatesInChainOrder) {
  SetOXUPartConversion(true);
  tag_t a = rcp(), b = rcp(), c = rcp(), d = rcp();
  // The chain is a-b, b-c, then d-c with its ends reversed. The second junction must therefore be
  // found at c, the far end of the last stock, and not at its first end d.
  tag_t first = full_stock(a, b), s = full_stock(b, c), second = full_stock(d, c);
  const Tags both = {first, second};
  OM_set_tags(obj(s), Orv::StockFields::candidatesAttId, 0, 2, both.data());
  ROUTE_merge_stocks(s);
  std::vector<std::string> junctions = calls("ROUTE_are_segments_disconnected");
  ASSERT_EQ(junctions.size(), 2u);
  // The search text includes the comma and the closing bracket, so it matches the last argument as
  // a whole; a tag such as 12 cannot match inside 112.
  EXPECT_NE(junctions[0].find(", " + std::to_string(b) + ")"), std::string::npos);
  EXPECT_NE(junctions[1].find(", " + std::to_string(c) + ")"), std::string::npos);
  EXPECT_EQ(zjhost::journal().count("ROUTE_create_disc_corner_no_update"), 2u);
  // One candidate: only (candidate, stock); a disconnected pair gets no corner.
  zjhost::journal().clear();
  OM_set_tags(obj(s), Orv::StockFields::candidatesAttId, 0, 1, &first);
  // Writing one element leaves the second candidate in place, so the array has to be cut to length
  // 1 explicitly.
  OM_set_array_length(obj(s), Orv::StockFields::candidatesAttId, 1, nullptr, nullptr);
  zjhost::answers().push_int("ROUTE_are_segments_disconnected", 1);
  ROUTE_merge_stocks(s);
  EXPECT_EQ(zjhost::journal().count("ROUTE_are_segments_disconnected"), 1u);
  EXPECT_EQ(zjhost::journal().count("ROUTE_create_disc_corner_no_update"), 0u);
  // A candidate without segments has no junction: nothing is read past its paths.
  zjhost::journal().clear();
  tag_t bare = stock();
  OM_set_tags(obj(s), Orv::StockFields::candidatesAttId, 0, 1, &bare);
  ROUTE_merge_stocks(s);
  EXPECT_EQ(zjhost::journal().count("ROUTE_create_disc_corner_no_update"), 0u);
  // The path arrays fetched during the merges must all be released again, also when a candidate
  // has no segments.
  EXPECT_EQ(zjhost::routing::live_path_arrays(), 0);
  SetOXUPartConversion(false);
}

TEST_F(StockLadder, ChecksNoteWhatIsMissingWithThePartName) {
  tag_t empty = stock();
  EXPECT_FALSE(ROUTE_check_stock_segments(empty));
  EXPECT_FALSE(ROUTE_check_stock_sweeps(empty));
  tag_t s = full_stock(rcp(), rcp());
  // A valid sweep comes first and the NULL second, so the check has to look past the first entry
  // to fail.
  zjhost::routing::create_sweep_def(s, {zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0), NULL_TAG});
  tag_t loose = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  zjhost::routing::make_segment(loose, rcp(), NULL_TAG);
  ES_ROUTE__write_link_values(s, 1, &loose, kStockSegments, partner_of(kStockSegments));
  EXPECT_FALSE(ROUTE_check_stock_segments(s));
  EXPECT_FALSE(ROUTE_check_stock_sweeps(s));
  const std::string part = PART_ask_filename_of_part(part_);
  // Four checks failed but only three notes exist: a stock without any sweeps fails its check
  // silently.
  ASSERT_EQ(zjhost::notes().size(), 3u);
  EXPECT_EQ(zjhost::notes()[0].text,
            "Missing stock information.\n    Routing stock does not have any segments in '" + part + "'.\n");
  EXPECT_EQ(zjhost::notes()[1].text, "Missing stock information.\n    Routing segment does not have two Routing "
                                     "Control Points in '" + part + "'.\n");
  EXPECT_EQ(zjhost::notes()[2].text, "Missing stock information.\n    Stock has a NULL sweep in '" + part + "'.\n");
}

TEST_F(StockLadder, SweepParametersMeetTheirThresholds) {
  tag_t s = stock();
  struct Case {
    int version;
    double tol;
    int want_version;
    double want_tol;
  };
  // The first sweep lies below both thresholds and is raised to 200 and 2.54e-9. The second is
  // above or at them and keeps its values. The third has a tolerance exactly at the threshold, so
  // only its version changes.
  const Case cases[] = {{199, 2.5e-9, 200, 2.54e-9}, {200, 3e-9, 200, 3e-9}, {150, 2.54e-9, 200, 2.54e-9}};
  Tags features;
  for (const Case& c : cases) {
    Orv::FEATURE_RECORD* f = sweep(s, {});
    OM_set_int(f, Orv::SweepFields::algorithmVersionAttId, c.version);
    OM_set_real(f, Orv::SweepFields::tolAttId, c.tol);
    features.push_back(f->GetTag());
  }
  OM_set_tags(obj(s), Orv::StockFields::featuresAttId, 0, 3, features.data());
  ROUTE_fix_sweep_parms(s);
  for (std::size_t i = 0; i < 3; ++i) {
    Orv::OM::Object* f = obj(features[i]);
    EXPECT_EQ(OM_ask_int(f, Orv::SweepFields::algorithmVersionAttId), cases[i].want_version);
    EXPECT_EQ(OM_ask_real(f, Orv::SweepFields::tolAttId), cases[i].want_tol);
  }
  // Only sweeps that were changed are logged for update, so the second, which already met both
  // thresholds, must be absent.
  EXPECT_EQ(zjhost::logged_to_update(), (Tags{features[0], features[2]}));
}

TEST_F(StockLadder, SyncedRotationIsNormalisedNearZeroAndTwoPi) {
  const double tol = ROUTE_ask_length_tolerance();
  const double two_pi = 6.283185307179586;
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    double r, want;
  };
  // Values within the tolerance of 0 or of a full turn become exactly 0. An angle below that band,
  // such as -2 * tol, gains a full turn, and 1.0 passes unchanged.
  const Case cases[] = {{two_pi - tol / 2, 0.0}, {tol / 2, 0.0}, {-2 * tol, two_pi - 2 * tol}, {1.0, 1.0}};
  SetOXUPartConversion(true);
  for (const Case& c : cases) {
    tag_t s = stock();
    tag_t def = zjhost::routing::create_sweep_def(s, {});
    // The transform is the identity and no synced replacement is set, so the sync adds no angle
    // and the flip must stay as it was.
    tag_t xform = zjhost::pmi::add_xform(identity);
    OM_set_tags(obj(def), Orv::ROUTE_sweep_def::xformsAttId, 0, 1, &xform);
    OM_set_real(obj(s), Orv::StockFields::rotationAttId, c.r);
    OM_set_int(obj(s), Orv::StockFields::flipAttId, 1);
    ROUTE_sync_stock_sweep(s);
    EXPECT_NEAR(ROUTE_stock_ask_stock_rotation(s), c.want, 1e-12) << c.r;
    bool flip = false;
    ROUTE_stock_ask_stock_flip(s, &flip);
    EXPECT_TRUE(flip);
  }
  SetOXUPartConversion(false);
}

// A sync that mirrors the sweep's transform (X turned by 1 rad, Y reversed) makes the
// two angles differ: the rotation gains the X angle, the flip is inverted, and the sum
// is normalised near -tolerance, 0 and 2 pi.
TEST_F(StockLadder, MirroringSyncAddsTheXAngleAndInvertsTheFlip) {
  const double tol = ROUTE_ask_length_tolerance();
  const double two_pi = 6.283185307179586;
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const double c = std::cos(1.0), sn = std::sin(1.0);
  // The determinant of the upper 2x2 block is -cos² - sin² = -1, which makes this a reflection and
  // not a rotation. Its X axis lies at 1 rad.
  const double mirror[16] = {c, sn, 0, 0, sn, -c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    double r;
    int flip;
    double want;
  };
  // With 1 rad added, the sums are -2 * tol, tol / 2, two_pi - tol / 2 and 1.5. The first gains a
  // full turn, the next two fall within the tolerance and become 0, and the last is kept.
  const Case cases[] = {{-1.0 - 2 * tol, 1, two_pi - 2 * tol},
                        {-1.0 + tol / 2, 0, 0.0},
                        {two_pi - 1.0 - tol / 2, 1, 0.0},
                        {0.5, 0, 1.5}};
  SetOXUPartConversion(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.r);
    tag_t s = stock();
    tag_t def = zjhost::routing::create_sweep_def(s, {});
    tag_t xform = zjhost::pmi::add_xform(identity);
    OM_set_tags(obj(def), Orv::ROUTE_sweep_def::xformsAttId, 0, 1, &xform);
    zjhost::routing::set_synced_xform(s, xform, mirror);
    OM_set_real(obj(s), Orv::StockFields::rotationAttId, k.r);
    OM_set_int(obj(s), Orv::StockFields::flipAttId, k.flip);
    ROUTE_sync_stock_sweep(s);
    EXPECT_NEAR(ROUTE_stock_ask_stock_rotation(s), k.want, 1e-12);
    // Starts with the old flip, so a call that wrote nothing would fail the check below instead of
    // passing by chance.
    bool flip = k.flip != 0;
    ROUTE_stock_ask_stock_flip(s, &flip);
    EXPECT_EQ(flip, k.flip == 0);
  }
  SetOXUPartConversion(false);
}

TEST_F(StockLadder, OldSweepLinksProfilesPortsAndStockData) {
  tag_t s = stock();
  Orv::FEATURE_RECORD* f1 = sweep(NULL_TAG, {});
  Orv::FEATURE_RECORD* f2 = sweep(NULL_TAG, {});
  const Tags two = {f1->GetTag(), f2->GetTag()};
  ES_ROUTE__write_link_values(s, 2, two.data(), kStockSweepFeatures, partner_of(kStockSweepFeatures));
  ROUTE_link_stock_sweep(s);
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Stock (" + std::to_string(s) + ") has multiple features (2)");

  // Profiles: two cross curves, three profiles: two are replaced.
  tag_t t = stock();
  tag_t cross = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_CROSS_SECTION, 0);
  Tags curves = {zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0), zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0)};
  OM_set_tags(obj(cross), Orv::CrossSectionFields::curvesAttId, 0, 2, curves.data());
  OM_set_tag(obj(t), Orv::StockFields::crossAttId, cross);
  Orv::FEATURE_RECORD* f = sweep(t, {});
  Tags profiles = {zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0), zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0),
                   zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0)};
  OM_set_tags(f, Orv::SweepFields::profilesAttId, 0, 3, profiles.data());
  tag_t ft = f->GetTag();
  ES_ROUTE__write_link_values(t, 1, &ft, kStockSweepFeatures, partner_of(kStockSweepFeatures));
  tag_t port = zjhost::routing::create_position(rm_, RM_TYPE_ROUTE_PORT);
  const double align[3] = {1, 0, 0};
  OM_set_reals(obj(port), Orv::ROUTE_port::align_vectorAttId, 0, 3, align);
  // The NULL entry after the real port has to be passed over without stopping the step.
  const Tags ports = {port, NULL_TAG};
  OM_set_tags(obj(t), Orv::StockFields::portsAttId, 0, 2, ports.data());
  zjhost::journal().clear();
  ROUTE_extract_stock_profiles(t);
  ROUTE_set_stock_port_rotate_vectors(t);
  // The shorter of the two lists sets the number: two curves against three profiles give two
  // extracts and two replacements, and the third profile keeps its parameters.
  EXPECT_EQ(zjhost::journal().count("CURVE_create_extract"), 2u);
  EXPECT_EQ(zjhost::journal().count("SO_replace_parms"), 2u);
  EXPECT_EQ(OM_ask_int(obj(port), Orv::ROUTE_port::rotate_flagAttId), 1);
  double up[3];
  static_cast<Orv::ROUTE_port*>(obj(port))->GetRotateVector(up);
  EXPECT_EQ(up[2], 1.0);

  // Stock data link: an empty link sets nothing.
  tag_t u = stock();
  const int one = 1;
  rm202(&u, &RM__record_type_codes[486], &one, &one);
  ROUTE_link_stock_data(u);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(u), NULL_TAG);
}

}  // namespace
