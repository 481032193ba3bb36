// The merge's questions about a view or a layout leave its answers as they were: a
// view or layout without merge data answers as itself whatever was asked before, and
// a camera set on a view keeps its type and matrix.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;

TEST(ViewsMergeQuestions, AskingLeavesTheOtherAnswersAsTheyWere) {
  struct Question {
    const char* name;
    std::function<void(tag_t view, tag_t layout)> ask;
  };
  const Question questions[] = {
      {"VIEW_count_referencing_sections", [](tag_t v, tag_t) { EXPECT_EQ(VIEW_count_referencing_sections(v), 0); }},
      {"VIEW_ask_camera", [](tag_t v, tag_t) { EXPECT_EQ(VIEW_ask_camera(v), NULL_TAG); }},
      {"VIEW_ask_dedge_groups",
       [](tag_t v, tag_t) {
         int n = -1;
         tag_t* groups = nullptr;
         VIEW_ask_dedge_groups(v, &n, &groups);
         EXPECT_EQ(n, 0);
         SM_free(groups);
       }},
      {"VIEW_set_camera with none", [](tag_t v, tag_t) { VIEW_set_camera(v, NULL_TAG); }},
      {"VIEW_set_camera", [](tag_t v, tag_t) { VIEW_set_camera(v, v); }},
      {"LAYOUT_is_canned", [](tag_t, tag_t l) { EXPECT_FALSE(LAYOUT_is_canned(l)); }},
      {"LAYOUT_is_special_layout", [](tag_t, tag_t l) { EXPECT_FALSE(LAYOUT_is_special_layout(l)); }},
  };
  for (const Question& q : questions) {
    SCOPED_TRACE(q.name);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(48);
    b.entity(60, 2).as("member").name("VIEW@1");
    b.entity(61, 0).as("layout").name("L1");
    b.build();
    const tag_t view = b.tag("member"), layout = b.tag("layout");
    const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    VIEW_set_matrix(view, matrix);
    const double bounds[4] = {1, 2, 3, 4};
    LAYOUT_add_view_to_layout(layout, view, bounds);

    q.ask(view, layout);
    EXPECT_EQ(VIEW_ask_type(view), 2);
    double now[9];
    VIEW_ask_matrix(view, now);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(now[i], matrix[i]) << i;
    EXPECT_EQ(LAYOUT_ask_num_views_in_layout(layout), 1);
    EXPECT_EQ(LAYOUT_ask_nth_view(layout, 1), view);
  }
}

}  // namespace
