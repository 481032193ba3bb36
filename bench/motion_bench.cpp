// The naming and connecting-object step of scenario parts over 10^3 to 10^5
// interference, measure and trace objects: cost per object of
// motion_convert_connecting_objects next to the floor of one plain copy of the
// part's records, and their ratio. The cost per object must stay flat as the part
// grows (at 10^5 at most 1.5 times the cost at 10^3).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "app_modules/motion_records.h"
#include "varnel/app_modules.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace vm = varnel::motion;
using zjhost::rm::Element;

// A fresh scenario work part of n objects (interference, measure and trace in turn),
// each connecting the links of two of 16 geometries: type-97 owners whose links are
// hot targets of every object.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("motion_bench.prt");
  zjhost::set_scenario_part(part, true);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t geometry[16];
  for (tag_t& g : geometry) {
    tag_t link = zjhost::rm::create_entity(rm, RM_TYPE_87, 0);
    g = zjhost::rm::create_entity(rm, RM_TYPE_97, 0);
    zjhost::rm::add_record(g, vm::kOwnerLink, zjhost::rm::Record{{Element::Tag(link)}});
  }
  const struct {
    int type;
    int index;
    int tags;
  } kinds[] = {{RM_TYPE_211, vm::kInterferenceGeometriesIndex, 2},
               {RM_TYPE_209, vm::kMeasureGeometriesIndex, 2},
               {RM_TYPE_210, vm::kTraceGeometryIndex, 1}};
  for (int k = 0; k < n; ++k) {
    const auto& kind = kinds[k % 3];
    tag_t e = zjhost::rm::create_entity(rm, kind.type, 0);
    zjhost::rm::Record r;
    for (int i = 0; i < kind.tags; ++i) r.elements.push_back(Element::Tag(geometry[(k + i) % 16]));
    zjhost::rm::add_record(e, zjhost::rm::rtc(kind.index), std::move(r), false);
  }
  return part;
}

// The step; each iteration converts a freshly built part. Counters: time per object,
// the plain copy's time per object and the ratio of the two.
void BM_ConnectingObjects(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n, [n] { return make_part(n); }, [] { motion_convert_connecting_objects(); },
      {"copy_per_object", "ratio_to_copy"});
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_ConnectingObjects", &BM_ConnectingObjects,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000)), true);

}  // namespace

BENCHMARK_MAIN();
