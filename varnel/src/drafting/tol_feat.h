// Tolerance-feature conversion of the work part's geometric-tolerancing model: the
// steps the driver runs under their version gates, the release tests on the part's
// save history, and the helpers the steps share.
#pragma once
#include <string>
#include <vector>

#include "support/support.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/types.h"

// Calls `each` for every entity of the type in the part's record-manager part; a host
// error leaves stamped with the source file given.
template <class Each>
void tol_feat_for_each_entity(const char* source_file, tag_t part, int type, Each&& each) {
  try {
    tag_t rm_part = PART_ask_rm_part_of_part(part);
    RM_type_cursor_t cursor{};
    tag_t entity = NULL_TAG;
    for (logical more = RM_cycle_entities_by_type(rm_part, type, &entity, &cursor); more;
         more = RM_next_entity_of_type(&cursor, &entity))
      each(entity);
  } catch (...) {
    varnel::stamp_and_rethrow(source_file, __LINE__);
  }
}
// Whether the object of the tag is of the class or a subclass (false for no object).
inline bool tol_feat_is_a(tag_t tag, Orv::OM::ClassId cls) {
  const Orv::OM::ClassId c = zjhost::class_of_tag(tag);
  return c != 0 && OM_IsSubClass(c, cls);
}

// Release tests on the part's save history; `scan` goes on past history entry 1.
bool tol_feat_saved_by_18_0_4_2(tag_t part, bool scan);
bool tol_feat_saved_before_18_0_5_0(tag_t part, bool scan);
bool tol_feat_saved_before_18(tag_t part, bool scan);
bool tol_feat_saved_after_18_0_5_1(tag_t part, bool scan);
bool tol_feat_saved_after_18_0_5_0(tag_t part, bool scan);
bool tol_feat_saved_after_16(tag_t part, bool scan);

// A release as five numbers {major, minor, sub, build, fifth}; the comparisons read
// the first four. A comparison sets *verdict and answers whether to go on to the
// next history entry.
using tol_feat_release_t = int[5];
using tol_feat_compare_fn = bool (*)(const int history[5], const int reference[4], bool* verdict, bool scan);
bool TOL_FEAT_scan_part_history(tag_t part, tol_feat_compare_fn comparison, const int reference[4], bool scan);
// Parses a program text of the save history; answers how many numbers it stored (0 to 5).
int TOL_FEAT_parse_release_string(const char* text, int tuple[5]);
// Parses the number in [first, end); answers whether it stored one.
bool TOL_FEAT_parse_release_number(const char* first, const char* end, int* out);

// The whole step sequence on the work part, and what follows it.
void TOL_FEAT_convert_steps(int version);
void tol_feat_finish_conversion();
void tol_feat_update_datum_features();

// Status flags of tolerance objects: set or clear a flag and answer whether it changed.
bool tol_feat_set_flag_once(tag_t object, int flag);
bool tol_feat_clear_flag_if_set(tag_t object, int flag);

// Designs, rules and face sets of tolerance features.
void tol_feat_convert_design_rules(tag_t design);
bool feat_move_v17_frecs(tag_t design, bool* converted);
bool feat_convert_design_v19(tag_t design, bool* converted);
bool face_set_fix_members(tag_t set);
bool face_set_member_fix_counts(tag_t member);
int feat_rule_ask_indices(tag_t rule, std::vector<int>* list);
bool feat_convert_rule_indices(tag_t design);
void feat_clear_v17_frecs(tag_t design);
void tol_feat_fix_face_map(tag_t design);
bool feat_name_is_unique(tag_t part, const std::string& name);
bool feat_rename_counter(tag_t design, int counter);
bool tol_feat_fix_design_names(tag_t design);
void tol_feat_add_cache_length(tag_t design, int ident, double length);
void tol_feat_create_design(tag_t feature, int version);

// Frames of feature control frames, called by the datum-frame step.
void tol_feat_create_fcf_frames(tag_t fcf);
tag_t tol_feat_create_single_frame(tag_t fcf, tag_t feature, bool in_assembly);
tag_t tol_feat_create_composite_frame(tag_t fcf, tag_t feature, tag_t first, bool in_assembly);

// Instances of a feature: units, slaves of the feature, target ball sizes and update
// flags; children of its tolerance instances condemned.
void tol_feat_convert_feature_instances(tag_t feature, int units);
void tol_feat_condemn_instance_children(tag_t feature);
// Pieces of the V36 step: directed dimensions, cylindrical targets, datum parameters.
void tol_feat_convert_directed_size(tag_t feature);
void tol_feat_convert_cyl_targets(tag_t feature);
void tol_feat_convert_datum_parms(tag_t instance);
// Smart-object update options of datum targets (kind 121).
void tol_feat_convert_datum_update_options(tag_t part);

// Pieces of the feature details.
void tol_feat_convert_size_tolerance(tag_t feature);
void tol_feat_convert_fc_length(tag_t feature);
void tol_feat_retype_datum_features(tag_t feature);
void tol_feat_set_fcf_units(tag_t part, tag_t feature);
void tol_feat_fix_assy_rule_data(tag_t feature);

// Checks of the feature steps.
bool tol_feat_counts_match(tag_t feature);
void tol_feat_validate_feature_spec(tag_t feature);
void tol_feat_flag_oppel_features(tag_t feature);
// The interrupted keyword: whether the feature (or the one its geometric definition
// belongs to) has a design not of kind 2; a feature marked for it.
bool tol_feat_feature_has_design(tag_t feature);
void tol_feat_mark_interrupted(tag_t tag);

// Steps of the conversion, in the driver's order.
void tol_feat_ensure_keyword_table(tag_t part);
void tol_feat_clear_feature_flags(tag_t part);
void tol_feat_convert_instance_member_lists(tag_t part);
void tol_feat_convert_feature_rules(tag_t part, int version);
void tol_feat_check_features(tag_t part);
void tol_feat_check_limits_and_fits(tag_t part);
void tol_feat_convert_fcf_frames(tag_t part, int version);
void tol_feat_name_subtolerances(tag_t part, int version);
void tol_feat_fixup_instance_text(tag_t part);
void tol_feat_ensure_rules_table(tag_t part);
void tol_feat_revalidate_features(tag_t part, int version);
void tol_feat_convert_size_value_types(tag_t part);
void tol_feat_fix_instances_v35(tag_t part, int version);
void tol_feat_condemn_subtype1_fcfs(tag_t part);
void tol_feat_update_component_features(tag_t part);
void tol_feat_update_out_of_date_instances(tag_t part);
void tol_feat_convert_v36_features(tag_t part);
void tol_feat_create_datums(tag_t part);
void tol_feat_fix_reference_frames_v38(tag_t part);
void tol_feat_convert_datum_frames(tag_t part);
void tol_feat_flag_unit_features(tag_t part);
void tol_feat_convert_planar_xsects(tag_t part);
void tol_feat_convert_datum_targets(tag_t part);
void tol_feat_add_interrupted_keyword(tag_t part);
void tol_feat_fix_pattern_tolerance_types(tag_t part);
void tol_feat_fixup_keyword_texts(tag_t part, int version);
void tol_feat_release_global_terminator(tag_t part);
void tol_feat_flag_features_without_geometry(tag_t part, int version);
void tol_feat_replace_foreign_terminator(tag_t part);
void tol_feat_convert_feature_details(tag_t part);
void tol_feat_update_opposed_features(tag_t part);
void tol_feat_delete_thread_attributes(tag_t part);
void tol_feat_convert_gdt_views(int version, tag_t part);
void tol_feat_finish_names(int version, tag_t part);
