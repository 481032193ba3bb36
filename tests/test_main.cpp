// Every test starts from a clean host: all process-wide state reset, strict mode on.
#include <gtest/gtest.h>

#include "zjhost/testing/reset.h"

namespace {
class ResetHost : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    zjhost::testing::reset();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetHost);
  return RUN_ALL_TESTS();
}
