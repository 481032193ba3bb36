// The surface conversion report: log lines, counters, the end-of-run dialog and the
// SUSPECT939 value.
#include <gtest/gtest.h>

#include <string>

#include "geometry/v9_faces.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/ui.h"

namespace {

// kcdebug takes both arguments by address, so the wrapper lends it its own parameters. Tag 0
// stands in for codes reported without an entity.
void report(int code, unsigned tag = 0) { kcdebug(&code, &tag); }

// Codes 10 and 38 each add an error and 28 adds a warning, which gives the counts 2 and 1. A named
// entity appears by its name, an unnamed one by its eid.
TEST(SurfaceConversionReport, LinesNameOrTagAndWhatCounts) {
  zjhost::testing::PartBuilder pb;
  pb.workPart().entity(71, 30).as("named").name("FACE_A").entity(71, 30).as("anonymous");
  pb.build();
  report(1);
  report(10, pb.tag("anonymous"));
  report(28, pb.tag("named"));
  report(38, pb.tag("named"));
  // These codes must neither write nor count: the log is compared as a whole below, so one extra
  // line would fail the test.
  for (int trace : {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 18, 19, 40}) report(trace, pb.tag("named"));
  report(2);
  const std::string want = "Surface Conversion: begin surface conversion.\n"
                           "Surface Conversion: *** CONVERSION ERROR *** surface eid " +
                           std::to_string(pb.tag("anonymous")) +
                           ".\n"
                           "Surface Conversion: WARNING, unable to convert, replaced with placeholder, name FACE_A.\n"
                           "Surface Conversion: Foreign Surface: no evaluator data, key = FACE_A.\n"
                           "Surface Conversion: end surface conversion.\n";
  EXPECT_EQ(zjhost::system_log(), want);
  // The counts are still there after code 2 has written the end line; it is the next code 1 that
  // sets them back to zero.
  EXPECT_EQ(kc_report_error_count(), 2);
  EXPECT_EQ(kc_report_warning_count(), 1);
  report(1);
  EXPECT_EQ(kc_report_error_count(), 0);
}

// Code 27 turns the counts into one dialog whose lines depend on which counts are nonzero, not on
// their size: two warnings still give one WARNING line. It also leaves a note, sets the log file
// status to 1 and clears both counts.
TEST(SurfaceConversionReport, EndOfRunDialogInItsThreeForms) {
  struct Case {
    int errors, warnings;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, 1,
       {"SURFACE CONVERSION", "WARNING: Look for objects with the SUSPECT939 attribute",
        "ERROR: Look for conversion error message in syslog"}},
      {0, 2, {"SURFACE CONVERSION", "WARNING: Look for objects with the SUSPECT939 attribute"}},
      {1, 0, {"SURFACE CONVERSION", "ERROR: Look for conversion error message in syslog"}},
  };
  for (const Case& c : cases) {
    // Each case expects exactly one dialog and one note, so those of the case before must be gone.
    zjhost::reset_all();
    // Code 39 counts as an error and 21 as a warning. Errors are reported first here, yet the
    // dialog puts the warning line on top.
    for (int i = 0; i < c.errors; ++i) report(39);
    for (int i = 0; i < c.warnings; ++i) report(21);
    report(27);
    ASSERT_EQ(zjhost::dialogs().size(), 1u);
    EXPECT_EQ(zjhost::dialogs()[0].kind, "kc_suspect939_warning_message");
    EXPECT_EQ(zjhost::dialogs()[0].lines, c.lines);
    ASSERT_EQ(zjhost::notes().size(), 1u);
    EXPECT_EQ(zjhost::notes()[0].file, "varnel/no/ind/kcdebug");
    EXPECT_EQ(zjhost::notes()[0].line, 452);
    EXPECT_EQ(zjhost::notes()[0].text, "ERRORS/WARNINGS generated during surface conversion");
    EXPECT_EQ(zjhost::log_file_status(), 1);
    EXPECT_EQ(kc_report_error_count() + kc_report_warning_count(), 0);
  }
}

TEST(SurfaceConversionReport, NothingCountedAndMemoryExhausted) {
  // With both counts at zero, code 27 raises an internal error instead of a dialog and leaves the
  // log file status at 0.
  report(27);
  EXPECT_TRUE(zjhost::dialogs().empty());
  ASSERT_EQ(zjhost::internal_errors().size(), 1u);
  EXPECT_EQ(zjhost::internal_errors()[0].line, 436);
  EXPECT_EQ(zjhost::internal_errors()[0].text, "kcdebug called with value 27 when no error or warning has occurred");
  EXPECT_EQ(zjhost::log_file_status(), 0);
  try {
    report(31);
    // Reached only if code 31 returns; it has to leave by throwing error 820901.
    FAIL() << "code 31 returned";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 820901);
  }
}

TEST(SurfaceConversionReport, LongNamesAreCutToTheLine) {
  zjhost::testing::PartBuilder pb;
  // The name is longer than the 1335 characters the whole log may hold, so the cut falls among the
  // N's and the format characters at its end never reach the log.
  pb.workPart().entity(71, 30).as("f").name(std::string(3000, 'N') + "%s%n");
  pb.build();
  report(10, pb.tag("f"));
  const std::string& log = zjhost::system_log();
  EXPECT_EQ(log.size(), 1335u);
  EXPECT_EQ(log.rfind("Surface Conversion: *** CONVERSION ERROR *** surface name NNN", 0), 0u);
}

TEST(Suspect939, PhrasesInOrderAndThePlaceholderAlone) {
  KcWarningFlags f;
  f.truncated = 1;
  // The value matters here, not just being nonzero: 2 selects the phrase for poles pulled
  // together.
  f.poles = 2;
  f.gaps = 1;
  EXPECT_EQ(kc_suspect939_value(f), "SURFACE OF REVOLUTION TRUNCATED*BSURF POLES PULLED TOGETHER*GAPS BETWEEN EDGES*");
  // The placeholder phrase replaces the others, although their flags are still set, and has no
  // closing asterisk.
  f.placeholder = 1;
  EXPECT_EQ(kc_suspect939_value(f), "UNABLE TO CONVERT, REPLACED WITH PLACEHOLDER");
  // Every flag at once: the longest value.
  KcWarningFlags all;
  // Walks the flags by member pointer. The placeholder flag is left out because it would suppress
  // the other phrases, and poles is set separately because it needs 2.
  for (int KcWarningFlags::*p :
       {&KcWarningFlags::truncated, &KcWarningFlags::untrimmed, &KcWarningFlags::self_intersecting,
        &KcWarningFlags::knots, &KcWarningFlags::sculptured_tolerance, &KcWarningFlags::ruled_tolerance,
        &KcWarningFlags::replaced_offset, &KcWarningFlags::not_smooth, &KcWarningFlags::offset_tolerance,
        &KcWarningFlags::gaps, &KcWarningFlags::second_attempt, &KcWarningFlags::corrupt_trim,
        &KcWarningFlags::multiple_faces})
    all.*p = 1;
  all.poles = 2;
  EXPECT_EQ(kc_suspect939_value(all).size(), 390u);

  zjhost::testing::PartBuilder pb;
  pb.workPart().entity(70).as("body");
  pb.build();
  unsigned body = pb.tag("body");
  kc_add_suspect939_attribute(&body, &all);
  const auto attributes = zjhost::rm::attributes_of(body);
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes[0].title, "SUSPECT939");
  EXPECT_EQ(attributes[0].type, ES_ATT_STRING);
  // The attribute must hold the full 390 characters, uncut.
  EXPECT_EQ(attributes[0].text, kc_suspect939_value(all));
}

}  // namespace
