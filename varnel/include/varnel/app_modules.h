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
void motion_convert_connecting_objects();
void motion_convert_v18();
void motion_convert_old_contacts();
// Logs degenerate routing segments for deletion; returns how many (callers ignore it).
int ROUTE_delete_degenerate_segments();
void ROUTE_part_convert(int version);
void ROUTE_cm_part_convert(int version);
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
}
