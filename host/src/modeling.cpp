// Modeling services of the host stand-in: sketches, sketch vertices, user-defined
// objects, groups and geometry entities.
#include "zjhost/modeling.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
OM::ClassId ARCClassId = zjhost::register_host_class("Orv::ARC", "Orv::RM_entity");
OM::ClassId BCURVEClassId = zjhost::register_host_class("Orv::BCURVE", "Orv::RM_entity");
OM::ClassId WireFrame::LineClassId = zjhost::register_host_class("Orv::WireFrame::Line", "Orv::RM_entity");
OM::AttributeId MRMGY::usageAttId = zjhost::attribute_id("Orv::MRMGY", "usage");
OM::AttributeId MRMGY::meshdirAttId = zjhost::attribute_id("Orv::MRMGY", "meshdir");
}  // namespace Orv

namespace {

struct ModelingStore {
  std::unordered_set<tag_t> drafting_sketches;
  std::unordered_map<tag_t, int> dim_behavior;
  std::unordered_map<tag_t, std::vector<tag_t>> dimensions;
  std::unordered_map<tag_t, tag_t> sketch_of;
  std::unordered_map<tag_t, std::vector<tag_t>> vertex_geometry;
};

ModelingStore& store() {
  static ModelingStore* s = new ModelingStore;
  return *s;
}

[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("modeling", [] { store() = ModelingStore{}; }), true);

template <class Map>
auto find_or(const Map& map, tag_t key, typename Map::mapped_type fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

bool Orv::Sketch::IsDraftingSketch(tag_t sketch) {
  if (auto st = zjhost::enter("Orv::Sketch::IsDraftingSketch", sketch)) return *st != 0;
  return store().drafting_sketches.count(sketch) != 0;
}

void Orv::Sketch::SetAndPropagateSleepState(tag_t object, bool sleeping) {
  zjhost::enter_j("Orv::Sketch::SetAndPropagateSleepState", object, sleeping);
}

void SKET_set_ref_bit_state(tag_t curve, logical on) { zjhost::enter_j("SKET_set_ref_bit_state", curve, on); }

tag_t SKET_ask_sketch_of_anything(tag_t object) {
  if (zjhost::enter("SKET_ask_sketch_of_anything", object)) return NULL_TAG;
  return find_or(store().sketch_of, object, NULL_TAG);
}

int sket_ask_dim_display_behavior(tag_t sketch) {
  if (auto st = zjhost::enter("sket_ask_dim_display_behavior", sketch)) return *st;
  return find_or(store().dim_behavior, sketch, 0);
}

void sket_set_dim_display_behavior(tag_t sketch, int behavior) {
  if (zjhost::enter_j("sket_set_dim_display_behavior", sketch, behavior)) return;
  store().dim_behavior[sketch] = behavior;
}

void ES_read_sketch_dim_members(tag_t sketch, int* count, tag_t** dimensions) {
  if (zjhost::enter("ES_read_sketch_dim_members", sketch, static_cast<const void*>(count),
                    static_cast<const void*>(dimensions)))
    return;
  if (count == nullptr || dimensions == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_read_sketch_dim_members: null output");
    return;
  }
  *count = 0;
  *dimensions = nullptr;
  auto it = store().dimensions.find(sketch);
  if (it == store().dimensions.end() || it->second.empty()) return;
  auto* out = static_cast<tag_t*>(SM_alloc(it->second.size() * sizeof(tag_t)));
  if (out == nullptr) return;
  std::copy(it->second.begin(), it->second.end(), out);
  *count = static_cast<int>(it->second.size());
  *dimensions = out;
}

int CS2_ask_geom_blcount_of_vertex(tag_t vertex) {
  if (auto st = zjhost::enter("CS2_ask_geom_blcount_of_vertex", vertex)) return *st;
  auto it = store().vertex_geometry.find(vertex);
  return it == store().vertex_geometry.end() ? 0 : static_cast<int>(it->second.size());
}

tag_t CS2_ask_geom_blink_of_vertex(tag_t vertex, int n) {
  if (zjhost::enter("CS2_ask_geom_blink_of_vertex", vertex, n)) return NULL_TAG;
  auto it = store().vertex_geometry.find(vertex);
  if (it == store().vertex_geometry.end() || n < 1 || static_cast<std::size_t>(n) > it->second.size())
    return NULL_TAG;
  return it->second[static_cast<std::size_t>(n) - 1];
}

void CS2_remove_vertex(tag_t vertex) {
  if (zjhost::enter_j("CS2_remove_vertex", vertex)) return;
  if (zjhost::rm::find_entity(vertex) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "CS2_remove_vertex: tag %u is no entity", vertex);
    return;
  }
  store().vertex_geometry.erase(vertex);
  zjhost::rm::delete_entity(vertex);
}

void UDOBJ_convert_pre_v102_ge(tag_t object) { zjhost::enter_j("UDOBJ_convert_pre_v102_ge", object); }
void UDOBJ_convert_ge_to_udo(tag_t object) { zjhost::enter_j("UDOBJ_convert_ge_to_udo", object); }
void ES_convert_group_v10_4(tag_t group) { zjhost::enter_j("ES_convert_group_v10_4", group); }
void ES_move_layer_0_group(tag_t group) { zjhost::enter_j("ES_move_layer_0_group", group); }
void GROUP_clean_group_member(tag_t group) { zjhost::enter_j("GROUP_clean_group_member", group); }
void ES_fix_conic_subtype(tag_t conic) { zjhost::enter_j("ES_fix_conic_subtype", conic); }
void MATRIX_ortho_normalize_single(tag_t matrix, int version) {
  zjhost::enter_j("MATRIX_ortho_normalize_single", matrix, version);
}

namespace zjhost::modeling {

void set_drafting_sketch(tag_t sketch, bool on) {
  if (on)
    store().drafting_sketches.insert(sketch);
  else
    store().drafting_sketches.erase(sketch);
}
void set_sketch_dimensions(tag_t sketch, std::vector<tag_t> dimensions) {
  store().dimensions[sketch] = std::move(dimensions);
}
void set_sketch_of(tag_t object, tag_t sketch) { store().sketch_of[object] = sketch; }
void set_vertex_geometry(tag_t vertex, std::vector<tag_t> geometry) {
  store().vertex_geometry[vertex] = std::move(geometry);
}

}  // namespace zjhost::modeling
