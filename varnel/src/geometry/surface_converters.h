// What the ruled and analytic surface converters of the V9 face conversion share.
#pragma once

// Turns a new kernel surface about its axis so that its parameter origin lies where
// the old surface had it: the surface's point at `uv` is rotated about the axis
// (direction `axis` through `centre`) onto the side of `reference` (a vector from the
// centre). Answers 0, or the first non-zero kernel-interface error (the rotation is
// deleted either way; the surface is the caller's).
int kc_align_parameter_origin(int surface, const double uv[2], const double centre[3], const double axis[3],
                              const double reference[3]);

// The cylinder through two arcs, the cylinder of a conic, and the ruled sheet between
// two conics (its construction's first failing kernel-interface return in *error,
// nothing left behind; the result is the sheet piercing's return).
int kc16sh_cylinder_from_arcs(unsigned curve1, unsigned curve2, int orientation_code, double radius,
                              const double axis[3], double* centre_distance, int* surface, int* error);
int kc16sh_cylinder_from_conic(unsigned curve1, unsigned curve2, double radius, const double axis[3], int* surface);
int kc16sh_ruled_sheet_from_conics(unsigned curve1, unsigned curve2, int orientation_code, double radius,
                                   const double axis[3], int* body, int* error);

// The surface of revolution's helpers: the test for a profile symmetric about the
// axis on a face of at least half a turn (then marked untrimmed over a full turn,
// *half 1), whether the profile lies in a plane of the axis, the whole periods that
// bring a value into [start, end], and the parameter origin of an analytic surface
// the kernel made of a revolution.
void kc19sh_check_half_profile(unsigned face, int* half);
int kc19sh_profile_in_axis_plane(unsigned surface);
void kc19sh_shift_into_range(double value, double start, double end, double period, int* inside, int* periods);
void kc19sh_align_analytic(unsigned face, const double* fractions, const double* axis_point, const double* axis,
                           unsigned surface, int* error);

struct PX_plane_edge_s;
// The bounded plane's boundary: the loops' edge records and their chain order.
PX_plane_edge_s* kc22sh_collect_loops(unsigned face, int* loop_count, int** edges_per_loop, int* missing_curve);
PX_plane_edge_s* kc22sh_chain_loop_edges(PX_plane_edge_s* edges, int loop_count, const int* edges_per_loop,
                                         int* error);
