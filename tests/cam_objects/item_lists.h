// Dialog item lists of CAM objects as the tests compare them, the values written to an
// index, and a work part of a version with its program root for the release steps.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace cam_test {

// The codes of the entity's dialog item list, in order (none without a list).
inline std::vector<int> codes_of(tag_t entity) {
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &count, &items);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(items[i].code);
  SM_free(items);
  return out;
}

// A list of the codes with empty texts, as the builder takes it.
inline std::vector<std::pair<int, std::string>> list_of(const std::vector<int>& codes) {
  std::vector<std::pair<int, std::string>> out;
  for (int c : codes) out.emplace_back(c, "");
  return out;
}

// The parameter writes to the object, in order, as "index=value" (texts unquoted).
inline std::vector<std::string> param_sets(const Orv::OM::Object* object) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object->GetTag())) {
      std::string v = c.args.at(3);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(c.args.at(1) + "=" + v);
    }
  return out;
}

// The values written to one index of an object, in order (texts without quotes).
inline std::vector<std::string> writes_of(const Orv::PARAM* object, int index) {
  const std::string prefix = std::to_string(index) + "=";
  std::vector<std::string> out;
  for (const std::string& set : param_sets(object))
    if (set.compare(0, prefix.size(), prefix) == 0) out.push_back(set.substr(prefix.size()));
  return out;
}

inline Orv::ParamValue tag_value(tag_t t) { return Orv::ParamValue{Orv::ParamKind::Tag, 0, {}, {}, {t}, {}}; }

// A step run with a host error armed at the service: the error reaches the caller, and
// need-update is on, the mapping flag and the update-log lock are off as they were set,
// no pool or array is live and the storage is as before.
inline void expect_error_passes(void (*step)(), const char* service) {
  UPDATE_set_lock_state(false);
  CAM_session_ask_ParamMap()->SetAllowMapping(false);
  const std::size_t blocks = zjhost::live_blocks();
  zjhost::faults().raise(service, 4711);
  try {
    step();
    ADD_FAILURE() << "the error did not pass";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
  }
  zjhost::faults().clear();
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
  EXPECT_FALSE(UPDATE_ask_lock_state());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
  EXPECT_EQ(zjhost::carr_live_arrays(), 0);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

// A work part of the version with a CAM setup; restart() begins again after the host
// and the process caches forgot everything.
struct StepPart : ::testing::Test {
  explicit StepPart(int version) : version_(version) {}
  std::unique_ptr<zjhost::testing::PartBuilder> pb;
  std::unique_ptr<zjhost::testing::CamPartBuilder> cam;
  Orv::PARAM* program = nullptr;
  void SetUp() override { start({}); }
  void start(const std::vector<std::string>& history) {
    pb = std::make_unique<zjhost::testing::PartBuilder>();
    pb->workPart().version(version_);
    if (!history.empty()) pb->history(history);
    cam = std::make_unique<zjhost::testing::CamPartBuilder>(pb->part());
    program = cam->root(Orv::CAM_GROUP_PROGRAM);
  }
  void restart(const std::vector<std::string>& history = {}) {
    cam.reset();
    pb.reset();
    zjhost::testing::reset();
    varnel::reset_process_caches();
    start(history);
  }
  Orv::PARAM* op(Orv::OM::ClassId cls, Orv::OM::ClassId data = Orv::OPR_dataClassId) {
    return cam->operation(cls, data, program);
  }

 private:
  int version_;
};

// Groups of the class that share their members level by level under `parent`: two groups
// a level, each listing both groups of the next, `depth` levels, and `operation` in both
// groups of the last, so that 2^depth paths lead down. Gives the groups.
inline std::vector<Orv::PARAM*> shared_levels(zjhost::testing::CamPartBuilder& cam, Orv::OM::ClassId cls,
                                              Orv::PARAM* parent, int depth, Orv::PARAM* operation) {
  std::vector<Orv::PARAM*> all;
  std::vector<Orv::PARAM*> level = {cam.group(cls, parent), cam.group(cls, parent)};
  for (int l = 1; l <= depth; ++l) {
    all.insert(all.end(), level.begin(), level.end());
    if (l == depth) break;
    const std::vector<Orv::PARAM*> next = {cam.object(cls), cam.object(cls)};
    for (Orv::PARAM* g : level)
      for (Orv::PARAM* n : next) g->members_.push_back(n->GetTag());
    level = next;
  }
  for (Orv::PARAM* g : level) g->members_.push_back(operation->GetTag());
  return all;
}

}  // namespace cam_test
