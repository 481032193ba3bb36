// Foreign-surface strings and evaluator references of old surfaces and faces.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
struct SurfaceData {
  std::map<std::pair<tag_t, int>, std::string> strings;
  std::map<std::pair<tag_t, int>, int> evaluators;
};
SurfaceData& data() {
  static auto* d = new SurfaceData;
  return *d;
}
[[maybe_unused]] const bool kSurfaceDataReset =
    (zjhost::register_reset_hook("rm.surface data", [] { data() = SurfaceData{}; }), true);
}  // namespace

void es7180(const tag_t* entity, const int* kind, const char* text) {
  if (zjhost::enter("es7180", entity, kind, text)) return;
  data().strings[{*entity, *kind}] = text != nullptr ? text : "";
}

void es7181(const tag_t* entity, const int* kind, const int* capacity, char* text, int* length, int* found) {
  *length = 0;
  *found = 0;
  if (zjhost::enter("es7181", entity, kind)) return;
  auto it = data().strings.find({*entity, *kind});
  if (it == data().strings.end()) return;
  const std::size_t n = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(std::max(0, *capacity)));
  if (n > 0) std::memcpy(text, it->second.data(), n);
  *length = static_cast<int>(n);
  *found = 1;
}

void es7182(const tag_t* entity, const int* kind, const int* number) {
  if (zjhost::enter("es7182", entity, kind, number)) return;
  data().evaluators[{*entity, *kind}] = *number;
}

void es7183(const tag_t* entity, const int* kind, int* number, int* found) {
  *number = 0;
  *found = 0;
  if (zjhost::enter("es7183", entity, kind)) return;
  auto it = data().evaluators.find({*entity, *kind});
  if (it == data().evaluators.end()) return;
  *number = it->second;
  *found = 1;
}

void k7100(const tag_t* face) { zjhost::enter_j("k7100", face); }
