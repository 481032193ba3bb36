// The version-18 part with the old post records of milling, lathe and setup parameter
// sets: the post-data pass turns them into post-command entities in slots 1 and 2, and
// a set converted before gains none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../plugin/convert_runner.h"
#include "cam_records/post_commands.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-v18-post.json";

using zjhost::rm::Element;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
tag_t read_fixture() { return zjhost::text_form::read(slurp(kFixture)); }

// The general post record: `postgp` ints and reals by byte offset, the array text.
std::vector<Element> general(const std::map<int, int>& ints, const std::map<int, double>& reals, std::string text) {
  std::vector<Element> e(195);
  text.resize(440, ' ');
  e[0] = Element::Chars(text);
  for (int i = 0; i < 126; ++i) {
    auto it = ints.find(504 + 4 * i);
    e[static_cast<std::size_t>(6 + i)] = Element::Int(it == ints.end() ? 0 : it->second);
  }
  for (int i = 0; i < 63; ++i) {
    auto it = reals.find(8 * i);
    e[static_cast<std::size_t>(132 + i)] = Element::Real(it == reals.end() ? 0.0 : it->second);
  }
  return e;
}
// A print entry: three numbers and the print text.
std::vector<Element> entry(int a, int b, int c, const std::string& text) {
  std::vector<Element> e(9);
  e[0] = Element::Chars(text);
  e[6] = Element::Int(a);
  e[7] = Element::Int(b);
  e[8] = Element::Int(c);
  return e;
}
// The machine post record: ints by byte offset, the first reals.
std::vector<Element> machine(const std::map<int, int>& ints, const std::vector<double>& reals) {
  std::vector<Element> e(160);
  for (std::size_t i = 0; i < 30; ++i) e[i] = Element::Real(i < reals.size() ? reals[i] : 0.0);
  for (int i = 0; i < 40; ++i) {
    auto it = ints.find(240 + 4 * i);
    e[static_cast<std::size_t>(120 + i)] = Element::Int(it == ints.end() ? 0 : it->second);
  }
  return e;
}

// Milling sets 110 and 210, lathe 310, setup 11 with old post records, and a set
// converted before (a post command in slot 1, an old record left).
tag_t make() {
  zjhost::testing::PartBuilder b;
  b.workPart().version(18).fileName("cam-v18-post.prt");
  const int header = zjhost::cam::m0701c_code(), stop = 1 << 14;
  const std::string stop_word = std::string(360, ' ') + "Stop";
  b.entity(107, 110).as("pocket").name("PS_POCKET").ints(header, {2, 0, 110, 0});
  b.record(kPostGeneralRecordCode,
           general({{524, 1}, {516, 8}, {520, 16 | stop}, {512, 12}, {664, stop}}, {{336, 2.5}}, stop_word));
  b.record(kPostGeneralRecordCode, entry(1, 23, 45, "COOLANT ON"));
  b.record(kPostMachineRecordCode, machine({{252, 3}}, {1.5}));
  b.entity(107, 210).as("contour").name("PS_CONTOUR").ints(header, {2, 0, 210, 0});
  b.record(kPostGeneralRecordCode, general({{536, 2}, {652, stop | 32}}, {}, ""));
  b.record(kPostMachineRecordCode, machine({}, {}));
  b.entity(107, 310).as("lathe").name("PS_LATHE").ints(header, {2, 0, 310, 0});
  b.record(kPostGeneralRecordCode, general({{652, 1024}}, {}, ""));
  b.record(kPostMachineRecordCode, machine({{264, 1}}, {0.25}));
  b.entity(107, 11).as("setup").name("PS_SETUP").ints(header, {2, 0, 11, 0});
  b.record(kPostGeneralRecordCode, general({}, {}, ""));
  b.entity(116, 1).as("done_cmd");
  b.entity(107, 210).as("done").name("PS_DONE").ints(header, {2, 0, 210, 0});
  b.link(zjhost::rm::rtc(1508), 0, "done_cmd");
  b.record(kPostGeneralRecordCode, general({{536, 9}}, {}, ""));
  const tag_t part = b.build();
  tag_t done = b.tag("done");
  int code = zjhost::rm::rtc(1508), record = 1, item = 2, two = 2;
  const int slot[2] = {1, 0};
  rm432(&done, &code, &record, &item, &two, slot);
  zjhost::cam::entity_block(b.tag("done_cmd"), "postgp")->set_int(536, 9);
  return part;
}

TEST(CamPostFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  zjhost::testing::reset();
  std::ofstream(std::string(folder) + "/cam-v18-post.json") << zjhost::text_form::write(make());
}

TEST(CamPostFixture, TheShippedPartIsTheBuiltOne) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(zjhost::text_form::write(make()), text);
}

tag_t set_named(tag_t part, const std::string& name) {
  Orv::Part::TypeIterator it(part, 107);
  for (tag_t t = it.Begin(); t != NULL_TAG; t = it.Next())
    if (Orv::OM::UserObjectName::Get(t) == name) return t;
  return NULL_TAG;
}

int count(tag_t e, int code) { return rm503(&e, &code, nullptr); }

// The post command linked in the slot (0 for an empty slot).
tag_t command_in(tag_t set, int slot) {
  tag_t tag = NULL_TAG;
  int kind = 0, word = 0;
  et1650(&set, &slot, &tag, &kind, &word);
  EXPECT_EQ(kind, slot);
  return tag;
}

TEST(CamPostFixture, Version18SetsGetTheirPostCommandsOnce) {
  zjhost::testing::reset();
  const tag_t part = read_fixture();
  const tag_t pocket = set_named(part, "PS_POCKET"), contour = set_named(part, "PS_CONTOUR");
  const tag_t lathe = set_named(part, "PS_LATHE"), setup = set_named(part, "PS_SETUP");
  const tag_t done = set_named(part, "PS_DONE");
  ASSERT_NE(done, NULL_TAG);
  cam_convert_post_and_boundaries();

  // Pocket: a milling command in slot 1 whose post flags went into the milling block.
  const tag_t p1 = command_in(pocket, 1);
  ASSERT_NE(p1, NULL_TAG);
  EXPECT_EQ(command_in(pocket, 2), NULL_TAG);
  EXPECT_EQ(RM_ask_entity_subtype(p1), 1);
  EXPECT_EQ(zjhost::cam::entity_block(p1, "postgp")->get_int(520), 0);
  EXPECT_EQ(zjhost::cam::entity_block(p1, "postgp")->get_int(512), -939);
  EXPECT_EQ(zjhost::cam::entity_block(p1, "postmp")->get_int(252), 3);
  EXPECT_EQ(zjhost::cam::entity_block(p1, "postp")->get_int(104), 1);  // the print entry came along
  EXPECT_EQ(zjhost::cam::entity_block(pocket, "millgp")->get_int(1172), 12);
  EXPECT_EQ(zjhost::cam::entity_block(pocket, "millgp")->get_int(1180), 2);
  // Contour: the flagged mode word makes a second command with the mode reset.
  const tag_t c2 = command_in(contour, 2);
  ASSERT_NE(command_in(contour, 1), NULL_TAG);
  ASSERT_NE(c2, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_subtype(c2), 2);
  EXPECT_EQ(zjhost::cam::entity_block(c2, "postgp")->get_int(652), 0x4200);
  // Lathe: its word 264 asks for a command; setup: a command whatever the blocks.
  EXPECT_NE(command_in(lathe, 1), NULL_TAG);
  EXPECT_EQ(zjhost::cam::entity_block(command_in(lathe, 1), "postmp")->get_int(264), 1);
  EXPECT_NE(command_in(setup, 1), NULL_TAG);
  EXPECT_EQ(count(setup, kPostCommandLinkCode), 1);
  for (tag_t set : {pocket, contour, lathe, setup}) {
    EXPECT_EQ(count(set, kPostGeneralRecordCode), 0);
    EXPECT_EQ(count(set, kPostMachineRecordCode), 0);
  }
  // The set converted before keeps its link and its records.
  EXPECT_EQ(count(done, kPostCommandLinkCode), 1);
  EXPECT_EQ(count(done, kPostGeneralRecordCode), 1);

  const std::size_t commands = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 116).size();
  EXPECT_EQ(commands, 6u);  // five made, one there before
  cam_convert_post_and_boundaries();
  EXPECT_EQ(zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 116).size(), commands);
  EXPECT_EQ(count(contour, kPostCommandLinkCode), 2);
}

TEST(CamPostFixture, TheConverterShowsThePostCommandsInTheirSlots) {
  const varnel_test::Outcome r = varnel_test::convert(kFixture + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {" type 116 subtype 1\n", " type 116 subtype 2\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
