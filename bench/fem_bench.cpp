// The old FEM steps of the version ladder over parts of 10^3 to 10^5 FEM entities
// (nodes with old node records, property sets with old element records, elements):
// cost per entity of FEM_convert_legacy_data at revision 12 and of the legacy GFEM
// clean-up, next to the floor of one plain copy of the part's records, and their
// ratio. The cost per entity must stay flat as the part grows (at 10^5 at most 1.5
// times the cost at 10^3).
#include <benchmark/benchmark.h>

#include "bench_support.h"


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

template <void (*Step)()>
void run_step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n,
      [n] {
        tag_t part = make_part(n);
        revins = 12;
        return part;
      },
      [] { Step(); });
}

void BM_FemConvertLegacyData(benchmark::State& state) { run_step<FEM_convert_legacy_data>(state); }
void BM_GfemDeleteLegacyEntities(benchmark::State& state) { run_step<GFEM_delete_legacy_entities>(state); }

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_FemConvertLegacyData", &BM_FemConvertLegacyData,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_GfemDeleteLegacyEntities", &BM_GfemDeleteLegacyEntities,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000)), true);

}  // namespace

BENCHMARK_MAIN();
