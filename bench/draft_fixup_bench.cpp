// The drafting fix-up pass over synthetic parts of 10^3 to 10^6 drafting entities:
// cost per entity of draft_fixup next to the floor of one plain copy of the part's
// records. Per 8 entities: a valid note with one text line, an aid without its
// general data (deleted), an assorted-parts aid with a font record, a dimension with
// its dimension data, a dimension without it (deleted), a margin without
// associativities (deleted), a drawing without a view and a member view. The cost
// per entity must stay flat from 10^4 to 10^6 entities.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("fixup.prt");
  zjhost::set_part_version(part, 29);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int general = zjhost::rm::rtc(42), note_data = zjhost::rm::rtc(1194), dim_data = zjhost::rm::rtc(1576);
  const int text = zjhost::rm::rtc(104), block = zjhost::rm::rtc(1202), margin_data = zjhost::rm::rtc(1563);
  for (int k = 0; k + 8 <= n; k += 8) {
    tag_t note = zjhost::rm::create_entity(rm, 25, 1);
    zjhost::rm::add_record(note, general, {{Element::Int(1)}}, false);
    zjhost::rm::add_record(note, note_data, {{Element::Int(1)}}, false);
    tag_t sub = zjhost::rm::create_entity(rm, 28, 0);
    zjhost::rm::Record line;
    line.elements.resize(7);
    line.elements[0] = Element::Chars("<T1>NOTE TEXT");
    line.elements[6] = Element::Int(0);
    zjhost::rm::add_record(sub, text, std::move(line), false);
    zjhost::rm::Record b;
    b.elements.resize(43, Element::Real(0.0));
    b.elements[0] = Element::Tag(sub);
    for (int i = 1; i <= 5; ++i) b.elements[static_cast<std::size_t>(i)] = Element::Int(0);
    zjhost::rm::add_record(note, block, std::move(b), false);
    zjhost::rm::create_entity(rm, 25, 5);
    tag_t assorted = zjhost::rm::create_entity(rm, 25, 7);
    zjhost::rm::add_record(assorted, general, {{Element::Int(3)}}, false);
    tag_t dim = zjhost::rm::create_entity(rm, 26, 2);
    zjhost::rm::add_record(dim, general, {{Element::Int(1)}}, false);
    zjhost::rm::add_record(dim, dim_data, {{Element::Int(1)}}, false);
    tag_t bad = zjhost::rm::create_entity(rm, 26, 3);
    zjhost::rm::add_record(bad, general, {{Element::Int(1)}}, false);
    tag_t margin = zjhost::rm::create_entity(rm, 135, 14);
    zjhost::rm::add_record(margin, margin_data, {{Element::Real(1.0)}}, false);
    zjhost::rm::create_entity(rm, 62, 0);
    zjhost::rm::create_entity(rm, 60, 1);
  }
  return part;
}

void BM_DraftFixup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_part(n); }, [] { draft_fixup(29); });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kRegistered =
    (varnel_bench::at_sizes("BM_DraftFixup", &BM_DraftFixup),
     varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
