// Placeholders of the steps of simulation data conversion that are not built yet: each records
// its call with its arguments in the host's call journal and returns the neutral result. A step's
// placeholder goes when its conversion lands.

#include "support/pending.h"
#include "simulation/sfem.h"
#include "varnel/simulation.h"
#include "zjhost/system.h"

logical sfem_convert_recipe_features_and_vectors_v17(tag_t recipe, void*) {
  zjhost::enter_j("sfem_convert_recipe_features_and_vectors_v17", recipe);
  return false;
}
VARNEL_PENDING(sfem_convert_recipe_features_and_vectors_v17);

logical sfem_reset_recipe_node_uvs_v17(tag_t recipe, void*) {
  zjhost::enter_j("sfem_reset_recipe_node_uvs_v17", recipe);
  return false;
}
VARNEL_PENDING(sfem_reset_recipe_node_uvs_v17);

logical sfem_align_recipe_element_normals_v17(tag_t recipe, void*) {
  zjhost::enter_j("sfem_align_recipe_element_normals_v17", recipe);
  return false;
}
VARNEL_PENDING(sfem_align_recipe_element_normals_v17);

logical sfem_convert_recipe_mesh_type_v17(tag_t recipe, void*) {
  zjhost::enter_j("sfem_convert_recipe_mesh_type_v17", recipe);
  return false;
}
VARNEL_PENDING(sfem_convert_recipe_mesh_type_v17);

logical sfem_default_recipe_property_v17(tag_t recipe, void*) {
  zjhost::enter_j("sfem_default_recipe_property_v17", recipe);
  return false;
}
VARNEL_PENDING(sfem_default_recipe_property_v17);

logical sfem_mark_recipe_tiny_edges_v17(tag_t recipe, void*) {
  zjhost::enter_j("sfem_mark_recipe_tiny_edges_v17", recipe);
  return false;
}
VARNEL_PENDING(sfem_mark_recipe_tiny_edges_v17);

logical sfem_convert_beam_section_v17(tag_t section_property, void*) {
  zjhost::enter_j("sfem_convert_beam_section_v17", section_property);
  return false;
}
VARNEL_PENDING(sfem_convert_beam_section_v17);

void SFEM_convert_v19() {
  zjhost::enter_j("SFEM_convert_v19");
}
VARNEL_PENDING(SFEM_convert_v19);

void SFEM_convert_material_qj2() {
  zjhost::enter_j("SFEM_convert_material_qj2");
}
VARNEL_PENDING(SFEM_convert_material_qj2);

void SFEM_convert_qj2() {
  zjhost::enter_j("SFEM_convert_qj2");
}
VARNEL_PENDING(SFEM_convert_qj2);
