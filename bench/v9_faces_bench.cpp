// The V9 face conversion over growing parts: cost per face of kc7170 over 10^2 to
// 10^4 old faces of mixed types (cones, spheres, extrusions, planes, faces of a type
// without converter, faces without a surface), every face with a few records to move,
// next to the floor of one plain copy of the part's records, and their ratio. The
// cost per face must stay flat as the part grows (at most 1.5 times from 10^2 to 10^4).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <utility>
#include <vector>

#include "varnel/geometry.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

constexpr int kSurfaceLink = 73665;
constexpr int kSurfaceUsers = 536944577;

tag_t faces_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("v9_faces_bench.prt");
  zjhost::set_part_version(part, 12);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int types[6] = {17, 18, 20, 22, 30, 0};
  for (int k = 0; k < n; ++k) {
    const int type = types[k % 6];
    const tag_t face = zjhost::rm::create_entity(rm, 71, type == 0 ? 22 : type);
    zjhost::rm::add_record(face, 202388928, zjhost::rm::Record{{Element::Real(0.0)}});
    zjhost::rm::add_record(face, 855334, zjhost::rm::Record{{Element::Int(k)}});
    if (type == 0) continue;  // no surface: the face goes silently
    const tag_t surface = zjhost::rm::create_entity(rm, type, 0);
    const int one = 1;
    rm204(&face, &kSurfaceLink, &kSurfaceUsers, &one, &surface);
  }
  return part;
}

void BM_V9Faces(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0;
  const double seconds = varnel_bench::convert_fresh_parts(state, [n] { return faces_part(n); }, [] { kc7170(); },
                                                           &copy);
  varnel_bench::per_entity(state, n);
  const double entities = static_cast<double>(state.iterations()) * n;
  state.counters["copy_per_entity"] = benchmark::Counter(copy / entities);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? seconds / copy : 0.0);
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tag_t part = faces_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

const std::vector<std::pair<int, int>> kFaces = {{100, 30}, {1000, 10}, {10000, 3}};
[[maybe_unused]] const bool kRegistered = [] {
  for (auto [n, parts] : kFaces) {
    // Three runs of each size: the summary takes their median, so that one run
    // disturbed by the machine does not stand for the size.
    benchmark::RegisterBenchmark("BM_V9Faces", &BM_V9Faces)
        ->Arg(n)
        ->Iterations(parts)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords)->Arg(n)->Unit(
        benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
