// The modeling version-step driver: brings a part's concept model up to the current
// data model by running the host's conversions and the library's own modeling
// steps, each under its version gate, in a fixed order. Steps that report an error
// end the run with it; host exceptions pass through.
#include <climits>

#include "geometry/cm_part_convert.h"
#include "varnel/app_modules.h"
#include "varnel/geometry.h"
#include "varnel/migration.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

namespace {

// One Run is built per call and handed to each row by reference, so the steps share the same
// pointers. The error member is the caller's own int: what a step writes there is both the signal
// that stops the run and the value the caller reads afterwards.
struct Run {
  int v;
  unsigned cm_tag;
  Orv::CM_part* cm;
  tag_t part;
  Orv::PSLOAD_data* data;
  int* error;
};
using Step = void (*)(Run&);

// A row runs when lo <= version <= hi and, for a V9 row, the CM part still carries
// V9 data.
struct Row {
  // Both bounds are inclusive. A row with 32 and 32 runs for version 32 alone, and the pair ending
  // at 35 and starting at 36 divides the versions so that exactly one of the two rows runs.
  int lo, hi;
  bool v9;
  Step step;
};
// Open ends are written as the extreme int values, so the same range test serves rows without a
// lower or upper limit.
constexpr int kMin = INT_MIN, kMax = INT_MAX;

// The steps, in their order. A step that takes the error argument stops the run as
// soon as it reports one; the rows split where a step list must stop mid-way.
const Row kRows[] = {
    {kMin, kMax, false, [](Run& r) { CM_convert_mbf_data(r.cm); }},
    {kMin, 47, false,
     [](Run&) { FEATURE_RECORD_ResetSlaveTimestamp(CM__ask_part_ptr_of_tag(CM__ask_current_part_ptr())); }},
    {kMin, kMax, false, [](Run& r) { cm_convert_parm_constraint_refs(r.cm); }},
    {kMin, 35, false,
     [](Run& r) {
       SUP_convert_pre160_suppress_flag(r.cm, r.v);
       DELETE_CM_add_delete_stub_frec(r.cm);
     }},
    {36, kMax, false,
     [](Run& r) {
       cm_update_delete_stub_parms(r.cm);
       cm_clear_delete_stub_faces(r.cm);
     }},
    {kMin, 20, false, [](Run& r) { ISET_convert_v103_instances(r.cm); }},
    {kMin, 26, false,
     [](Run& r) {
       FMI_convert_parms();
       ISET_convert_v105_instances(r.cm);
       BREF_part_convert(r.cm);
     }},
    {kMin, kMax, false, [](Run& r) { BREF_fix_infinite_density(r.cm); }},
    {32, 32, false, [](Run& r) { BREF_fix_density(r.cm); }},
    {kMin, kMax, false,
     [](Run& r) {
       BREF_post_load_actions(r.cm);
       ASSO_populate_krnx_ref_table(r.cm);
     }},
    // The V9 block.
    {kMin, 15, true, [](Run& r) { convert_ecrv_to_icrv(r.error); }},
    {kMin, 15, true, [](Run& r) { cm_convert_v9_edge_parms(r.error); }},
    {kMin, 15, true, [](Run& r) { cm_convert_v9_tool_bodies(r.error); }},
    {kMin, 15, true, [](Run& r) { cm_convert_v9_parm_constraints(r.error); }},
    {kMin, 15, true, [](Run& r) { cm_convert_v9_groove_axes(r.error); }},
    {kMin, 15, true, [](Run& r) { cm_convert_v9_rect_origins(r.error); }},
    {kMin, 15, true, [](Run& r) { cm_convert_v9_cones(r.error); }},
    {kMin, 15, true, [](Run& r) { SWEEP_convert_v090(r.cm, r.error); }},
    {kMin, 15, true,
     [](Run& r) {
       ISET_convert_v90_instances(r.cm);
       CM_post_load_actions(r.cm_tag);
       cm_remap_v9_rect_face_indexes(r.cm);
       process_zj_board();
     }},
    {kMin, 18, false,
     [](Run& r) {
       PSLOAD_for_all_bodies(r.data, CM_delete_edgr_attributes, nullptr);
       ISET_convert_v102_instances(r.cm);
     }},
    {kMin, 20, false, [](Run& r) { TRIM__convert_trim(r.cm); }},
    {kMin, 19, false, [](Run& r) { ASSO_update_split_faces_edges(r.cm); }},
    {kMin, 20, false,
     [](Run& r) {
       OM_fixup_reals_in_file(OM_ask_root_object(r.cm));
       CM_delete_dangling_frecs(false, r.cm);
       RPO__convert_ref_dirs_for_v104(r.cm);
       UDF_convert_input_parameters(r.cm);
       cm_delete_dead_v104_references();
       cm_convert_v104_tool_bodies(r.cm);
       SWEEP_convert_v104(r.cm);
       BLEND_convert_v104(r.cm);
       cm_convert_v104_hollow_offset(r.cm);
       SKIN_convert_v104(r.cm);
       UDF_convert_v103_udfs(r.cm);
       process_zj_board();
     }},
    {kMin, 19, false, [](Run& r) { cm_convert_v104_sweep_tapers(r.cm); }},
    {kMin, 27, false,
     [](Run& r) {
       CM_delete_dumy_attributes(r.cm);
       FREC_convert_v105_frecs(r.cm);
       // The call that takes the error argument stands last in its row, so the driver tests it
       // before the next row, which has the same gate, touches the sketches, datums and solids.
       SWEEP_convert_v110(r.cm, r.error);
     }},
    {kMin, 27, false,
     [](Run& r) {
       process_zj_board();
       CM_datum_convert(r.cm);
       CM_sketch_convert(r.cm);
       CM_add_sleepy_elements_to_sets(r.cm);
       cm_note_unreferenced_solids(r.cm);
       ES_delete_unreferenced_solids(r.part);
     }},
    {kMin, 28, false, [](Run& r) { CPROJ_initialize_proj_vec(r.cm); }},
    {kMin, 29, false, [](Run&) { cm_remove_subtype1_tags(); }},
    {kMin, kMax, false,
     [](Run& r) {
       FMI_part_convert(r.v);
       // The step wants a pointer to unsigned, so it gets the address of a local copy. It only
       // reads the value, and nothing has to be copied back into the run.
       unsigned part = r.part;
       cm_convert_curve_snapshots(&part);
     }},
    {kMin, 32, false,
     [](Run& r) {
       cm_drop_parent_child_lists();
       cm_flatten_hierarchies(r.cm);
     }},
    {kMin, 33, false, [](Run& r) { THD_convert_to_thd_data_objects(r.cm); }},
    {kMin, kMax, false, [](Run&) { cm_convert_v15_profiles(); }},
    {kMin, kMax, false,
     [](Run& r) {
       MONIKER_CM_part_convert(r.cm);
       SWEEP_part_check_and_convert(r.cm, r.v);
     }},
    {kMin, kMax, false,
     [](Run& r) {
       ROUTE_cm_part_convert(r.v);
       RULE_cm_part_convert(r.v);
     }},
    {kMin, kMax, false, [](Run& r) { BREF_set_pmark_after_last_frec(r.cm); }},
    {kMin, kMax, false, [](Run& r) { PART__sylva_convert_import_packages(r.v, r.cm); }},
    {kMin, 40, false, [](Run& r) { cm_remove_rpo_dim_eid_list(r.cm); }},
    {kMin, kMax, false,
     [](Run& r) {
       PROD_INT_do_cmod_post_load_actions(r.part);
       ES_DCURVE_fixup_bad_links(r.part);
     }},
    {kMin, 44, false, [](Run& r) { EXTRACT_convert_has_ip_ref_flag(r.cm); }},
    {kMin, kMax, false, [](Run& r) { cm_link_fref_usedby_lists(r.cm); }},
    {kMin, kMax, false, [](Run& r) { cm_renumber_frec_members(r.v); }},
    {kMin, kMax, false, [](Run& r) { r.cm->SetIsSorted(false); }},
};

}  // namespace

// Walks the table from top to bottom and reports through *error: 0 when no step reported anything,
// otherwise the value the stopping step left there. Nothing here undoes the rows that had already
// run. Version 20, for example, passes over the rows ending at 15, 18 and 19 and runs those ending
// at 20 or later.
void cm_ftn_part_convert(int version, unsigned cm_part_tag, Orv::PSLOAD_data* data, int* error) {
  *error = 0;
  // Versions up to 8 leave with error 0 before the part is looked up, so a lower bound of kMin in
  // the table means 9 in effect.
  if (version <= 8) return;
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(cm_part_tag);
  // A tag with no CM part behind it is not an error: the call ends with *error still 0.
  if (cm == nullptr) return;
  if (MACH__checking_level > 0)
    OM_check_tag_class(varnel::cm::kStamp, __LINE__, cm_part_tag, Orv::CM_ask_class_id("CM_part"));
  Run run{version, cm_part_tag, cm, CM_ask_part_of_cm_part(cm_part_tag), data, error};
  // Here -1 means not asked, 0 no V9 data and 1 V9 data. Keeping the first answer means that a
  // step which alters the V9 data half-way cannot switch off the rest of the block.
  int v9 = -1;  // the V9 query, asked once when a V9 row is reached
  for (const Row& row : kRows) {
    // The version test comes first, so a part at version 16 or later never causes the V9 query.
    if (version < row.lo || version > row.hi) continue;
    if (row.v9) {
      if (v9 < 0) v9 = CM_part_ask_v9_data(cm) != nullptr ? 1 : 0;
      if (v9 == 0) continue;
    }
    row.step(run);
    // A row is checked only after its whole step has returned, so calls that follow an
    // error-reporting call inside one lambda would still run. Such calls need a row of their own.
    if (*error != 0) return;
  }
}
