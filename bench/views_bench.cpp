// The view conversion and the view repair over 10^3 to 10^5 views: cost per view of
// VIEW_convert_views (old-form views of a version-25 part, each with its old view
// record and small old records) and of ES_fixup_views (converted views of a
// version-40 part, some of them members of drawings), next to the floor of one
// plain copy of the part's records, and their ratio. The cost per view must stay flat
// as the part grows (at 10^5 at most 1.5 times the cost at 10^3).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <string>
#include <utility>

#include "varnel/views.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

// A fresh work part of n views; `old_form` views keep their old records, the others
// are converted modeling and member views, a tenth of them members of 16 drawings.
tag_t make_part(int n, int version, bool old_form) {
  zjhost::reset_all();
  tag_t part = zjhost::create_part("views_bench.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, version);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t drawings[16];
  for (int d = 0; d < 16; ++d) {
    drawings[d] = zjhost::rm::create_entity(rm, RM_TYPE_DRAWING, 0);
    Orv::OM::UserObjectName::Set(drawings[d], "SH" + std::to_string(d));
  }
  for (int k = 0; k < n; ++k) {
    const bool member = k % 10 == 0;
    tag_t v = zjhost::rm::create_entity(rm, RM_TYPE_VIEW, member ? 3 : 7);
    Orv::OM::UserObjectName::Set(v, (member ? "M@" : "V") + std::to_string(k));
    if (old_form) {
      const int code = zjhost::rm::rtc(26);
      int r = zjhost::rm::add_record(v, code, zjhost::rm::Record{});
      RM_ask_complex_record(v, code, r, code, 0);
      zjhost::rm::add_record(v, zjhost::rm::rtc(8), zjhost::rm::Record{{Element::Real(-1.0)}});
      zjhost::rm::add_record(v, zjhost::rm::rtc(16), zjhost::rm::Record{{Element::Real(1.0)}});
      zjhost::rm::add_record(v, zjhost::rm::rtc(152), zjhost::rm::Record{{Element::Int(7), Element::Int(1)}});
      if (member) zjhost::rm::add_record(v, zjhost::rm::rtc(1380), zjhost::rm::Record{{Element::Int(3)}});
    } else {
      zjhost::views::set_view_data(v, member ? Orv::Drawing::ViewMemberClassId : VIEW_modelingClassId);
      zjhost::views::settings(v).xy_clip[1] = 1.0;
      zjhost::views::settings(v).xy_clip[3] = 1.0;
    }
    if (member) {
      zjhost::views::set_drafting_member(v, true);
      zjhost::rm::add_record(drawings[k % 16], zjhost::rm::rtc(10), zjhost::rm::Record{{Element::Tag(v)}}, false);
    }
  }
  return part;
}

double plain_copy_seconds(tag_t part) {
  std::vector<tag_t> all = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::vector<zjhost::rm::CodeRecords>> copy;
  copy.reserve(all.size());
  for (tag_t t : all) copy.push_back(zjhost::rm::find_entity(t)->codes());
  benchmark::DoNotOptimize(copy.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs the step on a freshly built part. Counters: time per view, the
// plain copy's time per view and the ratio of the two.
template <void (*Step)(int), int Version, bool OldForm>
void BM_Step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0, step = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    tag_t part = make_part(n, Version, OldForm);
    copy += plain_copy_seconds(part);
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    Step(Version);
    state.PauseTiming();
    step += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  const double views = static_cast<double>(state.iterations()) * n;
  varnel_bench::per_entity(state, n);
  state.counters["copy_per_view"] = benchmark::Counter(copy / views);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? step / copy : 0.0);
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n, 25, true);
  varnel_bench::plain_copy_of_records(state, part, n);
}

// Each size runs enough parts that the small ones are not one timer tick.
void Register(const char* name, void (*fn)(benchmark::State&)) {
  varnel_bench::register_sizes(name, fn, {{1000, 30}, {10000, 10}, {100000, 3}});
}
[[maybe_unused]] const bool kRegistered =
    (Register("BM_ConvertViews", &BM_Step<&VIEW_convert_views, 25, true>),
     Register("BM_FixupViews", &BM_Step<&ES_fixup_views, 40, false>), true);
[[maybe_unused]] const bool kSizesRegistered =
    (varnel_bench::register_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords,
                                  varnel_bench::decades(1000, 100000)), true);

}  // namespace

BENCHMARK_MAIN();
