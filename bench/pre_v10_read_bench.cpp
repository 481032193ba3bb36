// Reading a 100 MB pre-V10 16-bit part file into a record-manager part, next to one
// read of the same bytes into a buffer allocated once at its final size, the floor no
// reader can beat. Prints the ratio of the two (CPU time of the timed regions).
//
// The file holds 50000 entities of about 2 KB each: an entity header and one numeric
// block of 4 items of 250 halfwords (62 reals each), and a display-record block that the
// reader skips. It is built once from one builder-made entity copied with new old ids.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

constexpr int kEntities = 50000;
constexpr int kRealsCode = 7101;   // numeric items of 248 halfwords: 62 reals
constexpr int kDisplayCode = 335234;

void register_layouts() {
  zjhost::rm::CodeSpec reals;
  const int reals_layout[5] = {0, 0, 4, 0, 248};
  std::copy(reals_layout, reals_layout + 5, reals.layout);
  zjhost::rm::register_code(kRealsCode, reals);
  zjhost::rm::CodeSpec display;
  const int display_layout[5] = {0, 0, 1, 0, 5};
  std::copy(display_layout, display_layout + 5, display.layout);
  zjhost::rm::register_code(kDisplayCode, display);
}

struct BenchFile {
  zjhost::testing::TempDir dir;
  std::string path;
  std::size_t bytes = 0;
};

void build(BenchFile* f) {
  register_layouts();
  zjhost::testing::HwFileBuilder b;
  for (int k = 0; k < 2; ++k) {
    auto& e = b.entity(60).id(k + 1);
    auto& block = e.record(kRealsCode);
    for (int item = 0; item < 4; ++item) block.numbers(std::vector<double>(62, 0.5 + item));
    auto& display = e.record(kDisplayCode);
    for (int item = 0; item < 20; ++item) display.numbers({1, 2, 3, 4, 5});
  }
  std::vector<std::uint8_t> two = b.build();
  // The bytes of one entity (from its header to the next one's), copied with new ids.
  const std::size_t data = 2 * FM_HEADER_HALFWORDS;
  const std::size_t first = data + 2 * static_cast<std::size_t>(b.entity_position(0));
  const std::size_t second = data + 2 * static_cast<std::size_t>(b.entity_position(1));
  std::vector<std::uint8_t> out(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(first));
  out.reserve(first + (second - first) * kEntities + 16);
  for (int k = 0; k < kEntities; ++k) {
    const std::size_t at = out.size();
    out.insert(out.end(), two.begin() + static_cast<std::ptrdiff_t>(first),
               two.begin() + static_cast<std::ptrdiff_t>(second));
    const auto id = static_cast<std::uint16_t>(k + 1);
    out[at + 2 * 6] = static_cast<std::uint8_t>(id & 0xFF);  // e6, local (little-endian) order
    out[at + 2 * 6 + 1] = static_cast<std::uint8_t>(id >> 8);
  }
  out.insert(out.end(), two.begin() + static_cast<std::ptrdiff_t>(second) +
                            static_cast<std::ptrdiff_t>(second - first),
             two.end());  // the end marker and the trailer
  f->path = f->dir.file("bench.prt");
  zjhost::testing::write_file(f->path, out);
  f->bytes = out.size();
}

// Built on first use; the directory goes with its file at exit.
BenchFile& bench_file() {
  static BenchFile file;
  static const bool built = (build(&file), true);
  (void)built;
  return file;
}

using varnel_bench::per_entity;

// Floor: one read of the whole file into a buffer allocated once at its final size.
void BM_SingleRead(benchmark::State& state) {
  const BenchFile& f = bench_file();
  for (auto _ : state) {
    if (const char* error = varnel_bench::single_read(f.path)) {
      state.SkipWithError(error);
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(f.bytes) * state.iterations());
  per_entity(state, kEntities);
  state.counters["entities"] = kEntities;
  varnel_bench::floor_of_program(state);
}

void BM_PreV10Read(benchmark::State& state) {
  const BenchFile& f = bench_file();
  for (auto _ : state) {
    state.PauseTiming();
    zjhost::reset_all();
    zjhost::set_strict(false);
    register_layouts();
    revins = 9;
    const tag_t part = zjhost::create_part(f.path);
    CONTEXT_set_work_part(part);
    state.ResumeTiming();
    // The part loader's sequence: open, header and index tables, then the reader.
    try {
      zjhost::loader::read_pre_v10_part(f.path, part, &PART_open_zj_partfile, &PART__read_pre_v10_rm_data);
    } catch (const Orv::Error::Exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.PauseTiming();
    const bool missing = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part)).size() != kEntities;
    zjhost::reset_all();
    if (missing) {
      state.SkipWithError("entities missing");
      break;  // a failed size may not resume its timer
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(f.bytes) * state.iterations());
  per_entity(state, kEntities);
  state.counters["entities"] = kEntities;
}

[[maybe_unused]] const bool kRegistered = (varnel_bench::register_once("BM_SingleRead", &BM_SingleRead, 5),
                                           varnel_bench::register_once("BM_PreV10Read", &BM_PreV10Read, 3), true);

// The console table, and the time per entity of each run kept for the ratio.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("time_per_entity");
      if (it != run.counters.end() && !run.error_occurred) per_entity_[run.run_name.function_name] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double seconds(const std::string& function) const {
    auto it = per_entity_.find(function);
    return it == per_entity_.end() ? 0.0 : it->second * kEntities;
  }

 private:
  std::map<std::string, double> per_entity_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double reader = reporter.seconds("BM_PreV10Read");
  const double floor = reporter.seconds("BM_SingleRead");
  if (reader > 0 && floor > 0) {
    std::printf("pre-V10 read of %.1f MB: %.3f s, single read %.3f s, ratio %.1f\n",
                static_cast<double>(bench_file().bytes) / 1e6, reader, floor, reader / floor);
  }
  return 0;
}
