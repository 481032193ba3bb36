// The segment conversion's steps below the drivers.
#pragma once

#include "zjhost/om.h"
#include "zjhost/types.h"

void ROUTE_convert_segment_guide_curves(int version, tag_t rm_part);
// Re-points stocks, corners, ports, directions, points, routes and segment
// references from the old segments (the map's keys) to their guide curves.
void ROUTE_remap_guide_curve_references(Orv::OM::TagMap* map);
void ROUTE_convert_segment(tag_t old_segment);
void ROUTE_extract_segment_follow_curve(tag_t old_segment);
void ROUTE_convert_bend_segment_follow_curve(tag_t old_segment);
void ROUTE_convert_terminal_segment_slopes(tag_t old_segment);
void ROUTE_create_point_on_curve_at(tag_t curve, double t, tag_t* point);
tag_t ROUTE_create_route_pos_point_extract(tag_t point);
tag_t ROUTE_create_port_align_dirr_extract(tag_t direction);
void ROUTE_remove_segment_attributes_qj5(tag_t rm_part);
void ROUTE_flag_segments_on_subtype1_stock(tag_t rm_part);
