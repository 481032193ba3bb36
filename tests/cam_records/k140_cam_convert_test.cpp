// V14 CAM conversion: task revision, rough-to-depth operations, wire-EDM blocks, and the
// current task put back on every exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_records/k130.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// The revision decides whether the conversion runs: 0 is what an unconverted task shows here, and
// a task at 1400 is passed over.
int revision(tag_t task) { return OM_ask_int(TAG_ask_pointer_of_tag(task), Orv::TASK_om::cam_revisionAttId); }

TEST(K140, ToolsAloneStillRaiseTheTaskRevisionAndAPartWithoutCamDataIsLeft) {
  PartBuilder b;
  b.workPart();
  b.entity(121).as("task");
  b.entity(109, 1).as("tool");
  b.build();
  K140_cam_convert();
  EXPECT_EQ(revision(b.tag("task")), 1400);
  // No task may stay held after the conversion.
  EXPECT_EQ(zjhost::cam::task_live(), 0);

  // This part has a task but no tool, set or operation, so its revision must remain 0.
  PartBuilder empty;
  empty.workPart();
  empty.entity(121).as("task");
  empty.build();
  K140_cam_convert();
  EXPECT_EQ(revision(empty.tag("task")), 0);
}

TEST(K140, RoughToDepthOperationsAreConvertedInTurnEvenWhenRemoved) {
  PartBuilder b;
  b.workPart();
  b.entity(121).as("task");
  b.entity(100, 250).as("r1");
  b.entity(100, 250).as("r2");
  b.entity(100, 110).as("bad");  // no header
  b.build();
  for (const char* op : {"r1", "r2"}) zjhost::cam::add_operation_header(b.tag(op), 250);
  // One answer is queued for each rough-to-depth operation. With -1 both operations are gone
  // afterwards, so the walk has to reach r2 although r1 was removed on the way.
  zjhost::answers().push_int("gmi190", -1);
  zjhost::answers().push_int("gmi190", -1);
  TASK_s* previous = zjhost::cam::task_of_entity(b.tag("task"));
  // A current task is set beforehand so that the end of the test can tell whether the conversion
  // put it back.
  TASK_set_current_task(previous);
  zjhost::journal().clear();

  K140_cam_convert();

  EXPECT_EQ(zjhost::journal().count("gmi190"), 2u);
  EXPECT_FALSE(RM_is_rm_entity(b.tag("r1")));
  EXPECT_FALSE(RM_is_rm_entity(b.tag("r2")));
  EXPECT_EQ(zjhost::cam::conversion_attributes(b.tag("task")), (std::vector<int>{1000}));
  EXPECT_NE(zjhost::system_log().find("Corrupted operation entity"), std::string::npos);
  EXPECT_EQ(TASK_ask_current_task(), previous);
  // The test got this task from task_of_entity and gives it back itself.
  TASK_release(previous);

  // Revision 1400 already: nothing runs.
  zjhost::journal().clear();
  K140_cam_convert();
  EXPECT_EQ(zjhost::journal().count("gmi190"), 0u);
}

TEST(K140, WithoutCurrentTaskTheConversionIsNoted) {
  PartBuilder b;
  b.workPart();
  b.entity(100, 250).as("r1");
  b.build();
  zjhost::cam::add_operation_header(b.tag("r1"), 250);
  // The queued 0 leaves the conversion without a task. It logs that and still goes on to the
  // operation, hence the one gmi190 call.
  zjhost::answers().push_int("TASK_create", 0);
  K140_cam_convert();
  EXPECT_NE(zjhost::system_log().find("Task does not exist, Rough to Depth deletion may not work."),
            std::string::npos);
  EXPECT_EQ(zjhost::journal().count("gmi190"), 1u);
}

TEST(K140, WireEdmBlockByMode) {
  struct Case {
    int mode;
    std::vector<int> want;  // elements 8, 9, 10, 20
  };
  // All integers start at 7 except the mode and element 8, so a 7 here means untouched. Mode 0
  // clears 9 and 10, mode 1 sets 9 to 4 and clears 20, mode 3 sets 9 to 4 and clears 10 and 20,
  // and mode 2 changes none of the four.
  const Case cases[] = {{0, {5, 0, 0, 7}}, {1, {5, 4, 7, 0}}, {3, {5, 4, 0, 0}}, {2, {5, 7, 7, 7}}};
  PartBuilder b;
  b.workPart();
  int i = 0;
  for (const Case& c : cases) {
    (void)c;
    b.entity(107, 700).as("ps" + std::to_string(i));
    b.entity(100, 700).as("op" + std::to_string(i++));
  }
  b.build();
  i = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(i++);
    zjhost::cam::link_parameter_set(b.tag("op" + k), b.tag("ps" + k));
    zjhost::cam::add_operation_header(b.tag("op" + k), 700);
    std::vector<int> ints(40, 7);
    ints[1] = c.mode;
    ints[8] = 5;
    zjhost::cam::set_old_block(b.tag("ps" + k), 1230, ints, {});
  }
  K140_cam_convert();
  i = 0;
  for (const Case& c : cases) {
    tag_t p = b.tag("ps" + std::to_string(i++));
    int ints[kOldBlockInts], error = 1;
    double reals[kOldBlockReals];
    et0741(&p, ints, reals, &error);
    EXPECT_EQ((std::vector<int>{ints[8], ints[9], ints[10], ints[20]}), c.want) << c.mode;
  }
}

TEST(K140, AFailingHostCallPutsTheTaskBackAndReachesTheCaller) {
  // Two different host calls fail in turn, so the task has to be put back whichever of them ends
  // the conversion.
  for (const char* call : {"gmi190", "et0711"}) {
    SCOPED_TRACE(call);
    // Without a reset the fault and the part of the first round would carry over into the second.
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(121).as("task");
    b.entity(107, 700).as("ps");
    b.entity(100, 700).as("wedm");
    b.entity(100, 250).as("rough");
    b.build();
    zjhost::cam::link_parameter_set(b.tag("wedm"), b.tag("ps"));
    zjhost::cam::add_operation_header(b.tag("wedm"), 700);
    zjhost::cam::add_operation_header(b.tag("rough"), 250);
    // The second integer is the mode. Mode 1 is one whose block changes in the test above, so
    // there is work to do on this set.
    zjhost::cam::set_old_block(b.tag("ps"), 1230, {1, 1}, {});
    TASK_s* previous = zjhost::cam::task_of_entity(b.tag("task"));
    TASK_set_current_task(previous);
    zjhost::faults().raise(call, 4711);
    EXPECT_THROW(K140_cam_convert(), Orv::Error::Exception);
    EXPECT_EQ(TASK_ask_current_task(), previous);
    // The one task left is the test's own, still held through previous; a higher count would mean
    // that the conversion kept one when the error passed through.
    EXPECT_EQ(zjhost::cam::task_live(), 1);
    TASK_release(previous);
  }
}

}  // namespace
