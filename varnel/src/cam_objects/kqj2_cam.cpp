// The QJ2 release step of CAM data (parts of version 39 and older) and the fix of parts
// an early QJ2 build saved (version 40).
#include <cstring>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace varnel::cam {
namespace {

constexpr const char* kGeneratedOn = "GENERATED ON";
constexpr const char* kEarlyQj2Builds[] = {"Velkor QJ 2.0.0", "Velkor QJ 2.0.1", "Velkor QJ 2.0.2",
                                           "Velkor QJ 2.0.3"};

bool begins_with(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

}  // namespace

bool KQJ2_cam_generated_by_early_qj2(tag_t operation) {
  const int count = ES_find_attribute_count(operation, ES_ATT_STRING);
  for (int seq = 1; seq <= count; ++seq) {
    std::string title;
    {
      KqjText t(ES_read_attribute_title(operation, ES_ATT_STRING, seq));
      title = kqj_locale_text(t.get());
    }
    if (title != kGeneratedOn) continue;
    TEXT_t raw = nullptr;
    ES_read_attribute_value(operation, ES_ATT_STRING, seq, &raw);
    KqjText v(raw);
    const std::string value = kqj_locale_text(v.get());
    for (const char* build : kEarlyQj2Builds)
      if (begins_with(value, build)) return true;
  }
  return false;
}

}  // namespace varnel::cam

void KQJ2_cam_fix_generated_params() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  CamStepFrame frame(FrameOrder::MappingThenUpdate);
  kqj_for_each_operation(part, [](tag_t, Orv::PARAM* operation) {
    if (operation == nullptr) return;
    const int code = operation->AskTypeCode();
    if (code != 110 && code != 260) return;
    if (operation->AskInt(300) != 4 || operation->AskState(278) == Orv::PARAM_STATE_NONE || operation->AskInt(278) != 0)
      return;
    if (KQJ2_cam_generated_by_early_qj2(operation->ask_tag())) operation->SetInt(278, 3);
  });
}
