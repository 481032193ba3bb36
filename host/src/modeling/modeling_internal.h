// What the files of the modeling services share: the state of sketches, of the
// modeling version steps and of feature parameters, and the small helpers of the
// concept model's objects and node lists.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zjhost/modeling.h"
#include "om/family_services.h"
#include "zjhost/om.h"

namespace zjhost::modeling::detail {

// Sketches, their dimensions and the geometry of sketch vertices.
struct ModelingStore {
  std::unordered_set<tag_t> drafting_sketches;
  std::unordered_map<tag_t, int> dim_behavior;
  std::unordered_map<tag_t, std::vector<tag_t>> dimensions;
  std::unordered_map<tag_t, tag_t> sketch_of;
  std::unordered_map<tag_t, std::vector<tag_t>> vertex_geometry;
};
ModelingStore& store();

// What the services of the modeling version steps answer.
struct StepStore {
  std::map<tag_t, tag_t> delete_stubs;
  std::map<tag_t, std::vector<tag_t>> frec_exps;
  struct FaceData {
    int kind;
    double axis[3];
  };
  std::map<tag_t, FaceData> face_data;
  std::map<tag_t, tag_t> parent_bodies;
  std::unordered_set<int> rubber_faces;
  std::map<tag_t, std::vector<Orv::CM_tag_pair>> tag_pairs;
  std::map<int, std::pair<tag_t, bool>> brefs_of_targets;
  int link_list = 0;
  zjhost::om::KeptObject<Orv::FEATURE_RECORD> global_frec;
};
StepStore& steps();

// What the services on feature parameters and sleepy elements answer.
struct ParamStore {
  std::map<tag_t, std::set<std::string>> flags;
  std::map<tag_t, std::vector<tag_t>> top_brefs;
  std::map<tag_t, std::vector<tag_t>> instances;
  std::map<int, std::pair<tag_t, int>> face_labels;
};
ParamStore& params();

template <class Map>
auto find_or(const Map& map, tag_t key, typename Map::mapped_type fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

// The attribute `member` of the object's class.
inline Orv::OM::AttributeId cm_att(const Orv::OM::Object* o, const char* member) {
  return zjhost::attribute_id(zjhost::class_name(o->class_id_).c_str(), member, true);
}

inline void identity(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

inline void remove_tag(std::vector<tag_t>& tags, const Orv::OM::Object* object) {
  if (object == nullptr) return;
  tags.erase(std::remove(tags.begin(), tags.end(), object->tag_), tags.end());
}

// Appends `value` to the node list, made of `kind` when there is none yet; null when
// there is no list to hold it.
Orv::CM_LIST* add_list_node(Orv::CM_LIST** list, int kind, long long value);

}  // namespace zjhost::modeling::detail
