// Feature designs of tolerance features: old feature records moved into the rule,
// face-set member counts by sleep state, packed rule indices, counter names made
// unique, and the rule conversion of tolerance features with its flags.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
namespace tol = zjhost::tol;

// The builder is kept beside the tags so that a test can still ask for the faces by label after
// build().
struct DesignPart {
  tag_t part = NULL_TAG;
  tag_t feature = NULL_TAG;
  tag_t design = NULL_TAG;
  PartBuilder b;
};

// A work part with one tolerance feature (with a design unless `design` is false),
// faces "awake" and "asleep", and the save history given.
void build(DesignPart& d, bool design = true, std::vector<std::string> history = {"x", "Velkor V17.0.0.0"}) {
  // The host is reset first and the builder replaced, so one DesignPart can be built again within
  // a test. Answers, journal checks and changes to the objects belong after this call.
  zjhost::testing::reset();
  d.b = PartBuilder();
  d.b.workPart().version(38).history(std::move(history));
  // sleeping() belongs to the entity added last, which is the face "asleep".
  d.b.entity(251, 0).as("feature").entity(70, 0).as("awake").entity(70, 0).as("asleep").sleeping();
  d.part = d.b.build();
  d.feature = d.b.tag("feature");
  // The entity gets the tolerance feature class before a design is made for it.
  RM_change_entity_class(d.feature, TOL_FEAT_featureClassId, -1, nullptr);
  d.design = design ? tol::new_design(d.feature) : NULL_TAG;
}

// An awake face wants both counts positive and a sleeping one wants them negative, while 0 stays
// 0. Counts that already have the right sign are kept: -2 on a sleeping face stays -2. A member
// made without the full class keeps 2 and 3 even on a sleeping face.
TEST(FeatFaceSet, MemberCountsFollowTheSleepStateOfTheirFace) {
  struct Case {
    const char* face;
    bool full;  // FACE_SET_member, else FACE_SET_member_base
    int split, merge, want_split, want_merge;
  } cases[] = {
      {"asleep", true, 2, 3, -2, -3}, {"awake", true, -2, -3, 2, 3}, {"awake", true, 2, 3, 2, 3},
      {"asleep", true, -2, 0, -2, 0}, {"awake", true, 0, 0, 0, 0},    {"asleep", false, 2, 3, 2, 3},
      // The least int has no positive counterpart: the greatest stands for it.
      {"awake", true, INT_MIN, -1, INT_MAX, 1}, {"asleep", true, INT_MAX, 1, -INT_MAX, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.split) + " " + std::to_string(c.merge));
    DesignPart d;
    build(d);
    tag_t set = tol::new_face_set(d.design);
    tag_t m = tol::new_member(set, 0, c.full);
    tol::member(m) = {d.b.tag(c.face), c.split, c.merge};
    // The result is true for members that needed no change too, so it does not tell whether
    // something was written.
    EXPECT_TRUE(face_set_member_fix_counts(m));
    EXPECT_EQ(tol::member(m).split_count, c.want_split);
    EXPECT_EQ(tol::member(m).merge_count, c.want_merge);
  }
}

TEST(FeatFaceSet, MembersOfOnlyTheSecondListAreAddedAgain) {
  DesignPart d;
  build(d);
  tag_t set = tol::new_face_set(d.design);
  // Both members go into list 1, so list 0 has none until the second half of the test.
  tag_t m1 = tol::new_member(set, 1, true);
  tag_t m2 = tol::new_member(set, 1, true);
  tol::member(m1).face = d.b.tag("awake");
  tol::member(m2).face = d.b.tag("asleep");
  tol::face_set(set).has_list[0] = true;  // present but empty
  EXPECT_TRUE(face_set_fix_members(set));
  EXPECT_EQ(zjhost::journal().count("FACE_SET_add_face"), 2u);

  // The journal is emptied so that the count of 0 below speaks of the second call alone.
  zjhost::journal().clear();
  tol::member(tol::new_member(set, 0, true)).face = d.b.tag("awake");  // the first list is no longer empty
  EXPECT_TRUE(face_set_fix_members(set));
  EXPECT_EQ(zjhost::journal().count("FACE_SET_add_face"), 0u);
}

TEST(FeatDesign, OldFeatureRecordsMoveIntoTheEmptyRule) {
  DesignPart d;
  build(d);
  tag_t rule = tol::new_rule(d.design, true);
  // The null entry in the middle is dropped on the way to the rule, which ends with 501 and 503 in
  // their old order.
  tol::design(d.design).v17_frecs = {501, NULL_TAG, 503};
  bool converted = false;
  EXPECT_TRUE(feat_convert_design_v19(d.design, &converted));
  EXPECT_TRUE(converted);
  EXPECT_EQ(tol::rule(rule).frecs, (std::vector<tag_t>{501, 503}));
  EXPECT_TRUE(tol::design(d.design).v17_frecs.empty());
  EXPECT_EQ(zjhost::journal().count("FEAT_convert_rule_to_v19"), 1u);
  EXPECT_EQ(zjhost::journal().count("FEAT_rule_refresh_as_face_set"), 1u);

  // A conversion the host refuses leaves the design not converted.
  zjhost::answers().push_int("FEAT_convert_rule_to_v19", 0);
  // The flag is still true from the first call, so this also shows that a refused conversion
  // writes false to it.
  EXPECT_FALSE(feat_convert_design_v19(d.design, &converted));
  EXPECT_FALSE(converted);
}

TEST(FeatDesign, ADesignWithoutRuleIsConvertedAndTwoRulesAreRefused) {
  DesignPart d;
  build(d);
  bool converted = false;
  // With no rule there is nothing to move, and that counts as success: both the result and the
  // flag are true.
  EXPECT_TRUE(feat_move_v17_frecs(d.design, &converted));
  EXPECT_TRUE(converted);
  tol_feat_convert_feature_rules(d.part, 39);
  EXPECT_FALSE(TOL_FEAT_ask_status_flag(d.feature, 114));
  EXPECT_FALSE(TOL_FEAT_ask_status_flag(d.feature, 15));

  tol::new_rule(d.design, true);
  tol::new_rule(d.design, true);
  // The checking level is a global that outlives the test, so it is saved here and put back below.
  // With level 1 and strict off, the failed check lands in assertions() and the functions go on to
  // return false.
  const int level = MACH__checking_level;
  MACH__checking_level = 1;
  zjhost::set_strict(false);
  converted = false;
  EXPECT_FALSE(feat_move_v17_frecs(d.design, &converted));
  EXPECT_FALSE(feat_convert_rule_indices(d.design));
  MACH__checking_level = level;
  // Two entries, one from each of the two calls above.
  ASSERT_EQ(zjhost::assertions().size(), 2u);
  EXPECT_EQ(zjhost::assertions()[0].text, "num_rules <= 1");
  tol_feat_convert_feature_rules(d.part, 39);
  EXPECT_TRUE(TOL_FEAT_ask_status_flag(d.feature, 15));
  EXPECT_TRUE(TOL_FEAT_ask_status_flag(d.feature, 114));
}

TEST(FeatDesign, RuleIndexPairsArePackedIntoOneIntEach) {
  DesignPart d;
  build(d);
  tag_t rule = tol::new_rule(d.design, true);
  // The values are taken in pairs, the first of a pair going into the bits above the low byte. {1,
  // 2} gives 0x0102. 300 is 0x12C and does not fit a byte: {3, 300} gives 0x032C, not the sum
  // 0x042C.
  tol::rule(rule).indices = {1, 2, 3, 300};
  std::vector<int> packed;
  EXPECT_EQ(feat_rule_ask_indices(rule, &packed), 2);
  EXPECT_EQ(packed, (std::vector<int>{0x0102, 0x032C}));
  // The vector may be null when just the number of pairs is wanted.
  EXPECT_EQ(feat_rule_ask_indices(rule, nullptr), 2);
  // The packed values replace the pairs in the rule, so its list shrinks from four entries to two.
  EXPECT_TRUE(feat_convert_rule_indices(d.design));
  EXPECT_EQ(tol::rule(rule).indices, (std::vector<int>{0x0102, 0x032C}));
}

TEST(FeatDesign, OldRecordsGoForSplitRulesAndGiveTheFeatureRuleItsFaceMap) {
  DesignPart d;
  build(d);
  tol::design(d.design).v17_frecs = {501};
  feat_clear_v17_frecs(NULL_TAG);
  feat_clear_v17_frecs(d.design);  // no rule
  EXPECT_TRUE(tol::design(d.design).v17_frecs.empty());

  tag_t rule = tol::new_rule(d.design, true);
  tol::design(d.design).v17_frecs = {501, 502};
  feat_clear_v17_frecs(d.design);  // a feature rule keeps them
  EXPECT_EQ(tol::design(d.design).v17_frecs.size(), 2u);
  // Of the two records just the first has a face map. The rule takes over 777, and the records
  // that feat_clear_v17_frecs kept are then gone from the design.
  tol::set_frec_face_map(501, 777);
  tol_feat_fix_face_map(d.design);
  EXPECT_EQ(tol::rule(rule).face_map, 777u);
  EXPECT_TRUE(tol::design(d.design).v17_frecs.empty());

  DesignPart s;
  build(s);
  // With false the rule is not a feature rule, and then the records are dropped where the feature
  // rule above kept them.
  tol::new_rule(s.design, false);
  tol::design(s.design).v17_frecs = {501};
  feat_clear_v17_frecs(s.design);
  EXPECT_TRUE(tol::design(s.design).v17_frecs.empty());
}

TEST(FeatDesign, CounterNamesUsedTwiceAreRenamed) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(38).entity(251, 0).as("feature");
  // name() belongs to the entity before it. "FACES" is held by c1 and c2, but c2 is not put into
  // the design, so the clash is found by looking at the part and not at the design's own counters.
  b.entity(215, 0).as("c1").name("FACES").entity(215, 0).as("c2").name("FACES").entity(215, 0).as("c3").name("RECS");
  tag_t part = b.build();
  EXPECT_FALSE(feat_name_is_unique(part, "FACES"));
  EXPECT_TRUE(feat_name_is_unique(part, "RECS"));
  EXPECT_TRUE(feat_name_is_unique(part, "NONE"));
  tag_t design = tol::new_design(b.tag("feature"));
  tol::design(design).counters[0] = b.tag("c1");
  tol::design(design).counters[1] = b.tag("c3");
  // The count is raised before it goes into the name: 6 becomes 7, the counter is called
  // "FEATURE(7)", and 7 is stored. "RECS" is unique and uses up no number.
  tol::design(design).count = 6;
  EXPECT_TRUE(tol_feat_fix_design_names(design));
  EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("c1")), "FEATURE(7)");
  EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("c3")), "RECS");
  EXPECT_EQ(tol::design(design).count, 7);
  // Nothing is left to rename, so the result tells whether a name was changed and not whether the
  // call succeeded.
  EXPECT_FALSE(tol_feat_fix_design_names(design));
}

TEST(FeatRules, IndexFlagsFollowTheReleaseThatSavedThePart) {
  struct Case {
    const char* name;
    std::set<int> flags;
    const char* last_save;
    int v1804_answer;  // queued answer of FEAT_convert_rule_to_v1804
    bool indices_converted;
    std::set<int> want;
    const char* v1804_line;  // the call expected, or ""
  } cases[] = {
      {"109 set", {109, 110}, "Velkor V17.0.0.0", 1, true, {}, "false"},
      {"109 set, refused", {109, 110}, "Velkor V17.0.0.0", 0, true, {110}, "false"},
      {"saved by 18.0.4.2", {}, "Velkor V18.0.4.2", 1, true, {}, "true"},
      {"saved by 18.0.4.2, refused", {}, "Velkor V18.0.4.2", 0, true, {110}, "true"},
      {"neither, refused", {}, "Velkor V17.0.0.0", 0, false, {110}, "false"},
      {"neither", {}, "Velkor V17.0.0.0", 1, false, {}, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignPart d;
    build(d, true, {"x", c.last_save});
    tag_t rule = tol::new_rule(d.design, true);
    tol::rule(rule).frecs = {501};
    tol::rule(rule).indices = {1, 2};
    tol::object(d.feature).flags = c.flags;
    // The answer is queued after build(), which resets the host.
    zjhost::answers().push_int("FEAT_convert_rule_to_v1804", c.v1804_answer);
    tol_feat_convert_feature_rules(d.part, 38);
    EXPECT_EQ(tol::object(d.feature).flags, c.want);
    const std::vector<int> indices = c.indices_converted ? std::vector<int>{0x0102} : std::vector<int>{1, 2};
    EXPECT_EQ(tol::rule(rule).indices, indices);
    const auto calls = zjhost::journal().calls_of("FEAT_convert_rule_to_v1804");
    // A refused conversion is not tried again: one call is expected in all the cases.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], c.v1804_line);
  }
}

TEST(FeatRules, Flag11IsClearedOnFeatureAndDatumsAndDesignsAreCreated) {
  DesignPart d;
  build(d, false);
  tol::object(d.feature).flags = {11};
  // Flag 11 is given to datum 901 but not to 902, yet both are expected in the update list, ahead
  // of the feature.
  tol::object(d.feature).datums = {901, 902};
  tol::object(901).flags = {11};
  tol::object(d.feature).needs_design = true;
  tol_feat_convert_feature_rules(d.part, 38);
  EXPECT_TRUE(tol::object(d.feature).flags.empty());
  EXPECT_TRUE(tol::object(901).flags.empty());
  EXPECT_EQ(zjhost::logged_to_update(), (std::vector<tag_t>{901, 902, d.feature}));
  EXPECT_EQ(zjhost::journal().count("Orv::FEAT_designFactory::with_subsets"), 1u);
  EXPECT_EQ(zjhost::journal().count("FEAT_design_initialize"), 1u);
  EXPECT_NE(TOL_FEAT_ask_design(d.feature), NULL_TAG);

  // Version 39 creates no design; version 33 hands the design to its own conversion.
  build(d, false);
  tol::object(d.feature).needs_design = true;
  tol_feat_convert_feature_rules(d.part, 39);
  EXPECT_EQ(zjhost::journal().count("Orv::FEAT_designFactory::with_subsets"), 0u);
  // This time the feature has a design from the start, and the reset in build() makes the count
  // below begin at 0.
  build(d);
  tol_feat_convert_feature_rules(d.part, 33);
  EXPECT_EQ(zjhost::journal().count("FEAT_design_convert_rules"), 1u);
}

TEST(FeatDesign, CacheLengthsGoToEveryCacheOfTheDesign) {
  DesignPart d;
  build(d);
  // A design without caches is accepted, and no length is added anywhere.
  tol_feat_add_cache_length(d.design, 4, 2.5);
  EXPECT_EQ(zjhost::journal().count("FEAT_CACHE_add_length_param"), 0u);
  tol::design(d.design).caches = {zjhost::feat_cache::create(d.part, NULL_TAG),
                                  zjhost::feat_cache::create(d.part, NULL_TAG)};
  tol_feat_add_cache_length(d.design, 4, 2.5);
  EXPECT_EQ(zjhost::journal().count("FEAT_CACHE_add_length_param"), 2u);
}

}  // namespace
