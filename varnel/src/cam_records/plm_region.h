// The region grid of a planar-milling (PLM) operation: the faces of its kind-2 CAM
// geometry walked cell by cell, each cell's surface, parameter box, orientation,
// boundary edges and region limits written to the host's region work unit, and the
// start cell and start parameters that the start-corner code selects.
//
// Positions are (a, b) with a from 1 to the `plmp` int at 296 and b from 1 to the int
// at 300; orientations are two corner pairs (x, y) of a cell's own parameters, index 0
// the min and 1 the max of u and of v, at grid corners 1 and 2.
#pragma once

// The whole check for the operation in `edblkp`, on the `plmp` block; flag 1 skips
// the display of the region boundary. `plmt` int 108 is 0 when the grid is unusable.
void plm_region_setup(const int* flag);

// (0, -1) keeps (X, Y); (0, 1) gives (complement of X, complement of Y); (1, 0) gives
// (Y, complement of X); (-1, 0) gives (complement of Y, X); (0, 0) leaves the result.
void plm_rotate_pairs(const int direction[2], const int pairs[4], int result[4]);
// The cell's own edge (1 u min, 2 v min, 3 u max, 4 v max) at grid edge 1..4.
void plm_cell_edge_number(const int orientation[4], const int* grid_edge, int* result);
// Orders the two pairs componentwise: a becomes the min, b the max.
void int_pair_min_max(int a[2], int b[2]);
void int_pair_complement(const int in[2], int out[2]);

// The parameters (u, v) of a 3D point on an evaluator's surface, from the start (u, v)
// given; *status 1 found, 2 when neither pass converged. (u, v) is written back in
// either case, with the point, the derivatives along u and v and the unit normal there.
void cam_surface_point_iteration(const int* evaluator, const double* surface_data, double uv[2],
                                 const double target[3], int* status, double point[3], double du[3], double dv[3],
                                 double normal[3]);
