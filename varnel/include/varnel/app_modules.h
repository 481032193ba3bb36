// Application-module conversion: the routing, motion and old finite-element steps
// that the version ladder and the modeling version-step driver call. Unless a line
// says otherwise a step works on the host's current work part, returns nothing and
// lets every host exception pass to its caller.
#pragma once

// Asks the host for the part's old FEM data: *data receives the host's answer and
// *found is 1 when that answer is not 0, else 0.
void FEM_ask_legacy_data(int* found, unsigned* data);
// Converts the old FEM data; its steps test the host's revins.
void FEM_convert_legacy_data();
void GFEM_delete_legacy_entities();
void motion_convert_connecting_objects();
void motion_convert_v18();
void motion_convert_old_contacts();
// Logs degenerate routing segments for deletion; returns how many (callers ignore it).
int ROUTE_delete_degenerate_segments();
void ROUTE_part_convert(int version);
void ROUTE_cm_part_convert(int version);
void RULE_cm_part_convert(int version);
