// Release steps of the host that the library's version ladder runs, each under the
// ladder's own gate, and the host's QJ6 parts-list mode that the ladder switches off
// for the older steps. What each release step does to the part is the host's own
// affair: the stand-in records the call with its arguments in the call journal and
// returns (recorded services). The parts-list mode keeps real state.
#pragma once

#include "zjhost/part.h"
#include "zjhost/views.h"
#include "zjhost/types.h"

namespace Orv {
class PART_part;
}  // namespace Orv

// ---------------------------------------------------------------------------
// QJ6 parts-list mode (state; on unless switched off)
// ---------------------------------------------------------------------------
ZJHOST_API bool ZJMGR_is_QJ6_plist_enabled();
ZJHOST_API void ZJMGR_set_QJ6_plist_enabled(bool enabled);

// ---------------------------------------------------------------------------
// Recorded release steps, in the order the ladder first reaches them
// ---------------------------------------------------------------------------
// Whether the part's creation date is valid (true; the ladder does not use it).
ZJHOST_API logical PART_is_creation_date_valid_p(Orv::PART_part* part);

namespace Orv::Leader {
class ZJHOST_API PlainBase {
 public:
  static void PartConvertAllLeadersToQJ75(int version);
};
}  // namespace Orv::Leader

ZJHOST_API void LINE_convert_v9_to_v10();
ZJHOST_API void ARC_convert_v9_to_v10();
ZJHOST_API void base_part_convert();
// Gives the coordinate system the line width.
ZJHOST_API void ES_write_width(tag_t csys, int* width);
ZJHOST_API void HRT_initialize();
ZJHOST_API void VIEW_create_predefined_views(bool replace);
ZJHOST_API void ES_VDE_convert_mods(int version);
ZJHOST_API void px_ftn_delete_colent();
ZJHOST_API void exp_delete_pound_signs();
ZJHOST_API void exp_convert_exp();
ZJHOST_API void es_upgrade_ref_sets();
ZJHOST_API void es_ftn_reset_solid_attributes();
ZJHOST_API void base_ftn_layout_cleanup();

ZJHOST_API void FIXPNT_convert_part();
ZJHOST_API void DWG_convert_gde();
ZJHOST_API void ANN_USRSYM_convert_to_v106();
ZJHOST_API void FIXPNT_adjust_part();
ZJHOST_API void es_vdg_ftn_fixup_all_erasures();
ZJHOST_API void sket_convert_dims_to_v11();
ZJHOST_API void ZJFONT_convert_fte_qj75(tag_t part);
ZJHOST_API void ZJFONT_convert_fte(tag_t part);
ZJHOST_API void SKETCH__v11_conversion();
ZJHOST_API void ES_fixup_csys_in_part(tag_t csys);
ZJHOST_API void GROUP_fixup_groups();
ZJHOST_API void smdutl_conv_def_fp_layer();
ZJHOST_API void smdtbl_conv_bndproc_table_link();
ZJHOST_API void smdutl_conv_display_seq_labels();
ZJHOST_API void mce_ftn_change_records();
ZJHOST_API void es_ftn_dcurve_11_0_fixup();
ZJHOST_API void clear_ftn_v110_conversion();
ZJHOST_API void smdtbl_conv_form_table_links();
// Returns 0; the ladder does not use the result.
ZJHOST_API int smdflat_convert_fp();
ZJHOST_API void sket_replace_skwfcv_with_skexcv();
ZJHOST_API void fam_fixup_attr_count();
ZJHOST_API void SMDUTL_conv_att_prefs_to_tbls();
ZJHOST_API void CS2_v1302_fix_links();
ZJHOST_API void TBL_invoke_part_convert_v15();
ZJHOST_API void SKET_fixup_reference_set_members(tag_t part);
ZJHOST_API void TABNOT_convert_to_v16();
ZJHOST_API void KMC__part_conversion();
ZJHOST_API void PIPNAV_convert_forming_tables();
ZJHOST_API void TABNOT_convert_to_v17();
ZJHOST_API void OCC_convert_pdi_comp_handles(tag_t occ_part);
ZJHOST_API void PIPNAV_convert_part_attribute();
ZJHOST_API void VICURVE_fixup_v19();
ZJHOST_API void SKUTIL_load_color_pref(int version);
ZJHOST_API void TABNOT_convert_to_v18();
ZJHOST_API void ES_LIGHT_fixup_empty_lights();
ZJHOST_API void TABNOT_convert_to_qj2();
ZJHOST_API void PLIST_convert_to_qj2();
ZJHOST_API void DRAWINGS_upgrade_to_qj2();
ZJHOST_API void SURF_POLE_convert_v20();
ZJHOST_API void SFEM_convert_qj3();
ZJHOST_API void DRAWINGS_upgrade_to_qj3(int version);
ZJHOST_API void PLIST_convert_to_qj3();
ZJHOST_API void UNITS_convert_qj2_non_rq_exps(tag_t part);
ZJHOST_API void PLOT_convert_qj3();
ZJHOST_API void FGSU_convert_fde_subtype();
ZJHOST_API void AO_convert_ssao_to_msao_qj3();
ZJHOST_API void AOConvertDDAOToDeviationGauge();
ZJHOST_API void ES_fixup_reference_sets();
ZJHOST_API void FLEX_fixup_promoted_geom();
ZJHOST_API void OCC_fixup_part_refs(int version);
ZJHOST_API void DATUM_CSYS_set_creation_display_defaults();
ZJHOST_API void POINT_convert_creation_display_defaults();
ZJHOST_API void TLINE_convert_qj4(tag_t part);
ZJHOST_API void DRAWINGS_upgrade_to_qj4();
ZJHOST_API void PLIST_convert_to_qj4();
ZJHOST_API void DRAWINGS_upgrade_to_qj5(int version);
ZJHOST_API void SFEM_convert_qj5(int version);
ZJHOST_API void UDOBJ_convert_qj5();
ZJHOST_API void CLEAR_convert_displaced_datasets();
ZJHOST_API void DRAWINGS_upgrade_to_qj6(int revision);
ZJHOST_API void PLIST_convert_to_qj6();
ZJHOST_API void PLOT_delete_diagram_parm_objects();

namespace Orv::Sketch {
ZJHOST_API void ConvertToQJ6();
ZJHOST_API void ConvertToQJ604();
ZJHOST_API void ConvertDrawingSketchLegacyMirrorConstraints();
ZJHOST_API void ConvertDrawingSketchLegacyPerpendicularDimension();
ZJHOST_API void ConvertDrawingSketchCSAxes();
}  // namespace Orv::Sketch

namespace Orv::Part {
class ZJHOST_API PhysMat {
 public:
  static void MigrateToQJ6();
  // Migration of the physical materials of a part (recorded with both arguments).
  class ZJHOST_API Migration {
   public:
    static void MigrateMatls(int version, unsigned part);
  };
};
}  // namespace Orv::Part

ZJHOST_API void DRAWINGS_upgrade_to_qj75(int revision);

namespace Orv::Annot {
class ZJHOST_API Service {
 public:
  static void ConvertAnnotations(int version);
};
}  // namespace Orv::Annot

ZJHOST_API void VALIDATION_convert(int version);
ZJHOST_API void FACET_delete_corrupt_facets_of_promotions(tag_t part);

namespace Orv::WireFrame {
ZJHOST_API void SetInfiniteLineCreationDisplayDefaults();
}  // namespace Orv::WireFrame

ZJHOST_API void AO_convert_msao_to_csao_qj7();
ZJHOST_API void ConvertCurveAnalysisRecords();
ZJHOST_API void ModelingConvertColorsToQJ75();
