// The routing conversion over parts of 10^3 to 10^5 old segments and as many stocks:
// the record pass (ROUTE_part_convert) then the modeling pass (ROUTE_cm_part_convert
// with RULE_cm_part_convert) at version 38, cost per segment next to the floor of one
// plain copy of the part's routing records, and their ratio. The parts are chains of
// old segments on line guide curves, each with its RCPs and a stock over it (stock
// data, a sweep definition listing its route sweep, an overstock every tenth); a port
// and a cope corner between neighbouring stocks at every tenth segment, a route and a
// design rule over every hundred. Beside it, the routing lists' duplicate-link removal
// over 10^3 to 10^5 record links (every tenth a duplicate), next to a plain copy of the
// links. The cost per entity must stay flat as the part grows (at 10^5 at most 1.5
// times the cost at 10^3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app_modules/route_records.h"
#include "bench_support.h"
#include "varnel/app_modules.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

namespace vr = varnel::route;
constexpr int kVersion = 38;
constexpr int kSegmentsPerPort = 10;
constexpr int kSegmentsPerCorner = 10;
constexpr int kSegmentsPerRoute = 100;
constexpr int kStocksPerStockData = 100;
constexpr int kLinksPerDuplicate = 10;

void set_links(tag_t entity, int code, std::vector<tag_t> tags) {
  ES_ROUTE__write_link_values(entity, static_cast<int>(tags.size()), tags.data(), code, vr::partner_of(code));
}

tag_t rcp_at(tag_t rm, double x) {
  tag_t r = zjhost::routing::create_position(rm, RM_TYPE_ROUTE_CONTROL_POINT);
  const double at[3] = {x, 0, 0};
  OM_set_reals(TAG_ask_pointer_of_tag(r), Orv::ROUTE_position::positionAttId, 0, 3, at);
  return r;
}

void derive_at_segment_end(tag_t object, tag_t segment, int end) {
  ES_ROUTE_derive_data_s d{2, static_cast<std::int16_t>(end), segment};
  ES_ROUTE_set_rte_derive(object, &d);
}

// A fresh work part of n old segments (a chain along x, segment k from RCP k to
// RCP k + 1) with their guide curves, ports, stocks and routes.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("route_bench.prt");
  tag_t rm = PART_ask_rm_part_of_part(part);
  std::vector<tag_t> rcps;
  rcps.reserve(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) rcps.push_back(rcp_at(rm, k));
  std::vector<tag_t> segments;
  segments.reserve(static_cast<std::size_t>(n));
  const int rcp_list = RM__record_type_codes[vr::kIdxOldSegmentRcps];
  for (int k = 0; k < n; ++k) {
    tag_t guide = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
    zjhost::evc::CurveGeometry g;
    g.start[0] = k;
    g.end[0] = k + 1;
    zjhost::evc::set_curve(guide, g);
    const std::size_t i = static_cast<std::size_t>(k);
    tag_t s = zjhost::routing::create_old_segment(rm, guide, rcps[i], rcps[i + 1]);
    const double p0[3] = {static_cast<double>(k), 0, 0}, p1[3] = {k + 1.0, 0, 0};
    zjhost::routing::set_old_segment_points(s, p0, p1);
    tag_t ends[2] = {rcps[i], rcps[i + 1]};
    ES_ROUTE__write_link_values(s, 2, ends, rcp_list, 0);
    segments.push_back(s);
    if (k % kSegmentsPerPort == 0) {
      tag_t port = zjhost::routing::create_position(rm, RM_TYPE_ROUTE_PORT);
      OM_set_reals(TAG_ask_pointer_of_tag(port), Orv::ROUTE_position::positionAttId, 0, 3, p1);
      derive_at_segment_end(port, s, 1);
    }
  }
  // A stock over every segment with its stock data, sweep definition and route sweep.
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(CM_ask_cm_part(part));
  std::vector<tag_t> stocks;
  stocks.reserve(static_cast<std::size_t>(n));
  tag_t data = NULL_TAG;
  for (int k = 0; k < n; ++k) {
    tag_t stock = zjhost::rm::create_entity(rm, RM_TYPE_ROUTE_STOCK, k % 10 == 5 ? vr::kStockOverstock : 0);
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(stock);
    set_links(stock, vr::kStockSegments, {segments[static_cast<std::size_t>(k)]});
    if (k % kStocksPerStockData == 0) data = zjhost::rm::create_entity(rm, RM_TYPE_ROUTE_STOCK_DATA, 0);
    OM_set_tag(o, Orv::StockFields::stockDataAttId, data);
    OM_set_real(o, Orv::StockFields::lengthAttId, 1.0);
    if (k % 10 == 5) {
      OM_set_int(o, Orv::StockFields::overstockAttId, 1);
      OM_set_int(o, Orv::StockFields::overstockTypeAttId, 1);
      OM_set_real(o, Orv::StockFields::overstockLengthAttId, 0.5);
    }
    Orv::FEATURE_RECORD* sweep = FREC_create_frec(cm);
    OM_set_int(sweep, Orv::SweepFields::routeSweepAttId, 1);
    OM_set_tag(sweep, Orv::SweepFields::stockAttId, stock);
    OM_set_int(sweep, Orv::SweepFields::algorithmVersionAttId, 150);
    tag_t feature = sweep->GetTag();
    OM_set_tags(o, Orv::StockFields::featuresAttId, 0, 1, &feature);
    zjhost::routing::create_sweep_def(stock, {feature});
    zjhost::routing::set_stock_feature(stock, feature);
    stocks.push_back(stock);
  }
  // A cope corner at every tenth RCP between the stocks that meet there.
  const int corner_rcp = RM__record_type_codes[vr::kIdxCornerRcp];
  const int cope_stocks = RM__record_type_codes[vr::kIdxCopeCornerStocks];
  for (int k = kSegmentsPerCorner; k < n; k += kSegmentsPerCorner) {
    tag_t corner = zjhost::routing::create_corner(rm, vr::kCornerCope);
    const std::size_t i = static_cast<std::size_t>(k);
    ES_ROUTE__write_link_values(corner, 1, &rcps[i], corner_rcp, vr::partner_of(corner_rcp));
    tag_t pair[2] = {stocks[i - 1], stocks[i]};
    ES_ROUTE__write_link_values(corner, 2, pair, cope_stocks, RM__record_type_codes[vr::kIdxCopeCornerStocks + 1]);
    zjhost::routing::set_stock_cope_feature(stocks[i], corner, zjhost::routing::create_cope_feature(rm));
  }
  // A design rule over every hundred segments, its objects the segments' RCPs.
  for (int k = 0; k < n; k += kSegmentsPerRoute) {
    tag_t rule = zjhost::routing::create_design_rule(rm, 0);
    const int zero = 0, two = 2;
    const std::size_t i = static_cast<std::size_t>(k);
    rm204(&rule, &RM__record_type_codes[1870], &zero, &two, &rcps[i]);
  }
  for (int k = 0; k < n; k += kSegmentsPerRoute)
    zjhost::routing::create_route(
        rm, vr::kRouteWire,
        std::vector<tag_t>(segments.begin() + k, segments.begin() + std::min(n, k + kSegmentsPerRoute)));
  return part;
}

void BM_RouteConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_part(n); },
                                    [] {
                                      ROUTE_part_convert(kVersion);
                                      ROUTE_cm_part_convert(kVersion);
                                      RULE_cm_part_convert(kVersion);
                                    });
  // A conversion that reports trouble is not the one meant to be measured.
  const std::size_t reports = zjhost::notes().size() + zjhost::internal_errors().size();
  if (reports != 0) state.SkipWithError("the conversion reported notes or internal errors");
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

// A part with one from-to routing list whose n record links name the records of a
// second list, every tenth link a repeat of the one before.
struct LinkPart {
  tag_t part = NULL_TAG;
  tag_t list = NULL_TAG;
};
LinkPart make_link_part(int n) {
  LinkPart p;
  p.part = varnel_bench::fresh_work_part("route_links_bench.prt");
  tag_t rm = PART_ask_rm_part_of_part(p.part);
  tag_t records = zjhost::routing::create_rlist(rm, 2, 1, {"from_comp"});
  p.list = zjhost::routing::create_rlist(rm, 1, 1, {"from_comp", "from_conn"});
  std::vector<tag_t> links;
  links.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    if (k % kLinksPerDuplicate == kLinksPerDuplicate - 1) {
      links.push_back(links.back());
    } else {
      links.push_back(TBL_create_record(records));
    }
  }
  OM_set_tags(TAG_ask_pointer_of_tag(p.list), ATT_tbl_forwardlinks__RLIST1689, 0, n, links.data());
  return p;
}

// Duplicate-link removal at QJ5 (only that routing-list step runs), beside one plain
// copy of the link array.
void BM_RlistDuplicateLinks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LinkPart built;
  double copy = 0.0;
  const double seconds = varnel_bench::convert_fresh_parts(
      state,
      [&] {
        built = make_link_part(n);
        Orv::OM::Object* list = TAG_ask_pointer_of_tag(built.list);
        const auto start = std::chrono::steady_clock::now();
        std::vector<tag_t> links(static_cast<std::size_t>(n));
        OM_ask_tags(list, ATT_tbl_forwardlinks__RLIST1689, 0, n, links.data());
        std::vector<tag_t> kept(links);
        benchmark::DoNotOptimize(kept.data());
        copy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return built.part;
      },
      [&] { route_convert_routing_lists(45, PART_ask_rm_part_of_part(built.part)); });
  varnel_bench::per_entity(state, n);
  const varnel_bench::CopyCounters names;
  state.counters[names.per_entity] = benchmark::Counter(copy / (static_cast<double>(state.iterations()) * n));
  state.counters[names.ratio] = benchmark::Counter(copy > 0 ? seconds / copy : 0.0);
  const int kept = OM_ask_array_length(TAG_ask_pointer_of_tag(built.list), ATT_tbl_forwardlinks__RLIST1689);
  if (kept != n - n / kLinksPerDuplicate) state.SkipWithError("the duplicate links were not all removed");
}

[[maybe_unused]] const bool kRegistered = [] {
  varnel_bench::at_sizes("BM_RouteConvert", BM_RouteConvert, true, 100000);
  varnel_bench::at_sizes("BM_RlistDuplicateLinks", BM_RlistDuplicateLinks, true, 100000);
  varnel_bench::at_sizes("BM_PlainCopyOfRecords", BM_PlainCopyOfRecords, false, 100000);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
