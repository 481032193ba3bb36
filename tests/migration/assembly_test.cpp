// The assembly passes of a migration (slots 0 and 11): the counts of the document,
// the loader's callbacks, the undo mark of a pass and the "Assembly" report section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration_fixture.h"
#include "zjhost/occurrences.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::occ::LoaderScript;

// The first StructureRevisionView refers to '#none', which no element has as its id, and to '#i1',
// which is an Other and not a constraint group. The counts of 3 motions and 5 constraints can
// therefore come only from the groups of the second. The third motion has no name, to test a
// missing one.
const char* kAssembly =
    "<Package type='ASSEMBLY'><ProductDef>"
    "<InstanceGraph><Instance/><Instance/><Instance/>"
    "  <StructureRevisionView MotionGroupRef='#none' MigConstraintGroupRef='#i1'/>"
    "  <StructureRevisionView MotionGroupRef='#mg' MigConstraintGroupRef='#cg'/></InstanceGraph>"
    "<ProductView/><ProductView/>"
    "<MotionGroup id='mg'><Motion name='Open'/><Motion name='Close'/><Motion/></MotionGroup>"
    "<ConstraintGroup id='cg'><MigConstraint/><MigConstraint/><MigConstraint/><MigConstraint/><MigConstraint/>"
    "</ConstraintGroup><Other id='i1'/>"
    "</ProductDef></Package>";

// Owns what the two passes work on: a work part, the options, the handler data with its document
// and assembly data, and the errors they record. The passes share this data, so a test can run
// first() and then second() on the same state.
struct AssyFixture {
  tag_t part = NULL_TAG;
  ZF_SYLVA_migration_session_options_internal_s options{};
  PART_sylva_migration_handler_data_s data{};
  ZF_SYLVA_migration_error_s errors{};

  explicit AssyFixture(const std::string& document = kAssembly) {
    part = zjhost::testing::PartBuilder{}.workPart().fileName("assy.prt").build();
    // The options get their defaults here, and a test changes single ones afterwards. The passes
    // see the change because the handler data points at this member.
    PART_sylva_migrate_init_session_options(&options);
    data.document = zjhost::mig::parse_document(document);
    data.session_options = &options;
    data.part = part;
    // The assembly data is allocated from persistent storage and then initialised by its own call.
    // It has to be set up before a pass runs, since the passes write their counts into it.
    data.assembly_data =
        static_cast<OCC_update_migrate_assy_data_s*>(SM_alloc_persistent(sizeof(OCC_update_migrate_assy_data_s)));
    OCC_update_init_assy_data(data.assembly_data);
  }
  // Releases what the constructor made and what the passes left in the errors. The test of failing
  // calls counts live blocks after this destructor, so an allocation that isn't released here or
  // by the passes makes it fail.
  ~AssyFixture() {
    zjhost::mig::delete_document(data.document);
    varnel::mig::release_assembly_data(data.assembly_data);
    SM_free(errors.codes);
    // The messages are freed one by one before the array that holds them. If none were recorded,
    // the count is 0 and the loop does nothing.
    for (int i = 0; i < errors.n_messages; ++i) SM_free(errors.messages[i]);
    SM_free(errors.messages);
  }
  // Copying is ruled out because data points into the object's own options and two copies would
  // free the same storage.
  AssyFixture(const AssyFixture&) = delete;
  AssyFixture& operator=(const AssyFixture&) = delete;
  int first() { return PART__sylva_migrate_assembly_handler(&data, &errors); }
  int second() { return PART__sylva_migrate_assembly_final_handler(&data, &errors); }
  // The two pointers select the range constructor of the vector, since they can't be converted to
  // int elements. Without recorded errors both are null and the result is empty.
  std::vector<int> codes() const { return {errors.codes, errors.codes + errors.n_codes}; }
};

using migtest::sub;

using migtest::texts;

TEST(AssemblyPasses, AnItemThatIsNoAssemblyIsLeftAlone) {
  AssyFixture f("<Package type='Part'/>");
  EXPECT_EQ(f.first(), 0);
  EXPECT_EQ(f.second(), 0);
  // The passes must stop before the loader is called, and the report and counts must stay
  // untouched.
  EXPECT_EQ(zjhost::journal().count("EXT2ZJ_load_structure_sdk_data_mig"), 0u);
  EXPECT_TRUE(zjhost::mig::report().sections.empty());
  EXPECT_EQ(f.data.assembly_data->n_instances, 0);
}

TEST(AssemblyPasses, CountsAndAnEmptyAssembly) {
  AssyFixture f;
  EXPECT_EQ(f.first(), 0);
  // The reference stays valid through the second pass, which works on the same assembly data. This
  // is how second_pass can be seen to change from false to true.
  const OCC_update_migrate_assy_data_s& a = *f.data.assembly_data;
  EXPECT_EQ(a.n_instances, 3);
  EXPECT_EQ(a.n_product_views, 2);
  ASSERT_EQ(a.n_motions, 3);
  EXPECT_STREQ(a.motion_names[0], "Open");
  // A motion without a name attribute keeps its place in the list with a null name, so the names
  // stay in step with the count of 3.
  EXPECT_EQ(a.motion_names[2], nullptr);
  EXPECT_EQ(a.n_mig_constraints, 5);
  EXPECT_EQ(a.mode, 1);
  EXPECT_TRUE(a.constraints_complete);
  EXPECT_DOUBLE_EQ(a.constraint_tolerance, 1e-7);
  EXPECT_FALSE(a.second_pass);
  EXPECT_TRUE(zjhost::mig::report().sections.empty());  // the first pass reports only a failure

  f.options.check_flags = SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY;
  // The call is watched from before the second pass, so that the count below includes it.
  zjhost::journal().watch("OCC_ask_root_of_occ_part");  // the fidelity checks look for components
  // No components, arrangements, sequences or constraints were added to the part, so each section
  // should report an empty assembly although the document lists some.
  EXPECT_EQ(f.second(), 0);
  EXPECT_TRUE(a.second_pass);
  EXPECT_EQ(zjhost::journal().count("OCC_ask_root_of_occ_part"), 1u);
  EXPECT_TRUE(zjhost::undo_marks().empty());
  const auto* ps = sub("Product Structure");
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(texts(ps), std::vector<std::string>{"2 Empty Assembly. None of the 3 components were added successfully."});
  // The row starting with h holds the headings and the one starting with d the numbers: 3
  // components in the document against 0 created.
  EXPECT_EQ(ps->rows, (std::vector<std::string>{"h|Sylva Components Imported|QJ Components Created", "d|3|0"}));
  EXPECT_EQ(ps->tables, std::vector<std::string>{"Product Structure Migration Summary"});
  EXPECT_EQ(ps->status, 3);
  EXPECT_EQ(ps->severity, 4);
  EXPECT_EQ(texts(sub("Arrangements")),
            std::vector<std::string>{"2 Empty Assembly. None of the 2 arrangements migrated successfully."});
  EXPECT_EQ(texts(sub("Sequences")), std::vector<std::string>{"2 Empty Assembly. None of the 3 sequences migrated."});
  EXPECT_EQ(texts(sub("Constraints")),
            (std::vector<std::string>{"2 Empty Assembly. None of the 5 constraints migrated successfully.",
                                      "2 Constraint migration was incomplete due to failures."}));
  EXPECT_EQ(sub("Constraints")->rows, (std::vector<std::string>{"h|Sylva Constraints Imported|QJ Constraints Created",
                                                                "d|5|0"}));
}

TEST(AssemblyPasses, ReportOfABuiltAssembly) {
  {
  AssyFixture f;
  // One sequence is created for three motions, so two of them fail. With this option the section
  // still ends with status 0 and severity 0, and an extra text says that the failures were
  // ignored.
  f.options.ignore_sequence_failure = true;
  zjhost::occ::set_components(f.part, 3);
  tag_t active = zjhost::occ::add_arrangement(f.part, "Default", true, false);
  tag_t exploded = zjhost::occ::add_arrangement(f.part, "Exploded", false, false);
  // This arrangement is left out of the report. Two of the three remain, which matches the two
  // product views of the document, so the section says that all 2 were migrated.
  zjhost::occ::add_arrangement(f.part, "Of the sequence", false, true);
  tag_t open = zjhost::occ::add_sequence(f.part, "Open", 4);
  // Five mates were put in three conditions and three are reported. The two in the plain condition
  // count, the one in the condition with true and false is left out, and the one with true and
  // true is listed as an override constraint.
  tag_t mc = zjhost::occ::add_mating_condition(f.part, false, false);
  zjhost::occ::add_mate(mc, 3, "Align");
  // A name of a single blank is shown as *Unnamed* for a mate, whereas a positioning constraint or
  // a motion without a usable name is shown as *Unknown*.
  zjhost::occ::add_mate(mc, 3, " ");
  zjhost::occ::add_mate(zjhost::occ::add_mating_condition(f.part, true, false), 5, "Hidden override");
  zjhost::occ::add_mate(zjhost::occ::add_mating_condition(f.part, true, true), OCC_FIX, "Fix");
  LoaderScript script;
  // The loader reports 3 created components, the same number as was set on the part, and the
  // section then says that all 3 were added.
  script.created = 3;
  // With positioning turned off, the constraints of the report are expected from the mating
  // conditions. The test of blank names uses positioning constraints instead.
  script.positioning = false;
  // The message with 2 and 0 ends up under Product Structure as "0 Loaded", and the one with 1 and
  // 2 under Arrangements as "1 Arrangement Exploded moved". The message that starts with 7 must
  // appear in none of the lists.
  script.messages = {{1, 2, "Arrangement Exploded moved"}, {2, 0, "Loaded"}, {7, 0, "ignored"}};
  zjhost::occ::set_loader_script(script);
  EXPECT_EQ(f.first(), 0);
  EXPECT_EQ(f.second(), 0);

  EXPECT_EQ(texts(sub("Product Structure")),
            (std::vector<std::string>{"0 Loaded", "0 Product structure migration was successfully completed.",
                                      "0 All 3 components were successfully added to this assembly."}));
  const auto* ar = sub("Arrangements");
  EXPECT_EQ(texts(ar), (std::vector<std::string>{"0 Arrangement migration was successfully completed. All 2 were "
                                                 "migrated.",
                                                 "1 Arrangement Exploded moved"}));
  // The loader's message contains the name Exploded and is repeated in the detail of that
  // arrangement. The Default one is described as active because it was added with its first flag
  // true.
  EXPECT_EQ(ar->details, (std::vector<std::string>{"Default|Arrangement|0|Arrangement is active.",
                                                   "Exploded|Arrangement|0|Arrangement Exploded moved"}));
  EXPECT_EQ(ar->severity, 1);
  EXPECT_EQ(ar->rows, (std::vector<std::string>{"h|Sylva Configurations Imported|QJ Arrangements Created", "d|2|2"}));

  const auto* sq = sub("Sequences");
  // The motions Open, Close and the nameless one are compared with the single sequence Open: one
  // migrated and two failed.
  EXPECT_EQ(texts(sq), (std::vector<std::string>{
                           "2 Sequence migration was incomplete due to 2 failures. Only 1 of them migrated successfully.",
                           "0 User requested ignoring sequence migration failures."}));
  EXPECT_EQ(sq->details, (std::vector<std::string>{"Open|Sequence|0|Type: Basic;Number of frames: 4 ",
                                                   "Close|Sequence|7|", "*Unknown*|Sequence|7|"}));
  EXPECT_EQ(sq->status, 0);
  EXPECT_EQ(sq->severity, 0);

  const auto* co = sub("Constraints");
  EXPECT_EQ(texts(co), (std::vector<std::string>{"0 Override constraints were created in this assembly.",
                                                 "0 Constraint migration was successfully completed."}));
  EXPECT_EQ(co->details,
            (std::vector<std::string>{
                "Align|Constraint|0|Constraint type: Mate 3 was created in this assembly.",
                "*Unnamed*|Constraint|0|Constraint type: Mate 3 was created in this assembly.",
                "Fix|Constraint|0|Constraint type: Mate 11 was created in this assembly.;This is an override "
                "constraint."}));
  // The document has 5 constraints and 3 were created. The second table splits those 3 by type,
  // two of type 3 and one of type 11, the number shown for OCC_FIX.
  EXPECT_EQ(co->rows, (std::vector<std::string>{"h|Sylva Constraints Imported|QJ Constraints Created", "d|5|3",
                                                "h|QJ Constraint type|Number created", "d|Mate 3|2", "d|Mate 11|1"}));
  EXPECT_EQ(co->status, 0);
  (void)active;
  (void)exploded;
  (void)open;
  }

  // Constraints not wanted: skipped, said so.
  zjhost::testing::reset();
  // The block above has already destroyed the first fixture, so the reset between the two doesn't
  // pull the host from under a live one.
  AssyFixture g;
  // The constraints are still counted from the document, so the report can say how many were
  // skipped.
  g.options.assy_constraints = false;
  zjhost::occ::set_components(g.part, 3);
  EXPECT_EQ(g.first(), 0);
  EXPECT_EQ(g.second(), 0);
  EXPECT_EQ(texts(sub("Constraints")),
            std::vector<std::string>{
                "0 User requested no assembly constraint migration. All 5 constraints were skipped."});
}

// Motion names and positioning-constraint names that are empty or a single blank are
// shown as unknown, as a missing one is.
TEST(AssemblyPasses, EmptyOrBlankNamesAreShownUnknown) {
  // The package type is written in small letters here and in capitals in the other document, and
  // both must be taken as an assembly.
  AssyFixture f(
      "<Package type='assembly'><ProductDef><InstanceGraph><Instance/>"
      "  <StructureRevisionView MotionGroupRef='#mg' MigConstraintGroupRef='#cg'/></InstanceGraph><ProductView/>"
      "<MotionGroup id='mg'><Motion name=' '/><Motion name=''/><Motion/></MotionGroup>"
      "<ConstraintGroup id='cg'><MigConstraint/></ConstraintGroup></ProductDef></Package>");
  // One component is set and the loader reports one created, so the sections are not written as
  // those of an empty assembly.
  zjhost::occ::set_components(f.part, 1);
  for (const char* name : {"", " ", "Pin"}) zjhost::occ::add_constraint(f.part, 1, name, false);
  LoaderScript script;
  script.created = 1;
  zjhost::occ::set_loader_script(script);
  EXPECT_EQ(f.first(), 0);
  // Just the report matters here, so the result of the pass is not checked.
  f.second();
  EXPECT_EQ(sub("Sequences")->details,
            (std::vector<std::string>{"*Unknown*|Sequence|7|", "*Unknown*|Sequence|7|", "*Unknown*|Sequence|7|"}));
  std::vector<std::string> names;
  // A detail begins with the name and a bar, so cutting at the first bar leaves the name. This
  // keeps the check independent of how the constraint type is worded.
  for (const std::string& d : sub("Constraints")->details) names.push_back(d.substr(0, d.find('|')));
  EXPECT_EQ(names, (std::vector<std::string>{"*Unknown*", "*Unknown*", "Pin"}));
}

TEST(AssemblyPasses, FailuresOfThePass) {
  // The text is tied to the code 641116 in advance, so the recorded message can be recognised as
  // the text of the loader's error.
  zjhost::set_error_text(641116, "loader failed");
  {
    AssyFixture f;
    LoaderScript script;
    // The loader reports its failure here, instead of raising an error as in the cases further
    // down. The pass returns the code 641116, while the recorded code is 0 and the message carries
    // the text.
    script.failed = true;
    zjhost::occ::set_loader_script(script);
    EXPECT_EQ(f.first(), 641116);
    EXPECT_EQ(f.codes(), std::vector<int>{0});
    ASSERT_EQ(f.errors.n_messages, 1);
    EXPECT_STREQ(f.errors.messages[0], "loader failed");
    ASSERT_NE(sub("Product Structure"), nullptr);  // the first pass reports its failure
    EXPECT_EQ(sub("Product Structure")->status, 3);
    EXPECT_TRUE(zjhost::undo_marks().empty());
  }
  // A loader that raises: undone to the mark, the mark deleted, the code recorded.
  for (int undo_status : {0, 5}) {
    zjhost::testing::reset();
    AssyFixture f;
    LoaderScript script;
    script.raise = 777001;
    zjhost::occ::set_loader_script(script);
    zjhost::journal().watch("UNDO_ZJ_undo_to_mark_no_status");
    // The status is set just for the run with 5, in which the undo itself fails. In the run with 0
    // the undo succeeds.
    if (undo_status != 0) zjhost::faults().status("UNDO_ZJ_undo_to_mark_no_status", undo_status);
    int result = 0;
    // The result is assigned inside the lambda, so it gets the pass's code if second() returns and
    // stays 0 if an error is raised. That separates an error the pass handled from one it let
    // through.
    int raised = zjhost::testing::error_code([&] { result = f.second(); });
    EXPECT_EQ(zjhost::journal().count("UNDO_ZJ_undo_to_mark_no_status"), 1u);
    EXPECT_TRUE(zjhost::undo_marks().empty()) << undo_status;
    if (undo_status == 0) {
      EXPECT_EQ(raised, 0);
      EXPECT_EQ(result, 777001);
      EXPECT_EQ(f.codes(), std::vector<int>{0});
      EXPECT_NE(sub("Product Structure"), nullptr);
    } else {
      // When the undo fails too, its own code 5 is raised and not the loader's 777001. The mark
      // must be gone in this case as well.
      EXPECT_EQ(raised, 5);
    }
  }
  // The undo mark cannot be set.
  zjhost::testing::reset();
  AssyFixture f;
  // Without a mark the pass could not be undone, so it has to raise an internal error with the
  // status 9 in its text instead of going on.
  zjhost::faults().status("UNDO_ZJ_set_mark", 9);
  EXPECT_EQ(zjhost::testing::error_code([&] { f.first(); }), ERROR_INTERNAL_RAISED);
  EXPECT_EQ(zjhost::internal_errors().back().text, "Failed to set mark - code  9");
}

TEST(AssemblyPasses, ComponentLocator) {
  AssyFixture f;
  tag_t component = zjhost::create_part("bolt.prt");
  zjhost::mig::set_reference("#KORAXML(bolt)", 3, component);
  // This reference is known but has no component, which must be treated as not located, just like
  // one that was never set.
  zjhost::mig::set_reference("#KORAXML(sheet)", 1, NULL_TAG);
  LoaderScript script;
  // The first reference has a file name in front of the "#" and must still find the component that
  // was registered without it. The notice keeps the full text as the loader gave it.
  script.references = {"file.xpk#KORAXML(bolt)", "#KORAXML(sheet)", "missing"};
  zjhost::occ::set_loader_script(script);
  EXPECT_EQ(f.first(), 0);
  EXPECT_EQ(zjhost::mig::resolution_notices(),
            (std::vector<std::string>{"true|" + std::to_string(component) + "|file.xpk#KORAXML(bolt)",
                                      "false|0|#KORAXML(sheet)", "false|0|missing"}));
  const OCC_update_message_s* list = nullptr;
  // Three references were tried and there are two messages, the second of them for the reference
  // "missing". The unresolved references do not make the pass fail, since it returned 0.
  ASSERT_EQ(OCC_update_ask_messages(f.data.assembly_data->results, &list), 2);
  EXPECT_STREQ(list[1].text, "Unable to locate component : missing");
  EXPECT_EQ(list[1].type, 0);
  // With the second argument false and no data, the locator must return true even for a name that
  // was never registered.
  EXPECT_TRUE(PART__sylva_migrate_locate_component("anything", false, nullptr));
}

// Every host call of both passes on a built assembly, failed in turn: the pass's undo
// mark never stays, and no storage is left once the assembly data is released.
TEST(AssemblyPasses, AFailingHostCallLeavesNothingBehind) {
  // The same preparation is used for the run that lists the calls and for each run with a failure,
  // so that the nth call of a name is the same call in both.
  auto prepare = [](AssyFixture& f) {
    zjhost::occ::set_components(f.part, 3);
    zjhost::occ::add_arrangement(f.part, "Default", true, false);
    zjhost::occ::add_sequence(f.part, "Open", 2);
    zjhost::occ::add_constraint(f.part, 2, "Touch", true);
    LoaderScript script;
    script.created = 3;
    script.references = {"missing"};
    script.messages = {{1, 3, "Open slow"}};
    zjhost::occ::set_loader_script(script);
  };
  std::vector<std::pair<std::string, int>> calls;
  {
    zjhost::testing::reset();
    AssyFixture f;
    prepare(f);
    // A run without failures lists the host calls of the two passes, each with its name and its
    // occurrence number. The loop below then fails one of them per run.
    calls = migtest::host_calls([&] {
      ASSERT_EQ(f.first(), 0);
      ASSERT_EQ(f.second(), 0);
    });
  }
  // If the list came back empty or very short, the loop would pass without testing much, so a
  // lower limit guards it.
  ASSERT_GT(calls.size(), 50u);
  for (const auto& [name, nth] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(nth));
    zjhost::testing::reset();
    // The counts are taken after the reset and before the fixture exists. They are compared after
    // it is destroyed, so the fixture's own allocations cancel out and a leak of the passes
    // remains visible.
    std::size_t blocks = zjhost::live_blocks();
    std::size_t persistent = zjhost::live_persistent_blocks();
    {
      AssyFixture f;
      prepare(f);
      // The failure is armed once the fixture is ready, so that it strikes in a pass and not in
      // the setup.
      zjhost::faults().raise(name, 777001, nth);
      int raised = zjhost::testing::error_code([&] {
        // The second pass runs only if the first succeeded, so a failure in the first is also
        // tested without a later pass tidying up after it.
        int r = f.first();
        if (r == 0) f.second();
      });
      // A pass may handle the failure itself, or it may let the same code through. A different
      // code would mean that the error was replaced on the way.
      EXPECT_TRUE(raised == 0 || raised == 777001) << raised;
      // The failures are switched off before the fixture is destroyed, so that its clean-up can't
      // be hit by one.
      zjhost::faults().clear();
      // If deleting the mark is the very call that fails, the mark can remain, so this one call is
      // exempt from the check.
      if (name != "UNDO_ZJ_delete_mark") {
        EXPECT_TRUE(zjhost::undo_marks().empty());
      }
    }
    EXPECT_EQ(zjhost::live_blocks(), blocks);
    EXPECT_EQ(zjhost::live_persistent_blocks(), persistent);
  }
}

}  // namespace
