// Product manufacturing information of the stand-in: the PMI global set of a part,
// product definitions and smart models (objects whose attribute list is the member
// SMSP_PD::attributes, so that OM_ask_referencing_top_objects finds them), instance
// sets, PMI displays and objects by kind, tolerance models, annotation contexts and
// flipped transforms. Tests build the graphs through zjhost::pmi.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "annotation/annotation_saved_b.h"
#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// These definitions run from top to bottom, so SMSP_PD and SMSP_ATT are registered before the
// classes that name them as parent. Keep that order when adding one.
Orv::OM::ClassId SMSP_PDClassId = zjhost::register_host_class("SMSP_PD", "Orv::OM::TaggedObject");
Orv::OM::ClassId SMRT_MODELClassId = zjhost::register_host_class("SMRT_MODEL", "SMSP_PD");
Orv::OM::ClassId SMSP_ATTClassId = zjhost::register_host_class("SMSP_ATT", "Orv::RM_entity");
Orv::OM::ClassId SMRT_MODEL_attributesClassId = zjhost::register_host_class("SMRT_MODEL_attributes", "SMSP_ATT");
Orv::OM::ClassId TOL_FEAT_toleranceClassId = zjhost::register_host_class("TOL_FEAT_tolerance", "SMSP_ATT");
Orv::OM::ClassId SMSP_INST_instance_attr_setClassId =
    zjhost::register_host_class("SMSP_INST_instance_attr_set", "Orv::OM::TaggedObject");
Orv::OM::ClassId SMSP_INST_combinedClassId =
    zjhost::register_host_class("SMSP_INST_combined", "SMSP_INST_instance_attr_set");
Orv::OM::ClassId PMI_GLOBALSETClassId = zjhost::register_host_class("PMI_GLOBALSET", "Orv::OM::TaggedObject");
Orv::OM::ClassId ANNOT_annotationClassId = zjhost::register_host_class("ANNOT_annotation", "Orv::RM_entity");
Orv::OM::AttributeId SMSP_ATT::in_conversionAttId = zjhost::attribute_id("SMSP_ATT", "in_conversion", true);

namespace {

// Registered at the first call, so it does not depend on where it stands among the static
// initialisers. The saved-part registration at the end calls it early for that reason.
Orv::OM::ClassId xform_class() {
  static Orv::OM::ClassId id = zjhost::register_host_class("XFORM", "Orv::OM::TaggedObject");
  return id;
}
// Writers and readers of the attribute list share this one id, so a list set by new_pd or
// SMRT_MODEL_set_attributes is the list attributes_of finds.
const Orv::OM::AttributeId& attributes_cell() {
  static Orv::OM::AttributeId id = zjhost::attribute_id("SMSP_PD", "attributes", true);
  return id;
}

// The part is kept here and the way back in PmiStore::set_of_part; whoever makes a set must fill
// in both.
struct GlobalSet {
  tag_t part = NULL_TAG;
  std::vector<tag_t> members;
  int release = 0;
};
// Index 0 or 1 is the set's kind, and sets[k] belongs with members[k].
struct ToleranceModel {
  tag_t model = NULL_TAG;
  tag_t sets[2] = {NULL_TAG, NULL_TAG};
  std::vector<tag_t> members[2];
};
// A base other than NULL_TAG is what makes a transform count as flipped.
struct Xform {
  std::array<double, 16> matrix{};
  tag_t base = NULL_TAG;
};
// All state of the PMI services, keyed mostly by the tag a query is asked about. The services take
// an absent key as a default answer, not as an error, except where a global set or a transform's
// matrix is needed.
struct PmiStore {
  std::map<tag_t, tag_t> set_of_part;
  std::map<tag_t, GlobalSet> sets;
  std::map<tag_t, std::vector<tag_t>> pds_of_part;
  std::map<tag_t, std::vector<tag_t>> instances_of_model;
  std::map<tag_t, zjhost::pmi::Instance> instances;
  std::map<tag_t, int> ref_set_links;
  std::map<tag_t, bool> proto_loaded;
  std::map<tag_t, ToleranceModel> tolerance_models;  // by part
  std::map<tag_t, std::vector<std::pair<tag_t, int>>> objects_of_part;
  std::map<tag_t, tag_t> pd_of_display;
  std::map<tag_t, tag_t> display_of;
  std::set<tag_t> inherited;
  std::map<tag_t, std::unique_ptr<Orv::Annot::Context>> contexts;
  std::map<tag_t, std::pair<double, double>> values;
  std::map<tag_t, Xform> xforms;
  std::map<tag_t, tag_t> xform_of;
  std::map<tag_t, zjhost::pmi::Display> displays;
  std::vector<tag_t> created;
  int next_name = 1;
};
PmiStore& ps() {
  static PmiStore* s = new PmiStore;
  return *s;
}
// Assigning a fresh store drops all entries at once and starts next_name at 1 again. Contexts
// handed out earlier are destroyed with it.
[[maybe_unused]] const bool kPmiRegistered =
    (zjhost::register_reset_hook("annotation pmi", [] { ps() = PmiStore{}; }), true);


// Subclasses count as well. A tag whose class is 0 is rejected before the subclass test.
bool of_class(tag_t tag, Orv::OM::ClassId cls) {
  const Orv::OM::ClassId c = zjhost::class_of_tag(tag);
  return c != 0 && OM_IsSubClass(c, cls);
}

// Returns a copy, which is empty when the tag has no object, the object has no such attribute, or
// the attribute holds something other than a tag list.
std::vector<tag_t> attributes_of(tag_t pd) {
  Orv::OM::Object* o = zjhost::object_of_tag(pd);
  if (o == nullptr) return {};
  auto it = o->attributes_.find(attributes_cell().id);
  if (it == o->attributes_.end()) return {};
  const auto* tags = std::get_if<std::vector<tag_t>>(&it->second);
  return tags != nullptr ? *tags : std::vector<tag_t>{};
}

// Creates the object and its attribute list but does not list it under the part;
// add_product_definition does that when asked to.
tag_t new_pd(tag_t part, bool model, std::vector<tag_t> attributes) {
  tag_t pd = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), model ? SMRT_MODELClassId : SMSP_PDClassId);
  zjhost::set_object_attribute(pd, attributes_cell().id, std::move(attributes));
  (void)part;
  return pd;
}

// Shared lookup for services that need an existing set. An unknown tag is reported under the
// calling service's name, and the null result tells the caller to do nothing.
GlobalSet* need_set(const char* fn, tag_t set) {
  auto it = ps().sets.find(set);
  if (it == ps().sets.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "%s: tag %u is no PMI global set", fn, set);
    return nullptr;
  }
  return &it->second;
}

// Six bytes of eight bits cover kinds 0 to 47, lowest bit first. Kind 10 is byte 10 / 8 = 1, bit
// 10 % 8 = 2, so it is selected when mask[1] has 0x04 set. The range test comes first and keeps
// the index inside the mask.
bool kind_selected(const unsigned char mask[6], int kind) {
  return kind >= 0 && kind < 48 && (mask[kind / 8] >> (kind % 8) & 1) != 0;
}
// Keeps the order in which the objects were added, which PMI_cycle_objects_in_part depends on to
// step through them.
std::vector<tag_t> objects_by_mask(tag_t part, const unsigned char mask[6]) {
  std::vector<tag_t> out;
  auto it = ps().objects_of_part.find(part);
  if (it == ps().objects_of_part.end()) return out;
  for (const auto& [object, kind] : it->second)
    if (kind_selected(mask, kind)) out.push_back(object);
  return out;
}

// Gives the journal a readable mask: bytes 1, 0, 0, 0, 0, 128 become "01 00 00 00 00 80". The text
// is 17 characters, so the buffer is large enough.
std::string mask_text(const unsigned char mask[6]) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %02X %02X", mask[0], mask[1], mask[2], mask[3], mask[4],
                mask[5]);
  return buf;
}

}  // namespace

tag_t PMI_GLOBALSET_ask_pmi_globalset(tag_t part) {
  if (zjhost::enter("PMI_GLOBALSET_ask_pmi_globalset", part)) return NULL_TAG;
  auto it = ps().set_of_part.find(part);
  return it == ps().set_of_part.end() ? NULL_TAG : it->second;
}
tag_t PMI_GLOBALSET_create(tag_t part) {
  if (zjhost::enter_j("PMI_GLOBALSET_create", part)) return NULL_TAG;
  // A prepared answer of 0 makes the creation fail before any object exists; without one the
  // default of 1 lets it go on.
  if (zjhost::answers().pop_int("PMI_GLOBALSET_create", 1) == 0) return NULL_TAG;
  tag_t set = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), PMI_GLOBALSETClassId);
  // Both directions are recorded. If the part already had a set, lookups by part lead to the new
  // one from now on, while the old one can still be reached by its tag.
  ps().sets[set].part = part;
  ps().set_of_part[part] = set;
  return set;
}
// A member already present is left in its place, so the list has no repeats from this call and
// keeps the order of first adding.
void PMI_GLOBALSET_add_member(tag_t set, tag_t member) {
  if (zjhost::enter_j("PMI_GLOBALSET_add_member", set, member)) return;
  if (GlobalSet* s = need_set("PMI_GLOBALSET_add_member", set))
    if (std::find(s->members.begin(), s->members.end(), member) == s->members.end()) s->members.push_back(member);
}
void PMI_GLOBALSET_ask_members(tag_t set, int* count, tag_t** members) {
  std::vector<tag_t> v;
  if (!zjhost::enter("PMI_GLOBALSET_ask_members", set))
    if (GlobalSet* s = need_set("PMI_GLOBALSET_ask_members", set)) v = s->members;
  // Runs on the refused and the unknown-set path too, with an empty list, so the outputs do not
  // depend on how the call went. The other list queries here are built the same way.
  zjhost::detail::hand_out(v, count, members);
}
void PMI_GLOBALSET_set_release_number(tag_t set, int release) {
  if (zjhost::enter_j("PMI_GLOBALSET_set_release_number", set, release)) return;
  if (GlobalSet* s = need_set("PMI_GLOBALSET_set_release_number", set)) s->release = release;
}
void PMI_GLOBALSET_add_combined_instance(tag_t set, tag_t instance) {
  zjhost::enter_j("PMI_GLOBALSET_add_combined_instance", set, instance);
}

void SMRT_MODEL_assign_requirement_number(tag_t attributes) {
  zjhost::enter_j("SMRT_MODEL_assign_requirement_number", attributes);
}
void SMSP_PD_ask_product_definitions(tag_t part, int kind, int* count, tag_t** pds) {
  std::vector<tag_t> v;
  // Kind 50 is the one kind that gets an answer; the rest give an empty list. The list holds what
  // add_product_definition was told to list, so definitions made by the factories below do not
  // appear in it.
  if (!zjhost::enter("SMSP_PD_ask_product_definitions", part, kind) && kind == 50) {
    auto it = ps().pds_of_part.find(part);
    if (it != ps().pds_of_part.end()) v = it->second;
  }
  zjhost::detail::hand_out(v, count, pds);
}
void SMRT_MODEL_refresh(tag_t model) { zjhost::enter_j("SMRT_MODEL_refresh", model); }
void SMRT_MODEL_ask_attributes(tag_t model, int* count, tag_t** attributes) {
  std::vector<tag_t> v;
  // Reads the cell that SMRT_MODEL_set_attributes replaces.
  if (!zjhost::enter("SMRT_MODEL_ask_attributes", model)) v = attributes_of(model);
  zjhost::detail::hand_out(v, count, attributes);
}
void SMRT_MODEL_ask_instances(tag_t model, int* count, tag_t** instances) {
  std::vector<tag_t> v;
  if (!zjhost::enter("SMRT_MODEL_ask_instances", model)) {
    auto it = ps().instances_of_model.find(model);
    if (it != ps().instances_of_model.end()) v = it->second;
  }
  zjhost::detail::hand_out(v, count, instances);
}
// Replaces the whole list instead of adding to it. A null array or a count of 0 or less therefore
// clears the attributes.
void SMRT_MODEL_set_attributes(tag_t model, int count, const tag_t* attributes) {
  if (zjhost::enter_j("SMRT_MODEL_set_attributes", model, count)) return;
  std::vector<tag_t> v;
  if (attributes != nullptr && count > 0) v.assign(attributes, attributes + count);
  zjhost::set_object_attribute(model, attributes_cell().id, std::move(v));
}
void SMRT_MODEL_ask_range(tag_t model, double range[2]) {
  // The store keeps no range, so both ends are 0 for every model.
  range[0] = range[1] = 0.0;
  zjhost::enter("SMRT_MODEL_ask_range", model);
}
int SMRT_MODEL_ask_name_value(tag_t model, const char* name) {
  if (auto st = zjhost::enter("SMRT_MODEL_ask_name_value", model, name)) return *st;
  return 0;
}
int ES_count_ref_set_links(tag_t object) {
  if (auto st = zjhost::enter("ES_count_ref_set_links", object)) return *st;
  auto it = ps().ref_set_links.find(object);
  return it == ps().ref_set_links.end() ? 0 : it->second;
}
logical FEAT_is_proto_part_of_object_loaded(tag_t object) {
  if (auto st = zjhost::enter("FEAT_is_proto_part_of_object_loaded", object)) return *st != 0;
  auto it = ps().proto_loaded.find(object);
  // An object counts as loaded unless set_proto_part_loaded said otherwise.
  return it == ps().proto_loaded.end() ? true : it->second;
}
void SMSP_PD_ask_next_name(tag_t part, char name[64]) {
  name[0] = '\0';
  if (zjhost::enter("SMSP_PD_ask_next_name", part)) return;
  // The counter is shared by all parts and moves on at each successful call: PD_1, then PD_2, even
  // for a different part. The caller's buffer must hold 64 characters.
  std::snprintf(name, 64, "PD_%d", ps().next_name++);
}
SMSP_ATT_data_s* SMSP_ATT_ask_data(tag_t attribute) {
  if (zjhost::enter("SMSP_ATT_ask_data", attribute)) return nullptr;
  // Every call takes new storage, and both fields are set to 0 whatever the attribute is.
  auto* d = zjhost::detail::take_or_raise<SMSP_ATT_data_s>(1, "a special attribute's data");
  d->kind = 0;
  d->value = 0.0;
  return d;
}

namespace Orv {
// Null data is allowed and makes a definition with no attributes, journalled with an empty name.
tag_t SMSP_PDFactory::create(const SMSP_PD_data_s* data, tag_t part) {
  if (zjhost::enter_j("Orv::SMSP_PDFactory::create", data != nullptr ? data->name : "", part)) return NULL_TAG;
  std::vector<tag_t> attributes;
  // A negative count is raised to 0, since an end before the start would be no valid range.
  if (data != nullptr && data->attributes != nullptr)
    attributes.assign(data->attributes, data->attributes + std::max(0, data->attribute_count));
  tag_t pd = new_pd(part, false, std::move(attributes));
  // Recorded for created_pds, where a test can see which definitions the factories made and in
  // what order.
  ps().created.push_back(pd);
  return pd;
}
tag_t SMSP_PDFactory::for_qj4_part_convert(tag_t attribute) {
  if (zjhost::enter_j("Orv::SMSP_PDFactory::for_qj4_part_convert", attribute)) return NULL_TAG;
  // A prepared 0 stands for an attribute that gets no definition: the answer is NULL_TAG and
  // nothing is recorded as created.
  if (zjhost::answers().pop_int("Orv::SMSP_PDFactory::for_qj4_part_convert", 1) == 0) return NULL_TAG;
  tag_t pd = new_pd(zjhost::work_part(), false, {attribute});
  ps().created.push_back(pd);
  return pd;
}
tag_t SMSP_PD_pre_qj4_refFactory::from_source_and_assembly_pd(tag_t source, tag_t assembly_pd,
                                                              tag_t part_occurrence) {
  zjhost::enter_j("Orv::SMSP_PD_pre_qj4_refFactory::from_source_and_assembly_pd", source, assembly_pd,
                  part_occurrence);
  return NULL_TAG;
}
}  // namespace Orv

tag_t SMSP_INST_ask_attribute(tag_t instance) {
  if (zjhost::enter("SMSP_INST_ask_attribute", instance)) return NULL_TAG;
  auto it = ps().instances.find(instance);
  return it == ps().instances.end() ? NULL_TAG : it->second.attribute;
}
void SMSP_INST_ask_display_settings(tag_t instance, int settings[3]) {
  // The three settings are zeroed first, so an unknown instance reports zeros.
  settings[0] = settings[1] = settings[2] = 0;
  if (zjhost::enter("SMSP_INST_ask_display_settings", instance)) return;
  auto it = ps().instances.find(instance);
  if (it != ps().instances.end()) std::copy(it->second.settings, it->second.settings + 3, settings);
}
void SMSP_INST_ask_objects(tag_t instance, int* count, tag_t** objects) {
  std::vector<tag_t> v;
  if (!zjhost::enter("SMSP_INST_ask_objects", instance)) {
    auto it = ps().instances.find(instance);
    if (it != ps().instances.end()) v = it->second.objects;
  }
  zjhost::detail::hand_out(v, count, objects);
}
logical SMSP_INST_is_view_dependent(tag_t instance) {
  if (auto st = zjhost::enter("SMSP_INST_is_view_dependent", instance)) return *st != 0;
  auto it = ps().instances.find(instance);
  // View dependence is not stored separately; an instance has it as soon as its view list is not
  // empty.
  return it != ps().instances.end() && !it->second.views.empty();
}
void SMSP_INST_ask_views(tag_t instance, int* count, tag_t** views) {
  std::vector<tag_t> v;
  if (!zjhost::enter("SMSP_INST_ask_views", instance)) {
    auto it = ps().instances.find(instance);
    if (it != ps().instances.end()) v = it->second.views;
  }
  zjhost::detail::hand_out(v, count, views);
}
// Makes the annotation in the work part and starts its display record with the definition and
// attribute. The settings and objects come later, through ANNOT_set_display_settings and
// ANNOT_add_objects.
tag_t SMSP_PD_create_display_annotation(tag_t pd, tag_t attribute) {
  if (zjhost::enter_j("SMSP_PD_create_display_annotation", pd, attribute)) return NULL_TAG;
  tag_t a = zjhost::rm::create_entity(zjhost::rm_part_of(zjhost::work_part()), 158, 0);
  // The class is what ForAllAnnotations tests, so without this change it would pass the new entity
  // by.
  RM_change_entity_class(a, ANNOT_annotationClassId, -1, nullptr);
  zjhost::pmi::Display& d = ps().displays[a];
  d.pd = pd;
  d.attribute = attribute;
  return a;
}
void ANNOT_set_display_settings(tag_t annotation, const int settings[3]) {
  if (zjhost::enter("ANNOT_set_display_settings", annotation)) return;
  // An annotation without a display record gets one here, and with it a "pmi_display" entry when
  // the part is saved.
  std::copy(settings, settings + 3, ps().displays[annotation].settings);
}
void ANNOT_add_objects(tag_t annotation, int count, const tag_t* objects) {
  if (zjhost::enter_j("ANNOT_add_objects", annotation, count)) return;
  // Objects are appended, so repeated calls add up and repeats are kept. A null array adds
  // nothing.
  for (int i = 0; i < count && objects != nullptr; ++i) ps().displays[annotation].objects.push_back(objects[i]);
}
// The size is the first value of the pair given to set_values and the text value the second; each
// is 1.0 for an annotation without a pair.
double ANNOT_ask_size_value(tag_t annotation) {
  zjhost::enter("ANNOT_ask_size_value", annotation);
  auto it = ps().values.find(annotation);
  return it == ps().values.end() ? 1.0 : it->second.first;
}
double ANNOT_ask_text_value(tag_t annotation) {
  zjhost::enter("ANNOT_ask_text_value", annotation);
  auto it = ps().values.find(annotation);
  return it == ps().values.end() ? 1.0 : it->second.second;
}
void ANN_ORIGIN_align_at_an_offset(tag_t annotation, tag_t previous, int a, int b, double offset, logical flag) {
  zjhost::enter_j("ANN_ORIGIN_align_at_an_offset", annotation, previous, a, b, offset, static_cast<bool>(flag));
}

tag_t TOL_FEAT_ask_tolerance_model(tag_t part) {
  if (zjhost::enter("TOL_FEAT_ask_tolerance_model", part)) return NULL_TAG;
  if (part == NULL_TAG) part = zjhost::work_part();  // the null tag asks for the work part's model
  auto it = ps().tolerance_models.find(part);
  return it == ps().tolerance_models.end() ? NULL_TAG : it->second.model;
}
tag_t TOL_FEAT_MODEL_ask_set(tag_t model, int kind) {
  if (zjhost::enter("TOL_FEAT_MODEL_ask_set", model, kind)) return NULL_TAG;
  // The kind is used as an array index below, so anything but 0 and 1 is turned away first.
  if (kind != 0 && kind != 1) return NULL_TAG;
  // Models are stored by part, so finding one by its own tag means going through them all.
  for (const auto& [part, m] : ps().tolerance_models)
    if (m.model == model) return m.sets[kind];
  return NULL_TAG;
}
void TOL_FEAT_SET_ask_members(tag_t set, int* count, tag_t** members) {
  std::vector<tag_t> v;
  // The null tag is excluded because a model's unused set slots hold NULL_TAG and would match it.
  if (!zjhost::enter("TOL_FEAT_SET_ask_members", set) && set != NULL_TAG) {
    for (const auto& [part, m] : ps().tolerance_models)
      for (int k = 0; k < 2; ++k)
        if (m.sets[k] == set) v = m.members[k];
  }
  zjhost::detail::hand_out(v, count, members);
}

void PMI_ask_objects_in_part(tag_t part, const unsigned char mask[6], int option, int* count, tag_t** objects) {
  std::vector<tag_t> v;
  // The option goes into the journal but does not affect which objects are returned.
  if (!zjhost::enter_j("PMI_ask_objects_in_part", part, mask_text(mask), option)) v = objects_by_mask(part, mask);
  zjhost::detail::hand_out(v, count, objects);
}
// Starts with NULL_TAG and goes on with the tag last returned. With 11, 12 and 13 selected,
// NULL_TAG gives 11, 11 gives 12 and 13 gives NULL_TAG, which ends the cycle. A previous object
// outside the selection ends it as well.
tag_t PMI_cycle_objects_in_part(tag_t part, const unsigned char mask[6], int option, tag_t previous) {
  if (previous == NULL_TAG) {
    // The start of a cycle goes through enter_j with the mask and option, while later steps use
    // enter, so that a cycle is journalled as one request and not once per object.
    if (zjhost::enter_j("PMI_cycle_objects_in_part", part, mask_text(mask), option)) return NULL_TAG;
  } else if (zjhost::enter("PMI_cycle_objects_in_part", part, previous)) {
    return NULL_TAG;
  }
  // The selection is built anew at each step, so objects added during a cycle are still reached,
  // and the mask must stay the same throughout.
  std::vector<tag_t> v = objects_by_mask(part, mask);
  if (previous == NULL_TAG) return v.empty() ? NULL_TAG : v.front();
  auto it = std::find(v.begin(), v.end(), previous);
  // The end tests come before the step, so the iterator is not moved or read past the last
  // element.
  return it == v.end() || it + 1 == v.end() ? NULL_TAG : *(it + 1);
}
logical PMI_is_pmi_display(tag_t object) {
  if (auto st = zjhost::enter("PMI_is_pmi_display", object)) return *st != 0;
  return ps().pd_of_display.count(object) != 0;
}
void PMI_update_reading_direction_one_symbol(tag_t annotation, const double matrix[9]) {
  zjhost::enter_j("PMI_update_reading_direction_one_symbol", annotation, matrix[0], matrix[1], matrix[2], matrix[3],
                  matrix[4], matrix[5], matrix[6], matrix[7], matrix[8]);
}
logical ANN_is_inherited_pmi(tag_t annotation) {
  if (auto st = zjhost::enter("ANN_is_inherited_pmi", annotation)) return *st != 0;
  return ps().inherited.count(annotation) != 0;
}

namespace Orv::PMI {
// Puts the object's display, not the object itself, into the work part's global set. Nothing
// happens when the object has no display or the part has no set; no set is created here.
void AddPMIDisplayInstance(tag_t object, bool flag) {
  if (zjhost::enter_j("Orv::PMI::AddPMIDisplayInstance", object, flag)) return;
  auto it = ps().display_of.find(object);
  if (it == ps().display_of.end()) return;
  tag_t part = zjhost::work_part();
  // This is the public query with its own enter, so a refusal there also ends the call, by way of
  // NULL_TAG.
  tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  if (set == NULL_TAG) return;
  std::vector<tag_t>& m = ps().sets[set].members;
  // Adding the same display twice leaves one entry, the rule PMI_GLOBALSET_add_member follows too.
  if (std::find(m.begin(), m.end(), it->second) == m.end()) m.push_back(it->second);
}
namespace SMSP {
tag_t GetProductDefinition(tag_t display) {
  if (zjhost::enter("Orv::PMI::SMSP::GetProductDefinition", display)) return NULL_TAG;
  auto it = ps().pd_of_display.find(display);
  return it == ps().pd_of_display.end() ? NULL_TAG : it->second;
}
}  // namespace SMSP
namespace Target {
void ConvertDatumTargetToQj5(tag_t aid) { zjhost::enter_j("Orv::PMI::Target::ConvertDatumTargetToQj5", aid); }
void ConvertRegionTracking(tag_t object) { zjhost::enter_j("Orv::PMI::Target::ConvertRegionTracking", object); }
}  // namespace Target
}  // namespace Orv::PMI

namespace Orv::Annot::Service {
void ForAllAnnotations(const QueryPropertyData& query, const std::function<void(tag_t)>& each) {
  if (zjhost::enter("Orv::Annot::Service::ForAllAnnotations", query.part)) return;
  tag_t rm = zjhost::rm_part_of(query.part);
  // The tags are collected before the first callback runs, so a callback may create entities
  // without disturbing the walk; those are not visited. One removed by an earlier callback is
  // still passed on.
  std::vector<tag_t> found;
  for (tag_t e : zjhost::rm::entities_of_part(rm))
    if (of_class(e, ANNOT_annotationClassId)) found.push_back(e);
  for (tag_t e : found) each(e);
}
// The context stays owned by the store. The pointer ends when set_context replaces the
// annotation's context or a reset clears the store.
const Context* GetContext(tag_t annotation) {
  if (zjhost::enter("Orv::Annot::Service::GetContext", annotation)) return nullptr;
  auto it = ps().contexts.find(annotation);
  return it == ps().contexts.end() ? nullptr : it->second.get();
}
}  // namespace Orv::Annot::Service

tag_t ANNOT_ask_xform(tag_t annotation) {
  if (zjhost::enter("ANNOT_ask_xform", annotation)) return NULL_TAG;
  auto it = ps().xform_of.find(annotation);
  return it == ps().xform_of.end() ? NULL_TAG : it->second;
}
void ANNOT_set_xform(tag_t annotation, tag_t xform) {
  if (zjhost::enter_j("ANNOT_set_xform", annotation, xform)) return;
  // Replaces an earlier transform of the annotation. This link is what the "annotation_xform"
  // member saves; the matrix is not part of it.
  ps().xform_of[annotation] = xform;
}
logical XFORM_is_flipped_xform(tag_t xform) {
  if (auto st = zjhost::enter("XFORM_is_flipped_xform", xform)) return *st != 0;
  auto it = ps().xforms.find(xform);
  // Both an unknown tag and a transform without a base plane answer false.
  return it != ps().xforms.end() && it->second.base != NULL_TAG;
}
tag_t XFORM_flipped_ask_base_plane(tag_t xform) {
  if (zjhost::enter("XFORM_flipped_ask_base_plane", xform)) return NULL_TAG;
  auto it = ps().xforms.find(xform);
  return it == ps().xforms.end() ? NULL_TAG : it->second.base;
}
void XFORM_ask_xform(tag_t xform, double matrix[16]) {
  // Zeroed first, so a refused call or an unknown transform leaves sixteen zeros and not an
  // identity matrix. The unknown one is also reported as misuse.
  std::fill(matrix, matrix + 16, 0.0);
  if (zjhost::enter("XFORM_ask_xform", xform)) return;
  auto it = ps().xforms.find(xform);
  if (it == ps().xforms.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "XFORM_ask_xform: tag %u is no transform", xform);
    return;
  }
  std::copy(it->second.matrix.begin(), it->second.matrix.end(), matrix);
}

namespace zjhost::pmi {
tag_t add_product_definition(tag_t part, bool model, std::vector<tag_t> attributes, bool listed) {
  tag_t pd = new_pd(part, model, std::move(attributes));
  // An unlisted definition exists and can be used by its tag, but SMSP_PD_ask_product_definitions
  // does not return it.
  if (listed) ps().pds_of_part[part].push_back(pd);
  return pd;
}
// The combined flag decides the object's class. The description is copied under the new tag, and
// the tag is listed under its model, which is where SMRT_MODEL_ask_instances looks.
tag_t add_instance(tag_t model, const Instance& instance) {
  tag_t t = adopt_object(std::make_unique<Orv::OM::TaggedObject>(),
                         instance.combined ? SMSP_INST_combinedClassId : SMSP_INST_instance_attr_setClassId);
  ps().instances[t] = instance;
  ps().instances_of_model[model].push_back(t);
  return t;
}
void set_ref_set_links(tag_t object, int count) { ps().ref_set_links[object] = count; }
void set_proto_part_loaded(tag_t object, bool loaded) { ps().proto_loaded[object] = loaded; }
// The arguments give set 1 before set 0, the reverse of the index order, so take care when
// calling. A second call for the same part replaces its model entirely.
void set_tolerance_model(tag_t part, tag_t model, tag_t set1, std::vector<tag_t> members1, tag_t set0,
                         std::vector<tag_t> members0) {
  ToleranceModel& m = ps().tolerance_models[part];
  m.model = model;
  m.sets[1] = set1;
  m.sets[0] = set0;
  m.members[1] = std::move(members1);
  m.members[0] = std::move(members0);
}
// No check for repeats is made. PMI_cycle_objects_in_part goes on from the first match of the
// previous tag, so it relies on each object being added once per part.
void add_pmi_object(tag_t part, tag_t object, int kind) { ps().objects_of_part[part].emplace_back(object, kind); }
void set_pmi_display(tag_t object, tag_t product_definition) { ps().pd_of_display[object] = product_definition; }
void set_display_of(tag_t object, tag_t display) { ps().display_of[object] = display; }
void set_inherited(tag_t annotation, bool on) {
  if (on) ps().inherited.insert(annotation);
  else ps().inherited.erase(annotation);
}
void set_context(tag_t annotation, bool answer) {
  // Destroys any earlier context of the annotation, and with it pointers obtained from GetContext.
  ps().contexts[annotation] = std::make_unique<Orv::Annot::Context>(answer);
}
void set_values(tag_t annotation, double size, double text) { ps().values[annotation] = {size, text}; }
// NULL_TAG as the base plane makes a plain transform, any other tag a flipped one.
tag_t add_xform(const double matrix[16], tag_t base_plane) {
  tag_t t = adopt_object(std::make_unique<Orv::OM::TaggedObject>(), xform_class());
  Xform& x = ps().xforms[t];
  std::copy(matrix, matrix + 16, x.matrix.begin());
  x.base = base_plane;
  return t;
}
// Changes the matrix of an existing transform and leaves its base alone. An unknown tag is misuse
// and does not create an entry.
void set_xform_matrix(tag_t xform, const double matrix[16]) {
  auto it = ps().xforms.find(xform);
  if (it == ps().xforms.end()) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "set_xform_matrix: tag %u is no transform", xform);
    return;
  }
  std::copy(matrix, matrix + 16, it->second.matrix.begin());
}
// Same lookup as PMI_GLOBALSET_ask_pmi_globalset but without enter, so a test can inspect the
// result without going through the service entry. The queries below do likewise.
tag_t global_set(tag_t part) {
  auto it = ps().set_of_part.find(part);
  return it == ps().set_of_part.end() ? NULL_TAG : it->second;
}
std::vector<tag_t> global_set_members(tag_t set) {
  auto it = ps().sets.find(set);
  return it == ps().sets.end() ? std::vector<tag_t>{} : it->second.members;
}
int release_number_of(tag_t set) {
  auto it = ps().sets.find(set);
  return it == ps().sets.end() ? 0 : it->second.release;
}
// Returns a copy, or a default Display for an annotation without a record, so the two cases look
// alike if the record is still at its defaults.
Display display(tag_t annotation) {
  auto it = ps().displays.find(annotation);
  return it == ps().displays.end() ? Display{} : it->second;
}
// Refers to the live list: it grows as the factories run and is emptied by a reset. Copy it to
// compare before and after.
const std::vector<tag_t>& created_pds() { return ps().created; }
}  // namespace zjhost::pmi

// What a saved part holds of its PMI: the global set with its members and release, the
// displays' product definition, attribute, settings and objects, and each annotation's
// transform.
namespace {
namespace kept = zjhost::annot::kept;
using kept::json;

// The transform class is known before a part that holds transforms is read.
[[maybe_unused]] const bool kPmiSaved =
    (xform_class(), true) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::part,
        {"pmi_global_set",
         [](tag_t part, const kept::Codec& c) -> json {
           auto it = ps().set_of_part.find(part);
           // A part without a global set, or whose set has no record, yields null.
           if (it == ps().set_of_part.end()) return nullptr;
           auto s = ps().sets.find(it->second);
           if (s == ps().sets.end()) return nullptr;
           return json{{"set", c.link(it->second)},
                       {"members", kept::links(s->second.members, c)},
                       {"release", s->second.release}};
         },
         [](tag_t part, const json& v, const kept::Codec& c) {
           const std::string what = "pmi_global_set";
           zjhost::saved::as_object(v, {"set", "members", "release"}, what);
           const tag_t set = c.tag(kept::at(v, "set", what));
           // The tag comes from saved data, so its class is checked before a set is recorded under
           // it.
           if (!of_class(set, PMI_GLOBALSETClassId)) throw kept::BadValue(what + ": the set must be a PMI_GLOBALSET");
           // Filled in completely before the store is touched, so a value that throws leaves the
           // part's present set in place.
           GlobalSet g;
           g.part = part;
           g.members = kept::tags(kept::at(v, "members", what), c, what + " members");
           g.release = zjhost::saved::as_int(kept::at(v, "release", what), what + " release");
           // The two maps are written together, as PMI_GLOBALSET_create does;
           // AddPMIDisplayInstance goes from one to the other.
           ps().sets[set] = std::move(g);
           ps().set_of_part[part] = set;
         }}) &&
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"pmi_display",
         [](tag_t t, const kept::Codec& c) -> json {
           auto it = ps().displays.find(t);
           if (it == ps().displays.end()) return nullptr;
           const zjhost::pmi::Display& d = it->second;
           // These four names are repeated in the reader below, which asks for each of them, so a
           // change to one side needs the same change on the other.
           return json{{"product_definition", c.link(d.pd)},
                       {"attribute", c.link(d.attribute)},
                       {"settings", kept::numbers(d.settings)},
                       {"objects", kept::links(d.objects, c)}};
         },
         [](tag_t t, const json& v, const kept::Codec& c) {
           const std::string what = "pmi_display";
           zjhost::saved::as_object(v, {"product_definition", "attribute", "settings", "objects"}, what);
           // Read into a local display and moved in at the end, which replaces the whole record
           // and adds nothing to the old objects.
           zjhost::pmi::Display d;
           d.pd = c.tag(kept::at(v, "product_definition", what));
           d.attribute = c.tag(kept::at(v, "attribute", what));
           kept::read_ints(kept::at(v, "settings", what), d.settings, what + " settings");
           d.objects = kept::tags(kept::at(v, "objects", what), c, what + " objects");
           ps().displays[t] = std::move(d);
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"annotation_xform",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 auto it = ps().xform_of.find(t);
                                 // The empty json() is a null value, the same answer the other
                                 // writers give when there is nothing to save.
                                 return it == ps().xform_of.end() ? json() : c.link(it->second);
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) { ps().xform_of[t] = c.tag(v); }});

}  // namespace
