// QBX FEM data reader: without a loaded header every descriptor read reports the
// error; with a test header the statuses, chains, page cache and descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app_modules/fem.h"
#include "zjhost/fem.h"
#include "zjhost/system.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/reset.h"
#include "qbx_image.h"

namespace {

namespace vf = varnel::fem;
using varnel_test::QbxImage;
constexpr const char* kError = "TSERR Error Reading QBX File  \n";

class Qbx : public ::testing::Test {
 protected:
  void SetUp() override { zjhost::testing::reset(); }
  void TearDown() override { vf::qbx_reset(); }

  // Elements: records 1 and 2 (kind 3), record 3 empty; loads: record 4 (kind 4,
  // file application 3) and record 5 (kind 7, file application 4). The header may
  // count more kind-4 records than the kind's chain holds.
  void load_sample(int kind4_count = 1) {
    QbxImage img(4);
    img.record(1, 2, 20, {3000, 3100});
    img.block(3000, 0, {('H' << 8) | 'e', ('x' << 8) | '8'});  // "Hex8" then blanks
    img.block(3100, 3200, {17, 27, 5});                         // ints split over two blocks
    img.block(3200, 0, {6, 0, 2, 4});
    img.record(2, 0, 20, {3300, 3400});
    img.block(3300, 0, {('Q' << 8) | 'd'});
    img.block(3400, 0, {7, 10, 1, 2, 0, 0, 0});
    img.set(img.entry(3), -1);
    img.record(4, 0, 30, {5000, 5100}, 1);
    img.block(5000, 0, std::vector<int>(20, 0));
    img.chars(5004, "Unif Surf Press     and more text here  ");
    img.block(5100, 0, {3, 1, 1, 9, 0, 1, 0, 2, 1, 2});
    img.record(5, 0, 30, {5200, 5300}, 0);
    img.block(5200, 0, std::vector<int>(20, ('A' << 8) | 'B'));
    img.block(5300, 0, {4, 3, 1, 0, 1, 2, 3, 0, 0, 0});
    vf::QbxHeader h = img.write(dir_.file("a.qbx"));
    h.highest_record = 5;
    h.first_record[3] = 1;
    h.record_count[3] = 2;
    h.first_record[4] = 4;
    h.record_count[4] = kind4_count;
    h.first_record[7] = 5;
    h.record_count[7] = 1;
    vf::qbx_load_test_state(h);
  }

  zjhost::testing::TempDir dir_;
};

TEST_F(Qbx, WithoutAHeaderEveryDescriptorReadReportsAndLeavesItsOutputs) {
  char name[12] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  int shape = -5, node_template = -6, masks[5] = {9, 9, 9, 9, 9}, size = -7, p = 1;
  QBX_element_descriptor(&p, name, &shape, &node_template, masks);
  EXPECT_EQ(zjhost::system_log(), kError);
  EXPECT_EQ(std::string(name, 12), "xxxxxxxxxxxx");
  EXPECT_EQ(shape, -5);
  EXPECT_EQ(masks[4], 9);
  QBX_element_table_size(&size);
  EXPECT_EQ(size, -7);
  int mode = -1, app = -1, pos = -1;
  QBX_load_direction_mode(&p, &app, &mode, &pos);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(zjhost::system_log(), std::string(kError) + kError + kError);
}

TEST_F(Qbx, StatusesOfRecordsAndItems) {
  load_sample();
  int attributes[5] = {}, status = -1, next = -1;
  struct Case {
    int record;
    int want;
  } cases[] = {{1, 0}, {3, 98}, {6, 99}, {0, 99}, {-4, 99}};
  for (const Case& c : cases) {
    QBX_record_attributes(&c.record, attributes, &status);
    EXPECT_EQ(status, c.want) << c.record;
  }
  int one = 1, kind = 3;
  QBX_next_record(&one, &kind, &next, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(next, 2);
  int words[40] = {}, item = 2, count = 7;
  QBX_read_item_words(&one, &item, &count, words, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ((std::vector<int>(words, words + 7)), (std::vector<int>{17, 27, 5, 6, 0, 2, 4}));
  count = 21;  // more than the record's 20 items
  QBX_read_item_words(&one, &item, &count, words, &status);
  EXPECT_EQ(status, 96);
  count = 8;  // the chain holds 7
  QBX_read_item_words(&one, &item, &count, words, &status);
  EXPECT_EQ(status, 97);
}

TEST_F(Qbx, AChainThatLoopsOrLeavesTheFileEndsWith97) {
  QbxImage img(1);
  img.record(1, 0, 100, {600, 700});
  img.block(600, 600, {});            // links back to itself, holding nothing
  img.block(700, 999999, {1});        // links outside the file
  vf::QbxHeader h = img.write(dir_.file("loop.qbx"));
  h.highest_record = 1;
  vf::qbx_load_test_state(h);
  int one = 1, two = 2, count = 50, status = 0, words[50] = {};
  QBX_read_item_words(&one, &one, &count, words, &status);
  EXPECT_EQ(status, 97);
  QBX_read_item_words(&one, &two, &count, words, &status);
  EXPECT_EQ(status, 97);
  int address = 2560 - 1, n = 4;
  QBX_read_words(&address, &n, words, &status);
  EXPECT_EQ(status, 97);
}

// Counts in the header beyond the records the file can hold (80 index entries per
// page) are bounded by them, so a chain that loops gives at most that many records.
TEST_F(Qbx, HeaderCountsAreBoundedByTheRecordsTheFileHolds) {
  QbxImage img(1);
  img.record(1, 1, 20, {600, 700});  // the kinds' chains loop on record 1
  img.block(600, 0, {('L' << 8) | 'p'});
  img.block(700, 0, {4, 1, 1, 0, 0, 1, 0, 0, 0, 0});
  vf::QbxHeader h = img.write(dir_.file("counts.qbx"));
  h.highest_record = 1;
  for (int kind : {3, 4, 5, 7}) {
    h.first_record[kind] = 1;
    h.record_count[kind] = 2147483647;
  }
  vf::qbx_load_test_state(h);
  int size = 0;
  QBX_element_table_size(&size);
  EXPECT_EQ(size, 80);
  char name[40];
  int shape = -1, node_template = 0, masks[5] = {};
  int p = 80;
  QBX_element_descriptor(&p, name, &shape, &node_template, masks);
  EXPECT_EQ(shape, 4);
  p = 81;  // beyond the records of the file
  shape = -1;
  QBX_element_descriptor(&p, name, &shape, &node_template, masks);
  EXPECT_EQ(shape, -1);
  EXPECT_EQ(zjhost::system_log(), kError);
  // Loads: three kinds of at most 80 records each; a position beyond them gives zeros.
  int available = 9, application = 9;
  p = 241;
  QBX_load_application(&p, &available, &application);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(application, 0);
  p = 240;
  QBX_load_application(&p, &available, &application);
  EXPECT_EQ(application, 3);  // a 4 in the file is a face load
}

TEST_F(Qbx, ElementDescriptorsFollowTheKindsChainFromTheCursor) {
  load_sample();
  char name[12];
  int shape = 0, node_template = 0, masks[5] = {}, size = 0;
  QBX_element_table_size(&size);
  EXPECT_EQ(size, 2);
  for (int p : {2, 1, 2}) {
    QBX_element_descriptor(&p, name, &shape, &node_template, masks);
    if (p == 1) {
      EXPECT_EQ(std::string(name, 12), "Hex8        ");
      EXPECT_EQ(shape, 17);
      EXPECT_EQ(node_template, 27);
      EXPECT_EQ((std::vector<int>(masks, masks + 5)), (std::vector<int>{5, 6, 0, 2, 4}));
    } else {
      EXPECT_EQ(std::string(name, 2), "Qd");
      EXPECT_EQ(shape, 7);
    }
  }
  int p = 3;  // past the chain
  shape = -1;
  QBX_element_descriptor(&p, name, &shape, &node_template, masks);
  EXPECT_EQ(shape, -1);
  EXPECT_EQ(zjhost::system_log(), kError);
}

TEST_F(Qbx, LoadDescriptorsSpanTheLoadKindsAndExchangeEdgeAndFace) {
  load_sample();
  zjhost::fem::set_option(200, 0);
  int p = 1, available = 0, application = 0, ints = 0, reals = 0, vectors = 0;
  QBX_load_application(&p, &available, &application);
  EXPECT_EQ(application, 4);  // a 3 in the file is an edge load
  EXPECT_EQ(available, 1);    // attribute 2 = option 200 + 1
  QBX_load_value_counts(&p, &ints, &reals, &vectors);
  EXPECT_EQ(ints, 0);
  EXPECT_EQ(reals, 1);
  EXPECT_EQ(vectors, 0);
  char name[20];
  int enabled = 7;
  QBX_load_name(&p, name, &enabled);
  EXPECT_EQ(std::string(name, 20), "Unif Surf Press     ");
  EXPECT_EQ(enabled, 0);
  int flags[45];
  std::fill(flags, flags + 45, -9);
  QBX_load_component_flags(&p, flags);
  EXPECT_EQ((std::vector<int>(flags, flags + 7)), (std::vector<int>{0, 1, 0, 0, 1, 0, -9}));

  p = 2;
  QBX_load_application(&p, &available, &application);
  EXPECT_EQ(application, 3);
  EXPECT_EQ(available, -1);
  QBX_load_value_counts(&p, &ints, &reals, &vectors);
  EXPECT_EQ(ints, 3);
  EXPECT_EQ(vectors, 1);
  int mode = 0, position = 0;
  QBX_load_direction_mode(&p, &application, &mode, &position);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(position, 1);

  p = 3;  // beyond all three kinds: zeros, no report
  QBX_load_application(&p, &available, &application);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(application, 0);
  EXPECT_EQ(zjhost::system_log(), "");
}

// The load's availability compares attribute 2 with option 200 + 1 truncated; an option
// beyond the ints or no number matches nothing.
TEST_F(Qbx, TheAvailabilityOptionMayBeAnyReal) {
  load_sample();
  struct Case {
    double option;
    int available;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{0.0, 1}, Case{0.75, 1}, Case{-0.5, 1}, Case{1.0, -1}, Case{2147483647.0, -1},
                        Case{1e300, -1}, Case{-1e300, -1}, Case{inf, -1}, Case{std::nan(""), -1}}) {
    zjhost::fem::set_option(200, c.option);
    int p = 1, available = 9, application = 9;
    QBX_load_application(&p, &available, &application);
    EXPECT_EQ(available, c.available) << c.option;
    EXPECT_EQ(application, 4) << c.option;
  }
}

TEST_F(Qbx, ALoadKindWhoseChainEndsEarlyGoesOnWithTheNextKind) {
  load_sample(2);  // kind 4 counts two records; its chain holds record 4 only
  zjhost::fem::set_option(200, 0);
  for (int p : {2, 3}) {
    SCOPED_TRACE(p);
    int available = 9, application = 9;
    QBX_load_application(&p, &available, &application);
    EXPECT_EQ(application, 3);  // record 5, the first of kind 7
    EXPECT_EQ(available, -1);
  }
  EXPECT_EQ(zjhost::system_log(), "");
}

TEST_F(Qbx, PageCacheEvictsTheOldestCleanSlotAndWritesBackADirtyOne) {
  QbxImage img(24);
  vf::QbxHeader h = img.write(dir_.file("pages.qbx"));
  h.highest_record = 0;
  vf::qbx_load_test_state(h);
  int words[1], one = 1, status = 0;
  auto touch = [&](int page) {
    int address = (page - 1) * 2560 + 1;
    QBX_read_words(&address, &one, words, &status);
    ASSERT_EQ(status, 0);
  };
  for (int page = 1; page <= 19; page += 2) touch(page);  // fills slots 0..9
  for (int s = 0; s < 10; ++s) EXPECT_EQ(vf::qbx_slot_first_page(s), 2 * s + 1);
  touch(1);   // slot 0 is now the most recent
  touch(21);  // evicts slot 1 (page 3), the oldest
  EXPECT_EQ(vf::qbx_slot_first_page(0), 1);
  EXPECT_EQ(vf::qbx_slot_first_page(1), 21);

  for (int s = 0; s < 10; ++s) vf::qbx_mark_slot_dirty(s);
  zjhost::journal().watch("fm1220");
  touch(23);  // no clean slot: the oldest (slot 2, page 5) is written back first
  ASSERT_EQ(zjhost::journal().calls_of("fm1220").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("fm1220")[0].args[1], "&40");
  EXPECT_EQ(vf::qbx_slot_first_page(2), 23);
}

}  // namespace
