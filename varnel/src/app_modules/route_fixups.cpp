// Routing segment fix-ups of the record pass: segment ends moved back onto their
// RCPs, fixed-length B-curves and their defining points, points on curves, the
// DCM3 constraint data of QJ5 to QJ7.0 parts, interior segments, spline path
// extensions and the segment parameters' own update.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_steps.h"
#include "varnel/app_modules.h"
#include "zjhost/evaluators.h"
#include "zjhost/expressions.h"
#include "zjhost/om.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

using namespace varnel::route;
using varnel::HostArray;
using Orv::Routing::SegmentParms;

// This string is the key under which ROUTE_fix_points_on_curves records on the part type that it
// has run. It is looked up before the pass and set to 1 after it, so a changed spelling would make
// the pass run again on parts already handled.
constexpr const char* kPointOnCurveFix = "ROUTE_POINT_ON_CURVE_FIX";
constexpr int kChildrenMode = 10;
constexpr int kParentsMode = 4;
constexpr int kOwnParentsMode = 20;
constexpr int kTypeSmartObject = 217;
// Used as an index into the vector of constraint counts, so that vector needs at least 14 entries
// before the element may be read.
constexpr std::size_t kConstraintType13 = 13;
// The same three types as in kCurveTypes but in another order: ROUTE_update_segment_parms visits
// lines, then B-curves, then arcs, while the interior-link step takes arcs before B-curves.
constexpr int kCurveTypesUpdate[] = {RM_TYPE_LINE, RM_TYPE_B_CURVE, RM_TYPE_ARC};
constexpr int kCurveTypes[] = {RM_TYPE_LINE, RM_TYPE_ARC, RM_TYPE_B_CURVE};

// Downcasts only after the class check. A curve without parameters, or with parameters of another
// class, gives null, so callers test the result or call dcm3_flag first.
SegmentParms* segment_parms(tag_t curve) {
  Orv::SO_parms* p = SO_ask_parms(curve);
  return p != nullptr && OM_IsSubClass(p->GetClassId(), Orv::Routing::SegmentParmsClassId)
             ? static_cast<SegmentParms*>(p)
             : nullptr;
}

// Accepts NULL_TAG because a segment may have no follow curve. With `exactly` set, parameters of a
// derived class are refused as well; only the scalar conversion asks for that.
Orv::BCURVE_fixed_length_parms* fixed_length_parms(tag_t curve, bool exactly = false) {
  Orv::SO_parms* p = curve == NULL_TAG ? nullptr : SO_ask_parms(curve);
  if (p == nullptr) return nullptr;
  bool ok = exactly ? p->GetClassId() == Orv::BCURVE_fixed_length_parmsClassId
                    : OM_IsSubClass(p->GetClassId(), Orv::BCURVE_fixed_length_parmsClassId);
  return ok ? static_cast<Orv::BCURVE_fixed_length_parms*>(p) : nullptr;
}

bool is_segment(tag_t curve) { return ROUTE_is_segment(curve); }

tag_t rm_part_of_object(tag_t object) { return PART_ask_rm_part_of_part(PART_ask_part_of_object(object)); }

// A true result also proves that segment_parms returns non-null for this curve;
// ROUTE_clear_piggyback_dcm3 relies on that when it writes through the pointer untested.
bool dcm3_flag(tag_t curve) {
  SegmentParms* p = segment_parms(curve);
  return p != nullptr && OM_ask_int(p, Orv::Routing::SegmentFields::dcm3AttId) != 0;
}

// Left squared to spare the root, so callers compare it with tolerance * tolerance: for a
// tolerance of 0.01 the limit is 0.0001.
double squared_distance(const double* a, const double* b) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

bool is_a(tag_t t, Orv::OM::ClassId cls) {
  Orv::OM::Object* o = t == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(t);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), cls);
}

// Copies the tags out of the host array, so the result outlives it. No parents give an empty
// vector.
std::vector<tag_t> parents_of(tag_t object, int mode) {
  HostArray<tag_t> a;
  SO_ask_parents(object, mode, a.count_out(), a.out());
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}

// An evaluator of a curve, freed on every path.
class Evaluator {
 public:
  explicit Evaluator(tag_t curve) : e_(EVC_initialize(curve)) {}
  ~Evaluator() {
    if (e_ != nullptr) varnel::clean_up("EVC_free", [this] { EVC_free(e_); });
  }
  // Not copyable, since two copies would free the same evaluator twice.
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;
  EVC_t get() const { return e_; }

 private:
  EVC_t e_;
};

// Moves the start (end 0) or end (end 1) defining point of the segment's fixed-length
// follow curve onto the RCP position.
void move_fixed_length_point(tag_t segment, int end, const double at[3]) {
  SegmentParms* parms = segment_parms(segment);
  tag_t follow = parms == nullptr ? NULL_TAG : Orv::Routing::GetFollowCurve(parms);
  Orv::BCURVE_fixed_length_parms* fl = fixed_length_parms(follow);
  if (fl == nullptr) return;
  std::vector<tag_t> points = fl->AskPoints();
  // Guards front() and back(), which are undefined on an empty vector.
  if (points.empty()) return;
  tag_t point = end == 0 ? points.front() : points.back();
  // A smart point takes its place from its own parameters, so coordinates are written only into
  // plain points.
  if (SO_is_so(point)) return;
  POINT_set_coordinates(point, at);
  // The follow curve is logged, not the segment, because the moved point is one of the curve's
  // defining points.
  UPDATE_log_entity_to_update(follow);
}

}  // namespace

// Compares each stored segment end with the position of its RCP and, where they differ by more
// than the tolerance, moves the first or last defining point of the follow curve. The segment's
// own end points are not written here; the curve is logged for update instead.
void ROUTE_fix_fixed_length_segment_ends(tag_t rm_part) {
  const double tolerance = ROUTE_ask_length_tolerance();
  for (tag_t curve : entities_of(rm_part, RM_TYPE_B_CURVE)) {
    if (!is_segment(curve) || !ES_ROUTE_is_segment_fixed_length(curve)) continue;
    // Six values: the start in 0 to 2, the end in 3 to 5, hence the offset 3 * end.
    double ends[6];
    ES_ROUTE_ask_segment_end_pnts(curve, ends);
    tag_t rcps[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_segment_end_objs(curve, rcps);
    for (int end = 0; end < 2; ++end) {
      if (rcps[end] == NULL_TAG) continue;
      double at[3];
      ES_ROUTE_ask_rcp_position(rcps[end], at);
      if (squared_distance(ends + 3 * end, at) <= tolerance * tolerance) continue;
      double t0 = 0.0, t1 = 1.0;
      ES_ROUTE_ask_segment_follow_parms(curve, &t0, &t1);
      // The curve's end point can stand for the segment end only if the segment reaches that end
      // of the curve. With t0 = 0 and t1 = 0.4 the start may be moved, but the end lies inside the
      // curve and is left alone.
      if ((end == 0 ? std::fabs(t0) : std::fabs(t1 - 1.0)) > tolerance) continue;
      move_fixed_length_point(curve, end, at);
    }
  }
}

void ROUTE_snap_line_segment_ends(tag_t rm_part) {
  const double tolerance = ROUTE_ask_length_tolerance();
  for (tag_t line : entities_of(rm_part, RM_TYPE_LINE)) {
    if (!is_segment(line) || logged_for_delete(line)) continue;
    tag_t rcps[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_segment_end_objs(line, rcps);
    for (int end = 0; end < 2; ++end) {
      if (rcps[end] == NULL_TAG) continue;
      double points[6], at[3];
      // Read anew for each end, because the set call below stores all six values: the second round
      // has to carry the start that the first may just have written.
      ES_ROUTE_ask_segment_end_pnts(line, points);
      ES_ROUTE_ask_rcp_position(rcps[end], at);
      if (squared_distance(points + 3 * end, at) <= tolerance * tolerance) continue;
      for (int i = 0; i < 3; ++i) points[3 * end + i] = at[i];
      ES_ROUTE_set_segment_end_pnts(line, points);
      // The line's own geometry is set along with the segment end points, so that the two agree.
      if (end == 0)
        LINE_set_start_point(line, at);
      else
        LINE_set_end_point(line, at);
      UPDATE_log_entity_to_update(line);
    }
  }
}

// Works once per part, and only for versions 41 to 44. A point on a curve is changed only if a
// routing object is among its children; other points on curves keep their parameters.
void ROUTE_fix_points_on_curves(int version, tag_t rm_part) {
  if (rm_part == NULL_TAG || version < 41 || version > 44) return;
  Orv::ROUTE_part_type* type = ROUTE_ask_route_part(rm_part, false);
  if (type == nullptr) return;
  int done = 0;
  if (ROUTE_ask_charx_int_value(type->GetTag(), kPointOnCurveFix, &done) && done == 1) return;
  for (tag_t point : entities_of(rm_part, RM_TYPE_POINT)) {
    Orv::SO_parms* p = SO_is_so(point) ? SO_ask_parms(point) : nullptr;
    if (p == nullptr || !OM_IsSubClass(p->GetClassId(), Orv::POINT_on_curve_parmsClassId)) continue;
    HostArray<tag_t> children;
    SO_ask_children(point, kChildrenMode, children.count_out(), children.out());
    for (int i = 0; i < children.count(); ++i) {
      tag_t c = children[i];
      if (is_a(c, Orv::ROUTE_segment_setClassId) || is_a(c, Orv::ROUTE_segmentClassId) ||
          is_a(c, Orv::ROUTE_control_pointClassId) || is_a(c, Orv::ROUTE_part_anchorClassId)) {
        ROUTE_set_pnt_curve_parms_fixed_t(point);
        // One routing child is enough; going on would only repeat the same call on the same point.
        break;
      }
    }
  }
  // Set even if no point qualified, so the scan is not repeated.
  ROUTE_set_charx_int_value(type->GetTag(), kPointOnCurveFix, 1);
}

// Replaces each defining point that belongs to another part with a new point in the curve's part,
// at the place the curve itself gives for it. The list is handed back once, after the loop, so
// every position is read while the curve still has its old points.
void ROUTE_localize_fixed_length_curve_points(tag_t rm_part) {
  for (tag_t curve : entities_of(rm_part, RM_TYPE_B_CURVE)) {
    Orv::BCURVE_fixed_length_parms* fl = fixed_length_parms(curve);
    if (fl == nullptr) continue;
    std::vector<tag_t> points = fl->AskPoints();
    bool replaced = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (points[i] == NULL_TAG || rm_part_of_object(points[i]) == rm_part) continue;
      Evaluator e(curve);
      EVC_bcurve_data_s data{0};
      EVC_ask_bcurve_data(e.get(), &data);
      // A point beyond the curve data has no position to take: it stays as it is.
      if (static_cast<int>(i) >= data.count) continue;
      double at[3];
      // A curve through its points has defining point i at knot i, three numbers each: point 2 is
      // read from knots[6] to knots[8]. Otherwise defining point i is control point i.
      if (fl->IsThroughPoints()) {
        std::vector<double> knots(3 * static_cast<std::size_t>(data.count));
        EVC_ask_bcurve_knots(e.get(), knots.data());
        for (int k = 0; k < 3; ++k) at[k] = knots[3 * i + static_cast<std::size_t>(k)];
      } else {
        EVC_ask_bcurve_control_3(e.get(), static_cast<int>(i), at);
      }
      points[i] = ES_create_point_in_part_condemn(PART_ask_part_of_object(curve), at);
      replaced = true;
    }
    if (replaced) fl->SetPoints(points);
  }
}

// An end is attached only if no joining constraint between it and the line is found, so a line
// that already has its constraints does not get a second set.
void ROUTE_dcm3_attach_segment_ends(int version, tag_t rm_part) {
  if (version != 45) return;
  for (tag_t line : entities_of(rm_part, RM_TYPE_LINE)) {
    if (!is_segment(line) || logged_for_delete(line) || !dcm3_flag(line)) continue;
    tag_t ends[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_segment_end_objs(line, ends);
    for (tag_t end : ends)
      if (ROUTE_dcm3_find_joining_constraints(line, end) == 0) ROUTE_dcm3_attach_obj_to_segment(end, line, 1);
  }
}

void ROUTE_clear_piggyback_dcm3(int version, tag_t rm_part) {
  if (version != 45) return;
  for (tag_t curve : entities_of(rm_part, RM_TYPE_B_CURVE)) {
    if (!is_segment(curve) || logged_for_delete(curve) || !ROUTE_is_segment_piggy_back(curve) || !dcm3_flag(curve))
      continue;
    SegmentParms* p = segment_parms(curve);
    // The flag and the constraint tag are cleared together, so no constraint stays named on a
    // segment that no longer counts as DCM3.
    OM_set_int(p, Orv::Routing::SegmentFields::dcm3AttId, 0);
    OM_set_tag(p, Orv::Routing::BCurveSegmentFields::m_splineDataConstraintAttId, NULL_TAG);
  }
}

void ROUTE_clear_interior_segment_links(int version, tag_t rm_part) {
  if (version > 45) return;
  for (int type : kCurveTypes)
    for (tag_t curve : entities_of(rm_part, type))
      if (!SO_is_so(curve) && ES_ROUTE_is_segment_interior(curve)) clear_table_link(curve, kIdxInteriorSegment);
}

// Looks for a loop of dependence: a curve whose parent point, or parent of type 217, has that same
// curve among its own parents. Deleting the parent's parameters breaks the loop; parents that do
// not lead back to the curve are kept.
void ROUTE_delete_fixed_length_point_parms(tag_t rm_part) {
  for (tag_t curve : entities_of(rm_part, RM_TYPE_B_CURVE)) {
    if (logged_for_delete(curve) || fixed_length_parms(curve) == nullptr) continue;
    for (tag_t parent : parents_of(curve, kParentsMode)) {
      int type = RM_ask_entity_type(parent);
      if (!SO_is_so(parent) || (type != RM_TYPE_POINT && type != kTypeSmartObject)) continue;
      std::vector<tag_t> own = parents_of(parent, kOwnParentsMode);
      if (std::find(own.begin(), own.end(), curve) != own.end()) SO_delete_parms(parent);
    }
  }
}

void ROUTE_dcm3_fix_attachments(int version, tag_t rm_part) {
  if (version < 45 || version > 47 || !ROUTE_is_dcm3_active(rm_part)) return;
  for (tag_t line : entities_of(rm_part, RM_TYPE_LINE))
    if (is_segment(line) && dcm3_flag(line)) ROUTE_dcm3_fixup_system_attachments(line);
  for (tag_t corner : entities_of(rm_part, RM_TYPE_ROUTE_CORNER))
    if (subtype_of(corner) == kCornerOldBend) ROUTE_fixup_bend_corner_constraints(corner);
}

void ROUTE_dcm3_release_rcp_parms(tag_t rm_part) {
  if (!ROUTE_is_dcm3_active(rm_part)) return;
  for (tag_t rcp : entities_of(rm_part, RM_TYPE_ROUTE_CONTROL_POINT)) {
    if (!SO_is_so(rcp) || OM_ask_int(TAG_ask_pointer_of_tag(rcp), Orv::ControlPointFields::flagAttId) != 0) continue;
    HostArray<tag_t> segments;
    ES_ROUTE_ask_rcp_segments(rcp, segments.count_out(), segments.out());
    // Starts true, so an RCP with no segments loses its parameters too. A single segment without
    // the DCM3 flag is enough to keep them.
    bool all_dcm3 = true;
    for (int i = 0; i < segments.count(); ++i) all_dcm3 = all_dcm3 && dcm3_flag(segments[i]);
    if (all_dcm3) SO_delete_parms(rcp);
  }
}

// Deletes an extension when the first object of either of its two arrays has no constraint counted
// at index 13. Only the first entry of each array is looked at. An empty array leaves its tag null
// and is passed over, so an extension with two empty arrays stays.
void ROUTE_dcm3_delete_unconstrained_extensions(int version, tag_t rm_part) {
  if (version < 46) return;
  Orv::ROUTE_part_type* type = ROUTE_ask_route_part(rm_part, false);
  if (type == nullptr) return;
  std::vector<tag_t> extensions;
  Orv::Routing::AskSplinePathExtensions(type, &extensions);
  for (tag_t extension : extensions) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(extension);
    if (o == nullptr) continue;
    tag_t firsts[2] = {NULL_TAG, NULL_TAG};
    const Orv::OM::AttributeId* arrays[2] = {&Orv::Routing::SplinePathExtension::objects1AttId,
                                             &Orv::Routing::SplinePathExtension::objects2AttId};
    for (int a = 0; a < 2; ++a)
      if (OM_ask_array_length(o, *arrays[a]) > 0) OM_ask_tags(o, *arrays[a], 0, 1, &firsts[a]);
    for (tag_t first : firsts) {
      if (first == NULL_TAG) continue;
      std::vector<int> counts = ROUTE_dcm3_get_count_of_constraint_types(first);
      // The size test comes first, because a short vector must not be indexed; it counts as having
      // no such constraint.
      if (counts.size() <= kConstraintType13 || counts[kConstraintType13] == 0) {
        UPDATE_log_object_to_delete(extension);
        // Leaves after the first hit, so the extension is logged for deletion once.
        break;
      }
    }
  }
}

void ROUTE_update_segment_parms(int version, tag_t rm_part) {
  if (version > 47) return;
  for (int type : kCurveTypesUpdate)
    for (tag_t curve : entities_of(rm_part, type)) {
      SegmentParms* p = is_segment(curve) ? segment_parms(curve) : nullptr;
      if (p == nullptr) continue;
      if (version == 47)
        Orv::Routing::UpdateSegmentParmsQJ70(p);
      else
        Orv::Routing::UpdateSegmentParms(p, 1);
    }
}

// Gives a curve its own length scalar when several fixed-length curves share one, with an
// expression made from the current value. A curve marked fixed-length but without a scalar loses
// the mark instead.
void ROUTE_convert_fixed_length_scalars(tag_t rm_part) {
  for (tag_t curve : entities_of(rm_part, RM_TYPE_B_CURVE)) {
    Orv::BCURVE_fixed_length_parms* fl = fixed_length_parms(curve, true);
    if (fl == nullptr || !fl->IsFixedLength()) continue;
    tag_t scalar = fl->AskLengthScalar();
    if (scalar == NULL_TAG) {
      fl->SetFixedLength(false);
      continue;
    }
    HostArray<tag_t> users;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(scalar), Orv::BCURVE_fixed_length_parmsClassId,
                                   users.count_out(), users.out());
    // A count of 1 is this curve alone, so there is nothing to separate.
    if (users.count() <= 1) continue;
    // A length with no text keeps its shared scalar rather than becoming 0.
    HostArray<char> text(EXP_format_value(SCALAR_ask_double(scalar)));
    if (text.get() == nullptr) continue;
    tag_t expression = NULL_TAG;
    tag_t part = PART_ask_part_of_object(curve);
    // If the expression cannot be created, the curve keeps the shared scalar.
    if (EXP_create_system_exp_tag(part, text.get(), &expression) != 0) continue;
    fl->SetLengthScalar(SCALAR_create_exp(curve, 1, expression, 1));
  }
}
