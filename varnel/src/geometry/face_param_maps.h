// Face parameter maps: positions, boxes and directions of an old (V9) face carried
// onto the face of its kernel sheet, and the follow-ups of a face conversion (edge
// records, memberships). The CAM conversion of record-era data uses the same maps.
#pragma once

#include "geometry/v9_faces.h"
#include "zjhost/evaluators.h"
#include "zjhost/types.h"

// Kind 1 carries positions through the old face's evaluator and a closest-point
// search; kind 2 (no old face) takes them as fractions of the kernel face's box.
struct KC_face_param_map {
  double reals[kOldFaceReals] = {};  // the old face's evaluator data; first its box
  double u_range[2] = {0.0, 0.0};    // kind 2: the kernel face's u range
  double v_range[2] = {0.0, 0.0};
  double u_period = 0.0;  // length of the kernel u range when periodic, else 0
  double v_period = 0.0;
  int surface = 0;  // kernel surface under the new face
  int kind = 0;
  int swap = 0;  // kernel u runs along the old v (surface classes 4003 to 4005)
  int ints[kOldFaceInts] = {};
  int old_u_periodic = 0;
  int old_v_periodic = 0;
};

// Fills the map of an old face (0: none) onto a new face; *error from the kernel.
void kc_init_face_param_map(tag_t old_face, tag_t new_face, KC_face_param_map* map, int* error);
void kc_map_face_point(const double* in, const KC_face_param_map* map, double* out, int* error);
void kc_map_face_box(const double* in, const KC_face_param_map* map, double* out, int* error);
void kc_ask_face_map_orientation(const KC_face_param_map* map, int* swap, int* u_reversed, int* v_reversed,
                                 int* error);
// Moves the records of code 872501217 from the old face's inner-loop edges to the
// nearest edges of the new face; the result is not used by callers.
int kc_move_edge_records(tag_t old_face, tag_t new_face);
// The follow-up of a face conversion whose edge data moved: the linear map onto the
// new face's surface, CAM references re-oriented, edge records moved.
void kc_map_face_to_body(const tag_t* old_face, const tag_t* new_face, int* error);
// The faces and edges of a new body join its group, reference sets and owner.
void kc_spread_body_membership(const tag_t* body);

// The linear map of an old face onto a kernel surface; *entity_form 0 or 1.
void kc_build_linear_param_map(const tag_t* face, const int* kernel_surface, const int* entity_form,
                               KC_linear_param_map* map, int* swap, int* error);
// CAM geometry that refers to a converted face follows its new parameterisation.
int cam_reorient_surface_references(tag_t* new_face, KC_linear_param_map* map);
