// Tolerance-feature conversion driver: the release numbers read from save-history
// program texts, the release tests, the order of the steps under their version gates,
// the transient mark, and what a host error leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drafting/tol_feat.h"
#include "support/pending.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;

// Splitting at white space lets the step lists below be joined from pieces with leading or doubled
// blanks without changing the result.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(TolFeatRelease, ProgramTextsParseIntoReleaseNumbers) {
  // The count is how many numbers were read, and the tuple holds them with zeros behind. "V18..2"
  // stops at the empty number, so the 2 is lost and the count is 1. A number is cut to four
  // characters, so 12345 reads as 1234, and at most five numbers are taken.
  struct Case {
    const char* text;
    int count;
    std::vector<int> tuple;
  } cases[] = {
      {"Velkor V18.0.5.2", 4, {18, 0, 5, 2, 0}},
      {"Velkor QJ 4.0.1.2", 4, {4, 0, 1, 2, 0}},
      {"Velkor V18.0.12345.1", 4, {18, 0, 1234, 1, 0}},
      {"Velkor V18..2", 1, {18, 0, 0, 0, 0}},
      {"Velkor V1.2.3.4.5.6", 5, {1, 2, 3, 4, 5}},
      {"Velkor V1.2.3.4.5.6.7", 5, {1, 2, 3, 4, 5}},
      {"Velkor V18.0.5.1 saved", 4, {18, 0, 5, 1, 0}},
      {"Velkor V18.0.5.x", 3, {18, 0, 5, 0, 0}},
      {"Velkor 17.0", 2, {17, 0, 0, 0, 0}},
      {"QJ 3.2", 2, {3, 2, 0, 0, 0}},
      {"no product here", 0, {0, 0, 0, 0, 0}},
      {"", 0, {0, 0, 0, 0, 0}},
      {"Velkor", 0, {0, 0, 0, 0, 0}},
      {"Velkor QJ", 0, {0, 0, 0, 0, 0}},
      {"QJ", 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled with sevens so that a place the parser did not write would show. All five must be
    // written, even when the count is 0.
    int tuple[5] = {7, 7, 7, 7, 7};
    EXPECT_EQ(TOL_FEAT_parse_release_string(c.text, tuple), c.count);
    EXPECT_EQ(std::vector<int>(tuple, tuple + 5), c.tuple);
  }
  int tuple[5] = {7, 7, 7, 7, 7};
  // A null text is accepted and treated like an empty one: count 0 and five zeros.
  EXPECT_EQ(TOL_FEAT_parse_release_string(nullptr, tuple), 0);
  EXPECT_EQ(std::vector<int>(tuple, tuple + 5), std::vector<int>(5, 0));
}

TEST(TolFeatRelease, NumbersAreCutToFourCharactersAndNeedADigit) {
  struct Case {
    const char* text;
    bool parsed;
    int value;
  } cases[] = {{"12345", true, 1234}, {"7", true, 7}, {"", false, 0}, {"x1", false, 0}, {"3a", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from -1 shows that a failed parse writes 0 and does not leave the caller's value in
    // place.
    int out = -1;
    const std::string text = c.text;
    // The text is passed as a pointer to its first character and one past its last. "3a" yields 3
    // because reading ends at the first character that is not a digit, whereas "x1" fails since it
    // has none in front.
    EXPECT_EQ(TOL_FEAT_parse_release_number(text.data(), text.data() + text.size(), &out), c.parsed);
    EXPECT_EQ(out, c.value);
  }
}

TEST(TolFeatRelease, AnErrorInsideTheNumberIsReportedAndTheNumberNotParsed) {
  zjhost::testing::reset();
  // The error is raised inside the parser, which handles it itself: the caller sees an ordinary
  // failed parse and the error goes to the table.
  zjhost::faults().raise("TEXT_init_string", 4242);
  int out = -1;
  const std::string text = "18";
  EXPECT_FALSE(TOL_FEAT_parse_release_number(text.data(), text.data() + 2, &out));
  EXPECT_EQ(out, 0);
  ASSERT_EQ(zjhost::error_table().size(), 1u);
  const auto& messages = zjhost::error_table()[0].messages;
  ASSERT_EQ(messages.size(), 2u);
  // Searching backwards from position 0 tests for a prefix only, so the text after the error code
  // and after the module name can change without failing the test.
  EXPECT_EQ(messages[0].rfind("4242", 0), 0u);
  EXPECT_EQ(messages[1].rfind("varnel/no/ind/tol_feat_part_convert:", 0), 0u);
}

TEST(TolFeatRelease, RefusedStorageInsideTheNumberReachesTheCaller) {
  zjhost::testing::reset();
  // Running out of memory is the exception to the rule above. It passes through to the caller and
  // must leave nothing in the error table.
  zjhost::faults().raise("TEXT_init_string", SM_ERROR_NO_MEMORY);
  int out = -1;
  const std::string text = "18";
  EXPECT_EQ(zjhost::testing::error_code([&] { TOL_FEAT_parse_release_number(text.data(), text.data() + 2, &out); }),
            SM_ERROR_NO_MEMORY);
  EXPECT_TRUE(zjhost::error_table().empty());
}

using ReleaseTest = bool (*)(tag_t, bool);

// The history is taken as given, including an empty one or one with a single entry, because those
// are cases of their own below.
tag_t part_with_history(std::vector<std::string> history) {
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(38).history(std::move(history));
  return b.build();
}

TEST(TolFeatRelease, TheSixTestsCompareTheFirstFourNumbers) {
  struct Case {
    ReleaseTest test;
    const char* name;
    const char* release;
    bool verdict;
  } cases[] = {
      {tol_feat_saved_by_18_0_4_2, "by 18.0.4.2", "Velkor V18.0.4.2", true},
      {tol_feat_saved_by_18_0_4_2, "by 18.0.4.2", "Velkor V18.0.4.3", false},
      {tol_feat_saved_before_18_0_5_0, "before 18.0.5.0", "Velkor V18.0.4.9", true},
      {tol_feat_saved_before_18_0_5_0, "before 18.0.5.0", "Velkor V18.0.5.0", false},
      {tol_feat_saved_before_18_0_5_0, "before 18.0.5.0", "Velkor V19.0.0.0", false},
      {tol_feat_saved_before_18, "before 18", "Velkor V17.9.9.9", true},
      {tol_feat_saved_before_18, "before 18", "Velkor V18.0.0.0", false},
      {tol_feat_saved_after_18_0_5_1, "after 18.0.5.1", "Velkor V18.0.5.2", true},
      {tol_feat_saved_after_18_0_5_1, "after 18.0.5.1", "Velkor V18.0.5.1", false},
      {tol_feat_saved_after_18_0_5_1, "after 18.0.5.1", "Velkor V18.1.0.0", true},
      {tol_feat_saved_after_18_0_5_0, "after 18.0.5.0", "Velkor V18.0.5.1", true},
      {tol_feat_saved_after_18_0_5_0, "after 18.0.5.0", "Velkor V17.0.9.9", false},
      {tol_feat_saved_after_16, "after 16", "Velkor V16.0.0.0", true},
      {tol_feat_saved_after_16, "after 16", "Velkor V15.9.9.9", false},
      {tol_feat_saved_after_16, "after 16", "unknown program", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.release);
    tag_t part = part_with_history({"Velkor V30.0.0.0", c.release});
    EXPECT_EQ(c.test(part, false), c.verdict);
    // Each test must give back the history list it created, whatever its verdict.
    EXPECT_EQ(zjhost::live_history_lists(), 0);
  }
}

TEST(TolFeatRelease, ScanGoesPastEntryOneAndEntryZeroIsNeverRead) {
  // Entry 1 is an older minor release: without scan it decides (false), with scan
  // entry 2 is read too.
  tag_t part = part_with_history({"Velkor V18.0.9.9", "Velkor V18.0.3.0", "Velkor V18.0.4.2"});
  EXPECT_FALSE(tol_feat_saved_by_18_0_4_2(part, false));
  EXPECT_TRUE(tol_feat_saved_by_18_0_4_2(part, true));
  EXPECT_FALSE(tol_feat_saved_after_18_0_5_1(part, false));
  EXPECT_TRUE(tol_feat_saved_after_18_0_5_1(part_with_history({"x", "Velkor V18.0.5.0", "Velkor V18.0.6.0"}), true));
  // An older major release stops the scan.
  EXPECT_FALSE(tol_feat_saved_by_18_0_4_2(part_with_history({"x", "Velkor V17.0.0.0", "Velkor V18.0.4.2"}), true));
  // Entry 2 would satisfy the test, but the 17 at entry 1 ends the scan before it is reached.
  EXPECT_FALSE(tol_feat_saved_after_18_0_5_0(part_with_history({"x", "Velkor V17.0.0.0", "Velkor V19.0.0.0"}), true));
  // A one-entry history decides nothing: its entry 0 is never read.
  for (bool scan : {false, true}) {
    // The only entry matches the wanted release exactly, so the false result shows that the scan
    // starts behind it with either setting.
    EXPECT_FALSE(tol_feat_saved_by_18_0_4_2(part_with_history({"Velkor V18.0.4.2"}), scan));
    EXPECT_FALSE(tol_feat_saved_before_18(part_with_history({"Velkor V1.0.0.0"}), scan));
  }
  EXPECT_EQ(zjhost::live_history_lists(), 0);
}

TEST(TolFeatRelease, AnEmptyHistoryFailsTheAssertionAtCheckingLevels) {
  tag_t part = part_with_history({});
  const int level = MACH__checking_level;
  // The assertion is checked only when this global level is raised, so the old value is kept above
  // and put back after the call.
  MACH__checking_level = 1;
  // Strict mode is off so that the failed assertion is recorded and the call goes on to return
  // false.
  zjhost::set_strict(false);
  EXPECT_FALSE(tol_feat_saved_after_16(part, true));
  // Restored before the next ASSERT, which leaves the test on failure and would otherwise carry
  // the raised level into later tests.
  MACH__checking_level = level;
  ASSERT_EQ(zjhost::assertions().size(), 1u);
  EXPECT_EQ(zjhost::assertions()[0].text, "PART_ask_number_of_histories(history_list) > 0");
  EXPECT_EQ(zjhost::live_history_lists(), 0);
}

// --- Step order -------------------------------------------------------------------

constexpr const char* kLater = "Velkor V18.0.6.0";
constexpr const char* kEarlier = "Velkor V18.0.3.0";

struct Fixture {
  tag_t part = NULL_TAG;
  tag_t model = NULL_TAG;
  tag_t datum_feature = NULL_TAG;
};

// Builds one part that gives the steps something to work on, so that each step run under the gates
// makes the host call it is recognised by. Taking an entity or a field away can silence a step's
// marker and break the expected order.
Fixture build_fixture(int version, const char* last_save) {
  zjhost::testing::reset();
  // Built before the work part so that the terminator lies in a different part.
  PartBuilder other;  // the part of the global terminator
  other.entity(25, 0).as("terminator");
  other.build();
  PartBuilder b;
  // The newer release at entry 0 must not influence any gate; the release under test is at entry
  // 1.
  b.workPart().version(version).history({"Velkor V30.0.0.0", last_save});
  b.entity(251, 0).as("model").entity(251, 0).as("datum").entity(251, 1).as("sized");
  b.entity(254, 0).as("fcf").entity(248, 0).as("instance");
  Fixture f;
  f.part = b.build();
  f.model = b.tag("model");
  f.datum_feature = b.tag("datum");
  RM_change_entity_class(f.model, TOL_FEAT_specificationClassId, -1, nullptr);
  RM_change_entity_class(f.datum_feature, TOL_FEAT_featureClassId, -1, nullptr);
  RM_change_entity_class(b.tag("instance"), TOL_FEAT_tolerance_instanceClassId, -1, nullptr);
  // The tolerance model has to be attached to the part, since several driver calls are left out
  // when a part has none.
  zjhost::pmi::set_tolerance_model(f.part, f.model, NULL_TAG, {}, NULL_TAG, {});
  zjhost::tol::set_global_terminator(f.part, other.tag("terminator"));
  zjhost::tol::Object& d = zjhost::tol::object(f.datum_feature);
  // The kind here and flag 65 on the next line select this feature for the update that closes the
  // conversion, which run_steps checks as the last call.
  d.datum_kind = 6;
  d.flags.insert({65, 12});
  d.feature_type = 25;
  d.size_parms = zjhost::tol::new_object(TOL_FEAT_opposed_pointClassId);
  d.kind = 121;  // a datum target
  d.target_kind = 5;
  // The control frame hangs on the feature of subtype 1, and further down it gets a frame
  // reference so that the frame steps find work.
  zjhost::tol::object(b.tag("sized")).fcfs = {b.tag("fcf")};
  zjhost::tol::object(b.tag("sized")).pattern_kind = 2;
  zjhost::tol::object(f.model).rules_table = true;
  zjhost::tol::object(b.tag("fcf")).frame_refs[0] = zjhost::tol::new_object(FCF_frame_refsClassId);
  return f;
}

// The cycle over the reference frames (type 159) that the two frame steps begin with.
constexpr const char* kFrameCycle = "RM_cycle_entities_by_type(159)";

// The host call that marks a step built so far in the journal (its first call of its
// own).
const std::map<std::string, std::string>& marker_of_step() {
  // Some marks stand for more than one step, such as the history list, the global terminator and
  // the frame cycle. For those, only the place in the sequence tells which step ran. The map is
  // static, so iterators and references into it stay valid between calls.
  static const std::map<std::string, std::string> kMarkers = {
      {"tol_feat_ensure_keyword_table", "TOL_FEAT_MODEL_has_keyword_table"},
      {"tol_feat_clear_feature_flags", "TOL_FEAT_clear_status_flag"},
      {"tol_feat_convert_feature_rules", "TOL_FEAT_ask_design"},
      {"tol_feat_check_features", "TOL_FEAT_is_consistent"},
      {"tol_feat_check_limits_and_fits", "TOL_FEAT_validate_limits_and_fits"},
      {"tol_feat_ensure_rules_table", "TOL_FEAT_ask_standard_of_part"},
      {"tol_feat_condemn_subtype1_fcfs", "RM_condemn_entity_quick"},
      {"tol_feat_update_out_of_date_instances", "RM_ask_out_of_date_state"},
      {"tol_feat_flag_unit_features", "TOL_FEAT_MODEL_ask_unit"},
      {"tol_feat_release_global_terminator", "TOL_FEAT_ask_global_terminator"},
      {"tol_feat_flag_features_without_geometry", "PART_create_history_list"},
      {"tol_feat_delete_thread_attributes", "TOL_FEAT_thd_delete_usr_attr"},
      {"tol_feat_update_opposed_features", "UPDATE_log_entity_to_update"},
      {"tol_feat_convert_gdt_views", "TOL_FEAT_MODEL_ask_gdt_views"},
      {"tol_feat_finish_names", "SYMBOL_add_free_state_symbols"},
      {"tol_feat_convert_fcf_frames", "TOL_ask_part_units"},
      {"tol_feat_convert_datum_frames", kFrameCycle},
      {"tol_feat_fix_reference_frames_v38", kFrameCycle},
      {"tol_feat_fixup_instance_text", "ANN_GBL_ask_appended_text_cfw"},
      {"tol_feat_fix_instances_v35", "TOL_FEAT_instance_ask_children"},
      {"tol_feat_convert_size_value_types", "TOL_FEAT_is_datum_ident_feature"},
      {"tol_feat_convert_v36_features", "TOL_FEAT_ask_dimension_kind"},
      {"tol_feat_convert_datum_targets", "TOL_FEAT_ask_face_refs"},
      {"tol_feat_name_subtolerances", "TOL_FEAT__create_subtol_name"},
      {"tol_feat_revalidate_features", "TOL_FEAT_validate_using_rules"},
      {"tol_feat_update_component_features", "TOL_FEAT_MODEL_ask_count"},
      {"tol_feat_convert_planar_xsects", "PART_create_history_list"},
      {"tol_feat_fixup_keyword_texts", "PART_create_history_list"},
      {"tol_feat_convert_feature_details", "TOL_FEAT_SPLINE_GEAR_add_rules"},
      {"tol_feat_replace_foreign_terminator", "TOL_FEAT_ask_global_terminator"},
      {"tol_feat_convert_instance_member_lists", "ANNOT_container_ask_member_list"},
      {"tol_feat_create_datums", "TOL_FEAT_ask_update_messages"},
      {"tol_feat_add_interrupted_keyword", "TOL_FEAT_MODEL_ask_keyword_table"},
      {"tol_feat_fix_pattern_tolerance_types", "TOL_FEAT_MODEL_ask_rules_table"},
  };
  return kMarkers;
}

// The marks of the steps in journal order (a mark repeated at once counts once); the
// updates logged after TOL_FEAT_log_all_deleted mark the datum-feature update.
std::vector<std::string> step_marks() {
  // Calls that count as marks although no entry above is needed for them. The history list is
  // among them because the driver's own release test creates one too.
  static const std::vector<std::string> kOthers = words(
      "PART_set_transient_mod PART_clear_transient_mod PART_create_history_list TOL_FEAT__set_default_gage "
      "TOL_FEAT__set_pattern_count_keyword_pos TOL_FEAT_log_all_deleted");
  std::vector<std::string> out;
  // Stays set once the deletions have been logged. Before that point the object updates come from
  // ordinary steps and are ignored.
  bool finishing = false;
  for (const zjhost::Call& c : zjhost::journal().calls()) {
    finishing = finishing || c.name == "TOL_FEAT_log_all_deleted";
    // The entity cycle is told apart by its type argument: only type 159 becomes a mark, and
    // cycles over other types are dropped here before the general rules apply.
    if (c.name == "RM_cycle_entities_by_type") {
      if (c.args.size() > 1 && c.args[1] == "159" && (out.empty() || out.back() != kFrameCycle))
        out.push_back(kFrameCycle);
      continue;
    }
    // A call journaled under a step's own name is a mark too. The expected lists hold host calls
    // for the steps of the table, so such an entry would show up as a difference.
    bool mark = c.name.rfind("tol_feat_", 0) == 0 || (finishing && c.name == "UPDATE_log_object_to_update");
    for (const std::string& m : kOthers) mark = mark || c.name == m;
    for (const auto& [step, m] : marker_of_step()) mark = mark || c.name == m;
    // A step's marker that later steps call too counts at its first call only; the
    // history list, the updates and the global terminator mark more than one step.
    const bool repeatable = c.name == "PART_create_history_list" || c.name == "UPDATE_log_object_to_update" ||
                            c.name == "TOL_FEAT_ask_global_terminator";
    // A second call of the same marker is dropped even when other marks lie between. The
    // repeatable ones are let through and only merged when they follow each other directly.
    if (mark && !repeatable && std::count(out.begin(), out.end(), c.name) > 0) continue;
    // The rule step (step 5) runs before the feature checks (step 6, always); later
    // steps ask for designs too.
    if (mark && c.name == "TOL_FEAT_ask_design" &&
        std::count(out.begin(), out.end(), std::string("TOL_FEAT_is_consistent")) > 0)
      continue;
    // The release test the rule conversion runs for each feature belongs to that step.
    if (mark && c.name == "PART_create_history_list" && !out.empty() && out.back() == "TOL_FEAT_ask_design") continue;
    // Neighbouring equal marks become one, so a step that calls its marker for each of several
    // features still gives a single entry.
    if (mark && (out.empty() || out.back() != c.name)) out.push_back(c.name);
  }
  return out;
}

// Expected marks from a list of step and host-call names.
std::vector<std::string> marks(const std::string& steps) {
  std::vector<std::string> out;
  // The word is copied because a step name is replaced by its marker. Words that are not steps
  // pass through as host-call names, and neighbours are merged just as in step_marks, so the two
  // lists can be compared directly.
  for (std::string w : words(steps)) {
    auto it = marker_of_step().find(w);
    if (it != marker_of_step().end()) w = it->second;
    if (out.empty() || out.back() != w) out.push_back(w);
  }
  return out;
}

// Runs one conversion on a new fixture and returns its marks. It also checks two things that hold
// for every version: the transient mark is gone and the datum feature is logged last.
std::vector<std::string> run_steps(int version, const char* last_save) {
  Fixture f = build_fixture(version, last_save);
  // The watches come after the fixture, because building it resets the host, and before the
  // conversion, whose calls they are to record.
  for (const char* s : {"PART_set_transient_mod", "PART_clear_transient_mod", "PART_create_history_list",
                        "UPDATE_log_object_to_update", "RM_cycle_entities_by_type"})
    zjhost::journal().watch(s);
  // The frame cycle is skipped because its mark is a call with its argument and not the name of a
  // host function; the plain cycle call is watched above.
  for (const auto& [step, mark] : marker_of_step())
    if (mark != std::string(kFrameCycle)) zjhost::journal().watch(mark);
  TOL_FEAT_part_convert(version);
  EXPECT_FALSE(zjhost::part_transient(f.part));
  EXPECT_EQ(zjhost::journal().calls().back().line(),
            "UPDATE_log_object_to_update(" + std::to_string(f.datum_feature) + ")");
  return step_marks();
}

TEST(TolFeatSteps, StepsRunInOrderUnderTheirVersionGates) {
  // Every version starts by setting the transient mark and ends with the deletions and the
  // datum-feature update, so these two pieces enclose each expected list.
  const std::string begin = "PART_set_transient_mod ";
  const std::string end = " TOL_FEAT_log_all_deleted UPDATE_log_object_to_update";
  // The keyword texts are fixed from version 37 on only.
  auto s13 = [](int v) {
    // The block used by versions 33 to 37 and by version 38 when the part was last saved by the
    // earlier release.
    return std::string(" tol_feat_flag_unit_features tol_feat_convert_planar_xsects tol_feat_convert_datum_targets"
                       " tol_feat_add_interrupted_keyword tol_feat_fix_pattern_tolerance_types") +
           (v >= 37 ? " tol_feat_fixup_keyword_texts" : "") +
           " tol_feat_release_global_terminator tol_feat_flag_features_without_geometry";
  };
  const std::string v37 =
      "tol_feat_ensure_keyword_table tol_feat_clear_feature_flags tol_feat_convert_instance_member_lists"
      " tol_feat_convert_feature_rules tol_feat_check_features tol_feat_check_limits_and_fits";
  // The blocks drop out one by one as the version rises: this one runs at 33 only, the next up to
  // 34, the one after it up to 35 and the last up to 36.
  const std::string s7 = " tol_feat_convert_fcf_frames tol_feat_name_subtolerances tol_feat_fixup_instance_text";
  const std::string s8 = " tol_feat_ensure_rules_table tol_feat_revalidate_features";
  const std::string s9 =
      " tol_feat_convert_size_value_types tol_feat_fix_instances_v35 tol_feat_condemn_subtype1_fcfs";
  const std::string s10 =
      " tol_feat_update_component_features tol_feat_update_out_of_date_instances tol_feat_convert_v36_features";
  // Common ending of versions 33 to 37. The transient mark is cleared before the views, the
  // keyword positions and the names are dealt with, so these run on an unmarked part.
  auto tail37 = [&s13](int v) {
    return " tol_feat_create_datums TOL_FEAT__set_default_gage tol_feat_convert_datum_frames" + s13(v) +
           " tol_feat_replace_foreign_terminator tol_feat_convert_feature_details"
           " tol_feat_delete_thread_attributes PART_clear_transient_mod tol_feat_convert_gdt_views"
           " TOL_FEAT__set_pattern_count_keyword_pos tol_feat_finish_names";
  };
  // Version 38 is missing here because its steps depend on the release of the last save; it is
  // checked separately below. From 42 on only the release test and the two checks remain between
  // the marks.
  const std::map<int, std::string> expected = {
      {33, v37 + s7 + s8 + s9 + s10 + tail37(33)},
      {34, v37 + s8 + s9 + s10 + tail37(34)},
      {35, v37 + s9 + s10 + tail37(35)},
      {36, v37 + s10 + tail37(36)},
      {37, v37 + tail37(37)},
      {39, "tol_feat_ensure_keyword_table PART_create_history_list tol_feat_convert_feature_rules"
           " tol_feat_check_features tol_feat_check_limits_and_fits tol_feat_replace_foreign_terminator"
           " tol_feat_convert_feature_details tol_feat_delete_thread_attributes PART_clear_transient_mod"
           " tol_feat_convert_gdt_views TOL_FEAT__set_pattern_count_keyword_pos tol_feat_finish_names"},
      {40, "PART_create_history_list tol_feat_check_features tol_feat_check_limits_and_fits"
           " tol_feat_replace_foreign_terminator tol_feat_convert_feature_details PART_clear_transient_mod"
           " tol_feat_convert_gdt_views TOL_FEAT__set_pattern_count_keyword_pos tol_feat_finish_names"},
      {41, "PART_create_history_list tol_feat_check_features tol_feat_check_limits_and_fits"
           " tol_feat_replace_foreign_terminator PART_clear_transient_mod tol_feat_finish_names"},
      {42, "PART_create_history_list tol_feat_check_features tol_feat_check_limits_and_fits PART_clear_transient_mod"},
      {48, "PART_create_history_list tol_feat_check_features tol_feat_check_limits_and_fits PART_clear_transient_mod"},
  };
  for (const auto& [version, steps] : expected) {
    SCOPED_TRACE(version);
    EXPECT_EQ(run_steps(version, kEarlier), marks(begin + steps + end));
  }
  // Version 38: the datum creation, the steps of the old release and the opposed
  // features are left out on a part saved after 18.0.5.1.
  const std::string v38_head =
      "tol_feat_ensure_keyword_table PART_create_history_list tol_feat_convert_feature_rules"
      " tol_feat_check_features tol_feat_check_limits_and_fits";
  // Kept apart from the ending below because the step for opposed features, when it runs, belongs
  // between the two.
  const std::string v38_tail =
      " tol_feat_replace_foreign_terminator tol_feat_convert_feature_details";
  const std::string v38_end =
      " tol_feat_delete_thread_attributes PART_clear_transient_mod tol_feat_convert_gdt_views"
      " TOL_FEAT__set_pattern_count_keyword_pos tol_feat_finish_names";
  EXPECT_EQ(run_steps(38, kEarlier),
            marks(begin + v38_head + " tol_feat_create_datums tol_feat_fix_reference_frames_v38" + s13(38) + v38_tail +
                  " tol_feat_update_opposed_features" + v38_end + end));
  EXPECT_EQ(run_steps(38, kLater),
            marks(begin + v38_head + " tol_feat_fix_reference_frames_v38" + v38_tail + v38_end + end));
}

TEST(TolFeatSteps, NoStepIsAPlaceholder) {
  const std::vector<std::string>& pending = varnel::pending_steps();
  for (const auto& [step, mark] : marker_of_step())
    EXPECT_EQ(std::count(pending.begin(), pending.end(), step), 0) << step;
  for (const std::string& name : pending) EXPECT_NE(name.rfind("tol_feat_", 0), 0u) << name;
}

TEST(TolFeatSteps, AMarkSetBeforeIsLeftAndNoModelMeansNoModelCalls) {
  Fixture f = build_fixture(33, kEarlier);
  // The mark is set by the caller this time, so the conversion must not clear it at the end.
  PART_set_transient_mod(f.part);
  TOL_FEAT_part_convert(33);
  EXPECT_TRUE(zjhost::part_transient(f.part));

  // The second half uses a part without a tolerance model. Version 33 would otherwise make both of
  // the model calls counted below, as the step order shows.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().version(33).history({"x", kEarlier});
  b.build();
  TOL_FEAT_part_convert(33);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT__set_default_gage"), 0u);
  EXPECT_EQ(zjhost::journal().count("TOL_FEAT__set_pattern_count_keyword_pos"), 0u);
}

TEST(TolFeatSteps, DatumFeaturesWithFlag65AreLoggedLast) {
  Fixture f = build_fixture(48, kEarlier);
  // The step is called directly, without the driver. The fixture gives this feature kind 6 and
  // flag 65, which is enough for it to be logged.
  zjhost::tol::Object& d = zjhost::tol::object(f.datum_feature);
  tol_feat_update_datum_features();
  EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{f.datum_feature});
  // Flag 65 is still set for kinds 4 and 9, so here the kind alone keeps the feature out.
  for (int kind : {4, 9}) {
    d.datum_kind = kind;
    tol_feat_update_datum_features();
  }
  d.datum_kind = 8;
  // The flags are cleared for kind 8, to show that a feature without flag 65 is left out.
  d.flags.clear();
  tol_feat_update_datum_features();
  EXPECT_EQ(zjhost::logged_to_update(), std::vector<tag_t>{f.datum_feature});
}

// A host error at every host call of the conversion reaches the caller; the part's
// transient mark is left as found (cleared by the conversion when it set it), and the
// save-history lists and storage go back.
TEST(TolFeatSteps, AHostErrorAtAnyCallReachesTheCallerAndLeavesTheMarkAsFound) {
  constexpr int kError = 515151;
  for (bool marked_before : {false, true}) {
    // A first run without faults counts how often each host service is called. Version 33 is used
    // because it runs the most blocks of steps.
    Fixture first = build_fixture(33, kEarlier);
    if (marked_before) PART_set_transient_mod(first.part);
    zjhost::faults().count_calls(true);
    TOL_FEAT_part_convert(33);
    // The counts are copied, since every round below builds a new fixture and with it resets the
    // host.
    const auto calls = zjhost::faults().call_counts();
    for (const auto& [service, count] : calls) {
      // The number parser reports its own errors; clean-ups record theirs.
      if (service == "TEXT_init_string" || service == "TEXT_free" || service == "SM_free") continue;
      // Each call of a service fails once in turn, counted from 1. With three calls, for example,
      // there are three rounds, and the error comes at the first, second and third call.
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(service + " call " + std::to_string(n));
        // Every round needs a new part, as even a conversion that broke off may have changed it.
        // The same setup also keeps the call counts of the first run valid.
        Fixture f = build_fixture(33, kEarlier);
        if (marked_before) PART_set_transient_mod(f.part);
        // Taken after the fixture and before the fault is set, so that only storage of the
        // conversion itself is compared.
        const std::size_t blocks = zjhost::live_blocks();
        zjhost::faults().raise(service, kError, n);
        // Stays 0 when nothing is thrown, so an error swallowed on the way fails the comparison
        // below.
        int code = 0;
        try {
          TOL_FEAT_part_convert(33);
        } catch (const Orv::Error::Exception& e) {
          code = e.askCode();
        }
        EXPECT_EQ(code, kError);
        // When the conversion set the mark itself it must also clear it on the way out of an
        // error; a mark that was there before has to survive the same error.
        EXPECT_EQ(zjhost::part_transient(f.part), marked_before);
        EXPECT_EQ(zjhost::live_blocks(), blocks);
        EXPECT_EQ(zjhost::live_history_lists(), 0);
      }
    }
  }
}

}  // namespace
