// Fuzz target: bytes as the QBX data file beside a part with a FEM master. The host's
// FEM module loads its header state when the part is read (or refuses the file with a
// host error); then every reader runs over a range of records and positions on
// whatever state it took.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app_modules/fem.h"
#include "qbx_readers.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

namespace vf = varnel::fem;

const zjhost::testing::TempDir& folder() {
  static zjhost::testing::TempDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::testing::reset();
  if (std::FILE* f = std::fopen(folder().file("part.qbx").c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.entity(vf::kTypeMaster);
  b.build();
  zjhost::loader::set_part_file(folder().file("part.json"));
  try {
    zjhost::loader::part_read(CONTEXT_ask_work_part());
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() != zjhost::fem::kBadQbxFile) __builtin_trap();
  }

  ask_every_qbx_reader();
  vf::qbx_reset();
  return 0;
}
