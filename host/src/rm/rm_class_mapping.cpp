// Record manager: the object class that stands for each record type and subtype of
// old parts (RM_set_type_class_mapping), which a part read gives each entity its file
// names no class for.
#include <map>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

struct Mappings {
  std::map<std::pair<int, int>, zjhost::rm::TypeClassMapping> by_type;
  std::vector<zjhost::rm::TypeClassMapping> calls;
};

Mappings& mappings() {
  static auto* m = new Mappings;
  return *m;
}

}  // namespace

void RM_set_type_class_mapping(int type, int subtype, Orv::OM::ClassId cls, RM_change_class_cb_t callback) {
  if (auto st = zjhost::enter("RM_set_type_class_mapping", type, subtype, cls,
                              reinterpret_cast<const void*>(callback)))
    return;
  if (type < 1 || type > 255 || zjhost::class_info(cls) == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RM_set_type_class_mapping: type %d, class %d", type, cls);
    return;
  }
  zjhost::rm::TypeClassMapping m{type, subtype, cls, callback};
  mappings().by_type[{type, subtype}] = m;
  mappings().calls.push_back(m);
}

namespace zjhost::rm {

Orv::OM::ClassId mapped_class(int type, int subtype) {
  auto it = mappings().by_type.find({type, subtype});
  return it == mappings().by_type.end() ? 0 : it->second.cls;
}

const std::vector<TypeClassMapping>& type_class_registrations() { return mappings().calls; }

void give_mapped_class(tag_t entity, int type, int subtype) {
  auto it = mappings().by_type.find({type, subtype});
  if (it == mappings().by_type.end()) return;
  Orv::OM::Object* object = object_of_tag(entity);
  if (object == nullptr) return;
  set_object_class(object, it->second.cls);
  if (it->second.callback != nullptr) it->second.callback(entity);
}

}  // namespace zjhost::rm
