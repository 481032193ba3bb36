// The CAM release step prepared for the next release: direct mapping of every
// operation and of every group of the setup tree, in its frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

struct Fixture {
  std::map<std::string, tag_t> tags;
  tag_t part = NULL_TAG;
};

// Program root: op1, op2 and group G1 holding op3; method root: M1 holding op1;
// geometry root: O1 holding O2 holding op2; machine root: tool T1. One more data
// entity is logged for deletion and one names no operation.
Fixture build(std::vector<std::string> history = {}) {
  PartBuilder b;
  b.workPart().history(std::move(history));
  CamPartBuilder cam(b.part());
  Fixture f;
  f.part = b.part();
  Orv::PARAM* program = cam.root(Orv::CAM_GROUP_PROGRAM);
  Orv::PARAM* method = cam.root(Orv::CAM_GROUP_METHOD);
  Orv::PARAM* geometry = cam.root(Orv::CAM_GROUP_GEOMETRY);
  Orv::PARAM* machine = cam.root(Orv::CAM_GROUP_MACHINE);
  Orv::PARAM* op1 = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, program);
  Orv::PARAM* op2 = cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId, program);
  Orv::PARAM* g1 = cam.group(Orv::NCTASKClassId, program);
  Orv::PARAM* op3 = cam.operation(Orv::OLDOPRClassId, Orv::OLDOPR_dataClassId, g1);
  Orv::PARAM* m1 = cam.group(Orv::MILL_mthdClassId, method);
  m1->Add(2, op1);
  Orv::PARAM* o1 = cam.group(Orv::MILL_orientClassId, geometry);
  Orv::PARAM* o2 = cam.group(Orv::MILL_areaClassId, o1);
  o2->Add(2, op2);
  Orv::PARAM* t1 = cam.object(Orv::CUTTERClassId, machine);
  Orv::PARAM* gone = cam.operation(Orv::OPRClassId, Orv::OPR_dataClassId);
  UPDATE_log_entity_to_delete(cam.data_of(gone));
  cam.object(Orv::OPR_dataClassId);  // no operation: status non-zero
  for (auto [name, o] : std::map<std::string, Orv::PARAM*>{{"program", program}, {"method", method},
                                                          {"geometry", geometry}, {"machine", machine},
                                                          {"op1", op1}, {"op2", op2}, {"op3", op3}, {"G1", g1},
                                                          {"M1", m1}, {"O1", o1}, {"O2", o2}, {"T1", t1}})
    f.tags[name] = o->GetTag();
  return f;
}

std::vector<std::string> mapped(const Fixture& f) {
  std::map<std::string, std::string> names;
  for (const auto& [name, t] : f.tags) names[std::to_string(t)] = name;
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("ParamMap::DoDirectMapping")) out.push_back(names[c.args.at(0)]);
  return out;
}

TEST(KqjxCamConvert, MapsOperationsThenEveryGroupAfterItsMembers) {
  Fixture f = build();
  zjhost::journal().clear();
  zjhost::journal().watch("PARAM_set_need_update");
  zjhost::journal().watch("ParamMap::SetAllowMapping");
  KQJX_cam_convert();
  EXPECT_EQ(mapped(f), (std::vector<std::string>{"op1", "op2", "op3", "G1", "program", "M1", "method", "O2", "O1",
                                                 "geometry", "T1", "machine"}));
  std::vector<std::string> modes;
  for (const auto& c : zjhost::journal().calls())
    if (c.name != "ParamMap::DoDirectMapping") modes.push_back(c.line());
  EXPECT_EQ(modes, (std::vector<std::string>{"PARAM_set_need_update(false)", "ParamMap::SetAllowMapping(false)",
                                             "PARAM_set_need_update(true)", "ParamMap::SetAllowMapping(true)"}));
}

TEST(KqjxCamConvert, WithoutACurrentSetupOnlyOperationsAreMapped) {
  Fixture f = build({"a", "QJ X"});  // a pre-release save changes nothing
  zjhost::cam::set_current_setup(f.part, nullptr);
  zjhost::journal().clear();
  KQJX_cam_convert();
  EXPECT_EQ(mapped(f), (std::vector<std::string>{"op1", "op2", "op3"}));
  EXPECT_TRUE(zjhost::cam::need_update());
}

// A host error at any host call of the step reaches the caller unchanged, with the
// modes restored, no pool and no history list left.
TEST(KqjxCamConvert, AHostErrorAtAnyCallLeavesTheModesRestored) {
  build({"a", "b"});
  zjhost::faults().count_calls(true);
  KQJX_cam_convert();
  std::map<std::string, int, std::less<>> counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  ASSERT_GT(counts.count("et0148"), 0u);
  ASSERT_GT(counts.count("PART_ask_info_of_nth_history"), 0u);
  counts.erase("SM_free");  // a host array given back records its failure and goes on
  for (const auto& [call, n] : counts) {
    for (int nth : {1, n}) {
      SCOPED_TRACE(call + " #" + std::to_string(nth));
      zjhost::testing::reset();
      build({"a", "b"});
      zjhost::faults().raise(call, 5150, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { KQJX_cam_convert(); }), 5150);
      zjhost::faults().clear();
      EXPECT_TRUE(zjhost::cam::need_update());
      EXPECT_TRUE(CAM_session_ask_ParamMap()->GetAllowMapping());
      EXPECT_EQ(zjhost::cmem_live_pools(), 0);
      EXPECT_EQ(zjhost::live_history_lists(), 0);
    }
  }
}

}  // namespace
