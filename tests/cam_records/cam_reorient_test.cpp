// Start corners, directions, start points and class-8 item boxes carried onto solid
// faces whose parameter space is swapped or reversed.
#include <gtest/gtest.h>

#include "cam_records/drive_geometry.h"
#include "drive_geometry_fixture.h"
#include "zjhost/testing/reset.h"

namespace {

using namespace drive_fixture;
using zjhost::testing::PartBuilder;

// Carries corner codes, direction codes, points and boxes onto faces whose parameter axes are
// swapped or reversed, and compares the results with tables. The table tests reset the system and
// build a new face for each row, so no map is left over from the row before. The last two tests
// cover a face without a map, where the caller's values must survive, and stored class-8 items,
// which one call for a face remaps in all geometry entities while the shared image keeps the
// caller's item.
struct Orientation {
  int swap, u_rev, v_rev;
  int corners[8];  // codes 1..8 mapped
};
// A row is read with code - 1: with only v reversed, code 1 becomes 7 and code 3 becomes 5. Six of
// the rows undo themselves when applied twice. Swap with u reversed and swap with v reversed do
// not, but each undoes the other (1 becomes 4 in one, 4 becomes 1 in the other), so exchanging
// these two rows would carry codes the wrong way.
const Orientation kOrientations[] = {
    {0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}, {0, 0, 1, {7, 8, 5, 6, 3, 4, 1, 2}}, {0, 1, 0, {3, 4, 1, 2, 7, 8, 5, 6}},
    {0, 1, 1, {5, 6, 7, 8, 1, 2, 3, 4}}, {1, 0, 0, {2, 1, 8, 7, 6, 5, 4, 3}}, {1, 0, 1, {4, 3, 6, 5, 8, 7, 2, 1}},
    {1, 1, 0, {8, 7, 2, 1, 4, 3, 6, 5}}, {1, 1, 1, {6, 5, 4, 3, 2, 1, 8, 7}},
};

// Equals the row for v reversed alone. The strip variant is expected to use it for every
// orientation except the identity, whichever flags are set.
const int kStrip[8] = {7, 8, 5, 6, 3, 4, 1, 2};

TEST(CamReorient, CornerCodesFollowEveryOrientation) {
  for (const Orientation& o : kOrientations) {
    SCOPED_TRACE(testing::Message() << o.swap << o.u_rev << o.v_rev);
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart();
    const tag_t face = make_face(pb, "nf", o.swap, o.u_rev, o.v_rev);
    const bool identity = o.swap + o.u_rev + o.v_rev == 0;
    // 0 and 9 lie just outside the valid range 1..8, so both ends are tried.
    for (int code = 0; code <= 9; ++code) {
      // -5 is no valid code, so an output that was never written can be told from one that was.
      int out = -5, strip = -5, error = -1;
      cam_reorient_corner_code(&face, &code, &out, &error);
      EXPECT_EQ(error, 0);
      int strip_error = -1;
      cam_reorient_corner_code_strip(&face, &code, &strip, &strip_error);
      if (identity) {
        EXPECT_EQ(out, code);  // copied, whatever its value
        EXPECT_EQ(strip, code);
      } else if (code < 1 || code > 8) {
        EXPECT_EQ(out, -5);  // no output: the caller keeps its code
        EXPECT_EQ(strip, -5);
      } else {
        EXPECT_EQ(out, o.corners[code - 1]) << code;
        EXPECT_EQ(strip, kStrip[code - 1]) << code;
      }
    }
  }
}

TEST(CamReorient, DirectionCodesByTheFlagsInForce) {
  struct Case {
    int swap, u_rev, v_rev, u_flag, v_flag;
    int first, second;  // (1, 3) after the permutation
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1, 3, 1},  // swap alone, both flags
      {1, 0, 0, 1, 0, 2, 3},  // swap alone, the u flag: 1 and 2 exchange
      {1, 0, 0, 0, 1, 1, 4},  // swap alone, the v flag: 3 and 4 exchange
      {1, 0, 0, 0, 0, 1, 3},  // no flag in force
      {1, 1, 0, 1, 0, 1, 3},  // swap with a reversal: one flag changes nothing
      {0, 1, 0, 0, 1, 1, 4},  // a reversal without swap: one flag exchanges
      {0, 0, 1, 1, 1, 1, 4},  // both flags, v reversed
      {1, 1, 1, 1, 1, 4, 2},
      {0, 0, 0, 1, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.swap << c.u_rev << c.v_rev << " flags " << c.u_flag << c.v_flag);
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart();
    const tag_t face = make_face(pb, "nf", c.swap, c.u_rev, c.v_rev);
    int first = 1, second = 3;
    // Both codes are changed in place. With swap, both reversals and both flags, 1 becomes 4 and 3
    // becomes 2: the axis changes and so does the sense along it.
    cam_reorient_direction_codes(&face, &first, &second, &c.u_flag, &c.v_flag);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    // Codes outside 1..4 stay.
    int zero = 0, seven = 7;
    cam_reorient_direction_codes(&face, &zero, &seven, &c.u_flag, &c.v_flag);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(seven, 7);
  }
}

TEST(CamReorient, ZzsurfStartPointAndDirection) {
  struct Case {
    int swap, u_rev, v_rev;
    double u, v;
    int code;
  };
  const Case cases[] = {
      {1, 0, 1, 0.7, -0.2, 2},
      {1, 1, 0, -0.7, 0.2, 1},
      {0, 0, 1, 0.2, -0.7, 2},
      {0, 1, 0, -0.2, 0.7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.swap << c.u_rev << c.v_rev);
    zjhost::testing::reset();
    PartBuilder pb;
    pb.workPart();
    const tag_t face = make_face(pb, "nf", c.swap, c.u_rev, c.v_rev);
    // A swap exchanges the coordinates and a reversal negates the coordinate on the new axis:
    // (0.2, 0.7) with swap and v reversed gives (0.7, -0.2). In these cases direction code 1 turns
    // into 2 exactly when v is reversed.
    const double in[2] = {0.2, 0.7};
    double out[2] = {9.0, 9.0};
    const int code = 1;
    int mapped = 0, error = -1;
    cam_reorient_start_point(&face, in, out, &code, &mapped, &error);
    EXPECT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(out[0], c.u);
    EXPECT_DOUBLE_EQ(out[1], c.v);
    EXPECT_EQ(mapped, c.code);
  }
}

TEST(CamReorient, FaceWithoutMapChangesNothing) {
  PartBuilder pb;
  pb.workPart().entity(70, 2).as("bare");
  pb.build();
  const tag_t face = pb.tag("bare");
  int code = 3, out = -5, error = 0;
  cam_reorient_corner_code(&face, &code, &out, &error);
  EXPECT_NE(error, 0);
  EXPECT_EQ(out, -5);
  const double in[4] = {0.1, 0.2, 0.3, 0.4};
  // The outputs start with recognisable values, because on an error the caller must still find its
  // own numbers there.
  double point[2] = {7.0, 8.0}, box[4] = {1.0, 2.0, 3.0, 4.0};
  cam_reorient_point(&face, in, point, &error);
  EXPECT_NE(error, 0);
  EXPECT_EQ(point[0], 7.0);
  cam_reorient_box(&face, in, box, &error);
  EXPECT_NE(error, 0);
  EXPECT_EQ(box[3], 4.0);
  int first = 1, second = 3, on = 1;
  // This call has no error argument, so the unchanged codes are the only sign that the face has no
  // map.
  cam_reorient_direction_codes(&face, &first, &second, &on, &on);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
}

// Class-8 items on two geometry entities that point back at the face are mapped once
// each; the caller's item stays in the image.
TEST(CamReorient, FaceItemsOfEveryGeometryAreMappedOnce) {
  PartBuilder pb;
  pb.workPart().entity(RM_TYPE_CAM_GEOMETRY, 4).as("g1").entity(RM_TYPE_CAM_GEOMETRY, 4).as("g2");
  pb.entity(RM_TYPE_CAM_GEOMETRY, 4).as("caller").entity(70, 2).as("other");
  // The unit square maps to u 2..4 and v 10..20, so (0.5, 0.5) becomes (2 + 0.5 * 2, 10 + 0.5 *
  // 10) = (3, 15).
  const double box[4] = {2.0, 4.0, 10.0, 20.0};
  const tag_t face = make_face(pb, "nf", 0, 0, 0, false, box);
  const tag_t g1 = pb.tag("g1"), g2 = pb.tag("g2"), other = pb.tag("other");
  add_item(g1, 8, {face, {0}, {0.0, 0.5, 0.5, 1.0}});
  // This item belongs to another face and must keep both its box and its 0 mark, although it is
  // stored in the same geometry entity.
  add_item(g1, 8, {other, {0}, {0.0, 0.5, 0.5, 1.0}});
  add_item(g2, 8, {face, {0}, {0.5, 1.0, 0.0, 0.5}});
  add_item(g2, 8, {face, {1}, {0.5, 1.0, 0.0, 0.5}});  // already in the new space

  // The caller's item in the image.
  zjhost::GlobalBlock& m = image();
  m.clear();
  m.set_tag(mg::kGeometry, pb.tag("caller"));
  m.set_tag(mg::kEntity, face);
  m.set_int(mg::kDrive1, 230);
  const double start[2] = {0.5, 0.5};
  double out[2] = {0.0, 0.0};
  int error = -1;
  // Besides mapping the point, this call remaps the stored items of the face, which is why the
  // boxes are examined afterwards.
  cam_reorient_point(&face, start, out, &error);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(out[0], 3.0);
  EXPECT_DOUBLE_EQ(out[1], 15.0);
  EXPECT_EQ(m.get_tag(mg::kGeometry), pb.tag("caller"));
  EXPECT_EQ(m.get_tag(mg::kEntity), face);
  EXPECT_EQ(m.get_int(mg::kDrive1), 230);

  // read_item loads the item into the same image that held the caller's item, so the three checks
  // above have to come before the first use of this lambda. The last number is the mark at 440
  // that says the box is already mapped.
  auto box_of = [&](tag_t g, int i) {
    EXPECT_TRUE(read_item(g, 8, i));
    return std::vector<double>{m.get_real(248), m.get_real(256), m.get_real(264), m.get_real(272),
                               static_cast<double>(m.get_int(440))};
  };
  EXPECT_EQ(box_of(g1, 1), (std::vector<double>{2.0, 3.0, 15.0, 20.0, 1.0}));
  EXPECT_EQ(box_of(g1, 2), (std::vector<double>{0.0, 0.5, 0.5, 1.0, 0.0}));
  EXPECT_EQ(box_of(g2, 1), (std::vector<double>{3.0, 4.0, 10.0, 15.0, 1.0}));
  EXPECT_EQ(box_of(g2, 2), (std::vector<double>{0.5, 1.0, 0.0, 0.5, 1.0}));

  // A second pass maps nothing again.
  const double unit[4] = {0.0, 1.0, 0.0, 1.0};
  double mapped[4];
  // The marks stop a second mapping. Without them the 2.0 in the first box of g1 would become 2 +
  // 2 * 2 = 6.
  cam_reorient_box(&face, unit, mapped, &error);
  EXPECT_EQ(mapped[1], 4.0);
  EXPECT_EQ(box_of(g1, 1), (std::vector<double>{2.0, 3.0, 15.0, 20.0, 1.0}));
  EXPECT_EQ(box_of(g2, 1), (std::vector<double>{3.0, 4.0, 10.0, 15.0, 1.0}));
}

}  // namespace
