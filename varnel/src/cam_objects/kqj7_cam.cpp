// The QJ7.0 and QJ7.5 release steps of CAM data: their pre-release save-history test.
#include "cam_objects/cam_conversion.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJ7_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ 7", HistoryForm::B); }

}  // namespace varnel::cam
