// Simulation object model of the host: the simulation master, mesh recipes, meshes,
// elements and nodes, loads and boundary conditions, solver languages with their
// descriptors, property names, generic properties and their value objects,
// material property sets, materials, design variables, constraints, edge limits
// and sections, and the traversals over them.
//
// Simulation objects are objects of the object manager whose classes derive from
// "Orv::SFEM_object"; their data are attributes read and written through the cells
// below. Objects that are entities of the work part have these record types:
// mesh recipes 233 (weld recipes subtype 1), meshes 234, mesh geometries 235 (every
// subclass), loads 237, boundary conditions 238, properties 239 (subtype 1 generic
// properties, 2 material property sets, 3 section properties), property names 240
// and materials 136.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {
// Class-identifier cells.
extern ZJHOST_API OM::ClassId SFEM_objectClassId;
extern ZJHOST_API OM::ClassId SFEM_mainClassId;
extern ZJHOST_API OM::ClassId SFEM_mesh_recipeClassId;
extern ZJHOST_API OM::ClassId SFEM_lbcClassId;
extern ZJHOST_API OM::ClassId SFEM_loadClassId;
extern ZJHOST_API OM::ClassId SFEM_bndcondClassId;
extern ZJHOST_API OM::ClassId SFEM_vector_var_loadClassId;
extern ZJHOST_API OM::ClassId SFEM_scalar_var_loadClassId;
extern ZJHOST_API OM::ClassId SFEM_axis_var_loadClassId;
extern ZJHOST_API OM::ClassId SFEM_mesh_geometryClassId;
extern ZJHOST_API OM::ClassId SFEM_meshClassId;
extern ZJHOST_API OM::ClassId SFEM_elementClassId;
extern ZJHOST_API OM::ClassId SFEM_nodeClassId;
extern ZJHOST_API OM::ClassId SFEM_node_paramClassId;
extern ZJHOST_API OM::ClassId SFEM_edge_node_paramClassId;
extern ZJHOST_API OM::ClassId SFEM_mesh_visClassId;
extern ZJHOST_API OM::ClassId SFEM_FEA_LanguageClassId;
extern ZJHOST_API OM::ClassId SFEM_FEA_DescriptorClassId;
extern ZJHOST_API OM::ClassId SFEM_FEA_LoadDescriptorClassId;
extern ZJHOST_API OM::ClassId SFEM_FEA_BCDescriptorClassId;
extern ZJHOST_API OM::ClassId SFEM_FEA_PropertyDescriptorClassId;
extern ZJHOST_API OM::ClassId SFEM_property_nameClassId;
extern ZJHOST_API OM::ClassId SFEM_generic_propertyClassId;
extern ZJHOST_API OM::ClassId SFEM_scalar_valueClassId;
extern ZJHOST_API OM::ClassId SFEM_int_valueClassId;
extern ZJHOST_API OM::ClassId SFEM_text_valueClassId;
extern ZJHOST_API OM::ClassId SFEM_mat_propertyClassId;
extern ZJHOST_API OM::ClassId SFEM_des_varClassId;
extern ZJHOST_API OM::ClassId SFEM_constraintClassId;
extern ZJHOST_API OM::ClassId SFEM_mglimitClassId;
extern ZJHOST_API OM::ClassId SFEM_mglimit_pointClassId;
extern ZJHOST_API OM::ClassId SFEM_sectionClassId;
extern ZJHOST_API OM::ClassId PHYS_materialClassId;
extern ZJHOST_API OM::ClassId SFMAT_material_isoClassId;
extern ZJHOST_API OM::ClassId SFMAT_property_expClassId;
extern ZJHOST_API OM::ClassId SFEM_amClassId;
extern ZJHOST_API OM::ClassId SFEM_am_glueClassId;
extern ZJHOST_API OM::ClassId SFEM_sect_propertyClassId;
extern ZJHOST_API OM::ClassId SFEM_weld_mesh_recipeClassId;
extern ZJHOST_API OM::ClassId SFMAT_material_orthoClassId;
extern ZJHOST_API OM::ClassId SFMAT_material_anisoClassId;
extern ZJHOST_API OM::ClassId SFMAT_property_tableClassId;
extern ZJHOST_API OM::ClassId SFEM_MG_edgeClassId;
extern ZJHOST_API OM::ClassId SFEM_MG_curveClassId;
extern ZJHOST_API OM::ClassId SFEM_MG_faceClassId;
extern ZJHOST_API OM::ClassId SFEM_MG_composite_edgeClassId;
extern ZJHOST_API OM::ClassId SFEM_MG_composite_faceClassId;
extern ZJHOST_API OM::ClassId SFEM_mr_mg_infoClassId;
extern ZJHOST_API OM::ClassId SFEM_ld_mg_infoClassId;
extern ZJHOST_API OM::ClassId SFEM_bc_mg_infoClassId;
// The optimisation objective the master's `objectiv_function` points to.
extern ZJHOST_API OM::ClassId SFEM_objectiveClassId;

// Attribute cells (one cell per member, whatever class carries it).
extern ZJHOST_API OM::AttributeId ATT_name__SFEM8887;
extern ZJHOST_API OM::AttributeId ATT_value__SFEM1281;
extern ZJHOST_API OM::AttributeId ATT_definition__SFEM9975;
extern ZJHOST_API OM::AttributeId ATT_expression__SFEM6296;
extern ZJHOST_API OM::AttributeId ATT_dimension__SFEM7094;
extern ZJHOST_API OM::AttributeId ATT_mesher__SFEM8606;
extern ZJHOST_API OM::AttributeId ATT_elements__SFEM6635;
extern ZJHOST_API OM::AttributeId ATT_nodes__SFEM9065;
extern ZJHOST_API OM::AttributeId ATT_ntype__SFEM3072;
extern ZJHOST_API OM::AttributeId ATT_load_class__SFEM_lang9779;
extern ZJHOST_API OM::AttributeId ATT_bc_class__SFEM_lang8714;
extern ZJHOST_API OM::AttributeId ATT_arrow_count__SFEM3421;
extern ZJHOST_API OM::AttributeId ATT_range__SFEM6597;
extern ZJHOST_API OM::AttributeId ATT_language__SFEM3544;
extern ZJHOST_API OM::AttributeId ATT_nNameLink__SFEM_lang8239;
extern ZJHOST_API OM::AttributeId ATT_internal_type__SFEM8696;
extern ZJHOST_API OM::AttributeId ATT_descriptor__SFEM7423;
extern ZJHOST_API OM::AttributeId ATT_material_link__SFEM8110;
extern ZJHOST_API OM::AttributeId ATT_category__SFEM750;
extern ZJHOST_API OM::AttributeId ATT_library_material__SFMAT9427;
extern ZJHOST_API OM::AttributeId ATT_youngs_modulus__SFMAT3823;
extern ZJHOST_API OM::AttributeId ATT_poissons_ratio__SFMAT6634;
extern ZJHOST_API OM::AttributeId ATT_shear_modulus__SFMAT2725;
extern ZJHOST_API OM::AttributeId ATT_mass_density__SFMAT2473;
extern ZJHOST_API OM::AttributeId ATT_thermal_coeff__SFMAT8821;
extern ZJHOST_API OM::AttributeId ATT_reference_tempera__SFMAT896;
extern ZJHOST_API OM::AttributeId ATT_thermal_conduct__SFMAT8444;
extern ZJHOST_API OM::AttributeId ATT_start_pt__SFEM_mglimit3105;
extern ZJHOST_API OM::AttributeId ATT_end_pt__SFEM_mglimit8812;
extern ZJHOST_API OM::AttributeId ATT_point__SFEM5836;
extern ZJHOST_API OM::AttributeId ATT_attached_mesh_rec__SFEM7365;
extern ZJHOST_API OM::AttributeId ATT_attached_entity_t__SFEM9265;
extern ZJHOST_API OM::AttributeId ATT_des_var_name__SFEM624;
extern ZJHOST_API OM::AttributeId ATT_geometry__SFEM3830;
extern ZJHOST_API OM::AttributeId ATT_geometry_array__SFEM232;
extern ZJHOST_API OM::AttributeId ATT_dc__SFEM2799;
extern ZJHOST_API OM::AttributeId ATT_dc_type__SFEM6486;
extern ZJHOST_API OM::AttributeId ATT_constraints__SFEM6874;
extern ZJHOST_API OM::AttributeId ATT_plastic_strain_r__SFMAT1204;
extern ZJHOST_API OM::AttributeId ATT_library_referenc__SFMAT2607;
extern ZJHOST_API OM::AttributeId ATT_material__PHYS_material9343;
extern ZJHOST_API OM::AttributeId ATT_components__SFEM3190;
extern ZJHOST_API OM::AttributeId ATT_seed_mesh_fl__SFEM_mate5756;
extern ZJHOST_API OM::AttributeId ATT_original_see__SFEM_mate9536;
extern ZJHOST_API OM::AttributeId ATT_update_pending__SFEM2621;
// The same member as ATT_geometry__SFEM3830.
extern ZJHOST_API OM::AttributeId ATT_geometry__RM_complex3830;
// The usage and mesh direction of a recipe item's complex record (the members of
// `MRMGY::usageAttId` and `MRMGY::meshdirAttId` under their simulation names).
extern ZJHOST_API OM::AttributeId ATT_usage__RM_complex5737;
extern ZJHOST_API OM::AttributeId ATT_meshdir__RM_complex8544;
extern ZJHOST_API OM::AttributeId ATT_child_entities__SFEM_MG4708;
extern ZJHOST_API OM::AttributeId ATT_mesh_geom_info__SFEM3247;
extern ZJHOST_API OM::AttributeId ATT_mg_usage__SFEM_mginfo4996;
extern ZJHOST_API OM::AttributeId ATT_mg_meshdir__SFEM_mginfo9779;
extern ZJHOST_API OM::AttributeId ATT_objectiv_function__SFEM5523;
extern ZJHOST_API OM::AttributeId ATT_obj_function__SFEM8152;
extern ZJHOST_API OM::AttributeId ATT_obj_type__SFEM3470;
extern ZJHOST_API OM::AttributeId ATT_obj_goal__SFEM9903;
extern ZJHOST_API OM::AttributeId ATT_target_value__SFEM2459;
extern ZJHOST_API OM::AttributeId ATT_stress_location__SFEM8544;
extern ZJHOST_API OM::AttributeId ATT_geometry_type__SFEM7923;
extern ZJHOST_API OM::AttributeId ATT_mode__SFEM9167;
extern ZJHOST_API OM::AttributeId ATT_limit_type__SFEM3666;
extern ZJHOST_API OM::AttributeId ATT_limit_value__SFEM7089;
}  // namespace Orv

// A property key: a name text (null for built-in properties), a property
// identifier (negative for built-in ones) and a third word, 0.
struct SFOM_prop_key_t {
  const char* name = nullptr;
  int id = 0;
  int third = 0;
};

// FEM value types of properties.
enum : int { SFOM_FEM_VALUE_INT = 1, SFOM_FEM_VALUE_SCALAR = 2, SFOM_FEM_VALUE_TEXT = 3, SFOM_FEM_VALUE_ENUM = 4 };

// A traversal callback: the visited object's tag and the client datum; true stops.
using SFOM_traverse_cb_t = logical (*)(tag_t object, void* data);

// ---------------------------------------------------------------------------
// Master, traversals, languages
// ---------------------------------------------------------------------------
// Drops what the host cached of the work part's simulation master (recorded call).
ZJHOST_API void SFOM__uncache_sfem_main();
// The work part's simulation master (SFEM_main); 0 when it has none.
ZJHOST_API tag_t SFOM_locate_master(void* reserved);
// Visit the work part's mesh recipes, loads, boundary conditions and meshes (each of
// every subclass) in creation order, until the callback answers true.
ZJHOST_API void SFOM_traverse_mesh_recipes(void* reserved, SFOM_traverse_cb_t callback, void* data);
ZJHOST_API void SFOM_traverse_loads(void* reserved, SFOM_traverse_cb_t callback, void* data);
ZJHOST_API void SFOM_traverse_bcs(void* reserved, SFOM_traverse_cb_t callback, void* data);
ZJHOST_API void SFOM_traverse_meshes(void* reserved, SFOM_traverse_cb_t callback, void* data);

// The solver language of that name (exact match), 0 when none.
ZJHOST_API tag_t SFOM_LANG_locate_anl_lang(const char* name);
// Adds a load type to a language (recorded; a null language adds nothing); the new
// descriptor out is 0.
ZJHOST_API void SFOM_LANG_add_load_type(int a, int b, const int* classes, int class_count, const int* ntypes,
                                        int c, int d, const char* name, tag_t language, tag_t* descriptor);
// A language's descriptor list: 0 the first list, 1 its load descriptors, 2 its
// boundary-condition descriptors. The array (null when empty) is freed with SM_free.
ZJHOST_API void SFOM_LANG_ask_descriptors(tag_t language, int list, int* count, tag_t** descriptors);
// A descriptor's property descriptors (the first list's and the load and
// boundary-condition descriptors' lists are different members); freed with SM_free.
ZJHOST_API void SFOM_LANG_ask_property_descriptors(tag_t descriptor, int* count, tag_t** properties);

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
// The owner's property of the key (name compared when given, else the identifier),
// 0 when none. Outputs (each optional): the value type, the value as a double, the
// text of a text value (a copy freed with SM_free; null otherwise), a second text
// (always null) and the tag of the value's expression (0 for a plain number).
ZJHOST_API tag_t SFOM_locate_property(tag_t owner, const SFOM_prop_key_t* key, int* type, double* value,
                                      char** text, char** text2, tag_t* expression);
// The property belongs to the owner (appended to its property list).
ZJHOST_API void SFOM__link_property(tag_t property, tag_t owner);
// The property carries the key and value type.
ZJHOST_API void SFOM__link_property_name(tag_t property, const SFOM_prop_key_t* key, int type);
// Takes the property from its owner and deletes it with its value object; a
// material property set is deleted with its records.
ZJHOST_API void SFOM_remove_property(tag_t property);
// A new property of the key. With a null owner and the identifier -52 it is a new
// material property set of the work part (type 239, subtype 2). 0 when it fails.
ZJHOST_API tag_t SFOM_add_property(tag_t owner, SFOM_prop_key_t key, int type, void* a, void* b, void* c,
                                   void* d, void* e);
// The label of a property (its name text); "" when it has none. Owned by the host.
ZJHOST_API const char* SFOM_ask_property(tag_t property);

// ---------------------------------------------------------------------------
// Meshes, recipes and geometry
// ---------------------------------------------------------------------------
// The colour of an entity (display word 1).
ZJHOST_API int ES_ask_entity_color(tag_t entity);
// The display object of a mesh (0 when none).
ZJHOST_API void SFMESH_VIS_ask_mesh_vis_obj(tag_t mesh, tag_t* vis);
ZJHOST_API void SFMESH_VIS_set_color(tag_t vis, int color);
// A node's node-parameter list (freed with SM_free).
ZJHOST_API void SFOM_ask_node_params(tag_t node, int* count, tag_t** params);
// The mesh geometry a node parameter names, and the edge parameter of an edge node
// parameter (0.0 for other node parameters).
ZJHOST_API tag_t SFOM_ask_node_param_geometry(tag_t param);
ZJHOST_API double SFOM_ask_edge_node_param(tag_t param);
// The 16-bit kind field of a mesh recipe.
ZJHOST_API int SFOM_ask_mesh_recipe_kind(tag_t recipe);
// The recipe's geometries of one kind (selector), in order; freed with SM_free.
ZJHOST_API void SFOM_locate_geometry(tag_t recipe, int selector, int* count, tag_t** geometries, void* reserved);
// The edge limits an owner (recipe or load) has on a geometry; freed with SM_free.
ZJHOST_API void SFOM_locate_edge_limit(tag_t owner, tag_t geometry, int* count, tag_t** limits);
// A load's geometries; freed with SM_free.
ZJHOST_API void SFOM_locate_load_geom(tag_t load, int* count, tag_t** geometries);
// The mesh geometry of a geometry (made on first request); the owner may be 0.
ZJHOST_API tag_t SFOM__get_mesh_geometry(tag_t geometry, tag_t owner);

// ---------------------------------------------------------------------------
// Design variables, constraints, sections, materials
// ---------------------------------------------------------------------------
// The master's design variables (freed with SM_free).
ZJHOST_API void SFOM_ask_design_variables(tag_t master, int* count, tag_t** variables);
// Takes a design variable out of the list of every master that lists it and deletes it.
ZJHOST_API void SFOM_remove_des_var(tag_t variable);
// Takes a constraint out of the constraints of every master that lists it and deletes it.
ZJHOST_API void SFOM_delete_dc(tag_t constraint);
// The sections a mesh recipe resolves to (freed with SM_free).
ZJHOST_API void SFSEC_resolve_sections_for_mr(tag_t recipe, int* count, tag_t** sections);
// A section's name ("" when none); owned by the host.
ZJHOST_API const char* SFOM_ask_section_name(tag_t section);
// The dimension keys of a section kind (freed with SM_free); none for an unknown kind.
ZJHOST_API void SFSEC_get_section_prop_types(int kind, int* count, SFOM_prop_key_t** keys);
// Normalises a material name in place (the stand-in leaves it as it is; recorded).
ZJHOST_API void SFMAT_preprocess_buffer(char* name, int mode);
// Largest name the host's simulation names hold, terminator included.
constexpr int SFOM_MAX_NAME_BUFSIZE = 133;

// Deletes a material (an entity of type 136) with its records.
ZJHOST_API void PHYS_MAT_delete_material(tag_t material);

// Makes a new object an entity of the part of `owner` (an entity or part tag); its
// record type and subtype follow its class (see above). Returns its tag.
ZJHOST_API tag_t RM_init_entity(Orv::OM::Object* object, tag_t owner);
// Gives an entity a name of `length` bytes.
ZJHOST_API void ES_add_entity_name(tag_t entity, const char* name, int length);

// ---------------------------------------------------------------------------
// Mesh geometries, assembly meshes and geometry trees
// ---------------------------------------------------------------------------
// Visit the work part's assembly meshes (SFEM_am and subclasses) in creation order,
// until the callback answers true.
ZJHOST_API void SFOM_traverse_assembly_meshes(void* reserved, void* reserved2, SFOM_traverse_cb_t callback,
                                             void* data);
// The host's mesh-geometry class of a geometry object (0 unless set).
ZJHOST_API int SFOM__classify_mesh_geometry(tag_t geometry);
// Whether a point is a hard point of the scenario.
ZJHOST_API logical SFEM_HPT_is_scenario_hpt(tag_t point);
// The children of a geometry object in the host's order (a body's faces and edges);
// the array (null when none) is freed with SM_free.
ZJHOST_API void SFOM__get_all_children(tag_t object, int* count, tag_t** children);
// Adds the object to the geometry tree under the parent node (0: a root) and
// answers the object's node.
ZJHOST_API tag_t SFOM__geom_tree_add_mesh_geom(tag_t object, tag_t parent_node, tag_t geometry, int flags);
// Components of a composite edge's or face's geometry, in the host's order (freed
// with SM_free); none unless a test sets them.
ZJHOST_API void SFCOMP_edge_ask_component_edges(tag_t geometry, int* count, tag_t** edges, int reserved);
ZJHOST_API void SFCOMP_face_ask_component_faces(tag_t geometry, int* count, tag_t** faces, int reserved);
// The mesh geometry of a geometry, 0 when none was made (the owner may be 0).
ZJHOST_API tag_t SFOM__find_mesh_geometry(tag_t geometry, tag_t owner);
// Tiny-edge status of an edge's geometry (0 unless set).
ZJHOST_API void SFOM_set_tiny_status(tag_t geometry, int status);
ZJHOST_API logical SFOM_ask_is_tiny_edge(tag_t edge);
ZJHOST_API void SFOM_set_is_tiny_edge(tag_t edge);
// The work part's mesh recipes whose mesh-geometry information names the mesh
// geometry, in creation order (freed with SM_free); the selector is the host's.
ZJHOST_API void SFOM_locate_mrs_on_mg(tag_t mesh_geometry, int selector, int* count, tag_t** recipes);
// The first and second limit values a design constraint held before V18 (0.0 unless set).
ZJHOST_API void SFOM_ask_constraint_old_limits(tag_t constraint, double* first, double* second);
// The host's language updating (1 on, 0 off; on until switched).
ZJHOST_API void SFOM_LANG_set_do_update_switch(int on);

// ---------------------------------------------------------------------------
// Stand-in machinery: building simulation parts
// ---------------------------------------------------------------------------
namespace zjhost::sim {

// A new object of the class; an entity of the work part when the class has a
// record type (see above).
ZJHOST_API tag_t create(Orv::OM::ClassId cls);
ZJHOST_API void set_master(tag_t part, tag_t master);
// Adds a property with a value object: a scalar, an int or a text by the type, with
// an expression tag (0: a plain number). Returns the property.
ZJHOST_API tag_t add_property(tag_t owner, const char* name, int id, int type, double value,
                              const std::string& text = {}, tag_t expression = 0);
ZJHOST_API void set_node_params(tag_t node, std::vector<tag_t> params);
ZJHOST_API void set_descriptors(tag_t language, int list, std::vector<tag_t> descriptors);
ZJHOST_API void set_property_descriptors(tag_t descriptor, std::vector<tag_t> properties);
ZJHOST_API void set_recipe_kind(tag_t recipe, int kind);
ZJHOST_API void add_recipe_geometry(tag_t recipe, tag_t geometry, int selector);
ZJHOST_API void add_load_geometry(tag_t load, tag_t geometry);
// An edge limit of the owner on the geometry, with start and end point objects
// whose `point` is the given tag.
ZJHOST_API tag_t add_edge_limit(tag_t owner, tag_t geometry, tag_t start, tag_t end);
ZJHOST_API void set_design_variables(tag_t master, std::vector<tag_t> variables);
ZJHOST_API void set_sections(tag_t recipe, std::vector<tag_t> sections);
ZJHOST_API void set_section_prop_types(int kind, std::vector<int> ids);
ZJHOST_API void set_mesh_vis(tag_t mesh, tag_t vis);
ZJHOST_API void set_mesh_geometry_class(tag_t geometry, int cls);
ZJHOST_API void set_scenario_hpt(tag_t point, bool on);
ZJHOST_API void set_children(tag_t object, std::vector<tag_t> children);
// The geometry tree as added: per node, its object and its parent node's object
// (0 for a root), in the order of addition.
struct TreeNode {
  tag_t object;
  tag_t parent;
};
ZJHOST_API std::vector<TreeNode> geometry_tree();
ZJHOST_API int language_update_switch();
ZJHOST_API void set_components(tag_t geometry, std::vector<tag_t> parts);
ZJHOST_API int tiny_status(tag_t geometry);
ZJHOST_API void set_old_limits(tag_t constraint, double first, double second);
}  // namespace zjhost::sim

// ---------------------------------------------------------------------------
// Solver languages: the analysis environments of a part, their descriptors and the
// report lists of a switch
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::AttributeId ATT_solver__SFEM_lang8883;
}  // namespace Orv
// Size of the full-name buffer SFOM_LANG_ask_language_name fills (terminator included).
constexpr int SFOM_LANG_NAME_BUFSIZE = 120;
// A language's data (null: the work part's current one): its full name into a buffer
// of SFOM_LANG_NAME_BUFSIZE bytes, its analysis-type name (same size), its analysis
// type, its model kind (2 axisymmetric), two further words, and its solver name (an
// SM_alloc copy the caller frees; null when the language has none). Every output may
// be null. Without a language everything reads empty / 0.
ZJHOST_API void SFOM_LANG_ask_language_name(tag_t language, char* full_name, char* type_name, int* analysis_type,
                                            int* model_kind, int* reserved1, int* reserved2, char** solver);
// Makes the host's language library available in the part (the library's languages
// that no object carries yet become language objects).
ZJHOST_API void SFOM_LANG_load_languages();
// The names of the work part's analysis languages, the current one first; the array
// and each name are freed with SM_free (SFOM_LANG_free_string_array does both).
ZJHOST_API void SFOM_LANG_ask_anl_langs(int* count, char*** names);
// Takes the language out of the part and deletes it with its descriptors.
ZJHOST_API void SFOM_LANG_delete_language(tag_t language, void* reserved1, void* reserved2);
// Non-zero when the language is not complete (cannot be made current).
ZJHOST_API int SFOM_LANG_test_anl_lang(tag_t language);
// Makes the language the master's current one (first of the part's languages).
ZJHOST_API void SFOM_LANG__link_language_to_master(tag_t language, int mode, int flag);
ZJHOST_API void SFOM_LANG__V13_patch_up();
// Registers the axisymmetric axis (1 Z, 2 Y, 0 none); answers 0.
ZJHOST_API int SFOM_reg_axisym_axis(int axis);
// Pairs the descriptors of one kind (0 to 4) of the language named `old_name` with
// those of the language named `new_name`: `count` pairs in the old language's order,
// the new one of the same name (or the one a test paired), null when none. Both
// arrays are freed with SM_free.
ZJHOST_API void SFOM_LANG__match_desc(const char* old_name, const char* new_name, int kind, int* count,
                                      tag_t** old_descriptors, tag_t** new_descriptors);
// Deletes the objects that use the descriptor; answers how many went.
ZJHOST_API int SFOM_LANG__delete_orphans(tag_t descriptor);
// The descriptor's own operation that hands its objects over to another descriptor.
ZJHOST_API void SFOM_LANG__hand_over_objects(tag_t old_descriptor, tag_t new_descriptor);
// Checks the objects of the new environment and adds its findings to the list (the
// stand-in adds the lines a test queued under "SFOM_LANG_validate").
ZJHOST_API void SFOM_LANG_validate(int* count, char*** lines);
// Appends a copy of the line to a growable list of lines (SM_alloc storage).
ZJHOST_API void SFOM_LANG_add_string_array(int* count, char*** lines, const char* line);
// Frees a list of lines and each line (null: nothing).
ZJHOST_API void SFOM_LANG_free_string_array(int count, char** lines);
// Tells the host that the analysis language changed (recorded).
ZJHOST_API void SFOM_LANG_set_anl_lang_cb();

// Materials of the work part (type-136 entities) in creation order (freed with SM_free).
ZJHOST_API void PHYS_MAT_list_materials(void* reserved, int* count, tag_t** materials);
// A material's name (SM_alloc copy; "" when none) and type (0 isotropic, 1
// orthotropic, 2 anisotropic, -1 other), each output optional.
ZJHOST_API void PHYS_MAT_ask_material_props(tag_t material, char** name, int* type);
// The objects that use a material (freed with SM_free).
ZJHOST_API void PHYS_MAT_list_objects(tag_t material, int* count, tag_t** objects);
ZJHOST_API void PHYS_MAT_unlink_object(tag_t material, tag_t object);

// ---------------------------------------------------------------------------
// Mesh recipes of V17: recipe data, vectors, nodes and elements on geometry,
// recipe topology and tiny edges
// ---------------------------------------------------------------------------
// A recipe's data: its kind field, its dimension byte, its element-type word, its
// mesher byte and one further word (each output optional).
ZJHOST_API void SFOM_ask_mesh_recipe(tag_t recipe, int* kind, int* dimension, int* element_type, int* mesher,
                                     int* reserved);
ZJHOST_API void SFOM_set_mesh_recipe(tag_t recipe, int kind, int dimension, int element_type, int mesher,
                                     int reserved);
// The recipe's extended data: six words; the third is its element-normal mode.
ZJHOST_API void SFOM_ask_mesh_recipe_X(tag_t recipe, int* first, int* second, int* normal_mode, int* fourth,
                                       int* fifth, int* sixth);
// A recipe's vector, 0 when none; replacing sets it.
ZJHOST_API tag_t SFOM_locate_vector(tag_t recipe);
ZJHOST_API void SFOM_replace_vector(tag_t recipe, tag_t vector);
struct SFOM_csys_data_t {
  int kind = 0;
  tag_t xform = NULL_TAG;
};
struct SFOM_vector_data_t {
  int kind = 0;
  tag_t csys = NULL_TAG;
  unsigned char flag = 0;
  int reserved = 0;
  tag_t x = NULL_TAG, y = NULL_TAG, z = NULL_TAG;
};
// A coordinate system and a vector object (class SFEM_csys_vector) of the work part.
ZJHOST_API tag_t SFOM_create_csys(const SFOM_csys_data_t* data);
ZJHOST_API tag_t SFOM_create_vector(const SFOM_vector_data_t* data);
// The faces of a body, the edges of a face and of a body (freed with SM_free).
ZJHOST_API void SFTOPO_body_ask_faces(tag_t body, int* count, tag_t** faces);
ZJHOST_API void SF_face_ask_edges(tag_t face, int* count, tag_t** edges);
ZJHOST_API void SF_body_ask_edges(tag_t body, int* count, tag_t** edges);
// The nodes on a geometry (the selector is the host's), freed with SM_free.
ZJHOST_API void SFOM_locate_nodes_on_geometry(tag_t geometry, int selector, int* count, tag_t** nodes);
// A node's parameters (u, v) on a face.
ZJHOST_API void SFOM_set_node_uv(tag_t node, tag_t face, const double uv[2]);
// The recipe's elements on a geometry and an element's nodes (freed with SM_free).
ZJHOST_API void SFOM_locate_elems_on_geometry(tag_t recipe, tag_t geometry, int* count, tag_t** elements);
ZJHOST_API void SFOM_locate_nodes_on_element(tag_t element, int* count, tag_t** nodes);
// Whether elements whose first `count` nodes are these have normals against the face.
ZJHOST_API logical SF_MM_are_element_normals_reversed(tag_t face, int count, const tag_t* nodes);
// Reverses the order of an element's nodes.
ZJHOST_API void SFOM_reverse_element_conn(tag_t element);
// Drops what the normal check cached (recorded).
ZJHOST_API void SF_MM_cleanup_element_normals();
// Sets a property's value (an int value takes it truncated); the three further
// arguments are the host's and may be null.
ZJHOST_API void SFOM_set_property(tag_t property, double value, void* a, void* b, void* c);

// ---------------------------------------------------------------------------
// Beam sections of V17: section objects, attribute-editor entries, design
// variables on a property
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId SFEM_csys_vectorClassId;
extern ZJHOST_API OM::ClassId SFSEC_TW_rectangleClassId;
extern ZJHOST_API OM::ClassId SFSEC_hollow_circleClassId;
extern ZJHOST_API OM::ClassId SFSEC_TW_channelClassId;
extern ZJHOST_API OM::ClassId SFSEC_TW_hatClassId;
extern ZJHOST_API OM::ClassId SFSEC_TW_I_beamClassId;
extern ZJHOST_API OM::ClassId SFSEC_solid_cylinderClassId;
extern ZJHOST_API OM::ClassId SFSEC_solid_rectangleClassId;
extern ZJHOST_API OM::ClassId SFSEC_user_keyinClassId;
extern ZJHOST_API OM::AttributeId ATT_feature__SFEM5298;
extern ZJHOST_API OM::AttributeId ATT_properties__SFEM1695;
extern ZJHOST_API OM::AttributeId ATT_breath__SFSEC9092;
extern ZJHOST_API OM::AttributeId ATT_height__SFSEC6595;
extern ZJHOST_API OM::AttributeId ATT_thickness__SFSEC1476;
extern ZJHOST_API OM::AttributeId ATT_height1__SFSEC2450;
extern ZJHOST_API OM::AttributeId ATT_web_thickness__SFSEC4625;
extern ZJHOST_API OM::AttributeId ATT_radius__SFSEC3294;
extern ZJHOST_API OM::AttributeId ATT_area__SFSEC5181;
extern ZJHOST_API OM::AttributeId ATT_Ih__SFSEC2075;
extern ZJHOST_API OM::AttributeId ATT_Iv__SFSEC2089;
extern ZJHOST_API OM::AttributeId ATT_Ihv__SFSEC6143;
extern ZJHOST_API OM::AttributeId ATT_K__SFSEC75;
extern ZJHOST_API OM::AttributeId ATT_Cw__SFSEC1928;
}  // namespace Orv
// The host's attribute-editor record of one property value.
struct SFEM_AE_entry_t {
  int value_kind;  // 2: a real number
  int reserved;
  double value;
  tag_t expression;  // 0: no expression
};
// A new entry (SM_alloc; the caller frees it) for the property of the key, of the
// value kind and value, with the texts and the word a property query answered.
ZJHOST_API SFEM_AE_entry_t* SFEM_AE_make_table(int value_kind, const SFOM_prop_key_t* key, double value,
                                               const char* text, const char* text2, tag_t last);
// Locates the owner's property of the entry's key; fills the entry with its value
// and expression and answers its tag (0 when the owner has none: the entry stays).
ZJHOST_API tag_t SFEM_AE_locate_property(tag_t owner, void* reserved, SFEM_AE_entry_t* entry);
// The master's design variables attached to the property (freed with SM_free).
ZJHOST_API void SFOM_locate_des_vars_on_prop(tag_t property, int* count, tag_t** variables);

namespace zjhost::sim {
// Languages: the current one and the part's list are the master's; a language's
// model kind and incompleteness, a descriptor's kind and its users are stand-in members.
ZJHOST_API tag_t add_language(const std::string& full_name, const std::string& solver, int model_kind = 0);
ZJHOST_API void set_language_incomplete(tag_t language, bool on);
// Lists the language among the work part's (last; first and current when `current`).
ZJHOST_API void add_part_language(tag_t language, bool current = false);
// Puts a language on the host's library (SFOM_LANG_load_languages makes it).
ZJHOST_API void add_library_language(const std::string& full_name, const std::string& solver, int model_kind = 0);
ZJHOST_API tag_t add_descriptor(tag_t language, int kind, const std::string& name, std::vector<tag_t> users = {});
ZJHOST_API void pair_descriptors(tag_t old_descriptor, tag_t new_descriptor);
ZJHOST_API std::vector<tag_t> descriptor_users(tag_t descriptor);
ZJHOST_API int axisym_axis();  // the last registered, -1 when none
// Material data of PHYS_MAT_*: its users.
ZJHOST_API void set_material_users(tag_t material, std::vector<tag_t> users);
ZJHOST_API std::vector<tag_t> material_users(tag_t material);
// Recipe data of SFOM_ask_mesh_recipe_X, nodes and elements on geometry, a face's
// normal check, node parameters set.
ZJHOST_API void set_recipe_normal_mode(tag_t recipe, int mode);
ZJHOST_API void set_nodes_on_geometry(tag_t geometry, std::vector<tag_t> nodes);
ZJHOST_API void set_elements_on_geometry(tag_t recipe, tag_t geometry, std::vector<tag_t> elements);
ZJHOST_API void set_normals_reversed(tag_t face, bool on);
ZJHOST_API bool node_uv(tag_t node, tag_t face, double uv[2]);  // false when none set
// Design variables: the master's list (set_design_variables) attached to a property.
}  // namespace zjhost::sim

// ---------------------------------------------------------------------------
// QJ2 form: mesh-geometry handlers, load definitions with their units, value
// objects, material fatigue data, the host's property defaults
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId SFEM_mesh_geom_handlerClassId;
extern ZJHOST_API OM::ClassId SFEM_LOAD_unitClassId;
extern ZJHOST_API OM::ClassId SFEM_LOAD_forceClassId;
extern ZJHOST_API OM::ClassId SFEM_LOAD_bearingClassId;
extern ZJHOST_API OM::ClassId SFEM_LOAD_pressureClassId;
extern ZJHOST_API OM::ClassId SFEM_LOAD_gravityClassId;
extern ZJHOST_API OM::ClassId SFEM_LOAD_torqueClassId;
extern ZJHOST_API OM::ClassId SFEM_dirrClassId;
extern ZJHOST_API OM::ClassId SFEM_normalClassId;
extern ZJHOST_API OM::ClassId SFEM_tangentClassId;
extern ZJHOST_API OM::ClassId SFMAT_material_fatigueClassId;
extern ZJHOST_API OM::AttributeId ATT_mesh_geom_handler__SFEM2945;
extern ZJHOST_API OM::AttributeId ATT_load__SFEM9402;
extern ZJHOST_API OM::AttributeId ATT_unit__SFEM_lang6052;
extern ZJHOST_API OM::AttributeId ATT_unit_type__SFEM205;
extern ZJHOST_API OM::AttributeId ATT_scale__SFEM8062;
extern ZJHOST_API OM::AttributeId ATT_coords__SFEM2478;
extern ZJHOST_API OM::AttributeId ATT_specific_heat__SFMAT2641;
extern ZJHOST_API OM::AttributeId ATT_fatigue__PHYS_material411;
extern ZJHOST_API OM::AttributeId ATT_fatigue_strength_c__SFMAT27;
extern ZJHOST_API OM::AttributeId ATT_fatigue_strength__SFMAT1679;
extern ZJHOST_API OM::AttributeId ATT_fatigue_ductilit__SFMAT6339;
extern ZJHOST_API OM::AttributeId ATT_fatigue_ductilit__SFMAT6327;
}  // namespace Orv
// The host's default value of a property (by the key's identifier); the outputs
// other than the value are the host's and may be null. 0.0 unless a test set one.
ZJHOST_API void SFOM_ask_default_property(const SFOM_prop_key_t* key, void* reserved1, double* value,
                                          void* reserved2, void* reserved3, void* reserved4);
// A material's own operation that hands out its property object (its
// `ATT_material__PHYS_material9343`), and the property object's operation that
// answers its kind: 0 isotropic, 1 orthotropic, 2 anisotropic, -1 any other.
ZJHOST_API Orv::OM::Object* PHYS_MAT_ask_property_object(Orv::OM::Object* material);
ZJHOST_API int SFMAT_ask_property_kind(const Orv::OM::Object* property_object);

namespace zjhost::sim {
ZJHOST_API void set_default_property(int id, double value);
}  // namespace zjhost::sim

// ---------------------------------------------------------------------------
// V19 form: connection recipes and element descriptors, nodes, mesh display,
// post-processing defaults and answer display
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId SFEM_conn_mesh_recipeClassId;       // type 233, subtype 2
extern ZJHOST_API OM::ClassId SFEM_conn_weld_mesh_recipeClassId;  // type 233, subtype 3
extern ZJHOST_API OM::ClassId SFEM_FEA_ElementDescriptorClassId;
// The post-processing defaults object of releases before V19.
extern ZJHOST_API OM::ClassId SFEM_post_defaultsClassId;
extern ZJHOST_API OM::AttributeId ATT_atypes__SFEM_lang7268;      // byte array
extern ZJHOST_API OM::AttributeId ATT_post_defaults__SFEM5897;    // pointer, null while unset
// The 16-bit element-type code of connection recipes and of elements (0 while unset;
// the recipe's element-type word of SFOM_ask_mesh_recipe).
extern ZJHOST_API OM::AttributeId SFEM_element_typeAttId;
}  // namespace Orv
ZJHOST_API void SFOM_LANG_init_lang_in_conversion();
// The element descriptors (SFEM_FEA_ElementDescriptor) of a language's first
// descriptor list; the language by name or "Current Lang.  ". Freed with SM_free.
ZJHOST_API void SFOM_LANG_ask_elm_defns(const char* language, const int* selector, int* count, tag_t** definitions);
// The element descriptor of a connection (weld) element of the code in a language:
// the first of the language's element descriptors of that element code (0 when none;
// the code stays).
ZJHOST_API tag_t SFOM_LANG_ask_ef_conn_elm_desc(const char* language, int* code);
ZJHOST_API tag_t SFOM_LANG_ask_weld_elm_desc(const char* language, int* code);
// Visit the nodes of the work part's meshes (through their elements, each node once)
// until the callback answers true.
ZJHOST_API void SFOM_traverse_nodes(void* reserved, SFOM_traverse_cb_t callback, void* data);
// A node's coordinates (three reserved arguments may be null).
ZJHOST_API void SFOM_ask_node(tag_t node, void* a, void* b, void* c, double xyz[3]);
ZJHOST_API void SFOM_set_node(tag_t node, void* a, void* b, void* c, const double xyz[3]);
ZJHOST_API void SFMESH_VIS_set_edge_visibility(tag_t mesh, int on);
// All mesh recipes of the work part; the meshes of a recipe (the selector is the
// host's); the elements of a mesh. Freed with SM_free.
ZJHOST_API void SFOM_locate_all_mesh_recipes(int* count, tag_t** recipes);
ZJHOST_API void SFOM_locate_mesh(tag_t recipe, int selector, int* count, tag_t** meshes);
ZJHOST_API void SFOM_locate_element(tag_t mesh, int* count, tag_t** elements);
// The display name of a part's simulation module (SM_alloc; "" when none) and the
// test whether a display name is the Halvenor Suite environment's.
ZJHOST_API char* SFMOD__ask_display_name(tag_t part);
ZJHOST_API logical SFMOD__is_halvenor_suite(const char* display_name);
// The post-processing defaults object's naming operation, and the master's operation
// that takes such an object and a number (it keeps the object among its views).
ZJHOST_API void SFEM_post_defaults_set_name(Orv::OM::Object* defaults, const char* name);
ZJHOST_API void SFEM_main_add_post_view(Orv::OM::Object* master, Orv::OM::Object* defaults, int number);
// Answer display of a part: whether it holds defaults for a slot (0 to 3), and the
// setter of a slot's mesh-edge display.
ZJHOST_API logical SFOM_ask_answer_display_defaults(tag_t part, int slot);
ZJHOST_API void SFOM_set_answer_display_mesh_edges(tag_t part, int slot, int value);

namespace zjhost::sim {
ZJHOST_API void set_element_code(tag_t descriptor, int code);
ZJHOST_API void set_mesh_recipe_of(tag_t mesh, tag_t recipe);
ZJHOST_API void set_module_display_name(tag_t part, const std::string& name);
ZJHOST_API int edge_visibility(tag_t mesh);  // -1 while never set
ZJHOST_API std::vector<std::pair<tag_t, int>> post_views(tag_t master);
ZJHOST_API void set_answer_display_defaults(tag_t part, int slot, bool on);
ZJHOST_API int answer_display_mesh_edges(tag_t part, int slot);  // -1 while never set
}  // namespace zjhost::sim

// ---------------------------------------------------------------------------
// V19 solver controls, load and boundary-condition groups, varying and bearing loads
// ---------------------------------------------------------------------------
namespace Orv {
extern ZJHOST_API OM::ClassId SFEM_solver_controlsClassId;
extern ZJHOST_API OM::ClassId SFEM_nastran_controlsClassId;
extern ZJHOST_API OM::ClassId SFEM_ansys_controlsClassId;
extern ZJHOST_API OM::ClassId SFEM_zjfea_controlsClassId;
extern ZJHOST_API OM::ClassId SFEM_solver_printed_outputClassId;
extern ZJHOST_API OM::ClassId SFEM_lbc_groupClassId;
extern ZJHOST_API OM::ClassId SFEM_comb_load_case_compClassId;
extern ZJHOST_API OM::ClassId SFEM_vector_fieldClassId;  // stand-in: a constant vector field
extern ZJHOST_API OM::AttributeId ATT_solver_controls__SFEM2866;  // array of 4 pointers
extern ZJHOST_API OM::AttributeId ATT_printed_ou__SFEM_solver9024;
extern ZJHOST_API OM::AttributeId ATT_algorithm__SFEM_solver6399;
extern ZJHOST_API OM::AttributeId ATT_optimize__SFEM_solver7325;
extern ZJHOST_API OM::AttributeId ATT_inertia_re__SFEM_solver1374;
extern ZJHOST_API OM::AttributeId ATT_adaptive_a__SFEM_solver8373;
extern ZJHOST_API OM::AttributeId ATT_default_tem__SFEM_solver266;
extern ZJHOST_API OM::AttributeId ATT_modes__SFEM_solver7624;
extern ZJHOST_API OM::AttributeId ATT_lower_limit__SFEM6705;
extern ZJHOST_API OM::AttributeId ATT_upper_limit__SFEM7686;
extern ZJHOST_API OM::AttributeId ATT_modeChoice__SFEM_solver8340;
extern ZJHOST_API OM::AttributeId ATT_curr_lbc_g__SFEM_solver8400;
extern ZJHOST_API OM::AttributeId ATT_clcc_load__SFEM2572;
extern ZJHOST_API OM::AttributeId ATT_region_angle__SFEM_LOAD3788;
extern ZJHOST_API OM::AttributeId ATT_dist_type__SFEM_LOAD6087;
}  // namespace Orv
// The work part's simulation master as an object (null when none).
ZJHOST_API Orv::OM::Object* SFOM_locate_master_p(void* reserved);
// The solver controls' operation that creates a group of a kind (1 loads, 2 boundary
// conditions) and name (an SFEM_lbc_group owned by the controls); the group's
// operation that takes one number (kept as its state); the group's operation that
// adds members.
ZJHOST_API Orv::OM::Object* SFEM_solver_controls_create_group(Orv::OM::Object* controls, int kind, const char* name);
ZJHOST_API void SFEM_lbc_group_set_state(Orv::OM::Object* group, int state);
ZJHOST_API void SFEM_lbc_group_add_members(Orv::OM::Object* group, int count, const tag_t* members);
// Whether a load is varying (of a var-load class); its kind, field and two bounding
// points (the reserved outputs may be null; points out is an array of two).
ZJHOST_API logical SFOM_is_load_varying(tag_t load);
ZJHOST_API void SFOM_ask_load(tag_t load, int* kind, void* a, void* b, void* c, tag_t* field, void* d, tag_t points[2]);
// The value of a vector field at a point.
ZJHOST_API void SFOM_evaluate_vector(tag_t field, const double point[3], double vector[3]);
// The load and boundary-condition group that holds a load (0 when none); deleting a
// load takes it out of its groups.
ZJHOST_API tag_t SFOM_lbc_ask_lbc_case(tag_t load);
ZJHOST_API void SFOM_delete_load(tag_t load);
// A language's load definitions (by full name): count, a further word and the list
// (freed with SM_free); a definition's load type.
ZJHOST_API void SFOM_LANG_ask_load_definitions(const char* language, void* a, void* b, void* c, void* d, void* e,
                                               int* count, int* further, tag_t** definitions);
ZJHOST_API void SFOM_LANG_ask_load_type(tag_t definition, int* type, void* a, void* b, void* c, void* d, void* e,
                                        void* f, void* g, void* h);
// The value of a load's scalar object.
ZJHOST_API double SFOM_ask_load_value(tag_t scalar);
// The value and text records of a new load.
struct SFLBC_value_t {
  double value;
  unsigned char zeros[16];
};
struct SFLBC_texts_t {
  char text[3][SFOM_MAX_NAME_BUFSIZE];
};
// Creates a load of the definition on the geometry; its type data (`load`) is an
// object of the definition's class (SFEM_LOAD_bearing for load type 12), none for a
// null definition.
ZJHOST_API void SFLBC_create_load(tag_t definition, tag_t geometry, tag_t geometry2, void* a, void* b,
                                  const SFLBC_value_t* value, const SFLBC_texts_t* texts, tag_t scalar, void* c,
                                  void* d, tag_t* load);
ZJHOST_API void SFOM_set_dirr_vector(tag_t load, tag_t direction);
ZJHOST_API void SFOM_display_lbc(tag_t lbc);

namespace zjhost::sim {
ZJHOST_API void set_language_analysis_type(tag_t language, int type);
// A load definition of a language with its load type and the class of the type data
// of the loads made of it.
ZJHOST_API tag_t add_load_definition(tag_t language, int load_type, Orv::OM::ClassId data_class);
// A varying load's kind, field and points; a constant vector field.
ZJHOST_API void set_varying_load(tag_t load, int kind, tag_t field, tag_t first, tag_t second);
ZJHOST_API tag_t make_vector_field(const double vector[3]);
ZJHOST_API std::vector<tag_t> group_members(tag_t group);  // of an SFEM_lbc_group
ZJHOST_API tag_t load_direction(tag_t load);
ZJHOST_API tag_t load_scalar(tag_t load);  // the scalar a load was made with
}  // namespace zjhost::sim
