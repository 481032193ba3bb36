// Storage refused to the CAM record steps, one allocation at a time over each step's run
// on the CAM parts of the fixtures: a refusal the step meets ends it with the storage
// error (a post command's structure, the post print titles, a grid item's surface
// data), or the step went through and wrote what the clean run wrote.
#include <gtest/gtest.h>

#include <vector>

#include "../refused_storage.h"
#include "varnel/cam_records.h"

namespace {

TEST(CamRecordsRefusedStorage, EveryRefusalTheStepsMeetEndsTheStepOrChangesNothing) {
  const std::vector<refused_storage::FixtureStep> steps = {
      {"cam-v18-post.json", "cam_convert_post_and_boundaries", &cam_convert_post_and_boundaries},
      {"cam-v20.json", "MCE_convert_post_commands", &MCE_convert_post_commands},
      {"cam-v20.json", "MCE_convert_pprint_attributes", &MCE_convert_pprint_attributes},
      {"cam-old-v20.json", "MCE_convert_post_commands", &MCE_convert_post_commands},
      {"cam-old-v20.json", "MCE_convert_pprint_attributes", &MCE_convert_pprint_attributes},
      {"cam-v31.json", "K150_cam_convert", &K150_cam_convert},
      {"cam-v32.json", "K150_cam_convert", &K150_cam_convert},
      {"cam-v33.json", "K150_cam_convert", &K150_cam_convert},
  };
  const refused_storage::Tally t = refused_storage::each_fixture_step(steps, refused_storage::fails_or_writes_the_same);
  EXPECT_GT(t.library, 0);
}

}  // namespace
