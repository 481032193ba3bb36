// The V9 face conversion: the surface conversion report, the parameter maps from an
// old face onto its kernel face, and the B-spline utilities of the surface converters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Surface conversion report (kcdebug)
// ---------------------------------------------------------------------------
// Writes, counts, shows the end-of-run dialog or raises as the report code says.
void kcdebug(int* code, unsigned* entity);
// The fifteen warning flags of one face conversion, in the order of the report.
struct KcWarningFlags {
  int truncated = 0;
  int untrimmed = 0;
  int self_intersecting = 0;
  int knots = 0;  // 1 kept, 2 changed
  int sculptured_tolerance = 0;
  int ruled_tolerance = 0;
  int replaced_offset = 0;
  int poles = 0;  // 1 adjusted, 2 pulled together, 3 pushed apart
  int not_smooth = 0;
  int placeholder = 0;
  int offset_tolerance = 0;
  int gaps = 0;
  int second_attempt = 0;
  int corrupt_trim = 0;
  int multiple_faces = 0;
};
// Adds the string attribute "SUSPECT939" listing the flags' problems to the body.
void kc_add_suspect939_attribute(unsigned* body, const KcWarningFlags* flags);
// Sets the entity's SUSPECT939 attribute (a text) to the value.
void kc_set_suspect939_value(tag_t entity, const char* value);
// The attribute's value for the flags (at most 390 characters).
std::string kc_suspect939_value(const KcWarningFlags& flags);
// System-log lines of the surface conversion ("Surface Conversion: ..."), bounded to
// 1335 characters each.
void kc_log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kc_log_text(const char* text);
void kc_log_text_eid(const char* text, long tag);
void kc_log_text_name(const char* text, const char* name);
void kc_reset_report_counters();
// The two counters of the run (tests and the driver).
int kc_report_error_count();
int kc_report_warning_count();

// ---------------------------------------------------------------------------
// Settings of a V9 face conversion run
// ---------------------------------------------------------------------------
// Loads the three V9 surface defaults (mesh-curve layer, mesh-curve blank, B-surface
// rebuild) of the customer defaults; the accessors read them back.
void kc_load_v9_surface_defaults();
int kc_ask_v9_mesh_curve_layer();
int kc_ask_v9_mesh_curve_blank();
int kc_ask_v9_bsurface_rebuild();
// 1 when the first `count` defining curves of the surface pass the host's entity
// check (a ruled surface, type 21, also takes an answer of 0).
int kc_defining_curves_valid(tag_t surface, int type, int count);
// 1 when ZJII_V9_3DTRIM is set to anything but "0" (read on every call).
void kc_ask_v9_3dtrim(int* mode);

// ---------------------------------------------------------------------------
// Parameter maps
// ---------------------------------------------------------------------------
// Kernel u = old u x su + ou, kernel v = old v x sv + ov; swap exchanges the results.
struct KC_linear_param_map {
  double su = 1.0;
  double ou = 0.0;
  double sv = 1.0;
  double ov = 0.0;
  int swap = 0;
  int u_periodic = 0;
  int v_periodic = 0;
};
void kc_map_point_linear(const double* in, const KC_linear_param_map* map, double* out, int* error);
void kc_map_box_linear(const double* in, const KC_linear_param_map* map, double* out, int* error);
void kc_ask_linear_map_orientation(const KC_linear_param_map* map, int* swap, int* u_reversed, int* v_reversed,
                                   int* error);
// The linear map of a face whose surface becomes a B-surface of the fitted converters
// (its reparameterisation record, else its fraction box widened to [0, 1]); 0, or 999
// for a degenerate record or box (the map is then the identity).
int kc_bsurface_param_map(const tag_t* face, KC_linear_param_map* map, int* swap);

// ---------------------------------------------------------------------------
// B-spline utilities. Knot vectors of degree p over s spans hold s + 2p + 1 values;
// errors go to the math error stack (951 empty allocation, 2000 zero curve span,
// 4000 unsupported curve kind, 2900 parameter outside the knots, 7252 pole weight
// below 1e-7), and a routine that fails leaves the stack to its caller.
// ---------------------------------------------------------------------------
constexpr int kBsplErrEmpty = 951;
constexpr int kBsplErrZeroSpan = 2000;
constexpr int kBsplErrOutside = 2900;
constexpr int kBsplErrCurveKind = 4000;
constexpr int kBsplErrWeight = 7252;

// A distinct knot: its value, multiplicity and continuity (degree - multiplicity).
struct BsplKnot {
  double value;
  int multiplicity;
  int continuity;
};
static_assert(sizeof(BsplKnot) == 16, "distinct-knot records are 16 bytes");

int bspl_find_span(double x, const double* knots, int lo, int hi);
void bspl_basis_values(double x, int order, const double* knots, int span, double* values, int* first);
// The p + 1 non-zero basis values at x; false (error 2900 pushed) outside the knots.
bool bspl_eval_basis(int p, int s, const double* knots, double x, int* first, double* values);
void bspl_clamped_knots(double lo, double hi, double* knots, int n);
// Extends a knot vector (from SM_alloc; replaced and freed when it changes) to cover
// [lo, hi]; false when the storage is refused (error 951, the vector unchanged).
bool bspl_extend_knots(double lo, double hi, double** knots, int p, int* s);
// A curve as the fraction-knot routine sees it: kind 8 (spline, its knots given) or
// 9 (B-curve data with its own knots), its start parameter and span.
struct BsplCurve {
  int kind = 0;
  double start = 0.0;
  double span = 1.0;
  const EVC_bcurve_s* bcurve = nullptr;
};
// The curve's knots in its fraction space, extended to [lo, hi]: *knots from SM_alloc.
int bspl_curve_fraction_knots(const BsplCurve* curve, double lo, double hi, int p, int* s, int knot_count,
                              const double* spline_knots, double** knots);
// Records 1..count (index 0 unused) from SM_alloc; null (error 951) when none.
BsplKnot* bspl_distinct_knots(int p, int s, const double* knots, int* count);
BsplKnot* bspl_merge_distinct_knots(int count1, const BsplKnot* records1, int count2, const BsplKnot* records2,
                                    int e, int* count);
double* bspl_expand_knots(int count, BsplKnot* records, int e, int* spans);
// The knot vector of degree e on which both curves can be raised; 0, or -1 on error.
int merge_knot_vectors(const double* knots1, int degree1, int spans1, const double* knots2, int degree2,
                       int spans2, int e, double** knots, int* spans);
void golden_section_max(double (*f)(void*, double), void* context, double lo, double hi, double* x,
                        double* value);
// n = p + s interpolation sites (from SM_alloc); false on a math error.
bool bspl_interpolation_sites(int p, int s, const double* knots, double** sites, int* count);
// The decomposed collocation matrix of the sites; false on a math error (nothing kept).
bool bspl_collocation_matrix(int p, int s, const double* knots, const double* sites, int count, MBANDED** matrix,
                             double** work);

// The old surface as the grid interpolation evaluates it: the surface, its box and
// whether it is closed in u and in v.
struct OldSurfaceEval {
  const SURF* surface = nullptr;
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  int closed[2] = {0, 0};
};
// The callback's context: the surface evaluator and a derivative count (0).
struct BsplSurfaceContext {
  const OldSurfaceEval* eval = nullptr;
  int derivatives = 0;
};
using BsplSurfaceCallback = double (*)(void* context, double u, double v, double point[4]);
// Interpolates the surface on the grid of sites into rows[v][4 u + c] (homogeneous).
bool SURF_fit_grid_banded(BsplSurfaceCallback callback, void* context, int pu, int su, const double* ku, int pv,
                          int sv, const double* kv, double** rows);
struct BsplSurfaceHeader {
  int n_u = 0;
  int n_v = 0;
  int order_u = 0;
  int order_v = 0;
  int closed_u = 0;
  int closed_v = 0;
};
// Poles of the B-surface through the grid; *rows null on a math error. The rows are
// given back with bspl_free_pole_rows.
void get_cntrlpts(const OldSurfaceEval* eval, BsplSurfaceCallback callback, int pu, int su, const double* ku,
                  int pv, int sv, const double* kv, double*** rows, BsplSurfaceHeader* header);
void bspl_free_pole_rows(double** rows);

// ---------------------------------------------------------------------------
// Ruled and blend surfaces rebuilt as B-surfaces by their exact degrees and knots
// (ruled_bsurf and fillet, declared in surface_converters.h, on the old surface's
// evaluator record, its box and closed flags): status 0 made; 1 failed before
// fitting; 2 a knot step or the fit failed; 3 a surface of the wrong kind or closed;
// 4 defining curves of an unsupported kind. None comes back with the math error
// stack clear.
// ---------------------------------------------------------------------------
// The old surface at (u, v) through the host's evaluator with the context's
// derivative count (a BsplSurfaceContext): the point with weight 1; answers 1.0.
double ruled_surface_eval_old_cb(void* context, double u, double v, double point[4]);

// ---------------------------------------------------------------------------
// Trim curves and surface checks of a face (loop lists: a kernel list of lists of
// kernel curves, one per loop)
// ---------------------------------------------------------------------------
void px_face_trim_curves(const tag_t* face, int* kernel_surface, const KC_linear_param_map* map, const int* swap,
                         int* loops, int* error);
void px_ruled_face_trim_curves(const tag_t* face, const int* kernel_surface, const double* tolerance, int* loops,
                               int* error);
// One loop of an old face from its first edge: each edge's 2-D curve carried through
// the map onto the kernel surface (px_loop_trim_curves), or each edge's 3D curve
// projected onto it (px_loop_projected_curves); trimmed curves into a new list
// (*loop), degenerate ones (kernel error 1057) into `degenerate`.
void px_loop_trim_curves(const tag_t* first_edge, const int* kernel_surface, const KC_linear_param_map* map,
                         const int* swap, const int* degenerate, int* loop, int* error);
void px_loop_projected_curves(int kernel_surface, tag_t first_edge, double tolerance, int degenerate, int* loop,
                              int* error);
// The pole clamp of a 2-D spline curve on a B-surface: a coordinate just above 1 (below
// 1.0001) becomes 1, one just below 0 (above -1e-4) becomes 0. Each touched pole gives
// the knot interval its change moves (two reals; from two knots earlier on a closed
// curve), all of them, however many.
struct PxClampedSpans {
  std::vector<int> poles;         // indices (0-based) of the touched poles
  std::vector<double> intervals;  // two reals per touched pole
};
void px_clamp_spcurve_poles(int n_poles, double* poles, int n_knots, const double* knots, bool closed,
                            PxClampedSpans* clamped);
// B-spline data of a 2-D curve in a kernel surface's parameters (poles u, v each;
// n_poles + order knots, n_poles + 1 when periodic).
struct PxSpline2d {
  int n_poles = 0;
  int order = 0;
  int periodic = 0;
  std::vector<double> poles, knots;
};
// Whether a new curve (its data, over t0..t1, on the kernel surface) leaves the old
// course by more than 5e-5 inside the clamped intervals that overlap its range: 10
// samples per knot inside (10 when none falls inside); `old_point` gives the old
// curve's point at a parameter of the new one (false: that sample cannot be compared).
bool px_check_clamped_spcurve(const PxSpline2d& curve, double t0, double t1, int kernel_surface,
                              const PxClampedSpans& clamped, const std::function<bool(double, double*)>& old_point);

// The loops' curves in chained order: a loop of more than two curves is rebuilt from
// its first curve on, each next curve the one whose start lies nearest to the end of
// the last. On success the input lists are gone (the curves pass to the chained
// lists); on error nothing was changed.
void px_chain_loop_curves(int loops, int* chained, int* error);
// 1 when a boundary iso-curve of the surface self-intersects (point: where).
int px_check_srf_iso_curves(int kernel_surface, double* point);
// The parameter box of the face's kernel face; for the unit point (0.5, 0.5) a box
// whose centre is off the face is rebuilt from the face's extremes.
void px_face_param_box(const tag_t* face, const double unit[2], double u_range[2], double v_range[2]);

// ---------------------------------------------------------------------------
// Sheet trimming and placeholder helpers of the face-to-sheet conversion
// ---------------------------------------------------------------------------
// Restores a face with corrupt trimming to untrimmed (*corrupt 1), else shifts its
// inner loops into the outer loop's period.
void kc_check_face_trim(const tag_t* face, int* corrupt);
void kc_shift_inner_loops(const tag_t* face);
// Reverses the kernel surface when its normal opposes the old face's at the centre.
void kc_orient_kernel_surface(tag_t face, int kernel_surface, const KC_linear_param_map* map, int swap, int* error);
void kc_box_apply_linear_map(double* box, const KC_linear_param_map* map, int swap);
void kc_clamp_box_to_surface(int kernel_surface, double* box);
// Appends the periodic option 16301 of the trimmed-sheet creation when it applies.
void kc_add_periodic_trim_option(tag_t face, int kernel_surface, int* count, int* options);
// The loops' curves as trimmed spline curves on the surface (*curves from SM_alloc,
// freed by the caller; null and count 0 when none or on a kernel error).
void kc_make_trim_curves(int loops, int kernel_surface, int* count, int** curves);
// The second attempt: the untrimmed sheet cut by the curves around an interior point.
void kc_trim_box_sheet(tag_t face, const KC_linear_param_map* map, int swap, int* body, int kernel_surface, int count,
                       const int* curves, int* error);
// The 3D trim: the face's 3D edge curves imprinted on the sheet; *failed 1 when it
// did not succeed (the sheet is then as before). Host errors 820901 and 903 pass on.
void kc_trim_sheet_3d(tag_t face, int* body, double tolerance, int* failed);
// An interior point (u, v) of the old face from its grid crossings; *error 1 when none.
void kc_find_point_in_face(const tag_t* face, double* point, int* error);
void kc_find_interior_grid_point(double* point, int* error);
// A 3 x 3 B-surface sheet through the old face (*body 0 when none); marks the face.
void kc_make_placeholder_sheet(tag_t face, int* body);
void kc_set_body_hatching(tag_t old_face, tag_t body);
// Deletes the loop lists with (kc_delete_curve_lists) or without their curves.
void kc_delete_curve_lists(int list);
void kc_free_curve_lists(int list);
// The items of a kernel list of ints or tags, read until the list ends.
std::vector<int> kc_list_items(int list);

// A kernel entity (surface, sheet, curve, list) deleted when its owner goes out of
// scope, unless released first.
class KcKernelEntity {
 public:
  KcKernelEntity() = default;
  explicit KcKernelEntity(int tag) : tag_(tag) {}
  ~KcKernelEntity() { reset(); }
  KcKernelEntity(const KcKernelEntity&) = delete;
  KcKernelEntity& operator=(const KcKernelEntity&) = delete;
  int* out() {
    reset();
    return &tag_;
  }
  int get() const { return tag_; }
  const int* ptr() const { return &tag_; }
  int release() {
    const int t = tag_;
    tag_ = 0;
    return t;
  }
  void reset(int tag = 0) noexcept {
    const int t = tag_;
    tag_ = tag;
    if (t == 0) return;
    varnel::clean_up("delent", [t] {
      int ifail = 0;
      delent(&t, &ifail);
    });
  }

 private:
  int tag_ = 0;
};

// ---------------------------------------------------------------------------
// The V9 face conversion driver's passes and the record transfer
// ---------------------------------------------------------------------------
// Moves the old face's records onto the new body (and its face); *error 0, or the
// error of the parameter-map follow-up.
void kc_transfer_surface_data(const tag_t* old_face, const tag_t* body, int* error);
// Logs the old face, its surface with its defining entities, and its edges with their
// curves for deletion.
void kc_delete_old_face(const tag_t* face);
void kc_set_translucency_from_face(tag_t face);
void kc_unhook_curve_records(tag_t curve);
void kc_delete_mesh_curves(const tag_t* face);
void kc_set_view_solid_display();
void kc_move_v9_tag_map(const tag_t* old_face, const tag_t* new_face);
// The translucency notes written in this process (at most 100).
int kc_translucency_notes_written();
