// Analytic surfaces of V9 faces: the cone's base and parameter origin, the surface of
// revolution cut where its profile crosses the axis (with its records and warning),
// the extrusion, and the plane with its bounded sheet, its chained loops and its
// offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/face_param_maps.h"
#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/views.h"

namespace {
constexpr double kPi = 3.141592653589793;

double dist(const double* a, const double* b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
void point_at(int surface, double u, double v, double out[3]) {
  double at[12];
  const double uv[2] = {u, v};
  const int zero = 0;
  int ifail = 0;
  enpops(&surface, uv, &zero, at, &ifail);
  for (int k = 0; k < 3; ++k) out[k] = at[k];
}

// A face of a subtype on an old surface whose defining curve is of a record type.
// The host starts afresh before the part is built.
struct FreshHost {
  FreshHost() { zjhost::reset_all(); }
};
struct AnalyticFace : FreshHost {
  zjhost::testing::PartBuilder pb;
  tag_t curve = NULL_TAG, surface = NULL_TAG, face = NULL_TAG;
  AnalyticFace(int subtype, int curve_type, double scale = 1.0) {
    zjhost::block("pxsfac")->set_real(0, scale);
    zjhost::block("pxsfac")->set_real(8, 1.0 / scale);
    pb.workPart().entity(curve_type).as("c").entity(subtype).as("s").entity(71, subtype).as("f");
    pb.link(73665, 536944577, "s").build();
    curve = pb.tag("c");
    surface = pb.tag("s");
    face = pb.tag("f");
    zjhost::geo::OldEntity s;
    s.defining = {curve};
    zjhost::geo::set_old_entity(surface, s);
  }
  void line(const double start[3], const double end[3]) {
    std::vector<double> data(start, start + 3);
    data.insert(data.end(), end, end + 3);
    zjhost::ev::set_old_data(curve, data);
  }
  void range(double a, double b) {
    zjhost::geo::OldEntity c;
    c.range[0] = a;
    c.range[1] = b;
    zjhost::geo::set_old_entity(curve, c);
  }
};

TEST(AnalyticSurfaces, ConeStandsOnTheEndFarthestFromTheAxisWithItsOriginThere) {
  struct Case {
    double p1[3], p2[3];
    double base[3];  // the base point (unscaled)
  } cases[] = {
      {{0, 3, 0}, {0, 1, 4}, {0, 3, 0}},  // the start is farther
      {{1, 0, 4}, {0, 3, 0}, {0, 3, 0}},  // the end is farther
      {{0, 2, 0}, {2, 0, 5}, {0, 2, 0}},  // a tie takes the start
  };
  for (const Case& c : cases) {
    AnalyticFace f(17, 3, 2.0);
    f.line(c.p1, c.p2);
    zjhost::geo::AnalyticSurface cone;
    cone.angle = 0.3;
    zjhost::geo::set_analytic_surface(f.surface, cone);
    int surface = 0, error = -1;
    kc17sh(f.face, &surface, &error);
    ASSERT_EQ(error, 0);
    const auto* shape = zjhost::kernel::surface(surface);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->class_token, KI_CLASS_CONE);
    EXPECT_DOUBLE_EQ(shape->half_angle, 0.3);
    double at[3];
    point_at(surface, 0, 0, at);
    const double expected[3] = {2 * c.base[0], 2 * c.base[1], 2 * c.base[2]};
    EXPECT_LT(dist(at, expected), 1e-9);
  }
}

// A sphere of an arc of radius 1.5 about (1, 2, 3) on a face whose old sphere has the
// axes X (0, 1, 0), Y (0, 0, 1), Z (1, 0, 0); the arc's plane holds the sphere's axis
// as its second axis, either way round.
struct Sphere : AnalyticFace {
  Sphere(const double arc_rows[9]) : AnalyticFace(18, 5, 2.0) {
    zjhost::evc::Conic arc;
    arc.centre[0] = 1.0;
    arc.centre[1] = 2.0;
    arc.centre[2] = 3.0;
    arc.along = arc.across = 1.5;
    zjhost::evc::set_conic(curve, arc);
    const double origin[3] = {0, 0, 0}, sphere_rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    zjhost::views::set_csys(curve, origin, arc_rows);
    zjhost::views::set_csys(surface, origin, sphere_rows);
  }
};

TEST(AnalyticSurfaces, SphereTakesTheOldSpheresAxesAboutTheArcsCentre) {
  const double along[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1}, against[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (const double* rows : {along, against}) {
    zjhost::reset_all();
    Sphere f(rows);
    int surface = 0, error = -1;
    kc18sh(f.face, &surface, &error);
    ASSERT_EQ(error, 0);
    const auto* shape = zjhost::kernel::surface(surface);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->class_token, KI_CLASS_SPHERE);
    EXPECT_DOUBLE_EQ(shape->radius, 3.0);
    struct Expected {
      double u, v, point[3];
    } points[] = {
        {0, 0, {2, 7, 6}},           // the parameter origin along X
        {0, kPi / 2, {2, 4, 9}},     // a quarter turn on along Y
        {kPi / 2, 0, {5, 4, 6}},     // the pole on the old sphere's axis
    };
    for (const Expected& e : points) {
      double at[3];
      point_at(surface, e.u, e.v, at);
      EXPECT_LT(dist(at, e.point), 1e-9) << e.u << " " << e.v;
    }
    EXPECT_EQ(zjhost::kernel::live_entities(), 1);  // the sphere; the transform is gone
  }
}

TEST(AnalyticSurfaces, SphereThatFailsLeavesNothingBehind) {
  const double rows[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  struct Case {
    const char* service;
    int status;
  } cases[] = {{"crspsu", 7}, {"cretfm", 8}, {"apptra", 9}};
  for (const Case& c : cases) {
    zjhost::reset_all();
    Sphere f(rows);
    zjhost::faults().status(c.service, c.status);
    int surface = -1, error = -1;
    kc18sh(f.face, &surface, &error);
    zjhost::faults().clear();
    EXPECT_EQ(error, c.status) << c.service;
    EXPECT_EQ(surface, 0) << c.service;
    EXPECT_EQ(zjhost::kernel::live_entities(), 0) << c.service;
  }
  {
    // A host error raised while the sphere is turned takes the sphere and the
    // transform with it.
    zjhost::reset_all();
    Sphere f(rows);
    zjhost::faults().raise("apptra", 820123);
    int surface = -1, error = -1;
    EXPECT_THROW(kc18sh(f.face, &surface, &error), Orv::Error::Exception);
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::kernel::live_entities(), 0);
  }
  {
    // An arc of no radius makes no sphere; a sphere without its arc neither.
    zjhost::reset_all();
    Sphere f(rows);
    zjhost::evc::Conic point_arc;
    point_arc.along = point_arc.across = 0.0;
    zjhost::evc::set_conic(f.curve, point_arc);
    int surface = -1, error = -1;
    kc18sh(f.face, &surface, &error);
    EXPECT_EQ(error, 999);
    EXPECT_EQ(surface, 0);
    zjhost::geo::set_old_entity(f.surface, zjhost::geo::OldEntity{});
    kc18sh(f.face, &surface, &error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(zjhost::kernel::live_entities(), 0);
  }
}

TEST(AnalyticSurfaces, ShiftIntoRangeCountsWholePeriods) {
  struct Case {
    double x, start, end;
    int inside, periods;
  } cases[] = {
      {1.0, 0.0, 2.0, 1, 0},       {7.0, 0.0, 2 * kPi, 1, -1}, {-1.0, 0.0, 2 * kPi, 1, 1},
      {3.0, 0.0, 1.0, 0, 0},       {-3.0, 0.0, 1.0, 0, 0},     {13.0, 0.0, 2 * kPi, 1, -2},
  };
  for (const Case& c : cases) {
    int inside = -1, periods = -7;
    kc19sh_shift_into_range(c.x, c.start, c.end, 2 * kPi, &inside, &periods);
    EXPECT_EQ(inside, c.inside) << c.x;
    EXPECT_EQ(periods, c.periods) << c.x;
  }
}

// A revolution about the z axis of an arc of radius 2 about (1, 0, 0) in the xz
// plane: it meets the axis at 2 pi / 3 and 4 pi / 3.
struct Revolution : AnalyticFace {
  Revolution(double a, double b) : AnalyticFace(19, 5) {
    zjhost::evc::Conic arc;
    arc.centre[0] = 1.0;
    arc.along = arc.across = 2.0;
    arc.y[1] = 0.0;
    arc.y[2] = 1.0;
    zjhost::evc::set_conic(curve, arc);
    range(a, b);
    zjhost::geo::AnalyticSurface arc_plane;
    const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    std::copy(rows, rows + 9, arc_plane.matrix);
    zjhost::geo::set_analytic_surface(curve, arc_plane);
    zjhost::geo::AnalyticSurface axis;  // along z through the origin
    zjhost::geo::set_analytic_surface(surface, axis);
  }
  struct Result {
    int surface = 0, error = -1, box_from_surface = -1, truncated = -1;
  };
  Result convert() {
    Result r;
    double tolerances[2] = {0.01, 0.001};
    kc19sh(face, tolerances, &r.surface, &r.error, &r.box_from_surface, &r.truncated);
    return r;
  }
  std::vector<double> record(int code) const {
    std::vector<double> out;
    for (const auto& r : zjhost::rm::records(surface, code))
      for (const auto& e : r.elements) out.push_back(e.as_real());
    return out;
  }
};

TEST(AnalyticSurfaces, RevolutionOfAnArcCrossingItsAxisIsCutAndReported) {
  const double cross1 = 2 * kPi / 3, cross2 = 4 * kPi / 3;
  struct Case {
    double a, b;
    double l, h;
  } cases[] = {
      {0.0, 2.5, 0.0, cross1},     // once: the longer side
      {1.8, 2.5, cross1, 2.5},     // once, the other side longer
      {1.0, 5.0, cross1, cross2},  // twice: between the crossings
  };
  for (const Case& c : cases) {
    Revolution f(c.a, c.b);
    zjhost::clear_system_log();
    const Revolution::Result r = f.convert();
    ASSERT_EQ(r.error, 0);
    ASSERT_NE(r.surface, 0);
    EXPECT_EQ(r.box_from_surface, 1);
    EXPECT_EQ(r.truncated, 1);
    const std::vector<double> box = f.record(201852096);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[0], (c.l - c.a) / (c.b - c.a), 1e-9);
    EXPECT_NEAR(box[1], (c.h - c.a) / (c.b - c.a), 1e-9);
    const std::vector<double> angles = f.record(201857600);
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0], c.l, 1e-9);
    EXPECT_NEAR(angles[1], c.h, 1e-9);
    EXPECT_NE(zjhost::system_log().find("Surface Conversion: WARNING, had to truncate surface of revolution, eid "),
              std::string::npos);
  }
}

// A face on part of an arc that crosses the axis: the cut is written in fractions of
// the whole arc, so the parameter map built from the records sends the face's u to
// the arc's angle.
TEST(AnalyticSurfaces, RevolutionOfPartOfAnArcIsCutInFractionsOfTheWholeArc) {
  const double cross1 = 2 * kPi / 3;
  struct Case {
    double a, b, u0, u1;  // the arc's range and the part of it the face uses
    double l, h;          // the angles kept, on the arc's own turn
    double turn;          // the turn the kernel works them on
  } cases[] = {
      {0.0, 2.5, 0.4, 1.0, 0.0, cross1, 0.0},       // the face's part reaches past the crossing
      {-1.0, 2.5, 0.2, 0.9, -1.0, cross1, 2 * kPi},  // an arc starting below 0
  };
  for (const Case& c : cases) {
    Revolution f(c.a, c.b);
    zjhost::geo::OldEntity face;
    face.box[0] = c.u0;
    face.box[1] = c.u1;
    zjhost::geo::set_old_entity(f.face, face);
    const Revolution::Result r = f.convert();
    ASSERT_EQ(r.error, 0) << c.a;
    EXPECT_EQ(r.box_from_surface, 1) << c.a;
    EXPECT_EQ(r.truncated, 1) << c.a;
    const std::vector<double> box = f.record(201852096);
    const std::vector<double> angles = f.record(201857600);
    ASSERT_EQ(box.size(), 4u);
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(box[0], (c.l - c.a) / (c.b - c.a), 1e-9) << c.a;
    EXPECT_NEAR(box[1], (c.h - c.a) / (c.b - c.a), 1e-9) << c.a;
    EXPECT_NEAR(angles[0], c.l + c.turn, 1e-9) << c.a;
    EXPECT_NEAR(angles[1], c.h + c.turn, 1e-9) << c.a;
    KC_linear_param_map map;
    int swap = -1, error = -1;
    const int entity_form = 1;
    kc_build_linear_param_map(&f.face, &r.surface, &entity_form, &map, &swap, &error);
    ASSERT_EQ(error, 0) << c.a;
    EXPECT_EQ(swap, 0);
    for (double u : {c.u0, c.u1})
      EXPECT_NEAR(map.su * u + map.ou, c.a + u * (c.b - c.a) + c.turn, 1e-9) << c.a << " at " << u;
  }
}

TEST(AnalyticSurfaces, RevolutionAxisPointBeyondTheKernelsBoxMovesToTheFootOfTheOrigin) {
  struct Case {
    double point[3];
    double expected[3];
  } cases[] = {
      {{500, 0, 500}, {500, 0, 500}},  // on the box: kept
      {{600, 0, 600}, {600, 0, 0}},    // beyond it: the foot of the origin on the axis
  };
  for (const Case& c : cases) {
    Revolution f(-1.0, 1.0);
    zjhost::evc::Conic arc = *zjhost::evc::conic(f.curve);
    arc.centre[0] = c.point[0] + 1.0;
    zjhost::evc::set_conic(f.curve, arc);
    zjhost::geo::AnalyticSurface axis;
    std::copy(c.point, c.point + 3, axis.point);
    zjhost::geo::set_analytic_surface(f.surface, axis);
    const Revolution::Result r = f.convert();
    ASSERT_EQ(r.error, 0);
    const auto* shape = zjhost::kernel::surface(r.surface);
    ASSERT_NE(shape, nullptr);
    EXPECT_LT(dist(shape->origin, c.expected), 1e-9) << c.point[0];
  }
}

// Through the face-to-sheet conversion: the cut surface becomes a sheet whose body
// says it was truncated.
TEST(AnalyticSurfaces, TruncatedRevolutionIsReportedOnItsSheet) {
  Revolution f(0.0, 2.5);
  int ifail = 0;
  const int option = 12, on = 1;
  const double zero = 0.0;
  seintp(&option, &on, &zero, &ifail);
  unsigned face = f.face, body = 0;
  int given = 0, trim_3d = 0, status = -7, error = -7;
  double tolerances[2] = {0.01, 0.001};
  kcsush(&face, tolerances, &given, &trim_3d, &body, &status, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(status, 4);
  ASSERT_NE(body, 0u);
  TEXT_t value = nullptr;
  ASSERT_TRUE(ES_read_att_by_title(body, ES_ATT_STRING, "SUSPECT939", &value));
  EXPECT_NE(std::string(TEXT_ask_chars(value)).find("SURFACE OF REVOLUTION TRUNCATED*"), std::string::npos);
  TEXT_free(value);
}

TEST(AnalyticSurfaces, ProfileSymmetricAboutItsAxisRevolvesItsFirstHalfThroughAFullTurn) {
  for (double sweep : {3.2, 3.0}) {
    // A half circle about the origin in the xz plane: both ends 2 from the z axis,
    // its middle on it.
    Revolution f(0.0, kPi);
    zjhost::evc::Conic arc = *zjhost::evc::conic(f.curve);
    arc.centre[0] = 0.0;
    zjhost::evc::set_conic(f.curve, arc);
    zjhost::geo::OldEntity face;
    face.stored_box[3] = sweep;
    face.untrimmed = 0;
    zjhost::geo::set_old_entity(f.face, face);
    const Revolution::Result r = f.convert();
    ASSERT_EQ(r.error, 0);
    const bool half = sweep + 1e-5 >= kPi;
    EXPECT_EQ(r.box_from_surface, 1) << sweep;  // halved, or else cut where it meets the axis
    double box[4];
    es7153(&f.face, box);
    EXPECT_EQ(es7149(&f.face), half ? 1 : 0) << sweep;
    EXPECT_NEAR(box[3], half ? 2 * kPi : 1.0, 1e-12) << sweep;
  }
}

TEST(AnalyticSurfaces, RevolutionAwayFromItsAxisIsNotCut) {
  Revolution f(-1.0, 1.0);
  const Revolution::Result r = f.convert();
  EXPECT_EQ(r.error, 0);
  EXPECT_NE(r.surface, 0);
  EXPECT_EQ(r.box_from_surface, 0);
  EXPECT_EQ(r.truncated, 0);
  EXPECT_TRUE(f.record(201852096).empty());
}

TEST(AnalyticSurfaces, RevolutionTheKernelCannotUseFailsAfterTryingOneOptionLess) {
  Revolution f(0.0, 1.0);
  zjhost::answers().push_int("crrvsu.class", KI_CLASS_PLANE);
  zjhost::answers().push_int("crrvsu.class", KI_CLASS_PLANE);
  zjhost::faults().count_calls(true);
  const Revolution::Result r = f.convert();
  const int calls = zjhost::faults().call_counts().at("crrvsu");
  zjhost::faults().clear();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(r.error, 999);
  EXPECT_EQ(r.surface, 0);
  EXPECT_EQ(zjhost::kernel::live_entities(), 0);
}

TEST(AnalyticSurfaces, RevolutionOfAProfileRangeOfNoLengthIsNotCut) {
  AnalyticFace f(19, 3);
  const double p1[3] = {1, 0, 0}, p2[3] = {3, 0, 2};
  f.line(p1, p2);
  zjhost::geo::OldEntity face;
  face.box[0] = face.box[1] = 0.5;
  zjhost::geo::set_old_entity(f.face, face);
  // The kernel reports a crossing at the profile's only point.
  zjhost::answers().push_int("incucu", 1);
  zjhost::answers().push_real("incucu", 0.0);
  double tolerances[2] = {0.01, 0.001};
  int surface = 0, error = -1, box_from_surface = -1, truncated = -1;
  kc19sh(f.face, tolerances, &surface, &error, &box_from_surface, &truncated);
  EXPECT_EQ(error, 0);
  EXPECT_NE(surface, 0);
  EXPECT_EQ(box_from_surface, 0);
  EXPECT_EQ(truncated, 0);
  EXPECT_TRUE(zjhost::rm::records(f.surface, 201852096).empty());
}

TEST(AnalyticSurfaces, ExtrusionOfTheUsedProfileAndNothingLeftWhenItFails) {
  for (int fail : {0, 1}) {
    AnalyticFace f(20, 3);
    const double p1[3] = {0, 0, 0}, p2[3] = {4, 0, 0};
    f.line(p1, p2);
    zjhost::geo::OldEntity s;
    s.defining = {f.curve};
    s.vector[2] = 3.0;
    zjhost::geo::set_old_entity(f.surface, s);
    if (fail) zjhost::faults().status("crexsu", 6);
    double tolerances[2] = {0.01, 0.001};
    int surface = 0, error = -1;
    kc20sh(f.face, tolerances, &surface, &error);
    zjhost::faults().clear();
    EXPECT_EQ(error, fail ? 6 : 0);
    EXPECT_EQ(surface != 0, fail == 0);
    EXPECT_EQ(zjhost::kernel::live_entities(), fail ? 0 : 2);  // the surface and its profile
  }
}

// A plane at (1, 2, 3) whose x direction is y, with the face's loops.
struct PlaneFace : AnalyticFace {
  std::vector<tag_t> edges;
  PlaneFace() : AnalyticFace(22, 3) {
    zjhost::geo::AnalyticSurface plane;
    const double origin[3] = {1, 2, 3}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(origin, origin + 3, plane.point);
    std::copy(rows, rows + 9, plane.matrix);
    zjhost::geo::set_analytic_surface(surface, plane);
  }
  // One loop of straight edges in the order given, each edge its own curve.
  void loop(const std::vector<std::vector<double>>& segments, bool with_curves = true) {
    std::vector<tag_t> ring;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const tag_t edge = zjhost::rm::create_entity(pb.rmPart(), 72, 0);
      const tag_t c = zjhost::rm::create_entity(pb.rmPart(), 3, 0);
      const auto& s = segments[i];
      zjhost::kernel::set_line_edge(c, s.data(), s.data() + 3);
      zjhost::geo::OldEntity ce;
      ce.range[0] = 0.0;
      ce.range[1] = std::hypot(s[3] - s[0], s[4] - s[1], s[5] - s[2]);
      zjhost::geo::set_old_entity(c, ce);
      ring.push_back(edge);
      edges.push_back(c);
      (void)with_curves;
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
      zjhost::geo::OldEntity e;
      e.curve = with_curves || i == 0 ? edges[i] : NULL_TAG;
      e.next = ring[(i + 1) % ring.size()];
      zjhost::geo::set_old_entity(ring[i], e);
    }
    zjhost::geo::OldEntity fe;
    fe.loops = {{1, ring[0]}};
    zjhost::geo::set_old_entity(face, fe);
  }
  struct Result {
    int surface = -1, body = -1, error = -1;
  };
  Result convert(double offset = 0.0) {
    Result r;
    kc22sh(face, offset, &r.surface, &r.body, &r.error);
    return r;
  }
};

TEST(AnalyticSurfaces, PlaneWithoutLoopsHasItsOriginOnItsXDirection) {
  PlaneFace f;
  const PlaneFace::Result r = f.convert();
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.body, 0);
  double at[3];
  point_at(r.surface, 1, 0, at);
  const double origin[3] = {1, 2, 3};
  EXPECT_NEAR(at[1] - origin[1], std::hypot(at[0] - origin[0], at[1] - origin[1]), 1e-9);  // along +y
  EXPECT_NEAR(at[2], 3.0, 1e-9);
}

TEST(AnalyticSurfaces, OffsetPlaneWithoutABoundedSheetComesBackUnOffset) {
  for (bool loops : {false, true}) {
    PlaneFace f;
    if (loops) {
      f.loop({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0}});
      zjhost::answers().push_int("pxbpln", 3);  // no sheet
    }
    zjhost::faults().count_calls(true);
    const PlaneFace::Result r = f.convert(0.5);
    const auto counts = zjhost::faults().call_counts();
    zjhost::faults().clear();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.body, 0);
    EXPECT_EQ(counts.count("crofsu"), 1u);
    // Without a sheet a copy of the plane comes back; a face without loops stops
    // before the sheet and hands back the plane itself.
    EXPECT_EQ(counts.count("copyen"), loops ? 1u : 0u);
    // Only one plane is left: the offset surface went.
    ASSERT_NE(zjhost::kernel::surface(r.surface), nullptr);
    int alive = 0;
    for (int t = 1000; t < 3000; ++t) alive += zjhost::kernel::surface(t) != nullptr ? 1 : 0;
    EXPECT_EQ(alive, 1) << loops;
  }
}

TEST(AnalyticSurfaces, BoundedPlaneChainsItsLoopFromTheFirstEdge) {
  PlaneFace f;
  // Stored A-B, C-A, B-C: chained A-B, B-C, C-A.
  f.loop({{0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}});
  const PlaneFace::Result r = f.convert();
  ASSERT_EQ(r.error, 0);
  EXPECT_NE(r.body, 0);
  const auto edges = zjhost::kernel::plane_edges();
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[0].curve, f.edges[0]);
  EXPECT_EQ(edges[1].curve, f.edges[2]);
  EXPECT_EQ(edges[2].curve, f.edges[1]);
  EXPECT_DOUBLE_EQ(edges[1].start[0], 1.0);
  EXPECT_DOUBLE_EQ(edges[1].end[1], 1.0);
}

TEST(AnalyticSurfaces, BoundedPlaneFailuresLeaveThePlaneOrNothing) {
  {  // an edge without a curve: the plane for the face-to-sheet conversion to trim
    PlaneFace f;
    f.loop({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0}}, false);
    const PlaneFace::Result r = f.convert();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.body, 0);
    EXPECT_NE(r.surface, 0);
    EXPECT_EQ(zjhost::live_blocks(), 0);
  }
  {  // no storage for the edge table
    PlaneFace f;
    f.loop({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0}});
    vkierr = 0;
    zjhost::faults().fail_allocation(1);
    const PlaneFace::Result r = f.convert();
    zjhost::faults().clear();
    EXPECT_EQ(r.error, 901);
    EXPECT_EQ(r.surface, 0);
    EXPECT_EQ(vkierr, 12);
    vkierr = 0;
    EXPECT_EQ(zjhost::kernel::live_entities(), 0);
    EXPECT_EQ(zjhost::live_blocks(), 0);
  }
  {  // an offset sheet: the plane under it goes
    PlaneFace f;
    f.loop({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0}});
    const PlaneFace::Result r = f.convert(0.25);
    EXPECT_NE(r.body, 0);
    EXPECT_NE(r.surface, 0);
    int alive = 0;
    for (int t = 1000; t < 3000; ++t) alive += zjhost::kernel::surface(t) != nullptr ? 1 : 0;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(zjhost::live_blocks(), 0);
  }
}
}  // namespace
