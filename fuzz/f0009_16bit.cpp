// Fuzz target: the named-object search of pre-V10 16-bit part files on arbitrary data.
// The input is the part file's data; a file-manager header of a local plain part file
// is put before it so that the open reaches the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "zjhost/files.h"
#include "zjhost/rm_codes.h"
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
  register_layout(410404, {0, 0, 1, 1, 0});
  register_layout(7001, {0, 0, 1, 0, 3});
  register_layout(7002, {0, 0, 1, 1, 0});
  register_layout(7003, {1, 1, 1, 2, 2});
  register_layout(7004, {0, 0, 1, 0, 3000});
  register_layout(7005, {0, 0, 1, 0, 0});
  // The file-manager header of a local plain part file, then the data.
  std::vector<std::uint8_t> bytes = zjhost::testing::HwFileBuilder{}.build();
  bytes.resize(2 * FM_HEADER_HALFWORDS);
  bytes.insert(bytes.end(), data, data + size);
  zjhost::testing::write_file(file_path(), bytes);

  FSPEC file;
  file.length = static_cast<int>(file_path().copy(file.text, FSPEC_MAX_CHARS));
  FSPEC name;
  name.length = 6;
  std::string("TARGET").copy(name.text, 6);
  int code = 410404;
  for (int chain = 1; chain <= 2; ++chain) {
    int status = 0;
    try {
      f0009_16bit(&file, &name, &code, &chain, &status);
    } catch (const Orv::Error::Exception&) {
    }
    if (zjhost::files::open_file_count() != 0 || zjhost::files::live_stream_count() != 0) __builtin_trap();
  }
  return 0;
}
