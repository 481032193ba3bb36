// Fuzz target: the named-object search of pre-V10 16-bit part files on arbitrary data.
// The input's first byte n gives the wanted name's length n - 1 (0: the length -1),
// that many bytes (as far as the input holds them) are the name, and the rest is the
// part file's data; a file-manager header of a local plain part file is put before it
// so that the open reaches the data.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "zjhost/files.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "fuzz_support.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  varnel_fuzz::register_seed_layouts();
  FSPEC name;
  name.length = -1;
  std::size_t used = 0;
  if (size > 0) {
    name.length = static_cast<int>(data[0]) - 1;
    used = 1;
    const std::size_t chars = std::min({static_cast<std::size_t>(std::max(name.length, 0)), size - used,
                                        static_cast<std::size_t>(FSPEC_MAX_CHARS)});
    std::memcpy(name.text, data + used, chars);
    used += chars;
  }
  zjhost::testing::write_file(varnel_fuzz::file_path(), varnel_fuzz::local_part_file(data + used, size - used));

  FSPEC file;
  file.length = static_cast<int>(varnel_fuzz::file_path().copy(file.text, FSPEC_MAX_CHARS));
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
