// Solver controls and load and boundary-condition groups of V19: the master gets the
// solver controls of the current solver with their defaults, and the members of every
// old load case (a group of the part) move into load groups and one shared
// boundary-condition group owned by those controls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "simulation/sfem.h"
#include "support/support.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using varnel::sim::Owned;
using varnel::sim::kStampSolverControls;
using Orv::OM::Object;

namespace {

constexpr const char* kDefaultCase = "default lbc case";
constexpr const char* kBcGroupName = "BC Group";
constexpr int kLoadGroup = 1, kBcGroup = 2;
constexpr int kSlots = 4;
constexpr int kInchUnits = 1;

// The controls of a solver: class, slot of the master and the solution algorithm
// (-1: by the analysis type).
struct SolverRow {
  const char* solver;
  const Orv::OM::ClassId* cls;
  int slot;
  int algorithm;
};
const SolverRow kSolvers[] = {{"LorvaneSuite", &Orv::SFEM_zjfea_controlsClassId, 3, -1},
                              {"NASTRAN", &Orv::SFEM_nastran_controlsClassId, 0, -1},
                              {"ANSYS", &Orv::SFEM_ansys_controlsClassId, 1, 0}};

// The ANSYS algorithm of an analysis type.
int ansys_algorithm(int analysis_type) {
  switch (analysis_type) {
    case 2: return 2;
    case 3: return 7;
    case 5: return 4;
    default: return 1;  // 1, 6 and every other type
  }
}

// Defaults of new solver controls.
constexpr double kInchTemperature = 70.0, kMetricTemperature = 20.0;
constexpr int kModes = 1;
constexpr double kLowerLimit = 0.0, kUpperLimit = 10000.0;
constexpr int kModeChoice = 0;

// A new object of the class, class-checked as a tagged object and made one of the owner.
Object* new_tagged(Orv::OM::ClassId cls, Object* owner) {
  Object* o = OM_create_object(cls);
  if (o == nullptr) varnel::no_storage(kStampSolverControls, __LINE__, "solver controls");
  o = varnel::sim::checked(kStampSolverControls, __LINE__, o, OM_tagged_objectClassId);
  OM_init_tagged_object(o, owner);
  return o;
}

bool is_lbc(tag_t entity) {
  const int type = RM_ask_entity_type(entity);
  return type == RM_TYPE_SIM_LOAD || type == RM_TYPE_SIM_BNDCOND;
}

bool named_default_case(tag_t group) {
  Owned<char> name(ES_ask_entity_name(group));
  return name.get() != nullptr && std::strcmp(name.get(), kDefaultCase) == 0;
}

// The combination load-case components that refer to a load case.
std::vector<tag_t> referencing_components(tag_t load_case) {
  Owned<tag_t> found;
  OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(load_case), Orv::SFEM_comb_load_case_compClassId,
                                 found.count_out(), found.out());
  return std::vector<tag_t>(found.get(), found.get() + found.count());
}

}  // namespace

Object* sfem_create_solver_controls_v19() {
  Object* master = varnel::sim::checked(kStampSolverControls, __LINE__, SFOM_locate_master_p(nullptr),
                                        Orv::SFEM_mainClassId);
  const int units = PART_ask_units(CONTEXT_ask_work_part());
  char name[SFOM_LANG_NAME_BUFSIZE] = "";
  int analysis_type = 0;
  Owned<char> solver;
  SFOM_LANG_ask_language_name(NULL_TAG, name, nullptr, &analysis_type, nullptr, nullptr, nullptr, solver.out());
  const SolverRow* row = nullptr;
  for (const SolverRow& r : kSolvers)
    if (solver.get() != nullptr && std::strcmp(solver.get(), r.solver) == 0) row = &r;
  if (row == nullptr || master == nullptr) return nullptr;
  Object* controls = new_tagged(*row->cls, master);
  controls = varnel::sim::checked(kStampSolverControls, __LINE__, controls, Orv::SFEM_solver_controlsClassId);
  Object* printed = new_tagged(Orv::SFEM_solver_printed_outputClassId, controls);
  OM_set_pointer(controls, Orv::ATT_printed_ou__SFEM_solver9024, printed);
  OM_set_int(controls, Orv::ATT_algorithm__SFEM_solver6399,
             row->algorithm == 0 ? ansys_algorithm(analysis_type) : row->algorithm);
  sfem_set_solver_controls_slot(master, controls, row->slot);
  OM_set_logical(controls, Orv::ATT_optimize__SFEM_solver7325, false);
  OM_set_logical(controls, Orv::ATT_inertia_re__SFEM_solver1374, false);
  OM_set_logical(controls, Orv::ATT_adaptive_a__SFEM_solver8373, false);
  OM_set_real(controls, Orv::ATT_default_tem__SFEM_solver266,
              units == kInchUnits ? kInchTemperature : kMetricTemperature);
  OM_set_int(controls, Orv::ATT_modes__SFEM_solver7624, kModes);
  OM_set_real(controls, Orv::ATT_lower_limit__SFEM6705, kLowerLimit);
  OM_set_real(controls, Orv::ATT_upper_limit__SFEM7686, kUpperLimit);
  OM_set_int(controls, Orv::ATT_modeChoice__SFEM_solver8340, kModeChoice);
  return controls;
}

void sfem_set_solver_controls_slot(Object* master, Object* controls, int slot) {
  if (OM_ask_array_length(master, Orv::ATT_solver_controls__SFEM2866) == 0) {
    Object* none = nullptr;
    for (int i = 0; i < kSlots; ++i) OM_set_pointers(master, Orv::ATT_solver_controls__SFEM2866, i, 1, &none);
  }
  OM_set_pointers(master, Orv::ATT_solver_controls__SFEM2866, slot, 1, &controls);
}

void sfem_collect_lbc_case_groups(int* count, tag_t** groups) {
  *count = 0;
  *groups = nullptr;
  const tag_t part = CONTEXT_ask_work_part();
  int n = 0;
  for (tag_t g = NULL_TAG; ES_cycle_entities_by_type(part, RM_TYPE_GROUP, &g) != NULL_TAG;) ++n;
  if (n == 0) return;
  Owned<tag_t> list(static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag_t))));
  if (list.get() == nullptr)
    varnel::no_storage(kStampSolverControls, __LINE__, "%d groups", n);
  int kept = 0;
  for (tag_t g = NULL_TAG; ES_cycle_entities_by_type(part, RM_TYPE_GROUP, &g) != NULL_TAG && kept < n;) {
    const bool keep = ES_count_group_members(g) > 0 ? is_lbc(ES_read_group_member(g, 1)) : named_default_case(g);
    if (keep) list[kept++] = g;
  }
  if (kept == 0) return;
  *count = kept;
  *groups = list.release();
}

void sfem_read_group_members(tag_t group, int* count, tag_t** members) {
  *count = 0;
  *members = nullptr;
  if (group == NULL_TAG) return;
  const int n = ES_count_group_members(group);
  if (n <= 0) return;
  Owned<tag_t> list(static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag_t))));
  if (list.get() == nullptr)
    varnel::no_storage(kStampSolverControls, __LINE__, "%d group members", n);
  for (int i = 1; i <= n; ++i) list[i - 1] = ES_read_group_member(group, i);
  *count = n;
  *members = list.release();
}

tag_t sfem_create_lbc_group(Object* controls, int kind, const char* name) {
  Object* group = varnel::sim::checked(kStampSolverControls, __LINE__,
                                       SFEM_solver_controls_create_group(controls, kind, name),
                                       Orv::SFEM_lbc_groupClassId);
  SFEM_lbc_group_set_state(group, 1);
  const tag_t tag = OM_ask_object_tag(group);
  OM_set_tag(controls, Orv::ATT_curr_lbc_g__SFEM_solver8400, tag);
  return tag;
}

void sfem_add_to_lbc_group(tag_t group, tag_t member) {
  Object* g = varnel::sim::object_of(kStampSolverControls, __LINE__, group, Orv::SFEM_lbc_groupClassId);
  SFEM_lbc_group_add_members(g, 1, &member);
}

void sfem_convert_solver_controls_v19() {
  Object* controls = sfem_create_solver_controls_v19();
  if (controls == nullptr) return;
  Owned<tag_t> cases;
  sfem_collect_lbc_case_groups(cases.count_out(), cases.out());
  // The combination components of every case, asked before the groups fill: asked
  // between the moves, each answer would first index the growing boundary-condition
  // group again. The moves touch no component; only a component that an earlier case
  // already gave its load group may answer otherwise now, and its case is asked again.
  std::vector<std::vector<tag_t>> case_components(static_cast<std::size_t>(cases.count()));
  for (int c = 0; c < cases.count(); ++c)
    case_components[static_cast<std::size_t>(c)] = referencing_components(cases[c]);
  std::unordered_set<tag_t> given;
  tag_t bc_group = NULL_TAG;
  int counter = 1;
  for (int c = 0; c < cases.count(); ++c) {
    tag_t load_case = cases[c];
    Owned<char> case_name(ES_ask_entity_name(load_case));
    Owned<tag_t> members;
    sfem_read_group_members(load_case, members.count_out(), members.out());
    if (members.count() == 0) continue;  // an empty "default lbc case" stays
    // Names are formatted and kept within the host's 120-byte buffers.
    char name[SFOM_LANG_NAME_BUFSIZE];
    if (case_name.get() == nullptr || case_name.get()[0] == '\0')
      std::snprintf(name, sizeof name, "Load Group %d", counter++);
    else
      std::snprintf(name, sizeof name, "%s", case_name.get());
    const bool on_demand = std::strcmp(name, kDefaultCase) == 0;
    tag_t load_group = on_demand ? NULL_TAG : sfem_create_lbc_group(controls, kLoadGroup, name);
    for (int m = 0; m < members.count(); ++m) {
      tag_t member = members[m];
      if (RM_ask_entity_type(member) == RM_TYPE_SIM_BNDCOND) {
        if (bc_group == NULL_TAG) bc_group = sfem_create_lbc_group(controls, kBcGroup, kBcGroupName);
        sfem_add_to_lbc_group(bc_group, member);
      } else {
        if (load_group == NULL_TAG) load_group = sfem_create_lbc_group(controls, kLoadGroup, name);
        sfem_add_to_lbc_group(load_group, member);
      }
      es1503_(&load_case, &member);
    }
    members.reset();
    std::vector<tag_t>& components = case_components[static_cast<std::size_t>(c)];
    if (std::any_of(components.begin(), components.end(), [&given](tag_t t) { return given.count(t) != 0; }))
      components = referencing_components(load_case);
    for (tag_t component : components) {
      OM_set_tag(TAG_ask_pointer_of_tag(component), Orv::ATT_clcc_load__SFEM2572, load_group);
      given.insert(component);
    }
    OM_delete_object(TAG_ask_pointer_of_tag(load_case));
  }
}
