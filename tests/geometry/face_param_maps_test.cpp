// Face parameter maps of converted V9 faces: kind-2 maps over the kernel face's box,
// kind-1 maps through the old face's evaluator with their periodic corrections,
// orientation, the linear map of an old face onto its kernel surface, edge records
// carried to the nearest new edge, and memberships spread over a new body.
#include "geometry/face_param_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../cam_records/drive_geometry_fixture.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/views.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr int kEdgeDataCode = 872501217;

// An old face on an old surface, and a new host face with its kernel face.
struct Faces {
  zjhost::testing::PartBuilder pb;
  tag_t old_face = NULL_TAG, old_surface = NULL_TAG, new_face = NULL_TAG;
  int kernel_surface = 0, kernel_face = 0;

  explicit Faces(int surface_type, const std::function<void(zjhost::testing::PartBuilder&)>& more = {}) {
    pb.workPart()
        .entity(surface_type).as("s")
        .entity(71, 22).as("f").link(73665, 536944577, "s")
        .entity(70, 2).as("nf");
    if (more) more(pb);
    pb.build();
    old_face = pb.tag("f");
    old_surface = pb.tag("s");
    new_face = pb.tag("nf");
  }
  void kernel(const zjhost::kernel::SurfaceShape& shape, const double box[4]) {
    kernel_surface = zjhost::kernel::add_surface(shape);
    kernel_face = zjhost::kernel::add_face(0, kernel_surface, box);
    zjhost::kernel::set_kernel_tag(new_face, kernel_face);
  }
  void old(const zjhost::ev::OldFaceShape& shape, const double extent[4], bool u_periodic = false) {
    zjhost::ev::set_old_face(old_face, shape);
    zjhost::geo::OldEntity e;
    for (int k = 0; k < 4; ++k) e.box[k] = e.stored_box[k] = extent[k];
    zjhost::geo::set_old_entity(old_face, e);
    zjhost::geo::OldEntity s;
    if (u_periodic) {
      s.periodic[0] = 1;
      s.periods[0] = 1.0;
    }
    zjhost::geo::set_old_entity(old_surface, s);
  }
};

void set_scale(double part_to_kernel) { zjhost::block("pxsfac")->set_real(0, part_to_kernel); }

const double kUnitBox[4] = {0.0, 1.0, 0.0, 1.0};
const double kOrigin[3] = {0.0, 0.0, 0.0};
const double kX[3] = {1.0, 0.0, 0.0};
const double kY[3] = {0.0, 1.0, 0.0};

TEST(FaceParamMap, KindTwoMapsFractionsOfTheKernelBox) {
  for (int swap : {0, 1}) {
    SCOPED_TRACE(swap);
    Faces f(18);
    zjhost::kernel::SurfaceShape shape;
    shape.class_token = swap != 0 ? KI_CLASS_SPHERE : KI_CLASS_PLANE;
    const double box[4] = {2.0, 4.0, 10.0, 20.0};
    f.kernel(shape, box);
    KC_face_param_map map;
    int error = -1;
    kc_init_face_param_map(NULL_TAG, f.new_face, &map, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(map.kind, 2);
    EXPECT_EQ(map.swap, swap);
    // The stored ranges are exchanged with swap; the point map exchanges its results.
    const double* u_range = swap != 0 ? box + 2 : box;
    const double* v_range = swap != 0 ? box : box + 2;
    const double in[2] = {0.0, 1.0};
    double out[2];
    kc_map_face_point(in, &map, out, &error);
    EXPECT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(out[swap], u_range[0]);
    EXPECT_DOUBLE_EQ(out[1 - swap], v_range[1]);

    const double in_box[4] = {0.0, 0.5, 0.5, 1.0};
    double out_box[4];
    kc_map_face_box(in_box, &map, out_box, &error);
    const double u_pair[2] = {u_range[0], 0.5 * (u_range[0] + u_range[1])};
    const double v_pair[2] = {0.5 * (v_range[0] + v_range[1]), v_range[1]};
    const double* first = swap != 0 ? v_pair : u_pair;
    const double* second = swap != 0 ? u_pair : v_pair;
    EXPECT_DOUBLE_EQ(out_box[0], first[0]);
    EXPECT_DOUBLE_EQ(out_box[1], first[1]);
    EXPECT_DOUBLE_EQ(out_box[2], second[0]);
    EXPECT_DOUBLE_EQ(out_box[3], second[1]);

    int s = -1, ur = -1, vr = -1;
    kc_ask_face_map_orientation(&map, &s, &ur, &vr, &error);
    EXPECT_EQ(s, swap);
    EXPECT_EQ(ur, swap);
    EXPECT_EQ(vr, 0);
  }
}

// An old cylinder of radius 1 and height 5 (part units) over u, v in [0, 1]; the
// kernel's cylinder is twice the size (two kernel units to the part unit).
struct CylinderFaces : Faces {
  explicit CylinderFaces(bool reversed_u) : Faces(22) {
    set_scale(2.0);
    const double box[4] = {0.0, 2.0 * kPi, 0.0, 10.0};
    kernel(zjhost::kernel::cylinder(kOrigin, kX, kY, 2.0, 0.0, 10.0), box);
    zjhost::ev::OldFaceShape shape;
    shape.shape = zjhost::kernel::cylinder(kOrigin, kX, kY, 1.0, 0.0, 5.0);
    shape.su = reversed_u ? -2.0 * kPi : 2.0 * kPi;
    shape.ou = reversed_u ? 2.0 * kPi : 0.0;
    shape.sv = 5.0;
    old(shape, kUnitBox, true);
  }
};

TEST(FaceParamMap, KindOneMapsThroughTheOldFaceWithPeriodicCorrections) {
  CylinderFaces f(false);
  KC_face_param_map map;
  int error = -1;
  kc_init_face_param_map(f.old_face, f.new_face, &map, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(map.kind, 1);
  EXPECT_EQ(map.old_u_periodic, 1);
  EXPECT_DOUBLE_EQ(map.u_period, 2.0 * kPi);
  EXPECT_DOUBLE_EQ(map.v_period, 0.0);

  double out[2];
  const double quarter[2] = {0.25, 0.5};
  kc_map_face_point(quarter, &map, out, &error);
  EXPECT_NEAR(out[0], 0.5 * kPi, 1e-12);
  EXPECT_NEAR(out[1], 5.0, 1e-12);
  // At the seam the closest point answers 0; the old u of 1 stays at the period's end.
  const double seam[2] = {1.0, 0.0};
  kc_map_face_point(seam, &map, out, &error);
  EXPECT_NEAR(out[0], 2.0 * kPi, 1e-12);

  const double box[4] = {0.25, 0.75, 0.0, 1.0};
  double out_box[4];
  kc_map_face_box(box, &map, out_box, &error);
  EXPECT_NEAR(out_box[0], 0.5 * kPi, 1e-12);
  EXPECT_NEAR(out_box[1], 1.5 * kPi, 1e-12);
  EXPECT_NEAR(out_box[3], 10.0, 1e-12);
  // A box past the seam is shifted up by a period.
  const double past[4] = {0.75, 1.25, 0.0, 1.0};
  kc_map_face_box(past, &map, out_box, &error);
  EXPECT_NEAR(out_box[0], 1.5 * kPi, 1e-12);
  EXPECT_NEAR(out_box[1], 2.5 * kPi, 1e-12);

  int swap = -1, ur = -1, vr = -1;
  kc_ask_face_map_orientation(&map, &swap, &ur, &vr, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(swap + ur + vr, 0);
}

TEST(FaceParamMap, ReversedPeriodicBoxPullsItsEndBackOnePeriod) {
  CylinderFaces f(true);
  KC_face_param_map map;
  int error = -1;
  kc_init_face_param_map(f.old_face, f.new_face, &map, &error);
  ASSERT_EQ(error, 0);
  // umin >= umax: the end above the start comes back by one period.
  const double box[4] = {0.5, 0.25, 0.0, 1.0};
  double out_box[4];
  kc_map_face_box(box, &map, out_box, &error);
  EXPECT_NEAR(out_box[0], kPi, 1e-12);
  EXPECT_NEAR(out_box[1], -0.5 * kPi, 1e-12);

  int swap = -1, ur = -1, vr = -1;
  kc_ask_face_map_orientation(&map, &swap, &ur, &vr, &error);
  EXPECT_EQ(ur, 1);
  EXPECT_EQ(vr, 0);
}

TEST(FaceParamMap, KernelErrorsEndTheMapAndTheSearch) {
  CylinderFaces f(false);
  KC_face_param_map map;
  int error = 0;
  zjhost::faults().status("ensupa", 7);
  kc_init_face_param_map(f.old_face, f.new_face, &map, &error);
  EXPECT_EQ(error, 7);
  kc_init_face_param_map(f.old_face, f.new_face, &map, &error);
  ASSERT_EQ(error, 0);
  zjhost::faults().status("clpten", 9);
  double out[2];
  const double in[2] = {0.5, 0.5};
  kc_map_face_point(in, &map, out, &error);
  EXPECT_EQ(error, 9);
}

// A trimmed old plane face (10 x 10) with an inner loop of two edges; the first edge
// carries edge data and its second curve runs across the face's middle.
struct EdgeFaces {
  zjhost::testing::PartBuilder pb;
  EdgeFaces() {
    pb.workPart()
        .entity(22).as("s")
        .entity(71, 22).as("f").link(73665, 536944577, "s")
        .entity(15).as("e1").ints(kEdgeDataCode, {11}).ints(kEdgeDataCode, {12})
        .entity(15).as("e2")
        .entity(15).as("c1")
        .entity(70, 2).as("nf")
        .entity(70, 3).as("far")
        .entity(70, 3).as("near");
    pb.build();
    zjhost::ev::OldFaceShape shape;
    shape.shape.x[0] = 10.0;
    shape.shape.y[1] = 10.0;
    zjhost::ev::set_old_face(tag("f"), shape);
    zjhost::geo::OldEntity face;
    face.untrimmed = 0;
    face.loops = {{1, tag("e2")}, {2, tag("e1")}};
    zjhost::geo::set_old_entity(tag("f"), face);
    zjhost::geo::OldEntity e1;
    e1.second_curve = tag("c1");
    e1.next = tag("e2");
    zjhost::geo::set_old_entity(tag("e1"), e1);
    zjhost::geo::OldEntity e2;
    e2.next = tag("e1");
    zjhost::geo::set_old_entity(tag("e2"), e2);
    zjhost::evc::CurveGeometry c;
    c.start[0] = 0.25;
    c.start[1] = 0.5;
    c.end[0] = 0.75;
    c.end[1] = 0.5;
    zjhost::evc::set_curve(tag("c1"), c);
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, p[3] = {4, 5, 0}, q[3] = {6, 5, 0};
    zjhost::kernel::set_line_edge(tag("far"), a, b);
    zjhost::kernel::set_line_edge(tag("near"), p, q);
    zjhost::kernel::set_face_edges(tag("nf"), {tag("far"), tag("near")});
  }
  tag_t tag(const char* label) const { return pb.tag(label); }
};

TEST(FaceFollowUps, EdgeRecordsMoveToTheNearestNewEdge) {
  EdgeFaces f;
  EXPECT_EQ(kc_move_edge_records(f.tag("f"), f.tag("nf")), 1);
  EXPECT_TRUE(zjhost::testing::simple_ints(f.tag("e1"), kEdgeDataCode).empty());
  EXPECT_EQ(zjhost::testing::simple_ints(f.tag("near"), kEdgeDataCode), (std::vector<int>{11, 12}));
  EXPECT_TRUE(zjhost::testing::simple_ints(f.tag("far"), kEdgeDataCode).empty());
}

TEST(FaceFollowUps, UntrimmedFacesAndOpenLoopsMoveNothingOrEnd) {
  EdgeFaces f;
  zjhost::geo::OldEntity face;
  face.untrimmed = 1;
  face.loops = {{2, f.tag("e1")}};
  zjhost::geo::set_old_entity(f.tag("f"), face);
  EXPECT_EQ(kc_move_edge_records(f.tag("f"), f.tag("nf")), 0);
  EXPECT_EQ(zjhost::testing::simple_ints(f.tag("e1"), kEdgeDataCode).size(), 2u);
  // A loop that never comes back to its first edge still ends.
  face.untrimmed = 0;
  zjhost::geo::set_old_entity(f.tag("f"), face);
  zjhost::geo::OldEntity e2;
  e2.next = f.tag("e2");
  zjhost::geo::set_old_entity(f.tag("e2"), e2);
  EXPECT_EQ(kc_move_edge_records(f.tag("f"), f.tag("nf")), 1);
}

TEST(FaceFollowUps, MapToBodyReorientsCamReferencesAndMovesEdgeRecords) {
  EdgeFaces f;
  set_scale(1.0);
  // The kernel plane runs over the old plane's 10 x 10 with its own unit axes.
  const double box[4] = {0.0, 10.0, 0.0, 10.0};
  const int surface = zjhost::kernel::add_surface(zjhost::kernel::SurfaceShape{});
  zjhost::kernel::set_kernel_tag(f.tag("nf"), zjhost::kernel::add_face(0, surface, box));
  const tag_t old_face = f.tag("f"), new_face = f.tag("nf");
  // A CAM pair of parameter points on the new face: scaled by the old face's 10 x 10.
  tag_t geometry = NULL_TAG;
  const int kind = 2;
  et1800(&kind, &geometry);
  drive_fixture::add_item(geometry, 2, {new_face, {0, 0, 230, 230, 1}, {0.1, 0.2, 0.3, 0.4}});
  int error = -1;
  kc_map_face_to_body(&old_face, &new_face, &error);
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(drive_fixture::read_item(geometry, 2, 1));
  const double want[4] = {1.0, 2.0, 3.0, 4.0};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(drive_fixture::image().get_real(248 + 8 * k), want[k], 1e-9);
  EXPECT_EQ(drive_fixture::image().get_int(456), 1);
  EXPECT_EQ(zjhost::testing::simple_ints(f.tag("near"), kEdgeDataCode).size(), 2u);
}

TEST(FaceFollowUps, MembershipsOfABodyReachItsFacesAndEdges) {
  zjhost::testing::PartBuilder pb;
  pb.workPart().entity(70).as("b").entity(70, 2).as("face").entity(70, 3).as("edge").entity(70).as("owner");
  pb.build();
  const tag_t body = pb.tag("b"), face = pb.tag("face"), edge = pb.tag("edge");
  zjhost::kernel::set_owner(face, body);
  zjhost::kernel::set_owner(edge, body);
  const tag_t group = GROUP_create(1, &body);
  const tag_t set = zjhost::occ::create_reference_set(pb.part(), 0, {body});
  zjhost::views::set_owner(body, pb.tag("owner"));
  kc_spread_body_membership(&body);
  for (tag_t member : {face, edge}) {
    tag_t g = NULL_TAG;
    es6312(&member, &g);
    EXPECT_EQ(g, group);
    EXPECT_EQ(Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(member), std::vector<tag_t>{set});
    EXPECT_EQ(es0152(&member), pb.tag("owner"));
  }
  EXPECT_EQ(zjhost::journal().count("es0039"), 2u);
  EXPECT_EQ(zjhost::kernel::live_lists(), 0);
}

// ---------------------------------------------------------------------------
// The linear map of an old face onto its kernel surface
// ---------------------------------------------------------------------------
KC_linear_param_map build(const Faces& f, int* swap, int* error, int entity_form = 0) {
  KC_linear_param_map map;
  kc_build_linear_param_map(&f.old_face, &f.kernel_surface, &entity_form, &map, swap, error);
  return map;
}

TEST(LinearParamMapBuild, RebuiltFacesSpanTheUnionOfTheirBoxes) {
  Faces f(21, [](zjhost::testing::PartBuilder& pb) { pb.entity(71, 21).as("rebuilt").ints(81280, {43}); });
  f.old_face = f.pb.tag("rebuilt");
  zjhost::geo::OldEntity e;
  const double stored[4] = {0.0, 1.0, 0.0, 1.0}, extent[4] = {-0.5, 1.0, 0.0, 2.0};
  for (int k = 0; k < 4; ++k) {
    e.stored_box[k] = stored[k];
    e.box[k] = extent[k];
  }
  zjhost::geo::set_old_entity(f.old_face, e);
  int swap = -1, error = -1;
  KC_linear_param_map m = build(f, &swap, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(swap, 0);
  EXPECT_DOUBLE_EQ(m.su, 1.0 / 1.5);
  EXPECT_DOUBLE_EQ(m.ou, 0.5 / 1.5);
  EXPECT_DOUBLE_EQ(m.sv, 0.5);
  EXPECT_DOUBLE_EQ(m.ov, 0.0);
  // A box of no width cannot be mapped: the face goes to the placeholder.
  e.box[2] = e.box[3] = e.stored_box[2] = e.stored_box[3] = 0.5;
  zjhost::geo::set_old_entity(f.old_face, e);
  build(f, &swap, &error);
  EXPECT_EQ(error, 999);
}

TEST(LinearParamMapBuild, FittedSurfacesTakeTheBSurfaceMap) {
  Faces f(21);
  zjhost::geo::OldEntity e;
  e.box[0] = -1.0;
  zjhost::geo::set_old_entity(f.old_face, e);
  int swap = -1, error = -1;
  KC_linear_param_map m = build(f, &swap, &error);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(m.su, 0.5);
  EXPECT_DOUBLE_EQ(m.ou, 0.5);
  EXPECT_DOUBLE_EQ(m.sv, 1.0);
}

TEST(LinearParamMapBuild, SampledMapsSwapForConesAndSnapToWholePeriods) {
  {
    // A cone face (old type 17) on a kernel plane: its old u runs along the kernel's v.
    Faces f(17);
    f.kernel(zjhost::kernel::SurfaceShape{}, kUnitBox);
    zjhost::ev::OldFaceShape shape;
    shape.swap = 1;
    shape.su = 3.0;
    shape.ou = 1.0;
    shape.sv = 2.0;
    shape.ov = -1.0;
    f.old(shape, kUnitBox);
    int swap = -1, error = -1;
    KC_linear_param_map m = build(f, &swap, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(swap, 1);
    EXPECT_NEAR(m.su, 3.0, 1e-12);
    EXPECT_NEAR(m.ou, 1.0, 1e-12);
    EXPECT_NEAR(m.sv, 2.0, 1e-12);
    EXPECT_NEAR(m.ov, -1.0, 1e-12);
  }
  {
    // A periodic cylinder face sampled at its seam: the samples move to 12 % and 42 %.
    CylinderFaces f(false);
    zjhost::geo::OldEntity e;
    e.stored_box[0] = -0.1;  // 10 % of the box lies on the seam
    e.stored_box[1] = 0.9;
    zjhost::geo::set_old_entity(f.old_face, e);
    zjhost::journal().watch("e8000");
    int swap = -1, error = -1;
    KC_linear_param_map m = build(f, &swap, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(swap, 0);
    EXPECT_EQ(m.su, 2.0 * kPi);  // snapped exactly
    EXPECT_EQ(m.ou, 0.0);
    EXPECT_NEAR(m.sv, 10.0, 1e-12);
    const auto calls = zjhost::journal().calls_of("e8000");
    ASSERT_EQ(calls.size(), 2u);
    double moved = 0.88 * -0.1 + 0.12 * 0.9;
    const double period = 1.0;
    h002(&moved, &period);
    EXPECT_EQ(calls[0].args[0], zjhost::fmt_arg(moved));
  }
}

TEST(LinearParamMapBuild, ProfilesOfExtrusionsAndTruncatedRevolutions) {
  set_scale(2.0);
  {
    // An extrusion of a line profile 5 long along a vector 2 long.
    Faces f(20, [](zjhost::testing::PartBuilder& pb) { pb.entity(3).as("p"); });
    f.kernel(zjhost::kernel::SurfaceShape{}, kUnitBox);
    zjhost::geo::OldEntity s;
    s.defining = {f.pb.tag("p")};
    s.vector[2] = 2.0;
    zjhost::geo::set_old_entity(f.old_surface, s);
    zjhost::evc::CurveGeometry g;
    g.end[0] = 3.0;
    g.end[1] = 4.0;
    zjhost::evc::set_curve(f.pb.tag("p"), g);
    int swap = -1, error = -1;
    KC_linear_param_map m = build(f, &swap, &error);
    ASSERT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(m.su, 10.0);
    EXPECT_DOUBLE_EQ(m.ou, 0.0);
    EXPECT_DOUBLE_EQ(m.sv, 4.0);
  }
  {
    // A revolution of a truncated arc on a kernel surface of its own kind.
    Faces f(19, [](zjhost::testing::PartBuilder& pb) {
      pb.entity(5).as("p").entity(19).as("truncated").reals(201852096, {0.25, 0.75, 0.0, 1.0}).reals(201857600,
                                                                                                    {1.0, 2.0});
      pb.entity(71, 22).as("tf").link(73665, 536944577, "truncated");
    });
    f.old_face = f.pb.tag("tf");
    f.old_surface = f.pb.tag("truncated");
    f.kernel(zjhost::kernel::SurfaceShape{}, kUnitBox);
    zjhost::geo::OldEntity s;
    s.defining = {f.pb.tag("p")};
    zjhost::geo::set_old_entity(f.old_surface, s);
    int swap = -1, error = -1;
    KC_linear_param_map m = build(f, &swap, &error);
    ASSERT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(m.su, 2.0);
    EXPECT_DOUBLE_EQ(m.ou, 0.5);
    EXPECT_DOUBLE_EQ(m.sv, 1.0);
    EXPECT_DOUBLE_EQ(m.ov, 0.0);
  }
}

TEST(LinearParamMapBuild, KernelErrorsOfTheSamplingComeBack) {
  CylinderFaces f(false);
  zjhost::faults().status("enpaps", 13);
  int swap = -1, error = -1;
  build(f, &swap, &error);
  EXPECT_EQ(error, 13);
  EXPECT_EQ(swap, 0);
}

}  // namespace
