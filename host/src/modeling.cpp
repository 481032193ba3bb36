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

// ---------------------------------------------------------------------------
// Part merge: concept-model part flags, feature records and boundary references,
// solids, sketches, groups
// ---------------------------------------------------------------------------
#include <map>

#include "zjhost/part.h"

namespace {
using zjhost::recorded_answer;
struct CmPart {
  bool no_history = false;
  bool rebuild = false;
  std::vector<tag_t> frecs;
  std::vector<tag_t> brefs;
};
struct MergeModeling {
  std::map<tag_t, tag_t> cm_of_part;
  std::map<tag_t, CmPart> cm_parts;
  tag_t current_cm = NULL_TAG;
  std::map<tag_t, std::vector<tag_t>> group_members;
  std::map<tag_t, int> sketch_types;
};
MergeModeling& mm() {
  static MergeModeling* m = new MergeModeling;
  return *m;
}
[[maybe_unused]] const bool kMergeModelingRegistered =
    (zjhost::register_reset_hook("modeling merge", [] { mm() = MergeModeling{}; }), true);
Orv::OM::ClassId cm_part_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("Orv::CM_part", "Orv::OM::TaggedObject");
  return id;
}
CmPart* need_cm(const char* fn, tag_t cm_part) {
  auto it = mm().cm_parts.find(cm_part);
  if (it != mm().cm_parts.end()) return &it->second;
  zjhost::misuse(zjhost::kStrictBadArgument, "%s: %u is no concept-model part", fn, cm_part);
  return nullptr;
}
}  // namespace

tag_t CM_ask_cm_part(tag_t part) {
  if (auto st = zjhost::enter("CM_ask_cm_part", part)) return NULL_TAG;
  auto& m = mm().cm_of_part;
  auto it = m.find(part);
  if (it != m.end()) return it->second;
  tag_t cm = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cm_part_class());
  m[part] = cm;
  mm().cm_parts[cm];
  return cm;
}
logical CM_part_ask_no_history(tag_t cm_part) {
  if (auto st = zjhost::enter("CM_part_ask_no_history", cm_part)) return *st != 0;
  CmPart* c = need_cm("CM_part_ask_no_history", cm_part);
  return c != nullptr && c->no_history;
}
void CM_part_set_no_history(tag_t cm_part, logical on) {
  if (zjhost::enter_j("CM_part_set_no_history", cm_part, static_cast<bool>(on))) return;
  if (CmPart* c = need_cm("CM_part_set_no_history", cm_part)) c->no_history = on;
}
logical CM_part_ask_rebuild_flag(tag_t cm_part) {
  CmPart* c = need_cm("CM_part_ask_rebuild_flag", cm_part);
  return c != nullptr && c->rebuild;
}
void CM_part_set_rebuild_flag(tag_t cm_part, logical on) {
  if (zjhost::enter_j("CM_part_set_rebuild_flag", cm_part, static_cast<bool>(on))) return;
  if (CmPart* c = need_cm("CM_part_set_rebuild_flag", cm_part)) c->rebuild = on;
}
void CM_part_rebuild_history_free(tag_t cm_part) { zjhost::enter_j("CM_part_rebuild_history_free", cm_part); }
tag_t CM__set_current_part_ptr(tag_t cm_part) {
  if (zjhost::enter_j("CM__set_current_part_ptr", cm_part)) return NULL_TAG;
  return std::exchange(mm().current_cm, cm_part);
}
tag_t CM__ask_current_part_ptr() { return mm().current_cm; }
tag_t CM_import_part(tag_t target_cm, tag_t source_cm, OM_tag_int_map_t map) {
  long long root = recorded_answer("CM_import_part", 0, target_cm, source_cm, OM_tag_int_map_size(map));
  CmPart* t = need_cm("CM_import_part", target_cm);
  CmPart* s = need_cm("CM_import_part", source_cm);
  if (t != nullptr && s != nullptr && t != s) {
    t->frecs.insert(t->frecs.end(), s->frecs.begin(), s->frecs.end());
    t->brefs.insert(t->brefs.end(), s->brefs.begin(), s->brefs.end());
    s->frecs.clear();
    s->brefs.clear();
  }
  return static_cast<tag_t>(root);
}
Orv::CM_iterator Orv::CM_feature_record_iteratorFactory::object(tag_t cm_part) {
  zjhost::enter("CM_feature_record_iteratorFactory::object", cm_part);
  CmPart* c = need_cm("CM_feature_record_iteratorFactory::object", cm_part);
  return CM_iterator(c == nullptr ? std::vector<tag_t>{} : c->frecs);
}
Orv::CM_iterator Orv::CM_object_iteratorFactory::object(tag_t cm_part, const char* kind) {
  zjhost::enter("CM_object_iteratorFactory::object", cm_part, kind);
  CmPart* c = need_cm("CM_object_iteratorFactory::object", cm_part);
  return CM_iterator(c == nullptr ? std::vector<tag_t>{} : c->brefs);
}
void Orv::CM_part::ConvertDataToHistory(tag_t cm_part, const std::vector<tag_t>& frecs,
                                        const std::vector<tag_t>& brefs) {
  if (zjhost::enter_j("Orv::CM_part::ConvertDataToHistory", cm_part, static_cast<int>(frecs.size()),
                      static_cast<int>(brefs.size())))
    return;
  CmPart* c = need_cm("Orv::CM_part::ConvertDataToHistory", cm_part);
  for (long long b; c != nullptr && (b = zjhost::answers().pop_int("ConvertDataToHistory.new_bref", 0)) != 0;)
    c->brefs.push_back(static_cast<tag_t>(b));
}

tag_t BREF_ask_zjeid_of_bref(tag_t bref) {
  return static_cast<tag_t>(recorded_answer("BREF_ask_zjeid_of_bref", bref, bref));
}
// A body has a boundary reference unless a test queues 0 (the answer's default is the body's tag).
tag_t BREF_ask_bref_of_eidbody(tag_t body) {
  return static_cast<tag_t>(recorded_answer("BREF_ask_bref_of_eidbody", body, body));
}
tag_t BREF_ask_root_frec_of_bref(tag_t bref) {
  return static_cast<tag_t>(recorded_answer("BREF_ask_root_frec_of_bref", 0, bref));
}
logical SUP_is_feature_suppressed(tag_t frec) { return recorded_answer("SUP_is_feature_suppressed", 0, frec) != 0; }
logical xform_is_bref_scalable(tag_t bref) { return recorded_answer("xform_is_bref_scalable", 1, bref) != 0; }
logical cm_zj_solid(tag_t body) { return recorded_answer("cm_zj_solid", 1, body) != 0; }
void ui_add_cmod_data(tag_t body, int* status) {
  long long s = recorded_answer("ui_add_cmod_data", 0, body);
  if (status != nullptr) *status = static_cast<int>(s);
}
tag_t frec_by_eid(tag_t entity) { return static_cast<tag_t>(recorded_answer("frec_by_eid", 0, entity)); }
logical FREC_in_frec_copy_mode() { return recorded_answer("FREC_in_frec_copy_mode", 0) != 0; }
logical SX_is_special_solid_object(tag_t body) { return recorded_answer("SX_is_special_solid_object", 0, body) != 0; }
void ES_solid_set_body_id(tag_t body, int id) { zjhost::enter_j("ES_solid_set_body_id", body, id); }

int SKET_is_a_member_view_sketch(tag_t sketch) {
  return static_cast<int>(recorded_answer("SKET_is_a_member_view_sketch", 0, sketch));
}
tag_t SKET_ask_drawing(tag_t sketch) { return static_cast<tag_t>(recorded_answer("SKET_ask_drawing", 0, sketch)); }
void SKET_create_and_attach_datums(int count, const tag_t* sketches, tag_t frec, logical member_view) {
  std::string list;
  for (int i = 0; i < count && sketches != nullptr; ++i) list += (i ? " " : "") + std::to_string(sketches[i]);
  zjhost::enter_j("SKET_create_and_attach_datums", count, list, frec, static_cast<bool>(member_view));
}
tag_t SKET_ask_parent_sketch(tag_t member) {
  return static_cast<tag_t>(recorded_answer("SKET_ask_parent_sketch", 0, member));
}
int SKET_rename_sketch(tag_t sketch, const char* name) {
  long long r = recorded_answer("SKET_rename_sketch", 0, sketch, name);
  if (r == 0 && name != nullptr) Orv::OM::UserObjectName::Set(sketch, name);
  return static_cast<int>(r);
}
int SKET_ask_sketch_type(tag_t sketch) {
  if (auto st = zjhost::enter("SKET_ask_sketch_type", sketch)) return *st;
  auto it = mm().sketch_types.find(sketch);
  return it == mm().sketch_types.end() ? 0 : it->second;
}
void ES_find_sketch_of_member(tag_t member, int* count, tag_t** sketches) {
  *count = 0;
  *sketches = nullptr;
  if (zjhost::enter("ES_find_sketch_of_member", member)) return;
  tag_t s = SKET_ask_sketch_of_anything(member);
  if (s == NULL_TAG) return;
  *sketches = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
  (*sketches)[0] = s;
  *count = 1;
}

tag_t ES_create_group(tag_t part) {
  if (zjhost::enter_j("ES_create_group", part)) return NULL_TAG;
  tag_t g = zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_GROUP, 0);
  mm().group_members[g];
  return g;
}
void GROUP_add_member_without_refresh(tag_t group, tag_t member) {
  if (zjhost::enter("GROUP_add_member_without_refresh", group, member)) return;
  mm().group_members[group].push_back(member);
}
void GROUP_refresh_group_and_owner_in_partnav(tag_t group) {
  zjhost::enter_j("GROUP_refresh_group_and_owner_in_partnav", group);
}
void at019(const tag_t* entity, const tag_t* group) { zjhost::enter_j("at019", entity, group); }
void at020(const tag_t* entity, const char* name) { zjhost::enter_j("at020", entity, name); }

namespace zjhost::modeling {
void add_feature_record(tag_t part, tag_t frec) { mm().cm_parts[CM_ask_cm_part(part)].frecs.push_back(frec); }
void add_boundary_reference(tag_t part, tag_t bref) { mm().cm_parts[CM_ask_cm_part(part)].brefs.push_back(bref); }
std::vector<tag_t> group_members(tag_t group) {
  auto it = mm().group_members.find(group);
  return it == mm().group_members.end() ? std::vector<tag_t>{} : it->second;
}
void set_sketch_type(tag_t sketch, int type) { mm().sketch_types[sketch] = type; }
}  // namespace zjhost::modeling
