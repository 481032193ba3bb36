// Start-up paths of the conversion root that the plug-in test cannot reach from
// outside: an unregistered class, and the library entry point's reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnel/conversion_root.h"
#include "zjhost/plugin.h"
#include "zjhost/system.h"

namespace {

TEST(ConversionRootStartup, UnregisteredClassRaisesAndCreatesNothing) {
  const int registered = Orv::Part::ConversionRootClassId;
  ASSERT_NE(registered, 0);
  zjhost::journal().watch("OM_create_object");
  Orv::Part::ConversionRootClassId = 0;
  int code = 0;
  try {
    LIBVARNEL_init_zjufun();
  } catch (const Orv::Error::Exception& e) {
    code = e.askCode();
  }
  Orv::Part::ConversionRootClassId = registered;
  EXPECT_EQ(code, Orv::Part::kConversionRootClassNotRegistered);
  EXPECT_EQ(zjhost::journal().count("OM_create_object"), 0u);
  EXPECT_EQ(zjhost::conversion_root(), nullptr);

  // Once the class is there, the start-up succeeds.
  LIBVARNEL_init_zjufun();
  ASSERT_NE(zjhost::conversion_root(), nullptr);
  EXPECT_EQ(zjhost::conversion_root()->GetClassId(), registered);
  EXPECT_EQ(&Orv::Part::ConversionRoot::ThisClassId, &Orv::Part::ConversionRootClassId);
}

TEST(ConversionRootStartup, EntryPointQuietsThreadsOnProcessAttachOnly) {
  int module = 0;
  struct Case {
    unsigned long reason;
    std::vector<std::string> journal;
  };
  const std::vector<Case> cases = {
      {DLL_PROCESS_ATTACH, {"DisableThreadLibraryCalls(ptr)"}},
      {DLL_PROCESS_DETACH, {}},
      {DLL_THREAD_ATTACH, {}},
      {DLL_THREAD_DETACH, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    zjhost::journal().clear();
    EXPECT_EQ(DllMain(&module, c.reason, nullptr), 1);
    EXPECT_EQ(zjhost::journal().lines(), c.journal);
  }
}

}  // namespace
