// Legacy entry points: the part-file open that older releases of the library offer
// to the host's part loader, and the mapping of obsolete CAM record classes.
#pragma once

#include "varnel/export.h"

namespace Orv::Part {
class PartFileStream;
}

// Open modes of a part file: 1 opens for writing, every other value for reading
// (2 also tells the plain open that the file comes from a machine of number format 2).
using PART_open_mode_t = int;
enum : int { PART_OPEN_MODE_READ = 0, PART_OPEN_MODE_WRITE = 1, PART_OPEN_MODE_READ_FOREIGN = 2 };

// The host's file type of user-defined files.
constexpr int CFI_UDF_TYPE = 98;

// Attaches `stream` to the part file `name`: a storage part file, or a plain part file
// of 16-bit halfwords (converted to a temporary copy in the local machine
// representation when it was written elsewhere, or always when `convert` is set).
// A file type of 0 means the default part-file type. Returns 0 on success, else a
// negative status; storage-open failures other than "not a storage file" leave as
// host errors.
extern "C" VARNEL_EXPORT int PART_open_zj_partfile(const char* name, PART_open_mode_t mode, int file_type,
                                                   bool convert, Orv::Part::PartFileStream* stream);

// The open's helpers. The storage open raises host errors; the plain open returns 0 or
// a negative status; the write open of the oldest release opens a new plain file.
void part_open_storage_file(const char* name, int file_type, bool write, Orv::Part::PartFileStream* stream);
int part_open_plain_file(const char* name, int file_type, bool convert, PART_open_mode_t mode,
                         Orv::Part::PartFileStream* stream);
int part_open_plain_file_for_write(const char* name, int file_type, int* fid);

// ---------------------------------------------------------------------------
// Obsolete CAM record class mapping (declared here by its own work).
// ---------------------------------------------------------------------------
extern "C" {
// Tells the host's record manager which object class stands for each subtype of the
// obsolete CAM record type 125 (subtypes 10 to 80). Called once by the host; calling
// it again registers the same mappings again.
VARNEL_EXPORT void K160_init_obsoleted_om_modules();
}
