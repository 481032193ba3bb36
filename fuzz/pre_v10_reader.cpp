// Fuzz target: the pre-V10 entity reader on arbitrary data. The input is the part
// file's data; a file-manager header of a local plain part file is put before it.
// The host's part loader reads it (header and index tables, then the library's reader);
// the part read is then written in the text form and read back.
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
#include "zjhost/text_form.h"
#include "fuzz_support.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  varnel_fuzz::register_seed_layouts();
  zjhost::testing::register_layout(zjhost::rm::rtc(4), {0, 0, 3, 0, 2});
  zjhost::testing::write_file(varnel_fuzz::file_path(), varnel_fuzz::local_part_file(data, size));

  const tag_t part = zjhost::create_part(varnel_fuzz::file_path());
  try {
    zjhost::loader::read_pre_v10_part(varnel_fuzz::file_path(), part, &PART_open_zj_partfile, &PART__read_pre_v10_rm_data);
  } catch (const Orv::Error::Exception&) {
  }
  if (zjhost::files::open_file_count() != 0 || zjhost::files::live_stream_count() != 0) __builtin_trap();

  // What was read (all of it, or what a broken file gave) in the text form, which
  // must read back to the same text.
  const std::string text = zjhost::text_form::write(part);
  zjhost::reset_all();
  zjhost::set_strict(true);
  std::string again;
  try {
    again = zjhost::text_form::write(zjhost::text_form::read(text));
  } catch (const zjhost::text_form::Error&) {
    __builtin_trap();
  }
  if (again != text) __builtin_trap();
  return 0;
}
