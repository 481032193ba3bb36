// What the sweeps over every part in the text form share: the parts (the shipped samples
// and the fixtures), the environment's choice of parts and of how many places of a part
// a sweep takes, an even subset of a part's places, and the run being made, named when
// the process ends during it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "path_cases.h"
#include "zjhost/sanitizer.h"

namespace varnel_test::sweep {

// How many places of one part a sweep takes: `dflt`, or what the variable `env` says
// (0: all of them).
inline std::size_t per_part(const char* env, std::size_t dflt) {
  const char* v = std::getenv(env);
  if (v == nullptr || *v == '\0') return dflt;
  const long n = std::strtol(v, nullptr, 10);
  return n <= 0 ? SIZE_MAX : static_cast<std::size_t>(n);
}

// The parts the variable `env` names (name,name); none: every part.
inline std::set<std::string> wanted_parts(const char* env) {
  std::set<std::string> out;
  const char* v = std::getenv(env);
  if (v == nullptr) return out;
  std::istringstream in(v);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.insert(item);
  return out;
}

// The parts in the text form: the shipped samples and the fixtures.
inline std::vector<std::string> text_form_parts() {
  std::vector<std::string> out;
  for (const char* name : {"sample.json", "merge-source.json"}) out.push_back(std::string(VARNEL_SAMPLES) + "/" + name);
  std::vector<std::string> fixtures;
  for (const auto& entry : std::filesystem::directory_iterator(VARNEL_FIXTURES))
    if (entry.is_regular_file() && entry.path().extension() == ".json") fixtures.push_back(entry.path().string());
  std::sort(fixtures.begin(), fixtures.end());
  out.insert(out.end(), fixtures.begin(), fixtures.end());
  return out;
}

// `most` of the places, spread evenly; all of them when there are no more.
template <class Place>
std::vector<Place> sampled(std::vector<Place> places, std::size_t most) {
  if (places.size() <= most) return places;
  std::vector<Place> out;
  for (std::size_t k = 0; k < most; ++k) out.push_back(places[k * places.size() / most]);
  return out;
}

// The run being made, for the message of a process end.
inline std::string& current_case() {
  static std::string name;
  return name;
}

// A process end (a foreign exception let out, a sanitizer report) names the run.
inline void name_the_run_at_a_process_end() {
  std::set_terminate([] {
    std::fprintf(stderr, "process end while running %s\n", current_case().c_str());
    std::abort();
  });
  zjhost::sanitizer::on_death([] { std::fprintf(stderr, "process end while running %s\n", current_case().c_str()); });
}

}  // namespace varnel_test::sweep
