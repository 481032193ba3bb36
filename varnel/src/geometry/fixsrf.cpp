// Surface fix-ups of the oldest revisions. A part of revision 3 or older keeps its
// ruled, conical, spherical, revolved, extruded, fitted ruled, blend and curve-mesh
// surfaces in record layouts the current surface entities no longer use: each is
// replaced by a new entity of its type, completed by the host's constructor that its
// shape calls for. At every revision the defining and boundary curves that several
// surfaces share are given private copies.
#include "geometry/fixsrf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/old_curves.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/fixsrf";

// The angular spans and periods of cones, spheres and revolved surfaces are in radians and are
// compared with, or set to, these values.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// fixsrf_convert_surfaces copies the cdcom word into the acom word before it converts a surface.
constexpr std::size_t kAcomDraftingWord = 4872;
constexpr std::size_t kCdcomDraftingWord = 524;

// Record codes come in pairs for a link: kDefiningCurves sits on the surface and points to a
// curve, while the matching kDefiningUsers records sit on the curve and are counted to see how
// many surfaces use it. The two mesh codes do the same for the u and v curves of a net.
constexpr int kDefiningCurves = 67489;
constexpr int kDefiningUsers = 536938401;
constexpr int kMeshUUsers = 536938625;
constexpr int kMeshVUsers = 536938593;
constexpr int kDisplayRecord = 335234;
constexpr int kEdgeCurve = 1342775267;
constexpr int kEdgeCurveUsers = 1879646179;
constexpr int kBplaneValue = 67648;
constexpr int kBplaneMarks = 73440;
constexpr int kPointType = 2;
constexpr int kFaceType = 71;
constexpr int kBplaneType = 22;
// Compared both with the result of es0022 and with the low two bits of the type cycle's state. A
// result of 0 from es0022 is taken as no entity.
constexpr int kCondemned = 2;
constexpr int kAlive = 3;
// 12 has bits 2 and 3 set. Bit numbers count from zero, so setting bit 1 for a flagged surface
// gives 14.
constexpr int kNewSurfaceFlags = 12;
// Named constants are needed because the host's routines take their integer arguments by address.
constexpr int kOne = 1;
constexpr int kZero = 0;
constexpr double kSplineCloseDistance = 1e-4;
constexpr double kSplineCloseAngle = 1e-3;

// Records that describe the old entity itself and stay with it.
constexpr std::array<int, 14> kSurfaceKeepList = {67489, 67616, 202114912, 201590752, 202114848, 201590720, 1073807457,
                                                  67713, 67681, 201590944, 201590976, 1837282,   536944577, 663458};
// Records whose code is not listed move to the new entity, so adding or dropping a code here
// changes which entity ends up with the data. Four of these five codes are also on the surface
// list; 201588768 is not.
constexpr std::array<int, 5> kBplaneKeepList = {202114912, 1073807457, 536944577, 663458, 201588768};

// kUnit is 0 to 1 both ways, kOwn is the box stored on the old surface, and kOwnUnitU keeps the
// stored v range but sets u to 0 to 1.
enum class BoxKind { kUnit, kOwn, kOwnUnitU };

// One row per old surface type: its member, the records it no longer uses, how many
// defining curves it has, which box the new surface gets and whether its es1615 flag
// sets bit 1 of the new surface's flags word.
struct SurfaceRow {
  int type;
  void (*member)(tag_t, int, int);
  // Unused places are filled with 0. The count in n_obsolete stops the removal loop before it
  // reaches them, so the two must be changed together.
  std::array<int, 4> obsolete;
  int n_obsolete;
  // 0 for the curve mesh, whose net curves are read and checked by its own member instead of by
  // SurfaceFixup.
  int defining;
  BoxKind box;
  bool flag_bit;
};

// The row order is also the order in which fixsrf_convert_surfaces works through the types. Type
// 22, the bounded plane, has no row because bplane_convert_v5_to_v7 handles it.
const std::array<SurfaceRow, 8> kSurfaceRows = {{
    {16, fixsrf_convert_ruled, {67648, 132928, 67456, 0}, 3, 2, BoxKind::kUnit, true},
    {17, fixsrf_convert_cone, {67648, 201852672, 132928, 67456}, 4, 1, BoxKind::kOwn, true},
    {18, fixsrf_convert_sphere, {132928, 201852672, 67456, 67648}, 4, 1, BoxKind::kOwn, true},
    {19, fixsrf_convert_revolution, {67648, 132928, 201852672, 0}, 3, 1, BoxKind::kOwnUnitU, false},
    {20, fixsrf_convert_extrusion, {67648, 132928, 201852672, 0}, 3, 1, BoxKind::kOwnUnitU, false},
    {21, fixsrf_convert_fitted_ruled, {67648, 132928, 0, 0}, 2, 2, BoxKind::kUnit, false},
    {23, fixsrf_convert_blend, {67648, 132928, 0, 0}, 2, 3, BoxKind::kUnit, false},
    {24, fixsrf_convert_curve_mesh, {67648, 132928, 0, 0}, 2, 0, BoxKind::kUnit, false},
}};

// A type without a row gets the ruled row, so a caller must pass a type that the table lists.
const SurfaceRow& row_of(int type) {
  for (const SurfaceRow& r : kSurfaceRows)
    if (r.type == type) return r;
  return kSurfaceRows[0];
}

// Which of a profile's ends lie on the axis decides the new surface's u kind and its
// completion routine (full turn, partial turn; the end handed on, 0 none).
struct AxisEnds {
  int u_kind;
  void (*full)(const double*, const int*, const tag_t*);
  void (*partial)(const double*, const int*, const tag_t*);
  int end;
};
// These four adapters drop the end argument, which their host routines do not take, so that one
// table can hold them beside k72193 and k72194.
void full_both(const double* box, const int*, const tag_t* s) { k72196(box, s); }
void partial_both(const double* box, const int*, const tag_t* s) { k72195(box, s); }
void full_neither(const double* box, const int*, const tag_t* s) { k72192(box, s); }
void partial_neither(const double* box, const int*, const tag_t* s) { k72191(box, s); }
// These are indexes into kAxisEnds, so their values must follow the order of its rows.
constexpr int kBothEnds = 0, kStartEnd = 1, kEndEnd = 2, kNoEnd = 3;
// The last column names the end that is off the axis: with the start on the axis the row hands on
// 2, with the end on it 1. Both ends or neither hand on 0.
const std::array<AxisEnds, 4> kAxisEnds = {{
    {-2, full_both, partial_both, 0},
    {-3, k72194, k72193, 2},
    {-4, k72194, k72193, 1},
    {0, full_neither, partial_neither, 0},
}};
int axis_ends_row(bool start_on, bool end_on) {
  if (start_on && end_on) return kBothEnds;
  if (start_on) return kStartEnd;
  if (end_on) return kEndEnd;
  return kNoEnd;
}
void complete_by_axis_ends(const AxisEnds& row, bool full, const double box[4], tag_t surface) {
  (full ? row.full : row.partial)(box, &row.end, &surface);
}

int count_records(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

// A curve is shared when it has users beyond one surface's defining record.
bool shared_defining_curve(tag_t curve) {
  // The surface that asks accounts for one defining record, so that count must exceed 1 to mean
  // another user. A mesh record comes from a different kind of surface, so a single one is enough.
  // A curve defining two ruled surfaces counts 2 and is shared.
  return count_records(curve, kDefiningUsers) > 1 || count_records(curve, kMeshUUsers) > 0 ||
         count_records(curve, kMeshVUsers) > 0;
}

tag_t copy_curve(tag_t curve) {
  tag_t copy = NULL_TAG;
  k7410(&curve, &copy);
  return copy;
}

// Defining curve i of a surface (record i of its defining-curve links); 0 when the
// record is missing or names no entity.
tag_t defining_curve(tag_t surface, int i) {
  // Records are numbered from 1, and a number past the last is answered here without asking the
  // host for a record that does not exist.
  if (count_records(surface, kDefiningCurves) < i) return NULL_TAG;
  tag_t curve = NULL_TAG;
  rm424(&surface, &kDefiningCurves, &i, &curve);
  return curve != NULL_TAG && es0022(&curve) != 0 ? curve : NULL_TAG;
}

void log_missing_curve(tag_t surface, int index) {
  ERROR_lprintf("Surface [%u] has no defining curve %d, not converted\n", surface, index);
}

// Each component is tested on its own by eqz. Parallel, opposite and zero-length vectors all give
// true, so the result says nothing about which way the two point.
bool cross_is_zero(const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return eqz(&c[0]) != 0 && eqz(&c[1]) != 0 && eqz(&c[2]) != 0;
}

bool full_turn(const double box[4]) {
  // Elements 2 and 3 are the v range, which is the turning angle on the surfaces that ask. Where
  // the range starts does not matter: pi/2 to 5pi/2 is a full turn, 0 to pi is not.
  const double span = box[3] - box[2];
  const int mode = 0;
  return h805(&span, &kTwoPi, &mode) != 0;
}

// The common frame of every member: the rebuild flag, the old surface's sense and
// value, its obsolete records, its private defining curves, the new entity, its
// periodicity record and the replacement.
class SurfaceFixup {
 public:
  // The curves are looked up here, before a member changes the surface. A missing one is stored as
  // NULL_TAG so that curves_readable can report its position. The row is held by reference and
  // must outlive the object, which the static table does.
  SurfaceFixup(tag_t surface, const SurfaceRow& row) : surface_(surface), row_(row) {
    for (int i = 1; i <= row.defining; ++i) curves_.push_back(defining_curve(surface, i));
  }
  // Every defining curve readable; otherwise the surface stays as it is, logged.
  bool curves_readable() const {
    // Stops at the first gap and logs its number from 1. Members ask this before their first
    // change, so a refused surface is left untouched.
    for (std::size_t i = 0; i < curves_.size(); ++i)
      if (curves_[i] == NULL_TAG) {
        log_missing_curve(surface_, static_cast<int>(i) + 1);
        return false;
      }
    return true;
  }
  tag_t curve(int i) const { return curves_[static_cast<std::size_t>(i - 1)]; }
  tag_t surface() const { return surface_; }
  void set_curve(int i, tag_t curve) { curves_[static_cast<std::size_t>(i - 1)] = curve; }

  // Members call this before remove_obsolete, so the old surface is read while its records are
  // still complete. flag15_ stays 0 for rows without the flag.
  void read_common() {
    sense_ = es1618(&surface_);
    es1614(&surface_, &value_);
    if (row_.flag_bit) flag15_ = es1615(&surface_);
  }
  void remove_obsolete() {
    for (int k = 0; k < row_.n_obsolete; ++k) rm221(&surface_, &row_.obsolete[static_cast<std::size_t>(k)]);
  }
  void unshare_defining_curves() {
    for (int i = 1; i <= static_cast<int>(curves_.size()); ++i) {
      tag_t c = curve(i);
      // A curve stays in place only if it is condemned and has no other user; otherwise the
      // surface is linked to a copy. Because curves_ is updated too, a member must fetch a curve
      // again after this step before passing it to a completion routine.
      if (es0022(&c) != kCondemned || shared_defining_curve(c)) {
        tag_t copy = copy_curve(c);
        es1646(&surface_, &i, &copy);
        set_curve(i, copy);
      }
    }
  }
  tag_t create(const double box[4]) {
    int flags = kNewSurfaceFlags;
    const int bit = 1;
    // The old flag is carried over by setting bit 1 before the entity is created, since es7100
    // takes the finished flags word.
    if (row_.flag_bit && flag15_ == 1) mbtst(&flags, &bit);
    tag_t created = NULL_TAG;
    es7100(&surface_, &row_.type, box, nullptr, &sense_, &value_, &flags, &kOne, &kZero, &created);
    // Without a new entity the old one must not be condemned, so the error is raised before the
    // member reaches the replacement.
    if (created == NULL_TAG)
      ERROR_raise(kSourceFile, __LINE__, ERROR_INTERNAL_RAISED, "no replacement made for surface %u", surface_);
    return created;
  }
  static void periodicity(tag_t created, int u_kind, double u_period, int v_kind, double v_period) {
    es7104(&created, &u_kind, &u_period, &v_kind, &v_period);
  }

 private:
  tag_t surface_;
  const SurfaceRow& row_;
  std::vector<tag_t> curves_;
  int sense_ = 1;
  int value_ = 0;
  int flag15_ = 0;
  // Holds the rebuild flag for the lifetime of the fixup, so the destructor also covers the early
  // returns of the members.
  RebuildFlagBracket flag_;
};

void own_box(tag_t surface, BoxKind kind, double box[4]) {
  if (kind == BoxKind::kUnit) {
    box[0] = box[2] = 0.0;
    box[1] = box[3] = 1.0;
    return;
  }
  es1616(&surface, box);
  // A stored box of 2, 5, 0, 3 becomes 0, 1, 0, 3: u is reset while v keeps its range.
  if (kind == BoxKind::kOwnUnitU) {
    box[0] = 0.0;
    box[1] = 1.0;
  }
}

// Walks the edges of a loop from its first, each once.
template <class Visit>
void for_each_edge(tag_t first, Visit&& visit) {
  // The set ends the walk when the next-edge links lead back to an edge already visited, as they
  // do in a closed loop. The next edge is read after the visit, so a visitor must leave that link
  // intact.
  std::set<tag_t> seen;
  for (tag_t edge = first; edge != NULL_TAG && seen.insert(edge).second;) {
    visit(edge);
    tag_t next = NULL_TAG;
    es7216(&edge, &next);
    edge = next;
  }
}

void replace_entity(tag_t old_entity, tag_t new_entity, const int* keep_begin, const int* keep_end,
                    bool as_bounded_plane) {
  fixsrf_chain_entity_topology(new_entity);
  // The display words are copied one by one, numbered from 1, and the old record is then removed.
  // It is not on a keep list, so if left in place it would be moved to the new entity as well by
  // the loop below.
  if (count_records(old_entity, kDisplayRecord) > 0) {
    int words[RM_DISPLAY_WORDS];
    rm406(&old_entity, &kDisplayRecord, words);
    for (int w = 1; w <= RM_DISPLAY_WORDS; ++w) rmwdsp(&new_entity, &w, &words[w - 1]);
    rm221(&old_entity, &kDisplayRecord);
  }
  if (as_bounded_plane) RM_change_entity_class(old_entity, Orv::ES_geom_tr_bnd_planeClassId, -1, nullptr);
  RM_condemn_entity(old_entity);
  // From the last record to the first; a move takes every record of its code, so the
  // position is held to what is left.
  int n = 0;
  rm501(&old_entity, &n);
  for (int i = n; i >= 1; --i) {
    int left = 0;
    rm501(&old_entity, &left);
    if (i > left) {
      // The loop's decrement then lands on the last record left. With codes A B A C C, moving C at
      // 5 leaves three records, so position 4 is skipped and 3 comes next; moving A there leaves
      // only B, which is reached at 1.
      i = left + 1;
      continue;
    }
    int code = 0;
    rm502(&old_entity, &i, &code);
    if (std::find(keep_begin, keep_end, code) == keep_end) RM_move_records(old_entity, new_entity, code);
  }
}

// ---------------------------------------------------------------------------
// Members
// ---------------------------------------------------------------------------

}  // namespace

// Joins two curves into a ruled surface. The directions and ends are read from the old curves
// first; the completion routine gets the private copies, a direction code and the new entity.
void fixsrf_convert_ruled(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(16));
  if (!f.curves_readable()) return;
  tag_t c1 = f.curve(1), c2 = f.curve(2);
  double r1[2], r2[2], v12 = 0.0, v13 = 0.0;
  es0330(&c1, r1);
  es0330(&c2, r2);
  es1612(&surface, &v12);
  es1613(&surface, &v13);
  f.read_common();
  const int kind1 = em05(&c1), kind2 = em05(&c2);
  if (kind1 == 1) {
    double s1[3], e1[3], s2[3], e2[3];
    em20(&c1, s1, e1);
    em20(&c2, s2, e2);
    const double start[3] = {s2[0] - s1[0], s2[1] - s1[1], s2[2] - s1[2]};
    const double end[3] = {e2[0] - e1[0], e2[1] - e1[1], e2[2] - e1[2]};
    // The vectors join start to start and end to end. For lines from (0,0,0) to (1,0,0) and from
    // (1,1,0) to (0,1,0) they are (1,1,0) and (-1,1,0), which are not parallel, so the curves run
    // opposite ways. Swapping the second range makes the code below count that curve as reversed.
    if (!cross_is_zero(start, end)) std::swap(r2[0], r2[1]);
  }
  // The code packs both directions: 1 for neither reversed, 2 for the second, 3 for the first and
  // 4 for both. A range of 1 to 0 on the first curve with 0 to 1 on the second gives 3.
  int code = r2[1] < r2[0] ? 2 : 1;
  if (r1[0] > r1[1]) code += 2;
  f.remove_obsolete();
  f.unshare_defining_curves();
  double box[4];
  own_box(surface, BoxKind::kUnit, box);
  tag_t created = f.create(box);
  // Fetched again because unsharing may have put copies in place of the curves read at the top.
  c1 = f.curve(1);
  c2 = f.curve(2);
  // One closed curve is not enough: a closed curve paired with an open one is completed as open,
  // with u kind 0.
  const bool both_closed = kind1 == 2 && kind2 == 2;
  (both_closed ? k72212 : k72211)(&c1, &c2, &code, &created);
  SurfaceFixup::periodicity(created, both_closed ? 1 : 0, 1.0, 0, 1.0);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_cone(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(17));
  if (!f.curves_readable()) return;
  double box[4], half_angle = 0.0, point[3], axis[3];
  own_box(surface, BoxKind::kOwn, box);
  tag_t line = f.curve(1);
  es1713(&surface, &half_angle);
  es1712(&surface, point);
  es1711(&surface, axis);
  f.read_common();
  double start[3], end[3];
  em20(&line, start, end);
  const bool full = full_turn(box);
  // A cone compares the line's ends with its stored point, not with the whole axis. The start is
  // tested first, and the both-ends row is not used here.
  const int row = h302(start, point) != 0 ? kStartEnd : h302(end, point) != 0 ? kEndEnd : kNoEnd;
  f.remove_obsolete();
  f.unshare_defining_curves();
  tag_t created = f.create(box);
  complete_by_axis_ends(kAxisEnds[row], full, box, created);
  // v is the turning angle, so its period is a full turn even when the surface covers only part of
  // one.
  SurfaceFixup::periodicity(created, kAxisEnds[row].u_kind, 1.0, 1, kTwoPi);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_sphere(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(18));
  if (!f.curves_readable()) return;
  double box[4], limits[3], axis[3], centre[3];
  own_box(surface, BoxKind::kOwn, box);
  tag_t arc = f.curve(1);
  es1811(&surface, &limits[0]);
  es1812(&surface, &limits[1]);
  es1813(&surface, &limits[2]);
  // The sphere's axis: its direction and its centre as a cone keeps them.
  es1711(&surface, axis);
  es1712(&surface, centre);
  f.read_common();
  double start[3], end[3];
  em20(&arc, start, end);
  const bool full = full_turn(box);
  // An end counts as on the axis anywhere along the line through the centre, so a half circle from
  // pole to pole gets the both-ends row.
  const int row = axis_ends_row(h310(start, centre, axis) != 0, h310(end, centre, axis) != 0);
  f.remove_obsolete();
  f.unshare_defining_curves();
  tag_t created = f.create(box);
  // The sphere sets u kind -2 with period pi whichever ends lie on the axis; the row decides only
  // its completion routine. Unlike in the other members, this comes before the completion.
  SurfaceFixup::periodicity(created, -2, kPi, 1, kTwoPi);
  complete_by_axis_ends(kAxisEnds[row], full, box, created);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_revolution(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(19));
  if (!f.curves_readable()) return;
  double box[4], axis[3], point[3];
  own_box(surface, BoxKind::kOwnUnitU, box);
  tag_t profile = f.curve(1);
  es1911(&surface, axis);
  es1912(&surface, point);
  f.read_common();
  const bool full = full_turn(box);
  const bool closed = em05(&profile) == 2;
  int row = kNoEnd;
  // A closed profile has no ends to compare with the axis, so the row is neither looked up nor
  // used for it.
  if (!closed) {
    double start[3], end[3];
    em20(&profile, start, end);
    row = axis_ends_row(h310(start, point, axis) != 0, h310(end, point, axis) != 0);
  }
  f.remove_obsolete();
  f.unshare_defining_curves();
  tag_t created = f.create(box);
  int u_kind = 1;
  if (closed) {
    // A closed profile turned fully round gets no completion call; its periodicity in both
    // directions is set below.
    if (!full) k72197(box, &created);
  } else {
    u_kind = kAxisEnds[row].u_kind;
    complete_by_axis_ends(kAxisEnds[row], full, box, created);
  }
  SurfaceFixup::periodicity(created, u_kind, 1.0, 1, kTwoPi);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_extrusion(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(20));
  if (!f.curves_readable()) return;
  double box[4], vector[3];
  own_box(surface, BoxKind::kOwnUnitU, box);
  es2011(&surface, vector);
  f.read_common();
  tag_t profile = f.curve(1);
  const bool closed = em05(&profile) == 2;
  f.remove_obsolete();
  f.unshare_defining_curves();
  tag_t created = f.create(box);
  // The completion routine takes the curve itself, so it must be the private copy and not the
  // profile read before unsharing.
  profile = f.curve(1);
  (closed ? k72202 : k72201)(&profile, box, vector, &created);
  // The v period is the length of the stored range though v is marked as kind 0: a range of 2 to 7
  // gives 5.
  SurfaceFixup::periodicity(created, closed ? 1 : 0, 1.0, 0, box[3] - box[2]);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_fitted_ruled(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(21));
  if (!f.curves_readable()) return;
  int code = 1;
  es1617(&surface, &code);
  f.read_common();
  tag_t c1 = f.curve(1), c2 = f.curve(2);
  // The first defining entity may be a point instead of a curve. It is then not asked for its kind
  // by em05, and the surface narrows to that point at one side.
  const bool point_start = es0001(&c1) == kPointType;
  const bool closed1 = !point_start && em05(&c1) == 2;
  const bool closed2 = em05(&c2) == 2;
  f.remove_obsolete();
  f.unshare_defining_curves();
  double box[4];
  own_box(surface, BoxKind::kUnit, box);
  tag_t created = f.create(box);
  c1 = f.curve(1);
  c2 = f.curve(2);
  int u_kind = 0, v_kind = 0;
  double u_period = 0.0, v_period = 0.0;
  if (point_start) {
    v_kind = 3;
    v_period = 1.0;
    // With a point at the start, the second curve alone decides whether u is periodic, and the
    // closed case hands on that curve without the point.
    if (closed2) {
      u_kind = 1;
      u_period = 1.0;
      k72215(&c2, &code, &created);
    } else {
      k72214(&c1, &c2, &code, &created);
    }
  } else if (closed1 && closed2) {
    u_kind = 1;
    u_period = 1.0;
    k72212(&c1, &c2, &code, &created);
  } else {
    k72211(&c1, &c2, &code, &created);
  }
  SurfaceFixup::periodicity(created, u_kind, u_period, v_kind, v_period);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_blend(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(23));
  if (!f.curves_readable()) return;
  double values[2] = {0.0, 0.0};
  es2311(&surface, &values[0]);
  es2312(&surface, &values[1]);
  // Done on the original curves before the type test and the copying, so both work on the closed
  // form. Other users of a shared curve see the change as well.
  for (int i = 1; i <= 3; ++i) fixsrf_close_spline(f.curve(i));
  f.read_common();
  tag_t c1 = f.curve(1);
  const int mode = 0;
  // Periodic needs both conditions: the two values read from the surface agree and the first curve
  // is of type 2.
  const bool periodic = h805(&values[0], &values[1], &mode) != 0 && es0002(&c1) == 2;
  f.remove_obsolete();
  f.unshare_defining_curves();
  double box[4];
  own_box(surface, BoxKind::kUnit, box);
  tag_t created = f.create(box);
  c1 = f.curve(1);
  (periodic ? k72231 : k72232)(&c1, &created);
  SurfaceFixup::periodicity(created, periodic ? 1 : 0, periodic ? 1.0 : 0.0, 0, 0.0);
  fixsrf_replace_surface_entity(surface, created);
}

namespace {

// One edge of a curve mesh's boundary loop: a copy of a net curve on a side of the
// unit square, run the other way round when the mesh's derivative there is negative.
struct MeshSide {
  double from[2];
  double to[2];
  int sense;
};
// The order is first u curve, last v curve, last u curve, first v curve, and the arrays in
// fixsrf_convert_curve_mesh follow it. The last two lines run against the loop, hence sense -1, so
// the edges go from (0,0) to (1,0), (1,1), (0,1) and back.
constexpr std::array<MeshSide, 4> kMeshSides = {{
    {{0.0, 0.0}, {1.0, 0.0}, 1},
    {{1.0, 0.0}, {1.0, 1.0}, 1},
    {{0.0, 1.0}, {1.0, 1.0}, -1},
    {{0.0, 0.0}, {0.0, 1.0}, -1},
}};

tag_t mesh_edge(tag_t curve, const MeshSide& side, bool reversed) {
  tag_t line = NULL_TAG, edge = NULL_TAG;
  // Line and sense are flipped together, so the edge still runs the same way round the loop. The
  // third side, from (0,1) to (1,1) with sense -1, becomes (1,1) to (0,1) with sense 1.
  int sense = reversed ? -side.sense : side.sense;
  if (reversed)
    es07l(side.to, side.from, &line);
  else
    es07l(side.from, side.to, &line);
  es7200(&curve, &line, &sense, &edge);
  return edge;
}

bool net_curve_shared(tag_t curve, bool u_curve) {
  if (es0022(&curve) != kCondemned) return true;
  // The mesh itself accounts for one record of its own direction, so only a second one means
  // sharing, while a record of the other direction or a defining record is enough on its own.
  const int own = u_curve ? kMeshUUsers : kMeshVUsers, other = u_curve ? kMeshVUsers : kMeshUUsers;
  return count_records(curve, kDefiningUsers) > 0 || count_records(curve, own) > 1 || count_records(curve, other) > 0;
}

}  // namespace

// Rebuilds a net of curves: it gives shared net curves private copies, builds a boundary loop of
// four edges on the unit square and carries the net's parameters over to the new entity.
void fixsrf_convert_curve_mesh(tag_t surface, int current_revision, int revision) {
  (void)current_revision;
  if (revision >= 4) return;
  SurfaceFixup f(surface, row_of(24));
  const int nu = es2430(&surface), nv = es2431(&surface);
  // A negative count becomes an empty list, which is then refused below like a count of zero.
  std::vector<tag_t> u(static_cast<std::size_t>(std::max(nu, 0))), v(static_cast<std::size_t>(std::max(nv, 0)));
  for (int i = 1; i <= nu; ++i) u[static_cast<std::size_t>(i - 1)] = es2411(&surface, &i);
  for (int j = 1; j <= nv; ++j) v[static_cast<std::size_t>(j - 1)] = es2412(&surface, &j);
  // A net needs a curve on each side; a curve that is missing keeps the surface as it is.
  if (u.empty() || v.empty()) {
    log_missing_curve(surface, u.empty() ? 1 : nu + 1);
    return;
  }
  for (int k = 1; k <= nu + nv; ++k) {
    // One number runs over both lists, the v curves following the u curves. With three u curves, 5
    // is the second v curve, and the log gives the same number.
    const tag_t c = k <= nu ? u[static_cast<std::size_t>(k - 1)] : v[static_cast<std::size_t>(k - nu - 1)];
    if (c == NULL_TAG || es0022(&c) == 0) {
      log_missing_curve(surface, k);
      return;
    }
  }
  f.read_common();
  // The outer curves are remembered as originals. The lists are not updated when the net gets its
  // copies, so the boundary is copied from these.
  const tag_t first_u = u.front(), last_u = u.back(), first_v = v.front(), last_v = v.back();
  f.remove_obsolete();
  for (int i = 1; i <= nu; ++i) {
    const tag_t c = u[static_cast<std::size_t>(i - 1)];
    if (!net_curve_shared(c, true)) continue;
    tag_t copy = copy_curve(c);
    es2426(&surface, &i, &copy);
  }
  for (int j = 1; j <= nv; ++j) {
    const tag_t c = v[static_cast<std::size_t>(j - 1)];
    if (!net_curve_shared(c, false)) continue;
    tag_t copy = copy_curve(c);
    es2427(&surface, &j, &copy);
  }
  double box[4];
  own_box(surface, BoxKind::kUnit, box);
  tag_t created = f.create(box);
  // The edges get curves of their own, separate from those of the net, so an edge and the net do
  // not share one.
  const std::array<tag_t, 4> sides = {copy_curve(first_u), copy_curve(last_v), copy_curve(last_u), copy_curve(first_v)};
  double du_first = 0.0, dv_first = 0.0, du_last = 0.0, dv_last = 0.0;
  es2417(&surface, &kOne, &kOne, &du_first);
  es2418(&surface, &kOne, &kOne, &dv_first);
  es2417(&surface, &nu, &nv, &du_last);
  es2418(&surface, &nu, &nv, &dv_last);
  // The derivatives are taken at the first and last corners of the net, one for each side in the
  // order of kMeshSides. The old surface still has to hold its net data here, so this comes before
  // the replacement.
  const std::array<bool, 4> reversed = {du_first < 0.0, dv_last < 0.0, du_last < 0.0, dv_first < 0.0};
  std::array<tag_t, 4> edges{};
  for (std::size_t k = 0; k < 4; ++k) edges[k] = mesh_edge(sides[k], kMeshSides[k], reversed[k]);
  // Links each edge to the following one, and the fourth back to the first, so that the single
  // loop attached next is closed.
  for (std::size_t k = 0; k < 4; ++k) es7206(&edges[k], &edges[(k + 1) % 4]);
  es7102(&created, &kOne, &edges[0]);
  double u0 = 0.0, v0 = 0.0;
  es2414(&surface, &kOne, &u0);
  for (int i = 1; i <= nu; ++i) {
    double p = 0.0;
    es2414(&surface, &i, &p);
    // Parameters are shifted to start at 0 and keep their spacing: 2.0, 2.5, 4.0 becomes 0, 0.5,
    // 2.0. The v parameters below are treated alike.
    p -= u0;
    es2429(&created, &i, &p);
  }
  es2413(&surface, &kOne, &v0);
  for (int j = 1; j <= nv; ++j) {
    double p = 0.0;
    es2413(&surface, &j, &p);
    p -= v0;
    es2428(&created, &j, &p);
  }
  SurfaceFixup::periodicity(created, 0, 1.0, 0, 1.0);
  fixsrf_replace_surface_entity(surface, created);
}

void fixsrf_convert_surface(tag_t surface, int type, int current_revision, int revision) {
  row_of(type).member(surface, current_revision, revision);
}

void fixsrf_close_spline(tag_t curve) {
  if (es0002(&curve) != 1) return;
  const int n = es0830(&curve);
  // A spline of one defining point has no ends to close.
  if (n < 2) return;
  double t_first = 0.0, t_last = 0.0, p_first[3], p_last[3], d_first[3], d_last[3];
  es0810(&curve, &kOne, &t_first, p_first, d_first);
  es0810(&curve, &n, &t_last, p_last, d_last);
  // Both position and tangent must agree before the class changes; ends that merely meet at a
  // corner leave the spline open.
  if (h806(p_first, p_last, &kSplineCloseDistance) == 0) return;
  double a[3] = {d_first[0], d_first[1], d_first[2]}, b[3] = {d_last[0], d_last[1], d_last[2]};
  vunt3(a);
  vunt3(b);
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  // The tangents are unit vectors here, so the product is their cosine. Opposite tangents give -1
  // and are refused, not just those at an angle.
  if (std::fabs(dot - 1.0) > kSplineCloseAngle) return;
  RM_change_entity_class(curve, Orv::ES_geom_tr_spline_closedClassId, -1, nullptr);
  // The last point takes the position and derivative of the first but keeps its own parameter,
  // which removes the small gap that the tolerances allowed.
  es0820(&curve, &n, &t_last, p_first, d_first);
}

void fixsrf_chain_entity_topology(tag_t entity) {
  RM_put_on_type_chain(entity);
  // Both loop kinds are walked. An edge's partner is chained along with it if it has one.
  for (int kind = 1; kind <= 2; ++kind) {
    const int loops = es7130(&entity, &kind);
    for (int i = 1; i <= loops; ++i) {
      for_each_edge(es7112(&entity, &kind, &i), [](tag_t edge) {
        RM_put_on_type_chain(edge);
        if (tag_t partner = es7212(&edge); partner != NULL_TAG) RM_put_on_type_chain(partner);
      });
    }
  }
}

void fixsrf_replace_surface_entity(tag_t old_entity, tag_t new_entity) {
  replace_entity(old_entity, new_entity, kSurfaceKeepList.data(), kSurfaceKeepList.data() + kSurfaceKeepList.size(),
                 false);
}

// Unlike a replaced surface, the old plane is given another class before it is condemned, and it
// keeps a different set of records.
void fixsrf_replace_by_bounded_plane(tag_t old_entity, tag_t new_entity) {
  replace_entity(old_entity, new_entity, kBplaneKeepList.data(), kBplaneKeepList.data() + kBplaneKeepList.size(), true);
}

void bplane_convert_v5_to_v7(tag_t plane, tag_t unused, int* version, tag_t* new_plane) {
  (void)unused;
  *new_plane = NULL_TAG;
  // The output is already cleared, so a caller can tell a plane outside versions 5 to 7, which is
  // left unchanged, by the empty result.
  if (*version < 5 || *version > 7) return;
  RebuildFlagBracket flag;
  double box[4], matrix[9];
  es7153(&plane, box);
  es7141(&plane, matrix);
  int value = 0;
  if (count_records(plane, kBplaneValue) > 0) rm402(&plane, &kBplaneValue, &kOne, &kOne, &value);
  // A plane that lost its flags record (or part of it) has none set.
  int flag1 = 0, flag3 = 0, face_int = 0;
  // The flags are read only from a record of at least four entries; a shorter one leaves all three
  // values at 0.
  if (RM_ask_record_length(plane, varnel::geo::kFaceFlagsCode, 1) >= 4) {
    flag1 = es_ask_face_flag_1(&plane);
    flag3 = es_ask_face_flag_3(&plane);
    es_ask_face_int(&plane, &face_int);
  }
  int translucency = es1611(&plane);
  int flags = 0;
  const int bit0 = 0, bit2 = 2;
  // The two flags go to separate bits of the new word: the first alone gives 1, the third alone 4,
  // both 5.
  if (flag1 == 1) mbtst(&flags, &bit0);
  if (flag3 == 1) mbtst(&flags, &bit2);
  tag_t created = NULL_TAG;
  es7100(&plane, &kBplaneType, box, matrix, &kOne, &value, &flags, &translucency, &face_int, &created);
  if (created == NULL_TAG)
    ERROR_raise(kSourceFile, __LINE__, ERROR_INTERNAL_RAISED, "no replacement made for bounded plane %u", plane);
  // Their values were read above. None of these codes is on the keep list, so without this removal
  // the old records would move to the new plane.
  for (int code : {kBplaneValue, varnel::geo::kFaceFlagsCode, kBplaneMarks}) rm221(&plane, &code);
  const int rounds = es_count_bplane_loops(&plane);
  for (int round = 1; round <= rounds; ++round) {
    tag_t loop = NULL_TAG;
    // Asks for loop 1 in every round because the link is removed at the end of each, while the
    // edge lookup goes on counting. With three loops, rounds 1, 2 and 3 all take the first
    // remaining loop.
    es_ask_bplane_loop(&plane, &kOne, &loop);
    if (loop != NULL_TAG) {
      tag_t edge = es7138(&plane, &round);
      const int members = es_count_loop_members(&loop);
      for (int m = 1; m <= members; ++m) {
        tag_t member = NULL_TAG;
        rm424(&loop, &varnel::geo::kLoopMemberCode, &kOne, &member);
        if (edge != NULL_TAG) {
          es7204(&edge, &member);
          // No step is taken after the last member. If the edges run out early, the remaining
          // members are still unlinked so that the loop is emptied.
          if (m < members) {
            tag_t next = NULL_TAG;
            es7216(&edge, &next);
            edge = next;
          }
        }
        rm310(&loop, &varnel::geo::kLoopMemberCode, &kOne);
      }
      RM_condemn_entity(loop);
    }
    // Removed even when the record names no loop; otherwise the next round would read the same
    // record again.
    rm310(&plane, &varnel::geo::kBplaneLoopCode, &kOne);
  }
  fixsrf_replace_by_bounded_plane(plane, created);
  *new_plane = created;
}

// ---------------------------------------------------------------------------
// Steps of fixsrf
// ---------------------------------------------------------------------------

void fixsrf_convert_surfaces(int* current_part_revision, int* revision) {
  // Newer parts need no conversion. The members test the revision too, as they can be called on
  // their own.
  if (*revision >= 4) return;
  zjhost::block("acom")->set_int(kAcomDraftingWord, zjhost::block("cdcom")->get_int(kCdcomDraftingWord));
  for (const SurfaceRow& row : kSurfaceRows) {
    // The entities of the type as they are before any is replaced: a replacement is
    // of the same type and must not be converted again. The cycle also hands out
    // condemned surfaces; they are left alone, since converting one would give a
    // deleted surface a live replacement that takes its records.
    std::vector<tag_t> surfaces;
    int state = 0;
    tag_t s = NULL_TAG;
    for (rm610(&row.type, &s, &state); s != NULL_TAG; rm611(&s, &state))
      if ((state & 3) != kCondemned) surfaces.push_back(s);
    for (tag_t surface : surfaces) fixsrf_convert_surface(surface, row.type, *current_part_revision, *revision);
  }
}

void fixsrf_unshare_defining_curves() {
  // These are the types that hold their curves in defining-curve records. The curve mesh uses
  // separate u and v records and follows below.
  for (int type : {16, 17, 18, 19, 20, 21, 23}) {
    int state = 0;
    tag_t s = NULL_TAG;
    for (rm610(&type, &s, &state); s != NULL_TAG; rm611(&s, &state)) {
      const int n = count_records(s, kDefiningCurves);
      for (int i = 1; i <= n; ++i) {
        tag_t curve = NULL_TAG;
        rm424(&s, &kDefiningCurves, &i, &curve);
        // Unlike during conversion, a live curve with a single user stays where it is; only
        // sharing leads to a copy.
        if (curve == NULL_TAG || !shared_defining_curve(curve)) continue;
        tag_t copy = copy_curve(curve);
        es1646(&s, &i, &copy);
      }
    }
  }
  const int mesh = 24;
  const int u_code = 67713, v_code = 67681;
  int state = 0;
  tag_t s = NULL_TAG;
  for (rm610(&mesh, &s, &state); s != NULL_TAG; rm611(&s, &state)) {
    const int nu = count_records(s, u_code);
    for (int i = 1; i <= nu; ++i) {
      tag_t curve = NULL_TAG;
      rm424(&s, &u_code, &i, &curve);
      if (curve == NULL_TAG) continue;
      // The first u curve is also copied when it is alive, even without another user. The v curves
      // have no such case.
      if ((i == 1 && es0022(&curve) == kAlive) || count_records(curve, kMeshUUsers) > 1 ||
          count_records(curve, kMeshVUsers) > 0) {
        tag_t copy = copy_curve(curve);
        es2426(&s, &i, &copy);
      }
    }
    const int nv = count_records(s, v_code);
    for (int j = 1; j <= nv; ++j) {
      tag_t curve = NULL_TAG;
      rm424(&s, &v_code, &j, &curve);
      if (curve == NULL_TAG) continue;
      // The limits are mirrored from the u loop: one v record is the mesh's own, so a second is
      // needed, while a single u record already means sharing.
      if (count_records(curve, kMeshUUsers) > 0 || count_records(curve, kMeshVUsers) > 1) {
        tag_t copy = copy_curve(curve);
        es2427(&s, &j, &copy);
      }
    }
  }
}

void fixsrf_unshare_boundary_curves() {
  int state = 0;
  tag_t face = NULL_TAG;
  for (rm610(&kFaceType, &face, &state); face != NULL_TAG; rm611(&face, &state)) {
    const int subtype = es0002(&face);
    // Only faces of blends and curve meshes are looked at, as the test further down covers just
    // these two types.
    if (subtype != 23 && subtype != 24) continue;
    const int all = 3;
    const int loops = es7130(&face, &all);
    for (int i = 1; i <= loops; ++i) {
      for_each_edge(es7138(&face, &i), [subtype](tag_t edge) {
        // A return inside the visitor skips this edge only; the walk goes on with the next.
        if (count_records(edge, kEdgeCurve) < 1) return;
        tag_t curve = NULL_TAG;
        rm407(&edge, &kEdgeCurve, &kOne, &kOne, &curve);
        if (curve == NULL_TAG) return;
        // The test depends on the face: a blend looks for defining users of the edge's curve, a
        // mesh for net users. An edge's curve that defines no such surface is left in place.
        const bool used = subtype == 23
                              ? count_records(curve, kDefiningUsers) > 0
                              : count_records(curve, kMeshUUsers) > 0 || count_records(curve, kMeshVUsers) > 0;
        if (!used) return;
        tag_t copy = copy_curve(curve);
        // The edge is pointed at the copy while the surface definition keeps the original, so a
        // later change to one does not reach the other.
        rm417(&edge, &kEdgeCurve, &kEdgeCurveUsers, &kOne, &kOne, &copy);
      });
    }
  }
}
