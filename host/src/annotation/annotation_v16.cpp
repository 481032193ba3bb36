// Annotation model of V16 and later in the host stand-in: conversion flags,
// parameter objects, retain state, the part's settings table, datum identifiers,
// user attributes and the objects' own setters.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv::Annot {
// Registered ahead of the "first" attribute below, which names this class; definitions in one file
// are initialised in order.
OM::ClassId OldParametersClassId =
    zjhost::register_host_class("Orv::Annot::OldParameters", "Orv::OM::TaggedObject");
OM::AttributeId AnnotationObject::parmsAttId = zjhost::attribute_id("Orv::Annot::AnnotationObject", "parms", true);
OM::AttributeId BaseDimension::parmsAttId = zjhost::attribute_id("Orv::Annot::BaseDimension", "parms", true);
OM::AttributeId OldParameters::firstAttId = zjhost::attribute_id("Orv::Annot::OldParameters", "first", true);
}  // namespace Orv::Annot

Orv::OM::AttributeId ANNOT_annotation::originAttId = zjhost::attribute_id("ANNOT_annotation", "origin", true);
Orv::OM::AttributeId ANNOT_annotation::lengthAttId = zjhost::attribute_id("ANNOT_annotation", "length", true);

namespace {

// What is remembered for one tag. The defaults are also what the ask functions answer for a tag
// with no entry, so a changed default must be matched there.
struct EntityState {
  bool converted_v16 = false;
  bool datum_identifier = false;
  bool retained = false;
  int text_above_leader = 0;
  std::map<std::string, double> own;  // the objects' own setters, by setter name
};

// Settings and definitions are keyed by part, entity states and user attributes by the object's
// own tag. In both sets the tag is the leading part of the key, so the entries of one tag lie next
// to each other and can be reached with lower_bound.
struct V16Store {
  std::map<tag_t, EntityState> entities;
  std::map<tag_t, std::map<std::string, double>> settings;
  std::set<std::pair<tag_t, std::pair<std::string, std::string>>> user_attributes;
  std::set<std::pair<tag_t, std::pair<std::string, std::string>>> definitions;  // by part
};

V16Store& store() {
  static V16Store* s = new V16Store;  // never destroyed: late object destructors may reach it
  return *s;
}

// Clears the contents and keeps the store itself. References obtained earlier from settings() or
// entity() refer to erased elements afterwards and must not be used.
void reset_v16() {
  V16Store& s = store();
  s.entities.clear();
  s.settings.clear();
  s.user_attributes.clear();
  s.definitions.clear();
}

[[maybe_unused]] const bool kRegistered = [] {
  zjhost::register_reset_hook("annotation_v16", &reset_v16);
  return true;
}();

// Creates a default entry when the tag has none, so it is meant for writing. The ask functions use
// find instead, which keeps a question from adding entries.
EntityState& entity(tag_t tag) { return store().entities[tag]; }

// Keeps the last value given to a setter, filed under the setter's name, for own_setting to
// return. DIM_ANG_set_angular_units with 2 makes own_setting answer 2.0 for that name.
void own(tag_t tag, const char* setter, double value) { entity(tag).own[setter] = value; }

std::map<std::string, double>& work_settings() { return zjhost::annot::settings(zjhost::work_part()); }

// A setting that was not stored reads as 0.0, so it cannot be told from one stored as zero. The
// lookup by find adds no setting, although the part's table itself is created on first use.
double ask_setting(const char* name) {
  auto& t = work_settings();
  auto it = t.find(name);
  return it == t.end() ? 0.0 : it->second;
}

}  // namespace

logical ANN_BASE_is_converted_to_v16(tag_t e) {
  // When enter supplies a status, that status is the answer and the stored flag is not consulted.
  if (auto st = zjhost::enter("ANN_BASE_is_converted_to_v16", e)) return *st != 0;
  auto it = store().entities.find(e);
  return it != store().entities.end() && it->second.converted_v16;
}

void ANN_SUBENT_convert(tag_t e, int version) {
  if (zjhost::enter_j("ANN_SUBENT_convert", e, version)) return;
  // The version goes to enter_j alone; whichever version is given, the entity is marked as
  // converted.
  entity(e).converted_v16 = true;
}

void ANN_BASE__convert_away_GENDAT_record(Orv::OM::Object* object, tag_t e, logical remove) {
  if (zjhost::enter_j("ANN_BASE__convert_away_GENDAT_record", OM_ask_object_tag(object), e, remove != 0)) return;
  int code = RM__record_type_codes[42];
  int n = 0;
  rm503(&e, &code, &n);
  // rm221 runs only when rm503 leaves a positive count; n starts at 0, so an untouched count also
  // means no removal.
  if (n > 0) rm221(&e, &code);
}

logical ANN_DATUM_is_datum_identifier(tag_t aid) {
  if (auto st = zjhost::enter("ANN_DATUM_is_datum_identifier", aid)) return *st != 0;
  auto it = store().entities.find(aid);
  return it != store().entities.end() && it->second.datum_identifier;
}

void ANN_RETAIN_force_retain(tag_t a) {
  if (zjhost::enter_j("ANN_RETAIN_force_retain", a)) return;
  entity(a).retained = true;
}
void ANN_RETAIN_remove_force_retain(tag_t a) {
  if (zjhost::enter_j("ANN_RETAIN_remove_force_retain", a)) return;
  entity(a).retained = false;
}
logical ANN_RETAIN_is_retained(tag_t a) {
  if (auto st = zjhost::enter("ANN_RETAIN_is_retained", a)) return *st != 0;
  auto it = store().entities.find(a);
  return it != store().entities.end() && it->second.retained;
}
logical ANN_RETAIN_is_force_retained(tag_t a) {
  if (auto st = zjhost::enter("ANN_RETAIN_is_force_retained", a)) return *st != 0;
  auto it = store().entities.find(a);
  // Reads the same flag as ANN_RETAIN_is_retained, so past enter the two questions agree, and
  // ANN_RETAIN_remove_force_retain turns both off.
  return it != store().entities.end() && it->second.retained;
}

void DRF_AID_remove_parms(Orv::OM::Object* object) {
  if (zjhost::enter_j("DRF_AID_remove_parms", OM_ask_object_tag(object))) return;
  // The pointer is fetched before the attribute is cleared, or the parameters could no longer be
  // reached for deletion. Clearing comes before deleting so that the object does not point to a
  // deleted one meanwhile. Parameters held under BaseDimension's attribute are not touched.
  auto* parms = static_cast<Orv::OM::Object*>(OM_ask_pointer(object, Orv::Annot::AnnotationObject::parmsAttId));
  OM_set_pointer(object, Orv::Annot::AnnotationObject::parmsAttId, nullptr);
  if (parms != nullptr) OM_delete_object(parms);
}

int DIM_ANG_ask_angular_units(tag_t d) {
  // The units stored by DIM_ANG_set_angular_units are not read here; the answer is the recorded
  // one for this tag.
  return static_cast<int>(zjhost::recorded_answer("DIM_ANG_ask_angular_units", 0, d));
}

void ANN_NOTE_set_vertical_note(tag_t note, logical on) {
  if (zjhost::enter_j("ANN_NOTE_set_vertical_note", note, on != 0)) return;
  // The vertical flag is kept by the annot function, not in this file's entity state, so
  // v16_entity_state does not copy it.
  zjhost::annot::set_vertical_note(note, on != 0);
}

int ANN_LABEL_ask_text_above_leader(tag_t label) {
  if (auto st = zjhost::enter("ANN_LABEL_ask_text_above_leader", label)) return *st;
  auto it = store().entities.find(label);
  return it == store().entities.end() ? 0 : it->second.text_above_leader;
}

void ANN_NOTE_set_old_parameter(tag_t note, std::uint8_t value) {
  if (zjhost::enter_j("ANN_NOTE_set_old_parameter", note, static_cast<int>(value))) return;
  // The parameter arrives as an 8-bit type, which is a character type in practice; the cast above
  // passes it as a number.
  own(note, "ANN_NOTE_set_old_parameter", value);
}
void ANN_LABEL_set_text_above_leader(tag_t label, std::int16_t value) {
  if (zjhost::enter_j("ANN_LABEL_set_text_above_leader", label, static_cast<int>(value))) return;
  own(label, "ANN_LABEL_set_text_above_leader", value);
  // The value is stored twice: under the setter's name for own_setting, and in the field that
  // ANN_LABEL_ask_text_above_leader reads.
  entity(label).text_above_leader = value;
}
void DIM_ANG_set_old_parameter_flag(tag_t d, logical flag) {
  if (zjhost::enter_j("DIM_ANG_set_old_parameter_flag", d, flag != 0)) return;
  own(d, "DIM_ANG_set_old_parameter_flag", flag != 0 ? 1.0 : 0.0);
}
void DIM_ANG_set_angular_units(tag_t d, int units) {
  if (zjhost::enter_j("DIM_ANG_set_angular_units", d, units)) return;
  own(d, "DIM_ANG_set_angular_units", units);
}

void ANN_GBL_set_drafting_aid_angle(double degrees) {
  if (zjhost::enter("ANN_GBL_set_drafting_aid_angle", degrees)) return;
  work_settings()["drafting_aid_angle"] = degrees;
  // The angle lives both in the settings table and in the part's preferences; both are written
  // here so that readers of either see the same value.
  zjhost::annot::preferences(zjhost::work_part()).drafting_aid_angle = degrees;
}
void ANN_GBL_set_angular_dim_precision(int precision) {
  if (zjhost::enter("ANN_GBL_set_angular_dim_precision", precision)) return;
  // Integers are held as doubles in the table, as ask_setting's callers expect;
  // ANN_GBL_ask_angular_units casts back to int.
  work_settings()["angular_dim_precision"] = precision;
}
void ANN_GBL_set_angular_tol_precision(int precision) {
  if (zjhost::enter("ANN_GBL_set_angular_tol_precision", precision)) return;
  work_settings()["angular_tol_precision"] = precision;
}
void ANN_GBL_set_upper_angular_tolerance(double value) {
  if (zjhost::enter("ANN_GBL_set_upper_angular_tolerance", value)) return;
  work_settings()["upper_angular_tolerance"] = value;
}
void ANN_GBL_set_lower_angular_tolerance(double value) {
  if (zjhost::enter("ANN_GBL_set_lower_angular_tolerance", value)) return;
  work_settings()["lower_angular_tolerance"] = value;
}
int ANN_GBL_ask_angular_units() {
  if (auto st = zjhost::enter("ANN_GBL_ask_angular_units")) return *st;
  return static_cast<int>(ask_setting("angular_units"));
}
double ANN_GBL_ask_symbol_arrow_size() {
  if (zjhost::enter("ANN_GBL_ask_symbol_arrow_size")) return 0.0;
  return ask_setting("symbol_arrow_size");
}
double ANN_GBL_ask_line_past_arrow_dis() {
  if (zjhost::enter("ANN_GBL_ask_line_past_arrow_dis")) return 0.0;
  return ask_setting("line_past_arrow_dis");
}

logical ATTR_ask_user_exist(tag_t e, const char* cls, const char* title) {
  if (auto st = zjhost::enter("ATTR_ask_user_exist", e, cls, title)) return *st != 0;
  return store().user_attributes.count({e, {cls, title}}) > 0;
}
// Takes the title first and the class second, the reverse of ATTR_ask_user_exist; both build the
// key as class, then title. The definition is sought in the work part, so the answer can change
// with the work part.
logical ATTR_ask_def_exist(const char* title, const char* cls) {
  if (auto st = zjhost::enter("ATTR_ask_def_exist", title, cls)) return *st != 0;
  return store().definitions.count({zjhost::work_part(), {cls, title}}) > 0;
}
void ATTR_delete_attr(const char* cls, const char* title) {
  if (zjhost::enter_j("ATTR_delete_attr", cls, title)) return;
  // Removes the definition from the work part and leaves the user attributes of the entities in
  // place.
  store().definitions.erase({zjhost::work_part(), {cls, title}});
}

// Finds the entities that carry an attribute. The outputs are cleared first, so any nonzero status
// comes with a count of 0 and a null list.
int ATTR_ask_users(const char* cls, const char* title, int* count, tag_t** users) {
  *count = 0;
  *users = nullptr;
  if (auto st = zjhost::enter_j("ATTR_ask_users", cls, title)) return *st;
  std::vector<tag_t> out;
  // The set is ordered by tag, not by attribute, so it has to be scanned in full; the users come
  // out in ascending tag order. Entities are not filtered by part, whereas the definition below is
  // looked up in the work part.
  for (const auto& u : store().user_attributes)
    if (u.second == std::make_pair(std::string(cls), std::string(title))) out.push_back(u.first);
  const bool defined = store().definitions.count({zjhost::work_part(), {cls, title}}) > 0;
  // Computes 2 when the work part has no such definition, 8 when it is defined but unused, and 0
  // when there are users. The missing definition is tested first, so users left behind by
  // ATTR_delete_attr still give 2. This value is passed to pop_int, whose result decides whether
  // the list is handed out.
  const int answer = static_cast<int>(
      zjhost::answers().pop_int("ATTR_ask_users", !defined ? 2 : out.empty() ? 8 : 0));
  if (answer == 0) zjhost::detail::hand_out(out, count, users);
  return answer;
}
void ATTR_delete_user(tag_t entity, const char* cls, const char* title) {
  if (zjhost::enter_j("ATTR_delete_user", entity, cls, title)) return;
  store().user_attributes.erase({entity, {cls, title}});
}

namespace zjhost::annot {
std::map<std::string, double>& settings(tag_t part) { return store().settings[part]; }
void set_datum_identifier(tag_t aid, bool on) { entity(aid).datum_identifier = on; }
void set_converted_to_v16(tag_t e, bool on) { entity(e).converted_v16 = on; }
// Gives an object an OldParameters object holding one integer and returns the new object's tag.
// The dimension flag chooses which class's attribute receives the pointer, so it must match the
// object. DRF_AID_remove_parms undoes the non-dimension case.
tag_t attach_old_parameters(tag_t e, int first, bool dimension) {
  Orv::OM::Object* parms = OM_create_object(Orv::Annot::OldParametersClassId);
  OM_set_int(parms, Orv::Annot::OldParameters::firstAttId, first);
  Orv::OM::Object* object = object_of_tag(e);
  OM_set_pointer(object, dimension ? Orv::Annot::BaseDimension::parmsAttId : Orv::Annot::AnnotationObject::parmsAttId,
                 parms);
  return OM_ask_object_tag(parms);
}
// Gives nullopt both for an unknown tag and for a setter not yet called, which keeps those apart
// from a stored 0.0.
std::optional<double> own_setting(tag_t e, const std::string& setter) {
  auto it = store().entities.find(e);
  if (it == store().entities.end()) return std::nullopt;
  auto s = it->second.own.find(setter);
  if (s == it->second.own.end()) return std::nullopt;
  return s->second;
}
void add_user_attribute(tag_t e, const std::string& cls, const std::string& title) {
  store().user_attributes.insert({e, {cls, title}});
}
void add_attribute_definition(const std::string& cls, const std::string& title) {
  store().definitions.insert({zjhost::work_part(), {cls, title}});
}
bool has_attribute_definition(const std::string& cls, const std::string& title) {
  return store().definitions.count({zjhost::work_part(), {cls, title}}) > 0;
}

// Copies what this file holds for one tag, for set_v16_entity_state to put back, perhaps under
// another tag. A tag with no entry gives a default state and gains no entry from being asked.
V16EntityState v16_entity_state(tag_t e) {
  V16EntityState out;
  if (auto it = store().entities.find(e); it != store().entities.end()) {
    out.converted_v16 = it->second.converted_v16;
    out.datum_identifier = it->second.datum_identifier;
    out.retained = it->second.retained;
    out.text_above_leader = it->second.text_above_leader;
    out.own = it->second.own;
  }
  // A default pair sorts ahead of the other pairs with the same tag, so lower_bound lands on the
  // tag's first attribute; the loop stops at the next tag.
  for (auto it = store().user_attributes.lower_bound({e, {}}); it != store().user_attributes.end() && it->first == e;
       ++it)
    out.user_attributes.insert(it->second);
  return out;
}
// Replaces the whole state instead of merging it: own settings and user attributes missing from
// the given state are gone afterwards.
void set_v16_entity_state(tag_t e, const V16EntityState& state) {
  EntityState& s = entity(e);
  s.converted_v16 = state.converted_v16;
  s.datum_identifier = state.datum_identifier;
  s.retained = state.retained;
  s.text_above_leader = state.text_above_leader;
  s.own = state.own;
  // The loop has no increment because erase returns the following element; stepping an erased
  // iterator would be invalid.
  for (auto it = store().user_attributes.lower_bound({e, {}}); it != store().user_attributes.end() && it->first == e;)
    it = store().user_attributes.erase(it);
  for (const auto& u : state.user_attributes) store().user_attributes.insert({e, u});
}
std::set<std::pair<std::string, std::string>> attribute_definitions(tag_t part) {
  std::set<std::pair<std::string, std::string>> out;
  for (auto it = store().definitions.lower_bound({part, {}}); it != store().definitions.end() && it->first == part;
       ++it)
    out.insert(it->second);
  return out;
}
// Makes the part's definitions exactly the given set: the old ones are erased first, so an empty
// set leaves the part with none. Definitions of other parts stay. The set must not be a view of
// live data being changed, though one returned by attribute_definitions is a separate copy.
void set_attribute_definitions(tag_t part, const std::set<std::pair<std::string, std::string>>& defs) {
  for (auto it = store().definitions.lower_bound({part, {}}); it != store().definitions.end() && it->first == part;)
    it = store().definitions.erase(it);
  for (const auto& d : defs) store().definitions.insert({part, d});
}
}  // namespace zjhost::annot
