// Annotation transfer into a drawing view: the box test and the association rule of
// kc6068, the transfer of one drafting entity by kc6068b, and the members of a
// subtype-18 dimension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drafting/ann_data_access.h"
#include "step_faults.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::rm::Element;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
namespace drafting = zjhost::testing::drafting;

// A drawing with its drawing view "sheet", a model view "source" and a member view
// "member" clipped to [0, 10] x [0, 5], and one annotation "ann" of the type given.
// The parameter records of a drafting aid or dimension, written from the blocks as
// they stand.
void parameter_records(tag_t entity, int type, int subtype) {
  // k2523p takes its arguments by address, so one zero local serves both trailing arguments.
  int zero = 0;
  k2523p(&type, &subtype, &entity, &zero, &zero);
}

// The reset runs before the builder exists. Scene initialises its first member through this
// function, so building a Scene clears the host before anything is added, and a test sets its
// journal watches and queued answers after its Scene.
PartBuilder fresh_part() {
  zjhost::testing::reset();
  return PartBuilder{};
}

// Scene owns the builder and the tags a test needs. The constructor declares the entities, builds
// the part, reads the tags back and then sets the state that needs real tags: the clip, the view
// dependence and the parameter records. A test adds a box or associations and calls run().
struct Scene {
  PartBuilder b = fresh_part();
  // The tags stay NULL_TAG until the constructor has called build(), so an extra callback must not
  // use them.
  tag_t ann = NULL_TAG, source = NULL_TAG, member = NULL_TAG, drawing = NULL_TAG, sheet = NULL_TAG;

  // The extra callbacks run before build(), which lets a test add entities of its own under names
  // it looks up later with b.tag().
  explicit Scene(int type, int subtype, const std::vector<std::function<void(PartBuilder&)>>& extra = {}) {
    b.workPart().version(40);
    b.entity(RM_TYPE_VIEW).as("source");
    b.entity(RM_TYPE_VIEW).as("member");
    b.entity(RM_TYPE_VIEW).as("sheet");
    // run() hands over the drawing and not the sheet, so this link is what ties the drawing to the
    // view that transferred() looks at.
    b.entity(RM_TYPE_DRAWING).as("drawing").link(rtc(178), rtc(179), "sheet");
    b.entity(type, subtype).as("ann");
    // Builder calls such as link or simpleReals apply to the entity added last. That is "ann" at
    // this point, so an extra has to start with entity() unless it means to change the annotation.
    for (const auto& f : extra) f(b);
    b.build();
    ann = b.tag("ann");
    source = b.tag("source");
    member = b.tag("member");
    drawing = b.tag("drawing");
    sheet = b.tag("sheet");
    // The limits go in as x min, x max, y min, y max, while box() takes one whole corner and then
    // the other.
    const double clip[4] = {0.0, 10.0, 0.0, 5.0};
    VIEW_set_xy_clip(member, clip);
    // The annotation starts out dependent on the source view, so a later dependence on the sheet
    // can only come from the transfer.
    ES_VDG_make_dependent(ann, source);
    // Other types, such as the type 13 of the first test, get no parameter records.
    if (type == RM_TYPE_DRAFTING_AID || type == RM_TYPE_DIMENSION) parameter_records(ann, type, subtype);
  }
  // Sets both corners with z at zero, in the order x min, y min, x max, y max when the box is
  // given from low to high.
  void box(double x0, double y0, double x1, double y1) {
    const double corners[2][3] = {{x0, y0, 0.0}, {x1, y1, 0.0}};
    ANN_set_box_corners(ann, corners);
  }
  // Calls kc6068 with the source view first and the member view second, the order it expects. The
  // result starts at -1, which differs from the 0 and 1 the tests look for, so a call that writes
  // nothing shows up as a failure.
  int run(int skip_box_test = 0) {
    unsigned views[2] = {source, member};
    int identity = 0, result = -1;
    kc6068(&ann, views, &drawing, &skip_box_test, &identity, &result);
    return result;
  }
  // Asks the host where the annotation now is instead of relying on the result. The two can
  // differ: a subtype-13 dimension gives result 1 and is still not on the sheet.
  bool transferred() const { return ES_VDG_is_dependent_in_view(ann, sheet); }
};

// The clip is [0, 10] x [0, 5] with its bounds counted as inside, so a box from (0, 0) to (10, 5)
// passes, while 10.001 in x or -0.001 in y fails. Both corners must pass. Result and transfer are
// separate columns because subtypes 13 and 14 return 1 but stay where they are.
TEST(Kc6068, BoxTestBoundsIncludedAndTypeRules) {
  struct Case {
    const char* what;
    int type, subtype;
    // Given as x0, y0, x1, y1, the order of Scene::box.
    double box[4];
    int result;
    bool transferred;
  };
  const Case cases[] = {
      {"aid inside", RM_TYPE_DRAFTING_AID, 1, {1, 1, 9, 4}, 1, true},
      {"corners on the clip boundary", RM_TYPE_DRAFTING_AID, 1, {0, 0, 10, 5}, 1, true},
      {"one corner past x max", RM_TYPE_DRAFTING_AID, 1, {1, 1, 10.001, 4}, 0, false},
      {"one corner below y min", RM_TYPE_DIMENSION, 1, {1, -0.001, 9, 4}, 0, false},
      {"dimension inside", RM_TYPE_DIMENSION, 1, {1, 1, 9, 4}, 1, true},
      {"subtype-13 dimension left to the caller", RM_TYPE_DIMENSION, 13, {1, 1, 9, 4}, 1, false},
      {"subtype-14 dimension left to the caller", RM_TYPE_DIMENSION, 14, {1, 1, 9, 4}, 1, false},
      {"type 13 never transferred", 13, 0, {1, 1, 9, 4}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s(c.type, c.subtype);
    s.box(c.box[0], c.box[1], c.box[2], c.box[3]);
    zjhost::journal().watch("ES_replace_matrix_of_entity");
    EXPECT_EQ(s.run(), c.result);
    EXPECT_EQ(s.transferred(), c.transferred);
    // A transfer replaces the matrix exactly once. An annotation that is refused or left to the
    // caller must keep its orientation, so the count is then zero.
    EXPECT_EQ(zjhost::journal().count("ES_replace_matrix_of_entity"), c.transferred ? 1u : 0u);
  }
}

// The box is tested where map525 and map526 put it in the drawing.
TEST(Kc6068, BoxTestComparesMappedCorners) {
  // With the queued answers the box spans x 15 to 20 and y 2 to 10 in a clip of 0 to 20 and 0 to
  // 10, so it touches two bounds and still passes.
  Scene s(RM_TYPE_DRAFTING_AID, 1);
  s.box(1, 1, 9, 4);
  // The clip corners map to (0, 0) and (20, 10); the box corners to (15, 2) and (20, 10).
  for (double v : {0.0, 0.0, 0.0, 20.0, 10.0, 0.0}) zjhost::answers().push_real("map526", v);
  // Six values make two points of x, y and z, and they are handed out in the order pushed.
  for (double v : {15.0, 2.0, 0.0, 20.0, 10.0, 0.0}) zjhost::answers().push_real("map525", v);
  EXPECT_EQ(s.run(), 1);
  EXPECT_TRUE(s.transferred());

  // The second scene differs in one number: the far corner maps to x 20.5, beyond 20. Its unmapped
  // box, 1 to 9 in x, lies inside the unmapped clip, so a test on unmapped corners would wrongly
  // return 1 here.
  Scene t(RM_TYPE_DRAFTING_AID, 1);
  t.box(1, 1, 9, 4);
  for (double v : {0.0, 0.0, 0.0, 20.0, 10.0, 0.0}) zjhost::answers().push_real("map526", v);
  for (double v : {15.0, 2.0, 0.0, 20.5, 10.0, 0.0}) zjhost::answers().push_real("map525", v);
  EXPECT_EQ(t.run(), 0);
  EXPECT_FALSE(t.transferred());
}

// The box corners are points of the annotation's plane: a stored z plays no part,
// whatever the orientation (here z would go to the drawing's x).
TEST(Kc6068, BoxCornersAreTakenInTheAnnotationPlane) {
  Scene s(RM_TYPE_DRAFTING_AID, 1);
  // This orientation swaps the roles of x and z. If the stored z of 50 were used, the drawing's x
  // would be 50 in size, outside 0 to 10 in either direction. With z taken as zero, x comes to 0,
  // which lies on the bound and counts as inside, and y keeps its 1 to 4.
  const double about_y[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  tag_t matrix = NULL_TAG;
  ES_create_matrix_in_part(s.b.part(), about_y, 3, &matrix);
  ES_set_matrix_of_entity(s.ann, matrix);
  const double corners[2][3] = {{1.0, 1.0, 50.0}, {9.0, 4.0, 50.0}};
  ANN_set_box_corners(s.ann, corners);
  EXPECT_EQ(s.run(), 1);
  EXPECT_TRUE(s.transferred());
}

// The source and member views are accepted for any object in the table. The drawing view is
// accepted for a drafting entity but not for geometry, and another view is refused. A draft point
// does not decide by itself: the object behind it is judged by the same views.
TEST(Kc6068, AssociatedObjectsMustBeSeenInTheViewsConcerned) {
  struct Case {
    const char* what;
    // Holds a builder name, turned into a tag once the scene is built.
    const char* seen_in;   // view of the associated object
    int object_type;
    bool through_point;    // associated through a draft point
    int result;
  };
  const Case cases[] = {
      {"seen in the source view", "source", 3, false, 1},
      {"seen in the member view", "member", 3, false, 1},
      {"seen in another view", "other", 3, false, 0},
      {"a drafting entity on the drawing view", "sheet", RM_TYPE_DIMENSION, false, 1},
      {"geometry on the drawing view", "sheet", 3, false, 0},
      {"through a draft point, seen in another view", "other", 3, true, 0},
      {"through a draft point, seen in the member view", "member", 3, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lambda captures the case by reference, which is sound because the Scene constructor runs
    // it at once. The other view and the point exist in every case, used or not, so the cases
    // differ only in their links.
    Scene s(RM_TYPE_DRAFTING_AID, 1, {[&](PartBuilder& b) {
              b.entity(RM_TYPE_VIEW).as("other");
              b.entity(c.object_type, 0).as("object");
              b.entity(RM_TYPE_DRAFTING_AID, 37).as("point");
            }});
    const tag_t object = s.b.tag("object"), point = s.b.tag("point");
    const tag_t view = s.b.tag(c.seen_in);
    // The view is recorded both as a code 25 link and as a view dependence, so the two ways of
    // asking where the object is seen agree.
    drafting::add_link(object, 25, view);
    ES_VDG_make_dependent(object, view);
    // In this branch the annotation has no direct association with the object. The outcome can
    // then depend on the object's view only if the rule follows the point one step further.
    if (c.through_point) {
      drafting::add_assoc(point, 1330, object, 1, 0);
      drafting::add_assoc(s.ann, 1330, point, 1, 0);
    } else {
      drafting::add_assoc(s.ann, 1330, object, 1, 0);
    }
    // The box lies well inside the clip, so a result of 0 must come from the association rule and
    // not from the box test.
    s.box(1, 1, 9, 4);
    EXPECT_EQ(s.run(), c.result);
    EXPECT_EQ(s.transferred(), c.result == 1);
  }
}

// With the box test skipped, the result is 1 for each subtype here, and subtype 1 alone is moved.
// Subtype 18 stays put as well, unlike in the ordinate test below, where the box is tested and the
// dimension follows its members to the sheet.
TEST(Kc6068, SkipBoxTestTransfersAllButTheDimensionsLeftToTheCaller) {
  for (int subtype : {1, 13, 14, 18}) {
    SCOPED_TRACE(subtype);
    Scene s(RM_TYPE_DIMENSION, subtype);
    s.box(100, 100, 200, 200);  // far outside, not tested
    EXPECT_EQ(s.run(1), 1);
    EXPECT_EQ(s.transferred(), subtype == 1);
  }
}

// Covers null pointers to kc6068, null tags to kc6068b and an object of the wrong class. In each
// case the error has to come before the annotation is changed.
TEST(Kc6068, MissingArgumentsAndWrongClassesRaise) {
  Scene s(RM_TYPE_DRAFTING_AID, 1);
  unsigned views[2] = {s.source, s.member};
  // One flag serves as both the skip and the identity argument, and both are off.
  int flag = 0, result = -1;
  // Turns a raised host exception into its code, with 0 for a call that returned normally. An
  // exception of another type is not caught here and fails the test.
  auto code_of = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Orv::Error::Exception& e) {
      return e.askCode();
    }
    return 0;
  };
  EXPECT_EQ(code_of([&] { kc6068(nullptr, views, &s.drawing, &flag, &flag, &result); }), KC6068_ERROR_NO_ARGUMENT);
  EXPECT_EQ(code_of([&] { kc6068(&s.ann, nullptr, &s.drawing, &flag, &flag, &result); }), KC6068_ERROR_NO_ARGUMENT);
  EXPECT_EQ(code_of([&] { kc6068(&s.ann, views, &s.drawing, &flag, &flag, nullptr); }), KC6068_ERROR_NO_ARGUMENT);
  // The first two refused calls were given this address, so -1 shows they raised before writing a
  // result.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(code_of([&] { kc6068b(NULL_TAG, s.member, s.drawing, false); }), KC6068_ERROR_NO_ARGUMENT);
  EXPECT_EQ(code_of([&] { kc6068b(s.ann, NULL_TAG, s.drawing, false); }), KC6068_ERROR_NO_ARGUMENT);
  EXPECT_EQ(code_of([&] { kc6068b(s.ann, s.member, NULL_TAG, false); }), KC6068_ERROR_NO_ARGUMENT);
  // None of the six refused calls may have moved the annotation first.
  EXPECT_FALSE(s.transferred());

  // At checking level 1 a drawing given as the member view is refused before any change.
  MACH__checking_level = 1;
  EXPECT_EQ(code_of([&] { kc6068b(s.ann, s.drawing, s.drawing, false); }), OM_ERROR_WRONG_CLASS);
  // The member view is the second entry, so it is the one replaced by the drawing.
  unsigned wrong[2] = {s.source, s.drawing};
  EXPECT_EQ(code_of([&] { kc6068(&s.ann, wrong, &s.drawing, &flag, &flag, &result); }), OM_ERROR_WRONG_CLASS);
  // The level is a global that outlives this test, so it is put back by hand.
  MACH__checking_level = 0;
  EXPECT_FALSE(s.transferred());
}

// A note seen in a view turned a quarter about Z, transferred with drawing scale 2:
// new matrix, view links, points and sizes.
TEST(Kc6068b, TransfersANote) {
  Scene s(RM_TYPE_DRAFTING_AID, 1);
  // The note starts with two view links, and the transfer has to remove both, not just the one to
  // the member view.
  drafting::add_link(s.ann, 25, s.source);
  drafting::add_link(s.ann, 25, s.member);
  drafting::TextSpec text;
  text.ints = {1, 1, 0, 0, 0};
  // Each pair is a real's number and its value. Reals 7 and 8 are the text point (1, 2), while 19
  // and 23 to 25 are sizes that the drawing scale multiplies.
  text.reals = {{7, 1.0}, {8, 2.0}, {19, 0.5}, {23, 1.0}, {24, 2.0}, {25, 3.0}};
  text.lines = {"AB"};
  drafting::add_text(s.ann, text);
  // The first int packs two values in its low and high bytes, and they are read back below as two
  // words. The reals begin with the arrow's point (3, 0).
  drafting::add_arrow(s.ann, {0x0203, 4, 5}, {3.0, 0.0, 7.0, 0.25, 9.0, 0.125});
  // A rotation's inverse is its transpose, so this view matrix gives the expected 0, -1, 0, 1, 0,
  // 0, 0, 0, 1. With the view matrix left uninverted, the signs of the two off-diagonal terms
  // would be swapped.
  const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  VIEW_set_matrix(s.member, quarter);
  VIEW_set_drawing_scale(s.member, 2.0);
  const double origin[3] = {1.0, 0.0, 0.0};
  ANN_BASE_set_mapped_origin(s.ann, origin);

  kc6068b(s.ann, s.member, s.drawing, false);

  // The new matrix: the inverse of the view's times the identity orientation.
  double m[9] = {};
  ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(s.ann), m);
  const double expected_m[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected_m[i], 1e-12) << i;
  EXPECT_EQ(zjhost::testing::simple_tags(s.ann, rtc(25)).size(), 0u);
  EXPECT_TRUE(s.transferred());

  // Points go through the new matrix (map525 leaves them): (x, y) -> (-y, x).
  int handle = 0, cursor[3] = {}, kind = 0;
  // The mask has one bit per object kind, so the walk stops at the first text object. The kind is
  // asserted before the data is read, because the layout of the data depends on it.
  const int mask = 1 << ANN_OBJ_TEXT;
  du100(&s.ann, &handle);
  ann_obj_start(&handle, cursor, &mask, &kind);
  ASSERT_EQ(kind, ANN_OBJ_TEXT);
  double data[10] = {};
  ann_obj_ask_text_data(&handle, cursor, data);
  // The point (1, 2) becomes (-2, 1). It is turned but not scaled, while the sizes below are
  // scaled but not turned.
  EXPECT_DOUBLE_EQ(data[2], -2.0);
  EXPECT_DOUBLE_EQ(data[3], 1.0);
  EXPECT_DOUBLE_EQ(data[0], 1.0);  // size 19 times 2
  EXPECT_DOUBLE_EQ(data[4], 2.0);
  EXPECT_DOUBLE_EQ(data[6], 6.0);
  const int arrow_mask = 1 << ANN_OBJ_ARROW;
  // The same handle and cursor are started again with another mask, which begins a new walk for
  // the arrow.
  ann_obj_start(&handle, cursor, &arrow_mask, &kind);
  ASSERT_EQ(kind, ANN_OBJ_ARROW);
  int words[4] = {};
  double arrow[6] = {};
  ann_obj_ask_arrow_data(&handle, cursor, words, arrow);
  // 0x0203 comes apart into 0x03 from the low byte and 0x02 from the high byte, so the transfer
  // must keep both halves of the packed int.
  EXPECT_EQ(words[0], 0x03);
  EXPECT_EQ(words[1], 0x02);
  EXPECT_EQ(words[2], 4);
  // The arrow point (3, 0) becomes (0, 3) by the same turn as the text.
  EXPECT_DOUBLE_EQ(arrow[0], 0.0);
  EXPECT_DOUBLE_EQ(arrow[1], 3.0);
  EXPECT_DOUBLE_EQ(arrow[2], 7.0);    // double 12 unchanged
  EXPECT_DOUBLE_EQ(arrow[3], 0.5);    // 16 and 24 scaled
  EXPECT_DOUBLE_EQ(arrow[5], 0.25);
  double mapped[3] = {};
  // The mapped origin follows the same rule: (1, 0, 0) ends at (0, 1, 0).
  ANN_ask_origin(s.ann, mapped);
  EXPECT_DOUBLE_EQ(mapped[0], 0.0);
  EXPECT_DOUBLE_EQ(mapped[1], 1.0);
}

// Which old record is deleted depends on type and subtype together. Code 1460898 goes for aid
// subtype 1 but stays for subtypes 2 and 11, and code 62 goes for dimension subtype 2 but not 3.
// Record 1070 goes whatever the subtype.
TEST(Kc6068b, OldRecordsGoByTypeAndSubtype) {
  struct Case {
    const char* what;
    int type, subtype;
    int code;  // a record of this literal code
    bool deleted;
  };
  const Case cases[] = {
      {"aid 1: its old code", RM_TYPE_DRAFTING_AID, 1, 1460898, true},
      {"aid 9: its old code", RM_TYPE_DRAFTING_AID, 9, 1919682, true},
      {"aid 11: no old code", RM_TYPE_DRAFTING_AID, 11, 1460898, false},
      {"aid 2: not the old code of aid 1", RM_TYPE_DRAFTING_AID, 2, 1460898, false},
      {"aid 6: its crosshatch lines", RM_TYPE_DRAFTING_AID, 6, rtc(1176), true},
      {"dimension 15: 108", RM_TYPE_DIMENSION, 15, rtc(108), true},
      {"dimension 16: not 108", RM_TYPE_DIMENSION, 16, rtc(108), false},
      {"dimension 2: 62", RM_TYPE_DIMENSION, 2, rtc(62), true},
      {"dimension 3: not 62", RM_TYPE_DIMENSION, 3, rtc(62), false},
      {"dimension 3: 1362", RM_TYPE_DIMENSION, 3, rtc(1362), true},
      {"any: 1070", RM_TYPE_DRAFTING_AID, 11, rtc(1070), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s(c.type, c.subtype);
    // The scene may already have written a record of this code through parameter_records, and a
    // second one is then not added.
    if (zjhost::rm::records(s.ann, c.code).empty()) {
      // A record of the layout its readers expect.
      const int ints[20] = {1, 1, 1};
      const double reals[2] = {1.0, 1.0};
      const int one = 1;
      // These two codes go through their own setters, because a single made-up real would not have
      // the layout that is read back.
      if (c.code == rtc(1070))
        ann_set_parms_1070(&s.ann, ints, reals);
      else if (c.code == rtc(1176))
        ann_set_parms_1176(&s.ann, &one, &one, ints);
      else
        zjhost::rm::add_record(s.ann, c.code, zjhost::rm::Record{{Element::Real(1.0)}}, false);
    }
    zjhost::journal().watch("rm221");
    kc6068b(s.ann, s.member, s.drawing, true);
    // The journal writes an argument passed by address as an ampersand and its value. Comparing
    // the whole line ties the deletion to this entity and this code, so deletions of other codes
    // do not count.
    const std::string line = "rm221(&" + std::to_string(s.ann) + ", &" + std::to_string(c.code) + ")";
    const std::vector<std::string> lines = zjhost::journal().lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), line) != lines.end(), c.deleted);
  }
  // Subtype 10 loses record 1 of its old code only.
  Scene s(RM_TYPE_DRAFTING_AID, 10);
  // Two records of the same code are needed to tell the deletion of record 1 from the deletion of
  // the whole code.
  for (double v : {1.0, 2.0}) zjhost::rm::add_record(s.ann, 1074875139, zjhost::rm::Record{{Element::Real(v)}}, false);
  zjhost::journal().watch("rm311");
  zjhost::journal().watch("rm221");
  kc6068b(s.ann, s.member, s.drawing, true);
  const std::string tag = std::to_string(s.ann);
  EXPECT_EQ(zjhost::journal().count("rm311"), 1u);
  const std::vector<std::string> lines = zjhost::journal().lines();
  // rm311 names a record number and rm221 does not. The first must appear with number 1, and the
  // second must not appear for this code.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "rm311(&" + tag + ", &1074875139, &1)"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "rm221(&" + tag + ", &1074875139)"), lines.end());
}

TEST(Kc6068b, AssociatedViewsAndDraftPoints) {
  // A non-associative aid of subtype 6 associated with a free draft point: the point
  // goes through map525, the member view is added once.
  Scene s(RM_TYPE_DRAFTING_AID, 6, {[](PartBuilder& b) {
            // The six reals are two points of three coordinates each, stored as one record per
            // real.
            b.entity(RM_TYPE_DRAFTING_AID, 37).as("point").simpleReals(rtc(2), {1, 2, 3, 4, 5, 6});
          }});
  const tag_t point = s.b.tag("point");
  // The builder sets only type and subtype, so the class is changed here to make the entity a
  // draft point.
  RM_change_entity_class(point, Orv::Annot::DraftPointClassId, 37, nullptr);
  drafting::add_assoc(s.ann, 1330, point, 1, 0);
  zjhost::annot::set_assoc_mode(s.ann, 0);
  // Each coordinate comes back ten times larger, so the comparison below shows that both points
  // were mapped and written back in their old order.
  for (double v : {10.0, 20.0, 30.0, 40.0, 50.0, 60.0}) zjhost::answers().push_real("map525", v);
  zjhost::journal().watch("ANN_ASSOC_add_assoc_view");

  kc6068b(s.ann, s.member, s.drawing, true);

  std::vector<double> reals;
  for (const auto& r : zjhost::rm::records(point, rtc(2))) reals.push_back(r.elements.at(0).as_real());
  EXPECT_EQ(reals, (std::vector<double>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(zjhost::journal().count("ANN_ASSOC_add_assoc_view"), 1u);
  // The list must hold the member view and nothing else, so the single call counted above was the
  // one for this view.
  EXPECT_EQ(zjhost::testing::simple_tags(s.ann, rtc(1382)), std::vector<tag_t>{s.member});
}

TEST(Kc6068b, AssociatedViewCounts) {
  struct Case {
    int type, subtype;
    std::size_t calls;
  };
  // No associated objects: dimensions of subtype 18 one call, 13 and anything of
  // subtype 14 two, others none.
  const Case cases[] = {{RM_TYPE_DIMENSION, 18, 1}, {RM_TYPE_DIMENSION, 13, 2}, {RM_TYPE_DRAFTING_AID, 14, 2},
                        {RM_TYPE_DRAFTING_AID, 6, 0}, {RM_TYPE_DIMENSION, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
    Scene s(c.type, c.subtype);
    zjhost::journal().watch("ANN_ASSOC_add_assoc_view");
    kc6068b(s.ann, s.member, s.drawing, true);
    EXPECT_EQ(zjhost::journal().count("ANN_ASSOC_add_assoc_view"), c.calls);
  }
}

// A subtype-18 dimension inside the view goes through its members; a member the host
// cannot transfer moves the dimensions to the member view instead.
TEST(Kc6068, OrdinateDimensionTransfersItsMembers) {
  // The same scene runs twice, and the only difference is the host's answer to the first member.
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "transferred");
    Scene s(RM_TYPE_DIMENSION, 18, {[](PartBuilder& b) {
              b.entity(RM_TYPE_DIMENSION, 1).as("m1");
              b.entity(RM_TYPE_DIMENSION, 1).as("m2");
            }});
    const tag_t m1 = s.b.tag("m1"), m2 = s.b.tag("m2");
    // Scene writes parameter records for "ann" alone, so each member needs its own.
    parameter_records(m1, RM_TYPE_DIMENSION, 1);
    parameter_records(m2, RM_TYPE_DIMENSION, 1);
    // The code 39 links from the dimension are what make m1 and m2 its members.
    drafting::add_link(s.ann, 39, m1);
    drafting::add_link(s.ann, 39, m2);
    s.box(1, 1, 9, 4);
    // One queued 0 makes the host refuse the first member it is asked to transfer.
    if (refused) zjhost::answers().push_int("ANN_transfer_object_to_drawing", 0);
    zjhost::journal().watch("ANN_transfer_object_to_drawing");
    zjhost::journal().watch("DIM_OORIG_move_dimensions_to_view");

    // The result is 1 either way, so a caller cannot tell from it which of the two views the
    // dimensions ended in.
    EXPECT_EQ(s.run(), 1);

    // A refusal ends the walk: one call instead of two, so m2 is not even tried.
    EXPECT_EQ(zjhost::journal().count("ANN_transfer_object_to_drawing"), refused ? 1u : 2u);
    EXPECT_EQ(zjhost::journal().count("DIM_OORIG_move_dimensions_to_view"), refused ? 1u : 0u);
    // After a refusal the dimension sits in the member view, and neither it nor its members are on
    // the sheet. Otherwise all three are.
    EXPECT_EQ(ES_VDG_is_dependent_in_view(s.ann, s.member), refused);
    EXPECT_EQ(s.transferred(), !refused);
    EXPECT_EQ(ES_VDG_is_dependent_in_view(m1, s.sheet), !refused);
    EXPECT_EQ(ES_VDG_is_dependent_in_view(m2, s.sheet), !refused);
  }
}

TEST(Kc6068, OrdinateDimensionOutsideMovesItsDimensions) {
  Scene s(RM_TYPE_DIMENSION, 18);
  // The far corner has x 11 against a limit of 10, so the box test fails.
  s.box(1, 1, 11, 4);
  zjhost::journal().watch("DIM_OORIG_move_dimensions_to_view");
  // For subtype 18 a result of 0 does not mean nothing was done: the dimensions are still moved to
  // a view, once, though not to the sheet.
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(zjhost::journal().count("DIM_OORIG_move_dimensions_to_view"), 1u);
  EXPECT_FALSE(s.transferred());
}

TEST(Kc6068, HostErrorsReachTheCaller) {
  // The scene outlives the setup callable so that the second callable can run it. Each setup
  // replaces it with a newly built one, so no run starts from what a failed run left behind.
  std::unique_ptr<Scene> s;
  drafting_test::sweep_host_errors(
      [&] {
        s = std::make_unique<Scene>(RM_TYPE_DIMENSION, 18, std::vector<std::function<void(PartBuilder&)>>{
                                                               [](PartBuilder& b) { b.entity(RM_TYPE_DIMENSION, 1).as("m1"); }});
        drafting::add_link(s->ann, 39, s->b.tag("m1"));
        parameter_records(s->b.tag("m1"), RM_TYPE_DIMENSION, 1);
        // The text on the member gives the transfer an annotation object to work through as well
        // as the parameter records.
        drafting::TextSpec text;
        text.lines = {"A"};
        drafting::add_text(s->b.tag("m1"), text);
        s->box(1, 1, 9, 4);
      },
      [&] { s->run(); });
}

}  // namespace
