// Simulation object model of the host stand-in, the services the V19 form needs:
// element descriptors of connection recipes, node coordinates, mesh display, the
// meshes of a recipe, the simulation module of a part, post-processing views and the
// answer display of a part.
//
// A node's coordinates are its stand-in members `node_x`, `node_y`, `node_z`; a
// descriptor's element code `element_code`; a mesh's recipe `mesh_recipe` and edge
// visibility `edge_visibility`; the master's post views `post_views` (with their
// numbers in `post_view_numbers`).
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "system/hand_out.h"
#include "simulation_internal.h"
#include "zjhost/expressions.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

using Orv::OM::AttributeId;
using Orv::OM::Object;
using zjhost::sim::detail::value_or;

namespace {

AttributeId member(const char* name) { return zjhost::attribute_id("Orv::SFEM_object", name); }
const AttributeId kNode[3] = {member("node_x"), member("node_y"), member("node_z")};
const AttributeId kElementCode = member("element_code");
const AttributeId kMeshRecipe = member("mesh_recipe");
const AttributeId kEdgeVisibility = member("edge_visibility");
const AttributeId kPostViews = member("post_views");
const AttributeId kPostViewNumbers = member("post_view_numbers");
const AttributeId kDescriptorList = member("descriptors");

// Tells the host the value type of each member above. It must follow the ids, since statics in one
// source file are initialised from top to bottom.
const bool kKindsDeclared = [] {
  for (const AttributeId& att : kNode) zjhost::declare_attribute_kind<double>(att);
  for (const AttributeId* att : {&kElementCode, &kEdgeVisibility}) zjhost::declare_attribute_kind<int>(*att);
  zjhost::declare_attribute_kind<tag_t>(kMeshRecipe);
  zjhost::declare_attribute_kind<std::vector<tag_t>>(kPostViews);
  zjhost::declare_attribute_kind<std::vector<int>>(kPostViewNumbers);
  return true;
}();

// Settings that belong to a part rather than to an object. The pair keys sort by part and then
// slot, which lets the save callback below take a part's slots as one run.
struct V19State {
  std::unordered_map<tag_t, std::string> display_names;      // part -> module display name
  std::map<std::pair<tag_t, int>, bool> answer_defaults;      // (part, slot)
  std::map<std::pair<tag_t, int>, int> answer_mesh_edges;     // (part, slot)
};
V19State& state() {
  static auto* s = new V19State;
  return *s;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("simulation V19 facts", [] { state() = V19State{}; }), true);

// The mesh-edge setting of the part's answer display slots: [slot, value] by slot.
using zjhost::saved::json;
// Writes the slots of one part in rising order and reads them back under the tag that part has
// now.
[[maybe_unused]] const bool kAnswerEdgesSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::part,
    {"answer_display_mesh_edges",
     [](tag_t part, const zjhost::saved::Codec&) -> json {
       json out = json::array();
       const auto& edges = state().answer_mesh_edges;
       // Starts at the lowest possible int so that negative slots are included. For part 5 with
       // slots -1 and 2 the output is [-1, value], [2, value], and the walk ends at the next
       // part's first key.
       for (auto it = edges.lower_bound({part, INT_MIN}); it != edges.end() && it->first.first == part; ++it)
         out.push_back(json::array({it->first.second, it->second}));
       return out.empty() ? json() : out;
     },
     [](tag_t part, const json& v, const zjhost::saved::Codec&) {
       // Collected apart from the state, so a bad entry that throws leaves the stored settings as
       // they were.
       std::map<int, int> read;
       for (const json& e : zjhost::saved::as_list(v, 0, "answer_display_mesh_edges")) {
         const std::vector<int> pair = zjhost::saved::as_ints(e, 2, "a slot and its value");
         // emplace does not overwrite and reports a slot already present, so a repeated slot is
         // rejected rather than settled by order.
         if (!read.emplace(pair[0], pair[1]).second)
           throw zjhost::saved::BadValue("slot " + std::to_string(pair[0]) + " is given twice");
       }
       for (const auto& [slot, value] : read) state().answer_mesh_edges[{part, slot}] = value;
     }});

// To be called before an object's attributes are changed: it logs the object unless it is already
// marked as logged. Null passes through, so callers can look up, log and test in one expression.
Object* write_target(Object* o) {
  if (o != nullptr && (o->stateFlags & Object::kLogged) == 0) OM__log(o);
  return o;
}

// Resolves a language key to its object: one fixed text stands for the current language, any other
// key is compared with the names of the language objects. The first match in tag-list order wins,
// and NULL_TAG means a null key or no match.
tag_t language_of(const char* key) {
  if (key == nullptr) return NULL_TAG;
  // The comparison is exact, including the two spaces at the end; without them the key would be
  // looked up as an ordinary name.
  if (std::strcmp(key, "Current Lang.  ") == 0) return zjhost::sim::detail::current_language();
  for (tag_t t : zjhost::all_object_tags()) {
    const Object* o = zjhost::object_of_tag(t);
    if (o == nullptr || !OM_IsSubClass(o->class_id_, Orv::SFEM_FEA_LanguageClassId)) continue;
    if (value_or<std::string>(o, Orv::ATT_name__SFEM8887, "") == key) return t;
  }
  return NULL_TAG;
}

// Follows the language's descriptor list and drops tags that no longer name an object or name one
// of another class, keeping the order of the rest.
std::vector<tag_t> element_descriptors(const char* key) {
  std::vector<tag_t> out;
  const Object* l = zjhost::object_of_tag(language_of(key));
  for (tag_t d : value_or<std::vector<tag_t>>(l, kDescriptorList, {})) {
    const Object* o = zjhost::object_of_tag(d);
    if (o != nullptr && OM_IsSubClass(o->class_id_, Orv::SFEM_FEA_ElementDescriptorClassId)) out.push_back(d);
  }
  return out;
}

// Shared by the connection and weld services, which differ just in the name given to enter. It
// returns the first descriptor whose code equals *code. A descriptor with no code counts as 0, so
// asking for 0 finds it. The code is read and never written back.
tag_t descriptor_of_code(const char* fn, const char* key, int* code) {
  if (zjhost::enter(fn, key, code == nullptr ? 0 : *code)) return NULL_TAG;
  if (code == nullptr) return NULL_TAG;
  for (tag_t d : element_descriptors(key))
    if (value_or<int>(zjhost::object_of_tag(d), kElementCode, 0) == *code) return d;
  return NULL_TAG;
}

// Taken from the work part at each call, so the answer of the services built on it changes when
// the work part does.
std::vector<tag_t> meshes_of_work_part() {
  return zjhost::rm::entities_of_type(zjhost::rm_part_of(zjhost::work_part()), RM_TYPE_SIM_MESH);
}

}  // namespace

// Passes through enter_j and changes nothing in the state kept here.
void SFOM_LANG_init_lang_in_conversion() { zjhost::enter_j("SFOM_LANG_init_lang_in_conversion"); }

// The selector's value is passed to enter, with 0 for a null pointer, but the list is not narrowed
// by it.
void SFOM_LANG_ask_elm_defns(const char* language, const int* selector, int* count, tag_t** definitions) {
  zjhost::detail::hand_out<tag_t>({}, count, definitions);
  if (zjhost::enter("SFOM_LANG_ask_elm_defns", language, selector == nullptr ? 0 : *selector)) return;
  zjhost::detail::hand_out(element_descriptors(language), count, definitions);
}

tag_t SFOM_LANG_ask_ef_conn_elm_desc(const char* language, int* code) {
  return descriptor_of_code("SFOM_LANG_ask_ef_conn_elm_desc", language, code);
}
tag_t SFOM_LANG_ask_weld_elm_desc(const char* language, int* code) {
  return descriptor_of_code("SFOM_LANG_ask_weld_elm_desc", language, code);
}

// Goes from the work part's meshes to their elements and on to the nodes. A true result from the
// callback ends the whole traversal, not just the current element.
void SFOM_traverse_nodes(void*, SFOM_traverse_cb_t callback, void* data) {
  if (zjhost::enter("SFOM_traverse_nodes")) return;
  if (callback == nullptr) return;
  // Neighbouring elements share nodes; the set makes sure the callback gets each node once.
  // Elements {1, 2, 3} and {2, 3, 4} give the calls 1, 2, 3, 4.
  std::unordered_set<tag_t> seen;
  for (tag_t mesh : meshes_of_work_part())
    for (tag_t element : value_or<std::vector<tag_t>>(zjhost::object_of_tag(mesh), Orv::ATT_elements__SFEM6635, {}))
      for (tag_t node : value_or<std::vector<tag_t>>(zjhost::object_of_tag(element), Orv::ATT_nodes__SFEM9065, {}))
        if (zjhost::object_of_tag(node) != nullptr && seen.insert(node).second && callback(node, data)) return;
}

// xyz must point to three doubles, since it is cleared before any check. A coordinate that was
// never set reads as 0.
void SFOM_ask_node(tag_t node, void*, void*, void*, double xyz[3]) {
  for (int i = 0; i < 3; ++i) xyz[i] = 0.0;
  if (zjhost::enter("SFOM_ask_node", node)) return;
  const Object* o = zjhost::object_of_tag(node);
  for (int i = 0; i < 3; ++i) xyz[i] = value_or<double>(o, kNode[i], 0.0);
}

// The coordinates are read for the enter call already, so xyz must not be null. An unknown node is
// ignored without a report.
void SFOM_set_node(tag_t node, void*, void*, void*, const double xyz[3]) {
  if (zjhost::enter("SFOM_set_node", node, xyz[0], xyz[1], xyz[2])) return;
  Object* o = write_target(zjhost::object_of_tag(node));
  if (o == nullptr) return;
  for (int i = 0; i < 3; ++i) o->attributes_[kNode[i].id] = xyz[i];
}

// Stores the number as given; edge_visibility reads it back.
void SFMESH_VIS_set_edge_visibility(tag_t mesh, int on) {
  if (zjhost::enter("SFMESH_VIS_set_edge_visibility", mesh, on)) return;
  if (Object* o = write_target(zjhost::object_of_tag(mesh))) o->attributes_[kEdgeVisibility.id] = on;
}

void SFOM_locate_all_mesh_recipes(int* count, tag_t** recipes) {
  zjhost::detail::hand_out<tag_t>({}, count, recipes);
  if (zjhost::enter("SFOM_locate_all_mesh_recipes")) return;
  zjhost::detail::hand_out(zjhost::rm::entities_of_type(zjhost::rm_part_of(zjhost::work_part()), RM_TYPE_233), count,
                           recipes);
}

// Meshes point to their recipe, so all meshes of the work part are compared with it. A mesh
// without a recipe counts as NULL_TAG and would match a query for NULL_TAG. The selector does not
// filter.
void SFOM_locate_mesh(tag_t recipe, int selector, int* count, tag_t** meshes) {
  zjhost::detail::hand_out<tag_t>({}, count, meshes);
  if (zjhost::enter("SFOM_locate_mesh", recipe, selector)) return;
  std::vector<tag_t> found;
  for (tag_t m : meshes_of_work_part())
    if (value_or<tag_t>(zjhost::object_of_tag(m), kMeshRecipe, NULL_TAG) == recipe) found.push_back(m);
  zjhost::detail::hand_out(found, count, meshes);
}

void SFOM_locate_element(tag_t mesh, int* count, tag_t** elements) {
  zjhost::detail::hand_out<tag_t>({}, count, elements);
  if (zjhost::enter("SFOM_locate_element", mesh)) return;
  zjhost::detail::hand_out(
      value_or<std::vector<tag_t>>(zjhost::object_of_tag(mesh), Orv::ATT_elements__SFEM6635, {}), count, elements);
}

// A part with no name set gives an empty string, whereas null comes back when enter ends the call.
// The result is a fresh copy made by SM_string_copy, not a pointer into the map.
char* SFMOD__ask_display_name(tag_t part) {
  if (zjhost::enter("SFMOD__ask_display_name", part)) return nullptr;
  auto it = state().display_names.find(part);
  return zjhost::detail::copied_or_raise(SM_string_copy(it == state().display_names.end() ? "" : it->second.c_str()));
}

// An exact, case-sensitive comparison of the whole name; a null name is simply not a match.
logical SFMOD__is_halvenor_suite(const char* display_name) {
  if (auto st = zjhost::enter("SFMOD__is_halvenor_suite", display_name)) return *st != 0;
  return display_name != nullptr && std::strcmp(display_name, "Halvenor Suite") == 0;
}

// A null name leaves the current one in place; an empty string replaces it.
void SFEM_post_defaults_set_name(Object* defaults, const char* name) {
  if (zjhost::enter("SFEM_post_defaults_set_name", OM_ask_object_tag(defaults), name)) return;
  if (defaults != nullptr && name != nullptr) OM_set_string(defaults, Orv::ATT_name__SFEM8887, name);
}

// Adds one view to two parallel lists, where the number at index i belongs to the view at index i.
// Both must grow together, as post_views pairs them by position.
void SFEM_main_add_post_view(Object* master, Object* defaults, int number) {
  if (zjhost::enter("SFEM_main_add_post_view", OM_ask_object_tag(master), OM_ask_object_tag(defaults), number)) return;
  if (write_target(master) == nullptr) return;
  // Both lists are copied, extended and stored back after the master has been logged. The same
  // defaults object can be added more than once.
  auto views = value_or<std::vector<tag_t>>(master, kPostViews, {});
  auto numbers = value_or<std::vector<int>>(master, kPostViewNumbers, {});
  views.push_back(OM_ask_object_tag(defaults));
  numbers.push_back(number);
  master->attributes_[kPostViews.id] = views;
  master->attributes_[kPostViewNumbers.id] = numbers;
}

// A slot that was never set by set_answer_display_defaults counts as off.
logical SFOM_ask_answer_display_defaults(tag_t part, int slot) {
  if (auto st = zjhost::enter("SFOM_ask_answer_display_defaults", part, slot)) return *st != 0;
  auto it = state().answer_defaults.find({part, slot});
  return it != state().answer_defaults.end() && it->second;
}

// Setting a slot again replaces its value, and the saved member above writes what is stored here.
void SFOM_set_answer_display_mesh_edges(tag_t part, int slot, int value) {
  if (zjhost::enter("SFOM_set_answer_display_mesh_edges", part, slot, value)) return;
  state().answer_mesh_edges[{part, slot}] = value;
}

namespace zjhost::sim {
void set_element_code(tag_t descriptor, int code) {
  if (Object* o = zjhost::object_of_tag(descriptor)) o->attributes_[kElementCode.id] = code;
}
void set_mesh_recipe_of(tag_t mesh, tag_t recipe) {
  if (Object* o = zjhost::object_of_tag(mesh)) o->attributes_[kMeshRecipe.id] = recipe;
}
void set_module_display_name(tag_t part, const std::string& name) { state().display_names[part] = name; }
// -1 means that no visibility was ever stored, which keeps it apart from a stored 0.
int edge_visibility(tag_t mesh) { return value_or<int>(zjhost::object_of_tag(mesh), kEdgeVisibility, -1); }
std::vector<std::pair<tag_t, int>> post_views(tag_t master) {
  const Object* o = zjhost::object_of_tag(master);
  const auto views = value_or<std::vector<tag_t>>(o, kPostViews, {});
  const auto numbers = value_or<std::vector<int>>(o, kPostViewNumbers, {});
  std::vector<std::pair<tag_t, int>> out;
  // Stops at the shorter list, so a view without a number, or a number without a view, is left out
  // instead of read past the end.
  for (std::size_t i = 0; i < views.size() && i < numbers.size(); ++i) out.emplace_back(views[i], numbers[i]);
  return out;
}
void set_answer_display_defaults(tag_t part, int slot, bool on) { state().answer_defaults[{part, slot}] = on; }
// -1 stands for a slot that was never set; a slot explicitly set to -1 looks the same.
int answer_display_mesh_edges(tag_t part, int slot) {
  auto it = state().answer_mesh_edges.find({part, slot});
  return it == state().answer_mesh_edges.end() ? -1 : it->second;
}
}  // namespace zjhost::sim

// ---------------------------------------------------------------------------
// Solver controls, load and boundary-condition groups, varying and bearing loads.
// A group keeps its kind, state and members as stand-in members `group_kind`,
// `group_state`, `members`; a load definition its load type `load_type` and the
// class of its loads' type data `data_class`; a varying load `load_kind`, `field`,
// `points`; a vector field `vector_x`, `vector_y`, `vector_z`; a load its direction
// `direction`.
// ---------------------------------------------------------------------------
namespace {
const AttributeId kGroupKind = member("group_kind");
const AttributeId kGroupState = member("group_state");
const AttributeId kMembers = member("members");
const AttributeId kLoadType = member("load_type");
const AttributeId kDataClass = member("data_class");
const AttributeId kLoadKind = member("load_kind");
const AttributeId kField = member("field");
const AttributeId kPoints = member("points");
const AttributeId kVector[3] = {member("vector_x"), member("vector_y"), member("vector_z")};
const AttributeId kDirection = member("direction");
const AttributeId kLoadDefinitions = member("load_definitions");
const AttributeId kAnalysisType = member("analysis_type");
const AttributeId kValueScalar = member("value_scalar");

// Placed after the ids it declares for the same reason as the block near the top. The types must
// agree with those used in value_or below, for instance tag_t for the scalar and int for the data
// class.
const bool kGroupKindsDeclared = [] {
  for (const AttributeId* att : {&kGroupKind, &kGroupState, &kLoadType, &kDataClass, &kLoadKind, &kAnalysisType})
    zjhost::declare_attribute_kind<int>(*att);
  for (const AttributeId* att : {&kField, &kDirection, &kValueScalar}) zjhost::declare_attribute_kind<tag_t>(*att);
  for (const AttributeId* att : {&kMembers, &kPoints, &kLoadDefinitions})
    zjhost::declare_attribute_kind<std::vector<tag_t>>(*att);
  for (const AttributeId& att : kVector) zjhost::declare_attribute_kind<double>(att);
  return true;
}();

// Returns a copy, so changing the result leaves the object as it was until the list is stored
// back.
std::vector<tag_t> tags(const Object* o, const AttributeId& att) { return value_or<std::vector<tag_t>>(o, att, {}); }

// Scans the objects of the whole session, not just of the work part, and therefore costs a full
// pass over the tags at each call.
std::vector<tag_t> all_groups() {
  std::vector<tag_t> out;
  for (tag_t t : zjhost::all_object_tags()) {
    const Object* o = zjhost::object_of_tag(t);
    if (o != nullptr && OM_IsSubClass(o->class_id_, Orv::SFEM_lbc_groupClassId)) out.push_back(t);
  }
  return out;
}
}  // namespace

// The same lookup as SFOM_locate_master, with the tag turned into its object.
Object* SFOM_locate_master_p(void* reserved) {
  if (zjhost::enter("SFOM_locate_master_p", reserved)) return nullptr;
  return zjhost::object_of_tag(SFOM_locate_master(reserved));
}

// The group is made only after the controls have passed the class check, so a wrong argument
// leaves no stray object. No state is set here; that is left to SFEM_lbc_group_set_state.
Object* SFEM_solver_controls_create_group(Object* controls, int kind, const char* name) {
  if (zjhost::enter("SFEM_solver_controls_create_group", OM_ask_object_tag(controls), kind, name)) return nullptr;
  if (controls == nullptr || !OM_IsSubClass(controls->GetClassId(), Orv::SFEM_solver_controlsClassId)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "SFEM_solver_controls_create_group: no solver controls");
    return nullptr;
  }
  Object* group = OM_create_object(Orv::SFEM_lbc_groupClassId);
  if (group == nullptr) return nullptr;
  // Ties the new group to the controls before its attributes are filled in.
  OM_init_tagged_object(group, controls);
  group->attributes_[kGroupKind.id] = kind;
  // Wrapped in std::string so that the attribute holds a string and not a pointer; a null name
  // becomes the empty string.
  group->attributes_[Orv::ATT_name__SFEM8887.id] = std::string(name == nullptr ? "" : name);
  group->attributes_[kMembers.id] = std::vector<tag_t>{};
  return group;
}

void SFEM_lbc_group_set_state(Object* group, int state) {
  if (zjhost::enter("SFEM_lbc_group_set_state", OM_ask_object_tag(group), state)) return;
  if (Object* o = write_target(group)) o->attributes_[kGroupState.id] = state;
}

// Members are appended as they come, with no check for repeats or for what the tags name. A null
// array or a count of 0 or less adds nothing, though the group is still logged.
void SFEM_lbc_group_add_members(Object* group, int count, const tag_t* members) {
  if (zjhost::enter("SFEM_lbc_group_add_members", OM_ask_object_tag(group), count)) return;
  if (group == nullptr || !OM_IsSubClass(group->GetClassId(), Orv::SFEM_lbc_groupClassId)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "SFEM_lbc_group_add_members: no group");
    return;
  }
  // Appended in place: a group may collect every boundary condition of the part.
  auto& slot = write_target(group)->attributes_[kMembers.id];
  // operator[] creates a missing attribute, and it may hold another type. Either way it is made an
  // empty list first, because std::get on the wrong alternative would throw.
  if (std::get_if<std::vector<tag_t>>(&slot) == nullptr) slot = std::vector<tag_t>{};
  auto& list = std::get<std::vector<tag_t>>(slot);
  for (int i = 0; i < count && members != nullptr; ++i) list.push_back(members[i]);
}

// Decided by class alone: a load of the vector, scalar or axis varying class, or of a subclass, is
// varying even before set_varying_load has filled in its data.
logical SFOM_is_load_varying(tag_t load) {
  if (auto st = zjhost::enter("SFOM_is_load_varying", load)) return *st != 0;
  const Object* o = zjhost::object_of_tag(load);
  if (o == nullptr) return false;
  return OM_IsSubClass(o->class_id_, Orv::SFEM_vector_var_loadClassId) ||
         OM_IsSubClass(o->class_id_, Orv::SFEM_scalar_var_loadClassId) ||
         OM_IsSubClass(o->class_id_, Orv::SFEM_axis_var_loadClassId);
}

// Each output may be null and is preset, so early exits and missing attributes give 0 and
// NULL_TAG. The untyped pointers are not written to.
void SFOM_ask_load(tag_t load, int* kind, void*, void*, void*, tag_t* field, void*, tag_t points[2]) {
  if (kind != nullptr) *kind = 0;
  if (field != nullptr) *field = NULL_TAG;
  if (points != nullptr) points[0] = points[1] = NULL_TAG;
  if (zjhost::enter("SFOM_ask_load", load)) return;
  const Object* o = zjhost::object_of_tag(load);
  if (kind != nullptr) *kind = value_or<int>(o, kLoadKind, 0);
  if (field != nullptr) *field = value_or<tag_t>(o, kField, NULL_TAG);
  const auto p = tags(o, kPoints);
  // Copies at most two points. A load with the single point 9 gives 9 and NULL_TAG, the second
  // value coming from the preset above.
  for (std::size_t i = 0; i < 2 && i < p.size() && points != nullptr; ++i) points[i] = p[i];
}

// The position is ignored: a field made by make_vector_field has the same vector everywhere.
// vector must have room for three doubles, as it is cleared before any check.
void SFOM_evaluate_vector(tag_t field, const double[3], double vector[3]) {
  for (int i = 0; i < 3; ++i) vector[i] = 0.0;
  if (zjhost::enter("SFOM_evaluate_vector", field)) return;
  const Object* o = zjhost::object_of_tag(field);
  for (int i = 0; i < 3; ++i) vector[i] = value_or<double>(o, kVector[i], 0.0);
}

// Membership is stored on the group, so finding a load's group means searching the groups one by
// one. If several hold the load, the first in tag order is returned.
tag_t SFOM_lbc_ask_lbc_case(tag_t load) {
  if (zjhost::enter("SFOM_lbc_ask_lbc_case", load)) return NULL_TAG;
  for (tag_t g : all_groups()) {
    const auto m = tags(zjhost::object_of_tag(g), kMembers);
    if (std::find(m.begin(), m.end(), load) != m.end()) return g;
  }
  return NULL_TAG;
}

// Takes the load out of its groups first and destroys it afterwards, because groups keep plain
// tags and would otherwise go on listing a load that is gone.
void SFOM_delete_load(tag_t load) {
  if (zjhost::enter("SFOM_delete_load", load)) return;
  if (zjhost::object_of_tag(load) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "SFOM_delete_load: tag %u names no load", load);
    return;
  }
  for (tag_t g : all_groups()) {
    Object* o = zjhost::object_of_tag(g);
    auto m = tags(o, kMembers);
    // Groups without the load are skipped before write_target, so they are neither logged nor
    // rewritten.
    if (std::find(m.begin(), m.end(), load) == m.end()) continue;
    // Removes every occurrence, since SFEM_lbc_group_add_members may have added the load twice:
    // {4, 7, 4} without 4 becomes {7}.
    m.erase(std::remove(m.begin(), m.end(), load), m.end());
    write_target(o)->attributes_[kMembers.id] = m;
  }
  // A load known to RM has to be deleted through RM; otherwise the object is destroyed directly.
  if (zjhost::rm::find_entity(load) != nullptr)
    zjhost::rm::delete_entity(load);
  else
    zjhost::destroy_object(load);
}

// The language is resolved as for the element descriptors, and its definitions are returned in the
// order add_load_definition appended them. The further count is 0 in every case.
void SFOM_LANG_ask_load_definitions(const char* language, void*, void*, void*, void*, void*, int* count,
                                    int* further, tag_t** definitions) {
  if (further != nullptr) *further = 0;
  zjhost::detail::hand_out<tag_t>({}, count, definitions);
  if (zjhost::enter("SFOM_LANG_ask_load_definitions", language)) return;
  zjhost::detail::hand_out(tags(zjhost::object_of_tag(language_of(language)), kLoadDefinitions), count, definitions);
}

void SFOM_LANG_ask_load_type(tag_t definition, int* type, void*, void*, void*, void*, void*, void*, void*, void*) {
  if (type != nullptr) *type = 0;
  if (zjhost::enter("SFOM_LANG_ask_load_type", definition)) return;
  if (type != nullptr) *type = value_or<int>(zjhost::object_of_tag(definition), kLoadType, 0);
}

// The value starts at 0 and is filled in by the expression service, whose result is not examined
// here.
double SFOM_ask_load_value(tag_t scalar) {
  if (zjhost::enter("SFOM_ask_load_value", scalar)) return 0.0;
  double value = 0.0;
  zjhost::expr::scalar_value(scalar, &value);
  return value;
}

void SFLBC_create_load(tag_t definition, tag_t geometry, tag_t geometry2, void*, void*, const SFLBC_value_t* value,
                       const SFLBC_texts_t*, tag_t scalar, void*, void*, tag_t* load) {
  if (load != nullptr) *load = NULL_TAG;
  if (zjhost::enter("SFLBC_create_load", definition, geometry, geometry2, value == nullptr ? 0.0 : value->value,
                    scalar))
    return;
  // Without a place for the result nothing is created, so no load is left that the caller could
  // not name.
  if (load == nullptr) return;
  const tag_t made = zjhost::sim::create(Orv::SFEM_loadClassId);
  if (made == NULL_TAG) return;
  // The definition decides which type data a load gets: add_load_definition stores a class id, and
  // an object of that class is created and attached by pointer. With 0, or no class stored, the
  // load has no type data.
  const int data_class = value_or<int>(zjhost::object_of_tag(definition), kDataClass, 0);
  if (data_class != 0) {
    Object* data = OM_create_object(static_cast<Orv::OM::ClassId>(data_class));
    if (data != nullptr) OM_set_pointer(zjhost::object_of_tag(made), Orv::ATT_load__SFEM9402, data);
  }
  // One geometry is attached here; geometry2 goes to the enter call alone. The value's number is
  // likewise not stored, while the scalar's tag is, on the next line.
  if (geometry != NULL_TAG) zjhost::sim::add_load_geometry(made, geometry);
  zjhost::object_of_tag(made)->attributes_[kValueScalar.id] = scalar;
  *load = made;
}

// Keeps the direction's tag without checking it; load_direction reads it back. An unknown load is
// ignored.
void SFOM_set_dirr_vector(tag_t load, tag_t direction) {
  if (zjhost::enter("SFOM_set_dirr_vector", load, direction)) return;
  if (Object* o = write_target(zjhost::object_of_tag(load))) o->attributes_[kDirection.id] = direction;
}

void SFOM_display_lbc(tag_t lbc) { zjhost::enter_j("SFOM_display_lbc", lbc); }

namespace zjhost::sim {
void set_language_analysis_type(tag_t language, int type) {
  if (Object* o = zjhost::object_of_tag(language)) o->attributes_[kAnalysisType.id] = type;
}
// The class id is kept as an int, the form in which SFLBC_create_load reads it before casting it
// back. The definition is added at the end of the language's list.
tag_t add_load_definition(tag_t language, int load_type, Orv::OM::ClassId data_class) {
  Object* d = OM_create_object(Orv::SFEM_FEA_LoadDescriptorClassId);
  Object* l = zjhost::object_of_tag(language);
  if (d == nullptr || l == nullptr) return NULL_TAG;
  d->attributes_[kLoadType.id] = load_type;
  d->attributes_[kDataClass.id] = static_cast<int>(data_class);
  auto list = tags(l, kLoadDefinitions);
  list.push_back(d->GetTag());
  l->attributes_[kLoadDefinitions.id] = list;
  return d->GetTag();
}
// Only points that are given are kept, closed up from the left: with NULL_TAG and 9 the list is
// {9}, and SFOM_ask_load reports 9 as the first point, not the second.
void set_varying_load(tag_t load, int kind, tag_t field, tag_t first, tag_t second) {
  Object* o = zjhost::object_of_tag(load);
  if (o == nullptr) return;
  o->attributes_[kLoadKind.id] = kind;
  o->attributes_[kField.id] = field;
  std::vector<tag_t> points;
  for (tag_t p : {first, second})
    if (p != NULL_TAG) points.push_back(p);
  o->attributes_[kPoints.id] = points;
}
// Gives SFOM_evaluate_vector a field to read; the three numbers are copied, so the caller's array
// need not outlive the call.
tag_t make_vector_field(const double vector[3]) {
  Object* f = OM_create_object(Orv::SFEM_vector_fieldClassId);
  if (f == nullptr) return NULL_TAG;
  for (int i = 0; i < 3; ++i) f->attributes_[kVector[i].id] = vector[i];
  return f->GetTag();
}
std::vector<tag_t> group_members(tag_t group) { return tags(zjhost::object_of_tag(group), kMembers); }
tag_t load_scalar(tag_t load) { return value_or<tag_t>(zjhost::object_of_tag(load), kValueScalar, NULL_TAG); }
tag_t load_direction(tag_t load) { return value_or<tag_t>(zjhost::object_of_tag(load), kDirection, NULL_TAG); }
}  // namespace zjhost::sim
