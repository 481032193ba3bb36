// Parts as varnel-convert writes them: the text form reads back what the conversion
// made, and the listing of what changed stays readable.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs varnel-convert on a part with the extra arguments; its exit status, and its
// standard output in `out`.
int convert(const std::string& part, const std::string& args, std::string* out) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string file = ::testing::TempDir() + test->test_suite_name() + "." + test->name() + "." +
                           std::to_string(::getpid()) + ".out";
  const std::string cmd = std::string(VARNEL_CONVERT_PATH) + " " + part + " " + args + " >" + file + " 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  *out = slurp(file);
  std::remove(file.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The part files of a folder (text form and binary).
std::vector<std::string> parts_in(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      const auto dot = name.rfind('.');
      if (dot != std::string::npos && (name.substr(dot) == ".json" || name.substr(dot) == ".prt"))
        out.push_back(folder + "/" + name);
    }
    ::closedir(d);
  }
  return out;
}

// Parts whose conversion makes what the reader once refused: objects of classes the
// host makes on demand, surfaces of revolution, material links of a replaced material.
TEST(TextFormConverted, ConvertedPartsReadBackAndWriteTheSame) {
  for (const char* name : {"motion-v37.json", "simulation-v32.json", "simulation-v36.json", "surfaces-v12.json",
                           "views-v29.json"}) {
    SCOPED_TRACE(name);
    std::string converted;
    ASSERT_EQ(convert(std::string(VARNEL_FIXTURES) + "/" + name, "", &converted), 0);
    zjhost::reset_all();
    try {
      EXPECT_EQ(zjhost::text_form::write(zjhost::text_form::read(converted)), converted);
    } catch (const zjhost::text_form::Error& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(converted.find("{\"tag\": null}"), std::string::npos);
  }
}

// The shipped sample's changes under the ids and names of the file; a CAM object's
// values one by one; no line of any part's listing longer than 200 characters.
TEST(TextFormConverted, DiffsShowFileIdsNamesAndShortLines) {
  std::string diff;
  ASSERT_EQ(convert(std::string(VARNEL_SAMPLES) + "/sample.json", "--diff", &diff), 0);
  EXPECT_NE(diff.find("entity 1 \"TOP\" -> "), std::string::npos) << diff;
  EXPECT_NE(diff.find("entity 6 -> deleted type 25"), std::string::npos) << diff;

  ASSERT_EQ(convert(std::string(VARNEL_FIXTURES) + "/cam-v47.json", "--diff", &diff), 0);
  EXPECT_NE(diff.find("\n  cam 291: "), std::string::npos) << diff;

  std::vector<std::string> parts = parts_in(VARNEL_FIXTURES), samples = parts_in(VARNEL_SAMPLES);
  parts.insert(parts.end(), samples.begin(), samples.end());
  EXPECT_GE(parts.size(), 50u);
  for (const std::string& part : parts) {
    SCOPED_TRACE(part);
    if (convert(part, "--diff", &diff) != 0) continue;  // parts that need options of their own
    std::istringstream lines(diff);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 200u) << line.substr(0, 300);
  }
}

}  // namespace
