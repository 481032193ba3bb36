// Routing stocks: stock data linked to their stocks, cross sections, obsolete QJ6
// attributes, and route sweeps relinked with the sweep tolerance of the process.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app_modules/route_records.h"
#include "varnel/app_modules.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using Tags = std::vector<tag_t>;
using namespace varnel::route;
using zjhost::testing::ScopedEnv;

class RouteStocks : public ::testing::Test {
 protected:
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
    if (!guides.empty()) OM_set_tags(f, Orv::SweepFields::guidesAttId, 0, static_cast<int>(guides.size()), guides.data());
    return f;
  }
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
  ES_ROUTE__write_link_values(data, 2, users.data(), kStockDataStocks, partner_of(kStockDataStocks));
  zjhost::journal().clear();
  ROUTE_convert_stock_data(38, rm_);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(a), NULL_TAG);  // linked only before V19
  ROUTE_convert_stock_data(37, rm_);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(a), data);
  EXPECT_EQ(ROUTE_stock_ask_stock_data(b), data);
  EXPECT_EQ(zjhost::journal().count("ES_ROUTE_convert_stock_data"), 2u);
  ROUTE_convert_stock_data(39, rm_);
  EXPECT_EQ(zjhost::journal().count("ES_ROUTE_convert_stock_data"), 2u);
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
  EXPECT_FALSE(RM_ask_condemned_state(other));
  EXPECT_EQ(zjhost::journal().count("ES_ROUTE_convert_cross"), 1u);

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
  const Case cases[] = {{nullptr, false, 0}, {"abc", false, 0}, {"20", false, 0}, {"0", false, 0},
                        {"0.5", true, 0.5}, {" 1e-15 ", true, 1e-15}, {"0.5x", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    zjhost::testing::reset();
    SetUp();
    ScopedEnv env("ZJII_ROUTE_SWEEP_TOL", c.value);
    tag_t listed = stock(), unlisted = stock(), bare = stock();
    tag_t smart = POINT_create_on_curve(part_, 1, zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0), NULL_TAG);
    tag_t dumb = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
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
    EXPECT_EQ(ROUTE_sweep_ask_stock(all_smart), bare);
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

}  // namespace
