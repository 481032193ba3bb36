// Boundary library of the CAM objects: boundary rings of items, sampled for their
// orientation, and the part geometry of the early boundary conversion (bnd000 / bnd999).
// Part of zjhost/cam_objects.h, which includes it; include that header rather than this one.
#pragma once

#include <vector>

#include "zjhost/system.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Boundary library: boundary rings of items, sampled for their orientation
// ---------------------------------------------------------------------------
struct BND_ring_s;
struct BND_member_app_s;
// A boundary ring made in a pool (freed with the pool).
ZJHOST_API BND_ring_s* BND_create(void* pool);
ZJHOST_API void BND_set_plane(BND_ring_s* ring, tag_t entity, int type, int plane_type, const double trim[2],
                              const double normal[3], const double point[3]);
// Appends an item; returns its number (from 1).
ZJHOST_API int BND_ITEM__append_to_end(BND_ring_s* ring, tag_t entity, const double* params, const double* mid,
                                       const double* dir);
// Member application data (kind 19) of item n, and its tolerances.
ZJHOST_API BND_member_app_s* BNDCreateInitMemberAppData(BND_ring_s* ring, int item, int kind);
ZJHOST_API void BNDPutMemberAppTolerances(BND_member_app_s* data, double intol, double outtol);
// Samples the ring along the vector; the callback gives each item's tolerances.
// True and the first sampled boundary's two orientation values on success.
using BND_tolerance_cb = void (*)(void* data, int item, double tolerances[2]);
ZJHOST_API logical BND_sample(BND_ring_s* ring, const double vector[3], int mode, BND_tolerance_cb callback,
                              void* data, int orientation[2]);

namespace zjhost::cam {
// The answer of the next BND_sample calls: success and the two orientation values
// (true, 1, -1 unless a test sets another).
ZJHOST_API void script_sample(bool ok, int first, int second);
// Items of the last ring sampled and the tolerances the callback gave for each.
ZJHOST_API int last_sampled_items();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Boundary library: the part geometry of the early boundary conversion
// ---------------------------------------------------------------------------
// The boundary work (bnd000 / bnd999, cam_records.h) holds the current part geometry:
// a ring of boundaries (ring kind kBndPartGeometryRing, node elements BND_boundary_s)
// made in the part geometry's pool, each boundary a sub-ring of member nodes (node
// elements BND_member_s) that RING_ask_node_subring gives for the boundary's node.
// Everything lives in the pool and goes when the boundary work closes.
constexpr int kBndPartGeometryRing = 1115;
struct BND_member_s {
  tag_t entity;
  double reals[6];
  int flags;
  int tool_position;
  logical extended;
};
struct BND_boundary_s {
  tag_t entity;
  int type;  // 0, 1 or 2
  int loop_flag;
  logical has_data;  // application data given (BNDCreateInitBoundaryAppData)
  logical solid_face;
  logical solid_loop;
  RING_list_s* members;
  // What BNDRetrieveGlobal answers.
  int value;
  int plane_type;
  double reals[4];
  double first;
  double second;
  double plane[12];
};
struct BND_part_geom_s {
  void* pool;
  RING_list_s* boundaries;
  RING_list_s* face_loops;  // face boundaries whose loops are added, not yet converted
  int values[2];            // the two values the conversion stores in its data
};
// The current part geometry; null while no boundary work is open.
ZJHOST_API BND_part_geom_s* BNDGetCurrentPartGeometry();
// The global data of a boundary: entity, value, plane type, four reals, two reals and
// the twelve plane values (point, then the values 7 to 12).
ZJHOST_API void BNDRetrieveGlobal(const BND_part_geom_s* geometry, const BND_boundary_s* boundary, tag_t* entity,
                                  int* value, int* plane_type, double reals[4], double* first, double* second,
                                  double plane[12]);
ZJHOST_API logical BNDBoundaryIsSolidFace(const BND_boundary_s* boundary);
ZJHOST_API logical BNDBoundaryIsSolidLoop(const BND_boundary_s* boundary);
ZJHOST_API logical BNDMemberIsExtended(const BND_member_s* member);
// A new boundary of the entity in the pool (type 1, no data, no members); null when the
// pool is null.
ZJHOST_API BND_boundary_s* BNDCreateInitBoundaryRing(void* pool, tag_t entity, int a, int b, int c);
ZJHOST_API void BNDCreateInitBoundaryAppData(BND_boundary_s* boundary);
// Appends the boundary to the part geometry's ring.
ZJHOST_API void BNDConnectBoundaryToPartGeom(BND_part_geom_s* geometry, BND_boundary_s* boundary);
// Adds the loops of the boundary's face to the part geometry.
ZJHOST_API void BNDAddLoopsOnFaceToPartGeom(BND_part_geom_s* geometry, BND_boundary_s* boundary);
// Turns the added face loops into boundaries: each face boundary is replaced in place by
// one boundary per loop of its face (entity the face, type 1, loop flag 1 for the first
// loop and 0 for the others, a solid face and a solid loop with data, one member per
// loop entity). A face has the loops a test scripted, else one loop of the face itself.
ZJHOST_API int BNDConvertFaceLoopsToBnds(BND_part_geom_s* geometry);
ZJHOST_API void BNDPutMemberAppToolPosition(BND_member_s* member, int position);
// Trims the boundaries from the face loops: 0, or an injected status.
ZJHOST_API int BNDTrimBoundariesFromFaceLoops(BND_part_geom_s* geometry);
namespace zjhost::cam {
// The loops (member entities) of a face.
ZJHOST_API void script_face_loops(tag_t face, const std::vector<std::vector<tag_t>>& loops);
// Appends a member to a boundary of the current part geometry (for tests and fuzzing).
ZJHOST_API BND_member_s* add_part_geometry_member(BND_boundary_s* boundary, tag_t entity);
}  // namespace zjhost::cam
