// Fuzz target: bytes as the QBX data file beside a part with a FEM master. The host's
// FEM module loads its header state when the part is read (or refuses the file with a
// host error); then every reader runs over a range of records and positions on
// whatever state it took.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app_modules/fem.h"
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

  int status = 0;
  for (int p = 0; p <= 12; ++p) {
    char name[40];
    int shape = 0, node_template = 0, masks[5] = {}, a = 0, c = 0, d = 0, flags[45] = {};
    QBX_element_descriptor(&p, name, &shape, &node_template, masks);
    QBX_load_application(&p, &a, &c);
    QBX_load_name(&p, name, &a);
    QBX_load_value_counts(&p, &a, &c, &d);
    QBX_load_component_flags(&p, flags);
    QBX_load_direction_mode(&p, &a, &c, &d);
  }
  int size_out = 0;
  QBX_element_table_size(&size_out);
  for (int r = -1; r <= 12; ++r) {
    int attributes[5] = {}, next = 0, words[64] = {};
    char chars[64];
    QBX_record_attributes(&r, attributes, &status);
    for (int kind = 0; kind <= 8; ++kind) QBX_next_record(&r, &kind, &next, &status);
    for (int item = 0; item <= 12; ++item) {
      int count = 64;
      QBX_read_item_words(&r, &item, &count, words, &status);
      QBX_read_item_chars(&r, &item, &count, chars, &status);
    }
  }
  vf::qbx_reset();
  return 0;
}
