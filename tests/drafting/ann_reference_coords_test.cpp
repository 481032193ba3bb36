// Reference coordinates of annotations on type-63 entities (modes 1 and 2) and the
// deletion of the members of old member views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_old_data.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
namespace drafting = zjhost::testing::drafting;

// The two halves of an old link: the annotation carries kOldLink towards the type-63 entity, and
// that entity carries kBackLink towards the annotation.
constexpr int kBackLink = 0x24010261;
constexpr int kOldLink = 0x4030263;
constexpr int kOldReferenceData = 0xc0c21c0;
constexpr int kKeepsReference = 0xc080280;
constexpr int kMemberList = 134283649;
constexpr int kStaysMember = 67190177;

std::size_t count_of(tag_t e, int code) { return zjhost::rm::records(e, code).size(); }
// A missing coordinate becomes an empty vector, which expect_point() then reports as a wrong size.
std::vector<double> reference(tag_t a) {
  return zjhost::annot::reference_coordinate(a).value_or(std::vector<double>{});
}

void expect_point(const std::vector<double>& got, std::vector<double> want) {
  // Has to be a fatal check, because the loop below reads three elements and would run past the
  // end of a shorter vector.
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << k;
}

struct Tags {
  tag_t e, a1, a2;
};

// A type-63 entity (scale 2, a quarter turn about z, origin (10, 0, 0)) with two
// annotations linked to it in the old form; the first has a mirroring matrix.
Tags build_back_links() {
  PartBuilder b;
  b.workPart().version(4);
  b.entity(63).as("e");
  // Only the first annotation gets old reference data. The test can then demand that it is gone
  // from both, whether or not it was there.
  b.entity(25, 1).as("a1").link(kOldLink, kBackLink, "e").simpleInts(kOldReferenceData, {7, 8});
  b.entity(26, 1).as("a2").link(kOldLink, kBackLink, "e");
  b.build();
  const Tags t{b.tag("e"), b.tag("a1"), b.tag("a2")};
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const double origin[3] = {10, 0, 0};
  zjhost::annot::set_occurrence_transform(t.e, 2.0, quarter, origin);
  // These old points are in the entity's own coordinates and still have to be scaled, turned and
  // moved by mode 1.
  const double p1[3] = {1, 2, 0};
  const double p2[3] = {0, 0, 3};
  zjhost::annot::set_old_point(t.a1, p1);
  zjhost::annot::set_old_point(t.a2, p2);
  const double mirror[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
  tag_t matrix = NULL_TAG;
  ES_create_matrix(mirror, &matrix);
  // The matrix goes to the first annotation alone, so the second shows the mapping without any
  // mirroring.
  zjhost::views::set_matrix_of(t.a1, matrix);
  return t;
}

TEST(AnnReferenceCoords, MapOccurrencePointScalesTurnsAndMoves) {
  zjhost::testing::reset();
  const Tags t = build_back_links();
  const double p[3] = {1, 2, 3};
  double out[3];
  ann_map_occurrence_point(t.e, p, out);
  // 2 x (1, 2, 3) = (2, 4, 6), turned to (-4, 2, 6), moved by (10, 0, 0).
  expect_point({out[0], out[1], out[2]}, {6, 2, 6});
}

TEST(AnnReferenceCoords, ModeOneMovesOldLinksAndWritesMappedPoints) {
  zjhost::testing::reset();
  const Tags t = build_back_links();
  // Calls of es6330 are watched from here on, so that the two expected below can be read back from
  // the journal.
  zjhost::journal().watch("es6330");
  int mode = 1;
  ANN_convert_reference_coords(&mode);

  // a1: (1, 2, 0) -> (2, 4, 0) -> (-4, 2, 0) -> (6, 2, 0), mirrored by its own matrix.
  expect_point(reference(t.a1), {-6, 2, 0});
  // (0, 0, 3) is scaled to (0, 0, 6), the turn about z leaves it alone, and the move gives (10, 0,
  // 6).
  expect_point(reference(t.a2), {10, 0, 6});
  EXPECT_EQ(count_of(t.e, kBackLink), 0u);
  for (tag_t a : {t.a1, t.a2}) {
    ASSERT_EQ(count_of(a, kOldLink), 1u);
    // The link record stays on the annotation but no longer names the entity. The partner
    // 604045921 is kBackLink in decimal, so changing that constant means changing this text.
    EXPECT_EQ(zjhost::testing::record_text(a, kOldLink, 1), "t:0 i:6 i:0 (partner 604045921)");
    EXPECT_EQ(count_of(a, kOldReferenceData), 0u);
  }
  const std::vector<zjhost::Call> calls = zjhost::journal().calls_of("es6330");
  ASSERT_EQ(calls.size(), 2u);
  // The type-63 entity comes first and the annotation second, starting with the first annotation
  // linked.
  EXPECT_EQ(calls[0].line(), "es6330(" + std::to_string(t.e) + ", " + std::to_string(t.a1) + ")");
}

TEST(AnnReferenceCoords, ModeTwoTakesTheFirstArrowOrTheZeroPoint) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(5);
  b.entity(63).as("e");
  b.entity(63).as("bare");  // no annotations: nothing to do
  b.entity(26, 1).as("arrowed");
  b.entity(25, 1).as("plain");
  // The record kKeepsReference makes mode 2 pass over this annotation, so it must end without any
  // coordinate, not with the zero point.
  b.entity(25, 1).as("kept").simpleInts(kKeepsReference, {1});
  b.build();
  // Two arrows with different points: the result (3, 4, 0) comes from the first and shows that the
  // second is not used.
  drafting::add_arrow(b.tag("arrowed"), {1, 0, 0}, {3, 4, 0, 0, 0, 0});
  drafting::add_arrow(b.tag("arrowed"), {1, 0, 0}, {5, 6, 0, 0, 0, 0});
  zjhost::annot::set_hung_annotations(b.tag("e"), {b.tag("arrowed"), b.tag("plain"), b.tag("kept")});
  int mode = 2;
  ANN_convert_reference_coords(&mode);
  expect_point(reference(b.tag("arrowed")), {3, 4, 0});
  expect_point(reference(b.tag("plain")), {0, 0, 0});
  EXPECT_FALSE(zjhost::annot::reference_coordinate(b.tag("kept")).has_value());
}

TEST(AnnReferenceCoords, OtherModesChangeNothing) {
  for (int mode : {0, 3, -1}) {
    zjhost::testing::reset();
    const Tags t = build_back_links();
    // Both ends of the link are dumped, so a change to the entity or to its first annotation would
    // be noticed.
    const std::string before = zjhost::testing::dump_entity(t.a1) + zjhost::testing::dump_entity(t.e);
    ANN_convert_reference_coords(&mode);
    EXPECT_EQ(zjhost::testing::dump_entity(t.a1) + zjhost::testing::dump_entity(t.e), before) << mode;
    EXPECT_FALSE(zjhost::annot::reference_coordinate(t.a1).has_value()) << mode;
  }
  // A null mode must be accepted too. There is nothing to compare, and the test passes if the call
  // returns.
  ANN_convert_reference_coords(nullptr);
}

TEST(AnnReferenceCoords, HostErrorsReachTheCaller) {
  // Mode 1 is swept because it does the longer work: moving links, mapping points and removing old
  // records.
  drafting_test::sweep_host_errors([] { build_back_links(); },
                                   [] {
                                     int mode = 1;
                                     ANN_convert_reference_coords(&mode);
                                   });
}

TEST(DwgDeleteOldMembers, LogsTheMembersTheDrawingRebuilds) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(9);
  b.entity(201).as("owner201");
  b.entity(70).as("owner70");
  b.entity(26, 1).as("dim");
  // Same type as "dim" but with a kStaysMember record, which alone must save it from deletion.
  b.entity(26, 1).as("kept_dim").simpleInts(kStaysMember, {1});
  b.entity(25, 3).as("aid");
  b.entity(3).as("curve201");
  b.entity(5).as("curve70");
  b.entity(9).as("loose");
  b.entity(63).as("other");
  b.entity(60).as("view");
  for (const char* m : {"dim", "kept_dim", "aid", "curve201", "curve70", "loose", "other"})
    b.link(kMemberList, 0, m);
  // The list may hold empty places, and these must be passed over without ending the walk or
  // raising an error.
  b.linkTag(kMemberList, 0, NULL_TAG);  // a member that is gone
  b.build();
  // The owner decides about a curve: one owned by the type-201 entity goes, one owned by the
  // type-70 entity stays, and "loose", which gets no owner, stays too.
  zjhost::annot::set_geometry_owner(b.tag("curve201"), b.tag("owner201"));
  zjhost::annot::set_geometry_owner(b.tag("curve70"), b.tag("owner70"));

  unsigned view = b.tag("view");
  EXPECT_EQ(DWG_delete_old_members(&view), 9);
  // The members are only logged for deletion, so their tags can still be used for these checks.
  for (const char* m : {"dim", "aid", "curve201"}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag(m))) << m;
  // The owner is listed as well: logging its curve must not take the owner along.
  for (const char* m : {"kept_dim", "curve70", "loose", "other", "owner201"})
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag(m))) << m;
}

}  // namespace
