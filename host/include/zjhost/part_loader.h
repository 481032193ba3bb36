// The host's part loader reading an old binary part file: it opens the file on a
// part-file stream through the plug-in's part-file open (which converts a file of a
// foreign machine representation to a local copy), reads the pre-V10 header and
// steps over the two index tables, sets the part's version and revins to the file
// revision (header halfword 4), and hands the stream to the plug-in's pre-V10
// reader. The plug-in's two entry points are given, as the loader finds them in
// the library it loaded.
#pragma once
#include <string>

#include "zjhost/files.h"
#include "zjhost/types.h"

namespace zjhost::loader {

using OpenPartFile = int (*)(const char* name, int mode, int file_type, bool convert,
                             Orv::Part::PartFileStream* stream);
using ReadPreV10 = void (*)(Orv::Part::Reader* reader, short* header, unsigned part);

// Halfwords of the pre-V10 header handed to the reader.
constexpr int kPreV10HeaderHalfwords = 270;
// The header's length halfword may not fall in 13..268 (that is a file of another kind).
constexpr int kBadHeader = -150;
// The file revision (header halfword 4) lies outside 1 .. the host's current revision.
constexpr int kBadRevision = -151;

// Reads the file into `part` (which becomes the work part). Host errors raised by
// the reader pass out; an open or header failure raises a host error with its
// status. The stream is closed on every path.
ZJHOST_API void read_pre_v10_part(const std::string& path, tag_t part, OpenPartFile open, ReadPreV10 read);

}  // namespace zjhost::loader
