// libvarnel.so exports exactly the entry points of its allow-list: nothing the host
// is not meant to bind to leaks out, and every listed entry point is there.
#include <cxxabi.h>
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct Symbol {
  char type;
  std::string mangled;
};

std::vector<Symbol> dynamic_symbols(const std::string& library) {
  std::vector<Symbol> out;
  const std::string command = std::string("'") + VARNEL_NM + "' -D --defined-only '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return out;
  char line[8192];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // "<address> <type> <name>"
    const auto first = text.find(' ');
    if (first == std::string::npos || first + 3 > text.size()) continue;
    out.push_back(Symbol{text[first + 1], text.substr(first + 3)});
  }
  return out;
}

std::string demangle(const std::string& mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              &std::free);
  return status == 0 && text ? std::string(text.get()) : mangled;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Symbols that are not the library's own entry points: sanitizer instrumentation,
// and weak instantiations of standard-library templates.
bool left_aside(const Symbol& s) {
  for (const char* p : {"__asan", "___asan", "__odr_asan", "__ubsan", "__lsan", "__sanitizer", "__sancov"})
    if (starts_with(s.mangled, p)) return true;
  const bool weak = s.type == 'W' || s.type == 'V' || s.type == 'u';
  if (!weak) return false;
  for (const char* p : {"_ZNSt", "_ZNKSt", "_ZSt", "_ZZNSt", "_ZZNKSt", "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx", "_ZTVSt", "_ZTISt", "_ZTSSt"})
    if (starts_with(s.mangled, p)) return true;
  return false;
}

struct AllowList {
  std::vector<std::string> exact;
  std::vector<std::string> patterns;
};

AllowList read_allow_list(const char* path) {
  AllowList list;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    (line.find('*') == std::string::npos ? list.exact : list.patterns).push_back(line);
  }
  return list;
}

TEST(LibraryExports, MatchTheAllowList) {
  const AllowList list = read_allow_list(VARNEL_EXPORTS_ALLOW_LIST);
  ASSERT_FALSE(list.exact.empty()) << "cannot read " << VARNEL_EXPORTS_ALLOW_LIST;
  const std::vector<Symbol> symbols = dynamic_symbols(VARNEL_LIBRARY_PATH);
  ASSERT_FALSE(symbols.empty()) << "no dynamic symbols read from " << VARNEL_LIBRARY_PATH;

  const std::set<std::string> exact(list.exact.begin(), list.exact.end());
  std::set<std::string> exported;
  for (const Symbol& s : symbols) {
    if (left_aside(s)) continue;
    const std::string name = demangle(s.mangled);
    exported.insert(name);
    bool allowed = exact.count(name) != 0;
    for (const std::string& p : list.patterns)
      allowed = allowed || fnmatch(p.c_str(), name.c_str(), 0) == 0;
    EXPECT_TRUE(allowed) << "exported but not in the allow-list: " << name << "  [" << s.mangled << "]";
  }
  for (const std::string& name : list.exact)
    EXPECT_EQ(exported.count(name), 1u) << "in the allow-list but not exported: " << name;
}

}  // namespace
