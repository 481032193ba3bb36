// CAM objects of the host: the object classes of the host's CAM libraries.
//
// CAM geometry items ("Orv::CAMGM_item") and lists ("Orv::CAMGM_list") are entities of
// type 111 (parent "Orv::RM_entity").
//
// Drive-pattern objects are record-manager entities of type 125 whose subtype their
// class gives: "Orv::DP_om" (50, parent "Orv::RM_entity") and its subclasses
// "Orv::DPPT_om" 10, "Orv::DPCV_om" 20, "Orv::DPSA_om" 30, "Orv::DPBD_om" 40,
// "Orv::DPRC_om" 60, "Orv::DPSP_om" 70 and "Orv::DPUD_om" 80; the classes of drive
// methods "Orv::DPM" 100 .. "Orv::DPMCM" 200 are record-manager entity classes.
#pragma once

#include <string>

#include "zjhost/om.h"
#include "zjhost/types.h"

namespace Orv {

extern ZJHOST_API OM::ClassId DP_omClassId;
extern ZJHOST_API OM::ClassId DPPT_omClassId;
extern ZJHOST_API OM::ClassId DPCV_omClassId;
extern ZJHOST_API OM::ClassId DPSA_omClassId;
extern ZJHOST_API OM::ClassId DPBD_omClassId;
extern ZJHOST_API OM::ClassId DPRC_omClassId;
extern ZJHOST_API OM::ClassId DPSP_omClassId;
extern ZJHOST_API OM::ClassId DPUD_omClassId;
extern ZJHOST_API OM::ClassId DPMClassId;
extern ZJHOST_API OM::ClassId DPMAMClassId;
extern ZJHOST_API OM::ClassId DPMCVClassId;
extern ZJHOST_API OM::ClassId DPMSAClassId;
extern ZJHOST_API OM::ClassId DPMBDClassId;
extern ZJHOST_API OM::ClassId DPMTPClassId;
extern ZJHOST_API OM::ClassId DPMRCClassId;
extern ZJHOST_API OM::ClassId DPMSPClassId;
extern ZJHOST_API OM::ClassId DPMUDClassId;
extern ZJHOST_API OM::ClassId DPMLINEClassId;
extern ZJHOST_API OM::ClassId DPMARCClassId;
extern ZJHOST_API OM::ClassId DPMCMClassId;

extern ZJHOST_API OM::ClassId CAMGM_itemClassId;
extern ZJHOST_API OM::ClassId CAMGM_listClassId;

// Record type of drive-pattern objects.
constexpr int RM_TYPE_DRIVE_PATTERN = 125;

// Attributes of drive patterns (every drive-pattern class).
namespace DP_om {
#define ZJ_DP_ATT(name) extern ZJHOST_API OM::AttributeId name##AttId;
ZJ_DP_ATT(cut_pattern) ZJ_DP_ATT(proj_type) ZJ_DP_ATT(proj_vector) ZJ_DP_ATT(proj_point)
ZJ_DP_ATT(proj_direction) ZJ_DP_ATT(stepover_type) ZJ_DP_ATT(stepover_size) ZJ_DP_ATT(stepover_maximum)
ZJ_DP_ATT(stepover_minimum) ZJ_DP_ATT(stepover_percent) ZJ_DP_ATT(stepover_scallop)
ZJ_DP_ATT(stepover_number) ZJ_DP_ATT(stepover_var_sizes) ZJ_DP_ATT(stepover_var_numbers)
}  // namespace DP_om
// Attributes of curve drive patterns.
namespace DPCV_om {
ZJ_DP_ATT(step_type) ZJ_DP_ATT(step_tol) ZJ_DP_ATT(num_segs) ZJ_DP_ATT(dir) ZJ_DP_ATT(start_perc)
ZJ_DP_ATT(end_perc)
}  // namespace DPCV_om
// Attributes of surface-area drive patterns.
namespace DPSA_om {
ZJ_DP_ATT(boundary_method) ZJ_DP_ATT(cut_percentages) ZJ_DP_ATT(cut_direction) ZJ_DP_ATT(stepover_direction)
ZJ_DP_ATT(step_method) ZJ_DP_ATT(step_points) ZJ_DP_ATT(step_intol) ZJ_DP_ATT(step_outtol)
ZJ_DP_ATT(drive_stock) ZJ_DP_ATT(tool_position) ZJ_DP_ATT(gouge_check) ZJ_DP_ATT(horizontal_limit)
ZJ_DP_ATT(vertical_limit)
}  // namespace DPSA_om
// Attributes of boundary drive patterns.
namespace DPBD_om {
ZJ_DP_ATT(zig_cut_dir) ZJ_DP_ATT(region_tols) ZJ_DP_ATT(approx_tols) ZJ_DP_ATT(cut_angle) ZJ_DP_ATT(side_stock)
ZJ_DP_ATT(finish_stock) ZJ_DP_ATT(progression) ZJ_DP_ATT(side_spec) ZJ_DP_ATT(mat_side) ZJ_DP_ATT(reverse_dir)
ZJ_DP_ATT(region_connect) ZJ_DP_ATT(island_clean) ZJ_DP_ATT(auto_cut_angle) ZJ_DP_ATT(scallop_removal)
ZJ_DP_ATT(finish_pass) ZJ_DP_ATT(entire_part) ZJ_DP_ATT(custom_start) ZJ_DP_ATT(disp_tool_end)
ZJ_DP_ATT(disp_tool_end_proj) ZJ_DP_ATT(disp_contact) ZJ_DP_ATT(disp_contact_normal) ZJ_DP_ATT(auto_pat_center)
#undef ZJ_DP_ATT
}  // namespace DPBD_om

}  // namespace Orv

// ---------------------------------------------------------------------------
// Application data of CAM geometry items, boundaries and members
// ---------------------------------------------------------------------------
// Each writer keeps one value of its kind per item (a later write replaces it).
ZJHOST_API void MGAP_write_tolerances(tag_t item, double intol, double outtol);
ZJHOST_API void MGAP_write_stock(tag_t item, double stock);
ZJHOST_API void MGAP_write_feedrate(tag_t item, int index, double value);
ZJHOST_API void MGAP_write_tool_position(tag_t item, int position);
ZJHOST_API void MGAP_write_cut_stock(tag_t item, const double stock[3]);
ZJHOST_API void MGAP_write_avoidance(tag_t item, int value);
ZJHOST_API void MGAP_write_orientation(tag_t item, int first, int second);
// Engage/retract data: a further value per code (a slot's tag and type, or a data record).
ZJHOST_API void MGAP_write_engage_retract(tag_t item, tag_t tag, int type, int code);
// Engage/retract data record: an entity of type 123 whose application data
// "engret_data" holds the 12 ints and then the 12 reals.
ZJHOST_API tag_t ENGRET_write_data_record(const int ints[12], const double reals[12]);
ZJHOST_API void MGAP_write_global_face_tool_pos(tag_t item, int first, int second);
// The item's tolerances; false (and zeros) when it has none.
ZJHOST_API logical MGAP_read_tolerances(tag_t item, double* intol, double* outtol);

namespace zjhost::cam {
// The item's application data, one "<kind>(<values>)" per kind in the order first
// written, separated by blanks ("" when none).
ZJHOST_API std::string app_data_text(tag_t item);
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Boundary library: boundary rings of items, sampled for their orientation
// ---------------------------------------------------------------------------
struct BND_ring_s;
struct BND_member_app_s;
// A boundary ring made in a pool (freed with the pool).
ZJHOST_API BND_ring_s* BND_create(void* pool);
ZJHOST_API void BND_set_plane(BND_ring_s* ring, tag_t entity, int type, int plane_type, const double trim[2],
                              const double normal[3], const double point[3]);
// Appends an item; returns its number (from 1).
ZJHOST_API int BND_ITEM__append_to_end(BND_ring_s* ring, tag_t entity, const double* params, const double* mid,
                                       const double* dir);
// Member application data (kind 19) of item n, and its tolerances.
ZJHOST_API BND_member_app_s* BNDCreateInitMemberAppData(BND_ring_s* ring, int item, int kind);
ZJHOST_API void BNDPutMemberAppTolerances(BND_member_app_s* data, double intol, double outtol);
// Samples the ring along the vector; the callback gives each item's tolerances.
// True and the first sampled boundary's two orientation values on success.
using BND_tolerance_cb = void (*)(void* data, int item, double tolerances[2]);
ZJHOST_API logical BND_sample(BND_ring_s* ring, const double vector[3], int mode, BND_tolerance_cb callback,
                              void* data, int orientation[2]);

namespace zjhost::cam {
// The answer of the next BND_sample calls: success and the two orientation values
// (true, 1, -1 unless a test sets another).
ZJHOST_API void script_sample(bool ok, int first, int second);
// Items of the last ring sampled and the tolerances the callback gave for each.
ZJHOST_API int last_sampled_items();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Part merge: the CAM merge list (recorded)
// ---------------------------------------------------------------------------
ZJHOST_API void MERCAM__init_cam_list();
ZJHOST_API void MERCAM__buildup_cam_list(int type, tag_t entity);
ZJHOST_API void MERCAM__disconnect_path(tag_t path);
ZJHOST_API void MERCAM__fixup_cam(logical import_cam_objects);
ZJHOST_API void MERCAM__transform_cam_objects(const double* legacy_transform, const double* unit_factor);

// ---------------------------------------------------------------------------
// Boundary members on solid edges
// ---------------------------------------------------------------------------
// True for a member object that is an edge of a solid (entity of type 70, subtype 3):
// *curve is then a new temporary B-curve (type 9) in the work part with the edge's
// end data (e7009), which the caller disposes of. False and a null curve otherwise.
ZJHOST_API logical BNDMemberIsSolidBcurveEdge(tag_t object, tag_t* curve);
