// CAM conversion of object-era data: the V16 in-path converters that the host calls
// back (directly or through Orv::Part::ConversionRoot) while it builds CAM objects
// from old records, and the release steps V16 to QJ7.5 that the version ladder
// runs. Every one is an export of the library; each works on the host's current
// work part, has no version test of its own and lets host exceptions pass.
#pragma once

#include "varnel/export.h"

namespace Orv {
class NCTASK;
class OPR;
class OPR_data;
class PMOP_pm_data;
class PMOP_cv_data;
class OLDOPR_data;
class SCOPR_data;
}  // namespace Orv

// In-path converters: the new host CAM object and the tag of the old entity it is
// built from. The task converter does nothing.
VARNEL_EXPORT void K160_cam_convert_task(Orv::NCTASK* task, unsigned old_task);
VARNEL_EXPORT void K160_cam_convert_opr(Orv::OPR* opr, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_opr_data(Orv::OPR_data* data, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_pmop_pm_data(Orv::PMOP_pm_data* data, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_pmop_cv_data(Orv::PMOP_cv_data* data, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_ptpop_data(Orv::OLDOPR_data* data, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_gssm_data(Orv::OLDOPR_data* data, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_zzs_data(Orv::OLDOPR_data* data, unsigned old_operation);
VARNEL_EXPORT void K160_cam_convert_scopr(Orv::SCOPR_data* data, unsigned old_operation);
// The QJ5 conversion of one surface-contour or planar-mill operation, run again on the
// host's request (its non-cutting-move sets rebuilt).
VARNEL_EXPORT void KQJ5_cam_reconvert_opr(Orv::OPR* opr);
// The drive-curve geometry list of one surface-contour operation with a curve drive,
// rebuilt as sections on the host's request.
VARNEL_EXPORT void KQJ6_cam_convert_dpmcv_geometry_list(Orv::OPR* opr);

// Release steps, no arguments.
extern "C" {
VARNEL_EXPORT void K160_cam_convert();
VARNEL_EXPORT void K170_cam_convert();
VARNEL_EXPORT void K180_cam_convert();
VARNEL_EXPORT void K190_cam_convert();
VARNEL_EXPORT void KQJ2_cam_convert();
VARNEL_EXPORT void KQJ2_cam_fix_generated_params();
VARNEL_EXPORT void KQJ3_cam_convert();
VARNEL_EXPORT void KQJ4_cam_convert();
VARNEL_EXPORT void KQJ4_cam_vap_convert();
VARNEL_EXPORT void KQJ5_cam_convert();
VARNEL_EXPORT void KQJ6_cam_convert();
VARNEL_EXPORT void KQJ70_cam_convert();
VARNEL_EXPORT void KQJ7_cam_convert();
// The step prepared for the release after QJ7.5 (no caller runs it yet).
VARNEL_EXPORT void KQJX_cam_convert();
}
