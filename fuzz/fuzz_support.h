// What the fuzz targets of the old part-file readers share: the file an input is
// written to, the record layouts of the seed corpora, and the file-manager header
// of a local plain part file put before an input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zjhost/files.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

namespace varnel_fuzz {

// The one scratch file of the process (removed at exit).
inline const std::string& file_path() {
  static zjhost::testing::TempDir dir;
  static const std::string path = dir.file("fuzz.prt");
  return path;
}

// Layouts of the test codes the builder-made seed files use.
inline void register_seed_layouts() {
  using zjhost::testing::register_layout;
  register_layout(7001, {0, 0, 1, 0, 3});     // numeric, three 16-bit integers per item
  register_layout(7002, {0, 0, 1, 1, 0});     // plain texts
  register_layout(7003, {1, 1, 1, 2, 2});     // leading integer, two texts, two integers
  register_layout(7004, {0, 0, 1, 0, 3000});  // numeric items of 3000 halfwords
  register_layout(7005, {0, 0, 1, 0, 0});     // numeric items of no halfwords
  register_layout(7006, {0, 0, 1, 1, 0});     // plain texts (file names)
}

// The input as the data of a local plain part file: the file-manager header first.
inline std::vector<std::uint8_t> local_part_file(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes = zjhost::testing::HwFileBuilder{}.build();
  bytes.resize(2 * FM_HEADER_HALFWORDS);
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

}  // namespace varnel_fuzz
