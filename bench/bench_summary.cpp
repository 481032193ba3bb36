// Reads the JSON results of benchmark programs (--benchmark_out=<file>
// --benchmark_out_format=json) and prints one line per benchmark and size: its name,
// the entities, the cost per entity, the floor per entity of the same program and
// size (the run labelled "floor") and the ratio of the two. A floor labelled
// "floor:<benchmark>" (the name without BM_) is the floor of that benchmark alone, in
// place of the program's. A benchmark repeated (several runs of one name and size)
// gives the median of its runs.
//
//   bench_summary results/record_pass_bench.json results/rm_bench.json ...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct Figure {
  std::string name;  // program/benchmark
  std::string function;  // benchmark
  long entities = 0;
  double per_entity = 0;  // seconds
  std::string error;
};

std::string program_of(const nlohmann::json& results, const std::string& file) {
  std::string path = results.value("context", nlohmann::json::object()).value("executable", file);
  path = path.substr(path.find_last_of('/') + 1);
  for (const char* suffix : {".json", "_bench"}) {
    const std::string s = suffix;
    if (path.size() > s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0)
      path.erase(path.size() - s.size());
  }
  return path;
}

// "BM_RecordPass/1000/iterations:3" gives "RecordPass" and 1000.
void split_run_name(const std::string& run_name, std::string* function, long* size) {
  const std::size_t slash = run_name.find('/');
  *function = run_name.substr(0, slash);
  if (function->rfind("BM_", 0) == 0) function->erase(0, 3);
  *size = 0;
  if (slash != std::string::npos) {
    try {
      *size = std::stol(run_name.substr(slash + 1));
    } catch (const std::exception&) {
      *size = 0;
    }
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string seconds(double s) {
  char buffer[32];
  if (s >= 1e-3) {
    std::snprintf(buffer, sizeof buffer, "%.2f ms", s * 1e3);
  } else if (s >= 1e-6) {
    std::snprintf(buffer, sizeof buffer, "%.2f us", s * 1e6);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f ns", s * 1e9);
  }
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s results.json ...\n", argv[0]);
    return 2;
  }
  std::printf("%-34s %9s %14s %14s %8s\n", "benchmark", "entities", "cost/entity", "floor/entity", "ratio");
  int status = 0;
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a]);
    nlohmann::json results;
    try {
      in >> results;
    } catch (const std::exception& e) {
      std::printf("%-34s unreadable results: %s\n", argv[a], e.what());
      status = 1;
      continue;
    }
    const std::string program = program_of(results, argv[a]);
    // Runs by name and size, in the order first met; the floors by the benchmark they
    // serve ("" for the whole program) and size.
    std::vector<Figure> figures;
    std::vector<std::vector<double>> runs;
    std::map<std::pair<std::string, long>, std::vector<double>> floor_runs;
    for (const nlohmann::json& run : results.value("benchmarks", nlohmann::json::array())) {
      if (run.value("run_type", "iteration") != "iteration") continue;
      Figure f;
      split_run_name(run.value("run_name", run.value("name", "")), &f.function, &f.entities);
      f.name = program + "/" + f.function;
      if (run.contains("entities")) f.entities = static_cast<long>(run["entities"].get<double>());
      if (run.value("error_occurred", false)) {
        f.error = run.value("error_message", "failed");
      } else if (!run.contains("time_per_entity")) {
        continue;  // not a figure per entity
      } else {
        f.per_entity = run["time_per_entity"].get<double>();
      }
      const std::string label = run.value("label", "");
      if ((label == "floor" || label.rfind("floor:", 0) == 0) && f.error.empty()) {
        floor_runs[{label == "floor" ? std::string() : label.substr(6), f.entities}].push_back(f.per_entity);
        continue;
      }
      auto same = std::find_if(figures.begin(), figures.end(),
                               [&](const Figure& g) { return g.name == f.name && g.entities == f.entities; });
      if (same == figures.end()) {
        figures.push_back(f);
        runs.emplace_back();
        same = figures.end() - 1;
      }
      if (!f.error.empty()) same->error = f.error;
      if (f.error.empty()) runs[static_cast<std::size_t>(same - figures.begin())].push_back(f.per_entity);
    }
    std::map<std::pair<std::string, long>, double> floors;
    for (auto& [key, values] : floor_runs) floors[key] = median(values);
    for (std::size_t i = 0; i < figures.size(); ++i)
      if (!runs[i].empty()) figures[i].per_entity = median(runs[i]);
    for (const Figure& f : figures) {
      if (!f.error.empty()) {
        std::printf("%-34s %9ld FAILED: %s\n", f.name.c_str(), f.entities, f.error.c_str());
        status = 1;
        continue;
      }
      auto floor = floors.find({f.function, f.entities});
      if (floor == floors.end()) floor = floors.find({std::string(), f.entities});
      if (floor == floors.end() || floor->second <= 0) {
        std::printf("%-34s %9ld %14s %14s %8s\n", f.name.c_str(), f.entities, seconds(f.per_entity).c_str(), "-",
                    "-");
      } else {
        std::printf("%-34s %9ld %14s %14s %8.1f\n", f.name.c_str(), f.entities, seconds(f.per_entity).c_str(),
                    seconds(floor->second).c_str(), f.per_entity / floor->second);
      }
    }
  }
  return status;
}
