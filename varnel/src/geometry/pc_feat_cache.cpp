// Feature caches and physical materials of old parts: the thread, length and
// blend-radius parameters that later releases expect in a feature cache.
#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/release_steps.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr const char* kStamp = "varnel/no/ind/pc_feat_cache";
constexpr int kCacheType = 236;
constexpr int kLastVersion = 40;
// The thread parameters stop one version before the rest: a part at version 40 still gets length
// parameters and a new blend radius, but no thread parameters.
constexpr int kLastThreadVersion = 39;
constexpr FEAT_CACHE_param_ident_t kBlendRadius = 28;
constexpr FEAT_CACHE_param_ident_t kThreadString = 29, kThreadCount = 30, kFullThread = 31, kThreadForm = 32;
constexpr double kRadiusOn = 1e-10;

// Length parameters by the feature type of the cache's feature record.
struct LengthParam {
  FEAT_CACHE_param_ident_t identifier;
  int pair[2];
};
// A row's count says how many of its three entries are in use. Types 8 and 16 use two, and their
// zero entry is filler that must not be added as a parameter.
struct LengthParams {
  int feature_type;
  LengthParam params[3];
  int count;
};
constexpr LengthParams kLengthParams[] = {
    {8, {{33, {1, 3}}, {34, {5, 2}}, {0, {0, 0}}}, 2},
    {12, {{33, {8, 6}}, {34, {7, 2}}, {35, {8, 6}}}, 3},
    {13, {{33, {4, 6}}, {34, {5, 2}}, {35, {4, 6}}}, 3},
    {14, {{33, {4, 6}}, {34, {5, 2}}, {35, {4, 6}}}, 3},
    {16, {{33, {1, 3}}, {34, {5, 2}}, {0, {0, 0}}}, 2},
};
constexpr int kLengthKind = 2;

// Adds each parameter only where the cache has none with that identifier, so existing values stay
// and a second run adds nothing.
void add_thread_params(Orv::FEAT_CACHE* cache) {
  if (cache->AskParameter(kThreadString) == nullptr) Orv::FEAT_CACHE_param_thd_strFactory::object(cache, kThreadString);
  if (cache->AskParameter(kThreadCount) == nullptr) Orv::FEAT_CACHE_param_thd_countFactory::object(cache, kThreadCount);
  if (cache->AskParameter(kFullThread) == nullptr)
    Orv::FEAT_CACHE_param_direct_rFactory::conditional_object(cache, kFullThread, "full_thread", 4, 1.0);
  if (cache->AskParameter(kThreadForm) == nullptr) Orv::FEAT_CACHE_param_thd_formFactory::object(cache, kThreadForm);
}

// A feature type without a row adds nothing. Type 12, for example, gets identifiers 33 with {8,6},
// 34 with {7,2} and 35 with {8,6}, each only if missing.
void add_length_params(Orv::FEAT_CACHE* cache, int feature_type) {
  for (const LengthParams& row : kLengthParams) {
    if (row.feature_type != feature_type) continue;
    for (int i = 0; i < row.count; ++i) {
      const LengthParam& p = row.params[i];
      if (cache->AskParameter(p.identifier) == nullptr)
        Orv::FEAT_CACHE_param_lengthFactory::object(cache, p.identifier, kLengthKind, p.pair);
    }
  }
}

// An old real blend radius becomes a blend-radius parameter of the current class.
void replace_blend_radius(Orv::FEAT_CACHE* cache) {
  Orv::FEAT_CACHE_param* old = cache->AskParameter(kBlendRadius);
  // A cache without this parameter, or with one that is not of the real class, is left as it is.
  if (old == nullptr || !Orv::OM::IsSubClass(old->GetClassId(), Orv::FEAT_CACHE_param_realClassId)) return;
  // The value and the tag are taken from the old parameter before a new one is created under the
  // same identifier.
  const double d = static_cast<Orv::FEAT_CACHE_param_real*>(old)->GetValue();
  const tag_t old_tag = old->GetTag();
  Orv::FEAT_CACHE_param_blend_rad* radius = Orv::FEAT_CACHE_param_blend_radFactory::object(cache, kBlendRadius);
  if (radius != nullptr) {
    radius->SetValue(d);
    // A radius of 1e-10 or less keeps its value but leaves the switch untouched.
    if (d > kRadiusOn) radius->SetSwitch(1);
  }
  UPDATE_log_object_to_delete(old_tag);
}
}  // namespace

void feat_cache_add_missing_params(tag_t part, int version) {
  const tag_t rm_part = PART_ask_rm_part_of_part(part);
  RM_type_cursor_t cursor{};
  tag_t t = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, kCacheType, &t, &cursor); more && t != NULL_TAG;
       more = RM_next_entity_of_type(&cursor, &t)) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(t);
    // Entities of the cache type are converted only if their object is a feature cache; this check
    // is what makes the cast below valid.
    if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), Orv::FEAT_CACHEClassId)) continue;
    if (MACH__checking_level >= 1) OM_check_ptr_class(kStamp, __LINE__, o, Orv::FEAT_CACHEClassId);
    auto* cache = static_cast<Orv::FEAT_CACHE*>(o);
    // Thread and length parameters depend on the feature type, which comes from the feature
    // record. The blend radius needs no type, so it is handled for caches without a record too.
    if (cache->HasFeatureRecord()) {
      const int type = FEAT_ask_FREC_feature_type(cache->AskFeatureRecord());
      if (version <= kLastThreadVersion && (type == 5 || type == 6)) add_thread_params(cache);
      add_length_params(cache, type);
    }
    replace_blend_radius(cache);
  }
}

void FEAT_CACHE_part_convert(int version) {
  // Later parts return here before the work part is asked for or any cache is visited.
  if (version > kLastVersion) return;
  feat_cache_add_missing_params(CONTEXT_ask_work_part(), version);
}

// Passes the version on without testing it here, unlike the feature cache conversion above.
void PHYMAT_part_conv(int version, unsigned part) { Orv::Part::PhysMat::Migration::MigrateMatls(version, part); }
