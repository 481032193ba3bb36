// The V17 simulation step: mesh geometries point to their CAD object and list their
// components, weld recipes refer to mesh geometries and recipes get their V17 form,
// assembly-mesh glue keeps its seed flag, the analysis environment leaves the host's
// own solver, beam sections become section objects, and the mesh-geometry trees of
// solid bodies are built again.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "simulation/sfem.h"
#include "support/support.h"
#include "varnel/simulation.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"

using varnel::sim::Owned;
using varnel::sim::kStampV17;
using varnel::sim::object_of;

namespace {

const int& code(int index) { return RM__record_type_codes[index]; }
constexpr int kGeometryLinks = 1782;   // a mesh geometry's old links to its CAD object
constexpr int kComponentLinks = 1784;  // a mesh geometry's old links to its components
constexpr int kSmartMeshGeometryClass = 9;

tag_t rm_part_of_work_part() { return PART_ask_rm_part_of_part(CONTEXT_ask_work_part()); }

// The tags of every record of a link code of the entity (from item 1).
Owned<tag_t> read_links(tag_t entity, int index) {
  int count = 0;
  rm503(&entity, &code(index), &count);
  if (count <= 0) return Owned<tag_t>();
  Owned<tag_t> links(static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(count) * sizeof(tag_t))), count);
  if (links.get() == nullptr)
    varnel::no_storage(kStampV17, __LINE__, "%d links of a mesh geometry", count);
  const int first = 1;
  rm407(&entity, &code(index), &first, &count, links.get());
  return links;
}

// Deletes one link record; an object that only the removal of its link put on the
// deletion log is taken off it again, so removing the old link never deletes it.
void remove_link(tag_t entity, int index, int record, tag_t target) {
  const bool logged_before = UPDATE_is_entity_logged_to_delete(target);
  rm311(&entity, &code(index), &record);
  if (!logged_before && UPDATE_is_entity_logged_to_delete(target)) UPDATE_unlog_entity_from_delete(target);
}

// Geometry link: the first link into the work part becomes the mesh geometry's
// `geometry`, and only that link goes.
logical convert_geometry_link(tag_t mesh_geometry, void*) {
  Owned<tag_t> links = read_links(mesh_geometry, kGeometryLinks);
  if (links.count() == 0) return false;
  const tag_t part = CONTEXT_ask_work_part();
  for (int i = 0; i < links.count(); ++i) {
    if (links[i] == NULL_TAG || PART_ask_part_of_object(links[i]) != part) continue;
    Orv::OM::Object* m = object_of(kStampV17, __LINE__, mesh_geometry, Orv::SFEM_mesh_geometryClassId);
    OM_set_pointer(m, Orv::ATT_geometry__SFEM3830, TAG_ask_pointer_of_tag(links[i]));
    remove_link(mesh_geometry, kGeometryLinks, i + 1, links[i]);
    break;
  }
  return false;
}

// Component links: components that have a geometry, except smart objects of the
// smart mesh-geometry class that are no scenario hard points, become `components`;
// every old component link goes, the last first.
logical convert_component_links(tag_t mesh_geometry, void*) {
  Owned<tag_t> links = read_links(mesh_geometry, kComponentLinks);
  if (links.count() == 0) return false;
  std::vector<Orv::OM::Object*> taken;
  for (int i = 0; i < links.count(); ++i) {
    Orv::OM::Object* component = object_of(kStampV17, __LINE__, links[i], Orv::SFEM_mesh_geometryClassId);
    if (component == nullptr) continue;
    auto* geometry = static_cast<Orv::OM::Object*>(OM_ask_pointer(component, Orv::ATT_geometry__SFEM3830));
    if (geometry == nullptr) continue;
    const tag_t g = OM_ask_object_tag(geometry);
    if (SFOM__classify_mesh_geometry(g) == kSmartMeshGeometryClass && SO_is_so(g) && !SFEM_HPT_is_scenario_hpt(g))
      continue;
    taken.push_back(component);
  }
  if (!taken.empty()) {
    Orv::OM::Object* m = object_of(kStampV17, __LINE__, mesh_geometry, Orv::SFEM_mesh_geometryClassId);
    OM_set_pointers(m, Orv::ATT_components__SFEM3190, 0, static_cast<int>(taken.size()), taken.data());
  }
  for (int i = links.count(); i >= 1; --i) remove_link(mesh_geometry, kComponentLinks, i, links[i - 1]);
  return false;
}

// Assembly-mesh glue keeps its seed-mesh flag as the original one and has no update
// pending.
logical convert_assembly_mesh_glue(tag_t assembly_mesh, void*) {
  Orv::OM::Object* glue = object_of(kStampV17, __LINE__, assembly_mesh, Orv::SFEM_am_glueClassId);
  const int seed = OM_ask_int(glue, Orv::ATT_seed_mesh_fl__SFEM_mate5756);
  OM_set_int(glue, Orv::ATT_original_see__SFEM_mate9536, seed);
  OM_set_logical(glue, Orv::ATT_update_pending__SFEM2621, false);
  return false;
}

// The children of a geometry object, in the host's order.
std::vector<tag_t> children_of(tag_t object) {
  Owned<tag_t> children;
  SFOM__get_all_children(object, children.count_out(), children.out());
  return std::vector<tag_t>(children.get(), children.get() + children.count());
}

// Empties the components of the first mesh geometry that refers to the object, one
// element at a time from the last.
void clear_components(tag_t object) {
  Owned<tag_t> referring;
  OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(object), Orv::SFEM_mesh_geometryClassId,
                                 referring.count_out(), referring.out());
  if (referring.count() == 0) return;
  Orv::OM::Object* m = object_of(kStampV17, __LINE__, referring[0], Orv::SFEM_mesh_geometryClassId);
  for (int i = OM_ask_array_length(m, Orv::ATT_components__SFEM3190) - 1; i >= 0; --i)
    OM_vremove_elems(m, Orv::ATT_components__SFEM3190, i, 1);
}

// Visits the body and its descendants depth first, children in the host's order,
// with the value `visit` gives each parent handed to its children. A child that two
// parents share (an edge of two faces) is visited under each of them; a child that is
// already on the way down from the body (a host that answers a cycle) is not followed.
template <class Visit>
void walk_tree(tag_t body, Visit visit) {
  struct Frame {
    tag_t object;
    tag_t handed;
    std::vector<tag_t> children;
    std::size_t next;
  };
  if (body == NULL_TAG) return;
  std::vector<Frame> path;
  path.push_back({body, visit(body, NULL_TAG), children_of(body), 0});
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.next == top.children.size()) {
      path.pop_back();
      continue;
    }
    const tag_t child = top.children[top.next++];
    const tag_t parent_value = top.handed;
    if (child == NULL_TAG) continue;
    bool on_path = false;
    for (const Frame& f : path) on_path = on_path || f.object == child;
    if (on_path) continue;
    const tag_t handed = visit(child, parent_value);
    path.push_back({child, handed, children_of(child), 0});
  }
}

// Switches the host's language updating off for its life and on again on every path.
class LanguageUpdatesOff {
 public:
  LanguageUpdatesOff() { SFOM_LANG_set_do_update_switch(0); }
  ~LanguageUpdatesOff() {
    varnel::sim::restore(kStampV17, __LINE__, [] { SFOM_LANG_set_do_update_switch(1); });
  }
  LanguageUpdatesOff(const LanguageUpdatesOff&) = delete;
  LanguageUpdatesOff& operator=(const LanguageUpdatesOff&) = delete;
};

}  // namespace

void SFEM_convert_v17() {
  varnel::sim::run_step([] {
    sfem_convert_mesh_geometry_links_v17();
    SFOM_traverse_mesh_recipes(nullptr, sfem_convert_recipe_features_and_vectors_v17, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_reset_recipe_node_uvs_v17, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_align_recipe_element_normals_v17, nullptr);
    SFOM_traverse_assembly_meshes(nullptr, nullptr, convert_assembly_mesh_glue, nullptr);
    sfem_cycle_entities_v17(rm_part_of_work_part(), RM_TYPE_233, 0, sfem_convert_recipe_mesh_type_v17, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_default_recipe_property_v17, nullptr);
    SFOM_traverse_mesh_recipes(nullptr, sfem_mark_recipe_tiny_edges_v17, nullptr);
    {
      LanguageUpdatesOff updates_off;
      sfem_convert_solver_languages_v17();
    }
    sfem_cycle_entities_v17(rm_part_of_work_part(), RM_TYPE_SIM_PROPERTY, 3, sfem_convert_beam_section_v17,
                            nullptr);
    sfem_rebuild_mesh_geometry_trees_v17();
  });
}

logical sfem_cycle_entities_v17(tag_t part, int type, int subtype, SFOM_traverse_cb_t callback, void* data) {
  if (part == NULL_TAG) part = rm_part_of_work_part();
  RM_type_cursor_t cursor;
  tag_t entity = NULL_TAG;
  logical answer = false;
  for (bool more = RM_cycle_entities_by_type(part, type, &entity, &cursor); more && entity != NULL_TAG;
       more = RM_next_entity_of_type(&cursor, &entity)) {
    int entity_type = 0, entity_subtype = 0;
    RM_ask_entity_type_and_subtype(entity, &entity_type, &entity_subtype);
    if (entity_type != type) continue;
    // Mesh geometries of every subclass qualify.
    if (type != RM_TYPE_SIM_MESH_GEOMETRY && entity_subtype != subtype) continue;
    answer = callback(entity, data);
    if (answer) break;
  }
  return answer;
}

void sfem_convert_mesh_geometry_links_v17() {
  const tag_t rm_part = rm_part_of_work_part();
  sfem_cycle_entities_v17(rm_part, RM_TYPE_SIM_MESH_GEOMETRY, 0, convert_geometry_link, nullptr);
  sfem_cycle_entities_v17(rm_part, RM_TYPE_SIM_MESH_GEOMETRY, 0, convert_component_links, nullptr);
}

void sfem_rebuild_mesh_geometry_trees_v17() {
  const tag_t part = CONTEXT_ask_work_part();
  tag_t body = NULL_TAG;
  while (ES_cycle_entities_by_subtype(part, RM_TYPE_SOLID, 0, &body) != NULL_TAG) {
    if (OM_count_referencing_top_objects(body, Orv::SFEM_mesh_geometryClassId) <= 0) continue;
    walk_tree(body, [](tag_t object, tag_t) {
      clear_components(object);
      return NULL_TAG;
    });
    walk_tree(body, [](tag_t object, tag_t parent_node) {
      return SFOM__geom_tree_add_mesh_geom(object, parent_node, object, 0);
    });
  }
}

// ---------------------------------------------------------------------------
// Solver-language switch: the host's own solver gives way to NASTRAN
// ---------------------------------------------------------------------------
namespace {

constexpr const char* kHostSolver = "ZJ/FEA";
constexpr int kEnvironmentNotFound = 1775003;
constexpr int kEnvironmentNotComplete = 1775004;
// A target environment's name fits a 120-byte buffer with its terminator.
constexpr std::size_t kTargetNameLimit = 119;
// The application in which no report is shown.
constexpr int kQuietApplication = 14;
constexpr int kAxisymmetric = 2;
const std::string kSeparator(119, '=');

// The environments of the host's own solver and their NASTRAN counterparts, tried in
// this order.
struct EnvironmentRow {
  const char* current;
  const char* target;
};
constexpr EnvironmentRow kEnvironments[] = {
    {"ZJ/FEA/Linear Statics Plus", "NASTRAN/Linear Statics Plus"},
    {"ZJ/FEA/Linear Statics/Axisymmetric", "NASTRAN/Linear Statics/Axisymmetric"},
    {"ZJ/FEA/Steady State Heat Transfer", "NASTRAN/Steady State Heat Transfer"},
    {"ZJ/FEA/Steady State Heat Transfer/Axisymmetric", "NASTRAN/Steady State Heat Transfer/Axisymmetric"},
    {"ZJ/FEA/Normal Modes", "NASTRAN/Normal Modes"},
    {"ZJ/FEA/Nonlinear Statics", "NASTRAN/Nonlinear Statics"},
    {"ZJ/FEA/Linear Buckling", "NASTRAN/Linear Buckling"},
    {"ZJ/FEA/Linear Buckling/Axisymmetric", "NASTRAN/Linear Buckling/Axisymmetric"},
};

// The axisymmetric axis a solver registers and the two report lines that describe it;
// any other solver registers 0 and adds no line.
struct AxisRow {
  const char* solver;
  int axis;
  const char* axis_line;
  const char* plane_line;
};
constexpr AxisRow kAxes[] = {
    {"Lorvane Suite", 1, "Axisymmetric axis is absolute Z", "Axisymmetric plane is absolute X-Z for positive X"},
    {"NASTRAN", 1, "Axisymmetric axis is absolute Z", "Axisymmetric plane is absolute X-Z for positive X"},
    {"ANSYS", 2, "Axisymmetric axis is absolute Y", "Axisymmetric plane is absolute X-Y for positive X"},
    {"ABAQUS", 2, "Axisymmetric axis is absolute Y", "Axisymmetric plane is absolute X-Y for positive X"},
};
const AxisRow* axis_row(const char* solver) {
  for (const AxisRow& row : kAxes)
    if (std::strcmp(row.solver, solver) == 0) return &row;
  return nullptr;
}

constexpr int kDescriptorKinds = 5;

// A list of report lines in the host's storage, freed on every path.
class ReportLines {
 public:
  ReportLines() = default;
  ReportLines(const ReportLines&) = delete;
  ReportLines& operator=(const ReportLines&) = delete;
  ~ReportLines() {
    char** lines = std::exchange(lines_, nullptr);
    const int count = std::exchange(count_, 0);
    if (lines != nullptr)
      varnel::sim::clean_up(kStampV17, __LINE__, [&] { SFOM_LANG_free_string_array(count, lines); });
  }
  void add(const char* line) { SFOM_LANG_add_string_array(&count_, &lines_, line); }
  int* count_out() { return &count_; }
  char*** lines_out() { return &lines_; }
  int count() const { return count_; }
  const char* operator[](int i) const { return lines_[i]; }

 private:
  int count_ = 0;
  char** lines_ = nullptr;
};

// Adds a line to a report that the caller owns.
void add_line(int* count, char*** lines, const char* line) { SFOM_LANG_add_string_array(count, lines, line); }

// The solver name of a language (null: the current one), and its full name and
// model kind when asked.
Owned<char> solver_of(tag_t language, char* full_name = nullptr, int* model_kind = nullptr) {
  Owned<char> solver;
  SFOM_LANG_ask_language_name(language, full_name, nullptr, nullptr, model_kind, nullptr, nullptr, solver.out());
  return solver;
}

std::string descriptor_name(tag_t descriptor) {
  Orv::OM::Object* d = object_of(kStampV17, __LINE__, descriptor, Orv::SFEM_FEA_DescriptorClassId);
  const char* name = d == nullptr ? nullptr : OM_ask_string(d, Orv::ATT_name__SFEM8887);
  return name == nullptr ? std::string() : std::string(name);
}

// Anisotropic materials are not allowed in the new environment: objects that use one
// are unlinked from it, and the report names it.
void unlink_anisotropic_materials(int* count, char*** lines) {
  Owned<tag_t> materials;
  PHYS_MAT_list_materials(nullptr, materials.count_out(), materials.out());
  for (int i = 0; i < materials.count(); ++i) {
    Owned<char> name;
    int type = -1;
    PHYS_MAT_ask_material_props(materials[i], name.out(), &type);
    if (type != kSetAnisotropic) continue;
    Owned<tag_t> users;
    PHYS_MAT_list_objects(materials[i], users.count_out(), users.out());
    if (users.count() == 0) continue;
    for (int u = 0; u < users.count(); ++u) PHYS_MAT_unlink_object(materials[i], users[u]);
    add_line(count, lines, " ");
    add_line(count, lines, "Unlink the following anisotropic material which is not allowed in this environment");
    add_line(count, lines, name.get() != nullptr ? name.get() : "");
  }
}

// Closes the listing window on every path.
class ListingWindow {
 public:
  ListingWindow() : open_(BASE_LISTWIN_open_device() == 1) {}
  ~ListingWindow() {
    if (open_) varnel::sim::clean_up(kStampV17, __LINE__, [] { BASE_LISTWIN_close_device(); });
  }
  ListingWindow(const ListingWindow&) = delete;
  ListingWindow& operator=(const ListingWindow&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

}  // namespace

void sfem_convert_solver_languages_v17() {
  char full_name[SFOM_LANG_NAME_BUFSIZE] = {};
  const Owned<char> solver = solver_of(NULL_TAG, full_name);
  ReportLines report;
  if (solver.get() != nullptr && std::strcmp(solver.get(), kHostSolver) == 0) {
    for (const EnvironmentRow& row : kEnvironments) {
      if (std::strcmp(full_name, row.current) != 0) continue;
      if (SFOM_LANG_locate_anl_lang(row.target) == NULL_TAG) SFOM_LANG_load_languages();
      sfem_switch_environment_v17(row.target, report.count_out(), report.lines_out());
      break;
    }
  }

  // No language of the host's own solver stays in the part, switched or not.
  {
    ReportLines names;
    SFOM_LANG_ask_anl_langs(names.count_out(), names.lines_out());
    for (int i = 0; i < names.count(); ++i) {
      const tag_t language = SFOM_LANG_locate_anl_lang(names[i]);
      if (language == NULL_TAG) continue;
      const Owned<char> language_solver = solver_of(language);
      if (language_solver.get() != nullptr && std::strcmp(language_solver.get(), kHostSolver) == 0)
        SFOM_LANG_delete_language(language, nullptr, nullptr);
    }
  }

  if (report.count() > 0 && APP_ask_current_application() != kQuietApplication) {
    ListingWindow window;
    if (window.open())
      for (int i = 0; i < report.count(); ++i) base_ListWin_OutputLine(report[i]);
  }
}

int sfem_switch_environment_v17(const char* target, int* count, char*** lines) {
  *count = 0;
  *lines = nullptr;
  if (target == nullptr) return kEnvironmentNotFound;
  if (std::strlen(target) > kTargetNameLimit)
    ERROR_raise_internal(kStampV17, __LINE__, "Descriptor name %s is > %d characters.", target,
                         static_cast<int>(kTargetNameLimit + 1));

  ReportLines deleted, moved;
  Owned<char> new_solver;
  int result = 0;
  std::string old_name = "Current Lang.  ";
  {
    ReportLines names;
    SFOM_LANG_ask_anl_langs(names.count_out(), names.lines_out());
    if (names.count() > 0 && names[0] != nullptr) old_name = names[0];
  }

  if (old_name != target) {
    const tag_t language = SFOM_LANG_locate_anl_lang(target);
    if (language == NULL_TAG) {
      result = kEnvironmentNotFound;
    } else if (SFOM_LANG_test_anl_lang(language) != 0) {
      add_line(count, lines, "Environment not complete - ");
      add_line(count, lines, target);
      add_line(count, lines, "not made current");
      result = kEnvironmentNotComplete;
    } else {
      SFOM_LANG__link_language_to_master(language, 0, 1);
      SFOM_LANG__V13_patch_up();
      char full_name[SFOM_LANG_NAME_BUFSIZE] = {};
      int model_kind = 0;
      new_solver = solver_of(language, full_name, &model_kind);
      const char* solver = new_solver.get() != nullptr ? new_solver.get() : "";
      const bool axisymmetric = model_kind == kAxisymmetric;
      const AxisRow* axis = axis_row(solver);
      if (axisymmetric) result = SFOM_reg_axisym_axis(axis != nullptr ? axis->axis : 0);

      for (const char* line : {kSeparator.c_str(), "Environment", old_name.c_str(), "is replaced by current", target, " "})
        add_line(count, lines, line);
      if (axisymmetric && axis != nullptr) {
        add_line(count, lines, axis->axis_line);
        add_line(count, lines, axis->plane_line);
      }

      const bool validate = axisymmetric || std::strcmp(full_name, "ANSYS/Steady State Heat Transfer") == 0;
      for (int kind = 0; kind < kDescriptorKinds; ++kind) {
        Owned<tag_t> olds, news;
        SFOM_LANG__match_desc(old_name.c_str(), target, kind, olds.count_out(), olds.out(), news.out());
        for (int i = 0; i < olds.count(); ++i) {
          const tag_t old_descriptor = olds[i];
          const tag_t new_descriptor = news.get() != nullptr ? news[i] : NULL_TAG;
          if (new_descriptor == NULL_TAG) {
            const int gone = SFOM_LANG__delete_orphans(old_descriptor);
            if (gone == 0) continue;
            char line[120];
            std::snprintf(line, sizeof line, "%i %s", gone, "of type");
            deleted.add(" ");
            deleted.add(line);
            deleted.add(descriptor_name(old_descriptor).c_str());
          } else if (validate) {
            SFOM_LANG_validate(deleted.count_out(), deleted.lines_out());
            SFOM_LANG__hand_over_objects(old_descriptor, new_descriptor);
          } else {
            SFOM_LANG__hand_over_objects(old_descriptor, new_descriptor);
            const std::string from = descriptor_name(old_descriptor), to = descriptor_name(new_descriptor);
            if (from != to) {
              moved.add(" ");
              moved.add(from.c_str());
              moved.add(to.c_str());
            }
          }
        }
      }
      if (axisymmetric || std::strcmp(solver, "ANSYS") == 0) unlink_anisotropic_materials(count, lines);
    }
  }

  SFOM_LANG_set_anl_lang_cb();
  const std::pair<const ReportLines*, const char*> summaries[] = {{&deleted, "Summary of deleted objects:"},
                                                                 {&moved, "Objects types moved from/to -"}};
  for (const auto& [list, title] : summaries) {
    if (list->count() == 0) continue;
    add_line(count, lines, kSeparator.c_str());
    add_line(count, lines, title);
    for (int i = 0; i < list->count(); ++i) add_line(count, lines, (*list)[i]);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Mesh recipes: weld features, default vectors, node parameters, element normals,
// mesher 8 with its properties, the default of property -119 and tiny edges
// ---------------------------------------------------------------------------
namespace {

constexpr int kFaceSubtype = 2, kEdgeSubtype = 3, kBodySubtype = 0;
constexpr int kPlaneSurfaceClass = 4001;  // the kernel class of faces whose nodes are reset
constexpr int kResetFaceType = 4004;      // the host face type of faces whose nodes are reset
constexpr double kUnsetParameter = -777777.0;
constexpr int kOldMesher = 1, kNewMesher = 8;
constexpr int kPropertyNameLink = 1802, kPropertyNameBack = 1803;
constexpr int kPropertyOwnerLink = 1804, kRecipeProperties = 1805;

// Runs host calls under the host's error handler: on a host error whatever the work
// took is freed as it unwinds and the error is raised again, unchanged.
template <class Work>
void under_error_handler(Work&& work) {
  ERROR_set_handler(ERROR__default_handler);
  try {
    work();
    ERROR_cancel_handler();
  } catch (...) {
    ERROR_reraise();
  }
}

bool entity_kind(tag_t entity, int* subtype) {
  int type = 0;
  RM_ask_entity_type_and_subtype(entity, &type, subtype);
  return type == RM_TYPE_SOLID;
}

Owned<tag_t> recipe_geometry(tag_t recipe, int selector) {
  Owned<tag_t> geometry;
  SFOM_locate_geometry(recipe, selector, geometry.count_out(), geometry.out(), nullptr);
  return geometry;
}

int mesher_of(tag_t recipe) {
  int mesher = 0;
  SFOM_ask_mesh_recipe(recipe, nullptr, nullptr, nullptr, &mesher, nullptr);
  return mesher;
}

// Replacements of the old mesher-1 properties (by the identifier of their name).
enum class Replace { Remove, Keep, New };
struct PropertyRow {
  int old_id;
  Replace action;
  int new_id;
  int value_type;      // SFOM_FEM_VALUE_INT or SFOM_FEM_VALUE_SCALAR
  bool reads_old;      // the new value depends on whether the old one is 1
  double when_one;     // the value (when the old value is 1)
  double otherwise;    // the value when the old one is not 1
};
constexpr PropertyRow kPropertyRows[] = {
    {-12, Replace::Remove, 0, 0, false, 0, 0},
    {-13, Replace::Keep, 0, 0, false, 0, 0},
    {-14, Replace::Remove, 0, 0, false, 0, 0},
    {-15, Replace::Remove, 0, 0, false, 0, 0},
    {-16, Replace::New, -121, SFOM_FEM_VALUE_INT, true, 1, 0},
    {-17, Replace::New, -120, SFOM_FEM_VALUE_SCALAR, false, 90.0, 90.0},
    {-18, Replace::Remove, 0, 0, false, 0, 0},
    {-19, Replace::Remove, 0, 0, false, 0, 0},
    {-20, Replace::Remove, 0, 0, false, 0, 0},
    {-21, Replace::Keep, 0, 0, false, 0, 0},
    {-22, Replace::New, -122, SFOM_FEM_VALUE_INT, false, 1, 1},
    {-23, Replace::Remove, 0, 0, false, 0, 0},
    {-24, Replace::Remove, 0, 0, false, 0, 0},
    {-25, Replace::New, -119, SFOM_FEM_VALUE_INT, true, 2, 0},
};
const PropertyRow* property_row(int id) {
  for (const PropertyRow& row : kPropertyRows)
    if (row.old_id == id) return &row;
  return nullptr;
}

// Whether the old property's value is 1; a property without a value object has none.
bool old_value_is_one(tag_t property) {
  Orv::OM::Object* p = TAG_ask_pointer_of_tag(property);
  if (p == nullptr || !OM_is_opt_att_present(p, Orv::ATT_value__SFEM1281)) return false;
  auto* holder = static_cast<Orv::OM::Object*>(OM_ask_pointer(p, Orv::ATT_value__SFEM1281));
  if (holder == nullptr || !OM_is_opt_att_present(holder, Orv::ATT_value__SFEM1281)) return false;
  if (Orv::OM::IsSubClass(holder->GetClassId(), Orv::SFEM_int_valueClassId))
    return OM_ask_int(holder, Orv::ATT_value__SFEM1281) == 1;
  const double v = OM_ask_real(holder, Orv::ATT_value__SFEM1281);
  return std::trunc(v) == 1.0;
}

// The first property name of the work part with the identifier, 0 when none.
tag_t property_name_of(int id) {
  const tag_t part = CONTEXT_ask_work_part();
  tag_t name = NULL_TAG;
  while (ES_cycle_entities_by_type(part, RM_TYPE_PROPERTY_NAME, &name) != NULL_TAG) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(name);
    if (o != nullptr && OM_is_opt_att_present(o, Orv::ATT_internal_type__SFEM8696) &&
        OM_ask_int(o, Orv::ATT_internal_type__SFEM8696) == id)
      return name;
  }
  return NULL_TAG;
}

void link_records(tag_t from, int code_index, int partner_index, tag_t to) {
  const int one = 1;
  int record = 0;
  rm241(&from, &code(code_index), &code(partner_index), &one, &to, &record);
}

}  // namespace

logical sfem_convert_recipe_features_and_vectors_v17(tag_t recipe, void*) {
  int subtype = 0;
  entity_kind(recipe, &subtype);
  if (subtype == 1) {
    // A weld recipe refers to mesh geometries instead of features.
    Orv::OM::Object* r = object_of(kStampV17, __LINE__, recipe, Orv::SFEM_weld_mesh_recipeClassId);
    const int n = r == nullptr ? 0 : OM_ask_array_length(r, Orv::ATT_feature__SFEM5298);
    if (n <= 0) return false;
    std::vector<tag_t> features(static_cast<std::size_t>(n));
    OM_ask_tags(r, Orv::ATT_feature__SFEM5298, 0, n, features.data());
    for (tag_t& t : features) t = SFOM__get_mesh_geometry(t, NULL_TAG);
    OM_replace_tag_elems(r, Orv::ATT_feature__SFEM5298, 0, n, n, features.data());
    return false;
  }
  if (SFOM_locate_vector(recipe) != NULL_TAG) return false;
  int kind = 0;
  SFOM_ask_mesh_recipe(recipe, &kind, nullptr, nullptr, nullptr, nullptr);
  if (kind != 6) return false;
  // The default direction: Y in a coordinate system at the origin.
  const tag_t part = CONTEXT_ask_work_part();
  const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  SFOM_csys_data_t csys;
  csys.kind = 0;
  csys.xform = XFORM_create_doubles(part, 2, origin, x, y, 1.0);
  SFOM_vector_data_t vector;
  vector.kind = 3;
  vector.csys = SFOM_create_csys(&csys);
  vector.flag = 0;
  vector.reserved = 0;
  vector.x = SCALAR_create_double(part, 2, 0.0, 0);
  vector.y = SCALAR_create_double(part, 2, 1.0, 0);
  vector.z = SCALAR_create_double(part, 2, 0.0, 0);
  SFOM_replace_vector(recipe, SFOM_create_vector(&vector));
  return false;
}

logical sfem_reset_recipe_node_uvs_v17(tag_t recipe, void*) {
  under_error_handler([recipe] {
    const int mesher = mesher_of(recipe);
    if (mesher != 11 && mesher != 12) return;
    Owned<tag_t> geometry = recipe_geometry(recipe, 1);
    for (int i = 0; i < geometry.count(); ++i) {
      int subtype = -1;
      if (!entity_kind(geometry[i], &subtype)) continue;
      if (subtype == kFaceSubtype && mesher == 12) {
        sfem_reset_face_node_uvs_v17(geometry[i]);
      } else if (subtype == kBodySubtype) {
        Owned<tag_t> faces;
        SFTOPO_body_ask_faces(geometry[i], faces.count_out(), faces.out());
        for (int f = 0; f < faces.count(); ++f) sfem_reset_face_node_uvs_v17(faces[f]);
      }
    }
  });
  return false;
}

void sfem_reset_face_node_uvs_v17(tag_t face) {
  under_error_handler([face] {
    bool qualifies = false;
    const int kernel_face = PX_ask_ptag_of_zj_eid(face);
    int surface = 0, ifail = 0;
    KI_face_ask_surf(&kernel_face, &surface, &ifail);
    if (ifail == 0 && surface != 0) {
      int cls = 0;
      KI_entity_ask_class(&surface, &cls, &ifail);
      qualifies = ifail == 0 && cls == kPlaneSurfaceClass;
    }
    if (!qualifies) qualifies = PX_face_ask_type(face) == kResetFaceType;
    if (!qualifies) return;
    Owned<tag_t> nodes;
    SFOM_locate_nodes_on_geometry(face, 1, nodes.count_out(), nodes.out());
    const double unset[2] = {kUnsetParameter, kUnsetParameter};
    for (int i = 0; i < nodes.count(); ++i) SFOM_set_node_uv(nodes[i], face, unset);
  });
}

logical sfem_align_recipe_element_normals_v17(tag_t recipe, void*) {
  under_error_handler([recipe] {
    int normal_mode = 0;
    SFOM_ask_mesh_recipe_X(recipe, nullptr, nullptr, &normal_mode, nullptr, nullptr, nullptr);
    if (normal_mode != 2) return;
    Owned<tag_t> geometry = recipe_geometry(recipe, 1);
    for (int i = 0; i < geometry.count(); ++i) {
      int subtype = -1;
      if (!entity_kind(geometry[i], &subtype)) continue;
      if (subtype == kFaceSubtype) {
        sfem_align_face_element_normals_v17(recipe, geometry[i]);
      } else if (subtype == kBodySubtype) {
        Owned<tag_t> faces;
        SFTOPO_body_ask_faces(geometry[i], faces.count_out(), faces.out());
        for (int f = 0; f < faces.count(); ++f) sfem_align_face_element_normals_v17(recipe, faces[f]);
      }
    }
  });
  return false;
}

void sfem_align_face_element_normals_v17(tag_t recipe, tag_t face) {
  if (face == NULL_TAG) return;
  ERROR_set_handler(ERROR__default_handler);
  try {
    Owned<tag_t> elements;
    SFOM_locate_elems_on_geometry(recipe, face, elements.count_out(), elements.out());
    if (elements.count() > 0) {
      Owned<tag_t> nodes;
      SFOM_locate_nodes_on_element(elements[0], nodes.count_out(), nodes.out());
      // The element's corners decide: 6-node elements have 3, 8-node elements 4.
      const int corners = nodes.count() == 6 ? 3 : nodes.count() == 8 ? 4 : nodes.count();
      if (SF_MM_are_element_normals_reversed(face, corners, nodes.get()))
        for (int i = 0; i < elements.count(); ++i) SFOM_reverse_element_conn(elements[i]);
    }
    SF_MM_cleanup_element_normals();
    ERROR_cancel_handler();
  } catch (...) {
    varnel::sim::clean_up(kStampV17, __LINE__, [] { SF_MM_cleanup_element_normals(); });
    ERROR_reraise();
  }
}

logical sfem_convert_recipe_mesh_type_v17(tag_t recipe, void*) {
  // A recipe entity without a recipe object is skipped; the cycle goes on.
  Orv::OM::Object* r = TAG_ask_pointer_of_tag(recipe);
  if (r == nullptr || !Orv::OM::IsSubClass(r->GetClassId(), Orv::SFEM_mesh_recipeClassId)) return false;
  if (mesher_of(recipe) != kOldMesher) return false;
  if ((r->stateFlags & Orv::OM::Object::kLogged) == 0) OM__log(r);
  OM_set_int(r, Orv::ATT_mesher__SFEM8606, kNewMesher);

  Owned<tag_t> properties = read_links(recipe, kRecipeProperties);
  // A property the recipe lists twice is converted at its first visit only: by the
  // second it may be gone.
  std::unordered_set<tag_t> visited;
  for (int i = 0; i < properties.count(); ++i) {
    if (!visited.insert(properties[i]).second) continue;
    Owned<tag_t> names = read_links(properties[i], kPropertyNameLink);
    if (names.count() == 0) continue;
    Orv::OM::Object* name = TAG_ask_pointer_of_tag(names[0]);
    if (name == nullptr) continue;
    name = varnel::sim::checked(kStampV17, __LINE__, name, Orv::SFEM_property_nameClassId);
    const int id = OM_ask_int(name, Orv::ATT_internal_type__SFEM8696);
    if (id < -25 || id > -12) continue;
    const tag_t replacement = sfem_convert_recipe_property_v17(properties[i], name);
    if (replacement != NULL_TAG) link_records(replacement, kPropertyOwnerLink, kRecipeProperties, recipe);
  }
  return false;
}

tag_t sfem_convert_recipe_property_v17(tag_t property, Orv::OM::Object* name) {
  const PropertyRow* row = property_row(OM_ask_int(name, Orv::ATT_internal_type__SFEM8696));
  if (row == nullptr || row->action == Replace::Keep) return NULL_TAG;
  if (row->action == Replace::Remove) {
    SFOM_remove_property(property);
    return NULL_TAG;
  }
  const double value = !row->reads_old || old_value_is_one(property) ? row->when_one : row->otherwise;
  Orv::OM::Object* replacement = OM_create_object(Orv::SFEM_generic_propertyClassId);
  if (replacement == nullptr)
    varnel::no_storage(kStampV17, __LINE__, "a recipe property");
  const tag_t replacement_tag = RM_init_entity(replacement, CONTEXT_ask_work_part());
  const bool scalar = row->value_type == SFOM_FEM_VALUE_SCALAR;
  Orv::OM::Object* holder = OM_create_object(scalar ? Orv::SFEM_scalar_valueClassId : Orv::SFEM_int_valueClassId);
  if (holder == nullptr) varnel::no_storage(kStampV17, __LINE__, "a value");
  OM_set_pointer(holder, Orv::ATT_definition__SFEM9975, nullptr);
  OM_set_pointer(replacement, Orv::ATT_value__SFEM1281, holder);
  if (scalar)
    OM_set_real(holder, Orv::ATT_value__SFEM1281, value);
  else
    OM_set_int(holder, Orv::ATT_value__SFEM1281, static_cast<int>(value));
  const tag_t new_name = property_name_of(row->new_id);
  if (new_name != NULL_TAG) link_records(replacement_tag, kPropertyNameLink, kPropertyNameBack, new_name);
  SFOM_remove_property(property);
  return replacement_tag;
}

logical sfem_default_recipe_property_v17(tag_t recipe, void*) {
  if (mesher_of(recipe) != kNewMesher) return false;
  const SFOM_prop_key_t key{nullptr, -119, 0};
  double value = 0.0;
  const tag_t property = SFOM_locate_property(recipe, &key, nullptr, &value, nullptr, nullptr, nullptr);
  if (property != NULL_TAG && std::trunc(value) == 0.0) SFOM_set_property(property, 2.0, nullptr, nullptr, nullptr);
  return false;
}

logical sfem_mark_recipe_tiny_edges_v17(tag_t recipe, void*) {
  Owned<tag_t> geometry = recipe_geometry(recipe, 0);
  for (int i = 0; i < geometry.count(); ++i) {
    int subtype = -1;
    if (!entity_kind(geometry[i], &subtype)) continue;
    std::vector<tag_t> edges;
    if (subtype == kEdgeSubtype) {
      edges.push_back(geometry[i]);
    } else if (subtype == kFaceSubtype || subtype == kBodySubtype) {
      Owned<tag_t> found;
      if (subtype == kFaceSubtype)
        SF_face_ask_edges(geometry[i], found.count_out(), found.out());
      else
        SF_body_ask_edges(geometry[i], found.count_out(), found.out());
      edges.assign(found.get(), found.get() + found.count());
    }
    for (tag_t edge : edges) {
      if (SFOM_ask_is_tiny_edge(edge)) continue;
      Owned<tag_t> nodes;
      SFOM_locate_nodes_on_geometry(edge, 2, nodes.count_out(), nodes.out());
      if (nodes.count() == 0) SFOM_set_is_tiny_edge(edge);
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Beam sections: a section object of the kind's class with one expression per
// dimension, and the dimensions' design variables attached to the section property
// ---------------------------------------------------------------------------
namespace {

constexpr int kSectionTextId = -58, kSectionKindId = -59;
constexpr std::size_t kSectionTextSize = 136;  // with the terminator
constexpr std::size_t kDesignVariableNameSize = 134;
constexpr int kNoDimensions = 2;
constexpr int kRealValue = 2;
constexpr int kIntegerValue = 1;

struct Dimension {
  const char* key_name;
  int id;
  const Orv::OM::AttributeId* attribute;
  const char* label;  // null: the design variable keeps its name
};
struct SectionKind {
  const Orv::OM::ClassId* cls;
  int count;
  Dimension dimensions[6];
};
const SectionKind kSectionKinds[] = {
    {&Orv::SFSEC_TW_rectangleClassId, 3,
     {{nullptr, -123, &Orv::ATT_breath__SFSEC9092, "b - Center"},
      {nullptr, -124, &Orv::ATT_height__SFSEC6595, "h - Center"},
      {nullptr, -125, &Orv::ATT_thickness__SFSEC1476, "t - Thickness"}}},
    {&Orv::SFSEC_hollow_circleClassId, 2,
     {{nullptr, -128, &Orv::ATT_radius__SFSEC3294, "r - Radius"},
      {nullptr, -125, &Orv::ATT_thickness__SFSEC1476, "t - Thickness"}}},
    {&Orv::SFSEC_TW_channelClassId, 3,
     {{nullptr, -123, &Orv::ATT_breath__SFSEC9092, "b - Center"},
      {nullptr, -124, &Orv::ATT_height__SFSEC6595, "h - Center"},
      {nullptr, -125, &Orv::ATT_thickness__SFSEC1476, "t - Thickness"}}},
    {&Orv::SFSEC_TW_hatClassId, 4,
     {{nullptr, -123, &Orv::ATT_breath__SFSEC9092, "b - Center"},
      {nullptr, -124, &Orv::ATT_height__SFSEC6595, "h - Center"},
      {nullptr, -125, &Orv::ATT_thickness__SFSEC1476, "t - Thickness"},
      {nullptr, -126, &Orv::ATT_height1__SFSEC2450, "b1 - Center"}}},
    {&Orv::SFSEC_TW_I_beamClassId, 4,
     {{"b - Dimension", -123, &Orv::ATT_breath__SFSEC9092, "b - Center"},
      {nullptr, -124, &Orv::ATT_height__SFSEC6595, "h - Center"},
      {nullptr, -125, &Orv::ATT_thickness__SFSEC1476, "t - Thickness"},
      {nullptr, -127, &Orv::ATT_web_thickness__SFSEC4625, "tw - Thickness"}}},
    {&Orv::SFSEC_solid_cylinderClassId, 1, {{nullptr, -128, &Orv::ATT_radius__SFSEC3294, "r - Radius"}}},
    {&Orv::SFSEC_solid_rectangleClassId, 2,
     {{"b - Dimension", -123, &Orv::ATT_breath__SFSEC9092, "b - Center"},
      {"h - Dimension", -124, &Orv::ATT_height__SFSEC6595, "h - Center"}}},
    {&Orv::SFSEC_user_keyinClassId, 6,
     {{nullptr, -60, &Orv::ATT_area__SFSEC5181, nullptr},
      {nullptr, -61, &Orv::ATT_Ih__SFSEC2075, nullptr},
      {nullptr, -62, &Orv::ATT_Iv__SFSEC2089, nullptr},
      {nullptr, -63, &Orv::ATT_Ihv__SFSEC6143, nullptr},
      {nullptr, -64, &Orv::ATT_K__SFSEC75, nullptr},
      {nullptr, -70, &Orv::ATT_Cw__SFSEC1928, nullptr}}},
};
constexpr int kSectionKindCount = static_cast<int>(sizeof kSectionKinds / sizeof kSectionKinds[0]);

const SectionKind* section_kind(int kind) { return kind >= 0 && kind < kSectionKindCount ? &kSectionKinds[kind] : nullptr; }

// The kind a real value names; a value that is no whole int of range names none.
int kind_of(double value) {
  const double whole = std::trunc(value);
  if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())) return -1;
  return static_cast<int>(whole);
}

// Whether an object other than `holder` holds `value`.
bool held_by_another(const Orv::OM::Object* value, const Orv::OM::Object* holder) {
  Owned<tag_t> holders;
  OM_ask_referencing_top_objects(value, 0, holders.count_out(), holders.out());
  const tag_t own = OM_ask_object_tag(holder);
  for (int i = 0; i < holders.count(); ++i)
    if (holders[i] != own) return true;
  return false;
}

}  // namespace

logical sfem_convert_beam_section_v17(tag_t section_property, void*) {
  Orv::OM::Object* s = object_of(kStampV17, __LINE__, section_property, Orv::SFEM_sect_propertyClassId);
  if (s == nullptr || OM_ask_pointer(s, Orv::ATT_properties__SFEM1695) != nullptr) return false;

  // The section text, cut to what its buffer holds.
  char text[kSectionTextSize] = {};
  {
    const SFOM_prop_key_t key{nullptr, kSectionTextId, 0};
    Owned<char> found, second;
    SFOM_locate_property(section_property, &key, nullptr, nullptr, found.out(), second.out(), nullptr);
    if (found.get() != nullptr) std::snprintf(text, sizeof text, "%s", found.get());
  }

  // The section property's value becomes a text value holding it. A value object that
  // another object holds too stays with it: this property lets go of it and gets a text
  // value of its own, so nobody is left pointing at a deleted value.
  auto* value = OM_is_opt_att_present(s, Orv::ATT_value__SFEM1281)
                    ? static_cast<Orv::OM::Object*>(OM_ask_pointer(s, Orv::ATT_value__SFEM1281))
                    : nullptr;
  if (value != nullptr && held_by_another(value, s)) {
    OM_set_pointer(s, Orv::ATT_value__SFEM1281, nullptr);
    value = nullptr;
  }
  if (value != nullptr && !Orv::OM::IsSubClass(value->GetClassId(), Orv::SFEM_text_valueClassId)) {
    OM_delete_object(value);
    OM_set_pointer(s, Orv::ATT_value__SFEM1281, nullptr);
    value = nullptr;
  }
  if (value == nullptr) {
    value = OM_create_object(Orv::SFEM_text_valueClassId);
    if (value == nullptr) varnel::no_storage(kStampV17, __LINE__, "a text value");
    OM_set_pointer(s, Orv::ATT_value__SFEM1281, value);
  }
  OM_set_string(value, Orv::ATT_value__SFEM1281, text);

  // The kind: a section property without one has no section object.
  const SFOM_prop_key_t kind_key{nullptr, kSectionKindId, 0};
  double kind_value = 0.0;
  Owned<char> kind_text, kind_text2;
  tag_t kind_last = NULL_TAG;
  const tag_t kind_property = SFOM_locate_property(section_property, &kind_key, nullptr, &kind_value, kind_text.out(),
                                                   kind_text2.out(), &kind_last);
  const int kind = kind_property == NULL_TAG ? -1 : kind_of(kind_value);
  Owned<SFOM_prop_key_t> keys;
  sfem_section_dimension_keys_v17(kind, keys.count_out(), keys.out());
  Orv::OM::Object* section = sfem_create_section_object_v17(kind, s);
  const SectionKind* table = section_kind(kind);
  if (table == nullptr || section == nullptr) return false;

  for (int i = 0; i < keys.count() && i < table->count; ++i) {
    const Dimension& dimension = table->dimensions[i];
    Owned<SFEM_AE_entry_t> entry(
        SFEM_AE_make_table(kRealValue, &keys[i], 0.0, kind_text.get(), kind_text2.get(), kind_last));
    if (entry.get() == nullptr)
      varnel::no_storage(kStampV17, __LINE__, "a section dimension");
    const tag_t property = SFEM_AE_locate_property(section_property, nullptr, entry.get());
    // A number, real or integer, without expression gets one of its value.
    const int kind = entry.get()->value_kind;
    if ((kind == kRealValue || kind == kIntegerValue) && entry.get()->expression == NULL_TAG)
      entry.get()->expression = varnel::sim::system_expression(CONTEXT_ask_work_part(), entry.get()->value, kStampV17,
                                                               __LINE__, "a section dimension");
    OM_set_tag(section, *dimension.attribute, entry.get()->expression);
    entry.reset();
    if (property == NULL_TAG) continue;
    sfem_rename_design_variable_v17(property, section_property, text, dimension.label);
    SFOM_remove_property(property);
  }
  return false;
}

int sfem_section_dimension_keys_v17(int kind, int* count, SFOM_prop_key_t** keys) {
  *count = 0;
  *keys = nullptr;
  const SectionKind* table = section_kind(kind);
  if (table == nullptr || table->count == 0) return kNoDimensions;
  auto* out = static_cast<SFOM_prop_key_t*>(SM_alloc(static_cast<std::size_t>(table->count) * sizeof(SFOM_prop_key_t)));
  if (out == nullptr) varnel::no_storage(kStampV17, __LINE__, "section keys");
  for (int i = 0; i < table->count; ++i)
    out[i] = SFOM_prop_key_t{table->dimensions[i].key_name, table->dimensions[i].id, 0};
  *keys = out;
  *count = table->count;
  return 0;
}

Orv::OM::Object* sfem_create_section_object_v17(int kind, Orv::OM::Object* section_property) {
  const SectionKind* table = section_kind(kind);
  Orv::OM::Object* section = table == nullptr ? nullptr : OM_create_object(*table->cls);
  if (table != nullptr && section == nullptr)
    varnel::no_storage(kStampV17, __LINE__, "a section object");
  OM_set_pointer(section_property, Orv::ATT_properties__SFEM1695, section);
  return section;
}

void sfem_rename_design_variable_v17(tag_t dimension_property, tag_t section_property, const char* text,
                                     const char* label) {
  Owned<tag_t> variables;
  SFOM_locate_des_vars_on_prop(dimension_property, variables.count_out(), variables.out());
  for (int i = 0; i < variables.count(); ++i) {
    Orv::OM::Object* v = object_of(kStampV17, __LINE__, variables[i], Orv::SFEM_des_varClassId);
    if (v == nullptr) continue;
    OM_set_tag(v, Orv::ATT_attached_entity_t__SFEM9265, section_property);
    // A dimension without a label (a user key-in) keeps the variable's name.
    if (label == nullptr) continue;
    char name[kDesignVariableNameSize];
    std::snprintf(name, sizeof name, "%s(%s)", text != nullptr ? text : "", label);
    OM_set_string(v, Orv::ATT_des_var_name__SFEM624, name);
  }
}
