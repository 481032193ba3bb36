// Boundary member helpers of the early boundary conversion, and the boundary pass of
// V10-era operations that uses them. Every helper takes its arguments by pointer.
#pragma once
#include "cam_records/post_boundaries.h"
#include "zjhost/cam_objects.h"
#include "zjhost/types.h"

// The current part geometry's boundaries and members as geometry items of kind 1 (110,
// 210, 211) or 3 (310, 320, 330) of the operation: 1, or 0 with "Invalid operation type".
int bndml_convert_members(const int* subtype, const tag_t* operation);
// For 110, 210, 211: keeps the two values in the part geometry and applies the face
// items of the geometry with updates locked.
void bndml_build_part_geometry(const int* subtype, const int* value1, const int* value2, const tag_t* geometry,
                               const int* count);
// Walks the `count` class-2 items of the geometry: faces, face sides and tool positions
// go into the part geometry, then its boundaries are trimmed (that result).
int bndml_apply_face_loops(const int* subtype, const tag_t* geometry, const int* count, BND_part_geom_s* part_geometry);
// The boundary flag of pocket (110) and cavity (260) parameters; 0 for other subtypes.
void bndml_ask_boundary_flag(const int* subtype, int* value);
void bndml_set_boundary_flag(const int* subtype, const int* value);
// Member parameter range (a, b) against the curve's range: out of range gives
// attribute 3 and *flag 1.
void bndml_check_member_range(const tag_t* operation, const tag_t* geometry, const tag_t* entity, const double range[2],
                              int* flag);
void bndml_ask_floor_direction(const tag_t* operation, const int* subtype, double v[3]);
void bndml_check_floor_normal(const tag_t* operation, const int* subtype);
void bndml_check_tool_axis(const tag_t* operation, const int* subtype);
void bndml_clear_member_block();
void bndml_clear_boundary_block();
void bndml_load_member(const RING_node_s* member, const int* boundary_number);
void bndml_load_boundary(const BND_part_geom_s* part_geometry, const BND_boundary_s* boundary);

// Floor and user boundaries of pocket (110) and cavity (260) operations.
void cam_convert_pocket_boundaries(const int* subtype, const tag_t* operation);
// Rebuilds the current operation's kind-4 user-boundary items from the open "USRSTR"
// work file.
void cam_read_user_boundary_items(const int* boundary_type);
