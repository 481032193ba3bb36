// The V10.6 CAM steps over parts of 10^3 to 10^6 entities: cost per entity of the
// three steps the ladder runs for old CAM parts (parameter sets, operations with
// their templates and orphan NCM entities, obsolete entities), next to the floor of
// one plain copy of the part's records, and their ratio. A part holds operations
// that all depend on one tool, their parameter sets with chains of linked entities,
// operation data, NCM entities (half of them orphans) and obsolete entities. The
// cost per entity must stay flat as the part grows (at 10^6 at most 1.5 times the
// cost at 10^4).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

constexpr int kOldChain = 1275224867;

// A fresh work part of about n entities, in groups of eight: an operation and its
// parameter set (subtypes 220 and 240 alternating), operation data, an NCM entity,
// an obsolete entity and three lines; one tool for every operation.
tag_t make_part(int n) {
  zjhost::reset_all();
  tag_t part = zjhost::create_part("cam_records_bench.prt");
  CONTEXT_set_work_part(part);
  zjhost::set_part_version(part, 22);
  tag_t rm = PART_ask_rm_part_of_part(part);
  tag_t tool = zjhost::rm::create_entity(rm, 109, 0);
  const int link = zjhost::rm::rtc(592);
  for (int k = 0; k < n / 8; ++k) {
    const int subtype = k % 2 == 0 ? 220 : 240;
    tag_t op = zjhost::rm::create_entity(rm, 100, subtype);
    Orv::OM::UserObjectName::Set(op, "OP" + std::to_string(k) + "  ");
    zjhost::cam::add_operation_header(op, subtype);
    tag_t pset = zjhost::rm::create_entity(rm, 107, subtype);
    zjhost::cam::link_parameter_set(op, pset);
    tag_t ncm = zjhost::rm::create_entity(rm, 120, 10);
    // Every other NCM entity is the first linked entity of its parameter set.
    if (k % 2 == 0) zjhost::rm::add_record(pset, link, zjhost::rm::Record{{Element::Tag(ncm), Element::Int(0)}}, false);
    tag_t line = zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
    zjhost::rm::add_record(pset, kOldChain, zjhost::rm::Record{{Element::Tag(line), Element::Int(5)}}, false);
    zjhost::rm::add_record(op, link, zjhost::rm::Record{{Element::Tag(tool), Element::Int(9)}}, false);
    zjhost::rm::set_relationship_kind(op, link, 2, 1);
    zjhost::rm::create_entity(rm, 115, 0);
    zjhost::rm::create_entity(rm, 101, 0);
    zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
    zjhost::rm::create_entity(rm, RM_TYPE_LINE, 0);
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

// Each iteration runs the three steps on a freshly built part. Counters: time per
// entity, the plain copy's time per entity and the ratio of the two.
void BM_K106Steps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double copy = 0.0, steps = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    tag_t part = make_part(n);
    copy += plain_copy_seconds(part);
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    K106_cam_convert_psets();
    K106_cam_convert();
    K106_cam_delete_obsolete_entities();
    state.PauseTiming();
    steps += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  const double entities = static_cast<double>(state.iterations()) * n;
  varnel_bench::per_entity(state, n);
  state.counters["copy_per_entity"] = benchmark::Counter(copy / entities);
  state.counters["ratio_to_copy"] = benchmark::Counter(copy > 0 ? steps / copy : 0.0);
}

void BM_PlainCopyOfRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tag_t part = make_part(n);
  varnel_bench::plain_copy_of_records(state, part, n);
}

}  // namespace

int main(int argc, char** argv) {
  varnel_bench::at_sizes("BM_K106Steps", &BM_K106Steps);
  varnel_bench::at_sizes("BM_PlainCopyOfRecords", &BM_PlainCopyOfRecords, false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
