// varnel-convert --migrate as a user runs it on the shipped part, package and
// options file: the option block, the result and codes, the report; and the exits
// for a missing options file, an options document that does not load and a
// package that is no XML document.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "convert_runner.h"

namespace {

using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

// varnel-convert on the shipped pre-V10 sample, its output to a scratch file.
Outcome convert(const std::string& args) {
  return varnel_test::convert(std::string(VARNEL_SAMPLES) + "/sample-v9.prt -o " + scratch("out.json") + " " + args);
}

const std::string kPackage = std::string(VARNEL_SAMPLES) + "/sylva-item.xpk";
const std::string kOptions = std::string(VARNEL_SAMPLES) + "/sylva-options.xml";

TEST(VarnelConvertMigrate, MigratesTheShippedPackage) {
  std::string report = scratch("report.txt");
  Outcome r = convert("--migrate " + kPackage + " --options " + kOptions + " --report " + report);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("DATA MIGRATION: QJ IMPORT OPTIONS"), std::string::npos);
  EXPECT_NE(r.err.find("Wireframe Geometry Layer:   160\n"), std::string::npos);
  EXPECT_NE(r.err.find("migration result: 0\nerror codes: none\n"), std::string::npos);
  EXPECT_NE(r.err.find("ZJII_DATA_MIG_ITEM_ID = ITEM-0042\n"), std::string::npos);
  EXPECT_NE(r.err.find("ZJII_DATA_MIG_ITEM_STATUS = Complete\n"), std::string::npos);
  std::string text = slurp(report);
  EXPECT_NE(text.find("name: Mounting bracket"), std::string::npos);
  EXPECT_NE(text.find("Elapsed: PT0H0M"), std::string::npos);
}

// The fixture assembly: its components, arrangements, sequence and constraints as its
// document describes them, checked against its fidelity element.
TEST(VarnelConvertMigrate, MigratesAnAssemblyWithItsFidelityChecks) {
  std::string report = scratch("report.txt");
  Outcome r = convert("--migrate " + std::string(VARNEL_FIXTURES) + "/sylva-assembly.xpk --options " +
                      std::string(VARNEL_FIXTURES) + "/sylva-assembly-options.xml --report " + report);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Performed Assembly arrangement fidelity checking- cpu "), std::string::npos);
  EXPECT_NE(r.err.find("Performed Assembly sequence fidelity checking - cpu "), std::string::npos);
  EXPECT_NE(r.err.find("migration result: 0\nerror codes: 10 11\n"), std::string::npos) << r.err;
  std::string text = slurp(report);
  for (const char* line :
       {"Message (0): Product structure migration was successfully completed. All 3 components were successfully "
        "added to this assembly.",
        "Row: d|Arrangements|4|3|1e-07", "Row: d|Sequences|1|0|1e-07", "Row: d|Constraints|2|2|1e-07",
        "Failure: Occurrence position check|Occurrence position|Occurrence position is different for component "
        "Shaft, Sylva hi2, in arrangement Exploded.",
        "Failure: Occurrence visibility check|Occurrence visibility|Occurrence visibility is different for component "
        "Cover, Sylva hi3, in End of sequence Assemble.",
        "Message (0): All 2 constraints passed the position fidelity checks."})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(VarnelConvertMigrate, BadInputExits) {
  Outcome missing = convert("--migrate " + kPackage + " --options " + scratch("none.xml"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.xml (--options): No such file"), std::string::npos) << missing.err;

  std::string bad = scratch("bad.xml");
  std::ofstream(bad) << "<Options><OptionValue";
  Outcome unloadable = convert("--migrate " + kPackage + " --options " + bad);
  EXPECT_EQ(unloadable.status, 1);
  // The host's reader says the document did not load; the line adds the XML reader's reason.
  EXPECT_NE(unloadable.err.find(bad + " (--options): Unable to load Kora XML document: "), std::string::npos)
      << unloadable.err;
  EXPECT_NE(unloadable.err.find(" at byte "), std::string::npos) << unloadable.err;

  // A package that is no XML document is refused before the conversion runs.
  Outcome package = convert("--migrate " + bad);
  EXPECT_EQ(package.status, 1);
  EXPECT_EQ(package.err.find("migration result:"), std::string::npos) << package.err;
  EXPECT_NE(package.err.find(bad + " (--migrate): not an XML document"), std::string::npos) << package.err;

  EXPECT_EQ(convert("--migrate").status, 2);
}

}  // namespace
