// Fuzz target: the reader of the concept-model and expression sections of pre-V10
// parts on arbitrary stream bytes. The first byte picks the revision (even: 12, odd:
// 13); the rest is the stream the two calls read in turn. Bad data must end in a
// host error, never a crash, hang or leak, and leave the reader idle: a good stream
// converted next gives the same result as in a fresh process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/files.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

// Converts `stream` at a revision on fresh CM and ESS parts; host errors are caught.
// Returns a summary of what the parts hold.
std::string convert(const std::vector<std::uint8_t>& stream, int revision) {
  zjhost::testing::write_file(varnel_fuzz::file_path(), stream);
  tag_t cm = zjhost::modeling::make_cm_part();
  tag_t ess = zjhost::expr::make_ess_part();
  revins = revision;
  int fid = -1;
  if (CFI_open_file(varnel_fuzz::file_path().c_str(), FM_MODE_READ, 2, 1, &fid) != 0) __builtin_trap();
  Orv::PSLOAD_data data;
  try {
    CM_part_convert(&data, fid, cm);
    ESS_part_convert(&data, fid, ess);
  } catch (const Orv::Error::Exception&) {
  }
  int status = 0, mode = 0;
  fm1400(&fid, &mode, &status);
  Orv::CM_part* part = CM__ask_part_ptr_of_tag(cm);
  return std::to_string(part->FeatureRecords().size()) + "/" + std::to_string(part->Objects().size()) + "/" +
         std::to_string(part->FaceReferences().size()) + "/" + std::to_string(ESS__ask_part(ess)->expressions.size());
}

// A good pair: one META feature with a face reference, one constant expression.
std::vector<std::uint8_t> good_stream() {
  zjhost::testing::Fields f;
  auto body = [&f](std::vector<int> words, int size) {
    for (int i = 0; i < size; ++i) {
      int w = i / 4 < static_cast<int>(words.size()) ? words[static_cast<std::size_t>(i / 4)] : 0;
      f.byte((w >> (8 * (i % 4))) & 0xFF);
    }
  };
  f.byte('X').i32(1).i32(1).i32(5);
  f.byte('M').byte('E').byte('T').byte('A').byte(0);
  f.i32(10).i32(8).i32(312);
  body({0, 0, 0, 0, 0, 1}, 312);
  f.i32(11).i32(9).i32(24);
  body({10, 3}, 24);
  f.i32(-1).byte('E');
  f.byte('G').i32(7);
  for (int i = 0; i < 7; ++i) f.i32(0);
  f.byte('X').i32(100).i32(4).i32(40);
  body({0, 0, 0, 0}, 40);
  f.i32(-1).byte('E');
  return f.encode(MACH_REP_LOCAL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  zjhost::reset_all();
  zjhost::set_strict(true);
  static const std::string fresh = convert(good_stream(), 13);
  zjhost::kernel::add_body();
  convert(std::vector<std::uint8_t>(data + 1, data + size), (data[0] & 1) ? 13 : 12);
  if (convert(good_stream(), 13) != fresh) __builtin_trap();
  zjhost::reset_all();
  return 0;
}
