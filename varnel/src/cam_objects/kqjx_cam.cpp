// The CAM release step prepared for the release after QJ7.5: its pre-release
// save-history test and the host's direct parameter mapping of every operation and
// every group of the setup tree. No caller runs it yet.
#include <unordered_set>

#include "cam_objects/cam_conversion.h"
#include "varnel/cam_objects.h"
#include "zjhost/part.h"

namespace varnel::cam {

// Whether a build of the release saved the part already.
bool KQJX_cam_saved_by_release(tag_t part) { return cam_saved_by_release(part, "QJ X", HistoryForm::B); }

namespace {

// Maps every group below `group`, each once and after all its members; operations
// are left out and not descended into.
void map_groups(Orv::Cam::ParamMap* map, Orv::PARAM* group, std::unordered_set<Orv::PARAM*>& seen) {
  HostArray<Orv::PARAM*> members;
  group->AskMembers(members.out(), members.count_out());
  for (int i = 0; i < members.count(); ++i) {
    Orv::PARAM* member = members[i];
    if (member == nullptr || Orv::OM::IsSubClass(member->GetClassId(), Orv::OPRClassId)) continue;
    if (!seen.insert(member).second) continue;  // a tree that comes back to a group
    map_groups(map, member, seen);
    map->DoDirectMapping(member);
  }
}

}  // namespace
}  // namespace varnel::cam

void KQJX_cam_convert() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  const bool saved = KQJX_cam_saved_by_release(part);
  (void)saved;  // the template's work is the same either way

  CamStepFrame frame(FrameOrder::UpdateThenMapping);
  Orv::Cam::ParamMap* map = frame.map();
  if (map == nullptr) return;  // nothing to map with

  tag_t data = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeOperationData, &data); data != NULL_TAG;
       cam_cycle_live_entities(part, kTypeOperationData, &data)) {
    int position = 1, status = 0;
    tag_t operation = NULL_TAG;
    et0148(&data, &position, &operation, &status);
    if (status != 0) continue;
    if (auto* object = dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(operation))) map->DoDirectMapping(object);
  }

  if (Orv::SETUP* setup = SETUP_ask_current_setup()) {
    std::unordered_set<Orv::PARAM*> seen{setup};
    map_groups(map, setup, seen);
  }
}
