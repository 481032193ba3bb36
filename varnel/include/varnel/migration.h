// Foreign-data migration and part merge: the entry points the host calls outside
// the load path, and the records it exchanges with them.
#pragma once
#include <cstdint>

#include "varnel/export.h"
#include "zjhost/expressions.h"  // EXP_declash_mode_e
#include "zjhost/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/types.h"

// ===========================================================================
// Migration driver and stages
// ===========================================================================

// Error record of one migration (persistent storage; the caller frees it with
// PART_sylva_migrate_free_error_info).
struct ZF_SYLVA_migration_error_s {
  char** message_pairs;  // two texts per pair; host translators may add pairs
  int n_message_pairs;
  int* codes;  // one per failed or flagged stage, in the order the stages ran
  int n_codes;
  char** messages;  // decoded texts of failing stages' host errors
  int n_messages;
};

// Codes of the error record.
enum : int {
  ZF_SYLVA_MIG_ERR_ASSEMBLY = 0,
  ZF_SYLVA_MIG_ERR_PART_GEOMETRY = 1,
  ZF_SYLVA_MIG_ERR_FEATURE_FIDELITY = 5,
  ZF_SYLVA_MIG_ERR_CONSTRUCTION_GEOMETRY = 6,
  ZF_SYLVA_MIG_ERR_ANNOTATIONS_3D = 7,
  ZF_SYLVA_MIG_ERR_DRAWINGS = 8,
  ZF_SYLVA_MIG_ERR_HARNESS = 9,
  ZF_SYLVA_MIG_ERR_ASSEMBLY_ARRANGEMENT = 10,
  ZF_SYLVA_MIG_ERR_ASSEMBLY_SEQUENCE = 11,
  ZF_SYLVA_MIG_ERR_ASSEMBLY_CONSTRAINT = 12,
  ZF_SYLVA_MIG_ERR_SIGNAL_OR_EXCEPTION = 13,
  ZF_SYLVA_MIG_ERR_MECHANISMS = 14,
  ZF_SYLVA_MIG_ERR_MASS_PROPERTIES = 15,
};

// Geometry status of the part-geometry migration that still counts as done.
constexpr int SYLVA_MIG_GEOMETRY_TOLERATED = 3480007;

// Per-call options: the report location (a file name the host can expand; empty
// for no report file).
constexpr int ZF_SYLVA_REPORT_LOCATION_SIZE = 256;
struct ZF_SYLVA_migration_options_s {
  char report_location[ZF_SYLVA_REPORT_LOCATION_SIZE];
};

// One pending task of a migrated part.
struct ZF_SYLVA_migration_task_s {
  int task_id;
  int n_pairs;
  char** pairs;  // two texts per pair
};

// Migration information of a part.
enum : int { ZF_SYLVA_MIG_COMPLETE = 0, ZF_SYLVA_MIG_INCOMPLETE = 1, ZF_SYLVA_MIG_TASKS_PENDING = 2 };
struct ZF_SYLVA_migration_info_s {
  int status;
  char* migrate_date;
  char* qj_version;
  char* item_id;
  char* item_version_id;
  char* item_name;
  char* item_number;
  ZF_SYLVA_migration_task_s* tasks;
  int n_tasks;
  char* source_release;
};

// The context of one migration, passed to every stage handler and to the host's
// mechanism and drawing migrations.
struct PART_sylva_migration_handler_data_s {
  koraxml60::DocumentBase* document;
  char* package_file;
  ZF_SYLVA_migration_session_options_internal_s* session_options;
  ZF_SYLVA_migration_options_s* options;
  OCC_update_migrate_assy_data_s* assembly_data;
  SYLVA_MIG_module* module;
  SYLVA_MIG_report* report;
  SYLVA_MIG_report_item* report_item;
  ZF_SYLVA_migration_options_s* report_options;  // its first member is the report location
  tag_t part;
  std::int16_t timer;
};

extern "C" {
VARNEL_EXPORT int PART_sylva_migrate(tag_t part, const char* package_file, ZF_SYLVA_migration_options_s* options,
                                     ZF_SYLVA_migration_error_s** error_out);
VARNEL_EXPORT int PART_sylva_migrate_free_error_info(ZF_SYLVA_migration_error_s* record);
VARNEL_EXPORT bool PART_sylva_migrate_ask_migration_info(tag_t part, ZF_SYLVA_migration_info_s* info);
VARNEL_EXPORT void PART_sylva_migrate_free_migration_info(ZF_SYLVA_migration_info_s* info);
VARNEL_EXPORT int PART_sylva_migrate_set_empty_part_info(tag_t part, ZF_SYLVA_migration_info_s* info);
VARNEL_EXPORT void PART_sylva_migrate_remove_attributes(tag_t part);
VARNEL_EXPORT int PART_sylva_migrate_delete_data_in_part(tag_t part);
VARNEL_EXPORT int PART_sylva_migrate_set_sylva_relase_info(tag_t part, const char* release);
VARNEL_EXPORT int PART_sylva_migrate_set_item_guid_map(const char* location);
// Imports a Sylva drawing file into a new display part (inch for any non-zero
// units, else millimetre); failures reach the caller as host exceptions.
VARNEL_EXPORT void ImportSylvaDwg(const char* input_file, const char* new_part_name, int units);
}

// ===========================================================================
// Migration options
// ===========================================================================

// One drawing evaluation group.
struct ZF_SYLVA_migration_evaluation_s {
  int criteria;  // 0 None, 1 Level1 .. 5 Level5
  double lower_bounds;
  double upper_bounds;
  double allowed_unsupported_native_failures;
  double allowed_unsupported_warnings;
};
constexpr int ZF_SYLVA_EVALUATION_GROUPS = 6;

// Bits of the check flags.
enum : int {
  SYLVA_MIG_CHECK_GEOMETRY_FIDELITY = 0x1,
  SYLVA_MIG_CHECK_FEATURE_FIDELITY = 0x2,
  SYLVA_MIG_CHECK_GEOMETRY_VALIDITY = 0x4,
  SYLVA_MIG_CHECK_WORLD = 0x8,
  SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY = 0x10,
  SYLVA_MIG_CHECK_DRAWING_FIDELITY = 0x20,
  SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY = 0x40,
  SYLVA_MIG_CHECK_DRAWING_VALIDITY = 0x80,
  SYLVA_MIG_CHECK_ANNOTATION_VALIDITY = 0x100,
  SYLVA_MIG_CHECK_FIDELITY = 0x200,
};

constexpr int ZF_SYLVA_ITEM_MAP_SIZE = 385;
constexpr int ZF_SYLVA_SHORT_TEXT_SIZE = 132;

// Session options: what to migrate and how.
struct ZF_SYLVA_migration_session_options_internal_s {
  int ref_geom_layer;
  int ref_geom_colour;
  int wf_layer;
  int wf_colour;
  int check_flags;
  int unused_int;
  std::int64_t unused_64;
  char item_map_file[ZF_SYLVA_ITEM_MAP_SIZE];
  bool feature_history;
  bool brep_feature;
  int brep_layer;
  bool annotations_migrate;
  int drawing_associativity;       // 0 Associative, 1 Partial, 2 Picture
  int feature_completion;          // 0 FullyFeatured, 1 FeaturesWithGeometry, 2 UnparameterisedGeometry
  int drawing_completion;          // 0 EntityLevel, 1 ItemLevel, 2 None
  int drawing_evaluation_method;   // 0 None, 1 Basic, 2 Custom
  ZF_SYLVA_migration_evaluation_s evaluation[ZF_SYLVA_EVALUATION_GROUPS];
  int feature_unsupport_limit;
  bool geometry_healing;
  bool assy_constraints;
  bool ignore_sequence_failure;
  bool ignore_constraint_failure;
  bool mechanism_design;
  bool ignore_mechanism_failure;
  double assy_constraint_fidelity_tol;
  double drawing_manufacture_tol;
  double drawing_cosmetic_tol;
  double drawing_geometry_tol;
  bool create_default_views;
  bool shaded_views;
  bool pre_rv6_assy_constraints;
  bool assy_constraint_names;
  int views_with_user_clipping;  // 0 NonAssociative, 1 Associative
  bool partially_clipped_annotation;
  bool brep_for_subtree;
  bool calc_mass_properties;
  bool blank_extra_entities;
  bool report_error_codes;
  char drawing_failures_as_warnings[ZF_SYLVA_SHORT_TEXT_SIZE];
  char drawing_warnings_as_failures[ZF_SYLVA_SHORT_TEXT_SIZE];
  double sm_gap_tolerance;
  bool sm_convert_if_error;
  int sm_geometry_colour;
  int sm_geometry_layer;
};

// Tool options of the caller's migration tool.
struct MET_options_s {
  char server_host_name[249];
  char migration_target_dir[257];
  char local_report_dir[257];
  char sylva_service_scratch_dir[257];
  char item_map_dir[257];
  char report_style_sheet[505];
  char param_file_dir[257];
  char package_file[505];
  int target_units;  // 1 millimetres, 2 inches
  int migration_timeout;
  bool migrate_action;  // in a 4-byte slot
  char migrate_action_slot[3];
  int migrate_action_error_limit;
  int exchange_fail_action;  // 0 SeedItem, 1 SkipItem
  bool debug_skip_qj;
  bool debug_skip_sylva;
  bool debug_remigrate;
  bool debug_cleanup_files;
  bool close_file_after_save;
  bool display_xpk_file_option;
  int use_trelin_service;  // stored inverted: 0 when the option is "true"
  int unused_int;
  bool use_pkg_file_option;
};

extern "C" {
VARNEL_EXPORT void PART_sylva_migrate_init_session_options(ZF_SYLVA_migration_session_options_internal_s* record);
VARNEL_EXPORT void PART_sylva_migrate_set_session_options(ZF_SYLVA_migration_session_options_internal_s* record);
VARNEL_EXPORT void PART_sylva_mig_read_options_from_doc(koraxml60::DocumentBase* document,
                                                        ZF_SYLVA_migration_session_options_internal_s* session,
                                                        MET_options_s* tool);
VARNEL_EXPORT void PART_sylva_mig_write_options_to_doc(koraxml60::DocumentBase* document,
                                                       ZF_SYLVA_migration_session_options_internal_s* session,
                                                       MET_options_s* tool);
VARNEL_EXPORT void PART_sylva_mig_read_import_options_from_file(
    const char* file, ZF_SYLVA_migration_session_options_internal_s* session);
}

// ===========================================================================
// Part merge
// ===========================================================================
// The caller's import modes of a part merge, in member order.
struct PART_import_modes_s {
  int layer_mode;        // 0 work layer, 1 keep layers, other: `layer`
  int group_mode;        // 1: the imported entities become members of a new group
  int unused_int;        // not read by the merge
  int parts_list_mode;   // 0 to 3: how parts lists of source and target combine
  int import_views;      // non-zero: views, cameras and layouts are imported
  bool import_cam_objects;
  bool unused_bool;      // not read by the merge
  bool import_drawing_records;
  const char* display_name;  // the source's file name for display; may be null
  int layer;                 // the destination layer of layer modes other than 0 and 1
};

// Data handed to the merge-part callbacks.
struct PART_merge_part_CB_data_s {
  unsigned target;
  unsigned source;
};

// Data handed to the merge-instance callbacks, once per new component.
struct PART_merge_ins_CB_data_s {
  unsigned instance;
  bool first;                 // the first new instance of the merge
  bool no_earlier_instances;  // the work part had no instance before the import
};

extern "C" {
// Merges the loaded part `source` into `target`. Returns 0, or 641061 when the
// requested scale was not applied; failures are raised as host errors.
VARNEL_EXPORT int PART_merge_part(unsigned target, unsigned source, const char* source_name,
                                  const PART_import_modes_s* modes, unsigned* out_group, const double* const matrix,
                                  const double* const origin, double scale, EXP_declash_mode_e declash_mode,
                                  bool show_messages, bool warn_view_dependent_solids);
// Loads a part file and merges it into `target` (declash mode 1). Returns 0 when the
// file is the target's own, else the result of PART_merge_part.
VARNEL_EXPORT int PART_merge_part_file(const char* file_name, unsigned target, const PART_import_modes_s* modes,
                                       unsigned* out_group, const double* const matrix,
                                       const double* const origin, double scale, bool show_messages,
                                       bool warn_view_dependent_solids);
// Calls the host's merge-part callback list with {target, source}.
VARNEL_EXPORT void PART_call_merge_part_callbacks(unsigned target, unsigned source);
// The solids-not-scalable flag of the last merge.
VARNEL_EXPORT int PART_ask_solids_merged();
}

// The version-38 fix-up of migrated parts' import packages on a CM part (the
// modeling version-step driver calls it for every part; it acts for version 38).
namespace Orv {
class CM_part;
}  // namespace Orv
void PART__sylva_convert_import_packages(int version, Orv::CM_part* cm);
