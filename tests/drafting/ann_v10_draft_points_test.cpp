// The first V10 releases: coordinate-system classes, the work coordinate system's
// origin, draft points removed or condemned, and one text angle per old dimension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_old_drafting.h"
#include "step_faults.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;

// Key of the text link records. The builder calls and angles() share it, so what is written is
// what gets read back.
constexpr int kTextLink = 0x4c2e4b23;

// A text link of the kind whose real item 19 is `angle`.
std::vector<Element> text_link(int kind, double angle) {
  std::vector<Element> r = {Element::Tag(NULL_TAG), Element::Int(kind)};
  // Items count from 1: the tag is item 1, the kind is item 2 and sixteen zeros fill 3 to 18. The
  // angle then becomes item 19, which angles() reads as elements[18].
  for (int item = 3; item <= 18; ++item) r.push_back(Element::Real(0.0));
  r.push_back(Element::Real(angle));
  return r;
}
std::vector<double> angles(tag_t d) {
  std::vector<double> out;
  for (const zjhost::rm::Record& r : zjhost::rm::records(d, kTextLink)) out.push_back(r.elements[18].as_real());
  return out;
}
// Entities of type 25, subtype 0 are given the draft point class by hand after the build, since
// the tests need it on their points.
void make_draft_point(tag_t point) { RM_change_entity_class(point, Orv::Annot::DraftPointClassId, -1, nullptr); }
bool is_csys(tag_t e) { return OM_ask_object_class(zjhost::object_of_tag(e)) == Orv::CSYSTEMClassId; }

}  // namespace

TEST(AnnFixV10DraftPoints, ClassesOriginAndDraftPoints) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(13);
  b.entity(45, 1).as("csys");
  b.entity(25, 0).as("lone");
  b.entity(25, 0).as("related");
  // Already in state 2 before the step runs. It must stay so without being condemned a second time
  // or logged to delete.
  b.entity(25, 0).as("condemned").state(2);
  b.entity(25, 1).as("note");
  const tag_t part = b.build();
  for (const char* p : {"lone", "related", "condemned"}) make_draft_point(b.tag(p));
  // Of the two points not yet condemned, only this one has an overcount. It is expected to end up
  // condemned, while "lone" is logged to delete.
  zjhost::rm::set_relationship_overcount(b.tag("related"), 1);
  const double origin[3] = {1.0, 2.0, 3.0};
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  zjhost::views::set_csys(b.tag("csys"), origin, matrix);
  // Makes the coordinate system reachable through the common block; its tag and origin are
  // expected back in the v6063 call.
  zjhost::block("acom")->set_tag(4984, b.tag("csys"));
  const tag_t occurrence = zjhost::occ::create_occurrence(b.tag("csys"), part);
  // Remembered before the step, because the step changes the class of the coordinate system itself
  // but must leave its occurrence as it was.
  const Orv::OM::ClassId occurrence_class = OM_ask_object_class(zjhost::object_of_tag(occurrence));
  for (int uses : {0, 0, 1}) zjhost::answers().push_int("rm504", uses);
  zjhost::journal().clear();
  // Has to come before the step, so that condemn calls are in the journal when they are counted
  // below.
  zjhost::journal().watch("RM_condemn_entity");

  ann_fix_v10_draft_points();

  EXPECT_TRUE(is_csys(b.tag("csys")));
  EXPECT_EQ(OM_ask_object_class(zjhost::object_of_tag(occurrence)), occurrence_class);
  const auto handed_back = zjhost::journal().calls_of("v6063");
  // Stops the test if the origin was written twice or not at all, since the next line reads the
  // first call.
  ASSERT_EQ(handed_back.size(), 1u);
  EXPECT_EQ(handed_back[0].args, (std::vector<std::string>{std::to_string(b.tag("csys")), "1", "2", "3"}));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("lone")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("related")));
  EXPECT_EQ(RM_ask_entity_state(b.tag("related")), 2);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("condemned")));
  EXPECT_EQ(RM_ask_entity_state(b.tag("condemned")), 2);
  const auto condemned = zjhost::journal().calls_of("RM_condemn_entity");
  // A single call, for "related": the point that was condemned from the start does not get
  // another.
  ASSERT_EQ(condemned.size(), 1u);
  EXPECT_EQ(condemned[0].args[0], std::to_string(b.tag("related")));
  // The note has the same entity type as the points but not their class, so it keeps state 3 and
  // is not logged.
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("note")));
  EXPECT_EQ(RM_ask_entity_state(b.tag("note")), 3);
  EXPECT_FALSE(zjhost::part_transient(part));
}

TEST(AnnConvertDimensionsV10, TextLinksTakeTheAngleOfTheFirstPrimaryText) {
  struct Case {
    int marker;  // 0: no old record
    // Kinds of the text links in record order; the link at index k gets the angle 0.25 * (k + 1).
    std::vector<int> kinds;
    std::vector<double> want;
  };
  // Kind 1 marks the primary text. With kinds 3, 1, 1 the first primary is the second link, so 0.5
  // spreads to the three links. Without a primary, or without an old record, the angles stay 0.25,
  // 0.5, 0.75.
  const std::vector<Case> cases = {
      {0x4013da1, {3, 1, 1}, {0.5, 0.5, 0.5}},
      {87168, {1, 2, 1}, {0.25, 0.25, 0.25}},
      {0x4013da1, {2, 3, 4}, {0.25, 0.5, 0.75}},
      {0, {3, 1, 2}, {0.25, 0.5, 0.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(15);
    b.entity(26, 1).as("dim");
    if (c.marker != 0) b.simpleInts(c.marker, {1});
    for (std::size_t k = 0; k < c.kinds.size(); ++k) b.record(kTextLink, text_link(c.kinds[k], 0.25 * (k + 1)));
    b.build();
    ann_convert_dimensions_v10();
    EXPECT_EQ(angles(b.tag("dim")), c.want);
  }
}

TEST(AnnV10DraftPointsLadder, StepsActAtTheirVersions) {
  // 12 and 18 lie outside the range of the draft-point step. 15 and 16 are the versions at which
  // the angles change, with 13 and 17 as neighbours that must leave them alone.
  for (int v : {12, 13, 15, 16, 17, 18}) {
    SCOPED_TRACE(v);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(v);
    b.entity(25, 0).as("point");
    b.entity(26, 1).as("dim").simpleInts(87168, {1});
    // The primary link comes second, so a conversion is visible as 0.25 turning into 0.5 on the
    // first link.
    b.record(kTextLink, text_link(2, 0.25)).record(kTextLink, text_link(1, 0.5));
    b.build();
    make_draft_point(b.tag("point"));
    zjhost::answers().push_int("rm504", 0);
    ASSERT_NO_THROW(f3509(v));
    // The draft-point step runs at versions 13 to 17 only (its origin write is its
    // witness: the fix-up pass of later steps removes a subtype-0 aid at any version).
    EXPECT_EQ(zjhost::journal().count("v6063") > 0, v >= 13 && v <= 17);
    if (v >= 13 && v <= 17) {
      // Later steps of the ladder may already have removed the point, in which case its type reads
      // 0; either outcome counts as deleted.
      EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("point")) || RM_ask_entity_type(b.tag("point")) == 0);
    }
    EXPECT_EQ(angles(b.tag("dim")), (v == 15 || v == 16) ? (std::vector<double>{0.5, 0.5})
                                                         : (std::vector<double>{0.25, 0.5}));
  }
}

TEST(AnnV10DraftPointsFaults, HostErrorsReachTheCaller) {
  // Holds input for both steps under test: a coordinate system and two draft points for the first,
  // an old dimension with two text links for the second.
  auto build = [] {
    PartBuilder b;
    b.workPart().version(15);
    b.entity(45, 1);
    b.entity(25, 0).as("lone");
    b.entity(25, 0).as("linked");
    b.entity(26, 1).simpleInts(87168, {1}).record(kTextLink, text_link(1, 0.5)).record(kTextLink, text_link(2, 0.25));
    b.build();
    make_draft_point(b.tag("lone"));
    make_draft_point(b.tag("linked"));
    zjhost::answers().push_int("rm504", 0);
  };
  // Both steps run inside one callable, so the sweep covers host calls made by either of them.
  drafting_test::sweep_host_errors(build, [] {
    ann_fix_v10_draft_points();
    ann_convert_dimensions_v10();
  });
}
