// What the benchmarks share: the cost per entity, the sizes of the part benchmarks,
// and the floor no conversion can beat, one plain copy of a part's records.
//
// Every figure is the counter time_per_entity (CPU seconds per entity, the timed
// region only). A floor carries the label "floor"; bench_summary sets every other
// figure of a program beside the floor of the same program and size.
#pragma once
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace varnel_bench {

constexpr const char* kFloorLabel = "floor";

// Reports the time per entity (seconds, printed with its SI prefix, e.g. 170n).
inline void per_entity(benchmark::State& state, int n) {
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Marks the benchmark as the floor of its program.
inline void floor_of_program(benchmark::State& state) { state.SetLabel(kFloorLabel); }

// Copies every entity's records of the part once per iteration.
inline void plain_copy_of_records(benchmark::State& state, tag_t part, int n) {
  std::vector<tag_t> all = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  for (auto _ : state) {
    std::vector<std::vector<zjhost::rm::CodeRecords>> copy;
    copy.reserve(all.size());
    for (tag_t t : all) copy.push_back(zjhost::rm::find_entity(t)->codes());
    benchmark::DoNotOptimize(copy.data());
  }
  per_entity(state, n);
  floor_of_program(state);
}

// Registers fn as `name` at 10^3, 10^4 ... up to `largest` entities. A benchmark that
// builds a part per iteration gets fewer iterations as the part grows; one without
// (`rebuilds` false, a floor) runs as long as Google Benchmark's minimum time asks.
inline void at_sizes(const std::string& name, void (*fn)(benchmark::State&), bool rebuilds = true,
                     int largest = 1000000) {
  struct Size {
    int entities;
    int iterations;
  };
  const Size sizes[] = {{1000, 200}, {10000, 20}, {100000, 3}, {1000000, 1}};
  for (const Size& s : sizes) {
    if (s.entities > largest) break;
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark(name.c_str(), fn)->Arg(s.entities)->Unit(benchmark::kMillisecond);
    if (rebuilds) b->Iterations(s.iterations);
  }
}

}  // namespace varnel_bench
