// The oldest wireframe and the spline check over growing parts: cost per entity next
// to the floor of one plain copy of the part's records, and their ratio. The cost per
// entity must stay flat as the part grows (at most 1.5 times from 10^4 to 10^6
// entities, from 10^2 to 10^4 type-8 curves).
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench_support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using zjhost::rm::Element;

void Register(const char* name, void (*fn)(benchmark::State&), const std::vector<varnel_bench::Size>& sizes) {
  varnel_bench::register_sizes(name, fn, sizes);
}
const std::vector<varnel_bench::Size> kEntities = {{1000, 30}, {10000, 10}, {100000, 3}, {1000000, 1}};

// ---------------------------------------------------------------------------
// Unsharing of defining and boundary curves (fixsrf): n entities, a third of them
// surfaces (ruled and extruded) with their curves, every tenth curve shared by the
// next surface; faces of blend surfaces whose two-edge loops name curves, every
// tenth of them a curve a blend surface also uses.
// ---------------------------------------------------------------------------
constexpr int kDefining = 67489, kDefiningUsers = 536938401;
constexpr int kEdgeCurve = 1342775267, kEdgeCurveUsers = 1879646179;

tag_t shared_curves_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("wireframe_bench.prt");
  zjhost::set_part_version(part, 4);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int one = 1;
  tag_t previous = NULL_TAG;
  for (int k = 0; k + 3 <= n; k += 3) {
    const tag_t s = zjhost::rm::create_entity(rm, k % 2 == 0 ? 16 : 20, 0);
    for (int c = 0; c < 2; ++c) {
      const tag_t curve = zjhost::rm::create_entity(rm, 3, 1);
      zjhost::rm::add_record(curve, 68032, zjhost::rm::Record{{Element::Int(k)}});
      rm204(&s, &kDefining, &kDefiningUsers, &one, &curve);
    }
    if (k % 30 == 0 && previous != NULL_TAG) rm204(&s, &kDefining, &kDefiningUsers, &one, &previous);
    const int first = 1;
    rm424(&s, &kDefining, &first, &previous);
  }
  return part;
}

tag_t boundary_curves_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("wireframe_bench.prt");
  zjhost::set_part_version(part, 4);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int one = 1;
  const tag_t blend = zjhost::rm::create_entity(rm, 23, 0);
  for (int k = 1; k + 5 <= n; k += 5) {
    const tag_t face = zjhost::rm::create_entity(rm, 71, 23);
    tag_t edges[2];
    for (tag_t& e : edges) {
      e = zjhost::rm::create_entity(rm, 72, 0);
      const tag_t curve = zjhost::rm::create_entity(rm, 3, 1);
      rm204(&e, &kEdgeCurve, &kEdgeCurveUsers, &one, &curve);
      if (k % 50 == 1) rm204(&blend, &kDefining, &kDefiningUsers, &one, &curve);
    }
    for (int i = 0; i < 2; ++i) {
      zjhost::geo::OldEntity e;
      e.next = edges[1 - i];
      zjhost::geo::set_old_entity(edges[i], e);
    }
    zjhost::geo::OldEntity f;
    f.loops = {{1, edges[0]}};
    zjhost::geo::set_old_entity(face, f);
  }
  return part;
}

template <tag_t (*Make)(int), void (*Step)()>
void BM_Step(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0;
  const double seconds = varnel_bench::convert_fresh_parts(
      state, [n] { return Make(n); }, [] { Step(); }, &copy);
  varnel_bench::per_entity(state, n);
  const double entities = static_cast<double>(state.iterations()) * n;
  state.counters["copy_per_entity"] = benchmark::Counter(copy / entities);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? seconds / copy : 0.0);
}

template <tag_t (*Make)(int)>
void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tag_t part = Make(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

[[maybe_unused]] const bool kUnshareRegistered =
    (Register("BM_UnshareDefiningCurves", &BM_Step<&shared_curves_part, &fixsrf_unshare_defining_curves>, kEntities),
     Register("BM_UnshareBoundaryCurves", &BM_Step<&boundary_curves_part, &fixsrf_unshare_boundary_curves>,
              kEntities),
     Register("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords<&shared_curves_part>, kEntities), true);

// ---------------------------------------------------------------------------
// Type-8 curves: convert_type8_curves at 10^2 to 10^4 curves of three defining
// points, every other one of no length; each holds a reference to a parameter stored
// on an entity of its own, rescaled when it moves.
// ---------------------------------------------------------------------------
tag_t type8_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("wireframe_bench.prt");
  zjhost::set_part_version(part, 12);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    const tag_t curve = zjhost::rm::create_entity(rm, 8, 0);
    const double end = k % 2 == 0 ? 0.0 : 2.0;
    zjhost::geo::set_spline_points(
        curve, {{0.0, {0, 0, 0}, {1, 0, 0}}, {end / 2, {1, 1, 0}, {1, 0, 0}}, {end, {2, 0, 0}, {1, 0, 0}}});
    const tag_t holder = zjhost::rm::create_entity(rm, 3, 0);
    zjhost::rm::add_record(holder, ES_CURVE_PARAMETER_CODE,
                           zjhost::rm::Record{{Element::Real(0.5), Element::Real(1.5)}});
    zjhost::rm::add_record(curve, -1275000063, zjhost::rm::Record{{Element::Tag(holder), Element::Int(1)}});
  }
  return part;
}

void BM_Type8Curves(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  varnel_bench::convert_beside_copy(state, n, [n] { return type8_part(n); }, [] { convert_type8_curves(); });
}

const std::vector<varnel_bench::Size> kCurves = {{100, 30}, {1000, 10}, {10000, 3}};
[[maybe_unused]] const bool kType8Registered =
    (Register("BM_Type8Curves", &BM_Type8Curves, kCurves),
     Register("BM_Type8PlainCopyOfRecords", &BM_PlainCopyOfRecords<&type8_part>, kCurves), true);

// ---------------------------------------------------------------------------
// Spline check: n splines, each with a record of its own; every tenth has bad data,
// every hundredth is invalid, and one in fifty is already logged for deletion.
// ---------------------------------------------------------------------------
tag_t splines_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("wireframe_bench.prt");
  zjhost::set_part_version(part, 30);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  for (int k = 0; k < n; ++k) {
    const tag_t spline = zjhost::rm::create_entity(rm, 9, 0);
    zjhost::rm::add_record(spline, 67196833, zjhost::rm::Record{{Element::Int(k)}});
    zjhost::spline::Spline s;
    s.validation = k % 100 == 99 ? 2 : k % 10 == 3 ? 1 : 0;
    s.error_code = 7;
    zjhost::spline::set_spline(spline, s);
    if (k % 50 == 49) UPDATE_log_entity_to_delete(spline);
  }
  return part;
}

[[maybe_unused]] const bool kSplinesRegistered =
    (Register("BM_CheckBadSplines", &BM_Step<&splines_part, &check_bad_splines>, kEntities),
     Register("BM_SplinePlainCopyOfRecords", &BM_PlainCopyOfRecords<&splines_part>, kEntities), true);

}  // namespace

BENCHMARK_MAIN();
