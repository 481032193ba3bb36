// The drafting release step of V13 to QJ7.5 parts over synthetic version-31 parts of
// 10^3 to 10^6 entities: cost per entity of DRAFT_convert_part(31), next to the floor
// of one plain copy of the part's records. The cost per entity must stay flat as the
// part grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "varnel/drafting.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

// A fresh work part of n entities: per 5 entities, a note with a text line, a section
// line with its parent view (one view for all), a curve in that view and its
// silhouette on one face of one body, and an entity of type 14 with a null link.
tag_t make_part(int n) {
  tag_t part = varnel_bench::fresh_work_part("drafting.prt");
  zjhost::set_part_version(part, 31);
  tag_t rm = PART_ask_rm_part_of_part(part);
  const int text = zjhost::rm::rtc(104);
  const int parent_code = zjhost::rm::rtc(1457);
  const int curve_code = zjhost::rm::rtc(1356);
  const int face_code = zjhost::rm::rtc(1122);
  const int body_code = zjhost::rm::rtc(1458);
  const int old_data = zjhost::rm::rtc(4);
  const int members = zjhost::rm::rtc(176);
  tag_t view = zjhost::rm::create_entity(rm, 60, 1);
  tag_t face = zjhost::rm::create_entity(rm, 70, 0);
  tag_t body = zjhost::rm::create_entity(rm, 70, 0);
  for (int k = 3; k + 5 <= n; k += 5) {
    tag_t note = zjhost::rm::create_entity(rm, 25, 1);
    zjhost::rm::add_record(note, text, {{Element::Chars("NOTE")}}, false);
    tag_t line = zjhost::rm::create_entity(rm, 202, 0);
    zjhost::rm::add_record(line, parent_code, {{Element::Tag(view)}}, false);
    tag_t curve = zjhost::rm::create_entity(rm, 3, 0);
    ES_VDG_make_dependent(curve, view);
    tag_t silhouette = zjhost::rm::create_entity(rm, 201, 0);
    zjhost::rm::add_record(silhouette, old_data, {{Element::Int(1), Element::Int(2), Element::Int(4001), Element::Int(1)}},
                           false);
    zjhost::rm::add_record(silhouette, curve_code, {{Element::Tag(curve)}}, false);
    zjhost::rm::add_record(silhouette, face_code, {{Element::Tag(face)}}, false);
    zjhost::rm::add_record(silhouette, body_code, {{Element::Tag(body)}}, false);
    tag_t boundary = zjhost::rm::create_entity(rm, 14, 0);
    zjhost::rm::add_record(boundary, members, {{Element::Tag(NULL_TAG)}}, false);
  }
  return part;
}

void BM_DraftConvertPart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return make_part(n); }, [] { DRAFT_convert_part(31); });
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::plain_copy_of_records(state, make_part(n), n);
}

[[maybe_unused]] const bool kRegistered =
    (varnel_bench::at_sizes("BM_DraftConvertPart", &BM_DraftConvertPart),
     varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false), true);

}  // namespace

BENCHMARK_MAIN();
