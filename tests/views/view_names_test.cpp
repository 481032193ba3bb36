// View names made valid and unique: empty names, trailing blanks, characters the
// host rejects in modeling views, clashes by view kind, canned views, and the name
// set that keeps untouched views as they are.
#include <gtest/gtest.h>

#include <string>

#include "varnel/views.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// Both helpers change the name in place and return whether they did so. Replacing characters
// depends on the host's answer, not on the characters alone.
TEST(ViewNames, TrimAndInvalidCharacters) {
  // Only trailing blanks go: " A B " keeps its leading one. A name made of blanks alone gets a
  // substitute, while an empty name stays empty and counts as unchanged.
  const std::pair<std::string, std::string> trims[] = {
      {"TOP  ", "TOP"}, {"   ", "bad_view_name"}, {"TOP", "TOP"}, {"", ""}, {" A B ", " A B"}};
  for (const auto& [in, out] : trims) {
    std::string name = in;
    EXPECT_EQ(VIEW__trim_view_name(name), in != out) << in;
    EXPECT_EQ(name, out);
  }
  std::string name = "A:B?C!@*\"<>`|\\";
  // Queues one answer, which the first call uses up. The second call below gets the host's normal
  // answer and leaves its colon alone.
  zjhost::answers().push_int("NAME_validate_name", NAME_ERROR_INVALID_CHARS);
  EXPECT_TRUE(VIEW__replace_invalid_name_chars(name));
  // One underscore for each rejected character, so the length stays 14 and the letters keep their
  // places.
  EXPECT_EQ(name, "A_B_C_________");
  std::string accepted = "A:B";
  EXPECT_FALSE(VIEW__replace_invalid_name_chars(accepted));  // the host accepts it
  EXPECT_EQ(accepted, "A:B");
}

TEST(ViewNames, NamesAreRepairedByViewKind) {
  struct Case {
    const char* what;
    int type;
    std::string name;
    bool rejected;  // the host's name check answers "invalid characters"
    std::string want;
  };
  // Type 7 is repaired when the host rejects the name, type 3 is not. The last two rows use the
  // same name and the same answer, so the view type alone makes the difference.
  const Case cases[] = {
      {"unnamed", 7, "", false, "Unnamed"},
      {"blanks", 7, "TOP  ", false, "TOP"},
      {"modeling, rejected", 7, "A:B?C", true, "A_B_C"},
      {"drafting keeps its characters", 3, "A:B?C", true, "A:B?C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(40).entity(60, c.type).as("v").name(c.name);
    b.build();
    if (c.rejected) zjhost::answers().push_int("NAME_validate_name", NAME_ERROR_INVALID_CHARS);
    // Without a name set the view is examined whatever happened to it before.
    VIEW_make_unique_view_name(b.tag("v"), nullptr);
    EXPECT_EQ(name_of(b.tag("v")), c.want);
  }
}

// Five views share one name. A type 7 view is numbered with "_", the drafting views and the sheet
// with "@", and a member of a drawing takes the drawing's name as its base.
TEST(ViewNames, AClashTakesTheNameOfItsViewKindAndACannedViewBecomesAModelView) {
  PartBuilder b;
  b.workPart().version(40);
  b.entity(60, 7).as("front").name("FRONT");
  b.entity(60, 7).as("canned").name("FRONT");
  b.entity(60, 3).as("section").name("FRONT");
  b.entity(60, 3).as("member").name("FRONT");
  b.entity(60, 10).as("sheet").name("FRONT");
  b.entity(62, 0).as("dwg").name("SH1");
  b.build();
  zjhost::views::set_view_data(b.tag("canned"), VIEW_cannedClassId);
  zjhost::views::set_drafting_member(b.tag("member"), true);
  // The member is listed in a drawing and the section is not. That is why one becomes SH1@1 and
  // the other keeps FRONT as its base.
  zjhost::rm::set_drawing_views(b.tag("dwg"), {b.tag("member")});

  // The order decides the numbers. The section takes FRONT@1, so the sheet gets FRONT@2; "front"
  // comes last, when the other four have moved away, and needs no change.
  VIEW_make_unique_view_name(b.tag("canned"), nullptr);
  VIEW_make_unique_view_name(b.tag("section"), nullptr);
  VIEW_make_unique_view_name(b.tag("member"), nullptr);
  VIEW_make_unique_view_name(b.tag("sheet"), nullptr);
  VIEW_make_unique_view_name(b.tag("front"), nullptr);

  EXPECT_EQ(name_of(b.tag("canned")), "FRONT_1");
  EXPECT_FALSE(VIEW_is_canned(b.tag("canned")));
  EXPECT_EQ(name_of(b.tag("section")), "FRONT@1");
  EXPECT_EQ(name_of(b.tag("member")), "SH1@1");
  EXPECT_EQ(name_of(b.tag("sheet")), "FRONT@2");
  EXPECT_EQ(name_of(b.tag("front")), "FRONT");  // no longer clashes
}

TEST(ViewNames, WithASetOnlyChangedOrKnownViewsAreLookedAt) {
  PartBuilder b;
  b.workPart().version(40);
  b.entity(60, 7).as("a").name("SAME");
  b.entity(60, 7).as("b").name("SAME");
  b.build();
  // The set starts empty, so neither view is known to it and the clash between the two is left as
  // it is.
  ES_name_set_s* set = ES_create_name_set();
  zjhost::journal().watch("Orv::Attr::UserName::Set");

  VIEW_make_unique_view_name(b.tag("b"), set);
  EXPECT_EQ(name_of(b.tag("b")), "SAME");
  // No write at all, rather than a write of the same name, which would also leave SAME in place.
  EXPECT_EQ(zjhost::journal().count("Orv::Attr::UserName::Set"), 0u);

  // Once the view is in the set, the same call resolves the clash.
  ES_insert_entity_into_name_set(set, b.tag("b"));
  VIEW_make_unique_view_name(b.tag("b"), set);
  EXPECT_EQ(name_of(b.tag("b")), "SAME_1");
  // A null view together with a set must be accepted without a crash.
  VIEW_make_unique_view_name(0, set);
  ES_delete_name_set(set);
}

// The name look-ups answer from an index of names: renaming, deleting and another
// part's views are seen as a walk over the part's views would see them.
TEST(ViewNames, LookUpsFollowRenamesAndDeletions) {
  // Another part holds the same A#1, so an index that mixed up the parts would show in the
  // look-ups below.
  PartBuilder other;
  other.workPart().version(40);
  other.entity(60, 7).as("elsewhere").name("A#1");
  const tag_t other_part = other.build();
  PartBuilder b;
  b.workPart().version(40);
  b.entity(60, 7).as("a").name("A");
  b.entity(60, 7).as("dup1").name("D");
  b.entity(60, 7).as("taken").name("A#1");
  b.entity(60, 7).as("dup2").name("D");
  b.entity(60, 7).as("unnamed");
  const tag_t part = b.build();
  ASSERT_NE(part, other_part);
  const tag_t a = b.tag("a"), taken = b.tag("taken");
  // A#1 is taken in this part, so the first free number is 2. The call only proposes a name: "a"
  // is not renamed, and the later calls start from "A" again.
  EXPECT_EQ(VIEW_increment_view_name(a, '#'), "A#2");
  Orv::Attr::UserName::Set(taken, "T");  // A#1 is free again in this part
  EXPECT_EQ(VIEW_increment_view_name(a, '#'), "A#1");
  Orv::Attr::UserName::Set(taken, "A#1");
  EXPECT_EQ(ES_find_existing_view(part, "A#1"), taken);
  // Deleting must free the name in the index just as renaming did, and the other part's A#1 must
  // still be found.
  zjhost::rm::delete_entity(taken);
  EXPECT_EQ(VIEW_increment_view_name(a, '#'), "A#1");
  EXPECT_EQ(ES_find_existing_view(part, "A#1"), NULL_TAG);
  EXPECT_EQ(ES_find_existing_view(other_part, "A#1"), other.tag("elsewhere"));

  // Duplicates one after the other in the part's order; unnamed views by the empty name.
  EXPECT_EQ(ES_find_next_view_in_part(part, NULL_TAG, 4, "D"), b.tag("dup1"));
  EXPECT_EQ(ES_find_next_view_in_part(part, b.tag("dup1"), 4, "D"), b.tag("dup2"));
  EXPECT_EQ(ES_find_next_view_in_part(part, b.tag("dup2"), 4, "D"), NULL_TAG);
  // The start view need not bear the name: the search goes on from its place in the part's order.
  // A start view from another part, as in the next check, finds nothing.
  EXPECT_EQ(ES_find_next_view_in_part(part, a, 4, "D"), b.tag("dup1"));
  EXPECT_EQ(ES_find_next_view_in_part(part, other.tag("elsewhere"), 4, "D"), NULL_TAG);
  EXPECT_EQ(ES_find_next_view_in_part(part, NULL_TAG, 4, ""), b.tag("unnamed"));
}

}  // namespace
