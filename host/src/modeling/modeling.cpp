// Modeling services of the host stand-in: sketches, sketch vertices, user-defined
// objects, groups and geometry entities.
#include "system/hand_out.h"
#include "zjhost/modeling.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "modeling_internal.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
OM::ClassId ARCClassId = zjhost::register_host_class("Orv::ARC", "Orv::RM_entity");
OM::ClassId BCURVEClassId = zjhost::register_host_class("Orv::BCURVE", "Orv::RM_entity");
OM::ClassId WireFrame::LineClassId = zjhost::register_host_class("Orv::WireFrame::Line", "Orv::RM_entity");
OM::ClassId WireFrame::CurveClassId = zjhost::register_host_class("Orv::WireFrame::Curve", "Orv::RM_entity");
OM::AttributeId MRMGY::usageAttId = zjhost::attribute_id("Orv::MRMGY", "usage");
OM::AttributeId MRMGY::meshdirAttId = zjhost::attribute_id("Orv::MRMGY", "meshdir");
}  // namespace Orv

namespace zjhost::modeling::detail {
// Shared with the code that includes modeling_internal.h. The object is made at first use and
// stays at the same address; a reset replaces its contents, so references to elements inside it do
// not survive one.
ModelingStore& store() {
  static ModelingStore* s = new ModelingStore;
  return *s;
}
}  // namespace zjhost::modeling::detail

namespace {
using zjhost::modeling::detail::add_list_node;
using zjhost::modeling::detail::cm_att;
using zjhost::modeling::detail::find_or;
using zjhost::modeling::detail::identity;
using zjhost::modeling::detail::ModelingStore;
using zjhost::modeling::detail::remove_tag;
using zjhost::modeling::detail::steps;
using zjhost::modeling::detail::StepStore;
using zjhost::modeling::detail::store;

[[maybe_unused]] const bool kRegistered =
    (zjhost::register_reset_hook("modeling", [] { store() = ModelingStore{}; }), true);
}  // namespace

// When enter supplies a status, that status is the answer: 0 means no and anything else yes.
// Otherwise the sketch must have been marked by set_drafting_sketch.
bool Orv::Sketch::IsDraftingSketch(tag_t sketch) {
  if (auto st = zjhost::enter("Orv::Sketch::IsDraftingSketch", sketch)) return *st != 0;
  return store().drafting_sketches.count(sketch) != 0;
}

// Only reports the call; no sleep state is stored and nothing is passed on to other objects.
void Orv::Sketch::SetAndPropagateSleepState(tag_t object, bool sleeping) {
  zjhost::enter_j("Orv::Sketch::SetAndPropagateSleepState", object, sleeping);
}

void SKET_set_ref_bit_state(tag_t curve, logical on) { zjhost::enter_j("SKET_set_ref_bit_state", curve, on); }

tag_t SKET_ask_sketch_of_anything(tag_t object) {
  if (zjhost::enter("SKET_ask_sketch_of_anything", object)) return NULL_TAG;
  return find_or(store().sketch_of, object, NULL_TAG);
}

// A sketch whose behaviour was never set answers 0. A status from enter is returned in place of
// the behaviour.
int sket_ask_dim_display_behavior(tag_t sketch) {
  if (auto st = zjhost::enter("sket_ask_dim_display_behavior", sketch)) return *st;
  return find_or(store().dim_behavior, sketch, 0);
}

void sket_set_dim_display_behavior(tag_t sketch, int behavior) {
  if (zjhost::enter_j("sket_set_dim_display_behavior", sketch, behavior)) return;
  store().dim_behavior[sketch] = behavior;
}

// The outputs are cleared only after enter and the null check, so a call stopped by enter leaves
// them as the caller had them. Callers should set them beforehand.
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
  // A sketch without an entry and one with an empty list look the same to the caller: count 0 and
  // a null array.
  if (it == store().dimensions.end() || it->second.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, dimensions);
}

int CS2_ask_geom_blcount_of_vertex(tag_t vertex) {
  if (auto st = zjhost::enter("CS2_ask_geom_blcount_of_vertex", vertex)) return *st;
  auto it = store().vertex_geometry.find(vertex);
  return it == store().vertex_geometry.end() ? 0 : static_cast<int>(it->second.size());
}

// Positions start at 1. With three links, n = 1 to 3 answer them in the order stored, while 0 and
// 4 answer NULL_TAG.
tag_t CS2_ask_geom_blink_of_vertex(tag_t vertex, int n) {
  if (zjhost::enter("CS2_ask_geom_blink_of_vertex", vertex, n)) return NULL_TAG;
  auto it = store().vertex_geometry.find(vertex);
  // The test for n below 1 must come with the size test: for n = 0 the size test alone would pass
  // and the index below would wrap around.
  if (it == store().vertex_geometry.end() || n < 1 || static_cast<std::size_t>(n) > it->second.size())
    return NULL_TAG;
  return it->second[static_cast<std::size_t>(n) - 1];
}

// Only an existing entity is removed; an unknown tag is reported and changes nothing. The geometry
// list goes first, so it is gone by the time the entity is deleted.
void CS2_remove_vertex(tag_t vertex) {
  if (zjhost::enter_j("CS2_remove_vertex", vertex)) return;
  if (zjhost::rm::find_entity(vertex) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "CS2_remove_vertex: tag %u is no entity", vertex);
    return;
  }
  store().vertex_geometry.erase(vertex);
  zjhost::rm::delete_entity(vertex);
}

// This conversion and the ones that follow it only report their call and arguments through
// enter_j; the objects stay as they are.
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

// Setting or clearing the mark twice does no harm, as the marks form a set.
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
// Replaces the whole list. The order given here is the order that CS2_ask_geom_blink_of_vertex
// counts in.
void set_vertex_geometry(tag_t vertex, std::vector<tag_t> geometry) {
  store().vertex_geometry[vertex] = std::move(geometry);
}

}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Part merge: concept-model part flags, feature records and boundary references,
// solids, sketches, groups
// ---------------------------------------------------------------------------
#include <map>

#include "om/family_services.h"
#include "zjhost/part.h"

namespace {
using zjhost::recorded_answer;

// The members of groups (type 15) in the order added, and for each member the groups
// holding it (each once). A deleted object leaves every group that held it at the cost
// of those groups: it is noted as gone there, and a group closes up over the members
// gone, in one pass, when it is next read or changed.
class GroupMembers {
 public:
  // The lookup itself creates an empty group; members of a group that already exists are kept.
  void make(tag_t group) { groups_[group]; }
  // The group's members as they stand; null for a group never made nor given members.
  const std::vector<tag_t>* find(tag_t group) {
    auto it = groups_.find(group);
    // The pointer leads to the live list and holds only until the group is changed or removed.
    // Closing up over deleted members happens here, which is why asking is not a const operation.
    return it == groups_.end() ? nullptr : &settled(it->second);
  }
  bool holds(tag_t group, tag_t member) {
    const std::vector<tag_t>* list = find(group);
    return list != nullptr && std::find(list->begin(), list->end(), member) != list->end();
  }
  // Does not look for duplicates, so a member can be listed twice; callers that must not repeat
  // one ask holds first. A group not made before is created.
  void add(tag_t group, tag_t member) {
    // Closing up before the append matters: if the same tag is still noted as gone, a later
    // clean-up would take out the new entry along with the old one.
    settled(groups_[group]).push_back(member);
    std::vector<tag_t>& in = of_member_[member];
    // The group is noted once per member however often the member is listed, so remove_everywhere
    // and deleted handle each group once.
    if (std::find(in.begin(), in.end(), group) == in.end()) in.push_back(group);
  }
  // Takes the member's first entry out of the group.
  void remove_first(tag_t group, tag_t member) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    std::vector<tag_t>& list = settled(it->second);
    auto at = std::find(list.begin(), list.end(), member);
    if (at == list.end()) return;
    list.erase(at);
    // The link back to the group goes only with the last entry. From 7 9 7, the first call leaves
    // 9 7 and keeps the link; the second leaves 9 and drops it.
    if (std::find(list.begin(), list.end(), member) == list.end()) leave(member, group);
  }
  // Takes the member out of every group that holds it.
  void remove_everywhere(tag_t member) {
    auto in = of_member_.find(member);
    if (in == of_member_.end()) return;
    // The loop reads the member's own list of groups, so leave must not be called in it: that
    // would change the list while it is being walked. The whole entry is erased afterwards
    // instead.
    for (tag_t group : in->second) {
      std::vector<tag_t>& list = settled(groups_[group]);
      list.erase(std::remove(list.begin(), list.end(), member), list.end());
    }
    of_member_.erase(in);
  }
  // The first group (lowest tag) that holds the member, 0 when none.
  tag_t first_group_of(tag_t member) const {
    auto in = of_member_.find(member);
    if (in == of_member_.end() || in->second.empty()) return NULL_TAG;
    // Groups are noted in the order the member joined them, so the lowest has to be searched for:
    // after joining 31 and then 12, the answer is 12.
    return *std::min_element(in->second.begin(), in->second.end());
  }
  // The links from the members go first, while the list can still be read. A member listed twice
  // is harmless, since the second leave finds nothing to remove.
  void clear(tag_t group) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    for (tag_t member : settled(it->second)) leave(member, group);
    groups_.erase(it);
  }
  // An object was deleted: it leaves the groups that held it, and a group deleted
  // holds nothing.
  void deleted(tag_t tag) {
    // The deleted tag is handled in both roles it can have: as a member of groups and as a group
    // itself.
    auto in = of_member_.find(tag);
    if (in != of_member_.end()) {
      // Only notes the tag, so deleting a thousand members of one group costs a thousand short
      // appends and a single pass over the list later.
      for (tag_t group : in->second) groups_[group].gone.push_back(tag);
      of_member_.erase(in);
    }
    if (groups_.count(tag) != 0) clear(tag);
  }

 private:
  // While "gone" is not empty, the list still contains deleted tags. Go through settled() instead
  // of reading the list directly.
  struct Group {
    std::vector<tag_t> list;
    std::vector<tag_t> gone;  // members deleted since the group was last read or changed
  };
  // Removes each entry of the tags noted as gone, repeated ones included. With list 5 8 5 9 and
  // gone 9 5, the notes are sorted to 5 9 and the list becomes 8. The order of the members left is
  // kept.
  std::vector<tag_t>& settled(Group& g) {
    if (g.gone.empty()) return g.list;
    // binary_search below needs sorted input, and the notes arrive in the order of deletion.
    std::sort(g.gone.begin(), g.gone.end());
    g.list.erase(std::remove_if(g.list.begin(), g.list.end(),
                                [&](tag_t t) { return std::binary_search(g.gone.begin(), g.gone.end(), t); }),
                 g.list.end());
    // Must be emptied after the pass, or a tag added again later would be removed at the next
    // reading.
    g.gone.clear();
    return g.list;
  }
  // The group no longer holds the member.
  void leave(tag_t member, tag_t group) {
    // A member already without an entry is fine. The entry is dropped with its last group, so the
    // index keeps no empty lists from here.
    auto in = of_member_.find(member);
    if (in == of_member_.end()) return;
    in->second.erase(std::remove(in->second.begin(), in->second.end(), group), in->second.end());
    if (in->second.empty()) of_member_.erase(in);
  }
  std::map<tag_t, Group> groups_;
  // Reverse index of groups_: it leads from a member to the groups that list it. Code that changes
  // a member list has to keep the two in step.
  std::unordered_map<tag_t, std::vector<tag_t>> of_member_;
};

// Data kept beside a concept-model part, by its tag. These lists are not those of the Orv::CM_part
// object: FREC_create_frec fills the object's features_, while add_feature_record fills frecs
// here, and neither updates the other.
struct CmPart {
  bool no_history = false;
  bool rebuild = false;
  std::vector<tag_t> frecs;
  std::vector<tag_t> brefs;
};
// The first map leads from a part to its concept-model part, the second from there to the data
// above. Code that adds to the first must also make the entry in the second, or need_cm reports
// the part as unknown.
struct MergeModeling {
  std::map<tag_t, tag_t> cm_of_part;
  std::map<tag_t, CmPart> cm_parts;
  tag_t current_cm = NULL_TAG;
  GroupMembers groups;
  std::map<tag_t, int> sketch_types;
};
MergeModeling& mm() {
  static MergeModeling* m = new MergeModeling;
  return *m;
}
// Besides the reset hook, this listens for object deletions, so that groups never have to be told
// separately that a member or a group itself has gone.
[[maybe_unused]] const bool kMergeModelingRegistered =
    (zjhost::register_reset_hook("modeling merge", [] { mm() = MergeModeling{}; }),
     zjhost::om::add_deletion_listener([](tag_t deleted) { mm().groups.deleted(deleted); }), true);
Orv::OM::ClassId cm_part_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("Orv::CM_part", "Orv::OM::TaggedObject");
  return id;
}
// Looks up the data and reports misuse in the name of the calling function when there is none, so
// callers only test for null. The pointer stays valid while other parts are added, as map elements
// do not move.
CmPart* need_cm(const char* fn, tag_t cm_part) {
  auto it = mm().cm_parts.find(cm_part);
  if (it != mm().cm_parts.end()) return &it->second;
  zjhost::misuse(zjhost::kStrictBadArgument, "%s: %u is no concept-model part", fn, cm_part);
  return nullptr;
}
}  // namespace

// Makes the concept-model part at the first request and answers the same tag afterwards.
// CM_find_cm_part is the variant that creates nothing.
tag_t CM_ask_cm_part(tag_t part) {
  if (auto st = zjhost::enter("CM_ask_cm_part", part)) return NULL_TAG;
  auto& m = mm().cm_of_part;
  auto it = m.find(part);
  if (it != m.end()) return it->second;
  tag_t cm = zjhost::adopt_object(std::make_unique<Orv::CM_part>(), cm_part_class());
  m[part] = cm;
  // Creates the empty data entry; without it need_cm would refuse the part just made.
  mm().cm_parts[cm];
  return cm;
}
// An unknown part is reported and answers false. A status from enter is turned into the answer,
// with nonzero meaning true.
logical CM_part_ask_no_history(tag_t cm_part) {
  if (auto st = zjhost::enter("CM_part_ask_no_history", cm_part)) return *st != 0;
  CmPart* c = need_cm("CM_part_ask_no_history", cm_part);
  return c != nullptr && c->no_history;
}
void CM_part_set_no_history(tag_t cm_part, logical on) {
  if (zjhost::enter_j("CM_part_set_no_history", cm_part, static_cast<bool>(on))) return;
  if (CmPart* c = need_cm("CM_part_set_no_history", cm_part)) c->no_history = on;
}
// Unlike the query for the history flag, this one makes no enter call, so it is not reported and
// no status can replace the stored flag.
logical CM_part_ask_rebuild_flag(tag_t cm_part) {
  CmPart* c = need_cm("CM_part_ask_rebuild_flag", cm_part);
  return c != nullptr && c->rebuild;
}
void CM_part_set_rebuild_flag(tag_t cm_part, logical on) {
  if (zjhost::enter_j("CM_part_set_rebuild_flag", cm_part, static_cast<bool>(on))) return;
  if (CmPart* c = need_cm("CM_part_set_rebuild_flag", cm_part)) c->rebuild = on;
}
void CM_part_rebuild_history_free(tag_t cm_part) { zjhost::enter_j("CM_part_rebuild_history_free", cm_part); }
// Answers the part that was current before, so that a caller can put it back when done. The new
// tag is stored unchecked, and NULL_TAG clears it.
tag_t CM__set_current_part_ptr(tag_t cm_part) {
  if (zjhost::enter_j("CM__set_current_part_ptr", cm_part)) return NULL_TAG;
  return std::exchange(mm().current_cm, cm_part);
}
tag_t CM__ask_current_part_ptr() { return mm().current_cm; }
// Moves feature records and boundary references behind the target's own: target 1 2 and source 3
// become 1 2 3 and an empty source. The lists held by the Orv::CM_part objects are not moved, and
// of the map only its size is used.
tag_t CM_import_part(tag_t target_cm, tag_t source_cm, OM_tag_int_map_t map) {
  // Taken before the parts are checked, so a queued answer is used up even when one of them turns
  // out to be unknown.
  long long root = recorded_answer("CM_import_part", 0, target_cm, source_cm, OM_tag_int_map_size(map));
  CmPart* t = need_cm("CM_import_part", target_cm);
  CmPart* s = need_cm("CM_import_part", source_cm);
  // The test for two different parts matters: importing a part into itself would end with its own
  // lists cleared.
  if (t != nullptr && s != nullptr && t != s) {
    t->frecs.insert(t->frecs.end(), s->frecs.begin(), s->frecs.end());
    t->brefs.insert(t->brefs.end(), s->brefs.begin(), s->brefs.end());
    s->frecs.clear();
    s->brefs.clear();
  }
  return static_cast<tag_t>(root);
}
// The iterator works on a copy of the list, so records added or moved later do not affect it. An
// unknown part is reported and gives an empty iterator; the result of enter is not used.
Orv::CM_iterator Orv::CM_feature_record_iteratorFactory::object(tag_t cm_part) {
  zjhost::enter("CM_feature_record_iteratorFactory::object", cm_part);
  CmPart* c = need_cm("CM_feature_record_iteratorFactory::object", cm_part);
  return CM_iterator(c == nullptr ? std::vector<tag_t>{} : c->frecs);
}
// The kind is only reported. The iterator covers the boundary references of the part whatever kind
// was asked for.
Orv::CM_iterator Orv::CM_object_iteratorFactory::object(tag_t cm_part, const char* kind) {
  zjhost::enter("CM_object_iteratorFactory::object", cm_part, kind);
  CmPart* c = need_cm("CM_object_iteratorFactory::object", cm_part);
  return CM_iterator(c == nullptr ? std::vector<tag_t>{} : c->brefs);
}
// Only the sizes of the two lists are reported; their contents are not used. New boundary
// references come from the answer queue instead.
void Orv::CM_part::ConvertDataToHistory(tag_t cm_part, const std::vector<tag_t>& frecs,
                                        const std::vector<tag_t>& brefs) {
  if (zjhost::enter_j("Orv::CM_part::ConvertDataToHistory", cm_part, static_cast<int>(frecs.size()),
                      static_cast<int>(brefs.size())))
    return;
  CmPart* c = need_cm("Orv::CM_part::ConvertDataToHistory", cm_part);
  // Takes queued tags until a 0, which is also what an empty queue answers, so the loop ends. The
  // null test comes first, so nothing is taken from the queue for an unknown part.
  for (long long b; c != nullptr && (b = zjhost::answers().pop_int("ConvertDataToHistory.new_bref", 0)) != 0;)
    c->brefs.push_back(static_cast<tag_t>(b));
}

// Without a recorded answer the result is the boundary reference's own tag, given as the default.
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
// Defaults to 1, as cm_zj_solid does, while most yes-or-no queries around it default to 0: with no
// recorded answer a boundary reference counts as scalable.
logical xform_is_bref_scalable(tag_t bref) { return recorded_answer("xform_is_bref_scalable", 1, bref) != 0; }
logical cm_zj_solid(tag_t body) { return recorded_answer("cm_zj_solid", 1, body) != 0; }
// The answer is taken even if the caller passes no status pointer, so the queue advances the same
// way in both cases.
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
  // Joins the tags into one text so they can be reported as a single argument: sketches 12 and 15
  // become "12 15". A null array gives an empty text whatever the count.
  for (int i = 0; i < count && sketches != nullptr; ++i) list += (i ? " " : "") + std::to_string(sketches[i]);
  zjhost::enter_j("SKET_create_and_attach_datums", count, list, frec, static_cast<bool>(member_view));
}
tag_t SKET_ask_parent_sketch(tag_t member) {
  return static_cast<tag_t>(recorded_answer("SKET_ask_parent_sketch", 0, member));
}
// The name is set only when the recorded result is 0; any other result goes back to the caller and
// the old name stays. A null name is accepted and changes nothing.
int SKET_rename_sketch(tag_t sketch, const char* name) {
  long long r = recorded_answer("SKET_rename_sketch", 0, sketch, name);
  if (r == 0 && name != nullptr) Orv::OM::UserObjectName::Set(sketch, name);
  return static_cast<int>(r);
}
// A sketch whose type was never set answers 0, and a status from enter takes the place of the
// type.
int SKET_ask_sketch_type(tag_t sketch) {
  if (auto st = zjhost::enter("SKET_ask_sketch_type", sketch)) return *st;
  auto it = mm().sketch_types.find(sketch);
  return it == mm().sketch_types.end() ? 0 : it->second;
}
// Answers at most one sketch, the one recorded by set_sketch_of. Both outputs are cleared before
// anything else, so they must not be null and are defined on each path.
void ES_find_sketch_of_member(tag_t member, int* count, tag_t** sketches) {
  *count = 0;
  *sketches = nullptr;
  if (zjhost::enter("ES_find_sketch_of_member", member)) return;
  tag_t s = SKET_ask_sketch_of_anything(member);
  if (s == NULL_TAG) return;
  zjhost::detail::hand_out(std::vector<tag_t>{s}, count, sketches);
}

// The group is made known to the member table at once, so that it is found as an empty group
// before a member is added.
tag_t ES_create_group(tag_t part) {
  if (zjhost::enter_j("ES_create_group", part)) return NULL_TAG;
  tag_t g = zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_GROUP, 0);
  mm().groups.make(g);
  return g;
}
// Adds without looking for duplicates, so calling it twice lists the member twice and counts it
// twice. es1501 and GROUP_add_member_to_group avoid that, each in its own way.
void GROUP_add_member_without_refresh(tag_t group, tag_t member) {
  if (zjhost::enter("GROUP_add_member_without_refresh", group, member)) return;
  mm().groups.add(group, member);
}
// A member already present is skipped silently, in contrast to GROUP_add_member_to_group, which
// tells the caller.
void es1501(tag_t group, tag_t member) {
  if (zjhost::enter("es1501", group, member)) return;
  if (!mm().groups.holds(group, member)) mm().groups.add(group, member);
}
// Returns 0 when the member was added and 1 when it was there already and the group stayed
// unchanged. A status from enter is returned as it is.
int GROUP_add_member_to_group(tag_t group, tag_t member) {
  if (auto st = zjhost::enter("GROUP_add_member_to_group", group, member)) return *st;
  if (mm().groups.holds(group, member)) return 1;
  mm().groups.add(group, member);
  return 0;
}
// Counts entries, not distinct members. An unknown group answers 0 like an empty one.
int ES_count_group_members(tag_t group) {
  if (auto st = zjhost::enter("ES_count_group_members", group)) return *st;
  const std::vector<tag_t>* list = mm().groups.find(group);
  return list == nullptr ? 0 : static_cast<int>(list->size());
}
// Positions start at 1, so ES_count_group_members gives the last valid n. Removing a member moves
// the later ones down by one, which matters to a loop that removes while reading.
tag_t ES_read_group_member(tag_t group, int n) {
  if (zjhost::enter("ES_read_group_member", group, n)) return NULL_TAG;
  const std::vector<tag_t>* list = mm().groups.find(group);
  if (list == nullptr || n < 1 || n > static_cast<int>(list->size())) return NULL_TAG;
  return (*list)[static_cast<std::size_t>(n - 1)];
}
// Takes out one entry only, so a member listed twice stays in the group after the first call.
// es6313 is the call that takes it out entirely.
void es1503_(const tag_t* group, const tag_t* member) {
  if (zjhost::enter("es1503_", group == nullptr ? NULL_TAG : *group, member == nullptr ? NULL_TAG : *member)) return;
  if (group == nullptr || member == nullptr) return;
  mm().groups.remove_first(*group, *member);
}
// Null stands for an entity without a name; an empty text is never handed out. Otherwise the
// caller gets a copy.
char* ES_ask_entity_name(tag_t entity) {
  if (zjhost::enter("ES_ask_entity_name", entity)) return nullptr;
  const std::string name = Orv::OM::UserObjectName::Get(entity);
  return name.empty() ? nullptr : zjhost::detail::copied_or_raise(SM_string_copy(name.c_str()));
}
// Needs a work part and answers NULL_TAG without one. Repeated tags in the input are added as
// often as they occur, and a null array or a count of 0 or less gives an empty group.
tag_t GROUP_create(int count, const tag_t* members) {
  if (zjhost::enter_j("GROUP_create", count)) return NULL_TAG;
  tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG) return NULL_TAG;
  tag_t g = zjhost::rm::create_entity(zjhost::rm_part_of(part), RM_TYPE_GROUP, 0);
  mm().groups.make(g);
  for (int i = 0; i < count && members != nullptr; ++i) mm().groups.add(g, members[i]);
  return g;
}
int GROUP_add_member(tag_t group, tag_t member) {
  if (auto st = zjhost::enter_j("GROUP_add_member", group, member)) return *st;
  if (mm().groups.holds(group, member)) return 1;
  mm().groups.add(group, member);
  return 0;
}
// An entity can be in several groups; the one with the lowest tag is answered, whichever it joined
// first. The output is cleared before enter can stop the call.
void es6312(const tag_t* entity, tag_t* group) {
  *group = NULL_TAG;
  if (zjhost::enter("es6312", entity)) return;
  *group = mm().groups.first_group_of(*entity);
}
// Removes the entity from its groups, repeated entries included. The groups remain, even if they
// end up empty.
void es6313(const tag_t* entity) {
  if (zjhost::enter("es6313", entity)) return;
  mm().groups.remove_everywhere(*entity);
}
void es6368(const tag_t* entity) { zjhost::enter_j("es6368", entity); }
// Adds without a check for duplicates, like GROUP_add_member_without_refresh.
void es6301(const tag_t* group, const tag_t* entity) {
  if (zjhost::enter("es6301", group, entity)) return;
  mm().groups.add(*group, *entity);
}
void GROUP_refresh_group_and_owner_in_partnav(tag_t group) {
  zjhost::enter_j("GROUP_refresh_group_and_owner_in_partnav", group);
}
void at019(const tag_t* entity, const tag_t* group) { zjhost::enter_j("at019", entity, group); }
void at020(const tag_t* entity, const char* name) { zjhost::enter_j("at020", entity, name); }

namespace zjhost::modeling {
// Takes the ordinary part and makes its concept-model part when there is none yet. CM_ask_cm_part
// goes through enter, so this set-up call is reported too.
void add_feature_record(tag_t part, tag_t frec) { mm().cm_parts[CM_ask_cm_part(part)].frecs.push_back(frec); }
void add_boundary_reference(tag_t part, tag_t bref) { mm().cm_parts[CM_ask_cm_part(part)].brefs.push_back(bref); }
// Hands back a copy, so a caller may change the group while walking through the result.
std::vector<tag_t> group_members(tag_t group) {
  const std::vector<tag_t>* list = mm().groups.find(group);
  return list == nullptr ? std::vector<tag_t>{} : *list;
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
  const char* cls;
  const char* member;
  int om_type;
};
// Each row sets the type code of one member. Members left out keep the default of 4 that their
// class is given, so a new attribute holding a value needs a row here.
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
    // Members the modeling version steps use.
    {"FEATURE_RECORD", "parent_list", 17},  {"FEATURE_RECORD", "child_list", 17},
    {"FACE_REFERENCE", "usedby_fref_list", 17}, {"EDGE_REFERENCE", "usedby_fref_list", 17},
    {"FACE_REFERENCE", "member_index", 3}, {"EDGE_REFERENCE", "member_index", 3},
    {"PARM_CONSTRAINT", "edge_reference_list", 17}, {"CM_part", "rpo_dim_eid_list", 17},
    {"BLEND_feature_parms", "blend_set", 0}, {"BLEND_edge_def", "tolerance", 6},
    {"HOLLOW_PARMS", "tolerance", 6},      {"OFFSET_PARMS", "tolerance", 6},
    {"SS_PARMS", "tolerance", 6},          {"SWEEP_PARMS", "sense", 3},
    {"EREF_curve_snapshot", "curve", 9},   {"EREF_curve_snapshot", "up_to_date", 0},
};

// Names without the "Orv::" prefix, which is added at registration. Each class named in the table
// above must also be listed here to be registered before its attributes are typed.
constexpr const char* kConceptClasses[] = {
    "FEATURE_RECORD", "FACE_REFERENCE", "EDGE_REFERENCE", "BODY_REFERENCE", "TRANSFORM", "HIERARCHY",
    "PARM_CONSTRAINT", "CM_matrix", "CM_part", "BLOCK_PARMS", "CYLINDER_PARMS", "CONE_PARMS", "PRISM_PARMS",
    "SPHERE_PARMS", "SWEEP_PARMS", "TORUS_PARMS", "BOSS_PARMS", "SIMPLE_HOLE_PARMS", "CBORE_HOLE_PARMS",
    "CSUNK_HOLE_PARMS", "RECT_GROOVE_PARMS", "BALL_GROOVE_PARMS", "U_GROOVE_PARMS", "RECT_PAD_PARMS",
    "SWEPT_PAD_PARMS", "CYL_POCKET_PARMS", "RECT_POCKET_PARMS", "SWEPT_POCKET_PARMS", "RECT_SLOT_PARMS",
    "BALL_SLOT_PARMS", "U_SLOT_PARMS", "T_SLOT_PARMS", "DOVE_TAIL_SLOT_PARMS", "BLEND_PARMS", "CHAMFER_PARMS",
    "TAPER_PARMS", "LINEAR_ISET_PARMS", "CIRCULAR_ISET_PARMS", "INSTANCE_PARMS", "META_PARMS",
    "AXIS_TRAN_PARMS", "AXIS_ROTA_PARMS", "POINT_FACE_PARMS", "POINT_THRU_PARMS", "DIR_FACE_PARMS",
    "LENGTH_FACES_PARMS", "TRIM_LENGTH_PARMS", "BLEND_feature_parms", "BLEND_edge_def", "BLEND_def", "CM_profile",
    "HOLLOW_PARMS", "OFFSET_PARMS", "SS_PARMS", "FEATURE_CURVE_PARMS", "EREF_curve_snapshot",
};

// The order matters: the base class is registered before the classes that name it as parent, and
// the classes before the attributes that belong to them. Answers the id of the base class.
Orv::OM::ClassId register_concept_classes() {
  Orv::OM::ClassId base = zjhost::register_host_class("Orv::CM_object", "Orv::OM::TaggedObject");
  for (const char* name : kConceptClasses) {
    std::string full = std::string("Orv::") + name;
    zjhost::register_host_class(full, "Orv::CM_object");
    // The default for the whole class is set here, before the loop below gives single members
    // their own types.
    zjhost::set_class_attribute_defaults(full, 4);
  }
  zjhost::register_host_class("Orv::CM_LIST", "Orv::OM::TaggedObject");
  for (const TypedMember& m : kValueMembers) {
    std::string full = std::string("Orv::") + m.cls;
    // A deque does not move its elements when it grows at the end, so the addresses from c_str()
    // stay good. In a vector, growth would move the strings and could change the addresses of
    // short ones.
    static std::deque<std::string> names;  // attribute cells keep the class name's address
    names.push_back(full);
    zjhost::set_attribute_type(zjhost::attribute_id(names.back().c_str(), m.member, true), m.om_type);
  }
  return base;
}
// Runs the registration during static initialisation. It has to stay above the constructor
// registration below, since objects in one source file are initialised in the order they are
// defined.
const Orv::OM::ClassId kConceptBase = register_concept_classes();

// Concept-model parts and feature records made by OM_create_object (as the text form
// reads them) are objects of their own types.
template <class T>
Orv::OM::Object* construct_concept(void* memory, int, void*) {
  // Builds the object in memory supplied by the caller, who must provide at least sizeof(T) bytes;
  // that size is registered together with the function. Null memory answers null.
  return memory == nullptr ? nullptr : new (memory) T;
}
// Without these, such objects would not have the C++ type that the dynamic_cast in
// CM__ask_part_ptr_of_tag and the static_cast in FeatureRecords rely on.
[[maybe_unused]] const bool kConceptConstructors =
    (zjhost::set_host_class_constructor(zjhost::class_id("Orv::CM_part"), &construct_concept<Orv::CM_part>,
                                        sizeof(Orv::CM_part)),
     zjhost::set_host_class_constructor(zjhost::class_id("Orv::FEATURE_RECORD"),
                                        &construct_concept<Orv::FEATURE_RECORD>, sizeof(Orv::FEATURE_RECORD)),
     true);

// Input and output of CM_kernix_post_conv_actions: the ids it hands to the callback, and the
// callback's answers.
struct ConceptStore {
  std::vector<int> post_conv_ids;
  // Grows with each run and is emptied only by a reset, so answers from several runs follow one
  // another.
  std::vector<int> post_conv_answers;
};
ConceptStore& concept() {
  static ConceptStore* s = new ConceptStore;
  return *s;
}
[[maybe_unused]] const bool kConceptRegistered =
    (zjhost::register_reset_hook("modeling-concept", [] { concept() = ConceptStore{}; }), true);

// Tags whose object no longer exists are dropped, so the result can be shorter than the input and
// positions need not match. It contains no null pointers.
std::vector<Orv::OM::Object*> objects_of(const std::vector<tag_t>& tags) {
  std::vector<Orv::OM::Object*> out;
  for (tag_t t : tags)
    if (Orv::OM::Object* o = zjhost::object_of_tag(t)) out.push_back(o);
  return out;
}
}  // namespace

// The first call creates the list with the given kind and stores it in the caller's pointer. For a
// list that exists the kind is ignored, so a list should be filled through one kind of call only.
// Answers null only for a null list pointer.
Orv::CM_LIST* zjhost::modeling::detail::add_list_node(Orv::CM_LIST** list, int kind, long long value) {
  if (list == nullptr) return nullptr;
  if (*list == nullptr) {
    auto fresh = std::make_unique<Orv::CM_LIST>();
    fresh->kind = kind;
    Orv::CM_LIST* raw = fresh.get();
    // Ownership passes to the host here; the plain pointer taken above is what the caller keeps.
    zjhost::adopt_object(std::move(fresh), zjhost::class_id("Orv::CM_LIST"));
    *list = raw;
  }
  (*list)->nodes.push_back(value);
  return *list;
}

Orv::CM_LIST::~CM_LIST() = default;
Orv::FEATURE_RECORD::~FEATURE_RECORD() = default;
Orv::CM_part::~CM_part() = default;
Orv::OM::AttributeId Orv::CM_part::klink_chainAttId = zjhost::attribute_id("Orv::CM_part", "klink_chain", true);
Orv::RQ_feature_parms::~RQ_feature_parms() = default;
Orv::OM::AttributeId Orv::RQ_feature_parms::initializedAttId =
    zjhost::attribute_id("Orv::RQ_feature_parms", "initialized", true);
namespace {
// Registered with the host so that a part's text form can name it; the chain of
// knowledge links holds links.
const Orv::OM::ClassId kFeatureParmsClass =
    zjhost::register_host_class("Orv::RQ_feature_parms", "Orv::OM::TaggedObject");
// Relies on klink_chainAttId being defined further up in the same file, so that the id is set by
// the time its kind is declared.
[[maybe_unused]] const bool kChainKindDeclared =
    (zjhost::declare_attribute_kind<tag_t>(Orv::CM_part::klink_chainAttId), true);
}  // namespace

// Stores the flag only; the lists are not put in order here.
void Orv::CM_part::SetIsSorted(bool sorted) {
  if (zjhost::enter("Orv::CM_part::SetIsSorted", tag_, sorted)) return;
  sorted_ = sorted;
}
// The static_cast holds only if features_ contains nothing but tags of FEATURE_RECORD objects, so
// add to it only what FREC_create_frec makes or an object of that type. Deleted records are left
// out.
std::vector<Orv::FEATURE_RECORD*> Orv::CM_part::FeatureRecords() const {
  std::vector<FEATURE_RECORD*> out;
  for (OM::Object* o : objects_of(features_)) out.push_back(static_cast<FEATURE_RECORD*>(o));
  return out;
}
std::vector<Orv::OM::Object*> Orv::CM_part::Objects() const { return objects_of(objects_); }
std::vector<Orv::OM::Object*> Orv::CM_part::BodyReferences() const { return objects_of(body_refs_); }
std::vector<Orv::OM::Object*> Orv::CM_part::FaceReferences() const { return objects_of(face_refs_); }
std::vector<Orv::OM::Object*> Orv::CM_part::EdgeReferences() const { return objects_of(edge_refs_); }
// Joins two sources in order: the body_tag of each feature record, then the nodes of the part's
// body_tag_list. Repeats are kept: records with 5 and 7 and a list of 7 9 give 5 7 7 9.
std::vector<int> Orv::CM_part::KernixTags() const {
  std::vector<int> out;
  static const OM::AttributeId body_tag = zjhost::attribute_id("Orv::FEATURE_RECORD", "body_tag", true);
  static const OM::AttributeId body_tags = zjhost::attribute_id("Orv::CM_part", "body_tag_list", true);
  for (FEATURE_RECORD* f : FeatureRecords()) {
    auto it = f->attributes_.find(body_tag.id);
    if (it != f->attributes_.end())
      if (auto* v = std::get_if<int>(&it->second)) out.push_back(*v);
  }
  // The list attribute holds a pointer, which is turned into a tag and looked up again. If it does
  // not lead to a live CM_LIST, this source adds nothing.
  auto it = attributes_.find(body_tags.id);
  if (it != attributes_.end())
    if (auto* p = std::get_if<void*>(&it->second))
      if (auto* list = dynamic_cast<CM_LIST*>(zjhost::object_of_tag(zjhost::tag_of_pointer(*p))))
        for (long long v : list->nodes) out.push_back(static_cast<int>(v));
  return out;
}
// Takes the record out of the part's list but does not delete it. The result of enter_j is not
// used, so the removal happens in any case; the other Remove functions work the same way.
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
// Only reports the part and the value; there is no counter here that it would reset.
void Orv::CM_part::ResetFeatureCount(int value) { zjhost::enter_j("Orv::CM_part::ResetFeatureCount", tag_, value); }
void Orv::CM_part::ResetTimeStamp(int value) { zjhost::enter_j("Orv::CM_part::ResetTimeStamp", tag_, value); }

// Takes the name without its prefix, so "TRANSFORM" is looked up as "Orv::TRANSFORM". A null name
// answers 0, which callers read as no class.
Orv::OM::ClassId Orv::CM_ask_class_id(const char* name) {
  return name == nullptr ? 0 : zjhost::class_id(std::string("Orv::") + name);
}

Orv::CM_part* CM__ask_part_ptr_of_tag(tag_t cm_part) {
  if (zjhost::enter("CM__ask_part_ptr_of_tag", cm_part)) return nullptr;
  return dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(cm_part));
}

// Never creates a concept-model part, in contrast to CM_ask_cm_part. Null means that none is
// recorded, or that the recorded tag no longer leads to a CM_part object.
Orv::CM_part* PART_ask_cm_part_of_part_p(tag_t part) {
  if (zjhost::enter("PART_ask_cm_part_of_part_p", part)) return nullptr;
  auto it = mm().cm_of_part.find(part);
  return it == mm().cm_of_part.end() ? nullptr : dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(it->second));
}

// Stops at the first record for which visit returns true. The pointers are collected beforehand:
// records created during the walk are not visited, and visit must not delete a record that is
// still to come.
void FREC_cycle_frecs(Orv::CM_part* cm_part, bool (*visit)(Orv::FEATURE_RECORD* frec)) {
  if (zjhost::enter("FREC_cycle_frecs", cm_part ? cm_part->tag_ : 0u) || cm_part == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm_part->FeatureRecords())
    if (visit(frec)) return;
}

// The record is appended to the object's features_, which FREC_cycle_frecs reads; the list behind
// the feature record iterator is not touched. With a null part the record is made but belongs to
// no list.
Orv::FEATURE_RECORD* FREC_create_frec(Orv::CM_part* cm_part) {
  if (zjhost::enter("FREC_create_frec", cm_part ? cm_part->tag_ : 0u)) return nullptr;
  auto frec = std::make_unique<Orv::FEATURE_RECORD>();
  Orv::FEATURE_RECORD* raw = frec.get();
  tag_t tag = zjhost::adopt_object(std::move(frec), zjhost::class_id("Orv::FEATURE_RECORD"));
  if (cm_part != nullptr) cm_part->features_.push_back(tag);
  return raw;
}

// Takes the class name without prefix and files the new object by that name. An unknown or null
// name is reported and answers null; with a null part the object is made but not filed.
Orv::OM::Object* CM_create_object(Orv::CM_part* cm_part, const char* class_name) {
  if (zjhost::enter("CM_create_object", cm_part ? cm_part->tag_ : 0u, class_name)) return nullptr;
  Orv::OM::ClassId cls = Orv::CM_ask_class_id(class_name);
  if (cls == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CM_create_object: no concept-model class %s",
                   class_name ? class_name : "(null)");
    return nullptr;
  }
  // The C++ type is TaggedObject for any class name, including "FEATURE_RECORD", which would also
  // land in objects_. Real feature records have to come from FREC_create_frec.
  auto object = std::make_unique<Orv::OM::TaggedObject>();
  Orv::OM::Object* raw = object.get();
  tag_t tag = zjhost::adopt_object(std::move(object), cls);
  if (cm_part != nullptr) {
    // class_name cannot be null here, because a null name gives class 0 and has left the function
    // above.
    std::string name = class_name;
    if (name == "FACE_REFERENCE") cm_part->face_refs_.push_back(tag);
    else if (name == "EDGE_REFERENCE") cm_part->edge_refs_.push_back(tag);
    else if (name == "BODY_REFERENCE") cm_part->body_refs_.push_back(tag);
    else cm_part->objects_.push_back(tag);
  }
  return raw;
}

// Declared ahead because the definition needs the step store, which comes further down in this
// file.
void set_global_feature_record(Orv::FEATURE_RECORD* frec);
// Reports the call and always goes on to store the record, whatever enter_j answers.
void FREC_set_global_feature_record(Orv::FEATURE_RECORD* frec) {
  zjhost::enter_j("FREC_set_global_feature_record", frec ? frec->tag_ : 0u);
  set_global_feature_record(frec);
}

int FREC_ask_tool_body(Orv::FEATURE_RECORD* frec) {
  if (auto st = zjhost::enter("FREC_ask_tool_body", frec ? frec->tag_ : 0u)) return *st;
  static const Orv::OM::AttributeId att = zjhost::attribute_id("Orv::FEATURE_RECORD", "tool_body", true);
  return frec == nullptr ? 0 : OM_ask_int(frec, att);
}

// A null record answers false. A status from enter becomes the answer, with nonzero meaning true.
bool CM__face_index_is_tag(Orv::FEATURE_RECORD* frec) {
  if (auto st = zjhost::enter("CM__face_index_is_tag", frec ? frec->tag_ : 0u)) return *st != 0;
  static const Orv::OM::AttributeId att = zjhost::attribute_id("Orv::FEATURE_RECORD", "face_index_is_tag", true);
  return frec != nullptr && OM_ask_int(frec, att) != 0;
}

// Reads the attribute "face_number" of the object's own class. The id depends on that class, so
// unlike in the functions above it cannot be kept in a static. A missing attribute or one that is
// not an int answers 0.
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

tag_t CM_ask_eid_of_object(Orv::OM::Object* object) {
  if (zjhost::enter("CM_ask_eid_of_object", object ? object->tag_ : 0u)) return NULL_TAG;
  return object == nullptr ? NULL_TAG : object->tag_;
}

// Stores the object's tag, not its address, and marks a new list as one of objects, which
// CM_is_object_usedby_class relies on.
void CM_add_node_to_tail(Orv::CM_LIST** list, void* object) {
  if (zjhost::enter("CM_add_node_to_tail", zjhost::tag_of_pointer(object))) return;
  add_list_node(list, Orv::CM_LIST::kObjects, zjhost::tag_of_pointer(object));
}
void CM_add_node_to_head(Orv::CM_LIST** list, void* object) {
  if (zjhost::enter("CM_add_node_to_head", zjhost::tag_of_pointer(object))) return;
  // The node is first added at the end and then rotated to the front: 1 2 3 with new node 9
  // becomes 1 2 3 9 and then 9 1 2 3. The order of the others is kept.
  if (Orv::CM_LIST* l = add_list_node(list, Orv::CM_LIST::kObjects, zjhost::tag_of_pointer(object)))
    std::rotate(l->nodes.rbegin(), l->nodes.rbegin() + 1, l->nodes.rend());
}
// Makes a parameter object at the first request and links it to the record, so that later requests
// find the same one. Asking can therefore change the record.
Orv::OM::Object* FREC_ask_parms_of_frec(Orv::FEATURE_RECORD* frec) {
  if (zjhost::enter("FREC_ask_parms_of_frec", frec ? frec->tag_ : 0u) || frec == nullptr) return nullptr;
  static const Orv::OM::AttributeId att = zjhost::attribute_id("Orv::FEATURE_RECORD", "parms", true);
  tag_t parms = OM_ask_tag(frec, att);
  if (parms == NULL_TAG) {
    parms = zjhost::adopt_object(std::make_unique<Orv::RQ_feature_parms>(), kFeatureParmsClass);
    OM_set_tag(frec, att, parms);
  }
  return zjhost::object_of_tag(parms);
}
// Only reports: the nodes are joined into one text, so a list of 4 and 6 is passed on as "4 6".
// The order of the features is not changed.
void reorder_feature(Orv::FEATURE_RECORD* frec, Orv::CM_LIST* list, int where, int flag) {
  std::string nodes;
  if (list != nullptr)
    for (long long n : list->nodes) nodes += (nodes.empty() ? "" : " ") + std::to_string(n);
  zjhost::enter_j("reorder_feature", frec ? frec->tag_ : 0u, nodes, where, flag);
}
// These nodes are plain numbers from another numbering, not object tags. The kind set on a new
// list keeps them from being taken for references.
void CM_add_ki_node_to_tail(Orv::CM_LIST** list, int ki_tag) {
  if (zjhost::enter("CM_add_ki_node_to_tail", ki_tag)) return;
  add_list_node(list, Orv::CM_LIST::kKernixTags, ki_tag);
}
void CM_add_eid_node_to_tail(Orv::CM_LIST** list, tag_t entity) {
  if (zjhost::enter("CM_add_eid_node_to_tail", entity)) return;
  add_list_node(list, Orv::CM_LIST::kEntities, entity);
}
// Deletes the list object only; the objects its nodes name are not deleted here. The caller's
// pointer is not cleared and must not be used afterwards.
void CM_delete_node_list(Orv::CM_LIST* list) {
  if (zjhost::enter("CM_delete_node_list", list ? list->tag_ : 0u)) return;
  if (list != nullptr) OM_delete_object(list);
}

// Calls back once for each id in the order set, and appends each answer to the store. The callback
// must not call set_post_conv_ids, as that would replace the list being walked.
void CM_kernix_post_conv_actions(Orv::CM_part* cm_part, Orv::PSLOAD_data* data, CM_post_conv_callback callback,
                                 void* context) {
  if (zjhost::enter_j("CM_kernix_post_conv_actions", cm_part ? cm_part->tag_ : 0u)) return;
  if (callback == nullptr) return;
  for (int id : concept().post_conv_ids) concept().post_conv_answers.push_back(callback(id, data, context));
}

void es7077(tag_t solid) { zjhost::enter_j("es7077", solid); }

namespace zjhost::modeling {
// The new object belongs to no part until set_cm_part ties it to one.
tag_t make_cm_part() {
  return zjhost::adopt_object(std::make_unique<Orv::CM_part>(), zjhost::class_id("Orv::CM_part"));
}
// Replaces the link if the part already had one. Naming the entry in the second line creates empty
// data for a new tag and keeps the data of a known one.
void set_cm_part(tag_t part, tag_t cm_part) {
  mm().cm_of_part[part] = cm_part;
  mm().cm_parts[cm_part];
}
void set_post_conv_ids(std::vector<int> ids) { concept().post_conv_ids = std::move(ids); }
// Refers to the live store, so the contents change with the next run or reset; copy them to
// compare runs.
const std::vector<int>& post_conv_answers() { return concept().post_conv_answers; }
}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Concept model: services of the modeling version steps
// ---------------------------------------------------------------------------
#include <cstdarg>
#include <cstdio>

#include "zjhost/kernel.h"

namespace zjhost::modeling::detail {
StepStore& steps() {
  static StepStore* s = new StepStore;
  return *s;
}
}  // namespace zjhost::modeling::detail

namespace {
// The part's scale block pxsfac (the length of a part unit in kernel units, then its
// inverse; 1 and 1 after a reset) and the surface block srfc1 (its first double a
// tolerance a test sets).
void reset_scale_blocks() {
  // Offsets are in bytes: 0 and 8 are the two doubles of this 16-byte block.
  zjhost::block("pxsfac")->set_real(0, 1.0);
  zjhost::block("pxsfac")->set_real(8, 1.0);
  zjhost::block("srfc1")->set_real(0, 0.001);  // distance tolerance of curve extracts
}
// The order in the comma expression matters: both blocks are registered before the first values
// are written to them. The reset hook writes the same values again, so a reset gives the same
// state as a start.
[[maybe_unused]] const bool kStepsRegistered = (zjhost::register_block("pxsfac", 16), zjhost::register_block("srfc1", 64),
                                                reset_scale_blocks(),
                                                zjhost::register_reset_hook("modeling-steps",
                                                                            [] {
                                                                              steps() = StepStore{};
                                                                              reset_scale_blocks();
                                                                            }),
                                                true);

// Answers the tag behind an attribute that holds a pointer, and NULL_TAG for a value of any other
// kind.
tag_t list_tag(const Orv::OM::AttributeValue& v) {
  if (auto* p = std::get_if<void*>(&v)) return zjhost::tag_of_pointer(*p);
  return NULL_TAG;
}
}  // namespace

// Null covers three cases: no stub was set for the part, its object is gone, or the object is no
// feature record. Nothing is created.
Orv::FEATURE_RECORD* DELETE_CM_ask_delete_stub_frec(Orv::CM_part* cm_part) {
  if (zjhost::enter("DELETE_CM_ask_delete_stub_frec", cm_part ? cm_part->tag_ : 0u)) return nullptr;
  if (cm_part == nullptr) return nullptr;
  auto it = steps().delete_stubs.find(cm_part->tag_);
  if (it == steps().delete_stubs.end()) return nullptr;
  return dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(it->second));
}
void FEATURE_PARMS_update(Orv::OM::Object* parms) { zjhost::enter_j("FEATURE_PARMS_update", parms ? parms->tag_ : 0u); }

// Calls fn once for each distinct live entry of the record's face_reference_list, in list order:
// nodes 4 6 4 give 4 and then 6. With a visited set, entries met in earlier calls with the same
// set are skipped too.
void FREC_traverse_frefs_of_frec(Orv::FEATURE_RECORD* frec, Orv::OM::TagSet* visited,
                                 void (*fn)(Orv::OM::Object*, void*), void* context) {
  if (zjhost::enter("FREC_traverse_frefs_of_frec", frec ? frec->tag_ : 0u)) return;
  if (frec == nullptr || fn == nullptr) return;
  // The cast is unchecked, so this attribute must hold a CM_LIST or null.
  auto* list = static_cast<Orv::CM_LIST*>(OM_ask_pointer(frec, cm_att(frec, "face_reference_list")));
  if (list == nullptr) return;
  // Works on a copy, so fn may change or delete the list. Each tag is also turned into an object
  // only when its turn comes, so one deleted by then is skipped.
  std::vector<long long> nodes = list->nodes;
  std::unordered_set<long long> seen;
  for (long long n : nodes) {
    if (!seen.insert(n).second) continue;
    if (visited != nullptr) {
      // The insertion doubles as the test, with false meaning that the tag was already there. The
      // tag stays in the set even if it has no live object.
      if (!OM_insert_into_tag_set(visited, static_cast<tag_t>(n))) continue;
    }
    if (Orv::OM::Object* o = zjhost::object_of_tag(static_cast<tag_t>(n))) fn(o, context);
  }
}
tag_t FREF_ask_zj_eid_of_fref(Orv::OM::Object* fref) {
  if (zjhost::enter("FREF_ask_zj_eid_of_fref", fref ? fref->tag_ : 0u)) return NULL_TAG;
  return fref == nullptr ? NULL_TAG : OM_ask_tag(fref, cm_att(fref, "zj_eid"));
}
void ASSO_set_zj_eid_of_fref(Orv::OM::Object* fref, tag_t eid) {
  if (zjhost::enter("ASSO_set_zj_eid_of_fref", fref ? fref->tag_ : 0u, eid)) return;
  if (fref != nullptr) OM_set_tag(fref, cm_att(fref, "zj_eid"), eid);
}
// Answers only what was set through ES_solid_set_parent_body or set_parent_body; nothing is
// derived from the geometry. The latest setting counts.
tag_t ES_solid_ask_parent_body(tag_t face_or_edge) {
  if (zjhost::enter("ES_solid_ask_parent_body", face_or_edge)) return NULL_TAG;
  auto it = steps().parent_bodies.find(face_or_edge);
  return it == steps().parent_bodies.end() ? NULL_TAG : it->second;
}
void ES_solid_set_parent_body(tag_t face_or_edge, tag_t body, int option) {
  if (zjhost::enter("ES_solid_set_parent_body", face_or_edge, body, option)) return;
  steps().parent_bodies[face_or_edge] = body;
}
// Objects deleted since they were recorded are left out. If none is left the outputs stay at count
// 0 and a null array, with no error. A status from enter goes to the error output.
void FREC_ask_exps_of_frec(Orv::FEATURE_RECORD* frec, int* count, Orv::OM::Object*** exps, int* error) {
  *count = 0;
  *exps = nullptr;
  *error = 0;
  if (auto st = zjhost::enter("FREC_ask_exps_of_frec", frec ? frec->tag_ : 0u)) {
    *error = *st;
    return;
  }
  if (frec == nullptr) return;
  std::vector<Orv::OM::Object*> out;
  for (tag_t t : steps().frec_exps[frec->tag_])
    if (Orv::OM::Object* o = zjhost::object_of_tag(t)) out.push_back(o);
  if (out.empty()) return;
  zjhost::detail::hand_out(out, count, exps);
}
// The outputs are defined on each path: kind 0, a zero axis and status 0 unless something was set
// for this reference. Having no data is therefore not reported as an error.
void get_face_ref_data(Orv::OM::Object* fref, int* surface_kind, double axis[3], int* status) {
  *surface_kind = 0;
  axis[0] = axis[1] = axis[2] = 0.0;
  *status = 0;
  if (auto st = zjhost::enter("get_face_ref_data", fref ? fref->tag_ : 0u)) {
    *status = *st;
    return;
  }
  auto it = steps().face_data.find(fref ? fref->tag_ : 0u);
  if (it == steps().face_data.end()) return;
  *surface_kind = it->second.kind;
  for (int i = 0; i < 3; ++i) axis[i] = it->second.axis[i];
}
// Follows the record to its transform, from there to the matrix and on to the matrix's elements.
// The result starts as the identity and stays so if a link is missing. The two flags are only
// reported; parents and hierarchy are not worked in.
void cm_eval_transform(Orv::FEATURE_RECORD* frec, int with_parents, int with_hierarchy, double matrix[16]) {
  identity(matrix);
  if (zjhost::enter("cm_eval_transform", frec ? frec->tag_ : 0u, with_parents, with_hierarchy)) return;
  if (frec == nullptr) return;
  auto* transform = static_cast<Orv::OM::Object*>(OM_ask_pointer(frec, cm_att(frec, "transform")));
  if (transform == nullptr) return;
  auto* m = static_cast<Orv::OM::Object*>(OM_ask_pointer(transform, cm_att(transform, "matrix")));
  if (m == nullptr) return;
  // Copies at most 16 numbers. If fewer are stored, the rest keep their identity values: with 12
  // stored, the last four remain as identity set them.
  for (auto& [info, value] : zjhost::object_attributes(m->tag_))
    if (info->member == "elements")
      if (auto* v = std::get_if<std::vector<double>>(&value))
        for (std::size_t i = 0; i < 16 && i < v->size(); ++i) matrix[i] = (*v)[i];
}
// The face index is only reported, so each face of a record gets the record's own transform.
void CM_ask_motion_of_face_label(Orv::FEATURE_RECORD* frec, int face_index, double matrix[16]) {
  identity(matrix);
  if (zjhost::enter("CM_ask_motion_of_face_label", frec ? frec->tag_ : 0u, face_index)) return;
  cm_eval_transform(frec, 1, 1, matrix);
}
void get_axis_tags(Orv::FEATURE_RECORD* frec, Orv::OM::Object* axes[3]) {
  axes[0] = axes[1] = axes[2] = nullptr;
  if (zjhost::enter("get_axis_tags", frec ? frec->tag_ : 0u) || frec == nullptr) return;
  auto* parms = static_cast<Orv::OM::Object*>(OM_ask_pointer(frec, cm_att(frec, "parms")));
  if (parms == nullptr) return;
  Orv::OM::AttributeId att = cm_att(parms, "axis");
  // The axes are read only when at least three are stored; with fewer, all three outputs stay null
  // instead of being partly filled.
  if (OM_ask_array_length(parms, att) >= 3) OM_ask_pointers(parms, att, 0, 3, axes);
}
void CM_misc_set_link_fref_list(int list) {
  if (zjhost::enter_j("CM_misc_set_link_fref_list", list)) return;
  steps().link_list = list;
}
// A queued answer comes before the stored setting, which serves as the default when nothing is
// queued.
int CM_misc_ask_link_fref_list() {
  if (auto st = zjhost::enter("CM_misc_ask_link_fref_list")) return *st;
  return static_cast<int>(zjhost::answers().pop_int("CM_misc_ask_link_fref_list", steps().link_list));
}
// Kept through a KeptObject and not as a plain pointer, so that asking after the record has been
// deleted does not hand out a dead address.
void set_global_feature_record(Orv::FEATURE_RECORD* frec) { steps().global_frec = zjhost::om::KeptObject(frec); }
// The record set, while it lives.
Orv::FEATURE_RECORD* FREC_ask_global_feature_record() { return steps().global_frec.live(); }
// Builds no transform; the error is the recorded answer, 0 by default. The error pointer must not
// be null.
void create_transform(Orv::FEATURE_RECORD* frec, int kind, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("create_transform", 0, frec ? frec->tag_ : 0u, kind));
}
void assign_tool_face_transform(Orv::FEATURE_RECORD* frec, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("assign_tool_face_transform", 0, frec ? frec->tag_ : 0u));
}
void convert_to_brep_feature(Orv::FEATURE_RECORD* frec, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("convert_to_brep_feature", 0, frec ? frec->tag_ : 0u));
}
void CMP_convert_to_v15_profile(Orv::FEATURE_RECORD* frec, Orv::OM::Object* profile) {
  zjhost::enter_j("CMP_convert_to_v15_profile", frec ? frec->tag_ : 0u, profile ? profile->tag_ : 0u);
}
void OM_error_print_object(Orv::OM::Object* object) { zjhost::enter_j("OM_error_print_object", object ? object->tag_ : 0u); }
namespace {
// The objects an object refers to, in attribute order.
std::vector<tag_t> referred_objects(const Orv::OM::Object* object) {
  // Collects references held as a pointer or as a list of tags. A reference stored as a single tag
  // value is not among them, and repeats are kept.
  std::vector<tag_t> subs;
  for (auto& [info, value] : zjhost::object_attributes(object->tag_)) {
    if (tag_t t = list_tag(value)) subs.push_back(t);
    if (auto* v = std::get_if<std::vector<tag_t>>(&value)) subs.insert(subs.end(), v->begin(), v->end());
  }
  return subs;
}
}  // namespace

// Visits direct references only and does not descend. The tags are collected first and looked up
// one at a time, so fn may delete objects that are still to come.
void CM_traverse_object(Orv::OM::Object* object, void (*fn)(Orv::OM::Object*, void*), void* context) {
  if (zjhost::enter("CM_traverse_object", object ? object->tag_ : 0u) || object == nullptr || fn == nullptr) return;
  for (tag_t t : referred_objects(object))
    if (Orv::OM::Object* o = zjhost::object_of_tag(t)) fn(o, context);
}
// For each object the second function runs only if the first returned false, and the walk ends as
// soon as either returns true.
void CM_traverse_object(Orv::OM::Object* object, CM_traverse_obj_fn first, CM_traverse_obj_fn second, void* context) {
  if (zjhost::enter("CM_traverse_object", object ? object->tag_ : 0u) || object == nullptr || first == nullptr ||
      second == nullptr)
    return;
  for (tag_t t : referred_objects(object))
    if (Orv::OM::Object* o = zjhost::object_of_tag(t))
      if (first(o, context) || second(o, context)) return;
}
// Searches the objects of the class and its subclasses for a reference to this one, held as a
// pointer, through a list of objects, or in a list of tags. References the object holds to itself
// do not count. The search covers all objects, so it is costly in a loop.
bool CM_is_object_usedby_class(Orv::OM::Object* object, Orv::OM::ClassId cls) {
  if (auto st = zjhost::enter("CM_is_object_usedby_class", object ? object->tag_ : 0u, cls)) return *st != 0;
  if (object == nullptr) return false;
  const long long target = object->tag_;
  for (tag_t t : zjhost::all_object_tags()) {
    Orv::OM::Object* o = zjhost::object_of_tag(t);
    if (o == nullptr || t == object->tag_ || !Orv::OM::IsSubClass(o->class_id_, cls)) continue;
    for (auto& [info, value] : zjhost::object_attributes(t)) {
      tag_t ref = list_tag(value);
      if (ref == object->tag_) return true;
      // Only lists of objects are searched. In a list of kernix tags a node could equal the
      // object's tag by chance and give a false hit.
      if (auto* list = dynamic_cast<Orv::CM_LIST*>(zjhost::object_of_tag(ref)))
        if (list->kind == Orv::CM_LIST::kObjects &&
            std::find(list->nodes.begin(), list->nodes.end(), target) != list->nodes.end())
          return true;
      if (auto* v = std::get_if<std::vector<tag_t>>(&value))
        if (std::find(v->begin(), v->end(), object->tag_) != v->end()) return true;
    }
  }
  return false;
}
// The record stays null if the attribute is empty or leads to something that is no feature record;
// the face index is read in either case.
void FREF_ask_face_label_of_fref(Orv::OM::Object* fref, Orv::FEATURE_RECORD** frec, int* face_index) {
  *frec = nullptr;
  *face_index = 0;
  if (zjhost::enter("FREF_ask_face_label_of_fref", fref ? fref->tag_ : 0u) || fref == nullptr) return;
  *frec = dynamic_cast<Orv::FEATURE_RECORD*>(
      static_cast<Orv::OM::Object*>(OM_ask_pointer(fref, cm_att(fref, "feature_record"))));
  *face_index = OM_ask_int(fref, cm_att(fref, "face_index"));
}
// Compares tags and does not look at the list's kind, so the caller must pass a list of objects. A
// null list or object answers false.
bool CM_search_node_list(Orv::CM_LIST* list, Orv::OM::Object* object) {
  if (list == nullptr || object == nullptr) return false;
  return std::find(list->nodes.begin(), list->nodes.end(), static_cast<long long>(object->tag_)) != list->nodes.end();
}
bool CM_search_ki_node_list(Orv::CM_LIST* list, int ki_tag) {
  if (list == nullptr) return false;
  return std::find(list->nodes.begin(), list->nodes.end(), static_cast<long long>(ki_tag)) != list->nodes.end();
}
void CM_delete_eid_node_list(Orv::CM_LIST* list) {
  if (zjhost::enter("CM_delete_eid_node_list", list ? list->tag_ : 0u)) return;
  if (list != nullptr) OM_delete_object(list);
}
void CM_delete_sub_object(Orv::OM::Object* object) {
  if (zjhost::enter("CM_delete_sub_object", object ? object->tag_ : 0u)) return;
  if (object != nullptr) OM_delete_object(object);
}
bool CM_is_a_rubber_face(int face) {
  if (auto st = zjhost::enter("CM_is_a_rubber_face", face)) return *st != 0;
  return steps().rubber_faces.count(face) != 0;
}
// The stored pair holds the boundary reference first and its nested mark second; the mark is what
// BREF_is_a_nested_bref reads.
tag_t BREF_ask_bref_of_target(int body) {
  if (zjhost::enter("BREF_ask_bref_of_target", body)) return NULL_TAG;
  auto it = steps().brefs_of_targets.find(body);
  return it == steps().brefs_of_targets.end() ? NULL_TAG : it->second.first;
}
// The table is keyed by body, so the entries are searched one by one. If a boundary reference is
// stored for several bodies, the first entry met decides.
bool BREF_is_a_nested_bref(tag_t bref) {
  if (auto st = zjhost::enter("BREF_is_a_nested_bref", bref)) return *st != 0;
  for (auto& [body, b] : steps().brefs_of_targets)
    if (b.first == bref) return b.second;
  return false;
}
int ES_ask_entity_subtype(tag_t entity) {
  if (auto st = zjhost::enter("ES_ask_entity_subtype", entity)) return *st;
  return RM_ask_entity_subtype(entity);
}
void PX_remove_solid_from_collection(tag_t body) { zjhost::enter_j("PX_remove_solid_from_collection", body); }
void pxebul() { zjhost::enter_j("pxebul"); }
void update_zj_board(int option) { zjhost::enter_j("update_zj_board", option); }
void process_zj_board() { zjhost::enter_j("process_zj_board"); }
void debugf(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  // Output longer than 1023 characters is cut off, and the buffer is terminated in any case.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The finished text is passed as an argument and not as the format, so a percent sign in it is
  // not interpreted a second time.
  ERROR_lprintf("%s", text);
}

// Answers a copy, so a caller can remove pairs with CM_part_remove_tag while walking through it.
std::vector<Orv::CM_tag_pair> Orv::CM_part_tag_pairs(CM_part* cm_part) {
  if (cm_part == nullptr) return {};
  return steps().tag_pairs[cm_part->tag_];
}
// A pair goes only if both the entity and the kernix tag match; the entity's pairs with other
// kernix tags stay. Repeated equal pairs are removed together.
void Orv::CM_part_remove_tag(CM_part* cm_part, tag_t entity, int ki_tag) {
  if (zjhost::enter_j("Orv::CM_part_remove_tag", cm_part ? cm_part->tag_ : 0u, entity, ki_tag)) return;
  if (cm_part == nullptr) return;
  auto& pairs = steps().tag_pairs[cm_part->tag_];
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [&](const CM_tag_pair& p) { return p.entity == entity && p.ki_tag == ki_tag; }),
              pairs.end());
}

namespace zjhost::modeling {
void set_delete_stub(tag_t cm_part, tag_t frec) { steps().delete_stubs[cm_part] = frec; }
void set_frec_expressions(tag_t frec, std::vector<tag_t> objects) { steps().frec_exps[frec] = std::move(objects); }
// Replaces data set earlier for the same reference. get_face_ref_data answers these values as
// given, without normalising the axis.
void set_face_ref_data(tag_t fref, int surface_kind, double ax, double ay, double az) {
  steps().face_data[fref] = StepStore::FaceData{surface_kind, {ax, ay, az}};
}
void set_parent_body(tag_t face_or_edge, tag_t body) { steps().parent_bodies[face_or_edge] = body; }
void set_rubber_face(int face, bool on) {
  if (on) steps().rubber_faces.insert(face);
  else steps().rubber_faces.erase(face);
}
// Appends without a check, so the same pair can be stored more than once.
void add_tag_pair(tag_t cm_part, tag_t entity, int ki_tag) { steps().tag_pairs[cm_part].push_back({entity, ki_tag}); }
void set_bref_of_target(int body, tag_t bref, bool nested) { steps().brefs_of_targets[body] = {bref, nested}; }
}  // namespace zjhost::modeling

// ---------------------------------------------------------------------------
// Concept model: the host's release steps of the modeling version-step driver
// ---------------------------------------------------------------------------
namespace {
// Tags of the concept-model parts for which CM_part_ask_v9_data answers something; set_v9_data
// adds and removes them.
std::unordered_set<tag_t>& v9_parts() {
  static auto* s = new std::unordered_set<tag_t>;
  return *s;
}
[[maybe_unused]] const bool kV9Registered =
    (zjhost::register_reset_hook("modeling-v9", [] { v9_parts().clear(); }), true);
// Gives 0 for a null part, so the steps below can report their call without testing the pointer
// themselves.
unsigned cm_tag_of(const Orv::CM_part* cm) { return cm ? cm->tag_ : 0u; }
}  // namespace

// The table leads from part to concept-model part, so the reverse way is a search through it. A
// status from enter is returned as the tag.
tag_t CM_ask_part_of_cm_part(tag_t cm_part) {
  if (auto st = zjhost::enter("CM_ask_part_of_cm_part", cm_part)) return static_cast<tag_t>(*st);
  for (auto& [part, cm] : mm().cm_of_part)
    if (cm == cm_part) return part;
  return NULL_TAG;
}
// The pointer answered is the concept-model part itself and serves only as a non-null sign.
// Callers can test it but will find no separate data block behind it.
void* CM_part_ask_v9_data(Orv::CM_part* cm_part) {
  if (zjhost::enter_j("CM_part_ask_v9_data", cm_tag_of(cm_part)) || cm_part == nullptr) return nullptr;
  return v9_parts().count(cm_part->tag_) ? cm_part : nullptr;
}
// Each object counts as its own root, so no path to an owner is followed.
Orv::OM::Object* OM_ask_root_object(Orv::OM::Object* object) {
  if (zjhost::enter("OM_ask_root_object", object ? object->tag_ : 0u)) return nullptr;
  return object;
}
void OM_fixup_reals_in_file(Orv::OM::Object* root) { zjhost::enter_j("OM_fixup_reals_in_file", root ? root->tag_ : 0u); }
// This step and those after it that take just the part report their name and the part's tag and
// change no data. Code that relies on a conversion's effect will not see one.
void CM_convert_mbf_data(Orv::CM_part* cm) { zjhost::enter_j("CM_convert_mbf_data", cm_tag_of(cm)); }
void DELETE_CM_add_delete_stub_frec(Orv::CM_part* cm) { zjhost::enter_j("DELETE_CM_add_delete_stub_frec", cm_tag_of(cm)); }
void ISET_convert_v103_instances(Orv::CM_part* cm) { zjhost::enter_j("ISET_convert_v103_instances", cm_tag_of(cm)); }
void ISET_convert_v105_instances(Orv::CM_part* cm) { zjhost::enter_j("ISET_convert_v105_instances", cm_tag_of(cm)); }
void BREF_part_convert(Orv::CM_part* cm) { zjhost::enter_j("BREF_part_convert", cm_tag_of(cm)); }
void BREF_fix_infinite_density(Orv::CM_part* cm) { zjhost::enter_j("BREF_fix_infinite_density", cm_tag_of(cm)); }
void BREF_fix_density(Orv::CM_part* cm) { zjhost::enter_j("BREF_fix_density", cm_tag_of(cm)); }
void BREF_post_load_actions(Orv::CM_part* cm) { zjhost::enter_j("BREF_post_load_actions", cm_tag_of(cm)); }
void ASSO_populate_krnx_ref_table(Orv::CM_part* cm) { zjhost::enter_j("ASSO_populate_krnx_ref_table", cm_tag_of(cm)); }
void ISET_convert_v90_instances(Orv::CM_part* cm) { zjhost::enter_j("ISET_convert_v90_instances", cm_tag_of(cm)); }
void ISET_convert_v102_instances(Orv::CM_part* cm) { zjhost::enter_j("ISET_convert_v102_instances", cm_tag_of(cm)); }
void TRIM__convert_trim(Orv::CM_part* cm) { zjhost::enter_j("TRIM__convert_trim", cm_tag_of(cm)); }
void ASSO_update_split_faces_edges(Orv::CM_part* cm) { zjhost::enter_j("ASSO_update_split_faces_edges", cm_tag_of(cm)); }
void RPO__convert_ref_dirs_for_v104(Orv::CM_part* cm) { zjhost::enter_j("RPO__convert_ref_dirs_for_v104", cm_tag_of(cm)); }
void UDF_convert_input_parameters(Orv::CM_part* cm) { zjhost::enter_j("UDF_convert_input_parameters", cm_tag_of(cm)); }
void SWEEP_convert_v104(Orv::CM_part* cm) { zjhost::enter_j("SWEEP_convert_v104", cm_tag_of(cm)); }
void BLEND_convert_v104(Orv::CM_part* cm) { zjhost::enter_j("BLEND_convert_v104", cm_tag_of(cm)); }
void SKIN_convert_v104(Orv::CM_part* cm) { zjhost::enter_j("SKIN_convert_v104", cm_tag_of(cm)); }
void UDF_convert_v103_udfs(Orv::CM_part* cm) { zjhost::enter_j("UDF_convert_v103_udfs", cm_tag_of(cm)); }
void CM_delete_dumy_attributes(Orv::CM_part* cm) { zjhost::enter_j("CM_delete_dumy_attributes", cm_tag_of(cm)); }
void FREC_convert_v105_frecs(Orv::CM_part* cm) { zjhost::enter_j("FREC_convert_v105_frecs", cm_tag_of(cm)); }
void CM_datum_convert(Orv::CM_part* cm) { zjhost::enter_j("CM_datum_convert", cm_tag_of(cm)); }
void CM_sketch_convert(Orv::CM_part* cm) { zjhost::enter_j("CM_sketch_convert", cm_tag_of(cm)); }
void CPROJ_initialize_proj_vec(Orv::CM_part* cm) { zjhost::enter_j("CPROJ_initialize_proj_vec", cm_tag_of(cm)); }
void THD_convert_to_thd_data_objects(Orv::CM_part* cm) { zjhost::enter_j("THD_convert_to_thd_data_objects", cm_tag_of(cm)); }
void MONIKER_CM_part_convert(Orv::CM_part* cm) { zjhost::enter_j("MONIKER_CM_part_convert", cm_tag_of(cm)); }
void BREF_set_pmark_after_last_frec(Orv::CM_part* cm) { zjhost::enter_j("BREF_set_pmark_after_last_frec", cm_tag_of(cm)); }
void EXTRACT_convert_has_ip_ref_flag(Orv::CM_part* cm) { zjhost::enter_j("EXTRACT_convert_has_ip_ref_flag", cm_tag_of(cm)); }
void FEATURE_RECORD_ResetSlaveTimestamp(Orv::CM_part* current) {
  // The name reported has "::" in it while the function's own name has an underscore, so a search
  // by function name will not find this call.
  zjhost::enter_j("FEATURE_RECORD::ResetSlaveTimestamp", cm_tag_of(current));
}
void SUP_convert_pre160_suppress_flag(Orv::CM_part* cm, int version) {
  zjhost::enter_j("SUP_convert_pre160_suppress_flag", cm_tag_of(cm), version);
}
void FMI_convert_parms() { zjhost::enter_j("FMI_convert_parms"); }
// This and the two sweep conversions after it convert nothing: the error is the recorded answer, 0
// by default. The error pointer must not be null.
void convert_ecrv_to_icrv(int* error) { *error = static_cast<int>(zjhost::recorded_answer("convert_ecrv_to_icrv", 0)); }
void SWEEP_convert_v090(Orv::CM_part* cm, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("SWEEP_convert_v090", 0, cm_tag_of(cm)));
}
void SWEEP_convert_v110(Orv::CM_part* cm, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("SWEEP_convert_v110", 0, cm_tag_of(cm)));
}
void CM_post_load_actions(tag_t cm_part) { zjhost::enter_j("CM_post_load_actions", cm_part); }
// The second parameter is accepted for the callers' sake of signature and is neither used nor
// reported.
void CM_delete_edgr_attributes(int body, void*) { zjhost::enter_j("CM_delete_edgr_attributes", body); }
void CM_delete_dangling_frecs(bool all, Orv::CM_part* cm) {
  zjhost::enter_j("CM_delete_dangling_frecs", all, cm_tag_of(cm));
}
void ES_delete_unreferenced_solids(tag_t part) { zjhost::enter_j("ES_delete_unreferenced_solids", part); }
void FMI_part_convert(int version) { zjhost::enter_j("FMI_part_convert", version); }
void SWEEP_part_check_and_convert(Orv::CM_part* cm, int version) {
  zjhost::enter_j("SWEEP_part_check_and_convert", cm_tag_of(cm), version);
}
void PROD_INT_do_cmod_post_load_actions(tag_t part) { zjhost::enter_j("PROD_INT_do_cmod_post_load_actions", part); }
void ES_DCURVE_fixup_bad_links(tag_t part) { zjhost::enter_j("ES_DCURVE_fixup_bad_links", part); }
namespace zjhost::modeling {
void set_v9_data(tag_t cm_part, bool on) {
  if (on) v9_parts().insert(cm_part);
  else v9_parts().erase(cm_part);
}
}  // namespace zjhost::modeling
// The same search as in CM_ask_part_of_cm_part but without an enter call. It is the function
// registered as the part-of-object hook for the concept model, so such lookups are not reported.
tag_t zjhost::modeling::part_of_cm_part(tag_t cm_part) {
  for (auto& [part, cm] : mm().cm_of_part)
    if (cm == cm_part) return part;
  return NULL_TAG;
}
// Looks up without an enter call and creates nothing; NULL_TAG means that the part has no
// concept-model part yet.
tag_t zjhost::modeling::cm_part_of(tag_t part) {
  auto it = mm().cm_of_part.find(part);
  return it == mm().cm_of_part.end() ? NULL_TAG : it->second;
}
// The lookup that never creates, as opposed to CM_ask_cm_part. A status from enter is returned as
// the tag.
tag_t CM_find_cm_part(tag_t part) {
  if (auto st = zjhost::enter("CM_find_cm_part", part)) return static_cast<tag_t>(*st);
  auto it = mm().cm_of_part.find(part);
  return it == mm().cm_of_part.end() ? NULL_TAG : it->second;
}

namespace zjhost::modeling {
// Removes the group's entry as well as its members, so the group is unknown to the member table
// until something is added again. The group object itself is not deleted.
void clear_group_members(tag_t group) { mm().groups.clear(group); }
}  // namespace zjhost::modeling

logical ZF_AIMS_is_convert_registered() {
  return zjhost::recorded_answer("ZF_AIMS_is_convert_registered", 0) != 0;
}

// All four outputs are cleared or set before the first return, so none of them may be null. The
// surface data are not computed: status, text and evaluator come from the answer queues.
void ZF_AIMS_convert_surface(tag_t face, int key_type, const char* key, int* data_length, char** data,
                             int* evaluator, int* status) {
  *data_length = 0;
  *data = nullptr;
  *evaluator = 0;
  *status = static_cast<int>(zjhost::recorded_answer("ZF_AIMS_convert_surface", 0, face, key_type, key));
  // On failure the text and evaluator queues are left alone, so entries queued for a later
  // successful call are still there.
  if (*status != 0) return;
  // An empty queue gives an empty text, which still counts as success with a length of 0. The
  // length leaves out the terminating null: "abc" gives 3. The evaluator defaults to 1.
  const std::string text = zjhost::answers().pop_text("ZF_AIMS_convert_surface", "");
  *data = zjhost::detail::copied_or_raise(SM_string_copy(text.c_str()));
  *data_length = static_cast<int>(text.size());
  *evaluator = static_cast<int>(zjhost::answers().pop_int("ZF_AIMS_convert_surface.evaluator", 1));
}

// Returns the distance tolerance and leaves the angle in the second double of the srfc1 block, at
// byte 8. The distance is not written to the block.
double MODL_ask_aprox_tols() {
  // Both answers are taken before enter_j can stop the call, so the two queues stay in step. A
  // stopped call still returns the distance, but the block keeps its old angle.
  const double distance = zjhost::answers().pop_real("MODL_ask_aprox_tols", 0.001);
  const double angle = zjhost::answers().pop_real("MODL_ask_aprox_tols.angle", 0.5);
  if (zjhost::enter_j("MODL_ask_aprox_tols")) return distance;
  zjhost::block("srfc1")->set_real(8, angle);
  return distance;
}
