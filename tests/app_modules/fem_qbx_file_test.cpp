// The QBX data file the host's FEM module loads beside a part it reads: the header it
// takes (or refuses), the state the reader then reads, and the shipped file of
// tests/fixtures/fem-moldflow-qbx-v03.json. Run with VARNEL_WRITE_FIXTURES=<folder> to
// write the shipped file anew.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "zjhost/fem.h"
#include "zjhost/part_loader.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "qbx_image.h"

namespace {

namespace vf = varnel::fem;
using varnel_test::QbxImage;
using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
constexpr const char* kError = "TSERR Error Reading QBX File  \n";
constexpr int kIndexPage = 65;  // after the header's at most 36 + 2 x 64 halfwords

int word(char a, char b) { return (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b); }

// A record of the shipped file: its entry (items and attribute 2 as the loads need)
// and the blocks of its name (item 1) and integers (item 2).
void shipped_record(QbxImage& img, int r, int next, int name_halfwords, const std::string& name,
                    const std::vector<int>& ints) {
  const int blocks = 1000 + 80 * r;
  img.record(r, next, 40, {blocks, blocks + 40}, 1);
  img.block(blocks, 0, std::vector<int>(static_cast<std::size_t>(name_halfwords), word(' ', ' ')));
  img.chars(blocks + 4, name);
  img.block(blocks + 40, 0, ints);
}

// The QBX data of the Moldflow part: three element types (kind 3) and six load types,
// two of each of the kinds 4, 5 and 7. The fifth load, "Face Temperature", is applied
// to element faces (a 4 in the file), its direction derived from the face (mode 1)
// and scaled by its first real value.
QbxImage shipped_image() {
  QbxImage img(1, kIndexPage);
  img.header(9, {0, 0, 0, 1, 4, 6, 0, 8}, {0, 0, 0, 3, 2, 2, 0, 2}, 16);
  // Elements: shape code, node-template index, edge and face masks, property masks 1 to 3.
  shipped_record(img, 1, 2, 6, "Tri3", {5, 7, 8199, 4097, 0, 3, 0});
  shipped_record(img, 2, 3, 6, "Quad4", {7, 10, 8207, 4097, 0, 7, 0});
  shipped_record(img, 3, 0, 6, "Runner", {2, 2, 4099, 0, 0, 0, 0});
  // Loads: file application kind, direction mode, value position, enabled code, the
  // vector, real and integer counts, then k, f and g of the component flags.
  shipped_record(img, 4, 5, 20, "Force", {1, 2, 1, 1, 1, 0, 0, 1, 2, 1});
  shipped_record(img, 5, 0, 20, "Moment", {1, 2, 1, 1, 1, 0, 0, 1, 2, 1});
  shipped_record(img, 6, 7, 20, "Displacement", {1, 3, 1, 1, 1, 0, 0, 1, 2, 2});
  shipped_record(img, 7, 0, 20, "Rotation", {1, 3, 1, 1, 1, 0, 0, 1, 2, 2});
  shipped_record(img, 8, 9, 20, "Face Temperature", {4, 1, 1, 1, 0, 1, 0, 0, 0, 0});
  shipped_record(img, 9, 0, 20, "Edge Flux", {3, 1, 1, 1, 0, 1, 0, 0, 0, 0});
  return img;
}

// Halfwords of the shipped file: the last block ends before halfword 1800.
constexpr std::size_t kShippedHalfwords = 1800;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class QbxFile : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
  void TearDown() override { vf::qbx_reset(); }

  // A part with a FEM master (or without), read by the host from `dir_/part.json`.
  void read_part(bool with_master = true, const std::string& file = "part.json") {
    PartBuilder b;
    b.workPart();
    if (with_master) b.entity(vf::kTypeMaster).record(vf::kSolverNameCode, {Element::Int(0), Element::Chars("Moldflow")});
    b.build();
    zjhost::loader::set_part_file(dir_.file(file));
    zjhost::loader::part_read(CONTEXT_ask_work_part());
  }
  std::string element_name(int p) {
    char name[12];
    std::memset(name, '?', sizeof name);
    int shape = 0, node_template = 0, masks[5] = {};
    QBX_element_descriptor(&p, name, &shape, &node_template, masks);
    return std::string(name, sizeof name);
  }

  zjhost::testing::TempDir dir_;
};

TEST(QbxShippedFile, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  shipped_image().save(std::string(folder) + "/fem-moldflow-qbx-v03.qbx", kShippedHalfwords);
}

TEST(QbxShippedFile, TheShippedFileIsWhatTheBuilderWrites) {
  EXPECT_EQ(slurp(std::string(VARNEL_FIXTURES) + "/fem-moldflow-qbx-v03.qbx"), shipped_image().bytes(kShippedHalfwords));
}

// The file beside the part's file, of the part's name with ".qbx", is loaded when the
// part has a FEM master; the reader reads its records through the host's state, from
// the kinds' sequences on. The next part read replaces the state: one of no file
// leaves it empty.
TEST_F(QbxFile, TheFileBesideAPartWithAMasterIsTheReadersData) {
  shipped_image().save(dir_.file("part.qbx"), kShippedHalfwords);
  read_part();
  EXPECT_EQ(element_name(2), "Quad4       ");
  int size = 0;
  QBX_element_table_size(&size);
  EXPECT_EQ(size, 3);
  char name[20];
  int enabled = -1, p = 5, application = 0, mode = 0, position = 0;
  QBX_load_name(&p, name, &enabled);
  EXPECT_EQ(std::string(name, 20), "Face Temperature    ");
  QBX_load_direction_mode(&p, &application, &mode, &position);
  EXPECT_EQ((std::vector<int>{application, mode, position}), (std::vector<int>{3, 1, 1}));
  EXPECT_EQ(zjhost::system_log(), "");

  // A part read from no file: the state is empty again.
  PartBuilder other;
  other.workPart();
  other.entity(vf::kTypeMaster);
  other.build();
  zjhost::loader::part_read(CONTEXT_ask_work_part());
  EXPECT_EQ(element_name(1), "????????????");
  EXPECT_EQ(zjhost::system_log(), kError);
}

// Where the reader finds no data: no file beside the part, a part without a master, a
// part file of another name (the name is the part file's own, not a folder's search).
TEST_F(QbxFile, NoFileOrNoMasterLeavesTheStateEmpty) {
  struct Case {
    const char* why;
    bool with_master;
    const char* part_file;
    const char* qbx_file;
  } cases[] = {{"no file beside", true, "a.json", nullptr},
               {"no master", false, "b.json", "b.qbx"},
               {"another part's file", true, "c.json", "other.qbx"},
               {"a part file without extension", true, "d", "d.json.qbx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    zjhost::testing::reset();
    if (c.qbx_file != nullptr) shipped_image().save(dir_.file(c.qbx_file), kShippedHalfwords);
    read_part(c.with_master, c.part_file);
    EXPECT_EQ(element_name(1), "????????????");
    EXPECT_EQ(zjhost::system_log(), kError);
  }
  // Without extension the file is the part's name with ".qbx".
  zjhost::testing::reset();
  shipped_image().save(dir_.file("e.qbx"), kShippedHalfwords);
  read_part(true, "e");
  EXPECT_EQ(element_name(1), "Tri3        ");
}

// A file that is no QBX data file, or whose header does not hold, is a host error
// naming the file and what is wrong; the state stays empty and the reader reads
// nothing of it.
TEST_F(QbxFile, AHeaderThatDoesNotHoldIsAHostError) {
  struct Case {
    const char* why;
    std::string bytes;
    const char* message;
  };
  auto image = [](auto change) {
    QbxImage img = shipped_image();
    change(img);
    return img.bytes(kShippedHalfwords);
  };
  std::vector<Case> cases = {
      {"no QBX file", "PK\x03\x04 something else", "does not start with \"QBX1\""},
      {"cut in its header", shipped_image().bytes(20), "the file ends within its header"},
      {"cut in its index page addresses", image([](QbxImage& i) { i.set32(7, 40); }).substr(0, 100),
       "the file ends within its header"},
      {"too many index pages", image([](QbxImage& i) { i.set32(7, 65); }), "65 index pages, where 0 to 64"},
      {"negative index pages", image([](QbxImage& i) { i.set32(7, -1); }), "-1 index pages"},
      {"no entries per page", image([](QbxImage& i) { i.set32(5, 0); }), "0 index entries per page"},
      {"more entries than a page holds", image([](QbxImage& i) { i.set32(5, 81); }), "81 index entries per page"},
      {"a highest record without an entry", image([](QbxImage& i) { i.set32(3, 17); }),
       "the highest record 17 has no index entry"},
      {"a first record beyond the highest", image([](QbxImage& i) { i.set32(9 + 2 * 2, 10); }),
       "record kind 3 names record 10 first"},
      {"a negative count", image([](QbxImage& i) { i.set32(23 + 2 * 6, -3); }), "record kind 7 names"},
      {"an index page in the header", image([](QbxImage& i) { i.set32(37, 30); }), "index page 1 at halfword 30"},
      {"an index page past the end", image([](QbxImage& i) { i.set32(37, 2200); }), "index page 1 at halfword 2200"},
      {"an index page at a huge address", image([](QbxImage& i) { i.set32(37, 0x7FFFFFFF); }),
       "index page 1 at halfword 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    zjhost::testing::reset();
    {
      std::ofstream out(dir_.file("part.qbx"), std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    try {
      read_part();
      ADD_FAILURE() << "no host error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), zjhost::fem::kBadQbxFile);
      const std::string what = e.what();
      EXPECT_NE(what.find("QBX data file " + dir_.file("part.qbx") + ": "), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    EXPECT_EQ(zjhost::loader::part_file(), "") << "the part's file is forgotten after a hook's error";
    EXPECT_EQ(element_name(1), "????????????");
  }
}

// What is not a regular file is refused without being read (a pipe would block), and
// a file larger than the module reads is refused before its header is read.
TEST_F(QbxFile, OnlyARegularFileOfBoundedSizeIsRead) {
  ASSERT_EQ(::mkdir(dir_.file("part.qbx").c_str(), 0700), 0);
  EXPECT_THROW(read_part(), Orv::Error::Exception);
  ASSERT_EQ(::rmdir(dir_.file("part.qbx").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.file("part.qbx").c_str(), 0600), 0);
  try {
    read_part();
    ADD_FAILURE() << "no host error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  ASSERT_EQ(::unlink(dir_.file("part.qbx").c_str()), 0);
  {
    std::ofstream out(dir_.file("part.qbx"), std::ios::binary);
    out << shipped_image().bytes(kShippedHalfwords);
  }
  ASSERT_EQ(::truncate(dir_.file("part.qbx").c_str(), 4096LL * 5120 + 1), 0);
  try {
    read_part();
    ADD_FAILURE() << "no host error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 4096 pages"), std::string::npos) << e.what();
  }
}

}  // namespace
