// Fuzz target: bytes as a QBX FEM data file. Input layout: the header state
// (highest record, entries per index page, up to four index-page addresses, the
// first record and record count of kinds 1 to 7, 16-bit each, big-endian), then
// the file's pages. Every reader runs over a range of records and positions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "qbx_readers.h"
#include "zjhost/fem.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/reset.h"

namespace {

namespace vf = varnel::fem;

const std::string& file_path() {
  static zjhost::testing::TempDir dir;
  static const std::string path = dir.file("fuzz.qbx");
  return path;
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  int u16() {
    int hi = pos < size ? data[pos] : 0;
    int lo = pos + 1 < size ? data[pos + 1] : 0;
    pos += 2;
    return (hi << 8) | lo;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zjhost::testing::reset();
  Reader in{data, size};
  vf::QbxHeader h;
  h.highest_record = in.u16();
  h.entries_per_page = in.u16() % 200;
  int groups = in.u16() % 5;
  for (int g = 0; g < groups; ++g) h.index_pages.push_back(in.u16());
  for (int k = 1; k <= 7; ++k) {
    h.first_record[k] = in.u16();
    h.record_count[k] = in.u16() % 64;
  }
  std::size_t start = in.pos < size ? in.pos : size;
  if (std::FILE* f = std::fopen(file_path().c_str(), "wb")) {
    if (size > start) std::fwrite(data + start, 1, size - start, f);
    std::fclose(f);
  }
  std::size_t bytes = size - start;
  h.pages = static_cast<int>((bytes + 5119) / 5120);
  if (h.pages == 0) h.pages = 1;
  h.fid = zjhost::fem::open_file(file_path(), false);
  vf::qbx_load_test_state(h);

  ask_every_qbx_reader();
  zjhost::fem::close_file(h.fid);
  vf::qbx_reset();
  return 0;
}
