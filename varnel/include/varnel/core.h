// Conversion core: the version ladder and the small record fix-ups it runs, and the
// search service of pre-V10 16-bit part files.
#pragma once

#include "varnel/export.h"
#include "zjhost/types.h"  // FSPEC, the host's name specification

extern "C" {
// The version ladder: brings the host's current work part of part-file version
// `version` up to the current release by running every release step in order.
VARNEL_EXPORT void f3509(int version);
// Searches one entity chain of a pre-V10 16-bit part file for an entity with a
// record of the given code whose name is the given text. *status: 1 found, 0 not
// found, a negative host status on failure (-150 bad header, -38 a failed read).
VARNEL_EXPORT void f0009_16bit(FSPEC* part_file, FSPEC* wanted_name, int* record_code, int* chain, int* status);
}

// Ladder record fix-ups.
void ES_convert_type85_89_v10();
void names_to_lower_case();
void ES_remove_86_87_records_v16();
void ES_remove_obsolete_86_87_records();
// Acts for versions up to 15; *result tells what was purged.
void PART__purge_obsolete_records(int* version, int* result);
void km_v103_parm_convert_all();
bool PART__delete_obsolete_type53_records();
