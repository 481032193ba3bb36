// The region grid of a planar-milling operation. The cells are the faces of the
// operation's kind-2 CAM geometry; the walk finds for each face the edge that meets
// its neighbour, so how its parameters lie in the grid, and writes one record per
// cell to the host's region work unit:
//
//   3 ints   surface: evaluator, face tag, remap flag
//   4 reals  parameter box (u min, u max, v min, v max)
//   4 ints   orientation (own corners at grid corners 1 and 2)
//   1 int    edge bits (bit k set while own edge k is inside the region)
//   4 reals  region limits (u min, v min, u max, v max)
//   1 int    number of item boxes on the face (-1 none found)
//   40 reals up to ten item boxes
//
// Then the region's boundary edges are marked, its limits moved to the start and end
// points, and the start cell and parameters worked out from the start-corner code.
#include "cam_records/plm_region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cam_records/mgeom_item.h"
#include "support/support.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/fem.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"

namespace {

namespace mg = varnel::cam::mgeom;

// Work-unit description and record layout.
constexpr int kUnit = 2;
constexpr int kUnitKind = 42;
// The sum of the int fields in the layout above: 3 + 4 + 1 + 1. It must change together with the
// reads, writes and skips of a record.
constexpr int kRecordInts = 9;
// 4 box reals, 4 limits and 40 reals of item boxes, which is kMaxBoxes times 4.
constexpr int kRecordReals = 48;
constexpr int kMaxBoxes = 10;
// Bits 1 to 4 set, 2 + 4 + 8 + 16; bit 0 is unused because edges are numbered from 1.
constexpr int kAllEdgeBits = 30;
constexpr const char* kWorkFile = "SREIDF";

// Block offsets.
constexpr std::size_t kBoundaryType = 272, kCornerCode = 276, kStartCell = 280, kEndCell = 288, kGridCounts = 296;
constexpr std::size_t kStepTolerance = 72, kScallop = 80, kEndPoint = 88, kStartPoint = 104;
// These offsets belong to `plmt`, whereas the step tolerance and the points above belong to
// `plmp`, so the repeated 72 and 88 do not clash.
constexpr std::size_t kFoundParams = 72, kCleared = 88, kFoundCell = 100, kItemCount = 108;
constexpr std::size_t kNextRecord = 2076;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
zjhost::GlobalBlock& plmp() { return blk("plmp"); }
zjhost::GlobalBlock& plmt() { return blk("plmt"); }
zjhost::GlobalBlock& mscom1() { return blk("mscom1"); }

// The walk's state for one region.
struct Walk {
  int a = 1, b = 1;
  int count_a = 0;  // P, the first grid count
  // The previous cell is the one the current face is compared with: the left neighbour during a
  // row, or the cell of the row before once load_previous has replaced it.
  int prev_surface[3] = {}, cur_surface[3] = {};
  double prev_box[4] = {}, cur_box[4] = {};
  int prev_orient[4] = {}, cur_orient[4] = {};
  int status = 2;  // 1 searching, 2 found
  // The steps along the first and second grid direction. The first is settled at cell (2, 1) and
  // the second at the start of row 2, and later cells reuse them.
  int dir_a[2] = {0, 0}, dir_b[2] = {0, 0};
};

// What one setup holds open: the work unit and the work file, each closed once.
struct Region {
  int unit = kUnit;
  bool unit_open = false;
  int file = 0;
  bool file_open = false;
  Walk walk;

  void close_file() {
    if (!file_open) return;
    // Cleared before the host call, so that a close that fails by exception is not tried again by
    // the destructor.
    file_open = false;
    wf130(&file);
  }
  void close_unit() {
    if (!unit_open) return;
    unit_open = false;
    fm02(&unit);
  }
  Region() = default;
  // A copy would hold the same open unit and file and close them a second time.
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  // Takes effect when setup leaves early or by exception; after a normal end both flags are
  // already false and nothing is closed here.
  ~Region() {
    if (file_open) varnel::clean_up("wf130", [this] { close_file(); });
    if (unit_open) varnel::clean_up("fm02", [this] { close_unit(); });
  }
};

constexpr int kPairsAtSecondCell[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
// Corners of a parameter box as (u, v), with 0 for the minimum and 1 for the maximum, in order
// round the box.
constexpr int kCornerPairs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// ---------------------------------------------------------------------------
// Work-unit records
// ---------------------------------------------------------------------------
int record_of(const int position[2], int count_a) {
  // Positions and records count from 1 and the first index runs fastest: with three cells in the
  // first direction, position (2, 2) is record 5.
  return (position[1] - 1) * count_a + position[0];
}

void seek(int record) {
  const int unit = mscom1().get_int(0);
  fm06(&unit, &record);
}
void skip_ints(int n) {
  const int unit = mscom1().get_int(0);
  fm31(&unit, &n);
}
void skip_reals(int n) {
  const int unit = mscom1().get_int(0);
  fm32(&unit, &n);
}
void put_ints(int n, const int* v) {
  const int unit = mscom1().get_int(0);
  fm21(&unit, &n, v);
}
void put_reals(int n, const double* v) {
  const int unit = mscom1().get_int(0);
  fm22(&unit, &n, v);
}
void get_ints(int n, int* v) {
  const int unit = mscom1().get_int(0);
  fm11(&unit, &n, v);
}
void get_reals(int n, double* v) {
  const int unit = mscom1().get_int(0);
  fm12(&unit, &n, v);
}

struct Cell {
  int surface[3] = {};
  double box[4] = {};
  int orientation[4] = {};
  int bits = 0;
  double limits[4] = {};
};

int grid_count_a() { return mscom1().get_int(2068); }

// The fields are read one after another from the start of the record, so the order must be that of
// the layout. The item boxes at the end are not read. `mscom1` 2068 must already hold the first
// grid count.
Cell read_cell(const int position[2]) {
  Cell c;
  seek(record_of(position, grid_count_a()));
  get_ints(3, c.surface);
  get_reals(4, c.box);
  get_ints(4, c.orientation);
  get_ints(1, &c.bits);
  get_reals(4, c.limits);
  return c;
}

void write_bits_and_limits(const int position[2], int bits, const double limits[4]) {
  seek(record_of(position, grid_count_a()));
  // The skips step over the surface, box and orientation so that they stay as the walk wrote them;
  // their counts must match the layout.
  skip_ints(3);
  skip_reals(4);
  skip_ints(4);
  put_ints(1, &bits);
  put_reals(4, limits);
}

void write_orientation(int record, const int orientation[4]) {
  seek(record);
  skip_ints(3);
  skip_reals(4);
  put_ints(4, orientation);
}

void read_orientation(int record, int orientation[4]) {
  seek(record);
  skip_ints(3);
  skip_reals(4);
  get_ints(4, orientation);
}

// ---------------------------------------------------------------------------
// Points of cells
// ---------------------------------------------------------------------------
double distance(const double p[3], const double q[3]) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// The parameters of a corner pair in a parameter box.
void corner_params(const double box[4], const int corner[2], double uv[2]) {
  // The box is ordered u min, u max, v min, v max, so corner (1, 0) takes elements 1 and 2.
  uv[0] = box[corner[0] != 0 ? 1 : 0];
  uv[1] = box[corner[1] != 0 ? 3 : 2];
}

void surface_point(const int surface[3], const double uv[2], double p[3]) { remap_ftn_eval_surface_pt(surface, uv, p); }

void corner_point(const int surface[3], const double box[4], const int corner[2], double p[3]) {
  double uv[2];
  corner_params(box, corner, uv);
  surface_point(surface, uv, p);
}

// The point a fraction f of the way from uv0 to uv1.
void point_between(const int surface[3], const double uv0[2], const double uv1[2], double f, double uv[2],
                   double p[3]) {
  uv[0] = uv0[0] + f * (uv1[0] - uv0[0]);
  uv[1] = uv0[1] + f * (uv1[1] - uv0[1]);
  surface_point(surface, uv, p);
}

// The golden-section test of one edge against the other: C on the first surface at
// 0.382 of the way from a0 to a1, the search along the second from b0 to b1. True
// when the two edges lie together within t.
bool edges_meet(const int s_first[3], const double a0[2], const double a1[2], const int s_second[3],
                const double b0[2], const double b1[2], double t) {
  // The callers pass edges that run in opposite senses, a0 lying at b1. The fixed point C at 0.382
  // from a0 is therefore first compared with the point at 0.618 from b0, its likely counterpart.
  double uv[2], c[3], m_uv[2], m[3];
  point_between(s_first, a0, a1, 0.382, uv, c);
  point_between(s_second, b0, b1, 0.618, m_uv, m);
  double d = distance(c, m);
  if (d <= t) return true;
  // The bracket of the search. Point m lies between the ends with e1 on the longer side, so a
  // trial 0.382 of the way from m to e1 keeps the golden proportions.
  double e1[2] = {b0[0], b0[1]}, e2[2] = {b1[0], b1[1]};
  for (int trial = 1; trial <= 15; ++trial) {
    double t_uv[2], tp[3];
    point_between(s_second, m_uv, e1, 0.382, t_uv, tp);
    const double dt = distance(c, tp), s = distance(tp, m);
    // Gives up early, from the sixth trial on, when the points have drawn too close together for
    // the excess distance to vanish. With d - t = 0.01 the limit is about 0.00236, so a spacing of
    // 0.001 ends the search.
    if (trial >= 6 && s < 0.236076 * (d - t)) return false;
    if (dt >= d) {
      // The trial was no better, so the nearest point lies on the other side of it. The trial
      // becomes an end, and the ends change roles to keep the longer side at e1.
      e1[0] = e2[0];
      e1[1] = e2[1];
      e2[0] = t_uv[0];
      e2[1] = t_uv[1];
    } else if (dt > t) {
      // The trial was better and becomes the new middle, while the old middle closes the bracket;
      // e1 stays on the longer side.
      e2[0] = m_uv[0];
      e2[1] = m_uv[1];
      m_uv[0] = t_uv[0];
      m_uv[1] = t_uv[1];
      std::copy(tp, tp + 3, m);
      d = dt;
    } else {
      return true;
    }
  }
  return false;
}

// The block's real is treated as a squared tolerance and the result is at least 0.01: 0.0004 gives
// 0.02, and 0.00001 gives 0.01. A negative value counts as 0 before the root is taken.
double acom_tolerance() { return std::max(std::sqrt(std::max(0.0, blk("acom").get_real(1176))), 0.01); }

}  // namespace

// ---------------------------------------------------------------------------
// Pairs and orientations
// ---------------------------------------------------------------------------
void int_pair_complement(const int in[2], int out[2]) {
  // Both inputs are read before the output is written, so the two arrays may be the same. Applied
  // to a corner it gives the diagonally opposite one.
  const int a = in[0], b = in[1];
  out[0] = 1 - a;
  out[1] = 1 - b;
}

// Sorts component by component: (3, 1) and (1, 4) become (1, 1) and (3, 4), the low and high cells
// of the region.
void int_pair_min_max(int a[2], int b[2]) {
  for (int k = 0; k < 2; ++k) {
    const int lo = std::min(a[k], b[k]), hi = std::max(a[k], b[k]);
    a[k] = lo;
    b[k] = hi;
  }
}

// Gives the corner pairs of the edge a cell shares with its neighbour in the given direction.
// Orientation {0, 0, 1, 0} with direction (1, 0) gives {1, 0, 1, 1}, the u max edge from v min to
// v max. The result is assembled apart and copied at the end, so it may be the same array as the
// input.
void plm_rotate_pairs(const int direction[2], const int pairs[4], int result[4]) {
  const int x[2] = {pairs[0], pairs[1]}, y[2] = {pairs[2], pairs[3]};
  int cx[2], cy[2];
  int_pair_complement(x, cx);
  int_pair_complement(y, cy);
  const int* first = nullptr;
  const int* second = nullptr;
  if (direction[0] == 0 && direction[1] == -1) {
    first = x, second = y;
  } else if (direction[0] == 0 && direction[1] == 1) {
    first = cx, second = cy;
  } else if (direction[0] == 1 && direction[1] == 0) {
    first = y, second = cx;
  } else if (direction[0] == -1 && direction[1] == 0) {
    first = cy, second = x;
  } else {
    // A direction that is not a unit step leaves the result as the caller had it.
    return;
  }
  const int r[4] = {first[0], first[1], second[0], second[1]};
  std::copy(r, r + 4, result);
}

// Translates a grid edge (1 low a, 2 low b, 3 high a, 4 high b) into the face's own edge (1 u min,
// 2 v min, 3 u max, 4 v max). For orientation {0, 0, 1, 0} the two numberings agree.
void plm_cell_edge_number(const int orientation[4], const int* grid_edge, int* result) {
  static constexpr int kFH[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
  const int g = std::clamp(*grid_edge, 1, 4) - 1;
  const int f = kFH[g][0], h = kFH[g][1];
  const int b = orientation[0], e = orientation[1], c = orientation[2], d = orientation[3];
  // For a proper orientation one of r and s is 0 and the other 1 or -1. The final formula turns r
  // = -1 or 1 into 1 or 3, and s = -1 or 1 into 2 or 4. Grid edge 2 with {0, 0, 1, 0} gives r = 0
  // and s = -1, hence edge 2.
  const int r = (1 - b - c) * f + (c - b) * h;
  const int s = (d - e) * h + (1 - e - d) * f;
  *result = r * (2 * r + 1) + s * (3 * s + 1);
}

// ---------------------------------------------------------------------------
// Points on surfaces
// ---------------------------------------------------------------------------
void cam_surface_point_iteration(const int* evaluator, const double* surface_data, double uv[2],
                                 const double target[3], int* status, double point[3], double du[3], double dv[3],
                                 double normal[3]) {
  (void)surface_data;
  *status = 1;
  const int mode = 7;
  double out[12];
  int error = 0;
  // The search moves this copy, and the caller's parameters change on the way out.
  double at[2] = {uv[0], uv[1]};
  auto take = [&] {
    std::copy(out, out + 3, point);
    std::copy(out + 3, out + 6, du);
    std::copy(out + 6, out + 9, dv);
    std::copy(out + 9, out + 12, normal);
  };
  evfse(evaluator, &mode, at, out, &error);
  take();
  const double exact = 1e-07;
  auto done = [&] {
    uv[0] = at[0];
    uv[1] = at[1];
    *status = 1;
  };
  // The second pass carries on from where the first stopped, with a threshold ten times looser, so
  // a slow search still has a chance to end with status 1.
  for (const double threshold : {1e-05, 0.0001}) {
    for (int iteration = 0; iteration < 30; ++iteration) {
      if (h806(point, target, &exact) != 0) return done();
      const double before = distance(point, target);
      // Improves u and v in turn. The v step uses the derivative at the point the u step has just
      // reached, because take() refreshes dv.
      for (int along = 0; along < 2; ++along) {
        const double* d = along == 0 ? du : dv;
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // A vanishing derivative, as at a pole, would mean a division by zero; that parameter is
        // left alone for this round.
        if (dd <= 0.0) continue;
        // The remaining offset projected on the derivative: with d = (2, 0, 0) and an offset of
        // (1, 0, 0) the step is 0.5.
        double step = ((target[0] - point[0]) * d[0] + (target[1] - point[1]) * d[1] + (target[2] - point[2]) * d[2]) / dd;
        const double from = distance(point, target);
        // Halves the step until the surface evaluates without error and the point is no farther
        // away than before. If no trial passes, the parameter keeps its value, so the distance
        // does not grow.
        for (int halving = 0; halving < 30 && step != 0.0; ++halving) {
          double trial[2] = {at[0], at[1]}, t_out[12];
          trial[along] += step;
          int t_error = 0;
          evfse(evaluator, &mode, trial, t_out, &t_error);
          if (t_error == 0 && distance(t_out, target) <= from) {
            at[0] = trial[0];
            at[1] = trial[1];
            std::copy(t_out, t_out + 12, out);
            take();
            break;
          }
          step /= 2.0;
        }
        if (h806(point, target, &exact) != 0) return done();
      }
      const double now = distance(point, target);
      // Little progress is accepted as an answer when the remaining offset is nearly parallel to
      // the normal, for then the point is the foot of the perpendicular. A target off the surface
      // therefore also ends with status 1.
      if (before - now < threshold * before) {
        const double off[3] = {target[0] - point[0], target[1] - point[1], target[2] - point[2]};
        const double len = std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
        const double cosine = len > 0.0 ? (off[0] * normal[0] + off[1] * normal[1] + off[2] * normal[2]) / len : 1.0;
        if (1.0 - std::fabs(cosine) < threshold) return done();
      }
    }
  }
  uv[0] = at[0];
  uv[1] = at[1];
  *status = 2;
}

namespace {

// ---------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------
// Searches the current face for the edge that meets the previous face across the
// step D; on a match the current orientation follows and the status is 2.
void plm_match_edge(Walk& w, const int d[2]) {
  // Set first, so that leaving without a match, at whatever point, reads as not found.
  w.status = 1;
  int ab[4] = {0, 0, 0, 0};
  // The edge of the previous face that should be shared; its ends are x1 and x2 in space.
  plm_rotate_pairs(d, w.prev_orient, ab);
  const int a_corner[2] = {ab[0], ab[1]}, b_corner[2] = {ab[2], ab[3]};
  double a_uv[2], b_uv[2], x1[3], x2[3];
  corner_params(w.prev_box, a_corner, a_uv);
  corner_params(w.prev_box, b_corner, b_uv);
  surface_point(w.prev_surface, a_uv, x1);
  surface_point(w.prev_surface, b_uv, x2);
  const double t = acom_tolerance();
  for (const auto& c : kCornerPairs) {
    double p[3];
    corner_point(w.cur_surface, w.cur_box, c, p);
    // The candidate corner must coincide with x2, the far end of the shared edge, so a matching
    // edge runs the opposite way round on this face.
    if (h306(p, x2) == 0) continue;
    int first[2] = {c[0], c[1]}, other[2] = {1 - c[0], c[1]};
    double q[3];
    corner_point(w.cur_surface, w.cur_box, other, q);
    // The edge along u has collapsed to a point, as at a pole. The search then starts from its
    // other end, which is the same point in space, and follows v from there.
    if (h306(q, p) != 0) {
      other[0] = 1 - c[0], other[1] = 1 - c[1];
      first[0] = 1 - c[0], first[1] = c[1];
      corner_point(w.cur_surface, w.cur_box, other, q);
    }
    // The edge along u does not end at x1, so the edge along v from the same corner is tried, with
    // the same care for a collapsed one.
    if (h306(q, x1) == 0) {
      first[0] = c[0], first[1] = c[1];
      other[0] = c[0], other[1] = 1 - c[1];
      corner_point(w.cur_surface, w.cur_box, other, q);
      if (h306(q, p) != 0) {
        other[0] = 1 - c[0], other[1] = 1 - c[1];
        first[0] = c[0], first[1] = 1 - c[1];
        corner_point(w.cur_surface, w.cur_box, other, q);
      }
      if (h306(q, x1) == 0) return;
    }
    double a2_uv[2], b2_uv[2];
    corner_params(w.cur_box, first, a2_uv);
    corner_params(w.cur_box, other, b2_uv);
    // Coinciding ends do not prove a shared edge, since two different curves can join them. The
    // test compares one point of its first edge with the second edge, so it is tried both ways
    // round.
    const bool match = edges_meet(w.prev_surface, a_uv, b_uv, w.cur_surface, a2_uv, b2_uv, t) ||
                       edges_meet(w.cur_surface, a2_uv, b2_uv, w.prev_surface, a_uv, b_uv, t);
    if (!match) continue;
    // Turns the matched edge back into an orientation. With both faces laid out alike and a step
    // of (1, 0), the edge is {0, 1, 0, 0} and the result {0, 0, 1, 0}, the same as the previous
    // cell. A step in the second direction needs its sign reversed for this.
    const int d2[2] = {d[0], d[0] == 0 ? -d[1] : d[1]};
    const int edge[4] = {first[0], first[1], other[0], other[1]};
    plm_rotate_pairs(d2, edge, w.cur_orient);
    w.status = 2;
    return;
  }
}

// Makes the cell at the position (from the work unit) the previous one.
void load_previous(Walk& w, int a, int b) {
  const int position[2] = {a, b};
  // The surface and box below are taken from `srfdat` after this call, so the call must come
  // first.
  m6625(position, w.prev_orient);
  const zjhost::GlobalBlock& s = blk("srfdat");
  w.prev_surface[0] = s.get_int(20888);
  w.prev_surface[1] = s.get_int(20892);
  w.prev_surface[2] = s.get_int(20896);
  for (std::size_t k = 0; k < 4; ++k) w.prev_box[k] = s.get_real(8 * k);
}

void plm_cell_surface(Walk& w, tag_t face) {
  // The cases are the first cell, the second cell of the first row, the rest of that row, the
  // first cell of a later row, and the remaining cells. The tests run from special to general, so
  // their order matters.
  const int position_case = w.a == 1 && w.b == 1 ? 1 : w.a == 2 && w.b == 1 ? 2 : w.b == 1 ? 3 : w.a == 1 ? 4 : 5;
  if (blk("acom").get_int(4904) != 1 && position_case > 1) gt201("Checking Surfaces");
  int evaluator = 0, error = 0;
  evfs71(&face, &evaluator, &error);
  w.cur_surface[0] = evaluator;
  w.cur_surface[1] = static_cast<int>(face);
  w.cur_surface[2] = remap_ftn_needed(&face);
  // A remapped surface is handled in parameters from 0 to 1 instead of the evaluator's own range.
  if (w.cur_surface[2] != 0) {
    const double unit[4] = {0.0, 1.0, 0.0, 1.0};
    std::copy(unit, unit + 4, w.cur_box);
  } else {
    evfsp(&evaluator, w.cur_box, &error);
  }
  switch (position_case) {
    case 1: {
      // A provisional orientation, since one face alone does not tell how the grid runs; the
      // second cell may turn it.
      const int first[4] = {0, 0, 1, 0};
      std::copy(first, first + 4, w.cur_orient);
      w.status = 2;
      plmt().set_int(kCleared, 0);
      break;
    }
    case 2: {
      for (const auto& pair : kPairsAtSecondCell) {
        w.dir_a[0] = pair[0];
        w.dir_a[1] = pair[1];
        plm_match_edge(w, pair);
        if (w.status == 2) break;
      }
      // A match across (1, 0) already agrees with the provisional orientation, so nothing has to
      // be turned.
      if (w.status != 2 || (w.dir_a[0] == 1 && w.dir_a[1] == 0)) break;
      int xy[4] = {0, 0, 0, 0};
      plm_rotate_pairs(w.dir_a, w.prev_orient, xy);
      const int y[2] = {xy[2], xy[3]};
      int cy[2];
      int_pair_complement(y, cy);
      // Turns the first cell until the edge that matched lies in direction (1, 0). For a match
      // across (0, 1), {0, 0, 1, 0} becomes {1, 0, 1, 1}. Its record is already written, so the
      // orientation is corrected there as well.
      const int prev[4] = {cy[0], cy[1], xy[0], xy[1]};
      std::copy(prev, prev + 4, w.prev_orient);
      write_orientation(1, w.prev_orient);
      const int negated[2] = {-w.dir_a[0], -w.dir_a[1]};
      int xy2[4] = {0, 0, 0, 0};
      plm_rotate_pairs(negated, w.cur_orient, xy2);
      const int x2[2] = {xy2[0], xy2[1]};
      int cx2[2];
      int_pair_complement(x2, cx2);
      const int cur[4] = {xy2[2], xy2[3], cx2[0], cx2[1]};
      std::copy(cur, cur + 4, w.cur_orient);
      w.dir_a[0] = 1;
      w.dir_a[1] = 0;
      break;
    }
    case 3: plm_match_edge(w, w.dir_a); break;
    case 5:
      plm_match_edge(w, w.dir_a);
      if (w.status == 2) {
        // An inner cell must also meet the cell before it in the second direction. The orientation
        // from this second match is the one that stays.
        load_previous(w, w.a, w.b - 1);
        plm_match_edge(w, w.dir_b);
      }
      break;
    default: {  // 4: the first cell of a later row
      // The walk's previous cell is still the one before the last of the row just finished, so the
      // neighbour is fetched from the work unit.
      load_previous(w, 1, w.b - 1);
      w.dir_b[0] = 0;
      w.dir_b[1] = 1;
      plm_match_edge(w, w.dir_b);
      if (w.status == 2) break;
      w.dir_b[1] = -1;
      plm_match_edge(w, w.dir_b);
      // Turning the grid over is possible at row 2 alone, when one row has been written and its
      // direction is still free.
      if (w.status != 2 || w.b != 2) break;
      // Mirrors a cell in the second grid direction: {0, 0, 1, 0} becomes {0, 1, 1, 1}.
      auto flip = [](int o[4]) {
        const int first[2] = {o[0], o[1]}, second[2] = {o[2], o[3]};
        int cf[2], cs[2];
        int_pair_complement(first, cf);
        int_pair_complement(second, cs);
        o[0] = cs[0], o[1] = cs[1], o[2] = cf[0], o[3] = cf[1];
      };
      for (int a = 1; a <= w.count_a; ++a) {
        int o[4];
        read_orientation(a, o);
        flip(o);
        write_orientation(a, o);
      }
      // The current cell was matched against the row before it was turned, so it is turned too,
      // and later rows then search in direction (0, 1).
      flip(w.cur_orient);
      w.dir_b[1] = 1;
      break;
    }
  }
}

// Writes the current cell and steps on; false when the cell found no neighbour.
bool write_cell(Walk& w) {
  if (w.status == 1) return false;
  const int position[2] = {w.a, w.b};
  seek(record_of(position, w.count_a));
  put_ints(3, w.cur_surface);
  put_reals(4, w.cur_box);
  put_ints(4, w.cur_orient);
  // The edge bits and limits are passed over here; they are filled in once the whole grid is
  // known.
  skip_ints(1);
  skip_reals(4);
  const zjhost::GlobalBlock& g = blk("garea");
  // The count and boxes come from `garea`, so gather_boxes must have run for this face before the
  // cell is written.
  const int count = g.get_int(404);
  double boxes[4 * kMaxBoxes];
  for (std::size_t k = 0; k < 4 * kMaxBoxes; ++k) boxes[k] = g.get_real(8 * k);
  put_ints(1, &count);
  put_reals(4 * kMaxBoxes, boxes);
  if (++w.a > w.count_a) {
    // The previous cell is not updated at the end of a row, because the next row's first cell
    // loads its neighbour itself.
    w.a = 1;
    ++w.b;
  } else {
    std::copy(w.cur_surface, w.cur_surface + 3, w.prev_surface);
    std::copy(w.cur_box, w.cur_box + 4, w.prev_box);
    std::copy(w.cur_orient, w.cur_orient + 4, w.prev_orient);
  }
  const int next[2] = {w.a, w.b};
  mscom1().set_int(kNextRecord, record_of(next, w.count_a) + 1);
  return true;
}

// Gathers the boxes of the class-8 items on the face into `garea`: the first ten,
// the count -1 when none is on it.
void gather_boxes(tag_t face, int item_boxes, int box_items) {
  zjhost::GlobalBlock& g = blk("garea");
  zjhost::GlobalBlock& m = blk(mg::kBlock);
  for (std::size_t k = 0; k < 4 * kMaxBoxes; ++k) g.set_real(8 * k, 0.0);
  // A count of zero or less from the drive item is passed on unchanged, without a search.
  int count = item_boxes;
  if (item_boxes > 0) {
    count = 0;
    const int box_class = mg::kBoxItems;
    for (int k = 1; k <= box_items; ++k) {
      int error = 0;
      gmib31(&box_class, &k, &error);
      if (error != 0 || m.get_tag(mg::kEntity) != face) continue;
      if (count < kMaxBoxes)
        for (std::size_t r = 0; r < 4; ++r)
          g.set_real(8 * (4 * static_cast<std::size_t>(count) + r), m.get_real(mg::kReals + 8 * r));
      // The count stops at ten, so a face with twelve boxes stores the first ten and reports 10.
      count = std::min(count + 1, kMaxBoxes);
    }
    if (count == 0) count = -1;
  }
  g.set_int(404, count);
  g.set_int(400, std::min(count, 1));
}

void plm_region_surface_grid(Region& region) {
  zjhost::GlobalBlock& p = plmp();
  zjhost::GlobalBlock& m = blk(mg::kBlock);
  const int kind = 2;
  int error = 0, items = 0, box_items = 0;
  tag_t geometry = NULL_TAG;
  gmi136(&kind, &error, &geometry);
  if (error == 0 && geometry != NULL_TAG) {
    items = rm503(&geometry, &RM__record_type_codes[1278], nullptr);
    box_items = rm503(&geometry, &RM__record_type_codes[1298], nullptr);
  }
  // A count of 0 tells the caller that there is no usable grid. It is replaced by the real count
  // after the last cell has been written.
  plmt().set_int(kItemCount, 0);
  const int count_a = p.get_int(kGridCounts), count_b = p.get_int(kGridCounts + 4);
  if (count_a < 1 || count_b < 1) return;
  // Each cell needs one drive item, so a grid of 3 by 4 is refused unless there are 12. The
  // product is formed in 64 bits so that large counts do not overflow.
  if (static_cast<std::int64_t>(count_a) * count_b != items) return;
  Walk& w = region.walk;
  w = Walk{};
  w.count_a = count_a;
  // The mean of the two tolerances, halved first so that two past half the double range
  // give a number.
  const double tolerance = p.get_real(kScallop) / 2.0 + p.get_real(kStepTolerance) / 2.0;
  int n = 0;
  for (int i = 1; i <= count_a; ++i)
    for (int j = 1; j <= count_b; ++j) {
      ++n;
      m.set_int(mg::kItemKind, 1);
      const int item_class = mg::kDriveItems;
      gmib31(&item_class, &n, &error);
      const tag_t face = m.get_tag(mg::kEntity);
      // An item that names no face gives the grid no face to walk.
      bool unusable = error != 0 || face == NULL_TAG || RM_ask_sleep_state(face);
      if (!unusable) {
        int failed = 0;
        kfp000(&face, &tolerance, &failed);
        unusable = failed != 0;
      }
      if (unusable) {
        plmt().set_int(kItemCount, 0);
        region.close_file();
        return;
      }
      if (i == p.get_int(kStartCell) && j == p.get_int(kStartCell + 4) && m.get_int(mg::kDrive1) == 230) {
        p.set_real(kStartPoint, m.get_real(mg::kReal1));
        p.set_real(kStartPoint + 8, m.get_real(mg::kReal2));
        p.set_int(kCornerCode, m.get_int(mg::kDrive3));
      }
      if (i == p.get_int(kEndCell) && j == p.get_int(kEndCell + 4) && m.get_int(mg::kDrive2) == 230) {
        p.set_real(kEndPoint, m.get_real(mg::kReal3));
        p.set_real(kEndPoint + 8, m.get_real(mg::kReal4));
      }
      // Read before gather_boxes, whose own item reads use the same block and replace this drive
      // item's values.
      const int item_boxes = m.get_int(mg::kDrive6);
      plm_cell_surface(w, face);
      gather_boxes(face, item_boxes, box_items);
      if (!write_cell(w)) {
        plmt().set_int(kItemCount, 0);
        region.close_file();
        return;
      }
      wf225(&region.file, &face);
    }
  plmt().set_int(kItemCount, items);
  umi183(&items);
  region.close_file();
}

// ---------------------------------------------------------------------------
// Region edges and limits
// ---------------------------------------------------------------------------
void plm_write_cell_limits(const int position[2], int bits, const double in[4]) {
  // Works on a copy because periodic surfaces may need shifted limits, while the caller's values
  // stay as they are.
  double limits[4] = {in[0], in[1], in[2], in[3]};
  seek(record_of(position, grid_count_a()));
  int surface[3] = {};
  get_ints(3, surface);
  if (surface[2] == 0) {
    const tag_t face = static_cast<tag_t>(surface[1]);
    int kernel_surface = 0, periodic[2] = {0, 0};
    double period[2] = {0.0, 0.0};
    es7111(&face, &kernel_surface);
    es7114(&kernel_surface, periodic, period);
    for (int k = 0; k < 2; ++k) {
      if (periodic[k] == 0) continue;
      double& lo = limits[k];
      double& hi = limits[2 + k];
      // Moves limits into one ascending range; the small slack leaves rounding noise alone. With a
      // period of 6.283, limits of -1 and 1 become 5.283 and 7.283.
      if (lo <= -1e-05) lo += period[k];
      if (hi <= lo - 1e-05) hi += period[k];
    }
  }
  write_bits_and_limits(position, bits, limits);
}

void clear_edge_bit(int& bits, int e) {
  // Starting from 30, clearing edge 3 leaves 22. Edge numbers outside 1 to 4 change nothing.
  if (e >= 1 && e <= 4) bits &= ~(1 << e);
}

// The limit of own edge e moved to the point's u (odd e) or v (even e).
void move_limit(double limits[4], int e, const double point[2]) {
  // The limits are stored in edge order, so edge 3, u max, is element 2 and takes the point's u.
  if (e >= 1 && e <= 4) limits[e - 1] = point[(e % 2) != 0 ? 0 : 1];
}

void plm_carry_point(const int position[2], int k, const double in[2], double out[2]) {
  out[0] = in[0];
  out[1] = in[1];
  int orientation[4];
  m6625(position, orientation);
  const zjhost::GlobalBlock& s = blk("srfdat");
  const int surface[3] = {s.get_int(20888), s.get_int(20892), s.get_int(20896)};
  // Reorders the box to match the edge numbers, so that own[e - 1] is the fixed parameter of edge
  // e.
  const double own[4] = {s.get_real(0), s.get_real(16), s.get_real(8), s.get_real(24)};  // u min, v min, u max, v max
  int e = 0;
  plm_cell_edge_number(orientation, &k, &e);
  double uv[2] = {in[0], in[1]};
  // Slides the point onto the edge facing the neighbour and keeps the other parameter; that point
  // in space is then located on the next face.
  if (e >= 1 && e <= 4) uv[(e % 2) != 0 ? 0 : 1] = own[e - 1];
  double x[3];
  surface_point(surface, uv, x);
  static constexpr int kStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  // k must be 1 to 4 and the neighbour must exist. The grid-line walk calls this only while a
  // further cell remains.
  const int next[2] = {position[0] + kStep[k - 1][0], position[1] + kStep[k - 1][1]};
  int next_orientation[4];
  m6625(next, next_orientation);
  m6627(next);
  const int next_surface[3] = {s.get_int(20888), s.get_int(20892), s.get_int(20896)};
  int status = 0;
  if (next_surface[2] != 0) {
    remap_ftn_em76c(next_surface, x, out);
    remap_ftn_em70a(next_surface, x, out, &status);
  } else {
    int error = 0;
    // Supplies the starting parameters that the iteration below refines in place.
    em76c(&next_surface[0], x, out, &error);
    double box[4] = {s.get_real(0), s.get_real(8), s.get_real(16), s.get_real(24)};
    double p[3], du[3], dv[3], normal[3];
    cam_surface_point_iteration(&next_surface[0], box, out, x, &status, p, du, dv, normal);
  }
}

void plm_walk_grid_line(int mode, int k, int r, int first, int last, int fixed, const double start[2]) {
  double point[2] = {start[0], start[1]};
  const int along = (k == 1 || k == 3) ? 0 : 1;
  // Gives -1 for k = 1 and 2 and +1 for k = 3 and 4; odd k walks the first index and even k the
  // second.
  const int step = 2 * (k / 2 + k % 2) - 3;
  int position[2];
  position[along] = first;
  position[1 - along] = fixed;
  Cell cell = read_cell(position);
  int e = 0;
  plm_cell_edge_number(cell.orientation, &r, &e);
  if (mode == 1) move_limit(cell.limits, e, point);
  while (step > 0 ? position[along] + step <= last : position[along] + step >= last) {
    clear_edge_bit(cell.bits, e);
    // Written before stepping on, and each cell is read afresh, because a corner cell lies on more
    // than one walk and has to gather the changes of them all.
    write_bits_and_limits(position, cell.bits, cell.limits);
    if (mode == 1) {
      double carried[2];
      plm_carry_point(position, k, point, carried);
      point[0] = carried[0];
      point[1] = carried[1];
    }
    position[along] += step;
    cell = read_cell(position);
    plm_cell_edge_number(cell.orientation, &r, &e);
    if (mode == 1) move_limit(cell.limits, e, point);
  }
  // The last cell is finished here, after the loop; when first equals last this is the one cell
  // handled.
  clear_edge_bit(cell.bits, e);
  write_bits_and_limits(position, cell.bits, cell.limits);
}

void plm_fix_inverted_limits(int first, int last, int fixed, int g) {
  int position[2];
  position[g - 1] = fixed;
  for (int v = std::min(first, last); v <= std::max(first, last); ++v) {
    position[2 - g] = v;
    Cell cell = read_cell(position);
    int e = 0;
    plm_cell_edge_number(cell.orientation, &g, &e);
    const int lo = (e % 2) != 0 ? 0 : 1;
    // Compares the limits of the direction that edge g bounds, u for an odd own edge and v for an
    // even one. The swapped pair goes through plm_write_cell_limits so that a period is applied
    // again.
    if (cell.limits[lo + 2] <= cell.limits[lo]) {
      std::swap(cell.limits[lo], cell.limits[lo + 2]);
      plm_write_cell_limits(position, cell.bits, cell.limits);
    }
  }
}

// Walks two sides from the start cell and the two opposite sides from the end cell. For start (1,
// 1) and end (3, 2), the first pass clears grid edge 2 along row 1 and grid edge 1 along column 1,
// and the second clears edge 4 along row 2 and edge 3 along column 3.
void plm_region_edges(int mode, const int s[2], const int e[2], const double start_point[2],
                      const double end_point[2]) {
  for (int i = 0; i < 2; ++i) {
    const int k = e[i] < s[i] ? i + 1 : i + 3;
    const int r = e[1 - i] < s[1 - i] ? 4 - i : 2 - i;
    plm_walk_grid_line(mode, k, r, s[i], e[i], s[1 - i], start_point);
  }
  for (int i = 0; i < 2; ++i) {
    const int k = e[i] < s[i] ? i + 3 : i + 1;
    const int r = e[1 - i] < s[1 - i] ? 2 - i : 4 - i;
    plm_walk_grid_line(mode, k, r, e[i], s[i], e[1 - i], end_point);
  }
  // In a region one cell wide the start and end points limit opposite edges of the same cells and
  // may lie the wrong way round.
  if (s[0] == e[0]) plm_fix_inverted_limits(s[1], e[1], s[0], 1);
  if (s[1] == e[1]) plm_fix_inverted_limits(s[0], e[0], s[1], 2);
}

void plm_region_lookup(const int low[2], const int high[2], int code) {
  // Two codes share each corner: 1 and 2 give 1, 3 and 4 give 2, 5 and 6 give 3, 7 and 8 give 4,
  // going round from the low cell.
  const int s = code / 2 + code % 2;
  int cell_at[2] = {low[0], low[1]};
  if (s == 2) cell_at[0] = high[0];
  if (s == 3) cell_at[0] = high[0], cell_at[1] = high[1];
  if (s == 4) cell_at[1] = high[1];
  const Cell cell = read_cell(cell_at);
  const int first[2] = {cell.orientation[0], cell.orientation[1]};
  const int second[2] = {cell.orientation[2], cell.orientation[3]};
  int corner[2] = {first[0], first[1]};
  if (s == 2) corner[0] = second[0], corner[1] = second[1];
  // The orientation stores corners 1 and 2; corners 3 and 4 lie diagonally opposite and follow by
  // complement.
  if (s == 3) int_pair_complement(first, corner);
  if (s == 4) int_pair_complement(second, corner);
  zjhost::GlobalBlock& t = plmt();
  t.set_int(kFoundCell, cell_at[0]);
  t.set_int(kFoundCell + 4, cell_at[1]);
  t.set_real(kFoundParams, corner[0] == 1 ? cell.limits[2] : cell.limits[0]);
  t.set_real(kFoundParams + 8, corner[1] == 1 ? cell.limits[3] : cell.limits[1]);
}

void plm_grid_swap_records() {
  const std::int64_t records = static_cast<std::int64_t>(mscom1().get_int(2068)) * mscom1().get_int(2072);
  for (std::int64_t n = 1; n <= records; ++n) {
    const int record = static_cast<int>(n);
    double box[4];
    seek(record);
    skip_ints(3);
    get_reals(4, box);
    const int bits = kAllEdgeBits;
    // The box has both u values first and the limits have both minimums first, hence the exchange
    // of the middle two. Each cell thus starts with its whole face as its limits.
    const double limits[4] = {box[0], box[2], box[1], box[3]};
    seek(record);
    skip_ints(3);
    skip_reals(4);
    skip_ints(4);
    put_ints(1, &bits);
    put_reals(4, limits);
  }
}

void plm_grid_cell_edges() {
  const zjhost::GlobalBlock& p = plmp();
  mscom1().set_int(2068, p.get_int(kGridCounts));
  const zjhost::GlobalBlock& s = blk("srfdat");
  for (int b = 1; b <= p.get_int(kGridCounts + 4); ++b)
    for (int a = 1; a <= p.get_int(kGridCounts); ++a) {
      const int position[2] = {a, b};
      int orientation[4], bits = 0;
      double limits[4];
      m6625(position, orientation);
      m6626(position, &bits, limits);
      const int surface[3] = {s.get_int(20888), s.get_int(20892), s.get_int(20896)};
      for (int k = 1; k <= 4; ++k) {
        // A set bit means the edge is inside the region, so just the boundary edges are drawn.
        // Cells outside the region still have all four bits set and draw nothing.
        if ((bits & (1 << k)) != 0) continue;
        const int direction = (k % 2) != 0 ? 1 : 2;
        const double value = limits[k - 1];
        // An odd edge has constant u and is drawn from v min to v max; an even edge has constant v
        // and runs over u.
        const double from = (k % 2) != 0 ? limits[1] : limits[0];
        const double to = (k % 2) != 0 ? limits[3] : limits[2];
        if (surface[2] != 0)
          remap_ftn_display_param_curve(surface, &direction, &value, &from, &to);
        else
          evdspc(&surface[0], &direction, &value, &from, &to);
      }
    }
}

bool open_unit(Region& region) {
  zjhost::GlobalBlock& m = mscom1();
  const int kind = m.get_int(4), word = m.get_int(8), ints = kRecordInts, reals = kRecordReals;
  const int description = m.get_int(2064);
  int status = 0;
  region.unit = m.get_int(0);
  fm03(&region.unit, &kind, &word, &ints, &reals, &description, &status);
  region.unit_open = status == 0;
  return region.unit_open;
}

void plm_single_cell_grid(Region& region) {
  const zjhost::GlobalBlock& p = plmp();
  if (!open_unit(region)) return;
  const int position[2] = {1, 1};
  // Listed in record order: u min, v min, u max, v max. The 0 passed for the bits makes all four
  // edges boundary edges.
  const double limits[4] = {p.get_real(0), p.get_real(32), p.get_real(8), p.get_real(40)};
  plm_write_cell_limits(position, 0, limits);
  region.close_unit();
}

bool cell_in_grid(const int cell[2], int count_a, int count_b) {
  // Also rejects a start or end cell that is still 0, which would lead to a wrong record number.
  return cell[0] >= 1 && cell[0] <= count_a && cell[1] >= 1 && cell[1] <= count_b;
}

}  // namespace

void plm_region_setup(const int* flag) {
  zjhost::GlobalBlock& p = plmp();
  zjhost::GlobalBlock& t = plmt();
  Region region;
  mscom1().set_int(0, kUnit);
  mscom1().set_int(4, kUnitKind);
  t.set_int(kItemCount, 0);
  if (!open_unit(region)) return;
  // The file's identifier stays with this setup and is not put into `mscom1` 2080: the
  // host's region routines read the work unit (`mscom1` 0 and 2068) and never the file,
  // whose face tags every cell record holds as well, and the file is closed when the
  // walk ends.
  wf101(kWorkFile, &region.file);
  region.file_open = region.file != 0;
  // The record helpers compute positions from this count, so it must be in place before the walk
  // and the later passes.
  mscom1().set_int(2068, p.get_int(kGridCounts));
  mscom1().set_int(2072, p.get_int(kGridCounts + 4));
  plm_region_surface_grid(region);
  const int type = p.get_int(kBoundaryType);
  if (type == 1 && (p.get_int(kStartCell) == 0 || p.get_int(kStartCell + 4) == 0)) t.set_int(kItemCount, 0);
  int start[2] = {p.get_int(kStartCell), p.get_int(kStartCell + 4)};
  int end[2] = {p.get_int(kEndCell), p.get_int(kEndCell + 4)};
  const int count_a = p.get_int(kGridCounts), count_b = p.get_int(kGridCounts + 4);
  if (t.get_int(kItemCount) != 0) {
    if (count_a == 1 && count_b == 1 && type == 2) {
      plm_single_cell_grid(region);
      const int two = 2;
      m6630(&two, reinterpret_cast<const double*>(blk("mscom3").data() + 21280));
      return;
    }
    if (!cell_in_grid(start, count_a, count_b) || !cell_in_grid(end, count_a, count_b)) {
      t.set_int(kItemCount, 0);
    } else {
      // Must come before the region edges are marked, since it resets the bits and limits of the
      // whole grid.
      plm_grid_swap_records();
      // Types 1 to 3 give mode 1, in which the limits move to the start and end points. Type 4
      // gives mode 2, in which edge bits alone are changed.
      const int mode = type > 2 ? type - 2 : 1;
      const double start_point[2] = {p.get_real(kStartPoint), p.get_real(kStartPoint + 8)};
      const double end_point[2] = {p.get_real(kEndPoint), p.get_real(kEndPoint + 8)};
      plm_region_edges(mode, start, end, start_point, end_point);
      // Sorted only now, because the edge walks take their directions from the original order of
      // start and end, while the lookup needs the low and high cells.
      int_pair_min_max(start, end);
      if (*flag == 0) plm_grid_cell_edges();
      plm_region_lookup(start, end, p.get_int(kCornerCode));
    }
  }
  region.close_unit();
  region.close_file();
}
