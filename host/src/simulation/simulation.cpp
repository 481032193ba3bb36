// Simulation object model of the host stand-in: classes and attribute cells, the
// master, traversals, languages and descriptors, properties and value objects,
// meshes, recipes, edge limits, design variables, constraints and sections.
#include "zjhost/simulation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>

#include "om/family_services.h"
#include "system/hand_out.h"
#include "simulation_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using Orv::OM::AttributeId;
using Orv::OM::ClassId;
using Orv::OM::Object;

namespace {

// Objects of the simulation classes: when one is an entity, destroying it drops
// its entity data.
class SimObject : public Orv::OM::TaggedObject {
 public:
  // An object without a tag, and a tagged one without an entity, skip the call, so one destructor
  // serves both the classes with a record type and those whose type is 0.
  ~SimObject() override {
    if (tag_ != NULL_TAG && zjhost::rm::find_entity(tag_) != nullptr) zjhost::rm::forget_entity(tag_);
  }
};

// One registration request, filled by sim() and used up at once by reg(). The parent is given by
// name, so entity_type_of() can later climb from class to class through the registered names.
struct ClassRow {
  const char* name;
  const char* parent;
  int type;  // record type of its entities, 0 when its objects are no entities
  // Counts only beside a non-zero type, since reg() stores the pair as a whole or not at all. The
  // mesh geometry classes show its use: they share one record type and differ by subtypes 0 to 5.
  int subtype;
};

// Record types and subtypes by class (a subclass without its own row takes its parent's).
std::unordered_map<ClassId, std::pair<int, int>>& entity_types() {
  // Built on first use, because the class ids below are namespace-scope variables whose
  // initialisers already write to it. It is allocated and not freed, so code that runs during
  // static destruction can still read it.
  static auto* m = new std::unordered_map<ClassId, std::pair<int, int>>;
  return *m;
}

// A row of type 0 leaves no entry in entity_types(). That gap is what sends entity_type_of() on to
// the parent; storing a {0, 0} entry here would end the climb and hide the parent's type.
ClassId reg(const ClassRow& row) {
  ClassId cls = zjhost::register_host_class(row.name, row.parent);
  if (row.type != 0) entity_types()[cls] = {row.type, row.subtype};
  return cls;
}

// Registers the root class of the family once, however many initialisers ask for it: the static
// local runs its lambda on the first call and later calls return the kept id. The constructor is
// installed before the id leaves the lambda, so a caller does not get a root class without one.
ClassId base_class() {
  static const ClassId cls = [] {
    ClassId c = zjhost::register_host_class("Orv::SFEM_object", "Orv::OM::TaggedObject");
    // The constructor builds in place in memory handed to it and passes a null block on as a null
    // object. The size given beside it has to stay that of the type built here; a larger type with
    // the old size would write past the block.
    zjhost::set_host_class_constructor(
        c, [](void* memory, int, void*) -> Object* { return memory == nullptr ? nullptr : new (memory) SimObject; },
        sizeof(SimObject));
    return c;
  }();
  return cls;
}

// Asking for base_class() first puts the root in place whichever initialiser happens to run first.
// With the default type 0 the class gets no row of its own, so it is either no entity at all or
// takes the type of its nearest ancestor that has one.
ClassId sim(const char* name, const char* parent = "Orv::SFEM_object", int type = 0, int subtype = 0) {
  base_class();
  return reg({name, parent, type, subtype});
}

// Looks the cell up in the group "SFEM" by the string given. The digits at the end of the ATT_
// constants play no part in the lookup, so two constants given the same string share one cell.
AttributeId cell(const char* member) { return zjhost::attribute_id("SFEM", member); }

// Members the stand-in names itself (lists and fields the host keeps by role).
AttributeId member(const char* name) { return zjhost::attribute_id("Orv::SFEM_object", name); }

}  // namespace

namespace Orv {
// Initialisers within one translation unit run from top to bottom, and the list uses this to
// register a parent before its subclasses: SFEM_lbc, then SFEM_load, then SFEM_vector_var_load.
// Keep that order when adding a class.
OM::ClassId SFEM_objectClassId = base_class();
OM::ClassId SFEM_mainClassId = sim("Orv::SFEM_main");
OM::ClassId SFEM_mesh_recipeClassId = sim("Orv::SFEM_mesh_recipe", "Orv::SFEM_object", RM_TYPE_233, 0);
OM::ClassId SFEM_lbcClassId = sim("Orv::SFEM_lbc");
OM::ClassId SFEM_loadClassId = sim("Orv::SFEM_load", "Orv::SFEM_lbc", RM_TYPE_SIM_LOAD, 0);
OM::ClassId SFEM_bndcondClassId = sim("Orv::SFEM_bndcond", "Orv::SFEM_lbc", RM_TYPE_SIM_BNDCOND, 0);
// This class and the two var loads after it name no record type. entity_type_of() climbs from them
// to SFEM_load and gives them RM_TYPE_SIM_LOAD with subtype 0, so SFOM_traverse_loads() finds them
// too.
OM::ClassId SFEM_vector_var_loadClassId = sim("Orv::SFEM_vector_var_load", "Orv::SFEM_load");
OM::ClassId SFEM_scalar_var_loadClassId = sim("Orv::SFEM_scalar_var_load", "Orv::SFEM_load");
OM::ClassId SFEM_axis_var_loadClassId = sim("Orv::SFEM_axis_var_load", "Orv::SFEM_load");
OM::ClassId SFEM_mesh_geometryClassId = sim("Orv::SFEM_mesh_geometry", "Orv::SFEM_object", RM_TYPE_SIM_MESH_GEOMETRY, 0);
OM::ClassId SFEM_meshClassId = sim("Orv::SFEM_mesh", "Orv::SFEM_object", RM_TYPE_SIM_MESH, 0);
OM::ClassId SFEM_elementClassId = sim("Orv::SFEM_element");
OM::ClassId SFEM_nodeClassId = sim("Orv::SFEM_node");
OM::ClassId SFEM_node_paramClassId = sim("Orv::SFEM_node_param");
OM::ClassId SFEM_edge_node_paramClassId = sim("Orv::SFEM_edge_node_param", "Orv::SFEM_node_param");
OM::ClassId SFEM_mesh_visClassId = sim("Orv::SFEM_mesh_vis");
OM::ClassId SFEM_FEA_LanguageClassId = sim("Orv::SFEM_FEA_Language");
OM::ClassId SFEM_FEA_DescriptorClassId = sim("Orv::SFEM_FEA_Descriptor");
OM::ClassId SFEM_FEA_LoadDescriptorClassId = sim("Orv::SFEM_FEA_LoadDescriptor", "Orv::SFEM_FEA_Descriptor");
OM::ClassId SFEM_FEA_BCDescriptorClassId = sim("Orv::SFEM_FEA_BCDescriptor", "Orv::SFEM_FEA_Descriptor");
OM::ClassId SFEM_FEA_PropertyDescriptorClassId = sim("Orv::SFEM_FEA_PropertyDescriptor");
OM::ClassId SFEM_property_nameClassId =
    sim("Orv::SFEM_property_name", "Orv::SFEM_object", RM_TYPE_PROPERTY_NAME, 0);
// Generic, material and section properties share one record type and are told apart by subtypes 1,
// 2 and 3. A search by record type alone therefore has to check the class as well.
OM::ClassId SFEM_generic_propertyClassId =
    sim("Orv::SFEM_generic_property", "Orv::SFEM_object", RM_TYPE_SIM_PROPERTY, 1);
OM::ClassId SFEM_scalar_valueClassId = sim("Orv::SFEM_scalar_value");
OM::ClassId SFEM_int_valueClassId = sim("Orv::SFEM_int_value");
OM::ClassId SFEM_text_valueClassId = sim("Orv::SFEM_text_value");
OM::ClassId SFEM_mat_propertyClassId = sim("Orv::SFEM_mat_property", "Orv::SFEM_object", RM_TYPE_SIM_PROPERTY, 2);
OM::ClassId SFEM_des_varClassId = sim("Orv::SFEM_des_var");
OM::ClassId SFEM_constraintClassId = sim("Orv::SFEM_constraint");
OM::ClassId SFEM_mglimitClassId = sim("Orv::SFEM_mglimit");
OM::ClassId SFEM_mglimit_pointClassId = sim("Orv::SFEM_mglimit_point");
OM::ClassId SFEM_sectionClassId = sim("Orv::SFEM_section");
OM::ClassId PHYS_materialClassId = sim("Orv::PHYS_material", "Orv::SFEM_object", RM_TYPE_MATERIAL, 0);
OM::ClassId SFMAT_material_isoClassId = sim("Orv::SFMAT_material_iso");
OM::ClassId SFMAT_property_expClassId = sim("Orv::SFMAT_property_exp");
OM::ClassId SFMAT_material_orthoClassId = sim("Orv::SFMAT_material_ortho");
OM::ClassId SFMAT_material_anisoClassId = sim("Orv::SFMAT_material_aniso");
OM::ClassId SFMAT_property_tableClassId = sim("Orv::SFMAT_property_table");
// The five subclasses carry subtypes 1 to 5 under the type of their parent.
// SFOM__get_mesh_geometry() creates the parent class itself, so what it makes has subtype 0.
OM::ClassId SFEM_MG_edgeClassId = sim("Orv::SFEM_MG_edge", "Orv::SFEM_mesh_geometry", RM_TYPE_SIM_MESH_GEOMETRY, 1);
OM::ClassId SFEM_MG_curveClassId = sim("Orv::SFEM_MG_curve", "Orv::SFEM_mesh_geometry", RM_TYPE_SIM_MESH_GEOMETRY, 2);
OM::ClassId SFEM_MG_faceClassId = sim("Orv::SFEM_MG_face", "Orv::SFEM_mesh_geometry", RM_TYPE_SIM_MESH_GEOMETRY, 3);
OM::ClassId SFEM_MG_composite_edgeClassId =
    sim("Orv::SFEM_MG_composite_edge", "Orv::SFEM_mesh_geometry", RM_TYPE_SIM_MESH_GEOMETRY, 4);
OM::ClassId SFEM_MG_composite_faceClassId =
    sim("Orv::SFEM_MG_composite_face", "Orv::SFEM_mesh_geometry", RM_TYPE_SIM_MESH_GEOMETRY, 5);
OM::ClassId SFEM_mr_mg_infoClassId = sim("Orv::SFEM_mr_mg_info");
OM::ClassId SFEM_ld_mg_infoClassId = sim("Orv::SFEM_ld_mg_info");
OM::ClassId SFEM_bc_mg_infoClassId = sim("Orv::SFEM_bc_mg_info");
OM::ClassId SFEM_objectiveClassId = sim("Orv::SFEM_objective");
OM::ClassId SFEM_amClassId = sim("Orv::SFEM_am");
OM::ClassId SFEM_am_glueClassId = sim("Orv::SFEM_am_glue", "Orv::SFEM_am");
OM::ClassId SFEM_sect_propertyClassId =
    sim("Orv::SFEM_sect_property", "Orv::SFEM_object", RM_TYPE_SIM_PROPERTY, 3);
// Weld and connection recipes use subtypes 1, 2 and 3 of the recipe type. As they also derive from
// SFEM_mesh_recipe, they pass both the type and the class test of SFOM_traverse_mesh_recipes().
OM::ClassId SFEM_weld_mesh_recipeClassId =
    sim("Orv::SFEM_weld_mesh_recipe", "Orv::SFEM_mesh_recipe", RM_TYPE_233, 1);

OM::AttributeId ATT_name__SFEM8887 = cell("name");
OM::AttributeId ATT_value__SFEM1281 = cell("value");
OM::AttributeId ATT_definition__SFEM9975 = cell("definition");
OM::AttributeId ATT_expression__SFEM6296 = cell("expression");
OM::AttributeId ATT_dimension__SFEM7094 = cell("dimension");
OM::AttributeId ATT_mesher__SFEM8606 = cell("mesher");
OM::AttributeId ATT_elements__SFEM6635 = cell("elements");
OM::AttributeId ATT_nodes__SFEM9065 = cell("nodes");
OM::AttributeId ATT_ntype__SFEM3072 = cell("ntype");
OM::AttributeId ATT_load_class__SFEM_lang9779 = cell("load_class");
OM::AttributeId ATT_bc_class__SFEM_lang8714 = cell("bc_class");
OM::AttributeId ATT_arrow_count__SFEM3421 = cell("arrow_count");
OM::AttributeId ATT_range__SFEM6597 = cell("range");
OM::AttributeId ATT_language__SFEM3544 = cell("language");
OM::AttributeId ATT_nNameLink__SFEM_lang8239 = cell("nNameLink");
OM::AttributeId ATT_internal_type__SFEM8696 = cell("internal_type");
OM::AttributeId ATT_descriptor__SFEM7423 = cell("descriptor");
OM::AttributeId ATT_material_link__SFEM8110 = cell("material_link");
OM::AttributeId ATT_category__SFEM750 = cell("category");
OM::AttributeId ATT_library_material__SFMAT9427 = cell("library_material");
OM::AttributeId ATT_youngs_modulus__SFMAT3823 = cell("youngs_modulus");
OM::AttributeId ATT_poissons_ratio__SFMAT6634 = cell("poissons_ratio");
OM::AttributeId ATT_shear_modulus__SFMAT2725 = cell("shear_modulus");
OM::AttributeId ATT_mass_density__SFMAT2473 = cell("mass_density");
OM::AttributeId ATT_thermal_coeff__SFMAT8821 = cell("thermal_coeff");
OM::AttributeId ATT_reference_tempera__SFMAT896 = cell("reference_tempera");
OM::AttributeId ATT_thermal_conduct__SFMAT8444 = cell("thermal_conduct");
OM::AttributeId ATT_start_pt__SFEM_mglimit3105 = cell("start_pt");
OM::AttributeId ATT_end_pt__SFEM_mglimit8812 = cell("end_pt");
OM::AttributeId ATT_point__SFEM5836 = cell("point");
OM::AttributeId ATT_attached_mesh_rec__SFEM7365 = cell("attached_mesh_rec");
OM::AttributeId ATT_attached_entity_t__SFEM9265 = cell("attached_entity_t");
OM::AttributeId ATT_des_var_name__SFEM624 = cell("des_var_name");
OM::AttributeId ATT_geometry__SFEM3830 = cell("geometry");
OM::AttributeId ATT_geometry_array__SFEM232 = cell("geometry_array");
OM::AttributeId ATT_dc__SFEM2799 = cell("dc");
OM::AttributeId ATT_dc_type__SFEM6486 = cell("dc_type");
OM::AttributeId ATT_constraints__SFEM6874 = cell("constraints");
OM::AttributeId ATT_plastic_strain_r__SFMAT1204 = cell("plastic_strain_r");
OM::AttributeId ATT_library_referenc__SFMAT2607 = cell("library_referenc");
OM::AttributeId ATT_material__PHYS_material9343 = cell("material");
OM::AttributeId ATT_components__SFEM3190 = cell("components");
OM::AttributeId ATT_seed_mesh_fl__SFEM_mate5756 = cell("seed_mesh_fl");
OM::AttributeId ATT_original_see__SFEM_mate9536 = cell("original_see");
OM::AttributeId ATT_update_pending__SFEM2621 = cell("update_pending");
// Asks for the same group and string as ATT_geometry__SFEM3830, so both constants lead to one cell
// and a write through either is seen through the other.
OM::AttributeId ATT_geometry__RM_complex3830 = cell("geometry");
// This cell and the next belong to the group "Orv::MRMGY" and not to "SFEM", so cell() cannot be
// used for them, and the meshdir declaration further down has to repeat the same group name.
OM::AttributeId ATT_usage__RM_complex5737 = zjhost::attribute_id("Orv::MRMGY", "usage");
OM::AttributeId ATT_meshdir__RM_complex8544 = zjhost::attribute_id("Orv::MRMGY", "meshdir");
OM::AttributeId ATT_child_entities__SFEM_MG4708 = cell("child_entities");
OM::AttributeId ATT_mesh_geom_info__SFEM3247 = cell("mesh_geom_info");
OM::AttributeId ATT_mg_usage__SFEM_mginfo4996 = cell("mg_usage");
OM::AttributeId ATT_mg_meshdir__SFEM_mginfo9779 = cell("mg_meshdir");
OM::AttributeId ATT_objectiv_function__SFEM5523 = cell("objectiv_function");
OM::AttributeId ATT_obj_function__SFEM8152 = cell("obj_function");
OM::AttributeId ATT_obj_type__SFEM3470 = cell("obj_type");
OM::AttributeId ATT_obj_goal__SFEM9903 = cell("obj_goal");
OM::AttributeId ATT_target_value__SFEM2459 = cell("target_value");
OM::AttributeId ATT_stress_location__SFEM8544 = cell("stress_location");
OM::AttributeId ATT_geometry_type__SFEM7923 = cell("geometry_type");
OM::AttributeId ATT_mode__SFEM9167 = cell("mode");
OM::AttributeId ATT_limit_type__SFEM3666 = cell("limit_type");
OM::AttributeId ATT_limit_value__SFEM7089 = cell("limit_value");
// V17 recipes and beam sections.
OM::ClassId SFEM_csys_vectorClassId = sim("Orv::SFEM_csys_vector");
OM::ClassId SFSEC_TW_rectangleClassId = sim("Orv::SFSEC_TW_rectangle");
OM::ClassId SFSEC_hollow_circleClassId = sim("Orv::SFSEC_hollow_circle");
OM::ClassId SFSEC_TW_channelClassId = sim("Orv::SFSEC_TW_channel");
OM::ClassId SFSEC_TW_hatClassId = sim("Orv::SFSEC_TW_hat");
OM::ClassId SFSEC_TW_I_beamClassId = sim("Orv::SFSEC_TW_I_beam");
OM::ClassId SFSEC_solid_cylinderClassId = sim("Orv::SFSEC_solid_cylinder");
OM::ClassId SFSEC_solid_rectangleClassId = sim("Orv::SFSEC_solid_rectangle");
OM::ClassId SFSEC_user_keyinClassId = sim("Orv::SFSEC_user_keyin");
OM::AttributeId ATT_feature__SFEM5298 = cell("feature");
// Not the list the property functions work on: they use kProperties, which has the same member
// name under "Orv::SFEM_object". The final true lets the member be read while unset, answering 0,
// null or empty according to its kind.
OM::AttributeId ATT_properties__SFEM1695 = zjhost::attribute_id("SFEM", "properties", true);
OM::AttributeId ATT_breath__SFSEC9092 = zjhost::attribute_id("SFSEC", "breath");
OM::AttributeId ATT_height__SFSEC6595 = zjhost::attribute_id("SFSEC", "height");
OM::AttributeId ATT_thickness__SFSEC1476 = zjhost::attribute_id("SFSEC", "thickness");
OM::AttributeId ATT_height1__SFSEC2450 = zjhost::attribute_id("SFSEC", "height1");
OM::AttributeId ATT_web_thickness__SFSEC4625 = zjhost::attribute_id("SFSEC", "web_thickness");
OM::AttributeId ATT_radius__SFSEC3294 = zjhost::attribute_id("SFSEC", "radius");
OM::AttributeId ATT_area__SFSEC5181 = zjhost::attribute_id("SFSEC", "area");
OM::AttributeId ATT_Ih__SFSEC2075 = zjhost::attribute_id("SFSEC", "Ih");
OM::AttributeId ATT_Iv__SFSEC2089 = zjhost::attribute_id("SFSEC", "Iv");
OM::AttributeId ATT_Ihv__SFSEC6143 = zjhost::attribute_id("SFSEC", "Ihv");
OM::AttributeId ATT_K__SFSEC75 = zjhost::attribute_id("SFSEC", "K");
OM::AttributeId ATT_Cw__SFSEC1928 = zjhost::attribute_id("SFSEC", "Cw");
// V19 form.
OM::ClassId SFEM_conn_mesh_recipeClassId =
    sim("Orv::SFEM_conn_mesh_recipe", "Orv::SFEM_mesh_recipe", RM_TYPE_233, 2);
OM::ClassId SFEM_conn_weld_mesh_recipeClassId =
    sim("Orv::SFEM_conn_weld_mesh_recipe", "Orv::SFEM_mesh_recipe", RM_TYPE_233, 3);
OM::ClassId SFEM_FEA_ElementDescriptorClassId = sim("Orv::SFEM_FEA_ElementDescriptor", "Orv::SFEM_FEA_Descriptor");
OM::ClassId SFEM_post_defaultsClassId = sim("Orv::SFEM_post_defaults");
OM::AttributeId ATT_atypes__SFEM_lang7268 = cell("atypes");
OM::AttributeId ATT_post_defaults__SFEM5897 = zjhost::attribute_id("SFEM", "post_defaults", true);
OM::AttributeId SFEM_element_typeAttId = member("element_type");
OM::ClassId SFEM_solver_controlsClassId = sim("Orv::SFEM_solver_controls");
OM::ClassId SFEM_nastran_controlsClassId = sim("Orv::SFEM_nastran_controls", "Orv::SFEM_solver_controls");
OM::ClassId SFEM_ansys_controlsClassId = sim("Orv::SFEM_ansys_controls", "Orv::SFEM_solver_controls");
OM::ClassId SFEM_zjfea_controlsClassId = sim("Orv::SFEM_zjfea_controls", "Orv::SFEM_solver_controls");
OM::ClassId SFEM_solver_printed_outputClassId = sim("Orv::SFEM_solver_printed_output");
OM::ClassId SFEM_lbc_groupClassId = sim("Orv::SFEM_lbc_group");
OM::ClassId SFEM_comb_load_case_compClassId = sim("Orv::SFEM_comb_load_case_comp");
OM::ClassId SFEM_vector_fieldClassId = sim("Orv::SFEM_vector_field");
OM::AttributeId ATT_solver_controls__SFEM2866 = cell("solver_controls");
OM::AttributeId ATT_printed_ou__SFEM_solver9024 = cell("printed_ou");
OM::AttributeId ATT_algorithm__SFEM_solver6399 = cell("algorithm");
OM::AttributeId ATT_optimize__SFEM_solver7325 = cell("optimize");
OM::AttributeId ATT_inertia_re__SFEM_solver1374 = cell("inertia_re");
OM::AttributeId ATT_adaptive_a__SFEM_solver8373 = cell("adaptive_a");
OM::AttributeId ATT_default_tem__SFEM_solver266 = cell("default_tem");
OM::AttributeId ATT_modes__SFEM_solver7624 = cell("modes");
OM::AttributeId ATT_lower_limit__SFEM6705 = cell("lower_limit");
OM::AttributeId ATT_upper_limit__SFEM7686 = cell("upper_limit");
OM::AttributeId ATT_modeChoice__SFEM_solver8340 = cell("modeChoice");
OM::AttributeId ATT_curr_lbc_g__SFEM_solver8400 = cell("curr_lbc_g");
OM::AttributeId ATT_clcc_load__SFEM2572 = cell("clcc_load");
OM::AttributeId ATT_region_angle__SFEM_LOAD3788 = cell("region_angle");
OM::AttributeId ATT_dist_type__SFEM_LOAD6087 = cell("dist_type");
// QJ2 form.
OM::ClassId SFEM_mesh_geom_handlerClassId = sim("Orv::SFEM_mesh_geom_handler");
OM::ClassId SFEM_LOAD_unitClassId = sim("Orv::SFEM_LOAD_unit");
OM::ClassId SFEM_LOAD_forceClassId = sim("Orv::SFEM_LOAD_force", "Orv::SFEM_LOAD_unit");
OM::ClassId SFEM_LOAD_bearingClassId = sim("Orv::SFEM_LOAD_bearing", "Orv::SFEM_LOAD_unit");
OM::ClassId SFEM_LOAD_pressureClassId = sim("Orv::SFEM_LOAD_pressure", "Orv::SFEM_LOAD_unit");
OM::ClassId SFEM_LOAD_gravityClassId = sim("Orv::SFEM_LOAD_gravity", "Orv::SFEM_LOAD_unit");
OM::ClassId SFEM_LOAD_torqueClassId = sim("Orv::SFEM_LOAD_torque", "Orv::SFEM_LOAD_unit");
OM::ClassId SFEM_dirrClassId = sim("Orv::SFEM_dirr");
OM::ClassId SFEM_normalClassId = sim("Orv::SFEM_normal");
OM::ClassId SFEM_tangentClassId = sim("Orv::SFEM_tangent");
OM::ClassId SFMAT_material_fatigueClassId = sim("Orv::SFMAT_material_fatigue");
OM::AttributeId ATT_mesh_geom_handler__SFEM2945 = zjhost::attribute_id("SFEM", "mesh_geom_handler", true);
OM::AttributeId ATT_load__SFEM9402 = zjhost::attribute_id("SFEM", "load", true);
OM::AttributeId ATT_unit__SFEM_lang6052 = cell("unit");
OM::AttributeId ATT_unit_type__SFEM205 = zjhost::attribute_id("SFEM", "unit_type", true);
OM::AttributeId ATT_scale__SFEM8062 = zjhost::attribute_id("SFEM", "scale", true);
OM::AttributeId ATT_coords__SFEM2478 = cell("coords");
OM::AttributeId ATT_specific_heat__SFMAT2641 = zjhost::attribute_id("SFMAT", "specific_heat", true);
OM::AttributeId ATT_fatigue__PHYS_material411 = zjhost::attribute_id("SFMAT", "fatigue", true);
OM::AttributeId ATT_fatigue_strength_c__SFMAT27 = zjhost::attribute_id("SFMAT", "fatigue_strength_c");
OM::AttributeId ATT_fatigue_strength__SFMAT1679 = zjhost::attribute_id("SFMAT", "fatigue_strength");
// The two constants have the same stem, so the strings end in _1 and _2 to give each its own cell.
// With equal strings they would overwrite one another.
OM::AttributeId ATT_fatigue_ductilit__SFMAT6339 = zjhost::attribute_id("SFMAT", "fatigue_ductilit_1");
OM::AttributeId ATT_fatigue_ductilit__SFMAT6327 = zjhost::attribute_id("SFMAT", "fatigue_ductilit_2");
}  // namespace Orv

namespace {

using namespace Orv;

// The variable exists so that its initialiser runs at start-up. It has to stand below the ATT_
// definitions, whose values it reads. Members already looked up above are asked for again here,
// this time with true, which turns on reading while unset for the cell that exists already.
const bool kArraysDeclared = [] {
  // The mesh direction of a recipe item reads 0 (not yet set) until written.
  zjhost::attribute_id("Orv::MRMGY", "meshdir", true);
  // Names read empty while unset, and a set's material link null.
  zjhost::attribute_id("SFEM", "name", true);
  zjhost::attribute_id("SFEM", "material_link", true);
  // A mesh geometry's geometry reads null while unset.
  zjhost::attribute_id("SFEM", "geometry", true);
  // The kind tells what one element is: load_class, bc_class and atypes hold bytes, the other
  // arrays declared here hold tags.
  zjhost::declare_array(ATT_load_class__SFEM_lang9779, zjhost::ArrayKind::Bytes);
  zjhost::declare_array(ATT_bc_class__SFEM_lang8714, zjhost::ArrayKind::Bytes);
  zjhost::declare_array(ATT_range__SFEM6597, zjhost::ArrayKind::Tags);
  zjhost::declare_array(ATT_nNameLink__SFEM_lang8239, zjhost::ArrayKind::Tags);
  zjhost::declare_array(ATT_components__SFEM3190, zjhost::ArrayKind::Tags);
  zjhost::declare_array(ATT_child_entities__SFEM_MG4708, zjhost::ArrayKind::Tags);
  zjhost::declare_array(ATT_mesh_geom_info__SFEM3247, zjhost::ArrayKind::Tags);
  zjhost::declare_array(ATT_feature__SFEM5298, zjhost::ArrayKind::Tags);
  zjhost::declare_array(zjhost::attribute_id("SFEM", "atypes"), zjhost::ArrayKind::Bytes);
  // A master of an older release has no solver controls yet.
  zjhost::attribute_id("SFEM", "solver_controls", true);
  // Members a part of an older release does not have yet read 0 / null while unset.
  // An empty property slot of a material reads null.
  for (const char* m : {"objectiv_function", "stress_location", "geometry_type", "mode", "library_material",
                        "mass_density", "reference_tempera", "plastic_strain_r", "youngs_modulus", "poissons_ratio",
                        "shear_modulus", "thermal_coeff", "thermal_conduct"})
    zjhost::attribute_id("SFEM", m, true);
  return true;
}();

// Stand-in members.
const AttributeId kProperties = member("properties");
// Back link from a property to its owner, the counterpart of the owner's kProperties list.
// SFOM__link_property() writes both, and detach_property() follows this one to find the list it
// has to shorten.
const AttributeId kOwner = member("owner");
// Present only when the property was keyed by a name; a property keyed by identifier alone has no
// such cell, and SFOM_ask_property() answers "" for it.
const AttributeId kKeyName = member("key_name");
// Written for every key, named or not, and compared only when the caller's key has no name.
const AttributeId kKeyId = member("key_id");
// Its presence matters as much as its value: SFOM_locate_property() works the type out from the
// value object's class only when this cell is absent.
const AttributeId kValueType = member("value_type");
// Sits on the value object and not on the property, so it goes when the value object is deleted.
const AttributeId kValueExp = member("value_expression");
const AttributeId kNodeParams = member("node_params");
const AttributeId kParamGeometry = member("mesh_geometry");
const AttributeId kEdgeParameter = member("edge_parameter");
const AttributeId kRecipeKind = member("kind");
// Shared by recipes and loads. Only recipes keep kinds beside it, so a load's list is handed out
// whole while a recipe's is filtered.
const AttributeId kGeometries = member("geometries");
// Runs parallel to kGeometries: entry i is the kind of geometry i. It may be shorter than that
// list, and a position beyond its end counts as kind 0.
const AttributeId kGeometryKinds = member("geometry_kinds");
const AttributeId kEdgeLimits = member("edge_limits");
// The tag of the geometry that the limit applies to, which SFOM_locate_edge_limit() compares; it
// sits on the limit, while the owner holds only the list of limits.
const AttributeId kLimitGeometry = member("limit_geometry");
const AttributeId kDesignVariables = member("design_variables");
const AttributeId kSections = member("sections");
const AttributeId kVis = member("display_object");
const AttributeId kColor = member("color");
// The position is the list argument of SFOM_LANG_ask_descriptors() and set_descriptors(): 0
// general, 1 loads, 2 boundary conditions. Both check for 0 to 2 before indexing, and a fourth
// list would mean changing both checks.
const AttributeId kDescriptors[3] = {member("descriptors"), member("load_descriptors"), member("bc_descriptors")};
const AttributeId kPropertyDescriptors = member("property_descriptors");
// Used in place of kPropertyDescriptors when the descriptor is a load or boundary condition
// descriptor. The reader and the setter make that choice with the same test.
const AttributeId kLbcPropertyDescriptors = member("lbc_property_descriptors");

// The kinds of the members the services read directly: a part in the text form
// that gives one of them a value of another kind is refused.
const bool kKindsDeclared = [] {
  // The type declared has to be the one the services later ask of cell_value() for that member,
  // and the one the setters store: set_mesh_vis() stores a tag, for example, and set_recipe_kind()
  // an int.
  for (const AttributeId* att : {&kOwner, &kValueExp, &kParamGeometry, &kLimitGeometry, &kVis})
    zjhost::declare_attribute_kind<tag_t>(*att);
  for (const AttributeId* att : {&kValueType, &kRecipeKind, &kKeyId}) zjhost::declare_attribute_kind<int>(*att);
  for (const AttributeId* att : {&kProperties, &kNodeParams, &kGeometries, &kEdgeLimits})
    zjhost::declare_attribute_kind<std::vector<tag_t>>(*att);
  zjhost::declare_attribute_kind<double>(kEdgeParameter);
  zjhost::declare_attribute_kind<std::vector<int>>(kGeometryKinds);
  return true;
}();

// Bookkeeping kept beside the objects and not in their cells. It holds plain tags, so an entry can
// outlive the object it names; the lookups for masters and mesh geometries therefore check that
// the object still exists before they return a tag.
struct State {
  std::unordered_map<tag_t, tag_t> masters;           // part -> master
  // Keyed by the geometry alone, which gives one mesh geometry per geometry whoever asks for it.
  std::unordered_map<tag_t, tag_t> mesh_geometries;   // geometry -> mesh geometry
  std::map<int, std::vector<int>> section_prop_types;  // section kind -> identifiers
};
State& state() {
  // Created on first use and not freed, like entity_types(), so neither the order of static
  // initialisation nor that of destruction matters to its users.
  static auto* s = new State;
  return *s;
}
// The comma expression registers the hook during start-up and yields a bool to initialise. A reset
// replaces only the State; class ids, attribute ids and entity_types() are worked out once at
// start-up and have to survive it.
[[maybe_unused]] const bool kReset = (zjhost::register_reset_hook("simulation", [] { state() = State{}; }), true);

// Resolves a tag on behalf of a public function and reports an unknown one under that function's
// name. It still returns null after the report, so callers have to test the result before using
// it.
Object* object(const char* fn, tag_t tag) {
  Object* o = zjhost::object_of_tag(tag);
  if (o == nullptr) zjhost::misuse(zjhost::kStrictUnknownTag, "%s: tag %u names no object", fn, tag);
  return o;
}

// Tells whether the cell exists, not whether it holds anything useful: a cell that stores NULL_TAG
// or 0 counts as present.
bool has(const Object* o, const AttributeId& att) { return o->attributes_.count(att.id) != 0; }

// Returns a copy, so callers may append to it or delete objects while walking it without
// disturbing the cell, and have to store the list back if they want to change it. An absent cell
// and a cell of another kind both read as an empty list.
std::vector<tag_t> tags_of(const Object* o, const AttributeId& att) {
  // Has to come before the cell is looked up and copied; otherwise the copy could still contain
  // the gaps.
  zjhost::om::settle_cells(o, att.id);  // the list read closes up where entries were taken out
  auto it = o->attributes_.find(att.id);
  if (it == o->attributes_.end()) return {};
  if (auto* t = std::get_if<std::vector<tag_t>>(&it->second)) return *t;
  return {};
}


// Climbs from the class to its ancestors and takes the first type it meets. SFEM_scalar_var_load
// has no row, so the second turn finds SFEM_load and answers {RM_TYPE_SIM_LOAD, 0}; SFEM_MG_edge
// has a row and keeps its subtype 1 instead of its parent's 0. The answer {0, 0} means that
// objects of the class are no entities.
std::pair<int, int> entity_type_of(ClassId cls) {
  // The bound of 64 steps ends the walk even if the registered parent names formed a ring.
  for (std::size_t depth = 0; depth < 64 && cls != 0; ++depth) {
    auto it = entity_types().find(cls);
    if (it != entity_types().end()) return it->second;
    // Classes other families registered with the record manager (CAM objects).
    auto registered = zjhost::rm::class_entity_type(cls);
    // A first value of 0 means that the record manager has no type for this class either, so the
    // climb goes on to the parent.
    if (registered.first != 0) return registered;
    const zjhost::ClassInfo* info = zjhost::class_info(cls);
    // An unregistered class or one without a parent is the top of the chain; nothing above it
    // could give a type.
    if (info == nullptr || info->parent.empty()) break;
    cls = zjhost::class_id(info->parent);
  }
  return {0, 0};
}

// Shared body of the SFOM_traverse functions. It visits only entities in the work part's record
// part, picks them by record type and then by class, and stops at the first callback that returns
// non-zero. The callback's data pointer is passed through untouched.
void traverse(const char* fn, int type, ClassId cls, SFOM_traverse_cb_t callback, void* data) {
  if (zjhost::enter(fn)) return;
  if (callback == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: no callback", fn);
    return;
  }
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  for (tag_t t : zjhost::rm::entities_of_type(rm_part, type)) {
    const Object* o = zjhost::object_of_tag(t);
    // The type alone is not enough, since classes can share one. A tag that names no object is
    // passed over, and subclasses of the wanted class are accepted.
    if (o == nullptr || !OM_IsSubClass(o->class_id_, cls)) continue;
    if (callback(t, data)) return;
  }
}

// Deletes an object: entities with their records, other objects at once.
void delete_object(tag_t tag) {
  // The choice depends on whether the tag has an entity at this moment, not on its class: a class
  // with a record type can still have an object that was not attached to a part.
  if (zjhost::rm::find_entity(tag) != nullptr)
    zjhost::rm::delete_entity(tag);
  else
    zjhost::destroy_object(tag);
}

// Takes the tag out of a list of the holder. Many entries taken out of one long list
// one by one cost what the list holds (the object manager closes the list up once).
void remove_from_list(tag_t holder, const AttributeId& att, tag_t tag) {
  Object* o = zjhost::object_of_tag(holder);
  // Leaves before the logging step when the holder is gone or does not hold the tag, so a holder
  // that stays unchanged is not logged.
  if (o == nullptr || !zjhost::om::tag_list_holds(o, att.id, tag)) return;
  // The holder has to be logged before its list changes, so that it is logged in its old state.
  // The flag test skips the call when that has been done already.
  if ((o->stateFlags & Object::kLogged) == 0) OM__log(o);
  zjhost::om::remove_from_tag_list(o, att.id, tag);
}

// Takes an object out of a list member of every master that holds it, whether the
// part's builder registered the master or the master came with a part read back.
void remove_from_masters(const Object* o, const AttributeId& att) {
  // A master may refer to the object through some other member; remove_from_list() does nothing
  // for it, because its test looks at this one list. The object must still exist here, so callers
  // take it out of the lists first and delete it afterwards.
  for (tag_t master : zjhost::referencing_top_objects(o, SFEM_mainClassId)) remove_from_list(master, att, o->GetTag());
}

}  // namespace

// ---------------------------------------------------------------------------
// Master, traversals, languages
// ---------------------------------------------------------------------------
void SFOM__uncache_sfem_main() { zjhost::enter_j("SFOM__uncache_sfem_main"); }

// Answers for the current work part. A master recorded by set_master() decides the matter; the
// search through all objects is for a part without such an entry, and its result is not recorded,
// so the next call searches again.
tag_t SFOM_locate_master(void* reserved) {
  // A true answer from enter() ends the call with the neutral result, here NULL_TAG. This is the
  // pattern of the public functions below, and the reason why those with output arguments clear
  // them before this test.
  if (zjhost::enter("SFOM_locate_master", reserved)) return NULL_TAG;
  auto it = state().masters.find(zjhost::work_part());
  // A recorded master that no longer exists gives NULL_TAG and does not fall through to the
  // search, which might otherwise return the master of a different part.
  if (it != state().masters.end()) return zjhost::object_of_tag(it->second) == nullptr ? NULL_TAG : it->second;
  // A part read from its text form: the first master no other part holds.
  for (tag_t t : zjhost::all_object_tags()) {
    const Object* o = zjhost::object_of_tag(t);
    // Compares the class for equality, so an object of a subclass of the master class would not be
    // taken.
    if (o == nullptr || o->class_id_ != SFEM_mainClassId) continue;
    bool taken = false;
    // A master recorded for any part is ruled out. If masters 10 and 20 exist and 10 is recorded
    // for another part, the search passes 10 and returns 20.
    for (const auto& [part, master] : state().masters) taken = taken || master == t;
    if (!taken) return t;
  }
  return NULL_TAG;
}

void SFOM_traverse_mesh_recipes(void*, SFOM_traverse_cb_t callback, void* data) {
  traverse("SFOM_traverse_mesh_recipes", RM_TYPE_233, SFEM_mesh_recipeClassId, callback, data);
}
void SFOM_traverse_loads(void*, SFOM_traverse_cb_t callback, void* data) {
  traverse("SFOM_traverse_loads", RM_TYPE_SIM_LOAD, SFEM_loadClassId, callback, data);
}
void SFOM_traverse_bcs(void*, SFOM_traverse_cb_t callback, void* data) {
  traverse("SFOM_traverse_bcs", RM_TYPE_SIM_BNDCOND, SFEM_bndcondClassId, callback, data);
}
void SFOM_traverse_meshes(void*, SFOM_traverse_cb_t callback, void* data) {
  traverse("SFOM_traverse_meshes", RM_TYPE_SIM_MESH, SFEM_meshClassId, callback, data);
}

// Two kinds of lookup share this entry: one fixed key asks for the current language, and any other
// text is compared with the language names. The comparison is exact, so case and trailing blanks
// count; the first language that matches wins.
tag_t SFOM_LANG_locate_anl_lang(const char* name) {
  if (zjhost::enter("SFOM_LANG_locate_anl_lang", name)) return NULL_TAG;
  if (name == nullptr) return NULL_TAG;
  // The key of the current language.
  if (std::strcmp(name, "Current Lang.  ") == 0) return zjhost::sim::detail::current_language();
  for (tag_t t : zjhost::om::objects_of_class(SFEM_FEA_LanguageClassId)) {
    const Object* o = zjhost::object_of_tag(t);
    if (o == nullptr) continue;
    auto it = o->attributes_.find(ATT_name__SFEM8887.id);
    if (it == o->attributes_.end()) continue;
    // A name cell of another kind gives a null pointer here and counts as no match.
    if (auto* s = std::get_if<std::string>(&it->second); s != nullptr && *s == name) return t;
  }
  return NULL_TAG;
}

// Puts the arguments into readable text for enter_j() and leaves the descriptor at NULL_TAG; no
// object is created. Mind which count goes with which array: b bounds classes and class_count
// bounds ntypes.
void SFOM_LANG_add_load_type(int a, int b, const int* classes, int class_count, const int* ntypes, int c, int d,
                             const char* name, tag_t language, tag_t* descriptor) {
  if (descriptor != nullptr) *descriptor = NULL_TAG;
  std::string class_list, ntype_list;
  // With b = 2 and the values 3 and 5 the text becomes "3,5", and the braces are added in the call
  // below. A null array gives an empty list whatever its count says.
  for (int i = 0; i < b && classes != nullptr; ++i) class_list += (i ? "," : "") + std::to_string(classes[i]);
  for (int i = 0; i < class_count && ntypes != nullptr; ++i) ntype_list += (i ? "," : "") + std::to_string(ntypes[i]);
  zjhost::enter_j("SFOM_LANG_add_load_type", a, b, "{" + class_list + "}", class_count, "{" + ntype_list + "}", c, d,
                  name, language);
}

void SFOM_LANG_ask_descriptors(tag_t language, int list, int* count, tag_t** descriptors) {
  // Hands out an empty answer first, so that each early return below leaves the caller with a
  // defined result. The other list functions start in the same way.
  zjhost::detail::hand_out({}, count, descriptors);
  if (zjhost::enter("SFOM_LANG_ask_descriptors", language, list)) return;
  const Object* o = object("SFOM_LANG_ask_descriptors", language);
  if (o == nullptr) return;
  // The number is used as an index into kDescriptors, which has three entries, so it has to be
  // refused before the lookup.
  if (list < 0 || list > 2) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_LANG_ask_descriptors: list %d", list);
    return;
  }
  zjhost::detail::hand_out(tags_of(o, kDescriptors[list]), count, descriptors);
}

void SFOM_LANG_ask_property_descriptors(tag_t descriptor, int* count, tag_t** properties) {
  zjhost::detail::hand_out({}, count, properties);
  if (zjhost::enter("SFOM_LANG_ask_property_descriptors", descriptor)) return;
  const Object* o = object("SFOM_LANG_ask_property_descriptors", descriptor);
  if (o == nullptr) return;
  // Load and boundary condition descriptors keep their property descriptors in a member of their
  // own. set_property_descriptors() applies the same test; if the two ever differed, a list would
  // be stored in one member and looked for in the other.
  bool lbc = OM_IsSubClass(o->class_id_, SFEM_FEA_LoadDescriptorClassId) ||
             OM_IsSubClass(o->class_id_, SFEM_FEA_BCDescriptorClassId);
  zjhost::detail::hand_out(tags_of(o, lbc ? kLbcPropertyDescriptors : kPropertyDescriptors), count, properties);
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
namespace {
// The value type of a property that carries none of its own (one linked to its owner
// through records, as parts before V17 keep them): the class of its value object tells
// it. An integer value answers as an integer, whether the property was an enumeration
// or not; no value object, or one of another class, answers 0.
int value_type_of_class(const Object* value) {
  // The three value classes are siblings under the root class, so the order of the tests below
  // does not affect the answer.
  if (value == nullptr) return 0;
  if (OM_IsSubClass(value->class_id_, SFEM_scalar_valueClassId)) return SFOM_FEM_VALUE_SCALAR;
  if (OM_IsSubClass(value->class_id_, SFEM_int_valueClassId)) return SFOM_FEM_VALUE_INT;
  if (OM_IsSubClass(value->class_id_, SFEM_text_valueClassId)) return SFOM_FEM_VALUE_TEXT;
  return 0;
}
}  // namespace

// Collects the owner's properties from two sources, then returns the first whose key matches,
// filling in type, value, text and expression where the caller gave a place for them. Entries of
// the property list come before linked records, so a listed property wins when both have the same
// key. Finding nothing returns NULL_TAG with the outputs cleared.
tag_t SFOM_locate_property(tag_t owner, const SFOM_prop_key_t* key, int* type, double* value, char** text,
                           char** text2, tag_t* expression) {
  // The outputs are cleared one by one because any of them may be null, and before enter() because
  // that call can already end the function.
  if (type != nullptr) *type = 0;
  if (value != nullptr) *value = 0.0;
  if (text != nullptr) *text = nullptr;
  if (text2 != nullptr) *text2 = nullptr;
  if (expression != nullptr) *expression = NULL_TAG;
  if (zjhost::enter("SFOM_locate_property", owner, key == nullptr ? 0 : key->id)) return NULL_TAG;
  const Object* o = object("SFOM_locate_property", owner);
  if (o == nullptr || key == nullptr) return NULL_TAG;
  // The owner's property list, then the properties linked to it as records (code
  // index 1805), which carry their key as a link to a property name (code index 1802).
  std::vector<std::pair<tag_t, const Object*>> candidates;
  // The null second member marks a property that carries its key in its own cells; the comparison
  // below switches on it.
  for (tag_t p : tags_of(o, kProperties)) candidates.emplace_back(p, nullptr);
  if (zjhost::rm::find_entity(owner) != nullptr)
    for (const zjhost::rm::Record& r : zjhost::rm::records(owner, RM__record_type_codes[1805])) {
      // Only a record whose first element is a tag can link a property; others under the same code
      // are skipped.
      if (r.elements.empty() || r.elements[0].kind() != zjhost::rm::Kind::Tag) continue;
      const tag_t p = r.elements[0].as_tag();
      const Object* name_object = nullptr;
      if (zjhost::rm::find_entity(p) != nullptr)
        for (const zjhost::rm::Record& n : zjhost::rm::records(p, RM__record_type_codes[1802]))
          if (!n.elements.empty() && n.elements[0].kind() == zjhost::rm::Kind::Tag) {
            // The first record with a tag decides, even if that tag names no object any more; the
            // search does not go on to a later one.
            name_object = zjhost::object_of_tag(n.elements[0].as_tag());
            break;
          }
      // Without a name object there is no key to compare, and a null would wrongly mark the
      // property as one from the list, so it is left out.
      if (name_object != nullptr) candidates.emplace_back(p, name_object);
    }
  for (const auto& [p, name_object] : candidates) {
    const Object* prop = zjhost::object_of_tag(p);
    if (prop == nullptr) continue;
    // The key is read from the name object for a linked property and from the property itself
    // otherwise. The two use different cells: name and internal_type on the former, kKeyName and
    // kKeyId on the latter.
    const Object* keyed = name_object != nullptr ? name_object : prop;
    auto name = keyed->attributes_.find(name_object != nullptr ? ATT_name__SFEM8887.id : kKeyName.id);
    auto id = keyed->attributes_.find(name_object != nullptr ? ATT_internal_type__SFEM8696.id : kKeyId.id);
    bool match = false;
    // A name in the caller's key takes precedence and its identifier is then ignored: with the
    // name "abc" and id 7, a property "abc" with id 9 matches, and one with id 7 but another name
    // does not.
    if (key->name != nullptr) {
      auto* s = name == keyed->attributes_.end() ? nullptr : std::get_if<std::string>(&name->second);
      match = s != nullptr && *s == key->name;
    } else {
      auto* i = id == keyed->attributes_.end() ? nullptr : std::get_if<int>(&id->second);
      match = i != nullptr && *i == key->id;
    }
    if (!match) continue;
    auto vp = prop->attributes_.find(ATT_value__SFEM1281.id);
    const Object* v = nullptr;
    if (vp != prop->attributes_.end())
      if (auto* ptr = std::get_if<void*>(&vp->second)) v = zjhost::object_of_tag(zjhost::tag_of_pointer(*ptr));
    auto vt = prop->attributes_.find(kValueType.id);
    // A type stored on the property wins over the class of its value object. The value object has
    // to be resolved before this point, as the fallback needs its class.
    if (type != nullptr)
      *type = vt != prop->attributes_.end() ? zjhost::cell_value<int>(vt->second, "SFOM_locate_property", kValueType.id)
                                            : value_type_of_class(v);
    if (v != nullptr) {
      auto val = v->attributes_.find(ATT_value__SFEM1281.id);
      if (val != v->attributes_.end()) {
        // The kind of the cell decides which output is filled. A real or an integer goes to value,
        // so an integer 3 arrives as 3.0; a string goes to text as a copy for the caller and
        // leaves value at 0.0.
        if (auto* d = std::get_if<double>(&val->second); d && value) *value = *d;
        if (auto* i = std::get_if<int>(&val->second); i && value) *value = *i;
        if (auto* s = std::get_if<std::string>(&val->second); s && text) *text = zjhost::detail::copied_or_raise(SM_string_copy(s->c_str()));
      }
      auto exp = v->attributes_.find(kValueExp.id);
      // Read independently of the value cell, so an expression is reported even when the value
      // object has no value yet.
      if (exp != v->attributes_.end() && expression != nullptr) *expression = zjhost::cell_value<tag_t>(exp->second, "SFOM_locate_property", kValueExp.id);
    }
    // The property is returned even if it has no value object. Callers have to tell "not found" by
    // the returned tag and not by a value of 0.0.
    return p;
  }
  return NULL_TAG;
}

// Ties the two objects together in both directions. Both are resolved before anything is written,
// so an unknown tag on either side leaves the other unchanged.
void SFOM__link_property(tag_t property, tag_t owner) {
  if (zjhost::enter("SFOM__link_property", property, owner)) return;
  Object* p = object("SFOM__link_property", property);
  Object* o = object("SFOM__link_property", owner);
  if (p == nullptr || o == nullptr) return;
  // The current length is the index of the new entry: with two properties in the list, the tag
  // goes in at index 2 and the existing ones keep their places.
  int n = OM_ask_array_length(o, kProperties);
  OM_set_tags(o, kProperties, n, 1, &property);
  OM_set_tag(p, kOwner, owner);
}

// Writes the key onto the property in the cells that SFOM_locate_property() compares. Identifier
// and type are written for each key, the name only if the key has one.
void SFOM__link_property_name(tag_t property, const SFOM_prop_key_t* key, int type) {
  if (zjhost::enter("SFOM__link_property_name", property, key == nullptr ? 0 : key->id, type)) return;
  Object* p = object("SFOM__link_property_name", property);
  if (p == nullptr || key == nullptr) return;
  if (key->name != nullptr) OM_set_string(p, kKeyName, key->name);
  OM_set_int(p, kKeyId, key->id);
  OM_set_int(p, kValueType, type);
}

namespace {
// Whether the property alone holds the object its value names, and the object is a
// value object: only such a value goes with its property. Whatever else a value
// pointer names (a value that another object holds too, the property's owner, any
// other object) stays as it is.
bool value_of_its_own(const Object* property, tag_t value) {
  // Turns down anything that is not a scalar, integer or text value before looking at its holders,
  // so a pointer that leads to the owner or another object cannot cause its deletion.
  const Object* v = zjhost::object_of_tag(value);
  if (v == nullptr) return false;
  if (!OM_IsSubClass(v->class_id_, SFEM_scalar_valueClassId) && !OM_IsSubClass(v->class_id_, SFEM_int_valueClassId) &&
      !OM_IsSubClass(v->class_id_, SFEM_text_valueClassId))
    return false;
  // The holders are asked for with class 0 and not a particular class, because a holder of
  // whatever class is a reason to keep the value. One holder other than the property is enough to
  // refuse.
  for (tag_t holder : zjhost::referencing_top_objects(v, 0))
    if (holder != property->GetTag()) return false;
  return true;
}

// What goes with a property: its place in its owner's property list and the value
// object it alone holds.
void detach_property(Object* p, const char* fn) {
  const tag_t property = p->GetTag();
  // The owner comes from the property's back link. A property added without an owner has none, and
  // the list step is skipped.
  auto owner = p->attributes_.find(kOwner.id);
  if (owner != p->attributes_.end())
    remove_from_list(zjhost::cell_value<tag_t>(owner->second, fn, kOwner.id), kProperties, property);
  auto vp = p->attributes_.find(ATT_value__SFEM1281.id);
  if (vp != p->attributes_.end())
    if (auto* ptr = std::get_if<void*>(&vp->second)) {
      tag_t value = zjhost::tag_of_pointer(*ptr);
      // The test needs the property and its pointer still in place, so the value object goes first
      // and the property afterwards.
      if (value_of_its_own(p, value)) delete_object(value);
    }
}

// The host's deletion of a generic property (OM_delete_object) takes the same with it.
[[maybe_unused]] const bool kPropertyDeletion =
    (zjhost::set_delete_hook(SFEM_generic_propertyClassId, [](Object* p) { detach_property(p, "OM_delete_object"); }),
     true);
}  // namespace

void SFOM_remove_property(tag_t property) {
  if (zjhost::enter("SFOM_remove_property", property)) return;
  Object* p = object("SFOM_remove_property", property);
  if (p == nullptr) return;
  // Has to run before the deletion below, since it reads the owner link and the value pointer from
  // the property's cells.
  detach_property(p, "SFOM_remove_property");
  delete_object(property);
}

// Creates a property and gives it its key and type, but no value object, so SFOM_locate_property()
// finds it with the right type and a value of 0.0. sim::add_property() is the variant that builds
// a value as well.
tag_t SFOM_add_property(tag_t owner, SFOM_prop_key_t key, int type, void*, void*, void*, void*, void*) {
  if (zjhost::enter("SFOM_add_property", owner, key.id, type)) return NULL_TAG;
  // Both conditions are needed for the material class: the same identifier together with an owner
  // gives a generic property.
  ClassId cls = owner == NULL_TAG && key.id == -52 ? SFEM_mat_propertyClassId : SFEM_generic_propertyClassId;
  tag_t property = zjhost::sim::create(cls);
  if (property == NULL_TAG) return NULL_TAG;
  SFOM__link_property_name(property, &key, type);
  // Without an owner the property stays in no list and has no back link; the caller can join it to
  // one later with SFOM__link_property().
  if (owner != NULL_TAG) SFOM__link_property(property, owner);
  return property;
}

// The result points into the property's own name cell. It holds only until the name changes or the
// property is deleted, so callers that keep it need a copy; they must not free it.
const char* SFOM_ask_property(tag_t property) {
  if (zjhost::enter("SFOM_ask_property", property)) return "";
  const Object* p = object("SFOM_ask_property", property);
  if (p == nullptr) return "";
  auto it = p->attributes_.find(kKeyName.id);
  if (it == p->attributes_.end()) return "";
  auto* s = std::get_if<std::string>(&it->second);
  return s == nullptr ? "" : s->c_str();
}

// ---------------------------------------------------------------------------
// Meshes, recipes and geometry
// ---------------------------------------------------------------------------
int ES_ask_entity_color(tag_t entity) {
  // The colour comes from rmrdsp(), which takes its arguments by address, hence the local variable
  // for the word number. It starts at 0 so that the result is defined even if nothing is written
  // to it.
  if (zjhost::enter("ES_ask_entity_color", entity)) return 0;
  const int word = 1;
  int colour = 0;
  rmrdsp(&entity, &word, &colour);
  return colour;
}

void SFMESH_VIS_ask_mesh_vis_obj(tag_t mesh, tag_t* vis) {
  if (vis != nullptr) *vis = NULL_TAG;
  if (zjhost::enter("SFMESH_VIS_ask_mesh_vis_obj", mesh)) return;
  const Object* o = object("SFMESH_VIS_ask_mesh_vis_obj", mesh);
  if (o == nullptr || vis == nullptr) return;
  auto it = o->attributes_.find(kVis.id);
  if (it != o->attributes_.end()) *vis = zjhost::cell_value<tag_t>(it->second, "SFMESH_VIS_ask_mesh_vis_obj", kVis.id);
}

void SFMESH_VIS_set_color(tag_t vis, int color) {
  if (zjhost::enter("SFMESH_VIS_set_color", vis, color)) return;
  if (Object* o = object("SFMESH_VIS_set_color", vis)) OM_set_int(o, kColor, color);
}

void SFOM_ask_node_params(tag_t node, int* count, tag_t** params) {
  zjhost::detail::hand_out({}, count, params);
  if (zjhost::enter("SFOM_ask_node_params", node)) return;
  if (const Object* o = object("SFOM_ask_node_params", node)) zjhost::detail::hand_out(tags_of(o, kNodeParams), count, params);
}

tag_t SFOM_ask_node_param_geometry(tag_t param) {
  if (zjhost::enter("SFOM_ask_node_param_geometry", param)) return NULL_TAG;
  const Object* o = object("SFOM_ask_node_param_geometry", param);
  // The presence test protects the at() below, which throws for an absent cell. The other
  // functions that use at() have the same guard.
  if (o == nullptr || !has(o, kParamGeometry)) return NULL_TAG;
  return zjhost::cell_value<tag_t>(o->attributes_.at(kParamGeometry.id), "SFOM_ask_node_param_geometry", kParamGeometry.id);
}

// The result 0.0 stands for an absent parameter as well as for a parameter of exactly 0.0; the
// caller cannot tell them apart by the number.
double SFOM_ask_edge_node_param(tag_t param) {
  if (zjhost::enter("SFOM_ask_edge_node_param", param)) return 0.0;
  const Object* o = object("SFOM_ask_edge_node_param", param);
  if (o == nullptr || !has(o, kEdgeParameter)) return 0.0;
  return zjhost::cell_value<double>(o->attributes_.at(kEdgeParameter.id), "SFOM_ask_edge_node_param", kEdgeParameter.id);
}

int SFOM_ask_mesh_recipe_kind(tag_t recipe) {
  if (zjhost::enter("SFOM_ask_mesh_recipe_kind", recipe)) return 0;
  const Object* o = object("SFOM_ask_mesh_recipe_kind", recipe);
  // A recipe whose kind was not set answers 0, the same as an unknown recipe.
  if (o == nullptr || !has(o, kRecipeKind)) return 0;
  return zjhost::cell_value<int>(o->attributes_.at(kRecipeKind.id), "SFOM_ask_mesh_recipe_kind", kRecipeKind.id);
}

// Hands out those geometries of a recipe whose kind equals the selector, in list order. With
// geometries 10, 11, 12 and kinds {0, 2}, the third has no entry and counts as 0, so selector 0
// gives 10 and 12 and selector 2 gives 11.
void SFOM_locate_geometry(tag_t recipe, int selector, int* count, tag_t** geometries, void*) {
  zjhost::detail::hand_out({}, count, geometries);
  if (zjhost::enter("SFOM_locate_geometry", recipe, selector)) return;
  const Object* o = object("SFOM_locate_geometry", recipe);
  if (o == nullptr) return;
  std::vector<tag_t> all = tags_of(o, kGeometries), out;
  auto kinds = o->attributes_.find(kGeometryKinds.id);
  for (std::size_t i = 0; i < all.size(); ++i) {
    int kind = 0;
    if (kinds != o->attributes_.end()) {
      const auto& k = zjhost::cell_value<std::vector<int>>(kinds->second, "SFOM_locate_geometry", kGeometryKinds.id);
      // Needed because the kinds list can be shorter than the geometry list; such an entry keeps
      // the 0 set above.
      if (i < k.size()) kind = k[i];
    }
    if (kind == selector) out.push_back(all[i]);
  }
  zjhost::detail::hand_out(out, count, geometries);
}

// An owner can have several limits on one geometry, and all that match are returned in list order.
// Limits whose object is gone or which have no geometry cell are skipped without a report.
void SFOM_locate_edge_limit(tag_t owner, tag_t geometry, int* count, tag_t** limits) {
  zjhost::detail::hand_out({}, count, limits);
  if (zjhost::enter("SFOM_locate_edge_limit", owner, geometry)) return;
  const Object* o = object("SFOM_locate_edge_limit", owner);
  if (o == nullptr) return;
  std::vector<tag_t> out;
  for (tag_t l : tags_of(o, kEdgeLimits)) {
    const Object* limit = zjhost::object_of_tag(l);
    if (limit != nullptr && has(limit, kLimitGeometry) &&
        zjhost::cell_value<tag_t>(limit->attributes_.at(kLimitGeometry.id), "SFOM_locate_edge_limit", kLimitGeometry.id) == geometry)
      out.push_back(l);
  }
  zjhost::detail::hand_out(out, count, limits);
}

void SFOM_locate_load_geom(tag_t load, int* count, tag_t** geometries) {
  zjhost::detail::hand_out({}, count, geometries);
  if (zjhost::enter("SFOM_locate_load_geom", load)) return;
  if (const Object* o = object("SFOM_locate_load_geom", load)) zjhost::detail::hand_out(tags_of(o, kGeometries), count, geometries);
}

// Returns the recorded mesh geometry of a geometry or creates and records one. The owner is passed
// to enter() and has no influence on the choice, so two owners that ask for the same geometry get
// the same object.
tag_t SFOM__get_mesh_geometry(tag_t geometry, tag_t owner) {
  if (zjhost::enter("SFOM__get_mesh_geometry", geometry, owner)) return NULL_TAG;
  auto& known = state().mesh_geometries;
  auto it = known.find(geometry);
  // The recorded tag is used only while its object exists. After a deletion the function carries
  // on, creates a new object and overwrites the stale entry.
  if (it != known.end() && zjhost::object_of_tag(it->second) != nullptr) return it->second;
  tag_t mg = zjhost::sim::create(SFEM_mesh_geometryClassId);
  if (mg == NULL_TAG) return NULL_TAG;
  // The cell keeps the geometry as an object pointer, while the map next to it is keyed by the
  // tag; both have to refer to the same geometry.
  OM_set_pointer(zjhost::object_of_tag(mg), ATT_geometry__SFEM3830, zjhost::object_of_tag(geometry));
  known[geometry] = mg;
  return mg;
}

// The lookup without creation: a geometry that has no mesh geometry, or whose recorded one was
// deleted, gives NULL_TAG and the state stays as it was.
tag_t SFOM__find_mesh_geometry(tag_t geometry, tag_t owner) {
  if (zjhost::enter("SFOM__find_mesh_geometry", geometry, owner)) return NULL_TAG;
  auto it = state().mesh_geometries.find(geometry);
  if (it != state().mesh_geometries.end() && zjhost::object_of_tag(it->second) != nullptr) return it->second;
  return NULL_TAG;
}

// ---------------------------------------------------------------------------
// Design variables, constraints, sections, materials
// ---------------------------------------------------------------------------
void SFOM_ask_design_variables(tag_t master, int* count, tag_t** variables) {
  zjhost::detail::hand_out({}, count, variables);
  if (zjhost::enter("SFOM_ask_design_variables", master)) return;
  if (const Object* o = object("SFOM_ask_design_variables", master))
    zjhost::detail::hand_out(tags_of(o, kDesignVariables), count, variables);
}

void SFOM_remove_des_var(tag_t variable) {
  if (zjhost::enter("SFOM_remove_des_var", variable)) return;
  const Object* o = object("SFOM_remove_des_var", variable);
  if (o == nullptr) return;
  // The lists come first, as finding the masters needs the living object. Deleting first would
  // leave its tag behind in them.
  remove_from_masters(o, kDesignVariables);
  delete_object(variable);
}

void SFOM_delete_dc(tag_t constraint) {
  if (zjhost::enter("SFOM_delete_dc", constraint)) return;
  const Object* o = object("SFOM_delete_dc", constraint);
  if (o == nullptr) return;
  // Constraints are listed in a cell of the "SFEM" group, unlike the design variables, whose list
  // is a member of the host's own; otherwise the steps match SFOM_remove_des_var().
  remove_from_masters(o, ATT_constraints__SFEM6874);
  delete_object(constraint);
}

void SFSEC_resolve_sections_for_mr(tag_t recipe, int* count, tag_t** sections) {
  zjhost::detail::hand_out({}, count, sections);
  if (zjhost::enter("SFSEC_resolve_sections_for_mr", recipe)) return;
  if (const Object* o = object("SFSEC_resolve_sections_for_mr", recipe))
    zjhost::detail::hand_out(tags_of(o, kSections), count, sections);
}

const char* SFOM_ask_section_name(tag_t section) {
  if (zjhost::enter("SFOM_ask_section_name", section)) return "";
  const Object* o = object("SFOM_ask_section_name", section);
  // An unknown section and a section without a name both answer an empty string, so the caller
  // does not have to test for null.
  if (o == nullptr || !has(o, ATT_name__SFEM8887)) return "";
  return zjhost::cell_value<std::string>(o->attributes_.at(ATT_name__SFEM8887.id), "SFOM_ask_section_name", ATT_name__SFEM8887.id).c_str();
}

void SFSEC_get_section_prop_types(int kind, int* count, SFOM_prop_key_t** keys) {
  if (count != nullptr) *count = 0;
  if (keys != nullptr) *keys = nullptr;
  if (zjhost::enter("SFSEC_get_section_prop_types", kind)) return;
  auto it = state().section_prop_types.find(kind);
  // When the caller gives no place for the keys, the count stays 0 too, even if identifiers are
  // known for this kind. The function cannot be used to ask for the count alone.
  if (it == state().section_prop_types.end() || it->second.empty() || keys == nullptr) return;
  auto* out = zjhost::detail::take_or_raise<SFOM_prop_key_t>(it->second.size(), "a section's property keys");
  // The keys carry an identifier and a null name, so SFOM_locate_property() compares them by
  // identifier when they are passed on to it.
  for (std::size_t i = 0; i < it->second.size(); ++i) out[i] = SFOM_prop_key_t{nullptr, it->second[i], 0};
  *keys = out;
  if (count != nullptr) *count = static_cast<int>(it->second.size());
}

void SFMAT_preprocess_buffer(char* name, int mode) { zjhost::enter_j("SFMAT_preprocess_buffer", name, mode); }

void PHYS_MAT_delete_material(tag_t material) {
  if (zjhost::enter("PHYS_MAT_delete_material", material)) return;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(material);
  // Checks the record type before deleting, because the call below would take any entity. An
  // unknown tag and an entity of another type get the same report.
  if (e == nullptr || e->type() != RM_TYPE_MATERIAL) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PHYS_MAT_delete_material: tag %u is no material", material);
    return;
  }
  zjhost::rm::delete_entity(material);
}

// Makes an existing object an entity: finds the part through the owner and the record type through
// the object's class, then attaches the object under its own tag. That tag is returned, or
// NULL_TAG if one of the two cannot be found.
tag_t RM_init_entity(Object* object, tag_t owner) {
  if (zjhost::enter("RM_init_entity", zjhost::tag_of_pointer(object), owner)) return NULL_TAG;
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RM_init_entity: null object");
    return NULL_TAG;
  }
  // The owner may be a part or an object within one; sim::create() passes the work part, for which
  // the first branch applies.
  tag_t part = zjhost::find_part(owner) != nullptr ? owner : PART_ask_part_of_object(owner);
  tag_t rm_part = zjhost::rm_part_of(part);
  auto [type, subtype] = entity_type_of(object->GetClassId());
  // Both conditions are checked before attaching, so a refused object keeps its tag and cells and
  // merely does not become an entity.
  if (rm_part == NULL_TAG || type == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RM_init_entity: owner %u has no part or class %d no record type",
                   owner, object->GetClassId());
    return NULL_TAG;
  }
  zjhost::rm::attach_entity(object->GetTag(), rm_part, type, subtype);
  return object->GetTag();
}

void ES_add_entity_name(tag_t entity, const char* name, int length) {
  if (zjhost::enter("ES_add_entity_name", entity, length)) return;
  if (name == nullptr || length < 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_add_entity_name: length %d", length);
    return;
  }
  // Takes exactly the number of bytes given, so the text needs no terminating zero but must have
  // at least that many bytes. A length of 0 sets an empty name.
  Orv::OM::UserObjectName::Set(entity, std::string(name, static_cast<std::size_t>(length)));
}

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::sim {

// Creates an object and, where its class or an ancestor has a record type, makes it an entity of
// the current work part. The work part therefore has to be set before the call. A class without a
// type, such as SFEM_mglimit, gives a plain tagged object.
tag_t create(ClassId cls) {
  Object* o = OM_create_object(cls);
  if (o == nullptr) return NULL_TAG;
  if (entity_type_of(cls).first != 0) RM_init_entity(o, work_part());
  return o->GetTag();
}

// Replaces an earlier entry for the part. The master is not checked here; SFOM_locate_master()
// tests whether it still exists.
void set_master(tag_t part, tag_t master) { state().masters[part] = master; }

// Builds a complete property: the property, a value object of the fitting class, the pointer
// between them, the key and the link to the owner. SFOM_locate_property() can read it back at
// once.
tag_t add_property(tag_t owner, const char* name, int id, int type, double value, const std::string& text,
                   tag_t expression) {
  tag_t property = create(SFEM_generic_propertyClassId);
  Object* p = object_of_tag(property);
  // Non-empty text gives a text value whatever the type says, and the text type does so even when
  // the text is empty. Of the other types, only the scalar one keeps a real; the rest are stored
  // as integers with the fraction cut off, so 2.7 becomes 2.
  ClassId vc = !text.empty() || type == SFOM_FEM_VALUE_TEXT ? SFEM_text_valueClassId
               : type == SFOM_FEM_VALUE_SCALAR            ? SFEM_scalar_valueClassId
                                                          : SFEM_int_valueClassId;
  Object* v = OM_create_object(vc);
  if (vc == SFEM_text_valueClassId)
    OM_set_string(v, ATT_value__SFEM1281, text.c_str());
  else if (vc == SFEM_scalar_valueClassId)
    OM_set_real(v, ATT_value__SFEM1281, value);
  else
    OM_set_int(v, ATT_value__SFEM1281, static_cast<int>(value));
  // Goes onto the value object, where SFOM_locate_property() looks for it, and is left out when
  // there is none, so the cell's absence reads as NULL_TAG.
  if (expression != NULL_TAG) OM_set_tag(v, kValueExp, expression);
  // The property refers to its value by pointer and not by tag; lookup and deletion both expect
  // that kind of cell here and ignore any other.
  OM_set_pointer(p, ATT_value__SFEM1281, v);
  SFOM_prop_key_t key{name, id, 0};
  SFOM__link_property_name(property, &key, type);
  SFOM__link_property(property, owner);
  return property;
}

namespace {
// Replaces the whole list and does not add to it. It writes the cell directly, without the logging
// step of remove_from_list(), and does nothing for a holder that does not exist.
void set_list(tag_t holder, const AttributeId& att, const std::vector<tag_t>& tags) {
  Object* o = object_of_tag(holder);
  if (o == nullptr) return;
  o->attributes_[att.id] = tags;
}
}  // namespace

void set_node_params(tag_t node, std::vector<tag_t> params) { set_list(node, kNodeParams, params); }
void set_descriptors(tag_t language, int list, std::vector<tag_t> descriptors) {
  // A list number outside 0 to 2 is ignored without a report, while SFOM_LANG_ask_descriptors()
  // reports it.
  if (list >= 0 && list <= 2) set_list(language, kDescriptors[list], descriptors);
}
void set_property_descriptors(tag_t descriptor, std::vector<tag_t> properties) {
  const Object* o = object_of_tag(descriptor);
  if (o == nullptr) return;
  bool lbc = OM_IsSubClass(o->class_id_, SFEM_FEA_LoadDescriptorClassId) ||
             OM_IsSubClass(o->class_id_, SFEM_FEA_BCDescriptorClassId);
  set_list(descriptor, lbc ? kLbcPropertyDescriptors : kPropertyDescriptors, properties);
}
void set_recipe_kind(tag_t recipe, int kind) {
  if (Object* o = object_of_tag(recipe)) o->attributes_[kRecipeKind.id] = kind;
}
// Appends a geometry and its selector so that both sit at the same index of the two parallel
// lists.
void add_recipe_geometry(tag_t recipe, tag_t geometry, int selector) {
  Object* o = object_of_tag(recipe);
  if (o == nullptr) return;
  std::vector<tag_t> g = tags_of(o, kGeometries);
  g.push_back(geometry);
  o->attributes_[kGeometries.id] = g;
  auto& k = o->attributes_[kGeometryKinds.id];
  // A cell just created by the lookup does not hold a vector of int yet, and std::get would throw
  // on it, so it is given an empty one first.
  if (!std::holds_alternative<std::vector<int>>(k)) k = std::vector<int>{};
  // Brings the kinds to the number of geometries there were before this one, filling gaps with 0.
  // With two geometries without kinds and a third added with selector 4, the list is resized to
  // {0, 0} and ends as {0, 0, 4}; without this step the 4 would belong to the first geometry.
  std::get<std::vector<int>>(k).resize(g.size() - 1);
  std::get<std::vector<int>>(k).push_back(selector);
}
// Stores no kind, as SFOM_locate_load_geom() returns the whole list.
void add_load_geometry(tag_t load, tag_t geometry) {
  Object* o = object_of_tag(load);
  if (o == nullptr) return;
  std::vector<tag_t> g = tags_of(o, kGeometries);
  g.push_back(geometry);
  o->attributes_[kGeometries.id] = g;
}
// Builds a limit out of three objects: the limit with its geometry, and two points that hold the
// start and end tags. The owner is checked before anything is created, so an unknown owner leaves
// no loose objects behind.
tag_t add_edge_limit(tag_t owner, tag_t geometry, tag_t start, tag_t end) {
  Object* o = object_of_tag(owner);
  if (o == nullptr) return NULL_TAG;
  Object* limit = OM_create_object(SFEM_mglimitClassId);
  Object* a = OM_create_object(SFEM_mglimit_pointClassId);
  Object* b = OM_create_object(SFEM_mglimit_pointClassId);
  limit->attributes_[kLimitGeometry.id] = geometry;
  // The limit refers to its points by pointer but to its geometry by tag. The cast to void* makes
  // the cell hold its general pointer kind instead of a type of its own.
  limit->attributes_[ATT_start_pt__SFEM_mglimit3105.id] = static_cast<void*>(a);
  limit->attributes_[ATT_end_pt__SFEM_mglimit8812.id] = static_cast<void*>(b);
  a->attributes_[ATT_point__SFEM5836.id] = start;
  b->attributes_[ATT_point__SFEM5836.id] = end;
  std::vector<tag_t> limits = tags_of(o, kEdgeLimits);
  // Appended without looking for an earlier limit on the same geometry; that one stays, and
  // SFOM_locate_edge_limit() then returns both.
  limits.push_back(limit->GetTag());
  o->attributes_[kEdgeLimits.id] = limits;
  return limit->GetTag();
}
void set_design_variables(tag_t master, std::vector<tag_t> variables) {
  set_list(master, kDesignVariables, variables);
}
void set_sections(tag_t recipe, std::vector<tag_t> sections) { set_list(recipe, kSections, sections); }
// Replaces the identifiers of this kind. An empty list has the same effect as no entry:
// SFSEC_get_section_prop_types() hands out nothing. The entry is part of State and is lost at a
// reset.
void set_section_prop_types(int kind, std::vector<int> ids) { state().section_prop_types[kind] = std::move(ids); }
void set_mesh_vis(tag_t mesh, tag_t vis) {
  // Stores only the tag of the display object; the mesh does not own it, and
  // SFMESH_VIS_ask_mesh_vis_obj() returns it without checking that it still exists.
  if (Object* o = object_of_tag(mesh)) o->attributes_[kVis.id] = vis;
}

}  // namespace zjhost::sim
