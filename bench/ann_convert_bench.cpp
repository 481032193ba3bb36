// The V16 and V17 annotation steps over synthetic version-35 parts of 10^3 to 10^6
// drafting entities: cost per entity of the four ladder steps, next to the floor of
// one plain copy of the part's records (the run labelled floor, and beside each run the
// copy of its own part as counters), and their ratio. The cost per entity must stay
// flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"

namespace {

namespace drafting = zjhost::testing::drafting;
constexpr int kVersion = 35;

zjhost::rm::Record ints(int v) { return {{zjhost::rm::Element::Int(v)}}; }

// A fresh work part of n entities: per 8 entities, two notes with old note and
// retain records, a label with three old label records, a crosshatch with its old
// colour record, an angular dimension with its general-data record, a dimension
// whose appended text changes class, a length dimension and a point.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  zjhost::set_part_version(part, kVersion);
  tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    switch (k % 8) {
      case 0:
      case 1: {
        tag_t note = zjhost::rm::create_entity(rm, 25, 1);
        zjhost::rm::add_record(note, zjhost::rm::rtc(40), ints(1));
        zjhost::rm::add_record(note, zjhost::rm::rtc(1728), ints(1));
        break;
      }
      case 2: {
        tag_t label = zjhost::rm::create_entity(rm, 25, 2);
        for (int r = 0; r < 3; ++r) zjhost::rm::add_record(label, zjhost::rm::rtc(796), ints(r));
        break;
      }
      case 3: {
        tag_t hatch = zjhost::rm::create_entity(rm, 25, 6);
        zjhost::rm::add_record(hatch, zjhost::rm::rtc(1180), ints(4));
        break;
      }
      case 4: {
        tag_t dim = zjhost::rm::create_entity(rm, 26, 6);
        zjhost::rm::add_record(dim, zjhost::rm::rtc(42), ints(0));
        break;
      }
      case 5: {
        tag_t dim = zjhost::rm::create_entity(rm, 26, 1);
        drafting::TextSpec t;
        t.lines = {"APPENDED"};
        drafting::add_text(dim, t);
        zjhost::annot::set_text_type(dim, 1, 6);
        zjhost::annot::set_old_appended_text_placement(dim, 5);
        break;
      }
      case 6: {
        tag_t dim = zjhost::rm::create_entity(rm, 26, 15);
        zjhost::rm::add_record(dim, zjhost::rm::rtc(108), {{zjhost::rm::Element::Real(12.5)}});
        break;
      }
      default:
        zjhost::rm::create_entity(rm, 1, 0);
    }
  }
  return part;
}

// The V16 and V17 ladder steps; each iteration converts a freshly built part.
void BM_AnnConvertV16V17(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n, [n] { return make_part(n); },
      [] {
        ann_convert_drafting_to_v16(kVersion);
        ann_set_angular_defaults_v16();
        ann_convert_drafting_to_v17(kVersion);
        ann_relate_notes_to_views_v17(kVersion);
      },
      {"floor_per_entity", "ratio_to_floor"}, 3);
}

// The floor: one plain copy of the records of the same part.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_AnnConvertV16V17", &BM_AnnConvertV16V17,
                                  varnel_bench::decades(1000, 1000000, 2)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 1000000), 1, benchmark::kMicrosecond), true);

}  // namespace

BENCHMARK_MAIN();
