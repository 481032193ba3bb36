// Fuzz target: the pre-V10 entity reader on arbitrary data. The input is the part
// file's data; a file-manager header of a local plain part file is put before it.
// The host's part loader reads it (header and index tables, then the library's reader).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::register_layout;

const std::string& file_path() {
  static zjhost::testing::TempDir dir;
  static const std::string path = dir.file("fuzz.prt");
  return path;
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
  try {
    zjhost::loader::read_pre_v10_part(file_path(), part, &PART_open_zj_partfile, &PART__read_pre_v10_rm_data);
  } catch (const Orv::Error::Exception&) {
  }
  if (zjhost::files::open_file_count() != 0 || zjhost::files::live_stream_count() != 0) __builtin_trap();
  return 0;
}
