// Every shipped part, the samples and the test fixtures, converts as varnel-convert
// converts it with the host in strict mode: a step that asks the host for something
// the part does not hold, or holds as another kind, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "whole_path.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"

namespace {

std::vector<std::string> shipped_parts() {
  std::vector<std::string> out;
  for (const char* folder : {VARNEL_SAMPLES, VARNEL_FIXTURES})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".json" || ext == ".prt")) out.push_back(entry.path().string());
    }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ShippedParts, ConvertWithoutAskingTheHostForWhatIsNotThere) {
  const std::vector<std::string> parts = shipped_parts();
  ASSERT_GT(parts.size(), 40u);
  for (const std::string& path : parts) {
    SCOPED_TRACE(path);
    zjhost::testing::reset();  // strict mode on
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    try {
      varnel_test::convert_part(path, contents.str());
    } catch (const Orv::Error::Exception& e) {
      ADD_FAILURE() << "host error " << e.askCode() << ": " << e.askText();
    }
  }
}

}  // namespace
