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
// The plug-in's readers of the concept-model (code 3) and expression (code 4)
// sections: load data, the file's channel, and the part's CM or ESS part.
using ReadSection = void (*)(Orv::PSLOAD_data* data, int channel, unsigned section_part);

// Halfwords of the pre-V10 header handed to the reader.
constexpr int kPreV10HeaderHalfwords = 270;
// The header's length halfword may not fall in 13..268 (that is a file of another kind).
constexpr int kBadHeader = -150;
// The file revision (header halfword 4) lies outside 1 .. the host's current revision.
constexpr int kBadRevision = -151;

// Reads the file into `part` (which becomes the work part). Host errors raised by
// the reader pass out; an open or header failure raises a host error with its
// status. The stream is closed on every path.
// After the entity stream the sections are walked from the header's section position
// (revision 8 and above): a concept-model section goes to `cm` with the part's CM part,
// an expression section to `ess` with the part's ESS part (a null reader: the walk
// stops there); texts and data-less sections are stepped over. A pattern section with
// data ends the walk (its data are the pattern loader's). A section header that cannot
// be read raises a host error (kBadSection).
ZJHOST_API void read_pre_v10_part(const std::string& path, tag_t part, OpenPartFile open, ReadPreV10 read,
                                  ReadSection cm = nullptr, ReadSection ess = nullptr);
// A section header is short or cut off.
constexpr int kBadSection = -152;

// What the host does once it has read a part it opens (an old part file through the
// loader above, a part in the text form through its reader), before the part is
// converted: families that keep the work part's state in their global blocks take it
// from the part read (the old FEM module its master's tag in `femcom`). A family above
// registers its hook when the library loads; the hooks run in the order registered.
using PartReadHook = void (*)(tag_t part);
ZJHOST_API void register_part_read_hook(const char* owner, PartReadHook hook);
ZJHOST_API void part_read(tag_t part);
// The file the host opens the part being read from, as the user named it, for the
// hooks of part_read (the old FEM module finds the part's QBX data file beside it):
// read_pre_v10_part sets it to its path; who reads a part in the text form from a file
// sets it before the read (varnel-convert its input part). part_read forgets it once
// its hooks ran, as does the reset; empty for a part of no file.
ZJHOST_API void set_part_file(const std::string& path);
ZJHOST_API const std::string& part_file();

}  // namespace zjhost::loader
