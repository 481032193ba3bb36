// Tolerance features of the stand-in as the feature steps of the conversion ask them:
// counts, references, validation, specs, opposed parameters and keyword texts.
#include <algorithm>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Answers queries about tolerance features from the state kept per tag, and applies the few
// changes that later queries must see. Calls report to zjhost::enter or zjhost::enter_j first, and
// a value from there ends them with a neutral result or, in one case, that status. Queries read
// through view, which gives a shared default object for an unknown tag, while setters write
// through zjhost::tol::object. Several functions do nothing beyond reporting the call. Structures
// handed to the caller are allocated here and go back through the matching free function.
const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  const zjhost::tol::Object* o = zjhost::tol::find(tag);
  return o == nullptr ? kNone : *o;
}

}  // namespace

void TOL_FEAT_ask_tolerances(tag_t feature, int* count, tag_t** tolerances) {
  // An empty list is handed out first so that the outputs are defined if enter ends the call. The
  // same order is used for the other list queries here.
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, tolerances);
  if (zjhost::enter("TOL_FEAT_ask_tolerances", feature)) return;
  zjhost::detail::hand_out(view(feature).tolerances, count, tolerances);
}
int TOL_FEAT_MODEL_ask_count(tag_t model, int index) {
  // An early end gives 0 and not the status, so callers cannot tell it from a count of zero.
  if (auto st = zjhost::enter("TOL_FEAT_MODEL_ask_count", model, index)) return 0;
  const auto& counts = view(model).model_counts;
  // An index outside the stored counts gives 0: with three counts, both -1 and 3 do. The lower
  // bound is tested before the cast to an unsigned index.
  return index >= 0 && index < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(index)] : 0;
}
tag_t TOL_FEAT_ask_referenced_object(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_referenced_object", feature)) return NULL_TAG;
  return view(feature).referenced_object;
}
int TOL_FEAT_ask_geom_def_type(tag_t feature) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_geom_def_type", feature)) return 0;
  return view(feature).geom_def_type;
}
logical TOL_FEAT_is_planar(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_planar", feature)) return false;
  return view(feature).planar;
}
// This function and the three after it report their arguments and change no tolerance state.
void TOL_FEAT__create_and_set_curve_map(tag_t cross_section, tag_t feature) {
  zjhost::enter_j("TOL_FEAT__create_and_set_curve_map", cross_section, feature);
}
void TOL_FEAT__create_subtol_name(tag_t part, int option) { zjhost::enter_j("TOL_FEAT__create_subtol_name", part, option); }
void TOL_FEAT__assign_face_names_for_feature(tag_t feature) {
  zjhost::enter_j("TOL_FEAT__assign_face_names_for_feature", feature);
}
void TOL_FEAT_size_parms_set_units(tag_t parms, int units, int version) {
  zjhost::enter_j("TOL_FEAT_size_parms_set_units", parms, units, version);
}
void TOL_FEAT_validate_using_rules(tag_t feature, logical a, logical b, logical c) {
  if (zjhost::enter_j("TOL_FEAT_validate_using_rules", feature, static_cast<bool>(a), static_cast<bool>(b),
                      static_cast<bool>(c)))
    return;
  // The fallback of -1 means no prepared answer and leaves the modified flag as it was. An answer
  // of 0 clears the flag and a positive one sets it.
  const long long modified = zjhost::answers().pop_int("TOL_FEAT_validate_using_rules", -1);
  if (modified >= 0) zjhost::tol::object(feature).modified = modified != 0;
}
void TOL_FEAT__for_all_instances(tag_t feature, void (*fn)(tag_t, void*), void* data) {
  if (zjhost::enter("TOL_FEAT__for_all_instances", feature) || fn == nullptr) return;
  // The loop runs over a copy of the list, so the callback may change the feature's instances
  // without invalidating the iteration. Instances added during the walk are not visited.
  const std::vector<tag_t> instances = view(feature).instances;
  for (tag_t instance : instances) fn(instance, data);
}
void TOL_FEAT_ask_feature_spec(tag_t feature, TOL_FEAT_feature_spec_s** spec) {
  *spec = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_feature_spec", feature)) return;
  // The caller owns the structure and gives it back through TOL_FEAT_free_output_data. The output
  // pointer is set after the fields are filled, so it stays null if the allocation raises.
  auto* s = zjhost::detail::take_or_raise<TOL_FEAT_feature_spec_s>(1, "a tolerance feature's specification");
  s->face_ref_count = view(feature).face_ref_count;
  s->output_count = 3;
  *spec = s;
}
int TOL_FEAT__validate_feat_spec(TOL_FEAT_feature_spec_s* spec, tag_t feature, void** key, int* count, tag_t** set) {
  *key = nullptr;
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, set);
  // A null spec is reported with an output count of -1; a spec from TOL_FEAT_ask_feature_spec
  // carries 3.
  if (auto st = zjhost::enter_j("TOL_FEAT__validate_feat_spec", feature, spec ? spec->output_count : -1)) return *st;
  // The key is held in a local until the set has been handed out. If that throws, the key is freed
  // here and the caller's pointer is still null, so nothing leaks.
  void* taken = zjhost::detail::take_or_raise<char>(8, "a validation key");
  try {
    zjhost::detail::hand_out(view(feature).validation_set, count, set);
  } catch (...) {
    SM_free(taken);  // the caller never saw the key
    throw;
  }
  *key = taken;
  // The key and the set are already with the caller at this point, even when the prepared status
  // is nonzero. Without a prepared answer the status is 0.
  return static_cast<int>(zjhost::answers().pop_int("TOL_FEAT__validate_feat_spec", 0));
}
void TOL_FEAT__edit_feature(tag_t feature, const TOL_FEAT_feature_spec_s* /*spec*/) {
  zjhost::enter_j("TOL_FEAT__edit_feature", feature);
}
void TOL_FEAT_free_output_data(TOL_FEAT_feature_spec_s* spec) {
  // The release runs inside zjhost::releasing, which receives the call's name and the free as a
  // closure. The other two free functions follow the same pattern.
  zjhost::releasing("TOL_FEAT_free_output_data", [spec] { SM_free(spec); });
}
logical TOL_FEAT_has_circularity(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_has_circularity", feature)) return false;
  return view(feature).circular;
}
void TOL_FEAT_break_circular_references(tag_t feature) {
  zjhost::enter_j("TOL_FEAT_break_circular_references", feature);
}
logical TOL_FEAT_size_has_problem(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_size_has_problem", feature)) return false;
  return view(feature).size_problem;
}
logical TOL_FEAT_is_oppel_feature(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_oppel_feature", feature)) return false;
  return view(feature).oppel;
}
void TOL_FEAT_ask_opposed_parms(tag_t feature, tag_t parms[2]) {
  // Both slots are cleared first, so an early end leaves two null tags and not the caller's old
  // values.
  parms[0] = parms[1] = NULL_TAG;
  if (zjhost::enter("TOL_FEAT_ask_opposed_parms", feature)) return;
  parms[0] = view(feature).opposed[0];
  parms[1] = view(feature).opposed[1];
}
std::string TOL_FEAT_ask_keyword_text(tag_t object) {
  if (zjhost::enter("TOL_FEAT_ask_keyword_text", object)) return {};
  return view(object).keyword_text;
}
// Stores the text that TOL_FEAT_ask_keyword_text returns, replacing the former one.
void TOL_FEAT_set_keyword_text(tag_t object, const std::string& text) {
  if (zjhost::enter("TOL_FEAT_set_keyword_text", object, text)) return;
  zjhost::tol::object(object).keyword_text = text;
}
// The text comes back unchanged when enter_j ends the call or when no other answer is prepared.
std::string TOL_FEAT_fixup_keyword_text(const std::string& text) {
  if (zjhost::enter_j("TOL_FEAT_fixup_keyword_text", text)) return text;
  return zjhost::answers().pop_text("TOL_FEAT_fixup_keyword_text", text);
}

// --- Feature details ----------------------------------------------------------------------

Orv::OM::AttributeId TOL_FEAT_model_atts::subtol_indexAttId =
    zjhost::attribute_id("TOL_FEAT_specification", "subtol_index", true);

tag_t Orv::TOL_FEAT_toleranceFactory::create_tolerance(tag_t part) {
  if (zjhost::enter_j("Orv::TOL_FEAT_toleranceFactory::create_tolerance", part)) return NULL_TAG;
  // The new tolerance belongs to no feature yet; TOL_FEAT_add_tolerance makes that link.
  return zjhost::tol::new_object(TOL_FEAT_toleranceClassId);
}
void TOL_FEAT_tolerance_take_size_tolerance(tag_t tolerance, tag_t size_tolerance) {
  zjhost::enter_j("TOL_FEAT_tolerance_take_size_tolerance", tolerance, size_tolerance);
}
void TOL_FEAT_clear_tol_of_size(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_clear_tol_of_size", feature)) return;
  zjhost::tol::object(feature).tol_of_size = NULL_TAG;
}
void TOL_FEAT__remove_subfeature_from_set(tag_t feature, tag_t subfeature, int set) {
  zjhost::enter_j("TOL_FEAT__remove_subfeature_from_set", feature, subfeature, set);
}
void TOL_FEAT_add_tolerance(tag_t feature, tag_t tolerance) {
  if (zjhost::enter("TOL_FEAT_add_tolerance", feature, tolerance)) return;
  // Appends without checking for duplicates. TOL_FEAT_ask_tolerances hands the list out in this
  // order.
  zjhost::tol::object(feature).tolerances.push_back(tolerance);
}
int TOL_FEAT_ask_subfeature_index(tag_t subfeature) {
  // An early end gives -1, so it cannot be mistaken for index 0.
  if (auto st = zjhost::enter("TOL_FEAT_ask_subfeature_index", subfeature)) return -1;
  return view(subfeature).subfeature_index;
}
void TOL_FEAT_set_subfeature_index(tag_t subfeature, int index) {
  if (zjhost::enter("TOL_FEAT_set_subfeature_index", subfeature, index)) return;
  zjhost::tol::object(subfeature).subfeature_index = index;
}
logical TOL_FEAT_should_convert_fc_length_param(tag_t feature, int* ident) {
  *ident = 0;
  if (zjhost::enter("TOL_FEAT_should_convert_fc_length_param", feature)) return false;
  *ident = view(feature).fc_length_ident;
  // A negative identifier means that there is nothing to convert, while 0 counts as a valid one.
  // The output is written in both cases, so a stored -1 gives false with the identifier at -1.
  return *ident >= 0;
}
logical TOL_FEAT_ask_size_usr_attr(tag_t feature, double* length) {
  *length = 0.0;
  if (zjhost::enter("TOL_FEAT_ask_size_usr_attr", feature)) return false;
  *length = view(feature).size_attr;
  // The return value tells whether the attribute exists. The length is copied regardless of it, so
  // callers have to test the result before using the length.
  return view(feature).has_size_attr;
}
void TOL_FEAT_delete_size_usr_attr(tag_t feature) {
  if (zjhost::enter_j("TOL_FEAT_delete_size_usr_attr", feature)) return;
  // Clears the presence flag alone; the stored length is left in place and may still be written by
  // TOL_FEAT_ask_size_usr_attr, together with a false result.
  zjhost::tol::object(feature).has_size_attr = false;
}
void TOL_FEAT_ask_datum_type(tag_t feature, TOL_FEAT_datum_type_s** data) {
  *data = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_datum_type", feature)) return;
  auto* d = zjhost::detail::take_or_raise<TOL_FEAT_datum_type_s>(1, "a datum feature's type");
  *d = TOL_FEAT_datum_type_s{};
  const auto& bodies = view(feature).datum_bodies;
  // At most 8 bodies are copied: a feature with 10 reports a count of 8 and its first 8 bodies.
  // The structure was cleared above, so unused slots hold zero values.
  d->count = static_cast<int>(std::min<std::size_t>(bodies.size(), 8));
  for (int i = 0; i < d->count; ++i) d->bodies[i] = bodies[static_cast<std::size_t>(i)];
  *data = d;
}
void TOL_FEAT_free_datum_type_data(TOL_FEAT_datum_type_s* data) {
  zjhost::releasing("TOL_FEAT_free_datum_type_data", [data] { SM_free(data); });
}
void TOL_FEAT_ask_geom_def(tag_t feature, TOL_FEAT_geom_def_s** definition) {
  *definition = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_geom_def", feature)) return;
  // The caller frees the definition with TOL_FEAT_free_geom_def. Both body slots are copied
  // whatever the type is, so a slot may hold a null tag.
  auto* d = zjhost::detail::take_or_raise<TOL_FEAT_geom_def_s>(1, "a tolerance feature's geometry definition");
  d->type = view(feature).geom_def_type;
  d->bodies[0] = view(feature).geom_bodies[0];
  d->bodies[1] = view(feature).geom_bodies[1];
  *definition = d;
}
void TOL_FEAT_free_geom_def(TOL_FEAT_geom_def_s* definition) {
  zjhost::releasing("TOL_FEAT_free_geom_def", [definition] { SM_free(definition); });
}
void BREF_ask_frecs_of_bref(tag_t bref, int* count, tag_t** frecs) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, frecs);
  if (zjhost::enter("BREF_ask_frecs_of_bref", bref)) return;
  zjhost::detail::hand_out(view(bref).frecs, count, frecs);
}
void TOL_FEAT_retype_model_features(int count, const tag_t* frecs) {
  // Joins the tags into one text so the whole list fits in a single recorded call: tags 12 and 15
  // become "12,15". A count of 0 gives an empty text and does not read frecs.
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(frecs[i]);
  zjhost::enter_j("TOL_FEAT_retype_model_features", count, text);
}
int FCF_ask_unit(tag_t fcf) {
  if (auto st = zjhost::enter("FCF_ask_unit", fcf)) return 0;
  return view(fcf).fcf_unit;
}
void FCF_set_unit(tag_t fcf, int unit) {
  if (zjhost::enter("FCF_set_unit", fcf, unit)) return;
  // FCF_ask_unit returns this value afterwards.
  zjhost::tol::object(fcf).fcf_unit = unit;
}
logical TOL_FEAT_is_assembly_feature(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_assembly_feature", feature)) return false;
  return view(feature).assembly;
}
tag_t TOL_FEAT_thd_ask_parent_feat_of_thread(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_thd_ask_parent_feat_of_thread", feature)) return NULL_TAG;
  return view(feature).parent_feature;
}
tag_t FEAT_design_ask_face_map(tag_t design) {
  if (zjhost::enter("FEAT_design_ask_face_map", design)) return NULL_TAG;
  return view(design).face_map;
}
tag_t FEAT_feature_rule_ask_face_map(tag_t rule) {
  if (zjhost::enter("FEAT_feature_rule_ask_face_map", rule)) return NULL_TAG;
  // Rules are looked up through zjhost::tol::rule, whereas the design's face map above comes from
  // the general object state through view.
  return zjhost::tol::rule(rule).face_map;
}
void FEAT_design_fixup_assy_rule_data(tag_t design, tag_t face_map, int option, logical flag) {
  zjhost::enter_j("FEAT_design_fixup_assy_rule_data", design, face_map, option, static_cast<bool>(flag));
}
void TOL_FEAT_SPLINE_GEAR_add_rules(tag_t part) { zjhost::enter_j("TOL_FEAT_SPLINE_GEAR_add_rules", part); }

Orv::OM::AttributeId TOL_FEAT_specification::circle_terminatorAttId =
    zjhost::attribute_id("TOL_FEAT_specification", "circle_terminator", true);
tag_t TOL_FEAT_create_circle_terminator(tag_t part) {
  if (zjhost::enter_j("TOL_FEAT_create_circle_terminator", part)) return NULL_TAG;
  // The terminator is a bare object that is attached to nothing here; linking it is left to the
  // caller.
  return zjhost::tol::new_object(zjhost::register_host_class("TOL_FEAT_terminator", "Orv::OM::TaggedObject"));
}
