// What the ruled and analytic surface converters of the V9 face conversion share.
#pragma once

#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/types.h"

// An evaluator of a curve freed on every path.
class CurveEvaluator {
 public:
  explicit CurveEvaluator(unsigned curve) : evaluator_(EVC_initialize(curve)) {}
  ~CurveEvaluator() {
    EVC_t e = evaluator_;
    if (e != nullptr) varnel::clean_up("EVC_free", [e] { EVC_free(e); });
  }
  CurveEvaluator(const CurveEvaluator&) = delete;
  CurveEvaluator& operator=(const CurveEvaluator&) = delete;
  EVC_t get() const { return evaluator_; }
  void point(double t, double out[3]) const { EVC_evaluate(evaluator_, 0, t, out, nullptr); }

 private:
  EVC_t evaluator_;
};

// Which entry points of the kernel a construction calls: the plain routines, or those
// of the kernel interface (KI_).
enum class KernelCalls { kPlain, kInterface };

// Turns a new kernel surface about its axis so that its parameter origin lies where
// the old surface had it: the surface's point at `uv` is rotated about the axis
// (direction `axis` through `centre`) onto the side of `reference` (a vector from the
// centre). Answers 0, or the first non-zero kernel-interface error (the rotation is
// deleted either way; the surface is the caller's).
int kc_align_parameter_origin(int surface, const double uv[2], const double centre[3], const double axis[3],
                              const double reference[3], KernelCalls calls = KernelCalls::kPlain);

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

// ---------------------------------------------------------------------------
// Fitted spline surfaces
// ---------------------------------------------------------------------------
struct BSURF_DATA;
struct SURF;
struct ZF_CURVE_struct_s;
struct EVC_bcurve_s;
// 1 when the parameters of an old spline's elements ascend (equal neighbours and a
// drop of up to 1e-10 allowed) and its first and last differ by more than 1e-10; 0
// otherwise, also for fewer than two elements.
int curve_struct_params_ascending(const ZF_CURVE_struct_s* curve);
// B-surfaces of an old ruled surface between B-curves (or a B-curve and a point) and
// of a blend surface: the data, or none with a status (1 give up; 2, 3, 4 refit).
BSURF_DATA* ruled_bsurf(SURF* surface, int* status);
BSURF_DATA* fillet(SURF* surface, int* status);
// The trial sheet of B-surface data: 1 when the kernel check finds the fault 13806,
// else 0; *error the creation's error.
int kc_test_bsurface_sheet(const BSURF_DATA* data, int* error);
// A surface whose kernel check finds a bad fault remade over the face's box clamped
// into [0, 1] (only for a face trimmed on its own); any failure keeps *surface.
void kc_restrict_to_face_box(unsigned face, const BSURF_DATA* data, int* surface);
// The general refit of a face's surface over its fraction box widened to [0, 1]
// (none when nothing could be fitted); *fit_flag 1 when it missed the tolerance.
BSURF_DATA* kc_refit_face_surface(unsigned face, double* tolerances, int* fit_flag);
// A ruling curve fitted into B-curve data over its range (reversed for a negative
// sense), and the split count of a closed ruled surface (1 when a ruling B-curve is
// all but one value zero, else 2).
EVC_bcurve_s* kc21sh_fit_ruling_curve(const ZF_CURVE_struct_s* curve, int sense, double* tolerances, int* status);
int kc21sh_ask_split_count(const ZF_CURVE_struct_s* first, const ZF_CURVE_struct_s* second);
// The old B-surface's checks: 999 for a weight below 1e-10; its knot domains brought
// to [0, 1] with the face's box and the reparameterisation record; an upper box value
// a mere rounding above 1 made 1.
int kc43sh_check_weights(const BSURF_DATA* data);
void kc43sh_normalise_domain(unsigned face, double box[4], BSURF_DATA* data);
void kc43sh_clamp_box(double box[4]);
// Records 87041 of a foreign surface become records of the pair 201415841 / 738286753.
void kc66sh_move_surface_records(tag_t surface);
