// Model views that a drawing refers to: members become imported views, work views
// drawing views, and the canned TOP view takes their place in ordinary layouts,
// with the display's active views and caches following.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "varnel/views.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::views::layout;

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// Keeps the order of the layout, which the tests rely on when they check positions.
std::vector<tag_t> views_in(tag_t l) {
  std::vector<tag_t> out;
  for (const auto& lv : layout(l).views) out.push_back(lv.view);
  return out;
}

// A part with its canned views, a model view on drawing SH1 and layouts holding it.
struct Fixture {
  PartBuilder b;
  tag_t part = NULL_TAG;
  // Looked up by name on each call, not stored, because the tests rename TOP or have it created
  // while they run.
  tag_t top() const { return Orv::Part::UserNameIterator(part, RM_TYPE_VIEW, "TOP").Begin(); }
  tag_t canned(const char* name) const { return Orv::Part::UserNameIterator(part, RM_TYPE_VIEW, name).Begin(); }

  // Passing false leaves the part without canned views, for tests that supply their own TOP or
  // need none to exist.
  explicit Fixture(bool top_canned = true) {
    b.workPart().version(40);
    b.entity(60, 7).as("model").name("MODEL1");
    b.entity(62, 0).as("dwg").name("SH1");
    b.entity(61, 0).as("plain").name("L1");
    b.entity(61, 0).as("marked").name("!DRAWING");
    b.entity(61, 0).as("drawing_layout").name("SH1");
    // Tags exist only once the part is built, so the view data, member list and layouts have to be
    // set up after this.
    part = b.build();
    if (top_canned) VIEW_create_canned_views(true, part);
    zjhost::views::set_view_data(b.tag("model"), VIEW_modelingClassId);
    zjhost::rm::set_drawing_views(b.tag("dwg"), {b.tag("model")});
    double bounds[4] = {1, 2, 3, 4};
    // The same distinctive bounds go into all three layouts, so a test can tell whether a
    // replacement view took over the place of the old one.
    for (const char* l : {"plain", "marked", "drawing_layout"}) LAYOUT_add_view_to_layout(b.tag(l), b.tag("model"), bounds);
    // Only the layout named after the drawing gets the flag. The one called !DRAWING has to be
    // recognised by its name, and the first test expects the flag to be set on it afterwards.
    layout(b.tag("drawing_layout")).drawing = true;
  }
};

TEST(DrawingViews, AMemberModelViewBecomesImportedAndTopTakesItsPlaceInOrdinaryLayouts) {
  Fixture f;
  tag_t model = f.b.tag("model");

  change_model_view_to_imported(f.part, f.b.tag("dwg"), model);

  EXPECT_EQ(VIEW_ask_type(model), 2);
  // An imported view is named from its drawing plus a number, here SH1@1. The number 0 belongs to
  // the drawing's own view, as in SH1@0.
  EXPECT_EQ(name_of(model), "SH1@1");
  EXPECT_EQ(views_in(f.b.tag("plain")), std::vector<tag_t>{f.top()});
  EXPECT_EQ(layout(f.b.tag("plain")).views[0].bounds, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(views_in(f.b.tag("marked")), std::vector<tag_t>{model});
  EXPECT_TRUE(layout(f.b.tag("marked")).drawing);
  EXPECT_EQ(views_in(f.b.tag("drawing_layout")), std::vector<tag_t>{model});
}

TEST(DrawingViews, ACannedMemberIsRenamedAndTheCannedViewsAreMadeAgain) {
  Fixture f;
  tag_t front = f.canned("FRONT");
  // Replaces the fixture's member list, so FRONT is now the only member of SH1.
  zjhost::rm::set_drawing_views(f.b.tag("dwg"), {front});

  change_model_view_to_imported(f.part, f.b.tag("dwg"), front);

  EXPECT_EQ(name_of(front), "SH1@1");
  EXPECT_FALSE(VIEW_is_canned(front));
  // Searched again by name, since the old tag now belongs to SH1@1 and the canned FRONT is a new
  // entity.
  tag_t again = f.canned("FRONT");
  ASSERT_NE(again, NULL_TAG);
  EXPECT_TRUE(VIEW_is_canned(again));
}

TEST(DrawingViews, AWorkViewBecomesTheDrawingsViewAndALayoutShowingTopGetsACopy) {
  Fixture f;
  tag_t model = f.b.tag("model"), top = f.top();
  double bounds[4] = {0, 1, 0, 1};
  // The layout now holds the model view and then TOP. Since TOP is already there, it cannot simply
  // stand in for the model view, so a copy called TOP_1 is put in and the layout ends as TOP,
  // TOP_1.
  LAYOUT_add_view_to_layout(f.b.tag("plain"), top, bounds);

  change_model_view_to_drawing(f.part, f.b.tag("dwg"), model);

  EXPECT_EQ(VIEW_ask_type(model), 10);
  EXPECT_EQ(name_of(model), "SH1@0");
  std::vector<tag_t> in = views_in(f.b.tag("plain"));
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0], top);
  EXPECT_NE(in[1], top);
  EXPECT_EQ(name_of(in[1]), "TOP_1");
}

TEST(DrawingViews, ATopViewThatIsNotCannedIsRenamedAndANewTopReplacesTheView) {
  Fixture f(false);
  // Has the right name and view data but was not made as a canned view. The name alone must not be
  // enough: this view has to give it up, becoming TOP#1, before a real TOP is created.
  f.b.entity(60, 7).as("fake").name("TOP");
  tag_t fake = f.b.last();
  zjhost::views::set_view_data(fake, VIEW_modelingClassId);

  ES__replace_view_in_layout(f.b.tag("plain"), f.b.tag("model"));

  EXPECT_EQ(name_of(fake), "TOP#1");
  tag_t top = f.top();
  EXPECT_TRUE(VIEW_is_canned(top));
  EXPECT_EQ(views_in(f.b.tag("plain")), std::vector<tag_t>{top});
}

TEST(DrawingViews, TheCurrentCachedLayoutMovesTheActiveViewAndItsCacheToTop) {
  Fixture f;
  tag_t model = f.b.tag("model"), plain = f.b.tag("plain"), other = f.b.tag("marked");
  layout(plain).cached = true;
  // The cached sequence matches the active entry 3 set below. Both must move to TOP with their
  // values unchanged.
  layout(plain).cache[model] = {{1, 2, 3, 4}, 3};
  zjhost::views::display().current_layout = plain;
  zjhost::views::display().active[model] = 3;
  zjhost::views::display().detached.insert(model);
  // Cached but not the current layout: its cache is dropped as a whole, where the current layout
  // has its entry moved to the new view.
  layout(other).cached = true;
  layout(other).cache[model] = {{1, 2, 3, 4}, 1};
  layout(other).drawing = false;
  // Under the name !DRAWING the layout would count as a drawing layout and keep the model view, so
  // it needs an ordinary name to be processed.
  Orv::OM::UserObjectName::Set(other, "L2");

  ES__replace_view_in_layouts(f.part, model);

  tag_t top = f.top();
  EXPECT_EQ(zjhost::views::display().active.count(model), 0u);
  EXPECT_EQ(zjhost::views::display().active[top], 3);
  EXPECT_TRUE(zjhost::views::display().detached.empty());
  // Checked before the lookups below, because indexing a missing key would insert an empty entry
  // and hide the real failure.
  ASSERT_EQ(layout(plain).cache.count(top), 1u);
  EXPECT_EQ(layout(plain).cache[top].sequence, 3);
  EXPECT_EQ(layout(plain).cache[top].bounds, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(layout(plain).cache.count(model), 0u);
  EXPECT_FALSE(layout(other).cached);
  EXPECT_TRUE(layout(other).cache.empty());
}

TEST(DrawingViews, WithoutATopViewAfterMakingTheCannedViewsTheViewStaysAndTheErrorIsReported) {
  Fixture f(false);
  // Together with Fixture(false) this leaves no TOP: the fixture makes no canned views, and the
  // attempt made during the replacement yields none.
  zjhost::faults().status("VIEW_create_canned_views", 0);

  ES__replace_view_in_layout(f.b.tag("plain"), f.b.tag("model"));

  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Cant find the TOP view");
  EXPECT_EQ(zjhost::internal_errors()[0].line, 655);
  // The old view is removed only when there is something to replace it, so a failure does not
  // leave the layout empty.
  EXPECT_EQ(views_in(f.b.tag("plain")), std::vector<tag_t>{f.b.tag("model")});
}

// The drawing of a member view follows member lists and #10 records as they change
// (the answer is kept per drawing between changes).
TEST(DrawingOfView, FollowsMemberListsAndRecordsAsTheyChange) {
  PartBuilder b;
  b.workPart().version(40);
  b.entity(60, 3).as("v1").name("A@1");
  b.entity(60, 3).as("v2").name("A@2");
  b.entity(62, 0).as("d1").name("SH1");
  b.entity(62, 0).as("d2").name("SH2");
  b.build();
  const tag_t v1 = b.tag("v1"), v2 = b.tag("v2"), d1 = b.tag("d1"), d2 = b.tag("d2");
  const int ten = zjhost::rm::rtc(10);
  // d2 refers to v1 through a record alone, with no member list, and that is enough to make it the
  // drawing of the view.
  zjhost::rm::add_record(d2, ten, zjhost::rm::Record{{zjhost::rm::Element::Tag(v1)}}, false);
  EXPECT_EQ(DMV_ask_drawing_of_view(v1), d2);
  zjhost::rm::set_drawing_views(d1, {v1});  // the earlier drawing now holds it too
  EXPECT_EQ(DMV_ask_drawing_of_view(v1), d1);
  // With the list emptied the answer falls back to d2, whose record was there all along. An answer
  // kept from the previous question would still say d1.
  zjhost::rm::set_drawing_views(d1, {});
  EXPECT_EQ(DMV_ask_drawing_of_view(v1), d2);
  // Element 1 of the record, one element long: the call overwrites v1 with v2 in place, so both
  // views must get a new answer.
  const int first = 1, one = 1;
  rm414(&d2, &ten, &first, &one, &v2);  // the record re-pointed
  EXPECT_EQ(DMV_ask_drawing_of_view(v1), NULL_TAG);
  EXPECT_EQ(DMV_ask_drawing_of_view(v2), d2);
  rm221(&d2, &ten);  // the records deleted
  EXPECT_EQ(DMV_ask_drawing_of_view(v2), NULL_TAG);
  // A view just answered with NULL_TAG must be found again once a record appears, so "no drawing"
  // may not be kept past a change either.
  zjhost::rm::add_record(d2, ten, zjhost::rm::Record{{zjhost::rm::Element::Tag(v2)}}, false);
  EXPECT_EQ(DMV_ask_drawing_of_view(v2), d2);
  zjhost::rm::delete_entity(d2);  // the drawing deleted
  EXPECT_EQ(DMV_ask_drawing_of_view(v2), NULL_TAG);

  // A new session reuses the tags: nothing is answered from the last one.
  PartBuilder again;
  again.workPart().version(40);
  again.entity(60, 3).as("v1").name("A@1");
  again.entity(60, 3).as("v2").name("A@2");
  again.entity(62, 0).as("d1").name("SH1");
  again.build();
  // Here d1 has neither a member list nor a record, so only a leftover from the first part could
  // give an answer.
  EXPECT_EQ(DMV_ask_drawing_of_view(again.tag("v1")), NULL_TAG);
}

}  // namespace
