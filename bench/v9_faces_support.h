// What the V9 face benchmarks share: an old face put on its old surface, and kc7170
// timed over parts of a growing number of faces next to the floor of one plain copy
// of the part's records, with their ratio.
#pragma once
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench_support.h"
#include "varnel/geometry.h"
#include "zjhost/rm.h"

namespace varnel_bench {

// Links the old face to the old surface it lies on.
inline void put_face_on_surface(tag_t face, tag_t surface) {
  static constexpr int kSurfaceLink = 73665;
  static constexpr int kSurfaceUsers = 536944577;
  const int one = 1;
  rm204(&face, &kSurfaceLink, &kSurfaceUsers, &one, &surface);
}

// kc7170 on a part of `state.range(0)` faces that `Build` makes afresh per iteration.
template <tag_t (*Build)(int)>
void convert_faces(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  convert_beside_copy(
      state, n, [n] { return Build(n); }, [] { kc7170(); });
}

// The floor: plain copies of the records of one part of `state.range(0)` faces.
template <tag_t (*Build)(int)>
void plain_copy_of_faces(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tag_t part = Build(n);
  plain_copy_of_records(state, part, n);
}

// Registers the conversion as `name` and the floor as "BM_PlainCopyOfRecords" at each
// size, a pair of the number of faces and the number of parts the conversion builds.
template <tag_t (*Build)(int)>
bool register_face_sizes(const char* name, const std::vector<std::pair<int, int>>& sizes) {
  std::vector<Size> runs, floors;
  for (auto [n, parts] : sizes) {
    runs.push_back(Size{n, parts});
    floors.push_back(Size{n, 0});
  }
  // Three runs of each size: the summary takes their median, so that one run
  // disturbed by the machine does not stand for the size.
  register_sizes(name, &convert_faces<Build>, runs, 3);
  register_sizes("BM_PlainCopyOfRecords", &plain_copy_of_faces<Build>, floors);
  return true;
}

}  // namespace varnel_bench
