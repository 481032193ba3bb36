// Modeling services of the host stand-in: sketches, sketch vertices, user-defined
// objects, groups and geometry entities.
#include "zjhost/modeling.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
// These initialisers run during static initialisation, so each class id exists once this unit's
// dynamic initialisers have run. Code that reads them from another unit's static initialiser
// cannot count on that order.
OM::ClassId ARCClassId = zjhost::register_host_class("Orv::ARC", "Orv::RM_entity");
OM::ClassId BCURVEClassId = zjhost::register_host_class("Orv::BCURVE", "Orv::RM_entity");
OM::ClassId WireFrame::LineClassId = zjhost::register_host_class("Orv::WireFrame::Line", "Orv::RM_entity");
OM::AttributeId MRMGY::usageAttId = zjhost::attribute_id("Orv::MRMGY", "usage");
OM::AttributeId MRMGY::meshdirAttId = zjhost::attribute_id("Orv::MRMGY", "meshdir");
}  // namespace Orv

namespace {

// Tables keyed by tag. A missing key is a normal state with a meaning of its own: not a drafting
// sketch, display behaviour 0, no dimensions, no owning sketch, or no geometry on the vertex.
struct ModelingStore {
  std::unordered_set<tag_t> drafting_sketches;
  std::unordered_map<tag_t, int> dim_behavior;
  std::unordered_map<tag_t, std::vector<tag_t>> dimensions;
  std::unordered_map<tag_t, tag_t> sketch_of;
  std::unordered_map<tag_t, std::vector<tag_t>> vertex_geometry;
};

// The store is built on first use and never deleted. That makes it usable from static initialisers
// in any order and keeps it alive while other statics are destroyed at exit.
ModelingStore& store() {
  static ModelingStore* s = new ModelingStore;
  return *s;
}

// The comma expression discards the registration's result and yields true, which lets the hook be
// registered from an initialiser. The reset assigns a fresh value to the same object, so
// references from store() stay valid, but iterators and pointers into the tables do not.
[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("modeling", [] { store() = ModelingStore{}; }), true);

// Looks up without inserting, unlike operator[], so a query leaves the table unchanged. The value
// is returned by copy.
template <class Map>
auto find_or(const Map& map, tag_t key, typename Map::mapped_type fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

// When enter returns a value, that value is the answer and the store is not consulted; otherwise
// membership in the set decides. Most queries here follow this pattern.
bool Orv::Sketch::IsDraftingSketch(tag_t sketch) {
  if (auto st = zjhost::enter("Orv::Sketch::IsDraftingSketch", sketch)) return *st != 0;
  return store().drafting_sketches.count(sketch) != 0;
}

void Orv::Sketch::SetAndPropagateSleepState(tag_t object, bool sleeping) {
  zjhost::enter_j("Orv::Sketch::SetAndPropagateSleepState", object, sleeping);
}

void SKET_set_ref_bit_state(tag_t curve, logical on) { zjhost::enter_j("SKET_set_ref_bit_state", curve, on); }

// A value from enter is not used as the tag here: its mere presence makes the result NULL_TAG.
// Without one, an object that has no row also gives NULL_TAG, so callers cannot tell the two cases
// apart.
tag_t SKET_ask_sketch_of_anything(tag_t object) {
  if (zjhost::enter("SKET_ask_sketch_of_anything", object)) return NULL_TAG;
  return find_or(store().sketch_of, object, NULL_TAG);
}

int sket_ask_dim_display_behavior(tag_t sketch) {
  if (auto st = zjhost::enter("sket_ask_dim_display_behavior", sketch)) return *st;
  return find_or(store().dim_behavior, sketch, 0);
}

// A value from enter_j suppresses the write, so the previously stored behaviour stays in force.
// Without one, the new behaviour replaces the old.
void sket_set_dim_display_behavior(tag_t sketch, int behavior) {
  if (zjhost::enter_j("sket_set_dim_display_behavior", sketch, behavior)) return;
  store().dim_behavior[sketch] = behavior;
}

// Hands the caller a newly allocated copy of the sketch's dimension tags, so changing the array
// does not affect the store. Three dimensions give an SM_alloc block of 3 * sizeof(tag_t) and a
// count of 3. No pointer to the block is kept here.
void ES_read_sketch_dim_members(tag_t sketch, int* count, tag_t** dimensions) {
  // Leaving at this point does not write the outputs, so a caller must initialise count and
  // dimensions itself if it reads them afterwards.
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
  // An empty list is treated like a missing one, which avoids a zero-byte allocation and leaves
  // the caller with count 0 and a null array.
  if (it == store().dimensions.end() || it->second.empty()) return;
  auto* out = static_cast<tag_t*>(SM_alloc(it->second.size() * sizeof(tag_t)));
  // The outputs already hold 0 and null here, so a failed allocation looks like a sketch without
  // dimensions. Count is raised only after the copy is complete.
  if (out == nullptr) return;
  std::copy(it->second.begin(), it->second.end(), out);
  *count = static_cast<int>(it->second.size());
  *dimensions = out;
}

// Gives the upper bound for the index that CS2_ask_geom_blink_of_vertex accepts; a vertex with no
// row counts as 0.
int CS2_ask_geom_blcount_of_vertex(tag_t vertex) {
  if (auto st = zjhost::enter("CS2_ask_geom_blcount_of_vertex", vertex)) return *st;
  auto it = store().vertex_geometry.find(vertex);
  return it == store().vertex_geometry.end() ? 0 : static_cast<int>(it->second.size());
}

// The index n is 1-based. With geometry {40, 41}, n = 1 gives 40, n = 2 gives 41, and 0 or 3 gives
// NULL_TAG.
tag_t CS2_ask_geom_blink_of_vertex(tag_t vertex, int n) {
  if (zjhost::enter("CS2_ask_geom_blink_of_vertex", vertex, n)) return NULL_TAG;
  auto it = store().vertex_geometry.find(vertex);
  // The n < 1 test must stay: 0 would pass the size comparison, and subtracting 1 from an unsigned
  // 0 would wrap to a huge index.
  if (it == store().vertex_geometry.end() || n < 1 || static_cast<std::size_t>(n) > it->second.size())
    return NULL_TAG;
  return it->second[static_cast<std::size_t>(n) - 1];
}

void CS2_remove_vertex(tag_t vertex) {
  if (zjhost::enter_j("CS2_remove_vertex", vertex)) return;
  // The entity is checked before anything is changed, so an unknown tag is reported and its
  // geometry row, if it has one, is left in place.
  if (zjhost::rm::find_entity(vertex) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "CS2_remove_vertex: tag %u is no entity", vertex);
    return;
  }
  // The row goes together with the entity; if it stayed, the count and index queries would still
  // answer for the deleted vertex.
  store().vertex_geometry.erase(vertex);
  zjhost::rm::delete_entity(vertex);
}

// This conversion and the ones that follow pass their arguments to enter_j and change no table in
// this file, so later queries here give the same answers as before.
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

// Both branches can be repeated without harm: the set ignores a second insert, and erasing an
// absent sketch does nothing.
void set_drafting_sketch(tag_t sketch, bool on) {
  if (on)
    store().drafting_sketches.insert(sketch);
  else
    store().drafting_sketches.erase(sketch);
}
// Replaces the whole list instead of adding to it. The vector is taken by value and moved in, so a
// caller can pass a temporary without a second copy.
void set_sketch_dimensions(tag_t sketch, std::vector<tag_t> dimensions) {
  store().dimensions[sketch] = std::move(dimensions);
}
// Storing NULL_TAG has the same effect on SKET_ask_sketch_of_anything as having no row at all.
void set_sketch_of(tag_t object, tag_t sketch) { store().sketch_of[object] = sketch; }
// The order of the vector fixes the numbering seen by CS2_ask_geom_blink_of_vertex: element 0
// becomes n = 1.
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
// Merge state for one concept-model part, held beside the Orv::CM_part object and not inside it.
// The lists here are separate from features_ and body_refs_ of that object, and a change to one
// set does not reach the other.
struct CmPart {
  bool no_history = false;
  bool rebuild = false;
  std::vector<tag_t> frecs;
  std::vector<tag_t> brefs;
};
// cm_of_part leads from a part tag to its concept-model tag, and cm_parts leads from that tag to
// the state. CM_ask_cm_part fills both together. The maps are node-based, so a pointer to one
// entry survives inserting others.
struct MergeModeling {
  std::map<tag_t, tag_t> cm_of_part;
  std::map<tag_t, CmPart> cm_parts;
  // The value CM__set_current_part_ptr last stored; NULL_TAG means that no part is current.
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
// Finds the state or reports misuse under the caller's name and returns null, so each caller must
// handle null. The pointer refers into the map and becomes invalid when the reset hook replaces
// the store.
CmPart* need_cm(const char* fn, tag_t cm_part) {
  auto it = mm().cm_parts.find(cm_part);
  if (it != mm().cm_parts.end()) return &it->second;
  zjhost::misuse(zjhost::kStrictBadArgument, "%s: %u is no concept-model part", fn, cm_part);
  return nullptr;
}
}  // namespace

// Creates the concept-model part on the first request and returns the same tag for that part
// afterwards. Asking for part 10 twice therefore makes one object, not two.
tag_t CM_ask_cm_part(tag_t part) {
  if (auto st = zjhost::enter("CM_ask_cm_part", part)) return NULL_TAG;
  auto& m = mm().cm_of_part;
  auto it = m.find(part);
  if (it != m.end()) return it->second;
  tag_t cm = zjhost::adopt_object(std::make_unique<Orv::CM_part>(), cm_part_class());
  m[part] = cm;
  // The bare subscript is there for its side effect: it inserts a default entry, without which
  // need_cm would reject the tag just created.
  mm().cm_parts[cm];
  return cm;
}
// A tag without an entry is reported by need_cm and then reads as false, so false alone does not
// prove that the part keeps a history.
logical CM_part_ask_no_history(tag_t cm_part) {
  if (auto st = zjhost::enter("CM_part_ask_no_history", cm_part)) return *st != 0;
  CmPart* c = need_cm("CM_part_ask_no_history", cm_part);
  return c != nullptr && c->no_history;
}
void CM_part_set_no_history(tag_t cm_part, logical on) {
  if (zjhost::enter_j("CM_part_set_no_history", cm_part, static_cast<bool>(on))) return;
  if (CmPart* c = need_cm("CM_part_set_no_history", cm_part)) c->no_history = on;
}
// This query does not go through enter, so the stored flag is its sole source. An unknown tag is
// reported and reads as false.
logical CM_part_ask_rebuild_flag(tag_t cm_part) {
  CmPart* c = need_cm("CM_part_ask_rebuild_flag", cm_part);
  return c != nullptr && c->rebuild;
}
void CM_part_set_rebuild_flag(tag_t cm_part, logical on) {
  if (zjhost::enter_j("CM_part_set_rebuild_flag", cm_part, static_cast<bool>(on))) return;
  if (CmPart* c = need_cm("CM_part_set_rebuild_flag", cm_part)) c->rebuild = on;
}
void CM_part_rebuild_history_free(tag_t cm_part) { zjhost::enter_j("CM_part_rebuild_history_free", cm_part); }
// Returns the part that was current before, which lets a caller restore it later by passing that
// value back. The new tag is not looked up in cm_parts, and NULL_TAG is accepted to clear the
// setting.
tag_t CM__set_current_part_ptr(tag_t cm_part) {
  if (zjhost::enter_j("CM__set_current_part_ptr", cm_part)) return NULL_TAG;
  return std::exchange(mm().current_cm, cm_part);
}
tag_t CM__ask_current_part_ptr() { return mm().current_cm; }
// Moves the feature records and boundary references of the source to the end of the target's
// lists. A target {1, 2} and a source {3} become {1, 2, 3} and empty. The map contributes just its
// size to the call, and the returned root comes from recorded_answer whether or not anything was
// moved.
tag_t CM_import_part(tag_t target_cm, tag_t source_cm, OM_tag_int_map_t map) {
  long long root = recorded_answer("CM_import_part", 0, target_cm, source_cm, OM_tag_int_map_size(map));
  // Both lookups are made before either result is tested, so two bad tags give two reports instead
  // of one.
  CmPart* t = need_cm("CM_import_part", target_cm);
  CmPart* s = need_cm("CM_import_part", source_cm);
  // The t != s test protects an import of a part into itself: inserting a vector's own range into
  // it is undefined behaviour, and the clear that follows would empty the part.
  if (t != nullptr && s != nullptr && t != s) {
    t->frecs.insert(t->frecs.end(), s->frecs.begin(), s->frecs.end());
    t->brefs.insert(t->brefs.end(), s->brefs.begin(), s->brefs.end());
    s->frecs.clear();
    s->brefs.clear();
  }
  return static_cast<tag_t>(root);
}
// The result of enter is ignored, so the stored list is used in either case. The conditional
// expression makes a copy of that list, so the iterator is built from a snapshot; an unknown part
// gives an empty one.
Orv::CM_iterator Orv::CM_feature_record_iteratorFactory::object(tag_t cm_part) {
  zjhost::enter("CM_feature_record_iteratorFactory::object", cm_part);
  CmPart* c = need_cm("CM_feature_record_iteratorFactory::object", cm_part);
  return CM_iterator(c == nullptr ? std::vector<tag_t>{} : c->frecs);
}
// The kind is passed to enter but does not filter anything: the iterator receives the part's whole
// boundary-reference list.
Orv::CM_iterator Orv::CM_object_iteratorFactory::object(tag_t cm_part, const char* kind) {
  zjhost::enter("CM_object_iteratorFactory::object", cm_part, kind);
  CmPart* c = need_cm("CM_object_iteratorFactory::object", cm_part);
  return CM_iterator(c == nullptr ? std::vector<tag_t>{} : c->brefs);
}
// The two input lists contribute their sizes to the call and nothing else; their tags are not
// stored. The boundary references added to the part come from the queued answers.
void Orv::CM_part::ConvertDataToHistory(tag_t cm_part, const std::vector<tag_t>& frecs,
                                        const std::vector<tag_t>& brefs) {
  if (zjhost::enter_j("Orv::CM_part::ConvertDataToHistory", cm_part, static_cast<int>(frecs.size()),
                      static_cast<int>(brefs.size())))
    return;
  CmPart* c = need_cm("Orv::CM_part::ConvertDataToHistory", cm_part);
  // Takes answers until one is 0, which is also the fallback value. Queued answers 7 and 8 add two
  // references, and the next pop ends the loop. The null test comes first, so an unknown part
  // consumes no answers.
  for (long long b; c != nullptr && (b = zjhost::answers().pop_int("ConvertDataToHistory.new_bref", 0)) != 0;)
    c->brefs.push_back(static_cast<tag_t>(b));
}

// The default answer is the tag passed in, so a boundary reference maps to itself unless another
// answer is recorded.
tag_t BREF_ask_zjeid_of_bref(tag_t bref) {
  return static_cast<tag_t>(recorded_answer("BREF_ask_zjeid_of_bref", bref, bref));
}
// A body has a boundary reference unless a test queues 0 (the answer's default is the body's tag).
tag_t BREF_ask_bref_of_eidbody(tag_t body) {
  return static_cast<tag_t>(recorded_answer("BREF_ask_bref_of_eidbody", body, body));
}
// The default of 0 means no root feature record, in contrast to the two lookups above, which
// default to their argument.
tag_t BREF_ask_root_frec_of_bref(tag_t bref) {
  return static_cast<tag_t>(recorded_answer("BREF_ask_root_frec_of_bref", 0, bref));
}
logical SUP_is_feature_suppressed(tag_t frec) { return recorded_answer("SUP_is_feature_suppressed", 0, frec) != 0; }
// The default is 1, so a boundary reference counts as scalable until an answer says otherwise; the
// suppression query above defaults to 0.
logical xform_is_bref_scalable(tag_t bref) { return recorded_answer("xform_is_bref_scalable", 1, bref) != 0; }
logical cm_zj_solid(tag_t body) { return recorded_answer("cm_zj_solid", 1, body) != 0; }
// The answer is fetched before status is tested, so a caller that passes null still uses up an
// answer.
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
// The tags are joined with spaces so that the array travels as one text argument: tags 5 and 9
// become "5 9". A null array gives an empty text, while count is still passed as received.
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
  // The name is set just when the answer is 0. A nonzero result leaves the old name in place and
  // is returned to the caller.
  if (r == 0 && name != nullptr) Orv::OM::UserObjectName::Set(sketch, name);
  return static_cast<int>(r);
}
// A sketch whose type was not set gives 0, the same as one explicitly set to 0.
int SKET_ask_sketch_type(tag_t sketch) {
  if (auto st = zjhost::enter("SKET_ask_sketch_type", sketch)) return *st;
  auto it = mm().sketch_types.find(sketch);
  return it == mm().sketch_types.end() ? 0 : it->second;
}
// Returns at most one sketch, in an array from SM_alloc that is handed to the caller. Both output
// pointers must be non-null, because they are written first; that way each early return reports an
// empty result.
void ES_find_sketch_of_member(tag_t member, int* count, tag_t** sketches) {
  *count = 0;
  *sketches = nullptr;
  if (zjhost::enter("ES_find_sketch_of_member", member)) return;
  // The lookup goes through the public query, so a value from that function's own enter call also
  // ends in an empty result here.
  tag_t s = SKET_ask_sketch_of_anything(member);
  if (s == NULL_TAG) return;
  *sketches = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
  (*sketches)[0] = s;
  *count = 1;
}

// The part argument is converted by rm_part_of before the entity is created. The bare subscript
// then gives the new group an empty member row.
tag_t ES_create_group(tag_t part) {
  if (zjhost::enter_j("ES_create_group", part)) return NULL_TAG;
  tag_t g = zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_GROUP, 0);
  mm().group_members[g];
  return g;
}
// Members keep the order in which they were added, and adding one twice stores it twice. A group
// without a row gets one here, so the group need not come from ES_create_group.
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
// Goes through CM_ask_cm_part, so the first record added for a part also creates its concept-model
// part. The argument is the part's own tag, not the concept-model tag.
void add_feature_record(tag_t part, tag_t frec) { mm().cm_parts[CM_ask_cm_part(part)].frecs.push_back(frec); }
void add_boundary_reference(tag_t part, tag_t bref) { mm().cm_parts[CM_ask_cm_part(part)].brefs.push_back(bref); }
// Returns a copy, so the caller may add or clear members while walking the result.
std::vector<tag_t> group_members(tag_t group) {
  auto it = mm().group_members.find(group);
  return it == mm().group_members.end() ? std::vector<tag_t>{} : it->second;
}
void set_sketch_type(tag_t sketch, int type) { mm().sketch_types[sketch] = type; }
}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Concept model
// ---------------------------------------------------------------------------
namespace {

// Attributes of the concept-model classes that hold values; every other attribute
// of these classes is an object reference (type 4). All are optional.
struct TypedMember {
  // Class names are stored without the Orv:: prefix, which register_concept_classes adds; a
  // prefixed name here would end up with the prefix twice.
  const char* cls;
  const char* member;
  int om_type;
};
// Each class named here must also appear in kConceptClasses, since that list is what registers it.
// An attribute left out keeps the class default of an object reference.
constexpr TypedMember kValueMembers[] = {
    {"FEATURE_RECORD", "feature_tag", 9},  {"FEATURE_RECORD", "body_tag", 9},
    {"FEATURE_RECORD", "body_eid", 9},     {"FEATURE_RECORD", "type", 13},
    {"FEATURE_RECORD", "subtype", 2},      {"FEATURE_RECORD", "sign", 2},
    {"FEATURE_RECORD", "time_stamp", 3},   {"FEATURE_RECORD", "delete_flag", 0},
    {"FEATURE_RECORD", "face_reference_list", 17}, {"FEATURE_RECORD", "edge_reference_list", 17},
    {"FEATURE_RECORD", "instance_list", 17}, {"FEATURE_RECORD", "instance_set_list", 17},
    {"FEATURE_RECORD", "tool_body", 3},    {"FEATURE_RECORD", "face_index_is_tag", 0},
    {"FACE_REFERENCE", "face_index", 3},   {"FACE_REFERENCE", "zj_eid", 9},
    {"FACE_REFERENCE", "krnx_tag", 9},     {"FACE_REFERENCE", "face_number", 3},
    {"EDGE_REFERENCE", "face_index", 3},   {"EDGE_REFERENCE", "zj_eid", 9},
    {"EDGE_REFERENCE", "krnx_tag", 9},     {"EDGE_REFERENCE", "face_number", 3},
    {"TRANSFORM", "type", 3},              {"HIERARCHY", "name", 13},
    {"HIERARCHY", "subobject_list", 17},   {"HIERARCHY", "feature_list", 17},
    {"HIERARCHY", "face_number", 3},       {"PARM_CONSTRAINT", "type", 13},
    {"PARM_CONSTRAINT", "number_of_values", 3}, {"PARM_CONSTRAINT", "values", 6},
    {"PARM_CONSTRAINT", "face_reference_list", 17}, {"CM_matrix", "elements", 6},
    {"CM_part", "time_stamp", 3},          {"CM_part", "part_list", 17},
    {"CM_part", "body_tag_list", 17},      {"CM_part", "body_eid_list", 17},
    {"RECT_GROOVE_PARMS", "type", 3},      {"BALL_GROOVE_PARMS", "type", 3},
    {"U_GROOVE_PARMS", "type", 3},         {"RECT_SLOT_PARMS", "path_type", 2},
    {"BALL_SLOT_PARMS", "path_type", 2},   {"U_SLOT_PARMS", "path_type", 2},
    {"T_SLOT_PARMS", "path_type", 2},      {"DOVE_TAIL_SLOT_PARMS", "path_type", 2},
    {"BLEND_PARMS", "pick_count1", 2},     {"BLEND_PARMS", "pick_count2", 2},
    {"BLEND_PARMS", "parms_list", 17},     {"CHAMFER_PARMS", "pick_count1", 2},
    {"CHAMFER_PARMS", "pick_count2", 2},   {"CHAMFER_PARMS", "parms_list", 17},
    {"TAPER_PARMS", "parms_list", 17},     {"LINEAR_ISET_PARMS", "n", 3},
    {"LINEAR_ISET_PARMS", "m", 3},         {"CIRCULAR_ISET_PARMS", "n", 3},
    {"DIR_FACE_PARMS", "reverse_flag", 1},
};

constexpr const char* kConceptClasses[] = {
    "FEATURE_RECORD", "FACE_REFERENCE", "EDGE_REFERENCE", "BODY_REFERENCE", "TRANSFORM", "HIERARCHY",
    "PARM_CONSTRAINT", "CM_matrix", "CM_part", "BLOCK_PARMS", "CYLINDER_PARMS", "CONE_PARMS", "PRISM_PARMS",
    "SPHERE_PARMS", "SWEEP_PARMS", "TORUS_PARMS", "BOSS_PARMS", "SIMPLE_HOLE_PARMS", "CBORE_HOLE_PARMS",
    "CSUNK_HOLE_PARMS", "RECT_GROOVE_PARMS", "BALL_GROOVE_PARMS", "U_GROOVE_PARMS", "RECT_PAD_PARMS",
    "SWEPT_PAD_PARMS", "CYL_POCKET_PARMS", "RECT_POCKET_PARMS", "SWEPT_POCKET_PARMS", "RECT_SLOT_PARMS",
    "BALL_SLOT_PARMS", "U_SLOT_PARMS", "T_SLOT_PARMS", "DOVE_TAIL_SLOT_PARMS", "BLEND_PARMS", "CHAMFER_PARMS",
    "TAPER_PARMS", "LINEAR_ISET_PARMS", "CIRCULAR_ISET_PARMS", "INSTANCE_PARMS", "META_PARMS",
    "AXIS_TRAN_PARMS", "AXIS_ROTA_PARMS", "POINT_FACE_PARMS", "POINT_THRU_PARMS", "DIR_FACE_PARMS",
    "LENGTH_FACES_PARMS", "TRIM_LENGTH_PARMS",
};

// Registers the base before the classes that name it as parent, gives each class its default
// attribute type, and then sets the types of the listed attributes. CM_LIST is registered apart
// because it derives directly from TaggedObject and takes no reference default.
Orv::OM::ClassId register_concept_classes() {
  Orv::OM::ClassId base = zjhost::register_host_class("Orv::CM_object", "Orv::OM::TaggedObject");
  for (const char* name : kConceptClasses) {
    std::string full = std::string("Orv::") + name;
    zjhost::register_host_class(full, "Orv::CM_object");
    zjhost::set_class_attribute_defaults(full, 4);
  }
  zjhost::register_host_class("Orv::CM_LIST", "Orv::OM::TaggedObject");
  for (const TypedMember& m : kValueMembers) {
    std::string full = std::string("Orv::") + m.cls;
    // A deque does not move its elements on push_back, so earlier c_str() pointers stay valid as
    // names are added. A vector could relocate short strings and leave those pointers dangling.
    // Being static, the names also outlive this call.
    static std::deque<std::string> names;  // attribute cells keep the class name's address
    names.push_back(full);
    zjhost::set_attribute_type(zjhost::attribute_id(names.back().c_str(), m.member, true), m.om_type);
  }
  return base;
}
// Its initialiser is what triggers the registration. The two tables it reads are constexpr, so
// they are ready however early this runs.
const Orv::OM::ClassId kConceptBase = register_concept_classes();

// post_conv_ids is the input for CM_kernix_post_conv_actions and post_conv_answers collects what
// its callback returned. Setting new ids does not clear the answers; the reset hook empties both.
struct ConceptStore {
  std::vector<int> post_conv_ids;
  std::vector<int> post_conv_answers;
};
ConceptStore& concept() {
  static ConceptStore* s = new ConceptStore;
  return *s;
}
[[maybe_unused]] const bool kConceptRegistered =
    (zjhost::register_reset_hook("modeling-concept", [] { concept() = ConceptStore{}; }), true);

// Tags that no longer resolve to an object are skipped, so the result can be shorter than the
// input. The order of the rest is kept.
std::vector<Orv::OM::Object*> objects_of(const std::vector<tag_t>& tags) {
  std::vector<Orv::OM::Object*> out;
  for (tag_t t : tags)
    if (Orv::OM::Object* o = zjhost::object_of_tag(t)) out.push_back(o);
  return out;
}
// Removes every occurrence of the object's tag. It reads tag_ from the object, so an object must
// be taken off its lists before it is destroyed, not after.
void remove_tag(std::vector<tag_t>& tags, const Orv::OM::Object* object) {
  if (object == nullptr) return;
  tags.erase(std::remove(tags.begin(), tags.end(), object->tag_), tags.end());
}

// Creates the list on the first append and stores it through the caller's pointer. The kind
// matters only at that moment: a later append with another kind adds its value but leaves the
// list's kind unchanged. A null list address gives null.
Orv::CM_LIST* add_list_node(Orv::CM_LIST** list, int kind, long long value) {
  if (list == nullptr) return nullptr;
  if (*list == nullptr) {
    auto fresh = std::make_unique<Orv::CM_LIST>();
    fresh->kind = kind;
    // The raw pointer is taken before ownership moves to adopt_object, because the unique_ptr is
    // empty afterwards.
    Orv::CM_LIST* raw = fresh.get();
    zjhost::adopt_object(std::move(fresh), zjhost::class_id("Orv::CM_LIST"));
    *list = raw;
  }
  (*list)->nodes.push_back(value);
  return *list;
}

}  // namespace

Orv::CM_LIST::~CM_LIST() = default;
Orv::FEATURE_RECORD::~FEATURE_RECORD() = default;
Orv::CM_part::~CM_part() = default;

void Orv::CM_part::SetIsSorted(bool sorted) {
  if (zjhost::enter("Orv::CM_part::SetIsSorted", tag_, sorted)) return;
  sorted_ = sorted;
}
std::vector<Orv::FEATURE_RECORD*> Orv::CM_part::FeatureRecords() const {
  std::vector<FEATURE_RECORD*> out;
  // The cast is unchecked and relies on features_ holding tags of real FEATURE_RECORD objects,
  // which is what FREC_create_frec puts there.
  for (OM::Object* o : objects_of(features_)) out.push_back(static_cast<FEATURE_RECORD*>(o));
  return out;
}
std::vector<Orv::OM::Object*> Orv::CM_part::Objects() const { return objects_of(objects_); }
std::vector<Orv::OM::Object*> Orv::CM_part::BodyReferences() const { return objects_of(body_refs_); }
std::vector<Orv::OM::Object*> Orv::CM_part::FaceReferences() const { return objects_of(face_refs_); }
std::vector<Orv::OM::Object*> Orv::CM_part::EdgeReferences() const { return objects_of(edge_refs_); }
// Collects the body_tag of each feature record first and then the nodes of the part's
// body_tag_list. Records with 11 and 12 and a list {12, 13} give 11, 12, 12, 13, since duplicates
// are kept. An attribute that is absent or holds another type is skipped silently.
std::vector<int> Orv::CM_part::KernixTags() const {
  std::vector<int> out;
  static const OM::AttributeId body_tag = zjhost::attribute_id("Orv::FEATURE_RECORD", "body_tag", true);
  static const OM::AttributeId body_tags = zjhost::attribute_id("Orv::CM_part", "body_tag_list", true);
  for (FEATURE_RECORD* f : FeatureRecords()) {
    auto it = f->attributes_.find(body_tag.id);
    if (it != f->attributes_.end())
      if (auto* v = std::get_if<int>(&it->second)) out.push_back(*v);
  }
  auto it = attributes_.find(body_tags.id);
  if (it != attributes_.end())
    if (auto* p = std::get_if<void*>(&it->second))
      if (auto* list = dynamic_cast<CM_LIST*>(zjhost::object_of_tag(zjhost::tag_of_pointer(*p))))
        for (long long v : list->nodes) out.push_back(static_cast<int>(v));
  return out;
}
// Takes the record off the part's list but does not destroy it. The result of enter_j is ignored,
// so the removal happens either way, and a null record changes nothing. The four removers below
// work alike on their own lists.
void Orv::CM_part::RemoveFeatureRecord(FEATURE_RECORD* frec) {
  zjhost::enter_j("Orv::CM_part::RemoveFeatureRecord", tag_, frec ? frec->tag_ : 0u);
  remove_tag(features_, frec);
}
void Orv::CM_part::RemoveObject(OM::Object* object) {
  zjhost::enter_j("Orv::CM_part::RemoveObject", tag_, object ? object->tag_ : 0u);
  remove_tag(objects_, object);
}
void Orv::CM_part::RemoveBodyReference(OM::Object* object) {
  zjhost::enter_j("Orv::CM_part::RemoveBodyReference", tag_, object ? object->tag_ : 0u);
  remove_tag(body_refs_, object);
}
void Orv::CM_part::RemoveFaceReference(OM::Object* object) {
  zjhost::enter_j("Orv::CM_part::RemoveFaceReference", tag_, object ? object->tag_ : 0u);
  remove_tag(face_refs_, object);
}
void Orv::CM_part::RemoveEdgeReference(OM::Object* object) {
  zjhost::enter_j("Orv::CM_part::RemoveEdgeReference", tag_, object ? object->tag_ : 0u);
  remove_tag(edge_refs_, object);
}
// Passes the value to enter_j without changing the part; the feature list keeps its length.
void Orv::CM_part::ResetFeatureCount(int value) { zjhost::enter_j("Orv::CM_part::ResetFeatureCount", tag_, value); }
void Orv::CM_part::ResetTimeStamp(int value) { zjhost::enter_j("Orv::CM_part::ResetTimeStamp", tag_, value); }

// Takes the name without the Orv:: prefix. A null name gives 0, the value CM_create_object treats
// as no class.
Orv::OM::ClassId Orv::CM_ask_class_id(const char* name) {
  return name == nullptr ? 0 : zjhost::class_id(std::string("Orv::") + name);
}

Orv::CM_part* CM__ask_part_ptr_of_tag(tag_t cm_part) {
  if (zjhost::enter("CM__ask_part_ptr_of_tag", cm_part)) return nullptr;
  // The checked cast gives null both for a tag without an object and for an object of another C++
  // type, including one that CM_create_object made under the class name CM_part.
  return dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(cm_part));
}

Orv::FEATURE_RECORD* FREC_create_frec(Orv::CM_part* cm_part) {
  if (zjhost::enter("FREC_create_frec", cm_part ? cm_part->tag_ : 0u)) return nullptr;
  auto frec = std::make_unique<Orv::FEATURE_RECORD>();
  Orv::FEATURE_RECORD* raw = frec.get();
  tag_t tag = zjhost::adopt_object(std::move(frec), zjhost::class_id("Orv::FEATURE_RECORD"));
  // The part holds the tag, not the pointer, so a record deleted later drops out of FeatureRecords
  // instead of dangling. With a null part the record is still created but belongs to no list.
  if (cm_part != nullptr) cm_part->features_.push_back(tag);
  return raw;
}

// The new object is a plain TaggedObject whose concept class is carried by its class id, not by
// its C++ type. For this reason a FEATURE_RECORD made here must stay out of features_, where
// FeatureRecords would cast it; it goes to objects_.
Orv::OM::Object* CM_create_object(Orv::CM_part* cm_part, const char* class_name) {
  if (zjhost::enter("CM_create_object", cm_part ? cm_part->tag_ : 0u, class_name)) return nullptr;
  Orv::OM::ClassId cls = Orv::CM_ask_class_id(class_name);
  // A null class name also ends here, because its class id is 0, so the std::string built from
  // class_name further down does not receive null.
  if (cls == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CM_create_object: no concept-model class %s",
                   class_name ? class_name : "(null)");
    return nullptr;
  }
  auto object = std::make_unique<Orv::OM::TaggedObject>();
  Orv::OM::Object* raw = object.get();
  tag_t tag = zjhost::adopt_object(std::move(object), cls);
  if (cm_part != nullptr) {
    std::string name = class_name;
    // The three reference classes go to lists of their own, which Objects() does not return; any
    // other class lands in objects_.
    if (name == "FACE_REFERENCE") cm_part->face_refs_.push_back(tag);
    else if (name == "EDGE_REFERENCE") cm_part->edge_refs_.push_back(tag);
    else if (name == "BODY_REFERENCE") cm_part->body_refs_.push_back(tag);
    else cm_part->objects_.push_back(tag);
  }
  return raw;
}

void FREC_set_global_feature_record(Orv::FEATURE_RECORD* frec) {
  zjhost::enter_j("FREC_set_global_feature_record", frec ? frec->tag_ : 0u);
}

// The value from enter, when present, is returned even for a null record. Without one, a null
// record gives 0.
int FREC_ask_tool_body(Orv::FEATURE_RECORD* frec) {
  if (auto st = zjhost::enter("FREC_ask_tool_body", frec ? frec->tag_ : 0u)) return *st;
  static const Orv::OM::AttributeId att = zjhost::attribute_id("Orv::FEATURE_RECORD", "tool_body", true);
  return frec == nullptr ? 0 : OM_ask_int(frec, att);
}

bool CM__face_index_is_tag(Orv::FEATURE_RECORD* frec) {
  if (auto st = zjhost::enter("CM__face_index_is_tag", frec ? frec->tag_ : 0u)) return *st != 0;
  static const Orv::OM::AttributeId att = zjhost::attribute_id("Orv::FEATURE_RECORD", "face_index_is_tag", true);
  return frec != nullptr && OM_ask_int(frec, att) != 0;
}

// Reads the face_number attribute under the object's own runtime class, so it serves face and edge
// references alike. A null object, an unset attribute and a value that is not an int all give 0.
int CM_convert_tag_to_int(Orv::OM::Object* object) {
  if (auto st = zjhost::enter("CM_convert_tag_to_int", object ? object->tag_ : 0u)) return *st;
  if (object == nullptr) return 0;
  std::string cls = zjhost::class_name(object->class_id_);
  Orv::OM::AttributeId att = zjhost::attribute_id(cls.c_str(), "face_number", true);
  auto it = object->attributes_.find(att.id);
  if (it == object->attributes_.end()) return 0;
  auto* v = std::get_if<int>(&it->second);
  return v ? *v : 0;
}

// The object's own tag serves as its entity id, so no attribute is read.
tag_t CM_ask_eid_of_object(Orv::OM::Object* object) {
  if (zjhost::enter("CM_ask_eid_of_object", object ? object->tag_ : 0u)) return NULL_TAG;
  return object == nullptr ? NULL_TAG : object->tag_;
}

// The node holds the object's tag, not its address, so a reader must turn the value back into an
// object. The two functions below store their argument's number directly.
void CM_add_node_to_tail(Orv::CM_LIST** list, void* object) {
  if (zjhost::enter("CM_add_node_to_tail", zjhost::tag_of_pointer(object))) return;
  add_list_node(list, Orv::CM_LIST::kObjects, zjhost::tag_of_pointer(object));
}
void CM_add_ki_node_to_tail(Orv::CM_LIST** list, int ki_tag) {
  if (zjhost::enter("CM_add_ki_node_to_tail", ki_tag)) return;
  add_list_node(list, Orv::CM_LIST::kKernixTags, ki_tag);
}
void CM_add_eid_node_to_tail(Orv::CM_LIST** list, tag_t entity) {
  if (zjhost::enter("CM_add_eid_node_to_tail", entity)) return;
  add_list_node(list, Orv::CM_LIST::kEntities, entity);
}
// Deletes the list but cannot clear the caller's pointer. That pointer must be set to null before
// it is used for appending again, because add_list_node takes any non-null pointer as a live list.
void CM_delete_node_list(Orv::CM_LIST* list) {
  if (zjhost::enter("CM_delete_node_list", list ? list->tag_ : 0u)) return;
  if (list != nullptr) OM_delete_object(list);
}

void CM_kernix_post_conv_actions(Orv::CM_part* cm_part, Orv::PSLOAD_data* data, CM_post_conv_callback callback,
                                 void* context) {
  if (zjhost::enter_j("CM_kernix_post_conv_actions", cm_part ? cm_part->tag_ : 0u)) return;
  if (callback == nullptr) return;
  // Calls back once for each id in the order set and appends the results, so ids {5, 6} add two
  // answers and a second run adds two more. The callback must not change the ids, since that would
  // invalidate the loop's iterators.
  for (int id : concept().post_conv_ids) concept().post_conv_answers.push_back(callback(id, data, context));
}

void es7077(tag_t solid) { zjhost::enter_j("es7077", solid); }

namespace zjhost::modeling {
// Creates the object alone, without an entry in cm_parts. Such a tag works with
// CM__ask_part_ptr_of_tag and the object's methods, while functions that use need_cm report it as
// no concept-model part.
tag_t make_cm_part() {
  return zjhost::adopt_object(std::make_unique<Orv::CM_part>(), zjhost::class_id("Orv::CM_part"));
}
void set_post_conv_ids(std::vector<int> ids) { concept().post_conv_ids = std::move(ids); }
// The reference stays valid across a reset, which empties the vector in place; a caller that needs
// the answers later must copy them first.
const std::vector<int>& post_conv_answers() { return concept().post_conv_answers; }
}  // namespace zjhost::modeling

namespace zjhost::modeling {
// Drops the member row but leaves the group entity alone. group_members then returns an empty
// list, and a later add starts a new row.
void clear_group_members(tag_t group) { mm().group_members.erase(group); }
}  // namespace zjhost::modeling
