// Placeholders of the steps of CAM conversion of record-era data that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/cam_records.h"
#include "zjhost/system.h"

void cam_create_missing_tools() {
  zjhost::enter_j("cam_create_missing_tools");
}
VARNEL_PENDING(cam_create_missing_tools);

void cam_convert_post_and_boundaries() {
  zjhost::enter_j("cam_convert_post_and_boundaries");
}
VARNEL_PENDING(cam_convert_post_and_boundaries);

void cam_convert_geometry_links() {
  zjhost::enter_j("cam_convert_geometry_links");
}
VARNEL_PENDING(cam_convert_geometry_links);

void cam_delete_obsolete_records() {
  zjhost::enter_j("cam_delete_obsolete_records");
}
VARNEL_PENDING(cam_delete_obsolete_records);

void cam_fix_pset_blocks_v8() {
  zjhost::enter_j("cam_fix_pset_blocks_v8");
}
VARNEL_PENDING(cam_fix_pset_blocks_v8);

void cam_add_tool_records() {
  zjhost::enter_j("cam_add_tool_records");
}
VARNEL_PENDING(cam_add_tool_records);

void cam_fix_opers_v18() {
  zjhost::enter_j("cam_fix_opers_v18");
}
VARNEL_PENDING(cam_fix_opers_v18);

void cam_link_opers_to_tools() {
  zjhost::enter_j("cam_link_opers_to_tools");
}
VARNEL_PENDING(cam_link_opers_to_tools);

void cam_fix_oper_setup_records() {
  zjhost::enter_j("cam_fix_oper_setup_records");
}
VARNEL_PENDING(cam_fix_oper_setup_records);

void cam_fix_user_defined_opers() {
  zjhost::enter_j("cam_fix_user_defined_opers");
}
VARNEL_PENDING(cam_fix_user_defined_opers);
