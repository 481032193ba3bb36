// Datums of tolerance features: datum targets take the smart-object update options of
// their kind and the face references of their datum.
#include <vector>

#include "drafting/tol_feat.h"
#include "support/support.h"
#include "zjhost/annotation.h"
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
