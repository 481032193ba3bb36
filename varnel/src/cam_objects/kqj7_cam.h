// The QJ7.0 and QJ7.5 release steps of CAM data: the routines the tests reach one by one.
#pragma once
#include "cam_objects/kqj_cam.h"

namespace varnel::cam {

// The QJ7.0 step: the per-operation pass and its routines in the order it runs them,
// and the 2D in-process-workpiece chain of the task.
void KQJ70_cam_convert_oprs();
void KQJ70_cam_convert_flow_cut_ref_tool(Orv::PARAM* op);
void KQJ70_cam_convert_wire_edm(Orv::PARAM* op);
void KQJ70_cam_convert_dwell_values(Orv::PARAM* op);
void KQJ70_cam_convert_engage_and_method(Orv::PARAM* op);
// The method fix both steps make: the cleanup passes 279 and 305 of a profile method.
void KQJ7_cam_fix_method_params(Orv::PARAM* op);
void KQJ70_cam_convert_2dipw_items(Orv::PARAM* op);
void KQJ70_cam_convert_undercut(Orv::PARAM* op);
void KQJ70_cam_convert_ipw(bool pre_release);
void convert2DIpw(CARR_array_t operations);
// The reference tool of a flow cut whose diameter is the operation's 419 plus the
// difference of `length` and the tool's 1000 (both steps use it); 0 when none.
tag_t KQJ7_cam_locate_resized_cutter(tag_t tool, double length, Orv::PARAM* op);

}  // namespace varnel::cam

namespace varnel::cam {

// The QJ7.5 step: the per-operation pass and its fixes in the order it runs them.
void KQJ7_cam_convert_oprs();
void KQJ7_cam_fix_drive_code(Orv::PARAM* op);
// The traverse kinds of the operation's move sets against its clearance plane, then the
// method fix.
void KQJ7_cam_fix_traverse_planes(Orv::PARAM* op);
void KQJ7_cam_convert_wire_edm(Orv::PARAM* op);
void KQJ7_cam_convert_teach_mode_items(Orv::PARAM* op);
void KQJ7_cam_convert_teach_mode_subops(Orv::PARAM* op);
void KQJ7_cam_fix_turning_tracking(Orv::PARAM* op);
void KQJ7_cam_fix_cavity_percentage(Orv::PARAM* op);
void KQJ7_cam_convert_surface_contour_items(Orv::PARAM* op);
void KQJ7_cam_convert_flow_cut_ref_tool(Orv::PARAM* op);
// The engage data of a surface contour of method 10, by its engage kind 424.
void KQJ7_cam_convert_engage_data(Orv::PARAM* op);
// The cutting direction of a planar-milling operation (see the traverse fix).
void KQJ7_cam_operation_direction(const Orv::PARAM* op, double d[3]);
// The wire-EDM real list 274 moved to the absolute length list 1690.
void KQJ7_cam_move_wire_edm_lengths(Orv::PARAM* object);

}  // namespace varnel::cam

namespace varnel::cam {

// The QJ7.5 step on the setup tree, the turning tools and the machine, in the order the
// step runs them after its operations.
void KQJ7_cam_convert_setup_tree(bool pre_release, Orv::SETUP* setup);
void KQJ7_cam_orient_turning_tools(Orv::SETUP* setup);
void KQJ7_cam_convert_machine_axes(tag_t part, Orv::SETUP* setup);

// The orientation codes (c1, c2) of a group matrix against a machine coordinate system
// (rows X, Y, Z; the spindle along its Z axis or its X axis); false when none of the
// eight cases holds.
bool KQJ7_cam_compare_orientation(const double group[9], const double mcs[9], bool spindle_along_z, int codes[2]);
// The defaults of a generic machine, the orientation codes of a turning orientation
// group, and the re-mapping of a turning tool from its orientation `t` to the group's.
void KQJ7_cam_set_generic_machine_defaults(Orv::PARAM* machine);
void KQJ7_cam_set_orientation_codes(Orv::PARAM* group);
void KQJ7_cam_remap_turning_tool(Orv::PARAM* tool, const double t[9], const Orv::PARAM* group);

}  // namespace varnel::cam
