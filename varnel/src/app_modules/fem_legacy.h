// Old finite-element data: the routines of the conversion of old loads into GFEM
// loads, of their application position and direction, and of old ANSYS element
// types. They follow the host's numbered-routine style (every argument by
// pointer, 1-based numbers, an integer status out-parameter where there is one:
// 0 ok) and work on the work part, the FEM master (femcom byte 1000) and the FEM
// module's blocks femcom and abfem.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Load position and direction
// ---------------------------------------------------------------------------
// The application position of a new GFEM load (its load-table index is its subtype).
void FEM_load_position(const tag_t* load, double* position);
// The direction of a new GFEM load.
void FEM_load_direction(const tag_t* load, double* direction);
// The centroid of an element from its node coordinates (three per node, `count`
// nodes in the order of its node list), by the weights of its shape.
void FEM_element_centroid(const tag_t* element, const int* count, const double* coordinates, double* centroid);
// Centroid and unit normal of element face `face` (its absolute value is compared);
// status 1 when the element's face template has no such face.
void FEM_element_face_centroid(const tag_t* element, const int* face, double* centroid, double* normal,
                               int* status);
// Centroid and in-plane direction of element edge `edge` for a load of load-table
// index `load_type`; status 1 when the element's edge template has no such edge.
void FEM_element_edge_centroid(const tag_t* element, const int* edge, const int* load_type, double* centroid,
                               double* direction, int* status);
// The unit tangent of a geometry point's edge at its stored parameter.
void FEM_edge_tangent_at_parameter(const tag_t* point, double* tangent);
// The negated normal of a geometry point's face at its stored parameters.
void FEM_face_normal_at_parameters(const tag_t* point, double* normal);
// An edge at unit parameter t over its bounds: mode 1 the point, mode 2 the first derivative.
void FEM_edge_eval_at_parameter(const tag_t* edge, const double* t, const int* mode, double* result);
// A face at unit parameters (u, v): mode 1 the point, mode 2 the normal.
void FEM_face_eval_at_unit_parameters(const tag_t* face, const double* uv, const int* mode, double* result);

// ---------------------------------------------------------------------------
// GFEM loads and local coordinate systems
// ---------------------------------------------------------------------------
// A new GFEM load of the subtype (1..7) with its first record; *entity 0 on a bad subtype.
void es3170(const int* first, const int* old_integer, const int* cells, const int* subtype, tag_t* entity);
// One old load into a GFEM load.
void FEM_convert_load_record(const int* old_subtype, const int* old_integer, const tag_t* old_load,
                             const tag_t* loaded_entity, const tag_t* pressure_entity, const int* second_integer,
                             const double* value, const double* direction);
// The first local coordinate system of the work part with the identifier; *found 0 and *csys 0 when none.
void FEM_find_local_csys(const int* identifier, int* found, tag_t* csys);
// The three cell numbers of a position in the FEM options' box.
void FEM_position_cells(const double* position, int* cells);

namespace varnel::fem {

// Record codes of the old FEM data used by these routines.
constexpr int kCodeLoadMain = 1122882;
constexpr int kCodeApplication = 139904;
constexpr int kCodeLoadNodes = 74273;
constexpr int kCodeLoadNodesPartner = 536945185;
constexpr int kCodeLoadElements = 74241;
constexpr int kCodeLoadElementsPartner = 536945153;
constexpr int kCodeLoadFaceNumber = 74336;
constexpr int kCodeLoadReals = 201588768;
constexpr int kCodeLoadIntegers = 65600;
constexpr int kCodeLoadCsys = 73825;
constexpr int kCodeLoadCsysPartner = 536944737;
constexpr int kCodeLoadVectors = 202384032;
constexpr int kCodeCsysFrame = 203694240;
constexpr int kCodeCsysIdentifier = 73856;
constexpr int kCodeOldLoad = 68488227;
constexpr int kCodeOldPressureLoad = 68553731;
constexpr int kCodePointReference = 67193985;
constexpr int kCodePointData = 1526978;
constexpr int kCodeElementNodes = -2080306271;
constexpr int kCodeElementLink = -2013068989;
constexpr int kCodeElementType = 860582;
constexpr int kCodeSolverName = 1212812487;
constexpr int kCodeOldLoadSet = 1969378;
constexpr int kCodeLoadSet = 14885346;

// femcom and abfem fields these routines read.
constexpr int kFemcomMaster = 1000;
constexpr int kFemcomCsysDisplay = 1220;
constexpr int kFemcomLoadDisplay = 1212;
constexpr int kFemcomAbridgedSwitch = 2396;
constexpr int kFemcomAbridgedDisplayOn = 2408;
constexpr int kFemcomAbridgedDisplayOff = 2412;
constexpr int kAbfemAbridged = 4;

// The part new GFEM entities belong to: the record manager's current part, the
// work part when none is current (outside a part load).
tag_t current_part();
// Number of elements of a code of an entity (over all its records).
int code_element_count(tag_t entity, int code);

// Element shapes: geometric kind, node template, face and edge templates.
enum class ShapeKind { None, Point, Line, Tri3, Tri6, Quad, Tet, Pyramid, Wedge, Hex };
struct Shape {
  ShapeKind kind = ShapeKind::None;
  int family = 0;              // 1 line, 2 plane, 3 solid, 4 point, 0 unknown
  std::vector<int> nodes;      // template position -> node-list position (0: absent)
  std::vector<std::vector<int>> faces;  // per face: signed face number, then template positions
  std::vector<std::vector<int>> edges;  // per edge: signed edge number, then template positions
  std::vector<double> weights;          // centroid weight per template position, every node present
};
// The centroid weights of a shape for an element whose template positions hold a
// node where `present` says so (a mid-side position without its node weighs 0 and
// its corners lose nothing for it).
std::vector<double> centroid_weights(const Shape& shape, const std::vector<bool>& present);
// The shape of a shape code (1..34); kind None for other codes.
const Shape& shape_of_code(int shape_code);

// The ANSYS element table with its property layouts.
constexpr int kAnsysElementCount = 68;
struct AnsysEntry {
  std::string name;           // element name (at most 12 characters)
  int shape = 0, topology = 0, node_template = 0;
  std::string property_name;  // property-set name ("None" without constants)
  int flag = 0;
  int integers = 0;                // integer constants (none in this table)
  std::vector<std::string> reals;  // names of the real constants (kind 2, default 0.0)
};
const std::vector<AnsysEntry>& ansys_table();

}  // namespace varnel::fem
