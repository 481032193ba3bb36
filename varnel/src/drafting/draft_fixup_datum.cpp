// Datum feature symbols of the drafting fix-up pass: old datum arrows brought to the
// current datum model, given datum parameters (on a dimension, on a feature, on an
// extension line), and their offset, parameter, stub and text box set from the
// geometry they hang on.
#include <array>
#include <cmath>

#include "drafting/draft_fixup.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace varnel::drafting {
namespace {

using V3 = std::array<double, 3>;

// Takes one datum symbol at a time through a chain of steps whose shared state is the symbol
// itself and the parameter object attached to it. The symbol must first pass a row of tests, and
// then the version decides. From 43 on, just the parameter object is created or reconciled; an
// older symbol is converted first and then gets its offset, curve parameter, stub flip and text
// origin. The parameter object has to come before the offset and curve parameter, because those
// steps write into it and return without effect when it is absent.
constexpr int kNewDatumVersion = 43;
constexpr int kDrawingViewType = 10;
constexpr int kOldDatumDisplay = 1;
constexpr double kParallelTol = 1e-10;
constexpr double kAngleTol = 1e-10;
constexpr double kOffsetTol = 1e-6;
constexpr double kUnitTol = 1e-10;
// Compared with a squared length, so it corresponds to a distance of 1e-10 between two unit
// vectors.
constexpr double kUnitDiffTol = 1.0000000000000001e-20;
constexpr double kDegreesToRadians = 0.01745329251994328;
// The modifier arrives as a whole number and the percent as a real, so 50 and 50.4 count as equal.
constexpr double kModifierSlack = 0.5;
constexpr double kOnDimensionScale = 1.0;
constexpr double kOnDimensionOffset = 0.0;
// Starting value for newly made feature and extension-line parameters, the middle of a 0 to 1
// span.
constexpr double kMidParameter = 0.5;

// Offset of the text box from the anchor by leader orientation (in half widths and
// half heights): 1 right, 2 left, 3 below, anything else above.
struct HalfBox {
  double w, h;
};
constexpr std::array<HalfBox, 4> kLeaderOffsets = {{{1, 0}, {-1, 0}, {0, -1}, {0, 1}}};
// Offset of the text box by text alignment 1 to 9 (5, the centre, adds nothing).
constexpr std::array<HalfBox, 9> kAlignmentOffsets = {
    {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
constexpr int kCentreAlignment = 5;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
// A vector no longer than the tolerance becomes zero instead of being divided by a tiny length.
// Callers that compare directions then see a difference of length 1 against a proper unit vector.
V3 unit(const V3& a, double tol) {
  const double n = norm(a);
  if (n <= tol) return {0.0, 0.0, 0.0};
  return {a[0] / n, a[1] / n, a[2] / n};
}
V3 from(const double p[3]) { return {p[0], p[1], p[2]}; }

// A point of the symbol's own axes taken into model coordinates (rows of the matrix
// are the axes).
V3 to_model(const double m[9], const V3& p) {
  V3 out{};
  // Sums the axes weighted by the coordinates, with no translation. With x axis (0,1,0) and y axis
  // (-1,0,0), the point (2,3,0) becomes (-3,2,0).
  for (int c = 0; c < 3; ++c) out[static_cast<std::size_t>(c)] = p[0] * m[c] + p[1] * m[3 + c] + p[2] * m[6 + c];
  return out;
}
// The third row is the z axis of the symbol, and rotated turns vectors about it.
V3 normal_of(const double m[9]) { return {m[6], m[7], m[8]}; }
V3 rotated(const V3& v, double angle, const double m[9]) {
  const V3 axis = normal_of(m);
  V3 out{};
  ANN_UTILS_rotate_vec(v.data(), angle, axis.data(), out.data());
  return out;
}
V3 to_view(tag_t view, const V3& p) {
  V3 out{};
  MAP_model_point_to_drawing_view(view, p.data(), out.data());
  return out;
}

V3 arrow_origin(tag_t symbol) {
  V3 o{};
  ANN_ARROW_ask_origin(symbol, 1, o.data());
  return o;
}

Orv::OM::Object* object_of(tag_t tag) { return tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag); }
bool is_of(const Orv::OM::Object* o, Orv::OM::ClassId cls) { return o != nullptr && OM_IsSubClass(o->GetClassId(), cls); }

// The first associated object, or its prototype for an occurrence; null when there is
// none or the prototype is not loaded.
tag_t first_object(tag_t symbol) {
  // Associativities are numbered from 1, so the count is tested before number 1 is asked for.
  if (ANN_ASSOC_ask_num_assoc(symbol) < 1) return NULL_TAG;
  tag_t object = ANN_ASSOC_ask_assoc_obj(symbol, 1);
  if (object == NULL_TAG || !OCC_is_occurrence(object)) return object;
  const tag_t prototype = OCC_ask_prototype_of_occ(object);
  const Orv::OM::Object* p = object_of(prototype);
  // A prototype that is just a stub cannot be examined, so it counts as no object at all and the
  // symbol is left alone.
  return p == nullptr || OM_is_stub(p) ? NULL_TAG : prototype;
}

// More than a query: for a retained symbol it calls the retain fix, and the symbol goes on only if
// that answers true. The class test stands first, so the datum and retain calls get GdtSymbol
// objects only.
bool qualifies(tag_t symbol) {
  if (symbol == NULL_TAG || !is_of(object_of(symbol), GdtSymbolClassId)) return false;
  // A part set to the old datum display keeps its symbols as they are, whatever its version.
  if (ANN_GBL_ask_drf_datum_display(CONTEXT_ask_work_part()) == kOldDatumDisplay) return false;
  if (!ANN_DATUM_is_datum_arrow(symbol)) return false;
  if (ANN_RETAIN_is_object_retained(symbol) && !ANN_RETAIN_fix_no_reason_retains(symbol)) return false;
  if (OCC_is_occurrence(symbol)) return false;
  const tag_t object = first_object(symbol);
  if (object == NULL_TAG || !RM_is_object(object)) return false;
  if (ANN_RETAIN_ask_assoc_validity(symbol) != 0) return false;
  // The object may exist and still be unusable; a status other than 0 stops the symbol here.
  return Orv::Annot::AssociativityUtils::GetAssociativityStatus(object, 0) == 0;
}

// A null parameter object leaves the attribute as it was.
void attach(tag_t symbol, Orv::OM::Object* parms) {
  if (parms == nullptr) return;
  OM_set_pointer(object_of(symbol), Orv::Annot::AnnotationObject::parmsAttId, parms);
}

// The symbol's arrow origin seen in the view of associativity 1, else in its first
// view (after taking it out of the symbol's axes); gives that view.
V3 origin_in_view(tag_t symbol, const V3& origin, tag_t* view) {
  *view = ANN_ASSOC_ask_assoc_view(symbol, 1);
  if (*view != NULL_TAG) return origin;
  *view = ES_VDG_ask_first_view(symbol);
  double m[9];
  ANN_SYMBOL_ask_orientation(symbol, m);
  return to_view(*view, to_model(m, origin));
}

// Picks the kind of parameters from the object: a dimension, a linear constraint, or else a curve
// or edge, which datum_parameters has already checked for.
void new_parameters(tag_t symbol, tag_t object) {
  const V3 o = arrow_origin(symbol);
  double m[9];
  ANN_SYMBOL_ask_orientation(symbol, m);
  if (DIM_is_dimension(object)) {
    double lines[2][6];
    DIM_ask_dimension_extension_lines(object, lines);
    const V3 start = to_model(m, from(lines[0])), end = to_model(m, from(lines[0] + 3));
    const V3 direction = sub(end, start), to_end = sub(end, o);
    const int line = VEC3_is_parallel(direction.data(), to_end.data(), kParallelTol) ? 1 : 2;
    attach(symbol, Orv::Annot::DatumOnDimensionParmsFactory::object(kOnDimensionScale, line, kOnDimensionOffset));
  } else if (CONSTRAINT_is_linear(object)) {
    tag_t view = NULL_TAG;
    const V3 p = origin_in_view(symbol, o, &view);
    // The point must be in the same view as the constraint test, so origin_in_view supplies both
    // the point and the view.
    if (CONSTRAINT_is_point_on_line(object, view, p.data()))
      attach(symbol, Orv::Annot::DatumOnFeatureParmsFactory::object(kMidParameter));
    else
      attach(symbol, Orv::Annot::DatumOnExtensionLineParmsFactory::object(kMidParameter));
  } else {
    attach(symbol, Orv::Annot::DatumOnFeatureParmsFactory::object(kMidParameter));
  }
}

// Both ends count as inside, so 0 and 100 lie on the feature.
bool in_percent_range(double v) { return v >= 0.0 && v <= 100.0; }

// A datum whose associativity modifier and parameter percent disagree on whether it
// sits on the feature becomes the kind its percent says, at the curve parameter
// nearest to where its leader ends.
void reconcile_kind(tag_t symbol) {
  if (!ANN_DATUM_is_assoc_extline(symbol) && !ANN_DATUM_is_assoc_geometry(symbol)) return;
  const double modifier = static_cast<double>(ANN_ASSOC_ask_modf(symbol, 1));
  const double percent = ANN_DATUM_ask_param_percent(symbol);
  // Small differences are not worth a change of kind.
  if (std::fabs(modifier - percent) <= kModifierSlack) return;
  const bool p_in = in_percent_range(percent), m_in = in_percent_range(modifier);
  // A differing value alone is not a conflict: 50 and 80 are both inside the range, and 120 and
  // 150 both outside, so in either case the kind stays.
  if (p_in == m_in) return;
  if (p_in)
    ANN_DATUM_change_to_extension_line_datum(symbol);
  else
    ANN_DATUM_change_to_on_feature_datum(symbol);
  const Orv::Annot::LeaderDefinition leader = ANN_SYMBOL_ask_leader(symbol);
  double matrix[9];
  // The nearest-point search needs the viewing direction in which the leader ends. Without a
  // terminator view the orientation of the symbol stands in.
  if (leader.GetTerminatorView() != NULL_TAG)
    VIEW_ask_matrix(leader.GetTerminatorView(), matrix);
  else
    ANN_SYMBOL_ask_orientation(symbol, matrix);
  double point[3], nearest[3], parameter = 0.0;
  leader.GetTerminatorPoint(point);
  ANN_BASE_ASSOC_ask_nearest_point_and_parameter(leader.GetTerminatorObject(), matrix, point, nearest, &parameter);
  // The parameters are asked for again after the change of kind, so the value goes into the object
  // the symbol holds now.
  if (Orv::OM::Object* parms = ANN_DATUM_ask_any_parms(symbol))
    OM_set_real(parms, Orv::Annot::DatumParms::parameterAttId, parameter);
}

// Answers whether the later steps may run. A dimension or a linear constraint as the
// first object of a symbol without parameters lets them run too: the offset on a
// dimension and the parameter on a linear feature are the steps for those.
bool datum_parameters(tag_t symbol) {
  if (OCC_is_occurrence(symbol)) return false;
  // Existing parameters are never replaced by new ones here, they are merely reconciled.
  if (ANN_DATUM_ask_any_parms(symbol) != nullptr) {
    reconcile_kind(symbol);
    return true;
  }
  const tag_t object = first_object(symbol);
  if (object == NULL_TAG) return false;
  // Any other kind of object gets no parameters, and the false answer ends the repair of an older
  // symbol before its offset, stub and text steps.
  if (!DIM_is_dimension(object) && !CONSTRAINT_is_linear(object) &&
      !is_of(object_of(object), Orv::WireFrame::CurveClassId) && !ES_solid_is_a_edge(object))
    return false;
  new_parameters(symbol, object);
  return true;
}

void offset_on_dimension(tag_t symbol) {
  Orv::OM::Object* parms = ANN_DATUM_ask_any_parms(symbol);
  // The class of the parameter object is checked as well, since the offset attribute written below
  // belongs to the dimension kind.
  if (!ANN_DATUM_is_assoc_dim(symbol) || !is_of(parms, Orv::Annot::DatumOnDimensionParmsClassId)) return;
  const tag_t dimension = first_object(symbol);
  if (dimension == NULL_TAG || !ANN_ARROW_has_arrows(symbol)) return;
  const int line = ANN_DATUM_ask_extline_assoc(symbol);
  if (line > 2) return;
  V3 start{}, end{};
  if (!ANN_DATUM_ask_dim_ext_line_endpts(symbol, start.data(), end.data())) {
    // The fallback uses line - 1 as an array index. Together with the test for values above 2,
    // this keeps the index at 0 or 1.
    if (line < 1) return;  // no extension line of the dimension to fall back on
    double lines[2][6], m[9];
    DIM_ask_dimension_extension_lines(dimension, lines);
    ANN_SYMBOL_ask_orientation(symbol, m);
    start = to_model(m, from(lines[line - 1]));
    end = to_model(m, from(lines[line - 1] + 3));
  }
  const V3 o = arrow_origin(symbol);
  const double d = norm(sub(end, o));
  // Compares magnitudes, so a stored offset of the right size is kept with the sign it has.
  if (std::fabs(d - std::fabs(OM_ask_real(parms, Orv::Annot::DatumOnDimensionParms::offsetAttId))) <= kOffsetTol)
    return;
  const double tol = EQ_ask_length_tolerance();
  const V3 diff = sub(unit(sub(end, o), kUnitTol), unit(sub(end, start), kUnitTol));
  // The sign tells on which side of the line's end the arrow sits. For a line from 0 to 10, an
  // arrow at 13 looks back towards the end, the directions differ, and the offset is 3; at 6 the
  // directions agree and it is -4. The tolerance is squared because the left side is a squared
  // length.
  OM_set_real(parms, Orv::Annot::DatumOnDimensionParms::offsetAttId, dot(diff, diff) > tol * tol ? d : -d);
}

void parameter_on_linear_feature(tag_t symbol) {
  if (OCC_is_occurrence(symbol)) return;
  const tag_t line = first_object(symbol);
  if (line == NULL_TAG || !CONSTRAINT_is_linear(line)) return;
  const Orv::OM::Object* o = object_of(symbol);
  auto* parms = static_cast<Orv::OM::Object*>(OM_ask_pointer(o, Orv::Annot::AnnotationObject::parmsAttId));
  // Falls back to the cached parameters when the symbol has none attached.
  if (parms == nullptr) parms = static_cast<Orv::OM::Object*>(OM_ask_pointer(o, Orv::GdtSymbol::cached_parmsAttId));
  if (parms == nullptr) return;
  double points[6];
  ES_ask_coordinates_of_line(line, points);
  tag_t view = NULL_TAG;
  V3 origin = origin_in_view(symbol, arrow_origin(symbol), &view);
  V3 start = to_view(view, from(points)), end = to_view(view, from(points + 3));
  // In a drawing view the depth is dropped from all three points, so the lengths below are
  // measured in the plane of the sheet.
  if (view != NULL_TAG && VIEW_ask_type(view) == kDrawingViewType) origin[2] = start[2] = end[2] = 0.0;
  const double length = norm(sub(end, start));
  // A line too short to divide by gives 0.
  const double g = length > EQ_ask_length_tolerance() ? norm(sub(origin, start)) / length : 0.0;
  const V3 diff = sub(unit(sub(end, start), kUnitTol), unit(sub(origin, start), kUnitTol));
  // The ratio stays positive only when the origin lies from the start in the direction of the
  // line. For a line from 0 to 10, an origin at 4 gives 0.4, one at 12 gives 1.2, and one at -2
  // gives -0.2.
  OM_set_real(parms, Orv::Annot::DatumParms::parameterAttId, dot(diff, diff) > kUnitDiffTol ? -g : g);
}

void stub_direction(tag_t symbol) {
  // Symbols on a dimension or on an extension line keep the stub they have.
  if (DIM_is_dimension(first_object(symbol)) || ANN_DATUM_is_assoc_extline(symbol)) return;
  const V3 o = arrow_origin(symbol);
  V3 first{}, second{};
  ANN_ask_stub(symbol, first.data(), second.data());
  const double tol = EQ_ask_length_tolerance();
  V3 stub = sub(first, second);
  const V3 to_second = sub(second, o);
  // A stub or a distance of no length has no direction to compare, so nothing is decided for it.
  if (dot(stub, stub) <= tol * tol || dot(to_second, to_second) <= tol * tol) return;
  const double angle = ANN_SYMBOL_ask_stub_angle(symbol);
  if (std::fabs(angle) > kAngleTol) {
    double m[9];
    ANN_SYMBOL_ask_orientation(symbol, m);
    // The stub angle is held in degrees and the rotation takes radians, so 90 is passed as about
    // 1.5708.
    stub = rotated(stub, angle * kDegreesToRadians, m);
  }
  // The flip is switched on when the directions disagree and is never switched off here.
  if (!VEC3_is_parallel(stub.data(), to_second.data(), tol)) ANN_SYMBOL_set_stub_flip(symbol, 1);
}

// Scales the table entry by half the box. A box 20 wide and 10 high with the entry (-1,0) gives
// (-10,0,0), and the rotation is skipped for an angle of practically zero.
V3 box_offset(const HalfBox& f, double w, double h, double angle, const double m[9]) {
  const V3 offset = {f.w * w / 2.0, f.h * h / 2.0, 0.0};
  return std::fabs(angle) > kAngleTol ? rotated(offset, angle, m) : offset;
}

void text_position(tag_t symbol) {
  if (OCC_is_occurrence(symbol) || first_object(symbol) == NULL_TAG) return;
  int orientation = 0;
  // Without a leader orientation there is no side to place the box on, so the text stays where it
  // is.
  if (!ANN_DATUM_ask_leader_orientation(symbol, &orientation)) return;
  double w = 0.0, h = 0.0, m[9];
  ANN_SYMBOL_ask_text_box(symbol, &w, &h);
  ANN_SYMBOL_ask_orientation(symbol, m);
  const double angle = ANN_SYMBOL_ask_text_angle(symbol);
  // Orientations 1 to 3 become indexes 0 to 2, and every other value lands on the last entry.
  const std::size_t o = orientation >= 1 && orientation <= 3 ? static_cast<std::size_t>(orientation - 1) : 3;
  V3 target{};
  ANN_SYMBOL_ask_anchor_point(symbol, target.data());
  target = add(target, box_offset(kLeaderOffsets[o], w, h, angle, m));
  const int alignment = ANN_SYMBOL_ask_text_alignment(symbol);
  // The range test guards the table index. The alignment offset adds to the leader offset: for a
  // 20 by 10 box, orientation 1 gives (10,0), alignment 1 gives (-10,5), and the sum is (0,5) from
  // the anchor.
  if (alignment != kCentreAlignment && alignment >= 1 && alignment <= 9)
    target = add(target, box_offset(kAlignmentOffsets[static_cast<std::size_t>(alignment - 1)], w, h, angle, m));
  const V3 model = to_model(m, target);
  V3 current{};
  ANN_ask_origin(symbol, current.data());
  // The origin is written only when it really moves, so a symbol already in place is not modified.
  if (norm(sub(model, current)) > EQ_ask_length_tolerance()) ANN_BASE_set_mapped_origin(symbol, model.data());
}

}  // namespace

void fixup_datum_symbol(tag_t symbol, int version) {
  if (!qualifies(symbol)) return;
  if (version >= kNewDatumVersion) {
    // The answer is of no use here, since no later step follows for these versions.
    datum_parameters(symbol);
    return;
  }
  const tag_t view = ES_VDG_ask_first_view(symbol);
  // An older symbol is repaired only if its first view is a member view of a drawing or a view of
  // type 10.
  if (view == NULL_TAG || (!VIEW_is_drafting_member(view) && VIEW_ask_type(view) != kDrawingViewType)) return;
  // The conversion precedes the parameters, so that datum_parameters judges the converted symbol.
  ANN_DATUM_convert(symbol, version);
  if (!datum_parameters(symbol)) return;
  offset_on_dimension(symbol);
  parameter_on_linear_feature(symbol);
  stub_direction(symbol);
  text_position(symbol);
}

}  // namespace varnel::drafting
