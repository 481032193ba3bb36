// System services: errors, logs, journal and faults, storage, defaults, blocks, old routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

TEST(HostErrors, ExceptionCarriesCodeTextAndStamps) {
  try {
    ERROR_raise("varnel/no/ind/draft_fixup", 120, 641024, "bad entity %d", 7);
    FAIL();
  } catch (Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 641024);
    EXPECT_EQ(e.askText(), "bad entity 7");
    e.AddFileAndLine("varnel/no/ind/part_conversion", 645);
    ASSERT_EQ(e.Locations().size(), 2u);
    EXPECT_EQ(e.Locations()[0].first, "varnel/no/ind/draft_fixup");
    EXPECT_EQ(e.Locations()[1].second, 645);
    try {
      e.reThrow();
    } catch (const Orv::Error::Exception& again) {
      EXPECT_EQ(again.askCode(), 641024);
      EXPECT_EQ(again.Locations().size(), 2u);
    }
  }
}

TEST(HostErrors, SevereConvertKeepsHostErrorsAndWrapsForeignOnes) {
  auto host = Orv::Error::Severe::Convert(std::make_exception_ptr(Orv::Error::Exception(630017)));
  EXPECT_EQ(host.askCode(), 630017);
  auto foreign = Orv::Error::Severe::Convert(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(foreign.askCode(), Orv::Error::kSevereConvertCode);
  EXPECT_EQ(foreign.askText(), "boom");
}

TEST(HostErrors, InternalErrorsAndNotesAreRecordedAndReturn) {
  ERROR_internal("part_load_pre_v10", 104, "Bad length %d for display parm entity %u", 30, 12u);
  ERROR_note("varnel/no/ind/kc7170", 360, "note %s", "x");
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Bad length 30 for display parm entity 12");
  EXPECT_EQ(zjhost::internal_errors()[0].line, 104);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].file, "varnel/no/ind/kc7170");
}

TEST(HostErrors, AssertionRaisesOnlyInStrictMode) {
  EXPECT_THROW(ERROR_assertion_failed("f", 1, "n > 0"), Orv::Error::Exception);
  zjhost::set_strict(false);
  EXPECT_NO_THROW(ERROR_assertion_failed("f", 2, "n > 0"));
  EXPECT_EQ(zjhost::assertions().size(), 2u);
}

TEST(HostErrors, FtnRaiseThrowsOrReturnsAsConfigured) {
  int code = 641121, severity = 2;
  EXPECT_THROW(error_ftn_raise(&code, &severity), Orv::Error::Exception);
  zjhost::set_ftn_raise_returns(true);
  EXPECT_NO_THROW(error_ftn_raise(&code, &severity));
  EXPECT_EQ(zjhost::journal().count("error_ftn_raise"), 2u);
}

TEST(SystemLog, LprintfAppendsExactText) {
  ERROR_lprintf("*** %u has NULL %s foreign link\n", 42u, "VIEW");
  ERROR_lprintf("Deleted section %u\n", 7u);
  ERROR_lprintf("%s", "no newline");
  EXPECT_EQ(zjhost::system_log(), "*** 42 has NULL VIEW foreign link\nDeleted section 7\nno newline");
}

TEST(SystemLog, MisuseRaisesInStrictModeAndIsLoggedOtherwise) {
  EXPECT_THROW(zjhost::misuse(zjhost::kStrictNoRecord, "record %d", 3), Orv::Error::Exception);
  zjhost::set_strict(false);
  zjhost::misuse(zjhost::kStrictNoRecord, "record %d", 3);
  EXPECT_NE(zjhost::system_log().find("9990002: record 3"), std::string::npos);
}

TEST(Journal, FormatsArgumentsAndWatchesStateServices) {
  int v = 30;
  double d = 0.5;
  zjhost::enter_j("VIEW_convert_views", v);
  zjhost::enter_j("step", &v, &d, "name", true, static_cast<const void*>(nullptr), 2.25);
  zjhost::enter("rm503", 1);  // not watched: not journaled
  zjhost::journal().watch("rm503");
  zjhost::enter("rm503", 2);
  std::vector<std::string> want = {"VIEW_convert_views(30)", "step(&30, &0.5, \"name\", true, null, 2.25)",
                                   "rm503(2)"};
  EXPECT_EQ(zjhost::journal().lines(), want);
  EXPECT_EQ(zjhost::journal().count("rm503"), 1u);
}

TEST(Faults, NthCallRaisesOrReturnsStatus) {
  zjhost::faults().raise("svc", 630055, 2);
  zjhost::faults().status("other", -23);
  EXPECT_FALSE(zjhost::enter("svc").has_value());
  try {
    zjhost::enter("svc");
    FAIL();
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 630055);
  }
  EXPECT_FALSE(zjhost::enter("svc").has_value());  // a fault fires once
  EXPECT_EQ(zjhost::enter("other"), std::optional<int>(-23));
}

TEST(Faults, AllocationFailureAndAnswers) {
  zjhost::faults().fail_allocation(2);
  void* a = SM_alloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(SM_alloc(8), nullptr);
  SM_free(a);
  zjhost::answers().push_int("KI_count", 3);
  zjhost::answers().push_text("KI_oulerr", "ENBXEN");
  EXPECT_EQ(zjhost::answers().pop_int("KI_count", 0), 3);
  EXPECT_EQ(zjhost::answers().pop_int("KI_count", -1), -1);
  EXPECT_EQ(zjhost::answers().pop_text("KI_oulerr", ""), "ENBXEN");
}

TEST(Storage, MarksFreeWhatWasTakenAfterThemButNotPersistentBlocks) {
  void* before = SM_alloc(16);
  SM_mark_t mark = SM_set_mark();
  void* p = SM_alloc(16);
  p = SM_realloc(p, 64);
  ASSERT_NE(p, nullptr);
  void* keep = SM_alloc_persistent(32);
  SM_alloc(8);
  EXPECT_EQ(zjhost::live_blocks_since(mark), 2u);
  SM_free_to_mark(mark);
  EXPECT_EQ(zjhost::live_blocks_since(mark), 0u);
  EXPECT_EQ(zjhost::live_blocks(), 1u);
  SM_free(before);
  SM_free(keep);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}

TEST(Storage, StringsComeFromTheStorageManager) {
  char* s = SM_string_copy("part");
  s = SM_string_append(s, ".prt");
  EXPECT_STREQ(s, "part.prt");
  char* f = SM_sprintf("%s:%d", s, 7);
  EXPECT_STREQ(f, "part.prt:7");
  EXPECT_EQ(zjhost::live_blocks(), 2u);
  SM_free(s);
  SM_free(f);
  zjhost::faults().fail_allocation();
  EXPECT_EQ(SM_string_copy("x"), nullptr);
}

TEST(Storage, FreeingAnUnknownPointerIsMisuse) {
  int local = 0;
  EXPECT_THROW(SM_free(&local), Orv::Error::Exception);
  EXPECT_NO_THROW(SM_free(nullptr));
}

TEST(Environment, UnsetIsDistinctFromEmpty) {
  zjhost::testing::ScopedEnv unset("ZJII_TEST_VARIABLE", nullptr);
  EXPECT_EQ(ENV_translate_variable("ZJII_TEST_VARIABLE"), nullptr);
  {
    zjhost::testing::ScopedEnv empty("ZJII_TEST_VARIABLE", "");
    ASSERT_NE(ENV_translate_variable("ZJII_TEST_VARIABLE"), nullptr);
    EXPECT_STREQ(ENV_translate_variable("ZJII_TEST_VARIABLE"), "");
  }
  EXPECT_EQ(ENV_translate_variable("ZJII_TEST_VARIABLE"), nullptr);
}

TEST(CustomerDefaults, TypedReadsAndDefaultsFile) {
  std::string path = ::testing::TempDir() + "defaults.txt";
  {
    std::ofstream f(path);
    f << "# site defaults\nZJ_dimetric_views=1\n\nDrafting_crosshatchAngle = 30.5\nZJ_name=abc\nZJ_bad=x1\n";
  }
  std::string error;
  ASSERT_TRUE(zjhost::load_defaults_file(path, &error)) << error;
  int i = 0;
  double d = 0;
  const char* s = nullptr;
  EXPECT_EQ(cdUIgetDefault("ZJ_dimetric_views", CD_KIND_INT, 0, &i), 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(cdUIgetDefault("Drafting_crosshatchAngle", CD_KIND_REAL, 0, &d), 1);
  EXPECT_DOUBLE_EQ(d, 30.5);
  EXPECT_EQ(cdUIgetDefault("ZJ_name", CD_KIND_STRING, 0, &s), 1);
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(cdUIgetDefault("ZJ_bad", CD_KIND_INT, 0, &i), 0);
  EXPECT_EQ(cdUIgetDefault("ZJ_missing", CD_KIND_INT, 0, &i), 0);
  {
    std::ofstream f(path);
    f << "no equals sign\n";
  }
  EXPECT_FALSE(zjhost::load_defaults_file(path, &error));
  EXPECT_NE(error.find(":1:"), std::string::npos);
  EXPECT_FALSE(zjhost::load_defaults_file(path + ".missing", &error));
  std::remove(path.c_str());
}

TEST(GlobalBlocks, ByteOffsetsAndBounds) {
  zjhost::GlobalBlock* acom = zjhost::block("acom");
  ASSERT_NE(acom, nullptr);
  acom->set_real(1040, 25.4);
  acom->set_tag(4952, 77u);
  EXPECT_DOUBLE_EQ(acom->get_real(1040), 25.4);
  EXPECT_EQ(acom->get_tag(4952), 77u);
  EXPECT_THROW(acom->get_int(acom->size() - 2), Orv::Error::Exception);
  EXPECT_THROW(zjhost::block("nosuchblock"), Orv::Error::Exception);
  zjhost::testing::reset();
  EXPECT_DOUBLE_EQ(zjhost::block("acom")->get_real(1040), 0.0);
}

TEST(OldRoutines, MovesAndBitFields) {
  int a[3] = {1, 2, 3}, b[3] = {};
  int n = 3;
  movi(a, b, &n);
  EXPECT_EQ(b[2], 3);
  double x[2] = {1.5, 2.5}, y[2] = {};
  n = 2;
  movf(x, y, &n);
  EXPECT_EQ(y[1], 2.5);
  char c[4] = "abc", e[4] = {};
  n = 3;
  movch(c, e, &n);
  EXPECT_STREQ(e, "abc");

  int word = 0, bit = 4;
  mbtst(&word, &bit);
  EXPECT_EQ(word, 8);
  EXPECT_EQ(mbtts(&word, &bit), 1);
  mbtcl(&word, &bit);
  EXPECT_EQ(word, 0);
  int first = 9, width = 4, value = 0x1F;  // value wider than the field is cut
  mbtin(&word, &first, &width, &value);
  EXPECT_EQ(word, 0xF << 8);
  EXPECT_EQ(mbtex(&word, &first, &width), 0xF);
  int top = 32, one = 1;
  mbtst(&word, &top);
  EXPECT_EQ(mbtex(&word, &top, &one), 1);
  int bad = 33;
  EXPECT_THROW(mbtst(&word, &bad), Orv::Error::Exception);
}

TEST(Reset, ClearsLogsJournalFaultsAndGlobals) {
  ERROR_lprintf("x");
  zjhost::enter_j("step");
  zjhost::faults().raise("svc", 1);
  revins = 30;
  MACH__checking_level = 2;
  zjhost::testing::reset();
  EXPECT_TRUE(zjhost::system_log().empty());
  EXPECT_TRUE(zjhost::journal().calls().empty());
  EXPECT_FALSE(zjhost::enter("svc").has_value());
  EXPECT_EQ(revins, 48);
  EXPECT_EQ(MACH__checking_level, 0);
  EXPECT_TRUE(zjhost::strict());
}

}  // namespace
