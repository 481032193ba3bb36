// Drawing views of pre-V10 drawings: layouts, drawing views, the rotation of
// view-dependent geometry, member copies and active views; and the current layout of
// the oldest parts (f9062).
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
using zjhost::testing::rtc;
using zjhost::views::layout;

// Used directly as a record type code in add_record, whereas the other codes in these tests are
// looked up by number through rtc or RM__record_type_codes.
constexpr int kPointCoordinates = 0xC0C1060;

std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// The views come back in layout order, so the expectations also fix the position a replaced view
// ends up in.
std::vector<tag_t> views_in(tag_t l) {
  std::vector<tag_t> out;
  for (const auto& lv : layout(l).views) out.push_back(lv.view);
  return out;
}

// Each journal entry is turned into text such as "name(arg, arg)", so one comparison covers the
// number of calls, their order and their arguments.
std::vector<std::string> calls(const char* name) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of(name)) out.push_back(c.line());
  return out;
}

std::string tag_text(tag_t t) { return std::to_string(t); }

// The four reals lie 8 bytes apart from CANLAY_BOUNDS on, in the order x0, x1, y0, y1. Layout
// views keep their bounds in the same order, so the values can be compared without rearranging.
void set_canned_bounds(double x0, double x1, double y0, double y1) {
  zjhost::GlobalBlock* canlay = zjhost::block("canlay");
  const double b[4] = {x0, x1, y0, y1};
  for (int k = 0; k < 4; ++k) canlay->set_real(CANLAY_BOUNDS + 8 * static_cast<std::size_t>(k), b[k]);
}

class OldDrawingViews : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::set_strict(true);
  }
};

TEST_F(OldDrawingViews, LayoutsShowingADrawingsWorkViewGetTopWithItsBounds) {
  PartBuilder b;
  b.workPart().version(12);
  b.entity(60, 10).as("work").name("SH1");
  b.entity(60, 7).as("model").name("MODEL");
  // The link ties the drawing to its view "work"; OldDrawing below uses the same pair of codes for
  // its drawing view.
  b.entity(62, 0).as("dwg").name("SH1").link(rtc(178), rtc(179), "work");
  b.entity(61, 0).as("marked").name("!DRAWING");
  b.entity(61, 0).as("l2").name("L2");
  b.entity(61, 0).as("empty").name("L3");
  tag_t part = b.build();
  // TOP has to exist before the replacement runs, because this step is called alone here. In
  // drawing_layout_convert it is there without the test creating it.
  VIEW_create_canned_views(true, part);
  tag_t top = ES_find_existing_view(part, "TOP");
  set_canned_bounds(-1, 1, -2, 2);
  const double work_bounds[4] = {1, 2, 3, 4}, model_bounds[4] = {5, 6, 7, 8};
  LAYOUT_add_view_to_layout(b.tag("marked"), b.tag("work"), work_bounds);
  LAYOUT_add_view_to_layout(b.tag("l2"), b.tag("model"), model_bounds);
  // The work view goes in second, so that TOP must take over its place and its bounds {1, 2, 3, 4}
  // while the model view before it stays as it is.
  LAYOUT_add_view_to_layout(b.tag("l2"), b.tag("work"), work_bounds);

  kc6204_replace_drawing_views_in_layouts();

  // The layout named "!DRAWING" is exempt and goes on showing the work view.
  EXPECT_EQ(views_in(b.tag("marked")), std::vector<tag_t>{b.tag("work")});
  EXPECT_EQ(views_in(b.tag("l2")), (std::vector<tag_t>{b.tag("model"), top}));
  EXPECT_EQ(layout(b.tag("l2")).views[1].bounds, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(views_in(b.tag("empty")), std::vector<tag_t>{top});
  // An empty layout has no bounds to take over, so TOP gets the canned ones set above.
  EXPECT_EQ(layout(b.tag("empty")).views[0].bounds, (std::array<double, 4>{-1, 1, -2, 2}));
  // Only the layout in which a view was replaced is fixed up, neither the exempt one nor the one
  // that was empty.
  EXPECT_EQ(calls("layout_ftn_fixup_type"), std::vector<std::string>{"layout_ftn_fixup_type(" + tag_text(b.tag("l2")) + ")"});
}

// A drawing SH1 with two member model views and the old records of a V9 drawing.
struct OldDrawing {
  PartBuilder b;
  tag_t part = NULL_TAG;
  tag_t dwg() const { return b.tag("dwg"); }

  // Each value in orthographic becomes one #1146 record, matched to the members by position: {1,
  // 0} marks member 1 as orthographic and member 2 as not. An empty list leaves the records out,
  // and with_angle = false leaves out the #1148 record with the projection angle 3.
  explicit OldDrawing(bool with_view, std::vector<int> orthographic = {1, 0}, bool with_angle = true) {
    b.workPart().version(12);
    if (with_view) b.entity(60, 10).as("dview").name("SH1");
    b.entity(60, 7).as("m1").name("FRONTAL");
    b.entity(60, 7).as("m2").name("SIDE");
    b.entity(62, 0).as("dwg").name("SH1").link(rtc(10), 0, "m1").link(rtc(10), 0, "m2");
    // The builder attaches links and records to the entity declared last, so these lines must
    // follow "dwg" with no other entity in between.
    if (with_view) b.link(rtc(178), rtc(179), "dview");
    for (int value : orthographic) b.ints(rtc(1146), {value});
    if (with_angle) b.ints(rtc(1148), {3});
    part = b.build();
  }
  // h counts from 1 in the order of the links. The record is read anew on each call, so after
  // kc6204() this returns the copy that took the old member's place, not m1 or m2.
  tag_t member(int h) const {
    tag_t d = dwg(), t = NULL_TAG;
    rm506(&d, &RM__record_type_codes[10], &h, &t);
    return t;
  }
};

TEST_F(OldDrawingViews, ADrawingWithoutADrawingViewGetsOneNamedAfterIt) {
  OldDrawing f(false, {}, false);

  kc6204();

  tag_t view = DWG_ask_drawing_view(f.dwg());
  ASSERT_NE(view, NULL_TAG);
  EXPECT_EQ(VIEW_ask_type(view), 10);
  // The drawing view is named after the drawing with "@0"; the member copies continue with "@1",
  // "@2" and so on.
  EXPECT_EQ(name_of(view), "SH1@0");
  EXPECT_EQ(DWG_ask_drawing_of_view(view), f.dwg());
  int angle = 0;
  ASSERT_EQ(DWG_ask_projection_angle(f.dwg(), &angle), 0);
  // With no #1148 record the angle falls back to 2; the next test has the record and gets its
  // value 3.
  EXPECT_EQ(angle, 2);
  // Without #1146 records every member is of type 2.
  EXPECT_EQ(VIEW_ask_type(f.member(1)), 2);
  EXPECT_EQ(VIEW_ask_type(f.member(2)), 2);
}

TEST_F(OldDrawingViews, AnIdentityDrawingViewKeepsItsDependentsButTheDrawingIsStillConverted) {
  OldDrawing f(true);
  tag_t view = f.b.tag("dview");
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tag_t matrix = NULL_TAG;
  ES_create_matrix(identity, &matrix);
  ES_set_matrix_of_entity(view, matrix);
  tag_t rm = PART_ask_rm_part_of_part(f.part);
  tag_t point = zjhost::rm::create_entity(rm, 2, 0);
  // The point depends on the view, so an empty list of POINT_set_coordinates calls shows that the
  // rotation was skipped, not that there was nothing to rotate.
  zjhost::views::set_dependent_view(point, view);
  tag_t m1 = f.b.tag("m1"), m2 = f.b.tag("m2");

  kc6204();

  EXPECT_TRUE(calls("POINT_set_coordinates").empty());
  // The view keeps the very same matrix entity. When there is a rotation to take out, a new one
  // replaces it, as the next test shows.
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(view), matrix);
  EXPECT_EQ(name_of(view), "SH1@0");
  double scale[2] = {};
  ASSERT_EQ(DWG_ask_scale(f.dwg(), scale), 0);
  EXPECT_EQ(scale[0], 1.0);
  EXPECT_EQ(scale[1], 1.0);
  int angle = 0;
  ASSERT_EQ(DWG_ask_projection_angle(f.dwg(), &angle), 0);
  EXPECT_EQ(angle, 3);
  // Record 1 was orthographic (type 4), record 2 not (type 2); the copies replace
  // the old members, the #1146 records go and the old views are done with.
  tag_t c1 = f.member(1), c2 = f.member(2);
  EXPECT_NE(c1, m1);
  EXPECT_NE(c2, m2);
  EXPECT_EQ(VIEW_ask_type(c1), 4);
  EXPECT_EQ(VIEW_ask_type(c2), 2);
  EXPECT_TRUE(VIEW_is_drafting_member(c1));
  EXPECT_EQ(name_of(c1), "SH1@1");
  EXPECT_EQ(name_of(c2), "SH1@2");
  // Starting at -1 makes sure that the 0 checked below was written by rm503.
  int n = -1;
  tag_t d = f.dwg();
  rm503(&d, &RM__record_type_codes[1146], &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(calls("DMV_copy_view_objects").size(), 2u);
  EXPECT_EQ(calls("es6065").size(), 2u);
  // Each done list that was opened must also have been ended, on the normal way out as well as
  // after an error.
  EXPECT_EQ(zjhost::views::live_done_lists(), 0);
}

TEST_F(OldDrawingViews, DependentGeometryIsRotatedOutOfTheViewOrientation) {
  OldDrawing f(true, {});
  tag_t view = f.b.tag("dview");
  // Call this matrix M. Points are multiplied as row vectors, p M, so (x, y, z) becomes (-y, x,
  // z).
  const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  VIEW_set_matrix(view, rows);
  tag_t old_matrix = NULL_TAG;
  ES_create_matrix(rows, &old_matrix);
  // The orientation is held twice, in the view itself and in a matrix entity attached to it. Both
  // are set here and both must be the identity afterwards.
  ES_set_matrix_of_entity(view, old_matrix);
  tag_t rm = PART_ask_rm_part_of_part(f.part);

  tag_t point = zjhost::rm::create_entity(rm, 2, 0);
  zjhost::rm::Record coordinates;
  for (double v : {1.0, 2.0, 3.0}) coordinates.elements.push_back(zjhost::rm::Element::Real(v));
  zjhost::rm::add_record(point, kPointCoordinates, std::move(coordinates), false);

  // A B-curve whose header names five poles but that holds two.
  tag_t curve = zjhost::rm::create_entity(rm, 9, 0);
  tag_t c = curve;
  // The header is deliberately at odds with the records added below, so a loop that ran to five
  // would go past the stored poles.
  const int header[2] = {5, 2};
  int two = 2;
  rm202(&c, &RM__record_type_codes[854], &two, header);
  for (std::array<double, 4> pole : {std::array<double, 4>{1, 2, 3, 1}, std::array<double, 4>{2, 0, 0, 2}}) {
    zjhost::rm::Record r;
    for (double v : pole) r.elements.push_back(zjhost::rm::Element::Real(v));
    zjhost::rm::add_record(curve, RM__record_type_codes[860], std::move(r), false);
  }

  // An arc with a matrix entity of its own.
  tag_t arc = zjhost::rm::create_entity(rm, 5, 0);
  tag_t arc_matrix = NULL_TAG;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ES_create_matrix(identity, &arc_matrix);
  ES_set_matrix_of_entity(arc, arc_matrix);

  // This dependence is what brings the three entities into the conversion; each of them takes a
  // different path through it.
  for (tag_t e : {point, curve, arc}) zjhost::views::set_dependent_view(e, view);

  kc6204();

  // (1, 2, 3) times M gives x = 2 * -1 = -2, y = 1 * 1 = 1 and z = 3.
  EXPECT_EQ(calls("POINT_set_coordinates"),
            std::vector<std::string>{"POINT_set_coordinates(" + tag_text(point) + ", -2, 1, 3)"});
  double poles[8];
  int first = 1, eight = 8;
  // Eight values from element 1 on cover both poles, four values each.
  rm403(&c, &RM__record_type_codes[860], &first, &eight, poles);
  // The first three values of a pole turn like a point and the fourth is carried over: (1, 2, 3,
  // 1) becomes (-2, 1, 3, 1) and (2, 0, 0, 2) becomes (0, 2, 0, 2).
  EXPECT_EQ((std::vector<double>(poles, poles + 8)), (std::vector<double>{-2, 1, 3, 1, 0, 2, 0, 2}));
  // The arc's orientation E becomes E M.
  tag_t new_arc_matrix = ES_ask_matrix_tag_of_entity(arc);
  // The arc must be given another matrix entity; changing the values of the old one in place would
  // fail here.
  ASSERT_NE(new_arc_matrix, arc_matrix);
  double values[9];
  ES_ask_matrix_values_of_entity(new_arc_matrix, values);
  // E was the identity, so E M is M itself and the result equals rows.
  EXPECT_EQ((std::vector<double>(values, values + 9)), (std::vector<double>(rows, rows + 9)));
  // The view now has the identity orientation and an identity matrix entity.
  double m[9];
  VIEW_ask_matrix(view, m);
  EXPECT_EQ((std::vector<double>(m, m + 9)), (std::vector<double>(identity, identity + 9)));
  tag_t view_matrix = ES_ask_matrix_tag_of_entity(view);
  ASSERT_NE(view_matrix, old_matrix);
  ES_ask_matrix_values_of_entity(view_matrix, values);
  EXPECT_EQ((std::vector<double>(values, values + 9)), (std::vector<double>(identity, identity + 9)));
}

TEST_F(OldDrawingViews, MemberCopiesDropTheirDepthAndKeepTheirClippingRelativeToIt) {
  OldDrawing f(true, {});
  tag_t m1 = f.b.tag("m1");
  const double origin[3] = {5, 6, 7};
  VIEW_set_origin(m1, origin);
  VIEW_set_front_clip(m1, true, 10);
  VIEW_set_back_clip(m1, false, 4);
  VIEW_set_front_clip(f.b.tag("dview"), true, 8);

  kc6204();

  tag_t copy = f.member(1);
  double o[3];
  VIEW_ask_origin(copy, o);
  // The copy keeps x and y of the origin, but its depth of 7 along z is dropped to 0.
  EXPECT_EQ((std::vector<double>(o, o + 3)), (std::vector<double>{5, 6, 0}));
  logical on = false;
  double distance = 0;
  VIEW_ask_front_clip(copy, &on, &distance);
  EXPECT_TRUE(on);
  // The distance is measured from the new origin: 10 less the dropped depth 7 is 3.
  EXPECT_EQ(distance, 3.0);
  VIEW_ask_back_clip(copy, &on, &distance);
  EXPECT_FALSE(on);
  // A clip that is switched off is not shifted: the distance stays 4 and does not become 4 - 7 =
  // -3.
  EXPECT_EQ(distance, 4.0);
  EXPECT_TRUE(VIEW_ask_has_manual_bounds(copy));
  // The drawing view's clipping is switched off, its distance kept.
  VIEW_ask_front_clip(f.b.tag("dview"), &on, &distance);
  EXPECT_FALSE(on);
  EXPECT_EQ(distance, 8.0);
}

TEST_F(OldDrawingViews, AnErrorEndsTheDoneListAndCarriesTheStepsLine) {
  OldDrawing f(true);
  zjhost::faults().raise("DMV_copy_model_view", 4711, 2);
  // A try block is used in place of EXPECT_THROW because the code and the locations of the
  // exception are checked as well.
  try {
    kc6204();
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
    // The list must hold exactly this one entry. The pair is a fixed value reported by the failing
    // step, so it does not follow the position of the code in the source.
    EXPECT_EQ(e.Locations(), (std::vector<std::pair<std::string, int>>{{"varnel/no/ind/kc6204", 527}}));
  }
  // Checked after the catch, since the list has to be ended while the exception is on its way out.
  EXPECT_EQ(zjhost::views::live_done_lists(), 0);
}

TEST_F(OldDrawingViews, DrawingAndSpecialMemberViewsLeaveTheActiveViews) {
  OldDrawing f(true, {});
  tag_t dview = f.b.tag("dview"), model = f.b.tag("m1"), other = f.b.tag("m2");
  tag_t layout_tag = zjhost::rm::create_entity(PART_ask_rm_part_of_part(f.part), 61, 0);
  zjhost::views::display().current_layout = layout_tag;
  // The map leads from a view to its sequence number. View 1 goes because it is a drawing view and
  // 4 because it is listed as special below; 9 is neither and stays.
  zjhost::views::display().active = {{dview, 1}, {model, 4}, {other, 9}};
  zjhost::views::set_conversion_spmemv({4});
  // Both integers are set to nonzero values so that the zeros expected below show they were
  // cleared.
  zjhost::block("mvcom")->set_int(0, 5);
  zjhost::block("mvcom")->set_int(4, 6);

  kc6204_fix_active_views();

  EXPECT_EQ(zjhost::views::display().active, (std::map<tag_t, int>{{other, 9}}));
  EXPECT_EQ(zjhost::block("mvcom")->get_int(0), 0);
  EXPECT_EQ(zjhost::block("mvcom")->get_int(4), 0);
  // No layout is loaded while at least one active view is left.
  EXPECT_TRUE(calls("DSS_LYT_load_layout").empty());

  // When nothing remains the current layout is loaded again.
  zjhost::views::set_conversion_spmemv({9});
  kc6204_fix_active_views();
  EXPECT_TRUE(zjhost::views::display().active.empty());
  EXPECT_EQ(calls("DSS_LYT_load_layout"),
            std::vector<std::string>{"DSS_LYT_load_layout(" + tag_text(layout_tag) + ", -1, true, true)"});
}

TEST_F(OldDrawingViews, ConvertRunsTheThreeStepsInOrder) {
  OldDrawing f(false, {}, false);
  tag_t l1 = zjhost::rm::create_entity(PART_ask_rm_part_of_part(f.part), 61, 0);
  // L1 is created after the builder has finished, so its name has to be set by hand.
  Orv::OM::UserObjectName::Set(l1, "L1");

  drawing_layout_convert();

  EXPECT_NE(ES_find_existing_view(f.part, "TOP"), NULL_TAG);
  // L1 was empty, so finding TOP in it shows that the canned views were created before the layouts
  // were filled.
  EXPECT_EQ(views_in(l1), std::vector<tag_t>{ES_find_existing_view(f.part, "TOP")});
  EXPECT_NE(DWG_ask_drawing_view(f.dwg()), NULL_TAG);
  // No current layout and no active view: the layout L1 is loaded.
  EXPECT_EQ(calls("DSS_LYT_load_layout"),
            std::vector<std::string>{"DSS_LYT_load_layout(" + tag_text(l1) + ", -1, true, true)"});
}

// The oldest parts' current layout.
struct OldDisplay {
  PartBuilder b;
  tag_t part = NULL_TAG;
  // The sheet is a drawing layout and the current one. The two flags take away L1 or TOP, which
  // f9062 needs when it falls back to L1.
  explicit OldDisplay(bool with_l1 = true, bool with_top = true) {
    b.workPart().version(5);
    b.entity(60, 7).as("model").name("MODEL");
    b.entity(60, 3).as("member").name("SH7@1");
    b.entity(62, 0).as("d3").name("SH3");
    b.entity(62, 0).as("d7").name("SH7").link(rtc(10), 0, "member");
    if (with_l1) b.entity(61, 0).as("l1").name("L1");
    b.entity(61, 0).as("sheet").name("SH7");
    part = b.build();
    if (with_top) VIEW_create_canned_views(true, part);
    // This mark makes "member" a drafting view, so d7 starts with no model view among its members.
    zjhost::views::set_drafting_member(b.tag("member"), true);
    zjhost::views::set_active_drawing(3, b.tag("d3"));
    // Two drawings are active, under 3 and 7. The tests expect the higher number to be chosen, so
    // d7 counts and d3 does not.
    zjhost::views::set_active_drawing(7, b.tag("d7"));
    layout(b.tag("sheet")).drawing = true;
    zjhost::views::display().current_layout = b.tag("sheet");
    set_canned_bounds(0, 10, 0, 20);
    if (with_l1) {
      const double bounds[4] = {1, 2, 3, 4};
      LAYOUT_add_view_to_layout(b.tag("l1"), b.tag("model"), bounds);
      // L1 starts with two views, so a size of 2 in the tests below means that it was left alone.
      LAYOUT_add_view_to_layout(b.tag("l1"), b.tag("member"), bounds);
      // Set to true so that a test can see the flag being cleared when the content of L1 changes.
      layout(b.tag("l1")).cached = true;
    }
  }
};

TEST_F(OldDrawingViews, TheLastActiveDrawingOfADrawingLayoutIsAddedAsMemberView) {
  OldDisplay f;

  f9062();

  EXPECT_EQ(calls("DSS_LYT_add_member_view"),
            std::vector<std::string>{"DSS_LYT_add_member_view(" + tag_text(f.b.tag("sheet")) + ", " +
                                     tag_text(f.b.tag("d7")) + ", 7, false, true)"});
  EXPECT_EQ(calls("dsp813").size(), 1u);
  EXPECT_EQ(views_in(f.b.tag("l1")).size(), 2u);
}

TEST_F(OldDrawingViews, ADrawingWithAModelMemberEmptiesL1ToShowOnlyTop) {
  OldDisplay f;
  tag_t d7 = f.b.tag("d7"), model = f.b.tag("model");
  const int no_partner = 0, first = 1;
  // The model view joins the members of d7. It is not marked as a drafting view, and that moves
  // f9062 from the sheet to L1.
  rm434(&d7, &RM__record_type_codes[10], &no_partner, &first, &model);

  f9062();

  tag_t l1 = f.b.tag("l1");
  EXPECT_EQ(views_in(l1), std::vector<tag_t>{ES_find_existing_view(f.part, "TOP")});
  // TOP gets the canned bounds here, not the {1, 2, 3, 4} of the views it replaces.
  EXPECT_EQ(layout(l1).views[0].bounds, (std::array<double, 4>{0, 10, 0, 20}));
  EXPECT_FALSE(layout(l1).cached);
  EXPECT_EQ(calls("DSS_LYT_load_layout"),
            std::vector<std::string>{"DSS_LYT_load_layout(" + tag_text(l1) + ", -1, true, true)"});
  // The two outcomes exclude each other: either L1 is loaded or the drawing is added as a member
  // view.
  EXPECT_TRUE(calls("DSS_LYT_add_member_view").empty());
}

TEST_F(OldDrawingViews, WithoutL1OrTopNoLayoutIsTouched) {
  for (bool with_l1 : {false, true}) {
    // SetUp runs once for the whole test, so the second pass needs its own reset before it builds
    // another part.
    zjhost::testing::reset();
    // Each pass takes away exactly one thing: the first has TOP but no L1, the second has L1 but
    // no TOP.
    OldDisplay f(with_l1, /*with_top=*/!with_l1);
    layout(f.b.tag("sheet")).drawing = false;  // not a drawing layout: L1 would be used

    f9062();

    EXPECT_TRUE(calls("DSS_LYT_load_layout").empty()) << with_l1;
    if (with_l1) {
      // L1 keeps its views, so the lack of TOP must be noticed before the layout is emptied.
      EXPECT_EQ(views_in(f.b.tag("l1")).size(), 2u);
    }
  }
}

TEST_F(OldDrawingViews, NoActiveDrawingDoesNothing) {
  OldDisplay f;
  // Both entries have to be cleared, since either drawing alone would still count as active.
  zjhost::views::set_active_drawing(3, NULL_TAG);
  zjhost::views::set_active_drawing(7, NULL_TAG);
  f9062();
  EXPECT_TRUE(calls("DSS_LYT_add_member_view").empty());
  EXPECT_EQ(views_in(f.b.tag("l1")).size(), 2u);
}

}  // namespace
