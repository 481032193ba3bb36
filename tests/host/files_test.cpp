// Files of the host: halfword routines, file-manager header, temporary files,
// storage files, streams, machine representations and field copies.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zjhost/fem.h"
#include "zjhost/files.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::Fields;
using zjhost::testing::TempDir;

// True for anything stat can reach, so a directory counts as existing too.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. A
// failed open is recorded and the test goes on with whatever id the call left.
int open_read(const std::string& path) {
  int fid = -1;
  EXPECT_EQ(CFI_open_file(path.c_str(), FM_MODE_READ, 2, 1, &fid), 0);
  return fid;
}

// A raw file (no file-manager header) of fields in the local representation.
std::string raw_file(const TempDir& dir, const Fields& f, const char* name = "raw.dat") {
  std::string path = dir.file(name);
  zjhost::testing::write_file(path, f.encode(MACH_REP_LOCAL));
  return path;
}

// The fields lie at halfwords 0 (7), 1 (-2), 2-3 (the word), 4-5 ("ABC" and its padding), 6 (99),
// 7 (100) and 8 (101). Every position used below follows from this layout, so a field added in the
// middle shifts them all.
TEST(HalfwordFile, ReadsSkipsAndSeeks) {
  TempDir dir;
  Fields f;
  f.i16(7).i16(-2).i32(0x00012345).chars("ABC").i16(99).i16(100).i16(101);
  int fid = open_read(raw_file(dir, f));
  int st = 1;
  std::int16_t h[2];
  int two = 2, one = 1, three = 3;
  // The halfword routines take the file id, counts and status by pointer, which is why the counts
  // are named variables here.
  fm1107(&fid, &two, h, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(h[0], 7);
  EXPECT_EQ(h[1], -2);
  int w = 0;
  fm1104(&fid, &one, &w, &st);  // high halfword first
  EXPECT_EQ(w, 0x00012345);
  char c[4] = {};
  fm1100a(&fid, &three, c, &st);  // 3 characters take 2 halfwords
  EXPECT_EQ(std::string(c, 3), "ABC");
  fm1107(&fid, &one, h, &st);
  EXPECT_EQ(h[0], 99);

  // Seven halfwords have been consumed by now (1 + 1 + 2 + 2 + 1), so the zero-based position is
  // 7, that of the value 100.
  int pos = 0;
  fm1310a(&fid, &pos, &st);
  EXPECT_EQ(pos, 7);
  int pair[2] = {0, 2};  // data position 2: the 32-bit word
  fm1311(&fid, pair, &st);
  // From position 2, skipping two halfwords and then three characters (two more halfwords) lands
  // on 6, where 99 is stored. A character skip must round up just as the character read does.
  fm1307(&fid, &two, &st);  // skip the word
  fm1300a(&fid, &three, &st);  // skip the characters
  fm1107(&fid, &one, h, &st);
  EXPECT_EQ(h[0], 99);
  int abs = 7;
  fm1311a(&fid, &abs, &st);
  fm1107(&fid, &one, h, &st);
  EXPECT_EQ(h[0], 100);
  // Goes back to the start of the data, so the next read gives the first field again.
  fm1320(&fid, &st);
  fm1107(&fid, &one, h, &st);
  EXPECT_EQ(h[0], 7);
  int zero = 0;
  fm1400(&fid, &zero, &st);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

// A file larger than the reader's read-ahead: reads that cross its edges, a read
// larger than it, and reads after seeks back and forth deliver the file's bytes.
TEST(HalfwordFile, LongFilesReadInPiecesAcrossTheReadAhead) {
  TempDir dir;
  constexpr int kHalfwords = 150000;  // 300 KB
  std::vector<std::uint8_t> bytes(2 * kHalfwords);
  for (int i = 0; i < kHalfwords; ++i) {
    // The factor 7 is odd, so the values modulo 65536 repeat only after 65536 halfwords. A read
    // displaced by less than that cannot match the expected run by chance.
    const auto v = static_cast<std::uint16_t>(i * 7 + 3);
    std::memcpy(bytes.data() + 2 * i, &v, 2);
  }
  const std::string path = dir.file("long.dat");
  zjhost::testing::write_file(path, bytes);
  int fid = open_read(path);
  // Reads from the current position and does not seek: first only says which values to expect, so
  // the caller must already be there. A failed ASSERT leaves only the lambda, not the test.
  auto expect_run = [&](int first, int count) {
    std::vector<std::int16_t> got(static_cast<std::size_t>(count), -1);
    int st = 1;
    fm1107(&fid, &count, got.data(), &st);
    ASSERT_EQ(st, 0) << first;
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(static_cast<std::uint16_t>(got[static_cast<std::size_t>(k)]),
                static_cast<std::uint16_t>((first + k) * 7 + 3))
          << "halfword " << first + k;
    }
  };
  int at = 0;
  // The reads start at halfwords 0, 1, 4, 32771, 32773, 72773 and 72778, each where the one before
  // ended, so a lost or repeated halfword at a refill shows in the next run.
  for (int count : {1, 3, 32767, 2, 40000, 5, 1}) {  // 40000 halfwords: more than the read-ahead
    expect_run(at, count);
    at += count;
  }
  int st = 0;
  // Mixes forward and backward seeks; the run from 32760 ends at 32859 and so overlaps the later
  // one from 32768. Each run of 100 stays within the file, so its status must be 0.
  for (int position : {10, 32760, 140000, 0, 32768}) {
    fm1311a(&fid, &position, &st);
    ASSERT_EQ(st, 0);
    expect_run(position, 100);
  }
  int rest = 200;
  std::vector<std::int16_t> tail(200, 0);
  // Only halfwords 149950 to 149999 remain, so of the 200 asked for, tail[49] receives the last
  // one in the file.
  int last = kHalfwords - 50;
  fm1311a(&fid, &last, &st);
  fm1107(&fid, &rest, tail.data(), &st);  // past the end: the 50 that exist
  EXPECT_EQ(st, FM_STATUS_EOF);
  EXPECT_EQ(static_cast<std::uint16_t>(tail[49]), static_cast<std::uint16_t>((kHalfwords - 1) * 7 + 3));
  int zero = 0;
  fm1400(&fid, &zero, &st);
}

TEST(HalfwordFile, EndOfFileAndBadArgumentsNeverOverrun) {
  TempDir dir;
  int fid = open_read(raw_file(dir, Fields().i16(1).i16(2).i16(3)));
  int st = 0;
  std::int16_t h[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int five = 5;
  // Three of the five halfwords exist: h[0] to h[2] are filled, h[3] keeps its zero, and the
  // status still reports the end of file.
  fm1107(&fid, &five, h, &st);  // a partial read delivers what exists
  EXPECT_EQ(st, FM_STATUS_EOF);
  EXPECT_EQ(h[2], 3);
  EXPECT_EQ(h[3], 0);
  int neg = -1;
  fm1107(&fid, &neg, h, &st);
  EXPECT_EQ(st, FM_STATUS_BAD_ARGUMENT);
  fm1307(&fid, &neg, &st);
  EXPECT_EQ(st, FM_STATUS_BAD_ARGUMENT);
  // Back to the start, so that the skip below runs from a known position and not from where the
  // partial read stopped.
  fm1320(&fid, &st);
  int big = 1000;
  fm1307(&fid, &big, &st);  // a skip past the end stops at the end
  EXPECT_EQ(st, FM_STATUS_EOF);
  // The first element is the more significant one: {0, 2} meant position 2 in the test above,
  // while {1, 0} lies beyond this file of three halfwords.
  int far[2] = {1, 0};
  fm1311(&fid, far, &st);
  EXPECT_EQ(st, FM_STATUS_EOF);
  char c = 0;
  fm1103(&fid, &c, &st);
  EXPECT_EQ(st, FM_STATUS_EOF);
  fm1203(&fid, &c, &st);  // opened for reading
  EXPECT_EQ(st, FM_STATUS_NOT_WRITABLE);
  int bad = 999;
  fm1320(&bad, &st);
  EXPECT_EQ(st, FM_STATUS_BAD_ID);
}

TEST(HalfwordFile, HeaderAccessItemsAndDeleteOnClose) {
  TempDir dir;
  std::string path = dir.file("new.prt");
  int fid = -1;
  ASSERT_EQ(CFI_open_file(path.c_str(), FM_MODE_CREATE, 2, 1, &fid), 0);
  int st = 0, sixteen = 16;
  // Sets a header of 16 halfwords on the new file. It must come before the first write, because
  // data positions count from behind the header.
  fm1430(&fid, &sixteen, &st);
  ASSERT_EQ(st, 0);
  int words[2] = {0x10002, -1};
  int two = 2;
  fm1201(&fid, &two, words, &st);
  EXPECT_EQ(st, 0);
  // With a header in place this returns to the start of the data, not of the file: the next read
  // gives the first word written.
  fm1320(&fid, &st);
  int back[2] = {0, 0};
  fm1104(&fid, &two, back, &st);
  EXPECT_EQ(back[0], 0x10002);
  EXPECT_EQ(back[1], -1);
  int item = FM_ITEM_LENGTH, value = 0;
  fm1440(&fid, &item, &value, &st);
  // The length counts halfwords: 16 of header and two for each of the two 32-bit words, 20 in all.
  EXPECT_EQ(value, 16 + 4);  // the whole file, header included
  item = 13;
  // Item 13 gives the machine representation recorded in the header, and item 14 below gives the
  // revision, which is 0 in a new file.
  fm1440(&fid, &item, &value, &st);
  EXPECT_EQ(value, MACH_REP_LOCAL);
  item = 14;
  fm1440(&fid, &item, &value, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(value, 0);
  char name[FM_NAME_SIZE];
  item = FM_ITEM_NAME;
  fm1440(&fid, &item, name, &st);
  EXPECT_EQ(std::string(name), path);
  fm1440(&fid, &item, &value, &st);  // a name does not fit an int
  EXPECT_EQ(st, FM_STATUS_BAD_ARGUMENT);
  // A nonzero flag removes the file as it is closed; with 0 it is only closed and stays on disk.
  int del = 1;
  fm1400(&fid, &del, &st);
  EXPECT_FALSE(exists(path));
}

TEST(HalfwordFile, ForeignHeaderIsReadInItsOrderAndProbedRaw) {
  TempDir dir;
  zjhost::testing::HwFileBuilder b;
  b.rep(MACH_REP_BIG_ENDIAN).revision(12);
  std::string path = b.write(dir.file("be.prt"));
  int fid = open_read(path);
  int st = 0, sixteen = 16;
  fm1430(&fid, &sixteen, &st);
  ASSERT_EQ(st, 0);
  int item = 14, value = 0;
  fm1440(&fid, &item, &value, &st);
  EXPECT_EQ(value, 12);
  item = 13;
  fm1440(&fid, &item, &value, &st);
  EXPECT_EQ(value, MACH_REP_BIG_ENDIAN);
  int eight = 8, one = 1;
  std::int16_t h = 0;
  // fm1311a counts from the start of the file, header included, so position 8 lies inside the
  // 16-halfword header. The value there is 16, stored big-endian as the bytes 00 10, and fm1107
  // delivers it unconverted as 0x1000, or 4096.
  fm1311a(&fid, &eight, &st);
  fm1107(&fid, &one, &h, &st);  // the plain open's probe: the header length, swapped
  EXPECT_EQ(h, 4096);

  // No representation is given to this builder, so the header names no machine; asking for item 13
  // reports that with its own status.
  zjhost::testing::HwFileBuilder nomachine;
  nomachine.revision(9);
  int fid2 = open_read(nomachine.write(dir.file("le.prt")));
  fm1430(&fid2, &sixteen, &st);
  item = 13;
  fm1440(&fid2, &item, &value, &st);
  EXPECT_EQ(st, FM_STATUS_NO_MACHINE);

  TempDir other;
  // One halfword is too short to hold a 16-halfword header, so the header call must fail with a
  // status.
  int fid3 = open_read(raw_file(other, Fields().i16(1)));
  fm1430(&fid3, &sixteen, &st);
  EXPECT_EQ(st, FM_STATUS_BAD_HEADER);
}

TEST(HalfwordFile, OpenByNameMapsFailures) {
  TempDir dir;
  int fid = 0, mode = FM_MODE_READ, type = 2;
  fm1000(dir.file("missing").c_str(), &mode, &type, &fid);
  // fm1000 has no status argument: a failure comes back in fid as 1020000 minus the error code. A
  // code of 1020042 would give -42, so callers must test for a negative id.
  EXPECT_EQ(fid, 1020000 - CFI_ERR_NOT_FOUND);
  fm1000(dir.path().c_str(), &mode, &type, &fid);  // a directory is no file
  EXPECT_LT(fid, 0);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

TEST(HalfwordFile, SpecificationToNameAndByteRoutines) {
  FSPEC spec;
  const char* text = "  DISK:[PARTS]BRACKET.PRT ";
  spec.length = static_cast<int>(std::strlen(text));
  // The text is copied without its terminating zero, so length alone marks where it ends; the
  // results below are read the same way.
  std::memcpy(spec.text, text, static_cast<std::size_t>(spec.length));
  FSPEC name;
  int two = 2, zero = 0;
  fm1850(&spec, &two, &name);
  // Selector 2 gives the bare file name, without device and directory; selector 0 gives the whole
  // specification. The surrounding blanks are dropped in both.
  EXPECT_EQ(std::string(name.text, static_cast<std::size_t>(name.length)), "BRACKET.PRT");
  fm1850(&spec, &zero, &name);
  EXPECT_EQ(std::string(name.text, static_cast<std::size_t>(name.length)), "DISK:[PARTS]BRACKET.PRT");

  char scratch[6] = {};
  const char* magic = "xZJIIx";
  int one = 1, four = 4;
  // Copies four bytes from offset 1 of the source to offset 0 of scratch, leaving out the x at
  // either end. The offsets are zero-based, and cmbyt returns 0 when the ranges are equal.
  mcbyt(magic, &one, scratch, &zero, &four);
  EXPECT_EQ(cmbyt(scratch, &zero, "ZJII", &zero, &four), 0);
  EXPECT_NE(cmbyt(scratch, &zero, "ZJIX", &zero, &four), 0);
}

TEST(TemporaryFiles, UniqueNamesInTheTemporaryDirectoryRemovedAtReset) {
  TempDir dir;
  zjhost::testing::ScopedEnv env("TMPDIR", dir.path().c_str());
  char* tmp = nullptr;
  ASSERT_EQ(CFI_ask_temporary_directory(&tmp), 0);
  EXPECT_EQ(std::string(tmp), dir.path());
  char* a = nullptr;
  char* b = nullptr;
  ASSERT_EQ(CFI_create_unique_filename(&a), 0);
  ASSERT_EQ(CFI_create_unique_filename(&b), 0);
  EXPECT_STRNE(a, b);
  char* spec = nullptr;
  // The type 2 supplies the .prt ending, and the directory and name are joined with a slash.
  ASSERT_EQ(CFI_merge_filespec(tmp, a, 2, &spec), 0);
  EXPECT_EQ(std::string(spec), dir.path() + "/" + a + ".prt");
  char* bad = nullptr;
  // A name that would climb out of the directory is refused, and the output pointer stays null, so
  // there is nothing to free.
  EXPECT_EQ(CFI_merge_filespec(tmp, "../evil", 2, &bad), CFI_ERR_NAME);
  EXPECT_EQ(bad, nullptr);

  int fid = -1;
  ASSERT_EQ(CFI_open_file(spec, FM_MODE_CREATE, 2, 1, &fid), 0);
  int again = -1;
  EXPECT_EQ(CFI_open_file(spec, FM_MODE_CREATE, 2, 1, &again), CFI_ERR_EXISTS);  // never reuses a name
  EXPECT_TRUE(exists(spec));
  // Copied because spec is freed before the reset, while the path is still needed afterwards to
  // check the removal.
  std::string kept = spec;
  SM_free(tmp);
  SM_free(a);
  SM_free(b);
  SM_free(spec);
  zjhost::testing::reset();  // closes the file and removes the temporary
  EXPECT_FALSE(exists(kept));
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

TEST(TemporaryFiles, FallsBackToTmpAndStatusesAreInjectable) {
  zjhost::testing::ScopedEnv env("TMPDIR", "/nonexistent/dir");
  char* tmp = nullptr;
  ASSERT_EQ(CFI_ask_temporary_directory(&tmp), 0);
  EXPECT_STREQ(tmp, "/tmp");
  SM_free(tmp);
  // The injected status is returned in place of a real open, and fid, which starts at 0, must
  // still be set to -1.
  zjhost::faults().status("CFI_open_file", 1020042);
  int fid = 0;
  EXPECT_EQ(CFI_open_file("/tmp/whatever", FM_MODE_READ, 2, 1, &fid), 1020042);
  EXPECT_EQ(fid, -1);
}

TEST(StorageFiles, PlainFileIsNotAStorageFile) {
  TempDir dir;
  zjhost::testing::HwFileBuilder plain;
  std::string p = plain.write(dir.file("plain.prt"));
  try {
    PFEDIT_open_storage_file(p.c_str(), 2, 1);
    FAIL();
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), PFEDIT_ERR_NOT_STORAGE);
  }
  EXPECT_FALSE(CFI_is_storage_file(p.c_str()));
  zjhost::testing::HwFileBuilder stored;
  stored.storage();
  std::string s = stored.write(dir.file("stored.prt"));
  EXPECT_TRUE(CFI_is_storage_file(s.c_str()));
  PFEDIT_storage_file_t file = PFEDIT_open_storage_file(s.c_str(), 2, 1);
  int fid = PFEDIT_ask_storage_file_id(file);
  int st = 0, one = 1;
  std::int16_t l = 0;
  // Opening as a storage file already leaves the position at the data, so no fm1430 call is needed
  // before this read.
  fm1107(&fid, &one, &l, &st);  // at the data: the part header's count
  EXPECT_EQ(l, 269);
  PFEDIT_close_storage_file(file, 0);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

TEST(Streams, AbortClosesTheFileAndDropsAReference) {
  TempDir dir;
  Orv::Part::PartFileStream* stream = PART_create_stream();
  EXPECT_EQ(PART_ask_file_id(stream), -1);
  stream->SetCfiStream(open_read(raw_file(dir, Fields().i16(1))));
  int fid = PART_ask_file_id(stream);
  EXPECT_TRUE(zjhost::files::is_open(fid));
  // Creation gives one reference and this makes two. The first abort closes the file and leaves
  // one, so the stream object lives on with file id -1; the second abort drops the last reference
  // and ends it.
  stream->AddReference();
  PART_abort_part_file(stream);  // the added reference keeps it
  EXPECT_FALSE(zjhost::files::is_open(fid));
  EXPECT_EQ(PART_ask_file_id(stream), -1);
  EXPECT_EQ(zjhost::files::live_stream_count(), 1);
  PART_abort_part_file(stream);
  EXPECT_EQ(zjhost::files::live_stream_count(), 0);
  EXPECT_THROW(PART_free_stream(stream), Orv::Error::Exception);  // strict: no longer a stream
}

TEST(MachineRepresentation, ConversionSwitchAndShorts) {
  int local = 0, big = MACH_REP_BIG_ENDIAN, conversion = -1;
  mach_ftn_local(&local);
  EXPECT_EQ(local, MACH_REP_LOCAL);
  mach_ftn_set_source(&local);
  mach_ftn_set_dest(&local);
  // Despite its name this call writes its argument: it reports whether source and destination
  // differ. Both must be set first.
  mach_ftn_set_conversion(&conversion);
  EXPECT_EQ(conversion, 0);
  EXPECT_EQ(MACH_convert_short(0x0102), 0x0102);
  // The destination is still the local representation, so changing the source alone turns
  // conversion on.
  mach_ftn_set_source(&big);
  mach_ftn_set_conversion(&conversion);
  EXPECT_NE(conversion, 0);
  EXPECT_EQ(MACH_convert_short(0x0102), 0x0201);
  std::int16_t v[2] = {0x0100, 0x0010};
  // Converts in place: 0x0100 becomes 0x0001 and 0x0010 becomes 0x1000.
  MACH_convert_shorts(2, v);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 0x1000);
  int rep[4] = {9, 9, 9, 9};
  MACH_ask_local_representation(rep);
  EXPECT_EQ(rep[0], MACH_REP_LOCAL);
  EXPECT_EQ(rep[1], MACH_ask_local_byte_order());
  EXPECT_EQ(rep[2], 1);
  // Source and destination are global state, so the big-endian source would carry over into later
  // work; the reset puts the local one back.
  zjhost::testing::reset();
  int source = 0;
  mach_ftn_get_source(&source);
  EXPECT_EQ(source, MACH_REP_LOCAL);
}

// Copies one field of each kind from a file in representation `from` to one in `to`.
struct CopyCase {
  int from;
  int to;
};
// Holds no state of its own; it only gives the test below its pair of representations through
// GetParam().
class FieldCopies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(FieldCopies, EveryKindConvertsAndGivesValuesBack) {
  TempDir dir;
  Fields f;
  // The cvp calls below must follow this order, since each one copies the next field at the files'
  // current positions. A field added here needs its matching call at the same place.
  f.i16(-300).i16(12).chars("AB").i32(-70000).i32(123456).f32(1.5f).f64(-2.25).byte(0x7F);
  std::string in = dir.file("in.dat");
  zjhost::testing::write_file(in, f.encode(GetParam().from));
  int in_id = open_read(in);
  int out_id = -1;
  std::string out = dir.file("out.dat");
  ASSERT_EQ(CFI_open_file(out.c_str(), FM_MODE_CREATE, 2, 1, &out_id), 0);
  // The copy routines take no file ids. They find the input at offset 0 and the output at offset 4
  // of this block, so both must be set before the first call.
  zjhost::GlobalBlock* cvp1 = zjhost::block("cvp1");
  cvp1->set_int(0, in_id);
  cvp1->set_int(4, out_id);
  mach_ftn_set_source(&GetParam().from);
  mach_ftn_set_dest(&GetParam().to);

  int st = 0, iv = 0;
  float fv = 0;
  cvp501(&st);
  EXPECT_EQ(st, 0);
  // cvp505, cvp503 and cvp507 also hand the copied value back, already converted: 12, -70000 and
  // 1.5 whatever the source representation. The others only copy.
  cvp505(&iv, &st);
  EXPECT_EQ(iv, 12);
  cvp502(&st);
  cvp503(&iv, &st);
  EXPECT_EQ(iv, -70000);
  cvp506(&st);
  cvp507(&fv, &st);
  EXPECT_EQ(fv, 1.5f);
  cvp504(&st);
  cvp_copy_byte(&st);
  EXPECT_EQ(st, 0);
  // All fields are used up, so one more copy reports the end of file. The comparison below also
  // shows that this call added nothing to the output.
  cvp501(&st);
  EXPECT_EQ(st, FM_STATUS_EOF);
  int zero = 0;
  fm1400(&out_id, &zero, &st);
  // Encoding the same fields directly in the target representation gives the expected bytes, so
  // the fields whose values are not handed back are checked here too.
  EXPECT_EQ(zjhost::testing::read_file(out), f.encode(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(Representations, FieldCopies,
                         ::testing::Values(CopyCase{MACH_REP_BIG_ENDIAN, MACH_REP_LOCAL},
                                           CopyCase{MACH_REP_FOREIGN, MACH_REP_LOCAL},
                                           CopyCase{MACH_REP_LOCAL, MACH_REP_FOREIGN},
                                           CopyCase{MACH_REP_LOCAL, MACH_REP_LOCAL}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                           // gtest accepts only letters, digits and underscores in these names and
                           // needs them to be unique, hence words such as BigEndianToLocal.
                           auto rep = [](int r) -> std::string {
                             return r == MACH_REP_LOCAL        ? "Local"
                                    : r == MACH_REP_BIG_ENDIAN ? "BigEndian"
                                    : r == MACH_REP_FOREIGN    ? "Foreign"
                                                               : "Rep" + std::to_string(r);
                           };
                           return rep(info.param.from) + "To" + rep(info.param.to);
                         });

TEST(MachineRepresentation, ForeignRealsDifferFromIeeeAndUnknownRepsFail) {
  unsigned char be[8], foreign[8];
  zjhost::files::encode_f64(MACH_REP_BIG_ENDIAN, 1.0e-10, be);
  zjhost::files::encode_f64(MACH_REP_FOREIGN, 1.0e-10, foreign);
  EXPECT_NE(std::memcmp(be, foreign, 8), 0);
  // The first four big-endian bytes are the last four of the foreign form.
  EXPECT_EQ(std::memcmp(be, foreign + 4, 4), 0);  // halves swapped
  double back = 0;
  zjhost::files::decode_f64(MACH_REP_FOREIGN, foreign, &back);
  EXPECT_EQ(back, 1.0e-10);
  // 3 is a representation the routines do not know. The copy must report that through its status,
  // although the input itself is readable.
  int three = 3, st = 0;
  mach_ftn_set_source(&three);
  TempDir dir;
  int in_id = open_read(raw_file(dir, Fields().i16(1)));
  zjhost::block("cvp1")->set_int(0, in_id);
  zjhost::block("cvp1")->set_int(4, in_id);
  cvp501(&st);
  EXPECT_EQ(st, FM_STATUS_BAD_REPRESENTATION);
}

TEST(PatternFiles, SeekGivesTheValueInTheSourceRepresentation) {
  TempDir dir;
  zjhost::testing::HwFileBuilder b;
  b.rep(MACH_REP_BIG_ENDIAN).pattern(5).i16(42);
  int fid = open_read(b.write(dir.file("pat.prt")));
  int st = 0, sixteen = 16, big = MACH_REP_BIG_ENDIAN;
  fm1430(&fid, &sixteen, &st);
  // The first halfword is the header's count: 269 more follow it, which makes the array 270 long.
  std::int16_t header[270] = {269};
  int value = 0;
  mach_ftn_set_source(&big);
  PART_seek_to_pattern(&fid, header, &value, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(value, 5);
  int one = 1;
  std::int16_t h = 0;
  fm1107(&fid, &one, &h, &st);
  // The pattern value above arrives as a plain 5, but halfwords read after the seek are still in
  // the file's order, so the caller must convert them.
  EXPECT_EQ(MACH_convert_short(h), 42);

  zjhost::testing::HwFileBuilder none;
  none.pattern(0);
  int fid2 = open_read(none.write(dir.file("none.prt")));
  fm1430(&fid2, &sixteen, &st);
  int local = MACH_REP_LOCAL;
  // The big-endian source set above stays in force until it is changed, so it must be set again
  // before reading the second file.
  mach_ftn_set_source(&local);
  PART_seek_to_pattern(&fid2, header, &value, &st);
  EXPECT_EQ(st, 1);
}

TEST(WorkFiles, WordsGoToATemporaryFileAndComeBackFromAPosition) {
  int file = 0;
  // Only hands out an id; the temporary file behind it appears with the first words written.
  wf101("PEFILE", &file);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);  // no words yet
  int first = -1, second = -1;
  const int ints[3] = {1, 2, -939};
  const double reals[2] = {0.5, -2.25};
  const int three = 3, two = 2, one = 1;
  // With two arguments wf242 asks for the current position, and wf241 below goes back to one.
  wf242(&file, &first);
  wf222(&file, &three, ints);
  wf223(&file, &two, reals);
  wf242(&file, &second);
  wf222(&file, &one, ints);
  EXPECT_EQ(first, 0);
  // Positions count bytes: three ints of 4 and two reals of 8 put the second block at 28.
  EXPECT_EQ(second, 3 * 4 + 2 * 8);
  EXPECT_EQ(zjhost::files::open_file_count(), 1);

  int got[3] = {};
  double got_reals[2] = {};
  wf241(&file, &first);
  wf212(&file, &three, got);
  wf213(&file, &two, got_reals);
  EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(ints, ints + 3));
  EXPECT_EQ(got_reals[1], -2.25);
  // Past the end: zeros, and a misuse.
  wf241(&file, &second);
  // Only one int is left at position 28, but three are asked for. The call throws, yet it has
  // filled the buffer first: got[1] held 2 from the earlier read and is now 0.
  EXPECT_ANY_THROW(wf212(&file, &three, got));
  EXPECT_EQ(got[1], 0);
  wf131(&file);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

TEST(WorkFiles, Wf241AndWf242StillOpenAndCloseWorkSets) {
  int file = 0, set = 0, position = 0;
  wf101("PEFILE", &file);
  wf100("ELSET", nullptr, nullptr);
  wf120("ELSET", &set);
  ASSERT_NE(set, file);
  const tag_t member = 17;
  EXPECT_ANY_THROW(wf225(&set, &member));  // not open
  // The number of arguments picks the meaning: with the id alone wf242 opens a work set and wf241
  // closes it, and members can be added only in between.
  wf242(&set);
  wf225(&set, &member);
  wf241(&set);
  tag_t got = NULL_TAG;
  // Members are numbered from 1, and they can be read after the set is closed.
  const int first = 1;
  wf215(&set, &first, &got);
  EXPECT_EQ(got, member);
  wf242(&file, &position);  // the work file is untouched by the set
  EXPECT_EQ(position, 0);
  wf131(&file);
}

}  // namespace
