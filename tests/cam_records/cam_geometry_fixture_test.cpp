// The shipped version-14 CAM geometry part in the text form: its making, its round trip,
// and the geometry layout steps of ladder groups 37 and 48 run on it in ladder order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

const std::string kFixture = std::string(VARNEL_FIXTURES) + "/cam-geometry-v14.json";

// A file that can't be opened yields an empty string, not an error, so a caller has to check for
// emptiness itself, as the round-trip test does.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An old record linking `target`: ints from item 2, reals from `real_item`.
void add_old(tag_t e, int code, tag_t target, std::vector<int> words, int real_item = 0,
             std::vector<double> reals = {}) {
  int partner = 0, one = 1, record = 0, item = 2, n = static_cast<int>(words.size());
  // rm241 stores the link and sets `record`, the record number that the writes below address, so
  // it has to run first. With no words and no reals the record holds just its link.
  rm241(&e, &code, &partner, &one, &target, &record);
  if (n > 0) rm432(&e, &code, &record, &item, &n, words.data());
  if (!reals.empty()) {
    // `reals` is a by-value copy, so the padding stays local: {0.25, 0.75} becomes those two
    // followed by 13 zeros, at items 63 to 77 for a member.
    if (reals.size() < 15) reals.resize(15, 0.0);  // a member carries 15 placement reals
    int m = static_cast<int>(reals.size());
    rm433(&e, &code, &record, &real_item, &m, reals.data());
  }
}

// 62 words: reals 0.5, 1.5, ... in words 0..23, ints 48..59 = 100 + w, word 60 the member kind.
std::vector<int> member(int kind) {
  // add_old writes from item 2, so word w lands on item w + 2: word 48 on item 50, and word 60 on
  // item 62, directly before the reals at item 63.
  std::vector<int> w(61, 0);
  for (int k = 0; k < 12; ++k) {
    const double d = 0.5 + k;
    std::memcpy(&w[static_cast<std::size_t>(2 * k)], &d, sizeof d);
  }
  for (int k = 48; k < 60; ++k) w[static_cast<std::size_t>(k)] = 100 + k;
  w[60] = kind;
  return w;
}

tag_t make() {
  PartBuilder b;
  b.workPart().version(14).fileName("cam-geometry-v14.prt");
  std::vector<int> setup(51, 0);
  const double feed = 12.5;
  std::memcpy(&setup[0], &feed, sizeof feed);
  // The migrated record shows this value at item 81, and the real in words 0 and 1 at item 1.
  setup[48] = 3;
  b.entity(110).as("setup").ints(3618048, setup);
  b.entity(111, 1).as("pocket");
  b.entity(3).as("line");
  b.entity(5).as("arc");
  // Tags exist once the part is built, so the old records, which link entities by tag, are added
  // after this.
  b.build();
  const tag_t g = b.tag("pocket");
  add_old(g, 75118659, b.tag("line"), member(1), 63, {0.25, 0.75});
  // This member links nothing, so the repair drops it, and the arc's member becomes the second
  // ring record.
  add_old(g, 75118659, NULL_TAG, member(2), 63, {0.0});
  add_old(g, 75118659, b.tag("arc"), member(3), 63, {0.5});
  std::vector<int> boundary(42, 0);
  boundary[40] = 7;
  boundary[41] = 8;
  add_old(g, 69941411, b.tag("arc"), boundary);
  // A back pointer from the line to the geometry, the one record counted in the log's corrupt back
  // pointer line.
  add_old(b.tag("line"), rtc(901), g, {});
  return CONTEXT_ask_work_part();
}

TEST(CamGeometryFixture, WriteShippedFixture) {
  const char* folder = std::getenv("VARNEL_WRITE_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "VARNEL_WRITE_FIXTURES not set";
  zjhost::testing::reset();
  std::ofstream(std::string(folder) + "/cam-geometry-v14.json") << zjhost::text_form::write(make());
}

TEST(CamGeometryFixture, TheShippedPartIsTheBuiltOneAndComesBackWhole) {
  zjhost::testing::reset();
  const std::string text = slurp(kFixture);
  ASSERT_FALSE(text.empty());
  // Any change to make() or to the text form breaks this comparison until the shipped file is
  // written again through WriteShippedFixture.
  EXPECT_EQ(zjhost::text_form::write(make()), text);
  zjhost::testing::reset();
  EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(text)), text);
}

TEST(CamGeometryFixture, Groups37And48MigrateEveryOldRecord) {
  zjhost::testing::reset();
  tag_t part = zjhost::text_form::read(slurp(kFixture));
  CONTEXT_set_work_part(part);
  zjhost::clear_system_log();
  cam_migrate_type110_records();
  cam_repair_geometry_records();
  // The order matters: the repair turns 69941411 into 338382595, and this step then turns
  // 338382595 into 338518787, so the user boundary gets there only if the repair has run.
  cam_migrate_geometry_record_layout();

  const int setup_type = 110, geometry_type = 111;
  tag_t setup = NULL_TAG, g = NULL_TAG;
  es0064(&setup_type, &setup);
  es0064(&geometry_type, &g);
  int code = 6245922, record = 1, item = 1, ints_item = 81, count = 1;
  double feed = 0;
  int kind = 0;
  rm423(&setup, &code, &record, &item, &count, &feed);
  rm422(&setup, &code, &record, &ints_item, &count, &kind);
  EXPECT_EQ(feed, 12.5);
  EXPECT_EQ(kind, 3);

  // Two ring records of the three members; the user boundary in the V10.6 layout.
  int ring = rtc(1262);
  EXPECT_EQ(rm503(&g, &ring, nullptr), 2);
  int old_member = 75118659, old_boundary = 69941411, user = 338382595, user106 = 338518787;
  EXPECT_EQ(rm503(&g, &old_member, nullptr), 0);
  EXPECT_EQ(rm503(&g, &old_boundary, nullptr), 0);
  EXPECT_EQ(rm503(&g, &user, nullptr), 0);
  ASSERT_EQ(rm503(&g, &user106, nullptr), 1);
  int ints[4] = {}, four = 4, item42 = 42;
  rm422(&g, &user106, &record, &item42, &four, ints);
  // The old words 40 and 41 keep items 42 and 43; the two further ints of the newer layout are
  // zero.
  EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{7, 8, 0, 0}));
  double real = 0;
  int item2 = 2, item64 = 64, second = 2;
  rm423(&g, &ring, &record, &item2, &count, &real);
  EXPECT_EQ(real, 0.5);
  rm423(&g, &ring, &second, &item64, &count, &real);
  EXPECT_EQ(real, 0.5);  // the third member's first real

  const std::string log = zjhost::system_log();
  // Only the end of the line is matched, because the text before it contains the geometry's tag
  // number.
  EXPECT_NE(log.find("had 1 invalid boundary members removed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ka13sc: removing 1 MA13SC corrupt back pointer records"), std::string::npos) << log;
}

}  // namespace
