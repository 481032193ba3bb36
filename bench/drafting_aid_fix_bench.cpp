// The drafting-aid repair of V10 parts over synthetic parts of 10^3 to 10^5 drafting
// entities: cost per entity of DRAFT_AID_fix_part at version 20, next to the floor of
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
constexpr int kVersion = 20;
constexpr int kOldCodes[] = {608704, 3099266, 1901218, 1073807457};

// A fresh work part of n entities: per 8 entities, two notes with an open last line,
// a leader label with nine leaders to a hot target (one entity linked from nine
// leaders of every eighth entity), a crosshatch at an absurd depth, a dimension
// of subtype 6 and two plain points.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t hot = zjhost::rm::create_entity(rm, 1, 0);
  const double deep[3] = {0, 0, 1e25};
  for (int k = 1; k < n; ++k) {
    switch (k % 8) {
      case 0:
      case 1: {
        tag_t note = zjhost::rm::create_entity(rm, 25, 1);
        drafting::TextSpec t;
        t.lines = {"NOTE", "LAST\nLINE"};
        t.reals = {{19, 2.5}};
        drafting::add_text(note, t);
        break;
      }
      case 2: {
        tag_t label = zjhost::rm::create_entity(rm, 25, 2);
        for (int c : kOldCodes) zjhost::rm::add_record(label, c, {{zjhost::rm::Element::Int(1)}});
        drafting::TextSpec t;
        t.lines = {"L\x03"};
        drafting::add_text(label, t);
        // Every leader points to the hot target: trimming removes two of its
        // back-references per label.
        for (int r = 0; r < 9; ++r) drafting::add_assoc(label, 1330, hot, 1, 0);
        break;
      }
      case 3: {
        tag_t hatch = zjhost::rm::create_entity(rm, 25, 6);
        zjhost::rm::add_record(hatch, zjhost::rm::rtc(42), {{zjhost::rm::Element::Int(1)}});
        ANN_BASE_set_mapped_origin(hatch, deep);
        break;
      }
      case 4:
        zjhost::rm::create_entity(rm, 26, 6);
        break;
      default:
        zjhost::rm::create_entity(rm, 1, 0);
    }
  }
  return part;
}

// The repair; each iteration repairs a freshly built part. Beside the time per
// entity it reports the floor per entity and the ratio of the two.
void BM_DraftAidFixPart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(
      state, n, [n] { return make_part(n); }, [] { DRAFT_AID_fix_part(kVersion); },
      {"floor_per_entity", "ratio_to_floor"}, 5);
}

// The floor: one plain copy of the records of the same part.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_DraftAidFixPart", &BM_DraftAidFixPart,
                                  varnel_bench::decades(1000, 100000, 3)),
     varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000), 1, benchmark::kMicrosecond), true);

}  // namespace

BENCHMARK_MAIN();
