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

// Counters of the names of interference, measure and trace objects of one run.
struct MotionNameCounters {
  int interference;
  int measure;
  int trace;
};
// Names the object of that record type (211, 209 or 210) from its counter,
// incremented first: the counter's hundreds, tens and units digits.
void motion_assign_object_name(tag_t object, int type, MotionNameCounters& counters);
// Gives the object of that record type a connecting object between the links of its
// geometries, unless it has one.
void motion_create_connecting_object(tag_t object, int type);
// Units, tens and hundreds digits of a counter.
void motion_name_counter_digits(int counter, int* units, int* tens, int* hundreds);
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
// For parts of version 44 or older: OPTWIZ_convert_qj5 on the work part.
VARNEL_EXPORT void OPTWIZ_convert(int version);
// Turns an old Optimization Wizard study of the part (loose top-level objective,
// design-variable and constraint instances) into the "Opt_Setup", "Opt_Results" and
// "Opt_Hyperopt" child rules, unless an old optimisation already names exactly the
// old objects.
VARNEL_EXPORT void OPTWIZ_convert_qj5(tag_t part);
}
