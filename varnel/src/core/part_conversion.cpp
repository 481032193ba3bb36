// The version ladder f3509: brings the work part of an old part file up to the
// current release by running every release step in one fixed order. The ladder
// converts nothing itself. It is one table of step calls, each row in a numbered
// group under a gate on the part-file version (a few on the host's revins); a short
// loop walks the table, tests each group's gate once when it reaches the group and
// runs the group's steps in order with their arguments.
//
// Most steps rely on the ladder's gate alone; steps that take the version or read
// revins may test it again against thresholds of their own.
#include <climits>
#include <cstddef>

#include "support/clean_up_check.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "varnel/cam_objects.h"
#include "varnel/cam_records.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "varnel/geometry.h"
#include "varnel/simulation.h"
#include "varnel/views.h"
#include "zjhost/part.h"
#include "zjhost/release_steps.h"
#include "zjhost/system.h"

namespace {

// Byte offsets of the two coordinate-system tags in the host block "acom".
constexpr std::size_t kAcomCsysA = 4984;
// Only the second ES_write_width row of group 23 reads this tag. The tag at 4984 is read twice, by
// the row before it and again by the coordinate-system fix-up of group 63.
constexpr std::size_t kAcomCsysB = 4952;

// What one run of the ladder carries from step to step.
struct Run {
  // Has to stay the first member: f3509 builds the struct as Run run{version}, which fills members
  // in declaration order and leaves the others to their initializers.
  int v;  // the part-file version as given; never changed
  // Cells passed by address: 1 is the mode of ANN_convert_reference_coords at
  // version 4 and the caller code of kc_share_geom (all solids); 2 the mode at
  // version 5 and the line width of ES_write_width; 0 the mode kc7166 requires.
  int one = 1;
  // These cells live for the whole run and rows share them, so a value written through the address
  // would reach the next row that uses the cell. This one goes to group 15 at version 5 and then
  // to both width rows of group 23.
  int two = 2;
  int zero = 0;
  // Receives the result of PART__purge_obsolete_records; handed on to kc_share_geom,
  // which does not read it for caller code 1. The ladder never reads it.
  int purge_result = 0;
  // Links the two rows of group 5: the first passes its address to FEM_ask_legacy_data, the second
  // converts only if it is no longer 0. The rows must keep that order, since the cell starts at 0
  // and the conversion would otherwise be skipped.
  int fem_found = 0;
  unsigned fem_data = 0;
  // Group 24 works the same way: one row looks the setting up, the next creates the predefined
  // views if the cell is not 0. If the lookup leaves the cell alone, no views are created.
  int dimetric_views = 0;
  bool plist_on = false;            // the host's QJ6 parts-list mode was on (group 1)
  bool plist_switched_off = false;  // group 1 switched it off; group 109 switches it back
  bool plist_restore_pending = false;
};

// ZJII_FORCE_KANJI_CONVERSION is read once per process, on the first ladder run.
struct KanjiVariable {
  // Tells "not looked up yet" from "looked up and not there"; found is false in both cases, so it
  // can't carry that difference by itself.
  bool first_use = true;
  // Records only whether the lookup returned a non-null pointer. The text of the variable is not
  // examined, so a value meant as "off" still counts as found.
  bool found = false;
};
// The state sits in a function-local static, built at the first call. Both the reset hook and the
// lookup reach it through here, so neither depends on the order in which namespace-scope objects
// are initialized.
KanjiVariable& kanji_variable() {
  static KanjiVariable k;
  return k;
}
// The constructor of the one global object registers the hook during static initialization, before
// any ladder run needs it. The hook lets the host make the process forget the lookup.
struct RegisterKanjiReset {
  RegisterKanjiReset() {
    // Assigning a fresh value puts first_use back to true and found to false, so the next test of
    // the kanji gate asks the environment again and may print its message again.
    zjhost::register_reset_hook("f3509 kanji variable", [] { kanji_variable() = KanjiVariable{}; });
  }
} register_kanji_reset;

// Called only from the gate of group 83, so a run that fails in an earlier group never gets to the
// lookup. The gate adds a conversion and does not replace one: versions up to 35 also run
// kanji_convert_to_notes in group 84, whatever is returned here.
bool kanji_conversion_forced() {
  KanjiVariable& k = kanji_variable();
  if (k.first_use) {
    // Cleared before the lookup, not after it. Should the lookup throw, later runs do not try
    // again and go on with found still false.
    k.first_use = false;
    k.found = ENV_translate_variable("ZJII_FORCE_KANJI_CONVERSION") != nullptr;
    // Printed as part of the lookup, so a second forced run in the same process converts without
    // repeating the message.
    if (k.found) ERROR_lprintf("Converting Kanji objects\n");
  }
  return k.found;
}

// Reads the block at the moment a row runs, so group 63 sees a tag that earlier steps may have
// changed since group 23. Without the block the steps receive NULL_TAG; they are still called.
tag_t acom_tag(std::size_t offset) {
  zjhost::GlobalBlock* acom = zjhost::block("acom");
  return acom != nullptr ? acom->get_tag(offset) : NULL_TAG;
}

// A gate: a union of up to three closed ranges of the version (or of revins), or
// one of the ladder's own conditions.
struct Range {
  // Both ends belong to the range. A pair with lo above hi, such as {0, -1}, matches no value and
  // serves as filler for unused slots.
  int lo;
  int hi;
};
// The kind selects what is tested. For kVersion and kRevins the first count entries of ranges
// decide; the other two kinds carry a count of 0 and never look at the ranges.
struct Gate {
  enum Kind : unsigned char { kVersion, kRevins, kPlistSwitchedOff, kKanjiForced };
  Kind kind;
  // Also the index of the next free slot, which is how operator| knows where to append.
  int count;
  // Three slots are exactly what the widest gate of the table needs: group 64 joins v_le(22),
  // v_eq(27) and v_eq(28).
  Range ranges[3];

  // One matching range is enough. For group 64, version 27 misses the range up to 22 and matches
  // the second one, while version 25 lies in none of the three and leaves the group closed.
  bool holds(Run& run) const {
    switch (kind) {
      case kPlistSwitchedOff:
        return run.plist_switched_off;
      case kKanjiForced:
        return kanji_conversion_forced();
      case kVersion:
      case kRevins:
        break;
    }
    // The version comes from the run and stays the same throughout, but revins is a host variable
    // read afresh at each test. Groups 114, 116 and 117 therefore see whatever it holds when the
    // walk reaches them.
    const int value = kind == kRevins ? revins : run.v;
    for (int i = 0; i < count; ++i) {
      if (ranges[i].lo <= value && value <= ranges[i].hi) return true;
    }
    return false;
  }
};

// Base form of the numeric version gates: one real range in slot 0, with the other two filled by
// empty pairs so that operator| can overwrite them.
constexpr Gate range(int lo, int hi) { return Gate{Gate::kVersion, 1, {{lo, hi}, {0, -1}, {0, -1}}}; }
// The limit itself is included: v_le(45) holds for 45 and fails for 46. To cover all versions
// before 15, the table writes v_le(14).
constexpr Gate v_le(int n) { return range(INT_MIN, n); }
constexpr Gate v_ge(int n) { return range(n, INT_MAX); }
constexpr Gate v_eq(int n) { return range(n, n); }
constexpr Gate v_in(int lo, int hi) { return range(lo, hi); }
// Takes both gates by value and appends the ranges of b to the copy of a: v_eq(4) | v_eq(5) gives
// count 2 with {4,4} and {5,5}. The two counts may add up to three at most. The result keeps the
// kind of a, so both sides must be of the same kind; a revins range joined to a version gate would
// be compared with the version.
constexpr Gate operator|(Gate a, Gate b) {
  for (int i = 0; i < b.count; ++i) a.ranges[a.count++] = b.ranges[i];
  return a;
}
// Same shape as the version gates, but compared with the host's revins. The two can differ within
// one run, so swapping a revins gate for a version gate of the same number changes which parts get
// the step.
constexpr Gate revins_le(int n) { return Gate{Gate::kRevins, 1, {{INT_MIN, n}, {0, -1}, {0, -1}}}; }
constexpr Gate revins_eq(int n) { return Gate{Gate::kRevins, 1, {{n, n}, {0, -1}, {0, -1}}}; }
// An ordinary version gate spanning the whole int range, so it needs no case of its own in holds.
// The steps behind it run for every part and must do their own version checks where they need
// them.
constexpr Gate always = range(INT_MIN, INT_MAX);
// Becomes true during the walk, when group 1 switches the mode off, so it has to be tested after
// that group and not worked out in advance.
constexpr Gate plist_switched_off = Gate{Gate::kPlistSwitchedOff, 0, {{0, -1}, {0, -1}, {0, -1}}};
constexpr Gate kanji_forced = Gate{Gate::kKanjiForced, 0, {{0, -1}, {0, -1}, {0, -1}}};

using Step = void (*)(Run&);
// The step is a plain function pointer, so the lambdas in the table cannot capture anything.
// Whatever one step has to leave for another goes through Run.
struct Row {
  // Neighbouring rows with the same number form one group. The rows of a group must stay together:
  // if a number came back after another group, its gate would be tested a second time.
  int group;
  // Only the gate on the first row of a group is tested; on the rows after it the gate is not
  // read. Repeat the same gate on each row, and give a step that needs another condition its own
  // group.
  Gate gate;
  Step step;
};

// Argument forms of the table.
#define NO_ARGS(f) [](Run&) { f(); }
#define VERSION(f) [](Run& r) { f(r.v); }
// Here and in WORK_PART the argument is evaluated when the step runs, not when the table is built,
// so each step gets the current revins or the current work part.
#define REVINS(f) [](Run&) { f(revins); }
#define WORK_PART(f) [](Run&) { f(CONTEXT_ask_work_part()); }

// Steps that are given the version's address get a fresh copy of it, so that no
// step can change what later gates read.
void bounded_planes(Run& r) {
  int current_revision = ZJ_ask_current_part_revision();
  int v = r.v;
  convert_bounded_planes(&current_revision, &v);
}
// The result cell is set to 0 and then gets 1 for the first kind of obsolete entity and 2 more for
// the second. A version 12 part with entities of types 151 and 56 ends with 1 + 2 = 3. The row's
// gate is open for all versions because the purge itself returns at once from version 16 on,
// leaving 0.
void purge_obsolete_records(Run& r) {
  int v = r.v;
  PART__purge_obsolete_records(&v, &r.purge_result);
}
// The caller code is read from the cell that group 7 also passed by address at version 4, so this
// call relies on that cell still holding 1.
void share_geom(Run& r) {
  // The result cell stands in the place of the solid, which caller code 1 ignores.
  kc_share_geom(&r.one, reinterpret_cast<unsigned*>(&r.purge_result));
}

// Only records the mode; the next row acts on it. For versions above 45 group 1 is closed,
// plist_on stays false and the mode is left alone for the whole run.
void ask_plist_mode(Run& r) { r.plist_on = ZJMGR_is_QJ6_plist_enabled(); }
void switch_plist_mode_off(Run& r) {
  if (!r.plist_on) return;
  ZJMGR_set_QJ6_plist_enabled(false);
  // Set only after the host call has returned, so a failure in that call leaves both flags false
  // and nothing is restored. This flag stays true to the end of the run and opens group 109.
  r.plist_switched_off = true;
  // True only between the switch-off and the switch-on. It is what f3509 checks after a failure to
  // learn whether the mode still has to be put back.
  r.plist_restore_pending = true;
}
// Runs at group 109, ahead of the steps to QJ6 in group 110, which therefore find the mode on
// again. Moving either group changes the mode those steps see.
void switch_plist_mode_on(Run& r) {
  ZJMGR_set_QJ6_plist_enabled(true);
  // Cleared after the host call, not before: if that call throws, the flag is still set and f3509
  // tries the restoration once more.
  r.plist_restore_pending = false;
}

// The ladder, in call order: group, gate, step with its arguments.
const Row kLadder[] = {
    {1, v_le(45), ask_plist_mode},  // and the host's QJ6 parts-list mode is on
    {1, v_le(45), switch_plist_mode_off},
    {2, always, [](Run&) { PART_is_creation_date_valid_p(CONTEXT_ask_work_part_p()); }},
    {3, v_eq(8), NO_ARGS(ann_check_v8_drafting_format)},
    {4, v_le(6), NO_ARGS(FEM_convert_legacy_data)},
    {5, v_ge(7), [](Run& r) { FEM_ask_legacy_data(&r.fem_found, &r.fem_data); }},
    {5, v_ge(7), [](Run& r) { if (r.fem_found != 0) FEM_convert_legacy_data(); }},
    {6, v_le(3), NO_ARGS(ensure_type53_subtype32)},
    {7, v_eq(4), [](Run& r) { ANN_convert_reference_coords(&r.one); }},
    {8, v_le(7), bounded_planes},
    {8, v_le(7), NO_ARGS(ann_convert_pre_v8_drafting)},
    {9, v_le(9), NO_ARGS(ann_convert_pre_v10_drafting)},
    {10, v_le(10), NO_ARGS(ann_set_v10_drafting_defaults)},
    {11, always, VERSION(VIEW_convert_views)},
    {11, always, VERSION(LAYOUT_convert_layouts)},
    {11, always, VERSION(LAYOUT_convert_drawing_layouts)},
    {11, always, VERSION(Orv::Leader::PlainBase::PartConvertAllLeadersToQJ75)},
    {12, v_ge(15), NO_ARGS(DSS_convert_prev106_views)},
    {13, v_le(12), NO_ARGS(ann_convert_pre_v13_drafting)},
    {14, v_le(14), NO_ARGS(LINE_convert_v9_to_v10)},
    {14, v_le(14), NO_ARGS(ARC_convert_v9_to_v10)},
    {14, v_le(14), NO_ARGS(SL_convert_v9_silhouettes)},
    {14, v_le(14), NO_ARGS(ann_convert_v9_solid_links)},
    {14, v_le(14), NO_ARGS(ann_convert_drafting_v9_to_v10)},
    {14, v_le(14), NO_ARGS(ES_convert_type85_89_v10)},
    {14, v_le(14), NO_ARGS(names_to_lower_case)},
    {15, v_eq(5), [](Run& r) { ANN_convert_reference_coords(&r.two); }},
    {16, v_le(5), NO_ARGS(f9062)},
    {17, v_eq(4) | v_eq(5), NO_ARGS(convert_old_tools)},
    {17, v_eq(4) | v_eq(5), NO_ARGS(convert_parameter_entity_file)},
    {18, v_eq(6), NO_ARGS(cam_trim_entity_names_v6)},
    {19, v_le(7), NO_ARGS(fix_pre_v8_type140_records)},
    {19, v_le(7), NO_ARGS(purge_pre_v8_type111_entities)},
    {20, v_le(14), NO_ARGS(ann_regen_dimension_assoc_data)},
    {21, v_eq(16), NO_ARGS(ann_regen_sketch_angular_dims)},
    {21, v_eq(16), NO_ARGS(ES_remove_86_87_records_v16)},
    {22, v_le(11), [](Run& r) { kc7166(&r.zero); }},
    {23, v_le(14), NO_ARGS(base_part_convert)},
    {23, v_le(14), [](Run& r) { ES_write_width(acom_tag(kAcomCsysA), &r.two); }},
    {23, v_le(14), [](Run& r) { ES_write_width(acom_tag(kAcomCsysB), &r.two); }},
    {23, v_le(14), NO_ARGS(HRT_initialize)},
    {24, always, [](Run& r) { cdUIgetDefault("ZJ_dimetric_views", CD_KIND_INT, 0, &r.dimetric_views); }},
    {24, always, [](Run& r) { if (r.dimetric_views != 0) VIEW_create_predefined_views(false); }},
    {25, always, VERSION(ES_VDE_convert_mods)},
    {26, v_eq(6), NO_ARGS(cam_fix_lathe_tool_angles_v6)},
    {26, v_eq(6), NO_ARGS(cam_init_pset_defaults_v6)},
    {27, v_eq(7), NO_ARGS(cam_fix_lathe_tool_angles_v7)},
    {28, v_eq(6) | v_eq(7), NO_ARGS(cam_fix_lathe_psets_v6)},
    {29, v_in(5, 8), NO_ARGS(cam_fix_pset_blocks_v8)},
    {29, v_in(5, 8), NO_ARGS(cam_repack_pset_records)},
    {29, v_in(5, 8), NO_ARGS(cam_fix_pset450_texts)},
    {30, v_le(10), NO_ARGS(convert_pre_v11_features)},
    {31, v_le(14), NO_ARGS(px_ftn_delete_colent)},
    {32, v_le(17), NO_ARGS(ES_remove_obsolete_86_87_records)},
    {33, v_in(13, 17), NO_ARGS(ann_fix_v10_draft_points)},
    {34, v_le(14), NO_ARGS(SKETCH_pre_v15_convert)},
    {34, v_le(14), NO_ARGS(SKETCH_pre_v15_convert_dims)},
    {34, v_le(14), NO_ARGS(exp_delete_pound_signs)},
    {34, v_le(14), NO_ARGS(exp_convert_exp)},
    {35, always, purge_obsolete_records},
    {36, v_in(5, 12), NO_ARGS(cam_add_lathe_pset_block)},
    {36, v_in(5, 12), NO_ARGS(cam_link_opers_to_tools)},
    {36, v_in(5, 12), NO_ARGS(cam_clear_pset450_record)},
    {36, v_in(5, 12), NO_ARGS(cam_fix_oper_setup_records)},
    {36, v_in(5, 12), NO_ARGS(cam_delete_obsolete_records)},
    {37, v_le(14), NO_ARGS(cam_migrate_pset_records)},
    {37, v_le(14), NO_ARGS(cam_add_tool_records)},
    {37, v_le(14), NO_ARGS(cam_migrate_type110_records)},
    {37, v_le(14), NO_ARGS(cam_repair_geometry_records)},
    {37, v_le(14), NO_ARGS(ann_convert_v9_link_records)},
    {37, v_le(14), NO_ARGS(cam_convert_drive_geometry_v10)},
    {38, v_eq(16), NO_ARGS(cam_cleanup_geometry_records_v16)},
    {39, v_eq(16) | v_eq(17), NO_ARGS(cam_fix_contour_geometry_v16)},
    {40, v_le(17), share_geom},
    {41, v_le(14), NO_ARGS(kc7170)},
    {41, v_le(14), NO_ARGS(convert_type8_curves)},
    {41, v_le(14), NO_ARGS(purge_v9_obsolete_types)},
    {41, v_le(14), NO_ARGS(es_upgrade_ref_sets)},
    {41, v_le(14), NO_ARGS(plist_convert_callout_style)},
    {42, v_le(31), NO_ARGS(plist_truncate_attribute_title)},
    {43, v_le(14), NO_ARGS(drawing_layout_convert)},
    {43, v_le(14), NO_ARGS(SL_delete_modeling_view_silhouettes)},
    {44, v_eq(15) | v_eq(16), NO_ARGS(SX_convert_section_line_records_v16)},
    {45, v_eq(15) | v_eq(16), NO_ARGS(ann_convert_dimensions_v10)},
    {46, v_le(17), NO_ARGS(es_ftn_reset_solid_attributes)},
    {47, v_in(15, 17), NO_ARGS(ann_convert_ordinate_dims_v10)},
    {48, v_le(18), NO_ARGS(cam_fix_opers_v18)},
    {48, v_le(18), NO_ARGS(cam_convert_post_and_boundaries)},
    {48, v_le(18), NO_ARGS(cam_convert_geometry_links)},
    {48, v_le(18), NO_ARGS(cam_migrate_geometry_record_layout)},
    {48, v_le(18), NO_ARGS(km_v103_parm_convert_all)},
    {49, v_le(19), NO_ARGS(base_ftn_layout_cleanup)},
    {49, v_le(19), [](Run& r) { VIEW_convert_solid_display_records(r.v <= 14); }},
    {49, v_le(19), NO_ARGS(ann_fixup_part)},
    {50, v_in(15, 29), NO_ARGS(SL_offset_old_silhouette_types)},
    {51, v_le(20), NO_ARGS(drawing_names_to_upper)},
    {51, v_le(20), NO_ARGS(cam_convert_gssm_opers)},
    {51, v_le(20), NO_ARGS(MCE_convert_post_commands)},
    {51, v_le(20), NO_ARGS(MCE_convert_pprint_attributes)},
    {51, v_le(20), NO_ARGS(cam_create_missing_tools)},
    {51, v_le(20), NO_ARGS(cam_convert_pset_settings_v20)},
    {51, v_le(20), NO_ARGS(Orv::Drawing::SolidInView::ConvertPart)},
    {51, v_le(20), NO_ARGS(VIEW_fix_solid_display_records_v20)},
    {51, v_le(20), VERSION(DRAFT_AID_fix_part)},
    {51, v_le(20), [](Run&) { dc_util(1); }},  // 1: the work part
    {51, v_le(20), NO_ARGS(FIXPNT_convert_part)},
    {51, v_le(20), NO_ARGS(DWG_convert_gde)},
    {52, v_le(22), NO_ARGS(ANN_USRSYM_convert_to_v106)},
    {53, v_ge(23), NO_ARGS(FIXPNT_adjust_part)},
    {54, v_le(21), NO_ARGS(kc_margin)},
    {55, v_le(22), NO_ARGS(es_vdg_ftn_fixup_all_erasures)},
    {56, v_le(26), NO_ARGS(sket_convert_dims_to_v11)},
    {56, v_le(26), NO_ARGS(ann_pc_v11_convert_drafting_aids)},
    {56, v_le(26), NO_ARGS(SX_convert_xhatch)},
    {57, always, WORK_PART(ZJFONT_convert_fte_qj75)},
    {58, v_le(32), WORK_PART(ZJFONT_convert_fte)},
    {59, always, VERSION(draft_fixup)},
    {60, v_le(27), NO_ARGS(SKETCH__v11_conversion)},
    {60, v_le(27), NO_ARGS(SX_convert_type200_records_v27)},
    {60, v_le(27), NO_ARGS(ann_pc_v11_convert_assoc_records)},
    {61, v_le(30), NO_ARGS(SX_fix_section_member_dependencies)},
    {62, v_le(28), NO_ARGS(SX_validate_section_lines)},
    {63, always, [](Run&) { ES_fixup_csys_in_part(acom_tag(kAcomCsysA)); }},
    {63, always, VERSION(ES_fixup_views)},
    {63, always, VERSION(LAYER_fix_layers)},
    {63, always, NO_ARGS(GROUP_fixup_groups)},
    {64, v_le(22) | v_eq(27) | v_eq(28), NO_ARGS(K106_cam_convert_psets)},
    {64, v_le(22) | v_eq(27) | v_eq(28), NO_ARGS(K106_cam_convert)},
    {64, v_le(22) | v_eq(27) | v_eq(28), NO_ARGS(K106_cam_delete_obsolete_entities)},
    {65, v_eq(23), NO_ARGS(cam_fix_groove_psets)},
    {66, v_le(27), NO_ARGS(smdutl_conv_def_fp_layer)},
    {66, v_le(27), NO_ARGS(smdtbl_conv_bndproc_table_link)},
    {66, v_le(27), NO_ARGS(smdutl_conv_display_seq_labels)},
    {66, v_le(27), NO_ARGS(mce_ftn_change_records)},
    {66, v_le(27), NO_ARGS(es_ftn_dcurve_11_0_fixup)},
    {66, v_le(27), NO_ARGS(clear_ftn_v110_conversion)},
    {67, v_in(20, 27), NO_ARGS(VIEW_fix_all_solid_display_flags_v27)},
    {68, v_le(28), NO_ARGS(smdtbl_conv_form_table_links)},
    {68, v_le(28), NO_ARGS(convert_spline_defining_data)},
    {68, v_le(28), NO_ARGS(SX_convert_section_edge_display)},
    {69, always, NO_ARGS(smdflat_convert_fp)},
    {70, v_ge(29), NO_ARGS(sket_replace_skwfcv_with_skexcv)},
    {71, always, VERSION(DRF_CONV_convert_to_v12)},
    {71, always, VERSION(SX_copy_sxline_fields_v29)},
    {71, always, VERSION(DRAFT_convert_part)},
    {71, always, NO_ARGS(ROUTE_delete_degenerate_segments)},
    {71, always, NO_ARGS(check_bad_splines)},
    {71, always, NO_ARGS(DISPLAY_validate_root)},
    {72, v_le(29), NO_ARGS(HWLIT_convert_lights)},
    {72, v_le(29), NO_ARGS(fam_fixup_attr_count)},
    {73, v_in(23, 29), NO_ARGS(cam_fix_user_defined_opers)},
    {74, v_le(31), NO_ARGS(K130_cam_convert_psets)},
    {74, v_le(31), NO_ARGS(K130_cam_convert_opers)},
    {75, v_eq(23) | v_in(29, 31), NO_ARGS(K130_cam_convert_psets_450)},
    {76, v_le(32), NO_ARGS(K140_cam_convert)},
    // The simulation step of V14 runs here, after the V14 CAM step, not straight after
    // the font conversion of group 58: the order of this table is the ladder's.
    {76, v_le(32), NO_ARGS(SFEM_convert_v14)},
    {77, v_le(33), NO_ARGS(SFEM_convert_v15)},
    {78, v_le(32), NO_ARGS(SMDUTL_conv_att_prefs_to_tbls)},
    {79, v_eq(32), NO_ARGS(CS2_v1302_fix_links)},
    {80, v_le(32), NO_ARGS(plist_offset_callout_symbol)},
    {81, v_le(33), NO_ARGS(TBL_invoke_part_convert_v15)},
    {81, v_le(33), NO_ARGS(K150_cam_convert)},
    {81, v_le(33), WORK_PART(SKET_fixup_reference_set_members)},
    {82, always, VERSION(ROUTE_part_convert)},
    {83, kanji_forced, NO_ARGS(kanji_convert_to_notes)},
    {84, v_le(35), NO_ARGS(K160_cam_convert)},
    {84, v_le(35), NO_ARGS(kanji_convert_to_notes)},
    {84, v_le(35), NO_ARGS(SFEM_convert_v16)},
    {84, v_le(35), NO_ARGS(GFEM_delete_legacy_entities)},
    {84, v_le(35), VERSION(ann_convert_drafting_to_v16)},
    {84, v_le(35), NO_ARGS(ann_set_angular_defaults_v16)},
    {84, v_le(35), NO_ARGS(TABNOT_convert_to_v16)},
    {85, always, VERSION(callout_convert_part)},
    {86, v_le(36), NO_ARGS(KMC__part_conversion)},
    {86, v_le(36), NO_ARGS(SFEM_convert_v17)},
    {86, v_le(36), NO_ARGS(K170_cam_convert)},
    {86, v_le(36), VERSION(ann_convert_drafting_to_v17)},
    {86, v_le(36), VERSION(ann_relate_notes_to_views_v17)},
    {86, v_le(36), NO_ARGS(plist_trim_column_records)},
    {86, v_le(36), NO_ARGS(PIPNAV_convert_forming_tables)},
    {86, v_le(36), NO_ARGS(TABNOT_convert_to_v17)},
    {87, v_le(37), NO_ARGS(SFEM_convert_material)},
    {87, v_le(37), NO_ARGS(SFEM_convert_v18)},
    {87, v_le(37), NO_ARGS(K180_cam_convert)},
    {87, v_le(37), NO_ARGS(ann_convert_weld_symbols)},
    {87, v_le(37), NO_ARGS(PART__delete_obsolete_type53_records)},
    {87, v_le(37), NO_ARGS(motion_convert_v18)},
    {88, always, [](Run&) { OCC_convert_pdi_comp_handles(PART_ask_occ_part_of_part(CONTEXT_ask_work_part())); }},
    {89, v_le(37), NO_ARGS(PIPNAV_convert_part_attribute)},
    {89, v_le(37), NO_ARGS(DISPLAY_convert_background)},
    {89, v_le(37), NO_ARGS(DISPLAY_convert_adv_vis_update_mode)},
    {90, v_le(38), NO_ARGS(SFEM_convert_v19)},
    {90, v_le(38), NO_ARGS(motion_convert_old_contacts)},
    {90, v_le(38), NO_ARGS(K190_cam_convert)},
    {90, v_le(38), VERSION(SKELETON_convert_v19)},
    {90, v_le(38), NO_ARGS(DISPLAY_set_conversion_defaults)},
    {90, v_le(38), NO_ARGS(set_type155_default_texts)},
    {90, v_le(38), VERSION(MODL_convert_face_disp_props)},
    {90, v_le(38), NO_ARGS(VICURVE_fixup_v19)},
    {90, v_le(38), NO_ARGS(ann_convert_weld_symbols)},
    {90, v_le(38), VERSION(SKUTIL_load_color_pref)},
    {90, v_le(38), NO_ARGS(TABNOT_convert_to_v18)},
    {91, v_le(39), NO_ARGS(ES_LIGHT_fixup_empty_lights)},
    {91, v_le(39), NO_ARGS(SFEM_convert_material_qj2)},
    {91, v_le(39), NO_ARGS(SFEM_convert_qj2)},
    {91, v_le(39), VERSION(ann_convert_dim_spacing_attributes)},
    {91, v_le(39), NO_ARGS(TABNOT_convert_to_qj2)},
    {91, v_le(39), NO_ARGS(PLIST_convert_to_qj2)},
    {91, v_le(39), NO_ARGS(DRAWINGS_upgrade_to_qj2)},
    {91, v_le(39), NO_ARGS(KQJ2_cam_convert)},
    {91, v_le(39), NO_ARGS(VIEW_convert_envs_of_part)},
    {91, v_le(39), NO_ARGS(SH_MATTEX_qj2_convert_to_same_mattex_name)},
    {92, v_eq(39) | v_eq(40), VERSION(SKELETON_convert_v20)},
    {93, v_eq(39), NO_ARGS(SURF_POLE_convert_v20)},
    {94, v_le(40), NO_ARGS(SFEM_convert_qj3)},
    {94, v_le(40), VERSION(DRAWINGS_upgrade_to_qj3)},
    {94, v_le(40), NO_ARGS(KQJ3_cam_convert)},
    {94, v_le(40), NO_ARGS(motion_convert_connecting_objects)},
    {94, v_le(40), NO_ARGS(TABNOT_convert_to_qj3)},
    {94, v_le(40), NO_ARGS(PLIST_convert_to_qj3)},
    {94, v_le(40), WORK_PART(UNITS_convert_qj2_non_rq_exps)},
    {94, v_le(40), NO_ARGS(PLOT_convert_qj3)},
    {94, v_le(40), NO_ARGS(FGSU_convert_fde_subtype)},
    {94, v_le(40), NO_ARGS(AO_convert_ssao_to_msao_qj3)},
    {94, v_le(40), NO_ARGS(SH_MATTEX_convert_material_flags_v40)},
    {95, v_le(46), NO_ARGS(AOConvertDDAOToDeviationGauge)},
    {96, v_eq(40), NO_ARGS(KQJ2_cam_fix_generated_params)},
    {97, v_le(41), NO_ARGS(KQJ4_cam_convert)},
    {97, v_le(41), VERSION(ann_convert_ordinate_dimensions)},
    {97, v_le(41), NO_ARGS(ES_fixup_reference_sets)},
    {98, v_le(42), NO_ARGS(pmi_populate_globalset)},
    {99, v_ge(37), NO_ARGS(FLEX_fixup_promoted_geom)},
    {100, v_in(37, 41), VERSION(OCC_fixup_part_refs)},
    {101, always, VERSION(ann_convert_datum_symbols)},
    {102, v_le(42), NO_ARGS(DATUM_CSYS_set_creation_display_defaults)},
    {102, v_le(42), NO_ARGS(POINT_convert_creation_display_defaults)},
    {103, v_le(43), VERSION(DISPLAY_convert_face_edge_options_v43)},
    {103, v_le(43), WORK_PART(TLINE_convert_qj4)},
    {103, v_le(43), NO_ARGS(DRAWINGS_upgrade_to_qj4)},
    {104, v_eq(43), NO_ARGS(KQJ4_cam_vap_convert)},
    {105, v_le(43), NO_ARGS(PLIST_convert_to_qj4)},
    {106, v_le(44), VERSION(DRAWINGS_upgrade_to_qj5)},
    {106, v_le(44), NO_ARGS(KQJ5_cam_convert)},
    {106, v_le(44), VERSION(SFEM_convert_qj5)},
    {106, v_le(44), NO_ARGS(UDOBJ_convert_qj5)},
    {107, v_in(39, 44), NO_ARGS(CLEAR_convert_displaced_datasets)},
    {108, v_le(44), NO_ARGS(pmi_convert_datum_targets)},
    {108, v_le(44), VERSION(ann_apply_stack_and_zero_prefs)},
    {109, plist_switched_off, switch_plist_mode_on},
    {110, v_le(45), REVINS(DRAWINGS_upgrade_to_qj6)},
    {110, v_le(45), NO_ARGS(PLIST_convert_to_qj6)},
    {110, v_le(45), NO_ARGS(PLOT_delete_diagram_parm_objects)},
    {110, v_le(45), NO_ARGS(KQJ6_cam_convert)},
    {110, v_le(45), NO_ARGS(ann_update_annotations_to_qj6)},
    {110, v_le(45), NO_ARGS(pmi_add_display_instances)},
    {110, v_le(45), REVINS(SKELETON_convert_to_qj6)},
    {110, v_le(45), NO_ARGS(Orv::Sketch::ConvertToQJ6)},
    {110, v_le(45), NO_ARGS(Orv::Part::PhysMat::MigrateToQJ6)},
    {111, always, [](Run&) { SHEET_METAL_convert_fp_data(CONTEXT_ask_work_part(), revins); }},
    {112, v_le(46), NO_ARGS(Orv::Sketch::ConvertToQJ604)},
    {112, v_le(46), REVINS(DRAWINGS_upgrade_to_qj75)},
    {113, always, REVINS(Display_Camera_ConvertCameras)},
    {113, always, VERSION(Orv::Annot::Service::ConvertAnnotations)},
    {114, revins_eq(45), NO_ARGS(VIEW_remove_specialty_view_dependents)},
    {115, always, VERSION(VALIDATION_convert)},
    {116, revins_le(45), WORK_PART(FACET_delete_corrupt_facets_of_promotions)},
    {117, revins_eq(46), NO_ARGS(pmi_convert_region_tracking)},
    {118, v_le(46), NO_ARGS(KQJ70_cam_convert)},
    {118, v_le(46), NO_ARGS(SH_MATTEX_qj6_fix_multiple_mattex_assignment)},
    {118, v_le(46), NO_ARGS(SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting)},
    {119, v_le(47), NO_ARGS(KQJ7_cam_convert)},
    {119, v_le(47), NO_ARGS(pmi_convert_reading_direction)},
    {119, v_le(47), NO_ARGS(ann_update_annotations_to_qj75)},
    {119, v_le(47), NO_ARGS(Orv::WireFrame::SetInfiniteLineCreationDisplayDefaults)},
    {120, v_le(46), NO_ARGS(AO_convert_msao_to_csao_qj7)},
    {121, v_le(47), NO_ARGS(Orv::Sketch::ConvertDrawingSketchLegacyMirrorConstraints)},
    {121, v_le(47), NO_ARGS(Orv::Sketch::ConvertDrawingSketchLegacyPerpendicularDimension)},
    {121, v_le(47), NO_ARGS(Orv::Sketch::ConvertDrawingSketchCSAxes)},
    {122, v_le(46), NO_ARGS(ConvertCurveAnalysisRecords)},
    {123, v_le(47), NO_ARGS(ModelingConvertColorsToQJ75)},
};

#undef NO_ARGS
#undef VERSION
#undef REVINS
#undef WORK_PART

// Rows run strictly from top to bottom, so their position in the table is the only thing that
// orders the steps. An exception from a step leaves the loop at once and the remaining rows are
// not run.
void walk(Run& run) {
  // No row has the number 0, so the first row always counts as the start of a new group and open
  // gets a real value before it is used.
  int group = 0;
  bool open = false;
  for (const Row& row : kLadder) {
    if (row.group != group) {
      group = row.group;
      // Tested when the group is reached, after all earlier groups have run, and kept for the rest
      // of the group. A step that changes a gate's condition can thus affect later groups but not
      // the remaining rows of its own.
      open = row.gate.holds(run);
    }
    if (open) row.step(run);
  }
}

}  // namespace

// Steps that finished before a failure are not undone here; the caller gets the exception and a
// part that may be converted only in part.
void f3509(int version) {
  // A new Run for each call, so cells and parts-list flags never carry over from one part to the
  // next. Only the kanji lookup outlives the call.
  Run run{version};
  // Declared outside the try block so that it covers the handler as well. When a step fails, the
  // object is destroyed without finish() having been called.
  varnel::CleanUpsChecked clean_ups;
  try {
    walk(run);
  } catch (...) {
    // A failing step ends the ladder; the parts-list mode it switched off is
    // switched back on before the failure goes on to the caller. A failure of that
    // restoration must not hide the step's own.
    if (run.plist_restore_pending) {
      try {
        // Example: a version 38 part with the mode on fails in group 90. Group 1 had set the
        // pending flag and group 109 was not reached, so the mode is switched on here. A failure
        // in group 110 finds the flag cleared and skips this.
        ZJMGR_set_QJ6_plist_enabled(true);
      } catch (...) {
      }
    }
    // The inner handler has ended by now, so the bare throw passes on the step's own exception
    // with its original type, even if the restoration failed too.
    throw;
  }
  // Reached only after a complete walk, and outside the try block: an exception from here goes
  // straight to the caller. The parts-list mode needs no care at this point, since group 109 has
  // already restored it if group 1 had switched it off.
  clean_ups.finish();
}
