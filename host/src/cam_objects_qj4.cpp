// CAM stand-in services of the QJ4 step: the invalid parameter indexes of an entity.
#include <map>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/system.h"

namespace {

std::map<tag_t, std::vector<int>>& invalid_indexes() {
  static std::map<tag_t, std::vector<int>> m;
  return m;
}
[[maybe_unused]] const bool kQj4Reset =
    (zjhost::register_reset_hook("cam objects qj4", [] { invalid_indexes().clear(); }), true);

}  // namespace

namespace zjhost::cam {
void set_invalid_indexes(tag_t entity, const std::vector<int>& indexes) { invalid_indexes()[entity] = indexes; }
}  // namespace zjhost::cam

void PARAM_set__get_invalid_indices(tag_t entity, CARR_array_s* indexes) {
  if (zjhost::enter("PARAM_set__get_invalid_indices", entity)) return;
  zjhost::carr_clear(indexes);
  const auto it = invalid_indexes().find(entity);
  if (it == invalid_indexes().end()) return;
  for (int index : it->second) CARR_append(indexes, &index);
}
