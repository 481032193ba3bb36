// CAM objects of the host stand-in.
#include "zjhost/cam_objects.h"

namespace Orv {
// Registers the drive-pattern classes, each directly under Orv::RM_entity, and takes the calls of
// the CAM part merge. The merge functions only hand their name and arguments to enter_j; they
// build no list and change no CAM object.
OM::ClassId DP_omClassId = zjhost::register_host_class("Orv::DP_om", "Orv::RM_entity");
OM::ClassId DPPT_omClassId = zjhost::register_host_class("Orv::DPPT_om", "Orv::RM_entity");
OM::ClassId DPCV_omClassId = zjhost::register_host_class("Orv::DPCV_om", "Orv::RM_entity");
OM::ClassId DPSA_omClassId = zjhost::register_host_class("Orv::DPSA_om", "Orv::RM_entity");
OM::ClassId DPBD_omClassId = zjhost::register_host_class("Orv::DPBD_om", "Orv::RM_entity");
OM::ClassId DPRC_omClassId = zjhost::register_host_class("Orv::DPRC_om", "Orv::RM_entity");
OM::ClassId DPSP_omClassId = zjhost::register_host_class("Orv::DPSP_om", "Orv::RM_entity");
OM::ClassId DPUD_omClassId = zjhost::register_host_class("Orv::DPUD_om", "Orv::RM_entity");
}  // namespace Orv

// ---------------------------------------------------------------------------
// Part merge: the CAM merge list (recorded)
// ---------------------------------------------------------------------------
#include "zjhost/system.h"

// No list exists here to be emptied, so the order of the merge calls has no effect on this code.
void MERCAM__init_cam_list() { zjhost::enter_j("MERCAM__init_cam_list"); }
void MERCAM__buildup_cam_list(int type, tag_t entity) { zjhost::enter_j("MERCAM__buildup_cam_list", type, entity); }
void MERCAM__disconnect_path(tag_t path) { zjhost::enter_j("MERCAM__disconnect_path", path); }
// The cast turns a logical into a plain bool before it is passed on.
void MERCAM__fixup_cam(logical import_cam_objects) {
  zjhost::enter_j("MERCAM__fixup_cam", static_cast<bool>(import_cam_objects));
}
// Both pointers are handed on as they are; the matrix and factor are not read or applied here.
void MERCAM__transform_cam_objects(const double* legacy_transform, const double* unit_factor) {
  zjhost::enter_j("MERCAM__transform_cam_objects", legacy_transform, unit_factor);
}
