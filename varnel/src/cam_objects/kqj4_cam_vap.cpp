// The fix of parts saved by the second QJ4 pre-release (version 43): surface-contour
// operations driven by method code 120 get the new numbers of two dialog items.
#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/part.h"

namespace varnel::cam {
namespace {
constexpr int kSurfaceContour = 211;
constexpr int kDriveMethodCode = 291;
constexpr int kDriveCode = 120;
}  // namespace

void KQJ4_cam_vap_remap_items(tag_t data) {
  if (data == NULL_TAG || !kqj_is_a(CSO_ask_object_of_tag(data), Orv::PARAMClassId)) return;
  KqjPool pool("V18->V19 UI Part Conversion");
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(data, pool.get(), &count, &items);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    if (items[i].code == 129) {
      items[i].code = 4199;
      changed = true;
    } else if (items[i].code == 130) {
      items[i].code = 4200;
      changed = true;
    }
  }
  if (changed) cam_write_dialog_custom_data(data, count, items);
}

}  // namespace varnel::cam

void KQJ4_cam_vap_convert() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  CamStepFrame frame(FrameOrder::MappingOnly);
  kqj_for_each_operation(part, [](tag_t data, Orv::PARAM* operation) {
    if (operation == nullptr || operation->AskTypeCode() != kSurfaceContour) return;
    if (operation->AskInt(kDriveMethodCode) != kDriveCode) return;
    KQJ4_cam_vap_remap_items(data);
  });
}
