// The part merge's entry points: the unit and scale decision, loading the source
// from a file, the failures it raises, the callbacks, and what every failure restores.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "migration/part_merge.h"
#include "zjhost/annotation.h"
#include "zjhost/expressions.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/text_form.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"
#include <map>

namespace {

using namespace merge_test;
using zjhost::testing::error_code;

// One row of the unit and scale decision.
struct ScaleRow {
  // The name also becomes the suffix of the generated test, so it must be unique among the rows
  // and consist of letters and digits.
  const char* name;
  int target_units;
  int source_units;
  double scale;
  bool component;  // a new component makes the scale refusable
  // The value PART_merge_part must return. A refused scale gives 641061 as a return value rather
  // than an exception, and the merge still goes on.
  int result;
  const char* dialog_kind;  // null: no dialog
  const char* dialog_line;
  double unit_factor;  // what f2600 receives; 0: not called
  // Unit factor times requested scale when the scale is accepted, as in 25.4 * 2.0 = 50.8. When it
  // is refused the requested scale drops out, leaving 25.4 for mixed units and 1.0 for equal
  // units.
  double overall_scale;
};

// Units 0 are metric and 1 are inches, as the factors show: an inch source in a metric target is
// scaled by 25.4, the reverse by 1 / 25.4. The last row asks for a scale only 1e-8 away from 1,
// which is not refused despite the component, yet still has to arrive unrounded.
const ScaleRow kRows[] = {
    {"SameUnitsAccepted", 0, 0, 2.0, false, 0, nullptr, nullptr, 0.0, 2.0},
    {"InchIntoMetric", 0, 1, 1.0, false, 0, "mtInformationDialog",
     "Metric-English units conflict, automatically scaling part", 25.4, 25.4},
    {"MetricIntoInch", 1, 0, 1.0, false, 0, "mtInformationDialog",
     "Metric-English units conflict, automatically scaling part", 1 / 25.4, 1 / 25.4},
    {"InchIntoMetricScaled", 0, 1, 2.0, false, 0, "mtInformationDialog",
     "Metric-English units conflict, automatically scaling part", 25.4, 50.8},
    {"RefusedSameUnits", 0, 0, 2.0, true, 641061, "mtWarningDialog",
     "Cannot scale solids, components, or expressions - ignoring scale", 0.0, 1.0},
    {"RefusedMixedUnits", 0, 1, 2.0, true, 641061, "mtWarningDialog",
     "Cannot scale solids or components, only performing units conversion", 25.4, 25.4},
    {"WithinToleranceNeverRefused", 0, 0, 1.00000001, true, 0, nullptr, nullptr, 0.0, 1.00000001},
};

class UnitsAndScale : public ::testing::TestWithParam<ScaleRow> {};

// Runs each row with messages on and follows the decision through the places where it shows: the
// return value, the dialog, the unit conversion and the final transform.
TEST_P(UnitsAndScale, DialogFactorScaleAndResult) {
  const ScaleRow& row = GetParam();
  Parts p = make_parts(row.target_units, row.source_units, row.component);
  EXPECT_EQ(merge(p, default_modes(), row.scale), row.result);
  const auto& dialogs = zjhost::dialogs();
  if (row.dialog_kind == nullptr) {
    EXPECT_TRUE(dialogs.empty());
  } else {
    // The size is asserted before the first element is read, and it also rules out a second
    // dialog, for example a unit notice on top of a refusal.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, row.dialog_kind);
    EXPECT_EQ(dialogs[0].title, "Import Part");
    EXPECT_EQ(dialogs[0].lines, std::vector<std::string>{row.dialog_line});
  }
  auto f2600 = zjhost::journal().calls_of("f2600");
  if (row.unit_factor == 0.0) {
    EXPECT_TRUE(f2600.empty());
  } else {
    ASSERT_EQ(f2600.size(), 1u);
    // The journal writes this argument with a leading ampersand, which has to be cut off before
    // the number can be parsed.
    EXPECT_NEAR(std::stod(f2600[0].args[0].substr(1)), row.unit_factor, 1e-12);
  }
  // The overall scale reaches the host transform as the legacy transform's scale.
  auto s8300 = zjhost::journal().calls_of("s8300");
  // Rows with an overall scale of 1.0 make no statement about s8300, so the transform is examined
  // just for the others.
  if (row.overall_scale != 1.0) {
    ASSERT_EQ(s8300.size(), 1u);
    std::string legacy = s8300[0].args[1];
    // The scale is the last number of the blank-separated text, so parsing starts behind the final
    // blank.
    double last = std::stod(legacy.substr(legacy.rfind(' ') + 1));
    // The tolerance of 1e-9 is tighter than the 1e-8 by which the last row differs from 1, so a
    // scale rounded to 1 would fail here.
    EXPECT_NEAR(last, row.overall_scale, 1e-9);
  }
}

// Silencing the dialogs must not change the decision: the same rows have to give the same results,
// 641061 included, with messages and warnings both off.
TEST_P(UnitsAndScale, NoDialogWithoutMessages) {
  const ScaleRow& row = GetParam();
  Parts p = make_parts(row.target_units, row.source_units, row.component);
  unsigned g = 0;
  PART_import_modes_s modes = default_modes();
  EXPECT_EQ(PART_merge_part(p.target, p.source, "s", &modes, &g, kIdentity, kZero, row.scale, EXP_DECLASH_DEFAULT,
                            false, false),
            row.result);
  EXPECT_TRUE(zjhost::dialogs().empty());
}

// Each row becomes a test of its own, such as
// Rows/UnitsAndScale.DialogFactorScaleAndResult/InchIntoMetric, so a failure names the
// combination.
INSTANTIATE_TEST_SUITE_P(Rows, UnitsAndScale, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PartMerge, ImportSequenceRunsBetweenMergeModesAndSourceGoes) {
  Parts p = make_parts();
  // The tag is fetched before the merge because the source part can no longer be cycled
  // afterwards, while the line itself lives on in the target.
  tag_t source_line = ES_cycle_entities_by_type(p.source, RM_TYPE_LINE, NULL_TAG);
  // position_of compares whole journal lines, so the expected text is put together from the part
  // tags while both parts still exist.
  const std::string import_line = "RM_import_part(" + std::to_string(PART_ask_rm_part_of_part(p.target)) + ", " +
                                  std::to_string(PART_ask_rm_part_of_part(p.source)) + ")";
  EXPECT_EQ(merge(p, default_modes()), 0);
  const std::size_t mode1 = position_of("s8006(&1)");
  const std::size_t import = position_of(import_line);
  const std::size_t mode2 = position_of("s8006(&2)");
  const std::size_t mode5 = position_of("s8006(&5)");
  // npos is the largest size_t, so in the chain below a missing import, mode 2 or mode 5 line
  // cannot be less than the position after it and fails as well.
  ASSERT_NE(mode1, std::string::npos);
  EXPECT_LT(mode1, import);
  EXPECT_LT(import, mode2);
  EXPECT_LT(mode2, mode5);
  EXPECT_LT(mode5, position_of("f7999()"));
  // Mode 5 is the state the merge leaves behind, on success here and after failures in the tests
  // further down.
  EXPECT_EQ(zjhost::merge_mode(), 5);
  // The source's entities now belong to the target; the source part is gone.
  EXPECT_EQ(PART_ask_part_of_object(source_line), p.target);
  EXPECT_EQ(zjhost::find_part(p.source), nullptr);
  EXPECT_EQ(CONTEXT_ask_work_part(), p.target);
}

// The refusal has to come before anything is imported, so that both parts are left as they were:
// no RM_import_part call, the target's history flag set again and the source still in the session.
TEST(PartMerge, MixedUnitsWithReferencedExpressionsRaiseBeforeImport) {
  Parts p = make_parts(0, 1);
  // The second argument marks the expression as referenced by something other than an expression,
  // which is what blocks a merge of mixed units. The next test passes false.
  zjhost::exp::add_expression(p.source, true);
  // The target keeps no history and the source does: the merge suspends the target's flag.
  CM_part_set_no_history(CM_ask_cm_part(p.target), true);
  try {
    merge(p, default_modes());
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 641081);
    EXPECT_EQ(e.askText(), "Can not directly import mixed unit parts with referenced expressions");
  }
  EXPECT_EQ(zjhost::journal().count("RM_import_part"), 0u);
  EXPECT_TRUE(CM_part_ask_no_history(CM_ask_cm_part(p.target)));
  EXPECT_NE(zjhost::find_part(p.source), nullptr);
}

// Here the sole reference to the first expression comes from the second one. Such references do
// not stop the unit conversion, so the merge returns 0.
TEST(PartMerge, ExpressionReferencedOnlyByExpressionsDoesNotBlockMixedUnits) {
  Parts p = make_parts(0, 1);
  tag_t a = zjhost::exp::add_expression(p.source, false);
  zjhost::exp::add_expression(p.source, false, {a});
  EXPECT_EQ(merge(p, default_modes()), 0);
}

// Both conditions are needed for the failure: the source has a component, and the queued answer 1
// makes the target an enforced piece part.
TEST(PartMerge, ComponentsIntoEnforcedPiecePartRaise) {
  Parts p = make_parts(0, 0, true);
  zjhost::answers().push_int("PART_ask_enforce_piece_part", 1);
  try {
    merge(p, default_modes());
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 720016);
    EXPECT_EQ(e.askText(), "Cannot add components to enforced piece part");
  }
  // The exception must not leave the host in the middle of a merge, so the mode has to be back at
  // 5.
  EXPECT_EQ(zjhost::merge_mode(), 5);
}

TEST(PartMerge, FamilyFailureNamesTheSource) {
  Parts p = make_parts();
  // A negative answer stands for a failure, and its code is raised without the sign: -4711 becomes
  // 4711.
  zjhost::answers().push_int("PART_ask_families", -4711);
  try {
    merge(p, default_modes());
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4711);
    EXPECT_EQ(e.askText(), "Asking families of part " + std::to_string(p.source) + " failed");
  }
}

// The host hands both arguments over untyped. The client pointer is the one given at registration,
// here the vector of the test, so the casts must match what CALLBACK_register was passed.
void record_merge(void* data, void* client) {
  auto* d = static_cast<PART_merge_part_CB_data_s*>(data);
  static_cast<std::vector<std::pair<unsigned, unsigned>>*>(client)->push_back({d->target, d->source});
}

// The callback is registered before the merge and must run exactly once, with the target first and
// the source second.
TEST(PartMerge, CallbacksGetTargetAndSource) {
  std::vector<std::pair<unsigned, unsigned>> seen;
  CALLBACK_register(PART_merge_part_reason, &record_merge, &seen);
  Parts p = make_parts();
  merge(p, default_modes());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(p.target, p.source));
}

TEST(PartMerge, GroupOnlyInGroupModeOneAndOnlyWhileAlive) {
  for (int mode : {0, 1, 2}) {
    zjhost::testing::reset();
    Parts p = make_parts();
    PART_import_modes_s modes = default_modes();
    modes.group_mode = mode;
    // The starting value is neither 0 nor a group of this session, so a 0 afterwards shows that
    // the merge wrote the result even when it made no group.
    unsigned group = 12345;
    merge(p, modes, 1.0, &group);
    if (mode == 1) {
      ASSERT_NE(group, 0u);
      EXPECT_EQ(RM_ask_entity_type(group), RM_TYPE_GROUP);
      EXPECT_FALSE(zjhost::modeling::group_members(group).empty());
    } else {
      EXPECT_EQ(group, 0u) << mode;
    }
  }
  // A group condemned during the merge is reported as none.
  zjhost::testing::reset();
  // The group mode asks for a group, and the injected status makes the host report it as
  // condemned. The caller must then receive 0 instead of the tag of an entity about to go.
  Parts p = make_parts();
  PART_import_modes_s modes = default_modes();
  modes.group_mode = 1;
  zjhost::faults().status("es0022", 2, 2);  // the first asks after the merged line
  unsigned group = 1;
  merge(p, modes, 1.0, &group);
  EXPECT_EQ(group, 0u);
}

// The 513th entry is the first that does not fit in 512 places, so the capacity must reach 1024
// with the earlier entries kept. The tags run from 1 to 513, which makes the last one equal to the
// count.
TEST(PartMerge, TransformableListGrowsBy512) {
  for (int i = 0; i < 513; ++i) PART__merge_collect_transformable(static_cast<tag_t>(i + 1));
  EXPECT_EQ(PART__merge_transformable_capacity(), 1024);
  EXPECT_EQ(PART__merge_transformables().size(), 513u);
  EXPECT_EQ(PART__merge_transformables().back(), 513u);
  // Freeing resets the capacity along with the contents. The list is shared by all merges, so
  // leftovers would reach the next one.
  PART__merge_free_transformable();
  EXPECT_EQ(PART__merge_transformable_capacity(), 0);
  EXPECT_TRUE(PART__merge_transformables().empty());
}

TEST(PartMerge, UnscalableSolidRefusesScale) {
  zjhost::testing::PartBuilder t;
  t.workPart().fileName("t.prt");
  tag_t target = t.build();
  zjhost::testing::PartBuilder s;
  s.fileName("s.prt").entity(RM_TYPE_SOLID, 0).as("body");
  tag_t source = s.build();
  tag_t body = s.tag("body");
  zjhost::answers().push_int("ES_solid_ask_kernix_tag", 77);
  // The same call is asked at two stages and takes its answers in this order. Swapping them would
  // give the suppression test 88 and the fix-up 0, and the scalability question would not be
  // reached as intended.
  zjhost::answers().push_int("BREF_ask_bref_of_eidbody", 0);    // the pass's suppression test
  zjhost::answers().push_int("BREF_ask_bref_of_eidbody", 88);   // the fix-up's first ask
  // The answer 0 declares the solid unscalable, which refuses the scale of 3.0 although there is
  // no component.
  zjhost::answers().push_int("xform_is_bref_scalable", 0);
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  EXPECT_EQ(PART_merge_part(target, source, "s", &modes, &g, kIdentity, kZero, 3.0, EXP_DECLASH_DEFAULT, true, false),
            641061);
  // The solid counts as merged even though its scale was refused; the refusal drops the scale, not
  // the body.
  EXPECT_EQ(PART_ask_solids_merged(), 1);
  EXPECT_EQ(calls("s8007").front(), "s8007(&" + std::to_string(body) + ")");
}

// The answer 3 for ui_add_cmod_data is a failure, and the merge turns it into its own code 670008
// instead of passing 3 on.
TEST(PartMerge, CmodDataFailureRaises670008) {
  zjhost::testing::PartBuilder t;
  t.workPart().fileName("t.prt");
  tag_t target = t.build();
  zjhost::testing::PartBuilder s;
  s.fileName("s.prt").entity(RM_TYPE_SOLID, 0);
  tag_t source = s.build();
  zjhost::answers().push_int("ES_solid_ask_kernix_tag", 77);
  zjhost::answers().push_int("cm_zj_solid", 0);
  zjhost::answers().push_int("ui_add_cmod_data", 3);
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  try {
    PART_merge_part(target, source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, true, false);
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 670008);
    EXPECT_EQ(e.askText(), "Add cmod data failure in merging solid");
    // Asserted first because back() on an empty list is undefined. The last location is the stamp
    // the merge adds as the exception leaves it.
    ASSERT_FALSE(e.Locations().empty());
    EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/part_merge_part");
  }
  // The list of transformable entities must be emptied on the failing path too, since it outlives
  // the call.
  EXPECT_TRUE(PART__merge_transformables().empty());
}

// ---------------------------------------------------------------------------
// Parts lists
// ---------------------------------------------------------------------------
struct PlistParts {
  // The digit gives the layer group: t0 and s0 are put on layer 0, t1 and s1 on layer 5, so each
  // part has one list on layer 0 and one off it.
  tag_t target, source, t0, t1, s0, s1;
};
PlistParts make_plist_parts() {
  PlistParts r{};
  zjhost::testing::PartBuilder t;
  t.workPart().fileName("t.prt");
  t.entity(165, 11).as("t0");
  t.entity(165, 11).as("t1");
  r.target = t.build();
  r.t0 = t.tag("t0");
  r.t1 = t.tag("t1");
  zjhost::testing::PartBuilder s;
  s.fileName("s.prt");
  s.entity(165, 11).as("s0");
  s.entity(165, 11).as("s1");
  r.source = s.build();
  r.s0 = s.tag("s0");
  r.s1 = s.tag("s1");
  // Layers are set after both parts are built because the tags exist from then on. The parts list
  // modes tell lists apart by whether they are on layer 0.
  ES_set_layer(r.t0, 0);
  ES_set_layer(r.s0, 0);
  ES_set_layer(r.t1, 5);
  ES_set_layer(r.s1, 5);
  return r;
}

TEST(PartsLists, ModeTwoOrOutOfRangeLeavesListsAndModeZeroDropsOnlyTheSources) {
  // Mode 2 is the one that leaves lists alone; 7 and -1 lie outside the range and must act the
  // same, while 0 removes both source lists. The target's lists survive in all four runs.
  for (int mode : {2, 7, -1, 0}) {
    zjhost::testing::reset();
    PlistParts r = make_plist_parts();
    PART_import_modes_s modes = default_modes();
    modes.parts_list_mode = mode;
    unsigned g = 0;
    PART_merge_part(r.target, r.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false, false);
    const bool sources_gone = mode == 0;
    EXPECT_NE(zjhost::rm::find_entity(r.t0), nullptr) << mode;
    EXPECT_NE(zjhost::rm::find_entity(r.t1), nullptr) << mode;
    EXPECT_EQ(zjhost::rm::find_entity(r.s0) == nullptr, sources_gone) << mode;
    EXPECT_EQ(zjhost::rm::find_entity(r.s1) == nullptr, sources_gone) << mode;
  }
}

// With lists on and off layer 0 in both parts, the target's layer 0 list gives way and the
// source's layer 5 list stays. The table references are fixed up once and the symbol state is
// asked about once.
TEST(PartsLists, ModeOneWithBothListsKeepsTheSourcesAndDropsTheTargetsLayer0List) {
  PlistParts r = make_plist_parts();
  PART_import_modes_s modes = default_modes();
  modes.parts_list_mode = 1;
  unsigned g = 0;
  PART_merge_part(r.target, r.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false, false);
  EXPECT_EQ(zjhost::rm::find_entity(r.t0), nullptr);
  EXPECT_NE(zjhost::rm::find_entity(r.s1), nullptr);
  EXPECT_EQ(zjhost::journal().count("Orv::Note::Table::TabnotFixupPmtextReferences"), 1u);
  EXPECT_EQ(zjhost::journal().count("PLIST_update_symbols_with_plist_state_in_on"), 1u);
}

// A target whose only parts list (T1) is on layer 4 and a source whose only one (S0)
// is on layer 0.
struct TargetOnlyList {
  tag_t target, source, t1, s0;
};
TargetOnlyList make_target_only_list() {
  zjhost::testing::PartBuilder t;
  t.workPart().fileName("t.prt").entity(165, 11).as("t1");
  zjhost::testing::PartBuilder s;
  s.fileName("s.prt").entity(165, 11).as("s0");
  // The elements of a braced list are evaluated from left to right, so both builds run before the
  // tags are read. Moving the tag members ahead of the parts would ask for tags that are not there
  // yet.
  TargetOnlyList r{t.build(), s.build(), t.tag("t1"), s.tag("s0")};
  ES_set_layer(r.t1, 4);
  ES_set_layer(r.s0, 0);
  return r;
}

// Covers the two cases where a part lacks one of the lists: in the first block the target has none
// at all, in the second each part has just one, on different sides of layer 0.
TEST(PartsLists, ModeThreeMovesTheSourcesOnlyListToLayer0AndModeOneRebuildsATargetList) {
  {
    zjhost::testing::PartBuilder t;
    t.workPart().fileName("t.prt");
    tag_t target = t.build();
    zjhost::testing::PartBuilder s;
    s.fileName("s.prt").entity(165, 11).as("s1").entity(RM_TYPE_LINE).as("cell");
    tag_t source = s.build();
    const tag_t s1 = s.tag("s1");
    ES_set_layer(s1, 5);
    // The line stands in for an object belonging to the list, so that the move from layer 5 to
    // layer 0 can be seen to take the list's objects along.
    zjhost::annotation::set_plist_objects(s1, {s.tag("cell")});
    // The state flag starts at 1 so that the 0 read back below is an effect of the merge and not
    // the initial value.
    PLIST_prefs_s prefs{1, 0};
    PLIST_set_prefs(s1, &prefs);
    PART_import_modes_s modes = default_modes();
    modes.parts_list_mode = 3;
    unsigned g = 0;
    PART_merge_part(target, source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false, false);
    EXPECT_EQ(calls("TABNOT_copy").size(), 1u);
    EXPECT_EQ(ES_ask_layer(s1), 0);
    EXPECT_EQ(ES_ask_layer(s.tag("cell")), 0);
    // The preferences come back as a record the caller owns, to be released with PLIST_free_prefs
    // after reading.
    PLIST_prefs_s* now = PLIST_ask_prefs(s1);
    EXPECT_EQ(now->state_flag, 0);
    PLIST_free_prefs(now);
    // Only lists off layer 0 in both parts ask whether symbols follow the state.
    EXPECT_EQ(zjhost::journal().count("PLIST_update_symbols_with_plist_state_in_on"), 0u);
  }
  zjhost::testing::reset();
  {
    const TargetOnlyList r = make_target_only_list();
    const double at[3] = {7, 8, 9};
    PLIST_set_position(r.t1, at);
    PART_import_modes_s modes = default_modes();
    modes.parts_list_mode = 1;
    unsigned g = 0;
    PART_merge_part(r.target, r.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false, false);
    EXPECT_EQ(zjhost::rm::find_entity(r.t1), nullptr);
    ASSERT_EQ(calls("PLIST_create_from_legacy_format").size(), 1u);
    bool placed = false;
    for (const std::string& c : calls("PLIST_set_position")) placed = placed || c.find(", 7, 8, 9)") != std::string::npos;
    EXPECT_TRUE(placed);
    EXPECT_EQ(zjhost::journal().count("PLIST_update_symbols_with_plist_state_in_on"), 0u);
  }
}

// Mode 1 with only T1 and S0: the legacy-format list and its first section both get
// S0's preferences; a failure while the section takes them frees the preferences.
TEST(PartsLists, ModeOneGivesTheLegacyListAndItsFirstSectionTheSourcePreferences) {
  // The first run succeeds and checks the preferences; the second repeats it with a failure
  // injected where the section receives them.
  for (bool fail : {false, true}) {
    zjhost::testing::reset();
    const TargetOnlyList r = make_target_only_list();
    PLIST_prefs_s prefs{1, 7};
    PLIST_set_prefs(r.s0, &prefs);
    PART_import_modes_s modes = default_modes();
    modes.parts_list_mode = 1;
    unsigned g = 0;
    // The mark is set after the fixture is built, so the count of live blocks covers what the
    // merge allocated and not the setup.
    const SM_mark_t mark = SM_set_mark();
    if (fail) zjhost::faults().raise("PLIST_set_section_prefs", 9990777);
    int code = 0;
    try {
      PART_merge_part(r.target, r.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, false, false);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    // Both runs must come out even: the preferences read from the source list are freed after
    // normal use as well as when the exception passes through.
    EXPECT_EQ(zjhost::live_blocks_since(mark), 0u) << fail;
    if (fail) {
      EXPECT_EQ(code, 9990777);
      continue;
    }
    ASSERT_EQ(code, 0);
    ASSERT_EQ(calls("PLIST_create_from_legacy_format").size(), 1u);
    // The legacy list is the one placed at T1's position.
    const std::vector<zjhost::Call> placed = zjhost::journal().calls_of("PLIST_set_position");
    ASSERT_EQ(placed.size(), 1u);
    // The new list is known to the test by nothing but the journal, so its tag is read back from
    // the first argument of the placing call.
    const tag_t legacy = static_cast<tag_t>(std::stoul(placed[0].args[0]));
    // The list and its section 0 are held to the same values: style 7 is carried over from the
    // source list, while the state flag of 1 arrives as 0.
    for (PLIST_prefs_s* got : {PLIST_ask_prefs(legacy), PLIST_ask_section_prefs(legacy, 0)}) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->state_flag, 0);
      EXPECT_EQ(got->style, 7);
      PLIST_free_prefs(got);
    }
  }
}

// ---------------------------------------------------------------------------
// Merging a file
// ---------------------------------------------------------------------------
class MergeFile : public ::testing::Test {
 protected:
  std::string path(const char* leaf) { return ::testing::TempDir() + leaf; }
  // Writes a source part in text form and deletes it from the session.
  std::string write_source(const char* leaf, int units = 0) {
    // The part is built in the session, written out and then deleted, so the merge has to load it
    // from the file. The line's name lets a test recognise it in the target.
    zjhost::testing::PartBuilder s;
    s.units(units).entity(RM_TYPE_LINE).name("LINE_FROM_FILE");
    tag_t source = s.build();
    std::string file = path(leaf);
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before anyone loads it.
    std::ofstream(file) << zjhost::text_form::write(source);
    PART__delete_part_object(source);
    return file;
  }
};

// When the file is the target's own, the call ends before the merge mode is touched; returning 0
// means nothing to do, not a failure.
TEST_F(MergeFile, OwnFileReturnsZeroAndImportsNothing) {
  Parts p = make_parts();
  zjhost::set_part_file_name(p.target, path("own.prt"));
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  const std::string file = path("own.prt");
  EXPECT_EQ(PART_merge_part_file(file.c_str(), p.target, &modes, &g, kIdentity, kZero, 1.0, true, true), 0);
  EXPECT_EQ(zjhost::journal().count("RM_import_part"), 0u);
  EXPECT_EQ(zjhost::journal().count("s8006"), 0u);
}

TEST_F(MergeFile, MergesAFileAndClearsDrawingRecords) {
  std::string file = write_source("src.prt");
  Parts p = make_parts();
  PART_import_modes_s modes = default_modes();
  modes.import_drawing_records = true;
  unsigned g = 0;
  EXPECT_EQ(PART_merge_part_file(file.c_str(), p.target, &modes, &g, kIdentity, kZero, 1.0, true, true), 0);
  bool found = false;
  // Cycling starts from NULL_TAG and ends when it comes back. The target has a line of its own, so
  // the name decides whether the one from the file arrived.
  for (tag_t e = ES_cycle_entities_by_type(p.target, RM_TYPE_LINE, NULL_TAG); e != NULL_TAG;
       e = ES_cycle_entities_by_type(p.target, RM_TYPE_LINE, e))
    found = found || Orv::OM::UserObjectName::Get(e) == "LINE_FROM_FILE";
  EXPECT_TRUE(found);
  EXPECT_TRUE(modes.import_drawing_records);  // the caller's record is not changed
  // Declash mode 1 reaches the expression rename.
  EXPECT_NE(calls("EXP_rename_imported_exps").front().find(", 1)"), std::string::npos);
}

TEST_F(MergeFile, UnloadableFilesRaiseTheirCodeWithTheFileName) {
  Parts p = make_parts();
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  // The %s in the name must reach the message unchanged. It would be altered if the name were ever
  // used as a format string.
  const std::string missing = path("missing%s.prt");
  try {
    PART_merge_part_file(missing.c_str(), p.target, &modes, &g, kIdentity, kZero, 1.0, true, true);
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 641110);
    EXPECT_EQ(e.askText(), "failed to load part " + missing);
  }
  EXPECT_EQ(CONTEXT_ask_work_part(), p.target);

  // A failure flag with another code raises the first code.
  std::string file = write_source("flagged.prt");
  // The file itself is valid here; the queued status and failure flag make the load report an
  // error, and that code must be raised in place of 641110.
  zjhost::answers().push_int("PART_load.status", 650001);
  zjhost::answers().push_int("PART_load.failed", 1);
  EXPECT_EQ(error_code([&] {
              PART_merge_part_file(file.c_str(), p.target, &modes, &g, kIdentity, kZero, 1.0, true, true);
            }),
            650001);
}

TEST_F(MergeFile, LoadWithoutPartOrFailureFlagRaisesInsteadOfMergingNothing) {
  std::string file = write_source("nopart.prt");
  Parts p = make_parts();
  PART_import_modes_s modes = default_modes();
  unsigned g = 0;
  // The load reports neither a part nor a failure. Without a check of its own the merge would go
  // on with no source and seem to succeed.
  zjhost::answers().push_int("PART_load.no_part", 1);
  try {
    PART_merge_part_file(file.c_str(), p.target, &modes, &g, kIdentity, kZero, 1.0, true, true);
    FAIL() << "no failure";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askText(), "failed to load part " + file);
  }
  EXPECT_EQ(zjhost::journal().count("RM_import_part"), 0u);
}

// ---------------------------------------------------------------------------
// Every failure restores what the merge changed
// ---------------------------------------------------------------------------
struct Fixture {
  RichFixture rich;
  tag_t other_work;
};
// The rich fixture merged from another work part, into a target that keeps no
// history, with tolerance settings to merge.
Fixture fault_fixture() {
  // Prepares a state in which each thing the merge changes for a while differs from what it needs:
  // another work part, a history flag that is set and a tolerance value of its own.
  Fixture f{};
  zjhost::testing::PartBuilder w;
  w.fileName("w.prt");
  f.other_work = w.build();
  f.rich = rich_fixture();
  // This must follow rich_fixture, which makes its target the work part. With a different work
  // part set, the merge has to switch and a failure has to switch back.
  CONTEXT_set_work_part(f.other_work);
  CM_part_set_no_history(CM_ask_cm_part(f.rich.target), true);
  tag_t tol = zjhost::rm::create_entity(PART_ask_rm_part_of_part(f.rich.source), RM_TYPE_53, 34);
  // The source carries 7 and the session 5 for the same setting, so the value found later tells
  // whether the tolerance merge took place.
  zjhost::annotation::set_tolerance_settings(tol, {{426, 7}});
  zjhost::block("tolcom")->set_int(zjhost::tolcom_int(426), 5);
  return f;
}

TEST(PartMergeFaults, EveryFailedHostCallRestoresAndRaisesStamped) {
  // A clean run lists the calls; then each is made to fail in turn.
  Fixture clean = fault_fixture();
  // Watching all calls makes the journal a full list of places to fail, and clearing it afterwards
  // drops the calls made by the fixture.
  zjhost::journal().watch_all(true);
  zjhost::journal().clear();
  PART_import_modes_s modes = default_modes();
  modes.import_cam_objects = false;
  modes.group_mode = 1;
  unsigned g = 0;
  PART_merge_part(clean.rich.target, clean.rich.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, true,
                  true);
  // A copy is needed because the loop resets the host and fills the journal again in each round.
  const std::vector<zjhost::Call> run = zjhost::journal().calls();
  std::map<std::string, int> seen;
  int failures = 0;
  for (const zjhost::Call& call : run) {
    // Counts the calls of each name so that the fault hits this very call: the third call of a
    // name gives 3, and the first two then pass. Counting comes before the skip below.
    const int nth = ++seen[call.name];
    if (call.name == "f7999" || call.name == "s8006" || call.name == "UPDATE_set_lock_state" ||
        call.name == "CONTEXT_set_work_part_quiet" || call.name == "CM_part_set_no_history" ||
        call.name == "SM_free" || call.name == "OM_delete_tag_int_map")
      continue;  // the restores themselves
    // A merge uses up its source, so each round starts from a fresh host and newly built parts.
    zjhost::testing::reset();
    Fixture f = fault_fixture();
    const SM_mark_t mark = SM_set_mark();
    zjhost::faults().raise(call.name, 9990777, nth);
    int code = 0;
    try {
      PART_merge_part(f.rich.target, f.rich.source, "s", &modes, &g, kIdentity, kZero, 1.0, EXP_DECLASH_DEFAULT, true,
                      true);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
      // The injected code must arrive unchanged and carry the merge's own location last, whichever
      // host call raised it.
      ASSERT_FALSE(e.Locations().empty()) << call.line();
      EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/part_merge_part") << call.line();
    }
    if (code != 9990777) continue;  // a call whose failure the merge tolerates
    ++failures;
    EXPECT_EQ(CONTEXT_ask_work_part(), f.other_work) << call.line();
    EXPECT_FALSE(UPDATE_ask_lock_state()) << call.line();
    EXPECT_TRUE(CM_part_ask_no_history(CM_ask_cm_part(f.rich.target))) << call.line();
    const int tolerance = zjhost::block("tolcom")->get_int(zjhost::tolcom_int(426));
    // A failure before the tolerance merge leaves 5 and a later one may leave 7, since that merge
    // is not undone. If es5397 itself failed, the value must still be 5.
    EXPECT_TRUE(tolerance == 5 || (tolerance == 7 && call.name != "es5397")) << call.line();
    // A failure ahead of the first s8006 call never changed the merge mode, so there is nothing to
    // restore in that case.
    if (zjhost::journal().count("s8006") > 0) {
      EXPECT_EQ(zjhost::merge_mode(), 5) << call.line();
    }
    // Once mode 1 has been entered, f7999 has to run on the way out, also when the merge fails.
    if (position_of("s8006(&1)") != std::string::npos) {
      EXPECT_GE(zjhost::journal().count("f7999"), 1u) << call.line();
    }
    EXPECT_EQ(zjhost::live_blocks_since(mark), 0u) << call.line();
    EXPECT_TRUE(PART__merge_transformables().empty()) << call.line();
  }
  // Rounds that do not end with the injected code skip the checks, so the loop could pass without
  // testing anything. The lower bound ensures that many failures really went through them.
  EXPECT_GT(failures, 100);
}

}  // namespace
