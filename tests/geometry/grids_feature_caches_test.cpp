// Display grids of old parts and the parameters of old feature caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "varnel/geometry.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

using zjhost::testing::simple_ints;
using zjhost::testing::simple_reals;

namespace {

// Checks how conversion of older parts turns stored display-grid values into grid parameters per
// context, and how feature caches get their current parameters. A grid test builds a small part,
// sets host grid records where kept fields matter, runs a conversion with a version number and
// reads back entities, host records and journal. The building must be finished before the
// conversion, and a journal count proves something about one call only if the journal is cleared
// just before it. The helpers read fields by byte offset, list grid objects and test for a
// leftover transient mark. Tests that loop over several parts reset the host themselves.
int int_at(const SKEL_grid_s& r, std::size_t offset) {
  int v;
  std::memcpy(&v, r.bytes + offset, sizeof v);
  return v;
}
// The bytes are copied into a double because the record is a raw byte array; reading through a
// cast pointer would break aliasing and could be misaligned.
double real_at(const SKEL_grid_s& r, std::size_t offset) {
  double v;
  std::memcpy(&v, r.bytes + offset, sizeof v);
  return v;
}
// Whether the work part is left marked: asking marks it, so the mark is cleared again.
bool left_marked() {
  const tag_t part = CONTEXT_ask_work_part();
  const bool was = PART_set_transient_mod(part);
  // Only a mark set by the question itself is taken off; one that was already there stays, so
  // asking again gives the same answer.
  if (!was) PART_clear_transient_mod(part);
  return was;
}
// Both ends are included, so range(1, 95) gives 95 values and record n sits at index n - 1:
// ints[90] is record 91. The result is empty when to is below from.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}
// Old grids share type 52, subtype 1 with the grid objects, so the cast is what tells them apart.
// Entity state is not looked at: condemned grid objects can be in the result, and a caller that
// wants live ones must filter by state.
std::vector<tag_t> grid_objects() {
  std::vector<tag_t> out;
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_subtype(CONTEXT_ask_work_part(), 52, 1, &t) != NULL_TAG;)
    if (dynamic_cast<Orv::SKELETON_grid*>(TAG_ask_pointer_of_tag(t)) != nullptr) out.push_back(t);
  return out;
}

// A host record filled with a pattern, so that kept fields show.
SKEL_grid_s pattern(unsigned char byte, int word) {
  SKEL_grid_s r;
  std::memset(r.bytes, byte, sizeof r.bytes);
  std::memcpy(r.bytes + 4, &word, sizeof word);
  return r;
}

TEST(Grids, OldGridAndDisplaySettingsBecomeParametersPerContext) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.entity(52, 1).as("old");
  std::vector<int> ints = range(1, 95);
  ints[90] = 1;  // 91: 1 -> offset 8 = 0
  ints[91] = 1;  // 92: 1 -> offset 2 = 1
  ints[92] = 1;  // 93: 1 -> offset 0 = 1 (context 2)
  std::vector<double> reals;
  for (int i = 1; i <= 60; ++i) reals.push_back(i + 0.5);
  b.entity(53, 20).as("display").simpleInts(65600, ints).simpleReals(201588768, reals);
  b.build();
  // The contexts get different words at offset 4, 22 and 11, so a record written to the wrong
  // context would show. Both are set before the conversion, which keeps the host's value in fields
  // it does not fill.
  zjhost::grid::set_parameters(2, pattern(0x11, 22));
  zjhost::grid::set_parameters(1, pattern(0x11, 11));
  SKELETON_convert_v19(38);
  EXPECT_EQ(RM_ask_entity_state(b.tag("old")) & 3, 2);
  EXPECT_EQ(grid_objects().size(), 3u);
  EXPECT_FALSE(left_marked());
  for (int context : {2, 1}) {
    const SKEL_grid_s r = zjhost::grid::parameters(context);
    // Record 93 is 1 and selects context 2, so only that context gets 1 in byte 0; context 1 gets
    // 0 rather than keeping its 0x11.
    EXPECT_EQ(r.bytes[0], context == 2 ? 1 : 0) << context;
    EXPECT_EQ(r.bytes[2], 1);
    EXPECT_EQ(int_at(r, 4), context == 2 ? 22 : 11);
    EXPECT_EQ(int_at(r, 8), 0);
    EXPECT_EQ(r.bytes[40], 0);
    // Real record n holds n + 0.5, so each value names its source: offset 48 comes from record 43
    // and offset 56 from 44. The last pair is crossed, with offset 88 from record 54 and offset 96
    // from 53.
    EXPECT_EQ(real_at(r, 48), 43.5);
    EXPECT_EQ(real_at(r, 56), 44.5);
    EXPECT_EQ(real_at(r, 88), 54.5);
    EXPECT_EQ(real_at(r, 96), 53.5);
    for (std::size_t o : {64, 68, 104, 108}) EXPECT_EQ(int_at(r, o), 1) << o;
    EXPECT_EQ(r.bytes[80], 0);
    EXPECT_EQ(r.bytes[1], 0x11);  // every other field as the host gave it
  }
  // Records 91-93 and 43-54 are removed.
  std::vector<int> left = range(1, 90);
  left.insert(left.end(), {94, 95});
  EXPECT_EQ(simple_ints(b.tag("display"), 65600), left);
  // Twelve of the sixty reals, 43 to 54, are gone, which leaves 48.
  EXPECT_EQ(simple_reals(b.tag("display"), 201588768).size(), 48u);
}

TEST(Grids, ShortDisplayDataKeepsTheHostsValues) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.entity(52, 1).as("old");
  // The list stops at 92, so record 93 does not exist, and the three reals below end far short of
  // record 43. Each missing record must leave its field as the host had it, while 91 and 92 are
  // still read and removed.
  std::vector<int> ints = range(1, 92);
  ints[90] = 1;
  b.entity(53, 20).as("display").simpleInts(65600, ints).simpleReals(201588768, {1, 2, 3});
  b.entity(53, 20).as("second").simpleInts(65600, range(1, 95));
  b.build();
  zjhost::grid::set_parameters(2, pattern(0x07, 3));
  SKELETON_convert_v19(30);
  const SKEL_grid_s r = zjhost::grid::parameters(2);
  EXPECT_EQ(int_at(r, 8), 0);    // record 91 read
  EXPECT_EQ(r.bytes[2], 0);      // record 92 (= 92) read: not 1
  EXPECT_EQ(r.bytes[0], 0x07);   // record 93 missing: the host's value
  EXPECT_EQ(real_at(r, 48), real_at(pattern(0x07, 3), 48));
  EXPECT_EQ(simple_ints(b.tag("display"), 65600), range(1, 90));
  EXPECT_EQ(simple_reals(b.tag("display"), 201588768).size(), 3u);
  EXPECT_EQ(simple_ints(b.tag("second"), 65600), range(1, 95));  // only the first display entity
}

TEST(Grids, NoOldGridNoGridObjects) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.entity(53, 20).simpleInts(65600, range(1, 95));
  b.build();
  SKELETON_convert_v19(20);
  EXPECT_TRUE(grid_objects().empty());
  EXPECT_EQ(zjhost::journal().count("SKELETON_create_grid_objects"), 0u);
}

TEST(Grids, Qj1GridObjectsGetTheirContextsOrAreDeleted) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.build();
  SKELETON_create_grid_objects(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()));
  const std::vector<tag_t> grids = grid_objects();
  ASSERT_EQ(grids.size(), 3u);
  SKELETON_convert_v20(39);
  std::vector<int> words;
  for (tag_t g : grids) words.push_back(static_cast<Orv::SKELETON_grid*>(TAG_ask_pointer_of_tag(g))->grid_context);
  // The contexts are compared in cycling order, so this also fixes which of the three objects gets
  // which context.
  EXPECT_EQ(words, (std::vector<int>{4, 5, 6}));
  EXPECT_GE(zjhost::undo_entries().size(), 3u);
  // With converted contexts already in the part, the grid objects go.
  zjhost::rm::create_entity(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()), 52, 4);
  SKELETON_convert_v20(40);
  for (tag_t g : grids) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(g));
  // The first grid logged for deletion: nothing more happens.
  zjhost::journal().clear();
  SKELETON_convert_v20(40);
  EXPECT_EQ(zjhost::journal().count("SKELETON_create_grid_objects"), 0u);
}

TEST(Grids, PreQj1GridInAQj1PartIsNotedAndConverted) {
  for (const bool with_grid_objects : {false, true}) {
    SCOPED_TRACE(with_grid_objects ? "grid objects after the old grid" : "the old grid alone");
    zjhost::reset_all();
    zjhost::testing::PartBuilder b;
    b.workPart();
    b.entity(52, 1).as("old");
    b.build();
    if (with_grid_objects) SKELETON_create_grid_objects(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()));
    const std::vector<tag_t> before = grid_objects();
    // Checking is on for the conversion alone; the note expected below is looked for after it is
    // back at 0.
    MACH__checking_level = 1;
    SKELETON_convert_v20(39);
    MACH__checking_level = 0;
    // The old grid and the grid objects beside it are condemned; three grid objects are made anew.
    EXPECT_EQ(RM_ask_entity_state(b.tag("old")) & 3, 2);
    for (tag_t g : before) EXPECT_EQ(RM_ask_entity_state(g) & 3, 2) << g;
    std::vector<tag_t> live;
    // The two low state bits tell the objects apart: 2 is condemned, 3 is live. With grid objects
    // made beforehand the cycle can return both kinds, so only the live ones may be counted as
    // new.
    for (tag_t g : grid_objects())
      if ((RM_ask_entity_state(g) & 3) == 3) live.push_back(g);
    EXPECT_EQ(live.size(), 3u);
    for (tag_t g : live) EXPECT_EQ(std::count(before.begin(), before.end(), g), 0) << g;
    ASSERT_FALSE(zjhost::notes().empty());
    EXPECT_EQ(zjhost::notes().back().text, "SKELETON conversion of pre-QJ1 grid object.");
    EXPECT_EQ(zjhost::notes().back().file, "varnel/no/ind/skeleton_conversion");
  }
}

TEST(Grids, TransientMarkClearedWhenAHostCallRaises) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  b.entity(52, 1);
  b.build();
  zjhost::faults().raise("SKELETON_GRID_set_grid_parameters", 77);
  EXPECT_THROW(SKELETON_convert_v19(10), Orv::Error::Exception);
  zjhost::faults().clear();
  EXPECT_FALSE(left_marked());
}

struct Caches : ::testing::Test {
  tag_t part = 0;
  void SetUp() override {
    zjhost::testing::PartBuilder b;
    b.workPart();
    part = b.build();
  }
  Orv::FEAT_CACHE* cache(int feature_type) {
    // The counter is static, so it runs on through all tests of the fixture and no two caches
    // share a feature record, which would make them share a feature type.
    static tag_t frec = 900;
    ++frec;
    zjhost::feat_cache::set_feature_type(frec, feature_type);
    return static_cast<Orv::FEAT_CACHE*>(TAG_ask_pointer_of_tag(zjhost::feat_cache::create(part, frec)));
  }
  static std::vector<int> ids(const Orv::FEAT_CACHE* c) {
    std::vector<int> out;
    for (const auto& [id, tag] : c->params) out.push_back(id);
    return out;
  }
};

TEST_F(Caches, ThreadAndLengthParametersByFeatureType) {
  Orv::FEAT_CACHE* slot = cache(12);
  Orv::FEAT_CACHE* thread = cache(5);
  Orv::FEAT_CACHE* pocket = cache(8);
  FEAT_CACHE_part_convert(39);
  EXPECT_EQ(ids(slot), (std::vector<int>{33, 34, 35}));
  EXPECT_EQ(ids(thread), (std::vector<int>{29, 30, 31, 32}));
  EXPECT_EQ(ids(pocket), (std::vector<int>{33, 34}));
  // The static_cast relies on parameter 34 being a length parameter and would not notice another
  // class; the field values below are the actual check.
  auto* length = static_cast<Orv::FEAT_CACHE_param_length*>(slot->AskParameter(34));
  EXPECT_EQ(length->kind, 2);
  EXPECT_EQ(length->pair[0], 7);
  EXPECT_EQ(length->pair[1], 2);
  auto* full = static_cast<Orv::FEAT_CACHE_param_direct_r*>(thread->AskParameter(31));
  EXPECT_EQ(full->name, "full_thread");
  EXPECT_EQ(full->condition, 4);
  EXPECT_EQ(full->value, 1.0);
  // Present parameters are not made again; version 40 adds no thread parameters.
  Orv::FEAT_CACHE* later = cache(6);
  zjhost::journal().clear();
  FEAT_CACHE_part_convert(40);
  EXPECT_TRUE(ids(later).empty());
  // The slot and pocket caches still hold their length parameters from the first run, so a count
  // of zero shows that the conversion looks for an existing id before making one.
  EXPECT_EQ(zjhost::journal().count("FEAT_CACHE_param_lengthFactory::object"), 0u);
  FEAT_CACHE_part_convert(41);
  EXPECT_EQ(zjhost::journal().count("FEAT_CACHE_param_lengthFactory::object"), 0u);
}

TEST_F(Caches, OldRealBlendRadiusIsReplaced) {
  Orv::FEAT_CACHE* small = cache(0);
  Orv::FEAT_CACHE* large = cache(0);
  // The two radii lie either side of the switching point: 1e-10 must leave switched at 0 and 2e-10
  // must set it to 1, with the value itself carried over exactly in both cases.
  const tag_t old_small = zjhost::feat_cache::add_real(small->GetTag(), 28, 1e-10);
  const tag_t old_large = zjhost::feat_cache::add_real(large->GetTag(), 28, 2e-10);
  FEAT_CACHE_part_convert(38);
  // Both the old and the new parameter use id 28, so finding one proves nothing; the dynamic_cast
  // gives null if the old real parameter is still in place.
  auto* s = dynamic_cast<Orv::FEAT_CACHE_param_blend_rad*>(small->AskParameter(28));
  auto* l = dynamic_cast<Orv::FEAT_CACHE_param_blend_rad*>(large->AskParameter(28));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(s->value, 1e-10);
  EXPECT_EQ(s->switched, 0);
  EXPECT_EQ(l->value, 2e-10);
  EXPECT_EQ(l->switched, 1);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old_small));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old_large));
  // A blend radius of the current class stays.
  zjhost::journal().clear();
  FEAT_CACHE_part_convert(38);
  EXPECT_EQ(zjhost::journal().count("FEAT_CACHE_param_blend_radFactory::object"), 0u);
}

}  // namespace

namespace {
// A host error at each call of the grid step in turn (the first three calls of each
// service): it reaches the caller, the transient mark is cleared, the tag set and
// its array are given back.
TEST(Grids, AHostErrorAtAnyCallLeavesNothingBehind) {
  auto build = [] {
    zjhost::reset_all();
    zjhost::testing::PartBuilder b;
    b.workPart();
    b.entity(52, 1);
    b.entity(52, 1);
    b.entity(53, 20).simpleInts(65600, range(1, 95)).simpleReals(201588768, std::vector<double>(60, 1.0));
    b.build();
  };
  build();
  // A run without faults records which services are called and how often. Those counts drive the
  // loop, so a service newly used by the conversion is covered without editing the test.
  zjhost::faults().count_calls(true);
  SKELETON_convert_v19(30);
  const auto counts = zjhost::faults().call_counts();
  zjhost::faults().clear();
  ASSERT_FALSE(counts.empty());
  for (const auto& [service, n] : counts) {
    // These services do the giving back, so an error raised in one of them would stop the very
    // cleanup that is checked here.
    if (service == "PART_clear_transient_mod" || service == "SM_free" || service == "OM_delete_object") continue;
    for (int nth = 1; nth <= std::min(n, 3); ++nth) {
      // A fresh part each time makes the nth call the same one as in the counted run. A service
      // called seven times is tried at calls 1, 2 and 3, one called twice at 1 and 2.
      build();
      // Taken after the part is built and before the fault is set, so the difference covers the
      // failed conversion alone.
      const std::size_t before = zjhost::live_blocks();
      zjhost::faults().raise(service, 4711, nth);
      EXPECT_EQ(zjhost::testing::error_code([] { SKELETON_convert_v19(30); }), 4711) << service << " " << nth;
      // The fault is removed first because left_marked calls host services too, and one of them
      // may be the service under test.
      zjhost::faults().clear();
      EXPECT_FALSE(left_marked()) << service << " " << nth;
      EXPECT_EQ(zjhost::live_blocks(), before) << service << " " << nth;
    }
  }
}
}  // namespace
