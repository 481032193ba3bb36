// Steps of the tolerance-feature conversion on features, the tolerance model's tables
// and the global terminator: which flags they set once, what they log for update, and
// that a part without a tolerance model is left alone.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Handles to one built part, which the tests use to set up state and to name the entities they
// expect in the log. Without a tolerance model, model stays NULL_TAG.
struct TolPart {
  tag_t part = NULL_TAG;
  tag_t model = NULL_TAG;
  std::vector<tag_t> features;  // TOL_FEAT_feature entities of type 251
};

// A work part with a tolerance model (when `with_model`) and `count` features.
TolPart tol_part(int count, bool with_model = true, std::vector<std::string> history = {"x", "Velkor V18.0.3.0"}) {
  // Resetting first gives every call an empty journal and update log, so a test that builds a part
  // per loop pass can expect exact counts in each pass.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(38).history(std::move(history));
  // The model is built before the features and with the same type and subtype, so a step that
  // walks the 251 entities can meet it too, and ahead of them.
  b.entity(251, 0).as("model");
  for (int i = 0; i < count; ++i) b.entity(251, 0).as("f" + std::to_string(i));
  TolPart t;
  t.part = b.build();
  for (int i = 0; i < count; ++i) {
    t.features.push_back(b.tag("f" + std::to_string(i)));
    RM_change_entity_class(t.features.back(), TOL_FEAT_featureClassId, -1, nullptr);
  }
  // Without a model the entity built above still exists in the part, but it keeps its class and is
  // never registered as the tolerance model.
  if (with_model) {
    t.model = b.tag("model");
    RM_change_entity_class(t.model, TOL_FEAT_specificationClassId, -1, nullptr);
    zjhost::pmi::set_tolerance_model(t.part, t.model, NULL_TAG, {}, NULL_TAG, {});
  }
  return t;
}

// Returns a reference, so tests write straight into the state that the steps read and change.
zjhost::tol::Object& obj(tag_t t) { return zjhost::tol::object(t); }
std::vector<tag_t> logged() { return zjhost::logged_to_update(); }

// The return value tells whether the call changed anything: the first set and the first clear give
// true, their repeats false.
TEST(TolFeatFlags, AFlagIsSetOnceAndClearedOnlyWhenSet) {
  TolPart t = tol_part(1);
  tag_t f = t.features[0];
  EXPECT_TRUE(tol_feat_set_flag_once(f, 108));
  EXPECT_FALSE(tol_feat_set_flag_once(f, 108));
  EXPECT_TRUE(tol_feat_clear_flag_if_set(f, 108));
  EXPECT_FALSE(tol_feat_clear_flag_if_set(f, 108));
  EXPECT_TRUE(obj(f).flags.empty());
}

// The frame's check has to match the model's unit: check 11 with unit 1 gives flag 112, check 12
// with unit 2 gives 108, and check 11 with unit 2 gives nothing. Update status 12 takes
// precedence, since check 11 with unit 1 then yields 108 instead of 112.
TEST(TolFeatUnits, UnitFeaturesAreFlaggedByTheirFramesOrUpdateStatusOnce) {
  struct Case {
    const char* name;
    int unit;
    std::vector<int> frame_checks;  // checks of the feature's one frame
    bool status12;
    int preset;  // a flag already set, 0 none
    int flag;    // expected newly set flag, 0 none
  } cases[] = {
      {"metric frame, unit 1", 1, {11}, false, 0, 112},
      {"inch frame, unit 2", 2, {12}, false, 0, 108},
      {"metric frame, unit 2", 2, {11}, false, 0, 0},
      {"update status 12", 1, {11}, true, 0, 108},
      {"already flagged", 1, {11}, false, 112, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TolPart t = tol_part(1);
    tag_t f = t.features[0];
    tag_t fcf = zjhost::rm::create_entity(PART_ask_rm_part_of_part(t.part), 254, 0);
    obj(t.model).unit = c.unit;
    obj(fcf).checks.insert(c.frame_checks.begin(), c.frame_checks.end());
    obj(f).fcfs = {fcf};
    if (c.status12) obj(f).update_status.insert(12);
    if (c.preset) obj(f).flags.insert(c.preset);
    tol_feat_flag_unit_features(t.part);
    std::set<int> expected;
    // A preset flag must survive, yet it doesn't count as newly set: with 112 preset the set stays
    // {112} and nothing is logged.
    if (c.preset) expected.insert(c.preset);
    if (c.flag) expected.insert(c.flag);
    EXPECT_EQ(obj(f).flags, expected);
    // The exact comparison also proves that the model, itself a 251 entity but without frames or
    // status here, is not logged.
    EXPECT_EQ(logged(), c.flag ? std::vector<tag_t>{f} : std::vector<tag_t>{});
  }
}

TEST(TolFeatModel, APartWithoutToleranceModelIsLeftAlone) {
  TolPart t = tol_part(1, false);
  // The standard and the update status 12 would give the rules table and the flagging step work to
  // do if a model were registered, so the empty results below come from its absence.
  zjhost::tol::set_standard(t.part, 2);
  obj(t.features[0]).update_status.insert(12);
  tol_feat_ensure_keyword_table(t.part);
  tol_feat_ensure_rules_table(t.part);
  tol_feat_flag_unit_features(t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_create_keyword_table"), 0u);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_create_rules_table"), 0u);
  EXPECT_TRUE(obj(t.features[0]).flags.empty());
  EXPECT_TRUE(logged().empty());
}

TEST(TolFeatModel, TablesAreCreatedWhenMissing) {
  TolPart t = tol_part(0);
  tol_feat_ensure_keyword_table(t.part);
  // The repeated call must find the table made by the first one, which keeps the count at 1.
  tol_feat_ensure_keyword_table(t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_create_keyword_table"), 1u);
  tol_feat_ensure_rules_table(t.part);  // no standard: no rules table
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_create_rules_table"), 0u);
  // The earlier call without a standard must not block creation later: once a standard is set, the
  // next call makes the table and the one after it adds none.
  zjhost::tol::set_standard(t.part, 1);
  tol_feat_ensure_rules_table(t.part);
  tol_feat_ensure_rules_table(t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_create_rules_table"), 1u);
}

TEST(TolFeatChecks, FeaturesAreRepairedAndLoggedByTheirLimitsAndFits) {
  TolPart t = tol_part(5);
  const auto& f = t.features;
  // Inconsistency leads to a repair only. This feature has valid limits and neither flag 84 nor
  // 100, so it must be missing from the log at the end.
  obj(f[0]).consistent = false;
  obj(f[1]).flags = {100};                      // valid, flag 100: logged
  obj(f[2]).flags = {84};                       // valid, flag 84: logged
  obj(f[3]).limits_valid = false;               // invalid, flag 7 not set: logged
  // The limits code is the number of the flag looked up on the feature, which is why features 3
  // and 4 differ only in having flag 7.
  obj(f[3]).limits_code = 7;
  obj(f[4]).limits_valid = false;               // invalid, flag 7 set: not logged
  obj(f[4]).limits_code = 7;
  obj(f[4]).flags = {7};
  tol_feat_check_features(t.part);
  EXPECT_EQ(zjhost::journal().calls_of("TOL_FEAT_repair").size(), 1u);
  EXPECT_TRUE(obj(f[0]).consistent);
  tol_feat_check_limits_and_fits(t.part);
  EXPECT_EQ(logged(), (std::vector<tag_t>{f[1], f[2], f[3]}));
}

TEST(TolFeatFeatures, FlagsAreClearedAndThreadAttributesDeleted) {
  TolPart t = tol_part(2);
  // Flags 10 and 17 must survive while 11, 13 and 16 go, so the step may not simply empty the set.
  obj(t.features[0]).flags = {10, 11, 13, 16, 17};
  // Only the feature of type 25 may reach the thread attribute deletion; the other keeps its
  // default type.
  obj(t.features[1]).feature_type = 25;
  tol_feat_clear_feature_flags(t.part);
  EXPECT_EQ(obj(t.features[0]).flags, (std::set<int>{10, 17}));
  tol_feat_delete_thread_attributes(t.part);
  ASSERT_EQ(zjhost::journal().calls_of("TOL_FEAT_thd_delete_usr_attr").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("TOL_FEAT_thd_delete_usr_attr")[0].args[0], std::to_string(t.features[1]));
}

TEST(TolFeatFeatures, FeaturesWithoutGeometryAreFlaggedOnPartsSavedBefore18_0_5_0) {
  for (const char* save : {"Velkor V18.0.3.0", "Velkor V18.0.5.0"}) {
    SCOPED_TRACE(save);
    TolPart t = tol_part(2, true, {"x", save});
    // Having a geometric definition exempts this feature whatever the save version.
    obj(t.features[1]).geometric_definition = 777;
    const bool before = std::string(save) == "Velkor V18.0.3.0";
    tol_feat_flag_features_without_geometry(t.part, 39);
    EXPECT_EQ(obj(t.features[0]).attribute_flags, 0);
    tol_feat_flag_features_without_geometry(t.part, 38);
    EXPECT_EQ(obj(t.features[0]).attribute_flags, before ? 512 : 0);
    // The order matters: the model comes first because it was built before the features.
    EXPECT_EQ(obj(t.features[1]).attribute_flags, 0);
    // The model is a feature of its own without geometry.
    EXPECT_EQ(logged(), before ? (std::vector<tag_t>{t.model, t.features[0]}) : std::vector<tag_t>{});
  }
}

// A frame is condemned because of the subtype of the feature that refers to it: both frames are
// 254/0, and only the one held by the 251/1 feature goes. No tolerance model is registered here,
// so neither step depends on one.
TEST(TolFeatEntities, Subtype1FramesAreCondemnedAndOutOfDateInstancesLogged) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(35);
  b.entity(251, 1).as("sized").entity(251, 0).as("plain").entity(254, 0).as("fcf1").entity(254, 0).as("fcf0");
  b.entity(248, 0).as("old").entity(248, 0).as("current");
  tag_t part = b.build();
  obj(b.tag("sized")).fcfs = {b.tag("fcf1")};
  obj(b.tag("plain")).fcfs = {b.tag("fcf0")};
  tol_feat_condemn_subtype1_fcfs(part);
  EXPECT_EQ(RM_ask_entity_state(b.tag("fcf1")), RM_STATE_CONDEMNED);
  EXPECT_NE(RM_ask_entity_state(b.tag("fcf0")), RM_STATE_CONDEMNED);
  RM_set_out_of_date_state(b.tag("old"), 1);
  tol_feat_update_out_of_date_instances(part);
  // The exact list also shows that condemning the frame logged nothing for update.
  EXPECT_EQ(logged(), std::vector<tag_t>{b.tag("old")});
}

// Ownership decides: a terminator from another part is left untouched, while the part's own is
// removed from its view once and, as the last check shows, not condemned.
TEST(TolFeatTerminator, AGlobalTerminatorOfThePartIsReleasedFromItsView) {
  zjhost::testing::reset();
  PartBuilder other;
  other.entity(25, 0).as("foreign");
  other.build();
  PartBuilder b;
  b.workPart().version(38).entity(25, 0).as("own");
  tag_t part = b.build();
  zjhost::tol::set_global_terminator(part, other.tag("foreign"));
  tol_feat_release_global_terminator(part);
  EXPECT_EQ(zjhost::journal().count("ES_VDG_remove"), 0u);
  zjhost::tol::set_global_terminator(part, b.tag("own"));
  tol_feat_release_global_terminator(part);
  ASSERT_EQ(zjhost::journal().calls_of("ES_VDG_remove").size(), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("ES_VDG_remove")[0].line(),
            "ES_VDG_remove(" + std::to_string(b.tag("own")) + ", 0)");
  EXPECT_NE(RM_ask_entity_state(b.tag("own")), RM_STATE_CONDEMNED);
}

TEST(TolFeatViews, GdtViewsBecomeViewsAndTheSetGoes) {
  TolPart t = tol_part(0);
  tag_t view = zjhost::rm::create_entity(PART_ask_rm_part_of_part(t.part), 60, 0);
  obj(t.model).gdt_views = {801, 802};
  // The attribute is set separately from the list of views, because the step has to clear both.
  zjhost::set_object_attribute(t.model, TOL_FEAT_specification::gdt_viewsAttId.id, tag_t{9});
  ASSERT_TRUE(OM_is_opt_att_present(TAG_ask_pointer_of_tag(t.model), TOL_FEAT_specification::gdt_viewsAttId));
  tol_feat_convert_gdt_views(32, t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_delete_gdt_view"), 0u);
  zjhost::answers().push_int("TOL_FEAT_create_view_from_gdt_view", view);
  // One creation yields a view and the other 0. Both old views must still be deleted, but only the
  // real new view may be logged.
  zjhost::answers().push_int("TOL_FEAT_create_view_from_gdt_view", 0);
  tol_feat_convert_gdt_views(33, t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_delete_gdt_view"), 2u);
  EXPECT_EQ(logged(), std::vector<tag_t>{view});
  EXPECT_TRUE(obj(t.model).gdt_views.empty());
  EXPECT_FALSE(OM_is_opt_att_present(TAG_ask_pointer_of_tag(t.model), TOL_FEAT_specification::gdt_viewsAttId));
}

// One feature with a free-state frame is enough to set the restraint on the model; with none, the
// restraint condition call is made instead. Exactly one of the two happens per run.
TEST(TolFeatNames, TheRestraintFollowsFramesWithFreeState) {
  for (bool free_state : {false, true}) {
    SCOPED_TRACE(free_state);
    TolPart t = tol_part(2);
    obj(t.features[1]).free_state_fcf = free_state;
    tol_feat_finish_names(40, t.part);
    EXPECT_EQ(zjhost::journal().count("SYMBOL_add_free_state_symbols"), 1u);
    EXPECT_EQ(zjhost::journal().count("TOL_FEAT__assign_tol_names_for_feature"), 3u);  // the model is one
    EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_set_restraint"), free_state ? 1u : 0u);
    EXPECT_EQ(zjhost::journal().count("TOL_FEAT__set_restraint_condition"), free_state ? 0u : 1u);
  }
  // Building a new part also clears the journal, without which the restraint call from the last
  // loop pass would still be counted below.
  TolPart t = tol_part(0, false);
  tol_feat_finish_names(40, t.part);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT__set_restraint_condition"), 0u);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT_MODEL_set_restraint"), 0u);
}

// The class of the size parameters selects the feature: opposed point and opposed line are logged,
// any other class such as the design feature is not.
TEST(TolFeatFeatures, FeaturesWithOpposedSizeParametersAreLogged) {
  TolPart t = tol_part(3);
  obj(t.features[0]).size_parms = zjhost::tol::new_object(TOL_FEAT_opposed_pointClassId);
  obj(t.features[1]).size_parms = zjhost::tol::new_object(TOL_FEAT_opposed_lineClassId);
  obj(t.features[2]).size_parms = zjhost::tol::new_object(FEAT_designClassId);
  tol_feat_update_opposed_features(t.part);
  EXPECT_EQ(logged(), (std::vector<tag_t>{t.features[0], t.features[1]}));
}

}  // namespace
