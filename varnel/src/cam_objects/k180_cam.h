// The routines of the V17, V18 and V19 CAM release steps that other files and the tests
// reach: the V18 dialog-list reader and writer, the clean-up of extra type-51 entities
// and the per-object conversions of each step.
#pragma once
#include "cam_objects/cam_conversion.h"
#include "zjhost/cam_objects.h"
#include "zjhost/types.h"

namespace varnel::cam {

// A memory pool of one routine, deleted when it goes out of scope; a failure to delete
// it reaches the caller unless another error is passing.
class ScopedPool {
 public:
  explicit ScopedPool(const char* label, int granularity = 8);
  ~ScopedPool() noexcept(false);
  ScopedPool(const ScopedPool&) = delete;
  ScopedPool& operator=(const ScopedPool&) = delete;
  void* get() const { return pool_; }

 private:
  void* pool_;
  int uncaught_;
};

// The parameter object of a tag (null when the tag names none).
Orv::PARAM* param_of_tag(tag_t tag);

// Calls `f` with each live entity of the type in the part.
template <class F>
void for_each_live(tag_t part, int type, F&& f) {
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, type, &entity); entity != NULL_TAG; cam_cycle_live_entities(part, type, &entity))
    f(entity);
}

}  // namespace varnel::cam

// V18 step (k180_cam.cpp).
void K180_cam_read_dialog_custom_data(tag_t entity, void* pool, int* count, CAM_item_id_s** items);
void K180_cam_write_dialog_custom_data(tag_t entity, int count, const CAM_item_id_s* items);
void K180_cam_remap_dialog_items(tag_t entity);
void K180_cam_delete_type126();
void K180_cam_convert_turning_mcs(tag_t group);
void K180_cam_move_stepover(Orv::PARAM* operation);
void K180_cam_convert_oldopr_events(tag_t data);
tag_t K180_cam_dup_event_entity(tag_t owner, tag_t events);
void K180_cam_fix_turning(Orv::PARAM* operation, int type_code);
int K180_cam_turn_tool_kind(Orv::PARAM* operation);
void K180_cam_fix_smart_directions(Orv::PARAM* operation);
void K180_cam_fix_smart_plane_direction(tag_t direction, tag_t part, double tolerance);
void K180_cam_clear_path_display(tag_t entity);
void K180_cam_map_feed_display_codes(tag_t entity);
void K180_cam_map_feed_display_code(Orv::PARAM* object, int index);
void K180_cam_delete_extra_type51();

// V17 step (k170_cam.cpp).
bool K170_cam_convert_wedm(tag_t data);
void K170_cam_attach_wedm_groups(tag_t data);
void K170_cam_fix_wedm_passes(Orv::PARAM* object);
void K170_cam_fix_scopr(Orv::PARAM* operation);
void K170_cam_fix_scopr_ncm_events(Orv::PARAM* operation);
void K170_cam_fix_drilling_feed(Orv::PARAM* operation);
void K170_cam_fix_turning(Orv::PARAM* operation, Orv::PARAM* data, int type_code);
void K170_cam_set_param_33(Orv::PARAM* operation, tag_t pset);
bool K170_cam_class_has_index(const Orv::PARAM* object, int index);
void K170_cam_fix_mounting_point(tag_t group);
void K170_cam_apply_stock_offset(tag_t group);
void K170_cam_delete_empty_type14();

// V19 step (k190_cam.cpp).
void K190_cam_cleanup_scopr_params(Orv::PARAM* operation);
void K190_cam_convert_flowcut(Orv::PARAM* operation);
void K190_cam_remap_ui_events(tag_t data);
void K190_cam_fix_param_set_types(Orv::PARAM* object);
void K190_cam_fix_face_orientation(Orv::PARAM* operation);
void K190_cam_clear_engage_value(Orv::PARAM* operation);
void K190_cam_set_cut_angle(Orv::PARAM* operation);
double K190_cam_stepover_percent(Orv::PARAM* operation);
double K190_cam_blank_overhang_stepover(Orv::PARAM* operation);
void K190_cam_reset_pair_109(Orv::PARAM* operation);
void K190_cam_move_turning_lengths(Orv::PARAM* operation, int type_code);
void K190_cam_fix_teachmode(Orv::PARAM* operation);
void K190_cam_fix_teachmode_subop(Orv::PARAM* operation, Orv::PARAM* subop, const double matrix[9],
                                  const double origin[3]);
void K190_cam_fix_wedm_points(Orv::PARAM* operation, tag_t operation_tag);
void K190_cam_extract_point(tag_t operation_tag, int index);
bool K190_cam_fix_event_params(tag_t events);
void K190_cam_check_events(Orv::PARAM* operation, int type_code);
void K190_cam_reset_stock_offsets(tag_t group);
void K190_cam_unload_path(tag_t path);
