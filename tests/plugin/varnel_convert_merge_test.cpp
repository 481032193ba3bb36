// varnel-convert --merge as a user runs it: the shipped target and source, the
// diff of what the merge added, unit dialogs in the log, and bad options.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "convert_runner.h"

namespace {

using varnel_test::convert;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;

const std::string kTarget = std::string(VARNEL_SAMPLES) + "/sample.json";
const std::string kSource = std::string(VARNEL_SAMPLES) + "/merge-source.json";

TEST(VarnelConvertMerge, DiffShowsWhatTheShippedSourceAdded) {
  Outcome r = convert(kTarget + " --merge " + kSource + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("+   \"name\": \"SKETCH_000\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("+   \"name\": \"CAM_1_1\""), std::string::npos);  // a valid camera name
  EXPECT_EQ(r.out.find("\"type\": 180"), std::string::npos);           // never merged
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
  std::ofstream(modes) << R"({"layer_mode": "two"})";
  EXPECT_EQ(convert(kTarget + " --merge " + kSource + " --modes " + modes).status, 1);
  EXPECT_EQ(convert(kTarget + " --merge " + kSource + " --scale abc").status, 2);
  EXPECT_EQ(convert(kTarget + " --merge").status, 2);
  Outcome missing = convert(kTarget + " --merge " + scratch("none.json"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("failed to load part"), std::string::npos) << missing.err;
}

}  // namespace
