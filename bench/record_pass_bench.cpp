// The record pass over synthetic parts of 10^3 to 10^6 entities: cost per entity of
// PART__convert_all_rm_data at version 45 (every type through the dispatcher,
// reference sets twice, records rewritten, entities removed), next to the floor of
// one plain copy of the part's records. Both figures must stay flat as the part grows,
// also with one hot target that more than a tenth of all entities link to.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/core.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kVersion = 45;

struct BenchPart {
  tag_t part = NULL_TAG;
  tag_t hot_target = NULL_TAG;
};

const int kCode210 = zjhost::rm::rtc(1753);  // back-reference codes the pass rewrites as links
const int kCode211 = zjhost::rm::rtc(1743);
const int kLinkCode = zjhost::rm::rtc(1752);
const int kBackCode = zjhost::rm::rtc(1753);
const int kBackCode211 = zjhost::rm::rtc(1743);  // the back-references of type 211's new links

// A fresh work part of n entities: per 16 entities, eight plain points, two views,
// two bodies, a type-210 and a type-211 entity with two back-reference records
// each, a view-dependent geometry entity the pass removes and a reference set.
// Entity 1 is the hot target. The records of types 210 and 211 name it (the pass
// makes them two-way links), and so does a two-way link of each view-dependent
// geometry entity, whose removal takes its back-reference off the target: 3 of every
// 16 entities link to it before the pass, 2 of 16 with two links each after it.
BenchPart make_part(int n) {
  zjhost::reset_all();
  zjhost::set_strict(true);  // a part the record manager would complain about fails the run
  BenchPart b;
  b.part = zjhost::create_part("bench.prt");
  CONTEXT_set_work_part(b.part);
  tag_t rm = PART_ask_rm_part_of_part(b.part);
  const int none = 0, one = 1, two = 2;
  b.hot_target = zjhost::rm::create_entity(rm, 1, 0);
  const tag_t targets[2] = {b.hot_target, b.hot_target};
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
        rm204(&e, is210 ? &kCode210 : &kCode211, &none, &two, targets);
        break;
      }
      case 14: {
        tag_t e = zjhost::rm::create_entity(rm, 52, 6);
        rm204(&e, &kLinkCode, &kBackCode, &one, &b.hot_target);
        break;
      }
      case 15:
        zjhost::occ::create_reference_set(rm, 5);
        break;
      default:
        zjhost::rm::create_entity(rm, 1, 0);
    }
  }
  return b;
}

// Back-references the hot target holds.
int hot_target_links(const BenchPart& b) {
  return rm503(&b.hot_target, &kBackCode, nullptr) + rm503(&b.hot_target, &kBackCode211, nullptr);
}

// The record pass; each iteration converts a freshly built part.
void BM_RecordPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const BenchPart converted = varnel_bench::convert_built_parts(state, n, &make_part, [](const BenchPart& b) {
    PART__convert_all_rm_data(zjhost::find_part(b.part), kVersion);
  });
  const int links = hot_target_links(converted);
  state.counters["hot_target_links"] = links;
  if (links < n / 10) state.SkipWithError("the hot target lost its links");
}

// Floor: one plain copy of every entity's records.
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n).part, n);
}

const bool registered = (varnel_bench::at_sizes("BM_RecordPass", &BM_RecordPass),
                         varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
