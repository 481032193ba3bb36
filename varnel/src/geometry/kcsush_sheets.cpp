// Helpers of the face-to-sheet conversion around the trimming of a new sheet: the
// repair of corrupt trimming, the orientation of the kernel surface, the box of an
// untrimmed sheet, the options of the trimmed sheet, the second attempt by trim
// curves, the interior point of a face, the placeholder sheet, the hatching of the
// new face and the clean-up of loop lists.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "geometry/face_param_maps.h"
#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr const char* kTrimCurvesSource = "varnel/no/ind/kcsush";
constexpr int kForeignSurfaceType = 66;
constexpr int kRevolutionType = 19;
constexpr int kMeshType = 24;
constexpr int kReplacedCode = 81280;
constexpr int kPlaceholderMark = 43;
constexpr int kTruncatedBoxCode = 201852096;
constexpr int kReparamCode = 202376768;
constexpr int kOffsetEvaluator = 65;
constexpr int kBounded1 = 13735;
constexpr int kBounded2 = 13741;
constexpr int kPeriodic = 13701;
constexpr int kPeriodicSeam = 13736;
constexpr int kPeriodicOption = 16301;
constexpr int kKeepRegionOption = 16701;
constexpr int kCheckLevel = 3;
constexpr int kFaceClass = 4000;
// The grid is built with this many lines per direction and kc_find_interior_grid_point reads
// exactly this many back, so both must use the same number.
constexpr int kGridLines = 5;
constexpr double kTwoPi = 6.283185307179586;
const int kOne = 1;

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross3(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// An entity without a record of this code leaves values untouched, so a caller can preset them and
// ignore the result, as kc_orient_kernel_surface does with its box.
bool read_reals(tag_t entity, int code, int count, double* values) {
  if (rm503(&entity, &code, nullptr) < 1) return false;
  rm403(&entity, &code, &kOne, &count, values);
  return true;
}


// The trim-grid work sets of one face, deleted on every path.
const char* const kGridSets[5] = {"INTSPU", "INTSPV", "BTFSPU", "BTFSPV", "XXCOEF"};
// A file number of 0 means not open. The sets are opened by open() and not by the constructor,
// because a destructor runs just for a fully built object: if the third open throws, the first two
// are still closed.
struct GridSets {
  int files[5] = {0, 0, 0, 0, 0};
  GridSets() = default;
  // Opened one by one, so that a failing open leaves only open sets to close.
  void open() {
    for (int k = 0; k < 5; ++k) wf101(kGridSets[k], &files[k]);
  }
  ~GridSets() {
    for (int& f : files) {
      if (f == 0) continue;
      // The slot is zeroed before the call, and the lambda works on its own copy of the number.
      const int file = std::exchange(f, 0);
      varnel::clean_up("wf131", [file] { wf131(&file); });
    }
  }
  // A copy would close the same sets a second time, hence neither copying nor assignment.
  GridSets(const GridSets&) = delete;
  GridSets& operator=(const GridSets&) = delete;
};
// The sets the grid-point search walks (those of the face being searched).
const GridSets* current_grid = nullptr;
}  // namespace

// A face passes if its extent is plausible and es7130 counts at least one loop; its inner loops
// are then moved to the period of the outer one. Otherwise the surface box is handed to es7154 in
// place of the extent and corrupt becomes 1. A face for which es7149 is not 0 is left alone.
void kc_check_face_trim(const tag_t* face, int* corrupt) {
  *corrupt = 0;
  if (es7149(face) != 0) return;
  double extent[4];
  es7153(face, extent);
  const double t = EQ_ask_number_tolerance();
  const tag_t surface = es7111(face);
  // Surfaces of this type must stay within 0 to 1 in both directions, give or take the tolerance.
  // With t = 0.001 a lower bound of -0.0005 passes, while -0.001 itself already counts as corrupt.
  bool bad = es0001(&surface) == kForeignSurfaceType &&
             (extent[0] <= -t || extent[1] >= 1.0 + t || extent[2] <= -t || extent[3] >= 1.0 + t);
  bad = bad || std::fabs(extent[1] - extent[0]) <= t || std::fabs(extent[3] - extent[2]) <= t;
  const int all_loops = 3;
  if (!bad && es7130(face, &all_loops) != 0) {
    kc_shift_inner_loops(face);
    return;
  }
  es7151(face, &kOne);
  double box[4];
  es1650(face, box);
  es7154(face, box);
  *corrupt = 1;
}

// One point of each inner loop, the start of its first edge, decides for the whole loop. The same
// shift then goes to each edge of it, which keeps the loop closed.
void kc_shift_inner_loops(const tag_t* face) {
  const tag_t surface = es7111(face);
  int u_flag = 0, v_flag = 0;
  double u_period = 0.0, v_period = 0.0;
  es7114(&surface, &u_flag, &u_period, &v_flag, &v_period);
  // Loops can differ by a period just where the surface is periodic, so at least one direction has
  // to be.
  if (u_flag != 1 && v_flag != 1) return;
  const int outer = 1, inner = 2;
  // With no outer loop, or several, there is no single reference to move the inner loops towards.
  if (es7130(face, &outer) != 1) return;
  const int inner_loops = es7130(face, &inner);
  if (inner_loops < 1) return;
  const tag_t outer_first = es7112(face, &outer, &kOne);
  for (int i = 1; i <= inner_loops; ++i) {
    const tag_t first = es7112(face, &inner, &i);
    if (first == NULL_TAG) continue;
    const tag_t curve = es7212(&first);
    double range[2], point[3];
    e0710(&curve, range);
    e0700(&curve, &range[0], point);
    int status = 0, shift_flag = 0;
    double shift[2] = {0.0, 0.0};
    es_point_in_outer_loop(point, face, &outer_first, &status, &shift_flag, shift);
    // Only a loop found inside the outer loop moves; without a shift it stays as it is.
    if (status != 1 || shift_flag != 1) continue;
    // The chain of edges ends at the first edge or at a null tag. The set also ends a chain that
    // runs into a cycle missing the first edge, and it keeps an edge from being shifted twice.
    std::set<tag_t> seen;
    for (tag_t edge = first; edge != NULL_TAG && seen.insert(edge).second;) {
      const tag_t pairs = es7212(&edge);
      if (pairs != NULL_TAG) es_translate_point_pairs(&pairs, shift);
      tag_t next = NULL_TAG;
      es7216(&edge, &next);
      if (next == first) break;
      edge = next;
    }
  }
}

// Both surfaces are evaluated at the same place, the middle of the old box and its image under the
// map, and the kernel surface is negated if the normals oppose. Comparing evaluated normals covers
// negative scales and swapped directions without cases of their own.
void kc_orient_kernel_surface(tag_t face, int kernel_surface, const KC_linear_param_map* map, int swap, int* error) {
  *error = 0;
  KC_face_param_map eval;
  e8009(&face, eval.reals, eval.ints);
  double box[4];
  es1650(&face, box);
  const tag_t surface = es7111(&face);
  // Later sources win: the reparametrised box replaces the truncated one, which replaces the one
  // from es1650. A missing record changes nothing.
  read_reals(surface, kTruncatedBoxCode, 4, box);
  read_reals(surface, kReparamCode, 4, box);
  const int word = eval.ints[kOldFaceDataWordInt];
  // The word picks one slot of the box, counted from 1: a word of 2 sets box[1], the upper u
  // bound, to zero.
  if (eval.ints[kOldFaceKindInt] == kOffsetEvaluator && word >= 1 && word <= 4) box[word - 1] = 0.0;
  const double u = 0.5 * (box[0] + box[1]), v = 0.5 * (box[2] + box[3]);
  double old_eval[9];
  e8001(eval.reals, eval.ints, &u, &v, old_eval);
  double old_normal[3];
  // The evaluation holds the point in reals 0 to 2 and the two derivatives in 3 to 5 and 6 to 8;
  // their cross product is the old normal, not scaled to unit length, since just the sign of the
  // dot product counts.
  cross3(old_eval + 3, old_eval + 6, old_normal);
  double uv[2] = {u * map->su + map->ou, v * map->sv + map->ov};
  // The map's factors belong to the old directions, so the swap has to come after the map.
  if (swap != 0) std::swap(uv[0], uv[1]);
  double kernel_eval[12];
  enpops(&kernel_surface, uv, &kOne, kernel_eval, error);
  if (*error != 0) return;
  if (dot3(old_normal, kernel_eval + 9) < 0.0) negent(&kernel_surface, error);
}

// Maps an old parameter box to kernel parameters. The box 0..1 by 0..3 with su = -2, ou = 1, sv =
// 1, ov = 0 and a swap becomes 0..3 by -1..1.
void kc_box_apply_linear_map(double* box, const KC_linear_param_map* map, int swap) {
  double u0 = box[0] * map->su + map->ou, u1 = box[1] * map->su + map->ou;
  double v0 = box[2] * map->sv + map->ov, v1 = box[3] * map->sv + map->ov;
  // A negative scale turns a range round; it is sorted again before the swap, so lower and upper
  // bounds keep their slots.
  if (u0 > u1) std::swap(u0, u1);
  if (v0 > v1) std::swap(v0, v1);
  if (swap != 0) {
    std::swap(u0, v0);
    std::swap(u1, v1);
  }
  box[0] = u0;
  box[1] = u1;
  box[2] = v0;
  box[3] = v1;
}

// The box must already be in kernel parameters, that is, after kc_box_apply_linear_map. If the
// ranges cannot be read, it stays as it is.
void kc_clamp_box_to_surface(int kernel_surface, double* box) {
  double ranges[4];
  int kinds[4], ifail = 0;
  ensupa(&kernel_surface, ranges, kinds, &ifail);
  if (ifail != 0) return;
  auto bounded = [](int kind) { return kind == kBounded1 || kind == kBounded2; };
  for (int d = 0; d < 2; ++d) {
    double& lo = box[2 * d];
    double& hi = box[2 * d + 1];
    // Each end is judged by its own kind, so a direction bounded at one end is cut at that end
    // alone.
    if (bounded(kinds[2 * d])) lo = std::max(lo, ranges[2 * d]);
    if (bounded(kinds[2 * d + 1])) hi = std::min(hi, ranges[2 * d + 1]);
    if (kinds[2 * d] == kPeriodic && kinds[2 * d + 1] == kPeriodic) {
      const double period = ranges[2 * d + 1] - ranges[2 * d];
      // A periodic range may start anywhere; just its width is limited. With a period of 6.283,
      // the range 1..8 becomes 1..7.283.
      if (hi - lo > period) hi = lo + period;
    }
  }
}

// Appends at most one option, so the caller's array needs room for one more entry. It is added
// where the kernel surface is periodic and the old one is not, or for a revolution face that
// covers a full turn.
void kc_add_periodic_trim_option(tag_t face, int kernel_surface, int* count, int* options) {
  const tag_t surface = es7111(&face);
  int u_flag = 0, v_flag = 0;
  double u_period = 0.0, v_period = 0.0;
  es7114(&surface, &u_flag, &u_period, &v_flag, &v_period);
  if (u_flag == 0 || v_flag == 0) {
    double ranges[4];
    int kinds[4], ifail = 0;
    ensupa(&kernel_surface, ranges, kinds, &ifail);
    auto periodic = [](int kind) { return kind == kPeriodic || kind == kPeriodicSeam; };
    if (ifail == 0 && ((u_flag == 0 && periodic(kinds[0])) || (v_flag == 0 && periodic(kinds[2])))) {
      options[(*count)++] = kPeriodicOption;
      return;
    }
  }
  if (es0001(&surface) == kRevolutionType && es7115(&face) == 1) {
    double extent[4];
    es7153(&face, extent);
    // The slack accepts a full turn stored with rounding: an extent of 6.283185 falls 3e-7 short
    // of two pi and still counts.
    if (extent[3] - extent[2] + 1e-6 >= kTwoPi) options[(*count)++] = kPeriodicOption;
  }
}

// Rebuilds the basis of each trimmed curve as a spline on the kernel surface and trims it to the
// same parameters. On success the caller owns the array and its curves; a kernel error gives a
// count of 0 and a null array, just as an empty list does.
void kc_make_trim_curves(int loops, int kernel_surface, int* count, int** curves) {
  *count = 0;
  *curves = nullptr;
  // Flattening the loops first gives an upper bound for the number of curves made, so one
  // allocation suffices.
  std::vector<int> all;
  for (int loop : kc_list_items(loops))
    for (int curve : kc_list_items(loop)) all.push_back(curve);
  if (all.empty()) return;
  // Storage refused is no error of the curves: the step fails rather than trim nothing.
  int* made = varnel::storage_or_raise(static_cast<int*>(SM_alloc(all.size() * sizeof(int))), kTrimCurvesSource,
                                       __LINE__, "the trimmed curves of a face");
  int n = 0;
  // Any error but a curve that is not trimmed undoes what was made.
  auto undo = [&] {
    for (int i = 0; i < n; ++i) KcKernelEntity(made[i]).reset();
    varnel::clean_up("SM_free", [made] { SM_free(made); });
  };
  try {
    for (int curve : all) {
      int basis = 0, ifail = 0;
      double t0 = 0.0, t1 = 0.0;
      outrcu(&curve, &basis, &t0, &t1, &ifail);
      // This code marks a curve that is not trimmed; it is skipped and does not fail the others.
      if (ifail == 22) continue;
      int dimension = 0, poles = 0, order = 0, periodic = 0;
      // With null arrays this call delivers just the sizes; the second call below fills the
      // buffers made from them.
      if (ifail == 0) ouspcu(&basis, &dimension, &poles, &order, &periodic, nullptr, nullptr, &ifail);
      if (ifail == 0 && (dimension < 1 || poles < 1 || order < 1)) ifail = 1;
      if (ifail != 0) {
        undo();
        return;
      }
      const std::size_t pole_count = static_cast<std::size_t>(dimension) * static_cast<std::size_t>(poles);
      // A periodic spline has one knot more than poles, any other has poles plus order: 4 poles of
      // order 4 need 8 knots, but 5 if periodic.
      const std::size_t knot_count =
          static_cast<std::size_t>(poles) + static_cast<std::size_t>(periodic != 0 ? 1 : order);
      varnel::HostArray<double> pole_values(static_cast<double*>(SM_alloc(pole_count * sizeof(double))));
      varnel::HostArray<double> knot_values(static_cast<double*>(SM_alloc(knot_count * sizeof(double))));
      if (pole_values.get() == nullptr || knot_values.get() == nullptr) {
        undo();
        varnel::no_storage(kTrimCurvesSource, __LINE__, "the spline data of a trim curve");
      }
      ouspcu(&basis, &dimension, &poles, &order, &periodic, pole_values.get(), knot_values.get(), &ifail);
      int spline = 0, trimmed = 0;
      if (ifail == 0)
        crspcu(&kernel_surface, &dimension, &poles, &order, &periodic, pole_values.get(), knot_values.get(), &spline,
               &ifail);
      if (ifail == 0) {
        crtrcu(&spline, &t0, &t1, &trimmed, &ifail);
        // The spline is not yet recorded in made, so undo would miss it.
        if (ifail != 0) KcKernelEntity(spline).reset();
      }
      if (ifail != 0) {
        undo();
        return;
      }
      made[n++] = trimmed;
    }
  } catch (...) {
    undo();
    throw;
  }
  if (n == 0) {
    varnel::clean_up("SM_free", [made] { SM_free(made); });
    return;
  }
  *count = n;
  *curves = made;
}

// Deletes the curves, then the list of each loop, then the outer list, and stops at the first
// failure. kc_list_items returns copies, so deleting entities does not disturb the loops here.
void kc_delete_curve_lists(int list) {
  for (int loop : kc_list_items(list)) {
    for (int curve : kc_list_items(loop)) {
      int ifail = 0;
      delent(&curve, &ifail);
      if (ifail != 0) return;
    }
    int ifail = 0;
    delent(&loop, &ifail);
    if (ifail != 0) return;
  }
  int ifail = 0;
  if (list != 0) delent(&list, &ifail);
}

// Same walk as kc_delete_curve_lists, but the curves themselves survive; just the lists that hold
// them go.
void kc_free_curve_lists(int list) {
  for (int loop : kc_list_items(list)) {
    int ifail = 0;
    delent(&loop, &ifail);
    if (ifail != 0) return;
  }
  int ifail = 0;
  if (list != 0) delent(&list, &ifail);
}

// Works in old surface parameters. The error stays 1 until the search finds a point, so a failed
// grid needs no extra code.
void kc_find_point_in_face(const tag_t* face, double* point, int* error) {
  *error = 1;
  GridSets sets;
  sets.open();
  const tag_t surface = es7111(face);
  double extent[4];
  es7153(face, extent);
  int grid_error = 0;
  em7105(face, &surface, extent, &kGridLines, sets.files, &grid_error);
  if (grid_error != 0) return;
  current_grid = &sets;
  // Declared after the sets and therefore destroyed before them: current_grid is cleared while the
  // sets are still open, also when the search throws.
  struct Forget {
    ~Forget() { current_grid = nullptr; }
  } forget;
  kc_find_interior_grid_point(point, error);
}

// Takes the middle between two neighbouring crossings of the first grid line that has a gap. A
// line at u = 2 with crossings at v = 1 and v = 4 gives the point (2, 2.5).
void kc_find_interior_grid_point(double* point, int* error) {
  *error = 1;
  if (current_grid == nullptr) return;
  // Per line: its crossing count, its parameter, the crossings (across the line).
  for (int direction = 0; direction < 2; ++direction) {
    const int file = current_grid->files[direction];
    const int start = 0;
    wf241(&file, &start);
    for (int line = 0; line < kGridLines; ++line) {
      int crossings = 0;
      double at = 0.0;
      wf212(&file, &kOne, &crossings);
      wf213(&file, &kOne, &at);
      // After a count outside this range the position of the next record is unknown, so the whole
      // search ends with the error still set.
      if (crossings < 0 || crossings > 10000) return;
      std::vector<double> values(static_cast<std::size_t>(crossings));
      if (crossings > 0) wf213(&file, &crossings, values.data());
      for (std::size_t k = 1; k < values.size(); ++k) {
        // Crossings that coincide or run backwards enclose no width, so the next pair is tried.
        if (values[k] <= values[k - 1]) continue;
        const double middle = 0.5 * (values[k - 1] + values[k]);
        point[direction] = at;
        point[1 - direction] = middle;
        *error = 0;
        return;
      }
    }
  }
}

// Trims the sheet in place and keeps the region around an interior point of the face. After a
// failed trim or check, *body holds a copy of the untrimmed sheet under a different tag, so the
// caller has to read it again.
void kc_trim_box_sheet(tag_t face, const KC_linear_param_map* map, int swap, int* body, int kernel_surface, int count,
                       const int* curves, int* error) {
  double p[2];
  kc_find_point_in_face(&face, p, error);
  if (*error != 0) return;
  // The point was found in old parameters and has to pass through the same map and swap as the
  // surface.
  double uv[2] = {p[0] * map->su + map->ou, p[1] * map->sv + map->ov};
  if (swap != 0) std::swap(uv[0], uv[1]);
  double xyz[3];
  const int zero = 0;
  enpops(&kernel_surface, uv, &zero, xyz, error);
  if (*error != 0) return;
  KcKernelEntity point;
  const int reals = KI_LIST_REALS, three = 3;
  crlist(&reals, point.out(), error);
  if (*error == 0) ptrlli(point.ptr(), &three, xyz, error);
  if (*error != 0) return;
  // The copy must exist before trimsh, which changes the body itself. If the trimming holds, the
  // copy goes when this object ends.
  KcKernelEntity backup;
  copyen(body, backup.out(), error);
  if (*error != 0) return;
  int ifail = 0;
  trimsh(body, &count, curves, point.ptr(), &kOne, &kKeepRegionOption, &ifail);
  if (ifail != 0) {
    KcKernelEntity trimmed{*body};
    *body = backup.release();
    *error = ifail;
    return;
  }
  int faults = 0, check_error = 0;
  KcKernelEntity fault_list;
  // A trim that reports success can still leave a faulty body, so the result is checked before it
  // is accepted.
  chcken(body, &kCheckLevel, &zero, nullptr, &faults, fault_list.out(), &check_error);
  if (check_error != 0 || faults > 0) {
    KcKernelEntity rejected{*body};
    *body = backup.release();
    *error = 999;
    return;
  }
  *error = 0;
}

// Builds a small sheet from nine points of the old surface. Each failure that returns leaves *body
// at 0.
void kc_make_placeholder_sheet(tag_t face, int* body) {
  *body = 0;
  KC_face_param_map eval;
  e8009(&face, eval.reals, eval.ints);
  double box[4];
  es1650(&face, box);
  const double du = box[1] - box[0], dv = box[3] - box[2];
  // The samples keep a tenth of the range away from the borders: a box of 0..10 gives 1, 4 and 9.
  const double us[3] = {box[0] + 0.1 * du, box[0] + 0.4 * du, box[1] - 0.1 * du};
  const double vs[3] = {box[2] + 0.1 * dv, box[2] + 0.4 * dv, box[3] - 0.1 * dv};
  double poles[36];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Four reals per pole, with v running fastest: i = 1, j = 2 starts at real 20.
      double* pole = poles + 4 * (3 * i + j);
      e8000(eval.reals, eval.ints, &us[i], &vs[j], pole);
      pole[3] = 1.0;
    }
  }
  const int three = 3;
  BSURF_DATA* data = nullptr;
  int error = 0;
  em4320(&three, &three, poles, &data, &error);
  // No storage for the poles is no storage, not a face left without a placeholder.
  if (error == SM_ERROR_NO_MEMORY) varnel::no_storage(kTrimCurvesSource, __LINE__, "the poles of a placeholder sheet");
  if (error != 0 || data == nullptr) return;
  KcKernelEntity surface;
  try {
    pxbss1(data, surface.out(), &error);
  } catch (...) {
    varnel::clean_up("ev4350", [data] { ev4350(data); });  // the error that brought us here passes
    throw;
  }
  // The data goes before the error is tested, so both outcomes release it.
  ev4350(data);
  if (error != 0) return;
  KcKernelEntity sheet;
  const int zero = 0, none = 0;
  crbyge(surface.ptr(), &zero, nullptr, &none, &none, sheet.out(), &error);
  if (error != 0) return;
  surface.release();  // the sheet's geometry now
  const int options[2] = {16601, 16602}, two = 2;
  int faults = 0;
  KcKernelEntity fault_list;
  chcken(sheet.ptr(), &kCheckLevel, &two, options, &faults, fault_list.out(), &error);
  if (error != 0 || faults > 0) return;
  // The mark is set after the sheet has passed its check, so a face without a placeholder does not
  // carry it.
  rm202(&face, &kReplacedCode, &kOne, &kPlaceholderMark);
  *body = sheet.release();
}

// Carries the line counts of the old face over to the new one. The hatching is removed when
// neither count is positive; one positive count is enough to keep it.
void kc_set_body_hatching(tag_t old_face, tag_t body) {
  tag_t new_face = NULL_TAG;
  es7033(&body, &kFaceClass, &new_face);
  double hatch[9];
  es7141(&old_face, hatch);
  int counts[2] = {varnel::saturating_int(hatch[0]), varnel::saturating_int(hatch[1])};
  if (counts[0] <= 0 && counts[1] <= 0) {
    ES_remove_hatching(new_face);
    return;
  }
  const tag_t surface = es7111(&old_face);
  const int type = es0001(&surface);
  if (type == kMeshType && es7149(&old_face) != 0) {
    const int nu = es2430(&surface), nv = es2431(&surface);
    // Counts the mesh's own lines plus counts[0] lines in each gap, less the two at the ends: nv =
    // 5 and a count of 3 give 5 + 12 - 2 = 15. The 1.0 makes this a sum of doubles, so it cannot
    // overflow an int before saturating_int limits it.
    const int first = varnel::saturating_int(nv + (nv - 1.0) * counts[0] - 2.0);
    const int second = varnel::saturating_int(nu + (nu - 1.0) * counts[1] - 2.0);
    counts[0] = first;
    counts[1] = second;
  } else if (type == 17 || type == 18) {
    std::swap(counts[0], counts[1]);
  }
  ES_write_grid_counts(new_face, counts);
}

// Items are numbered from 1 and read until gttgli reports an error, which is taken as the end of
// the list. List 0 is an empty list.
std::vector<int> kc_list_items(int list) {
  std::vector<int> items;
  if (list == 0) return items;
  for (int i = 1;; ++i) {
    int item = 0, ifail = 0;
    gttgli(&list, &i, &item, &ifail);
    if (ifail != 0) break;
    items.push_back(item);
  }
  return items;
}
