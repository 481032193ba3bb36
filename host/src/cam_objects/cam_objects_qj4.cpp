// CAM stand-in services of the QJ4 step: the invalid parameter indexes of an entity and
// the tracking points of turning tools.
#include <map>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/system.h"

namespace {

// Keeps two maps, invalid parameter indexes by entity and tracking points by turning tool, which
// the setters in zjhost::cam fill and the reset hook empties. PARAM_set__get_invalid_indices
// copies the first into a caller's array, and CUTTER__turn_init_tracking_points writes the second
// into the tool's own tag list. The remaining functions read parameters straight from the tool or
// object.
std::map<tag_t, std::vector<int>>& invalid_indexes() {
  static std::map<tag_t, std::vector<int>> m;
  return m;
}
std::map<tag_t, std::vector<tag_t>>& turn_tracking_points() {
  static std::map<tag_t, std::vector<tag_t>> m;
  return m;
}
[[maybe_unused]] const bool kQj4Reset = (zjhost::register_reset_hook("cam objects qj4",
                                                                     [] {
                                                                       invalid_indexes().clear();
                                                                       turn_tracking_points().clear();
                                                                     }),
                                         true);

// Null for a tag that names no CUTTER, which both callers check.
Orv::CUTTER* cutter_of(tag_t tool) { return dynamic_cast<Orv::CUTTER*>(TAG_ask_pointer_of_tag(tool)); }

}  // namespace

namespace zjhost::cam {
void set_invalid_indexes(tag_t entity, const std::vector<int>& indexes) { invalid_indexes()[entity] = indexes; }
void set_turn_tracking_points(tag_t tool, const std::vector<tag_t>& points) { turn_tracking_points()[tool] = points; }
}  // namespace zjhost::cam

void PARAM_set__get_invalid_indices(tag_t entity, CARR_array_s* indexes) {
  if (zjhost::enter("PARAM_set__get_invalid_indices", entity)) return;
  zjhost::carr_clear(indexes);
  const auto it = invalid_indexes().find(entity);
  if (it == invalid_indexes().end()) return;
  for (int index : it->second) CARR_append_to_array(indexes, &index);
}

int CUTTER_ask_subtype(tag_t tool) {
  if (auto st = zjhost::enter("CUTTER_ask_subtype", tool)) return *st;
  const Orv::CUTTER* cutter = cutter_of(tool);
  // -1 marks a tag that is no cutter, apart from a stored subtype of 0.
  return cutter != nullptr ? cutter->AskInt(zjhost::cam::kToolSubtypeIndex) : -1;
}

void CUTTER__turn_init_tracking_points(tag_t tool) {
  if (zjhost::enter_j("CUTTER__turn_init_tracking_points", tool)) return;
  Orv::CUTTER* cutter = cutter_of(tool);
  if (cutter == nullptr) return;
  const auto it = turn_tracking_points().find(tool);
  const std::vector<tag_t> points = it != turn_tracking_points().end() ? it->second : std::vector<tag_t>{};
  // Replaces the whole list, so a tool without an entry ends up with an empty one.
  cutter->SetTagList(1060, static_cast<int>(points.size()), points.empty() ? nullptr : points.data());
}

tag_t PARAM_ask_tag_vla_nth(const Orv::PARAM* object, int index, int n) {
  if (zjhost::enter("PARAM_ask_tag_vla_nth", object != nullptr ? object->GetTag() : NULL_TAG, index, n)) return NULL_TAG;
  if (object == nullptr || n < 0) return NULL_TAG;
  int count = 0;
  tag_t* tags = nullptr;
  object->AskTagList(index, &count, &tags);
  // Counts from 0: with three tags, n 2 gives the last and n 3 gives NULL_TAG. The tag is taken
  // out before the array is freed.
  const tag_t tag = n < count ? tags[n] : NULL_TAG;
  SM_free(tags);
  return tag;
}
