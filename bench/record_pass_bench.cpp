// The record pass over synthetic parts of 10^3 to 10^6 entities: cost per entity of
// PART__convert_all_rm_data at version 45 (every type through the dispatcher,
// reference sets twice, records rewritten, entities removed), next to the floor of
// one plain copy of the part's records. Both figures must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <vector>

#include "varnel/core.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kVersion = 45;

// A fresh work part of n entities: per 16 entities, eight plain points, two views,
// two bodies, a type-210 and a type-211 entity with two back-reference records
// each, a view-dependent geometry entity the pass removes and a reference set.
tag_t make_part(int n) {
  zjhost::reset_all();
  tag_t part = zjhost::create_part("bench.prt");
  CONTEXT_set_work_part(part);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int code210 = zjhost::rm::rtc(1753);
  const int code211 = zjhost::rm::rtc(1743);
  tag_t target = zjhost::rm::create_entity(rm, 1, 0);
  for (int k = 1; k < n; ++k) {
    switch (k % 16) {
      case 8:
      case 9:
        zjhost::rm::create_entity(rm, 60, 0);
        break;
      case 10:
      case 11:
        zjhost::rm::create_entity(rm, 70, 0);
        break;
      case 12:
      case 13: {
        const bool is210 = k % 16 == 12;
        tag_t e = zjhost::rm::create_entity(rm, is210 ? 210 : 211, 0);
        for (int r = 0; r < 2; ++r) {
          zjhost::rm::Record record;
          record.elements.push_back(zjhost::rm::Element::Tag(target));
          zjhost::rm::add_record(e, is210 ? code210 : code211, record, false);
        }
        break;
      }
      case 14:
        zjhost::rm::create_entity(rm, 52, 6);
        break;
      case 15:
        zjhost::occ::create_reference_set(rm, 5);
        break;
      default:
        zjhost::rm::create_entity(rm, 1, 0);
    }
  }
  return part;
}

using varnel_bench::per_entity;

// The record pass; each iteration converts a freshly built part.
void BM_RecordPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    tag_t part = make_part(n);
    zjhost::journal().clear();
    state.ResumeTiming();
    PART__convert_all_rm_data(zjhost::find_part(part), kVersion);
  }
  per_entity(state, n);
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

BENCHMARK(BM_RecordPass)->RangeMultiplier(10)->Range(1000, 1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfRecords)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
