// Solver identification of the old FEM data and the built-in element-type and
// load-type tables of its solvers; solvers without tables read the QBX data. Also
// the reconciliation of the FEM master's load-type records with the load table.
#include <algorithm>
#include <cstring>
#include <string>

#include "app_modules/fem.h"
#include "zjhost/fem.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace vf = varnel::fem;

namespace {

// Names are stored eight characters wide with trailing blanks, since both lookups below hand
// cmbytu a length of eight.
struct SolverName {
  const char* name;
  int code;
};
const SolverName kSolverNames[] = {
    {"Nastran ", kFemSolverNastran}, {"ANSYS   ", kFemSolverAnsys},   {"Neutral ", kFemSolverNeutral},
    {"Moldflow", kFemSolverMoldflow}, {"Boundary", kFemSolverBoundary}, {"Gfemfea ", kFemSolverGfemfea},
    {"MSC_Nv67", kFemSolverMscV67},  {"MSC_Nv68", kFemSolverMscV68},
};

// Element-type rows: name, shape code, topology index, node-template index, and the
// property masks 2 and 3 (mask 1 is 0 for every solver).
struct ElementRow {
  const char* name;
  int shape;
  // Zero and 50 to 99 make FEM_element_descriptor report empty edge and face masks; other values,
  // including those from 101 up, get masks derived from the shape code.
  int topology;
  int node_template;
  int mask2;
  int mask3;
};

// Property masks of the element library: shells take the thickness set (mask 2),
// bars and beams the section set (mask 3), ANSYS shells and planes one flag each.
constexpr int kShell = 7;
constexpr int kSection = 30;

// In this and the following element tables the row order is the numbering: index j of
// FEM_element_descriptor is the row's place counted from 1. Names must fit 12 characters, because
// blank_copy cuts anything longer.
const ElementRow kNastran[] = {
    {"Bar", 3, 6, 4, 0, kSection},      {"Beam", 3, 6, 4, 0, kSection},     {"Conrod", 2, 2, 2, 0, 0},
    {"Damp1", 2, 2, 2, 0, 0},           {"Damp2", 2, 2, 2, 0, 0},           {"Elas1", 2, 2, 2, 0, 0},
    {"Elas2", 2, 2, 2, 0, 0},           {"Gap", 3, 5, 4, 0, 0},             {"Hexa", 24, 41, 35, 0, 0},
    {"Hexa-8", 17, 33, 27, 0, 0},       {"Hex20", 25, 42, 36, 0, 0},        {"Penta", 22, 39, 33, 0, 0},
    {"Penta-6", 13, 27, 21, 0, 0},      {"Plotel", 2, 2, 2, 0, 0},          {"Quad4", 7, 15, 10, kShell, 0},
    {"Quad8", 15, 30, 24, kShell, 0},   {"Rod", 2, 2, 2, 0, 0},             {"Shear", 7, 15, 10, kShell, 0},
    {"Tetra", 8, 20, 14, 0, 0},         {"Traprg", 7, 13, 10, 0, 0},        {"Tria3", 5, 10, 7, kShell, 0},
    {"Tria6", 10, 23, 17, kShell, 0},   {"Triarg", 5, 9, 7, 0, 0},          {"Triax6", 11, 24, 18, 0, 0},
    {"Tube", 2, 2, 2, 0, 0},            {"Visc", 2, 2, 2, 0, 0},            {"Rbar", 2, 2, 2, 0, 0},
    {"Rrod", 2, 2, 2, 0, 0},            {"Rtrplt", 5, 9, 7, 0, 0},          {"Ftube", 2, 3, 2, 0, 0},
    {"Nftube", 2, 3, 2, 0, 0},          {"Hbdy-LINE", 2, 3, 2, 0, 0},       {"Hbdy-REV", 2, 3, 2, 0, 0},
    {"Hbdy-AREA3", 5, 10, 7, 0, 0},     {"Hbdy-AREA4", 7, 15, 10, 0, 0},    {"Hbdy-ELCYL", 2, 3, 2, 0, 0},
    {"Hbdy-FTUBE", 2, 3, 2, 0, 0},      {"Bar-2", 2, 3, 2, 0, kSection},    {"Beam-2", 2, 3, 2, 0, kSection},
    {"Gap-2", 2, 3, 4, 0, 0},
};

const ElementRow kAnsys[] = {
    {"Link1", 2, 2, 2, 0, 0},          {"Beam3", 2, 3, 2, 0, 0},          {"Beam4-2", 2, 4, 3, 0, 0},
    {"Beam4-3", 3, 7, 5, 0, 0},        {"Link8", 2, 2, 2, 0, 0},          {"Link10", 2, 2, 2, 0, 0},
    {"Contac12", 2, 2, 2, 0, 0},       {"Combin14", 2, 2, 2, 0, 0},       {"Pipe20", 2, 3, 2, 0, 0},
    {"Beam23", 2, 3, 2, 0, 0},         {"Beam24", 3, 7, 5, 0, 0},         {"Plane25", 31, 14, 10, 0, 1},
    {"Combin40", 2, 2, 2, 0, 0},       {"Shell41", 31, 19, 13, 1, 0},     {"Plane42", 31, 14, 10, 0, 1},
    {"Shell43", 7, 18, 12, 1, 0},      {"Beam44", 3, 7, 5, 0, 0},         {"Solid45", 18, 34, 28, 0, 0},
    {"Contac52", 2, 2, 2, 0, 0},       {"Beam54", 2, 3, 2, 0, 0},         {"Pipe59", 2, 2, 2, 0, 0},
    {"Pipe60", 3, 6, 4, 0, 0},         {"Shell63", 31, 16, 11, 1, 0},     {"Solid64", 18, 34, 28, 0, 0},
    {"Solid65", 18, 34, 28, 0, 0},     {"Plane82-4", 7, 14, 10, 0, 1},    {"Plane82-5", 9, 21, 15, 0, 1},
    {"Plane82-6", 12, 25, 19, 0, 1},   {"Plane82-7", 14, 28, 22, 0, 1},   {"Plane82-8", 16, 31, 25, 0, 1},
    {"Plane83-4", 7, 14, 10, 0, 1},    {"Plane83-5", 9, 21, 15, 0, 1},    {"Plane83-6", 12, 25, 19, 0, 1},
    {"Plane83-7", 14, 28, 22, 0, 1},   {"Plane83-8", 16, 31, 25, 0, 1},   {"Shell93-4", 7, 17, 11, 1, 0},
    {"Shell93-5", 9, 22, 16, 1, 0},    {"Shell93-6", 12, 26, 20, 1, 0},   {"Shell93-7", 14, 29, 23, 1, 0},
    {"Shell93-8", 16, 32, 26, 1, 0},   {"Solid95", 26, 43, 37, 0, 0},     {"Solid5", 18, 47, 28, 0, 0},
    {"Stif6", 31, 13, 10, 0, 0},       {"Link31", 2, 2, 2, 0, 0},         {"Link32", 2, 3, 2, 0, 0},
    {"Link33", 2, 3, 2, 0, 0},         {"Link34", 2, 2, 2, 0, 0},         {"Plane35", 10, 48, 17, 0, 1},
    {"Combin37-3", 3, 5, 4, 0, 0},     {"Combin37-4", 32, 49, 42, 0, 0},  {"Combin39", 2, 2, 2, 0, 0},
    {"Plane55", 31, 14, 10, 0, 1},     {"Shell57", 31, 16, 11, 1, 0},     {"Fluid66-2", 2, 3, 2, 0, 0},
    {"Fluid66-4", 32, 101, 42, 0, 0},  {"Plane67", 31, 14, 10, 0, 1},     {"Link68", 2, 3, 2, 0, 0},
    {"Solid69", 18, 34, 28, 0, 0},     {"Solid70", 18, 34, 28, 0, 0},     {"Mass71", 1, 1, 1, 0, 0},
    {"Plane75", 31, 14, 10, 0, 1},     {"Plane77", 16, 31, 25, 0, 1},     {"Plane78", 16, 31, 25, 0, 1},
    {"Solid87", 34, 44, 44, 0, 0},     {"Solid90", 26, 43, 37, 0, 0},     {"Solid98", 34, 102, 44, 0, 0},
    {"Solid72", 8, 103, 45, 0, 0},     {"Solid92", 34, 104, 44, 0, 0},
};

const ElementRow kNeutral[] = {
    {"Nrod", 2, 50, 2, 0, 0},     {"Nbeam", 3, 51, 4, 0, 0},    {"Ntri", 5, 52, 7, 0, 0},
    {"Nquad", 7, 53, 10, 0, 0},   {"Ntetra", 8, 54, 14, 0, 0},  {"Nwedge", 13, 55, 21, 0, 0},
    {"Nbox", 17, 56, 27, 0, 0},   {"Ntrim", 10, 57, 17, 0, 0},  {"Nquadm", 15, 58, 24, 0, 0},
    {"Nboxm", 24, 59, 35, 0, 0},  {"Nwedgem", 22, 60, 33, 0, 0}, {"Nboxma", 26, 61, 37, 0, 0},
    {"Nbox16", 23, 62, 34, 0, 0}, {"Nbox8", 18, 63, 28, 0, 0},  {"Npipe3", 4, 64, 6, 0, 0},
    {"Npipe4", 6, 65, 9, 0, 0},   {"Nquad5", 9, 66, 15, 0, 0},  {"Nquad6", 12, 67, 19, 0, 0},
    {"Nquad7", 14, 68, 22, 0, 0}, {"Nbox10", 19, 69, 30, 0, 0}, {"Nbox12", 20, 70, 31, 0, 0},
    {"Nbox14", 21, 71, 32, 0, 0}, {"Nmass1", 1, 0, 0, 0, 0},    {"Nmass5", 1, 0, 0, 0, 0},
    {"Ntrima", 11, 72, 18, 0, 0}, {"Nboxmb", 25, 73, 36, 0, 0},
};

const ElementRow kCode4[] = {
    {"Tri", 5, 9, 7, 0, 0},
    {"Runner", 2, 2, 2, 0, 0},
    {"Quad", 7, 13, 10, 0, 0},
};

struct ElementTable {
  const ElementRow* rows;
  int size;
};
// The row count is deduced from the array itself, so adding a row needs no second edit.
template <std::size_t N>
constexpr ElementTable table_of(const ElementRow (&rows)[N]) {
  return {rows, static_cast<int>(N)};
}

// False sends the caller to the QBX data instead. The set of solvers differs from that of
// load_table: Boundary has built-in loads but no built-in elements.
bool element_table(int code, ElementTable* table) {
  switch (code) {
    case kFemSolverNastran: *table = table_of(kNastran); return true;
    case kFemSolverAnsys: *table = table_of(kAnsys); return true;
    case kFemSolverNeutral: *table = table_of(kNeutral); return true;
    case kFemSolverCode4: *table = table_of(kCode4); return true;
    default: return false;
  }
}

// Edges and faces of an element by its shape code, in the standard node order of
// the element library: points none, lines one edge, triangles 3 edges and a face,
// quadrilaterals 4 and 1, tetrahedra 6 and 4, wedges 9 and 5, pyramids 8 and 5,
// hexahedra 12 and 6.
void edges_and_faces(int shape, int* edges, int* faces) {
  *edges = 0;
  *faces = 0;
  // Shape 1 and unlisted codes keep 0 edges and 0 faces. A new shape code needs a case here and in
  // FEM_shape_family, which groups the same codes.
  switch (shape) {
    case 2: case 3: case 4: case 6: case 32: case 33: *edges = 1; break;
    case 5: case 10: case 11: *edges = 3; *faces = 1; break;
    case 7: case 9: case 12: case 14: case 15: case 16: case 27: case 31: *edges = 4; *faces = 1; break;
    case 8: case 34: *edges = 6; *faces = 4; break;
    case 13: case 22: *edges = 9; *faces = 5; break;
    case 28: case 29: case 30: *edges = 8; *faces = 5; break;
    case 17: case 18: case 19: case 20: case 21: case 23: case 24: case 25: case 26: *edges = 12; *faces = 6; break;
    default: break;
  }
}

// Sets one bit per edge or face from bit 0, plus bit 12 when there is exactly one or bit 13 when
// there are several. One gives 1 + 4096 = 4097, three give 7 + 8192 = 8199, and zero gives 0. The
// largest count passed in is 12, which ends at bit 11, so the count bits never run into the two
// marker bits.
int entity_mask(int count) {
  int mask = 0;
  for (int n = 1; n <= count; ++n) mask |= 1 << (n - 1);
  if (count == 1) mask |= 1 << 12;
  if (count >= 2) mask |= 1 << 13;
  return mask;
}

// Load-type rows: name, enabled flag, application kind, integer/real/vector counts,
// direction mode, and the first component-flag triple (0: none).
struct LoadRow {
  const char* name;
  int enabled;
  int application;
  int ints;
  int reals;
  int vectors;
  int mode;
  int triple;  // 1: (1, 0, 1); 2: (1, 1, 0); 3: (0, 0, 0)
};
// kT000 is not the same as 0: it writes three zeros, while 0 writes nothing and leaves the
// caller's flags as they were.
constexpr int kT101 = 1, kT110 = 2, kT000 = 3;

// Row order is the load index here too, and FEM_find_load_type recognises stored records by name,
// so a renamed row no longer matches records written under the old name. The two vector flux rows
// carry a vector but no triple, which leaves their flags at -1.
const LoadRow kNastranLoads[] = {
    {"Force", 1, 1, 0, 0, 1, 2, kT101},
    {"Moment", 1, 1, 0, 0, 1, 2, kT101},
    {"Displacement", 1, 1, 0, 0, 1, 3, kT110},
    {"Rotation", 1, 1, 0, 0, 1, 3, kT110},
    {"Nodal Temperature", 1, 1, 0, 1, 0, 1, 0},
    {"Unif Edge Press", 1, 4, 0, 1, 0, 1, 0},
    {"Unif Surf Press", 1, 3, 0, 1, 0, 1, 0},
    {"Gravity Vector", 1, 1, 0, 0, 1, 2, kT101},
    {"Rotational Force", 1, 1, 0, 1, 1, 2, kT101},
    {"Dist. Beam Force", 1, 4, 1, 4, 0, 1, 0},
    {"Dist. Beam Moment", 1, 4, 1, 4, 0, 1, 0},
    {"Conc. Beam Force", 1, 4, 1, 2, 0, 1, 0},
    {"Conc. Beam Moment", 1, 4, 1, 2, 0, 1, 0},
    {"Multi. Point Constr.", 1, 1, 0, 12, 0, 1, 0},
    {"Directed Pressure", 1, 3, 0, 4, 1, 2, kT101},
    {"Non-UNIFORM Pressure", 1, 3, 0, 4, 0, 1, 0},
    {"uniform Surf Flux", 1, 3, 0, 1, 0, 1, 0},
    {"Non-UNIFRM Surf Flux", 1, 3, 0, 4, 0, 1, 0},
    {"vector Surf Flux", 1, 3, 0, 1, 1, 2, 0},
    {"Diff Surf Radiation", 0, 3, 4, 0, 0, 1, kT000},
    {"Uniform Edge Flux", 1, 4, 0, 1, 0, 1, 0},
    {"Non-UNIFRM Edge Flux", 1, 4, 0, 2, 0, 1, 0},
    {"vector Edge Flux", 1, 4, 0, 1, 1, 2, 0},
    {"Diff Edge Radiation", 0, 4, 4, 0, 0, 1, kT000},
    {"Vol Heat Generation", 1, 2, 0, 1, 0, 1, 0},
    {"Surface Convection", 0, 3, 0, 2, 0, 1, 0},
    {"Edge Convection", 0, 4, 0, 2, 0, 1, 0},
};

const LoadRow kAnsysLoads[] = {
    {"Force", 1, 1, 0, 0, 1, 2, kT101},
    {"Moment", 1, 1, 0, 0, 1, 2, kT101},
    {"Displacement", 1, 1, 0, 0, 1, 3, kT110},
    {"Rotation", 1, 1, 0, 0, 1, 3, kT110},
    {"Nodal Temperature", 1, 1, 0, 1, 0, 1, 0},
    {"Unif Edge Press", 1, 4, 0, 1, 0, 1, 0},
    {"Unif Surf Press", 1, 3, 0, 1, 0, 1, 0},
    {"Nodal Heat Flows", 1, 1, 0, 1, 0, 1, 0},
    {"Nodal Heat Generat.", 1, 1, 0, 1, 0, 1, 0},
    {"Edge Convections", 1, 4, 0, 2, 0, 1, 0},
    {"Face Convections", 1, 3, 0, 2, 0, 1, 0},
    {"Elem Heat Generation", 1, 2, 0, 1, 0, 1, 0},
};

const LoadRow kNeutralLoads[] = {
    {"Force", 1, 1, 0, 0, 1, 2, kT101},
    {"Moment", 1, 1, 0, 0, 1, 2, kT101},
    {"Displacement", 1, 1, 0, 0, 1, 3, kT110},
    {"Rotation", 1, 1, 0, 0, 1, 3, kT110},
    {"Nodal Temperature", 1, 1, 0, 1, 0, 1, 0},
};

const LoadRow kBoundaryLoads[] = {
    {"Force", 1, 1, 0, 0, 1, 2, kT101},
    {"Displacement", 1, 1, 0, 0, 1, 3, kT110},
    {"Acceleration", 1, 1, 0, 0, 1, 2, kT101},
    {"Face Force", 1, 3, 0, 0, 1, 2, kT101},
    {"Face Displacement", 1, 3, 0, 0, 1, 3, kT110},
    {"Edge Traction", 1, 4, 0, 0, 1, 2, kT101},
    {"Edge Displacement", 1, 4, 0, 0, 1, 3, kT110},
    {"Face Pressure", 1, 3, 0, 1, 0, 1, 0},
};

struct LoadTable {
  const LoadRow* rows;
  int size;
};
template <std::size_t N>
constexpr LoadTable loads_of(const LoadRow (&rows)[N]) {
  return {rows, static_cast<int>(N)};
}

bool load_table(int code, LoadTable* table) {
  switch (code) {
    case kFemSolverNastran: *table = loads_of(kNastranLoads); return true;
    case kFemSolverAnsys: *table = loads_of(kAnsysLoads); return true;
    case kFemSolverNeutral: *table = loads_of(kNeutralLoads); return true;
    case kFemSolverBoundary: *table = loads_of(kBoundaryLoads); return true;
    default: return false;
  }
}

// The code is preset so that a failed lookup still has a defined result, and the name is thrown
// away.
int master_solver() {
  char name[8];
  std::memset(name, ' ', sizeof name);
  int code = kFemSolverOther;
  FEM_ask_solver_code(name, &code);
  return code;
}

// The built-in row of load j of the master's solver; null outside the table. *table
// tells whether the solver has a built-in table at all.
const LoadRow* load_row(int j, bool* built_in) {
  LoadTable table{};
  *built_in = load_table(master_solver(), &table);
  // An index outside an existing table returns null with *built_in true. Callers rely on that
  // difference: they go to the QBX data only when the solver has no table, not when the index is
  // merely out of range.
  if (!*built_in || j < 1 || j > table.size) return nullptr;
  return &table.rows[j - 1];
}

// Fills a fixed-width field without a terminator; longer text is cut at width.
void blank_copy(const char* text, char* out, std::size_t width) {
  std::memset(out, ' ', width);
  std::memcpy(out, text, std::min(width, std::strlen(text)));
}

// Upper limit for the walks that probe load entries one by one; they normally stop earlier, at the
// first index load_entry_exists rejects.
constexpr int kMaxLoads = 2000;
constexpr int kMaxLoadRecords = 1000;
constexpr int kLoadNameLength = 20;
// Flags come in groups of three, so a load has 45 of them.
constexpr int kTriples = 15;
// A load-type record holds the name in item 1, the enabled flag in item 7 and the 45 flags in
// items 8 to 52.
constexpr int kFlagsItem = 8;
constexpr int kEnabledItem = 7;

// Whether the load table of the master's solver has entry j.
bool load_entry_exists(int j) {
  bool built_in = false;
  if (load_row(j, &built_in) != nullptr) return true;
  if (built_in || j < 1) return false;
  // QBX_load_application writes 0 when the index is past the last load and leaves its outputs
  // alone when a read fails. Starting from 0 makes both cases answer false, so a walk over the
  // entries ends instead of running on to kMaxLoads.
  int available = 0, application = 0;
  QBX_load_application(&j, &available, &application);
  return application != 0;
}

void table_load_name(int j, char* name) {
  // FEM_load_descriptor may leave the name untouched, so the blanks give the 20-byte comparisons
  // defined contents in that case.
  std::memset(name, ' ', kLoadNameLength);
  int enabled = 0;
  FEM_load_descriptor(&j, name, &enabled);
}

int record_count(tag_t entity, int code) {
  int n = 0;
  rm503(&entity, &code, &n);
  return n;
}

void record_name(tag_t master, int record, char* name) {
  // Starting from blanks keeps a short stored name comparable, byte for byte, with the padded
  // table name.
  std::memset(name, ' ', kLoadNameLength);
  const int code = vf::kLoadTypeCode;
  int item = 1, capacity = kLoadNameLength, length = 0;
  rm425(&master, &code, &record, &item, &capacity, name, &length);
}

// The 45 component flags of table entry j: all -1, then the first triple.
void table_flags(int j, int* flags) {
  // A built-in row writes one triple or none, and a QBX load writes up to 15, so the array needs
  // all 45 places and -1 marks those left unset.
  std::fill(flags, flags + 3 * kTriples, -1);
  FEM_load_component_flags(&j, flags);
}

}  // namespace

void FEM_solver_code_of_name(const char* name, int* code) {
  *code = kFemSolverOther;
  const int eight = 8;
  for (const SolverName& s : kSolverNames) {
    // These two names end as kFemSolverOther here, which sends the element lookups to the QBX
    // data, whereas FEM_ask_solver_code does return their own codes.
    if (s.code == kFemSolverMscV67 || s.code == kFemSolverMscV68) continue;
    if (cmbytu(name, s.name, &eight) == 1) {
      *code = s.code;
      return;
    }
  }
}

// name is written only once a solver record has been read, so callers preset it. A name that
// matches no entry is still handed back, with the code kFemSolverOther.
void FEM_ask_solver_code(char* name, int* code) {
  *code = kFemSolverOther;
  tag_t master = FEM_master_entity();
  if (master == NULL_TAG) return;
  const int solver_code = vf::kSolverNameCode;
  // A master whose solver record holds no name (item 2) names no solver.
  if (record_count(master, solver_code) < 1 || RM_ask_record_length(master, solver_code, 1) < 2) return;
  char read[8];
  std::memset(read, ' ', sizeof read);
  int record = 1, item = 2, capacity = 8, length = 0;
  rm425(&master, &solver_code, &record, &item, &capacity, read, &length);
  std::memcpy(name, read, sizeof read);
  const int eight = 8;
  for (const SolverName& s : kSolverNames)
    if (cmbytu(read, s.name, &eight) == 1) {
      *code = s.code;
      return;
    }
}

int FEM_solver_orientation(int code) { return code == kFemSolverAnsys ? -1 : 1; }

// The solver comes from the given name, not from the master as in the load functions. When the QBX
// data cannot be read, *size keeps its old value.
void FEM_element_table_size(const char* solver, int* size) {
  int code = kFemSolverOther;
  FEM_solver_code_of_name(solver, &code);
  ElementTable table{};
  if (element_table(code, &table)) {
    *size = table.size;
    return;
  }
  QBX_element_table_size(size);
}

// Fills five masks: edges, faces, a constant 0, then the row's two property masks. Nastran Quad4
// has 4 edges and 1 face, giving 15 + 8192 = 8207, 4097, 0, 7, 0.
void FEM_element_descriptor(const char* solver, const int* j, const int* table_set, char* name, int* shape,
                            int* node_template, int* masks) {
  (void)table_set;
  int code = kFemSolverOther;
  FEM_solver_code_of_name(solver, &code);
  ElementTable table{};
  if (!element_table(code, &table)) {
    QBX_element_descriptor(j, name, shape, node_template, masks);
    return;
  }
  // An index outside the built-in table leaves every output unchanged.
  if (*j < 1 || *j > table.size) return;
  const ElementRow& row = table.rows[*j - 1];
  blank_copy(row.name, name, 12);
  *shape = row.shape;
  *node_template = row.node_template;
  int edges = 0, faces = 0;
  // Neutral Nquad has topology 53, so both masks are 0 although its shape has edges; ANSYS
  // Fluid66-4 has topology 101 and keeps the single edge of shape 32.
  bool no_topology = row.topology == 0 || (row.topology >= 50 && row.topology <= 99);
  if (!no_topology) edges_and_faces(row.shape, &edges, &faces);
  masks[0] = no_topology ? 0 : entity_mask(edges);
  masks[1] = no_topology ? 0 : entity_mask(faces);
  masks[2] = 0;
  masks[3] = row.mask2;
  masks[4] = row.mask3;
}

// Groups shapes as 1 for lines, 2 for triangles and quadrilaterals, 3 for solids and 4 for the
// point; 0 means an unknown code.
int FEM_shape_family(int shape) {
  switch (shape) {
    case 1: return 4;
    case 2: case 3: case 4: case 6: case 32: case 33: return 1;
    case 5: case 7: case 9: case 10: case 11: case 12: case 14: case 15: case 16: case 27: case 31: return 2;
    case 8: case 13: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
    case 28: case 29: case 30: case 34: return 3;
    default: return 0;
  }
}

void FEM_load_descriptor(const int* j, char* name, int* enabled) {
  bool built_in = false;
  if (const LoadRow* row = load_row(*j, &built_in)) {
    blank_copy(row->name, name, kLoadNameLength);
    *enabled = row->enabled;
  } else if (!built_in) {
    // The QBX reader sets the enabled flag to 0 for each load it can read. An index past the end
    // of a built-in table reaches neither branch and changes nothing.
    QBX_load_name(j, name, enabled);
  }
}

void FEM_load_application(const int* j, int* enabled, int* application) {
  bool built_in = false;
  if (const LoadRow* row = load_row(*j, &built_in)) {
    *enabled = row->enabled;
    *application = row->application;
  } else if (!built_in) {
    // From the QBX data the first output is not a plain flag: it is 1 when the load's attribute
    // matches the current option, -1 when it does not, and 0 past the last load.
    QBX_load_application(j, enabled, application);
  } else {
    *enabled = 0;
    *application = 0;
  }
}

// Outputs stay untouched for an index outside a built-in table, so callers set them beforehand.
void FEM_load_value_counts(const int* j, int* ints, int* reals, int* vectors) {
  bool built_in = false;
  if (const LoadRow* row = load_row(*j, &built_in)) {
    *ints = row->ints;
    *reals = row->reals;
    *vectors = row->vectors;
  } else if (!built_in) {
    QBX_load_value_counts(j, ints, reals, vectors);
  }
}

void FEM_load_direction_mode(const int* j, int* application, int* mode, int* position) {
  bool built_in = false;
  if (const LoadRow* row = load_row(*j, &built_in)) {
    *application = row->application;
    *mode = row->mode;
    *position = 1;
  } else if (!built_in) {
    QBX_load_direction_mode(j, application, mode, position);
  }
}

void FEM_load_component_flags(const int* j, int* flags) {
  bool built_in = false;
  if (const LoadRow* row = load_row(*j, &built_in)) {
    // Returning early preserves the -1 values that table_flags has put in the array.
    if (row->triple == 0) return;
    // Indexed by the row's triple code: Force has 1 and yields (1, 0, 1), Displacement has 2 and
    // yields (1, 1, 0). Row 0 only keeps the indexes aligned.
    const int triples[4][3] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    std::copy(triples[row->triple], triples[row->triple] + 3, flags);
  } else if (!built_in) {
    QBX_load_component_flags(j, flags);
  }
}

// Translates record i of the master into a load table index. The result has three meanings: 0 when
// there is no such record, -1 when the record exists but its name is in no table entry, and
// otherwise the index. FEM_convert_load_types depends on telling 0 from -1.
void FEM_find_load_type(const int* i, int* j) {
  *j = 0;
  tag_t master = FEM_master_entity();
  if (master == NULL_TAG || *i < 1 || record_count(master, vf::kLoadTypeCode) < *i) return;
  char name[kLoadNameLength];
  record_name(master, *i, name);
  *j = -1;
  for (int k = 1; k <= kMaxLoads && load_entry_exists(k); ++k) {
    char table_name[kLoadNameLength];
    table_load_name(k, table_name);
    // All 20 characters must agree, case and blanks included, and the first matching entry wins.
    if (std::memcmp(name, table_name, kLoadNameLength) != 0) continue;
    *j = k;
    break;
  }
  const int option = 200, mode = 1;
  // Only for this solver, and only with the option at 1, a match on entry 5 is reported as 6.
  if (*j == 5 && master_solver() == kFemSolverGfemfea && fe012(&option, &mode) == 1.0) *j = 6;
}

// Returns in *i the master's record for table entry j, creating it when no record has that name.
// Zero means there is no master or no such entry. Because an existing record is reused, repeated
// calls do not pile up duplicates among the records searched.
void FEM_find_or_add_load_type(const int* j, int* i) {
  *i = 0;
  tag_t master = FEM_master_entity();
  if (master == NULL_TAG || !load_entry_exists(*j)) return;
  char table_name[kLoadNameLength];
  table_load_name(*j, table_name);
  int records = record_count(master, vf::kLoadTypeCode);
  for (int r = 1; r <= std::min(records, kMaxLoadRecords); ++r) {
    char name[kLoadNameLength];
    record_name(master, r, name);
    if (std::memcmp(name, table_name, kLoadNameLength) == 0) {
      *i = r;
      return;
    }
  }
  const int code = vf::kLoadTypeCode;
  int record = 0;
  // The record has to be created first, since its number addresses the writes that follow.
  rm206(&master, &code, &record);
  int item = 1, length = kLoadNameLength, one = 1, enabled_item = kEnabledItem, flags_item = kFlagsItem;
  int n_flags = 3 * kTriples;
  rm435(&master, &code, &record, &item, &length, table_name);
  int enabled = 0;
  // The descriptor call delivers the name together with the flag, so it needs a full 20-character
  // buffer even though the name is already known.
  char ignored[kLoadNameLength];
  FEM_load_descriptor(j, ignored, &enabled);
  rm432(&master, &code, &record, &enabled_item, &one, &enabled);
  int flags[3 * kTriples];
  table_flags(*j, flags);
  rm432(&master, &code, &record, &flags_item, &n_flags, flags);
  *i = record;
}

// Makes element type p of the master the active one, passing its name, three integers and property
// tag on through fe011, and returns the active node template. Both blocks must exist before the
// call, because they are dereferenced at once.
int FEM_element_type_activate(const int* p) {
  zjhost::GlobalBlock& femcom = *zjhost::block("femcom");
  zjhost::GlobalBlock& abfem = *zjhost::block("abfem");
  tag_t master = FEM_master_entity();
  const int type_code = vf::kElementTypeCode;
  int records = master == NULL_TAG ? 0 : record_count(master, type_code);
  if (records > 0 && abfem.get_int(vf::abfem::kAbridged) != 1 && *p >= 1 && *p <= records) {
    char name[12];
    std::memset(name, ' ', sizeof name);
    int item = 1, capacity = 12, length = 0;
    rm425(&master, &type_code, p, &item, &capacity, name, &length);
    int ints[3] = {0, 0, 0};
    int seven = 7, three = 3;
    // The three integers are items 7 to 9, so a record shorter than 9 items is not read and they
    // stay 0.
    if (RM_ask_record_length(master, type_code, *p) >= 9) rm422(&master, &type_code, p, &seven, &three, ints);
    int block[10] = {*p, 0, 0, 0, ints[0], ints[1], ints[2], 0, 0, 0};
    // The 12 name characters fill the three zero words at indexes 1 to 3, between the type number
    // and the integers.
    std::memcpy(&block[1], name, sizeof name);
    const int option81 = 81, option91 = 91;
    fe011(&option81, block);
    const int property_code = vf::kPropertyCode;
    int property = 0;
    // Property records run parallel to the element types, so type p looks at record p; with fewer
    // property records, 0 is passed on.
    if (*p <= record_count(master, property_code)) {
      tag_t tag = NULL_TAG;
      int one = 1;
      rm407(&master, &property_code, p, &one, &tag);
      property = static_cast<int>(tag);
    }
    fe011(&option91, &property);
  } else {
    // No master, an index out of range or the abridged setting clears the active type instead of
    // keeping an earlier one.
    femcom.set_int(vf::femcom::kActiveElementType, 0);
  }
  return femcom.get_int(vf::femcom::kActiveNodeTemplate);
}

// Brings the master's load records in line with the load table in three passes. The first comes
// before the second so that the flag pass finds a record for each entry; the third looks for
// records no entry accounts for.
void FEM_convert_load_types() {
  tag_t master = FEM_master_entity();
  if (master == NULL_TAG) return;
  // 1: a record for every table entry.
  for (int j = 1; j <= kMaxLoads && load_entry_exists(j); ++j) {
    int i = 0;
    FEM_find_or_add_load_type(&j, &i);
  }
  // 2: unset component flags of vector loads take the table's. The walk ends at the
  // table's end only: an entry without a vector group has no flags to set and is
  // passed over. Ending the walk there instead would leave every vector load listed
  // after the first scalar one unset (the NASTRAN table has Nodal Temperature as
  // entry 5, before Gravity Vector, Rotational Force and Directed Pressure).
  const int code = vf::kLoadTypeCode;
  for (int j = 1; j <= kMaxLoads && load_entry_exists(j); ++j) {
    // Zeros matter here: a lookup that leaves its outputs unchanged then counts as having no
    // vectors and is skipped.
    int ints = 0, reals = 0, vectors = 0;
    FEM_load_value_counts(&j, &ints, &reals, &vectors);
    if (vectors < 1) continue;
    int i = 0;
    FEM_find_or_add_load_type(&j, &i);
    if (i < 1) continue;
    int have[3 * kTriples];
    std::fill(have, have + 3 * kTriples, -1);
    // Flags start at item 8, so a record of 52 items holds 45 of them, one of 10 items holds 3,
    // and one of 7 or fewer holds none.
    int present = std::clamp(RM_ask_record_length(master, code, i) - (kFlagsItem - 1), 0, 3 * kTriples);
    int flags_item = kFlagsItem;
    if (present > 0) rm422(&master, &code, &i, &flags_item, &present, have);
    int want[3 * kTriples];
    table_flags(j, want);
    // A record too short for all 45 flags is rewritten even if no value differs, which brings it
    // to full length.
    bool changed = present < 3 * kTriples;
    // Only -1 is replaced, so flags already set survive: stored (-1, 0, -1) with table values (1,
    // 1, 0) becomes (1, 0, 0).
    for (int k = 0; k < 3 * kTriples; ++k)
      if (have[k] == -1 && have[k] != want[k]) {
        have[k] = want[k];
        changed = true;
      }
    int n_flags = 3 * kTriples;
    if (changed) rm432(&master, &code, &i, &flags_item, &n_flags, have);
  }
  // 3: the first old load goes when its subtype names a record no table entry matches.
  for (int i = 1; i <= kMaxLoads; ++i) {
    int j = 0;
    FEM_find_load_type(&i, &j);
    // Zero means i is past the last record, which ends the pass; a positive index is a known type
    // and needs no action.
    if (j == 0) break;
    if (j != -1) continue;
    int type = vf::kTypeOldLoad;
    tag_t load = NULL_TAG;
    es0064(&type, &load);
    // The load is removed only if its subtype is this very record number and it is not already
    // logged for deletion.
    if (load != NULL_TAG && RM_ask_entity_subtype(load) == i && !UPDATE_is_entity_logged_to_delete(load))
      GFEM_remove_old_load(load);
  }
}
