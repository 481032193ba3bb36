// The shipped routing part through both passes at the versions where the routing
// steps change their minds: each step acts only under its own gate. What the text
// form does not carry (parts-list columns and rows, the stocks' sweep and cope
// features, an old run object) is added to the part as read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using Tags = std::vector<tag_t>;
using Settings = std::vector<std::pair<int, int>>;
using namespace varnel::route;

std::string fixture_at(int version) {
  std::ifstream in(std::string(VARNEL_FIXTURES) + "/routing-v38.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "\"version\": 38";
  text.replace(text.find(from), from.size(), "\"version\": " + std::to_string(version));
  return text;
}

Orv::OM::Object* obj(tag_t t) { return TAG_ask_pointer_of_tag(t); }
bool has(tag_t t, const Orv::OM::AttributeId& att) {
  for (auto& [info, value] : zjhost::object_attributes(t))
    if (info->id == att.id) return true;
  return false;
}
Tags tags(tag_t t, const Orv::OM::AttributeId& att) {
  Tags out(static_cast<std::size_t>(OM_ask_array_length(obj(t), att)));
  if (!out.empty()) OM_ask_tags(obj(t), att, 0, static_cast<int>(out.size()), out.data());
  return out;
}
bool deleted(tag_t t) { return UPDATE_is_entity_logged_to_delete(t) || zjhost::rm::find_entity(t) == nullptr; }

// The part read at a version, with what the text form leaves out, and its entities by role.
struct RoutingPart {
  explicit RoutingPart(int version) : v(version) {
    part = zjhost::text_form::read(fixture_at(version));
    rm = PART_ask_rm_part_of_part(part);
    Tags stocks = entities_of(rm, RM_TYPE_ROUTE_STOCK);
    s1 = stocks[0];
    s2 = stocks[1];
    flagged = stocks[2];
    Tags corners = entities_of(rm, RM_TYPE_ROUTE_CORNER);
    bend = corners[0];
    cope = corners[1];
    bad_cope = corners[2];
    Tags rules = entities_of(rm, kTypeDesignRule);
    rule = rules[0];
    violation = rules[2];
    Tags lists = entities_of(rm, 167);
    list = lists[0];
    other_list = lists[1];
    Tags connections = entities_of(rm, RM_TYPE_ROUTE_CONNECTION);
    two_ports = connections[0];
    one_port = connections[1];
    bom = entities_of(rm, kTypeTabularNote)[0];
    for (tag_t f : tags(s1, Orv::StockFields::featuresAttId)) sweep1 = f;
    for (tag_t f : tags(s2, Orv::StockFields::featuresAttId)) sweep2 = f;

    // The stocks' sweep features and the second stock's cope feature at the cope corner.
    cope_feature = zjhost::routing::create_cope_feature(rm);
    zjhost::routing::set_stock_feature(s1, sweep1);
    zjhost::routing::set_stock_feature(s2, sweep2);
    zjhost::routing::set_stock_cope_feature(s2, cope, cope_feature);
    const Tags parents = {s1};
    OM_set_tags(obj(cope_feature), Orv::ROUTE_cope::parentsAttId, 0, 1, parents.data());
    OM_set_int(obj(cope_feature), Orv::ROUTE_cope::update_stateAttId, 3);
    // An old run of the port; the BOM list with a quantity column and a row holding it.
    const tag_t port = entities_of(rm, RM_TYPE_ROUTE_PORT)[0];
    run_udo = zjhost::routing::create_run_udo(rm, "route_RUN_udo", "RUN-1", "pipe", {port}, {}, {s1});
    zjhost::annotation::add_plist_column(bom, Orv::PLIST_qty_colClassId, 1);
    zjhost::annotation::add_plist_row(bom, {run_udo}, {});
  }
  void convert() {
    ROUTE_part_convert(v);
    ROUTE_cm_part_convert(v);
    RULE_cm_part_convert(v);
  }
  int v;
  tag_t part, rm, s1, s2, flagged, bend, cope, bad_cope, rule, violation, list, other_list, two_ports, one_port, bom;
  tag_t sweep1 = NULL_TAG, sweep2 = NULL_TAG, cope_feature = NULL_TAG, run_udo = NULL_TAG;
};

TEST(RouteFixture, EachStepActsOnlyUnderItsOwnGate) {
  for (int v : {31, 38, 40, 44, 45, 46, 47}) {
    SCOPED_TRACE(v);
    zjhost::testing::reset();
    RoutingPart p(v);
    p.convert();

    // Stocks: converted before V19 up to v38; original length up to v42; the
    // overstock's wrapped length up to v45; the flagged stock goes at every version.
    EXPECT_FALSE(deleted(p.s1));
    EXPECT_EQ(ROUTE_stock_ask_stock_update_state(p.s1), v <= 38 ? 2 : 0);
    EXPECT_EQ(has(p.s1, Orv::StockFields::originalLengthAttId), v <= 42);
    EXPECT_EQ(has(p.s2, Orv::StockFields::wrappedLengthAttId), v <= 45);
    EXPECT_TRUE(deleted(p.flagged));
    // Route sweeps: the listed one keeps its stock and meets the thresholds; the
    // unlisted one with a dumb guide loses its stock, at every version.
    EXPECT_EQ(ROUTE_sweep_ask_stock(static_cast<Orv::FEATURE_RECORD*>(obj(p.sweep1))), p.s1);
    EXPECT_EQ(OM_ask_int(obj(p.sweep1), Orv::SweepFields::algorithmVersionAttId), 200);
    EXPECT_EQ(ROUTE_sweep_ask_stock(static_cast<Orv::FEATURE_RECORD*>(obj(p.sweep2))), NULL_TAG);

    // Corners up to QJ4; cope features up to v38 (the first stock's feature as tool).
    auto* cope = static_cast<Orv::Routing::Corner*>(obj(p.cope));
    EXPECT_EQ(cope->AskObjects(), v <= 44 ? (Tags{p.s1, p.s2}) : Tags{});
    EXPECT_EQ(deleted(p.bad_cope), v <= 44);
    EXPECT_EQ(OM_ask_tag(obj(p.bend), Orv::Routing::Corner::m_rcpAttId) != NULL_TAG, v <= 44);
    EXPECT_EQ(OM_ask_tag(obj(p.cope_feature), Orv::ROUTE_cope::target_featureAttId), v <= 38 ? p.sweep2 : NULL_TAG);
    EXPECT_EQ(tags(p.cope_feature, Orv::ROUTE_cope::tool_featuresAttId), v <= 38 ? Tags{p.sweep1} : Tags{});
    EXPECT_EQ(OM_ask_int(obj(p.cope_feature), Orv::ROUTE_cope::update_stateAttId), v <= 38 ? 0 : 3);

    // Connections: the one with a null port goes at every version.
    EXPECT_TRUE(deleted(p.one_port));
    EXPECT_FALSE(deleted(p.two_ports));
    // Runs from QJ2 on: the old run object becomes a run with a GUID.
    int n = 0;
    tag_t* runs = nullptr;
    ROUTE_run_ask_runs_in_part(p.part, &n, &runs);
    EXPECT_EQ(n, v >= 40 ? 1 : 0);
    if (n == 1) {
      EXPECT_FALSE(static_cast<Orv::ROUTE_run*>(obj(runs[0]))->GetGUID().empty());
    }
    SM_free(runs);
    EXPECT_EQ(zjhost::object_of_tag(p.run_udo) == nullptr || deleted(p.run_udo), v >= 40);

    // Design rules up to QJ4.
    auto* rule = RULE_tag_to_rule(p.rule);
    EXPECT_EQ(rule->AskObjects().size(), v <= 44 ? 2u : 0u);
    EXPECT_EQ(OM_ask_tag(obj(p.violation), Orv::Routing::DesignRuleViolation::m_overrideAttId) != NULL_TAG, v <= 44);

    // Routing lists: rebuilt with text multipliers up to v38; duplicate links go always.
    tag_t record = tags(p.list, Orv::RLIST::recordsAttId).at(0);
    TBL_field_s multiplier{};
    TBL_ask_field(record, 4, &multiplier);
    EXPECT_EQ(multiplier.type, v <= 38 ? 4 : 1);
    if (multiplier.type == 4) {
      EXPECT_STREQ(multiplier.s, "2.500000");
      SM_free(multiplier.s);
    }
    tag_t other = tags(p.other_list, Orv::RLIST::recordsAttId).at(0);
    EXPECT_EQ(tags(p.list, ATT_tbl_forwardlinks__RLIST1689), (Tags{other, NULL_TAG}));
    EXPECT_FALSE(has(p.other_list, ATT_tbl_field_types__RLIST1463));

    // The BOM parts list up to QJ7.0, its settings in order: a quantity length column
    // and a row holding a user-defined object.
    const Settings bom = {{PLIST_ROUTING_FIRST, 1},  {PLIST_ROUTING_LENGTH, 0}, {PLIST_ROUTING_FABRICATION, 0},
                          {PLIST_ROUTING_QUANTITY, 0}, {PLIST_ROUTING_EXTRA1, 1}, {PLIST_ROUTING_EXTRA2, 1},
                          {PLIST_ROUTING_EXTRA3, 1},  {PLIST_ROUTING_USER_OBJECTS, 1}, {PLIST_ROUTING_LAST, 0}};
    EXPECT_EQ(zjhost::annotation::routing_settings(p.bom), bom);
  }
}

}  // namespace
