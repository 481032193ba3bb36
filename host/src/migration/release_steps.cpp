/*
 * Each conversion entry point here reports its own name and arguments to zjhost and does no
 * conversion work itself. The functions do not call one another, so the order of steps is entirely
 * the caller's. Where a function returns a value, a result from zjhost takes precedence and a
 * fixed default or stored value is used otherwise; the void conversion steps drop whatever comes
 * back. The only state held here is one on/off flag with a getter and a setter, and a hook
 * registered at start-up puts it back to its initial value on reset.
 */
#include "zjhost/release_steps.h"

#include "zjhost/part.h"
#include "zjhost/system.h"

// The parts-list mode of a host of the current release is on.
namespace {
// Must start with the same value the reset hook assigns, otherwise the first run would behave
// differently from a run after a reset. It has internal linkage, so other source files can reach
// it only through the getter and setter below.
bool plist_enabled = true;

// Exists for its constructor's side effect: the one static instance registers the hook during
// static initialization, with no explicit call needed. Since initialization order between source
// files is not fixed, register_reset_hook must not depend on another file's global having been
// constructed first.
struct RegisterReset {
  RegisterReset() {
    // The lambda needs no capture because the flag has static storage duration, so it stays valid
    // however long the hook is kept.
    zjhost::register_reset_hook("release_steps", [] { plist_enabled = true; });
  }
} register_reset;
}  // namespace

// Tests first whether zjhost supplied a result, then what that result is. A supplied 0 therefore
// returns false even while the flag is true, a supplied 5 returns true, and only an empty result
// falls through to the flag.
bool ZJMGR_is_QJ6_plist_enabled() {
  if (auto st = zjhost::enter("ZJMGR_is_QJ6_plist_enabled")) return *st != 0;
  return plist_enabled;
}

// The call is reported before the flag changes. If zjhost supplies any result, even 0, the
// function returns early and the flag keeps its old value, so a later getter call that falls
// through still sees the earlier setting.
void ZJMGR_set_QJ6_plist_enabled(bool enabled) {
  if (zjhost::enter("ZJMGR_set_QJ6_plist_enabled", enabled)) return;
  plist_enabled = enabled;
}

// Recorded release steps: name (qualified as the host names it) and arguments.

logical PART_is_creation_date_valid_p(Orv::PART_part* part) {
  // A supplied result is reduced to true or false, so 7 becomes true and 0 false. With none
  // supplied, every part counts as valid, and the part pointer is passed on without being
  // dereferenced here.
  if (auto st = zjhost::enter_j("PART_is_creation_date_valid_p", part)) return *st != 0;
  return true;
}

// The string carries the full qualification by hand. Nothing ties it to the function's real name,
// so renaming one without the other still compiles but reports the wrong step.
void Orv::Leader::PlainBase::PartConvertAllLeadersToQJ75(int version) {
  zjhost::enter_j("Orv::Leader::PlainBase::PartConvertAllLeadersToQJ75", version);
}

void LINE_convert_v9_to_v10() {
  zjhost::enter_j("LINE_convert_v9_to_v10");
}

void ARC_convert_v9_to_v10() {
  zjhost::enter_j("ARC_convert_v9_to_v10");
}

void base_part_convert() {
  zjhost::enter_j("base_part_convert");
}

// Forwards the pointer itself; this body neither reads nor writes the int behind it.
void ES_write_width(tag_t csys, int* width) {
  zjhost::enter_j("ES_write_width", csys, width);
}

void HRT_initialize() {
  zjhost::enter_j("HRT_initialize");
}

// Both values of replace take the same path, and the flag matters only as a reported argument.
void VIEW_create_predefined_views(bool replace) {
  zjhost::enter_j("VIEW_create_predefined_views", replace);
}

// The version is passed on without a range check or a branch, so 0 or a negative number is
// reported like any other.
void ES_VDE_convert_mods(int version) {
  zjhost::enter_j("ES_VDE_convert_mods", version);
}

void px_ftn_delete_colent() {
  zjhost::enter_j("px_ftn_delete_colent");
}

void exp_delete_pound_signs() {
  zjhost::enter_j("exp_delete_pound_signs");
}

void exp_convert_exp() {
  zjhost::enter_j("exp_convert_exp");
}

void es_upgrade_ref_sets() {
  zjhost::enter_j("es_upgrade_ref_sets");
}

void es_ftn_reset_solid_attributes() {
  zjhost::enter_j("es_ftn_reset_solid_attributes");
}

void base_ftn_layout_cleanup() {
  zjhost::enter_j("base_ftn_layout_cleanup");
}

void Orv::Drawing::SolidInView::ConvertPart() {
  zjhost::enter_j("Orv::Drawing::SolidInView::ConvertPart");
}

void FIXPNT_convert_part() {
  zjhost::enter_j("FIXPNT_convert_part");
}

void DWG_convert_gde() {
  zjhost::enter_j("DWG_convert_gde");
}

void ANN_USRSYM_convert_to_v106() {
  zjhost::enter_j("ANN_USRSYM_convert_to_v106");
}

void FIXPNT_adjust_part() {
  zjhost::enter_j("FIXPNT_adjust_part");
}

void es_vdg_ftn_fixup_all_erasures() {
  zjhost::enter_j("es_vdg_ftn_fixup_all_erasures");
}

void sket_convert_dims_to_v11() {
  zjhost::enter_j("sket_convert_dims_to_v11");
}

void ZJFONT_convert_fte_qj75(tag_t part) {
  zjhost::enter_j("ZJFONT_convert_fte_qj75", part);
}

// This name is a prefix of ZJFONT_convert_fte_qj75, so code that matches steps by name has to
// compare the whole string to tell the two apart.
void ZJFONT_convert_fte(tag_t part) {
  zjhost::enter_j("ZJFONT_convert_fte", part);
}

void SKETCH__v11_conversion() {
  zjhost::enter_j("SKETCH__v11_conversion");
}

void ES_fixup_csys_in_part(tag_t csys) {
  zjhost::enter_j("ES_fixup_csys_in_part", csys);
}

void GROUP_fixup_groups() {
  zjhost::enter_j("GROUP_fixup_groups");
}

void smdutl_conv_def_fp_layer() {
  zjhost::enter_j("smdutl_conv_def_fp_layer");
}

void smdtbl_conv_bndproc_table_link() {
  zjhost::enter_j("smdtbl_conv_bndproc_table_link");
}

void smdutl_conv_display_seq_labels() {
  zjhost::enter_j("smdutl_conv_display_seq_labels");
}

void mce_ftn_change_records() {
  zjhost::enter_j("mce_ftn_change_records");
}

void es_ftn_dcurve_11_0_fixup() {
  zjhost::enter_j("es_ftn_dcurve_11_0_fixup");
}

void clear_ftn_v110_conversion() {
  zjhost::enter_j("clear_ftn_v110_conversion");
}

void smdtbl_conv_form_table_links() {
  zjhost::enter_j("smdtbl_conv_form_table_links");
}

// Unlike the validity check above, this returns the supplied integer unchanged: 7 stays 7 instead
// of collapsing to 1. Without a supplied result it returns 0.
int smdflat_convert_fp() {
  if (auto st = zjhost::enter_j("smdflat_convert_fp")) return *st;
  return 0;
}

void sket_replace_skwfcv_with_skexcv() {
  zjhost::enter_j("sket_replace_skwfcv_with_skexcv");
}

void fam_fixup_attr_count() {
  zjhost::enter_j("fam_fixup_attr_count");
}

void SMDUTL_conv_att_prefs_to_tbls() {
  zjhost::enter_j("SMDUTL_conv_att_prefs_to_tbls");
}

void CS2_v1302_fix_links() {
  zjhost::enter_j("CS2_v1302_fix_links");
}

void TBL_invoke_part_convert_v15() {
  zjhost::enter_j("TBL_invoke_part_convert_v15");
}

void SKET_fixup_reference_set_members(tag_t part) {
  zjhost::enter_j("SKET_fixup_reference_set_members", part);
}

void TABNOT_convert_to_v16() {
  zjhost::enter_j("TABNOT_convert_to_v16");
}

void KMC__part_conversion() {
  zjhost::enter_j("KMC__part_conversion");
}

void PIPNAV_convert_forming_tables() {
  zjhost::enter_j("PIPNAV_convert_forming_tables");
}

void TABNOT_convert_to_v17() {
  zjhost::enter_j("TABNOT_convert_to_v17");
}

// The tag is reported by value, with no check for a null tag and no lookup of the part.
void OCC_convert_pdi_comp_handles(tag_t occ_part) {
  zjhost::enter_j("OCC_convert_pdi_comp_handles", occ_part);
}

void PIPNAV_convert_part_attribute() {
  zjhost::enter_j("PIPNAV_convert_part_attribute");
}

void VICURVE_fixup_v19() {
  zjhost::enter_j("VICURVE_fixup_v19");
}

void SKUTIL_load_color_pref(int version) {
  zjhost::enter_j("SKUTIL_load_color_pref", version);
}

void TABNOT_convert_to_v18() {
  zjhost::enter_j("TABNOT_convert_to_v18");
}

void ES_LIGHT_fixup_empty_lights() {
  zjhost::enter_j("ES_LIGHT_fixup_empty_lights");
}

void TABNOT_convert_to_qj2() {
  zjhost::enter_j("TABNOT_convert_to_qj2");
}

void PLIST_convert_to_qj2() {
  zjhost::enter_j("PLIST_convert_to_qj2");
}

void DRAWINGS_upgrade_to_qj2() {
  zjhost::enter_j("DRAWINGS_upgrade_to_qj2");
}

void SURF_POLE_convert_v20() {
  zjhost::enter_j("SURF_POLE_convert_v20");
}

void SFEM_convert_qj3() {
  zjhost::enter_j("SFEM_convert_qj3");
}

// Takes a version, while the qj2 and qj4 steps of the same family take no argument. The reported
// argument list differs accordingly, so these steps can't be treated as interchangeable.
void DRAWINGS_upgrade_to_qj3(int version) {
  zjhost::enter_j("DRAWINGS_upgrade_to_qj3", version);
}

void PLIST_convert_to_qj3() {
  zjhost::enter_j("PLIST_convert_to_qj3");
}

void UNITS_convert_qj2_non_rq_exps(tag_t part) {
  zjhost::enter_j("UNITS_convert_qj2_non_rq_exps", part);
}

void PLOT_convert_qj3() {
  zjhost::enter_j("PLOT_convert_qj3");
}

void FGSU_convert_fde_subtype() {
  zjhost::enter_j("FGSU_convert_fde_subtype");
}

void AO_convert_ssao_to_msao_qj3() {
  zjhost::enter_j("AO_convert_ssao_to_msao_qj3");
}

void AOConvertDDAOToDeviationGauge() {
  zjhost::enter_j("AOConvertDDAOToDeviationGauge");
}

// Separate from es_upgrade_ref_sets; calling one does not report the other.
void ES_fixup_reference_sets() {
  zjhost::enter_j("ES_fixup_reference_sets");
}

void FLEX_fixup_promoted_geom() {
  zjhost::enter_j("FLEX_fixup_promoted_geom");
}

void OCC_fixup_part_refs(int version) {
  zjhost::enter_j("OCC_fixup_part_refs", version);
}

void DATUM_CSYS_set_creation_display_defaults() {
  zjhost::enter_j("DATUM_CSYS_set_creation_display_defaults");
}

void POINT_convert_creation_display_defaults() {
  zjhost::enter_j("POINT_convert_creation_display_defaults");
}

void TLINE_convert_qj4(tag_t part) {
  zjhost::enter_j("TLINE_convert_qj4", part);
}

void DRAWINGS_upgrade_to_qj4() {
  zjhost::enter_j("DRAWINGS_upgrade_to_qj4");
}

void PLIST_convert_to_qj4() {
  zjhost::enter_j("PLIST_convert_to_qj4");
}

void DRAWINGS_upgrade_to_qj5(int version) {
  zjhost::enter_j("DRAWINGS_upgrade_to_qj5", version);
}

void SFEM_convert_qj5(int version) {
  zjhost::enter_j("SFEM_convert_qj5", version);
}

void UDOBJ_convert_qj5() {
  zjhost::enter_j("UDOBJ_convert_qj5");
}

void CLEAR_convert_displaced_datasets() {
  zjhost::enter_j("CLEAR_convert_displaced_datasets");
}

void DRAWINGS_upgrade_to_qj6(int revision) {
  zjhost::enter_j("DRAWINGS_upgrade_to_qj6", revision);
}

void PLIST_convert_to_qj6() {
  zjhost::enter_j("PLIST_convert_to_qj6");
}

void PLOT_delete_diagram_parm_objects() {
  zjhost::enter_j("PLOT_delete_diagram_parm_objects");
}

void Orv::Sketch::ConvertToQJ6() {
  zjhost::enter_j("Orv::Sketch::ConvertToQJ6");
}

// Does not run or imply ConvertToQJ6. A caller that needs both steps must call both, in the order
// it wants them reported.
void Orv::Sketch::ConvertToQJ604() {
  zjhost::enter_j("Orv::Sketch::ConvertToQJ604");
}

void Orv::Sketch::ConvertDrawingSketchLegacyMirrorConstraints() {
  zjhost::enter_j("Orv::Sketch::ConvertDrawingSketchLegacyMirrorConstraints");
}

void Orv::Sketch::ConvertDrawingSketchLegacyPerpendicularDimension() {
  zjhost::enter_j("Orv::Sketch::ConvertDrawingSketchLegacyPerpendicularDimension");
}

void Orv::Sketch::ConvertDrawingSketchCSAxes() {
  zjhost::enter_j("Orv::Sketch::ConvertDrawingSketchCSAxes");
}

void Orv::Part::PhysMat::MigrateToQJ6() {
  zjhost::enter_j("Orv::Part::PhysMat::MigrateToQJ6");
}

// Arguments are reported in declaration order, version first and then part. Both are plain
// integers, so swapping them at a call site would usually compile without an error. The part is an
// unsigned here, not a tag_t as in the other part-taking steps.
void Orv::Part::PhysMat::Migration::MigrateMatls(int version, unsigned part) {
  zjhost::enter_j("Orv::Part::PhysMat::Migration::MigrateMatls", version, part);
}

void DRAWINGS_upgrade_to_qj75(int revision) {
  zjhost::enter_j("DRAWINGS_upgrade_to_qj75", revision);
}

void Orv::Annot::Service::ConvertAnnotations(int version) {
  zjhost::enter_j("Orv::Annot::Service::ConvertAnnotations", version);
}

void VALIDATION_convert(int version) {
  zjhost::enter_j("VALIDATION_convert", version);
}

void FACET_delete_corrupt_facets_of_promotions(tag_t part) {
  zjhost::enter_j("FACET_delete_corrupt_facets_of_promotions", part);
}

void Orv::WireFrame::SetInfiniteLineCreationDisplayDefaults() {
  zjhost::enter_j("Orv::WireFrame::SetInfiniteLineCreationDisplayDefaults");
}

void AO_convert_msao_to_csao_qj7() {
  zjhost::enter_j("AO_convert_msao_to_csao_qj7");
}

void ConvertCurveAnalysisRecords() {
  zjhost::enter_j("ConvertCurveAnalysisRecords");
}

// Declared at global scope, so the reported name has no qualifier, in contrast to the Orv steps.
void ModelingConvertColorsToQJ75() {
  zjhost::enter_j("ModelingConvertColorsToQJ75");
}
