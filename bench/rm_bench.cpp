// Record manager: cost per entity of creating, cycling, reading and writing records,
// from 10^3 to 10^6 entities. Every figure must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kType = 60;
const int kCode = zjhost::rm::rtc(300);

// A fresh work part with n entities of kType, each holding four int records.
tag_t make_part(int n) {
  zjhost::reset_all();
  tag_t part = zjhost::create_part("bench.prt");
  CONTEXT_set_work_part(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int values[4] = {1, 2, 3, 4};
  const int four = 4;
  for (int k = 0; k < n; ++k) {
    tag_t e = zjhost::rm::create_entity(rm, kType, k & 7);
    rm202(&e, &kCode, &four, values);
  }
  return part;
}

using varnel_bench::per_entity;

// Creating entities with their records.
void BM_CreateEntities(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zjhost::reset_all();
    state.ResumeTiming();
    benchmark::DoNotOptimize(make_part(n));
  }
  per_entity(state, n);
}

// One cursor cycle over the type: count, read and overwrite a record of each entity.
void BM_CycleReadWrite(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int two = 2, first = 1;
  for (auto _ : state) {
    RM_type_cursor_t cursor;
    tag_t e = NULL_TAG;
    long sum = 0;
    for (bool more = RM_cycle_entities_by_type(rm, kType, &e, &cursor); more;
         more = RM_next_entity_of_type(&cursor, &e)) {
      int count = 0, v[2];
      rm503(&e, &kCode, &count);
      rm402(&e, &kCode, &first, &two, v);
      v[0] += 1;
      rm412(&e, &kCode, &first, &two, v);
      sum += count + v[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  per_entity(state, n);
}

// The tag-based cycle of the work part (es0064) over the same entities.
void BM_TagCycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  make_part(n);
  for (auto _ : state) {
    tag_t t = NULL_TAG;
    long seen = 0;
    while (es0064(&kType, &t) != NULL_TAG) ++seen;
    benchmark::DoNotOptimize(seen);
  }
  per_entity(state, n);
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

BENCHMARK(BM_CreateEntities)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleReadWrite)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagCycle)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfRecords)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
