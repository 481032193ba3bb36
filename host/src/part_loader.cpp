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
  // The stream goes on every path with whatever file it still holds; a failure to
  // give it up does not hide the error that brought the loader here.
  auto give_up = [stream] {
    try {
      PART_abort_part_file(stream);
    } catch (...) {
    }
  };
  try {
    opened = open(path.c_str(), 0, 0, false, stream);
  } catch (...) {
    give_up();
    throw;
  }
  if (opened != 0) {
    give_up();
    throw Orv::Error::Exception(opened, "cannot open the part file " + path);
  }
  try {
    const int fid = PART_ask_file_id(stream);
    zjhost::block("pfcom")->set_int(zjhost::files::kPfcomFileId, fid);
    short header[kPreV10HeaderHalfwords] = {};
    const int status = read_header(fid, header);
    if (status != 0) throw Orv::Error::Exception(status, "not a readable pre-V10 part file header");
    // A revision no reader or conversion step knows is refused before the part is read.
    if (header[4] < 1 || header[4] > ZJ_ask_current_part_revision())
      throw Orv::Error::Exception(kBadRevision, "file revision " + std::to_string(header[4]) + " is outside 1.." +
                                                    std::to_string(ZJ_ask_current_part_revision()));
    revins = header[4];
    zjhost::set_part_version(part, header[4]);
    CONTEXT_set_work_part(part);
    zjhost::load_length_unit(part);
    Orv::Part::Reader reader(stream);
    read(&reader, header, part);
  } catch (...) {
    give_up();
    throw;
  }
  PART_abort_part_file(stream);
}

}  // namespace zjhost::loader
