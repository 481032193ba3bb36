// Ruled surfaces of V9 faces: which faces the conic construction takes, the cylinder
// through two arcs with its parameter origin on the reference arc, the five sheets
// between two conics, and nothing left behind when a kernel call fails.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

zjhost::evc::Conic arc(double cx, double cy, double cz, double r, double t0, double t1, bool closed = false) {
  zjhost::evc::Conic c;
  c.centre[0] = cx;
  c.centre[1] = cy;
  c.centre[2] = cz;
  c.along = c.across = r;
  c.start = t0;
  c.end = t1;
  c.closed = closed;
  return c;
}

// A face of subtype 16 on a ruled surface between two curves (type 5 arcs, or 6/2
// ellipses), with the surface's axis row along z.
// The host starts afresh before the part is built.
struct FreshHost {
  FreshHost() { zjhost::reset_all(); }
};
struct RuledFace : FreshHost {
  zjhost::testing::PartBuilder pb;
  tag_t c1 = NULL_TAG, c2 = NULL_TAG, surface = NULL_TAG, face = NULL_TAG;
  RuledFace(const zjhost::evc::Conic& a, const zjhost::evc::Conic& b, int code = 1, double radius = 1.0,
            int type2 = 5, int sub2 = 0, bool edge_records = false) {
    zjhost::block("pxsfac")->set_real(0, 2.0);
    pb.workPart().entity(a.kind == EVC_CURVE_ELLIPSE ? 6 : 5, a.kind == EVC_CURVE_ELLIPSE ? 2 : 0).as("c1");
    pb.entity(type2, sub2).as("c2").entity(16).as("s").entity(71, 16).as("f").link(73665, 536944577, "s");
    if (edge_records) pb.ints(872500961, {1});
    pb.build();
    c1 = pb.tag("c1");
    c2 = pb.tag("c2");
    surface = pb.tag("s");
    face = pb.tag("f");
    zjhost::evc::set_conic(c1, a);
    zjhost::evc::set_conic(c2, b);
    // The arc entities' own parameter ranges are the conics'.
    for (const auto& [curve, conic] : {std::pair{c1, a}, std::pair{c2, b}}) {
      zjhost::geo::OldEntity e;
      e.range[0] = conic.start;
      e.range[1] = conic.end;
      zjhost::geo::set_old_entity(curve, e);
    }
    zjhost::geo::OldEntity s;
    s.defining = {c1, c2};
    zjhost::geo::set_old_entity(surface, s);
    zjhost::geo::set_analytic_surface(surface, {code, radius});
    const double origin[3] = {0, 0, 0}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    zjhost::views::set_csys(surface, origin, matrix);
  }
  void untrimmed(int on) {
    zjhost::geo::OldEntity f;
    f.untrimmed = on;
    zjhost::geo::set_old_entity(face, f);
  }
};

double dist(const double* a, const double* b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

TEST(RuledSurfaces, ConicTestSendsOnlyConicsWithoutEdgeRecordsToTheConicConstruction) {
  const zjhost::evc::Conic a = arc(0, 0, 0, 1, 0, kPi);
  struct Case {
    int type2, sub2;
    bool edge_records;
    int use_fit;
  } cases[] = {
      {5, 0, false, 0},  // two arcs
      {5, 0, true, 0},   // two arcs need no look at the listed entities
      {6, 2, false, 0},  // an arc and an ellipse
      {6, 2, true, 1},   // ... with a listed entity carrying edge records
      {6, 1, false, 1},  // another conic
      {3, 0, false, 1},  // a line
  };
  for (const Case& c : cases) {
    RuledFace f(a, a, 1, 1.0, c.type2, c.sub2, c.edge_records);
    unsigned face = f.face;
    int use_fit = -1;
    kc16sh_check_conic_rulings(&face, &use_fit);
    EXPECT_EQ(use_fit, c.use_fit) << c.type2 << "/" << c.sub2 << " " << c.edge_records;
  }
}

TEST(RuledSurfaces, CylinderThroughTwoArcsHasItsParameterOriginOnTheReferenceArcsStart) {
  struct Case {
    double z2;
    int code;
    bool arc1_reference;
    double distance;
  } cases[] = {
      {5.0, 1, true, 5.0},    // centres along the axis row: arc 1
      {-5.0, 1, false, 5.0},  // against it: arc 2
      {0.0, 1, false, 0.0},   // coincident centres: arc 2
      {5.0, 4, true, 5.0},    // curve 1 reversed: its end is its start
      {-5.0, 3, false, 5.0},  // code 3 keeps curve 2 as it is
      {-5.0, 2, false, 5.0},  // code 2 reverses curve 2
  };
  for (const Case& c : cases) {
    const zjhost::evc::Conic a1 = arc(1, 2, 0, 3, 0.3, 1.2), a2 = arc(1, 2, c.z2, 3, 2.0, 2.5);
    RuledFace f(a1, a2, c.code, 3.0);
    // The arcs' data read apart from the entities' ranges: the ranges decide.
    for (const auto& [curve, conic] : {std::pair{f.c1, a1}, std::pair{f.c2, a2}}) {
      zjhost::evc::Conic apart = conic;
      apart.start = apart.end = 0.0;
      zjhost::evc::set_conic(curve, apart);
    }
    unsigned face = f.face;
    int surface = 0, body = 0, curves3d = -1, error = -1;
    kc16sh(face, nullptr, 0, &surface, &body, &curves3d, &error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(surface, 0);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(curves3d, 0);
    const zjhost::kernel::SurfaceShape* shape = zjhost::kernel::surface(surface);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->class_token, KI_CLASS_CYLINDER);
    EXPECT_DOUBLE_EQ(shape->radius, 6.0);  // scaled by 2
    const zjhost::evc::Conic& ref = c.arc1_reference ? a1 : a2;
    const bool reversed = c.arc1_reference ? (c.code == 3 || c.code == 4) : !(c.code == 1 || c.code == 3);
    const double t = reversed ? ref.end : ref.start;
    const double expected[3] = {2 * (ref.centre[0] + 3 * std::cos(t)), 2 * (ref.centre[1] + 3 * std::sin(t)),
                                2 * ref.centre[2]};
    double at[12];
    const double uv[2] = {0, 0};
    const int zero = 0;
    int ifail = 0;
    enpops(&surface, uv, &zero, at, &ifail);
    EXPECT_LT(dist(at, expected), 1e-9) << c.z2 << " code " << c.code;
    double distance = -1;
    int s2 = 0, b2 = 0, e2 = 0;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    kc16shb(f.c1, f.c2, c.code, 3.0, matrix, 0, 0, &s2, &b2, &distance, &e2);
    EXPECT_DOUBLE_EQ(distance, c.distance);
  }
}

// The topology of a sheet as text: per entity its class, children and the kind of
// its geometry (S surface, C an edge conic, L a ruling line, P a point).
std::string topology_text(int body) {
  std::string out;
  for (const auto& e : zjhost::kernel::topology(body)) {
    out += std::to_string(e.class_token) + "[";
    for (std::size_t i = 0; i < e.children.size(); ++i) out += (i ? "," : "") + std::to_string(e.children[i]);
    out += "]";
    if (e.geometry != 0) {
      if (zjhost::kernel::surface(e.geometry) != nullptr) out += "S";
      else if (zjhost::kernel::point_of(e.geometry) != nullptr) out += "P";
      else if (const auto* c = zjhost::kernel::curve_shape(e.geometry)) out += c->class_token == KI_CLASS_LINE ? "L" : "C";
    }
    out += " ";
  }
  return out;
}

TEST(RuledSurfaces, RuledSheetBuildsEachTopologyOfItsTable) {
  const std::string head = "5006[2] 5005[3,4] ";
  struct Case {
    const char* name;
    zjhost::evc::Conic a, b;
    std::string expected;
  } cases[] = {
      {"closed", arc(0, 0, 0, 1, 0, 2 * kPi, true), arc(0, 0, 5, 1, 0, 2 * kPi, true),
       head + "5004[5,6]S 5004[7,8] 5003[9] 5003[10] 5003[-9] 5003[-10] 5002[]C 5002[]C "},
      {"both ends meet", arc(0, 0, 0, 1, 0, kPi), arc(0, 0, 0, 1, kPi, 2 * kPi),
       head + "5004[5]S 5004[6] 5003[7,8] 5003[-7,-8] 5002[9,10]C 5002[10,9]C 5001[]P 5001[]P "},
      {"start meets end", arc(0, 0, 0, 1, 0, kPi), arc(0, 0, 0, 1, 1.5 * kPi, 2 * kPi),
       head + "5004[5]S 5004[6] 5003[7,8,9] 5003[-7,-9,-8] 5002[10,11]C 5002[11,12]L 5002[12,10]C 5001[]P 5001[]P "
              "5001[]P "},
      {"end meets start", arc(0, 0, 0, 1, 0, kPi), arc(0, 0, 0, 1, kPi, 1.5 * kPi),
       head + "5004[5]S 5004[6] 5003[7,8,9] 5003[-7,-9,-8] 5002[10,11]C 5002[11,12]C 5002[12,10]L 5001[]P 5001[]P "
              "5001[]P "},
      {"no ends meet", arc(0, 0, 0, 1, 0, kPi), arc(0, 0, 5, 1, 0, kPi),
       head + "5004[5]S 5004[6] 5003[7,8,9,10] 5003[-7,-10,-9,-8] 5002[11,12]C 5002[12,13]L 5002[13,14]C "
              "5002[14,11]L 5001[]P 5001[]P 5001[]P 5001[]P "},
  };
  for (const Case& c : cases) {
    // Curve 2 is an ellipse record whose evaluator answers a circle.
    RuledFace f(c.a, c.b, 1, 1.0, 6, 2);
    f.untrimmed(1);
    unsigned face = f.face;
    int surface = -1, body = 0, curves3d = -1, error = -1;
    kc16sh(face, nullptr, 0, &surface, &body, &curves3d, &error);
    ASSERT_EQ(error, 0) << c.name;
    EXPECT_EQ(surface, 0);
    EXPECT_EQ(curves3d, 0);
    ASSERT_NE(body, 0) << c.name;
    EXPECT_EQ(topology_text(body), c.expected) << c.name;
    // Only the body and its geometry stay; the sheet is pierced at face 4.
    EXPECT_EQ(zjhost::kernel::live_lists(), 0) << c.name;
    EXPECT_EQ(zjhost::evc::live_evaluators(), 0);
  }
}

TEST(RuledSurfaces, RuledSheetGeometryFollowsTheCurvesAndTheirDirection) {
  // Curve 2 below curve 1: N1 turns over and both ranges run reversed, so P1s is
  // curve 1's end. Curve 2 is an ellipse: its semi-axis along x comes second.
  zjhost::evc::Conic e = arc(0, 0, -5, 1, 0, kPi);
  e.kind = EVC_CURVE_ELLIPSE;
  e.along = 3.0;
  e.across = 1.5;
  RuledFace f(arc(0, 0, 0, 2, 0, kPi), e, 1, 4.0, 6, 2);
  f.untrimmed(1);
  int surface = 0, body = 0, curves3d = 0, error = -1;
  kc16sh(f.face, nullptr, 0, &surface, &body, &curves3d, &error);
  ASSERT_EQ(error, 0);
  ASSERT_NE(body, 0);
  const auto topo = zjhost::kernel::topology(body);
  ASSERT_EQ(topo.size(), 14u);
  // Vertex 11 is P1s: curve 1 (scaled by 2) at its end angle pi.
  const double* p1s = zjhost::kernel::point_of(topo[10].geometry);
  ASSERT_NE(p1s, nullptr);
  const double expected[3] = {-4, 0, 0};
  EXPECT_LT(dist(p1s, expected), 1e-9);
  // Edge 7 is curve 1: a circle of the surface's radius (4, scaled: 8), its normal
  // turned towards curve 2; edge 9 the ellipse with its normal turned away from it.
  const auto* circle = zjhost::kernel::curve_shape(topo[6].geometry);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->class_token, KI_CLASS_CIRCLE);
  EXPECT_DOUBLE_EQ(circle->major, 8.0);
  EXPECT_DOUBLE_EQ(circle->axis[2], -1.0);
  const auto* ellipse = zjhost::kernel::curve_shape(topo[8].geometry);
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->class_token, KI_CLASS_ELLIPSE);
  EXPECT_DOUBLE_EQ(ellipse->major, 6.0);
  EXPECT_DOUBLE_EQ(ellipse->minor, 3.0);
  EXPECT_DOUBLE_EQ(ellipse->axis[2], 1.0);
  EXPECT_DOUBLE_EQ(ellipse->point[2], -10.0);
}

TEST(RuledSurfaces, TrimmedOrOffsetConicFacesGetTheCylinderOfCurveOne) {
  for (int offset_face : {0, 1}) {
    RuledFace f(arc(1, 1, 0, 2, 0, kPi), arc(1, 1, 5, 2, 0, kPi), 1, 2.5, 6, 2);
    f.untrimmed(offset_face);  // an untrimmed offset face is not built whole
    int surface = 0, body = 0, curves3d = 0, error = -1;
    kc16sh(f.face, nullptr, offset_face, &surface, &body, &curves3d, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(curves3d, 1);
    const auto* shape = zjhost::kernel::surface(surface);
    ASSERT_NE(shape, nullptr);
    EXPECT_DOUBLE_EQ(shape->radius, 5.0);
    EXPECT_DOUBLE_EQ(shape->origin[0], 2.0);
    EXPECT_DOUBLE_EQ(shape->origin[1], 2.0);
  }
}

// Every kernel-interface call of the sheet construction failing in turn, then raising:
// no body, nothing of it left with the kernel, lists and evaluators given back.
TEST(RuledSurfaces, RuledSheetLeavesNothingWhenAKernelCallFailsOrRaises) {
  auto face = [] {
    auto f = std::make_unique<RuledFace>(arc(0, 0, 0, 1, 0, kPi), arc(0, 0, 5, 1, 0, kPi), 1, 1.0, 6, 2);
    f->untrimmed(1);
    return f;
  };
  std::map<std::string, int, std::less<>> counts;
  {
    auto f = face();
    zjhost::faults().count_calls(true);
    int surface = 0, body = 0, curves3d = 0, error = 0;
    kc16sh(f->face, nullptr, 0, &surface, &body, &curves3d, &error);
    ASSERT_NE(body, 0);
    counts = zjhost::faults().call_counts();
    zjhost::faults().clear();
  }
  int tried = 0;
  for (const auto& [name, n] : counts) {
    if (name.rfind("KI_", 0) != 0 && name != "gtinli") continue;
    if (name == "KI_pierce" || name == "KI_delent") continue;
    for (int nth = 1; nth <= n; ++nth) {
      for (bool raise : {false, true}) {
        auto f = face();
        if (raise)
          zjhost::faults().raise(name, 820123, nth);
        else
          zjhost::faults().status(name, 7, nth);
        int surface = 0, body = -1, curves3d = 0, error = 0;
        bool thrown = false;
        try {
          kc16sh(f->face, nullptr, 0, &surface, &body, &curves3d, &error);
        } catch (const Orv::Error::Exception& e) {
          thrown = true;
          EXPECT_EQ(e.askCode(), 820123);
        }
        zjhost::faults().clear();
        EXPECT_EQ(thrown, raise) << name << " #" << nth;
        if (!raise) {
          EXPECT_EQ(body, 0) << name << " #" << nth;
          EXPECT_EQ(error, 7) << name << " #" << nth;
        }
        // The body's tag comes only from the list of tags made: when that cannot be
        // read the kernel keeps the body.
        if (!(name == "gtinli" && nth == 1)) {
          EXPECT_EQ(zjhost::kernel::live_entities(), 0) << name << " #" << nth << (raise ? " raised" : "");
        }
        EXPECT_EQ(zjhost::kernel::live_lists(), 0) << name << " #" << nth << (raise ? " raised" : "");
        EXPECT_EQ(zjhost::evc::live_evaluators(), 0) << name << " #" << nth;
        ++tried;
      }
    }
  }
  EXPECT_GT(tried, 40);
}

// A failing rotation leaves no cylinder behind; the alignment and the deletions go
// through the kernel interface.
TEST(RuledSurfaces, CylinderThroughArcsIsDeletedWhenItsRotationFails) {
  for (const char* service : {"KI_crerot", "KI_apptra", "KI_enpops", "KI_crcysu"}) {
    RuledFace f(arc(0, 0, 0, 1, 0.5, 1.0), arc(0, 0, 5, 1, 0.5, 1.0), 1, 1.0);
    zjhost::faults().status(service, 5);
    zjhost::journal().watch("KI_delent");
    int surface = -1, body = 0, curves3d = 0, error = 0;
    kc16sh(f.face, nullptr, 0, &surface, &body, &curves3d, &error);
    zjhost::faults().clear();
    EXPECT_EQ(error, 5) << service;
    EXPECT_EQ(surface, 0) << service;
    EXPECT_EQ(zjhost::kernel::live_entities(), 0) << service;
    // The cylinder, and after KI_apptra the rotation too.
    const std::size_t deleted = std::string(service) == "KI_apptra" ? 2u : std::string(service) == "KI_crcysu" ? 0u : 1u;
    EXPECT_EQ(zjhost::journal().count("KI_delent"), deleted) << service;
  }
}

// The lists and both curve evaluators are given back before the sheet is pierced.
TEST(RuledSurfaces, RuledSheetFreesItsEvaluatorsBeforeThePiercing) {
  RuledFace f(arc(0, 0, 0, 1, 0, kPi), arc(0, 0, 5, 1, 0, kPi), 1, 1.0, 6, 2);
  f.untrimmed(1);
  zjhost::journal().watch("EVC_free");
  zjhost::journal().watch("KI_pierce");
  int surface = 0, body = 0, curves3d = 0, error = -1;
  kc16sh(f.face, nullptr, 0, &surface, &body, &curves3d, &error);
  ASSERT_NE(body, 0);
  std::vector<std::string> order;
  for (const auto& call : zjhost::journal().calls())
    if (call.name == "EVC_free" || call.name == "KI_pierce") order.push_back(call.name);
  EXPECT_EQ(order, (std::vector<std::string>{"EVC_free", "EVC_free", "KI_pierce"}));
}
}  // namespace
