// Datum feature symbols as the drafting fix-up pass sees them: the three kinds of
// datum parameters, the symbol's retain and datum state, its leader, stub and text
// box, and the dimension extension lines a datum may hang on.
#include <array>
#include <cmath>
#include <unordered_map>

#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv::Annot {
// Objects at namespace scope in one source file are initialised in the order they are defined, so
// the base class is registered here before the three parms classes that name it as their parent.
// Keep DatumParms first.
OM::ClassId DatumParmsClassId = zjhost::register_host_class("Orv::Annot::DatumParms", "Orv::OM::TaggedObject");
OM::ClassId DatumOnDimensionParmsClassId =
    zjhost::register_host_class("Orv::Annot::DatumOnDimensionParms", "Orv::Annot::DatumParms");
OM::ClassId DatumOnFeatureParmsClassId =
    zjhost::register_host_class("Orv::Annot::DatumOnFeatureParms", "Orv::Annot::DatumParms");
OM::ClassId DatumOnExtensionLineParmsClassId =
    zjhost::register_host_class("Orv::Annot::DatumOnExtensionLineParms", "Orv::Annot::DatumParms");
// Declared on the base class but written by make_parms for the feature and extension line kinds.
// The dimension kind is described by its own three attributes below, and its factory leaves this
// one unset.
OM::AttributeId DatumParms::parameterAttId = zjhost::attribute_id("Orv::Annot::DatumParms", "parameter", true);
OM::AttributeId DatumOnDimensionParms::offsetAttId =
    zjhost::attribute_id("Orv::Annot::DatumOnDimensionParms", "offset", true);
OM::AttributeId DatumOnDimensionParms::extension_lineAttId =
    zjhost::attribute_id("Orv::Annot::DatumOnDimensionParms", "extension_line", true);
OM::AttributeId DatumOnDimensionParms::scaleAttId =
    zjhost::attribute_id("Orv::Annot::DatumOnDimensionParms", "scale", true);

void LeaderDefinition::GetTerminatorPoint(double point[3]) const {
  for (int i = 0; i < 3; ++i) point[i] = point_[i];
}

namespace {
// Shared by the two factories whose parms consist of a single curve parameter. If the object
// cannot be created, the null goes back to the factory's caller.
OM::Object* make_parms(OM::ClassId cls, double parameter) {
  OM::Object* o = OM_create_object(cls);
  if (o != nullptr) OM_set_real(o, DatumParms::parameterAttId, parameter);
  return o;
}
}  // namespace

// Sets the three dimension attributes one by one instead of going through make_parms, because this
// kind has no use for the base parameter. A status from enter ends the call before an object is
// created.
OM::Object* DatumOnDimensionParmsFactory::object(double scale, int extension_line, double offset) {
  if (zjhost::enter("Orv::Annot::DatumOnDimensionParmsFactory::object", scale, extension_line, offset)) return nullptr;
  OM::Object* o = OM_create_object(DatumOnDimensionParmsClassId);
  if (o == nullptr) return nullptr;
  OM_set_real(o, DatumOnDimensionParms::scaleAttId, scale);
  OM_set_int(o, DatumOnDimensionParms::extension_lineAttId, extension_line);
  OM_set_real(o, DatumOnDimensionParms::offsetAttId, offset);
  return o;
}
OM::Object* DatumOnFeatureParmsFactory::object(double parameter) {
  if (zjhost::enter("Orv::Annot::DatumOnFeatureParmsFactory::object", parameter)) return nullptr;
  return make_parms(DatumOnFeatureParmsClassId, parameter);
}
OM::Object* DatumOnExtensionLineParmsFactory::object(double parameter) {
  if (zjhost::enter("Orv::Annot::DatumOnExtensionLineParmsFactory::object", parameter)) return nullptr;
  return make_parms(DatumOnExtensionLineParmsClassId, parameter);
}
}  // namespace Orv::Annot

// Second place to look for a symbol's parms: ANN_DATUM_ask_any_parms turns to it when the
// annotation's own parms pointer is null.
Orv::OM::AttributeId Orv::GdtSymbol::cached_parmsAttId = zjhost::attribute_id("GdtSymbol", "cached_parms", true);

namespace {
// State behind the queries in this file, in three independent tables: symbols by symbol tag,
// displays by part tag, and extension lines by dimension tag. The twelve doubles are two lines of
// six values, the first line in slots 0 to 5 and the second in 6 to 11.
struct DatumStore {
  std::unordered_map<tag_t, zjhost::annot::DatumSymbol> symbols;
  std::unordered_map<tag_t, int> displays;
  std::unordered_map<tag_t, std::array<double, 12>> extension_lines;
};
// Built on first use, so static initialisers may call it whatever their order, and not deleted, so
// it also outlasts static destruction.
DatumStore& ds() {
  static auto* s = new DatumStore;
  return *s;
}
// The comma expression runs the registration and then yields true for the constant. The hook
// assigns a fresh store, which ends the life of the old entries: a reference obtained from
// datum_symbol must not be kept across a reset.
[[maybe_unused]] const bool kDatumRegistered =
    (zjhost::register_reset_hook("annotation datum symbols", [] { ds() = DatumStore{}; }), true);

// Lookup for the queries. An unknown tag yields the shared default symbol and adds nothing to the
// table, so asking about a symbol does not make it known. Code that writes goes through
// datum_symbol instead.
const zjhost::annot::DatumSymbol& sym(tag_t symbol) {
  static const zjhost::annot::DatumSymbol kNone;
  auto it = ds().symbols.find(symbol);
  return it == ds().symbols.end() ? kNone : it->second;
}
Orv::OM::Object* object_of(tag_t tag) { return tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag); }
// The public parms query does the lookup, so its own enter call runs as well, after that of the
// is_assoc function. A symbol without parms belongs to none of the three kinds.
bool parms_of_class(tag_t symbol, Orv::OM::ClassId cls) {
  const Orv::OM::Object* p = ANN_DATUM_ask_any_parms(symbol);
  return p != nullptr && OM_IsSubClass(p->GetClassId(), cls);
}
// Sets the annotation's own pointer, which ANN_DATUM_ask_any_parms prefers, so the new parms take
// effect even where cached ones exist. Null parms, as a factory returns on failure, leave the
// current ones in place.
void replace_parms(tag_t symbol, Orv::OM::Object* parms) {
  Orv::OM::Object* o = object_of(symbol);
  if (o == nullptr || parms == nullptr) return;
  OM_set_pointer(o, Orv::Annot::AnnotationObject::parmsAttId, parms);
}
}  // namespace

int ANN_GBL_ask_drf_datum_display(tag_t part) {
  if (auto st = zjhost::enter("ANN_GBL_ask_drf_datum_display", part)) return *st;
  auto it = ds().displays.find(part);
  return it == ds().displays.end() ? 0 : it->second;
}
logical ANN_DATUM_is_datum_arrow(tag_t symbol) {
  if (auto st = zjhost::enter("ANN_DATUM_is_datum_arrow", symbol)) return *st != 0;
  return sym(symbol).datum_arrow;
}
logical ANN_RETAIN_is_object_retained(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_RETAIN_is_object_retained", annotation)) return *st != 0;
  return sym(annotation).retained;
}
// Converts the stored retain_fixable flag to 0 or 1 for recorded_answer and reads a non-zero
// result as true.
logical ANN_RETAIN_fix_no_reason_retains(tag_t annotation) {
  return zjhost::recorded_answer("ANN_RETAIN_fix_no_reason_retains", sym(annotation).retain_fixable ? 1 : 0,
                                 annotation) != 0;
}
int ANN_RETAIN_ask_assoc_validity(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_RETAIN_ask_assoc_validity", annotation)) return *st;
  return sym(annotation).assoc_validity;
}
// Own parms win over cached ones. The order matters to the conversions below, which replace just
// the own pointer and rely on it hiding the cached parms.
Orv::OM::Object* ANN_DATUM_ask_any_parms(tag_t symbol) {
  if (zjhost::enter("ANN_DATUM_ask_any_parms", symbol)) return nullptr;
  const Orv::OM::Object* o = object_of(symbol);
  if (o == nullptr) return nullptr;
  auto* own = static_cast<Orv::OM::Object*>(OM_ask_pointer(o, Orv::Annot::AnnotationObject::parmsAttId));
  if (own != nullptr) return own;
  return static_cast<Orv::OM::Object*>(OM_ask_pointer(o, Orv::GdtSymbol::cached_parmsAttId));
}
// The three kinds are sibling classes under DatumParms. After
// ANN_DATUM_change_to_extension_line_datum, for example, the class test fails here and holds in
// ANN_DATUM_is_assoc_extline.
logical ANN_DATUM_is_assoc_dim(tag_t symbol) {
  if (auto st = zjhost::enter("ANN_DATUM_is_assoc_dim", symbol)) return *st != 0;
  return parms_of_class(symbol, Orv::Annot::DatumOnDimensionParmsClassId);
}
logical ANN_DATUM_is_assoc_extline(tag_t symbol) {
  if (auto st = zjhost::enter("ANN_DATUM_is_assoc_extline", symbol)) return *st != 0;
  return parms_of_class(symbol, Orv::Annot::DatumOnExtensionLineParmsClassId);
}
logical ANN_DATUM_is_assoc_geometry(tag_t symbol) {
  if (auto st = zjhost::enter("ANN_DATUM_is_assoc_geometry", symbol)) return *st != 0;
  return parms_of_class(symbol, Orv::Annot::DatumOnFeatureParmsClassId);
}
// The symbol gets new parms with parameter 0.5, and the parameter it had before is not carried
// over. The feature conversion below works the same way.
void ANN_DATUM_change_to_extension_line_datum(tag_t symbol) {
  if (zjhost::enter_j("ANN_DATUM_change_to_extension_line_datum", symbol)) return;
  replace_parms(symbol, Orv::Annot::DatumOnExtensionLineParmsFactory::object(0.5));
}
void ANN_DATUM_change_to_on_feature_datum(tag_t symbol) {
  if (zjhost::enter_j("ANN_DATUM_change_to_on_feature_datum", symbol)) return;
  replace_parms(symbol, Orv::Annot::DatumOnFeatureParmsFactory::object(0.5));
}
int ANN_DATUM_ask_extline_assoc(tag_t symbol) {
  if (auto st = zjhost::enter("ANN_DATUM_ask_extline_assoc", symbol)) return *st;
  return sym(symbol).extline;
}
logical ANN_DATUM_ask_dim_ext_line_endpts(tag_t symbol, double start[3], double end[3]) {
  // Outputs are cleared before enter is asked, so each early return leaves both points defined.
  for (int i = 0; i < 3; ++i) start[i] = end[i] = 0.0;
  if (auto st = zjhost::enter("ANN_DATUM_ask_dim_ext_line_endpts", symbol)) return *st != 0;
  const zjhost::annot::DatumSymbol& s = sym(symbol);
  // The flag tells a symbol with no stored line from one whose end points really are at the
  // origin.
  if (!s.has_endpoints) return false;
  for (int i = 0; i < 3; ++i) {
    start[i] = s.start[i];
    end[i] = s.end[i];
  }
  return true;
}
// Zero stands for no orientation, and the result just repeats that test: a stored 2 gives true
// with 2, while an unknown symbol gets whatever the default symbol holds.
logical ANN_DATUM_ask_leader_orientation(tag_t symbol, int* orientation) {
  *orientation = 0;
  if (auto st = zjhost::enter("ANN_DATUM_ask_leader_orientation", symbol)) return *st != 0;
  *orientation = sym(symbol).leader_orientation;
  return *orientation != 0;
}
// No projection is computed. The given point comes back as the nearest one, and the parameter is
// taken from the queued answers when enter lets the call proceed. Of the matrix, just its last
// element is passed to enter.
void ANN_BASE_ASSOC_ask_nearest_point_and_parameter(tag_t curve, const double matrix[9], const double point[3],
                                                    double nearest[3], double* parameter) {
  for (int i = 0; i < 3; ++i) nearest[i] = point[i];
  *parameter = 0.0;
  if (zjhost::enter_j("ANN_BASE_ASSOC_ask_nearest_point_and_parameter", curve, matrix[8], point[0], point[1],
                      point[2]))
    return;
  *parameter = zjhost::answers().pop_real("ANN_BASE_ASSOC_ask_nearest_point_and_parameter", 0.0);
}
logical ANN_ARROW_has_arrows(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_ARROW_has_arrows", annotation)) return *st != 0;
  return ANN_ARROW_ask_num_arrows(annotation) > 0;
}
void ANN_ask_stub(tag_t symbol, double first[3], double second[3]) {
  for (int i = 0; i < 3; ++i) first[i] = second[i] = 0.0;
  if (zjhost::enter("ANN_ask_stub", symbol)) return;
  for (int i = 0; i < 3; ++i) {
    first[i] = sym(symbol).stub[0][i];
    second[i] = sym(symbol).stub[1][i];
  }
}
// Rodrigues' rotation formula, with the angle in radians and the right-hand rule about the axis.
// The axis may have any length except zero, in which case the vector is returned unrotated.
void ANN_UTILS_rotate_vec(const double v[3], double angle, const double axis[3], double out[3]) {
  const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // The copy lets out be the same array as v. Without it the loop would overwrite components that
  // later ones need.
  const double in[3] = {v[0], v[1], v[2]};
  if (len == 0.0) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    return;
  }
  const double k[3] = {axis[0] / len, axis[1] / len, axis[2] / len};
  const double c = std::cos(angle), s = std::sin(angle);
  const double kxv[3] = {k[1] * in[2] - k[2] * in[1], k[2] * in[0] - k[0] * in[2], k[0] * in[1] - k[1] * in[0]};
  const double kv = k[0] * in[0] + k[1] * in[1] + k[2] * in[2];
  // Example: v (1,0,0), axis (0,0,2) and a quarter turn give k (0,0,1), kxv (0,1,0) and kv 0, so
  // out is (0,1,0) apart from rounding.
  for (int i = 0; i < 3; ++i) out[i] = in[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c);
}
void DIM_ask_dimension_extension_lines(tag_t dimension, double lines[2][6]) {
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < 6; ++i) lines[l][i] = 0.0;
  if (zjhost::enter("DIM_ask_dimension_extension_lines", dimension)) return;
  auto it = ds().extension_lines.find(dimension);
  if (it == ds().extension_lines.end()) return;
  // Undoes the layout of set_extension_lines: item 2 of the second line is slot 6 * 1 + 2 = 8.
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < 6; ++i) lines[l][i] = it->second[static_cast<std::size_t>(6 * l + i)];
}
void ANN_SYMBOL_ask_orientation(tag_t symbol, double matrix[9]) {
  // Indices 0, 4 and 8 are the diagonal, so this is the identity matrix. It remains when enter
  // ends the call. Otherwise the stored matrix replaces it, which for an unknown symbol is the
  // default symbol's.
  for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
  if (zjhost::enter("ANN_SYMBOL_ask_orientation", symbol)) return;
  for (int i = 0; i < 9; ++i) matrix[i] = sym(symbol).matrix[i];
}
void ANN_SYMBOL_ask_text_box(tag_t symbol, double* width, double* height) {
  *width = *height = 0.0;
  if (zjhost::enter("ANN_SYMBOL_ask_text_box", symbol)) return;
  *width = sym(symbol).box_width;
  *height = sym(symbol).box_height;
}
double ANN_SYMBOL_ask_text_angle(tag_t symbol) {
  if (zjhost::enter("ANN_SYMBOL_ask_text_angle", symbol)) return 0.0;
  return sym(symbol).text_angle;
}
int ANN_SYMBOL_ask_text_alignment(tag_t symbol) {
  if (auto st = zjhost::enter("ANN_SYMBOL_ask_text_alignment", symbol)) return *st;
  return sym(symbol).alignment;
}
void ANN_SYMBOL_ask_anchor_point(tag_t symbol, double point[3]) {
  for (int i = 0; i < 3; ++i) point[i] = 0.0;
  if (zjhost::enter("ANN_SYMBOL_ask_anchor_point", symbol)) return;
  for (int i = 0; i < 3; ++i) point[i] = sym(symbol).anchor[i];
}
double ANN_SYMBOL_ask_stub_angle(tag_t symbol) {
  if (zjhost::enter("ANN_SYMBOL_ask_stub_angle", symbol)) return 0.0;
  return sym(symbol).stub_angle;
}
// Writes through datum_symbol, so setting the flip of an unknown symbol creates its entry with the
// other fields at their defaults.
void ANN_SYMBOL_set_stub_flip(tag_t symbol, int flip) {
  if (zjhost::enter_j("ANN_SYMBOL_set_stub_flip", symbol, flip)) return;
  zjhost::annot::datum_symbol(symbol).stub_flip = flip;
}
// Returns a copy, so the caller's leader does not follow later changes to the symbol.
Orv::Annot::LeaderDefinition ANN_SYMBOL_ask_leader(tag_t symbol) {
  if (zjhost::enter("ANN_SYMBOL_ask_leader", symbol)) return {};
  return sym(symbol).leader;
}

namespace zjhost::annot {
// Creates a default entry when the tag is new, unlike sym. The reference survives later
// insertions, because unordered_map keeps its elements in place when it rehashes.
DatumSymbol& datum_symbol(tag_t symbol) { return ds().symbols[symbol]; }
void set_datum_display(tag_t part, int display) { ds().displays[part] = display; }
void set_extension_lines(tag_t dimension, const double lines[2][6]) {
  auto& l = ds().extension_lines[dimension];
  for (int i = 0; i < 12; ++i) l[static_cast<std::size_t>(i)] = lines[i / 6][i % 6];
}
}  // namespace zjhost::annot
