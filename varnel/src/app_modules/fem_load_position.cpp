// Application position and direction of a GFEM load made from an old load: element
// centroids by shape weights, face and edge centroids with their normals and
// directions, and the evaluation of a geometry point's stored parameters on its
// edge or face.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app_modules/fem_legacy.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/fem.h"
#include "zjhost/system.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"

namespace {

namespace vf = varnel::fem;
using V = std::array<double, 3>;

V sub(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V cross(const V& a, const V& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V neg(const V& a) { return {-a[0], -a[1], -a[2]}; }
// vunt3 works in place, so a copy is normalised and the argument keeps its length.
V unit(const V& a) {
  V u = a;
  vunt3(u.data());
  return u;
}
void put(const V& v, double* out) { std::memcpy(out, v.data(), sizeof(double) * 3); }
V mean(const std::vector<V>& points) {
  V m{0, 0, 0};
  for (const V& p : points)
    for (std::size_t i = 0; i < 3; ++i) m[i] += p[i];
  // The size test keeps an empty list from dividing by zero; its mean is the origin.
  for (std::size_t i = 0; points.size() > 0 && i < 3; ++i) m[i] /= static_cast<double>(points.size());
  return m;
}

// Every tag of the code of an entity, in record order.
std::vector<tag_t> tags_of(tag_t entity, int code) {
  int n = vf::code_element_count(entity, code);
  std::vector<tag_t> tags(static_cast<std::size_t>(n), NULL_TAG);
  const int record = 1;
  if (n > 0) rm407(&entity, &code, &record, &n, tags.data());
  return tags;
}

// A null entity, a missing code and an empty first record all give a null tag, so callers can test
// the result alone.
tag_t first_tag(tag_t entity, int code) {
  int records = 0;
  if (entity == NULL_TAG || rm503(&entity, &code, &records) == 0 || RM_ask_record_length(entity, code, 1) < 1)
    return NULL_TAG;
  tag_t tag = NULL_TAG;
  const int record = 1, count = 1;
  rm407(&entity, &code, &record, &count, &tag);
  return tag;
}

V node_xyz(tag_t node) {
  V xyz{0, 0, 0};
  es3206(&node, xyz.data());
  return xyz;
}

// `count` doubles from element `item` of record 1 of the code; false when the record is shorter.
bool record_reals(tag_t entity, int code, int item, int count, double* values) {
  // The last element wanted must lie inside record 1: three values from item 12 need a length of
  // at least 14. On false the output is untouched, so the caller's starting values act as
  // defaults.
  int records = 0;
  if (rm503(&entity, &code, &records) == 0 || RM_ask_record_length(entity, code, 1) < item + count - 1) return false;
  const int record = 1;
  rm423(&entity, &code, &record, &item, &count, values);
  return true;
}

// Element `index` (1-based) of the code's element sequence as an int or a real.
bool simple_int(tag_t entity, int code, int index, int* value) {
  // The limit is the element count over all records of the code, and a rejected index leaves the
  // value as the caller set it.
  if (index < 1 || index > vf::code_element_count(entity, code)) return false;
  const int count = 1;
  rm402(&entity, &code, &index, &count, value);
  return true;
}
bool simple_reals(tag_t entity, int code, int first, int count, double* values) {
  // Four values from element 5 need at least 8 elements. A shorter sequence is not read in part;
  // the caller's values stay.
  if (first < 1 || first + count - 1 > vf::code_element_count(entity, code)) return false;
  rm403(&entity, &code, &first, &count, values);
  return true;
}

// The shape code of an element (item 3 of its element link record), 0 when none.
int element_shape_code(tag_t element) {
  const int code = vf::kCodeElementLink;
  int records = 0;
  if (rm503(&element, &code, &records) == 0 || RM_ask_record_length(element, code, 1) < 3) return 0;
  int shape = 0;
  const int record = 1, item = 3, count = 1;
  rm422(&element, &code, &record, &item, &count, &shape);
  return shape;
}

// The shape code of the element's element-type record (by its subtype), else its own.
int element_type_shape_code(tag_t element) {
  // The element's subtype serves as the record number in the master: subtype 3 reads item 7 of
  // record 3. A missing master, a short record or a stored zero falls back to the element's own
  // shape code.
  tag_t master = FEM_master_entity();
  int type = RM_ask_entity_subtype(element);
  const int code = vf::kCodeElementType;
  int records = 0;
  if (master != NULL_TAG && type >= 1 && rm503(&master, &code, &records) >= type &&
      RM_ask_record_length(master, code, type) >= 7) {
    int shape = 0;
    const int item = 7, count = 1;
    rm422(&master, &code, &type, &item, &count, &shape);
    if (shape != 0) return shape;
  }
  return element_shape_code(element);
}

// The name buffer is there only because the call fills it. face_of compares the result with -1 to
// choose the order of its cross product.
int solver_orientation() {
  char name[8];
  int code = 0;
  FEM_ask_solver_code(name, &code);
  return FEM_solver_orientation(code);
}

// The nodes of an element at a list of template positions: tags and coordinates,
// absent positions dropped, and a node equal to the one before it (the first for
// the last) dropped too.
struct Nodes {
  std::vector<tag_t> tags;
  std::vector<V> xyz;
};
// The lookup has two steps, both 1-based: a template position gives an index into the element's
// node list, and that index gives the tag. Dropping repeated neighbours reduces a collapsed face
// to its real corners: A, B, C, C and A, B, C, A both become A, B, C.
Nodes template_nodes(const vf::Shape& shape, const std::vector<tag_t>& list, const std::vector<int>& positions) {
  Nodes n;
  for (int p : positions) {
    if (p < 1 || static_cast<std::size_t>(p) > shape.nodes.size()) continue;
    int k = shape.nodes[static_cast<std::size_t>(p) - 1];
    if (k < 1 || static_cast<std::size_t>(k) > list.size()) continue;
    tag_t t = list[static_cast<std::size_t>(k) - 1];
    if (!n.tags.empty() && n.tags.back() == t) continue;
    n.tags.push_back(t);
  }
  while (n.tags.size() > 1 && n.tags.back() == n.tags.front()) n.tags.pop_back();
  // Coordinates are fetched after the repeats are gone, so tags and xyz stay parallel.
  for (tag_t t : n.tags) n.xyz.push_back(node_xyz(t));
  return n;
}

// The template entry (number first) whose number matches in absolute value; null when none.
const std::vector<int>* find_entry(const std::vector<std::vector<int>>& entries, int number) {
  // The sign of a template number gives the direction of its positions, so it is ignored when
  // matching.
  for (const auto& e : entries)
    if (!e.empty() && std::llabs(e[0]) == std::llabs(number)) return &e;
  return nullptr;
}

// A negative number means the positions run backwards: {-2, 5, 6, 7} gives 7, 6, 5, and rend() - 1
// leaves out the number itself. The entry must not be empty, which find_entry ensures for what it
// returns.
std::vector<int> entry_positions(const std::vector<int>& entry) {
  std::vector<int> positions(entry.begin() + 1, entry.end());
  if (entry[0] < 0) positions.assign(entry.rbegin(), entry.rend() - 1);
  return positions;
}

// The centroid of all distinct nodes of an element.
V element_node_mean(const std::vector<tag_t>& list) {
  // Each tag is compared with those already taken, not just with its neighbour, so a node listed
  // several times does not pull the mean towards itself.
  std::vector<V> points;
  std::vector<tag_t> seen;
  for (tag_t t : list) {
    bool again = false;
    for (tag_t s : seen) again = again || s == t;
    if (again) continue;
    seen.push_back(t);
    points.push_back(node_xyz(t));
  }
  return mean(points);
}

// Face centroid and normal of an element of this shape; false when no face matches.
bool face_of(tag_t element, const vf::Shape& shape, const std::vector<tag_t>& list, int face, V* centroid,
             V* normal) {
  std::vector<int> positions;
  // A shape without a face list is treated as one face made of its whole template, and the face
  // number is ignored.
  if (shape.faces.empty()) {
    for (std::size_t p = 1; p <= shape.nodes.size(); ++p) positions.push_back(static_cast<int>(p));
  } else {
    const std::vector<int>* entry = find_entry(shape.faces, face);
    if (entry == nullptr) return false;
    positions = entry_positions(*entry);
  }
  (void)element;
  Nodes n = template_nodes(shape, list, positions);
  *centroid = mean(n.xyz);
  V nrm{0, 0, 0};
  // The normal comes from the first two nodes as seen from the centroid, so node order sets its
  // side. For the square (0,0), (1,0), (1,1), (0,1), a is (-0.5,-0.5) and b is (0.5,-0.5), which
  // gives +Z; a solver orientation of -1 gives -Z. With fewer than two nodes it stays zero.
  if (n.xyz.size() >= 2) {
    V a = sub(n.xyz[0], *centroid), b = sub(n.xyz[1], *centroid);
    nrm = unit(solver_orientation() == -1 ? cross(b, a) : cross(a, b));
  }
  // For family 3 the normal must point away from the mean of the element's nodes, so this test
  // overrides the side chosen above, whatever the solver orientation.
  if (shape.family == 3 && dot(nrm, sub(*centroid, element_node_mean(list))) <= 0.0) nrm = neg(nrm);
  *normal = nrm;
  return true;
}

// The old FEM load-type index of a GFEM load: its subtype.
int load_type_of(tag_t load) { return RM_ask_entity_subtype(load); }

}  // namespace

void FEM_element_centroid(const tag_t* element, const int* count, const double* coordinates, double* centroid) {
  V c{0, 0, 0};
  // A null count or null coordinates are treated as no nodes, and the centroid is then the origin.
  int n = count == nullptr || coordinates == nullptr ? 0 : *count;
  // Nodes are numbered from 1 in a flat x, y, z array: node 2 reads elements 3 to 5.
  auto node = [&](int k) { return V{coordinates[3 * (k - 1)], coordinates[3 * (k - 1) + 1], coordinates[3 * (k - 1) + 2]}; };
  const vf::Shape& shape = vf::shape_of_code(element_shape_code(*element));
  if (n > 0 && (shape.family == 2 || shape.family == 3)) {
    // A template position whose node the element's list does not hold is absent.
    std::vector<bool> present(shape.nodes.size());
    for (std::size_t p = 0; p < shape.nodes.size(); ++p) present[p] = shape.nodes[p] >= 1 && shape.nodes[p] <= n;
    // The weights are computed with the absent positions known, and the loop below skips those
    // positions, since their coordinates would lie beyond the caller's array.
    std::vector<double> weights = vf::centroid_weights(shape, present);
    for (std::size_t p = 0; p < shape.nodes.size(); ++p) {
      if (!present[p]) continue;
      V xyz = node(shape.nodes[p]);
      for (std::size_t i = 0; i < 3; ++i) c[i] += weights[p] * xyz[i];
    }
  } else if (n > 0 && shape.family == 4) {
    // Family 4 is placed at its first node, whatever else the list holds.
    c = node(1);
  } else if (n > 0) {
    // Lines, and shapes the library does not know: the mean of the nodes.
    std::vector<V> points;
    for (int k = 1; k <= n; ++k) points.push_back(node(k));
    c = mean(points);
  }
  put(c, centroid);
}

namespace {
V element_centroid(tag_t element) {
  // Coordinates are packed in node-list order because the shape template refers to nodes by their
  // index in that list.
  std::vector<tag_t> list = tags_of(element, vf::kCodeElementNodes);
  std::vector<double> coordinates;
  for (tag_t t : list) {
    V xyz = node_xyz(t);
    coordinates.insert(coordinates.end(), xyz.begin(), xyz.end());
  }
  int n = static_cast<int>(list.size());
  V c{0, 0, 0};
  FEM_element_centroid(&element, &n, coordinates.data(), c.data());
  return c;
}
}  // namespace

void FEM_element_face_centroid(const tag_t* element, const int* face, double* centroid, double* normal,
                               int* status) {
  // Both outputs are written even when no face matches; they are then zero and the status is 1, so
  // callers must check the status before using them.
  std::vector<tag_t> list = tags_of(*element, vf::kCodeElementNodes);
  const vf::Shape& shape = vf::shape_of_code(element_shape_code(*element));
  V c{0, 0, 0}, n{0, 0, 0};
  bool found = face_of(*element, shape, list, *face, &c, &n);
  put(c, centroid);
  put(n, normal);
  *status = found ? 0 : 1;
}

void FEM_element_edge_centroid(const tag_t* element, const int* edge, const int* load_type, double* centroid,
                               double* direction, int* status) {
  std::vector<tag_t> list = tags_of(*element, vf::kCodeElementNodes);
  // The shape comes from the element-type record first, whereas the face version uses the
  // element's own shape code.
  const vf::Shape& shape = vf::shape_of_code(element_type_shape_code(*element));
  V c{0, 0, 0}, d{0, 0, 1};
  *status = 0;
  if (shape.family == 1 || shape.family == 4 || shape.kind == vf::ShapeKind::None) {
    std::vector<V> points;
    // Of a three-node list only the first two count, so nodes at x = 0, 10 and 4 give 5. Family 4
    // uses its first node, and other lists use every node. The direction stays +Z in this branch.
    std::size_t used = shape.family == 4 ? 1 : (list.size() == 3 ? 2 : list.size());
    for (std::size_t k = 0; k < used && k < list.size(); ++k) points.push_back(node_xyz(list[k]));
    c = mean(points);
  } else {
    const std::vector<int>* entry = find_entry(shape.edges, *edge);
    // An unknown edge number sets the status and returns zeros for both outputs, not the +Z
    // direction used above.
    if (entry == nullptr) {
      *status = 1;
      put(c, centroid);
      put(V{0, 0, 0}, direction);
      return;
    }
    std::vector<int> positions = entry_positions(*entry);
    Nodes n = template_nodes(shape, list, positions);
    c = mean(n.xyz);
    // Runs along the edge from its centroid to its last node, so reversing the edge entry reverses
    // it.
    V to_last = n.xyz.empty() ? V{0, 0, 0} : sub(n.xyz.back(), c);
    char name[20];
    std::memset(name, ' ', sizeof name);
    int enabled = 0;
    FEM_load_descriptor(load_type, name, &enabled);
    // The descriptor name is a 20-byte field padded with blanks and has no terminator, so the
    // literal is spelled out to full width and compared with memcmp.
    static const char kEdgeShear[20] = {'E', 'd', 'g', 'e', ' ', 'S', 'h', 'e', 'a', 'r',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (std::memcmp(name, kEdgeShear, sizeof name) == 0) {
      // Shear points from the last node back towards the first: an edge from (0,0,0) to (2,0,0)
      // gives (-1,0,0).
      d = neg(unit(to_last));
    } else {
      // The face that carries the edge: the first whose positions hold both its ends.
      V face_centroid{0, 0, 0}, face_normal{0, 0, 0};
      int first = positions.front(), last = positions.back();
      for (const auto& f : shape.faces) {
        bool has_first = false, has_last = false;
        // Element 0 of a face entry is its number, so the positions start at 1.
        for (std::size_t i = 1; i < f.size(); ++i) {
          has_first = has_first || f[i] == first;
          has_last = has_last || f[i] == last;
        }
        if (has_first && has_last) {
          face_of(*element, shape, list, f[0], &face_centroid, &face_normal);
          break;
        }
      }
      // The cross product lies in the face and is perpendicular to the edge; the test then turns
      // it towards the face centroid. On the unit square with normal +Z, the edge from (0,0) to
      // (1,0) gives +Y, which already points inward and is kept.
      d = unit(cross(face_normal, to_last));
      if (dot(d, sub(face_centroid, c)) < 0.0) d = neg(d);
    }
  }
  put(c, centroid);
  put(d, direction);
}

void FEM_edge_eval_at_parameter(const tag_t* edge, const double* t, const int* mode, double* result) {
  // The given t is a fraction of the edge's parameter range: with bounds 2 and 6, t = 0.25
  // evaluates at 3. A closed edge is evaluated at 0 whatever t is.
  double t0 = 0.0, t1 = 0.0;
  PX_ask_p_bounds_of_edge(*edge, &t0, &t1);
  double parameter = PX_edge_is_closed(*edge) ? 0.0 : t0 + *t * (t1 - t0);
  pxpopc(edge, &parameter, mode, result);
}

void FEM_face_eval_at_unit_parameters(const tag_t* face, const double* uv, const int* mode, double* result) {
  // The stored values are unit parameters and have to be mapped to the face's own range before
  // either evaluator is called. Mode 1 selects pxpops, and any other mode pxperp.
  double parameters[2] = {0.0, 0.0};
  face_param_from_unit(face, uv, parameters);
  if (*mode == 1)
    pxpops(face, parameters, result);
  else
    pxperp(face, parameters, result);
}

void FEM_edge_tangent_at_parameter(const tag_t* point, double* tangent) {
  tag_t edge = first_tag(*point, vf::kCodePointReference);
  double t = 0.0;
  V derivative{0, 0, 0};
  // The read is tried only when the point refers to an edge. If either is missing, the derivative
  // passed to unit stays zero.
  if (edge != NULL_TAG && record_reals(*point, vf::kCodePointData, 12, 1, &t)) {
    const int mode = 2;
    FEM_edge_eval_at_parameter(&edge, &t, &mode, derivative.data());
  }
  put(unit(derivative), tangent);
}

void FEM_face_normal_at_parameters(const tag_t* point, double* normal) {
  tag_t face = first_tag(*point, vf::kCodePointReference);
  double uv[2] = {0.0, 0.0};
  V n{0, 0, 0};
  if (face != NULL_TAG && record_reals(*point, vf::kCodePointData, 12, 2, uv)) {
    const int mode = 2;
    FEM_face_eval_at_unit_parameters(&face, uv, &mode, n.data());
  }
  // The evaluated normal is reversed, so a scalar load value in FEM_load_direction acts against
  // the face normal when positive.
  put(neg(n), normal);
}

void FEM_load_position(const tag_t* load, double* position) {
  V p{0, 0, 0};
  tag_t node = first_tag(*load, vf::kCodeLoadNodes);
  if (node != NULL_TAG && RM_ask_entity_type(node) == vf::kTypeGeometryPoint) {
    record_reals(node, vf::kCodePointData, 12, 3, p.data());
    put(p, position);
    return;
  }
  // The subtype of the load selects the descriptor, and the application decides what carries the
  // load: 2 the element, 3 a face, 4 an edge. Other values fall through to the node's coordinates.
  int j = load_type_of(*load), application = 1, mode = 0, value_position = 0;
  FEM_load_direction_mode(&j, &application, &mode, &value_position);
  tag_t element = first_tag(*load, vf::kCodeLoadElements);
  int number = 0;
  // One stored number serves as the face or the edge number, depending on the application. It
  // stays 0 when the load has none.
  simple_int(*load, vf::kCodeLoadFaceNumber, 1, &number);
  if (application == 2 || application == 3 || application == 4) {
    if (element == NULL_TAG) {
      put(p, position);
      return;
    }
    V c{0, 0, 0}, n{0, 0, 0};
    int status = 0;
    if (application == 2)
      p = element_centroid(element);
    else if (application == 3)
      FEM_element_face_centroid(&element, &number, c.data(), n.data(), &status);
    else
      FEM_element_edge_centroid(&element, &number, &j, c.data(), n.data(), &status);
    // When the face or edge is not found, the load goes to the element centroid and not to the
    // zeros the call returned.
    if (application != 2) p = status == 0 ? c : element_centroid(element);
  } else if (node != NULL_TAG) {
    p = node_xyz(node);
  }
  put(p, position);
}

void FEM_load_direction(const tag_t* load, double* direction) {
  V d{1.0, 0.0, 0.0};
  int j = load_type_of(*load), application = 0, mode = 0, p = 0, integers = 0, reals = 0, vectors = 0;
  FEM_load_direction_mode(&j, &application, &mode, &p);
  FEM_load_value_counts(&j, &integers, &reals, &vectors);
  enum class Position { None, Vector, Real, Integer };
  Position kind = Position::None;
  // p counts from 1 through the vectors, then the reals, then the integers. With 1 vector, 2 reals
  // and 1 integer, p = 1 is the vector, 2 and 3 are the reals and 4 is the integer, so p = 3 reads
  // real number 2.
  if (p >= 1 && p <= vectors)
    kind = Position::Vector;
  else if (p > vectors && p <= vectors + reals)
    kind = Position::Real;
  else if (p > vectors + reals && p <= vectors + reals + integers)
    kind = Position::Integer;
  // Group p of the vector groups (value, x, y, z); zeros where the load holds less.
  double group[4] = {0, 0, 0, 0};
  // Each group takes four elements, so p = 2 reads elements 5 to 8.
  if (kind == Position::Vector) simple_reals(*load, vf::kCodeLoadVectors, 4 * (p - 1) + 1, 4, group);
  double real_value = 0.0;
  int integer_value = 0;
  if (kind == Position::Real) simple_reals(*load, vf::kCodeLoadReals, p - vectors, 1, &real_value);
  if (kind == Position::Integer) simple_int(*load, vf::kCodeLoadIntegers, p - vectors - reals, &integer_value);

  // Mode 3 returns the stored components without multiplying by the value, and it skips the zero
  // test at the end. Without a vector the result is +X.
  if (mode == 3) {
    if (kind == Position::Vector) d = {group[1], group[2], group[3]};
    put(d, direction);
    return;
  }
  if (mode == 2 && kind == Position::Vector) {
    // The value scales the components, so 5 with (0, 0, -1) gives (0, 0, -5). The result carries
    // magnitude and is not a unit vector.
    d = {group[0] * group[1], group[0] * group[2], group[0] * group[3]};
  } else if (mode != 2 && (application == 3 || application == 4)) {
    // The scalar multiplies the unit normal or edge direction, so a negative value reverses it.
    // With no scalar the factor is 1.
    double s = kind == Position::Real ? real_value : kind == Position::Integer ? integer_value : 1.0;
    V g{0, 0, 0};
    tag_t node = first_tag(*load, vf::kCodeLoadNodes);
    bool on_geometry = node != NULL_TAG && RM_ask_entity_type(node) == vf::kTypeGeometryPoint;
    tag_t element = first_tag(*load, vf::kCodeLoadElements);
    int number = 0, status = 0;
    simple_int(*load, vf::kCodeLoadFaceNumber, 1, &number);
    V c{0, 0, 0};
    // The stored geometry point is preferred to the element for faces and edges alike. If neither
    // is there, g stays zero.
    if (application == 3 && on_geometry)
      FEM_face_normal_at_parameters(&node, g.data());
    else if (application == 3 && element != NULL_TAG)
      FEM_element_face_centroid(&element, &number, c.data(), g.data(), &status);
    else if (on_geometry)
      FEM_edge_tangent_at_parameter(&node, g.data());
    else if (element != NULL_TAG)
      FEM_element_edge_centroid(&element, &number, &j, c.data(), g.data(), &status);
    V u = unit(g);
    d = {u[0] * s, u[1] * s, u[2] * s};
  } else if (mode != 2 && application >= 5) {
    // D stays.
  } else if (kind == Position::Real) {
    // A scalar that reaches this point has no direction of its own and is put on the X axis: 3
    // gives (3, 0, 0).
    d = {real_value, 0.0, 0.0};
  } else if (kind == Position::Integer) {
    d = {static_cast<double>(integer_value), 0.0, 0.0};
  }
  // Absolute values are summed so that opposite components such as 1 and -1 cannot cancel. A
  // result that is zero in all three components becomes +X, so the caller still gets a direction.
  double sum = std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]);
  const double zero = 0.0;
  const int tolerance = 0;
  if (h805(&sum, &zero, &tolerance) != 0) d[0] = 1.0;
  put(d, direction);
}
