// The QJ6 release step of CAM data: the routines the tests reach one by one.
#pragma once
#include "cam_objects/kqj_cam.h"

namespace varnel::cam {

// The per-operation pass and its routines, in the order the pass runs them.
void KQJ6_cam_convert_oprs(bool pre_release);
void KQJ6_cam_reset_planar_mill_329(Orv::PARAM* op);
void KQJ6_cam_clear_profile_5550(Orv::PARAM* op);
void KQJ6_cam_convert_plunge_mill(Orv::PARAM* op);
void KQJ6_cam_convert_turning_percentages(Orv::PARAM* op);
void KQJ6_cam_move_length_lists(Orv::PARAM* op);
void KQJ6_cam_fix_param_202(Orv::PARAM* op);
void KQJ6_cam_fix_param_386(Orv::PARAM* op);
void KQJ6_cam_copy_length_3018(Orv::PARAM* op, bool pre_release);
void KQJ6_cam_convert_face_mill(Orv::PARAM* op);
void KQJ6_cam_fix_params_279_305(Orv::PARAM* op);
void KQJ6_cam_rebuild_geometry_3008(Orv::PARAM* op);
void KQJ6_cam_lock_old_path(Orv::PARAM* op);

// Dialog items of turning operations, type-4 tools and the setup tree.
void KQJ6_cam_convert_group_edit_items(Orv::PARAM* op);
void KQJ6_cam_convert_turning_items(Orv::PARAM* op);
void KQJ6_cam_convert_type4_tools();
void KQJ6_cam_convert_setup_tree(bool pre_release);

}  // namespace varnel::cam
