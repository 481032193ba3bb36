// Placeholders of the steps of drafting, annotation and tolerancing conversion that are not built
// yet: each records its call with its arguments in the host's call journal and returns the
// neutral result. A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "drafting/tol_feat.h"
#include "varnel/drafting.h"
#include "zjhost/system.h"

void ann_convert_dimension_parm_record(unsigned dimension) {
  zjhost::enter_j("ann_convert_dimension_parm_record", dimension);
}
VARNEL_PENDING(ann_convert_dimension_parm_record);

void ann_regen_sketch_angular_dims() {
  zjhost::enter_j("ann_regen_sketch_angular_dims");
}
VARNEL_PENDING(ann_regen_sketch_angular_dims);

void ann_regen_dimension_assoc_data() {
  zjhost::enter_j("ann_regen_dimension_assoc_data");
}
VARNEL_PENDING(ann_regen_dimension_assoc_data);

void ann_convert_pre_v8_drafting() {
  zjhost::enter_j("ann_convert_pre_v8_drafting");
}
VARNEL_PENDING(ann_convert_pre_v8_drafting);

void ann_check_v8_drafting_format() {
  zjhost::enter_j("ann_check_v8_drafting_format");
}
VARNEL_PENDING(ann_check_v8_drafting_format);

void ann_convert_pre_v10_drafting() {
  zjhost::enter_j("ann_convert_pre_v10_drafting");
}
VARNEL_PENDING(ann_convert_pre_v10_drafting);

void ann_fix_v10_draft_points() {
  zjhost::enter_j("ann_fix_v10_draft_points");
}
VARNEL_PENDING(ann_fix_v10_draft_points);

void ann_convert_dimensions_v10() {
  zjhost::enter_j("ann_convert_dimensions_v10");
}
VARNEL_PENDING(ann_convert_dimensions_v10);

void ann_set_v10_drafting_defaults() {
  zjhost::enter_j("ann_set_v10_drafting_defaults");
}
VARNEL_PENDING(ann_set_v10_drafting_defaults);

void ann_convert_pre_v13_drafting() {
  zjhost::enter_j("ann_convert_pre_v13_drafting");
}
VARNEL_PENDING(ann_convert_pre_v13_drafting);

void ann_fixup_part() {
  zjhost::enter_j("ann_fixup_part");
}
VARNEL_PENDING(ann_fixup_part);

void draft_fixup(int version) {
  zjhost::enter_j("draft_fixup", version);
}
VARNEL_PENDING(draft_fixup);

void DRF_CONV_fix_drawing_view_names(unsigned drawing) {
  zjhost::enter_j("DRF_CONV_fix_drawing_view_names", drawing);
}
VARNEL_PENDING(DRF_CONV_fix_drawing_view_names);

void DRF_CONV_convert_to_v12(int version) {
  zjhost::enter_j("DRF_CONV_convert_to_v12", version);
}
VARNEL_PENDING(DRF_CONV_convert_to_v12);

void ANN_convert_reference_coords(int* mode) {
  zjhost::enter_j("ANN_convert_reference_coords", mode);
}
VARNEL_PENDING(ANN_convert_reference_coords);

void kanji_convert_to_notes() {
  zjhost::enter_j("kanji_convert_to_notes");
}
VARNEL_PENDING(kanji_convert_to_notes);

void drawing_names_to_upper() {
  zjhost::enter_j("drawing_names_to_upper");
}
VARNEL_PENDING(drawing_names_to_upper);

void kc_margin() {
  zjhost::enter_j("kc_margin");
}
VARNEL_PENDING(kc_margin);














void kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result) {
  zjhost::enter_j("kc6068", a, b, c, d, e, result);
}
VARNEL_PENDING(kc6068);

// Tolerance-feature conversion steps.
void tol_feat_convert_instance_member_lists(tag_t part) {
  zjhost::enter_j("tol_feat_convert_instance_member_lists", part);
}
VARNEL_PENDING(tol_feat_convert_instance_member_lists);

void tol_feat_convert_fcf_frames(tag_t part, int version) {
  zjhost::enter_j("tol_feat_convert_fcf_frames", part, version);
}
VARNEL_PENDING(tol_feat_convert_fcf_frames);

void tol_feat_name_subtolerances(tag_t part, int version) {
  zjhost::enter_j("tol_feat_name_subtolerances", part, version);
}
VARNEL_PENDING(tol_feat_name_subtolerances);

void tol_feat_fixup_instance_text(tag_t part) {
  zjhost::enter_j("tol_feat_fixup_instance_text", part);
}
VARNEL_PENDING(tol_feat_fixup_instance_text);

void tol_feat_revalidate_features(tag_t part, int version) {
  zjhost::enter_j("tol_feat_revalidate_features", part, version);
}
VARNEL_PENDING(tol_feat_revalidate_features);

void tol_feat_convert_size_value_types(tag_t part) {
  zjhost::enter_j("tol_feat_convert_size_value_types", part);
}
VARNEL_PENDING(tol_feat_convert_size_value_types);

void tol_feat_fix_instances_v35(tag_t part, int version) {
  zjhost::enter_j("tol_feat_fix_instances_v35", part, version);
}
VARNEL_PENDING(tol_feat_fix_instances_v35);

void tol_feat_update_component_features(tag_t part) {
  zjhost::enter_j("tol_feat_update_component_features", part);
}
VARNEL_PENDING(tol_feat_update_component_features);

void tol_feat_convert_v36_features(tag_t part) {
  zjhost::enter_j("tol_feat_convert_v36_features", part);
}
VARNEL_PENDING(tol_feat_convert_v36_features);

void tol_feat_create_datums(tag_t part) {
  zjhost::enter_j("tol_feat_create_datums", part);
}
VARNEL_PENDING(tol_feat_create_datums);

void tol_feat_fix_reference_frames_v38(tag_t part) {
  zjhost::enter_j("tol_feat_fix_reference_frames_v38", part);
}
VARNEL_PENDING(tol_feat_fix_reference_frames_v38);

void tol_feat_convert_datum_frames(tag_t part) {
  zjhost::enter_j("tol_feat_convert_datum_frames", part);
}
VARNEL_PENDING(tol_feat_convert_datum_frames);

void tol_feat_convert_planar_xsects(tag_t part) {
  zjhost::enter_j("tol_feat_convert_planar_xsects", part);
}
VARNEL_PENDING(tol_feat_convert_planar_xsects);

void tol_feat_convert_datum_targets(tag_t part) {
  zjhost::enter_j("tol_feat_convert_datum_targets", part);
}
VARNEL_PENDING(tol_feat_convert_datum_targets);

void tol_feat_add_interrupted_keyword(tag_t part) {
  zjhost::enter_j("tol_feat_add_interrupted_keyword", part);
}
VARNEL_PENDING(tol_feat_add_interrupted_keyword);

void tol_feat_fix_pattern_tolerance_types(tag_t part) {
  zjhost::enter_j("tol_feat_fix_pattern_tolerance_types", part);
}
VARNEL_PENDING(tol_feat_fix_pattern_tolerance_types);

void tol_feat_fixup_keyword_texts(tag_t part, int version) {
  zjhost::enter_j("tol_feat_fixup_keyword_texts", part, version);
}
VARNEL_PENDING(tol_feat_fixup_keyword_texts);

void tol_feat_replace_foreign_terminator(tag_t part) {
  zjhost::enter_j("tol_feat_replace_foreign_terminator", part);
}
VARNEL_PENDING(tol_feat_replace_foreign_terminator);

void tol_feat_convert_feature_details(tag_t part) {
  zjhost::enter_j("tol_feat_convert_feature_details", part);
}
VARNEL_PENDING(tol_feat_convert_feature_details);
