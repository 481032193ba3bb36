// Ruled surfaces of V9 faces (old surface type 16): the test whether both defining
// curves are conics this converter handles, the cylinder through two arcs with its
// parameter origin on the reference arc's start, the cylinder of a conic, and the
// complete ruled sheet between two conics. kc16shb is the same construction as the
// host reaches it.
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/surface_converters.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr const char* kSource = "varnel/no/ind/kc16sh";
constexpr int kSheetHandlerLine = 1296;
constexpr int kArcType = 5;
constexpr int kConicType = 6;
constexpr int kEllipseSubtype = 2;
constexpr int kSurfaceUsers = 536944577;
// Edge records whose presence on an entity listed by the surface sends the face to the
// fitted converter.
constexpr int kEdgeRecordCodes[] = {872501217, 872500961, 872501537};
constexpr double kUnitTolerance = 1e-10;
constexpr double kAngleTolerance = 1e-10;
constexpr int kTopologyOption = 15202;

double part_to_kernel() { return zjhost::block("pxsfac")->get_real(0); }

void scaled(const double* in, double s, double* out) {
  for (int k = 0; k < 3; ++k) out[k] = in[k] * s;
}
double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// Curve 1 runs reversed for codes 3 and 4, curve 2 for every code but 1 and 3.
bool curve1_reversed(int code) { return code == 3 || code == 4; }
bool curve2_reversed(int code) { return code != 1 && code != 3; }

// The record type and subtype of a curve; 0 for a tag that names no entity.
int curve_type(unsigned curve, int* subtype) {
  tag_t c = curve;
  int type = 0;
  *subtype = 0;
  if (c == NULL_TAG || es0001(&c) == 0) return 0;
  rm515(&c, &type, subtype);
  return type;
}
bool is_arc(int type) { return type == kArcType; }
bool is_ellipse(int type, int subtype) { return type == kConicType && subtype == kEllipseSubtype; }

// ---------------------------------------------------------------------------
// The ruled sheet: the five topologies of the sheet between two conics. Entity 1 is
// the body, 2 its shell with faces 3 and 4; face 4 runs every edge in reverse. Then
// come the loops, the edges and the vertices, numbered on.
// ---------------------------------------------------------------------------
enum class EdgeGeometry { kCurve1, kCurve2, kLineA, kLineB };
enum class VertexPoint { kP1s, kP1e, kP2s, kP2e };
struct SheetEdge {
  EdgeGeometry geometry;
  int start;  // vertex identifiers, 0 for a ring edge
  int end;
};
struct SheetTopology {
  int entities;
  std::vector<std::vector<int>> face_loops;  // faces 3 and 4
  std::vector<std::vector<int>> loop_edges;  // loops from 5 on
  std::vector<SheetEdge> edges;              // edges after the loops
  std::vector<VertexPoint> vertices;         // vertices after the edges
};
enum SheetCase { kClosed = 0, kMeetBoth = 1, kMeetStartOnly = 2, kMeetEndOnly = 3, kMeetNeither = 4 };
using E = EdgeGeometry;
using V = VertexPoint;
// Built on first use, not as the library is loaded: storage refused then is the
// caller's storage error, not the end of the process loading the library.
const SheetTopology& sheet_topology(int sheet_case) {
  static const SheetTopology kSheetTopologies[] = {
      // Closed curves: two ring edges, each in a loop of its own on both faces.
      {10, {{5, 6}, {7, 8}}, {{9}, {10}, {-9}, {-10}}, {{E::kCurve1, 0, 0}, {E::kCurve2, 0, 0}}, {}},
      // Open curves whose ends meet at both sides: no ruling lines.
      {10, {{5}, {6}}, {{7, 8}, {-7, -8}}, {{E::kCurve1, 9, 10}, {E::kCurve2, 10, 9}}, {V::kP1s, V::kP1e}},
      // Curve 1's start meets curve 2's end: ruling line A closes the other side.
      {12,
       {{5}, {6}},
       {{7, 8, 9}, {-7, -9, -8}},
       {{E::kCurve1, 10, 11}, {E::kLineA, 11, 12}, {E::kCurve2, 12, 10}},
       {V::kP1s, V::kP1e, V::kP2s}},
      // Curve 1's end meets curve 2's start: ruling line B closes the other side.
      {12,
       {{5}, {6}},
       {{7, 8, 9}, {-7, -9, -8}},
       {{E::kCurve1, 10, 11}, {E::kCurve2, 11, 12}, {E::kLineB, 12, 10}},
       {V::kP1s, V::kP1e, V::kP2e}},
      // No ends meet: both ruling lines.
      {14,
       {{5}, {6}},
       {{7, 8, 9, 10}, {-7, -10, -9, -8}},
       {{E::kCurve1, 11, 12}, {E::kLineA, 12, 13}, {E::kCurve2, 13, 14}, {E::kLineB, 14, 11}},
       {V::kP1s, V::kP1e, V::kP2s, V::kP2e}},
  };
  return kSheetTopologies[sheet_case];
}

// The kernel tags the sheet construction has made so far, kept at file level so that
// every way out of it can delete them.
struct SheetTags {
  int surface = 0;
  std::array<int, 4> points{};      // P1s, P1e, P2s, P2e
  std::array<int, 2> conics{};      // curve 1, curve 2
  std::array<int, 2> rulings{};     // line A, line B
  int classes = 0;
  int identifiers = 0;
  int relations = 0;
  std::vector<int> children;        // the per-entity child lists
  int results = 0;
  int body = 0;
};
SheetTags g_sheet;

void delete_kernel_entity(int* tag) {
  if (*tag == 0) return;
  const int t = std::exchange(*tag, 0);
  varnel::clean_up("KI_delent", [t] {
    int ifail = 0, one = 1;
    KI_delent(&one, &t, &ifail);
  });
}
void delete_sheet_lists() {
  delete_kernel_entity(&g_sheet.classes);
  delete_kernel_entity(&g_sheet.identifiers);
  for (int& l : g_sheet.children) delete_kernel_entity(&l);
  g_sheet.children.clear();
  delete_kernel_entity(&g_sheet.relations);
  delete_kernel_entity(&g_sheet.results);
}
// Everything made: the body with its topology, its geometry and the lists.
void delete_sheet() {
  delete_sheet_lists();
  delete_kernel_entity(&g_sheet.body);
  delete_kernel_entity(&g_sheet.surface);
  for (int& t : g_sheet.conics) delete_kernel_entity(&t);
  for (int& t : g_sheet.rulings) delete_kernel_entity(&t);
  for (int& t : g_sheet.points) delete_kernel_entity(&t);
}

// A conic as the sheet construction reads it from the curve evaluator.
struct Conic {
  bool arc = true;
  bool closed = false;
  double start = 0.0, end = 0.0;
  double centre[3] = {0, 0, 0};
  double x[3] = {1, 0, 0};
  double y[3] = {0, 1, 0};
  double semi_axes[2] = {0, 0};
  double normal[3] = {0, 0, 1};
};
Conic read_conic(const CurveEvaluator& e) {
  Conic c;
  if (EVC_ask_curve_type(e.get()) == EVC_CURVE_ARC) {
    EVC_arc_data_s d;
    EVC_ask_arc_data(e.get(), &d);
    c.closed = d.closed != 0;
    c.start = d.start;
    c.end = d.end;
    for (int k = 0; k < 3; ++k) {
      c.centre[k] = d.centre[k];
      c.x[k] = d.x[k];
      c.y[k] = d.y[k];
    }
  } else {
    EVC_ellipse_data_s d;
    EVC_ask_ellipse_data(e.get(), &d);
    c.arc = false;
    c.closed = d.closed != 0;
    c.start = d.start;
    c.end = d.end;
    for (int k = 0; k < 3; ++k) {
      c.centre[k] = d.centre[k];
      c.x[k] = d.x[k];
      c.y[k] = d.y[k];
    }
    c.semi_axes[0] = d.semi_axes[0];
    c.semi_axes[1] = d.semi_axes[1];
  }
  return c;
}

// A kernel list of ints into *list (kept there from its creation on, so that a
// failure while it is filled still finds it), filled; *ifail on failure.
void int_list(const std::vector<int>& values, int* list, int* ifail) {
  const int kind = KI_LIST_TAGS, none = 0;
  KI_crlist(&kind, &none, nullptr, list, ifail);
  if (*ifail != 0) return;
  const int n = static_cast<int>(values.size());
  if (n > 0) KI_ptinli(list, &n, values.data(), ifail);
}

// The sheet once the geometry is made: its topology and attached geometry, *face4 the
// face the sheet is pierced at. Answers the first failing return (0 when built).
int build_sheet(const SheetTopology& t, int* face4) {
  const int n = t.entities;
  std::vector<int> classes{KI_TOPOLOGY_BODY, KI_TOPOLOGY_SHELL, KI_CLASS_FACE, KI_CLASS_FACE};
  std::vector<std::vector<int>> children{{2}, {3, 4}};
  for (const auto& loops : t.face_loops) children.push_back(loops);
  for (const auto& edges : t.loop_edges) {
    classes.push_back(KI_TOPOLOGY_LOOP);
    children.push_back(edges);
  }
  for (const SheetEdge& e : t.edges) {
    classes.push_back(KI_CLASS_EDGE);
    children.push_back(e.start == 0 ? std::vector<int>{} : std::vector<int>{e.start, e.end});
  }
  for (std::size_t v = 0; v < t.vertices.size(); ++v) {
    classes.push_back(KI_TOPOLOGY_VERTEX);
    children.emplace_back();
  }
  std::vector<int> identifiers;
  for (int i = 1; i <= n; ++i) identifiers.push_back(i);

  int ifail = 0;
  int_list(classes, &g_sheet.classes, &ifail);
  if (ifail == 0) int_list(identifiers, &g_sheet.identifiers, &ifail);
  if (ifail == 0) {
    const int kind = KI_LIST_LISTS, none = 0;
    KI_crlist(&kind, &none, nullptr, &g_sheet.relations, &ifail);
  }
  for (int i = 0; ifail == 0 && i < n; ++i) {
    g_sheet.children.push_back(0);
    int_list(children[static_cast<std::size_t>(i)], &g_sheet.children.back(), &ifail);
    const int one = 1;
    if (ifail == 0) KI_pttgli(&g_sheet.relations, &one, &g_sheet.children.back(), &ifail);
  }
  const int option = kTopologyOption;
  if (ifail == 0) KI_crtoby(&option, &g_sheet.classes, &g_sheet.identifiers, &g_sheet.relations, &g_sheet.results,
                            &ifail);
  std::vector<int> tags(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; ifail == 0 && i <= n; ++i) {
    gtinli(&g_sheet.results, &i, &tags[static_cast<std::size_t>(i)], &ifail);
    if (ifail == 0 && i == 1) g_sheet.body = tags[1];
  }
  // The geometry: the surface on face 3, the curves on the edges, the points on the
  // vertices.
  const int sense = 1;
  if (ifail == 0) KI_attgeo(&tags[3], &g_sheet.surface, &sense, &ifail);
  const int first_edge = 5 + static_cast<int>(t.loop_edges.size());
  for (std::size_t e = 0; ifail == 0 && e < t.edges.size(); ++e) {
    int curve = 0;
    switch (t.edges[e].geometry) {
      case EdgeGeometry::kCurve1: curve = g_sheet.conics[0]; break;
      case EdgeGeometry::kCurve2: curve = g_sheet.conics[1]; break;
      case EdgeGeometry::kLineA: curve = g_sheet.rulings[0]; break;
      case EdgeGeometry::kLineB: curve = g_sheet.rulings[1]; break;
    }
    KI_attgeo(&tags[static_cast<std::size_t>(first_edge) + e], &curve, &sense, &ifail);
  }
  const int first_vertex = first_edge + static_cast<int>(t.edges.size());
  for (std::size_t v = 0; ifail == 0 && v < t.vertices.size(); ++v)
    KI_attgeo(&tags[static_cast<std::size_t>(first_vertex) + v],
              &g_sheet.points[static_cast<std::size_t>(t.vertices[v])], &sense, &ifail);
  if (ifail == 0) *face4 = tags[4];
  return ifail;
}
}  // namespace

// ---------------------------------------------------------------------------
// The parameter origin of a new surface
// ---------------------------------------------------------------------------
int kc_align_parameter_origin(int surface, const double uv[2], const double centre[3], const double axis[3],
                              const double reference[3], KernelCalls calls) {
  const bool via_interface = calls == KernelCalls::kInterface;
  const auto point_of = via_interface ? KI_enpops : enpops;
  const auto rotate = via_interface ? KI_crerot : crerot;
  const auto apply = via_interface ? KI_apptra : apptra;
  int ifail = 0;
  const int point_only = 0;
  double at[12] = {};
  point_of(&surface, uv, &point_only, at, &ifail);
  if (ifail != 0) return ifail;
  const double s[3] = {at[0] - centre[0], at[1] - centre[1], at[2] - centre[2]};
  const double angle = h060(s, reference, axis);
  if (std::fabs(angle) <= kAngleTolerance) return 0;
  int rotation = 0;
  rotate(centre, axis, &angle, &rotation, &ifail);
  if (ifail == 0) apply(&surface, &rotation, &ifail);
  if (rotation != 0) {
    int deleted = 0;
    if (via_interface) {
      const int one = 1;
      KI_delent(&one, &rotation, &deleted);
    } else {
      delent(&rotation, &deleted);
    }
    if (ifail == 0) ifail = deleted;
  }
  return ifail;
}

// ---------------------------------------------------------------------------
// The conic test
// ---------------------------------------------------------------------------
void kc16sh_check_conic_rulings(unsigned* face, int* use_fit) {
  *use_fit = 1;
  const tag_t f = *face;
  tag_t surface = es7111(&f);
  tag_t curves[2] = {NULL_TAG, NULL_TAG};
  for (int i = 1; i <= 2; ++i) es1640(&surface, &i, &curves[i - 1]);
  int sub1 = 0, sub2 = 0;
  const int type1 = curve_type(curves[0], &sub1), type2 = curve_type(curves[1], &sub2);
  if (!(is_arc(type1) || is_ellipse(type1, sub1)) || !(is_arc(type2) || is_ellipse(type2, sub2))) return;
  if (is_arc(type1) && is_arc(type2)) {
    *use_fit = 0;
    return;
  }
  // An ellipse: a listed entity carrying edge records needs the fitted converter.
  const int users = kSurfaceUsers;
  int count = 0;
  rm503(&surface, &users, &count);
  for (int i = 1; i <= count; ++i) {
    tag_t listed = NULL_TAG;
    const int one = 1;
    rm407(&surface, &users, &i, &one, &listed);
    if (listed == NULL_TAG || es0001(&listed) == 0) continue;
    for (int code : kEdgeRecordCodes) {
      int n = 0;
      rm503(&listed, &code, &n);
      if (n >= 1) return;
    }
  }
  *use_fit = 0;
}

// ---------------------------------------------------------------------------
// The cylinders
// ---------------------------------------------------------------------------
int kc16sh_cylinder_from_arcs(unsigned curve1, unsigned curve2, int orientation_code, double radius,
                              const double axis[3], double* centre_distance, int* surface, int* error) {
  *surface = 0;
  *error = 0;
  *centre_distance = 0.0;
  const unsigned arcs[2] = {curve1, curve2};
  double start[2], centre[2][3];
  for (int i = 0; i < 2; ++i) {
    // The centre from the arc's data, its angle range from the arc entity.
    double data[6], range[2];
    ES_ask_data_of_arc_transformed(arcs[i], data);
    const tag_t arc = arcs[i];
    es0330(&arc, range);
    start[i] = range[0];
    double end = range[1];
    if (i == 0 ? curve1_reversed(orientation_code) : curve2_reversed(orientation_code)) std::swap(start[i], end);
    for (int k = 0; k < 3; ++k) centre[i][k] = data[2 + k];
  }
  const double d[3] = {centre[1][0] - centre[0][0], centre[1][1] - centre[0][1], centre[1][2] - centre[0][2]};
  double dir[3];
  VEC3_unitize(d, kUnitTolerance, centre_distance, dir);
  const double s = part_to_kernel();
  for (auto& c : centre) scaled(c, s, c);
  // The reference arc: arc 1 when the centres follow the axis, else arc 2.
  const int ref = std::fabs(dot(dir, axis) - 1.0) > kUnitTolerance ? 1 : 0;
  const double kernel_radius = radius * s;
  // The cylinder is deleted (through the kernel interface) unless it is handed back.
  int cylinder = 0;
  struct Drop {
    int* tag;
    ~Drop() { delete_kernel_entity(tag); }
  } drop{&cylinder};
  KI_crcysu(centre[ref], axis, &kernel_radius, &cylinder, error);
  if (*error != 0) return *error;
  double p[3];
  {
    CurveEvaluator e(arcs[ref]);
    e.point(start[ref], p);
  }
  scaled(p, s, p);
  const double reference[3] = {p[0] - centre[ref][0], p[1] - centre[ref][1], p[2] - centre[ref][2]};
  const double origin[2] = {0.0, 0.0};
  *error = kc_align_parameter_origin(cylinder, origin, centre[ref], axis, reference, KernelCalls::kInterface);
  if (*error != 0) return *error;
  *surface = std::exchange(cylinder, 0);
  return 0;
}

int kc16sh_cylinder_from_conic(unsigned curve1, unsigned curve2, double radius, const double axis[3], int* surface) {
  (void)curve2;
  *surface = 0;
  double centre[3] = {0, 0, 0};
  {
    CurveEvaluator e(curve1);
    const Conic c = read_conic(e);
    for (int k = 0; k < 3; ++k) centre[k] = c.centre[k];
  }
  const double s = part_to_kernel();
  scaled(centre, s, centre);
  const double kernel_radius = radius * s;
  int ifail = 0;
  KI_crcysu(centre, axis, &kernel_radius, surface, &ifail);
  if (ifail != 0) *surface = 0;
  return ifail;
}

// ---------------------------------------------------------------------------
// The ruled sheet between two conics
// ---------------------------------------------------------------------------
int kc16sh_ruled_sheet_from_conics(unsigned curve1, unsigned curve2, int orientation_code, double radius,
                                   const double axis[3], int* body, int* error) {
  *body = 0;
  *error = 0;
  g_sheet = SheetTags{};
  try {
    std::optional<CurveEvaluator> e1, e2;
    e1.emplace(curve1);
    e2.emplace(curve2);
    Conic c[2] = {read_conic(*e1), read_conic(*e2)};
    const CurveEvaluator* ev[2] = {&*e1, &*e2};
    const bool open = !c[0].closed;
    if (curve1_reversed(orientation_code)) std::swap(c[0].start, c[0].end);
    if (curve2_reversed(orientation_code)) std::swap(c[1].start, c[1].end);
    for (Conic& k : c) {
      double n[3];
      cross(k.x, k.y, n);
      VEC3_unitize(n, kUnitTolerance, nullptr, k.normal);
    }
    double mid[2][3];
    for (int i = 0; i < 2; ++i) ev[i]->point((c[i].start + c[i].end) / 2.0, mid[i]);
    double dir[3], length = 0.0;
    const double span[3] = {mid[1][0] - mid[0][0], mid[1][1] - mid[0][1], mid[1][2] - mid[0][2]};
    VEC3_unitize(span, kUnitTolerance, &length, dir);
    if (!(length > kUnitTolerance)) {
      const double d[3] = {c[1].centre[0] - c[0].centre[0], c[1].centre[1] - c[0].centre[1],
                           c[1].centre[2] - c[0].centre[2]};
      VEC3_unitize(d, kUnitTolerance, nullptr, dir);
    }
    if (dot(c[0].normal, dir) < 0.0) {
      for (double& v : c[0].normal) v = -v;
      for (Conic& k : c) std::swap(k.start, k.end);
    }
    if (dot(c[1].normal, dir) > 0.0)
      for (double& v : c[1].normal) v = -v;

    const double s = part_to_kernel();
    double centres[2][3];
    for (int i = 0; i < 2; ++i) scaled(c[i].centre, s, centres[i]);
    const double kernel_radius = radius * s;
    int ifail = 0;
    auto fail = [&](int code) {
      delete_sheet();
      *error = code;
      return 0;
    };
    KI_crcysu(centres[0], axis, &kernel_radius, &g_sheet.surface, &ifail);
    if (ifail != 0) return fail(ifail);

    // The ends of open curves and whether they meet.
    double ends[4][3] = {};  // P1s, P1e, P2s, P2e
    bool meet_start = false, meet_end = false;
    if (open) {
      for (int i = 0; i < 2; ++i) {
        ev[i]->point(c[i].start, ends[2 * i]);
        ev[i]->point(c[i].end, ends[2 * i + 1]);
      }
      for (auto& p : ends) scaled(p, s, p);
      meet_start = h302(ends[0], ends[3]) != 0;
      meet_end = h302(ends[1], ends[2]) != 0;
    }
    const SheetCase which = !open                     ? kClosed
                            : meet_start && meet_end  ? kMeetBoth
                            : meet_start              ? kMeetStartOnly
                            : meet_end                ? kMeetEndOnly
                                                      : kMeetNeither;
    const SheetTopology& topology = sheet_topology(which);

    // The edge curves; both circles take the surface's radius.
    for (int i = 0; i < 2 && ifail == 0; ++i) {
      if (c[i].arc) {
        KI_crcicu(centres[i], c[i].normal, &kernel_radius, &g_sheet.conics[static_cast<std::size_t>(i)], &ifail);
      } else {
        const double along = c[i].semi_axes[1] * s, across = c[i].semi_axes[0] * s;
        KI_crelcu(centres[i], c[i].normal, &along, c[i].x, &across, &g_sheet.conics[static_cast<std::size_t>(i)],
                  &ifail);
      }
    }
    if (ifail != 0) return fail(ifail);
    for (const SheetEdge& edge : topology.edges) {
      if (edge.geometry == EdgeGeometry::kLineA) {
        const double d[3] = {ends[2][0] - ends[1][0], ends[2][1] - ends[1][1], ends[2][2] - ends[1][2]};
        KI_crlicu(ends[1], d, &g_sheet.rulings[0], &ifail);
      } else if (edge.geometry == EdgeGeometry::kLineB) {
        const double d[3] = {ends[0][0] - ends[3][0], ends[0][1] - ends[3][1], ends[0][2] - ends[3][2]};
        KI_crlicu(ends[3], d, &g_sheet.rulings[1], &ifail);
      }
      if (ifail != 0) return fail(ifail);
    }
    for (VertexPoint v : topology.vertices) {
      const auto k = static_cast<std::size_t>(v);
      KI_crcapo(ends[k], &g_sheet.points[k], &ifail);
      if (ifail != 0) return fail(ifail);
    }
    int face4 = 0;
    *error = build_sheet(topology, &face4);
    if (*error != 0) {
      delete_sheet();
      return 0;
    }
    // The lists and both evaluators go before the sheet is pierced.
    delete_sheet_lists();
    e1.reset();
    e2.reset();
    int pierced = 0;
    KI_pierce(&face4, &pierced);
    *body = g_sheet.body;
    g_sheet = SheetTags{};
    return pierced;
  } catch (...) {
    delete_sheet();
    varnel::stamp_and_rethrow(kSource, kSheetHandlerLine);
  }
}

// ---------------------------------------------------------------------------
// The converter and its exported construction
// ---------------------------------------------------------------------------
void kc16shb(unsigned curve1, unsigned curve2, int orientation_code, double radius, double* matrix, int offset_face,
             int untrimmed, int* surface, int* body, double* centre_distance, int* error) {
  *surface = 0;
  *body = 0;
  *centre_distance = 0.0;
  const double* axis = matrix + 6;
  int sub = 0;
  if (is_arc(curve_type(curve1, &sub)) && is_arc(curve_type(curve2, &sub))) {
    kc16sh_cylinder_from_arcs(curve1, curve2, orientation_code, radius, axis, centre_distance, surface, error);
  } else if (untrimmed != 0 && offset_face == 0) {
    *error = 0;
    kc16sh_ruled_sheet_from_conics(curve1, curve2, orientation_code, radius, axis, body, error);
  } else {
    *error = kc16sh_cylinder_from_conic(curve1, curve2, radius, axis, surface);
  }
}

void kc16sh(unsigned face, double* tolerances, int offset_face, int* surface, int* body, int* curves3d, int* error) {
  (void)tolerances;
  *surface = 0;
  *body = 0;
  *curves3d = 0;
  *error = 0;
  const tag_t f = face;
  tag_t old_surface = es7111(&f);
  tag_t curves[2] = {NULL_TAG, NULL_TAG};
  for (int i = 1; i <= 2; ++i) es1640(&old_surface, &i, &curves[i - 1]);
  int code = 0;
  double value = 0.0, matrix[9];
  es1617(&old_surface, &code);
  es1613(&old_surface, &value);
  ES_ask_matrix_values_of_entity(old_surface, matrix);
  const int untrimmed = es7149(&f);
  double centre_distance = 0.0;
  kc16shb(curves[0], curves[1], code, value, matrix, offset_face, untrimmed, surface, body, &centre_distance, error);
  int sub = 0;
  const bool both_arcs = is_arc(curve_type(curves[0], &sub)) && is_arc(curve_type(curves[1], &sub));
  *curves3d = !both_arcs && !(untrimmed != 0 && offset_face == 0) ? 1 : 0;
}
