// Tolerance instances of the stand-in: the instance classes (annotation containers of
// type 248) and what the instance conversions ask of them.
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// Each class is registered after the parent it names within this file: TOL_FEAT_instance first,
// then TOL_FEAT_feature_instance ahead of the tolerance and target instances, and
// TOL_FEAT_ident_instance ahead of the directed one. Initialisation follows the order of these
// definitions, so moving a child up would name a parent not yet registered here.
Orv::OM::ClassId TOL_FEAT_instanceClassId = zjhost::register_host_class("TOL_FEAT_instance", "ANNOT_container");
Orv::OM::ClassId TOL_FEAT_feature_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_feature_instance", "TOL_FEAT_instance");
Orv::OM::ClassId TOL_FEAT_tolerance_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_tolerance_instance", "TOL_FEAT_feature_instance");
Orv::OM::ClassId TOL_FEAT_target_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_target_instance", "TOL_FEAT_feature_instance");
Orv::OM::ClassId TOL_FEAT_ident_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_ident_instance", "TOL_FEAT_instance");
Orv::OM::ClassId TOL_FEAT_dir_ident_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_dir_ident_instance", "TOL_FEAT_ident_instance");
Orv::OM::ClassId TOL_FEAT_complex_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_complex_instance", "TOL_FEAT_instance");
Orv::OM::ClassId TOL_FEAT_member_instanceClassId =
    zjhost::register_host_class("TOL_FEAT_member_instance", "TOL_FEAT_instance");

// ANNOT_root_set_text_data stores the text data tag under this attribute.
Orv::OM::AttributeId TOL_FEAT_feature_instance::app_text_text_dataAttId =
    zjhost::attribute_id("TOL_FEAT_feature_instance", "app_text_text_data", true);
Orv::OM::AttributeId TOL_FEAT_target_instance::target_ball_sizeAttId =
    zjhost::attribute_id("TOL_FEAT_target_instance", "target_ball_size", true);
Orv::OM::ClassId GdtSymbolClassId = zjhost::register_host_class("GdtSymbol", "Orv::OM::TaggedObject");

namespace {

// A tag without a tolerance object reads as one shared default Object, so the ask functions below
// answer with field defaults instead of failing. The function sits in an unnamed namespace, so
// each source file can have its own.
const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  const zjhost::tol::Object* o = zjhost::tol::find(tag);
  return o == nullptr ? kNone : *o;
}

void hand_out_tags(const std::vector<tag_t>& tags, int* count, tag_t** out) {
  zjhost::detail::hand_out(tags, count, out);
}

}  // namespace

tag_t TOL_FEAT_instance_ask_object(tag_t instance) {
  if (zjhost::enter("TOL_FEAT_instance_ask_object", instance)) return NULL_TAG;
  // One tolerance object type serves instances, features, symbols and dimensions alike; each ask
  // function picks the field it needs and does not check what sort of thing the tag is.
  return view(instance).refers_to;
}
void TOL_FEAT_instance_ask_children(tag_t instance, int* count, tag_t** children) {
  // Handing out the empty list first means that count and children are written on the early return
  // too. The other list questions in this file follow the same order.
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, children);
  if (zjhost::enter("TOL_FEAT_instance_ask_children", instance)) return;
  hand_out_tags(view(instance).children, count, children);
}
tag_t TOL_FEAT_instance_ask_datum_symbol(tag_t instance) {
  if (zjhost::enter("TOL_FEAT_instance_ask_datum_symbol", instance)) return NULL_TAG;
  return view(instance).datum_symbol;
}
tag_t TOL_FEAT_instance_ask_dimension(tag_t instance) {
  if (zjhost::enter("TOL_FEAT_instance_ask_dimension", instance)) return NULL_TAG;
  return view(instance).dimension;
}
// Changes no tolerance object: the call and its arguments go to enter_j and the result is ignored.
// The slave, normalize, area update, leader attachment and destroy calls in this file work the
// same way.
void TOL_FEAT_instance_set_units(tag_t instance, int units) {
  zjhost::enter_j("TOL_FEAT_instance_set_units", instance, units);
}
void TOL_FEAT__make_it_a_slave(tag_t instance, tag_t feature) {
  zjhost::enter_j("TOL_FEAT__make_it_a_slave", instance, feature);
}
logical TOL_FEAT_instance_needs_update(tag_t instance) {
  if (zjhost::enter("TOL_FEAT_instance_needs_update", instance)) return false;
  return view(instance).needs_update;
}
void TOL_FEAT_instance_normalize(tag_t instance) { zjhost::enter_j("TOL_FEAT_instance_normalize", instance); }
void TOL_FEAT_complex_instance_ask_members(tag_t instance, int* count, tag_t** members) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, members);
  if (zjhost::enter("TOL_FEAT_complex_instance_ask_members", instance)) return;
  hand_out_tags(view(instance).members, count, members);
}
void TOL_FEAT_target_instance_ask_size_values(tag_t instance, double values[6]) {
  // All six values are zeroed before enter, so an early return leaves no element unset for the
  // caller.
  for (int i = 0; i < 6; ++i) values[i] = 0.0;
  if (zjhost::enter("TOL_FEAT_target_instance_ask_size_values", instance)) return;
  for (int i = 0; i < 6; ++i) values[i] = view(instance).size_values[i];
}
void ANN_GBL_ask_appended_text_cfw(tag_t part, int cfw[3]) {
  cfw[0] = cfw[1] = cfw[2] = 0;
  if (zjhost::enter("ANN_GBL_ask_appended_text_cfw", part)) return;
  // Just the first element comes from the answers queue, with 1 passed along as the second
  // argument; the other two are fixed at 1 and 2. On the early return all three stay 0.
  cfw[0] = static_cast<int>(zjhost::answers().pop_int("ANN_GBL_ask_appended_text_cfw", 1));
  cfw[1] = 1;
  cfw[2] = 2;
}
// Creates a new text data object on each call that gets past enter_j. The caller passes the tag to
// TC_DRAFT_set_text_data for its settings and to ANNOT_root_set_text_data to attach it to an
// instance. The option is not kept in the object here.
tag_t TC_DRAFT_init_text_data(int option) {
  if (zjhost::enter_j("TC_DRAFT_init_text_data", option)) return NULL_TAG;
  return zjhost::tol::new_object(zjhost::register_host_class("TC_DRAFT_text_data", "Orv::OM::TaggedObject"));
}
void TC_DRAFT_set_text_data(tag_t text_data, const int cfw[3], const ANN_GBL_char_parms_s* parms) {
  // cfw must point to three readable ints, while parms may be null and then counts as a character
  // size of 0.0.
  zjhost::enter_j("TC_DRAFT_set_text_data", text_data, cfw[0], cfw[1], cfw[2], parms ? parms->char_size : 0.0);
}
void ANNOT_root_set_text_data(Orv::OM::Object* root, tag_t instance, tag_t text_data) {
  if (zjhost::enter_j("ANNOT_root_set_text_data", static_cast<const void*>(root), instance, text_data)) return;
  // The attribute is set on the instance, not on the root object, whose pointer is passed to
  // enter_j and otherwise unused. The instance's class therefore needs the attribute of
  // TOL_FEAT_feature_instance.
  zjhost::set_object_attribute(instance, TOL_FEAT_feature_instance::app_text_text_dataAttId.id, text_data);
}
logical TOL_FEAT_is_datum_ident_feature(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_datum_ident_feature", feature)) return false;
  // Element 0 answers whether the feature is a datum identifier, and element 1, read by
  // TOL_FEAT_has_datum_ident, whether it has one. The two are independent flags.
  return view(feature).datum_ident[0];
}
logical TOL_FEAT_has_datum_ident(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_has_datum_ident", feature)) return false;
  return view(feature).datum_ident[1];
}
tag_t TOL_FEAT_ask_tol_of_size(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_tol_of_size", feature)) return NULL_TAG;
  return view(feature).tol_of_size;
}
logical ANN_DATUM_is_assoc_dim_datum_ident(tag_t symbol) {
  if (zjhost::enter("ANN_DATUM_is_assoc_dim_datum_ident", symbol)) return false;
  return view(symbol).assoc_dim_datum;
}
double ANN_DATUM_compute_dim_refpt(tag_t symbol) {
  if (zjhost::enter("ANN_DATUM_compute_dim_refpt", symbol)) return 0.0;
  return view(symbol).dim_refpt;
}
tag_t ANN_DATUM_ask_ext_line_assoc(tag_t symbol) {
  if (zjhost::enter("ANN_DATUM_ask_ext_line_assoc", symbol)) return NULL_TAG;
  return view(symbol).ext_line_assoc;
}
int TOL_FEAT__ask_dim_value_type(tag_t dimension) {
  if (auto st = zjhost::enter("TOL_FEAT__ask_dim_value_type", dimension)) return 0;
  return view(dimension).dim_value_type;
}
int TOL_FEAT_infer_value_type(tag_t feature, logical has_design) {
  // The value type does not come from the feature's tolerance object: it is a recorded answer
  // asked for by the feature and the design flag.
  return static_cast<int>(zjhost::recorded_answer("TOL_FEAT_infer_value_type", 1, feature, static_cast<bool>(has_design)));
}
// Gives the caller a newly taken structure, to be given back through TOL_FEAT_free_dimension_spec.
// The structure is a copy, so editing it changes nothing until TOL_FEAT_apply_dimension_spec is
// called.
void TOL_FEAT_ask_dimension_spec(tag_t feature, TOL_FEAT_dimension_spec_s** spec) {
  *spec = nullptr;
  if (zjhost::enter("TOL_FEAT_ask_dimension_spec", feature)) return;
  auto* s = zjhost::detail::take_or_raise<TOL_FEAT_dimension_spec_s>(1, "a tolerance feature's dimension specification");
  s->kind = view(feature).spec_kind;
  s->value_type = view(feature).spec_value_type;
  *spec = s;
}
void TOL_FEAT_apply_dimension_spec(tag_t feature, const TOL_FEAT_dimension_spec_s* spec) {
  // A null specification is still passed to enter_j, with 0 as its value type, before the call
  // returns without a change.
  if (zjhost::enter_j("TOL_FEAT_apply_dimension_spec", feature, spec ? spec->value_type : 0) || spec == nullptr) return;
  // The value type is the one field written back. If a caller reads kind 1 and value type 2 and
  // changes them to 3 and 4, the next question gives kind 1 and value type 4.
  zjhost::tol::object(feature).spec_value_type = spec->value_type;
}
void TOL_FEAT_free_dimension_spec(TOL_FEAT_dimension_spec_s* spec) {
  zjhost::releasing("TOL_FEAT_free_dimension_spec", [spec] { SM_free(spec); });
}
void Orv::GdtSymbol::CreateDatumParms(Orv::OM::Object* symbol, const GDT_datum_parms_s& parms) {
  // A null symbol is passed on as tag 0, so OM_ask_object_tag is not called on a null pointer.
  zjhost::enter_j("Orv::GdtSymbol::CreateDatumParms", symbol ? OM_ask_object_tag(symbol) : 0u, parms.kind, parms.value,
                  parms.association, parms.flag);
}

// --- Datum targets and V36 features ------------------------------------------------------

Orv::OM::AttributeId TOL_FEAT_directed_dim::originAttId = zjhost::attribute_id("TOL_FEAT_directed_dim", "origin", true);
Orv::OM::AttributeId TOL_FEAT_directed_dim::m_valueTypeAttId =
    zjhost::attribute_id("TOL_FEAT_directed_dim", "m_valueType", true);

void TOL_FEAT_ask_features(tag_t part, int kind, int* count, tag_t** features) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, features);
  if (zjhost::enter("TOL_FEAT_ask_features", part, kind)) return;
  // Matches are gathered first because the size of the array to hand out is known only when the
  // walk has ended.
  std::vector<tag_t> out;
  RM_type_cursor_t cursor{};
  tag_t feature = NULL_TAG;
  // Visits the type-251 entities of the part, in contrast to the frames, which are type 159. The
  // cursor carries the position from the first call to the following ones, so both must use the
  // same variable.
  for (logical more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(part), 251, &feature, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &feature))
    if (view(feature).kind == kind) out.push_back(feature);
  hand_out_tags(out, count, features);
}
logical TOL_FEAT_is_datum_target(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_datum_target", feature)) return false;
  // A negative kind marks a feature that is no datum target, so 0 is a valid target kind. The -1
  // that TOL_FEAT_ask_target_kind returns early agrees with this.
  return view(feature).target_kind >= 0;
}
int TOL_FEAT_ask_target_kind(tag_t feature) {
  if (auto st = zjhost::enter("TOL_FEAT_ask_target_kind", feature)) return -1;
  return view(feature).target_kind;
}
void TOL_FEAT_ask_target_objects(tag_t feature, int* count, tag_t** objects) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, objects);
  if (zjhost::enter("TOL_FEAT_ask_target_objects", feature)) return;
  hand_out_tags(view(feature).target_objects, count, objects);
}
logical TOL_FEAT_is_planar_target(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_is_planar_target", feature)) return false;
  return view(feature).planar_target;
}
void TOL_FEAT_ask_target_area(tag_t feature, double values[2]) {
  // Both values are cleared ahead of enter, so the early return reports an area of 0 by 0.
  values[0] = values[1] = 0.0;
  if (zjhost::enter("TOL_FEAT_ask_target_area", feature)) return;
  values[0] = view(feature).target_area[0];
  values[1] = view(feature).target_area[1];
}
void TOL_FEAT_instance_update_area(tag_t instance) { zjhost::enter_j("TOL_FEAT_instance_update_area", instance); }
void TOL_FEAT_ask_face_refs(tag_t feature, int* count, int** refs) {
  zjhost::detail::hand_out(std::vector<int>{}, count, refs);
  if (zjhost::enter("TOL_FEAT_ask_face_refs", feature)) return;
  // The datum and design face questions below read this same field, each under its own tag. The
  // faces of a dimension are kept apart in dim_face_refs.
  zjhost::detail::hand_out(view(feature).face_refs, count, refs);
}
void TOL_FEAT_ask_datum_face_refs(tag_t datum, int* count, int** refs) {
  zjhost::detail::hand_out(std::vector<int>{}, count, refs);
  if (zjhost::enter("TOL_FEAT_ask_datum_face_refs", datum)) return;
  zjhost::detail::hand_out(view(datum).face_refs, count, refs);
}
// Replaces the feature's face references, which TOL_FEAT_ask_face_refs then returns. The flags
// appear in the text passed to enter_j but are not stored here. Both arrays must hold count
// elements, and a count of 0 leaves the feature with no references.
void TOL_FEAT__edit_feature_atts(tag_t feature, int count, const int* refs, const int* flags) {
  std::string text;
  // References and flags are paired by position: references 4 and 9 with flags 1 and 0 give
  // "4/1,9/0".
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(refs[i]) + "/" + std::to_string(flags[i]);
  if (zjhost::enter_j("TOL_FEAT__edit_feature_atts", feature, text)) return;
  zjhost::tol::object(feature).face_refs.assign(refs, refs + count);
}
int TOL_FEAT_ask_dimension_kind(tag_t feature) {
  // The early answer is -1 here, not the 0 that TOL_FEAT__ask_dim_value_type gives, so callers
  // must not treat the two alike.
  if (auto st = zjhost::enter("TOL_FEAT_ask_dimension_kind", feature)) return -1;
  return view(feature).dimension_kind;
}
logical TOL_FEAT_has_size(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_has_size", feature)) return false;
  return view(feature).has_size;
}
void TOL_FEAT_ask_dim_face_refs(tag_t feature, int* count, int** refs) {
  zjhost::detail::hand_out(std::vector<int>{}, count, refs);
  if (zjhost::enter("TOL_FEAT_ask_dim_face_refs", feature)) return;
  zjhost::detail::hand_out(view(feature).dim_face_refs, count, refs);
}
void FEAT_design_ask_faces(tag_t design, int* count, int** faces) {
  zjhost::detail::hand_out(std::vector<int>{}, count, faces);
  if (zjhost::enter("FEAT_design_ask_faces", design)) return;
  zjhost::detail::hand_out(view(design).face_refs, count, faces);
}
tag_t TOL_FEAT_ask_directed_dimension(tag_t feature) {
  if (zjhost::enter("TOL_FEAT_ask_directed_dimension", feature)) return NULL_TAG;
  return view(feature).directed_dimension;
}
logical TOL_FEAT_is_directed_angular(tag_t dimension) {
  if (zjhost::enter("TOL_FEAT_is_directed_angular", dimension)) return false;
  return view(dimension).directed_angular;
}
// Any nonzero recorded answer counts as true. The design's own tolerance object is neither read
// nor changed here.
logical FEAT_convert_to_v17(tag_t design) { return zjhost::recorded_answer("FEAT_convert_to_v17", 1, design) != 0; }
logical TOL_FEAT_need_to_convert_leaders(tag_t instance) {
  if (zjhost::enter("TOL_FEAT_need_to_convert_leaders", instance)) return false;
  return view(instance).convert_leaders;
}
void TOL_FEAT_make_leaders_attach_center(tag_t instance) {
  zjhost::enter_j("TOL_FEAT_make_leaders_attach_center", instance);
}
logical ANN_DATUM_is_generic_datum(tag_t symbol) {
  if (zjhost::enter("ANN_DATUM_is_generic_datum", symbol)) return false;
  return view(symbol).generic_datum;
}
double ANN_DATUM_ask_param_percent(tag_t symbol) {
  if (zjhost::enter("ANN_DATUM_ask_param_percent", symbol)) return 0.0;
  return view(symbol).param_percent;
}
void ANN_DATUM_destroy(tag_t symbol) { zjhost::enter_j("ANN_DATUM_destroy", symbol); }
