// The V9 drafting driver over synthetic version-14 parts of 10^3 to 10^6 drafting
// entities: cost per entity of ann_convert_drafting_v9_to_v10, next to the floor of
// one plain copy of the part's records. Two kinds of part: ordinate dimensions that
// share a few base points (few origins, many look-ups that find one) and ordinate
// dimensions each with its own base point (an origin each, a table that keeps
// growing). The cost per entity must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;
using zjhost::rm::Record;
constexpr int kVersion = 14;
constexpr int kSharedBasePoints = 3;

Record mixed(int ints, int reals) {
  Record r;
  for (int k = 0; k < ints; ++k) r.elements.push_back(Element::Int(k + 1));
  for (int k = 0; k < reals; ++k) r.elements.push_back(Element::Real(0.5 * k));
  return r;
}

// A fresh work part of n entities: per 8 entities, a note and a subtype-9 aid with
// their old parameter records, a subtype-9 dimension with its old parameter record,
// two ordinate dimensions (subtypes 13 and 14) on the part's old margin line with
// their base point and old parameters, and three points.
tag_t make_part(int n, bool shared) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  zjhost::set_part_version(part, kVersion);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t margin_line = zjhost::rm::create_entity(rm, 29, 0);
  const int faent = zjhost::rm::rtc(38);
  const int faent_back = zjhost::rm::rtc(39);
  for (int k = 1; k < n; ++k) {
    switch (k % 8) {
      case 0:
        zjhost::rm::add_record(zjhost::rm::create_entity(rm, 25, 1), 1262946, mixed(3, 4));
        break;
      case 1:
        zjhost::rm::add_record(zjhost::rm::create_entity(rm, 25, 9), 1787266, mixed(3, 6));
        break;
      case 2:
        zjhost::rm::add_record(zjhost::rm::create_entity(rm, 26, 9), 5457410, mixed(31, 13));
        break;
      case 3:
      case 4: {
        tag_t dim = zjhost::rm::create_entity(rm, 26, k % 8 == 3 ? 13 : 14);
        const double at = shared ? static_cast<double>(k % kSharedBasePoints) : static_cast<double>(k);
        zjhost::rm::add_record(dim, zjhost::rm::rtc(40), {{Element::Real(at), Element::Real(2.0 * at)}});
        zjhost::rm::add_record(dim, zjhost::rm::rtc(64), {{Element::Int(1), Element::Int(0)}});
        const tag_t line = margin_line;
        int record = 0;
        rm208(&dim, &faent, &faent_back, &line, &record);
        const int kind[2] = {2, 0};
        int item = 2;
        int two = 2;
        rm432(&dim, &faent, &record, &item, &two, kind);
        break;
      }
      default:
        zjhost::rm::create_entity(rm, 2, 0);
    }
  }
  return part;
}

void run(benchmark::State& state, bool shared) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n, shared] { return make_part(n, shared); },
                                    [] { ann_convert_drafting_v9_to_v10(); });
}

void BM_V9DriverSharedOrigins(benchmark::State& state) { run(state, true); }
void BM_V9DriverOwnBasePoints(benchmark::State& state) { run(state, false); }

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n, false), n);
}

[[maybe_unused]] const bool kRegistered =
    (varnel_bench::at_sizes("BM_V9DriverSharedOrigins", &BM_V9DriverSharedOrigins),
     varnel_bench::at_sizes("BM_V9DriverOwnBasePoints", &BM_V9DriverOwnBasePoints),
     varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
