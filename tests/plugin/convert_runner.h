// varnel-convert run as a user runs it, for the tests of the tool: scratch files
// named after the running test, and a run's exit status with what it wrote to
// standard output and standard error.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
// side) and the process id (two builds' suites may run at once).
inline std::string scratch(const std::string& name) {
  // (A parameterized test's names hold slashes: they become underscores.)
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string prefix = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : prefix)
    if (c == '/') c = '_';
  return ::testing::TempDir() + prefix + "." + std::to_string(::getpid()) + "." + name;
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
