// The tolerance-feature conversion over synthetic parts of 10^3 to 10^5 tolerance
// features, each with an instance and a feature control frame: cost per feature of
// TOL_FEAT_part_convert at version 33 (every step of the old releases runs), next to
// the floor of one plain copy of the part's records (the run labelled floor, and
// beside each run the copy of its own part as counters). The cost per feature must
// stay flat as the part grows.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kVersion = 33;

// A fresh work part with a tolerance model and n features: each feature has a frame
// and an instance; every fourth is a datum feature flagged for update, every eighth
// a thread feature, and the frames alternate between the metric and the inch kind;
// instances are tolerance instances without member list, and every fourth feature
// has datum-identifier parameters and no datum.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  zjhost::set_save_history(part, {"Velkor V17.0.0.0", "Velkor V18.0.3.0"});
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t model = zjhost::rm::create_entity(rm, 251, 0);
  RM_change_entity_class(model, TOL_FEAT_specificationClassId, -1, nullptr);
  zjhost::pmi::set_tolerance_model(part, model, NULL_TAG, {}, NULL_TAG, {});
  zjhost::tol::object(model).unit = 1;
  for (int k = 0; k < n; ++k) {
    tag_t feature = zjhost::rm::create_entity(rm, 251, k % 2);
    RM_change_entity_class(feature, TOL_FEAT_featureClassId, -1, nullptr);
    tag_t fcf = zjhost::rm::create_entity(rm, 254, 0);
    tag_t instance = zjhost::rm::create_entity(rm, 248, 0);
    RM_change_entity_class(instance, TOL_FEAT_tolerance_instanceClassId, -1, nullptr);
    zjhost::tol::Object& f = zjhost::tol::object(feature);
    f.fcfs = {fcf};
    f.instances = {instance};
    f.flags = {11, 13};
    if (k % 4 == 0) {
      f.datum_kind = 5;
      f.flags.insert(65);
      OM_set_tag(TAG_ask_pointer_of_tag(feature), TOL_FEAT_feature::parmsAttId,
                 zjhost::tol::new_object(TOL_FEAT_datum_ident_parmsClassId));
    }
    if (k % 8 == 0) f.feature_type = 25;
    zjhost::tol::object(fcf).checks = {k % 2 == 0 ? 11 : 12};
  }
  return part;
}

void BM_TolFeatPartConvert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n, [n] { return make_part(n); }, [] { TOL_FEAT_part_convert(kVersion); },
      {"floor_per_entity", "ratio_to_floor"}, 5);
}

// The floor: one plain copy of the records of the same part.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_TolFeatPartConvert", &BM_TolFeatPartConvert,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000), 1, benchmark::kMicrosecond), true);

}  // namespace

BENCHMARK_MAIN();
