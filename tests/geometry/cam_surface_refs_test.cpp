// CAM geometry items on a converted face carried over to the linear parameter map of
// its new surface: boxes and corners, points, directions, cutting sides, box items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cam_records/drive_geometry_fixture.h"
#include "geometry/face_param_maps.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using namespace drive_fixture;

// Maps by their orientation: scale -1 with offset 1 reverses a direction over [0, 1].
KC_linear_param_map make_map(int swap, int u_rev, int v_rev) {
  KC_linear_param_map m;
  m.su = u_rev != 0 ? -1.0 : 1.0;
  m.ou = u_rev != 0 ? 1.0 : 0.0;
  m.sv = v_rev != 0 ? -1.0 : 1.0;
  m.ov = v_rev != 0 ? 1.0 : 0.0;
  m.swap = swap;
  return m;
}

// Item ints from byte 440: word 440, class 444, 448, 452, 456, flags 460, 464, 468.
std::vector<int> ints(int item_class, int first, int second, int code, int f460 = 0, int f464 = 0, int f468 = 0) {
  return {0, item_class, first, second, code, f460, f464, f468};
}

struct Faces {
  zjhost::testing::PartBuilder pb;
  tag_t face = NULL_TAG, other = NULL_TAG, geometry = NULL_TAG;
  Faces() {
    pb.workPart().entity(70, 2).as("face").entity(70, 2).as("other").entity(111, 2).as("g");
    pb.build();
    face = pb.tag("face");
    other = pb.tag("other");
    geometry = pb.tag("g");
  }
  void run(KC_linear_param_map map) {
    tag_t f = face;
    EXPECT_EQ(cam_reorient_surface_references(&f, &map), 0);
  }
};

std::vector<double> reals_of(tag_t geometry, int item_class, int i) {
  EXPECT_TRUE(read_item(geometry, item_class, i));
  std::vector<double> out;
  for (std::size_t k = 0; k < 4; ++k) out.push_back(image().get_real(mg::kReals + 8 * k));
  return out;
}
int int_of(tag_t geometry, int item_class, int i, std::size_t at) {
  EXPECT_TRUE(read_item(geometry, item_class, i));
  return image().get_int(at);
}

void expect_reals(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << k;
}

TEST(CamSurfaceRefs, CornerCodesOfPointPairsFollowTheOrientationAndOutOfRangeCodesStay) {
  struct Case {
    int swap, u_rev, v_rev;
    int codes[4];  // codes 1, 8, 0 and 9 after the map
    std::vector<double> reals;
  };
  // The pair (0.1, 0.2) .. (0.4, 0.6).
  const Case cases[] = {
      {0, 0, 0, {1, 8, 0, 9}, {0.1, 0.2, 0.4, 0.6}}, {0, 0, 1, {7, 2, 0, 9}, {0.1, 0.8, 0.4, 0.4}},
      {0, 1, 0, {3, 6, 0, 9}, {0.9, 0.2, 0.6, 0.6}}, {1, 0, 0, {2, 3, 0, 9}, {0.2, 0.1, 0.6, 0.4}},
      {1, 1, 1, {6, 7, 0, 9}, {0.8, 0.9, 0.4, 0.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.swap << c.u_rev << c.v_rev);
    zjhost::testing::reset();
    Faces f;
    const int in[4] = {1, 8, 0, 9};
    for (int code : in) add_item(f.geometry, 2, {f.face, ints(0, 230, 230, code), {0.1, 0.2, 0.4, 0.6}});
    f.run(make_map(c.swap, c.u_rev, c.v_rev));
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(int_of(f.geometry, 2, i, mg::kDrive3), c.codes[i - 1]) << i;
      expect_reals(reals_of(f.geometry, 2, i), c.reals);
    }
  }
}

TEST(CamSurfaceRefs, SinglePointsDirectionsAndOtherFaces) {
  Faces f;
  // B: the first point; the corner through the v-reversal row when a flag is set.
  add_item(f.geometry, 2, {f.face, ints(0, 230, 0, 1, 1), {0.1, 0.2, 0.5, 0.5}});
  add_item(f.geometry, 2, {f.face, ints(0, 230, 0, 1, 0, 1), {0.1, 0.2}});
  add_item(f.geometry, 2, {f.face, ints(0, 230, 0, 1), {0.1, 0.2}});
  // C: the second point only.
  add_item(f.geometry, 2, {f.face, ints(0, 0, 230, 1, 1), {0.1, 0.2, 0.3, 0.4}});
  // D: a direction and its sense.
  add_item(f.geometry, 2, {f.face, ints(0, 240, 1, 0), {0.3, 0.7}});
  // Another face's item and an item of no kind that carries parameters.
  add_item(f.geometry, 2, {f.other, ints(0, 230, 230, 1), {0.1, 0.2, 0.4, 0.6}});
  add_item(f.geometry, 2, {f.face, ints(0, 5, 6, 1), {0.1, 0.2, 0.4, 0.6}});
  zjhost::journal().watch("gmib61");
  f.run(make_map(1, 0, 1));  // swap, v reversed

  expect_reals(reals_of(f.geometry, 2, 1), {0.8, 0.1, 0.5, 0.5});
  EXPECT_EQ(int_of(f.geometry, 2, 1, mg::kDrive3), 7);
  EXPECT_EQ(int_of(f.geometry, 2, 2, mg::kDrive3), 7);
  EXPECT_EQ(int_of(f.geometry, 2, 3, mg::kDrive3), 1);
  expect_reals(reals_of(f.geometry, 2, 4), {0.1, 0.2, 0.6, 0.3});
  EXPECT_EQ(int_of(f.geometry, 2, 4, mg::kDrive3), 1);
  // Swap: the new u is the old v, the new v the old u negated (v reversed); swap
  // without u reversal turns the sense.
  expect_reals(reals_of(f.geometry, 2, 5), {0.7, -0.3, 0.0, 0.0});
  EXPECT_EQ(int_of(f.geometry, 2, 5, mg::kDrive2), 2);
  expect_reals(reals_of(f.geometry, 2, 6), {0.1, 0.2, 0.4, 0.6});
  EXPECT_EQ(int_of(f.geometry, 2, 6, mg::kDrive3), 1);
  const auto writes = zjhost::journal().calls_of("gmib61");
  ASSERT_EQ(writes.size(), 5u);  // neither the other face's item nor the plain one
  for (const auto& w : writes) EXPECT_NE(w.args[1], "6");
}

TEST(CamSurfaceRefs, DirectionSenseWithoutSwap) {
  struct Case {
    int u_rev, v_rev;
    double u, v;
    int sense;
  };
  const Case cases[] = {{0, 0, 0.3, 0.7, 1}, {1, 0, -0.3, 0.7, 1}, {0, 1, 0.3, -0.7, 2}, {1, 1, -0.3, -0.7, 2}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Faces f;
    add_item(f.geometry, 2, {f.face, ints(0, 240, 1, 0), {0.3, 0.7}});
    f.run(make_map(0, c.u_rev, c.v_rev));
    expect_reals(reals_of(f.geometry, 2, 1), {c.u, c.v, 0.0, 0.0});
    EXPECT_EQ(int_of(f.geometry, 2, 1, mg::kDrive2), c.sense) << c.u_rev << c.v_rev;
  }
}

TEST(CamSurfaceRefs, CuttingSidesOfSurfaceContourItems) {
  struct Case {
    int swap, u_rev, v_rev, f1, f2;
    int side448, side456;  // codes 1 and 4 after the map
  };
  const Case cases[] = {
      {0, 0, 0, 1, 1, 1, 4},  // identity: unchanged
      {0, 0, 1, 1, 1, 1, 3},  // no swap, v reversed only
      {0, 1, 0, 1, 1, 2, 4}, {0, 1, 1, 1, 1, 2, 3}, {1, 0, 0, 1, 1, 3, 2}, {1, 0, 1, 1, 1, 3, 1},
      {1, 1, 0, 1, 1, 4, 2}, {1, 1, 1, 1, 1, 4, 1}, {0, 1, 0, 0, 1, 1, 3},  // one pair: its codes exchange
      {1, 0, 0, 1, 0, 2, 4}, {1, 1, 0, 1, 0, 1, 4},  // swap with a reversal: one pair changes nothing
      {0, 0, 0, 1, 0, 1, 4}, {1, 0, 0, 0, 0, 1, 4},  // no pair set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.swap << c.u_rev << c.v_rev << " pairs " << c.f1 << c.f2);
    zjhost::testing::reset();
    Faces f;
    add_item(f.geometry, 2, {f.face, ints(211, 1, 0, 4, 0, c.f1, c.f2)});
    add_item(f.geometry, 2, {f.face, ints(210, 1, 0, 4, 0, c.f1, c.f2)});
    add_item(f.geometry, 2, {f.face, ints(210, 0, 0, 7, 0, c.f1, c.f2)});  // outside 1..4: stays
    f.run(make_map(c.swap, c.u_rev, c.v_rev));
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(int_of(f.geometry, 2, i, mg::kDrive1), c.side448);
      EXPECT_EQ(int_of(f.geometry, 2, i, mg::kDrive3), c.side456);
    }
    EXPECT_EQ(int_of(f.geometry, 2, 1, mg::kDriveKind), 212);  // converted, also when nothing moved
    EXPECT_EQ(int_of(f.geometry, 2, 2, mg::kDriveKind), 210);
    EXPECT_EQ(int_of(f.geometry, 2, 3, mg::kDrive1), 0);
    EXPECT_EQ(int_of(f.geometry, 2, 3, mg::kDrive3), 7);
  }
}

TEST(CamSurfaceRefs, BoxItemsAreMappedOnceAndMarked) {
  Faces f;
  add_item(f.geometry, 8, {f.face, {0}, {0.1, 0.4, 0.2, 0.6}});
  add_item(f.geometry, 8, {f.face, {1}, {0.1, 0.4, 0.2, 0.6}});  // already in the new space
  add_item(f.geometry, 8, {f.other, {0}, {0.1, 0.4, 0.2, 0.6}});
  const KC_linear_param_map map = make_map(1, 1, 0);  // swap, u reversed
  f.run(map);
  expect_reals(reals_of(f.geometry, 8, 1), {0.2, 0.6, 0.9, 0.6});
  EXPECT_EQ(int_of(f.geometry, 8, 1, mg::kItemKind), 1);
  expect_reals(reals_of(f.geometry, 8, 2), {0.1, 0.4, 0.2, 0.6});
  expect_reals(reals_of(f.geometry, 8, 3), {0.1, 0.4, 0.2, 0.6});
  EXPECT_EQ(int_of(f.geometry, 8, 3, mg::kItemKind), 0);
  // A second run maps nothing again.
  f.run(map);
  expect_reals(reals_of(f.geometry, 8, 1), {0.2, 0.6, 0.9, 0.6});
}

TEST(CamSurfaceRefs, BackPointersCutShortNameNothing) {
  Faces f;
  add_item(f.geometry, 2, {f.face, ints(0, 230, 230, 1), {0.1, 0.2, 0.4, 0.6}});
  // Empty back-pointer records of an old part beside the real ones.
  for (int index : {1279, 1299}) {
    zjhost::rm::Record empty;
    zjhost::rm::add_record(f.face, RM__record_type_codes[index], std::move(empty));
  }
  f.run(make_map(0, 0, 1));
  expect_reals(reals_of(f.geometry, 2, 1), {0.1, 0.8, 0.4, 0.4});
}

}  // namespace
