// varnel-convert run as a user runs it, for the tests of the tool: scratch files
// named after the running test, and a run's exit status with what it wrote to
// standard output and standard error.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace varnel_test {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files of one test carry its suite's and its own name (CTest runs the tests side by
// side) and the process id (two builds' suites may run at once): this start of their
// names in the temporary folder.
inline std::string scratch_prefix(const ::testing::TestInfo& test) {
  // (A parameterized test's names hold slashes: they become underscores.)
  std::string prefix = std::string(test.test_suite_name()) + "." + test.name();
  for (char& c : prefix)
    if (c == '/') c = '_';
  return prefix + "." + std::to_string(::getpid()) + ".";
}

// What a test wrote into the temporary folder goes when it passes (or is skipped); a
// failed test's files stay, to be looked at.
class RemoveScratchFiles : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result()->Failed()) return;
    const std::string prefix = scratch_prefix(test);
    std::vector<std::filesystem::path> written;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(::testing::TempDir(), error), end; !error && entry != end;
         entry.increment(error))
      if (entry->path().filename().string().rfind(prefix, 0) == 0) written.push_back(entry->path());
    for (const std::filesystem::path& path : written) std::filesystem::remove_all(path, error);
  }
};

// A scratch file of the running test; the first one asked for sees that the files go.
inline std::string scratch(const std::string& name) {
  static const bool removed = (::testing::UnitTest::GetInstance()->listeners().Append(new RemoveScratchFiles), true);
  (void)removed;
  return ::testing::TempDir() + scratch_prefix(*::testing::UnitTest::GetInstance()->current_test_info()) + name;
}

// A scratch file of the running test holding `text`.
inline std::string temp_file(const std::string& name, const std::string& text) {
  std::string path = scratch(name);
  std::ofstream(path) << text;
  return path;
}

// The lines of a run's output.
inline int line_count(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Runs varnel-convert with `args`; `env` (NAME=value settings), when given, is added
// to its environment, and `before` (shell text: a pipe that feeds it, a time limit)
// stands before the command.
inline Outcome convert(const std::string& args, const std::string& env = "", const std::string& before = "") {
  const std::string out = scratch("stdout"), err = scratch("stderr");
  const std::string cmd = before + (env.empty() ? "" : "env " + env + " ") + std::string(VARNEL_CONVERT_PATH) + " " +
                          args + " >" + out + " 2>" + err;
  const int rc = std::system(cmd.c_str());
  return Outcome{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

}  // namespace varnel_test
