// Fuzz target: the legacy part-file open on arbitrary plain files (file-manager header
// included). The input's length picks the open mode (0 or 2) and the convert flag, so
// the byte-order probe, the machine word and the conversion to a local copy are reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/system.h"
#include "fuzz_support.h"
#include "zjhost/testing/hwfile_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  zjhost::testing::write_file(varnel_fuzz::file_path(), std::vector<std::uint8_t>(data, data + size));
  const int mode = size % 3 == 0 ? PART_OPEN_MODE_READ_FOREIGN : PART_OPEN_MODE_READ;
  const bool convert = size % 2 == 1;
  Orv::Part::PartFileStream* stream = PART_create_stream();
  int result = -1;
  try {
    result = PART_open_zj_partfile(varnel_fuzz::file_path().c_str(), mode, 0, convert, stream);
  } catch (const Orv::Error::Exception&) {
  }
  if (result == 0 && stream->CfiStream() >= 0) {
    PART_abort_part_file(stream);
  } else {
    PART_free_stream(stream);
  }
  if (zjhost::files::open_file_count() != 0 || zjhost::files::live_stream_count() != 0) __builtin_trap();
  return 0;
}
