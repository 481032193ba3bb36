// The flat tag set behind the conversion's membership and visited sets, checked
// against std::set over mixed inserts and erases (erasing moves members back within
// their runs, the part most easily got wrong).
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cam_records/tag_set.h"

namespace {

TEST(CamTagSet, AgreesWithStdSetOverMixedInsertsAndErases) {
  for (unsigned range : {20u, 300u, 100000u}) {
    std::mt19937 rng(range);
    std::uniform_int_distribution<unsigned> pick(0, range);
    varnel::cam::TagSet flat;
    std::set<tag_t> plain;
    for (int step = 0; step < 20000; ++step) {
      const tag_t t = pick(rng);
      switch (step % 3) {
        case 0:
        case 1: ASSERT_EQ(flat.insert(t), plain.insert(t).second) << "insert " << t; break;
        default: ASSERT_EQ(flat.erase(t), plain.erase(t) != 0) << "erase " << t; break;
      }
      ASSERT_EQ(flat.size(), plain.size());
    }
    for (tag_t t = 0; t <= range && t < 5000; ++t) ASSERT_EQ(flat.contains(t), plain.count(t) != 0) << t;
  }
}

TEST(CamTagSet, EmptyAndNullTag) {
  varnel::cam::TagSet s;
  EXPECT_FALSE(s.contains(7));
  EXPECT_FALSE(s.erase(7));
  EXPECT_FALSE(s.contains(NULL_TAG));
  EXPECT_TRUE(s.insert(NULL_TAG));
  EXPECT_FALSE(s.insert(NULL_TAG));
  EXPECT_TRUE(s.contains(NULL_TAG));
  EXPECT_EQ(s.size(), 1u);
  EXPECT_TRUE(s.erase(NULL_TAG));
  EXPECT_TRUE(s.empty());
}

}  // namespace
