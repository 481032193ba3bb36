// The shipped old FEM parts in the text form: an ANSYS part of revision 15 in the old
// "Stif" numbering (tests/fixtures/fem-ansys-v15.json) and a part of revision 3 whose
// solver has no built-in tables (tests/fixtures/fem-moldflow-v03.json), and one of the
// same solver with its QBX data beside it (fem-moldflow-qbx-v03.json). Run with
// VARNEL_WRITE_FIXTURES=<folder> to write them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fem_fixture.h"
#include "zjhost/fem.h"
#include "zjhost/kernel.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using femtest::Element;
using femtest::FemPart;
namespace vf = varnel::fem;

constexpr int kCodeProperty = 1208683783;
constexpr int kCodePropertyType = 199808;
constexpr int kCodeElementReals = 201592160;
constexpr int kCodeOldTypeNames = 593062;
constexpr int kCodeLoadTypes = 3416774;
constexpr int kCodeNodeData = 920642;

// Revision 15, ANSYS: element types "Stif42" and "Stif45" with property records of the
// same names, the usage list naming both, an element of each type (the first with one
// real value) and a property set of the second.
tag_t make_ansys_part() {
  std::vector<Element> tail;
  for (int i = 3; i <= 8; ++i) tail.push_back(Element::Int(0));
  for (int u : {2, 1, 2}) tail.push_back(Element::Int(u));
  while (tail.size() < 17) tail.push_back(Element::Int(0));
  FemPart fem("ANSYS   ", {}, tail);
  fem.b.version(15).fileName("bracket_ansys.prt");
  revins = 15;
  const std::vector<std::string> names = {"Stif42      ", "Stif45      "};
  for (std::size_t r = 1; r <= names.size(); ++r) {
    std::vector<Element> et{Element::Chars(names[r - 1])};
    for (int i = 2; i <= 6; ++i) et.push_back(Element::Int(0));
    for (int i = 7; i <= 13; ++i) et.push_back(Element::Int(i == 7 ? (r == 1 ? 7 : 17) : 0));
    fem.b.record(vf::kCodeElementType, et);
  }
  for (std::size_t r = 1; r <= names.size(); ++r) {
    std::vector<Element> p{Element::Int(0), Element::Chars(names[r - 1])};
    for (int i = 3; i <= 10; ++i) p.push_back(Element::Int(0));
    p.push_back(Element::Int(static_cast<int>(1000 + r)));
    fem.b.record(kCodeProperty, p);
    fem.b.ints(kCodePropertyType, {static_cast<int>(r), static_cast<int>(r)});
  }
  const tag_t n1 = fem.node(0, 0, 0), n2 = fem.node(10, 0, 0), n3 = fem.node(10, 10, 0), n4 = fem.node(0, 10, 0);
  fem.element(7, {n1, n2, n3, n4}, 1);
  fem.b.reals(kCodeElementReals, {2.5});
  fem.element(17, {n1, n2, n3, n4}, 2);
  fem.b.entity(33, 2).as("solid_form");
  const tag_t part = fem.build();
  zjhost::fem::set_legacy_data(part, 1);
  return part;
}

// Revision 3, a solver of no built-in tables: the oldest FEM form (an old element-type
// name, a load set, a load type) with a force on a node.
tag_t make_moldflow_part() {
  FemPart fem("Moldflow");
  fem.b.version(3).fileName("bracket_moldflow.prt");
  revins = 3;
  fem.b.record(kCodeOldTypeNames, {Element::Chars("Tri3        ")});
  fem.b.record(vf::kCodeOldLoadSet, {Element::Int(1), Element::Int(12), Element::Real(1.0), Element::Real(1.0),
                                     Element::Real(1.0), Element::Real(0.5), Element::Real(0.5), Element::Real(0.5),
                                     Element::Real(2.0)});
  fem.b.record(kCodeLoadTypes, {Element::Chars("Force               "), Element::Int(0), Element::Int(0),
                                Element::Int(0), Element::Int(0), Element::Int(0), Element::Int(1)});
  fem.b.entity(femtest::kTypeNode).as("node").display(1, 1);
  fem.b.record(kCodeNodeData, {Element::Int(1), Element::Int(0), Element::Real(4.0), Element::Real(5.0),
                               Element::Real(6.0)});
  fem.b.entity(31, 1).display(1, 1);
  std::vector<Element> load{Element::Tag(fem.b.tag("node"))};
  for (int i = 0; i < 4; ++i) load.push_back(Element::Int(i == 0 ? 1 : 0));
  load.push_back(Element::Real(250.0));
  for (int i = 0; i < 3; ++i) load.push_back(Element::Int(0));
  for (double d : {0.0, -1.0, 0.0}) load.push_back(Element::Real(d));
  fem.b.record(vf::kCodeOldLoad, load);
  const tag_t part = fem.build();
  zjhost::fem::set_legacy_data(part, 1);
  return part;
}

// Revision 3, the same solver with its QBX data beside the part (tests/fixtures/
// fem-moldflow-qbx-v03.qbx, fem_qbx_file_test.cpp): an old element-type name the file
// names and one it does not, a load set, a load type, and a nodal temperature on a
// point at the unit parameters (0.25, 0.5) of a solid face on a plane.
tag_t make_moldflow_qbx_part() {
  FemPart fem("Moldflow");
  fem.b.version(3).fileName("cover_moldflow.prt");
  revins = 3;
  fem.b.record(kCodeOldTypeNames, {Element::Chars("Tri3        ")});
  fem.b.record(kCodeOldTypeNames, {Element::Chars("Beam        ")});
  fem.b.record(vf::kCodeOldLoadSet, {Element::Int(1), Element::Int(12), Element::Real(1.0), Element::Real(1.0),
                                     Element::Real(1.0), Element::Real(0.5), Element::Real(0.5), Element::Real(0.5),
                                     Element::Real(2.0)});
  fem.b.record(kCodeLoadTypes, {Element::Chars("Face Temperature    "), Element::Int(0), Element::Int(0),
                                Element::Int(0), Element::Int(0), Element::Int(0), Element::Int(1)});
  fem.b.entity(70, 2).as("face");
  fem.b.entity(vf::kTypeGeometryPoint).as("point");
  fem.b.record(vf::kCodePointReference, {Element::Tag(fem.b.tag("face"))});
  std::vector<Element> data(11, Element::Real(0.0));
  for (double d : {0.25, 0.5, 0.0}) data.push_back(Element::Real(d));
  fem.b.record(vf::kCodePointData, data);
  fem.b.entity(31, 5).display(1, 1);
  std::vector<Element> load{Element::Tag(fem.b.tag("point"))};
  for (int i = 0; i < 4; ++i) load.push_back(Element::Int(i == 0 ? 1 : 0));
  load.push_back(Element::Real(250.0));
  for (int i = 0; i < 3; ++i) load.push_back(Element::Int(0));
  for (int i = 0; i < 3; ++i) load.push_back(Element::Real(0.0));
  fem.b.record(vf::kCodeOldLoad, load);
  const tag_t part = fem.build();
  const double box[4] = {0.0, 2.0, 0.0, 4.0};
  zjhost::kernel::set_kernel_tag(
      fem.b.tag("face"), zjhost::kernel::add_face(0, zjhost::kernel::add_surface(zjhost::kernel::SurfaceShape{}), box));
  zjhost::fem::set_legacy_data(part, 1);
  return part;
}

struct Shipped {
  const char* file;
  tag_t (*make)();
};
const Shipped kShipped[] = {{"fem-ansys-v15.json", make_ansys_part},
                            {"fem-moldflow-v03.json", make_moldflow_part},
                            {"fem-moldflow-qbx-v03.json", make_moldflow_qbx_part}};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FemFixtures, WriteShippedFixtures) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  for (const Shipped& s : kShipped) {
    zjhost::testing::reset();
    std::ofstream(std::string(folder) + "/" + s.file) << zjhost::text_form::write(s.make());
  }
}

TEST(FemFixtures, TheShippedPartsAreTheBuiltOnesAndComeBackWhole) {
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    zjhost::testing::reset();
    const std::string text = slurp(std::string(VARNEL_FIXTURES) + "/" + s.file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(zjhost::text_form::write(s.make()), text);
    zjhost::testing::reset();
    EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
  }
}

}  // namespace
