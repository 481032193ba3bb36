// One fixture source with something of every kind merged into a target: the host
// import sequence in its order, and what the merged part shows afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge_fixture.h"
#include "migration/part_merge.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using namespace merge_test;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// An entity counts as gone once the host finds no record for its tag, so tags taken from the
// builders can still be asked about after the merge deleted their entities.
bool gone(tag_t t) { return zjhost::rm::find_entity(t) == nullptr; }
std::string name_of(tag_t t) { return Orv::OM::UserObjectName::Get(t); }

// Merges the rich fixture once and reads the result twice, first from the journal of host calls,
// then from the entities themselves. The builders stay alive in the fixture because their labels
// are the way to reach each entity's tag afterwards.
TEST(MergeFixture, EverythingOfASourceMergesInOrder) {
  RichFixture f = rich_fixture();
  const tag_t target = f.target, source = f.source;
  PartBuilder& t = *f.t;
  PartBuilder& s = *f.s;
  // These modes differ from the defaults so that their effects show below: group mode 1 yields a
  // group to inspect, and layer 20 is neither the line's own layer 3 nor the default 1.
  PART_import_modes_s modes = default_modes();
  modes.group_mode = 1;
  modes.layer_mode = 2;
  modes.layer = 20;
  modes.parts_list_mode = 1;
  unsigned group = 0;
  const double origin[3] = {5, 0, 0};
  EXPECT_EQ(PART_merge_part(target, source, "/parts/source.prt", &modes, &group, kIdentity, origin, 1.0,
                            EXP_DECLASH_DEFAULT, true, true),
            0);

  // The import sequence, in order.
  const std::vector<std::string> order = {
      "s8006(&1)", "EXP_rename_imported_exps", "FIELDS_pre_import_part", "PART_del_incomplete_all_mod_data",
      "KLINK_delete_rq_data", "OCC_delete_sequences_in_part", "COMPOS_prepare_for_import",
      "COMPOS_empty_caches_before_import", "OCC_prepare_for_import", "UPDATE_do_delete_no_update", "OM_merge_rogs",
      "ES_create_group", "PART_set_modified", "TAG_apply_to_tags_in_file", "CSET_establish_current_comp_set",
      "UNIT_copy_custom_units_from_part", "RM_import_part", "PART_merge_latent_bodies", "OCC_import_part",
      "CM_import_part", "EXP_import_part", "DUC_import_part", "COMPOS_import_part", "PART__delete_foreign_part",
      "CALLBACK_call_list", "PART__delete_part_object", "ES_VIEW_copy_vmods", "tolr27", "mtClearStatusArea",
      "CSET_establish_all_comps_set", "s8006(&2)", "s8300", "MERCAM__fixup_cam", "s8006(&5)", "f7999"};
  // Each expected entry is a prefix looked for from the position of the previous match onward.
  // Other calls may lie between two entries, but an entry that occurs only before the previous
  // match runs the search to the end and fails. The prefix \"OCC_import_part\" matches that call
  // whatever its arguments are.
  const auto lines = zjhost::journal().lines();
  std::size_t at = 0;
  for (const std::string& want : order) {
    while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
    ASSERT_LT(at, lines.size()) << want << " missing or out of order";
  }
  EXPECT_NE(calls("s8300").front().find("\"0 0 0 0 0 1\""), std::string::npos);  // a translation

  // The merged part.
  EXPECT_TRUE(gone(s.tag("t180")));
  EXPECT_TRUE(gone(s.tag("t181")));
  // The fixture gave the line the source matrix \"dup\", registered as a duplicate of the target's
  // matrix, so the line must end up with the target's one.
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(s.tag("line")), t.tag("matrix"));
  // Each kind of entity has its own renaming rule. A sketch counts from zero, giving SK_0; an
  // ordinate set takes a new stem and counts from one, giving ORDINATE1; a layout gets L1_1; the
  // camera has no clash, but the blank in \"CAM 1\" becomes an underscore.
  EXPECT_EQ(name_of(s.tag("sketch")), "SK_0");
  EXPECT_EQ(name_of(s.tag("ord")), "ORDINATE1");
  EXPECT_EQ(name_of(s.tag("layout")), "L1_1");
  EXPECT_EQ(name_of(s.tag("camera")), "CAM_1");
  EXPECT_TRUE(gone(s.tag("top")));  // replaced by the target's TOP
  // The layout, the pattern link and the line all referred to the source's TOP. Each must now name
  // the target's view, or it would keep a tag whose entity is deleted.
  EXPECT_EQ(zjhost::views::layout_data(s.tag("layout")).views, std::vector<tag_t>{t.tag("top")});
  EXPECT_EQ(zjhost::testing::simple_tags(s.tag("pattern"), rtc(88)), std::vector<tag_t>{t.tag("top")});
  EXPECT_EQ(zjhost::views::dependent_view(s.tag("line")), t.tag("top"));
  EXPECT_EQ(VIEW_ask_type(s.tag("member")), 7);  // demoted
  EXPECT_TRUE(gone(s.tag("light")));             // merged into the target's SUN
  // The line started on layer 3, so 20 shows that the merge moved it.
  EXPECT_EQ(ES_ask_layer(s.tag("line")), 20);
  const std::vector<tag_t> members = zjhost::modeling::group_members(group);
  EXPECT_NE(std::find(members.begin(), members.end(), s.tag("line")), members.end());
  EXPECT_NE(std::find(members.begin(), members.end(), s.tag("body")), members.end());
  EXPECT_EQ(zjhost::find_part(source), nullptr);
}

// The source keeps no history and holds one feature record and one boundary reference, which leads
// to two conversion calls.
TEST(MergeFixture, HistoryOfAHistoryFreeSourceIsConvertedAndNewReferencesAnnounced) {
  Parts p = make_parts();
  CM_part_set_no_history(CM_ask_cm_part(p.source), true);
  zjhost::modeling::add_feature_record(p.source, 501);
  zjhost::modeling::add_boundary_reference(p.source, 601);
  // The two queued answers form a chain: conversion hands back reference 602, and asking 602 for
  // its identifier gives 777. Distinct numbers show which value reached which call.
  zjhost::answers().push_int("ConvertDataToHistory.new_bref", 602);
  zjhost::answers().push_int("BREF_ask_zjeid_of_bref", 777);
  merge(p, default_modes());
  auto conversions = calls("Orv::CM_part::ConvertDataToHistory");
  ASSERT_EQ(conversions.size(), 2u);
  EXPECT_NE(conversions[0].find(", 1, 1)"), std::string::npos);
  // The question must be about 602, the reference the conversion returned, and not about 601,
  // which the source held before.
  EXPECT_EQ(calls("BREF_ask_zjeid_of_bref"), std::vector<std::string>{"BREF_ask_zjeid_of_bref(602)"});
  EXPECT_NE(std::find(calls("s8007").begin(), calls("s8007").end(), "s8007(&777)"), calls("s8007").end());
}

// Answers are queued per call name and used up in the order they were pushed, so the pairs below
// depend on the sketch \"plain\" being asked about before \"member\".
TEST(MergeFixture, MergedSketchesGetDatumsOutsideDrawingsThenInMemberViews) {
  Parts p = make_parts();
  PartBuilder s;
  s.fileName("with-sketches.prt").entity(RM_TYPE_SKETCH).as("plain").entity(RM_TYPE_SKETCH).as("member");
  // The source that make_parts built is left aside; the merge runs with its target and the sketch
  // source built here.
  Parts q{p.target, s.build()};
  zjhost::answers().push_int("CM_import_part", 4242);
  zjhost::answers().push_int("SKET_ask_drawing", 0);             // plain: outside drawings
  zjhost::answers().push_int("SKET_ask_drawing", 90);            // member: in a drawing
  zjhost::answers().push_int("SKET_is_a_member_view_sketch", 0);  // plain
  zjhost::answers().push_int("SKET_is_a_member_view_sketch", 1);  // member
  merge(q, default_modes());
  auto datums = calls("SKET_create_and_attach_datums");
  ASSERT_EQ(datums.size(), 2u);
  // The first call carries 4242, the value queued for CM_import_part, while the call for the
  // member view sketch passes 0 in that place and true as its last argument.
  EXPECT_EQ(datums[0], "SKET_create_and_attach_datums(1, \"" + std::to_string(s.tag("plain")) + "\", 4242, false)");
  EXPECT_EQ(datums[1], "SKET_create_and_attach_datums(1, \"" + std::to_string(s.tag("member")) + "\", 0, true)");
  // The interaction mode is set to 1 for the datums and restored.
  EXPECT_EQ(calls("cu0008"), (std::vector<std::string>{"cu0008(&1)", "cu0008(&1)"}));

  // A run that counts no sketch still hands its empty array over.
  zjhost::testing::reset();
  // The reset also ends the earlier parts, so a new target is needed before the second merge.
  Parts r = make_parts();
  PartBuilder only;
  only.fileName("one-sketch.prt").entity(RM_TYPE_SKETCH).as("plain");
  Parts one{r.target, only.build()};
  zjhost::answers().push_int("CM_import_part", 4242);
  merge(one, default_modes());  // outside drawings, no member view
  EXPECT_EQ(calls("SKET_create_and_attach_datums"),
            (std::vector<std::string>{
                "SKET_create_and_attach_datums(1, \"" + std::to_string(only.tag("plain")) + "\", 4242, false)",
                "SKET_create_and_attach_datums(0, \"\", 0, true)"}));
}

}  // namespace
