// CAM objects of the host: the object classes of the host's CAM libraries.
//
// Classes of the record era's CAM data (record type 125) that later releases load as
// objects: "Orv::DP_om" and its kin, each a record-manager entity class
// (parent "Orv::RM_entity").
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

}  // namespace Orv

// ---------------------------------------------------------------------------
// Application data of CAM geometry items, boundaries and members
// ---------------------------------------------------------------------------
// Each writer keeps one value of its kind per item (a later write replaces it).
ZJHOST_API void MGAP_write_tolerances(tag_t item, double intol, double outtol);
ZJHOST_API void MGAP_write_stock(tag_t item, double stock);
ZJHOST_API void MGAP_write_feedrate(tag_t item, int index, double value);
ZJHOST_API void MGAP_write_tool_position(tag_t item, int position);
// The item's tolerances; false (and zeros) when it has none.
ZJHOST_API logical MGAP_read_tolerances(tag_t item, double* intol, double* outtol);

namespace zjhost::cam {
// The item's application data, one "<kind>(<values>)" per kind in the order first
// written, separated by blanks ("" when none).
ZJHOST_API std::string app_data_text(tag_t item);
}  // namespace zjhost::cam
