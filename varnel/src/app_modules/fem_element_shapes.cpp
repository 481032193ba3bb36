// Element shapes of the old FEM module as the load geometry reads them: per shape
// code its geometric kind and family, its node template (corners first, then the
// mid-side positions in the standard order, 0 where the shape has no mid-side
// node), its face and edge templates and its centroid weights.
#include <array>
#include <utility>
#include <vector>

#include "app_modules/fem_legacy.h"

namespace varnel::fem {
namespace {

using Pair = std::pair<int, int>;

// The standard node order of a kind: corner count, mid-side nodes as corner pairs,
// faces as corner cycles.
struct Layout {
  int corners;
  std::vector<Pair> mids;
  std::vector<std::vector<int>> faces;
};

const Layout& layout(ShapeKind kind) {
  static const Layout point{1, {}, {}};
  static const Layout line{2, {}, {}};
  static const Layout tri{3, {{1, 2}, {2, 3}, {3, 1}}, {{1, 2, 3}}};
  static const Layout quad{4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {{1, 2, 3, 4}}};
  static const Layout tet{4,
                          {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}},
                          {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {1, 4, 3}}};
  static const Layout pyramid{5,
                              {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 5}},
                              {{1, 4, 3, 2}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}}};
  static const Layout wedge{
      6,
      {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 5}, {3, 6}, {4, 5}, {5, 6}, {6, 4}},
      {{1, 3, 2}, {4, 5, 6}, {1, 2, 5, 4}, {2, 3, 6, 5}, {3, 1, 4, 6}}};
  static const Layout hex{
      8,
      {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}},
      {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}}};
  switch (kind) {
    case ShapeKind::Point: return point;
    case ShapeKind::Line: return line;
    case ShapeKind::Tri3:
    case ShapeKind::Tri6: return tri;
    case ShapeKind::Quad: return quad;
    case ShapeKind::Tet: return tet;
    case ShapeKind::Pyramid: return pyramid;
    case ShapeKind::Wedge: return wedge;
    case ShapeKind::Hex: return hex;
    case ShapeKind::None: break;
  }
  static const Layout none{0, {}, {}};
  return none;
}

// Template position of the mid-side node between corners a and b (0 when none).
int mid_position(const Layout& l, int a, int b) {
  for (std::size_t m = 0; m < l.mids.size(); ++m)
    if ((l.mids[m].first == a && l.mids[m].second == b) || (l.mids[m].first == b && l.mids[m].second == a))
      return l.corners + static_cast<int>(m) + 1;
  return 0;
}

// Corner and mid-side weights of the kinds whose corners lose half the weights of
// their adjacent mid-side nodes.
struct Weights {
  double corner;
  double mid;
};

Shape make(ShapeKind kind, int family, int present_mids) {
  Shape s;
  s.kind = kind;
  s.family = family;
  const Layout& l = layout(kind);
  bool with_mids = kind != ShapeKind::Tri3 && kind != ShapeKind::Line && kind != ShapeKind::Point;
  int positions = l.corners + (with_mids ? static_cast<int>(l.mids.size()) : 0);
  s.nodes.assign(static_cast<std::size_t>(positions), 0);
  int next = 1;
  for (int c = 0; c < l.corners; ++c) s.nodes[static_cast<std::size_t>(c)] = next++;
  for (int m = 0; with_mids && m < static_cast<int>(l.mids.size()); ++m)
    if (m < present_mids) s.nodes[static_cast<std::size_t>(l.corners + m)] = next++;

  // Faces: the corner cycle with the mid-side positions between consecutive corners.
  int number = 1;
  for (const auto& cycle : l.faces) {
    std::vector<int> face{number++};
    for (std::size_t i = 0; i < cycle.size(); ++i) {
      face.push_back(cycle[i]);
      int mid = with_mids ? mid_position(l, cycle[i], cycle[(i + 1) % cycle.size()]) : 0;
      if (mid != 0) face.push_back(mid);
    }
    s.faces.push_back(face);
  }
  // Edges: one per mid-side pair of the standard order (corner, mid-side, corner).
  number = 1;
  for (const auto& m : l.mids) {
    int mid = with_mids ? mid_position(l, m.first, m.second) : 0;
    std::vector<int> edge{number++, m.first};
    if (mid != 0) edge.push_back(mid);
    edge.push_back(m.second);
    s.edges.push_back(edge);
  }

  std::vector<bool> present(static_cast<std::size_t>(positions));
  for (std::size_t p = 0; p < present.size(); ++p) present[p] = s.nodes[p] != 0;
  s.weights = centroid_weights(s, present);
  return s;
}

constexpr int kAll = 99;

struct CodeRow {
  ShapeKind kind;
  int present_mids;
};

// Shape codes 1..34: the kind and how many mid-side nodes (in the standard order) are present.
constexpr std::array<CodeRow, 35> kCodes{{
    {ShapeKind::None, 0},
    {ShapeKind::Point, 0},      // 1
    {ShapeKind::Line, 0},       // 2
    {ShapeKind::Line, 0},       // 3: two ends and an orientation node
    {ShapeKind::Line, 0},       // 4
    {ShapeKind::Tri3, 0},       // 5
    {ShapeKind::Line, 0},       // 6
    {ShapeKind::Quad, 0},       // 7
    {ShapeKind::Tet, 0},        // 8
    {ShapeKind::Quad, 1},       // 9
    {ShapeKind::Tri6, kAll},    // 10
    {ShapeKind::Tri6, kAll},    // 11
    {ShapeKind::Quad, 2},       // 12
    {ShapeKind::Wedge, 0},      // 13
    {ShapeKind::Quad, 3},       // 14
    {ShapeKind::Quad, kAll},    // 15
    {ShapeKind::Quad, kAll},    // 16
    {ShapeKind::Hex, 0},        // 17
    {ShapeKind::Hex, 0},        // 18
    {ShapeKind::Hex, 2},        // 19
    {ShapeKind::Hex, 4},        // 20
    {ShapeKind::Hex, 6},        // 21
    {ShapeKind::Wedge, kAll},   // 22
    {ShapeKind::Hex, 8},        // 23
    {ShapeKind::Hex, kAll},     // 24
    {ShapeKind::Hex, kAll},     // 25
    {ShapeKind::Hex, kAll},     // 26
    {ShapeKind::Quad, kAll},    // 27
    {ShapeKind::Pyramid, 0},    // 28
    {ShapeKind::Pyramid, kAll}, // 29
    {ShapeKind::Wedge, kAll},   // 30
    {ShapeKind::Quad, 0},       // 31
    {ShapeKind::Line, 0},       // 32
    {ShapeKind::Line, 0},       // 33
    {ShapeKind::Tet, kAll},     // 34
}};

}  // namespace

std::vector<double> centroid_weights(const Shape& shape, const std::vector<bool>& present) {
  std::size_t positions = shape.nodes.size();
  std::vector<double> w(positions, 0.0);
  auto here = [&](std::size_t p) { return p < present.size() && present[p]; };
  switch (shape.kind) {
    case ShapeKind::Point:
      if (positions > 0) w[0] = 1.0;
      return w;
    case ShapeKind::Line:
      for (auto& x : w) x = 0.5;
      return w;
    case ShapeKind::Tri3:
      for (auto& x : w) x = 1.0 / 3.0;
      return w;
    case ShapeKind::Tri6:
      for (std::size_t p = 0; p < positions; ++p) w[p] = p < 3 ? -1.0 / 3.0 : 2.0 / 3.0;
      return w;
    default: break;
  }
  Weights base{};
  switch (shape.kind) {
    case ShapeKind::Quad: base = {0.25, 0.5}; break;
    case ShapeKind::Tet: base = {0.25, 0.25}; break;
    case ShapeKind::Pyramid: base = {1.0 / 6.0, 1.0 / 3.0}; break;
    case ShapeKind::Wedge: base = {1.0 / 6.0, 1.0 / 3.0}; break;
    case ShapeKind::Hex: base = {0.125, 0.25}; break;
    default: return w;
  }
  const Layout& l = layout(shape.kind);
  for (std::size_t m = 0; m < l.mids.size(); ++m) {
    std::size_t p = static_cast<std::size_t>(l.corners) + m;
    if (here(p)) w[p] = base.mid;
  }
  for (int c = 1; c <= l.corners; ++c) {
    double adjacent = 0.0;
    for (std::size_t m = 0; m < l.mids.size(); ++m)
      if (l.mids[m].first == c || l.mids[m].second == c) adjacent += w[static_cast<std::size_t>(l.corners) + m];
    // The apex of a pyramid has four adjacent mid-side nodes.
    double share = shape.kind == ShapeKind::Pyramid && c == 5 ? 0.375 : 0.5;
    w[static_cast<std::size_t>(c - 1)] = base.corner - share * adjacent;
  }
  return w;
}

const Shape& shape_of_code(int shape_code) {
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> all(kCodes.size());
    for (std::size_t c = 1; c < kCodes.size(); ++c)
      all[c] = make(kCodes[c].kind, FEM_shape_family(static_cast<int>(c)), kCodes[c].present_mids);
    return all;
  }();
  static const Shape none;
  return shape_code >= 1 && shape_code <= 34 ? shapes[static_cast<std::size_t>(shape_code)] : none;
}

}  // namespace varnel::fem
