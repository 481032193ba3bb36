// Ports, route control points (RCPs) and positions: the derive conversion and the
// per-object steps the routing loops share.
#pragma once

#include "zjhost/routing.h"
#include "zjhost/types.h"

namespace varnel::route {

// Where the routing steps stamp their errors.
constexpr const char* kRouteFile = "varnel/no/ind/route_varnel";

// Host errors of the derive conversion.
constexpr int kErrUnknownDeriveMethod = 1525001;
constexpr int kErrDeriveOfOccurrence = 1525002;
constexpr int kErrNotRoutingObject = 1525003;

}  // namespace varnel::route

void ROUTE_convert_rte_derive(tag_t object);
void set_rte_derive_so(tag_t object, const ES_ROUTE_derive_data_s* data);
void ROUTE_set_position_update_options(tag_t object, tag_t rm_part);
void ROUTE_clear_port_chained_derive(tag_t object);
void ROUTE_validate_rcp_derive(tag_t object);
void ROUTE_delete_self_route_parms(tag_t object);
void ROUTE_clear_foreign_route_pos_derive(tag_t object);
void ROUTE_delete_orphan_rcp_curve(tag_t object);
void ROUTE_fix_position(tag_t object);
void ROUTE_remove_bad_rcp_links(tag_t rcp);
void ROUTE_set_port_type(tag_t port);
void ROUTE_mark_stock_port(tag_t port);
void ROUTE_delete_dumb_port_extract(tag_t port);
void ROUTE_remove_foreign_port_extract_xform(tag_t port);
void ROUTE_unflip_port_align_dirr(tag_t direction);
void ROUTE_convert_rcp_point_parents(tag_t rcp);
void ROUTE_ensure_occurrence_parents_loaded(tag_t occurrence);
