// The old FEM steps of the version ladder over parts of 10^3 to 10^5 FEM entities
// (nodes with old node records, property sets with old element records, elements):
// cost per entity of FEM_convert_legacy_data at revision 12 and of the legacy GFEM
// clean-up, next to the floor of one plain copy of the part's records, and their
// ratio. The cost per entity must stay flat as the part grows (at 10^5 at most 1.5
// times the cost at 10^3).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>

#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace vf = varnel::fem;
using zjhost::rm::Element;

// A fresh work part of n entities: nodes (layer 1) with an old node record,
// property sets with an old element record linking a node, and elements.
tag_t make_part(int n) {
  zjhost::reset_all();
  tag_t part = zjhost::create_part("fem_bench.prt");
  CONTEXT_set_work_part(part);
  zjhost::fem::set_legacy_data(part, 1);
  zjhost::fem::set_gfem_data(part, true);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int element_code = zjhost::rm::rtc(vf::kFemElementIndex);
  tag_t node = NULL_TAG;
  for (int k = 0; k < n; ++k) {
    switch (k % 3) {
      case 0: {
        node = zjhost::rm::create_entity(rm, vf::kTypeNode, 0);
        int word = 1, layer = 1;
        rmwdsp(&node, &word, &layer);
        zjhost::rm::add_record(node, vf::kOldNodeCode,
                               zjhost::rm::Record{{Element::Int(k), Element::Int(0), Element::Real(k), Element::Real(1),
                                                   Element::Real(2)}});
        break;
      }
      case 1: {
        tag_t set = zjhost::rm::create_entity(rm, vf::kTypePropertySet, 0);
        zjhost::rm::add_record(set, element_code, zjhost::rm::Record{{Element::Tag(node)}}, false);
        Orv::RM_complex_record* c = RM_ask_complex_record(set, vf::kOldElementRecordCode, 1, 0, 0);
        c->value = k;
        c->value2 = k + 1;
        break;
      }
      default: zjhost::rm::create_entity(rm, vf::kTypeElement, 0);
    }
  }
  return part;
}

double plain_copy_seconds(tag_t part) {
  std::vector<tag_t> all = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::vector<zjhost::rm::CodeRecords>> copy;
  copy.reserve(all.size());
  for (tag_t t : all) copy.push_back(zjhost::rm::find_entity(t)->codes());
  benchmark::DoNotOptimize(copy.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <void (*Step)()>
void run_step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0, step = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    tag_t part = make_part(n);
    revins = 12;
    copy += plain_copy_seconds(part);
    zjhost::journal().clear();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    Step();
    state.PauseTiming();
    step += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  const double entities = static_cast<double>(state.iterations()) * n;
  varnel_bench::per_entity(state, n);
  state.counters["copy_per_entity"] = benchmark::Counter(copy / entities);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? step / copy : 0.0);
}

void BM_FemConvertLegacyData(benchmark::State& state) { run_step<FEM_convert_legacy_data>(state); }
void BM_GfemDeleteLegacyEntities(benchmark::State& state) { run_step<GFEM_delete_legacy_entities>(state); }

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

BENCHMARK(BM_FemConvertLegacyData)->RangeMultiplier(10)->Range(1000, 100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfemDeleteLegacyEntities)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfRecords)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
