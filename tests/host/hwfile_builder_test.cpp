// The 16-bit part-file builder: layout read back through the halfword routines,
// either byte order, chains and broken files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zjhost/files.h"
#include "zjhost/rm_codes.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

using zjhost::testing::HwFileBuilder;
using zjhost::testing::TempDir;

constexpr int kNameCode = 410404;
constexpr int kNumericCode = 335234;  // display record: five 16-bit integers
constexpr int kStructCode = 7770001;

void register_codes() {
  zjhost::rm::CodeSpec name;
  name.layout[0] = 0; name.layout[1] = 0; name.layout[2] = 1; name.layout[3] = 1; name.layout[4] = 0;
  zjhost::rm::register_code(kNameCode, name);
  zjhost::rm::CodeSpec numeric;
  numeric.layout[0] = 0; numeric.layout[1] = 0; numeric.layout[2] = 1; numeric.layout[3] = 0; numeric.layout[4] = 5;
  zjhost::rm::register_code(kNumericCode, numeric);
  zjhost::rm::CodeSpec structured;  // leading int, one text, one real
  structured.layout[0] = 1; structured.layout[1] = 1; structured.layout[2] = 4; structured.layout[3] = 1;
  structured.layout[4] = 4;
  zjhost::rm::register_code(kStructCode, structured);
}

// Reads a data file through the halfword routines (after the file-manager header).
class Reader {
 public:
  explicit Reader(const std::string& path) {
    EXPECT_EQ(CFI_open_file(path.c_str(), FM_MODE_READ, 2, 1, &fid_), 0);
    int sixteen = 16;
    fm1430(&fid_, &sixteen, &status);
  }
  ~Reader() {
    int zero = 0, st = 0;
    fm1400(&fid_, &zero, &st);
  }
  int h() {
    std::int16_t v = 0;
    int one = 1;
    fm1107(&fid_, &one, &v, &status);
    return v;
  }
  int w() {
    int v = 0, one = 1;
    fm1104(&fid_, &one, &v, &status);
    return v;
  }
  std::string chars(int n) {
    std::string s(static_cast<std::size_t>(n), '\0');
    fm1100a(&fid_, &n, s.data(), &status);
    return s;
  }
  void seek(long position) {
    int pair[2] = {static_cast<int>(position >> 16), static_cast<int>(position & 0xFFFF)};
    fm1311(&fid_, pair, &status);
  }
  void skip(int n) { fm1307(&fid_, &n, &status); }
  long pos() {
    long hi = h();
    long lo = h();
    return (hi << 16) | (lo & 0xFFFF);
  }
  int status = 0;

 private:
  int fid_ = -1;
};

TEST(HwFileBuilder, LayoutReadsBackThroughTheHalfwordRoutines) {
  register_codes();
  TempDir dir;
  HwFileBuilder b;
  b.revision(9).chains(3);
  b.entity(8, 0).id(17).chain(2).record(kNameCode).text("BLOCK1");
  auto& e = b.entity(20, 1).id(18).chain(2).kind(3).words(4, 5, 6);
  e.record(kNumericCode).numbers({1, 2, 3, 4, 5}).numbers({-1});
  e.record(kStructCode).structured(9, {{"ABC", std::nullopt}}, {2.5});
  b.section(2, 0).i16(77);
  Reader r(b.write(dir.file("a.prt")));

  ASSERT_EQ(r.h(), 269);
  EXPECT_EQ(r.chars(4), "ZJII");
  r.skip(1);
  EXPECT_EQ(r.h(), 9);  // revision
  r.skip(3);
  EXPECT_EQ(r.pos(), b.section_position());
  r.skip(269 - 9);
  EXPECT_EQ(r.h(), 7);  // table 1: 2 * 3 + 1
  r.skip(1);
  EXPECT_EQ(r.h(), -1);  // chain 1 empty
  r.skip(1);
  long head = r.pos();
  EXPECT_EQ(head, b.entity_position(0));
  r.skip(2);
  EXPECT_EQ(r.h(), 2);  // table 2
  r.skip(2);

  EXPECT_EQ(r.h(), 14);
  long next = r.pos();
  EXPECT_EQ(next, b.entity_position(1));
  r.skip(2);
  EXPECT_EQ(r.h(), 1);   // e5 blocks
  EXPECT_EQ(r.h(), 17);  // e6 old id
  EXPECT_EQ(r.h(), 8);   // e7 type
  r.skip(7);
  EXPECT_EQ(r.h(), 1);   // item count
  EXPECT_EQ(r.w(), kNameCode);
  EXPECT_EQ(r.h(), 6);
  EXPECT_EQ(r.chars(6), "BLOCK1");

  r.seek(b.entity_position(1));
  EXPECT_EQ(r.h(), 14);
  EXPECT_EQ(r.h(), -1);  // last of its chain
  r.skip(13);
  EXPECT_EQ(r.h(), 2);   // two items
  EXPECT_EQ(r.w(), kNumericCode);
  r.skip(5);
  EXPECT_EQ(r.h(), -1);  // second item, then zero-filled
  r.skip(4);
  EXPECT_EQ(r.h(), 1);
  EXPECT_EQ(r.w(), kStructCode);
  EXPECT_EQ(r.h(), 9);   // leading integer
  EXPECT_EQ(r.h(), 3);
  EXPECT_EQ(r.chars(3), "ABC");
  double real = 0;
  std::int16_t q[4];
  for (auto& x : q) x = static_cast<std::int16_t>(r.h());
  std::memcpy(&real, q, 8);  // the local bytes of a double
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(r.h(), -1);  // end of the entity stream
  EXPECT_EQ(r.h(), 4);   // section header
  EXPECT_EQ(r.h(), 2);
  EXPECT_EQ(r.h(), 0);   // last section: links 0, 0
  EXPECT_EQ(r.h(), 0);
  EXPECT_EQ(r.h(), 0);   // flag
  EXPECT_EQ(r.h(), 77);
  EXPECT_EQ(r.h(), 0);   // trailer
  EXPECT_EQ(r.h(), 0);
  EXPECT_EQ(r.status, 0);
  r.h();
  EXPECT_EQ(r.status, FM_STATUS_EOF);
}

TEST(HwFileBuilder, BigEndianSwapsNumbersButNotCharacters) {
  register_codes();
  auto make = [](int rep) {
    HwFileBuilder b;
    b.rep(rep).revision(11);
    b.entity(8).chain(1).record(kNameCode).text("XY");
    return b.build();
  };
  std::vector<std::uint8_t> le = make(MACH_REP_LOCAL);
  std::vector<std::uint8_t> be = make(MACH_REP_BIG_ENDIAN);
  ASSERT_EQ(le.size(), be.size());
  const std::size_t data = 2 * FM_HEADER_HALFWORDS;
  EXPECT_EQ(le[data], be[data + 1]);        // L swapped
  EXPECT_EQ(le[data + 2], 'Z');             // characters in file order in both
  EXPECT_EQ(be[data + 2], 'Z');
  EXPECT_EQ(be[data + 2 * 14 + 1], MACH_REP_BIG_ENDIAN);  // machine word, big-endian
  EXPECT_EQ(le[le.size() - 8], 'X');        // the text before the end marker and trailer
  EXPECT_EQ(be[be.size() - 8], 'X');
}

TEST(HwFileBuilder, BrokenFiles) {
  register_codes();
  TempDir dir;
  HwFileBuilder cyclic;
  cyclic.entity(1).chain(1);
  cyclic.entity(2).chain(1).next(0);  // back to the first: a cycle
  cyclic.entity(3).next_at(0x7FFF, 0x7FFF).header_count(20).block_count(3);
  Reader r(cyclic.write(dir.file("bad.prt")));
  r.seek(cyclic.entity_position(1));
  r.h();
  EXPECT_EQ(r.pos(), cyclic.entity_position(0));
  r.seek(cyclic.entity_position(2));
  EXPECT_EQ(r.h(), 20);
  EXPECT_EQ(r.h(), 0x7FFF);
  r.skip(3);
  EXPECT_EQ(r.h(), 3);  // e5 says three blocks, none follows

  HwFileBuilder shorter;
  shorter.header_length(5).truncate(2 * FM_HEADER_HALFWORDS + 8);
  std::vector<std::uint8_t> bytes = shorter.build();
  EXPECT_EQ(bytes.size(), 2u * FM_HEADER_HALFWORDS + 8);
  EXPECT_EQ(bytes[2 * FM_HEADER_HALFWORDS], 5);
}

}  // namespace
