// The library's helpers restore the host's state on every path, exceptions included.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <new>
#include <string>
#include <cmath>
#include <limits>

#include "support/clean_up_check.h"
#include "support/support.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

struct StepFails {};

TEST(Support, TransientBracketClearsOnlyWhatItSetOnEveryPath) {
  tag_t part = zjhost::create_part("a.prt");
  try {
    varnel::TransientModBracket bracket(part);
    EXPECT_FALSE(bracket.was_already_set());
    EXPECT_TRUE(zjhost::part_transient(part));
    throw StepFails{};
  } catch (const StepFails&) {
  }
  EXPECT_FALSE(zjhost::part_transient(part));

  PART_set_transient_mod(part);  // set by an outer step
  {
    varnel::TransientModBracket bracket(part);
    EXPECT_TRUE(bracket.was_already_set());
  }
  EXPECT_TRUE(zjhost::part_transient(part));
}

TEST(Support, StorageMarkAndHostArrayFreeOnTheExceptionPath) {
  std::size_t live = zjhost::live_blocks();
  try {
    varnel::StorageMark mark;
    SM_alloc(32);
    varnel::HostArray<int> array(static_cast<int*>(SM_alloc(4 * sizeof(int))), 4);
    array[3] = 7;
    throw StepFails{};
  } catch (const StepFails&) {
  }
  EXPECT_EQ(zjhost::live_blocks(), live);

  varnel::HostArray<tag_t> out;
  *out.out() = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
  varnel::HostArray<tag_t> moved = std::move(out);
  EXPECT_EQ(out.get(), nullptr);
  moved.reset();
  EXPECT_EQ(zjhost::live_blocks(), live);
}

TEST(Support, ModeGuardRestoresUnlessReleased) {
  int mode = 1;
  try {
    varnel::ModeGuard guard([&] { mode = 1; });
    mode = 0;
    throw StepFails{};
  } catch (const StepFails&) {
  }
  EXPECT_EQ(mode, 1);
  {
    varnel::ModeGuard guard([&] { mode = 1; });
    mode = 0;
    guard.release();
  }
  EXPECT_EQ(mode, 0);
}

// A clean-up that fails is recorded and goes no further: an error leaving a
// destructor during another error would end the process. The error in flight wins.
TEST(Support, FailingCleanUpsNeverLeaveADestructor) {
  tag_t part = zjhost::create_part("a.prt");
  std::size_t live = zjhost::live_blocks();
  zjhost::faults().raise("PART_clear_transient_mod", 101);
  zjhost::faults().raise("SM_free_to_mark", 102);
  zjhost::faults().raise("SM_free", 103);
  try {
    varnel::TransientModBracket bracket(part);
    varnel::StorageMark mark;
    SM_alloc(32);
    varnel::HostArray<int> array(static_cast<int*>(SM_alloc(4 * sizeof(int))), 4);
    varnel::ModeGuard guard([] { ERROR_raise("guard", 1, 104, "restore fails"); });
    throw Orv::Error::Exception(100, "the step's own error");
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 100);
  }
  EXPECT_FALSE(zjhost::part_transient(part));  // a mode is restored by a second try
  EXPECT_EQ(zjhost::live_blocks(), live);       // storage given back by the failing calls themselves
  EXPECT_EQ(zjhost::internal_errors().size(), 4u);
}

// A clean-up that cannot run for lack of storage, on a path with no error of its own,
// fails the outermost entry point's call once its work is done; any other failed
// clean-up is recorded and passed over, and one met while the call's own error leaves
// goes with that error, leaving nothing to the next call.
TEST(Support, ACleanUpWithoutStorageFailsTheCallItRanIn) {
  const auto call = [](const std::function<void()>& work) {
    varnel::CleanUpsChecked checked;
    work();
    checked.finish();
  };
  const auto lacks = [] { varnel::clean_up("OM_delete_object", [] { throw std::bad_alloc(); }); };
  const auto host_lacks = [] {
    varnel::clean_up("CMEM_private_delete_pool", [] { ERROR_raise("pool", 1, SM_ERROR_NO_MEMORY, "no storage"); });
  };
  struct LacksOnTheWayOut {
    ~LacksOnTheWayOut() { varnel::clean_up("OM_delete_object", [] { throw std::bad_alloc(); }); }
  };
  struct Case {
    const char* what;
    std::function<void()> work;
    int code;  // the error the call ends with, 0 for none
  };
  const Case cases[] = {
      {"bad_alloc", lacks, SM_ERROR_NO_MEMORY},
      {"the host's storage error", host_lacks, SM_ERROR_NO_MEMORY},
      {"another error", [] { varnel::clean_up("OM_delete_object", [] { ERROR_raise("x", 1, 77, "gone"); }); }, 0},
      {"within a call within the call", [&] { call(lacks); }, SM_ERROR_NO_MEMORY},
      {"while the call's own error leaves",
       [] {
         LacksOnTheWayOut pending;
         ERROR_raise("step", 1, 100, "the step's own error");
       },
       100},
      {"nothing", [] {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t recorded = zjhost::internal_errors().size();
    int code = 0;
    try {
      call(c.work);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    EXPECT_EQ(code, c.code);
    // (The failed clean-up is recorded as before.)
    EXPECT_EQ(zjhost::internal_errors().size() > recorded, std::string(c.what) != "nothing");
  }
  // A clean-up that lacked storage outside any call is no failure of the next one.
  lacks();
  EXPECT_NO_THROW(call([] {}));
}

TEST(Support, StampAndRethrowConvertsForeignExceptionsAndAddsThePlace) {
  try {
    try {
      throw std::runtime_error("kernel");
    } catch (...) {
      varnel::stamp_and_rethrow("varnel/no/ind/part_conversion", 645);
    }
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), Orv::Error::kSevereConvertCode);
    ASSERT_EQ(e.Locations().size(), 1u);
    EXPECT_EQ(e.Locations()[0].first, "varnel/no/ind/part_conversion");
  }
  try {
    try {
      ERROR_raise("inner", 1, 630017, "dangling");
    } catch (...) {
      varnel::stamp_and_rethrow("outer", 2);
    }
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 630017);
    EXPECT_EQ(e.Locations().size(), 2u);
  }
}

// One cache object lives for the process, as the library's caches do.
varnel::OnceEnv test_variable("ZJII_SUPPORT_TEST_VARIABLE");
varnel::OnceDefault test_default("ZJ_support_test_default", CD_KIND_INT);

TEST(Support, CachesReadOnceAndAreForgottenByTheTestReset) {
  {
    zjhost::testing::ScopedEnv env("ZJII_SUPPORT_TEST_VARIABLE", "");
    zjhost::set_default("ZJ_support_test_default", "5");
    EXPECT_TRUE(test_variable.defined());  // the empty value counts as set
    EXPECT_FALSE(test_variable.equals("ON"));
    EXPECT_EQ(test_default.int_value(), 5);
  }
  zjhost::clear_default("ZJ_support_test_default");
  EXPECT_TRUE(test_variable.defined());  // cached for the process
  EXPECT_EQ(test_default.int_value(), 5);

  zjhost::testing::reset();
  EXPECT_FALSE(test_variable.defined());
  EXPECT_FALSE(test_default.int_value().has_value());
  zjhost::testing::ScopedEnv on("ZJII_SUPPORT_TEST_VARIABLE", "ON");
  zjhost::testing::reset();
  EXPECT_TRUE(test_variable.equals("ON"));
}

}  // namespace

// A real of old data cut to an int: toward zero, held to the ends of the range, and 0
// for no number.
TEST(Support, SaturatingIntTakesAnyReal) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double real;
    int expected;
  } cases[] = {{3.9, 3},
               {-3.9, -3},
               {-0.5, 0},
               {2147483646.9, 2147483646},
               {2147483647.0, INT_MAX},
               {2147483648.0, INT_MAX},
               {-2147483648.0, INT_MIN},
               {-2147483649.5, INT_MIN},
               {1e300, INT_MAX},
               {-1e300, INT_MIN},
               {inf, INT_MAX},
               {-inf, INT_MIN},
               {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(varnel::saturating_int(c.real), c.expected) << c.real;
}
