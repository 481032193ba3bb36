// The legacy part-file open PART_open_zj_partfile: storage part files, plain 16-bit part
// files (converted from another machine representation when needed) and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/pre_v10.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"

using zjhost::testing::HwFileBuilder;
using zjhost::testing::TempDir;

namespace {

// Runs PART_open_zj_partfile, and in the last test part_open_plain_file_for_write, on files that
// HwFileBuilder writes into a temporary directory. The fixture gives each test a new stream;
// open() passes it to the call, and the tests then look at the status, the stream's fields and the
// host journal. TearDown ends the stream and checks that no file or stream is left, so stream_
// must hold a live stream or null at that point. A test that aborts its stream midway therefore
// creates another at once.
class LegacyOpen : public ::testing::Test {
 protected:
  void SetUp() override { stream_ = PART_create_stream(); }
  void TearDown() override {
    if (stream_ != nullptr) {
      // A descriptor of 0 or more means a file is open: aborting closes it and releases the stream
      // too. After a refused open the descriptor is -1 and the stream just needs freeing.
      if (stream_->CfiStream() >= 0) {
        PART_abort_part_file(stream_);
      } else {
        PART_free_stream(stream_);
      }
    }
    EXPECT_EQ(zjhost::files::open_file_count(), 0);
    EXPECT_EQ(zjhost::files::live_stream_count(), 0);
  }

  // The builder comes by value, so the entity and record added here do not reach the caller's
  // copy.
  std::string plain(HwFileBuilder b, const std::string& name = "a.prt") {
    b.entity(8).record(7001);
    return b.write(dir_.file(name));
  }
  int open(const std::string& path, int mode = 0, int type = 0, bool convert = false) {
    return PART_open_zj_partfile(path.c_str(), mode, type, convert, stream_);
  }
  // The first five data halfwords of the file the stream reads (the count, the magic, the revision).
  std::vector<std::int16_t> data_start() {
    // fm1107 reads on from the file's current position, so the result also shows where the open
    // left the file. h[0] is the count, h[1] to h[3] hold the six characters of the magic, h[4]
    // the revision.
    int fid = stream_->CfiStream();
    std::int16_t h[5] = {};
    int status = 0;
    const int five = 5;
    fm1107(&fid, &five, h, &status);
    EXPECT_EQ(status, 0);
    return {h, h + 5};
  }

  TempDir dir_;
  Orv::Part::PartFileStream* stream_ = nullptr;
};

TEST_F(LegacyOpen, PlainFileOpensUnderItsOwnName) {
  HwFileBuilder b;
  b.revision(9).fm_level(20);
  const std::string path = plain(b);
  // Set to 1 beforehand, so that the 0 read after the open proves that the open cleared it.
  zjhost::block("patern")->set_int(zjhost::files::kPaternFlagOffset, 1);
  zjhost::journal().watch("PFEDIT_open_storage_file");
  zjhost::journal().watch("CFI_open_file");
  ASSERT_EQ(open(path), 0);
  EXPECT_EQ(zjhost::block("patern")->get_int(zjhost::files::kPaternFlagOffset), 0);
  // One call of each: the storage open is tried on a plain file too, and the file is then opened
  // through CFI_open_file a single time.
  ASSERT_EQ(zjhost::journal().count("PFEDIT_open_storage_file"), 1u);
  ASSERT_EQ(zjhost::journal().count("CFI_open_file"), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("CFI_open_file")[0].args[0], "\"" + path + "\"");
  EXPECT_EQ(stream_->PlainFileType(), FM_PART_FILE_TYPE);
  EXPECT_EQ(stream_->HeaderWord(), FM_PART_FILE_TYPE);
  EXPECT_EQ(std::string(zjhost::files::file_name(stream_->CfiStream())), path);
  const auto start = data_start();  // rewound to the data start
  EXPECT_EQ(start[0], 269);
}

TEST_F(LegacyOpen, RefusesWhatIsNoPartFile) {
  HwFileBuilder b;
  std::vector<std::uint8_t> bytes = b.build();
  // Two bytes to a halfword, so this is the byte offset of the first data halfword. Low byte 100
  // and high byte 0 make 100, where a valid file has 269.
  bytes[2 * FM_HEADER_HALFWORDS] = 100;  // a data count of 100
  bytes[2 * FM_HEADER_HALFWORDS + 1] = 0;
  zjhost::testing::write_file(dir_.file("n.prt"), bytes);
  EXPECT_EQ(open(dir_.file("n.prt")), -38);
  EXPECT_EQ(stream_->CfiStream(), -1);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);

  // The count stays as the builder writes it, so this refusal comes from the magic.
  HwFileBuilder nomagic;
  nomagic.magic("ABCD  ");
  EXPECT_EQ(open(plain(nomagic, "m.prt")), -38);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
}

TEST_F(LegacyOpen, FileInterfaceStatusesAreMapped) {
  const std::string path = plain(HwFileBuilder{});
  // The injected status is used up by one open; if it stayed, the later open of the same path
  // would return -5 instead of getting as far as fm1440.
  zjhost::faults().status("CFI_open_file", 1020005);
  EXPECT_EQ(open(path), -5);
  EXPECT_EQ(open(dir_.file("missing.prt")), -2);
  zjhost::faults().status("fm1440", FM_STATUS_IO);
  EXPECT_EQ(open(path), FM_STATUS_IO);
  EXPECT_EQ(stream_->CfiStream(), -1);
}

TEST_F(LegacyOpen, TicketFileOpensTheDownloadedFile) {
  const std::string path = plain(HwFileBuilder{});
  // No part.tkt is written. The queued answer supplies the path of the real file, and the stream
  // must end up on that one.
  zjhost::answers().push_text("ZJMGR_download_files_from_uids", path);
  ASSERT_EQ(open(dir_.file("part.tkt")), 0);
  EXPECT_EQ(std::string(zjhost::files::file_name(stream_->CfiStream())), path);
}

TEST_F(LegacyOpen, OtherStorageErrorsAreRaised) {
  const std::string path = plain(HwFileBuilder{});
  zjhost::faults().raise("PFEDIT_open_storage_file", 4242);
  try {
    open(path);
    FAIL() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4242);
    const auto& places = e.Locations();
    // Guards the index size() - 2 below, which would wrap around with fewer than two places. The
    // expected order is 374 first, then 418.
    ASSERT_GE(places.size(), 2u);
    EXPECT_EQ(places[places.size() - 2], std::make_pair(std::string("varnel/no/ind/part_zj_open"), 374));
    EXPECT_EQ(places.back(), std::make_pair(std::string("varnel/no/ind/part_zj_open"), 418));
  }
  EXPECT_EQ(stream_->Storage(), nullptr);
}

TEST_F(LegacyOpen, StorageFiles) {
  HwFileBuilder b;
  b.storage().revision(11).fm_machine(MACH_REP_LOCAL);
  const std::string path = plain(b);
  ASSERT_EQ(open(path), 0);
  EXPECT_NE(stream_->Storage(), nullptr);
  EXPECT_EQ(stream_->HeaderWord(), FM_PART_FILE_TYPE);
  PART_abort_part_file(stream_);
  stream_ = PART_create_stream();

  // Convert set: the machine word names the local representation, nothing to convert.
  ASSERT_EQ(open(path, 0, 0, true), 0);
  PART_abort_part_file(stream_);
  stream_ = PART_create_stream();

  // A failed read of the machine word closes the storage file and is returned.
  zjhost::faults().status("fm1440", FM_STATUS_IO);
  EXPECT_EQ(open(path, 0, 0, true), FM_STATUS_IO);
  EXPECT_EQ(stream_->CfiStream(), -1);
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
  // One reference is the fixture's own, so the failed open gave back whatever it had added. The
  // same stream then serves the write open below.
  EXPECT_EQ(stream_->References(), 1);

  // Write mode creates a storage file.
  ASSERT_EQ(open(dir_.file("new.prt"), PART_OPEN_MODE_WRITE, FM_PART_FILE_TYPE), 0);
  EXPECT_NE(stream_->Storage(), nullptr);
}

TEST_F(LegacyOpen, ForeignFilesAreConvertedToALocalCopy) {
  struct Case {
    const char* what;
    int rep, revision, mode;
    int machine;  // fm_machine (-1: the builder's default)
  };
  const Case cases[] = {
      {"level 9, mode 2: machine 2", MACH_REP_BIG_ENDIAN, 9, PART_OPEN_MODE_READ_FOREIGN, -1},
      {"level 9, swapped length: machine 4", MACH_REP_FOREIGN, 9, 0, -1},
      {"level 12, machine word 2", MACH_REP_BIG_ENDIAN, 12, 0, -1},
      {"level 12, no machine named: read as it is", MACH_REP_LOCAL, 12, 0, 0},
  };
  for (const Case& c : cases) {
    HwFileBuilder b;
    b.rep(c.rep).revision(c.revision);
    // Machine word 0 is a case of its own and must be written, hence >= 0 with -1 as the mark for
    // the default.
    if (c.machine >= 0) b.fm_machine(c.machine);
    const std::string path = plain(b, "f.prt");
    ASSERT_EQ(open(path, c.mode), 0) << c.what;
    // A converted file is read from a copy, so the name behind the descriptor differs from the
    // path that was opened.
    const bool copied = std::string(zjhost::files::file_name(stream_->CfiStream())) != path;
    EXPECT_EQ(copied, c.rep != MACH_REP_LOCAL) << c.what;
    const auto start = data_start();
    // Shows that the bytes were put in local order: 269 is 0x010D, and with its bytes swapped it
    // would read as 0x0D01, 3329.
    EXPECT_EQ(start[0], 269) << c.what;
    EXPECT_EQ(start[4], c.revision) << c.what;
    PART_abort_part_file(stream_);
    stream_ = PART_create_stream();
  }
}

TEST_F(LegacyOpen, WriteOpenOfTheOldestRelease) {
  int fid = -1;
  // A name of 300 characters is refused with -5.
  EXPECT_EQ(part_open_plain_file_for_write(std::string(300, 'a').c_str(), 2, &fid), -5);
  const std::string path = dir_.file("w.prt");
  ASSERT_EQ(part_open_plain_file_for_write(path.c_str(), 2, &fid), 0);
  EXPECT_TRUE(zjhost::files::is_open(fid));
  // This descriptor does not belong to stream_, so TearDown would not close it and its count of
  // open files would fail.
  const int mode = 0;
  int status = 0;
  fm1400(&fid, &mode, &status);
}

}  // namespace
