// Feature designs of tolerance features: old feature records moved into the design's
// single rule, rule indices in their new packed form, face-set member counts that
// record the sleep state of their faces, unique names of the design's counters, and
// the rule conversion of every tolerance feature of the work part.
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Brings the designs of tolerance features into their new rule form.
// tol_feat_convert_feature_rules walks the part's entities, and convert_rules_of_feature picks the
// steps for each feature by version and status flags. Failures are recorded in those flags, so
// later steps depend on what earlier ones left there. Old records have to be moved into the rule
// before they are cleared, and the steps built on checked_rule_count refuse a design with more
// than one rule.
constexpr const char* kSourceFile = "varnel/no/ind/feat_part_convert";
constexpr int kFaceCount = 0;
constexpr int kFrecCount = 1;

bool of_class(tag_t tag, Orv::OM::ClassId cls) {
  const Orv::OM::ClassId c = zjhost::class_of_tag(tag);
  return c != 0 && OM_IsSubClass(c, cls);
}

// The design's rule count; more than one rule is refused after the assertion.
int checked_rule_count(tag_t design, bool* refused) {
  const int n = FEAT_design_ask_num_rules(design);
  *refused = n > 1;
  // The assertion is reported only with checking on; refused is set either way, and callers have
  // to test it.
  if (*refused && MACH__checking_level > 0) ERROR_assertion_failed(kSourceFile, __LINE__, "num_rules <= 1");
  return n;
}

std::vector<tag_t> v17_frecs_of(tag_t design) {
  varnel::HostArray<tag_t> frecs;
  FEAT_design_ask_v17_frecs(design, frecs.count_out(), frecs.out());
  return std::vector<tag_t>(frecs.get(), frecs.get() + frecs.count());
}

}  // namespace

void tol_feat_convert_design_rules(tag_t design) { FEAT_design_convert_rules(design, TOL_FEAT__ask_feat_fns()); }

// The return value says whether the design could be handled, *converted whether it is in the new
// form. *converted is left untouched on a refusal and when FEAT_convert_rule_to_v19 fails, so the
// caller must set it to false first.
bool feat_move_v17_frecs(tag_t design, bool* converted) {
  bool refused = false;
  const int n = checked_rule_count(design, &refused);
  if (n == 0) {
    *converted = true;
    return true;
  }
  if (refused) return false;
  tag_t rule = FEAT_design_ask_nth_rule(design, 0);
  // Only a rule without data takes the old records, so data already in a rule is not overwritten.
  if (of_class(rule, FEAT_feature_ruleClassId) && !FEAT_rule_has_data(rule)) {
    // Set entries are copied in order; unset ones are left out.
    std::vector<tag_t> frecs;
    for (tag_t frec : v17_frecs_of(design))
      if (frec != NULL_TAG) frecs.push_back(frec);
    FEAT_feature_rule_set_frecs(rule, static_cast<int>(frecs.size()), frecs.data());
    FEAT_design_clear_v17_frecs(design);
  }
  if (FEAT_rule_has_data(rule)) {
    if (FEAT_convert_rule_to_v19(design)) *converted = true;
    FEAT_rule_refresh_as_face_set(rule, design);
    return true;
  }
  *converted = true;
  return true;
}

// False with *converted true means that only the face set failed; convert_rules_of_feature then
// sets flag 15 but not 114.
bool feat_convert_design_v19(tag_t design, bool* converted) {
  *converted = false;
  if (!feat_move_v17_frecs(design, converted) || !*converted) return false;
  if (tag_t set = FEAT_design_ask_face_set(design); set != NULL_TAG) {
    if (!face_set_fix_members(set)) return false;
    FEAT_design_refresh(design, 0, 0);
  }
  return true;
}

// With list sizes 0 and 3 every member is visited and its face added again, even after a failure;
// with 2 and 3 the first failure ends the pass. An empty set gives true.
bool face_set_fix_members(tag_t set) {
  int sizes[2];
  FACE_SET_ask_list_sizes(set, sizes);
  const bool re_add = sizes[0] <= 0 && sizes[1] > 0;
  varnel::HostArray<tag_t> members;
  FACE_SET_ask_members(set, members.count_out(), members.out());
  bool all_passed = true;
  for (int i = 0; i < members.count(); ++i) {
    const bool passed = face_set_member_fix_counts(members[i]);
    if (!passed && !re_add) return false;
    if (!passed) all_passed = false;
    if (re_add) FACE_SET_add_face(set, FACE_SET_member_ask_face(members[i]));
  }
  return all_passed;
}

// False leaves the counts as they are: the face is a hidden occurrence, or its part is being
// loaded and the prototype is missing or a stub.
bool face_set_member_fix_counts(tag_t member) {
  tag_t face = FACE_SET_member_ask_face(member);
  if (OCC_is_occurrence(face)) {
    if (RM_is_hidden(face)) return false;
    if (PART_is_being_loaded(PART_ask_part_of_object(face))) {
      const Orv::OM::Object* prototype = TAG_ask_pointer_of_tag(OCC_ask_prototype_of_occ(face));
      if (prototype == nullptr || OM_is_stub(prototype)) return false;
    }
  }
  if (!of_class(member, FACE_SET_memberClassId)) return true;
  const bool asleep = RM_ask_sleep_state(face);
  int split = 0, merge = 0;
  FACE_SET_member_ask_counts(member, &split, &merge);
  // Asleep members end with both counts negative, awake ones with both positive.
  // The least int has no positive counterpart and turns into the greatest.
  auto flipped = [asleep](int count) {
    // Asleep, 3 becomes -3 and -3 stays; awake, -3 becomes 3. A count of 0 stays 0 either way, and
    // a second run changes nothing.
    return (asleep ? count > 0 : count <= 0) ? varnel::saturating_sub(0, count) : count;
  };
  const int new_split = flipped(split), new_merge = flipped(merge);
  if (new_split != split || new_merge != merge) FACE_SET_member_set_counts(member, new_split, new_merge);
  return true;
}

int feat_rule_ask_indices(tag_t rule, std::vector<int>* list) {
  varnel::HostArray<int> indices;
  FEAT_feature_rule_ask_indices(rule, indices.count_out(), indices.out());
  // An odd last index is dropped. The pair 1, 2 is packed as 1 * 256 + 2 = 258, and 300, 5 as 44 *
  // 256 + 5 = 11269, as only the low byte of 300 is kept.
  const int pairs = indices.count() / 2;
  if (list != nullptr) {
    list->clear();
    // The second byte holds a's low byte and the low byte b's; b is masked so that a
    // value above 255 cannot spill into a's byte.
    for (int i = 0; i < pairs; ++i) list->push_back(((indices[2 * i] & 0xFF) << 8) | (indices[2 * i + 1] & 0xFF));
  }
  return pairs;
}

bool feat_convert_rule_indices(tag_t design) {
  bool refused = false;
  const int n = checked_rule_count(design, &refused);
  if (n == 0) return true;
  if (refused) return false;
  tag_t rule = FEAT_design_ask_nth_rule(design, 0);
  if (of_class(rule, FEAT_feature_ruleClassId)) {
    std::vector<int> packed;
    const int pairs = feat_rule_ask_indices(rule, &packed);
    FEAT_feature_rule_set_packed_indices(rule, pairs, packed.data());
  }
  return true;
}

void feat_clear_v17_frecs(tag_t design) {
  if (design == NULL_TAG) return;
  bool refused = false;
  const int n = checked_rule_count(design, &refused);
  if (refused) return;
  // The count is tested first, since without rules there is no rule 0 to ask for. A design whose
  // rule is not a split rule keeps its old records here.
  if (n == 0 || of_class(FEAT_design_ask_nth_rule(design, 0), FEAT_split_ruleClassId)) FEAT_design_clear_v17_frecs(design);
}

void tol_feat_fix_face_map(tag_t design) {
  const std::vector<tag_t> frecs = v17_frecs_of(design);
  if (frecs.empty() || FEAT_design_ask_num_rules(design) != 1) return;
  tag_t rule = FEAT_design_ask_nth_rule(design, 0);
  if (!of_class(rule, FEAT_feature_ruleClassId)) return;
  // The map comes from the first old record alone and has to be read before the records are
  // cleared.
  FEAT_feature_rule_set_face_map(rule, FEAT_frec_ask_face_map(frecs[0]));
  FEAT_design_clear_v17_frecs(design);
}

bool feat_name_is_unique(tag_t part, const std::string& name) {
  RM_type_cursor_t cursor{};
  int matches = 0;
  for (tag_t e = RM_start_type_cycle_in_part(part, 215, &cursor); e != NULL_TAG && matches < 2;
       e = RM_next_entity_by_type(&cursor))
    if (Orv::OM::UserObjectName::Get(e) == name) ++matches;
  // One match is allowed, for the entity that bears the name itself; the cycle stops at the
  // second.
  return matches < 2;
}

bool feat_rename_counter(tag_t design, int counter) {
  tag_t tag = FEAT_design_ask_counter(design, counter);
  const std::string name = Orv::OM::UserObjectName::Get(tag);
  if (name.empty() && MACH__checking_level > 0) ERROR_assertion_failed(kSourceFile, __LINE__, "!name.empty()");
  if (feat_name_is_unique(FEAT_design_ask_part(design), name)) return false;
  const int number = FEAT_design_ask_count(design);
  const std::string new_name = FEAT_ask_new_name(number, design);
  FEAT_design_set_count(design, number);
  Orv::Attr::UserName::Set(tag, new_name);
  return true;
}

bool tol_feat_fix_design_names(tag_t design) {
  // Both calls are made before the results are joined; inside the || a rename of the first counter
  // would skip the second.
  const bool faces = feat_rename_counter(design, kFaceCount);
  const bool frecs = feat_rename_counter(design, kFrecCount);
  return faces || frecs;
}

void tol_feat_add_cache_length(tag_t design, int ident, double length) {
  varnel::HostArray<tag_t> caches;
  FEAT_design_ask_caches(design, caches.count_out(), caches.out());
  // Only the first cache is tested; when it is a stub, no cache is changed.
  if (caches.count() == 0 || OM_is_stub(TAG_ask_pointer_of_tag(caches[0]))) return;
  const void* data = FEAT_design_ask_parameter_data(design);
  for (int i = 0; i < caches.count(); ++i) FEAT_CACHE_add_length_param(caches[i], ident, data, length);
}

void tol_feat_create_design(tag_t feature, int version) {
  if (version > 38 || !TOL_FEAT_needs_design(feature, version)) return;
  constexpr int kDesignFeatureAttribute = 1;
  tag_t design = Orv::FEAT_designFactory::with_subsets(feature, kDesignFeatureAttribute, nullptr, 0, NULL_TAG,
                                                        NULL_TAG, TOL_FEAT__ask_feat_fns());
  if (design != NULL_TAG) FEAT_design_initialize(design, 0);
}

namespace {

void convert_rules_of_feature(tag_t part, int version, tag_t feature) {
  tag_t design = TOL_FEAT_ask_design(feature);
  // Asks the host on each call, so a flag set or cleared further up is seen by the tests below.
  auto flag = [feature](int n) { return TOL_FEAT_ask_status_flag(feature, n) != 0; };
  if (design != NULL_TAG) {
    if (version <= 33) {
      tol_feat_convert_design_rules(design);
    } else if ((flag(81) || flag(15)) && !TOL_FEAT_is_modified(feature)) {
      UPDATE_log_object_to_update(feature);
    }
    bool converted = false;
    // Up to version 38, flag 15 set here or 114 set below keeps the feature out of the index
    // packing and the v1804 conversion.
    if (!feat_convert_design_v19(design, &converted)) TOL_FEAT_set_status_flag(feature, 15);
    if (!converted) TOL_FEAT_set_status_flag(feature, 114);
  }
  if (version <= 38) {
    const bool saved = tol_feat_saved_by_18_0_4_2(part, true);
    if (flag(11)) {
      varnel::HostArray<tag_t> datums;
      TOL_FEAT_ask_feature_datums(feature, datums.count_out(), datums.out());
      for (int i = 0; i < datums.count(); ++i) {
        TOL_FEAT_clear_status_flag(datums[i], 11);
        UPDATE_log_object_to_update(datums[i]);
      }
      TOL_FEAT_clear_status_flag(feature, 11);
      UPDATE_log_object_to_update(feature);
    }
    if (design != NULL_TAG && !flag(15) && !flag(114)) {
      if (flag(109) || saved) {
        // Kept before flag 109 is cleared, as the v1804 call needs the earlier state. A feature
        // without 109 first gets flag 110, which goes away only if that conversion succeeds; one
        // with 109 is converted only if it already had 110.
        const bool was_saved_form = !flag(109);
        if (was_saved_form) TOL_FEAT_set_status_flag(feature, 110);
        feat_convert_rule_indices(design);
        TOL_FEAT_clear_status_flag(feature, 109);
        if (flag(110) && FEAT_convert_rule_to_v1804(design, was_saved_form)) TOL_FEAT_clear_status_flag(feature, 110);
      } else if (!FEAT_convert_rule_to_v1804(design, false)) {
        // Records the failed conversion; the step for versions 39 and 40 leaves out features that
        // bear this flag.
        TOL_FEAT_set_status_flag(feature, 110);
      }
    }
  }
  if (version <= 39) feat_clear_v17_frecs(design);
  if ((version == 39 || version == 40) && design != NULL_TAG && !flag(110) && !FEAT_convert_rule_to_v1804(design, false))
    TOL_FEAT_set_status_flag(feature, 110);
  // Comes last, so a new design does not go through the conversions above in this call.
  if (design == NULL_TAG) tol_feat_create_design(feature, version);
}

}  // namespace

void tol_feat_convert_feature_rules(tag_t part, int version) {
  try {
    tag_t rm_part = PART_ask_rm_part_of_part(part);
    RM_type_cursor_t cursor{};
    tag_t feature = NULL_TAG;
    for (logical more = RM_cycle_entities_by_type(rm_part, 251, &feature, &cursor); more;
         more = RM_next_entity_of_type(&cursor, &feature))
      if (of_class(feature, TOL_FEAT_featureClassId)) convert_rules_of_feature(part, version, feature);
  } catch (...) {
    // An exception in one feature ends the walk, so the features after it stay unconverted.
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
