// varnel-convert --merge as a user runs it: the shipped target and source, the
// diff of what the merge added, unit dialogs in the log, and bad options.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::line_count;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;
using varnel_test::temp_file;

const std::string kTarget = std::string(VARNEL_SAMPLES) + "/sample.json";
const std::string kSource = std::string(VARNEL_SAMPLES) + "/merge-source.json";

TEST(VarnelConvertMerge, DiffShowsWhatTheShippedSourceAdded) {
  Outcome r = convert(kTarget + " --merge " + kSource + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  // (16: the drafting fix-up pass gives the target's drawing its drawing view first.)
  // What came from the source is marked merged.
  EXPECT_NE(r.out.find("entity merged -> 16 \"SKETCH_000\" type 134 subtype 0\n  state: + 3\n  name: + \"SKETCH_000\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("type 59 subtype 0\n  state: + 3\n  name: + \"CAM_1_1\"\n"), std::string::npos);  // a valid camera name
  EXPECT_EQ(r.out.find(" type 180 "), std::string::npos);  // never merged
  // the target's own entities keep their identity though the merge renumbers them
  EXPECT_NE(r.out.find("entity 1 \"TOP\" -> 9 type 60 subtype 7\n  subtype: 0 -> 7\n"), std::string::npos);
}

TEST(VarnelConvertMerge, UnitDialogGoesToTheLogAndModesAreRead) {
  std::string source = scratch("inch.json");
  std::ofstream(source) << R"({"version": 48, "units": 1, "entities": [{"id": 1, "type": 3, "name": "L"}]})";
  std::string modes = scratch("modes.json");
  std::ofstream(modes) << R"({"group_mode": 1, "layer_mode": 2, "layer": 12, "display_name": null})";
  std::string log = scratch("log");
  Outcome r = convert(kTarget + " --merge " + source + " --modes " + modes + " --scale 2 --log " + log);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(log).find("Import Part: Metric-English units conflict, automatically scaling part\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\"type\": 15"), std::string::npos);  // the merge group
}

TEST(VarnelConvertMerge, BadRequestsFailWithOneLine) {
  std::string modes = scratch("bad.json");
  // A member of the wrong kind is told with what it takes.
  struct Kind {
    const char* text;
    const char* line;
  };
  const Kind kinds[] = {
      {R"({"layer_mode": "two"})", "wrong value for layer_mode: it takes an integer from -2147483648 to 2147483647"},
      {R"({"layer": 2147483648})", "wrong value for layer: it takes an integer"},
      {R"({"import_cam_objects": 1})", "wrong value for import_cam_objects: it takes true or false"},
      {R"({"import_drawing_records": "yes"})", "wrong value for import_drawing_records: it takes true or false"},
      {R"({"display_name": 3})", "wrong value for display_name: it takes a text or null"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.text);
    std::ofstream(modes) << k.text;
    Outcome r = convert(kTarget + " --merge " + kSource + " --modes " + modes);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(modes + " (--modes): " + k.line), std::string::npos) << r.err;
  }
  EXPECT_EQ(convert(kTarget + " --merge " + kSource + " --scale abc").status, 2);
  EXPECT_EQ(convert(kTarget + " --merge").status, 2);
  Outcome missing = convert(kTarget + " --merge " + scratch("none.json"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.json (--merge): No such file"), std::string::npos) << missing.err;
  // A modes file that is no JSON object names the option.
  std::ofstream(modes) << "[1]";
  Outcome array = convert(kTarget + " --merge " + kSource + " --modes " + modes);
  EXPECT_EQ(array.status, 1);
  EXPECT_NE(array.err.find(modes + " (--modes): not a JSON object"), std::string::npos) << array.err;
}

// A merge brings in the source's views with what links them, though not the drawing
// that holds one (a merge brings no drawing records): a merged crosshatch keeps its
// link to its view. What the next conversion changes are the two changes the README
// gives: the class of a centerline saved before version 36, and the view the dropped
// drawing held, which the view repair makes a modeling view. A third conversion
// changes nothing.
TEST(VarnelConvertMerge, AMergedSectionViewKeepsItsLinks) {
  const std::string merge = std::string(VARNEL_SAMPLES) + "/sample-v9.prt --merge " + VARNEL_FIXTURES +
                            "/sections-v26.json";
  Outcome diff = convert(merge + " --diff --log " + scratch("merge.log"));
  ASSERT_EQ(diff.status, 0) << diff.err;
  EXPECT_NE(diff.out.find("  record #25 added\n    + {\"partner\": \"#24\", \"elements\": [{\"tag\": 37}]}\n"),
            std::string::npos)
      << diff.out;
  EXPECT_NE(diff.out.find("entity merged -> 37 \"VIEW@1\" type 60 subtype 2\n"), std::string::npos);

  const std::string merged = scratch("merged.json"), second = scratch("second.json"), third = scratch("third.json");
  ASSERT_EQ(convert(merge + " -o " + merged + " --log " + scratch("first.log")).status, 0);
  EXPECT_EQ(convert(merged + " --diff --log " + scratch("diff.log")).out,
            "entity 5 -> 5 type 25 subtype 19\n  class: + \"Orv::Annot::CylinderCenterline\"\n"
            "entity 37 \"VIEW@1\" -> 37 type 60 subtype 7\n  subtype: 2 -> 7\n");
  ASSERT_EQ(convert(merged + " -o " + second + " --log " + scratch("second.log")).status, 0);
  ASSERT_EQ(convert(second + " -o " + third + " --log " + scratch("third.log")).status, 0);
  EXPECT_EQ(slurp(third), slurp(second));
}

// A source the part reader refuses is bad input: exit 1, the source, its option and the
// reader's reason on the line, the host error's source locations in the log.
TEST(VarnelConvertMerge, ASourceTheReaderRefusesIsBadInput) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"{\"version\": ", "not valid JSON"},
      {R"({"version": 48, "revins": 1000})", "1000 is outside 1..48"},
      {R"({"version": 48, "entities": [{"id": 1, "type": 3, "state": 9}]})", "state must be 3 or 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string source = scratch("refused.json");
    std::ofstream(source) << c.text;
    const std::string log = scratch("log");
    Outcome r = convert(kTarget + " --merge " + source + " --log " + log);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(source + " (--merge): merge failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // The host error's source locations go to the log, not onto the line.
    EXPECT_EQ(r.err.find("[varnel/"), std::string::npos) << r.err;
    EXPECT_NE(slurp(log).find("[varnel/no/ind/part_merge_part:"), std::string::npos) << slurp(log);
  }
}

// A merge whose source fails to convert on load (the plug-in's ladder fails at the
// second part it converts) fails the run as a conversion does: exit 3, one line naming
// the source and the host error, the output as it was; and the session is left as the
// merge found it: the target alone loaded, and the work part again.
TEST(VarnelConvertMerge, ASourceThatFailsToConvertLeavesTheSessionAsItWas) {
  const std::string out = temp_file("out.json", "earlier\n");
  const std::string log = scratch("log"), loaded = scratch("loaded");
  const Outcome r = convert(kTarget + " --library " + FAILING_SOURCE_LADDER_PATH + " --merge " + kSource + " -o " + out +
                                " --log " + log,
                            "VARNEL_LOADED_PARTS=" + loaded);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(line_count(r.err), 1) << r.err;
  EXPECT_NE(r.err.find(kSource + " (--merge): merge failed: host error 4243: the source's ladder failed"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(slurp(out), "earlier\n");
  EXPECT_NE(slurp(log).find("ladder of version"), std::string::npos) << slurp(log);
  EXPECT_EQ(slurp(loaded), "parts 1 work 1\n");
}

}  // namespace
