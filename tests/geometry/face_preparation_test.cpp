// Preparing old faces for conversion: whether the face's surface is completely
// defined, and the periodicity record that its converter reads.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {
constexpr double kPi = 3.141592653589793;

// An old face on a surface of a type with `curves` defining curves.
struct FaceOn {
  zjhost::testing::PartBuilder pb;
  tag_t face = NULL_TAG, surface = NULL_TAG;
  std::vector<tag_t> curves;
  FaceOn(int type, int n_curves) {
    pb.workPart().version(12);
    for (int i = 0; i < n_curves; ++i) pb.entity(3).as("c" + std::to_string(i));
    pb.entity(type).as("s").entity(71, type).as("f").link(73665, 536944577, "s");
    pb.build();
    face = pb.tag("f");
    surface = pb.tag("s");
    zjhost::geo::OldEntity s;
    for (int i = 0; i < n_curves; ++i) curves.push_back(pb.tag("c" + std::to_string(i)));
    s.defining = curves;
    s.u_curves = curves;
    s.v_curves = curves;
    zjhost::geo::set_old_entity(surface, s);
  }
  int valid() const {
    unsigned f = face;
    return kc_surface_definition_valid(&f);
  }
};

TEST(SurfaceDefinition, EachTypeNeedsItsDefiningCurves) {
  struct Case {
    int type, curves, valid;
  };
  for (const Case& c : {Case{16, 1, 0}, Case{16, 2, 1}, Case{21, 2, 1}, Case{17, 0, 0}, Case{17, 1, 1},
                        Case{20, 1, 1}, Case{23, 2, 0}, Case{23, 3, 1}, Case{24, 1, 0}, Case{24, 2, 1},
                        Case{22, 0, 1}, Case{30, 0, 1}}) {
    zjhost::reset_all();
    FaceOn f(c.type, c.curves);
    EXPECT_EQ(f.valid(), c.valid) << c.type << " with " << c.curves;
  }
}

TEST(SurfaceDefinition, TheEntityCheckOfTheCurvesDecides) {
  // An answer of 0 on the second curve: accepted for a ruled surface only.
  for (int type : {21, 16}) {
    zjhost::reset_all();
    FaceOn f(type, 2);
    zjhost::answers().push_int("es0017", 1);
    zjhost::answers().push_int("es0017", 0);
    EXPECT_EQ(f.valid(), type == 21 ? 1 : 0) << type;
  }
  zjhost::reset_all();
  FaceOn mesh(24, 2);
  for (int k = 0; k < 3; ++k) zjhost::answers().push_int("es0017", 1);
  zjhost::answers().push_int("es0017", 0);  // the last v-curve
  EXPECT_EQ(mesh.valid(), 0);
}

TEST(SurfacePeriodicity, WrittenOnceByTheTypeOfTheSurface) {
  struct Case {
    int type;
    int closed;  // em05 answer for each defining curve
    int u_flag;
    double u_period;
    int v_flag;
    double v_period;
  };
  for (const Case& c : {Case{16, 2, 1, 1.0, 0, 1.0}, Case{16, 1, 0, 1.0, 0, 1.0}, Case{17, 1, 0, 1.0, 1, 2 * kPi},
                        Case{18, 1, -2, kPi, 1, 2 * kPi}, Case{19, 2, 1, 1.0, 1, 2 * kPi},
                        Case{20, 2, 1, 1.0, 0, 1.0}, Case{23, 1, 0, 1.0, 0, 1.0}, Case{30, 2, 0, 1.0, 0, 1.0}}) {
    zjhost::reset_all();
    FaceOn f(c.type, 3);
    for (int k = 0; k < 3; ++k) zjhost::answers().push_int("em05", c.closed);
    unsigned face = f.face;
    kc_set_surface_periodicity(&face);
    int u = 9, v = 9;
    double up = 0, vp = 0;
    es7114(&f.face, &u, &up, &v, &vp);
    EXPECT_EQ(u, c.u_flag) << c.type;
    EXPECT_DOUBLE_EQ(up, c.u_period) << c.type;
    EXPECT_EQ(v, c.v_flag) << c.type;
    EXPECT_DOUBLE_EQ(vp, c.v_period) << c.type;
    const int record = 663458;
    EXPECT_EQ(rm503(&f.surface, &record, nullptr), 1) << c.type;
  }
  // A surface with its record keeps it; a B-surface takes its own flags.
  zjhost::reset_all();
  FaceOn spline(43, 0);
  zjhost::geo::OldEntity own;
  own.periodic[0] = 1;
  zjhost::geo::set_old_entity(spline.surface, own);
  unsigned face = spline.face;
  kc_set_surface_periodicity(&face);
  zjhost::journal().watch("es7104");
  kc_set_surface_periodicity(&face);
  EXPECT_EQ(zjhost::journal().count("es7104"), 0u);
  int u = 0, v = 9;
  double up = 0, vp = 0;
  es7114(&spline.face, &u, &up, &v, &vp);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 0);
}

}  // namespace
