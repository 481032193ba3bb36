// What the benchmarks share: the cost per entity, the sizes of the part benchmarks,
// and the floor no conversion can beat, one plain copy of a part's records.
//
// Every figure is the counter time_per_entity (CPU seconds per entity, the timed
// region only). A floor carries the label "floor"; bench_summary sets every other
// figure of a program beside the floor of the same program and size. A floor
// labelled "floor:<benchmark>" serves that benchmark alone (one whose part is not the
// program's), in place of the program's.
#pragma once
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel_bench {

constexpr const char* kFloorLabel = "floor";

// Reports the time per entity (seconds, printed with its SI prefix, e.g. 170n).
inline void per_entity(benchmark::State& state, int n) {
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor of a reader: one read of a whole file into a buffer allocated once at its
// final size. Returns null, or what went wrong.
inline const char* single_read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return "cannot open the file";
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> bytes(new char[size]);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, bytes.get() + done, size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  benchmark::DoNotOptimize(bytes.get());
  return done == size ? nullptr : "short read";
}

// Marks the benchmark as the floor of its program, or with `benchmark` (its name
// without BM_) as the floor of that benchmark alone.
inline void floor_of_program(benchmark::State& state, const char* benchmark = nullptr) {
  state.SetLabel(benchmark == nullptr ? std::string(kFloorLabel) : std::string(kFloorLabel) + ":" + benchmark);
}

// One plain copy of the records of every entity of `all`.
inline void copy_records(const std::vector<tag_t>& all) {
  std::vector<std::vector<zjhost::rm::CodeRecords>> copy;
  copy.reserve(all.size());
  for (tag_t t : all) copy.push_back(zjhost::rm::find_entity(t)->codes());
  benchmark::DoNotOptimize(copy.data());
}

// Copies every entity's records of the part once per iteration: the floor of the
// program, or of the benchmark `of` alone (floor_of_program).
inline void plain_copy_of_records(benchmark::State& state, tag_t part, int n, const char* of = nullptr) {
  std::vector<tag_t> all = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  for (auto _ : state) copy_records(all);
  per_entity(state, n);
  floor_of_program(state, of);
}

// Wall seconds of one plain copy of every entity's records of the part: the mean of
// `rounds` copies.
inline double plain_copy_seconds(tag_t part, int rounds = 1) {
  std::vector<tag_t> all = zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part));
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) copy_records(all);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// A fresh session with one empty part, the work part, stored as `file`.
inline tag_t fresh_work_part(const char* file) {
  zjhost::reset_all();
  tag_t part = zjhost::create_part(file);
  CONTEXT_set_work_part(part);
  return part;
}

// Pushes what the processor caches hold out to memory: a conversion then starts as
// after a part's load, with none of the part in the caches. Without it a small part,
// just built, would be converted from the caches and a large one from memory, and the
// growth from the smaller to the larger sizes would measure the caches' size.
inline void evict_caches() {
  static std::vector<unsigned char> sweep(std::size_t{64} << 20);
  for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<unsigned char>(sweep[i] + 1);
  benchmark::DoNotOptimize(sweep.data());
  benchmark::ClobberMemory();
}

// Runs `convert` once per iteration on a part that `build` (returning its tag) makes
// afresh. Only `convert` is timed: building the part, clearing the host's call
// journal of the build (and turning it off), pushing the part out of the caches and, when `copy_seconds` is given,
// `copy_rounds` plain copies of the part's records are not. Returns the wall seconds of the conversions summed
// over the iterations; `copy_seconds` gets the seconds of one copy of each part,
// summed likewise.
template <typename Build, typename Convert>
double convert_fresh_parts(benchmark::State& state, Build build, Convert convert, double* copy_seconds = nullptr,
                           int copy_rounds = 1) {
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const tag_t part = build();
    if (copy_seconds) *copy_seconds += plain_copy_seconds(part, copy_rounds);
    zjhost::journal().clear();
    zjhost::journal().record_calls(false);  // the host keeps no call journal
    evict_caches();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    convert();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A size that failed (SkipWithError) ends here: its timer is stopped, and the
    // next iteration's PauseTiming would abort the program.
    if (state.error_occurred()) break;
  }
  return seconds;
}

// convert_fresh_parts on parts that `make(n)` builds (a value with the part's tag in
// `part`), reporting the time per entity; a host error thrown by `convert(built)`
// fails the size. Returns the last part built, converted.
template <typename Make, typename Convert>
auto convert_built_parts(benchmark::State& state, int n, Make make, Convert convert) -> decltype(make(n)) {
  decltype(make(n)) built{};
  convert_fresh_parts(
      state,
      [&] {
        built = make(n);
        return built.part;
      },
      [&] {
        try {
          convert(built);
        } catch (const Orv::Error::Exception& e) {
          state.SkipWithError(e.what());  // the size is reported as failed
        }
      });
  per_entity(state, n);
  return built;
}

// The names of the two counters that convert_beside_copy sets beside the time per
// entity: the plain copy's time per entity and the ratio of conversion to copy.
struct CopyCounters {
  const char* per_entity = "copy_per_entity";
  const char* ratio = "ratio_to_copy";
};

// convert_fresh_parts, reporting the time per entity (`entities` a part) and beside
// it the plain copy's time per entity and the ratio of the two.
template <typename Build, typename Convert>
void convert_beside_copy(benchmark::State& state, int entities, Build build, Convert convert,
                         const CopyCounters& names = {}, int copy_rounds = 1) {
  double copy = 0.0;
  const double seconds = convert_fresh_parts(state, build, convert, &copy, copy_rounds);
  per_entity(state, entities);
  state.counters[names.per_entity] =
      benchmark::Counter(copy / (static_cast<double>(state.iterations()) * entities));
  state.counters[names.ratio] = benchmark::Counter(copy > 0 ? seconds / copy : 0.0);
}

// A smoke run (the environment variable VARNEL_BENCH_SMOKE set, and not "0") checks
// that every benchmark runs: each runs once, one iteration and one repetition, at its
// smallest size. Its timings mean nothing.
inline bool smoke_run() {
  static const bool on = [] {
    const char* v = std::getenv("VARNEL_BENCH_SMOKE");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
  }();
  return on;
}

// One size of a benchmark: its argument and the iterations it runs (for a benchmark
// that builds a part per iteration, the parts it builds; 0: as many as Google
// Benchmark's minimum time asks).
struct Size {
  int arg;
  int iterations = 0;
};

// The sizes 10^k from `from` up to `to`, each run `iterations` times.
inline std::vector<Size> decades(int from, int to, int iterations = 0) {
  std::vector<Size> sizes;
  for (long n = from; n <= to; n *= 10) sizes.push_back(Size{static_cast<int>(n), iterations});
  return sizes;
}

// Registers fn as `name` at each size, smallest first, each run `repetitions` times.
// A smoke run registers the smallest size only, run once.
inline void register_sizes(const std::string& name, void (*fn)(benchmark::State&), const std::vector<Size>& sizes,
                           int repetitions = 1, benchmark::TimeUnit unit = benchmark::kMillisecond) {
  for (const Size& s : sizes) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), fn)->Arg(s.arg)->Unit(unit);
    if (smoke_run()) {
      b->Iterations(1)->Repetitions(1);
      return;
    }
    if (s.iterations > 0) b->Iterations(s.iterations);
    if (repetitions > 1) b->Repetitions(repetitions);
  }
}

// Registers fn as `name` without an argument, run `iterations` times (once in a smoke run).
inline void register_once(const std::string& name, void (*fn)(benchmark::State&), int iterations) {
  benchmark::RegisterBenchmark(name.c_str(), fn)
      ->Iterations(smoke_run() ? 1 : iterations)
      ->Unit(benchmark::kMillisecond);
}

// Registers fn as `name` at 10^3, 10^4 ... up to `largest` entities. A benchmark that
// builds a part per iteration gets fewer iterations as the part grows, and runs three
// times; one without (`rebuilds` false, a floor) runs as long as Google Benchmark's
// minimum time asks.
inline void at_sizes(const std::string& name, void (*fn)(benchmark::State&), bool rebuilds = true,
                     int largest = 1000000) {
  const Size sizes[] = {{1000, 200}, {10000, 20}, {100000, 3}, {1000000, 1}};
  std::vector<Size> registered;
  for (const Size& s : sizes)
    if (s.arg <= largest) registered.push_back(rebuilds ? s : Size{s.arg, 0});
  // Three runs of a part benchmark: bench_summary prints their median, so that one
  // run disturbed by the machine does not stand for the size.
  register_sizes(name, fn, registered, rebuilds ? 3 : 1);
}

}  // namespace varnel_bench
