// View transforms of parts before V10.6: the conversion data handed to the HRT
// store, member transforms made relative to the work view, the gates, the flag the
// conversion root reads and what a host error or a non-CGPV2 device leaves.
#include <gtest/gtest.h>

#include <vector>

#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

bool g_seen_inside = false;

class DssPrev106 : public ::testing::Test {
 protected:
  void SetUp() override {
    zjhost::testing::reset();
    zjhost::testing::PartBuilder b;
    b.workPart().version(22);
    b.build();
    revins = 22;
    g_seen_inside = false;
  }
  void TearDown() override { MACH__checking_level = 0; }

  // Sequence j (1-based) of the conversion data.
  static void data(int j, bool id, bool modified, double scale, double tx) {
    auto& d = zjhost::views::hrt_conversion_data();
    d.present = true;
    d.id_flag[j - 1] = id;
    d.mod_status[j - 1] = modified;
    d.scale[j - 1] = scale;
    d.translation[j - 1][0] = tx;
    for (int k = 0; k < 9; k += 4) d.rotation[j - 1][k] = 1.0;
  }
  static void work_sequence(int w) {
    for (int i = 0; i < 60; ++i) zjhost::answers().push_int("dsp801", w);
  }
  static double tx(int j) {
    double t[3];
    HRT_ask_translation(j, t);
    return t[0];
  }
};

TEST_F(DssPrev106, ConvertsAtRevins22OnlyWithTheFlagTrueInside) {
  data(5, true, true, 3.0, 1.5);
  zjhost::views::set_hrt_probe([] { g_seen_inside = g_seen_inside || DSS_is_doing_prev106_conversion(); });
  zjhost::block("acom")->set_real(1536, 9.0);

  revins = 23;
  DSS_convert_prev106_views();
  EXPECT_FALSE(g_seen_inside);
  EXPECT_DOUBLE_EQ(HRT_ask_scale(5), 1.0);

  revins = 22;
  DSS_convert_prev106_views();
  EXPECT_TRUE(g_seen_inside);
  EXPECT_FALSE(DSS_is_doing_prev106_conversion());
  EXPECT_TRUE(HRT_ask_id_flag(5));
  EXPECT_TRUE(HRT_ask_mod_status(5));
  EXPECT_DOUBLE_EQ(HRT_ask_scale(5), 3.0);
  EXPECT_DOUBLE_EQ(tx(5), 1.5);
  EXPECT_TRUE(DSS_DVC_ask_logical_cap(86));
  EXPECT_EQ(zjhost::journal().count("DSS_DVC_set_logical_cap"), 2u);
  EXPECT_DOUBLE_EQ(zjhost::block("acom")->get_real(1536), 1.0);
  EXPECT_FALSE(zjhost::views::hrt_conversion_data().present);
  EXPECT_EQ(zjhost::journal().count("gt092"), 1u);

  // Without conversion data, or with the display open, nothing happens.
  zjhost::journal().clear();
  DSS_convert_prev106_views();
  data(5, true, true, 3.0, 1.5);
  DSS_set_open_state(1);
  DSS_convert_prev106_views();
  EXPECT_EQ(zjhost::journal().count("gt088"), 0u);
}

// Work view 1 (scale 2, translation 2): member list sequence 2 (scale 4, translation
// 6) becomes scale 2, translation 2; sequence 3 (scale 2, translation 2) is unchanged
// relative to it and reset. The work view is reset after its members, so the active
// sequence 4 normalised afterwards is reset too.
TEST_F(DssPrev106, MemberTransformsBecomeRelativeToTheWorkView) {
  data(1, false, true, 2.0, 2.0);
  data(2, false, true, 4.0, 6.0);
  data(3, false, true, 2.0, 2.0);
  data(4, true, true, 5.0, 9.0);
  zjhost::views::set_vsn_list({2, 3});
  zjhost::views::set_active_member_sequences({4});
  zjhost::views::display().active[7001] = 4;
  work_sequence(1);
  zjhost::answers().push_int("dsp429", 1);

  DSS_convert_prev106_views();

  EXPECT_DOUBLE_EQ(HRT_ask_scale(2), 2.0);
  EXPECT_DOUBLE_EQ(tx(2), 2.0);
  EXPECT_DOUBLE_EQ(HRT_ask_scale(3), 1.0);
  EXPECT_DOUBLE_EQ(tx(3), 0.0);
  EXPECT_FALSE(HRT_ask_mod_status(3));
  EXPECT_DOUBLE_EQ(HRT_ask_scale(4), 1.0);
  EXPECT_FALSE(HRT_ask_id_flag(4));
  EXPECT_DOUBLE_EQ(HRT_ask_scale(1), 1.0);  // the work view itself reset
  EXPECT_FALSE(HRT_ask_mod_status(1));
  EXPECT_EQ(zjhost::journal().count("gt081"), 1u);
  EXPECT_EQ(zjhost::journal().count("DSS_LYT_recalc_all_amvs"), 1u);
}

TEST_F(DssPrev106, WithoutAWorkViewEachActiveSequenceIsResetAlone) {
  data(4, true, true, 5.0, 9.0);
  zjhost::views::set_active_member_sequences({4});
  zjhost::views::display().active[7001] = 4;
  work_sequence(0);

  DSS_convert_prev106_views();

  EXPECT_DOUBLE_EQ(HRT_ask_scale(4), 1.0);
  EXPECT_FALSE(HRT_ask_id_flag(4));
  EXPECT_EQ(zjhost::journal().count("DSS_LYT_recalc_all_amvs"), 0u);
}

// An active member view under a modified work view takes the work view's transform.
TEST_F(DssPrev106, AnActiveMemberViewTakesTheWorkViewTransform) {
  HRT_set_mod_status(1, true);
  HRT_set_scale(1, 2.0);
  const double t[3] = {2.0, 0.0, 0.0};
  HRT_set_translation(1, t);
  HRT_set_id_flag(4, true);
  HRT_set_scale(4, 5.0);
  zjhost::views::set_active_member_sequences({4});
  work_sequence(1);

  DSS__normalize_member_view_transforms(4);

  EXPECT_DOUBLE_EQ(HRT_ask_scale(4), 2.0);
  EXPECT_DOUBLE_EQ(tx(4), 2.0);
  EXPECT_FALSE(HRT_ask_id_flag(4));
}

// A work view scale of about 0 gives no relative transforms: its members are reset.
TEST_F(DssPrev106, AZeroWorkViewScaleResetsTheMembersInsteadOfDividing) {
  for (int j = 1; j <= 2; ++j) HRT_set_mod_status(j, true);
  HRT_set_scale(1, 0.0);
  HRT_set_scale(2, 4.0);
  HRT_set_id_flag(2, true);
  zjhost::views::set_vsn_list({2});
  work_sequence(1);

  DSS__normalize_member_view_transforms(1);

  EXPECT_DOUBLE_EQ(HRT_ask_scale(2), 1.0);
  EXPECT_FALSE(HRT_ask_id_flag(2));
}

// A host error leaves the flag false and capability 86 on; a non-CGPV2 device turns
// the capability on and reports the internal error at checking level above 0.
TEST_F(DssPrev106, AHostErrorOrANonCgpv2DeviceLeavesTheDisplayUsable) {
  data(1, false, false, 1.0, 0.0);
  zjhost::faults().raise("HRT_set_scale", 4711, 3);
  EXPECT_THROW(DSS_convert_prev106_views(), Orv::Error::Exception);
  EXPECT_FALSE(DSS_is_doing_prev106_conversion());
  EXPECT_TRUE(DSS_DVC_ask_logical_cap(86));

  zjhost::faults().clear();
  MACH__checking_level = 1;
  zjhost::views::set_cgpv2(false);
  DSS_DVC_set_logical_cap(86, false);
  DSS_convert_prev106_views();
  EXPECT_TRUE(DSS_DVC_ask_logical_cap(86));
  ASSERT_FALSE(zjhost::internal_errors().empty());
  EXPECT_EQ(zjhost::internal_errors().back().text, "CGPV2 was .FALSE. upon entry");
  EXPECT_EQ(zjhost::internal_errors().back().file, "varnel/no/ind/dss_prev106");
  EXPECT_EQ(zjhost::internal_errors().back().line, 139);
  EXPECT_TRUE(zjhost::views::hrt_conversion_data().present);
}

}  // namespace
