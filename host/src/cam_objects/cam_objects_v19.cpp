// CAM objects of the host stand-in: what the V19 release step asks of flow cuts,
// parameter sets, geometry indexes, tool shapes, teach-mode profiles, paths and the
// tag parameters of events.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "system/hand_out.h"
#include "cam_objects/cam_objects_classes.h"
#include "rm/rm_internal.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace Orv {

ZJ_CAM_ATT(FCUT, steep_contain) ZJ_CAM_ATT(FCUT, steep_angle) ZJ_CAM_ATT(FCUT, steep_cut_direct)
ZJ_CAM_ATT(FCUT, maxangle) ZJ_CAM_ATT(FCUT, hookuptol) ZJ_CAM_ATT(FCUT, minlength) ZJ_CAM_ATT(FCUT, stepdist)
ZJ_CAM_ATT(FCUT, reftoolfac) ZJ_CAM_ATT(FCUT, olapdist) ZJ_CAM_ATT(FCUT, travmode) ZJ_CAM_ATT(FCUT, numcuts)
ZJ_CAM_ATT(FCUT, seqmode) ZJ_CAM_ATT(FCUT, offsettype) ZJ_CAM_ATT(FCUT, clb_cnv_flag) ZJ_CAM_ATT(FCUT, fcut_edit)
ZJ_CAM_ATT(DPMCM, drive_is_specified) ZJ_CAM_ATT(DPMCM, gouge_check) ZJ_CAM_ATT(DPMCM, cut_direction)
ZJ_CAM_ATT(DPMCM, start_cut_face) ZJ_CAM_ATT(DPMCM, start_cut_uv)
ZJ_CAM_ATT(PARAM_int, value)

OM::ClassId PARAM_intClassId = zjhost::register_host_class("Orv::PARAM_int", "Orv::OM::TaggedObject");

namespace {
// Path objects share entity type 129 and differ by subtype: 0 for PATH_entity and 1 for PATH_head.
// make_path passes the same numbers when it sets up the entities.
OM::ClassId path_class(const char* name, int subtype, OM::CreateCallback create, std::size_t size) {
  return cam_classes::cam_class(name, "Orv::OM::TaggedObject", 129, subtype, create, size);
}
// The id is registered on first use and then reused, so this function does not depend on the order
// in which the file-level ids are initialised.
const OM::AttributeId& unloaded_att() {
  static OM::AttributeId id = zjhost::attribute_id("Orv::PATH_entity", "unloaded", true);
  return id;
}
const OM::AttributeId& ipw_att() {
  static OM::AttributeId id = zjhost::attribute_id("Orv::PATH_entity", "ipw", true);
  return id;
}
}  // namespace

OM::ClassId PATH_entityClassId = path_class("Orv::PATH_entity", 0, ZJ_CAM_TYPED(PATH_entity));
OM::ClassId PATH_headClassId = path_class("Orv::PATH_head", 1, nullptr, 0);
OM::ClassId PATH_ipw_gridClassId = zjhost::register_host_class("Orv::PATH_ipw_grid", "Orv::OM::TaggedObject");
OM::AttributeId PATH_entity::path_headAttId = zjhost::attribute_id("Orv::PATH_entity", "path_head", true);
OM::AttributeId PATH_head::in_process_3DAttId = zjhost::attribute_id("Orv::PATH_head", "in_process_3D", true);
OM::AttributeId PATH_ipw_grid::stateAttId = zjhost::attribute_id("Orv::PATH_ipw_grid", "state", true);

PATH_entity::~PATH_entity() = default;
// A value from enter replaces the stored flag, and any nonzero number counts as true.
bool PATH_entity::AskIsUnloaded() const {
  if (auto st = zjhost::enter("PATH_entity::AskIsUnloaded", GetTag())) return *st != 0;
  return OM_ask_int(this, unloaded_att()) != 0;
}
int PATH_entity::AskIpwValue() const {
  if (auto st = zjhost::enter("PATH_entity::AskIpwValue", GetTag())) return *st;
  return OM_ask_int(this, ipw_att());
}
// Writes the attribute that AskIpwValue reads and that make_path fills at creation.
void PATH_entity::SetIpwValue(int value) {
  if (zjhost::enter_j("PATH_entity::SetIpwValue", GetTag(), value)) return;
  OM_set_int(this, ipw_att(), value);
}

}  // namespace Orv

namespace {
// State that the zjhost::cam setters at the end write and the query functions read. It is keyed by
// tag, so no object pointers are held, and the reset hook replaces it as a whole.
struct Facts {
  // Maps the tag of a set to its entries, and each index there to the tag of the member.
  std::map<tag_t, std::map<int, tag_t>> sets;
  std::set<tag_t> closed_profiles;
  std::set<tag_t> marked_events;
  // Holds the exceptions: an event that was never mentioned is active, whereas it counts as marked
  // only if it is in marked_events.
  std::set<tag_t> inactive_events;
};
Facts& facts() {
  // Allocated once and not destroyed, so it stays usable while other static objects are being torn
  // down at exit.
  static auto* f = new Facts;
  return *f;
}
[[maybe_unused]] const bool kV19Reset = (zjhost::register_reset_hook("cam_objects.v19", [] { facts() = Facts{}; }), true);

Orv::PARAM* param_at(tag_t tag) { return dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(tag)); }
tag_t tag_of(const Orv::OM::Object* o) { return o != nullptr ? o->GetTag() : NULL_TAG; }

// A ring of the tags of one tag list of the sub-operation (each element a copy in the pool).
void append_tags(const Orv::PARAM* subop, int index, RING_list_s* ring) {
  // A missing sub-operation, ring or parameter leaves the ring as it was.
  if (subop == nullptr || ring == nullptr || subop->AskState(index) == Orv::PARAM_STATE_NONE) return;
  int count = 0;
  tag_t* tags = nullptr;
  subop->AskTagList(index, &count, &tags);
  // Starting at the present tail and moving on with each insert keeps the tags in list order
  // behind whatever the ring already holds.
  RING_node_s* after = ring->tail;
  try {
    for (int i = 0; i < count; ++i) {
      // The ring needs its own copy of each tag, because the array from AskTagList is freed before
      // this function returns.
      auto* copy = zjhost::detail::take_in_pool<tag_t>(ring->pool, 1, "a tag of a geometry ring");
      *copy = tags[i];
      after = zjhost::detail::ring_insert(ring, after, copy);
    }
  } catch (...) {
    // Taking pool memory can throw, and the tag array does not belong to the pool, so it is freed
    // here before the error goes on. Tags already added remain in the ring.
    SM_free(tags);
    throw;
  }
  SM_free(tags);
}
}  // namespace

// Looks up the set by tag, then the index within it, and turns the stored tag into an object at
// the time of the call. An unknown set or index gives null.
Orv::OM::Object* OM_lookup_in_set(const Orv::OM::Object* set, int index) {
  if (zjhost::enter("OM_lookup_in_set", tag_of(set), index)) return nullptr;
  auto it = facts().sets.find(tag_of(set));
  // A null set has NULL_TAG as its key, so the explicit test keeps an entry filed under that key
  // from being returned.
  if (set == nullptr || it == facts().sets.end()) return nullptr;
  auto v = it->second.find(index);
  return v == it->second.end() ? nullptr : zjhost::object_of_tag(v->second);
}

tag_t NCGEOM_get_tag_of_geom_index(const Orv::PARAM* operation, int index) {
  if (zjhost::enter("NCGEOM_get_tag_of_geom_index", tag_of(operation), index)) return NULL_TAG;
  return operation != nullptr ? operation->AskTag(index) : NULL_TAG;
}

// The direction is zeroed first, so it is defined even if enter ends the call before
// DIRR_ask_direction runs.
void CAM_GEOMETRY_TYPE_ask_direction(tag_t geometry, double direction[3]) {
  direction[0] = direction[1] = direction[2] = 0.0;
  if (zjhost::enter("CAM_GEOMETRY_TYPE_ask_direction", geometry)) return;
  DIRR_ask_direction(geometry, direction);
}

// The axis defaults to (0, 0, 1). The state test lets that default stand when the operation has no
// tool axis set.
void OPR_ask_tool_axis(const Orv::PARAM* operation, double axis[3]) {
  axis[0] = axis[1] = 0.0;
  axis[2] = 1.0;
  if (zjhost::enter("OPR_ask_tool_axis", tag_of(operation))) return;
  if (operation != nullptr && operation->AskState(zjhost::cam::kToolAxisIndex) != Orv::PARAM_STATE_NONE)
    operation->AskVector(zjhost::cam::kToolAxisIndex, axis);
}

// The shape is taken from the pool, so it lives as long as the pool does. A tag that is no PARAM
// still gives a shape, with diameter 0.
CUTTER_shape_s* CUTTER_create_mill_tool_shape(tag_t tool, void* pool) {
  if (zjhost::enter("CUTTER_create_mill_tool_shape", tool)) return nullptr;
  auto* shape = zjhost::detail::take_in_pool<CUTTER_shape_s>(pool, 1, "a tool's shape");
  if (shape == nullptr) return nullptr;
  shape->tool = tool;
  const Orv::PARAM* t = param_at(tool);
  shape->diameter = t != nullptr ? t->AskLength(1000) : 0.0;
  return shape;
}

// Hands the percentage back unchanged; the shape and flag are only reported.
double TOOL_get_percent_stepover(const CUTTER_shape_s* shape, int flag, double percent) {
  if (zjhost::enter("TOOL_get_percent_stepover", shape != nullptr ? shape->tool : NULL_TAG, flag, percent)) return 0.0;
  return percent;
}

double TOOL_get_stepover_on_plane(const CUTTER_shape_s* shape, const double frame[9], double percent, double distance,
                                  int flag) {
  if (zjhost::enter("TOOL_get_stepover_on_plane", shape != nullptr ? shape->tool : NULL_TAG, percent, distance, flag))
    return 0.0;
  (void)frame;
  if (shape == nullptr) return 0.0;
  // The stepover is a percentage of the diameter less the distance, and not below zero. For
  // diameter 20 and 50 percent, a distance of 3 gives 20 * 50 / 100 - 3 = 7, while a distance of
  // 12 gives -2 and so 0.
  return std::max(0.0, shape->diameter * percent / 100.0 - distance);
}

// Null means the list parameter is not set, whereas a ring without nodes means it is set but
// empty. A value of 0 for which reads index 9120 and any other value reads 9121; mode is only
// reported.
RING_list_s* TTMOPR_profile__get_prev_geom_list(const Orv::PARAM* subop, int mode, int which, void* pool) {
  if (zjhost::enter("TTMOPR_profile__get_prev_geom_list", tag_of(subop), mode, which)) return nullptr;
  const int index = which == 0 ? 9120 : 9121;
  if (subop == nullptr || subop->AskState(index) == Orv::PARAM_STATE_NONE) return nullptr;
  RING_list_s* ring = zjhost::detail::ring_in_pool(0, pool);
  append_tags(subop, index, ring);
  return ring;
}

// Adds to the caller's ring, using that ring's own pool, and keeps the nodes already there.
void TTMOPR_profile__read_bnd_geometry(const Orv::PARAM* subop, RING_list_s* ring) {
  if (zjhost::enter("TTMOPR_profile__read_bnd_geometry", tag_of(subop))) return;
  append_tags(subop, 9122, ring);
}

// Builds a second ring of new nodes that point to the same elements, so the source's elements must
// outlive the result. The matrix and origin have no effect.
RING_list_s* TURN_dbi_sample_geometry(const RING_list_s* list, int mode, const double matrix[9],
                                      const double origin[3], void* pool) {
  (void)matrix;
  (void)origin;
  if (zjhost::enter("TURN_dbi_sample_geometry", list != nullptr ? list->count : 0, mode)) return nullptr;
  RING_list_s* sampled = zjhost::detail::ring_in_pool(0, pool);
  if (sampled == nullptr || list == nullptr) return sampled;
  // In a closed ring the last node leads back to the first, so the walk cannot rely on a null
  // next. With a count of 3 it takes three nodes and stops, closed or not.
  int guard = list->count;
  for (RING_node_s* n = list->head; n != nullptr && guard-- > 0; n = n->next)
    zjhost::detail::ring_insert(sampled, sampled->tail, n->element);
  if (sampled->head != nullptr) {
    const tag_t first = *static_cast<const tag_t*>(sampled->head->element);
    // The first tag alone decides whether the profile is closed, which is why set_closed_profile
    // must be given the geometry that comes first. The elements must point to tag_t values.
    if (facts().closed_profiles.count(first) != 0) {
      // Closing comes after the last insert. From then on a reader of this ring has to stop by
      // count or on returning to the head.
      sampled->tail->next = sampled->head;
      sampled->head->prev = sampled->tail;
    }
  }
  return sampled;
}

// This call and the next two only report themselves and leave the path, operation or events
// unchanged.
void PATH_unload_path(tag_t path) { zjhost::enter_j("PATH_unload_path", path); }
void OPR_clean_up_path(Orv::PARAM* operation) { zjhost::enter_j("OPR_clean_up_path", tag_of(operation)); }
void PATH_ud_entity_refresh(tag_t events) { zjhost::enter_j("PATH_ud_entity_refresh", events); }

bool PATH_event_is_marked(const Orv::PATH_event* event) {
  if (auto st = zjhost::enter("PATH_event_is_marked", tag_of(event))) return *st != 0;
  return facts().marked_events.count(tag_of(event)) != 0;
}
bool PATH_ude_is_active(const Orv::PATH_ude* event) {
  if (auto st = zjhost::enter("PATH_ude_is_active", tag_of(event))) return *st != 0;
  return facts().inactive_events.count(tag_of(event)) == 0;
}
void PATH_ude_clear_param_tag(Orv::PATH_ude* event, int n) {
  if (zjhost::enter_j("PATH_ude_clear_param_tag", tag_of(event), n)) return;
  // The index counts from 0, and one outside the list is ignored. The entry itself stays with a
  // null tag, so the other parameters keep their positions.
  if (event != nullptr && n >= 0 && n < static_cast<int>(event->params_.size()))
    event->params_[static_cast<std::size_t>(n)].tag = NULL_TAG;
}

namespace zjhost::cam {
// A second value for the same set and index replaces the first.
void put_in_set(Orv::OM::Object* set, int index, Orv::OM::Object* value) {
  facts().sets[tag_of(set)][index] = tag_of(value);
}
void set_closed_profile(tag_t geometry, bool closed) {
  if (closed)
    facts().closed_profiles.insert(geometry);
  else
    facts().closed_profiles.erase(geometry);
}
// Builds the chain that path readers follow: the operation links to the path, the path points to
// its head, and the head points to a grid if there is one. Null means that the path or the head
// could not be created.
Orv::PATH_entity* make_path(tag_t operation, int ipw_value, int grid_state) {
  const tag_t part = PART_ask_part_of_object(operation);
  auto* path = dynamic_cast<Orv::PATH_entity*>(OM_create_object(Orv::PATH_entityClassId));
  Orv::OM::Object* head = OM_create_object(Orv::PATH_headClassId);
  if (path == nullptr || head == nullptr) return nullptr;
  // The entities are initialised in the operation's part before rm208 links the path by its tag.
  RM_init_entity_with_subtype(path, part, 0);
  RM_init_entity_with_subtype(head, part, 1);
  OM_set_pointer(path, Orv::PATH_entity::path_headAttId, head);
  OM_set_int(path, Orv::ipw_att(), ipw_value);
  // A negative state asks for a path without a grid. Zero is a real state and does create one.
  if (grid_state >= 0) {
    Orv::OM::Object* grid = OM_create_object(Orv::PATH_ipw_gridClassId);
    if (grid != nullptr) {
      OM_set_int(grid, Orv::PATH_ipw_grid::stateAttId, grid_state);
      OM_set_pointer(head, Orv::PATH_head::in_process_3DAttId, grid);
    }
  }
  int code = zjhost::rm::rtc(1684), none = 0, record = 0;
  tag_t path_tag = path->GetTag();
  rm208(&operation, &code, &none, &path_tag, &record);
  return path;
}
void set_event_marked(const Orv::PATH_event* event, bool marked) {
  if (marked)
    facts().marked_events.insert(tag_of(event));
  else
    facts().marked_events.erase(tag_of(event));
}
// Stores the inverse of the flag, so activating an event removes its entry.
void set_event_active(const Orv::PATH_ude* event, bool active) {
  if (active)
    facts().inactive_events.erase(tag_of(event));
  else
    facts().inactive_events.insert(tag_of(event));
}
}  // namespace zjhost::cam
