// Drafting, annotation and tolerancing conversion: the steps and services that the
// conversion core calls (the version ladder, the record pass and the conversion
// root). Unless a line says otherwise a step works on the host's current work part,
// returns nothing and lets every host exception pass to its caller; a step that
// takes the version tests it against thresholds of its own.
#pragma once

#include "varnel/export.h"

// Drafting defaults of V16: aid angle from the dimension text angle, angular
// precisions 1, angular tolerances +0.5 / -0.5.
void ann_set_angular_defaults_v16();
// V16 conversion of one drafting aid / dimension; the record pass passes true for
// skip_gendat, the whole-part step false.
void ann_convert_drafting_aid_v16(unsigned aid, int version, bool skip_gendat);
void ann_convert_dimension_v16(unsigned dimension, int version, bool skip_gendat);
// Old dimension parameter record (code index 1362) into the new one (1576).
void ann_convert_dimension_parm_record(unsigned dimension);
// Old weld-symbol groups replaced by weld symbols (off for the process when
// ZJII_DONT_CONVERT_WELD_SYM is exactly "ON").
void ann_convert_weld_symbols();
// Dimension-spacing part attributes into dimension preferences (versions 38, 39).
void ann_convert_dim_spacing_attributes(int version);
void ann_convert_datum_symbols(int version);
void ann_convert_drafting_to_v16(int version);
void ann_regen_sketch_angular_dims();
void ann_convert_ordinate_dimensions(int version);
void ann_convert_drafting_to_v17(int version);
void ann_regen_dimension_assoc_data();
void ann_apply_stack_and_zero_prefs(int version);
void ann_update_annotations_to_qj6();
void ann_update_annotations_to_qj75();
void ann_convert_v9_solid_links();
void ann_convert_drafting_v9_to_v10();
void ann_convert_pre_v8_drafting();
// Runs ann_convert_pre_v8_drafting when the drafting-parameter entity is of the old format.
void ann_check_v8_drafting_format();
void ann_convert_pre_v10_drafting();
void ann_fix_v10_draft_points();
void ann_convert_v9_link_records();
void ann_convert_dimensions_v10();
void ann_set_v10_drafting_defaults();
void ann_convert_pre_v13_drafting();
void ann_convert_ordinate_dims_v10();
void ann_fixup_part();
void ann_set_vertical_note(unsigned note);
void ann_relate_notes_to_views_v17(int version);
void ann_pc_v11_convert_drafting_aids();
void ann_pc_v11_convert_assoc_records();
void callout_convert_part(int version);
// Text fix of notes and labels (subtypes 1 and 4): an aid without text gets the
// default text block; the last line is ended by character 3 and the text box of a
// note without width recomputed. Note the order: version first, then the drafting aid.
void DRAFT_AID_fix_text(int version, unsigned aid);
// Repairs the drafting aids and dimensions of parts up to version 20.
void DRAFT_AID_fix_part(int version);
// Gives a drafting aid or dimension one text block holding character 3, made from
// the part's drafting preferences (also used for dimensions of subtype 9).
void DRAFT_AID_create_default_text_block(unsigned entity);
void DRAFT_convert_part(int version);
void draft_fixup(int version);
void DRF_CONV_fix_drawing_view_names(unsigned drawing);
void DRF_CONV_convert_to_v12(int version);
// Mode 1 also moves the old link records; the mode is only read.
void ANN_convert_reference_coords(int* mode);
// Logs for deletion the members of an old member view (type 60) that the drawing
// model rebuilds: dimensions not marked to stay, drafting aids, and curves and
// points owned by a type-201 entity. Gives the last record index tried plus one.
int DWG_delete_old_members(unsigned* entity);
void kanji_convert_to_notes();
void drawing_names_to_upper();
void kc_margin();
void plist_truncate_attribute_title();
void plist_offset_callout_symbol();
void plist_trim_column_records();
int plist_convert_member_records(unsigned parts_list);
void plist_convert_callout_title(unsigned parts_list);
void plist_convert_callout_style();
void pmi_convert_datum_targets();
void pmi_convert_region_tracking();
void pmi_convert_reading_direction();
void pmi_populate_globalset();
void pmi_add_display_instances();
// Silhouette steps of the ladder: V9 groups rebuilt, modeling-view silhouettes
// deleted, old silhouette types raised into the 4000 range.
void SL_convert_v9_silhouettes();
void SL_delete_modeling_view_silhouettes();
void SL_offset_old_silhouette_types();
void SX_convert_section_line_records_v16();
void SX_validate_section_lines();
bool SX_fix_section_member_dependencies();
bool SX_convert_section_edge_display();
void SX_copy_sxline_fields_v29(int version);
bool SX_convert_xhatch();
bool SX_convert_type200_records_v27();

// Host error of the annotation transfer when an argument is missing.
constexpr int KC6068_ERROR_NO_ARGUMENT = 9991491;

// Exports that the host also reaches through Orv::Part::ConversionRoot.
extern "C" {
// Numbered conversion of one V9 drafting aid or dimension (ConversionRoot::Kc252d).
VARNEL_EXPORT void kc252d(unsigned* entity);
// Ordinate-dimension routines (ConversionRoot::KcOrdimJ2517, KcOrdimK2642, KcOrdimK2619).
VARNEL_EXPORT void kc_ordim_j2517(unsigned* entity);
VARNEL_EXPORT void kc_ordim_k2642(unsigned* entity, double* matrix, double* out_reals, int* out_ints);
VARNEL_EXPORT void kc_ordim_k2619();
// Whether a model-view annotation lies inside a drawing view; sets *result (ConversionRoot::Kc6068).
// Arguments: the annotation, the pair {source view, member view}, the drawing, the
// skip-box-test and identity flags. Result 1 when transferred or left to the caller,
// 0 when not to be transferred. A missing argument raises KC6068_ERROR_NO_ARGUMENT.
VARNEL_EXPORT void kc6068(unsigned* a, unsigned* b, unsigned* c, int* d, int* e, int* result);
// Transfers one drafting aid or dimension into the drawing through the member view;
// identity gives it the identity matrix instead of the member view's orientation.
// A null entity, view or drawing raises KC6068_ERROR_NO_ARGUMENT.
VARNEL_EXPORT void kc6068b(unsigned entity, unsigned view, unsigned drawing, bool identity);
// Copies a silhouette onto the current layer; returns the copy (ConversionRoot::CopySlSilhouette).
VARNEL_EXPORT unsigned SL_copy_silhouette(unsigned silhouette);
// Brings the work part's tolerance features up to the current release; the host's
// tolerancing application calls it with the part-file version.
VARNEL_EXPORT void TOL_FEAT_part_convert(int version);
// The old data of a silhouette: curve type, silhouette type, style and the two extra words.
VARNEL_EXPORT void SL__ask_old_data(unsigned silhouette, int* curve_type, int* type, int* style, int* extra1,
                                    int* extra2);
// Silhouettes of parts before V13 into silhouette parameter objects grouped per view and
// body (the version is not used).
VARNEL_EXPORT void SL_convert_to_sil_parms(int version, unsigned rm_part);
// Writes the old drafting parameter blocks back as the parameter records of one
// drafting aid (type 25, subtypes 1 to 20) or dimension (type 26); a size flag of 1
// adds the size record, an extras flag of 1 the extras records.
VARNEL_EXPORT void k2523p(int* type, int* subtype, unsigned* entity, int* size_flag, int* extras_flag);
}
