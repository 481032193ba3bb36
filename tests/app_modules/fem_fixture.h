// Old FEM data for tests: a work part with a FEM master of a solver, nodes with
// coordinates, elements with their node lists and shape codes, and loads.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "app_modules/fem_legacy.h"
#include "zjhost/fem.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace femtest {

namespace vf = varnel::fem;
using zjhost::rm::Element;
using V = std::array<double, 3>;

constexpr int kTypeNode = 32;
constexpr int kTypeElement = 30;
constexpr int kTypeMaster = 34;

class FemPart {
 public:
  // The master's element-type records carry the shape codes given (record t: shape t-th).
  // `solver_tail`: items of the solver record from item 3 on.
  explicit FemPart(const std::string& solver = "Nastran ", const std::vector<int>& element_type_shapes = {},
                   std::vector<Element> solver_tail = {}) {
    b.workPart();
    std::vector<Element> solver_record{Element::Int(0), Element::Chars(solver)};
    solver_record.insert(solver_record.end(), solver_tail.begin(), solver_tail.end());
    b.entity(kTypeMaster).as("master").record(vf::kCodeSolverName, solver_record);
    for (int shape : element_type_shapes) {
      std::vector<Element> r{Element::Chars("Type")};
      for (int i = 2; i <= 6; ++i) r.push_back(Element::Int(0));
      r.push_back(Element::Int(shape));
      for (int i = 8; i <= 13; ++i) r.push_back(Element::Int(0));
      b.record(vf::kCodeElementType, r);
    }
  }
  // A node at (x, y, z).
  tag_t node(double x, double y, double z) {
    b.entity(kTypeNode);
    tag_t t = b.last();
    zjhost::fem::set_node_coordinates(t, x, y, z);
    return t;
  }
  // An element of the element type (its subtype) with a shape code and its nodes.
  tag_t element(int shape_code, const std::vector<tag_t>& nodes, int element_type = 0) {
    b.entity(kTypeElement, element_type);
    std::vector<Element> list;
    for (tag_t n : nodes) list.push_back(Element::Tag(n));
    if (!list.empty()) b.record(vf::kCodeElementNodes, list);
    b.record(vf::kCodeElementLink, {Element::Tag(NULL_TAG), Element::Int(0), Element::Int(shape_code)});
    return b.last();
  }
  // An element with nodes at the coordinates.
  tag_t element_at(int shape_code, const std::vector<V>& points, int element_type = 0) {
    std::vector<tag_t> nodes;
    for (const V& p : points) nodes.push_back(node(p[0], p[1], p[2]));
    return element(shape_code, nodes, element_type);
  }
  tag_t build() {
    tag_t part = b.build();
    zjhost::block("femcom")->set_tag(vf::kFemcomMaster, b.tag("master"));
    return part;
  }
  tag_t master() const { return b.tag("master"); }
  zjhost::testing::PartBuilder b;
};

inline V vec(const double* d) { return {d[0], d[1], d[2]}; }

}  // namespace femtest
