// The modeling version-step driver: which host release steps, host queries and other
// subsystems' steps run at each version, the V9 block, errors that end the run, and
// its own steps' first effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "varnel/geometry.h"
#include "zjhost/files.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace {

// The driver's calls of host release steps and of other subsystems' steps, in order.
const std::set<std::string> kDriverCalls = {
    "CM_convert_mbf_data", "FEATURE_RECORD::ResetSlaveTimestamp", "SUP_convert_pre160_suppress_flag",
    "DELETE_CM_add_delete_stub_frec", "ISET_convert_v103_instances", "FMI_convert_parms",
    "ISET_convert_v105_instances", "BREF_part_convert", "BREF_fix_infinite_density", "BREF_fix_density",
    "BREF_post_load_actions", "ASSO_populate_krnx_ref_table", "CM_part_ask_v9_data", "convert_ecrv_to_icrv",
    "SWEEP_convert_v090", "ISET_convert_v90_instances", "CM_post_load_actions", "process_zj_board",
    "ISET_convert_v102_instances", "TRIM__convert_trim", "ASSO_update_split_faces_edges", "OM_fixup_reals_in_file",
    "CM_delete_dangling_frecs", "RPO__convert_ref_dirs_for_v104", "UDF_convert_input_parameters",
    "SWEEP_convert_v104", "BLEND_convert_v104", "SKIN_convert_v104", "UDF_convert_v103_udfs",
    "CM_delete_dumy_attributes", "FREC_convert_v105_frecs", "SWEEP_convert_v110", "CM_datum_convert",
    "CM_sketch_convert", "ES_delete_unreferenced_solids", "CPROJ_initialize_proj_vec", "FMI_part_convert",
    "THD_convert_to_thd_data_objects", "MONIKER_CM_part_convert", "SWEEP_part_check_and_convert",
    "ROUTE_cm_part_convert", "RULE_cm_part_convert", "BREF_set_pmark_after_last_frec",
    "PROD_INT_do_cmod_post_load_actions", "ES_DCURVE_fixup_bad_links",
    "EXTRACT_convert_has_ip_ref_flag", "FEATURE_PARMS_update", "CM_delete_edgr_attributes"};

// Gives each test a freshly built part at version 9, the tag of its CM part and the load data the
// driver takes. A test calls run() for one version step and gets back, in order, the journalled
// calls that kDriverCalls names. Anything outside that set is dropped, so a new step goes
// unnoticed by the table below until its name is added there. The part is built once per test and
// not once per run, so a test that loops over rows works on the same part throughout and has to
// set or undo whatever differs between rows.
struct Driver : ::testing::Test {
  // Two different tags: part names the whole part and cm_tag the CM part that belongs to it. The
  // driver expects cm_tag, and handing it part is the do-nothing case tested further down.
  tag_t part = 0, cm_tag = 0;
  Orv::PSLOAD_data data;
  void SetUp() override {
    zjhost::testing::PartBuilder b;
    b.workPart().version(9);
    part = b.build();
    cm_tag = CM_ask_cm_part(part);
    // The current CM part is set from the same tag that run() later passes to the driver, so both
    // refer to one CM part during a run.
    CM__set_current_part_ptr(cm_tag);
    data.part = part;
  }
  // Runs the driver once and returns the filtered call names; the driver's status comes back
  // through error. Repeats are kept, so a step that runs twice is listed twice, as
  // process_zj_board is at version 9.
  std::vector<std::string> run(int version, int* error) {
    // Emptied first, otherwise calls made during set-up or by an earlier run would be counted as
    // calls of this one.
    zjhost::journal().clear();
    cm_ftn_part_convert(version, cm_tag, &data, error);
    std::vector<std::string> out;
    // The filter compares exact names and keeps journal order. A host call such as
    // MODL_check_chamfer_parms, which is not in the set, can therefore end a run without appearing
    // in the result.
    for (const auto& c : zjhost::journal().calls())
      if (kDriverCalls.count(c.name)) out.push_back(c.name);
    return out;
  }
};

// The driver's journal at each version (checked by eye against its table of steps):
// the host's release steps and queries, and the steps of the other subsystems.
TEST_F(Driver, EachVersionRunsItsGatedSteps) {
  // One run and the exact call list it must give. The whole list is compared as one string, so a
  // missing, extra, repeated or reordered step fails the row.
  struct Case {
    int version;
    // Whether the part claims to hold V9 data. It matters where the driver asks
    // CM_part_ask_v9_data, which the rows show at versions 9 and 15 but no longer at 18.
    bool v9;
    const char* calls;  // the calls in order, one space between them
  };
  // Neighbouring versions sit on either side of a gate, so the difference between two rows shows
  // what the gate controls. From 18 to 19 ISET_convert_v102_instances drops out, from 19 to 20
  // ASSO_update_split_faces_edges, from 28 to 29 CPROJ_initialize_proj_vec, and from 47 to 48
  // FEATURE_RECORD::ResetSlaveTimestamp. BREF_fix_density appears at 32 but at neither 29 nor 33,
  // so its gate has a lower and an upper bound. Rows 36, 40 and 44 are equal on purpose: nothing
  // in the set changes between them. The last row repeats version 15 with V9 data, which adds five
  // calls right after CM_part_ask_v9_data.
  const Case cases[] = {
    {9, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec ISET_convert_v103_instances FMI_convert_parms "
         "ISET_convert_v105_instances BREF_part_convert BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table CM_part_ask_v9_data ISET_convert_v102_instances "
         "TRIM__convert_trim ASSO_update_split_faces_edges OM_fixup_reals_in_file "
         "CM_delete_dangling_frecs RPO__convert_ref_dirs_for_v104 UDF_convert_input_parameters "
         "SWEEP_convert_v104 BLEND_convert_v104 SKIN_convert_v104 UDF_convert_v103_udfs process_zj_board "
         "CM_delete_dumy_attributes FREC_convert_v105_frecs SWEEP_convert_v110 process_zj_board "
         "CM_datum_convert CM_sketch_convert ES_delete_unreferenced_solids CPROJ_initialize_proj_vec "
         "FMI_part_convert THD_convert_to_thd_data_objects MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {15, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec ISET_convert_v103_instances FMI_convert_parms "
         "ISET_convert_v105_instances BREF_part_convert BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table CM_part_ask_v9_data ISET_convert_v102_instances "
         "TRIM__convert_trim ASSO_update_split_faces_edges OM_fixup_reals_in_file "
         "CM_delete_dangling_frecs RPO__convert_ref_dirs_for_v104 UDF_convert_input_parameters "
         "SWEEP_convert_v104 BLEND_convert_v104 SKIN_convert_v104 UDF_convert_v103_udfs process_zj_board "
         "CM_delete_dumy_attributes FREC_convert_v105_frecs SWEEP_convert_v110 process_zj_board "
         "CM_datum_convert CM_sketch_convert ES_delete_unreferenced_solids CPROJ_initialize_proj_vec "
         "FMI_part_convert THD_convert_to_thd_data_objects MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {18, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec ISET_convert_v103_instances FMI_convert_parms "
         "ISET_convert_v105_instances BREF_part_convert BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table ISET_convert_v102_instances TRIM__convert_trim "
         "ASSO_update_split_faces_edges OM_fixup_reals_in_file CM_delete_dangling_frecs "
         "RPO__convert_ref_dirs_for_v104 UDF_convert_input_parameters SWEEP_convert_v104 "
         "BLEND_convert_v104 SKIN_convert_v104 UDF_convert_v103_udfs process_zj_board "
         "CM_delete_dumy_attributes FREC_convert_v105_frecs SWEEP_convert_v110 process_zj_board "
         "CM_datum_convert CM_sketch_convert ES_delete_unreferenced_solids CPROJ_initialize_proj_vec "
         "FMI_part_convert THD_convert_to_thd_data_objects MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {19, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec ISET_convert_v103_instances FMI_convert_parms "
         "ISET_convert_v105_instances BREF_part_convert BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table TRIM__convert_trim ASSO_update_split_faces_edges "
         "OM_fixup_reals_in_file CM_delete_dangling_frecs RPO__convert_ref_dirs_for_v104 "
         "UDF_convert_input_parameters SWEEP_convert_v104 BLEND_convert_v104 SKIN_convert_v104 "
         "UDF_convert_v103_udfs process_zj_board CM_delete_dumy_attributes FREC_convert_v105_frecs "
         "SWEEP_convert_v110 process_zj_board CM_datum_convert CM_sketch_convert "
         "ES_delete_unreferenced_solids CPROJ_initialize_proj_vec FMI_part_convert "
         "THD_convert_to_thd_data_objects MONIKER_CM_part_convert SWEEP_part_check_and_convert "
         "BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {20, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec ISET_convert_v103_instances FMI_convert_parms "
         "ISET_convert_v105_instances BREF_part_convert BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table TRIM__convert_trim OM_fixup_reals_in_file "
         "CM_delete_dangling_frecs RPO__convert_ref_dirs_for_v104 UDF_convert_input_parameters "
         "SWEEP_convert_v104 BLEND_convert_v104 SKIN_convert_v104 UDF_convert_v103_udfs process_zj_board "
         "CM_delete_dumy_attributes FREC_convert_v105_frecs SWEEP_convert_v110 process_zj_board "
         "CM_datum_convert CM_sketch_convert ES_delete_unreferenced_solids CPROJ_initialize_proj_vec "
         "FMI_part_convert THD_convert_to_thd_data_objects MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {26, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec FMI_convert_parms ISET_convert_v105_instances BREF_part_convert "
         "BREF_fix_infinite_density BREF_post_load_actions ASSO_populate_krnx_ref_table "
         "CM_delete_dumy_attributes FREC_convert_v105_frecs SWEEP_convert_v110 process_zj_board "
         "CM_datum_convert CM_sketch_convert ES_delete_unreferenced_solids CPROJ_initialize_proj_vec "
         "FMI_part_convert THD_convert_to_thd_data_objects MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {27, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table CM_delete_dumy_attributes FREC_convert_v105_frecs "
         "SWEEP_convert_v110 process_zj_board CM_datum_convert CM_sketch_convert "
         "ES_delete_unreferenced_solids CPROJ_initialize_proj_vec FMI_part_convert "
         "THD_convert_to_thd_data_objects MONIKER_CM_part_convert SWEEP_part_check_and_convert "
         "BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {28, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table CPROJ_initialize_proj_vec FMI_part_convert "
         "THD_convert_to_thd_data_objects MONIKER_CM_part_convert SWEEP_part_check_and_convert "
         "BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {29, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table FMI_part_convert THD_convert_to_thd_data_objects "
         "MONIKER_CM_part_convert SWEEP_part_check_and_convert "
         "BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {32, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec BREF_fix_infinite_density BREF_fix_density "
         "BREF_post_load_actions ASSO_populate_krnx_ref_table FMI_part_convert "
         "THD_convert_to_thd_data_objects MONIKER_CM_part_convert SWEEP_part_check_and_convert "
         "BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {33, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table FMI_part_convert THD_convert_to_thd_data_objects "
         "MONIKER_CM_part_convert SWEEP_part_check_and_convert "
         "BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {35, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {36, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp BREF_fix_infinite_density "
         "BREF_post_load_actions ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {40, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp BREF_fix_infinite_density "
         "BREF_post_load_actions ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {44, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp BREF_fix_infinite_density "
         "BREF_post_load_actions ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
    {46, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp BREF_fix_infinite_density "
         "BREF_post_load_actions ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links"},
    {47, false,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp BREF_fix_infinite_density "
         "BREF_post_load_actions ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links"},
    {48, false,
         "CM_convert_mbf_data BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table FMI_part_convert MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links"},
    {15, true,
         "CM_convert_mbf_data FEATURE_RECORD::ResetSlaveTimestamp SUP_convert_pre160_suppress_flag "
         "DELETE_CM_add_delete_stub_frec ISET_convert_v103_instances FMI_convert_parms "
         "ISET_convert_v105_instances BREF_part_convert BREF_fix_infinite_density BREF_post_load_actions "
         "ASSO_populate_krnx_ref_table CM_part_ask_v9_data convert_ecrv_to_icrv SWEEP_convert_v090 "
         "ISET_convert_v90_instances CM_post_load_actions process_zj_board ISET_convert_v102_instances "
         "TRIM__convert_trim ASSO_update_split_faces_edges OM_fixup_reals_in_file "
         "CM_delete_dangling_frecs RPO__convert_ref_dirs_for_v104 UDF_convert_input_parameters "
         "SWEEP_convert_v104 BLEND_convert_v104 SKIN_convert_v104 UDF_convert_v103_udfs process_zj_board "
         "CM_delete_dumy_attributes FREC_convert_v105_frecs SWEEP_convert_v110 process_zj_board "
         "CM_datum_convert CM_sketch_convert ES_delete_unreferenced_solids CPROJ_initialize_proj_vec "
         "FMI_part_convert THD_convert_to_thd_data_objects MONIKER_CM_part_convert "
         "SWEEP_part_check_and_convert BREF_set_pmark_after_last_frec "
         "PROD_INT_do_cmod_post_load_actions "
         "ES_DCURVE_fixup_bad_links EXTRACT_convert_has_ip_ref_flag"},
  };
  // All rows run on the fixture's one part, in table order. The rows hold no call of
  // FEATURE_PARMS_update or CM_delete_edgr_attributes, although both are in the filter, so a run
  // that made either call would fail its row.
  for (const Case& c : cases) {
    // Versions repeat in the table (15 stands there twice), so the trace also says whether V9 data
    // was set.
    SCOPED_TRACE("version " + std::to_string(c.version) + (c.v9 ? " with V9 data" : ""));
    // Set for every row, also to false, because the flag belongs to the shared CM part and would
    // otherwise carry over from the row before.
    zjhost::modeling::set_v9_data(cm_tag, c.v9);
    // Starts at -1 so that the check for 0 proves the driver wrote the status itself, rather than
    // leaving the variable alone.
    int error = -1;
    std::string got;
    // Joins the names with single spaces and no leading one, the same form as the literals in the
    // table; a stray space in a literal would fail the comparison.
    for (const std::string& name : run(c.version, &error)) got += (got.empty() ? "" : " ") + name;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(got, c.calls);
  }
}

// Version 8 and a tag that names no CM part do nothing.
TEST_F(Driver, NothingBelowVersion9OrWithoutACmPart) {
  // Both halves expect a written 0, so doing nothing still counts as success and the status is set
  // even on the early way out.
  int error = -1;
  // Version 8 lies just below the lowest version in the table, 9. This half looks at the filtered
  // names, while the second half checks the entire journal.
  EXPECT_TRUE(run(8, &error).empty());
  EXPECT_EQ(error, 0);
  // Set back to -1, since the first half left 0 here and the second check would pass without the
  // driver writing anything.
  error = -1;
  // The driver is called directly here because run() always passes cm_tag, so the clearing that
  // run() does has to be done by hand.
  zjhost::journal().clear();
  cm_ftn_part_convert(20, part, &data, &error);  // the part's tag is no CM part
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(zjhost::journal().calls().empty());
}

// An error of the V9 block or of the version-11 sweep conversion ends the run with it.
TEST_F(Driver, ErrorsEndTheRun) {
  // One forced failure. A row names the call that is made to fail and the last filtered call that
  // may still appear; the two differ when the failing call is not in kDriverCalls.
  struct Case {
    int version;
    const char* failing;  // the answer queued under this name is the error
    const char* last;     // the last call made
  };
  // The third row pins down a step by its neighbours. MODL_check_chamfer_parms is not in the
  // filter, so the list ends at convert_ecrv_to_icrv, which shows that the tool-body step comes
  // after that call and before SWEEP_convert_v090. The last row uses version 27, where
  // SWEEP_convert_v110 still runs but the V9 block no longer does, even though the loop sets the
  // V9 flag for it too.
  const Case cases[] = {
      {15, "convert_ecrv_to_icrv", "convert_ecrv_to_icrv"},
      {15, "SWEEP_convert_v090", "SWEEP_convert_v090"},
      {15, "MODL_check_chamfer_parms", "convert_ecrv_to_icrv"},  // the V9 tool-body step
      {27, "SWEEP_convert_v110", "SWEEP_convert_v110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Without V9 data the block holding the first three failing steps would be passed over, and
    // their queued answers would not be asked for.
    zjhost::modeling::set_v9_data(cm_tag, true);
    // A feature of type CHAMFER with its own parameter object gives the tool-body step something
    // to check. Without it the third row would have no chamfer for which MODL_check_chamfer_parms
    // could be asked.
    Orv::FEATURE_RECORD* chamfer = FREC_create_frec(CM__ask_part_ptr_of_tag(cm_tag));
    OM_set_string(chamfer, zjhost::attribute_id("Orv::FEATURE_RECORD", "type", true), "CHAMFER");
    OM_set_pointer(chamfer, zjhost::attribute_id("Orv::FEATURE_RECORD", "parms", true),
                   CM_create_object(nullptr, "CHAMFER_PARMS"));
    // Answers left over from an earlier row are dropped first, so just the one failure queued next
    // can affect this run.
    zjhost::answers().clear();
    zjhost::answers().push_int(c.failing, 71);
    // Starts at 0 here, the opposite of the other tests, so that the expected 71 can only come
    // from the driver passing the queued answer on.
    int error = 0;
    std::vector<std::string> calls = run(c.version, &error);
    EXPECT_EQ(error, 71);
    // Stops the test before back() is called on an empty vector, which would be undefined
    // behaviour.
    ASSERT_FALSE(calls.empty());
    // Checks that the run really stopped. With the error returned but later steps still run, the
    // status check above would pass and this one would fail.
    EXPECT_EQ(calls.back(), c.last);
    // The chamfer is taken out again because the next row adds its own to the same CM part.
    CM__ask_part_ptr_of_tag(cm_tag)->RemoveFeatureRecord(chamfer);
  }
}

// The driver's own steps act under their gates: the delete stub's parameters are
// updated from version 36 on, frec members renumbered up to 46, and the CM part
// is marked unsorted at the end.
TEST_F(Driver, OwnStepsUnderTheirGates) {
  // Two runs cover both gates at once. Version 35 lies below 36, so the stub is not updated, and
  // below 46, so members are renumbered; version 47 lies beyond both, so the results swap.
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(cm_tag);
  Orv::FEATURE_RECORD* stub = FREC_create_frec(cm);
  OM_set_pointer(stub, zjhost::attribute_id("Orv::FEATURE_RECORD", "parms", true), CM_create_object(cm, "BLOCK_PARMS"));
  // The driver finds the stub through this tag on the CM part. The rows of the table test set
  // none, which is why FEATURE_PARMS_update is missing from them even at 36 and above.
  zjhost::modeling::set_delete_stub(cm_tag, stub->GetTag());
  Orv::OM::Object* member = CM_create_object(cm, "FACE_REFERENCE");
  Orv::OM::Object* members[1] = {member};
  const Orv::OM::AttributeId list = zjhost::attribute_id("Orv::FEATURE_RECORD", "member_list", true);
  // The list is given its length first, since the store that follows fills slot 0 of an array that
  // must already have that slot.
  OM_set_array_length(stub, list, 1, nullptr, nullptr);
  OM_set_pointers(stub, list, 0, 1, members);
  const Orv::OM::AttributeId index = zjhost::attribute_id("Orv::FACE_REFERENCE", "member_index", true);
  int error = 0;
  std::vector<std::string> at35 = run(35, &error);
  EXPECT_EQ(std::count(at35.begin(), at35.end(), "FEATURE_PARMS_update"), 0);
  // Compared as unsigned because the top bit is set: read as a plain int the same value is
  // -2147483646, and comparing it with the unsigned literal would mix signs.
  EXPECT_EQ(static_cast<unsigned>(OM_ask_int(member, index)), 0x80000002u);
  // Put back to 0 so that the second run has a known start. If version 47 still renumbered, the
  // value would change from 0 and the last index check would fail.
  OM_set_int(member, index, 0);
  std::vector<std::string> at47 = run(47, &error);
  // Exactly one update is expected for the one stub, so a step that ran twice would fail as well.
  EXPECT_EQ(std::count(at47.begin(), at47.end(), "FEATURE_PARMS_update"), 1);
  EXPECT_EQ(OM_ask_int(member, index), 0);
  EXPECT_FALSE(cm->IsSorted());
}

}  // namespace
