// Parts of the host stand-in: part objects, flags, save history and the update log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <functional>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/testing/hwfile_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;
using zjhost::testing::simple_tags;

// Builds small parts with PartBuilder, calls the host's C-style routines on them and checks the
// answers, partly through the zjhost functions that show the host's own state. Entities are found
// again by the names given with as(), or as the last one made. The work part, revins, the update
// log and the journal belong to the session and not to a builder, so what one call sets there is
// seen by the next. ErrorCode runs a call that is expected to raise and gives the code it raised
// with.
const auto& ErrorCode = zjhost::testing::error_code;

TEST(Part, ObjectContextAndSettings) {
  PartBuilder b;
  // The name given with as() is only the builder's handle for b.tag(); name() sets the user object
  // name that UserObjectName::Get reads below.
  b.workPart().version(33).units(1).partiallyLoaded().fileName("base.prt").entity(60).as("v").name("FRONT");
  tag_t part = b.build();
  EXPECT_EQ(CONTEXT_ask_work_part(), part);
  Orv::PART_part* p = CONTEXT_ask_work_part_p();
  ASSERT_NE(p, nullptr);
  // A part is several tagged objects: the PART_part, whose tag is the part's own, and the RM_part
  // and OCC_part it refers to. Asking for the part of the RM_part leads back to the same tag.
  EXPECT_EQ(p->rmPart(), PART_ask_rm_part_of_part(part));
  EXPECT_EQ(p->partRecord(), part);
  EXPECT_EQ(zjhost::class_name(TAG_ask_pointer_of_tag(p->rmPart())->GetClassId()), "Orv::RM_part");
  EXPECT_EQ(zjhost::class_name(TAG_ask_pointer_of_tag(p->occPart())->GetClassId()), "Orv::OCC_part");
  EXPECT_EQ(zjhost::class_name(TAG_ask_pointer_of_tag(part)->GetClassId()), "Orv::PART_part");
  EXPECT_EQ(PART_ask_part_of_object(b.tag("v")), part);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("v")), "FRONT");
  EXPECT_EQ(PART_ask_part_of_object(p->rmPart()), part);
  EXPECT_TRUE(PART_partially_loaded(part));
  EXPECT_EQ(PART_ask_units(part), 1);
  EXPECT_STREQ(PART_ask_filename_of_part(part), "base.prt");
  EXPECT_EQ(zjhost::part_version(part), 33);
  // The session's current revision is separate from the part's own version, which was just read as
  // 33.
  EXPECT_EQ(ZJ_ask_current_part_revision(), 48);
  zjhost::set_current_part_revision(47);
  EXPECT_EQ(ZJ_ask_current_part_revision(), 47);
  // Asking the units of an unknown tag raises in strict mode, unlike PART_ask_part_of_object,
  // which answers NULL_TAG for such a tag.
  EXPECT_EQ(ErrorCode([] { PART_ask_units(999999); }), zjhost::kStrictUnknownTag);
}

// A part file loaded for a merge leaves the session's work part and current revision as
// they were, whether the reader gives a part, refuses the file or raises (a source
// whose conversion on load fails), and a part the reader made before it refused or
// raised is no longer loaded: its tag names nothing.
TEST(Part, LoadingForAMergeLeavesTheSessionAsItWasOnEveryWayOut) {
  enum Ending { kGives, kRefuses, kRaises };
  // Static, so that the hook below can use both without capturing anything.
  static tag_t made = NULL_TAG;
  static Ending ending = kGives;
  // This reader ignores the text and changes the session before it looks at the ending, so each
  // way out has a new part, a work part and a revision to undo.
  zjhost::set_part_reader_hook([](const std::string&, std::string* error, std::string*) -> tag_t {
    made = zjhost::create_part("half.prt");
    CONTEXT_set_work_part(made);
    // Differs from the 30 set before the load, so a revision that was not put back would show.
    revins = 12;
    if (ending == kRaises) throw Orv::Error::Exception(4242, "the ladder failed");
    if (ending == kRefuses) {
      *error = "refused";
      return NULL_TAG;
    }
    return made;
  });
  zjhost::testing::TempDir dir;
  for (Ending e : {kGives, kRefuses, kRaises}) {
    SCOPED_TRACE(e == kGives ? "gives" : e == kRefuses ? "refuses" : "raises");
    // Clears the parts of the round before, so that all_parts() lists only this round's. The hook
    // is installed once, ahead of the loop, and has to outlast this reset.
    zjhost::reset_all();
    ending = e;
    PartBuilder b;
    const tag_t target = b.workPart().fileName("target.prt").build();
    revins = 30;
    const std::string file = dir.file("source" + std::to_string(static_cast<int>(e)) + ".json");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // PART_load opens it.
    std::ofstream(file) << "{}";
    ZF_PART_load_status_s status;
    PART_init_load_status(&status);
    tag_t source = NULL_TAG;
    // A raise passes through PART_load to the caller, while a refusal comes back as an ordinary
    // return with status.failed set.
    if (e == kRaises)
      EXPECT_THROW(PART_load(file.c_str(), 0, &source, &status), Orv::Error::Exception);
    else
      PART_load(file.c_str(), 0, &source, &status);
    EXPECT_EQ(CONTEXT_ask_work_part(), target);
    EXPECT_EQ(revins, 30);
    // Only the refusal counts as failed: after a raise the status still reads as it was
    // initialised.
    EXPECT_EQ(status.failed != 0, e == kRefuses);
    if (e == kGives) {
      EXPECT_EQ(source, made);
      EXPECT_EQ(zjhost::all_parts(), (std::vector<tag_t>{target, made}));
    } else {
      EXPECT_EQ(source, NULL_TAG);
      EXPECT_EQ(zjhost::all_parts(), std::vector<tag_t>{target});
      // The static still holds the number of the half-made part, which makes it possible to ask
      // for it after the load dropped it.
      EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);
    }
  }
  // The text form's reader again, as the host has it.
  zjhost::set_part_reader_hook([](const std::string& text, std::string* error, std::string* detail) -> tag_t {
    // The text reader throws its refusals, but a hook reports them by NULL_TAG and the two
    // strings, so they are translated here. Other exceptions pass through.
    try {
      return zjhost::text_form::read(text);
    } catch (const zjhost::text_form::Error& err) {
      *error = err.what();
      *detail = err.detail();
      return NULL_TAG;
    }
  });
}

TEST(Part, SaveHistoryListsProgramTexts) {
  PartBuilder b;
  b.history({"QJ 4.0.0.21", "QJ 5.0.1.3"});
  // The routine takes the empty list and returns the one to use; it is released by
  // PART_delete_history_list at the end.
  PART_history_list_t list = PART_ask_history_of_part(b.part(), PART_create_history_list());
  ASSERT_EQ(PART_ask_number_of_histories(list), 2);
  // The outputs start with values that the checks would reject, so a call that left t2 or the
  // integers alone would fail: the sum would be 27, not 0.
  const char *program = nullptr, *t2 = "x", *t3 = "x";
  int i1 = 9, i2 = 9, i3 = 9;
  // Histories count from 0, so 1 asks for the second text.
  PART_ask_info_of_nth_history(list, 1, &program, &t2, &i1, &i2, &i3, &t3);
  EXPECT_STREQ(program, "QJ 5.0.1.3");
  EXPECT_EQ(t2, nullptr);
  EXPECT_EQ(i1 + i2 + i3, 0);
  PART_delete_history_list(list);
}

TEST(Part, TransientFlagAnswersWhetherItWasSetAndKeepsThePartUnmodified) {
  PartBuilder b;
  b.workPart().entity(60);
  tag_t part = b.part(), e = b.last();
  // Gives a known start, so the later checks show only what the rm202 writes do.
  zjhost::set_part_modified(part, false);
  // The return value is the state before the call: false the first time, true the second.
  EXPECT_FALSE(PART_set_transient_mod(part));
  EXPECT_TRUE(PART_set_transient_mod(part));
  const int code = rtc(300), one = 1, v = 5;
  rm202(&e, &code, &one, &v);
  EXPECT_FALSE(zjhost::part_modified(part));  // changed while transient
  // Ending the transient state does not make up for the change written during it, since the part
  // still reads unmodified after the next write.
  PART_clear_transient_mod(part);
  EXPECT_FALSE(zjhost::part_transient(part));
  RM_set_dont_mark_as_modified(e);
  rm202(&e, &code, &one, &v);
  EXPECT_FALSE(zjhost::part_modified(part));  // the entity's next change only
  rm202(&e, &code, &one, &v);
  EXPECT_TRUE(zjhost::part_modified(part));
}

TEST(Part, UpdateLogDeletesLoggedEntitiesOnceWithTheirBackReferences) {
  PartBuilder b;
  // The link stores dwg under code 178 on view and the back-reference to view under code 179 on
  // dwg.
  b.workPart().entity(62).as("dwg").entity(60).as("view").link(rtc(178), rtc(179), "dwg").entity(60).as("keep");
  b.build();
  tag_t view = b.tag("view"), dwg = b.tag("dwg");
  EXPECT_EQ(simple_tags(dwg, rtc(179)), std::vector<tag_t>{view});
  UPDATE_log_entity_to_delete(view);
  // Logging an entity twice keeps one entry, as the size of 1 below shows.
  UPDATE_log_entity_to_delete(view);
  UPDATE_log_entity_to_update(dwg);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(view));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(dwg));
  EXPECT_EQ(zjhost::logged_to_delete().size(), 1u);
  // Logged entities stay readable and cyclable until the update runs.
  const int type = 60;
  tag_t t = 0;
  // A tag of 0 starts the cycle over type 60 from its beginning, which gives view now and keep
  // once view is deleted.
  EXPECT_EQ(es0064(&type, &t), view);
  // The update carries out the deletions, removes the back-references to what was deleted and
  // leaves both logs empty.
  EXPECT_EQ(UPDATE_do_update(), 0);
  EXPECT_EQ(zjhost::rm::find_entity(view), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(view), nullptr);
  EXPECT_TRUE(simple_tags(dwg, rtc(179)).empty());
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(view));
  EXPECT_TRUE(zjhost::logged_to_update().empty());
  t = 0;
  EXPECT_EQ(es0064(&type, &t), b.tag("keep"));
}

// The text-form reader puts the loaded part's length unit (millimetres per unit) where
// the old routines read it.
TEST(Part, TextFormReaderSetsTheLengthUnit) {
  struct Case {
    const char* units;
    double want;
  };
  // A part without units is read like one with units 0, at 1 mm per unit; units 1 are inches, at
  // 25.4.
  const Case cases[] = {{"", 1.0}, {R"(, "units": 0)", 1.0}, {R"(, "units": 1)", 25.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    // An impossible length, so that the expected 1.0 can only come from the reader and not from an
    // earlier case.
    zjhost::block("acom")->set_real(zjhost::kAcomLengthUnit, -1.0);
    const tag_t part = zjhost::text_form::read(std::string(R"({"version": 18)") + c.units + "}");
    EXPECT_DOUBLE_EQ(zjhost::length_unit(part), c.want);
    EXPECT_DOUBLE_EQ(zjhost::block("acom")->get_real(zjhost::kAcomLengthUnit), c.want);
  }
}

// A tag that names nothing is an answer of "none", not a misuse (strict mode is on).
TEST(Part, TagsThatNameNothingAnswerNone) {
  PartBuilder b;
  b.workPart().entity(60).as("gone").entity(60).as("keep");
  b.build();
  const tag_t gone = b.tag("gone");
  UPDATE_log_entity_to_delete(gone);
  UPDATE_do_update();
  // One tag was an entity until the update deleted it, the other was never given out; both must be
  // treated alike.
  for (tag_t t : {gone, tag_t{999999}}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(TAG_ask_pointer_of_tag(t), nullptr);
    EXPECT_EQ(PART_ask_part_of_object(t), NULL_TAG);
    // Logging such a tag is passed over without an entry, so both logs are still empty after the
    // loop.
    UPDATE_log_entity_to_delete(t);
    UPDATE_log_entity_to_update(t);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t));
  }
  UPDATE_log_entity_to_delete(NULL_TAG);
  EXPECT_TRUE(zjhost::logged_to_delete().empty());
  EXPECT_TRUE(zjhost::logged_to_update().empty());
  EXPECT_EQ(PART_ask_part_of_object(b.tag("keep")), b.part());
}

TEST(Part, TypeIteratorWalksTheTypeOfThePart) {
  PartBuilder b;
  b.entity(86, 1).as("a").entity(87).entity(86, 2).as("c");
  // Begin gives the first entity of type 86 and Next goes on from there, passing over the 87 in
  // between, until NULL_TAG marks the end.
  Orv::Part::TypeIterator it(b.part(), 86);
  EXPECT_EQ(it.Begin(), b.tag("a"));
  EXPECT_EQ(it.Next(), b.tag("c"));
  EXPECT_EQ(it.Next(), NULL_TAG);
}

TEST(Part, RootPartDisplayNamesAndRecordPassSwitches) {
  PartBuilder work, shown;
  work.workPart().fileName("/data/parts/base.prt");
  EXPECT_EQ(CONTEXT_ask_root_part(), work.part());  // the work part unless set apart
  CONTEXT_set_root_part(shown.part());
  EXPECT_EQ(CONTEXT_ask_root_part(), shown.part());
  // Only the last part of the path is shown; a name without directories comes back unchanged.
  EXPECT_STREQ(PART_name_for_display(PART_ask_filename_of_part(work.part()), 0), "base.prt");
  EXPECT_STREQ(PART_name_for_display("plain", 0), "plain");

  EXPECT_FALSE(cdUIQJ75LightWeightEnabled());
  EXPECT_FALSE(REFSET_auto_add_comps_default());
  zjhost::set_lightweight_enabled(true);
  zjhost::set_refset_auto_add_default(true);
  EXPECT_TRUE(cdUIQJ75LightWeightEnabled());
  EXPECT_TRUE(REFSET_auto_add_comps_default());

  WCS_set_tag(45);
  EXPECT_EQ(WCS_ask_tag(), 45u);

  MASSPR_set_uos_from_defaults(work.part());
  // The fault hits one call only: the first save raises 820002 and the second goes through. The
  // journal counts both, so a call is recorded even when it raises.
  zjhost::faults().raise("PART__save_bounding_box", 820002);
  EXPECT_EQ(ErrorCode([&] { PART__save_bounding_box(work.part(), 7); }), 820002);
  PART__save_bounding_box(work.part(), 8);
  auto lines = zjhost::journal().lines();
  // A journal line is the routine's name with its arguments in brackets, here the part's tag as a
  // number.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MASSPR_set_uos_from_defaults(" +
                                                       std::to_string(work.part()) + ")"),
            1);
  EXPECT_EQ(zjhost::journal().count("PART__save_bounding_box"), 2u);
}

}  // namespace
