// What the merge does with the imported entities, record type by record type:
// deletions, matrices, layers, view dependence, lights, reference sets, the
// transform list, group names and the tolerance settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "migration/part_merge.h"
#include "zjhost/annotation.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"

namespace {

using namespace merge_test;
using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Entity type the subclass test gives its images. That test marks the type displayable for its run
// and clears the mark again afterwards.
constexpr int kTypeImage = 177;

// True once the tag no longer resolves to an entity. This is a different question from the state
// bits: the duplicate matrix test reads RM_ask_entity_state to see a condemned entity.
bool gone(tag_t t) { return zjhost::rm::find_entity(t) == nullptr; }

// A target and a source part for one merge. The order of use matters: describe entities on t and
// s, call build(), then set owners, layers, classes or queued answers through the tags of the
// labels, and call run() last. Where a test resets the host, it does so before constructing this.
struct Built {
  tag_t target = NULL_TAG;
  tag_t source = NULL_TAG;
  PartBuilder t;
  PartBuilder s;
  Built() {
    t.workPart().fileName("target.prt");
    s.fileName("source.prt");
  }
  void build() {
    target = t.build();
    source = s.build();
  }
  // Merges with an identity matrix and zero offset, and returns the merge's own code. The group
  // tag goes into a local and is dropped, so a test that needs the group calls PART_merge_part
  // itself. Modes are taken by reference and passed on by address, so the caller's struct is the
  // one the merge reads.
  int run(const PART_import_modes_s& modes, double scale = 1.0, bool warn = false, const char* source_name = "s.prt") {
    unsigned g = 0;
    return PART_merge_part(target, source, source_name, &modes, &g, kIdentity, kZero, scale, EXP_DECLASH_DEFAULT,
                           true, warn);
  }
};

TEST(MergePass, UnmergeableTypesGoAndFontsAreNeverImportable) {
  Built b;
  b.s.entity(180).as("a").entity(181).as("b").entity(27).as("font").entity(213).as("c").entity(186).as("d");
  // The line is the control: it shows that the pass removes by type and does not simply empty the
  // source.
  b.s.entity(RM_TYPE_LINE).as("line");
  b.build();
  b.run(default_modes());
  for (const char* label : {"a", "b", "font", "c", "d"}) EXPECT_TRUE(gone(b.s.tag(label))) << label;
  EXPECT_FALSE(gone(b.s.tag("line")));
}

TEST(MergePass, DuplicateMatrixIsReplacedInItsUsers) {
  Built b;
  b.t.entity(RM_TYPE_MATRIX).as("old");
  b.s.entity(RM_TYPE_MATRIX).as("dup").entity(RM_TYPE_LINE).as("user");
  b.build();
  // The host has to be told which matrix duplicates which. The user is then pointed at the
  // duplicate, so finding "old" on it after the run proves the merge moved the reference.
  zjhost::views::set_duplicate_matrix(b.s.tag("dup"), b.t.tag("old"));
  zjhost::views::set_matrix_of(b.s.tag("user"), b.s.tag("dup"));
  b.run(default_modes());
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(b.s.tag("user")), b.t.tag("old"));
  // The mask keeps the two low state bits, so other bits in the state word cannot upset the
  // comparison.
  EXPECT_EQ(RM_ask_entity_state(b.s.tag("dup")) & 3, RM_STATE_CONDEMNED);
  // The target's matrix list must be empty once the merge is over. The failure test at the end
  // holds the error path to the same rule.
  EXPECT_EQ(OM_ask_array_length(PART_ask_rm_part_of_part(b.target), "Orv::RM_part::m_matrices"), 0);
}

// The line starts on layer 9 and the work layer is 42. Mode 0 moves it to 42, mode 1 leaves it on
// 9, and mode 2 uses the requested layer, so 7 gives 7. A request for 300 is not applied and the
// line stays on 9.
TEST(MergePass, LayerModes) {
  struct Row {
    int layer_mode, layer, expected;
  } rows[] = {{0, 0, 42}, {1, 0, 9}, {2, 7, 7}, {2, 300, 9}};
  for (const Row& r : rows) {
    zjhost::testing::reset();
    Built b;
    b.s.entity(RM_TYPE_LINE).as("line");
    b.build();
    ES_set_layer(b.s.tag("line"), 9);
    zjhost::views::set_work_layer(42);
    PART_import_modes_s modes = default_modes();
    modes.layer_mode = r.layer_mode;
    modes.layer = r.layer;
    b.run(modes);
    EXPECT_EQ(ES_ask_layer(b.s.tag("line")), r.expected) << r.layer_mode << " " << r.layer;
  }
}

TEST(MergePass, WithoutViewsOwnerlessViewsCamerasAndLayoutsGoAndDependenceFollowsTheWorkView) {
  Built b;
  b.t.entity(RM_TYPE_VIEW).as("work");
  b.s.entity(RM_TYPE_VIEW).as("view").entity(RM_TYPE_VIEW).as("owned").entity(59).as("camera").entity(61).as("layout");
  b.s.entity(RM_TYPE_LINE).as("line").entity(RM_TYPE_SOLID, 0).as("body").entity(RM_TYPE_SOLID, 0).as("body2");
  b.build();
  // Ownership is what separates the two views: "owned" belongs to the line and survives, while
  // "view" has no owner and goes.
  zjhost::views::set_owner(b.s.tag("owned"), b.s.tag("line"));
  zjhost::views::set_work_view(b.t.tag("work"));
  // Mode 2 makes imported entities dependent on the work view when that view is in the target. The
  // pattern test below shows mode 1 leaving no links in the same situation.
  const int mode = 2;
  cu0008(&mode);
  PART_import_modes_s modes = default_modes();
  modes.import_views = 0;
  b.run(modes, 1.0, true);
  for (const char* label : {"view", "camera", "layout"}) EXPECT_TRUE(gone(b.s.tag(label))) << label;
  EXPECT_FALSE(gone(b.s.tag("owned")));
  EXPECT_EQ(zjhost::views::dependent_view(b.s.tag("line")), b.t.tag("work"));
  // Solid bodies made view dependent: one warning with its three lines.
  int warnings = 0;
  // There are two solid bodies but one warning is expected, so the warning is raised per merge and
  // not per body. The line count is asserted before indexing because a shorter dialog would be
  // read out of bounds.
  for (const auto& d : zjhost::dialogs())
    if (d.kind == "mtWarningDialog") {
      ++warnings;
      ASSERT_EQ(d.lines.size(), 3u);
      EXPECT_EQ(d.lines[0], "All imported solid bodies have been made view dependent\non the drawing sheet.");
      EXPECT_EQ(d.lines[1], "");
    }
  EXPECT_EQ(warnings, 1);
}

TEST(MergePass, WithoutViewsAndWorkViewElsewhereEntitiesBecomeIndependent) {
  Built b;
  b.s.entity(RM_TYPE_LINE).as("line");
  b.build();
  // Starting from a non-null view makes the check meaningful: the NULL_TAG found later can only
  // come from the merge clearing it. No work view is set in the target here.
  zjhost::views::set_dependent_view(b.s.tag("line"), 999);
  PART_import_modes_s modes = default_modes();
  modes.import_views = 0;
  b.run(modes);
  EXPECT_EQ(zjhost::views::dependent_view(b.s.tag("line")), NULL_TAG);
  EXPECT_FALSE(gone(b.s.tag("line")));
}

// A pattern's view links follow the dependence worked out against the work view;
// with the work view in another part they are left as they are.
TEST(MergePass, PatternViewLinksFollowTheWorkViewRuleOnly) {
  struct Row {
    bool work_view_here;
    int mode;
    int links_after;
    bool first_is_work_view;
  } rows[] = {{false, 2, 2, false}, {true, 2, 1, true}, {true, 1, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.work_view_here) + " " + std::to_string(r.mode));
    zjhost::testing::reset();
    // Set after the reset and before the run, then switched off again ahead of the checks, so that
    // type 10 does not stay displayable for later tests.
    zjhost::rm::set_displayable_type(10, true);
    Built b;
    b.t.entity(RM_TYPE_VIEW).as("work");
    b.s.entity(RM_TYPE_LINE).as("line").entity(RM_TYPE_VIEW, 1).as("v").entity(RM_TYPE_VIEW, 1).as("w");
    b.s.entity(10, 1).as("pattern").link(rtc(88), 0, "v").link(rtc(88), 0, "w");
    b.build();
    // Both views get an owner because ownerless views are deleted when views are not imported.
    // Without this, the links could vanish for that reason and not through the rule under test.
    zjhost::views::set_owner(b.s.tag("v"), b.s.tag("line"));
    zjhost::views::set_owner(b.s.tag("w"), b.s.tag("line"));
    if (r.work_view_here) zjhost::views::set_work_view(b.t.tag("work"));
    cu0008(&r.mode);
    PART_import_modes_s modes = default_modes();
    modes.import_views = 0;
    b.run(modes);
    zjhost::rm::set_displayable_type(10, false);
    const std::vector<tag_t> links = zjhost::testing::simple_tags(b.s.tag("pattern"), rtc(88));
    EXPECT_EQ(static_cast<int>(links.size()), r.links_after);
    // The size check above does not stop the test, so an empty list must be ruled out before the
    // first element is read.
    if (r.first_is_work_view && !links.empty()) {
      EXPECT_EQ(links[0], b.t.tag("work"));
    }
  }
}

TEST(MergePass, LightsMergeByNameAndTheResetFollowsAnyMergedLight) {
  Built b;
  // The target already has a light named SUN, so the source light of that name is merged and
  // removed. The unnamed source light has nothing to match and is kept.
  b.t.entity(182).as("old").name("SUN");
  b.s.entity(182).as("same").name("SUN").entity(182).as("unnamed");
  b.build();
  b.run(default_modes());
  EXPECT_TRUE(gone(b.s.tag("same")));
  EXPECT_FALSE(gone(b.s.tag("unnamed")));
  EXPECT_EQ(calls("ES_LIGHT_merge_dup_light").size(), 1u);
  // The unnamed last light does not cancel the reset the merged light needs.
  EXPECT_EQ(zjhost::journal().count("HWLIT_reset_hw_light"), 1u);
}

TEST(MergePass, ReferenceSetsKeepOnlyTheModelSetWithLightweightSets) {
  for (bool lightweight : {true, false}) {
    zjhost::testing::reset();
    // Must come after the reset and before the build, so that the setting is in force for this
    // pass.
    zjhost::set_lightweight_enabled(lightweight);
    Built b;
    b.s.entity(64, 5).as("model").entity(64, 6).as("light").entity(64, 1).as("other");
    b.build();
    b.run(default_modes());
    EXPECT_FALSE(gone(b.s.tag("model")));
    // Subtype 6 goes when lightweight sets are enabled and stays when they are not. Subtype 5
    // stays and subtype 1 goes in both cases.
    EXPECT_EQ(gone(b.s.tag("light")), lightweight);
    EXPECT_TRUE(gone(b.s.tag("other")));
  }
}

TEST(MergePass, TransformListMembership) {
  Built b;
  b.s.entity(RM_TYPE_LINE).as("line").entity(191).as("udo").entity(45, 0).as("csys").entity(RM_TYPE_SOLID, 0).as("body");
  // Condemned from the start, so it shows that the transform list skips entities already on their
  // way out.
  b.s.entity(RM_TYPE_LINE).as("dead").state(RM_STATE_CONDEMNED);
  b.build();
  // Being ineligible for display is what keeps the coordinate system off the list.
  zjhost::views::set_display_ineligible(b.s.tag("csys"), true);
  zjhost::answers().push_int("xform_is_bref_scalable", 1);
  b.run(default_modes());
  std::vector<std::string> seen = calls("s8007");
  auto has = [&](const char* label) {
    // Membership is judged by the recorded text of the call, so the format must match exactly: a
    // tag of 12 is looked for as "s8007(&12)".
    return std::find(seen.begin(), seen.end(), "s8007(&" + std::to_string(b.s.tag(label)) + ")") != seen.end();
  };
  EXPECT_TRUE(has("line"));
  EXPECT_TRUE(has("udo"));
  EXPECT_TRUE(has("body"));
  EXPECT_FALSE(has("csys"));
  EXPECT_FALSE(has("dead"));
}

// Without a display name the group is named after the source file, less folder and extension, in
// upper case with the space replaced: "/parts/bracket 2.prt" gives BRACKET_2. A display name is
// used when the queued answer is 3, with slashes turned into underscores. With no answer queued it
// is ignored and the file name gives X. With neither name, the group is still made but its name is
// empty.
TEST(MergePass, GroupNamesAndMembers) {
  struct Row {
    const char* display_name;
    int patt;
    const char* source_name;
    const char* expected;
  } rows[] = {{nullptr, 0, "/parts/bracket 2.prt", "BRACKET_2"},
              {"@DB/123/A", 3, "/parts/x.prt", "@DB_123_A"},
              {"@DB/123/A", 0, "/parts/x.prt", "X"},
              {nullptr, 0, nullptr, ""}};
  for (const Row& r : rows) {
    zjhost::testing::reset();
    Built b;
    b.s.entity(11).as("name").entity(RM_TYPE_LINE).as("line");
    b.build();
    if (r.patt != 0) zjhost::answers().push_int("ZJMGR_patt_part_for_display", r.patt);
    PART_import_modes_s modes = default_modes();
    modes.group_mode = 1;
    modes.display_name = r.display_name;
    unsigned group = 0;
    // Called directly because the group tag is needed afterwards, which run() discards.
    PART_merge_part(b.target, b.source, r.source_name, &modes, &group, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT,
                    false, false);
    // Stops here on a zero tag, since the name and member lookups below need a real group.
    ASSERT_NE(group, 0u);
    EXPECT_EQ(Orv::OM::UserObjectName::Get(group), r.expected);
    EXPECT_TRUE(gone(b.s.tag("name")));
    // The type 11 entity was deleted, so the line is the sole member. Comparing the whole vector
    // also catches a stale or repeated tag.
    EXPECT_EQ(zjhost::modeling::group_members(group), std::vector<tag_t>{b.s.tag("line")});
  }
}

// Setting 426 holds 5 in the target and 7 in the source, so 7 wins. Setting 435 holds 9 against 3
// and stays 9. Setting 10 stays 1 although the source offers 99, so the larger-value rule does not
// cover it. When the merge fails, 426 must be back at 5.
TEST(MergePass, ToleranceSettingsTakeTheLargerValueAndFailuresRestoreThem) {
  // Fetched once and used after each reset, so the test relies on a reset leaving the block at the
  // same address.
  zjhost::GlobalBlock* tolcom = zjhost::block("tolcom");
  ASSERT_NE(tolcom, nullptr);
  ASSERT_EQ(tolcom->size(), 2008u);
  for (bool fail : {false, true}) {
    zjhost::testing::reset();
    Built b;
    b.s.entity(RM_TYPE_53, 34).as("tol");
    b.build();
    tolcom->set_int(zjhost::tolcom_int(426), 5);
    tolcom->set_int(zjhost::tolcom_int(435), 9);
    tolcom->set_int(zjhost::tolcom_int(10), 1);
    zjhost::annotation::set_tolerance_settings(b.s.tag("tol"), {{426, 7}, {435, 3}, {10, 99}});
    if (fail) zjhost::faults().raise("es5397", 9990777);
    // Turns a raised error into its code, with 0 for a normal return, so both passes of the loop
    // can share the checks that follow.
    const int code = zjhost::testing::error_code([&] { b.run(default_modes()); });
    EXPECT_EQ(code, fail ? 9990777 : 0);
    EXPECT_EQ(tolcom->get_int(zjhost::tolcom_int(426)), fail ? 5 : 7);
    EXPECT_EQ(tolcom->get_int(zjhost::tolcom_int(435)), 9);
    EXPECT_EQ(tolcom->get_int(zjhost::tolcom_int(10)), 1);  // the target keeps its other settings
    // The work part must be the target after a failure as well as after success.
    EXPECT_EQ(CONTEXT_ask_work_part(), b.target);
    // Deletion of the settings entity is required on success only; the failing pass makes no claim
    // about it.
    EXPECT_TRUE(gone(b.s.tag("tol")) || fail);
  }
}

TEST(MergePass, TypeFiftyThreeBySubtype) {
  Built b;
  b.s.entity(RM_TYPE_53, 42).as("annot").entity(RM_TYPE_53, 42).as("annot2").entity(RM_TYPE_53, 50).as("human");
  // Subtype 99 is removed, while subtype 50 is kept.
  b.s.entity(RM_TYPE_53, 99).as("other");
  b.build();
  // The first subtype-42 entity is condemned before the import; the pass asks the
  // annotation root about each and keeps one that says no.
  zjhost::answers().push_int("ANNOT_root_post_process_merge", 1);
  zjhost::answers().push_int("ANNOT_root_post_process_merge", 0);
  b.run(default_modes());
  EXPECT_TRUE(gone(b.s.tag("annot")));
  EXPECT_FALSE(gone(b.s.tag("annot2")));
  EXPECT_FALSE(gone(b.s.tag("human")));
  EXPECT_TRUE(gone(b.s.tag("other")));
}

// The class rules reach objects of the named classes and of their subclasses.
TEST(MergePass, ClassRulesReachSubclasses) {
  struct Row {
    const char* cls;
    const char* parent;
    const char* operation;
  };
  const Row rows[] = {
      {"Orv::TOL_FEAT_feature", "Orv::RM_entity", "TOL_FEAT_post_process_merge"},
      {"Orv::TOL_FEAT_feature_size", "Orv::TOL_FEAT_feature", "TOL_FEAT_post_process_merge"},
      {"Orv::TOL_FEAT_specification_datum", "Orv::TOL_FEAT_specification", "TOL_FEAT_post_process_merge"},
      {"Orv::ANNOT_note", "Orv::ANNOT_annotation", "ANNOT_annotation_post_merge"},
      {"Orv::PMTEXT_line", "Orv::PMTEXT", "PMTEXT_post_merge"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    zjhost::testing::reset();
    // Base classes are registered after the reset and before any row's class is hung under them.
    zjhost::register_host_class("Orv::TOL_FEAT_feature", "Orv::RM_entity");
    zjhost::register_host_class("Orv::TOL_FEAT_specification", "Orv::RM_entity");
    zjhost::register_host_class("Orv::ANNOT_annotation", "Orv::RM_entity");
    Built b;
    b.s.entity(RM_TYPE_LINE).as("e");
    b.build();
    // The class is changed after the build while the entity remains a plain line, so the class
    // alone can trigger the operation.
    RM_change_entity_class(b.s.tag("e"), zjhost::register_host_class(r.cls, r.parent), -1, nullptr);
    b.run(default_modes());
    const std::string expected = std::string(r.operation) + "(" + std::to_string(b.s.tag("e")) + ")";
    // Comparing with a one-element list fails on a second call as well as on a missing one.
    EXPECT_EQ(calls(r.operation), std::vector<std::string>{expected});
  }
}

// Tabular notes of the tabular-note class (parts lists among them) stay off the
// transform list; annotation targets and images of classes derived from the named
// ones are re-attached and kept like those.
TEST(MergePass, ClassTestsOfTheDisplayAndTransformStepsReachSubclasses) {
  zjhost::register_host_class("Orv::ANN_TARGET", "Orv::RM_entity");
  zjhost::register_host_class("Orv::Annot::Image", "Orv::RM_entity");
  const Orv::OM::ClassId target_class = zjhost::register_host_class("Orv::ANN_TARGET_label", "Orv::ANN_TARGET");
  const Orv::OM::ClassId image_class = zjhost::register_host_class("Orv::Annot::ImageOnSheet", "Orv::Annot::Image");
  zjhost::rm::set_displayable_type(kTypeImage, true);
  Built b;
  // "other" has the same type and subtype as "note" but does not get the tabular-note class, which
  // makes it the control for the transform list.
  b.s.entity(165, 1).as("note").entity(165, 11).as("plist").entity(165, 1).as("other");
  b.s.entity(RM_TYPE_LINE).as("target").entity(kTypeImage).as("image").entity(kTypeImage).as("unflagged");
  b.build();
  RM_change_entity_class(b.s.tag("note"), TABNOTClassId, -1, nullptr);
  RM_change_entity_class(b.s.tag("plist"), PLISTClassId, -1, nullptr);
  RM_change_entity_class(b.s.tag("target"), target_class, -1, nullptr);
  RM_change_entity_class(b.s.tag("image"), image_class, -1, nullptr);
  RM_change_entity_class(b.s.tag("unflagged"), image_class, -1, nullptr);
  // Only one of two images of the same class is flagged. The flag decides which survives, and the
  // merge clears it on the survivor, as the checks below expect.
  ANNOT_image_set_flag(b.s.tag("image"), true);
  zjhost::answers().push_int("Orv::Annot::ANASOCandAssociation::HasAssociation", 1);
  PART_import_modes_s modes = default_modes();
  modes.import_views = 0;
  b.run(modes);
  zjhost::rm::set_displayable_type(kTypeImage, false);

  const std::vector<std::string> transformed = calls("s8007");
  auto on_list = [&](const char* label) {
    return std::find(transformed.begin(), transformed.end(), "s8007(&" + std::to_string(b.s.tag(label)) + ")") !=
           transformed.end();
  };
  EXPECT_FALSE(on_list("note"));
  EXPECT_FALSE(on_list("plist"));
  EXPECT_TRUE(on_list("other"));
  EXPECT_EQ(calls("ANN_TARGET_reattach_to_view"),
            std::vector<std::string>{"ANN_TARGET_reattach_to_view(" + std::to_string(b.s.tag("target")) + ", 0, 1)"});
  EXPECT_FALSE(gone(b.s.tag("image")));
  EXPECT_FALSE(ANNOT_image_ask_flag(b.s.tag("image")));
  EXPECT_TRUE(gone(b.s.tag("unflagged")));
}

// A facet model moves to a root object made on the new partition's file.
TEST(MergePass, FacetModelsGoToARootOnTheirNewPartition) {
  Built b;
  b.s.entity(138).as("facets").entity(RM_TYPE_LINE).as("model");
  b.build();
  // These answers steer the pass: the facet model is said to belong to "model", and the new
  // partition is 4711. Both values should then turn up in the root object call, and 4711 in the
  // file call.
  zjhost::answers().push_int("FACET_ask_model_of_rm_model", b.s.tag("model"));
  zjhost::answers().push_int("PART_create_partition", 4711);
  // The watch has to be in place before the run, because the recorded calls are read back
  // afterwards.
  zjhost::journal().watch("OM_create_root_object");
  b.run(default_modes());
  EXPECT_EQ(calls("OM_create_root_object"),
            std::vector<std::string>{"OM_create_root_object(" + std::to_string(b.s.tag("model")) + ", 4711)"});
  EXPECT_EQ(calls("TAG_establish_file"), std::vector<std::string>{"TAG_establish_file(4711, \"partition_9\")"});
}

TEST(MergePass, FailureInThePassCleansUpAndRaisesStamped) {
  Built b;
  b.s.entity(RM_TYPE_LINE).as("line");
  b.build();
  // Taken after the build, so the leak check at the end counts blocks allocated by the merge and
  // not those of the two parts.
  const SM_mark_t mark = SM_set_mark();
  zjhost::faults().raise("PART_foreign_wipe_jt_association", 9990777);
  try {
    b.run(default_modes());
    // Reached only if the merge returns normally. Without it, a swallowed error would let the
    // catch checks go unrun.
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 9990777);
    EXPECT_GE(e.Locations().size(), 2u);  // the pass and the import sequence both stamp it
  }
  EXPECT_EQ(OM_ask_array_length(PART_ask_rm_part_of_part(b.target), "Orv::RM_part::m_matrices"), 0);
  EXPECT_EQ(zjhost::live_blocks_since(mark), 0u);
  // The update lock must not outlive the failed merge.
  EXPECT_FALSE(UPDATE_ask_lock_state());
}

}  // namespace
