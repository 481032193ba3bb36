// Placeholders of the steps of application-module conversion that are not built yet: each records
// its call with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "support/pending.h"
#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/system.h"

void ROUTE_convert_corners(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_corners", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_corners);

void ROUTE_convert_connections(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_connections", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_connections);

void ROUTE_convert_stock_data(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_stock_data", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_stock_data);

void ROUTE_convert_cross_sections(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_cross_sections", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_cross_sections);

void route_convert_routing_lists(int version, tag_t rm_part) {
  zjhost::enter_j("route_convert_routing_lists", version, rm_part);
}
VARNEL_PENDING(route_convert_routing_lists);

void ROUTE_delete_null_port_connections(tag_t rm_part) {
  zjhost::enter_j("ROUTE_delete_null_port_connections", rm_part);
}
VARNEL_PENDING(ROUTE_delete_null_port_connections);

void ROUTE_convert_formboard_route_objects(tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_formboard_route_objects", rm_part);
}
VARNEL_PENDING(ROUTE_convert_formboard_route_objects);

void ROUTE_delete_empty_harnesses(tag_t rm_part) {
  zjhost::enter_j("ROUTE_delete_empty_harnesses", rm_part);
}
VARNEL_PENDING(ROUTE_delete_empty_harnesses);

void ROUTE_delete_stocks_without_data(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_delete_stocks_without_data", version, rm_part);
}
VARNEL_PENDING(ROUTE_delete_stocks_without_data);

void ROUTE_set_wire_route_ends(tag_t rm_part) {
  zjhost::enter_j("ROUTE_set_wire_route_ends", rm_part);
}
VARNEL_PENDING(ROUTE_set_wire_route_ends);

void ROUTE_fix_fixed_length_segment_ends(tag_t rm_part) {
  zjhost::enter_j("ROUTE_fix_fixed_length_segment_ends", rm_part);
}
VARNEL_PENDING(ROUTE_fix_fixed_length_segment_ends);

void ROUTE_snap_line_segment_ends(tag_t rm_part) {
  zjhost::enter_j("ROUTE_snap_line_segment_ends", rm_part);
}
VARNEL_PENDING(ROUTE_snap_line_segment_ends);

void ROUTE_fix_points_on_curves(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_fix_points_on_curves", version, rm_part);
}
VARNEL_PENDING(ROUTE_fix_points_on_curves);

void ROUTE_localize_fixed_length_curve_points(tag_t rm_part) {
  zjhost::enter_j("ROUTE_localize_fixed_length_curve_points", rm_part);
}
VARNEL_PENDING(ROUTE_localize_fixed_length_curve_points);

void ROUTE_delete_obsolete_route_objects(tag_t rm_part) {
  zjhost::enter_j("ROUTE_delete_obsolete_route_objects", rm_part);
}
VARNEL_PENDING(ROUTE_delete_obsolete_route_objects);

void ROUTE_delete_part_type_down_direction_parms(tag_t rm_part) {
  zjhost::enter_j("ROUTE_delete_part_type_down_direction_parms", rm_part);
}
VARNEL_PENDING(ROUTE_delete_part_type_down_direction_parms);

void ROUTE_dcm3_attach_segment_ends(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_dcm3_attach_segment_ends", version, rm_part);
}
VARNEL_PENDING(ROUTE_dcm3_attach_segment_ends);

void ROUTE_clear_piggyback_dcm3(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_clear_piggyback_dcm3", version, rm_part);
}
VARNEL_PENDING(ROUTE_clear_piggyback_dcm3);

void ROUTE_clear_interior_segment_links(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_clear_interior_segment_links", version, rm_part);
}
VARNEL_PENDING(ROUTE_clear_interior_segment_links);

void ROUTE_fix_logical_connections(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_fix_logical_connections", version, rm_part);
}
VARNEL_PENDING(ROUTE_fix_logical_connections);

void ROUTE_delete_fixed_length_point_parms(tag_t rm_part) {
  zjhost::enter_j("ROUTE_delete_fixed_length_point_parms", rm_part);
}
VARNEL_PENDING(ROUTE_delete_fixed_length_point_parms);

void ROUTE_dcm3_fix_attachments(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_dcm3_fix_attachments", version, rm_part);
}
VARNEL_PENDING(ROUTE_dcm3_fix_attachments);

void ROUTE_dcm3_release_rcp_parms(tag_t rm_part) {
  zjhost::enter_j("ROUTE_dcm3_release_rcp_parms", rm_part);
}
VARNEL_PENDING(ROUTE_dcm3_release_rcp_parms);

void ROUTE_remove_obsolete_stock_attributes_qj6(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_remove_obsolete_stock_attributes_qj6", version, rm_part);
}
VARNEL_PENDING(ROUTE_remove_obsolete_stock_attributes_qj6);

void ROUTE_update_part_type_qj6(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_update_part_type_qj6", version, rm_part);
}
VARNEL_PENDING(ROUTE_update_part_type_qj6);

void ROUTE_dcm3_delete_unconstrained_extensions(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_dcm3_delete_unconstrained_extensions", version, rm_part);
}
VARNEL_PENDING(ROUTE_dcm3_delete_unconstrained_extensions);

void ROUTE_update_electrical_data_root() {
  zjhost::enter_j("ROUTE_update_electrical_data_root");
}
VARNEL_PENDING(ROUTE_update_electrical_data_root);

void ROUTE_convert_fixed_length_scalars(tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_fixed_length_scalars", rm_part);
}
VARNEL_PENDING(ROUTE_convert_fixed_length_scalars);

void ROUTE_update_segment_parms(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_update_segment_parms", version, rm_part);
}
VARNEL_PENDING(ROUTE_update_segment_parms);

void ROUTE_convert_bom_parts_lists(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_bom_parts_lists", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_bom_parts_lists);

void ROUTE_convert_stocks(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_stocks", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_stocks);

void ROUTE_convert_cope_features(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_cope_features", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_cope_features);

void ROUTE_convert_run_udos(int version, tag_t rm_part) {
  zjhost::enter_j("ROUTE_convert_run_udos", version, rm_part);
}
VARNEL_PENDING(ROUTE_convert_run_udos);

void ROUTE_check_old_bend_corners(tag_t rm_part) {
  zjhost::enter_j("ROUTE_check_old_bend_corners", rm_part);
}
VARNEL_PENDING(ROUTE_check_old_bend_corners);

void ROUTE_cycle_route_sweeps(tag_t rm_part) {
  zjhost::enter_j("ROUTE_cycle_route_sweeps", rm_part);
}
VARNEL_PENDING(ROUTE_cycle_route_sweeps);

void RULE_cm_part_convert(int version) {
  zjhost::enter_j("RULE_cm_part_convert", version);
}
VARNEL_PENDING(RULE_cm_part_convert);
