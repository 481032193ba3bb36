// The oldest wireframe and the spline check over growing parts: cost per entity next
// to the floor of one plain copy of the part's records, and their ratio. The cost per
// entity must stay flat as the part grows (at most 1.5 times from 10^4 to 10^6).
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench_support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

void Register(const char* name, void (*fn)(benchmark::State&), std::vector<std::pair<int, int>> sizes) {
  for (auto [n, parts] : sizes)
    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(parts)->Unit(benchmark::kMillisecond);
}
const std::vector<std::pair<int, int>> kEntities = {{1000, 30}, {10000, 10}, {100000, 3}, {1000000, 1}};

template <tag_t (*Make)(int), void (*Step)()>
void BM_Step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0;
  const double seconds = varnel_bench::convert_fresh_parts(
      state, [n] { return Make(n); }, [] { Step(); }, &copy);
  varnel_bench::per_entity(state, n);
  const double entities = static_cast<double>(state.iterations()) * n;
  state.counters["copy_per_entity"] = benchmark::Counter(copy / entities);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? seconds / copy : 0.0);
}

template <tag_t (*Make)(int)>
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, Make(n), n);
}

// --- Spline check -------------------------------------------------------------------
// n splines, each with a record of its own; every tenth has bad data, every
// hundredth is invalid, and one in fifty is already logged for deletion.
tag_t splines_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("wireframe_bench.prt");
  zjhost::set_part_version(part, 30);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    const tag_t spline = zjhost::rm::create_entity(rm, 9, 0);
    zjhost::rm::add_record(spline, 67196833, zjhost::rm::Record{{Element::Int(k)}});
    zjhost::spline::Spline s;
    s.validation = k % 100 == 99 ? 2 : k % 10 == 3 ? 1 : 0;
    s.error_code = 7;
    zjhost::spline::set_spline(spline, s);
    if (k % 50 == 49) UPDATE_log_entity_to_delete(spline);
  }
  return part;
}

[[maybe_unused]] const bool kSplinesRegistered =
    (Register("BM_CheckBadSplines", &BM_Step<&splines_part, &check_bad_splines>, kEntities),
     Register("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords<&splines_part>, kEntities), true);

}  // namespace

BENCHMARK_MAIN();
