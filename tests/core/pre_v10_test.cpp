// Pre-V10 16-bit part files: the named-object search f0009_16bit and the entity
// reader PART__read_pre_v10_rm_data with its repairs, on files made by the builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/pre_v10.h"
#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/part_loader.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

using zjhost::testing::HwFileBuilder;
using zjhost::testing::TempDir;
using zjhost::testing::Text;

namespace {

// Record codes of the test files and their layouts (kind, leading flag, number type,
// text count, halfwords).
constexpr int kDisplay = PART16_DISPLAY_RECORD_CODE;
constexpr int kName = PART16_NAME_RECORD_CODE;
constexpr int kNum3 = 7001;     // numeric, three 16-bit integers per item
constexpr int kPlain = 7002;    // plain texts
constexpr int kStruct = 7003;   // leading integer, two texts, two 16-bit integers
constexpr int kHuge = 7004;     // numeric items of 3000 halfwords
constexpr int kZero = 7005;     // numeric items of no halfwords
constexpr int kFileName = 7006; // plain texts (file names on type-10 entities)
constexpr int kEvent = PART16_EVENT_TEXT_CODE;

using zjhost::testing::register_layout;

// Reads a pre-V10 16-bit file into a part as the host's part loader does.
void read_pre_v10_part(const std::string& path, tag_t part) {
  zjhost::loader::read_pre_v10_part(path, part, &PART_open_zj_partfile, &PART__read_pre_v10_rm_data);
}

class PreV10 : public ::testing::Test {
 protected:
  void SetUp() override {
    register_layout(kDisplay, {0, 0, 1, 0, 5});
    register_layout(kName, {0, 0, 1, 1, 0});
    register_layout(kNum3, {0, 0, 1, 0, 3});
    register_layout(kPlain, {0, 0, 1, 1, 0});
    register_layout(kStruct, {1, 1, 1, 2, 2});
    register_layout(kHuge, {0, 0, 1, 0, 3000});
    register_layout(kZero, {0, 0, 1, 0, 0});
    register_layout(kFileName, {0, 0, 1, 1, 0});
    register_layout(kEvent, {1, 0, 1, 1, 0});
    register_layout(PART16_DISPLAY_PARM_REALS_CODE, {0, 0, 4, 0, 4});
    register_layout(PART16_TYPE67_REALS_CODE, {0, 0, 4, 0, 4});
    register_layout(zjhost::rm::rtc(4), {0, 0, 3, 0, 2});
    revins = 9;
  }

  std::string write(HwFileBuilder& b, const std::string& name = "a.prt") { return b.write(dir_.file(name)); }

  // f0009_16bit on a file, looking for `name` under `code` in `chain`.
  int search(const std::string& path, const std::string& name, int code = kName, int chain = 1) {
    FSPEC file;
    file.length = static_cast<int>(path.size());
    path.copy(file.text, path.size());
    FSPEC wanted;
    wanted.length = static_cast<int>(name.size());
    name.copy(wanted.text, name.size());
    int status = 99;
    f0009_16bit(&file, &wanted, &code, &chain, &status);
    EXPECT_EQ(zjhost::files::open_file_count(), 0) << "file left open";
    EXPECT_EQ(zjhost::files::live_stream_count(), 0) << "stream left alive";
    return status;
  }

  // Reads a built file into a new part; returns the part.
  tag_t read(HwFileBuilder& b) {
    const tag_t part = zjhost::create_part("a.prt");
    read_pre_v10_part(write(b), part);
    return part;
  }

  static tag_t by_old_id(int old_id) { return RM_ask_new_tag_of_entity(old_id); }

  TempDir dir_;
};

// A file whose chain 1 holds one entity with the name "TARGET".
HwFileBuilder named_file() {
  HwFileBuilder b;
  b.entity(8).chain(1).record(kName).text("TARGET");
  return b;
}

// ---------------------------------------------------------------------------
// f0009_16bit
// ---------------------------------------------------------------------------
// The open refuses a file whose data do not start as a part file (a count of 13 to
// 268, or no magic) with -38; the header check rejects what passes the open but is
// no header (a count below 1, or a short header without the whole magic) with -150.
TEST_F(PreV10, HeaderLengthsAndMagic) {
  struct Case {
    int length;
    bool magic;
    int status;
  };
  const Case cases[] = {
      {0, true, -150},  {-3, true, -150}, {1, true, -150},  {5, true, 1},      {9, true, 0},
      {12, true, 1},    {13, true, -38},  {268, true, -38}, {269, true, 1},    {300, true, 1},
      {269, false, -38}, {5, false, -38}, {300, false, -38},
  };
  for (const Case& c : cases) {
    HwFileBuilder b = named_file();
    const bool patched = c.length <= 1 || c.length == 13 || c.length == 268;
    if (!patched) b.header_length(c.length);
    if (!c.magic) b.magic("ZJIX  ");
    std::vector<std::uint8_t> bytes = b.build();
    if (patched) {
      // The count of a whole header replaced, the magic left after it.
      const auto l = static_cast<std::uint16_t>(static_cast<std::int16_t>(c.length));
      bytes[2 * FM_HEADER_HALFWORDS] = static_cast<std::uint8_t>(l & 0xFF);
      bytes[2 * FM_HEADER_HALFWORDS + 1] = static_cast<std::uint8_t>(l >> 8);
    }
    zjhost::testing::write_file(dir_.file("h.prt"), bytes);
    EXPECT_EQ(search(dir_.file("h.prt"), "TARGET"), c.status) << "L = " << c.length << " magic " << c.magic;
  }
}

TEST_F(PreV10, ShortHeaderIsZeroFilledAndLongHeaderSkipped) {
  HwFileBuilder b = named_file();
  b.header_length(5).header_word(5, 77);
  write(b);
  auto* stream = PART_create_stream();
  ASSERT_EQ(PART_open_zj_partfile(dir_.file("a.prt").c_str(), 0, 0, false, stream), 0);
  *PART16_file_id() = PART_ask_file_id(stream);
  std::int16_t header[PART16_HEADER_HALFWORDS];
  std::fill(std::begin(header), std::end(header), std::int16_t{-7});
  int status = 1;
  PART16_check_header(header, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(header[0], 5);
  EXPECT_EQ(header[5], 77);
  EXPECT_TRUE(std::all_of(header + 6, header + PART16_HEADER_HALFWORDS, [](std::int16_t h) { return h == 0; }));
  PART_abort_part_file(stream);

  // The check on its own: a wrong magic is a bad header.
  HwFileBuilder wrong = named_file();
  wrong.magic("ZJIX  ");
  write(wrong, "w.prt");
  int fid = -1;
  ASSERT_EQ(CFI_open_file(dir_.file("w.prt").c_str(), FM_MODE_READ, 2, 1, &fid), 0);
  const int words = FM_HEADER_HALFWORDS;
  fm1430(&fid, &words, &status);
  *PART16_file_id() = fid;
  PART16_check_header(header, &status);
  EXPECT_EQ(status, -150);
  const int mode = 0;
  fm1400(&fid, &mode, &status);
}

TEST_F(PreV10, ChainSearch) {
  struct Case {
    const char* what;
    int status;
  };
  // Chain 1: A (a block of another code, then "OTHER"), B ("TARGET" first, then "X"),
  // chain 2: one entity whose first name block says "X" and second "TARGET2"; chain 3 empty.
  HwFileBuilder b;
  b.chains(3);
  auto& a = b.entity(8).chain(1);
  a.record(kNum3).numbers({1, 2, 3}).numbers({4, 5, 6});
  a.record(kPlain).text("HELLO").text("WORLD!");
  a.record(kStruct).structured(7, {Text{"AB", {}}, Text{"", -1}}, {1, 2});
  a.record(kName).text("OTHER");
  b.entity(8).chain(1).record(kName).text("TARGET");
  auto& c = b.entity(8).chain(2);
  c.record(kName).text("X");
  c.record(kName).text("TARGET2");
  const std::string path = write(b);
  EXPECT_EQ(search(path, "TARGET", kName, 1), 1);
  EXPECT_EQ(search(path, "OTHER", kName, 1), 1);
  EXPECT_EQ(search(path, "TARG", kName, 1), 0);        // a longer name in the file
  EXPECT_EQ(search(path, "TARGETS", kName, 1), 0);
  EXPECT_EQ(search(path, "TARGET2", kName, 2), 0);     // only the first block of the code counts
  EXPECT_EQ(search(path, "X", kName, 2), 1);
  EXPECT_EQ(search(path, "TARGET", kName, 3), 0);      // an empty chain
  EXPECT_EQ(search(path, "TARGET", kName, 4), 0);      // a chain the table does not hold
  EXPECT_EQ(search(path, "TARGET", kName, 0), 0);
  EXPECT_EQ(search(path, "HELLO", kPlain, 1), 1);
  EXPECT_EQ(search(dir_.file("missing.prt"), "TARGET"), -2);
}

TEST_F(PreV10, BrokenChainsEndTheSearch) {
  {  // a chain that comes back to its first entity
    HwFileBuilder b;
    b.entity(8).chain(1).record(kName).text("A");
    b.entity(8).chain(1).next(0).record(kName).text("B");
    EXPECT_EQ(search(write(b), "NONE"), -38);
  }
  {  // a chain pointing past the end of the file
    HwFileBuilder b;
    b.entity(8).chain(1).next_at(100, 0).record(kName).text("A");
    EXPECT_EQ(search(write(b), "NONE"), FM_STATUS_EOF);
  }
  {  // an entity header count above 14
    HwFileBuilder b;
    b.entity(8).chain(1).header_count(15).record(kName).text("A");
    EXPECT_EQ(search(write(b), "A"), -38);
  }
  {  // a file cut inside the entity stream
    HwFileBuilder b = named_file();
    b.truncate(2 * (16 + 270 + 8 + 2));
    EXPECT_EQ(search(write(b), "TARGET"), FM_STATUS_EOF);
  }
}

// The first entity whose name matches ends the walk, so a broken rest of the chain
// cannot turn a find into an error; an empty wanted name matches a name of no
// characters only, never a name the file leaves out.
TEST_F(PreV10, AFindEndsTheWalkAndAnEmptyNameMatchesOnlyAnEmptyOne) {
  struct Case {
    const char* what;
    std::function<void(HwFileBuilder&)> build;
    const char* wanted;
    int status;
  };
  const Case cases[] = {
      {"found, then a position past the end",
       [](HwFileBuilder& b) { b.entity(8).chain(1).next_at(100, 0).record(kName).text("TARGET"); }, "TARGET", 1},
      {"found, then a chain back to its start",
       [](HwFileBuilder& b) {
         b.entity(8).chain(1).record(kName).text("A");
         b.entity(8).chain(1).next(0).record(kName).text("TARGET");
       },
       "TARGET", 1},
      {"not found before the break", [](HwFileBuilder& b) { b.entity(8).chain(1).next_at(100, 0).record(kName).text("A"); },
       "TARGET", FM_STATUS_EOF},
      {"empty wanted name, empty name in the file",
       [](HwFileBuilder& b) { b.entity(8).chain(1).record(kName).text(""); }, "", 1},
      {"empty wanted name, name left out, then an empty name",
       [](HwFileBuilder& b) {
         b.entity(8).chain(1).record(kName).missing_text();
         b.entity(8).chain(1).record(kName).text("");
       },
       "", 1},
      {"empty wanted name, name left out",
       [](HwFileBuilder& b) { b.entity(8).chain(1).record(kName).missing_text(); }, "", 0},
      {"empty wanted name, a named entity", [](HwFileBuilder& b) { b.entity(8).chain(1).record(kName).text("A"); }, "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HwFileBuilder b;
    c.build(b);
    EXPECT_EQ(search(write(b), c.wanted), c.status);
  }
  // Nor does a wanted length outside what a name specification holds.
  HwFileBuilder b = named_file();
  const std::string path = write(b);
  for (int length : {-1, FSPEC_MAX_CHARS + 1}) {
    FSPEC file;
    file.length = static_cast<int>(path.copy(file.text, FSPEC_MAX_CHARS));
    FSPEC wanted;
    std::string("TARGET").copy(wanted.text, 6);
    wanted.length = length;
    int code = kName;
    int chain = 1;
    int status = 99;
    f0009_16bit(&file, &wanted, &code, &chain, &status);
    EXPECT_EQ(status, 0) << length;
  }
}

TEST_F(PreV10, InjectedReadStatuses) {
  HwFileBuilder b = named_file();
  const std::string path = write(b);
  zjhost::faults().status("fm1104", 3);
  EXPECT_EQ(search(path, "TARGET"), -38);  // a positive read status
  zjhost::faults().status("fm1107", -25, 4);
  EXPECT_EQ(search(path, "TARGET"), -25);  // a negative one is returned as it is
}

TEST_F(PreV10, NumericSkipSteps) {
  HwFileBuilder b;
  auto& e = b.entity(8).chain(1);
  auto& big = e.record(kNum3);
  for (int i = 0; i < 1000; ++i) big.numbers({1, 2, 3});
  e.record(kHuge).numbers({}).numbers({});
  e.record(kZero).item_count(5);
  e.record(kName).text("TARGET");
  const std::string path = write(b);
  zjhost::journal().watch("fm1307");
  EXPECT_EQ(search(path, "TARGET"), 1);
  std::vector<std::string> skips;
  for (const auto& call : zjhost::journal().calls_of("fm1307")) skips.push_back(call.args.at(1));
  EXPECT_EQ(skips, (std::vector<std::string>{"&2046", "&954", "&3000", "&3000"}));
}

// ---------------------------------------------------------------------------
// PART__read_pre_v10_rm_data
// ---------------------------------------------------------------------------
TEST_F(PreV10, DisplayKindsAndWordsByRevision) {
  struct Case {
    int revision, type, kind;
    int new_kind;
    std::vector<int> words;  // display words 1..3 of the new entity
    bool display_record;
  };
  // Stored words e9..e13 = 11, 12, 0x19, 0x1C, 15.
  const Case cases[] = {
      {2, 20, 1, 3, {12, 0x19, 0x14}, true},   // shifted down, e11 := e12 with bit 3 cleared
      {2, 20, 3, 2, {0, 0, 0}, false},
      {2, 55, 1, 2, {0, 0, 0}, false},
      {2, 60, 1, 3, {12, 0x19, 0x14}, false},  // no display record for type 60
      {4, 20, 3, 3, {0, 0, 0}, false},
      {4, 20, 1, 2, {0, 0, 0}, false},
      {4, 55, 3, 2, {0, 0, 0}, false},
      {6, 20, 1, 1, {0, 0, 0}, false},
      {9, 20, 1, 1, {11, 12, 0x18}, false},  // e11 with bit 0 cleared
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    SetUp();
    HwFileBuilder b;
    b.revision(c.revision);
    b.entity(c.type).id(5).kind(c.kind).words(11, 12, 0x19, 0x1C, 15);
    read(b);
    const tag_t e = by_old_id(5);
    ASSERT_NE(e, NULL_TAG);
    const auto display = zjhost::rm::find_entity(e)->display();
    const std::string what = "r" + std::to_string(c.revision) + " type " + std::to_string(c.type) + " kind " +
                             std::to_string(c.kind);
    EXPECT_EQ(display[3], c.new_kind) << what;
    EXPECT_EQ(std::vector<int>(display.begin(), display.begin() + 3), c.words) << what;
    const auto records = zjhost::rm::records(e, kDisplay);
    EXPECT_EQ(records.size(), c.display_record ? 1u : 0u) << what;
    if (c.display_record) {
      EXPECT_EQ(zjhost::testing::record_text(e, kDisplay, 1), "i:12 i:25 i:20 i:0 i:0") << what;
    }
  }
}

TEST_F(PreV10, EntitiesRecordsAndAttributes) {
  HwFileBuilder b;
  b.revision(9).word7(2);
  b.entity(8).id(17).record(kName).text("BLOCK1");
  b.entity(71).id(18);
  b.entity(20).id(19);
  b.entity(45, 1).id(20);
  auto& t = b.entity(60).id(21);
  t.record(kPlain).text("HELLO").missing_text();
  t.record(kStruct).structured(-2, {Text{"AB", {}}, Text{"", -1}}, {-3, 4});
  t.record(kEvent).structured(0, {Text{"EVENT", {}}});
  b.entity(10).id(22).record(kFileName).text("/old/dir/PART1.prt  ");
  zjhost::answers().push_text("et9130", "block1");
  read(b);

  EXPECT_EQ(ES_ask_v9_eid_attr(by_old_id(17)), 17);
  EXPECT_EQ(ES_ask_v9_eid_attr(by_old_id(18)), 18);
  EXPECT_EQ(ES_ask_v9_eid_attr(by_old_id(19)), 0);
  ES_remove_v9_eid_attr(by_old_id(17));
  EXPECT_EQ(ES_ask_v9_eid_attr(by_old_id(17)), 0);
  EXPECT_EQ(WCS_ask_tag(), 20u);
  EXPECT_EQ(zjhost::journal().count("RM_entity_loaded"), 6u);

  EXPECT_EQ(zjhost::testing::record_text(by_old_id(17), kName, 1), "c:\"block1\"");  // through et9130
  const tag_t text = by_old_id(21);
  EXPECT_EQ(zjhost::testing::record_text(text, kPlain, 1), "c:\"HELLO\"");
  EXPECT_EQ(zjhost::testing::record_text(text, kPlain, 2), "c:\"..Unknown.\"");
  EXPECT_EQ(zjhost::testing::record_text(text, kStruct, 1), "i:65534 c:\"AB\" c:\"..Unknown.\" i:-3 i:4");
  EXPECT_EQ(zjhost::journal().count("mce_ftn_convert_9_to_10"), 1u);
  EXPECT_EQ(zjhost::testing::record_text(text, kEvent, 1), "c:\"EVENT\"");
  EXPECT_EQ(zjhost::testing::record_text(by_old_id(22), kFileName, 1), "c:\"PART1.prt\"");
  EXPECT_FALSE(zjhost::rm::load_state());
  EXPECT_FALSE(zjhost::rm::bit16_flag());
}

// Names and event texts go through their conversions whatever their length, an empty
// one included; only a text the file leaves out (a negative count) has nothing to convert.
TEST_F(PreV10, NamesAndEventTextsOfEveryLengthAreConverted) {
  HwFileBuilder b;
  b.revision(9);
  auto& e = b.entity(60).id(30);
  e.record(kName).text("").text("AB").missing_text();
  e.record(kEvent).structured(0, {Text{"", {}}}).structured(0, {Text{"EV", {}}}).structured(0, {Text{"", -1}});
  zjhost::answers().push_text("et9130", "N");              // the empty name: cut to its count 0
  zjhost::answers().push_text("mce_ftn_convert_9_to_10", "Q");  // the empty event text, likewise
  read(b);

  std::vector<std::string> names, events;
  for (const auto& call : zjhost::journal().calls_of("et9130")) names.push_back(call.args.at(0));
  for (const auto& call : zjhost::journal().calls_of("mce_ftn_convert_9_to_10")) events.push_back(call.args.at(1));
  EXPECT_EQ(names, (std::vector<std::string>{"&0", "&2"}));
  EXPECT_EQ(events, (std::vector<std::string>{"&0", "&2"}));

  const tag_t t = by_old_id(30);
  EXPECT_EQ(zjhost::testing::record_text(t, kName, 1), "c:\"\"");
  EXPECT_EQ(zjhost::testing::record_text(t, kName, 2), "c:\"AB\"");
  EXPECT_EQ(zjhost::testing::record_text(t, kName, 3), "c:\"\"");
  EXPECT_EQ(zjhost::testing::record_text(t, kEvent, 1), "c:\"\"");
  EXPECT_EQ(zjhost::testing::record_text(t, kEvent, 2), "c:\"EV\"");
  EXPECT_EQ(zjhost::testing::record_text(t, kEvent, 3), "c:\"..Unknown.\"");
}

// The part loader puts the part's length unit where the old routines read it.
TEST_F(PreV10, LoaderSetsTheLengthUnitFromThePartsUnits) {
  for (int units : {0, 1}) {
    HwFileBuilder b = named_file();
    const tag_t part = zjhost::create_part("u.prt");
    zjhost::set_part_units(part, units);
    zjhost::block("acom")->set_real(zjhost::kAcomLengthUnit, 0.0);
    read_pre_v10_part(write(b), part);
    EXPECT_DOUBLE_EQ(zjhost::block("acom")->get_real(zjhost::kAcomLengthUnit), units == 1 ? 25.4 : 1.0);
  }
}

TEST_F(PreV10, DisplayRecordBlocks) {
  HwFileBuilder b;
  b.entity(20).id(1).kind(3).record(kDisplay).numbers({7, 8, 0x7F, -1, 5});  // displayable: display words
  b.entity(67).id(2).kind(3).record(kDisplay).numbers({7, 8, 0x7F, 0, 0});   // not displayable: a record
  b.entity(20).id(3).kind(2).record(kDisplay).numbers({7, 8, 9, 0, 0});      // kind 2: skipped
  // 410 items take two chunks; the second holds one item, and the display words past
  // it are 0, not what the first chunk left.
  auto& two_chunks = b.entity(20).id(4).kind(3).record(kDisplay);
  for (int i = 0; i < 409; ++i) two_chunks.numbers({1, 1, 1, 1, 1});
  two_chunks.numbers({4, 3, 2, 1, 9});
  read(b);
  const auto words = zjhost::rm::find_entity(by_old_id(1))->display();
  EXPECT_EQ(std::vector<int>(words.begin(), words.begin() + 6), (std::vector<int>{7, 8, 0x76, -1, 5, 0}));
  const auto last = zjhost::rm::find_entity(by_old_id(4))->display();
  std::vector<int> want(RM_DISPLAY_WORDS, 0);
  want[0] = 4, want[1] = 3, want[2] = 2 & 0xFFF6, want[3] = 1, want[4] = 9;
  EXPECT_EQ(std::vector<int>(last.begin(), last.end()), want);
  EXPECT_EQ(zjhost::testing::record_text(by_old_id(2), kDisplay, 1), "i:7 i:8 i:118 i:0 i:0");
  EXPECT_TRUE(zjhost::rm::records(by_old_id(3), kDisplay).empty());
}

TEST_F(PreV10, NumericBlocksInChunks) {
  HwFileBuilder b;
  auto& big = b.entity(60).id(1).record(kNum3);
  for (int i = 0; i < 1000; ++i) big.numbers({double(i), 2, 3});
  b.entity(60).id(2).record(kZero).item_count(4);
  zjhost::journal().watch("rm232_16");
  read(b);
  std::vector<std::string> counts;
  for (const auto& call : zjhost::journal().calls_of("rm232_16")) counts.push_back(call.args.at(2));
  EXPECT_EQ(counts, (std::vector<std::string>{"&682", "&318"}));
  EXPECT_EQ(zjhost::rm::records(by_old_id(1), kNum3).size(), 1000u);
  EXPECT_EQ(zjhost::testing::record_text(by_old_id(1), kNum3, 1000), "i:999 i:2 i:3");
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "F3504_16BIT: ZERO RECORD SIZE");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/f3504_16bit");
  EXPECT_EQ(zjhost::internal_errors()[0].line, 161);
}

TEST_F(PreV10, FloatFormatProbe) {
  auto display_parm_file = [](double tenth) {
    HwFileBuilder b;
    auto& block = b.entity(53, 20).id(1).record(PART16_DISPLAY_PARM_REALS_CODE);
    for (int i = 1; i <= 12; ++i) block.numbers({i == 10 ? tenth : 1.5});
    return b;
  };
  HwFileBuilder good = display_parm_file(1.0e-4);
  read(good);
  EXPECT_EQ(zjhost::rm::records(by_old_id(1), PART16_DISPLAY_PARM_REALS_CODE).size(), 12u);

  HwFileBuilder bad = display_parm_file(2.0);
  const tag_t part = zjhost::create_part("b.prt");
  try {
    read_pre_v10_part(bad.write(dir_.file("b.prt")), part);
    FAIL() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 641121);
    EXPECT_EQ(e.askText(), "Part appears to have floats in the wrong format (0, bdbb, 432d, a9fc)");
    ASSERT_GE(e.Locations().size(), 2u);
    EXPECT_EQ(e.Locations().back(), std::make_pair(std::string("varnel/no/ind/part_load_pre_v10"), 189));
  }
  EXPECT_FALSE(zjhost::rm::load_state());
  EXPECT_FALSE(zjhost::rm::bit16_flag());
}

TEST_F(PreV10, DisplayParmAndType67Repairs) {
  HwFileBuilder b;
  b.entity(8).id(30);
  b.entity(8).id(31);
  auto& parm = b.entity(53, 21).id(40).record(zjhost::rm::rtc(4));
  for (int i = 1; i <= 55; ++i) parm.numbers({i >= 49 && i <= 52 ? (i % 2 == 1 ? 30.0 : 0.0) : double(i)});
  auto& reals = b.entity(67).id(41).record(PART16_TYPE67_REALS_CODE);
  for (int i = 0; i < 450; ++i) reals.numbers({i == 0 ? -2.7 : i + 0.9});
  // Reals beyond the range of an int (a fuzzer's find) give the nearest int, no number gives 0.
  b.entity(67).id(42).record(PART16_TYPE67_REALS_CODE).numbers({1e300}).numbers({-1e300}).numbers({std::nan("")});
  read(b);
  const tag_t entity = by_old_id(40);
  const auto values = zjhost::testing::simple_ints(entity, zjhost::rm::rtc(4));
  ASSERT_EQ(values.size(), 55u);
  const int t30 = static_cast<int>(by_old_id(30));
  EXPECT_EQ(std::vector<int>(values.begin() + 48, values.begin() + 52), (std::vector<int>{t30, 0, t30, 0}));
  EXPECT_EQ(values[47], 48);
  EXPECT_TRUE(zjhost::internal_errors().empty());

  const tag_t e67 = by_old_id(41);
  EXPECT_TRUE(zjhost::rm::records(e67, PART16_TYPE67_REALS_CODE).empty());
  const auto ints = zjhost::testing::simple_ints(e67, PART16_TYPE67_INTS_CODE);
  ASSERT_EQ(ints.size(), 450u);
  EXPECT_EQ(ints[0], -2);
  EXPECT_EQ(ints[449], 449);
  EXPECT_EQ(zjhost::testing::simple_ints(by_old_id(42), PART16_TYPE67_INTS_CODE),
            (std::vector<int>{INT32_MAX, INT32_MIN, 0}));
}

TEST_F(PreV10, DisplayParmOfBadLength) {
  auto b = zjhost::testing::PartBuilder{}.workPart();
  b.entity(53, 21).simpleInts(zjhost::rm::rtc(4), std::vector<int>(56, 0));
  b.build();
  PART__fix_display_parm_entity(b.rmPart());
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Bad length 56 for display parm entity " + std::to_string(b.last()));
  EXPECT_EQ(zjhost::internal_errors()[0].line, 104);
}

TEST_F(PreV10, Type67ReferencesBecomeLinks) {
  auto b = zjhost::testing::PartBuilder{}.workPart();
  b.entity(8).as("a");
  b.entity(8).as("b");
  b.entity(67).link(PART16_TYPE67_REFERENCE_CODE, 0, "a").link(PART16_TYPE67_REFERENCE_CODE, 0, "b");
  b.build();
  tag_t e = b.last();
  convert_pre_v10_type67_records(&e);
  EXPECT_TRUE(zjhost::rm::records(e, PART16_TYPE67_REFERENCE_CODE).empty());
  EXPECT_EQ(zjhost::testing::simple_tags(e, PART16_TYPE67_LINK_CODE), (std::vector<tag_t>{b.tag("b"), b.tag("a")}));
  EXPECT_EQ(zjhost::testing::simple_tags(b.tag("a"), PART16_TYPE67_LINK_BACK_CODE), (std::vector<tag_t>{e}));
}

TEST_F(PreV10, EmptyStream) {
  HwFileBuilder b;
  const tag_t part = read(b);
  EXPECT_TRUE(zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part)).empty());
  EXPECT_TRUE(zjhost::internal_errors().empty());
}

// A stream that ends other than at its end marker keeps what was read and repaired,
// logs the status and the count, and raises 641122 with the load state cleared.
TEST_F(PreV10, IncompleteStreamsRaise641122) {
  struct Case {
    const char* what;
    int status;
  };
  for (int variant = 0; variant < 4; ++variant) {
    zjhost::testing::reset();
    SetUp();
    HwFileBuilder b;
    b.entity(8).id(1);
    auto& parm = b.entity(53, 21).id(2).record(zjhost::rm::rtc(4));
    for (int i = 1; i <= 30; ++i) parm.numbers({i == 26 ? 1.0 : 0.0});
    int expected = 0;
    switch (variant) {
      case 0: b.entity(8).id(3).header_count(15); expected = 1; break;        // count above 14
      case 1: b.no_end_marker().no_trailer(); expected = FM_STATUS_EOF; break;  // early end of the file
      case 2: b.entity(82).id(3); revins = 10; expected = 1;                  // rejected type, raise returns
        zjhost::set_ftn_raise_returns(true); break;
      case 3: b.entity(8).id(3).block_count(3); expected = FM_STATUS_EOF; break;  // blocks past the end
    }
    const tag_t part = zjhost::create_part("c.prt");
    const std::string path = b.write(dir_.file("c.prt"));
    try {
      read_pre_v10_part(path, part);
      ADD_FAILURE() << "variant " << variant << ": no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 641122) << variant;
    }
    const int read = variant == 3 ? 3 : 2;
    EXPECT_EQ(zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part)).size(), static_cast<std::size_t>(read));
    EXPECT_NE(zjhost::system_log().find("status " + std::to_string(expected) + " after " + std::to_string(read) +
                                        " entities"),
              std::string::npos)
        << variant << ": " << zjhost::system_log();
    EXPECT_EQ(zjhost::testing::simple_ints(by_old_id(2), zjhost::rm::rtc(4)).at(25), static_cast<int>(by_old_id(1)));
    EXPECT_FALSE(zjhost::rm::load_state());
    EXPECT_FALSE(zjhost::rm::bit16_flag());
  }
}

TEST_F(PreV10, RejectedTypeRaises641024) {
  HwFileBuilder b;
  b.entity(8).id(1);
  b.entity(133).id(2);
  revins = 10;
  const tag_t part = zjhost::create_part("d.prt");
  try {
    read_pre_v10_part(write(b), part);
    FAIL() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 641024);
    EXPECT_EQ(e.Locations().back(), std::make_pair(std::string("varnel/no/ind/part_load_pre_v10"), 189));
  }
  EXPECT_FALSE(zjhost::rm::load_state());
  EXPECT_FALSE(zjhost::rm::bit16_flag());
  EXPECT_EQ(zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part)).size(), 1u);

  zjhost::testing::reset();
  SetUp();
  revins = 11;  // a part of revision 11 keeps these types
  HwFileBuilder later;
  later.revision(11).entity(133).id(2);
  read(later);
  EXPECT_NE(by_old_id(2), NULL_TAG);
}

TEST_F(PreV10, HostErrorsLeaveThroughTheExceptionPath) {
  // The restoration of the load state and the 16-bit flag may fail as well: both are
  // restored all the same, and the reader's own error is the one that leaves.
  struct Case {
    const char* failing_restore;
    int call;
  };
  const Case cases[] = {{nullptr, 0}, {"RM_clear_load_state", 1}, {"RM_set_16bit_flag", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_restore != nullptr ? c.failing_restore : "no restore fails");
    zjhost::testing::reset();
    SetUp();
    HwFileBuilder b;
    b.entity(8).id(1);
    b.entity(8).id(2);
    zjhost::faults().raise("rm070", 123456, 2);
    if (c.failing_restore != nullptr) zjhost::faults().raise(c.failing_restore, 654321, c.call);
    const tag_t part = zjhost::create_part("e.prt");
    try {
      read_pre_v10_part(write(b), part);
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), 123456);
      EXPECT_EQ(e.Locations().back(), std::make_pair(std::string("varnel/no/ind/part_load_pre_v10"), 189));
    }
    EXPECT_FALSE(zjhost::rm::load_state());
    EXPECT_FALSE(zjhost::rm::bit16_flag());
    EXPECT_EQ(zjhost::files::open_file_count(), 0);
    EXPECT_EQ(zjhost::internal_errors().size(), c.failing_restore != nullptr ? 1u : 0u);
  }
}

}  // namespace

// Writes the seed corpora of the 16-bit fuzz targets when VARNEL_WRITE_FUZZ_CORPUS names
// the fuzz/corpus directory: builder-made files, whole for the open, without their
// file-manager header for the two readers (whose targets put one before the input).
TEST_F(PreV10, WriteFuzzCorpora) {
  const char* root = std::getenv("VARNEL_WRITE_FUZZ_CORPUS");
  if (root == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FUZZ_CORPUS not set";
  std::vector<std::pair<std::string, HwFileBuilder>> files;
  {
    HwFileBuilder b;
    b.chains(2);
    auto& a = b.entity(8).chain(1).id(3);
    a.record(kNum3).numbers({1, 2, 3}).numbers({4, 5, 6});
    a.record(kPlain).text("HELLO").missing_text();
    a.record(kStruct).structured(7, {Text{"AB", {}}, Text{"", -1}}, {1, 2});
    a.record(kName).text("TARGET");
    b.entity(71).chain(2).id(4).record(kName).text("FACE");
    b.entity(20).id(5).kind(3).record(kDisplay).numbers({1, 2, 3, 4, 5});
    auto& parm = b.entity(53, 21).id(6).record(zjhost::rm::rtc(4));
    for (int i = 1; i <= 30; ++i) parm.numbers({i == 26 ? 3.0 : 0.0});
    b.entity(67).id(7).record(PART16_TYPE67_REALS_CODE).numbers({1.5}).numbers({-2.5});
    b.entity(10).id(8).record(kFileName).text("/a/b/C.prt");
    b.entity(60).id(9).record(kEvent).structured(0, {Text{"EV", {}}});
    files.emplace_back("mixed", b);
  }
  {
    HwFileBuilder b;
    b.revision(2).word7(2);
    b.entity(20).id(1).kind(1).words(1, 2, 3, 4, 5);
    b.entity(45, 1).id(2);
    auto& reals = b.entity(53, 20).id(3).record(PART16_DISPLAY_PARM_REALS_CODE);
    for (int i = 1; i <= 10; ++i) reals.numbers({1.0e-4});
    files.emplace_back("revision2", b);
  }
  {
    HwFileBuilder b;
    b.header_length(5);
    b.entity(8).chain(1).record(kName).text("TARGET");
    b.entity(8).chain(1).next(0);
    files.emplace_back("cyclic", b);
  }
  {
    HwFileBuilder b;
    b.rep(MACH_REP_BIG_ENDIAN).revision(12);
    b.entity(8).chain(1).record(kName).text("TARGET");
    files.emplace_back("big_endian", b);
  }
  {
    HwFileBuilder b;
    b.storage();
    b.entity(8).chain(1).record(kName).text("TARGET");
    files.emplace_back("storage", b);
  }
  for (auto& [name, builder] : files) {
    std::vector<std::uint8_t> whole = builder.build();
    zjhost::testing::write_file(std::string(root) + "/legacy_open/" + name, whole);
    if (name == "big_endian" || name == "storage") continue;
    std::vector<std::uint8_t> data(whole.begin() + 2 * FM_HEADER_HALFWORDS, whole.end());
    // The search's seeds start with the wanted name: its length + 1, then its bytes.
    const std::string wanted = "TARGET";
    std::vector<std::uint8_t> search_seed;
    search_seed.reserve(1 + wanted.size() + data.size());
    search_seed.push_back(static_cast<std::uint8_t>(wanted.size() + 1));
    search_seed.insert(search_seed.end(), wanted.begin(), wanted.end());
    search_seed.insert(search_seed.end(), data.begin(), data.end());
    zjhost::testing::write_file(std::string(root) + "/f0009_16bit/" + name, search_seed);
    zjhost::testing::write_file(std::string(root) + "/pre_v10_reader/" + name, data);
  }
}

namespace {

TEST_F(PreV10, ASecondEntityUnderAnOldIdIsKeptAndLinksGoToTheFirst) {
  HwFileBuilder b;
  b.entity(8).id(5).record(kName).text("FIRST");
  b.entity(71).id(5).record(kName).text("SECOND");
  b.entity(8).id(6).record(kName).text("OTHER");
  const tag_t part = read(b);
  const tag_t rm_part = PART_ask_rm_part_of_part(part);
  ASSERT_EQ(zjhost::rm::entities_of_part(rm_part).size(), 3u);
  const tag_t second = zjhost::rm::entities_of_type(rm_part, 71).at(0);
  EXPECT_EQ(zjhost::rm::entities_of_type(rm_part, 8).at(0), by_old_id(5));
  EXPECT_EQ(zjhost::testing::record_text(by_old_id(5), kName, 1), "c:\"FIRST\"");
  EXPECT_EQ(zjhost::testing::record_text(second, kName, 1), "c:\"SECOND\"");
  EXPECT_EQ(zjhost::system_log(), "Pre-V10 part: a second entity has old id 5; links to that id go to the first\n");
}

}  // namespace
