// Floor checks of subtype-110 operations: boundaries compared with the tool axis and
// the floor direction, and moved to the floor level with their members re-projected.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

struct Axes {
  double x[3];
  double y[3];
};
constexpr Axes kUp{{1, 0, 0}, {0, 1, 0}};    // normal +z
constexpr Axes kDown{{0, 1, 0}, {1, 0, 0}};  // normal -z

class FloorCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.workPart();
    b_.entity(100, 110).as("op").name("POCKET");
    b_.entity(RM_TYPE_SOLID, 2).as("face");
    for (const char* c : {"c1", "c2", "c3", "c4"}) b_.entity(RM_TYPE_LINE).as(c);
    b_.build();
    op_ = b_.tag("op");
    zjhost::block("edblkp")->set_tag(0, op_);
    int kind = 5, mode = 1, error = 0;
    gmib00(&kind, &mode, &geometry_, &error);
    // Tool axis +z, floor direction +z (millgp vector at 592), reference level 5.
    millgp().set_real(408, 1.0);
    millgp().set_real(608, 1.0);
    millgp().set_int(1100, 1);
    millgp().set_int(1116, 1);
    millgp().set_real(744, 5.0);
    // The floor values would give (1, 0, 0): not read while the int at 1100 is 1.
    const double along_x[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    zjhost::cam::set_floor_data(op_, along_x);
  }
  zjhost::GlobalBlock& millgp() { return *zjhost::cam::entity_block(op_, "millgp"); }
  // A boundary listed with `number`, its plane at `offset` along its normal, one
  // member per object.
  tag_t boundary(double offset, const Axes& axes, std::vector<tag_t> objects, int number = 1) {
    int kind = 5;
    tag_t f = NULL_TAG;
    et1800(&kind, &f);
    int code = rtc(1580), partner = rtc(1581), one = 1, record = 0;
    tag_t none = NULL_TAG;
    rm241(&f, &code, &partner, &one, &none, &record);
    K106BoundaryHeader h;
    h.ints[1] = 3;  // plane type
    h.reals[2] = offset;
    for (int k = 0; k < 3; ++k) h.reals[3 + k] = axes.x[k], h.reals[6 + k] = axes.y[k];
    K106_cam_write_header(f, h);
    K106_cam_add_group_to_matrix(geometry_, f, number);
    for (tag_t object : objects) {
      tag_t m = NULL_TAG;
      et0120(&m);
      et0121(&f, &m);
      int mcode = rtc(1582), mpartner = rtc(1583), nine = 9, item4 = 4;
      record = 0;
      rm241(&m, &mcode, &mpartner, &one, &object, &record);
      const double reals[9] = {0.25, 0.75, 9, 9, 9, 9, 0, 0, 0};
      rm433(&m, &mcode, &record, &item4, &nine, reals);
    }
    return f;
  }
  K106BoundaryHeader header(tag_t f) {
    K106BoundaryHeader h;
    K106_cam_read_header(f, &h);
    return h;
  }
  std::vector<double> member_reals(tag_t f) {
    tag_t m = zjhost::testing::simple_tags(f, rtc(1512)).at(0);
    int code = rtc(1582), one = 1, nine = 9, item4 = 4;
    std::vector<double> r(9);
    rm423(&m, &code, &one, &item4, &nine, r.data());
    return r;
  }
  std::vector<int> attrs() { return zjhost::cam::conversion_attributes(op_); }
  tag_t t(const char* label) const { return b_.tag(label); }

  PartBuilder b_;
  tag_t op_ = NULL_TAG;
  tag_t geometry_ = NULL_TAG;
};

TEST_F(FloorCheck, BoundariesBelowTheLevelOrAboveTheFirstMoveToIt) {
  tag_t b1 = boundary(2.0, kUp, {t("c1")});         // below 5: moved up, level 5
  tag_t b2 = boundary(7.0, kUp, {t("c2")});         // above the level: moved
  tag_t b3 = boundary(5.0 + 1e-9, kUp, {t("c3")});  // within the tolerance: stays
  tag_t b4 = boundary(-8.0, kDown, {t("c4")});      // plane at z 8, normal -z: moved, offset -5
  tag_t b5 = boundary(9.0, kUp, {t("c1")}, 2);      // not listed with number 1: left alone
  const double range[2] = {0, 1}, ends[6] = {1, 2, 2, 3, 3, 2};
  zjhost::kernel::set_curve_ends(t("c1"), range, ends);

  K106_cam_check_floor_110(op_);

  EXPECT_TRUE(attrs().empty());
  struct Expect {
    tag_t f;
    double offset;
    int plane_type;
  };
  for (Expect e : {Expect{b1, 5, 0}, Expect{b2, 5, 0}, Expect{b3, 5 + 1e-9, 3}, Expect{b4, -5, 0}, Expect{b5, 9, 3}}) {
    EXPECT_DOUBLE_EQ(header(e.f).reals[2], e.offset);
    EXPECT_EQ(header(e.f).ints[1], e.plane_type);
  }
  // The member of b1 re-projected: mid point (2, 2.5) and direction (2, 1) in the
  // plane's axes; a member without curve data keeps its values.
  EXPECT_EQ(member_reals(b1), (std::vector<double>{0.25, 0.75, 2, 2.5, 2, 1, 0, 0, 0}));
  EXPECT_EQ(member_reals(b2), (std::vector<double>{0.25, 0.75, 9, 9, 9, 9, 0, 0, 0}));
  EXPECT_EQ(zjhost::cam::status_word(op_), 1u << 4);
}

TEST_F(FloorCheck, AFirstBoundaryOnOrAboveTheLevelStaysAndSetsIt) {
  tag_t b1 = boundary(6.0, kUp, {t("c1")});
  tag_t b2 = boundary(6.0 + 1e-9, kUp, {t("c2")});
  tag_t b3 = boundary(6.5, kUp, {t("c3")});

  K106_cam_check_floor_110(op_);

  EXPECT_EQ(header(b1).reals[2], 6.0);
  EXPECT_EQ(header(b2).reals[2], 6.0 + 1e-9);
  EXPECT_EQ(header(b3).reals[2], 5.0);
  EXPECT_EQ(zjhost::cam::status_word(op_), 0u);
}

TEST_F(FloorCheck, AnUnusableMemberStopsTheMovesWithAttribute5) {
  RM_set_sleep_state(t("c3"), true);
  tag_t b1 = boundary(2.0, kUp, {t("c1")});
  tag_t b2 = boundary(8.0, kUp, {t("c2"), t("c3")});
  tag_t b3 = boundary(8.0, kUp, {t("c4")});

  K106_cam_check_floor_110(op_);

  EXPECT_EQ(attrs(), std::vector<int>{5});
  EXPECT_EQ(header(b1).reals[2], 5.0);  // moved before the walk ended
  EXPECT_EQ(header(b2).reals[2], 8.0);
  EXPECT_EQ(header(b3).reals[2], 8.0);
  EXPECT_EQ(zjhost::cam::status_word(op_), 0u);
}

TEST_F(FloorCheck, FloorDirectionAndToolAxisGiveAttributes4And7) {
  struct Case {
    const char* what;
    int floor_kind;      // millgp int at 1100
    const double* floor_data;  // what et0142 answers (null: it fails)
    Axes first;          // axes of the first boundary
    int reference_kind;  // millgp int at 1116
    std::vector<int> attrs;
    double first_offset;  // after the check
  };
  const Axes tilted{{1, 0, 0}, {0, 0.6, 0.8}};
  const double up[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};  // (value 6, value 9, 4 x 8 - 5 x 7)
  const Case cases[] = {
      {"et0142 gives +z", 0, up, kUp, 1, {}, 5.0},
      {"et0142 fails: (0, 1, 0)", 0, nullptr, kUp, 1, {4}, 2.0},
      {"tool axis as floor", 2, nullptr, kUp, 1, {}, 5.0},
      {"tilted first boundary, the check goes on", 1, nullptr, tilted, 1, {7}, 2.0},
      {"tilted first boundary is the reference", 1, nullptr, tilted, 0, {4, 7}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    b_ = PartBuilder();
    SetUp();
    millgp().set_int(1100, c.floor_kind);
    millgp().set_int(1116, c.reference_kind);
    zjhost::cam::set_floor_data(op_, c.floor_data);
    tag_t b1 = boundary(2.0, c.first, {t("c1")});
    tag_t b2 = boundary(7.0, kUp, {t("c2")});

    K106_cam_check_floor_110(op_);

    EXPECT_EQ(attrs(), c.attrs);
    EXPECT_EQ(header(b1).reals[2], c.first_offset);
    EXPECT_EQ(header(b2).reals[2], c.attrs == std::vector<int>{7} || c.attrs.empty() ? 5.0 : 7.0);
  }
}

TEST_F(FloorCheck, AFaceToolAxisTakesTheNormalOfTheFirstAwakeFace) {
  for (bool sleeping : {false, true}) {
    SCOPED_TRACE(sleeping);
    zjhost::testing::reset();
    b_ = PartBuilder();
    SetUp();
    millgp().set_int(1052, 1);
    millgp().set_int(1116, 0);  // the first boundary is the reference
    // Part geometry (kind 2) whose first face member (int 50 = 1) is the face.
    int kind = 2, mode = 1, error = 0;
    tag_t part_geometry = NULL_TAG;
    gmib00(&kind, &mode, &part_geometry, &error);
    int code = rtc(1278), partner = rtc(1279), one = 1, twelve = 12, item50 = 50, record = 0;
    for (int member_kind : {2, 1}) {
      tag_t face = t("face");
      rm241(&part_geometry, &code, &partner, &one, &face, &record);
      int ints[12] = {member_kind};
      rm432(&part_geometry, &code, &record, &item50, &twelve, ints);
    }
    const double x_axis[3] = {1, 0, 0};
    zjhost::kernel::set_face_normal(t("face"), x_axis);
    RM_set_sleep_state(t("face"), sleeping);
    boundary(5.0, kUp, {t("c1")});

    K106_cam_check_floor_110(op_);

    EXPECT_EQ(attrs(), sleeping ? std::vector<int>{} : std::vector<int>{7});
  }
}

TEST_F(FloorCheck, NothingWithoutAFirstBoundaryOfNumber1) {
  tag_t b1 = boundary(2.0, kUp, {t("c1")}, 2);
  K106_cam_check_floor_110(op_);
  EXPECT_EQ(header(b1).reals[2], 2.0);
  EXPECT_TRUE(attrs().empty());
}

}  // namespace
