// The QJ4 release step of CAM data: its pre-release save-history test.
#include "cam_objects/cam_conversion.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJ4_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 4", HistoryForm::A); }

}  // namespace varnel::cam
