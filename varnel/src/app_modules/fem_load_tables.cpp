// Built-in load-type tables of the solvers that have them (Nastran 1, ANSYS 2,
// Neutral 3, Boundary 7) and the solver of the FEM master, as the load position
// and direction read them. Other solvers take their load types from the QBX data,
// which this library never opens: their lookups leave the outputs unchanged.
#include <array>
#include <cstring>

#include "app_modules/fem_legacy.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// A row's place in its table, counted from 1, is the load index callers pass as j, so inserting or
// reordering rows renumbers the types. A name may have at most 20 characters, because
// FEM_load_descriptor copies its full length into a 20-character field; "Multi. Point Constr."
// fills it exactly.
struct LoadRow {
  const char* name;
  int enabled, application, integers, reals, vectors, mode;
};

constexpr LoadRow kNastran[] = {
    {"Force", 1, 1, 0, 0, 1, 2},
    {"Moment", 1, 1, 0, 0, 1, 2},
    {"Displacement", 1, 1, 0, 0, 1, 3},
    {"Rotation", 1, 1, 0, 0, 1, 3},
    {"Nodal Temperature", 1, 1, 0, 1, 0, 1},
    {"Unif Edge Press", 1, 4, 0, 1, 0, 1},
    {"Unif Surf Press", 1, 3, 0, 1, 0, 1},
    {"Gravity Vector", 1, 1, 0, 0, 1, 2},
    {"Rotational Force", 1, 1, 0, 1, 1, 2},
    {"Dist. Beam Force", 1, 4, 1, 4, 0, 1},
    {"Dist. Beam Moment", 1, 4, 1, 4, 0, 1},
    {"Conc. Beam Force", 1, 4, 1, 2, 0, 1},
    {"Conc. Beam Moment", 1, 4, 1, 2, 0, 1},
    {"Multi. Point Constr.", 1, 1, 0, 12, 0, 1},
    {"Directed Pressure", 1, 3, 0, 4, 1, 2},
    {"Non-UNIFORM Pressure", 1, 3, 0, 4, 0, 1},
    {"uniform Surf Flux", 1, 3, 0, 1, 0, 1},
    {"Non-UNIFRM Surf Flux", 1, 3, 0, 4, 0, 1},
    {"vector Surf Flux", 1, 3, 0, 1, 1, 2},
    {"Diff Surf Radiation", 0, 3, 4, 0, 0, 1},
    {"Uniform Edge Flux", 1, 4, 0, 1, 0, 1},
    {"Non-UNIFRM Edge Flux", 1, 4, 0, 2, 0, 1},
    {"vector Edge Flux", 1, 4, 0, 1, 1, 2},
    {"Diff Edge Radiation", 0, 4, 4, 0, 0, 1},
    {"Vol Heat Generation", 1, 2, 0, 1, 0, 1},
    {"Surface Convection", 0, 3, 0, 2, 0, 1},
    {"Edge Convection", 0, 4, 0, 2, 0, 1},
};
constexpr LoadRow kAnsys[] = {
    {"Force", 1, 1, 0, 0, 1, 2},
    {"Moment", 1, 1, 0, 0, 1, 2},
    {"Displacement", 1, 1, 0, 0, 1, 3},
    {"Rotation", 1, 1, 0, 0, 1, 3},
    {"Nodal Temperature", 1, 1, 0, 1, 0, 1},
    {"Unif Edge Press", 1, 4, 0, 1, 0, 1},
    {"Unif Surf Press", 1, 3, 0, 1, 0, 1},
    {"Nodal Heat Flows", 1, 1, 0, 1, 0, 1},
    {"Nodal Heat Generat.", 1, 1, 0, 1, 0, 1},
    {"Edge Convections", 1, 4, 0, 2, 0, 1},
    {"Face Convections", 1, 3, 0, 2, 0, 1},
    {"Elem Heat Generation", 1, 2, 0, 1, 0, 1},
};
constexpr LoadRow kNeutral[] = {
    {"Force", 1, 1, 0, 0, 1, 2},
    {"Moment", 1, 1, 0, 0, 1, 2},
    {"Displacement", 1, 1, 0, 0, 1, 3},
    {"Rotation", 1, 1, 0, 0, 1, 3},
    {"Nodal Temperature", 1, 1, 0, 1, 0, 1},
};
constexpr LoadRow kBoundary[] = {
    {"Force", 1, 1, 0, 0, 1, 2},
    {"Displacement", 1, 1, 0, 0, 1, 3},
    {"Acceleration", 1, 1, 0, 0, 1, 2},
    {"Face Force", 1, 3, 0, 0, 1, 2},
    {"Face Displacement", 1, 3, 0, 0, 1, 3},
    {"Edge Traction", 1, 4, 0, 0, 1, 2},
    {"Edge Displacement", 1, 4, 0, 0, 1, 3},
    {"Face Pressure", 1, 3, 0, 1, 0, 1},
};

struct SolverName {
  const char* name;
  int code;
};
// Names are padded to eight characters because FEM_ask_solver_code compares all eight bytes. Only
// codes 1, 2, 3 and 7 lead to a load table; the others just identify the solver.
constexpr SolverName kSolvers[] = {{"Nastran ", 1},  {"ANSYS   ", 2},  {"Neutral ", 3},  {"Moldflow", 60},
                                   {"Boundary", 7},  {"Gfemfea ", 50}, {"MSC_Nv67", 70}, {"MSC_Nv68", 71}};

// The load row of index j of the master's solver; null outside the built-in tables.
const LoadRow* load_row(const int* j) {
  if (j == nullptr || *j < 1) return nullptr;
  char name[8];
  int code = 0;
  FEM_ask_solver_code(name, &code);
  // Taking the table by reference keeps its array type, so sizeof yields the real row count. Index
  // 5 of the Neutral table passes 5 <= 5 and picks Nodal Temperature; index 6 gives null.
  auto pick = [&](const auto& table) -> const LoadRow* {
    std::size_t n = sizeof(table) / sizeof(table[0]);
    return static_cast<std::size_t>(*j) <= n ? &table[*j - 1] : nullptr;
  };
  switch (code) {
    case 1: return pick(kNastran);
    case 2: return pick(kAnsys);
    case 3: return pick(kNeutral);
    case 7: return pick(kBoundary);
    default: return nullptr;
  }
}

}  // namespace

// Either pointer may be null. name receives exactly eight characters without a terminator, all
// blanks when there is no master or no name record; code is 1000 for a name not listed in
// kSolvers.
void FEM_ask_solver_code(char* name, int* code) {
  char solver[8];
  std::memset(solver, ' ', sizeof solver);
  tag_t master = varnel::fem::fem_master();
  const int solver_code = varnel::fem::kCodeSolverName;
  int count = 0;
  // The name is item 2 of record 1, so a record must exist and hold two items before it is read.
  if (master != NULL_TAG && rm503(&master, &solver_code, &count) > 0 &&
      RM_ask_record_length(master, solver_code, 1) >= 2) {
    const int record = 1, item = 2, capacity = 8;
    int length = 0;
    rm425(&master, &solver_code, &record, &item, &capacity, solver, &length);
    // Whatever lies past the returned length becomes blank, or the eight-byte comparison below
    // would fail: ANSYS with length 5 gets blanks at 5 to 7 and matches code 2. A negative length
    // blanks the whole buffer.
    for (int i = length < 0 ? 0 : length; i < 8; ++i) solver[i] = ' ';
  }
  if (name != nullptr) std::memcpy(name, solver, sizeof solver);
  if (code == nullptr) return;
  *code = 1000;
  for (const auto& s : kSolvers)
    if (std::memcmp(s.name, solver, sizeof solver) == 0) *code = s.code;
}

void FEM_load_descriptor(const int* j, char* name, int* enabled) {
  const LoadRow* row = load_row(j);
  if (row == nullptr) return;
  if (name != nullptr) {
    // The field gets no terminator; writing the name over blanks pads short names to 20.
    std::memset(name, ' ', 20);
    std::memcpy(name, row->name, std::strlen(row->name));
  }
  if (enabled != nullptr) *enabled = row->enabled;
}

void FEM_load_value_counts(const int* j, int* integers, int* reals, int* vectors) {
  const LoadRow* row = load_row(j);
  if (row == nullptr) return;
  if (integers != nullptr) *integers = row->integers;
  if (reals != nullptr) *reals = row->reals;
  if (vectors != nullptr) *vectors = row->vectors;
}

// The rows have no position column, so position is 1 for each of them. For the Boundary solver,
// index 4 (Face Force) gives application 3, mode 2, position 1.
void FEM_load_direction_mode(const int* j, int* application, int* mode, int* position) {
  const LoadRow* row = load_row(j);
  if (row == nullptr) return;
  if (application != nullptr) *application = row->application;
  if (mode != nullptr) *mode = row->mode;
  if (position != nullptr) *position = 1;
}

namespace varnel::fem {

tag_t current_part() {
  tag_t part = RM_ask_current_part();
  return part != NULL_TAG ? part : CONTEXT_ask_work_part();
}

tag_t fem_master() {
  zjhost::GlobalBlock* femcom = zjhost::block("femcom");
  return femcom == nullptr ? NULL_TAG : femcom->get_tag(kFemcomMaster);
}

// Adds up the lengths of the code's records, which are numbered from 1: lengths 3 and 9 give 12.
// With no records the result is 0.
int code_element_count(tag_t entity, int code) {
  int records = 0;
  rm503(&entity, &code, &records);
  int total = 0;
  for (int r = 1; r <= records; ++r) total += RM_ask_record_length(entity, code, r);
  return total;
}

}  // namespace varnel::fem
