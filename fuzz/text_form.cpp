// Fuzz target: the part loader's reader of the JSON text form of a part.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zjhost/system.h"
#include "zjhost/text_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::reset_all();
  zjhost::set_strict(true);
  try {
    tag_t part = zjhost::text_form::read(std::string(reinterpret_cast<const char*>(data), size));
    zjhost::text_form::write(part);
  } catch (const zjhost::text_form::Error&) {
  }
  return 0;
}
