// Dialog item lists of CAM objects as the tests compare them.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/system.h"

namespace cam_test {

// The codes of the entity's dialog item list, in order (none without a list).
inline std::vector<int> codes_of(tag_t entity) {
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &count, &items);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(items[i].code);
  SM_free(items);
  return out;
}

// A list of the codes with empty texts, as the builder takes it.
inline std::vector<std::pair<int, std::string>> list_of(const std::vector<int>& codes) {
  std::vector<std::pair<int, std::string>> out;
  for (int c : codes) out.emplace_back(c, "");
  return out;
}

// The parameter writes to the object, in order, as "index=value" (texts unquoted).
inline std::vector<std::string> param_sets(const Orv::OM::Object* object) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object->GetTag())) {
      std::string v = c.args.at(3);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(c.args.at(1) + "=" + v);
    }
  return out;
}

}  // namespace cam_test
