// Silhouettes: old data, V9 groups rebuilt with curves, modeling-view silhouettes,
// old types raised into the 4000 range, silhouette parameter objects in one group per
// view and body, and copies onto the current layer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "varnel/drafting.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

std::size_t records(tag_t e, int index) { return zjhost::rm::records(e, rtc(index)).size(); }
tag_t first_link(tag_t e, int index) {
  auto rs = zjhost::rm::records(e, rtc(index));
  return rs.empty() || rs[0].elements.empty() ? NULL_TAG : rs[0].elements[0].as_tag();
}
std::vector<int> old_data(tag_t e) {
  std::vector<int> out;
  for (const auto& r : zjhost::rm::records(e, rtc(4)))
    for (const auto& el : r.elements) out.push_back(el.as_int());
  return out;
}
SL_group* group_of(tag_t t) { return dynamic_cast<SL_group*>(RM_ask_entity_of_tag(t)); }
std::vector<tag_t> groups(tag_t rm_part) {
  std::vector<tag_t> out;
  for (tag_t e : zjhost::rm::entities_of_type(rm_part, 201))
    if (group_of(e) != nullptr) out.push_back(e);
  return out;
}

}  // namespace

TEST(SlAskOldData, WordsCurveLinkAndTooCorruptSilhouette) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(20);
  b.entity(5).as("arc");
  b.entity(201).as("linked").link(rtc(1356), 0, "arc");
  b.entity(201).as("dashed").ints(rtc(4), {3, 8, 4002, -1});
  b.entity(201).as("styled").ints(rtc(4), {3, 8, 4006, 7}).link(rtc(1356), 0, "arc");
  b.entity(201).as("corrupt");
  b.build();
  struct Case {
    const char* silhouette;
    std::vector<int> want;  // curve type, type, style, extra 1, extra 2
  } cases[] = {{"linked", {5, 0, -1, 0, 0}},
               {"dashed", {3, 4002, -1, -1, -1}},
               {"styled", {5, 4006, 7, 3, 8}},
               {"corrupt", {0, 0, -1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silhouette);
    std::vector<int> got(5, 99);
    SL__ask_old_data(b.tag(c.silhouette), &got[0], &got[1], &got[2], &got[3], &got[4]);
    EXPECT_EQ(got, c.want);
  }
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "asked for data on too-corrupt silhouette");
  EXPECT_EQ(zjhost::internal_errors()[0].file, "varnel/no/ind/sl_pre_v13_conversion");
}

TEST(SlOffsetOldSilhouetteTypes, TypesRaisedAndStylesDashed) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(20);
  b.entity(201).as("old").ints(rtc(4), {1, 2, 3999, 5});
  b.entity(201).as("new").ints(rtc(4), {1, 2, 4002, 6});
  b.entity(201).as("bare");
  b.build();
  SL_offset_old_silhouette_types();
  EXPECT_EQ(old_data(b.tag("old")), (std::vector<int>{1, 2, 7999, -1}));
  EXPECT_EQ(old_data(b.tag("new")), (std::vector<int>{1, 2, 4002, -1}));
  EXPECT_EQ(records(b.tag("bare"), 4), 0u);
  // The transient mark is the bracket's only.
  EXPECT_FALSE(PART_set_transient_mod(b.part()));
}

namespace {

// Silhouettes of the pre-V13 form: curves "c1".."c6" in view "view" (c6 sleeping),
// "body" and "face". The subtype-1 silhouette "thread" shares the group of "s1".
PartBuilder build_sil_parms_part() {
  PartBuilder b;
  b.workPart().version(31);
  b.entity(60, 1).as("view").entity(60, 2).as("view2");
  b.entity(70).as("body").entity(70).as("face");
  for (const char* c : {"c1", "c2", "c3", "c4", "c5"}) b.entity(3).as(c);
  b.entity(3).as("c6").sleeping();
  b.entity(201).as("s1").ints(rtc(4), {1, 2, 4012, -5}).link(rtc(1356), 0, "c1");
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  b.entity(201, 1).as("thread").ints(rtc(4), {1, 2, 4006, -5}).link(rtc(1356), 0, "c2");
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  b.entity(201).as("other_view").ints(rtc(4), {1, 2, 4011, 10003}).link(rtc(1356), 0, "c3");
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  b.entity(201).as("no_body").ints(rtc(4), {1, 2, 4003, -5}).link(rtc(1356), 0, "c4");
  b.link(rtc(1122), rtc(1123), "face");
  b.entity(201).as("no_view").ints(rtc(4), {1, 2, 4003, 1}).link(rtc(1356), 0, "c5");
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  b.entity(201).as("asleep").ints(rtc(4), {1, 2, 4003, 1}).link(rtc(1356), 0, "c6");
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body");
  b.build();
  for (const char* c : {"c1", "c2", "c4", "c6"}) ES_VDG_make_dependent(b.tag(c), b.tag("view"));
  ES_VDG_make_dependent(b.tag("c3"), b.tag("view2"));
  return b;
}

}  // namespace

TEST(SlConvertToSilParms, TypesStylesClassesAndOneGroupPerViewAndBody) {
  zjhost::testing::reset();
  PartBuilder b = build_sil_parms_part();
  zjhost::journal().clear();
  SL_convert_to_sil_parms(31, b.rmPart());

  struct Want {
    const char* curve;
    int type, style;
    const char* cls;
  } wants[] = {{"c1", 4000, -1, "SL_parms"}, {"c2", 4006, -5, "ANN_THD_sl_parms"}, {"c3", 4011, -1, "SL_parms"}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.curve);
    const SL_data_s* d = zjhost::views::sl_data(b.tag(w.curve));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, w.type);
    EXPECT_EQ(d->style, w.style);
    EXPECT_EQ(d->face, b.tag("face"));
    EXPECT_EQ(zjhost::class_name(RM_ask_entity_of_tag(b.tag(w.curve))->GetClassId()), w.cls);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag(w.curve)));
  }
  // Rejected: no body, no view, a sleeping curve; their curves go when they have one.
  for (const char* c : {"c4", "c5", "c6"}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag(c))) << c;
  for (const char* s : {"s1", "thread", "other_view", "no_body", "no_view", "asleep"}) {
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag(s))) << s;
    EXPECT_EQ(records(b.tag(s), 1356), 0u) << s;
  }
  const std::vector<tag_t> made = groups(b.rmPart());
  ASSERT_EQ(made.size(), 2u);
  SL_group* first = group_of(made[0]);
  EXPECT_EQ(first->curves_, (std::vector<tag_t>{b.tag("c1"), b.tag("c2")}));
  EXPECT_TRUE(first->finished_);
  EXPECT_EQ(OM_ask_tag(first, DEDGE_group::solidAttId), b.tag("body"));
  EXPECT_EQ(OM_ask_tag(first, DEDGE_group::viewAttId), b.tag("view"));
  EXPECT_EQ(group_of(made[1])->curves_, std::vector<tag_t>{b.tag("c3")});
  EXPECT_TRUE(group_of(made[1])->finished_);
  EXPECT_EQ(zjhost::views::live_sets(), 0);

  // A second run finds only logged silhouettes and the groups: nothing changes.
  SL_convert_to_sil_parms(31, b.rmPart());
  EXPECT_EQ(groups(b.rmPart()).size(), 2u);
}

namespace {

// V9 groups (type 70, subtype 4) in view "view" on "face" of "body": "g_line" (its own
// view, curve type 3 from word 1, a member "m1" pointing back), "g_arc" (view from
// its members, curve type 5, a matrix), "g_bcurve" (curve type 9 whose header asks
// for more knots and poles than it holds), "g_nokernel" (a face without kernel
// entity), "g_bad" (curve type 4), then "g_after".
PartBuilder build_v9_part() {
  PartBuilder b;
  b.workPart().version(14);
  b.entity(60, 1).as("view");
  b.entity(70).as("body").display(1, 11).display(2, 3).display(3, 7).display(4, 9);
  b.entity(70).as("face").entity(70).as("bare_face").entity(55).as("mtx");
  b.entity(3).as("m1").entity(3).as("m2").entity(3).as("m3");
  b.entity(70, 4).as("g_line").ints(rtc(4), {3, 0, 12, 5}).simpleReals(rtc(2), {1, 2, 3, 4, 5, 6});
  b.link(rtc(1122), rtc(1123), "face");
  b.entity(70, 4).as("g_arc").ints(rtc(4), {5, 0, 1, -1}).reals(rtc(2), {1, 1, 0, 2, 0, 3});
  b.link(rtc(1122), rtc(1123), "face").link(rtc(6), 0, "mtx");
  b.entity(70, 4).as("g_bcurve").ints(rtc(4), {9, 0, 2, -1}).ints(rtc(854), {50, 4});
  b.simpleReals(rtc(856), {0, 0, 1, 1}).reals(rtc(860), {1, 2, 3, 1}).link(rtc(1122), rtc(1123), "face");
  b.entity(70, 4).as("g_nokernel").ints(rtc(4), {3, 0, 1, -1}).link(rtc(1122), rtc(1123), "bare_face");
  b.entity(70, 4).as("g_bad").ints(rtc(4), {4, 0, 1, -1}).link(rtc(1122), rtc(1123), "face");
  b.entity(70, 4).as("g_after").ints(rtc(4), {3, 0, 1, -1}).link(rtc(1122), rtc(1123), "face");
  b.build();
  auto member = [&](const char* group, const char* m) {
    tag_t g = b.tag(group);
    tag_t t = b.tag(m);
    int c39 = rtc(39);
    int c38 = rtc(38);
    int one = 1;
    int r = 0;
    rm241(&g, &c39, &c38, &one, &t, &r);
  };
  member("g_line", "m1");
  member("g_arc", "m2");
  member("g_arc", "m3");
  ES_VDG_make_dependent(b.tag("g_line"), b.tag("view"));
  ES_VDG_make_dependent(b.tag("m2"), b.tag("view"));
  for (const char* g : {"g_bcurve", "g_nokernel", "g_bad", "g_after"}) ES_VDG_make_dependent(b.tag(g), b.tag("view"));
  zjhost::kernel::set_kernel_tag(b.tag("face"), 501);
  zjhost::kernel::set_solid_body(b.tag("face"), b.tag("body"));
  return b;
}

tag_t curve_of_group(tag_t group) { return zjhost::views::geometry_of(group); }

}  // namespace

TEST(SlConvertV9Silhouettes, GroupsGetCurvesUntilAnUnknownCurveType) {
  zjhost::testing::reset();
  PartBuilder b = build_v9_part();
  const int mode = 3;
  cu0008(&mode);
  SL_convert_v9_silhouettes();

  int now = 0;
  cu0007(&now);
  EXPECT_EQ(now, 3);
  const std::vector<tag_t> made = groups(b.rmPart());
  ASSERT_EQ(made.size(), 4u);  // line, arc, B-curve, and the group of the failing entity
  // The line group: its words, its curve in the view with the body's display, its links.
  const tag_t line_group = made[0];
  EXPECT_EQ(old_data(line_group), (std::vector<int>{0, 0, 4012, -1}));
  const tag_t line = curve_of_group(line_group);
  ASSERT_NE(line, NULL_TAG);
  EXPECT_EQ(RM_ask_entity_type(line), 3);
  EXPECT_EQ(zjhost::testing::record_text(line, rtc(2), 1), "r:1 r:2 r:3 r:4 r:5 r:6");
  EXPECT_TRUE(ES_VDG_is_dependent_in_view(line, b.tag("view")));
  const auto display = zjhost::rm::find_entity(line)->display();
  EXPECT_EQ(display[0], 11);  // layer
  EXPECT_EQ(display[1], 3);   // width
  EXPECT_EQ(display[2], 7);   // font
  EXPECT_EQ(display[3], 9);   // colour
  EXPECT_EQ(display[4], 1);   // view dependent
  EXPECT_EQ(first_link(line_group, 1122), b.tag("face"));
  EXPECT_EQ(first_link(line_group, 1458), b.tag("body"));
  // The member now points to the curve; the old entity is emptied and logged.
  EXPECT_EQ(first_link(b.tag("m1"), 38), line);
  EXPECT_EQ(records(b.tag("g_line"), 39), 0u);
  EXPECT_EQ(records(line, 39), 1u);
  for (int code : {2, 4}) EXPECT_EQ(records(b.tag("g_line"), code), 0u);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("g_line")));
  // The arc takes the view its members share and the old matrix.
  const tag_t arc = curve_of_group(made[1]);
  EXPECT_EQ(RM_ask_entity_type(arc), 5);
  EXPECT_TRUE(ES_VDG_is_dependent_in_view(arc, b.tag("view")));
  EXPECT_EQ(first_link(b.tag("m3"), 38), arc);
  // The B-curve copies its header and no more knots and poles than were there.
  const tag_t bcurve = curve_of_group(made[2]);
  EXPECT_EQ(RM_ask_entity_type(bcurve), 9);
  EXPECT_EQ(zjhost::testing::record_text(bcurve, rtc(854), 1), "i:50 i:4");
  EXPECT_EQ(records(bcurve, 856), 4u);
  EXPECT_EQ(records(bcurve, 860), 1u);
  // No kernel entity: no curve, the old entity deleted all the same.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("g_nokernel")));
  // The unknown curve type ends the conversion: its group logged for deletion, its
  // old records kept, the next group untouched.
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "Invalid or unknown silhouette curve type.");
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(made[3]));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("g_bad")));
  EXPECT_EQ(records(b.tag("g_bad"), 4), 1u);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("g_after")));
  EXPECT_EQ(records(b.tag("g_after"), 4), 1u);
}

TEST(SlDeleteModelingViewSilhouettes, OnlySilhouettesOfModelingViews) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(12);
  b.entity(60, 7).as("model").entity(60, 1).as("drafting");
  b.entity(3).as("c_model").entity(3).as("c_draft");
  b.entity(201).as("s_model").link(rtc(1356), 0, "c_model");
  b.entity(201).as("s_draft").link(rtc(1356), 0, "c_draft");
  b.build();
  ES_VDG_make_dependent(b.tag("c_model"), b.tag("model"));
  ES_VDG_make_dependent(b.tag("c_draft"), b.tag("drafting"));
  SL_delete_modeling_view_silhouettes();
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("s_model")));
  EXPECT_EQ(records(b.tag("s_model"), 1356), 0u);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("s_draft")));
  EXPECT_EQ(records(b.tag("s_draft"), 1356), 1u);
}

TEST(SlCopySilhouette, CopyLinkedToTheCopiedFaceAndTheBody) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(40);
  b.entity(70).as("face").entity(70).as("face_copy").entity(70).as("body").entity(3).as("curve");
  b.entity(201).as("sil").ints(rtc(4), {1, 2, 4001, -1});
  b.link(rtc(1122), rtc(1123), "face").link(rtc(1458), rtc(1459), "body").link(rtc(1356), 0, "curve");
  b.entity(201).as("faceless").link(rtc(1458), rtc(1459), "body");
  b.build();
  const tag_t copy = SL_copy_silhouette(b.tag("sil"));
  ASSERT_NE(copy, NULL_TAG);
  EXPECT_EQ(first_link(copy, 1122), b.tag("face"));
  EXPECT_EQ(first_link(copy, 1458), b.tag("body"));
  EXPECT_EQ(records(copy, 1122), 1u);
  EXPECT_EQ(records(copy, 1458), 1u);
  EXPECT_EQ(records(copy, 1356), 0u);
  EXPECT_EQ(old_data(copy), (std::vector<int>{1, 2, 4001, -1}));
  EXPECT_FALSE(zjhost::views::copy_to_layer_open());

  // A face copied earlier in the host's copy operation is replaced by its copy; a
  // silhouette without a face link (nor curve) copies without error.
  zjhost::views::put_on_copy_list(b.tag("face"), b.tag("face_copy"));
  EXPECT_EQ(first_link(SL_copy_silhouette(b.tag("sil")), 1122), b.tag("face_copy"));
  const tag_t faceless = SL_copy_silhouette(b.tag("faceless"));
  EXPECT_EQ(records(faceless, 1122), 0u);
  EXPECT_EQ(first_link(faceless, 1458), b.tag("body"));
}

// A host error at any call of a step reaches the caller stamped; the interaction
// mode, the copy-to-layer mode, the transient mark, the group set and storage are
// as they were.
TEST(SilhouetteSteps, HostErrorsLeaveModesAndStorageAsTheyWere) {
  constexpr int kError = 727272;
  struct Step {
    const char* name;
    std::function<PartBuilder()> build;
    std::function<void(PartBuilder&)> run;
  } steps[] = {
      {"v9", build_v9_part, [](PartBuilder&) { SL_convert_v9_silhouettes(); }},
      {"parms", build_sil_parms_part, [](PartBuilder& b) { SL_convert_to_sil_parms(31, b.rmPart()); }},
      {"offset", build_sil_parms_part, [](PartBuilder&) { SL_offset_old_silhouette_types(); }},
      {"copy", build_sil_parms_part, [](PartBuilder& b) { SL_copy_silhouette(b.tag("s1")); }},
  };
  for (const Step& s : steps) {
    zjhost::testing::reset();
    PartBuilder counted = s.build();
    zjhost::faults().count_calls(true);
    s.run(counted);
    const std::map<std::string, int, std::less<>> calls = zjhost::faults().call_counts();
    for (const auto& [service, count] : calls) {
      if (service == "SM_free" || service == "SM_free_to_mark" || service == "OM_delete_set" ||
          service == "ES_end_copy_to_layer_upon_error")
        continue;
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(s.name) + ": " + service + " call " + std::to_string(n));
        zjhost::testing::reset();
        PartBuilder b = s.build();
        const int mode = 3;
        cu0008(&mode);
        const std::size_t blocks = zjhost::live_blocks();
        zjhost::faults().raise(service, kError, n);
        int code = 0;
        bool stamped = false;
        try {
          s.run(b);
        } catch (const Orv::Error::Exception& e) {
          code = e.askCode();
          for (const auto& place : e.Locations()) stamped |= place.first == "varnel/no/ind/sl_pre_v13_conversion";
        }
        EXPECT_EQ(stamped, code != 0);
        zjhost::faults().clear();
        // Restoring a mode records its failure, tries again and raises nothing.
        const bool restoring = (service == "cu0008" && n == 2) || service == "PART_clear_transient_mod";
        EXPECT_EQ(code, restoring ? 0 : kError);
        int now = 0;
        cu0007(&now);
        EXPECT_EQ(now, 3);
        EXPECT_FALSE(zjhost::views::copy_to_layer_open());
        EXPECT_EQ(zjhost::views::live_sets(), 0);
        EXPECT_EQ(zjhost::live_blocks(), blocks);
        EXPECT_TRUE(PART_set_transient_mod(b.part()) == false);
      }
    }
  }
}
