// Bad old part files on the whole path varnel-convert runs: each ends with a host
// error at the caller, or with a converted part whose text form reads back; none
// ends the process, loops, or leaves a file, a stream or the load state behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/pre_v10.h"
#include "whole_path.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::HwFileBuilder;
using zjhost::testing::Text;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  bool converted = false;
  int code = 0;        // the host error when not converted
  std::string text;    // the text form when converted
};

// Runs the whole path on the bytes of a file and checks what every run must leave.
Outcome convert_bytes(const std::string& bytes) {
  zjhost::testing::reset();
  zjhost::set_strict(false);  // misuse logged: the run shows every call the host refuses
  zjhost::testing::TempDir dir;
  const std::string path = dir.file("bad.prt");
  std::ofstream(path, std::ios::binary) << bytes;
  Outcome out;
  try {
    out.text = varnel_test::convert_part(path, bytes);
    out.converted = true;
  } catch (const Orv::Error::Exception& e) {
    out.code = e.askCode();
  }
  EXPECT_EQ(zjhost::files::open_file_count(), 0);
  EXPECT_EQ(zjhost::files::live_stream_count(), 0);
  EXPECT_FALSE(zjhost::rm::load_state());
  EXPECT_FALSE(zjhost::rm::bit16_flag());
  if (out.converted) {
    zjhost::testing::reset();
    EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(out.text)), out.text);
  }
  return out;
}

std::string bytes_of(HwFileBuilder& b) {
  zjhost::testing::TempDir dir;
  return slurp(b.write(dir.file("built.prt")));
}

TEST(BadInput, EveryTruncationOfTheSamplesIsAnErrorOrAPart) {
  for (const char* name : {"sample-v9.prt", "sample-v9-big-endian.prt"}) {
    const std::string whole = slurp(std::string(VARNEL_SAMPLES) + "/" + name);
    ASSERT_FALSE(whole.empty());
    int converted = 0;
    // Every halfword boundary: each entity boundary and each place inside a record.
    for (std::size_t size = 0; size < whole.size(); size += 2) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(size));
      converted += convert_bytes(whole.substr(0, size)).converted ? 1 : 0;
    }
    // Only a cut in the trailer after the end marker still gives the whole part.
    EXPECT_LE(converted, 4) << name;
    EXPECT_TRUE(convert_bytes(whole).converted) << name;
  }
}

TEST(BadInput, OddFilesEndAsTheyShould) {
  const std::string name_ff(8, '\xFF');
  const std::string with_nul("A\0B", 3);
  const std::string double_byte("\x8A\xBF\x8E\x9A", 4);
  std::mt19937 rng(9);
  std::string random(1000, '\0');
  for (char& c : random) c = static_cast<char>(rng());

  struct Case {
    const char* what;
    std::function<std::string()> file;
    bool converted;
    const char* text;  // a piece the text form holds when converted
  };
  const Case cases[] = {
      {"an empty file", [] { return std::string(); }, false, nullptr},
      {"random bytes", [&] { return random; }, false, nullptr},
      {"a name of 0xFF bytes",
       [&] {
         HwFileBuilder b;
         b.entity(8).id(3).record(PART16_NAME_RECORD_CODE).text(name_ff);
         return bytes_of(b);
       },
       true, R"({"bytes": "ffffffffffffffff"})"},
      {"a text with an embedded NUL",
       [&] {
         HwFileBuilder b;
         b.entity(60).id(3).record(PART16_EVENT_TEXT_CODE).structured(0, {Text{with_nul, {}}});
         return bytes_of(b);
       },
       true, R"({"bytes": "410042"})"},
      {"a text in an old double-byte encoding",
       [&] {
         HwFileBuilder b;
         b.entity(8).id(3).record(PART16_NAME_RECORD_CODE).text(double_byte);
         return bytes_of(b);
       },
       true, R"({"bytes": "8abf8e9a"})"},
      {"an item count of 0x7fff",
       [] {
         HwFileBuilder b;
         b.entity(60).id(3).record(PART16_EVENT_TEXT_CODE).structured(0, {Text{"EV", {}}}).item_count(0x7fff);
         return bytes_of(b);
       },
       false, nullptr},
      {"a chain that points back to itself",
       [] {
         HwFileBuilder b;
         b.entity(8).id(3).chain(1).next(0).record(PART16_NAME_RECORD_CODE).text("LOOP");
         return bytes_of(b);
       },
       true, "\"LOOP\""},
      {"a file revision of 32767",
       [] {
         HwFileBuilder b;
         b.revision(32767).entity(8).id(3);
         return bytes_of(b);
       },
       false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = convert_bytes(c.file());
    EXPECT_EQ(r.converted, c.converted) << "host error " << r.code;
    if (c.text != nullptr) {
      EXPECT_NE(r.text.find(c.text), std::string::npos) << r.text;
    }
  }
}

// A count the file does not hold makes no records beyond the items read.
TEST(BadInput, AnItemCountBeyondTheFileMakesNoEmptyRecords) {
  HwFileBuilder b;
  b.entity(60).id(3).record(PART16_EVENT_TEXT_CODE).structured(0, {Text{"EV", {}}}).item_count(0x7fff);
  const std::string bytes = bytes_of(b);
  zjhost::testing::TempDir dir;
  const std::string path = dir.file("count.prt");
  std::ofstream(path, std::ios::binary) << bytes;
  const tag_t part = zjhost::create_part(path);
  EXPECT_THROW(zjhost::loader::read_pre_v10_part(path, part, &PART_open_zj_partfile, &PART__read_pre_v10_rm_data),
               Orv::Error::Exception);
  const std::vector<tag_t> entities = zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), 60);
  ASSERT_EQ(entities.size(), 1u);
  // Records for the few items the rest of the file gave, not for 32767.
  EXPECT_LT(zjhost::rm::records(entities[0], RM__ask_v10_rtc_of_rtc(PART16_EVENT_TEXT_CODE)).size(), 16u);
}

}  // namespace
