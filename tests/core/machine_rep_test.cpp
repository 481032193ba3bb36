// Foreign machine-representation conversion: part files and pattern files written
// big-endian (or with the old real format) are copied field by field into the local
// representation; the copy must equal the same file written locally.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "core/part_convert_rep.h"
#include "geometry/pre_v10_sections.h"
#include "varnel/core.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

using zjhost::testing::Fields;
using zjhost::testing::HwFileBuilder;
using zjhost::testing::Item;
using zjhost::testing::TempDir;

// Record codes of the fixtures, with their layouts.
constexpr int kStructured = 777001;  // structured: leading int, one text, 2 ints and a real (descriptor)
constexpr int kText = 777002;        // plain text
constexpr int kShorts = 777003;      // numeric, three 16-bit integers
constexpr int kWords = 777004;       // numeric, number type 3, four halfwords: two 32-bit values
constexpr int kReals = 777005;       // numeric, two reals
constexpr int kOneShort = 777006;    // numeric, one 16-bit integer
constexpr int kUnknownType = 777008; // numeric of number type 2
constexpr int kStructWords = 777009; // structured, number type 3: leading int, one text, two 32-bit values
constexpr int kPlot = CVP_PLOT_ITEM_CODE;
// register_codes gives this code the same layout as kOneShort, a single 16-bit integer, but
// fill_part writes 32-bit items such as 0x12345678 for it. The copy therefore has to go by the
// code here, not by the registered layout.
constexpr int kWordItem = 146016;
// The number sits above five low bits: 403 << 5 is 12896 and 394 << 5 is 12608.
// OldFeatureRecordCountsFollowTheCodeBits checks how the field counts are taken from such codes.
constexpr int kFeature403 = 403 << 5;
constexpr int kFeature394 = 394 << 5;

// Enters the fixture codes in the host's record table, so that the walk can look up how their
// items are built. Code 777007 is left out on purpose: fill_part uses it for a record whose code
// has no layout. A layout list must not be longer than CodeSpec's layout array, because std::copy
// checks no bounds.
void register_codes() {
  auto reg = [](int code, std::initializer_list<int> l) {
    zjhost::rm::CodeSpec spec;
    std::copy(l.begin(), l.end(), spec.layout);
    zjhost::rm::register_code(code, spec);
  };
  reg(kStructured, {1, 1, 1, 1, 3});
  zjhost::rm::set_item_descriptor(kStructured, {1, 1, 2, -1, 0});
  reg(kText, {0, 0, 0, 1, 0});
  reg(kShorts, {0, 0, 1, 0, 3});
  reg(kWords, {0, 0, 3, 0, 4});
  reg(kReals, {0, 0, 4, 0, 8});
  reg(kOneShort, {0, 0, 1, 0, 1});
  reg(kUnknownType, {0, 0, 2, 0, 2});
  reg(kStructWords, {1, 1, 3, 1, 4});  // its item descriptor comes from this layout
  reg(kPlot, {1, 0, 0, 0, 0});
  reg(kWordItem, {0, 0, 1, 0, 1});
  reg(kFeature403, {0, 0, 1, 0, 1});
  reg(kFeature394, {0, 0, 1, 0, 1});
  reg((516 << 5) | 31, {0, 0, 1, 0, 1});
}

// A structure int of a concept-model or expression section.
Fields& si(Fields& f, int revision, int v) {
  // The width changes between revisions 12 and 13: two bytes up to 12, four from 13 on. Both the
  // fixtures and the expected copies go through here, so counts, record codes and sizes change
  // width together.
  return varnel::pre_v10::structure_int_bytes(revision) == 2 ? f.i16(v) : f.i32(v);
}

// Builds a concept-model section as a run of one-byte tags with their data. Behind 'X' come
// records of three structure ints, the second being the record code and the third the data size in
// bytes; a -1 in place of the first ends the records, and 'E' ends the section.
Fields cm_section(int revision) {
  Fields f;
  f.byte('G');
  // Forty is the count that expected_global_count gives for a concept model. The "41 globals"
  // failure case shows that one more is refused.
  si(f, revision, 40);
  for (int g = 0; g < 40; ++g) f.i32(1000 + g);
  f.byte('T');
  si(f, revision, 3);
  f.byte('U');
  si(f, revision, 9);
  f.byte('F');
  si(f, revision, 5);
  // 258 is 0x0102, so its two low bytes differ. A value left in the wrong byte order comes out as
  // another number and cannot pass unnoticed.
  si(f, revision, 258);
  si(f, revision, -1);
  f.byte('?');  // an unknown tag is ignored
  f.byte('X');
  // A string.
  si(f, revision, 1);
  si(f, revision, 1);
  si(f, revision, 5);
  for (char c : std::string("HELLO")) f.byte(c);
  // A feature record: 78 words (73 at revisions 9 and 10, the rest copied as bytes).
  si(f, revision, 2);
  si(f, revision, 8);
  // 312 is 78 words of 4 bytes. The size is the same at all revisions, although at revisions 9 and
  // 10 the field table covers just the first 73 words, or 292 bytes.
  si(f, revision, 312);
  for (int w = 0; w < 78; ++w) {
    if (w >= 73 && (revision == 9 || revision == 10)) {
      // The last 20 bytes are written one at a time, so that they stand in the same order in the
      // foreign and the local file. Written as words, they would be encoded in the local order in
      // the expected file and would no longer match a plain byte copy.
      f.byte(w).byte(0).byte(0).byte(1);
    } else {
      f.i32(0x01020300 + w);
    }
  }
  // A transform of 160 bytes: 16 reals and the 8 words that fit.
  si(f, revision, 3);
  si(f, revision, 12);
  // 16 reals of 8 bytes make 128, and 8 words of 4 bytes make 32, together the 160 given here.
  si(f, revision, 160);
  for (int r = 0; r < 16; ++r) f.f64(0.5 + r);
  for (int w = 0; w < 8; ++w) f.i32(-w);
  // A hierarchy: 32 bytes of name, 4 words.
  si(f, revision, 4);
  si(f, revision, 13);
  si(f, revision, 48);
  // The name goes in byte by byte, as characters have no byte order to convert. With the four
  // words behind it the record is 32 + 16 = 48 bytes.
  for (int b = 0; b < 32; ++b) f.byte(b < 4 ? 'N' : 0);
  for (int w = 0; w < 4; ++w) f.i32(70000 + w);
  // A face reference whose size exceeds its fields: the remainder is copied as bytes.
  si(f, revision, 5);
  si(f, revision, 9);
  si(f, revision, 27);
  // Six words take 24 of the 27 bytes given as the size. The 3 bytes that remain belong to no
  // field and must still reach the copy, or the next record would be read from the wrong place.
  for (int w = 0; w < 6; ++w) f.i32(w * 65536 + 1);
  f.byte(1).byte(2).byte(3);
  si(f, revision, -1);
  f.byte('E');
  return f;
}

// Builds an expression section with the same tags and record heads as cm_section. Its two records
// have the same code and size and differ in the fourth word, which decides whether the 8 bytes
// behind it are two words or one real.
Fields ess_section(int revision) {
  Fields f;
  f.byte('G');
  // This is the boundary that expected_global_count keeps: 6 globals at revision 10, 7 at revision
  // 11.
  const int globals = revision <= 10 ? 6 : 7;
  si(f, revision, globals);
  for (int g = 0; g < globals; ++g) f.i32(g * 3);
  f.byte('X');
  // An expression whose value type is 0: an integer value and one more word.
  si(f, revision, 11);
  si(f, revision, 4);
  si(f, revision, 40);
  // Ten words fill the 40 bytes. The fourth, 0, is the value type, so 123456 and 77 are converted
  // as two separate words.
  f.i32(5).i32(0).i32(1).i32(0).i32(123456).i32(77).i32(1).i32(2).i32(3).i32(4);
  // An expression whose value type is 1: a real value.
  si(f, revision, 12);
  si(f, revision, 4);
  si(f, revision, 40);
  // The real takes the place of two words: 4 words, 8 bytes and 4 words are again 40 bytes.
  // Converting it as two words would swap the bytes within its halves but leave the halves in the
  // wrong order.
  f.i32(0).i32(0).i32(1).i32(1).f64(2.75).i32(1).i32(2).i32(3).i32(4);
  si(f, revision, -1);
  f.byte('E');
  return f;
}

// Pattern data: two record lists, the point data (revision 11 on), the header and,
// for a pattern value of 4 or more, the name list.
Fields pattern_data(int revision, int value) {
  Fields f;
  // List 1: a record of type 2 (16 bytes) and one of type 5 with two points (50 bytes).
  f.i32(16 + 1 + 40 + 2 + 2 * 11);
  // The type byte, three bytes and three 4-byte reals make 16 bytes. The type 5 record behind it
  // takes 1 + 40 + 2 + 2 * 11 = 65, which gives the 81 written in front of the list.
  f.byte(2).byte(1).byte(2).byte(3).f32(1.5f).f32(2.5f).f32(-3.5f);
  f.byte(5);
  for (int i = 0; i < 10; ++i) f.f32(0.25f * i);
  // The halfword counts the points that follow, each of three bytes and two reals, 11 bytes in
  // all. A negative count here is what PatternListsOfSizeZeroAndAbsurdCounts uses as bad data.
  f.i16(2);
  for (int p = 0; p < 2; ++p) f.byte(7).byte(8).byte(9).f32(1.0f).f32(-1.0f);
  // List 2: empty.
  f.i32(0);
  // The halfword counts points of three 8-byte reals. pattern_with writes 0 here and then no reals
  // at all, but the count itself must be present from revision 11 on.
  if (revision >= 11) {
    f.i16(1);
    f.f64(1.0).f64(2.0).f64(3.0);
  }
  f.i32(42);
  for (int d = 0; d < 18; ++d) f.f64(d * 0.125);
  f.i16(17);
  // A count of 2 comes first, then one word for each name, then the names of 132 characters: 4 + 8
  // + 264 bytes. The value is not part of these bytes, so whoever reads the data has to be told
  // it.
  if (value >= 4) {
    f.i32(2).i32(100).i32(200);
    f.chars(std::string(132, 'A'));
    f.chars(std::string(132, 'B'));
  }
  return f;
}

// A part file with every kind of record block, and its sections from revision 8 on.
void fill_part(HwFileBuilder& b, int revision, int rep) {
  // Writes the same content for whichever representation is asked for. Calling it once with a
  // foreign and once with the local representation therefore gives an input and the file its copy
  // must equal. The order of entities, blocks and sections matters, as the failure cases reach
  // them by index.
  b.rep(rep).revision(revision).chains(3);
  auto& e1 = b.entity(8, 0).id(17).chain(1);
  e1.record(kText).text("BLOCK1");
  e1.record(kShorts).numbers({1, -2, 300}).numbers({4, 5, 6});
  // 70000 does not fit in 16 bits, so both halfwords of the value are in use. Converting the block
  // as four separate halfwords would leave them in the wrong order.
  e1.record(kWords).numbers({70000, -70000});
  e1.record(kReals).numbers({1.25, -2.5e10});
  e1.record(777007).numbers({123456});  // a code without a layout: one 32-bit integer
  auto& s = e1.record(kStructured);
  s.raw(Fields().i16(7).text("ABC").i16(1).i16(2).f64(3.5));
  // The halfword -1 stands where the text would begin and no characters follow it. The numbers 8,
  // 9 and -0.5 come directly behind.
  s.raw(Fields().i16(-7).i16(-1).i16(8).i16(9).f64(-0.5));  // a missing text
  e1.record(kStructWords).raw(Fields().i16(3).text("WORDS").i32(70000).i32(-70000));
  // The item is 5 reals, a halfword and 172 characters, 40 + 2 + 172 = 214 bytes. The layout
  // registered for the code tells none of this.
  Fields plot;
  for (int r = 0; r < 5; ++r) plot.f64(r * 1.5);
  plot.i16(12).chars(std::string(172, 'p'));
  e1.record(kPlot).raw(plot);
  e1.record(kWordItem).raw(Fields().i32(0x12345678)).raw(Fields().i32(-5));
  // 11 reals, one word, 11 halfwords and 20 characters. cvp_record_field_counts gives 11, 1, 11
  // and 10 for this code, the characters being counted as ten halfwords.
  Fields f403;
  for (int r = 0; r < 11; ++r) f403.f64(r + 0.5);
  f403.i32(99);
  for (int i = 0; i < 11; ++i) f403.i16(i * 257);
  f403.chars("twenty characters...");
  e1.record(kFeature403).raw(f403);
  // 18 reals, 20 halfwords and 4 words, matching the counts 18, 20, 4 and 0. Here the second count
  // is of halfwords and the third of words, the other way round from code 403, so the counts mean
  // nothing without the layout class.
  Fields f394;
  for (int r = 0; r < 18; ++r) f394.f64(-r);
  for (int i = 0; i < 20; ++i) f394.i16(i * 513);
  for (int w = 0; w < 4; ++w) f394.i32(w * 65539);
  e1.record(kFeature394).raw(f394);

  // Characters kept in integer records.
  auto& e2 = b.entity(53, 34).id(18).chain(2);
  // The first 5 items are numbers and items 6 to 25 hold two characters each, under a code whose
  // layout says 16-bit integer. Swapping the bytes of a character item would turn "Zx" into "xZ",
  // so the copy has to know where the characters begin.
  auto& chars = e2.record(kOneShort);
  for (int i = 1; i <= 25; ++i) {
    if (i >= 6) {
      chars.raw(Fields().chars("Zx"));
    } else {
      // 258 is 0x0102, so item 1 has the bytes 1 and 2, and item 3 has 3 and 6. The two bytes
      // differ in each number, which makes a missing swap visible.
      chars.numbers({static_cast<double>(i * 258)});
    }
  }
  // With 95 items in the block, items 21 to 95 are characters. Compare the next entity, which has
  // the same type and one item fewer.
  auto& e3 = b.entity(131, 0).id(19).chain(1);
  auto& chars95 = e3.record(kOneShort);
  for (int i = 1; i <= 95; ++i) {
    if (i >= 21) {
      chars95.raw(Fields().chars("Qr"));
    } else {
      chars95.numbers({static_cast<double>(i * 258)});
    }
  }
  // The same entity type and record code with 94 items: here all of them are numbers and have to
  // be swapped. The two entities together pin down that the item count decides, and not the entity
  // type alone.
  auto& e4 = b.entity(131, 0).id(20).chain(3);
  auto& numbers94 = e4.record(kOneShort);
  for (int i = 1; i <= 94; ++i) numbers94.numbers({static_cast<double>(i * 258)});
  e4.record(kText).text("BLOCK2");

  // A revision 7 file ends its content with the entities. From revision 8 on come sections with
  // data of various kinds, an empty pattern section and section 77, which has no data. The failure
  // cases take the concept-model section by its index, 2, so new sections belong behind it.
  if (revision >= 8) {
    b.section(2, 0, {9, 10}).i16(0x0102);
    b.section(2, 1).i32(3).i32(2).chars("ABCDE");
    b.section(3).append(cm_section(revision));
    b.section(4).append(ess_section(revision));
    b.section(5, 1).append(pattern_data(revision, 0));
    b.section(5, 0);
    b.section(77);
  }
}

// Registers the record codes before each test and gives the test a directory of its own. The tests
// build a foreign file, open it with open_stream, let PART_convert_zj_partfile put the copy in the
// stream's place, and compare bytes through the two forms of data_of.
class MachineRep : public ::testing::Test {
 protected:
  void SetUp() override { register_codes(); }

  // Opens a file onto a new stream as the host's part-file open does.
  Orv::Part::PartFileStream* open_stream(const std::string& path) {
    // Opens the file, passes its file-manager header with fm1430 and then hands the file to the
    // stream. The checks are EXPECT and not ASSERT because ASSERT cannot be used in a function
    // that returns a value. The caller frees the stream with PART_free_stream.
    Orv::Part::PartFileStream* stream = PART_create_stream();
    int fid = -1;
    EXPECT_EQ(CFI_open_file(path.c_str(), FM_MODE_READ, FM_PART_FILE_TYPE, 1, &fid), 0);
    int words = FM_HEADER_HALFWORDS;
    int st = 0;
    fm1430(&fid, &words, &st);
    EXPECT_EQ(st, 0);
    stream->SetCfiStream(fid);
    return stream;
  }

  // The data of an open file behind its file-manager header, read through the host.
  static std::vector<std::uint8_t> data_of(int fid) {
    // Rewinds, reads byte by byte until the status is no longer 0, and rewinds again so that the
    // file can be read once more. The last status must be end of file: any other error would give
    // a short result that looks like a real difference.
    std::vector<std::uint8_t> out;
    int st = 0;
    fm1320(&fid, &st);
    while (st == 0) {
      char c = 0;
      fm1103(&fid, &c, &st);
      if (st == 0) out.push_back(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(st, FM_STATUS_EOF);
    fm1320(&fid, &st);
    return out;
  }

  // Gives the bytes a builder would write, without the file-manager header. FM_HEADER_HALFWORDS
  // counts halfwords, hence the factor 2. Both forms of data_of leave that header out, so
  // comparing them says nothing about it.
  static std::vector<std::uint8_t> data_of(HwFileBuilder& b) {
    std::vector<std::uint8_t> bytes = b.build();
    return std::vector<std::uint8_t>(bytes.begin() + 2 * FM_HEADER_HALFWORDS, bytes.end());
  }

  static void expect_representations(int source, int dest) {
    int s = 0;
    int d = 0;
    mach_ftn_get_source(&s);
    mach_ftn_get_dest(&d);
    EXPECT_EQ(s, source);
    EXPECT_EQ(d, dest);
  }

  TempDir dir_;
};

// ---------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------
struct RoundTrip {
  // One case: the revision decides which sections and field widths the file has, and the
  // representation decides how the foreign file is encoded.
  int revision;
  int rep;
};

class MachineRepRoundTrip : public MachineRep, public ::testing::WithParamInterface<RoundTrip> {};

// Converts a foreign file in place of the stream's own and compares the result with the same
// content written locally. It also checks the bookkeeping: the input closed, the copy open in its
// place, one reference on the stream, and both global representations back at local.
TEST_P(MachineRepRoundTrip, CopyEqualsTheFileWrittenLocally) {
  const RoundTrip p = GetParam();
  HwFileBuilder foreign;
  fill_part(foreign, p.revision, p.rep);
  // From revision 11 on, the expected file carries MACH_REP_LOCAL + 64 in header word 14, whatever
  // the input had there. The 99 makes sure that the input's own value differs from what the test
  // expects.
  if (p.revision >= 11) foreign.header_word(14, 99);  // whatever the writer put there
  HwFileBuilder local;
  fill_part(local, p.revision, MACH_REP_LOCAL);
  if (p.revision >= 11) local.header_word(14, MACH_REP_LOCAL + 64);

  Orv::Part::PartFileStream* stream = open_stream(foreign.write(dir_.file("foreign.prt")));
  const int input = stream->CfiStream();
  // Counted with the foreign file already open. One file is closed and one opened, so the count
  // must be the same afterwards; a higher one would mean that the input was left open.
  const int open_before = zjhost::files::open_file_count();
  ASSERT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, p.rep), 0);

  EXPECT_FALSE(zjhost::files::is_open(input));  // the foreign file is given up
  EXPECT_EQ(zjhost::files::open_file_count(), open_before);  // one closed, the copy open
  ASSERT_TRUE(zjhost::files::is_open(stream->CfiStream()));
  EXPECT_EQ(stream->References(), 1);
  EXPECT_EQ(data_of(stream->CfiStream()), data_of(local));
  expect_representations(MACH_REP_LOCAL, MACH_REP_LOCAL);
  PART_free_stream(stream);
}

// The revisions lie on both sides of the format changes: 7 has no sections, 9 and 10 have the
// 73-word feature record and 6 expression globals, 11 adds the seventh global and the point data,
// and 13 widens the structure ints from two bytes to four.
INSTANTIATE_TEST_SUITE_P(Revisions, MachineRepRoundTrip,
                         ::testing::Values(RoundTrip{7, MACH_REP_BIG_ENDIAN}, RoundTrip{9, MACH_REP_BIG_ENDIAN},
                                           RoundTrip{10, MACH_REP_FOREIGN}, RoundTrip{11, MACH_REP_BIG_ENDIAN},
                                           RoundTrip{12, MACH_REP_FOREIGN}, RoundTrip{13, MACH_REP_BIG_ENDIAN},
                                           RoundTrip{16, MACH_REP_FOREIGN}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           // Gives names such as V7_BigEndian or V10_Foreign. The names must be
                           // unique within the suite, so a second case with the same revision and
                           // representation would need more in its name.
                           const int rep = info.param.rep;
                           return "V" + std::to_string(info.param.revision) +
                                  (rep == MACH_REP_BIG_ENDIAN ? "_BigEndian"
                                   : rep == MACH_REP_FOREIGN  ? "_Foreign"
                                                              : "_Rep" + std::to_string(rep));
                         });

// The length marks the end of the text, as no terminating null is copied. The text must fit in
// FSPEC's array, since memcpy does not check.
FSPEC fspec(const std::string& text) {
  FSPEC f;
  f.length = static_cast<int>(text.size());
  std::memcpy(f.text, text.data(), text.size());
  return f;
}

// Looks for a text record of code kText with the given name in one entity chain of a part file,
// and returns the status: 1 when found, 0 when not. The start value -99 is neither, so a call that
// sets no status fails the test.
int search(const std::string& path, int chain, const std::string& name) {
  FSPEC file = fspec(path);
  FSPEC wanted = fspec(name);
  int code = kText;
  int status = -99;
  f0009_16bit(&file, &wanted, &code, &chain, &status);
  return status;
}

// Searches the local file and the converted copy with the same queries and expects the same
// answers. Revisions 7 and 11 cover a file without sections and one with them.
TEST_F(MachineRep, NamedObjectSearchFindsTheSameObjectsInTheCopy) {
  for (int revision : {7, 11}) {
    SCOPED_TRACE(revision);
    HwFileBuilder foreign;
    fill_part(foreign, revision, MACH_REP_BIG_ENDIAN);
    HwFileBuilder local;
    fill_part(local, revision, MACH_REP_LOCAL);
    if (revision >= 11) local.header_word(14, MACH_REP_LOCAL + 64);
    const std::string original = local.write(dir_.file("local" + std::to_string(revision) + ".prt"));
    Orv::Part::PartFileStream* stream = open_stream(foreign.write(dir_.file("be" + std::to_string(revision) + ".prt")));
    ASSERT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_BIG_ENDIAN), 0);
    // The search opens a file by its name, so the copy's name is taken from the stream while it
    // still holds the copy.
    const std::string copy = zjhost::files::file_name(stream->CfiStream());
    // The stream's first read puts what was written on the disk for a second open.
    EXPECT_EQ(data_of(stream->CfiStream()), data_of(local));
    struct Query {
      int chain;
      const char* name;
      int found;
    };
    // BLOCK1 belongs to an entity on chain 1 and BLOCK2 to one on chain 3. The misses are a name
    // on another chain, the beginning of a name ("BLOCK"), and chain 4 in a file of three chains.
    for (const Query& q : {Query{1, "BLOCK1", 1}, Query{1, "BLOCK2", 0}, Query{3, "BLOCK2", 1}, Query{2, "BLOCK1", 0},
                           Query{1, "BLOCK", 0}, Query{4, "BLOCK1", 0}}) {
      SCOPED_TRACE(std::to_string(q.chain) + " " + q.name);
      EXPECT_EQ(search(original, q.chain, q.name), q.found);
      EXPECT_EQ(search(copy, q.chain, q.name), q.found);
    }
    PART_free_stream(stream);
  }
}

// With the source already local, the call returns 0 and the stream keeps the very same open file.
TEST_F(MachineRep, LocalFileIsLeftAlone) {
  HwFileBuilder b;
  fill_part(b, 11, MACH_REP_LOCAL);
  Orv::Part::PartFileStream* stream = open_stream(b.write(dir_.file("local.prt")));
  const int fid = stream->CfiStream();
  // Watching begins after open_stream, which itself calls CFI_open_file. Started earlier, the
  // journal would hold that call and the count of 0 below would fail.
  zjhost::journal().watch_all(true);
  EXPECT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_LOCAL), 0);
  EXPECT_EQ(stream->CfiStream(), fid);
  EXPECT_TRUE(zjhost::files::is_open(fid));
  EXPECT_EQ(zjhost::journal().count("PART_abort_part_file"), 0u);
  EXPECT_EQ(zjhost::journal().count("CFI_open_file"), 0u);
  PART_free_stream(stream);
}

// The same comparison for pattern files. Value 1 has no name list and value 4 has one; revisions 9
// and 11 differ in the point data and in header word 14.
TEST_F(MachineRep, PatternFileCopyEqualsTheLocalOne) {
  for (int revision : {9, 11}) {
    for (int value : {1, 4}) {
      SCOPED_TRACE("revision " + std::to_string(revision) + ", value " + std::to_string(value));
      HwFileBuilder foreign;
      foreign.rep(MACH_REP_BIG_ENDIAN).revision(revision).trailer(3, 4);
      foreign.pattern(value).append(pattern_data(revision, value));  // an odd number of bytes: padded
      HwFileBuilder local;
      local.rep(MACH_REP_LOCAL).revision(revision).trailer(3, 4);
      local.pattern(value).append(pattern_data(revision, value));
      if (revision >= 11) {
        foreign.header_word(14, MACH_REP_BIG_ENDIAN);
        local.header_word(14, MACH_REP_LOCAL + 64);
      }
      // Cleared before each conversion, so that the 1 expected below must come from this
      // conversion and not from the one before.
      zjhost::block("patern")->set_int(CVP_PATERN_FLAG_OFFSET, 0);
      Orv::Part::PartFileStream* stream = open_stream(foreign.write(dir_.file("p.pat")));
      ASSERT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, true, MACH_REP_BIG_ENDIAN), 0);
      EXPECT_EQ(data_of(stream->CfiStream()), data_of(local));
      EXPECT_EQ(zjhost::block("patern")->get_int(CVP_PATERN_FLAG_OFFSET), 1);
      PART_free_stream(stream);
    }
  }
}

TEST_F(MachineRep, CorruptedPatternDataEndsAPatternFileButFailsAPartFile) {
  Fields corrupted;
  // A list size of 20, then a record of type 0, which is not a valid type. The size promises more
  // bytes than follow, so the list cannot simply be taken as finished.
  corrupted.i32(20).byte(0).byte(1).byte(2);
  HwFileBuilder pattern;
  pattern.rep(MACH_REP_BIG_ENDIAN).pattern(2).append(corrupted);
  Orv::Part::PartFileStream* stream = open_stream(pattern.write(dir_.file("p.pat")));
  EXPECT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, true, MACH_REP_BIG_ENDIAN), 0);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "Corrupted pattern data with type 0");
  PART_free_stream(stream);

  // Inside a part file the walk would go on in the middle of the pattern data.
  HwFileBuilder part;
  // The same bytes as above, now with another section behind them. Since nothing tells where the
  // bad list ends, the start of that section cannot be found, and the copy has to fail instead of
  // ending early with status 0.
  part.rep(MACH_REP_BIG_ENDIAN).revision(11);
  part.entity(8).record(kShorts).numbers({1, 2, 3});
  part.section(5, 1).append(corrupted);
  part.section(2, 0).i16(1);
  stream = open_stream(part.write(dir_.file("c.prt")));
  EXPECT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_BIG_ENDIAN), CVP_FAILED);
  PART_free_stream(stream);
}

// ---------------------------------------------------------------------------
// Failures: -38 (or the temporary-file status), the representations restored, the
// stream detached, no file left open.
// ---------------------------------------------------------------------------
struct Failure {
  // A case spoils the file through build, or makes a host call fail through inject; the one not
  // used is nullptr. The text in what also becomes the test's name.
  const char* what;
  std::function<void(HwFileBuilder&)> build;
  std::function<void()> inject;
  int expected;
};

class MachineRepFailure : public MachineRep, public ::testing::WithParamInterface<Failure> {};

// Checks that a failed conversion returns its status and cleans up: the input closed, no copy left
// open, the stream without a file but still with one reference, and the caller's representations
// back in place.
TEST_P(MachineRepFailure, ReturnsTheStatusWithEverythingRestored) {
  const Failure& f = GetParam();
  HwFileBuilder b;
  fill_part(b, 11, MACH_REP_BIG_ENDIAN);
  if (f.build) f.build(b);
  Orv::Part::PartFileStream* stream = open_stream(b.write(dir_.file("bad.prt")));
  // Neither value is the local representation. Code that set both to local at the end, without
  // putting back what it found, would fail the check below.
  int source = MACH_REP_FOREIGN;
  int dest = MACH_REP_BIG_ENDIAN;
  mach_ftn_set_source(&source);
  mach_ftn_set_dest(&dest);
  const int open_before = zjhost::files::open_file_count();
  // Armed after open_stream, because the helper calls CFI_open_file too and would otherwise take
  // the failure meant for the conversion.
  if (f.inject) f.inject();
  EXPECT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_BIG_ENDIAN), f.expected);
  EXPECT_EQ(stream->CfiStream(), -1);
  EXPECT_EQ(stream->References(), 1);
  // One less than before: the input was among the open files and is now closed. An unchanged count
  // would mean that the input or a half-written copy is still open.
  EXPECT_EQ(zjhost::files::open_file_count(), open_before - 1);  // input closed, no copy left
  expect_representations(MACH_REP_FOREIGN, MACH_REP_BIG_ENDIAN);
  PART_free_stream(stream);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineRepFailure,
    ::testing::Values(
        Failure{"field copy fails", nullptr, [] { zjhost::faults().status("cvp503", FM_STATUS_IO, 3); }, CVP_FAILED},
        Failure{"truncated entity", [](HwFileBuilder& b) { b.truncate(2 * FM_HEADER_HALFWORDS + 700); }, nullptr,
                CVP_FAILED},
        Failure{"entity count 15", [](HwFileBuilder& b) { b.entity_at(1).header_count(15); }, nullptr, CVP_FAILED},
        // 0xFFFE, an item count without sign: more items than the file holds.
        Failure{"item count past the end",
                [](HwFileBuilder& b) { b.entity_at(0).blocks[1].item_count(-2); }, nullptr, CVP_FAILED},
        Failure{"unknown number type",
                [](HwFileBuilder& b) { b.entity_at(0).record(kUnknownType).numbers({1}); }, nullptr, CVP_FAILED},
        Failure{"bad header length", [](HwFileBuilder& b) { b.header_length(100); }, nullptr, CVP_FAILED},
        Failure{"X record code 16",
                [](HwFileBuilder& b) {
                  // Index 2 is the concept-model section, the third that fill_part adds. The new
                  // data is one record with code 16, for which x_record_layout has no entry. Its
                  // counts are 16-bit because the file is of revision 11.
                  Fields& cm = b.section_at(2).data;
                  cm = Fields();
                  cm.byte('X').i16(1).i16(16).i16(4).i32(0).byte('E');
                },
                nullptr, CVP_FAILED},
        Failure{"41 globals",
                [](HwFileBuilder& b) {
                  // One global more than the 40 a concept model has. The count and the data agree
                  // with each other, so it is the count itself that gets refused.
                  Fields& cm = b.section_at(2).data;
                  cm = Fields();
                  cm.byte('G').i16(41);
                  for (int g = 0; g < 41; ++g) cm.i32(g);
                  cm.byte('E');
                },
                nullptr, CVP_FAILED},
        Failure{"temporary name", nullptr,
                [] { zjhost::faults().status("CFI_create_unique_filename", CFI_ERR_NAME); }, -5},
        Failure{"temporary open", nullptr, [] { zjhost::faults().status("CFI_open_file", CFI_ERR_EXISTS); }, -4},
        Failure{"rewind of the copy", nullptr, [] { zjhost::faults().status("fm1320", FM_STATUS_IO, 2); },
                FM_STATUS_IO}),
    [](const ::testing::TestParamInfo<Failure>& info) {
      // Test names may hold letters, digits and underscores, so "41 globals" becomes "41_globals".
      // Two cases whose texts differ just in punctuation would end up with the same name.
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Here the failure is an exception thrown by a host call, not a status. It must reach the caller,
// and the cleanup has to happen on the way out. The test sets no representations of its own before
// the call, so local is what must be found afterwards.
TEST_F(MachineRep, HostErrorInsideTheCopyLeavesNothingBehind) {
  HwFileBuilder b;
  fill_part(b, 11, MACH_REP_BIG_ENDIAN);
  Orv::Part::PartFileStream* stream = open_stream(b.write(dir_.file("e.prt")));
  const int open_before = zjhost::files::open_file_count();
  zjhost::faults().raise("rm507", 123456, 2);
  EXPECT_THROW(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_BIG_ENDIAN),
               Orv::Error::Exception);
  EXPECT_EQ(stream->CfiStream(), -1);
  EXPECT_EQ(zjhost::files::open_file_count(), open_before - 1);
  expect_representations(MACH_REP_LOCAL, MACH_REP_LOCAL);
  PART_free_stream(stream);
}

// Neither file has a trailer. The conversion must return 0 and must not add one, as the data is
// compared with a local file that lacks it as well.
TEST_F(MachineRep, TrailerCutShortIsAccepted) {
  HwFileBuilder foreign;
  fill_part(foreign, 9, MACH_REP_BIG_ENDIAN);
  foreign.no_trailer();
  HwFileBuilder local;
  fill_part(local, 9, MACH_REP_LOCAL);
  local.no_trailer();
  Orv::Part::PartFileStream* stream = open_stream(foreign.write(dir_.file("t.prt")));
  ASSERT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_BIG_ENDIAN), 0);
  EXPECT_EQ(data_of(stream->CfiStream()), data_of(local));
  PART_free_stream(stream);
}

// An item count is a halfword without sign: blocks of 32,768 items and more copy as
// the reader of the local representation reads them.
TEST_F(MachineRep, BlocksOf32768ItemsAndMoreCopy) {
  // 32767 is the largest count that fits a signed halfword, 32768 the first that would turn
  // negative, and 65535 the largest a halfword can hold.
  for (int items : {32767, 32768, 65535}) {
    SCOPED_TRACE(items);
    auto fill = [items](HwFileBuilder& b, int rep) {
      b.rep(rep).revision(9).chains(1);
      auto& block = b.entity(8, 0).id(17).chain(1).record(kOneShort);
      // The remainder keeps the values within a signed 16-bit integer: the last item of the
      // largest block, i = 65534, becomes 5534.
      for (int i = 0; i < items; ++i) block.numbers({static_cast<double>(i % 30000)});
    };
    HwFileBuilder foreign;
    fill(foreign, MACH_REP_BIG_ENDIAN);
    HwFileBuilder local;
    fill(local, MACH_REP_LOCAL);
    Orv::Part::PartFileStream* stream = open_stream(foreign.write(dir_.file("many.prt")));
    ASSERT_EQ(PART_convert_zj_partfile(stream, FM_PART_FILE_TYPE, false, MACH_REP_BIG_ENDIAN), 0);
    EXPECT_EQ(data_of(stream->CfiStream()), data_of(local));
    PART_free_stream(stream);
  }
}

// ---------------------------------------------------------------------------
// Record layouts of their own
// ---------------------------------------------------------------------------
// Copies fields from a file written in a representation to a local one, as the walk does.
class FieldCopy : public MachineRep {
 protected:
  // Writes the bare fields to a file without any header, opens it together with an empty output
  // file, and puts both file numbers and the representations where the copy routines look for
  // them. Call it before each copy. Its ASSERTs leave this function but not the test that called
  // it.
  void start(const Fields& input, int rep, int revision) {
    zjhost::testing::write_file(dir_.file("in"), input.encode(rep));
    int mode = FM_MODE_READ;
    int type = FM_PART_FILE_TYPE;
    fm1000(dir_.file("in").c_str(), &mode, &type, &in_);
    mode = FM_MODE_CREATE;
    fm1000(dir_.file("out").c_str(), &mode, &type, &out_);
    ASSERT_GT(in_, 0);
    ASSERT_GT(out_, 0);
    zjhost::GlobalBlock* cvp1 = zjhost::block("cvp1");
    // The copy routines get no file numbers as arguments. They take the input from the first int
    // of cvp1 and the output from the second.
    cvp1->set_int(0, in_);
    cvp1->set_int(sizeof(int), out_);
    mach_ftn_set_source(&rep);
    int local = MACH_REP_LOCAL;
    mach_ftn_set_dest(&local);
    int conversion = 0;
    mach_ftn_set_conversion(&conversion);
    mach_ftn_set_revision(&revision);
  }
  // Gives up both files before reading the output back from the disk, so consumed() has to be
  // called first. Tests that expect a failure call it as well, just to let go of the files before
  // the next start() uses the same names.
  std::vector<std::uint8_t> output() {
    int st = 0;
    int mode = 0;
    fm1400(&out_, &mode, &st);
    fm1400(&in_, &mode, &st);
    return zjhost::testing::read_file(dir_.file("out"));
  }
  // Whether the input was consumed to its end.
  bool consumed() {
    // Tries to read one byte more, which must give end of file. If there is a byte left, it is
    // taken from the input, so this is a check for after the copy.
    char c = 0;
    int st = 0;
    fm1103(&in_, &c, &st);
    return st == FM_STATUS_EOF;
  }
  int in_ = -1;
  int out_ = -1;
};

// Checks the layout class and the four field counts that cvp_record_field_counts works out from
// the code number alone. Code 17, whose bits above the low five are 0, has no such layout and
// gives zeros throughout.
TEST_F(FieldCopy, OldFeatureRecordCountsFollowTheCodeBits) {
  struct Case {
    int code;
    int layout_class, c1, c2, c3, c4;
  };
  for (const Case& c : {Case{kFeature403, 2, 11, 1, 11, 10}, Case{kFeature394, 12, 18, 20, 4, 0},
                        Case{(516 << 5) | 31, 9, 90, 0, 90, 20}, Case{17, 0, 0, 0, 0, 0}}) {
    // Set to -1 so that the zeros expected for code 17 must really be written by the call.
    int c1 = -1, c2 = -1, c3 = -1, c4 = -1, cls = -1;
    cvp_record_field_counts(&c.code, &c1, &c2, &c3, &c4, &cls);
    EXPECT_EQ(cls, c.layout_class) << c.code;
    EXPECT_EQ(c1, c.c1) << c.code;
    EXPECT_EQ(c2, c.c2) << c.code;
    EXPECT_EQ(c3, c.c3) << c.code;
    EXPECT_EQ(c4, c.c4) << c.code;
  }
  // A layout with the leading-integer flag has no old feature item.
  const int flagged = (403 << 5) | 1;
  // 403 << 5 | 1 is 12897, one more than kFeature403, and gives no counts; the item copy then
  // answers CVP_NO_LAYOUT. Low bits alone do not rule a code out, since 516 << 5 | 31 has its
  // counts above.
  int c1 = -1, c2 = -1, c3 = -1, c4 = -1, cls = -1;
  cvp_record_field_counts(&flagged, &c1, &c2, &c3, &c4, &cls);
  EXPECT_EQ(c1 + c2 + c3 + c4, 0);
  int st = 0;
  cvp_convert_old_feature_item(&flagged, &st);
  EXPECT_EQ(st, CVP_NO_LAYOUT);
}

// Runs one expression record through the section copy with value types 0, 1 and 2. Type 0 takes
// two words, type 1 one real, and type 2 has no form at all and ends with CVP_NO_VARIANT.
TEST_F(FieldCopy, ExpressionValueFieldFollowsTheValueType) {
  for (int vtype : {0, 1, 2}) {
    SCOPED_TRACE(vtype);
    Fields in;
    in.byte('X').i16(1).i16(4).i16(40).i32(3).i32(0).i32(0).i32(vtype);
    if (vtype == 1) {
      in.f64(-1.5);
    } else {
      // 65541 is 0x00010005, so the value has something in both halfwords, and it must be swapped
      // as a word of its own, apart from the 6 behind it.
      in.i32(65541).i32(6);
    }
    in.i32(1).i32(2).i32(3).i32(4).i16(-1).byte('E');
    start(in, MACH_REP_BIG_ENDIAN, 12);
    const int section = varnel::pre_v10::kSectionExpressions;
    int st = 0;
    cvp_convert_cm_ess_section(&section, &st);
    if (vtype == 2) {
      EXPECT_EQ(st, CVP_NO_VARIANT);
      output();
      continue;
    }
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(consumed());
    EXPECT_EQ(output(), in.encode(MACH_REP_LOCAL));
  }
}

// Copies whole sections on their own. Revisions 12 and 13 stand on either side of the change from
// 2-byte to 4-byte structure ints, and 9 and 10 use the shorter feature record and the 6 globals.
TEST_F(FieldCopy, SectionsByRevision) {
  struct Case {
    int revision;
    int section;
  };
  for (const Case& c : {Case{9, 3}, Case{10, 4}, Case{12, 3}, Case{13, 3}, Case{13, 4}, Case{14, 4}}) {
    SCOPED_TRACE("revision " + std::to_string(c.revision) + " section " + std::to_string(c.section));
    Fields in = c.section == 3 ? cm_section(c.revision) : ess_section(c.revision);
    start(in, MACH_REP_FOREIGN, c.revision);
    // A start value other than 0, so that success has to be reported by the call itself.
    int st = -5;
    cvp_convert_cm_ess_section(&c.section, &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(consumed());
    EXPECT_EQ(output(), in.encode(MACH_REP_LOCAL));
  }
  // The feature record's field count by revision.
  cvp_alloc_field_type_table();
  // Slot CVP_FIELD_COUNTS + 8 holds the field count of record code 8, the feature record. Both
  // fill functions write the same table, so the one called last decides; this order leaves it with
  // 78.
  cvp_fill_field_types_v9();
  EXPECT_EQ(cvp_alloc_field_type_table()[CVP_FIELD_COUNTS + 8], 73);
  cvp_fill_field_types();
  EXPECT_EQ(cvp_alloc_field_type_table()[CVP_FIELD_COUNTS + 8], 78);
}

// Pattern record lists: each case is one record list 1 (its records), with list 2 empty.
struct PatternCase {
  const char* what;
  int revision;
  std::function<void(Fields&)> records;
  int wide_counts = 0;  // CW counts: two bytes in the file, counted as four
};

// Wraps list 1 in the least that makes complete pattern data: an empty list 2, no points from
// revision 11 on, and the header. The size is a parameter because it need not equal the bytes of
// the records.
Fields pattern_with(int revision, const Fields& records, long long size) {
  Fields f;
  f.i32(static_cast<std::int32_t>(size)).append(records).i32(0);
  if (revision >= 11) f.i16(0);
  f.i32(1);
  for (int d = 0; d < 18; ++d) f.f64(d);
  f.i16(2);
  return f;
}

// Adds up the bytes of the fields. Characters are rounded up to an even number, so 5 of them count
// as 6. A new field kind needs a case here, or it would count as nothing.
long long counted_size(const Fields& records) {
  long long n = 0;
  for (const Fields::Field& x : records.list()) {
    switch (x.kind) {
      case Fields::Kind::Byte: n += 1; break;
      case Fields::Kind::I16: n += 2; break;
      case Fields::Kind::I32:
      case Fields::Kind::F32: n += 4; break;
      case Fields::Kind::F64: n += 8; break;
      case Fields::Kind::Chars: n += static_cast<long long>((x.s.size() + 1) / 2 * 2); break;
    }
  }
  return n;
}

// Copies one record list per case and checks that the status is 0, that the input is used up and
// that the output equals the local encoding. A record taken too short or too long would throw off
// all that follows it, so a wrong field count shows up in one of these checks.
TEST_F(FieldCopy, PatternRecordsByTypeAndRevision) {
  const std::vector<PatternCase> cases = {
      {"type 6, revision 10: 11 F", 10,
       [](Fields& f) {
         f.byte(6).byte(1);
         // 17 reals are the 11 of this revision and 6 more; the case for revision 11 has 5 and the
         // same 6, which makes 11. The halfword behind them counts the points, one here and none
         // there.
         for (int i = 0; i < 17; ++i) f.f32(i);
         f.i16(1).byte(1).byte(2).byte(3).f32(1).f32(2);
       }},
      {"type 6, revision 11: 5 F", 11,
       [](Fields& f) {
         f.byte(6).byte(1);
         for (int i = 0; i < 11; ++i) f.f32(i);
         f.i16(0);
       }},
      {"type 8", 12,
       [](Fields& f) {
         f.byte(8).i16(5).i16(1).f32(1).f32(2);
         for (int i = 0; i < 7; ++i) f.f32(i);
         f.i16(1).f32(1).f32(2).byte(1).byte(2).byte(3);
       }},
      {"type 9", 12,
       [](Fields& f) {
         f.byte(9).i16(1).i16(2).i16(3);
         for (int i = 0; i < 3 + 4; ++i) f.f32(i);
         f.i16(0);
       }},
      {"view record, K3 = 3 gives four S", 11,
       [](Fields& f) {
         f.byte(25).byte(1).i32(2);
         // Eighteen pairs of a number k and its value Kk, with K3 alone not zero. Eight halfwords
         // close the record: four for K3, and four that do not depend on any K.
         for (int k = 1; k <= 18; ++k) f.i32(k).i32(k == 3 ? 3 : 0);
         for (int i = 0; i < 14; ++i) f.f32(i);
         for (int i = 0; i < 4 + 4; ++i) f.i16(i);
       }},
      {"view record of revision 16 with curves and segments", 16,
       [](Fields& f) {
         f.byte(26).byte(1).i32(2);
         // Entry 0 is unused, so that k[i] is Ki. The K that are 0, such as K3 and K5, add no
         // fields, and the groups below follow in the order of the others.
         const int k[19] = {0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 2, 0, 1, 1, 1, 0};
         for (int i = 1; i <= 18; ++i) f.i32(i).i32(k[i]);
         for (int i = 0; i < 14; ++i) f.f32(i);
         for (int i = 0; i < 6; ++i) f.i16(i);   // s
         for (int i = 0; i < 6; ++i) f.i16(i);   // K1 x s
         for (int i = 0; i < 4; ++i) f.f32(i);   // K2 x 4 F
         f.f32(1).f32(2).i16(2);                  // K4: 2 F, CW x = 2, 7 S
         for (int i = 0; i < 7; ++i) f.i16(i);
         // K4 is 1, so there is a single x, and it is 2. Its sum is therefore 2, which gives the
         // two halfwords here.
         f.i16(1).i16(2);                         // the sum of the x
         f.f32(1).f32(2).f32(3);                  // K6: 3 F, s
         for (int i = 0; i < 6; ++i) f.i16(i);
         f.f32(1).f32(2);                         // K7
         for (int i = 0; i < 10; ++i) f.f32(i);   // K11: 10 F, 8 S
         for (int i = 0; i < 8; ++i) f.i16(i);
         f.i16(1).i16(2).i16(3);                  // K12
         f.byte(1).byte(2);                       // K13
         for (int i = 0; i < 6; ++i) f.f32(i);    // K15: 6 F, S, C x = 1, 8 S
         f.i16(0).i16(1);
         for (int i = 0; i < 8; ++i) f.i16(i);
         f.i16(9);                                // the sum
         for (int i = 0; i < 6; ++i) f.f32(i);    // K16: 6 F, 6 S
         for (int i = 0; i < 6; ++i) f.i16(i);
         for (int i = 0; i < 6; ++i) f.f32(i);    // K17
         // K17 has the same form as K15 but with x = 0, so no halfwords for the sum follow and the
         // record ends with the 8 S.
         f.i16(0).i16(0);
         for (int i = 0; i < 8; ++i) f.i16(i);
       },
       1},
      {"type 71 with every branch", 11,
       [](Fields& f) {
         f.byte(71).byte(1).byte(2).byte(3).i16(1).i16(1).i16(1).i16(1).i16(5).i16(6).f32(1).f32(2).i32(3);
         f.i32(2).f32(1).f32(2);                 // CL a, a F
         f.i32(1).f32(1).f32(2).f32(3).f32(4);   // CL b, 4b F
         f.i16(1).f32(1).f32(2).f32(3);          // CW c, 3c F
         f.i16(0);                               // CW d
         f.i16(1).i16(7).i16(1);                 // CW e; S, CW g
         f.f32(1).f32(2).f32(3).i32(1).f32(4);   // 3 F, CL h, h F
       },
       8},
      {"other types have no fields", 12, [](Fields& f) { f.byte(3).byte(1).byte(2).byte(3); for (int i = 0; i < 6; ++i) f.f32(i); f.byte(44); }},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fields records;
    c.records(records);
    // The size is what the records count to, not what they take in the file. The type 71 record
    // has 102 bytes, and its 8 wide counts add 2 each, so 118 is written in front of it.
    Fields in = pattern_with(c.revision, records, counted_size(records) + 2LL * c.wide_counts);
    start(in, MACH_REP_BIG_ENDIAN, c.revision);
    int value = 1;
    EXPECT_EQ(cvp710(&value), 0);
    EXPECT_TRUE(consumed());
    EXPECT_EQ(output(), in.encode(MACH_REP_LOCAL));
  }
}

// Covers the ends of the range: lists of size 0 copy as they are, a huge count stops with the
// end-of-file status, and a negative one is refused with CVP_FAILED.
TEST_F(FieldCopy, PatternListsOfSizeZeroAndAbsurdCounts) {
  Fields empty = pattern_with(9, Fields(), 0);
  start(empty, MACH_REP_BIG_ENDIAN, 9);
  int value = 1;
  EXPECT_EQ(cvp710(&value), 0);
  EXPECT_TRUE(consumed());
  EXPECT_EQ(output(), empty.encode(MACH_REP_LOCAL));

  // Counts far beyond the file end the copy at the end of the file.
  Fields absurd;
  absurd.i32(1 << 30).byte(71).byte(1).byte(2).byte(3).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).f32(1).f32(2).i32(3);
  // The largest 32-bit count, with nothing behind it. The copy has to stop at the end of the file
  // and must not rely on the count being plausible.
  absurd.i32(0x7FFFFFFF);
  start(absurd, MACH_REP_BIG_ENDIAN, 12);
  EXPECT_EQ(cvp710(&value), FM_STATUS_EOF);
  output();
  // A negative count is bad data.
  Fields negative;
  negative.i32(100).byte(5);
  for (int i = 0; i < 10; ++i) negative.f32(i);
  // The halfword behind the ten reals of a type 5 record is its number of points, here -3.
  negative.i16(-3);
  start(negative, MACH_REP_BIG_ENDIAN, 12);
  EXPECT_EQ(cvp710(&value), CVP_FAILED);
  output();
}

// With the pattern trace on, each record list ends with its result and the pattern
// data with its status, a failed copy included.
TEST_F(FieldCopy, PatternTraceEndsWithTheStatus) {
  // The checking level and the debug flag are global. They are set back at the end of the test, so
  // that later tests run without the trace.
  MACH__checking_level = 1;
  zjhost::set_debug_flag("PAT", 1);
  struct TraceCase {
    // list_end must appear somewhere in the trace, while ending must be its very last text. The
    // -38 in both is the value of CVP_FAILED.
    const char* what;
    Fields in;
    int revision;
    int status;
    const char* list_end;
    const char* ending;
  };
  Fields bad;
  bad.i32(100).byte(5);
  for (int i = 0; i < 10; ++i) bad.f32(i);
  bad.i16(-3);
  const TraceCase cases[] = {
      {"complete", pattern_with(9, Fields(), 0), 9, 0, "rt_code: 0", "ier 0\n"},
      {"negative count", bad, 12, CVP_FAILED, "rt_code: -38", "ier -38\n"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The trace log keeps growing over the cases. Remembering its length lets the search look at
    // this case's part alone; otherwise the text of the first case could satisfy the second.
    const std::size_t before = zjhost::trace_log().size();
    start(c.in, MACH_REP_BIG_ENDIAN, c.revision);
    int value = 1;
    EXPECT_EQ(cvp710(&value), c.status);
    output();
    const std::string trace = zjhost::trace_log().substr(before);
    EXPECT_NE(trace.find(c.list_end), std::string::npos) << trace;
    const std::string ending = c.ending;
    // The length is compared first because the sizes are unsigned: with a trace shorter than the
    // ending, the subtraction would wrap around to a huge position.
    EXPECT_TRUE(trace.size() >= ending.size() &&
                trace.compare(trace.size() - ending.size(), ending.size(), ending) == 0)
        << trace;
  }
  zjhost::set_debug_flag("PAT", 0);
  MACH__checking_level = 0;
}

}  // namespace

namespace {

// The section layouts that the copy and the section reader share.
TEST(PreV10SectionLayouts, FeatureParameterBlocksFitTheirWords) {
  namespace pv = varnel::pre_v10;
  int types = 0;
  for (const pv::FeatureType& t : pv::feature_types()) {
    SCOPED_TRACE(t.name);
    ++types;
    const int n = pv::flagged_word_count(t);
    // A flagged parameter takes two words, the flag and the value, so n of them end at the first
    // word + 2n - 1. The 25 of SWEEP fill 50 words.
    EXPECT_LE(pv::kFeatureFirstParameterWord + 2 * n - 1, pv::kFeatureLastParameterWord);
    for (int i = 0; i < t.fixed_count; ++i) {
      // Fixed parameters stand behind the flag words, inside the parameter block.
      EXPECT_GE(t.fixed[i].word, pv::kFeatureFirstParameterWord + 2 * n) << t.fixed[i].attribute;
      // Last word of a fixed parameter: one that starts at word w and has 2 words ends at w + 1.
      EXPECT_LE(t.fixed[i].word + t.fixed[i].words - 1, pv::kFeatureLastParameterWord) << t.fixed[i].attribute;
    }
  }
  // Makes sure that the loop went over the whole table. An empty or shortened table would pass the
  // checks above without a word, and a new feature type needs this number raised.
  EXPECT_EQ(types, 34);
  struct Named {
    const char* name;
    const char* parms;
    int words;
  };
  for (const Named& c : {Named{"SWEEP", "SWEEP_PARMS", 25}, Named{"SIMPLE HOLE", "SIMPLE_HOLE_PARMS", 9},
                         Named{"BALL_END_SLOT", "BALL_SLOT_PARMS", 12}, Named{"RECT_POCKET", "RECT_POCKET_PARMS", 15},
                         Named{"T_SLOT", "T_SLOT_PARMS", 14}, Named{"CONE", "CONE_PARMS", 13}}) {
    const pv::FeatureType* t = pv::feature_type(c.name);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_STREQ(t->parms_class, c.parms);
    EXPECT_EQ(pv::flagged_word_count(*t), c.words) << c.name;
  }
  // BREP is a known type without a parameter class, which is not the same as an unknown one. Names
  // must match exactly: "brep" in small letters is unknown, and so is "SIMPLE_HOLE", since the
  // table spells it with a space.
  EXPECT_EQ(pv::feature_type("BREP")->parms_class, nullptr);
  EXPECT_EQ(pv::feature_type("brep"), nullptr);
  EXPECT_EQ(pv::feature_type("SIMPLE_HOLE"), nullptr);
  EXPECT_TRUE(pv::feature_type("RECT_PAD")->flagged[3].flag_per_word);
}

TEST(PreV10SectionLayouts, KindsTypesAndCounts) {
  namespace pv = varnel::pre_v10;
  // The kind numbers end at 22; 23 and -1 give a null pointer, so a number read from a file has to
  // be checked before the result is used.
  EXPECT_STREQ(pv::expression_kind(21)->sub_class, "UFUNC");
  EXPECT_STREQ(pv::expression_kind(22)->sub_class, "UNOP");
  EXPECT_STREQ(pv::expression_kind(18)->sub_class, "BINOP");
  EXPECT_EQ(pv::expression_kind(23), nullptr);
  EXPECT_EQ(pv::expression_kind(-1), nullptr);
  // Type 4 is in the table but carries an error text, while type 5 is not there at all. A caller
  // has to tell the two apart.
  EXPECT_STREQ(pv::transform_type(4)->error_text, "Bad entity type");
  EXPECT_EQ(pv::transform_type(5), nullptr);
  EXPECT_STREQ(pv::transform_type(3)->parms_class, "AXIS_ROTA_PARMS");
  EXPECT_STREQ(pv::constraint_type("TRIM_LENGTH")->parms_class, "TRIM_LENGTH_PARMS");
  EXPECT_EQ(pv::constraint_type("TRIM"), nullptr);
  EXPECT_STREQ(pv::record_info(7)->invalid_text, "CURVE_RECORD_ENTITY erroneously in part file");
  EXPECT_EQ(pv::record_info(16), nullptr);
  EXPECT_EQ(pv::record_info(0), nullptr);
  EXPECT_EQ(pv::expected_global_count(pv::Section::Expressions, 10), 6);
  EXPECT_EQ(pv::expected_global_count(pv::Section::Expressions, 11), 7);
  EXPECT_EQ(pv::expected_global_count(pv::Section::ConceptModel, 5), 40);
  EXPECT_EQ(pv::structure_int_bytes(12), 2);
  EXPECT_EQ(pv::structure_int_bytes(13), 4);
  // The copy's layouts: a feature record is 78 words (73 at revisions 9 and 10).
  EXPECT_EQ(pv::x_record_field_count(*pv::x_record_layout(8, 12)), pv::kFeatureRecordWords);
  EXPECT_EQ(pv::x_record_field_count(*pv::x_record_layout(8, 10)), pv::kFeatureRecordWordsRevision9);
  // The 40-byte expression record counts 9 fields: four words, the value, which is one field
  // whether it is two words or a real, and four more words.
  EXPECT_EQ(pv::x_record_field_count(*pv::x_record_layout(4, 12)), 9);
  // Code 15 has a layout without fields, whereas code 16 has no layout. The failure case "X record
  // code 16" depends on this difference.
  EXPECT_EQ(pv::x_record_field_count(*pv::x_record_layout(15, 9)), 0);
  EXPECT_EQ(pv::x_record_layout(16, 12), nullptr);
}

}  // namespace
