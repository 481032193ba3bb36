// What the stand-in's own drafting objects carry, as the host's do, so that the
// drafting fix-up pass of a current part finds nothing to repair on them: a note made
// from note data holds its text block, a new ordinate origin its dimension
// preferences; and a name set knows a view by its name.
#include <gtest/gtest.h>

#include <string>

#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;

std::size_t count_of(tag_t entity, int index) { return zjhost::rm::records(entity, zjhost::rm::rtc(index)).size(); }

TEST(HostMadeAnnotations, ANoteFromNoteDataHoldsItsLinesAsOneTextBlock) {
  PartBuilder b;
  b.workPart();
  b.build();
  ANN_NOTE_data_s* data = ANN_NOTE_init_creation_defaults();
  data->lines = static_cast<TEXT_t*>(SM_alloc(2 * sizeof(TEXT_t)));
  data->lines[0] = TEXT_init_string("first");
  data->lines[1] = TEXT_init_string("second");
  data->line_count = 2;
  data->angle = 90.0;
  tag_t note = NULL_TAG;
  ASSERT_EQ(Orv::Annot::BasicNoteFactory::FromNoteData(data, &note), 0);
  ANN_NOTE_free_data(data);

  ASSERT_EQ(ANN_TEXT_ask_text_block_count(note), 1);
  ASSERT_EQ(ANN_TEXT_ask_line_count(note, 1), 2);
  const std::string lines[] = {"first", std::string("second") + '\3'};
  for (int line = 1; line <= 2; ++line) {
    tag_t block = NULL_TAG;
    char* text = nullptr;
    ANN_TEXT_ask_text_data(note, 1, line, &block, &text);
    EXPECT_EQ(text, lines[line - 1]);
    SM_free(text);
  }
  EXPECT_TRUE(ANN_TEXT_has_displayable_text(note));
  // The block's angle is in radians (item 15 of the text record).
  const zjhost::rm::Record record = zjhost::rm::records(note, zjhost::rm::rtc(1202)).at(0);
  EXPECT_DOUBLE_EQ(record.elements[14].as_real(), 1.5707963267948966);
}

TEST(HostMadeAnnotations, ANewOrdinateOriginHoldsItsDimensionPreferences) {
  PartBuilder b;
  b.workPart().entity(25, 37).as("point");
  b.build();
  std::string name;
  tag_t origin = NULL_TAG;
  ASSERT_EQ(drf_Ordinate_CreateOrigin(b.tag("point"), 0, 1, 0, 1, 1, 2, &name, &origin), 0);
  ASSERT_EQ(count_of(origin, 1576), 1u);
  const zjhost::rm::Record preferences = zjhost::rm::records(origin, zjhost::rm::rtc(1576)).at(0);
  EXPECT_EQ(preferences.elements.size(), 48u);
  EXPECT_TRUE(ANN_BASE_is_converted_to_v16(origin));
}

// A view entered into a name set makes the set know every view that bears its name
// now; a view of another name, or an unnamed view not entered, is not known.
TEST(HostNameSets, AViewIsKnownByItsName) {
  PartBuilder b;
  b.workPart();
  b.entity(60, 10).as("entered").name("SH1@0");
  b.entity(60, 10).as("same").name("SH1@0");
  b.entity(60, 10).as("other").name("SH2@0");
  b.entity(60, 10).as("unnamed");
  b.entity(60, 10).as("renamed").name("OLD");
  b.build();
  ES_name_set_s* set = ES_create_name_set();
  const tag_t entered = b.tag("entered"), renamed = b.tag("renamed");
  EXPECT_EQ(ES_lookup_entity_in_name_set(set, b.tag("same")), NULL_TAG);
  ES_insert_entity_into_name_set(set, entered);
  ES_insert_entity_into_name_set(set, renamed);
  Orv::Attr::UserName::Set(renamed, "NEW");
  const struct {
    const char* view;
    tag_t known;
  } cases[] = {{"entered", entered}, {"same", entered}, {"other", NULL_TAG}, {"unnamed", NULL_TAG}};
  for (const auto& c : cases) EXPECT_EQ(ES_lookup_entity_in_name_set(set, b.tag(c.view)), c.known) << c.view;
  Orv::Attr::UserName::Set(b.tag("other"), "NEW");  // by the name borne now
  EXPECT_EQ(ES_lookup_entity_in_name_set(set, b.tag("other")), renamed);
  EXPECT_EQ(ES_lookup_entity_in_name_set(nullptr, entered), NULL_TAG);
  ES_delete_name_set(set);
}

}  // namespace
