// Old FEM module of the host stand-in: GFEM classes, node coordinates, FEM
// options, load set-up routines, the zero test and unit vector, ordered work sets
// and the FEM global blocks.
#include "zjhost/fem_loads.h"

#include <cmath>
#include <cstring>
#include <array>
#include <map>
#include <new>
#include <unordered_map>

#include "zjhost/rm.h"
#include "zjhost/system.h"

using Orv::OM::ClassId;

namespace {

// Objects of the GFEM classes: when one is an entity, destroying it drops its entity data.
class GfemObject : public Orv::OM::TaggedObject {
 public:
  ~GfemObject() override {
    if (tag_ != NULL_TAG && zjhost::rm::find_entity(tag_) != nullptr) zjhost::rm::forget_entity(tag_);
  }
};

ClassId base_class() {
  static const ClassId cls = [] {
    ClassId c = zjhost::register_host_class("Orv::GFEM_object", "Orv::OM::TaggedObject");
    zjhost::set_host_class_constructor(
        c, [](void* memory, int, void*) -> Orv::OM::Object* {
          return memory == nullptr ? nullptr : new (memory) GfemObject;
        },
        sizeof(GfemObject));
    return c;
  }();
  return cls;
}

ClassId gfem(const char* name, int type, int subtype) {
  ClassId c = zjhost::register_host_class(name, zjhost::class_name(base_class()));
  if (type != 0) zjhost::rm::set_class_entity_type(c, type, subtype);
  return c;
}

struct FemState {
  std::unordered_map<tag_t, std::array<double, 3>> nodes;
  std::map<int, double> options;
  std::unordered_map<tag_t, std::vector<tag_t>> deleted_with;
  std::vector<std::pair<std::string, std::vector<tag_t>>> sets;  // id = position + 1
  int open_set = 0;
};
FemState& state() {
  static auto* s = new FemState;
  return *s;
}
[[maybe_unused]] const bool kFemReset = (zjhost::register_reset_hook("fem loads", [] { state() = FemState{}; }), true);

struct RegisterFemBlocks {
  RegisterFemBlocks() { zjhost::fem::register_fem_blocks(); }
} register_fem_blocks_at_load;

}  // namespace

namespace Orv {
OM::ClassId GFEM_load_forceClassId = gfem("Orv::GFEM_load_force", 31, 1);
OM::ClassId GFEM_load_momentClassId = gfem("Orv::GFEM_load_moment", 31, 2);
OM::ClassId GFEM_load_displacementClassId = gfem("Orv::GFEM_load_displacement", 31, 3);
OM::ClassId GFEM_load_rotationClassId = gfem("Orv::GFEM_load_rotation", 31, 4);
OM::ClassId GFEM_load_nodal_tempClassId = gfem("Orv::GFEM_load_nodal_temp", 31, 5);
OM::ClassId GFEM_load_edge_pressureClassId = gfem("Orv::GFEM_load_edge_pressure", 31, 6);
OM::ClassId GFEM_load_face_pressureClassId = gfem("Orv::GFEM_load_face_pressure", 31, 7);
OM::ClassId GFEM_local_csys_rectClassId = gfem("Orv::GFEM_local_csys_rect", 80, 1);
OM::ClassId GFEM_local_csys_cylClassId = gfem("Orv::GFEM_local_csys_cyl", 80, 2);
OM::ClassId GFEM_local_csys_spherClassId = gfem("Orv::GFEM_local_csys_spher", 80, 3);
OM::ClassId GFEM_element_form_1ClassId = gfem("Orv::GFEM_element_form_1", 33, 0);
OM::ClassId GFEM_element_form_7ClassId = gfem("Orv::GFEM_element_form_7", 33, 0);
OM::ClassId GFEM_element_form_8ClassId = gfem("Orv::GFEM_element_form_8", 33, 0);
OM::ClassId GFEM_element_form_9ClassId = gfem("Orv::GFEM_element_form_9", 33, 0);
OM::ClassId GFEM_element_form_10ClassId = gfem("Orv::GFEM_element_form_10", 33, 0);
OM::ClassId GFEM_property_set_form_1ClassId = gfem("Orv::GFEM_property_set_form_1", 0, 0);
OM::ClassId GFEM_property_set_form_7ClassId = gfem("Orv::GFEM_property_set_form_7", 0, 0);
}  // namespace Orv

void es3206(const tag_t* node, double* xyz) {
  if (zjhost::enter("es3206", node)) return;
  if (node == nullptr || xyz == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es3206: null argument");
    return;
  }
  auto it = state().nodes.find(*node);
  for (std::size_t i = 0; i < 3; ++i) xyz[i] = it == state().nodes.end() ? 0.0 : it->second[i];
}

void es0042(const tag_t* entity, const int* value) { zjhost::enter_j("es0042", entity, value); }
void es0034(const tag_t* entity, const int* value) { zjhost::enter_j("es0034", entity, value); }
void es010(const tag_t* entity, const int* kind, const int* value, const int* flag, const int* extra) {
  zjhost::enter_j("es010", entity, kind, value, flag, extra);
}

void fe012(const int* option, const int* which, double* value) {
  if (zjhost::enter("fe012", option, which)) return;
  if (option == nullptr || value == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "fe012: null argument");
    return;
  }
  auto it = state().options.find(*option);
  *value = it == state().options.end() ? 0.0 : it->second;
}

int eqz(const double* value) {
  if (auto st = zjhost::enter("eqz", value)) return *st;
  return value != nullptr && std::fabs(*value) <= 1e-9 ? 1 : 0;
}

void vunt3(const double* v, double* unit) {
  if (zjhost::enter("vunt3", v)) return;
  if (v == nullptr || unit == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "vunt3: null argument");
    return;
  }
  double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  double in[3] = {v[0], v[1], v[2]};
  for (int i = 0; i < 3; ++i) unit[i] = n == 0.0 ? in[i] : in[i] / n;
}

void es3276(const tag_t* entity, int* count, tag_t* entities, const int* capacity) {
  if (zjhost::enter("es3276", entity)) return;
  if (entity == nullptr || count == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "es3276: null argument");
    return;
  }
  std::vector<tag_t> all{*entity};
  auto it = state().deleted_with.find(*entity);
  if (it != state().deleted_with.end()) all.insert(all.end(), it->second.begin(), it->second.end());
  int cap = capacity == nullptr ? 0 : *capacity;
  *count = 0;
  for (tag_t t : all)
    if (*count < cap && entities != nullptr) entities[(*count)++] = t;
}

void ff460b(const tag_t* owner, const int* code, const tag_t* entry) { zjhost::enter_j("ff460b", owner, code, entry); }

void wf100(const char* name, const int* kind, const int* flags) {
  if (zjhost::enter("wf100", name, kind, flags)) return;
  if (name == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "wf100: null name");
    return;
  }
  for (auto& s : state().sets)
    if (s.first == name) {
      s.second.clear();
      return;
    }
  state().sets.emplace_back(name, std::vector<tag_t>{});
}

void wf120(const char* name, int* id) {
  if (zjhost::enter("wf120", name)) return;
  if (id == nullptr) return;
  *id = 0;
  for (std::size_t i = 0; name != nullptr && i < state().sets.size(); ++i)
    if (state().sets[i].first == name) *id = static_cast<int>(i) + 1;
}

namespace {
std::vector<tag_t>* set_of(const int* id, const char* fn) {
  if (id == nullptr || *id < 1 || static_cast<std::size_t>(*id) > state().sets.size()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: no work set %d", fn, id == nullptr ? 0 : *id);
    return nullptr;
  }
  return &state().sets[static_cast<std::size_t>(*id) - 1].second;
}
}  // namespace

void wf242(const int* id) {
  if (zjhost::enter("wf242", id)) return;
  if (set_of(id, "wf242") != nullptr) state().open_set = *id;
}

void wf225(const int* id, const tag_t* entity) {
  if (zjhost::enter("wf225", id, entity)) return;
  std::vector<tag_t>* s = set_of(id, "wf225");
  if (s == nullptr || entity == nullptr) return;
  if (state().open_set != *id) {
    zjhost::misuse(zjhost::kStrictBadArgument, "wf225: work set %d is not open", *id);
    return;
  }
  s->push_back(*entity);
}

void wf241(const int* id) {
  if (zjhost::enter("wf241", id)) return;
  if (set_of(id, "wf241") != nullptr && state().open_set == *id) state().open_set = 0;
}

void wf215(const int* id, const int* index, tag_t* member) {
  if (zjhost::enter("wf215", id, index)) return;
  if (member == nullptr) return;
  *member = NULL_TAG;
  std::vector<tag_t>* s = set_of(id, "wf215");
  if (s == nullptr || index == nullptr || *index < 1 || static_cast<std::size_t>(*index) > s->size()) return;
  *member = (*s)[static_cast<std::size_t>(*index) - 1];
}

namespace zjhost::fem {

void register_fem_blocks() {
  zjhost::register_block("femcom", kFemcomBytes);
  zjhost::register_block("abfem", kAbfemBytes);
}

void set_node_coordinates(tag_t node, double x, double y, double z) { state().nodes[node] = {x, y, z}; }
void set_option(int option, double value) { state().options[option] = value; }
void set_deleted_with(tag_t entity, std::vector<tag_t> more) { state().deleted_with[entity] = std::move(more); }
std::vector<tag_t> work_set(const std::string& name) {
  for (const auto& s : state().sets)
    if (s.first == name) return s.second;
  return {};
}

}  // namespace zjhost::fem

void xlsc(char* text, const int* length) {
  if (zjhost::enter("xlsc", length)) return;
  if (text == nullptr || length == nullptr) return;
  for (int i = 0; i < *length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

int F2C_i_indx(const char* a, const char* b, long la, long lb) {
  if (auto st = zjhost::enter("F2C_i_indx", la, lb)) return *st;
  if (a == nullptr || b == nullptr || la < 0 || lb < 0 || lb > la) return 0;
  for (long i = 0; i + lb <= la; ++i)
    if (std::memcmp(a + i, b, static_cast<std::size_t>(lb)) == 0) return static_cast<int>(i + 1);
  return 0;
}
