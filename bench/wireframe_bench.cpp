// The oldest wireframe over growing parts: cost per entity next to the floor of one
// plain copy of the part's records, and their ratio. The cost per entity must stay
// flat as the part grows (at most 1.5 times over the sizes of each benchmark).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <utility>
#include <vector>

#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

void Register(const char* name, void (*fn)(benchmark::State&), const std::vector<std::pair<int, int>>& sizes) {
  for (auto [n, parts] : sizes)
    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(parts)->Unit(benchmark::kMillisecond);
}

// ---------------------------------------------------------------------------
// Type-8 curves: convert_type8_curves at 10^2 to 10^4 curves
// ---------------------------------------------------------------------------
// Curves of three defining points, every other one of no length; each holds a
// reference to a parameter stored on an entity of its own, rescaled when it moves.
tag_t type8_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("wireframe_bench.prt");
  zjhost::set_part_version(part, 12);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    const tag_t curve = zjhost::rm::create_entity(rm, 8, 0);
    const double end = k % 2 == 0 ? 0.0 : 2.0;
    zjhost::evc::set_type8_points(curve, {0.0, 0, 0, 0, 1, 0, 0, end / 2, 1, 1, 0, 1, 0, 0, end, 2, 0, 0, 1, 0, 0});
    const tag_t holder = zjhost::rm::create_entity(rm, 3, 0);
    zjhost::rm::add_record(holder, ES_CURVE_PARAMETER_CODE,
                           zjhost::rm::Record{{Element::Real(0.5), Element::Real(1.5)}});
    zjhost::rm::add_record(curve, -1275000063, zjhost::rm::Record{{Element::Tag(holder), Element::Int(1)}});
  }
  return part;
}

void BM_Type8Curves(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return type8_part(n); }, [] { convert_type8_curves(); });
}

void BM_Type8PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, type8_part(n), n);
}

const std::vector<std::pair<int, int>> kCurves = {{100, 30}, {1000, 10}, {10000, 3}};
[[maybe_unused]] const bool kType8Registered =
    (Register("BM_Type8Curves", &BM_Type8Curves, kCurves),
     Register("BM_Type8PlainCopyOfRecords", &BM_Type8PlainCopyOfRecords, kCurves), true);

}  // namespace

BENCHMARK_MAIN();
