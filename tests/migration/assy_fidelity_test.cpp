// Fidelity checks of a migrated assembly: arrangements, sequence frames and
// constraints against the item's fidelity element, with their report pieces and
// error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/occurrences.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

// Builds small host assemblies next to a matching fidelity document, runs the fidelity check and
// compares what it leaves behind. A test hands its view elements to FidelityFixture, adds
// components, arrangements, sequences or constraints to the part, and then calls run(). Results
// come back by three routes: the host-wide report read through sub() and texts(), the error codes
// and messages in errors, and the loader messages in the assembly data. The document gives
// positions in meters while at() gives them in part units, so 0.1 in a view matches at(100) in a
// metric part.
MTX4_s at(double x, double y = 0, double z = 0) {
  MTX4_s m = zjhost::occ::identity();
  m.m[3] = x;
  m.m[7] = y;
  m.m[11] = z;
  return m;
}

// Three rows of four numbers, with the translation last in each row, so x lands where at() puts
// it. std::to_string writes six decimals, so an x below a millionth would be written as zero.
std::string transform(double x) {
  return "<Transform>1 0 0 " + std::to_string(x) + " 0 1 0 0 0 0 1 0</Transform>";
}

// An "Occurrence" element of a view.
std::string occurrence(const std::string& id, const std::string& inner, const std::string& more = "") {
  return "<Occurrence id='" + id + "'" + more + ">" + inner + "</Occurrence>";
}
std::string user_value(const std::string& title, const std::string& value) {
  return "<UserData><UserValue title='" + title + "' value='" + value + "'/></UserData>";
}

// Owns everything one check needs. The members point at each other (data at options and at the
// assembly data), so the fixture has to stay in place while run() is used.
struct FidelityFixture {
  tag_t part = NULL_TAG;
  tag_t root = NULL_TAG;
  ZF_SYLVA_migration_session_options_internal_s options{};
  PART_sylva_migration_handler_data_s data{};
  ZF_SYLVA_migration_error_s errors{};

  explicit FidelityFixture(const std::string& views, int units = 0) {
    part = zjhost::testing::PartBuilder{}.workPart().units(units).fileName("assy.prt").build();
    root = zjhost::occ::root_occurrence(part);
    // The defaults come first; the flags set next would be overwritten if this call followed them.
    PART_sylva_migrate_init_session_options(&options);
    options.check_flags = SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY | SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY;
    options.assy_constraints = true;
    // The first reference has another role and leads to an element without views, so the check
    // finds the views only if it picks the reference by its AssemblyFidelity role.
    data.document = zjhost::mig::parse_document(
        "<Package type='assembly'><ProductDef>"
        "<AssociatedDataRef role='Other' dataRef='#other'/>"
        "<AssociatedDataRef role='AssemblyFidelity' dataRef='#fid'/></ProductDef>"
        "<Other id='other'/><Fidelity id='fid'>" +
        views + "</Fidelity></Package>");
    data.session_options = &options;
    data.part = part;
    data.assembly_data =
        static_cast<OCC_update_migrate_assy_data_s*>(SM_alloc_persistent(sizeof(OCC_update_migrate_assy_data_s)));
    // The allocation is not relied on for initial values; the counts and flags that tests leave
    // alone get theirs here.
    OCC_update_init_assy_data(data.assembly_data);
  }
  // Also runs when run() has thrown, which the test of failing host calls relies on for its block
  // counts. Each message is freed before the array that holds it.
  ~FidelityFixture() {
    zjhost::mig::delete_document(data.document);
    varnel::mig::release_assembly_data(data.assembly_data);
    SM_free(errors.codes);
    for (int i = 0; i < errors.n_messages; ++i) SM_free(errors.messages[i]);
    SM_free(errors.messages);
  }
  // A copy would free the same document and storage twice, and its data would still point at the
  // options of the original.
  FidelityFixture(const FidelityFixture&) = delete;
  FidelityFixture& operator=(const FidelityFixture&) = delete;

  // A component under the root with a label (none when empty).
  tag_t component(const std::string& name, const std::string& label) {
    tag_t t = zjhost::occ::add_child_occurrence(root, name);
    // Without the attribute the checks have no id to match against a view, and report the
    // component in a loader message instead.
    if (!label.empty()) {
      TEXT_t title = TEXT_init_string("ZJII_IOP_SYLVA_LABEL");
      ES_add_attribute(t, title, ES_ATT_STRING, label.c_str());
      TEXT_free(title);
    }
    return t;
  }
  void run() { PART__sylva_assy_fidelity_check(part, &options, &data, &errors); }
  // Before any code is recorded the range is empty, and so is the vector.
  std::vector<int> codes() const { return {errors.codes, errors.codes + errors.n_codes}; }
  std::vector<std::string> loader_messages() const {
    const OCC_update_message_s* list = nullptr;
    int n = OCC_update_ask_messages(data.assembly_data->results, &list);
    std::vector<std::string> out;
    // Each entry is the context number, a blank and the text, so one string comparison covers
    // both: "2 Arrangement: ..." has context 2.
    for (int i = 0; i < n; ++i) out.push_back(std::to_string(list[i].context) + " " + list[i].text);
    return out;
  }
};

using migtest::sub;
using migtest::texts;

TEST(AssemblyFidelity, TheOptionsChooseTheChecks) {
  const std::string views = "<ProductView id='Default'/>";
  {
    FidelityFixture f(views);
    f.options.check_flags = 0;
    // Gives the constraint check something to count, so that the empty report below is owed to the
    // flags and not to an empty assembly.
    f.data.assembly_data->n_mig_constraints = 1;
    zjhost::occ::add_constraint(f.part, 1, "c", false);
    f.run();
    EXPECT_TRUE(zjhost::mig::report().sections.empty());
  }
  // Report and system log outlive the fixture; without the reset, the sections of one block would
  // be seen by the next.
  zjhost::testing::reset();
  {
    FidelityFixture f(views);
    f.options.check_flags = SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY;
    f.data.assembly_data->n_mig_constraints = 1;
    f.data.assembly_data->positioning_constraints = true;
    zjhost::occ::add_arrangement(f.part, "Default", true, false);
    // A sequence is present on purpose: the missing Sequences piece then shows that the fidelity
    // flag alone does not start that check.
    zjhost::occ::add_sequence(f.part, "Open", 0);
    zjhost::occ::add_constraint(f.part, 1, "c", false);
    f.run();
    ASSERT_NE(sub("Arrangements"), nullptr);
    EXPECT_EQ(sub("Sequences"), nullptr);
    ASSERT_NE(sub("Constraints"), nullptr);
    EXPECT_EQ(texts(sub("Constraints")), std::vector<std::string>{"0 All 1 constraints passed the position fidelity checks."});
    // A check entry reads status, title and number of failures; the status is 0 for a pass and 3
    // where something failed.
    EXPECT_EQ(sub("Constraints")->checks, std::vector<std::string>{"0|Fidelity check of constrained occurrence positions.|0"});
    EXPECT_NE(zjhost::system_log().find("Performed Assembly arrangement fidelity checking- cpu "), std::string::npos);
    EXPECT_EQ(zjhost::system_log().find("Performed Assembly sequence"), std::string::npos);
  }
  zjhost::testing::reset();
  {
    // Debugging alone: the arrangements and sequences, no constraints; a part without
    // components is not checked at all.
    FidelityFixture f(views);
    f.options.check_flags = SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY;
    f.data.assembly_data->n_mig_constraints = 1;
    zjhost::occ::add_sequence(f.part, "Open", 0);
    zjhost::occ::add_constraint(f.part, 1, "c", false);
    f.run();
    EXPECT_NE(sub("Arrangements"), nullptr);
    EXPECT_NE(sub("Sequences"), nullptr);
    EXPECT_EQ(sub("Constraints"), nullptr);
    EXPECT_NE(zjhost::system_log().find("Performed Assembly sequence fidelity checking - cpu "), std::string::npos);
    tag_t other = zjhost::testing::PartBuilder{}.fileName("leaf.prt").build();
    // Removes the lines of the first run, so any line found afterwards comes from the call for the
    // part without components.
    zjhost::clear_system_log();
    PART__sylva_assy_fidelity_check(other, &f.options, &f.data, &f.errors);
    EXPECT_TRUE(zjhost::system_log().empty());
  }
}

TEST(AssemblyFidelity, Arrangements) {
  // The number after the dash in a view's id pairs with the number in the label: c-1 belongs to
  // hi1. The last two ids of the Default view, one without a dash and one with 131 digits, match
  // no component and must cause no failure. For c-3 only the axes are normalized, the translation
  // is kept: 0.05 m equals the 50 mm set below, not 25.
  const std::string views =
      "<ProductView id='Default'>" +
      occurrence("c-1", transform(0.1)) +                                    // metric 100 mm
      occurrence("c-2", transform(0.0) + user_value("Suppressed", "true")) +  // not suppressed in the host
      occurrence("c-3", "<Transform>2 0 0 0.05 0 2 0 0 0 0 2 0</Transform>") +  // orthonormal after fix-up
      occurrence("c-4", "<Transform>not numbers</Transform>") +              // unreadable
      occurrence("c-5", transform(0.0)) +                                    // singular placement
      occurrence("nodash", transform(0.0)) + occurrence("c-" + std::string(131, '9'), transform(0.0)) +
      "</ProductView><ProductView id='Exploded'>" + occurrence("c-1", transform(0.1)) +
      "</ProductView><ProductView id='Unknown'/><ProductView/>";
  FidelityFixture f(views);
  tag_t one = f.component("one", "hi1");
  tag_t two = f.component("two", "hi2");
  tag_t three = f.component("three", "hi3");
  tag_t four = f.component("four", "hi4");
  tag_t five = f.component("five", "hi5");
  f.component("plain", "");
  // Gets no message about a missing id, unlike "plain", because it is not a part occurrence.
  zjhost::occ::add_child_occurrence(f.root, "not a part", false);
  tag_t def = zjhost::occ::add_arrangement(f.part, "Default", true, false);
  tag_t exploded = zjhost::occ::add_arrangement(f.part, "Exploded", false, false);
  zjhost::occ::set_arrangement_state(def, one, false, at(100));
  zjhost::occ::set_arrangement_state(def, three, false, at(50));
  // The host placement is a valid one, so the failure reported for "four" comes from the
  // unreadable transform in the view alone.
  zjhost::occ::set_arrangement_state(def, four, false, at(0));
  // All zeros, so the axes have no length and cannot be normalized; this must end as a position
  // difference and not as an error.
  MTX4_s singular{};
  zjhost::occ::set_arrangement_state(def, five, false, singular);
  zjhost::occ::set_arrangement_state(exploded, one, false, at(100));
  (void)two;
  f.run();

  const auto* ar = sub("Arrangements");
  ASSERT_NE(ar, nullptr);
  // Counts arrangements, not occurrences: the three failures listed next all belong to Default and
  // make one.
  EXPECT_EQ(texts(ar), std::vector<std::string>{
                           "1 1 arrangements have occurrences with incorrect suppression or position information."});
  EXPECT_EQ(ar->failures,
            (std::vector<std::string>{
                "Occurrence suppression check|Occurrence suppression|Occurrence suppression is different for component "
                "two, Sylva hi2, in arrangement Default.",
                "Occurrence position check|Occurrence position|Occurrence position is different for component four, "
                "Sylva hi4, in arrangement Default.",
                "Occurrence position check|Occurrence position|Occurrence position is different for component five, "
                "Sylva hi5, in arrangement Default."}));
  EXPECT_EQ(ar->checks, std::vector<std::string>{
                            "3|Fidelity check of occurrence suppression and position in arrangements.|3"});
  EXPECT_EQ(ar->tables, std::vector<std::string>{"Fidelity Summary"});
  // Four checked are the four views, although the part has two arrangements. The unknown and the
  // unnamed view count as passing, which leaves 4 - 1 = 3.
  EXPECT_EQ(ar->rows, (std::vector<std::string>{
                          "h|Entity Type|Entities Checked|Passing Checks|Maximum Accepted Occurrence Deviation",
                          "d|Arrangements|4|3|1e-07"}));
  EXPECT_EQ(ar->severity, 1);
  // Arrangements add code 10, sequences 11 and constraints 12.
  EXPECT_EQ(f.codes(), std::vector<int>{10});
  ASSERT_EQ(f.errors.n_messages, 1);
  EXPECT_STREQ(f.errors.messages[0], "1 arrangements have occurrences with incorrect suppression or position information.");
  // "plain" is reported once although two arrangements were checked, so its message does not
  // repeat for each of them.
  EXPECT_EQ(f.loader_messages(),
            (std::vector<std::string>{
                "0 Component: plain does not have an Sylva id attribute.",
                "2 Arrangement: Default had one or more occurrences with incorrect suppression or position information."}));
}

TEST(AssemblyFidelity, PositionsAreComparedInMeters) {
  const std::string element = "<Occurrence id='c-1'>" + transform(0.254) + "</Occurrence>";
  koraxml60::DocumentBase* doc = zjhost::mig::parse_document(element);
  koraxml60::Element* occ = KORAXML_ask_root_element(doc);
  // 10 inches are 0.254 m, equal to the view. The same 10 read as millimeters are 0.01 m, which is
  // why the next call fails.
  EXPECT_TRUE(PART__sylva_assy_same_position(occ, 1, 1e-7, at(10)));      // inch
  EXPECT_FALSE(PART__sylva_assy_same_position(occ, 0, 1e-7, at(10)));     // 10 mm
  EXPECT_TRUE(PART__sylva_assy_same_position(occ, 0, 1e-7, at(254)));     // metric
  // One millimeter off in y is 0.001 m: more than 1e-7, but less than the 2e-3 of the call that
  // follows.
  EXPECT_FALSE(PART__sylva_assy_same_position(occ, 0, 1e-7, at(254, 1)));
  EXPECT_TRUE(PART__sylva_assy_same_position(occ, 0, 2e-3, at(254, 1)));  // within the tolerance
  // The element belongs to the document, so this comes after its last use.
  zjhost::mig::delete_document(doc);
}

TEST(AssemblyFidelity, SequenceFrames) {
  // A frame's view is found by its ConfigName value; unlike an arrangement's view it carries no id
  // here.
  auto view = [](const std::string& frame, const std::string& occurrences) {
    return "<ProductView>" + user_value("ConfigName", frame) + occurrences + "</ProductView>";
  };
  // Views list the components in id order: 2, 10.
  const std::string good = occurrence("c-2", transform(0)) + occurrence("c-10", transform(0.001));
  const std::string views =
      view("A1", good) +
      view("A2", occurrence("c-2", transform(0)) + occurrence("c-10", transform(0.001), " visible='false'")) +
      view("B1", good) + view("B2", occurrence("c-2", transform(0))) + view("C1", good);
  FidelityFixture f(views);
  tag_t ten = f.component("ten", "hi10");
  tag_t two = f.component("two", "hi2");
  // The label is there but holds no number, and is treated as if it were missing.
  tag_t bad = f.component("bad", "hix");
  // The snapshot lists 10 before 2 while the views list 2 before 10, so the frames match only if
  // the check orders components by number. "bad" drops out before the counts are compared, which
  // leaves two components against the two occurrences of a good view.
  auto frame = [&](tag_t sequence, const std::string& name, bool ten_visible) {
    tag_t fr = zjhost::occ::add_frame(sequence, name);
    tag_t snap = zjhost::occ::add_snapshot(fr);
    zjhost::occ::add_snapshot_component(snap, ten, at(1), ten_visible);
    zjhost::occ::add_snapshot_component(snap, two, at(0), true);
    zjhost::occ::add_snapshot_component(snap, bad, at(0), true);
  };
  tag_t a = zjhost::occ::add_sequence(f.part, "A", 0);
  zjhost::occ::add_frame(a, "empty");  // no snapshots: passed over
  frame(a, "A1", true);
  frame(a, "A2", true);  // the view hides "ten"
  tag_t b = zjhost::occ::add_sequence(f.part, "B", 0);
  frame(b, "B1", true);
  frame(b, "B2", true);  // one occurrence against two components: uncheckable
  // It would fail on visibility just as in sequence A. That the failures name only sequence A
  // shows that B was left at its uncheckable frame.
  frame(b, "A2", true);  // not reached
  tag_t c = zjhost::occ::add_sequence(f.part, "C", 0);
  frame(c, "C1", true);
  f.run();

  const auto* sq = sub("Sequences");
  ASSERT_NE(sq, nullptr);
  // A has a wrong frame and B an uncheckable one; once any sequence is wrong, both are counted in
  // this one sentence.
  EXPECT_EQ(texts(sq), std::vector<std::string>{
                           "1 2 sequences have frames with incorrect occurrence visibility or position information."});
  EXPECT_EQ(sq->failures, std::vector<std::string>{
                              "Occurrence visibility check|Occurrence visibility|Occurrence visibility is different for "
                              "component ten, Sylva hi10, in A2 of sequence A."});
  EXPECT_EQ(sq->checks, std::vector<std::string>{
                            "3|Fidelity check of occurrence visibility and position in sequence frames.|1"});
  EXPECT_EQ(sq->rows.back(), "d|Sequences|3|1|1e-07");
  EXPECT_EQ(f.codes(), std::vector<int>{11});
  std::vector<std::string> messages = f.loader_messages();
  // Three, once for each sequence, and not five for the frames that were looked at.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "3 Component: bad does not have an Sylva id attribute."), 3);
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "3 Sequence: A had one or more frames with incorrect occurrence visibility or position "
                      "information."),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "3 Sequence: B had one or more frames that could not be fidelity checked."),
            messages.end());
  // A sequence that passes leaves no message of its own.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("Sequence: C") != std::string::npos; }),
            0);
}

TEST(AssemblyFidelity, UncheckableSequencesAlone) {
  FidelityFixture f("<ProductView>" + user_value("ConfigName", "F1") + "</ProductView>");
  tag_t one = f.component("one", "hi1");
  // F1 has a view without occurrences against one component in the snapshot, so S cannot be
  // checked.
  tag_t fr = zjhost::occ::add_frame(zjhost::occ::add_sequence(f.part, "S", 0), "F1");
  zjhost::occ::add_snapshot_component(zjhost::occ::add_snapshot(fr), one, at(0), true);
  // This frame has neither snapshot nor view and T is not counted, so the total below stays at 1.
  zjhost::occ::add_frame(zjhost::occ::add_sequence(f.part, "T", 0), "no view");
  f.run();
  EXPECT_EQ(texts(sub("Sequences")), std::vector<std::string>{"1 1 sequences could not be fidelity checked."});
  // Sequences that merely could not be checked give a report text but no error code.
  EXPECT_TRUE(f.codes().empty());
}

TEST(AssemblyFidelity, Constraints) {
  struct Case {
    int suppressed;
    bool positioning;
    std::string text;
    std::string passing;
  };
  // The wording changes between several, one and none, and the passing count is the total less the
  // suppressed ones: 10 - 2 = 8.
  const std::vector<Case> cases = {
      {2, true, "1 2 of the 10 constraints were suppressed because of position fidelity issues.", "8"},
      {1, false, "1 One of the 10 constraints was suppressed because of position fidelity issues.", "9"},
      {0, false, "0 All 10 constraints passed the position fidelity checks.", "10"},
  };
  for (const Case& k : cases) {
    zjhost::testing::reset();
    FidelityFixture f("");
    f.data.assembly_data->n_mig_constraints = 10;
    f.data.assembly_data->n_suppressed_constraints = k.suppressed;
    f.data.assembly_data->positioning_constraints = k.positioning;
    // Constraints and mates both number ten, so the host holds the migrated count in either form.
    // The single mate under the last condition must stay out; counted with the other mates it
    // would make eleven.
    for (int i = 0; i < 10; ++i) zjhost::occ::add_constraint(f.part, 1, "c", false);
    tag_t mc = zjhost::occ::add_mating_condition(f.part, false, false);
    for (int i = 0; i < 10; ++i) zjhost::occ::add_mate(mc, 1, "m");
    zjhost::occ::add_mate(zjhost::occ::add_mating_condition(f.part, true, false), 1, "implicit override");
    f.run();
    const auto* cs = sub("Constraints");
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(texts(cs), std::vector<std::string>{k.text});
    EXPECT_EQ(cs->rows.back(), "d|Constraints|10|" + k.passing + "|1e-07");
    EXPECT_EQ(f.codes(), k.suppressed > 0 ? std::vector<int>{12} : std::vector<int>{});
    EXPECT_EQ(cs->checks.front().substr(0, 2), k.suppressed > 0 ? "3|" : "0|");
  }
}

// Every host call of the checks failed in turn: the error reaches the caller, and no
// storage, timer, map or text stays behind.
TEST(AssemblyFidelity, AFailingHostCallLeavesNothingBehind) {
  const std::string views = "<ProductView id='Default'>" + occurrence("c-1", transform(0.1)) +
                            occurrence("c-2", transform(0.0) + user_value("Suppressed", "true")) + "</ProductView>" +
                            "<ProductView>" + user_value("ConfigName", "F1") + occurrence("c-1", transform(0)) +
                            "</ProductView>";
  // Mixes matches with differences in suppression, position, visibility and constraints, and adds
  // a component without an id, so that the recorded calls include those that write failures,
  // messages and codes.
  auto prepare = [](FidelityFixture& f) {
    tag_t one = f.component("one", "hi1");
    f.component("two", "hi2");
    f.component("plain", "");
    tag_t def = zjhost::occ::add_arrangement(f.part, "Default", true, false);
    zjhost::occ::set_arrangement_state(def, one, false, at(100));
    tag_t fr = zjhost::occ::add_frame(zjhost::occ::add_sequence(f.part, "S", 0), "F1");
    zjhost::occ::add_snapshot_component(zjhost::occ::add_snapshot(fr), one, at(5), false);
    f.data.assembly_data->n_mig_constraints = 2;
    f.data.assembly_data->n_suppressed_constraints = 1;
    zjhost::occ::add_constraint(f.part, 1, "c", false);
  };
  std::vector<std::pair<std::string, int>> calls;
  {
    zjhost::testing::reset();
    FidelityFixture f(views);
    prepare(f);
    calls = migtest::host_calls([&] { f.run(); });
  }
  // Guards the loop below, which would pass without testing anything if the recording came back
  // nearly empty.
  ASSERT_GT(calls.size(), 40u);
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    // Taken before the fixture exists and compared after it is gone, so its own storage cancels
    // out and only what the check left behind shows.
    std::size_t blocks = zjhost::live_blocks();
    int texts_before = zjhost::rm::live_texts();
    {
      FidelityFixture f(views);
      prepare(f);
      // Set after prepare(), because the recording covered run() alone and the turns have to be
      // counted from the same point.
      zjhost::faults().raise(name, 777001, nth);
      int raised = zjhost::testing::error_code([&] { f.run(); });
      // Zero is accepted as well, for a failed call that the check absorbs; any other code would
      // mean that the error was changed on the way.
      EXPECT_TRUE(raised == 0 || raised == 777001) << raised;
      // Cleared before the fixture's destructor, whose own host calls must not meet a failure that
      // is still waiting.
      zjhost::faults().clear();
    }
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    EXPECT_EQ(zjhost::rm::live_texts(), texts_before);
    // When deleting the timer is itself the failing call, the timer may remain, so only that case
    // is left out.
    if (name != "CLOCK_delete_timer") {
      EXPECT_EQ(zjhost::live_timers(), 0);
    }
  }
}

}  // namespace
