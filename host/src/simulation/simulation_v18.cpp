// Simulation object model of the host stand-in, the services the V18 form needs:
// components of composite geometry, the tiny-edge status of edges, mesh geometries
// found without being made, the recipes meshing a mesh geometry and the two old
// limits of a design constraint.
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

using Orv::OM::Object;

namespace {

struct V18State {
  std::unordered_map<tag_t, std::vector<tag_t>> components;  // composite geometry -> components
  // A missing entry and a stored 0 mean the same to the readers below, so marks can be cleared by
  // storing 0.
  std::unordered_map<tag_t, int> tiny;                       // edge -> tiny status
  std::unordered_map<tag_t, std::pair<double, double>> limits;  // constraint -> old limits
};
V18State& state() {
  static auto* s = new V18State;
  return *s;
}
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("simulation V18 facts", [] { state() = V18State{}; }), true);

// The tiny-edge status of a geometry; nothing while it is 0, as an unmarked one's is.
using zjhost::saved::json;
// Status 0 is written as null, just like a geometry with no entry, so clearing a mark leaves no
// trace in the saved form.
[[maybe_unused]] const bool kTinySaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"tiny_edge_status",
     [](tag_t t, const zjhost::saved::Codec&) -> json {
       auto it = state().tiny.find(t);
       return it == state().tiny.end() || it->second == 0 ? json() : json(it->second);
     },
     [](tag_t t, const json& v, const zjhost::saved::Codec&) {
       state().tiny[t] = zjhost::saved::as_int(v, "tiny_edge_status");
     }});

// Common body of the edge and face services. The name is a parameter so that enter sees the
// service that was called. Both read one map, and nothing here checks whether the components are
// edges or faces.
void components(const char* fn, tag_t geometry, int* count, tag_t** list) {
  zjhost::detail::hand_out<tag_t>({}, count, list);
  if (zjhost::enter(fn, geometry)) return;
  auto it = state().components.find(geometry);
  if (it != state().components.end()) zjhost::detail::hand_out(it->second, count, list);
}

}  // namespace

void SFCOMP_edge_ask_component_edges(tag_t geometry, int* count, tag_t** edges, int) {
  components("SFCOMP_edge_ask_component_edges", geometry, count, edges);
}
void SFCOMP_face_ask_component_faces(tag_t geometry, int* count, tag_t** faces, int) {
  components("SFCOMP_face_ask_component_faces", geometry, count, faces);
}

void SFOM_set_tiny_status(tag_t geometry, int status) {
  if (zjhost::enter("SFOM_set_tiny_status", geometry, status)) return;
  state().tiny[geometry] = status;
}
// Any status other than 0 counts as tiny: after SFOM_set_tiny_status with 2 this is true, while
// tiny_status still returns the 2.
logical SFOM_ask_is_tiny_edge(tag_t edge) {
  if (auto st = zjhost::enter("SFOM_ask_is_tiny_edge", edge)) return *st != 0;
  auto it = state().tiny.find(edge);
  return it != state().tiny.end() && it->second != 0;
}
// Overwrites a status set before, so an edge that held 2 holds 1 afterwards.
void SFOM_set_is_tiny_edge(tag_t edge) {
  if (zjhost::enter("SFOM_set_is_tiny_edge", edge)) return;
  state().tiny[edge] = 1;
}

// Searches backwards, as the link is stored on the recipe side: each recipe of the work part lists
// info objects, and each info points to its geometry. The recipes keep the order of the entity
// list. The selector goes to enter but does not filter.
void SFOM_locate_mrs_on_mg(tag_t mesh_geometry, int selector, int* count, tag_t** recipes) {
  zjhost::detail::hand_out<tag_t>({}, count, recipes);
  if (zjhost::enter("SFOM_locate_mrs_on_mg", mesh_geometry, selector)) return;
  const Object* mg = zjhost::object_of_tag(mesh_geometry);
  if (mg == nullptr) return;
  std::vector<tag_t> found;
  for (tag_t r : zjhost::rm::entities_of_type(zjhost::rm_part_of(zjhost::work_part()), RM_TYPE_233)) {
    const Object* recipe = zjhost::object_of_tag(r);
    if (recipe == nullptr) continue;
    auto it = recipe->attributes_.find(Orv::ATT_mesh_geom_info__SFEM3247.id);
    if (it == recipe->attributes_.end()) continue;
    // get_if yields null if the attribute holds another type, and the recipe is then passed over
    // instead of an exception being thrown.
    const auto* infos = std::get_if<std::vector<tag_t>>(&it->second);
    if (infos == nullptr) continue;
    for (tag_t i : *infos) {
      const Object* info = zjhost::object_of_tag(i);
      if (info == nullptr) continue;
      auto g = info->attributes_.find(Orv::ATT_geometry__RM_complex3830.id);
      if (g == info->attributes_.end()) continue;
      const auto* p = std::get_if<void*>(&g->second);
      // The info keeps a raw object pointer, not a tag, which is why the mesh geometry was turned
      // into its object before the loop.
      if (p != nullptr && *p == mg) {
        found.push_back(r);
        // One matching info is enough; without the break, a recipe with two infos on this geometry
        // would be listed twice.
        break;
      }
    }
  }
  zjhost::detail::hand_out(found, count, recipes);
}

// A constraint with no recorded limits gives 0 and 0, the same as one recorded with zeros. Either
// output may be null.
void SFOM_ask_constraint_old_limits(tag_t constraint, double* first, double* second) {
  if (first != nullptr) *first = 0.0;
  if (second != nullptr) *second = 0.0;
  if (zjhost::enter("SFOM_ask_constraint_old_limits", constraint)) return;
  auto it = state().limits.find(constraint);
  if (it == state().limits.end()) return;
  if (first != nullptr) *first = it->second.first;
  if (second != nullptr) *second = it->second.second;
}

namespace zjhost::sim {
void set_components(tag_t geometry, std::vector<tag_t> parts) { state().components[geometry] = std::move(parts); }
int tiny_status(tag_t geometry) {
  auto it = state().tiny.find(geometry);
  return it == state().tiny.end() ? 0 : it->second;
}
void set_old_limits(tag_t constraint, double first, double second) { state().limits[constraint] = {first, second}; }
}  // namespace zjhost::sim
