// System services: errors, logs, journal and faults, storage, defaults, blocks, old routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

// Calls the host's system services directly and checks what they return, throw and leave behind in
// the shared logs, journal, fault plan, storage counters and global blocks. That state is global
// to the process, and many tests compare a whole log or an absolute count, so each needs to start
// from a fresh state with strict mode on. Strict mode decides whether misuse and failed assertions
// throw or are only recorded. Faults are armed by service name or by allocation number, then
// triggered by ordinary calls, after which the tests check both the error and what was given back.
TEST(HostErrors, ExceptionCarriesCodeTextAndStamps) {
  try {
    ERROR_raise("varnel/no/ind/draft_fixup", 120, 641024, "bad entity %d", 7);
    FAIL();
  } catch (Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 641024);
    EXPECT_EQ(e.askText(), "bad entity 7");
    // The raise itself stored the first location, so this one lands at index 1. Locations run from
    // the point of the raise outwards, and reThrow must carry both along with the code.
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
  // An error that is already a host exception passes through with its own code; 630017 must not be
  // replaced by the general conversion code.
  auto host = Orv::Error::Severe::Convert(std::make_exception_ptr(Orv::Error::Exception(630017)));
  EXPECT_EQ(host.askCode(), 630017);
  auto foreign = Orv::Error::Severe::Convert(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(foreign.askCode(), Orv::Error::kSevereConvertCode);
  EXPECT_EQ(foreign.askText(), "boom");
  // Storage refused stays the storage error.
  EXPECT_EQ(Orv::Error::Severe::Convert(std::make_exception_ptr(std::bad_alloc())).askCode(), SM_ERROR_NO_MEMORY);
}

TEST(HostErrors, InternalErrorsAndNotesAreRecordedLoggedAndReturn) {
  ERROR_lprintf("before ");
  // Unlike a failed assertion, this returns to the caller although strict mode is on, so the
  // ERROR_note call after it is reached.
  ERROR_internal("varnel/no/ind/part_load_pre_v10", 104, "Bad length %d for display parm entity %u", 30, 12u);
  ERROR_note("varnel/no/ind/cvp710", 360, "Corrupted pattern data with type %d", 0);
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Bad length 30 for display parm entity 12");
  EXPECT_EQ(zjhost::internal_errors()[0].line, 104);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].file, "varnel/no/ind/cvp710");
  // Each writes one whole line to the system log, in call order with other writes.
  EXPECT_EQ(zjhost::system_log(),
            "before INTERNAL ERROR varnel/no/ind/part_load_pre_v10:104: Bad length 30 for display parm entity 12\n"
            "NOTE varnel/no/ind/cvp710:360: Corrupted pattern data with type 0\n");
}

TEST(HostErrors, AssertionRaisesOnlyInStrictMode) {
  EXPECT_THROW(ERROR_assertion_failed("f", 1, "n > 0"), Orv::Error::Exception);
  zjhost::set_strict(false);
  EXPECT_NO_THROW(ERROR_assertion_failed("f", 2, "n > 0"));
  // The call that threw is counted too, so an assertion is recorded before the exception leaves.
  EXPECT_EQ(zjhost::assertions().size(), 2u);
}

TEST(HostErrors, FtnRaiseThrowsOrReturnsAsConfigured) {
  int code = 641121, severity = 2;
  EXPECT_THROW(error_ftn_raise(&code, &severity), Orv::Error::Exception);
  zjhost::set_ftn_raise_returns(true);
  EXPECT_NO_THROW(error_ftn_raise(&code, &severity));
  // Both calls are journaled, the throwing one included, because the entry is written before the
  // outcome is decided.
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
  // With strict mode off the same misuse returns normally, and its code and formatted text in the
  // system log are the only trace of it.
  zjhost::set_strict(false);
  zjhost::misuse(zjhost::kStrictNoRecord, "record %d", 3);
  EXPECT_NE(zjhost::system_log().find("9990002: record 3"), std::string::npos);
}

TEST(Journal, FormatsArgumentsAndWatchesStateServices) {
  int v = 30;
  double d = 0.5;
  zjhost::enter_j("VIEW_convert_views", v);
  // Pointers to numbers are journaled as & and the value they point at, text in quotes, and a null
  // pointer as null, so a line never depends on an address.
  zjhost::enter_j("step", &v, &d, "name", true, static_cast<const void*>(nullptr), 2.25);
  zjhost::enter("rm503", 1);  // not watched: not journaled
  // Watching takes effect from here on. The call made before it is not added afterwards, which is
  // why the count for rm503 ends at 1 and not 2.
  zjhost::journal().watch("rm503");
  zjhost::enter("rm503", 2);
  std::vector<std::string> want = {"VIEW_convert_views(30)", "step(&30, &0.5, \"name\", true, null, 2.25)",
                                   "rm503(2)"};
  EXPECT_EQ(zjhost::journal().lines(), want);
  EXPECT_EQ(zjhost::journal().count("rm503"), 1u);
}

TEST(Faults, NthCallRaisesOrReturnsStatus) {
  // The last argument picks which call fails: the first enter("svc") passes, the second raises
  // 630055, and the third passes again.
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
  // A status fault does not throw. It hands its value back through the optional, which is empty
  // when no fault applies; with no call number given, it fires on the first call.
  EXPECT_EQ(zjhost::enter("other"), std::optional<int>(-23));
}

TEST(Faults, AllocationFailureAndAnswers) {
  // The count runs over allocations from this point: the first SM_alloc succeeds and the second
  // returns null instead of throwing.
  zjhost::faults().fail_allocation(2);
  void* a = SM_alloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(SM_alloc(8), nullptr);
  SM_free(a);
  zjhost::answers().push_int("KI_count", 3);
  zjhost::answers().push_text("KI_oulerr", "ENBXEN");
  EXPECT_EQ(zjhost::answers().pop_int("KI_count", 0), 3);
  // The one queued answer was used up by the pop before, so the caller's fallback of -1 comes
  // back.
  EXPECT_EQ(zjhost::answers().pop_int("KI_count", -1), -1);
  EXPECT_EQ(zjhost::answers().pop_text("KI_oulerr", ""), "ENBXEN");
}

// A clean run counts its allocations where a failure would be injected, pool storage
// included, so that a test can fail each of them in turn.
TEST(Faults, AllocationsAreCountedWhereTheyCanFail) {
  // The pool is made before counting starts, so whatever its creation allocates stays out of the
  // total below.
  void* pool = CMEM_private_create_pool("counted", 8);
  zjhost::faults().count_calls(true);
  void* a = SM_alloc(8);
  EXPECT_NE(CMEM_private_alloc_in_pool(pool, 2, 8), nullptr);
  a = SM_realloc(a, 16);
  // One SM_alloc, one pool request and one SM_realloc make 3; a reallocation counts because it can
  // fail as well.
  EXPECT_EQ(zjhost::faults().allocation_count(), 3);
  // Clearing the faults also sets the allocation count back to zero.
  zjhost::faults().clear();
  EXPECT_EQ(zjhost::faults().allocation_count(), 0);
  // Armed alone, the failure reaches the pool's storage as well.
  zjhost::faults().fail_allocation(2);
  void* b = SM_alloc(4);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(CMEM_private_alloc_in_pool(pool, 1, 8), nullptr);
  // The injected failure was spent on the second allocation, so the same request now succeeds and
  // the pool is still usable after a refusal.
  EXPECT_NE(CMEM_private_alloc_in_pool(pool, 1, 8), nullptr);
  zjhost::faults().clear();
  SM_free(a);
  SM_free(b);
  CMEM_private_delete_pool(pool);
}

// A service that cannot take the storage for its answer raises the storage error
// naming what it could not take, its outputs empty, and takes nothing.
TEST(Storage, NoStorageForAnAnswerIsTheStorageErrorNotAnEmptyList) {
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  ASSERT_NE(set, nullptr);
  OM_insert_into_tag_set(set, 9);
  OM_insert_into_tag_set(set, 4);
  // The baseline is taken after the set is filled, so the set's own storage is not mistaken for a
  // leak of the failed call.
  const std::size_t blocks = zjhost::live_blocks();
  int n = -1;
  // Both outputs start as values that are neither zero nor null, so the checks after the failure
  // prove that the call itself emptied them.
  tag_t* tags = reinterpret_cast<tag_t*>(&n);
  zjhost::faults().fail_allocation(1);
  try {
    OM_flatten_tag_set(set, &n, &tags);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), SM_ERROR_NO_MEMORY);
    EXPECT_EQ(e.askText(), "no storage for the 2 elements of a tag list");
  }
  zjhost::faults().clear();
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tags, nullptr);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  OM_delete_object(set);
}

TEST(Storage, MarksFreeWhatWasTakenAfterThemButNotPersistentBlocks) {
  void* before = SM_alloc(16);
  SM_mark_t mark = SM_set_mark();
  void* p = SM_alloc(16);
  // A block that is reallocated after the mark still belongs to it and counts once.
  p = SM_realloc(p, 64);
  ASSERT_NE(p, nullptr);
  void* keep = SM_alloc_persistent(32);
  SM_alloc(8);
  // Three blocks were taken since the mark, but the persistent one is left out: only the
  // reallocated block and the 8-byte one count.
  EXPECT_EQ(zjhost::live_blocks_since(mark), 2u);
  SM_free_to_mark(mark);
  EXPECT_EQ(zjhost::live_blocks_since(mark), 0u);
  // Only the block from before the mark is counted. The persistent block is still allocated, yet
  // live_blocks leaves it out, so it must be freed by hand below.
  EXPECT_EQ(zjhost::live_blocks(), 1u);
  SM_free(before);
  SM_free(keep);
  EXPECT_EQ(zjhost::live_blocks(), 0u);
}

TEST(Storage, StringsComeFromTheStorageManager) {
  char* s = SM_string_copy("part");
  // The append may move the text, so its result replaces the old pointer. The count of 2 below
  // shows that no earlier copy of the string is left over.
  s = SM_string_append(s, ".prt");
  EXPECT_STREQ(s, "part.prt");
  char* f = SM_sprintf("%s:%d", s, 7);
  EXPECT_STREQ(f, "part.prt:7");
  EXPECT_EQ(zjhost::live_blocks(), 2u);
  SM_free(s);
  SM_free(f);
  // Without an argument the very next allocation fails, and the copy reports that by returning
  // null.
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
    // The inner guard sets the variable to an empty value and, when its block ends, restores the
    // state it found, which is unset.
    zjhost::testing::ScopedEnv empty("ZJII_TEST_VARIABLE", "");
    ASSERT_NE(ENV_translate_variable("ZJII_TEST_VARIABLE"), nullptr);
    EXPECT_STREQ(ENV_translate_variable("ZJII_TEST_VARIABLE"), "");
  }
  EXPECT_EQ(ENV_translate_variable("ZJII_TEST_VARIABLE"), nullptr);
}

TEST(CustomerDefaults, EveryKindReadsItsTypeAndIndex) {
  zjhost::set_default("ZJ_twoSidedLight", "0");
  // A distance holds its metric value first and its inch value second. With a single value, as in
  // the next default, the inch index finds nothing.
  zjhost::set_default("Drafting_solidfillDistance", "0.5, 0.02");
  zjhost::set_default("Drafting_crosshatchSpacing", "3.0");
  zjhost::set_default("Drafting_retainAnnotationObjects", "-4");
  // A logical is reduced to 0 or 1, so the stored 7 must read back as 1.
  zjhost::set_default("ZJ_logical", "7");
  zjhost::set_default("Drafting_crosshatchAngle", "30.5");
  zjhost::set_default("Drafting_retainColor", "186");
  zjhost::set_default("ZJ_bad", "x1");
  struct Case {
    const char* name;
    int kind, index;
    int found;
    double value;  // read as an int or a double by the kind
  };
  const Case cases[] = {
      {"ZJ_twoSidedLight", CD_KIND_INT0, 0, 1, 0},
      {"Drafting_solidfillDistance", CD_KIND_DISTANCE, CD_INDEX_METRIC, 1, 0.5},
      {"Drafting_solidfillDistance", CD_KIND_DISTANCE, CD_INDEX_INCH, 1, 0.02},
      {"Drafting_crosshatchSpacing", CD_KIND_DISTANCE, CD_INDEX_METRIC, 1, 3.0},
      {"Drafting_crosshatchSpacing", CD_KIND_DISTANCE, CD_INDEX_INCH, 0, 0},  // no inch value given
      {"Drafting_retainAnnotationObjects", CD_KIND_INT, 0, 1, -4},
      {"ZJ_logical", CD_KIND_LOGICAL, 0, 1, 1},
      {"Drafting_crosshatchAngle", CD_KIND_REAL, 0, 1, 30.5},
      {"Drafting_retainColor", CD_KIND_COLOUR, 0, 1, 186},
      {"ZJ_bad", CD_KIND_INT, 0, 0, 0},
      {"ZJ_bad", CD_KIND_REAL, 0, 0, 0},
      {"ZJ_missing", CD_KIND_INT, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
    const bool real = c.kind == CD_KIND_DISTANCE || c.kind == CD_KIND_REAL;
    // Guard bytes after the value show that exactly its own width is written.
    alignas(double) unsigned char cell[16];
    std::memset(cell, 0x5A, sizeof cell);
    EXPECT_EQ(cdUIgetDefault(c.name, c.kind, c.index, cell), c.found);
    // A default that is missing or cannot be parsed has width 0, so all 16 guard bytes must
    // survive; an int leaves the 12 bytes after it untouched.
    const std::size_t width = c.found == 0 ? 0 : real ? sizeof(double) : sizeof(int);
    for (std::size_t b = width; b < sizeof cell; ++b) EXPECT_EQ(cell[b], 0x5A) << "byte " << b;
    if (c.found != 0 && real) {
      double d = 0;
      std::memcpy(&d, cell, sizeof d);
      EXPECT_DOUBLE_EQ(d, c.value);
    } else if (c.found != 0) {
      int i = 0;
      std::memcpy(&i, cell, sizeof i);
      EXPECT_EQ(i, static_cast<int>(c.value));
    }
  }
}

TEST(CustomerDefaults, UnknownKindOrIndexIsMisuseAndWritesNothing) {
  zjhost::set_default("ZJ_x", "12");
  struct Case {
    int kind, index;
  };
  // The first three kinds do not exist. The rest pair a valid kind with an index it does not take:
  // a plain int accepts no index 1, and a distance accepts neither 0 nor 3.
  const Case cases[] = {{4, 0}, {-1, 0}, {9, 0}, {CD_KIND_INT, 1}, {CD_KIND_DISTANCE, 0}, {CD_KIND_DISTANCE, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.index);
    int cell[4] = {-1, -1, -1, -1};
    try {
      cdUIgetDefault("ZJ_x", c.kind, c.index, cell);
      ADD_FAILURE() << "no misuse";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), zjhost::kStrictBadArgument);
    }
    // The same call is repeated with strict mode off, where misuse returns 0 just like a default
    // that is not found. Strict mode must come back on before the next case, which expects a throw
    // again.
    zjhost::set_strict(false);
    EXPECT_EQ(cdUIgetDefault("ZJ_x", c.kind, c.index, cell), 0);
    zjhost::set_strict(true);
    EXPECT_EQ(cell[0], -1);
    EXPECT_EQ(cell[1], -1);
  }
}

TEST(CustomerDefaults, DefaultsFile) {
  std::string path = ::testing::TempDir() + "defaults.txt";
  {
    std::ofstream f(path);
    // The file mixes a comment, a blank line and an entry with spaces around the equals sign; the
    // loader has to skip the first two and trim the third.
    f << "# site defaults\nZJ_dimetric_views=1\n\nDrafting_crosshatchAngle = 30.5\n";
  }
  std::string error;
  ASSERT_TRUE(zjhost::load_defaults_file(path, &error)) << error;
  int i = 0;
  double d = 0;
  EXPECT_EQ(cdUIgetDefault("ZJ_dimetric_views", CD_KIND_INT, 0, &i), 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(cdUIgetDefault("Drafting_crosshatchAngle", CD_KIND_REAL, 0, &d), 1);
  EXPECT_DOUBLE_EQ(d, 30.5);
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
  // An int needs four bytes and only two remain at this offset, so the bounds check must cover the
  // end of the value and not just its start.
  EXPECT_THROW(acom->get_int(acom->size() - 2), Orv::Error::Exception);
  EXPECT_THROW(zjhost::block("nosuchblock"), Orv::Error::Exception);
  zjhost::testing::reset();
  // The block is looked up again after the reset instead of using the old pointer, and its
  // contents are back to zero.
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
  // Exactly three characters are copied, without a terminator; the text ends properly only because
  // e was filled with zeros.
  movch(c, e, &n);
  EXPECT_STREQ(e, "abc");

}

// Bits count from 0 over arrays of words: bit b is bit b % 32 of word b / 32.
TEST(OldRoutines, BitsCountFromZeroOverWordArrays) {
  struct Case {
    int bit;
    int word;
    unsigned value;
  };
  // Bit 200 is 6 * 32 + 8, so it is bit 8 of word 6. Bits 31 and 32 check both sides of a word
  // boundary, and bit 31 also the sign bit.
  const Case cases[] = {{0, 0, 1u}, {1, 0, 2u}, {15, 0, 0x8000u}, {31, 0, 0x80000000u},
                        {32, 1, 1u}, {200, 6, 1u << 8}, {255, 7, 0x80000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    int mask[8] = {};
    mbtst(mask, &c.bit);
    for (int w = 0; w < 8; ++w) EXPECT_EQ(static_cast<unsigned>(mask[w]), w == c.word ? c.value : 0u);
    EXPECT_EQ(mbtts(mask, &c.bit), 1);
    const int next = c.bit + 1;
    // After bit 255 the next bit would lie beyond the eight words of the mask, so it is not read.
    if (next < 256) {
      EXPECT_EQ(mbtts(mask, &next), 0);
    }
    mbtcl(mask, &c.bit);
    EXPECT_EQ(mask[c.word], 0);
  }

  // Clearing some bits of a set word leaves the others.
  int flags = -1;
  // Bits 0 to 3 clear the lowest hex digit and bits 14 and 15 turn the digit C of 0xC000 to 0,
  // which leaves 0x3FF0 in the lower half.
  for (int b : {0, 1, 2, 3, 14, 15}) mbtcl(&flags, &b);
  EXPECT_EQ(static_cast<unsigned>(flags), 0xFFFF3FF0u);

  // Fields: bits 8..15 get a value cut to their width; a field may cross words.
  int word = 0x000000FF;
  int first = 8, width = 8, value = 0x1FF;
  // 0x1FF is cut to its low eight bits, 0xFF, and placed at bit 8. The low byte that was already
  // set stays, giving 0xFFFF.
  mbtin(&word, &first, &width, &value);
  EXPECT_EQ(word, 0x0000FFFF);
  EXPECT_EQ(mbtex(&word, &first, &width), 0xFF);
  int pair[2] = {0, 0};
  int across = 30, four = 4, nine = 9;
  // The value 9 is binary 1001. Its low two bits, 01, go to bits 30 and 31 of the first word,
  // giving 0x40000000, and its high two bits, 10, become 2 in the second word.
  mbtin(pair, &across, &four, &nine);
  EXPECT_EQ(static_cast<unsigned>(pair[0]), 0x40000000u);
  EXPECT_EQ(pair[1], 2);
  EXPECT_EQ(mbtex(pair, &across, &four), 9);

  // A bit number below 0, a field width of 0 and a width above the 32 bits of a word are each
  // refused as misuse.
  int negative = -1, none = 0, wide = 33;
  EXPECT_THROW(mbtst(&word, &negative), Orv::Error::Exception);
  EXPECT_THROW(mbtex(&word, &first, &none), Orv::Error::Exception);
  EXPECT_THROW(mbtin(&word, &first, &wide, &value), Orv::Error::Exception);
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
  // The fault armed above would have fired on this first call, so an empty result shows that the
  // reset disarmed it.
  EXPECT_FALSE(zjhost::enter("svc").has_value());
  // This global goes back to 48, its starting value, and not to zero.
  EXPECT_EQ(revins, 48);
  EXPECT_EQ(MACH__checking_level, 0);
  EXPECT_TRUE(zjhost::strict());
}

}  // namespace

namespace {

// A hash table is deleted with all its entries whether its own call or the freeing
// of an entry reports an error: the error comes after the work.
TEST(HostHashTables, DeletingGivesEverythingBackBeforeAnError) {
  for (const char* failing : {"RT_HASH_delete_table", "SM_free"}) {
    SCOPED_TRACE(failing);
    const int tables = zjhost::live_hash_tables();
    const std::size_t blocks = zjhost::live_blocks();
    // SM_free is registered as the routine that releases each entry's data, so a fault armed on it
    // strikes in the middle of deleting the table.
    RT_HASH_table_t table = RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_POINTER, &SM_free);
    for (const char* key : {"a", "b", "c"}) RT_HASH_insert(table, key, SM_alloc(8));
    // The fault hits the first call. In the SM_free case that is the first of three entries, and
    // the other two, the failing entry's block and the table itself must still be released before
    // the error comes out.
    zjhost::faults().raise(failing, 7770001, 1);
    EXPECT_THROW(RT_HASH_delete_table(table), Orv::Error::Exception);
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::live_hash_tables(), tables);
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

}  // namespace
