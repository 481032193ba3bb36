// CAM conversion of record-era data: the release steps of machining data kept as
// record-manager records (releases up to V15) that the version ladder runs. Each
// works on the host's current work part, takes no argument, returns nothing, has
// no version test of its own (the ladder's gate decides) and lets every host
// exception pass to its caller.
#pragma once

namespace Orv {
class ES_base_reference_set;
}

void cam_create_missing_tools();
void cam_fix_groove_psets();
void cam_convert_gssm_opers();
void cam_convert_drive_geometry_v10();
void cam_fix_contour_geometry_v16();
void cam_convert_post_and_boundaries();
void cam_convert_geometry_links();
void cam_delete_obsolete_records();
void cam_convert_pset_settings_v20();
void K106_cam_convert();
void K106_cam_delete_obsolete_entities();
void K106_cam_convert_psets();
void cam_migrate_pset_records();
void cam_fix_lathe_psets_v6();
void cam_fix_pset_blocks_v8();
void cam_clear_pset450_record();
void cam_init_pset_defaults_v6();
void cam_add_lathe_pset_block();
void cam_fix_pset450_texts();
void cam_repack_pset_records();
void cam_add_tool_records();
void cam_fix_opers_v18();
void cam_link_opers_to_tools();
void cam_fix_oper_setup_records();
void cam_migrate_type110_records();
void cam_repair_geometry_records();
void cam_cleanup_geometry_records_v16();
void cam_fix_user_defined_opers();
void K130_cam_convert_opers();
void K130_cam_convert_psets_450();
void K130_cam_convert_psets();
void K140_cam_convert();
void K150_cam_convert();
void convert_old_tools();
void convert_parameter_entity_file();
void cam_trim_entity_names_v6();
void cam_fix_lathe_tool_angles_v6();
void cam_fix_lathe_tool_angles_v7();
void cam_migrate_geometry_record_layout();
void MCE_convert_post_commands();
void MCE_convert_pprint_attributes();

// The reference-set object of a tag, null for the null tag; host error 580014 "tag %u
// is not of type %s" for a tag of another class (or of no object).
Orv::ES_base_reference_set* refset_pointer_of_tag(unsigned tag);
