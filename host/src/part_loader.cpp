#include "zjhost/part_loader.h"

#include <algorithm>

#include "zjhost/part.h"
#include "zjhost/system.h"

namespace zjhost::loader {
namespace {

// Reads the header (its length L, then at most 269 halfwords, skipping the rest)
// and steps over the two index tables, leaving the file at the entity stream.
int read_header(int fid, short* header) {
  int status = 0;
  const int one = 1;
  fm1320(&fid, &status);
  if (status == 0) fm1107(&fid, &one, header, &status);
  const int length = header[0];
  if (status == 0 && (length < 1 || (length >= 13 && length <= 268))) return kBadHeader;
  if (status == 0) {
    const int n = std::min(length, kPreV10HeaderHalfwords - 1);
    fm1107(&fid, &n, header + 1, &status);
    const int rest = length - n;
    if (status == 0 && rest > 0) fm1307(&fid, &rest, &status);
  }
  for (int table = 0; table < 2 && status == 0; ++table) {
    short count = 0;
    fm1107(&fid, &one, &count, &status);
    const int n = count;
    if (status == 0 && n > 0) fm1307(&fid, &n, &status);
  }
  return status;
}

}  // namespace

void read_pre_v10_part(const std::string& path, tag_t part, OpenPartFile open, ReadPreV10 read) {
  Orv::Part::PartFileStream* stream = PART_create_stream();
  int opened = 0;
  try {
    opened = open(path.c_str(), 0, 0, false, stream);
  } catch (...) {
    PART_free_stream(stream);
    throw;
  }
  if (opened != 0) {
    PART_free_stream(stream);
    throw Orv::Error::Exception(opened, "cannot open the part file " + path);
  }
  try {
    const int fid = PART_ask_file_id(stream);
    zjhost::block("pfcom")->set_int(zjhost::files::kPfcomFileId, fid);
    short header[kPreV10HeaderHalfwords] = {};
    const int status = read_header(fid, header);
    if (status != 0) throw Orv::Error::Exception(status, "not a readable pre-V10 part file header");
    revins = header[4];
    zjhost::set_part_version(part, header[4]);
    CONTEXT_set_work_part(part);
    zjhost::load_length_unit(part);
    Orv::Part::Reader reader(stream);
    read(&reader, header, part);
  } catch (...) {
    PART_abort_part_file(stream);
    throw;
  }
  PART_abort_part_file(stream);
}

}  // namespace zjhost::loader
