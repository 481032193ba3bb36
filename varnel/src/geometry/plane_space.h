// Boundary curves of a bounded plane in the plane's parameter space: each curve is
// sampled by a mapper chosen by its record type into a 2-D point list in the plane's
// frame, the list is reduced to as few quadratic spans as the tolerance allows, and
// the host makes the plane-space curve from it.
#pragma once

#include "zjhost/types.h"

// One boundary curve into the space of the new plane: *new_curve_out the plane-space
// curve (null when the curve's type makes none, or when its data give no usable
// curve), box_out its (u_min, u_max, v_min, v_max) box. `transform` is the plane
// matrix (three rows) of the plane rebuild; the frame origin and scale are the new
// plane's.
void CURVE_transform_by_type(const tag_t* curve, const double transform[9], const double* tolerance,
                             const tag_t* new_plane, tag_t* new_curve_out, double box_out[4]);

// Merges consecutive spans of a 2-D point list (entries t, u, v, su, sv: point and
// span point) into single quadratic spans while every stored point stays on the
// merged span within the distance tolerance (model space, through the plane's
// surface) and its direction within the direction tolerance; rewrites the list.
void PT2D_reduce_point_list(const tag_t* plane, const tag_t* list, const double* distance_tolerance,
                            const double* direction_tolerance);

// The mappers by curve type: the arguments of CURVE_transform_by_type and the new
// plane's frame origin and scale.
using BplaneMapper = void (*)(const tag_t* curve, const double transform[9], const double* tolerance,
                              const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                              const double* scale);
void bplane_map_line(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
                     tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale);
void bplane_map_arc(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
                    tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale);
void bplane_map_conic_boundary(const tag_t* curve, const double transform[9], const double* tolerance,
                               const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                               const double* scale);
void bplane_map_conic_sub3(const tag_t* curve, const double transform[9], const double* tolerance,
                           const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                           const double* scale);
void bplane_map_conic_sub4(const tag_t* curve, const double transform[9], const double* tolerance,
                           const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                           const double* scale);
void bplane_map_type8_curve(const tag_t* curve, const double transform[9], const double* tolerance,
                            const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                            const double* scale);
void bplane_map_bcurve(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
                       tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale);

namespace varnel::geo {
// No list grows beyond this many entries: a curve whose sampling would need more
// makes no plane-space curve.
inline constexpr int kMaxPlaneSpans = 1 << 16;
}  // namespace varnel::geo
