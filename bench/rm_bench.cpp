// Record manager: cost per entity of creating, cycling, reading and writing records,
// from 10^3 to 10^6 entities. Every figure must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <vector>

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

// A hot target: a quarter of all entities link to one entity (two-way links). Per
// iteration the links are made, a third are re-pointed to a second hot entity, the
// targets' back-references are counted, half the sources are deleted through the
// update log and the rest delete their link records; at the end the hot entities go.
// Every step costs constant time per link, so the figure stays flat.
void BM_HotTargetLinks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int fwd = 0x14035323, back = 0x34015321;
  for (auto _ : state) {
    state.PauseTiming();
    tag_t part = make_part(n);
    tag_t rm = PART_ask_rm_part_of_part(part);
    std::vector<tag_t> all = zjhost::rm::entities_of_type(rm, kType);
    state.ResumeTiming();
    tag_t hot = zjhost::rm::create_entity(rm, 1, 0);
    tag_t other = zjhost::rm::create_entity(rm, 1, 0);
    std::vector<tag_t> sources;
    for (std::size_t k = 0; k < all.size(); k += 4) sources.push_back(all[k]);
    int rec = 0, one = 1, count = 0;
    for (tag_t s : sources) rm208(&s, &fwd, &back, &hot, &rec);
    for (std::size_t k = 0; k < sources.size(); k += 3) rm434(&sources[k], &fwd, &back, &one, &other);
    rm503(&hot, &back, &count);
    rm503(&other, &back, &count);
    for (std::size_t k = 0; k < sources.size(); k += 2) UPDATE_log_entity_to_delete(sources[k]);
    UPDATE_do_update();
    for (std::size_t k = 1; k < sources.size(); k += 2) rm221(&sources[k], &fwd);
    rm503(&hot, &back, &count);
    benchmark::DoNotOptimize(count);
    zjhost::rm::delete_entity(hot);
    zjhost::rm::delete_entity(other);
  }
  per_entity(state, n);
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_CreateEntities", &BM_CreateEntities, varnel_bench::decades(1000, 1000000)),
     varnel_bench::register_sizes("BM_CycleReadWrite", &BM_CycleReadWrite, varnel_bench::decades(1000, 1000000)),
     varnel_bench::register_sizes("BM_TagCycle", &BM_TagCycle, varnel_bench::decades(1000, 1000000)),
     varnel_bench::register_sizes("BM_HotTargetLinks", &BM_HotTargetLinks, varnel_bench::decades(1000, 1000000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 1000000)), true);

}  // namespace

BENCHMARK_MAIN();
