// Foreign-data migration and part merge.
#pragma once

#include "varnel/export.h"
#include "zjhost/expressions.h"  // EXP_declash_mode_e
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Part merge
// ---------------------------------------------------------------------------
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
