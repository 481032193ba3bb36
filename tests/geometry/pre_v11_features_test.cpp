// Dissolution of pre-V11 form features and the bookkeeping of kernel changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/legacy_geometry.h"
#include "varnel/geometry.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/views.h"

using zjhost::kernel::BoardEvent;
using zjhost::testing::PartBuilder;
namespace kn = zjhost::kernel;

namespace {
constexpr int kUserCode = 339562467, kUserBack = 872501217;
constexpr int kListed = 1208041057, kObsolete = 1208042593, kEdgeCheck = 134561443;

struct FeaturePart {
  PartBuilder b;
  tag_t part = 0, solid = 0, face = 0, feature = 0, user = 0;
  int kbody = 0, kface = 0, kfeature = 0;
  void build(bool with_user) {
    b.workPart();
    b.entity(70, 0).as("solid").display(1, 7).display(2, 9);
    b.entity(70, 2).as("face");
    b.entity(73, 0).as("feature").simpleInts(kObsolete, {1, 2}).simpleInts(kEdgeCheck, {1});
    b.entity(73, 0).as("other");
    b.entity(70, 0).as("solid2").link(kListed, 0, "other");
    if (with_user) b.entity(30, 0).as("user").link(kUserCode, kUserBack, "feature");
    part = b.build();
    solid = b.tag("solid");
    face = b.tag("face");
    feature = b.tag("feature");
    user = b.tag("user");
    // The solid lists both features (one record each).
    const tag_t both[2] = {b.tag("other"), feature};
    const int two = 2, zero = 0;
    rm204(&solid, &kListed, &zero, &two, both);
    kbody = kn::add_body();
    kn::set_body_solid(kbody, solid);
    kface = kn::add_entity(kbody, KI_CLASS_FACE);
    kn::set_body_solid(kface, face);  // the kernel-to-host table
    kn::set_owner(face, solid);
    kfeature = kn::add_feature(kbody, {kface});
    kn::set_kernel_tag(feature, kfeature);
  }
  int type73() const { return static_cast<int>(zjhost::rm::entities_of_type(zjhost::rm_part_of(part), 73).size()); }
};
struct Features : ::testing::Test, FeaturePart {};

TEST(FeaturesNone, APartWithoutFeaturesIsLeftAlone) {
  PartBuilder b;
  b.workPart().entity(70, 0);
  b.build();
  convert_pre_v11_features();
  EXPECT_EQ(zjhost::journal().count("pxibul"), 0u);
  EXPECT_EQ(zjhost::journal().count("KI_mergen"), 0u);
}

TEST_F(Features, KernelMergeRePointsTheUserAndDeletesTheFeatures) {
  build(true);
  zjhost::answers().push_int("ES_solid_ask_kernix_tag", kbody);
  zjhost::answers().push_int("cm_zj_solid", 0);
  const int knew = kn::add_entity(kbody, KI_CLASS_FACE);
  kn::queue_board_events({BoardEvent{kn::KI_EVENT_CREATED, {{knew, KI_CLASS_FACE}}},
                          BoardEvent{kn::KI_EVENT_CHANGED, {{kface, KI_CLASS_FACE}}}});
  convert_pre_v11_features();
  EXPECT_EQ(type73(), 0);
  EXPECT_EQ(zjhost::journal().count("pxibul"), 1u);
  EXPECT_EQ(zjhost::journal().count("KI_mergen"), 1u);
  // The user now names the feature's face under the feature's old back-reference code.
  EXPECT_EQ(zjhost::testing::simple_tags(user, kUserCode), (std::vector<tag_t>{face}));
  EXPECT_EQ(zjhost::testing::simple_tags(face, kUserBack), (std::vector<tag_t>{user}));
  // The solid's record of the dissolved feature is gone; the other feature had no kernel feature.
  EXPECT_EQ(zjhost::testing::simple_tags(solid, kListed), (std::vector<tag_t>{b.tag("other")}));
  // The created kernel face has a host face with the solid's layer and display word.
  const tag_t made = pxlook(knew);
  ASSERT_NE(made, NULL_TAG);
  int layer = 0, word = 0;
  es0003(&made, &layer);
  es0004(&made, &word);
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(word, 9);
  EXPECT_FALSE(kn::exists(kfeature));
}

TEST_F(Features, AFeatureWithoutUserIsDissolvedWithoutLinkRewrites) {
  build(false);
  zjhost::answers().push_int("ES_solid_ask_kernix_tag", kbody);
  zjhost::journal().watch("rm417");
  convert_pre_v11_features();  // the concept-model solid path (cm_zj_solid answers 1)
  EXPECT_EQ(type73(), 0);
  EXPECT_EQ(zjhost::journal().count("rm417"), 0u);
  EXPECT_EQ(zjhost::journal().count("pxibul"), 0u);
}

TEST_F(Features, AFeatureTheUpdateKeepsEndsTheStep) {
  build(false);
  zjhost::faults().status("UPDATE_do_update", 0);
  convert_pre_v11_features();
  EXPECT_EQ(type73(), 2);
  EXPECT_NE(zjhost::system_log().find("convert_pre_v11_features: feature " + std::to_string(feature) +
                                      " was not removed, step ended\n"),
            std::string::npos);
}

// A kernel error is handed to the host and ends the step at once: the feature keeps
// its kernel feature and its user, and the later feature stays too.
TEST(FeaturesKernelErrors, AKernelErrorEndsTheStepAndLeavesTheFeatures) {
  auto run = [](const char* service, int nth) {
    zjhost::reset_all();
    auto p = std::make_unique<FeaturePart>();
    p->build(true);
    zjhost::answers().push_int("ES_solid_ask_kernix_tag", p->kbody);
    zjhost::answers().push_int("cm_zj_solid", 0);
    if (service != nullptr)
      zjhost::faults().status(service, 7, nth);
    else
      zjhost::faults().count_calls(true);
    convert_pre_v11_features();
    return p;
  };
  // In a clean run the kernel feature's deletion is the last KI_delent.
  const int deletions = [&] {
    auto p = run(nullptr, 0);
    EXPECT_EQ(p->type73(), 0);
    return zjhost::faults().call_counts().at("KI_delent");
  }();
  struct Case {
    const char* service;
    int nth;
    bool user_rewritten;  // the failure comes after the user's link was rewritten
  } cases[] = {{"cofeat", 1, false},    {"oufeat", 1, false}, {"gttgli", 1, false},
               {"KI_mergen", 1, false}, {"oufeat", 2, false}, {"KI_delent", deletions, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " #" + std::to_string(c.nth));
    auto p = run(c.service, c.nth);
    zjhost::faults().clear();
    EXPECT_EQ(p->type73(), 2);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(p->feature));
    EXPECT_TRUE(kn::exists(p->kfeature));
    EXPECT_EQ(zjhost::testing::simple_tags(p->user, kUserCode),
              (std::vector<tag_t>{c.user_rewritten ? p->face : p->feature}));
    std::vector<std::string> errors;
    for (const zjhost::Call& call : zjhost::journal().calls_of("pxerr")) errors.push_back(call.line());
    EXPECT_EQ(errors, std::vector<std::string>{"pxerr(7)"});
  }
  zjhost::reset_all();
}

struct Bulletin : Features {
  void SetUp() override { build(false); }
};

TEST_F(Bulletin, ChangedAndPairedIsHandledAsChangedAndAPairTakesTwoEntries) {
  const int kedge = kn::add_entity(kbody, KI_CLASS_EDGE), knew = kn::add_entity(kbody, KI_CLASS_EDGE);
  const tag_t edge = zjhost::rm::create_entity(zjhost::rm_part_of(part), 70, 3);
  kn::set_body_solid(kedge, edge);
  kn::set_owner(edge, solid);
  const int check = kEdgeCheck;
  const int one = 1, v = 1;
  rm202(&face, &check, &one, &v);
  kn::queue_board_events({BoardEvent{kn::KI_EVENT_PAIR, {{kface, KI_CLASS_FACE}, {kedge, KI_CLASS_EDGE}}},
                          BoardEvent{kn::KI_EVENT_CHANGED, {{kface, KI_CLASS_FACE}}},
                          BoardEvent{kn::KI_EVENT_CREATED, {{knew, KI_CLASS_EDGE}}}});
  zjhost::journal().watch("UPDATE_log_entity_to_update");
  px_process_bulletin_board();
  // The face once (as changed, losing its edge-check record), the new edge once.
  const auto calls = zjhost::journal().calls_of("UPDATE_log_entity_to_update");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].args[0], std::to_string(face));
  EXPECT_NE(pxlook(knew), NULL_TAG);
  int left = -1;
  EXPECT_EQ(rm503(&face, &check, &left), 0);
}

TEST_F(Bulletin, ACreatedFaceThatExistsRaises900AfterAllRows) {
  const int knew = kn::add_entity(kbody, KI_CLASS_FACE);
  kn::queue_board_events({BoardEvent{kn::KI_EVENT_CREATED, {{kface, KI_CLASS_FACE}}},
                          BoardEvent{kn::KI_EVENT_CREATED, {{knew, KI_CLASS_FACE}}}});
  zjhost::journal().watch("KI_delent");
  EXPECT_EQ(zjhost::testing::error_code([] { px_process_bulletin_board(); }), 900);
  EXPECT_NE(pxlook(knew), NULL_TAG) << "the row after the failing one is handled";
  EXPECT_EQ(zjhost::journal().count("KI_delent"), 3u) << "the three kernel lists go before the error";
  EXPECT_EQ(vkierr, 0);
}

TEST_F(Bulletin, ADeletedBodyTakesItsListedEntitiesAndMembershipsFollowTheBody) {
  const tag_t solid2 = b.tag("solid2");
  const int kbody2 = kn::add_body();
  kn::set_body_solid(kbody2, solid2);
  const tag_t set = zjhost::occ::create_reference_set(part, 0, {solid});
  const tag_t group = ES_create_group(part);
  zjhost::rm::create_entity(zjhost::rm_part_of(part), 63, 0);  // groups are handled when the part has a 63
  GROUP_add_member_without_refresh(group, solid);
  const int knew = kn::add_entity(kbody, KI_CLASS_FACE);
  kn::queue_board_events({BoardEvent{kn::KI_EVENT_DELETED, {{kbody2, kn::KI_CLASS_BODY}}},
                          BoardEvent{kn::KI_EVENT_CREATED, {{knew, KI_CLASS_FACE}}}});
  zjhost::journal().watch("UPDATE_do_update");
  px_process_bulletin_board();
  EXPECT_EQ(zjhost::journal().count("UPDATE_do_update"), 1u);
  EXPECT_EQ(zjhost::rm::find_entity(b.tag("other")), nullptr) << "listed by the deleted body";
  const tag_t made = pxlook(knew);
  std::vector<tag_t> members;
  Orv::AskMembers(zjhost::occ::find_reference_set(set), 7, &members);
  EXPECT_EQ(members, (std::vector<tag_t>{solid, made}));
  tag_t in = NULL_TAG;
  es6312(&made, &in);
  EXPECT_EQ(in, group);
}

TEST_F(Bulletin, HostErrorsLeaveNoKernelListsOrArrays) {
  kn::queue_board_events({BoardEvent{kn::KI_EVENT_CHANGED, {{kface, KI_CLASS_FACE}}}});
  const std::size_t before = zjhost::live_blocks();
  zjhost::faults().raise("UPDATE_log_entity_to_update", 4711);
  zjhost::journal().watch("KI_delent");
  EXPECT_EQ(zjhost::testing::error_code([] { px_process_bulletin_board(); }), 4711);
  EXPECT_EQ(zjhost::journal().count("KI_delent"), 3u);
  EXPECT_EQ(zjhost::live_blocks(), before);
}

}  // namespace

namespace {

// Storage refused at each allocation of the bulletin board's copies: the board is not
// read as empty, the update fails with the storage error and no host entity is touched.
TEST_F(Bulletin, StorageRefusedForTheCopiesFailsTheUpdate) {
  const int knew = kn::add_entity(kbody, KI_CLASS_EDGE);
  const std::vector<BoardEvent> events = {BoardEvent{kn::KI_EVENT_CHANGED, {{kface, KI_CLASS_FACE}}},
                                          BoardEvent{kn::KI_EVENT_CREATED, {{knew, KI_CLASS_EDGE}}}};
  int refused = 0;
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    kn::queue_board_events(events);
    zjhost::journal().clear();
    zjhost::journal().watch("UPDATE_log_entity_to_update");
    zjhost::faults().count_calls(true);
    zjhost::faults().fail_allocation(nth);
    const int code = zjhost::testing::error_code([] { px_process_bulletin_board(); });
    zjhost::faults().clear();
    if (code == 0) continue;  // the refusal met the kernel's lists, not the copies
    ++refused;
    EXPECT_EQ(code, SM_ERROR_NO_MEMORY);
    EXPECT_EQ(zjhost::journal().count("UPDATE_log_entity_to_update"), 0u);
    EXPECT_EQ(pxlook(knew), NULL_TAG);
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
