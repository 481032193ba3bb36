// CAM objects of the host stand-in.
#include "zjhost/cam_objects.h"

namespace Orv {
OM::ClassId DP_omClassId = zjhost::register_host_class("Orv::DP_om", "Orv::RM_entity");
OM::ClassId DPPT_omClassId = zjhost::register_host_class("Orv::DPPT_om", "Orv::RM_entity");
OM::ClassId DPCV_omClassId = zjhost::register_host_class("Orv::DPCV_om", "Orv::RM_entity");
OM::ClassId DPSA_omClassId = zjhost::register_host_class("Orv::DPSA_om", "Orv::RM_entity");
OM::ClassId DPBD_omClassId = zjhost::register_host_class("Orv::DPBD_om", "Orv::RM_entity");
OM::ClassId DPRC_omClassId = zjhost::register_host_class("Orv::DPRC_om", "Orv::RM_entity");
OM::ClassId DPSP_omClassId = zjhost::register_host_class("Orv::DPSP_om", "Orv::RM_entity");
OM::ClassId DPUD_omClassId = zjhost::register_host_class("Orv::DPUD_om", "Orv::RM_entity");
}  // namespace Orv
