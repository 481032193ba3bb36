// Application position and direction of GFEM loads: element centroids by shape
// weights, face and edge centroids with normals and directions, geometry points on
// edges and faces, and the direction rules by load type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fem_fixture.h"
#include "zjhost/kernel.h"
#include "zjhost/testing/reset.h"

namespace {

using femtest::Element;
using femtest::FemPart;
using femtest::V;
namespace vf = varnel::fem;

// Places elements and loads in small parts, asks the FEM functions for centroids, normals,
// positions and directions, and compares them component by component within 1e-12. The element
// tests come first because the load results build on the same geometry: a face load sits at the
// face centroid and points along the face normal times its value. Loads name their nodes, elements
// or geometry points by tag, so those are added before the loads, and the part is built before
// anything is evaluated. Edges and faces of the kernel are registered separately under fixed tags
// that the geometry points refer to.
void expect_near(const V& got, const V& want, const std::string& what) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " component " << i;
}

// Unit-square corners and unit-cube corners in the standard node order.
const std::vector<V> kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
// Node k + 4 lies directly above node k, so the first four nodes are the face at z = 0 and the
// last four the face at z = 1.
const std::vector<V> kCube = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The first list is taken by value, so the shared corner constants stay unchanged when mid-side
// nodes are appended.
std::vector<V> with(std::vector<V> a, const std::vector<V>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// The mid-points of the edges of the cube in the standard mid-side order.
std::vector<V> cube_mids() {
  // Four edges of the bottom face, four of the top face, then the four uprights. The centroid code
  // receives the nodes by position, so this order must match the one it expects for shape code 24.
  const int pairs[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::vector<V> mids;
  for (const auto& p : pairs) {
    const V& a = kCube[static_cast<std::size_t>(p[0])];
    const V& b = kCube[static_cast<std::size_t>(p[1])];
    mids.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
  }
  return mids;
}

TEST(FemElementCentroid, WeightsOfEachShape) {
  struct Case {
    const char* what;
    int shape_code;
    std::vector<V> nodes;
    V centroid;
  };
  // For the full 8-node quadrilateral a mid-side node weighs 1/2 and a corner -1/4. With the first
  // mid-side node at y = -1, the corners give y = -4/4 and the mid-side nodes (-1 + 1 + 2 + 1)/2 =
  // 1.5, together 0.5. The 20-node cube and the 10-node tetrahedron have their mid-side nodes
  // exactly in the middle of the edges, so their centroids equal those of the corners alone.
  const std::vector<Case> cases = {
      {"4-node quadrilateral", 7, kSquare, {1, 1, 0}},
      {"8-node quadrilateral without mid-side nodes", 15, kSquare, {1, 1, 0}},
      // A mid-side node off its edge's middle moves the centroid by half its offset.
      {"8-node quadrilateral", 15, with(kSquare, {{1, -1, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}), {1, 0.5, 0}},
      // One mid-side node (first edge): its corners give up its half weight, the others keep 1/4.
      {"5-node quadrilateral", 9, with(kSquare, {{1, -1, 0}}), {1, 0.5, 0}},
      {"3-node triangle", 5, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {1, 1, 0}},
      {"6-node triangle", 10, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {1.5, 0, 0}, {1.5, 1.5, 0}, {0, 1.5, 0}}, {1, 1, 0}},
      {"6-node triangle, mid-side moved", 10,
       {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {1.5, -1.5, 0}, {1.5, 1.5, 0}, {0, 1.5, 0}}, {1, 0, 0}},
      {"8-node hexahedron", 17, kCube, {0.5, 0.5, 0.5}},
      {"20-node hexahedron", 24, with(kCube, cube_mids()), {0.5, 0.5, 0.5}},
      {"4-node tetrahedron", 8, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}}, {1, 1, 1}},
      {"10-node tetrahedron", 34,
       {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}},
       {1, 1, 1}},
      {"6-node wedge", 13, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 2}, {3, 0, 2}, {0, 3, 2}}, {1, 1, 1}},
      {"2-node line", 2, {{0, 0, 0}, {4, 2, 0}}, {2, 1, 0}},
      {"3-node line: every node", 3, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {1, 1, 0}},
      {"point", 1, {{5, 6, 7}}, {5, 6, 7}},
      {"unknown shape: the mean", 0, {{0, 0, 0}, {2, 4, 6}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    FemPart fem;
    tag_t element = fem.element_at(c.shape_code, c.nodes);
    fem.build();
    std::vector<double> xyz;
    // The function takes one flat array of x, y, z triples, with the number of nodes passed
    // separately.
    for (const V& p : c.nodes) xyz.insert(xyz.end(), p.begin(), p.end());
    int n = static_cast<int>(c.nodes.size());
    // No case expects (9, 9, 9), so an output that is never written fails the comparison.
    V got{9, 9, 9};
    FEM_element_centroid(&element, &n, xyz.data(), got.data());
    expect_near(got, c.centroid, c.what);
  }
}

TEST(FemElementFace, CentroidAndNormalFollowTheSolverAndPointOutOfSolids) {
  struct Case {
    // Solver names are eight characters long, filled up with blanks.
    const char* solver;
    int shape_code;
    int face;
    V centroid, normal;
    int status;
  };
  // For the quadrilateral the normal follows the node order, so the solver's convention can
  // reverse it. For the cube it points away from the body: face 1 at z = 0 gives -z, face 2 at z =
  // 1 gives +z and face 4 at x = 1 gives +x. A cube has six faces, so face 7 reports status 1.
  const std::vector<Case> cases = {
      {"Nastran ", 7, 1, {1, 1, 0}, {0, 0, 1}, 0},
      {"ANSYS   ", 7, 1, {1, 1, 0}, {0, 0, -1}, 0},   // ANSYS takes (b x a)
      {"Nastran ", 7, -1, {1, 1, 0}, {0, 0, 1}, 0},  // the number's absolute value
      {"Nastran ", 17, 1, {0.5, 0.5, 0}, {0, 0, -1}, 0},
      {"ANSYS   ", 17, 1, {0.5, 0.5, 0}, {0, 0, -1}, 0},  // solids: outward either way
      {"Nastran ", 17, 2, {0.5, 0.5, 1}, {0, 0, 1}, 0},
      {"Nastran ", 17, 4, {1, 0.5, 0.5}, {1, 0, 0}, 0},
      {"Nastran ", 17, 7, {0, 0, 0}, {0, 0, 0}, 1},  // no such face
  };
  for (const Case& c : cases) {
    zjhost::testing::reset();
    FemPart fem(c.solver);
    tag_t element = fem.element_at(c.shape_code, c.shape_code == 7 ? kSquare : kCube);
    fem.build();
    V centroid{}, normal{};
    // -1 is not a status any case expects, so the function has to set it on success as well as on
    // failure.
    int status = -1;
    FEM_element_face_centroid(&element, &c.face, centroid.data(), normal.data(), &status);
    std::string what = std::string(c.solver) + " shape " + std::to_string(c.shape_code) + " face " + std::to_string(c.face);
    EXPECT_EQ(status, c.status) << what;
    expect_near(centroid, c.centroid, what);
    expect_near(normal, c.normal, what);
  }
}

TEST(FemElementEdge, DirectionLiesInTheFaceTowardsItsCentroid) {
  // Element type 1 is a 4-node quadrilateral; element type 2 a 3-node line.
  FemPart fem("Nastran ", {7, 3});
  tag_t quad = fem.element_at(0, kSquare, 1);  // its own shape code is unknown: the type's counts
  // The third node lies far away at (9, 9, 9), so taking it into the mean would move the centroid
  // visibly from (1, 0, 0). The element centroid of a 3-node line, by contrast, does use all three
  // nodes.
  tag_t line = fem.element_at(3, {{0, 0, 0}, {2, 0, 0}, {9, 9, 9}}, 2);
  fem.build();
  // The load type goes in by address, like the edge number; 6 is the edge pressure type of this
  // solver.
  const int pressure = 6;
  struct Case {
    tag_t element;
    int edge;
    V centroid, direction;
    int status;
  };
  // Edge 1 runs from (0, 0, 0) to (2, 0, 0), so its middle is (1, 0, 0), and the way from there to
  // the face centroid (1, 1, 0) is (0, 1, 0). The sign of the edge number is ignored, so -3 means
  // edge 3.
  const std::vector<Case> cases = {
      {quad, 1, {1, 0, 0}, {0, 1, 0}, 0},
      {quad, 2, {2, 1, 0}, {-1, 0, 0}, 0},
      {quad, -3, {1, 2, 0}, {0, -1, 0}, 0},
      {quad, 5, {0, 0, 0}, {0, 0, 0}, 1},
      // Lines: the first two of three nodes, direction (0, 0, 1), whatever the edge number.
      {line, 7, {1, 0, 0}, {0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    V centroid{}, direction{};
    int status = -1;
    FEM_element_edge_centroid(&c.element, &c.edge, &pressure, centroid.data(), direction.data(), &status);
    std::string what = "edge " + std::to_string(c.edge);
    EXPECT_EQ(status, c.status) << what;
    expect_near(centroid, c.centroid, what);
    expect_near(direction, c.direction, what);
  }
}

// A load of the load type (its subtype) with its lists and values.
struct Load {
  int type;
  // May also hold geometry point tags, since a load refers to those through the same list.
  std::vector<tag_t> nodes;
  std::vector<tag_t> elements;
  std::vector<int> face;
  // The value comes first and the three components after it: {2, 1, 2, 3} is the value 2 with the
  // vector (1, 2, 3).
  std::vector<double> vectors;
  // The single value of loads that carry no vector, such as pressures and temperatures.
  std::vector<double> reals;
};

// Writes one record per node or element, in list order, and no record at all for an empty list,
// which is how the cases without nodes, elements or values come about. The returned tag is
// available before the part is built again.
tag_t add_load(FemPart& fem, const Load& l) {
  fem.b.entity(vf::kTypeOldLoad, l.type);
  for (tag_t n : l.nodes) fem.b.record(vf::kCodeLoadNodes, {Element::Tag(n)});
  for (tag_t e : l.elements) fem.b.record(vf::kCodeLoadElements, {Element::Tag(e)});
  if (!l.face.empty()) fem.b.simpleInts(vf::kCodeLoadFaceNumber, l.face);
  if (!l.vectors.empty()) fem.b.reals(vf::kCodeLoadVectors, l.vectors);
  if (!l.reals.empty()) fem.b.simpleReals(vf::kCodeLoadReals, l.reals);
  return fem.b.last();
}

// Nastran load types: 1 force, 3 displacement, 5 nodal temperature, 6 edge
// pressure, 7 face pressure, 25 element heat generation.
TEST(FemLoadPosition, ByApplicationKind) {
  FemPart fem("Nastran ", {7});
  tag_t n1 = fem.node(4, 5, 6);
  tag_t hex = fem.element_at(17, kCube);
  tag_t quad = fem.element_at(7, kSquare, 1);
  struct Case {
    const char* what;
    Load load;
    V position;
  };
  // A face that the element lacks falls back to the element centroid, while a load with no list to
  // go by gives the origin. As `got` starts at (9, 9, 9), the origin must really be written.
  std::vector<Case> cases = {
      {"node load: its first node", {1, {n1}, {}, {}, {}, {}}, {4, 5, 6}},
      {"element load: the element centroid", {25, {}, {hex}, {}, {}, {}}, {0.5, 0.5, 0.5}},
      {"face load: the face centroid", {7, {}, {hex}, {2}, {}, {}}, {0.5, 0.5, 1}},
      {"face load on a face the element lacks: the element centroid", {7, {}, {hex}, {9}, {}, {}}, {0.5, 0.5, 0.5}},
      {"edge load: the edge centroid", {6, {}, {quad}, {2}, {}, {}}, {2, 1, 0}},
      {"element load without elements", {25, {}, {}, {}, {}, {}}, {0, 0, 0}},
      {"node load without nodes", {1, {}, {}, {}, {}, {}}, {0, 0, 0}},
  };
  std::vector<tag_t> loads;
  // All loads are added before the single build, in case order, so `loads[i]` belongs to
  // `cases[i]`.
  for (const Case& c : cases) loads.push_back(add_load(fem, c.load));
  fem.build();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    V got{9, 9, 9};
    FEM_load_position(&loads[i], got.data());
    expect_near(got, cases[i].position, cases[i].what);
  }
}

TEST(FemLoadDirection, ByModeAndValuePosition) {
  FemPart fem("Nastran ", {7});
  tag_t n1 = fem.node(0, 0, 0);
  tag_t hex = fem.element_at(17, kCube);
  tag_t quad = fem.element_at(7, kSquare, 1);
  struct Case {
    const char* what;
    Load load;
    V direction;
  };
  // A direction that comes out as zero is replaced by the default (1, 0, 0): force 0 times (1, 2,
  // 3) ends there. Displacements are exempt, because zero components are a valid answer for them,
  // and their leading 5 does not scale the vector. Face pressure 2 on the top of the cube gives 2
  // * (0, 0, 1), and edge pressure 3 on the first edge gives 3 * (0, 1, 0).
  std::vector<Case> cases = {
      {"force: value times the vector", {1, {n1}, {}, {}, {2, 1, 2, 3}, {}}, {2, 4, 6}},
      {"force of value 0: the zero test", {1, {n1}, {}, {}, {0, 1, 2, 3}, {}}, {1, 0, 0}},
      {"force without its vector group", {1, {n1}, {}, {}, {}, {}}, {1, 0, 0}},
      {"displacement: the components, unscaled", {3, {n1}, {}, {}, {5, 0, 1, 0}, {}}, {0, 1, 0}},
      {"displacement of zero components stays zero", {3, {n1}, {}, {}, {5, 0, 0, 0}, {}}, {0, 0, 0}},
      {"temperature: (value, 0, 0)", {5, {n1}, {}, {}, {}, {3.5}}, {3.5, 0, 0}},
      {"temperature 0: the zero test", {5, {n1}, {}, {}, {}, {0}}, {1, 0, 0}},
      {"face pressure: the outward face normal times the value", {7, {}, {hex}, {2}, {}, {2}}, {0, 0, 2}},
      {"face pressure on a face the element lacks", {7, {}, {hex}, {9}, {}, {2}}, {1, 0, 0}},
      {"face pressure without elements", {7, {}, {}, {1}, {}, {2}}, {1, 0, 0}},
      {"edge pressure: in the face, towards its centroid", {6, {}, {quad}, {1}, {}, {3}}, {0, 3, 0}},
      {"load type beyond the table", {40, {n1}, {}, {}, {2, 1, 2, 3}, {}}, {1, 0, 0}},
  };
  std::vector<tag_t> loads;
  for (const Case& c : cases) loads.push_back(add_load(fem, c.load));
  fem.build();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    V got{9, 9, 9};
    FEM_load_direction(&loads[i], got.data());
    expect_near(got, cases[i].direction, cases[i].what);
  }
}

TEST(FemLoadDirection, SolverWithoutBuiltInTablesKeepsTheDefault) {
  FemPart fem("Moldflow");
  tag_t n1 = fem.node(1, 2, 3);
  // With a known force type this would give 2 * (0, 5, 0) = (0, 10, 0). The default direction
  // shows that the values were not read, while the position still comes from the node.
  tag_t load = add_load(fem, {1, {n1}, {}, {}, {2, 0, 5, 0}, {}});
  fem.build();
  V direction{}, position{};
  FEM_load_direction(&load, direction.data());
  FEM_load_position(&load, position.data());
  expect_near(direction, {1, 0, 0}, "direction");
  expect_near(position, {1, 2, 3}, "position");
}

// Geometry points: type-81 entities referring to an edge or a face, with their
// stored data from item 12 of record 1526978.
TEST(FemLoadGeometryPoint, PositionAndEdgeTangent) {
  FemPart fem("Nastran ");
  // These tags belong to no entity of the part; they gain a meaning when the kernel curves are
  // registered under them below.
  constexpr tag_t kEdge = 9001, kCircle = 9002;
  fem.b.entity(vf::kTypeGeometryPoint).as("on_edge");
  fem.b.record(vf::kCodePointReference, {Element::Tag(kEdge)});
  // Eleven filling items put the three doubles at items 12 to 14. The position reads them as
  // coordinates, while the edge direction uses only the first, as a parameter from 0 to 1.
  std::vector<Element> data(11, Element::Real(0.0));
  for (double d : {0.25, 7.0, 8.0}) data.push_back(Element::Real(d));
  fem.b.record(vf::kCodePointData, data);
  fem.b.entity(vf::kTypeGeometryPoint).as("on_circle");
  fem.b.record(vf::kCodePointReference, {Element::Tag(kCircle)});
  fem.b.record(vf::kCodePointData, data);
  fem.build();
  const double a[3] = {0, 0, 0}, b[3] = {0, 4, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  zjhost::kernel::set_line_edge(kEdge, a, b);
  zjhost::kernel::set_arc_edge(kCircle, a, x, y, 2.0, 0.0, 2.0 * M_PI);

  tag_t on_edge = fem.b.tag("on_edge"), on_circle = fem.b.tag("on_circle");
  tag_t edge_load = add_load(fem, {6, {on_edge}, {}, {}, {}, {3}});
  tag_t circle_load = add_load(fem, {6, {on_circle}, {}, {}, {}, {1}});
  // The loads were added after the first build, which was needed to obtain the tags of the points
  // they refer to, so the part is built again.
  fem.b.build();

  V position{};
  FEM_load_position(&edge_load, position.data());
  expect_near(position, {0.25, 7, 8}, "position: the stored three doubles");

  // The parameter 0.25 over the edge's bounds (0, 4) is 1; the tangent (0, 1, 0) times 3.
  zjhost::journal().watch("pxpopc");
  // The watch starts after the position call, so the journal holds only the evaluations made for
  // directions.
  V direction{};
  FEM_load_direction(&edge_load, direction.data());
  expect_near(direction, {0, 3, 0}, "edge load on a geometry point");
  ASSERT_EQ(zjhost::journal().calls_of("pxpopc").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("pxpopc")[0].args[1], "&1");

  // A closed edge is evaluated at parameter 0: the circle's tangent there is (0, 2, 0).
  FEM_load_direction(&circle_load, direction.data());
  // The tangent of length 2 is reduced to unit length before it is multiplied by the load's value
  // 1.
  expect_near(direction, {0, 1, 0}, "edge load on a closed edge");
  // The stored 0.25 would have given a quarter turn here; the argument 0 shows that it is ignored
  // on a closed edge.
  EXPECT_EQ(zjhost::journal().calls_of("pxpopc")[1].args[1], "&0");
}

TEST(FemLoadGeometryPoint, FaceLoadTakesTheNegatedFaceNormal) {
  FemPart fem("Nastran ");
  constexpr tag_t kFace = 9003;
  fem.b.entity(vf::kTypeGeometryPoint).as("on_face");
  fem.b.record(vf::kCodePointReference, {Element::Tag(kFace)});
  std::vector<Element> data(11, Element::Real(0.0));
  for (double d : {0.5, 0.5, 0.0}) data.push_back(Element::Real(d));
  fem.b.record(vf::kCodePointData, data);
  fem.build();
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  // The axes x and y span the plane, so its normal is (0, 0, 1) at every point; negated and
  // multiplied by 4 it gives (0, 0, -4). The normal of an element face is used without this change
  // of sign.
  zjhost::kernel::set_plane_face(kFace, o, x, y);
  tag_t load = add_load(fem, {7, {fem.b.tag("on_face")}, {}, {}, {}, {4}});
  fem.b.build();
  V direction{};
  FEM_load_direction(&load, direction.data());
  expect_near(direction, {0, 0, -4}, "face load on a geometry point");
}

// A face that stands for a kernel face (as a solid face read from the text form) is
// evaluated on that face's surface, at the unit parameters mapped into its box: a
// quarter of a half-turn box is the angle pi/4 on the cylinder.
TEST(FemLoadGeometryPoint, FaceLoadOnAKernelFaceMapsTheUnitParametersIntoItsBox) {
  FemPart fem("Nastran ");
  constexpr tag_t kFace = 9004;
  fem.b.entity(vf::kTypeGeometryPoint).as("on_face");
  fem.b.record(vf::kCodePointReference, {Element::Tag(kFace)});
  std::vector<Element> data(11, Element::Real(0.0));
  for (double d : {0.25, 0.5, 0.0}) data.push_back(Element::Real(d));
  fem.b.record(vf::kCodePointData, data);
  fem.build();
  // The box lists the bounds of u, then those of v. The stored 0.25 and 0.5 become u = 0.25 * pi
  // and v = 0.5.
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, box[4] = {0.0, M_PI, 0.0, 1.0};
  // Ties the tag that the point refers to with a kernel face on a cylinder of radius 1, which
  // makes the evaluation go through the surface and the box.
  zjhost::kernel::set_kernel_tag(
      kFace, zjhost::kernel::add_face(0, zjhost::kernel::add_surface(zjhost::kernel::cylinder(o, x, y, 1.0, 0.0, 1.0)), box));
  tag_t load = add_load(fem, {7, {fem.b.tag("on_face")}, {}, {}, {}, {4}});
  fem.b.build();
  V direction{};
  FEM_load_direction(&load, direction.data());
  // At pi/4 the outward normal is (0.7071, 0.7071, 0); negated and multiplied by 4, x and y each
  // come to about -2.828.
  const double r = 4.0 * std::sqrt(0.5);
  expect_near(direction, {-r, -r, 0}, "face load on a kernel face");
}

}  // namespace
