// The drafting record steps of V7 to V12 parts with the V10 record fix-ups, and the V10 draft-point and
// dimension-text steps over synthetic parts of 10^3 to 10^6 drafting entities: cost
// per entity of each run of steps, next to the floor of one plain copy of the part's
// records. The cost per entity must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;
using zjhost::rm::Record;
constexpr int kOldVersion = 7;
constexpr int kV10Version = 15;

Record mixed(int ints, int reals) {
  Record r;
  for (int k = 0; k < ints; ++k) r.elements.push_back(Element::Int(k + 1));
  for (int k = 0; k < reals; ++k) r.elements.push_back(Element::Real(0.5 * k + 1.0));
  return r;
}
Record text_link(int kind) {
  Record r;
  r.elements.push_back(Element::Tag(NULL_TAG));
  r.elements.push_back(Element::Int(kind));
  for (int item = 3; item <= 24; ++item) r.elements.push_back(Element::Real(0.25 * item));
  return r;
}

// A version-7 part of n entities: per 4 entities, aids of subtypes 1, 4 and 5 with
// their old parameter records, arrowheads and text links, and a dimension with its
// pre-V8 record, an arrow record and a point record; and its drafting-parameter entity.
tag_t make_old_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  zjhost::set_part_version(part, kOldVersion);
  tag_t rm = PART_ask_rm_part_of_part(part);
  zjhost::block("acom")->set_real(1040, 1.0);
  tag_t parms = zjhost::rm::create_entity(rm, 53, 16);
  for (int k = 0; k < 36; ++k) zjhost::rm::add_record(parms, 65600, {{Element::Int(k)}});
  for (int k = 1; k < n; ++k) {
    switch (k % 4) {
      case 0: {
        tag_t aid = zjhost::rm::create_entity(rm, 25, 1);
        zjhost::rm::add_record(aid, zjhost::rm::rtc(60), mixed(2, 1));
        zjhost::rm::add_record(aid, 918082, mixed(2, 9));
        zjhost::rm::add_record(aid, 0x4c2105e3, text_link(20), false);
        break;
      }
      case 1:
        zjhost::rm::add_record(zjhost::rm::create_entity(rm, 25, 4), 1246018, mixed(7, 3));
        break;
      case 2:
        zjhost::rm::add_record(zjhost::rm::create_entity(rm, 25, 5), 1180418, mixed(2, 4));
        break;
      default: {
        tag_t dim = zjhost::rm::create_entity(rm, 26, 1);
        zjhost::rm::add_record(dim, 3539746, mixed(26, 7));
        zjhost::rm::add_record(dim, zjhost::rm::rtc(94), {{Element::Int(1)}});
        zjhost::rm::add_record(dim, 0xc0846a0, mixed(0, 2));
      }
    }
  }
  return part;
}

// A version-15 part of n entities: dimensions of the first V10 layout with three text
// links each.
tag_t make_v10_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("bench.prt");
  zjhost::set_part_version(part, kV10Version);
  tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 1; k < n; ++k) {
    tag_t dim = zjhost::rm::create_entity(rm, 26, 1);
    zjhost::rm::add_record(dim, 87168, {{Element::Int(1)}});
    for (int kind : {2, 1, 3}) zjhost::rm::add_record(dim, 0x4c2e4b23, text_link(kind), false);
  }
  return part;
}

void BM_OldDraftingSteps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_old_part(n); }, [] {
    ann_convert_pre_v8_drafting();
    ann_convert_pre_v10_drafting();
    ann_set_v10_drafting_defaults();
    ann_convert_pre_v13_drafting();
    ann_fixup_part();
  });
}

void BM_V10DimensionTexts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_v10_part(n); }, [] {
    ann_fix_v10_draft_points();
    ann_convert_dimensions_v10();
  });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_old_part(n), n);
}

[[maybe_unused]] const bool kRegistered =
    (varnel_bench::at_sizes("BM_OldDraftingSteps", &BM_OldDraftingSteps),
     varnel_bench::at_sizes("BM_V10DimensionTexts", &BM_V10DimensionTexts),
     varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
