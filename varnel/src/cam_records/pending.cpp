// Placeholders of the steps of CAM conversion of record-era data that are not built yet: each
// records its call with its arguments in the host's call journal and returns the neutral result.
// A step's placeholder goes when its conversion lands.

#include "support/pending.h"
#include "varnel/cam_records.h"
#include "zjhost/system.h"

void cam_convert_post_and_boundaries() {
  zjhost::enter_j("cam_convert_post_and_boundaries");
}
VARNEL_PENDING(cam_convert_post_and_boundaries);

void cam_convert_geometry_links() {
  zjhost::enter_j("cam_convert_geometry_links");
}
VARNEL_PENDING(cam_convert_geometry_links);

void cam_migrate_pset_records() {
  zjhost::enter_j("cam_migrate_pset_records");
}
VARNEL_PENDING(cam_migrate_pset_records);

void cam_fix_lathe_psets_v6() {
  zjhost::enter_j("cam_fix_lathe_psets_v6");
}
VARNEL_PENDING(cam_fix_lathe_psets_v6);

void cam_fix_pset_blocks_v8() {
  zjhost::enter_j("cam_fix_pset_blocks_v8");
}
VARNEL_PENDING(cam_fix_pset_blocks_v8);

void cam_clear_pset450_record() {
  zjhost::enter_j("cam_clear_pset450_record");
}
VARNEL_PENDING(cam_clear_pset450_record);

void cam_init_pset_defaults_v6() {
  zjhost::enter_j("cam_init_pset_defaults_v6");
}
VARNEL_PENDING(cam_init_pset_defaults_v6);

void cam_add_lathe_pset_block() {
  zjhost::enter_j("cam_add_lathe_pset_block");
}
VARNEL_PENDING(cam_add_lathe_pset_block);

void cam_fix_pset450_texts() {
  zjhost::enter_j("cam_fix_pset450_texts");
}
VARNEL_PENDING(cam_fix_pset450_texts);

void cam_repack_pset_records() {
  zjhost::enter_j("cam_repack_pset_records");
}
VARNEL_PENDING(cam_repack_pset_records);

void cam_migrate_type110_records() {
  zjhost::enter_j("cam_migrate_type110_records");
}
VARNEL_PENDING(cam_migrate_type110_records);

void cam_repair_geometry_records() {
  zjhost::enter_j("cam_repair_geometry_records");
}
VARNEL_PENDING(cam_repair_geometry_records);

void cam_cleanup_geometry_records_v16() {
  zjhost::enter_j("cam_cleanup_geometry_records_v16");
}
VARNEL_PENDING(cam_cleanup_geometry_records_v16);

void cam_migrate_geometry_record_layout() {
  zjhost::enter_j("cam_migrate_geometry_record_layout");
}
VARNEL_PENDING(cam_migrate_geometry_record_layout);
