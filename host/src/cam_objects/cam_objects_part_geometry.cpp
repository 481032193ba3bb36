// Boundary library: the part geometry of the early boundary conversion. While the
// boundary work is open, its part geometry holds a ring of boundaries, each a sub-ring
// of member nodes; face items become boundaries through the loops of their faces.
#include <map>
#include <vector>

#include "system/hand_out.h"
#include "cam_objects_internal.h"
#include "zjhost/system.h"

namespace {

// What outlives a single call: the open part geometry, null while none is open, and the loops
// scripted per face tag. Closing the geometry leaves the scripted loops in place; the reset hook
// drops both.
struct State {
  BND_part_geom_s* current = nullptr;
  std::map<tag_t, std::vector<std::vector<tag_t>>> face_loops;
};
State& state() {
  static State s;
  return s;
}
// Pools go with the pools' own reset.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("cam.part_geometry", [] { state() = State{}; }), true);

// The defaulted file and line are evaluated where alloc_in is called, so an allocation is tagged
// with the caller's position rather than this helper's.
template <class T>
T* alloc_in(void* pool, const char* what, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return zjhost::detail::take_in_pool<T>(pool, 1, what, file, line);
}

// The boundary comes back with an empty member ring and is not yet linked into any geometry. Null
// means an allocation failed; the memory belongs to the pool, so nothing is released here.
BND_boundary_s* new_boundary(void* pool, tag_t entity) {
  auto* b = alloc_in<BND_boundary_s>(pool, "a boundary");
  if (b == nullptr) return nullptr;
  b->members = zjhost::detail::ring_in_pool(0, pool);
  if (b->members == nullptr) return nullptr;
  b->entity = entity;
  b->type = 1;
  return b;
}

BND_member_s* add_member(void* pool, BND_boundary_s* boundary, tag_t entity) {
  if (boundary == nullptr || boundary->members == nullptr) return nullptr;
  auto* m = alloc_in<BND_member_s>(pool, "a boundary's member");
  if (m == nullptr) return nullptr;
  m->entity = entity;
  // Inserting after the tail keeps members in the order they were added, so a loop's entities stay
  // in sequence.
  if (zjhost::detail::ring_insert(boundary->members, boundary->members->tail, m) == nullptr) return nullptr;
  return m;
}

// Matches by address, not by entity tag, and returns the first hit. A null ring or an absent
// element gives null.
RING_node_s* node_of(RING_list_s* ring, const void* element) {
  for (RING_node_s* n = ring != nullptr ? ring->head : nullptr; n != nullptr; n = n->next)
    if (n->element == element) return n;
  return nullptr;
}

}  // namespace

namespace {
bool open_part_geometry() {
  // Only one part geometry may be open; a second open fails and leaves the first untouched.
  if (state().current != nullptr) return false;
  void* pool = CMEM_private_create_pool("part geometry", 8);
  if (pool == nullptr) return false;
  BND_part_geom_s* g = nullptr;
  try {
    g = alloc_in<BND_part_geom_s>(pool, "a part geometry");
    if (g != nullptr) {
      g->pool = pool;
      g->boundaries = zjhost::detail::ring_in_pool(kBndPartGeometryRing, pool);
      g->face_loops = zjhost::detail::ring_in_pool(0, pool);
    }
  } catch (...) {
    // The geometry is not yet published in the state, so its pool must be deleted here before the
    // exception travels on.
    CMEM_private_delete_pool(pool);
    throw;
  }
  if (g == nullptr || g->boundaries == nullptr || g->face_loops == nullptr) {
    CMEM_private_delete_pool(pool);
    return false;
  }
  // Published last, so a current geometry has both of its rings.
  state().current = g;
  return true;
}

// Does nothing when no geometry is open. Deleting the pool ends the geometry and the boundaries
// and members allocated from it, so pointers to them must not be kept past this call.
void close_part_geometry() {
  BND_part_geom_s* g = state().current;
  state().current = nullptr;
  if (g != nullptr) CMEM_private_delete_pool(g->pool);
}
// The boundary work of the record era opens and closes its part geometry here.
const bool kPartGeometryHooks =
    (zjhost::cam::set_part_geometry_hooks({&open_part_geometry, &close_part_geometry}), true);
}  // namespace

BND_part_geom_s* BNDGetCurrentPartGeometry() {
  if (zjhost::enter("BNDGetCurrentPartGeometry")) return nullptr;
  return state().current;
}

// Outputs are cleared before the first early return, so a null geometry or boundary still yields
// defined values. The output pointers themselves must be valid, with room for 4 reals and 12 plane
// values.
void BNDRetrieveGlobal(const BND_part_geom_s* geometry, const BND_boundary_s* boundary, tag_t* entity, int* value,
                       int* plane_type, double reals[4], double* first, double* second, double plane[12]) {
  *entity = NULL_TAG;
  *value = *plane_type = 0;
  *first = *second = 0.0;
  for (int k = 0; k < 4; ++k) reals[k] = 0.0;
  for (int k = 0; k < 12; ++k) plane[k] = 0.0;
  if (zjhost::enter("BNDRetrieveGlobal")) return;
  if (geometry == nullptr || boundary == nullptr) return;
  *entity = boundary->entity;
  *value = boundary->value;
  *plane_type = boundary->plane_type;
  for (int k = 0; k < 4; ++k) reals[k] = boundary->reals[k];
  *first = boundary->first;
  *second = boundary->second;
  for (int k = 0; k < 12; ++k) plane[k] = boundary->plane[k];
}

logical BNDBoundaryIsSolidFace(const BND_boundary_s* boundary) {
  if (zjhost::enter("BNDBoundaryIsSolidFace")) return false;
  return boundary != nullptr && boundary->solid_face;
}
logical BNDBoundaryIsSolidLoop(const BND_boundary_s* boundary) {
  if (zjhost::enter("BNDBoundaryIsSolidLoop")) return false;
  return boundary != nullptr && boundary->solid_loop;
}
logical BNDMemberIsExtended(const BND_member_s* member) {
  if (zjhost::enter("BNDMemberIsExtended")) return false;
  return member != nullptr && member->extended;
}

BND_boundary_s* BNDCreateInitBoundaryRing(void* pool, tag_t entity, int a, int b, int c) {
  if (zjhost::enter("BNDCreateInitBoundaryRing", entity, a, b, c)) return nullptr;
  if (pool == nullptr) return nullptr;
  return new_boundary(pool, entity);
}

void BNDCreateInitBoundaryAppData(BND_boundary_s* boundary) {
  if (zjhost::enter("BNDCreateInitBoundaryAppData")) return;
  if (boundary != nullptr) boundary->has_data = true;
}

// Appends without looking for duplicates. Creating a boundary does not link it, so this call is
// what puts it in the geometry's ring.
void BNDConnectBoundaryToPartGeom(BND_part_geom_s* geometry, BND_boundary_s* boundary) {
  if (zjhost::enter("BNDConnectBoundaryToPartGeom")) return;
  if (geometry == nullptr || boundary == nullptr) return;
  zjhost::detail::ring_insert(geometry->boundaries, geometry->boundaries->tail, boundary);
}

// Only queues the face's boundary; BNDConvertFaceLoopsToBnds later expands it, using its entity to
// look up the loops.
void BNDAddLoopsOnFaceToPartGeom(BND_part_geom_s* geometry, BND_boundary_s* boundary) {
  if (zjhost::enter("BNDAddLoopsOnFaceToPartGeom")) return;
  if (geometry == nullptr || boundary == nullptr) return;
  zjhost::detail::ring_insert(geometry->face_loops, geometry->face_loops->tail, boundary);
}

// Replaces each queued face by one boundary per loop, at the face's place in the ring. With ring
// A, F, B and loops {11, 12} and {13} for F, the result is A, L1, L2, B, where L1 has loop_flag 1
// and L2 has 0. Returns 0 on success and 1 on null geometry or failed allocation.
int BNDConvertFaceLoopsToBnds(BND_part_geom_s* geometry) {
  if (auto st = zjhost::enter("BNDConvertFaceLoopsToBnds")) return *st;
  if (geometry == nullptr) return 1;
  for (RING_node_s* f = geometry->face_loops->head; f != nullptr; f = f->next) {
    auto* face = static_cast<BND_boundary_s*>(f->element);
    RING_node_s* at = node_of(geometry->boundaries, face);
    auto it = state().face_loops.find(face->entity);
    // A face with no scripted entry gets one loop holding itself: face 50 gives {{50}}. An entry
    // that is present but empty creates no boundaries.
    const std::vector<std::vector<tag_t>> loops =
        it != state().face_loops.end() ? it->second : std::vector<std::vector<tag_t>>{{face->entity}};
    RING_node_s* after = at;
    bool first = true;
    for (const auto& loop : loops) {
      BND_boundary_s* b = new_boundary(geometry->pool, face->entity);
      if (b == nullptr) return 1;
      b->has_data = b->solid_face = b->solid_loop = true;
      b->loop_flag = first ? 1 : 0;
      first = false;
      for (tag_t e : loop)
        if (add_member(geometry->pool, b, e) == nullptr) return 1;
      // Moving the insertion point to the new node keeps the loops in scripted order; reusing the
      // face's node would reverse them.
      after = zjhost::detail::ring_insert(geometry->boundaries, after, b);
    }
    // Unlinked only now because its node anchored the insertions. A missing neighbour means the
    // node was the head or tail, so the ring's own end moves instead. A face that was queued but
    // never connected has no node to remove.
    if (at != nullptr) {  // the face's own ring gives way to its loops
      (at->prev != nullptr ? at->prev->next : geometry->boundaries->head) = at->next;
      (at->next != nullptr ? at->next->prev : geometry->boundaries->tail) = at->prev;
      --geometry->boundaries->count;
    }
  }
  // Emptying the queue keeps a second conversion from expanding the same faces again.
  geometry->face_loops->head = geometry->face_loops->tail = nullptr;
  geometry->face_loops->count = 0;
  return 0;
}

void BNDPutMemberAppToolPosition(BND_member_s* member, int position) {
  if (zjhost::enter("BNDPutMemberAppToolPosition", position)) return;
  if (member != nullptr) member->tool_position = position;
}

int BNDTrimBoundariesFromFaceLoops(BND_part_geom_s* geometry) {
  if (auto st = zjhost::enter_j("BNDTrimBoundariesFromFaceLoops")) return *st;
  return geometry != nullptr ? 0 : 1;
}

// Replaces any loops stored earlier for this face. No geometry needs to be open, but the call must
// precede the conversion that is to use them.
void zjhost::cam::script_face_loops(tag_t face, const std::vector<std::vector<tag_t>>& loops) {
  state().face_loops[face] = loops;
}

// Allocates from the open geometry's pool, so the boundary should belong to that geometry. Returns
// null when none is open.
BND_member_s* zjhost::cam::add_part_geometry_member(BND_boundary_s* boundary, tag_t entity) {
  BND_part_geom_s* g = state().current;
  return g != nullptr ? add_member(g->pool, boundary, entity) : nullptr;
}
