// Datums of tolerance features: datums made for features with parameters (and the
// frames, transforms and axes that referred to the feature redirected to the datum),
// datum targets with the smart-object update options of their kind and the face
// references of their datum.
#include <set>
#include <vector>

#include "drafting/tol_feat.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/tol_feat_datums";
constexpr int kDatumTargetKind = 121;
constexpr int kCylindricalArea = 7;
constexpr int kParentMode = 18;

// Calls `each` for every datum-target feature of kind 121 of the part.
template <class Each>
void for_each_datum_target(tag_t part, Each&& each) {
  try {
    varnel::HostArray<tag_t> features;
    TOL_FEAT_ask_features(part, kDatumTargetKind, features.count_out(), features.out());
    for (int i = 0; i < features.count(); ++i)
      if (TOL_FEAT_is_datum_target(features[i])) each(features[i]);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Gives a smart object the update option; an object that changes is logged.
void set_update_option(tag_t smart_object, int option) {
  if (smart_object == NULL_TAG || SO_ask_update_option(smart_object) == option) return;
  SO_set_update_option(smart_object, option);
  UPDATE_log_object_to_update(smart_object);
}

// The smart objects of a target that its kind names: the first `count` defining
// objects, and for a cylindrical area also their parents.
void set_target_option(tag_t feature, int kind, int option) {
  varnel::HostArray<tag_t> objects;
  TOL_FEAT_ask_target_objects(feature, objects.count_out(), objects.out());
  const int wanted = kind == kCylindricalArea ? 4 : kind == 1 ? 2 : 1;
  const int count = objects.count() < wanted ? objects.count() : wanted;
  for (int i = 0; i < count; ++i) {
    set_update_option(objects[i], option);
    if (kind != kCylindricalArea) continue;
    varnel::HostArray<tag_t> parents;
    SO_ask_parents(objects[i], kParentMode, parents.count_out(), parents.out());
    for (int k = 0; k < parents.count(); ++k) set_update_option(parents[k], option);
  }
}

}  // namespace

void tol_feat_convert_datum_targets(tag_t part) {
  for_each_datum_target(part, [](tag_t feature) {
    if (TOL_FEAT_ask_target_kind(feature) == kCylindricalArea) set_target_option(feature, kCylindricalArea, 1);
    if (TOL_FEAT_is_planar_target(feature)) return;
    varnel::HostArray<int> refs;
    TOL_FEAT_ask_face_refs(feature, refs.count_out(), refs.out());
    if (refs.count() > 0) return;
    varnel::HostArray<tag_t> datums;
    TOL_FEAT_ask_feature_datums(feature, datums.count_out(), datums.out());
    if (datums.count() == 0) return;
    varnel::HostArray<int> spec;
    TOL_FEAT_ask_datum_face_refs(datums[0], spec.count_out(), spec.out());
    const std::vector<int> flags(static_cast<std::size_t>(spec.count()), 0);
    TOL_FEAT__edit_feature_atts(feature, spec.count(), spec.get(), flags.data());
  });
}

void tol_feat_convert_datum_update_options(tag_t part) {
  for_each_datum_target(part, [](tag_t feature) {
    const int kind = TOL_FEAT_ask_target_kind(feature);
    if (TOL_FEAT_is_planar_target(feature)) {
      if (kind == 0 || kind == 1 || kind == 5 || kind == 6) set_target_option(feature, kind, 2);
      return;
    }
    const int owner = TOL_FEAT_ask_owner_kind(feature);
    if ((owner == 0 || owner == 1) && (kind == 5 || kind == 6 || kind == kCylindricalArea))
      set_target_option(feature, kind, 1);
  });
}

// --- Datums of features with parameters -----------------------------------------------

namespace {

constexpr int kNestedProperty = 0x10000;
constexpr int kPointerType = 4;

// A walk that redirects the first reference to `from` it meets to `to`.
struct Redirect {
  tag_t from;
  tag_t to;
  std::set<tag_t> walked;
  bool replaced = false;
};

tag_t tag_of(Orv::OM::Object* object) { return object == nullptr ? NULL_TAG : OM_ask_object_tag(object); }

// The references an attribute holds, as tags.
std::vector<tag_t> references(Orv::OM::Object* object, const Orv::OM::AttributeId& att, bool pointer, bool array) {
  if (!array) return {pointer ? tag_of(static_cast<Orv::OM::Object*>(OM_ask_pointer(object, att))) : OM_ask_tag(object, att)};
  const int count = OM_ask_array_length(object, att);
  if (count <= 0) return {};
  std::vector<tag_t> tags(static_cast<std::size_t>(count), NULL_TAG);
  if (pointer) {
    std::vector<Orv::OM::Object*> pointers(static_cast<std::size_t>(count), nullptr);
    OM_ask_pointers(object, att, 0, count, pointers.data());
    for (int i = 0; i < count; ++i) tags[static_cast<std::size_t>(i)] = tag_of(pointers[static_cast<std::size_t>(i)]);
  } else {
    OM_ask_tags(object, att, 0, count, tags.data());
  }
  return tags;
}

void walk(tag_t referrer, Redirect& redirect);

bool redirect_reference(Orv::OM::Object* object, const Orv::OM::AttributeId& att, int property, void* context) {
  auto* redirect = static_cast<Redirect*>(context);
  const bool pointer = OM_ask_attribute_type(att) == kPointerType;
  const bool array = OM_ask_attribute_dimensions(object, att) == 1;
  const std::vector<tag_t> refs = references(object, att, pointer, array);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (refs[i] != redirect->from) continue;
    int index = static_cast<int>(i);
    Orv::OM::Object* to = TAG_ask_pointer_of_tag(redirect->to);
    if (!array) {
      if (pointer) OM_set_pointer(object, att, to);
      else OM_set_tag(object, att, redirect->to);
    } else if (pointer) {
      OM_set_pointer_elem(object, att, to, 1, &index);
    } else {
      OM_set_tag_elem(object, att, index, redirect->to);
    }
    redirect->replaced = true;
    return true;
  }
  if ((property & kNestedProperty) != 0)
    for (tag_t nested : refs) {
      walk(nested, *redirect);
      if (redirect->replaced) return true;
    }
  return false;
}

// Walks an object once (nested objects that refer back are not walked again).
void walk(tag_t referrer, Redirect& redirect) {
  if (referrer == NULL_TAG || !redirect.walked.insert(referrer).second) return;
  if (Orv::OM::Object* object = TAG_ask_pointer_of_tag(referrer))
    CM_traverse_object(object, redirect_reference, &redirect);
}

// Redirects the references to the feature from objects of the classes to the datum, a
// walk per referring object; with `through_members`, single frames are also walked
// through their datum members.
void redirect_references(tag_t feature, tag_t datum, std::initializer_list<Orv::OM::ClassId> classes,
                         bool through_members) {
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(feature);
  if (object == nullptr || datum == NULL_TAG) return;
  for (Orv::OM::ClassId cls : classes) {
    varnel::HostArray<tag_t> referrers;
    OM_ask_referencing_top_objects(object, cls, referrers.count_out(), referrers.out());
    for (int i = 0; i < referrers.count(); ++i) {
      Redirect redirect{feature, datum, {}, false};
      walk(referrers[i], redirect);
      if (!through_members || !tol_feat_is_a(referrers[i], TOL_FEAT_drf_singleClassId)) continue;
      varnel::HostArray<tag_t> members;
      TOL_FEAT_drf_single_ask_datum_members(referrers[i], members.count_out(), members.out());
      for (int k = 0; k < members.count(); ++k) {
        Redirect through{feature, datum, {}, false};
        walk(members[k], through);
      }
    }
  }
}

// Removes the feature's reference-datum messages that name a feature; answers
// whether any went.
bool remove_feature_messages(tag_t feature) {
  varnel::HostArray<tag_t> messages;
  TOL_FEAT_ask_update_messages(feature, messages.count_out(), messages.out());
  bool removed = false;
  for (int i = 0; i < messages.count(); ++i) {
    const tag_t message = messages[i];
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(message);
    if (object == nullptr || !tol_feat_is_a(message, TOL_FEAT_ref_datum_messageClassId)) continue;
    const int count = OM_ask_array_length(object, TOL_FEAT_ref_datum_message::datumsAttId);
    std::vector<tag_t> datums(static_cast<std::size_t>(count > 0 ? count : 0), NULL_TAG);
    if (count > 0) OM_ask_tags(object, TOL_FEAT_ref_datum_message::datumsAttId, 0, count, datums.data());
    bool names_feature = false;
    for (tag_t d : datums) names_feature = names_feature || tol_feat_is_a(d, TOL_FEAT_featureClassId);
    if (!names_feature) continue;
    TOL_FEAT_delete_update_message(feature, message);
    removed = true;
  }
  return removed;
}

// The label of a datum-identifier feature as a FEAT_annotation of the part's label
// table (a label already there is replaced), linked to the feature.
void label_to_annotation(tag_t part, tag_t feature) {
  const tag_t table = TOL_FEAT_ask_label_table(part);
  const std::string label = TOL_FEAT_ask_label(feature);
  const tag_t annotation = TOL_FEAT_LABEL_TABLE_new_label(table, label, TOL_FEAT_LABEL_TABLE_find(table, label));
  TOL_FEAT_link_user_defined_object(feature, annotation);
}

// A datum for a feature with parameters and no datums: the parameters move to it.
// Answers the datum (none when the host made none).
tag_t create_datum(tag_t part, tag_t feature, Orv::OM::Object* object, tag_t parms) {
  const tag_t datum = Orv::TOL_FEAT_datumFactory::create_datum(part);
  Orv::OM::Object* datum_object = TAG_ask_pointer_of_tag(datum);
  if (datum_object == nullptr) return NULL_TAG;
  TOL_FEAT_add_datum(feature, datum);
  OM_set_tag(datum_object, TOL_FEAT_datum::parmsAttId, parms);
  OM_set_tag(object, TOL_FEAT_feature::parmsAttId, NULL_TAG);
  return datum;
}

}  // namespace

void tol_feat_create_datums(tag_t part) {
  bool changed = false;
  std::vector<tag_t> co_datum_features;
  tol_feat_for_each_entity(kSourceFile, part, 251, [&](tag_t feature) {
    if (!tol_feat_is_a(feature, TOL_FEAT_featureClassId)) return;
    if (remove_feature_messages(feature)) changed = true;
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(feature);
    const tag_t parms = object == nullptr ? NULL_TAG : OM_ask_tag(object, TOL_FEAT_feature::parmsAttId);
    if (parms == NULL_TAG) return;
    const bool ident = tol_feat_is_a(parms, TOL_FEAT_datum_ident_parmsClassId);
    if (ident && TOL_FEAT_has_label(feature)) {
      label_to_annotation(part, feature);
      changed = true;
    }
    varnel::HostArray<tag_t> datums;
    TOL_FEAT_ask_feature_datums(feature, datums.count_out(), datums.out());
    if (datums.count() > 0) return;
    const tag_t datum = create_datum(part, feature, object, parms);
    if (datum == NULL_TAG) return;
    if (ident) {
      varnel::HostArray<tag_t> instances;
      TOL_FEAT_ask_instances(feature, instances.count_out(), instances.out());
      for (int i = 0; i < instances.count(); ++i)
        if (tol_feat_is_a(instances[i], TOL_FEAT_ident_instanceClassId))
          TOL_FEAT_ident_instance_set_datum(instances[i], datum);
      if (TOL_FEAT_DATUM_wants_types(datum)) {
        const int types[1] = {4};
        TOL_FEAT_DATUM_set_types(datum, 1, types);
      }
      redirect_references(
          feature, datum,
          {TOL_FEAT_drf_baseClassId, TOL_FEAT_multiple_referenceClassId, Orv::XFORM_ClassId, AXIS_ClassId}, false);
    } else if (tol_feat_is_a(parms, TOL_FEAT_co_datum_parmsClassId)) {
      co_datum_features.push_back(feature);
    }
    TOL_FEAT_set_status_flag(datum, 102);
    if (TOL_FEAT_ask_owner_kind(feature) == 1) TOL_FEAT_set_status_flag(datum, 113);
    changed = true;
  });
  try {
    for (tag_t feature : co_datum_features) {
      varnel::HostArray<tag_t> datums;
      TOL_FEAT_ask_feature_datums(feature, datums.count_out(), datums.out());
      if (datums.count() > 0)
        redirect_references(feature, datums[0], {TOL_FEAT_drf_singleClassId, Orv::XFORM_ClassId, AXIS_ClassId},
                            true);
    }
    if (!changed) return;
    varnel::HostArray<tag_t> datums;
    TOL_FEAT_ask_datums(part, 126, datums.count_out(), datums.out());
    for (int i = 0; i < datums.count(); ++i) UPDATE_log_object_to_update(datums[i]);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
