// Fuzz target: the machine-representation copy of part files and pattern files.
// Input: one selector byte (bits 0-1: the source representation and whether the file
// is a pattern file), then the file's data; the file-manager header is put before it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "fuzz_support.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

// Codes whose layouts reach every kind of item of the walk.
void register_codes() {
  auto reg = zjhost::testing::register_layout;
  reg(777001, {1, 1, 1, 1, 3});
  zjhost::rm::set_item_descriptor(777001, {1, 1, 2, -1, 0});
  reg(777002, {0, 0, 0, 1, 0});
  reg(777003, {0, 0, 1, 0, 3});
  reg(777004, {0, 0, 3, 0, 4});
  reg(777005, {0, 0, 4, 0, 8});
  reg(777006, {0, 0, 1, 0, 1});
  reg(777008, {0, 0, 2, 0, 2});
  reg(7027394, {1, 0, 0, 0, 0});
  reg(146016, {0, 0, 1, 0, 1});
  reg(403 << 5, {0, 0, 1, 0, 1});
  reg(394 << 5, {0, 0, 1, 0, 1});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  zjhost::reset_all();
  zjhost::set_strict(true);
  register_codes();
  const int selector = data[0] & 3;
  const int rep = (selector & 1) != 0 ? MACH_REP_FOREIGN : MACH_REP_BIG_ENDIAN;
  const bool pattern = (selector & 2) != 0;

  std::vector<std::uint8_t> file(2 * FM_HEADER_HALFWORDS, 0);
  auto put = [&file](int word, int value) {
    file[2 * static_cast<std::size_t>(word)] = static_cast<std::uint8_t>(value & 0xFF);
    file[2 * static_cast<std::size_t>(word) + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  put(0, FM_PART_FILE_TYPE);
  put(8, FM_HEADER_HALFWORDS);
  put(12, rep);
  file.insert(file.end(), data + 1, data + size);
  zjhost::testing::write_file(varnel_fuzz::file_path(), file);

  Orv::Part::PartFileStream* stream = PART_create_stream();
  int fid = -1;
  if (CFI_open_file(varnel_fuzz::file_path().c_str(), FM_MODE_READ, FM_PART_FILE_TYPE, 1, &fid) == 0) {
    int words = FM_HEADER_HALFWORDS;
    int st = 0;
    fm1430(&fid, &words, &st);
    stream->SetCfiStream(fid);
    const int result = PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, pattern, rep);
    if (result != 0 && stream->CfiStream() != -1) __builtin_trap();  // a failure must detach the stream
    int source = 0;
    mach_ftn_get_source(&source);
    if (source != MACH_REP_LOCAL) __builtin_trap();  // the representations are the caller's again
  }
  PART_free_stream(stream);
  zjhost::reset_all();
  return 0;
}
