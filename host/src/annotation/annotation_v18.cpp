// Annotation release steps V18 to QJ6 in the host stand-in: the dimension setters,
// ordinate origins and margins, datum symbols, preferences and origin caches.
#include <map>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"


namespace {

// Answers dimension, margin, preference and origin queries from a store of its own, separate from
// the V17 one, and passes setter calls on to zjhost::enter_j. Most setters do nothing beyond that
// call, so a later query does not reflect them; the exceptions are the datum leg length, written
// to the root object, and the origin cache refresh, which clears a stored flag. The data behind
// the queries is put in by the setters in zjhost::annot. Queries without a stored entry fall back
// to zero, false or a null result.
Orv::OM::AttributeId kLegLength = zjhost::attribute_id("ANNOT_root", "datum_leg_length", true);

// The two preference maps hold a single int per object, which the queries place in values[0].
// Margins may have any length, and the query fits them to its fixed array.
struct V18Store {
  std::map<tag_t, std::vector<double>> margins;
  std::map<tag_t, int> dimension_prefs, units_prefs;
  std::map<tag_t, zjhost::annot::OriginData> origins;
};

V18Store& store() {
  static V18Store* s = new V18Store;  // never destroyed: late object destructors may reach it
  return *s;
}

// Every map in V18Store has to be cleared here, or its data carries over past a reset.
void reset_v18() {
  V18Store& s = store();
  s.margins.clear();
  s.dimension_prefs.clear();
  s.units_prefs.clear();
  s.origins.clear();
}

[[maybe_unused]] const bool kRegistered = [] {
  zjhost::register_reset_hook("annotation_v18", &reset_v18);
  return true;
}();

// Returns a pointer into the map, or nullptr when the annotation has no record. It stays valid
// while other entries are added, but not once its own entry is removed or the store is reset, so
// callers use it at once.
const zjhost::annot::OriginData* origin_of(tag_t annotation) {
  auto it = store().origins.find(annotation);
  return it == store().origins.end() ? nullptr : &it->second;
}

}  // namespace

// The value is only handed to enter_j with the tag; nothing in this store changes. The same holds
// for the setters that follow.
void DIM_set_tolerance_spacing(tag_t d, double v) { zjhost::enter_j("DIM_set_tolerance_spacing", d, v); }
void DIM_set_appended_text_spacing(tag_t d, double v) { zjhost::enter_j("DIM_set_appended_text_spacing", d, v); }
void DIM_set_dim_to_dim_line_spacing(tag_t d, double v) { zjhost::enter_j("DIM_set_dim_to_dim_line_spacing", d, v); }
void DIM_set_trim_dim_line_style(tag_t d, int style) { zjhost::enter_j("DIM_set_trim_dim_line_style", d, style); }

// Only code comes from the recorded answer, narrowed to int; the other two outputs are set to zero
// on each call.
void DIM_OORIG_ask_parameter_record(tag_t origin, int* code, int* second, double* third) {
  *second = 0;
  *third = 0.0;
  *code = static_cast<int>(zjhost::recorded_answer("DIM_OORIG_ask_parameter_record", 0, origin));
}
void DIM_OORIG_set_positive_direction(tag_t o, logical positive) {
  // Comparing with 0 turns the logical into a bool, so any nonzero value is passed on as true.
  zjhost::enter_j("DIM_OORIG_set_positive_direction", o, positive != 0);
}
void DIM_OORIG_set_axis_flip(tag_t o, int flip) { zjhost::enter_j("DIM_OORIG_set_axis_flip", o, flip); }

void ORD_MARGIN_ask_margin_data(tag_t margin, double data[ORD_MARGIN_DATA_SIZE]) {
  // Cleared before any return, so the caller never reads unset values.
  for (int i = 0; i < ORD_MARGIN_DATA_SIZE; ++i) data[i] = 0.0;
  if (zjhost::enter("ORD_MARGIN_ask_margin_data", margin)) return;
  auto it = store().margins.find(margin);
  if (it == store().margins.end()) return;
  // Bounded by both sizes: a shorter vector leaves the remaining entries at 0.0, and a longer one
  // is cut off at ORD_MARGIN_DATA_SIZE.
  for (std::size_t i = 0; i < it->second.size() && i < ORD_MARGIN_DATA_SIZE; ++i) data[i] = it->second[i];
}
void ORD_MARGIN_set_offset_distance(tag_t m, double d) { zjhost::enter_j("ORD_MARGIN_set_offset_distance", m, d); }
void DIM_ORD_convert_old_dogleg(tag_t d) { zjhost::enter_j("DIM_ORD_convert_old_dogleg", d); }
void ANN_DATUM_convert(tag_t s, int version) { zjhost::enter_j("ANN_DATUM_convert", s, version); }

void ANNOT_root_set_datum_leg_length(Orv::OM::Object* root, double length) {
  // A truthy result leaves the attribute on the root unchanged.
  if (zjhost::enter_j("ANNOT_root_set_datum_leg_length", OM_ask_object_tag(root), length)) return;
  OM_set_real(root, kLegLength, length);
}

int Orv::Annot::GlobalPreference::AskStackPreferenceDefault() {
  if (auto st = zjhost::enter("Orv::Annot::GlobalPreference::AskStackPreferenceDefault")) return *st;
  auto& t = zjhost::annot::settings(zjhost::work_part());
  // Uses find on the settings of the work part, so asking does not create the entry; a missing one
  // means 0.
  auto it = t.find("stack_preference_default");
  return it == t.end() ? 0 : static_cast<int>(it->second);
}
void Orv::Annot::Dimension::DimSetLeadingZeroForDimension(tag_t d, bool on) {
  zjhost::enter_j("Orv::Annot::Dimension::DimSetLeadingZeroForDimension", d, on);
}
void Orv::Annot::Dimension::DimSetLeadingZeroForTolerance(tag_t d, bool on) {
  zjhost::enter_j("Orv::Annot::Dimension::DimSetLeadingZeroForTolerance", d, on);
}
void Orv::Annot::Dimension::DimSetZeroToleranceDisplayStyle(tag_t d, int style) {
  zjhost::enter_j("Orv::Annot::Dimension::DimSetZeroToleranceDisplayStyle", d, style);
}
void ANNOT_annotation_set_stack_preference(Orv::OM::Object* a, int preference) {
  zjhost::enter_j("ANNOT_annotation_set_stack_preference", OM_ask_object_tag(a), preference);
}

// Allocates a new structure on each call, which the caller releases with
// ANN_GBL_free_dimensions_prefs. nullptr comes back only when enter ends the call; a dimension
// without stored preferences still gets a default-initialised structure.
ANN_dimension_prefs_s* ANN_ask_object_dimension_preferences(tag_t d) {
  if (zjhost::enter("ANN_ask_object_dimension_preferences", d)) return nullptr;
  auto* prefs = zjhost::detail::take_or_raise<ANN_dimension_prefs_s>(1, "a dimension's preferences");
  *prefs = ANN_dimension_prefs_s{};
  auto it = store().dimension_prefs.find(d);
  if (it != store().dimension_prefs.end()) prefs->values[0] = it->second;
  return prefs;
}
// Accepts nullptr, so the result of the query above can be passed in without a test.
void ANN_GBL_free_dimensions_prefs(ANN_dimension_prefs_s* prefs) {
  zjhost::releasing("ANN_GBL_free_dimensions_prefs", [&] {
    if (prefs != nullptr) SM_free(prefs);
  });
}
// Fills a structure the caller owns, so nothing has to be freed. It is reset first, which means
// old contents are lost even when the call ends early.
void ANN_ask_object_units_format_preferences(tag_t d, ANN_units_format_prefs_s* prefs) {
  *prefs = ANN_units_format_prefs_s{};
  if (zjhost::enter("ANN_ask_object_units_format_preferences", d)) return;
  auto it = store().units_prefs.find(d);
  if (it != store().units_prefs.end()) prefs->values[0] = it->second;
}

// A stored record alone is not enough: its has_origin flag must be set too.
logical ANN_BASE_has_origin(Orv::OM::Object* a) {
  if (auto st = zjhost::enter("ANN_BASE_has_origin", OM_ask_object_tag(a))) return *st != 0;
  const auto* o = origin_of(OM_ask_object_tag(a));
  return o != nullptr && o->has_origin;
}
int ANN_ORIGIN_ask_associative_origin_type(tag_t a) {
  if (auto st = zjhost::enter("ANN_ORIGIN_ask_associative_origin_type", a)) return *st;
  const auto* o = origin_of(a);
  return o == nullptr ? 0 : o->associative_type;
}
bool Orv::Annot::Base::IsOriginCacheOutOfDate(Orv::OM::Object* a) {
  if (auto st = zjhost::enter("Orv::Annot::Base::IsOriginCacheOutOfDate", OM_ask_object_tag(a))) return *st != 0;
  const auto* o = origin_of(OM_ask_object_tag(a));
  // An annotation without a record counts as up to date.
  return o != nullptr && o->out_of_date;
}
void ANN_ORIGIN_ask_associated_origin(tag_t a, tag_t* object, double origin[2]) {
  *object = NULL_TAG;
  // Outputs are cleared before the early return, so no record and an ended call both give NULL_TAG
  // and (0, 0).
  origin[0] = origin[1] = 0.0;
  if (zjhost::enter("ANN_ORIGIN_ask_associated_origin", a)) return;
  if (const auto* o = origin_of(a)) {
    *object = o->associated;
    origin[0] = o->origin[0];
    origin[1] = o->origin[1];
  }
}
tag_t ANN_ask_matrix_entity(tag_t a) {
  if (zjhost::enter("ANN_ask_matrix_entity", a)) return NULL_TAG;
  const auto* o = origin_of(a);
  return o == nullptr ? NULL_TAG : o->matrix;
}
void ANN_ORIGIN_update_origin(Orv::OM::Object* a, const double point[3], tag_t associated) {
  // Reads three coordinates from point, which must therefore not be null. The stored OriginData
  // keeps its old origin.
  zjhost::enter_j("ANN_ORIGIN_update_origin", OM_ask_object_tag(a), point[0], point[1], point[2], associated);
}
void ANN_BASE_refresh_origin_cache(Orv::OM::Object* a) {
  if (zjhost::enter_j("ANN_BASE_refresh_origin_cache", OM_ask_object_tag(a))) return;
  auto it = store().origins.find(OM_ask_object_tag(a));
  // Clears the flag and leaves the stored coordinates as they are. Going through find avoids
  // creating a record for an annotation that has none.
  if (it != store().origins.end()) it->second.out_of_date = false;
}

namespace zjhost::annot {
// Replaces the whole vector; values from an earlier call are not merged.
void set_margin_data(tag_t margin, std::vector<double> data) { store().margins[margin] = std::move(data); }
void set_dimension_prefs(tag_t d, int first) { store().dimension_prefs[d] = first; }
void set_units_format_prefs(tag_t d, int first) { store().units_prefs[d] = first; }
// Copies the full record, so out_of_date also takes the value in data, even after a refresh had
// cleared it.
void set_origin_data(tag_t a, const OriginData& data) { store().origins[a] = data; }
}  // namespace zjhost::annot


// Hands only the object's tag to enter_j and changes no stored state, as do the two conversions
// below.
void ANNOT_annotation_convert_to_qj6(Orv::OM::Object* a) {
  zjhost::enter_j("ANNOT_annotation_convert_to_qj6", OM_ask_object_tag(a));
}
void ANNOT_annotation_convert_to_qj75(Orv::OM::Object* a) {
  zjhost::enter_j("ANNOT_annotation_convert_to_qj75", OM_ask_object_tag(a));
}
void ANNOT_root_convert_to_qj75(Orv::OM::Object* root) {
  zjhost::enter_j("ANNOT_root_convert_to_qj75", OM_ask_object_tag(root));
}
