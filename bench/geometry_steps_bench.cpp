// Early modeling steps over growing parts: cost per entity of purge_v9_obsolete_types
// (10^3 to 10^6 entities, a tenth of them of the obsolete types 7, 47 and 72, each
// with a relationship), of MODL_convert_face_disp_props (bodies of four faces,
// 10^3 to 10^6 entities) and of convert_pre_v11_features (10^2 to 10^4 features, each
// listed by a solid of ten), next to the floor of one plain copy of the part's records, and
// their ratio: the program's floor copies the part of obsolete types; the face display
// properties and the features each have a floor of their own, copying their own part. The cost per entity must stay flat as the
// part grows (at most 1.5 times from 10^4 to 10^6 entities, from 10^2 to 10^4 features).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <utility>
#include <vector>

#include "varnel/geometry.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

tag_t obsolete_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("geometry_steps_bench.prt");
  zjhost::set_part_version(part, 12);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int types[3] = {7, 47, 72};
  const tag_t target = zjhost::rm::create_entity(rm, 3, 0);
  for (int k = 1; k < n; ++k) {
    const bool old = k % 10 == 0;
    const tag_t t = zjhost::rm::create_entity(rm, old ? types[(k / 10) % 3] : 3, 0);
    zjhost::rm::add_record(t, 67196833, zjhost::rm::Record{{Element::Int(k)}});
    if (old) {
      const int code = 1208041057, zero = 0, one = 1;
      rm204(&t, &code, &zero, &one, &target);
    }
  }
  return part;
}

tag_t bodies_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("geometry_steps_bench.prt");
  zjhost::set_part_version(part, 30);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k + 5 <= n; k += 5) {
    const tag_t b = zjhost::rm::create_entity(rm, 70, 0);
    zjhost::views::display_props(b).color = 5;
    std::vector<tag_t> faces;
    for (int f = 0; f < 4; ++f) {
      const tag_t face = zjhost::rm::create_entity(rm, 70, 2);
      zjhost::views::display_props(face).color = 5;
      zjhost::views::display_props(face).translucency = 10 * f;
      faces.push_back(face);
    }
    zjhost::views::set_body_faces(b, faces);
  }
  return part;
}

tag_t features_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("geometry_steps_bench.prt");
  zjhost::set_part_version(part, 9);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t solid = NULL_TAG;
  for (int k = 0; k < n; ++k) {
    if (k % 10 == 0) solid = zjhost::rm::create_entity(rm, 70, 0);  // a solid lists ten features
    const tag_t f = zjhost::rm::create_entity(rm, 73, 0);
    zjhost::rm::add_record(f, 134561443, zjhost::rm::Record{{Element::Int(1)}});
    const int code = 1208041057, zero = 0, one = 1;
    rm204(&solid, &code, &zero, &one, &f);
  }
  return part;
}

template <tag_t (*Make)(int), void (*Step)()>
void BM_Step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0;
  const double seconds = varnel_bench::convert_fresh_parts(state, [n] { return Make(n); }, [] { Step(); }, &copy);
  (void)seconds;
  varnel_bench::per_entity(state, n);
  const double entities = static_cast<double>(state.iterations()) * n;
  state.counters["copy_per_entity"] = benchmark::Counter(copy / entities);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? seconds / copy : 0.0);
}

void face_disp_props() { MODL_convert_face_disp_props(30); }

// A floor of the program, or with `of` the floor of that benchmark alone.
template <tag_t (*Make)(int), const char* of = nullptr>
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tag_t part = Make(n);
  varnel_bench::plain_copy_of_records(state, part, n, of);
}
constexpr char kFaceDisplayProperties[] = "FaceDisplayProperties";
constexpr char kPreV11Features[] = "PreV11Features";

void Register(const char* name, void (*fn)(benchmark::State&), const std::vector<varnel_bench::Size>& sizes) {
  varnel_bench::register_sizes(name, fn, sizes);
}
const std::vector<varnel_bench::Size> kEntities = {{1000, 30}, {10000, 10}, {100000, 3}, {1000000, 1}};
const std::vector<varnel_bench::Size> kFeatures = {{100, 30}, {1000, 10}, {10000, 3}};
[[maybe_unused]] const bool kRegistered =
    (Register("BM_PurgeV9ObsoleteTypes", &BM_Step<&obsolete_part, &purge_v9_obsolete_types>, kEntities),
     Register("BM_FaceDisplayProperties", &BM_Step<&bodies_part, &face_disp_props>, kEntities),
     Register("BM_PreV11Features", &BM_Step<&features_part, &convert_pre_v11_features>, kFeatures),
     Register("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords<&obsolete_part>, kEntities),
     Register("BM_PlainCopyOfBodies", &BM_PlainCopyOfRecords<&bodies_part, kFaceDisplayProperties>, kEntities),
     Register("BM_PlainCopyOfFeatures", &BM_PlainCopyOfRecords<&features_part, kPreV11Features>,
              varnel_bench::decades(100, 10000)),
     true);

}  // namespace

BENCHMARK_MAIN();
