// Numeric routines and record accessors shared by the old curve and surface
// converters: tolerance comparisons, Bézier step analysis, spline parameter curves,
// blend and ruled surface evaluation, the nearest point of a conic, and the fixed-code
// record accessors of bounded planes, loops, 2-D point lists and faces.
#pragma once

#include <unordered_map>
#include <vector>

#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/types.h"

// Tolerance comparisons with an absolute and a relative tolerance.
bool tol_equal(double a, double b, double absolute, double relative);
bool tol_less(double a, double b, double absolute, double relative);
bool tol_greater(double a, double b, double absolute, double relative);
bool tol_in_range(double value, double lo, double hi, double absolute, double relative);

// Bézier spans of order n with homogeneous poles (x·w, y·w, z·w, w each).
// The bound of the span's third derivative (0 below order 4).
double bezier_third_difference_bound(int n, const double* poles);
// The number of steps that keep the span within the tolerance (at least 2).
int bezier_step_count(int n, const double* poles, double tolerance);

// Every (u, v) of the curve's entries, points and span values alike, becomes
// (a·u + b, c·v + d), stored swapped when `swap`.
void SPCURVE_remap_parameters(SPCURVE* curve, const double map[4], bool swap);
// A new curve, the given one reversed, from labelled evaluator storage; null when the
// curve has fewer than two entries; the storage error when the storage is refused.
SPCURVE* ev07rev(const SPCURVE* curve);
// Gives a curve made by ev07rev back.
void ev07rev_free(SPCURVE* curve);

// Blend surface over its splines A, B, C: homogeneous point (x·w, y·w, z·w, w).
void blend_surface_eval(const SURF* surface, double u, double v, double point[4]);
void blend_surface_eval_cb(const SURF* surface, const double* u, const double* v, double point[4]);
// Ruled surface between its two defining curves: homogeneous point.
void ruled_surface_eval_cb(const SURF* surface, const double* u, const double* v, double point[4]);

// The nearest point of a conic (kind below 3 ellipse, 3 parabola, above 3 hyperbola;
// origin, a, b and the angle of its axis) to a 2-D point.
void conic_distance_estimate(int kind, const double origin[2], double a, double b, double cos_angle,
                             double sin_angle, const double point[2], double out[2]);

// Inflections of a plane Bézier span of order n (homogeneous poles, four doubles
// each) projected into the plane of `matrix` (first two rows its axes) through
// `origin`: work[0] receives their count and work[1 ..] the parameters ascending
// (room for n values after the count). A pole the plane cannot take leaves none.
void savcrv_load_bezier_span(int n, const double* poles, const double matrix[9], const double origin[3],
                             double* work);

// Evaluator record of an old arc (curve type 26).
struct ArcEvalRecord {
  int curve_type = 0;
  tag_t arc = NULL_TAG;
  tag_t matrix = NULL_TAG;
  double box[4] = {0.0, 0.0, 0.0, 0.0};
  double data[4] = {0.0, 0.0, 0.0, 0.0};  // centre, radius
  tag_t defining = NULL_TAG;
  double limits[2] = {0.0, 0.0};
  double range[2] = {0.0, 0.0};
  double ends[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int error = 0;  // of the curve evaluator
  double axis[3] = {0.0, 0.0, 1.0};  // the normal (third row) of the matrix read
};
void es_read_arc_def(const tag_t* arc, ArcEvalRecord* record, double matrix[9]);
void es_read_arc_eval_data(const tag_t* arc, ArcEvalRecord* record);

// The nearest point to `point` of the quadratic span from the start entry of a 2-D
// point list (t, u, v, su, sv) over its span values to X, which ends at parameter
// t_end: its parameter and its point.
void span_nearest_point(const double start[5], const double x[2], double t_end, const double point[2],
                        double* parameter, double out[2]);

// Bicubic refit of an old surface over the parameter box (u_lo, u_hi, v_lo, v_hi):
// status 0 within the tolerances, 1 or 2 when the sampling ended outside them
// (too many spans, or a span too short to split), -1 and null when no refit is made.
BSURF_DATA* em4355(const SURF* surface, const double box[4], double tol_p, double tol_a, int* status);

// Where a parameter point lies against a face's outer loop, from its first boundary
// curve: status 0 outside, 1 inside, 2 not decided (or outside the period window),
// -1 on the boundary; for a periodic face the shift (per direction) that brings the
// point into the loop's window, *shift_flag 1 when there is one.
void es_point_in_outer_loop(const double point[2], const tag_t* face, const tag_t* first, int* status,
                            int* shift_flag, double shift[2]);

// Sheet-surface parameters of the feature record just made for a body: a through-
// curve mesh over u and v curves (kind and three values), or an offset from a
// primary face (distance and tolerance). *status 0, or the first failing status.
void es_mesh_face_from_curves(const int* body, const int* n_u, const tag_t* u_curves, const int* n_v,
                              const tag_t* v_curves, const int* kind, const double values[3], int* status);
void es_offset_face_from_primary(const int* body, const tag_t* face, const double values[2], int* status);

// Point list of a sketch dimension's geometry: the element's two geometry words and
// the number of tags listed. *status -1 when the geometry belongs to no sketch, -2
// when a member's end code (or its point tags) cannot be listed, else 0.
struct SketchDimResult {
  int words[2] = {0, 0};
  int count = 0;
};
void es_ask_sketch_dim_geometry(const tag_t* geometry, SketchDimResult* result, std::vector<tag_t>* points,
                                int* status);

// Curve pairs of old sketch dimensions: new constraint elements, and the equations
// that tie the pair to the curves the other curve's elements name.
void sketch_convert_curve_pair(tag_t dimension, tag_t first, tag_t second);
void sketch_add_curve_pair_equations(tag_t dimension, tag_t first, int n_tags, const tag_t* tags, tag_t other,
                                     const tag_t* other_tags);

// The two branches of the QJ1-era grid step: grid objects get their context words,
// or are logged for deletion when the part's grids were converted already.
void skeleton_set_grid_contexts(tag_t part);
void skeleton_delete_grid_objects(tag_t part);
// The parameters the feature caches of a part lack.
void feat_cache_add_missing_params(tag_t part, int version);

// Foot of a point on a surface: its parameters and the surface's first derivatives.
struct SurfaceFoot {
  double u = 0.0;
  double v = 0.0;
  double su[3] = {0.0, 0.0, 0.0};
  double sv[3] = {0.0, 0.0, 0.0};
};
// The model-space length of the offset (du, dv) = point - foot.
double plane_offset_length(const double point[2], const SurfaceFoot& foot);

// Moves every entry of a 2-D point list (point and span values) by (du, dv).
void es_translate_point_pairs(const tag_t* list, const double offset[2]);

// Record accessors (arguments by pointer, as the old routines take them).
void es_write_point_pair_record(const tag_t* tag, const int* i, const double* t, const double point[2],
                                const double span[2]);
void es_delete_point_pair_record(const tag_t* tag, const int* i);
int es_count_bplane_loops(const tag_t* tag);
int es_count_loop_members(const tag_t* tag);
void es_ask_bplane_loop(const tag_t* tag, const int* i, tag_t* loop);
void es_ask_loop_member(const tag_t* loop, const int* j, tag_t* curve, double point[2], double direction[2]);
void es_ask_bplane_real(const tag_t* tag, double* value);
void es_ask_bplane_int(const tag_t* tag, int* value);
int es_ask_face_flag_1(const tag_t* face);
int es_ask_face_flag_2(const tag_t* face);
int es_ask_face_flag_3(const tag_t* face);
void es_ask_face_int(const tag_t* face, int* value);

// Record clean-ups of the old solids and faces.
void es_remove_edge_check_records(const tag_t* tag);
void es_delete_listed_entities(const tag_t* tag);
void es_rebuild_surface_fill(const tag_t* face);
// The matrices a pass over plain faces (none of subtype 65) has left with plain users
// only, each with the number of users it then kept. While the pass adds no user to a
// matrix and changes no user's subtype, a face on such a matrix whose count still
// stands is rebuilt without reading the users again, so that many faces on one old
// surface cost time in proportion to their number.
using SurfaceFillUsers = std::unordered_map<tag_t, int>;
void es_rebuild_surface_fill(const tag_t* face, SurfaceFillUsers& plain_users);

// Record codes of these accessors, with their back-reference partners where they
// have one (partner = code + 2^29).
namespace varnel::geo {
// A work file of the old routines, closed on every path.
class WorkFile {
 public:
  explicit WorkFile(const char* name) { wf101(name, &id_); }
  ~WorkFile() {
    if (id_ != 0) varnel::clean_up("wf131", [this] { wf131(&id_); });
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  const int* id() const { return &id_; }

 private:
  int id_ = 0;
};
struct CodePair {
  int code;
  int partner;
};
inline constexpr int kPointPairCode = 202643200;
inline constexpr int kBplaneLoopCode = 68065;
inline constexpr int kLoopMemberCode = 1116739;
inline constexpr int kBplaneRealCode = 201591200;
inline constexpr int kBplaneIntCode = 68032;
inline constexpr int kFaceFlagsCode = 1318466;
inline constexpr int kEdgeCheckCode = 134561443;
inline constexpr int kListedEntitiesCode = 1208041057;
inline constexpr CodePair kFaceMatrix{73665, 536944577};
}  // namespace varnel::geo

// Bookkeeping of kernel changes: reads the kernel's events since the bulletin board
// started and brings the host faces and edges in line; raises host error 900 (through
// pxerr) when a host entity was missing or already there.
void px_process_bulletin_board();
// Handlers of the current row of the board's tables, and the copies of owner and
// memberships from a body to one of its entities.
void px_bb_create_entity();
void px_bb_delete_entity();
void px_bb_update_entity();
void px_bb_update_pair_entity();
void px_bb_copy_owner(tag_t entity, tag_t body);
void px_bb_copy_memberships(tag_t entity, tag_t body);
