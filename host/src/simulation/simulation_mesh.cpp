// Simulation object model of the host stand-in: assembly meshes, the host's view of
// mesh geometries (their class, scenario hard points, children of geometry objects),
// the geometry tree and the language update switch.
#include <unordered_map>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/saved_state.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

using Orv::OM::Object;

namespace {

struct MeshState {
  std::unordered_map<tag_t, int> classes;                    // geometry -> mesh-geometry class
  std::unordered_map<tag_t, bool> hard_points;               // point -> scenario hard point
  std::unordered_map<tag_t, std::vector<tag_t>> children;    // geometry object -> children
  std::vector<zjhost::sim::TreeNode> tree;                   // node i has the tag nodes[i]
  std::vector<tag_t> nodes;
  int update_switch = 1;
};
MeshState& state() {
  static auto* s = new MeshState;
  return *s;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("simulation meshes", [] { state() = MeshState{}; }), true);

// Node tags are numbered from the top of the tag range down, apart from objects.
constexpr tag_t kFirstNode = 0xFFFF0000u;

}  // namespace

// The part's nodes of the mesh-geometry tree in the order they were added: each its
// object and its parent's object. Read back, they are added again in that order (their
// node tags are the host's handles of one session, not written).
namespace {
using zjhost::saved::json;
[[maybe_unused]] const bool kTreeSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::part,
    {"mesh_geometry_tree",
     [](tag_t, const zjhost::saved::Codec& c) -> json {
       json out = json::array();
       for (const zjhost::sim::TreeNode& n : state().tree) {
         json object = c.link(n.object);
         // A node of another part's tree.
         if (object["tag"].is_null()) continue;
         out.push_back(json::array({std::move(object), c.link(n.parent)}));
       }
       return out.empty() ? json() : out;
     },
     [](tag_t, const json& v, const zjhost::saved::Codec& c) {
       std::vector<zjhost::sim::TreeNode> read;
       for (const json& n : zjhost::saved::as_list(v, 0, "mesh_geometry_tree")) {
         const json& pair = zjhost::saved::as_list(n, 2, "a tree node");
         read.push_back({c.tag(pair[0]), c.tag(pair[1])});
       }
       auto& s = state();
       for (const zjhost::sim::TreeNode& n : read) {
         s.nodes.push_back(kFirstNode - static_cast<tag_t>(s.nodes.size()));
         s.tree.push_back(n);
       }
     }});
}  // namespace

void SFOM_traverse_assembly_meshes(void*, void*, SFOM_traverse_cb_t callback, void* data) {
  if (zjhost::enter("SFOM_traverse_assembly_meshes")) return;
  if (callback == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_traverse_assembly_meshes: no callback");
    return;
  }
  const tag_t part = zjhost::work_part();
  for (tag_t t : zjhost::all_object_tags()) {
    const Object* o = zjhost::object_of_tag(t);
    if (o == nullptr || !OM_IsSubClass(o->class_id_, Orv::SFEM_amClassId)) continue;
    const tag_t owner = zjhost::tagged_owner(t);
    if (owner != NULL_TAG && owner != part && PART_ask_part_of_object(owner) != part) continue;
    if (callback(t, data)) return;
  }
}

int SFOM__classify_mesh_geometry(tag_t geometry) {
  if (auto st = zjhost::enter("SFOM__classify_mesh_geometry", geometry)) return *st;
  auto it = state().classes.find(geometry);
  return it == state().classes.end() ? 0 : it->second;
}

logical SFEM_HPT_is_scenario_hpt(tag_t point) {
  if (auto st = zjhost::enter("SFEM_HPT_is_scenario_hpt", point)) return *st != 0;
  auto it = state().hard_points.find(point);
  return it != state().hard_points.end() && it->second;
}

void SFOM__get_all_children(tag_t object, int* count, tag_t** children) {
  zjhost::detail::hand_out<tag_t>({}, count, children);
  if (zjhost::enter("SFOM__get_all_children", object)) return;
  auto it = state().children.find(object);
  if (it != state().children.end()) zjhost::detail::hand_out(it->second, count, children);
}

tag_t SFOM__geom_tree_add_mesh_geom(tag_t object, tag_t parent_node, tag_t geometry, int flags) {
  if (auto st = zjhost::enter("SFOM__geom_tree_add_mesh_geom", object, parent_node, geometry, flags))
    return NULL_TAG;
  auto& s = state();
  tag_t parent = NULL_TAG;
  if (parent_node != NULL_TAG) {
    const tag_t index = kFirstNode - parent_node;
    if (parent_node > kFirstNode || index >= s.nodes.size()) {
      zjhost::misuse(zjhost::kStrictBadArgument, "SFOM__geom_tree_add_mesh_geom: %u is no tree node", parent_node);
      return NULL_TAG;
    }
    parent = s.tree[index].object;
  }
  const tag_t node = kFirstNode - static_cast<tag_t>(s.nodes.size());
  s.nodes.push_back(node);
  s.tree.push_back({object, parent});
  return node;
}

void SFOM_LANG_set_do_update_switch(int on) {
  if (zjhost::enter_j("SFOM_LANG_set_do_update_switch", on)) return;
  state().update_switch = on;
}

namespace zjhost::sim {
void set_mesh_geometry_class(tag_t geometry, int cls) { state().classes[geometry] = cls; }
void set_scenario_hpt(tag_t point, bool on) { state().hard_points[point] = on; }
void set_children(tag_t object, std::vector<tag_t> children) { state().children[object] = std::move(children); }
std::vector<TreeNode> geometry_tree() { return state().tree; }
std::vector<tag_t> children_facts(tag_t object) {
  auto it = state().children.find(object);
  return it == state().children.end() ? std::vector<tag_t>{} : it->second;
}
int language_update_switch() { return state().update_switch; }
}  // namespace zjhost::sim
