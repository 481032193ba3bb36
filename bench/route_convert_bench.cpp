// The routing conversion over parts of 10^3 to 10^5 old segments: the record pass
// (ROUTE_part_convert) then the modeling pass (ROUTE_cm_part_convert) at version 38,
// cost per segment next to the floor of one plain copy of the part's routing records,
// and their ratio. The parts are chains of old segments on line guide curves, each
// with its RCPs, a port at every tenth segment, a stock
// over every ten segments and a route over every hundred. The cost per segment must
// stay flat as the part grows (at 10^5 at most 1.5 times the cost at 10^3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app_modules/route_records.h"
#include "bench_support.h"
#include "varnel/app_modules.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

namespace vr = varnel::route;
constexpr int kVersion = 38;
constexpr int kSegmentsPerStock = 10;
constexpr int kSegmentsPerPort = 10;
constexpr int kSegmentsPerRoute = 100;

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
  for (int k = 0; k < n; k += kSegmentsPerStock) {
    tag_t stock = zjhost::rm::create_entity(rm, RM_TYPE_ROUTE_STOCK, 0);
    set_links(stock, vr::kStockSegments,
              std::vector<tag_t>(segments.begin() + k, segments.begin() + std::min(n, k + kSegmentsPerStock)));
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

[[maybe_unused]] const bool kRegistered = [] {
  varnel_bench::at_sizes("BM_RouteConvert", BM_RouteConvert, true, 100000);
  varnel_bench::at_sizes("BM_PlainCopyOfRecords", BM_PlainCopyOfRecords, false, 100000);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
