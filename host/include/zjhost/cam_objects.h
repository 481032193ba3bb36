// CAM objects of the host: the object classes of the host's CAM libraries.
//
// Classes of the record era's CAM data (record type 125) that later releases load as
// objects: "Orv::DP_om" and its kin, each a record-manager entity class
// (parent "Orv::RM_entity").
#pragma once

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

}  // namespace Orv

// ---------------------------------------------------------------------------
// Part merge: the CAM merge list (recorded)
// ---------------------------------------------------------------------------
ZJHOST_API void MERCAM__init_cam_list();
ZJHOST_API void MERCAM__buildup_cam_list(int type, tag_t entity);
ZJHOST_API void MERCAM__disconnect_path(tag_t path);
ZJHOST_API void MERCAM__fixup_cam(logical import_cam_objects);
ZJHOST_API void MERCAM__transform_cam_objects(const double* legacy_transform, const double* unit_factor);
