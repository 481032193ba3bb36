// What the annotation family keeps of a part beside its records (placements of
// annotations, drafting preferences, parts lists, base types, fix-up attributes,
// containers, font tables and notes made from note data) comes back from the text
// form as it was set, and a value the family cannot take is refused with its place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "refusal.h"
#include "zjhost/annotation.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

// The entity of the part with this user name.
tag_t named(tag_t part, const std::string& name) {
  // The names are set with UserObjectName and travel in the text, so they find an entity in the
  // reread part, where the builder's labels and the old tags no longer serve.
  for (tag_t t : zjhost::rm::entities_of_part(PART_ask_rm_part_of_part(part)))
    if (Orv::OM::UserObjectName::Get(t) == name) return t;
  // Marks the test as failed but lets it run on, since an ASSERT cannot be used in a function that
  // returns a value.
  ADD_FAILURE() << "no entity " << name;
  return NULL_TAG;
}

// The setter is passed as a member pointer, so one helper serves both texts. The text is freed
// once the setter returns, and the object, though passed by value, still sets the data of the
// entity it stands for.
void set_text(Orv::Annot::BaseTypeObject o, void (Orv::Annot::BaseTypeObject::*set)(TEXT_t), const char* chars) {
  TEXT_t text = TEXT_init_string(chars);
  (o.*set)(text);
  TEXT_free(text);
}
// Takes over the text: its characters are copied before it is freed, so the caller must not use it
// again. A null text gives an empty string.
std::string take_text(TEXT_t text) {
  std::string s = text == nullptr ? "" : TEXT_ask_chars(text);
  TEXT_free(text);
  return s;
}

// A part holding something in each map, set through the services the conversion calls.
tag_t part_with_everything() {
  // Each entity gets a label for b.tag in this function and the same word as its user name for the
  // lookup after the reread.
  zjhost::testing::PartBuilder b;
  b.workPart().version(48);
  b.entity(25, 1).as("note").name("note");
  b.entity(155, 4).as("base").name("base");
  b.entity(154, 0).as("container").name("container");
  b.entity(154, 0).as("emptied").name("emptied");
  b.entity(25, 2).as("member").name("member");
  b.entity(27, 0).as("fonts").name("fonts");
  b.entity(25, 3).as("image").name("image");
  const tag_t part = b.build();
  const tag_t note = b.tag("note");

  const double origin[3] = {1.5, -2.0, 0.25};
  ANN_BASE_set_mapped_origin(note, origin);
  // The -0.0 compares equal to the 0.0 the test expects, so a sign lost in reading could show only
  // in the final comparison of the two texts.
  const double box[2][3] = {{0, 0, 0}, {10.0, 4.5, -0.0}};
  ANN_set_box_corners(note, box);

  const ANN_GBL_cfw_s centerline{3, 2, 2};
  ANN_GBL_set_centerline_cfw(part, &centerline);
  const ANN_GBL_cfw_s xhatch{1, 1, 3};
  ANN_GBL_set_xhatch_cfw(part, &xhatch);
  ANN_GBL_set_dimension_text_angle(part, 30.0);
  // This setter takes no part, unlike its neighbours, yet the test asks the angle of this part; so
  // the part built above has to be the one it applies to.
  ANN_GBL_set_drafting_aid_angle(45.0);
  const int retained[3] = {186, 7, 1};
  ANN_RETAIN_set_gbl_cfw(part, retained);

  const double point[3] = {100.0, 50.0, 0.0};
  const PLIST_prefs_s prefs{1, 7};
  const tag_t plist = Orv::PLISTFactory::object(part, point, &prefs, NULL_TAG, true, false, true);
  Orv::OM::UserObjectName::Set(plist, "plist");
  // Differs in both fields from the list's own preferences {1, 7}, so a mix-up of the list's and
  // the section's would show.
  const PLIST_prefs_s second{2, 5};
  PLIST_set_section_prefs(plist, 1, &second);
  // Setting 4 is given twice with setting 2 between. The test expects all three pairs in call
  // order, so the settings are neither merged nor sorted and a later value does not replace the
  // earlier one.
  PLIST_set_routing_setting(plist, 4, 1);
  PLIST_set_routing_setting(plist, 2, 0);
  PLIST_set_routing_setting(plist, 4, 2);
  ANNOT_image_set_flag(b.tag("image"), true);

  Orv::Annot::BaseTypeObject base(b.tag("base"));
  set_text(base, &Orv::Annot::BaseTypeObject::SetBaseType, "PIPE");
  // A control character in the kind checks that the text form carries characters that need
  // escaping.
  set_text(base, &Orv::Annot::BaseTypeObject::SetKind, "K\x01");
  base.SetValue(-3);

  ATTR_set_value(note, "FIXUP", "COUNT", 4);
  Orv::Annot::Utils::SetIntAttrOfTitle(note, Orv::Annot::Utils::draftingPointIntAttrTitle, 1);
  ANNOT_container_add_member(b.tag("container"), b.tag("member"));
  ANNOT_container_add_member(b.tag("container"), note);
  // Adding a member and taking it out again leaves a container with no members, which must still
  // come back as a container.
  ANNOT_container_add_member(b.tag("emptied"), note);
  ANNOT_container_remove_member(b.tag("emptied"), note);

  // The answer is the place of the name in the table, counted from 1.
  EXPECT_EQ(ZJFONT_add_font(b.tag("fonts"), "standard"), 1);
  EXPECT_EQ(ZJFONT_add_font(b.tag("fonts"), "kanji"), 2);
  ANN_NOTE_data_s* data = ANN_NOTE_init_creation_defaults();
  // The array and its two texts are handed to data and released only through ANN_NOTE_free_data
  // below, so they must not be freed separately.
  data->lines = static_cast<TEXT_t*>(SM_alloc(2 * sizeof(TEXT_t)));
  data->lines[0] = TEXT_init_string("FIRST");
  // These two bytes are not valid UTF-8, as 0xB0 cannot start a character, so the text form has to
  // carry them as bytes and not as decoded text.
  data->lines[1] = TEXT_init_string("\xB0\xA1");
  data->line_count = 2;
  // The middle coordinate is left at its default, which the test expects to be 0.
  data->origin[0] = 6.0;
  data->origin[2] = 0.5;
  data->font = 2;
  *data->orientation = 3;
  data->int_92 = 1;
  data->char_height = 4.0;
  data->angle = 90.0;
  data->vertical = 1;
  tag_t made = NULL_TAG;
  EXPECT_EQ(Orv::Annot::BasicNoteFactory::FromNoteData(data, &made), 0);
  // The data goes away before the part is written, so the note has to hold its own copy of the
  // lines and values.
  ANN_NOTE_free_data(data);
  Orv::OM::UserObjectName::Set(made, "made");
  return part;
}

TEST(AnnotationSaved, EveryMapComesBackFromTheTextForm) {
  zjhost::testing::reset();
  const std::string written = zjhost::text_form::write(part_with_everything());
  // Checked first because a map left out of the text would be missing from both writings, and
  // their comparison would not notice.
  for (const char* member : {"\"annotation_placement\"", "\"drafting_preferences\"", "\"retained_annotation_cfw\"",
                             "\"parts_list\"", "\"routing_settings\"", "\"annotation_image_flag\"",
                             "\"base_type_data\"", "\"annotation_int_attributes\"", "\"container_members\"",
                             "\"font_names\"", "\"note_data\""})
    EXPECT_NE(written.find(member), std::string::npos) << member;

  // Empties the host, so that what is asked below can come only from the text.
  zjhost::testing::reset();
  const tag_t part = zjhost::text_form::read(written);
  const tag_t note = named(part, "note");

  double origin[3];
  ANN_ask_origin(note, origin);
  EXPECT_EQ(std::vector<double>(origin, origin + 3), (std::vector<double>{1.5, -2.0, 0.25}));
  double box[2][3];
  ANN_BASE_ask_box_corners(note, box);
  EXPECT_EQ(std::vector<double>(box[1], box[1] + 3), (std::vector<double>{10.0, 4.5, 0.0}));

  ANN_GBL_cfw_s cfw;
  ANN_GBL_ask_centerline_cfw(part, &cfw);
  EXPECT_EQ((std::vector<int>{cfw.colour, cfw.font, cfw.width}), (std::vector<int>{3, 2, 2}));
  ANN_GBL_ask_xhatch_cfw(part, &cfw);
  EXPECT_EQ((std::vector<int>{cfw.colour, cfw.font, cfw.width}), (std::vector<int>{1, 1, 3}));
  EXPECT_EQ(ANN_GBL_ask_dimension_text_angle(part), 30.0);
  EXPECT_EQ(ANN_GBL_ask_drafting_aid_angle(part), 45.0);
  int retained[3];
  ANN_RETAIN_ask_gbl_cfw(part, retained);
  EXPECT_EQ(std::vector<int>(retained, retained + 3), (std::vector<int>{186, 7, 1}));

  const tag_t plist = named(part, "plist");
  // The caller owns what each of these two queries gives back, so it is freed before the pointer
  // is used again for the section's preferences.
  PLIST_prefs_s* prefs = PLIST_ask_prefs(plist);
  EXPECT_EQ((std::pair{prefs->state_flag, prefs->style}), (std::pair{1, 7}));
  PLIST_free_prefs(prefs);
  prefs = PLIST_ask_section_prefs(plist, 1);
  EXPECT_EQ((std::pair{prefs->state_flag, prefs->style}), (std::pair{2, 5}));
  PLIST_free_prefs(prefs);
  double position[3];
  PLIST_ask_position(plist, position);
  EXPECT_EQ(position[0], 100.0);
  logical flags[3];
  PLIST_ask_flags(plist, flags);
  EXPECT_EQ(std::vector<logical>(flags, flags + 3), (std::vector<logical>{true, false, true}));
  EXPECT_EQ(zjhost::annotation::routing_settings(plist), (std::vector<std::pair<int, int>>{{4, 1}, {2, 0}, {4, 2}}));
  EXPECT_TRUE(ANNOT_image_ask_flag(named(part, "image")));

  Orv::Annot::BaseTypeObject base(named(part, "base"));
  EXPECT_EQ(take_text(base.AskBaseType()), "PIPE");
  EXPECT_EQ(take_text(base.AskKind()), "K\x01");
  EXPECT_EQ(base.AskValue(), -3);

  int value = 0;
  EXPECT_TRUE(ATTR_ask_value(note, "FIXUP", "COUNT", &value));
  EXPECT_EQ(value, 4);
  EXPECT_TRUE(Orv::Annot::Utils::HasIntAttrOfTitle(note, Orv::Annot::Utils::draftingPointIntAttrTitle));
  // The members come back in the order they were added, the member before the note.
  EXPECT_EQ(zjhost::annot::container_members(named(part, "container")),
            (std::vector<tag_t>{named(part, "member"), note}));
  EXPECT_TRUE(zjhost::annot::is_container(named(part, "emptied")));

  // Asking for a name the table already has gives its place, 2. Had the call added the name again,
  // the final comparison of the texts would fail, as it is written after this call.
  EXPECT_EQ(ZJFONT_add_font(named(part, "fonts"), "kanji"), 2);
  const zjhost::annot::NoteFromData* n = zjhost::annot::note_from_data(named(part, "made"));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->lines, (std::vector<std::string>{"FIRST", "\xB0\xA1"}));
  EXPECT_EQ(std::vector<double>(n->origin, n->origin + 3), (std::vector<double>{6.0, 0.0, 0.5}));
  // Only font, orientation and int_92 were set by hand; the colour 1 and the width 1 are the
  // creation defaults.
  EXPECT_EQ((std::vector<int>{n->colour, n->font, n->width, n->orientation, n->int_92}),
            (std::vector<int>{1, 2, 1, 3, 1}));
  // The three values of 1.0 are creation defaults too; the height 4.0 and the angle 90.0 were set.
  EXPECT_EQ((std::vector<double>{n->char_height, n->char_width_factor, n->real_72, n->line_spacing, n->angle}),
            (std::vector<double>{4.0, 1.0, 1.0, 1.0, 90.0}));
  EXPECT_TRUE(n->vertical);

  // Covers what the queries above leave out, such as the second and third coordinates of the parts
  // list's position.
  EXPECT_EQ(zjhost::text_form::write(part), written);
}

// Values left at what a part without them answers are not written.
TEST(AnnotationSaved, DefaultsAreNotWritten) {
  zjhost::testing::reset();
  zjhost::testing::PartBuilder b;
  b.workPart().version(48);
  b.entity(25, 1).as("note");
  const tag_t part = b.build();
  // Each setter below is called with the value a part answers anyway, so it is the value that
  // decides what is written, not whether a setter was called.
  const double zeros[3] = {0, 0, 0};
  ANN_BASE_set_mapped_origin(b.tag("note"), zeros);
  // The default here is 1 in each field, while the retained values below default to 0.
  const ANN_GBL_cfw_s defaults{1, 1, 1};
  ANN_GBL_set_centerline_cfw(part, &defaults);
  const int none[3] = {0, 0, 0};
  ANN_RETAIN_set_gbl_cfw(part, none);
  ANNOT_image_set_flag(b.tag("note"), false);
  Orv::Annot::BaseTypeObject(b.tag("note")).SetValue(0);
  const std::string written = zjhost::text_form::write(part);
  // The names are sought without quotes, so the test fails if one turns up anywhere in the text.
  for (const char* member : {"annotation_placement", "drafting_preferences", "retained_annotation_cfw",
                             "annotation_image_flag", "base_type_data"})
    EXPECT_EQ(written.find(member), std::string::npos) << member;
}

TEST(AnnotationSaved, AValueTheFamilyCannotTakeIsRefusedWithItsPlace) {
  // Members of the part, members of its one entity, what the error says.
  struct Case {
    // A part member must end in a comma and a space, as the entities follow it directly; an entity
    // member has neither, since the loop puts the separator before it.
    const char* part;
    const char* entity;
    const char* message;
  };
  const Case cases[] = {
      {"", R"("annotation_placement": {"origin": [1, 2]})",
       "entity 1 annotation_placement: origin must be a list of 3"},
      {"", R"("annotation_placement": {"box": [[0, 0, 0]]})", "entity 1 annotation_placement: box must be a list of 2"},
      {"", R"("parts_list": {"flags": [true, 1, false]})", "entity 1 parts_list: flags must be true or false"},
      {"", R"("parts_list": {"section_prefs": [[1, 2, 3], [1, 4, 5]]})", "names section 1 twice"},
      {"", R"("parts_list": {"style": 3})", "parts_list has an unknown member \"style\""},
      {"", R"("routing_settings": [[4, 1], [2]])", "entity 1 routing_settings: routing setting must be a list of 2"},
      {"", R"("base_type_data": {"value": 1.5})", "entity 1 base_type_data: value must be an integer"},
      {"", R"("annotation_int_attributes": [["A", 1], ["A", 2]])", "attribute A is given twice"},
      {"", R"("container_members": [{"tag": 1}, {"tag": 7}])", "link to id 7, which is not in the part"},
      {"", R"("font_names": ["a", "b", "a"])", "font_names names \"a\" twice"},
      {"", R"("note_data": {"lines": []})", "entity 1 note_data: note_data has no origin"},
      {"", R"("annotation_image_flag": 1)",
       "entity 1 annotation_image_flag: annotation_image_flag must be true or false"},
      {R"("drafting_preferences": {"centerline_cfw": [1, 2]}, )", "", "part drafting_preferences: centerline_cfw"},
      {R"("retained_annotation_cfw": [1, 2, "3"], )", "", "part retained_annotation_cfw: retained_annotation_cfw"},
  };
  for (const Case& c : cases) {
    // The separator is added only if the entity text is not empty; for the cases of the part the
    // entity stays {"id": 1, "type": 25}, which keeps the JSON well formed.
    const std::string text = std::string(R"({"version": 48, )") + c.part + R"("entities": [{"id": 1, "type": 25)" +
                             (*c.entity != 0 ? ", " : "") + c.entity + "}]}";
    SCOPED_TRACE(text);
    const std::string why = refusal(text);
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
  }
}

// A font table of many names reads in time linear in its names, and a name given twice
// is found however far apart the two are.
TEST(AnnotationSaved, AFontTableOfManyNamesReadsInLinearTime) {
  // Comparing each name with all earlier ones would take about 60000 * 60000 / 2 = 1.8 billion
  // comparisons, enough to break the time limit below.
  constexpr int kNames = 60000;
  std::string names;
  for (int i = 0; i < kNames; ++i) names += (i == 0 ? "\"F" : ", \"F") + std::to_string(i) + "\"";
  const auto part_with = [](const std::string& list) {
    return R"({"version": 48, "entities": [{"id": 1, "type": 27, "font_names": [)" + list + "]}]}";
  };
  // The clock starts once the names are built, and covers both reads: the one that succeeds and
  // the one that is refused.
  const auto start = std::chrono::steady_clock::now();
  zjhost::testing::reset();
  const tag_t part = zjhost::text_form::read(part_with(names));
  const tag_t table = zjhost::rm::entities_of_type(PART_ask_rm_part_of_part(part), 27).at(0);
  // The names run from F0 to F59999 and places count from 1, so the last name is at 60000; the
  // unknown "kanji" then goes to 60001.
  EXPECT_EQ(ZJFONT_add_font(table, "F59999"), kNames);
  EXPECT_EQ(ZJFONT_add_font(table, "kanji"), kNames + 1);
  // The repeated F0 stands at the very end, 60000 places after the first. The whole message is
  // compared here, not a fragment.
  EXPECT_EQ(refusal(part_with(names + ", \"F0\"")), "entity 1 font_names: font_names names \"F0\" twice");
  // Under the sanitizers a quadratic search of the names read takes half a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

}  // namespace
