// Product manufacturing information: the part's PMI global set filled from the PMI
// entities and tolerance model, smart-model product definitions split into one
// definition per attribute with display annotations for each instance, display
// instances, datum targets, region tracking and reading directions brought up to
// the current releases.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "drafting/pmi.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Brings PMI to its current form in separate passes. pmi_populate_globalset splits the smart
// models first, so the entity scan that fills the global set runs when the new definitions exist,
// and the tolerance model joins last. The split goes from a model to one definition per attribute,
// then to one annotation per instance and attribute, and it retires the sources through the update
// log. The global set is the state the passes share: the filling ones may create it, while the
// display, datum target and reading direction passes use it only when the part has one.
constexpr const char* kSourceFile = "varnel/no/ind/pmi_convert";
constexpr int kPmiType = 155;
constexpr int kPmiDisplayType = 158;
constexpr int kDatumTargetSubtype = 3;
constexpr int kProductDefinitionKind = 50;
// PMI object kinds 12 to 19 (region tracking) and 0 to 45 (reading direction).
constexpr unsigned char kRegionTrackingMask[6] = {0x00, 0xF0, 0x0F, 0x00, 0x00, 0x00};
constexpr unsigned char kReadingDirectionMask[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F};

// A tag that resolves to no object answers false, so callers need not check the tag first.
bool is_a(tag_t tag, Orv::OM::ClassId cls) {
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), cls);
}

// The walk is finished before the list is handed out. The cycle uses the last entity as its
// position, so a caller that changed entities during the walk could upset it.
std::vector<tag_t> entities_of_type(tag_t part, int type) {
  std::vector<tag_t> v;
  for (tag_t e = ES_cycle_entities_by_type(part, type, NULL_TAG); e != NULL_TAG;
       e = ES_cycle_entities_by_type(part, type, e))
    v.push_back(e);
  return v;
}

// The copy lets a range-for run over the result directly, and a null host array becomes an empty
// vector, so no pointer arithmetic is done on null.
std::vector<tag_t> to_vector(const varnel::HostArray<tag_t>& a) {
  return a.get() == nullptr ? std::vector<tag_t>{} : std::vector<tag_t>(a.get(), a.get() + a.count());
}

// Takes the update lock for the guard's life and gives back the state found.
class UpdateLock {
 public:
  // Keeping the state found, rather than assuming it was unlocked, makes guards nest: an inner one
  // gives back the lock the outer one still holds.
  UpdateLock() : was_(UPDATE_lock()) {}
  ~UpdateLock() {
    // This also runs while an exception unwinds, where an error leaving the destructor would end
    // the program, so the call goes through clean_up.
    varnel::clean_up("UPDATE_set_lock_state", [this] { UPDATE_set_lock_state(was_); }, true);
  }
  // A copy would give the state back a second time, perhaps over a lock taken since.
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  logical was_;
};

// The answer is still null when the host creates no set, so callers must test it.
tag_t ask_or_create_set(tag_t part) {
  tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  return set != NULL_TAG ? set : PMI_GLOBALSET_create(part);
}

// Both the setting and the resetting of the member come through here, so each write has its object
// logged first.
void set_in_conversion(tag_t object, bool on) {
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(object);
  OM__log(o);
  OM_set_logical(o, SMSP_ATT::in_conversionAttId, on);
}

}  // namespace

// A null list or a count of zero or less answers false, so the data() of an empty vector can be
// passed as it is.
bool pmi_tag_in_list(tag_t key, int count, const tag_t* tags) {
  for (int i = 0; i < count && tags != nullptr; ++i)
    if (tags[i] == key) return true;
  return false;
}

// The entities are scanned in `rm_part`, but the set belongs to `part`.
void pmi_add_globalset_members(tag_t part, tag_t rm_part) {
  std::vector<tag_t> pmi = entities_of_type(rm_part, kPmiType);
  std::vector<tag_t> displays = entities_of_type(rm_part, kPmiDisplayType);
  tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  if (set == NULL_TAG) {
    // This looks at the lists before the subtype filters. A part whose only display has subtype 2
    // therefore gets a set, though nothing joins it here.
    if (pmi.empty() && displays.empty()) return;
    set = PMI_GLOBALSET_create(part);
    if (set == NULL_TAG) return;
  }
  for (tag_t d : displays) {
    int subtype = RM_ask_entity_subtype(d);
    if (subtype == 0 || subtype == 1) PMI_GLOBALSET_add_member(set, d);
  }
  for (tag_t e : pmi) {
    // The number is assigned whatever the subtype, so attributes that do not join the set get one
    // too.
    if (is_a(e, SMRT_MODEL_attributesClassId)) SMRT_MODEL_assign_requirement_number(e);
    int subtype = RM_ask_entity_subtype(e);
    // Tolerances stay out even with subtype 4 or 5; pmi_add_tolerance_model adds the members of
    // the tolerance sets.
    if (!is_a(e, TOL_FEAT_toleranceClassId) && (subtype == 4 || subtype == 5)) PMI_GLOBALSET_add_member(set, e);
  }
}

void pmi_add_tolerance_model(tag_t part) {
  tag_t model = TOL_FEAT_ask_tolerance_model(part);
  // Tested before the set is asked for, so a part without a tolerance model does not get a set
  // made for it.
  if (model == NULL_TAG) return;
  tag_t set = ask_or_create_set(part);
  if (set == NULL_TAG) return;
  PMI_GLOBALSET_add_member(set, model);
  for (int kind : {1, 0}) {
    tag_t tolerance_set = TOL_FEAT_MODEL_ask_set(model, kind);
    // A missing set of one kind must not keep the other kind from being added.
    if (tolerance_set == NULL_TAG) continue;
    PMI_GLOBALSET_add_member(set, tolerance_set);
    varnel::HostArray<tag_t> members;
    TOL_FEAT_SET_ask_members(tolerance_set, members.count_out(), members.out());
    for (tag_t m : to_vector(members)) PMI_GLOBALSET_add_member(set, m);
  }
}

bool pmi_ask_occurrence_pds(tag_t model, tag_t* part_occurrence, tag_t* prototype, int* count, tag_t** pds) {
  *part_occurrence = NULL_TAG;
  *prototype = NULL_TAG;
  *count = 0;
  *pds = nullptr;
  // The attributes are read from the prototype, so its part has to be loaded.
  if (!FEAT_is_proto_part_of_object_loaded(model)) return false;
  tag_t proto = OCC_ask_prototype_of_occ(model);
  if (proto == NULL_TAG) return false;
  *prototype = proto;
  *part_occurrence = OCC_ask_part_occurrence(model);
  SMRT_MODEL_refresh(proto);
  varnel::HostArray<tag_t> attributes;
  SMRT_MODEL_ask_attributes(proto, attributes.count_out(), attributes.out());
  std::vector<tag_t> attrs = to_vector(attributes);
  const std::size_t n = attrs.size();
  std::vector<tag_t> made;
  for (tag_t attribute : attrs) {
    varnel::HostArray<tag_t> referencing;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(attribute), SMSP_PDClassId, referencing.count_out(),
                                   referencing.out());
    tag_t found = NULL_TAG;
    for (tag_t r : to_vector(referencing)) {
      // With several attributes the prototype itself is not accepted as the source definition, and
      // the first other referencing object is taken. With a single attribute the prototype may
      // serve.
      if (n > 1 && r == proto) continue;
      found = r;
      break;
    }
    if (found == NULL_TAG) continue;
    tag_t converted = Orv::SMSP_PDFactory::for_qj4_part_convert(attribute);
    if (converted == NULL_TAG) continue;
    Orv::SMSP_PD_pre_qj4_refFactory::from_source_and_assembly_pd(found, converted, *part_occurrence);
    made.push_back(converted);
    UPDATE_log_object_to_update(converted);
  }
  // The array is host storage that passes to the caller, also when the answer is false. When
  // nothing was made, the pointer stays null and the count 0.
  if (!made.empty()) {
    *pds = static_cast<tag_t*>(SM_alloc(made.size() * sizeof(tag_t)));
    if (*pds == nullptr) varnel::no_storage(kSourceFile, __LINE__, "%zu product definitions", made.size());
    std::copy(made.begin(), made.end(), *pds);
    *count = static_cast<int>(made.size());
  }
  // True means that no attribute was skipped, so pds[i] belongs to attribute i and the caller may
  // pair them by index. With three attributes, one of them unreferenced, the count is 2 and the
  // answer false. A prototype without attributes answers true with count 0.
  return made.size() == n;
}

void pmi_create_attribute_pd(tag_t model, tag_t attribute, tag_t* pd) {
  *pd = NULL_TAG;
  // Owns the attribute data until the return. `pd_data` only borrows it, along with the address of
  // the `attribute` parameter, so neither pointer may be used after this function ends.
  varnel::HostArray<SMSP_ATT_data_s> data(SMSP_ATT_ask_data(attribute));
  tag_t part = CONTEXT_ask_work_part();
  SMSP_PD_data_s pd_data{};
  pd_data.attribute_count = 1;
  pd_data.attributes = &attribute;
  pd_data.attribute_data = data.get();
  SMRT_MODEL_ask_range(model, pd_data.range);
  SMSP_PD_ask_next_name(part, pd_data.name);
  // The next line reads the name as a string, so it is terminated even if the host filled the
  // whole buffer.
  pd_data.name[sizeof pd_data.name - 1] = '\0';
  pd_data.name_value = SMRT_MODEL_ask_name_value(model, pd_data.name);
  *pd = Orv::SMSP_PDFactory::create(&pd_data, part);
  if (*pd != NULL_TAG) UPDATE_log_object_to_update(*pd);
}

void pmi_create_instance_display(tag_t pd, tag_t attribute, tag_t instance, tag_t* annotation) {
  *annotation = SMSP_PD_create_display_annotation(pd, attribute);
  if (*annotation == NULL_TAG) return;
  int settings[3] = {0, 0, 0};
  SMSP_INST_ask_display_settings(instance, settings);
  ANNOT_set_display_settings(*annotation, settings);
  // Only the annotation of the instance's own attribute takes its objects. For an instance on B of
  // a model with A, B and C, the second annotation gets them and the other two get none.
  if (SMSP_INST_ask_attribute(instance) == attribute) {
    varnel::HostArray<tag_t> objects;
    SMSP_INST_ask_objects(instance, objects.count_out(), objects.out());
    if (objects.get() != nullptr) ANNOT_add_objects(*annotation, objects.count(), objects.get());
  }
  if (SMSP_INST_is_view_dependent(instance)) {
    // This has to come before the loop; afterwards it would act on the views just added.
    ES_VDG_remove(*annotation, NULL_TAG);
    varnel::HostArray<tag_t> views;
    SMSP_INST_ask_views(instance, views.count_out(), views.out());
    for (tag_t v : to_vector(views)) ES_VDG_make_dependent(*annotation, v);
  }
}

void pmi_align_display(tag_t attribute, tag_t instance, tag_t annotation, tag_t previous) {
  (void)attribute;
  (void)instance;
  const double size = ANNOT_ask_size_value(previous);
  const double text = ANNOT_ask_text_value(previous);
  // A size value of 6 over a text value of 2 gives -3.
  double offset = text != 0.0 ? -(size / text) : 0.0;
  // A tiny text value can overflow the quotient: 10 over 1e-310 is infinite. A NaN passes the test
  // for 0 above and is caught here as well.
  if (!std::isfinite(offset)) offset = 0.0;
  ANN_ORIGIN_align_at_an_offset(annotation, previous, 1, 0, offset, true);
  UPDATE_log_entity_to_update(annotation);
}

void pmi_convert_product_definition(tag_t model) {
  UpdateLock lock;
  try {
    const bool from_occurrence = OCC_is_occurrence(model) != 0;
    // The model that owns the attributes and is retired at the end. For an occurrence it becomes
    // the prototype, while the instances still come from the occurrence.
    tag_t own_model = model;
    varnel::HostArray<tag_t> attributes;
    varnel::HostArray<tag_t> instances;
    std::vector<tag_t> pds;
    if (from_occurrence) {
      tag_t part_occurrence = NULL_TAG;
      varnel::HostArray<tag_t> found;
      // A false answer ends the work before any annotation is made or anything is retired; `found`
      // still frees the definitions handed out.
      if (!pmi_ask_occurrence_pds(model, &part_occurrence, &own_model, found.count_out(), found.out())) return;
      pds = to_vector(found);
      SMRT_MODEL_ask_attributes(own_model, attributes.count_out(), attributes.out());
      SMRT_MODEL_ask_instances(model, instances.count_out(), instances.out());
    } else {
      SMRT_MODEL_refresh(model);
      SMRT_MODEL_ask_attributes(model, attributes.count_out(), attributes.out());
      SMRT_MODEL_ask_instances(model, instances.count_out(), instances.out());
      // A model with fewer than two attributes needs no splitting and is left as it is.
      if (attributes.count() < 2) return;
      for (tag_t attribute : to_vector(attributes)) {
        tag_t pd = NULL_TAG;
        pmi_create_attribute_pd(model, attribute, &pd);
        // A null definition is pushed too, so that pds and attrs keep the same indexes.
        pds.push_back(pd);
      }
    }
    std::vector<tag_t> attrs = to_vector(attributes);
    const std::size_t pairs = std::min(attrs.size(), pds.size());
    for (tag_t instance : to_vector(instances)) {
      tag_t previous = NULL_TAG;
      for (std::size_t j = 0; j < pairs; ++j) {
        tag_t annotation = NULL_TAG;
        pmi_create_instance_display(pds[j], attrs[j], instance, &annotation);
        if (j > 0 && annotation != NULL_TAG && previous != NULL_TAG)
          pmi_align_display(attrs[j], instance, annotation, previous);
        // Set even when the annotation is null. If the second of three is not made, the third is
        // left unaligned rather than placed under the first.
        previous = annotation;
      }
      // Logged only after the inner loop, which reads settings, objects and views from the
      // instance for each attribute.
      UPDATE_log_object_to_delete(instance);
    }
    // With reference set links, a model that is not an occurrence is kept. The prototype of an
    // occurrence is kept only when it has fewer than two attributes; with three it is retired
    // despite the links.
    if (ES_count_ref_set_links(own_model) > 0 && (attrs.size() < 2 || !from_occurrence)) return;
    // The list is emptied before the model is retired, because the new definitions now use these
    // attributes.
    SMRT_MODEL_set_attributes(own_model, 0, nullptr);
    UPDATE_log_object_to_delete(own_model);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void pmi_convert_product_definitions() {
  varnel::HostArray<tag_t> pds;
  SMSP_PD_ask_product_definitions(CONTEXT_ask_work_part(), kProductDefinitionKind, pds.count_out(), pds.out());
  // The first error is rethrown and ends the loop, leaving the later definitions unconverted.
  for (tag_t pd : to_vector(pds)) pmi_convert_product_definition(pd);
}

void pmi_populate_globalset() {
  tag_t part = CONTEXT_ask_work_part();
  varnel::TransientModBracket mark(part);
  pmi_convert_product_definitions();
  pmi_add_globalset_members(part, PART_ask_rm_part_of_part(part));
  pmi_add_tolerance_model(part);
}

void pmi_add_display_instances() {
  tag_t part = CONTEXT_ask_work_part();
  std::vector<tag_t> objects;
  for (tag_t e : entities_of_type(part, kPmiType))
    if (RM_ask_entity_subtype(e) == 4 && !is_a(e, TOL_FEAT_toleranceClassId)) objects.push_back(e);

  // Members from before the conversion, remembered so that a definition already in the set is not
  // added again below.
  std::vector<tag_t> before;
  if (tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part); set != NULL_TAG) {
    varnel::HostArray<tag_t> members;
    PMI_GLOBALSET_ask_members(set, members.count_out(), members.out());
    before = to_vector(members);
  }
  {
    // The inner block gives the lock back before the set is read again.
    UpdateLock lock;
    for (tag_t object : objects) {
      set_in_conversion(object, true);
      // The member goes back to 0 whatever the host does meanwhile.
      // (a write of the member can be retried: it is tried once more when it fails).
      varnel::ModeGuard reset([object] {
        varnel::clean_up("resetting the conversion member", [object] { set_in_conversion(object, false); }, true);
      });
      Orv::PMI::AddPMIDisplayInstance(object, true);
    }
  }
  // Asked again rather than reused, since the set may have been made or changed while the display
  // instances were added.
  tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  if (set == NULL_TAG) return;
  varnel::HostArray<tag_t> members;
  PMI_GLOBALSET_ask_members(set, members.count_out(), members.out());
  for (tag_t m : to_vector(members)) {
    if (!PMI_is_pmi_display(m)) continue;
    tag_t pd = Orv::PMI::SMSP::GetProductDefinition(m);
    if (pd != NULL_TAG && !pmi_tag_in_list(pd, static_cast<int>(before.size()), before.data()))
      PMI_GLOBALSET_add_member(set, pd);
    if (is_a(m, SMSP_INST_combinedClassId)) PMI_GLOBALSET_add_combined_instance(set, m);
  }
}

void pmi_convert_datum_targets() {
  tag_t part = CONTEXT_ask_work_part();
  for (tag_t aid : entities_of_type(part, RM_TYPE_DRAFTING_AID))
    if (RM_ask_entity_subtype(aid) == kDatumTargetSubtype) Orv::PMI::Target::ConvertDatumTargetToQj5(aid);
  tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  // Written last, so an exception from a conversion leaves the release number as it was.
  if (set != NULL_TAG) PMI_GLOBALSET_set_release_number(set, PART_ask_release_number(part));
}

void pmi_convert_region_tracking() {
  tag_t part = CONTEXT_ask_work_part();
  varnel::TransientModBracket mark(part);
  varnel::HostArray<tag_t> objects;
  PMI_ask_objects_in_part(part, kRegionTrackingMask, 65, objects.count_out(), objects.out());
  // Declared after the bracket and so destroyed first: the lock is given back before the bracket
  // closes.
  UpdateLock lock;
  for (tag_t o : to_vector(objects)) Orv::PMI::Target::ConvertRegionTracking(o);
}

void pmi_update_reading_directions() {
  tag_t root = CONTEXT_ask_root_part();
  if (root == NULL_TAG) return;
  std::vector<tag_t> collected;
  std::set<tag_t> seen;
  // The two walks below can meet the same object. The set drops the repeat, and the vector keeps
  // the order of first finding.
  auto collect = [&](tag_t t) {
    if (seen.insert(t).second) collected.push_back(t);
  };
  // The host's cycle answers the object after the one given; an object it gives twice
  // (a corrupt part) ends the walk.
  std::set<tag_t> cycled;
  for (tag_t o = PMI_cycle_objects_in_part(root, kReadingDirectionMask, 1, NULL_TAG);
       o != NULL_TAG && cycled.insert(o).second; o = PMI_cycle_objects_in_part(root, kReadingDirectionMask, 1, o))
    collect(o);
  Orv::Annot::QueryPropertyData query;
  query.part = root;
  Orv::Annot::Service::ForAllAnnotations(query, [&](tag_t annotation) {
    const Orv::Annot::Context* context = Orv::Annot::Service::GetContext(annotation);
    if (context != nullptr && context->Test()) collect(annotation);
  });
  // Changes start only when both walks are over, so neither meets an object that is already
  // altered.
  for (tag_t o : collected) {
    if (!is_a(o, ANNOT_annotationClassId) || ANN_RETAIN_is_retained(o) || ANN_is_inherited_pmi(o)) continue;
    tag_t xform = ANNOT_ask_xform(o);
    if (xform == NULL_TAG || !XFORM_is_flipped_xform(xform)) continue;
    tag_t base = XFORM_flipped_ask_base_plane(xform);
    double m[16];
    XFORM_ask_xform(base, m);
    // Takes the 3 by 3 part of the 4 by 4 matrix, leaving out m[3], m[7], m[11] and the last four.
    // So m[4] lands at index 3 and m[10] at index 8.
    const double upper_left[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    PMI_update_reading_direction_one_symbol(o, upper_left);
    // The annotation gets the base before the flipped transform is retired, so it is not left
    // holding a transform logged for deletion.
    ANNOT_set_xform(o, base);
    UPDATE_log_object_to_delete(xform);
    UPDATE_log_entity_to_update(o);
  }
}

void pmi_convert_reading_direction() {
  tag_t part = CONTEXT_ask_work_part();
  tag_t set = PMI_GLOBALSET_ask_pmi_globalset(part);
  // The number goes to the work part's set, while the directions are updated in the root part,
  // which can be another part. It is written even when there is no root part.
  if (set != NULL_TAG) PMI_GLOBALSET_set_release_number(set, PART_ask_release_number(part));
  pmi_update_reading_directions();
}
