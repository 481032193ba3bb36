// The V16 CAM step and its in-path converters: what their source files share.
#pragma once
#include "cam_objects/cam_conversion.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/types.h"

namespace varnel::cam {

// Record types the V16 step walks besides those of the frame.
constexpr int kTypeParameterSet = 107;
constexpr int kTypePsetReference = 117;
constexpr int kTypeNonCuttingMove = 120;
constexpr int kTypeObjectFormMark = 122;
constexpr int kTypeDrivePattern = 125;
constexpr int kTypePoint = 2;
constexpr int kTypeTransformation = 219;

// The code of a record code index.
int rc(int index);

// Old entities and new objects.
Orv::OPR* K160_cam_create_opr(int type_code, bool with_data);
Orv::OPR_data* K160_cam_create_opr_data(int type_code);
Orv::PARAM* K160_cam_create_method_group(Orv::SETUP* setup, int kind);
void K160_cam_convert_operations(Orv::PARAM* program_root, tag_t task, Orv::PARAM* method_groups[5]);
void K160_cam_link_opr_data(Orv::OPR* operation);
bool K160_cam_has_cam_data();
void K160_cam_delete_unused_psets();
void K160_cam_create_orient_groups(bool turning);
void K160_cam_fix_ncm_points();
void K160_cam_convert_object_form_part();
void K160_cam_convert_post_set_events(tag_t post_set);

// Converts the old events of a chain of post sets (or non-cutting-move entities) from
// `start`: each entity's event record (code index 1278) becomes a user-defined event
// entity made from the old commands with the type code, written in the new layout
// (1279). The walk follows record 1 of code index 1508 and ends at 0 or at the first
// entity met twice. Storage comes from `pool`.
void k160_convert_event_chain(tag_t start, int type_code, void* pool);
// Converts the event chains of the holder's event slots (records 13 to 18 of code
// index 1508 of kind 100) with the type code, in a pool of its own (nothing for 0).
void k160_convert_event_slots(tag_t holder, int type_code);

// Records of an old entity by code index: their number (0 for a tag that is no
// entity), the tag of a record (element 1), `n` ints of a record from `item`, and the
// first record deleted (nothing when there is none).
int count_of(tag_t entity, int index);
tag_t tag_at(tag_t entity, int index, int record);
void ints_at(tag_t entity, int index, int record, int item, int n, int* out);
void drop_first(tag_t entity, int index);

// A dialog item with its text (at most 131 characters kept).
CAM_item_id_s k160_item(int code, const char* text);
// Whether the list holds the value.
bool int_list_contains(const int* list, int count, int value);

// The generic in-path conversion's parts.
void K160_cam_convert_global_params(Orv::PARAM* data, tag_t pset, tag_t old);
void K160_cam_set_feed_value(Orv::CPARAM_feed_value* feed, Orv::PARAM* data, int index, double value, int unit,
                             int display_code);
void K160_cam_convert_geometry_events(int type_code, tag_t geometry);
void K160_cam_convert_list_events(int type_code, tag_t entity);
void K160_cam_convert_event_lists(int type_code, tag_t entity, void* pool, int index);
void K160_cam_convert_event_records(int type_code, void* pool, tag_t holder, int count);
void K160_cam_convert_event_slots(int type_code, void* pool, tag_t holder, int count);
void K160_cam_make_event_entity(int type_code, tag_t old, tag_t owner, void* pool, tag_t* made, int* count);
void K160_cam_write_event_record(tag_t holder, tag_t made, const int ints[3], double real);

// The planar-milling and contour class converters' parts.
constexpr int kOne = 1;
int clamp_or(int v, int lo, int hi, int otherwise);
double squared3(const double v[3]);
// A transformation with the Z axis at the origin in the part (0 for a short axis), and a
// direction at the part's origin (0 for a short vector).
tag_t k160_xform_from_z(tag_t part, const double z[3], const double origin[3]);
tag_t k160_direction(tag_t part, const double v[3]);
void K160_cam_convert_pmop_items(Orv::PARAM* data);
tag_t K160_cam_convert_pmop_common(Orv::PARAM* data, tag_t old);
void K160_cam_convert_pm_geometry(Orv::PARAM* data);
void K160_cam_convert_pm_face_points(Orv::PARAM* data, tag_t old);

// The old-style class converters' parts: the parameter set's common milling block (false
// when there is none or it cannot be read), the plane rows (220, 221, 226, 229 and, with
// the planes, 1200 and 1201, whose notes carry the calling converter's file and line),
// and point-to-point geometry and items.
bool k160_read_common_block(tag_t old, tag_t* pset, int ints[kMillBlockInts], double reals[kMillBlockReals]);
void k160_write_planes(Orv::PARAM* data, tag_t part, const int* ints, const double* reals, bool with_planes,
                       const char* source, int line);
tag_t K160_cam_xform_from_point_normal(tag_t part, const double values[6]);
void K160_cam_convert_ptpop_geometry(Orv::PARAM* data);
void K160_cam_convert_ptpop_items(Orv::PARAM* data);

// The surface-contour class converter's parts.
void K160_cam_convert_scopr_items(Orv::PARAM* data);
void K160_cam_convert_scopr_geometry(Orv::PARAM* data);
Orv::PARAM* K160_cam_create_dpm(Orv::PARAM* data);
void K160_cam_fill_dpm(Orv::PARAM* dpm, tag_t drive_pattern, int subtype);
void K160_cam_fill_dpm_common(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_fill_dpmcv(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_fill_dpmsa(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_fill_dpmbd(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_fill_dpmrc(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_fill_dpmsp(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_fill_dpmud(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_move_dp_link(Orv::PARAM* dpm, tag_t drive_pattern);
void K160_cam_convert_ncm_events(tag_t ncm);
void K160_cam_convert_flowcut_boundary(Orv::PARAM* data);
// The geometry tags of a CAM geometry entity's records by record kind (1..5; 0: none):
// the geometry entity when the record's flag is set, else 0; with `inherited_only`
// only for indexes whose state is 1.
void k160_geometry_tags(Orv::PARAM* data, tag_t geometry, const int (&by_kind)[6], bool inherited_only);
// The same for the first geometry list of the kind on the operation data entity.
void k160_first_geometry_tags(Orv::PARAM* data, int geometry_kind, const int (&by_kind)[6], bool inherited_only);

// The pool label of the post-set and non-cutting-move event conversion.
extern const char* const kNcmEventPoolLabel;

}  // namespace varnel::cam
