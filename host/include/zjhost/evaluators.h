// Evaluators and numeric routines of the host used by a part merge: matrix
// composition, the legacy transform, identity and equality tests, 4 x 4 matrices,
// and the host's legacy transform machinery.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

// Composes the merge matrix: block[0..8] = csys * matrix * scale (3 x 3, row by row).
ZJHOST_API void h929(const double* csys_matrix, const double* matrix, const double* scale, double* block);
// Makes the legacy transform (13 doubles: matrix, translation, scale) of a merge
// transform block (16 doubles) for mode 1 and the call ints (9, 0, 0): the matrix is
// the block's, the translation the caller's origin minus the matrix applied to the
// coordinate system's origin, the scale the block's.
ZJHOST_API void s864(const int* mode, const int* ints, const double* block, double* legacy);
// 1 when a merge transform block is the identity (unit matrix, equal origins, scale 1).
ZJHOST_API int f7051(const double* block);
// Non-zero when a and b are equal within the host's tolerance (mode 0: 1e-9).
ZJHOST_API int h805(const double* a, const double* b, const int* mode);
ZJHOST_API void MTX4_invert(const MTX4_s* in, MTX4_s* out);
ZJHOST_API void MTX4_multiply(const MTX4_s* a, const MTX4_s* b, MTX4_s* out);
// Makes the rotation part (upper 3 x 3) of a placement orthonormal (rows by
// Gram-Schmidt, the third the cross product of the first two); the translation is
// kept and the last row becomes 0 0 0 1. Rows that cannot be made independent give
// the identity rotation.
ZJHOST_API void MTX4_fixup(const MTX4_s* in, MTX4_s* out);

// The host's legacy transform machinery (recorded; s8004 answers from the work part).
ZJHOST_API void s8052();
// Mode 0: *value receives the number of entities of the work part; mode i >= 1: the i-th entity.
ZJHOST_API void s8004(const int* index, tag_t* value);
ZJHOST_API void d7390();
ZJHOST_API void d7391(const tag_t* entity);
ZJHOST_API void d7392();
ZJHOST_API int ingrip();
ZJHOST_API void s8300(const int* ints, const double* legacy, const int* zero, int* out);
ZJHOST_API void trans_free_arrays();

// An orthonormal frame (three rows X, Y, Z) whose third row is the direction of v:
// X is the first of the axes (1,0,0), (0,1,0) not nearly parallel to v made
// perpendicular to it, Y = Z x X. A zero v gives the identity.
ZJHOST_API void h099(const double v[3], double frame[9]);

// The point of a plane: `offset` along the plane's normal (first axis x second axis,
// from the six values of the two axes).
ZJHOST_API void h636(const double axes[6], const double* offset, double point[3]);

// ---------------------------------------------------------------------------
// Curve limits and the stand-in's curve geometry (routing)
// ---------------------------------------------------------------------------
// The parameter limits of a curve (0 and 1 unless set).
ZJHOST_API void EVC_ask_curve_limits(tag_t curve, double limits[2]);
namespace zjhost::evc {
// A curve's stand-in geometry: a straight run from start to end over [u0, u1].
struct ZJHOST_API CurveGeometry {
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double u0 = 0.0;
  double u1 = 1.0;
};
ZJHOST_API void set_curve(tag_t curve, const CurveGeometry& geometry);
ZJHOST_API CurveGeometry curve(tag_t curve);  // the default when never set
}  // namespace zjhost::evc

// B-curve evaluation: an evaluator of a curve (freed with EVC_free), the count of
// its data points, its knots as three doubles per point and its control points.
// A curve without B-curve data (zjhost::evc::set_bcurve) has count 0.
struct EVC_evaluator_s;
using EVC_t = EVC_evaluator_s*;
struct EVC_bcurve_data_s {
  int count;
};
ZJHOST_API EVC_t EVC_initialize(tag_t curve);
ZJHOST_API void EVC_ask_bcurve_data(EVC_t evaluator, EVC_bcurve_data_s* data);
// Fills 3 * count doubles.
ZJHOST_API void EVC_ask_bcurve_knots(EVC_t evaluator, double* knots);
ZJHOST_API void EVC_ask_bcurve_control_3(EVC_t evaluator, int i, double xyz[3]);
// The curve's point at parameter t (an edge of the kernel's analytic geometry; the
// derivative count and the last argument are the host's).
ZJHOST_API void EVC_evaluate(EVC_t evaluator, int derivatives, double t, double point[3], void* reserved);
ZJHOST_API void EVC_free(EVC_t evaluator);
// The old curve evaluator: em05 answers the kind of a curve, 1 when the object can be
// evaluated as a curve (a profile whose fraction range maps onto [0, 1]), 2 a closed
// curve (answer queued under its name, else 1); evcrvu sets up an evaluator of the curve
// (freed with evcrvf, which nulls the handle), evcrvp gives its parameter range
// (the curve's limits, as EVC_ask_curve_limits).
ZJHOST_API int em05(const tag_t* object);
ZJHOST_API void evcrvu(const tag_t* curve, EVC_t* evaluator);
ZJHOST_API void evcrvp(EVC_t evaluator, double range[2]);
ZJHOST_API void evcrvf(EVC_t* evaluator);
namespace zjhost::evc {
// B-curve data of a curve: knot triples and control points, one each per data point.
ZJHOST_API void set_bcurve(tag_t curve, const std::vector<double>& knot_triples, const std::vector<double>& controls);
ZJHOST_API int live_evaluators();
}  // namespace zjhost::evc
// ---------------------------------------------------------------------------
// Old evaluator structures, labelled allocation and curve evaluation
// ---------------------------------------------------------------------------
// A B-curve of the evaluator library: order k, n poles (x·w, y·w, z·w, w each),
// n + k knots; extend 1 extends the curve linearly beyond its knot range.
struct EVC_bcurve_s {
  int order = 0;
  int n_poles = 0;
  double* knots = nullptr;
  double* poles = nullptr;
  int extend = 0;
};
// A spline as the evaluator library holds it (a B-curve with its parameter range).
struct EVC_spline_s {
  EVC_bcurve_s bcurve;
  double range[2] = {0.0, 1.0};
};
// A curve of an old surface: a point when kind is 2, else a B-curve. Its parameter
// for a surface parameter u in [0, 1] is start + scale·u.
struct ZF_CURVE_elements_s;
struct ZF_CURVE_struct_s {
  int kind = 0;
  double point[3] = {0.0, 0.0, 0.0};
  EVC_bcurve_s* bcurve = nullptr;
  double start = 0.0;
  double scale = 1.0;
  // An old spline (kind 8): its elements (see ZF_CURVE_elements_s), a cubic between
  // points. B-curve data (kind 9): polynomial 1 when the curve is not rational.
  ZF_CURVE_elements_s* spline = nullptr;
  int polynomial = 0;
};
// An old surface as the evaluators see it: its kind (21 ruled, 22 blend, ...), its
// defining curves (ruled: two, blend: the splines A, B, C) and, for surfaces made
// over another one, that surface one level down.
struct SURF {
  int kind = 0;
  ZF_CURVE_struct_s* curves[3] = {nullptr, nullptr, nullptr};
  SURF* inner = nullptr;
  // The evaluator record of an old face (evsrfu): its parameter box (umin, umax, vmin,
  // vmax), closed in u and in v (1), and the rebuild mode word.
  double box[4] = {0.0, 1.0, 0.0, 1.0};
  int closed[2] = {0, 0};
  int rebuild = 0;
};
// The entries of a spline parameter curve: `count` entries of five doubles
// (parameter t, point u, v, span values su, sv).
struct SPCURVE_data {
  int count = 0;
  int order = 0;
  double* entries = nullptr;
  double range[2] = {0.0, 0.0};
  double spare[3] = {0.0, 0.0, 0.0};
};
// A spline parameter curve: its kind word, two further words, its entries and a
// trailing double.
struct SPCURVE {
  int kind = 0;
  int words[2] = {0, 0};
  SPCURVE_data* data = nullptr;
  double trailing = 0.0;
};

// Labelled allocation of the evaluator library: `bytes` bytes under a label (the
// label text is kept), zeroed by evallz. Null when the storage is refused (an
// allocation fault, or a fault injected into the routine). evfree gives a block back
// (null is ignored; an unknown block is a misuse).
ZJHOST_API void* evallo(const char* label, const std::size_t* bytes);
ZJHOST_API void* evallz(const char* label, const std::size_t* bytes);
ZJHOST_API void evfree(void* block);

// A point of a curve of an old surface at curve parameter t (Cartesian).
ZJHOST_API void ev0800(const ZF_CURVE_struct_s* curve, const double* t, double point[3]);
// The homogeneous point (x·w, y·w, z·w, w) of a B-curve at t inside its knot range.
ZJHOST_API void ev090h(const EVC_bcurve_s* curve, const double* t, double point[4]);
// Point and first derivative (Cartesian) of a B-curve at t, clamped to its knot range.
ZJHOST_API void evcrve(const EVC_bcurve_s* curve, const double* t, double point[3], double derivative[3]);
// Splits a Bézier span of order n (homogeneous poles, four doubles each) into
// `pieces` equal parameter pieces, written one after the other (n poles each) into
// the block bsmxmn. *status 0, or 1 when the pieces do not fit the block.
ZJHOST_API void em0924(const int* order, const double* poles, const int* pieces, int* status);
// Byte size of the block bsmxmn (room for 8 pieces of order 32).
inline constexpr std::size_t kBsmxmnBytes = 8 * 32 * 4 * sizeof(double);
// Takes a 2-D point into the frame of a conic: subtracts the origin and rotates by
// minus the angle whose cosine and sine are given.
ZJHOST_API void h270(const double point[2], const double origin[2], const double* cos_angle,
                     const double* sin_angle, double out[2]);
// The distance of two 2-D points.
ZJHOST_API double h200(const double a[2], const double b[2]);
// A point times a 3x3 matrix given by rows: out = M p (out may not alias p).
ZJHOST_API void h100(const double matrix[9], const double point[3], double out[3]);

// Old drafting evaluators. An object's evaluator data (eu42) is sixteen reals a test
// sets (zeros otherwise): a line holds its two end points in reals 1-6; an arc or a
// circular edge its centre in reals 1-3 and its radius in real 4.
constexpr int EU42_REALS = 16;
ZJHOST_API void eu42(const tag_t* object, double data[EU42_REALS]);
// The two end points of a line (its evaluator data, eu42), x1 y1 z1 x2 y2 z2.
ZJHOST_API void ES_ask_coordinates_of_line(tag_t line, double coordinates[6]);
// The two points of line data; the centre of arc data.
ZJHOST_API void em21b(const double data[EU42_REALS], double first[3], double second[3]);
ZJHOST_API void em21c(const double data[EU42_REALS], double centre[3]);
// The end points of an object: the points of its evaluator data.
ZJHOST_API void em20(const tag_t* object, double first[3], double second[3]);
// The end points of a datum axis (a test sets them; zeros otherwise).
ZJHOST_API void DAXIS_ask_end_points(tag_t axis, double first[3], double second[3]);
// The end points of a datum object as displayed: display ends a test set replace the
// points given, which stay otherwise.
ZJHOST_API void em21d(const tag_t* object, double first[3], double second[3]);
// The point of an arc at an angle (radians) from its x axis: centre + radius (cos,
// sin, 0).
ZJHOST_API void e7000(const tag_t* object, const double* angle, double point[3]);
// The point of an object nearest to a point: on the segment of line data, else on the
// circle of arc data (its centre for a radius of 0 or the centre itself).
ZJHOST_API void em36(const tag_t* object, const double point[3], double nearest[3]);
// The line through two 2-D points as a x + b y + c = 0 with (a, b) of unit length
// (all 0 for equal points).
ZJHOST_API void h272a(const double first[2], const double second[2], double line[3]);
// Whether a 2-D point lies on such a line: within 1e-6 for mode 1, exactly otherwise;
// never for a line of zeros.
ZJHOST_API logical h272b(const double line[3], const double point[2], const int* mode);

// ---------------------------------------------------------------------------
// Plane Bézier spans in the block savcrv (inflection analysis)
// ---------------------------------------------------------------------------
// savcrv: four int words (order n, n - 1, 0, n + 1) at byte 0, the knot vector (2n
// doubles) at kSavcrvKnots and the poles, three doubles each (u·w, v·w, w), at
// kSavcrvPoles; orders up to kSavcrvMaxOrder.
inline constexpr int kSavcrvMaxOrder = 32;
inline constexpr std::size_t kSavcrvKnots = 16;
inline constexpr std::size_t kSavcrvPoles = kSavcrvKnots + 2 * kSavcrvMaxOrder * sizeof(double);
inline constexpr std::size_t kSavcrvBytes = kSavcrvPoles + 3 * kSavcrvMaxOrder * sizeof(double);
// Projects a homogeneous pole (x·w, y·w, z·w, w) into the plane through `origin`
// whose first two matrix rows are its axes: out = (u, v). *status 2 when done, 1 for a
// pole of weight 0.
ZJHOST_API void h635(const double pole[4], const double matrix[9], const double origin[3], double out[2],
                     int* status);
// The span in savcrv at u in [0, 1]: homogeneous point and first derivative (e0908),
// second (e0902) and third (e0903) derivatives, three doubles each.
ZJHOST_API void e0908(const double* u, double point[3], double first[3]);
ZJHOST_API void e0902(const double* u, double second[3]);
ZJHOST_API void e0903(const double* u, double third[3]);

// ---------------------------------------------------------------------------
// Surface evaluation, Hermite patches and B-surfaces of the bicubic refit
// ---------------------------------------------------------------------------
// Evaluates an old surface (the stand-in knows the ruled surface, kind 21, between
// its two curves, and the ruled surface through a defining record, kind 16, by the
// surface one level down) at (u, v): kind 19 gives point, first derivatives in u and
// v and the cross derivative (12 doubles); kind 7 the point and the unit normal (6);
// kind 0 (no derivatives) the point alone (3).
// *error 0, or 1 for a surface or kind it cannot evaluate.
ZJHOST_API void evsrfe(const SURF* surface, const int* kind, const double* u, const double* v, double* out,
                       int* error);
// Hermite corners of a cell (four corners of twelve doubles: point, derivative in u,
// in v and cross derivative, each already times the cell's lengths; corner order
// low u low v, low u high v, high u low v, high u high v) to the patch's 16 Bézier
// poles (48 doubles, pole (i, j) at 3·(4·i + j), i along u).
ZJHOST_API void h7103(const double corners[48], double patch[48]);
// Point and unit normal (6 doubles) of a patch made by h7103 at (s, t) in [0, 1].
ZJHOST_API void e8024(const double patch[48], const double* s, const double* t, double out[6]);
// The angle (radians) between two vectors; 0 when either is zero.
ZJHOST_API double h061(const double a[3], const double b[3]);
// Splits every flagged span (params: n + 1 ascending parameters, flags: n words) at
// its middle; the halves are flagged, every other span unflagged. *answer 0 when no
// span was flagged, 1 when spans were split, 2 when the split would pass `capacity`
// spans, 3 when a flagged span is shorter than 1e-9 (nothing split in cases 2 and 3).
ZJHOST_API void h7105(int* n, double* params, int* flags, const int* capacity, int* answer);
// B-spline poles (x, y, z, 1 each) of the C1 bicubic surface over the Hermite
// corners of nu × nv cells (cell (i, j) at corners + 48·(i·nv + j)) with every
// interior knot doubled: (2·nu + 2) × (2·nv + 2) poles, pole (a, b) at 4·(a·(2·nv + 2) + b).
ZJHOST_API void h7109(const int* nu, const int* nv, const double* corners, double* poles);
// B-surface data of the evaluator library.
struct BSURF_DATA {
  int order_u = 0;
  int order_v = 0;
  int n_u = 0;  // poles along u
  int n_v = 0;  // poles along v
  double* knots_u = nullptr;
  double* knots_v = nullptr;
  double* poles = nullptr;  // n_u × n_v homogeneous poles, v fastest
  int closed_u = 0;
  int closed_v = 0;
};
// Assembles B-surface data over the arrays given (labelled blocks, which pass to the
// surface); null when the storage is refused. ev4350 frees the surface and its arrays.
ZJHOST_API BSURF_DATA* ev43p0(const int* order_u, const int* order_v, const int* n_u, const int* n_v,
                              double* knots_u, double* knots_v, double* poles);
ZJHOST_API void ev4350(BSURF_DATA* surface);

// ---------------------------------------------------------------------------
// Quadratic spans of 2-D point lists
// ---------------------------------------------------------------------------
// The quadratic span from p0 over the control point c to p2: its point at w (h0700),
// the cubic (four coefficients, highest first) whose roots are the feet of `point`
// on it (h0741), and the real roots of a cubic (h016; *count of them, at most 3).
ZJHOST_API void h0700(const double p0[2], const double c[2], const double p2[2], const double* w, double out[2]);
ZJHOST_API void h0741(const double p0[2], const double c[2], const double p2[2], const double point[2],
                      double cubic[4]);
ZJHOST_API void h016(const double cubic[4], double roots[3], int* count);
// Brings x into the period window [lo, lo + period): *k periods were added (negative
// when subtracted). A period of 0 or less leaves x.
ZJHOST_API void h0063(double* x, const double* lo, const double* period, int* k);

// ---------------------------------------------------------------------------
// Ray classification of a parameter point against a face's boundary
// ---------------------------------------------------------------------------
// tsgrd1: int words u periodic (1), v periodic (1) at 0 and 4, the span number at 8;
// doubles u period at 16, v period at 24, the grid limit at 32.
inline constexpr std::size_t kTsgrd1Bytes = 64;
inline constexpr std::size_t kTsgrd1Span = 8;
inline constexpr std::size_t kTsgrd1Periods = 16;
inline constexpr std::size_t kTsgrd1Limit = 32;
// tsray1: four crossing counters (ints at 0 .. 12: rays towards +u, -u, +v, -v,
// signed by the direction the boundary crosses them) and the bounds of the crossings
// (doubles at 16: lowest u, highest u, lowest v, highest v).
inline constexpr std::size_t kTsray1Bytes = 48;
inline constexpr std::size_t kTsray1Bounds = 16;
// The stand-in counts every crossing, half-open in the span's parameter.
// spcdat: the loaded boundary curve: int count at 0, int kind at 4, points (u, v)
// from byte 8, room for kSpcdatMaxPoints.
inline constexpr int kSpcdatMaxPoints = 512;
inline constexpr std::size_t kSpcdatBytes = 8 + 2 * kSpcdatMaxPoints * sizeof(double);
// Loads the 2-D points of a boundary curve (its point list, code 202643200) into
// spcdat for the point given; *kind 1 when the curve is closed on itself (its
// closing span is then tested by ts0760), else 0; `alternative` the point moved
// by 1e-7 in both directions, for a second test of a span it hits at a vertex.
ZJHOST_API void em7205(const tag_t* curve, const double point[2], int* kind, double alternative[2]);
// Span tests of the ray classification: ts0760 the closing span of a kind-1 curve,
// ts0761 span number *span of tsgrd1 (span i runs from point i to point i + 1). Each
// counts a crossing into tsray1 and gives the crossing's parameter along the span in
// *parameter (2 when the span crosses no ray); *result -1 when the point lies on the span.
ZJHOST_API void ts0760(const double point[2], double* parameter, int* result);
ZJHOST_API void ts0761(const double point[2], double* parameter, int* result);

// Old 2-D point tests of the drafting conversion. h203: on which side of the line from
// a to b the point p lies: 1 left, 2 right, 3 on the line (within 1e-9).
ZJHOST_API int h203(const double a[3], const double b[3], const double p[3]);
// h600: the intersection in the x-y plane of the line through a and b with the line
// through c and d (z 0); *status 0, or 1 and the point untouched when the lines are
// parallel (or one of them has no direction).
ZJHOST_API void h600(const double a[3], const double b[3], const double c[3], const double d[3], double point[3],
                     int* status);
// h220: the point at `distance` from `from` in the direction of `angle` (radians) in
// the x-y plane (z of `from`).
ZJHOST_API void h220(const double from[3], double distance, double angle, double out[3]);
// The unit vector of a 2-D vector; false (and the unit vector zero) when the vector is
// not longer than the tolerance.
ZJHOST_API logical VEC2_unitize(const double v[2], double tolerance, double unit[2]);
// h318: 1 when pairing a1 with b1 and a2 with b2 is no longer (summed 2-D distances)
// than the crossed pairing, else 2.
ZJHOST_API int h318(const double a1[3], const double a2[3], const double b1[3], const double b2[3]);
// h301: the 2-D distance of a point from a centre.
ZJHOST_API double h301(const double point[3], const double centre[3]);
// h105: a point through the transpose of a 3x3 matrix given by rows (out = M^T p).
ZJHOST_API void h105(const double matrix[9], const double point[3], double out[3]);
// h110: the inverse of a 3x3 matrix given by rows (the identity for a singular one).
ZJHOST_API void h110(const double matrix[9], double inverse[9]);

namespace zjhost::ev {
// The evaluator data a test set for the object (zeros otherwise); no host call.
ZJHOST_API void old_data(tag_t object, double data[EU42_REALS]);
// Evaluator data of the old drafting evaluators (up to EU42_REALS values).
ZJHOST_API void set_old_data(tag_t object, std::vector<double> data);
ZJHOST_API void set_datum_axis_ends(tag_t axis, const double first[3], const double second[3]);
ZJHOST_API void set_display_ends(tag_t object, const double first[3], const double second[3]);
// Labelled blocks not yet given back, in all and under one label.
ZJHOST_API int live_blocks();
ZJHOST_API int live_blocks(const std::string& label);
// Allocations made so far under a label (since the last reset).
ZJHOST_API int allocations(const std::string& label);
// A point of B-surface data at (u, v) (Cartesian; tests).
// Marks a boundary curve closed on itself (em7205 then reports kind 1).
ZJHOST_API void set_closed_curve(tag_t curve);
ZJHOST_API void bsurf_point(const BSURF_DATA* surface, double u, double v, double out[3]);
}  // namespace zjhost::ev

// ---------------------------------------------------------------------------
// Math error stack and banded linear systems of the evaluator library
// ---------------------------------------------------------------------------
// The math error stack: merrorpush puts an error number (with the routine's name,
// which may be empty, and a severity) on top; merrorlevel is the number of errors
// held; merrornum the number on top (0 when empty); merrorflush empties the stack.
ZJHOST_API void merrorpush(const char* name, int number, int severity);
ZJHOST_API int merrorlevel();
ZJHOST_API int merrornum();
ZJHOST_API void merrorflush();
// Errors the banded solver pushes: storage refused, a singular matrix, a bad size.
inline constexpr int MERROR_BANDED_STORAGE = 951;
inline constexpr int MERROR_BANDED_SINGULAR = 3101;
inline constexpr int MERROR_BANDED_SIZE = 3102;
// A banded n x n matrix of half-bandwidth p (entries (i, j) with |i - j| <= p may
// be non-zero), decomposed in place into LU with row interchanges.
struct MBANDED;
// A zero matrix; null (after an error on the stack) when n < 1, p < 0 or the
// storage is refused.
ZJHOST_API MBANDED* msetup_banded(int n, int half_bandwidth);
// Sets entry (row, column), both from 0; outside the band a misuse, ignored.
ZJHOST_API void mset_banded(MBANDED* matrix, int row, int column, double value);
// LU decomposition; a singular matrix pushes MERROR_BANDED_SINGULAR.
ZJHOST_API void mdecompose_banded(MBANDED* matrix);
// Solves A x = b in place (b has n values) with a decomposed matrix.
ZJHOST_API void msolve_banded(const MBANDED* matrix, double* b);
ZJHOST_API void mdispose_banded(MBANDED* matrix);
// Homogeneous points (x·w, y·w, z·w, w) transformed by a 4 x 4 matrix given by
// rows: each point's Cartesian point is moved by the matrix and the weight kept.
ZJHOST_API void h101(const double matrix[16], const int* count, double* points);
// Reduces x into one period [0, period) (a period of 0 or less leaves x).
ZJHOST_API void h002(double* x, const double* period);
namespace zjhost::ev {
// Banded matrices set up and not yet disposed.
ZJHOST_API int live_banded();
}  // namespace zjhost::ev

// ---------------------------------------------------------------------------
// Old face evaluator and the curves of old edges (V9 face conversion)
// ---------------------------------------------------------------------------
// Sizes of the old face evaluator's blocks; the first four reals are the face's
// parameter box (es7153).
inline constexpr int kOldFaceReals = 2611;
inline constexpr int kOldFaceInts = 98;
// Integer block: the evaluator's kind (65 an offset face) and its data word (1 to 4:
// the box value umin, umax, vmin or vmax that an offset face's evaluation leaves out).
inline constexpr int kOldFaceKindInt = 3;
inline constexpr int kOldFaceDataWordInt = 4;
// Sets up the evaluator of an old face into its two blocks.
ZJHOST_API void e8009(const tag_t* face, double* reals, int* ints);
// The old face at (u, v): its point (e8000); point, derivative along u and along v
// (e8001, nine values).
ZJHOST_API void e8000(const double* reals, const int* ints, const double* u, const double* v, double point[3]);
ZJHOST_API void e8001(const double* reals, const int* ints, const double* u, const double* v, double out[9]);
// The parameter range of a curve (e0710) and its point at t (e0700): the straight
// run of zjhost::evc::set_curve.
ZJHOST_API void e0710(const tag_t* curve, double range[2]);
ZJHOST_API void e0700(const tag_t* curve, const double* t, double point[3]);
namespace zjhost::ev {
// The geometry of an old face: a surface shape of the kernel stand-in over the
// shape's parameters U = su u + ou, V = sv v + ov (with swap, U from v and V from u);
// kind 65 marks an offset face whose data word (1..4) names a box value.
struct ZJHOST_API OldFaceShape {
  zjhost::kernel::SurfaceShape shape;
  double su = 1.0;
  double ou = 0.0;
  double sv = 1.0;
  double ov = 0.0;
  int swap = 0;
  int kind = 0;
  int data_word = 0;
};
ZJHOST_API void set_old_face(tag_t face, const OldFaceShape& geometry);
}  // namespace zjhost::ev
// B-surface data of n_u x n_v homogeneous poles (four doubles each, v fastest) with
// clamped uniform knots of order min(n, 4) in each direction; null (*error 1) when
// the storage is refused. Freed with ev4350.
ZJHOST_API void em4320(const int* n_u, const int* n_v, const double* poles, BSURF_DATA** surface, int* error);
// The grid crossings of an old face: for n lines in u and n in v across the extent,
// the work file INTSPU gets per u line its crossing count (an int), the line's u (a
// real) and the v of each crossing (reals); INTSPV likewise with u and v exchanged.
// The stand-in's face is its extent: each line crosses it at both ends. The files
// BTFSPU, BTFSPV and XXCOEF are the routine's own work room (left empty).
// files: INTSPU, INTSPV, BTFSPU, BTFSPV, XXCOEF.
ZJHOST_API void em7105(const tag_t* face, const tag_t* surface, const double extent[4], const int* n_lines,
                       const int files[5], int* error);
// Checks of an old B-curve (recorded; *problem the int answer under the routine's
// name, else 0) and a repaired copy of it (a new entity of the curve's type).
ZJHOST_API void kc09fx_old(const tag_t* curve, int* problem);
ZJHOST_API void kc09dg(const tag_t* curve, const double* tolerance, int* problem);
ZJHOST_API void k0999c(const tag_t* curve, tag_t* copy);

// ---------------------------------------------------------------------------
// 2-D curves of old edges and the host's face structure of pxfctc
// ---------------------------------------------------------------------------
// A curve made here is three labelled blocks (the SPCURVE, its data, its entries),
// given back block by block with evfree (as ev07rev's curves are).
// The spline data of an old 2-D curve (the entries zjhost::ev::set_spcurve gave it):
// *status 0; 1 and null for a curve without data or refused storage.
ZJHOST_API void ev07u(const tag_t* curve, SPCURVE** spcurve, int* status);
// The curve cut to range[0]..range[1]: the entries strictly inside with the ends
// interpolated. *status 1 (null) for a range outside the curve's or refused storage.
ZJHOST_API void em0770(const SPCURVE* curve, const double range[2], SPCURVE** cut, int* status);
// B-spline data of a 2-D curve oriented by the sense (-1: reversed, same parameter
// range): order 2 through its entries' points (u, v), knots at their parameters with
// doubled ends. Poles (two doubles each) and knots (n_poles + 2) come from SM_alloc
// and go back with SM_free. *status 0; 1 for a curve of fewer than two entries or
// refused storage (nothing made); J/R: a non-zero int queued under "em0771" is the
// status (2: the edge is to be skipped), nothing made.
ZJHOST_API void em0771(const SPCURVE* curve, const int* sense, int* n_poles, int* order, int* periodic,
                       double** poles, double** knots, int* status);
// The (u, v) of a 2-D curve at t: linear between its entries, its end values outside.
ZJHOST_API void ev0700(const SPCURVE* curve, const double* t, double uv[2]);
namespace zjhost::ev {
// The 2-D spline entries of an old curve: five doubles each (t, u, v, su, sv).
ZJHOST_API void set_spcurve(tag_t curve, std::vector<double> entries);
}  // namespace zjhost::ev
// An edge of the host's face structure: its sense along its loop, its 2-D spline
// curve, its parameter range and the next edge record of its loop (null for an edge
// that closes on itself).
struct ZJEDGE {
  int sense = 1;
  SPCURVE* curve = nullptr;
  double range[2] = {0.0, 1.0};
  ZJEDGE* partner = nullptr;
};
// The host's face structure: the face's surface evaluator, the counts of its two
// edge arrays and the arrays (the first handled first).
struct ZJFACE {
  SURF* surface = nullptr;
  int n_edges[2] = {0, 0};
  ZJEDGE* edges[2] = {nullptr, nullptr};
};

// ---------------------------------------------------------------------------
// Conic curves of the curve evaluator and the angle and coincidence routines of the
// ruled and analytic surface converters
// ---------------------------------------------------------------------------
// The evaluator's kind of a curve: 3 an arc, 4 an ellipse, 0 anything else; its arc
// or ellipse data (first byte the closed flag, then the parameter range, the centre,
// the x and y directions of its plane and the radius, or the two semi-axes: the
// first across x, the second along x). A curve that is no conic gives zeros.
constexpr int EVC_CURVE_ARC = 3;
constexpr int EVC_CURVE_ELLIPSE = 4;
struct EVC_arc_data_s {
  char closed;
  double start;
  double end;
  double centre[3];
  double x[3];
  double y[3];
  double radius;
};
struct EVC_ellipse_data_s {
  char closed;
  double start;
  double end;
  double centre[3];
  double x[3];
  double y[3];
  double semi_axes[2];
};
ZJHOST_API int EVC_ask_curve_type(EVC_t evaluator);
ZJHOST_API void EVC_ask_arc_data(EVC_t evaluator, EVC_arc_data_s* data);
ZJHOST_API void EVC_ask_ellipse_data(EVC_t evaluator, EVC_ellipse_data_s* data);
namespace zjhost::evc {
// A conic of the stand-in: EVC_evaluate answers centre + along cos t x + across sin t y
// (a circle: both the radius).
struct ZJHOST_API Conic {
  int kind = EVC_CURVE_ARC;
  bool closed = false;
  double start = 0.0;
  double end = 0.0;
  double centre[3] = {0.0, 0.0, 0.0};
  double x[3] = {1.0, 0.0, 0.0};
  double y[3] = {0.0, 1.0, 0.0};
  double along = 1.0;   // the radius of an arc
  double across = 1.0;
};
ZJHOST_API void set_conic(tag_t curve, const Conic& conic);
ZJHOST_API const Conic* conic(tag_t curve);
}  // namespace zjhost::evc
// h060: the signed angle (radians, in (-pi, pi]) from `from` to `to` about the axis,
// both projected into the plane normal to it (0 when either projection vanishes).
ZJHOST_API double h060(const double from[3], const double to[3], const double axis[3]);
// h302: 1 when two points coincide within the length tolerance, else 0.
ZJHOST_API int h302(const double a[3], const double b[3]);
// h431: the foot of a point on the axis through `axis_point` along `axis`, and the
// point's distance from it. h310: 1 when a point lies on that axis within the length
// tolerance. h311: 1 when a point lies on the segment from a to b within it. h632:
// the class of two lines (point and direction each): 1 crossing, 2 parallel apart,
// 3 skew, 4 the same line. hp6357: where the line through a and b (parameter 0 at a,
// 1 at b) crosses the kernel's box [-500, 500]^3: *pairs 1 and the parameters of
// entry and exit, else 0.
ZJHOST_API void h431(const double point[3], const double axis_point[3], const double axis[3], double foot[3],
                     double* distance);
ZJHOST_API int h310(const double point[3], const double axis_point[3], const double axis[3]);
ZJHOST_API int h311(const double point[3], const double a[3], const double b[3]);
ZJHOST_API int h632(const double point1[3], const double dir1[3], const double point2[3], const double dir2[3]);
ZJHOST_API void hp6357(const double a[3], const double b[3], int* pairs, double t[2]);

// ---------------------------------------------------------------------------
// Fitted spline surfaces: old surface evaluator records, B-curve and B-surface data
// services, knot repairs and the continuity and pole checks
// ---------------------------------------------------------------------------
// The element block of an old spline: `count` elements of seven doubles (56 bytes),
// each starting with its parameter, then its point (three doubles) and three more.
struct ZF_CURVE_elements_s {
  int count = 0;
  double* elements = nullptr;
};
inline constexpr int kZfCurveElementDoubles = 7;
// The evaluator record of an old face's surface (null when the face has none); its
// curves and the record one level down are the record's own. evsrff gives it back
// with every curve evaluator it holds or held (null is ignored).
ZJHOST_API SURF* evsrfu(const tag_t* face);
ZJHOST_API void evsrff(SURF* record);
// Normalises a knot vector of `count` knots to [0, 1] over its range knots[order - 1]
// .. knots[count - order] (nothing for an empty range).
ZJHOST_API void h0910(const int* order, const int* count, double* knots);
// The host's continuity check: split counts in u and in v (J/R: the int answers under
// "kc43ck.u" and "kc43ck.v", else 0).
ZJHOST_API void kc43ck(const BSURF_DATA* data, const double* tolerance, int* cu, int* cv);
// Pole diagnosis: the count of suspect poles and the kind of their fault (J/R:
// "kc43dg.count", "kc43dg.kind", else 0).
ZJHOST_API void kc43dg(BSURF_DATA* data, const double* tolerance, int* count, int* kind);
// The knot repairs: *result -1 failed, 1 knots changed, 0 nothing to do (J/R: the int
// answer under the routine's name, else 0).
ZJHOST_API void kc43fx(BSURF_DATA* data, int* result);
ZJHOST_API void kc43fx_old(BSURF_DATA* data, int* result);
// B-surface data extended or restricted to a box: a copy of the data (null when the
// storage is refused, an injected fault, or no data); the caller frees both.
ZJHOST_API BSURF_DATA* em4341(const BSURF_DATA* data, const double box[4]);
// B-curve data of an old surface's ruling curve oriented by the sense: a copy of its
// B-curve, or order 2 through an old spline's element points. Null with *status the
// int answer under "em0961" (else 1) when a test queued one or the curve has neither.
ZJHOST_API EVC_bcurve_s* em0961(const ZF_CURVE_struct_s* curve, const int* sense, const double* tolerances,
                                int* status);
// A curve evaluator (kind 9) over B-curve data, which passes to it (null on a fault).
ZJHOST_API ZF_CURVE_struct_s* ev09p1(EVC_bcurve_s* data);
// Frees B-curve data made here (null is ignored).
ZJHOST_API void ev0952(EVC_bcurve_s* data);
// Reverses B-curve data in place (poles and knots).
ZJHOST_API void em0919(EVC_bcurve_s* data);
// The knot check of B-curve data: 0 good, 1 a knot count or order that does not fit,
// 2 descending knots (J/R: a non-zero int under "em0929" answers instead).
ZJHOST_API int em0929(const int* order, const int* n_poles, const double* knots, const double* poles);
// The point of a ruling curve at its parameter t (the callback of crvfit).
ZJHOST_API void evugcrv(const ZF_CURVE_struct_s* curve, const double* t, double point[3]);
// Fits B-curve data to a curve over its range: order 2 through min(max points, 17)
// points of the callback (null with *status the int answer under "crvfit", else 0).
using CRVFIT_callback = void (*)(const ZF_CURVE_struct_s*, const double*, double*);
ZJHOST_API EVC_bcurve_s* crvfit(const ZF_CURVE_struct_s* curve, CRVFIT_callback callback, const double range[2],
                                const double* tolerances, const int* max_points, int* status);
// A ruling curve trimmed (or extended) to [range[0], range[1]] of its parameter: a
// new evaluator of the same data over that range, owned like ev09p1's (null on a
// fault or for a point curve).
ZJHOST_API ZF_CURVE_struct_s* crvtrm_edit_curve(const ZF_CURVE_struct_s* curve, const double range[2]);
// The B-surface data of an old B-surface entity (null when it has none or on a fault);
// freed with ev4350.
ZJHOST_API BSURF_DATA* es4350(const tag_t* surface);
namespace zjhost::ev {
// The evaluator record evsrfu copies for a face (its curves, inner records and the
// curves' B-curve and spline data are copied: nothing kept points into the caller's).
ZJHOST_API void set_old_surface(tag_t face, const SURF& record);
// Old B-surface data of an entity (es4350 copies it into labelled blocks).
struct ZJHOST_API OldBsurface {
  int order[2] = {2, 2};
  int n[2] = {2, 2};
  std::vector<double> knots_u;
  std::vector<double> knots_v;
  std::vector<double> poles;  // n_u x n_v homogeneous, v fastest
  int closed[2] = {0, 0};
};
ZJHOST_API void set_old_bsurface(tag_t surface, const OldBsurface& data);
// Evaluator records and curve evaluators not yet given back; the rebuild words of
// the last record given back (its own and its inner record's, -1 when none).
ZJHOST_API int live_surface_records();
ZJHOST_API int live_curve_evaluators();
ZJHOST_API void last_rebuild_words(int words[2]);
}  // namespace zjhost::ev

// ---------------------------------------------------------------------------
// Sphere evaluator of old faces (the sphere of an arc turned about its axis)
// ---------------------------------------------------------------------------
// The old sphere of an arc evaluator record at (u, v): u the angle along the arc from
// the sphere's reference direction, v the turn about the record's axis. data: centre
// (3) and radius; matrix: the record's matrix by rows, whose first row (made normal to
// the axis; the second, then the third, when it lies along it) is the reference
// direction X0. Point: centre + radius (cos u (cos v X0 + sin v Y0) + sin u A) with A
// the unit axis and Y0 = A x X0. An axis of no length gives the centre.
ZJHOST_API void e1800(const double data[4], const double axis[3], const double matrix[9], const double* u,
                      const double* v, double point[3]);

// ---------------------------------------------------------------------------
// Point tests of the planar-milling region grid: h306 1 when two points coincide
// within the session's length tolerance (EQ_ask_length_tolerance); h806 1 when their
// distance is not above `tolerance`.
ZJHOST_API int h306(const double a[3], const double b[3]);
ZJHOST_API int h806(const double a[3], const double b[3], const double* tolerance);

// ---------------------------------------------------------------------------
// Old wireframe curves: type-8 curve data, the B-curves made for them and their
// conversion
// ---------------------------------------------------------------------------
// A type-8 curve keeps one record of code kType8DefiningPoint per defining point:
// seven reals (parameter, point, tangent), in the order of the points.
inline constexpr int kType8DefiningPoint = 201590848;
// es0830, es0810, es0820 and zjhost::geo::set_spline_points below work on them.
// es0812: point i alone (zeros past the end). es0814: the parameters of the first and
// the last point (zeros for a curve without points).
ZJHOST_API void es0812(const tag_t* curve, const int* i, double point[3]);
ZJHOST_API void es0814(const tag_t* curve, double ends[2]);
// es0900: a new B-curve (type 9) in the work part: order k, n poles (x·w, y·w, z·w, w
// each), n + k knots and a flag word; the stand-in keeps the data
// (zjhost::evc::made_bcurve).
ZJHOST_API void es0900(const int* order, const int* n_poles, const int* flag, const double* knots, const double* poles,
                       tag_t* curve);
// k09003 as the type-8 conversion calls it (mode 1): *status 0 and a new curve of
// type 9 in the work part, or the status that an injected fault or the int answer
// under "k09003" gives, and no curve.
ZJHOST_API void k09003(const tag_t* curve, const int* mode, tag_t* new_curve, int* status);
namespace zjhost::evc {
struct ZJHOST_API MadeBcurve {
  int order = 0;
  int n_poles = 0;
  int flag = 0;
  std::vector<double> knots;
  std::vector<double> poles;
};
// The data es0900 gave a curve (null for another curve).
ZJHOST_API const MadeBcurve* made_bcurve(tag_t curve);
}  // namespace zjhost::evc

// ---------------------------------------------------------------------------
// Bounded planes, their loops and the curves of their boundaries
// ---------------------------------------------------------------------------
// es2202 gives a plane its frame origin and scale (es2217 and es2218 below read them
// back); es2216 answers the plane's height: the third coordinate
// of its frame origin in its own axes (es0016).
ZJHOST_API void es2202(const tag_t* plane, const double origin[3], const double* scale);
ZJHOST_API void es2216(const tag_t* plane, double* height);
// es7223 gives a curve its sense along its loop (es7213 reads it).
ZJHOST_API void es7223(const tag_t* curve, const int* sense);
// em36 with the parameter: the point of a curve nearest to a point and its parameter
// there, for the curves whose geometry the stand-in knows (a line run of
// zjhost::evc::set_curve, a conic of zjhost::evc::set_conic, the defining points of a
// type-8 curve); a real answer queued under "em36" gives the parameter instead.
ZJHOST_API void em36(const tag_t* curve, const double point[3], double nearest[3], double* t);
// e7001: the first derivative at t of the curve whose evaluator e7009 last loaded (its
// tag at byte 0 of the block bplane); zeros for a curve of no known geometry.
ZJHOST_API void e7001(const double* t, double tangent[3]);
// The cross product a x b (out may not alias a or b).
ZJHOST_API void vcru3(const double a[3], const double b[3], double out[3]);

// ---------------------------------------------------------------------------
// Surfaces of the oldest revisions and their replacements (surface fix-ups)
// ---------------------------------------------------------------------------
// Fields of an old surface as zjhost::geo::set_old_surface_fields gives them (zeros
// otherwise): es1612 and es1613 (es1613: of the analytic surface data) two reals,
// es1614 an int handed on to the replacement, es1615 a flag, es1616 the parameter box
// (the extent es7153 reads), es1813 a sphere's third value, es2311 and es2312 a blend's
// two values.
ZJHOST_API void es1612(const tag_t* surface, double* value);
ZJHOST_API void es1614(const tag_t* surface, int* value);
ZJHOST_API int es1615(const tag_t* surface);
ZJHOST_API void es1616(const tag_t* surface, double box[4]);
ZJHOST_API void es1813(const tag_t* surface, double* value);
ZJHOST_API void es2311(const tag_t* surface, double* value);
ZJHOST_API void es2312(const tag_t* surface, double* value);
// Defining curve i (1-based) of a surface (record i of 67489), u curve i of a curve
// mesh (67713) and v curve i (67681) re-pointed to another curve: the back-reference
// moves (536938401, 536938625, 536938593) and the lists of zjhost::geo::OldEntity
// follow. Curve i named by neither is a misuse.
ZJHOST_API void es1646(const tag_t* surface, const int* i, const tag_t* curve);
ZJHOST_API void es2426(const tag_t* surface, const int* i, const tag_t* curve);
ZJHOST_API void es2427(const tag_t* surface, const int* i, const tag_t* curve);
// A curve mesh's net parameters: es2414 the u parameter of u curve i, es2413 the v
// parameter of v curve i (0 when not set); es2429 / es2428 write them. es2417 / es2418
// the mesh's du / dv at net corner (i, j) (1.0 unless set).
ZJHOST_API void es2414(const tag_t* surface, const int* i, double* u);
ZJHOST_API void es2413(const tag_t* surface, const int* i, double* v);
ZJHOST_API void es2429(const tag_t* surface, const int* i, const double* u);
ZJHOST_API void es2428(const tag_t* surface, const int* i, const double* v);
ZJHOST_API void es2417(const tag_t* surface, const int* i, const int* j, double* du);
ZJHOST_API void es2418(const tag_t* surface, const int* i, const int* j, double* dv);
// Defining points of an old spline: their number (es0830), point i (1-based: parameter,
// point, tangent; zeros past the end) and its overwrite (es0820).
ZJHOST_API int es0830(const tag_t* curve);
ZJHOST_API void es0810(const tag_t* curve, const int* i, double* t, double point[3], double tangent[3]);
ZJHOST_API void es0820(const tag_t* curve, const int* i, const double* t, const double point[3],
                       const double tangent[3]);
// A new surface entity replacing an old one (S+J): record type `type`, the old one's
// subtype, in the old one's part, with the box as its extent and the sense; the
// matrix (9 reals, null for none), the value, the flags word and the last two words
// are recorded. *created 0 when the old tag names no entity.
ZJHOST_API void es7100(const tag_t* old, const int* type, const double box[4], const double* matrix, const int* sense,
                       const int* value, const int* flags, const int* word1, const int* word2, tag_t* created);
// Topology of a new surface: es07l a parameter-space line between two points of the
// unit square (J; an entity of type 3, subtype 7); es7200 an edge (type 72) of a curve,
// such a line and a sense; es7206 links an edge to the next; es7204 gives an edge its
// member curve; es7102 attaches a loop (kind 1 outer, 2 inner) by its first edge.
ZJHOST_API void es07l(const double from[2], const double to[2], tag_t* line);
ZJHOST_API void es7200(const tag_t* curve, const tag_t* line, const int* sense, tag_t* edge);
ZJHOST_API void es7206(const tag_t* edge, const tag_t* next);
ZJHOST_API void es7204(const tag_t* edge, const tag_t* member);
ZJHOST_API void es7102(const tag_t* surface, const int* kind, const tag_t* first_edge);
// A copy of a curve: a new entity of its type and subtype in its part with copies of
// its own records (links aside), its old geometry, evaluator data and defining points.
ZJHOST_API void k7410(const tag_t* curve, tag_t* copy);
// Distance between two points.
ZJHOST_API double h300(const double a[3], const double b[3]);
// Completion routines of new surfaces (J): box = the parameter box (4 reals), `end`
// the end of a cone line or arc on the axis (1 end, 2 start), `code` the orientation.
ZJHOST_API void k72191(const double box[4], const tag_t* surface);
ZJHOST_API void k72192(const double box[4], const tag_t* surface);
ZJHOST_API void k72193(const double box[4], const int* end, const tag_t* surface);
ZJHOST_API void k72194(const double box[4], const int* end, const tag_t* surface);
ZJHOST_API void k72195(const double box[4], const tag_t* surface);
ZJHOST_API void k72196(const double box[4], const tag_t* surface);
ZJHOST_API void k72197(const double box[4], const tag_t* surface);
ZJHOST_API void k72201(const tag_t* profile, const double box[4], const double vector[3], const tag_t* surface);
ZJHOST_API void k72202(const tag_t* profile, const double box[4], const double vector[3], const tag_t* surface);
ZJHOST_API void k72211(const tag_t* curve1, const tag_t* curve2, const int* code, const tag_t* surface);
ZJHOST_API void k72212(const tag_t* curve1, const tag_t* curve2, const int* code, const tag_t* surface);
ZJHOST_API void k72214(const tag_t* curve1, const tag_t* curve2, const int* code, const tag_t* surface);
ZJHOST_API void k72215(const tag_t* curve2, const int* code, const tag_t* surface);
ZJHOST_API void k72231(const tag_t* curve1, const tag_t* surface);
ZJHOST_API void k72232(const tag_t* curve1, const tag_t* surface);
namespace Orv {
extern ZJHOST_API OM::ClassId ES_geom_tr_spline_closedClassId;
extern ZJHOST_API OM::ClassId ES_geom_tr_bnd_planeClassId;
}  // namespace Orv
namespace zjhost::geo {
struct ZJHOST_API OldSurfaceFields {
  double value12 = 0.0;          // es1612
  int value14 = 0;               // es1614
  int flag15 = 0;                // es1615
  double sphere_value = 0.0;     // es1813
  double blend[2] = {0.0, 0.0};  // es2311, es2312
};
ZJHOST_API void set_old_surface_fields(tag_t surface, const OldSurfaceFields& fields);
struct SplinePoint {
  double t = 0.0;
  double point[3] = {0.0, 0.0, 0.0};
  double tangent[3] = {0.0, 0.0, 0.0};
};
ZJHOST_API void set_spline_points(tag_t curve, std::vector<SplinePoint> points);
ZJHOST_API std::vector<SplinePoint> spline_points(tag_t curve);
ZJHOST_API void set_mesh_params(tag_t surface, std::vector<double> u, std::vector<double> v);
ZJHOST_API std::vector<double> mesh_u_params(tag_t surface);
ZJHOST_API std::vector<double> mesh_v_params(tag_t surface);
ZJHOST_API void set_mesh_derivatives(tag_t surface, int i, int j, double du, double dv);
}  // namespace zjhost::geo

// ---------------------------------------------------------------------------
// Boundary curves of bounded planes in plane space: old curve data (lines, arcs,
// conics, type-8 curves, B-curves), their evaluators, 2-D point lists and the
// quadratic span routines of the plane-space sampling
// ---------------------------------------------------------------------------
namespace zjhost::evc {
// The old curve data of a boundary curve (the entity's record type says which part
// counts): a line's end points; an arc's or conic's centre, axes and values (arc:
// a = b = radius; ellipse a, b; parabola a; hyperbola a, b) and parameter range; a
// type-8 curve's defining points, seven doubles each (t, point, tangent: written as the
// curve's defining-point records, see kType8DefiningPoint); a B-curve's
// order, knots and homogeneous poles (x·w, y·w, z·w, w).
struct ZJHOST_API OldCurve {
  double p0[3] = {0.0, 0.0, 0.0};
  double p1[3] = {1.0, 0.0, 0.0};
  double centre[3] = {0.0, 0.0, 0.0};
  double x[3] = {1.0, 0.0, 0.0};
  double y[3] = {0.0, 1.0, 0.0};
  double a = 1.0;
  double b = 1.0;
  double range[2] = {0.0, 1.0};
  std::vector<double> defining;
  int order = 0;
  std::vector<double> knots;
  std::vector<double> poles;
};
ZJHOST_API void set_old_curve(tag_t curve, const OldCurve& data);
// The frame scale of a plane (es2218; 1 unless set).
ZJHOST_API void set_plane_scale(tag_t plane, double scale);
// The count word a 2-D point list (or the plane-space curve made from it) was made with.
ZJHOST_API int list_count(tag_t list);
}  // namespace zjhost::evc
// Conic kinds of the old conic evaluator (the curve's subtype for conics, type 6).
inline constexpr int kOldConicEllipse = 2;
inline constexpr int kOldConicParabola = 3;
inline constexpr int kOldConicHyperbola = 4;
// Evaluator record of an old arc (e0509) or conic (e0609): the kind (arc 1, or a conic
// kind), centre, axes and values. Points: arc and ellipse centre + a cos t x + b sin t
// y; parabola centre + t²/a x + t y; hyperbola centre + a/cos t x + b tan t y.
struct OLD_CONIC_EVAL {
  int kind = 0;
  double centre[3] = {0.0, 0.0, 0.0};
  double x[3] = {1.0, 0.0, 0.0};
  double y[3] = {0.0, 1.0, 0.0};
  double a = 0.0;
  double b = 0.0;
};
// A line's end points; an arc's angle range; a conic's parameter range (es0610 and
// es0611 alike); a plane's frame scale.
ZJHOST_API void es0310(const tag_t* line, double p0[3], double p1[3]);
ZJHOST_API void es0511(const tag_t* arc, double* t0, double* t1);
ZJHOST_API void es0610(const tag_t* conic, double range[2]);
ZJHOST_API void es0611(const tag_t* conic, double range[2]);
ZJHOST_API void es2218(const tag_t* plane, double* scale);
// Arc and conic evaluators: load the record, then point and tangent (derivative in t).
ZJHOST_API void e0509(const tag_t* arc, OLD_CONIC_EVAL* record);
ZJHOST_API void e0500(const OLD_CONIC_EVAL* record, const double* t, double point[3]);
ZJHOST_API void e0501(const OLD_CONIC_EVAL* record, const double* t, double tangent[3]);
ZJHOST_API void e0609(const tag_t* conic, OLD_CONIC_EVAL* record);
ZJHOST_API void e0600(const OLD_CONIC_EVAL* record, const double* t, double point[3]);
ZJHOST_API void e0601(const OLD_CONIC_EVAL* record, const double* t, double tangent[3]);
// crvdat_x: the loaded type-8 curve (e0809) or B-curve (e0909): int words at byte
// 1304 the list count, 1308 the defining-point count, 1316 the last knot span, 1320
// the knot span before the first, 1324 the list count less one.
inline constexpr std::size_t kCrvdatBytes = 1400;
inline constexpr std::size_t kCrvdatListCount = 1304;
inline constexpr std::size_t kCrvdatPointCount = 1308;
inline constexpr std::size_t kCrvdatLastSpan = 1316;
inline constexpr std::size_t kCrvdatFirstSpan = 1320;
inline constexpr std::size_t kCrvdatBcurveCount = 1324;
ZJHOST_API void e0809(const tag_t* curve);
// (es0810 gives defining point i of a type-8 curve: see above.)
// A B-curve loaded into crvdat_x (words 1316, 1320 and 1324 from its knots: span i
// runs from knot i - 1 to knot i, 1-based, over the spans of non-zero length).
ZJHOST_API void e0909(const tag_t* curve);
// The inflection parameters of the loaded B-curve in the plane of `matrix` through
// `origin`, into the work file: its first word their count, then the parameters
// ascending (on the knot range normalised to [0, 1]); at most `capacity` of them.
ZJHOST_API void e0915(const int* file, const double matrix[9], const double origin[3], const int* capacity,
                      double* work);
// Knot span i of the loaded B-curve: *usable 1 and its normalised range when it has
// one of non-zero length, else 0.
ZJHOST_API void e0921(const int* i, double range[2], int* usable);
// Point and tangent (derivative in the normalised parameter) of the loaded B-curve.
ZJHOST_API void e0918(const double* t, double point[3], double tangent[3]);
// A cubic Bézier span (four homogeneous poles) at w in [0, 1]: Cartesian point and
// derivative in w.
ZJHOST_API void h0908(const double poles[16], const double* w, double point[3], double derivative[3]);
// 2-D point lists: a new list in the part of the curve given (its count word kept
// with it), an entry appended, a list that made no curve deleted.
ZJHOST_API void es0700(const tag_t* curve, const int* count, tag_t* list);
ZJHOST_API void es0701(const tag_t* list, const double* t, const double point[2], const double span[2]);
ZJHOST_API void es0709(const tag_t* list);
// The plane-space curve of a list: a new entity (type 7, subtype 2) in the old curve's
// part with a copy of the list's entries, its range and the count word (recorded).
ZJHOST_API void es7200(const tag_t* curve, const double range[2], const tag_t* list, const double range2[2],
                       const int* zero, tag_t* new_curve);
// The (u_min, u_max, v_min, v_max) box of a list's points.
ZJHOST_API void k7291(const tag_t* list, const double range[2], double box[4]);
// The span point of the quadratic span from p0 with tangent t0 to p1 with tangent t1:
// the span's point at its middle, (p0 + 2c + p1)/4 with c where the tangents meet (the
// middle of p0 and p1 when they do not).
ZJHOST_API void h07600(const double p0[2], const double t0[2], const double p1[2], const double t1[2], double span[2]);
// c0·a + c1·b + c2·c (2-D); the unit vector of a 2-D vector (zero stays zero).
ZJHOST_API void h0720(const double coefficients[3], const double a[2], const double b[2], const double c[2],
                      double out[2]);
ZJHOST_API void vunt2(const double v[2], double unit[2]);
// The class of two tangents: 2 parallel and alike (within 1e-9), 1 turning less than
// a right angle, 3 otherwise (a zero or not finite tangent too). J/R: an int queued
// under "h082" answers instead.
ZJHOST_API int h082(const double t0[2], const double t1[2]);
// 1 when two 2-D points lie within the tolerance of each other (h202 the span test,
// h204 the deviation test), else 0.
ZJHOST_API int h202(const double a[2], const double b[2], const double* tolerance);
ZJHOST_API int h204(const double a[2], const double b[2], const double* tolerance);
// The unit direction of the quadratic span p0, control c, p2 at w; the foot of a
// point on it (w in [0, 1]) and the foot.
ZJHOST_API void h0701(const double p0[2], const double c[2], const double p2[2], const double* w, double dir[2]);
ZJHOST_API void h0740(const double p0[2], const double c[2], const double p2[2], const double point[2], double* w,
                      double foot[2]);
// Where t lies against a range: 3 strictly inside (by more than 1e-9), 2 on an end, 1
// outside.
ZJHOST_API int h804(const double* t, const double range[2]);
// Splines (B-curves, type 9): prototype, defining data and validation
// ---------------------------------------------------------------------------
// The defining data of a spline as the host hands it out (BC_read_df_data_internal,
// freed with BCDF_free_structure): its points (three doubles each) and its slopes
// (three doubles each), each slope with its type (0 automatic) and the 0-based index
// of the point it belongs to. `auto_slopes` (three doubles per point) is the stand-in's
// answer of BCDF_CALC_auto_slope.
struct BCDF_s {
  int num_points = 0;
  int num_slopes = 0;
  double* points = nullptr;
  double* slopes = nullptr;
  int* slope_types = nullptr;
  int* slope_points = nullptr;
  double* auto_slopes = nullptr;
};
// The prototype entity of a spline (the spline itself unless a test set another).
ZJHOST_API tag_t BC_ask_spline_proto_eid(tag_t spline);
// 0 nothing to do, 2 incomplete, any other answer: defining data in the old form.
ZJHOST_API int BC_is_defining_data_complete(tag_t prototype);
// Delete the defining data's dimensions / the defining data (the spline stays).
ZJHOST_API void df_delete_dims(tag_t prototype);
ZJHOST_API void BC_delete_df_data(tag_t prototype);
// The three kind words of a spline.
ZJHOST_API void es0911(const tag_t* spline, int kinds[3]);
// Appends defining data: `count` entries of one int, three doubles and one more int.
ZJHOST_API void es0928s(const tag_t* prototype, const int* count, const int* ints, const double* reals,
                        const int* flags);
// Null when the spline has no defining data; storage it cannot take raises the storage
// error SM_ERROR_NO_MEMORY.
ZJHOST_API BCDF_s* BC_read_df_data_internal(tag_t prototype);
ZJHOST_API void BCDF_free_structure(BCDF_s* df);
// The slope index of the point's slope, -1 when it has none.
ZJHOST_API int BCDF_slope_at_point(const BCDF_s* df, int point);
ZJHOST_API void BCDF_copy_single_3d_slope(const BCDF_s* df, int slope, double out[3]);
ZJHOST_API void BCDF_CALC_auto_slope(const BCDF_s* df, int point, double out[3]);
// The structure's own arrays, writable in place.
ZJHOST_API int* BCDF_return_slope_type_array(BCDF_s* df);
ZJHOST_API double* BCDF_return_slope_array(BCDF_s* df);
// The point index of every slope: a new array from the storage manager (SM_free).
ZJHOST_API int* BCDF_create_slope_pos_array(const BCDF_s* df);
// 0 good, 1 bad data (*code set), 2 invalid.
ZJHOST_API int BC_validate_bcurve_entity(tag_t prototype, int* code);
// The host's message of a curve error code (kept by the host; never null).
ZJHOST_API const char* CRV_ERRORS_return_error_msg(int code);

// The old defining-point record of a spline (complex record of code 855458): its
// point and, in `value`, its int word. Its record holds the three reals, then the int.
namespace Orv {
class ZJHOST_API BC_old_point_record : public RM_complex_record {
 public:
  ~BC_old_point_record() override;
  double point[3] = {0.0, 0.0, 0.0};
};
}  // namespace Orv

namespace zjhost::spline {
// What the stand-in knows of a spline, keyed by its prototype.
struct Spline {
  tag_t prototype = NULL_TAG;  // null: the spline itself
  int completeness = 0;        // BC_is_defining_data_complete
  int validation = 0;          // BC_validate_bcurve_entity
  int error_code = 0;          // its code for answer 1
  int kinds[3] = {0, 0, 0};    // es0911
  bool has_defining_data = true;
  std::vector<double> points, slopes, auto_slopes;  // three per point / slope / point
  std::vector<int> slope_types, slope_points;
  bool dims_deleted = false, data_deleted = false;
};
// One es0928s call as it was made.
struct Appended {
  int count;
  std::vector<int> ints;
  std::vector<double> reals;
  std::vector<int> flags;
};
ZJHOST_API void set_spline(tag_t spline, const Spline& data);
// The state of the spline with this prototype (null when unknown).
ZJHOST_API Spline* find(tag_t prototype);
ZJHOST_API const std::vector<Appended>& appended(tag_t prototype);
ZJHOST_API void set_error_message(int code, const std::string& text);
// Defining-data structures handed out and not yet freed.
ZJHOST_API int live_structures();
}  // namespace zjhost::spline

// ---------------------------------------------------------------------------
// Plane distance of the boundary conversion
// ---------------------------------------------------------------------------
// The distance of the plane through `plane_point` with normal `normal` from `point`
// (its absolute value) and its sense: 1 when the point lies on the normal's side or on
// the plane, -1 otherwise. A zero normal gives 0 and sense 1.
ZJHOST_API void h6381(const double point[3], const double plane_point[3], const double normal[3], double* distance,
                      int* sense);
