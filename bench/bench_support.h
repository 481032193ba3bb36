// What the benchmarks share: the cost per entity, and the floor no conversion can
// beat, one plain copy of a part's records.
#pragma once
#include <benchmark/benchmark.h>

#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace varnel_bench {

// Reports the time per entity (seconds, printed with its SI prefix, e.g. 170n).
inline void per_entity(benchmark::State& state, int n) {
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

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
}

}  // namespace varnel_bench
