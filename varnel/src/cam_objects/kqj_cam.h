// What the QJ2, QJ3 and QJ4 CAM release steps share: the walk over the operations of
// the work part, a pool of one routine, and the routines the tests reach one by one.
#pragma once
#include <exception>
#include <string>

#include "cam_objects/cam_conversion.h"
#include "zjhost/cam_objects.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/types.h"

namespace varnel::cam {

// The CAM object of a tag (null when it is none).
Orv::PARAM* kqj_param_of(tag_t tag);
// Whether the object is of the class exactly / of the class or a subclass.
bool kqj_is_exactly(const Orv::OM::Object* object, Orv::OM::ClassId cls);
bool kqj_is_a(const Orv::OM::Object* object, Orv::OM::ClassId cls);

// Calls `visit(data, operation)` for every live operation-data entity of the part whose
// operation the host names with status 0 (the operation's object may be null).
template <typename Visit>
void kqj_for_each_operation(tag_t part, Visit&& visit) {
  tag_t data = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &data); data != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &data)) {
    int position = 1, status = 0;
    tag_t operation = NULL_TAG;
    et0148(&data, &position, &operation, &status);
    if (status != 0) continue;
    visit(data, kqj_param_of(operation));
  }
}

// A pool of one routine, deleted when the routine ends; a failure to delete it reaches
// the caller unless another error is passing.
class KqjPool {
 public:
  explicit KqjPool(const char* label);
  ~KqjPool() noexcept(false);
  KqjPool(const KqjPool&) = delete;
  KqjPool& operator=(const KqjPool&) = delete;
  void* get() const { return pool_; }

 private:
  void* pool_;
  int uncaught_;
};

// A growable array of int parameter indexes (CARR_create_array with 10, 10), freed when
// its scope ends; a failure to free it reaches the caller unless another error is passing.
class KqjIndexArray {
 public:
  KqjIndexArray();
  ~KqjIndexArray() noexcept(false);
  KqjIndexArray(const KqjIndexArray&) = delete;
  KqjIndexArray& operator=(const KqjIndexArray&) = delete;
  CARR_array_t get() const { return array_; }

 private:
  CARR_array_t array_;
  int uncaught_;
};

// A host text, freed at the end of its scope; a failure to free it reaches the caller
// unless another error is passing.
class KqjText {
 public:
  explicit KqjText(TEXT_t text) : text_(text) {}
  ~KqjText() noexcept(false);
  KqjText(const KqjText&) = delete;
  KqjText& operator=(const KqjText&) = delete;
  TEXT_t get() const { return text_; }

 private:
  TEXT_t text_;
};
// The text in the locale's characters ("" for a null text or when the host gives none).
std::string kqj_locale_text(TEXT_t text);

// The version-40 test of one operation entity: whether a "GENERATED ON" attribute names
// an early QJ2 build.
bool KQJ2_cam_generated_by_early_qj2(tag_t operation);

// The QJ2 conversion of an operation's spindle, tool-change and compensation events.
bool KQJ2_cam_is_turning_oper(const Orv::PARAM* operation);
void KQJ2_cam_convert_path_events(Orv::PARAM* operation, bool use_toolchange_spindle_ude, bool use_feeds_speeds_data);
void KQJ2_cam_convert_cutcom_events(Orv::PARAM* operation);

// The routines of the QJ2 step, in the order the step runs them.
void KQJ2_cam_fix_spindle_mode_units(Orv::PARAM* op);
void KQJ2_cam_move_engage_params(Orv::PARAM* op);
void KQJ2_cam_move_tool_offset_params(Orv::PARAM* op);
void KQJ2_cam_fix_planar_mill_params(Orv::PARAM* op);
void KQJ2_cam_create_spindle_points(Orv::PARAM* object);
void KQJ2_cam_convert_turning_angle(Orv::PARAM* op);
void KQJ2_cam_move_tool_item_8023(Orv::PARAM* tool);
void KQJ2_cam_create_tool_holder(Orv::PARAM* tool);
void KQJ2_cam_set_turning_tool_workspace(Orv::PARAM* tool);
void KQJ2_cam_reset_library_tool_flags(Orv::PARAM* tool);
void KQJ2_cam_convert_tool_boundary_items(tag_t entity);
void KQJ2_cam_convert_fbm_geometry(tag_t part);
void KQJ2_cam_delete_empty_type14(tag_t part);
void KQJ2_cam_convert_numeric_text_2020(tag_t part);
void KQJ2_cam_fix_interpart_parents(tag_t part);

// The routines of the QJ3 step.
void KQJ3_cam_delete_meops(tag_t part);
void KQJ3_cam_set_faceml(Orv::PARAM* op);
void KQJ3_cam_copy_drive_data_type(Orv::PARAM* op);
void KQJ3_cam_convert_flag_1833(Orv::PARAM* op);
void KQJ3_cam_convert_pass_counts(Orv::PARAM* op);
void KQJ3_cam_sync_geometry_real_342(Orv::PARAM* op);
void KQJ3_cam_fix_length_42(Orv::PARAM* op);
void KQJ3_cam_convert_regions(Orv::PARAM* op);
void KQJ3_cam_convert_tool_length_1049(Orv::PARAM* tool);
void KQJ3_cam_delete_empty_nc_features(tag_t part);

// The routines of the QJ4 step on operations, their data and feature geometry.
void KQJ4_cam_fix_face_mill_329(Orv::PARAM* data);
void KQJ4_cam_convert_data_454(Orv::PARAM* data);
void KQJ4_cam_convert_tropr_params(Orv::PARAM* op);
void KQJ4_cam_convert_tfopr_params(Orv::PARAM* op);
void KQJ4_cam_increment_param_30(Orv::PARAM* op);
void KQJ4_cam_copy_length_3535(Orv::PARAM* op);
void KQJ4_cam_copy_tropr_pairs(Orv::PARAM* op);
void KQJ4_cam_remap_tfopr_items(tag_t data);
void KQJ4_cam_convert_tcdopr(Orv::PARAM* op, tag_t data);
void KQJ4_cam_add_item_4099(tag_t operation);
void KQJ4_cam_convert_cavity_mill(tag_t operation, tag_t data);
void KQJ4_cam_reset_fbm_geometry(tag_t group);
void KQJ4_cam_convert_ttmopr_machine_data(Orv::PARAM* op);

// The routines of the QJ4 step on the whole work part.
void KQJ4_cam_convert_machine(tag_t part);
void KQJ4_cam_remove_invalid_indices(tag_t part);
void KQJ4_cam_convert_track_points(tag_t part);
void KQJ4_cam_init_turning_tracking_points(tag_t part);
void KQJ4_cam_reset_turning_tool_1074(tag_t part);
void KQJ4_cam_trim_event_map_params(tag_t part);
void KQJ4_cam_set_simulation_time_display(tag_t part);
void KQJ4_cam_update_setup_tree(tag_t part);

// The version-43 item fix of one operation-data entity.
void KQJ4_cam_vap_remap_items(tag_t data);

}  // namespace varnel::cam
