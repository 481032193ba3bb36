// varnel-convert --merge as a user runs it: the shipped target and source, the
// diff of what the merge added, unit dialogs in the log, and bad options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ConvertRun {
  int status;
  std::string out;
  std::string err;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string scratch_file(const std::string& name) {
  return ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." + name;
}

ConvertRun run_convert(const std::string& args) {
  std::string out = scratch_file("stdout"), err = scratch_file("stderr");
  std::string cmd = std::string(VARNEL_CONVERT_PATH) + " " + args + " >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  return ConvertRun{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_all(out), read_all(err)};
}

const std::string kTarget = std::string(VARNEL_SAMPLES) + "/sample.json";
const std::string kSource = std::string(VARNEL_SAMPLES) + "/merge-source.json";

TEST(VarnelConvertMerge, DiffShowsWhatTheShippedSourceAdded) {
  ConvertRun r = run_convert(kTarget + " --merge " + kSource + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("+   \"name\": \"SKETCH_000\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("+   \"name\": \"CAM_1_1\""), std::string::npos);  // a valid camera name
  EXPECT_EQ(r.out.find("\"type\": 180"), std::string::npos);           // never merged
}

TEST(VarnelConvertMerge, UnitDialogGoesToTheLogAndModesAreRead) {
  std::string source = scratch_file("inch.json");
  std::ofstream(source) << R"({"version": 48, "units": 1, "entities": [{"id": 1, "type": 3, "name": "L"}]})";
  std::string modes = scratch_file("modes.json");
  std::ofstream(modes) << R"({"group_mode": 1, "layer_mode": 2, "layer": 12, "display_name": null})";
  std::string log = scratch_file("log");
  ConvertRun r = run_convert(kTarget + " --merge " + source + " --modes " + modes + " --scale 2 --log " + log);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_all(log).find("Import Part: Metric-English units conflict, automatically scaling part\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\"type\": 15"), std::string::npos);  // the merge group
}

TEST(VarnelConvertMerge, BadRequestsFailWithOneLine) {
  std::string modes = scratch_file("bad.json");
  std::ofstream(modes) << R"({"layer_mode": "two"})";
  EXPECT_EQ(run_convert(kTarget + " --merge " + kSource + " --modes " + modes).status, 1);
  EXPECT_EQ(run_convert(kTarget + " --merge " + kSource + " --scale abc").status, 2);
  EXPECT_EQ(run_convert(kTarget + " --merge").status, 2);
  ConvertRun missing = run_convert(kTarget + " --merge " + scratch_file("none.json"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("failed to load part"), std::string::npos) << missing.err;
}

}  // namespace
