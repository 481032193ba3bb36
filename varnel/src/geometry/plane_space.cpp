// Boundary curves of a bounded plane in plane space: the mapper table by curve
// type, the seven mappers that sample a curve adaptively into a 2-D point list in
// the new plane's frame, and the reduction of such a list to as few quadratic spans
// as the tolerance allows.
#include "geometry/plane_space.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
using varnel::geo::kMaxPlaneSpans;

constexpr double kFullTurn = 6.283185307179586;
constexpr double kArcShrink = 0.66;
constexpr double kConicShrink = 0.5;
// A step that shrinks below this share of the curve's range, or has shrunk this
// often, is taken as it is: a test that never passes ends there.
constexpr double kStepFloor = 1e-12;
constexpr int kMaxShrinks = 60;
// A conic whose spans are taken at the floor this often cannot be sampled.
constexpr int kMaxForcedSpans = 64;
constexpr int kExactMode = 0;
constexpr int kMaxInflections = 64;
// Tangent directions of a span from its start point, span point and end point.
constexpr double kStartTangent[3] = {-1.5, 2.0, -0.5};
constexpr double kEndTangent[3] = {0.5, -2.0, 1.5};
const char kWorkFileName[] = "FILE  ";

bool finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The new plane's frame: a model point P maps to ((x - xO)/s, (y - yO)/s, z/s) with
// (x, y, z) = M P and (xO, yO, zO) = M O; a tangent maps by M alone.
class PlaneFrame {
 public:
  PlaneFrame(const double transform[9], const double origin[3], double scale) : m_(transform), s_(scale) {
    h100(m_, origin, o_);
  }
  bool usable() const { return finite(m_, 9) && finite(o_, 3) && std::isfinite(s_) && s_ > 0.0; }
  void point(const double p[3], double out[3]) const {
    double x[3];
    h100(m_, p, x);
    out[0] = (x[0] - o_[0]) / s_;
    out[1] = (x[1] - o_[1]) / s_;
    out[2] = x[2] / s_;
  }
  void tangent(const double t[3], double out[3]) const { h100(m_, t, out); }
  // A plane point (u, v, w) back to model space through the inverse matrix.
  void model(const double u[3], double out[3]) const {
    double inverse[9];
    h110(m_, inverse);
    const double x[3] = {u[0] * s_ + o_[0], u[1] * s_ + o_[1], u[2] * s_};
    h100(inverse, x, out);
  }
  double scale() const { return s_; }

 private:
  const double* m_;
  double o_[3] = {0.0, 0.0, 0.0};
  double s_;
};

// A point of a curve in plane coordinates with its tangent.
struct Sample {
  double p[3] = {0.0, 0.0, 0.0};
  double t[3] = {0.0, 0.0, 0.0};
  bool usable() const { return finite(p, 3) && finite(t, 3); }
};
using Evaluator = std::function<Sample(double)>;

Sample mapped(const PlaneFrame& frame, const double p[3], const double t[3]) {
  Sample s;
  frame.point(p, s.p);
  frame.tangent(t, s.t);
  return s;
}

// Points and tangents of an arc or conic through its evaluator record, in the frame.
using ConicRoutine = void (*)(const OLD_CONIC_EVAL*, const double*, double*);
Evaluator conic_evaluator(const PlaneFrame& frame, const OLD_CONIC_EVAL& record, ConicRoutine point,
                          ConicRoutine tangent) {
  return [&frame, &record, point, tangent](double t) {
    double p[3], d[3];
    point(&record, &t, p);
    tangent(&record, &t, d);
    return mapped(frame, p, d);
  };
}

// The 2-D point list of one curve, deleted when it made no curve or an error passes.
class PointList {
 public:
  PointList(const tag_t* curve, int count) { es0700(curve, &count, &tag_); }
  ~PointList() {
    if (tag_ != NULL_TAG) varnel::clean_up("es0709", [this] { es0709(&tag_); });
  }
  PointList(const PointList&) = delete;
  PointList& operator=(const PointList&) = delete;
  // False once the list would pass its limit (nothing more is appended).
  bool append(double t, const double point[3], const double span[2]) {
    if (tag_ == NULL_TAG || n_ >= kMaxPlaneSpans) {
      full_ = true;
      return false;
    }
    ++n_;
    es0701(&tag_, &t, point, span);
    return true;
  }
  bool full() const { return full_; }
  bool made() const { return tag_ != NULL_TAG && !full_ && n_ >= 2; }
  const tag_t* tag() const { return &tag_; }
  int size() const { return n_; }

 private:
  tag_t tag_ = NULL_TAG;
  int n_ = 0;
  bool full_ = false;
};

// Every mapper ends so: the list reduced, its box, and the plane-space curve made
// from it (the box first, so that an error leaves no curve behind).
void finish(const tag_t* curve, PointList& list, const double range[2], const tag_t* new_plane, const double* tolerance,
            tag_t* new_curve_out, double box_out[4]) {
  if (!list.made()) return;
  PT2D_reduce_point_list(new_plane, list.tag(), tolerance, tolerance);
  double box[4];
  k7291(list.tag(), range, box);
  const int zero = 0;
  es7200(curve, range, list.tag(), range, &zero, new_curve_out);
  if (*new_curve_out != NULL_TAG) std::copy(box, box + 4, box_out);
}

void span_point(const Sample& a, const Sample& b, double s[2]) { h07600(a.p, a.t, b.p, b.t, s); }

// Marches [a, b] of a curve in `steps` equal steps from `start` (at a), appending a
// span per step; a step whose tangents the host classes above 2 is cut at the first
// stored inflection inside it, and the rest of the step follows. Ends with `start`
// at b. False when the list is full.
bool march(PointList& list, const Evaluator& at, double a, double b, int steps, const std::vector<double>& inflections,
           Sample& start, double& ts) {
  for (int k = 1; k <= steps; ++k) {
    const double te = k == steps ? b : a + (b - a) * k / steps;
    const Sample end = at(te);
    if (h082(start.t, end.t) > 2) {
      auto cut = std::find_if(inflections.begin(), inflections.end(), [&](double t) { return t > ts && t < te; });
      if (cut != inflections.end()) {
        const Sample middle = at(*cut);
        double s[2];
        span_point(start, middle, s);
        if (!list.append(ts, start.p, s)) return false;
        start = middle;
        ts = *cut;
      }
    }
    double s[2];
    span_point(start, end, s);
    if (!list.append(ts, start.p, s)) return false;
    start = end;
    ts = te;
  }
  return true;
}

// A span point S lies on the conic where the span runs: the conic point nearest to S
// lies within the tolerance of S (S back in model space, then in the conic's own frame,
// matrix es0016), and so does the conic's point at the span's middle parameter. The
// second test keeps a span from reaching its end the other way round: on a closed
// conic the candidate that runs on to the start, or a whole turn from the start back
// to it, has its S on the conic too, but on the short way back, far from the middle
// of the part it stands for.
struct ConicTest {
  const PlaneFrame& frame;
  const OLD_CONIC_EVAL& record;
  double conic_matrix[9];
  double centre[3];
  int kind;
  double tolerance;
  bool near(const double s[2], double w, const Sample& middle) const {
    if (h204(middle.p, s, &tolerance) != 1) return false;
    const double u[3] = {s[0], s[1], w};
    double p[3], c[3], nearest[2];
    frame.model(u, p);
    h100(conic_matrix, p, c);
    conic_distance_estimate(kind, centre, record.a, record.b, 1.0, 0.0, c, nearest);
    // An estimate that finds no foot gives S back unchanged: the middle stands alone.
    if (nearest[0] == c[0] && nearest[1] == c[1]) return true;
    return h204(nearest, c, &tolerance) == 1;
  }
};

// Ellipse (normalised parameters, count 2 for a full turn) and hyperbola (raw
// parameters): each span first tries to reach the end of the range, and a rejected
// candidate halves its step.
void map_conic(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
               tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale, int kind) {
  const bool normalised = kind == kOldConicEllipse;
  double range[2];
  es0610(curve, range);
  const double t0 = range[0], t1 = range[1], length = t1 - t0;
  if (!(length > 0.0) || !std::isfinite(length)) return;
  const PlaneFrame frame(transform, origin, *scale);
  if (!frame.usable()) return;
  OLD_CONIC_EVAL record;
  e0609(curve, &record);
  ConicTest test{frame, record, {}, {}, kind, *tolerance};
  es0016(curve, test.conic_matrix);
  h100(test.conic_matrix, record.centre, test.centre);
  const Evaluator at = conic_evaluator(frame, record, e0600, e0601);
  Sample start = at(t0);
  const Sample last = at(t1);
  if (!start.usable() || !last.usable()) return;
  auto parameter = [&](double t) { return normalised ? (t - t0) / length : t; };
  PointList list(curve, normalised && length >= kFullTurn ? 2 : 1);
  double ts = t0;
  int forced = 0;
  while (h805(&ts, &t1, &kExactMode) == 0 && !list.full()) {
    double t = t1, s[2];
    Sample end = last;
    for (int shrinks = 0;; ++shrinks) {
      span_point(start, end, s);
      if (h082(start.t, end.t) <= 2 && test.near(s, start.p[2], at(0.5 * (ts + t)))) break;
      if (shrinks >= kMaxShrinks || t - ts < kStepFloor * length) {
        // Spans that keep ending at the floor cannot follow the conic: no curve.
        if (++forced > kMaxForcedSpans) return;
        break;
      }
      t = ts + kConicShrink * (t - ts);
      end = at(t);
    }
    list.append(parameter(ts), start.p, s);
    start = end;
    ts = t;
  }
  list.append(normalised ? 1.0 : t1, last.p, last.t);
  const double unit[2] = {0.0, 1.0};
  finish(curve, list, normalised ? unit : range, new_plane, tolerance, new_curve_out, box_out);
}

// A mapper by record type (and conic subtype; 0 any other).
struct MapperRow {
  int type;
  int subtype;
  BplaneMapper mapper;
};
constexpr int kAnySubtype = -1;
const MapperRow kMappers[] = {
    {4, kAnySubtype, nullptr},
    {7, kAnySubtype, nullptr},
    {5, kAnySubtype, bplane_map_arc},
    {6, kOldConicParabola, bplane_map_conic_sub3},
    {6, kOldConicHyperbola, bplane_map_conic_sub4},
    {6, kAnySubtype, bplane_map_conic_boundary},
    {8, kAnySubtype, bplane_map_type8_curve},
    {9, kAnySubtype, bplane_map_bcurve},
};

// The plane's surface data for the span test: the model-space length of an offset in
// the plane's parameters.
struct PlaneSurface {
  std::vector<double> reals = std::vector<double>(kOldFaceReals);
  std::vector<int> ints = std::vector<int>(kOldFaceInts);
  double offset(const double point[2], const double foot[2]) {
    SurfaceFoot f;
    f.u = foot[0];
    f.v = foot[1];
    double out[9];
    e8001(reals.data(), ints.data(), &f.u, &f.v, out);
    std::copy(out + 3, out + 6, f.su);
    std::copy(out + 6, out + 9, f.sv);
    return plane_offset_length(point, f);
  }
};

struct Entry {
  double t = 0.0;
  double p[2] = {0.0, 0.0};
  double s[2] = {0.0, 0.0};
};

void unit_combination(const double coefficients[3], const double a[2], const double b[2], const double c[2],
                      double out[2]) {
  double v[2];
  h0720(coefficients, a, b, c, v);
  vunt2(v, out);
}
// The control point of the quadratic span through p0, its span point s (at its
// middle) and p1.
void control_point(const double p0[2], const double s[2], const double p1[2], double c[2]) {
  for (int k = 0; k < 2; ++k) c[k] = 2.0 * s[k] - 0.5 * (p0[k] + p1[k]);
}
double dot2(const double a[2], const double b[2]) { return a[0] * b[0] + a[1] * b[1]; }
}  // namespace

// ---------------------------------------------------------------------------
// The mapper table
// ---------------------------------------------------------------------------
void CURVE_transform_by_type(const tag_t* curve, const double transform[9], const double* tolerance,
                             const tag_t* new_plane, tag_t* new_curve_out, double box_out[4]) {
  *new_curve_out = NULL_TAG;
  std::fill(box_out, box_out + 4, 0.0);
  double origin[3], scale = 1.0;
  es2217(new_plane, origin);
  es2218(new_plane, &scale);
  const int type = es0001(curve);
  BplaneMapper mapper = bplane_map_line;
  for (const MapperRow& row : kMappers) {
    if (row.type != type) continue;
    if (row.subtype != kAnySubtype && row.subtype != es0002(curve)) continue;
    mapper = row.mapper;
    break;
  }
  if (mapper != nullptr) mapper(curve, transform, tolerance, new_plane, new_curve_out, box_out, origin, &scale);
}

// ---------------------------------------------------------------------------
// The mappers
// ---------------------------------------------------------------------------
void bplane_map_line(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
                     tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale) {
  double a[3], b[3];
  es0310(curve, a, b);
  const PlaneFrame frame(transform, origin, *scale);
  if (!frame.usable()) return;
  double p0[3], p1[3];
  frame.point(a, p0);
  frame.point(b, p1);
  if (!finite(p0, 3) || !finite(p1, 3)) return;
  const double d[2] = {p1[0] - p0[0], p1[1] - p0[1]};
  double s[2];
  h07600(p0, d, p1, d, s);
  PointList list(curve, 1);
  list.append(0.0, p0, s);
  list.append(1.0, p1, d);
  const double range[2] = {0.0, 1.0};
  finish(curve, list, range, new_plane, tolerance, new_curve_out, box_out);
}

void bplane_map_arc(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
                    tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale) {
  double t0 = 0.0, t1 = 0.0;
  es0511(curve, &t0, &t1);
  const double length = t1 - t0;
  // An arc of no angle range has nothing to normalise over: no curve.
  if (!(length > 0.0) || !std::isfinite(length)) return;
  const PlaneFrame frame(transform, origin, *scale);
  if (!frame.usable()) return;
  OLD_CONIC_EVAL record;
  e0509(curve, &record);
  const Evaluator at = conic_evaluator(frame, record, e0500, e0501);
  Sample start = at(t0);
  const Sample last = at(t1);
  if (!start.usable() || !last.usable()) return;
  PointList list(curve, length >= kFullTurn ? 2 : 1);
  // The first span: the whole range, shrunk until its middle lies on the span.
  double t = t1, s[2];
  Sample end = last;
  for (int shrinks = 0;; ++shrinks) {
    span_point(start, end, s);
    const Sample middle = at(0.5 * (t0 + t));
    if (h204(middle.p, s, tolerance) == 1) break;
    if (shrinks >= kMaxShrinks || t - t0 < kStepFloor * length) break;
    t = t0 + kArcShrink * (t - t0);
    end = at(t);
  }
  list.append(0.0, start.p, s);
  // The later spans take the accepted step without further tests.
  const double step = t - t0, range[2] = {t0, t1};
  double ts = t;
  start = end;
  while (h805(&ts, &t1, &kExactMode) == 0 && h804(&ts, range) == 3 && !list.full()) {
    const double te = std::min(ts + step, t1);
    end = at(te);
    span_point(start, end, s);
    list.append((ts - t0) / length, start.p, s);
    start = end;
    ts = te;
  }
  list.append(1.0, last.p, last.t);
  const double unit[2] = {0.0, 1.0};
  finish(curve, list, unit, new_plane, tolerance, new_curve_out, box_out);
}

void bplane_map_conic_boundary(const tag_t* curve, const double transform[9], const double* tolerance,
                               const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                               const double* scale) {
  map_conic(curve, transform, tolerance, new_plane, new_curve_out, box_out, origin, scale, kOldConicEllipse);
}

void bplane_map_conic_sub4(const tag_t* curve, const double transform[9], const double* tolerance,
                           const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                           const double* scale) {
  map_conic(curve, transform, tolerance, new_plane, new_curve_out, box_out, origin, scale, kOldConicHyperbola);
}

void bplane_map_conic_sub3(const tag_t* curve, const double transform[9], const double* tolerance,
                           const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                           const double* scale) {
  double range[2];
  es0611(curve, range);
  const PlaneFrame frame(transform, origin, *scale);
  if (!finite(range, 2) || !frame.usable()) return;
  OLD_CONIC_EVAL record;
  e0609(curve, &record);
  Sample ends[2];
  for (int i = 0; i < 2; ++i) {
    double p[3], d[3];
    e0600(&record, &range[i], p);
    e0601(&record, &range[i], d);
    ends[i] = mapped(frame, p, d);
    if (!ends[i].usable()) return;
  }
  double s[2];
  span_point(ends[0], ends[1], s);
  PointList list(curve, 1);
  list.append(range[0], ends[0].p, s);
  list.append(range[1], ends[1].p, ends[1].t);
  finish(curve, list, range, new_plane, tolerance, new_curve_out, box_out);
}

void bplane_map_type8_curve(const tag_t* curve, const double transform[9], const double* tolerance,
                            const tag_t* new_plane, tag_t* new_curve_out, double box_out[4], const double origin[3],
                            const double* scale) {
  e0809(curve);
  const varnel::geo::WorkFile file(kWorkFileName);
  const zjhost::GlobalBlock* data = zjhost::block("crvdat_x");
  const int count = data->get_int(kCrvdatListCount), n = data->get_int(kCrvdatPointCount);
  const PlaneFrame frame(transform, origin, *scale);
  if (n < 2 || !frame.usable()) return;
  struct Defining {
    double t;
    double p[3];
    double d[3];
  };
  std::vector<Defining> points(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    Defining& q = points[static_cast<std::size_t>(i - 1)];
    es0810(curve, &i, &q.t, q.p, q.d);
    // Points that are not finite, or parameters that go back, give no curve.
    if (!finite(&q.t, 1) || !finite(q.p, 3) || !finite(q.d, 3)) return;
    if (i > 1 && q.t < points[static_cast<std::size_t>(i - 2)].t) return;
  }
  PointList list(curve, count);
  double poles[16];
  double span_t0 = 0.0, span_dt = 1.0;
  const Evaluator at = [&](double t) {
    const double w = (t - span_t0) / span_dt;
    double p[3], d[3];
    h0908(poles, &w, p, d);
    for (double& x : d) x /= span_dt;
    return mapped(frame, p, d);
  };
  Sample start;
  double ts = points.front().t;
  bool started = false;
  for (std::size_t i = 1; i < points.size() && !list.full(); ++i) {
    const Defining& a = points[i - 1];
    const Defining& b = points[i];
    const double dt = b.t - a.t;
    // Neighbours at one parameter make no span.
    if (!(dt > 0.0)) continue;
    for (int k = 0; k < 3; ++k) {
      poles[k] = a.p[k];
      poles[4 + k] = a.p[k] + a.d[k] * dt / 3.0;
      poles[8 + k] = b.p[k] - b.d[k] * dt / 3.0;
      poles[12 + k] = b.p[k];
    }
    poles[3] = poles[7] = poles[11] = poles[15] = 1.0;
    span_t0 = a.t;
    span_dt = dt;
    double work[kMaxInflections + 1] = {};
    savcrv_load_bezier_span(4, poles, transform, origin, work);
    std::vector<double> inflections;
    const int found = std::min(varnel::saturating_int(work[0]), 4);
    for (int j = 1; j <= found; ++j) inflections.push_back((1.0 - work[j]) * a.t + work[j] * b.t);
    const int steps = bezier_step_count(4, poles, *tolerance);
    if (steps > kMaxPlaneSpans - list.size()) return;
    if (!started) {
      start = at(a.t);
      ts = a.t;
      started = true;
    }
    if (!march(list, at, a.t, b.t, steps, inflections, start, ts)) return;
  }
  if (!started) return;
  list.append(ts, start.p, start.t);
  const double range[2] = {points.front().t, points.back().t};
  finish(curve, list, range, new_plane, tolerance, new_curve_out, box_out);
}

void bplane_map_bcurve(const tag_t* curve, const double transform[9], const double* tolerance, const tag_t* new_plane,
                       tag_t* new_curve_out, double box_out[4], const double origin[3], const double* scale) {
  e0909(curve);
  const zjhost::GlobalBlock* data = zjhost::block("crvdat_x");
  const int count = data->get_int(kCrvdatBcurveCount) + 1;
  const int first = data->get_int(kCrvdatFirstSpan), last = data->get_int(kCrvdatLastSpan);
  const PlaneFrame frame(transform, origin, *scale);
  if (!frame.usable()) return;
  const varnel::geo::WorkFile file(kWorkFileName);
  double work[kMaxInflections + 1] = {};
  const int capacity = kMaxInflections;
  e0915(file.id(), transform, origin, &capacity, work);
  std::vector<double> inflections;
  const int found = std::min(std::max(varnel::saturating_int(work[0]), 0), kMaxInflections);
  for (int j = 1; j <= found; ++j) inflections.push_back(work[j]);
  const Evaluator at = [&](double t) {
    double p[3], d[3];
    e0918(&t, p, d);
    return mapped(frame, p, d);
  };
  PointList list(curve, count);
  Sample start;
  double ts = 0.0;
  bool started = false;
  for (int i = first + 2; i <= last + 1 && !list.full(); ++i) {
    double range[2];
    int usable = 0;
    e0921(&i, range, &usable);
    if (usable == 0) continue;
    const double a = std::min(std::max(range[0], 0.0), 1.0), b = std::min(std::max(range[1], 0.0), 1.0);
    if (!(b > a)) continue;
    if (!started) {
      start = at(a);
      ts = a;
      started = true;
    }
    const Sample end = at(b);
    if (!start.usable() || !end.usable()) return;
    // The span's step count from its cubic through the end points and tangents.
    double poles[16];
    double pa[3], pb[3], da[3], db[3];
    e0918(&a, pa, da);
    e0918(&b, pb, db);
    for (int k = 0; k < 3; ++k) {
      poles[k] = pa[k];
      poles[4 + k] = pa[k] + da[k] * (b - a) / 3.0;
      poles[8 + k] = pb[k] - db[k] * (b - a) / 3.0;
      poles[12 + k] = pb[k];
    }
    poles[3] = poles[7] = poles[11] = poles[15] = 1.0;
    const int steps = bezier_step_count(4, poles, *tolerance);
    if (steps > kMaxPlaneSpans - list.size()) return;
    if (!march(list, at, a, b, steps, inflections, start, ts)) return;
  }
  if (!started) return;
  list.append(ts, start.p, start.t);
  const double unit[2] = {0.0, 1.0};
  finish(curve, list, unit, new_plane, tolerance, new_curve_out, box_out);
}

// ---------------------------------------------------------------------------
// Reduction of a 2-D point list
// ---------------------------------------------------------------------------
namespace {
// The working state of one reduction: the entries (rewritten into the list at the
// end), the span start a and candidate end b (0-based here), the start tangent, the
// last accepted span point.
class Reduction {
 public:
  Reduction(const tag_t* plane, std::vector<Entry> entries, double tol_d, double tol_a)
      : e_(std::move(entries)), tol_d_(tol_d), tol_a_(tol_a) {
    e8009(plane, surface_.reals.data(), surface_.ints.data());
  }
  std::vector<Entry> run() {
    start_span(0);
    while (b_ < e_.size()) {
      const Entry& start = e_[a_];
      const Entry& before = e_[b_ - 1];
      const Entry& end = e_[b_];
      double tb[2];
      unit_combination(kEndTangent, before.p, before.s, end.p, tb);
      const int cls = h082(ts_, tb);
      if (cls <= 2) {
        double x[2];
        if (cls == 2) {
          x[0] = 0.5 * (start.p[0] + end.p[0]);
          x[1] = 0.5 * (start.p[1] + end.p[1]);
        } else {
          h07600(start.p, ts_, end.p, tb, x);
        }
        if (b_ - a_ == 2 && two_entry_test(x)) {
          e_[a_].s[0] = accepted_[0] = x[0];
          e_[a_].s[1] = accepted_[1] = x[1];
          e_.erase(e_.begin() + static_cast<std::ptrdiff_t>(a_ + 1));
          continue;
        }
        if (span_test(x)) {
          accepted_[0] = x[0];
          accepted_[1] = x[1];
          ++b_;
          continue;
        }
      }
      close_span();
      start_span(a_ + 1);
    }
    close_span();
    return std::move(e_);
  }

 private:
  void start_span(std::size_t a) {
    a_ = a;
    b_ = a + 2;
    unit_combination(kStartTangent, e_[a].p, e_[a].s, e_[a + 1].p, ts_);
    accepted_[0] = e_[a].s[0];
    accepted_[1] = e_[a].s[1];
  }
  // The accepted span runs from a to b - 1: a takes its span point, the entries
  // inside go.
  void close_span() {
    e_[a_].s[0] = accepted_[0];
    e_[a_].s[1] = accepted_[1];
    if (b_ > a_ + 2)
      e_.erase(e_.begin() + static_cast<std::ptrdiff_t>(a_ + 1), e_.begin() + static_cast<std::ptrdiff_t>(b_ - 1));
    b_ = a_ + 2;
  }
  // A candidate over two spans: the entry between them lies on it, and the
  // candidate's direction there is the list's tangent at that entry.
  bool two_entry_test(const double x[2]) {
    const Entry& start = e_[a_];
    const Entry& middle = e_[a_ + 1];
    const Entry& end = e_[b_];
    double c[2], tangent[2];
    control_point(start.p, x, end.p, c);
    unit_combination(kEndTangent, start.p, start.s, middle.p, tangent);
    const double from[5] = {start.t, start.p[0], start.p[1], c[0], c[1]};
    double parameter = middle.t, nearest[2];
    span_nearest_point(from, end.p, end.t, middle.p, &parameter, nearest);
    if (h202(nearest, middle.p, &tol_d_) != 1) return false;
    const double w = end.t > start.t ? (parameter - start.t) / (end.t - start.t) : 1.0;
    double d[2], u[2];
    h0701(start.p, c, end.p, &w, d);
    vunt2(d, u);
    const double dot = dot2(u, tangent), one = 1.0;
    return h805(&dot, &one, &kExactMode) != 0;
  }
  // Every stored point inside the candidate lies on it within the distance
  // tolerance, and its direction there agrees with the list's within the direction
  // tolerance.
  bool span_test(const double x[2]) {
    const Entry& start = e_[a_];
    const Entry& end = e_[b_];
    double c[2];
    control_point(start.p, x, end.p, c);
    auto on_span = [&](const double q[2], const double direction[2]) {
      double w = 0.0, foot[2];
      h0740(start.p, c, end.p, q, &w, foot);
      const double distance[3] = {surface_.offset(q, foot), 0.0, 0.0}, zero[3] = {0.0, 0.0, 0.0};
      if (h806(distance, zero, &tol_d_) != 1) return false;
      double d[2];
      h0701(start.p, c, end.p, &w, d);
      const double dot[3] = {dot2(d, direction), 0.0, 0.0}, one[3] = {1.0, 0.0, 0.0};
      return h806(dot, one, &tol_a_) == 1;
    };
    for (std::size_t k = b_ - 1; k >= a_; --k) {
      const Entry& q = e_[k];
      const Entry& next = e_[k + 1];
      double chord[2], along[2];
      const double diff[2] = {next.p[0] - q.p[0], next.p[1] - q.p[1]};
      vunt2(diff, chord);
      if (!on_span(q.s, chord)) return false;
      if (k == a_) break;
      unit_combination(kStartTangent, q.p, q.s, next.p, along);
      if (!on_span(q.p, along)) return false;
    }
    return true;
  }

  std::vector<Entry> e_;
  double tol_d_;
  double tol_a_;
  PlaneSurface surface_;
  std::size_t a_ = 0;
  std::size_t b_ = 2;
  double ts_[2] = {0.0, 0.0};
  double accepted_[2] = {0.0, 0.0};
};
}  // namespace

void PT2D_reduce_point_list(const tag_t* plane, const tag_t* list, const double* distance_tolerance,
                            const double* direction_tolerance) {
  int n = 0;
  es0730(list, &n);
  if (n < 3) return;
  std::vector<Entry> entries(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    double e[5];
    es0710(list, &i, e);
    Entry& q = entries[static_cast<std::size_t>(i - 1)];
    q.t = e[0];
    q.p[0] = e[1];
    q.p[1] = e[2];
    q.s[0] = e[3];
    q.s[1] = e[4];
  }
  const std::vector<Entry> reduced =
      Reduction(plane, std::move(entries), *distance_tolerance, *direction_tolerance).run();
  // The list is rewritten once the reduction is done: the kept entries in order, the
  // rest removed from the end.
  for (std::size_t i = 0; i < reduced.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    es_write_point_pair_record(list, &index, &reduced[i].t, reduced[i].p, reduced[i].s);
  }
  for (int i = n; i > static_cast<int>(reduced.size()); --i) es_delete_point_pair_record(list, &i);
}
