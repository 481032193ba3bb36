// Fuzz target: the whole path varnel-convert runs on an old binary part file, in
// process and through the same functions: the input as a part file (file-manager
// header included) -> start-up -> open and read -> the load-time conversion in the
// loader's order (the calls with the old part loaded, ladder, record pass, link
// repair, the applications' converters, update log) -> text form. The text form read back must write the same text, and
// no path may leave a file or a stream open.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "varnel-convert/linked_plugin.h"
#include "varnel-convert/loader.h"
#include "varnel/conversion_root.h"
#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "fuzz_support.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

// The tool's path on an old binary part file, without the readers of its sections and
// the modeling version steps.
varnel_convert::EntryPoints linked_plugin() {
  varnel_convert::EntryPoints e = varnel_convert::linked_entry_points();
  e.cm_section = nullptr;
  e.ess_section = nullptr;
  e.modeling = nullptr;
  return e;
}

void check_nothing_left_open() {
  if (zjhost::files::open_file_count() != 0 || zjhost::files::live_stream_count() != 0) __builtin_trap();
  if (zjhost::rm::load_state() || zjhost::rm::bit16_flag()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As the tool runs: the host's misuse checks report and go on.
  zjhost::reset_all();
  zjhost::testing::write_file(varnel_fuzz::file_path(), std::vector<std::uint8_t>(data, data + size));
  const varnel_convert::EntryPoints plugin = linked_plugin();
  varnel_convert::start_up(plugin);
  std::string text;
  try {
    const tag_t part = varnel_convert::read_binary_part(plugin, varnel_fuzz::file_path());
    varnel_convert::convert_on_load(plugin, part);
    text = zjhost::text_form::write(part);
  } catch (const Orv::Error::Exception&) {
    check_nothing_left_open();
    return 0;
  }
  check_nothing_left_open();

  zjhost::reset_all();
  std::string again;
  try {
    again = zjhost::text_form::write(zjhost::text_form::read(text));
  } catch (const zjhost::text_form::Error&) {
    __builtin_trap();  // the text form of a converted part must read back
  }
  if (again != text) __builtin_trap();
  return 0;
}
