// CAM objects of the host stand-in: stored CAM geometry lists of curve drives, their
// lists in memory with per-node application data, and the drive's geometry services.
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "system/hand_out.h"
#include "cam_objects_internal.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/evaluators.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// Keeps geometry lists in two forms: stored ones, which are entity tags with their content in
// tables of a single shared store, and lists in memory, which are rings of items taken from a
// caller's pool. CAMGEOM_write turns a ring into a stored list and CAMGEOM_read appends a stored
// list to a ring, both calling back along the way. Lookup by geometry uses an index per list that
// is rebuilt when the ring or an edit counter has changed. Node data, owners and indexes are keyed
// by address, so CAMGEOM_delete_list must drop them before the pool's memory is used again.
constexpr int kStoredListType = 117;
constexpr int kStoredItemType = 118;

// What is kept for a stored item's tag. Parameter limits are not part of it; CAMGEOM_read takes
// them from the curve again.
struct StoredItem {
  tag_t entity = NULL_TAG;
  double scale = 1.0;
};
// The first item of each geometry in a list in memory, as the list stood when it was
// taken: its ring, count and ends, the geometry given to its own items since, and that
// given to items of no known list or of several lists.
struct ListIndex {
  const RING_list_s* ring = nullptr;
  const RING_node_s* head = nullptr;
  const RING_node_s* tail = nullptr;
  int count = 0;
  // The counters start at 0 and only rise, so -1 matches none of them and a new index is always
  // taken before its first use.
  long long own_edits = -1;
  long long shared_edits = -1;
  std::unordered_map<tag_t, CAMGEOM_item_s*> first;
};
struct Store {
  // Maps a stored list's tag to its item tags in ring order; the items table then gives the
  // content of each.
  std::map<tag_t, std::vector<tag_t>> lists;
  std::map<tag_t, StoredItem> items;
  std::map<const RING_node_s*, std::map<int, void*>> node_data;
  std::unordered_map<const CAMGEOM_list_s*, ListIndex> indexes;
  // The list that made each item, and the items found in another list's ring.
  std::unordered_map<const CAMGEOM_item_s*, const CAMGEOM_list_s*> owner;
  // Used as a set: being present is what counts, and entries are only ever true.
  std::unordered_map<const CAMGEOM_item_s*, bool> shared;
  std::unordered_map<const CAMGEOM_list_s*, long long> own_edits;
  long long shared_edits = 0;
  // Lists in memory that were created and not yet deleted; stored lists do not count.
  int live = 0;
};
// Made on first use, so it works for callers that run during static initialization whatever the
// order, and never destroyed, so it still exists while the program shuts down.
Store& store() {
  static auto* s = new Store;
  return *s;
}
// The reset assigns a new Store in place, which empties the tables and zeroes the counters
// together. Stored tags and list owners from before it are unknown afterwards. The comma
// expression only gives the constant a value, so that the hook is registered at start-up.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("cam_objects.drive_curve", [] { store() = Store{}; }), true);

tag_t new_entity(tag_t part, int type) {
  const tag_t rm_part = zjhost::rm_part_of(part);
  return rm_part != NULL_TAG ? zjhost::rm::create_entity(rm_part, type, 0) : NULL_TAG;
}

// Reads the curve of the item's entity, so the entity must be set before this is called.
void set_range(CAMGEOM_item_s* item) {
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(item->entity);
  item->start_param = g.u0;
  item->end_param = g.u1;
}

// The storage belongs to the pool and is not freed singly. Scale is set here because its neutral
// value is 1.0, not zero.
CAMGEOM_item_s* new_item(void* pool) {
  auto* item = zjhost::detail::take_in_pool<CAMGEOM_item_s>(pool, 1, "a geometry item");
  if (item != nullptr) item->scale = 1.0;
  return item;
}

// Records that the list made the item.
void own(const CAMGEOM_list_s* list, const CAMGEOM_item_s* item) {
  // Pool memory can be handed out again, so the address may still carry facts about an earlier
  // item. Overwriting the owner and dropping the shared mark starts it afresh.
  store().owner[item] = list;
  store().shared.erase(item);
}

// The index of the list, taken again when its ring changed or one of its items was
// given geometry since it was taken.
const ListIndex& index_of(const CAMGEOM_list_s* list) {
  ListIndex& index = store().indexes[list];
  const RING_list_s* ring = list->ring;
  const long long own_edits = store().own_edits[list];
  // An index taken at count 3 with own_edits 0 is used again until something differs. Once
  // CAMGEOM_init_item has raised the list's counter to 1, 0 no longer equals 1 and the ring is
  // walked again.
  if (index.ring == ring && index.head == ring->head && index.tail == ring->tail && index.count == ring->count &&
      index.own_edits == own_edits && index.shared_edits == store().shared_edits)
    return index;
  index.first.clear();
  for (RING_node_s* node = ring->head; node != nullptr; node = node->next) {
    auto* item = static_cast<CAMGEOM_item_s*>(node->element);
    if (item == nullptr) continue;
    const auto owner = store().owner.find(item);
    // An item that this list did not make may sit in several rings. Marking it makes a later
    // CAMGEOM_init_item on it outdate every index, not just that of its maker.
    if (owner == store().owner.end() || owner->second != list) store().shared[item] = true;
    // emplace leaves an existing entry alone, so the earliest item wins: for geometries 10, 20, 10
    // the entry for 10 is the first item.
    index.first.emplace(item->entity, item);
  }
  index.ring = ring;
  index.head = ring->head;
  index.tail = ring->tail;
  index.count = ring->count;
  index.own_edits = own_edits;
  index.shared_edits = store().shared_edits;
  return index;
}

}  // namespace

// Makes an empty list whose ring comes from the same pool. The pool is remembered in the list
// because CAMGEOM_create_item and CAMGEOM_read take their items from it.
CAMGEOM_list_s* CAMGEOM_create_list_in_pool(void* pool) {
  if (zjhost::enter("CAMGEOM_create_list_in_pool")) return nullptr;
  auto* list = zjhost::detail::take_in_pool<CAMGEOM_list_s>(pool, 1, "a geometry list");
  if (list == nullptr) return nullptr;
  list->pool = pool;
  // A list made where an ended one lay starts with no index.
  store().indexes.erase(list);
  list->ring = zjhost::detail::ring_in_pool(0, pool);
  ++store().live;
  return list;
}

// Returns 0 when done, 1 when the list is unusable or an item cannot be made, or the status of the
// entry call. Items go after those already in the ring. A tag that is not in the store's lists is
// handed to read_item_group.
int CAMGEOM_read(tag_t stored, CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb, CAMGEOM_item_cb_t item_cb,
                 CAMGEOM_toler_cb_t toler_cb, CAMGEOM_list_cb_t last_cb, void* data) {
  if (auto st = zjhost::enter("CAMGEOM_read", stored)) return *st;
  auto it = store().lists.find(stored);
  if (list == nullptr || list->ring == nullptr) return 1;
  if (it == store().lists.end())
    return zjhost::cam::read_item_group(stored, list, list_cb, item_cb, toler_cb, last_cb, data);
  // A copy, because the callbacks run inside the loop and may write or change stored lists; the
  // loop then still walks the items as they were at the start.
  const std::vector<tag_t> items = it->second;
  if (list_cb != nullptr) list_cb(list, stored, data);
  for (tag_t stored_item : items) {
    CAMGEOM_item_s* item = new_item(list->pool);
    // Items added before the failure stay in the ring, and last_cb is not called.
    if (item == nullptr) return 1;
    item->stored = stored_item;
    item->entity = store().items[stored_item].entity;
    item->scale = store().items[stored_item].scale;
    set_range(item);
    RING_node_s* node = zjhost::detail::ring_insert(list->ring, list->ring->tail, item);
    // Recorded before item_cb runs, so that a callback which gives the item other geometry counts
    // as an edit of this list alone.
    own(list, item);
    if (item_cb != nullptr) item_cb(list, node, stored_item, data);
    double intol = 0.0, outtol = 0.0;
    if (toler_cb != nullptr) toler_cb(list, node, stored_item, data, &intol, &outtol);
  }
  if (last_cb != nullptr) last_cb(list, stored, data);
  return 0;
}

tag_t CAMGEOM_write(CAMGEOM_list_s* list, CAMGEOM_list_cb_t list_cb, CAMGEOM_item_cb_t item_cb, void* data) {
  if (zjhost::enter_j("CAMGEOM_write", list != nullptr && list->ring != nullptr ? list->ring->count : 0))
    return NULL_TAG;
  if (list == nullptr || list->ring == nullptr) return NULL_TAG;
  const tag_t part = CONTEXT_ask_work_part();
  const tag_t stored = new_entity(part, kStoredListType);
  if (stored == NULL_TAG) return NULL_TAG;
  // Enters the list even when the ring is empty, so an empty list gets a valid tag that
  // CAMGEOM_read recognizes, and list_cb already finds it in the store.
  store().lists[stored];
  if (list_cb != nullptr) list_cb(list, stored, data);
  for (RING_node_s* node = list->ring->head; node != nullptr; node = node->next) {
    const auto* item = static_cast<const CAMGEOM_item_s*>(node->element);
    const tag_t stored_item = new_entity(part, kStoredItemType);
    if (item == nullptr || stored_item == NULL_TAG) continue;
    // Only the entity and the scale are kept. Changed parameter limits are lost, since reading
    // sets them from the curve.
    store().items[stored_item] = {item->entity, item->scale};
    store().lists[stored].push_back(stored_item);
    // Called after the item is in the store, so the callback can already look up its entity and
    // its place in the list.
    if (item_cb != nullptr) item_cb(list, node, stored_item, data);
  }
  return stored;
}

// Adds an item at the tail with scale 1.0 and no geometry given yet; CAMGEOM_init_item supplies
// the entity and the limits. The owner is recorded only once the item is in the ring.
RING_node_s* CAMGEOM_create_item(CAMGEOM_list_s* list) {
  if (zjhost::enter("CAMGEOM_create_item")) return nullptr;
  if (list == nullptr || list->ring == nullptr) return nullptr;
  CAMGEOM_item_s* item = new_item(list->pool);
  RING_node_s* node = item != nullptr ? zjhost::detail::ring_insert(list->ring, list->ring->tail, item) : nullptr;
  if (node != nullptr) own(list, item);
  return node;
}

void CAMGEOM_init_item(CAMGEOM_item_s* item, tag_t entity) {
  if (zjhost::enter("CAMGEOM_init_item", entity)) return;
  if (item == nullptr) return;
  const auto owner = store().owner.find(item);
  // An item with no known maker, or one seen in another list's ring, may be in any index, so the
  // shared counter outdates them all. Otherwise only the maker's index is taken again. Leaving out
  // the count would let lookups answer with the old geometry.
  if (owner == store().owner.end() || store().shared.count(item) != 0)
    ++store().shared_edits;
  else
    ++store().own_edits[owner->second];
  item->entity = entity;
  item->scale = 1.0;
  set_range(item);
}

void CAMGEOM_eval_curve(const CAMGEOM_item_s* item, double t, double point[3]) {
  point[0] = point[1] = point[2] = 0.0;
  if (zjhost::enter("CAMGEOM_eval_curve", t)) return;
  if (item == nullptr) return;
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(item->entity);
  const double span = g.u1 - g.u0;
  // Straight interpolation between the curve's ends: with limits 2 and 6, t = 3 gives s = 0.25, a
  // quarter of the way. Values outside the limits run on along the same line, and a curve of zero
  // span gives its start point.
  const double s = span != 0.0 ? (t - g.u0) / span : 0.0;
  for (int k = 0; k < 3; ++k) point[k] = g.start[k] + s * (g.end[k] - g.start[k]);
}

logical CAMGEOM_is_item_in_geom_list(const CAMGEOM_list_s* list, tag_t entity, CAMGEOM_item_s** item) {
  // Cleared first, so the caller never keeps an old pointer when the answer is false. The item
  // argument may be null when only the answer matters.
  if (item != nullptr) *item = nullptr;
  if (zjhost::enter("CAMGEOM_is_item_in_geom_list", entity)) return false;
  if (list == nullptr || list->ring == nullptr) return false;
  const ListIndex& index = index_of(list);
  const auto found = index.first.find(entity);
  if (found == index.first.end()) return false;
  if (item != nullptr) *item = found->second;
  return true;
}

void CAMGEOM_delete_list(CAMGEOM_list_s* list) {
  // A failing delete still ends the list, as a failing free gives its storage up.
  zjhost::releasing(
      "CAMGEOM_delete_list",
      [list] {
        if (list == nullptr) return;
        store().indexes.erase(list);
        if (list->ring != nullptr)
          for (RING_node_s* node = list->ring->head; node != nullptr; node = node->next) {
            // Data is found by node address, so an entry left behind would show up on a later node
            // placed at the same address.
            store().node_data.erase(node);
            const auto* item = static_cast<const CAMGEOM_item_s*>(node->element);
            const auto owner = store().owner.find(item);
            // Items made by another list keep their owner and shared mark, because that list may
            // still hold them.
            if (owner != store().owner.end() && owner->second == list) {
              store().owner.erase(owner);
              store().shared.erase(item);
            }
          }
        // A null ring marks the list as ended: the create, read, write and lookup functions test
        // for it and refuse. The ring's memory stays with the pool.
        list->ring = nullptr;
        --store().live;
      },
      list != nullptr && list->ring != nullptr ? list->ring->count : 0);
}

// Returns nullptr for an unknown node, for an unknown key and for a stored null alike.
void* APP_DATA__ask_app_data(const RING_node_s* node, int key) {
  if (zjhost::enter("APP_DATA__ask_app_data", key)) return nullptr;
  auto it = store().node_data.find(node);
  if (it == store().node_data.end()) return nullptr;
  auto data = it->second.find(key);
  return data != it->second.end() ? data->second : nullptr;
}

void RING_put_node_app_data(RING_node_s* node, int key, void* data) {
  if (zjhost::enter("RING_put_node_app_data", key)) return;
  // A second put under the same key replaces the pointer. Only the pointer is kept; the data
  // behind it is neither copied nor freed here.
  if (node != nullptr) store().node_data[node][key] = data;
}

CUTAPP_data_s* CUTAPP_create_data_pool(void* pool) {
  if (zjhost::enter("CUTAPP_create_data_pool")) return nullptr;
  return zjhost::detail::take_in_pool<CUTAPP_data_s>(pool, 1, "a cut's approach data");
}

tag_t DPM_ask_cam_geom_tag(const Orv::PARAM* dpm) {
  if (zjhost::enter("DPM_ask_cam_geom_tag", dpm != nullptr ? dpm->GetTag() : NULL_TAG)) return NULL_TAG;
  return dpm != nullptr ? dpm->AskTag(zjhost::cam::kDriveGeometryIndex) : NULL_TAG;
}

// The two tolerances lie in neighbouring real slots, inner first. Both outputs are 0.0 when the
// call is refused or the object is null.
void DPM_ask_part_tols(const Orv::PARAM* dpm, double* intol, double* outtol) {
  *intol = *outtol = 0.0;
  if (zjhost::enter("DPM_ask_part_tols", dpm != nullptr ? dpm->GetTag() : NULL_TAG)) return;
  if (dpm == nullptr) return;
  *intol = dpm->AskReal(zjhost::cam::kDriveTolIndex);
  *outtol = dpm->AskReal(zjhost::cam::kDriveTolIndex + 1);
}

void DPM_write_geom_link_record(Orv::PARAM* dpm, tag_t list) {
  if (zjhost::enter_j("DPM_write_geom_link_record", dpm != nullptr ? dpm->GetTag() : NULL_TAG, list)) return;
  if (dpm == nullptr) return;
  // rm208 takes its arguments by address, so the tag and the code need variables of their own.
  tag_t entity = dpm->GetTag();
  int code = zjhost::rm::rtc(1676), partner = 0, record = 0;
  rm208(&entity, &code, &partner, &list, &record);
}

// Gives the count by which a caller can size the array for DPMCV_ask_eid; a null object has length
// 0.
int DPMCV_ask_eid_length(const Orv::PARAM* dpm) {
  if (auto st = zjhost::enter("DPMCV_ask_eid_length", dpm != nullptr ? dpm->GetTag() : NULL_TAG)) return *st;
  return dpm != nullptr ? OM_ask_array_length(dpm, Orv::DPMCV::eidAttId) : 0;
}

void DPMCV_ask_eid(const Orv::PARAM* dpm, int count, tag_t* references) {
  // The caller's array must hold count entries. Clearing them first means a refused call or a null
  // object leaves NULL_TAG, not old values; a count of 0 or less touches nothing.
  for (int i = 0; i < count; ++i) references[i] = NULL_TAG;
  if (zjhost::enter("DPMCV_ask_eid", dpm != nullptr ? dpm->GetTag() : NULL_TAG)) return;
  if (dpm != nullptr && count > 0) OM_ask_tags(dpm, Orv::DPMCV::eidAttId, 0, count, references);
}

void DPMCV_ask_cv_parm(const Orv::PARAM* dpm, int count, double* parameters) {
  for (int i = 0; i < count; ++i) parameters[i] = 0.0;
  if (zjhost::enter("DPMCV_ask_cv_parm", dpm != nullptr ? dpm->GetTag() : NULL_TAG)) return;
  if (dpm != nullptr && count > 0) OM_ask_reals(dpm, Orv::DPMCV::cv_parmAttId, 0, count, parameters);
}

namespace zjhost::cam {

// Builds a stored list straight from tags, with no ring and no callbacks. Scales may be shorter
// than the geometry: three tags with scales {2.0} get 2.0, 1.0 and 1.0.
tag_t make_geom_list(tag_t part, const std::vector<tag_t>& geometry, const std::vector<double>& scales) {
  const tag_t stored = new_entity(part, kStoredListType);
  if (stored == NULL_TAG) return NULL_TAG;
  // This reference stays valid through the loop, since a std::map does not move its elements when
  // others are added.
  auto& items = store().lists[stored];
  for (std::size_t i = 0; i < geometry.size(); ++i) {
    const tag_t item = new_entity(part, kStoredItemType);
    store().items[item] = {geometry[i], i < scales.size() ? scales[i] : 1.0};
    items.push_back(item);
  }
  return stored;
}

// Returns a copy, so later changes to the store do not reach it. An unknown tag and an empty list
// both give an empty vector.
std::vector<tag_t> geom_list_items(tag_t list) {
  auto it = store().lists.find(list);
  return it != store().lists.end() ? it->second : std::vector<tag_t>{};
}

tag_t geom_item_entity(tag_t item) {
  auto it = store().items.find(item);
  return it != store().items.end() ? it->second.entity : NULL_TAG;
}

int geom_lists_live() { return store().live; }

}  // namespace zjhost::cam
