// Application-module conversion: the routing, motion and old finite-element steps
// that the version ladder and the modeling version-step driver call. Unless a line
// says otherwise a step works on the host's current work part, returns nothing and
// lets every host exception pass to its caller.
#pragma once

#include "varnel/export.h"
#include "zjhost/types.h"

// Asks the host for the part's old FEM data: *data receives the host's answer and
// *found is 1 when that answer is not 0, else 0.
void FEM_ask_legacy_data(int* found, unsigned* data);
// Converts the old FEM data; its steps test the host's revins.
void FEM_convert_legacy_data();
void GFEM_delete_legacy_entities();
// Scenario parts: names interference, measure and trace objects (In001, Me001,
// Tr001 ...) and gives them connecting objects.
void motion_convert_connecting_objects();
// Record-era motion data (drivers, functions, links, tolerances, curves, joint
// points) becomes the host's motion objects.
void motion_convert_v18();
// Scenario parts, when ZJII_CONVERT_OLD_MOTION_CONTACTS is a non-zero integer: old
// point-to-face contacts become body-to-body contacts or go as duplicates.
void motion_convert_old_contacts();

// Names the object of that record type (211, 209 or 210) from the type's counter of
// the current run of motion_convert_connecting_objects (each starts at 1000 when the
// run starts), incremented first: the counter's hundreds, tens and units digits.
void motion_assign_object_name(tag_t object, int type);
// Gives the object of that record type a connecting object between the links of its
// geometries, unless it has one.
void motion_create_connecting_object(tag_t object, int type);
// Units, tens and hundreds digits of a counter.
void motion_name_counter_digits(int counter, int* units, int* tens, int* hundreds);
// Logs degenerate routing segments for deletion; returns how many (callers ignore it).
int ROUTE_delete_degenerate_segments();
// Routing data of the work part, record pass: the routing steps in their fixed
// order, for parts newer than version 30. Host errors of a step pass to the caller.
void ROUTE_part_convert(int version);
// Routing data of the work part, modeling pass (parts newer than version 30): the
// modeling steps in the routing library's OXU conversion mode when
// ZJII_ROUTING_OXU_PART_CONVERSION is set (read once per process), then the host's
// DCM3 fix and, from version 47, the formboard conversion. A failing step's error
// is stamped, the mode switched off and the error raised again.
void ROUTE_cm_part_convert(int version);

// Routing steps of the two passes. A step with a version gate tests it itself;
// `rm_part` is the record part of the work part.
void ROUTE_convert_ports(int version, tag_t rm_part);
void ROUTE_check_segment_rcps(int version, tag_t rm_part);
void ROUTE_convert_rcps(int version, tag_t rm_part);
void ROUTE_convert_positions(int version, tag_t rm_part);
void ROUTE_convert_corners(int version, tag_t rm_part);
void ROUTE_fix_corner_rcps(int version, tag_t rm_part);
void ROUTE_convert_connections(int version, tag_t rm_part);
void ROUTE_convert_stock_data(int version, tag_t rm_part);
void ROUTE_convert_cross_sections(int version, tag_t rm_part);
void route_convert_routing_lists(int version, tag_t rm_part);
void ROUTE_delete_null_port_connections(int version, tag_t rm_part);
void ROUTE_convert_formboard_route_objects(tag_t rm_part);
void ROUTE_delete_empty_harnesses(int version, tag_t rm_part);
void ROUTE_delete_stocks_without_data(int version, tag_t rm_part);
void ROUTE_set_wire_route_ends(tag_t rm_part);
void ROUTE_fix_fixed_length_segment_ends(tag_t rm_part);
void ROUTE_snap_line_segment_ends(tag_t rm_part);
void ROUTE_fix_points_on_curves(int version, tag_t rm_part);
void ROUTE_localize_fixed_length_curve_points(tag_t rm_part);
void ROUTE_delete_obsolete_route_objects(tag_t rm_part);
void ROUTE_delete_part_type_down_direction_parms(tag_t rm_part);
void ROUTE_dcm3_attach_segment_ends(int version, tag_t rm_part);
void ROUTE_clear_piggyback_dcm3(int version, tag_t rm_part);
void ROUTE_clear_interior_segment_links(int version, tag_t rm_part);
void ROUTE_fix_logical_connections(int version, tag_t rm_part);
void ROUTE_delete_fixed_length_point_parms(tag_t rm_part);
void ROUTE_dcm3_fix_attachments(int version, tag_t rm_part);
void ROUTE_dcm3_release_rcp_parms(tag_t rm_part);
void ROUTE_remove_obsolete_stock_attributes_qj6(int version, tag_t rm_part);
void ROUTE_update_part_type_qj6(int version, tag_t rm_part);
void ROUTE_dcm3_delete_unconstrained_extensions(int version, tag_t rm_part);
void ROUTE_update_electrical_data_root();
void ROUTE_convert_fixed_length_scalars(tag_t rm_part);
void ROUTE_update_segment_parms(int version, tag_t rm_part);
void ROUTE_convert_bom_parts_lists(int version, tag_t rm_part);
void ROUTE_replace_foreign_segment_end_rcps(int version, tag_t rm_part);
void ROUTE_convert_rcp_points(int version, tag_t rm_part);
void ROUTE_convert_segment_follow_links(int version, tag_t rm_part);
void ROUTE_convert_segments(int version, tag_t rm_part);
void ROUTE_convert_stocks(int version, tag_t rm_part);
void ROUTE_convert_cope_features(int version, tag_t rm_part);
void ROUTE_convert_run_udos(int version, tag_t rm_part);
void ROUTE_check_old_bend_corners(tag_t rm_part);
void ROUTE_detach_segment_follow_segments(tag_t rm_part);
void ROUTE_cycle_route_sweeps(tag_t rm_part);
void RULE_cm_part_convert(int version);

// Motion steps of the QJ4 release: the host's QJ4 motion converters in their order,
// for a motion part, inside a transient-modification bracket; `flag` is what the
// host's QJ4 simulation conversion answered.
void CAE_motion_convert_qj4(bool flag);
// The motion application's QJ5 and QJ6 release steps.
void MOTION_convert_qj5();
void MOTION_convert_qj6();

// Entries that host application modules call with the work part's file version.
extern "C" {
// Runs the host's CAE migrators of the versions after `version` (for parts newer
// than 41), then the host's simulation conversion.
VARNEL_EXPORT void CAE_part_convert(int version);
// For parts of version 41 or older: the host's QJ4 simulation conversion, then the
// QJ4 motion steps.
VARNEL_EXPORT void CAE_part_convert_to_qj4(int version);
// For motion parts: the motion release steps QJ5 to QJ7.5 the version needs, then
// the post-convert flag.
VARNEL_EXPORT void MOTION_part_convert(int version);
// For parts of version 44 or older: OPTWIZ_convert_qj5 on the work part.
VARNEL_EXPORT void OPTWIZ_convert(int version);
// Turns an old Optimization Wizard study of the part (loose top-level objective,
// design-variable and constraint instances) into the "Opt_Setup", "Opt_Results" and
// "Opt_Hyperopt" child rules, unless an old optimisation already names exactly the
// old objects.
VARNEL_EXPORT void OPTWIZ_convert_qj5(tag_t part);
}
