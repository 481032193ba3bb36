// Placeholders of the steps of view, layout and display conversion that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/views.h"
#include "zjhost/system.h"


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










