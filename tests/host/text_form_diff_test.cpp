// What the diff of two moments of a part shows of the images of parameter blocks: the
// bytes that changed on whole words, and the blocks of an entity made or gone, or of a
// block an entity gains or loses, as added or removed.
#include <gtest/gtest.h>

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

}  // namespace
