// The V11 associativity records and the validation of section lines over synthetic
// parts of 10^3 to 10^6 entities: cost per entity of ann_pc_v11_convert_assoc_records
// and SX_validate_section_lines, next to the floor of one plain copy of the part's
// records. The cost per entity must stay flat as the part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

// A fresh work part of n entities: per 5 entities, a dimension with two old links to
// a curve, the curve, a section line with its parent view (one view for all) that
// cuts no solid, its section view, and a crosshatch lying in that view.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("sections.prt");
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int links = zjhost::rm::rtc(38);
  const int parent_code = zjhost::rm::rtc(1457);
  const int views_code = zjhost::rm::rtc(1382);
  tag_t parent = zjhost::rm::create_entity(rm, 60, 1);
  for (int k = 1; k + 5 <= n; k += 5) {
    tag_t dimension = zjhost::rm::create_entity(rm, 26, 1);
    tag_t curve = zjhost::rm::create_entity(rm, 3, 0);
    for (int w = 0; w < 2; ++w)
      zjhost::rm::add_record(dimension, links, {{Element::Tag(curve), Element::Int(1), Element::Int(w)}}, false);
    tag_t line = zjhost::rm::create_entity(rm, 202, 0);
    zjhost::rm::add_record(line, parent_code, {{Element::Tag(parent)}}, false);
    tag_t view = zjhost::rm::create_entity(rm, 60, 6);
    zjhost::views::set_section_views(line, {view});
    tag_t hatch = zjhost::rm::create_entity(rm, 25, 6);
    zjhost::rm::add_record(hatch, views_code, {{Element::Tag(view)}}, false);
  }
  return part;
}

template <void (*Step)()>
void BM_Step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_part(n); }, [] { Step(); });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kRegistered =
    (varnel_bench::at_sizes("BM_ConvertAssocRecords", &BM_Step<&ann_pc_v11_convert_assoc_records>),
     varnel_bench::at_sizes("BM_ValidateSectionLines", &BM_Step<&SX_validate_section_lines>),
     varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
