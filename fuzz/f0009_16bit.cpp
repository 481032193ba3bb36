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
#include "fuzz_support.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  varnel_fuzz::register_seed_layouts();
  zjhost::testing::write_file(varnel_fuzz::file_path(), varnel_fuzz::local_part_file(data, size));

  FSPEC file;
  file.length = static_cast<int>(varnel_fuzz::file_path().copy(file.text, FSPEC_MAX_CHARS));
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
