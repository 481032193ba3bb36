// Fuzz target: the pre-V10 entity reader on arbitrary data. The input is the part
// file's data; a file-manager header of a local plain part file is put before it.
// The loader reads the header and the index tables as the host's part loader does,
// then hands the stream to PART__read_pre_v10_rm_data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

void register_layout(int code, std::initializer_list<int> layout) {
  zjhost::rm::CodeSpec spec;
  int k = 0;
  for (int v : layout) spec.layout[k++] = v;
  zjhost::rm::register_code(code, spec);
}

const std::string& file_path() {
  static zjhost::testing::TempDir dir;
  static const std::string path = dir.file("fuzz.prt");
  return path;
}

void read_part(Orv::Part::PartFileStream* stream, tag_t part) {
  int fid = PART_ask_file_id(stream);
  zjhost::block("pfcom")->set_int(zjhost::files::kPfcomFileId, fid);
  short header[270] = {};
  int status = 0;
  const int one = 1;
  fm1320(&fid, &status);
  if (status == 0) fm1107(&fid, &one, header, &status);
  const int length = header[0];
  if (status != 0 || length < 1 || (length >= 13 && length <= 268)) return;
  const int n = std::min(length, 269);
  fm1107(&fid, &n, header + 1, &status);
  const int rest = length - 269;
  if (status == 0 && rest > 0) fm1307(&fid, &rest, &status);
  for (int table = 0; table < 2 && status == 0; ++table) {
    short count = 0;
    fm1107(&fid, &one, &count, &status);
    const int skip = count;
    if (status == 0) fm1307(&fid, &skip, &status);
  }
  if (status != 0) return;
  revins = header[4];
  CONTEXT_set_work_part(part);
  Orv::Part::Reader reader(stream);
  PART__read_pre_v10_rm_data(&reader, header, part);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  register_layout(335234, {0, 0, 1, 0, 5});
  register_layout(410404, {0, 0, 1, 1, 0});
  register_layout(7001, {0, 0, 1, 0, 3});
  register_layout(7002, {0, 0, 1, 1, 0});
  register_layout(7003, {1, 1, 1, 2, 2});
  register_layout(7004, {0, 0, 1, 0, 3000});
  register_layout(7005, {0, 0, 1, 0, 0});
  register_layout(7006, {0, 0, 1, 1, 0});
  register_layout(25182054, {1, 0, 1, 1, 0});
  register_layout(201588768, {0, 0, 4, 0, 4});
  register_layout(201610208, {0, 0, 4, 0, 4});
  register_layout(zjhost::rm::rtc(4), {0, 0, 3, 0, 2});
  std::vector<std::uint8_t> bytes = zjhost::testing::HwFileBuilder{}.build();
  bytes.resize(2 * FM_HEADER_HALFWORDS);
  bytes.insert(bytes.end(), data, data + size);
  zjhost::testing::write_file(file_path(), bytes);

  const tag_t part = zjhost::create_part(file_path());
  Orv::Part::PartFileStream* stream = PART_create_stream();
  int opened = 0;
  try {
    opened = PART_open_zj_partfile(file_path().c_str(), 0, 0, false, stream);
  } catch (const Orv::Error::Exception&) {
    opened = -1;
  }
  if (opened != 0) {
    PART_free_stream(stream);
    return 0;
  }
  try {
    read_part(stream, part);
  } catch (const Orv::Error::Exception&) {
  }
  PART_abort_part_file(stream);
  if (zjhost::files::open_file_count() != 0 || zjhost::files::live_stream_count() != 0) __builtin_trap();
  return 0;
}
