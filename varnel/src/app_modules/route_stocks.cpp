// Routing stocks, stock data, cross sections and sweeps: the record-pass steps that
// link stock data to their stocks, convert cross sections and drop obsolete QJ6
// attributes, and the modeling pass's relinking of route sweeps to their stocks
// with the sweep tolerance of ZJII_ROUTE_SWEEP_TOL.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using namespace varnel::route;
using varnel::HostArray;

// The variable is parsed at most once between resets. A number in range overrides the tolerance of
// every route sweep the modeling pass visits.
constexpr const char* kSweepToleranceVariable = "ZJII_ROUTE_SWEEP_TOL";
// Bounds passed to the string parser. A number outside them counts as no number, so the sweeps
// keep the tolerance they have.
constexpr double kSweepToleranceMin = 1e-15;
constexpr double kSweepToleranceMax = 10.0;

// The sweep tolerance of the process: whether the variable was read, whether it
// gave a number in range, and the number.
struct SweepTolerance {
  // Set even when the variable is missing or unusable, so a failed parse is not tried again for
  // the next sweep.
  bool read = false;
  bool valid = false;
  double value = 0.0;
};
SweepTolerance& sweep_tolerance_cache() {
  static SweepTolerance cache;
  return cache;
}
// The registration is a side effect of initializing this constant, which nothing reads. The hook
// puts back a fresh SweepTolerance, so the next call of sweep_tolerance() parses again.
[[maybe_unused]] const bool kSweepToleranceReset =
    (zjhost::register_reset_hook("varnel route sweep tolerance", [] { sweep_tolerance_cache() = SweepTolerance{}; }),
     true);

varnel::OnceEnv& sweep_tolerance_variable() {
  static varnel::OnceEnv variable(kSweepToleranceVariable);
  return variable;
}

// Callers must test valid before using value: a result of 0.0 stands for no tolerance, not for a
// tolerance of zero.
const SweepTolerance& sweep_tolerance() {
  SweepTolerance& c = sweep_tolerance_cache();
  if (!c.read) {
    varnel::OnceEnv& v = sweep_tolerance_variable();
    double value = 0.0;
    // The text is asked for only when the variable is defined, and a return of 0 from the parser
    // means success.
    c.valid = v.defined() &&
              GENPOS_get_double_from_string(v.value().c_str(), kSweepToleranceMin, kSweepToleranceMax, &value) == 0;
    c.value = c.valid ? value : 0.0;
    c.read = true;
  }
  return c;
}

constexpr int kIdxStockDataRecord = 486;  // present when the stock has its stock data link
// A bit of the update state: it is tested and cleared by mask, whereas kUpdateStateConverted is
// written as the whole state.
constexpr int kUpdateStateDelete = 4;
constexpr int kUpdateStateConverted = 2;
constexpr int kSweepAlgorithmVersion = 200;
// Lower limit that ROUTE_fix_sweep_parms puts on stored sweep tolerances. It lies well above the
// smallest value the environment variable may give.
constexpr double kSweepToleranceFloor = 2.54e-9;
constexpr double kTwoPi = 6.283185307179586;

// A null name becomes an empty string, because the result is printed with %s in the notes below.
std::string work_part_file_name() {
  const char* name = PART_ask_filename_of_part(CONTEXT_ask_work_part());
  return name == nullptr ? std::string() : std::string(name);
}

// The continuous paths of a stock's segments.
class StockPaths {
 public:
  // The order of the two members matters: segments_ is declared first, so it is filled before
  // paths_ is built from it, and paths_ is destroyed before the segment array goes.
  explicit StockPaths(tag_t stock) : segments_(ask_segments(stock)), paths_(segments_.count(), segments_.get()) {}
  int count() const { return paths_.count(); }
  const ROUTE_path_def_s& operator[](int i) const { return paths_[i]; }

 private:
  static HostArray<tag_t> ask_segments(tag_t stock) {
    HostArray<tag_t> segments;
    ROUTE_stock_ask_segments(stock, segments.count_out(), segments.out());
    return segments;
  }
  HostArray<tag_t> segments_;
  Paths paths_;
};

// A path without segments gives NULL_TAG here and in last_segment, so neither indexes an empty
// array.
tag_t first_segment(const ROUTE_path_def_s& p) { return p.n_segments > 0 ? p.segments[0] : NULL_TAG; }
tag_t last_segment(const ROUTE_path_def_s& p) { return p.n_segments > 0 ? p.segments[p.n_segments - 1] : NULL_TAG; }

// Runs a check of the merge: any exception of its body becomes a host one, stamped
// with this file and line, and is raised again once its storage is given back (the
// owners in the body free it as the stack unwinds).
template <class Body>
auto stamped(int line, Body body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    // There is no return after this call, since it leaves by exception. The return type comes from
    // the body, so the wrapper serves bodies that return bool as well as void ones.
    varnel::stamp_and_rethrow(kRouteFile, line);
  }
}

double angle_about_z(const double m[16], const double axis_vector[3]) {
  // The vector mapped by the 4 x 4 matrix (rows, direction only).
  double v[3];
  // Elements 3, 7 and 11 are left out, so a translation held in the last column does not affect
  // the angle.
  for (int r = 0; r < 3; ++r) v[r] = m[4 * r] * axis_vector[0] + m[4 * r + 1] * axis_vector[1] + m[4 * r + 2] * axis_vector[2];
  const double z[3] = {0, 0, 1};
  return VEC3_angle_between(axis_vector, v, z);
}

void to_mtx(const double m[16], MTX4_s* out) { std::copy(m, m + 16, out->m); }

// The state is asked first, so an entity reached by two routes, such as a curve used by two cross
// sections, is condemned once.
void condemn(tag_t entity) {
  if (!RM_ask_condemned_state(entity)) RM_condemn_entity(entity);
}

// Accepts subclasses too, and answers false for an entity without parms.
bool is_stock_xform_parms(tag_t entity) {
  Orv::SO_parms* p = SO_ask_parms(entity);
  return p != nullptr && OM_IsSubClass(p->GetClassId(), Orv::ROUTE_stock_xform_parmsClassId);
}

// Without a sweep definition, or when the definition does not list this sweep, the
// sweep loses its stock.
void relink_sweep_to_stock(Orv::FEATURE_RECORD* sweep) {
  Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(ROUTE_sweep_ask_stock(sweep));
  if (def != nullptr) {
    std::vector<tag_t> sweeps = def->AskSweeps();
    std::set<tag_t> ordered(sweeps.begin(), sweeps.end());
    // The link is sound in both directions, so the sweep is left alone and not logged for update.
    if (ordered.count(sweep->GetTag()) != 0) return;
  }
  ROUTE_sweep_set_stock(sweep, NULL_TAG);
  UPDATE_log_entity_to_update(sweep->GetTag());
}

// Callback for the feature cycle, where returning false means carry on. It returns false on both
// paths, so no feature can end the cycle early.
bool ROUTE_relink_sweep_stock(Orv::FEATURE_RECORD* feature) {
  if (!ROUTE_is_route_sweep(feature)) return false;
  HostArray<tag_t> guides;
  ROUTE_ask_sweep_guide(feature, guides.count_out(), guides.out());
  for (int i = 0; i < guides.count(); ++i) {
    // Smart object guides are passed over. If the sweep has no other guide, its stock link is not
    // checked at all.
    if (SO_is_so(guides[i])) continue;
    relink_sweep_to_stock(feature);  // only the first guide that is no smart object counts
    break;
  }
  // Independent of the guides: a route sweep that kept its stock, or has no guide, still receives
  // the tolerance.
  const SweepTolerance& tolerance = sweep_tolerance();
  if (tolerance.valid) ROUTE_sweep_set_tolerance(feature, tolerance.value);
  return false;  // the cycle goes on
}

}  // namespace

void ROUTE_delete_stocks_without_data(int version, tag_t rm_part) {
  // In older parts a missing link proves nothing yet, because the stock data steps for versions up
  // to 38 may still set it. Deleting here would lose stocks that are about to be linked.
  if (version < 39) return;
  for (tag_t stock : entities_of(rm_part, RM_TYPE_ROUTE_STOCK))
    if (ROUTE_stock_ask_stock_data(stock) == NULL_TAG) UPDATE_log_entity_to_delete(stock);
}

void ROUTE_convert_stock_data(int version, tag_t rm_part) {
  if (version > 38) return;
  for (tag_t data : entities_of(rm_part, RM_TYPE_ROUTE_STOCK_DATA)) {
    // Version 38 needs only the record conversion; for 37 and below the stocks are linked first,
    // while the data record still lists them.
    if (version < 38) ROUTE_link_stock_data_users(data);
    ES_ROUTE_convert_stock_data(data);
  }
}

void ROUTE_link_stock_data_users(tag_t stock_data) {
  // The stocks must be read before the link is cleared, or the list would be lost. Afterwards the
  // relation is set from the stock's side.
  std::vector<tag_t> stocks = occ_refs(stock_data, kStockDataStocks);
  clear_literal_link(stock_data, kStockDataStocks);
  for (tag_t stock : stocks) ROUTE_stock_set_stock_data(stock, stock_data);
}

void ROUTE_convert_cross_sections(int version, tag_t rm_part) {
  RM_type_cursor_t cursor;
  // One part type record anywhere in the record part is enough to keep the curves of every cross
  // section in it.
  const bool has_part_type = RM_start_type_cycle_in_part(rm_part, RM_TYPE_ROUTE_PART_TYPE, &cursor) != NULL_TAG;
  if (version > 39) return;
  for (tag_t cross : entities_of(rm_part, RM_TYPE_ROUTE_CROSS_SECTION)) {
    // The conversion comes before the curves are asked for, so the list reflects the converted
    // cross section.
    ES_ROUTE_convert_cross(cross);
    HostArray<tag_t> curves;
    ES_ROUTE_ask_cross_curves(cross, curves.count_out(), curves.out());
    if (has_part_type) continue;
    for (int i = 0; i < curves.count(); ++i) {
      // The extracts are found through their references to the curve, so they are condemned before
      // the curve itself.
      ROUTE_condemn_cross_curve_extracts(curves[i]);
      condemn(curves[i]);
    }
  }
}

void ROUTE_condemn_cross_curve_extracts(tag_t curve) {
  HostArray<tag_t> users;
  OM_ask_referencing_objects(TAG_ask_pointer_of_tag(curve), users.count_out(), users.out());
  for (int i = 0; i < users.count(); ++i) {
    Orv::SO_parms* p = SO_ask_parms(users[i]);
    // The class must match exactly, unlike the subclass test in is_stock_xform_parms. Users of the
    // curve with other parms, or with none, are kept.
    if (p != nullptr && p->GetClassId() == Orv::WireFrame::CurveExtractParmsClassId) condemn(users[i]);
  }
}

void ROUTE_remove_obsolete_stock_attributes_qj6(int version, tag_t rm_part) {
  if (version > 45) return;
  for (tag_t stock : entities_of(rm_part, RM_TYPE_ROUTE_STOCK))
    if (Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(stock)) def->RemoveObsoleteAttributesQJ6();
  // The transform parms are smart objects of their own, not reached through the sweep definitions
  // above, so they need a second cycle.
  for (tag_t entity : entities_of(rm_part, RM_TYPE_SMART_OBJECT))
    if (is_stock_xform_parms(entity)) Orv::RemoveObsoleteAttributesQJ6(SO_ask_parms(entity));
}

void ROUTE_cycle_route_sweeps(tag_t rm_part) {
  FREC_cycle_frecs(PART_ask_cm_part_of_part_p(PART_ask_part_of_object(rm_part)), &ROUTE_relink_sweep_stock);
}

// Stops at the first defect and notes it once. ROUTE_merge_stocks relies on the result before it
// builds paths from the segments.
bool ROUTE_check_stock_segments(tag_t stock) {
  HostArray<tag_t> segments;
  ROUTE_stock_ask_segments(stock, segments.count_out(), segments.out());
  if (segments.count() == 0) {
    ERROR_note(kRouteFile, __LINE__, "Missing stock information.\n    Routing stock does not have any segments in '%s'.\n",
               work_part_file_name().c_str());
    return false;
  }
  for (int i = 0; i < segments.count(); ++i) {
    tag_t s = segments[i];
    bool ok;
    if (RM_ask_entity_type(s) == RM_TYPE_ROUTE_OLD_SEGMENT) {
      // An old segment keeps its control points in a link, which must hold exactly two entries.
      ok = link_refs(s, table_code(kIdxOldSegmentRcps)).size() == 2;
    } else {
      tag_t ends[2] = {NULL_TAG, NULL_TAG};
      ES_ROUTE_ask_segment_end_objs(s, ends);
      // An occurrence passes even with missing ends; any other segment needs both.
      ok = OCC_is_occurrence(s) || (ends[0] != NULL_TAG && ends[1] != NULL_TAG);
    }
    if (!ok) {
      ERROR_note(kRouteFile, __LINE__,
                 "Missing stock information.\n    Routing segment does not have two Routing Control Points in '%s'.\n",
                 work_part_file_name().c_str());
      return false;
    }
  }
  return true;
}

// False means the stock cannot be merged. Only a null sweep is noted; a missing definition or an
// empty sweep list is refused silently.
bool ROUTE_check_stock_sweeps(tag_t stock) {
  Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(stock);
  if (def == nullptr) return false;
  std::vector<tag_t> sweeps = def->AskSweeps();
  for (tag_t s : sweeps) {
    if (s != NULL_TAG) continue;
    ERROR_note(kRouteFile, __LINE__, "Missing stock information.\n    Stock has a NULL sweep in '%s'.\n",
               work_part_file_name().c_str());
    return false;
  }
  return !sweeps.empty();
}

void ROUTE_find_stock_junction(tag_t stock1, tag_t stock2, tag_t* rcp, tag_t* segment1, tag_t* segment2) {
  *rcp = *segment1 = *segment2 = NULL_TAG;
  // Both objects must outlive p1 and p2, which refer into their path arrays.
  StockPaths paths1(stock1), paths2(stock2);
  if (MACH__checking_level != 0) {
    if (paths1.count() != 1) ERROR_assertion_failed(kRouteFile, __LINE__, "nPaths1 == 1");
    if (paths2.count() != 1) ERROR_assertion_failed(kRouteFile, __LINE__, "nPaths2 == 1");
  }
  // A stock without a path has no junction; with several the first is used.
  if (paths1.count() < 1 || paths2.count() < 1) return;
  const ROUTE_path_def_s& p1 = paths1[0];
  const ROUTE_path_def_s& p2 = paths2[0];
  // The end that touches decides which segment is returned: the first at a start, the last at an
  // end. If stock1 runs A to B over s1, s2 and stock2 runs B to C over t1, the first two tests
  // fail and the third gives B, s2 and t1. Stocks that meet at both ends report only the first
  // match.
  if (p1.start_rcp == p2.start_rcp) {
    *rcp = p1.start_rcp, *segment1 = first_segment(p1), *segment2 = first_segment(p2);
  } else if (p1.start_rcp == p2.end_rcp) {
    *rcp = p1.start_rcp, *segment1 = first_segment(p1), *segment2 = last_segment(p2);
  } else if (p2.start_rcp == p1.end_rcp) {
    *rcp = p1.end_rcp, *segment1 = last_segment(p1), *segment2 = first_segment(p2);
  } else if (p2.end_rcp == p1.end_rcp) {
    *rcp = p1.end_rcp, *segment1 = last_segment(p1), *segment2 = last_segment(p2);
  } else if (MACH__checking_level != 0) {
    ERROR_assertion_failed(kRouteFile, __LINE__, "!\"No common RCPs found between stocks.\"");
  }
}

void ROUTE_extract_stock_profiles(tag_t stock) {
  std::vector<tag_t> features = occ_forward_refs(stock, kStockSweepFeatures);
  if (features.empty()) return;
  HostArray<tag_t> curves, profiles;
  ES_ROUTE_ask_cross_curves(ES_ROUTE_ask_stock_cross(stock), curves.count_out(), curves.out());
  // Only the first sweep feature is served; profiles of further features are not touched.
  ROUTE_ask_sweep_profile(features.front(), profiles.count_out(), profiles.out());
  if (MACH__checking_level > 0 && curves.count() != profiles.count())
    ERROR_assertion_failed(kRouteFile, __LINE__, "num_curves == num_profiles");
  // Only as many profiles as there are cross curves get one.
  const int n = std::min(curves.count(), profiles.count());
  const zjhost::GlobalBlock* srfc1 = zjhost::block("srfc1");
  const double tolerance = srfc1 == nullptr ? 0.0 : srfc1->get_real(0);
  for (int i = 0; i < n; ++i) {
    // Curves and profiles are paired by index, so both lists must be in the same order. The
    // tolerance is 0 when the srfc1 block is absent.
    tag_t extract = CURVE_create_extract(curves[i], 1, curves[i], RM_ask_entity_type(curves[i]), -1, NULL_TAG, tolerance);
    SO_replace_parms(profiles[i], extract);
  }
}

void ROUTE_set_stock_port_rotate_vectors(tag_t stock) {
  tag_t cross = ES_ROUTE_ask_stock_cross(stock);
  // A stock without a cross section is treated like a circular one: its ports get a rotate flag of
  // 0.
  const bool rotate = cross != NULL_TAG && !ES_ROUTE_is_cross_circular(cross);
  tag_t ports[2] = {NULL_TAG, NULL_TAG};
  ES_ROUTE_ask_stock_ports(stock, ports);
  for (tag_t port : ports) {
    auto* p = dynamic_cast<Orv::ROUTE_port*>(TAG_ask_pointer_of_tag(port));
    if (p == nullptr) continue;
    OM_set_int(p, Orv::ROUTE_port::rotate_flagAttId, rotate ? 1 : 0);
    double align[3], up[3];
    // The up vector is derived from the port's align vector and stored even when the flag is 0.
    p->GetAlignVector(align);
    ROUTE_compute_port_up_vector(align, up);
    p->SetRotateVector(up);
  }
}

void ROUTE_link_stock_sweep(tag_t stock) {
  std::vector<tag_t> features = link_refs(stock, kStockSweepFeatures);
  tag_t sweep = NULL_TAG;
  if (features.size() >= 2)
    ERROR_internal(kRouteFile, __LINE__, "Stock (%u) has multiple features (%d)", stock, static_cast<int>(features.size()));
  else if (features.empty())
    return;
  else
    sweep = features.front();
  // Both links are cleared only after the feature has been read from one of them. From here on the
  // relation is held through the sweep's stock.
  clear_literal_link(stock, kStockSweepCompanion);
  clear_literal_link(stock, kStockSweepFeatures);
  ES_ROUTE_set_sweep_stock(sweep, stock);
  HostArray<tag_t> profiles;
  ROUTE_ask_sweep_profile(sweep, profiles.count_out(), profiles.out());
  for (int i = 0; i < profiles.count(); ++i)
    if (SO_is_so(profiles[i])) SO_set_update_option(profiles[i], 1);
}

void ROUTE_link_stock_data(tag_t stock) {
  int n = 0;
  // A stock without this record has no old link to move, and its stock data is left as it is.
  if (rm503(&stock, &RM__record_type_codes[kIdxStockDataRecord], &n) == 0) return;
  std::vector<tag_t> data = occ_forward_refs(stock, kStockStockData);
  if (MACH__checking_level > 0 && data.size() != 1) ERROR_assertion_failed(kRouteFile, __LINE__, "num_stock_data == 1");
  clear_literal_link(stock, kStockStockData);
  if (!data.empty()) ROUTE_stock_set_stock_data(stock, data.front());  // an empty link sets nothing
}

void ROUTE_convert_stock_prev19(tag_t stock) {
  HostArray<tag_t> segments;
  ROUTE_stock_ask_segments(stock, segments.count_out(), segments.out());
  bool live = false;
  // One segment that is not logged for deletion keeps the stock. A stock with no segments counts
  // as dead and is deleted.
  for (int i = 0; i < segments.count() && !live; ++i) live = !logged_for_delete(segments[i]);
  if (!live) {
    UPDATE_log_entity_to_delete(stock);
    return;
  }
  // Only stocks with version 0 are converted, so a repeated run does not convert a stock whose
  // version has moved on.
  if (ROUTE_stock_ask_stock_version(stock) != 0) return;
  ROUTE_stock_convert_prev19(stock);
  // Written after the conversion and as a whole value, so a delete bit set earlier does not
  // survive it.
  ROUTE_stock_set_stock_update_state(stock, kUpdateStateConverted);
}

void ROUTE_delete_stock_with_null_sweep(tag_t stock) {
  Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(ROUTE_stock_ask_substock(stock));
  if (def == nullptr) return;
  std::vector<tag_t> sweeps = def->AskSweeps();
  // One null entry condemns the whole list, while an empty list leaves the stock alone.
  if (sweeps.empty() || std::find(sweeps.begin(), sweeps.end(), NULL_TAG) == sweeps.end()) return;
  // The list is emptied before the deletion is logged, so the definition no longer holds the null
  // entry.
  def->SetSweeps(0, nullptr);
  UPDATE_log_entity_to_delete(stock);
}

void ROUTE_sync_stock_sweep(tag_t stock) {
  if (!IsOXUPartConversion()) return;
  Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(stock);
  if (def == nullptr) return;
  std::vector<tag_t> xforms = def->AskTransforms();
  if (xforms.empty()) return;
  // The transform at the profile's end of the stock is compared: the last for a profile flag of 1,
  // otherwise the first.
  tag_t xform = ROUTE_stock_ask_stock_profile_flag(stock) == 1 ? xforms.back() : xforms.front();
  // The matrix must be read before the two sync calls and again after them, because their effect
  // on it is what the rotation and flip have to make up for.
  double b[16], a[16];
  XFORM_ask_xform(xform, b);
  ROUTE_stock_sync_sweep_def(stock);
  ROUTE_stock_sweep_update_so_objs(stock);
  XFORM_ask_xform(xform, a);
  MTX4_s mb, ma, inverse, m;
  to_mtx(b, &mb);
  to_mtx(a, &ma);
  MTX4_invert(&ma, &inverse);
  // Old matrix times the inverse of the new one. If the sync changed nothing this is the identity,
  // both angles are 0, and rotation and flip stay as they were.
  MTX4_multiply(&mb, &inverse, &m);
  const double tolerance = ROUTE_ask_length_tolerance();
  double r = ROUTE_stock_ask_stock_rotation(stock);
  if (std::fabs(r) <= tolerance) r = 0.0;
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const double a1 = angle_about_z(m.m, x), a2 = angle_about_z(m.m, y);
  bool flip = true;
  ROUTE_stock_ask_stock_flip(stock, &flip);
  // A pure turn about z moves x and y by the same angle, so differing angles mean a mirrored
  // profile. With x kept and y reversed, a1 is 0 and a2 is half a turn, so the flip is toggled.
  if (std::fabs(a2 - a1) > tolerance) {
    r += a1;
    flip = !flip;
  } else {
    r -= a2;
  }
  // Brings the angle back into one turn. A rotation of 0 with both angles at 1.5708 gives -1.5708,
  // which becomes 4.7124. A result within tolerance of a full turn ends as 0. A single correction
  // is made each way, not a loop.
  if (r < -tolerance) r += kTwoPi;
  if (r > kTwoPi - tolerance) r -= kTwoPi;
  if (std::fabs(r) <= tolerance) r = 0.0;
  ROUTE_stock_set_stock_rotation(stock, r);
  ROUTE_stock_set_stock_flip(stock, flip);
}

void ROUTE_merge_stocks(tag_t stock) {
  if (!IsOXUPartConversion()) return;
  // The segment check comes first, as the junction search needs usable segments, and either
  // failure leaves the stock unmerged.
  if (!stamped(__LINE__, [&] { return ROUTE_check_stock_segments(stock); })) return;
  if (!stamped(__LINE__, [&] { return ROUTE_check_stock_sweeps(stock); })) return;
  ROUTE_set_default_length_tol();
  int n = 0;
  tag_t candidates[2] = {NULL_TAG, NULL_TAG};
  ROUTE_stock_ask_merge_candidates(stock, &n, candidates);
  // The stock sits between its candidates so that neighbours in the array are the pairs to join.
  // Two candidates give the pairs 0-1 and 1-2; one candidate gives only 0-1, and the null last
  // entry is never used.
  const tag_t chain[3] = {candidates[0], stock, candidates[1]};
  for (int i = 0; i < n && i < 2; ++i) {
    tag_t rcp = NULL_TAG, s1 = NULL_TAG, s2 = NULL_TAG;
    stamped(__LINE__, [&] { ROUTE_find_stock_junction(chain[i], chain[i + 1], &rcp, &s1, &s2); });
    // Without a common control point there is nothing to do, and segments already disconnected
    // there must not get a second corner.
    if (rcp != NULL_TAG && !ROUTE_are_segments_disconnected(s1, s2, rcp)) ROUTE_create_disc_corner_no_update(rcp, s1, s2);
  }
}

void ROUTE_delete_flagged_stock(tag_t stock) {
  if (ROUTE_stock_ask_stock_update_state(stock) & kUpdateStateDelete) UPDATE_log_entity_to_delete(stock);
}

void ROUTE_fix_sweep_parms(tag_t stock) {
  HostArray<tag_t> features;
  ROUTE_stock_ask_all_features(stock, features.count_out(), features.out());
  for (int i = 0; i < features.count(); ++i) {
    auto* f = dynamic_cast<Orv::FEATURE_RECORD*>(TAG_ask_pointer_of_tag(features[i]));
    if (f == nullptr || !ROUTE_is_route_sweep(f)) continue;
    // The version is only ever raised, and just the sweeps that were raised are logged for update.
    if (OM_ask_int(f, Orv::SweepFields::algorithmVersionAttId) < kSweepAlgorithmVersion) {
      OM_set_int(f, Orv::SweepFields::algorithmVersionAttId, kSweepAlgorithmVersion);
      UPDATE_log_entity_to_update(features[i]);
    }
    // The negated comparison also catches NaN, which a plain less-than would let through. A stored
    // 1e-12 becomes 2.54e-9, while 0.001 is kept.
    if (!(OM_ask_real(f, Orv::SweepFields::tolAttId) >= kSweepToleranceFloor))
      OM_set_real(f, Orv::SweepFields::tolAttId, kSweepToleranceFloor);
  }
}

void ROUTE_set_stock_original_length(tag_t stock) {
  ROUTE_stock_set_original_length(stock, ROUTE_ask_stock_length(stock));
}

void ROUTE_update_stock_device(tag_t stock) {
  // Starts as true, so a stock whose data gives no answer is treated as a bundle and gets no
  // device.
  bool bundle = true;
  ES_ROUTE_ask_stock_data_is_bundle(ROUTE_stock_ask_stock_data(stock), &bundle);
  if (bundle || ROUTE_stock_is_bundled(stock) || ROUTE_is_overstock(stock) || ROUTE_is_stock_filler(stock) ||
      RM_ask_entity_type(stock) != RM_TYPE_ROUTE_STOCK)
    return;
  if (Orv::Routing::StockDevice* device =
          Orv::Routing::StockDeviceFactory::MechanicalGuidObject(TAG_ask_pointer_of_tag(stock), nullptr))
    device->AddStock(stock);
}

void ROUTE_update_component_overstock(tag_t stock) {
  Orv::ROUTE_sweep_def* def = ROUTE_stock_ask_stock_slave(stock);
  // Only an overstock whose sweep definition has an empty second list needs the update.
  if (def != nullptr && def->AskSecondList().empty()) UPDATE_log_entity_to_update(stock);
}

void ROUTE_convert_overstock_wrapped_length(int version, tag_t stock) {
  if (version <= 45 && subtype_of(stock) == kStockOverstock && ROUTE_ask_overstock_type(stock) == 1)
    ROUTE_set_overstock_wrapped_length(stock, ROUTE_ask_overstock_length(stock));
}

void ROUTE_clear_stock_update_flag(tag_t stock) {
  int state = ROUTE_stock_ask_stock_update_state(stock);
  // The other bits are kept: a state of 6 becomes 2.
  if (state & kUpdateStateDelete) ROUTE_stock_set_stock_update_state(stock, state & ~kUpdateStateDelete);
}

namespace {
using StockStep = void (*)(tag_t stock);
// One row of the ladder. Unused step slots are null and are skipped by the loop in
// ROUTE_convert_stocks.
struct StockGate {
  int last;  // the step runs for versions up to this one
  StockStep steps[3];
};
void fix_pr_1306342(tag_t stock) { ROUTE_fix_pr_1306342(stock); }
// The per-stock ladder in its order; the last row runs for every version.
constexpr StockGate kStockLadder[] = {
    {32, {ROUTE_extract_stock_profiles, ROUTE_set_stock_port_rotate_vectors, nullptr}},
    {33, {ROUTE_link_stock_sweep, nullptr, nullptr}},
    {35, {ROUTE_link_stock_data, nullptr, nullptr}},
    {38, {ROUTE_convert_stock_prev19, nullptr, nullptr}},
    {40, {fix_pr_1306342, nullptr, nullptr}},
    {39, {ROUTE_delete_stock_with_null_sweep, ROUTE_sync_stock_sweep, ROUTE_merge_stocks}},
    {INT_MAX, {ROUTE_delete_flagged_stock, nullptr, nullptr}},
};
}  // namespace

void ROUTE_convert_stocks(int version, tag_t rm_part) {
  // The list is gathered before any step runs, so deletions logged on the way do not disturb the
  // iteration.
  for (tag_t stock : entities_of(rm_part, RM_TYPE_ROUTE_STOCK)) {
    // The rows are cumulative, not alternatives: version 36 runs the rows for 38, 40 and 39 and
    // then the last one, in that order. A step that logs the stock for deletion does not stop the
    // later steps, which must cope with such a stock.
    for (const StockGate& gate : kStockLadder)
      if (version <= gate.last)
        for (StockStep step : gate.steps)
          if (step != nullptr) step(stock);
    // From here on the stock must survive, so one logged for deletion by the ladder gets no
    // further repair.
    if (logged_for_delete(stock)) continue;
    ROUTE_fix_sweep_parms(stock);
    if (version <= 42) {
      ROUTE_set_stock_original_length(stock);
      ROUTE_update_stock_device(stock);
    }
    if (version <= 45 && ROUTE_is_overstock(stock)) {
      ROUTE_set_stock_original_length(stock);
      if (ROUTE_is_stock_component_part(PART_ask_part_of_object(stock))) ROUTE_update_component_overstock(stock);
    }
    ROUTE_convert_overstock_wrapped_length(version, stock);
    if (version >= 45) ROUTE_clear_stock_update_flag(stock);
  }
  // Runs once after the loop, because which stock data is still in use is known only when every
  // stock has been linked or logged for deletion.
  ROUTE_remove_unused_stock_data(PART_ask_part_of_object(rm_part));
}
