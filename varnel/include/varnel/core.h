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
// Exports of the ladder record fix-ups, also called by the host on their own.
extern "C" {
// Relays the old tolerance parameters of one type-85 entity into their current
// record and resets its tolerance record; an entity without old parameters is left as it is.
VARNEL_EXPORT void km_v103_parm_convert(unsigned entity);
// Surface fix-ups of the oldest parts: the old surfaces of a part of revision 3 or
// lower are converted, then shared defining and boundary curves are unshared.
VARNEL_EXPORT void fixsrf();
}

// Record pass and per-type dispatcher.
namespace Orv {
class PART_part;
}  // namespace Orv
extern "C" {
// The record pass over a freshly loaded part of part-file version `version`: every
// entity of types 1 to 255 goes to the converter the selector gives for its type and
// version, then the occurrence instances (versions up to 47), the mass-property units
// (up to 31), the reference sets and the section objects (every version).
VARNEL_EXPORT void PART__convert_all_rm_data(Orv::PART_part* part, int version);
// One entity through the dispatcher, with its own type, at any version.
VARNEL_EXPORT void PART__convert_single_object(unsigned entity, int version);
// The members of one reference set through the dispatcher (null, unloaded and
// type-68 members are skipped).
VARNEL_EXPORT void PART__convert_ref_set_contents(unsigned set, int version);
}
// A converter of the record pass: (entity, record type, version, part fully loaded).
using PART_type_converter_t = void (*)(unsigned tag, int type, int version, bool fully_loaded);
// The selector: the dispatcher for versions up to 45, the smart-object converter for
// type 219 at version 46, null otherwise.
PART_type_converter_t PART__ask_type_converter(int type, int version);
// The per-type dispatcher.
void PART__convert_entity_by_type(unsigned tag, int type, int version, bool fully_loaded);
// Type-219 entities at version 46: QJ6 data of dynamic-offset smart-object parameters.
void PART__convert_smart_object_parms(unsigned tag, int type, int version, bool fully_loaded);
// Release conversions of one occurrence instance.
void PART__convert_occ_instance(unsigned instance, int version);

// Inter-part link repair.
extern "C" {
// Walks every entity of the record-manager part `rm_part`, removes the records
// whose inter-part, foreign or complex-record links are broken, logs solid
// sections without a boundary for deletion and shows the "Part fixup report".
VARNEL_EXPORT void RM_fixup_bad_iplinks(unsigned rm_part);
}
// The same link check on one entity, without a report (the record pass runs it
// on old parts).
void RM_fixup_bad_iplinks_of_entity(unsigned entity);

// Pre-V10 entity reader.
namespace Orv::Part {
class Reader;
}
// Reads the entity stream of a pre-V10 16-bit part file, at which the reader's file
// stands after the header, into a new record-manager part of the part `part_id`:
// `header` is the file's header as the part loader read it (270 halfwords, the
// count first). Errors leave as host errors; a stream that ends other than at its
// end marker raises 641122 after the entities read so far were stored and repaired.
extern "C" VARNEL_EXPORT void PART__read_pre_v10_rm_data(Orv::Part::Reader* reader, short* header, unsigned part_id);

// Foreign machine-representation conversion.
namespace Orv::Part {
class PartFileStream;
}
extern "C" {
// Converts the part file (or, with `pattern`, the pattern file) that `stream` reads,
// written in the machine representation `source_rep`, into a temporary copy in the
// local representation and attaches the stream to the copy; the stream's old file is
// closed. 0 when no conversion was needed (the stream untouched) or the copy is
// attached; otherwise -38, or a temporary-file status mapped to -1 .. -188, with the
// stream detached (file identifier -1). The host's source and destination
// representations are as before on every return.
VARNEL_EXPORT int PART_convert_zj_partfile(Orv::Part::PartFileStream* stream, int file_type, bool pattern,
                                           int source_rep);
}
