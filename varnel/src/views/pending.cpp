// Placeholders of the steps of view, layout and display conversion that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/views.h"
#include "zjhost/system.h"

void Display_Camera_ConvertCameras(unsigned revision) {
  zjhost::enter_j("Display_Camera_ConvertCameras", revision);
}
VARNEL_PENDING(Display_Camera_ConvertCameras);

void DISPLAY_convert_adv_vis_update_mode() {
  zjhost::enter_j("DISPLAY_convert_adv_vis_update_mode");
}
VARNEL_PENDING(DISPLAY_convert_adv_vis_update_mode);

void DISPLAY_convert_background() {
  zjhost::enter_j("DISPLAY_convert_background");
}
VARNEL_PENDING(DISPLAY_convert_background);

void DISPLAY_validate_root() {
  zjhost::enter_j("DISPLAY_validate_root");
}
VARNEL_PENDING(DISPLAY_validate_root);

void DISPLAY_convert_face_edge_options_v43(int version) {
  zjhost::enter_j("DISPLAY_convert_face_edge_options_v43", version);
}
VARNEL_PENDING(DISPLAY_convert_face_edge_options_v43);

void DISPLAY_set_conversion_defaults() {
  zjhost::enter_j("DISPLAY_set_conversion_defaults");
}
VARNEL_PENDING(DISPLAY_set_conversion_defaults);



void f9062() {
  zjhost::enter_j("f9062");
}
VARNEL_PENDING(f9062);

void drawing_layout_convert() {
  zjhost::enter_j("drawing_layout_convert");
}
VARNEL_PENDING(drawing_layout_convert);


void VIEW_remove_specialty_view_dependents() {
  zjhost::enter_j("VIEW_remove_specialty_view_dependents");
}
VARNEL_PENDING(VIEW_remove_specialty_view_dependents);

void SHEET_METAL_convert_fp_data(unsigned part, int revision) {
  zjhost::enter_j("SHEET_METAL_convert_fp_data", part, revision);
}
VARNEL_PENDING(SHEET_METAL_convert_fp_data);

void SH_MATTEX_qj2_convert_to_same_mattex_name() {
  zjhost::enter_j("SH_MATTEX_qj2_convert_to_same_mattex_name");
}
VARNEL_PENDING(SH_MATTEX_qj2_convert_to_same_mattex_name);

void SH_MATTEX_convert_material_flags_v40() {
  zjhost::enter_j("SH_MATTEX_convert_material_flags_v40");
}
VARNEL_PENDING(SH_MATTEX_convert_material_flags_v40);

void SH_MATTEX_qj6_fix_multiple_mattex_assignment() {
  zjhost::enter_j("SH_MATTEX_qj6_fix_multiple_mattex_assignment");
}
VARNEL_PENDING(SH_MATTEX_qj6_fix_multiple_mattex_assignment);

void SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting() {
  zjhost::enter_j("SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting");
}
VARNEL_PENDING(SH_MATTEX_qj6_fix_cgfx_material_texture_space_setting);










void TABNOT_convert_to_qj3() {
  zjhost::enter_j("TABNOT_convert_to_qj3");
}
VARNEL_PENDING(TABNOT_convert_to_qj3);
