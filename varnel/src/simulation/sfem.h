// What the simulation release steps share: the step frame and the material-step
// frame, class-checked access to simulation objects, the shared generic-property
// routine, and the passes of each step (declared here so the steps' tests reach them).
#pragma once
#include <new>
#include <utility>

#include "support/support.h"
#include "zjhost/expressions.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/simulation.h"
#include "zjhost/types.h"

namespace varnel::sim {

// Source-file stamps of the steps (the host sees them in class-check errors).
constexpr const char* kStampFrame = "varnel/no/ind/sfem_step_frame";
constexpr const char* kStampV14 = "varnel/no/ind/sfem_convert_v14";
constexpr const char* kStampV15 = "varnel/no/ind/sfem_convert_v15";
constexpr const char* kStampV16 = "varnel/no/ind/sfem_convert_v16";
constexpr const char* kStampV17 = "varnel/no/ind/sfem_convert_v17";
constexpr const char* kStampV18 = "varnel/no/ind/sfem_convert_v18";
constexpr const char* kStampV19 = "varnel/no/ind/sfem_convert_v19";
constexpr const char* kStampSolverControls = "varnel/no/ind/sfem_solver_controls_convertv19";
constexpr const char* kStampQJ2 = "varnel/no/ind/sfem_convert_qj2";

// Runs a clean-up call (clearing the transient mark, freeing storage, deleting a
// set). A host error it raises is recorded in the system log and goes no further,
// so an error that is already on its way out passes on unchanged. Answers whether
// the call went through.
template <class F>
bool clean_up(const char* stamp, int line, F&& call) noexcept {
  try {
    call();
    return true;
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() == SM_ERROR_NO_MEMORY) note_failed_clean_up("a simulation clean-up call");
    try {
      ERROR_note(stamp, line, "clean-up call failed with host error %d", e.askCode());
    } catch (...) {
    }
  } catch (const std::bad_alloc&) {
    // Storage the system refused is recorded as the library's failed clean-ups are, so
    // that it fails the step once it ends (support.h) rather than being dropped.
    note_failed_clean_up("a simulation clean-up call");
  } catch (...) {
    try {
      ERROR_note(stamp, line, "clean-up call failed");
    } catch (...) {
    }
  }
  return false;
}

// Restores a mode (idempotent): a failing call is recorded and tried once more.
template <class F>
void restore(const char* stamp, int line, F&& call) noexcept {
  if (!clean_up(stamp, line, call)) clean_up(stamp, line, call);
}

// Frees storage the storage manager gave, recording a failure of the free.
inline void free_storage(void* block) noexcept {
  if (block != nullptr) clean_up(kStampFrame, __LINE__, [block] { SM_free(block); });
}

// Frees, for the arrays of the steps, what the storage manager gave, recording a
// failing free in the system log.
struct FreeStorage {
  void operator()(void* block) const noexcept { free_storage(block); }
};

// Owns an array the host handed out (or the step took) and frees it on every path.
template <class T>
using Owned = varnel::HostArray<T, FreeStorage>;

// Marks a part transiently modified for its life and restores the mark as it was.
class TransientMark {
 public:
  explicit TransientMark(tag_t part) : part_(part), was_set_(PART_set_transient_mod(part)) {}
  ~TransientMark() {
    if (!was_set_) restore(kStampFrame, __LINE__, [this] { PART_clear_transient_mod(part_); });
  }
  TransientMark(const TransientMark&) = delete;
  TransientMark& operator=(const TransientMark&) = delete;

 private:
  tag_t part_;
  bool was_set_;
};

// Deletes a tag set on every path.
class TagSetOwner {
 public:
  explicit TagSetOwner(Orv::OM::TagSet* set) : set_(set) {}
  ~TagSetOwner() {
    Orv::OM::TagSet* set = std::exchange(set_, nullptr);
    if (set != nullptr) clean_up(kStampFrame, __LINE__, [set] { OM_delete_object(set); });
  }
  TagSetOwner(const TagSetOwner&) = delete;
  TagSetOwner& operator=(const TagSetOwner&) = delete;
  Orv::OM::TagSet* get() const { return set_; }

 private:
  Orv::OM::TagSet* set_;
};

// A new system expression of the value in the part. A value that gets no expression
// is not passed over (it would be lost with its property): an unformatted value
// raises the storage error, and the host's refusal raises the host's status, with `what`.
inline tag_t system_expression(tag_t part, double value, const char* stamp, int line, const char* what) {
  Owned<char> text(EXP_format_value(value));
  if (text.get() == nullptr) varnel::no_storage(stamp, line, "%s", what);
  tag_t expression = NULL_TAG;
  const int status = EXP_create_system_exp_tag(part, text.get(), &expression);
  if (status != 0) ERROR_raise(stamp, line, status, "no expression for %s", what);
  return expression;
}

// Runs `work` in the step frame: on the work part, when it is of application type 1
// and holds scenario entities, with the part marked transiently modified (the mark
// as it was restored on every path) and the cached simulation master dropped first.
void run_step(void (*work)());

// Runs a material step: every material (type-136 entity) of the work part, in the
// order of a flattened tag set of them, passes through `convert`; a material whose
// conversion set the step's delete mark is deleted. The part is marked transiently
// modified meanwhile; the set and the array are freed on every path.
void run_material_step(void (*convert)(tag_t material), bool* delete_mark);

// The object of a tag, class-checked against `cls` at checking level above 0.
Orv::OM::Object* object_of(const char* stamp, int line, tag_t tag, Orv::OM::ClassId cls);
// A pointer class-checked against `cls` at checking level above 0.
Orv::OM::Object* checked(const char* stamp, int line, Orv::OM::Object* object, Orv::OM::ClassId cls);

}  // namespace varnel::sim

// Creates a generic property of the owner holding one value of the type (INT and
// ENUM: the value truncated toward zero; SCALAR: the value), named by the key.
void sfem_create_generic_property(tag_t owner, SFOM_prop_key_t key, int type, double value);

// V14 step.
void sfem_convert_recipe_meshers_v14();
void sfem_set_recipe_mesh_directions_v14(tag_t recipe);
tag_t sfem_find_node_on_mesh_geometry_v14(tag_t recipe, tag_t mesh_geometry);
void sfem_set_item_mesh_direction_v14(Orv::OM::Object* complex_record, tag_t cad_object, tag_t mesh_geometry,
                                      tag_t node);
void sfem_convert_bc_node_types_v14();
void sfem_convert_load_node_types_v14();
void sfem_ask_nastran_descriptors_v14(int kind, int* count, tag_t** descriptors);
void sfem_set_bc_descriptor_classes_v14();
void sfem_set_load_descriptor_classes_v14();

// V15 step and its material pass.
logical sfem_copy_mesh_color_v15(tag_t mesh, void* data);
logical sfem_set_lbc_arrows_v15(tag_t lbc, void* data);
void sfem_convert_descriptor_names_v15();
void sfem_convert_materials_v15();
void sfem_collect_material_property_sets_v15(int* count, tag_t** sets);
tag_t sfem_find_material_by_name_v15(const char* name);
void sfem_create_iso_material_v15(const char* name, const char* category, const tag_t expressions[7],
                                  logical library, tag_t* material);
void sfem_add_material_user_v15(tag_t material, tag_t user);

// V16 step.
void sfem_update_edge_limit_points_v16(tag_t edge_limit);
logical sfem_convert_recipe_edge_limits_v16(tag_t recipe, void* data);
logical sfem_convert_load_edge_limits_v16(tag_t load, void* data);
void sfem_ask_design_variables_v16(int* count, tag_t** variables);
char* sfem_ask_design_variable_name_v16(tag_t variable);
void sfem_ask_section_dimension_properties_v16(tag_t section, int* count, tag_t** properties);
void sfem_convert_design_variables_v16();
void sfem_convert_constraints_v16();
void sfem_convert_materials_v16();
void sfem_fix_property_names_v16();

// V17 step: the record cycle, mesh-geometry links and trees.
logical sfem_cycle_entities_v17(tag_t part, int type, int subtype, SFOM_traverse_cb_t callback, void* data);
void sfem_convert_mesh_geometry_links_v17();
void sfem_rebuild_mesh_geometry_trees_v17();
// V17 solver-language switch.
void sfem_convert_solver_languages_v17();
int sfem_switch_environment_v17(const char* target, int* count, char*** lines);
// V17 mesh-recipe passes.
logical sfem_convert_recipe_features_and_vectors_v17(tag_t recipe, void* data);
logical sfem_reset_recipe_node_uvs_v17(tag_t recipe, void* data);
void sfem_reset_face_node_uvs_v17(tag_t face);
logical sfem_align_recipe_element_normals_v17(tag_t recipe, void* data);
void sfem_align_face_element_normals_v17(tag_t recipe, tag_t face);
logical sfem_convert_recipe_mesh_type_v17(tag_t recipe, void* data);
tag_t sfem_convert_recipe_property_v17(tag_t property, Orv::OM::Object* name);
logical sfem_default_recipe_property_v17(tag_t recipe, void* data);
logical sfem_mark_recipe_tiny_edges_v17(tag_t recipe, void* data);
// V17 beam sections and design variables.
logical sfem_convert_beam_section_v17(tag_t section_property, void* data);
int sfem_section_dimension_keys_v17(int kind, int* count, SFOM_prop_key_t** keys);
Orv::OM::Object* sfem_create_section_object_v17(int kind, Orv::OM::Object* section_property);
void sfem_rename_design_variable_v17(tag_t dimension_property, tag_t section_property, const char* text,
                                     const char* label);

// Material clean-up before V18: a property slot of an isotropic material (kind 1 an
// expression property with its expression, 0 a table property).
struct sfem_property_slot_t {
  int kind;
  tag_t expression;
};
// Kinds of a material's property set.
enum : int { kSetIsotropic = 0, kSetOrthotropic = 1, kSetAnisotropic = 2, kSetOther = -1 };
void sfem_convert_one_material(tag_t material);
bool sfem_read_material(tag_t material, int* kind, logical* library, sfem_property_slot_t slots[8]);
void sfem_localize_property_expression(sfem_property_slot_t* slot);
bool sfem_expression_part_loaded(tag_t expression);
void sfem_replace_property_expression(Orv::OM::Object* property, tag_t expression);

// V18 step.
void sfem_convert_mesh_geometries_v18();
void sfem_set_composite_children_v18(tag_t composite, Orv::OM::ClassId cls);
void sfem_clear_tiny_edge_v18(tag_t edge);
logical sfem_convert_recipe_geometry_v18(tag_t recipe, void* data);
logical sfem_convert_load_geometry_v18(tag_t load, void* data);
logical sfem_convert_bc_geometry_v18(tag_t bc, void* data);
Orv::OM::Object* sfem_find_mesh_geom_info(Orv::OM::Object* owner, tag_t geometry);
void sfem_convert_objective_v18();
void sfem_convert_constraints_v18();
// The category a constraint takes from the mesh recipes on its mesh geometries;
// false when it has none (the category stays).
bool sfem_recipe_category(Orv::OM::Object* constraint, int* category);

// QJ2 step: solver languages, mesh-geometry handlers, hard points and directions.
void sfem_rename_solver_languages_qj2();
void sfem_rename_lorvane_language(tag_t language);
void sfem_fix_language_solver_qj2(tag_t language);
logical sfem_move_recipe_mesh_geom_info(tag_t recipe, void* data);
logical sfem_move_load_mesh_geom_info(tag_t load, void* data);
logical sfem_move_bc_mesh_geom_info(tag_t bc, void* data);
Orv::OM::Object* sfem_create_mesh_geom_handler();
void sfem_link_mesh_geom_handler(Orv::OM::Object* owner, Orv::OM::Object* handler);
int sfem_copy_mesh_geom_info(Orv::OM::Object* owner, Orv::OM::Object*** list);
void sfem_set_hard_point_display_qj2(tag_t part);
void sfem_rebind_direction_geometry_qj2(tag_t part);
tag_t sfem_ask_occurrence_in_work_part(tag_t entity);
// QJ2 mesh recipes.
logical sfem_convert_mesh_recipe_qj2(tag_t recipe, void* data);
logical sfem_set_default_mesher(tag_t recipe, void* data);
// QJ2 load units.
void sfem_convert_load_units_qj2();
logical sfem_convert_unit_names(tag_t load, void* data);
void sfem_convert_value_to_unit(tag_t part, tag_t scalar, tag_t unit_type);
// QJ2 material step.
void sfem_add_material_properties_qj2(tag_t material);

// V19 step.
void sfem_convert_element_descriptors_v19();
logical sfem_refresh_node_v19(tag_t node, void* data);
logical sfem_convert_recipe_flag_v19(tag_t recipe, void* data);
logical sfem_convert_recipe_mesher_v19(tag_t recipe, void* data);
logical sfem_convert_recipe_mesher15_v19(tag_t recipe, void* data);
logical sfem_show_mesh_edges_v19(tag_t mesh, void* data);
void sfem_add_default_property(tag_t owner, int id);
void sfem_replace_property(tag_t owner, int old_id, int new_id, double (*transform)(double));
double sfem_invert_flag_value(double value);
void sfem_convert_constraints_v19();
void sfem_convert_post_defaults_v19();
void sfem_convert_connection_recipes_v19();
void sfem_set_mesh_element_type_v19(tag_t recipe, int code);
void sfem_convert_answer_display_v19();
void sfem_delete_orphan_mesh_geometries(tag_t part);
// V19 solver controls and load and boundary-condition groups.
void sfem_convert_solver_controls_v19();
Orv::OM::Object* sfem_create_solver_controls_v19();
void sfem_set_solver_controls_slot(Orv::OM::Object* master, Orv::OM::Object* controls, int slot);
void sfem_collect_lbc_case_groups(int* count, tag_t** groups);
void sfem_read_group_members(tag_t group, int* count, tag_t** members);
tag_t sfem_create_lbc_group(Orv::OM::Object* controls, int kind, const char* name);
void sfem_add_to_lbc_group(tag_t group, tag_t member);
// V19 bearing loads.
void sfem_convert_varying_loads_v19();
void sfem_convert_varying_load_v19(tag_t load);
void sfem_create_bearing_load_v19(tag_t load_case, tag_t direction, tag_t edge, tag_t scalar);
