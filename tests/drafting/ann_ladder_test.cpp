// The annotation steps end to end through the version ladder on parts of versions
// 34 to 47: each step acts at its own versions only, and nothing fails on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "support/pending.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// One part per version carries an entity for each step, and the whole ladder is run on it. The
// expectations compare against the last version at which a step still acts.
TEST(AnnLadder, EachStepActsAtItsVersions) {
  // The list holds versions on both sides of the limits checked below, such as 35 and 36, 37 and
  // 38, or 45 and 46. A step with a new limit needs its neighbouring versions here.
  for (int v : {34, 35, 36, 37, 38, 41, 42, 44, 45, 46, 47}) {
    zjhost::testing::reset();
    zjhost::annot::set_idsym_text_class(1, Orv::Annot::SquareIdSymbolClassId);
    PartBuilder b;
    b.workPart().version(v);
    // Each holds the records that keep it valid for the drafting fix-up pass.
    b.entity(25, 1).as("note").simpleInts(rtc(40), {1}).ints(rtc(42), {1}).ints(rtc(1194), {1});
    b.entity(25, 3).as("symbol").ints(rtc(42), {1}).ints(rtc(106), {1}).ints(rtc(6), {1});
    b.entity(25, 4).as("datum").ints(rtc(42), {1}).ints(rtc(1188), {1});
    b.entity(26, 6).as("angular").ints(rtc(42), {1}).ints(rtc(1576), {1});
    b.entity(26, 18).as("origin").ints(rtc(42), {1}).ints(rtc(1576), {1});
    b.entity(154, 0).as("callout");
    tag_t part = b.build();
    // The remaining setup works on tags and objects, so it has to follow build.
    zjhost::annot::add_element(b.tag("symbol"), {3, 1});
    RM_change_entity_class(b.tag("callout"), CALLOUT_c, -1, nullptr);
    // The callout starts with a member list of the base class. The conversion is recognised later
    // by the list having become a CALLOUT_member_list_c.
    OM_set_pointer(zjhost::object_of_tag(b.tag("callout")), ANNOT_container::listAttId,
                   OM_create_object(ANNOT_base_member_list_c));
    RM_change_entity_class(b.tag("angular"), ANNOT_annotationClassId, -1, nullptr);
    {
      zjhost::rm::EsAttribute a;
      a.title = "ZJ_DRAFT_DIM_TOL_SPACING";
      a.type = ES_ATT_REAL;
      a.real_value = 0.5;
      zjhost::rm::append_attribute(b.tag("angular"), a);
    }
    // The journal is cleared after the last setup call, so that the counts below cover the ladder
    // run alone.
    zjhost::annot::make_root();
    zjhost::journal().clear();

    ASSERT_NO_THROW(f3509(v)) << v;

    const std::string at = "v" + std::to_string(v);
    auto count = [](const char* name) { return zjhost::journal().count(name); };
    // Five equals the number of type 25 and 26 entities in the part; the callout, of type 154, is
    // not among them.
    EXPECT_EQ(count("ANN_SUBENT_convert"), v <= 35 ? 5u : 0u) << at;
    EXPECT_EQ(zjhost::rm::records(b.tag("note"), rtc(40)).size(), v <= 35 ? 0u : 1u) << at;
    // The drafting fix-up pass converts ID symbols up to version 38 as well.
    EXPECT_EQ(ES_cycle_entities_by_subtype(part, 25, 3, NULL_TAG) != b.tag("symbol"), v <= 38) << at;
    EXPECT_EQ(OM_ask_object_class(ANNOT_container_ask_member_list(zjhost::object_of_tag(b.tag("callout")))) ==
                  CALLOUT_member_list_c,
              v <= 37)
        << at;
    // This step acts at version 38 alone, not at the earlier versions. The single call matches the
    // one entity that carries the spacing attribute.
    EXPECT_EQ(count("DIM_set_tolerance_spacing"), v == 38 ? 1u : 0u) << at;
    EXPECT_EQ(count("DIM_OORIG_set_axis_flip"), v <= 41 ? 1u : 0u) << at;
    EXPECT_EQ(count("ANN_DATUM_convert"), 1u) << at;
    EXPECT_EQ(count("ANNOT_root_set_datum_leg_length"), v <= 42 ? 1u : 0u) << at;
    // Two calls are expected because the part has two dimensions, the 26/6 and the 26/18 entity.
    EXPECT_EQ(count("Orv::Annot::Dimension::DimSetLeadingZeroForDimension"), v <= 44 ? 2u : 0u) << at;
    EXPECT_EQ(count("ANNOT_annotation_convert_to_qj6"), v <= 45 ? 1u : 0u) << at;
    EXPECT_EQ(count("ANNOT_root_convert_to_qj75"), 1u) << at;
    EXPECT_FALSE(zjhost::part_transient(part)) << at;
  }
}

// Checks that none of the listed names is still registered as pending. The match is on the exact
// string, so the names must be spelled as pending_steps would spell them.
TEST(AnnLadder, TheAnnotationStepsAreNoLongerPlaceholders) {
  const std::vector<std::string>& pending = varnel::pending_steps();
  for (const char* step :
       {"ann_convert_drafting_to_v16", "ann_set_angular_defaults_v16", "ann_convert_drafting_aid_v16",
        "ann_convert_dimension_v16", "ann_set_vertical_note", "ann_convert_drafting_to_v17",
        "ann_relate_notes_to_views_v17", "callout_convert_part", "ann_convert_dim_spacing_attributes",
        "ann_convert_ordinate_dimensions", "ann_convert_datum_symbols", "ann_apply_stack_and_zero_prefs",
        "ann_update_annotations_to_qj6", "ann_update_annotations_to_qj75"})
    EXPECT_EQ(std::count(pending.begin(), pending.end(), step), 0) << step;
}

}  // namespace
