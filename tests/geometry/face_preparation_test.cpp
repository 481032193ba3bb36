// Preparing old faces for conversion: whether the face's surface is completely
// defined, and the periodicity record that its converter reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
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

namespace {
// A trimmed old face on a surface of a type whose evaluator is a plane of `speed`
// units per parameter (or a cone whose u = 0 end is its apex), box [0, 1]², stored
// box `stored`, periodicity flags and periods of the face; length unit 1.
struct BoxFace {
  zjhost::testing::PartBuilder pb;
  tag_t face = NULL_TAG;
  BoxFace(int type, double speed, const double stored[4], int u_flag, int v_flag, double v_period = 1.0,
          bool apex = false) {
    pb.workPart().version(12).entity(type).as("s").entity(71, type).as("f").link(73665, 536944577, "s");
    pb.build();
    face = pb.tag("f");
    zjhost::ev::OldFaceShape shape;
    if (apex) {
      shape.shape.class_token = KI_CLASS_CONE;
      shape.shape.radius = 0.0;
      shape.shape.half_angle = 0.5;
    } else {
      shape.shape.x[0] = speed;
      shape.shape.y[1] = speed;
    }
    zjhost::ev::set_old_face(face, shape);
    zjhost::geo::OldEntity e;
    e.untrimmed = 0;
    std::copy(stored, stored + 4, e.stored_box);
    e.periodic[0] = u_flag;
    e.periodic[1] = v_flag;
    e.periods[0] = 1.0;
    e.periods[1] = v_period;
    zjhost::geo::set_old_entity(face, e);
    zjhost::block("acom")->set_real(1040, 1.0);
  }
  std::vector<double> widened() {
    unsigned f = face;
    kc_enlarge_face_box_for_3d_trim(&f);
    double box[4];
    es7153(&face, box);
    return {box[0], box[1], box[2], box[3]};
  }
};

void expect_box(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " value " << i;
}

TEST(FaceBoxFor3DTrim, EndsMoveOutByTheirFlagsAboutATenthOfTheLengthUnit) {
  const double wide[4] = {-5, 5, -5, 5};
  const double tight[4] = {-0.004, 1.5, -0.5, 1.5};
  {
    // 10 units per parameter: a step of 0.1 / 10 at every end.
    zjhost::reset_all();
    BoxFace f(22, 10.0, wide, 0, 0);
    expect_box(f.widened(), {-0.01, 1.01, -0.01, 1.01}, "open");
  }
  {
    // u collapsed at both ends: the stored box holds them; v periodic over 1: kept within [0, 1].
    zjhost::reset_all();
    BoxFace f(22, 10.0, tight, -2, 1);
    expect_box(f.widened(), {-0.004, 1.01, 0.0, 1.0}, "degenerate and periodic");
  }
  {
    // A lower end only (-3), an upper end only (-4).
    zjhost::reset_all();
    BoxFace f(22, 10.0, wide, -3, -4);
    expect_box(f.widened(), {-0.01, 1.0, 0.0, 1.01}, "one end each");
  }
  {
    // A slow surface is capped at half the extent; a standing one moves by 0.05 of it.
    zjhost::reset_all();
    BoxFace slow(22, 1e-3, wide, 0, 0);
    expect_box(slow.widened(), {-0.5, 1.5, -0.5, 1.5}, "slow");
    zjhost::reset_all();
    BoxFace still(22, 0.0, wide, 0, 0);
    expect_box(still.widened(), {-0.05, 1.05, -0.05, 1.05}, "still");
  }
  {
    // An untrimmed face keeps its box.
    zjhost::reset_all();
    BoxFace f(22, 10.0, wide, 0, 0);
    zjhost::geo::OldEntity e;
    zjhost::geo::set_old_entity(f.face, e);
    expect_box(f.widened(), {0, 1, 0, 1}, "untrimmed");
  }
}

TEST(FaceBoxFor3DTrim, ARuledSurfaceFindsItsApexBeforeWidening) {
  // The cone's u = 0 end is one point: a ruled surface takes flag -3 there and keeps
  // its lower end at the stored box; any other type widens both ends.
  const double stored[4] = {-0.001, 5, -5, 5};
  zjhost::reset_all();
  BoxFace ruled(21, 1.0, stored, 0, 0, 1.0, true);
  const std::vector<double> r = ruled.widened();
  EXPECT_NEAR(r[0], -0.001, 1e-12);
  EXPECT_NEAR(r[1], 1.0, 1e-12);
  zjhost::reset_all();
  BoxFace other(20, 1.0, stored, 0, 0, 1.0, true);
  const std::vector<double> o = other.widened();
  EXPECT_LT(o[0], -0.001);
  EXPECT_GT(o[1], 1.0);
}

// Faces on one base surface: `subtypes` of the faces in back-link order, each face's
// extent [0, 1]² unless given. A sphere (18) is the sphere of an arc of radius 10.
struct SharedFaces {
  zjhost::testing::PartBuilder pb;
  std::vector<tag_t> faces;
  tag_t surface = NULL_TAG;
  SharedFaces(int type, const std::vector<int>& subtypes) {
    pb.workPart().version(12).entity(5).as("arc").entity(type).as("s");
    for (std::size_t i = 0; i < subtypes.size(); ++i)
      pb.entity(71, subtypes[i]).as("f" + std::to_string(i)).link(73665, 536944577, "s");
    pb.build();
    surface = pb.tag("s");
    zjhost::geo::OldEntity base;
    base.defining = {pb.tag("arc")};
    zjhost::geo::set_old_entity(surface, base);
    zjhost::evc::Conic arc;
    arc.along = arc.across = 10.0;
    zjhost::evc::set_conic(pb.tag("arc"), arc);
    for (std::size_t i = 0; i < subtypes.size(); ++i) {
      faces.push_back(pb.tag("f" + std::to_string(i)));
      zjhost::ev::OldFaceShape shape;
      shape.shape.x[0] = 10.0;
      shape.shape.y[1] = 10.0;
      zjhost::ev::set_old_face(faces.back(), shape);
    }
  }
  void extent(std::size_t i, std::vector<double> box) {
    zjhost::geo::OldEntity e;
    std::copy(box.begin(), box.end(), e.box);
    zjhost::geo::set_old_entity(faces[i], e);
  }
  struct Outcome {
    int problem = -7, error = -7;
  };
  Outcome convert(std::size_t i) {
    unsigned f = faces[i];
    double tolerances[2] = {0.01, 0.001};
    int trim_3d = 0;
    Outcome o;
    kc_convert_shared_base_surface(&f, tolerances, &trim_3d, &o.problem, &o.error);
    return o;
  }
};

std::vector<double> face_box_record(tag_t face) {
  const int code = 202388928, one = 1, four = 4;
  if (rm503(&face, &code, nullptr) == 0) return {};
  std::vector<double> box(4);
  rm403(&face, &code, &one, &four, box.data());
  return box;
}

TEST(SharedBaseSurface, TheBaseIsConvertedOnceOverEveryFaceAndTheOffsetsFollowIt) {
  zjhost::reset_all();
  SharedFaces s(18, {65, 18, 65, 65});
  s.extent(0, {-1, 0.5, 0, 1});
  s.extent(2, {0.2, 2, 0, 1});
  s.extent(3, {0, 1, 0, 3});
  zjhost::journal().watch("crspsu");
  const SharedFaces::Outcome o = s.convert(0);
  EXPECT_EQ(o.problem, 0);
  EXPECT_EQ(o.error, 0);
  // One sphere made, for the primary face (the only one of its own type).
  EXPECT_EQ(zjhost::journal().count("crspsu"), 1u);
  // Every face carries the union of the extents; the offsets follow the primary's new face.
  for (tag_t f : s.faces) {
    EXPECT_EQ(face_box_record(f), (std::vector<double>{-1, 2, 0, 3})) << f;
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(f)) << f;
  }
  EXPECT_EQ(zjhost::journal().count("es_solid_set_entity_form"), 3u);
}

TEST(SharedBaseSurface, TwoPlainFacesAndAnOffsetFollowTheFirstPlainFaceOntoItsCopy) {
  zjhost::reset_all();
  SharedFaces s(18, {18, 18, 65});
  // Face preparation runs on each plain face in turn, as the driver does.
  for (tag_t f : {s.faces[0], s.faces[1]}) es_rebuild_surface_fill(&f);
  EXPECT_NE(es7111(&s.faces[0]), s.surface);
  EXPECT_EQ(es7111(&s.faces[2]), es7111(&s.faces[0]));
  EXPECT_EQ(es7111(&s.faces[1]), s.surface);
  zjhost::journal().watch("crspsu");
  const SharedFaces::Outcome o = s.convert(2);
  EXPECT_EQ(o.problem, 0);
  EXPECT_EQ(o.error, 0);
  // The offset face follows the first plain face's new face; the other plain face waits.
  EXPECT_EQ(zjhost::journal().count("crspsu"), 1u);
  EXPECT_EQ(zjhost::journal().count("es_solid_set_entity_form"), 1u);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(s.faces[0]));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(s.faces[1]));
}

TEST(SharedBaseSurface, PlanesOnlyOffsetsAndExhaustedMemory) {
  {
    // A plane as primary keeps no kernel surface: the offsets are converted anew.
    zjhost::reset_all();
    SharedFaces s(22, {65, 22, 65});
    zjhost::journal().watch("idsoff");
    const SharedFaces::Outcome o = s.convert(0);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(zjhost::journal().count("es_solid_set_entity_form"), 2u);
  }
  {
    // Only offset faces: no primary, no box record; each is converted on its own.
    zjhost::reset_all();
    SharedFaces s(18, {65, 65});
    zjhost::journal().watch("crspsu");
    const SharedFaces::Outcome o = s.convert(0);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(zjhost::journal().count("crspsu"), 2u);
    EXPECT_EQ(zjhost::journal().count("es_solid_set_entity_form"), 0u);
    EXPECT_TRUE(face_box_record(s.faces[0]).empty());
  }
  {
    // A failed face is reported and the others still converted.
    zjhost::reset_all();
    SharedFaces s(18, {65, 18, 65});
    zjhost::faults().status("crspsu", 7);
    const SharedFaces::Outcome o = s.convert(0);
    zjhost::faults().clear();
    EXPECT_EQ(o.problem, 1);
    for (tag_t f : s.faces) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(f)) << f;
  }
  {
    // Exhausted memory ends the call at once.
    zjhost::reset_all();
    SharedFaces s(18, {65, 18, 65});
    zjhost::faults().status("crspsu", 901);
    zjhost::journal().watch("crspsu");
    const SharedFaces::Outcome o = s.convert(0);
    zjhost::faults().clear();
    EXPECT_EQ(o.problem, -1);
    EXPECT_EQ(o.error, 901);
    EXPECT_EQ(zjhost::journal().count("crspsu"), 1u);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(s.faces[2]));
  }
}
}  // namespace
