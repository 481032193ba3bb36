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

void ANN_convert_reference_coords(int* mode) {
  zjhost::enter_j("ANN_convert_reference_coords", mode);
}
VARNEL_PENDING(ANN_convert_reference_coords);















void kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result) {
  zjhost::enter_j("kc6068", a, b, c, d, e, result);
}
VARNEL_PENDING(kc6068);

// Tolerance-feature conversion steps.
void tol_feat_convert_instance_member_lists(tag_t part) {
  zjhost::enter_j("tol_feat_convert_instance_member_lists", part);
}
VARNEL_PENDING(tol_feat_convert_instance_member_lists);

void tol_feat_create_datums(tag_t part) {
  zjhost::enter_j("tol_feat_create_datums", part);
}
VARNEL_PENDING(tol_feat_create_datums);

void tol_feat_add_interrupted_keyword(tag_t part) {
  zjhost::enter_j("tol_feat_add_interrupted_keyword", part);
}
VARNEL_PENDING(tol_feat_add_interrupted_keyword);

void tol_feat_fix_pattern_tolerance_types(tag_t part) {
  zjhost::enter_j("tol_feat_fix_pattern_tolerance_types", part);
}
VARNEL_PENDING(tol_feat_fix_pattern_tolerance_types);
