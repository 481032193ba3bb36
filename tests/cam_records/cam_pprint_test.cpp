// Print entries of the post block as "Ppri" string attributes of an entity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cam_records/post_boundaries.h"
#include "word_image.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using cam_test::print_entry;

constexpr int kFailure = 777002;

struct Pprint : ::testing::Test {
  tag_t e = NULL_TAG;
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::testing::PartBuilder b;
    b.workPart().version(18);
    b.entity(116, 1).as("e");
    b.build();
    e = b.tag("e");
  }
};

// The title takes a fixed-width tail of each of an entry's three numbers: the last character of
// the first, the last three of the second and the last two of the third, filled with blanks on the
// left. So 1, 802, 3 give "1", "802", " 3", and 12, 4005, 77 give "2", "005", "77".
TEST_F(Pprint, EntriesBecomeTitledAttributesOfTheirSixtySixCharacters) {
  // 60 + 6 characters fill the text exactly; the 13 behind them must be cut off.
  const std::string text66 = std::string(60, 'A') + "BCDEF!" + "PAST THE TEXT";
  print_entry(0, 1, 802, 3, text66);
  print_entry(1, 12, 4005, 77, "SHORT");
  print_entry(2, -5, 123456789, 1000, "NUMBERS");
  print_entry(4, 9, 9, 9, "AFTER THE END");  // entry 4 follows an empty one
  zjhost::journal().watch("at033");
  cam_write_pprint_attributes(e);
  const auto attributes = zjhost::rm::attributes_of(e);
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[0].title, "Ppri1802 3");
  EXPECT_EQ(attributes[0].type, ES_ATT_STRING);
  EXPECT_EQ(attributes[0].text, text66.substr(0, 66));
  EXPECT_EQ(attributes[1].title, "Ppri200577");
  EXPECT_EQ(attributes[1].text, "SHORT");  // the rest of its words are zero
  // A number of more than 8 characters has the text "********".
  EXPECT_EQ(attributes[2].title, "Ppri5***00");
  EXPECT_EQ(zjhost::journal().count("ump065"), 1u);
  EXPECT_EQ(zjhost::journal().count("at033"), 2u);
  EXPECT_EQ(zjhost::files::open_work_files(), 0);
}

TEST_F(Pprint, AtMostTheTwentySixEntriesTheBlockHolds) {
  for (int n = 0; n < 26; ++n) print_entry(n, n + 1, 100 + n, n, "T" + std::to_string(n));
  cam_write_pprint_attributes(e);
  const auto attributes = zjhost::rm::attributes_of(e);
  ASSERT_EQ(attributes.size(), 26u);
  // Entry 25 holds 26, 125 and 25, so its title ends in the tails "6", "125" and "25".
  EXPECT_EQ(attributes[25].title, "Ppri612525");
  EXPECT_EQ(attributes[25].text, "T25");
}

// Entries are read up to the first empty one, so the filled entry 1 behind an empty entry 0 is not
// reached, and ump065 is not called when there is nothing to write.
TEST_F(Pprint, NoEntryMakesNothing) {
  print_entry(1, 5, 5, 5, "AFTER AN EMPTY FIRST ENTRY");
  cam_write_pprint_attributes(e);
  EXPECT_TRUE(zjhost::rm::attributes_of(e).empty());
  EXPECT_EQ(zjhost::journal().count("ump065"), 0u);
}

TEST_F(Pprint, HostErrorsReachTheCallerAndTheAttributeFileIsClosed) {
  for (const char* service : {"ump065", "at033", "xlis", "wf222", "wf130", "at041x", "ES_add_attribute"}) {
    SCOPED_TRACE(service);
    // The framework runs SetUp once per test, so each round calls it again to start from a reset
    // host and a new entity.
    SetUp();
    print_entry(0, 1, 2, 3, "TEXT");
    zjhost::faults().raise(service, kFailure);
    try {
      cam_write_pprint_attributes(e);
      ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception& x) {
      EXPECT_EQ(x.askCode(), kFailure);
    }
    EXPECT_EQ(zjhost::files::open_work_files(), 0);
    EXPECT_EQ(zjhost::rm::live_texts(), 0);
  }
}

}  // namespace
