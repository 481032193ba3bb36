// What the diff of two moments of a part shows of the images of parameter blocks: the
// bytes that changed on whole words, and the blocks of an entity made or gone, or of a
// block an entity gains or loses, as added or removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/text_form.h"

namespace {

// The image of block `name` of the part's first entity of `type`.
unsigned char* block_of(tag_t part, int type, const std::string& name) {
  const tag_t entity = zjhost::rm::entities_of_type(zjhost::rm_part_of(part), type).at(0);
  return zjhost::cam::entity_block(entity, name)->data();
}

// A changed byte shows the whole word it lies in (never the tail of a real); one equal
// word between two changed ones stays on their line, two start a new one; a line
// holds at most four words.
TEST(TextFormDiff, BlockBytesShowOnWholeWords) {
  // The real 1.0 at byte 408 and the int 3 at byte 448.
  const tag_t part = zjhost::text_form::read(R"({"version": 30, "entities": [{"id": 1, "type": 107,
      "subtype": 210, "blocks": {"millgp": [[408, "000000000000f03f"], [448, "03"]]}}]})");
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  unsigned char* bytes = block_of(part, 107, "millgp");
  bytes[414] = 0x00;  // 1.0 -> 2.0: only the two top bytes differ
  bytes[415] = 0x40;
  bytes[448] = 4;  // words 448 and 464 with 456 equal between: one line
  bytes[464] = 5;
  bytes[512] = 6;  // words 512 and 536 with two equal between: two lines
  bytes[536] = 7;
  for (int w = 0; w < 5; ++w) bytes[600 + 8 * w] = 1;  // five words in a row: four, then one
  EXPECT_EQ(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)),
            "entity 1 -> 1 type 107 subtype 210\n"
            "  block millgp 408: 000000000000f03f -> 0000000000000040\n"
            "  block millgp 448: 030000000000000000000000000000000000000000000000 -> "
            "040000000000000000000000000000000500000000000000\n"
            "  block millgp 512: 0000000000000000 -> 0600000000000000\n"
            "  block millgp 536: 0000000000000000 -> 0700000000000000\n"
            "  block millgp 600: 0000000000000000000000000000000000000000000000000000000000000000 -> "
            "0100000000000000010000000000000001000000000000000100000000000000\n"
            "  block millgp 632: 0000000000000000 -> 0100000000000000\n");
}

// The blocks of an entity deleted or created show as its records do, "- " or "+ " with
// the words that hold something, never as a change to or from zeros; so does a block
// an entity that stays gains.
TEST(TextFormDiff, BlocksOfAnEntityGoneOrMadeShowRemovedOrAdded) {
  const tag_t part = zjhost::text_form::read(R"({"version": 30, "entities": [
      {"id": 1, "type": 107, "subtype": 110, "blocks": {"millgp": [[414, "f03f"], [1096, "01"], [1112, "01"]]}},
      {"id": 2, "type": 107, "subtype": 210}]})");
  const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
  const tag_t rm_part = zjhost::rm_part_of(part);
  const std::vector<tag_t> entities = zjhost::rm::entities_of_type(rm_part, 107);
  zjhost::cam::entity_block(entities.at(1), "contup")->data()[4] = 9;
  zjhost::rm::delete_entity(entities.at(0));
  const tag_t made = zjhost::rm::create_entity(rm_part, 107, 330);
  zjhost::cam::entity_block(made, "groovp")->data()[17] = 0x2a;
  EXPECT_EQ(zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)),
            "entity 2 -> 1 type 107 subtype 210\n"
            "  block contup 0: + 0000000009000000\n"
            "entity created -> 2 type 107 subtype 330\n"
            "  state: + 3\n"
            "  block groovp 16: + 002a000000000000\n"
            "entity 1 -> deleted type 107 subtype 110\n"
            "  state: - 3\n"
            "  block millgp 408: - 000000000000f03f\n"
            "  block millgp 1096: - 010000000000000000000000000000000100000000000000\n");
}

// A record of many elements shows on lines of at most 200 characters, each broken
// after a ", " outside a text, and costs as much as its length: ten times the
// elements take about ten times as long, not a hundred.
TEST(TextFormDiff, ALongRecordIsBrokenAtTheCostOfItsLength) {
  // The listing of an entity whose one record holds `elements` elements (a text with
  // ", " in it every seventh) deleted, and the least time it took of three.
  auto listing = [](std::size_t elements, double* seconds, std::string* record) {
    std::string list;
    for (std::size_t k = 0; k < elements; ++k)
      list += (k == 0 ? "" : ", ") + (k % 7 == 0 ? std::string("\"a, b\"") : std::to_string(k));
    *record = "    - [" + list + "]";
    const tag_t part = zjhost::text_form::read(R"({"version": 48, "entities": [{"id": 1, "type": 3,
        "records": [{"code": 1590, "records": [[)" + list + "]]}]}]}");
    const zjhost::text_form::Snapshot before = zjhost::text_form::snapshot(part);
    zjhost::rm::delete_entity(zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 3).at(0));
    const zjhost::text_form::Snapshot after = zjhost::text_form::snapshot(part);
    std::string text;
    *seconds = 1e9;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      text = zjhost::text_form::diff(before, after);
      *seconds = std::min(*seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return text;
  };
  double small = 0, large = 0;
  std::string record;
  listing(12'000, &small, &record);
  const std::string text = listing(120'000, &large, &record);
  EXPECT_LT(large, 30 * small) << "12,000 elements: " << small << " s, 120,000: " << large << " s";
  // The pieces, their indent dropped, give the record's line back.
  std::istringstream lines(text);
  std::string line, joined;
  while (std::getline(lines, line)) {
    ASSERT_LE(line.size(), 200u) << line;
    if (line.rfind("    - [", 0) == 0) joined = line;
    else if (!joined.empty() && line.rfind("        ", 0) == 0) joined += " " + line.substr(8);
  }
  EXPECT_TRUE(joined == record) << joined.size() << " " << record.size();
}

}  // namespace
