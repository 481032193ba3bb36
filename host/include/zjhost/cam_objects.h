// CAM objects of the host: the object classes of the host's CAM libraries.
//
// CAM geometry items ("Orv::CAMGM_item") and lists ("Orv::CAMGM_list") are entities of
// type 111 (parent "Orv::RM_entity").
//
// Drive-pattern objects are record-manager entities of type 125 whose subtype their
// class gives: "Orv::DP_om" (50, parent "Orv::RM_entity") and its subclasses
// "Orv::DPPT_om" 10, "Orv::DPCV_om" 20, "Orv::DPSA_om" 30, "Orv::DPBD_om" 40,
// "Orv::DPRC_om" 60, "Orv::DPSP_om" 70 and "Orv::DPUD_om" 80; the drive methods
// "Orv::DPM" (100, parent "Orv::PARAM") and its subclasses "Orv::DPMAM" 110 ..
// "Orv::DPMCM" 200 are parameter objects, entities of type 125 of those subtypes.
//
// The family's other services are declared in the cam_objects_*.h headers this one
// includes; include this header rather than those.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zjhost/cam_records.h"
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
// The cut direction of an item (0 or 1).
ZJHOST_API void MGAP_write_cut_dir(tag_t item, int direction);
// Machine-control-event links of a holder: each call appends the event, its three ints
// and its real (app data "mce_links": five values per event).
ZJHOST_API void MGAP_write_mce_links(tag_t holder, tag_t event, const int values[3], double real);
// The MCE003 data of an event: its index and value (app data "mce003").
ZJHOST_API void MCE_write_mce003(tag_t event, int index, int value);
// The item's tolerances; false (and zeros) when it has none.
ZJHOST_API logical MGAP_read_tolerances(tag_t item, double* intol, double* outtol);

namespace zjhost::cam {
// The item's application data, one "<kind>(<values>)" per kind in the order first
// written, separated by blanks ("" when none).
ZJHOST_API std::string app_data_text(tag_t item);
// One kind of an item's application data and its values (a tag kept as a number).
struct AppDatum {
  std::string kind;
  std::vector<double> values;
};
// The item's application data in the order first written (an engage or retract link,
// "engret<code>_<type>", once per write), and its replacement (the text form's reader).
ZJHOST_API std::vector<AppDatum> app_data(tag_t item);
ZJHOST_API void set_app_data(tag_t item, std::vector<AppDatum> data);
// Whether the kind is one the MGAP services write with that many values.
ZJHOST_API bool app_datum_fits(const std::string& kind, std::size_t count);
// Whether value `index` of a datum of the kind is a tag: the link of an engage or
// retract kind, the event (every fifth value from the first) of "mce_links".
ZJHOST_API bool app_value_is_tag(const std::string& kind, std::size_t index);
}  // namespace zjhost::cam

#include "zjhost/cam_objects_boundary.h"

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

#include "zjhost/cam_objects_model.h"

// ---------------------------------------------------------------------------
// Non-cutting moves (NCM): the in-memory NCM behind a host handle, its transfer cases,
// engage/retract slots, FROM and GOHOME point holders and cutter-location items
// ---------------------------------------------------------------------------
// See host/src/cam_objects/README.md, "Non-cutting moves". Every setter records its call, as text, on the
// move list, slot or item it sets; zjhost::cam::ncm_text lists them.
struct HAND_s;
struct NCM_trnsfr_s;
struct NCM_moves_s;
struct NCM_engret_s;
struct CLGEOM_item_s;
// A feed of a move: its kind, value and unit kind.
struct NCM_feed_s {
  int kind;
  double value;
  int unit;
};
// The gouge check of a move (0 none, 10, 20) and its two gouge values.
struct NCM_gouge_s {
  int check;
  double values[2];
};
// A new NCM (six transfer cases 10..60, none its own master; engage/retract slots
// 2120..2150 and 2220..2250 unset; empty FROM and GOHOME holders). The pool is the host's
// (none: the process heap). Null when storage fails.
ZJHOST_API HAND_s* NCM_create_in_pool(void* pool);
// The process-wide NCM reference (null when none).
ZJHOST_API void NCM_save_reference(HAND_s* ncm);
ZJHOST_API HAND_s* NCM_get_reference();
// Frees an NCM; HAND_delete_handle frees the handle and what it holds (the same for an
// NCM). Neither touches the reference.
ZJHOST_API void NCM_delete(HAND_s* ncm);
ZJHOST_API void HAND_delete_handle(HAND_s* handle);
// Reads the NCM entity into the NCM: 1 on success, 0 for a tag that is no NCM entity
// (type 120) or an injected status.
ZJHOST_API int NCM_read_ncm(HAND_s* ncm, tag_t entity);
// Writes the NCM as a new NCM entity (type 120, subtype 10) of the work part: its tag,
// 0 on an injected status.
ZJHOST_API tag_t NCM_write_ncm(HAND_s* ncm);
// Deletes an NCM entity now (nothing for one already gone).
ZJHOST_API void ncm_ftn_remove(const tag_t* entity);
// Transfer case 10, 20 .. 60 (null for another number), its master flag, its approach and
// departure move lists.
ZJHOST_API NCM_trnsfr_s* NCM_ask_trnsfr(HAND_s* ncm, int number);
ZJHOST_API logical NCM_ask_trnsfr_master(const NCM_trnsfr_s* trnsfr);
ZJHOST_API void NCM_set_trnsfr_master(NCM_trnsfr_s* trnsfr, logical master);
ZJHOST_API void NCM_set_trnsfr_inherit(NCM_trnsfr_s* trnsfr, const NCM_trnsfr_s* from);
ZJHOST_API NCM_moves_s* NCM_ask_approach(NCM_trnsfr_s* trnsfr);
ZJHOST_API NCM_moves_s* NCM_ask_departure(NCM_trnsfr_s* trnsfr);
// A move list holds nodes; a new list has one node of kind 20 (a traverse waiting for
// its move). Setting a move gives the last node kind 30 (geometry) or 40 (manual);
// NCM_insert_traverse appends a new kind-20 node.
ZJHOST_API int NCM_ask_node_kind(const NCM_moves_s* moves);
ZJHOST_API logical NCM_moves_hold_move(const NCM_moves_s* moves);
ZJHOST_API void NCM_insert_traverse(NCM_moves_s* moves);
ZJHOST_API void NCM_set_end_traverse_move(NCM_moves_s* moves, int a, int b, const double* vector, int c, int d, int e,
                                          const NCM_gouge_s* gouge);
ZJHOST_API void NCM_set_trnsfr_move_clgeom(NCM_moves_s* moves, CLGEOM_item_s* item, int a, int direction,
                                           const double* vector, int b, const NCM_feed_s* feed, int c, int d, int e,
                                           const NCM_gouge_s* gouge);
ZJHOST_API void NCM_set_trnsfr_move_manual(NCM_moves_s* moves, int a, int direction, const double* vector,
                                           double distance, int b, const NCM_feed_s* feed, int c, int d, int e,
                                           const NCM_gouge_s* gouge);
// Engage/retract slot (2120..2150, 2220..2250; null for another number) and its settings.
ZJHOST_API NCM_engret_s* NCM_ask_engret(HAND_s* ncm, int slot);
ZJHOST_API void ENGRET_set_manual(NCM_engret_s* slot, int a, int b, int c, int d, double distance, int kind,
                                  const double* angles, const double* direction, const NCM_gouge_s* gouge);
ZJHOST_API void ENGRET_set_clgeom(NCM_engret_s* slot, CLGEOM_item_s* item, int a, int b, int c, int d, int kind,
                                  const double* angles, const double* direction, const NCM_gouge_s* gouge);
ZJHOST_API void ENGRET_set_none(NCM_engret_s* slot);
ZJHOST_API void ENGRET_set_inherit(NCM_engret_s* slot, const NCM_engret_s* from);
// The FROM and GOHOME point holders, their status, flag and tool axis.
ZJHOST_API CLGEOM_item_s* NCM_ask_from_point(HAND_s* ncm);
ZJHOST_API CLGEOM_item_s* NCM_ask_gohome_point(HAND_s* ncm);
ZJHOST_API void NCM_set_point_data(CLGEOM_item_s* holder, int status, logical flag, int axis_status,
                                   const double axis[3]);
// A new cutter-location item of the NCM (kind 1 point, 2 plane) and its data.
ZJHOST_API CLGEOM_item_s* CLGEOM_create_item(HAND_s* ncm, int kind);
ZJHOST_API void CLGEOM_set_point_data(CLGEOM_item_s* item, const double point[3]);
ZJHOST_API void CLGEOM_set_plane_data(CLGEOM_item_s* item, const double point[3], const double normal[3]);

namespace zjhost::cam {
// The NCM as text: one line per transfer case, slot, holder and item that is set.
ZJHOST_API std::string ncm_text(const HAND_s* ncm);
// The text of the NCM an NCM entity holds ("" for another entity).
ZJHOST_API std::string ncm_entity_text(tag_t entity);
// NCMs alive (made and not yet deleted).
ZJHOST_API int ncm_live();
}  // namespace zjhost::cam

// ---------------------------------------------------------------------------
// Machining tasks: the current task of the session and the CAM revision of a task
// ---------------------------------------------------------------------------
// See host/src/cam_objects/README.md, "Machining tasks".
struct TASK_s;
namespace Orv::TASK_om {
// The CAM revision of a task entity (an int; 0 while unset).
extern ZJHOST_API OM::AttributeId cam_revisionAttId;
}  // namespace Orv::TASK_om
ZJHOST_API logical TASK_current_task_exists();
// The current task (null when none).
ZJHOST_API TASK_s* TASK_ask_current_task();
// Makes the task current (null: none).
ZJHOST_API void TASK_set_current_task(TASK_s* task);
// A task of the work part built on its task entity (the first of type 121; a new one when
// it has none), made the current task. The pool is the host's. Null when storage fails
// or without a work part; a queued answer 0 ("TASK_create") builds it without making it
// current.
ZJHOST_API TASK_s* TASK_create(void* pool);
// The task's entity (0 for none).
ZJHOST_API tag_t TASK_ask_entity(const TASK_s* task);
// Frees the task object (its entity stays); a current task stops being current.
ZJHOST_API void TASK_release(TASK_s* task);
namespace zjhost::cam {
// Task objects alive (created and not yet released).
ZJHOST_API int task_live();
// Builds a task object on a task entity without making it current (tests).
ZJHOST_API TASK_s* task_of_entity(tag_t entity);
}  // namespace zjhost::cam

#include "zjhost/cam_objects_qj2_qj5.h"
#include "zjhost/cam_objects_qj4_qj7.h"
