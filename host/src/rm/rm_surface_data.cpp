// Foreign-surface strings and evaluator references of old surfaces and faces.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
// Both maps are keyed by entity first and kind second, so the entries of one entity lie next to
// each other; surface_data_value relies on that order for its range scans.
struct SurfaceData {
  std::map<std::pair<tag_t, int>, std::string> strings;
  std::map<std::pair<tag_t, int>, int> evaluators;
};
// The object is made on first use and never deleted, so it can be used while other static objects
// are being set up or torn down.
SurfaceData& data() {
  static auto* d = new SurfaceData;
  return *d;
}
[[maybe_unused]] const bool kSurfaceDataReset =
    (zjhost::register_reset_hook("rm.surface data", [] { data() = SurfaceData{}; }), true);

// A saved part keeps an entity's foreign-surface texts and evaluator numbers by kind:
// {"texts": [[kind, text], ...], "evaluators": [[kind, number], ...]}, each by kind.
using SavedJson = zjhost::saved::json;
// Each scan starts at the smallest possible kind of the entity and stops at the first key of
// another entity, which gives the entries by ascending kind. An entity with neither texts nor
// evaluators yields null, because read_surface_data refuses an empty object.
SavedJson surface_data_value(tag_t entity, const zjhost::saved::Codec& codec) {
  SavedJson texts = SavedJson::array(), evaluators = SavedJson::array();
  for (auto it = data().strings.lower_bound({entity, INT_MIN}); it != data().strings.end() && it->first.first == entity;
       ++it)
    texts.push_back({it->first.second, codec.text(it->second)});
  for (auto it = data().evaluators.lower_bound({entity, INT_MIN});
       it != data().evaluators.end() && it->first.first == entity; ++it)
    evaluators.push_back({it->first.second, it->second});
  if (texts.empty() && evaluators.empty()) return nullptr;
  SavedJson out = SavedJson::object();
  if (!texts.empty()) out["texts"] = std::move(texts);
  if (!evaluators.empty()) out["evaluators"] = std::move(evaluators);
  return out;
}
// Everything is decoded into local maps first and stored only at the end, so a BadValue thrown
// half way leaves data() as it was.
void read_surface_data(tag_t entity, const SavedJson& v, const zjhost::saved::Codec& codec) {
  using namespace zjhost::saved;
  as_object(v, {"texts", "evaluators"}, "foreign_surface");
  if (v.empty()) throw BadValue("foreign_surface holds texts or evaluators");
  std::map<int, std::string> texts;
  std::map<int, int> evaluators;
  if (v.contains("texts"))
    for (const SavedJson& e : as_list(v["texts"], 0, "texts")) {
      as_list(e, 2, "a text [kind, text]");
      if (!texts.emplace(as_int(e[0], "a text's kind"), codec.text(e[1])).second)
        throw BadValue("a text's kind is given twice");
    }
  if (v.contains("evaluators"))
    for (const SavedJson& e : as_list(v["evaluators"], 0, "evaluators")) {
      const std::vector<int> pair = as_ints(e, 2, "an evaluator [kind, number]");
      if (!evaluators.emplace(pair[0], pair[1]).second) throw BadValue("an evaluator's kind is given twice");
    }
  // Stored entries are merged: a kind read here replaces the same kind of the entity, and its
  // other kinds stay.
  for (auto& [kind, text] : texts) data().strings[{entity, kind}] = std::move(text);
  for (const auto& [kind, number] : evaluators) data().evaluators[{entity, kind}] = number;
}
[[maybe_unused]] const bool kSurfaceDataSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item, {"foreign_surface", &surface_data_value, &read_surface_data});
}  // namespace

// A null text is stored as an empty one, so es7181 then reports it as found with length 0.
void es7180(const tag_t* entity, const int* kind, const char* text) {
  if (zjhost::enter("es7180", entity, kind, text)) return;
  data().strings[{*entity, *kind}] = text != nullptr ? text : "";
}

// The text is cut to the capacity and gets no terminating zero; length is the number of characters
// copied. With 10 characters stored and a capacity of 4, four are copied, length is 4 and found is
// 1.
void es7181(const tag_t* entity, const int* kind, const int* capacity, char* text, int* length, int* found) {
  *length = 0;
  *found = 0;
  if (zjhost::enter("es7181", entity, kind)) return;
  auto it = data().strings.find({*entity, *kind});
  if (it == data().strings.end()) return;
  // A negative capacity is raised to 0 before the cast, as the unsigned value of -1 would be huge
  // and lift the limit.
  const std::size_t n = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(std::max(0, *capacity)));
  if (n > 0) std::memcpy(text, it->second.data(), n);
  *length = static_cast<int>(n);
  *found = 1;
}

void es7182(const tag_t* entity, const int* kind, const int* number) {
  if (zjhost::enter("es7182", entity, kind, number)) return;
  data().evaluators[{*entity, *kind}] = *number;
}

// A stored number may itself be 0, so callers must look at found to tell it from a missing entry.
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
