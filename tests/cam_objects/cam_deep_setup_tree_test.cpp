// A setup tree whose groups nest far deeper than a call stack could follow: the QJ6,
// QJ7.0 and QJ7.5 steps walk it to the bottom, in reasonable time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "item_lists.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"

namespace {

constexpr int kDepth = 100000;

struct DeepTree : cam_test::StepPart {
  DeepTree() : StepPart(45) {}
  // A chain of `depth` groups of the root's class below the root; gives the last.
  Orv::PARAM* chain(Orv::PARAM* root, int depth) {
    Orv::PARAM* group = root;
    for (int i = 0; i < depth; ++i) group = cam->group(root->GetClassId(), group);
    return group;
  }
};

TEST_F(DeepTree, AChainOfAHundredThousandGroupsIsWalkedToTheBottom) {
  Orv::PARAM* bottom = chain(program, kDepth);
  Orv::PARAM* op = cam->operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, bottom);
  // A turning tool whose orientation only the orientation group at the bottom of the
  // geometry chain has.
  Orv::PARAM* geometry = chain(cam->root(Orv::CAM_GROUP_GEOMETRY), kDepth);
  Orv::PARAM* orient = cam->group(Orv::TURN_orientClassId, geometry);
  const std::vector<double> frame = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  cam->value(orient, 68, {Orv::ParamKind::RealList, 0, frame, {}, {}, ""});
  Orv::PARAM* tool = cam->object(Orv::CUTTERClassId, cam->root(Orv::CAM_GROUP_MACHINE), 3);
  cam->value(tool, 1050, {Orv::ParamKind::RealList, 0, {frame.begin() + 3, frame.end()}, {}, {}, ""});
  pb->build();
  zjhost::journal().clear();
  zjhost::journal().watch("PARAM::Refresh");

  const auto start = std::chrono::steady_clock::now();
  KQJ6_cam_convert();
  KQJ70_cam_convert();
  KQJ7_cam_convert();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

  // The operation at the bottom was reached by the walks of the QJ7.5 step; the tool
  // found the group at the bottom of the other chain.
  int refreshed = 0;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Refresh"))
    refreshed += c.args.at(0) == std::to_string(op->GetTag());
  EXPECT_GE(refreshed, 1);
  EXPECT_EQ(static_cast<Orv::CUTTER*>(tool)->GetTurnOrientGroup(), orient);
  // The host's operation list of the program tree holds it too.
  CARR_array_t operations = CARR_create_array(static_cast<int>(sizeof(Orv::PARAM*)), 4, 4);
  OPR_build_operation_array(program, operations);
  ASSERT_EQ(CARR_ask_length(operations), 1);
  EXPECT_EQ(*static_cast<Orv::PARAM**>(CARR_ask_element(operations, 0)), op);
  CARR_free_array(operations);
  // And the setup's own operation list.
  Orv::PARAM** listed = nullptr;
  int count = 0;
  cam->setup()->AskOperationList(&listed, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(listed[0], op);
  SM_free(listed);
}

// A group that holds itself, or is reached twice, gives its operations once.
TEST_F(DeepTree, TheOperationListReadsEachGroupOnce) {
  Orv::PARAM* group = cam->group(program->GetClassId(), program);
  Orv::PARAM* op = cam->operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  group->members_.push_back(group->GetTag());
  program->members_.push_back(group->GetTag());
  pb->build();
  Orv::PARAM** listed = nullptr;
  int count = 0;
  cam->setup()->AskOperationList(&listed, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(listed[0], op);
  SM_free(listed);
}

}  // namespace
