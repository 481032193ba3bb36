// Drive geometry of old machining operations and the re-orientation of CAM parameters
// on converted faces. The routines take their arguments by pointer, as the old CAM
// code does; "face" is the tag of a solid face (type 70, subtype 2).
#pragma once
#include <functional>

#include "geometry/face_param_maps.h"
#include "zjhost/types.h"

// Re-orientation of values stored in an old face's parameter space. A face without a
// parameter map (or whose orientation or mapping fails) leaves the output as it was
// and sets *error; an out-of-range code under a change of orientation leaves it too.
void cam_reorient_corner_code(const tag_t* face, const int* code_in, int* code_out, int* error);
void cam_reorient_corner_code_strip(const tag_t* face, const int* code_in, int* code_out, int* error);
void cam_reorient_direction_codes(const tag_t* face, int* first, int* second, const int* u_flag, const int* v_flag);
void cam_reorient_point(const tag_t* face, const double in[2], double out[2], int* error);
void cam_reorient_box(const tag_t* face, const double in[4], double out[4], int* error);
void cam_reorient_start_point(const tag_t* face, const double in[2], double out[2], const int* code_in,
                              int* code_out, int* error);
// Maps the boxes of the class-8 items that reference the face, once each; the item
// image in `mgeom` is the caller's again on return.
void cam_reorient_face_items(const tag_t* face, const KC_face_param_map* map);
// The walk behind it, with the box mapping given: each class-8 item that references
// the face and whose word 440 is not 1 gets its box (u min, u max, v min, v max at
// 248..272) mapped, word 440 set to 1 and is written back; an item whose box cannot
// be mapped (map_box false) stays as it was.
// The CAM entity that record k of the face's back-pointer records of the code names;
// null when the record holds none.
tag_t cam_entity_of_back_pointer(tag_t face, int code, int k);
void cam_reorient_unmapped_box_items(tag_t face, const std::function<bool(const double*, double*)>& map_box);

// The per-operation body of the V16 contour fix.
void cam_fix_contour_geometry_of_oper(tag_t operation);
// The start-corner code (1..8) of a 3D point with respect to the parameter box of the
// entity; 0 when the entity gives no box or the box has no width.
int cam_plm_corner_code_of_point(tag_t entity, const double point[3]);
