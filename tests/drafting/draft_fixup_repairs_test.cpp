// Entity repairs of the drafting fix-up pass: crosshatch defaults, orphan labels,
// view-plane records, embedded symbols, containers, the plane check, drafting-point
// parameters and the view links of drawings.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "drafting/draft_fixup.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;
namespace vd = varnel::drafting;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Called after build(), because a tag can only be asked for once the part is built. The entity
// keeps its type and subtype and takes the class that the repair under test looks at.
void set_class(tag_t entity, Orv::OM::ClassId cls) { RM_change_entity_class(entity, cls, -1, nullptr); }

// Each row starts from a fresh part, puts the two crosshatch globals into a chosen state, runs the
// pass once and compares both globals and the refresh count.
TEST(DraftFixupRepairs, CrosshatchDefaultsReplaceWhatIsUnusable) {
  struct Case {
    double angle, distance;
    const char* angle_default;  // null: none
    const char* spacing;        // null: none
    double angle_after, distance_after;
    bool refreshed;
  };
  // The default angle is read in radians and stored in degrees: 1.0 becomes 57.2957..., and 1e308
  // times about 57.3 overflows, so the largest real is expected instead of an infinity. An angle
  // of 30 is usable and stays even when the distance beside it is replaced.
  const Case cases[] = {
      {30, 2.0, "1.0", "3.0", 30, 2.0, false},                       // distance equal to the minimum stays
      {kNaN, 2.0, "1.0", "3.0", 57.29577951308235, 2.0, true},       // default in radians
      {kInf, 2.0, nullptr, "3.0", 45, 2.0, true},                    // no usable default: 45
      {kNaN, 2.0, "1e308", "3.0", DBL_MAX, 2.0, true},               // in degrees past the range
      {30, 1.5, "1.0", "3.0", 30, 3.0, true},                        // below the minimum: the spacing
      {30, kNaN, "1.0", "nan", 30, 2.0, true},                       // spacing unusable: the minimum
  };
  for (const Case& c : cases) {
    // The sum merely labels the row in a failure message, such as 32 for the first. It is NaN for
    // the last row, whose distance is NaN.
    SCOPED_TRACE(c.angle_after + c.distance);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().units(2);
    // This is the drafting-parameter entity. The end of the test builds a part without one, and
    // there the pass leaves even a NaN angle as it is.
    b.entity(53, 16).as("xh");
    b.build();
    // This is the minimum that the row comments speak of: a distance of 2.0 stays, 1.5 gives way
    // to the spacing 3.0, and NaN with an unusable spacing ends at 2.0.
    zjhost::set_default("Drafting_solidfillDistance", "2.0");
    if (c.angle_default != nullptr) zjhost::set_default("Drafting_crosshatchAngle", c.angle_default);
    if (c.spacing != nullptr) zjhost::set_default("Drafting_crosshatchSpacing", c.spacing);
    ANN_GBL_set_xhatch_angle(c.angle);
    ANN_GBL_set_xhatch_distance(c.distance);
    // Clearing after the setters makes the es5311 count below cover the pass alone.
    zjhost::journal().clear();
    vd::fixup_crosshatch_defaults();
    EXPECT_DOUBLE_EQ(ANN_GBL_ask_xhatch_angle(), c.angle_after);
    // (An infinity is one step from the largest real: equal to it for EXPECT_DOUBLE_EQ.)
    EXPECT_TRUE(std::isfinite(ANN_GBL_ask_xhatch_angle()));
    EXPECT_DOUBLE_EQ(ANN_GBL_ask_xhatch_distance(), c.distance_after);
    // One refresh is expected when either value changed, and none for the first row, where both
    // stay.
    EXPECT_EQ(zjhost::journal().count("es5311"), c.refreshed ? 1u : 0u);
  }
  // Without a drafting-parameter entity nothing is touched.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.build();
  ANN_GBL_set_xhatch_angle(kNaN);
  vd::fixup_crosshatch_defaults();
  // NaN is unequal to itself, so an equality check could not show that the value was left in
  // place.
  EXPECT_TRUE(std::isnan(ANN_GBL_ask_xhatch_angle()));
}

TEST(DraftFixupRepairs, LabelsNobodyReferencesAreDeleted) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(25, 2).as("orphan");
  drafting::TextSpec t;
  t.lines = {"A-A"};
  // The text goes to the entity added last, so this call has to come before "kept" is added. The
  // same A-A turns up in the log message checked below.
  drafting::add_text(b.last(), t);
  b.entity(25, 2).as("kept");
  b.build();
  tag_t orphan = b.tag("orphan"), kept = b.tag("kept");
  set_class(orphan, ANNOT_labelClassId);
  set_class(kept, ANNOT_labelClassId);
  // The tag stored in this object is the one reference that sets "kept" apart from "orphan".
  Orv::OM::Object* holder = OM_create_object(ANN_ORIGIN_relative_to_geomClassId);
  OM_set_tag(holder, Orv::ANN_ORIGIN_relative_to_geom::offset_pointAttId, kept);
  zjhost::views::letter_table();
  // Both labels are put in the letter table, and "orphan" is still expected to go: membership
  // there does not count as a reference.
  zjhost::annot::add_letter_table_member(orphan);
  zjhost::annot::add_letter_table_member(kept);
  zjhost::clear_system_log();
  // The count is taken after all the setup, so the comparison at the end shows whether the pass
  // releases the blocks it allocates, such as those for the label text.
  const std::size_t blocks = zjhost::live_blocks();
  vd::fixup_labels_without_references();
  // A null pointer for the tag means the label is gone at once, not just logged for a later
  // delete.
  EXPECT_EQ(TAG_ask_pointer_of_tag(orphan), nullptr);
  EXPECT_NE(TAG_ask_pointer_of_tag(kept), nullptr);
  EXPECT_EQ(zjhost::system_log(), "+++ Label A-A contains no references, removing label! \n");
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

TEST(DraftFixupRepairs, Record1372KeepsOneRecordWithTheViewPlaneData) {
  // The part is rebuilt for each run because a repair changes the records. The reset inside drops
  // the earlier part, so the tag has to be taken anew every time.
  auto build = [](int version) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    // Two records under one code, with different values, so that the result tells which of them
    // survived.
    b.entity(25, 2).as("aid").reals(rtc(1372), {1, 2, 0, 5e-5}).reals(rtc(1372), {7, 7, 7, 7});
    b.build();
    return b.tag("aid");
  };
  tag_t aid = build(30);
  vd::fixup_record_1372(aid, 30);
  ASSERT_EQ(RM_ask_record_length(aid, rtc(1372), 1), 4);
  std::vector<zjhost::rm::Record> rs = zjhost::rm::records(aid, rtc(1372));
  ASSERT_EQ(rs.size(), 1u);
  // The first record survives: its 1 and 2 are kept, its 0 and 5e-5 both become 1, and the record
  // of sevens is removed.
  EXPECT_EQ(zjhost::testing::record_text(aid, rtc(1372), 1), "r:1 r:2 r:1 r:1");
  // At these versions both records stay, so the repair that runs for version 30 stops somewhere
  // before 38.
  for (int version : {38, 48}) {
    aid = build(version);
    vd::fixup_record_1372(aid, version);
    EXPECT_EQ(zjhost::rm::records(aid, rtc(1372)).size(), 2u);
  }
  aid = build(30);
  // An entity already logged for deletion is left alone, even at a version that would otherwise be
  // repaired.
  UPDATE_log_entity_to_delete(aid);
  vd::fixup_record_1372(aid, 30);
  EXPECT_EQ(zjhost::rm::records(aid, rtc(1372)).size(), 2u);
}

// Symbols given as letters: equal letters are equal symbols.
std::string reduced(const std::string& symbols) {
  // Builds one line carrying a symbol per letter, runs the pass on the owning entity and reads the
  // remaining letters back in record order.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(25, 2).as("aid");
  b.build();
  std::vector<drafting::Symbol> s;
  // The letter code is the first integer, and the second real grows by 1e-11 per letter: A gives
  // 65 and 0, B gives 66 and 1e-11.
  for (char c : symbols) s.push_back({NULL_TAG, {c, 0, 0}, {0.5, 1e-11 * (c - 'A')}});
  // The symbol records sit on the line's own entity, returned here, while the pass is given the
  // entity that owns the line.
  tag_t sub = drafting::add_line(b.tag("aid"), 0, 0, {{0, 0, 1, 1}}, s);
  vd::fixup_duplicate_symbols(b.tag("aid"));
  std::string out;
  const int n = static_cast<int>(zjhost::rm::records(sub, rtc(1128)).size());
  // Symbol records are numbered from 1, and the count is taken after the pass, so the loop covers
  // just what is left.
  for (int i = 1; i <= n; ++i) {
    int ints[4];
    double doubles[2];
    ANN_USRSYM_ask_embedded_symbol_data(sub, i, ints, doubles);
    out.push_back(static_cast<char>(ints[0]));
  }
  return out;
}

// A match among the earlier records also takes an equal last one with it. In AAA records 1 and 2
// match and the third goes too; in ABAA records 1 and 3 match and the fourth goes. In ABA the
// first two differ, so the final A is never matched and stays.
TEST(DraftFixupRepairs, DuplicateEmbeddedSymbolsLoseOnlyTheRepeats) {
  EXPECT_EQ(reduced("AA"), "AA");      // a pair of two is never compared
  EXPECT_EQ(reduced("AAA"), "A");
  EXPECT_EQ(reduced("ABBC"), "ABC");   // distinct symbols stay
  EXPECT_EQ(reduced("ABA"), "ABA");    // the last record is outside the pairs compared
  EXPECT_EQ(reduced("ABAA"), "AB");
  EXPECT_EQ(reduced("ABCD"), "ABCD");
}

TEST(DraftFixupRepairs, ContainerListsARepeatedAnnotationOnce) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(26, 1).as("dim");
  b.entity(26, 1).as("other");
  b.build();
  tag_t dim = b.tag("dim"), other = b.tag("other");
  // The annotation is listed twice here. The expected order {other, dim} shows that the earlier
  // entry is dropped and the last one kept.
  zjhost::annot::set_container_members(9001, {dim, other, dim});
  // A container that lists the annotation once has to keep both its members and their order.
  zjhost::annot::set_container_members(9002, {dim, other});
  vd::fixup_container_membership(dim);
  EXPECT_EQ(zjhost::annot::container_members(9001), (std::vector<tag_t>{other, dim}));
  EXPECT_EQ(zjhost::annot::container_members(9002), (std::vector<tag_t>{dim, other}));
}

TEST(DraftFixupRepairs, PlaneCheckSnapsOrDeletes) {
  struct Case {
    bool flag, on_drawing, dependent, note;
    double origin[3];
    double view_normal[3];
    bool deleted;
    double after[3];
  };
  // With the flag set, an origin near the plane snaps onto it; a far one snaps too when the entity
  // is on a drawing or has no dependent view, and is deleted otherwise. With the flag clear, the
  // non-note is deleted although its z is 0. The notes are measured along the view normal: x =
  // 5e-11 snaps to 0 while z = 3 stays, and a distance of 1 or 2 deletes the note.
  const Case cases[] = {
      {true, false, true, false, {1, 2, 5e-11}, {0, 0, 1}, false, {1, 2, 0}},
      {true, true, true, false, {1, 2, 3}, {0, 0, 1}, false, {1, 2, 0}},
      {true, false, false, false, {1, 2, 3}, {0, 0, 1}, false, {1, 2, 0}},
      {true, false, true, false, {1, 2, 3}, {0, 0, 1}, true, {1, 2, 3}},
      {false, true, true, false, {1, 2, 0}, {0, 0, 1}, true, {1, 2, 0}},
      {false, false, true, true, {5e-11, 2, 3}, {-1, 0, 0}, false, {0, 2, 3}},
      {false, false, true, true, {1, 2, 3}, {-1, 0, 0}, true, {1, 2, 3}},
      {false, false, true, true, {5e-11, 2, 3}, {0, 1, 0}, true, {5e-11, 2, 3}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(60, 1).as("view");
    b.entity(25, 1).as("aid");
    b.build();
    tag_t aid = b.tag("aid"), view = b.tag("view");
    if (c.note) set_class(aid, Orv::Annot::BasicNoteClassId);
    zjhost::annot::set_plane_check(aid, true, c.flag);
    zjhost::annot::set_on_drawing(aid, c.on_drawing);
    if (c.dependent) zjhost::views::set_dependent_view(aid, view);
    // Elements 6 to 8, the third row of the view matrix, hold the view normal that the note rows
    // rely on.
    double* m = zjhost::views::view_data(view).matrix;
    for (int i = 0; i < 3; ++i) m[6 + i] = c.view_normal[i];
    ANN_BASE_set_mapped_origin(aid, c.origin);
    EXPECT_EQ(vd::fixup_plane_check(aid), c.deleted);
    // The returned flag and the delete log have to agree, since a caller may go by either one.
    EXPECT_EQ(UPDATE_is_entity_logged_to_delete(aid), c.deleted);
    double o[3];
    ANN_ask_origin(aid, o);
    // Exact comparison is intended: a snapped coordinate has to be 0 itself, and a leftover 5e-11
    // would fail. A deleted entity keeps the origin it had.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o[i], c.after[i]);
  }
  // Not applicable: kept as it is.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(25, 1).as("aid");
  b.build();
  // set_plane_check was not called for this entity, so the check does not apply, and false means
  // that it was not deleted.
  EXPECT_FALSE(vd::fixup_plane_check(b.tag("aid")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("aid")));
}

// The drafting point under test and the curve it lies on, both made by draft_point_part. The tags
// hold until the next reset.
struct DraftPointPart {
  tag_t point = NULL_TAG;
  tag_t arc = NULL_TAG;
};
// Makes a drafting point with parameter h on a curve whose parameter runs from t0 to t1. It resets
// everything first, so tags from an earlier call are no longer valid.
DraftPointPart draft_point_part(double h, double t0, double t1) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(5, 0).as("arc");
  b.entity(26, 1).as("dim");
  b.build();
  DraftPointPart p;
  p.arc = b.tag("arc");
  // The parameter is the seventh real, index 6, which is where parameter_of reads it back.
  p.point = drafting::add_draft_point(b.part(), {1, 6}, {0, 0, 0, 0, 0, 0, h}, {});
  zjhost::rm::add_record(p.point, rtc(1726), {});
  zjhost::rm::Record r;
  // The associativity from point to curve is made by hand: add_record returns the record number,
  // which is then used to fetch the complex record and set its link to the curve.
  int n = zjhost::rm::add_record(p.point, ANASOC_RECORD_CODE, std::move(r));
  Orv::RM_complex_record* c = RM_ask_complex_record(p.point, ANASOC_RECORD_CODE, n, ANASOC_CLASS, 0);
  c->link = TAG_ask_pointer_of_tag(p.arc);
  drafting::add_assoc(b.tag("dim"), 38, p.point, 1, 0);
  zjhost::evc::CurveGeometry g;
  // The range is stored as given, so t0 may be greater than t1 or equal to it.
  g.u0 = t0;
  g.u1 = t1;
  zjhost::evc::set_curve(p.arc, g);
  return p;
}
double parameter_of(tag_t point) { return zjhost::testing::simple_reals(point, rtc(2))[6]; }

TEST(DraftFixupRepairs, DraftPointParameterBecomesRelativeToTheCurve) {
  struct Case {
    double h, t0, t1, after;
    bool marked;
  };
  // The new value is (h - t0) / (t1 - t0): (2 - 1) / (3 - 1) = 0.5, and reversed (2 - 3) / (1 - 3)
  // = 0.5. For 1 - 5e-11 on a range of 0.0001 the quotient would be -5e-7, yet 0 is expected, so a
  // value just short of the start is clamped.
  const Case cases[] = {
      {3.0, 1.0, 3.0, 1.0, true},          // the end gives 1
      {2.0, 1.0, 3.0, 0.5, true},
      {2.0, 3.0, 1.0, 0.5, true},          // reversed range
      {1.0 - 5e-11, 1.0, 1.0001, 0.0, true},  // just below the start
      {4.0, 1.0, 3.0, 4.0, false},         // outside the range
      {1.0, 1.0, 1.0, 1.0, false},         // an empty range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    DraftPointPart p = draft_point_part(c.h, c.t0, c.t1);
    vd::fixup_draft_point_parameter(p.point);
    EXPECT_DOUBLE_EQ(parameter_of(p.point), c.after);
    // The attribute marks a converted point. A point left unconverted must not get it, or it would
    // pass for one already relative.
    EXPECT_EQ(Orv::Annot::Utils::HasIntAttrOfTitle(p.point, Orv::Annot::Utils::draftingPointIntAttrTitle), c.marked);
    // The evaluator has to be released on every path, including the rows where the parameter is
    // left alone.
    EXPECT_EQ(zjhost::evc::live_evaluators(), 0);
  }
  // A marked point is not touched again; a geometry object with associativity
  // status or one em05 rejects leaves it alone.
  DraftPointPart p = draft_point_part(2.0, 1.0, 3.0);
  // Without the mark, this same point would go from 2.0 to 0.5, as in the second row above.
  Orv::Annot::Utils::SetIntAttrOfTitle(p.point, Orv::Annot::Utils::draftingPointIntAttrTitle, 1);
  vd::fixup_draft_point_parameter(p.point);
  EXPECT_EQ(parameter_of(p.point), 2.0);
  p = draft_point_part(2.0, 1.0, 3.0);
  zjhost::annot::set_associativity_status(p.arc, 1);
  vd::fixup_draft_point_parameter(p.point);
  EXPECT_EQ(parameter_of(p.point), 2.0);
  p = draft_point_part(2.0, 1.0, 3.0);
  // Queues 0 as the answer to em05, which stands for the curve being rejected.
  zjhost::answers().push_int("em05", 0);
  vd::fixup_draft_point_parameter(p.point);
  EXPECT_EQ(parameter_of(p.point), 2.0);
}

TEST(DraftFixupRepairs, OldDraftPointRecordsAreRecognised) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  // "full" has code 872502049 beside records 4 and 2 and is recognised. "new" has the same 4 and 2
  // without it, so those two alone are not enough, and "no2" lacks record 2.
  b.entity(25, 0).as("full").ints(872502049, {1}).ints(rtc(4), {1}).reals(rtc(2), {1});
  b.entity(25, 0).as("no2").ints(604045921, {1}).ints(rtc(4), {1});
  b.entity(25, 0).as("new").ints(rtc(4), {1}).reals(rtc(2), {1});
  b.build();
  EXPECT_TRUE(vd::is_old_draft_point(b.tag("full")));
  EXPECT_FALSE(vd::is_old_draft_point(b.tag("no2")));
  EXPECT_FALSE(vd::is_old_draft_point(b.tag("new")));
}

TEST(DraftFixupRepairs, LinkRecordsAndViewDependenciesOfAssociatedObjects) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(60, 1).as("view");
  b.entity(2, 0).as("pt");
  b.entity(2, 0).as("offset");
  // The two integer records are for the sketch-link repair; the link to "pt" is the path by which
  // the view-link repair reaches that point.
  b.entity(26, 1).as("dim").ints(rtc(1318), {1}).ints(rtc(1352), {2}).link(rtc(1815), 0, "pt");
  b.entity(26, 1).as("rpo").ints(rtc(1318), {1});
  b.build();
  tag_t dim = b.tag("dim"), pt = b.tag("pt"), offset = b.tag("offset"), view = b.tag("view");
  zjhost::views::set_dependent_view(pt, view);
  zjhost::views::set_dependent_view(offset, view);
  zjhost::annot::set_rpo_dimension(b.tag("rpo"), true);

  vd::fixup_sketch_links(dim, true);
  // With true, an rpo dimension keeps its record; the call with false further down removes it.
  vd::fixup_sketch_links(b.tag("rpo"), true);
  // Sizes cannot be negative, so a sum of 0 means that both kinds of record are gone.
  EXPECT_EQ(zjhost::rm::records(dim, rtc(1318)).size() + zjhost::rm::records(dim, rtc(1352)).size(), 0u);
  EXPECT_EQ(zjhost::rm::records(b.tag("rpo"), rtc(1318)).size(), 1u);
  vd::fixup_sketch_links(b.tag("rpo"), false);
  EXPECT_EQ(zjhost::rm::records(b.tag("rpo"), rtc(1318)).size(), 0u);

  vd::fixup_assoc_view_links(dim);
  // The dependency is taken off the object that the dimension points to, not off the dimension
  // itself.
  EXPECT_FALSE(ES_VDG_is_dependent(pt));

  // The relative origin's offset point of an annotation.
  set_class(dim, ANNOT_annotationClassId);
  set_class(pt, POINT_ClassId);
  // The chain is built from its far end: the parameters name the offset point, "pt" gets the
  // parameters, and the annotation gets "pt" as its origin. The repair starts from the annotation
  // and has to follow all three steps to free the offset point of its view.
  Orv::OM::Object* parms = OM_create_object(ANN_ORIGIN_relative_to_geomClassId);
  OM_set_tag(parms, Orv::ANN_ORIGIN_relative_to_geom::offset_pointAttId, offset);
  zjhost::so::set_parms(pt, OM_ask_object_tag(parms));
  zjhost::annot::set_origin_point(dim, pt);
  vd::fixup_relative_origin(dim);
  EXPECT_FALSE(ES_VDG_is_dependent(offset));
}

TEST(DraftFixupRepairs, FinishSymbolCharacterHeightUpToVersion39) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(25, 2).as("aid");
  b.build();
  tag_t aid = b.tag("aid");
  vd::fixup_finish_char_height(aid, 30);  // no attribute: nothing made
  int h = 0;
  EXPECT_FALSE(ATTR_ask_value(aid, "ISO 1302 Surface Finish", "Character Height", &h));
  ATTR_set_value(aid, "ISO 1302 Surface Finish", "Character Height", 3);
  vd::fixup_finish_char_height(aid, 39);
  // The two calls together take the height from 3 to 4. Version 39 is the last that changes it, so
  // the call with 40 has to leave it there.
  vd::fixup_finish_char_height(aid, 40);
  ASSERT_TRUE(ATTR_ask_value(aid, "ISO 1302 Surface Finish", "Character Height", &h));
  EXPECT_EQ(h, 4);
}

TEST(DraftFixupRepairs, AssociativityViewsOfOtherDrawingsMoveToTheEntitysView) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(60, 10).as("v1");
  b.entity(60, 10).as("v2");
  // Each drawing links to its own view here, and the view data set below names the drawing in
  // turn, so the relation can be followed both ways.
  b.entity(62, 0).as("d1").link(rtc(178), rtc(179), "v1");
  b.entity(62, 0).as("d2").link(rtc(178), rtc(179), "v2");
  b.entity(25, 2).as("aid");
  b.build();
  tag_t aid = b.tag("aid"), v1 = b.tag("v1"), v2 = b.tag("v2");
  zjhost::views::view_data(v1).drawing = b.tag("d1");
  zjhost::views::view_data(v2).drawing = b.tag("d2");
  drafting::add_assoc(aid, 38, b.tag("d1"), 1, 0);
  drafting::add_assoc(aid, 38, b.tag("d2"), 1, 0);
  ANN_ASSOC_set_assoc_view(aid, 1, v1);
  ANN_ASSOC_set_assoc_view(aid, 2, v2);
  // The entity itself belongs to v1. Its second associativity names v2, a view of the other
  // drawing, and is moved to v1; the first already agrees and stays.
  zjhost::views::set_dependent_view(aid, v1);
  vd::fixup_drawing_view_links(aid);
  EXPECT_EQ(ANN_ASSOC_ask_assoc_view(aid, 1), v1);
  EXPECT_EQ(ANN_ASSOC_ask_assoc_view(aid, 2), v1);
}

TEST(DraftFixupRepairs, PerpendicularAndBaseDimensionsTakeTheMemberView) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart();
  b.entity(60, 10).as("sheet");
  b.entity(60, 1).as("member");
  b.entity(25, 19).as("circle");
  b.entity(26, 1).as("perp");
  b.entity(3, 0).as("curve");
  b.entity(25, 19).as("centre");
  b.entity(26, 1).as("base");
  b.build();
  tag_t sheet = b.tag("sheet"), member = b.tag("member"), circle = b.tag("circle"), perp = b.tag("perp");
  zjhost::views::set_drafting_member(member, true);
  set_class(circle, Orv::Annot::CircleCenterlineClassId);
  set_class(perp, Orv::Annot::PerpendicularDimensionClassId);
  zjhost::annot::set_on_drawing(perp, true);
  drafting::add_assoc(circle, 38, b.tag("curve"), 1, 0);
  // The centreline already has the member view while the dimension attached to it starts with the
  // sheet, so the repair has to take the view over from the centreline.
  ANN_ASSOC_set_assoc_view(circle, 1, member);
  drafting::add_assoc(perp, 38, circle, 3, 0);
  ANN_ASSOC_set_assoc_view(perp, 1, sheet);
  // The watch has to be set before the call, since the count of logged updates is read from the
  // journal afterwards.
  zjhost::journal().watch("UPDATE_log_object_to_update");
  vd::fixup_perpendicular_dim_views(perp);
  EXPECT_EQ(ANN_ASSOC_ask_assoc_view(perp, 1), member);
  EXPECT_EQ(zjhost::journal().count("UPDATE_log_object_to_update"), 1u);

  // A base dimension on a drafting point between a section-line curve and a
  // centreline of the section line's parent view.
  tag_t curve = b.tag("curve"), centre = b.tag("centre"), base = b.tag("base");
  tag_t rm = zjhost::rm_part_of(b.part());
  tag_t line = zjhost::rm::create_entity(rm, 69, 0);
  tag_t segment = zjhost::rm::create_entity(rm, 69, 1);
  // The section line is linked from the top down, line to segment to curve. The partner codes
  // belong to the reverse direction, which the lookup from the curve needs.
  zjhost::rm::Record seg_link;
  seg_link.elements.push_back(zjhost::rm::Element::Tag(curve));
  seg_link.partner = rtc(1357);
  zjhost::rm::add_record(segment, rtc(1356), std::move(seg_link));
  zjhost::rm::Record line_link;
  line_link.elements.push_back(zjhost::rm::Element::Tag(segment));
  line_link.partner = rtc(1359);
  zjhost::rm::add_record(line, rtc(1358), std::move(line_link));
  // Stops the test here if the curve does not lead back to the section line, because the base
  // dimension check below would then say nothing about the repair.
  ASSERT_EQ(SX_ask_sxline_of_sxseg(SX_ask_sxseg_of_curve(curve)), line);
  zjhost::views::set_sxline_parent(line, member);
  set_class(centre, Orv::Annot::CenterlineClassId);
  // The centreline's view is the same one that was set as the section line's parent, which is the
  // match the repair looks for.
  ANN_ASSOC_set_assoc_view(centre, 1, member);
  tag_t point = drafting::add_draft_point(b.part(), {1, 6}, {0, 0, 0}, {});
  // The point is tied to both the section-line curve and the centreline, and the dimension only to
  // the point, so the member view has to be found through the point.
  drafting::add_assoc(point, 38, curve, 1, 0);
  drafting::add_assoc(point, 38, centre, 1, 0);
  set_class(base, Orv::Annot::BaseDimensionClassId);
  zjhost::annot::set_on_drawing(base, true);
  drafting::add_assoc(base, 38, point, 1, 0);
  ANN_ASSOC_set_assoc_view(base, 1, sheet);
  vd::fixup_base_dim_views(base);
  EXPECT_EQ(ANN_ASSOC_ask_assoc_view(base, 1), member);
}

}  // namespace
